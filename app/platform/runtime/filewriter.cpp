#include "platform/runtime/filewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace FileWriter {

namespace {

// ---- Failures injected by tests ------------------------------------------------

struct Injected {
    Step step;
    int error;
    int countdown;
};

QMutex& injectedLock() {
    static QMutex m;
    return m;
}
std::vector<Injected>& injected() {
    static std::vector<Injected> list;
    return list;
}

constexpr int kKill = -1;

// True when a test asked this run of `step` to fail; errno is then its error.
// A test that asked for the program to be killed there does not come back.
bool injectedFailure(Step step) {
    QMutexLocker lock(&injectedLock());
    auto& list = injected();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->step != step || --it->countdown > 0) continue;
        const int error = it->error;
        list.erase(it);
        if (error == kKill) ::raise(SIGKILL);
        errno = error;
        return true;
    }
    return false;
}

// ---- Texts ---------------------------------------------------------------------

Failure failure(int err, const QString& path, bool existed, const QString& description = {}) {
    // A right counts only where the folder (or the file kept) truly lacks
    // it; a refusal of a file already open (a network share's) is the disk's.
    if ((err == EACCES || err == EPERM) && description.isEmpty() &&
        ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK | X_OK) == 0 &&
        (!existed || ::access(QFile::encodeName(path).constData(), W_OK) == 0))
        err = EIO;
    Failure f;
    f.path = path;
    f.existed = existed;
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        f.number = 61;
        f.description = err == EDQUOT ? QStringLiteral("nu mai este loc pe disc: s-a atins cota de spatiu a utilizatorului")
                                      : QStringLiteral("discul este plin");
        f.remedy = QStringLiteral("Eliberati spatiu pe disc");
        break;
    case EFBIG:
        f.number = 61;
        f.description = QStringLiteral("fisierul ar depasi marimea maxima permisa programului de sistem");
        f.remedy = QStringLiteral("Cereti responsabilului IT sa ridice limita de marime a fisierelor");
        break;
    case EROFS:
        f.number = 70;
        f.description = QStringLiteral("discul este protejat la scriere");
        f.remedy = QStringLiteral("Cereti responsabilului IT drept de scriere pe disc");
        break;
    case EACCES:
    case EPERM:
        f.number = 70;
        f.description = QStringLiteral("dosarul nu poate fi scris");
        f.remedy = QStringLiteral("Cereti responsabilului IT drept de scriere in dosar");
        break;
    case ENOENT:
    case ENOTDIR:
        f.number = 76;
        f.description = QStringLiteral("dosarul nu exista");
        f.remedy = QStringLiteral("Verificati ca dosarul exista");
        break;
    case EISDIR:
        f.number = 75;
        f.description = QStringLiteral("este un dosar");
        f.remedy = QStringLiteral("Mutati dosarul in alt loc");
        break;
    default:
        f.number = 75;
        f.description = QStringLiteral("eroare de scriere pe disc");
        f.remedy = QStringLiteral("Verificati discul sau legatura la retea");
        break;
    }
    if (!description.isEmpty()) f.description = description;
    return f;
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// The file a write replaces: the file a symbolic link leads to, else the path itself.
QString resolved(const QString& path) {
    if (path.isEmpty()) return path;
    const QFileInfo info(path);
    if (info.exists()) return info.canonicalFilePath();
    if (info.isSymLink()) return info.symLinkTarget();
    return info.absoluteFilePath();
}

// The folder's own entry is synced so that the rename itself survives a crash.
void syncFolder(const QString& file) {
    const int fd = ::open(native(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool syncFailed(int fd) {
    if (injectedFailure(Step::Sync)) return true;
    // A file system without a sync of its own (EINVAL) has written everything already.
    return ::fsync(fd) != 0 && errno != EINVAL;
}

std::optional<Failure> renameOver(const QString& from, const QString& to, bool existed) {
    if (injectedFailure(Step::Rename) || ::rename(native(from).constData(), native(to).constData()) != 0)
        return failure(errno, to, existed);
    syncFolder(to);
    return std::nullopt;
}

// Gives the file `fd` (or `path`) the mode, group and, where allowed, owner
// of `old`; a failure when the result differs from the old file.
std::optional<Failure> adopt(int fd, const QString& path, const struct stat& old, const QString& target) {
    const QByteArray p = native(path);
    if (fd >= 0) ::fchmod(fd, old.st_mode & 07777);
    else ::chmod(p.constData(), old.st_mode & 07777);
    const uid_t owner = ::geteuid() == 0 ? old.st_uid : static_cast<uid_t>(-1);
    if (fd >= 0) ::fchown(fd, owner, old.st_gid);
    else ::chown(p.constData(), owner, old.st_gid);
    // chown may clear the set-group bit: give the mode once more.
    if (fd >= 0) ::fchmod(fd, old.st_mode & 07777);
    else ::chmod(p.constData(), old.st_mode & 07777);

    struct stat now {};
    const int r = fd >= 0 ? ::fstat(fd, &now) : ::stat(p.constData(), &now);
    if (r != 0) return failure(errno, target, true);
    if ((now.st_mode & 0777) != (old.st_mode & 0777) || now.st_gid != old.st_gid)
        return failure(EPERM, target, true, QStringLiteral("grupul si drepturile fisierului nu pot fi pastrate"));
    return std::nullopt;
}

QString randomSuffix() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 6; ++i) s += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
    return s;
}

// The file a temporary file stands for: "name" of ".name.XXXXXX"; empty for
// any other name.
QString temporaryOf(const QString& entry) {
    const qsizetype dot = entry.size() - 7;
    if (dot < 2 || entry[0] != QLatin1Char('.') || entry[dot] != QLatin1Char('.')) return {};
    for (qsizetype i = dot + 1; i < entry.size(); ++i) {
        const QChar c = entry[i];
        if (c.unicode() > 127 || !c.isLetterOrNumber()) return {};
    }
    return entry.mid(1, dot - 1);
}

// Whether the file `path` is free: there, and held by no running write.
// The lock taken to see it is given up with the descriptor.
bool nobodyHolds(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

}  // namespace

QString Failure::message() const {
    return QStringLiteral("Fisierul ") + QFileInfo(path).fileName() + QStringLiteral(" nu a putut fi scris (") +
           description + QStringLiteral("); ") +
           (existed ? QStringLiteral("fisierul anterior a ramas neschimbat") : QStringLiteral("nu a fost creat niciun fisier"));
}

std::optional<Failure> checkReplaceable(const QString& path) {
    const QString target = resolved(path);
    struct stat st {};
    if (::stat(native(target).constData(), &st) != 0) return std::nullopt;  // nothing there to keep
    if (S_ISDIR(st.st_mode)) return failure(EISDIR, target, false, QStringLiteral("este un dosar"));
    // No write permission at all is read-only even for the administrator.
    const auto readOnly = [&] {
        Failure f = failure(EACCES, target, true, QStringLiteral("este numai pentru citire"));
        f.remedy = QStringLiteral("Cereti responsabilului IT drept de scriere la fisier");
        return f;
    };
    if ((st.st_mode & 0222) == 0) return readOnly();
    if (::access(native(target).constData(), W_OK) != 0) {
        if (errno == EROFS) return failure(EROFS, target, true);
        return readOnly();
    }
    // The new file is made beside it and renamed over it.
    if (::access(native(QFileInfo(target).absolutePath()).constData(), W_OK | X_OK) != 0) return failure(errno, target, true);
    return std::nullopt;
}

// ---- Replacement ------------------------------------------------------------------

Replacement::Replacement(const QString& path) : target_(resolved(path)) {}

Replacement::~Replacement() { discard(); }

std::optional<Failure> Replacement::fail(int err, const QString& description) {
    failed_ = failure(err, target_, existed_, description);
    discard();
    return failed_;
}

std::optional<Failure> Replacement::open() {
    if (target_.isEmpty()) return fail(ENOENT);
    if (auto e = checkReplaceable(target_)) {
        failed_ = e;
        return e;
    }
    // A status the disk cannot give is no file absent: nothing is made.
    existed_ = ::stat(native(target_).constData(), &old_) == 0;
    if (!existed_ && errno != ENOENT && errno != ENOTDIR) return fail(errno);
    const QFileInfo info(target_);
    if (!QFileInfo(info.absolutePath()).isDir()) return fail(ENOENT);

    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') + randomSuffix();
        if (injectedFailure(Step::Open)) return fail(errno);
        const int fd = ::open(native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST) return fail(errno);
            continue;
        }
        // Another copy of the program clearing leftovers may have taken the
        // new file for one between its making and its lock: the lock must be
        // ours and the file still there, else another name is tried. A lock
        // or a status the system refuses for another cause ends the write,
        // and the file just made goes with it (it is this copy's own).
        struct stat st {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            if (err != EWOULDBLOCK && err != EINTR) {
                ::unlink(native(name).constData());
                ::close(fd);
                return fail(err);
            }
        } else if (::fstat(fd, &st) != 0) {
            const int err = errno;
            ::unlink(native(name).constData());
            ::close(fd);
            return fail(err);
        } else if (st.st_nlink > 0) {
            fd_ = fd;
            temporary_ = name;
            break;
        }
        ::close(fd);
    }
    if (fd_ < 0) return fail(EEXIST);
    if (existed_) {
        if (auto e = adopt(fd_, temporary_, old_, target_)) {
            failed_ = e;
            discard();
            return failed_;
        }
    }
    return std::nullopt;
}

std::optional<Failure> Replacement::write(const char* data, qint64 size) {
    if (failed_) return failed_;
    if (fd_ < 0) return fail(EBADF);
    while (size > 0) {
        if (injectedFailure(Step::Write)) return fail(errno);
        const ssize_t n = ::write(fd_, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (n == 0) return fail(ENOSPC);
        data += n;
        size -= n;
    }
    return std::nullopt;
}

std::optional<Failure> Replacement::close() { return closeFile(true); }

std::optional<Failure> Replacement::closeUnsynced() { return closeFile(false); }

std::optional<Failure> Replacement::closeFile(bool sync) {
    if (failed_) return failed_;
    if (fd_ < 0) return temporary_.isEmpty() ? fail(EBADF) : std::nullopt;
    if (sync && syncFailed(fd_)) return fail(errno);
    unsynced_ = !sync;
    // A second handle on the same open file keeps the lock once this one closes.
    lockFd_ = ::dup(fd_);
    const int fd = fd_;
    fd_ = -1;
    const bool injectedClose = injectedFailure(Step::Close);
    const int savedErrno = errno;
    if (::close(fd) != 0 || injectedClose) return fail(injectedClose ? savedErrno : errno);
    return std::nullopt;
}

std::optional<Failure> Replacement::commit() {
    if (failed_) return failed_;
    if (fd_ >= 0) {
        if (auto e = close()) return e;
    } else if (unsynced_ && lockFd_ >= 0 && syncFailed(lockFd_)) {
        return fail(errno);
    }
    if (temporary_.isEmpty()) return fail(EBADF);
    if (auto e = renameOver(temporary_, target_, existed_)) {
        failed_ = e;
        discard();
        return failed_;
    }
    committed_ = true;
    discard();
    // What writes of this file killed half-way left beside it goes now.
    const QFileInfo target(target_);
    removeLeftovers(target.absolutePath(), {target.fileName()});
    return std::nullopt;
}

void Replacement::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!committed_ && !temporary_.isEmpty()) ::unlink(native(temporary_).constData());
    temporary_.clear();
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

// ---- The whole-file writes -----------------------------------------------------

std::optional<Failure> write(const QString& path, const QByteArray& bytes) {
    return writeTogether({qMakePair(path, bytes)});
}

std::optional<Failure> writeTogether(const QList<QPair<QString, QByteArray>>& files, QStringList* replaced) {
    if (replaced) replaced->clear();
    std::vector<std::unique_ptr<Replacement>> written;
    for (const auto& [path, bytes] : files) {
        auto r = std::make_unique<Replacement>(path);
        if (auto e = r->open()) return e;
        if (auto e = r->write(bytes)) return e;
        if (auto e = r->close()) return e;
        written.push_back(std::move(r));
    }
    for (auto& r : written) {
        if (auto e = r->commit()) return e;
        if (replaced) *replaced << r->target();
    }
    return std::nullopt;
}

std::optional<Failure> replaceWith(const QString& newFile, const QString& target) {
    const QString to = resolved(target);
    if (auto e = checkReplaceable(to)) return e;
    struct stat old {};
    const bool existed = ::stat(native(to).constData(), &old) == 0;
    if (existed) {
        if (auto e = adopt(-1, newFile, old, to)) return e;
    }
    const int fd = ::open(native(newFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure(errno, to, existed);
    const bool syncError = syncFailed(fd);
    const int err = errno;
    ::close(fd);
    if (syncError) return failure(err, to, existed);
    return renameOver(newFile, to, existed);
}

int removeLeftovers(const QString& folder, const QStringList& names) {
    return removeLeftovers(folder, [&names](const QString& name) { return names.contains(name); });
}

int removeLeftovers(const QString& folder, const std::function<bool(const QString& name)>& belongs,
                    const QStringList& beside) {
    // The temporary file `entry` kept something beside it under, when it is one of ours.
    const auto keptBeside = [&](const QString& entry) -> QString {
        for (const QString& ending : beside) {
            if (!entry.endsWith(ending)) continue;
            const QString base = entry.chopped(ending.size());
            const QString name = temporaryOf(base);
            if (!name.isEmpty() && belongs(name)) return base;
        }
        return {};
    };
    int removed = 0;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        const QByteArray path = native(dir.filePath(entry));
        const QString name = temporaryOf(entry);
        bool leftover = false;
        if (!name.isEmpty() && (belongs(name) || !keptBeside(name).isEmpty())) {
            // A temporary file (of a file of ours or of one kept beside one):
            // a write still running holds it locked.
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0) continue;
            leftover = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.constData()) == 0;
            ::close(fd);
        } else if (const QString base = keptBeside(entry); !base.isEmpty()) {
            // Kept beside a temporary file: it goes with it.
            const QByteArray basePath = native(dir.filePath(base));
            struct stat st {};
            const bool gone = ::lstat(basePath.constData(), &st) != 0 && errno == ENOENT;
            leftover = (gone || nobodyHolds(basePath)) && ::unlink(path.constData()) == 0;
        }
        if (leftover) ++removed;
    }
    return removed;
}

void failAt(Step step, int error, int occurrence) {
    QMutexLocker lock(&injectedLock());
    injected().push_back({step, error, occurrence});
}

void killAt(Step step, int occurrence) {
    QMutexLocker lock(&injectedLock());
    injected().push_back({step, kKill, occurrence});
}

void clearFailures() {
    QMutexLocker lock(&injectedLock());
    injected().clear();
}

}  // namespace FileWriter
