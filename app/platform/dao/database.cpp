#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dao/connection.h"

namespace dao {

// ---- Errors and quoting -----------------------------------------------------

Error::Error(const QString& detail, Kind kind)
    : std::runtime_error(detail.toStdString()), detail_(detail), kind_(kind) {}

QString Error::message() const { return explain(kind_, detail_, file_); }

QString Error::technical() const { return kind_ == Kind::Text ? QString() : detail_; }

bool Error::operational() const { return kind_ != Kind::Failed && kind_ != Kind::Text; }

namespace {
int busyTimeoutMs = 5000;
}

int busyTimeout() { return busyTimeoutMs; }
void setBusyTimeout(int milliseconds) { busyTimeoutMs = milliseconds < 0 ? 0 : milliseconds; }

QString quote(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'\'';
    for (QChar c : text) {
        if (c == u'\'') out += u'\'';
        out += c;
    }
    out += u'\'';
    return out;
}

QString dateLiteral(const QDate& date) {
    if (!date.isValid()) return QString();
    return QStringLiteral("#%1/%2/%3#").arg(date.month()).arg(date.day()).arg(date.year());
}

QString bracket(const QString& name) {
    if (name.isEmpty() || name.contains(u']') || name.contains(u'['))
        throw Error(QStringLiteral("Invalid name '%1'.").arg(name));
    return u'[' + name + u']';
}

// ---- Values -------------------------------------------------------------------

namespace {

inline bool digitsAt(const char* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i] < '0' || p[i] > '9') return false;
    return true;
}

inline int numberAt(const char* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (p[i] - '0');
    return v;
}

}  // namespace

bool parseStoredDate(const char* p, int len, StoredParts& s) {
    // YYYY-MM-DD or YYYY-MM-DD HH:MM:SS (a "T" also separates them)
    if (!p || (len != 10 && len != 19)) return false;
    if (!digitsAt(p, 4) || p[4] != '-' || !digitsAt(p + 5, 2) || p[7] != '-' || !digitsAt(p + 8, 2)) return false;
    s.year = numberAt(p, 4);
    s.month = numberAt(p + 5, 2);
    s.day = numberAt(p + 8, 2);
    if (!QDate::isValid(s.year, s.month, s.day)) return false;
    s.hasTime = len == 19;
    if (!s.hasTime) {
        s.hour = s.minute = s.second = 0;
        return true;
    }
    if ((p[10] != ' ' && p[10] != 'T') || !digitsAt(p + 11, 2) || p[13] != ':' || !digitsAt(p + 14, 2) ||
        p[16] != ':' || !digitsAt(p + 17, 2))
        return false;
    s.hour = numberAt(p + 11, 2);
    s.minute = numberAt(p + 14, 2);
    s.second = numberAt(p + 17, 2);
    return QTime::isValid(s.hour, s.minute, s.second);
}

QVariant storedDateValue(const char* p, int len) {
    StoredParts s;
    if (!parseStoredDate(p, len, s)) return {};
    const QDate d(s.year, s.month, s.day);
    if (!s.hasTime) return d;
    return QDateTime(d, QTime(s.hour, s.minute, s.second));
}

int writeStoredDate(char* out, const QDate& date, int secondsOfDay) {
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    if (y < 0 || y > 9999) return std::snprintf(out, 20, "%d", y);  // never written: callers keep 100..9999
    const auto two = [](char* p, int v) {
        p[0] = static_cast<char>('0' + v / 10);
        p[1] = static_cast<char>('0' + v % 10);
    };
    two(out, y / 100);
    two(out + 2, y % 100);
    out[4] = '-';
    two(out + 5, m);
    out[7] = '-';
    two(out + 8, d);
    if (secondsOfDay == 0) {
        out[10] = '\0';
        return 10;
    }
    out[10] = ' ';
    two(out + 11, secondsOfDay / 3600);
    out[13] = ':';
    two(out + 14, secondsOfDay / 60 % 60);
    out[16] = ':';
    two(out + 17, secondsOfDay % 60);
    out[19] = '\0';
    return 19;
}

QString storedDate(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

QString storedDateTime(const QDateTime& moment) {
    const QTime t = moment.time();
    if (t.hour() == 0 && t.minute() == 0 && t.second() == 0) return storedDate(moment.date());
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

ColumnKind kindOfDeclType(const char* declType) {
    if (!declType) return ColumnKind::Guess;
    // "DATE", "DATETIME", "TIMESTAMP"
    for (const char* p = declType; *p; ++p) {
        const char c = static_cast<char>(*p & ~0x20);
        if ((c == 'D' && strncasecmp(p, "DATE", 4) == 0) || (c == 'T' && strncasecmp(p, "TIME", 4) == 0))
            return ColumnKind::Date;
    }
    return ColumnKind::Plain;
}

bool hasTextAffinity(const QString& declType) {
    // SQLite's rule: INT first (integer), then CHAR, CLOB or TEXT.
    const QString type = declType.toUpper();
    return !type.contains(u"INT") && (type.contains(u"CHAR") || type.contains(u"CLOB") || type.contains(u"TEXT"));
}

int sizeOfDeclType(const QString& declType) {
    const int open = declType.indexOf(u'(');
    if (open < 0) return 0;
    const int close = declType.indexOf(u')', open);
    bool ok = false;
    const int n = declType.mid(open + 1, (close < 0 ? declType.size() : close) - open - 1).trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

QVariant readColumn(sqlite3_stmt* stmt, int i, ColumnKind kind) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(stmt, i);
        if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<int>(v);
        return static_cast<qlonglong>(v);
    }
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, i);
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        return QByteArray(p, sqlite3_column_bytes(stmt, i));
    }
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        const int len = sqlite3_column_bytes(stmt, i);
        if (kind != ColumnKind::Plain && (len == 10 || len == 19)) {
            QVariant d = storedDateValue(p, len);
            if (d.isValid()) return d;
        }
        return QString::fromUtf8(p, len);
    }
    }
}

int bindValue(sqlite3_stmt* stmt, int index, const QVariant& value) {
    if (value.isNull() || !value.isValid()) return sqlite3_bind_null(stmt, index);
    const auto bindText = [&](const QString& s) {
        const QByteArray utf8 = s.toUtf8();
        return sqlite3_bind_text(stmt, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
    };
    switch (value.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, value.toBool() ? -1 : 0);
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        if (!date.isValid()) return sqlite3_bind_null(stmt, index);
        // The stored form written straight into bytes (a row of a long write
        // binds two dates): the same text as storedDate() for the years 1 to 9999.
        static const qint64 first = QDate(1, 1, 1).toJulianDay();
        static const qint64 last = QDate(9999, 12, 31).toJulianDay();
        if (date.toJulianDay() < first || date.toJulianDay() > last) return bindText(storedDate(date));
        char text[20];
        return sqlite3_bind_text(stmt, index, text, writeStoredDate(text, date, 0), SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? bindText(storedDateTime(value.toDateTime()))
                                            : sqlite3_bind_null(stmt, index);
    case QMetaType::QTime:
        return bindText(QStringLiteral("1899-12-30 ") + value.toTime().toString(QStringLiteral("HH:mm:ss")));
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        return sqlite3_bind_blob(stmt, index, b.constData(), b.size(), SQLITE_TRANSIENT);
    }
    default:
        return bindText(value.toString());
    }
}

// ---- Connection and statements ------------------------------------------------

void Connection::close() {
    for (const Kept& k : kept_) sqlite3_finalize(k.stmt);
    kept_.clear();
    for (sqlite3_stmt* stmt : prepared_) sqlite3_finalize(stmt);
    prepared_.clear();
    if (db_) {
        closeHandle(db_);
        db_ = nullptr;
    }
    depth = 0;
}

sqlite3_stmt* Connection::takeKept(const QString& jetSql) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->jetSql != jetSql) continue;
        sqlite3_stmt* stmt = it->stmt;
        kept_.erase(it);
        return stmt;
    }
    return nullptr;
}

void Connection::keep(const QString& jetSql, sqlite3_stmt* stmt) {
    constexpr size_t kKept = 8;
    if (kept_.size() >= kKept) {
        sqlite3_finalize(kept_.front().stmt);
        kept_.erase(kept_.begin());
    }
    kept_.push_back({jetSql, stmt});
}

void Connection::finalise(sqlite3_stmt* stmt) {
    const auto it = std::find(prepared_.begin(), prepared_.end(), stmt);
    if (it == prepared_.end()) return;  // finalised by close()
    prepared_.erase(it);
    sqlite3_finalize(stmt);
}

sqlite3* Connection::handle() const {
    if (!db_) throw Error(QStringLiteral("The database '%1' is closed.").arg(path_));
    return db_;
}

QString Connection::lastMessage() const {
    return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("The database is closed.");
}

void Connection::fail() const {
    if (!db_) throw Error(lastMessage());
    throw engineError(db_);
}

void Connection::confirmSaved() const {
    // SQLite's own look: whether the path still leads to the file this
    // connection has open (the same inode), as it looks before a write.
    int moved = 0;
    if (!db_ || sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || !moved) return;
    // A look that failed for a moment (a disk or network error) says
    // "moved" too: looked at again, a path that leads to this file after
    // all leaves the change saved, one whose status cannot be read leaves it
    // unconfirmed.
    const QByteArray path = QFile::encodeName(path_);
    int error = 0;
    switch (placeOfFile(db_, path.constData(), &error)) {
    case FilePlace::Same:
        return;
    case FilePlace::Unknown:
        throw Error(QStringLiteral("The change was written, but whether the database '%1' is still the file written "
                                   "could not be checked: %2.")
                        .arg(QDir::toNativeSeparators(path_), QString::fromLocal8Bit(std::strerror(error))),
                    Error::Kind::Unconfirmed);
    case FilePlace::Other:
        break;
    }
    throw Error(QStringLiteral("The change was written into a file that is no longer the database '%1': another "
                               "program moved, deleted or replaced it meanwhile.")
                    .arg(QDir::toNativeSeparators(path_)),
                Error::Kind::NotSaved);
}

Statement::Statement(const Connection& conn, const QString& sqliteSql) : conn_(conn) {
    const QByteArray utf8 = sqliteSql.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(conn.handle(), utf8.constData(), utf8.size(), &stmt_, &tail) != SQLITE_OK)
        conn.fail();
    if (!stmt_) throw Error(QStringLiteral("Invalid SQL statement: nothing to run."));
    for (const char* p = tail; p && p < utf8.constData() + utf8.size(); ++p) {
        if (*p != ';' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            throw Error(QStringLiteral("Characters found after end of SQL statement."));
        }
    }
    watchStatement(conn.handle(), utf8.constData());
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

namespace {
std::atomic<StatementWatch> statementWatch{nullptr};
}  // namespace

void setStatementWatch(StatementWatch watch) { statementWatch = watch; }

void watchStatement(sqlite3* db, const char* sql) {
    if (const StatementWatch watch = statementWatch.load()) watch(db, sql);
}

sqlite3_stmt* Statement::release() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    sqlite3_stmt* s = stmt_;
    stmt_ = nullptr;
    return s;
}

void Statement::bind(const QVariantList& params) {
    const int expected = sqlite3_bind_parameter_count(stmt_);
    if (expected != params.size())
        throw Error(QStringLiteral("The statement has %1 parameter(s) and %2 value(s) were given.")
                        .arg(expected)
                        .arg(params.size()));
    for (int i = 0; i < params.size(); ++i)
        if (bindValue(stmt_, i + 1, params[i]) != SQLITE_OK) conn_.fail();
}

bool stepStatement(const Connection& conn, sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
        // A change made outside a transaction has just been committed: it is
        // done only once it is in the file at the database's path.
        if (!sqlite3_stmt_readonly(stmt) && sqlite3_get_autocommit(conn.handle())) conn.confirmSaved();
        return false;
    }
    // The engine's message for the failure, not the generic one of step().
    sqlite3_reset(stmt);
    conn.fail();
}

// ---- Transactions -------------------------------------------------------------

namespace {

void runPlain(const Connection& conn, const char* sql) {
    if (sqlite3_exec(conn.handle(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw engineError(conn.handle());
}

QByteArray savepointName(int depth) { return "dao_sp" + QByteArray::number(depth); }

}  // namespace

Transaction::Transaction(std::shared_ptr<Connection> conn, int depth)
    : conn_(std::move(conn)), depth_(depth), active_(true) {}

Transaction::Transaction(Transaction&& other) noexcept
    : conn_(std::move(other.conn_)), depth_(other.depth_), active_(other.active_) {
    other.active_ = false;
}

Transaction::~Transaction() {
    if (!active_) return;
    try {
        rollback();
    } catch (...) {
        // The connection went away; there is nothing left to undo.
    }
}

void Transaction::commit() {
    if (!active_) throw Error(QStringLiteral("The transaction is no longer open."));
    if (conn_->depth != depth_ + 1) throw Error(QStringLiteral("An inner transaction is still open."));
    if (depth_ == 0)
        runPlain(*conn_, "COMMIT");
    else
        runPlain(*conn_, ("RELEASE " + savepointName(depth_)).constData());
    active_ = false;
    conn_->depth = depth_;
    if (depth_ == 0) conn_->confirmSaved();
}

void Transaction::rollback() {
    if (!active_) return;
    active_ = false;
    if (!conn_->isOpen()) return;
    conn_->depth = depth_;
    if (depth_ == 0) {
        if (!sqlite3_get_autocommit(conn_->handle())) runPlain(*conn_, "ROLLBACK");
    } else {
        const QByteArray name = savepointName(depth_);
        runPlain(*conn_, ("ROLLBACK TO " + name + "; RELEASE " + name).constData());
    }
}

// ---- Database -----------------------------------------------------------------

namespace {

// The first bytes of the file, read through the engine's own handle of it:
// a descriptor of our own, closed again, would drop the locks the engine
// holds on the file for this program's other connections.
enum class Header { Database, Other, Unreadable };

// What the file's first bytes are. A file shorter than the header is no
// database; one whose bytes the disk cannot give is not known to be anything.
Header headerOf(sqlite3* db) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return Header::Unreadable;
    char header[16] = {};
    const int rc = file->pMethods->xRead(file, header, sizeof header, 0);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return Header::Unreadable;
    return rc == SQLITE_OK && isDatabaseHeader(header) ? Header::Database : Header::Other;
}

}  // namespace

bool journalModeIsWal(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        wal = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal") == 0;
    sqlite3_finalize(st);
    return wal;
}

sqlite3* openHandle(const QString& path, bool readOnly, bool oneThread) {
    useDiskErrorVfs();
    // The failures of this opening are read from what fails from here on:
    // one met earlier (another file's, another operation's) is none of its.
    clearSystemFailure();
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    const QByteArray name = QFile::encodeName(info.absoluteFilePath());
    // The file's status: a file that is not there is missing, but a status
    // the disk cannot give (EIO, a network drive gone for a moment) is a
    // disk error, not a missing file.
    struct stat st {};
    if (path.isEmpty()) throw fileError(ENOENT, path);
    if (::stat(name.constData(), &st) != 0) throw fileError(errno, path);
    if (!S_ISREG(st.st_mode)) throw fileError(S_ISDIR(st.st_mode) ? EISDIR : ENODEV, path);
    const auto openEngine = [&](int flags) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(name.constData(), &db, flags, nullptr) != SQLITE_OK) {
            Error e = engineError(db, QStringLiteral("Could not open database '%1': ").arg(shown));
            if (e.file().isEmpty()) e.onFile(info.absoluteFilePath());
            sqlite3_close_v2(db);
            throw e;
        }
        return db;
    };
    // A file that is no database is left as it is, with nothing beside it.
    {
        sqlite3* probe = openEngine(SQLITE_OPEN_READONLY);
        const Header header = headerOf(probe);
        sqlite3_close_v2(probe);
        if (header == Header::Unreadable)
            throw Error(QStringLiteral("Could not read the header of database '%1': disk I/O error.").arg(shown),
                        Error::Kind::Io)
                .onFile(info.absoluteFilePath());
        if (header == Header::Other)
            throw Error(QStringLiteral("Unrecognized database format '%1'.").arg(shown), Error::Kind::Damaged)
                .onFile(info.absoluteFilePath());
    }
    // The file is held in use before the engine opens it for work, so that
    // a handle never stays on a file that another copy replaced meanwhile.
    const QString hold = takeHold(info.absoluteFilePath());
    sqlite3* db = nullptr;
    try {
        db = openEngine((readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | (oneThread ? SQLITE_OPEN_NOMUTEX : 0));
    } catch (const Error&) {
        releaseHold(hold);
        throw;
    }
    sqlite3_busy_timeout(db, busyTimeout());
    // A long read of the file takes its pages where the layer's file system
    // read them ahead (that file system never maps the file into memory):
    // any limit turns it on.
    sqlite3_exec(db, "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
    tieHold(db, hold);
    return db;
}

std::unique_ptr<Database> Database::open(const QString& path) { return openWith(path, false); }

std::unique_ptr<Database> Database::openReadOnly(const QString& path) { return openWith(path, true); }

std::unique_ptr<Database> Database::openWith(const QString& path, bool readOnly) {
    const QString full = QFileInfo(path).absoluteFilePath();
    const QString shown = QDir::toNativeSeparators(full);
    auto conn = std::make_shared<Connection>(full);
    conn->attach(openHandle(path, readOnly, true));
    sqlite3* db = conn->handle();
    sqlite3_extended_result_codes(db, 0);
    registerJetFunctions(db);
    try {
        // One whole file, unless another program keeps it in WAL mode: the
        // mode is that program's to keep, and this connection then works
        // through the WAL as every other does.
        // The failure is read before the look at the mode, which runs a
        // statement of its own and so clears the connection's error.
        if (!readOnly && sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            const Error failure = engineError(db);
            if (failure.kind() != Error::Kind::Busy || !journalModeIsWal(db)) throw failure;
        }
        // Reading the schema shows at once whether the file is a sound database.
        runPlain(*conn, "SELECT count(*) FROM sqlite_master;");
    } catch (const Error& e) {
        conn->close();
        // Only a file the engine cannot read as a database is of an
        // unrecognized format; one that another program holds is busy.
        if (e.kind() == Error::Kind::Damaged)
            throw Error(QStringLiteral("Unrecognized database format '%1': %2").arg(shown, e.detail()), e.kind());
        throw Error(QStringLiteral("Could not open database '%1': %2").arg(shown, e.detail()), e.kind());
    }
    std::unique_ptr<Database> database(new Database);
    database->conn_ = std::move(conn);
    return database;
}

Database::~Database() { close(); }

QString Database::path() const { return conn_ ? conn_->path() : QString(); }
bool Database::isOpen() const { return conn_ && conn_->isOpen(); }
void Database::close() {
    if (conn_) conn_->close();
}

namespace {
// INSERT, UPDATE or DELETE: worth keeping prepared for the next call.
bool changesRows(const QString& sqliteSql) {
    const QString head = sqliteSql.trimmed().left(6).toUpper();
    return head == u"INSERT" || head == u"UPDATE" || head == u"DELETE";
}
}  // namespace

int Database::execute(const QString& jetSql, const QVariantList& params) {
    sqlite3* db = conn_->handle();
    const auto run = [&](Statement& st) {
        st.bind(params);
        const sqlite3_int64 before = sqlite3_total_changes64(db);
        while (st.step()) {
        }
        return static_cast<int>(sqlite3_total_changes64(db) - before);
    };
    // The same statement again with other values (the rows of a run of
    // automatic planning): translated and prepared once.
    if (sqlite3_stmt* kept = conn_->takeKept(jetSql)) {
        Statement st(*conn_, kept);
        const int changed = run(st);
        conn_->keep(jetSql, st.release());
        return changed;
    }
    const Translated t = translate(jetSql);
    if (!t.intoTable.isEmpty()) return selectInto(t.intoTable, t.sql, params, false);
    Statement st(*conn_, t.sql);
    const int changed = run(st);
    if (changesRows(t.sql)) conn_->keep(jetSql, st.release());
    return changed;
}

std::unique_ptr<PreparedStatement> Database::prepare(const QString& jetSql) {
    const Translated t = translate(jetSql);
    if (!t.intoTable.isEmpty()) throw Error(QStringLiteral("Invalid operation."));
    Statement st(*conn_, t.sql);
    std::unique_ptr<PreparedStatement> p(new PreparedStatement);
    for (int i = 0; i < st.columnCount(); ++i)
        p->kinds_.push_back(static_cast<int>(kindOfDeclType(sqlite3_column_decltype(st.get(), i))));
    p->texts_.resize(static_cast<size_t>(sqlite3_bind_parameter_count(st.get())) + 1);
    p->conn_ = conn_;
    p->stmt_ = st.release();
    conn_->adopt(p->stmt_);
    return p;
}

PreparedStatement::~PreparedStatement() {
    if (conn_) conn_->finalise(stmt_);
}

void PreparedStatement::bind(int index, const QVariant& value) {
    conn_->handle();  // throws once the database is closed
    if (bindValue(stmt_, index, value) != SQLITE_OK) conn_->fail();
    if (index > 0 && static_cast<size_t>(index) < texts_.size()) texts_[static_cast<size_t>(index)] = QByteArray();
}

void PreparedStatement::bindText(int index, const QByteArray& utf8) {
    conn_->handle();
    // The bytes stay here while the engine reads them in place: until the
    // index is bound again, or the statement goes. An index the statement
    // lacks is the engine's to refuse.
    const bool known = index >= 1 && static_cast<size_t>(index) < texts_.size();
    const QByteArray& kept = known ? (texts_[static_cast<size_t>(index)] = utf8) : utf8;
    if (sqlite3_bind_text(stmt_, index, kept.constData(), static_cast<int>(kept.size()), SQLITE_STATIC) != SQLITE_OK)
        conn_->fail();
}

int PreparedStatement::execute() {
    sqlite3* db = conn_->handle();
    const sqlite3_int64 before = sqlite3_total_changes64(db);
    while (stepStatement(*conn_, stmt_)) {
    }
    sqlite3_reset(stmt_);
    return static_cast<int>(sqlite3_total_changes64(db) - before);
}

void PreparedStatement::bind(const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i) bind(i + 1, values[i]);
}

bool PreparedStatement::next() {
    conn_->handle();
    if (stepStatement(*conn_, stmt_)) return true;
    sqlite3_reset(stmt_);
    return false;
}

void PreparedStatement::requireColumn(int column) const {
    conn_->handle();
    if (column < 0 || static_cast<size_t>(column) >= kinds_.size())
        throw Error(QStringLiteral("Item not found in this collection: field %1.").arg(column));
}

QVariant PreparedStatement::value(int column) const {
    requireColumn(column);
    return readColumn(stmt_, column, static_cast<ColumnKind>(kinds_[static_cast<size_t>(column)]));
}

QByteArrayView PreparedStatement::text(int column) const {
    requireColumn(column);
    const int type = sqlite3_column_type(stmt_, column);
    if (type == SQLITE_NULL) return {};
    // A blob's bytes as they are: asking SQLite for them as text would copy
    // each to add the end of a C string.
    const auto* p = reinterpret_cast<const char*>(type == SQLITE_BLOB ? sqlite3_column_blob(stmt_, column)
                                                                       : sqlite3_column_text(stmt_, column));
    return p ? QByteArrayView(p, sqlite3_column_bytes(stmt_, column)) : QByteArrayView("", 0);
}

qint64 PreparedStatement::integer(int column) const {
    requireColumn(column);
    return sqlite3_column_int64(stmt_, column);
}

int Database::executeIntoTemporary(const QString& jetSql, const QVariantList& params) {
    const Translated t = translate(jetSql);
    if (t.intoTable.isEmpty()) throw Error(QStringLiteral("Syntax error in SELECT INTO statement."));
    return selectInto(t.intoTable, t.sql, params, true);
}

// SELECT ... INTO: a new table with the columns, declared types and text
// comparison of what the query gives, then its rows; all or nothing. A
// temporary one lives in the connection's own schema: making it writes
// nothing to the file and waits for no other connection.
int Database::selectInto(const QString& table, const QString& select, const QVariantList& params, bool temporary) {
    sqlite3* db = conn_->handle();
    if (temporary ? temporaryTableExists(table) : tableExists(table))
        throw Error(QStringLiteral("Table '%1' already exists.").arg(table));
    Statement query(*conn_, select);
    if (query.columnCount() == 0) throw Error(QStringLiteral("Syntax error in SELECT INTO statement."));
    QStringList columns;
    for (int i = 0; i < query.columnCount(); ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(query.get(), i));
        const QString decl = QString::fromUtf8(sqlite3_column_decltype(query.get(), i));
        const QString upper = decl.toUpper();
        const bool numeric = upper.contains(u"INT") || upper.contains(u"NUM") || upper.contains(u"REAL") ||
                             upper.contains(u"FLOA") || upper.contains(u"DOUB") || upper.contains(u"DEC");
        // An expression the statement did not name gets the engine's ExprN name.
        const bool nameable = !name.isEmpty() && !name.contains(u'[') && !name.contains(u']');
        QString column = bracket(nameable ? name : QStringLiteral("Expr%1").arg(1000 + i));
        if (!decl.isEmpty()) column += u' ' + decl;
        // Text compares without regard to case, as in every table of the
        // file: a table of the file under SQLite's NOCASE, which every tool
        // has; a table of the connection alone, which no tool ever sees,
        // under the program's own order, so that statements on it compare
        // its texts as the program does without asking.
        if (!numeric && kindOfDeclType(decl.toUtf8().constData()) != ColumnKind::Date)
            column += temporary ? QStringLiteral(" COLLATE ") + QLatin1String(kTextOrderCollation)
                                : QStringLiteral(" COLLATE NOCASE");
        columns << column;
    }
    const QString target = temporary ? QStringLiteral("temp.") + bracket(table) : bracket(table);
    const auto fill = [&] {
        {
            Statement create(*conn_, QStringLiteral("CREATE %1TABLE %2 (%3)")
                                         .arg(temporary ? QStringLiteral("TEMP ") : QString(), target,
                                              columns.join(QStringLiteral(", "))));
            create.step();
        }
        Statement insert(*conn_, QStringLiteral("INSERT INTO %1 %2").arg(target, select));
        insert.bind(params);
        const sqlite3_int64 before = sqlite3_total_changes64(db);
        while (insert.step()) {
        }
        return static_cast<int>(sqlite3_total_changes64(db) - before);
    };
    if (!temporary) {
        Transaction tx = begin();
        const int added = fill();
        tx.commit();
        return added;
    }
    try {
        return fill();
    } catch (const Error&) {
        runPlain(*conn_, ("DROP TABLE IF EXISTS " + target.toUtf8()).constData());
        throw;
    }
}

QVariant Database::scalar(const QString& jetSql, const QVariantList& params) {
    const Translated t = translate(jetSql);
    if (!t.intoTable.isEmpty()) throw Error(QStringLiteral("Invalid operation."));
    Statement st(*conn_, t.sql);
    st.bind(params);
    if (st.columnCount() == 0 || !st.step()) return {};
    return readColumn(st.get(), 0, kindOfDeclType(sqlite3_column_decltype(st.get(), 0)));
}

QueryDef Database::queryDef(const QString& name) {
    const QString bare = name.trimmed();
    if (!tableExists(QStringLiteral("QueryDefs")))
        throw Error(QStringLiteral("Item not found in this collection: query '%1'.").arg(bare));
    Statement st(*conn_, QStringLiteral("SELECT Name, SQL FROM QueryDefs WHERE Name = ? COLLATE TARVEX"));
    st.bind({bare});
    if (!st.step()) throw Error(QStringLiteral("Item not found in this collection: query '%1'.").arg(bare));
    QueryDef def;
    def.name_ = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    def.sql_ = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)),
                                 sqlite3_column_bytes(st.get(), 1));
    return def;
}

QStringList Database::queryDefNames() {
    QStringList names;
    if (!tableExists(QStringLiteral("QueryDefs"))) return names;
    Statement st(*conn_, QStringLiteral("SELECT Name FROM QueryDefs ORDER BY Name COLLATE TARVEX"));
    while (st.step()) names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    return names;
}

namespace {

QString bareName(const QString& name) {
    QString n = name.trimmed();
    if (n.size() >= 2 && n.front() == u'[' && n.back() == u']') n = n.mid(1, n.size() - 2);
    return n;
}

}  // namespace

// Names of tables compare as SQLite compares names (ASCII letters without
// regard to case): its own NOCASE.
bool Database::tableExists(const QString& name) {
    Statement st(*conn_, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE "
                                        "UNION ALL SELECT 1 FROM sqlite_temp_master WHERE type = 'table' "
                                        "AND name = ?1 COLLATE NOCASE"));
    st.bind({bareName(name)});
    return st.step();
}

bool Database::temporaryTableExists(const QString& name) {
    Statement st(*conn_,
                 QStringLiteral("SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    st.bind({bareName(name)});
    return st.step();
}

QStringList Database::tableNames() {
    QStringList names;
    Statement st(*conn_, QStringLiteral("SELECT name FROM (SELECT name, type FROM sqlite_master UNION ALL "
                                        "SELECT name, type FROM sqlite_temp_master) WHERE type = 'table' "
                                        "AND substr(name, 1, 7) <> 'sqlite_' AND name <> 'QueryDefs' COLLATE NOCASE "
                                        "ORDER BY name COLLATE NOCASE"));
    while (st.step()) names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    return names;
}

QStringList Database::fieldNames(const QString& table) {
    const QString bare = bareName(table);
    if (!tableExists(bare)) throw Error(QStringLiteral("The table '%1' does not exist.").arg(bare));
    QStringList names;
    Statement st(*conn_, QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"));
    st.bind({bare});
    while (st.step()) names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    return names;
}

bool Database::fieldExists(const QString& table, const QString& field) {
    if (!tableExists(table)) return false;
    const QString bare = bareName(field);
    for (const QString& f : fieldNames(table))
        if (compareNoCase(f, bare) == 0) return true;
    return false;
}

bool Database::fieldIsText(const QString& table, const QString& field) {
    const QString bare = bareName(table);
    if (!tableExists(bare)) return false;
    Statement st(*conn_, QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
    st.bind({bare});
    while (st.step()) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
        if (compareNoCase(name, bareName(field)) != 0) continue;
        return hasTextAffinity(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1))));
    }
    return false;
}

QString Database::textOrderOf(const QString& table, const QString& field) {
    return fieldIsText(table, field) ? QStringLiteral(" COLLATE ") + QLatin1String(kTextOrderCollation) : QString();
}

namespace {

// The code of a failure SQLite's check tells among its findings, a page it
// could not get ("... unable to get the page. error code=266"); 0 when the
// finding names none.
int codeInFinding(const QString& finding) {
    static const QLatin1String mark("error code=");
    const qsizetype at = finding.indexOf(mark);
    if (at < 0) return 0;
    qsizetype end = at + mark.size();
    while (end < finding.size() && finding[end].isDigit()) ++end;
    return finding.mid(at + mark.size(), end - at - mark.size()).toInt();
}

bool damageCode(int code) { return (code & 0xFF) == SQLITE_CORRUPT || (code & 0xFF) == SQLITE_NOTADB; }

// What a check of the file at `path` comes to: its findings, or the failure
// that stopped it (`stopped`). The check read the file; damage is told only
// where nothing failed to be read. A page it could not get for another
// cause than damage (a finding with an I/O error's code), a call of the
// layer's file system that failed while it ran (`during`: a read the disk
// failed, say), or a failure that stopped it for another cause, is no
// finding about the file: thrown as the failure to read it (a disk or
// network error unless it says otherwise), naming the file. A check that
// finds the file sound is sound. True when sound; `message` gets the
// findings ("ok").
bool readCheck(const QString& path, const QStringList& findings, const std::optional<Error>& stopped,
               const SystemFailure& during, QString* message) {
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const QString said = stopped ? stopped->detail() : findings.join(u'\n');
    const auto unread = [&](Error::Kind kind, const QString& why) {
        Error e(QStringLiteral("Could not read the database '%1' to check it: %2 (%3)").arg(shown, why, said), kind);
        return e.onFile(path);
    };
    const bool sound = !stopped && findings.size() == 1 && findings.front() == u"ok";
    if (!sound && during.call != SystemCall::None && during.error != 0) {
        const Error::Kind kind = during.error == ENOMEM ? Error::Kind::Failed
                                 : during.error == ENOSPC || during.error == EDQUOT ? Error::Kind::Full
                                                                                     : Error::Kind::Io;
        throw unread(kind, QString::fromLocal8Bit(std::strerror(during.error)));
    }
    if (stopped) {
        if (stopped->kind() != Error::Kind::Damaged) throw *stopped;
        if (message) *message = stopped->detail();
        return false;
    }
    for (const QString& finding : findings)
        if (const int code = codeInFinding(finding); code != 0 && !damageCode(code))
            throw unread(kindOfResult(code) == Error::Kind::Failed ? Error::Kind::Failed : Error::Kind::Io,
                         QString::fromUtf8(sqlite3_errstr(code)));
    if (message) *message = said;
    return sound;
}

}  // namespace

bool Database::integrityCheck(QString* message) {
    QStringList findings;
    std::optional<Error> stopped;
    clearSystemFailure();
    try {
        Statement st(*conn_, QStringLiteral("PRAGMA integrity_check"));
        while (st.step())
            findings << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    } catch (const Error& e) {
        stopped = e;
    }
    return readCheck(conn_->path(), findings, stopped, lastSystemFailure(), message);
}

bool plainIntegrityCheck(const QString& path, QString* message, bool readOnly) {
    QStringList findings;
    std::optional<Error> stopped;
    SystemFailure during;  // what failed while the check read the file (not its opening)
    try {
        // A connection as any SQLite tool has it: nothing of this program's registered.
        HandleWithStatement plain(openHandle(path, readOnly));
        clearSystemFailure();
        int rc = sqlite3_prepare_v2(plain.db, "PRAGMA integrity_check", -1, &plain.st, nullptr);
        if (rc == SQLITE_OK) rc = SQLITE_ROW;
        while (rc == SQLITE_ROW && (rc = sqlite3_step(plain.st)) == SQLITE_ROW)
            findings << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plain.st, 0)));
        during = lastSystemFailure();
        if (rc != SQLITE_DONE) throw engineError(plain.db);
    } catch (const Error& e) {
        stopped = e;
    }
    return readCheck(path, findings, stopped, during, message);
}

void Database::compactInto(const QString& path) {
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    if (path.isEmpty() || info.exists()) throw Error(QStringLiteral("The file '%1' already exists.").arg(shown));
    try {
        Statement st(*conn_, QStringLiteral("VACUUM INTO ?"));
        st.bind({info.absoluteFilePath()});
        while (st.step()) {
        }
    } catch (const Error& e) {
        QFile::remove(info.absoluteFilePath());
        throw Error(QStringLiteral("Could not compact the database into '%1': %2").arg(shown, e.detail()), e.kind());
    }
}

Transaction Database::begin() {
    const int depth = conn_->depth;
    if (depth == 0)
        runPlain(*conn_, "BEGIN IMMEDIATE");
    else
        runPlain(*conn_, ("SAVEPOINT " + savepointName(depth)).constData());
    conn_->depth = depth + 1;
    return Transaction(conn_, depth);
}

qint64 Database::lastInsertId() { return sqlite3_last_insert_rowid(conn_->handle()); }

namespace {
int progressTrampoline(void* context) {
    const auto* keepGoing = static_cast<const std::function<bool()>*>(context);
    return (*keepGoing)() ? 0 : 1;
}
}  // namespace

void Database::setProgressHandler(std::function<bool()> keepGoing) {
    sqlite3* db = conn_->handle();
    conn_->keepGoing = std::move(keepGoing);
    if (conn_->keepGoing)
        sqlite3_progress_handler(db, 20000, progressTrampoline, &conn_->keepGoing);
    else
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
}

}  // namespace dao
