// Which kind of failure the user is told: one reading for every box. The
// system's error number of the call that failed (kept by the layer's file
// system, diskerrorvfs.cpp, and given by sqlite3_system_errno) decides the
// kind: no room or a quota met (ENOSPC, EDQUOT) at any call is a full disk,
// a file-size limit (EFBIG) is that limit, a missing right (EACCES, EPERM,
// EROFS) only where the file or its folder truly refuses it (looked at), a
// lock another program holds is that program at work, and every other
// error a disk or network error. Damage is told only where the engine finds
// it with no failing call behind it. A disk or network error is never told
// as a missing file, a missing right, damage or a replaced file: the advice
// for those (restore a backup, ask for rights, restart) would do harm or
// nothing on a sound file.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dao/connection.h"

namespace dao {

Error::Kind kindOfErrno(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case ENODEV:
        return Error::Kind::Missing;
    case EACCES:
    case EPERM:
        return Error::Kind::NoAccess;
    case EROFS:
        return Error::Kind::ReadOnly;
    case ENOSPC:
    case EDQUOT:
        return Error::Kind::Full;
    case EFBIG:
        return Error::Kind::TooLarge;
    case EMFILE:
    case ENFILE:
    case ENOMEM:
        // A limit of the program's own, not of the file or the disk.
        return Error::Kind::Failed;
    default:
        return Error::Kind::Io;
    }
}

namespace {
QString systemText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// A right this user lacks on `path`: the kind it stands for, or nothing
// when the user has it. A look that fails for another reason is a disk or
// network error.
std::optional<Error::Kind> lacking(const QByteArray& path, int mode) {
    if (::access(path.constData(), mode) == 0) return std::nullopt;
    switch (errno) {
    case EACCES:
    case EPERM:
        return mode & W_OK ? Error::Kind::ReadOnly : Error::Kind::NoAccess;
    case EROFS:
        return Error::Kind::ReadOnly;
    case ENOENT:
    case ENOTDIR:
        return Error::Kind::Missing;
    default:
        return Error::Kind::Io;
    }
}

// The right the file at `file` or its folder lacks (reading, writing), as
// the system answers a look (access) at them; Io when none is lacking (the
// disk or the network refused for another cause); `claimed` when the look
// itself cannot tell.
Error::Kind rightsOf(const QByteArray& file, Error::Kind claimed) {
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(file)).absolutePath());
    if (const auto k = lacking(folder, X_OK))
        return *k == Error::Kind::NoAccess || *k == Error::Kind::ReadOnly ? *k : claimed;
    if (::access(file.constData(), F_OK) != 0) return claimed;
    // A file gone between the two looks leaves the cause unknown: the disk's.
    if (const auto k = lacking(file, R_OK)) return *k == Error::Kind::Missing ? Error::Kind::Io : *k;
    if (const auto k = lacking(file, W_OK)) return *k == Error::Kind::Missing ? Error::Kind::Io : *k;
    return Error::Kind::Io;
}
}  // namespace

Error fileError(int err, const QString& path) {
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    Error::Kind kind = kindOfErrno(err);
    // A right counts only where the file or its folder truly lacks it.
    if (err == EACCES || err == EPERM || err == EROFS) kind = rightsOf(QFile::encodeName(path), kind);
    if (kind == Error::Kind::Missing) return Error(QStringLiteral("Could not find file '%1'.").arg(shown), kind).onFile(path);
    return Error(QStringLiteral("Could not open database '%1': %2.").arg(shown, systemText(err)), kind).onFile(path);
}

Error::Kind kindOfResult(int resultCode) {
    // The file was renamed or deleted under the connection: another program
    // put a new file in its place. Nothing of this connection may go on.
    if (resultCode == SQLITE_READONLY_DBMOVED) return Error::Kind::Replaced;
    switch (resultCode & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Error::Kind::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Error::Kind::Damaged;
    case SQLITE_FULL:
        return Error::Kind::Full;
    case SQLITE_READONLY:
        return Error::Kind::ReadOnly;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return Error::Kind::NoAccess;
    case SQLITE_IOERR:
        return Error::Kind::Io;
    default:
        return Error::Kind::Failed;
    }
}

namespace {

// Whether this user may remove `file` from its folder.
bool mayRemove(const QByteArray& file, const struct stat& st) {
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(file)).absolutePath());
    struct stat dir {};
    if (::access(folder.constData(), W_OK | X_OK) != 0 || ::stat(folder.constData(), &dir) != 0) return false;
    // In a folder with the sticky bit only the file's or the folder's owner may.
    const uid_t me = ::geteuid();
    return !(dir.st_mode & S_ISVTX) || me == 0 || st.st_uid == me || dir.st_uid == me;
}


// The kind a system error number stands for, met by the engine on a file
// of `database` (the database, its journal, a temporary file), checked
// against the file and its folder where the number names a right or a file
// gone: a right counts only where it is truly missing, a file gone only
// where the database is. `opening`: the engine could not open a file
// (SQLITE_CANTOPEN); `lock`: a lock it could not take.
Error::Kind kindOfSystemError(const char* database, int err, bool opening, bool lock) {
    const bool named = database && *database;
    const QByteArray file(named ? database : "");
    const auto lookAtFile = [&]() -> std::optional<Error::Kind> {
        if (!named) return std::nullopt;
        struct stat st {};
        if (::stat(file.constData(), &st) != 0)
            return errno == ENOENT || errno == ENOTDIR ? Error::Kind::Missing : Error::Kind::Io;
        return std::nullopt;
    };
    const auto lookAtRights = [&]() -> std::optional<Error::Kind> {
        if (!named) return std::nullopt;
        if (const auto k = lacking(file, R_OK)) return *k;
        if (const auto k = lacking(file, W_OK)) return *k == Error::Kind::Missing ? Error::Kind::Io : *k;
        const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(file)).absolutePath());
        if (const auto k = lacking(folder, W_OK | X_OK)) return *k == Error::Kind::Missing ? Error::Kind::Io : *k;
        return std::nullopt;
    };
    switch (err) {
    case 0:
        // No system error behind it (an older engine, a file system of
        // another's): what the file and its folder show.
        if (const auto k = lookAtFile()) return *k;
        if (const auto k = lookAtRights()) return *k;
        return opening && !named ? Error::Kind::NoAccess : Error::Kind::Io;
    case EAGAIN:
    case EBUSY:
        return lock ? Error::Kind::Busy : Error::Kind::Io;
    case EACCES:
    case EPERM:
    case EROFS:
        if (lock && err != EROFS) return Error::Kind::Busy;
        if (const auto k = lookAtFile()) return *k;
        if (const auto k = lookAtRights()) return *k;
        // The file and its folder may be written: the disk or the network
        // refused it for another cause.
        return Error::Kind::Io;
    case ENOENT:
    case ENOTDIR:
        if (const auto k = lookAtFile()) return *k;
        // The database is there: a journal that went between the engine's
        // look and its opening was another program's, which ended its write.
        return opening ? Error::Kind::Busy : Error::Kind::Io;
    default:
        return kindOfErrno(err);
    }
}

// The system's error number behind the engine's last failure on `db`: what
// the engine kept for it, else what it keeps for the database file, else
// what the layer's file system recorded at the call that failed (some of
// the engine's paths keep none).
int systemErrorOf(sqlite3* db) {
    if (const int err = sqlite3_system_errno(db)) return err;
    int err = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &err) == SQLITE_OK && err != 0) return err;
    return lastSystemFailure().error;
}

}  // namespace

FilePlace placeOfFile(sqlite3* db, const char* path, int* error) {
    // SQLite's look compares the path's status with the open file's; a
    // status the disk failed to give for a moment says "moved" too. So a
    // "moved" is looked at again, a few times, by the path's status.
    for (int look = 0; look < 3; ++look) {
        int moved = 0;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && !moved)
            return FilePlace::Same;
        if (!path || !*path) break;
        struct stat st {};
        if (::stat(path, &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) return FilePlace::Other;
            if (error) *error = errno;
            return FilePlace::Unknown;
        }
    }
    return FilePlace::Other;
}

namespace {

}  // namespace

Error::Kind kindOfFailure(sqlite3* db, QString* detail) {
    const int code = sqlite3_extended_errcode(db);
    const char* database = sqlite3_db_filename(db, "main");
    // A connection whose opening failed has no file yet: the file the layer
    // failed to open is the one looked at.
    const SystemFailure opening = lastSystemFailure();
    if ((!database || !*database) && (code & 0xFF) == SQLITE_CANTOPEN && opening.call == SystemCall::Open)
        database = opening.path.constData();
    // The engine found the file moved before a write: another file in its
    // place, unless its look failed for a moment (a disk or network error).
    if (code == SQLITE_READONLY_DBMOVED)
        return placeOfFile(db, database) == FilePlace::Other ? Error::Kind::Replaced : Error::Kind::Io;
    const int primary = code & 0xFF;
    const Error::Kind kind = kindOfResult(code);
    if (primary != SQLITE_IOERR && primary != SQLITE_CANTOPEN && primary != SQLITE_READONLY && primary != SQLITE_PERM)
        return kind;
    // The system's error of the call that failed decides.
    const auto refined = [&] {
        const bool lock = code == SQLITE_IOERR_LOCK || code == SQLITE_IOERR_RDLOCK || code == SQLITE_IOERR_UNLOCK ||
                          code == SQLITE_IOERR_CHECKRESERVEDLOCK;
        if (primary == SQLITE_READONLY) {
            // The connection is read-only (opened so by the engine for a file
            // the system refused to open for writing for a missing right: the
            // layer's file system lets no other refusal end so; or by the
            // program itself), or a journal could not be made in the folder:
            // the right the file or its folder lacks, as looked at.
            const auto k = kindOfSystemError(database, EACCES, false, false);
            if (code == SQLITE_READONLY_DIRECTORY) return k;
            return k == Error::Kind::Io ? Error::Kind::ReadOnly : k;
        }
        return kindOfSystemError(database, systemErrorOf(db), primary == SQLITE_CANTOPEN, lock);
    };
    if (!database || !*database) return refined();
    // A journal that is not empty is the mark of a write left unfinished; a
    // connection must roll it back before it reads (read and write the
    // journal, write the database, remove the journal from the folder).
    const QByteArray journal = QByteArray(database) + "-journal";
    struct stat st {};
    if (::stat(journal.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 || st.st_uid == ::geteuid())
        return refined();
    if (::access(journal.constData(), R_OK | W_OK) == 0 && ::access(database, W_OK) == 0 && mayRemove(journal, st))
        return refined();
    if (detail)
        *detail = QStringLiteral(" ('%1': the journal of a write another user left unfinished)")
                      .arg(QDir::toNativeSeparators(QFile::decodeName(journal)));
    return Error::Kind::UnfinishedWrite;
}

Error engineError(sqlite3* db, const QString& prefix) {
    if (!db) return Error(prefix + QStringLiteral("out of memory"), Error::Kind::Failed);
    QString journal;
    const Error::Kind kind = kindOfFailure(db, &journal);
    QString text = prefix + QString::fromUtf8(sqlite3_errmsg(db));
    // What the system said of a file the engine could not open, for IT: the
    // engine's own words do not tell a disk error from a missing right.
    const int primary = sqlite3_extended_errcode(db) & 0xFF;
    const int err = primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR ? systemErrorOf(db) : 0;
    if ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) && err != 0)
        text += QStringLiteral(" (%1)").arg(systemText(err));
    if (sqlite3_extended_errcode(db) == SQLITE_READONLY_DBMOVED && kind == Error::Kind::Io)
        text += QStringLiteral(" (the status of the database file could not be read)");
    Error e(text + journal, kind);
    if (const char* file = sqlite3_db_filename(db, "main"); file && *file) e.onFile(QFile::decodeName(file));
    return e;
}

}  // namespace dao
