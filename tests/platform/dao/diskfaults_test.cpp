// A disk or a network drive that fails for a moment under the database: the
// file's status, its pages, its journal. Each failure is told as what it is,
// a disk or network error, never as a missing file, a missing right, damage
// or another file in its place; and what is told of a save is true of the
// file.
#include <QFile>

#include <cerrno>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <sqlite3.h>

#include "daofixture.h"
#include "diskfaults.h"

using dao::Error;

namespace {

const char* kindName(Error::Kind k) {
    switch (k) {
    case Error::Kind::Failed: return "Failed";
    case Error::Kind::Missing: return "Missing";
    case Error::Kind::Busy: return "Busy";
    case Error::Kind::Damaged: return "Damaged";
    case Error::Kind::Full: return "Full";
    case Error::Kind::ReadOnly: return "ReadOnly";
    case Error::Kind::NoAccess: return "NoAccess";
    case Error::Kind::Io: return "Io";
    case Error::Kind::TooLong: return "TooLong";
    case Error::Kind::Replaced: return "Replaced";
    case Error::Kind::NoLocks: return "NoLocks";
    case Error::Kind::NotSaved: return "NotSaved";
    case Error::Kind::UnfinishedWrite: return "UnfinishedWrite";
    case Error::Kind::TooLarge: return "TooLarge";
    case Error::Kind::Unconfirmed: return "Unconfirmed";
    case Error::Kind::Text: return "Text";
    }
    return "?";
}

// What a user reads of a disk error: the disk or the network named, and
// nothing that sends them to a backup, a repair or IT for rights.
void ExpectToldAsADiskError(const Error& e, const std::string& where) {
    const QString m = e.message();
    EXPECT_TRUE(m.contains(QStringLiteral("discul sau legatura la retea"))) << where << ": " << m.toStdString();
    for (const char* gresit : {"nu a fost gasit", "drept de acces", "deteriorat", "copie de siguranta", "Refacere",
                               "Reparare", "inlocuita"})
        EXPECT_FALSE(m.contains(QString::fromLatin1(gresit))) << where << ": " << m.toStdString();
    EXPECT_TRUE(e.operational()) << where;
}

class DiskFaultsTest : public DaoTest {
protected:
    void TearDown() override {
        faults.clear();
        DaoTest::TearDown();
    }
    // Whether a row of TTipuri with this name is in the file, as a plain
    // SQLite program reads it now.
    bool inFile(const QString& name) {
        sqlite3* plain = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &plain, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(plain, "SELECT count(*) FROM TTipuri WHERE Denumire = ?", -1, &st, nullptr);
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), n.size(), SQLITE_TRANSIENT);
        const bool found = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 1;
        sqlite3_finalize(st);
        sqlite3_close(plain);
        return found;
    }
    void insert(const QString& name) { db->execute(QStringLiteral("INSERT INTO TTipuri (Denumire) VALUES (?)"), {name}); }

    DiskFaults faults;
};

}  // namespace

TEST_F(DiskFaultsTest, ADatabaseWhoseStatusOrPagesTheDiskCannotGiveIsToldAsADiskErrorWhenOpened) {
    const struct {
        const char* name;
        DiskFaults::Operation operation;
        int error;
        int times;
        Error::Kind expected;
    } cases[] = {
        {"status unreadable for a moment", DiskFaults::Status, EIO, 1, Error::Kind::Io},
        {"status unreadable", DiskFaults::Status, EIO, DiskFaults::kAlways, Error::Kind::Io},
        {"a network file system's handle gone stale", DiskFaults::Status, ESTALE, 1, Error::Kind::Io},
        {"a network drive that does not answer", DiskFaults::Status, ETIMEDOUT, 1, Error::Kind::Io},
        {"header unreadable for a moment", DiskFaults::Read, EIO, 1, Error::Kind::Io},
        {"pages unreadable", DiskFaults::Read, EIO, DiskFaults::kAlways, Error::Kind::Io},
        // A right the system refuses while the file and its folder have it
        // (a network share's refusal) is the disk's, not a right to ask for.
        {"a refusal the file's rights do not explain", DiskFaults::Status, EACCES, 1, Error::Kind::Io},
        // The true causes stay what they were.
        {"no such file", DiskFaults::Status, ENOENT, 1, Error::Kind::Missing},
    };
    db.reset();
    for (const auto& c : cases) {
        faults.fail(c.operation, QStringLiteral("tarv7.mdb"), c.error, c.times);
        try {
            dao::Database::open(dbPath);
            ADD_FAILURE() << c.name << ": opened";
        } catch (const Error& e) {
            EXPECT_EQ(kindName(e.kind()), std::string(kindName(c.expected))) << c.name << ": " << e.what();
            if (c.expected == Error::Kind::Io) ExpectToldAsADiskError(e, c.name);
        }
        EXPECT_GE(faults.failed(), 1) << c.name;
        faults.clear();
        // The file is whole: it opens and reads once the disk answers.
        EXPECT_EQ(dao::Database::open(dbPath)->scalar(QStringLiteral("SELECT count(*) FROM TAparate")).toInt(), 3)
            << c.name;
    }
}

// Met in use: the journal that a write creates cannot be created
// for an I/O error. It was told as a missing access right; the next save of
// the same run then named it rightly.
TEST_F(DiskFaultsTest, AJournalTheDiskCannotCreateIsToldByItsCauseAndTheNextSaveGoesThrough) {
    const struct {
        const char* name;
        DiskFaults::Operation operation;
        const char* file;
        int error;
        Error::Kind expected;
    } cases[] = {
        {"journal not created: disk error", DiskFaults::Open, "tarv7.mdb-journal", EIO, Error::Kind::Io},
        {"journal not created: network drive gone", DiskFaults::Open, "tarv7.mdb-journal", ENXIO, Error::Kind::Io},
        {"journal not created: no room", DiskFaults::Open, "tarv7.mdb-journal", ENOSPC, Error::Kind::Full},
        {"journal not created: a refusal the folder's rights do not explain", DiskFaults::Open, "tarv7.mdb-journal",
         EACCES, Error::Kind::Io},
        {"journal not created: quota reached", DiskFaults::Open, "tarv7.mdb-journal", EDQUOT, Error::Kind::Full},
        {"journal not written: disk error", DiskFaults::Write, "tarv7.mdb-journal", EIO, Error::Kind::Io},
        {"journal not written: no room", DiskFaults::Write, "tarv7.mdb-journal", ENOSPC, Error::Kind::Full},
        {"journal not written: quota reached", DiskFaults::Write, "tarv7.mdb-journal", EDQUOT, Error::Kind::Full},
        {"database not written: disk error", DiskFaults::Write, "tarv7.mdb", EIO, Error::Kind::Io},
        {"journal not flushed to the disk", DiskFaults::Sync, "tarv7.mdb-journal", EIO, Error::Kind::Io},
        {"database not flushed to the disk", DiskFaults::Sync, "/tarv7.mdb", EIO, Error::Kind::Io},
        {"journal not flushed: no room", DiskFaults::Sync, "tarv7.mdb-journal", ENOSPC, Error::Kind::Full},
        {"database not flushed: quota reached", DiskFaults::Sync, "/tarv7.mdb", EDQUOT, Error::Kind::Full},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString name = QStringLiteral("Tip %1").arg(++n);
        faults.fail(c.operation, QString::fromLatin1(c.file), c.error);
        try {
            insert(name);
            ADD_FAILURE() << c.name << ": saved";
        } catch (const Error& e) {
            EXPECT_EQ(kindName(e.kind()), std::string(kindName(c.expected))) << c.name << ": " << e.what();
            if (c.expected == Error::Kind::Io) ExpectToldAsADiskError(e, c.name);
        }
        faults.clear();
        EXPECT_FALSE(inFile(name)) << c.name;
        // The next save of the same run goes through.
        insert(name);
        EXPECT_TRUE(inFile(name)) << c.name;
    }
}

// A long write through a statement prepared once (a run of automatic
// planning) that the disk refuses partway is told as the same write through
// execute() is told, and the transaction round it leaves the file as it was:
// the rows before it undone with the rest.
TEST_F(DiskFaultsTest, APreparedWriteTheDiskRefusesIsToldAsAnyWriteAndItsTransactionIsUndone) {
    const struct {
        const char* name;
        DiskFaults::Operation operation;
        int error;
        bool rowBefore;  // a row of the transaction is in its journal already
        Error::Kind expected;
    } cases[] = {
        {"journal not created: no room", DiskFaults::Open, ENOSPC, false, Error::Kind::Full},
        {"journal not created: disk error", DiskFaults::Open, EIO, false, Error::Kind::Io},
        {"journal not written: disk error", DiskFaults::Write, EIO, true, Error::Kind::Io},
        {"journal not written: no room", DiskFaults::Write, ENOSPC, true, Error::Kind::Full},
        {"journal not written: quota reached", DiskFaults::Write, EDQUOT, true, Error::Kind::Full},
    };
    const QString sql = QStringLiteral("INSERT INTO tScheduler (Data, Cod) VALUES (?, ?)");
    const int rows = count(QStringLiteral("tScheduler"));
    for (const auto& c : cases) {
        // The same write, through the statement prepared once and through execute().
        std::vector<std::pair<Error::Kind, QString>> told;
        for (const bool prepared : {true, false}) {
            dao::Transaction tr = db->begin();
            if (c.rowBefore) insert(QStringLiteral("Inainte"));
            auto adauga = db->prepare(sql);
            adauga->bindText(2, QStringLiteral("Ş-1").toUtf8());
            faults.fail(c.operation, QStringLiteral("tarv7.mdb-journal"), c.error);
            try {
                if (prepared) {
                    adauga->bind(1, QDate(2024, 5, 2));
                    adauga->execute();
                } else {
                    db->execute(sql, {QDate(2024, 5, 2), QStringLiteral("Ş-1")});
                }
                ADD_FAILURE() << c.name << ": written";
            } catch (const Error& e) {
                told.emplace_back(e.kind(), e.detail());
            }
            faults.clear();
        }
        ASSERT_EQ(told.size(), 2u) << c.name;
        EXPECT_EQ(kindName(told[0].first), std::string(kindName(c.expected))) << c.name;
        EXPECT_EQ(kindName(told[0].first), std::string(kindName(told[1].first))) << c.name;
        EXPECT_EQ(told[0].second, told[1].second) << c.name;
        EXPECT_FALSE(inFile(QStringLiteral("Inainte"))) << c.name;
        EXPECT_EQ(count(QStringLiteral("tScheduler")), rows) << c.name;
    }
}

// Whatever look at the file's status the disk fails during a save (SQLite's
// before it writes, its journal's, the check after the commit that the
// file written is still the database), the save is told either done, or
// not done for a disk error, or done but unconfirmed for one: never as
// another file in the database's place. And what is told is true of the
// file.
TEST_F(DiskFaultsTest, AStatusTheDiskFailsToGiveAtAnyMomentOfASaveIsNeverTakenForAnotherFile) {
    faults.fail(DiskFaults::Status, QStringLiteral("tarv7.mdb"), EIO, 0);
    insert(QStringLiteral("numarare"));
    const int looks = faults.seen();
    faults.clear();
    ASSERT_GE(looks, 2);  // before the write and after the commit, at least
    int n = 0;
    for (const int times : {1, DiskFaults::kAlways}) {
        for (int after = 0; after < looks; ++after) {
            const std::string where = "look " + std::to_string(after + 1) + (times == 1 ? " fails" : " on fail");
            const QString name = QStringLiteral("Tip %1").arg(++n);
            faults.fail(DiskFaults::Status, QStringLiteral("tarv7.mdb"), EIO, times, after);
            std::optional<Error::Kind> told;
            try {
                insert(name);
            } catch (const Error& e) {
                told = e.kind();
                ExpectToldAsADiskError(e, where);
                if (e.kind() == Error::Kind::Unconfirmed) {
                    EXPECT_TRUE(e.message().contains(QStringLiteral("verificati datele"))) << where;
                }
            }
            faults.clear();
            if (told) {
                EXPECT_TRUE(*told == Error::Kind::Io || *told == Error::Kind::Unconfirmed)
                    << where << ": " << kindName(*told);
            }
            // Not done is not in the file; done, or unconfirmed, is.
            EXPECT_EQ(inFile(name), !told || *told == Error::Kind::Unconfirmed) << where;
            // The connection goes on working.
            insert(name + QStringLiteral(" din nou"));
            EXPECT_TRUE(inFile(name + QStringLiteral(" din nou"))) << where;
        }
    }
}

// Whatever read the disk fails while a database is opened and read (SQLite
// reports EIO on a read as a damaged file system), it is told as a disk
// error, never as damage that a backup would mend.
TEST_F(DiskFaultsTest, APageTheDiskFailsToGiveAtAnyMomentOfAReadIsNeverTakenForDamage) {
    db.reset();
    const auto readAll = [this] {
        auto d = dao::Database::open(dbPath);
        auto rs = d->openRecordset(QStringLiteral("Query3"));
        int rows = 0;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) ++rows;
        return rows;
    };
    faults.fail(DiskFaults::Read, QStringLiteral("tarv7.mdb"), EIO, 0);
    ASSERT_EQ(readAll(), 3);
    const int reads = faults.seen();
    faults.clear();
    ASSERT_GE(reads, 2);
    for (int after = 0; after < reads; ++after) {
        const std::string where = "read " + std::to_string(after + 1);
        faults.fail(DiskFaults::Read, QStringLiteral("tarv7.mdb"), EIO, 1, after);
        try {
            EXPECT_EQ(readAll(), 3) << where;
        } catch (const Error& e) {
            EXPECT_EQ(kindName(e.kind()), std::string("Io")) << where << ": " << e.what();
            ExpectToldAsADiskError(e, where);
        }
        faults.clear();
    }
    QString findings;
    EXPECT_TRUE(dao::plainIntegrityCheck(dbPath, &findings)) << findings.toStdString();
}

// A long read (past the 2 MiB whose pages SQLite keeps, the rest read where
// they came in) that the disk fails at any of its reads: a read ahead that
// fails once leaves the page to be read alone, and the rows are all there
// and right; a disk that keeps failing is told as a disk error.
TEST_F(DiskFaultsTest, ALongReadTheDiskFailsAtAnyReadGivesEveryRowOrADiskError) {
    constexpr int kRows = 1500;  // 3 MB
    db->execute(QStringLiteral("CREATE TABLE TCitire (Id INTEGER PRIMARY KEY, Text TEXT)"));
    {
        auto t = db->begin();
        for (int i = 1; i <= kRows; ++i)
            db->execute(QStringLiteral("INSERT INTO TCitire (Id, Text) VALUES (?, ?)"),
                        {i, QString::number(i) + QString(1000, u'ș')});
        t.commit();
    }
    db.reset();
    const auto rightRows = [this] {
        auto d = dao::Database::open(dbPath);
        auto read = d->prepare(QStringLiteral("SELECT Id, Text FROM TCitire"));
        int right = 0;
        while (read->next())
            if (read->integer(0) == right + 1 &&
                QString::fromUtf8(read->text(1).toByteArray()) == QString::number(right + 1) + QString(1000, u'ș'))
                ++right;
        return right;
    };
    faults.fail(DiskFaults::Read, QStringLiteral("tarv7.mdb"), EIO, 0);
    ASSERT_EQ(rightRows(), kRows);
    const int reads = faults.seen();
    faults.clear();
    ASSERT_GE(reads, 20);
    for (const int times : {1, DiskFaults::kAlways}) {
        for (int after = 0; after < reads; ++after) {
            const std::string where = "read " + std::to_string(after + 1) + (times == 1 ? " once" : " on");
            faults.fail(DiskFaults::Read, QStringLiteral("tarv7.mdb"), EIO, times, after);
            try {
                EXPECT_EQ(rightRows(), kRows) << where;
            } catch (const Error& e) {
                EXPECT_EQ(kindName(e.kind()), std::string("Io")) << where << ": " << e.what();
                ExpectToldAsADiskError(e, where);
            }
            faults.clear();
        }
    }
}

// A read the disk fails while the file is checked, on the program's
// connection or a plain one: SQLite tells the page it could not get among
// its findings ("unable to get the page. error code=266"), which is no
// damage. The check is sound, or throws the disk error naming the file;
// it never answers "damaged" for a sound file. A file that is damaged with
// every read answered is found damaged.
TEST_F(DiskFaultsTest, AReadTheDiskFailsWhileTheFileIsCheckedIsADiskErrorNeverDamage) {
    db->execute(QStringLiteral("CREATE TABLE Mare (Id INTEGER PRIMARY KEY, Text TEXT)"));
    {
        dao::Transaction tx = db->begin();
        for (int i = 0; i < 2000; ++i)
            db->execute(QStringLiteral("INSERT INTO Mare (Text) VALUES (?)"), {QStringLiteral("rând ţ'%1").arg(i)});
        tx.commit();
    }
    db->execute(QStringLiteral("CREATE INDEX Mare_Text ON Mare (Text)"));
    const std::pair<const char*, std::function<bool()>> checks[] = {
        {"the program's check", [&] { return db->integrityCheck(); }},
        {"a plain check", [&] { return dao::plainIntegrityCheck(dbPath); }},
    };
    for (const auto& [name, check] : checks) {
        int reads = 0;
        faults.fail(DiskFaults::Read, QStringLiteral("/tarv7.mdb"), EIO, 0);
        ASSERT_TRUE(check()) << name;
        reads = faults.seen();
        faults.clear();
        ASSERT_GT(reads, 4) << name;
        int told = 0;
        for (const int n : {0, reads / 3, reads / 2, reads - 1}) {
            for (const int times : {2, DiskFaults::kAlways}) {
                const std::string where = std::string(name) + ", read " + std::to_string(n + 1) + " of " +
                                          std::to_string(reads) + (times == 2 ? ", twice" : ", from there on");
                faults.fail(DiskFaults::Read, QStringLiteral("/tarv7.mdb"), EIO, times, n);
                try {
                    EXPECT_TRUE(check()) << where;
                } catch (const Error& e) {
                    ++told;
                    EXPECT_EQ(e.kind(), Error::Kind::Io) << where << ": " << kindName(e.kind());
                    EXPECT_EQ(e.file().toStdString(), dbPath.toStdString()) << where << ": " << e.detail().toStdString();
                    ExpectToldAsADiskError(e, where);
                }
                faults.clear();
            }
        }
        EXPECT_GT(told, 0) << name;
    }
    // Damage with nothing failing: found.
    db.reset();
    const int pageSize = 4096;
    QFile f(dbPath);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_GT(f.size(), 8 * pageSize);
    f.seek(f.size() - 3 * pageSize);
    f.write(QByteArray(64, '\x7f'));
    f.close();
    dao::forgetFiles();
    QString findings;
    EXPECT_FALSE(dao::plainIntegrityCheck(dbPath, &findings));
    EXPECT_FALSE(findings.contains(QStringLiteral("error code=266"))) << findings.toStdString();
}
