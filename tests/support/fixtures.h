#pragma once
// Test fixtures shared by every program test.
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <sys/types.h>

#include "platform/ui/dialogs.h"
#include "platform/ui/msgbox.h"

// A fresh program folder for the test, with scripted message boxes and
// dialogs and the clock pinned to 15 March 2024, 10:30. At the end of the
// test every box and dialog must have been expected and every expectation met.
class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The folder's path, and a file inside it.
    QString folder() const;
    QString file(const QString& name) const;
    // Copies the shipped tarv7.mdb (from the build's dist folder) into the folder.
    void copyShippedDatabase();
    // Puts another copy of the shipped database in the place of tarv7.mdb,
    // as someone does by hand while the program runs: the program, which
    // has met the file it replaces, is refused every opening after it
    // (dao::Error::Kind::Replaced).
    void replaceDatabaseByHand();
    // Writes raw bytes into a file of the folder.
    void writeFile(const QString& name, const QByteArray& bytes);
    QByteArray readFile(const QString& name) const;

    ScriptedMessages& boxes() { return *messages_; }
    ScriptedDialogs& fileDialogs() { return *dialogs_; }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::shared_ptr<ScriptedMessages> messages_;
    std::shared_ptr<ScriptedDialogs> dialogs_;
    std::shared_ptr<MessageService> previousMessages_;
    std::shared_ptr<DialogService> previousDialogs_;
};

// A group other than the process's own, as a folder shared by a laboratory
// has; the process's own group when the system has no other.
gid_t otherGroup();

// The English words in `text`: the words the database engine's, Qt's and
// the system's own messages are made of ("database", "locked", "could",
// "not"...), which must never reach the text a user reads in a box (they
// belong behind its "Detalii tehnice"). Empty for a Romanian text.
QStringList EnglishWords(const QString& text);
