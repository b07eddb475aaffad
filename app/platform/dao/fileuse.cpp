// Sharing a database file among the copies of the program: the lock file
// beside it, the hold each connection keeps on it, the replacement's hold
// alone, and the file's generation.
//
// The lock file "<file>-lock" carries two one-byte locks. Byte kPending is
// held for writing by a copy that waits to replace the file, so that no new
// connection slips in meanwhile; a connection takes it for reading only for
// the moment it takes byte kInUse for reading, which it keeps while it is
// open. A replacement holds both bytes for writing. Locks are taken on one
// descriptor per file and program (open file description locks, or classic
// record locks where the system lacks them), so that nothing the program
// opens or closes elsewhere drops them; this program's own connections are
// counted, not locked twice. The file's bytes are its generation, a random
// text the replacement writes.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dao/connection.h"

namespace dao {

namespace {

constexpr off_t kPending = 0;
constexpr off_t kInUse = 1;
constexpr int kPollMs = 10;

struct Entry {
    pid_t pid = 0;
    int fd = -1;             // the lock file, while anything is held
    int holders = 0;         // this program's connections to the file
    bool exclusive = false;  // held alone for a replacement
    bool unlocked = false;   // held without a lock file (none can be made)
    bool ofd = true;         // open file description locks work here
    // The generation this program first met, and the lock file it came from.
    bool knowsGeneration = false;
    QByteArray generation;
    dev_t device = 0;
    ino_t inode = 0;
};

struct Registry {
    QMutex mutex;
    QHash<QString, Entry> entries;          // by lock file path
    struct Handle {
        QString lock;                       // empty: a private file, nothing held
        pid_t pid = 0;
    };
    QHash<sqlite3*, Handle> handles;
    QSet<QString> privateFiles;             // absolute paths
};

Registry& registry() {
    static Registry r;
    return r;
}

// The entry of a lock file, as this process sees it: a process started by
// fork holds nothing of what its parent held.
Entry& entryFor(const QString& lock) {
    Entry& e = registry().entries[lock];
    const pid_t me = ::getpid();
    if (e.pid != me) {
        if (e.fd >= 0) ::close(e.fd);
        e.fd = -1;
        e.holders = 0;
        e.exclusive = false;
        e.unlocked = false;
        e.pid = me;
    }
    return e;
}

QString absolute(const QString& path) {
    const QFileInfo info(path);
    // Under every name that leads to it, one file has one lock file.
    const QString canonical = info.exists() ? info.canonicalFilePath() : QString();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString shownName(const QString& path) { return QDir::toNativeSeparators(path); }

// One lock on one byte; false with errno when it is not granted.
bool setLock(Entry& e, short type, off_t start) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    for (;;) {
        fl.l_pid = 0;
        if (::fcntl(e.fd, e.ofd ? F_OFD_SETLK : F_SETLK, &fl) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EINVAL && e.ofd) {
            e.ofd = false;
            continue;
        }
        return false;
    }
}

bool heldByAnother(int err) { return err == EAGAIN || err == EACCES; }

void unlockByte(Entry& e, off_t start) { setLock(e, F_UNLCK, start); }

void closeLockFile(Entry& e) {
    if (e.fd >= 0) ::close(e.fd);
    e.fd = -1;
}

// Opens (making it when missing) the lock file of `database`. A new one
// takes the database's mode, for reading and writing, and its group, so that
// every user who may write the database may lock it. False with errno.
bool openLockFile(Entry& e, const QString& lock, const QString& database, bool forWriting) {
    const QByteArray name = QFile::encodeName(lock);
    e.fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (e.fd < 0 && errno == ENOENT) {
        e.fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (e.fd >= 0) {
            struct stat db {};
            if (::stat(QFile::encodeName(database).constData(), &db) == 0) {
                ::fchown(e.fd, static_cast<uid_t>(-1), db.st_gid);
                ::fchmod(e.fd, (db.st_mode & 0666) | 0600);
            }
        } else if (errno == EEXIST) {
            e.fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        }
    }
    // Reading is enough to share the file, never to replace it.
    if (e.fd < 0 && !forWriting && (errno == EACCES || errno == EROFS))
        e.fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    return e.fd >= 0;
}

struct Generation {
    QByteArray text;
    dev_t device = 0;
    ino_t inode = 0;
};

Generation readGeneration(const Entry& e) {
    Generation g;
    char buffer[64];
    const ssize_t n = ::pread(e.fd, buffer, sizeof buffer, 0);
    if (n > 0) g.text = QByteArray(buffer, static_cast<int>(n)).trimmed();
    struct stat st {};
    if (::fstat(e.fd, &st) == 0) {
        g.device = st.st_dev;
        g.inode = st.st_ino;
    }
    return g;
}

// True when the file was replaced since this program met it (the same lock
// file holding another generation); otherwise this program knows it now.
bool replacedSinceKnown(Entry& e) {
    const Generation g = readGeneration(e);
    if (e.knowsGeneration && e.device == g.device && e.inode == g.inode) return g.text != e.generation;
    e.knowsGeneration = true;
    e.generation = g.text;
    e.device = g.device;
    e.inode = g.inode;
    return false;
}

bool writeGeneration(Entry& e, const QByteArray& text) {
    const QByteArray bytes = text + '\n';
    if (::pwrite(e.fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0) != bytes.size()) return false;
    if (::ftruncate(e.fd, bytes.size()) != 0) return false;
    return ::fdatasync(e.fd) == 0 || errno == EINVAL;
}

Error replacedError(const QString& database) {
    return Error(QStringLiteral("The database '%1' was replaced by another copy of the program after this one "
                                "had opened it.")
                     .arg(shownName(database)),
                 Error::Kind::Replaced);
}

// Takes the file in use for one more connection of this program.
void holdShared(Entry& e, const QString& lock, const QString& database) {
    if (e.exclusive || e.holders > 0) {
        ++e.holders;
        return;
    }
    if (!openLockFile(e, lock, database, false)) {
        // A folder where no lock file can be made is one nobody can replace
        // the file in either: the file is used as it is.
        e.unlocked = true;
        e.holders = 1;
        return;
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (setLock(e, F_RDLCK, kPending)) {
            const bool inUse = setLock(e, F_RDLCK, kInUse);
            const int err = errno;
            unlockByte(e, kPending);
            if (inUse) break;
            errno = err;
        }
        if (!heldByAnother(errno)) {
            // The system keeps no locks on this folder: used as it is.
            closeLockFile(e);
            e.unlocked = true;
            e.holders = 1;
            return;
        }
        if (waited.elapsed() >= busyTimeout()) {
            closeLockFile(e);
            throw Error(QStringLiteral("Another copy of the program is restoring or repairing the database '%1'.")
                            .arg(shownName(database)),
                        Error::Kind::Busy);
        }
        ::usleep(kPollMs * 1000);
    }
    if (replacedSinceKnown(e)) {
        closeLockFile(e);
        throw replacedError(database);
    }
    e.unlocked = false;
    e.holders = 1;
}

void releaseShared(const QString& lock) {
    Entry& e = entryFor(lock);
    if (e.holders <= 0) return;
    if (--e.holders > 0 || e.exclusive) return;
    closeLockFile(e);
    e.unlocked = false;
}

}  // namespace

QString lockFilePath(const QString& databasePath) { return absolute(databasePath) + QStringLiteral("-lock"); }

// ---- Connections ----------------------------------------------------------------

QString takeHold(const QString& path) {
    Registry& r = registry();
    QMutexLocker locker(&r.mutex);
    const QString database = absolute(path);
    if (r.privateFiles.contains(database)) return {};
    const QString lock = database + QStringLiteral("-lock");
    holdShared(entryFor(lock), lock, database);
    return lock;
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
    if (!h.lock.isEmpty() && h.pid == ::getpid()) releaseShared(h.lock);
}

PrivateFile::PrivateFile(const QString& path) : path_(absolute(path)) {
    QMutexLocker locker(&registry().mutex);
    registry().privateFiles.insert(path_);
}

PrivateFile::~PrivateFile() {
    QMutexLocker locker(&registry().mutex);
    registry().privateFiles.remove(path_);
}

// ---- The replacement's hold ----------------------------------------------------------

std::unique_ptr<ExclusiveUse> ExclusiveUse::take(const QString& path, Refusal& refusal) {
    Registry& r = registry();
    QMutexLocker locker(&r.mutex);
    const QString database = absolute(path);
    const QString lock = database + QStringLiteral("-lock");
    Entry& e = entryFor(lock);
    if (e.holders > 0 || e.exclusive) {
        refusal = Refusal::ThisProgram;
        return nullptr;
    }
    if (!openLockFile(e, lock, database, true)) {
        refusal = Refusal::NoLockFile;
        return nullptr;
    }
    const auto giveUp = [&e](Refusal why, Refusal& out) {
        unlockByte(e, kInUse);
        unlockByte(e, kPending);
        closeLockFile(e);
        out = why;
        return nullptr;
    };
    // Half the busy timeout: the other copies' openings, which wait for it
    // up to the whole of it, never fail for a replacement that cannot begin.
    const int wait = busyTimeout() / 2;
    QElapsedTimer waited;
    waited.start();
    // First the pending byte, which keeps new connections out, then the
    // byte every open connection holds.
    for (const off_t byte : {kPending, kInUse}) {
        while (!setLock(e, F_WRLCK, byte)) {
            if (!heldByAnother(errno)) return giveUp(Refusal::NoLockFile, refusal);
            if (waited.elapsed() >= wait) return giveUp(Refusal::OtherUsers, refusal);
            ::usleep(kPollMs * 1000);
        }
    }
    if (replacedSinceKnown(e)) return giveUp(Refusal::Replaced, refusal);
    e.exclusive = true;
    std::unique_ptr<ExclusiveUse> use(new ExclusiveUse);
    use->lock_ = lock;
    return use;
}

ExclusiveUse::~ExclusiveUse() {
    QMutexLocker locker(&registry().mutex);
    Entry& e = entryFor(lock_);
    if (!e.exclusive) return;
    e.exclusive = false;
    if (e.holders > 0) {
        // Connections this program opened meanwhile go on sharing the file.
        setLock(e, F_RDLCK, kInUse);
        unlockByte(e, kPending);
        return;
    }
    closeLockFile(e);
}

bool ExclusiveUse::replacing() {
    QMutexLocker locker(&registry().mutex);
    Entry& e = entryFor(lock_);
    if (!e.exclusive) return false;
    previous_ = e.generation;
    QByteArray text;
    for (int i = 0; i < 4; ++i)
        text += QByteArray::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, '0');
    if (!writeGeneration(e, text)) {
        writeGeneration(e, previous_);
        return false;
    }
    e.generation = text;
    replacing_ = true;
    return true;
}

void ExclusiveUse::notReplaced() {
    QMutexLocker locker(&registry().mutex);
    Entry& e = entryFor(lock_);
    if (!e.exclusive || !replacing_) return;
    writeGeneration(e, previous_);
    e.generation = previous_;
    replacing_ = false;
}

}  // namespace dao
