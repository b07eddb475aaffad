#pragma once
// Fixtures shared by the tests of the program's windows, on top of the
// program folder of fixtures.h.
#include <QString>
#include <QVariantMap>

#include <memory>

#include "fixtures.h"
#include "platform/dao/dao.h"

// A program folder holding a copy of the shipped database, with the program's
// globals, tables and register link cleared before and after the test.
class RegisterDbTest : public ProgramFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The folder's tarv7.mdb, opened afresh.
    std::unique_ptr<dao::Database> db();
    // A copy of instrument 1 with some columns changed; returns its Nr_crt.
    qint64 copie(const QVariantMap& schimbari);
};

// Puts the toolbar layout shipped with the program (tarvex.tb2) at `caleTb2`
// in the test's folder, builds the program's bar from it afresh and arranges
// its bands; call it through ASSERT_NO_FATAL_FAILURE.
void incarcareBaraLivrata(const QString& caleTb2);
