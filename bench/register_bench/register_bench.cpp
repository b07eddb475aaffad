// The register window on a register of 100 000 instruments: how long opening
// the instrument register (SelectBD, grid filled, column widths, pane), a
// header sort and a date filter take, each against the same SQL stepped bare
// through SQLite, and the memory the process holds.
//
//   register_bench [instruments]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "platform/dao/connection.h"
#include "platform/dao/dao.h"
#include "platform/grid/cellstore.h"
#include "platform/grid/datacontrol.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/msgbox.h"
#include "register/frmtabele.h"
#include "shell/globals.h"
#include "shell/module1.h"

namespace {

long rssKb(const char* key) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key)) return line.mid(static_cast<int>(strlen(key))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

void exec(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db); }

// A register of `n` instruments over lookups of a realistic size.
void populate(const QString& path, int n) {
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    exec(db, "BEGIN");
    std::mt19937 rng(42);
    auto pick = [&](int count) { return static_cast<int>(rng() % static_cast<unsigned>(count)) + 1; };
    auto fill = [&](const char* sql, int count, const std::function<void(sqlite3_stmt*, int)>& bind) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
        for (int i = 1; i <= count; ++i) {
            bind(st, i);
            check(sqlite3_step(st), db);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    };
    const char* tipuri[] = {"Manometru", "Termometru", "Șubler", "Micrometru", "Balanță", "Ampermetru", "Voltmetru",
                            "Debitmetru", "Higrometru", "Cronometru"};
    auto text = [](sqlite3_stmt* st, int col, const QString& s) {
        const QByteArray b = s.toUtf8();
        sqlite3_bind_text(st, col, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    };
    exec(db, "DELETE FROM TAparate");
    fill("INSERT INTO TTipuri (Denumire, Poz_Lista) VALUES (?, ?)", 400, [&](sqlite3_stmt* st, int i) {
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
    const int tipCount = 401, incCount = 13, depCount = 61, utilCount = 401, intCount = 9, firmCount = 81;
    fill("INSERT INTO TAparate (Tip_aparat, Cod_intern, An_fabricatie, Domeniu, Clasa_precizie, Incadrare_aparat, "
         "Departament, Utilizator, Interval_verificare_etalonare, Ultima_verificare, Urmatoarea_verificare, "
         "Rezultat_verificare, Certificat_nr, Valoare_verificare, Verificat_extern, Aparat_etalon, Stare_aparat, "
         "Firme_constructoare, Data_inregistrarii, Model, Interval_verificare_etalonare_LO) "
         "VALUES (?,?,?,?,?,?,?,?,?,?,?,1,?,?,1,2,?,?,?,?,?)",
         n, [&](sqlite3_stmt* st, int i) {
             const QDate ultima = QDate(2022, 1, 1).addDays(pick(900));
             const int luni = pick(8) * 6;
             sqlite3_bind_int(st, 1, pick(tipCount));
             text(st, 2, QString("SN-%1").arg(i, 6, 10, QChar('0')));
             sqlite3_bind_int(st, 3, 1990 + pick(34));
             text(st, 4, QString("0-%1 bar").arg(pick(400)));
             text(st, 5, QString("%1,%2").arg(pick(2) - 1).arg(pick(9)));
             sqlite3_bind_int(st, 6, pick(incCount));
             sqlite3_bind_int(st, 7, pick(depCount));
             sqlite3_bind_int(st, 8, pick(utilCount));
             sqlite3_bind_int(st, 9, pick(intCount));
             text(st, 10, ultima.toString(Qt::ISODate));
             text(st, 11, ultima.addMonths(luni).toString(Qt::ISODate));
             text(st, 12, QString("%1/%2").arg(pick(999)).arg(ultima.year()));
             sqlite3_bind_int(st, 13, 50 + pick(500));
             sqlite3_bind_int(st, 14, pick(3));
             sqlite3_bind_int(st, 15, pick(firmCount));
             text(st, 16, QDate(2015, 1, 1).addDays(pick(3000)).toString(Qt::ISODate));
             text(st, 17, QString("MX-%1").arg(pick(2000)));
             text(st, 18, QString("%1 luni").arg(luni));
         });
    exec(db, "COMMIT");
    sqlite3_close(db);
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
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    if (bytes == 0) std::printf("(no rows)\n");
    return ms;
}

double timed(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    QApplication::processEvents();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

struct Figure {
    const char* name;
    double best = 1e18;
    double bareBest = 1e18;
    int rows = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int repeats = 3;

    QTemporaryDir dir;
    ProgramFolder::setPath(dir.path());
    const QString path = QDir(dir.path()).filePath("tarv7.mdb");
    if (!QFile::copy(TARVEX_SHIPPED_DB, path)) {
        std::fprintf(stderr, "no shipped database at %s\n", TARVEX_SHIPPED_DB);
        return 1;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QElapsedTimer setup;
    setup.start();
    populate(path, n);
    std::printf("register_bench: %d instruments, database made in %.0f ms\n", n, setup.nsecsElapsed() / 1e6);

    auto boxes = std::make_shared<ScriptedMessages>();
    setMessageService(boxes);
    OrderBy = " order by [";
    Module1::InitializareTabele();
    const long before = rssKb("VmRSS:");

    frmTabele w;
    w.resize(1280, 800);
    w.show();
    size_t cellsMb = 0;
    Figure open{"open the instrument register (SelectBD, grid, widths, pane)"};
    Figure sortType{"header sort by the type name (column 1)"};
    Figure sortDept{"header sort by the department (column 8)"};
    Figure filter{"date filter on the next verification (one year)"};
    for (int i = 0; i < repeats; ++i) {
        open.best = std::min(open.best, timed([&] { i == 0 ? (void)w.Load() : (void)w.SelectBD("&Aparate", 1, true, 0); }));
        open.rows = w.Tabel().Rows() - 1;
        cellsMb = w.Tabel().cells().bytesUsed() / (1024 * 1024);
        open.bareBest = std::min(open.bareBest, bare(path, w.dtaTabel().RecordSource()));

        sortType.best = std::min(sortType.best, timed([&] { w.SelectBD("Aparate", 1, true, 1); }));
        sortType.rows = w.Tabel().Rows() - 1;
        sortType.bareBest = std::min(sortType.bareBest, bare(path, w.dtaTabel().RecordSource()));

        sortDept.best = std::min(sortDept.best, timed([&] { w.SelectBD("Aparate", 1, true, 8); }));
        sortDept.rows = w.Tabel().Rows() - 1;
        sortDept.bareBest = std::min(sortDept.bareBest, bare(path, w.dtaTabel().RecordSource()));

        FiltruDataActiv = -1;
        filter.best = std::min(filter.best, timed([&] { w.FiltruData(QDate(2024, 1, 1), QDate(2024, 12, 31), true, 0); }));
        filter.rows = w.Tabel().Rows() - 1;
        filter.bareBest = std::min(filter.bareBest, bare(path, w.dtaTabel().RecordSource()));
        FiltruDataActiv = 0;
    }
    // Moving through the register refills the pane from Query2, one small
    // query per row.
    w.SelectBD("&Aparate", 1, true, 0);
    const int moves = 500;
    const double moving = timed([&] {
        for (int i = 0; i < moves; ++i) w.mOperatii_Click(3);
    });
    std::printf("%-62s %10s %10s %7s %8s\n", "operation (best of 3)", "window ms", "bare ms", "ratio", "rows");
    for (const Figure* f : {&open, &sortType, &sortDept, &filter})
        std::printf("%-62s %10.1f %10.1f %7.2f %8d\n", f->name, f->best, f->bareBest, f->best / f->bareBest, f->rows);
    std::printf("%-62s %10.2f\n", "next record, pane refilled from Query2 (mean of 500)", moving / moves);
    std::printf("memory: resident %ld MB before the window, %ld MB at the end, peak %ld MB; "
                "cell store of the whole register %zu MB\n",
                before / 1024, rssKb("VmRSS:") / 1024, rssKb("VmHWM:") / 1024, cellsMb);
    if (!boxes->unexpected().isEmpty())
        std::printf("message boxes: %s\n", boxes->unexpected().join(" | ").toUtf8().constData());
    return 0;
}
