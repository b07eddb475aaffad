#pragma once
// A disk that fails on demand, as SQLite sees it: while an object lives, the
// connections opened afterwards go through a file layer (an SQLite VFS
// wrapped around the default one) that fails the reads, writes or syncs of
// the files whose path ends in a given text (or holds it, where the text
// ends in "*"), from a given call on, as a
// failing disk, a lost network folder or a full disk does. The work of the
// program and of its checks meets the failure where it would meet the real
// one.
//
//   FaultyDisk disk;
//   disk.fail("/ntarv7.mdb", FaultyDisk::Op::Read, SQLITE_IOERR_READ, 20);  // from the 21st read on
#include <QByteArray>
#include <QString>

#include <sqlite3.h>

class FaultyDisk {
public:
    enum class Op { Read, Write, Sync };
    FaultyDisk();
    ~FaultyDisk();
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // The `op`s of a file whose path ends in `part` (holds it, where `part`
    // ends in "*": ".copie.md_.*") fail with `code`
    // (SQLITE_IOERR_READ, SQLITE_IOERR_WRITE, SQLITE_FULL, ...) once
    // `after` of them have gone through; every later one fails too.
    void fail(const QString& part, Op op, int code, int after = 0);
    // Every read of such a file waits `ms` first (a slow network folder).
    void slow(const QString& part, int ms);
    // How many `op`s of such a file have been asked for so far.
    int count(const QString& part, Op op) const;
    void clear();
};
