// The whole program on a laboratory's years of documents, as a user has it
// (the main window, its command bar shown, the register, the document
// windows reached through the bar's tools):
//
//  - start-up, each in a process of its own as the program starts: the time
//    until the splash shows, then from "Continuare" (the summary closed) to
//    the register on screen, without and with automatic planning, and the
//    process's peak memory;
//  - the document work a user does all day: the record editor opened on an
//    instrument, a new bulletin, saving it (its number list refilled), a
//    pick in "Existent", deleting a bulletin line, the field lists' values,
//    searches that list thousands of numbers and a pick in each number list,
//    for the four documents. Each is timed after the events the one before
//    left have been handled; "first cpu" is the processor time of its first
//    run, the first of the process (after start-up and a write of the bench's
//    own, as a user's day has them), beside the best of the runs.
//
// Each figure stands beside the bare SQLite statements doing the same reads
// and writes (every row stepped, every column's text read), as a ratio.
//
//   documents_bench [instruments] [--runs N] [--small] [--keep FILE] [--use FILE]
//                   [--documents] [--no-bare] [--only TEXT]
//
// --small divides every size by ten (a quick look); --keep copies the
// generated database to FILE (a tarv7.mdb to try the program on); --use
// takes the database from FILE (one kept before, of the same sizes) instead
// of making it. --documents leaves out the start-up and --no-bare the bare
// statements, so that a profiler run sees the document work alone; --only
// measures only the document work whose name holds TEXT.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "../support/barerecipe.h"
#include "../support/benchsupport.h"
#include "../support/laboratory.h"
#include "bulletins/bvmdata.h"
#include "bulletins/frmbvm.h"
#include "certificates/frmce.h"
#include "platform/commandbar/activebar.h"
#include "platform/dao/connection.h"
#include "platform/dao/dao.h"
#include "platform/grid/datacontrol.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/basic.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/msgbox.h"
#include "register/editorfields.h"
#include "register/frmedit.h"
#include "register/frmtabele.h"
#include "shell/bars.h"
#include "shell/frmmain.h"
#include "shell/globals.h"
#include "shell/startup.h"
#include "testreports/frmbm.h"
#include "testreports/frmbm2.h"
#include "wiring.h"

namespace {

using benchkit::check;
using benchkit::cpuMs;
using benchkit::ms;
using benchkit::rssKb;

const QDate kAzi(2025, 3, 17);

// Answers every box as a user going on would (Yes to a question), and
// remembers what it was shown.
class Raspunsuri : public MessageService {
public:
    int show(const MsgBoxCall& call) override {
        ++aratate[call.prompt.left(60)];
        return call.buttonSet() == vb::vbYesNo || call.buttonSet() == vb::vbYesNoCancel ? vb::vbYes : vb::vbOK;
    }
    std::map<QString, int> aratate;
};

// One statement of a bare recipe: Jet text, translated as the program's is,
// and its bound values.
using benchkit::Sql;
const auto bare = benchkit::bareRecipe;

// A statement on the lines of one bulletin number, as the program finds them
// (through the number's index): `inainte`, the condition, `dupa`.
Sql dupaNumar(const QString& inainte, const QString& numar, const QString& dupa = {}, const QVariantList& valori = {}) {
    const bvm::ConditieNumar c = bvm::NumarEgal(numar);
    return {inainte + c.sql + dupa, valori + c.params};
}
// "SELECT DISTINCT Numar FROM TBVM", through the number's index as the
// program reads the numbers.
QString numereBuletine() {
    return "SELECT Numar, min(Nr_crt) FROM TBVM GROUP BY " + dao::textKey("Numar") + " ORDER BY 2";
}

// Milliseconds of f and of what it left for the event loop (the bar's
// layout), on the clock and of processor time (every thread's).
benchkit::Cost timed(const std::function<void()>& f) {
    return benchkit::costOf([&] {
        f();
        QApplication::processEvents();
        QApplication::processEvents();
    });
}

// ---- Start-up, in a process of its own ---------------------------------------------

// The program's main() with clocks around the start-up steps; prints one line
// "startup <splash> <continue> <register> <bar> <planning> <total> <peak KB> <planner rows>
// <processor ms in all> <processor ms from continue>".
int pornire(QApplication& app) {
    QElapsedTimer t;
    t.start();
    auto raspunsuri = std::make_shared<Raspunsuri>();
    setMessageService(raspunsuri);
    QLocale::setDefault(Basic::locale());
    InstalareTraducereQt();
    wireTarvex();
    StartupHooks& h = startupHooks();
    double splash = 0, continuare = 0, unelte = 0, registru = 0, planificare = 0, procesorContinuare = 0;
    auto masurat = [&t](std::function<void()>& slot, double* durata) {
        slot = [inner = slot, &t, durata] {
            const double inceput = ms(t);
            if (inner) inner();
            *durata = ms(t) - inceput;
        };
    };
    h.showSplashAndSummary = [inner = h.showSplashAndSummary, &t, &splash, &continuare, &procesorContinuare] {
        splash = ms(t);
        inner();
        continuare = ms(t);
        procesorContinuare = cpuMs();
    };
    masurat(h.fillCommandBarTools, &unelte);
    masurat(h.showRegister, &registru);
    masurat(h.fillPlannerAutomatically, &planificare);
    frmMain window;
    if (!window.Form_Load()) return 1;
    if (QScreen* screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    QApplication::processEvents();
    QApplication::processEvents();
    const double total = ms(t);
    qlonglong planificate = 0;
    try {
        planificate = dao::Database::open(ProgramFolder::file("tarv7.mdb"))->scalar("SELECT count(*) FROM tScheduler").toLongLong();
    } catch (const dao::Error&) {
    }
    const double procesor = cpuMs();
    std::printf("startup %.1f %.1f %.1f %.1f %.1f %.1f %ld %lld %.1f %.1f\n", splash, continuare, registru, unelte,
                planificare, total, rssKb("VmHWM:"), planificate, procesor, procesor - procesorContinuare);
    for (const auto& [text, n] : raspunsuri->aratate) std::printf("box %dx %s\n", n, text.toUtf8().constData());
    Q_UNUSED(app);
    return 0;
}

struct Pornire {
    double splash = 1e18, dupaContinuare = 1e18, registru = 1e18, unelte = 1e18, planificare = 1e18;
    long varfKb = 0;
    long long randuriPlanificator = 0;
    double procesor = 1e18, procesorDupaContinuare = 1e18;  // processor time, the whole process's and from "Continuare"
};

// Runs the start-up in a child process on the folder; `inainte` runs before each.
Pornire pornireRepetata(const QString& self, const QString& folder, int runs, const std::function<void()>& inainte) {
    Pornire best;
    for (int i = 0; i < runs; ++i) {
        if (inainte) inainte();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARVEX_HOME", folder);
        env.insert("TARVEX_TODAY", kAzi.toString(Qt::ISODate));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(self, {"--startup"});
        p.waitForFinished(-1);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        for (const QString& line : out.split('\n')) {
            const QStringList f = line.split(' ');
            if (f.value(0) == "box") std::printf("  (start-up %s)\n", line.toUtf8().constData());
            if (f.size() != 11 || f[0] != "startup") continue;
            best.splash = std::min(best.splash, f[1].toDouble());
            best.dupaContinuare = std::min(best.dupaContinuare, f[6].toDouble() - f[2].toDouble());
            best.registru = std::min(best.registru, f[3].toDouble());
            best.unelte = std::min(best.unelte, f[4].toDouble());
            best.planificare = std::min(best.planificare, f[5].toDouble());
            best.varfKb = std::max(best.varfKb, f[7].toLong());
            best.randuriPlanificator = f[8].toLongLong();
            best.procesor = std::min(best.procesor, f[9].toDouble());
            best.procesorDupaContinuare = std::min(best.procesorDupaContinuare, f[10].toDouble());
        }
        if (p.exitCode() != 0) std::printf("  start-up exited with %d: %s\n", p.exitCode(), p.readAllStandardError().constData());
    }
    return best;
}

// Writes the settings files a laboratory has: no warning about the save
// folder, Monday to Friday for the planner, automatic planning as asked.
void setari(const QString& folder, bool automat) {
    QByteArray s(18, '\0');
    auto pune = [&s](int i, int16_t v) {
        s[2 * i] = static_cast<char>(v & 0xFF);
        s[2 * i + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    for (int z = 0; z < 5; ++z) pune(z, -1);
    pune(7, automat ? -1 : 0);
    pune(8, -1);
    QFile f(QDir(folder).filePath("setari.cfg"));
    f.open(QIODevice::WriteOnly);
    f.write(s);
    QFile c(QDir(folder).filePath("cale_salvare.cfg"));
    c.open(QIODevice::WriteOnly);
    c.write("0\r\n\"c:\\\"\r\n");
}

struct Figura {
    QString nume;
    double fereastra = 1e18;
    double procesor = 1e18;  // the program's processor time
    double primul = -1;      // the same, of the first run (the first of the process)
    double bare = 1e18;
    long long numar = 0;  // entries of the list filled, lines shown
    long varfMb = 0;      // the process's peak while the action ran
};

// Starts a new measure of the process's peak memory (Linux: "5" written to
// clear_refs sets the peak to what is resident now).
void pornireVarf() {
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

void tabel(const char* titlu, const std::vector<Figura>& figuri, const char* coloana) {
    std::printf("\n%-58s %10s %8s %9s %9s %8s %8s %8s\n", titlu, "program ms", "cpu ms", "first cpu", "bare ms", "ratio",
                coloana, "peak MB");
    for (const Figura& f : figuri) {
        if (f.bare < 1e17)
            std::printf("%-58s %10.1f %8.1f %9.1f %9.1f %8.1f %8lld %8ld\n", f.nume.toUtf8().constData(), f.fereastra,
                        f.procesor, f.primul, f.bare, f.fereastra / std::max(0.01, f.bare), f.numar, f.varfMb);
        else  // the bare statements not run (--no-bare)
            std::printf("%-58s %10.1f %8.1f %9.1f %9s %8s %8lld %8ld\n", f.nume.toUtf8().constData(), f.fereastra,
                        f.procesor, f.primul, "-", "-", f.numar, f.varfMb);
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvex30"));
    QApplication::setApplicationVersion(QStringLiteral("3.0.0"));
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == "--startup") return pornire(app);

    benchkit::Laborator m;
    int runs = 3;
    QString keep, use, doar;
    bool pornireMasurata = true, bareMasurat = true;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--runs" && i + 1 < args.size()) runs = std::max(1, args[++i].toInt());
        else if (args[i] == "--keep" && i + 1 < args.size()) keep = args[++i];
        else if (args[i] == "--use" && i + 1 < args.size()) use = args[++i];
        else if (args[i] == "--documents") pornireMasurata = false;
        else if (args[i] == "--no-bare") bareMasurat = false;
        else if (args[i] == "--only" && i + 1 < args.size()) doar = args[++i];
        else if (args[i] == "--small") {
            for (int* v : {&m.instrumente, &m.buletine, &m.liniiBuletine, &m.certificate, &m.rapoarte, &m.liniiRapoarte,
                           &m.buletineMasurare, &m.liniiMasurare})
                *v /= 10;
        } else m.instrumente = std::max(1, args[i].toInt());
    }
    m.azi = kAzi;

    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString path = QDir(folder).filePath("tarv7.mdb");
    const QString curat = QDir(folder).filePath("curat.mdb");
    if (!QFile::copy(use.isEmpty() ? QStringLiteral(TARVEX_SHIPPED_DB) : use, path) || !QFile::copy(TARVEX_LAYOUT, QDir(folder).filePath("tarvex.tb2"))) {
        std::fprintf(stderr, "no shipped database at %s or layout at %s\n", TARVEX_SHIPPED_DB, TARVEX_LAYOUT);
        return 1;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QElapsedTimer facut;
    facut.start();
    if (use.isEmpty()) benchkit::umplereLaborator(path, m);
    QFile::copy(path, curat);
    std::printf("documents_bench: %d instruments, %d bulletins (%d lines), %d certificates, %d test reports (%d lines), "
                "%d measurement bulletins (%d lines); database %lld MB made in %.1f s; best of %d\n",
                m.instrumente, m.buletine, m.liniiBuletine, m.certificate, m.rapoarte, m.liniiRapoarte, m.buletineMasurare,
                m.liniiMasurare, QFileInfo(path).size() / (1024 * 1024), facut.nsecsElapsed() / 1e9, runs);
    if (!keep.isEmpty()) {
        QFile::remove(keep);
        if (!QFile::copy(path, keep)) std::fprintf(stderr, "could not keep the database as %s\n", qPrintable(keep));
    }
    std::fflush(stdout);

    // ---- Start-up -------------------------------------------------------------------
    const QString self = QCoreApplication::applicationFilePath();
    setari(folder, false);
    const Pornire fara = pornireMasurata ? pornireRepetata(self, folder, runs, {}) : Pornire{};
    setari(folder, true);
    const Pornire cu = !pornireMasurata ? Pornire{} : pornireRepetata(self, folder, runs, [&] {
        QFile::remove(path);
        QFile::copy(curat, path);
    });
    QFile::remove(path);
    QFile::copy(curat, path);
    setari(folder, false);

    // The same reads bare: the summary's counts, the bulletin numbers, the
    // group list, the register and its pane; with planning, the planner's rows.
    ProgramFolder::setPath(folder);
    Clock::set(kAzi);
    auto raspunsuri = std::make_shared<Raspunsuri>();
    setMessageService(raspunsuri);
    QLocale::setDefault(Basic::locale());
    wireTarvex();
    frmMain window;
    if (!window.Form_Load()) return 1;
    window.resize(1280, 900);
    window.showMaximized();
    QApplication::processEvents();
    frmTabele& registru = *frmTabele::current();
    auto db = dao::Database::open(path);
    const QString query2 = db->queryDef("Query2").sql().chopped(3);
    std::vector<Sql> citiriPornire;
    for (const char* s : {"select count(*) from taparate", "select count(*) from taparate where stare_aparat=2",
                          "select count(*) from taparate where stare_aparat=1", "select count(*) from taparate where stare_aparat=3",
                          "select count(*) from taparate where urmatoarea_verificare <= #3/17/2025# and stare_aparat=1",
                          "select count(*) from taparate where urmatoarea_verificare = #3/17/2025# and stare_aparat=1",
                          "select count(*) from taparate where urmatoarea_verificare < #4/1/2025# and urmatoarea_verificare >= #3/17/2025# and stare_aparat=1",
                          "select count(*) from taparate where urmatoarea_verificare < #4/17/2025# and urmatoarea_verificare >= #3/17/2025#",
                          "select count(*) from taparate where urmatoarea_verificare < #5/17/2025# and urmatoarea_verificare >= #3/17/2025#",
                          "select count(*) from taparate where urmatoarea_verificare < #6/17/2025# and urmatoarea_verificare >= #3/17/2025#",
                          "select count(*) from tscheduler where data = #3/17/2025#",
                          "SELECT * FROM TTipuri"})
        citiriPornire.push_back({QString::fromLatin1(s)});
    citiriPornire.push_back({numereBuletine()});
    citiriPornire.push_back({registru.dtaTabel().RecordSource()});
    citiriPornire.push_back({query2 + " WHERE TAparate.Nr_crt = 1"});
    double barePornire = 1e18, barePlanificare = 1e18;
    for (int i = 0; i < runs && pornireMasurata; ++i) barePornire = std::min(barePornire, bare(path, citiriPornire));
    {
        // The planner's rows as automatic planning writes them, in one transaction.
        std::vector<Sql> scrieri = citiriPornire;
        scrieri.push_back({"BEGIN"});
        scrieri.push_back({"INSERT INTO tScheduler (Data, Cod, Aparat, Incadrare, Dep, Expira) VALUES (?,?,?,?,?,?)",
                           {kAzi, benchkit::textPlin("SN", 50), benchkit::textPlin("Aparat", 255),
                            benchkit::textPlin("Laborator", 255), benchkit::textPlin("Sectia", 255), kAzi},
                           cu.randuriPlanificator});
        scrieri.push_back({"ROLLBACK"});
        for (int i = 0; i < runs && pornireMasurata; ++i) barePlanificare = std::min(barePlanificare, bare(path, scrieri));
    }
    if (pornireMasurata) {
        std::printf("\n%-58s %10s %9s %8s %8s\n", "start-up (a process each, best)", "program ms", "bare ms", "ratio", "peak MB");
        std::printf("%-58s %10.1f\n", "processor time of the whole start-up (ms)", fara.procesor);
        std::printf("%-58s %10.1f\n", "  of which from \"Continuare\" on", fara.procesorDupaContinuare);
        std::printf("%-58s %10.1f\n", "  the same with automatic planning", cu.procesor);
        std::printf("%-58s %10.1f\n", "until the splash shows", fara.splash);
        std::printf("%-58s %10.1f %9.1f %8.1f %8ld\n", "from \"Continuare\" to the register on screen", fara.dupaContinuare,
                    barePornire, fara.dupaContinuare / barePornire, fara.varfKb / 1024);
        std::printf("%-58s %10.1f\n", "  of which the register window", fara.registru);
        std::printf("%-58s %10.1f\n", "  of which the command bar's document tools", fara.unelte);
        std::printf("%-58s %10.1f %9.1f %8.1f %8ld\n", "the same with automatic planning", cu.dupaContinuare, barePlanificare,
                    cu.dupaContinuare / barePlanificare, cu.varfKb / 1024);
        std::printf("%-58s %10.1f %9s %8s %8lld rows\n", "  of which automatic planning", cu.planificare, "", "",
                    cu.randuriPlanificator);
    }
    std::fflush(stdout);

    // ---- Document work, through the command bar -------------------------------------
    cb::ActiveBar& bar = activeBar();
    auto unealta = [&bar](int id) { return bar.tool(QString::number(id)); };
    auto alege = [&](int id, const QString& text) {
        cb::Tool* t = unealta(id);
        const int i = t->list().indexOf(text);
        if (i >= 0) t->choose(i);
        else t->enterText(text);
    };
    auto lista = [&](int id) { return unealta(id) ? unealta(id)->listCount() : 0; };
    const long inainte = rssKb("VmRSS:");
    // The instrument in the middle of the register, in laboratory 3 (TIncadrari
    // row 4), the laboratory of the bulletins it is appended to.
    registru.SelectBD("&Aparate", std::max(1, m.instrumente / 2), true, 0);
    const qint64 cheie = registru.Tabel().TextMatrix(registru.Tabel().Row(), 0).trimmed().toLongLong();
    db->execute("UPDATE TAparate SET Incadrare_aparat = 4 WHERE Nr_crt = ?", {cheie});
    registru.SelectBD("&Aparate", std::max(1, m.instrumente / 2), true, 0);
    const QString query3 = registru.dtaTabel().RecordSource();
    const QString laborator = benchkit::textPlin(QString::fromUtf8("Laborator %1 încercări").arg(3), 50);
    const QString beneficiar = benchkit::textPlin(QString::fromUtf8("Beneficiar %1 Ţăranu").arg(2), 100);
    const QString necorespunzator = benchkit::textPlin(QStringLiteral("Necorespunzator "), 100);
    const QString valabilitate = benchkit::textPlin(QStringLiteral("12 luni "), 100);
    const Sql pane{query2 + " WHERE TAparate.Nr_crt = ?", {cheie}};
    frmBVM& bvm = frmBVM::instance();
    // A generated bulletin of the instrument's laboratory, to append to and to delete lines of.
    const QString existent =
        db->scalar("SELECT Numar FROM TBVM WHERE Laborator = ? ORDER BY Nr_crt DESC LIMIT 1", {laborator}).toString();

    std::vector<Figura> bvmFig, alteFig;
    auto figura = [&](std::vector<Figura>& in, const QString& nume, const std::function<void()>& inainteDe,
                      const std::function<void()>& fa, const std::function<long long()>& numar,
                      const std::function<std::vector<Sql>()>& reteta, const std::function<void()>& dupa) {
        if (!nume.contains(doar)) return;
        Figura f{nume};
        for (int i = 0; i < runs; ++i) {
            if (inainteDe) inainteDe();
            // What the action before left for the event loop (a repaint of the
            // register) is its own: handled before this one is timed.
            for (int k = 0; k < 5; ++k) QApplication::processEvents();
            pornireVarf();
            const benchkit::Cost c = timed(fa);
            f.fereastra = std::min(f.fereastra, c.wall);
            f.procesor = std::min(f.procesor, c.cpu);
            if (i == 0) f.primul = c.cpu;
            f.varfMb = std::max(f.varfMb, rssKb("VmHWM:") / 1024);
            f.numar = numar ? numar() : 0;
            if (dupa) dupa();
            if (bareMasurat) f.bare = std::min(f.bare, bare(path, reteta()));
        }
        in.push_back(f);
    };
    const std::vector<Sql> lookups = {{"SELECT * FROM TVerificatori"}, {"SELECT * FROM TRezultate"}};
    // A search's reads: the number and key of every line found (the whole
    // table read for a field without an index: the floor of such a search),
    // then the first bulletin listed, through the number's index.
    auto cautare = [&](const QString& camp, const QString& valoare) {
        return std::vector<Sql>{
            {"SELECT CAST(Numar AS BLOB), Nr_crt FROM TBVM WHERE " + camp + " = ? COLLATE TARVEX", {valoare}},
            dupaNumar("SELECT * FROM TBVM WHERE " + camp + " = ? COLLATE TARVEX AND ", unealta(405)->listItem(0),
                      " ORDER BY Nr_crt", {valoare})};
    };
    auto plus = [](std::vector<Sql> a, const std::vector<Sql>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };

    figura(bvmFig, "the register reloaded alone (a bulletin save reloads it)", {},
           [&] { registru.SelectBD("&Aparate", std::max(1, m.instrumente / 2), true, 0); }, {},
           [&] { return std::vector<Sql>{{query3}, pane}; }, {});
    // The record editor on the instrument, as the register's "Modificare"
    // opens it (its modal loop left out): its first opening in the process
    // is the first of a user's day.
    std::unique_ptr<frmEdit> editor;
    figura(
        bvmFig, "open the record editor on the instrument (modify)", [] { ModOperare = 1; },
        [&] {
            editor = std::make_unique<frmEdit>(&registru);
            editor->FormLoad();
            editor->show();
        },
        {},
        [&] {
            std::vector<Sql> r{{"select * from taparate where nr_crt=?", {cheie}}};
            for (const editor::Camp& c : editor::campuri())
                if (c.fel == editor::Fel::Lista) r.push_back({QStringLiteral("select * from [%1]").arg(QLatin1String(c.tabel))});
            return r;
        },
        [&] { editor.reset(); });
    figura(bvmFig, "new bulletin (tool 401)", {}, [&] { unealta(401)->click(); }, {},
           [&] { return plus({{"SELECT * FROM TIncadrari WHERE Denumire = ? COLLATE TARVEX", {"x"}}}, lookups); }, [&] { bvm.Iesire(); });
    int salvate = 0;
    figura(
        bvmFig, "save a new bulletin (\"Existent\" refilled, register reloaded)",
        [&] {
            unealta(401)->click();
            bvm.txtNrBVM->setText(QStringLiteral("BENCH-%1").arg(++salvate));
            bvm.txtEtalon->setText(QString::fromUtf8("Etalon ţară"));
            bvm.txtSef->setText(QString::fromUtf8("Şef"));
            bvm.txtReprezNume->setText(QString::fromUtf8("Reprezentant"));
        },
        [&] { bvm.SalvareBVM(); }, [&] { return lista(403); },
        [&] {
            QVariantList linie;
            for (int c = 0; c < 31; ++c) linie << benchkit::textPlin("x", 20);
            QStringList semne(31, "?");
            return std::vector<Sql>{
                dupaNumar("SELECT Nr_crt FROM TBVM WHERE ", "BARE"),
                {"BEGIN"},
                {"INSERT INTO TBVM (Numar, Laborator, Autorizatie, Data, Departament, Utilizator, Client, Buc, denumire, "
                 "cod_intern, Interval, Clasa_precizie, Producator, NML, Etalon, Rezultat, Valabilitate, Cost, Sef, "
                 "loc_verif, Verificator, Reprezentant, data_predare, Poz_Lista, Total, TVA, Total_general, "
                 "Cost_total_cifre, CEC, Cont, BI) VALUES (" + semne.join(",") + ")",
                 linie},
                {"UPDATE TAparate SET Ultima_verificare = ?, Urmatoarea_verificare = ? WHERE Nr_crt = ?", {kAzi, kAzi, cheie}},
                {"ROLLBACK"},
                {numereBuletine()},
                {query3},
                pane};
        },
        [&] { bvm.Iesire(); });
    figura(bvmFig, "pick a bulletin in \"Existent\" (append the instrument)", {}, [&] { alege(403, existent); },
           [&] { return bvm.TabelBVM->Rows() - 1; },
           [&] { return plus({dupaNumar("SELECT * FROM TBVM WHERE ", existent, " ORDER BY Nr_crt")}, lookups); },
           [&] { bvm.Iesire(); });
    figura(bvmFig, "field list: \"Numar\" (its values listed)", {}, [&] { alege(402, "Numar"); }, [&] { return lista(404); },
           [] { return std::vector<Sql>{{numereBuletine()}}; }, {});
    figura(bvmFig, "search by \"Laborator\" (numbers listed)", [&] { alege(402, "Laborator"); },
           [&] { unealta(404)->enterText(laborator); },
           [&] { return lista(405); },
           [&] { return plus(cautare("Laborator", laborator), lookups); }, {});
    figura(bvmFig, "search by \"Rezultat\" Admis (most lines)", [&] { alege(402, "Rezultat"); },
           [&] { unealta(404)->enterText("Admis"); }, [&] { return lista(405); },
           [&] { return plus(cautare("Rezultat", "Admis"), lookups); },
           {});
    QString ales;
    figura(bvmFig, "pick a number in the search's list (405)", [&] {
               alege(402, "Laborator");
               unealta(404)->enterText(laborator);
           },
           [&] {
               ales = unealta(405)->listItem(unealta(405)->listCount() / 2);
               alege(405, ales);
           },
           [&] { return bvm.TabelBVM->Rows() - 1; },
           [&] {
               return plus({dupaNumar("SELECT * FROM TBVM WHERE Laborator = ? COLLATE TARVEX AND ", ales, " ORDER BY CAST(Numar AS TEXT) COLLATE TARVEX, Nr_crt", {laborator})},
                         lookups);
           },
           {});
    figura(bvmFig, "delete a bulletin line (lists refilled, bulletin shown again)",
           [&] {
               alege(402, "Numar");
               unealta(404)->enterText(existent);
               bvm.TabelBVM->setRow(1);
           },
           [&] { bvm.StergereLinieBVM(); }, [&] { return bvm.TabelBVM->Rows() - 1; },
           [&] {
               return plus({dupaNumar("SELECT Nr_crt FROM TBVM WHERE Nr_crt = ? AND ", existent, {}, {1}),
                          {"BEGIN"},
                          {"DELETE FROM TBVM WHERE Nr_crt = -1"},
                          {"COMMIT"},
                          {numereBuletine()},
                          dupaNumar("SELECT * FROM TBVM WHERE ", existent, " ORDER BY CAST(Numar AS TEXT) COLLATE TARVEX, Nr_crt")},
                         lookups);
           },
           [&] { bvm.Iesire(); });
    tabel("verification bulletins (best)", bvmFig, "entries");

    // Certificates, test reports, measurement bulletins.
    frmCE& ce = frmCE::instance();
    frmBM& bm = frmBM::instance();
    frmBM2& bm2 = frmBM2::instance();
    figura(alteFig, "certificate: new (tool 1030)", {}, [&] { unealta(1030)->click(); }, {},
           [] {
               return std::vector<Sql>{{"SELECT * FROM [TFirme constructoare]"}, {"SELECT * FROM TUtilizatori"},
                                       {"SELECT * FROM [TMetoda verificare]"},  {"SELECT * FROM [TNorma verificare]"},
                                       {"SELECT * FROM TVerificatori"},         {"SELECT * FROM TRezultate"}};
           },
           [&] { ce.Iesire(); });
    int certificateSalvate = 0;
    figura(
        alteFig, "certificate: save a new one",
        [&] {
            unealta(1030)->click();
            ce.txtNrCE->setText(QStringLiteral("CE-BENCH-%1").arg(++certificateSalvate));
            // The object as the user shortens it: the type and the domain
            // pre-filled at their full sizes exceed its column.
            ce.txtObiect->setText(QString::fromUtf8("Manometru 0-10 bar, oţel"));
        },
        [&] { ce.SalvareCE(); }, {},
        [&] {
            QVariantList rand;
            for (int c = 0; c < 17; ++c) rand << benchkit::textPlin("x", 40);
            QStringList semne(17, "?");
            return std::vector<Sql>{
                {"SELECT count(*) FROM TBCE WHERE Numar = ? COLLATE TARVEX", {"BARE"}},
                {"BEGIN"},
                {"INSERT INTO TBCE (Numar, Data, Obiect, Poz_Lista, Producator, Serie, Beneficiar, Comanda, Pagini, "
                 "Metoda, Norma, Conditii, Etaloane, Rezultate, Incertitudine, Verificator, Responsabil) VALUES (" +
                     semne.join(",") + ")",
                 rand},
                {"ROLLBACK"}};
        },
        [&] { ce.Iesire(); });
    figura(alteFig, "certificate: field list \"Numar\"", {}, [&] { alege(1031, "Numar"); }, [&] { return lista(1033); },
           [] { return std::vector<Sql>{{"SELECT DISTINCT Numar AS Camp FROM TBCE"}}; }, {});
    figura(alteFig, "certificate: field list \"Beneficiar\"", {}, [&] { alege(1031, "Beneficiar"); },
           [&] { return lista(1033); },
           [] { return std::vector<Sql>{{"SELECT DISTINCT Beneficiar AS Camp FROM TBCE"}}; }, {});
    figura(alteFig, "certificate: search by \"Beneficiar\" (numbers listed)", {},
           [&] { unealta(1033)->enterText(beneficiar); }, [&] { return lista(1032); },
           [&] { return std::vector<Sql>{{"SELECT * FROM TBCE WHERE Beneficiar = ? COLLATE TARVEX ORDER BY IdCE", {beneficiar}}}; }, {});
    // Each pick runs its search first: the pick's window, closed after it,
    // takes the search's number list with it.
    figura(alteFig, "certificate: pick a number in the list (1032)",
           [&] {
               alege(1031, "Beneficiar");
               unealta(1033)->enterText(beneficiar);
           },
           [&] {
               ales = unealta(1032)->listItem(unealta(1032)->listCount() / 2);
               alege(1032, ales);
           },
           {},
           [&] {
               return std::vector<Sql>{
                   {"SELECT * FROM TBCE WHERE Beneficiar = ? COLLATE TARVEX AND Numar = ? COLLATE TARVEX ORDER BY IdCE", {beneficiar, ales}}};
           },
           [&] { ce.Iesire(); });
    figura(alteFig, "test report: new (tool 1000)", {}, [&] { unealta(1000)->click(); }, {},
           [] { return std::vector<Sql>{{"SELECT * FROM TRezultate"}, {"SELECT * FROM [TMetoda verificare]"}}; },
           [&] { bm.Iesire(); });
    figura(alteFig, "test report: field list \"Numar\"", {}, [&] { alege(1001, "Numar"); }, [&] { return lista(1003); },
           [] { return std::vector<Sql>{{"SELECT DISTINCT Numar AS Camp FROM TBTestare"}}; }, {});
    figura(alteFig, "test report: search by \"Rezultat\" (numbers listed)",
           [&] { alege(1001, "Rezultat"); }, [&] { unealta(1003)->enterText(necorespunzator); },
           [&] { return lista(1002); },
           [&] {
               return std::vector<Sql>{
                   {"SELECT * FROM TBTestare WHERE Rezultat = ? COLLATE TARVEX ORDER BY Numar, NrCrt", {necorespunzator}}};
           },
           {});
    figura(alteFig, "test report: pick a number in the list (1002)",
           [&] {
               alege(1001, "Rezultat");
               unealta(1003)->enterText(necorespunzator);
           },
           [&] {
               ales = unealta(1002)->listItem(unealta(1002)->listCount() / 2);
               alege(1002, ales);
           },
           {},
           [&] {
               return std::vector<Sql>{{"SELECT * FROM TBTestare WHERE Rezultat = ? COLLATE TARVEX AND Numar = ? ORDER BY Numar, NrCrt",
                                        {necorespunzator, ales.toLongLong()}}};
           },
           [&] { bm.Iesire(); });
    figura(alteFig, "measurement bulletin: new (tool 1004)", {}, [&] { unealta(1004)->click(); }, {},
           [] { return std::vector<Sql>{{"SELECT Numar FROM TBM2 ORDER BY Numar"}}; }, [&] { bm2.cmdIesire_Click(); });
    figura(alteFig, "measurement bulletin: field list \"Numar\"", {}, [&] { alege(1005, "Numar"); },
           [&] { return lista(1007); },
           [] { return std::vector<Sql>{{"SELECT DISTINCT Numar AS Camp FROM TBM2"}}; }, {});
    figura(alteFig, "measurement bulletin: search listing every number",
           [&] { alege(1005, "Valabilitate_verificare"); }, [&] { unealta(1007)->enterText(valabilitate); },
           [&] { return lista(1006); },
           [&] {
               return std::vector<Sql>{
                   {"SELECT * FROM TBM2 WHERE Valabilitate_verificare = ? COLLATE TARVEX ORDER BY Numar, Nr_crt", {valabilitate}}};
           },
           {});
    figura(alteFig, "measurement bulletin: pick a number in the list (1006)",
           [&] {
               alege(1005, "Valabilitate_verificare");
               unealta(1007)->enterText(valabilitate);
           },
           [&] {
               ales = unealta(1006)->listItem(unealta(1006)->listCount() / 2);
               alege(1006, ales);
           },
           {},
           [&] {
               return std::vector<Sql>{
                   {"SELECT * FROM TBM2 WHERE Valabilitate_verificare = ? COLLATE TARVEX AND Numar = ? ORDER BY Numar, Nr_crt",
                    {valabilitate, ales.toLongLong()}}};
           },
           [&] { bm2.cmdIesire_Click(); });
    tabel("certificates, test reports, measurement bulletins (best)", alteFig, "entries");

    std::printf("\nmemory: resident %ld MB after start-up, %ld MB at the end\n", inainte / 1024, rssKb("VmRSS:") / 1024);
    std::printf("load while measuring: %s", QFile("/proc/loadavg").open(QIODevice::ReadOnly) ? "" : "?");
    {
        QFile l("/proc/loadavg");
        if (l.open(QIODevice::ReadOnly)) std::printf("%s", l.readAll().constData());
    }
    if (!raspunsuri->aratate.empty()) {
        std::printf("message boxes (answered by the bench):\n");
        for (const auto& [text, n] : raspunsuri->aratate) std::printf("  %dx %s\n", n, text.toUtf8().constData());
    }
    return 0;
}
