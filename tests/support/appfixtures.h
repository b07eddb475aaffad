#pragma once
// Fixtures shared by the tests of the program's windows, on top of the
// program folder of fixtures.h.
#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

#include "fixtures.h"
#include "platform/dao/dao.h"
#include "platform/printer/printer.h"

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

// Installs `imprimante` (the first one the default), clears the print state
// and scripts the printing dialogs, which the test then answers.
void pregatireTiparire(std::vector<std::shared_ptr<PrinterDevice>> imprimante);
// Expects every printing dialog to have had its answer and every answer to
// have been used, then puts the script, the printers and the print state back.
void incheiereTiparire();
