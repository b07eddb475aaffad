#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include "platform/runtime/programfolder.h"

// The data folder (TARVEX_HOME) may be kept apart from the build: what ships
// with the program is then found beside the executable, while the
// laboratory's own files are always the data folder's.
TEST(ProgramFolder, ShippedFilesComeFromTheDataFolderFirstThenFromBesideTheProgram) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    ProgramFolder::setPath(data.path());

    // Only beside the executable (the test program's folder stands in for it).
    QTemporaryFile beside(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("shipped_XXXXXX.tb2")));
    ASSERT_TRUE(beside.open());
    const QString name = QFileInfo(beside.fileName()).fileName();
    EXPECT_EQ(QFileInfo(ProgramFolder::shippedFile(name)).canonicalFilePath(),
              QFileInfo(beside.fileName()).canonicalFilePath());

    // The data folder's own copy wins.
    QFile own(QDir(data.path()).filePath(name));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    EXPECT_EQ(ProgramFolder::shippedFile(name), QDir(data.path()).filePath(name));

    // Nowhere: the data folder's path, so a message names where it was looked for.
    EXPECT_EQ(ProgramFolder::shippedFile(QStringLiteral("help/absent.html")),
              QDir(data.path()).filePath(QStringLiteral("help/absent.html")));

    // The laboratory's files never come from beside the program.
    EXPECT_EQ(ProgramFolder::file(name), QDir(data.path()).filePath(name));
    ProgramFolder::reset();
}
