// Several copies of the program on one database file: the hold every
// connection keeps on it, a replacement that takes it alone, the copies told
// that the file they had opened was replaced, and a copy of the whole file
// that is one state of it whatever another copy writes.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

#include "daofixture.h"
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

    int previousTimeout_ = 0;
};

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
    EXPECT_EQ(ExclusiveUse::explain(ExclusiveUse::Refusal::OtherUsers),
              "Baza de date este deschisa de alti utilizatori (alte copii ale programului, pe acest calculator sau in "
              "retea). Rugati-i sa inchida programul si incercati din nou.");
    EXPECT_TRUE(ExclusiveUse::explain(ExclusiveUse::Refusal::ThisProgram).contains("alta fereastra a programului"));
}

TEST_F(SharingTest, TheReplacementsOwnConnectionsOpenWhileItHoldsTheFileAndOthersWait) {
    db.reset();
    ExclusiveUse::Refusal refusal{};
    auto alone = ExclusiveUse::take(dbPath, refusal);
    ASSERT_TRUE(alone);
    // Its own work opens the file as often as it needs.
    Database::open(dbPath)->execute(QStringLiteral("INSERT INTO TBVM (Numar) VALUES ('1')"));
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

TEST_F(SharingTest, ACopyThatHadOpenedTheFileIsToldAfterAnotherReplacedIt) {
    db.reset();
    // This copy has read the file (what it shows comes from it).
    Database::open(dbPath)->execute(QStringLiteral("INSERT INTO TBVM (Numar) VALUES ('1')"));
    struct Case {
        const char* name;
        bool completed;   // the replacement was done, or undone after it failed
    };
    for (const Case c : {Case{"a replacement undone", false}, Case{"a replacement done", true}}) {
        SCOPED_TRACE(c.name);
        OtherCopy replacer([&](OtherCopy& me) {
            ExclusiveUse::Refusal refusal{};
            auto alone = ExclusiveUse::take(dbPath, refusal);
            if (!alone || !alone->replacing()) return 1;
            if (!c.completed) alone->notReplaced();
            me.say("done");
            return 0;
        });
        EXPECT_EQ(replacer.hear(), "done");
        EXPECT_EQ(replacer.wait(), 0);
    }
    // Every opening after is refused: what this copy shows and holds belongs
    // to a file that is gone. Never a word of write permissions.
    for (int i = 0; i < 2; ++i) {
        QString message;
        EXPECT_EQ(openingFails(&message), Error::Kind::Replaced);
        EXPECT_TRUE(message.startsWith("Baza de date a fost inlocuita de alt utilizator")) << message.toStdString();
        EXPECT_TRUE(message.contains("Reporniti programul.")) << message.toStdString();
        EXPECT_FALSE(message.contains("IT")) << message.toStdString();
    }
    ExclusiveUse::Refusal refusal{};
    EXPECT_FALSE(ExclusiveUse::take(dbPath, refusal));
    EXPECT_EQ(refusal, ExclusiveUse::Refusal::Replaced);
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

TEST_F(SharingTest, EveryDatabaseHasOneLockFileBesideItAndAPrivateCopyNone) {
    const QString lock = dbPath + QStringLiteral("-lock");
    EXPECT_TRUE(QFileInfo(lock).isFile());
    EXPECT_EQ(dao::lockFilePath(dbPath), lock);
    // The same file under another name has the same lock file.
    ASSERT_TRUE(QFile::link(dbPath, file(QStringLiteral("legatura.mdb"))));
    EXPECT_EQ(dao::lockFilePath(file(QStringLiteral("legatura.mdb"))), lock);
    // Whoever may write the database may lock it.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(lock).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0600, 0600u);

    const QString copy = file(QStringLiteral(".copie.mdb.Ab12Cd"));
    ASSERT_TRUE(QFile::copy(dbPath, copy));
    {
        const dao::PrivateFile mine(copy);
        Database::open(copy)->execute(QStringLiteral("INSERT INTO TBVM (Numar) VALUES ('1')"));
    }
    EXPECT_FALSE(QFile::exists(copy + QStringLiteral("-lock")));
}

TEST_F(SharingTest, AWholeFileReadIsOneStateOfTheDatabaseWhateverAnotherCopyWrites) {
    db->execute(QStringLiteral("CREATE TABLE Lot (Nr INTEGER, Date BLOB)"));
    db.reset();
    const auto readAll = [&](QByteArray& out) {
        out.clear();
        auto d = Database::open(dbPath);
        return d->readWholeFile([&](const char* data, qint64 n) {
            out.append(data, static_cast<int>(n));
            return true;
        });
    };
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
    QByteArray bytes;
    for (int lot = 1; lot <= 2; ++lot) {
        ASSERT_EQ(writer.hear(), "writing");
        // While the write holds the file, no copy is made: after the wait it
        // says so (and nothing half-written is handed out).
        try {
            readAll(bytes);
            ADD_FAILURE() << "read a file in the middle of another copy's write";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), Error::Kind::Busy) << e.what();
        }
        writer.tell("commit");
        ASSERT_EQ(writer.hear(), "committed");
        ASSERT_TRUE(readAll(bytes));
        EXPECT_EQ(bytes, readFile(QStringLiteral("tarv7.mdb")));
        const QString copy = file(QStringLiteral("copie%1.mdb").arg(lot));
        writeFile(QFileInfo(copy).fileName(), bytes);
        auto c = Database::open(copy);
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM Lot")).toInt(), 200 * lot);
        EXPECT_TRUE(c->integrityCheck());
        writer.tell("next");
    }
    EXPECT_EQ(writer.wait(), 0);
    // A write stopped by the one who reads ends the read.
    int blocks = 0;
    EXPECT_FALSE(Database::open(dbPath)->readWholeFile([&](const char*, qint64) { return ++blocks < 1; }));
    EXPECT_EQ(blocks, 1);
}
