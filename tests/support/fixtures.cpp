#include "fixtures.h"

#include <QFile>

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
    previousMessages_ = setMessageService(messages_);
    previousDialogs_ = setDialogService(dialogs_);
}

void ProgramFolderTest::TearDown() {
    FileWriter::clearFailures();
    EXPECT_TRUE(messages_->unexpected().isEmpty())
        << "unexpected message boxes: " << messages_->unexpected().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(messages_->pending(), 0u) << "message boxes expected but never shown";
    EXPECT_EQ(dialogs_->unexpected(), 0) << "file or printer dialogs shown with no scripted answer";
    EXPECT_EQ(dialogs_->pending(), 0u) << "dialog answers scripted but never asked for";
    setMessageService(previousMessages_);
    setDialogService(previousDialogs_);
    ProgramFolder::reset();
    dir_.reset();
}

QString ProgramFolderTest::folder() const { return dir_->path(); }

QString ProgramFolderTest::file(const QString& name) const { return QDir(dir_->path()).filePath(name); }

void ProgramFolderTest::copyShippedDatabase() {
    const QString source = QStringLiteral(TARVEX_SHIPPED_DB);
    ASSERT_TRUE(QFile::exists(source)) << "the build did not generate " << source.toStdString();
    QFile::remove(file(QStringLiteral("tarv7.mdb")));
    ASSERT_TRUE(QFile::copy(source, file(QStringLiteral("tarv7.mdb"))));
    // A new file in the database's place: the test goes on as a program
    // started on it, not as one whose database another put there.
    dao::forgetFiles();
    QFile::setPermissions(file(QStringLiteral("tarv7.mdb")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

void ProgramFolderTest::writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(file(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray ProgramFolderTest::readFile(const QString& name) const {
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

gid_t otherGroup() {
    for (const char* name : {"nogroup", "users", "staff", "daemon"})
        if (const group* g = ::getgrnam(name); g && g->gr_gid != ::getegid()) return g->gr_gid;
    return ::getegid();
}
