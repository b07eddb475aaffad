// The one routine that writes a file: a failure at any step keeps the old
// file byte for byte and leaves no temporary file; a new file keeps the old
// one's mode and group; read-only files are refused; leftovers of a write
// that was killed are removed, those of a write still running are not.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fixtures.h"
#include "othercopy.h"
#include "platform/runtime/filewriter.h"

namespace {

class FileWriterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    void TearDown() override { FileWriter::clearFailures(); }

    QString file(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    void put(const QString& name, const QByteArray& bytes, mode_t mode = 0644) {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(file(name)).constData(), mode), 0);
    }
    QByteArray get(const QString& name) const {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    struct stat info(const QString& name) const {
        struct stat st {};
        ::stat(QFile::encodeName(file(name)).constData(), &st);
        return st;
    }
    QStringList entries() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    QTemporaryDir dir_;
};

}  // namespace

TEST_F(FileWriterTest, AFailureAtAnyStepKeepsTheOldFileAndLeavesNothingBehind) {
    struct Case {
        FileWriter::Step step;
        int error;
        int number;
        const char* description;
    } cases[] = {
        // A refusal the folder's rights do not explain (a network share's) is the disk's.
        {FileWriter::Step::Open, EACCES, 75, "eroare de scriere pe disc"},
        {FileWriter::Step::Write, EFBIG, 61, "fisierul ar depasi marimea maxima permisa programului de sistem"},
        {FileWriter::Step::Write, ENOSPC, 61, "discul este plin"},
        {FileWriter::Step::Write, EDQUOT, 61, "nu mai este loc pe disc: s-a atins cota de spatiu a utilizatorului"},
        {FileWriter::Step::Sync, ENOSPC, 61, "discul este plin"},  // the data reached the disk only at the sync
        {FileWriter::Step::Sync, EIO, 75, "eroare de scriere pe disc"},
        {FileWriter::Step::Close, EIO, 75, "eroare de scriere pe disc"},  // a network folder reports at close
        {FileWriter::Step::Rename, EROFS, 70, "discul este protejat la scriere"},
    };
    for (const Case& c : cases) {
        put("setari.cfg", "old bytes");
        FileWriter::failAt(c.step, c.error);
        const auto e = FileWriter::write(file("setari.cfg"), QByteArray(18, '\x01'));
        ASSERT_TRUE(e) << int(c.step);
        EXPECT_EQ(e->number, c.number);
        EXPECT_EQ(e->description, c.description);
        EXPECT_TRUE(e->existed);
        EXPECT_EQ(e->message(), QStringLiteral("Fisierul setari.cfg nu a putut fi scris (") + c.description +
                                    "); fisierul anterior a ramas neschimbat");
        EXPECT_EQ(get("setari.cfg"), "old bytes");
        EXPECT_EQ(entries(), QStringList{"setari.cfg"}) << int(c.step);
    }
    // A file that was not there before is not there after.
    FileWriter::failAt(FileWriter::Step::Write, ENOSPC);
    const auto e = FileWriter::write(file("nou.fin"), "x");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message(), "Fisierul nou.fin nu a putut fi scris (discul este plin); nu a fost creat niciun fisier");
    EXPECT_EQ(entries(), QStringList{"setari.cfg"});
}

TEST_F(FileWriterTest, AWholeWriteReplacesTheFileAndAFailureLaterDoesNotAffectTheNextWrite) {
    put("a.cfg", "old");
    FileWriter::failAt(FileWriter::Step::Write, ENOSPC, 2);  // the second write from now
    EXPECT_FALSE(FileWriter::write(file("a.cfg"), "first"));
    EXPECT_TRUE(FileWriter::write(file("a.cfg"), "second"));
    EXPECT_FALSE(FileWriter::write(file("a.cfg"), "third"));
    EXPECT_EQ(get("a.cfg"), "third");
    // Empty content is a whole file too.
    EXPECT_FALSE(FileWriter::write(file("gol"), QByteArray()));
    EXPECT_EQ(get("gol"), "");
}

TEST_F(FileWriterTest, FilesWrittenTogetherAreAllReplacedOrNoneIs) {
    put("plan.pln", "old plan");
    put("plan.p", "old labels");
    FileWriter::failAt(FileWriter::Step::Write, ENOSPC, 2);  // the labels, after the plan was written
    const auto e = FileWriter::writeTogether({{file("plan.pln"), "new plan"}, {file("plan.p"), "new labels"}});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->path, file("plan.p"));
    EXPECT_EQ(get("plan.pln"), "old plan");
    EXPECT_EQ(get("plan.p"), "old labels");
    EXPECT_EQ(entries(), (QStringList{"plan.p", "plan.pln"}));

    EXPECT_FALSE(FileWriter::writeTogether({{file("plan.pln"), "new plan"}, {file("plan.p"), "new labels"}}));
    EXPECT_EQ(get("plan.pln"), "new plan");
    EXPECT_EQ(get("plan.p"), "new labels");

    // A rename refused after the first: the failure names the file replaced already.
    FileWriter::failAt(FileWriter::Step::Rename, EIO, 2);
    QStringList replaced;
    const auto half =
        FileWriter::writeTogether({{file("plan.p"), "third labels"}, {file("plan.pln"), "third plan"}}, &replaced);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->path, file("plan.pln"));
    EXPECT_EQ(replaced, QStringList{file("plan.p")});
    EXPECT_EQ(get("plan.p"), "third labels");
    EXPECT_EQ(get("plan.pln"), "new plan");
    EXPECT_EQ(entries(), (QStringList{"plan.p", "plan.pln"}));
}

// What a killed write left beside a file goes when that file is next
// written, whichever way it is written; only the leftovers of that file
// written by this routine, and not one another running copy still writes.
TEST_F(FileWriterTest, EveryWriteClearsTheLeftoversOfItsOwnFile) {
    struct Case {
        const char* name;
        const char* target;
        std::function<std::optional<FileWriter::Failure>(const QString&)> write;
    };
    const Case cases[] = {
        {"a file written whole", "a.fin", [](const QString& p) { return FileWriter::write(p, "new"); }},
        {"files written together", "plan.pln",
         [](const QString& p) { return FileWriter::writeTogether({{p.left(p.size() - 2), "labels"}, {p, "new"}}); }},
        {"a file written in pieces", "e.csv",
         [](const QString& p) -> std::optional<FileWriter::Failure> {
             FileWriter::Replacement r(p);
             if (auto e = r.open()) return e;
             if (auto e = r.write("new")) return e;
             return r.commit();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = QString::fromLatin1(c.target);
        for (const QString& name : entries()) QFile::remove(file(name));
        put(target, "old");
        put("." + target + ".Ab12Cd", "killed half-way");
        put("." + target + ".zz99ZZ", "killed half-way too");
        put("." + target + ".bak", "the user's own");
        put(".other." + target + ".Ab12Cd", "another file's");
        put("." + target + "Ab12Cd", "not ours");
        // Another copy of the program writing the same file at this moment.
        OtherCopy running([&](OtherCopy& me) {
            FileWriter::Replacement r(file(target));
            if (r.open() || r.write("running")) return 1;
            me.say(QFileInfo(r.temporaryPath()).fileName().toUtf8());
            me.await();
            return 0;
        });
        const QString runningName = QString::fromUtf8(running.hear());
        ASSERT_FALSE(runningName.isEmpty());

        ASSERT_FALSE(c.write(file(target)));
        EXPECT_EQ(get(target), "new");
        QStringList expected{target, "." + target + ".bak", ".other." + target + ".Ab12Cd",
                             "." + target + "Ab12Cd", runningName};
        if (target == "plan.pln") expected << "plan.p";
        expected.sort();
        EXPECT_EQ(entries(), expected);
        running.tell("done");
        EXPECT_EQ(running.wait(), 0);
    }
}

TEST_F(FileWriterTest, TheNewFileKeepsTheOldModeAndGroupAndANewOneTakesTheUsualMode) {
    put("tarv7.mdb", "old", 0664);
    const gid_t group = otherGroup();
    if (group == ::getegid() || ::chown(QFile::encodeName(file("tarv7.mdb")).constData(), -1, group) != 0)
        GTEST_SKIP() << "no second group to give the file";
    ASSERT_FALSE(FileWriter::write(file("tarv7.mdb"), "new"));
    EXPECT_EQ(get("tarv7.mdb"), "new");
    EXPECT_EQ(info("tarv7.mdb").st_mode & 07777, 0664u);
    EXPECT_EQ(info("tarv7.mdb").st_gid, group);

    // A private file stays private.
    put("setari.cfg", "old", 0600);
    ASSERT_FALSE(FileWriter::write(file("setari.cfg"), "new"));
    EXPECT_EQ(info("setari.cfg").st_mode & 07777, 0600u);

    // A file that did not exist gets what the user's mask gives, not a
    // temporary file's 0600.
    const mode_t mask = ::umask(022);
    ASSERT_FALSE(FileWriter::write(file("export.csv"), "a\tb\r\n"));
    ::umask(mask);
    EXPECT_EQ(info("export.csv").st_mode & 07777, 0644u);
}

TEST_F(FileWriterTest, AReadOnlyFileOrAFolderIsNeverReplaced) {
    put("tarv7.mdb", "read-only database", 0444);
    const auto e = FileWriter::write(file("tarv7.mdb"), "new");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number, 70);
    EXPECT_EQ(e->description, "este numai pentru citire");
    EXPECT_EQ(get("tarv7.mdb"), "read-only database");
    EXPECT_TRUE(FileWriter::checkReplaceable(file("tarv7.mdb")));

    ASSERT_TRUE(QDir(dir_.path()).mkdir("dosar"));
    const auto d = FileWriter::write(file("dosar"), "x");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->number, 75);
    const auto p = FileWriter::write(file("nu-exista/x.csv"), "x");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->number, 76);
    EXPECT_EQ(entries(), QStringList{"tarv7.mdb"});
}

TEST_F(FileWriterTest, ALinkIsFollowedAndStaysALink) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("real"));
    put("real/setari.cfg", "old");
    ASSERT_EQ(::symlink(QFile::encodeName(file("real/setari.cfg")).constData(),
                        QFile::encodeName(file("setari.cfg")).constData()),
              0);
    ASSERT_FALSE(FileWriter::write(file("setari.cfg"), "new"));
    EXPECT_TRUE(QFileInfo(file("setari.cfg")).isSymLink());
    EXPECT_EQ(get("real/setari.cfg"), "new");
}

TEST_F(FileWriterTest, ACompletedFileReplacesTheTargetWithItsModeAndGroup) {
    put("tarv7.mdb", "old", 0660);
    put("ntarv7.mdb", "compacted", 0644);
    ASSERT_FALSE(FileWriter::replaceWith(file("ntarv7.mdb"), file("tarv7.mdb")));
    EXPECT_EQ(get("tarv7.mdb"), "compacted");
    EXPECT_EQ(info("tarv7.mdb").st_mode & 07777, 0660u);
    EXPECT_EQ(entries(), QStringList{"tarv7.mdb"});

    put("ntarv7.mdb", "compacted again");
    FileWriter::failAt(FileWriter::Step::Sync, EIO);
    EXPECT_TRUE(FileWriter::replaceWith(file("ntarv7.mdb"), file("tarv7.mdb")));
    EXPECT_EQ(get("tarv7.mdb"), "compacted");
    ASSERT_EQ(::chmod(QFile::encodeName(file("tarv7.mdb")).constData(), 0440), 0);
    EXPECT_TRUE(FileWriter::replaceWith(file("ntarv7.mdb"), file("tarv7.mdb")));
    EXPECT_EQ(get("tarv7.mdb"), "compacted");
}

// A scratch copy closed without its sync is synced after all when it is
// committed: a failing sync then leaves the target as it was.
TEST_F(FileWriterTest, AScratchCopyCommittedAfterAllIsSyncedBeforeItsRename) {
    put("tarv7.mdb", "old");
    {
        FileWriter::Replacement copie(file("tarv7.mdb"));
        ASSERT_FALSE(copie.open());
        ASSERT_FALSE(copie.write("scratch"));
        FileWriter::failAt(FileWriter::Step::Sync, EIO);
        ASSERT_FALSE(copie.closeUnsynced());  // no sync asked: the failure waits
        const auto e = copie.commit();
        ASSERT_TRUE(e);
        EXPECT_EQ(e->number, 75);  // a disk error, as a sync at close gives it
    }
    EXPECT_EQ(get("tarv7.mdb"), "old");
    EXPECT_EQ(entries(), QStringList{"tarv7.mdb"});

    FileWriter::Replacement copie(file("tarv7.mdb"));
    ASSERT_FALSE(copie.open());
    ASSERT_FALSE(copie.write("scratch"));
    ASSERT_FALSE(copie.closeUnsynced());
    ASSERT_FALSE(copie.commit());
    EXPECT_EQ(get("tarv7.mdb"), "scratch");
    EXPECT_EQ(entries(), QStringList{"tarv7.mdb"});
}

TEST_F(FileWriterTest, LeftoversOfAKilledWriteAreRemovedButNotThoseOfAWriteStillRunning) {
    put("tarv7.mdb", "db");
    put(".tarv7.mdb.Ab12Cd", QByteArray(4096, 'x'));  // left by a restore that was killed
    put(".setari.cfg.zzzzzz", "x");
    put(".tarv7.mdb.toolong1", "not ours");
    put(".profile.backup", "not ours");
    put(".format.cfg.abcdef", "not a file of this list");

    FileWriter::Replacement running(file("tarv7.mdb"));  // another copy of the program restoring now
    ASSERT_FALSE(running.open());
    ASSERT_FALSE(running.write("half"));

    EXPECT_EQ(FileWriter::removeLeftovers(dir_.path(), {"tarv7.mdb", "setari.cfg"}), 2);
    const QString runningName = QFileInfo(running.temporaryPath()).fileName();
    QStringList expected{".format.cfg.abcdef", ".profile.backup", runningName, ".tarv7.mdb.toolong1", "tarv7.mdb"};
    expected.sort();
    EXPECT_EQ(entries(), expected);
    // Closed and synced, still waiting for its rename: still its own.
    ASSERT_FALSE(running.close());
    EXPECT_EQ(FileWriter::removeLeftovers(dir_.path(), {"tarv7.mdb"}), 0);
    ASSERT_FALSE(running.commit());
    EXPECT_EQ(get("tarv7.mdb"), "half");
}

// A real full disk: a small tmpfs, filled up. Needs the right to mount
// (root in a container usually has it); otherwise the injected failures
// above stand for it.
TEST_F(FileWriterTest, OnARealFullDiskTheOldFileStaysWhole) {
    const QByteArray mountPoint = QFile::encodeName(dir_.path());
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{mountPoint};

    const QByteArray formats(3610, 'F');
    put("format.cfg", formats);
    put("setari.cfg", QByteArray(18, '\xff'));
    {
        QFile fill(file("fill"));
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(1024, '\0');
        while (fill.write(block) == block.size()) {
        }
    }
    // A write smaller than any buffer must fail too, not only a large one.
    for (const QString& name : {QStringLiteral("setari.cfg"), QStringLiteral("format.cfg")}) {
        const auto e = FileWriter::write(file(name), QByteArray(18, '\0'));
        ASSERT_TRUE(e) << name.toStdString();
        EXPECT_EQ(e->number, 61);
    }
    EXPECT_EQ(get("format.cfg"), formats);
    EXPECT_EQ(get("setari.cfg"), QByteArray(18, '\xff'));
    EXPECT_EQ(entries(), (QStringList{"fill", "format.cfg", "setari.cfg"}));

    // Once there is room again, the same write goes through.
    QFile::remove(file("fill"));
    EXPECT_FALSE(FileWriter::write(file("setari.cfg"), QByteArray(18, '\0')));
    EXPECT_EQ(get("setari.cfg"), QByteArray(18, '\0'));
}
