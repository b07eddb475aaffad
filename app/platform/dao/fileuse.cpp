// Sharing a database file among the copies of the program: the hold each
// connection keeps on it, the hold alone of a copy that puts new content into
// it, and the file's generation.
//
// The guard is on the database file itself, so that nobody can switch it off
// by deleting a file beside it. It is two one-byte locks in the page SQLite
// keeps for its own locks, past the bytes SQLite locks there. Byte kPending
// is held for writing by a copy that waits to hold the file alone, so that no
// new connection slips in meanwhile; a connection takes it for reading only
// for the moment it takes byte kInUse for reading, which it keeps while it is
// open. A copy holding the file alone holds both bytes for writing.
//
// The locks are open file description locks on one descriptor per file and
// process, so that nothing the program opens or closes elsewhere drops them
// (each SQLite connection has a descriptor of its own). That descriptor is
// never closed while a connection of this process may be on the file: the
// system would drop the classic locks SQLite keeps there for them. Classic
// locks cannot stand in for ours for the same reason, so where the system
// refuses these the file is not opened at all, with a message that says why:
// the program never works on it unguarded.
//
// A lock guards only the file it was taken on, and anyone may rename another
// file over the database by hand. So every holder checks, once its lock is
// granted, that the file at the path is still the one it locked: a copy
// that had not met the file yet starts again on the new one, a copy that had
// met the old one is told that it was replaced. The file's generation is the
// file itself (device and inode) as this process first met it; the
// descriptor kept on it keeps its inode from being given to another file
// while the process lives.
//
// Other SQLite programs (a shell or a script of the laboratory's IT person)
// know nothing of these bytes. A copy holding the file alone therefore also
// holds SQLite's own write lock on it, on a connection of its own inside
// BEGIN IMMEDIATE, from the moment it is granted: a program inside a write
// makes it refuse, and one that begins a write meanwhile waits for it. The
// new content then goes into the file through SQLite's online backup on that
// same connection, SQLite's own way of replacing a database's content: its
// journal (or its WAL, where another program keeps the file in WAL mode)
// makes the change whole or nothing, and every other connection, open or
// idle, sees it by SQLite's rules. The backup takes the write lock afresh
// (SQLite lets it begin only on a connection with no transaction open); a
// commit another program slipped in between is seen in the data version the
// connection reads, and the content is then not written. The file is never
// renamed over, and nothing SQLite keeps beside it is deleted: a journal or
// WAL there may be another program's. That write lock is a classic lock,
// which the system drops when the process closes any descriptor of the
// file: while it is held nothing of the process opens the file but through
// SQLite (which keeps its descriptors until its locks go) and the guard's
// descriptor, closed only after it.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/dao/connection.h"

namespace dao {

namespace {

// SQLite's unix locking uses the 512 bytes from 0x40000000; these lie past
// them, in the same page, which holds no data for pages of 1 KiB or more.
constexpr off_t kLockPage = 0x40000000;
constexpr off_t kPending = kLockPage + 0x300;
constexpr off_t kInUse = kPending + 1;
constexpr int kPollMs = 10;

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

struct Entry {
    pid_t pid = 0;
    // This process's descriptor of the file it met (or is meeting): its
    // locks are taken on it. Once the file is met it stays open.
    int fd = -1;
    bool writable = false;   // fd is open for writing (holding the file alone needs it)
    FileId id;               // the file fd is on
    bool met = false;        // connections of this process have opened it: its generation
    int holders = 0;         // this program's connections to the file
    bool exclusive = false;  // held alone (ExclusiveUse)
};

struct Registry {
    QMutex mutex;
    QHash<QString, Entry> entries;          // by database path
    struct Handle {
        QString database;                   // empty: a private file, nothing held
        pid_t pid = 0;
    };
    QHash<sqlite3*, Handle> handles;
    QSet<QString> privateFiles;             // absolute paths
};

Registry& registry() {
    static Registry r;
    return r;
}

// The entry of a database file, as this process sees it. A process started
// by fork shares its parent's descriptors, and with them their locks: it
// leaves them alone (neither unlocked nor closed) and holds nothing, but it
// has met what its parent had met.
Entry& entryFor(const QString& database) {
    Entry& e = registry().entries[database];
    const pid_t me = ::getpid();
    if (e.pid != me) {
        e.fd = -1;
        e.writable = false;
        e.holders = 0;
        e.exclusive = false;
        e.pid = me;
    }
    return e;
}

QString absolute(const QString& path) {
    const QFileInfo info(path);
    // Under every name that leads to it, one file is held once.
    const QString canonical = info.exists() ? info.canonicalFilePath() : QString();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString shownName(const QString& path) { return QDir::toNativeSeparators(path); }

QByteArray native(const QString& path) { return QFile::encodeName(path); }

FileId idOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// The file at `path` now; false (errno set) when there is none.
bool fileAt(const QString& path, FileId& id) {
    struct stat st {};
    if (::stat(native(path).constData(), &st) != 0) return false;
    id = idOf(st);
    return true;
}

// stillAt for a file this process holds or is meeting: a status that cannot
// be read for another reason than the file's absence (a disk or network
// error) is no sign of another file, and throws that error.
bool stillHeldAt(const QString& path, const FileId& id) {
    FileId now;
    if (fileAt(path, now)) return now == id;
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw fileError(errno, path);
}

// One lock on one byte; false with errno when it is not granted.
bool setLock(int fd, short type, off_t start) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    for (;;) {
        fl.l_pid = 0;
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool heldByAnother(int err) { return err == EAGAIN || err == EACCES; }

void unlockBoth(int fd) {
    setLock(fd, F_UNLCK, kPending);
    setLock(fd, F_UNLCK, kInUse);
}

// This process's own descriptor of the file, for the locks: open for
// reading and writing when this user may (holding it alone needs it), else for
// reading, which is enough to share it. -1 with errno; a folder or a device
// in the database's place is EISDIR / ENODEV.
int openForLocks(const QString& path, bool onlyWritable, bool& writable) {
    const QByteArray name = native(path);
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    writable = fd >= 0;
    if (fd < 0 && !onlyWritable && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    // A status the disk cannot give keeps its own error.
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        const int err = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// The file a descriptor is on; false (errno set) when its status cannot be
// read: no file is taken for another then.
bool idOfDescriptor(int fd, FileId& id) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    id = idOf(st);
    return true;
}

Error replacedError(const QString& database) {
    return Error(QStringLiteral("The database '%1' is no longer the file this program had opened: another program "
                                "(or someone by hand) put a new file in its place.")
                     .arg(shownName(database)),
                 Error::Kind::Replaced);
}

Error noLocksError(int err, const QString& database) {
    return Error(QStringLiteral("The database file '%1' cannot be locked: %2.")
                     .arg(shownName(database), QString::fromLocal8Bit(std::strerror(err))),
                 Error::Kind::NoLocks);
}

// A descriptor this process may give up: one on a file it has not met yet
// (no connection of this process is on it).
void dropUnmet(Entry& e) {
    if (e.met || e.fd < 0) return;
    ::close(e.fd);
    e.fd = -1;
    e.writable = false;
}

// Takes the file in use for one more connection of this program.
void holdShared(Entry& e, const QString& database) {
    if (e.exclusive || e.holders > 0) {
        // The file is held already; but a file put at the path by someone
        // else is not the one held.
        if (!stillHeldAt(database, e.id)) throw replacedError(database);
        ++e.holders;
        return;
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (e.fd < 0) {
            const int fd = openForLocks(database, false, e.writable);
            if (fd < 0) throw fileError(errno, database);
            struct stat st {};
            if (::fstat(fd, &st) != 0) {
                const int err = errno;
                ::close(fd);
                throw fileError(err, database);
            }
            const FileId id = idOf(st);
            if (e.met && !(id == e.id)) {
                ::close(fd);
                throw replacedError(database);
            }
            e.fd = fd;
            e.id = id;
        } else if (e.met && !stillHeldAt(database, e.id)) {
            throw replacedError(database);
        }
        int err = 0;
        if (setLock(e.fd, F_RDLCK, kPending)) {
            const bool inUse = setLock(e.fd, F_RDLCK, kInUse);
            err = errno;
            setLock(e.fd, F_UNLCK, kPending);
            if (inUse) {
                bool still = false;
                try {
                    still = stillHeldAt(database, e.id);
                } catch (const Error&) {
                    setLock(e.fd, F_UNLCK, kInUse);
                    dropUnmet(e);
                    throw;
                }
                if (still) {
                    e.met = true;
                    e.holders = 1;
                    return;
                }
                // Replaced while this copy waited for it.
                setLock(e.fd, F_UNLCK, kInUse);
                if (e.met) throw replacedError(database);
                dropUnmet(e);
                continue;
            }
        } else {
            err = errno;
        }
        if (!heldByAnother(err)) {
            dropUnmet(e);
            throw noLocksError(err, database);
        }
        if (waited.elapsed() >= busyTimeout()) {
            dropUnmet(e);
            throw Error(QStringLiteral("Another copy of the program is restoring or repairing the database '%1'.")
                            .arg(shownName(database)),
                        Error::Kind::Busy);
        }
        ::usleep(kPollMs * 1000);
    }
}

void releaseShared(const QString& database) {
    Entry& e = entryFor(database);
    if (e.holders <= 0) return;
    if (--e.holders > 0 || e.exclusive) return;
    setLock(e.fd, F_UNLCK, kInUse);
}

// ---- SQLite's own write lock ----------------------------------------------------------

bool runOn(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// One number a pragma gives on `db`; -1 when it gives none.
qint64 pragmaNumber(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return value;
}

// What the connection last read of its file: it changes whenever the
// connection finds, beginning a transaction, that another one committed.
unsigned dataVersion(sqlite3* db) {
    unsigned version = 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    return version;
}

// The refusal for a failure of the engine on the write lock's connection.
ExclusiveUse::Refusal refusalOfEngine(sqlite3* db) {
    switch (kindOfFailure(db)) {
    case Error::Kind::Busy:
        return ExclusiveUse::Refusal::Writing;
    case Error::Kind::UnfinishedWrite:
        return ExclusiveUse::Refusal::UnfinishedWrite;
    case Error::Kind::ReadOnly:
    case Error::Kind::NoAccess:
        return ExclusiveUse::Refusal::NoWriteAccess;
    case Error::Kind::Full:
        return ExclusiveUse::Refusal::Full;
    case Error::Kind::TooLarge:
        return ExclusiveUse::Refusal::TooLarge;
    default:
        return ExclusiveUse::Refusal::Unreadable;
    }
}

bool noDatabase(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// SQLite's write lock on the database at `database`, on a
// connection of its own, waiting up to `waitMs` for a writer to finish: the
// lock every SQLite program needs to write (RESERVED, BEGIN IMMEDIATE). The
// file is first brought back to one whole file as SQLite reads it where
// nobody else holds it otherwise: the journal of an interrupted write rolled
// back, the WAL of a program no longer there written into the file (journal
// mode DELETE). A file another program keeps in WAL mode stays so: SQLite
// then writes through the WAL. Nullptr with `refusal` set when another
// program is writing or the engine cannot work on the file; nullptr alone
// for a file that no SQLite program can write (no database).
sqlite3* takeWriteLock(const QString& database, qint64 waitMs, std::optional<ExclusiveUse::Refusal>& refusal) {
    sqlite3* db = nullptr;
    // `code` is the failure's own: a look made after it (the journal mode)
    // has cleared the connection's, and a lock another program holds is
    // that program at work, never a disk error.
    const auto fail = [&](int code) -> sqlite3* {
        const int primary = code & 0xFF;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) refusal = ExclusiveUse::Refusal::Writing;
        else if (!noDatabase(code)) refusal = refusalOfEngine(db);
        sqlite3_close_v2(db);
        return nullptr;
    };
    if (sqlite3_open_v2(native(database).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return fail(sqlite3_extended_errcode(db));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, static_cast<int>(std::max<qint64>(waitMs, 0)));
    if (!runOn(db, "PRAGMA journal_mode=DELETE")) {
        const int code = sqlite3_extended_errcode(db);
        // Another program keeps the file in WAL mode: the mode is its to
        // keep. A damaged schema does not keep the lock from being taken.
        const bool wal = (code & 0xFF) == SQLITE_BUSY && journalModeIsWal(db);
        if (!wal && (code & 0xFF) != SQLITE_CORRUPT) return fail(code);
    }
    if (!runOn(db, "BEGIN IMMEDIATE")) return fail(sqlite3_extended_errcode(db));
    // The schema read within it (a file whose schema is damaged is held all
    // the same: its content may still be replaced).
    runOn(db, "SELECT count(*) FROM sqlite_master");
    return db;
}

void releaseWriteLock(sqlite3*& db) {
    if (!db) return;
    runOn(db, "ROLLBACK");
    sqlite3_close_v2(db);
    db = nullptr;
}

// The refusal for a system error met on the file at `database`: a right
// only where the file or its folder truly lacks it.
ExclusiveUse::Refusal refusalOf(int err, const QString& database) {
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return ExclusiveUse::Refusal::Full;
    case EACCES:
    case EPERM:
        if (::access(native(database).constData(), W_OK) == 0 &&
            ::access(native(QFileInfo(database).absolutePath()).constData(), W_OK | X_OK) == 0)
            return ExclusiveUse::Refusal::Unreadable;
        return ExclusiveUse::Refusal::NoWriteAccess;
    case EROFS:
        return ExclusiveUse::Refusal::ReadOnlyDisk;
    case EISDIR:
    case ENODEV:
    case ENOTDIR:
        return ExclusiveUse::Refusal::NotAFile;
    default:
        return ExclusiveUse::Refusal::Unreadable;
    }
}

}  // namespace

QStringList companionEndings() {
    return {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
}

namespace {

// The journal beside the database at `path`, as SQLite takes it: Hot (a
// write to roll back: there, and its first byte not zero), Cold (there, but
// its header never written whole: SQLite ignores it), None, or Unknown
// where its status or first byte the disk cannot give.
enum class Journal { None, Cold, Hot, Unknown };
Journal journalBeside(const QString& path) {
    const QByteArray name = native(path + QStringLiteral("-journal"));
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? Journal::None : Journal::Unknown;
    char first = 0;
    const ssize_t n = ::pread(fd, &first, 1, 0);
    ::close(fd);
    if (n < 0) return Journal::Unknown;
    return n == 1 && first != 0 ? Journal::Hot : Journal::Cold;
}

}  // namespace

bool unfinishedWriteBeside(const QString& path) {
    const Journal j = journalBeside(path);
    return j == Journal::Hot || j == Journal::Unknown;
}

bool readAsItLies(const QString& path) {
    // Nothing beside it, as the system says (a status it cannot give is a doubt).
    for (const QString& ending : companionEndings()) {
        struct stat st {};
        if (::lstat(native(path + ending).constData(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) return false;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = in.read(20);
    return header.size() == 20 && headerInRollbackMode(header.constData());
}

// ---- Connections ----------------------------------------------------------------

QString takeHold(const QString& path) {
    Registry& r = registry();
    QMutexLocker locker(&r.mutex);
    const QString database = absolute(path);
    if (r.privateFiles.contains(database)) return {};
    holdShared(entryFor(database), database);
    return database;
}

void releaseHold(const QString& key) {
    if (key.isEmpty()) return;
    QMutexLocker locker(&registry().mutex);
    releaseShared(key);
}

void tieHold(sqlite3* db, const QString& key) {
    QMutexLocker locker(&registry().mutex);
    registry().handles.insert(db, {key, ::getpid()});
}

void closeHandle(sqlite3* db) {
    if (!db) return;
    sqlite3_close_v2(db);
    Registry& r = registry();
    QMutexLocker locker(&r.mutex);
    const auto it = r.handles.find(db);
    if (it == r.handles.end()) return;
    const Registry::Handle h = it.value();
    r.handles.erase(it);
    // A connection a parent process opened is not this process's to give up.
    if (!h.database.isEmpty() && h.pid == ::getpid()) releaseShared(h.database);
}

PrivateFile::PrivateFile(const QString& path) : path_(absolute(path)) {
    QMutexLocker locker(&registry().mutex);
    registry().privateFiles.insert(path_);
}

PrivateFile::~PrivateFile() {
    QMutexLocker locker(&registry().mutex);
    registry().privateFiles.remove(path_);
}

void forgetFiles() {
    Registry& r = registry();
    QMutexLocker locker(&r.mutex);
    const pid_t me = ::getpid();
    for (auto it = r.entries.begin(); it != r.entries.end();) {
        Entry& e = it.value();
        if (e.pid == me && (e.holders > 0 || e.exclusive)) {
            ++it;
            continue;
        }
        if (e.pid == me) {
            if (e.fd >= 0) ::close(e.fd);
        }
        it = r.entries.erase(it);
    }
}

// ---- The file held alone --------------------------------------------------------------

std::unique_ptr<ExclusiveUse> ExclusiveUse::take(const QString& path, Refusal& refusal) {
    Registry& r = registry();
    QMutexLocker locker(&r.mutex);
    const QString database = absolute(path);
    Entry& e = entryFor(database);
    if (e.holders > 0 || e.exclusive) {
        refusal = Refusal::ThisProgram;
        return nullptr;
    }
    const auto granted = [&] {
        e.exclusive = true;
        std::unique_ptr<ExclusiveUse> use(new ExclusiveUse);
        use->database_ = database;
        return use;
    };
    const auto giveUp = [&e](Refusal why, Refusal& out) {
        if (e.fd >= 0) unlockBoth(e.fd);
        dropUnmet(e);
        out = why;
        return nullptr;
    };
    // Half the busy timeout: the other copies' openings, which wait for it
    // up to the whole of it, never fail for work that cannot begin.
    const int wait = busyTimeout() / 2;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        FileId atPath;
        if (!fileAt(database, atPath)) {
            // Nobody can have open a file that is not there: the content
            // put in place makes it.
            if (errno == ENOENT) return granted();
            return giveUp(refusalOf(errno, database), refusal);
        }
        if (e.met && !(atPath == e.id)) return giveUp(Refusal::Replaced, refusal);
        if (e.fd < 0 || !e.writable) {
            bool writable = false;
            const int fd = openForLocks(database, true, writable);
            if (fd < 0) return giveUp(refusalOf(errno, database), refusal);
            FileId id;
            if (!idOfDescriptor(fd, id)) {
                const int err = errno;
                ::close(fd);
                return giveUp(refusalOf(err, database), refusal);
            }
            if (e.met && !(id == e.id)) {
                ::close(fd);
                return giveUp(Refusal::Replaced, refusal);
            }
            // A descriptor for reading only is given up for this one: no
            // connection of this process is on the file now, so no lock of
            // SQLite's goes with it.
            if (e.fd >= 0) ::close(e.fd);
            e.fd = fd;
            e.writable = true;
            e.id = id;
        }
        // First the pending byte, which keeps new connections out, then the
        // byte every open connection holds.
        for (const off_t byte : {kPending, kInUse}) {
            while (!setLock(e.fd, F_WRLCK, byte)) {
                if (!heldByAnother(errno)) return giveUp(Refusal::NoLocks, refusal);
                if (waited.elapsed() >= wait) return giveUp(Refusal::OtherUsers, refusal);
                ::usleep(kPollMs * 1000);
            }
        }
        // A status the disk cannot give is no sign of another file: the
        // disk's error.
        FileId now;
        const bool there = fileAt(database, now);
        if (!there && errno != ENOENT && errno != ENOTDIR) return giveUp(refusalOf(errno, database), refusal);
        if (there && now == e.id) {
            // Then the lock of the other SQLite programs, within what is left of the wait.
            std::optional<Refusal> why;
            sqlite3* writeLock = takeWriteLock(database, wait - waited.elapsed(), why);
            if (why) return giveUp(*why, refusal);
            e.met = true;
            auto use = granted();
            use->writeLock_ = writeLock;
            if (writeLock) use->dataVersion_ = dataVersion(writeLock);
            return use;
        }
        // Replaced while this copy waited for it.
        unlockBoth(e.fd);
        if (e.met) return giveUp(Refusal::Replaced, refusal);
        dropUnmet(e);
    }
}

ExclusiveUse::~ExclusiveUse() {
    QMutexLocker locker(&registry().mutex);
    // SQLite's lock first: the descriptors given up below would drop it unseen.
    releaseWriteLock(writeLock_);
    Entry& e = entryFor(database_);
    if (!e.exclusive) return;
    e.exclusive = false;
    if (e.fd < 0) return;
    if (e.holders > 0) {
        // Connections this program opened meanwhile go on sharing the file.
        setLock(e.fd, F_RDLCK, kInUse);
        setLock(e.fd, F_UNLCK, kPending);
        return;
    }
    unlockBoth(e.fd);
}

int ExclusiveUse::pageSize() const { return writeLock_ ? static_cast<int>(pragmaNumber(writeLock_, "PRAGMA page_size")) : 0; }

bool ExclusiveUse::inWalMode() const { return writeLock_ && journalModeIsWal(writeLock_); }

namespace {

constexpr int kPagesAtOnce = 256;

// A failed step of the backup into the database: its error is on the
// database's connection, read as every failure is.
Error backupError(sqlite3* db, const QString& database) {
    return engineError(db, QStringLiteral("Could not write the new content into the database '%1': ").arg(shownName(database)));
}

// After a write of new content that failed part-way (a disk error, a full
// disk, the file-size limit): SQLite leaves the pages written in the file
// and its journal beside it, rolled back by the next connection that reads
// the file (a read-only one cannot read it meanwhile). This connection's
// next read rolls it back now: the file as it was, no journal beside it.
// Where that fails too, the journal stays for the next opening (the caller
// looks for it). The failure told is the write's: the record of the
// system's call that failed stays its own.
void bringBack(sqlite3* db, const QString& database) {
    const SystemFailureKept kept;
    runOn(db, "SELECT count(*) FROM sqlite_master");
    // SQLite's write lock again, as before the write. A journal then left
    // whose header was never written whole (the write failed before its
    // first sync) is ignored by SQLite, which would leave it there until
    // its next write: it is this write's own (no other program writes while
    // the lock is held), and goes.
    if (!runOn(db, "BEGIN IMMEDIATE; SELECT count(*) FROM sqlite_master")) return;
    if (journalBeside(database) == Journal::Cold) ::unlink(native(database + QStringLiteral("-journal")).constData());
}

// Whether the file held is still at the path, for a holder that must know
// before it writes (a status the disk cannot give: nothing is written, a
// disk error).
void checkStillHeld(const QString& database, const FileId& held) {
    if (!stillHeldAt(database, held)) throw replacedError(database);
}

// The copy as the file held can take it: a database in rollback mode (its
// header's mark of WAL mode would be copied with it), with `pageSize` where
// that is given. Throws Error.
void fitCopy(const QString& copy, int pageSize) {
    sqlite3* db = nullptr;
    // Read as every failure of the engine is (the system's error of the
    // call that failed), on the copy's file.
    const auto failure = [&](const char* what) {
        Error e = engineError(db, QStringLiteral("Could not %1 the copy '%2': ").arg(QLatin1String(what), shownName(copy)));
        if (e.file().isEmpty()) e.onFile(copy);
        sqlite3_close_v2(db);
        return e;
    };
    clearSystemFailure();
    if (sqlite3_open_v2(native(copy).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) throw failure("open");
    sqlite3_extended_result_codes(db, 1);
    if (!runOn(db, "PRAGMA journal_mode=DELETE")) throw failure("read");
    if (pageSize > 0 && pragmaNumber(db, "PRAGMA page_size") != pageSize) {
        const QByteArray sql = "PRAGMA page_size=" + QByteArray::number(pageSize) + "; VACUUM;";
        if (!runOn(db, sql.constData())) throw failure("rewrite");
    }
    sqlite3_close_v2(db);
}

}  // namespace

void ExclusiveUse::requireHeld() const {
    QMutexLocker locker(&registry().mutex);
    if (!entryFor(database_).exclusive)
        throw Error(QStringLiteral("The database '%1' is not held.").arg(shownName(database_)));
}

bool ExclusiveUse::putInPlace(const QString& copy, const Progress& progress, const std::function<bool()>& beforeCommit) {
    requireHeld();
    // A database in WAL mode keeps its page size: the copy is made to it.
    fitCopy(copy, inWalMode() ? pageSize() : 0);
    return write(copy, progress, beforeCommit);
}

bool ExclusiveUse::putInPlaceFromOther(const QString& copy, const Progress& progress,
                                       const std::function<bool()>& beforeCommit) {
    requireHeld();
    // Its page size would have to be fitted, in a file not the program's.
    if (inWalMode())
        throw Error(QStringLiteral("The database '%1' is in WAL mode: the copy '%2' cannot be written into it as it lies.")
                        .arg(shownName(database_), shownName(copy)));
    return write(copy, progress, beforeCommit);
}

bool ExclusiveUse::write(const QString& copy, const Progress& progress, const std::function<bool()>& beforeCommit) {
    sqlite3* source = nullptr;
    struct Close {
        sqlite3*& db;
        ~Close() { sqlite3_close_v2(db); }
    } closeSource{source};
    clearSystemFailure();
    if (sqlite3_open_v2(native(copy).constData(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        Error e = engineError(source, QStringLiteral("Could not open the copy '%1': ").arg(shownName(copy)));
        if (e.file().isEmpty()) e.onFile(copy);
        throw e;
    }

    FileId held;
    {
        QMutexLocker locker(&registry().mutex);
        Entry& e = entryFor(database_);
        if (!writeLock_) {
            // No SQLite program can write into what stands at the path (no
            // file, or one that is no database): the file is made, or
            // emptied, as an empty database, then given the content as any.
            const QByteArray name = native(database_);
            if (e.fd < 0 || !stillHeldAt(database_, e.id)) {
                const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
                if (fd < 0) throw fileError(errno, database_);
                FileId id;
                if (!idOfDescriptor(fd, id)) {
                    const int err = errno;
                    ::close(fd);
                    throw fileError(err, database_);
                }
                if (e.fd >= 0) ::close(e.fd);
                e.fd = fd;
                e.writable = true;
                e.id = id;
                setLock(e.fd, F_WRLCK, kPending);
                setLock(e.fd, F_WRLCK, kInUse);
            }
            e.met = true;
            if (::ftruncate(e.fd, 0) != 0) throw fileError(errno, database_);
            if (sqlite3_open_v2(name.constData(), &writeLock_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
                const Error failure =
                    engineError(writeLock_, QStringLiteral("Could not open database '%1': ").arg(shownName(database_)));
                sqlite3_close_v2(writeLock_);
                writeLock_ = nullptr;
                throw failure;
            }
            sqlite3_extended_result_codes(writeLock_, 1);
            runOn(writeLock_, "BEGIN IMMEDIATE; SELECT count(*) FROM sqlite_master");
            dataVersion_ = dataVersion(writeLock_);
        }
        held = e.id;
    }
    sqlite3* const db = writeLock_;
    sqlite3_busy_timeout(db, busyTimeout());
    // The journal of the whole content, written record after record.
    const JournalWritesGathered gathered;

    // SQLite begins a backup only on a connection with no transaction open:
    // the write lock is given up here and taken again by the backup's first
    // step, which sees in the data version whether another program committed
    // in between.
    runOn(db, "ROLLBACK");
    sqlite3_backup* backup = sqlite3_backup_init(db, "main", source, "main");
    if (!backup) throw engineError(db, QStringLiteral("Could not write into the database '%1': ").arg(shownName(database_)));
    const auto giveUp = [&](const Error& e) {
        sqlite3_backup_finish(backup);
        throw e;
    };
    int rc = sqlite3_backup_step(backup, 0);
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        // The backup's failure reaches its connection as it ends.
        sqlite3_backup_finish(backup);
        const Error failure = backupError(db, database_);
        bringBack(db, database_);
        throw failure;
    }
    if (dataVersion(db) != dataVersion_)
        giveUp(Error(QStringLiteral("Another program committed into the database '%1' meanwhile.").arg(shownName(database_)),
                     Error::Kind::Busy));
    try {
        checkStillHeld(database_, held);
    } catch (const Error& e) {
        giveUp(e);
    }
    const qint64 total = sqlite3_backup_pagecount(backup);
    while (rc == SQLITE_OK) {
        if (progress && !progress(total - sqlite3_backup_remaining(backup), total)) {
            sqlite3_backup_finish(backup);
            return false;
        }
        // The step that writes the last pages commits.
        if (beforeCommit && sqlite3_backup_remaining(backup) <= kPagesAtOnce && !beforeCommit()) {
            sqlite3_backup_finish(backup);
            return false;
        }
        rc = sqlite3_backup_step(backup, kPagesAtOnce);
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        const Error failure = backupError(db, database_);
        bringBack(db, database_);
        throw failure;
    }
    dataVersion_ = dataVersion(db);
    if (progress) progress(total, total);
    // The content went into the file held; another program that moved it
    // away meanwhile left another one at the path. A status the disk cannot
    // give says neither: the content is in the file held, unconfirmed.
    FileId now;
    if (fileAt(database_, now)) {
        if (!(now == held)) throw replacedError(database_);
    } else if (errno == ENOENT || errno == ENOTDIR) {
        throw replacedError(database_);
    } else {
        throw Error(QStringLiteral("The new content is in the database '%1', but its status could not be read "
                                   "afterwards: %2.")
                        .arg(shownName(database_), QString::fromLocal8Bit(std::strerror(errno))),
                    Error::Kind::Unconfirmed);
    }
    return true;
}

}  // namespace dao
