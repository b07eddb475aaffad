// Backup, restore, repair and export: the dialogs they ask, the messages,
// the files they leave, and a database that stays whole when they fail.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bulletins/bvmdata.h"
#include "dbfailures.h"
#include "diskfaults.h"
#include "fixtures.h"
#include "othercopy.h"
#include "platform/dao/dao.h"
#include "platform/grid/datacontrol.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/ansi.h"
#include "platform/runtime/filewriter.h"
#include "platform/runtime/programfolder.h"
#include "shell/dbservices.h"
#include "shell/documentservices.h"
#include "shell/numarbuletin.h"
#include "shell/startup.h"

namespace {

class DatabaseFiles : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        copyShippedDatabase();
        savedHooks_ = startupHooks();
        savedServices_ = documentServices();
        startupHooks().showRegister = [this] { steps_ << "show"; };
        documentServices().frmTabele.Unload = [this] { steps_ << "unload"; };
        QDir(folder()).mkdir("copii");
    }
    void TearDown() override {
        startupHooks() = savedHooks_;
        documentServices() = savedServices_;
        ProgramFolderTest::TearDown();
    }
    std::unique_ptr<dao::Database> db() { return dao::Database::open(file("tarv7.mdb")); }
    int instrumente() { return db()->scalar("SELECT count(*) FROM TAparate").toInt(); }
    // Lines of bulletins NR-0001 ... in one transaction.
    void adaugaLiniiBuletin(int n) {
        auto d = db();
        dao::Transaction tx = d->begin();
        for (int i = 1; i <= n; ++i)
            d->execute("INSERT INTO TBVM (Numar, Laborator) VALUES (?, 'Laborator presiune')",
                       {QStringLiteral("NR-%1").arg(i, 4, 10, QLatin1Char('0'))});
        tx.commit();
    }
    void adaugaAparate(int n) {
        auto d = db();
        for (int i = 0; i < n; ++i)
            d->execute("INSERT INTO TAparate (Tip_aparat, Cod_intern, Stare_aparat) VALUES (1, ?, 1)",
                       {QStringLiteral("S-%1").arg(i)});
    }
    // A program stopped in the middle of a write: a child process deletes
    // the register and writes a large table, then ends without commit or
    // close, leaving the journal beside tarv7.mdb and pages of the
    // unfinished write in the file.
    void lasaScriereNeterminata() {
    const QByteArray cale = QFile::encodeName(file("tarv7.mdb"));
    const pid_t copil = fork();
    ASSERT_GE(copil, 0);
    if (copil == 0) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(cale.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=DELETE; PRAGMA cache_size=2; BEGIN; DELETE FROM TAparate; "
                     "CREATE TABLE neterminat(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                     "WHERE i<500) INSERT INTO neterminat SELECT randomblob(2000) FROM n;",
                     nullptr, nullptr, nullptr);
        _exit(0);  // no commit, no close
    }
    int stare = 0;
    ASSERT_EQ(waitpid(copil, &stare, 0), copil);
    ASSERT_TRUE(QFile::exists(file("tarv7.mdb-journal")));
    }
    // A backup as an earlier version of the program made it, at `cale`: a
    // copy of `model` without the index of the bulletins' numbers (a restore
    // copies it beside the database to give it the index).
    void copieVersiuneAnterioara(const QString& model, const QString& cale) {
        QDir().mkpath(QFileInfo(cale).absolutePath());
        QFile::remove(cale);
        ASSERT_TRUE(QFile::copy(model, cale));
        sqlite3* unealta = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(cale).constData(), &unealta), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(unealta, "DROP INDEX TBVM_Numar", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(unealta);
    }
    // The files of the program folder (the work files must never stay).
    QStringList fisiere() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name); }
    const MsgBoxCall& box(std::size_t i) { return boxes().shown().at(i); }
    // The series another copy saved (savesInstruments: "C-<n>"), sorted.
    QStringList seriiSalvate() {
        auto rs = db()->openRecordset("SELECT Cod_intern FROM TAparate WHERE Cod_intern LIKE 'C-*'");
        QStringList found;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) found << rs->field(0).text();
        found.sort();
        return found;
    }

    // The one box of a refused restore from the backup `copie`, and of a
    // refused repair, saying why (`motiv`).
    QString refuzRestaurare(const QString& copie, const QString& motiv) const {
        return "Baza de date nu poate fi restaurata din fisierul " + QDir::toNativeSeparators(copie) + "!\r\n" + motiv +
               "\r\nBaza de date curenta a ramas neschimbata.";
    }
    static QString refuzReparare(const QString& motiv) {
        return "Baza de date nu a putut fi reparata!\r\n" + motiv + "\r\nFisierul tarv7.mdb a ramas neschimbat.";
    }

    QStringList steps_;
    StartupHooks savedHooks_;
    DocumentServices savedServices_;
};

}  // namespace

TEST_F(DatabaseFiles, BackupCopiesTheDatabaseThroughSqliteAndShowsTheRegister) {
    const QString copie = file("copii/luni.md_");
    writeFile("copii/luni.md_", "an older backup");
    adaugaAparate(3);
    fileDialogs().answer(copie);
    Module2::BackupBD();
    // The database's content, page for page: the same rows, a sound file in
    // rollback mode that a restore takes.
    EXPECT_EQ(readFile("copii/luni.md_").size(), readFile("tarv7.mdb").size());
    {
        auto b = dao::Database::open(copie);
        EXPECT_EQ(b->scalar("SELECT count(*) FROM TAparate").toInt(), 4);
        EXPECT_EQ(b->scalar("PRAGMA journal_mode").toString(), "delete");
    }
    EXPECT_EQ(ServiciiBD::VerificareRestaurare(copie), "");
    EXPECT_EQ(steps_, QStringList{"show"});
    ASSERT_EQ(fileDialogs().shown().size(), 1u);
    const FileDialogRequest& r = fileDialogs().shown()[0];
    EXPECT_EQ(r.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(r.title, "Salvare baza date curenta in fisier...");
    EXPECT_EQ(r.filter, "Backup baza date (*.md_)|*.md_");
    EXPECT_EQ(QDir(folder() + "/copii").entryList(QDir::Files | QDir::Hidden), QStringList{"luni.md_"});
}

TEST_F(DatabaseFiles, BackupOfADatabaseLeftHalfWrittenHoldsItAsItWasBeforeTheWrite) {
    // A program stopped in the middle of a write leaves its journal beside
    // the file, and pages of the unfinished write in it.
    ASSERT_NO_FATAL_FAILURE(lasaScriereNeterminata());

    fileDialogs().answer(file("copii/luni.md_"));
    Module2::BackupBD();
    // The copy, alone in its folder, is the database without the unfinished write.
    auto copie = dao::Database::open(file("copii/luni.md_"));
    EXPECT_EQ(copie->scalar("SELECT count(*) FROM TAparate").toInt(), 1);
    EXPECT_FALSE(copie->tableExists("neterminat"));
    QString constatari;
    EXPECT_TRUE(copie->integrityCheck(&constatari)) << constatari.toStdString();
    EXPECT_EQ(instrumente(), 1);
}

TEST_F(DatabaseFiles, BackupCancelledOrFailingLeavesNoFileAndTheDatabaseAsItWas) {
    const QByteArray before = readFile("tarv7.mdb");
    // Cancel: silent.
    fileDialogs().cancel();
    Module2::BackupBD();
    // A folder that does not exist, a name that is a folder.
    fileDialogs().answer(file("nu-exista/copie.md_")).answer(file("copii"));
    boxes()
        .expect("Eroare sistem: 'Fisierul copie.md_ nu a putut fi scris (dosarul nu exista); nu a fost creat niciun "
                "fisier. Alegeti un dosar care exista, apoi incercati din nou'.")
        .expect("Eroare sistem: 'Fisierul copii nu a putut fi scris (este un dosar); nu a fost creat niciun fisier. "
                "Verificati discul sau legatura la retea, sau alegeti alt dosar, apoi incercati din nou'.");
    Module2::BackupBD();
    Module2::BackupBD();
    EXPECT_EQ(box(0).title, "Eroare 76");
    EXPECT_EQ(box(0).buttons, vb::vbCritical);
    EXPECT_EQ(box(1).title, "Eroare 75");
    // No database to copy.
    QFile::rename(file("tarv7.mdb"), file("pastrat"));
    fileDialogs().answer(file("copii/x.md_"));
    boxes().expect("Eroare sistem: 'Fisierul tarv7.mdb nu a fost gasit'.");
    Module2::BackupBD();
    EXPECT_EQ(box(2).title, "Eroare 53");
    QFile::rename(file("pastrat"), file("tarv7.mdb"));

    EXPECT_EQ(steps_, (QStringList{"show", "show", "show", "show"}));
    EXPECT_EQ(readFile("tarv7.mdb"), before);
    EXPECT_TRUE(QDir(folder() + "/copii").isEmpty(QDir::Files | QDir::Hidden));
    EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
}

TEST_F(DatabaseFiles, RestorePutsTheBackupBackAndDropsTheOldJournal) {
    fileDialogs().answer(file("copii/b.md_"));
    Module2::BackupBD();
    const QByteArray copie = readFile("copii/b.md_");
    adaugaAparate(3);
    ASSERT_NE(readFile("tarv7.mdb"), copie);
    writeFile("tarv7.mdb-journal", "journal of the file replaced");
    steps_.clear();

    fileDialogs().answer(file("copii/b.md_"));
    Module2::RestaurareBD();
    // The backup's content, written into the database through SQLite.
    EXPECT_EQ(readFile("tarv7.mdb").size(), copie.size());
    EXPECT_EQ(instrumente(), 1);
    EXPECT_EQ(readFile("copii/b.md_"), copie);
    EXPECT_EQ(steps_, QStringList{"show"});
    EXPECT_EQ(fileDialogs().shown()[1].kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(fileDialogs().shown()[1].title, "Restaurare baza de date din fisier...");
    EXPECT_EQ(fileDialogs().shown()[1].filter, "Backup baza date (*.md_)|*.md_");
    EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
}

// The journal of a write interrupted in the database is played back into it
// (by SQLite, as the restore takes the database) before the restore does
// anything else: a restore that then fails leaves the database as it was
// before the unfinished write, whole.
TEST_F(DatabaseFiles, RestoreRollsBackTheOldJournalBeforeAnythingElse) {
    fileDialogs().answer(file("copii/b.md_"));
    Module2::BackupBD();
    copieVersiuneAnterioara(file("copii/b.md_"), file("copii/vechi.md_"));
    const QByteArray inainte = readFile("tarv7.mdb");
    struct Caz {
        const char* nume;
        const char* copie;
        std::function<void(DiskFaults&)> esec;
    } cazuri[] = {
        // The copy beside the database (of a backup of an earlier version) cannot be written.
        {"the copy beside the database", "copii/vechi.md_",
         [](DiskFaults&) { FileWriter::failAt(FileWriter::Step::Write, EIO); }},
        // The program's own backup, read where it lies: the new content's journal cannot be written.
        {"the journal of the new content", "copii/b.md_",
         [](DiskFaults& disc) { disc.fail(DiskFaults::Write, "/tarv7.mdb-journal", ENOSPC); }},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.nume);
        writeFile("tarv7.mdb", inainte);
        dao::forgetFiles();
        ASSERT_NO_FATAL_FAILURE(lasaScriereNeterminata());
        {
            DiskFaults disc;
            c.esec(disc);
            fileDialogs().answer(file(c.copie));
            boxes().expectContaining(QStringLiteral("Baza de date curenta a ramas neschimbata."));
            Module2::RestaurareBD();
        }
        EXPECT_FALSE(QFile::exists(file("tarv7.mdb-journal")));
        EXPECT_EQ(instrumente(), 1);
        EXPECT_FALSE(db()->tableExists("neterminat"));
        QString constatari;
        EXPECT_TRUE(db()->integrityCheck(&constatari)) << constatari.toStdString();
        EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
    }
}

TEST_F(DatabaseFiles, RestoreCancelledOrFromAMissingFileIsSilent) {
    const QByteArray before = readFile("tarv7.mdb");
    fileDialogs().cancel().answer(file("copii/nu-exista.md_"));
    Module2::RestaurareBD();
    Module2::RestaurareBD();
    EXPECT_EQ(readFile("tarv7.mdb"), before);
    EXPECT_EQ(steps_, (QStringList{"show", "show"}));
    EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
}

TEST_F(DatabaseFiles, RestoreRefusesAFileThatIsNoTarvexDatabase) {
    const QByteArray before = readFile("tarv7.mdb");
    // Text; an empty file; an SQLite database of something else; a damaged copy.
    writeFile("copii/text.md_", "not a database at all, just some text that is long enough to look like a file");
    writeFile("copii/gol.md_", "");
    {
        auto other = dao::Database::open(file("tarv7.mdb"));
        QFile::copy(file("tarv7.mdb"), file("copii/alta.md_"));
    }
    {
        auto alta = dao::Database::open(file("copii/alta.md_"));
        alta->execute("DROP TABLE QueryDefs");
    }
    QByteArray stricat = before;
    for (int i = 4096; i < stricat.size(); i += 7) stricat[i] = static_cast<char>(0xA5);
    writeFile("copii/stricat.md_", stricat);

    for (const char* name : {"text.md_", "gol.md_", "alta.md_", "stricat.md_"}) {
        SCOPED_TRACE(name);
        fileDialogs().answer(file(QStringLiteral("copii/") + name));
        boxes().expectContaining(QStringLiteral("Baza de date curenta a ramas neschimbata."));
        Module2::RestaurareBD();
        EXPECT_TRUE(boxes().shown().back().prompt.contains(name));
        // The copy is checked under a temporary name the user never chose: never shown.
        EXPECT_FALSE(boxes().shown().back().prompt.contains(QStringLiteral(".tarv7.mdb.")))
            << boxes().shown().back().prompt.toStdString();
        EXPECT_EQ(boxes().shown().back().title, "Eroare operare...");
        EXPECT_EQ(EnglishWords(boxes().shown().back().prompt), QStringList());
        // The menu of a repair acts on the database, not on the backup:
        // another backup is what to choose.
        EXPECT_FALSE(boxes().shown().back().prompt.contains(QStringLiteral("Reparare"))) << boxes().shown().back().prompt.toStdString();
        EXPECT_TRUE(boxes().shown().back().prompt.contains(QStringLiteral("Alegeti alta copie de siguranta.")))
            << boxes().shown().back().prompt.toStdString();
        EXPECT_EQ(readFile("tarv7.mdb"), before);
        EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
    }
    EXPECT_EQ(steps_.size(), 4);
}

TEST_F(DatabaseFiles, RepairCompactsInPlaceAndKeepsEveryRow) {
    adaugaAparate(200);
    db()->execute("DELETE FROM TAparate WHERE Nr_crt > 50");
    const qint64 before = QFileInfo(file("tarv7.mdb")).size();
    // A work file left by an earlier run is of no use and goes.
    writeFile("ntarv7.mdb", "left over");
    Module2::ReparareBD();
    EXPECT_EQ(steps_, (QStringList{"unload", "show"}));
    EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
    EXPECT_LT(QFileInfo(file("tarv7.mdb")).size(), before);
    EXPECT_EQ(instrumente(), 50);
    EXPECT_TRUE(db()->integrityCheck());
    EXPECT_EQ(ProblemaBazaDate(file("tarv7.mdb")), "");
}

TEST_F(DatabaseFiles, RepairThatCannotWorkLeavesTheDatabaseAsItWas) {
    // Not a database: nothing to compact.
    writeFile("tarv7.mdb", QByteArray(8192, 'x'));
    boxes().expectContaining("Fisierul tarv7.mdb a ramas neschimbat.");
    Module2::ReparareBD();
    EXPECT_EQ(readFile("tarv7.mdb"), QByteArray(8192, 'x'));
    EXPECT_EQ(box(0).title, "Eroare operare...");
    EXPECT_TRUE(box(0).prompt.startsWith("Baza de date nu a putut fi reparata!"));

    // A work file that cannot be removed (a folder with something in it).
    copyShippedDatabase();
    const QByteArray before = readFile("tarv7.mdb");
    QDir(folder()).mkpath("ntarv7.mdb/ceva");
    boxes().expectContaining("ntarv7.mdb");
    Module2::ReparareBD();
    EXPECT_EQ(readFile("tarv7.mdb"), before);
    EXPECT_EQ(steps_, (QStringList{"unload", "show", "unload", "show"}));
    QDir(file("ntarv7.mdb")).removeRecursively();

    // No database at all: reported, and nothing is created.
    QFile::remove(file("tarv7.mdb"));
    boxes().expectContaining("nu exista");
    Module2::ReparareBD();
    EXPECT_TRUE(fisiere().isEmpty());
}

TEST_F(DatabaseFiles, ExportWritesTabSeparatedWindows1250LinesOfTheGrid) {
    FlexGrid grid;
    grid.setCols(3);
    grid.setRows(6);
    const QStringList antet{"Departament", "Denumire", "Observatii"};
    for (int c = 0; c < 3; ++c) grid.setTextMatrix(0, c, antet[c]);
    const QStringList nume{"Producție", "Calitate", "Atelier O'Brien", "", "Țesătorie"};
    for (int r = 1; r <= 5; ++r) {
        grid.setTextMatrix(r, 0, QString::number(r));
        grid.setTextMatrix(r, 1, nume[r - 1]);
        grid.setTextMatrix(r, 2, r == 2 ? "15.03.2024" : "");
    }
    fileDialogs().answer(file("copii/dep.csv"));
    Module2::ExportTabel(grid);
    const QByteArray expected = Ansi::encode(
        "Departament\tDenumire\tObservatii\r\n"
        "1\tProducție\t\r\n"
        "2\tCalitate\t15.03.2024\r\n"
        "3\tAtelier O'Brien\t\r\n"
        "4\t\t\r\n"
        "5\tȚesătorie\t\r\n");
    EXPECT_EQ(readFile("copii/dep.csv"), expected);
    EXPECT_EQ(expected.count('\n'), 6);
    EXPECT_TRUE(expected.contains("Produc\xfeie"));  // ț in Windows-1250
    const FileDialogRequest& r = fileDialogs().shown()[0];
    EXPECT_EQ(r.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(r.title, "Export in fisier...");
    EXPECT_EQ(r.filter, "CSV (*.csv)|*.csv");
    // The export does not touch the register window.
    EXPECT_TRUE(steps_.isEmpty());

    // Again to the same name: replaced whole.
    grid.setRows(2);
    fileDialogs().answer(file("copii/dep.csv"));
    Module2::ExportTabel(grid);
    EXPECT_EQ(readFile("copii/dep.csv"), Ansi::encode("Departament\tDenumire\tObservatii\r\n1\tProducție\t\r\n"));
}

TEST_F(DatabaseFiles, ExportCancelledWritesNothingAndAFailureIsReported) {
    FlexGrid grid;
    grid.setCols(1);
    grid.setRows(1);
    fileDialogs().cancel().answer(file("nu-exista/x.csv"));
    boxes().expect("Eroare sistem: 'Fisierul x.csv nu a putut fi scris (dosarul nu exista); nu a fost creat niciun fisier'.");
    Module2::ExportTabel(grid);
    Module2::ExportTabel(grid);
    EXPECT_EQ(box(0).title, "Eroare 76");
    EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
    // The database itself, under its name or another way to it, is refused
    // as a file in use and stays as it was.
    const QByteArray baza = readFile("tarv7.mdb");
    ASSERT_TRUE(QFile::link(file("tarv7.mdb"), file("copii/legatura.csv")));
    for (const QString& cale : {file("tarv7.mdb"), file("copii/../tarv7.mdb"), file("copii/legatura.csv"),
                                file("tarv7.mdb-journal")}) {
        SCOPED_TRACE(cale.toStdString());
        fileDialogs().answer(cale);
        boxes().expectContaining("(este baza de date, deschisa de program); fisierul anterior a ramas neschimbat'.");
        Module2::ExportTabel(grid);
        EXPECT_EQ(boxes().shown().back().title, "Eroare 70");
        EXPECT_EQ(readFile("tarv7.mdb"), baza);
        EXPECT_FALSE(QFile::exists(file("tarv7.mdb-journal")));
    }
    EXPECT_EQ(instrumente(), 1);
    // Without a register window the command does nothing.
    Module2::ExportTabel();
}

namespace {

struct stat stareFisier(const QString& cale) {
    struct stat st {};
    ::stat(QFile::encodeName(cale).constData(), &st);
    return st;
}

}  // namespace

TEST_F(DatabaseFiles, OnAFullDiskTheBackupExportAndRestoreKeepEveryOldFile) {
    const QByteArray baza = readFile("tarv7.mdb");
    writeFile("copii/luni.md_", "an older backup");
    writeFile("copii/dep.csv", "an older export");

    // Backup: the copy fails half-way, as SQLite writes it or as it is
    // synced. The box says what to do.
    const QString plin = QStringLiteral(
        "Eroare sistem: 'Fisierul luni.md_ nu a putut fi scris (discul este plin); fisierul anterior a ramas "
        "neschimbat. Eliberati spatiu pe acel disc sau alegeti alt dosar, apoi incercati din nou'.");
    {
        DiskFaults disc;
        disc.fail(DiskFaults::Write, ".luni.md_.*", ENOSPC, DiskFaults::kAlways, 2);
        fileDialogs().answer(file("copii/luni.md_"));
        boxes().expect(plin);
        Module2::BackupBD();
    }
    FileWriter::failAt(FileWriter::Step::Sync, ENOSPC);
    fileDialogs().answer(file("copii/luni.md_"));
    boxes().expect(plin);
    Module2::BackupBD();
    ASSERT_EQ(boxes().shown().size(), 2u);
    for (const MsgBoxCall& b : boxes().shown()) EXPECT_EQ(b.title, "Eroare 61");
    EXPECT_EQ(readFile("copii/luni.md_"), "an older backup");
    EXPECT_EQ(QDir(folder() + "/copii").entryList(QDir::Files | QDir::Hidden), (QStringList{"dep.csv", "luni.md_"}));
    boxes().clear();

    // Export of a small table: the bytes fit any buffer, the sync fails.
    FlexGrid grid;
    grid.setCols(2);
    grid.setRows(2);
    FileWriter::failAt(FileWriter::Step::Sync, ENOSPC);
    fileDialogs().answer(file("copii/dep.csv"));
    boxes().expect("Eroare sistem: 'Fisierul dep.csv nu a putut fi scris (discul este plin); "
                   "fisierul anterior a ramas neschimbat'.");
    Module2::ExportTabel(grid);
    EXPECT_EQ(box(0).title, "Eroare 61");
    EXPECT_EQ(readFile("copii/dep.csv"), "an older export");

    // Restore: a sound backup that the disk has no room for, beside the
    // database (a backup of an earlier version is copied there) or in the
    // database's own journal (the program's own backup too, read where it
    // lies).
    QFile::copy(file("tarv7.mdb"), file("copii/bun.md_"));
    copieVersiuneAnterioara(file("tarv7.mdb"), file("copii/vechi.md_"));
    adaugaAparate(2);
    const QByteArray acum = readFile("tarv7.mdb");
    const auto restaurare = [&](const char* copie, const QString& motiv) {
        SCOPED_TRACE(copie);
        fileDialogs().answer(file(copie));
        boxes().expect(refuzRestaurare(file(copie), motiv));
        Module2::RestaurareBD();
        EXPECT_EQ(readFile("tarv7.mdb"), acum);
        EXPECT_EQ(instrumente(), 3);
        EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
    };
    FileWriter::failAt(FileWriter::Step::Write, ENOSPC);
    restaurare("copii/vechi.md_",
               "Fisierul tarv7.mdb nu poate fi inlocuit (discul este plin). Eliberati spatiu pe disc si incercati din nou.");
    DiskFaults disc;
    disc.fail(DiskFaults::Write, "/tarv7.mdb-journal", ENOSPC);
    for (const char* copie : {"copii/vechi.md_", "copii/bun.md_"})
        restaurare(copie, "Nu mai este loc pe disc pentru baza de date. Eliberati spatiu pe disc (sau, daca s-a atins "
                          "cota de spatiu a utilizatorului, cereti responsabilului IT o cota mai mare) si incercati din "
                          "nou.");
}

TEST_F(DatabaseFiles, RepairAndRestoreKeepTheDatabasesModeAndGroup) {
    const gid_t grup = otherGroup();
    const QByteArray cale = QFile::encodeName(file("tarv7.mdb"));
    if (grup == ::getegid() || ::chown(cale.constData(), -1, grup) != 0) GTEST_SKIP() << "no second group to give the file";
    ASSERT_EQ(::chmod(cale.constData(), 0664), 0);
    fileDialogs().answer(file("copii/b.md_"));
    Module2::BackupBD();
    ASSERT_EQ(::chmod(QFile::encodeName(file("copii/b.md_")).constData(), 0600), 0);

    adaugaAparate(20);
    Module2::ReparareBD();
    EXPECT_EQ(instrumente(), 21);
    EXPECT_EQ(stareFisier(file("tarv7.mdb")).st_mode & 07777, 0664u);
    EXPECT_EQ(stareFisier(file("tarv7.mdb")).st_gid, grup);

    // The restored database is the laboratory's file: its mode and group,
    // not the backup copy's.
    fileDialogs().answer(file("copii/b.md_"));
    Module2::RestaurareBD();
    EXPECT_EQ(instrumente(), 1);
    EXPECT_EQ(stareFisier(file("tarv7.mdb")).st_mode & 07777, 0664u);
    EXPECT_EQ(stareFisier(file("tarv7.mdb")).st_gid, grup);
    EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
}

TEST_F(DatabaseFiles, AReadOnlyDatabaseIsNeitherRepairedNorRestored) {
    fileDialogs().answer(file("copii/b.md_"));
    Module2::BackupBD();
    adaugaAparate(2);
    const QByteArray cale = QFile::encodeName(file("tarv7.mdb"));
    ASSERT_EQ(::chmod(cale.constData(), 0444), 0);
    const QByteArray before = readFile("tarv7.mdb");

    // Each refusal says what to do, under "Eroare operare...".
    const QString motiv = QStringLiteral(
        "Fisierul tarv7.mdb nu poate fi inlocuit (este numai pentru citire). Cereti responsabilului IT drept de "
        "scriere la fisier, la dosarul lui si pe disc, si incercati din nou.");
    boxes().expect(refuzReparare(motiv));
    Module2::ReparareBD();
    fileDialogs().answer(file("copii/b.md_"));
    boxes().expect(refuzRestaurare(file("copii/b.md_"), motiv));
    Module2::RestaurareBD();
    for (const MsgBoxCall& b : boxes().shown()) EXPECT_EQ(b.title, QStringLiteral("Eroare operare..."));
    EXPECT_EQ(readFile("tarv7.mdb"), before);
    EXPECT_EQ(stareFisier(file("tarv7.mdb")).st_mode & 07777, 0444u);
    EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
}

TEST_F(DatabaseFiles, RestoreRefusesABackupLackingATableOrAColumnOfTheProgram) {
    const QByteArray before = readFile("tarv7.mdb");
    struct Caz {
        const char* nume;
        const char* sql;
        const char* lipsa;
    } cazuri[] = {
        {"fara-tbvm.md_", "DROP TABLE TBVM", "lipseste tabelul TBVM."},
        {"fara-coloana.md_", "ALTER TABLE TBCE DROP COLUMN Incertitudine", "lipseste coloana Incertitudine din TBCE."},
        // Only the instruments and the stored queries, as an old copy may be.
        {"doar-aparate.md_",
         "DROP TABLE TBVM;DROP TABLE TBCE;DROP TABLE TBTestare;DROP TABLE TBM2;DROP TABLE TBReparatii;DROP TABLE tScheduler",
         "lipseste tabelul TBVM, tabelul TBCE, tabelul TBTestare, tabelul TBM2, tabelul TBReparatii si inca 1."},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.nume);
        ASSERT_TRUE(QFile::copy(file("tarv7.mdb"), file(QStringLiteral("copii/") + c.nume)));
        auto copie = dao::Database::open(file(QStringLiteral("copii/") + c.nume));
        for (const QString& sql : QString::fromLatin1(c.sql).split(QLatin1Char(';'))) copie->execute(sql);
        copie.reset();
        fileDialogs().answer(file(QStringLiteral("copii/") + c.nume));
        boxes().expect(refuzRestaurare(file(QStringLiteral("copii/") + c.nume),
                                       "Fisierul nu are toate tabelele programului: " + QString::fromLatin1(c.lipsa) +
                                           " Alegeti alta copie de siguranta."));
        Module2::RestaurareBD();
        EXPECT_EQ(readFile("tarv7.mdb"), before);
        EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
    }
    // Tables of its own besides the program's (a work table left behind) do not matter.
    ASSERT_TRUE(QFile::copy(file("tarv7.mdb"), file("copii/cu-tfin.md_")));
    dao::Database::open(file("copii/cu-tfin.md_"))->execute("CREATE TABLE TFin (Data DATE)");
    fileDialogs().answer(file("copii/cu-tfin.md_"));
    Module2::RestaurareBD();
    EXPECT_TRUE(db()->tableExists("TFin"));
}

// A backup as an earlier version or another SQLite tool may leave it: with
// the earlier index of the bulletin numbers (under NOCASE, rebuilt by a tool
// in its own order, which the program's comparison calls damaged), or with
// none. The restore takes each and puts it in place with the program's own
// index, which a tool finds sound; a repair brings such a file over too.
TEST_F(DatabaseFiles, RestoreAndRepairBringABackupOfAnEarlierVersionOverToTheNumbersIndex) {
    ASSERT_TRUE(QFile::copy(file("tarv7.mdb"), file("livrata.mdb")));
    const auto pregateste = [&](const QString& cale, const char* index) {
        QFile::remove(cale);
        ASSERT_TRUE(QFile::copy(file("livrata.mdb"), cale));
        // A database put in place by hand is met as by a program started after it.
        dao::forgetFiles();
        {
            auto d = dao::Database::open(cale);
            d->execute("DROP INDEX TBVM_Numar");
            if (*index) d->execute(QString::fromLatin1(index));
            for (const char* n : {"\u0218apte", "b-2", "\u015eAPTE", "\u0102la", "B-2", "\u0103LA"})
                d->execute("INSERT INTO TBVM (Numar) VALUES (?)", {QString::fromUtf8(n)});
        }
        sqlite3* unealta = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(cale).constData(), &unealta), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(unealta, "REINDEX", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(unealta);
    };
    // As a tool finds the database, and as the program reads it.
    const auto verifica = [&] {
        sqlite3* unealta = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(file("tarv7.mdb")).constData(), &unealta), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(unealta, "PRAGMA integrity_check", -1, &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
        sqlite3_finalize(st);
        sqlite3_close(unealta);
        auto d = db();
        EXPECT_EQ(d->scalar("SELECT sql FROM sqlite_master WHERE name = 'TBVM_Numar'").toString(), bvm::IndexNumere());
        EXPECT_EQ(bvm::CitireBuletin(*d, QString::fromUtf8("\u015fapte")).size(), 2u);
        EXPECT_EQ(bvm::CitireBuletin(*d, QString::fromUtf8("\u0102LA")).size(), 2u);
        EXPECT_EQ(bvm::NumereBuletine(*d),
                  (QStringList{QString::fromUtf8("\u0218apte"), "b-2", QString::fromUtf8("\u0102la")}));
    };
    for (const char* index : {"CREATE INDEX TBVM_Numar ON TBVM (Numar)", ""}) {
        SCOPED_TRACE(index);
        const QString copie = file(QStringLiteral("copii/%1.md_").arg(*index ? "anterior" : "fara-index"));
        pregateste(copie, index);
        const QByteArray salvata = readFile(copie);
        fileDialogs().answer(copie);
        Module2::RestaurareBD();
        verifica();
        EXPECT_EQ(readFile(copie), salvata);  // the backup itself stays as it was
        EXPECT_EQ(fisiere(), (QStringList{"livrata.mdb", "tarv7.mdb"}));
    }

    pregateste(file("tarv7.mdb"), "CREATE INDEX TBVM_Numar ON TBVM (Numar)");
    Module2::ReparareBD();
    verifica();
    EXPECT_EQ(fisiere(), (QStringList{"livrata.mdb", "tarv7.mdb"}));
}

// ---- Several copies of the program on one database ---------------------------------

namespace {

// Another copy of the program saving instruments one after the other, as
// the record editor does (open, one transaction, close), or through the one
// connection it keeps open (as its register window keeps one), until it has
// made `saves` or is refused. It says "saved <series>" for every save it
// reports done, "refused <kind>" with the message, once, when the database
// refuses one, and "end" after the last (then, keeping the database open,
// waits to be told to go).
int savesInstruments(OtherCopy& me, const QString& path, bool keepsItOpen = false, int saves = 2000) {
    std::unique_ptr<dao::Database> kept;
    for (int i = 1; i <= saves; ++i) {
        const QString serie = QStringLiteral("C-%1").arg(i);
        try {
            if (!kept) kept = dao::Database::open(path);
            dao::Transaction tx = kept->begin();
            kept->execute("INSERT INTO TAparate (Tip_aparat, Cod_intern, Stare_aparat) VALUES (1, ?, 1)", {serie});
            tx.commit();
            if (!keepsItOpen) kept.reset();
        } catch (const dao::Error& e) {
            me.say("refused " + QByteArray::number(static_cast<int>(e.kind())));
            me.say(e.message().toUtf8().replace("\r\n", " | "));
            return 0;
        }
        me.say("saved " + serie.toUtf8());
        ::usleep(5000);
    }
    me.say("end");
    me.await();
    return 0;
}

}  // namespace

TEST_F(DatabaseFiles, RepairAndRestoreChangeNothingWhileAnotherCopyHasTheDatabaseOpen) {
    fileDialogs().answer(file("copii/b.md_"));
    Module2::BackupBD();
    adaugaAparate(2);
    const QByteArray before = readFile("tarv7.mdb");
    const QString cale = file("tarv7.mdb");
    struct Holder {
        const char* name;
        std::function<int(OtherCopy&)> body;
    };
    // The parts of a running copy that keep the database open: the register
    // grid's data control and the planner's connection.
    const Holder holders[] = {
        {"the register grid of another copy",
         [&](OtherCopy& me) {
             FlexGrid grid;
             DataControl data;
             data.setDatabaseName(cale);
             data.setRecordSource("TAparate");
             data.bind(&grid);
             data.Refresh();
             me.say("open");
             me.await();
             return 0;
         }},
        {"the planner of another copy",
         [&](OtherCopy& me) {
             auto db = dao::Database::open(cale);
             me.say("open");
             me.await();
             // It goes on saving after the refusal.
             db->execute("INSERT INTO TAparate (Tip_aparat, Cod_intern, Stare_aparat) VALUES (1, 'dupa', 1)");
             return 0;
         }},
    };
    const QString ocupata = dao::ExclusiveUse::explain(dao::ExclusiveUse::Refusal::OtherUsers, cale);
    const int timeout = dao::busyTimeout();
    for (const Holder& h : holders) {
        SCOPED_TRACE(h.name);
        OtherCopy other(h.body);
        ASSERT_EQ(other.hear(), "open");
        // Each operation waits a moment for the other to let go, in vain.
        dao::setBusyTimeout(200);
        steps_.clear();
        boxes().expect(refuzReparare(ocupata));
        Module2::ReparareBD();
        fileDialogs().answer(file("copii/b.md_"));
        boxes().expect(refuzRestaurare(file("copii/b.md_"), ocupata));
        Module2::RestaurareBD();
        EXPECT_EQ(readFile("tarv7.mdb"), before);
        EXPECT_EQ(steps_, (QStringList{"unload", "show", "show"}));
        dao::setBusyTimeout(timeout);
        other.tell("go on");
        EXPECT_EQ(other.wait(), 0);
    }
    EXPECT_EQ(db()->scalar("SELECT count(*) FROM TAparate WHERE Cod_intern = 'dupa' COLLATE TARVEX").toInt(), 1);
    EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});

    // A window of this copy keeping the database open (the annual plan) holds it too.
    auto fereastra = db();
    boxes().expectContaining("Baza de date este deschisa si in alta fereastra a programului");
    Module2::ReparareBD();
    EXPECT_EQ(instrumente(), 4);
}

// Another copy saves while this one repairs or restores: the operation waits
// for a moment between two saves and keeps the other out until the new
// content is in. No save the other reported done is lost to a repair; a
// restore puts the backup's content in, and every save the other copy
// reports done after it is in the file. The other copy is never refused: the
// file is the one it had opened.
TEST_F(DatabaseFiles, ASaveAnotherCopyReportsDoneIsNeverLostToARepairOrARestore) {
    fileDialogs().answer(file("copii/b.md_"));
    Module2::BackupBD();
    struct Case {
        const char* name;
        std::function<void()> run;
        bool keepsSaves;   // a repair keeps what was saved; a restore puts the backup back
    };
    const Case cases[] = {
        {"repair", [] { Module2::ReparareBD(); }, true},
        {"restore",
         [this] {
             fileDialogs().answer(file("copii/b.md_"));
             Module2::RestaurareBD();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copyShippedDatabase();
        const int initial = instrumente();
        const QString cale = file("tarv7.mdb");
        OtherCopy writer([&](OtherCopy& me) { return savesInstruments(me, cale, false, 60); });
        QStringList saved;
        while (saved.size() < 20) {
            const QByteArray line = writer.hear();
            ASSERT_TRUE(line.startsWith("saved ")) << line.constData();
            saved << QString::fromUtf8(line.mid(6));
        }
        c.run();
        QByteArray line;
        while ((line = writer.hear()).startsWith("saved ")) saved << QString::fromUtf8(line.mid(6));
        EXPECT_EQ(line, "end");
        writer.tell("go");
        EXPECT_EQ(writer.wait(), 0);
        EXPECT_EQ(saved.size(), 60);

        const QStringList inFile = seriiSalvate();
        if (c.keepsSaves) {
            EXPECT_EQ(instrumente(), initial + saved.size());
            saved.sort();
            EXPECT_EQ(inFile, saved);
        } else {
            // The backup's one instrument, then the saves made after the
            // restore: all of them from some save on, none before.
            const int first = 60 - inFile.size() + 1;
            EXPECT_GT(inFile.size(), 0);
            QStringList after;
            for (int i = first; i <= 60; ++i) after << QStringLiteral("C-%1").arg(i);
            after.sort();
            EXPECT_EQ(inFile, after);
            EXPECT_EQ(instrumente(), 1 + inFile.size());
        }
        EXPECT_TRUE(db()->integrityCheck());
        EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
    }
    EXPECT_TRUE(boxes().shown().empty());
}

// Whatever becomes of the files beside the database (the lock file an
// earlier version kept there deleted or replaced while copies run, or one
// another user may not open), a repair run again and again never loses a
// save another copy reported done, that copy running as this user or as
// another. While the other copy keeps the database open (its register),
// every repair is refused; when it opens it for each save, a repair goes in
// between two saves and the copy goes on saving into the repaired file.
TEST_F(DatabaseFiles, NoSaveReportedDoneIsLostWhateverBecomesOfTheFilesBesideTheDatabase) {
    const QString cale = file("tarv7.mdb");
    const QString blocare = file("tarv7.mdb-lock");
    // As an earlier version of the program left it, with the database's mode.
    const auto blocareVeche = [&](mode_t mod) {
        writeFile("tarv7.mdb-lock", "5f1c2a\n");
        ASSERT_EQ(::chmod(QFile::encodeName(blocare).constData(), mod), 0);
    };
    const auto stergeBlocarea = [&] { QFile::remove(blocare); };
    const auto inlocuiesteBlocarea = [&] {
        writeFile(".b", "0\n");
        ASSERT_EQ(::rename(QFile::encodeName(file(".b")).constData(), QFile::encodeName(blocare).constData()), 0);
    };
    struct Case {
        const char* name;
        bool otherUser;    // the saving copy runs as another user of the machine
        bool keepsItOpen;  // it keeps the database open throughout
        std::function<void()> before;
        std::function<void()> between;  // done before each repair
    } cases[] = {
        {"the lock file deleted while copies run", false, false, [&] { blocareVeche(0666); }, stergeBlocarea},
        {"the lock file replaced while copies run", false, false, [&] { blocareVeche(0666); }, inlocuiesteBlocarea},
        {"a lock file the other user may not open", true, false, [&] { blocareVeche(0600); }, [] {}},
        {"a register open, the lock file deleted", false, true, [&] { blocareVeche(0666); }, stergeBlocarea},
        {"another user's register open, the lock file deleted and made again", true, true,
         [&] { blocareVeche(0600); }, [&] {
             stergeBlocarea();
             blocareVeche(0600);
         }},
    };
    const bool administrator = ::geteuid() == 0;
    const int timeout = dao::busyTimeout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherUser && !administrator) continue;  // a copy under another user needs the administrator
        copyShippedDatabase();
        ASSERT_EQ(::chmod(QFile::encodeName(cale).constData(), 0666), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0777), 0);
        c.before();
        const int initial = instrumente();
        OtherCopy writer([&](OtherCopy& me) {
            if (c.otherUser && !OtherCopy::becomeUser(OtherCopy::nobody(), OtherCopy::nogroup())) return 3;
            dao::setBusyTimeout(5000);
            return savesInstruments(me, cale, c.keepsItOpen, 40);
        });
        QStringList saved;
        QByteArray line = writer.hear();
        ASSERT_TRUE(line.startsWith("saved ")) << line.constData();
        saved << QString::fromUtf8(line.mid(6));
        // Each repair waits a moment for the other copy to let go.
        dao::setBusyTimeout(300);
        int done = 0;
        for (int i = 0; i < 4; ++i) {
            c.between();
            const QString motiv = ServiciiBD::Reparare(cale).motiv;
            if (motiv.isEmpty()) {
                ++done;
            } else {
                EXPECT_EQ(motiv.toStdString(),
                          dao::ExclusiveUse::explain(dao::ExclusiveUse::Refusal::OtherUsers, cale).toStdString());
            }
        }
        dao::setBusyTimeout(timeout);
        while ((line = writer.hear()).startsWith("saved ")) saved << QString::fromUtf8(line.mid(6));
        // Every save went through, none refused.
        EXPECT_EQ(line, "end");
        writer.tell("go");
        EXPECT_EQ(done > 0, !c.keepsItOpen);
        EXPECT_EQ(writer.wait(), 0);
        // Every save reported done is in the database, and nothing else of the copy's.
        saved.sort();
        EXPECT_EQ(seriiSalvate(), saved);
        EXPECT_EQ(instrumente(), initial + saved.size());
        EXPECT_TRUE(db()->integrityCheck());
    }
}

// Every refusal of a repair or a restore names its true cause, for the user
// who meets it: a file or a folder this user may not write, a read-only
// disk, another user who has the database open only to read it.
TEST_F(DatabaseFiles, ARefusedRepairOrRestoreNamesItsTrueCause) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user and a read-only disk need the administrator";
    fileDialogs().answer(file("copii/b.md_"));
    Module2::BackupBD();
    ASSERT_EQ(::chmod(QFile::encodeName(file("copii")).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file("copii/b.md_")).constData(), 0644), 0);
    const QString cale = file("tarv7.mdb");
    const auto mod = [&](const QString& f, mode_t m) { ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), m), 0); };
    // A reader under another user that keeps the database open.
    std::unique_ptr<OtherCopy> cititor;
    const auto citesteAltul = [&] {
        cititor = std::make_unique<OtherCopy>([&](OtherCopy& me) {
            if (!OtherCopy::becomeUser(OtherCopy::nobody(), OtherCopy::nogroup())) return 3;
            auto d = dao::Database::open(cale);
            d->scalar("SELECT count(*) FROM TAparate");
            me.say("open");
            me.await();
            return 0;
        });
        ASSERT_EQ(cititor->hear(), "open");
    };
    // The program folder on a disk mounted read-only.
    const QByteArray montare = QFile::encodeName(file("ro"));
    struct Demontare {
        QByteArray at;
        bool mounted = false;
        ~Demontare() {
            if (mounted) ::umount2(at.constData(), MNT_DETACH);
        }
    } demontare{montare};
    const auto discProtejat = [&] {
        ASSERT_TRUE(QDir(folder()).mkdir("ro"));
        if (::mount("tmpfs", montare.constData(), "tmpfs", 0, "size=4m") != 0) return;
        demontare.mounted = true;
        ASSERT_TRUE(QFile::copy(cale, file("ro/tarv7.mdb")));
        ASSERT_EQ(::mount(nullptr, montare.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    };
    // Every refusal says what to do.
    const QString kDreptScriere = QStringLiteral(
        "Cereti responsabilului IT drept de scriere la fisier, la dosarul lui si pe disc, si incercati din nou.");
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool asOtherUser;
        const char* folder;  // the program folder, inside the test's
        QString motiv;
    } cases[] = {
        {"a database the user may not write", [&] {
             mod(folder(), 0777);
             mod(cale, 0644);
         }, true, "",
         "Fisierul tarv7.mdb nu poate fi inlocuit (este numai pentru citire). " + kDreptScriere},
        {"a folder the user may not write", [&] {
             mod(folder(), 0755);
             mod(cale, 0666);
         }, true, "",
         "Fisierul tarv7.mdb nu poate fi inlocuit (dosarul nu poate fi scris). " + kDreptScriere},
        {"a disk that cannot be written", discProtejat, false, "ro",
         "Fisierul tarv7.mdb nu poate fi inlocuit (discul este protejat la scriere). " + kDreptScriere},
        {"another user reading the database", citesteAltul, false, "",
         dao::ExclusiveUse::explain(dao::ExclusiveUse::Refusal::OtherUsers, cale)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        if (std::string(c.folder) == "ro" && !demontare.mounted) continue;  // no right to mount here
        const QString dosar = QDir(folder()).filePath(QString::fromUtf8(c.folder));
        const QByteArray before = readFile(QDir(c.folder).filePath("tarv7.mdb"));
        // Both run by the user who meets the case, in a copy of its own.
        OtherCopy copie([&](OtherCopy& me) {
            if (c.asOtherUser && !OtherCopy::becomeUser(OtherCopy::nobody(), OtherCopy::nogroup())) return 3;
            ProgramFolder::setPath(dosar);
            dao::setBusyTimeout(300);
            boxes().expectAny();
            Module2::ReparareBD();
            fileDialogs().answer(file("copii/b.md_"));
            boxes().expectAny();
            Module2::RestaurareBD();
            for (const MsgBoxCall& b : boxes().shown()) me.say(b.prompt.toUtf8().replace("\r\n", " | "));
            return 0;
        });
        EXPECT_EQ(copie.hear().toStdString(),
                  ("Baza de date nu a putut fi reparata! | " + c.motiv + " | Fisierul tarv7.mdb a ramas neschimbat.")
                      .toStdString());
        EXPECT_EQ(copie.hear().toStdString(),
                  ("Baza de date nu poate fi restaurata din fisierul " + QDir::toNativeSeparators(file("copii/b.md_")) +
                   "! | " + c.motiv + " | Baza de date curenta a ramas neschimbata.")
                      .toStdString());
        EXPECT_EQ(copie.wait(), 0);
        EXPECT_EQ(readFile(QDir(c.folder).filePath("tarv7.mdb")), before);
        if (cititor) {
            cititor->tell("go");
            EXPECT_EQ(cititor->wait(), 0);
            cititor.reset();
        }
    }
}

// A backup taken while another copy is in the middle of a long write waits
// for it; when the write outlasts the wait, no copy is made and the box says
// so. A copy made is the database between two writes, never half of one.
TEST_F(DatabaseFiles, ABackupIsOneStateOfTheDatabaseWhateverAnotherCopyWrites) {
    db()->execute("CREATE TABLE Lot (Nr INTEGER, Date BLOB)");
    const QString cale = file("tarv7.mdb");
    const int timeout = dao::busyTimeout();
    // Lots of 300 rows, each written in one transaction whose pages reach the
    // file before it commits.
    OtherCopy writer([&](OtherCopy& me) {
        auto db = dao::Database::open(cale);
        db->execute("PRAGMA cache_size = 2");
        for (int lot = 1; lot <= 3; ++lot) {
            dao::Transaction tx = db->begin();
            db->execute("INSERT INTO Lot WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                        "SELECT i, randomblob(2000) FROM n");
            me.say("writing");
            me.await();
            tx.commit();
            me.say("committed");
            me.await();
        }
        return 0;
    });
    for (int lot = 1; lot <= 3; ++lot) {
        SCOPED_TRACE(lot);
        const QString copie = QStringLiteral("copii/lot%1.md_").arg(lot);
        ASSERT_EQ(writer.hear(), "writing");
        // The write outlasts the backup's wait.
        dao::setBusyTimeout(150);
        fileDialogs().answer(file(copie));
        boxes().expect("Eroare sistem: 'Baza de date nu a putut fi copiata intr-o stare unitara: alt program sau alt "
                       "utilizator scrie in ea de prea mult timp; nu a fost creat niciun fisier. Asteptati sa termine "
                       "scrierea, apoi incercati din nou'.");
        Module2::BackupBD();
        EXPECT_EQ(boxes().shown().back().title, "Eroare 70");
        EXPECT_FALSE(QFile::exists(file(copie)));
        dao::setBusyTimeout(timeout);

        writer.tell("commit");
        ASSERT_EQ(writer.hear(), "committed");
        fileDialogs().answer(file(copie));
        Module2::BackupBD();
        auto b = dao::Database::open(file(copie));
        EXPECT_EQ(b->scalar("SELECT count(*) FROM Lot").toInt(), 300 * lot);
        EXPECT_TRUE(b->integrityCheck());
        b.reset();
        EXPECT_EQ(ServiciiBD::VerificareRestaurare(file(copie)), "");
        writer.tell("next");
    }
    EXPECT_EQ(writer.wait(), 0);
    // The copies, and no temporary file beside them.
    EXPECT_EQ(QDir(folder() + "/copii").entryList(QDir::Files | QDir::Hidden).filter(".md_.").size(), 0);
}

// ---- A repair that mends, and other SQLite programs ----------------------------------

namespace {

// The first finding of PRAGMA integrity_check on a plain connection, as any
// SQLite tool checks the file.
QString verificareUnealta(const QString& cale) {
    QString constatari;
    dao::plainIntegrityCheck(cale, &constatari);
    return constatari.section(QLatin1Char('\n'), 0, 0);
}

}  // namespace

// An index whose entries disagree with its table (one byte of the numbers'
// index changed) gives silent wrong answers: the repair rebuilds it from the
// table, and the file passes the program's check and a tool's. Damage the
// engine cannot mend (a page of a table) is refused, saying so, and the file
// stays as it was.
TEST_F(DatabaseFiles, RepairMendsAnIndexThatDisagreesWithItsTableAndRefusesOnlyWhatItCannotMend) {
    adaugaLiniiBuletin(600);
    const QByteArray sanatos = readFile("tarv7.mdb");
    const int pagina = db()->scalar("PRAGMA page_size").toInt();
    const int radacina = db()->scalar("SELECT rootpage FROM sqlite_master WHERE name = 'TBVM'").toInt();
    struct Caz {
        const char* nume;
        std::function<void(QByteArray&)> strica;
        bool reparat;
    } cazuri[] = {
        {"an entry of the numbers' index changed",
         [](QByteArray& f) {
             // The key (the number in small letters) is in the index alone.
             const qsizetype la = f.indexOf("nr-0505");
             ASSERT_GE(la, 0);
             ASSERT_EQ(f.indexOf("nr-0505", la + 1), -1);
             f[la + 4] = '9';
         },
         true},
        {"the first page of the bulletins' table damaged",
         [&](QByteArray& f) { f[static_cast<qsizetype>(radacina - 1) * pagina] = '\x00'; }, false},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.nume);
        QByteArray stricat = sanatos;
        ASSERT_NO_FATAL_FAILURE(c.strica(stricat));
        writeFile("tarv7.mdb", stricat);
        dao::forgetFiles();
        ASSERT_NE(verificareUnealta(file("tarv7.mdb")), "ok");
        boxes().clear();
        if (c.reparat) {
            // Until then a lookup through the index misses the bulletin.
            EXPECT_EQ(bvm::CitireBuletin(*db(), "NR-0505").size(), 0u);
            Module2::ReparareBD();
            EXPECT_TRUE(boxes().shown().empty());
            EXPECT_EQ(verificareUnealta(file("tarv7.mdb")), "ok");
            QString constatari;
            EXPECT_TRUE(db()->integrityCheck(&constatari)) << constatari.toStdString();
            EXPECT_EQ(db()->scalar("SELECT count(*) FROM TBVM").toInt(), 600);
            EXPECT_EQ(bvm::CitireBuletin(*db(), "NR-0505").size(), 1u);
            EXPECT_EQ(bvm::CitireBuletin(*db(), "nr-0505").size(), 1u);
        } else {
            boxes().expectContaining("Tabelul TBVM nu poate fi citit in intregime");
            Module2::ReparareBD();
            EXPECT_EQ(boxes().shown().size(), 1u);
            const QString text = boxes().shown().back().prompt;
            // The engine's finding is for IT, behind the technical details.
            EXPECT_TRUE(EnglishWords(text).isEmpty()) << text.toStdString();
            EXPECT_FALSE(boxes().shown().back().details.isEmpty());
            EXPECT_TRUE(text.startsWith("Baza de date nu a putut fi reparata!\r\n")) << text.toStdString();
            EXPECT_TRUE(text.contains("Refaceti baza de date dintr-o copie de siguranta")) << text.toStdString();
            EXPECT_FALSE(text.contains("reparati-o")) << text.toStdString();
            EXPECT_TRUE(text.endsWith("Fisierul tarv7.mdb a ramas neschimbat.")) << text.toStdString();
            EXPECT_EQ(readFile("tarv7.mdb"), stricat);
        }
        EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
    }
}

// Another SQLite program at work on the file while a repair or a restore
// runs. Inside a write, it makes them refuse, and commits its own
// afterwards; keeping the file in WAL mode, it lets them work through the
// WAL (a repair keeps what it committed there). A journal or WAL it left
// behind when it was killed is brought into the file first (rolled back,
// written in), and what a start reads afterwards is the new content.
TEST_F(DatabaseFiles, RepairAndRestoreLoseNoCommitOfAnotherProgramAndLeaveNothingOfTheOldFileBeside) {
    fileDialogs().answer(file("copii/b.md_"));
    Module2::BackupBD();
    const QString cale = file("tarv7.mdb");
    const QString scrieUnealta = "INSERT INTO TAparate (Tip_aparat, Cod_intern, Stare_aparat) VALUES (1, 'unealta', 1);";
    const QByteArray inScriere = ("BEGIN IMMEDIATE; " + scrieUnealta).toUtf8();
    const QByteArray wal = ("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; " + scrieUnealta).toUtf8();
    const QByteArray neterminata =
        ("PRAGMA cache_size=2; BEGIN; " + scrieUnealta +
         " CREATE TABLE neterminat(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<400) "
         "INSERT INTO neterminat SELECT randomblob(3000) FROM n;")
            .toUtf8();
    struct Caz {
        const char* nume;
        QByteArray sql;
        bool oprita;   // the tool is killed there
        std::optional<dao::ExclusiveUse::Refusal> refuz;
        bool ramaneInReparare;   // its row is in the repaired file
    } cazuri[] = {
        {"a tool inside a write", inScriere, false, dao::ExclusiveUse::Refusal::Writing, true},
        {"a tool keeping the file in WAL mode", wal, false, std::nullopt, true},
        {"the WAL of a tool killed before it wrote it into the file", wal, true, std::nullopt, true},
        {"the journal of a tool killed in the middle of its write", neterminata, true, std::nullopt, false},
    };
    struct Operatie {
        const char* nume;
        std::function<void()> ruleaza;
        QString inceput, sfarsit;
        bool repara;
    } operatii[] = {
        {"repair", [] { Module2::ReparareBD(); }, "Baza de date nu a putut fi reparata!\r\n",
         "\r\nFisierul tarv7.mdb a ramas neschimbat.", true},
        {"restore",
         [this] {
             fileDialogs().answer(file("copii/b.md_"));
             Module2::RestaurareBD();
         },
         "Baza de date nu poate fi restaurata din fisierul " + QDir::toNativeSeparators(file("copii/b.md_")) + "!\r\n",
         "\r\nBaza de date curenta a ramas neschimbata.", false},
    };
    const int asteptare = dao::busyTimeout();
    for (const Operatie& o : operatii) {
        for (const Caz& c : cazuri) {
            SCOPED_TRACE(std::string(o.nume) + ": " + c.nume);
            copyShippedDatabase();
            boxes().clear();
            OtherCopy unealta([&](OtherCopy& me) { return ToolAtWork(me, cale, c.sql.constData(), c.oprita); });
            ASSERT_EQ(unealta.hear(), "ready");
            if (c.oprita) {
                EXPECT_EQ(unealta.wait(), 0);
            }
            dao::setBusyTimeout(300);
            if (c.refuz) boxes().expect(o.inceput + dao::ExclusiveUse::explain(*c.refuz, cale) + o.sfarsit);
            o.ruleaza();
            dao::setBusyTimeout(asteptare);
            if (!c.refuz) {
                EXPECT_TRUE(boxes().shown().empty());
            }
            if (!c.oprita) {
                unealta.tell("go on");
                EXPECT_EQ(unealta.hear(), "done 0");
                EXPECT_EQ(unealta.wait(), 0);
            }
            // Nothing beside the file, and what a start reads is the file put in place.
            EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
            dao::forgetFiles();
            const bool ramane = c.refuz || (o.repara && c.ramaneInReparare);
            EXPECT_EQ(db()->scalar("SELECT count(*) FROM TAparate WHERE Cod_intern = 'unealta' COLLATE TARVEX").toInt(), ramane ? 1 : 0);
            EXPECT_EQ(instrumente(), !o.repara && !c.refuz ? 1 : 1 + (ramane ? 1 : 0));
            EXPECT_FALSE(db()->tableExists("neterminat"));
            EXPECT_EQ(verificareUnealta(cale), "ok");
        }
    }
}

// A backup a program was writing into when it stopped (its journal, or its
// WAL, beside it) is restored as SQLite reads it: the unfinished write
// rolled back, the WAL's commits in. The backup and what lies beside it stay
// as they were, and no file of the restore's outlives it.
TEST_F(DatabaseFiles, ABackupLeftInTheMiddleOfAWriteIsRestoredAsSqliteReadsIt) {
    fileDialogs().answer(file("copii/b.md_"));
    Module2::BackupBD();
    struct Caz {
        const char* nume;
        const char* sql;
        const char* alaturi;
        int instrumente;
    } cazuri[] = {
        {"its journal beside it",
         "PRAGMA cache_size=2; BEGIN; DELETE FROM TAparate; CREATE TABLE neterminat(x); WITH RECURSIVE n(i) AS "
         "(SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<400) INSERT INTO neterminat SELECT randomblob(3000) FROM n;",
         "-journal", 1},
        {"its WAL beside it",
         "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; INSERT INTO TAparate (Tip_aparat, Cod_intern, "
         "Stare_aparat) VALUES (1, 'W-1', 1);",
         "-wal", 2},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.nume);
        QDir(folder() + "/copii").removeRecursively();
        QDir(folder()).mkdir("copii");
        const QString copie = file("copii/x.md_");
        ASSERT_TRUE(QFile::copy(file("tarv7.mdb"), copie));
        {
            OtherCopy unealta([&](OtherCopy& me) { return ToolAtWork(me, copie, c.sql, true); });
            ASSERT_EQ(unealta.hear(), "ready");
            EXPECT_EQ(unealta.wait(), 0);
        }
        const QString langa = copie + QString::fromLatin1(c.alaturi);
        ASSERT_TRUE(QFile::exists(langa));
        const QByteArray octeti = readFile("copii/x.md_");
        const QByteArray octetiLanga = readFile(QStringLiteral("copii/x.md_") + c.alaturi);
        adaugaAparate(3);

        fileDialogs().answer(copie);
        Module2::RestaurareBD();
        EXPECT_TRUE(boxes().shown().empty());
        EXPECT_EQ(instrumente(), c.instrumente);
        EXPECT_FALSE(db()->tableExists("neterminat"));
        EXPECT_EQ(verificareUnealta(file("tarv7.mdb")), "ok");
        EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
        EXPECT_EQ(readFile("copii/x.md_"), octeti);
        EXPECT_EQ(readFile(QStringLiteral("copii/x.md_") + c.alaturi), octetiLanga);
        copyShippedDatabase();
    }
}

// A restore reads the program's own backup where it lies, through SQLite
// alone: nothing is copied beside the database, nothing of the backup is
// written (its bytes, nothing left beside it), and no other program commits
// into it between its check and the last page written. A backup of an
// earlier version (no index of the numbers), or one the disk fails to give
// SQLite, is copied beside the database first, as before. Each restores the
// backup's content, with every index the program makes.
TEST_F(DatabaseFiles, ARestoreReadsTheProgramsOwnBackupWhereItLiesAndWritesNothingIntoIt) {
    adaugaAparate(300);
    fileDialogs().answer(file("copii/b.md_"));
    Module2::BackupBD();
    copieVersiuneAnterioara(file("copii/b.md_"), file("vechi/b.md_"));
    const QString cale = file("tarv7.mdb");
    const auto restaurare = [&](const QString& copie, bool* copiata, int* commituri) {
        return ServiciiBD::Restaurare(copie, cale, [&](qint64, qint64 total) {
            if (total <= 0) return true;
            // What lies beside the database while the content is written.
            for (const QString& f : fisiere())
                if (f.startsWith(".tarv7.mdb.")) *copiata = true;
            if (!commituri) return true;
            // A tool's commit into the backup meanwhile.
            sqlite3* unealta = nullptr;
            sqlite3_open_v2(QFile::encodeName(copie).constData(), &unealta, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_busy_timeout(unealta, 0);
            if (sqlite3_exec(unealta, "BEGIN IMMEDIATE; CREATE TABLE unealta(x); COMMIT", nullptr, nullptr, nullptr) ==
                SQLITE_OK)
                ++*commituri;
            sqlite3_close(unealta);
            return true;
        });
    };
    // How many reads of the backup SQLite makes where it lies: the disk fails
    // it from half of them on.
    int citiri = 0;
    {
        DiskFaults disc;
        disc.fail(DiskFaults::Read, "/copii/b.md_", EIO, 0);
        bool copiata = false;
        EXPECT_TRUE(restaurare(file("copii/b.md_"), &copiata, nullptr).reusit());
        citiri = disc.seen();
    }
    ASSERT_GT(citiri, 4);
    struct Caz {
        const char* nume;
        const char* copie;
        int citiriBune;  // the reads the disk gives before it fails (-1: all)
        bool copiata;
    } cazuri[] = {
        {"the program's own backup", "copii/b.md_", -1, false},
        {"a backup of an earlier version", "vechi/b.md_", -1, true},
        {"a backup the disk fails to give SQLite half-way", "copii/b.md_", citiri / 2, true},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.nume);
        copyShippedDatabase();
        const QString copie = file(c.copie);
        const QByteArray octeti = readFile(c.copie);
        const QStringList langa = QDir(QFileInfo(copie).absolutePath()).entryList(QDir::Files | QDir::Hidden);
        bool copiata = false;
        int commituri = 0;
        ServiciiBD::Rezultat r;
        {
            DiskFaults disc;
            if (c.citiriBune >= 0) disc.fail(DiskFaults::Read, "/copii/b.md_", EIO, DiskFaults::kAlways, c.citiriBune);
            r = restaurare(copie, &copiata, c.copiata ? nullptr : &commituri);
        }
        EXPECT_TRUE(r.reusit()) << r.motiv.toStdString();
        EXPECT_EQ(copiata, c.copiata);
        EXPECT_EQ(commituri, 0);
        EXPECT_EQ(instrumente(), 301);
        EXPECT_FALSE(numarBuletin::DeIndexat(*db()));
        EXPECT_EQ(verificareUnealta(cale), "ok");
        EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
        EXPECT_EQ(readFile(c.copie), octeti);
        EXPECT_EQ(QDir(QFileInfo(copie).absolutePath()).entryList(QDir::Files | QDir::Hidden), langa);
    }
}

// A backup with every index, whose damage only its check finds (an entry of
// an index changed), is refused as a damaged copy is, though its content
// was being written in meanwhile: the database stays as it was, and the
// backup too.
TEST_F(DatabaseFiles, ABackupFoundDamagedWhileItIsWrittenInChangesNothing) {
    adaugaLiniiBuletin(600);
    QByteArray stricat = readFile("tarv7.mdb");
    // The key (the number in small letters) is in the index alone.
    const qsizetype la = stricat.indexOf("nr-0505");
    ASSERT_GE(la, 0);
    stricat[la + 4] = '9';
    writeFile("copii/stricat.md_", stricat);
    adaugaAparate(3);
    const QByteArray inainte = readFile("tarv7.mdb");
    fileDialogs().answer(file("copii/stricat.md_"));
    boxes().expect(refuzRestaurare(file("copii/stricat.md_"),
                                   "Fisierul este deteriorat sau nu este o copie a bazei de date a programului. Alegeti "
                                   "alta copie de siguranta."));
    Module2::RestaurareBD();
    EXPECT_EQ(readFile("tarv7.mdb"), inainte);
    EXPECT_EQ(instrumente(), 4);
    EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
    EXPECT_EQ(readFile("copii/stricat.md_"), stricat);
    EXPECT_EQ(QDir(folder() + "/copii").entryList(QDir::Files | QDir::Hidden), QStringList{"stricat.md_"});
}

// A backup killed half-way leaves its hidden copy, as large as the database,
// in the backup folder: the next backup into that folder removes those of
// its own naming, not those of a backup still running, nor other files.
TEST_F(DatabaseFiles, ABackupRemovesTheHiddenCopiesThatKilledBackupsLeftInItsFolder) {
    for (const char* f : {"copii/.luni.md_.Ab12Cd", "copii/.marti.md_.x9Y8z7", "copii/.note.txt.Ab12Cd",
                          "copii/.luni.md_.Ab12", "copii/luni.md_"})
        writeFile(f, "old");
    // A backup still running in another copy of the program.
    FileWriter::Replacement alta(file("copii/joi.md_"));
    ASSERT_FALSE(alta.open());
    fileDialogs().answer(file("copii/vineri.md_"));
    Module2::BackupBD();
    EXPECT_TRUE(boxes().shown().empty());
    QStringList ramase = QDir(folder() + "/copii").entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(ramase, (QStringList{QFileInfo(alta.temporaryPath()).fileName(), ".luni.md_.Ab12", ".note.txt.Ab12Cd",
                                   "luni.md_", "vineri.md_"}));
}

// ---- The content changed through SQLite, seen by every program -----------------------

namespace {

// What a statement gives first on the file at `cale`, as a tool reads it.
QString valoareUnealta(const QString& cale, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(cale).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    const QString v = sqlite3_step(st) == SQLITE_ROW
                          ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                          : QString();
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

// A row a tool wrote: an instrument with the series `serie`.
QByteArray insertUnealta(const char* serie) {
    return QByteArray("INSERT INTO TAparate (Tip_aparat, Cod_intern, Stare_aparat) VALUES (1, '") + serie + "', 1);";
}

// A plain SQLite connection (a tool of IT's), opened and read before the
// work: it says "read <instruments>", then, told to, writes one row ("A")
// and says "result <code>"; told again, it closes.
int unealtaDeschisaInainte(OtherCopy& me, const QString& cale) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(cale).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM TAparate", -1, &st, nullptr);
    const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    me.say("read " + QByteArray::number(n));
    me.await();
    const int rc = sqlite3_exec(db, insertUnealta("A").constData(), nullptr, nullptr, nullptr);
    me.say("result " + QByteArray::number(rc == SQLITE_OK ? rc : sqlite3_extended_errcode(db)));
    me.await();
    sqlite3_close(db);
    return 0;
}

// The series of the tools' rows in the file, as any SQLite tool reads them.
QStringList randuriUnelte(const QString& cale) {
    QStringList serii;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(cale).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT Cod_intern FROM TAparate WHERE Cod_intern IN ('A', 'B') ORDER BY Cod_intern", -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) serii << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return serii;
}

}  // namespace

// A tool's connection opened and read before a repair or a restore, and used
// after it: it works on the new content by SQLite's rules, whether nothing
// else happened meanwhile, another connection switched the file to WAL mode
// (and committed there), or a writer on the new content spilled its pages
// into the file and was killed. The file stays sound for any SQLite tool,
// and every commit reported done is in it.
TEST_F(DatabaseFiles, AToolConnectionOpenBeforeARepairOrARestoreWorksOnTheNewContentAndLosesNoCommit) {
    fileDialogs().answer(file("copii/b.md_"));
    Module2::BackupBD();
    const QString cale = file("tarv7.mdb");
    struct Dupa {
        const char* nume;
        QByteArray sql;   // another tool's work on the new content, before the first one writes
        bool ucisa;       // that tool is killed there
        bool scrie;       // its row is committed
    } dupa[] = {
        {"nothing else", "", false, false},
        {"another tool switched the new content to WAL mode and committed there",
         "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; " + insertUnealta("B"), false, true},
        {"a writer on the new content spilled its pages and was killed",
         "PRAGMA cache_size=2; BEGIN; " + insertUnealta("B") +
             " CREATE TABLE neterminat(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<400) "
             "INSERT INTO neterminat SELECT randomblob(3000) FROM n;",
         true, false},
    };
    struct Operatie {
        const char* nume;
        std::function<void()> ruleaza;
        int instrumente;   // the new content's own
    } operatii[] = {
        {"repair", [] { Module2::ReparareBD(); }, 4},
        {"restore",
         [this] {
             fileDialogs().answer(file("copii/b.md_"));
             Module2::RestaurareBD();
         },
         1},
    };
    for (const Operatie& o : operatii) {
        for (const Dupa& d : dupa) {
            SCOPED_TRACE(std::string(o.nume) + ": " + d.nume);
            copyShippedDatabase();
            adaugaAparate(3);
            boxes().clear();
            OtherCopy unealta([&](OtherCopy& me) { return unealtaDeschisaInainte(me, cale); });
            ASSERT_EQ(unealta.hear(), "read 4");
            o.ruleaza();
            EXPECT_TRUE(boxes().shown().empty());
            std::unique_ptr<OtherCopy> alta;
            if (!d.sql.isEmpty()) {
                alta = std::make_unique<OtherCopy>([&](OtherCopy& me) { return ToolAtWork(me, cale, d.sql.constData(), d.ucisa); });
                ASSERT_EQ(alta->hear(), "ready");
                if (d.ucisa) {
                    EXPECT_EQ(alta->wait(), 0);
                }
            }
            // The first tool writes, through SQLite's rules on the new content.
            unealta.tell("write");
            EXPECT_EQ(unealta.hear(), "result 0");
            // Every commit reported done is in the file, whoever reads it.
            QStringList asteptate{"A"};
            if (d.scrie) asteptate << "B";
            EXPECT_EQ(randuriUnelte(cale), asteptate);
            EXPECT_EQ(verificareUnealta(cale), "ok");
            EXPECT_EQ(instrumente(), o.instrumente + asteptate.size());
            EXPECT_FALSE(db()->tableExists("neterminat"));
            unealta.tell("close");
            EXPECT_EQ(unealta.wait(), 0);
            if (alta && !d.ucisa) {
                alta->tell("go on");
                EXPECT_EQ(alta->hear(), "done 0");
                EXPECT_EQ(alta->wait(), 0);
            }
            EXPECT_EQ(randuriUnelte(cale), asteptate);
            EXPECT_EQ(verificareUnealta(cale), "ok");
        }
    }
}

// A program keeping the database in WAL mode never stops a backup: the copy
// holds every commit, those still in the WAL too, and is one whole file in
// rollback mode with nothing beside it. The program goes on committing.
TEST_F(DatabaseFiles, ABackupWhileAnotherProgramKeepsTheDatabaseInWalModeHoldsEveryCommit) {
    const QString cale = file("tarv7.mdb");
    struct Caz {
        const char* nume;
        QByteArray sql;
        int randuri;   // the tool's rows the backup holds
    } cazuri[] = {
        {"idle", "PRAGMA journal_mode=WAL; SELECT count(*) FROM TAparate;", 0},
        {"with commits not yet in the file",
         "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; " + insertUnealta("A") + insertUnealta("B"), 2},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.nume);
        copyShippedDatabase();
        QDir(folder() + "/copii").removeRecursively();
        QDir(folder()).mkdir("copii");
        OtherCopy unealta([&](OtherCopy& me) { return ToolAtWork(me, cale, c.sql.constData()); });
        ASSERT_EQ(unealta.hear(), "ready");
        ASSERT_TRUE(QFile::exists(cale + "-wal"));
        fileDialogs().answer(file("copii/b.md_"));
        Module2::BackupBD();
        EXPECT_TRUE(boxes().shown().empty());
        EXPECT_EQ(QDir(folder() + "/copii").entryList(QDir::Files | QDir::Hidden), QStringList{"b.md_"});
        EXPECT_EQ(randuriUnelte(file("copii/b.md_")).size(), c.randuri);
        EXPECT_EQ(valoareUnealta(file("copii/b.md_"), "PRAGMA journal_mode"), "delete");
        EXPECT_EQ(ServiciiBD::VerificareRestaurare(file("copii/b.md_")), "");
        unealta.tell("go on");
        EXPECT_EQ(unealta.hear(), "done 0");
        EXPECT_EQ(unealta.wait(), 0);
    }
}

namespace {

// The page of the database at `cale` where `obiect` (a table or an index)
// keeps some of its rows: a leaf page, or its root when it has one page.
int paginaFrunza(const QString& cale, const QString& obiect) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(cale).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = ? ORDER BY pagetype = 'leaf' DESC, pageno LIMIT 1 OFFSET 1",
                       -1, &st, nullptr);
    const QByteArray nume = obiect.toUtf8();
    sqlite3_bind_text(st, 1, nume.constData(), nume.size(), SQLITE_TRANSIENT);
    const int pagina = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return pagina;
}

// One number a statement gives on the file at `cale`, as a tool reads it.
int numarUnealta(const QString& cale, const char* sql) {
    bool cifra = false;
    const int n = valoareUnealta(cale, sql).toInt(&cifra);
    return cifra ? n : -1;
}

}  // namespace

// A file whose only damage is a page of an index (the bulletin numbers'
// index, an index a tool added, the index a UNIQUE constraint makes) is
// mended whole: its tables are read through themselves, every index built
// afresh, and the file passes the program's check and any SQLite tool's,
// every row kept. A file with a page of a table damaged is refused, naming
// the table and saying what to do, in one box; it stays as it was, with no
// work file left.
TEST_F(DatabaseFiles, ARepairMendsEveryFileWhoseTablesReadWholeAndNamesTheTableThatDoesNot) {
    {
        auto d = db();
        dao::Transaction tx = d->begin();
        for (int i = 1; i <= 600; ++i) {
            d->execute("INSERT INTO TBVM (Numar, Laborator) VALUES (?, 'Laborator presiune')",
                       {QStringLiteral("NR-%1").arg(i, 4, 10, QLatin1Char('0'))});
            d->execute("INSERT INTO TAparate (Tip_aparat, Cod_intern, Stare_aparat) VALUES (1, ?, 1)",
                       {QStringLiteral("Șubler ţ'%1 măsură").arg(i, 4, 10, QLatin1Char('0'))});
        }
        tx.commit();
    }
    // A tool's own index on the series, and its own table with a UNIQUE column.
    {
        sqlite3* unealta = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(file("tarv7.mdb")).constData(), &unealta), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(unealta,
                               "CREATE INDEX ix_cod ON TAparate (Cod_intern); CREATE TABLE Etichete (cod TEXT UNIQUE, "
                               "nota TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<600) "
                               "INSERT INTO Etichete SELECT printf('eticheta-%05d-%s', i, hex(randomblob(8))), 'x' FROM n;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(unealta);
    }
    const QByteArray sanatos = readFile("tarv7.mdb");
    const int pagina = db()->scalar("PRAGMA page_size").toInt();
    struct Caz {
        const char* obiect;
        bool reparat;
    } cazuri[] = {
        {"TBVM_Numar", true},
        {"ix_cod", true},
        {"sqlite_autoindex_Etichete_1", true},
        {"TBVM", false},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.obiect);
        writeFile("tarv7.mdb", sanatos);
        dao::forgetFiles();
        const int p = paginaFrunza(file("tarv7.mdb"), QString::fromLatin1(c.obiect));
        ASSERT_GT(p, 1);
        // The page's header zeroed: its kind, its cells, its pointers.
        QByteArray stricat = sanatos;
        for (int i = 0; i < 12; ++i) stricat[static_cast<qsizetype>(p - 1) * pagina + i] = '\0';
        writeFile("tarv7.mdb", stricat);
        ASSERT_NE(verificareUnealta(file("tarv7.mdb")), "ok");
        boxes().clear();
        steps_.clear();
        if (c.reparat) {
            Module2::ReparareBD();
            EXPECT_TRUE(boxes().shown().empty());
            EXPECT_EQ(verificareUnealta(file("tarv7.mdb")), "ok");
            QString constatari;
            EXPECT_TRUE(db()->integrityCheck(&constatari)) << constatari.toStdString();
            EXPECT_EQ(db()->scalar("SELECT count(*) FROM TBVM").toInt(), 600);
            EXPECT_EQ(instrumente(), 601);
            EXPECT_EQ(db()->scalar("SELECT count(*) FROM Etichete").toInt(), 600);
            // The indexes are there again, and answer as their tables.
            EXPECT_EQ(bvm::CitireBuletin(*db(), "nr-0505").size(), 1u);
            EXPECT_EQ(numarUnealta(file("tarv7.mdb"), "SELECT count(*) FROM TAparate INDEXED BY ix_cod WHERE Cod_intern > 'S'"),
                      600);
            EXPECT_EQ(numarUnealta(file("tarv7.mdb"),
                                   "SELECT count(*) FROM Etichete INDEXED BY sqlite_autoindex_Etichete_1 WHERE cod > 'e'"),
                      600);
        } else {
            boxes().expectAny();
            Module2::ReparareBD();
            ASSERT_EQ(boxes().shown().size(), 1u);
            const MsgBoxCall& b = boxes().shown().back();
            EXPECT_EQ(b.prompt,
                      "Baza de date nu a putut fi reparata!\r\nTabelul TBVM nu poate fi citit in intregime: fisierul "
                      "este deteriorat in paginile datelor, nu doar intr-un index, si programul nu il poate repara fara "
                      "sa piarda date. Refaceti baza de date dintr-o copie de siguranta (meniul Fisier-Refacere baza de "
                      "date) si anuntati responsabilul IT.\r\nFisierul tarv7.mdb a ramas neschimbat.");
            EXPECT_EQ(b.title, "Eroare operare...");
            EXPECT_FALSE(b.details.isEmpty());
            EXPECT_EQ(readFile("tarv7.mdb"), stricat);
        }
        EXPECT_EQ(steps_, (QStringList{"unload", "show"}));
        EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
    }
}

// A disk or network error meets a repair, a restore or a backup: each is told
// as what it is, with what to do; none is called damage, none sends the user
// to a backup or to a repair for it. The database stays as it was, and none
// of the work's own files is left.
TEST_F(DatabaseFiles, ADiskErrorDuringARepairARestoreOrABackupIsToldAsOne) {
    fileDialogs().answer(file("copii/b.md_"));
    Module2::BackupBD();
    adaugaAparate(300);
    const QString cale = file("tarv7.mdb");
    // How many reads a part of the work makes of a file, in a run that fails
    // nothing: the failure is put half-way through them.
    const auto citiri = [&](const QString& parte, const std::function<void()>& lucru) {
        DiskFaults disc;
        disc.fail(DiskFaults::Read, parte, EIO, 0);
        lucru();
        return disc.seen();
    };
    const auto reparare = [] { Module2::ReparareBD(); };
    const auto restaurare = [this] {
        fileDialogs().answer(file("copii/b.md_"));
        Module2::RestaurareBD();
    };
    // A backup of an earlier version, copied beside the database to be given
    // the numbers' index (outside the backups' folder, as the user keeps it).
    copieVersiuneAnterioara(file("copii/b.md_"), file("vechi/b.md_"));
    const auto restaurareCopie = [this] {
        fileDialogs().answer(file("vechi/b.md_"));
        Module2::RestaurareBD();
    };
    const auto salvare = [this] {
        fileDialogs().answer(file("copii/noua.md_"));
        Module2::BackupBD();
    };
    const QString discBaza = dao::explain(dao::Error::Kind::Io, {});
    const QString discCopie = "Copia de lucru " + QDir::toNativeSeparators(file("ntarv7.mdb")) +
                              " din dosarul bazei de date nu a putut fi citita sau scrisa (eroare de disc sau de retea). "
                              "Verificati discul sau legatura la retea si incercati din nou.";
    // A write the disk refuses to the end: the journal the layer could not
    // roll back stays for the next start, which the box says.
    const QString jurnal = "\r\nScrierea in baza de date s-a oprit la jumatate, iar programul nu a putut aduce inca "
                           "fisierul tarv7.mdb inapoi cum era (jurnalul scrierii a ramas langa el). Datele dinainte nu "
                           "s-au pierdut: programul le pune inapoi la urmatoarea pornire. Verificati discul sau legatura "
                           "la retea, apoi inchideti programul si porniti-l din nou.";
    const QString reparata = "Baza de date nu a putut fi reparata!\r\n";
    const QString neschimbat = "\r\nFisierul tarv7.mdb a ramas neschimbat.";
    const QString restaurata = "Baza de date nu poate fi restaurata din fisierul " +
                               QDir::toNativeSeparators(file("copii/b.md_")) + "!\r\n";
    const QString neschimbata = "\r\nBaza de date curenta a ramas neschimbata.";
    struct Caz {
        const char* nume;
        std::function<void()> lucru;
        QString fisier;            // the file the disk fails
        DiskFaults::Operation op;
        int eroare;                // the system's error number
        bool laJumatate;           // from half its reads on (else from the first)
        QString cutie;             // the one box
    } cazuri[] = {
        {"a repair reading the database", reparare, "/tarv7.mdb", DiskFaults::Read, EIO, true,
         reparata + discBaza + neschimbat},
        {"a repair checking its copy", reparare, "/ntarv7.mdb", DiskFaults::Read, EIO, true, {}},
        {"a repair writing its copy", reparare, "/ntarv7.mdb", DiskFaults::Write, EIO, false,
         reparata + discCopie + neschimbat},
        {"a repair's copy on a full disk", reparare, "/ntarv7.mdb", DiskFaults::Write, ENOSPC, false,
         reparata + "Nu mai este loc pe discul bazei de date pentru copia de lucru (cat baza de date): discul este "
                    "plin sau s-a atins cota de spatiu a utilizatorului. Eliberati spatiu pe acel disc si incercati din "
                    "nou." + neschimbat},
        {"a restore checking the copy beside the database", restaurareCopie, ".tarv7.mdb.*", DiskFaults::Read, EIO,
         true, {}},
        {"a restore writing the database", restaurare, "/tarv7.mdb", DiskFaults::Write, EIO, false,
         restaurata + discBaza + jurnal},
        {"a backup reading the database", salvare, "/tarv7.mdb", DiskFaults::Read, EIO, true,
         "Eroare sistem: 'Baza de date nu a putut fi copiata; nu a fost creat niciun fisier. " + discBaza.chopped(1) +
             "'."},
    };
    const QByteArray inainte = readFile("tarv7.mdb");
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.nume);
        boxes().clear();
        int dupa = 0;
        if (c.laJumatate) {
            dupa = citiri(c.fisier, c.lucru) / 2;
            ASSERT_GT(dupa, 2);
            writeFile("tarv7.mdb", inainte);
            QFile::remove(file("copii/noua.md_"));
            dao::forgetFiles();
            boxes().clear();
        }
        {
            DiskFaults disc;
            disc.fail(c.op, c.fisier, c.eroare, DiskFaults::kAlways, dupa);
            boxes().expectAny();
            c.lucru();
        }
        ASSERT_EQ(boxes().shown().size(), 1u);
        const QString text = boxes().shown().back().prompt;
        if (!c.cutie.isEmpty()) {
            EXPECT_EQ(text.toStdString(), c.cutie.toStdString());
        } else {
            EXPECT_TRUE(text.contains("(eroare de disc sau de retea)")) << text.toStdString();
        }
        for (const char* gresit : {"deteriorat", "copie de siguranta", "Reparare", "Alegeti alta"})
            EXPECT_FALSE(text.contains(QString::fromLatin1(gresit))) << text.toStdString();
        EXPECT_EQ(EnglishWords(text), QStringList());
        // What any SQLite program reads is the database as it was (a journal
        // the failed write left is SQLite's to roll back, at the next opening).
        EXPECT_EQ(instrumente(), 301);
        EXPECT_EQ(verificareUnealta(cale), "ok");
        EXPECT_EQ(readFile("tarv7.mdb"), inainte);
        EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
        EXPECT_EQ(QDir(folder() + "/copii").entryList(QDir::Files | QDir::Hidden), QStringList{"b.md_"});
    }
}

// The journal of the new content fails half-way through a repair or a
// restore (its records reach the disk many at a time): the failure is told
// as what it is, a disk error or a full disk, and the database stays as it
// was, with nothing left beside it.
TEST_F(DatabaseFiles, AJournalTheDiskFailsHalfWayThroughARepairOrARestoreIsToldAndChangesNothing) {
    // About 2 MB: a journal of many writes.
    db()->execute("CREATE TABLE Lot (Nr INTEGER, Date BLOB)");
    db()->execute("INSERT INTO Lot WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                  "SELECT i, randomblob(2000) FROM n");
    fileDialogs().answer(file("copii/b.md_"));
    Module2::BackupBD();
    adaugaAparate(10);
    const QByteArray inainte = readFile("tarv7.mdb");
    const QString plin = "Nu mai este loc pe disc pentru baza de date. Eliberati spatiu pe disc (sau, daca s-a atins "
                         "cota de spatiu a utilizatorului, cereti responsabilului IT o cota mai mare) si incercati din "
                         "nou.";
    struct Operatie {
        const char* nume;
        std::function<void()> ruleaza;
        QString inceput, sfarsit;
    } operatii[] = {
        {"repair", [] { Module2::ReparareBD(); }, "Baza de date nu a putut fi reparata!\r\n",
         "\r\nFisierul tarv7.mdb a ramas neschimbat."},
        {"restore",
         [this] {
             fileDialogs().answer(file("copii/b.md_"));
             Module2::RestaurareBD();
         },
         "Baza de date nu poate fi restaurata din fisierul " + QDir::toNativeSeparators(file("copii/b.md_")) + "!\r\n",
         "\r\nBaza de date curenta a ramas neschimbata."},
    };
    const struct {
        int eroare;
        QString motiv;
    } erori[] = {{EIO, dao::explain(dao::Error::Kind::Io, {})}, {ENOSPC, plin}};
    for (const Operatie& o : operatii) {
        // How many writes of the journal the work makes.
        int scrieri = 0;
        {
            DiskFaults disc;
            disc.fail(DiskFaults::Write, "/tarv7.mdb-journal", EIO, 0);
            o.ruleaza();
            scrieri = disc.seen();
        }
        ASSERT_GT(scrieri, 6) << o.nume;
        for (const auto& e : erori) {
            SCOPED_TRACE(std::string(o.nume) + ": " + std::strerror(e.eroare));
            writeFile("tarv7.mdb", inainte);
            dao::forgetFiles();
            boxes().clear();
            {
                DiskFaults disc;
                disc.fail(DiskFaults::Write, "/tarv7.mdb-journal", e.eroare, DiskFaults::kAlways, scrieri / 2);
                boxes().expectAny();
                o.ruleaza();
                EXPECT_GE(disc.failed(), 1);
            }
            ASSERT_EQ(boxes().shown().size(), 1u);
            EXPECT_EQ(boxes().shown().back().prompt.toStdString(), (o.inceput + e.motiv + o.sfarsit).toStdString());
            EXPECT_EQ(readFile("tarv7.mdb"), inainte);
            EXPECT_EQ(verificareUnealta(file("tarv7.mdb")), "ok");
            EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
        }
        writeFile("tarv7.mdb", inainte);
        dao::forgetFiles();
    }
}

// A repair during which someone puts another file in the database's place
// (a move by hand) writes nothing into either, and says so once: the file at
// the path is another one, so it says neither that it stayed unchanged nor
// that a save was lost.
TEST_F(DatabaseFiles, ARepairDuringWhichTheFileIsMovedAwayWritesNothingAndSaysSoOnce) {
    adaugaAparate(300);
    const QString cale = file("tarv7.mdb");
    const QByteArray inainte = readFile("tarv7.mdb");
    const auto muta = [&] {
        ::rename(QFile::encodeName(cale).constData(), QFile::encodeName(file("mutat.mdb")).constData());
        QFile::copy(QStringLiteral(TARVEX_SHIPPED_DB), cale);
    };
    struct Caz {
        const char* nume;
        bool inTimpulCopiei;   // moved while the copy is made (else as it is written in)
    } cazuri[] = {{"while the copy is made", true}, {"as the copy is written in", false}};
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.nume);
        writeFile("tarv7.mdb", inainte);
        QFile::remove(file("mutat.mdb"));
        dao::forgetFiles();
        bool mutat = false;
        const ServiciiBD::Rezultat r = ServiciiBD::Reparare(cale, [&](qint64, qint64 total) {
            if (!mutat && (total > 0) != c.inTimpulCopiei) {
                muta();
                mutat = true;
            }
            return true;
        });
        ASSERT_TRUE(mutat);
        EXPECT_FALSE(r.neschimbat);
        EXPECT_TRUE(r.motiv.startsWith("Baza de date a fost inlocuita cu alt fisier")) << r.motiv.toStdString();
        EXPECT_FALSE(r.motiv.contains("Aceasta salvare")) << r.motiv.toStdString();
        // Neither file got the repaired content.
        EXPECT_EQ(readFile("mutat.mdb"), inainte);
        EXPECT_EQ(readFile("tarv7.mdb"), readFile(QStringLiteral(TARVEX_SHIPPED_DB)));
        EXPECT_FALSE(QFile::exists(file("ntarv7.mdb")));
    }
}

// While a repair works, the window shows that it does (a progress box over
// it once the work lasts half a second), and it goes away with the work.
TEST_F(DatabaseFiles, ALongRepairShowsThatItWorks) {
    adaugaAparate(300);
    DiskFaults disc;
    disc.slow(DiskFaults::Read, "/ntarv7.mdb", 20);  // a read brings many pages at once
    QStringList vazute;
    QTimer privire;
    QObject::connect(&privire, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible()) vazute << p->labelText();
    });
    privire.start(100);
    Module2::ReparareBD();
    privire.stop();
    EXPECT_TRUE(boxes().shown().empty());
    ASSERT_FALSE(vazute.isEmpty());
    EXPECT_EQ(vazute.front(), "Se repara baza de date...");
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* p = qobject_cast<QProgressDialog*>(w)) {
            EXPECT_FALSE(p->isVisible());
        }
    }
    EXPECT_EQ(instrumente(), 301);
}

// A restore brings back a database whatever stands in its place: a file
// that is no database, a database whose schema is damaged, or no file at
// all. The backup's content is then the database, sound.
TEST_F(DatabaseFiles, ARestorePutsTheBackupInWhateverStandsInTheDatabasesPlace) {
    fileDialogs().answer(file("copii/b.md_"));
    Module2::BackupBD();
    adaugaAparate(2);
    const QByteArray cuAparate = readFile("tarv7.mdb");
    struct Caz {
        const char* nume;
        std::function<void()> strica;
    } cazuri[] = {
        {"a file that is no database", [&] { writeFile("tarv7.mdb", QByteArray(8192, 'x')); }},
        {"a database whose schema is damaged",
         [&] {
             QByteArray f = cuAparate;
             for (int i = 100; i < 112; ++i) f[i] = '\0';
             writeFile("tarv7.mdb", f);
         }},
        {"no file", [&] { QFile::remove(file("tarv7.mdb")); }},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.nume);
        writeFile("tarv7.mdb", cuAparate);
        dao::forgetFiles();
        c.strica();
        fileDialogs().answer(file("copii/b.md_"));
        Module2::RestaurareBD();
        EXPECT_TRUE(boxes().shown().empty());
        EXPECT_EQ(instrumente(), 1);
        EXPECT_EQ(verificareUnealta(file("tarv7.mdb")), "ok");
        EXPECT_EQ(ProblemaBazaDate(file("tarv7.mdb")), "");
        EXPECT_EQ(fisiere(), QStringList{"tarv7.mdb"});
    }
}
