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
#include <optional>
#include <unordered_map>
#include <vector>

namespace dao {
class Database;
}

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
// Cells [day 1..31][month 1..12] (index 0 unused) of year `an`: white for a
// day that exists and is today or later, red for a past day or one the month
// lacks, green with the count for a day that has entries (past ones too).
// `date` are the planned days of every row of the table; other years count nothing.
using Calendar = std::array<std::array<Celula, ColoaneCalendar>, RanduriCalendar>;
Calendar CalculCalendar(int an, const QDate& azi, const std::vector<QDate>& date);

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
// The rows of one day, as the day list shows them: Expira (short date), Cod,
// Aparat, Incadrare, Dep.
std::vector<QStringList> RanduriZi(dao::Database& db, const QDate& zi);
// Deletes the rows of day `zi` whose Cod is `cod` (letter case ignored, as
// the engine compares text); the number deleted.
int StergereCod(dao::Database& db, const QDate& zi, const QString& cod);
// [Numar luni] of the interval named `denumire`; 0 when no row has that name.
int LuniInterval(dao::Database& db, const QString& denumire);

// The automatic entries tScheduler already holds (Expira the same day as
// Data) from `dela` on, each as many times as it is held, so that a run of
// automatic planning adds none of them again: the same instrument (Cod,
// Aparat, Incadrare and Dep, letter case ignored as the engine compares
// them) on the same day. Manual entries, whose Expira is the instrument's
// due date, are neither counted nor touched.
class IntrariTinute {
public:
    static IntrariTinute Citire(dao::Database& db, const QDate& dela);
    // True, and one fewer held, when such an entry is held.
    bool scoate(const QDate& zi, const Instrument& instrument);
    int numar() const { return numar_; }

private:
    static QString cheie(const QDate& zi, const QString& cod, const QString& aparat, const QString& incadrare,
                         const QString& dep);
    std::unordered_map<QString, int> tinute_;
    int numar_ = 0;
};

}  // namespace planificare
