// Copies of a database through SQLite: a rebuild from the schema and full
// scans of the tables gives back everything the file held, as SQLite's own
// dump of it shows, whatever a tool added to it.
#include <QFile>

#include <sqlite3.h>

#include "daofixture.h"

using dao::Database;

namespace {

class RebuildTest : public DaoTest {};

// What a plain connection finds in the file at `path`: every row of every
// table (rowids too), every schema entry, and the header's own values.
QStringList contents(const QString& path) {
    QStringList out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const auto rows = [&](const QByteArray& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            out << QStringLiteral("cannot read: ") + QString::fromUtf8(sql);
            return;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cells;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            out << cells.join(QLatin1Char('|'));
        }
        sqlite3_finalize(st);
    };
    rows("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
    for (const char* pragma : {"page_size", "auto_vacuum", "user_version", "application_id", "encoding"})
        rows(QByteArray("PRAGMA ") + pragma);
    QStringList tables;
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT name, sql LIKE '%WITHOUT ROWID%' FROM sqlite_master WHERE type = 'table' AND rootpage > 0 "
                               "AND name NOT LIKE 'fts_%' ORDER BY name",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) +
                          (sqlite3_column_int(st, 1) ? QStringLiteral(" WITHOUT") : QString());
        sqlite3_finalize(st);
    }
    for (const QString& t : tables) {
        const bool withoutRowid = t.endsWith(QLatin1String(" WITHOUT"));
        const QString name = withoutRowid ? t.chopped(8) : t;
        out << QStringLiteral("table ") + name;
        rows(QStringLiteral("SELECT %1* FROM \"%2\" ORDER BY 1").arg(withoutRowid ? QString() : QStringLiteral("rowid, "), name).toUtf8());
    }
    rows("SELECT * FROM fts_note WHERE fts_note MATCH 'garnitura'");
    rows("PRAGMA integrity_check");
    sqlite3_close(db);
    return out;
}

}  // namespace

TEST_F(RebuildTest, EverythingTheFileHeldComesBackRowidsSequencesStatisticsViewsTriggersAndVirtualTables) {
    db.reset();
    sqlite3* tool = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dbPath).constData(), &tool), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(tool, R"sql(
        PRAGMA user_version = 7; PRAGMA application_id = 1234;
        INSERT INTO tScheduler (Data, Cod) VALUES ('2024-01-01', 'x'), ('2024-01-02', 'y'), ('2024-01-03', 'z');
        DELETE FROM tScheduler WHERE Cod = 'y';
        INSERT INTO TAparate (Tip_aparat, Cod_intern) VALUES (1, 'D-400');
        DELETE FROM TAparate WHERE Cod_intern = 'D-400';
        CREATE TABLE Etichete (cod TEXT PRIMARY KEY, nota TEXT) WITHOUT ROWID;
        INSERT INTO Etichete VALUES ('b', 'ţară'), ('a', 'Şubler');
        CREATE TABLE Unice (cod TEXT UNIQUE, n INTEGER);
        INSERT INTO Unice VALUES ('unu', 1), ('doi', 2);
        CREATE INDEX ix_cod ON TAparate (lower(Cod_intern));
        CREATE VIEW Vechi AS SELECT Cod_intern FROM TAparate WHERE An_fabricatie < 2006;
        CREATE TRIGGER Jurnal AFTER INSERT ON TAparate BEGIN INSERT INTO Unice VALUES (new.Cod_intern, new.Nr_crt); END;
        CREATE VIRTUAL TABLE fts_note USING fts5(text);
        INSERT INTO fts_note VALUES ('garnitura inlocuita'), ('manometru verificat');
        ANALYZE;
    )sql", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(tool);
    sqlite3_close(tool);
    const QStringList before = contents(dbPath);
    ASSERT_TRUE(before.contains(QStringLiteral("ok")));
    // A row numbered past a deleted one keeps its number.
    ASSERT_TRUE(before.contains(QStringLiteral("3|2024-01-03|z||"))) << before.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(before.contains(QStringLiteral("garnitura inlocuita")));

    const QString copy = file(QStringLiteral("copie.mdb"));
    const dao::PrivateFile mine(copy);
    const dao::Rebuild rebuilt = dao::rebuildInto(dbPath, copy);
    ASSERT_TRUE(rebuilt.done) << rebuilt.unreadableTable.toStdString();
    EXPECT_EQ(contents(copy), before);
    // The numbers AUTOINCREMENT gave are not given again; the trigger works
    // on the copy, and did not run while its rows were copied.
    auto c = Database::open(copy);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'TAparate'")).toInt(), 4);
    c->execute(QStringLiteral("INSERT INTO TAparate (Tip_aparat, Cod_intern) VALUES (1, 'E-500')"));
    EXPECT_EQ(c->lastInsertId(), 5);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM Unice")).toInt(), 3);
    EXPECT_TRUE(c->integrityCheck());
}
