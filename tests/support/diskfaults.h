#pragma once
// Disk and network errors on demand, for the files whose paths end in a
// given text, as a failing disk or a network drive gone for a moment gives
// them:
//   - Status: the file's status (stat, lstat, statx, fstatat) fails, for the
//     program's own looks, Qt's and SQLite's alike. The test program that
//     links this layer replaces those functions of the C library with its own
//     (no preloading), which pass every call on to the library's but those a
//     fault names.
//   - Open: SQLite cannot open the file (a journal it creates, say).
//   - Read: SQLite's reads of the file fail.
//   - Write: SQLite's writes to the file fail.
// Open, Read and Write go through the system calls SQLite's own file system
// makes (its xSetSystemCall), so only SQLite meets them.
//
//   DiskFaults faults;                             // nothing fails yet
//   faults.fail(DiskFaults::Status, "tarv7.mdb", EIO, 1);   // the next look fails
//   ...                                            // all gone with `faults`
#include <QString>

class DiskFaults {
public:
    enum Operation { Status, Open, Read, Write };
    static constexpr int kAlways = -1;

    DiskFaults();
    ~DiskFaults();
    DiskFaults(const DiskFaults&) = delete;
    DiskFaults& operator=(const DiskFaults&) = delete;

    // Of the calls of `operation` on a path ending in `ending`, the first
    // `after` pass, then the next `times` fail with `error` (kAlways: every
    // one until clear(); 0: none, the calls are only counted).
    void fail(Operation operation, const QString& ending, int error, int times = kAlways, int after = 0);
    void clear();
    // How many calls the faults set since the last clear() named, and how
    // many of those failed.
    int seen() const;
    int failed() const;
};
