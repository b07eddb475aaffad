// Opening, statements, the Jet functions, transactions, the schema and the
// file services of the database layer.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "collationwatch.h"
#include "daofixture.h"
#include "dbfailures.h"

#include <functional>
#include <unistd.h>

using dao::Database;
using dao::Error;
using dao::jetAddMonths;
using dao::jetDate;

// ---- Opening --------------------------------------------------------------------

TEST_F(DaoTest, OpenOfAMissingFileNamesItAndCreatesNothing) {
    const QString missing = file(QStringLiteral("lipsa.mdb"));
    try {
        Database::open(missing);
        FAIL() << "opened a missing file";
    } catch (const Error& e) {
        EXPECT_TRUE(e.detail().contains(QStringLiteral("lipsa.mdb"))) << e.what();
    }
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(QFile::exists(missing + QStringLiteral("-journal")));
}

TEST_F(DaoTest, OpenOfAFileThatIsNoDatabaseNamesItAndLeavesItAlone) {
    struct Foreign {
        const char* name;
        QByteArray bytes;
    };
    const Foreign files[] = {
        {"text.mdb", QByteArray("Standard Jet DB\0 not an SQLite file at all", 42)},
        {"empty.mdb", QByteArray()},
        {"short.mdb", QByteArray("SQLite")},
    };
    for (const Foreign& f : files) {
        writeFile(QString::fromLatin1(f.name), f.bytes);
        try {
            Database::open(file(QString::fromLatin1(f.name)));
            ADD_FAILURE() << "opened " << f.name;
        } catch (const Error& e) {
            EXPECT_TRUE(e.detail().contains(QString::fromLatin1(f.name))) << e.what();
        }
        EXPECT_EQ(readFile(QString::fromLatin1(f.name)), f.bytes) << f.name;
    }
    // A folder in place of the file.
    QDir(folder()).mkdir(QStringLiteral("dir.mdb"));
    EXPECT_THROW(Database::open(file(QStringLiteral("dir.mdb"))), Error);
}

TEST_F(DaoTest, AnOpenDatabaseUsesARollbackJournalAndABusyTimeout) {
    EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), 5000);
    EXPECT_TRUE(db->isOpen());
    db->close();
    EXPECT_FALSE(db->isOpen());
    EXPECT_THROW(db->execute(QStringLiteral("DELETE * FROM TBVM")), Error);
}

TEST_F(DaoTest, TwoConnectionsShareTheFileAndAWriterWaitsForTheOther) {
    auto other = Database::open(dbPath);
    dao::Transaction tx = db->begin();
    db->execute(QStringLiteral("INSERT INTO TBVM (Numar) VALUES ('1')"));
    // The other copy writes meanwhile: it waits for the lock instead of failing.
    std::atomic<bool> done{false};
    std::string failure;
    std::thread writer([&]() {
        try {
            other->execute(QStringLiteral("INSERT INTO TBVM (Numar) VALUES ('2')"));
        } catch (const Error& e) {
            failure = e.what();
        }
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(done);
    tx.commit();
    writer.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(other->scalar(QStringLiteral("select count(*) from tbvm")).toInt(), 2);
    EXPECT_EQ(count(QStringLiteral("TBVM")), 2);
}

// The counter a commit left is told only where it is the commit's own: a
// write that changed nothing SQLite had to write leaves the counter as it
// was, so the counter alone cannot tell it from another connection's commit.
TEST_F(DaoTest, TheChangeCounterOfOwnCommitIsToldOnlyWhereNoOtherConnectionCommittedSince) {
    auto other = Database::open(dbPath);
    struct Caz {
        const char* descriere;
        const char* scriere;             // this connection's, in its transaction
        std::function<void()> dupa;      // between its commit and the reading
        std::optional<int> diferenta;    // the counter told, less the one it began on
    };
    const Caz cazuri[] = {
        {"a write", "INSERT INTO TBVM (Numar) VALUES ('1')", {}, 1},
        {"a write of the values already there", "UPDATE TBVM SET Numar = Numar", {}, 0},
        {"another connection's commit after a write", "INSERT INTO TBVM (Numar) VALUES ('2')",
         [&] { other->execute(QStringLiteral("INSERT INTO TBVM (Numar) VALUES ('x')")); }, std::nullopt},
        {"another connection's commit after a write of nothing", "UPDATE TBVM SET Numar = Numar",
         [&] { other->execute(QStringLiteral("INSERT INTO TBVM (Numar) VALUES ('y')")); }, std::nullopt},
        {"another connection that only read", "INSERT INTO TBVM (Numar) VALUES ('3')",
         [&] { other->scalar(QStringLiteral("SELECT count(*) FROM TBVM")); }, 1},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.descriere);
        dao::Transaction t = db->begin();
        const std::optional<quint32> inainte = db->changeCounter();
        ASSERT_TRUE(inainte.has_value());
        const qint64 versiune = db->dataVersion();
        // Inside a transaction there is no commit yet to tell of.
        EXPECT_EQ(db->changeCounterOfOwnCommit(versiune), std::nullopt);
        db->execute(QString::fromLatin1(c.scriere));
        t.commit();
        if (c.dupa) c.dupa();
        const std::optional<quint32> dupa = db->changeCounterOfOwnCommit(versiune);
        if (c.diferenta) {
            ASSERT_TRUE(dupa.has_value());
            EXPECT_EQ(static_cast<qint64>(*dupa) - static_cast<qint64>(*inainte), *c.diferenta);
            EXPECT_EQ(dupa, db->changeCounter());
        } else {
            EXPECT_EQ(dupa, std::nullopt);
        }
        // The connection is left outside any transaction: it writes again.
        EXPECT_NO_THROW(db->execute(QStringLiteral("DELETE FROM TBVM WHERE Nr_crt = -1")));
    }
    // A file in WAL mode keeps no counter of its commits.
    other.reset();
    db->execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    dao::Transaction t = db->begin();
    const qint64 versiune = db->dataVersion();
    db->execute(QStringLiteral("INSERT INTO TBVM (Numar) VALUES ('4')"));
    t.commit();
    EXPECT_EQ(db->changeCounterOfOwnCommit(versiune), std::nullopt);
    db->execute(QStringLiteral("PRAGMA journal_mode = DELETE"));
}

// ---- Failures the user can meet ---------------------------------------------------

// Another program (a plain SQLite connection) holds the file inside a write
// (its exclusive lock, as while it commits) longer than the wait: an opening
// to save is refused as that program at work. Its cause is read before the
// opening looks at the journal mode, a statement of its own: where the
// program lets go meanwhile, that look goes through and clears it, and the
// refusal read "not an error" (the generic box). Once it commits, the file
// opens with its row.
TEST_F(DaoTest, AnOpeningWhileAnotherProgramHoldsAWriteLongerThanTheWaitIsToldAsThatProgramAtWork) {
    db.reset();
    const int wait = dao::busyTimeout();
    dao::setBusyTimeout(200);
    struct Case {
        const char* name;
        int heldMs;  // how long the other program holds its write once the opening begins
    } cases[] = {{"past every look", 1000}, {"letting go between the two looks", 300}};
    int rows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> holding{false};
        std::thread tool([&] {
            sqlite3* u = nullptr;
            sqlite3_open(QFile::encodeName(dbPath).constData(), &u);
            holding = sqlite3_exec(u, "BEGIN EXCLUSIVE; INSERT INTO TBVM (Numar) VALUES ('unealta')", nullptr, nullptr,
                                   nullptr) == SQLITE_OK;
            std::this_thread::sleep_for(std::chrono::milliseconds(c.heldMs));
            sqlite3_exec(u, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(u);
        });
        while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        try {
            Database::open(dbPath);
            ADD_FAILURE() << "opened a file another program holds inside a write";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), Error::Kind::Busy) << e.detail().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("alt program"))) << e.message().toStdString();
            EXPECT_FALSE(e.detail().contains(QStringLiteral("not an error"))) << e.detail().toStdString();
        }
        tool.join();
        ++rows;
    }
    dao::setBusyTimeout(wait);
    reopen();
    EXPECT_EQ(count(QStringLiteral("TBVM")), rows);
}

TEST_F(DaoTest, EveryFailureAUserCanMeetIsToldInRomanianWithTheTechnicalDetailAfter) {
    // A table of many rows over many pages, for the damage in the middle of a file.
    db->execute(QStringLiteral("CREATE TABLE Mare (Id INTEGER PRIMARY KEY, Text TEXT COLLATE NOCASE)"));
    {
        dao::Transaction tx = db->begin();
        for (int i = 0; i < 3000; ++i)
            db->execute(QStringLiteral("INSERT INTO Mare (Text) VALUES (?)"), {QStringLiteral("rand %1").arg(i)});
        tx.commit();
    }
    db.reset();
    const QString original = file(QStringLiteral("original.mdb"));
    ASSERT_TRUE(QFile::copy(dbPath, original));
    const auto fresh = [&]() {
        db.reset();
        QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(dbPath);
        QFile::copy(original, dbPath);
        QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);
        // A new file put in place by hand: met afresh, as by a program started on it.
        dao::forgetFiles();
    };
    const auto insert = [&]() { db->execute(QStringLiteral("INSERT INTO TBVM (Numar) VALUES ('7')")); };

    struct Case {
        const char* name;
        std::function<void()> fail;   // brings the failure about (throws)
        Error::Kind kind;
        const char* sentence;         // how the Romanian sentence begins
        const char* detail;           // part of the technical detail
    };
    std::unique_ptr<HeldDatabase> held;
    const Case cases[] = {
        {"missing file", [&] { Database::open(file(QStringLiteral("lipsa.mdb"))); }, Error::Kind::Missing,
         "Fisierul bazei de date nu a fost gasit.", "lipsa.mdb"},
        {"held by another program at opening",
         [&] {
             held = std::make_unique<HeldDatabase>(dbPath);
             Database::open(dbPath);
         },
         Error::Kind::Busy, "Baza de date este folosita in acest moment de alt utilizator sau de alt program",
         "database is locked"},
        {"held by another program while writing",
         [&] {
             db = Database::open(dbPath);
             held = std::make_unique<HeldDatabase>(dbPath);
             insert();
         },
         Error::Kind::Busy, "Baza de date este folosita in acest moment", "database is locked"},
        {"damaged schema",
         [&] {
             DamageDatabase(dbPath);
             Database::open(dbPath);
         },
         Error::Kind::Damaged, "Fisierul bazei de date este deteriorat sau nu este o baza de date a programului.",
         "Unrecognized database format"},
        {"damaged page in the middle",
         [&] {
             QFile f(dbPath);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(f.size() / 2 / 4096 * 4096);
             f.write(QByteArray(4096, '\x5a'));
             f.close();
             db = Database::open(dbPath);
             db->scalar(QStringLiteral("SELECT count(*) FROM Mare WHERE Text Like '*9*'"));
         },
         Error::Kind::Damaged, "Fisierul bazei de date este deteriorat", "malformed"},
        {"read-only file",
         [&] {
             QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
             db = Database::open(dbPath);
             // The superuser writes whatever the permissions say; the engine's
             // own read-only switch gives it the same refusal.
             if (geteuid() == 0) db->execute(QStringLiteral("PRAGMA query_only = 1"));
             insert();
         },
         Error::Kind::ReadOnly, "Baza de date nu poate fi modificata: fisierul sau dosarul lui este protejat la scriere.",
         "readonly"},
        {"no room left",
         [&] {
             db = Database::open(dbPath);
             // No page beyond those the file has: the engine's own "disk full".
             db->execute(QStringLiteral("PRAGMA max_page_count = ") +
                         db->scalar(QStringLiteral("PRAGMA page_count")).toString());
             db->execute(QStringLiteral("INSERT INTO Mare (Text) VALUES (?)"), {QString(20000, u'x')});
         },
         Error::Kind::Full, "Nu mai este loc pe disc pentru baza de date.", "full"},
        {"text longer than its column",
         [&] {
             db = Database::open(dbPath);
             auto rs = db->openRecordset(QStringLiteral("TBVM"));
             rs->addNew();
             rs->setValue(QStringLiteral("Numar"), QString(51, u'N'));
         },
         Error::Kind::TooLong, "Un text este mai lung decat poate pastra campul lui in baza de date.", "Numar"},
    };
    for (const Case& c : cases) {
        fresh();
        bool thrown = false;
        try {
            c.fail();
        } catch (const Error& e) {
            thrown = true;
            EXPECT_EQ(e.kind(), c.kind) << c.name;
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.sentence))) << c.name << ": " << e.message().toStdString();
            EXPECT_TRUE(e.detail().contains(QString::fromUtf8(c.detail), Qt::CaseInsensitive)) << c.name << ": " << e.what();
            // The engine's words are for the box's technical details, never in the sentence.
            EXPECT_FALSE(e.message().contains(e.detail())) << c.name;
            EXPECT_FALSE(e.message().contains(QStringLiteral("Detalii"))) << c.name;
            EXPECT_EQ(e.technical(), e.detail()) << c.name;
            // Only a file the engine cannot read is of an unrecognized format.
            if (c.kind != Error::Kind::Damaged) {
                EXPECT_FALSE(e.detail().contains(QStringLiteral("Unrecognized"))) << c.name;
            }
        }
        EXPECT_TRUE(thrown) << c.name;
        held.reset();
    }
    fresh();
    // What failed to be written is not there.
    db = Database::open(dbPath);
    EXPECT_EQ(count(QStringLiteral("TBVM")), 0);
    EXPECT_EQ(count(QStringLiteral("Mare")), 3000);
}

TEST_F(DaoTest, AMessageOfTheProgramsOwnIsShownAsItStands) {
    const Error own(QStringLiteral("Anul 'x' nu este un numar."), Error::Kind::Text);
    EXPECT_EQ(own.message(), QStringLiteral("Anul 'x' nu este un numar."));
    EXPECT_EQ(own.technical(), QString());
    // The layer's own refusals get the general sentence.
    try {
        db->openRecordset(QStringLiteral("TBVM"))->field(0).value();
        FAIL() << "read a field of an empty recordset";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Failed);
        EXPECT_EQ(e.message(), QStringLiteral("Baza de date nu a putut efectua operatia ceruta. Daca eroarea se "
                                              "repeta, anuntati responsabilul IT."));
        EXPECT_EQ(e.technical(), QStringLiteral("No current record."));
        EXPECT_FALSE(e.operational());
    }
}

// ---- Statements -----------------------------------------------------------------

TEST_F(DaoTest, ExecuteReturnsTheRowsChanged) {
    EXPECT_EQ(db->execute(QStringLiteral("UPDATE TAparate SET Stare_aparat = 3 WHERE Tip_aparat = 1")), 2);
    EXPECT_EQ(db->execute(QStringLiteral("delete * from taparate where stare_aparat=3")), 2);
    EXPECT_EQ(db->execute(QStringLiteral("INSERT INTO tScheduler (Data, Cod) VALUES (#3/15/2024#, 'A-100')")), 1);
    EXPECT_EQ(db->execute(QStringLiteral("DELETE * FROM TScheduler")), 1);
    EXPECT_EQ(count(QStringLiteral("taparate")), 1);
}

// A statement run again and again with other values (kept prepared between
// the calls) takes each call's values, follows the table when it is made
// anew, and recovers from a call that failed.
TEST_F(DaoTest, TheSameStatementRunsAgainWithOtherValues) {
    const QString adauga = QStringLiteral("INSERT INTO tScheduler (Data, Cod) VALUES (?, ?)");
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(db->execute(adauga, {QDate(2024, 5, i), QStringLiteral("C%1").arg(i)}), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT group_concat(Cod, ',') FROM (SELECT Cod FROM tScheduler "
                                        "WHERE Data >= '2024-05-19' ORDER BY Data)"))
                  .toString(),
              QStringLiteral("C19,C20"));
    EXPECT_THROW(db->execute(adauga, {QDate(2024, 6, 1)}), Error);  // one value short
    EXPECT_EQ(db->execute(adauga, {QDate(2024, 6, 2), QStringLiteral("D")}), 1);
    // The table made anew, its columns in another order: the statement follows it.
    db->execute(QStringLiteral("DROP TABLE tScheduler"));
    db->execute(QStringLiteral("CREATE TABLE tScheduler (Cod TEXT(50), Aparat TEXT(50), Data DATE, Expira DATE)"));
    EXPECT_EQ(db->execute(adauga, {QDate(2024, 7, 1), QStringLiteral("E")}), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT Cod FROM tScheduler WHERE Data = '2024-07-01'")).toString(),
              QStringLiteral("E"));
    // Gone: the call fails with the engine's reason and the next one after it is made again works.
    db->execute(QStringLiteral("DROP TABLE tScheduler"));
    try {
        db->execute(adauga, {QDate(2024, 7, 2), QStringLiteral("F")});
        ADD_FAILURE() << "no table, yet the row was written";
    } catch (const Error& e) {
        EXPECT_TRUE(e.detail().contains(QStringLiteral("tScheduler"))) << e.detail().toStdString();
    }
    db->execute(QStringLiteral("CREATE TABLE tScheduler (Data DATE, Cod TEXT(50))"));
    EXPECT_EQ(db->execute(adauga, {QDate(2024, 7, 3), QStringLiteral("G")}), 1);
    EXPECT_EQ(count(QStringLiteral("tScheduler")), 1);
}

// A statement prepared once runs again and again: a value stays bound for
// the next runs until it is bound again (a text given as its UTF-8 bytes
// too, kept by the statement), a date is stored in its one form whatever the
// year, a run the engine refuses leaves the statement ready for the next; a
// query gives its rows one at a time, as a recordset reads them and as the
// stored bytes, and runs again from the start. SELECT ... INTO is refused,
// and so is any use once the database is closed.
TEST_F(DaoTest, APreparedStatementKeepsItsValuesAndReadsItsRowsOneAtATime) {
    auto adauga = db->prepare(QStringLiteral("INSERT INTO tScheduler (Data, Cod, Aparat) VALUES (?, ?, ?)"));
    {
        QByteArray cod = QStringLiteral("Ţ-1 O'Brien").toUtf8();
        adauga->bindText(2, cod);
        cod.fill('x');  // the caller's bytes change: the statement's stay
    }
    adauga->bind(3, QStringLiteral("Balanţă ăâîșț"));
    for (const QDate& zi : {QDate(2024, 5, 2), QDate(2024, 5, 3)}) {
        adauga->bind(1, zi);
        EXPECT_EQ(adauga->execute(), 1);
    }
    adauga->bind(2, QVariant());
    for (const QDate& zi : {QDate(1, 1, 2), QDate(999, 12, 31), QDate(9999, 12, 31)}) {
        adauga->bind(1, zi);
        adauga->execute();
    }
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT group_concat(Data || '', ',') FROM (SELECT Data FROM tScheduler "
                                        "WHERE Cod IS NULL ORDER BY rowid)"))
                  .toString(),
              QStringLiteral("0001-01-02,0999-12-31,9999-12-31"));

    auto citire = db->prepare(QStringLiteral("SELECT Data, Cod, Aparat FROM tScheduler WHERE Data >= ? ORDER BY Data"));
    citire->bind(1, QDate(2024, 5, 3));
    const std::vector<std::string> asteptat = {"2024-05-03|Ţ-1 O'Brien|Balanţă ăâîșț", "9999-12-31|<null>|Balanţă ăâîșț"};
    for (int trecere = 0; trecere < 2; ++trecere) {
        std::vector<std::string> randuri;
        while (citire->next()) {
            EXPECT_EQ(citire->value(0).typeId(), QMetaType::QDate);
            const QByteArrayView cod = citire->text(1);
            const QByteArrayView aparat = citire->text(2);
            randuri.push_back(citire->value(0).toDate().toString(Qt::ISODate).toStdString() + '|' +
                              (citire->value(1).isNull() ? std::string("<null>") : std::string(cod.data(), cod.size())) +
                              '|' + std::string(aparat.data(), aparat.size()));
        }
        EXPECT_EQ(randuri, asteptat) << "pass " << trecere;
    }
    EXPECT_THROW(citire->value(3), Error);

    auto tip = db->prepare(QStringLiteral("INSERT INTO TTipuri (Tip_aparat, Denumire) VALUES (?, ?)"));
    tip->bind(1, 1);
    tip->bind(2, QStringLiteral("Nou"));
    try {
        tip->execute();
        ADD_FAILURE() << "a key taken twice";
    } catch (const Error& e) {
        EXPECT_TRUE(e.detail().contains(QStringLiteral("UNIQUE"))) << e.what();
    }
    tip->bind(1, 50);
    EXPECT_EQ(tip->execute(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT Denumire FROM TTipuri WHERE Tip_aparat = 50")).toString(),
              QStringLiteral("Nou"));

    EXPECT_THROW(db->prepare(QStringLiteral("SELECT * INTO TNou FROM TTipuri")), Error);
    db->close();
    EXPECT_THROW(adauga->execute(), Error);
    EXPECT_THROW(citire->next(), Error);
}

// Text compares without regard to case where a statement asks for the
// program's order (COLLATE TARVEX), and Jet's LIKE always does.
TEST_F(DaoTest, TextIsComparedWithoutRegardToCase) {
    db->execute(QStringLiteral("INSERT INTO TBVM (Numar, Rezultat, Departament) VALUES "
                               "('1', 'Admis', 'Ţesătorie'), ('2', 'admis', 'ţesătorie'), "
                               "('3', 'ADMIS', 'ȚESĂTORIE'), ('4', 'Respins', 'Sculărie')"));
    struct Case {
        const char* sql;
        int expected;
    };
    const Case cases[] = {
        {"select count(*) from tbvm where rezultat='admis' collate TARVEX", 3},
        // The comma-below letters (a Romanian keyboard) are their cedilla
        // forms (Windows-1250): Ț = Ţ = ţ = ț.
        {"select count(*) from TBVM where Rezultat = 'Admis' collate TARVEX and departament='ţesătorie' collate TARVEX", 3},
        {"select count(*) from tbvm where departament='ȚESĂTORIE' collate TARVEX", 3},
        {"select count(*) from tbvm where departament collate TARVEX='țesătorie'", 3},
        {"select count(*) from tbvm where departament='Sculărie' collate TARVEX", 1},
        {"select count(*) from tbvm where departament='Şcularie' collate TARVEX", 0},   // ă is not a
        {"select count(*) from tbvm where rezultat like 'ADM*'", 3},
        {"select count(*) from tbvm where departament like 'ţes*'", 3},
        {"select count(*) from tbvm where departament like '[ș-ț]es*'", 3},
        {"select count(*) from tbvm where departament like 'Ț?S*'", 3},
        {"select count(*) from (select distinct departament collate TARVEX from tbvm)", 2},
        {"select count(*) from (select distinct rezultat collate TARVEX from tbvm)", 2},
        {"select count(*) from (select rezultat from tbvm group by rezultat collate TARVEX)", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(db->scalar(QString::fromUtf8(c.sql)).toInt(), c.expected) << c.sql;
    {
        // The column's own NOCASE is SQLite's: ASCII letters alone.
        collationwatch::NocaseOnPurpose asaCumEste;
        EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from tbvm where departament='ȚESĂTORIE'")).toInt(), 1);
        EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from tbvm where rezultat='admis'")).toInt(), 3);
    }
    // Sorting ignores case too: "admis" sorts with "Admis", before "Respins".
    auto rs = db->openRecordset(QStringLiteral("select rezultat from tbvm order by rezultat collate TARVEX, nr_crt"));
    rs->moveLast();
    EXPECT_EQ(rs->field(0).text(), QStringLiteral("Respins"));
}

TEST_F(DaoTest, TheJetFunctionsGiveTheEngineResults) {
    struct Case {
        const char* expr;
        QVariant expected;
    };
    const Case cases[] = {
        // months clamp to the end of a shorter month
        {"dateadd('m', 1, #1/31/2008#)", QDate(2008, 2, 29)},
        {"dateadd('m', 1, #1/31/2009#)", QDate(2009, 2, 28)},
        {"dateadd('m', 3, #1/31/2024#)", QDate(2024, 4, 30)},
        {"dateadd('m', -1, #3/31/2024#)", QDate(2024, 2, 29)},
        {"dateadd('M', 12, #2/29/2024#)", QDate(2025, 2, 28)},
        {"dateadd('yyyy', 1, #2/29/2024#)", QDate(2025, 2, 28)},
        {"dateadd('d', 1, #12/31/2024#)", QDate(2025, 1, 1)},
        {"dateadd('m', 6 * 2, '2023-08-31')", QDate(2024, 8, 31)},
        {"dateadd('h', 2, #1/1/2024 23:00:00#)", QDateTime(QDate(2024, 1, 2), QTime(1, 0))},
        {"dateadd('m', 1, NULL)", QVariant()},
        {"year(#3/15/2024#) * 10000 + month(#3/15/2024#) * 100 + day(#3/15/2024#)", 20240315},
        {"year(NULL)", QVariant()},
        {"Date()", QDate(2024, 3, 15)},
        {"now()", QDateTime(QDate(2024, 3, 15), QTime(10, 30))},
        {"datediff('m', #1/31/2024#, #3/1/2024#)", 2},
        {"dateserial(2024, 13, 1)", QDate(2025, 1, 1)},
        {"weekday(#3/15/2024#)", 6},
        {"iif(1 > 2, 'da', 'nu')", QStringLiteral("nu")},
        {"nz(NULL, 'gol') & nz('x')", QStringLiteral("golx")},
        {"isnull(NULL)", -1},
        {"'ab' & 'cd'", QStringLiteral("abcd")},
        {"NULL & 'x' & 2.5 & 7", QStringLiteral("x2,57")},
        {"7 mod 3", 1},
        {"7 / 2", 3.5},
        {"round(2.5) + round(3.5)", 6},
        {"clng('2,5')", 2},
        {"len('ţară') * 10 + len(left('abc', 2))", 42},
        {"ucase('ţară') & mid('abcdef', 2, 3) & right('xyz', 1)", QStringLiteral("ŢARĂbcdz")},
        {"'Ab1' like 'a?#'", 1},
        {"'abc' like 'a[!b]c'", 0},
        {"'abc' like 'a[a-c]c'", 1},
        {"'a%b' like 'a*'", 1},
        {"format(#3/5/2024#, 'dd.mm.yyyy')", QStringLiteral("05.03.2024")},
        {"format(1234.5, '0.00')", QStringLiteral("1234,50")},
        {"True + False", -1},
    };
    for (const Case& c : cases) {
        const QVariant got = db->scalar(QStringLiteral("SELECT ") + QString::fromUtf8(c.expr));
        if (c.expected.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(got.toDouble(), c.expected.toDouble()) << c.expr;
        else
            EXPECT_EQ(got, c.expected) << c.expr << " gave " << got.toString().toStdString();
    }
}

TEST_F(DaoTest, DatesReadBackAgreeWithTheDateFunctions) {
    // Work done in the program on rows read back takes a value for the day
    // the engine's functions take it for, and adds months as dateadd does,
    // failing where dateadd fails. Each value goes into a DATE column, as the
    // work tables hold it, and is read back as a recordset gives it.
    db->execute(QStringLiteral("CREATE TABLE zile (nr INTEGER, v DATE, luni)"));
    struct Caz {
        QVariant valoare;
        QVariant luni;
    };
    const Caz cazuri[] = {
        {QStringLiteral("2024-01-31"), 1},            // to 29 February
        {QStringLiteral("2023-01-31"), 13},           // to 29 February of a leap year
        {QStringLiteral("2024-02-29"), 12},           // to 28 February
        {QStringLiteral("2024-03-31"), -1},           // back to 29 February
        {QStringLiteral("2024-08-31 10:30:00"), 6},   // a time is kept beside the day
        {QStringLiteral("2024-05-15"), 0},
        {QStringLiteral("2024-05-15"), 2.5},          // halves to the even number: 2
        {QStringLiteral("2024-05-15"), 3.5},          // 4
        {45000, 1},                                   // a day number: 15 March 2023
        {45000.75, 1},                                // with a time
        {QStringLiteral("15.03.2024"), 1},            // the locale's short date
        {QStringLiteral("2024-02-30"), 1},            // no such day: read in the locale, or no date
        {QStringLiteral("nu e data"), 1},
        {QVariant(), 1},
        {QStringLiteral("2024-05-15"), QVariant()},
        {QStringLiteral("2024-05-15"), QStringLiteral("doi")},  // no number
        {QStringLiteral("9999-11-30"), 1},            // the last month the engine keeps
        {QStringLiteral("9999-11-30"), 2},            // beyond it
        {QStringLiteral("0100-02-28"), -2},
        {QStringLiteral("2024-05-15"), 4000001},      // beyond what dateadd takes
    };
    for (int i = 0; i < static_cast<int>(std::size(cazuri)); ++i)
        db->execute(QStringLiteral("INSERT INTO zile VALUES (?, ?, ?)"), {i, cazuri[i].valoare, cazuri[i].luni});
    auto rs = db->openRecordset(QStringLiteral("SELECT nr, v, luni FROM zile ORDER BY nr"));
    int zile = 0, nule = 0, esecuri = 0;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        const int i = rs->field(0).value().toInt();
        SCOPED_TRACE(cazuri[i].valoare.toString().toStdString() + " + " + cazuri[i].luni.toString().toStdString());
        QVariant sql;
        bool sqlEsuat = false;
        try {
            sql = db->scalar(QStringLiteral("SELECT year(dateadd('m', luni, v)) * 10000 + month(dateadd('m', luni, v)) "
                                            "* 100 + day(dateadd('m', luni, v)) FROM zile WHERE nr = ?"),
                             {i});
        } catch (const Error&) {
            sqlEsuat = true;
        }
        try {
            const std::optional<QDate> d = jetAddMonths(rs->field(2).value(), rs->field(1).value());
            ASSERT_FALSE(sqlEsuat);
            if (!d) {
                EXPECT_TRUE(sql.isNull());
                ++nule;
                continue;
            }
            EXPECT_EQ(sql.toInt(), d->year() * 10000 + d->month() * 100 + d->day());
            ++zile;
        } catch (const Error& e) {
            EXPECT_TRUE(sqlEsuat) << e.message().toStdString() << "; the engine gave " << sql.toString().toStdString();
            ++esecuri;
        }
    }
    EXPECT_EQ(zile, 12);
    EXPECT_EQ(nule, 2);
    EXPECT_EQ(esecuri, 6);
    EXPECT_EQ(jetDate(QVariant(45000.75)), QDate(2023, 3, 15));
    EXPECT_EQ(jetAddMonths(QDate(2024, 1, 31), 1), QDate(2024, 2, 29));
}

TEST_F(DaoTest, ColumnDatesFeedTheDateFunctions) {
    // The planner's and the plan's forms: dateadd over a column and a join.
    const QString sql = QStringLiteral(
        "select count(*) from taparate inner join [TInterval verificare] on "
        "TAparate.Interval_verificare_etalonare = [TInterval verificare].Interval_verificare_etalonare "
        "where dateadd('m',[tinterval verificare].[numar luni],ultima_verificare) >= #1/1/2024# "
        "and dateadd('m',[tinterval verificare].[numar luni],ultima_verificare) <= #12/31/2024#");
    EXPECT_EQ(db->scalar(sql).toInt(), 2);
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from taparate where urmatoarea_verificare = #2/29/2024#"))
                  .toInt(),
              1);
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from taparate where year(ultima_verificare)=2023"))
                  .toInt(),
              2);
}

TEST_F(DaoTest, AnApostropheSurvivesEveryPathThatTakesUserText) {
    const QString name = QStringLiteral("O'Brien's ţară");
    // bound parameters
    db->execute(QStringLiteral("INSERT INTO TTipuri (Denumire, Poz_Lista) VALUES (?, ?)"), {name, QStringLiteral("9")});
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT Poz_Lista FROM TTipuri WHERE Denumire = ? COLLATE TARVEX"), {name}).toString(),
              QStringLiteral("9"));
    // the one quoting routine
    db->execute(QStringLiteral("INSERT INTO TTipuri (Denumire, Poz_Lista) VALUES (") + dao::quote(name) +
                QStringLiteral(", '10')"));
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from ttipuri where denumire=") + dao::quote(name) +
                         QStringLiteral(" collate TARVEX")).toInt(),
              2);
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from ttipuri where denumire like ") +
                         dao::quote(QStringLiteral("o'brien*")))
                  .toInt(),
              2);
    // a value that tries to end the statement stays a value
    const QString hostile = QStringLiteral("x'; DELETE * FROM TTipuri; --");
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from ttipuri where denumire=") + dao::quote(hostile) +
                         QStringLiteral(" collate TARVEX")).toInt(),
              0);
    EXPECT_EQ(count(QStringLiteral("TTipuri")), 4);
    // a table recordset: addNew/update, then findFirst both ways
    auto rs = db->openRecordset(QStringLiteral("TTipuri"));
    rs->addNew();
    rs->setValue(QStringLiteral("denumire"), name);
    rs->setValue(QStringLiteral("Poz_Lista"), QStringLiteral("11"));
    rs->update();
    EXPECT_TRUE(rs->findFirst(QStringLiteral("Denumire"), QStringLiteral("o'BRIEN'S ŢARĂ")));
    EXPECT_EQ(rs->field(QStringLiteral("Poz_Lista")).text(), QStringLiteral("9"));
    EXPECT_TRUE(rs->findFirst([&](const dao::Recordset& r) {
        return r.field(2).text() == QStringLiteral("11") && r.field(1).text() == name;
    }));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM TTipuri WHERE Denumire = ? COLLATE TARVEX"), {name}).toInt(), 3);
}

TEST_F(DaoTest, OneStatementPerCallAndEveryParameterBound) {
    EXPECT_THROW(db->execute(QStringLiteral("DELETE * FROM TBVM; DELETE * FROM TTipuri")), Error);
    EXPECT_EQ(count(QStringLiteral("TTipuri")), 2);
    EXPECT_THROW(db->execute(QStringLiteral("DELETE * FROM TTipuri WHERE Denumire = ? COLLATE TARVEX")), Error);
    EXPECT_THROW(db->execute(QStringLiteral("DELETE * FROM TTipuri WHERE Denumire = ? COLLATE TARVEX"), {1, 2}), Error);
    EXPECT_EQ(count(QStringLiteral("TTipuri")), 2);
    // A date bound as a parameter is stored as ISO text and compares with literals.
    db->execute(QStringLiteral("INSERT INTO tScheduler (Data, Cod, Expira) VALUES (?, ?, ?)"),
                {QDate(2024, 3, 15), QStringLiteral("A-100"), QDateTime(QDate(2024, 4, 1), QTime(0, 0))});
    EXPECT_EQ(db->scalar(QStringLiteral("select Data || '|' || Expira from tscheduler where data = #3/15/2024#"))
                  .toString(),
              QStringLiteral("2024-03-15|2024-04-01"));
}

TEST_F(DaoTest, AFailedStatementReportsTheEngineAndChangesNothing) {
    struct Case {
        const char* sql;
        const char* message;
    };
    const Case cases[] = {
        {"INSERT INTO TTipuri (Nope) VALUES (1)", "Nope"},
        {"select * from TNimic", "no such table"},
        // the second row breaks the key: the first is not kept either
        {"INSERT INTO TTipuri (Tip_aparat, Denumire) VALUES (10, 'a'), (10, 'b')", "UNIQUE"},
        {"UPDATE TTipuri SET Denumire = 'x' WHERE dateadd('m', 1, 'nu e data') > 0", "mismatch"},
    };
    for (const Case& c : cases) {
        try {
            db->execute(QString::fromUtf8(c.sql));
            ADD_FAILURE() << "ran: " << c.sql;
        } catch (const Error& e) {
            EXPECT_TRUE(e.detail().contains(QString::fromUtf8(c.message), Qt::CaseInsensitive)) << e.what();
        }
    }
    auto rs = db->openRecordset(QStringLiteral("select Denumire from TTipuri order by Tip_aparat"));
    EXPECT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(rs->field(0).text(), QStringLiteral("Manometru"));
}

// ---- Transactions --------------------------------------------------------------

TEST_F(DaoTest, ATransactionKeepsAllOrNothing) {
    try {
        dao::Transaction tx = db->begin();
        db->execute(QStringLiteral("INSERT INTO TBVM (Numar) VALUES ('1')"));
        db->execute(QStringLiteral("UPDATE TAparate SET Certificat = '1'"));   // no such column
        tx.commit();
        FAIL() << "the failing statement ran";
    } catch (const Error&) {
    }
    EXPECT_EQ(count(QStringLiteral("TBVM")), 0);

    {
        dao::Transaction tx = db->begin();
        db->execute(QStringLiteral("INSERT INTO TBVM (Numar) VALUES ('2')"));
        {
            dao::Transaction inner = db->begin();
            db->execute(QStringLiteral("INSERT INTO TBVM (Numar) VALUES ('3')"));
            // not committed: only the inner part goes
        }
        {
            dao::Transaction inner = db->begin();
            db->execute(QStringLiteral("INSERT INTO TBVM (Numar) VALUES ('4')"));
            inner.commit();
        }
        tx.commit();
    }
    auto rs = db->openRecordset(QStringLiteral("select Numar from TBVM order by Numar collate TARVEX"));
    ASSERT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(rs->field(0).text(), QStringLiteral("2"));
    rs->moveNext();
    EXPECT_EQ(rs->field(0).text(), QStringLiteral("4"));

    // Committed work survives a reopen; a transaction left open does not.
    {
        dao::Transaction tx = db->begin();
        db->execute(QStringLiteral("DELETE * FROM TBVM"));
        db->close();
    }
    reopen();
    EXPECT_EQ(count(QStringLiteral("TBVM")), 2);
}

// ---- SELECT ... INTO -----------------------------------------------------------

TEST_F(DaoTest, SelectIntoMakesAWorkTableWithTheSourceTypes) {
    const QString sql = QStringLiteral(
        "select nr_crt as nr,cod_intern as serie,tip_aparat as aparat, "
        "ultima_verificare as verificat, [tinterval verificare].[numar luni] as interval into prgAnual"
        " from (taparate inner join [TInterval verificare] ON "
        "TAparate.Interval_verificare_etalonare = [TInterval verificare].Interval_verificare_etalonare) "
        "where stare_aparat=1");
    EXPECT_EQ(db->execute(sql), 2);
    EXPECT_TRUE(db->tableExists(QStringLiteral("PRGANUAL")));
    EXPECT_EQ(db->fieldNames(QStringLiteral("prganual")),
              (QStringList{"nr", "serie", "aparat", "verificat", "interval"}));
    auto rs = db->openRecordset(QStringLiteral("prgAnual"));
    EXPECT_EQ(rs->field(QStringLiteral("verificat")).value(), QVariant(QDate(2023, 1, 31)));
    EXPECT_EQ(rs->field(QStringLiteral("serie")).size(), 50);
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from prganual where serie = 'a-100' COLLATE TARVEX")).toInt(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from prganual where month(dateadd('m',interval*1,verificat))=1"
                                        " and year(dateadd('m',interval*1,verificat))=2024"))
                  .toInt(),
              1);

    // An expression without a name of its own gets one.
    EXPECT_EQ(db->execute(QStringLiteral("select max([numar luni]) into TFin from [tinterval verificare]")), 1);
    EXPECT_EQ(db->fieldNames(QStringLiteral("TFin")), QStringList{QStringLiteral("Expr1000")});

    // Made again while it exists: refused, the table stays as it was.
    EXPECT_THROW(db->execute(sql), Error);
    EXPECT_EQ(count(QStringLiteral("prgAnual")), 2);
    db->execute(QStringLiteral("DROP TABLE prgAnual;"));
    db->execute(QStringLiteral("DROP TABLE TFin;"));
    // A failing SELECT ... INTO leaves no table behind.
    EXPECT_THROW(db->execute(QStringLiteral("select nimic into TFin from taparate")), Error);
    EXPECT_FALSE(db->tableExists(QStringLiteral("TFin")));
}

TEST_F(DaoTest, ATemporaryWorkTableBelongsToItsConnection) {
    const QString sql = QStringLiteral(
        "select cod_intern as serie, ultima_verificare as verificat into prgAnual from taparate where stare_aparat=?");
    auto other = Database::open(dbPath);
    // Two connections make a table of one name at once, each with its own rows.
    EXPECT_EQ(db->executeIntoTemporary(sql, {1}), 2);
    EXPECT_EQ(other->executeIntoTemporary(sql, {2}), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from prganual")).toInt(), 2);
    EXPECT_EQ(other->scalar(QStringLiteral("select min(serie) from prganual")).toString(), QStringLiteral("C-300"));
    EXPECT_EQ(db->fieldNames(QStringLiteral("prgAnual")), (QStringList{"serie", "verificat"}));
    auto rs = db->openRecordset(QStringLiteral("select verificat from prgAnual order by serie"));
    EXPECT_EQ(rs->field(0).value(), QVariant(QDate(2023, 1, 31)));
    EXPECT_TRUE(db->tableExists(QStringLiteral("PRGANUAL")));
    EXPECT_TRUE(db->tableNames().contains(QStringLiteral("prgAnual")));
    // The file holds no such table: a third connection sees none.
    auto third = Database::open(dbPath);
    EXPECT_FALSE(third->tableExists(QStringLiteral("prgAnual")));
    // A table of the file of the same name is no obstacle, and the connection's own comes first.
    third->execute(QStringLiteral("select nr_crt into prgAnual from taparate"));
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from prganual")).toInt(), 2);
    EXPECT_EQ(db->tableNames().count(QStringLiteral("prgAnual")), 2);
    third->execute(QStringLiteral("DROP TABLE prgAnual"));
    // Made again while it exists: refused, its rows stay.
    EXPECT_THROW(db->executeIntoTemporary(sql, {2}), Error);
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from prganual")).toInt(), 2);
    // Dropped, or gone with its connection.
    db->execute(QStringLiteral("DROP TABLE prgAnual;"));
    EXPECT_FALSE(db->temporaryTableExists(QStringLiteral("prgAnual")));
    other->close();
    other = Database::open(dbPath);
    EXPECT_FALSE(other->tableExists(QStringLiteral("prgAnual")));
    // A failing one leaves no table; a statement without INTO is refused.
    EXPECT_THROW(db->executeIntoTemporary(QStringLiteral("select nimic into TFin from taparate")), Error);
    EXPECT_THROW(db->executeIntoTemporary(QStringLiteral("select dateadd('m', 1, 'nu e data') as x into TFin from taparate")),
                 Error);
    EXPECT_FALSE(db->tableExists(QStringLiteral("TFin")));
    EXPECT_THROW(db->executeIntoTemporary(QStringLiteral("select 1")), Error);
}

TEST_F(DaoTest, TheProgressHandlerSeesLongStatementsAndCanStopThem) {
    const QString lung = QStringLiteral(
        "UPDATE TTipuri SET Poz_Lista = (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < 200000) SELECT count(*) FROM n) WHERE Tip_aparat = 1");
    int intrebari = 0;
    db->setProgressHandler([&intrebari] {
        ++intrebari;
        return true;
    });
    EXPECT_EQ(db->execute(lung), 1);
    EXPECT_GT(intrebari, 5);
    EXPECT_EQ(db->scalar(QStringLiteral("select Poz_Lista from TTipuri where Tip_aparat = 1")).toString(),
              QStringLiteral("200000"));
    // Stopped: the statement fails and changes nothing.
    db->execute(QStringLiteral("UPDATE TTipuri SET Poz_Lista = '1.1' WHERE Tip_aparat = 1"));
    db->setProgressHandler([] { return false; });
    try {
        db->execute(lung);
        ADD_FAILURE() << "not stopped";
    } catch (const Error& e) {
        EXPECT_TRUE(e.detail().contains(QStringLiteral("interrupt"))) << e.detail().toStdString();
    }
    db->setProgressHandler({});
    EXPECT_EQ(db->scalar(QStringLiteral("select Poz_Lista from TTipuri where Tip_aparat = 1")).toString(),
              QStringLiteral("1.1"));
    const int inainte = intrebari;
    EXPECT_EQ(db->execute(lung), 1);
    EXPECT_EQ(intrebari, inainte);
}

// ---- Schema and stored queries -------------------------------------------------

TEST_F(DaoTest, TablesAndFieldsAreFoundInAnyLetterCase) {
    EXPECT_TRUE(db->tableExists(QStringLiteral("tscheduler")));
    EXPECT_TRUE(db->tableExists(QStringLiteral("[Tinterval Verificare]")));
    EXPECT_FALSE(db->tableExists(QStringLiteral("TFin")));
    EXPECT_FALSE(db->tableExists(QStringLiteral("x' OR '1'='1")));
    EXPECT_EQ(db->tableNames(), (QStringList{"TAparate", "TBVM", "TInterval verificare", "tScheduler", "TTipuri"}));
    EXPECT_EQ(db->fieldNames(QStringLiteral("[tinterval verificare]")),
              (QStringList{"Interval_verificare_etalonare", "Denumire", "Numar luni"}));
    EXPECT_TRUE(db->fieldExists(QStringLiteral("TAPARATE"), QStringLiteral("cod_intern")));
    EXPECT_FALSE(db->fieldExists(QStringLiteral("TAparate"), QStringLiteral("Nimic")));
    EXPECT_FALSE(db->fieldExists(QStringLiteral("TNimic"), QStringLiteral("Nr_crt")));
    EXPECT_THROW(db->fieldNames(QStringLiteral("TNimic")), Error);
}

TEST_F(DaoTest, AStoredQueryEndsInSemicolonCrLfAndTakesAppendedClauses) {
    const QString stored = db->queryDef(QStringLiteral("query3")).sql();
    ASSERT_TRUE(stored.endsWith(QStringLiteral(";\r\n")));
    EXPECT_EQ(db->queryDefNames(), QStringList{QStringLiteral("Query3")});

    // The register's sort and filter clauses after dropping ";" CR LF.
    const QString base = stored.left(stored.size() - 3);
    auto sorted = db->openRecordset(base + QStringLiteral(" order by [tta].denumire collate TARVEX, [Cod_intern] collate TARVEX desc"));
    ASSERT_EQ(sorted->recordCount(), 3);
    EXPECT_EQ(sorted->field(QStringLiteral("Serie")).text(), QStringLiteral("C-300"));
    auto filtered = db->openRecordset(
        base + QStringLiteral(" WHERE TAparate.Urmatoarea_verificare BETWEEN #2/1/2024# AND #2/29/2024#"
                              " AND TAparate.Tip_aparat = 2 ORDER By TAparate.Nr_crt"));
    ASSERT_EQ(filtered->recordCount(), 1);
    EXPECT_EQ(filtered->field(QStringLiteral("aparat")).text(), QStringLiteral("Termometru"));

    // The query by its name, as a recordset; read only.
    auto byName = db->openRecordset(QStringLiteral("Query3"));
    EXPECT_EQ(byName->recordCount(), 3);
    EXPECT_EQ(byName->fieldNames(), (QStringList{"Nr", "Aparat", "Serie", "Interval", "Verificat"}));
    EXPECT_FALSE(byName->updatable());
    EXPECT_THROW(byName->addNew(), Error);

    EXPECT_THROW(db->queryDef(QStringLiteral("Query9")), Error);
}

// ---- File services ---------------------------------------------------------------

TEST_F(DaoTest, IntegrityCheckFindsASoundFileSound) {
    QString message;
    EXPECT_TRUE(db->integrityCheck(&message));
    EXPECT_EQ(message, QStringLiteral("ok"));
}

TEST_F(DaoTest, IntegrityCheckFindsADamagedFile) {
    // Many rows over many pages, then one page in the middle overwritten.
    db->execute(QStringLiteral("CREATE TABLE Mare (Id INTEGER PRIMARY KEY, Text TEXT COLLATE NOCASE)"));
    db->execute(QStringLiteral("CREATE INDEX MareText ON Mare (Text)"));
    {
        dao::Transaction tx = db->begin();
        for (int i = 0; i < 3000; ++i)
            db->execute(QStringLiteral("INSERT INTO Mare (Text) VALUES (?)"), {QStringLiteral("rand %1").arg(i)});
        tx.commit();
    }
    db->close();
    QFile f(dbPath);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    ASSERT_GT(size, 40000);
    f.seek(size / 2 / 4096 * 4096);
    f.write(QByteArray(4096, '\x5a'));
    f.close();
    reopen();
    QString message;
    EXPECT_FALSE(db->integrityCheck(&message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_NE(message, QStringLiteral("ok"));
}

TEST_F(DaoTest, CompactWritesASoundCopyIntoANewFileOnly) {
    db->execute(QStringLiteral("DELETE * FROM TAparate WHERE Nr_crt = 3"));
    const QString copy = file(QStringLiteral("ntarv7.mdb"));
    db->compactInto(copy);
    ASSERT_TRUE(QFile::exists(copy));
    auto compacted = Database::open(copy);
    QString message;
    EXPECT_TRUE(compacted->integrityCheck(&message)) << message.toStdString();
    EXPECT_EQ(compacted->scalar(QStringLiteral("select count(*) from taparate")).toInt(), 2);
    EXPECT_EQ(compacted->queryDef(QStringLiteral("Query3")).sql(), db->queryDef(QStringLiteral("Query3")).sql());
    // The AutoNumber goes on from where it was, also in the copy.
    compacted->execute(QStringLiteral("INSERT INTO TAparate (Cod_intern) VALUES ('D-400')"));
    EXPECT_EQ(compacted->lastInsertId(), 4);
    compacted.reset();

    // Never over an existing file.
    writeFile(QStringLiteral("ocupat.mdb"), QByteArray("keep me"));
    EXPECT_THROW(db->compactInto(file(QStringLiteral("ocupat.mdb"))), Error);
    EXPECT_EQ(readFile(QStringLiteral("ocupat.mdb")), QByteArray("keep me"));
    // Into a folder that does not exist: refused, nothing left behind.
    const QString nowhere = file(QStringLiteral("lipsa/ntarv7.mdb"));
    EXPECT_THROW(db->compactInto(nowhere), Error);
    EXPECT_FALSE(QFile::exists(nowhere));
}
