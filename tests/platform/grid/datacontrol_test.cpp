#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "platform/dao/dao.h"
#include "platform/grid/datacontrol.h"
#include "platform/grid/flexgrid.h"

namespace {
class DataControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.filePath("t.mdb");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE Gol (x INTEGER)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        auto d = dao::Database::open(path);
        d->execute("CREATE TABLE [TMotiv verificare] (Motiv_verificare_etalonare INTEGER PRIMARY KEY AUTOINCREMENT, "
                   "Denumire TEXT(50) COLLATE NOCASE, Data DATE, Pret NUMERIC)");
        d->execute("INSERT INTO [TMotiv verificare] (Denumire, Data, Pret) VALUES (?, ?, ?)",
                   {QString::fromUtf8("Periodică"), QDate(2024, 3, 5), 12.5});
        d->execute("INSERT INTO [TMotiv verificare] (Denumire, Data, Pret) VALUES (?, NULL, ?)", {"O'Brien", 7});
        d->execute("INSERT INTO [TMotiv verificare] (Denumire, Data, Pret) VALUES (NULL, '2023-12-31 08:15:00', NULL)");
    }
    QTemporaryDir dir;
    QString path;
};
}  // namespace

TEST_F(DataControlTest, FillsTheGridWithNamesAndValuesAsTheyAreShown) {
    FlexGrid grid;
    DataControl data;
    data.bind(&grid);
    data.setDatabaseName(path);
    data.setRecordSource("select * from [TMotiv verificare] where Data between #3/1/2024# and #3/31/2024# or Data is null order by [Motiv_verificare_etalonare]");
    data.Refresh();
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(data.RecordCount(), 2);
    EXPECT_EQ(grid.TextMatrix(0, 1), "Denumire");
    EXPECT_EQ(grid.TextMatrix(1, 1), QString::fromUtf8("Periodică"));
    EXPECT_EQ(grid.TextMatrix(1, 2), "05.03.2024");  // the locale's short date
    EXPECT_EQ(grid.TextMatrix(1, 3), "12,5");        // general number format
    EXPECT_EQ(grid.TextMatrix(2, 1), "O'Brien");
    EXPECT_EQ(grid.TextMatrix(2, 2), "");            // Null
    EXPECT_EQ(grid.TextMatrix(2, 3), "7");

    // A table name as the record source; dates with a time keep it.
    data.setRecordSource("TMotiv verificare");
    data.Refresh();
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(3, 2), "31.12.2023 08:15:00");
    EXPECT_EQ(grid.TextMatrix(3, 1), "");

    // The same texts when filled from a recordset of the database layer.
    FlexGrid other;
    auto db = dao::Database::open(path);
    auto rs = db->openRecordset("TMotiv verificare");
    DataControl::fill(other, *rs);
    ASSERT_EQ(other.Rows(), grid.Rows());
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c) EXPECT_EQ(other.TextMatrix(r, c), grid.TextMatrix(r, c)) << r << "," << c;
}

TEST_F(DataControlTest, FailuresThrowAndLeaveTheGridAsItWas) {
    FlexGrid grid;
    DataControl data;
    data.bind(&grid);
    data.setDatabaseName(path);
    data.setRecordSource("select Denumire from [TMotiv verificare] order by 1 collate TARVEX");
    data.Refresh();
    ASSERT_EQ(grid.Rows(), 4);

    data.setRecordSource("select * from TNuExista");
    EXPECT_THROW(data.Refresh(), dao::Error);
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(0, 0), "Denumire");

    // A record source that would change the database is not run.
    data.setRecordSource("SELECT * INTO TCopie FROM [TMotiv verificare]");
    EXPECT_THROW(data.Refresh(), dao::Error);
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_FALSE(dao::Database::open(path)->tableExists("TCopie"));

    data.setDatabaseName(dir.filePath("lipsa.mdb"));
    try {
        data.Refresh();
        FAIL() << "no error for a missing file";
    } catch (const dao::Error& e) {
        EXPECT_TRUE(e.detail().contains("lipsa.mdb"));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("lipsa.mdb")));  // never created
}

// A record source sorted by one column, read in key order and sorted by the
// control, shows the rows of its ORDER BY in exactly that order: Null first,
// numbers by value (whole against real), texts under the column's collation
// (the program's order for NOCASE, bytes for BINARY), blobs last, and rows
// of equal values in key order.
TEST_F(DataControlTest, ASortedReadGivesTheRowsOfTheOrderByInItsOrder) {
    auto d = dao::Database::open(path);
    d->execute("CREATE TABLE Sortare (Id INTEGER PRIMARY KEY, Nume TEXT(50) COLLATE NOCASE, Cod TEXT(50), "
               "An NUMERIC, Zi DATE)");
    const char* nume[] = {"Șubler", "zeta", "Ăx", nullptr, "balanță", "Şubler", "ăx", "Zeta", "Inel", "Îndoitor",
                          "ȘUBLER", "a", "b"};
    const QVariant ani[] = {2019, 2019.5, QVariant(), QStringLiteral("veche"), 2018, 2020, 2019, -3, 2019.0,
                            QStringLiteral("Veche"), 1e10, 2019, QVariant()};
    const char* zile[] = {"2024-03-05", "2023-12-31", nullptr, "2024-03-05", "2024-03-05 08:00:00", "2023-01-01",
                          "2024-03-05", nullptr, "1999-12-31", "2024-03-05", "2023-12-31", "2030-01-01", "2024-03-04"};
    for (int i = 0; i < 13; ++i) {
        const QVariant n = nume[i] ? QVariant(QString::fromUtf8(nume[i])) : QVariant();
        const QVariant z = zile[i] ? QVariant(QString::fromLatin1(zile[i])) : QVariant();
        d->execute("INSERT INTO Sortare (Id, Nume, Cod, An, Zi) VALUES (?, ?, ?, ?, ?)", {(i * 7) % 13 + 1, n, n, ani[i], z});
    }
    d->execute("UPDATE Sortare SET Cod = x'00ff' WHERE Id = 5");
    FlexGrid grid;
    DataControl data;
    data.bind(&grid);
    data.setDatabaseName(path);
    const QString select = "select Id, Nume, Cod, An, Zi, Nume & '!' as Expr from Sortare";
    // Column 5 shows an expression, whose collation the control cannot learn:
    // the record source runs as it stands.
    // The program sorts a column declared NOCASE in its own order.
    for (int c = 1; c <= 5; ++c) {
        const QString orderBy = select + QString(" order by %1").arg(c + 1) + (c == 1 ? " collate TARVEX" : "");
        QStringList expected;
        auto rs = d->openRecordset(orderBy);
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) expected << rs->field(0).text();
        data.setRecordSource(orderBy);
        data.setSortedRead(select + " order by Id", c);
        data.Refresh();
        QStringList shown;
        for (int r = 1; r < grid.Rows(); ++r) shown << grid.TextMatrix(r, 0);
        EXPECT_EQ(shown, expected) << orderBy.toStdString();
        EXPECT_EQ(grid.TextMatrix(0, 1), "Nume");
    }
    // The order the program gives the names: the alphabet, capitals with their
    // small letters, each cedilla letter with its comma-below twin.
    data.setRecordSource(select + " order by Nume collate TARVEX");
    data.setSortedRead(select + " order by Id", 1);
    data.Refresh();
    QStringList names;
    for (int r = 1; r < grid.Rows(); ++r) names << grid.TextMatrix(r, 1);
    EXPECT_EQ(names, QStringList({"", "a", "Ăx", "ăx", "b", "balanță", "Inel", "Îndoitor", "Șubler", "ȘUBLER", "Şubler",
                                  "zeta", "Zeta"}));
}
