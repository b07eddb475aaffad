// The file system the database layer's connections use: SQLite's own for
// the platform, with one difference. When the disk fails a read (EIO, a
// network drive gone for a moment), SQLite's own reports a damaged file
// system (SQLITE_IOERR_CORRUPTFS), which reaches the program as a damaged
// database (SQLITE_CORRUPT); the user would then be told to put a backup
// over a file that is whole. Here such a read is what it is, a read the disk
// failed (SQLITE_IOERR_READ), told as a disk or network error. And a write
// refused for the user's quota is a full disk (SQLITE_FULL), as SQLite's own
// tells a disk with no room. Everything else goes to SQLite's own unchanged.
#include <algorithm>
#include <cerrno>
#include <mutex>

#include "platform/dao/connection.h"

namespace dao {

namespace {

sqlite3_vfs* base = nullptr;

// A file of this VFS: SQLite's own file, laid right after it.
struct File {
    sqlite3_file self;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
const sqlite3_io_methods* realMethods(sqlite3_file* f) { return of(f)->real()->pMethods; }

int xClose(sqlite3_file* f) {
    const int rc = realMethods(f)->xClose(of(f)->real());
    f->pMethods = nullptr;
    return rc;
}
int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    const int rc = realMethods(f)->xRead(of(f)->real(), buffer, amount, offset);
    return rc == SQLITE_IOERR_CORRUPTFS ? SQLITE_IOERR_READ : rc;
}
int xWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    const int rc = realMethods(f)->xWrite(of(f)->real(), buffer, amount, offset);
    // A quota reached is a full disk for this user, as SQLite's own tells
    // a full disk (it tells a quota as a disk error).
    return rc == SQLITE_IOERR_WRITE && errno == EDQUOT ? SQLITE_FULL : rc;
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return realMethods(f)->xTruncate(of(f)->real(), size); }
int xSync(sqlite3_file* f, int flags) { return realMethods(f)->xSync(of(f)->real(), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return realMethods(f)->xFileSize(of(f)->real(), size); }
int xLock(sqlite3_file* f, int lock) { return realMethods(f)->xLock(of(f)->real(), lock); }
int xUnlock(sqlite3_file* f, int lock) { return realMethods(f)->xUnlock(of(f)->real(), lock); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return realMethods(f)->xCheckReservedLock(of(f)->real(), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return realMethods(f)->xFileControl(of(f)->real(), op, arg); }
int xSectorSize(sqlite3_file* f) { return realMethods(f)->xSectorSize(of(f)->real()); }
int xDeviceCharacteristics(sqlite3_file* f) { return realMethods(f)->xDeviceCharacteristics(of(f)->real()); }
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return realMethods(f)->xShmMap(of(f)->real(), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realMethods(f)->xShmLock(of(f)->real(), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { realMethods(f)->xShmBarrier(of(f)->real()); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return realMethods(f)->xShmUnmap(of(f)->real(), deleteFlag); }
int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return realMethods(f)->xFetch(of(f)->real(), offset, amount, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) { return realMethods(f)->xUnfetch(of(f)->real(), offset, p); }

// The methods of a file, as far as SQLite's own file has them.
const sqlite3_io_methods* methodsFor(int version) {
    static const sqlite3_io_methods v[3] = {
        {1, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl,
         xSectorSize, xDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        {2, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl,
         xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, nullptr, nullptr},
        {3, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl,
         xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, xFetch, xUnfetch},
    };
    return &v[std::clamp(version, 1, 3) - 1];
}

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = of(f);
    file->self.pMethods = nullptr;
    const int rc = base->xOpen(base, name, file->real(), flags, outFlags);
    // SQLite's own file may hold methods even when opening failed (to close it).
    if (file->real()->pMethods) file->self.pMethods = methodsFor(file->real()->pMethods->iVersion);
    return rc;
}
int xDelete(sqlite3_vfs*, const char* name, int syncDir) { return base->xDelete(base, name, syncDir); }
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return base->xAccess(base, name, flags, out); }
int xFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return base->xFullPathname(base, name, size, out);
}
void* xDlOpen(sqlite3_vfs*, const char* name) { return base->xDlOpen(base, name); }
void xDlError(sqlite3_vfs*, int size, char* out) { base->xDlError(base, size, out); }
void (*xDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return base->xDlSym(base, handle, symbol); }
void xDlClose(sqlite3_vfs*, void* handle) { base->xDlClose(base, handle); }
int xRandomness(sqlite3_vfs*, int size, char* out) { return base->xRandomness(base, size, out); }
int xSleep(sqlite3_vfs*, int microseconds) { return base->xSleep(base, microseconds); }
int xCurrentTime(sqlite3_vfs*, double* out) { return base->xCurrentTime(base, out); }
int xGetLastError(sqlite3_vfs*, int size, char* out) { return base->xGetLastError(base, size, out); }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return base->xCurrentTimeInt64(base, out); }
int xSetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
    return base->xSetSystemCall(base, name, call);
}
sqlite3_syscall_ptr xGetSystemCall(sqlite3_vfs*, const char* name) { return base->xGetSystemCall(base, name); }
const char* xNextSystemCall(sqlite3_vfs*, const char* name) { return base->xNextSystemCall(base, name); }

}  // namespace

void useDiskErrorVfs() {
    static std::once_flag once;
    std::call_once(once, [] {
        base = sqlite3_vfs_find(nullptr);
        if (!base || base->iVersion < 3) return;
        static sqlite3_vfs vfs = {3, static_cast<int>(sizeof(File)) + base->szOsFile, base->mxPathname, nullptr,
                                  "tarvex", nullptr, xOpen, xDelete, xAccess, xFullPathname, xDlOpen, xDlError,
                                  xDlSym, xDlClose, xRandomness, xSleep, xCurrentTime, xGetLastError,
                                  xCurrentTimeInt64, xSetSystemCall, xGetSystemCall, xNextSystemCall};
        sqlite3_vfs_register(&vfs, 1);
    });
}

}  // namespace dao
