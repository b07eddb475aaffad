// Which kind of failure the user is told: from the engine's result code, the
// system's error number, and, where those two cannot tell the cause (a file
// the engine could not open, a file it found moved), a look at the file. A
// disk or network error is told as such, never as a missing file, a missing
// right, damage or a replaced file: the advice for those (restore a backup,
// ask for rights, restart) would do harm or nothing on a sound file.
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
}  // namespace

Error fileError(int err, const QString& path) {
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const Error::Kind kind = kindOfErrno(err);
    if (kind == Error::Kind::Missing) return Error(QStringLiteral("Could not find file '%1'.").arg(shown), kind);
    return Error(QStringLiteral("Could not open database '%1': %2.").arg(shown, systemText(err)), kind);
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

// The engine could not open a file of the database: the database itself,
// its journal as a write begins, or a temporary file. The file and its
// folder are looked at first: a file no longer there is missing, a status
// the disk cannot give is a disk error, a right the user lacks is the
// cause. With all in place, the system's error number says why; it cannot
// come first, as the engine tries a file it could not open for writing once
// more for reading (a journal the disk failed to create then leaves "no
// such file"), and it may be an earlier failure's.
Error::Kind kindOfCantOpen(const char* database, int err) {
    if (database && *database) {
        const QByteArray file(database);
        struct stat st {};
        if (::stat(file.constData(), &st) != 0)
            return errno == ENOENT || errno == ENOTDIR ? Error::Kind::Missing : Error::Kind::Io;
        if (const auto k = lacking(file, R_OK)) return *k;
        const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(file)).absolutePath());
        if (const auto k = lacking(folder, W_OK | X_OK)) return *k == Error::Kind::Missing ? Error::Kind::Io : *k;
    } else if (err == 0) {
        return Error::Kind::NoAccess;
    }
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        // Every file and folder is in place: the journal or the database went
        // missing between the engine's look and its opening, or the engine's
        // second try for reading said so after the disk failed the first.
        return Error::Kind::Io;
    default:
        return kindOfErrno(err);
    }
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
    // The engine found the file moved before a write: another file in its
    // place, unless its look failed for a moment (a disk or network error).
    if (code == SQLITE_READONLY_DBMOVED)
        return placeOfFile(db, database) == FilePlace::Other ? Error::Kind::Replaced : Error::Kind::Io;
    const Error::Kind kind = kindOfResult(code);
    if (kind != Error::Kind::Io && kind != Error::Kind::NoAccess && kind != Error::Kind::ReadOnly) return kind;
    const auto refined = [&] {
        return (code & 0xFF) == SQLITE_CANTOPEN ? kindOfCantOpen(database, sqlite3_system_errno(db)) : kind;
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
    const int err = sqlite3_system_errno(db);
    if ((sqlite3_extended_errcode(db) & 0xFF) == SQLITE_CANTOPEN && err != 0)
        text += QStringLiteral(" (%1)").arg(systemText(err));
    if (sqlite3_extended_errcode(db) == SQLITE_READONLY_DBMOVED && kind == Error::Kind::Io)
        text += QStringLiteral(" (the status of the database file could not be read)");
    return Error(text + journal, kind);
}

}  // namespace dao
