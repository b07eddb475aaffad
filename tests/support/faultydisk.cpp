/*
 * Registers a SQLite file system as the default that wraps the default one found when the first
 * FaultyDisk is made, passing every call through except reads, writes and syncs, which first ask
 * the rules set by fail and slow. Each open file is a File record with the real file's structure
 * laid right after it. fault walks every matching rule under one mutex, counts the call on each,
 * takes the error of a rule past its `after` count and sleeps for the longest delay. The
 * destructor clears the rules and makes the real file system the default again before
 * unregistering the wrapper.
 */
#include "faultydisk.h"

#include <QMutex>

#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

struct Rule {
    QByteArray part;
    FaultyDisk::Op op;
    int code = 0;     // 0: no failure, only counted (or slowed)
    // Matching calls to let through before `code` is returned; from then on the rule fails every
    // call.
    int after = 0;
    int delayMs = 0;
    // Matching calls counted so far, also for rules that never fail.
    int seen = 0;
};

QMutex& guard() {
    static QMutex m;
    return m;
}
std::vector<Rule>& rules() {
    static std::vector<Rule> r;
    return r;
}

// Set by the first FaultyDisk and kept, so `shim` is built only once.
sqlite3_vfs* real = nullptr;
sqlite3_vfs shim;

struct File {
    // `base` comes first, so the sqlite3_file pointer SQLite passes can be cast to File.
    sqlite3_file base;
    sqlite3_file* inner;  // the real file, laid right after this one
    QByteArray name;
};

sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }

// "x.mdb": a path ending so; "x.mdb.*": one holding "x.mdb." anywhere.
bool matches(const QByteArray& name, const QByteArray& part) {
    return part.endsWith('*') ? name.contains(part.chopped(1)) : name.endsWith(part);
}

// The code the next `op` on `f` fails with; 0 when it goes through.
int fault(sqlite3_file* f, FaultyDisk::Op op) {
    const QByteArray& name = reinterpret_cast<File*>(f)->name;
    int code = 0;
    int delay = 0;
    {
        QMutexLocker lock(&guard());
        for (Rule& r : rules()) {
            if (r.op != op || !matches(name, r.part)) continue;
            ++r.seen;
            // With after 2, calls 1 and 2 pass and call 3 on fails; when several rules fail a
            // call, the last one in the list gives the code.
            if (r.code != 0 && r.seen > r.after) code = r.code;
            delay = std::max(delay, r.delayMs);
        }
    }
    // The sleep is taken outside the lock, so other threads' calls are not held up by it.
    if (delay > 0) ::usleep(static_cast<useconds_t>(delay) * 1000);
    return code;
}

int xClose(sqlite3_file* f) {
    const int rc = inner(f)->pMethods ? inner(f)->pMethods->xClose(inner(f)) : SQLITE_OK;
    // SQLite frees the file's memory without running C++ destructors, so the name made by
    // placement new in xOpen is destroyed here.
    reinterpret_cast<File*>(f)->name.~QByteArray();
    return rc;
}
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
    if (const int code = fault(f, FaultyDisk::Op::Read)) return code;
    return inner(f)->pMethods->xRead(inner(f), p, n, at);
}
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
    if (const int code = fault(f, FaultyDisk::Op::Write)) return code;
    return inner(f)->pMethods->xWrite(inner(f), p, n, at);
}
// Truncations, sizes and locks go straight through; only Read, Write and Sync can fail.
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return inner(f)->pMethods->xTruncate(inner(f), size); }
int xSync(sqlite3_file* f, int flags) {
    if (const int code = fault(f, FaultyDisk::Op::Sync)) return code;
    return inner(f)->pMethods->xSync(inner(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return inner(f)->pMethods->xFileSize(inner(f), size); }
int xLock(sqlite3_file* f, int l) { return inner(f)->pMethods->xLock(inner(f), l); }
int xUnlock(sqlite3_file* f, int l) { return inner(f)->pMethods->xUnlock(inner(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return inner(f)->pMethods->xCheckReservedLock(inner(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) {
    // The engine's own handle is asked for by some (a file's header read
    // through it): this layer's is the one the engine holds.
    return inner(f)->pMethods->xFileControl(inner(f), op, arg);
}
int xSectorSize(sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); }
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return inner(f)->pMethods->xShmMap(inner(f), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) { return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags); }
void xShmBarrier(sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return inner(f)->pMethods->xShmUnmap(inner(f), deleteFlag); }
int xFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
    // Pages are read through xRead, where the failures are.
    *out = nullptr;
    (void)f;
    (void)at;
    (void)n;
    // A null page with SQLITE_OK means no mapping, so SQLite reads the page through xRead instead.
    return SQLITE_OK;
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return inner(f)->pMethods->xUnfetch(inner(f), at, p); }

// Version 3 with every slot filled, so SQLite may use the shared-memory and fetch methods.
const sqlite3_io_methods methods = {3,        xClose,           xRead,        xWrite,
                                    xTruncate, xSync,           xFileSize,    xLock,
                                    xUnlock,  xCheckReservedLock, xFileControl, xSectorSize,
                                    xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier,
                                    xShmUnmap, xFetch,          xUnfetch};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = reinterpret_cast<File*>(f);
    // file + 1 is the first byte after the File record, inside the szOsFile bytes SQLite allocated
    // for it.
    file->inner = reinterpret_cast<sqlite3_file*>(file + 1);
    // Zeroed so the inner pMethods stays null if the real open fails before setting it.
    std::memset(file->inner, 0, static_cast<size_t>(real->szOsFile));
    new (&file->name) QByteArray(name ? name : "");
    const int rc = real->xOpen(real, name, file->inner, flags, outFlags);
    // base.pMethods follows the inner one's: null tells SQLite there is nothing to close.
    file->base.pMethods = file->inner->pMethods ? &methods : nullptr;
    // No xClose will come for such a file, so its name is destroyed now.
    if (!file->base.pMethods) file->name.~QByteArray();
    return rc;
}
// Calls not on an open file pass straight to the real file system.
int xDelete(sqlite3_vfs*, const char* name, int syncDir) { return real->xDelete(real, name, syncDir); }
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return real->xAccess(real, name, flags, out); }
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return real->xFullPathname(real, name, n, out); }
void* xDlOpen(sqlite3_vfs*, const char* name) { return real->xDlOpen(real, name); }
void xDlError(sqlite3_vfs*, int n, char* out) { real->xDlError(real, n, out); }
void (*xDlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return real->xDlSym(real, h, sym); }
void xDlClose(sqlite3_vfs*, void* h) { real->xDlClose(real, h); }
int xRandomness(sqlite3_vfs*, int n, char* out) { return real->xRandomness(real, n, out); }
int xSleep(sqlite3_vfs*, int us) { return real->xSleep(real, us); }
int xCurrentTime(sqlite3_vfs*, double* out) { return real->xCurrentTime(real, out); }
int xGetLastError(sqlite3_vfs*, int n, char* out) { return real->xGetLastError(real, n, out); }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return real->xCurrentTimeInt64(real, out); }

}  // namespace

FaultyDisk::FaultyDisk() {
    if (!real) {
        // The copy keeps every field not set below from the real default, its mxPathname among
        // them.
        real = sqlite3_vfs_find(nullptr);
        shim = *real;
        // Version 2 means SQLite uses none of the system-call slots copied from the real file
        // system.
        shim.iVersion = 2;
        // SQLite allocates this many bytes per open file: the File record followed by the real
        // file's structure.
        shim.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        shim.zName = "faultydisk";
        shim.pAppData = nullptr;
        shim.xOpen = xOpen;
        shim.xDelete = xDelete;
        shim.xAccess = xAccess;
        shim.xFullPathname = xFullPathname;
        shim.xDlOpen = xDlOpen;
        shim.xDlError = xDlError;
        shim.xDlSym = xDlSym;
        shim.xDlClose = xDlClose;
        shim.xRandomness = xRandomness;
        shim.xSleep = xSleep;
        shim.xCurrentTime = xCurrentTime;
        shim.xGetLastError = xGetLastError;
        shim.xCurrentTimeInt64 = xCurrentTimeInt64;
    }
    // Made the default, so connections opened from now on go through the wrapper.
    sqlite3_vfs_register(&shim, 1);
}

FaultyDisk::~FaultyDisk() {
    clear();
    // The real file system becomes the default again before the wrapper is unregistered.
    sqlite3_vfs_register(real, 1);
    sqlite3_vfs_unregister(&shim);
}

void FaultyDisk::fail(const QString& part, Op op, int code, int after) {
    QMutexLocker lock(&guard());
    rules().push_back({part.toUtf8(), op, code, after, 0, 0});
}

void FaultyDisk::slow(const QString& part, int ms) {
    QMutexLocker lock(&guard());
    // A slowing applies to reads only; with code 0 it counts and delays but never fails.
    rules().push_back({part.toUtf8(), Op::Read, 0, 0, ms, 0});
}

// Returns the highest count among rules whose text equals `part` exactly and whose op is `op`; 0
// when there are none.
int FaultyDisk::count(const QString& part, Op op) const {
    QMutexLocker lock(&guard());
    int n = 0;
    for (const Rule& r : rules())
        if (r.op == op && r.part == part.toUtf8()) n = std::max(n, r.seen);
    return n;
}

void FaultyDisk::clear() {
    QMutexLocker lock(&guard());
    // The counts go with the rules, so count returns 0 afterwards.
    rules().clear();
}
