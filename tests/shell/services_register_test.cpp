// The database file services with the real register window: its database
// menu unloads it, the service runs on a file no connection holds, and the
// window comes back reloaded; the export writes the register shown.
#include <QAction>

#include "dbfailures.h"
#include "othercopy.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/ansi.h"
#include "register/tabelehooks.h"
#include "registerfixture.h"
#include "shell/dbservices.h"
#include "shell/dispatcher.h"
#include "shell/documentservices.h"
#include "shell/globals.h"
#include "shell/startup.h"

namespace {

class ServicesOnTheRegister : public RegisterWindowTest {
protected:
    void SetUp() override {
        RegisterWindowTest::SetUp();
        savedHooks_ = startupHooks();
        savedServices_ = documentServices();
        // As the program wires them.
        tabeleHooks().backupBD = [] { Module2::BackupBD(); };
        tabeleHooks().restaurareBD = [] { Module2::RestaurareBD(); };
        startupHooks().showRegister = [this] {
            ++shown_;
            window->Show();
        };
        documentServices().frmTabele.Unload = [this] { window->Unload(); };
    }
    void TearDown() override {
        startupHooks() = savedHooks_;
        documentServices() = savedServices_;
        RegisterWindowTest::TearDown();
    }
    static bool holds(const QList<QStringList>& lines, const QString& text) {
        for (const QStringList& l : lines)
            if (l.contains(text)) return true;
        return false;
    }
    // The export file's lines, each split at its TABs.
    QList<QStringList> linii(const QString& name) {
        QList<QStringList> out;
        const QString text = Ansi::decode(readFile(name));
        EXPECT_TRUE(text.endsWith("\r\n"));
        for (const QString& l : text.split("\r\n", Qt::SkipEmptyParts)) out << l.split('\t');
        return out;
    }

    int shown_ = 0;
    StartupHooks savedHooks_;
    DocumentServices savedServices_;
};

}  // namespace

TEST_F(ServicesOnTheRegister, ExportWritesTheInstrumentRegisterAsTheGridShowsIt) {
    frmTabele& w = fereastra();
    fileDialogs().answer(file("aparate.csv"));
    Module2::ExportTabel();
    const auto l = linii("aparate.csv");
    ASSERT_EQ(l.size(), w.Tabel().Rows());
    for (int r = 0; r < l.size(); ++r) {
        ASSERT_EQ(l[r].size(), 18) << r;
        for (int c = 0; c < 18; ++c) EXPECT_EQ(l[r][c], w.Tabel().TextMatrix(r, c)) << r << "," << c;
    }
    EXPECT_EQ(l[0][0], w.Tabel().TextMatrix(0, 0));
    EXPECT_TRUE(holds(l, "15.03.2024"));  // dates as the grid shows them
    EXPECT_TRUE(w.isLoaded());
    EXPECT_EQ(shown_, 0);

    // A lookup register: its own columns.
    w.mTabele_Click(4);
    fileDialogs().answer(file("departamente.csv"));
    Module2::ExportTabel();
    const auto d = linii("departamente.csv");
    ASSERT_EQ(d.size(), w.Tabel().Rows());
    for (const QStringList& rand : d) EXPECT_EQ(rand.size(), w.Tabel().Cols());
    EXPECT_TRUE(holds(d, "Atelier O'Brien"));
}

TEST_F(ServicesOnTheRegister, BackupAndRestoreFromTheMenuReloadTheWindow) {
    frmTabele& w = fereastra();
    w.mTabele_Click(4);  // departments shown
    fileDialogs().answer(file("copie.md_"));
    w.mBD(0)->trigger();
    // The database's content, read through SQLite.
    EXPECT_EQ(readFile("copie.md_").size(), readFile("tarv7.mdb").size());
    EXPECT_EQ(dao::Database::open(file("copie.md_"))->scalar("SELECT count(*) FROM TAparate").toInt(), 6);
    EXPECT_EQ(shown_, 1);
    ASSERT_TRUE(w.isLoaded());
    EXPECT_EQ(TabelCurent, "Query2");  // reloaded on the instrument register
    EXPECT_EQ(w.Tabel().Rows(), 7);

    db()->execute("DELETE FROM TAparate WHERE Nr_crt > 2");
    w.mTabele_Click(0);
    EXPECT_EQ(w.Tabel().Rows(), 3);

    fileDialogs().answer(file("copie.md_"));
    w.mBD(1)->trigger();
    EXPECT_EQ(shown_, 2);
    ASSERT_TRUE(w.isLoaded());
    EXPECT_EQ(w.Tabel().Rows(), 7);
    EXPECT_EQ(w.Tabel().Row(), 1);
}

TEST_F(ServicesOnTheRegister, RepairUnloadsTheWindowAndBringsItBackOnTheCompactedFile) {
    frmTabele& w = fereastra();
    db()->execute("DELETE FROM TAparate WHERE Nr_crt = 3");
    w.mTabele_Click(0);
    Module2::ReparareBD();
    EXPECT_EQ(shown_, 1);
    ASSERT_TRUE(w.isLoaded());
    EXPECT_EQ(w.Tabel().Rows(), 6);
    EXPECT_FALSE(QFile::exists(file("ntarv7.mdb")));
    EXPECT_TRUE(db()->integrityCheck());
}

// A repair refused for damage in the register's own table is one box: the
// register window, shown again, meets the same damage and says nothing more.
// A new bulletin asked for on that register reads it again and shows the
// database's failure, once; it never calls the instrument one of the
// laboratory's own standards, and no bulletin is begun.
TEST_F(ServicesOnTheRegister, ARepairRefusedForDamageIsOneBoxAndANewBulletinOnTheUnreadableRegisterShowsTheFailure) {
    frmTabele& w = fereastra();
    ASSERT_TRUE(w.RegistruIncarcat());
    // The register's table damaged in its one page.
    const int pagina = db()->scalar("PRAGMA page_size").toInt();
    const int radacina = db()->scalar("SELECT rootpage FROM sqlite_master WHERE name = 'TAparate'").toInt();
    const QByteArray bun = readFile("tarv7.mdb");
    QByteArray fisier = bun;
    for (int i = 0; i < 8; ++i) fisier[static_cast<qsizetype>(radacina - 1) * pagina + i] = '\0';
    writeFile("tarv7.mdb", fisier);

    boxes().expectContaining("Tabelul TAparate nu poate fi citit in intregime");
    Module2::ReparareBD();
    EXPECT_EQ(boxes().shown().size(), 1u);
    EXPECT_EQ(shown_, 1);
    ASSERT_TRUE(w.isLoaded());
    EXPECT_FALSE(w.RegistruIncarcat());
    EXPECT_EQ(readFile("tarv7.mdb"), fisier);

    int buletine = 0;
    documentServices().frmTabele.PanouCitit = [this] { return window->PanouCitit(); };
    documentServices().frmTabele.TabelAparat = [this](int r, int c) { return window->TabelAparat().TextMatrix(r, c); };
    documentServices().frmBVM.GenerareBVM = [&] { ++buletine; };
    boxes().expectContaining("Eroare la citirea bazei de date:");
    Bara::Comanda(401);
    ASSERT_EQ(boxes().shown().size(), 2u);
    EXPECT_FALSE(boxes().shown().back().prompt.contains("etaloane")) << boxes().shown().back().prompt.toStdString();
    EXPECT_EQ(buletine, 0);

    // The page mended (and the file's change counter moved on, as any write
    // through SQLite moves it): the same command reads the register again
    // and goes on.
    writeFile("tarv7.mdb", bun);
    db()->execute("PRAGMA user_version = 1");
    Bara::Comanda(401);
    EXPECT_EQ(boxes().shown().size(), 2u);
    EXPECT_TRUE(w.RegistruIncarcat());
    EXPECT_EQ(buletine, 1);
}

// Another program keeping the database in WAL mode, with commits not yet in
// the file: a repair goes through the WAL, keeps those commits, and the
// register comes back on them with no box; the program goes on reading and
// saving beside the other program.
TEST_F(ServicesOnTheRegister, WhileAnotherProgramKeepsTheDatabaseInWalModeARepairKeepsItsCommitsAndTheRegisterWorks) {
    frmTabele& w = fereastra();
    const int randuri = w.Tabel().Rows();
    OtherCopy unealta([&](OtherCopy& me) {
        return ToolAtWork(me, file("tarv7.mdb"),
                          "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; INSERT INTO TAparate (Tip_aparat, "
                          "Cod_intern, Stare_aparat) VALUES (1, 'W-1', 1);");
    });
    ASSERT_EQ(unealta.hear(), "ready");
    Module2::ReparareBD();
    EXPECT_TRUE(boxes().shown().empty());
    EXPECT_EQ(shown_, 1);
    ASSERT_TRUE(w.isLoaded());
    EXPECT_TRUE(w.RegistruIncarcat());
    EXPECT_EQ(w.Tabel().Rows(), randuri + 1);
    db()->execute("INSERT INTO TAparate (Tip_aparat, Cod_intern, Stare_aparat) VALUES (1, 'P-1', 1)");
    unealta.tell("go on");
    EXPECT_EQ(unealta.hear(), "done 0");
    EXPECT_EQ(unealta.wait(), 0);
    w.mTabele_Click(0);
    EXPECT_EQ(w.Tabel().Rows(), randuri + 2);
    EXPECT_TRUE(db()->integrityCheck());
}
