#include "platform/grid/datacontrol.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dao/connection.h"
#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/basic.h"
#include "platform/runtime/textorder.h"

namespace {

// Writes stored dates ("YYYY-MM-DD[ HH:MM:SS]") in the locale's short form
// without going through QLocale for every cell: the form is learnt once from
// two sample dates.
class ShortDateWriter {
public:
    ShortDateWriter() {
        const QString sample = Basic::shortDate(QDate(2033, 11, 22));
        const QString padded = Basic::shortDate(QDate(2033, 1, 2));
        padDay_ = padded.contains(QStringLiteral("02"));
        padMonth_ = padded.contains(QStringLiteral("01"));
        const QByteArray s = sample.toUtf8();
        for (qsizetype i = 0; i < s.size();) {
            if (s.mid(i, 4) == "2033") {
                parts_.push_back({Part::Year4, {}});
                i += 4;
            } else if (s.mid(i, 2) == "22") {
                parts_.push_back({Part::Day, {}});
                i += 2;
            } else if (s.mid(i, 2) == "11") {
                parts_.push_back({Part::Month, {}});
                i += 2;
            } else if (s.mid(i, 2) == "33") {
                parts_.push_back({Part::Year2, {}});
                i += 2;
            } else {
                if (parts_.empty() || parts_.back().kind != Part::Literal) parts_.push_back({Part::Literal, {}});
                parts_.back().literal.push_back(s[i]);
                ++i;
            }
        }
        valid_ = !parts_.empty();
    }

    // Appends the short form of a stored date to `out`; false when the text
    // is not a stored date (the caller then shows it as it is).
    bool write(std::string_view stored, std::string& out) const {
        if (!valid_ || stored.size() < 10 || stored[4] != '-' || stored[7] != '-') return false;
        auto digits = [&](size_t from, size_t n) {
            int v = 0;
            for (size_t i = from; i < from + n; ++i) {
                if (stored[i] < '0' || stored[i] > '9') return -1;
                v = v * 10 + (stored[i] - '0');
            }
            return v;
        };
        const int year = digits(0, 4);
        const int month = digits(5, 2);
        const int day = digits(8, 2);
        if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31) return false;
        for (const Part& p : parts_) {
            switch (p.kind) {
            case Part::Day: number(out, day, padDay_ ? 2 : 1); break;
            case Part::Month: number(out, month, padMonth_ ? 2 : 1); break;
            case Part::Year4: number(out, year, 4); break;
            case Part::Year2: number(out, year % 100, 2); break;
            case Part::Literal: out += p.literal; break;
            }
        }
        if (stored.size() > 10) {
            // A stored time: shown after a blank, unless it is midnight.
            std::string_view time = stored.substr(11);
            if (!time.empty() && time != "00:00:00") {
                out.push_back(' ');
                out.append(time);
            }
        }
        return true;
    }

private:
    struct Part {
        enum Kind { Day, Month, Year4, Year2, Literal } kind;
        std::string literal;
    };
    static void number(std::string& out, int v, int width) {
        char buf[8];
        int n = 0;
        do {
            buf[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0 && n < 8);
        while (n < width) buf[n++] = '0';
        while (n > 0) out.push_back(buf[--n]);
    }
    std::vector<Part> parts_;
    bool padDay_ = true;
    bool padMonth_ = true;
    bool valid_ = false;
};

enum class Collation { Binary, TextOrder };

// The collation the record source sorts result column `c` under, learnt
// from the one declared for the table column it shows: the program sorts a
// text column of the file, declared NOCASE, in its own order (its ORDER BY
// says COLLATE TARVEX), and so a column of a work table that declares TARVEX.
// Nothing for an expression, or for a collation the program does not know.
std::optional<Collation> collationOf(sqlite3* db, sqlite3_stmt* stmt, int c) {
    const char* table = sqlite3_column_table_name(stmt, c);
    const char* column = sqlite3_column_origin_name(stmt, c);
    if (!table || !column) return std::nullopt;
    const char* sequence = nullptr;
    if (sqlite3_table_column_metadata(db, sqlite3_column_database_name(stmt, c), table, column, nullptr, &sequence,
                                      nullptr, nullptr, nullptr) != SQLITE_OK ||
        !sequence)
        return std::nullopt;
    if (sqlite3_stricmp(sequence, "NOCASE") == 0 || sqlite3_stricmp(sequence, dao::kTextOrderCollation) == 0)
        return Collation::TextOrder;
    if (sqlite3_stricmp(sequence, "BINARY") == 0) return Collation::Binary;
    return std::nullopt;
}

// The sort column's value of every row read, and the order the engine's
// ORDER BY puts the rows in. Each value is kept as one byte string: its
// class (0 Null, 1 number, 2 text, 3 blob, the engine's order of classes),
// then for a number a flag (1 whole) and its 8 bytes, otherwise its bytes.
class SortKeys {
public:
    explicit SortKeys(Collation collation) : collation_(collation) {}

    // The value of column `c` in the current row, `type` as the engine
    // stored it (read before any other read of the column converts it).
    void add(sqlite3_stmt* stmt, int c, int type) {
        const size_t start = pool_.size();
        switch (type) {
        case SQLITE_NULL:
            pool_.push_back('\0');
            break;
        case SQLITE_INTEGER: {
            const sqlite3_int64 v = sqlite3_column_int64(stmt, c);
            pool_.append("\1\1", 2);
            pool_.append(reinterpret_cast<const char*>(&v), sizeof v);
            break;
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_column_double(stmt, c);
            pool_.append("\1\0", 2);
            pool_.append(reinterpret_cast<const char*>(&v), sizeof v);
            break;
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, c));
            pool_.push_back('\3');
            pool_.append(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
            break;
        }
        default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            pool_.push_back('\2');
            pool_.append(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
            break;
        }
        }
        spans_.push_back({start, pool_.size() - start});
    }

    // The rows from `first` on in the engine's order: entry i is the row
    // that comes i-th. Equal values keep the order read.
    std::vector<int> order(int first) const {
        const size_t n = spans_.size();
        // Rank the distinct values once (a register holds few distinct
        // departments or types), then order the rows by rank and number.
        std::unordered_map<std::string_view, uint32_t> ids;
        ids.reserve(n);
        std::vector<std::string_view> distinct;
        std::vector<uint32_t> idOfRow(n);
        for (size_t r = 0; r < n; ++r) {
            const std::string_view v(pool_.data() + spans_[r].first, spans_[r].second);
            const auto [it, added] = ids.try_emplace(v, static_cast<uint32_t>(distinct.size()));
            if (added) distinct.push_back(v);
            idOfRow[r] = it->second;
        }
        std::vector<uint32_t> byValue(distinct.size());
        for (uint32_t i = 0; i < byValue.size(); ++i) byValue[i] = i;
        std::sort(byValue.begin(), byValue.end(),
                  [&](uint32_t a, uint32_t b) { return compare(distinct[a], distinct[b]) < 0; });
        std::vector<uint32_t> rank(distinct.size());
        uint32_t current = 0;
        for (size_t i = 0; i < byValue.size(); ++i) {
            if (i > 0 && compare(distinct[byValue[i - 1]], distinct[byValue[i]]) != 0) ++current;
            rank[byValue[i]] = current;
        }
        std::vector<uint64_t> codes(n);
        for (size_t r = 0; r < n; ++r) codes[r] = (static_cast<uint64_t>(rank[idOfRow[r]]) << 32) | r;
        std::sort(codes.begin(), codes.end());
        std::vector<int> rows(n);
        for (size_t i = 0; i < n; ++i) rows[i] = first + static_cast<int>(codes[i] & 0xFFFFFFFFu);
        return rows;
    }

private:
    // The engine's comparison of two values (sqlite3MemCompare).
    int compare(std::string_view a, std::string_view b) const {
        if (a[0] != b[0]) return a[0] < b[0] ? -1 : 1;
        switch (a[0]) {
        case '\0': return 0;
        case '\1': return compareNumbers(a, b);
        case '\2':
            if (collation_ == Collation::TextOrder) return TextOrder::compare(a.substr(1), b.substr(1));
            return a.substr(1).compare(b.substr(1));
        default: return a.substr(1).compare(b.substr(1));
        }
    }
    static int compareNumbers(std::string_view a, std::string_view b) {
        const bool wholeA = a[1] != 0, wholeB = b[1] != 0;
        sqlite3_int64 ia = 0, ib = 0;
        double da = 0, db = 0;
        std::memcpy(wholeA ? static_cast<void*>(&ia) : static_cast<void*>(&da), a.data() + 2, 8);
        std::memcpy(wholeB ? static_cast<void*>(&ib) : static_cast<void*>(&db), b.data() + 2, 8);
        if (wholeA && wholeB) return ia < ib ? -1 : (ia > ib ? 1 : 0);
        // A whole number against a real one, exactly (as the engine does on
        // a long double of 64 bits of mantissa).
        const long double x = wholeA ? static_cast<long double>(ia) : da;
        const long double y = wholeB ? static_cast<long double>(ib) : db;
        return x < y ? -1 : (x > y ? 1 : 0);
    }

    Collation collation_;
    std::string pool_;
    std::vector<std::pair<size_t, size_t>> spans_;
};

bool isSelect(const QString& source) {
    const QString s = source.trimmed();
    return s.startsWith(QStringLiteral("select"), Qt::CaseInsensitive) ||
           s.startsWith(QStringLiteral("transform"), Qt::CaseInsensitive) || s.startsWith(u'(');
}

}  // namespace

struct DataControl::Impl {
    sqlite3* db = nullptr;
    ~Impl() { close(); }
    void close() {
        dao::closeHandle(db);
        db = nullptr;
    }
    void open(const QString& path) {
        sqlite3* handle = dao::openHandle(path, false, true);
        dao::registerJetFunctions(handle);
        db = handle;
    }
};

DataControl::DataControl() : impl_(std::make_unique<Impl>()) {}
DataControl::~DataControl() = default;

void DataControl::setDatabaseName(const QString& path) {
    if (path == databaseName_) return;
    impl_->close();
    databaseName_ = path;
}

void DataControl::close() { impl_->close(); }
bool DataControl::isOpen() const { return impl_->db != nullptr; }

void DataControl::Refresh() {
    if (!grid_) return;
    if (!impl_->db) impl_->open(databaseName_);
    if (sortColumn_ >= 0 && !sortedRead_.isEmpty() && load(sortedRead_, sortColumn_)) return;
    load(recordSource_, -1);
}

bool DataControl::load(const QString& source, int sortColumn) {
    const QString jet = isSelect(source) ? source : QStringLiteral("SELECT * FROM ") + dao::bracket(source.trimmed());
    const QByteArray sql = dao::readLookupsByKey(impl_->db, dao::translateJet(jet)).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(impl_->db, sql.constData(), static_cast<int>(sql.size()), &stmt, &tail) != SQLITE_OK || !stmt) {
        dao::Error e = dao::engineError(impl_->db);
        sqlite3_finalize(stmt);
        throw e;
    }
    dao::watchStatement(impl_->db, sql.constData());
    const dao::OwnedStatement finalizer(stmt);
    // A data control only shows rows: a statement that would change the
    // database (SELECT ... INTO makes a table) is not run, the grid stays.
    if (!sqlite3_stmt_readonly(stmt)) throw dao::Error(QStringLiteral("Invalid operation."));

    const int cols = sqlite3_column_count(stmt);
    std::optional<SortKeys> keys;
    if (sortColumn >= 0) {
        const auto collation = sortColumn < cols ? collationOf(impl_->db, stmt, sortColumn) : std::nullopt;
        if (!collation) return false;
        keys.emplace(*collation);
    }
    std::vector<bool> dateColumn(static_cast<size_t>(cols));
    std::vector<std::string> names(static_cast<size_t>(cols));
    std::vector<std::string_view> cells(static_cast<size_t>(cols));
    for (int c = 0; c < cols; ++c) {
        dateColumn[static_cast<size_t>(c)] = dao::kindOfDeclType(sqlite3_column_decltype(stmt, c)) == dao::ColumnKind::Date;
        const char* name = sqlite3_column_name(stmt, c);
        names[static_cast<size_t>(c)] = name ? name : "";
        cells[static_cast<size_t>(c)] = names[static_cast<size_t>(c)];
    }
    const ShortDateWriter dates;
    // Converted texts of one row (dates, real numbers) live here until the
    // row is stored.
    std::vector<std::string> scratch(static_cast<size_t>(cols));

    grid_->setRedraw(false);
    grid_->beginLoad(cols, 1024);
    grid_->appendRowUtf8(cells.data(), cols);
    int records = 0;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c) {
            std::string_view& cell = cells[static_cast<size_t>(c)];
            const int type = sqlite3_column_type(stmt, c);
            if (keys && c == sortColumn) keys->add(stmt, c, type);
            switch (type) {
            case SQLITE_NULL:
                cell = {};
                break;
            case SQLITE_FLOAT: {
                const double v = sqlite3_column_double(stmt, c);
                std::string& s = scratch[static_cast<size_t>(c)];
                s = Basic::generalNumber(v).toStdString();
                cell = s;
                break;
            }
            default: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                const auto size = static_cast<size_t>(sqlite3_column_bytes(stmt, c));
                cell = std::string_view(text ? text : "", text ? size : 0);
                if (dateColumn[static_cast<size_t>(c)]) {
                    std::string& s = scratch[static_cast<size_t>(c)];
                    s.clear();
                    if (dates.write(cell, s)) cell = s;
                }
                break;
            }
            }
        }
        grid_->appendRowUtf8(cells.data(), cols);
        ++records;
    }
    if (rc == SQLITE_DONE && keys) grid_->reorderLoadedRows(1, keys->order(1));
    grid_->endLoad();
    grid_->setRedraw(true);
    recordCount_ = records;
    if (rc != SQLITE_DONE) {
        const dao::Error e = dao::engineError(impl_->db);
        // What was read is not the query's result: keep only the names.
        grid_->setRows(1);
        recordCount_ = 0;
        throw e;
    }
    return true;
}

QString DataControl::displayText(const QVariant& value) {
    if (value.isNull() || !value.isValid()) return QString();
    switch (value.typeId()) {
    case QMetaType::QDate: return Basic::shortDate(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        QString text = Basic::shortDate(dt.date());
        if (dt.time() != QTime(0, 0)) text += u' ' + dt.time().toString(QStringLiteral("HH:mm:ss"));
        return text;
    }
    case QMetaType::Double:
    case QMetaType::Float: return Basic::generalNumber(value.toDouble());
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    default: return value.toString();
    }
}

void DataControl::fill(FlexGrid& grid, const dao::Recordset& rs) {
    const int cols = rs.fieldCount();
    const int rows = rs.recordCount();
    std::vector<QByteArray> texts(static_cast<size_t>(cols));
    std::vector<std::string_view> cells(static_cast<size_t>(cols));
    grid.setRedraw(false);
    grid.beginLoad(cols, rows + 1);
    const QStringList names = rs.fieldNames();
    for (int c = 0; c < cols; ++c) {
        texts[static_cast<size_t>(c)] = names.value(c).toUtf8();
        cells[static_cast<size_t>(c)] = std::string_view(texts[static_cast<size_t>(c)].constData(),
                                                         static_cast<size_t>(texts[static_cast<size_t>(c)].size()));
    }
    grid.appendRowUtf8(cells.data(), cols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            texts[static_cast<size_t>(c)] = displayText(rs.valueAt(r, c)).toUtf8();
            cells[static_cast<size_t>(c)] = std::string_view(texts[static_cast<size_t>(c)].constData(),
                                                             static_cast<size_t>(texts[static_cast<size_t>(c)].size()));
        }
        grid.appendRowUtf8(cells.data(), cols);
    }
    grid.endLoad();
    grid.setRedraw(true);
}
