// The batch work of the planning subsystem on generated registers: automatic
// planning over the register window's rows, the annual plan of the largest
// department with its done counts, and the financial forecast, each through
// its window as the user starts it, printed beside the bare SQLite
// statements that do the same reads and writes (the work table made, read
// once and dropped; the planner's rows written in one transaction), as a
// ratio. Every register has two bulletin lines per instrument.
//
//   planning_bench [instruments ...]        default: 1000 10000 100000
//   planning_bench --results N FILE         every plan, done count, forecast
//                                           and the planner's rows of a register
//                                           of N instruments, written to FILE
//                                           (from 50 000 up: today's, of the
//                                           largest department and of all)
//   planning_bench --intervals [N]          every one of N instruments (default
//                                           100 000) on a 3-month, then on a
//                                           1-month interval, every text at its
//                                           declared size with Romanian letters:
//                                           automatic planning through the
//                                           register window, a second start, the
//                                           calendar drawn, each with its time and
//                                           peak memory, beside the bare SQLite
//                                           (a process of its own) doing the same
//                                           reads and writes; with --keep FILE
//                                           the 1-month database, before any
//                                           planning, is copied to FILE to try
//                                           the program on
//
// The generated registers mix intervals of 0 to 60 months, last
// verifications on month ends (31st, 30th, 29 and 28 February), missing
// dates, prices with and without decimals, instruments out of service and
// without a client, so that two builds can be compared on the cases where a
// date or a sum could go wrong: run --results with each and compare the files.
#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include "../support/benchsupport.h"
#include "../support/fullsize.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "planning/annualplan.h"
#include "planning/forecast.h"
#include "planning/frmanualplanificare.h"
#include "planning/frmfin.h"
#include "planning/planner.h"
#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/basic.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/msgbox.h"
#include "register/frmtabele.h"
#include "shell/globals.h"
#include "shell/module1.h"
#include "wiring.h"

namespace {

// A reference to the bench support's text binder, so each bind lambda stays short; every call
// passes the statement, the placeholder index and a QString.
constexpr auto& text = benchkit::bindText;
using benchkit::check;
using benchkit::exec;
using benchkit::ms;
using benchkit::rssKb;
using benchkit::peakMb;
using benchkit::resetPeak;
using benchkit::timed;
// A reference to the support's declared-size text maker; it is called with a leading text and a
// size (50, or 255 for the remarks), giving the texts at their declared sizes with Romanian
// letters.
constexpr auto& declared = benchkit::declaredText;

// main sets the clock to this day, and rezultate compares each chosen day against it to decide
// when the done counts are written.
const QDate kAzi(2025, 3, 31);  // the day every run takes as today
// The shipped department plus the kDepartamente - 1 inserted ones, so department keys run 1 to 12
// and index `departamente` as key - 1.
constexpr int kDepartamente = 12;
// The shipped client plus the kClienti - 1 inserted ones; pick(kClienti) + 1 gives client keys 1
// to 20.
constexpr int kClienti = 20;

// A register of `n` instruments and 2n bulletin lines, the same for a given n.
void populate(const QString& path, int n) {
    sqlite3* db = nullptr;
    // The file is the copy of the shipped database made by pregatire, so the lookups already hold
    // their starter rows and the inserts below add to them.
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    // Every insert below runs in this one transaction, written once at the COMMIT at the end.
    exec(db, "BEGIN");
    // The seed depends only on n, so two runs or two builds with the same n get the same register,
    // while different sizes get different ones.
    std::mt19937 rng(20250331u + static_cast<unsigned>(n));
    // Returns 0 to count - 1 by modulo, so count must be positive.
    auto pick = [&](int count) { return static_cast<int>(rng() % static_cast<unsigned>(count)); };
    auto fill = [&](const char* sql, int count, const std::function<void(sqlite3_stmt*, int)>& bind) {
        benchkit::fillRows(db, sql, count, bind);
    };
    // Only the instruments, bulletin lines and planner rows are emptied; the lookup tables keep
    // their shipped rows and the new ones are appended after them.
    exec(db, "DELETE FROM TAparate");
    exec(db, "DELETE FROM TBVM");
    exec(db, "DELETE FROM tScheduler");
    // Twelve base names with Romanian letters in both the comma-below and the cedilla forms, used
    // in turn as i % 12.
    const char* tipuri[] = {"Manometru", "Termometru", "Șubler", "Micrometru", "Balanță", "Ampermetru", "Voltmetru",
                            "Debitmetru", "Higrometru", "Cronometru", "Ţeavă etalon", "Mănuşă dielectrică"};
    // The 300 new types follow the shipped one, so type keys run 1 to 301.
    const int tipNoi = 300;
    // The row index starts at 1, as luniNoi[i - 1] below needs; e.g. i = 13 gives "Termometru 1"
    // at position "5.7.13" (13 % 9 + 1, 13 % 7 + 1, 13).
    fill("INSERT INTO TTipuri (Denumire, Poz_Lista) VALUES (?, ?)", tipNoi, [&](sqlite3_stmt* st, int i) {
        text(st, 1, QString("%1 %2").arg(QString::fromUtf8(tipuri[i % 12])).arg(i / 12));
        text(st, 2, QString("%1.%2.%3").arg(i % 9 + 1).arg(i % 7 + 1).arg(i));
    });
    // Eleven new laboratories after the shipped one, so Incadrare_aparat keys 1 to 12 match
    // pick(12) + 1.
    fill("INSERT INTO TIncadrari (Denumire, Autorizatie) VALUES (?, ?)", 11, [&](sqlite3_stmt* st, int i) {
        text(st, 1, QString("Laborator %1").arg(i));
        text(st, 2, QString("%1/2024").arg(100 + i));
    });
    fill("INSERT INTO TDepartamente (Denumire) VALUES (?)", kDepartamente - 1,
         [&](sqlite3_stmt* st, int i) { text(st, 1, QString::fromUtf8("Secția %1").arg(i)); });
    // 199 new users plus the shipped one, matching pick(200) + 1 for Utilizator.
    fill("INSERT INTO TUtilizatori (Denumire) VALUES (?)", 199,
         [&](sqlite3_stmt* st, int i) { text(st, 1, QString("Atelier %1").arg(i)); });
    fill("INSERT INTO TClienti (Denumire) VALUES (?)", kClienti - 1,
         [&](sqlite3_stmt* st, int i) { text(st, 1, QString::fromUtf8("Client %1 SRL").arg(i)); });
    // The shipped "12 luni" is interval 1; these follow it.
    const int luniNoi[] = {0, 1, 2, 3, 6, 18, 24, 36, 60};
    // These become interval keys 2 to 10, each named after its month count.
    fill("INSERT INTO [TInterval verificare] (Denumire, [Numar luni]) VALUES (?, ?)", 9, [&](sqlite3_stmt* st, int i) {
        text(st, 1, QString("%1 luni").arg(luniNoi[i - 1]));
        sqlite3_bind_int(st, 2, luniNoi[i - 1]);
    });
    // Months per interval key, read as luniInterval[key - 1]: key 1 is the shipped twelve months,
    // keys 2 to 10 the rows just inserted.
    const int luniInterval[] = {12, 0, 1, 2, 3, 6, 18, 24, 36, 60};
    // Mostly yearly and half-yearly, every other interval present.
    const int pondere[] = {40, 2, 6, 3, 8, 14, 5, 12, 6, 4};
    // Yields 0 to 9 in proportion to the weights, which sum to 100; e.g. index 0, the twelve-month
    // key, comes 40 times in 100.
    std::discrete_distribution<int> intervale(std::begin(pondere), std::end(pondere));

    // Department names by key - 1, the shipped "Productie" first, so a bulletin line's Departament
    // text equals the name the done counts filter on.
    QStringList departamente{QStringLiteral("Productie")};
    for (int i = 1; i < kDepartamente; ++i) departamente << QString::fromUtf8("Secția %1").arg(i);
    // Type names and list positions by key - 1, the shipped pair first, built with the same
    // formulas as the TTipuri rows above so the bulletin lines name existing types.
    QStringList denTipuri{QStringLiteral("Manometru")}, pozTipuri{QStringLiteral("2.1.1")};
    for (int i = 1; i <= tipNoi; ++i) {
        denTipuri << QString("%1 %2").arg(QString::fromUtf8(tipuri[i % 12])).arg(i / 12);
        pozTipuri << QString("%1.%2.%3").arg(i % 9 + 1).arg(i % 7 + 1).arg(i);
    }

    // Each instrument's type and department, kept in insertion order so the bulletin lines below
    // name combinations that exist in the register.
    struct Linie {
        int tip, dep;
    };
    std::vector<Linie> linii;
    fill("INSERT INTO TAparate (Tip_aparat, Cod_intern, An_fabricatie, Domeniu, Clasa_precizie, Incadrare_aparat, "
         "Departament, Utilizator, Interval_verificare_etalonare, Ultima_verificare, Urmatoarea_verificare, "
         "Rezultat_verificare, Certificat_nr, Valoare_verificare, Verificat_extern, Aparat_etalon, Stare_aparat, "
         "Firme_constructoare, Data_inregistrarii, Client, Model, Interval_verificare_etalonare_LO) "
         "VALUES (?,?,?,?,?,?,?,?,?,?,?,1,?,?,1,?,?,1,?,?,?,?)",
         n, [&](sqlite3_stmt* st, int i) {
             // Any of the 301 types, the shipped one included.
             const int tip = pick(tipNoi + 1) + 1;
             // The largest department holds over half of the register.
             const int dep = pick(100) < 55 ? 1 : pick(kDepartamente) + 1;
             // An interval key from 1 to 10, weighted as above.
             const int interval = intervale(rng) + 1;
             const int luni = luniInterval[interval - 1];
             QDate ultima = QDate(2019, 1, 1).addDays(pick(2737));  // to mid 2026
             const int r = pick(100);
             // 20 in 100 move to the month's last day, 6 to the 30th or the last day of a shorter
             // month (the 28th or 29th in February), 4 to February's end, the 28th or that year's
             // last February day; e.g. r = 27 in 2024 gives 28 or 29 February.
             if (r < 20) ultima = QDate(ultima.year(), ultima.month(), ultima.daysInMonth());
             else if (r < 26) ultima = QDate(ultima.year(), ultima.month(), std::min(30, ultima.daysInMonth()));
             else if (r < 30) ultima = QDate(ultima.year(), 2, pick(2) ? 28 : QDate(ultima.year(), 2, 1).daysInMonth());
             // About 3 in 100 instruments get neither date; the last date is still computed, since
             // the certificate number below uses its year.
             const bool faraData = pick(100) < 3;
             // The next date is the last plus the interval's months, so the two stored dates agree
             // with the interval except for the 2 in 100 moved below.
             QDate urmatoarea = Basic::addMonths(ultima, luni);
             // Moves the next date by -45 to +44 days.
             if (pick(100) < 2) urmatoarea = urmatoarea.addDays(pick(90) - 45);  // changed by hand
             sqlite3_bind_int(st, 1, tip);
             // A six-digit zero-padded serial such as "SN-000042", the form the bulletin lines
             // reuse.
             text(st, 2, QString("SN-%1").arg(i, 6, 10, QChar('0')));
             sqlite3_bind_int(st, 3, 1990 + pick(34));
             text(st, 4, QString("0-%1 bar").arg(pick(400) + 1));
             // An accuracy class with a decimal comma, such as "1,3".
             text(st, 5, QString("%1,%2").arg(pick(2)).arg(pick(9) + 1));
             sqlite3_bind_int(st, 6, pick(12) + 1);
             sqlite3_bind_int(st, 7, dep);
             sqlite3_bind_int(st, 8, pick(200) + 1);
             sqlite3_bind_int(st, 9, interval);
             if (faraData) {
                 sqlite3_bind_null(st, 10);
                 sqlite3_bind_null(st, 11);
             } else {
                 text(st, 10, ultima.toString(Qt::ISODate));
                 text(st, 11, urmatoarea.toString(Qt::ISODate));
             }
             text(st, 12, QString("%1/%2").arg(pick(999) + 1).arg(ultima.year()));
             // Prices: whole, with halves and cents, tenths that binary cannot hold, none.
             const int p = pick(100);
             if (p < 40) sqlite3_bind_int(st, 13, 50 + pick(500));
             else if (p < 70) sqlite3_bind_double(st, 13, 20 + pick(400) + (pick(2) ? 0.5 : 0.25));
             else if (p < 80) sqlite3_bind_double(st, 13, pick(1000) / 100.0);
             else if (p < 92) sqlite3_bind_double(st, 13, (pick(9) + 1) / 10.0);
             else sqlite3_bind_null(st, 13);
             // Placeholder 14 is Aparat_etalon: 1 in 45 cases of 100, 2 in 45, 3 in 10.
             const int e = pick(100);
             sqlite3_bind_int(st, 14, e < 45 ? 1 : (e < 90 ? 2 : 3));
             // Placeholder 15 is Stare_aparat; the 80 in 100 with state 1 are the functional
             // instruments every bare statement and every count below filters on.
             const int s = pick(100);
             sqlite3_bind_int(st, 15, s < 80 ? 1 : (s < 90 ? 2 : 3));
             text(st, 16, QDate(2015, 1, 1).addDays(pick(3000)).toString(Qt::ISODate));
             // About 5 in 100 have no client; the forecast's inner join on TClienti leaves them
             // out.
             if (pick(100) < 5) sqlite3_bind_null(st, 17);
             else sqlite3_bind_int(st, 17, pick(kClienti) + 1);
             text(st, 18, QString("MX-%1").arg(pick(2000)));
             // The interval's months again as text, e.g. "6 luni", in
             // Interval_verificare_etalonare_LO.
             text(st, 19, QString("%1 luni").arg(luni));
             // linii[i - 1] is instrument i, so `linii` has exactly n entries when the bulletin
             // lines are drawn from it.
             linii.push_back({tip, dep});
         });
    // Twice n lines, each for one piece at a fixed cost; Numar groups about five lines per
    // bulletin, e.g. i = 5 to 9 share bulletin 2.
    fill("INSERT INTO TBVM (Numar, Laborator, Data, Departament, Buc, denumire, cod_intern, Rezultat, Poz_Lista, "
         "Cost) VALUES (?, 'Laborator 1', ?, ?, 1, ?, ?, ?, ?, 100)",
         2 * n, [&](sqlite3_stmt* st, int i) {
             // A random instrument gives the line's department, type name and position; the serial
             // at placeholder 5 is drawn on its own.
             const Linie& l = linii[static_cast<size_t>(pick(n))];
             text(st, 1, QString::number(i / 5 + 1));
             // Dates from 2023 into 2025, so the done counts of 2025 find lines.
             text(st, 2, QDate(2023, 1, 1).addDays(pick(1000)).toString(Qt::ISODate));
             text(st, 3, departamente[l.dep - 1]);
             text(st, 4, denTipuri[l.tip - 1]);
             text(st, 5, QString("SN-%1").arg(pick(n) + 1, 6, 10, QChar('0')));
             // Nine in ten lines are "Admis", the only result the done counts take.
             text(st, 6, pick(100) < 90 ? QStringLiteral("Admis") : QStringLiteral("Respins"));
             text(st, 7, pozTipuri[l.tip - 1]);
         });
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// ---- The bare statements ----------------------------------------------------------

struct Bare {
    // One connection per Bare, opened read-write without create, so a missing file makes check
    // fail instead of an empty database being made.
    sqlite3* db = nullptr;
    explicit Bare(const QString& path) {
        check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    }
    ~Bare() { sqlite3_close(db); }
    // Steps the statement, reading every column once; the rows.
    int run(const char* sql, const std::function<void(sqlite3_stmt*)>& bind = {}) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
        // The bind callback is optional; statements without placeholders pass none.
        if (bind) bind(st);
        int rows = 0, rc = 0;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ++rows;
            // Each column is fetched as text so every value is produced, not only the rows
            // counted.
            for (int c = 0; c < sqlite3_column_count(st); ++c) sqlite3_column_text(st, c);
        }
        // The code that ended the loop goes to check, so an error is not taken for the end of the
        // rows.
        check(rc, db);
        sqlite3_finalize(st);
        return rows;
    }
};

// The annual plan's statements: the work table of the department's
// functional instruments, its type groups, one lookup per type, one read.
double bareAnnual(const QString& path, int dep) {
    Bare b(path);
    QElapsedTimer t;
    t.start();
    // The work table holds only the department's functional instruments that have a last
    // verification, joined to their interval's months.
    b.run("CREATE TEMP TABLE w AS SELECT nr_crt AS nr, cod_intern AS serie, tip_aparat AS aparat, "
          "ultima_verificare AS verificat, [TInterval verificare].[Numar luni] AS interval FROM TAparate "
          "JOIN [TInterval verificare] ON TAparate.Interval_verificare_etalonare = "
          "[TInterval verificare].Interval_verificare_etalonare WHERE stare_aparat = 1 AND departament = ? "
          "AND ultima_verificare IS NOT NULL",
          [dep](sqlite3_stmt* st) { sqlite3_bind_int(st, 1, dep); });
    // The type keys are collected and the group statement finished before the per-type lookups run
    // on the same connection.
    std::vector<int> tipuri;
    {
        sqlite3_stmt* st = nullptr;
        // The count column is computed by the grouping but only the type key is kept.
        check(sqlite3_prepare_v2(b.db, "SELECT aparat, count(aparat) FROM w GROUP BY aparat", -1, &st, nullptr), b.db);
        while (sqlite3_step(st) == SQLITE_ROW) tipuri.push_back(sqlite3_column_int(st, 0));
        sqlite3_finalize(st);
    }
    // One TTipuri lookup per distinct type in the work table.
    for (int tip : tipuri)
        b.run("SELECT * FROM TTipuri WHERE tip_aparat = ?", [tip](sqlite3_stmt* st) { sqlite3_bind_int(st, 1, tip); });
    b.run("SELECT aparat, verificat, interval FROM w");
    // The drop is timed with the rest, as the window makes, reads and drops its table; the
    // temporary table would in any case end with this connection.
    b.run("DROP TABLE w");
    return ms(t);
}

// The done counts: the year's "Admis" lines of the department by type and month.
double bareDone(const QString& path, const QString& departament) {
    Bare b(path);
    QElapsedTimer t;
    t.start();
    // Year and month are cut from the ISO text: "2025-03-15" gives "2025" by substr(data, 1, 4)
    // and month "03" by substr(data, 6, 2).
    b.run("SELECT denumire, poz_lista, substr(data, 6, 2) AS luna, count(denumire) FROM TBVM "
          "WHERE substr(data, 1, 4) = '2025' AND rezultat = 'Admis' AND departament = ? "
          "GROUP BY denumire, poz_lista, luna",
          [&departament](sqlite3_stmt* st) { text(st, 1, departament); });
    return ms(t);
}

// The forecast's statements: the work table of every functional instrument
// with an interval, a client and a department, read once.
double bareForecast(const QString& path) {
    Bare b(path);
    QElapsedTimer t;
    t.start();
    // Inner joins keep only instruments that have an interval, a client and a department, ordered
    // by their last verification.
    b.run("CREATE TEMP TABLE f AS SELECT ultima_verificare AS Verificat, [TInterval verificare].[Numar luni] AS "
          "Interval, TClienti.Denumire AS Client, TDepartamente.Denumire AS Departamente, valoare_verificare AS Suma, "
          "aparat_etalon AS Etalon FROM ((TAparate JOIN [TInterval verificare] ON "
          "TAparate.Interval_verificare_etalonare = [TInterval verificare].Interval_verificare_etalonare) "
          "JOIN TClienti ON TAparate.Client = TClienti.Client) JOIN TDepartamente ON "
          "TAparate.Departament = TDepartamente.Departament WHERE TAparate.Stare_aparat = 1 "
          "AND ultima_verificare IS NOT NULL ORDER BY ultima_verificare");
    b.run("SELECT Verificat, Interval, Suma, Etalon FROM f");
    b.run("DROP TABLE f");
    return ms(t);
}

// Automatic planning's statements: each entry's interval looked up and its
// row written, in one transaction, for the entries the planner wrote.
double barePlanner(const QString& path) {
    Bare b(path);
    struct Intrare {
        QByteArray data, cod, aparat, incadrare, dep, interval;
    };
    std::vector<Intrare> intrari;
    {
        sqlite3_stmt* st = nullptr;
        // Every entry looks up the same interval name, '12 luni', selected as a constant column.
        check(sqlite3_prepare_v2(b.db, "SELECT Data, Cod, Aparat, Incadrare, Dep, '12 luni' FROM tScheduler", -1, &st,
                                 nullptr),
              b.db);
        // Each text is copied into a QByteArray before the next step, so the bound pointers below
        // stay valid while the vector lives.
        auto col = [st](int c) { return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, c))); };
        while (sqlite3_step(st) == SQLITE_ROW) intrari.push_back({col(0), col(1), col(2), col(3), col(4), col(5)});
        sqlite3_finalize(st);
    }
    // "WHERE 0" copies tScheduler's columns with no rows, so each timed run writes into an empty
    // table.
    exec(b.db, "CREATE TEMP TABLE s AS SELECT * FROM tScheduler WHERE 0");
    QElapsedTimer t;
    t.start();
    exec(b.db, "BEGIN");
    sqlite3_stmt* lookup = nullptr;
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(b.db, "SELECT [Numar luni] FROM [TInterval verificare] WHERE Denumire = ?", -1, &lookup,
                             nullptr),
          b.db);
    check(sqlite3_prepare_v2(b.db, "INSERT INTO s (Data, Cod, Aparat, Incadrare, Dep, Expira) VALUES (?,?,?,?,?,?)",
                             -1, &insert, nullptr),
          b.db);
    for (const Intrare& i : intrari) {
        // SQLITE_STATIC is enough because every QByteArray in `intrari` outlives the steps of this
        // loop.
        sqlite3_bind_text(lookup, 1, i.interval.constData(), static_cast<int>(i.interval.size()), SQLITE_STATIC);
        while (sqlite3_step(lookup) == SQLITE_ROW) sqlite3_column_int(lookup, 0);
        sqlite3_reset(lookup);
        sqlite3_bind_text(insert, 1, i.data.constData(), static_cast<int>(i.data.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, i.cod.constData(), static_cast<int>(i.cod.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, i.aparat.constData(), static_cast<int>(i.aparat.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, i.incadrare.constData(), static_cast<int>(i.incadrare.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, i.dep.constData(), static_cast<int>(i.dep.size()), SQLITE_STATIC);
        // Expira is written equal to Data, the form by which the bare process later recognises
        // automatic entries.
        sqlite3_bind_text(insert, 6, i.data.constData(), static_cast<int>(i.data.size()), SQLITE_STATIC);
        check(sqlite3_step(insert), b.db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(lookup);
    sqlite3_finalize(insert);
    // The commit is inside the timed span; dropping the copy afterwards is not.
    exec(b.db, "COMMIT");
    const double r = ms(t);
    exec(b.db, "DROP TABLE s");
    return r;
}

// ---- The program's side -------------------------------------------------------------

QString pregatire(QTemporaryDir& dir, int n) {
    ProgramFolder::setPath(dir.path());
    const QString path = QDir(dir.path()).filePath("tarv7.mdb");
    QFile::remove(path);
    if (!QFile::copy(TARVEX_SHIPPED_DB, path)) {
        std::fprintf(stderr, "no shipped database at %s\n", TARVEX_SHIPPED_DB);
        std::exit(1);
    }
    // The copy is made readable and writable by its owner whatever the shipped file's permissions,
    // so populate and the windows can write to it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    populate(path, n);
    return path;
}

// A fresh connection per count, so it sees what the program's own connection has already written.
int numarRanduri(const QString& path, const char* sql) {
    auto db = dao::Database::open(path);
    return db->scalar(QString::fromLatin1(sql)).toInt();
}

struct Rand {
    explicit Rand(QString n) : nume(std::move(n)) {}
    QString nume;
    // Both start at 1e18 so the first std::min takes the first run; afterwards each holds the
    // fastest.
    double window = 1e18, bare = 1e18;  // the best of the runs
    QString note;
};

// Ratio is window over bare, e.g. 120 ms against 40 ms prints 3.0; a bare time of 0 prints 0.
void tabel(int n, const std::vector<Rand>& randuri) {
    std::printf("\n%d instruments, %d bulletin lines\n", n, 2 * n);
    std::printf("%-58s %10s %9s %8s  %s\n", "work (best of the runs)", "window ms", "bare ms", "ratio", "");
    for (const Rand& r : randuri)
        std::printf("%-58s %10.1f %9.1f %8.1f  %s\n", r.nume.toUtf8().constData(), r.window, r.bare,
                    r.bare > 0 ? r.window / r.bare : 0.0, r.note.toUtf8().constData());
}

void bench(int n) {
    QTemporaryDir dir;
    QElapsedTimer setup;
    setup.start();
    const QString path = pregatire(dir, n);
    std::printf("\n[%d instruments: database made in %.0f ms]\n", n, ms(setup));
    // Registers of 100 000 or more are run once, smaller ones three times.
    const int repeats = n >= 100000 ? 1 : 3;
    std::vector<Rand> randuri;

    // Automatic planning over the register window's rows, Monday to Friday.
    {
        frmTabele w;
        w.resize(1280, 800);
        w.show();
        w.Load();
        Planificator& p = Planificator::pentru(w);
        Rand r(QStringLiteral("automatic planning (register window's rows)"));
        int dupaUna = 0, dupaDoua = 0;
        for (int i = 0; i < repeats; ++i) {
            // Called before every timed start, so each repeat plans the same register from the
            // same starting point.
            p.DeletePlaner();
            r.window = std::min(r.window, timed([&] { p.AddInPlanerAut(); }));
            // The count is taken before barePlanner, which then rewrites exactly the rows this run
            // left in tScheduler.
            dupaUna = numarRanduri(path, "SELECT count(*) FROM tScheduler");
            r.bare = std::min(r.bare, barePlanner(path));
        }
        // A second start over the rows already written, untimed against bare; comparing the two
        // counts shows what it added.
        const double aDoua = timed([&] { p.AddInPlanerAut(); });
        dupaDoua = numarRanduri(path, "SELECT count(*) FROM tScheduler");
        r.note = QStringLiteral("%1 rows; a second start %2 ms, %3 rows").arg(dupaUna).arg(aDoua, 0, 'f', 0).arg(dupaDoua);
        randuri.push_back(r);
        // Called after the second start, so the planner rows are not carried into the annual plan
        // and forecast sections.
        p.DeletePlaner();
        w.close();
    }

    // The annual plan of the largest department, this year, then its done counts.
    {
        frmAnualPlanificare& a = frmAnualPlanificare::instance();
        a.resize(1280, 800);
        a.Show(nullptr);
        // Department key 1, the largest, chosen by its shown name; the click handler is then
        // called directly, as the user's selection would trigger it.
        a.cmbDep()->setCurrentIndex(a.cmbDep()->findText(QStringLiteral("Productie")));
        a.cmbDep_Click();
        // Counts the same department and state as bareAnnual's work table, without its condition
        // on the last date.
        const int due = numarRanduri(path, "SELECT count(*) FROM TAparate WHERE Departament = 1 AND Stare_aparat = 1");
        for (int an = 1; an <= 2; ++an) {
            // Combo indexes 1 and 2 are timed, each labelled by the year the combo shows.
            a.cmbAn()->setCurrentIndex(an);
            Rand r(QStringLiteral("annual plan, largest department, %1").arg(a.cmbAn()->currentText()));
            for (int i = 0; i < repeats; ++i) {
                // Each run through the toolbar button is paired with bareAnnual on department 1,
                // and each keeps its fastest time.
                r.window = std::min(r.window, timed([&] { a.Toolbar1_ButtonClick(6); }));
                r.bare = std::min(r.bare, bareAnnual(path, 1));
            }
            r.note = QStringLiteral("%1 functional instruments, %2 types in the plan").arg(due).arg(a.plan().randuri());
            randuri.push_back(r);
        }
        // The done counts are timed with the year combo back at index 1, the first year timed
        // above, against bareDone's fixed 2025.
        a.cmbAn()->setCurrentIndex(1);
        Rand r(QStringLiteral("annual plan, done counts (Realiz), 2025"));
        for (int i = 0; i < repeats; ++i) {
            r.window = std::min(r.window, timed([&] { a.Toolbar1_ButtonClick(7); }));
            r.bare = std::min(r.bare, bareDone(path, QStringLiteral("Productie")));
        }
        randuri.push_back(r);
        a.Iesire();
    }

    // The forecast of every instrument, this year and next.
    {
        frmFin& f = frmFin::instance();
        f.resize(1280, 800);
        f.Show(nullptr);
        // All functional instruments, the number the note prints beside the forecast's total.
        const int tfin = numarRanduri(path, "SELECT count(*) FROM TAparate WHERE Stare_aparat = 1");
        for (int an = 0; an <= 1; ++an) {
            // Index 0 and index 1, this year and next as the section's comment gives them.
            f.cmbAn()->setCurrentIndex(an);
            Rand r(QStringLiteral("financial forecast, every instrument, %1").arg(f.cmbAn()->currentText()));
            for (int i = 0; i < repeats; ++i) {
                r.window = std::min(r.window, timed([&] { f.Toolbar1_ButtonClick(3); }));
                r.bare = std::min(r.bare, bareForecast(path));
            }
            // The total is read from the grid's row 13, columns 1 and 2, as the window leaves them
            // after the last run.
            r.note = QStringLiteral("%1 functional instruments; total %2 / %3")
                         .arg(tfin)
                         .arg(f.Grid().TextMatrix(13, 1), f.Grid().TextMatrix(13, 2));
            randuri.push_back(r);
        }
        f.Iesire();
    }
    tabel(n, randuri);
    // Resident size and its high-water mark from the process status fields, in kB, divided by 1024
    // to give MB.
    std::printf("memory: resident %ld MB now, peak %ld MB\n", rssKb("VmRSS:") / 1024, rssKb("VmHWM:") / 1024);
}

// ---- Every instrument on one interval, texts at their declared sizes ---------------------

// The day the interval variants take as today (a Tuesday), and the months
// each variant gives every instrument.
const QDate kAziIntervale(2026, 12, 1);
// Both variants run in this order; only the 1-month database is copied out with --keep.
constexpr int kLuniVariante[] = {3, 1};

// `n` instruments, every one on an interval of `luni` months and due from
// today to an interval on; every text of the register and its lookups at its
// declared size.
void populateDeclared(const QString& path, int n, int luni) {
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    exec(db, "BEGIN");
    exec(db, "DELETE FROM TAparate");
    exec(db, "DELETE FROM tScheduler");
    // The seed mixes n and the months, so the 3-month and 1-month registers differ while each is
    // repeatable.
    std::mt19937 rng(20261201u + static_cast<unsigned>(n * 7 + luni));
    auto pick = [&](int count) { return static_cast<int>(rng() % static_cast<unsigned>(count)); };
    auto fill = [&](const char* sql, int count, const std::function<void(sqlite3_stmt*, int)>& bind) {
        benchkit::fillRows(db, sql, count, bind);
    };
    // The instruments below draw keys 2 and up, i.e. 2 + pick(tipuri) gives 2 to 301, so no
    // instrument uses a shipped starter row.
    constexpr int tipuri = 300, laboratoare = 11, departamente = 12, utilizatori = 200;
    fill("INSERT INTO TTipuri (Denumire, Poz_Lista) VALUES (?, ?)", tipuri, [&](sqlite3_stmt* st, int i) {
        text(st, 1, declared(QString::fromUtf8("Tip %1 – ").arg(i), 50));
        text(st, 2, declared(QString("%1.%2.").arg(i % 9 + 1).arg(i), 50));
    });
    fill("INSERT INTO TIncadrari (Denumire, Autorizatie) VALUES (?, ?)", laboratoare, [&](sqlite3_stmt* st, int i) {
        text(st, 1, declared(QString("Laborator %1 ").arg(i), 50));
        text(st, 2, declared(QString("%1/2026 ").arg(i), 50));
    });
    fill("INSERT INTO TDepartamente (Denumire) VALUES (?)", departamente,
         [&](sqlite3_stmt* st, int i) { text(st, 1, declared(QString::fromUtf8("Secția %1 ").arg(i), 50)); });
    fill("INSERT INTO TUtilizatori (Denumire) VALUES (?)", utilizatori,
         [&](sqlite3_stmt* st, int i) { text(st, 1, declared(QString("Atelier %1 ").arg(i), 50)); });
    // One interval row with the variant's months; every instrument uses it.
    fill("INSERT INTO [TInterval verificare] (Denumire, [Numar luni]) VALUES (?, ?)", 1, [&](sqlite3_stmt* st, int) {
        text(st, 1, declared(QString("%1 luni ").arg(luni), 50));
        sqlite3_bind_int(st, 2, luni);
    });
    // The key of the one interval row just inserted on this connection, bound to every instrument
    // below.
    const int interval = static_cast<int>(sqlite3_last_insert_rowid(db));
    // The shipped starter rows are key 1 of each lookup; the new ones follow.
    fill("INSERT INTO TAparate (Tip_aparat, Cod_intern, An_fabricatie, Domeniu, Clasa_precizie, Incadrare_aparat, "
         "Departament, Utilizator, Interval_verificare_etalonare, Ultima_verificare, Urmatoarea_verificare, "
         "Rezultat_verificare, Certificat_nr, Valoare_verificare, Verificat_extern, Aparat_etalon, Etalon_folosit, "
         "Stare_aparat, Firme_constructoare, Defect_reparatie, Data_inregistrarii, Client, Model, "
         "Interval_verificare_etalonare_LO, Observatii) "
         "VALUES (?,?,?,?,?,?,?,?,?,?,?,1,?,?,1,1,?,1,1,?,?,1,?,?,?)",
         n, [&](sqlite3_stmt* st, int i) {
             // Next due today plus 0 to luni * 30 - 1 days, e.g. 0 to 89 for three months;
             // std::max keeps pick's count positive.
             const QDate urmatoarea = kAziIntervale.addDays(pick(std::max(1, luni * 30)));
             sqlite3_bind_int(st, 1, 2 + pick(tipuri));
             text(st, 2, declared(QString("SN-%1 ").arg(i, 6, 10, QChar('0')), 50));
             sqlite3_bind_int(st, 3, 1990 + pick(36));
             text(st, 4, declared(QString("0-%1 bar ").arg(pick(400) + 1), 50));
             text(st, 5, declared(QString("%1,%2 ").arg(pick(2)).arg(pick(9) + 1), 50));
             sqlite3_bind_int(st, 6, 2 + pick(laboratoare));
             sqlite3_bind_int(st, 7, 2 + pick(departamente));
             sqlite3_bind_int(st, 8, 2 + pick(utilizatori));
             sqlite3_bind_int(st, 9, interval);
             // The last verification is the next date minus the interval, so the pair agrees with
             // the single interval.
             text(st, 10, Basic::addMonths(urmatoarea, -luni).toString(Qt::ISODate));
             text(st, 11, urmatoarea.toString(Qt::ISODate));
             text(st, 12, declared(QString("%1/2026 ").arg(pick(999) + 1), 50));
             sqlite3_bind_int(st, 13, 50 + pick(500));
             text(st, 14, declared(QStringLiteral("Etalon "), 50));
             // Placeholder 15 is Defect_reparatie; the fixed values in the VALUES list make every
             // instrument functional and on client 1.
             text(st, 15, declared(QStringLiteral("Fără defect "), 50));
             text(st, 16, QDate(2015, 1, 1).addDays(pick(3000)).toString(Qt::ISODate));
             text(st, 17, declared(QString("MX-%1 ").arg(pick(2000)), 50));
             text(st, 18, declared(QString("%1 luni ").arg(luni), 50));
             // The remarks are the one text at size 255.
             text(st, 19, declared(QStringLiteral("Observații: "), 255));
         });
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// What the bare process does, in one of two runs: "first" plans every
// instrument into an empty table; "again" plans them once more over the
// entries it wrote, reading every held automatic entry and writing none.
// Both then read the calendar's year. Printed: ms, rows, peak KiB.
int barePlannerProcess(const QString& path, const QString& run) {
    // Processor time at the start, subtracted at the end to give this process's CPU milliseconds.
    const double procesor = benchkit::cpuMs();
    const bool again = run == QStringLiteral("again");
    QElapsedTimer t;
    // The wall timer includes opening the database and reading the register.
    t.start();
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    // The rows the register grid holds for planning, as its query joins them.
    struct Aparat {
        std::string cod, aparat, incadrare, dep;
        QDate urmatoarea;
        int luni = 0;
    };
    std::vector<Aparat> aparate;
    {
        sqlite3_stmt* st = nullptr;
        // LEFT JOINs keep instruments whose lookup is missing; in SQLite "x" || NULL is NULL,
        // which col turns into an empty string.
        check(sqlite3_prepare_v2(db,
                                 "SELECT a.Cod_intern, t.Denumire || ' ' || a.Domeniu, i.Denumire, "
                                 "d.Denumire || '/' || u.Denumire, a.Urmatoarea_verificare, v.[Numar luni] "
                                 "FROM TAparate a LEFT JOIN TTipuri t ON a.Tip_aparat = t.Tip_aparat "
                                 "LEFT JOIN TIncadrari i ON a.Incadrare_aparat = i.Incadrare_aparat "
                                 "LEFT JOIN TDepartamente d ON a.Departament = d.Departament "
                                 "LEFT JOIN TUtilizatori u ON a.Utilizator = u.Utilizator "
                                 "LEFT JOIN [TInterval verificare] v ON "
                                 "a.Interval_verificare_etalonare = v.Interval_verificare_etalonare "
                                 "ORDER BY a.Nr_crt",
                                 -1, &st, nullptr),
              db);
        // Maps a NULL column to an empty string, since std::string cannot be built from a null
        // pointer.
        auto col = [st](int c) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            return std::string(p ? p : "");
        };
        while (sqlite3_step(st) == SQLITE_ROW)
            aparate.push_back({col(0), col(1), col(2), col(3),
                               QDate::fromString(QString::fromStdString(col(4)), Qt::ISODate),
                               sqlite3_column_int(st, 5)});
        sqlite3_finalize(st);
    }
    // The last day planned: 31 December of next year, i.e. 2027-12-31 for today 2026-12-01.
    const QDate sfarsit(kAziIntervale.year() + 1, 12, 31);
    // Monday to Friday: a Saturday goes back one day, a Sunday two.
    auto zi = [](const QDate& d) { return d.dayOfWeek() <= 5 ? d : d.addDays(-(d.dayOfWeek() - 5)); };
    long randuri = 0;
    if (again) {
        // Every held automatic entry read, column by column.
        sqlite3_stmt* st = nullptr;
        // Reads the held entries from ten days before today that have Expira equal to Data, the
        // form the "first" run writes.
        check(sqlite3_prepare_v2(db, "SELECT Data, Cod, Aparat, Incadrare, Dep FROM tScheduler "
                                     "WHERE Data >= ? AND Expira = Data", -1, &st, nullptr), db);
        const QByteArray dela = kAziIntervale.addDays(-10).toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(st, 1, dela.constData(), static_cast<int>(dela.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++randuri;
            for (int c = 0; c < 5; ++c) sqlite3_column_text(st, c);
        }
        sqlite3_finalize(st);
        for (const Aparat& a : aparate)
            for (QDate d = a.urmatoarea; d.isValid() && d <= sfarsit && a.luni > 0;) d = Basic::addMonths(zi(d), a.luni);
    } else {
        exec(db, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT INTO tScheduler (Data, Cod, Aparat, Incadrare, Dep, Expira) "
                                     "VALUES (?,?,?,?,?,?)", -1, &insert, nullptr), db);
        for (const Aparat& a : aparate) {
            QDate d = a.urmatoarea;
            // Only dates from today on are planned; an invalid date writes nothing for that
            // instrument.
            while (d.isValid() && d >= kAziIntervale) {
                const QDate p = zi(d);
                const QByteArray data = p.toString(Qt::ISODate).toUtf8();
                // The date text is transient because `data` dies each iteration; the instrument's
                // strings are bound static as `aparate` outlives the statement.
                sqlite3_bind_text(insert, 1, data.constData(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 2, a.cod.data(), static_cast<int>(a.cod.size()), SQLITE_STATIC);
                sqlite3_bind_text(insert, 3, a.aparat.data(), static_cast<int>(a.aparat.size()), SQLITE_STATIC);
                sqlite3_bind_text(insert, 4, a.incadrare.data(), static_cast<int>(a.incadrare.size()), SQLITE_STATIC);
                sqlite3_bind_text(insert, 5, a.dep.data(), static_cast<int>(a.dep.size()), SQLITE_STATIC);
                sqlite3_bind_text(insert, 6, data.constData(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
                check(sqlite3_step(insert), db);
                sqlite3_reset(insert);
                ++randuri;
                // A zero interval writes one entry and stops, so the next date never repeats.
                if (a.luni <= 0) break;
                // The next date follows the weekday-moved one: with one month, next due Saturday
                // 2026-12-05 is written as 2026-12-04 and the next is one month after that day.
                d = Basic::addMonths(p, a.luni);
                if (d > sfarsit) break;
            }
        }
        sqlite3_finalize(insert);
        exec(db, "COMMIT");
    }
    // The calendar: the days of this year with their counts.
    {
        sqlite3_stmt* st = nullptr;
        // ISO dates compare as text, so [2026-01-01, 2027-01-01) selects this year's days.
        check(sqlite3_prepare_v2(db, "SELECT Data, count(*) FROM tScheduler WHERE Data >= ? AND Data < ? GROUP BY Data",
                                 -1, &st, nullptr), db);
        const QByteArray de = QDate(kAziIntervale.year(), 1, 1).toString(Qt::ISODate).toUtf8();
        const QByteArray pana = QDate(kAziIntervale.year() + 1, 1, 1).toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(st, 1, de.constData(), static_cast<int>(de.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, pana.constData(), static_cast<int>(pana.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) sqlite3_column_int(st, 1);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    // Four numbers in the order bareProcess reads them: wall ms, rows, peak resident kB, CPU ms.
    std::printf("%.1f %ld %ld %.1f\n", ms(t), randuri, rssKb("VmHWM:"), benchkit::cpuMs() - procesor);
    return 0;
}

struct BareRun {
    double ms = 0;
    double cpu = 0;
    long rows = 0;
    long peakMb = 0;
};
// Starts this same executable with --bare-planner, which main handles before any QApplication
// exists, so the bare work runs with no windows.
BareRun bareProcess(const QString& path, const char* run) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--bare-planner"), path, QString::fromLatin1(run)});
    // Waits with no time limit; a bare run on a large register can take long.
    p.waitForFinished(-1);
    const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (p.exitCode() != 0 || out.size() != 4) {
        std::fprintf(stderr, "the bare process failed: %s\n", p.readAllStandardError().constData());
        std::exit(1);
    }
    // Fields 0 and 3 are wall and CPU ms, 1 the rows, 2 the peak in kB turned into MB.
    return {out[0].toDouble(), out[3].toDouble(), out[1].toLong(), out[2].toLong() / 1024};
}

void intervale(int n, const QString& pastrare) {
    // The program's clock takes the variants' today; the bare process uses kAziIntervale directly.
    Clock::set(kAziIntervale);
    std::printf("planning_bench --intervals: today %s, Monday to Friday allowed, %d instruments, every text at its "
                "declared size\n", kAziIntervale.toString(Qt::ISODate).toUtf8().constData(), n);
    for (const int luni : kLuniVariante) {
        QTemporaryDir dir;
        ProgramFolder::setPath(dir.path());
        const QString path = QDir(dir.path()).filePath("tarv7.mdb");
        // Each variant starts from a fresh shipped copy in its own temporary folder.
        QFile::copy(TARVEX_SHIPPED_DB, path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QElapsedTimer t;
        t.start();
        populateDeclared(path, n, luni);
        // The bare process works on a copy of its own.
        const QString copie = QDir(dir.path()).filePath("bare.mdb");
        // The bare copy is taken after filling and before any planning, so both sides start from
        // the same register.
        QFile::copy(path, copie);
        // With --keep, only the 1-month register is written out, and before any planning.
        if (luni == 1 && !pastrare.isEmpty()) {
            QFile::remove(pastrare);
            if (!QFile::copy(path, pastrare)) std::fprintf(stderr, "cannot write %s\n", qPrintable(pastrare));
        }
        std::printf("\n[every instrument on %d month(s): database made in %.0f ms]\n", luni, ms(t));

        struct Linie {
            const char* work;
            double ms;
            double cpu;  // processor time of the program's work
            long peak;
            BareRun bare;
            QString note;
        };
        std::vector<Linie> linii;
        frmTabele w;
        w.resize(1280, 800);
        w.show();
        resetPeak();
        // Events are processed inside the timed span, so the work the load queues for the event
        // loop is counted too.
        const benchkit::Cost load = benchkit::costOf([&] {
            w.Load();
            QApplication::processEvents();
        });
        linii.push_back({"register window loaded (not planning's)", load.wall, load.cpu, peakMb(), {}, {}});
        Planificator& p = Planificator::pentru(w);
        // The planner is made visible before the timed starts, so its drawing is part of what they
        // measure.
        w.PlanerVisible(true);

        resetPeak();
        const benchkit::Cost first = benchkit::costOf([&] {
            p.AddInPlanerAut();
            QApplication::processEvents();
        });
        const int rows = numarRanduri(path, "SELECT count(*) FROM tScheduler");
        // The bare "first" run must come before "again" on the same copy, since "again" reads the
        // entries "first" wrote.
        BareRun b1 = bareProcess(copie, "first");
        linii.push_back({"automatic planning, empty planner", first.wall, first.cpu, peakMb(), b1,
                         QStringLiteral("%1 rows (bare %2)").arg(rows).arg(b1.rows)});

        resetPeak();
        const benchkit::Cost again = benchkit::costOf([&] {
            p.AddInPlanerAut();
            QApplication::processEvents();
        });
        const int rows2 = numarRanduri(path, "SELECT count(*) FROM tScheduler");
        BareRun b2 = bareProcess(copie, "again");
        linii.push_back({"automatic planning again (a second start)", again.wall, again.cpu, peakMb(), b2,
                         QStringLiteral("%1 rows after it; %2 held entries read by the bare").arg(rows2).arg(b2.rows)});

        resetPeak();
        QComboBox* an = p.cmbSchAn();
        // Both combo changes and both handler calls are one timed span: next year drawn, then this
        // year again.
        const benchkit::Cost redraw = benchkit::costOf([&] {
            an->setCurrentIndex(1);
            p.cmbSchAn_Click();
            an->setCurrentIndex(0);
            p.cmbSchAn_Click();
        });
        linii.push_back({"calendar drawn, next year then this year", redraw.wall, redraw.cpu, peakMb(), {}, {}});
        w.Unload();
        w.close();

        std::printf("%-44s %10s %8s %9s %8s %7s %9s %9s %7s  %s\n", "work", "window ms", "cpu ms", "bare ms",
                    "bare cpu", "ratio", "peak MB", "bare MB", "ratio", "");
        for (const Linie& l : linii) {
            // Rows without a bare run print blanks where the bare columns and ratios would be.
            if (l.bare.ms > 0)
                std::printf("%-44s %10.0f %8.0f %9.0f %8.0f %7.1f %9ld %9ld %7.1f  %s\n", l.work, l.ms, l.cpu, l.bare.ms,
                            l.bare.cpu, l.ms / l.bare.ms, l.peak, l.bare.peakMb,
                            l.bare.peakMb > 0 ? double(l.peak) / double(l.bare.peakMb) : 0.0, l.note.toUtf8().constData());
            else
                std::printf("%-44s %10.0f %8.0f %9s %8s %7s %9ld %9s %7s  %s\n", l.work, l.ms, l.cpu, "", "", "", l.peak, "",
                            "", l.note.toUtf8().constData());
        }
    }
    std::printf("\npeak MB: the whole process's resident peak during that work (the register window's grid "
                "included); bare MB the same of the bare process\n");
}

// ---- Results, to compare two builds ---------------------------------------------------

void rezultate(int n, const QString& iesire) {
    QTemporaryDir dir;
    const QString path = pregatire(dir, n);
    QFile out(iesire);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", iesire.toUtf8().constData());
        std::exit(1);
    }
    QTextStream s(&out);
    auto db = dao::Database::open(path);
    QVector<QPair<qint64, QString>> departamente;
    {
        // Departments in key order, each with its key for the plan and its name for the done
        // counts and the forecast filter.
        auto rs = db->openRecordset(QStringLiteral("SELECT Departament, Denumire FROM TDepartamente ORDER BY 1"));
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            departamente.push_back({rs->field(0).value().toLongLong(), rs->field(1).text()});
    }
    QStringList clienti;
    {
        auto rs = db->openRecordset(QStringLiteral("SELECT Denumire FROM TClienti ORDER BY 1"));
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) clienti << rs->field(0).text();
    }
    // A register of 50 000 or more: today only, the largest department and
    // every instrument (the rest takes hours through a build that runs
    // every month's statements).
    const bool mare = n >= 50000;
    // From 50 000 instruments only the first department, key 1, is kept, and no client forecasts
    // are written.
    if (mare) {
        departamente.resize(1);
        clienti.clear();
    }
    // Three todays, at the end of January, at kAzi and on 30 November; a large register uses kAzi
    // alone.
    std::vector<QDate> zile{QDate(2025, 1, 31), kAzi, QDate(2025, 11, 30)};
    if (mare) zile = {kAzi};
    for (const QDate& azi : zile) {
        Clock::set(azi);
        // Each today plans last year, this year and next.
        for (int an = azi.year() - 1; an <= azi.year() + 1; ++an) {
            for (const auto& [cheie, nume] : departamente) {
                planAnual::Plan plan;
                const bool gasit = planAnual::CalculPlan(*db, QString::number(an), cheie, azi, plan);
                // A plan not found is marked " none"; its rows, if any, are still written.
                s << "plan " << azi.toString(Qt::ISODate) << ' ' << an << ' ' << nume << (gasit ? "" : " none") << '\n';
                for (int i = 0; i < plan.randuri(); ++i) {
                    s << "  " << plan.etichete[i];
                    for (int16_t v : plan.matrice[i]) s << ' ' << v;
                    s << '\n';
                }
                // Done counts are written only for kAzi.
                if (azi == kAzi)
                    for (const planAnual::Realizat& r : planAnual::Realizate(*db, QString::number(an), {cheie, nume}))
                        s << "  done " << r.eticheta << ' ' << r.luna << ' ' << r.numar << '\n';
            }
        }
        // The forecast covers this year and next from each today, for all instruments, then each
        // client, then each department unless the register is large.
        for (int an = azi.year(); an <= azi.year() + 1; ++an) {
            auto scrie = [&](const QString& ce, const analizaFin::Filtru& filtru) {
                const analizaFin::Sume sume = analizaFin::Analiza(*db, QString::number(an), azi, filtru);
                s << "forecast " << azi.toString(Qt::ISODate) << ' ' << an << ' ' << ce << '\n' << "  in";
                for (int32_t v : sume.incasari) s << ' ' << v;
                s << "\n  out";
                for (int32_t v : sume.cheltuieli) s << ' ' << v;
                s << '\n';
            };
            scrie(QStringLiteral("all"), {analizaFin::OptToate, {}, {}});
            for (const QString& c : clienti) scrie(QStringLiteral("client ") + c, {analizaFin::OptClient, c, {}});
            if (!mare)
                for (const auto& d : departamente)
                    scrie(QStringLiteral("department ") + d.second, {analizaFin::OptDepartament, {}, d.second});
        }
    }
    // The connection is closed before the register window opens its own.
    db.reset();

    // The planner's rows after one automatic run over the whole register.
    Clock::set(kAzi);
    frmTabele w;
    w.Load();
    Planificator& p = Planificator::pentru(w);
    p.DeletePlaner();
    p.AddInPlanerAut();
    {
        auto d = dao::Database::open(path);
        // Ordered by all six columns, so the hash and counts do not depend on the order in which
        // the planner wrote its rows.
        auto rs = d->openRecordset(QStringLiteral("SELECT Data, Cod, Aparat, Incadrare, Dep, Expira FROM tScheduler "
                                                  "ORDER BY Data, Cod, Aparat, Incadrare, Dep, Expira"));
        QCryptographicHash h(QCryptographicHash::Sha256);
        std::map<QString, int> peZi;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            QStringList r;
            for (int c = 0; c < 6; ++c) r << rs->field(c).value().toString();
            // Each row is hashed as its six values joined by '|'.
            h.addData(r.join(QLatin1Char('|')).toUtf8());
            // Counted per month: the first seven characters of the ISO date, e.g. "2025-04".
            ++peZi[r[0].left(7)];
        }
        s << "planner " << rs->recordCount() << " rows, sha256 " << h.result().toHex() << '\n';
        for (const auto& [luna, numar] : peZi) s << "  " << luna << ' ' << numar << '\n';
    }
    w.close();
    std::printf("results of %d instruments written to %s\n", n, iesire.toUtf8().constData());
}

}  // namespace

int main(int argc, char** argv) {
    // The bare process: SQLite and the date rules alone, no windows.
    if (argc == 4 && std::strcmp(argv[1], "--bare-planner") == 0)
        return barePlannerProcess(QString::fromLocal8Bit(argv[2]), QString::fromLatin1(argv[3]));
    // Without a platform given, windows are drawn offscreen, so the bench runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Clock::set(kAzi);
    Basic::setLocale(QLocale(QLocale::Romanian, QLocale::Romania));
    // Message boxes are answered by this scripted service and recorded; main prints them grouped
    // at the end.
    auto boxes = std::make_shared<ScriptedMessages>();
    setMessageService(boxes);
    OrderBy = " order by [";
    Module1::InitializarePozitiiColoane();
    Module1::InitializareTabele();
    wireTarvex();
    // Days 1 to 5 set to -1, the setting the printed header reports as Monday to Friday allowed.
    for (int i = 1; i <= 5; ++i) Setari.ZileLucru[static_cast<size_t>(i)] = -1;

    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args[0] == QStringLiteral("--intervals")) {
        // indexOf gives -1 when --keep is absent; requiring keep > 0 and a following argument
        // leaves pastrare empty otherwise.
        const int keep = static_cast<int>(args.indexOf(QStringLiteral("--keep")));
        const QString pastrare = keep > 0 && keep + 1 < args.size() ? args[keep + 1] : QString();
        // N is the argument after --intervals unless it is --keep; a non-number gives 0, raised to
        // 1; with no N, 100 000.
        intervale(args.size() > 1 && args[1] != QStringLiteral("--keep") ? std::max(1, args[1].toInt()) : 100000,
                  pastrare);
    } else if (args.size() == 3 && args[0] == QStringLiteral("--results")) {
        rezultate(std::max(1, args[1].toInt()), args[2]);
    } else {
        std::vector<int> marimi;
        // Every argument is a register size; a non-number becomes 1.
        for (const QString& a : args) marimi.push_back(std::max(1, a.toInt()));
        if (marimi.empty()) marimi = {1000, 10000, 100000};
        std::printf("planning_bench: today %s, Monday to Friday allowed\n", kAzi.toString(Qt::ISODate).toUtf8().constData());
        for (int n : marimi) bench(n);
    }
    if (!boxes->shown().empty()) {
        std::map<QString, int> feluri;
        // Prompts are grouped by their text before the first apostrophe, so e.g. "Delete 'SN-1'?"
        // and "Delete 'SN-2'?" count as one kind.
        for (const auto& b : boxes->shown()) ++feluri[b.prompt.section(QLatin1Char('\''), 0, 0)];
        std::printf("message boxes shown (answered by the bench):");
        for (const auto& [t, c] : feluri) std::printf(" %dx \"%s\"", c, t.toUtf8().constData());
        std::printf("\n");
    }
    return 0;
}
