#pragma once
// The data control that binds a grid to a query: it keeps its own connection
// to the database while its window is loaded, runs its record source (a Jet
// SELECT or a table name) and fills the bound grid with the field names in
// row 0 and one row per record.
//
// Values are shown as text the way the grid always showed them: Null as the
// empty text, whole numbers in decimal, other numbers in the general number
// format of the locale ("12,5"), dates in the locale's short date
// ("15.03.2024"), with the time after a blank where one is stored.
//
// Rows go straight from the engine into the grid's cell store, so a register
// of 100 000 instruments fills in a fraction of a second.
#include <QString>
#include <QVariant>

#include <memory>

class FlexGrid;

namespace dao {
class Recordset;
}

class DataControl {
public:
    DataControl();
    ~DataControl();
    DataControl(const DataControl&) = delete;
    DataControl& operator=(const DataControl&) = delete;

    // The database file; a change closes the connection, the next Refresh
    // opens the new one.
    void setDatabaseName(const QString& path);
    QString DatabaseName() const { return databaseName_; }
    // The Jet SELECT (or the table name) the grid shows. Clears the sorted
    // read below.
    void setRecordSource(const QString& source) {
        recordSource_ = source;
        sortedRead_.clear();
        sortColumn_ = -1;
    }
    QString RecordSource() const { return recordSource_; }
    // A quicker road to a record source that ends in an ORDER BY on one of
    // its result columns: `readOrder`, the same statement giving its rows in
    // the order the engine's sort meets them, and the result column `column`
    // the record source sorts by. Refresh then runs `readOrder` and sorts
    // the rows itself exactly as the engine's ORDER BY does: Null first,
    // numbers by value, texts of the file's columns in the program's text
    // order (the record source's ORDER BY says COLLATE TARVEX), blobs by
    // their bytes; rows of equal values keep
    // the order read. The engine's sort carries every column of every row
    // through its temporary files; this one orders row numbers. A column
    // whose collation cannot be learnt (an expression, a collation the
    // program does not know) makes Refresh run the record source itself.
    void setSortedRead(const QString& readOrder, int column) {
        sortedRead_ = readOrder;
        sortColumn_ = column;
    }
    void bind(FlexGrid* grid) { grid_ = grid; }
    FlexGrid* grid() const { return grid_; }

    // Runs the record source and refills the bound grid. Throws dao::Error
    // with the engine's message when the file cannot be opened or the
    // statement cannot run; the grid then keeps what it showed before when
    // the statement never started, and only its field names otherwise.
    void Refresh();
    // Records of the last Refresh.
    int RecordCount() const { return recordCount_; }
    // Closes the connection (the window's unload).
    void close();
    bool isOpen() const;

    // Fills a grid from an open recordset (row 0 the field names), with the
    // same texts as Refresh.
    static void fill(FlexGrid& grid, const dao::Recordset& recordset);
    // The grid's text for a value read through the database layer.
    static QString displayText(const QVariant& value);

private:
    // Runs `source` into the grid, its rows sorted by result column
    // `sortColumn` when that is 0 or more. False, with the grid untouched,
    // when the column's collation cannot be learnt.
    bool load(const QString& source, int sortColumn);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    QString databaseName_;
    QString recordSource_;
    QString sortedRead_;
    int sortColumn_ = -1;
    FlexGrid* grid_ = nullptr;
    int recordCount_ = 0;
};
