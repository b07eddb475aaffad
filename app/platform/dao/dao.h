#pragma once
// The database layer: what the program's data-access objects offered, on
// SQLite. A database opened by path, statements executed, recordsets (a
// snapshot of rows) on a table name, a stored query or an SQL text, stored
// query definitions, transactions, integrity check and compaction.
//
// Statements are written in the Jet dialect the program has always written
// and translated on the way in (see translateJet): #m/d/yyyy# date literals,
// DELETE * FROM, SELECT ... INTO, Like with * and ?, & as concatenation,
// True/False, Mod, and the Jet functions (year, month, day, dateadd, Date(),
// Now(), IIf, Nz, Format, ...). Text inside quotes is never touched.
//
// Values never enter SQL raw: bind them as "?" parameters, or pass text
// through dao::quote(), the program's one quoting routine.
//
// Every failure throws dao::Error: what kind of failure it is (a missing,
// busy, damaged or read-only file, a full disk, ...), the engine's technical
// text, and the message the user reads, a Romanian sentence saying what
// happened and what to do followed by that text. A statement that fails
// changes nothing.
#include <QDate>
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dao {

class Error : public std::runtime_error {
public:
    // What went wrong, as far as the user can do something about it.
    enum class Kind {
        Failed,    // the engine or the layer refused the operation
        Missing,   // the database file is not there
        Busy,      // another user or program holds the file
        Damaged,   // the file is damaged, or is no database of the program
        Full,      // no room left on the disk
        ReadOnly,  // the file or its folder may not be written
        NoAccess,  // the file may not be opened
        Io,        // the disk failed to read or write it
        TooLong,   // a text longer than its column's declared size
        Replaced,  // another file was put in the file's place (by hand, by
                   // another program) after this program had opened it
        NoLocks,   // the file system keeps no locks: the file is not used unguarded
        NotSaved,  // a change was committed into a file that, by then, was no
                   // longer the one at the database's path (another program
                   // moved, deleted or replaced it meanwhile): it did not
                   // reach the database
        UnfinishedWrite,  // another user left a write unfinished (its journal
                          // beside the file) that this user has no right to
                          // roll back
        TooLarge,  // a write past the largest file the system lets the
                   // program write (its file-size limit, EFBIG)
        Unconfirmed,  // a change was committed, but whether the file at the
                      // database's path is still the one written could not
                      // be read (a disk or network error)
        Text,      // a message of the program's own, shown as it stands
    };
    explicit Error(const QString& detail, Kind kind = Kind::Failed);
    Kind kind() const { return kind_; }
    // The database file the failure met, where the layer knows it (empty
    // otherwise); set by the layer.
    QString file() const { return file_; }
    Error& onFile(const QString& path) {
        file_ = path;
        return *this;
    }
    // The technical text (the engine's message, the file and column named).
    QString detail() const { return detail_; }
    // What the user reads: explain(kind(), detail()), Romanian throughout.
    QString message() const;
    // What a box keeps behind its "Detalii tehnice" button: the detail, when
    // message() does not already say it (a Text error says nothing more).
    QString technical() const;
    // A failure of the file, the disk or the other users, which the user or
    // IT can mend (a file missing, held, damaged, replaced, read-only, a full
    // disk...), as opposed to one of the program's own statements.
    bool operational() const;

private:
    QString detail_;
    Kind kind_;
    QString file_;
};

// The one wording of database failures: a Romanian sentence saying what
// happened and what to do. The technical detail (the engine's own words) is
// not part of it: boxes keep it apart, behind "Detalii tehnice". A Text
// error is its detail alone. The advice never names an action already
// refused for the file in this run (`file`, or a file the detail names):
// damage a repair could not mend is sent to the last backup and IT only.
QString explain(Error::Kind kind, const QString& detail, const QString& file = QString());

// A repair of the database at `path` was refused for damage it cannot
// mend: from now on in this run no box advises repairing it.
void noteRepairRefused(const QString& path);
bool repairRefused(const QString& file, const QString& detail = QString());

// How long a connection waits for another one to let go of the file before
// it gives up with a Busy error (5000 ms; tests shorten it).
int busyTimeout();
void setBusyTimeout(int milliseconds);

// ---- Sharing a database file among the copies of the program ----------------
//
// Every connection to a database file holds it in use: a shared lock on the
// database file itself (on bytes SQLite never locks, so other SQLite tools
// are not hindered), taken as the connection opens and given up as it
// closes, whichever part of the program opens it (a recordset's database, a
// grid's data control, the start-up check). Reading the file is enough to
// hold it. A copy that puts new content into the file (a restore, a repair)
// holds it alone through an ExclusiveUse: granted only while no connection
// of this or any other copy has the file open, and until it ends no
// connection of another copy opens it (they wait up to the busy timeout,
// then fail Busy). It holds SQLite's own write lock on the file too, the
// lock every SQLite program (another tool's shell or script) needs to write:
// none commits into the file from the moment it is granted until the new
// content is in. Nothing beside the database carries the guard, so deleting
// a file cannot switch it off; where the file system keeps no locks the file
// is not opened at all (Error::Kind::NoLocks), never used unguarded.
//
// The file's content changes only through SQLite: the new content goes into
// the file itself through SQLite's online backup, under its write lock, so
// every connection of every program, idle or not, in any journal mode, sees
// the change by SQLite's own rules (its change counter, journal and WAL), and
// a kill at any moment leaves the old or the new content by SQLite's own
// recovery. No file is ever renamed over the database, nor one deleted that
// another program may hold.
//
// The file's generation is the file itself, as this program first met it:
// a program that had opened the file before someone put another file in its
// place (by hand, a script) is refused at every opening after
// (Error::Kind::Replaced), for what it shows and holds belongs to the file
// that is gone. A restart clears it.

// How far long work has gone: `done` of `total` (both 0 while unknown).
// Answers false to stop the work, which then changes nothing.
using Progress = std::function<bool(qint64 done, qint64 total)>;

class ExclusiveUse {
public:
    enum class Refusal {
        ThisProgram,    // a connection of this program still has the file open
        OtherUsers,     // another copy of the program has it open
        Replaced,       // another file was put in its place since this program opened it
        NoWriteAccess,  // this user may not open the file for writing
        ReadOnlyDisk,   // the file lies on a disk that cannot be written
        NotAFile,       // a folder or a device stands in the file's place
        NoLocks,        // the file system keeps no locks on the file
        Unreadable,     // the file cannot be opened (a disk or network error)
        Writing,        // another program (an SQLite tool) is inside a write on it
        UnfinishedWrite,  // another user's unfinished write, which this user
                          // may not roll back, lies beside it
        Full,           // no room on its disk (or the user's quota met) to begin
        TooLarge,       // past the file-size limit the system sets the program
    };
    // Takes the file at `path` alone, waiting up to half the busy timeout
    // for the other copies' connections to close (their openings wait for
    // it up to the whole, so none fails for work that cannot begin);
    // nothing, with the reason in `refusal`, when it cannot. Then
    // SQLite's write lock on it, within the same half: refused while another
    // program is inside a write. A file left in WAL mode by nobody, or with
    // the journal of an interrupted write, is brought back to one whole file
    // first, as SQLite reads it; a file another program keeps in WAL mode
    // stays so (what that program committed is read through the WAL, and the
    // new content reaches it the same way). A file that is not there is
    // granted (nobody can have it open), and so is one that no SQLite
    // program can write (no database). Meanwhile this program's own
    // connections to it open and read freely (the work's own); none writes
    // into it. Until it ends nothing of this program may open the file but
    // through SQLite and the database layer: closing a descriptor of the file
    // drops the process's classic locks, SQLite's write lock among them.
    static std::unique_ptr<ExclusiveUse> take(const QString& path, Refusal& refusal);
    // What the user reads for a refusal about the database at `path`: a
    // Romanian sentence saying why and what to do.
    static QString explain(Refusal refusal, const QString& path);
    // Gives the file up (and SQLite's write lock with it).
    ~ExclusiveUse();
    ExclusiveUse(const ExclusiveUse&) = delete;
    ExclusiveUse& operator=(const ExclusiveUse&) = delete;

    // The held database's page size, and whether another program keeps it
    // in WAL mode (a copy meant for it is made with that page size: the
    // content of a database in WAL mode cannot change its page size).
    int pageSize() const;
    bool inWalMode() const;

    // Writes the content of the database `copy` (a file only this program
    // knows, with no connection open on it) into the held file, page for
    // page, through SQLite's online backup, in one write transaction: the
    // old content or the new one, whatever stops it. A missing file is made;
    // one that is no database is given the new content in its place (emptied
    // first). A copy whose page size a file in WAL mode cannot take is
    // rewritten with the file's first. False when `progress` asked to stop
    // (nothing changed). Throws Error, the file then as it was: Busy when
    // another program committed into it meanwhile, or keeps it (reading)
    // beyond the busy timeout; Replaced when another file stands at the path
    // now; the engine's own failure (Full, Io, ReadOnly...) otherwise.
    // `beforeCommit`, when given, is asked once before the last pages go in
    // (with them, the content is committed): false leaves the file as it was,
    // and returns false as a stop does.
    bool putInPlace(const QString& copy, const Progress& progress = {}, const std::function<bool()>& beforeCommit = {});
    // The same from a file that is not the program's own (a backup where the
    // user keeps it): only read, through a read-only connection, never
    // rewritten. It must be in rollback mode, and the held file not in WAL
    // mode (inWalMode): nothing has to be fitted; else Error, nothing written.
    bool putInPlaceFromOther(const QString& copy, const Progress& progress = {},
                             const std::function<bool()>& beforeCommit = {});

private:
    ExclusiveUse() = default;
    // Error unless this hold is still the file's exclusive one.
    void requireHeld() const;
    // putInPlace's writing, once the copy is as the held file can take it.
    bool write(const QString& copy, const Progress& progress, const std::function<bool()>& beforeCommit = {});
    QString database_;
    sqlite3* writeLock_ = nullptr;   // SQLite's write lock on the file, while held
    unsigned dataVersion_ = 0;       // what the write lock's connection last read of the file
};

// The endings of the files SQLite keeps beside a database file while it
// works on it ("tarv7.mdb-journal"): the journal of a write, the WAL and the
// WAL's shared memory.
QStringList companionEndings();
// Whether SQLite reads the database file at `path` as it lies, writing
// nothing into it or beside it: its header says rollback mode (a file in WAL
// mode needs files of its own beside it), and no journal or WAL of an
// unfinished write lies beside it (the first opening would roll the write
// back, or write it in). Any doubt: no.
bool readAsItLies(const QString& path);

// Whether the journal of a write that stopped part-way lies beside the
// database at `path`: one SQLite rolls back at the next opening for
// writing (a read-only one cannot read the file meanwhile). A journal whose
// header was never written whole is no such journal; a journal whose
// status or first bytes the disk cannot give may be one: true.
bool unfinishedWriteBeside(const QString& path);

// The file as any SQLite tool finds it: PRAGMA integrity_check on a
// connection with nothing of this program's registered (no function, no
// collation). True when sound; `message` gets the findings ("ok" when sound,
// the engine's message when damage stops the check). A check that cannot run
// for another cause (the disk fails, the file is held), or that could not
// read a page of the file (a finding with an I/O error's code, a read the
// disk failed while it ran), throws Error (a disk error, Io, naming the
// file): that is no finding about the file. `readOnly`: through a read-only connection
// (nothing of the file is ever written, a journal beside it not rolled back).
bool plainIntegrityCheck(const QString& path, QString* message = nullptr, bool readOnly = false);

// ---- Copies of a database through SQLite ---------------------------------------

// A failure of a copy between a database and another file: which of the two
// failed (the database could not be read, or the copy written).
class CopyError : public Error {
public:
    enum class Side { Database, Copy };
    CopyError(const Error& e, Side side) : Error(e), side_(side) {}
    Side side() const { return side_; }

private:
    Side side_;
};

// The committed content of the database at `database`, WAL included, as one
// state of it, written through SQLite's online backup into `copy` (a new or
// empty file only this program knows): read inside one read transaction (the
// journal of a write another program left unfinished rolled back first), so
// no other connection commits meanwhile; a program keeping the file in WAL
// mode goes on committing, after the state copied. Damage inside the
// database is copied as it stands. False when `progress` asked to stop.
// Throws CopyError: the database's failure (Busy when a write keeps it
// beyond the busy timeout, Io...) or the copy's (Full, Io...).
bool backupInto(const QString& database, const QString& copy, const Progress& progress = {});

// The database at `database` rebuilt into `copy` (a new file only this
// program knows) from its schema and full scans of its tables: the copy has
// the database's auto-vacuum, text encoding and header values and the page
// size `pageSize` (0: the database's own); every table's rows, read through
// the table alone (never through an index), then every index built afresh
// from them; sqlite_sequence, statistics, views, triggers and virtual tables
// as they were. Nothing an index held, damaged or out of order, is read.
// Throws CopyError for a failure other than damage (a disk error, a full
// disk, a busy file).
struct Rebuild {
    bool done = false;          // the copy is whole
    QString unreadableTable;    // else a table that cannot be read whole
                                // ("sqlite_master": the schema itself)
    QString detail;             // the engine's words about it
    QString damagedObject;    // with "sqlite_master": the table or index whose
                              // statement in the schema is damaged, when known;
                              // with duplicateKeys, the unique index refusing them
    bool duplicateKeys = false;  // the table holds rows a unique key of it refuses
    bool headerDamaged = false;  // with "sqlite_master": the file's header itself
    bool stopped() const { return !done && unreadableTable.isEmpty(); }  // `progress` asked to stop
};
Rebuild rebuildInto(const QString& database, const QString& copy, int pageSize = 0, const Progress& progress = {});

// For tests that put another file in a database's place by hand: this
// process meets every database file afresh, as a program just started
// (files its open connections hold stay as they are).
void forgetFiles();

// A file only this program knows (a copy it is making and checking, a work
// file): while this object lives, connections to it take no hold on it.
class PrivateFile {
public:
    explicit PrivateFile(const QString& path);
    ~PrivateFile();
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;

private:
    QString path_;
};

// 'text' with every ' doubled: O'Brien -> 'O''Brien'. A null string gives ''.
QString quote(const QString& text);
// A Jet date literal, #m/d/yyyy# (no leading zeros); "" for an invalid date.
QString dateLiteral(const QDate& date);
// A table or column name between square brackets; throws Error for a name
// that holds "]" or is empty (such a name cannot be a name of the schema).
QString bracket(const QString& name);
// The SQLite form of a Jet statement (exposed for tests and diagnostics).
QString translateJet(const QString& jetSql);

// A text's key for an index that every SQLite tool keeps in order: an
// expression of SQLite's own lower(), replace() and char() alone (no function
// or collation of this program's) on `operand` (a column, or "?"), folding
// the letters the program's comparison takes as one: ASCII capitals to small
// letters, Ă Â Î to ă â î, Ș ș Ş to ş, Ț ț Ţ to ţ. An index ordered by the program's own comparison (TARVEX) would be
// unknown to every other tool, and one under NOCASE finds no Romanian letter
// the program takes as alike; this one is computed and ordered alike by all
// (a SQLite built with ICU folds further letters in lower(), only in texts
// that textKeyIsExact refuses). Texts the program takes as equal have equal
// keys when textKeyIsExact holds.
QString textKey(const QString& operand);
// Whether every text the program's comparison takes as equal to `text` has
// its key: false when it holds a letter with a case other than those above
// (é É, Greek, Cyrillic, ...; the key leaves them as they are, so another
// case of them has another key) or U+FFFD (stored bytes that are no UTF-8
// read as it), or half a surrogate pair. A lookup of such a text compares
// every row instead.
bool textKeyIsExact(QStringView text);

// Dates as the engine's functions take them, for work done on rows read
// back (one rule with year(), month() and dateadd() inside a statement).
// The day a value stands for: a stored date (QDate, QDateTime or its text),
// a day number counted from 30 December 1899, or a text read as a date in
// the user's locale; nothing for Null or a text that is no date. The day is
// invalid for a day number beyond the calendar.
std::optional<QDate> jetDate(const QVariant& value);
// dateadd('m', n, day): n, taken to the nearest whole number (halves to the
// even one), calendar months on, a day the target month lacks becoming its
// last. Throws Error, as the function fails inside a statement, for n beyond
// 4 000 000 or a result outside the years 100 to 9999.
QDate jetAddMonths(const QDate& day, double n);
// dateadd('m', n, value) on values read back: nothing where the function
// gives Null (either is Null); Error where it fails (a value that is no date,
// n no number, or as above).
std::optional<QDate> jetAddMonths(const QVariant& n, const QVariant& value);

class Connection;   // internal, shared by a database and its recordsets
class Recordset;

// One column of the current row of a recordset (or of the row being edited).
class Field {
public:
    QString name() const;
    // The declared size of a TEXT(n) column; 0 when none is declared.
    int size() const;
    // Null is a null QVariant; whole numbers come back as int (qlonglong when
    // they do not fit), numbers as double, text as QString, dates as QDate
    // (QDateTime where a time is stored).
    QVariant value() const;
    // value() as text; Null as "".
    QString text() const;
    // A value read through the layer as text() gives it.
    static QString textOf(const QVariant& value);
    bool isNull() const { return value().isNull(); }

private:
    friend class Recordset;
    Field(const Recordset* rs, int index) : rs_(rs), index_(index) {}
    const Recordset* rs_;
    int index_;
};

class Recordset {
public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Moving. On an empty recordset the moves do nothing and eof() and bof()
    // are both true; moveNext past the last row gives eof(), movePrevious
    // before the first gives bof().
    void moveFirst();
    void moveNext();
    void movePrevious();
    void moveLast();
    bool eof() const;
    bool bof() const;
    // The whole count of rows (no need to move last first).
    int recordCount() const;
    // 0-based position of the current row; -1 at bof/eof.
    int absolutePosition() const;
    void setAbsolutePosition(int position);

    int fieldCount() const;
    QStringList fieldNames() const;
    // Fields by index or by name (without regard to case). An unknown name
    // or index throws Error. Reading a field's value with no current row
    // throws Error("No current record.").
    Field field(int index) const;
    Field field(const QString& name) const;
    Field operator[](int index) const { return field(index); }
    Field operator[](const QString& name) const { return field(name); }
    // The index of a field by name (without regard to case), -1 when none.
    int fieldIndex(const QString& name) const;
    // Direct access to the snapshot, for grids: no current row involved.
    const QVariant& valueAt(int row, int column) const;

    // Finds the first row (from the start) for which the predicate holds,
    // with the recordset positioned on the row it is asked about. On a match
    // that row becomes current; otherwise the position does not change and
    // noMatch() is true. findNext searches after the current row.
    bool findFirst(const std::function<bool(const Recordset&)>& predicate);
    bool findNext(const std::function<bool(const Recordset&)>& predicate);
    // The same, comparing one field with a value the way the engine does
    // (text without regard to case).
    bool findFirst(const QString& fieldName, const QVariant& value);
    bool noMatch() const { return noMatch_; }

    // Changing rows: only on a recordset opened on a table name.
    bool updatable() const;
    // Starts a new row (fields Null, the key assigned on update) or edits
    // the current one; setValue fills the edit buffer, converting as the
    // engine did (a text for a number or date column is read under the
    // user's locale, an empty text is Null); a value that does not convert,
    // or a text longer than its column's declared size, throws Error there.
    // update() writes the fields set (a refusal of the engine throws and
    // writes nothing, the buffer stays); cancelUpdate() drops the buffer,
    // and so does any move. After update the current row stays where it
    // was; a new row joins the end of the snapshot and lastModified() gives
    // its key. While editing, fields read from the buffer.
    void addNew();
    void edit();
    void setValue(int index, const QVariant& value);
    void setValue(const QString& name, const QVariant& value);
    void update();
    void cancelUpdate();
    bool editing() const;
    // Deletes the current row. There is then no current row until a move:
    // moveNext goes to the row that followed it.
    void remove();
    // The key (rowid, the AutoNumber where the table has one) of the row
    // last added or edited through this recordset; -1 when none.
    qint64 lastModified() const { return lastModified_; }
    // Bookmarks: the key of the current row on a table recordset, its
    // position otherwise. setBookmark moves there (throws when gone).
    qint64 bookmark() const;
    void setBookmark(qint64 bookmark);

private:
    friend class Database;
    friend class Field;
    enum class EditMode { None, Add, Edit };
    Recordset() = default;

    bool hasCurrent() const;
    void requireCurrent() const;
    void requireUpdatable(const char* what) const;
    QVariant convertForColumn(int index, const QVariant& value) const;
    std::vector<QVariant> readRow(qint64 rowid) const;

    std::shared_ptr<Connection> conn_;
    QString table_;   // the table of a table recordset, empty otherwise
    QStringList names_;
    std::vector<QString> lowerNames_;
    std::vector<int> sizes_;
    std::vector<QString> declTypes_;
    std::vector<QVariant> cells_;   // row after row
    std::vector<qint64> rowids_;    // table recordsets: the rowid of each row
    int columns_ = 0;
    int rows_ = 0;
    int pos_ = -1;   // -1 bof, rows_ eof
    bool onDeleted_ = false;
    bool noMatch_ = false;
    EditMode mode_ = EditMode::None;
    std::vector<QVariant> buffer_;
    std::vector<bool> touched_;
    qint64 lastModified_ = -1;
    int keyColumn_ = -1;   // the INTEGER PRIMARY KEY column, -1 when none
};

class QueryDef {
public:
    QString name() const { return name_; }
    // The stored text, ending in ";" CR LF.
    QString sql() const { return sql_; }

private:
    friend class Database;
    QString name_;
    QString sql_;
};

class Database;

// One Jet statement prepared once and run again and again (the rows of a long
// write, or a long read taken a row at a time instead of as a snapshot). A
// value stays bound from one run to the next until it is bound again, so a
// value that changes seldom is converted and bound seldom. Failures throw
// Error as execute() and openRecordset() do; a statement that fails changes
// nothing. Closing its database finalises it: any use after that throws.
class PreparedStatement {
public:
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    // Value `index` ("?" marks counted from 1), bound as execute() binds it.
    void bind(int index, const QVariant& value);
    // Every value, from the first "?" on.
    void bind(const QVariantList& values);
    // A text as its UTF-8 bytes, converted once by the caller: bound as
    // bind() binds the same QString, without a copy.
    void bindText(int index, const QByteArray& utf8);
    // Runs a statement that changes rows to its end: the rows changed.
    int execute();
    // A query: true with its next row current, false past the last (it can
    // then run again).
    bool next();
    // Column `column` (from 0) of the current row, as a recordset reads it.
    QVariant value(int column) const;
    // The same as UTF-8 bytes, read without a conversion into Qt's text
    // (a blob's own bytes; a null view for Null); valid until the next step.
    QByteArrayView text(int column) const;
    // The same as a whole number, as the engine converts it.
    qint64 integer(int column) const;

private:
    friend class Database;
    PreparedStatement() = default;
    // Throws for a closed database or a column the statement does not give.
    void requireColumn(int column) const;
    std::shared_ptr<Connection> conn_;
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<int> kinds_;          // how each column is read (ColumnKind)
    std::vector<QByteArray> texts_;   // the texts bound without a copy, by index
};

// An open transaction; rolled back when it goes out of scope uncommitted.
// Transactions nest (the inner ones are savepoints).
//
// A save is done only once it is in the file at the database's path: after
// the outermost commit (and after every change made outside a transaction:
// execute, a recordset's update and delete) the layer checks that the path
// still holds the file the connection wrote. When another program moved,
// deleted or replaced it meanwhile, the change went into a file that is no
// longer the database, and Error::Kind::NotSaved is thrown.
class Transaction {
public:
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    ~Transaction();
    void commit();
    void rollback();
    bool active() const { return active_; }

private:
    friend class Database;
    Transaction(std::shared_ptr<Connection> conn, int depth);
    std::shared_ptr<Connection> conn_;
    int depth_ = 0;
    bool active_ = false;
};

class Database {
public:
    // Opens an existing SQLite database file. A missing file, or one that is
    // not an SQLite database, throws an Error naming the file; nothing is
    // ever created. A database, and what is read or written through it,
    // serves one thread at a time (each thread opens its own): the engine
    // takes no lock around each call.
    static std::unique_ptr<Database> open(const QString& path);
    // The same through a read-only connection: nothing of the file is ever
    // written (its journal mode is left as it is, a journal beside it is not
    // rolled back). For a file that is not the program's own, only read.
    static std::unique_ptr<Database> openReadOnly(const QString& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString path() const;
    bool isOpen() const;
    void close();

    // Runs one Jet statement; "?" marks the bound parameters. Returns the
    // number of rows changed (inserted rows for SELECT ... INTO).
    int execute(const QString& jetSql, const QVariantList& params = {});
    // Runs a SELECT ... INTO whose new table is temporary: only this
    // connection sees it (before a table of the file of the same name), and
    // it goes when dropped or when the connection closes. Nothing of the file
    // is written. Refused when the connection already has such a table; a
    // failure leaves none. Returns the rows inserted.
    int executeIntoTemporary(const QString& jetSql, const QVariantList& params = {});
    // A snapshot of a table (updatable, rows in key order), of a stored
    // query (by its name) or of a Jet SELECT statement.
    std::unique_ptr<Recordset> openRecordset(const QString& tableNameOrSql,
                                             const QVariantList& params = {});
    // A table recordset holding only the rows whose `column` equals `value`
    // (the engine's comparison: text without regard to case), in key order:
    // one record changed or added without reading the whole table. Updatable
    // like any table recordset; a row added joins it. Throws Error for a
    // table or column the schema does not have.
    std::unique_ptr<Recordset> openTableRows(const QString& table, const QString& column, const QVariant& value);
    // The first column of the first row of a query; a null QVariant when
    // the query gives no row.
    QVariant scalar(const QString& jetSql, const QVariantList& params = {});
    // A statement prepared to run many times, or a long read taken a row
    // at a time (see PreparedStatement). SELECT ... INTO is refused.
    std::unique_ptr<PreparedStatement> prepare(const QString& jetSql);

    // A stored query; throws Error when there is none of that name.
    QueryDef queryDef(const QString& name);
    QStringList queryDefNames();

    // Names are matched without regard to case, with or without brackets.
    // tableNames() lists the tables the program sees (not the engine's own
    // nor the stored queries' table), this connection's temporary tables
    // included; a name both have is listed twice.
    bool tableExists(const QString& name);
    bool temporaryTableExists(const QString& name);
    QStringList tableNames();
    QStringList fieldNames(const QString& table);
    bool fieldExists(const QString& table, const QString& field);
    // Whether the column holds text (its declared type has SQLite's TEXT
    // affinity): a statement built on a column from a list compares it in
    // the program's order ("COLLATE TARVEX") only then, so that a number or
    // a date is compared as itself and through any index it has. False for
    // a column the table lacks.
    bool fieldIsText(const QString& table, const QString& field);
    // What a statement puts after such a column to compare it: " COLLATE
    // TARVEX" for a text (fieldIsText), nothing for any other.
    QString textOrderOf(const QString& table, const QString& field);

    // PRAGMA integrity_check: true when the file is sound; message gets the
    // engine's findings ("ok" when sound). On this connection, with the
    // program's functions and collations; see also plainIntegrityCheck. A
    // check that cannot run for a cause other than damage (a disk error, a
    // busy file), or could not read a page of the file, throws Error.
    bool integrityCheck(QString* message = nullptr);
    // Writes a compacted copy of the database into a new file (which must
    // not exist yet). A failed compaction leaves no file behind.
    void compactInto(const QString& path);
    Transaction begin();
    qint64 lastInsertId();
    // The file's change counter, as its header holds it: SQLite adds one to
    // it with every transaction that writes into a file in rollback mode, so
    // an equal counter read again means nothing was written in between.
    // Nothing for a file in WAL mode (whose commits leave it as it is), an
    // empty file, or one the disk does not read. Read inside a transaction
    // of this connection, it is the counter the transaction began on.
    std::optional<quint32> changeCounter();
    // PRAGMA data_version: it changes when another connection (of this
    // program or of any other) commits into the file, never with this
    // connection's own commits. Read inside a write transaction, it stands
    // for the file as the transaction began on it.
    qint64 dataVersion();
    // After this connection's commit, the change counter that commit left:
    // one more than the counter it began on when it wrote anything, the same
    // when SQLite had nothing to write. Read under a read lock, and given
    // only while the data version is still `dataVersion` (read inside the
    // transaction): no other connection has committed since, so the counter
    // is this commit's and no one else's. Nothing when another has, when
    // changeCounter() knows none, or when the lock cannot be had; never throws.
    std::optional<quint32> changeCounterOfOwnCommit(qint64 dataVersion) noexcept;

    // While set, the engine asks `keepGoing` every few thousand steps of a
    // statement on this connection (long work keeps its window alive there);
    // an answer of false stops the statement, which then fails with Error
    // "interrupted" and changes nothing. An empty function removes it.
    void setProgressHandler(std::function<bool()> keepGoing);

private:
    Database() = default;
    static std::unique_ptr<Database> openWith(const QString& path, bool readOnly);
    // A table recordset (`table` as the schema spells it, found already);
    // with a column, only the rows where it equals the one parameter.
    std::unique_ptr<Recordset> openTable(const QString& table, const QString& column, const QVariantList& params);
    void load(Recordset& rs, const QString& sql, const QVariantList& params, bool table);
    int selectInto(const QString& table, const QString& select, const QVariantList& params, bool temporary);
    std::shared_ptr<Connection> conn_;
};

// A connection's progress handler for the length of a scope.
class ProgressScope {
public:
    ProgressScope(Database& db, std::function<bool()> keepGoing) : db_(db) {
        db_.setProgressHandler(std::move(keepGoing));
    }
    ~ProgressScope() {
        if (db_.isOpen()) db_.setProgressHandler({});
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    Database& db_;
};

}  // namespace dao
