/*
 * Builds database failures for the tests: another connection holding an exclusive lock, a file
 * overwritten past its header, and the body of another SQLite program run as an OtherCopy.
 * HeldDatabase shortens the database layer's busy wait while it lives and restores the previous
 * value when it goes.
 */
#include "dbfailures.h"

#include <QFile>

#include <unistd.h>
#include <gtest/gtest.h>

#include "othercopy.h"
#include "platform/dao/dao.h"

HeldDatabase::HeldDatabase(const QString& path) : previousTimeout_(dao::busyTimeout()) {
    dao::setBusyTimeout(100);
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* message = nullptr;
    // BEGIN EXCLUSIVE takes the lock; the CREATE TABLE is a write inside it, and the ROLLBACK in
    // the destructor undoes it.
    const int rc = sqlite3_exec(db_, "BEGIN EXCLUSIVE; CREATE TABLE Ocupat (x INTEGER);", nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
}

HeldDatabase::~HeldDatabase() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    dao::setBusyTimeout(previousTimeout_);
}

void DamageDatabase(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    ASSERT_GE(size, 4096);
    // The schema page keeps the file's 100-byte header; the rest is noise.
    f.seek(100);
    QByteArray noise(static_cast<int>(size - 100), '\0');
    // Each byte is a fixed function of its offset, so every run writes the same noise: for i = 0,
    // 1, 2 the bytes are 7, 138, 13.
    for (int i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    f.write(noise);
}

int ToolAtWork(OtherCopy& me, const QString& path, const char* sql, bool killed) {
    sqlite3* tool = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &tool, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(tool, 5000);
    char* message = nullptr;
    if (sqlite3_exec(tool, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // On failure the tool reports the message and returns 1 without waiting for the go-ahead.
        me.say(QByteArray("failed ") + (message ? message : ""));
        return 1;
    }
    me.say("ready");
    if (killed) ::_exit(0);   // no commit, no close: what it wrote stays as it is
    me.await();
    // COMMIT runs only when `sql` left a transaction open; otherwise rc is SQLITE_OK.
    const int rc = sqlite3_get_autocommit(tool) ? SQLITE_OK : sqlite3_exec(tool, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(tool);
    me.say("done " + QByteArray::number(rc));
    return 0;
}
