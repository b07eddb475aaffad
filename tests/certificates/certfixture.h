#pragma once
// A program folder for the certificate tests: the shipped database with a
// few more lookup rows and instruments, the shipped command-bar layout as
// start-up leaves it, the register's current-instrument pane holding one
// instrument, and a recording printer as the program's printer.
#include <QDate>
#include <QStringList>

#include <memory>

#include "certificates/certificat.h"
#include "appfixtures.h"
#include "fixtures.h"
#include "platform/dao/dao.h"
#include "platform/printer/printerdevices.h"

class frmCE;

class CertificateTest : public ProgramFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<dao::Database> db();
    // Adds an instrument of type `tip` (a TTipuri key); returns its Nr_crt.
    qint64 aparat(qint64 tip, const QString& serie, const QString& domeniu, const QString& certificat,
                  const QDate& ultima);
    // Adds a lookup row; returns its key.
    qint64 lookup(const QString& tabel, const QString& denumire);
    // Makes instrument `key` the register's current instrument (the pane).
    void aparatCurent(qint64 key);
    // Stores a certificate row straight into TBCE; returns its IdCE.
    qint64 certificat(const QString& numar, const QString& obiect, const QDate& data,
                      const QString& serie = QStringLiteral("S-1"));
    // Column `col` of every TBCE row in IdCE order.
    QStringList coloana(const QString& col);
    // The window (made afresh for every test).
    frmCE& w();

    std::shared_ptr<RecordingPrinter> recorder;
    QStringList pane;  // 10 x 8 cells, row-major
};
