// The file system the database layer's connections use: SQLite's own for
// the platform, with three differences, all about telling the true cause of
// a failure.
//
// - The system's error number of the call that failed is kept, per thread,
//   at the moment it fails (SQLite reads `errno` later, when another call
//   may have changed it, and keeps none for a full disk), and is what
//   sqlite3_system_errno gives for it: every failure of a database is then
//   classified from the system's own error (errorkind.cpp).
// - When the disk fails a read (EIO, a network drive gone for a moment),
//   SQLite's own reports a damaged file system (SQLITE_IOERR_CORRUPTFS),
//   which reaches the program as a damaged database (SQLITE_CORRUPT); the
//   user would then be told to put a backup over a file that is whole. Here
//   such a read is what it is, a read the disk failed (SQLITE_IOERR_READ).
//   A write refused for the user's quota or for lack of room is a full disk
//   (SQLITE_FULL), at whichever call the system says so.
// - A database file SQLite could not open for writing for another cause
//   than a missing right (a disk error, a full disk, a refusal the file's
//   rights do not explain) is not opened for reading instead, as SQLite's
//   own does: every write would then be told as a file protected against
//   writing. The opening fails with the system's error.
// And two differences for speed: a database file read page after page (a
// whole table, a copy, a check) is read 124 KiB at a time, while the
// connection's lock on it lasts, and past the first 2 MiB of such a read
// SQLite reads the pages where they came in (see ReadAhead); a rollback
// journal written record after record reaches the system 124 KiB at a time
// (see WriteBehind) while a large content is written in
// (JournalWritesGathered).
// Everything else goes to SQLite's own unchanged. It is the default file
// system of the process from the program's first statement on (a static
// registration below, and useDiskErrorVfs before every opening).
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unistd.h>

#include "platform/dao/connection.h"

namespace dao {

namespace {

sqlite3_vfs* base = nullptr;

// The last failure a call of this file system met on this thread.
thread_local SystemFailure lastFailure;

int failed(int rc, SystemCall call, int err, const char* path = nullptr) {
    lastFailure = {call, err, path ? QByteArray(path) : QByteArray()};
    return rc;
}

bool noRoom(int err) { return err == ENOSPC || err == EDQUOT; }

// A result of SQLite's own that is a failure of the system (a busy lock is
// another program at work, not the system's).
bool systemFailure(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN ||
           primary == SQLITE_READONLY || primary == SQLITE_PERM;
}

// What SQLite's own returned for `call`, the error number kept with it; a
// full disk or a quota is SQLITE_FULL at any call.
int checked(int rc, SystemCall call, const char* path = nullptr) {
    if (rc == SQLITE_OK || !systemFailure(rc)) return rc;
    const int err = errno;
    if (noRoom(err) && (rc & 0xFF) == SQLITE_IOERR) rc = SQLITE_FULL;
    return failed(rc, call, err, path);
}

// Reads of a database file ahead of the page asked, once pages are asked
// one after another: each read of the system then brings 124 KiB (31
// pages of the usual size) instead of one page, and a whole table costs a
// thirtieth of the calls. The bytes kept are only ever those the file held
// while the connection kept its lock: they go at every change of the lock
// (no other program writes a file while a connection of this one holds a
// lock on it), at every write or truncation through this file, and for
// good once the file is shared through a WAL (where other programs write
// into it while its readers hold their lock). A read ahead that fails is
// forgotten, and the page asked is read alone: its own failure, if any, is
// what is told.
//
// SQLite reads the pages of such bytes in place (xFetch), as it would pages
// of a file mapped into memory, while the connection holds no more than a
// shared lock (no one writes the file then, this connection neither): no
// copy of each page into SQLite's own, and none of them crowding out the
// pages it keeps. Bytes that pages are still read from when they are
// forgotten stay, apart, until SQLite lets go of the last of those pages.
struct Run {
    static constexpr int kSize = 124 * 1024;  // SQLite's own reads at most 128 KiB at once
    static constexpr int kSlack = 64;         // zeroes past the last page, as a mapping's rest of its page
    char* bytes = nullptr;
    sqlite3_int64 start = -1;  // where the bytes kept begin; -1: none kept
    int length = 0;
    int lent = 0;         // pages SQLite reads in place
    Run* next = nullptr;  // the next of those forgotten while lent
};

struct ReadAhead {
    bool on = false;          // a main database file, not shared through a WAL
    Run* kept = nullptr;      // the bytes read last, made at the first read ahead
    Run* lentOut = nullptr;   // forgotten, some of their pages still read in place
    sqlite3_int64 next = -1;  // where the last read asked ended
    // The bytes read ahead one run after another, each beginning where the
    // last ended (give or take a few pages read alone in between), under
    // the lock held. Pages of the first 2 MiB of such a read go to SQLite's
    // own, as every page a statement reads does: a table that fits among
    // the pages SQLite keeps (2 MiB unless told otherwise) is then read
    // again from there, and so is a short table read now and then beside a
    // long read (a list looked up for each row). Further pages of a longer
    // read are read in place: they would only push one another out.
    static constexpr sqlite3_int64 kCachedFirst = 2 * 1024 * 1024;
    sqlite3_int64 readInARow = 0;
    sqlite3_int64 lastEnd = -1;  // where the last bytes read ahead end
    // The file's size, asked once under the lock held (no program of
    // SQLite's changes it meanwhile; one that cut it short would only make
    // a read ahead fall short, and the page be read alone).
    sqlite3_int64 size = -1;

    bool holds(sqlite3_int64 offset, int amount) const {
        return kept && kept->start >= 0 && offset >= kept->start && offset + amount <= kept->start + kept->length;
    }
    void forget() {
        next = -1;
        readInARow = 0;
        lastEnd = -1;
        size = -1;
        setAside();
    }
    // The bytes kept made free for others, or set apart while SQLite
    // still reads pages of them in place.
    void setAside() {
        if (!kept) return;
        if (kept->lent > 0) {
            kept->next = lentOut;
            lentOut = kept;
            kept = nullptr;
        } else {
            kept->start = -1, kept->length = 0;
        }
    }
    // A page SQLite read in place let go of.
    void giveBack(const void* page) {
        const auto at = reinterpret_cast<std::uintptr_t>(page);
        const auto within = [at](const Run* r) {
            const auto from = reinterpret_cast<std::uintptr_t>(r->bytes);
            return at >= from && at < from + Run::kSize;
        };
        if (kept && within(kept)) {
            --kept->lent;
            return;
        }
        for (Run** r = &lentOut; *r; r = &(*r)->next) {
            if (!within(*r)) continue;
            if (--(*r)->lent == 0) {
                Run* done = *r;
                *r = done->next;
                discard(done);
            }
            return;
        }
    }
    static void discard(Run* r) {
        if (!r) return;
        sqlite3_free(r->bytes);
        sqlite3_free(r);
    }
    void release() {
        discard(kept);
        while (lentOut) {
            Run* r = lentOut;
            lentOut = r->next;
            discard(r);
        }
        *this = {};
    }
};

// Writes of a rollback journal gathered: SQLite writes each page's record
// in three calls (the page's number, its bytes, their checksum), one after
// another at the end of the journal; here they reach the system 124 KiB at
// a time, a thirtieth of the calls for a large write. SQLite relies on
// nothing of a journal before it syncs it, and never reads one its
// connection is writing (another program reads it only once no write lock is
// held on the database): so the bytes gathered go to the system before any
// other call on the file (a sync, a read, its size, a truncation, a lock, a
// control, its closing) and before a write elsewhere in it. A failure of
// that write is the failure of the call that sent it, as a write (the disk
// full, a disk error), and nothing gathered stays behind it. Only for the
// journals opened on a thread while a JournalWritesGathered lives there: a
// failure then shows at a later call than the write (at the commit, say),
// which the engine tells with less (it keeps no system error number for a
// failure of its commit), so it is kept for one large write whose failure is
// told as a whole, from the layer's own record of it.
thread_local bool gatherJournalWrites = false;
struct WriteBehind {
    static constexpr int kSize = 124 * 1024;
    bool on = false;            // a main database's rollback journal
    char* bytes = nullptr;      // kSize bytes, made at the first write gathered
    sqlite3_int64 start = 0;    // where the bytes gathered go in the file
    int length = 0;             // 0: none gathered
};

// A file of this VFS: SQLite's own file, laid right after it.
struct File {
    sqlite3_file self;
    ReadAhead ahead;
    WriteBehind behind;
    int lock = SQLITE_LOCK_NONE;  // the connection's lock on the file
    sqlite3_int64 inPlaceLimit = 0;  // what SQLite was told of reading in place
    const char* name = nullptr;  // SQLite keeps it until the file is closed
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
const sqlite3_io_methods* realMethods(sqlite3_file* f) { return of(f)->real()->pMethods; }

void forgetAhead(sqlite3_file* f) { of(f)->ahead.forget(); }

// One write of the system's, its failure told with its error number.
int writeNow(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    errno = 0;
    const int rc = realMethods(f)->xWrite(of(f)->real(), buffer, amount, offset);
    // SQLite's own tells a full disk as SQLITE_FULL but keeps no error
    // number for it; a short write with no error is a full disk too.
    if ((rc & 0xFF) == SQLITE_FULL && errno == 0) return failed(rc, SystemCall::Write, ENOSPC, of(f)->name);
    return checked(rc, SystemCall::Write, of(f)->name);
}

// The bytes gathered, written.
int sendBehind(sqlite3_file* f) {
    WriteBehind& w = of(f)->behind;
    if (w.length == 0) return SQLITE_OK;
    const int length = w.length;
    w.length = 0;
    return writeNow(f, w.bytes, length, w.start);
}

int xClose(sqlite3_file* f) {
    const int sent = sendBehind(f);
    const int rc = realMethods(f)->xClose(of(f)->real());
    of(f)->ahead.release();
    sqlite3_free(of(f)->behind.bytes);
    of(f)->behind = {};
    of(f)->name = nullptr;
    f->pMethods = nullptr;
    return sent != SQLITE_OK ? sent : rc;
}

// The bytes read ahead that hold the page at `offset`, reading them first
// when the pages are asked one after another; none when it must be read
// alone.
Run* aheadHolding(sqlite3_file* f, int amount, sqlite3_int64 offset) {
    ReadAhead& a = of(f)->ahead;
    if (!a.on || amount >= Run::kSize) return nullptr;
    if (a.holds(offset, amount)) return a.kept;
    if (offset != a.next) return nullptr;
    if (a.size < 0 && realMethods(f)->xFileSize(of(f)->real(), &a.size) != SQLITE_OK) {
        a.size = -1;
        return nullptr;
    }
    const sqlite3_int64 left = a.size - offset;
    if (left < amount) return nullptr;
    a.setAside();
    if (!a.kept) {
        Run* r = static_cast<Run*>(sqlite3_malloc(sizeof(Run)));
        if (!r) return nullptr;
        *r = {};
        r->bytes = static_cast<char*>(sqlite3_malloc(Run::kSize + Run::kSlack));
        if (!r->bytes) {
            ReadAhead::discard(r);
            return nullptr;
        }
        std::memset(r->bytes + Run::kSize, 0, Run::kSlack);
        a.kept = r;
    }
    const int length = static_cast<int>(std::min<sqlite3_int64>(Run::kSize, left));
    const int saved = errno;
    if (realMethods(f)->xRead(of(f)->real(), a.kept->bytes, length, offset) != SQLITE_OK) {
        errno = saved;
        a.forget();
        return nullptr;
    }
    a.kept->start = offset;
    a.kept->length = length;
    const bool follows = a.lastEnd >= 0 && offset >= a.lastEnd && offset - a.lastEnd <= Run::kSize;
    a.readInARow = follows ? a.readInARow + length : length;
    a.lastEnd = offset + length;
    return a.kept;
}

// The page at `offset` from the bytes read ahead; false when it must be
// read alone.
bool readFromAhead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    const Run* r = aheadHolding(f, amount, offset);
    if (!r) return false;
    std::memcpy(buffer, r->bytes + (offset - r->start), static_cast<size_t>(amount));
    of(f)->ahead.next = offset + amount;
    return true;
}

int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    if (const int rc = sendBehind(f); rc != SQLITE_OK) return rc;
    if (readFromAhead(f, buffer, amount, offset)) return SQLITE_OK;
    of(f)->ahead.next = offset + amount;
    const int rc = realMethods(f)->xRead(of(f)->real(), buffer, amount, offset);
    if (rc == SQLITE_IOERR_SHORT_READ) return rc;  // past the end: no failure
    return checked(rc == SQLITE_IOERR_CORRUPTFS ? SQLITE_IOERR_READ : rc, SystemCall::Read, of(f)->name);
}
int xWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    forgetAhead(f);
    WriteBehind& w = of(f)->behind;
    if (w.on) {
        // Right after the bytes gathered, while they fit: gathered too.
        if (w.length > 0 && offset == w.start + w.length && amount <= WriteBehind::kSize - w.length) {
            std::memcpy(w.bytes + w.length, buffer, static_cast<size_t>(amount));
            w.length += amount;
            return SQLITE_OK;
        }
        if (const int rc = sendBehind(f); rc != SQLITE_OK) return rc;
        if (!w.bytes) w.bytes = static_cast<char*>(sqlite3_malloc(WriteBehind::kSize));
        if (w.bytes && amount < WriteBehind::kSize) {
            std::memcpy(w.bytes, buffer, static_cast<size_t>(amount));
            w.start = offset;
            w.length = amount;
            return SQLITE_OK;
        }
    }
    return writeNow(f, buffer, amount, offset);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    forgetAhead(f);
    if (const int rc = sendBehind(f); rc != SQLITE_OK) return rc;
    return checked(realMethods(f)->xTruncate(of(f)->real(), size), SystemCall::Truncate, of(f)->name);
}
int xSync(sqlite3_file* f, int flags) {
    if (const int rc = sendBehind(f); rc != SQLITE_OK) return rc;
    return checked(realMethods(f)->xSync(of(f)->real(), flags), SystemCall::Sync, of(f)->name);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    if (const int rc = sendBehind(f); rc != SQLITE_OK) return rc;
    return checked(realMethods(f)->xFileSize(of(f)->real(), size), SystemCall::Status, of(f)->name);
}
int xLock(sqlite3_file* f, int lock) {
    forgetAhead(f);
    if (const int rc = sendBehind(f); rc != SQLITE_OK) return rc;
    const int rc = realMethods(f)->xLock(of(f)->real(), lock);
    if (rc == SQLITE_OK) of(f)->lock = lock;
    return checked(rc, SystemCall::Lock, of(f)->name);
}
int xUnlock(sqlite3_file* f, int lock) {
    forgetAhead(f);
    if (const int rc = sendBehind(f); rc != SQLITE_OK) return rc;
    const int rc = realMethods(f)->xUnlock(of(f)->real(), lock);
    if (rc == SQLITE_OK) of(f)->lock = lock;
    return checked(rc, SystemCall::Lock, of(f)->name);
}
int xCheckReservedLock(sqlite3_file* f, int* out) { return realMethods(f)->xCheckReservedLock(of(f)->real(), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) {
    // Whatever a control does to the file (grows it, hands it to a caller
    // who reads or writes it), the bytes read ahead are read again, and
    // those gathered are written first.
    forgetAhead(f);
    if (const int rc = sendBehind(f); rc != SQLITE_OK) return rc;
    // The file is never mapped (see xFetch): SQLite's own would map it at
    // the next size hint once given a limit.
    if (op == SQLITE_FCNTL_MMAP_SIZE) {
        sqlite3_int64& limit = *static_cast<sqlite3_int64*>(arg);
        std::swap(limit, of(f)->inPlaceLimit);
        if (of(f)->inPlaceLimit < 0) of(f)->inPlaceLimit = limit;
        return SQLITE_OK;
    }
    const int rc = realMethods(f)->xFileControl(of(f)->real(), op, arg);
    // Growing the file ahead of its pages writes to it.
    return op == SQLITE_FCNTL_SIZE_HINT ? checked(rc, SystemCall::Write, of(f)->name) : rc;
}
int xSectorSize(sqlite3_file* f) { return realMethods(f)->xSectorSize(of(f)->real()); }
int xDeviceCharacteristics(sqlite3_file* f) { return realMethods(f)->xDeviceCharacteristics(of(f)->real()); }
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    of(f)->ahead.on = false;
    forgetAhead(f);
    return realMethods(f)->xShmMap(of(f)->real(), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realMethods(f)->xShmLock(of(f)->real(), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { realMethods(f)->xShmBarrier(of(f)->real()); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return realMethods(f)->xShmUnmap(of(f)->real(), deleteFlag); }
// A page read in place from the bytes read ahead, while no more than a
// shared lock is held; none (SQLite then reads it into its own) otherwise.
// The file is never mapped into memory: a disk that fails a read fails the
// call, as any other read's, never the process.
int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    *out = nullptr;
    ReadAhead& a = of(f)->ahead;
    if (of(f)->lock != SQLITE_LOCK_SHARED || a.readInARow < ReadAhead::kCachedFirst || !a.holds(offset, amount))
        return SQLITE_OK;
    Run* r = a.kept;
    *out = r->bytes + (offset - r->start);
    ++r->lent;
    a.next = offset + amount;
    return SQLITE_OK;
}
int xUnfetch(sqlite3_file* f, sqlite3_int64, void* page) {
    // None: SQLite reads no page in place any more.
    if (!page) forgetAhead(f);
    else of(f)->ahead.giveBack(page);
    return SQLITE_OK;
}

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

// The first error number an opening met (SQLite's own tries a file it
// could not open for writing once more for reading, which leaves its own).
thread_local int openingError = 0;
thread_local bool opening = false;
// The system's open beneath the recording: SQLite's own, or what a caller
// of xSetSystemCall("open") put there (a test's failing disk).
sqlite3_syscall_ptr ownOpen = nullptr;
sqlite3_syscall_ptr defaultOpen = nullptr;

int recordingOpen(const char* path, int flags, int mode) {
    const int fd = reinterpret_cast<int (*)(const char*, int, int)>(ownOpen)(path, flags, mode);
    if (fd < 0 && opening && openingError == 0) openingError = errno;
    return fd;
}

bool missingRight(int err) { return err == EACCES || err == EPERM || err == EROFS; }

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = of(f);
    file->self.pMethods = nullptr;
    file->ahead = {};
    file->ahead.on = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    file->lock = SQLITE_LOCK_NONE;
    file->inPlaceLimit = 0;
    file->behind = {};
    file->behind.on = gatherJournalWrites && (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0;
    file->name = name;
    int given = 0;
    openingError = 0;
    opening = true;
    int rc = base->xOpen(base, name, file->real(), flags, &given);
    opening = false;
    const int err = openingError != 0 ? openingError : errno;
    if (outFlags) *outFlags = given;
    // SQLite's own file may hold methods even when opening failed (to close it).
    if (file->real()->pMethods) file->self.pMethods = methodsFor(file->real()->pMethods->iVersion);
    if (rc != SQLITE_OK) return failed(rc, SystemCall::Open, err, name);
    // Opened for reading after the disk refused it for writing: the cause
    // is the disk's, not a right the user lacks; so said, not hidden.
    if ((flags & SQLITE_OPEN_READWRITE) && (given & SQLITE_OPEN_READONLY) && openingError != 0 &&
        (!missingRight(openingError) || (name && ::access(name, W_OK) == 0))) {
        if (file->self.pMethods) xClose(f);
        return failed(SQLITE_CANTOPEN, SystemCall::Open, openingError, name);
    }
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
// What sqlite3_system_errno gives: the error number kept when the call failed.
int xGetLastError(sqlite3_vfs*, int size, char* out) {
    if (lastFailure.error != 0) return lastFailure.error;
    return base->xGetLastError(base, size, out);
}
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return base->xCurrentTimeInt64(base, out); }
bool isOpen(const char* name) { return name && ownOpen && std::strcmp(name, "open") == 0; }
// The system call "open" set here goes beneath the recording of its errors.
int xSetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
    if (!name) {
        ownOpen = defaultOpen;
        const int rc = base->xSetSystemCall(base, nullptr, nullptr);
        base->xSetSystemCall(base, "open", reinterpret_cast<sqlite3_syscall_ptr>(recordingOpen));
        return rc;
    }
    if (!isOpen(name)) return base->xSetSystemCall(base, name, call);
    ownOpen = call ? call : defaultOpen;
    return SQLITE_OK;
}
sqlite3_syscall_ptr xGetSystemCall(sqlite3_vfs*, const char* name) {
    return isOpen(name) ? ownOpen : base->xGetSystemCall(base, name);
}
const char* xNextSystemCall(sqlite3_vfs*, const char* name) { return base->xNextSystemCall(base, name); }

}  // namespace

void useDiskErrorVfs() {
    static std::once_flag once;
    std::call_once(once, [] {
        base = sqlite3_vfs_find(nullptr);
        if (!base || base->iVersion < 3) return;
        // The openings of SQLite's own, each failure's error number kept.
        defaultOpen = ownOpen = base->xGetSystemCall(base, "open");
        if (ownOpen) base->xSetSystemCall(base, "open", reinterpret_cast<sqlite3_syscall_ptr>(recordingOpen));
        static sqlite3_vfs vfs = {3, static_cast<int>(sizeof(File)) + base->szOsFile, base->mxPathname, nullptr,
                                  "tarvex", nullptr, xOpen, xDelete, xAccess, xFullPathname, xDlOpen, xDlError,
                                  xDlSym, xDlClose, xRandomness, xSleep, xCurrentTime, xGetLastError,
                                  xCurrentTimeInt64, xSetSystemCall, xGetSystemCall, xNextSystemCall};
        sqlite3_vfs_register(&vfs, 1);
    });
}

JournalWritesGathered::JournalWritesGathered() : before_(gatherJournalWrites) { gatherJournalWrites = true; }
JournalWritesGathered::~JournalWritesGathered() { gatherJournalWrites = before_; }

SystemFailure lastSystemFailure() { return lastFailure; }
void clearSystemFailure() { lastFailure = {}; }
SystemFailureKept::~SystemFailureKept() { lastFailure = kept_; }

namespace {
// In place before the program's first statement, whoever opens first.
[[maybe_unused]] const bool registered = (useDiskErrorVfs(), true);
}  // namespace

}  // namespace dao
