// "Realiz" of the annual plan through its window, as the user clicks it, on
// generated plans: T types due in the year (every name at its declared size
// with Romanian letters and an apostrophe) and L done lines of the year for
// the department, each line writing its type's name as the lookup list does,
// in capitals, or with the comma-below and cedilla letters swapped, and one
// line in a hundred of a type the plan has no row for. Three departments:
//
//  - "Productie", a department of its own;
//  - "Șantier", one of two rows alike ("Şantier" beside it), its lines
//    naming it exactly;
//  - "Atelier Ț", one of two rows alike ("Atelier Ţ" beside it), its lines
//    naming it "ATELIER Ț", each told by the code of its instrument.

//
// Each department has a database of its own: T types, one instrument of
// each type due in 2025 in each of the five departments, L lines of 2025 and
// a tenth as many of 2024 or rejected. Each figure is the best of the runs,
// as wall time and as the process's processor time (what a quiet machine
// takes), beside the bare SQLite statement grouping the same lines (every
// row stepped, every column's text read), as a ratio; the last column is the
// time per thousand lines plus rows, which stays flat where the cost grows
// with the lines and the rows and not with their product.
//
//   annual_bench [TYPES:LINES ...] [--runs N]
//                default: 100:10000 1000:10000 100:100000 1000:100000 2000:200000
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>

#include "../support/benchsupport.h"
#include "../support/fullsize.h"
#include "planning/frmanualplanificare.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/basic.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/msgbox.h"
#include "wiring.h"

namespace {

constexpr auto& text = benchkit::bindText;
using benchkit::check;
using benchkit::exec;
using benchkit::ms;
using benchkit::timed;

const QDate kAzi(2025, 1, 1);  // the whole of 2025 is the plan's window

// The three ways the measured lines name their department.
struct Varianta {
    const char* nume;
    const char* departament;  // the department row of the plan
    const char* peLinii;      // its name as the lines write it
    bool cuCod;               // each line with its instrument's code
};
const Varianta kVariante[] = {
    {"a department of its own", "Productie", "Productie", false},
    {"rows alike, lines named exactly", "Șantier", "Șantier", false},
    {"rows alike, lines told by instrument", "Atelier Ț", "ATELIER Ț", true},
};

// A type's name as the list holds it: 50 characters, the first ones its own.
QString numeTip(int i) { return benchkit::declaredText(QStringLiteral("Tip %1 ").arg(i), 50); }

// The name with its comma-below and cedilla letters swapped.
QString schimbat(QString s) {
    for (QChar& c : s) {
        switch (c.unicode()) {
        case 0x0218: c = QChar(0x015E); break;
        case 0x0219: c = QChar(0x015F); break;
        case 0x021A: c = QChar(0x0162); break;
        case 0x021B: c = QChar(0x0163); break;
        case 0x015E: c = QChar(0x0218); break;
        case 0x015F: c = QChar(0x0219); break;
        case 0x0162: c = QChar(0x021A); break;
        case 0x0163: c = QChar(0x021B); break;
        default: break;
        }
    }
    return s;
}

// T types (and T/100 more that no instrument has), one instrument of each
// type due in 2025 in each of the five departments, and L "Admis" lines of
// 2025 of the variant's department, plus a tenth as many of 2024 or rejected.
void populate(const QString& path, int tipuri, int linii, const Varianta& v) {
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    exec(db, "BEGIN");
    exec(db, "DELETE FROM TAparate");
    exec(db, "DELETE FROM TBVM");
    exec(db, "DELETE FROM TTipuri");
    std::mt19937 rng(20250101u + static_cast<unsigned>(tipuri * 31 + linii));
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int faraRand = std::max(1, tipuri / 100);
    benchkit::fillRows(db, "INSERT INTO TTipuri (Tip_aparat, Denumire, Poz_Lista) VALUES (?, ?, ?)", tipuri + faraRand,
                       [&](sqlite3_stmt* st, int i) {
                           sqlite3_bind_int(st, 1, i);
                           text(st, 2, numeTip(i));
                           text(st, 3, QStringLiteral("%1.%2.%3").arg(i % 9 + 1).arg(i % 7 + 1).arg(i));
                       });
    // Departments: 1 Productie (shipped), 2 Șantier, 3 Şantier, 4 Atelier Ț, 5 Atelier Ţ.
    const QStringList departamente{QStringLiteral("Șantier"), QStringLiteral("Şantier"), QStringLiteral("Atelier Ț"),
                                   QStringLiteral("Atelier Ţ")};
    benchkit::fillRows(db, "INSERT INTO TDepartamente (Denumire) VALUES (?)", 4,
                       [&](sqlite3_stmt* st, int i) { text(st, 1, departamente[i - 1]); });
    constexpr int kDep = 5;
    benchkit::fillRows(db,
                       "INSERT INTO TAparate (Tip_aparat, Cod_intern, Departament, Interval_verificare_etalonare, "
                       "Ultima_verificare, Stare_aparat, Client, Aparat_etalon) VALUES (?, ?, ?, 1, ?, 1, 1, 1)",
                       kDep * tipuri, [&](sqlite3_stmt* st, int i) {
                           const int tip = (i - 1) / kDep + 1;
                           sqlite3_bind_int(st, 1, tip);
                           text(st, 2, QStringLiteral("SN-%1").arg(i, 7, 10, QChar('0')));
                           sqlite3_bind_int(st, 3, (i - 1) % kDep + 1);
                           text(st, 4, QDate(2024, 1, 1).addDays(pick(366)).toString(Qt::ISODate));
                       });
    {
        const int cate = linii + linii / 10;
        benchkit::fillRows(
            db,
            "INSERT INTO TBVM (Numar, Data, Departament, Buc, denumire, cod_intern, Rezultat, Poz_Lista) "
            "VALUES (?, ?, ?, 1, ?, ?, ?, ?)",
            cate, [&](sqlite3_stmt* st, int i) {
                // One line in a hundred of a type without a plan row.
                const int tip = pick(100) == 0 ? tipuri + 1 + pick(faraRand) : pick(tipuri) + 1;
                const int fel = pick(100);
                QString den = numeTip(tip);
                if (fel < 10) den = den.toUpper();
                else if (fel < 20) den = schimbat(den);
                text(st, 1, QString::number(i / 5 + 1));
                const bool anulTrecut = i > linii && pick(2) == 0;
                text(st, 2, QDate(anulTrecut ? 2024 : 2025, 1, 1).addDays(pick(365)).toString(Qt::ISODate));
                text(st, 3, QString::fromUtf8(v.peLinii));
                text(st, 4, den);
                // The instrument of its type in Atelier Ț (the fourth of the five).
                if (v.cuCod) text(st, 5, QStringLiteral("SN-%1").arg(kDep * (tip - 1) + 4, 7, 10, QChar('0')));
                else sqlite3_bind_null(st, 5);
                text(st, 6, i > linii && !anulTrecut ? QStringLiteral("Respins") : QStringLiteral("Admis"));
                text(st, 7, QStringLiteral("%1.%2.%3").arg(tip % 9 + 1).arg(tip % 7 + 1).arg(tip));
            });
    }
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// The grouped statement over the same lines: the year's "Admis" lines of the
// department as its lines write it, by department, type and month.
double bare(const QString& path, const QString& departament) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db,
                             "SELECT departament, denumire, poz_lista, substr(data, 6, 2) AS luna, count(*), "
                             "count(denumire), min(nr_crt) FROM TBVM WHERE substr(data, 1, 4) = '2025' AND "
                             "rezultat = 'Admis' AND departament = ? GROUP BY departament, denumire, poz_lista, luna",
                             -1, &st, nullptr),
          db);
    text(st, 1, departament);
    int rc = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c) sqlite3_column_text(st, c);
    check(rc, db);
    sqlite3_finalize(st);
    const double r = ms(t);
    sqlite3_close(db);
    return r;
}

// The process's processor time, in milliseconds.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void bench(int tipuri, int linii, int runs, ScriptedMessages& boxes) {
    std::printf("\n%d types, %d done lines of 2025 for the department\n", tipuri, linii);
    std::printf("%-40s %6s %10s %8s %9s %7s %12s  %s\n", "Realiz (best of the runs)", "rows", "window ms", "cpu ms",
                "bare ms", "ratio", "ms/1000 l+r", "");
    for (const Varianta& v : kVariante) {
        QTemporaryDir dir;
        ProgramFolder::setPath(dir.path());
        const QString path = QDir(dir.path()).filePath("tarv7.mdb");
        if (!QFile::copy(TARVEX_SHIPPED_DB, path)) {
            std::fprintf(stderr, "no shipped database at %s\n", TARVEX_SHIPPED_DB);
            std::exit(1);
        }
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        populate(path, tipuri, linii, v);

        frmAnualPlanificare& a = frmAnualPlanificare::instance();
        a.resize(1280, 800);
        a.Show(nullptr);
        a.cmbAn()->setCurrentIndex(a.cmbAn()->findText(QStringLiteral("2025")));
        a.cmbDep()->setCurrentIndex(a.cmbDep()->findText(QString::fromUtf8(v.departament)));
        a.cmbDep_Click();
        a.Toolbar1_ButtonClick(6);
        const int randuri = a.plan().randuri();
        double fereastra = 1e18, procesor = 1e18, simplu = 1e18;
        size_t casete = 0;
        for (int i = 0; i < runs; ++i) {
            boxes.clear();
            const double inainte = cpuMs();
            fereastra = std::min(fereastra, timed([&] { a.Toolbar1_ButtonClick(7); }));
            procesor = std::min(procesor, cpuMs() - inainte);
            casete = boxes.shown().size();
            simplu = std::min(simplu, bare(path, QString::fromUtf8(v.peLinii)));
        }
        long long numarate = 0;
        for (int r = 2; r < a.tabel().Rows(); ++r) numarate += a.tabel().TextMatrix(r, 27).toLongLong();
        std::printf("%-40s %6d %10.1f %8.1f %9.1f %7.1f %12.3f  %lld lines counted, %zu boxes\n", v.nume, randuri,
                    fereastra, procesor, simplu, simplu > 0 ? fereastra / simplu : 0.0,
                    fereastra * 1000.0 / (linii + randuri), numarate, casete);
        a.Iesire();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Clock::set(kAzi);
    Basic::setLocale(QLocale(QLocale::Romanian, QLocale::Romania));
    auto boxes = std::make_shared<ScriptedMessages>();
    setMessageService(boxes);
    wireTarvex();

    QStringList args = app.arguments().mid(1);
    int runs = 3;
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i >= 0 && i + 1 < args.size()) {
        runs = std::max(1, args[i + 1].toInt());
        args.remove(i, 2);
    }
    if (args.isEmpty())
        args = QStringList{"100:10000", "1000:10000", "100:100000", "1000:100000", "2000:200000"};
    std::printf("annual_bench: today %s; each line writes its type's name as the list does (80 in 100), in capitals "
                "(10) or with ş/ș, ţ/ț swapped (10); 1 in 100 of a type the plan lacks\n",
                kAzi.toString(Qt::ISODate).toUtf8().constData());
    for (const QString& a : args) {
        const QStringList p = a.split(QLatin1Char(':'));
        if (p.size() != 2 || p[0].toInt() < 1 || p[1].toInt() < 1) {
            std::fprintf(stderr, "TYPES:LINES expected, not %s\n", a.toUtf8().constData());
            return 2;
        }
        bench(p[0].toInt(), p[1].toInt(), runs, *boxes);
    }
    return 0;
}
