#pragma once
// A small database in the shape of the shipped one: a few tables with their
// AutoNumber keys, declared text sizes, dates and NOCASE text, one stored
// query, made with the engine directly (the layer never creates a file).
#include <QString>

#include <memory>

#include "fixtures.h"
#include "platform/dao/dao.h"

class DaoTest : public ProgramFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates a database file from an SQL script (plain SQLite).
    static void createDatabase(const QString& path, const QString& script);
    // Reopens the fixture's database (after it was closed).
    void reopen();
    // The count of rows of a table.
    int count(const QString& table);

    QString dbPath;
    std::unique_ptr<dao::Database> db;
};
