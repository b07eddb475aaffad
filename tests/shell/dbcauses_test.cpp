// What the user is told when start-up, a save, a backup, a restore or a
// repair fails: the cause the system gave (a disk error, a full disk or a
// quota, a missing right only where one truly lacks, another program at
// work, damage only where the engine finds it), what became of the file,
// and what to do; never the action just refused, nor a work file left.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "diskfaults.h"
#include "encodedcopy.h"
#include "fixtures.h"
#include "othercopy.h"
#include "platform/dao/dao.h"
#include "shell/dbservices.h"
#include "shell/documentservices.h"
#include "shell/startup.h"
#include "shell/valoricoloana.h"

namespace {

class DatabaseCauses : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        copyShippedDatabase();
        savedHooks_ = startupHooks();
        savedServices_ = documentServices();
        startupHooks().showRegister = [] {};
        documentServices().frmTabele.Unload = [] {};
        QDir(folder()).mkdir("copii");
    }
    void TearDown() override {
        startupHooks() = savedHooks_;
        documentServices() = savedServices_;
        ProgramFolderTest::TearDown();
    }
    QString baza() const { return file("tarv7.mdb"); }
    std::unique_ptr<dao::Database> db() { return dao::Database::open(baza()); }
    int instrumente() { return db()->scalar("SELECT count(*) FROM TAparate").toInt(); }
    QStringList fisiere(const QString& dosar) const {
        return QDir(dosar).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    // What any SQLite program reads of the file: "ok" or the first finding.
    QString verificare(const QString& cale) {
        QString constatari;
        dao::plainIntegrityCheck(cale, &constatari);
        return constatari.section(QLatin1Char('\n'), 0, 0);
    }
    // One statement on a plain connection, as a tool runs it.
    void unealta(const QString& cale, const char* sql) {
        sqlite3* u = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(cale).constData(), &u), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(u, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(u);
        sqlite3_close(u);
    }
    // Backups to restore: `aparate` instruments more (Romanian letters and
    // apostrophes in their texts), copii/b.md_ made by the program, vechi/
    // v.md_ as an earlier version made it (without the numbers' index, so a
    // restore takes it through a checked copy beside the database), then
    // one instrument saved after them.
    void copiiDeRefacut(int aparate) {
        {
            auto d = db();
            dao::Transaction tx = d->begin();
            for (int i = 0; i < aparate; ++i)
                d->execute("INSERT INTO TAparate (Tip_aparat, Cod_intern, Stare_aparat, Observatii) VALUES (1, ?, 1, ?)",
                           {QStringLiteral("Ș-%1 ţară").arg(i), QStringLiteral("d'aici ăîâ %1").arg(i)});
            tx.commit();
        }
        fileDialogs().answer(file("copii/b.md_"));
        Module2::BackupBD();
        QDir(folder()).mkdir("vechi");
        ASSERT_TRUE(QFile::copy(file("copii/b.md_"), file("vechi/v.md_")));
        unealta(file("vechi/v.md_"), "DROP INDEX TBVM_Numar");
        unealta(baza(), "INSERT INTO TAparate (Tip_aparat, Cod_intern, Stare_aparat) VALUES (1, 'dupa copie', 1)");
    }
    // What `lucru` shows in a child process whose file-size limit is
    // `limita` (the program ignores SIGXFSZ, as its start does; the child's
    // limit stays its own): the texts of its boxes, then "files: " and the
    // files of the program folder as the work left them.
    QStringList subLimita(qint64 limita, const std::function<void()>& lucru) {
        const QString raspuns = file("raspuns.txt");
        const pid_t copil = fork();
        if (copil < 0) return {};
        if (copil == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit lim {static_cast<rlim_t>(limita), static_cast<rlim_t>(limita)};
            ::setrlimit(RLIMIT_FSIZE, &lim);
            boxes().clear();
            boxes().expectAny();
            lucru();
            QByteArray iesire;
            for (const MsgBoxCall& b : boxes().shown()) iesire += b.prompt.toUtf8() + "\n--\n";
            iesire += "files: " + fisiere(folder()).join(",").toUtf8();
            const struct rlimit fara {RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &fara);  // lowering is all a process may do; the answer is small
            QFile f(raspuns);
            f.open(QIODevice::WriteOnly);
            f.write(iesire);
            f.close();
            _exit(0);
        }
        int stare = 0;
        if (waitpid(copil, &stare, 0) != copil || !WIFEXITED(stare)) {
            ADD_FAILURE() << "the child ended by signal " << (WIFSIGNALED(stare) ? WTERMSIG(stare) : 0);
            return {};
        }
        const QString iesire = QString::fromUtf8(readFile("raspuns.txt"));
        QFile::remove(raspuns);
        return iesire.split("\n--\n");
    }
    // The next run of an operation from the same files: the database as
    // `inainte`, nothing beside it, no new backup, any box expected.
    void laInceput(const QByteArray& inainte) {
        writeFile("tarv7.mdb", inainte);
        QFile::remove(file("tarv7.mdb-journal"));
        QFile::remove(file("copii/noua.md_"));
        dao::forgetFiles();
        boxes().clear();
        boxes().expectAny();
    }
    // The prompts of the boxes shown since the last clear.
    QStringList cutii() {
        QStringList out;
        for (const MsgBoxCall& b : boxes().shown()) out << b.prompt;
        return out;
    }

    StartupHooks savedHooks_;
    DocumentServices savedServices_;
};

// The words that tell each cause.
bool spuneDisc(const QString& t) {
    return t.contains("eroare de disc sau de retea") || t.contains("discul sau legatura la retea a dat o eroare") ||
           t.contains("eroare de scriere pe disc");
}
bool spuneLoc(const QString& t) { return t.contains("loc pe disc") || t.contains("discul este plin"); }

}  // namespace

// Every operation against every call the disk can fail and every error
// number it can fail with, from the first such call on. The box names the
// system's cause: a disk or network error for EIO, and for EACCES too where
// the file and its folder may be written (a network share's refusal); a
// full disk for ENOSPC and EDQUOT. None calls it damage, another file, a
// missing right or the other users, none sends the user to the repair or
// to a backup; a box that says the file is unchanged tells the truth; no
// work file stays.
TEST_F(DatabaseCauses, EachOperationTellsTheCauseTheSystemGaveForEveryCallAndErrorNumber) {
    fileDialogs().answer(file("copii/b.md_"));
    Module2::BackupBD();
    ASSERT_TRUE(boxes().shown().empty());
    const QByteArray inainte = readFile("tarv7.mdb");
    const int randuri = instrumente();
    QStringList nespuse;  // box texts: none may be missing for a failure that reached the user
    struct Operatie {
        const char* nume;
        std::function<QString()> lucru;  // the box's text, or empty when it went through
    } operatii[] = {
        {"start-up",
         [&] {
             boxes().expectAny();
             const bool bun = BazaDatePornire(baza());
             const QString t = cutii().isEmpty() ? QString() : cutii().back();
             return bun ? QString() : t;
         }},
        {"save",
         [&] {
             try {
                 auto d = db();
                 dao::Transaction tx = d->begin();
                 d->execute("INSERT INTO TAparate (Tip_aparat, Cod_intern, Stare_aparat) VALUES (1, 'Salvat', 1)");
                 tx.commit();
             } catch (const dao::Error& e) {
                 return e.message();
             }
             return QString();
         }},
        {"backup",
         [&] {
             boxes().expectAny();
             fileDialogs().answer(file("copii/noua.md_"));
             Module2::BackupBD();
             return cutii().isEmpty() ? QString() : cutii().back();
         }},
        {"restore",
         [&] {
             boxes().expectAny();
             fileDialogs().answer(file("copii/b.md_"));
             Module2::RestaurareBD();
             return cutii().isEmpty() ? QString() : cutii().back();
         }},
        {"repair",
         [&] {
             boxes().expectAny();
             Module2::ReparareBD();
             return cutii().isEmpty() ? QString() : cutii().back();
         }},
    };
    struct Apel {
        const char* nume;
        DiskFaults::Operation op;
        const char* fisier;  // the files it fails: the database, its journal and the work files beside it
        int ori = DiskFaults::kAlways;
        int dupa = 0;
    } apeluri[] = {
        {"open", DiskFaults::Open, "tarv7.mdb*"},
        // The second opening of the database (for writing, after a look for
        // reading) fails once: SQLite's own would open it read-only.
        {"open for writing", DiskFaults::Open, "/tarv7.mdb", 1, 1},
        {"journal creation", DiskFaults::Open, "tarv7.mdb-journal"},
        {"status", DiskFaults::Status, "tarv7.mdb*"},
        {"read", DiskFaults::Read, "tarv7.mdb*"},
        {"write", DiskFaults::Write, "tarv7.mdb*"},
        {"sync", DiskFaults::Sync, "tarv7.mdb*"},
        {"truncate", DiskFaults::Truncate, "tarv7.mdb*"},
        {"backup's write", DiskFaults::Write, "md_*"},
        {"backup's sync", DiskFaults::Sync, "md_*"},
        {"backup's status", DiskFaults::Status, "md_*"},
        {"backup's status after its first looks", DiskFaults::Status, "md_*", DiskFaults::kAlways, 2},
    };
    const int erori[] = {EIO, ENOSPC, EDQUOT, EACCES};
    int esuate = 0;
    for (const Operatie& o : operatii) {
        for (const Apel& a : apeluri) {
            if (QByteArray(a.fisier) == "md_*" && QByteArray(o.nume) != "backup") continue;
            for (const int eroare : erori) {
                const std::string unde = std::string(o.nume) + ", " + a.nume + ", " + std::strerror(eroare);
                SCOPED_TRACE(unde);
                boxes().clear();
                QString text;
                int lovite = 0;
                {
                    DiskFaults disc;
                    disc.fail(a.op, QString::fromLatin1(a.fisier), eroare, a.ori, a.dupa);
                    text = o.lucru();
                    lovite = disc.failed();
                }
                EXPECT_LE(boxes().shown().size(), 1u);
                if (lovite > 0 && text.isEmpty() && QByteArray(o.nume) != "start-up") {
                    // Went through all the same: only what no write needed failed
                    // (a sync of a file SQLite then checks another way, say).
                    nespuse << QString::fromStdString(unde);
                }
                if (!text.isEmpty()) {
                    ++esuate;
                    if (eroare == ENOSPC || eroare == EDQUOT)
                        EXPECT_TRUE(spuneLoc(text)) << text.toStdString();
                    else
                        EXPECT_TRUE(spuneDisc(text)) << text.toStdString();
                    if (eroare == EIO || eroare == EACCES) {
                        EXPECT_FALSE(spuneLoc(text)) << text.toStdString();
                    }
                    for (const char* gresit : {"deteriorat", "Reparare", "reparati", "inlocuita", "protejat la scriere",
                                               "drept de", "alt utilizator", "Alt program", "Alegeti alta"})
                        EXPECT_FALSE(text.contains(QString::fromLatin1(gresit))) << text.toStdString();
                    EXPECT_EQ(EnglishWords(text), QStringList()) << text.toStdString();
                }
                // The file as any SQLite program reads it: unchanged, unless
                // the operation went through (a save adds its row).
                dao::forgetFiles();
                EXPECT_EQ(verificare(baza()), "ok");
                const int acum = instrumente();
                if (!text.isEmpty() || QByteArray(o.nume) != "save") {
                    EXPECT_EQ(acum, randuri);
                }
                EXPECT_EQ(fisiere(folder()), QStringList{"tarv7.mdb"});
                EXPECT_EQ(fisiere(folder() + "/copii").filter(".md_."), QStringList());
                // The next one starts from the same file.
                writeFile("tarv7.mdb", inainte);
                QFile::remove(file("copii/noua.md_"));
                dao::forgetFiles();
            }
        }
    }
    boxes().clear();
    EXPECT_GT(esuate, 100);
    // A failure that nothing told is one of a flush SQLite does not need.
    for (const QString& n : nespuse) EXPECT_TRUE(n.contains("sync") || n.contains("truncate")) << n.toStdString();
}

// The status of tarv7.mdb the disk fails to give once, at each look a
// restore makes in turn: the box tells what happened to the file. Refused
// with the database unchanged, or done; where the content went in and the
// last look failed, done but unconfirmed, saying what to check; never
// another file in its place, and never the hidden work copy left.
TEST_F(DatabaseCauses, ARestoreWhoseDatabaseStatusFailsOnceAtAnyLookTellsWhatBecameOfTheFile) {
    fileDialogs().answer(file("copii/b.md_"));
    Module2::BackupBD();
    unealta(baza(), "INSERT INTO TAparate (Tip_aparat, Cod_intern, Stare_aparat) VALUES (1, 'dupa copie', 1)");
    const QByteArray inainte = readFile("tarv7.mdb");
    const int vechi = instrumente(), nou = vechi - 1;
    const auto restaurare = [&] {
        boxes().clear();
        boxes().expectAny();
        fileDialogs().answer(file("copii/b.md_"));
        Module2::RestaurareBD();
    };
    int priviri = 0;
    {
        DiskFaults disc;
        disc.fail(DiskFaults::Status, "/tarv7.mdb", EIO, 0);
        restaurare();
        priviri = disc.seen();
    }
    ASSERT_TRUE(boxes().shown().empty());
    ASSERT_GE(priviri, 3);
    int neconfirmate = 0, refuzate = 0, facute = 0;
    for (int n = 0; n < priviri; ++n) {
        SCOPED_TRACE("look " + std::to_string(n + 1));
        writeFile("tarv7.mdb", inainte);
        dao::forgetFiles();
        {
            DiskFaults disc;
            disc.fail(DiskFaults::Status, "/tarv7.mdb", EIO, 1, n);
            restaurare();
        }
        dao::forgetFiles();
        const int acum = instrumente();
        ASSERT_LE(boxes().shown().size(), 1u);
        if (boxes().shown().empty()) {
            EXPECT_EQ(acum, nou);
            ++facute;
        } else {
            const QString t = boxes().shown().front().prompt;
            EXPECT_FALSE(t.contains("inlocuita")) << t.toStdString();
            EXPECT_TRUE(spuneDisc(t)) << t.toStdString();
            if (t.startsWith("Baza de date a fost restaurata")) {
                EXPECT_TRUE(t.contains("nu a putut fi confirmata")) << t.toStdString();
                EXPECT_TRUE(t.contains("verificati datele")) << t.toStdString();
                EXPECT_EQ(acum, nou);
                ++neconfirmate;
            } else {
                EXPECT_TRUE(t.contains("a ramas neschimbata")) << t.toStdString();
                EXPECT_EQ(acum, vechi);
                ++refuzate;
            }
        }
        EXPECT_EQ(verificare(baza()), "ok");
        EXPECT_EQ(fisiere(folder()), QStringList{"tarv7.mdb"});
    }
    EXPECT_GT(neconfirmate, 0);
    EXPECT_GT(refuzate, 0);
    boxes().clear();
}

namespace {

// The schema of the database at `cale` damaged as `fel` says: the text of an
// index's statement, the text of a table's statement, or the header of
// page 1's b-tree (the list of the schema itself).
void strica(const QString& cale, const char* fel) {
    sqlite3* u = nullptr;
    sqlite3_open(QFile::encodeName(cale).constData(), &u);
    if (QByteArray(fel) == "index") {
        sqlite3_exec(u,
                     "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = 'CREATE INDEX TBVM_Numar ON TBVM(Numar' "
                     "WHERE name = 'TBVM_Numar'; PRAGMA writable_schema=OFF;",
                     nullptr, nullptr, nullptr);
    } else if (QByteArray(fel) == "table") {
        sqlite3_exec(u,
                     "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = 'CREATE TABLE TBVM (Nr_crt INTEGER PRIM' "
                     "WHERE name = 'TBVM'; PRAGMA writable_schema=OFF;",
                     nullptr, nullptr, nullptr);
    }
    sqlite3_close(u);
    QFile f(cale);
    f.open(QIODevice::ReadWrite);
    if (QByteArray(fel) == "page 1") {
        f.seek(100);  // the b-tree page header after the file header
        f.write(QByteArray(8, '\x55'));
    } else if (QByteArray(fel) == "file header") {
        f.seek(16);  // the page size: no power of two
        f.write(QByteArray("\x03\x00", 2));
    }
}

}  // namespace

// A repair refused for a damaged schema names it and sends the user to the
// last backup and to IT, never back to the repair; the next box about the
// damaged file in the same run does not advise the repair either. A backup
// of that file over the backup of the same name keeps the earlier one and
// says so in one box, blaming no disk.
TEST_F(DatabaseCauses, ASchemaTheRepairCannotMendIsNamedAndNoLaterBoxAdvisesTheRepairOrLosesTheLastBackup) {
    fileDialogs().answer(file("copii/luni.md_"));
    Module2::BackupBD();
    const QByteArray bun = readFile("tarv7.mdb");
    const QByteArray copieBuna = readFile("copii/luni.md_");
    for (const char* fel : {"index", "table", "page 1", "file header"}) {
        SCOPED_TRACE(fel);
        writeFile("tarv7.mdb", bun);
        dao::forgetFiles();
        strica(baza(), fel);
        const QByteArray stricat = readFile("tarv7.mdb");
        boxes().clear();
        boxes().expectAny();
        Module2::ReparareBD();
        ASSERT_EQ(boxes().shown().size(), 1u);
        const QString t = boxes().shown().front().prompt;
        EXPECT_TRUE(t.startsWith(QByteArray(fel) == "file header"
                                     ? "Baza de date nu a putut fi reparata!\r\nAntetul fisierului bazei de date"
                                     : "Baza de date nu a putut fi reparata!\r\nSchema bazei de date"))
            << t.toStdString();
        EXPECT_TRUE(t.contains("Refaceti baza de date dintr-o copie de siguranta (meniul Fisier-Refacere baza de date) "
                               "si anuntati responsabilul IT."))
            << t.toStdString();
        EXPECT_TRUE(t.endsWith("Fisierul tarv7.mdb a ramas neschimbat.")) << t.toStdString();
        EXPECT_FALSE(t.contains("Reparare")) << t.toStdString();
        EXPECT_FALSE(spuneDisc(t)) << t.toStdString();
        EXPECT_EQ(readFile("tarv7.mdb"), stricat);
        EXPECT_EQ(fisiere(folder()), QStringList{"tarv7.mdb"});

        // Every later box about the damaged file leaves the repair out.
        std::optional<dao::Error> e = EroareBazaDate(baza());
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->kind(), dao::Error::Kind::Damaged);
        EXPECT_FALSE(e->message().contains("Reparare")) << e->message().toStdString();

        // A backup over the last good one: refused, the good one kept.
        boxes().clear();
        boxes().expectAny();
        fileDialogs().answer(file("copii/luni.md_"));
        Module2::BackupBD();
        ASSERT_EQ(boxes().shown().size(), 1u);
        const QString s = boxes().shown().front().prompt;
        EXPECT_TRUE(s.contains("baza de date este deteriorata")) << s.toStdString();
        EXPECT_TRUE(s.contains("Copia de siguranta anterioara din acest fisier a ramas neschimbata")) << s.toStdString();
        EXPECT_FALSE(s.contains("Reparare")) << s.toStdString();
        EXPECT_FALSE(spuneDisc(s)) << s.toStdString();
        EXPECT_EQ(readFile("copii/luni.md_"), copieBuna);
        EXPECT_EQ(fisiere(folder() + "/copii"), QStringList{"luni.md_"});
    }
}

// A backup of a database damaged in a table's page, over the backup of the
// same name: one box saying the database is damaged, the earlier backup
// kept, and what to do (the repair, not yet refused); never the backup's
// disk blamed.
TEST_F(DatabaseCauses, ABackupOfADamagedDatabaseKeepsTheEarlierBackupAndSaysWhatToDo) {
    {
        auto d = db();
        dao::Transaction tx = d->begin();
        for (int i = 0; i < 400; ++i)
            d->execute("INSERT INTO TBVM (Numar, Laborator) VALUES (?, 'Laborator presiune')", {QStringLiteral("N-%1").arg(i)});
        tx.commit();
    }
    fileDialogs().answer(file("copii/marti.md_"));
    Module2::BackupBD();
    const QByteArray copieBuna = readFile("copii/marti.md_");
    // A page of TBVM overwritten in the middle.
    {
        const int pagina = db()->scalar("PRAGMA page_size").toInt();
        const int pagini = db()->scalar("PRAGMA page_count").toInt();
        sqlite3* u = nullptr;
        sqlite3_open(QFile::encodeName(baza()).constData(), &u);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(u, "SELECT pageno FROM dbstat WHERE name = 'TBVM' AND pagetype = 'leaf' LIMIT 1 OFFSET 3", -1,
                           &st, nullptr);
        const int p = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
        sqlite3_finalize(st);
        sqlite3_close(u);
        ASSERT_GT(p, 1);
        ASSERT_LE(p, pagini);
        QFile f(baza());
        f.open(QIODevice::ReadWrite);
        f.seek(static_cast<qint64>(p - 1) * pagina);
        f.write(QByteArray(12, '\0'));
    }
    dao::forgetFiles();
    ASSERT_NE(verificare(baza()), "ok");
    boxes().expectAny();
    fileDialogs().answer(file("copii/marti.md_"));
    Module2::BackupBD();
    ASSERT_EQ(boxes().shown().size(), 1u);
    const MsgBoxCall& b = boxes().shown().front();
    EXPECT_EQ(b.prompt.toStdString(),
              ("Baza de date nu a fost salvata in fisierul " + QDir::toNativeSeparators(file("copii/marti.md_")) +
               ": baza de date este deteriorata (nu trece verificarea integritatii), iar o copie a ei nu ar putea fi "
               "folosita la refacere.\r\nCopia de siguranta anterioara din acest fisier a ramas neschimbata; "
               "pastrati-o.\r\nReparati baza de date (meniul Fisier-Reparare baza de date), apoi salvati-o din nou. "
               "Daca repararea nu reuseste, refaceti baza de date din cea mai recenta copie de siguranta buna (meniul "
               "Fisier-Refacere baza de date) si anuntati responsabilul IT.")
                  .toStdString());
    EXPECT_EQ(b.title, "Eroare operare...");
    EXPECT_FALSE(b.details.isEmpty());
    EXPECT_EQ(readFile("copii/marti.md_"), copieBuna);
    EXPECT_EQ(fisiere(folder() + "/copii"), QStringList{"marti.md_"});
    // A new name: nothing made.
    boxes().clear();
    boxes().expectAny();
    fileDialogs().answer(file("copii/noua.md_"));
    Module2::BackupBD();
    ASSERT_EQ(boxes().shown().size(), 1u);
    EXPECT_TRUE(boxes().shown().front().prompt.contains("Nu a fost creat niciun fisier."));
    EXPECT_EQ(fisiere(folder() + "/copii"), QStringList{"marti.md_"});
}

// Under a file-size limit smaller than what the work writes, a repair, a
// restore and a backup fail their write (the program ignores SIGXFSZ, as
// its start does) and say so in one box naming the limit; the database is
// unchanged and no work file stays. Each runs in a child process, whose
// limit stays its own.
TEST_F(DatabaseCauses, UnderAFileSizeLimitRepairRestoreAndBackupAreOneBoxNamingTheLimit) {
    // A database larger than the limit; its backup made before the limit.
    {
        auto d = db();
        dao::Transaction tx = d->begin();
        for (int i = 0; i < 2000; ++i)
            d->execute("INSERT INTO TAparate (Tip_aparat, Cod_intern, Stare_aparat, Observatii) VALUES (1, ?, 1, ?)",
                       {QStringLiteral("L-%1").arg(i), QString(200, QLatin1Char('x'))});
        tx.commit();
    }
    fileDialogs().answer(file("copii/b.md_"));
    Module2::BackupBD();
    const QByteArray inainte = readFile("tarv7.mdb");
    const qint64 limita = inainte.size() / 2;
    const struct {
        const char* nume;
        std::function<void()> lucru;
    } cazuri[] = {
        {"repair", [] { Module2::ReparareBD(); }},
        {"restore",
         [this] {
             fileDialogs().answer(file("copii/b.md_"));
             Module2::RestaurareBD();
         }},
        {"backup",
         [this] {
             fileDialogs().answer(file("copii/noua.md_"));
             Module2::BackupBD();
         }},
    };
    for (const auto& c : cazuri) {
        SCOPED_TRACE(c.nume);
        const QStringList spuse = subLimita(limita, c.lucru);
        const std::string iesire = spuse.join(" | ").toStdString();
        ASSERT_EQ(spuse.size(), 2) << iesire;
        EXPECT_TRUE(spuse.front().contains("marime")) << iesire;
        EXPECT_FALSE(spuneDisc(spuse.front())) << iesire;
        EXPECT_FALSE(spuse.front().contains("Reparare")) << iesire;
        EXPECT_EQ(spuse.back().toStdString(), "files: tarv7.mdb");
        dao::forgetFiles();
        EXPECT_EQ(readFile("tarv7.mdb"), inainte);
        EXPECT_EQ(fisiere(folder()), QStringList{"tarv7.mdb"});
        EXPECT_EQ(fisiere(folder() + "/copii"), QStringList{"b.md_"});
    }
}


// A database in UTF-16 (either byte order: a tool's dump reloaded into a
// new file) is repaired into a copy of its own encoding, every row kept,
// and its texts with Romanian letters are read as text in the value lists:
// none left out, none told as another program's bytes.
TEST_F(DatabaseCauses, AUtf16DatabaseIsRepairedInItsOwnEncodingAndItsTextsListed) {
    {
        auto d = db();
        d->execute("INSERT INTO TAparate (Tip_aparat, Cod_intern, Stare_aparat, Model) VALUES (1, ?, 1, 'x')",
                   {QStringLiteral("Î-100 âţș")});
        d->execute("INSERT INTO TAparate (Tip_aparat, Cod_intern, Stare_aparat) VALUES (1, ?, 1)", {QStringLiteral("ă'B")});
    }
    const QByteArray utf8 = readFile("tarv7.mdb");
    const int randuri = instrumente();
    for (const char* codare : {"UTF-16le", "UTF-16be"}) {
        SCOPED_TRACE(codare);
        QFile::remove(file("u.mdb"));
        copieInCodare(baza(), file("u.mdb"), codare);
        QFile::remove(baza());
        ASSERT_TRUE(QFile::rename(file("u.mdb"), baza()));
        dao::forgetFiles();
        ASSERT_EQ(db()->scalar("PRAGMA encoding").toString(), QString::fromLatin1(codare));
        boxes().clear();
        Module2::ReparareBD();
        EXPECT_TRUE(boxes().shown().empty()) << (boxes().shown().empty() ? "" : boxes().shown().front().prompt.toStdString());
        dao::forgetFiles();
        EXPECT_EQ(db()->scalar("PRAGMA encoding").toString(), QString::fromLatin1(codare));
        EXPECT_EQ(verificare(baza()), "ok");
        EXPECT_EQ(instrumente(), randuri);
        auto d = db();
        const valoriColoana::Lista lista = valoriColoana::Distincte(*d, "TAparate", "Cod_intern");
        EXPECT_EQ(lista.omise, 0);
        EXPECT_TRUE(lista.valori.contains(QVariant(QStringLiteral("Î-100 âţș"))));
        EXPECT_TRUE(lista.valori.contains(QVariant(QStringLiteral("ă'B"))));
        EXPECT_EQ(d->scalar("SELECT count(*) FROM TAparate WHERE CAST(Cod_intern AS TEXT) = ? COLLATE TARVEX",
                            {QStringLiteral("î-100 ÂŢŞ")})
                      .toInt(),
                  1);
        d.reset();
        writeFile("tarv7.mdb", utf8);
        dao::forgetFiles();
    }
}

// A plain connection of another program commits one row after another
// while the program repairs and restores, again and again: each either goes
// through or is refused as another program at work, never as a disk error;
// no commit the tool saw succeed is lost to a repair.
TEST_F(DatabaseCauses, AToolCommittingFastIsToldAsAnotherProgramAtWorkNeverAsADiskError) {
    fileDialogs().answer(file("copii/b.md_"));
    Module2::BackupBD();
    unealta(baza(), "CREATE TABLE Jurnal (n INTEGER)");
    const int asteptare = dao::busyTimeout();
    dao::setBusyTimeout(300);
    const QByteArray cale = QFile::encodeName(baza());
    const QString oprire = file("oprire");
    const pid_t copil = fork();
    ASSERT_GE(copil, 0);
    if (copil == 0) {
        sqlite3* u = nullptr;
        sqlite3_open_v2(cale.constData(), &u, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(u, 2000);
        for (int i = 0; i < 20000 && ::access(QFile::encodeName(oprire).constData(), F_OK) != 0; ++i) {
            sqlite3_exec(u, "INSERT INTO Jurnal VALUES (1)", nullptr, nullptr, nullptr);
            ::usleep(500);
        }
        sqlite3_close(u);
        _exit(0);
    }
    int refuzuri = 0;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        boxes().clear();
        boxes().expectAny();
        if (i % 2 == 0) {
            Module2::ReparareBD();
        } else {
            fileDialogs().answer(file("copii/b.md_"));
            Module2::RestaurareBD();
        }
        ASSERT_LE(boxes().shown().size(), 1u);
        if (boxes().shown().empty()) continue;
        ++refuzuri;
        const QString t = boxes().shown().front().prompt;
        EXPECT_FALSE(spuneDisc(t)) << t.toStdString();
        EXPECT_TRUE(t.contains("Alt program scrie") || t.contains("folosita in acest moment")) << t.toStdString();
        EXPECT_TRUE(t.contains("neschimbat")) << t.toStdString();
    }
    boxes().clear();
    writeFile("oprire", "");
    int stare = 0;
    waitpid(copil, &stare, 0);
    dao::setBusyTimeout(asteptare);
    dao::forgetFiles();
    EXPECT_EQ(verificare(baza()), "ok");
    EXPECT_EQ(fisiere(folder()), (QStringList{"oprire", "tarv7.mdb"}));
    RecordProperty("refused", refuzuri);
}

namespace {

// What a box about a file the disk could not read must never hold: damage,
// a repair or a backup as the remedy, another file in its place, a right
// the user has, the program's generic words.
void FaraSfatGresit(const QString& t) {
    for (const char* gresit : {"deteriorat", "Reparare", "reparati", "Refaceti", "refaceti", "Alegeti alta", "inlocuita",
                               "drept de", "protejat la scriere", "nu a putut efectua"})
        EXPECT_FALSE(t.contains(QString::fromLatin1(gresit))) << t.toStdString();
    EXPECT_EQ(EnglishWords(t), QStringList()) << t.toStdString();
}

}  // namespace

// A read the disk fails while a file is checked: the backup's copy read
// back, the repair's work copy, the backup chosen for a restore where it
// lies, and the copy of an earlier version's backup beside the database.
// Its first, a middle and its last read fail twice in a row (a read ahead,
// then the page read alone) or from there on. SQLite's check tells such a
// page among its findings ("unable to get the page. error code=266"): each
// box tells a disk or network error and to check the disk and try again,
// never damage, a repair or a backup; the database and the backup are as
// they were byte for byte (or hold what went through), and nothing of the
// work stays.
TEST_F(DatabaseCauses, AReadTheDiskFailsWhileAFileIsCheckedIsADiskErrorNeverDamage) {
    copiiDeRefacut(300);
    const QByteArray inainte = readFile("tarv7.mdb"), copie = readFile("copii/b.md_"), veche = readFile("vechi/v.md_");
    const int acum = instrumente(), dinCopie = acum - 1;
    struct Caz {
        const char* nume;
        std::function<void()> lucru;
        const char* fisier;   // the file whose reads fail
        int dupaReusita;      // instruments once it went through; -1: the database unchanged
    } cazuri[] = {
        {"backup: its copy read back", [&] { fileDialogs().answer(file("copii/noua.md_")); Module2::BackupBD(); },
         ".noua.md_.*", -1},
        {"repair: its work copy", [] { Module2::ReparareBD(); }, "/ntarv7.mdb", acum},
        {"restore: the backup where it lies", [&] { fileDialogs().answer(file("copii/b.md_")); Module2::RestaurareBD(); },
         "/copii/b.md_", dinCopie},
        {"restore: the copy beside the database", [&] { fileDialogs().answer(file("vechi/v.md_")); Module2::RestaurareBD(); },
         ".tarv7.mdb.*", dinCopie},
    };
    const auto dinNou = [&] { laInceput(inainte); };
    int discuri = 0;
    for (const Caz& c : cazuri) {
        int citiri = 0;
        dinNou();
        {
            DiskFaults disc;
            disc.fail(DiskFaults::Read, QString::fromLatin1(c.fisier), EIO, 0);
            c.lucru();
            citiri = disc.seen();
        }
        ASSERT_TRUE(boxes().shown().empty()) << c.nume;
        ASSERT_GT(citiri, 2) << c.nume;
        for (const int n : {0, citiri / 2, citiri - 1}) {
            for (const int ori : {2, int(DiskFaults::kAlways)}) {
                SCOPED_TRACE(std::string(c.nume) + ", read " + std::to_string(n + 1) + " of " + std::to_string(citiri) +
                             (ori == 2 ? ", twice" : ", from there on"));
                dinNou();
                {
                    DiskFaults disc;
                    disc.fail(DiskFaults::Read, QString::fromLatin1(c.fisier), EIO, ori, n);
                    c.lucru();
                }
                ASSERT_LE(boxes().shown().size(), 1u);
                const bool refuz = !boxes().shown().empty();
                if (refuz) {
                    ++discuri;
                    const QString t = boxes().shown().front().prompt;
                    EXPECT_TRUE(spuneDisc(t)) << t.toStdString();
                    EXPECT_TRUE(t.contains("Verificati discul sau legatura la retea")) << t.toStdString();
                    FaraSfatGresit(t);
                }
                EXPECT_EQ(readFile("copii/b.md_"), copie);
                EXPECT_EQ(readFile("vechi/v.md_"), veche);
                if (refuz || c.dupaReusita < 0) {
                    EXPECT_EQ(readFile("tarv7.mdb"), inainte);
                } else {
                    dao::forgetFiles();
                    EXPECT_EQ(verificare(baza()), "ok");
                    EXPECT_EQ(instrumente(), c.dupaReusita);
                }
                EXPECT_EQ(fisiere(folder()), QStringList{"tarv7.mdb"});
                const QStringList copii = fisiere(folder() + "/copii");
                EXPECT_TRUE(copii == QStringList{"b.md_"} || (!refuz && copii == (QStringList{"b.md_", "noua.md_"})))
                    << copii.join(", ").toStdString();
            }
        }
    }
    boxes().clear();
    EXPECT_GT(discuri, 6);
}

// Every opening of the repair's work copy ntarv7.mdb, its making and each
// later one (the checks', the read-only ones among them), failed by the
// system once or from there on with EIO, ENOSPC, EDQUOT or EACCES (on a
// folder the user may write): the box takes its cause from the one reading
// of the system's error that tarv7.mdb's own opening has, a disk error or a
// full disk, never a missing right, damage or the generic words; the
// database is as it was and nothing of the work stays.
TEST_F(DatabaseCauses, EachOpeningOfTheRepairsWorkCopyThatTheSystemRefusesIsToldByItsCause) {
    const QByteArray inainte = readFile("tarv7.mdb");
    int deschideri = 0;
    {
        DiskFaults disc;
        disc.fail(DiskFaults::Open, "/ntarv7.mdb", EIO, 0);
        Module2::ReparareBD();
        deschideri = disc.seen();
    }
    ASSERT_TRUE(boxes().shown().empty());
    ASSERT_GE(deschideri, 4);
    int refuzuri = 0;
    for (int n = 0; n < deschideri; ++n) {
        for (const int eroare : {EIO, ENOSPC, EDQUOT, EACCES}) {
            for (const int ori : {1, int(DiskFaults::kAlways)}) {
                SCOPED_TRACE("opening " + std::to_string(n + 1) + " of " + std::to_string(deschideri) + ", " +
                             std::strerror(eroare) + (ori == 1 ? ", once" : ", from there on"));
                writeFile("tarv7.mdb", inainte);
                dao::forgetFiles();
                boxes().clear();
                boxes().expectAny();
                {
                    DiskFaults disc;
                    disc.fail(DiskFaults::Open, "/ntarv7.mdb", eroare, ori, n);
                    Module2::ReparareBD();
                }
                ASSERT_LE(boxes().shown().size(), 1u);
                if (!boxes().shown().empty()) {
                    ++refuzuri;
                    const QString t = boxes().shown().front().prompt;
                    if (eroare == ENOSPC || eroare == EDQUOT) {
                        EXPECT_TRUE(spuneLoc(t)) << t.toStdString();
                    } else {
                        EXPECT_TRUE(spuneDisc(t)) << t.toStdString();
                        EXPECT_FALSE(spuneLoc(t)) << t.toStdString();
                    }
                    EXPECT_TRUE(t.endsWith("Fisierul tarv7.mdb a ramas neschimbat.")) << t.toStdString();
                    FaraSfatGresit(t);
                    EXPECT_EQ(readFile("tarv7.mdb"), inainte);
                } else {
                    dao::forgetFiles();
                    EXPECT_EQ(verificare(baza()), "ok");
                }
                EXPECT_EQ(fisiere(folder()), QStringList{"tarv7.mdb"});
            }
        }
    }
    boxes().clear();
    EXPECT_GT(refuzuri, deschideri);
}

// The backup chosen for a restore whose status or opening the system
// refuses (a disk error, a refusal the rights do not explain), or whose
// bytes cannot be read: one box naming the backup, the cause and what to
// do, never silence, never advice to give the backup up; the database as it
// was and nothing left. A user who truly may not read the backup is told
// that. Only a name that is not there stays silent.
TEST_F(DatabaseCauses, ABackupWhoseStatusOrContentCannotBeReadIsOneBoxNamingItAndTheCause) {
    copiiDeRefacut(0);
    const QByteArray inainte = readFile("tarv7.mdb");
    struct Caz {
        const char* nume;
        const char* copie;  // below the program folder
        std::vector<std::pair<DiskFaults::Operation, int>> esecuri;
    } cazuri[] = {
        {"status, a disk error", "copii/b.md_", {{DiskFaults::Status, EIO}}},
        {"status, refused", "copii/b.md_", {{DiskFaults::Status, EACCES}}},
        {"opening, a disk error", "copii/b.md_", {{DiskFaults::Open, EIO}, {DiskFaults::FileOpen, EIO}}},
        {"opening, refused", "copii/b.md_", {{DiskFaults::Open, EACCES}, {DiskFaults::FileOpen, EACCES}}},
        {"its bytes, a disk error", "vechi/v.md_", {{DiskFaults::Read, EIO}, {DiskFaults::FileRead, EIO}}},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.nume);
        writeFile("tarv7.mdb", inainte);
        dao::forgetFiles();
        boxes().clear();
        boxes().expectAny();
        const QString cale = file(QString::fromLatin1(c.copie));
        {
            DiskFaults disc;
            for (const auto& [op, eroare] : c.esecuri) disc.fail(op, "/" + QString::fromLatin1(c.copie), eroare);
            fileDialogs().answer(cale);
            Module2::RestaurareBD();
        }
        ASSERT_EQ(boxes().shown().size(), 1u);
        const MsgBoxCall& b = boxes().shown().front();
        EXPECT_EQ(b.prompt.toStdString(),
                  ("Baza de date nu poate fi restaurata din fisierul " + QDir::toNativeSeparators(cale) +
                   "!\r\nFisierul " + QFileInfo(cale).fileName() +
                   " nu poate fi citit: discul sau legatura la retea a dat o eroare. Verificati "
                   "discul sau legatura la retea si incercati din nou.\r\nBaza de date curenta a ramas neschimbata.")
                      .toStdString());
        EXPECT_EQ(b.title, "Eroare operare...");
        FaraSfatGresit(b.prompt);
        EXPECT_EQ(readFile("tarv7.mdb"), inainte);
        EXPECT_EQ(fisiere(folder()), QStringList{"tarv7.mdb"});
    }
    boxes().clear();

    // A name that is not there: as a Cancel.
    fileDialogs().answer(file("copii/nu-exista.md_"));
    Module2::RestaurareBD();
    EXPECT_TRUE(boxes().shown().empty());
    EXPECT_EQ(readFile("tarv7.mdb"), inainte);

    // A user who truly may not read the backup, or reach the folder it lies in.
    if (::geteuid() != 0) GTEST_SKIP() << "another user's copy needs the administrator";
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(baza()).constData(), 0666), 0);
    QDir(folder()).mkdir("ascuns");
    ASSERT_TRUE(QFile::copy(file("copii/b.md_"), file("ascuns/b.md_")));
    ASSERT_EQ(::chmod(QFile::encodeName(file("ascuns")).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file("copii")).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file("copii/b.md_")).constData(), 0600), 0);
    for (const char* copie : {"copii/b.md_", "ascuns/b.md_"}) {
        SCOPED_TRACE(copie);
        const QString cale = file(QString::fromLatin1(copie));
        OtherCopy alt([&](OtherCopy& eu) {
            if (!OtherCopy::becomeUser(OtherCopy::nobody(), OtherCopy::nogroup())) return 3;
            dao::forgetFiles();
            boxes().clear();
            boxes().expectAny();
            fileDialogs().answer(cale);
            Module2::RestaurareBD();
            for (const MsgBoxCall& m : boxes().shown()) eu.say(m.prompt.toUtf8().replace("\r\n", "|"));
            eu.say("gata");
            return 0;
        });
        EXPECT_EQ(QString::fromUtf8(alt.hear()).toStdString(),
                  ("Baza de date nu poate fi restaurata din fisierul " + QDir::toNativeSeparators(cale) +
                   "!|Fisierul b.md_ nu poate fi citit: nu aveti drept de citire la el sau la dosarul lui. Cereti "
                   "responsabilului IT acest drept, apoi incercati din nou.|Baza de date curenta a ramas neschimbata.")
                      .toStdString());
        EXPECT_EQ(alt.hear(), "gata");
        EXPECT_EQ(alt.wait(), 0);
        EXPECT_EQ(readFile("tarv7.mdb"), inainte);
        EXPECT_EQ(fisiere(folder()), QStringList{"tarv7.mdb"});
    }
}

// The status of tarv7.mdb, of its journal or of the restore's copy beside
// it fails from some look on, whichever: the restore is refused as a disk
// error (the database as it was), or went through, or went in unconfirmed;
// never "replaced by another file", and nothing of the work stays.
TEST_F(DatabaseCauses, ARestoreWhoseStatusesFailFromAnyLookOnNeverSaysTheFileWasReplaced) {
    copiiDeRefacut(0);
    const QByteArray inainte = readFile("tarv7.mdb");
    const int vechi = instrumente(), nou = vechi - 1;
    const struct {
        const char* copie;
        const char* fisier;
    } cazuri[] = {
        {"copii/b.md_", "/tarv7.mdb"},
        {"copii/b.md_", "/tarv7.mdb-journal"},
        {"vechi/v.md_", "/tarv7.mdb"},
        {"vechi/v.md_", ".tarv7.mdb.*"},
    };
    for (const auto& c : cazuri) {
        const auto restaurare = [&] {
            boxes().clear();
            boxes().expectAny();
            fileDialogs().answer(file(QString::fromLatin1(c.copie)));
            Module2::RestaurareBD();
        };
        int priviri = 0;
        writeFile("tarv7.mdb", inainte);
        dao::forgetFiles();
        {
            DiskFaults disc;
            disc.fail(DiskFaults::Status, QString::fromLatin1(c.fisier), EIO, 0);
            restaurare();
            priviri = disc.seen();
        }
        ASSERT_TRUE(boxes().shown().empty());
        ASSERT_GE(priviri, 1) << c.copie << " " << c.fisier;
        for (int n = 0; n < priviri; ++n) {
            SCOPED_TRACE(std::string(c.copie) + ", " + c.fisier + ", from look " + std::to_string(n + 1) + " of " +
                         std::to_string(priviri));
            writeFile("tarv7.mdb", inainte);
            dao::forgetFiles();
            {
                DiskFaults disc;
                disc.fail(DiskFaults::Status, QString::fromLatin1(c.fisier), EIO, DiskFaults::kAlways, n);
                restaurare();
            }
            ASSERT_LE(boxes().shown().size(), 1u);
            const QByteArray dupa = readFile("tarv7.mdb");
            dao::forgetFiles();
            if (boxes().shown().empty()) {
                EXPECT_EQ(instrumente(), nou);
            } else {
                const QString t = boxes().shown().front().prompt;
                EXPECT_TRUE(spuneDisc(t)) << t.toStdString();
                FaraSfatGresit(t);
                if (t.startsWith("Baza de date a fost restaurata")) {
                    EXPECT_EQ(instrumente(), nou);
                } else {
                    EXPECT_TRUE(t.endsWith("a ramas neschimbata.")) << t.toStdString();
                    EXPECT_EQ(dupa, inainte);
                }
            }
            EXPECT_EQ(verificare(baza()), "ok");
            EXPECT_EQ(fisiere(folder()), QStringList{"tarv7.mdb"});
        }
    }
    boxes().clear();
}

// A restore in a process whose file-size limit lies between the database's
// size and the backup's: the new content stops part-way in tarv7.mdb (the
// backup, 6 MB, is more than SQLite keeps in its cache, so pages reach the
// file before the commit, and the failed write leaves SQLite's pager with
// its journal to roll back). The write is rolled back before the box says
// the database is unchanged: the file byte for byte as it was, no journal
// beside it, no work file.
TEST_F(DatabaseCauses, ARestoreStoppedPartWayByTheFileSizeLimitLeavesTheFileAsItSays) {
    {
        auto d = db();
        dao::Transaction tx = d->begin();
        for (int i = 0; i < 2000; ++i)
            d->execute("INSERT INTO TAparate (Tip_aparat, Cod_intern, Stare_aparat, Observatii) VALUES (1, ?, 1, ?)",
                       {QStringLiteral("L-%1").arg(i), QString(1500, QChar(u'ş'))});
        tx.commit();
    }
    fileDialogs().answer(file("copii/mare.md_"));
    Module2::BackupBD();
    unealta(baza(), "DELETE FROM TAparate WHERE Cod_intern LIKE 'L-%'; VACUUM");
    const QByteArray inainte = readFile("tarv7.mdb");
    const qint64 copie = QFileInfo(file("copii/mare.md_")).size();
    ASSERT_LT(inainte.size() * 2, copie);
    for (const qint64 limita : {inainte.size() + 4096, (inainte.size() + copie) / 2, copie - 4096}) {
        SCOPED_TRACE("limit " + std::to_string(limita));
        const QStringList spuse = subLimita(limita, [this] {
            fileDialogs().answer(file("copii/mare.md_"));
            Module2::RestaurareBD();
        });
        const std::string iesire = spuse.join(" | ").toStdString();
        ASSERT_EQ(spuse.size(), 2) << iesire;
        EXPECT_TRUE(spuse.front().contains("marime")) << iesire;
        EXPECT_TRUE(spuse.front().endsWith("Baza de date curenta a ramas neschimbata.")) << iesire;
        EXPECT_EQ(spuse.back().toStdString(), "files: tarv7.mdb");
        // As the program left it, before any connection opens it.
        EXPECT_TRUE(readFile("tarv7.mdb") == inainte);
        EXPECT_EQ(fisiere(folder()).join(", ").toStdString(), "tarv7.mdb");
        dao::forgetFiles();
        EXPECT_EQ(verificare(baza()), "ok");
    }
}

// Every call the system makes on every file of a backup, a restore (from a
// backup where it lies, and through a copy beside the database) and a
// repair, failed in turn with every error number the disk can give: the
// first, a middle and the last call of each kind, once and from there on
// (TARVEX_SWEEP_ALL=1 fails every call in turn). Under any such fault: at
// most one box, and none for a failure only when the work went through; a
// box names the system's cause (a disk or network error, a full disk, the
// file-size limit), never damage, a repair, a backup, another file or the
// generic words; a box that says the database is unchanged tells the truth
// byte for byte, with no journal beside it; no work file stays; the backups
// are untouched.
TEST_F(DatabaseCauses, EveryCallOfEveryFileFailedInTurnIsToldByItsCauseAndLeavesTheFilesAsTheBoxSays) {
    copiiDeRefacut(200);
    const QByteArray inainte = readFile("tarv7.mdb"), copie = readFile("copii/b.md_"), veche = readFile("vechi/v.md_");
    const int randuri = instrumente(), dinCopie = randuri - 1;
    const bool toate = qEnvironmentVariableIntValue("TARVEX_SWEEP_ALL") == 1;

    struct Operatie {
        const char* nume;
        std::function<void()> lucru;
        std::vector<const char*> fisiere;  // the files it works on
        int dupa;                           // instruments once it went through (-1: the database unchanged)
    } operatii[] = {
        {"backup", [&] { fileDialogs().answer(file("copii/noua.md_")); Module2::BackupBD(); },
         {"/tarv7.mdb", "tarv7.mdb-journal", "noua.md_*"}, -1},
        {"restore", [&] { fileDialogs().answer(file("copii/b.md_")); Module2::RestaurareBD(); },
         {"/tarv7.mdb", "tarv7.mdb-journal", "/copii/b.md_"}, dinCopie},
        {"restore through a copy", [&] { fileDialogs().answer(file("vechi/v.md_")); Module2::RestaurareBD(); },
         {"/tarv7.mdb", "tarv7.mdb-journal", "/vechi/v.md_", ".tarv7.mdb.*"}, dinCopie},
        {"repair", [] { Module2::ReparareBD(); }, {"/tarv7.mdb", "tarv7.mdb-journal", "/ntarv7.mdb"}, randuri},
    };
    const struct {
        const char* nume;
        DiskFaults::Operation op;
    } apeluri[] = {
        {"status", DiskFaults::Status}, {"open", DiskFaults::Open},       {"read", DiskFaults::Read},
        {"write", DiskFaults::Write},   {"sync", DiskFaults::Sync},       {"truncate", DiskFaults::Truncate},
        {"own open", DiskFaults::FileOpen}, {"own read", DiskFaults::FileRead},
    };
    const int erori[] = {EIO, ENOSPC, EDQUOT, EACCES, EFBIG};
    const auto dinNou = [&] { laInceput(inainte); };
    int rulari = 0, refuzuri = 0;
    for (const Operatie& o : operatii) {
        for (const char* fisier : o.fisiere) {
            for (const auto& a : apeluri) {
                int apelate = 0;
                dinNou();
                {
                    DiskFaults disc;
                    disc.fail(a.op, QString::fromLatin1(fisier), EIO, 0);
                    o.lucru();
                    apelate = disc.seen();
                }
                ASSERT_TRUE(boxes().shown().empty()) << o.nume;
                if (apelate == 0) continue;
                std::vector<int> care;
                if (toate) {
                    for (int n = 0; n < apelate; ++n) care.push_back(n);
                } else {
                    care = {0, apelate / 2, apelate - 1};
                    care.erase(std::unique(care.begin(), care.end()), care.end());
                }
                for (const int n : care) {
                    for (const int eroare : erori) {
                        for (const int ori : {1, int(DiskFaults::kAlways)}) {
                            const std::string unde = std::string(o.nume) + ", " + fisier + ", " + a.nume + " " +
                                                     std::to_string(n + 1) + " of " + std::to_string(apelate) + ", " +
                                                     std::strerror(eroare) + (ori == 1 ? ", once" : ", from there on");
                            SCOPED_TRACE(unde);
                            dinNou();
                            int lovite = 0;
                            {
                                DiskFaults disc;
                                disc.fail(a.op, QString::fromLatin1(fisier), eroare, ori, n);
                                o.lucru();
                                lovite = disc.failed();
                            }
                            ++rulari;
                            ASSERT_LE(boxes().shown().size(), 1u);
                            const QByteArray dupa = readFile("tarv7.mdb");
                            const QStringList lasate = fisiere(folder());
                            // A journal left is one of a write SQLite rolls back, never one
                            // it ignores; but one whose reads the disk fails to the end is
                            // neither rolled back nor removed (SQLite's write lock cannot be
                            // taken again beside it): SQLite ignores it and removes it at
                            // its next write, and the database is as it was.
                            const bool jurnalNecitit = a.op == DiskFaults::Read && QByteArray(fisier) == "tarv7.mdb-journal" &&
                                                       ori == int(DiskFaults::kAlways);
                            QStringList lasateDeLucru = lasate;
                            if (lasate.contains("tarv7.mdb-journal")) {
                                if (jurnalNecitit && !dao::unfinishedWriteBeside(baza()))
                                    lasateDeLucru.removeAll("tarv7.mdb-journal");
                                else
                                    EXPECT_TRUE(dao::unfinishedWriteBeside(baza()));
                            }
                            const QStringList copii = fisiere(folder() + "/copii");
                            dao::forgetFiles();
                            EXPECT_EQ(readFile("copii/b.md_"), copie);
                            EXPECT_EQ(readFile("vechi/v.md_"), veche);
                            EXPECT_EQ(verificare(baza()), "ok");
                            if (boxes().shown().empty()) {
                                // Went through all the same (the call was not needed, or tried again).
                                if (o.dupa < 0) {
                                    EXPECT_TRUE(dupa == inainte);
                                    EXPECT_EQ(copii.join(", ").toStdString(), "b.md_, noua.md_") << "silent, yet not done";
                                    EXPECT_EQ(verificare(file("copii/noua.md_")), "ok");
                                } else {
                                    EXPECT_EQ(instrumente(), o.dupa) << "silent, yet not done";
                                }
                                EXPECT_EQ(lasateDeLucru.join(", ").toStdString(), "tarv7.mdb");
                                continue;
                            }
                            ++refuzuri;
                            const QString t = boxes().shown().front().prompt;
                            // The cause, where the system gives that error at that call
                            // (no room and the size limit: a write).
                            const bool scrie = a.op == DiskFaults::Write || a.op == DiskFaults::Sync;
                            if (lovite > 0 && (eroare == ENOSPC || eroare == EDQUOT) && scrie) {
                                EXPECT_TRUE(spuneLoc(t)) << t.toStdString();
                            } else if (lovite > 0 && eroare == EFBIG && a.op == DiskFaults::Write) {
                                EXPECT_TRUE(t.contains("marime")) << t.toStdString();
                            } else if (lovite > 0 && (eroare == EIO || eroare == EACCES)) {
                                EXPECT_TRUE(spuneDisc(t)) << t.toStdString();
                                EXPECT_FALSE(spuneLoc(t)) << t.toStdString();
                            } else {
                                EXPECT_TRUE(spuneDisc(t) || spuneLoc(t) || t.contains("marime")) << t.toStdString();
                            }
                            FaraSfatGresit(t);
                            // The file whose disk failed is the one blamed: a backup's own
                            // file or the work copy, never the database in their place.
                            const QByteArray pe(fisier);
                            if (lovite > 0 && (pe == "noua.md_*" || pe == "/ntarv7.mdb")) {
                                EXPECT_FALSE(t.contains("Fisierul bazei de date nu a putut fi citit")) << t.toStdString();
                                EXPECT_FALSE(t.contains("Baza de date nu a putut fi copiata")) << t.toStdString();
                                EXPECT_TRUE(t.contains(pe == "/ntarv7.mdb" ? "copia de lucru" : "noua.md_", Qt::CaseInsensitive))
                                    << t.toStdString();
                            }
                            // In, but not confirmed (the last look at the file failed).
                            const bool intrat = t.startsWith("Baza de date a fost");
                            if (intrat) {
                                EXPECT_TRUE(t.contains("nu a putut fi confirmata")) << t.toStdString();
                                EXPECT_EQ(instrumente(), o.dupa);
                            } else {
                                EXPECT_EQ(instrumente(), randuri);
                            }
                            const bool neschimbat = t.contains("neschimbat") || o.dupa < 0;
                            if (neschimbat) {
                                EXPECT_TRUE(dupa == inainte) << t.toStdString();
                                EXPECT_EQ(lasateDeLucru.join(", ").toStdString(), "tarv7.mdb") << t.toStdString();
                            } else {
                                EXPECT_TRUE(lasate == QStringList{"tarv7.mdb"} ||
                                            lasate == (QStringList{"tarv7.mdb", "tarv7.mdb-journal"}))
                                    << lasate.join(", ").toStdString();
                            }
                            EXPECT_EQ(copii.join(", ").toStdString(), "b.md_") << t.toStdString();
                        }
                    }
                }
            }
        }
    }
    boxes().clear();
    RecordProperty("runs", rulari);
    RecordProperty("refused", refuzuri);
    EXPECT_GT(refuzuri, 100);
}
