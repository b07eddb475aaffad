#pragma once
// A bulletin window over a copy of the shipped database, the shipped command
// bar and a stand-in register window whose current instrument the bulletin
// reads. Extra rows: laboratories without an authorisation and differing
// only in case, a one-month interval, a second verifier, instruments with
// prices 12.5 and 13.5, an interval with no row, a serial differing in case.
#include <QDate>
#include <QStringList>

#include <memory>

#include "bulletins/frmbvm.h"
#include "fakeregister.h"
#include "appfixtures.h"
#include "fixtures.h"
#include "platform/dao/dao.h"

class BulletinTest : public ProgramFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<dao::Database> db();
    // Makes the instrument of this Nr_crt the register's current one.
    void alege(qint64 nrCrt);
    // A stored bulletin line (the header of bulletin `numar`).
    qint64 linie(const QString& numar, const QString& cod, const QString& denumire = QStringLiteral("Manometru"),
                 const QVariant& cost = 10, const QString& rezultat = QStringLiteral("Admis"),
                 const QDate& data = QDate(2024, 2, 10), const QString& laborator = QStringLiteral("Laborator presiune"));
    // Fills the user's boxes of the window and saves it, answering Yes.
    void salveaza(const QString& numar, const QDate& data);
    int randuri(const QString& where = QString());
    QVariant aparat(qint64 nrCrt, const QString& coloana);

    std::unique_ptr<FakeRegister> reg;
    std::unique_ptr<frmBVM> w;
};
