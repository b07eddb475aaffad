// Start-up through frmMain's load handler, with the other parts' steps
// recorded in place of their windows.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPixmap>
#include <QProgressDialog>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <string_view>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bulletins/bvmdata.h"
#include "certificates/certificat.h"
#include "dbfailures.h"
#include "fixtures.h"
#include "othercopy.h"
#include "platform/dao/dao.h"
#include "platform/runtime/filewriter.h"
#include "platform/runtime/textorder.h"
#include "shell/childwindow.h"
#include "shell/dbservices.h"
#include "shell/frmmain.h"
#include "shell/globals.h"
#include "shell/module1.h"
#include "shell/querytools.h"
#include "shell/startup.h"

namespace {

const QString kCaleImplicita = QStringLiteral("Cale salvare setata implicit!\r\nAnuntati responsabilul IT!");
const QString kSetariLipsa =
    QStringLiteral("Fisierul de setari lipseste!\r\nVa rugam sa configurati programul (meniul Actiuni-Optiuni)!");

class Startup : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        resetGlobals();
        Module1::Golire();
        saved_ = startupHooks();
        StartupHooks& h = startupHooks();
        h.loadCommandBar = [this] { steps_ << QStringLiteral("loadCommandBar"); };
        h.showSplashAndSummary = [this] {
            steps_ << QStringLiteral("showSplashAndSummary");
            // The column positions are ready before the splash, the dictionary is not.
            positionsBeforeSplash_ = Module1::PozitiiColoane[2];
            dictionaryBeforeSplash_ = Module1::CampuriAparate[1];
        };
        h.presetDateRange = [this] { steps_ << QStringLiteral("presetDateRange"); };
        h.fillCommandBarTools = [this] { steps_ << QStringLiteral("fillCommandBarTools"); };
        h.arrangeBands = [this] { steps_ << QStringLiteral("arrangeBands"); };
        h.showMainWindow = [this] { steps_ << QStringLiteral("showMainWindow"); };
        h.showRegister = [this] { steps_ << QStringLiteral("showRegister"); };
        h.completeCommandBarTools = [this] { steps_ << QStringLiteral("completeCommandBarTools"); };
        h.fillPlannerAutomatically = [this] { steps_ << QStringLiteral("fillPlannerAutomatically"); };
    }
    void TearDown() override {
        startupHooks() = saved_;
        resetGlobals();
        Module1::Golire();
        ProgramFolderTest::TearDown();
    }
    QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); }

    QStringList steps_;
    int16_t positionsBeforeSplash_ = -1;
    QString dictionaryBeforeSplash_ = QStringLiteral("unset");
    StartupHooks saved_;
};

const QStringList kAllSteps = {"loadCommandBar", "showSplashAndSummary", "presetDateRange", "fillCommandBarTools",
                               "arrangeBands", "showMainWindow", "showRegister", "completeCommandBarTools"};

}  // namespace

TEST_F(Startup, FirstStartInAFolderHoldingOnlyTheDatabase) {
    copyShippedDatabase();
    boxes().expect(kCaleImplicita).expect(kSetariLipsa);
    frmMain w;
    ASSERT_TRUE(w.Form_Load());

    // The warning first, then the error, each with its icon and title.
    ASSERT_EQ(boxes().shown().size(), 2u);
    EXPECT_EQ(boxes().shown()[0].buttons, vb::vbCritical);
    EXPECT_EQ(boxes().shown()[0].title, QStringLiteral("Atentie..."));
    EXPECT_EQ(boxes().shown()[1].buttons, vb::vbCritical);
    EXPECT_EQ(boxes().shown()[1].title, QStringLiteral("Eroare program..."));

    // coduri.cfg and cale_salvare.cfg are created byte for byte; setari.cfg is
    // not. Nothing is made beside the database.
    EXPECT_EQ(files(), (QStringList{"cale_salvare.cfg", "coduri.cfg", "tarv7.mdb"}));
    EXPECT_EQ(readFile(QStringLiteral("cale_salvare.cfg")), QByteArray("1\r\n\"c:\\\"\r\n"));
    EXPECT_EQ(readFile(QStringLiteral("coduri.cfg")),
              QByteArray("\"Fisa aparat\"\r\n\"QM-7.6-01-1\"\r\n\"Certificat etalonare\"\r\n\"QM-7.6-04-8\"\r\n"
                         "\"Raport testare metrologica\"\r\n\"QM-7.6-04-7\"\r\n"));

    // Every step in its order; the planner is not filled.
    EXPECT_EQ(steps_, kAllSteps);
    EXPECT_EQ(positionsBeforeSplash_, 7);
    EXPECT_EQ(dictionaryBeforeSplash_, QString());
    EXPECT_EQ(Module1::CampuriAparate[1], QStringLiteral("Nr_crt"));

    // The shared state start-up leaves behind.
    EXPECT_EQ(CoduriDocumente, (std::array<QString, 3>{"QM-7.6-01-1", "QM-7.6-04-8", "QM-7.6-04-7"}));
    EXPECT_EQ(CaleImplicita, 1);
    EXPECT_EQ(CaleSalvare, QStringLiteral("c:\\"));
    EXPECT_EQ(FisierHelp, QDir(folder()).filePath(QStringLiteral("help/tarvex.html")));
    EXPECT_EQ(Setari.PlanificareAutomata, 0);
    EXPECT_EQ(Setari.AfisareFunctionale, -1);
    EXPECT_EQ(OrderBy, QStringLiteral(" order by ["));
    EXPECT_EQ(SeparatorData, QStringLiteral("."));
    EXPECT_EQ(FiltruDataActiv, 0);
    EXPECT_EQ(FiltruGrupActiv, 0);
    EXPECT_EQ(CautareEditare, 0);
    EXPECT_EQ(NumarStart, 1);
    EXPECT_EQ(NumeUnitate, QString());
}

TEST_F(Startup, ConfiguredStartAsksNothingAndPlansAutomatically) {
    copyShippedDatabase();
    writeFile(QStringLiteral("cale_salvare.cfg"), "0\r\n\"/srv/copii\"\r\n");
    writeFile(QStringLiteral("coduri.cfg"), "\"a\"\r\n\"F\"\r\n\"b\"\r\n\"C\"\r\n\"c\"\r\n\"R\"\r\n");
    writeFile(QStringLiteral("setari.cfg"), QByteArray::fromHex("ffffffffffffffffffff00000000ffff0000"));
    writeFile(QStringLiteral("unitate.cfg"), "\"Laboratorul de metrologie\"\r\n");
    CautareEditare = -1;
    FiltruDataActiv = -1;
    FiltruGrupActiv = -1;
    frmMain w;
    ASSERT_TRUE(w.Form_Load());
    EXPECT_TRUE(boxes().shown().empty());
    EXPECT_EQ(steps_, kAllSteps + QStringList{"fillPlannerAutomatically"});
    EXPECT_EQ(CoduriDocumente[1], QStringLiteral("C"));
    EXPECT_EQ(Setari.ZileLucru[5], -1);
    EXPECT_EQ(Setari.ZileLucru[6], 0);
    EXPECT_EQ(NumeUnitate, QStringLiteral("Laboratorul de metrologie"));
    EXPECT_EQ(CautareEditare, 0);
    EXPECT_EQ(FiltruDataActiv, 0);
    EXPECT_EQ(FiltruGrupActiv, 0);
    EXPECT_EQ(readFile(QStringLiteral("cale_salvare.cfg")), QByteArray("0\r\n\"/srv/copii\"\r\n"));
}

TEST_F(Startup, ADatabaseThatCannotBeUsedEndsTheProgramWithAMessageNamingIt) {
    // Each failure: what the user reads after the line naming the file (a
    // Romanian sentence saying what happened and what to do, with no menu
    // the user could not reach as the program ends), and part of the
    // technical detail kept behind "Detalii tehnice".
    const QString copie = QStringLiteral(
                              "copiati in dosarul de date al programului, %1, cea mai recenta copie de siguranta a "
                              "bazei de date (fisierul *.md_ facut cu Fisier-Salvare baza de date) si redenumiti-o "
                              "tarv7.mdb. Apoi porniti din nou programul.")
                              .arg(QDir::toNativeSeparators(folder()));
    const QString lipsa =
        QStringLiteral("Fisierul nu exista. Daca baza de date a fost mutata, aduceti-o inapoi; altfel ") + copie;
    const QString deteriorat = QStringLiteral(
                                   "Fisierul este deteriorat sau nu este o baza de date a programului. Mutati-l in "
                                   "alt dosar (nu il stergeti, responsabilul IT il poate cerceta), apoi ") +
                               copie;
    const QString dosar =
        QStringLiteral("In locul fisierului se afla un dosar sau o legatura fara tinta. Mutati-l in alt loc, apoi ") +
        copie;
    // A file another program holds is waited for; "Renunta" ends the program.
    const QString ocupat = QStringLiteral(
        "Alt program lucreaza acum cu baza de date (poate alta copie a programului, care o aduce la zi pentru "
        "aceasta versiune, sau un program SQLite). Asteptati sa termine, apoi alegeti Reincearca. Renunta inchide "
        "programul.");
    std::unique_ptr<HeldDatabase> held;
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QString reason;
        const char* detail;
    } cases[] = {
        {"missing", [] {}, lipsa, "Could not find file"},
        {"not a database", [this] { writeFile(QStringLiteral("tarv7.mdb"), QByteArray(4096, 'x')); }, deteriorat,
         "Unrecognized database format"},
        {"empty file", [this] { writeFile(QStringLiteral("tarv7.mdb"), QByteArray()); }, deteriorat,
         "Unrecognized database format"},
        {"another program's database",
         [this] {
             sqlite3* db = nullptr;
             sqlite3_open(file(QStringLiteral("tarv7.mdb")).toUtf8().constData(), &db);
             sqlite3_exec(db, "CREATE TABLE Clienti (Id INTEGER)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         deteriorat, "Fisierul nu este o baza de date Tarvex"},
        {"no stored register query",
         [this] {
             copyShippedDatabase();
             sqlite3* db = nullptr;
             sqlite3_open(file(QStringLiteral("tarv7.mdb")).toUtf8().constData(), &db);
             sqlite3_exec(db, "DELETE FROM QueryDefs WHERE Name = 'Query3'", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         deteriorat, "Fisierul nu este o baza de date Tarvex"},
        {"damaged",
         [this] {
             copyShippedDatabase();
             DamageDatabase(file(QStringLiteral("tarv7.mdb")));
         },
         deteriorat, "malformed"},
        {"held by another copy of the program",
         [this, &held] {
             copyShippedDatabase();
             held = std::make_unique<HeldDatabase>(file(QStringLiteral("tarv7.mdb")));
         },
         ocupat, "database is locked"},
        {"a folder", [this] { QDir(folder()).mkdir(QStringLiteral("tarv7.mdb")); }, dosar, "Could not find file"},
    };
    const QString path = QDir::toNativeSeparators(file(QStringLiteral("tarv7.mdb")));
    writeFile(QStringLiteral("setari.cfg"), QByteArray(18, '\0'));
    writeFile(QStringLiteral("cale_salvare.cfg"), "0\r\n\"x\"\r\n");
    writeFile(QStringLiteral("coduri.cfg"), "\"a\"\r\n\"F\"\r\n\"b\"\r\n\"C\"\r\n\"c\"\r\n\"R\"\r\n");
    for (const Case& c : cases) {
        QDir(folder()).rmdir(QStringLiteral("tarv7.mdb"));
        QFile::remove(file(QStringLiteral("tarv7.mdb")));
        c.prepare();
        const QByteArray before = readFile(QStringLiteral("tarv7.mdb"));
        const QStringList filesBefore = files();
        steps_.clear();
        boxes().clear();
        const QString text = QStringLiteral("Nu se poate deschide baza de date ") + path + QStringLiteral("!\r\n") +
                             c.reason;
        boxes().expect(text, c.reason == ocupat ? vb::vbCancel : vb::vbOK);
        frmMain w;
        EXPECT_FALSE(w.Form_Load()) << c.name;
        ASSERT_EQ(boxes().shown().size(), 1u) << c.name;
        const MsgBoxCall& box = boxes().shown()[0];
        EXPECT_EQ(box.prompt, text) << c.name << ": " << box.prompt.toStdString();
        EXPECT_EQ(EnglishWords(box.prompt), QStringList()) << c.name;
        EXPECT_FALSE(box.prompt.contains(QStringLiteral("meniul"))) << c.name;
        EXPECT_TRUE(box.details.contains(QString::fromUtf8(c.detail))) << c.name << ": " << box.details.toStdString();
        // A file that another program holds is never called a foreign one.
        if (c.reason == ocupat) {
            EXPECT_FALSE(box.details.contains(QStringLiteral("Unrecognized"))) << box.details.toStdString();
        }
        EXPECT_EQ(box.buttons, c.reason == ocupat ? vb::vbRetryCancel | vb::vbExclamation : vb::vbCritical) << c.name;
        EXPECT_EQ(box.title, QStringLiteral("Eroare operare...")) << c.name;
        EXPECT_TRUE(boxes().unexpected().isEmpty()) << c.name << ": " << boxes().unexpected().join(u'|').toStdString();
        // Nothing after the check runs, and nothing is created or changed.
        EXPECT_EQ(steps_, QStringList{"loadCommandBar"}) << c.name;
        EXPECT_EQ(files(), filesBefore) << c.name;
        EXPECT_EQ(readFile(QStringLiteral("tarv7.mdb")), before) << c.name;
        held.reset();
    }
}

// A file that lacks a table or a column the program reads (a tool dropped
// it, an old copy put in place) is told at start-up, naming what it lacks
// and what to do, as a restore refuses such a copy; the program never goes
// on to fail at each read in the engine's words.
TEST_F(Startup, ADatabaseLackingATableOrAColumnOfTheProgramIsToldAtStartUp) {
    writeFile(QStringLiteral("setari.cfg"), QByteArray(18, '\0'));
    writeFile(QStringLiteral("cale_salvare.cfg"), "0\r\n\"x\"\r\n");
    writeFile(QStringLiteral("coduri.cfg"), "\"a\"\r\n\"F\"\r\n\"b\"\r\n\"C\"\r\n\"c\"\r\n\"R\"\r\n");
    const struct {
        const char* sql;
        const char* lipsa;
    } cazuri[] = {
        {"DROP INDEX TBVM_Numar; ALTER TABLE TBVM DROP COLUMN Numar;", "lipseste coloana Numar din TBVM."},
        {"DROP TABLE TBM2; ALTER TABLE TBCE DROP COLUMN Incertitudine;",
         "lipseste coloana Incertitudine din TBCE, tabelul TBM2."},
    };
    for (const auto& c : cazuri) {
        SCOPED_TRACE(c.sql);
        copyShippedDatabase();
        sqlite3* unealta = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(file(QStringLiteral("tarv7.mdb"))).constData(), &unealta), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(unealta, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(unealta);
        const QByteArray before = readFile(QStringLiteral("tarv7.mdb"));
        steps_.clear();
        boxes().clear();
        boxes().expect(QStringLiteral("Nu se poate deschide baza de date ") +
                       QDir::toNativeSeparators(file(QStringLiteral("tarv7.mdb"))) +
                       QStringLiteral("!\r\nFisierul nu are toate tabelele programului: ") + QString::fromLatin1(c.lipsa) +
                       QStringLiteral("\r\nMutati fisierul in alt dosar (nu il stergeti, responsabilul IT il poate "
                                      "cerceta), apoi copiati in dosarul de date al programului, ") +
                       QDir::toNativeSeparators(folder()) +
                       QStringLiteral(", cea mai recenta copie de siguranta a bazei de date (fisierul *.md_ facut cu "
                                      "Fisier-Salvare baza de date) si redenumiti-o tarv7.mdb. Apoi porniti din nou "
                                      "programul."));
        frmMain w;
        EXPECT_FALSE(w.Form_Load());
        EXPECT_EQ(boxes().shown().back().title, QStringLiteral("Eroare operare..."));
        EXPECT_TRUE(EnglishWords(boxes().shown().back().prompt).isEmpty());
        EXPECT_EQ(steps_, QStringList{"loadCommandBar"});
        EXPECT_EQ(readFile(QStringLiteral("tarv7.mdb")), before);
    }
}

TEST_F(Startup, MainWindowIsAnMdiFrame) {
    copyShippedDatabase();
    writeFile(QStringLiteral("setari.cfg"), QByteArray(18, '\0'));
    writeFile(QStringLiteral("cale_salvare.cfg"), "0\r\n\"x\"\r\n");
    {
        frmMain w;
        EXPECT_EQ(frmMain::instance(), &w);
        ASSERT_NE(w.mdiArea(), nullptr);
        EXPECT_EQ(w.centralWidget(), w.mdiArea());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Tarvex"));
        ASSERT_TRUE(w.Form_Load());
        w.resize(1024, 700);
        w.show();
        const QPixmap shot = w.grab();
        EXPECT_FALSE(shot.isNull());
        if (const QByteArray out = qgetenv("TARVEX_SCREENSHOT"); !out.isEmpty()) shot.save(QString::fromLocal8Bit(out));
        // Closing the main window closes its child windows (each is closed, not just hidden).
        QPointer<QMdiSubWindow> sub = w.mdiArea()->addSubWindow(new QWidget);
        sub->show();
        w.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(sub.isNull());
    }
    EXPECT_EQ(frmMain::instance(), nullptr);
}

TEST_F(Startup, TheFrameCaptionNamesTheActiveChildWindow) {
    frmMain w;
    w.show();
    auto* child = new QWidget;
    child->setWindowTitle(QStringLiteral("Registrul 'Aparate'"));
    QMdiSubWindow* sub = w.mdiArea()->addSubWindow(child);
    sub->showMaximized();
    w.mdiArea()->setActiveSubWindow(sub);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tarvex - [Registrul 'Aparate']"));
    child->setWindowTitle(QStringLiteral("Planificator lucrari"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tarvex - [Planificator lucrari]"));
    sub->close();
    delete sub;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tarvex"));
}

TEST_F(Startup, TheRegisterFillsTheFrameAgainWhenADocumentWindowCloses) {
    frmMain w;
    w.resize(1024, 700);
    w.show();
    QMdiArea* area = w.mdiArea();
    QWidget registru;
    QWidget document;
    QMdiSubWindow* locRegistru = nullptr;
    QMdiSubWindow* locDocument = nullptr;
    AfisareFereastraCopil(&registru, area, locRegistru);
    const QSize plin = area->viewport()->size();
    EXPECT_EQ(locRegistru->size(), plin);
    AfisareFereastraCopil(&document, area, locDocument);
    EXPECT_EQ(locDocument->size(), plin);
    // The document closes in both ways the windows use: hidden, or closed but kept.
    locDocument->hide();
    QCoreApplication::processEvents();
    EXPECT_TRUE(locRegistru->isVisible());
    EXPECT_EQ(locRegistru->size(), plin);
    AfisareFereastraCopil(&document, area, locDocument);
    locDocument->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(locRegistru->isVisible());
    EXPECT_EQ(locRegistru->size(), plin);
    area->removeSubWindow(&registru);
    area->removeSubWindow(&document);
}

TEST_F(Startup, ADatabaseLeftWithTheJournalOfAnInterruptedWriteIsRolledBackAndUsed) {
    // Catch a file in the middle of a large write: the database with half
    // its pages changed and the journal that undoes them.
    QTemporaryDir other;
    const QString source = QDir(other.path()).filePath(QStringLiteral("tarv7.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARVEX_SHIPPED_DB), source));
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(source.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA cache_size = 2; BEGIN; "
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                     "INSERT INTO TAparate (Cod_intern, Observatii) SELECT 'X' || i, printf('%.200c', 'o') FROM n;",
                 nullptr, nullptr, nullptr);
    ASSERT_TRUE(QFile::exists(source + QStringLiteral("-journal")));
    ASSERT_TRUE(QFile::copy(source, file(QStringLiteral("tarv7.mdb"))));
    ASSERT_TRUE(QFile::copy(source + QStringLiteral("-journal"), file(QStringLiteral("tarv7.mdb-journal"))));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    EXPECT_EQ(ProblemaBazaDate(file(QStringLiteral("tarv7.mdb"))).toStdString(), "");
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("tarv7.mdb-journal"))));
    ASSERT_EQ(sqlite3_open_v2(file(QStringLiteral("tarv7.mdb")).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM TAparate", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(Startup, TemporaryCopiesLeftByAKilledRestoreAreRemovedButNotThoseOfACopyStillWriting) {
    copyShippedDatabase();
    writeFile(QStringLiteral("cale_salvare.cfg"), "0\r\n\"/srv/copii\"\r\n");
    writeFile(QStringLiteral("coduri.cfg"), "\"a\"\r\n\"F\"\r\n\"b\"\r\n\"C\"\r\n\"c\"\r\n\"R\"\r\n");
    writeFile(QStringLiteral("setari.cfg"), QByteArray(18, '\0'));
    const QByteArray baza = readFile(QStringLiteral("tarv7.mdb"));

    // A restore killed in the middle of its copy.
    const pid_t copil = fork();
    ASSERT_GE(copil, 0);
    if (copil == 0) {
        FileWriter::Replacement copie(file(QStringLiteral("tarv7.mdb")));
        if (!copie.open()) copie.write(baza.left(baza.size() / 2));
        ::raise(SIGKILL);
        _exit(1);
    }
    int stare = 0;
    ASSERT_EQ(waitpid(copil, &stare, 0), copil);
    ASSERT_TRUE(WIFSIGNALED(stare));
    const QStringList ramase = QDir(folder()).entryList({QStringLiteral(".tarv7.mdb.*")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(ramase.size(), 1);
    // The journal its check of the copy was writing, and one left without its copy.
    writeFile(ramase[0] + QStringLiteral("-journal"), QByteArray(512, '\x11'));
    writeFile(QStringLiteral(".tarv7.mdb.Zz99Yy-journal"), QByteArray(512, '\x11'));
    // Another copy of the program saving its options at this moment, and
    // another one restoring, whose check writes its copy's journal.
    FileWriter::Replacement alta(file(QStringLiteral("setari.cfg")));
    ASSERT_FALSE(alta.open());
    FileWriter::Replacement restaurare(file(QStringLiteral("tarv7.mdb")));
    ASSERT_FALSE(restaurare.open());
    writeFile(QFileInfo(restaurare.temporaryPath()).fileName() + QStringLiteral("-journal"), "journal");
    writeFile(QStringLiteral(".profile.backup"), "not the program's");
    writeFile(QStringLiteral(".tarv7.mdb-journal.Ab12Cd"), "not a copy's");

    frmMain w;
    ASSERT_TRUE(w.Form_Load());
    EXPECT_FALSE(QFile::exists(file(ramase[0])));
    EXPECT_FALSE(QFile::exists(file(ramase[0] + QStringLiteral("-journal"))));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral(".tarv7.mdb.Zz99Yy-journal"))));
    EXPECT_TRUE(QFile::exists(alta.temporaryPath()));
    EXPECT_TRUE(QFile::exists(restaurare.temporaryPath()));
    EXPECT_TRUE(QFile::exists(restaurare.temporaryPath() + QStringLiteral("-journal")));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral(".profile.backup"))));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral(".tarv7.mdb-journal.Ab12Cd"))));
    EXPECT_EQ(readFile(QStringLiteral("tarv7.mdb")), baza);
}

// A repair killed before its copy is in leaves its work file "ntarv7.mdb"
// (and a write killed midway a journal beside it): start-up removes them,
// but not while another copy's repair is under way (it holds the database
// alone from before it makes the file until the file is in place).
TEST_F(Startup, TheWorkFilesOfAKilledRepairAreRemovedButNotThoseOfARepairUnderWay) {
    copyShippedDatabase();
    const QString baza = file(QStringLiteral("tarv7.mdb"));
    const QByteArray inainte = readFile(QStringLiteral("tarv7.mdb"));
    const QStringList lucru{QStringLiteral("ntarv7.mdb"), QStringLiteral("ntarv7.mdb-journal")};
    const auto ramase = [&] {
        QStringList r;
        for (const QString& f : lucru)
            if (QFile::exists(file(f))) r << f;
        return r;
    };

    // A repair killed as it begins to write the checked copy into the database.
    {
        OtherCopy reparare([&](OtherCopy&) {
            ServiciiBD::Reparare(baza, [](qint64, qint64 total) {
                if (total > 0) ::kill(::getpid(), SIGKILL);
                return true;
            });
            return 0;
        });
        EXPECT_EQ(reparare.wait(), -SIGKILL);
    }
    writeFile(QStringLiteral("ntarv7.mdb-journal"), QByteArray(512, '\x11'));
    ASSERT_EQ(ramase(), lucru);

    // Another copy's repair under way: its work file stays.
    const int asteptare = dao::busyTimeout();
    dao::setBusyTimeout(200);
    {
        OtherCopy alta([&](OtherCopy& me) {
            dao::ExclusiveUse::Refusal refuz{};
            const auto singur = dao::ExclusiveUse::take(baza, refuz);
            me.say(singur ? "taken" : "refused");
            me.await();
            return 0;
        });
        ASSERT_EQ(alta.hear(), "taken");
        StergereCopiiNeterminate();
        EXPECT_EQ(ramase(), lucru);
        alta.tell("done");
        EXPECT_EQ(alta.wait(), 0);
    }
    dao::setBusyTimeout(asteptare);

    StergereCopiiNeterminate();
    EXPECT_EQ(ramase(), QStringList());
    EXPECT_EQ(readFile(QStringLiteral("tarv7.mdb")), inainte);
}

namespace {

// The index on the bulletin numbers, as the file holds it: its statement
// when present.
QString indexNumere(const QString& path) {
    auto db = dao::Database::open(path);
    return db->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'TBVM'"))
        .toString();
}

// The one an earlier version made: on the number under NOCASE, ordered by
// whichever program wrote it last.
const QString kIndexAnterior = QStringLiteral("CREATE INDEX TBVM_Numar ON TBVM (Numar)");

}  // namespace

TEST_F(Startup, TheBulletinNumbersAreIndexedOnceWhileTheNumberListsKeepTheOrderTheNumbersWereWritten) {
    copyShippedDatabase();
    writeFile(QStringLiteral("cale_salvare.cfg"), "0\r\n\"/srv/copii\"\r\n");
    writeFile(QStringLiteral("setari.cfg"), QByteArray::fromHex("ffffffffffffffffffff00000000ffff0000"));
    const QString baza = file(QStringLiteral("tarv7.mdb"));
    // The shipped file has the index start-up makes.
    ASSERT_EQ(indexNumere(baza), bvm::IndexNumere());
    {
        // A file of an earlier version.
        auto db = dao::Database::open(baza);
        db->execute(QStringLiteral("DROP INDEX TBVM_Numar"));
        db->execute(kIndexAnterior);
        db->execute(QStringLiteral("DELETE FROM TBVM"));
        for (const char* n : {"B-2", "a-1", "", "B-2", "\u0218-3", "b-2", "A-1", "\u015e-3", "\u0102la", "\u0103LA"})
            db->execute(QStringLiteral("INSERT INTO TBVM (Numar) VALUES (?)"),
                        {*n ? QVariant(QString::fromUtf8(n)) : QVariant()});
    }
    {
        // Rebuilt since by another SQLite tool, in its own order.
        sqlite3* unealta = nullptr;
        ASSERT_EQ(sqlite3_open(baza.toUtf8().constData(), &unealta), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(unealta, "REINDEX", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(unealta);
    }
    // "Existent" lists each number once, as first written, in the order first written.
    const QStringList numere{QStringLiteral("B-2"), QStringLiteral("a-1"), QString::fromUtf8("\u0218-3"),
                             QString::fromUtf8("\u0102la")};
    EXPECT_EQ(Bara::CitireNumereBuletine().numere, numere);

    {
        frmMain w;
        ASSERT_TRUE(w.Form_Load());
    }
    EXPECT_EQ(indexNumere(baza), bvm::IndexNumere());

    auto db = dao::Database::open(baza);
    QString constatari;
    EXPECT_TRUE(db->integrityCheck(&constatari)) << constatari.toStdString();
    // A number looked up through the index, in any letter case and either form of Ș.
    const auto linii = [&](const QString& numar) { return bvm::CitireBuletin(*db, numar).size(); };
    EXPECT_EQ(linii(QStringLiteral("b-2")), 3u);
    EXPECT_EQ(linii(QString::fromUtf8("\u015f-3")), 2u);
    EXPECT_EQ(linii(QString::fromUtf8("\u0102LA")), 2u);
    // The same through the index, read on a thread of its own as after a save.
    Bara::PornireCitireNumereBuletine();
    EXPECT_EQ(Bara::NumereBuletineCitite().numere, numere);

    // A later start finds it there and changes nothing.
    const QByteArray inainte = readFile(QStringLiteral("tarv7.mdb"));
    {
        frmMain w;
        ASSERT_TRUE(w.Form_Load());
    }
    EXPECT_EQ(readFile(QStringLiteral("tarv7.mdb")), inainte);
}

// A file of an earlier version that another program holds through start-up
// cannot be brought over now: no work starts on it (its first save could
// fail on an index the earlier version kept in its own order). The box says
// why and what to do; "Reincearca" tries again, "Renunta" ends the program
// with the file as it was. Once the other program lets go, the next start
// brings it over.
TEST_F(Startup, AFileThatCannotBeBroughtOverNowIsNotWorkedOnUntilTheOtherProgramLetsGo) {
    copyShippedDatabase();
    {
        auto db = dao::Database::open(file(QStringLiteral("tarv7.mdb")));
        db->execute(QStringLiteral("DROP INDEX TBVM_Numar"));
        db->execute(kIndexAnterior);
    }
    writeFile(QStringLiteral("cale_salvare.cfg"), "0\r\n\"/srv/copii\"\r\n");
    writeFile(QStringLiteral("setari.cfg"), QByteArray::fromHex("ffffffffffffffffffff00000000ffff0000"));
    // Another program in the middle of a write holds the file.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file(QStringLiteral("tarv7.mdb")).toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE TAparate SET Observatii = 'x'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const int wait = dao::busyTimeout();
    dao::setBusyTimeout(100);
    const QString text =
        QStringLiteral("Baza de date ") + QDir::toNativeSeparators(file(QStringLiteral("tarv7.mdb"))) +
        QStringLiteral(" trebuie adusa la zi pentru aceasta versiune a programului inainte de lucru: indexurile ei, "
                       "scrise de o versiune anterioara, se refac o singura data. Acum nu se poate:\r\n") +
        dao::explain(dao::Error::Kind::Busy, QString()) +
        QStringLiteral("\r\nInchideti celelalte programe care lucreaza cu baza de date (alte copii ale programului, "
                       "programe SQLite), apoi alegeti Reincearca. Renunta inchide programul.");
    boxes().expect(text, vb::vbRetry).expect(text, vb::vbCancel);
    {
        frmMain w;
        EXPECT_FALSE(w.Form_Load());
    }
    dao::setBusyTimeout(wait);
    ASSERT_EQ(boxes().shown().size(), 2u);
    EXPECT_EQ(boxes().shown()[0].title, QStringLiteral("Eroare operare..."));
    EXPECT_EQ(boxes().shown()[0].buttons & 0xF, vb::vbRetryCancel);
    EXPECT_TRUE(EnglishWords(boxes().shown()[0].prompt).isEmpty());
    EXPECT_EQ(steps_, QStringList{"loadCommandBar"});
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(indexNumere(file(QStringLiteral("tarv7.mdb"))), kIndexAnterior);

    steps_.clear();
    {
        frmMain w;
        EXPECT_TRUE(w.Form_Load());
    }
    EXPECT_EQ(steps_, kAllSteps + QStringList{"fillPlannerAutomatically"});
    EXPECT_EQ(indexNumere(file(QStringLiteral("tarv7.mdb"))), bvm::IndexNumere());
}

namespace {

// How an earlier version of the program ordered texts under SQLite's name
// NOCASE, which it registered on its own connections: in its own order.
int ordineaVersiuniiAnterioare(void*, int la, const void* a, int lb, const void* b) {
    return TextOrder::compare(std::string_view(static_cast<const char*>(a), static_cast<size_t>(la)),
                              std::string_view(static_cast<const char*>(b), static_cast<size_t>(lb)));
}

// The file as an earlier version left it after a tool had indexed its text
// columns: the tool's indexes (a UNIQUE one among them) and the number's
// index written in that version's order, out of SQLite's own.
void fisierAnterior(const QString& baza) {
    sqlite3* veche = nullptr;
    ASSERT_EQ(sqlite3_open_v2(baza.toUtf8().constData(), &veche, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_create_collation_v2(veche, "NOCASE", SQLITE_UTF8, nullptr, ordineaVersiuniiAnterioare, nullptr);
    const char* const sql[] = {
        "DROP INDEX TBVM_Numar",
        "CREATE INDEX TBVM_Numar ON TBVM (Numar)",
        "CREATE INDEX ix_serie ON TBCE (Serie)",
        "CREATE UNIQUE INDEX ix_cod ON TAparate (Cod_intern, Nr_crt)",
        "CREATE INDEX ix_model ON TAparate (lower(Model) COLLATE NOCASE)",
    };
    for (const char* s : sql) EXPECT_EQ(sqlite3_exec(veche, s, nullptr, nullptr, nullptr), SQLITE_OK) << s;
    const char* const texte[] = {"Zeta", "ăla", "b-1", "Șubler", "Ţară", "abc", "ĂLA 2", "îi", "c", "ștanță"};
    int i = 0;
    for (const char* t : texte) {
        ++i;
        const QString text = QString::fromUtf8(t);
        const QString q = QStringLiteral("INSERT INTO TBCE (Numar, Serie) VALUES ('%1/2024', '%2'); "
                                         "INSERT INTO TAparate (Cod_intern, Model) VALUES ('%2', '%2'); "
                                         "INSERT INTO TBVM (Numar) VALUES ('%2')")
                              .arg(i)
                              .arg(text);
        EXPECT_EQ(sqlite3_exec(veche, q.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << t;
    }
    sqlite3_close(veche);
}

}  // namespace

// A file an earlier version wrote after a tool had indexed its text columns:
// every index on a text column is in that version's order, so SQLite's own
// check calls the file damaged, and the first save through such an index
// would fail as "deteriorat". Its first start with this version rebuilds
// them all once, in the same write that brings the number's index over (the
// tool's indexes stay, in SQLite's order); every save then goes through, and
// a later start changes nothing.
TEST_F(Startup, AnEarlierVersionsFileHasEveryIndexRebuiltOnceSoThatNoSaveFailsOnOne) {
    copyShippedDatabase();
    writeFile(QStringLiteral("cale_salvare.cfg"), "0\r\n\"/srv/copii\"\r\n");
    writeFile(QStringLiteral("setari.cfg"), QByteArray::fromHex("ffffffffffffffffffff00000000ffff0000"));
    const QString baza = file(QStringLiteral("tarv7.mdb"));
    ASSERT_NO_FATAL_FAILURE(fisierAnterior(baza));
    QString constatari;
    EXPECT_FALSE(dao::plainIntegrityCheck(baza, &constatari));

    // Without this version's start the first save fails on a tool's index.
    const QString copie = file(QStringLiteral("copie.mdb"));
    ASSERT_TRUE(QFile::copy(baza, copie));
    const auto salvari = [](const QString& cale) {
        auto db = dao::Database::open(cale);
        const qint64 id = db->scalar(QStringLiteral("SELECT IdCE FROM TBCE WHERE Numar = '2/2024' COLLATE TARVEX")).toLongLong();
        ce::Certificat c;
        c.Numar = QStringLiteral("2/2024");
        c.Serie = QString::fromUtf8("Ăla nouă");
        EXPECT_EQ(ce::Actualizare(*db, id, c), ce::Salvare::Salvat);
        db->execute(QStringLiteral("UPDATE TAparate SET Cod_intern = ?, Model = ? WHERE Cod_intern = ? COLLATE TARVEX"),
                    {QString::fromUtf8("Țară 2"), QString::fromUtf8("Țară 2"), QString::fromUtf8("ţară")});
        db->execute(QStringLiteral("DELETE FROM TAparate WHERE Cod_intern = ? COLLATE TARVEX"), {QStringLiteral("b-1")});
    };
    try {
        salvari(copie);
        ADD_FAILURE() << "the earlier file took the saves";
    } catch (const dao::Error& e) {
        EXPECT_EQ(e.kind(), dao::Error::Kind::Damaged) << e.detail().toStdString();
    }

    {
        frmMain w;
        ASSERT_TRUE(w.Form_Load());
    }
    EXPECT_TRUE(boxes().shown().empty());
    EXPECT_EQ(indexNumere(baza), bvm::IndexNumere());
    EXPECT_TRUE(dao::plainIntegrityCheck(baza, &constatari)) << constatari.toStdString();
    EXPECT_EQ(dao::Database::open(baza)
                  ->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('ix_serie', 'ix_cod', "
                                          "'ix_model')"))
                  .toInt(),
              3);
    ASSERT_NO_THROW(salvari(baza));
    EXPECT_TRUE(dao::plainIntegrityCheck(baza, &constatari)) << constatari.toStdString();
    EXPECT_EQ(dao::Database::open(baza)->scalar(QStringLiteral("SELECT count(*) FROM TBCE WHERE Serie = ? COLLATE TARVEX"),
                                                {QString::fromUtf8("Ăla nouă")}).toInt(),
              1);

    // Brought over once: a later start writes nothing.
    const QByteArray inainte = readFile(QStringLiteral("tarv7.mdb"));
    {
        frmMain w;
        ASSERT_TRUE(w.Form_Load());
    }
    EXPECT_EQ(readFile(QStringLiteral("tarv7.mdb")), inainte);
}

namespace {

// Boxes answered by a function of the test, which may act before it answers
// (let another program go, say), as the user does while a box waits.
class BoxesAnswered : public MessageService {
public:
    explicit BoxesAnswered(std::function<int(const MsgBoxCall&)> answer) : answer_(std::move(answer)) {}
    int show(const MsgBoxCall& call) override {
        shown.push_back(call);
        return answer_(call);
    }
    std::vector<MsgBoxCall> shown;

private:
    std::function<int(const MsgBoxCall&)> answer_;
};

// Catches the shows of start-up's box of the bringing over and what it says.
class ProgressWatch : public QObject {
public:
    std::function<void()> onShow;
    QStringList texts;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->objectName() == QLatin1String("AducereLaZi")) {
            if (auto* d = qobject_cast<QProgressDialog*>(o)) {
                texts << d->labelText();
                if (const QString poze = qEnvironmentVariable("TARVEX_SCREENSHOTS"); !poze.isEmpty())
                    d->grab().save(poze + QStringLiteral("/aducere-la-zi.png"));
            }
            if (onShow) std::exchange(onShow, nullptr)();
        }
        return false;
    }
};

}  // namespace

// The first start on an earlier version's file shows, in a box, that it
// brings the file over and how far it is (the indexes rebuilt, of how
// many). A second copy started meanwhile is not told to start again: it
// waits with "Reincearca"/"Renunta", both while the first one writes and
// while its write keeps the file to itself; once the first has finished,
// "Reincearca" goes on with nothing more to do.
TEST_F(Startup, TheFirstStartOnAnEarlierFileShowsHowFarItIsAndASecondCopyWaitsMeanwhile) {
    copyShippedDatabase();
    const QString baza = file(QStringLiteral("tarv7.mdb"));
    ASSERT_NO_FATAL_FAILURE(fisierAnterior(baza));
    const int indexuri = dao::Database::open(baza)
                             ->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index'"))
                             .toInt();
    const int wait = dao::busyTimeout();
    dao::setBusyTimeout(100);

    // The second copy starts while the first rebuilds: it finds the file
    // being written, and waits; its user gives up this time.
    ProgressWatch watch;
    qApp->installEventFilter(&watch);
    bool aDoua = false;
    watch.onShow = [&] {
        boxes().expectContaining(QStringLiteral(" trebuie adusa la zi pentru aceasta versiune"), vb::vbCancel);
        EXPECT_TRUE(BazaDatePornire(baza));
        EXPECT_FALSE(AducereLaZiBazaDate(baza));
        aDoua = true;
    };
    EXPECT_TRUE(AducereLaZiBazaDate(baza));
    qApp->removeEventFilter(&watch);
    EXPECT_TRUE(aDoua);
    ASSERT_EQ(watch.texts.size(), 1);
    EXPECT_EQ(watch.texts[0], QStringLiteral("Baza de date ") + QDir::toNativeSeparators(baza) +
                                  QStringLiteral(" se aduce la zi pentru aceasta versiune a programului (o singura "
                                                 "data): se refac indexurile ei, 0 din %1 gata.")
                                      .arg(indexuri));
    ASSERT_EQ(boxes().shown().size(), 1u);
    EXPECT_EQ(boxes().shown()[0].buttonSet(), vb::vbRetryCancel);
    EXPECT_EQ(indexNumere(baza), bvm::IndexNumere());
    QString constatari;
    EXPECT_TRUE(dao::plainIntegrityCheck(baza, &constatari)) << constatari.toStdString();

    // The first copy's write keeps the file to itself (a large file's): the
    // second copy's first look waits, "Reincearca" once it is done goes on.
    sqlite3* prima = nullptr;
    ASSERT_EQ(sqlite3_open(baza.toUtf8().constData(), &prima), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(prima, "BEGIN EXCLUSIVE; REINDEX", nullptr, nullptr, nullptr), SQLITE_OK);
    auto raspunsuri = std::make_shared<BoxesAnswered>([&](const MsgBoxCall&) {
        sqlite3_exec(prima, "COMMIT", nullptr, nullptr, nullptr);
        return vb::vbRetry;
    });
    const auto anterior = setMessageService(raspunsuri);
    const bool pornita = BazaDatePornire(baza) && AducereLaZiBazaDate(baza);
    setMessageService(anterior);
    sqlite3_close(prima);
    dao::setBusyTimeout(wait);
    EXPECT_TRUE(pornita);
    ASSERT_EQ(raspunsuri->shown.size(), 1u);
    const MsgBoxCall& box = raspunsuri->shown[0];
    EXPECT_EQ(box.prompt, NuSePoateDeschide(baza) + QStringLiteral("\r\n") +
                              QStringLiteral("Alt program lucreaza acum cu baza de date (poate alta copie a programului, "
                                             "care o aduce la zi pentru aceasta versiune, sau un program SQLite). "
                                             "Asteptati sa termine, apoi alegeti Reincearca. Renunta inchide "
                                             "programul."));
    EXPECT_EQ(box.buttonSet(), vb::vbRetryCancel);
    EXPECT_TRUE(EnglishWords(box.prompt).isEmpty());
}

// A copy of the earlier version that has the file open holds its lock on
// tarv7.mdb-lock: the new version does not rebuild the indexes under it but
// waits, saying so, until it is closed. The lock file an earlier version
// left behind, with nobody holding it, changes nothing.
TEST_F(Startup, ACopyOfTheEarlierVersionStillOpenOnTheFileIsWaitedFor) {
    copyShippedDatabase();
    const QString baza = file(QStringLiteral("tarv7.mdb"));
    ASSERT_NO_FATAL_FAILURE(fisierAnterior(baza));
    writeFile(QStringLiteral("tarv7.mdb-lock"), "5f1c2a\n");
    EXPECT_FALSE(VersiuneAnterioaraDeschisa(baza));
    // The earlier copy: a read lock on byte 1 while it has the database open.
    int veche = ::open(QFile::encodeName(file(QStringLiteral("tarv7.mdb-lock"))).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(veche, 0);
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 1;
    fl.l_len = 1;
    ASSERT_EQ(::fcntl(veche, F_OFD_SETLK, &fl), 0);
    EXPECT_TRUE(VersiuneAnterioaraDeschisa(baza));

    int runda = 0;
    auto cutii = std::make_shared<BoxesAnswered>([&](const MsgBoxCall&) {
        EXPECT_EQ(indexNumere(baza), kIndexAnterior);
        // The user closes the earlier version after the second box.
        if (++runda == 2) {
            ::close(veche);
            veche = -1;
        }
        return vb::vbRetry;
    });
    const auto anterior = setMessageService(cutii);
    const bool adusa = AducereLaZiBazaDate(baza);
    setMessageService(anterior);
    if (veche >= 0) ::close(veche);
    EXPECT_TRUE(adusa);
    ASSERT_EQ(cutii->shown.size(), 2u);
    const MsgBoxCall& box = cutii->shown[0];
    EXPECT_TRUE(box.prompt.contains(QStringLiteral("O copie a versiunii anterioare a programului lucreaza acum cu baza "
                                                   "de date")))
        << box.prompt.toStdString();
    EXPECT_TRUE(box.prompt.contains(QStringLiteral("nu o mai porniti pe aceasta baza de date")));
    EXPECT_EQ(box.buttonSet(), vb::vbRetryCancel);
    EXPECT_EQ(indexNumere(baza), bvm::IndexNumere());

    // "Renunta" ends the program with the file as it was.
    {
        auto db = dao::Database::open(baza);
        db->execute(QStringLiteral("DROP INDEX TBVM_Numar"));
        db->execute(kIndexAnterior);
    }
    writeFile(QStringLiteral("tarv7.mdb-lock"), "5f1c2a\n");
    veche = ::open(QFile::encodeName(file(QStringLiteral("tarv7.mdb-lock"))).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::fcntl(veche, F_OFD_SETLK, &fl), 0);
    boxes().expectContaining(QStringLiteral("O copie a versiunii anterioare"), vb::vbCancel);
    EXPECT_FALSE(AducereLaZiBazaDate(baza));
    ::close(veche);
    EXPECT_EQ(indexNumere(baza), kIndexAnterior);
}

