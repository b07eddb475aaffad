#pragma once
// The planner's rules, without its window: the calendar's titles and cells
// for one year, the instrument an entry is made from (read off a register
// grid row), the weekday rule of automatic planning and its series of
// verifications, and the planner's SQL with bound values.
#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace dao {
class Database;
class PreparedStatement;
}  // namespace dao

namespace planificare {

// ---- The calendar ------------------------------------------------------------
// 32 rows (row 0 the titles, rows 1 to 31 the days) by 13 columns (column 0
// the day numbers, columns 1 to 12 the months).
constexpr int RanduriCalendar = 32;
constexpr int ColoaneCalendar = 13;

// "Zile/luni", then "**Ian**" ... "**Dec**".
std::array<QString, ColoaneCalendar> TitluriLuni();

inline const QColor Alb{0xFF, 0xFF, 0xFF};
inline const QColor Rosu{0xFF, 0x00, 0x00};
inline const QColor Verde{0x00, 0xFF, 0x00};

struct Celula {
    QColor culoare;
    QString text;  // the count of entries on a green day, empty otherwise
};
// A day that holds entries, and how many rows it holds.
struct ZiOcupata {
    QDate zi;
    int numar = 0;
};
// Cells [day 1..31][month 1..12] (index 0 unused) of year `an`: white for a
// day that exists and is today or later, red for a past day or one the month
// lacks, green with the count for a day that has entries (past ones too).
// `zile` are the days that hold entries (a day may come more than once: its
// counts add up); days of other years count nothing.
using Calendar = std::array<std::array<Celula, ColoaneCalendar>, RanduriCalendar>;
Calendar CalculCalendar(int an, const QDate& azi, const std::vector<ZiOcupata>& zile);

// The day of cell (row `zi`, column `luna`) of year `an`; invalid when the
// month has no such day (or the cell is outside the days).
QDate DataCelulei(int an, int luna, int zi);

// ---- What an entry holds ---------------------------------------------------------
// One instrument row of the register grid as the planner copies it. Columns
// come through PozitiiColoane: 18 the serial, 1 the type, 2 the laboratory,
// 4 the department, 5 the user, 7 the next verification date, 8 the interval
// name; the Domeniu is column 5 itself.
struct Instrument {
    QString cod;        // Cod_intern
    QString aparat;     // type name, one blank, Domeniu
    QString incadrare;  // laboratory
    QString dep;        // department "/" user
    QString expira;     // next verification date as the grid shows it
    QString interval;   // interval name
};
// The instrument of a grid row, `text(col)` giving the row's cell of a column.
Instrument CitireInstrument(const std::function<QString(int col)>& text);
// The highest grid column read; a grid with fewer columns is no instrument register.
int ColoanaMaxima();
// The next verification date of the row; nothing when the text is no date.
std::optional<QDate> DataExpirare(const Instrument& instrument);

// ---- Automatic planning ------------------------------------------------------------
// ZileLucru as Setari holds it: index 1 (Monday) to 7 (Sunday), non-zero = allowed.
using ZileLucru = std::array<int16_t, 8>;

// The day a verification due on `d` is planned on: `d` itself when its
// weekday is allowed, else the nearest of the ten days before it whose
// weekday is; nothing when no weekday is allowed.
std::optional<QDate> ZiPlanificata(const QDate& d, const ZileLucru& zile);

// One run over the grid's rows 1 to `randuri` - 1.
struct Planificare {
    ZileLucru zile{};
    QDate azi;
    QDate sfarsit;  // 31 December of next year: the series ends on or before it
    // Row i of the grid (1-based).
    std::function<Instrument(int i)> rand;
    // Months of an interval name (0 or less: the series has no step).
    std::function<int(const QString& interval)> luniInterval;
    // Writes one entry: the instrument, the planned day.
    std::function<void(const Instrument&, const QDate& zi)> adauga;
    // Called with i before row i is planned.
    std::function<void(int i)> progres;
};
// Plans every row from its next verification date (rows due before today,
// or without a date, get nothing), one interval apart, each entry moved back
// to an allowed weekday and the series going on from the planned day, until
// the next day would pass `sfarsit`. An interval that is unknown or not
// positive plans the first entry only. False when it stopped because no
// weekday is allowed (the entries written before stay).
bool PlanificareAutomata(const Planificare& p, int randuri);

// ---- SQL -----------------------------------------------------------------------------
// The planner's statements; every value goes in bound.
// A row of tScheduler. `expira` may be invalid (Null).
void AdaugareRand(dao::Database& db, const QDate& data, const Instrument& instrument, const QDate& expira);
// The rows of a run of automatic planning, each as AdaugareRand writes it,
// through one statement prepared once: an instrument's texts are converted
// and bound once for all its entries (they come one after another), only the
// days for each row. It must not outlive `db`.
class ScriereRanduri {
public:
    explicit ScriereRanduri(dao::Database& db);
    ~ScriereRanduri();
    ScriereRanduri(const ScriereRanduri&) = delete;
    ScriereRanduri& operator=(const ScriereRanduri&) = delete;
    void adauga(const QDate& data, const Instrument& instrument, const QDate& expira);

private:
    std::unique_ptr<dao::PreparedStatement> insert_;
    std::optional<Instrument> legat_;  // the instrument whose texts are bound
};
// The rows of one day, as the day list shows them: Expira (short date), Cod,
// Aparat, Incadrare, Dep.
std::vector<QStringList> RanduriZi(dao::Database& db, const QDate& zi);
// Deletes the rows of day `zi` whose Cod is `cod` (letter case ignored, as
// the engine compares text); the number deleted.
int StergereCod(dao::Database& db, const QDate& zi, const QString& cod);
// [Numar luni] of the interval named `denumire`; 0 when no row has that name.
int LuniInterval(dao::Database& db, const QString& denumire);
// The days of year `an` that hold rows, each with its number of rows: what
// the calendar shows of the year, counted by the engine, so that a table of
// any size is read as a few hundred days.
std::vector<ZiOcupata> ZileOcupate(dao::Database& db, int an);

// The automatic entries tScheduler already holds (Expira the same day as
// Data) from `dela` on, each as many times as it is held, so that a run of
// automatic planning adds none of them again: the same instrument (Cod,
// Aparat, Incadrare and Dep, letter case ignored) on the same day. Manual
// entries, whose Expira is the instrument's due date, are neither counted
// nor touched.
//
// A table of a million entries is held in a few tens of megabytes: each
// entry as a 128-bit digest of its day and its case-folded texts (two
// different entries agreeing in all 128 bits is far less likely than a
// fault of the disk), read a row at a time by one statement, kept sorted,
// and found through the place where each run of leading bits begins.
class IntrariTinute {
public:
    // `pas` is called after each `bloc` rows read, and once at the end.
    static IntrariTinute Citire(dao::Database& db, const QDate& dela, const std::function<void()>& pas = {},
                                int bloc = kBloc);
    // True, and one fewer held, when such an entry is held.
    bool scoate(const QDate& zi, const Instrument& instrument);
    int numar() const { return numar_; }

    // Rows between two calls of `pas`.
    static constexpr int kBloc = 2000;

private:
    struct Cheie {
        quint64 a = 0;
        quint64 b = 0;
        friend auto operator<=>(const Cheie&, const Cheie&) = default;
    };
    // The digest of the texts (each after the one before, a separator
    // between), and of the texts on a day.
    static Cheie amprenta(std::initializer_list<QStringView> texte);
    // The same of texts joined by the separator, read as UTF-8 bytes that
    // are well-formed throughout (TextOrder::isText).
    static Cheie amprentaUtf8(std::string_view texte);
    static Cheie cheie(const QDate& zi, const Cheie& texte);

    // The keys of every entry read, sorted, kept each once.
    void pastrare(std::vector<Cheie> toate);
    // The run of keys whose leading bits are those of `c`.
    size_t grupa(const Cheie& c) const { return biti_ == 0 ? 0 : static_cast<size_t>(c.a >> (64 - biti_)); }

    std::vector<Cheie> chei_;         // sorted, each key once
    std::vector<int32_t> ori_;        // how many times each key is held
    std::vector<uint32_t> inceput_;   // where the keys of each run of leading bits begin, and the end
    int biti_ = 0;                    // leading bits telling the runs apart (about a key a run)
    int numar_ = 0;
    // The instrument last asked about: its entries come one after another.
    std::optional<Instrument> ultimul_;
    Cheie amprentaUltimului_;
};

}  // namespace planificare
