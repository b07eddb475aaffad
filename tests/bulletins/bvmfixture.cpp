/*
 * Test fixture for bulletin tests. SetUp resets the program's globals and tables, copies the
 * shipped database and loads the shipped bar. It then adds reference rows and six instruments, and
 * only after that builds the fake register, selected on "&Aparate", and the bulletin window.
 * TearDown releases them in reverse order. The helpers each open a fresh connection to tarv7.mdb
 * to add TBVM lines, count them or read instrument columns, and salveaza drives a save through the
 * window.
 */
#include "collationwatch.h"
#include "bvmfixture.h"

#include <QDateEdit>
#include <QFile>
#include <QLineEdit>

#include "shell/bars.h"
#include "shell/globals.h"
#include "shell/module1.h"
#include "shell/querytools.h"

void BulletinTest::SetUp() {
    ProgramFolderTest::SetUp();
    resetGlobals();
    Module1::InitializareTabele();
    copyShippedDatabase();
    // If loading the bar fails, SetUp stops here and adds none of the rows below.
    ASSERT_NO_FATAL_FAILURE(incarcareBaraLivrata(file(QStringLiteral("tarvex.tb2"))));
    NumeUnitate = QStringLiteral("SC Metrolab SA");
    // Reset here and again in TearDown, so no test inherits another's value.
    frmBVM::BuletinNou = 0;

    auto d = db();
    d->execute("INSERT INTO TIncadrari (Incadrare_aparat, Denumire, Autorizatie) VALUES (2, 'Laborator electric', NULL)");
    d->execute("INSERT INTO TIncadrari (Incadrare_aparat, Denumire, Autorizatie) VALUES (3, 'LABORATOR PRESIUNE', '9/2020')");
    d->execute("INSERT INTO [TInterval verificare] (Interval_verificare_etalonare, Denumire, [Numar luni]) VALUES (2, '1 luna', 1)");
    d->execute("INSERT INTO TVerificatori (Verificator, Denumire) VALUES (2, 'Popescu Ana')");
    d->execute("INSERT INTO TTipuri (Tip_aparat, Denumire, Poz_Lista) VALUES (2, 'Termometru', '3.1')");
    // 2: one month, price 12.5, no maker; 3: an interval with no row, price 13.5.
    const char* const insert =
        "INSERT INTO TAparate (Nr_crt, Tip_aparat, Cod_intern, Domeniu, Clasa_precizie, Incadrare_aparat, Departament, "
        "Utilizator, Interval_verificare_etalonare, Ultima_verificare, Urmatoarea_verificare, Rezultat_verificare, "
        "Norma_verificare_etalonare, Valoare_verificare, Etalon_folosit, Verificator, Stare_aparat, "
        "Firme_constructoare, Client, Verificat_extern, Aparat_etalon) VALUES (?, ?, ?, '0-6 bar', '2,5', ?, 1, 1, ?, "
        "'2023-05-01', '2024-05-01', 1, 1, ?, 'Etalon E1', 1, 1, ?, 1, 1, 1)";
    // Bound in order to Nr_crt, Tip_aparat, Cod_intern, Incadrare_aparat,
    // Interval_verificare_etalonare, Valoare_verificare and Firme_constructoare; the null QVariant
    // stores NULL as the maker.
    d->execute(insert, {2, 1, "M-0002", 1, 2, 12.5, QVariant()});
    // Interval 99 has no row in [TInterval verificare].
    d->execute(insert, {3, 1, "M-0003", 1, 99, 13.5, 1});
    d->execute(insert, {4, 1, "E-0001", 2, 1, 10, 1});   // laboratory without an authorisation
    d->execute(insert, {5, 2, "m-0001", 1, 1, 5, 1});    // M-0001's serial in other letters, another type
    d->execute(insert, {6, 1, "P-0001", 3, 1, 5, 1});    // the laboratory's name in capitals
    d->execute(insert, {7, 1, "M-0007", 1, 1, 5, 1});

    // The register exists, with its selection made, before the window is built.
    reg = std::make_unique<FakeRegister>();
    reg->SelectBD(QStringLiteral("&Aparate"), 1);
    w = std::make_unique<frmBVM>();
}

void BulletinTest::TearDown() {
    // Destroys the window before the register, the reverse of creation.
    w.reset();
    reg.reset();
    resetActiveBar();
    resetGlobals();
    frmBVM::BuletinNou = 0;
    ProgramFolderTest::TearDown();
}

std::unique_ptr<dao::Database> BulletinTest::db() { return dao::Database::open(file("tarv7.mdb")); }

void BulletinTest::alege(qint64 nrCrt) {
    // Row 0 is never matched. Column 0 of each later row is compared with Nr_crt written as text,
    // e.g. 7 matches "7".
    for (int r = 1; r < reg->grid.size(); ++r)
        if (reg->grid[r].value(0) == QString::number(nrCrt)) {
            reg->selectRow(r);
            return;
        }
    // FAIL returns only from alege, so a caller carries on unless it checks for a fatal failure.
    FAIL() << "no instrument " << nrCrt;
}

qint64 BulletinTest::linie(const QString& numar, const QString& cod, const QString& denumire, const QVariant& cost,
                           const QString& rezultat, const QDate& data, const QString& laborator) {
    auto d = db();
    // The parameters fill the placeholders in order: numar, laborator, data, denumire, cod,
    // rezultat, cost. Every other column gets a fixed value.
    d->execute("INSERT INTO TBVM (Numar, Laborator, Autorizatie, Data, Departament, Utilizator, Client, Buc, denumire, "
               "cod_intern, Interval, Clasa_precizie, Producator, NML, Etalon, Rezultat, Valabilitate, Cost, Sef, "
               "loc_verif, Verificator, Reprezentant, data_predare, Poz_Lista) VALUES (?, ?, '123/2024', ?, "
               "'Productie', 'Atelier mecanic', 'Client intern', 1, ?, ?, '0-10 bar', '1,6', 'Metrotest SA', "
               "'NML 3-01-2005', 'Etalon vechi', ?, '12 luni', ?, 'Sef Vechi', NULL, 'Popescu Ana', 'Repr Vechi', "
               "'2024-02-12', '2.1.1')",
               {numar, laborator, data, denumire, cod, rezultat, cost});
    // Read on the same connection d that did the insert, before d closes.
    return d->lastInsertId();
}

void BulletinTest::salveaza(const QString& numar, const QDate& data) {
    // The number is typed only into an editable, enabled box; otherwise the window keeps its own
    // number.
    if (!w->txtNrBVM->isReadOnly() && w->txtNrBVM->isEnabled()) w->txtNrBVM->setText(numar);
    w->dtp1->setDate(data);
    w->txtSef->setText(QStringLiteral("Vasile Sef"));
    w->txtReprezNume->setText(QStringLiteral("Maria Client"));
    w->txtLoc->setText(QStringLiteral("Sediu"));
    // Both boxes are queued before the save, in the order they appear: the confirmation, answered
    // Yes, then the saved notice.
    boxes().expect(QStringLiteral("Sunteti sigur ca doriti salvarea acestui buletin?"), vb::vbYes);
    boxes().expect(QStringLiteral("Buletinul de Verificare Metrologica a fost salvat!\r\nAu fost actualizate datele din "
                                  "tabelul cu aparate."));
    w->SalvareBVM();
}

int BulletinTest::randuri(const QString& where) {
    // The test's own counts, on the ASCII texts it wrote: SQLite's NOCASE
    // and the program's order give one answer.
    collationwatch::NocaseOnPurpose numaiAscii;
    // An empty where counts every row; any other text is appended verbatim after WHERE.
    return db()->scalar(QStringLiteral("SELECT COUNT(*) FROM TBVM") + (where.isEmpty() ? QString() : " WHERE " + where)).toInt();
}

QVariant BulletinTest::aparat(qint64 nrCrt, const QString& coloana) {
    // Only Nr_crt is bound; the column name goes into the SQL text itself.
    return db()->scalar(QStringLiteral("SELECT %1 FROM TAparate WHERE Nr_crt = ?").arg(coloana), {nrCrt});
}
