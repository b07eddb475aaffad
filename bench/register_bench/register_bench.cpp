// The register window on a register of 100 000 instruments: how long opening
// the instrument register (SelectBD, grid filled, column widths, pane), a
// header sort and a date filter take, each against the same SQL stepped bare
// through SQLite; then the single-record work a user does all day (opening
// the editor, saving a modified record, adding and deleting one, the next
// record, opening the advanced selection and searching with it, opening the
// record card), each against the bare SQLite statements that do the same
// reads and writes; and the memory the process holds.
//
//   register_bench [instruments] [--keep FILE] [--full]
//
// --keep copies the generated database to FILE first (a tarv7.mdb of that
// size, with its history, to try the program on).
// --full fills every text of the generated tables to its declared size with
// Romanian letters (ă â î ș ț ş ţ) and times only the header sorts, each
// against the same ORDER BY stepped bare, checking that the grid shows the
// rows in exactly the ORDER BY's order; the peak memory is that run's own.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "../support/barerecipe.h"
#include "../support/benchsupport.h"
#include "../support/laboratory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QTreeWidget>

#include "card/frmfisa.h"
#include "platform/dao/connection.h"
#include "platform/dao/dao.h"
#include "platform/grid/cellstore.h"
#include "platform/grid/datacontrol.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/msgbox.h"
#include "register/editorfields.h"
#include "register/frmedit.h"
#include "register/frmsql.h"
#include "register/frmtabele.h"
#include "register/selectionquery.h"
#include "shell/globals.h"
#include "shell/module1.h"

namespace {

using benchkit::check;
using benchkit::exec;
using benchkit::ms;
using benchkit::rssKb;
using benchkit::timed;

// A register of `n` instruments over lookups of a realistic size.
void populate(const QString& path, int n) {
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    exec(db, "BEGIN");
    std::mt19937 rng(42);
    // pick(count) returns a value from 1 to count, drawn from the generator seeded with 42. The
    // seed makes every run build the same register, so timings compare across runs. For example,
    // pick(8) * 6 gives 6 to 48 months.
    auto pick = [&](int count) { return static_cast<int>(rng() % static_cast<unsigned>(count)) + 1; };
    // Each fill prepares one INSERT and calls bind once per row with the row's index. Every fill
    // runs inside the single BEGIN/COMMIT above, so n rows don't each pay for a commit of their
    // own.
    auto fill = [&](const char* sql, int count, const std::function<void(sqlite3_stmt*, int)>& bind) {
        benchkit::fillRows(db, sql, count, bind);
    };
    // Ten type names, picked by index % 10. Several carry Romanian letters, so collation and UTF-8
    // handling are exercised.
    const char* tipuri[] = {"Manometru", "Termometru", "Șubler", "Micrometru", "Balanță", "Ampermetru", "Voltmetru",
                            "Debitmetru", "Higrometru", "Cronometru"};
    const auto text = benchkit::bindText;
    // The shipped instruments are cleared so the register holds exactly the n generated ones. The
    // lookups keep their shipped rows, and the new rows are added after them.
    exec(db, "DELETE FROM TAparate");
    fill("INSERT INTO TTipuri (Denumire, Poz_Lista) VALUES (?, ?)", 400, [&](sqlite3_stmt* st, int i) {
        // Example: i = 23 gives tipuri[3], so the name is "Micrometru 2". Poz_Lista becomes
        // "6.3.23" from 23 % 9 + 1, 23 % 7 + 1 and 23.
        text(st, 1, QString("%1 %2").arg(QString::fromUtf8(tipuri[i % 10])).arg(i / 10));
        text(st, 2, QString("%1.%2.%3").arg(i % 9 + 1).arg(i % 7 + 1).arg(i));
    });
    fill("INSERT INTO TIncadrari (Denumire, Autorizatie) VALUES (?, ?)", 12, [&](sqlite3_stmt* st, int i) {
        text(st, 1, QString("Laborator %1").arg(i));
        text(st, 2, QString("%1/2024").arg(100 + i));
    });
    fill("INSERT INTO TDepartamente (Denumire) VALUES (?)", 60,
         [&](sqlite3_stmt* st, int i) { text(st, 1, QString::fromUtf8("Secția %1").arg(i)); });
    fill("INSERT INTO TUtilizatori (Denumire) VALUES (?)", 400,
         [&](sqlite3_stmt* st, int i) { text(st, 1, QString("Atelier %1").arg(i)); });
    fill("INSERT INTO [TInterval verificare] (Denumire, [Numar luni]) VALUES (?, ?)", 8, [&](sqlite3_stmt* st, int i) {
        text(st, 1, QString("%1 luni").arg(i * 6));
        sqlite3_bind_int(st, 2, i * 6);
    });
    fill("INSERT INTO [TFirme constructoare] (Denumire) VALUES (?)", 80,
         [&](sqlite3_stmt* st, int i) { text(st, 1, QString("Firma %1 SRL").arg(i)); });
    // Each count is the fill's row count plus one, for the shipped row. pick(count) then spans
    // keys 1..count of every lookup, the shipped row included.
    const int tipCount = 401, incCount = 13, depCount = 61, utilCount = 401, intCount = 9, firmCount = 81;
    // Type t is row t - 1 of the fill above; type 1 is the shipped one.
    auto pozLista = [](int t) {
        const int i = t - 1;
        // This rebuilds the Poz_Lista text the TTipuri fill gave a type, so history rows can carry
        // their instrument's position. Example: t = 24 gives i = 23 and "6.3.23", the text written
        // above for i = 23. Type 1 gets the fixed "2.1.1" instead.
        return t == 1 ? QString("2.1.1") : QString("%1.%2.%3").arg(i % 9 + 1).arg(i % 7 + 1).arg(i);
    };
    // Remembers each instrument's type by its index. The TBCE and TBTestare fills further down
    // read it to give a history row the same type and Poz_Lista as its instrument.
    std::vector<int> tipAparat(static_cast<size_t>(n) + 1);
    // The literal 1s and the 2 in VALUES fix the coded columns that need no variety:
    // Rezultat_verificare, the three method columns, Verificat_extern, Aparat_etalon, Verificator,
    // Reparator and Client. That leaves 22 placeholders, bound 1 to 22 in column order below.
    fill("INSERT INTO TAparate (Tip_aparat, Cod_intern, An_fabricatie, Domeniu, Clasa_precizie, Incadrare_aparat, "
         "Departament, Utilizator, Interval_verificare_etalonare, Ultima_verificare, Urmatoarea_verificare, "
         "Rezultat_verificare, Certificat_nr, Motiv_verificare_etalonare, Metoda_verificare_etalonare, "
         "Norma_verificare_etalonare, Valoare_verificare, Verificat_extern, Aparat_etalon, Etalon_folosit, "
         "Verificator, Reparator, Stare_aparat, Firme_constructoare, Ultima_reparatie, Defect_reparatie, "
         "Data_inregistrarii, Client, Model, Interval_verificare_etalonare_LO, Observatii) "
         "VALUES (?,?,?,?,?,?,?,?,?,?,?,1,?,1,1,1,?,1,2,?,1,1,?,?,?,?,?,1,?,?,?)",
         n, [&](sqlite3_stmt* st, int i) {
             // The last verification is the same for every pick, somewhere in the 900 days after
             // 2022-01-01. The next one is luni months later. Example: 2023-03-10 with 12 months
             // gives 2024-03-10, which the one-year 2024 date filter keeps.
             const QDate ultima = QDate(2022, 1, 1).addDays(pick(900));
             const int luni = pick(8) * 6;
             const int tip = pick(tipCount);
             tipAparat[static_cast<size_t>(i)] = tip;
             sqlite3_bind_int(st, 1, tip);
             // Serials are zero-padded to six digits, e.g. SN-000042. The record card's query
             // looks up history by this text.
             text(st, 2, QString("SN-%1").arg(i, 6, 10, QChar('0')));
             sqlite3_bind_int(st, 3, 1990 + pick(34));
             text(st, 4, QString("0-%1 bar").arg(pick(400)));
             // pick(2) - 1 is 0 or 1, so the precision class reads like "0,5" or "1,9" with a
             // decimal comma.
             text(st, 5, QString("%1,%2").arg(pick(2) - 1).arg(pick(9)));
             sqlite3_bind_int(st, 6, pick(incCount));
             sqlite3_bind_int(st, 7, pick(depCount));
             sqlite3_bind_int(st, 8, pick(utilCount));
             sqlite3_bind_int(st, 9, pick(intCount));
             text(st, 10, ultima.toString(Qt::ISODate));
             text(st, 11, ultima.addMonths(luni).toString(Qt::ISODate));
             text(st, 12, QString("%1/%2").arg(pick(999)).arg(ultima.year()));
             sqlite3_bind_int(st, 13, 50 + pick(500));
             text(st, 14, QString::fromUtf8("Etalon ţară %1").arg(pick(40)));
             sqlite3_bind_int(st, 15, pick(3));
             sqlite3_bind_int(st, 16, pick(firmCount));
             text(st, 17, QDate(2020, 1, 1).addDays(pick(1500)).toString(Qt::ISODate));
             text(st, 18, QString::fromUtf8("Garnitură înlocuită %1").arg(pick(50)));
             text(st, 19, QDate(2015, 1, 1).addDays(pick(3000)).toString(Qt::ISODate));
             text(st, 20, QString("MX-%1").arg(pick(2000)));
             text(st, 21, QString("%1 luni").arg(luni));
             // About one instrument in four gets a long Romanian note; the rest get an empty
             // QString.
             text(st, 22, pick(4) == 1 ? QString::fromUtf8("Verificat în laboratorul secției, sigiliu aplicat") : QString());
         });
    // The history the record card lists: two certificates of every
    // instrument, a repair of every second one, a test report of each.
    fill("INSERT INTO TBCE (Numar, Data, Obiect, Poz_Lista, Serie, Beneficiar, Verificator, Rezultat_verificare, "
         "Conditii) VALUES (?,?,?,?,?,?,?,?,?)",
         2 * n, [&](sqlite3_stmt* st, int j) {
             // Two consecutive j share one instrument index, so each instrument has two
             // certificates. Example: j = 3 and j = 4 both give i = 2.
             const int i = (j + 1) / 2;
             text(st, 1, QString("%1/%2").arg(j).arg(2020 + j % 5));
             text(st, 2, QDate(2020, 1, 1).addDays(pick(1800)).toString(Qt::ISODate));
             text(st, 3, QString::fromUtf8(tipuri[tipAparat[static_cast<size_t>(i)] % 10]));
             // Each certificate carries the serial and Poz_Lista of its own instrument. The record
             // card's bare query below selects certificates by exactly these two values.
             text(st, 4, pozLista(tipAparat[static_cast<size_t>(i)]));
             text(st, 5, QString("SN-%1").arg(i, 6, 10, QChar('0')));
             text(st, 6, QString::fromUtf8("Secția %1").arg(pick(60)));
             text(st, 7, QString("Verificator %1").arg(pick(12)));
             // pick(10) == 1 marks roughly one certificate in ten as rejected.
             text(st, 8, pick(10) == 1 ? QString("Respins") : QString("Admis"));
             text(st, 9, QString::fromUtf8("Temperatura 20 °C ± 2 °C, umiditate 45 %, presiune atmosferică normală"));
         });
    // There are n / 2 repairs (rounded down), each bound to instrument 2 * j. This gives every
    // second instrument one repair, as the history comment above says.
    fill("INSERT INTO TBReparatii (Id_aparat, Data, Defect, Nume_reparator) VALUES (?,?,?,?)", n / 2,
         [&](sqlite3_stmt* st, int j) {
             sqlite3_bind_int(st, 1, 2 * j);
             text(st, 2, QDate(2019, 1, 1).addDays(pick(2000)).toString(Qt::ISODate));
             text(st, 3, QString::fromUtf8("Ac indicator îndoit, înlocuit; garnitură nouă"));
             text(st, 4, QString("Service %1").arg(pick(8)));
         });
    // One test report per instrument, with the index as both its number and its Id_aparat.
    fill("INSERT INTO TBTestare (Numar, Id_aparat, Data, Aparat, Serie, Rezultat) VALUES (?,?,?,?,?,?)", n,
         [&](sqlite3_stmt* st, int i) {
             sqlite3_bind_int(st, 1, i);
             sqlite3_bind_int(st, 2, i);
             text(st, 3, QDate(2021, 1, 1).addDays(pick(1200)).toString(Qt::ISODate));
             text(st, 4, QString::fromUtf8(tipuri[tipAparat[static_cast<size_t>(i)] % 10]));
             text(st, 5, QString("SN-%1").arg(i, 6, 10, QChar('0')));
             text(st, 6, QString("Corespunde"));
         });
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// Every text of the generated tables at its declared size, filled with the
// laboratory generator's Romanian words (a text that is Null in TAparate
// becomes the words alone). What was distinct stays distinct.
void fillToDeclaredSizes(const QString& path) {
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    // la_marime(text, size) passes the text and size to the laboratory generator. A NULL argument
    // arrives as an empty QString. SQLITE_TRANSIENT makes SQLite copy the result, because b is
    // destroyed when the callback returns. SQLITE_DETERMINISTIC tells SQLite that equal arguments
    // give equal results.
    sqlite3_create_function_v2(
        db, "la_marime", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
        [](sqlite3_context* ctx, int, sqlite3_value** argv) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
            const QByteArray b = benchkit::textPlin(t ? QString::fromUtf8(t) : QString(), sqlite3_value_int(argv[1])).toUtf8();
            sqlite3_result_text(ctx, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        },
        nullptr, nullptr, nullptr);
    exec(db, "BEGIN");
    // Only the tables the generator filled are resized; the quoted names with spaces are later
    // wrapped in brackets.
    for (const char* table : {"TAparate", "TTipuri", "TIncadrari", "TDepartamente", "TUtilizatori",
                              "TInterval verificare", "TFirme constructoare", "TBCE", "TBReparatii", "TBTestare"}) {
        const QString name = QString::fromLatin1(table);
        sqlite3_stmt* info = nullptr;
        check(sqlite3_prepare_v2(db, QStringLiteral("SELECT name, type FROM pragma_table_info('%1')").arg(name).toUtf8().constData(), -1,
                                 &info, nullptr),
              db);
        QStringList sets;
        while (sqlite3_step(info) == SQLITE_ROW) {
            const QString column = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 0)));
            const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 1))).toUpper();
            // The type is upper-cased first, so "text(50)" and "TEXT(50)" both count. Non-text
            // columns keep their generated values.
            if (!type.startsWith(QLatin1String("TEXT"))) continue;
            const int open = type.indexOf(u'('), close = type.indexOf(u')');
            // Example: "TEXT(50)" has '(' at 4 and ')' at 7, so mid(5, 2) is "50". A TEXT declared
            // without a size is filled to 255.
            const int size = open > 0 && close > open ? type.mid(open + 1, close - open - 1).toInt() : 255;
            // TAparate's texts all full; the documents' where they hold one.
            sets << (name == QLatin1String("TAparate")
                         ? QStringLiteral("[%1] = la_marime([%1], %2)").arg(column).arg(size)
                         : QStringLiteral("[%1] = CASE WHEN [%1] IS NULL THEN NULL ELSE la_marime([%1], %2) END")
                               .arg(column)
                               .arg(size));
        }
        sqlite3_finalize(info);
        // A table with no text column gets no UPDATE, since "SET" with nothing after it would not
        // prepare. Otherwise one UPDATE per table rewrites every text column in one pass.
        if (!sets.isEmpty())
            exec(db, QStringLiteral("UPDATE [%1] SET %2").arg(name, sets.join(QStringLiteral(", "))).toUtf8().constData());
    }
    // All tables are rewritten inside one transaction, committed once.
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// The first column of every row of the SQL, in the order the engine gives.
std::vector<qint64> bareKeys(const QString& path, const QString& jetSql) {
    sqlite3* db = nullptr;
    // This is a connection of its own, opened without creating. The Jet functions are registered
    // and the SQL translated as the program does, so the engine runs the same statement and
    // ordering as the window.
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    dao::registerJetFunctions(db);
    const QByteArray sql = dao::translateJet(jetSql).toUtf8();
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), db);
    std::vector<qint64> keys;
    while (sqlite3_step(st) == SQLITE_ROW) keys.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return keys;
}

// The SQL stepped bare: every row, every column's text read once.
double bare(const QString& path, const QString& jetSql) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    dao::registerJetFunctions(db);
    const QByteArray sql = dao::translateJet(jetSql).toUtf8();
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), db);
    size_t bytes = 0;
    const int cols = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < cols; ++c) {
            sqlite3_column_text(st, c);
            bytes += static_cast<size_t>(sqlite3_column_bytes(st, c));
        }
    sqlite3_finalize(st);
    // The time is read before sqlite3_close, so closing the connection does not count against the
    // bare run.
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    // The byte total only guards against an empty result: a query that returned nothing would
    // otherwise pass as a fast one.
    if (bytes == 0) std::printf("(no rows)\n");
    return ms;
}

// One statement of a bare recipe: Jet text (translated as the program's
// would be) and its bound values.
using benchkit::bareRecipe;
using benchkit::Sql;

// One line of the results. best, bareBest and cpuBest keep the lowest of the repeats, starting at
// 1e18 so the first measurement always replaces them. A cpuBest still near 1e18 at the end means
// it was never measured, and the single-record table prints "-" for it.
struct Figure {
    const char* name;
    double best = 1e18;
    double bareBest = 1e18;
    // The rows the window showed, or a fixed count of the records or lists one operation works on.
    int rows = 0;
    double cpuBest = 1e18;  // the processor time of the window's work
};

// Times `work` (and the events it left) into the figure, on the clock and
// of processor time.
void measure(Figure& f, const std::function<void()>& work) {
    // processEvents runs inside the measured work, so repaints and queued slots the work posted
    // are paid for in the same figure.
    const benchkit::Cost c = benchkit::costOf([&] {
        work();
        QApplication::processEvents();
    });
    // Wall and processor minima are kept apart, so they may come from different repeats.
    f.best = std::min(f.best, c.wall);
    f.cpuBest = std::min(f.cpuBest, c.cpu);
}

}  // namespace

int main(int argc, char** argv) {
    // Without a platform chosen by the caller, the offscreen one lets the windows be built and
    // shown with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int n = 100000;
    QString keep;
    bool full = false;
    // Anything that is neither flag is taken as the count. std::atoi gives 0 for a non-number, and
    // std::max raises that to 1, so "abc" means one instrument. "--keep" as the last argument,
    // without a file, falls through to the count as well.
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--keep") && i + 1 < argc) keep = QString::fromLocal8Bit(argv[++i]);
        else if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--full")) full = true;
        else n = std::max(1, std::atoi(argv[i]));
    }
    // Every figure is the best of three runs, which damps one-off stalls.
    const int repeats = 3;

    // The temporary directory is removed when dir leaves main. The program folder points at it,
    // and the shipped database is copied there under the program's own file name.
    QTemporaryDir dir;
    ProgramFolder::setPath(dir.path());
    const QString path = QDir(dir.path()).filePath("tarv7.mdb");
    // TARVEX_SHIPPED_DB is a path fixed at build time. Without it there is no schema to fill, so
    // the bench stops.
    if (!QFile::copy(TARVEX_SHIPPED_DB, path)) {
        std::fprintf(stderr, "no shipped database at %s\n", TARVEX_SHIPPED_DB);
        return 1;
    }
    // QFile::copy carries over the source's permissions, and a read-only shipped file would make
    // every write below fail.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QElapsedTimer setup;
    setup.start();
    // The setup time covers the generation and, with --full, the resize of every text.
    populate(path, n);
    if (full) fillToDeclaredSizes(path);
    std::printf("register_bench: %d instruments%s, database made in %.0f ms\n", n,
                full ? " with every text at its declared size" : "", setup.nsecsElapsed() / 1e6);
    if (!keep.isEmpty()) {
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(keep);
        if (!QFile::copy(path, keep)) std::fprintf(stderr, "could not keep the database as %s\n", qPrintable(keep));
    }

    // Message boxes are answered from a script instead of waiting for a click. Boxes the script
    // did not expect are collected and printed at the end.
    auto boxes = std::make_shared<ScriptedMessages>();
    setMessageService(boxes);
    OrderBy = " order by [";
    Module1::InitializareTabele();
    // Resident memory is taken before the window exists, so the end and peak figures can be read
    // against it.
    const long before = rssKb("VmRSS:");

    frmTabele w;
    // A shown window of a fixed size gives the grid real geometry for its column widths and
    // painting.
    w.resize(1280, 800);
    w.show();
    if (full) {
        // The header sorts: each column's sort in the window against its
        // ORDER BY stepped bare, and whether the grid shows the rows in the
        // ORDER BY's order (the keys of column 0, row for row).
        w.Load();
        struct Sort {
            int column;
            const char* name;
        };
        // Column 0 is the key order, which the engine reads without a sort:
        // the floor under every other column's load.
        const Sort sorts[] = {{0, "key order (no sort)"}, {1, "type name"},  {2, "serial"},
                              {3, "year of manufacture"}, {5, "range"},      {8, "department"},
                              {11, "last verification"},  {16, "model"}};
        std::printf("%-46s %10s %8s %10s %7s %8s %s\n", "header sort at full text sizes (best of 3)", "window ms", "cpu ms",
                    "bare ms", "ratio", "rows", "order");
        double worst = 0;
        // The processor time of the window's work too: on a machine busy with
        // other work it varies less than the time on the clock.
        auto cpuMs = [] {
            timespec t{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
            return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
        };
        for (const Sort& s : sorts) {
            Figure f{s.name};
            double cpuBest = 1e18;
            for (int i = 0; i < repeats; ++i) {
                const double cpu0 = cpuMs();
                measure(f, [&] { w.SelectBD("Aparate", 1, true, s.column); });
                cpuBest = std::min(cpuBest, cpuMs() - cpu0);
                // Row 0 of the grid is its header, so the data rows are Rows() - 1.
                f.rows = w.Tabel().Rows() - 1;
                f.bareBest = std::min(f.bareBest, bare(path, w.dtaTabel().RecordSource()));
                // Each repeat leaves the window sorted on another column: 1 after the key order,
                // else 0. The next repeat's sort then really reorders the rows.
                w.SelectBD("Aparate", 1, true, s.column == 0 ? 1 : 0);
            }
            // The final sort is redone untimed; its record source gives the order the engine
            // produces for that ORDER BY.
            w.SelectBD("Aparate", 1, true, s.column);
            const std::vector<qint64> expected = bareKeys(path, w.dtaTabel().RecordSource());
            // The order matches only when the counts agree and every grid row's key equals the
            // engine's key at the same position. A count mismatch alone prints DIFFERENT.
            bool same = static_cast<int>(expected.size()) == w.Tabel().Rows() - 1;
            for (int r = 1; same && r < w.Tabel().Rows(); ++r)
                same = w.Tabel().TextMatrix(r, 0).toLongLong() == expected[static_cast<size_t>(r - 1)];
            std::printf("%2d %-43s %10.1f %8.1f %10.1f %7.2f %8d %s\n", s.column, f.name, f.best, cpuBest, f.bareBest,
                        f.best / f.bareBest, f.rows, same ? "the ORDER BY's" : "DIFFERENT");
            // The slowest sort leaves out column 0, which is the key order and not a sort.
            if (s.column != 0) worst = std::max(worst, f.best);
        }
        std::printf("slowest sort %.0f ms; memory: resident %ld MB before the window, peak %ld MB\n", worst, before / 1024,
                    rssKb("VmHWM:") / 1024);
        if (!boxes->unexpected().isEmpty())
            std::printf("message boxes: %s\n", boxes->unexpected().join(" | ").toUtf8().constData());
        // A --full run ends after the sorts; the single-record work below runs only on the
        // generated sizes.
        return 0;
    }
    size_t cellsMb = 0;
    Figure open{"open the instrument register (SelectBD, grid, widths, pane)"};
    Figure sortType{"header sort by the type name (column 1)"};
    Figure sortDept{"header sort by the department (column 8)"};
    Figure filter{"date filter on the next verification (one year)"};
    for (int i = 0; i < repeats; ++i) {
        // The first repeat opens the register through Load. The later ones reopen it through
        // SelectBD on row 1 with no sort column, as a reload does.
        measure(open, [&] { i == 0 ? (void)w.Load() : (void)w.SelectBD("&Aparate", 1, true, 0); });
        open.rows = w.Tabel().Rows() - 1;
        // The cell store's size is taken with the whole register loaded, in whole megabytes.
        cellsMb = w.Tabel().cells().bytesUsed() / (1024 * 1024);
        // Each bare run steps the record source the window has just used, so both sides run the
        // same SQL.
        open.bareBest = std::min(open.bareBest, bare(path, w.dtaTabel().RecordSource()));

        measure(sortType, [&] { w.SelectBD("Aparate", 1, true, 1); });
        sortType.rows = w.Tabel().Rows() - 1;
        sortType.bareBest = std::min(sortType.bareBest, bare(path, w.dtaTabel().RecordSource()));

        measure(sortDept, [&] { w.SelectBD("Aparate", 1, true, 8); });
        sortDept.rows = w.Tabel().Rows() - 1;
        sortDept.bareBest = std::min(sortDept.bareBest, bare(path, w.dtaTabel().RecordSource()));

        // The filter runs with FiltruDataActiv at -1, and the global is back at 0 before the next
        // repeat's open and sorts.
        FiltruDataActiv = -1;
        measure(filter, [&] { w.FiltruData(QDate(2024, 1, 1), QDate(2024, 12, 31), true, 0); });
        filter.rows = w.Tabel().Rows() - 1;
        filter.bareBest = std::min(filter.bareBest, bare(path, w.dtaTabel().RecordSource()));
        FiltruDataActiv = 0;
    }
    std::printf("%-62s %10s %10s %7s %8s\n", "operation (best of 3)", "window ms", "bare ms", "ratio", "rows");
    for (const Figure* f : {&open, &sortType, &sortDept, &filter})
        std::printf("%-62s %10.1f %10.1f %7.2f %8d\n", f->name, f->best, f->bareBest, f->best / f->bareBest, f->rows);
    // The first table is flushed before the longer single-record part begins.
    std::fflush(stdout);

    // ---- Single-record work, on the instrument in the middle of the register.
    auto db = dao::Database::open(path);
    // Query2 minus its last three characters has a WHERE appended per instrument. pane(key) then
    // reads one instrument's row, as the register's pane does when it moves.
    const QString query2 = db->queryDef("Query2").sql().chopped(3);
    w.SelectBD("&Aparate", 1, true, 0);
    // The record source after a default reload is the SQL each save, add and delete re-runs in its
    // bare recipe.
    const QString query3 = w.dtaTabel().RecordSource();  // the default order, as the reloads run it
    auto pane = [&](qint64 key) { return Sql{query2 + QStringLiteral(" WHERE TAparate.Nr_crt=") + QString::number(key)}; };
    // Every field but the first; the update and insert below leave that field out and address the
    // row by Nr_crt.
    const QStringList coloane = db->fieldNames("TAparate").mid(1);
    // What the editor reads: the instrument's row and every lookup list.
    auto editorReads = [&](qint64 key) {
        std::vector<Sql> r{{"select * from taparate where nr_crt=?", {key}}};
        for (const editor::Camp& c : editor::campuri())
            if (c.fel == editor::Fel::Lista) r.push_back({QStringLiteral("select * from [%1]").arg(QLatin1String(c.tabel))});
        return r;
    };
    // The values are returned in the same order as coloane, so they bind straight into the update
    // and insert. Index 0 is the type and index 1 the serial, as serialCheck reads them.
    auto rowValues = [&](qint64 key) {
        auto rs = db->openRecordset("select * from TAparate where Nr_crt=?", {key});
        QVariantList v;
        for (int c = 1; c < rs->fieldCount(); ++c) v << rs->field(c).value();
        return v;
    };
    // The duplicate check a save makes: the same serial, compared under TARVEX collation, and the
    // same type.
    auto serialCheck = [&](const QVariantList& v) {
        return Sql{"select * from taparate where cod_intern = ? collate TARVEX and tip_aparat = ?", {v[1], v[0]}};
    };
    QStringList sets, marks;
    for (const QString& c : coloane) {
        sets << dao::bracket(c) + " = ?";
        marks << "?";
    }
    const QString update = "UPDATE TAparate SET " + sets.join(", ") + " WHERE Nr_crt = ?";
    const QString insert = "INSERT INTO TAparate (" + coloane.join(", ") + ") VALUES (" + marks.join(", ") + ")";
    // Arms the scripted boxes to answer Yes to the next question, such as a save's or delete's
    // confirmation.
    auto yes = [&] { boxes->expectAny(vb::vbYes); };
    // The instrument key the grid shows in column 0 of row r, with spaces trimmed.
    auto row = [&](int r) { return w.Tabel().TextMatrix(r, 0).trimmed().toLongLong(); };

    Figure reload{"the register's reload on a record (SelectBD, what a save runs)"};
    Figure openEdit{"open the editor on a record (modify)"};
    Figure save{"save a modified record, the reload included"};
    Figure nextEdit{"next record in the editor"};
    Figure openAdd{"open the editor to add"};
    Figure add{"save a new record (add), the reload included"};
    Figure openDelete{"open the editor to delete"};
    Figure remove{"delete a record, the reload included"};
    Figure nextRecord{"next record in the register (pane from Query2)"};
    Figure openSql{"open the advanced selection (the 32 lists' reads as bare)"};
    Figure checkNr{"check the row 'Nr' (its list: every key)"};
    Figure checkAll{"check all 32 rows one after another (every list read)"};
    Figure search{"search, one condition (the register shows the selection)"};
    Figure openCard{"open the record card (three history lists)"};
    // The middle of the register, at least row 1. Example: n = 1 gives max(1, 0) = 1.
    const int mid = std::max(1, n / 2);
    for (int i = 0; i < repeats; ++i) {
        measure(reload, [&] { w.SelectBD("&Aparate", mid, true, 0); });
        const qint64 key = row(mid);
        // The bare side of a reload is the register's SQL stepped whole, plus the pane query for
        // the selected instrument.
        reload.bareBest = std::min(reload.bareBest, bareRecipe(path, {{query3}, pane(key)}));
        reload.rows = 1;

        // ModOperare picks the editor's mode before it opens: 1 here for modify, 0 further down
        // for add and 3 for delete.
        ModOperare = 1;
        std::unique_ptr<frmEdit> ed;
        measure(openEdit, [&] {
            ed = std::make_unique<frmEdit>(&w);
            ed->FormLoad();
            ed->show();
        });
        openEdit.bareBest = std::min(openEdit.bareBest, bareRecipe(path, editorReads(key)));
        openEdit.rows = 1;

        QVariantList v = rowValues(key);
        yes();
        // Button 9 saves the unchanged values. The window still runs its checks, the update and
        // the reload, which the bare recipe repeats in the same order.
        measure(save, [&] { ed->ButtonClick(9); });
        {
            QVariantList params = v;
            params << key;
            save.bareBest = std::min(save.bareBest, bareRecipe(path, {serialCheck(v), {"BEGIN"}, {update, params}, {"COMMIT"},
                                                                {query3}, pane(key)}));
        }
        save.rows = 1;

        // Button 3 moves the editor to the next instrument. It is compared with a pane read plus
        // the editor's reads for the key in row mid + 1.
        measure(nextEdit, [&] { ed->ButtonClick(3); });
        {
            auto reads = editorReads(row(mid + 1));
            reads.insert(reads.begin(), pane(row(mid + 1)));
            nextEdit.bareBest = std::min(nextEdit.bareBest, bareRecipe(path, reads));
        }
        nextEdit.rows = 1;
        ed.reset();

        // Add: the editor opens on a copy of the selected instrument; a new
        // serial makes it a record of its own.
        w.SelectBD("&Aparate", mid, true, 0);
        ModOperare = 0;
        measure(openAdd, [&] {
            ed = std::make_unique<frmEdit>(&w);
            ed->FormLoad();
            ed->show();
        });
        {
            auto reads = editorReads(key);
            // The add also reads the highest Nr_crt.
            reads.push_back({"SELECT MAX(Nr_crt) FROM TAparate"});
            openAdd.bareBest = std::min(openAdd.bareBest, bareRecipe(path, reads));
        }
        openAdd.rows = 1;
        // A serial new in each repeat gets past the duplicate check, so the save adds a row
        // instead of reporting a duplicate.
        const QString serial = QStringLiteral("NOU-%1").arg(i);
        ed->cboAparat(editor::cSerie)->setEditText(serial);
        yes();
        measure(add, [&] { ed->ButtonClick(9); });
        ed.reset();
        // After the add the register stands on the new record, so the grid's current row gives its
        // key.
        const qint64 added = row(w.Tabel().Row());
        {
            QVariantList params = rowValues(added);
            // The bare insert gets a serial of its own, so it is not a duplicate of the window's
            // record. The untimed delete below removes it, keeping one added row per repeat.
            params[1] = serial + "-bare";
            add.bareBest = std::min(add.bareBest, bareRecipe(path, {serialCheck(params), {"BEGIN"}, {insert, params}, {"COMMIT"},
                                                              {query3}, pane(added)}));
            db->execute("DELETE FROM TAparate WHERE Cod_intern = ? COLLATE TARVEX", {params[1]});
        }
        add.rows = 1;

        // Delete the record just added (the register stands on it).
        ModOperare = 3;
        measure(openDelete, [&] {
            ed = std::make_unique<frmEdit>(&w);
            ed->FormLoad();
            ed->show();
        });
        // Delete mode shows every field too, locked: the same reads as modify.
        openDelete.bareBest = std::min(openDelete.bareBest, bareRecipe(path, editorReads(added)));
        openDelete.rows = 1;
        const QVariantList gone = rowValues(added);
        yes();
        measure(remove, [&] { ed->ButtonClick(9); });
        ed.reset();
        {
            // The bare delete removes a row of its own, put back first.
            QVariantList params = gone;
            params[1] = serial + "-bare";
            // The bare delete needs a row to remove. A copy of the deleted record is inserted
            // untimed, and its key taken as the highest Nr_crt.
            db->execute(insert, params);
            const qint64 copy = db->scalar("SELECT MAX(Nr_crt) FROM TAparate").toLongLong();
            remove.bareBest = std::min(remove.bareBest,
                                       bareRecipe(path, {{"BEGIN"}, {"DELETE FROM TAparate WHERE Nr_crt = ?", {copy}}, {"COMMIT"},
                                                   {query3}, pane(row(1))}));
        }
        remove.rows = 1;

        // Moving through the register refills the pane from Query2, one
        // small query per row.
        w.SelectBD("&Aparate", mid, true, 0);
        // One move costs too little to time alone, so 200 moves are timed together and divided.
        // Only wall time is taken, which leaves cpuBest unset and printed as "-".
        const int moves = 200;
        nextRecord.best = std::min(nextRecord.best, timed([&] {
            for (int m = 0; m < moves; ++m) w.mOperatii_Click(3);
        }) / moves);
        nextRecord.bareBest = std::min(nextRecord.bareBest, bareRecipe(path, {pane(row(mid + 1))}));
        nextRecord.rows = 1;

        // The dialog is built, loaded, shown and destroyed inside the measurement. Its bare side
        // is one distinct read for each of the 32 value sources.
        measure(openSql, [&] {
            frmSQL dlg(&w);
            dlg.FormLoad();
            dlg.show();
            QApplication::processEvents();
        });
        {
            std::vector<Sql> lists;
            for (int r = 0; r < 32; ++r) {
                const auto sursa = selectie::SursaValori(r);
                lists.push_back({"SELECT distinct " + sursa.second + " FROM " + sursa.first});
            }
            openSql.bareBest = std::min(openSql.bareBest, bareRecipe(path, lists));
        }
        openSql.rows = 32;

        {
            frmSQL dlg(&w);
            dlg.FormLoad();
            dlg.show();
            QApplication::processEvents();
            // Tab 2 is selected before checking a row; the row's list is read when its box is
            // checked.
            dlg.TAB1_Click(2);
            measure(checkNr, [&] { dlg.cmpCond(0)->setChecked(true); });
            const auto sursa = selectie::SursaValori(0);
            checkNr.bareBest = std::min(checkNr.bareBest,
                                        bareRecipe(path, {{"SELECT distinct " + sursa.second + " FROM " + sursa.first}}));
            // The count of rows is the number of values the first row's combo received.
            checkNr.rows = dlg.Combo1(0)->count();
        }
        {
            frmSQL dlg(&w);
            dlg.FormLoad();
            dlg.show();
            QApplication::processEvents();
            dlg.TAB1_Click(2);
            measure(checkAll, [&] {
                for (int r = 0; r < 32; ++r) {
                    dlg.cmpCond(r)->setChecked(true);
                    QApplication::processEvents();
                }
            });
            // Checking all 32 rows reads every list once, the same reads as opening the dialog
            // bare, so that recipe is reused.
            checkAll.bareBest = openSql.bareBest;
            checkAll.rows = 32;
        }

        {
            // A search with one condition: the department's list is read when
            // the row is checked, before the click on "Cauta".
            frmSQL dlg(&w);
            dlg.FormLoad();
            dlg.show();
            QApplication::processEvents();
            // Five fields are moved into the selection one by one; a name the source list does not
            // hold is skipped.
            for (const char* camp : {"Nr", "Aparat", "Serie", "Departament", "Se verifica la"}) {
                const auto gasite = dlg.SourceList()->findItems(QString::fromLatin1(camp), Qt::MatchExactly);
                if (gasite.isEmpty()) continue;
                dlg.SourceList()->setCurrentItem(gasite.first());
                dlg.cmdInOut_Click(0);
            }
            dlg.TAB1_Click(2);
            dlg.cmpCond(7)->setChecked(true);
            // Toolbar button 4 runs the search. The register then shows the selection, and SirSQL
            // holds the SQL that the bare run steps.
            measure(search, [&] { dlg.Toolbar1_ButtonClick(4); });
            search.rows = w.Tabel().Rows() - 1;
            search.bareBest = std::min(search.bareBest, bare(path, SirSQL));
        }

        // The card opens on the middle instrument, so its histories are those of the key the
        // reload read.
        w.SelectBD("&Aparate", mid, true, 0);
        measure(openCard, [&] {
            frmFisa card;
            card.Form_Load();
            card.show();
            QApplication::processEvents();
            card.Form_Unload();
        });
        {
            // The card's bare reads take the serial and Poz_Lista the pane shows in rows 2 and 4,
            // the values the certificates were matched on.
            const QString serie = w.TabelAparat().TextMatrix(2, 1);
            const QString poz = w.TabelAparat().TextMatrix(4, 1);
            openCard.bareBest = std::min(
                openCard.bareBest,
                bareRecipe(path, {{"select IdCE,numar,data,rezultat_verificare,verificator from TBCE where serie=? collate "
                             "TARVEX and poz_Lista=? collate TARVEX order by data",
                             {serie, poz}},
                            {"select rowid,data,defect,nume_reparator from TBReparatii where id_aparat=? order by data", {key}},
                            {"select NrCrt,numar,data,rezultat from TBTestare where id_aparat=? order by data, numar",
                             {key}}}));
        }
        openCard.rows = 3;
    }
    std::printf("\n%-62s %10s %8s %10s %7s\n", "single-record work (best of 3)", "window ms", "cpu ms", "bare ms",
                "ratio");
    for (const Figure* f : {&reload, &openEdit, &save, &nextEdit, &openAdd, &add, &openDelete, &remove, &nextRecord,
                            &openSql, &checkNr, &checkAll, &search, &openCard}) {
        // A cpuBest above 1e17 is still the start value, i.e. never measured, and prints as "-"
        // instead of a number.
        if (f->cpuBest < 1e17)
            std::printf("%-62s %10.1f %8.1f %10.2f %7.2f\n", f->name, f->best, f->cpuBest, f->bareBest,
                        f->best / f->bareBest);
        else
            std::printf("%-62s %10.1f %8s %10.2f %7.2f\n", f->name, f->best, "-", f->bareBest, f->best / f->bareBest);
    }
    // Both figures are best of three, so the difference is an estimate of the save's own work
    // beyond its reload.
    std::printf("%-62s %10.1f (the reload %.1f)\n", "a save beyond its reload", save.best - reload.best, reload.best);
    // VmHWM is the peak of the whole run, database generation included. The cell store is the size
    // taken with the full register loaded.
    std::printf("memory: resident %ld MB before the window, %ld MB at the end, peak %ld MB; "
                "cell store of the whole register %zu MB\n",
                before / 1024, rssKb("VmRSS:") / 1024, rssKb("VmHWM:") / 1024, cellsMb);
    // Only boxes that came without an armed answer are listed; an empty list prints nothing.
    if (!boxes->unexpected().isEmpty())
        std::printf("message boxes: %s\n", boxes->unexpected().join(" | ").toUtf8().constData());
    return 0;
}
