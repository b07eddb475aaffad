// Lookup lists joined by their key, on a file whose statistics (a tool's
// ANALYZE, made when each list held one, two or three rows) count every list
// short: the statements the program writes read each list by its key, and
// give the rows, their order and their columns the joins give; a statement
// where a list is named in any other way keeps its join. Statements of more
// than one SELECT, or whose subqueries hold joins of their own, give the
// rows they give on the file without statistics.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "platform/dao/connection.h"
#include "platform/dao/dao.h"

namespace {

class LookupsByKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(sqlite3_open(dir.filePath("tarv7.mdb").toUtf8().constData(), &db), SQLITE_OK);
        dao::registerJetFunctions(db);
        exec("CREATE TABLE TAparate (Nr_crt INTEGER PRIMARY KEY AUTOINCREMENT, Tip_aparat INTEGER, "
             "Stare_aparat INTEGER, Cod TEXT(10) COLLATE NOCASE, Model TEXT(50) COLLATE NOCASE, Denumire TEXT(50))");
        exec("CREATE TABLE TTipuri (Tip_aparat INTEGER PRIMARY KEY AUTOINCREMENT, Denumire TEXT(50) COLLATE NOCASE, "
             "Poz_Lista TEXT(50) COLLATE NOCASE)");
        exec("CREATE TABLE [TStare aparat] (Stare INTEGER PRIMARY KEY, Denumire TEXT(50) COLLATE NOCASE)");
        exec("CREATE TABLE TFaraRowid (Stare INTEGER PRIMARY KEY, Denumire TEXT(50)) WITHOUT ROWID");
        exec("CREATE TABLE TCoduri (Cod TEXT(10) PRIMARY KEY, Denumire TEXT(50) COLLATE NOCASE)");
        // The day a tool gathered the statistics each list held one row.
        exec("INSERT INTO TTipuri VALUES (1, 'Şubler', '1')");
        exec("INSERT INTO [TStare aparat] VALUES (1, 'În uz')");
        exec("INSERT INTO TFaraRowid VALUES (1, 'În uz')");
        exec("INSERT INTO TCoduri VALUES ('1', 'unu')");
        exec("INSERT INTO TAparate (Tip_aparat, Stare_aparat, Cod, Model, Denumire) VALUES (1, 1, '1', 'm', 'x')");
        exec("ANALYZE");
        exec("BEGIN");
        // Then the lists grew, with Romanian letters and apostrophes, and
        // instruments came whose keys are missing, Null, or a key's text.
        const char* const nume[] = {"ţeavă", "Țeavă", "şubler", "Manometru 'B'", "ăla", "ĂLA", "termometru"};
        for (int i = 2; i <= 60; ++i) {
            exec(QStringLiteral("INSERT INTO TTipuri VALUES (%1, %2, %3)")
                     .arg(i)
                     .arg(dao::quote(QString::fromUtf8(nume[i % 7]) + QString::number(i % 5)),
                          dao::quote(QString::number(i % 4))));
            exec(QStringLiteral("INSERT INTO [TStare aparat] VALUES (%1, %2)").arg(i).arg(dao::quote(QString::fromUtf8(nume[(i * 3) % 7]))));
            exec(QStringLiteral("INSERT INTO TFaraRowid VALUES (%1, 's%1')").arg(i));
            exec(QStringLiteral("INSERT INTO TCoduri VALUES ('%1', 'c%1')").arg(i));
        }
        for (int i = 0; i < 400; ++i) {
            QString tip = QString::number(1 + (i * 7) % 60);
            if (i % 37 == 0) tip = QStringLiteral("999");     // no such type
            if (i % 41 == 0) tip = QStringLiteral("Null");
            if (i % 43 == 0) tip = QStringLiteral("'5'");     // the key as text
            if (i % 47 == 0) tip = QStringLiteral("'5x'");    // a text no key equals
            if (i % 53 == 0) tip = QStringLiteral("X'35'");   // a blob of a key's digits
            if (i % 59 == 0) tip = QStringLiteral("7.0");     // a key as a real number
            const QString stare = i % 29 == 0 ? QStringLiteral("Null") : QString::number(1 + (i * 11) % 61);
            exec(QStringLiteral("INSERT INTO TAparate (Tip_aparat, Stare_aparat, Cod, Model, Denumire) "
                                "VALUES (%1, %2, '%3', %4, 'd%3')")
                     .arg(tip, stare)
                     .arg(1 + i % 61)
                     .arg(dao::quote(QString::fromUtf8(nume[i % 7]))));
        }
        exec("COMMIT");
        // A new connection reads the statistics as the tool left them.
        sqlite3_close(db);
        ASSERT_EQ(sqlite3_open(dir.filePath("tarv7.mdb").toUtf8().constData(), &db), SQLITE_OK);
        dao::registerJetFunctions(db);
    }
    void TearDown() override { sqlite3_close(db); }

    void exec(const QString& sql) {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "") << " in " << sql.toStdString();
        sqlite3_free(error);
    }

    // Column names and declared types, then every row: each value's type and bytes.
    QStringList read(const QString& sql) {
        QStringList out;
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        EXPECT_EQ(sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db) << " in " << text.constData();
        if (!st) return out;
        QString header;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const char* decl = sqlite3_column_decltype(st, c);
            const char* origin = sqlite3_column_origin_name(st, c);
            header += QString::fromUtf8(sqlite3_column_name(st, c)) + u'/' + QString::fromUtf8(decl ? decl : "-") + u'/' +
                      QString::fromUtf8(origin ? origin : "-") + u'|';
        }
        out << header;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QString row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const int type = sqlite3_column_type(st, c);
                const QByteArray bytes(reinterpret_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
                row += QString::number(type) + u':' + QString::fromUtf8(bytes) + u'|';
            }
            out << row;
        }
        sqlite3_finalize(st);
        return out;
    }

    // The joins a statement holds.
    static int joins(const QString& sql) {
        static const QRegularExpression join(QStringLiteral("\\bJOIN\\b"), QRegularExpression::CaseInsensitiveOption);
        return static_cast<int>(sql.count(join));
    }

    // The statistics say every list holds `rows` rows (each index's further
    // numbers 1), read by a new connection; the instruments are counted right.
    void countListsAt(int rows) {
        exec(QStringLiteral("UPDATE sqlite_stat1 SET stat = '") + QString::number(rows) +
             QStringLiteral("' || substr(' 1 1 1 1 1 1 1 1', 1, 2 * (length(stat) - length(replace(stat, ' ', '')))) "
                            "WHERE tbl <> 'TAparate'"));
        exec("UPDATE sqlite_stat1 SET stat = CAST((SELECT count(*) FROM TAparate) AS TEXT) WHERE tbl = 'TAparate'");
        reopen();
    }
    void reopen() {
        sqlite3_close(db);
        ASSERT_EQ(sqlite3_open(dir.filePath("tarv7.mdb").toUtf8().constData(), &db), SQLITE_OK);
        dao::registerJetFunctions(db);
    }

    // The rows `sql` gives on a copy of the file without statistics.
    QStringList readWithoutStatistics(const QString& sql) {
        const QString copy = dir.filePath("fara.mdb");
        QFile::remove(copy);
        exec(QStringLiteral("VACUUM INTO %1").arg(dao::quote(copy)));
        sqlite3* plain = nullptr;
        EXPECT_EQ(sqlite3_open(copy.toUtf8().constData(), &plain), SQLITE_OK);
        dao::registerJetFunctions(plain);
        sqlite3_exec(plain, "DROP TABLE sqlite_stat1", nullptr, nullptr, nullptr);
        std::swap(db, plain);
        const QStringList rows = read(sql);
        std::swap(db, plain);
        sqlite3_close(plain);
        return rows;
    }

    // The lists SQLite reads whole, row after row of the instruments.
    QStringList listsScanned(const QString& sql) {
        QStringList out;
        for (const QString& line : read(QStringLiteral("EXPLAIN QUERY PLAN ") + sql)) {
            const QString detail = line.section(u'|', 3, 3).section(u':', 1);
            if (detail.startsWith(QLatin1String("SCAN ")) && !detail.startsWith(QLatin1String("SCAN TAparate")))
                out << detail;
        }
        return out;
    }

    QTemporaryDir dir;
    sqlite3* db = nullptr;
};

struct Case {
    const char* jet;
    bool read_by_key;
};

}  // namespace

TEST_F(LookupsByKeyTest, ListsJoinedByTheirKeyAreReadByItWhateverTheStatisticsSayWithTheSameRows) {
    const Case cases[] = {
        // The register: lists joined on the left, a sort on a list's column
        // with the program's comparison, a filter on the instruments' own key
        // (named as a list's result column is).
        {"SELECT TAparate.Nr_crt AS [Nr], tta.Denumire AS [Aparat], tta.Poz_Lista, [TStare aparat].Denumire AS [Stare_aparat], "
         "TAparate.Model FROM TAparate LEFT JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat "
         "LEFT JOIN [TStare aparat] ON TAparate.Stare_aparat = [TStare aparat].Stare "
         "WHERE TAparate.Stare_aparat = 3 OR TAparate.Model = 'ala' ORDER BY [tta].denumire collate TARVEX, Nr_crt",
         true},
        {"SELECT tta.Denumire, TAparate.Cod FROM TAparate LEFT OUTER JOIN TTipuri tta ON tta.Tip_aparat = TAparate.Tip_aparat;\r\n",
         true},
        // The advanced selection: inner joins in Jet's parentheses, a
        // condition of its own and none; an instrument whose key finds no row
        // of a list is not shown.
        {"SELECT TAparate.Nr_crt AS Nr, tta.Denumire AS Aparat, [TStare aparat].Denumire AS Stare FROM ((TAparate) "
         "INNER JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat) INNER JOIN [TStare aparat] ON "
         "TAparate.Stare_aparat = [TStare aparat].Stare WHERE TAparate.Model = 'ăla' OR TAparate.Cod >= '5' "
         "ORDER BY [TStare aparat].denumire collate TARVEX",
         true},
        {"SELECT TOP 50 TAparate.Nr_crt, tta.Denumire FROM (TAparate INNER JOIN TTipuri AS tta ON "
         "TAparate.Tip_aparat = tta.Tip_aparat) ORDER BY tta.Denumire COLLATE TARVEX DESC",
         true},
        // A list a tool rebuilt WITHOUT ROWID, read through its key's index.
        {"SELECT TAparate.Nr_crt, f.Denumire FROM TAparate LEFT JOIN TFaraRowid AS f ON TAparate.Stare_aparat = f.Stare "
         "ORDER BY f.Denumire COLLATE TARVEX, TAparate.Nr_crt",
         true},
        {"SELECT TAparate.Nr_crt, f.Denumire FROM TAparate INNER JOIN TFaraRowid AS f ON f.Stare = TAparate.Stare_aparat", true},
        // A text column of the instruments holding a list's key: compared
        // as the join compares it.
        {"SELECT TAparate.Nr_crt, tta.Denumire FROM TAparate INNER JOIN TTipuri AS tta ON TAparate.Cod = tta.Tip_aparat", true},
        // A list named otherwise keeps its join: in a condition, whole (.*),
        // by a bare column name, inside an expression, sorted by its result
        // name or place or without its own comparison; keyed by a text, or
        // joined on another column.
        {"SELECT TAparate.Nr_crt, tta.Denumire FROM TAparate LEFT JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat "
         "WHERE tta.Denumire = 'ţeavă2'",
         false},
        {"SELECT tta.* FROM TAparate INNER JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat", false},
        {"SELECT TAparate.Nr_crt, Poz_Lista FROM TAparate LEFT JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat", false},
        {"SELECT TAparate.Nr_crt, tta.Denumire & '#' & tta.Poz_Lista FROM TAparate LEFT JOIN TTipuri AS tta ON "
         "TAparate.Tip_aparat = tta.Tip_aparat",
         false},
        {"SELECT TAparate.Nr_crt, tta.Denumire AS Aparat FROM TAparate LEFT JOIN TTipuri AS tta ON "
         "TAparate.Tip_aparat = tta.Tip_aparat ORDER BY Aparat",
         false},
        {"SELECT TAparate.Nr_crt, tta.Denumire FROM TAparate LEFT JOIN TTipuri AS tta ON "
         "TAparate.Tip_aparat = tta.Tip_aparat ORDER BY 2",
         false},
        {"SELECT TAparate.Nr_crt, tta.Denumire FROM TAparate LEFT JOIN TTipuri AS tta ON "
         "TAparate.Tip_aparat = tta.Tip_aparat ORDER BY tta.Denumire",
         false},
        {"SELECT DISTINCT tta.Denumire FROM TAparate INNER JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat", false},
        {"SELECT tta.Denumire, count(*) FROM TAparate INNER JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat "
         "GROUP BY tta.Denumire",
         false},
        {"SELECT TAparate.Nr_crt, c.Denumire FROM TAparate INNER JOIN TCoduri AS c ON TAparate.Tip_aparat = c.Cod", false},
        {"SELECT TAparate.Nr_crt, c.Denumire FROM TAparate INNER JOIN TCoduri AS c ON TAparate.Cod = c.Cod", false},
        {"SELECT TAparate.Nr_crt, tta.Poz_Lista FROM TAparate LEFT JOIN TTipuri AS tta ON TAparate.Cod = tta.Poz_Lista", false},
        // A list's name a column of the instruments bears too stays the
        // instruments' (the other list is still read by its key).
        {"SELECT TAparate.Nr_crt, Model, tta.Denumire FROM TAparate LEFT JOIN TTipuri AS tta ON "
         "TAparate.Tip_aparat = tta.Tip_aparat INNER JOIN [TStare aparat] AS s ON TAparate.Stare_aparat = s.Stare "
         "WHERE s.Denumire <> 'x'",
         true},
    };
    bool scannedBefore = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jet);
        const QString translated = dao::translateJet(QString::fromUtf8(c.jet));
        const QString byKey = dao::readLookupsByKey(db, translated);
        EXPECT_EQ(joins(byKey) < joins(translated), c.read_by_key) << byKey.toStdString();
        const QStringList joined = read(translated);
        ASSERT_GT(joined.size(), 5);
        EXPECT_EQ(read(byKey), joined);
        if (c.read_by_key) {
            scannedBefore = scannedBefore || !listsScanned(translated).isEmpty();
            if (byKey.contains(QLatin1String("TStare aparat] AS s"))) continue;  // that list keeps its join
            EXPECT_EQ(listsScanned(byKey), QStringList()) << byKey.toStdString();
        }
    }
    // What the statistics made of the joins.
    EXPECT_TRUE(scannedBefore);
}

// Statistics that count the lists right (a tool's ANALYZE run again) leave
// the joins in place: SQLite reads each list by its key through them.
TEST_F(LookupsByKeyTest, ListsTheStatisticsCountRightKeepTheirJoins) {
    exec("ANALYZE");
    sqlite3_close(db);
    ASSERT_EQ(sqlite3_open(dir.filePath("tarv7.mdb").toUtf8().constData(), &db), SQLITE_OK);
    dao::registerJetFunctions(db);
    const QString sql = dao::translateJet(QStringLiteral(
        "SELECT TAparate.Nr_crt AS Nr, tta.Denumire AS Aparat, [TStare aparat].Denumire AS Stare FROM ((TAparate) "
        "INNER JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat) LEFT JOIN [TStare aparat] ON "
        "TAparate.Stare_aparat = [TStare aparat].Stare ORDER BY tta.Denumire COLLATE TARVEX"));
    const QString byKey = dao::readLookupsByKey(db, sql);
    EXPECT_EQ(joins(byKey), joins(sql)) << byKey.toStdString();
    EXPECT_EQ(listsScanned(byKey), QStringList());
    EXPECT_EQ(read(byKey), read(sql));
}

// The instruments were counted at one row too: the register's look at one
// instrument by its key reads that row by the key, not the whole register
// (the translation reads the table a join starts from NOT INDEXED, and a
// list of a few rows keeps its join, beside which SQLite would take the
// scan); any other condition keeps NOT INDEXED.
TEST_F(LookupsByKeyTest, OneInstrumentByItsKeyIsReadByTheKey) {
    exec("DELETE FROM [TStare aparat] WHERE Stare > 3");
    const auto plan = [&](const QString& sql) { return read(QStringLiteral("EXPLAIN QUERY PLAN ") + sql).join(u'\n'); };
    const QRegularExpression byItsKey(QStringLiteral("SEARCH (TAparate|a) USING INTEGER PRIMARY KEY"));
    // Each statement with the name its WHERE gives the instruments.
    const std::pair<QString, QString> selects[] = {
        {QStringLiteral("SELECT TAparate.Nr_crt AS Nr, tta.Denumire AS Aparat, TAparate.Model AS Model FROM TAparate LEFT "
                        "JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat"),
         QStringLiteral("TAparate")},
        {QStringLiteral("SELECT TAparate.Nr_crt AS Nr, tta.Denumire AS Aparat, s.Denumire AS Stare, TAparate.Model FROM "
                        "(TAparate LEFT JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat) LEFT JOIN "
                        "[TStare aparat] AS s ON TAparate.Stare_aparat = s.Stare"),
         QStringLiteral("TAparate")},
        {QStringLiteral("SELECT a.Nr_crt AS Nr, s.Denumire AS Stare, a.Model FROM [TAparate] AS a LEFT JOIN "
                        "[TStare aparat] AS s ON a.Stare_aparat = s.Stare"),
         QStringLiteral("a")},
    };
    const struct {
        const char* where;
        bool byKey;
    } cases[] = {
        {" WHERE %1.Nr_crt=37", true},
        {" WHERE %1.Nr_crt = 37 ORDER BY %1.Nr_crt", true},
        {" WHERE %1.Nr_crt = 4000", true},
        {" WHERE %1.Nr_crt = 37 AND %1.Model = 'x'", false},
        {" WHERE %1.Tip_aparat = 37", false},
        {" WHERE %1.Nr_crt = 37.5", false},
        {" WHERE %1.Nr_crt >= 37", false},
    };
    for (const auto& [select, instruments] : selects)
        for (const auto& c : cases) {
            const QString where = QString::fromUtf8(c.where).arg(instruments);
            SCOPED_TRACE((select + where).toStdString());
            const QString translated = dao::translateJet(select + where);
            ASSERT_TRUE(translated.contains(QLatin1String("NOT INDEXED"))) << translated.toStdString();
            const QString byKey = dao::readLookupsByKey(db, translated);
            EXPECT_EQ(byKey.contains(QLatin1String("NOT INDEXED")), !c.byKey) << byKey.toStdString();
            if (c.byKey) {
                EXPECT_FALSE(plan(translated).contains(byItsKey));
                EXPECT_TRUE(plan(byKey).contains(byItsKey)) << byKey.toStdString() << "\n" << plan(byKey).toStdString();
            }
            EXPECT_EQ(read(byKey), read(translated));
        }
}

// The instruments were counted at one row too: a sorted statement with one
// filter other than "=" (a year of expiries) is read in the key's order, as
// on a file without statistics, not read and then sorted all again; the
// rows and their order stay the same.
TEST_F(LookupsByKeyTest, ASortedFilterOfTheRegisterIsNotSortedAgain) {
    // A list the statistics count right, read by its key.
    exec("CREATE TABLE TClase (Clasa INTEGER PRIMARY KEY, Denumire TEXT(50) COLLATE NOCASE)");
    for (int i = 1; i <= 70; ++i) exec(QStringLiteral("INSERT INTO TClase VALUES (%1, 'Clasa %1 ţ')").arg(i));
    exec("ANALYZE TClase");
    const auto sortsAgain = [&](const QString& sql) {
        return read(QStringLiteral("EXPLAIN QUERY PLAN ") + sql).join(u'\n').contains(QLatin1String("TEMP B-TREE"));
    };
    const char* const filters[] = {
        " WHERE TAparate.Model >= 'ă'",
        " WHERE TAparate.Cod BETWEEN '10' AND '30'",
        " WHERE TAparate.Model <> 'x' OR TAparate.Cod < '5'",
    };
    for (const char* filter : filters) {
        SCOPED_TRACE(filter);
        const QString translated = dao::translateJet(
            QStringLiteral("SELECT TAparate.Nr_crt AS Nr, c.Denumire AS Clasa, TAparate.Model FROM TAparate LEFT JOIN "
                           "TClase AS c ON TAparate.Stare_aparat = c.Clasa") +
            QString::fromUtf8(filter) + QStringLiteral(" ORDER BY TAparate.Nr_crt"));
        const QString inOrder = dao::readLookupsByKey(db, translated);
        EXPECT_TRUE(sortsAgain(translated)) << translated.toStdString();
        EXPECT_FALSE(sortsAgain(inOrder)) << inOrder.toStdString();
        const QStringList rows = read(translated);
        EXPECT_EQ(read(inOrder), rows);
        EXPECT_GT(rows.size(), 10);
    }
}

// A list that still holds only a few rows, as its statistics say, keeps its
// outer join: SQLite reads it whole for each instrument as fast as a
// subquery on its key. An inner join of it is a look-up of the key in it,
// which costs no more than the join's own.
TEST_F(LookupsByKeyTest, AListOfAFewRowsKeepsItsJoin) {
    exec("DELETE FROM [TStare aparat] WHERE Stare > 4");
    const QString sql = dao::translateJet(QStringLiteral(
        "SELECT TAparate.Nr_crt AS Nr, tta.Denumire AS Aparat, s.Denumire AS Stare FROM (TAparate LEFT JOIN TTipuri AS "
        "tta ON TAparate.Tip_aparat = tta.Tip_aparat) LEFT JOIN [TStare aparat] AS s ON TAparate.Stare_aparat = s.Stare"));
    const QString byKey = dao::readLookupsByKey(db, sql);
    EXPECT_TRUE(byKey.contains(QLatin1String("(SELECT tta.Denumire FROM TTipuri AS tta WHERE"))) << byKey.toStdString();
    EXPECT_TRUE(byKey.contains(QLatin1String("LEFT JOIN [TStare aparat] AS s ON"))) << byKey.toStdString();
    EXPECT_EQ(read(byKey), read(sql));
    const QString inner = dao::translateJet(QStringLiteral(
        "SELECT TAparate.Nr_crt AS Nr, s.Denumire AS Stare FROM TAparate INNER JOIN [TStare aparat] AS s ON "
        "TAparate.Stare_aparat = s.Stare ORDER BY TAparate.Nr_crt"));
    const QString innerByKey = dao::readLookupsByKey(db, inner);
    EXPECT_FALSE(innerByKey.contains(QLatin1String("JOIN"))) << innerByKey.toStdString();
    EXPECT_EQ(read(innerByKey), read(inner));
    EXPECT_GT(read(inner).size(), 10);  // some instruments found a state, the others did not
    exec("INSERT INTO [TStare aparat] VALUES (5, 'Casat')");
    EXPECT_FALSE(dao::readLookupsByKey(db, sql).contains(QLatin1String("JOIN"))) << dao::readLookupsByKey(db, sql).toStdString();
}

// The rewriting never stands in the way of a statement it does not know.
TEST_F(LookupsByKeyTest, WhatItDoesNotKnowComesBackAsItIs) {
    const char* const cases[] = {
        "",
        "SELECT 1",
        "UPDATE TAparate SET Cod = 'x' WHERE Nr_crt IN (SELECT Nr_crt FROM TAparate JOIN TTipuri ON 1)",
        "SELECT * FROM TAparate JOIN",
        "SELECT a.x FROM TAparate AS a LEFT JOIN TNimic AS n ON a.Tip_aparat = n.Tip_aparat",
        "SELECT TAparate.Nr_crt, tta.Denumire FROM TAparate, TTipuri AS tta WHERE TAparate.Tip_aparat = tta.Tip_aparat",
        "SELECT TAparate.Nr_crt, tta.Denumire FROM TAparate LEFT JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat 'unclosed",
    };
    for (const char* sql : cases) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(dao::readLookupsByKey(db, QString::fromUtf8(sql)), QString::fromUtf8(sql));
    }
}

// Statistics a tool gathered while each list held two or three rows (two or
// three departments, types, states), the lists holding sixty now: SQLite
// would guess that reading a list whole leaves less than one row of it and
// read it whole for each instrument. Every list is read by its key, in every
// shape of statement (a list named in a condition, a list of no rowid too),
// and every statement gives the rows, in the order, of the file without
// statistics.
TEST_F(LookupsByKeyTest, ListsCountedAtTwoOrThreeRowsAreReadByTheirKeyWithTheRowsOfTheFileWithoutStatistics) {
    // The lists joined twelve times over (the pane joins sixteen), on the
    // left or inner, each a list's name shown: "[TStare aparat] AS l1 ON
    // TAparate.Stare_aparat = l1.Stare".
    const auto twelve = [](const char* join) {
        QString names, joins;
        for (int k = 0; k < 12; ++k) {
            const bool type = k % 2 == 0;
            names += QStringLiteral(", l%1.Denumire AS n%1").arg(k);
            joins += QStringLiteral(" %1 %2 AS l%3 ON TAparate.%4 = l%3.%5)")
                         .arg(QString::fromUtf8(join), type ? "TTipuri" : "[TStare aparat]")
                         .arg(k)
                         .arg(type ? "Tip_aparat" : "Stare_aparat", type ? "Tip_aparat" : "Stare");
        }
        return QStringLiteral("SELECT TAparate.Nr_crt AS Nr") + names + QStringLiteral(" FROM ") + QString(12, u'(') +
               QStringLiteral("TAparate") + joins;
    };
    const QString statements[] = {
        // The register with a filter, sorted by a list's name; the pane's
        // one instrument.
        QStringLiteral("SELECT TAparate.Nr_crt AS Nr, tta.Denumire AS Aparat, tta.Poz_Lista, s.Denumire AS Stare FROM "
                       "(TAparate LEFT JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat) LEFT JOIN "
                       "[TStare aparat] AS s ON TAparate.Stare_aparat = s.Stare WHERE TAparate.Cod >= '3' "
                       "ORDER BY [tta].denumire COLLATE TARVEX, TAparate.Nr_crt"),
        twelve("LEFT JOIN") + QStringLiteral(" WHERE TAparate.Cod >= '3' ORDER BY l0.denumire COLLATE TARVEX, TAparate.Nr_crt"),
        twelve("LEFT JOIN") + QStringLiteral(" WHERE TAparate.Nr_crt=37"),
        // The advanced selection's inner joins, a filter and a sort with ties.
        twelve("INNER JOIN") + QStringLiteral(" WHERE (TAparate.Cod >= '3') ORDER BY l1.denumire COLLATE TARVEX, "
                                              "TAparate.Nr_crt"),
        // A list named in a condition and a list of no rowid keep their joins.
        QStringLiteral("SELECT TAparate.Nr_crt, tta.Denumire, f.Denumire FROM (TAparate INNER JOIN TTipuri AS tta ON "
                       "TAparate.Tip_aparat = tta.Tip_aparat) INNER JOIN TFaraRowid AS f ON (TAparate.Stare_aparat = "
                       "f.Stare) WHERE tta.Denumire <> 'x' ORDER BY f.Denumire, TAparate.Nr_crt"),
    };
    for (const int rows : {2, 3}) {
        countListsAt(rows);
        bool scannedBefore = false;
        for (const QString& jet : statements) {
            SCOPED_TRACE(QStringLiteral("%1 rows: %2").arg(rows).arg(jet).toStdString());
            const QString translated = dao::translateJet(jet);
            const QString byKey = dao::readLookupsByKey(db, translated);
            scannedBefore = scannedBefore || !listsScanned(translated).isEmpty();
            EXPECT_EQ(listsScanned(byKey), QStringList()) << byKey.toStdString();
            const QStringList plain = readWithoutStatistics(translated);
            ASSERT_GT(plain.size(), 1);
            EXPECT_EQ(read(byKey), plain);
        }
        // What the statistics made of the joins.
        EXPECT_TRUE(scannedBefore);
    }
}

// Statistics in the shapes a tool leaves them: a row for an index the file
// no longer holds (SQLite takes its count for the table's), a table named in
// another case, a count followed by SQLite's own words, a count of none, a
// count of a list's own index only. Each one that counts a list short of
// what it holds has that list read by its key; one that counts it right, or
// more, leaves the joins with their rows.
TEST_F(LookupsByKeyTest, EveryShapeOfAToolsStatisticsIsReadAsSqliteReadsIt) {
    exec("CREATE INDEX ix_tip ON TTipuri (Denumire)");
    const struct {
        const char* stats;  // rows of sqlite_stat1 (tbl, idx, stat)
        bool listsShort;
    } cases[] = {
        {"('TTipuri', NULL, '60'), ('TTipuri', 'nu_mai_exista', '1'), ('TStare aparat', NULL, '61')", true},
        {"('ttipuri', NULL, '1'), ('tstare APARAT', NULL, '1')", true},
        {"('TTipuri', NULL, '1 sz=40 unordered'), ('TStare aparat', NULL, '0')", true},
        {"('TTipuri', 'ix_tip', '1 1'), ('TStare aparat', NULL, '2')", true},
        {"('TTipuri', NULL, '60'), ('TTipuri', 'ix_tip', '60 1'), ('TStare aparat', NULL, '61')", false},
        {"('TTipuri', NULL, '1000000'), ('TStare aparat', NULL, '99999999999999999999')", false},
        {"('TNimic', NULL, '1'), ('TTipuri', NULL, 'x')", true},
    };
    const QString sql = dao::translateJet(QStringLiteral(
        "SELECT TAparate.Nr_crt AS Nr, tta.Denumire AS Aparat, s.Denumire AS Stare FROM (TAparate LEFT JOIN TTipuri AS tta "
        "ON TAparate.Tip_aparat = tta.Tip_aparat) LEFT JOIN [TStare aparat] AS s ON TAparate.Stare_aparat = s.Stare "
        "ORDER BY TAparate.Nr_crt"));
    const QStringList plain = readWithoutStatistics(sql);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stats);
        exec("DELETE FROM sqlite_stat1");
        exec(QStringLiteral("INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES %1").arg(QString::fromUtf8(c.stats)));
        const QStringList statistics = read("SELECT tbl, idx, stat FROM sqlite_stat1");
        reopen();
        const QString byKey = dao::readLookupsByKey(db, sql);
        EXPECT_EQ(listsScanned(byKey), QStringList()) << byKey.toStdString();
        EXPECT_EQ(joins(byKey) < joins(sql), c.listsShort) << byKey.toStdString();
        EXPECT_EQ(read(byKey), plain);
        EXPECT_EQ(read("SELECT tbl, idx, stat FROM sqlite_stat1"), statistics);  // nothing written
    }
}

// A statement of more than one SELECT (UNION, UNION ALL, EXCEPT, INTERSECT),
// one whose WHERE belongs to another SELECT than its first FROM, and one
// whose subqueries hold joins of their own, opened through the database
// layer on a file whose statistics count the register and every list at one
// row: the rows of the file without statistics. The instruments' key equal
// to a number, read by that key where the statement is one SELECT, is never
// taken from another SELECT's WHERE.
TEST_F(LookupsByKeyTest, CompoundStatementsAndSubqueriesWithJoinsGiveTheRowsOfTheFileWithoutStatistics) {
    // (Whole numbers: SELECTs joined into one compare their rows.)
    const QString one =
        QStringLiteral("SELECT TAparate.Nr_crt, tta.Tip_aparat, s.Stare FROM (TAparate LEFT JOIN TTipuri AS tta ON "
                       "TAparate.Tip_aparat = tta.Tip_aparat) LEFT JOIN [TStare aparat] AS s ON TAparate.Stare_aparat = s.Stare");
    const struct {
        QString jet;
        int rows;
        bool ordered;  // the order is the statement's own
    } cases[] = {
        {one + " WHERE TAparate.Nr_crt = 1 UNION ALL " + one + " WHERE TAparate.Nr_crt = 2", 2, false},
        {one + " WHERE TAparate.Nr_crt = 1 UNION " + one + " WHERE TAparate.Nr_crt = 2", 2, false},
        {one + " WHERE TAparate.Nr_crt = 1 UNION " + one + " WHERE TAparate.Nr_crt = 1", 1, false},
        {one + " WHERE TAparate.Nr_crt = 1 EXCEPT " + one + " WHERE TAparate.Nr_crt = 2", 1, false},
        {one + " WHERE TAparate.Nr_crt = 3 INTERSECT " + one + " WHERE TAparate.Nr_crt = 3", 1, false},
        {one + " WHERE TAparate.Nr_crt >= 390 UNION ALL " + one + " WHERE TAparate.Nr_crt = 2 ORDER BY 1", 13, true},
        // The key in the WHERE of a subquery, of a SELECT in FROM, of the
        // SELECT a CTE names.
        {one + " WHERE TAparate.Nr_crt IN (SELECT a.Nr_crt FROM TAparate AS a INNER JOIN [TStare aparat] AS x ON "
               "a.Stare_aparat = x.Stare WHERE a.Nr_crt = 5)",
         1, true},
        {"SELECT q.Nr_crt, q.Stare FROM (" + one + " WHERE TAparate.Nr_crt = 7) AS q WHERE q.Nr_crt = 7", 1, true},
        {"WITH q AS (" + one + " WHERE TAparate.Nr_crt = 9) SELECT * FROM q", 1, true},
        {one + " WHERE TAparate.Nr_crt = 11 AND EXISTS (SELECT 1 FROM TTipuri AS t INNER JOIN [TStare aparat] AS x ON "
               "t.Tip_aparat = x.Stare WHERE x.Stare = TAparate.Stare_aparat)",
         -1, true},
        {"SELECT TAparate.Nr_crt, (SELECT x.Denumire FROM [TStare aparat] AS x INNER JOIN TTipuri AS t ON x.Stare = "
         "t.Tip_aparat WHERE x.Stare = TAparate.Stare_aparat) FROM TAparate LEFT JOIN TTipuri AS tta ON "
         "TAparate.Tip_aparat = tta.Tip_aparat WHERE TAparate.Nr_crt = 13",
         1, true},
    };
    const auto layerRows = [](const QString& path, const QString& jet, bool ordered) {
        QStringList out;
        auto d = dao::Database::open(path);
        auto rs = d->openRecordset(jet);
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            QString row;
            for (int c = 0; c < rs->fieldCount(); ++c) row += rs->field(c).text() + u'|';
            out << row;
        }
        if (!ordered) out.sort();
        return out;
    };
    // Without statistics.
    const QString plain = dir.filePath("fara.mdb");
    exec(QStringLiteral("VACUUM INTO %1").arg(dao::quote(plain)));
    {
        auto d = dao::Database::open(plain);
        d->execute("DROP TABLE sqlite_stat1");
    }
    ASSERT_EQ(read("SELECT count(*) FROM sqlite_stat1 WHERE stat NOT LIKE '1%'").value(1), "1:0|");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jet.toStdString());
        const QStringList expected = layerRows(plain, c.jet, c.ordered);
        if (c.rows >= 0) {
            EXPECT_EQ(expected.size(), c.rows);
        }
        EXPECT_EQ(layerRows(dir.filePath("tarv7.mdb"), c.jet, c.ordered), expected);
    }
}
