#pragma once
// The one way the program writes a file: every file it writes (the .cfg
// files, format.cfg, UserChanges.tb2, plans and their labels, forecasts,
// saved selections, exports, PDF documents, the database copies of backup
// and restore) is written into a temporary file beside it, each step checked
// (every byte written, the data synced to the disk, the file closed), and only
// then renamed over the old file. A full disk, a folder that cannot be
// written or a read-only file therefore leave the old file as it was, byte
// for byte, and the caller gets a Failure to report.
//
// The new file takes the old file's mode and group (and its owner where the
// program may give it), so that a file in a folder shared by a group stays
// usable by the others; when they cannot be kept nothing is replaced. A file
// that is read-only is never replaced. A symbolic link is followed: the file
// it leads to is replaced, the link stays.
//
// The temporary file is named "." + the file's name + "." + six letters or
// digits, and is held locked while it exists, so that a program that was
// killed half-way leaves a temporary file that removeLeftovers() knows is
// nobody's. Every file written removes such leftovers of its own name when
// it is in place (those another running copy still writes stay).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <sys/stat.h>

namespace FileWriter {

// Why a file could not be written. `number` is the error number the Basic
// run time gave the same failure (61 disk full, 70 permission denied, 75
// path/file access error, 76 path not found), which some boxes show.
struct Failure {
    int number = 0;
    QString description;  // Romanian, what went wrong ("discul este plin")
    QString path;         // the file that was to be written
    bool existed = false; // an old file was there (and is kept)
    QString remedy;       // Romanian, what to do ("Eliberati spatiu pe disc")

    // "Fisierul <name> nu a putut fi scris (<description>); fisierul anterior
    // a ramas neschimbat" (or "...; nu a fost creat niciun fisier").
    QString message() const;
};

// Writes `bytes` as the file `path`, whole or not at all.
std::optional<Failure> write(const QString& path, const QByteArray& bytes);

// Files that belong together (a plan and its labels): every one is written
// and synced before the first is renamed, so that a full disk replaces none.
// They are renamed in the order given; a rename that fails (or a program
// killed between two) leaves the ones before it replaced: on a failure
// `replaced` gets those (none when nothing was replaced).
std::optional<Failure> writeTogether(const QList<QPair<QString, QByteArray>>& files, QStringList* replaced = nullptr);

// A file written in pieces (a database copy), checked before it replaces
// the old one:
//   Replacement r(path);
//   if (auto e = r.open()) ...; r.write(...) for each block; r.close();
//   look at r.temporaryPath(); if (auto e = r.commit()) ...
// Anything not committed is removed when the object goes.
class Replacement {
public:
    explicit Replacement(const QString& path);
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    std::optional<Failure> open();
    std::optional<Failure> write(const char* data, qint64 size);
    std::optional<Failure> write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Syncs and closes the temporary file (kept locked until commit or discard).
    std::optional<Failure> close();
    // Closes it without the sync: for a scratch copy that is read and thrown
    // away (a backup checked before its content is written elsewhere). Should
    // it be committed after all, the commit syncs it first.
    std::optional<Failure> closeUnsynced();
    // Renames the temporary file over the target (closing it first if needed).
    std::optional<Failure> commit();
    void discard();

    const QString& target() const { return target_; }
    const QString& temporaryPath() const { return temporary_; }

private:
    std::optional<Failure> fail(int err, const QString& description = {});
    std::optional<Failure> closeFile(bool sync);

    QString target_;
    QString temporary_;
    int fd_ = -1;      // the open temporary file
    int lockFd_ = -1;  // the same file, held locked until it is renamed or removed
    bool existed_ = false;
    struct stat old_ {};
    std::optional<Failure> failed_;
    bool committed_ = false;
    bool unsynced_ = false;  // closed without its sync
};

// Why `path` may not be replaced (it is read-only or a folder, or its folder
// cannot be written); nothing when it may.
std::optional<Failure> checkReplaceable(const QString& path);

// Puts `newFile`, made whole by someone else (the database engine's compaction),
// in the place of `target`: it is given the target's mode and group, synced
// and renamed over it. On failure `target` is as it was and `newFile` stays.
std::optional<Failure> replaceWith(const QString& newFile, const QString& target);

// Removes the temporary files that a write stopped half-way left beside the
// files `names` of `folder` (".<name>.XXXXXX"), except those another running
// program is still writing. The number removed.
int removeLeftovers(const QString& folder, const QStringList& names);
// The same for every name `belongs` takes (all the backups "*.md_" of a
// folder, say), with the files a program keeps beside such a temporary file
// while it works on it: ".<name>.XXXXXX" followed by one of the endings
// `beside` (the "-journal" of a database copy being checked), and the
// temporary files of those. They go with their temporary file, once it is
// gone or nobody holds it.
int removeLeftovers(const QString& folder, const std::function<bool(const QString& name)>& belongs,
                    const QStringList& beside = {});

// For tests: the write routine fails as the system would. The `occurrence`-th
// time from now that `step` runs, it fails with the system error `error`
// (ENOSPC, EACCES, EIO...), as a full disk or a lost network folder does.
enum class Step { Open, Write, Sync, Close, Rename };
void failAt(Step step, int error, int occurrence = 1);
// The same, but the program is killed there (SIGKILL), as by a power cut
// seen from the files: for tests that run it in a child process.
void killAt(Step step, int occurrence = 1);
void clearFailures();

}  // namespace FileWriter
