#include "diskfaults.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One rule from fail or slow; hit tries them in the order they were added.
struct Fault {
    DiskFaults::Operation operation;
    QByteArray file;  // a path's ending, or with a "*" after it a text it holds
    int error;
    int remaining;    // kAlways: no end
    int after;        // calls to let pass first
    int delayMs;      // how long each call waits first
};

// A text ending in '*' matches any path holding the rest; otherwise the path must end with it, so
// "tarv7.mdb" matches "/x/ntarv7.mdb", but "/ntarv7.mdb" does not match "/x/tarv7.mdb".
bool names(const QByteArray& file, const char* path) {
    const QByteArray p(path);
    return file.endsWith('*') ? p.contains(file.chopped(1)) : p.endsWith(file);
}

// Built on first use, so a wrapped call reaching hit during static initialisation still finds the
// lock and the list.
std::mutex& faultsLock() {
    static std::mutex m;
    return m;
}
std::vector<Fault>& faults() {
    static std::vector<Fault> list;
    return list;
}
// Whether any fault is set: the library's calls pass straight on otherwise.
std::atomic<bool> anyFault{false};
// Both counters cover all rules together and go back to 0 only in clear.
std::atomic<int> seenCalls{0};
std::atomic<int> failedCalls{0};

// True, with errno set, when a fault names this call; a slowing that names
// it makes it wait first.
bool hit(DiskFaults::Operation operation, const char* path) {
    // With no rule set, every wrapped call returns here without taking the mutex or touching
    // errno; a null path never matches.
    if (!anyFault.load(std::memory_order_relaxed) || !path) return false;
    // errno is saved because the locking and matching may change it, and is put back unless the
    // call fails.
    const int saved = errno;
    bool failing = false;
    int error = 0;
    int delayMs = 0;
    {
        std::lock_guard<std::mutex> lock(faultsLock());
        for (Fault& f : faults()) {
            if (f.operation != operation || !names(f.file, path)) continue;
            // Every matching rule counts the call, even one still letting calls pass or already
            // used up.
            ++seenCalls;
            delayMs = std::max(delayMs, f.delayMs);
            // fail(Write, f, ENOSPC, kAlways, 20) lets 20 writes pass, counting `after` down, then
            // fails the 21st and every later one.
            if (f.after > 0) {
                --f.after;
                continue;
            }
            // A remaining of 0 is a spent rule, a count-only one or a slowing; kAlways is
            // negative, so it is never counted down and fails without end.
            if (f.remaining == 0) continue;
            if (f.remaining > 0) --f.remaining;
            ++failedCalls;
            failing = true;
            error = f.error;
            // The first failing rule wins; rules after it neither count this call nor add their
            // delay.
            break;
        }
    }
    // The sleep is taken outside the lock, so other threads' calls are not held up by it.
    if (delayMs > 0) ::usleep(static_cast<useconds_t>(delayMs) * 1000);
    errno = failing ? error : saved;
    return failing;
}

// The path a descriptor is open on.
QByteArray pathOf(int fd) {
    char buffer[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    // readlink writes no terminating NUL, so its returned length bounds the text; an unreadable
    // link gives an empty path, which no non-empty file text matches.
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer - 1);
    return n > 0 ? QByteArray(buffer, static_cast<int>(n)) : QByteArray();
}

bool hitOn(DiskFaults::Operation operation, int fd) {
    if (!anyFault.load(std::memory_order_relaxed)) return false;
    const int saved = errno;
    const QByteArray path = pathOf(fd);
    // readlink can change errno, so the caller's value is restored before hit saves it.
    errno = saved;
    return hit(operation, path.constData());
}

template <typename F>
F real(const char* name) {
    // RTLD_NEXT finds the next definition after this program's, the C library's own, which the
    // replacements below call through.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// ---- SQLite's system calls -----------------------------------------------------------

using OpenCall = int (*)(const char*, int, int);
using ReadCall = ssize_t (*)(int, void*, size_t);
using PreadCall = ssize_t (*)(int, void*, size_t, off_t);
using WriteCall = ssize_t (*)(int, const void*, size_t);
using PwriteCall = ssize_t (*)(int, const void*, size_t, off_t);
using TruncateCall = int (*)(int, off_t);

// The calls SQLite's default file system held before installInSqlite swapped them; each faulty
// call forwards to these.
struct SqliteCalls {
    OpenCall open = nullptr;
    ReadCall read = nullptr;
    PreadCall pread = nullptr;
    PreadCall pread64 = nullptr;
    WriteCall write = nullptr;
    PwriteCall pwrite = nullptr;
    PwriteCall pwrite64 = nullptr;
    TruncateCall ftruncate = nullptr;
} sqliteOwn;

// While SQLite's own opening or read is under way on this thread: the C
// library's open and read it reaches are not the program's own (FileOpen,
// FileRead).
thread_local int insideSqlite = 0;
// Raises insideSqlite for the length of SQLite's own open or read, so the C library open and read
// wrappers below skip FileOpen and FileRead for those calls.
struct InSqlite {
    InSqlite() { ++insideSqlite; }
    ~InSqlite() { --insideSqlite; }
};

// The mode an open is given, when it may make the file.
mode_t modeOf(int flags, va_list& rest) {
    // open takes a mode only when O_CREAT or O_TMPFILE is set, so the varargs are read only then;
    // otherwise 0 is passed on.
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(rest, int)) : 0;
}

int faultyOpen(const char* path, int flags, int mode) {
    if (hit(DiskFaults::Open, path)) return -1;
    const InSqlite inside;
    return sqliteOwn.open(path, flags, mode);
}
ssize_t faultyRead(int fd, void* buffer, size_t n) {
    if (hitOn(DiskFaults::Read, fd)) return -1;
    const InSqlite inside;
    return sqliteOwn.read(fd, buffer, n);
}
ssize_t faultyPread(int fd, void* buffer, size_t n, off_t at) {
    if (hitOn(DiskFaults::Read, fd)) return -1;
    const InSqlite inside;
    return sqliteOwn.pread(fd, buffer, n, at);
}
ssize_t faultyPread64(int fd, void* buffer, size_t n, off_t at) {
    if (hitOn(DiskFaults::Read, fd)) return -1;
    const InSqlite inside;
    return sqliteOwn.pread64(fd, buffer, n, at);
}
// Writes take no InSqlite guard, since the C library's write is not wrapped here.
ssize_t faultyWrite(int fd, const void* buffer, size_t n) {
    if (hitOn(DiskFaults::Write, fd)) return -1;
    return sqliteOwn.write(fd, buffer, n);
}
ssize_t faultyPwrite(int fd, const void* buffer, size_t n, off_t at) {
    if (hitOn(DiskFaults::Write, fd)) return -1;
    return sqliteOwn.pwrite(fd, buffer, n, at);
}
ssize_t faultyPwrite64(int fd, const void* buffer, size_t n, off_t at) {
    if (hitOn(DiskFaults::Write, fd)) return -1;
    return sqliteOwn.pwrite64(fd, buffer, n, at);
}

// The default file system: the program's own where it has made one (which
// puts "open" beneath its own look at the errors), else SQLite's.
int faultyFtruncate(int fd, off_t size) {
    if (hitOn(DiskFaults::Truncate, fd)) return -1;
    return sqliteOwn.ftruncate(fd, size);
}

sqlite3_vfs* unixVfs() { return sqlite3_vfs_find(nullptr); }

template <typename F>
void replace(const char* name, F& own, F faulty) {
    sqlite3_vfs* vfs = unixVfs();
    // xGetSystemCall gives the call in place now; a name this file system does not know leaves
    // `own` null and nothing replaced.
    own = reinterpret_cast<F>(vfs->xGetSystemCall(vfs, name));
    if (own) vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(faulty));
}

void installInSqlite() {
    replace("open", sqliteOwn.open, faultyOpen);
    replace("read", sqliteOwn.read, faultyRead);
    replace("pread", sqliteOwn.pread, faultyPread);
    replace("pread64", sqliteOwn.pread64, faultyPread64);
    replace("write", sqliteOwn.write, faultyWrite);
    replace("pwrite", sqliteOwn.pwrite, faultyPwrite);
    replace("pwrite64", sqliteOwn.pwrite64, faultyPwrite64);
    replace("ftruncate", sqliteOwn.ftruncate, faultyFtruncate);
}

void removeFromSqlite() {
    sqlite3_vfs* vfs = unixVfs();
    // All eight names are reset, whether or not installInSqlite could replace them.
    for (const char* name : {"open", "read", "pread", "pread64", "write", "pwrite", "pwrite64", "ftruncate"})
        vfs->xSetSystemCall(vfs, name, nullptr);  // SQLite's own again
}

}  // namespace

// ---- The C library's looks at a file's status -------------------------------------------

extern "C" {

int stat(const char* path, struct stat* buffer) noexcept {
    if (hit(DiskFaults::Status, path)) return -1;
    // The real function is looked up once, on the first call, and only after the fault check.
    static const auto own = real<int (*)(const char*, struct stat*)>("stat");
    return own(path, buffer);
}

int stat64(const char* path, struct stat64* buffer) noexcept {
    if (hit(DiskFaults::Status, path)) return -1;
    static const auto own = real<int (*)(const char*, struct stat64*)>("stat64");
    return own(path, buffer);
}

int lstat(const char* path, struct stat* buffer) noexcept {
    if (hit(DiskFaults::Status, path)) return -1;
    static const auto own = real<int (*)(const char*, struct stat*)>("lstat");
    return own(path, buffer);
}

int lstat64(const char* path, struct stat64* buffer) noexcept {
    if (hit(DiskFaults::Status, path)) return -1;
    static const auto own = real<int (*)(const char*, struct stat64*)>("lstat64");
    return own(path, buffer);
}

// A path relative to `folder` is matched as given, not joined to the folder.
int fstatat(int folder, const char* path, struct stat* buffer, int flags) noexcept {
    if (hit(DiskFaults::Status, path)) return -1;
    static const auto own = real<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return own(folder, path, buffer, flags);
}

int fstatat64(int folder, const char* path, struct stat64* buffer, int flags) noexcept {
    if (hit(DiskFaults::Status, path)) return -1;
    static const auto own = real<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    return own(folder, path, buffer, flags);
}

int statx(int folder, const char* path, int flags, unsigned int mask, struct statx* buffer) noexcept {
    if (hit(DiskFaults::Status, path)) return -1;
    static const auto own = real<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
    return own(folder, path, flags, mask, buffer);
}

// The status of a file open already (SQLite asks it for the file's size,
// the program for the file a descriptor is on).
int fstat(int fd, struct stat* buffer) noexcept {
    // The descriptor is named by its /proc link, so a rule on a path also meets descriptors
    // already open on it.
    if (hitOn(DiskFaults::Status, fd)) return -1;
    static const auto own = real<int (*)(int, struct stat*)>("fstat");
    return own(fd, buffer);
}

int fstat64(int fd, struct stat64* buffer) noexcept {
    if (hitOn(DiskFaults::Status, fd)) return -1;
    static const auto own = real<int (*)(int, struct stat64*)>("fstat64");
    return own(fd, buffer);
}

// ---- The program's own openings and reads of a file -------------------------------------

int open(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = modeOf(flags, rest);
    va_end(rest);
    // Only calls made outside SQLite's own open or read count as the program's; SQLite's meet the
    // Open and Read rules instead.
    if (insideSqlite == 0 && hit(DiskFaults::FileOpen, path)) return -1;
    static const auto own = real<int (*)(const char*, int, ...)>("open");
    // The mode is always passed on; it is 0 unless the flags can make a file.
    return own(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = modeOf(flags, rest);
    va_end(rest);
    if (insideSqlite == 0 && hit(DiskFaults::FileOpen, path)) return -1;
    static const auto own = real<int (*)(const char*, int, ...)>("open64");
    return own(path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t n) {
    if (insideSqlite == 0 && hitOn(DiskFaults::FileRead, fd)) return -1;
    static const auto own = real<ssize_t (*)(int, void*, size_t)>("read");
    return own(fd, buffer, n);
}

// ---- The C library's flushes of a file to the disk --------------------------------------

int fsync(int fd) {
    if (hitOn(DiskFaults::Sync, fd)) return -1;
    static const auto own = real<int (*)(int)>("fsync");
    return own(fd);
}

int fdatasync(int fd) {
    if (hitOn(DiskFaults::Sync, fd)) return -1;
    static const auto own = real<int (*)(int)>("fdatasync");
    return own(fd);
}

}  // extern "C"

DiskFaults::DiskFaults() {
    // Clearing first keeps any earlier rule from firing once SQLite's calls are swapped.
    clear();
    installInSqlite();
}

DiskFaults::~DiskFaults() {
    // The rules go before the calls are handed back, so none fires during the swap.
    clear();
    removeFromSqlite();
}

void DiskFaults::fail(Operation operation, const QString& file, int error, int times, int after) {
    std::lock_guard<std::mutex> lock(faultsLock());
    faults().push_back({operation, QFile::encodeName(file), error, times, after, 0});
    // The flag is set while the lock is held, after the rule is in the list.
    anyFault = true;
}

void DiskFaults::slow(Operation operation, const QString& file, int ms) {
    std::lock_guard<std::mutex> lock(faultsLock());
    // A slowing has no error and remaining 0: hit counts and delays its calls but never fails
    // them.
    faults().push_back({operation, QFile::encodeName(file), 0, 0, 0, ms});
    anyFault = true;
}

// Rules and both counters go together; no single rule can be removed alone.
void DiskFaults::clear() {
    std::lock_guard<std::mutex> lock(faultsLock());
    faults().clear();
    anyFault = false;
    seenCalls = 0;
    failedCalls = 0;
}

int DiskFaults::seen() const { return seenCalls.load(); }
int DiskFaults::failed() const { return failedCalls.load(); }
