// Lookup lists joined by their key, on a file whose statistics (a tool's
// ANALYZE, made when each list held one row) say every list holds one row:
// the statements the program writes read each list by its key, and give the
// rows, their order and their columns the joins give; a statement where a
// list is named in any other way keeps its join.
#include <gtest/gtest.h>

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
        // A text column of the instruments holding a list's key: compared
        // as the join compares it.
        {"SELECT TAparate.Nr_crt, tta.Denumire FROM TAparate INNER JOIN TTipuri AS tta ON TAparate.Cod = tta.Tip_aparat", true},
        // A list named otherwise keeps its join: in a condition, whole (.*),
        // by a bare column name, inside an expression, sorted by its result
        // name or place or without its own comparison; keyed by no rowid, or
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
        {"SELECT TAparate.Nr_crt, f.Denumire FROM TAparate INNER JOIN TFaraRowid AS f ON TAparate.Stare_aparat = f.Stare", false},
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
        EXPECT_EQ(byKey != translated, c.read_by_key) << byKey.toStdString();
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
// the joins as they are: SQLite reads each list by its key through them.
TEST_F(LookupsByKeyTest, ListsTheStatisticsCountRightKeepTheirJoins) {
    exec("ANALYZE");
    sqlite3_close(db);
    ASSERT_EQ(sqlite3_open(dir.filePath("tarv7.mdb").toUtf8().constData(), &db), SQLITE_OK);
    dao::registerJetFunctions(db);
    const QString sql = dao::translateJet(QStringLiteral(
        "SELECT TAparate.Nr_crt AS Nr, tta.Denumire AS Aparat, [TStare aparat].Denumire AS Stare FROM ((TAparate) "
        "INNER JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat) LEFT JOIN [TStare aparat] ON "
        "TAparate.Stare_aparat = [TStare aparat].Stare ORDER BY tta.Denumire COLLATE TARVEX"));
    EXPECT_EQ(dao::readLookupsByKey(db, sql), sql);
    EXPECT_EQ(listsScanned(sql), QStringList());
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
        "SELECT TAparate.Nr_crt, tta.Denumire FROM TAparate LEFT JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat "
        "UNION SELECT 1, 'x'",
        "SELECT TAparate.Nr_crt, tta.Denumire FROM TAparate, TTipuri AS tta WHERE TAparate.Tip_aparat = tta.Tip_aparat",
        "SELECT TAparate.Nr_crt, tta.Denumire FROM TAparate LEFT JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat 'unclosed",
    };
    for (const char* sql : cases) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(dao::readLookupsByKey(db, QString::fromUtf8(sql)), QString::fromUtf8(sql));
    }
}
