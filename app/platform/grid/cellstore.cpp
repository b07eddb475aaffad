/*
 * Keeps each column's cell texts as UTF-8 bytes in one pool per column, with each cell holding
 * only an offset and length into it. A new text that fits where the old one was overwrites it in
 * place; a longer one is appended at the pool's end. Bytes no cell refers to any more are counted
 * as waste, and compact() rebuilds the pool once waste passes 4096 bytes and half the pool.
 * Inserting, removing and reordering rows move only the references, never the bytes.
 */
#include "platform/grid/cellstore.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

void CellStore::resize(int rows, int cols) {
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    columns_.resize(static_cast<size_t>(cols));
    for (Column& column : columns_) {
        if (static_cast<int>(column.refs.size()) > rows) {
            // The dropped rows' bytes stay in the pool until compaction, so their lengths are
            // counted as waste before the references are cut.
            for (size_t r = static_cast<size_t>(rows); r < column.refs.size(); ++r) column.waste += column.refs[r].length;
        }
        column.refs.resize(static_cast<size_t>(rows));
        // For example, 5000 waste bytes in an 8000-byte pool gives 10000 > 8000, so the pool is
        // compacted.
        if (column.waste > 4096 && column.waste * 2 > column.pool.size()) compact(column);
    }
    rows_ = rows;
}

void CellStore::clearTexts() {
    for (Column& column : columns_) {
        column.pool.clear();
        column.pool.shrink_to_fit();
        // A default Ref has length 0, which every reader takes as an empty cell.
        std::fill(column.refs.begin(), column.refs.end(), Ref{});
        column.waste = 0;
    }
}

void CellStore::restart(int cols) {
    cols = std::max(cols, 0);
    // The columns are rebuilt only when their count changes; otherwise the clear() calls below
    // keep the vectors' capacity.
    if (cols != this->cols()) {
        columns_.clear();
        columns_.resize(static_cast<size_t>(cols));
    }
    for (Column& column : columns_) {
        column.pool.clear();
        column.refs.clear();
        column.waste = 0;
    }
    rows_ = 0;
}

std::string_view CellStore::utf8(int row, int col) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols()) return {};
    const Column& column = columns_[static_cast<size_t>(col)];
    const Ref ref = column.refs[static_cast<size_t>(row)];
    // An empty cell's offset need not point into the pool, which may be empty, so it is never
    // used.
    if (ref.length == 0) return {};
    return std::string_view(column.pool.data() + ref.offset, ref.length);
}

QString CellStore::text(int row, int col) const {
    const std::string_view bytes = utf8(row, col);
    if (bytes.empty()) return QString();
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool CellStore::isEmpty(int row, int col) const { return utf8(row, col).empty(); }

void CellStore::setText(int row, int col, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    setUtf8(row, col, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void CellStore::setUtf8(int row, int col, std::string_view bytes) {
    // Unlike reads, which return an empty text outside the grid, a write outside it throws.
    if (row < 0 || row >= rows_ || col < 0 || col >= cols()) throw std::out_of_range("grid cell out of range");
    store(columns_[static_cast<size_t>(col)], row, bytes);
}

void CellStore::store(Column& column, int row, std::string_view bytes) {
    Ref& ref = column.refs[static_cast<size_t>(row)];
    // For example, "hello" (5 bytes) replaced by "hi" copies 2 bytes, adds 3 to waste and sets the
    // length to 2.
    if (bytes.size() <= ref.length) {
        // Fits where the old text was: overwrite in place.
        if (!bytes.empty()) std::memcpy(column.pool.data() + ref.offset, bytes.data(), bytes.size());
        column.waste += ref.length - bytes.size();
        ref.length = static_cast<uint32_t>(bytes.size());
        if (bytes.empty()) ref.offset = 0;
        return;
    }
    // The old text is abandoned whole, because the new one goes at the pool's end.
    column.waste += ref.length;
    // Offsets and lengths are 32-bit, so the pool must stay within UINT32_MAX bytes; compacting
    // may free enough room.
    if (column.pool.size() + bytes.size() > UINT32_MAX) {
        compact(column);
        if (column.pool.size() + bytes.size() > UINT32_MAX) throw std::length_error("grid column too large");
    }
    ref.offset = static_cast<uint32_t>(column.pool.size());
    ref.length = static_cast<uint32_t>(bytes.size());
    column.pool.insert(column.pool.end(), bytes.begin(), bytes.end());
    if (column.waste > 4096 && column.waste * 2 > column.pool.size()) compact(column);
}

void CellStore::compact(Column& column) {
    std::vector<char> pool;
    // std::min keeps the reservation from wrapping around if waste ever exceeds the pool size.
    pool.reserve(column.pool.size() - std::min(column.waste, column.pool.size()));
    // Live texts are copied in row order, so after reorderRows they lie in the pool in row order
    // again.
    for (Ref& ref : column.refs) {
        if (ref.length == 0) {
            ref.offset = 0;
            continue;
        }
        const uint32_t offset = static_cast<uint32_t>(pool.size());
        pool.insert(pool.end(), column.pool.begin() + ref.offset, column.pool.begin() + ref.offset + ref.length);
        ref.offset = offset;
    }
    column.pool.swap(pool);
    column.waste = 0;
}

void CellStore::insertRow(int row) {
    row = std::clamp(row, 0, rows_);
    for (Column& column : columns_) column.refs.insert(column.refs.begin() + row, Ref{});
    ++rows_;
}

void CellStore::removeRow(int row) {
    if (row < 0 || row >= rows_) return;
    for (Column& column : columns_) {
        // No compaction happens here; the next store or resize checks the waste.
        column.waste += column.refs[static_cast<size_t>(row)].length;
        column.refs.erase(column.refs.begin() + row);
    }
    --rows_;
}

void CellStore::reserve(int rows, int bytesPerCell) {
    for (Column& column : columns_) {
        column.refs.reserve(static_cast<size_t>(std::max(rows, 0)));
        column.pool.reserve(static_cast<size_t>(std::max(rows, 0)) * static_cast<size_t>(std::max(bytesPerCell, 0)));
    }
}

void CellStore::appendRowUtf8(const std::string_view* cells, int count) {
    const int row = rows_;
    // Each new row starts empty, so store() appends every non-empty text rather than overwriting.
    for (Column& column : columns_) column.refs.emplace_back();
    ++rows_;
    // Extra cells beyond the column count are ignored; missing ones leave their columns empty.
    const int n = std::min(count, cols());
    for (int c = 0; c < n; ++c) {
        if (!cells[c].empty()) store(columns_[static_cast<size_t>(c)], row, cells[c]);
    }
}

void CellStore::reorderRows(int first, const std::vector<int>& order) {
    if (first < 0 || first + static_cast<int>(order.size()) > rows_) throw std::out_of_range("grid rows out of range");
    std::vector<Ref> moved(order.size());
    for (Column& column : columns_) {
        // order holds row indices into the whole column, and at() throws on a bad one. The copy
        // through `moved` stops a reference from being overwritten before it is read: with first 0
        // and order {1,0}, rows 0 and 1 swap.
        for (size_t i = 0; i < order.size(); ++i) moved[i] = column.refs.at(static_cast<size_t>(order[i]));
        std::copy(moved.begin(), moved.end(), column.refs.begin() + first);
    }
}

size_t CellStore::bytesUsed() const {
    size_t total = 0;
    // Capacity, not size, is counted, so reserved but unused room is included.
    for (const Column& column : columns_) total += column.pool.capacity() + column.refs.capacity() * sizeof(Ref);
    return total;
}
