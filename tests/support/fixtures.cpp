/*
 * Gives each test its own program folder: a temporary directory set as the program's folder, a
 * pinned clock, and scripted message and dialog services swapped in for the ones in place.
 * TearDown checks that every scripted box and dialog answer was used and nothing unscripted
 * appeared, then puts the earlier services back before the directory goes. The helpers copy the
 * shipped database into the folder, swap it under the running program, and write or read raw
 * files. Two free functions serve other tests: a group id other than the process's, and the
 * English words found in a text.
 */
#include "fixtures.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>
#include <grp.h>
#include <unistd.h>

#include "platform/dao/dao.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/filewriter.h"
#include "platform/runtime/programfolder.h"

void ProgramFolderTest::SetUp() {
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    ProgramFolder::setPath(dir_->path());
    Clock::set(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
    messages_ = std::make_shared<ScriptedMessages>();
    dialogs_ = std::make_shared<ScriptedDialogs>();
    // The services in place before the test are kept so that TearDown can restore them; the
    // scripted ones stay in force until then.
    previousMessages_ = setMessageService(messages_);
    previousDialogs_ = setDialogService(dialogs_);
}

void ProgramFolderTest::TearDown() {
    FileWriter::clearFailures();
    // The checks use EXPECT, not ASSERT, so a failing one still lets the services be restored and
    // the folder removed below.
    EXPECT_TRUE(messages_->unexpected().isEmpty())
        << "unexpected message boxes: " << messages_->unexpected().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(messages_->pending(), 0u) << "message boxes expected but never shown";
    EXPECT_EQ(dialogs_->unexpected(), 0) << "file or printer dialogs shown with no scripted answer";
    EXPECT_EQ(dialogs_->pending(), 0u) << "dialog answers scripted but never asked for";
    setMessageService(previousMessages_);
    setDialogService(previousDialogs_);
    // The program's folder is reset before the temporary directory is deleted, so nothing is left
    // pointing into a folder that no longer exists.
    ProgramFolder::reset();
    dir_.reset();
}

QString ProgramFolderTest::folder() const { return dir_->path(); }

QString ProgramFolderTest::file(const QString& name) const { return QDir(dir_->path()).filePath(name); }

void ProgramFolderTest::copyShippedDatabase() {
    const QString source = QStringLiteral(TARVEX_SHIPPED_DB);
    ASSERT_TRUE(QFile::exists(source)) << "the build did not generate " << source.toStdString();
    // QFile::copy does not overwrite an existing file, so a database left by an earlier copy is
    // removed first.
    QFile::remove(file(QStringLiteral("tarv7.mdb")));
    ASSERT_TRUE(QFile::copy(source, file(QStringLiteral("tarv7.mdb"))));
    // A new file in the database's place: the test goes on as a program
    // started on it, not as one whose database another put there.
    dao::forgetFiles();
    // The owner's read and write are set whatever permissions the copy brought from the build's
    // source file.
    QFile::setPermissions(file(QStringLiteral("tarv7.mdb")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

void ProgramFolderTest::replaceDatabaseByHand() {
    const QString copy = file(QStringLiteral("tarv7.mdb.by-hand"));
    QFile::remove(copy);
    // The copy is made under another name in the same folder, so the rename below replaces
    // tarv7.mdb in one step with a different file, and the path is never missing in between.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARVEX_SHIPPED_DB), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file(QStringLiteral("tarv7.mdb"))).constData()),
              0);
}

void ProgramFolderTest::writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(file(name));
    // ASSERT_TRUE only leaves this helper on failure; the file is closed when `f` goes out of
    // scope.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray ProgramFolderTest::readFile(const QString& name) const {
    QFile f(file(name));
    // A file that is missing or cannot be opened gives an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

gid_t otherGroup() {
    // The names are tried in order and the first existing group whose id differs from the
    // effective group wins; a process already running as "users" skips it and may get "staff".
    for (const char* name : {"nogroup", "users", "staff", "daemon"})
        if (const group* g = ::getgrnam(name); g && g->gr_gid != ::getegid()) return g->gr_gid;
    return ::getegid();
}

QStringList EnglishWords(const QString& text) {
    // Words of the engine's, Qt's and the system's messages that no Romanian
    // text of the program holds (none of them is a Romanian word too).
    static const QSet<QString> english = {
        QStringLiteral("the"),        QStringLiteral("of"),         QStringLiteral("is"),
        QStringLiteral("not"),        QStringLiteral("no"),         QStringLiteral("could"),
        QStringLiteral("cannot"),     QStringLiteral("unable"),     QStringLiteral("database"),
        QStringLiteral("find"),       QStringLiteral("found"),      QStringLiteral("open"),
        QStringLiteral("unrecognized"), QStringLiteral("locked"),   QStringLiteral("busy"),
        QStringLiteral("readonly"),   QStringLiteral("read"),       QStringLiteral("write"),
        QStringLiteral("attempt"),    QStringLiteral("error"),      QStringLiteral("disk"),
        QStringLiteral("full"),       QStringLiteral("malformed"),  QStringLiteral("image"),
        QStringLiteral("permission"), QStringLiteral("denied"),     QStringLiteral("access"),
        QStringLiteral("such"),       QStringLiteral("directory"),  QStringLiteral("and"),
        QStringLiteral("to"),         QStringLiteral("too"),        QStringLiteral("small"),
        QStringLiteral("field"),      QStringLiteral("current"),    QStringLiteral("record"),
        QStringLiteral("invalid"),    QStringLiteral("statement"),  QStringLiteral("failed"),
        QStringLiteral("longer"),     QStringLiteral("had"),        QStringLiteral("opened"),
        QStringLiteral("table"),      QStringLiteral("column"),     QStringLiteral("syntax"),
        QStringLiteral("near"),       QStringLiteral("constraint"), QStringLiteral("moved"),
        QStringLiteral("file"),       QStringLiteral("unknown"),    QStringLiteral("missing"),
    };
    QStringList found;
    // Runs of anything but ASCII letters split the text, and matching ignores case. For "Database
    // is locked." the result is Database, is, locked. A word is skipped only when the same
    // spelling is already in the list, so "The" and "the" both appear.
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("[^A-Za-z]+")), Qt::SkipEmptyParts))
        if (english.contains(word.toLower()) && !found.contains(word)) found << word;
    return found;
}
