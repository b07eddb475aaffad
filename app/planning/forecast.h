#pragma once
// The financial forecast without its window: the income and expense, month
// by month, of the verifications that fall due in a year, for every
// instrument, one client or one department.
//
// The functional instruments whose first due date lies between the start
// date (today in the current year, 1 January otherwise) and 31 December are
// copied into the work table TFin (SELECT ... INTO), a temporary table of the
// analysis's own connection; each month then sums the price of every k-th due
// date that falls in it (k = 1 to 12), Aparat_etalon 1 counting as income and
// 2 as expense. TFin stays until the next analysis on that connection or its
// closing.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class FlexGrid;

namespace dao {
class Database;
}

namespace analizaFin {

inline const QString kTabelLucru = QStringLiteral("TFin");

// The filter options, by index.
enum Optiune { OptClient = 0, OptToate = 1, OptDepartament = 2, OptToateDepartamentele = 3 };

struct Filtru {
    int optiune = OptToate;
    QString client;       // the client list's text
    QString departament;  // the department list's text
};

// "Ianuarie" ... "Decembrie".
const std::array<QString, 12>& Luni();

// Drops the table when the database holds one of exactly that name.
void StergeTabel(dao::Database& db, const QString& nume);

// The statement that makes the work table for year `an` (a number), with the
// client's or department's key appended when the filter names one. A name
// not found gives "Operatia se va face pentru toti clientii!" (or "...toate
// departamentele!") and the table is made for all of them. Names are bound
// when they are looked up.
QString SirGenerareTFin(dao::Database& db, const QString& tabel, const QString& an, const QDate& azi,
                        const Filtru& filtru);
void GenerareTFin(dao::Database& db, const QString& tabel, const QString& an, const QDate& azi, const Filtru& filtru);

// The sum of the k-th due dates of month m of the year, of one kind (1 income, 2 expense).
QString SirSQLSuma(int k, int m, const QString& an, int etalon);

struct Sume {
    std::array<int32_t, 12> incasari{};
    std::array<int32_t, 12> cheltuieli{};
};

// The sum of one SirSQLSuma statement, added as the engine's sum() adds the
// rows in their order: whole numbers exactly while every term is whole (an
// overflow fails as "integer overflow"), otherwise as one double added to
// term by term. Null terms are left out; no term at all sums to Null.
class SumaMotor {
public:
    void adauga(const QVariant& termen);
    std::optional<double> rezultat() const;

private:
    double real_ = 0;
    qint64 intreg_ = 0;
    qint64 termeni_ = 0;
    bool aproximativ_ = false;
    bool depasit_ = false;
};

// The monthly sums of the work table, as the month's statements of
// SirSQLSuma give them, from one read of the table. The months before the
// first (the current month in the current year, January otherwise) are 0;
// `progres` hears the months up to 12 as the instruments are summed.
Sume CalculSume(dao::Database& db, const QString& an, const QDate& azi, const std::function<void(int)>& progres = {});

// The whole analysis on an open database: drops TFin, makes it, sums.
// Database failures throw dao::Error.
Sume Analiza(dao::Database& db, const QString& an, const QDate& azi, const Filtru& filtru,
             const std::function<void(int)>& progres = {});

// The result grid: 14 rows by 3 columns, the captions, the twelve months
// ("Ianuarie / 2026") and "Total".
void AfiseazaAnaliza(FlexGrid& grid, const Sume& sume, const QString& an);
// The captions alone in a 14 by 3 grid, as the window starts.
void AntetGrid(FlexGrid& grid);

}  // namespace analizaFin
