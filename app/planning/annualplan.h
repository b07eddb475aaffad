#pragma once
// The annual verification plan without its window: for one department and
// one year, how many instruments of each type fall due in each month (P) and
// how many passed a verification in each month (R).
//
// The instruments taken into the plan are copied into the work table
// prgAnual (SELECT ... INTO), a temporary table of the computation's own
// connection that lives only while a computation runs; the planned counts
// are then reckoned month by month from their k-th verification dates (last
// verification + k * interval months, k = 1 to 12). The done counts come
// from the bulletin lines of TBVM.
//
// The grid layout shared by the window and its printout is here too
// (module prgAnual): two heading rows, then one row per type.
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class FlexGrid;

namespace dao {
class Database;
}

namespace planAnual {

inline const QString kTabelLucru = QStringLiteral("prgAnual");
inline constexpr int kColoaneMatrice = 15;

// One row of MatricePlan: 0 due count, 1..12 planned count of January to
// December, 13 planned total, 14 type key (Tip_aparat).
using RandPlan = std::array<int16_t, kColoaneMatrice>;

// MatricePlan and EticheteTipuri, row for row.
struct Plan {
    QVector<RandPlan> matrice;
    QStringList etichete;
    int randuri() const { return static_cast<int>(matrice.size()); }
};

// A type's label: Denumire "#" Poz_Lista, a missing part read as empty text.
QString Eticheta(const QVariant& denumire, const QVariant& pozLista);

// The plan window's first day as the computation writes it between "#":
// today as mm/dd/Y when the plan year is today's year, else 1/1/Y.
QString DataStart(const QString& an, const QDate& azi);
// 12/31/Y.
QString DataSfarsit(const QString& an);

// Drops the table when the connection sees a table of exactly that name
// (letter case counting): its own temporary one, and one the file still
// holds from an earlier version.
void StergeTabel(dao::Database& db, const QString& nume);

// Makes the work table of the department's functional instruments whose
// first next verification date lies between the two dates (m/d/yyyy, both
// included). True when at least one is due; then `plan` is made anew with
// the due count, key and label of every type; otherwise it is not touched.
bool GenerarePrgAnual(dao::Database& db, const QString& tabel, const QString& start, const QString& sfarsit,
                      qint64 cheieDepartament, Plan& plan);

// The count query of the k-th verification dates that fall in month m of
// year Y, per type.
QString SirSQLLuna(int k, int m, const QString& an);

// Adds c to month m and to the total of the first row holding the key.
void AdaugaPlanificat(Plan& plan, int cheie, int m, int c);

// An instrument's k-th verification date from the work table's values, as
// dateadd('m',interval*k,verificat) gives it inside a statement: nothing
// where that is Null; dao::Error where it fails.
std::optional<QDate> DataVerificare(const QVariant& verificat, const QVariant& interval, int k);

// Fills the monthly planned counts from the work table, as the twelve
// months' count statements of SirSQLLuna give them, from one read of the
// table; `progres` hears 1 to 12 as the instruments are counted.
void CompleteazaPlanificate(dao::Database& db, const QString& an, Plan& plan,
                            const std::function<void(int)>& progres = {});

// The whole computation for year `an` (the year list's text): drops the
// work table, makes it, fills the plan, drops it again (also when a query
// fails). True when a plan was made; `plan` is then replaced, otherwise it
// keeps what it held. Database failures throw dao::Error.
bool CalculPlan(dao::Database& db, const QString& an, qint64 cheieDepartament, const QDate& azi, Plan& plan,
                const std::function<void(int)>& progres = {});

// A row of TDepartamente: its key and its name as the department list shows it.
struct Departament {
    qint64 cheie = 0;
    QString nume;
};

// One group of done bulletin lines: the type's label as the lines write it
// (letter for letter), the month, the count of its lines that name a type,
// and the key (Nr_crt) of its first line.
struct Realizat {
    QString eticheta;
    int luna = 0;
    int numar = 0;
    qint64 prima = 0;
};

// The done lines of the year that compare equal to the department by name
// and yet go to no department row (rows alike, see Realizate), and why.
struct LiniiNeatribuite {
    int numar = 0;      // lines
    int faraCod = 0;    // with no instrument code
    int codComun = 0;   // with the code of instruments of several of the rows
    int codStrain = 0;  // with a code no instrument of the rows holds
    // The department's name as those lines write it, each spelling once,
    // and the department rows alike, as the list names them.
    QStringList scrise;
    QStringList randuri;
};

// The bulletin lines with result "Admis" of the year and of the department
// row, counted per type as each line writes it and per month; ordered by
// type name as the program compares names (then letter for letter), then
// by month. The values are bound.
//
// A line names its department as the row was named when the line was
// saved (TBVM.Departament), and is the department's when that name
// compares equal to the row's as the program compares text
// (TextOrder::compare: letter case and Ş/Ș aside). When no other row's
// name compares equal, that is all. Where other rows do (names alike but
// for case or Ş/Ș, kept from before the editor refused them), each line
// goes to one row at most: the row named exactly as the line; failing that
// (no row, or several, of exactly that name), the row of its instrument
// (the register's instrument of its Cod_intern and type) when that is one
// of them and only one; otherwise to none, so that no line counts for two
// rows. The lines that go to none are told in `neatribuite`.
QVector<Realizat> Realizate(dao::Database& db, const QString& an, const Departament& departament,
                            LiniiNeatribuite* neatribuite = nullptr);

// The grid row of a done group's label: the first data row labelled exactly
// so; failing that, the first whose label compares equal as the program
// compares names (a label read from a plan file holds the cedilla letters
// for Ș and Ț; a line keeps the name's case as it was saved). -1 for none.
class RanduriPlan {
public:
    explicit RanduriPlan(const FlexGrid& tabel);
    int rand(const QString& eticheta) const;

private:
    QHash<QString, int> exact_;
    QHash<QString, int> pliat_;
};

// Fills the grid's R columns from the bulletins: clears the monthly R cells
// of every data row, adds each group's count into its type's row
// (RanduriPlan), then writes each row's R total into column 27. A type name
// that finds no row is told once ("Nu gasesc denumirea '...'!", spelled as
// its first line writes it), and done lines left to no department row once,
// with how many there are, why, and how to find them.
void CompleteazaRealizate(dao::Database& db, const QString& an, const Departament& departament, FlexGrid& tabel);

// Shows the plan in the grid: N + 2 rows, merging off for the data rows,
// label, due count, the twelve P counts and the P total. The R cells are
// emptied: they counted the rows shown before, until "Realiz" counts again.
void AfiseazaPlanificare(FlexGrid& tabel, const Plan& plan);

}  // namespace planAnual

// The grid layout of the annual plan (28 columns: "Den", "Scad ", twelve
// month pairs P/R and the total pair).
namespace prgAnual {
// "Ian " ... "Dec " (each with its trailing blank) and "Total".
extern std::array<QString, 13> LuniAn;
void InitLuni();
void InitTabel(FlexGrid& grid, int rows, int cols);
void AntetLuna(FlexGrid& grid, int p, int r, const QString& titlu);
// Column 0 `primaColoana` twips wide (less when the grid is too narrow for
// it); a column whose title stands alone at least as wide as its texts; the
// columns under the titles shared by a pair equal shares of what is left of
// the grid's width beside its frame and vertical scroll bar, so that the last
// column (the totals) ends inside the grid.
void LatimeEgala(FlexGrid& grid, int primaColoana);
// Merging off for every data row and every column; the heading rows keep theirs.
void AnulareImbinare(FlexGrid& grid);
}  // namespace prgAnual
