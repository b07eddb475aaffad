/*
 * Holds a whole query result in memory: one flat row-major array of cells, per-column name, size
 * and declared-type arrays, and, for table recordsets, the rowid of each cached row.
 * Database::openRecordset and openTable build a Recordset through load, which fills those arrays
 * with Loader. Cursor moves only change pos_ and onDeleted_, and each move discards any pending
 * edit. Changes go through addNew or edit, then setValue, which converts each value by the
 * column's declared type, then update, which writes by rowid and reads the stored row back into
 * the cache. The change-counter helpers read the database file header through the connection's own
 * file handle.
 */
#include <cmath>
#include <cstring>

#include "platform/dao/connection.h"
#include "platform/runtime/basic.h"

namespace dao {

namespace {

// Thrown by requireCurrent, so every read of the current row fails with this text when the cursor
// is at BOF, at EOF or on a just-deleted row.
const QString kNoCurrent = QStringLiteral("No current record.");

// Coarse class of a column's declared type; convertForColumn chooses its conversion by it.
enum class Affinity { Text, Integer, Number, Date };

// Order matters: the DATE/TIME test runs first, so "DATETIME" is Date rather than Text. "INTEGER"
// gives Integer, "VARCHAR(50)" gives Text, an empty declared type (such as an expression column)
// gives Text, and anything else, such as "REAL" or "DECIMAL(10,2)", gives Number.
Affinity affinityOf(const QString& declType) {
    const QString t = declType.toUpper();
    if (t.contains(u"DATE") || t.contains(u"TIME")) return Affinity::Date;
    if (t.contains(u"INT")) return Affinity::Integer;
    if (t.contains(u"CHAR") || t.contains(u"CLOB") || t.contains(u"TEXT") || t.isEmpty()) return Affinity::Text;
    return Affinity::Number;   // NUMERIC, REAL, DOUBLE, DECIMAL ...
}

// Only one outer pair of brackets goes: " [Numar luni] " gives "Numar luni", while "[a].[b]" gives
// "a].[b", which fieldIndex then handles through its dot fallback.
QString bareName(const QString& name) {
    QString n = name.trimmed();
    if (n.size() >= 2 && n.front() == u'[' && n.back() == u']') n = n.mid(1, n.size() - 2);
    return n;
}

// Loads every row of a statement into the recordset's arrays.
struct Loader {
    // Columns before `from` are skipped (load passes 1 to drop the leading rowid of a table
    // query). All five vectors grow in step, so index i in each refers to the same column; sizes
    // uses the declared type just pushed, and an absent declared type is stored as an empty
    // string.
    static void columns(sqlite3_stmt* st, int from, QStringList& names, std::vector<QString>& lower,
                        std::vector<int>& sizes, std::vector<QString>& decl, std::vector<ColumnKind>& kinds) {
        const int n = sqlite3_column_count(st);
        for (int i = from; i < n; ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(st, i));
            const char* d = sqlite3_column_decltype(st, i);
            names << name;
            lower.push_back(name.toCaseFolded());
            decl.push_back(d ? QString::fromUtf8(d) : QString());
            sizes.push_back(sizeOfDeclType(decl.back()));
            kinds.push_back(kindOfDeclType(d));
        }
    }
};

}  // namespace

// ---- Field --------------------------------------------------------------------

QString Field::name() const { return rs_->names_[index_]; }

// The size comes from the declared type when loaded; convertForColumn uses a positive size as the
// text length limit.
int Field::size() const { return rs_->sizes_[static_cast<size_t>(index_)]; }

// While an add or edit is pending this reads the edit buffer, so values set but not yet written
// are visible; otherwise it reads the current row at offset pos_ * columns_ + index_, and throws
// when there is no current row.
QVariant Field::value() const {
    if (rs_->mode_ != Recordset::EditMode::None) return rs_->buffer_[static_cast<size_t>(index_)];
    rs_->requireCurrent();
    return rs_->cells_[static_cast<size_t>(rs_->pos_) * rs_->columns_ + index_];
}

QString Field::text() const { return textOf(value()); }

// A null gives an empty string; a date uses Basic's short form, a date-time adds a 24-hour time, a
// double uses Basic::generalNumber, and every other type uses QVariant's own text.
QString Field::textOf(const QVariant& v) {
    if (v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return Basic::shortDate(v.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return Basic::shortDate(dt.date()) + u' ' + dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    case QMetaType::Double:
        return Basic::generalNumber(v.toDouble());
    default:
        return v.toString();
    }
}

// ---- Recordset: reading and moving ------------------------------------------

Recordset::~Recordset() = default;

// pos_ runs from -1 (before the first row) to rows_ (after the last); an empty recordset is at
// both BOF and EOF.
bool Recordset::eof() const { return rows_ == 0 || pos_ >= rows_; }
bool Recordset::bof() const { return rows_ == 0 || pos_ < 0; }
int Recordset::recordCount() const { return rows_; }

// False right after remove even though pos_ is in range, because that slot now holds the row that
// followed the deleted one.
bool Recordset::hasCurrent() const { return !onDeleted_ && pos_ >= 0 && pos_ < rows_; }

void Recordset::requireCurrent() const {
    if (!hasCurrent()) throw Error(kNoCurrent);
}

int Recordset::absolutePosition() const { return hasCurrent() ? pos_ : -1; }

// Accepts only 0 to rows_ - 1 and drops any pending edit before moving.
void Recordset::setAbsolutePosition(int position) {
    if (position < 0 || position >= rows_) throw Error(QStringLiteral("Invalid argument."));
    cancelUpdate();
    pos_ = position;
    onDeleted_ = false;
}

// On an empty recordset pos_ becomes 0, which equals rows_, so eof() stays true.
void Recordset::moveFirst() {
    cancelUpdate();
    onDeleted_ = false;
    pos_ = 0;
}

// Also 0 when empty, leaving the recordset at EOF rather than at a negative position.
void Recordset::moveLast() {
    cancelUpdate();
    onDeleted_ = false;
    pos_ = rows_ == 0 ? 0 : rows_ - 1;
}

// Without a deleted row, pos_ stops at rows_ (EOF) and goes no further.
void Recordset::moveNext() {
    cancelUpdate();
    if (onDeleted_) {
        // The row after the deleted one has taken its place.
        onDeleted_ = false;
        return;
    }
    if (pos_ < rows_) ++pos_;
}

// Stops at -1 (BOF); clearing onDeleted_ means the row now in the deleted slot is skipped over
// backwards.
void Recordset::movePrevious() {
    cancelUpdate();
    onDeleted_ = false;
    if (pos_ >= 0) --pos_;
}

int Recordset::fieldCount() const { return columns_; }
QStringList Recordset::fieldNames() const { return names_; }

// An exact match of the case-folded bare name wins first; only then is the text after the last dot
// tried. For "[TInterval verificare].[Numar luni]", bareName yields no match, so the part "[Numar
// luni]" is stripped to "Numar luni" and matched. Returns -1 when neither pass matches.
int Recordset::fieldIndex(const QString& name) const {
    const QString key = bareName(name).toCaseFolded();
    for (int i = 0; i < columns_; ++i)
        if (lowerNames_[static_cast<size_t>(i)] == key) return i;
    // "tta.Denumire", "[TInterval verificare].[Numar luni]": the engine names
    // a joined column by its own name; the first of that name answers.
    const int dot = name.lastIndexOf(u'.');
    // Skips names where the dot is the first or last character, which have no table or column part
    // to split.
    if (dot > 0 && dot + 1 < name.size()) {
        const QString column = bareName(name.mid(dot + 1)).toCaseFolded();
        for (int i = 0; i < columns_; ++i)
            if (lowerNames_[static_cast<size_t>(i)] == column) return i;
    }
    return -1;
}

// Index-based access throws for any index outside 0 to columns_ - 1 instead of returning an
// invalid field.
Field Recordset::field(int index) const {
    if (index < 0 || index >= columns_)
        throw Error(QStringLiteral("Item not found in this collection: field %1.").arg(index));
    return Field(this, index);
}

// The name goes through fieldIndex, so brackets, case and a table prefix are all tolerated.
Field Recordset::field(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0) throw Error(QStringLiteral("Item not found in this collection: field '%1'.").arg(name));
    return Field(this, i);
}

// Reads any cached cell directly, without needing a current row and ignoring any pending edit
// buffer.
const QVariant& Recordset::valueAt(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
        throw Error(QStringLiteral("Invalid argument."));
    return cells_[static_cast<size_t>(row) * columns_ + column];
}

// ---- Finding --------------------------------------------------------------------

bool Recordset::findFirst(const std::function<bool(const Recordset&)>& predicate) {
    cancelUpdate();
    // The cursor is moved row by row so the predicate can read through field(); on failure the
    // saved position and deleted flag come back, leaving the cursor where it was, and noMatch_
    // records the outcome.
    const int saved = pos_;
    const bool savedDeleted = onDeleted_;
    onDeleted_ = false;
    for (pos_ = 0; pos_ < rows_; ++pos_) {
        if (predicate(*this)) {
            noMatch_ = false;
            return true;
        }
    }
    pos_ = saved;
    onDeleted_ = savedDeleted;
    noMatch_ = true;
    return false;
}

bool Recordset::findNext(const std::function<bool(const Recordset&)>& predicate) {
    cancelUpdate();
    const int saved = pos_;
    const bool savedDeleted = onDeleted_;
    // On a deleted row the search starts at pos_ itself, since that slot now holds the next row;
    // otherwise it starts after the current row. From BOF (pos_ -1) the search begins at row 0.
    const int start = onDeleted_ ? pos_ : pos_ + 1;
    onDeleted_ = false;
    for (pos_ = std::max(start, 0); pos_ < rows_; ++pos_) {
        if (predicate(*this)) {
            noMatch_ = false;
            return true;
        }
    }
    pos_ = saved;
    onDeleted_ = savedDeleted;
    noMatch_ = true;
    return false;
}

// The field is resolved once, so an unknown name throws before any row is visited; each row is
// then compared with jetEquals.
bool Recordset::findFirst(const QString& fieldName, const QVariant& value) {
    const int i = field(fieldName).index_;
    return findFirst([i, &value](const Recordset& rs) { return jetEquals(rs.field(i).value(), value); });
}

// ---- Changing rows ---------------------------------------------------------------

bool Recordset::updatable() const { return !table_.isEmpty(); }

// Only recordsets opened on a table have table_ set, so query recordsets always fail here; a
// closed connection fails too.
void Recordset::requireUpdatable(const char* what) const {
    if (table_.isEmpty())
        throw Error(QStringLiteral("Cannot %1: the recordset is not updatable.").arg(QLatin1String(what)));
    if (!conn_ || !conn_->isOpen()) throw Error(QStringLiteral("The database is closed."));
}

bool Recordset::editing() const { return mode_ != EditMode::None; }

// The buffer starts all null with nothing touched, so an immediate update inserts DEFAULT VALUES;
// the cursor does not move.
void Recordset::addNew() {
    requireUpdatable("add a record");
    mode_ = EditMode::Add;
    buffer_.assign(static_cast<size_t>(columns_), QVariant());
    touched_.assign(static_cast<size_t>(columns_), false);
}

// Copies the current row into the buffer so untouched columns still read their cached values
// during the edit.
void Recordset::edit() {
    requireUpdatable("edit the record");
    requireCurrent();
    mode_ = EditMode::Edit;
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(pos_) * columns_;
    buffer_.assign(first, first + columns_);
    touched_.assign(static_cast<size_t>(columns_), false);
}

// Called by every move and find, so moving away silently abandons unsaved changes.
void Recordset::cancelUpdate() {
    mode_ = EditMode::None;
    buffer_.clear();
    touched_.clear();
}

// A null or invalid value gives null for every column type. Text columns format dates, doubles and
// bools (true as "-1") and enforce the declared size: with size 10, a 12-character text throws
// TooLong. Date columns accept dates, date-times and parseable text; numeric columns accept bools,
// numbers and numeric text.
QVariant Recordset::convertForColumn(int index, const QVariant& value) const {
    const QString& decl = declTypes_[static_cast<size_t>(index)];
    const Affinity affinity = affinityOf(decl);
    const QString& name = names_[index];
    const auto mismatch = [&]() {
        return Error(QStringLiteral("Data type conversion error: '%1' does not fit field '%2'.")
                         .arg(value.toString(), name));
    };
    if (value.isNull() || !value.isValid()) return QVariant();
    const bool isText = value.typeId() == QMetaType::QString;
    switch (affinity) {
    case Affinity::Text: {
        QString text;
        if (value.typeId() == QMetaType::QDate) text = Basic::shortDate(value.toDate());
        else if (value.typeId() == QMetaType::Double) text = Basic::generalNumber(value.toDouble());
        else if (value.typeId() == QMetaType::Bool) text = value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
        else text = value.toString();
        const int size = sizes_[static_cast<size_t>(index)];
        if (size > 0 && text.size() > size)
            throw Error(QStringLiteral("The field '%1' is too small to accept the amount of data you attempted to "
                                       "add (%2 characters, at most %3).")
                            .arg(name)
                            .arg(text.size())
                            .arg(size),
                        Error::Kind::TooLong);
        return text;
    }
    case Affinity::Date: {
        // An invalid date is stored as null rather than rejected.
        if (value.typeId() == QMetaType::QDate) return value.toDate().isValid() ? value : QVariant();
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            if (!dt.isValid()) return QVariant();
            // A date-time exactly at midnight is kept as a plain date, so it compares and prints
            // like a date.
            return dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
        }
        if (isText) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty()) return QVariant();
            const QByteArray utf8 = text.toUtf8();
            // The stored date form is tried first, then Basic's general date parser; text neither
            // accepts throws.
            const QVariant stored = storedDateValue(utf8.constData(), utf8.size());
            if (stored.isValid()) return stored;
            const auto dt = Basic::readDateTime(text);
            if (!dt) throw mismatch();
            return dt->time() == QTime(0, 0) ? QVariant(dt->date()) : QVariant(*dt);
        }
        throw mismatch();
    }
    case Affinity::Integer:
    case Affinity::Number: {
        std::optional<double> number;
        // True becomes -1 and false 0, the same as the text form used for Text columns.
        if (value.typeId() == QMetaType::Bool) return value.toBool() ? -1 : 0;
        if (isText) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty()) return QVariant();
            number = Basic::readNumber(text);
            if (!number) {
                // A period as the decimal separator reads too.
                bool ok = false;
                const double x = text.toDouble(&ok);
                if (ok) number = x;
            }
        } else if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime) {
            // Dates are refused for numeric columns instead of being converted to a number.
            throw mismatch();
        } else {
            bool ok = false;
            const double x = value.toDouble(&ok);
            if (ok) number = x;
            // Integer inputs return directly, as int when within 32 bits and as qlonglong
            // otherwise, so they never pass through double and lose precision.
            if (ok && (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
                       value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::ULongLong)) {
                const qlonglong v = value.toLongLong();
                if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<int>(v);
                return v;
            }
        }
        // An unparsed text, NaN or infinity throws the conversion error.
        if (!number || !std::isfinite(*number)) throw mismatch();
        // Integer columns round through Basic::roundToInteger; Number columns keep whole values as
        // integers, so "3.0" gives int 3 while 3.25 stays a double, and 5000000000 gives a
        // qlonglong.
        if (affinity == Affinity::Integer || std::floor(*number) == *number) {
            const qint64 v = affinity == Affinity::Integer ? Basic::roundToInteger(*number)
                                                           : static_cast<qint64>(*number);
            if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<int>(v);
            return static_cast<qlonglong>(v);
        }
        return *number;
    }
    }
    return value;
}

// Marking the column touched is what makes update write it; untouched columns keep their stored
// values.
void Recordset::setValue(int index, const QVariant& value) {
    if (mode_ == EditMode::None) throw Error(QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    if (index < 0 || index >= columns_)
        throw Error(QStringLiteral("Item not found in this collection: field %1.").arg(index));
    buffer_[static_cast<size_t>(index)] = convertForColumn(index, value);
    touched_[static_cast<size_t>(index)] = true;
}

void Recordset::setValue(const QString& name, const QVariant& value) {
    const int i = fieldIndex(name);
    if (i < 0) throw Error(QStringLiteral("Item not found in this collection: field '%1'.").arg(name));
    setValue(i, value);
}

// Rereads a row by rowid so the cache holds what SQLite actually stored, including defaults. An
// empty vector means no such row; columns are read by position, matching the order load used after
// the leading rowid.
std::vector<QVariant> Recordset::readRow(qint64 rowid) const {
    Statement st(*conn_, QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(bracket(table_)));
    st.bind({rowid});
    std::vector<QVariant> row;
    if (!st.step()) return row;
    row.reserve(static_cast<size_t>(columns_));
    for (int i = 0; i < columns_; ++i)
        row.push_back(readColumn(st.get(), i, kindOfDeclType(sqlite3_column_decltype(st.get(), i))));
    return row;
}

// Only touched columns are written, in column order, with values bound positionally to the "?"
// marks.
void Recordset::update() {
    if (mode_ == EditMode::None) throw Error(QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    requireUpdatable("update");
    sqlite3* db = conn_->handle();
    QStringList columns, marks;
    QVariantList values;
    for (int i = 0; i < columns_; ++i) {
        if (!touched_[static_cast<size_t>(i)]) continue;
        columns << bracket(names_[i]);
        marks << QStringLiteral("?");
        values << buffer_[static_cast<size_t>(i)];
    }
    qint64 rowid = -1;
    // With no touched column the insert uses DEFAULT VALUES. The new row is appended at the end of
    // the cache, and a cursor that was at EOF is moved to the new EOF so it stays past the last
    // row.
    if (mode_ == EditMode::Add) {
        const QString sql = columns.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(bracket(table_))
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(bracket(table_), columns.join(u','), marks.join(u','));
        Statement st(*conn_, sql);
        st.bind(values);
        st.step();
        // The rowid of this connection's most recent insert, used both to read the row back and as
        // its cached rowid.
        rowid = sqlite3_last_insert_rowid(db);
        std::vector<QVariant> row = readRow(rowid);
        // When the reread finds nothing, the edit buffer stands in for the row.
        if (row.empty()) row = buffer_;
        const bool atEof = pos_ >= rows_;
        cells_.insert(cells_.end(), row.begin(), row.end());
        rowids_.push_back(rowid);
        ++rows_;
        if (atEof) pos_ = rows_;
    } else {
        // With no touched column no UPDATE runs, but the row is still reread and refreshed in the
        // cache.
        rowid = rowids_[static_cast<size_t>(pos_)];
        if (!columns.isEmpty()) {
            QStringList sets;
            for (const QString& c : columns) sets << c + QStringLiteral(" = ?");
            Statement st(*conn_,
                         QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(bracket(table_), sets.join(u',')));
            values << rowid;
            st.bind(values);
            st.step();
            // No changed row means the row is gone; this throws before cancelUpdate, so edit mode
            // and the buffer remain.
            if (sqlite3_changes(db) == 0) throw Error(QStringLiteral("Record is deleted."));
            // The single INTEGER primary key is the rowid, so changing it moves the row; the
            // reread must use the new value.
            if (keyColumn_ >= 0 && touched_[static_cast<size_t>(keyColumn_)])
                rowid = buffer_[static_cast<size_t>(keyColumn_)].toLongLong();
        }
        std::vector<QVariant> row = readRow(rowid);
        if (row.empty()) row = buffer_;
        // The reread row overwrites the cached row in place; the cursor stays on it.
        std::move(row.begin(), row.end(), cells_.begin() + static_cast<std::ptrdiff_t>(pos_) * columns_);
        rowids_[static_cast<size_t>(pos_)] = rowid;
    }
    // Edit mode ends only here, after a successful write.
    lastModified_ = rowid;
    cancelUpdate();
}

// The row is deleted by rowid and removed from the cache without moving pos_, which now addresses
// the following row (or rows_ when the last row went); onDeleted_ marks that there is no current
// row until the next move.
void Recordset::remove() {
    requireUpdatable("delete the record");
    requireCurrent();
    cancelUpdate();
    const qint64 rowid = rowids_[static_cast<size_t>(pos_)];
    Statement st(*conn_, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(bracket(table_)));
    st.bind({rowid});
    st.step();
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(pos_) * columns_;
    cells_.erase(first, first + columns_);
    rowids_.erase(rowids_.begin() + pos_);
    --rows_;
    onDeleted_ = true;
}

// A query recordset's bookmark is its position; a table recordset's is the row's rowid, so it
// survives inserts and deletes.
qint64 Recordset::bookmark() const {
    requireCurrent();
    return table_.isEmpty() ? pos_ : rowids_[static_cast<size_t>(pos_)];
}

// Positional bookmarks are range-checked; rowid bookmarks are searched in the cache, and an
// unknown one throws without moving the cursor.
void Recordset::setBookmark(qint64 bookmark) {
    cancelUpdate();
    if (table_.isEmpty()) {
        if (bookmark < 0 || bookmark >= rows_) throw Error(QStringLiteral("Not a valid bookmark."));
        pos_ = static_cast<int>(bookmark);
    } else {
        int found = -1;
        for (int i = rows_ - 1; i >= 0; --i)
            if (rowids_[static_cast<size_t>(i)] == bookmark) {
                found = i;
                break;
            }
        if (found < 0) throw Error(QStringLiteral("Not a valid bookmark."));
        pos_ = found;
    }
    onDeleted_ = false;
}

// ---- Opening -------------------------------------------------------------------

std::unique_ptr<Recordset> Database::openRecordset(const QString& tableNameOrSql, const QVariantList& params) {
    // A name of an existing table opens an updatable table recordset, which refuses parameters. A
    // saved query name without spaces is replaced by its SQL; the text is then translated, and
    // SELECT INTO is rejected. Query recordsets keep table_ empty, so they are read-only.
    const QString bare = bareName(tableNameOrSql);
    if (!bare.isEmpty() && tableExists(bare)) {
        if (!params.isEmpty()) throw Error(QStringLiteral("A table recordset takes no parameters."));
        return openTable(bare, QString(), {});
    }
    QString jet = tableNameOrSql;
    if (!bare.isEmpty() && !bare.contains(u' ') && queryDefNames().contains(bare, Qt::CaseInsensitive))
        jet = queryDef(bare).sql();
    const Translated t = translate(jet);
    if (!t.intoTable.isEmpty()) throw Error(QStringLiteral("Cannot open a recordset on a SELECT INTO statement."));
    std::unique_ptr<Recordset> rs(new Recordset);
    rs->conn_ = conn_;
    load(*rs, readLookupsByKey(conn_->handle(), t.sql), params, false);
    return rs;
}

// Checks that the table and column exist, then opens the table filtered to rows whose column
// equals value.
std::unique_ptr<Recordset> Database::openTableRows(const QString& table, const QString& column, const QVariant& value) {
    const QString bare = bareName(table);
    if (bare.isEmpty() || !tableExists(bare)) throw Error(QStringLiteral("Cannot find table '%1'.").arg(table));
    if (!fieldExists(bare, column))
        throw Error(QStringLiteral("Item not found in this collection: field '%1'.").arg(column));
    return openTable(bare, bareName(column), QVariantList{value});
}

// Needs an existing table; callers check this first.
std::unique_ptr<Recordset> Database::openTable(const QString& table, const QString& column, const QVariantList& params) {
    std::unique_ptr<Recordset> rs(new Recordset);
    rs->conn_ = conn_;
    // The table's own spelling of its name.
    Statement name(*conn_, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? "
                                          "COLLATE NOCASE"));
    name.bind({table});
    name.step();
    rs->table_ = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(name.get(), 0)));
    // The AutoNumber key, where the table has one, is the rowid itself.
    Statement pk(*conn_, QStringLiteral("SELECT cid, type FROM pragma_table_info(?) WHERE pk > 0"));
    pk.bind({rs->table_});
    int count = 0;
    int cid = -1;
    QString type;
    // Counts every primary key column; a composite key or a non-INTEGER key does not set
    // keyColumn_.
    while (pk.step()) {
        ++count;
        cid = sqlite3_column_int(pk.get(), 0);
        type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(pk.get(), 1)));
    }
    if (count == 1 && type.compare(u"INTEGER", Qt::CaseInsensitive) == 0) rs->keyColumn_ = cid;
    // A text compares as everywhere in the program; a number or a key as itself.
    const QString where =
        column.isEmpty() ? QString()
                         : QStringLiteral(" WHERE %1 = ?%2").arg(bracket(column), textOrderOf(rs->table_, column));
    // The rowid comes first so load can store it apart from the visible columns; ordering by rowid
    // keeps the cache in rowid order.
    load(*rs, QStringLiteral("SELECT rowid, * FROM %1%2 ORDER BY rowid").arg(bracket(rs->table_), where), params, true);
    return rs;
}

// Statements without result columns or ones that write are refused before any parameter is bound.
// In table mode column 0 holds the rowid and the visible columns are read at i + from; the cursor
// starts on the first row, or at EOF when there are none.
void Database::load(Recordset& rs, const QString& sql, const QVariantList& params, bool table) {
    Statement st(*conn_, sql);
    if (st.columnCount() == 0) throw Error(QStringLiteral("Cannot open a recordset on a statement that returns no rows."));
    if (!sqlite3_stmt_readonly(st.get()))
        throw Error(QStringLiteral("Cannot open a recordset on a statement that changes data."));
    st.bind(params);
    std::vector<ColumnKind> kinds;
    const int from = table ? 1 : 0;
    Loader::columns(st.get(), from, rs.names_, rs.lowerNames_, rs.sizes_, rs.declTypes_, kinds);
    const int cols = static_cast<int>(kinds.size());
    rs.columns_ = cols;
    sqlite3_stmt* s = st.get();
    while (st.step()) {
        if (table) rs.rowids_.push_back(sqlite3_column_int64(s, 0));
        for (int i = 0; i < cols; ++i) rs.cells_.push_back(readColumn(s, i + from, kinds[static_cast<size_t>(i)]));
        ++rs.rows_;
    }
    rs.pos_ = 0;
}

std::optional<quint32> Database::changeCounter() {
    // Through the connection's own open file: opening the file again here and
    // closing it would give up the locks SQLite holds on it (POSIX locks are
    // the process's, per file).
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(conn_->handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return std::nullopt;
    unsigned char header[28];
    if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK) return std::nullopt;
    if (!headerInRollbackMode(reinterpret_cast<const char*>(header))) return std::nullopt;
    // Bytes 24 to 27 of the header form a big-endian file change counter: bytes 00 00 01 02 give
    // 258. The value is returned only when headerInRollbackMode accepts the header.
    return static_cast<quint32>(header[24]) << 24 | static_cast<quint32>(header[25]) << 16 |
           static_cast<quint32>(header[26]) << 8 | static_cast<quint32>(header[27]);
}

qint64 Database::dataVersion() { return scalar(QStringLiteral("PRAGMA data_version")).toLongLong(); }

// Returns the change counter only when the connection is open, not nested (depth 0) and in
// autocommit mode. It opens its own read transaction and reads the counter only if data_version
// still equals the given value, that is, if no other connection has committed since the caller
// took it.
std::optional<quint32> Database::changeCounterOfOwnCommit(qint64 dataVersion) noexcept {
    if (!conn_ || !conn_->isOpen() || conn_->depth != 0) return std::nullopt;
    sqlite3* h = conn_->handle();
    if (!sqlite3_get_autocommit(h) || sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return std::nullopt;
    // The pragma takes the read lock, held until the end of this transaction:
    // no commit of another connection is under way while the header is read.
    std::optional<quint32> counter;
    try {
        if (this->dataVersion() == dataVersion) counter = changeCounter();
    } catch (const Error&) {
        // Any Error thrown while reading gives no counter instead of escaping this noexcept
        // function.
        counter.reset();
    }
    // Rolls back the read transaction only if it is still open, returning the connection to
    // autocommit.
    if (!sqlite3_get_autocommit(h)) sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    return counter;
}

}  // namespace dao
