#pragma once
// Inside the database layer: the SQLite connection shared by a database and
// its recordsets, statements that finalise themselves, and the conversions
// between the engine's values and the program's.
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <sqlite3.h>

#include <cstring>

#include <functional>
#include <vector>

#include "platform/dao/dao.h"

namespace dao {

class Connection {
public:
    explicit Connection(QString path) : path_(std::move(path)) {}
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& path() const { return path_; }
    bool isOpen() const { return db_ != nullptr; }
    void attach(sqlite3* db) { db_ = db; }
    void close();
    // The handle; throws Error when the database has been closed.
    sqlite3* handle() const;
    // The engine's last message.
    QString lastMessage() const;
    // Throws the engine's last failure as a classified Error.
    [[noreturn]] void fail() const;
    // After a commit of a change (see Transaction): throws Error NotSaved
    // when the file at the path is no longer the one this connection wrote.
    void confirmSaved() const;

    int depth = 0;   // open transactions (the inner ones are savepoints)
    std::function<bool()> keepGoing;   // the progress handler (Database::setProgressHandler)

    // Statements of execute() that change rows, kept prepared (reset, no
    // value bound) for the next call of the same Jet text: the last few.
    // takeKept hands one over (nullptr when none is kept for the text).
    sqlite3_stmt* takeKept(const QString& jetSql);
    void keep(const QString& jetSql, sqlite3_stmt* stmt);
    // Statements of Database::prepare while their owners use them: close()
    // finalises those still there.
    void adopt(sqlite3_stmt* stmt) { prepared_.push_back(stmt); }
    void finalise(sqlite3_stmt* stmt);

private:
    struct Kept {
        QString jetSql;
        sqlite3_stmt* stmt;
    };
    QString path_;
    sqlite3* db_ = nullptr;
    std::vector<Kept> kept_;
    std::vector<sqlite3_stmt*> prepared_;
};

// One step of a statement of `conn`: true while it gives a row, false at its
// end (a change made outside a transaction then confirmed saved). A failure
// resets it and throws the engine's Error.
bool stepStatement(const Connection& conn, sqlite3_stmt* stmt);

// One prepared statement; finalised when it goes out of scope.
class Statement {
public:
    // Prepares SQLite text (already translated). Text after the statement
    // other than blanks and ";" is refused: one call, one statement.
    Statement(const Connection& conn, const QString& sqliteSql);
    // Takes over a statement prepared before.
    Statement(const Connection& conn, sqlite3_stmt* prepared) : conn_(conn), stmt_(prepared) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return stmt_; }
    // Binds the parameters by position; their count must match the "?" marks.
    void bind(const QVariantList& params);
    // One step: true while it gives a row. Failures throw Error.
    bool step() { return stepStatement(conn_, stmt_); }
    int columnCount() const { return sqlite3_column_count(stmt_); }
    // Resets the statement, clears its values and gives it up.
    sqlite3_stmt* release();

private:
    const Connection& conn_;
    sqlite3_stmt* stmt_ = nullptr;
};

// How a column's values are read back.
enum class ColumnKind { Plain, Date, Guess };
ColumnKind kindOfDeclType(const char* declType);
// Whether a column of this declared type has SQLite's TEXT affinity.
bool hasTextAffinity(const QString& declType);
// The declared size of "TEXT(50)" and the like; 0 when none.
int sizeOfDeclType(const QString& declType);
// The value of column `i` of the current row.
QVariant readColumn(sqlite3_stmt* stmt, int i, ColumnKind kind);
// The parts of a stored date text, "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" (a
// "T" also separates them); false for any other text, a day the calendar
// lacks or a time that is no time.
struct StoredParts {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    bool hasTime = false;
};
bool parseStoredDate(const char* text, int length, StoredParts& parts);
// What a stored date text reads back as: QDate, or QDateTime when it holds a
// time; an invalid QVariant when the text is no stored date.
QVariant storedDateValue(const char* text, int length);
// The storage form of a day and a time of day (seconds since midnight)
// written into `out`, which holds at least 20 bytes; its length. The same
// text as storedDateTime.
int writeStoredDate(char* out, const QDate& date, int secondsOfDay);
// The storage form of a date: "YYYY-MM-DD", with " HH:MM:SS" when the time
// is not midnight.
QString storedDate(const QDate& date);
QString storedDateTime(const QDateTime& moment);
// Binds one value (QDate as ISO text, bool as -1/0, null as Null).
int bindValue(sqlite3_stmt* stmt, int index, const QVariant& value);

// The kind of failure an engine result code (extended or primary) stands
// for (SQLITE_BUSY is Busy, SQLITE_CORRUPT Damaged, SQLITE_FULL Full, a file
// moved under the connection Replaced, SQLITE_IOERR Io, ...).
Error::Kind kindOfResult(int resultCode);
// The kind of failure a system error number stands for, for a file of the
// database: no such file Missing, no right NoAccess, a read-only disk
// ReadOnly, no room Full, the program's own limits (open files, memory)
// Failed, and every other error (EIO, a network file system's) Io.
Error::Kind kindOfErrno(int err);
// The error for a database file the layer could not find or open (or whose
// status it could not read), classified by kindOfErrno.
Error fileError(int err, const QString& path);
// Whether the path `path` of `db`'s main file still leads to the file the
// connection has open (SQLITE_FCNTL_HAS_MOVED), looked at again where that
// says no, since a status the disk fails to give for a moment says "moved"
// too: Same, Other (another file or none there), or Unknown when the path's
// status cannot be read (`error` gets why).
enum class FilePlace { Same, Other, Unknown };
FilePlace placeOfFile(sqlite3* db, const char* path, int* error = nullptr);
// The kind of the engine's last failure on `db`: kindOfResult, with the
// true cause where the code alone hides it: a file the engine could not
// open (SQLITE_CANTOPEN) by the system's error and a look at the file and
// its folder (a journal the disk failed to create is Io, not NoAccess); a
// file found moved whose path still leads to it, or whose status cannot be
// read, Io; a quota reached Full. A failure to read or write the file while
// another user's unfinished write lies beside it (a journal this user may
// not roll back) is UnfinishedWrite; `detail` (when given) gets what names
// that journal.
Error::Kind kindOfFailure(sqlite3* db, QString* detail = nullptr);
// The engine's last failure on `db` as an Error, its message after `prefix`
// (and the system's words for a file it could not read, write or open).
Error engineError(sqlite3* db, const QString& prefix = QString());
// Makes SQLite's default file system, for every connection the process
// opens from now on, one that tells a read the disk failed as a disk error
// (SQLITE_IOERR_READ): SQLite's own tells it as a damaged file system,
// which reaches the program as a damaged database. Once; openHandle does it.
void useDiskErrorVfs();
// The first bytes of a database file: "SQLite format 3" and its end, then
// at 18 and 19 the versions that write and read the file, 1 in rollback
// mode and 2 in WAL mode. `header` holds at least the first 20 bytes.
inline bool isDatabaseHeader(const char* header) { return std::memcmp(header, "SQLite format 3", 16) == 0; }
inline bool headerInRollbackMode(const char* header) {
    return isDatabaseHeader(header) && header[18] == 1 && header[19] == 1;
}
// The system call of the file layer that failed last on this thread, and
// the system's error number it failed with (0: none since the last clear).
// The engine's sqlite3_system_errno gives that number too.
enum class SystemCall { None, Open, Status, Read, Write, Sync, Truncate, Lock };
struct SystemFailure {
    SystemCall call = SystemCall::None;
    int error = 0;
    QByteArray path;  // the file the call failed on (empty where it is not known)
};
SystemFailure lastSystemFailure();
// While one lives, the rollback journals this thread opens reach the system
// 124 KiB at a time (their writes gathered: see diskerrorvfs.cpp), for one
// large write whose failure is told from the layer's record of it
// (ExclusiveUse::putInPlace).
class JournalWritesGathered {
public:
    JournalWritesGathered();
    ~JournalWritesGathered();
    JournalWritesGathered(const JournalWritesGathered&) = delete;
    JournalWritesGathered& operator=(const JournalWritesGathered&) = delete;

private:
    bool before_;
};
void clearSystemFailure();
// While one lives, lastSystemFailure stays what it was when it began: the
// work of a clean-up after a failure is not told as the failure.
class SystemFailureKept {
public:
    SystemFailureKept() : kept_(lastSystemFailure()) {}
    ~SystemFailureKept();
    SystemFailureKept(const SystemFailureKept&) = delete;
    SystemFailureKept& operator=(const SystemFailureKept&) = delete;

private:
    SystemFailure kept_;
};
// Opens an existing database file for reading and writing (or for reading
// only), with the busy timeout, never creating it. A missing file, a folder,
// a file that cannot be read or has no SQLite header, and a file the engine
// refuses throw an Error naming the file, classified. The caller owns the
// handle; the Jet functions are not registered yet. `oneThread`: one thread
// at a time uses the handle, so the engine takes no lock around each call
// (the grid's data control reads every cell so, a Database steps its rows so).
// The handle holds the file in use (see ExclusiveUse in dao.h) until
// closeHandle: Busy while another copy replaces the file beyond the busy
// timeout, Replaced when the file at the path is no longer the one this
// program met, NoLocks where the file system keeps no locks.
sqlite3* openHandle(const QString& path, bool readOnly = false, bool oneThread = false);
// Whether the connection works on its file in WAL mode (another program
// keeps it so).
bool journalModeIsWal(sqlite3* db);
// Closes a handle of openHandle and gives up its hold on the file.
void closeHandle(sqlite3* db);
// A statement prepared on a bare handle (one of openHandle, or a handle
// SQLite gives a function), finalized when it goes, whatever ends the work;
// `st` stays null when the text does not prepare.
struct OwnedStatement {
    explicit OwnedStatement(sqlite3_stmt* prepared = nullptr) : st(prepared) {}
    OwnedStatement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st, nullptr); }
    ~OwnedStatement() { sqlite3_finalize(st); }
    OwnedStatement(const OwnedStatement&) = delete;
    OwnedStatement& operator=(const OwnedStatement&) = delete;
    sqlite3_stmt* st = nullptr;
};
// A handle of openHandle and one statement prepared on it, both closed
// when it goes, whatever ends the work.
struct HandleWithStatement {
    explicit HandleWithStatement(sqlite3* handle) : db(handle) {}
    ~HandleWithStatement() {
        sqlite3_finalize(st);
        closeHandle(db);
    }
    HandleWithStatement(const HandleWithStatement&) = delete;
    HandleWithStatement& operator=(const HandleWithStatement&) = delete;
    sqlite3* db;
    sqlite3_stmt* st = nullptr;
};
// openHandle's parts: the hold taken before the file is opened (its key,
// empty for a private file; throws as openHandle does), given up when the
// opening fails, and tied to the handle once it is open. A hold without a
// handle (takeHold, then releaseHold) keeps any replacement of the file from
// beginning, or from being under way, meanwhile.
QString takeHold(const QString& path);
void releaseHold(const QString& key);
void tieHold(sqlite3* db, const QString& key);

// The name the program's text order (TextOrder) goes by on its connections:
// statements ask for it ("Cod_intern = ? COLLATE TARVEX", "ORDER BY Numar
// COLLATE TARVEX") wherever they compare, sort, group or tell apart texts.
// SQLite's own NOCASE, which the file declares on every text column, keeps
// SQLite's meaning, so every index on the file, whoever made it, is in the
// order every SQLite program keeps; no table of the file declares TARVEX, so
// no tool ever meets a collation it lacks.
inline constexpr const char* kTextOrderCollation = "TARVEX";

// Registers the Jet functions and the TARVEX collation on a connection.
void registerJetFunctions(sqlite3* db);

// A look at every statement the database layer and the grid's data control
// prepare, on the connection that prepared it, once it is prepared (tests
// check there that no statement compares texts under NOCASE). Nothing by
// default; set once, before the first connection opens.
using StatementWatch = void (*)(sqlite3* db, const char* sql);
void setStatementWatch(StatementWatch watch);
void watchStatement(sqlite3* db, const char* sql);

// The Jet statement translated: the SQLite text and, for SELECT ... INTO,
// the table to create (empty otherwise).
struct Translated {
    QString sql;
    QString intoTable;
};
Translated translate(const QString& jetSql);

// A translated SELECT planned so that the file's statistics (a tool's)
// cannot make SQLite read a whole lookup list for every row: the join of a
// list they count at a few rows told true of every row, one they count at
// one row or none (holding more) read by a subquery on its key, the table
// the joins start from read by its key where they count it short; the same
// rows, in the same order, with the same columns. A statement on a file
// without statistics comes back as it is.
QString readLookupsByKey(sqlite3* db, const QString& sql);

// Jet's comparison of two values for findFirst: text without regard to case.
bool jetEquals(const QVariant& a, const QVariant& b);
// The program's text order (TextOrder::compare, the TARVEX collation's): -1, 0 or 1.
int compareNoCase(const QString& a, const QString& b);

}  // namespace dao
