#pragma once
// Disk and network errors on demand, as a failing disk, a network drive gone
// for a moment or a full disk gives them, for the files whose paths end in a
// given text (or hold it anywhere, where the text ends in "*": ".luni.md_.*").
// Each failure is the system's own: the call fails with an error number
// where the C library would, beneath SQLite's file layer and the program's
// own over it, so it reaches the program as the real one does (a write
// refused with ENOSPC as SQLite's SQLITE_FULL, a read the disk failed with
// EIO as a failed read):
//   - Status: the file's status (stat, lstat, statx, fstatat, and fstat of
//     a descriptor open on it) fails.
//   - Sync: flushing the file to the disk (fsync, fdatasync) fails.
//   - Open: SQLite cannot open the file (a journal it creates, say).
//   - Read: SQLite's reads of the file fail.
//   - Write: SQLite's writes to the file fail.
//   - Truncate: SQLite's truncations of the file (a journal emptied, the
//     database cut to its pages) fail.
//   - FileOpen, FileRead: the program's own openings and reads of the file
//     outside SQLite (open, read: a backup's bytes copied, a header looked
//     at; Qt's reads too) fail.
// A journal the disk cannot create is an Open fault on "-journal".
// Status and Sync meet the program's own calls, Qt's and SQLite's alike: the
// test program that links this layer replaces those functions of the C
// library with its own (no preloading), which pass every call on to the
// library's but those a fault names. Open, Read and Write go through the
// system calls SQLite's own file system makes (its xSetSystemCall, through
// the default file system, so beneath the program's own), so only SQLite
// meets them. Every connection meets the faults, whenever opened.
//
//   DiskFaults faults;                                          // nothing fails yet
//   faults.fail(DiskFaults::Status, "tarv7.mdb", EIO, 1);        // the next look fails
//   faults.fail(DiskFaults::Write, "/ntarv7.mdb", ENOSPC, DiskFaults::kAlways, 20);  // from the 21st write on
//   ...                                                         // all gone with `faults`
#include <QString>

class DiskFaults {
public:
    enum Operation { Status, Open, Read, Write, Sync, Truncate, FileOpen, FileRead };
    static constexpr int kAlways = -1;

    DiskFaults();
    ~DiskFaults();
    DiskFaults(const DiskFaults&) = delete;
    DiskFaults& operator=(const DiskFaults&) = delete;

    // Of the calls of `operation` on a file `file` names, the first `after`
    // pass, then the next `times` fail with the error number `error`
    // (kAlways: every one until clear(); 0: none, the calls are only counted).
    void fail(Operation operation, const QString& file, int error, int times = kAlways, int after = 0);
    // Every call of `operation` on such a file waits `ms` first (a slow
    // network folder); it is counted, and fails only as a fault says.
    void slow(Operation operation, const QString& file, int ms);
    void clear();
    // How many calls the faults and slowings set since the last clear()
    // named, and how many of those failed.
    int seen() const;
    int failed() const;
};
