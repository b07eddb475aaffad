/*
 * Test fixtures for the program's windows: a program folder holding the shipped database, the
 * shipped toolbar layout loaded afresh, and scripted printing. RegisterDbTest clears the program's
 * globals, tables and register link before copying the database in, and clears them again before
 * the base class tears the folder down. pregatireTiparire and incheiereTiparire go around a test
 * that prints: the first scripts the dialogs, the second checks the script was used up.
 */
#include "appfixtures.h"

#include <QFile>
#include <QStringList>

#include "register/registerlink.h"
#include "shell/bars.h"
#include "shell/globals.h"
#include "shell/module1.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printstate.h"
#include "shell/querytools.h"

void RegisterDbTest::SetUp() {
    ProgramFolderTest::SetUp();
    resetGlobals();
    Module1::Golire();
    Module1::InitializareTabele();
    registerLink() = RegisterLink{};
    // The database is copied only after every piece of program state has been cleared.
    copyShippedDatabase();
}

void RegisterDbTest::TearDown() {
    registerLink() = RegisterLink{};
    resetGlobals();
    Module1::Golire();
    ProgramFolderTest::TearDown();
}

// Each call returns a new connection owned by the caller.
std::unique_ptr<dao::Database> RegisterDbTest::db() { return dao::Database::open(file("tarv7.mdb")); }

qint64 RegisterDbTest::copie(const QVariantMap& schimbari) {
    auto d = db();
    QStringList coloane;
    // Only entries 2 through 32 of CampuriAparate are listed, so those 31 columns are copied from
    // row 1 and every other column takes what the table gives a new row.
    for (int k = 2; k <= 32; ++k) coloane << Module1::CampuriAparate[k];
    const QString lista = coloane.join(QStringLiteral(", "));
    d->execute("INSERT INTO TAparate (" + lista + ") SELECT " + lista + " FROM TAparate WHERE Nr_crt = 1");
    const qint64 nr = d->lastInsertId();
    for (auto it = schimbari.begin(); it != schimbari.end(); ++it)
        d->execute("UPDATE TAparate SET " + dao::bracket(it.key()) + " = ? WHERE Nr_crt = ?", {it.value(), nr});
    return nr;
}

void incarcareBaraLivrata(const QString& caleTb2) {
    QFile::remove(caleTb2);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARVEX_SOURCE_DIR "/app/shell/tarvex.tb2"), caleTb2));
    resetActiveBar();
    ASSERT_TRUE(Bara::IncarcareBara());
    Bara::InitializareInterogari();
    Bara::AranjareBenzi();
}

void pregatireTiparire(std::vector<std::shared_ptr<PrinterDevice>> imprimante) {
    Printers::install(std::move(imprimante), 0);
    resetPrintState();
    PrintDialogs::clearScript();
    PrintDialogs::setScripted(true);
}

void incheiereTiparire() {
    // These are EXPECTs, not ASSERTs, so the script and printers are still reset when a dialog
    // came unscripted or an answer was left over.
    EXPECT_TRUE(PrintDialogs::unexpected().isEmpty());
    EXPECT_EQ(PrintDialogs::pending(), 0u);
    PrintDialogs::clearScript();
    Printers::reset();
    resetPrintState();
}
