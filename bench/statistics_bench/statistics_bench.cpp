// The register's searches on a laboratory's file that another SQLite tool has
// ANALYZEd (an IT person's ANALYZE, a browser's PRAGMA optimize), with the
// tool's own indexes on it, against the same file without statistics, in the
// same run: opening the register, header sorts, the date and group filters,
// and advanced selections of every shape (number, text, lookup and date
// rows; "=", ">=", "<="; several rows; sort keys). Each is timed in the
// register window, best of five, on the clock and in processor time, and
// its rows are checked to be the same on both files, in the same order. Each selection is also run bare through SQLite
// as SQLite took it before its joins kept their written order (the product
// of the lookup lists first), stopped after a limit.
//
//   statistics_bench [instruments] [--before SECONDS] [--keep DIR] [--no-lists]
//                    [--lists-of-one-row | --register-of-one-row | --all-of-one-row]
//                    [--counted-at N]
//
// instruments: 100 000 by default; the laboratory's history (bulletins,
// certificates, test reports, measurement bulletins) scales with it.
// --before: the limit of each statement of the earlier shape (30 s; 0 skips
// them). --lists-of-one-row: the statistics say what ANALYZE wrote when each
// lookup list held a single row (a tool run on a new laboratory's file,
// before the lists grew); the instruments' and documents' tables are as
// ANALYZE finds them now. --register-of-one-row: the other way round, the
// instruments' and documents' tables at one row and the lists as they are
// (the lists filled in before the first instrument was entered).
// --all-of-one-row: every table's statistics say one row, the instruments'
// and documents' too (a tool run on the laboratory's first day).
// --counted-at N: those statistics count N rows instead of one (2 or 3: a
// tool run while the laboratory had two or three departments, types or
// clients), each index's further numbers 1. --keep: leaves both files
// (tarv7.mdb and fara-statistici/tarv7.mdb) in DIR. The advanced selection's
// 32 value lists (the dialog opened and every condition row checked) are
// timed on both files too, and compared; --no-lists leaves them out.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

#include "../support/benchsupport.h"
#include "../support/laboratory.h"
#include "platform/dao/connection.h"
#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/msgbox.h"
#include "register/frmsql.h"
#include "register/frmtabele.h"
#include "register/selectionquery.h"
#include "register/tabelehooks.h"
#include "shell/globals.h"
#include "shell/module1.h"

namespace {

using benchkit::check;
using benchkit::exec;

// What a laboratory's IT person adds (the tool indexes of the program's
// tests, and three on the register's own columns): fifteen indexes.
const char* const kIndexuriUnealta[] = {
    "CREATE INDEX ix_cod ON TAparate (Cod_intern)",
    "CREATE INDEX ix_cod_tip ON TAparate (Cod_intern, Tip_aparat)",
    "CREATE INDEX ix_tip ON TTipuri (Denumire, Poz_Lista)",
    "CREATE INDEX ix_numar ON TBVM (Numar)",
    "CREATE INDEX ix_ce ON TBCE (Numar, Serie)",
    "CREATE INDEX ix_ce_serie ON TBCE (Serie, Poz_Lista)",
    "CREATE INDEX ix_plan ON tScheduler (Cod, Data)",
    "CREATE INDEX ix_dep ON TDepartamente (Denumire)",
    "CREATE INDEX ix_int ON [TInterval verificare] (Denumire)",
    "CREATE UNIQUE INDEX ix_client ON TClienti (Denumire COLLATE BINARY)",
    "CREATE INDEX ix_model ON TAparate (Model) WHERE Model LIKE 'm_%'",
    "CREATE INDEX ix_expr ON TAparate (round(Valoare_verificare), iif(Domeniu, 1, 0), lower(Domeniu), "
    "format('%s', Clasa_precizie), upper(Model))",
    "CREATE INDEX ix_aparat_dep ON TAparate (Departament)",
    "CREATE INDEX ix_aparat_exp ON TAparate (Urmatoarea_verificare)",
    "CREATE INDEX ix_aparat_an ON TAparate (An_fabricatie, Tip_aparat)",
};

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A Jet statement run bare through SQLite as it was translated before an
// INNER JOIN kept its written order and the table a join starts from was
// read by its key or whole, stopped after `limitS` seconds:
// milliseconds, or a negative number when stopped.
double inainte(const QString& path, const QString& jetSql, double limitS) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), db);
    dao::registerJetFunctions(db);
    const QByteArray sql = dao::translateJet(jetSql)
                               .replace(QStringLiteral(" NOT INDEXED"), QString())
                               .replace(QStringLiteral("CROSS JOIN"), QStringLiteral("INNER JOIN"))
                               .toUtf8();
    QElapsedTimer t;
    t.start();
    struct Limita {
        QElapsedTimer* t;
        double ms;
    } limita{&t, limitS * 1e3};
    sqlite3_progress_handler(
        db, 100000, [](void* p) { return static_cast<Limita*>(p)->t->nsecsElapsed() / 1e6 > static_cast<Limita*>(p)->ms ? 1 : 0; },
        &limita);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), db);
    int rc;
    const int cols = sqlite3_column_count(st);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        for (int c = 0; c < cols; ++c) sqlite3_column_text(st, c);
    const double ms = benchkit::ms(t);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rc == SQLITE_DONE ? ms : -ms;
}

struct Cautare {
    Cautare(const char* n, std::function<void(frmTabele&)> r, QString j = QString())
        : nume(QString::fromLatin1(n)), run(std::move(r)), jet(std::move(j)) {}
    QString nume;
    std::function<void(frmTabele&)> run;
    QString jet;  // an advanced selection's statement (for the earlier shape)
};

// Column 0 of the grid (the instrument's key), in the grid's order.
std::vector<qint64> chei(frmTabele& w) {
    std::vector<qint64> out;
    for (int r = 1; r < w.Tabel().Rows(); ++r) out.push_back(w.Tabel().TextMatrix(r, 0).trimmed().toLongLong());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int n = 100000;
    double limitaInainte = 30;
    QString keep;
    bool listeDeUnRand = false;
    bool toateDeUnRand = false;
    bool registruDeUnRand = false;
    int numarate = 1;
    bool liste = true;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--before") && i + 1 < argc) limitaInainte = std::atof(argv[++i]);
        else if (a == QLatin1String("--keep") && i + 1 < argc) keep = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--lists-of-one-row")) listeDeUnRand = true;
        else if (a == QLatin1String("--all-of-one-row")) toateDeUnRand = true;
        else if (a == QLatin1String("--register-of-one-row")) registruDeUnRand = true;
        else if (a == QLatin1String("--counted-at") && i + 1 < argc) numarate = std::max(0, std::atoi(argv[++i]));
        else if (a == QLatin1String("--no-lists")) liste = false;
        else n = std::max(100, std::atoi(argv[i]));
    }
    // Five times each, the two files in turn: on a shared machine a single run may take a third longer.
    const int repeats = 5;

    QTemporaryDir dir;
    const QString cuStatistici = QDir(dir.path()).filePath("tarv7.mdb");
    const QString dirFara = QDir(dir.path()).filePath("fara-statistici");
    QDir().mkpath(dirFara);
    const QString faraStatistici = QDir(dirFara).filePath("tarv7.mdb");
    if (!QFile::copy(TARVEX_SHIPPED_DB, cuStatistici)) {
        std::fprintf(stderr, "no shipped database at %s\n", TARVEX_SHIPPED_DB);
        return 1;
    }
    QFile::setPermissions(cuStatistici, QFile::ReadOwner | QFile::WriteOwner);
    QElapsedTimer setup;
    setup.start();
    benchkit::Laborator m;
    const auto scala = [&](int x) { return std::max(1, static_cast<int>(static_cast<qint64>(x) * n / 100000)); };
    m.instrumente = n;
    m.buletine = scala(m.buletine);
    m.liniiBuletine = scala(m.liniiBuletine);
    m.certificate = scala(m.certificate);
    m.rapoarte = scala(m.rapoarte);
    m.liniiRapoarte = scala(m.liniiRapoarte);
    m.buletineMasurare = scala(m.buletineMasurare);
    m.liniiMasurare = scala(m.liniiMasurare);
    benchkit::umplereLaborator(cuStatistici, m);
    {
        sqlite3* unealta = nullptr;
        check(sqlite3_open(cuStatistici.toUtf8().constData(), &unealta), unealta);
        for (const char* sql : kIndexuriUnealta) exec(unealta, sql);
        sqlite3_close(unealta);
    }
    QFile::copy(cuStatistici, faraStatistici);
    {
        sqlite3* unealta = nullptr;
        check(sqlite3_open(cuStatistici.toUtf8().constData(), &unealta), unealta);
        exec(unealta, "ANALYZE");
        // The table's count of rows is N, as ANALYZE wrote it of a table of
        // N rows (each index's further numbers 1).
        const QByteArray deUnRand = "UPDATE sqlite_stat1 SET stat = '" + QByteArray::number(numarate) +
                                    "' || replace(printf('%.*c', length(stat) - length(replace(stat, ' ', '')), 'x'), "
                                    "'x', ' 1')";
        const QByteArray registrul = "tbl IN ('TAparate', 'TBVM', 'TBCE', 'TBTestare', 'TBM2', 'TBReparatii', "
                                     "'tScheduler', 'QueryDefs')";
        if (toateDeUnRand) exec(unealta, deUnRand.constData());
        else if (listeDeUnRand) exec(unealta, (deUnRand + " WHERE NOT " + registrul).constData());
        else if (registruDeUnRand) exec(unealta, (deUnRand + " WHERE " + registrul).constData());
        sqlite3_close(unealta);
    }
    std::printf("statistics_bench: %d instruments, %d bulletin lines, %zu tool indexes, ANALYZEd%s%s; "
                "both files made in %.0f ms\n",
                n, m.liniiBuletine, std::size(kIndexuriUnealta),
                toateDeUnRand      ? " when each table held "
                : listeDeUnRand    ? " when each lookup list held "
                : registruDeUnRand ? " when the register and each document table held "
                                   : "",
                toateDeUnRand || listeDeUnRand || registruDeUnRand
                    ? qPrintable(numarate == 1 ? QStringLiteral("one row") : QStringLiteral("%1 rows").arg(numarate))
                    : "",
                setup.nsecsElapsed() / 1e6);
    std::fflush(stdout);
    if (!keep.isEmpty()) {
        QDir().mkpath(QDir(keep).filePath("fara-statistici"));
        QFile::remove(QDir(keep).filePath("tarv7.mdb"));
        QFile::remove(QDir(keep).filePath("fara-statistici/tarv7.mdb"));
        QFile::copy(cuStatistici, QDir(keep).filePath("tarv7.mdb"));
        QFile::copy(faraStatistici, QDir(keep).filePath("fara-statistici/tarv7.mdb"));
    }
    const auto statistici = [&] {
        auto db = dao::Database::open(cuStatistici);
        auto rs = db->openRecordset("SELECT tbl || '|' || coalesce(idx, '') || '|' || stat FROM sqlite_stat1 ORDER BY 1");
        QStringList out;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) out << rs->field(0).text();
        return out;
    };
    const QStringList statisticiUnealta = statistici();

    auto boxes = std::make_shared<ScriptedMessages>();
    setMessageService(boxes);
    OrderBy = " order by [";
    Module1::InitializareTabele();

    // Names of lookup rows as the lists offer them.
    ProgramFolder::setPath(dir.path());
    auto db = dao::Database::open(cuStatistici);
    const auto nume = [&](const char* tabel, const char* cheie, int k) {
        return db->scalar(QStringLiteral("SELECT Denumire FROM %1 WHERE %2 = %3").arg(tabel, cheie).arg(k)).toString();
    };
    const QString departament = nume("TDepartamente", "Departament", 8);
    const QString tip = nume("TTipuri", "Tip_aparat", 200);
    const QString client = nume("TClienti", "Client", 5);
    const QString verificator = nume("TVerificatori", "Verificator", 4);
    const QString domeniu = db->scalar("SELECT Domeniu FROM TAparate WHERE Nr_crt = 1000").toString();
    const QString model = db->scalar("SELECT Model FROM TAparate WHERE Nr_crt = 2000").toString();

    frmTabele w;
    w.resize(1280, 800);
    w.show();
    w.Load();

    using namespace selectie;
    const auto cu = [](int op, const QString& v) { return Comparatie{op, v, QDate()}; };
    const auto laData = [](int op, const QDate& d) { return Comparatie{op, QString(), d}; };
    const auto rand = [](Comparatie a, std::optional<Comparatie> b = std::nullopt) {
        RandConditie r;
        r.activ = true;
        r.prima = a;
        if (b) {
            r.sau = true;
            r.doua = *b;
        }
        return r;
    };
    enum { EQ = 0, GT = 1, LT = 2, GE = 3, LE = 4 };
    std::vector<Cautare> cautari = {
        {"open the register (key order)", [](frmTabele& f) { f.SelectBD("&Aparate", 1, true, 0); }},
        {"header sort by the type (column 1)", [](frmTabele& f) { f.SelectBD("Aparate", 1, true, 1); }},
        {"header sort by the department (column 8)", [](frmTabele& f) { f.SelectBD("Aparate", 1, true, 8); }},
        {"header sort by the expiry (column 12)", [](frmTabele& f) { f.SelectBD("Aparate", 1, true, 12); }},
        {"date filter, a year of expiries",
         [](frmTabele& f) {
             FiltruDataActiv = -1;
             f.FiltruData(QDate(2025, 1, 1), QDate(2025, 12, 31), true, 0);
             FiltruDataActiv = 0;
         }},
        {"group filter, one department",
         [&](frmTabele& f) {
             FiltruGrupActiv = -1;
             f.FiltruGrup(8, GrupAles{QStringLiteral("Departamente"), departament, 8}, 0);
             FiltruGrupActiv = 0;
         }},
        {"group and date filter",
         [&](frmTabele& f) {
             FiltruGrupActiv = FiltruDataActiv = -1;
             f.FiltruGeneral(8, GrupAles{QStringLiteral("Departamente"), departament, 8}, QDate(2024, 1, 1),
                             QDate(2025, 12, 31), true, 0);
             FiltruGrupActiv = FiltruDataActiv = 0;
         }},
    };
    struct Sel {
        const char* nume;
        std::vector<std::pair<int, RandConditie>> randuri;
        QStringList ordonare;
    };
    const std::vector<Sel> selectii = {
        {"selection: department =", {{7, rand(cu(EQ, departament))}}, {}},
        {"selection: department >=", {{7, rand(cu(GE, departament))}}, {}},
        {"selection: type <=", {{1, rand(cu(LE, tip))}}, {}},
        {"selection: client = or verifier >=", {{28, rand(cu(EQ, client))}, {21, rand(cu(GE, verificator))}}, {}},
        {"selection: year >= 2010", {{3, rand(cu(GE, "2010"))}}, {}},
        {"selection: year <= 2014", {{3, rand(cu(LE, "2014"))}}, {}},
        {"selection: price <= 100 or >= 500", {{17, rand(cu(LE, "100"), cu(GE, "500"))}}, {}},
        {"selection: Nr >= half", {{0, rand(cu(GE, QString::number(n / 2)))}}, {}},
        {"selection: range =", {{4, rand(cu(EQ, domeniu))}}, {}},
        {"selection: model >=", {{29, rand(cu(GE, model))}}, {}},
        {"selection: expiry >= and <= (a year)",
         {{11, rand(laData(GE, QDate(2025, 1, 1)), laData(LE, QDate(2025, 12, 31)))}}, {}},
        {"selection: four rows together",
         {{3, rand(cu(GE, "2000"))}, {7, rand(cu(GE, departament))}, {11, rand(laData(LE, QDate(2025, 12, 31)))},
          {29, rand(cu(GE, "MX-5"))}},
         {}},
        {"selection: department =, sorted by type and Nr", {{7, rand(cu(EQ, departament))}}, {"Aparat", "Nr"}},
        {"selection: price <= 100, sorted by price (ties)", {{17, rand(cu(LE, "100"))}}, {"Pret"}},
        {"selection: year <= 2014, sorted by department (ties)", {{3, rand(cu(LE, "2014"))}}, {"Departament"}},
        {"selection: year >=, sorted by department, expiry, Nr",
         {{3, rand(cu(GE, "2015"))}},
         {"Departament", "Expira", "Nr"}},
    };
    for (const Sel& s : selectii) {
        Selectie sel;
        sel.campuri << "Nr" << "Aparat" << "Serie" << "Departament" << "Expira" << "Model";
        for (const auto& [r, rc] : s.randuri) sel.randuri[static_cast<size_t>(r)] = rc;
        for (const QString& o : s.ordonare) sel.ordonare << qMakePair(o, true);
        const Rezultat rez = Construire(sel, db.get());
        if (rez.stare != Rezultat::Stare::Ok) {
            std::fprintf(stderr, "%s: %s\n", s.nume, qPrintable(rez.mesaj));
            return 1;
        }
        const QString sql = rez.sql;
        cautari.push_back({s.nume,
                           [sql](frmTabele& f) {
                               SirSQL = sql;
                               f.SelectBD("Aparate - interogare", 1, true, 0);
                           },
                           sql});
    }
    db.reset();

    std::printf("\n%-50s %9s %9s %9s %9s %6s %6s %8s %s\n", "search (best of 5)", "stats ms", "cpu", "none ms", "cpu",
                "ratio", "limit", "rows", "same rows");
    int depasite = 0, diferite = 0;
    double celMaiRau = 0;
    for (const Cautare& c : cautari) {
        double best[2] = {1e18, 1e18}, cpu[2] = {1e18, 1e18};
        std::vector<qint64> randuri[2];
        for (int i = 0; i < repeats; ++i)
            for (int f = 0; f < 2; ++f) {
                ProgramFolder::setPath(f == 0 ? dir.path() : dirFara);
                const double c0 = cpuMs();
                best[f] = std::min(best[f], benchkit::timed([&] { c.run(w); }));
                cpu[f] = std::min(cpu[f], cpuMs() - c0);
                randuri[f] = chei(w);
            }
        const double ratio = cpu[0] / cpu[1];
        const bool inLimita = cpu[0] <= 1.5 * cpu[1] + 50;
        const bool aceleasi = randuri[0] == randuri[1];
        depasite += inLimita ? 0 : 1;
        diferite += aceleasi ? 0 : 1;
        celMaiRau = std::max(celMaiRau, ratio);
        std::printf("%-50s %9.1f %9.1f %9.1f %9.1f %6.2f %6s %8zu %s\n", qPrintable(c.nume), best[0], cpu[0], best[1],
                    cpu[1], ratio, inLimita ? "ok" : "OVER", randuri[0].size(),
                    aceleasi ? "same order" : "DIFFERENT");
        std::fflush(stdout);
    }
    if (liste) {
        // The advanced selection opened and every condition row checked: its
        // 32 value lists read, as the user's checks read them.
        double cpu[2] = {1e18, 1e18};
        QStringList valori[2];
        for (int i = 0; i < repeats; ++i)
            for (int f = 0; f < 2; ++f) {
                ProgramFolder::setPath(f == 0 ? dir.path() : dirFara);
                frmSQL dlg(&w);
                dlg.FormLoad();
                dlg.show();
                QApplication::processEvents();
                dlg.TAB1_Click(2);
                const double c0 = cpuMs();
                for (int r = 0; r < 32; ++r) {
                    dlg.cmpCond(r)->setChecked(true);
                    QApplication::processEvents();
                }
                cpu[f] = std::min(cpu[f], cpuMs() - c0);
                valori[f].clear();
                for (int r = 0; r < 32; ++r) {
                    QComboBox* l = dlg.Combo1(r);
                    valori[f] << QString::number(l->count());
                    for (int k = 0; k < l->count(); ++k) valori[f] << l->itemText(k);
                }
            }
        const double ratio = cpu[0] / cpu[1];
        const bool inLimita = cpu[0] <= 1.5 * cpu[1] + 50;
        const bool aceleasi = valori[0] == valori[1];
        depasite += inLimita ? 0 : 1;
        diferite += aceleasi ? 0 : 1;
        celMaiRau = std::max(celMaiRau, ratio);
        std::printf("%-50s %9s %9.1f %9s %9.1f %6.2f %6s %8d %s\n", "the selection's 32 value lists", "", cpu[0], "",
                    cpu[1], ratio, inLimita ? "ok" : "OVER", static_cast<int>(valori[0].size()),
                    aceleasi ? "same order" : "DIFFERENT");
        std::fflush(stdout);
    }
    std::printf("worst processor-time ratio %.2f; %d over 1.5x + 50 ms, %d with other rows\n", celMaiRau, depasite, diferite);
    std::printf("the tool's statistics %s\n", statistici() == statisticiUnealta ? "unchanged" : "CHANGED");

    if (limitaInainte > 0) {
        std::printf("\n%-50s %12s %12s %12s\n", "selection bare through SQLite, ANALYZEd file", "before ms", "now ms",
                    "no stats ms");
        for (const Cautare& c : cautari) {
            if (c.jet.isEmpty()) continue;
            // "now": the statement as the program runs it; "before": its joins free.
            const auto bare = [&](const QString& path) {
                sqlite3* d = nullptr;
                check(sqlite3_open_v2(path.toUtf8().constData(), &d, SQLITE_OPEN_READONLY, nullptr), d);
                dao::registerJetFunctions(d);
                const QByteArray sql = dao::translateJet(c.jet).toUtf8();
                QElapsedTimer t;
                t.start();
                sqlite3_stmt* st = nullptr;
                check(sqlite3_prepare_v2(d, sql.constData(), -1, &st, nullptr), d);
                const int cols = sqlite3_column_count(st);
                while (sqlite3_step(st) == SQLITE_ROW)
                    for (int k = 0; k < cols; ++k) sqlite3_column_text(st, k);
                sqlite3_finalize(st);
                const double ms = benchkit::ms(t);
                sqlite3_close(d);
                return ms;
            };
            const double durata = inainte(cuStatistici, c.jet, limitaInainte);
            char textInainte[32];
            if (durata < 0) std::snprintf(textInainte, sizeof textInainte, "> %.0f", limitaInainte * 1e3);
            else std::snprintf(textInainte, sizeof textInainte, "%.1f", durata);
            std::printf("%-50s %12s %12.1f %12.1f\n", qPrintable(c.nume), textInainte, bare(cuStatistici), bare(faraStatistici));
            std::fflush(stdout);
        }
    }
    if (!boxes->unexpected().isEmpty())
        std::printf("message boxes: %s\n", boxes->unexpected().join(" | ").toUtf8().constData());
    return depasite == 0 && diferite == 0 ? 0 : 2;
}
