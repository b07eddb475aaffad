#pragma once
// Compact storage of a grid's cell texts: one UTF-8 pool per column and an
// 8-byte reference per cell, so that 100 000 rows of 18 columns fit in a few
// tens of megabytes and fill without one allocation per cell.
#include <QString>
#include <QStringView>

#include <cstdint>
#include <string_view>
#include <vector>

class CellStore {
public:
    int rows() const { return rows_; }
    int cols() const { return static_cast<int>(columns_.size()); }

    // Changes the size; texts inside the new size are kept, new cells are empty.
    void resize(int rows, int cols);
    // Empties every cell, keeping the size.
    void clearTexts();
    // No rows and `cols` columns, for a new load. Columns that were there
    // keep the memory they held, so that a register loaded again (a reload
    // after a save, a sort) fills room it already has instead of growing
    // and copying its pools all over again.
    void restart(int cols);

    QString text(int row, int col) const;
    std::string_view utf8(int row, int col) const;
    bool isEmpty(int row, int col) const;
    void setText(int row, int col, const QString& text);
    void setUtf8(int row, int col, std::string_view bytes);

    // Inserts an empty row before `row` (row == rows() appends); removes one.
    void insertRow(int row);
    void removeRow(int row);

    // Reserves room for `rows` rows of about `bytesPerCell` bytes each.
    void reserve(int rows, int bytesPerCell);

    // Appends one row at the end; `cells` holds one UTF-8 text per column.
    void appendRowUtf8(const std::string_view* cells, int count);

    // Puts the rows from `first` on in a new order: the i-th of them becomes
    // the row `order[i]` was. `order` is a permutation of first..first+n-1;
    // the texts stay where they are, only their references move (so the
    // rows' texts no longer lie in the pool in the rows' order).
    void reorderRows(int first, const std::vector<int>& order);

    // Bytes held (for the benchmark's memory figures).
    size_t bytesUsed() const;

private:
    struct Ref {
        uint32_t offset = 0;
        uint32_t length = 0;
    };
    struct Column {
        std::vector<char> pool;
        std::vector<Ref> refs;
        size_t waste = 0;  // bytes of the pool no cell refers to any more
    };
    void store(Column& column, int row, std::string_view bytes);
    static void compact(Column& column);

    std::vector<Column> columns_;
    int rows_ = 0;
};
