#pragma once
// A program folder holding a copy of the shipped tarv7.mdb, open for the
// whole test as `db` and closed before the folder goes.
#include <QString>

#include <memory>

#include "fixtures.h"
#include "platform/dao/dao.h"

class ShippedDbTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        copyShippedDatabase();
        db = dao::Database::open(file(QStringLiteral("tarv7.mdb")));
    }
    void TearDown() override {
        db.reset();
        ProgramFolderTest::TearDown();
    }
    std::unique_ptr<dao::Database> db;
};
