// Several copies of the program on one database file: the hold every
// connection keeps on it, a replacement that takes it alone, the copies told
// that the file they had opened was replaced, and a copy of the whole file
// that is one state of it whatever another copy writes.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>

#include "daofixture.h"
#include "dbfailures.h"
#include "othercopy.h"

using dao::Database;
using dao::Error;
using dao::ExclusiveUse;

namespace {

class SharingTest : public DaoTest {
protected:
    void SetUp() override {
        DaoTest::SetUp();
        previousTimeout_ = dao::busyTimeout();
        // Waits for other copies stay short: every wait here ends one way or the other.
        dao::setBusyTimeout(300);
    }
    void TearDown() override {
        dao::setBusyTimeout(previousTimeout_);
        DaoTest::TearDown();
    }
    // The kind of error opening the file gives now; Failed when it opens.
    Error::Kind openingFails(QString* message = nullptr) {
        try {
            Database::open(dbPath);
        } catch (const Error& e) {
            if (message) *message = e.message();
            return e.kind();
        }
        return Error::Kind::Text;
    }
    // A file to put in the database's place: a copy of it with a row it
    // lacks (Numar 'nou'). Made before the old file is held: a descriptor
    // of the old one closed meanwhile would drop SQLite's locks on it.
    QString newFileWithARow() {
        const QString next = file(QStringLiteral(".nou.mdb"));
        QFile::remove(next);
        EXPECT_TRUE(QFile::copy(dbPath, next));
        const dao::PrivateFile mine(next);
        Database::open(next)->execute(QStringLiteral("INSERT INTO TBVM (Numar) VALUES ('nou')"));
        return next;
    }

    int previousTimeout_ = 0;
};

// A message as one line to the test.
QByteArray oneLine(const QString& message) { return message.toUtf8().replace("\r\n", " | "); }

// Another copy that opens the file and keeps it open until told to go.
int keepsItOpen(OtherCopy& me, const QString& path) {
    auto db = Database::open(path);
    me.say("open");
    me.await();
    return 0;
}

}  // namespace

TEST_F(SharingTest, AReplacementHoldsTheFileOnlyWhileNoConnectionOfAnyCopyHasItOpen) {
    db.reset();
    struct Case {
        const char* name;
        // Brings the other connections about; what it returns lives through the attempt.
        std::function<std::shared_ptr<void>()> others;
        std::optional<ExclusiveUse::Refusal> refusal;   // nothing: granted
    };
    const QString path = dbPath;
    const Case cases[] = {
        {"no connection anywhere", [] { return nullptr; }, std::nullopt},
        {"a connection of this program (a window keeping the file open)",
         [&] { return std::shared_ptr<void>(Database::open(path).release(), [](void* d) { delete static_cast<Database*>(d); }); },
         ExclusiveUse::Refusal::ThisProgram},
        {"a connection of another copy",
         [&] {
             auto other = std::make_shared<OtherCopy>([&](OtherCopy& me) { return keepsItOpen(me, path); });
             EXPECT_EQ(other->hear(), "open");
             return std::static_pointer_cast<void>(other);
         },
         ExclusiveUse::Refusal::OtherUsers},
        {"another copy that has closed its connection",
         [&] {
             auto other = std::make_shared<OtherCopy>([&](OtherCopy& me) {
                 Database::open(path)->execute(QStringLiteral("INSERT INTO TBVM (Numar) VALUES ('1')"));
                 me.say("closed");
                 me.await();
                 return 0;
             });
             EXPECT_EQ(other->hear(), "closed");
             return std::static_pointer_cast<void>(other);
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto others = c.others();
        ExclusiveUse::Refusal refusal{};
        const auto alone = ExclusiveUse::take(dbPath, refusal);
        EXPECT_EQ(alone == nullptr, c.refusal.has_value());
        if (c.refusal) {
            EXPECT_EQ(refusal, *c.refusal);
        }
    }
    EXPECT_EQ(ExclusiveUse::explain(ExclusiveUse::Refusal::OtherUsers, dbPath),
              "Baza de date este deschisa de alti utilizatori (alte copii ale programului, pe acest calculator sau in "
              "retea). Rugati-i sa inchida programul si incercati din nou.");
    EXPECT_TRUE(ExclusiveUse::explain(ExclusiveUse::Refusal::ThisProgram, dbPath).contains("alta fereastra a programului"));
}

TEST_F(SharingTest, TheReplacementsOwnConnectionsOpenWhileItHoldsTheFileAndOthersWait) {
    db.reset();
    ExclusiveUse::Refusal refusal{};
    auto alone = ExclusiveUse::take(dbPath, refusal);
    ASSERT_TRUE(alone);
    // Its own work opens and reads the file as often as it needs.
    EXPECT_EQ(Database::open(dbPath)->scalar(QStringLiteral("SELECT count(*) FROM TBVM")).toInt(), 0);
    auto kept = Database::open(dbPath);
    // Another copy waits for it, then gives up with a message that says why.
    OtherCopy other([&](OtherCopy& me) {
        try {
            Database::open(dbPath);
            me.say("opened");
        } catch (const Error& e) {
            me.say(e.kind() == Error::Kind::Busy ? "busy" : "other");
            me.say(e.message().toUtf8());
        }
        return 0;
    });
    EXPECT_EQ(other.hear(), "busy");
    EXPECT_TRUE(other.hear().startsWith("Baza de date este folosita in acest moment de alt utilizator"));
    EXPECT_EQ(other.wait(), 0);
    // A connection still open when the replacement ends goes on sharing the
    // file: another copy opens it, a second replacement is refused.
    alone.reset();
    OtherCopy later([&](OtherCopy& me) {
        Database::open(dbPath);
        me.say("opened");
        return 0;
    });
    EXPECT_EQ(later.hear(), "opened");
    EXPECT_FALSE(ExclusiveUse::take(dbPath, refusal));
    EXPECT_EQ(refusal, ExclusiveUse::Refusal::ThisProgram);
    kept.reset();
    EXPECT_TRUE(ExclusiveUse::take(dbPath, refusal));
}

TEST_F(SharingTest, ACopyThatHadOpenedTheFileIsToldOnceAnotherFileStandsInItsPlace) {
    db.reset();
    // New content put into the file by another copy, started afresh: it takes
    // the file alone and writes a new content into it through SQLite, or
    // gives up first. The file stays the one every copy has met.
    const auto newContent = [&](bool completed) {
        OtherCopy writer([&](OtherCopy& me) {
            dao::forgetFiles();
            // The new content is made before the file is held: a descriptor
            // of the file closed meanwhile would drop SQLite's locks on it.
            const QString next = newFileWithARow();
            ExclusiveUse::Refusal refusal{};
            auto alone = ExclusiveUse::take(dbPath, refusal);
            if (!alone) return 1;
            if (completed && !alone->putInPlace(next)) return 2;
            QFile::remove(next);
            me.say("done");
            return 0;
        });
        EXPECT_EQ(writer.hear(), "done");
        EXPECT_EQ(writer.wait(), 0);
    };
    // Another file put in its place by a program that takes no part in the guard.
    const auto renamedOver = [&] {
        const QString other = file(QStringLiteral("alta.mdb"));
        ASSERT_TRUE(QFile::copy(dbPath, other));
        ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(dbPath).constData()), 0);
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        bool told;
        int newRows;   // rows 'nou' read afterwards when not told
    } cases[] = {
        {"new content given up before it was written", [&] { newContent(false); }, false, 0},
        {"new content written by another copy", [&] { newContent(true); }, false, 1},
        // (each new content is the file as it was, with one more row)
        {"new content written twice", [&] { newContent(true); newContent(true); }, false, 2},
        {"another program renamed a file over it", renamedOver, true, 0},
        {"the file deleted and written again",
         [&] {
             const QByteArray bytes = readFile(QStringLiteral("tarv7.mdb"));
             ASSERT_TRUE(QFile::remove(dbPath));
             writeFile(QStringLiteral("tarv7.mdb"), bytes);
         },
         true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dao::forgetFiles();
        // This copy has read the file (what it shows comes from it).
        Database::open(dbPath)->execute(QStringLiteral("DELETE FROM TBVM"));
        c.act();
        if (!c.told) {
            // The content changed through SQLite: this copy reads the new one.
            EXPECT_EQ(Database::open(dbPath)->scalar(QStringLiteral("SELECT count(*) FROM TBVM WHERE Numar = 'nou' COLLATE TARVEX")).toInt(),
                      c.newRows);
            continue;
        }
        // Every opening after is refused: what this copy shows and holds
        // belongs to a file that is gone. Never a word of write permissions.
        for (int i = 0; i < 2; ++i) {
            QString message;
            EXPECT_EQ(openingFails(&message), Error::Kind::Replaced);
            EXPECT_TRUE(message.startsWith("Baza de date a fost inlocuita cu alt fisier")) << message.toStdString();
            EXPECT_TRUE(message.contains("Inchideti programul si porniti-l din nou.")) << message.toStdString();
            EXPECT_FALSE(message.contains("IT")) << message.toStdString();
        }
        ExclusiveUse::Refusal refusal{};
        EXPECT_FALSE(ExclusiveUse::take(dbPath, refusal));
        EXPECT_EQ(refusal, ExclusiveUse::Refusal::Replaced);
    }
}

// A copy that wants the file while another puts new content into it waits
// until the work ends, then opens it and reads the new content, whether it
// had opened the file before or not: the file is the same one.
TEST_F(SharingTest, ACopyWaitingWhileAnotherPutsNewContentInOpensTheFileAfterwardsAndReadsTheNewContent) {
    db.reset();
    struct Case {
        const char* name;
        bool metBefore;         // the waiting copy had opened the file
        bool startsAfterWrite;  // it comes once the new content is in
    } cases[] = {
        {"a copy that had opened the file", true, false},
        {"a copy new to the file", false, false},
        {"a copy new to the file, coming after the content is in", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dao::forgetFiles();
        Database::open(dbPath)->execute(QStringLiteral("DELETE FROM TBVM"));
        const QString next = newFileWithARow();
        ExclusiveUse::Refusal refusal{};
        auto alone = ExclusiveUse::take(dbPath, refusal);
        ASSERT_TRUE(alone);
        const auto waiting = [&] {
            return std::make_unique<OtherCopy>([&](OtherCopy& me) {
                dao::setBusyTimeout(5000);
                if (!c.metBefore) dao::forgetFiles();
                me.say("waiting");
                try {
                    auto d = Database::open(dbPath);
                    me.say("opened " +
                           QByteArray::number(d->scalar(QStringLiteral("SELECT count(*) FROM TBVM WHERE Numar = 'nou' COLLATE TARVEX")).toInt()));
                } catch (const Error& e) {
                    me.say("failed " + e.message().toUtf8());
                }
                return 0;
            });
        };
        std::unique_ptr<OtherCopy> waiter;
        if (!c.startsAfterWrite) {
            waiter = waiting();
            EXPECT_EQ(waiter->hear(), "waiting");
        }
        ASSERT_TRUE(alone->putInPlace(next));
        if (c.startsAfterWrite) {
            waiter = waiting();
            EXPECT_EQ(waiter->hear(), "waiting");
        }
        // Kept out until the work ends.
        EXPECT_EQ(waiter->hear(200), "");
        alone.reset();
        EXPECT_EQ(waiter->hear(), "opened 1");
        EXPECT_EQ(waiter->wait(), 0);
        // This copy goes on with the file too.
        EXPECT_EQ(Database::open(dbPath)->scalar(QStringLiteral("SELECT count(*) FROM TBVM WHERE Numar = 'nou' COLLATE TARVEX")).toInt(), 1);
        QFile::remove(next);
    }
}

TEST_F(SharingTest, AFileRenamedOverTheOneAConnectionHasOpenIsReportedReplaced) {
    // Another program (not one of ours, holding no lock) puts a file in its place.
    const QString other = file(QStringLiteral("alta.mdb"));
    ASSERT_TRUE(QFile::copy(dbPath, other));
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(dbPath).constData()), 0);
    try {
        db->execute(QStringLiteral("INSERT INTO TBVM (Numar) VALUES ('1')"));
        FAIL() << "wrote into a file no longer there";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Replaced);
        EXPECT_TRUE(e.message().startsWith("Baza de date a fost inlocuita")) << e.what();
        EXPECT_FALSE(e.message().contains("protejat la scriere")) << e.what();
    }
}

TEST_F(SharingTest, NothingIsKeptBesideTheDatabaseWhichIsHeldOnceUnderEveryName) {
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"tarv7.mdb"});
    // The same file under another name is the file held.
    const QString link = file(QStringLiteral("legatura.mdb"));
    ASSERT_TRUE(QFile::link(dbPath, link));
    ExclusiveUse::Refusal refusal{};
    EXPECT_FALSE(ExclusiveUse::take(link, refusal));
    EXPECT_EQ(refusal, ExclusiveUse::Refusal::ThisProgram);
    db.reset();
    EXPECT_TRUE(ExclusiveUse::take(link, refusal));

    // Connections to a private copy hold nothing.
    const QString copy = file(QStringLiteral(".copie.mdb.Ab12Cd"));
    ASSERT_TRUE(QFile::copy(dbPath, copy));
    const dao::PrivateFile mine(copy);
    auto c = Database::open(copy);
    c->execute(QStringLiteral("INSERT INTO TBVM (Numar) VALUES ('1')"));
    EXPECT_TRUE(ExclusiveUse::take(copy, refusal));
}

// Whatever becomes of the files beside the database (the lock file an
// earlier version kept there deleted, replaced, unreadable, a folder in its
// place), a copy that has the database open keeps a replacement out. The
// holds hinder no other SQLite tool.
TEST_F(SharingTest, TheGuardRestsOnTheDatabaseFileAloneNotOnAnyFileBesideIt) {
    db.reset();
    const QString lock = dbPath + QStringLiteral("-lock");
    struct Case {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"nothing beside the database", [] {}},
        {"the lock file of an earlier version", [&] { writeFile(QStringLiteral("tarv7.mdb-lock"), "5f1c2a\n"); }},
        {"that lock file deleted", [&] { ASSERT_TRUE(QFile::remove(lock)); }},
        {"that lock file replaced",
         [&] {
             writeFile(QStringLiteral(".l"), "0\n");
             ASSERT_EQ(::rename(QFile::encodeName(file(QStringLiteral(".l"))).constData(), QFile::encodeName(lock).constData()), 0);
         }},
        {"that lock file unreadable", [&] { ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0), 0); }},
        {"a folder in its place",
         [&] {
             ASSERT_TRUE(QFile::remove(lock));
             ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("tarv7.mdb-lock")));
         }},
    };
    OtherCopy other([&](OtherCopy& me) { return keepsItOpen(me, dbPath); });
    ASSERT_EQ(other.hear(), "open");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        ExclusiveUse::Refusal refusal{};
        EXPECT_FALSE(ExclusiveUse::take(dbPath, refusal));
        EXPECT_EQ(refusal, ExclusiveUse::Refusal::OtherUsers);
        // This copy still opens it beside the other.
        EXPECT_EQ(openingFails(), Error::Kind::Text);
    }
    other.tell("go");
    EXPECT_EQ(other.wait(), 0);

    // A plain SQLite connection reads and writes while copies hold the
    // file. While one holds it alone to replace it, it reads, and its write
    // waits (SQLite's own lock) until the replacement ends.
    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &plain, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    auto held = Database::open(dbPath);
    EXPECT_EQ(sqlite3_exec(plain, "INSERT INTO TBVM (Numar) VALUES ('unealta')", nullptr, nullptr, nullptr), SQLITE_OK);
    held.reset();
    ExclusiveUse::Refusal refusal{};
    auto alone = ExclusiveUse::take(dbPath, refusal);
    ASSERT_TRUE(alone);
    EXPECT_EQ(sqlite3_exec(plain, "SELECT count(*) FROM TBVM", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(plain, "INSERT INTO TBVM (Numar) VALUES ('asteapta')", nullptr, nullptr, nullptr), SQLITE_BUSY);
    alone.reset();
    EXPECT_EQ(sqlite3_exec(plain, "INSERT INTO TBVM (Numar) VALUES ('unealta')", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(plain);
    EXPECT_EQ(Database::open(dbPath)->scalar(QStringLiteral("SELECT count(*) FROM TBVM WHERE Numar = 'unealta' COLLATE TARVEX")).toInt(), 2);
}

// Another user's copy holds the file as soon as it may read it; one that may
// not read it cannot open it, and is told why, naming the file.
TEST_F(SharingTest, AnotherUserWhoMayReadTheFileHoldsItAndOneWhoMayNotIsToldWhy) {
    if (::geteuid() != 0) GTEST_SKIP() << "a copy under another user needs the administrator";
    db.reset();
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
    struct Case {
        const char* name;
        mode_t mode;
        bool holds;
    } cases[] = {
        {"may read and write it", 0666, true},
        {"may only read it", 0644, true},
        {"may not read it", 0600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(QFile::encodeName(dbPath).constData(), c.mode), 0);
        OtherCopy other([&](OtherCopy& me) {
            if (!OtherCopy::becomeUser(OtherCopy::nobody(), OtherCopy::nogroup())) return 3;
            try {
                auto d = Database::open(dbPath);
                d->scalar(QStringLiteral("SELECT count(*) FROM TAparate"));
                me.say("open");
                me.await();
            } catch (const Error& e) {
                me.say("refused " + QByteArray::number(static_cast<int>(e.kind())));
                me.say(oneLine(e.message()));
                me.say(oneLine(e.detail()));
            }
            return 0;
        });
        ExclusiveUse::Refusal refusal{};
        if (c.holds) {
            ASSERT_EQ(other.hear(), "open");
            EXPECT_FALSE(ExclusiveUse::take(dbPath, refusal));
            EXPECT_EQ(refusal, ExclusiveUse::Refusal::OtherUsers);
            other.tell("go");
        } else {
            EXPECT_EQ(other.hear(), "refused " + QByteArray::number(static_cast<int>(Error::Kind::NoAccess)));
            const QString message = QString::fromUtf8(other.hear());
            const QString detail = QString::fromUtf8(other.hear());
            EXPECT_TRUE(message.startsWith("Fisierul bazei de date nu poate fi deschis: nu aveti drept de acces"))
                << message.toStdString();
            // The file is named in the technical details.
            EXPECT_TRUE(detail.contains(QDir::toNativeSeparators(dbPath))) << detail.toStdString();
            EXPECT_TRUE(ExclusiveUse::take(dbPath, refusal));
        }
        EXPECT_EQ(other.wait(), 0);
    }
}

namespace {

// Makes the system refuse the open file description locks in this process,
// as a file system that keeps no locks refuses them (the classic locks
// SQLite takes still work). False where the system allows no such filter.
bool refuseLocks() {
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fcntl, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[1])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_SETLK, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOLCK & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program {};
    program.len = sizeof filter / sizeof filter[0];
    program.filter = filter;
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

// Where the file system keeps no locks, the program cannot know who has the
// file open: it neither opens nor replaces it, and says why.
TEST_F(SharingTest, WhereTheSystemKeepsNoLocksTheFileIsNeitherUsedNorReplacedUnguarded) {
    db.reset();
    OtherCopy other([&](OtherCopy& me) {
        if (!refuseLocks()) {
            me.say("no filter");
            return 0;
        }
        try {
            Database::open(dbPath);
            me.say("opened");
        } catch (const Error& e) {
            me.say(e.kind() == Error::Kind::NoLocks ? "no locks" : "other");
            me.say(oneLine(e.message()));
            me.say(oneLine(e.detail()));
        }
        ExclusiveUse::Refusal refusal{};
        const auto alone = ExclusiveUse::take(dbPath, refusal);
        me.say(!alone && refusal == ExclusiveUse::Refusal::NoLocks ? "refused" : "taken");
        me.say(ExclusiveUse::explain(refusal, dbPath).toUtf8());
        return 0;
    });
    const QByteArray first = other.hear();
    if (first == "no filter") GTEST_SKIP() << "the system allows no system call filter here";
    EXPECT_EQ(first, "no locks");
    const QString message = QString::fromUtf8(other.hear());
    const QString detail = QString::fromUtf8(other.hear());
    EXPECT_TRUE(message.startsWith("Baza de date nu poate fi blocata: discul pe care se afla nu pastreaza blocarile"))
        << message.toStdString();
    EXPECT_TRUE(message.contains("responsabilului IT")) << message.toStdString();
    EXPECT_TRUE(detail.contains(QDir::toNativeSeparators(dbPath))) << detail.toStdString();
    EXPECT_EQ(other.hear(), "refused");
    const QString refusal = QString::fromUtf8(other.hear());
    EXPECT_TRUE(refusal.startsWith("Fisierul bazei de date " + QDir::toNativeSeparators(dbPath) + " nu poate fi blocat"))
        << refusal.toStdString();
    EXPECT_EQ(other.wait(), 0);
}

// A backup reads the database through SQLite, inside one read transaction:
// it waits for a write another copy has begun putting into the file, gives up
// with Busy when the write outlasts the wait, and otherwise holds one state
// of the database, between two writes.
TEST_F(SharingTest, ABackupIsOneStateOfTheDatabaseWhateverAnotherCopyWrites) {
    db->execute(QStringLiteral("CREATE TABLE Lot (Nr INTEGER, Date BLOB)"));
    db.reset();
    // Another copy in the middle of a large write: its pages go into the file
    // before it commits (a small cache spills), 200 rows at a time.
    OtherCopy writer([&](OtherCopy& me) {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(raw, 5000);
        for (int lot = 1; lot <= 2; ++lot) {
            sqlite3_exec(raw,
                         "PRAGMA cache_size=2; BEGIN IMMEDIATE; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 "
                         "FROM n WHERE i<200) INSERT INTO Lot SELECT i, randomblob(3000) FROM n;",
                         nullptr, nullptr, nullptr);
            me.say("writing");
            me.await();
            sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
            me.say("committed");
            me.await();
        }
        sqlite3_close(raw);
        return 0;
    });
    const QString copy = file(QStringLiteral("copie.mdb"));
    for (int lot = 1; lot <= 2; ++lot) {
        ASSERT_EQ(writer.hear(), "writing");
        // While the write holds the file, no copy is made: after the wait it
        // says so (and nothing half-written is handed out).
        QFile::remove(copy);
        try {
            dao::backupInto(dbPath, copy);
            ADD_FAILURE() << "copied a file in the middle of another copy's write";
        } catch (const dao::CopyError& e) {
            EXPECT_EQ(e.kind(), Error::Kind::Busy) << e.what();
            EXPECT_EQ(e.side(), dao::CopyError::Side::Database);
        }
        writer.tell("commit");
        ASSERT_EQ(writer.hear(), "committed");
        QFile::remove(copy);
        ASSERT_TRUE(dao::backupInto(dbPath, copy));
        {
            const dao::PrivateFile mine(copy);
            auto c = Database::open(copy);
            EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM Lot")).toInt(), 200 * lot);
            EXPECT_TRUE(c->integrityCheck());
        }
        writer.tell("next");
    }
    EXPECT_EQ(writer.wait(), 0);
    // A copy stopped by the one who makes it ends it.
    QFile::remove(copy);
    int reports = 0;
    EXPECT_FALSE(dao::backupInto(dbPath, copy, [&](qint64, qint64) { return ++reports < 1; }));
    EXPECT_EQ(reports, 1);
}

// ---- Other SQLite programs ----------------------------------------------------------

namespace {

// The rows a tool wrote ("unealta") in the file at `path`.
int toolRows(const QString& path) {
    return Database::open(path)->scalar(QStringLiteral("SELECT count(*) FROM TBVM WHERE Numar LIKE 'unealta*'")).toInt();
}

}  // namespace

// No other SQLite program commits into the file while a copy holds it alone:
// one inside a write makes it refuse, and commits its own afterwards. One
// that only reads, has the file open, or keeps it in WAL mode (its commits
// read through the WAL) does not.
TEST_F(SharingTest, HoldingTheFileAloneIsRefusedWhileAnotherProgramWritesAndOnlyThen) {
    db->execute(QStringLiteral("CREATE TABLE Lot (Nr INTEGER, Date BLOB)"));
    db.reset();
    const char* const bigWrite =
        "PRAGMA cache_size=2; BEGIN; INSERT INTO TBVM (Numar) VALUES ('unealta'); WITH RECURSIVE n(i) AS (SELECT 1 "
        "UNION ALL SELECT i+1 FROM n WHERE i<300) INSERT INTO Lot SELECT i, randomblob(3000) FROM n;";
    struct Case {
        const char* name;
        const char* sql;
        std::optional<ExclusiveUse::Refusal> refusal;   // nothing: granted
        bool writes;                                     // a row of the tool's ends in the file
    } cases[] = {
        {"a tool inside a write", "BEGIN IMMEDIATE; INSERT INTO TBVM (Numar) VALUES ('unealta');",
         ExclusiveUse::Refusal::Writing, true},
        {"a tool whose write reached the file before its commit", bigWrite, ExclusiveUse::Refusal::Writing, true},
        {"a tool in WAL mode whose commit is not in the file yet",
         "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; INSERT INTO TBVM (Numar) VALUES ('unealta');",
         std::nullopt, true},
        {"a tool in WAL mode inside a write",
         "PRAGMA journal_mode=WAL; BEGIN IMMEDIATE; INSERT INTO TBVM (Numar) VALUES ('unealta');",
         ExclusiveUse::Refusal::Writing, true},
        {"a tool reading", "BEGIN; SELECT count(*) FROM TBVM;", std::nullopt, false},
        {"a tool that has the file open", "SELECT count(*) FROM TBVM;", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = toolRows(dbPath);
        OtherCopy tool([&](OtherCopy& me) { return ToolAtWork(me, dbPath, c.sql); });
        ASSERT_EQ(tool.hear(), "ready");
        ExclusiveUse::Refusal refusal{};
        auto alone = ExclusiveUse::take(dbPath, refusal);
        EXPECT_EQ(alone == nullptr, c.refusal.has_value());
        if (c.refusal) {
            EXPECT_EQ(refusal, *c.refusal);
        }
        alone.reset();
        tool.tell("go");
        EXPECT_EQ(tool.hear(), "done 0");
        EXPECT_EQ(tool.wait(), 0);
        // What the tool committed is in the file, and the file is one file again.
        EXPECT_EQ(toolRows(dbPath), before + (c.writes ? 1 : 0));
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"tarv7.mdb"});
    }
    EXPECT_TRUE(ExclusiveUse::explain(ExclusiveUse::Refusal::Writing, dbPath)
                    .startsWith("Alt program scrie in acest moment in baza de date"));
}

// A program that begins a write while a copy holds the file alone waits for
// it, then writes into the file: into the new content once it is in, or,
// where it slipped in as the write lock changed hands, into the old one,
// and then the new content is not written (Busy, nothing changed). Either
// way no commit that returned success is lost, in either journal mode.
TEST_F(SharingTest, AProgramThatWritesWhileTheFileIsHeldWaitsAndNoCommitItReportsDoneIsLost) {
    db.reset();
    struct Case {
        const char* name;
        bool opensBeforeTheWrite;  // it had the file open, and begins its write meanwhile
        bool wal;                  // it keeps the file in WAL mode
    } cases[] = {
        {"a tool that had the file open", true, false},
        {"a tool that opens it after the new content is in", false, false},
        {"a tool in WAL mode that had the file open", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dao::forgetFiles();
        Database::open(dbPath)->execute(QStringLiteral("DELETE FROM TBVM"));
        // The tool is a program of its own: it starts before this one holds
        // anything (a process forked meanwhile would carry the engine's
        // record of this one's locks).
        OtherCopy tool([&](OtherCopy& me) {
            sqlite3* raw = nullptr;
            const auto open = [&] {
                sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
                sqlite3_busy_timeout(raw, 20000);
                if (c.wal) sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
                sqlite3_exec(raw, "SELECT count(*) FROM TBVM", nullptr, nullptr, nullptr);
            };
            if (c.opensBeforeTheWrite) open();
            me.say("open");
            me.await();
            if (!c.opensBeforeTheWrite) open();
            const int rc = sqlite3_exec(raw, "BEGIN IMMEDIATE; INSERT INTO TBVM (Numar) VALUES ('unealta'); COMMIT;",
                                        nullptr, nullptr, nullptr) == SQLITE_OK
                               ? SQLITE_OK
                               : sqlite3_extended_errcode(raw);
            me.say("result " + QByteArray::number(rc));
            me.await();
            sqlite3_close(raw);
            return 0;
        });
        ASSERT_EQ(tool.hear(), "open");
        const QString next = newFileWithARow();
        ExclusiveUse::Refusal refusal{};
        auto alone = ExclusiveUse::take(dbPath, refusal);
        ASSERT_TRUE(alone);
        // It begins its write while the file is held.
        if (c.opensBeforeTheWrite) {
            tool.tell("write");
            EXPECT_EQ(tool.hear(200), "");
        }
        bool written = false;
        try {
            written = alone->putInPlace(next);
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), Error::Kind::Busy) << e.what();
        }
        if (!c.opensBeforeTheWrite) {
            EXPECT_TRUE(written);
            tool.tell("write");
        }
        alone.reset();
        EXPECT_EQ(tool.hear(), "result 0");
        // Every commit reported done is in the file, whichever came first,
        // and the file is sound for any SQLite tool.
        EXPECT_EQ(toolRows(dbPath), 1);
        EXPECT_EQ(Database::open(dbPath)->scalar(QStringLiteral("SELECT count(*) FROM TBVM WHERE Numar = 'nou' COLLATE TARVEX")).toInt(),
                  written ? 1 : 0);
        QString findings;
        EXPECT_TRUE(dao::plainIntegrityCheck(dbPath, &findings)) << findings.toStdString();
        tool.tell("close");
        EXPECT_EQ(tool.wait(), 0);
        QFile::remove(next);
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"tarv7.mdb"});
    }
}

// The new content reaches the file whole or not at all, wherever the program
// writing it is killed: SQLite's own recovery (its journal rolled back by
// the next connection) leaves the old content or the new one, never a mix.
// Pages are read many at a time once a table is read page after page, and
// past the first 2 MiB of such a read SQLite reads them where they came in;
// what is read is still what the file holds at that moment, whoever wrote it
// last: another program (in rollback or WAL mode) or this connection.
TEST_F(SharingTest, ATableReadWholeIsWhatTheFileHoldsAfterEveryonesWrites) {
    {
        auto db = Database::open(dbPath);
        db->execute(QStringLiteral("CREATE TABLE TCitire (Id INTEGER PRIMARY KEY, Text TEXT)"));
        auto t = db->begin();
        for (int i = 0; i < 1500; ++i)  // 3 MB
            db->execute(QStringLiteral("INSERT INTO TCitire (Text) VALUES (?)"), {QStringLiteral("a") + QString(1000, u'ș')});
        t.commit();
    }
    const auto another = [&](const char* sql) {
        OtherCopy tool([&](OtherCopy&) {
            sqlite3* raw = nullptr;  // a plain SQLite program, on SQLite's own file layer
            if (sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &raw, SQLITE_OPEN_READWRITE, "unix") != SQLITE_OK)
                return 1;
            sqlite3_busy_timeout(raw, 5000);
            const int rc = sqlite3_exec(raw, sql, nullptr, nullptr, nullptr);
            sqlite3_close(raw);
            return rc == SQLITE_OK ? 0 : 2;
        });
        ASSERT_EQ(tool.wait(), 0) << sql;
    };
    const auto beginningWith = [](Database& db, const char* letter) {
        return db.scalar(QStringLiteral("SELECT count(*) FROM TCitire WHERE substr(Text, 1, 1) = ?"),
                         {QString::fromLatin1(letter)})
            .toInt();
    };
    // The last row first: its page lies among those the last whole read
    // brought ahead.
    const auto lastLetter = [](Database& db) {
        return db.scalar(QStringLiteral("SELECT substr(Text, 1, 1) FROM TCitire ORDER BY Id DESC LIMIT 1")).toString();
    };
    auto db = Database::open(dbPath);
    ASSERT_EQ(beginningWith(*db, "a"), 1500);
    another("UPDATE TCitire SET Text = 'b' || substr(Text, 2)");
    EXPECT_EQ(lastLetter(*db), "b");
    EXPECT_EQ(beginningWith(*db, "b"), 1500);
    db->execute(QStringLiteral("UPDATE TCitire SET Text = 'c' || substr(Text, 2)"));
    EXPECT_EQ(lastLetter(*db), "c");
    EXPECT_EQ(beginningWith(*db, "c"), 1500);

    // A WAL shared with another program: its writes reach the file at its
    // checkpoints, while this connection keeps its lock on the file.
    db.reset();
    another("PRAGMA journal_mode=WAL");
    db = Database::open(dbPath);
    ASSERT_EQ(beginningWith(*db, "c"), 1500);
    another("UPDATE TCitire SET Text = 'd' || substr(Text, 2); PRAGMA wal_checkpoint(TRUNCATE)");
    EXPECT_EQ(lastLetter(*db), "d");
    EXPECT_EQ(beginningWith(*db, "d"), 1500);
    another("UPDATE TCitire SET Text = 'e' || substr(Text, 2)");
    EXPECT_EQ(lastLetter(*db), "e");
    EXPECT_EQ(beginningWith(*db, "e"), 1500);
    db.reset();
    another("PRAGMA journal_mode=DELETE");
}

// A statement reading a large table where its pages came in keeps giving
// what the table held when it began while its own connection, between two
// rows, reads the whole table again and writes: into another table (which
// writes the file at its commit) and into rows of this table it has read
// already, the current one too. The pages it still holds stay whole until
// it lets go of them.
TEST_F(SharingTest, AReadWhoseConnectionWritesMeanwhileGivesEveryRowAsItWas) {
    constexpr int kRows = 3000;  // 6 MB
    db->execute(QStringLiteral("CREATE TABLE TCitire (Id INTEGER PRIMARY KEY, Text TEXT)"));
    db->execute(QStringLiteral("CREATE TABLE TJurnal (Id INTEGER PRIMARY KEY, Text TEXT)"));
    {
        auto t = db->begin();
        for (int i = 1; i <= kRows; ++i)
            db->execute(QStringLiteral("INSERT INTO TCitire (Id, Text) VALUES (?, ?)"),
                        {i, QString::number(i) + QString(1000, u'ț')});
        t.commit();
    }
    db = Database::open(dbPath);  // none of its pages kept from the writing
    auto read = db->prepare(QStringLiteral("SELECT Id, Text FROM TCitire"));
    int rows = 0, wrong = 0;
    while (read->next()) {
        const qint64 id = read->integer(0);
        ++rows;
        if (id != rows || QString::fromUtf8(read->text(1).toByteArray()) != QString::number(id) + QString(1000, u'ț'))
            ++wrong;
        // Each past 2 MiB read in one run (read in place from there on), on
        // a row of each parity (two rows share a page).
        if (id != 1100 && id != 2201) continue;
        if (db->scalar(QStringLiteral("SELECT count(*) FROM TCitire WHERE length(Text) > 0")).toInt() != kRows) ++wrong;
        if (id == 1100) db->execute(QStringLiteral("INSERT INTO TJurnal (Text) VALUES (?)"), {QString(3000, u'ă')});
        if (id == 2201)
            db->execute(QStringLiteral("UPDATE TCitire SET Text = 'scris' WHERE Id IN (?, ?)"), {id - 10, id});
    }
    EXPECT_EQ(rows, kRows);
    EXPECT_EQ(wrong, 0);
    read.reset();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT group_concat(Id) FROM TCitire WHERE Text = 'scris'")).toString(),
              QStringLiteral("2191,2201"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM TJurnal")).toInt(), 1);
    db.reset();
    QString findings;
    EXPECT_TRUE(dao::plainIntegrityCheck(dbPath, &findings)) << findings.toStdString();
}

TEST_F(SharingTest, ContentPutInPlaceIsTheOldOrTheNewWhereverItsWriterIsKilled) {
    // Enough pages for the content to go in over several steps.
    db->execute(QStringLiteral("CREATE TABLE Lot (Nr INTEGER, Date BLOB)"));
    db->execute(QStringLiteral("INSERT INTO Lot WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 800) "
                               "SELECT i, randomblob(3000) FROM n"));
    db.reset();
    const QByteArray old = readFile(QStringLiteral("tarv7.mdb"));
    const QString next = newFileWithARow();
    {
        const dao::PrivateFile mine(next);
        Database::open(next)->execute(QStringLiteral("DELETE FROM Lot WHERE Nr > 400"));
    }
    // Killed once the write lock is taken (nothing written yet), after the
    // first step, after the second, and after the commit.
    for (int killedAt : {1, 2, 3, 100}) {
        SCOPED_TRACE(killedAt);
        writeFile(QStringLiteral("tarv7.mdb"), old);
        dao::forgetFiles();
        const QString copy = file(QStringLiteral("copie.mdb"));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(next, copy));
        OtherCopy writer([&](OtherCopy&) {
            ExclusiveUse::Refusal refusal{};
            auto alone = ExclusiveUse::take(dbPath, refusal);
            if (!alone) return 1;
            int reports = 0;
            alone->putInPlace(copy, [&](qint64, qint64) {
                if (++reports == killedAt) ::kill(::getpid(), SIGKILL);
                return true;
            });
            ::kill(::getpid(), SIGKILL);
            return 0;
        });
        EXPECT_EQ(writer.wait(), -SIGKILL);
        // The next program to open the file finds one content, whole.
        auto d = Database::open(dbPath);
        const int nou = d->scalar(QStringLiteral("SELECT count(*) FROM TBVM WHERE Numar = 'nou' COLLATE TARVEX")).toInt();
        EXPECT_EQ(d->scalar(QStringLiteral("SELECT count(*) FROM Lot")).toInt(), nou ? 400 : 800);
        if (killedAt == 100) {
            EXPECT_EQ(nou, 1);
        }
        // A journal SQLite began but never synced may stay beside the file
        // (it starts with zeros: no connection takes it for a write to roll
        // back); the next write ends it.
        d->execute(QStringLiteral("INSERT INTO TBVM (Numar) VALUES ('dupa')"));
        d.reset();
        QString findings;
        EXPECT_TRUE(dao::plainIntegrityCheck(dbPath, &findings)) << findings.toStdString();
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral(".nou.mdb"), QStringLiteral("copie.mdb"), QStringLiteral("tarv7.mdb")}));
    }
}

// A save is reported done only when it is in the file at the database's
// path. Another program moves the file (by hand, a script) while a copy of
// this one saves: the copy is told that this save did not reach the
// laboratory's database.
TEST_F(SharingTest, ASaveIsReportedDoneOnlyWhenItIsInTheFileAtTheDatabasesPath) {
    db.reset();
    const QString original = file(QStringLiteral("original.mdb"));
    ASSERT_TRUE(QFile::copy(dbPath, original));
    const QByteArray path = QFile::encodeName(dbPath);
    struct Case {
        const char* name;
        std::function<void()> move;
        std::optional<Error::Kind> refused;   // nothing: saved
    } cases[] = {
        {"nothing moved", [] {}, std::nullopt},
        {"another file renamed over it",
         [&] {
             ASSERT_TRUE(QFile::copy(original, file(QStringLiteral("alta.mdb"))));
             ASSERT_EQ(::rename(QFile::encodeName(file(QStringLiteral("alta.mdb"))).constData(), path.constData()), 0);
         },
         Error::Kind::NotSaved},
        {"deleted and written anew",
         [&] {
             ASSERT_TRUE(QFile::remove(dbPath));
             ASSERT_TRUE(QFile::copy(original, dbPath));
         },
         Error::Kind::NotSaved},
        {"deleted", [&] { ASSERT_TRUE(QFile::remove(dbPath)); }, Error::Kind::NotSaved},
        {"renamed away", [&] { ASSERT_EQ(::rename(path.constData(), QFile::encodeName(file("vechi.mdb")).constData()), 0); },
         Error::Kind::NotSaved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dbPath);
        ASSERT_TRUE(QFile::copy(original, dbPath));
        QFile::remove(file(QStringLiteral("vechi.mdb")));
        dao::forgetFiles();
        // Another copy of the program, saving as its windows do.
        OtherCopy saver([&](OtherCopy& me) {
            try {
                auto d = Database::open(dbPath);
                dao::Transaction tx = d->begin();
                d->execute(QStringLiteral("INSERT INTO TBVM (Numar) VALUES ('salvat')"));
                me.say("written");
                me.await();
                tx.commit();
                me.say("saved");
            } catch (const Error& e) {
                me.say("refused " + QByteArray::number(static_cast<int>(e.kind())));
                me.say(oneLine(e.message()));
                me.say(oneLine(e.detail()));
            }
            return 0;
        });
        ASSERT_EQ(saver.hear(), "written");
        c.move();
        saver.tell("go on");
        if (!c.refused) {
            EXPECT_EQ(saver.hear(), "saved");
            EXPECT_EQ(Database::open(dbPath)->scalar(QStringLiteral("SELECT count(*) FROM TBVM WHERE Numar = 'salvat' COLLATE TARVEX")).toInt(), 1);
        } else {
            EXPECT_EQ(saver.hear(), "refused " + QByteArray::number(static_cast<int>(*c.refused)));
            const QString message = QString::fromUtf8(saver.hear());
            EXPECT_TRUE(message.startsWith("Aceasta salvare nu a ajuns in baza de date a laboratorului")) << message.toStdString();
            // The file is named in the technical details.
            const QString detail = QString::fromUtf8(saver.hear());
            EXPECT_TRUE(detail.contains(QDir::toNativeSeparators(dbPath))) << detail.toStdString();
        }
        EXPECT_EQ(saver.wait(), 0);
    }

    // A change outside a transaction, the file moved while the statement runs:
    // never reported done (SQLite refuses it, or the layer says it went astray).
    QFile::remove(dbPath);
    ASSERT_TRUE(QFile::copy(original, dbPath));
    dao::forgetFiles();
    auto d = Database::open(dbPath);
    d->execute(QStringLiteral("CREATE TABLE Lot (Nr INTEGER, Date BLOB)"));
    d->execute(QStringLiteral("PRAGMA cache_size = 2"));
    int calls = 0;
    d->setProgressHandler([&] {
        if (++calls == 2) {
            QFile::copy(original, file(QStringLiteral("alta.mdb")));
            ::rename(QFile::encodeName(file(QStringLiteral("alta.mdb"))).constData(), path.constData());
        }
        return true;
    });
    try {
        d->execute(QStringLiteral("INSERT INTO Lot WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                  "WHERE i < 20000) SELECT i, randomblob(300) FROM n"));
        ADD_FAILURE() << "a change into a file moved away was reported done";
    } catch (const Error& e) {
        EXPECT_TRUE(e.kind() == Error::Kind::NotSaved || e.kind() == Error::Kind::Replaced) << e.what();
    }
    EXPECT_GE(calls, 2);
}

// Another user's write left unfinished (its journal beside the file) that
// this user may not roll back is named as such, with what to do; one this
// user may roll back is rolled back and the file used.
TEST_F(SharingTest, AnotherUsersUnfinishedWriteThatThisUserMayNotRollBackIsNamedAsSuch) {
    if (::geteuid() != 0) GTEST_SKIP() << "a copy under another user needs the administrator";
    db->execute(QStringLiteral("CREATE TABLE Lot (Nr INTEGER, Date BLOB)"));
    db.reset();
    const QString original = file(QStringLiteral("original.mdb"));
    ASSERT_TRUE(QFile::copy(dbPath, original));
    const auto mode = [](const QString& f, mode_t m) { ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), m), 0); };
    const QString journal = dbPath + QStringLiteral("-journal");
    struct Case {
        const char* name;
        mode_t folderMode, journalMode;
        bool named;
    } cases[] = {
        {"a folder this user may not write", 0755, 0666, true},
        {"a journal this user may not write", 0777, 0644, true},
        {"a shared folder where only its owner removes a file", 01777, 0666, true},
        {"a journal this user may roll back", 0777, 0666, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mode(folder(), 0777);
        QFile::remove(dbPath);
        ASSERT_TRUE(QFile::copy(original, dbPath));
        dao::forgetFiles();
        mode(dbPath, 0666);
        // The administrator's write, stopped half-way: pages in the file, its journal beside it.
        OtherCopy writer([&](OtherCopy&) {
            sqlite3* raw = nullptr;
            sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_exec(raw,
                         "PRAGMA cache_size=2; BEGIN; DELETE FROM TBVM; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                         "SELECT i+1 FROM n WHERE i<300) INSERT INTO Lot SELECT i, randomblob(3000) FROM n;",
                         nullptr, nullptr, nullptr);
            ::_exit(0);   // no commit, no close
            return 0;
        });
        writer.wait();
        ASSERT_TRUE(QFile::exists(journal));
        mode(journal, c.journalMode);
        mode(folder(), c.folderMode);
        OtherCopy reader([&](OtherCopy& me) {
            if (!OtherCopy::becomeUser(OtherCopy::nobody(), OtherCopy::nogroup())) return 3;
            try {
                me.say("read " + QByteArray::number(Database::open(dbPath)->scalar(QStringLiteral("SELECT count(*) FROM Lot")).toInt()));
            } catch (const Error& e) {
                me.say("refused " + QByteArray::number(static_cast<int>(e.kind())));
                me.say(oneLine(e.message()));
                me.say(oneLine(e.detail()));
            }
            return 0;
        });
        if (c.named) {
            EXPECT_EQ(reader.hear(), "refused " + QByteArray::number(static_cast<int>(Error::Kind::UnfinishedWrite)));
            const QString message = QString::fromUtf8(reader.hear());
            EXPECT_TRUE(message.startsWith("Alt utilizator a lasat neterminata o scriere in baza de date")) << message.toStdString();
            EXPECT_FALSE(message.contains("eroare de disc")) << message.toStdString();
            const QString detail = QString::fromUtf8(reader.hear());
            EXPECT_TRUE(detail.contains(QDir::toNativeSeparators(journal))) << detail.toStdString();
        } else {
            EXPECT_EQ(reader.hear(), "read 0");
            EXPECT_FALSE(QFile::exists(journal));
        }
        EXPECT_EQ(reader.wait(), 0);
        mode(folder(), 0777);
    }
}

// New content of another page size: a file in rollback mode takes the copy's
// page size with its pages; a file another program keeps in WAL mode keeps
// its own (SQLite cannot change it there), the copy being rewritten to it.
// Either way the content is the copy's, and the other program reads it.
TEST_F(SharingTest, NewContentOfAnotherPageSizeGoesInWhateverTheJournalMode) {
    db.reset();
    const QString next = newFileWithARow();
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(next).constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "PRAGMA page_size=8192; VACUUM;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    const int pageSize = Database::open(dbPath)->scalar(QStringLiteral("PRAGMA page_size")).toInt();
    ASSERT_NE(pageSize, 8192);
    const QByteArray original = readFile(QStringLiteral("tarv7.mdb"));
    struct Case {
        const char* name;
        bool wal;
        int pageSizeAfter;
    } cases[] = {{"rollback mode", false, 8192}, {"another program keeps WAL mode", true, pageSize}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("tarv7.mdb"), original);
        dao::forgetFiles();
        const QString copy = file(QStringLiteral("copie.mdb"));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(next, copy));
        OtherCopy tool([&](OtherCopy& me) {
            return ToolAtWork(me, dbPath, c.wal ? "PRAGMA journal_mode=WAL; SELECT count(*) FROM TBVM;" : "SELECT 1;");
        });
        ASSERT_EQ(tool.hear(), "ready");
        ExclusiveUse::Refusal refusal{};
        auto alone = ExclusiveUse::take(dbPath, refusal);
        ASSERT_TRUE(alone);
        EXPECT_EQ(alone->inWalMode(), c.wal);
        ASSERT_TRUE(alone->putInPlace(copy));
        alone.reset();
        EXPECT_EQ(toolRows(dbPath), 0);
        auto d = Database::open(dbPath);
        EXPECT_EQ(d->scalar(QStringLiteral("SELECT count(*) FROM TBVM WHERE Numar = 'nou' COLLATE TARVEX")).toInt(), 1);
        EXPECT_EQ(d->scalar(QStringLiteral("PRAGMA page_size")).toInt(), c.pageSizeAfter);
        d.reset();
        tool.tell("go");
        EXPECT_EQ(tool.hear(), "done 0");
        EXPECT_EQ(tool.wait(), 0);
        QString findings;
        EXPECT_TRUE(dao::plainIntegrityCheck(dbPath, &findings)) << findings.toStdString();
    }
}
