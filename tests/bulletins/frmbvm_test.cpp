// The bulletin window: a new bulletin, appending, line editing, saving,
// deleting a line and the queries, against the database rows they leave.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QLineEdit>

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

#include "bvmfixture.h"
#include "certificates/frmce.h"
#include "testreports/frmbm.h"
#include "testreports/frmbm2.h"
#include "dbfailures.h"
#include "gridgeometry.h"
#include "platform/dao/connection.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/programfolder.h"
#include "register/tabelehooks.h"
#include "shell/bars.h"
#include "shell/dispatcher.h"
#include "shell/documentservices.h"
#include "shell/frmmain.h"
#include "shell/globals.h"
#include "shell/numarbuletin.h"
#include "shell/querytools.h"
#include "shell/startup.h"
#include "wiring.h"

namespace {
const QString kEroare = QStringLiteral("Eroare operare...");
bool banda(const char* name) { return Bara::Banda(QString::fromLatin1(name))->visible(); }
cb::Tool* unealta(const char* key) { return activeBar().tool(QString::fromLatin1(key)); }
}  // namespace

// ---- New bulletin ---------------------------------------------------------------

TEST_F(BulletinTest, NewBulletinTakesItsLineFromTheCurrentInstrument) {
    alege(1);
    w->GenerareBVM();
    ASSERT_TRUE(w->isLoaded());
    EXPECT_FALSE(banda("Tool"));
    EXPECT_FALSE(banda("Selectie"));
    EXPECT_EQ(w->txtClient->text(), "SC Metrolab SA");
    EXPECT_EQ(w->txtAutoriz->text(), "123/2024");
    EXPECT_EQ(w->txtIncadrari->text(), "Laborator presiune");
    EXPECT_EQ(w->txtDepLocClient->text(), "Productie; Atelier mecanic");
    EXPECT_EQ(w->txtVerificator->text(), "Ionescu Ion");
    EXPECT_EQ(w->cboVerificatori->currentIndex(), 0);
    EXPECT_EQ(w->txtNrBVM->text(), "Introduceti");
    EXPECT_EQ(w->TabelBVM->Rows(), 2);
    const QStringList linie = {"1", "Manometru; M-0001; 0-10 bar; \r\n1,6; Metrotest SA", "NML 3-01-2005",
                               "Manometru etalon 0-16 bar", "Admis", "12 luni", "100"};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(w->TabelBVM->TextMatrix(1, c), linie[c]) << c;
    EXPECT_EQ(w->TabelBVM->ColWidth(0), 0);
    EXPECT_EQ(w->TabelBVM->TextMatrix(0, 4), "Rezultatul\r\nverificarii");
    EXPECT_EQ(w->txtTotalGen->text(), "100");
    EXPECT_EQ(w->Mod(), frmBVM::ModNou);
    EXPECT_EQ(frmBVM::BuletinNou, -1);
    EXPECT_FALSE(w->buton(2)->isEnabled());
    EXPECT_EQ(w->txtEtalon->text(), "Manometru etalon 0-16 bar");
    EXPECT_EQ(w->cboRezultate->currentText(), "Admis");
    EXPECT_EQ(w->dtp1->date(), QDate(2024, 3, 15));
    EXPECT_FALSE(unealta("405")->visible());

    // Closed with the date filter on: its band comes back, the group band does not.
    FiltruDataActiv = -1;
    w->Toolbar1_ButtonClick(QStringLiteral("Inchidere fereastra"));
    EXPECT_FALSE(w->isLoaded());
    EXPECT_TRUE(banda("Tool"));
    EXPECT_TRUE(banda("Meniu"));
    EXPECT_TRUE(banda("Data"));
    EXPECT_FALSE(banda("Grup"));
    EXPECT_EQ(frmBVM::BuletinNou, -1);
}

TEST_F(BulletinTest, NewBulletinCostAndTotal) {
    struct Caz {
        qint64 aparat;
        const char *cost, *total;
    } cazuri[] = {{2, "12", "12"}, {3, "14", "14"}};
    for (const Caz& c : cazuri) {
        alege(c.aparat);
        w->GenerareBVM();
        EXPECT_EQ(w->TabelBVM->TextMatrix(1, 6), c.cost);
        EXPECT_EQ(w->txtTotalGen->text(), c.total);
        w->Iesire();
    }
    // Instrument 2 has no maker: the description ends in "; ".
    alege(2);
    w->GenerareBVM();
    EXPECT_TRUE(w->TabelBVM->TextMatrix(1, 1).endsWith("\r\n2,5; "));
}

TEST_F(BulletinTest, NewBulletinRefusedWithoutAuthorisation) {
    alege(4);
    boxes().expect("Completati in registrul Incadrari cimpul Autorizatie pentru denumirea Laborator electric!");
    w->GenerareBVM();
    EXPECT_EQ(boxes().shown().back().title, kEroare);
    EXPECT_EQ(boxes().shown().back().icon(), vb::vbCritical);
    EXPECT_FALSE(w->isLoaded());
    EXPECT_TRUE(banda("Tool"));
    EXPECT_TRUE(banda("Selectie"));
}

TEST_F(BulletinTest, AnInstrumentWithoutALaboratoryIsToldSo) {
    // No laboratory chosen: not an authorisation to complete for a laboratory
    // without a name.
    db()->execute("UPDATE TAparate SET Incadrare_aparat = NULL WHERE Nr_crt = 7");
    reg->SelectBD(QStringLiteral("&Aparate"), 1);
    alege(7);
    boxes().expect("Aparatul selectat nu are ales un laborator (campul 'Incadrare')!\r\nAlegeti laboratorul "
                   "aparatului in registrul 'Aparate' (Inregistrari-Modificare) si incercati din nou.");
    w->GenerareBVM();
    EXPECT_EQ(boxes().shown().back().title, kEroare);
    EXPECT_FALSE(w->isLoaded());
    // A laboratory whose authorisation is an empty text has none either.
    db()->execute("UPDATE TIncadrari SET Autorizatie = '' WHERE Incadrare_aparat = 2");
    alege(4);
    boxes().expect("Completati in registrul Incadrari cimpul Autorizatie pentru denumirea Laborator electric!");
    w->GenerareBVM();
    EXPECT_FALSE(w->isLoaded());
}

TEST_F(BulletinTest, ADatabaseReplacedByHandIsSaidOnceAndOpensNoBulletin) {
    linie(QStringLiteral("5"), QStringLiteral("M-0001"));
    alege(2);
    replaceDatabaseByHand();
    const QString inlocuita = dao::Error(QString(), dao::Error::Kind::Replaced).message();
    const struct {
        const char* name;
        std::function<void()> action;
    } actions[] = {
        {"new bulletin", [this] { w->GenerareBVM(); }},
        {"append to a bulletin", [this] { w->BVMExistent(QStringLiteral("5")); }},
        {"find bulletins", [this] { w->InterogareBVMDupa(QStringLiteral("Numar"), QStringLiteral("5"), QString()); }},
    };
    for (const auto& a : actions) {
        boxes().clear();
        boxes().expect(inlocuita);
        a.action();
        ASSERT_EQ(boxes().shown().size(), 1u) << a.name;
        const MsgBoxCall& box = boxes().shown().back();
        EXPECT_EQ(box.title, QStringLiteral("Eroare operare...")) << a.name;
        EXPECT_EQ(EnglishWords(box.prompt), QStringList()) << a.name;
        EXPECT_FALSE(box.details.isEmpty()) << a.name;
        EXPECT_FALSE(w->isLoaded()) << a.name;
        EXPECT_TRUE(banda("Tool")) << a.name;
    }
}

// ---- Saving --------------------------------------------------------------------------

TEST_F(BulletinTest, ASaveTheDatabaseRefusesSaysFirstThatTheBulletinWasNotSaved) {
    alege(2);
    w->GenerareBVM();
    w->txtSef->setText(QStringLiteral("Vasile Sef"));
    w->txtReprezNume->setText(QStringLiteral("Maria Client"));
    w->txtNrBVM->setText(QStringLiteral("7"));
    {
        // Another copy of the program is writing: try again later.
        HeldDatabase held(file(QStringLiteral("tarv7.mdb")));
        boxes().expect(
            "Buletinul nu a fost salvat:\r\nBaza de date este folosita in acest moment de alt utilizator sau de alt "
            "program (poate o alta copie a programului). Asteptati cateva momente si incercati din nou.");
        w->SalvareBVM();
        EXPECT_EQ(boxes().shown().back().title, QStringLiteral("Eroare operare..."));
        EXPECT_TRUE(boxes().shown().back().details.contains(QStringLiteral("locked")));
    }
    // A text longer than its column is named by its caption and size.
    const struct {
        QLineEdit* caseta;
        const char* mesaj;
    } lungi[] = {{w->txtSef, "Atentie: campul 'Sef laborator' nu poate avea lungime mai mare de 50 caractere!"},
                 {w->txtLoc, "Atentie: campul 'Locul efectuarii verificarii' nu poate avea lungime mai mare de 50 caractere!"},
                 {w->txtNrBVM, "Atentie: campul 'Nr.' nu poate avea lungime mai mare de 50 caractere!"}};
    for (const auto& l : lungi) {
        const QString inainte = l.caseta->text();
        l.caseta->setText(QString(51, u'ș'));
        boxes().expect(l.mesaj);
        w->SalvareBVM();
        EXPECT_EQ(boxes().shown().back().title, kEroare);
        l.caseta->setText(inainte);
    }
    EXPECT_EQ(randuri(), 0);
    EXPECT_EQ(aparat(2, "Ultima_verificare").toDate(), QDate(2023, 5, 1));
    // Then it saves.
    salveaza("7", QDate(2024, 3, 1));
    EXPECT_EQ(randuri(), 1);
}


TEST_F(BulletinTest, SavingANewBulletinWritesItsRowAndMovesTheDates) {
    alege(2);
    w->GenerareBVM();
    w->cboVerificatori->setCurrentIndex(1);  // Popescu Ana
    const int selectari = reg->selectBDCalls;
    salveaza("7", QDate(2024, 1, 31));
    ASSERT_EQ(randuri(), 1);
    auto rs = db()->openRecordset("SELECT * FROM TBVM");
    const std::pair<const char*, QVariant> asteptat[] = {
        {"Numar", "7"}, {"Laborator", "Laborator presiune"}, {"Autorizatie", "123/2024"},
        {"Data", QDate(2024, 1, 31)}, {"Departament", "Productie"}, {"Utilizator", "Atelier mecanic"},
        {"Client", "Client intern"}, {"Buc", 1}, {"denumire", "Manometru"}, {"cod_intern", "M-0002"},
        {"Interval", "0-6 bar"}, {"Clasa_precizie", "2,5"}, {"Producator", QVariant()}, {"NML", "NML 3-01-2005"},
        {"Etalon", "Etalon E1"}, {"Rezultat", "Admis"}, {"Valabilitate", "1 luna"}, {"Cost", 12},
        {"Sef", "Vasile Sef"}, {"loc_verif", "Sediu"}, {"Verificator", "Popescu Ana"},
        {"Reprezentant", "Maria Client"}, {"data_predare", QDate(2024, 3, 15)}, {"Poz_Lista", "2.1.1"}};
    for (const auto& [col, v] : asteptat) {
        if (v.isNull()) {
            EXPECT_TRUE(rs->field(col).text().isEmpty()) << col;
        } else {
            EXPECT_EQ(rs->field(col).value(), v) << col;
        }
    }
    EXPECT_EQ(aparat(2, "Ultima_verificare").toDate(), QDate(2024, 1, 31));
    EXPECT_EQ(aparat(2, "Urmatoarea_verificare").toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(aparat(2, "Etalon_folosit").toString(), "Etalon E1");
    EXPECT_EQ(aparat(2, "Verificator").toInt(), 2);
    EXPECT_EQ(aparat(2, "Rezultat_verificare").toInt(), 1);
    EXPECT_EQ(aparat(2, "Certificat_nr").toString(), "7");
    EXPECT_EQ(unealta("403")->list(), QStringList{"7"});
    EXPECT_TRUE(unealta("403")->enabled());
    EXPECT_EQ(reg->selectBDCalls, selectari + 1);
    EXPECT_EQ(w->txtVerificator->text(), "Popescu Ana");

    // Saved again from the same window: the number now exists.
    boxes().expect("Exista deja un buletin cu acest numar!");
    w->SalvareBVM();
    EXPECT_EQ(randuri(), 1);
}

TEST_F(BulletinTest, AnEmptyNumberIsRefusedOnlyWhenOneIsStored) {
    alege(1);
    w->GenerareBVM();
    salveaza("", QDate(2024, 3, 1));
    EXPECT_EQ(randuri("Numar = ''"), 1);
    w->Iesire();
    alege(2);
    w->GenerareBVM();
    w->txtNrBVM->clear();
    boxes().expect("Exista deja un buletin cu acest numar!");
    w->SalvareBVM();
    EXPECT_EQ(boxes().shown().back().title, kEroare);
    EXPECT_EQ(randuri(), 1);
    EXPECT_EQ(aparat(2, "Ultima_verificare").toDate(), QDate(2023, 5, 1));
}

TEST_F(BulletinTest, ANewBulletinSavedAgainUnderAnotherNumberIsStoredUnderIt) {
    // The number box of a new bulletin stays editable: saved as A1, then as
    // A2, the line is a row of each, and the instrument names the last.
    alege(2);
    w->GenerareBVM();
    salveaza("A1", QDate(2024, 3, 1));
    w->txtNrBVM->setText("A2");
    salveaza("A2", QDate(2024, 3, 2));
    EXPECT_EQ(randuri("Numar = 'A1' AND Data = '2024-03-01'"), 1);
    EXPECT_EQ(randuri("Numar = 'A2' AND Data = '2024-03-02' AND cod_intern = 'M-0002'"), 1);
    EXPECT_EQ(aparat(2, "Certificat_nr").toString(), "A2");
    EXPECT_EQ(aparat(2, "Ultima_verificare").toDate(), QDate(2024, 3, 2));
    EXPECT_EQ(unealta("403")->list(), (QStringList{"A1", "A2"}));
}

TEST_F(BulletinTest, NextVerificationByTheInstrumentsInterval) {
    struct Caz {
        qint64 aparat;
        QDate urmatoarea;
    } cazuri[] = {{1, QDate(2025, 1, 31)},   // 12 months
                  {2, QDate(2024, 2, 29)},   // 1 month, clamped
                  {3, QDate(2025, 1, 31)}};  // no interval row: 12 months
    int n = 0;
    for (const Caz& c : cazuri) {
        alege(c.aparat);
        w->GenerareBVM();
        salveaza(QString::number(++n), QDate(2024, 1, 31));
        EXPECT_EQ(aparat(c.aparat, "Urmatoarea_verificare").toDate(), c.urmatoarea) << c.aparat;
        w->Iesire();
    }
}

TEST_F(BulletinTest, SaveRequiresItsEntriesAndAsks) {
    alege(1);
    w->GenerareBVM();
    struct Caz {
        QLineEdit* caseta;
        const char* mesaj;
    } cazuri[] = {{w->txtEtalon, "Completati denumirea aparatului etalon!"},
                  {w->txtSef, "Completati numele Sefului de Laborator!"},
                  {w->txtReprezNume, "Completati numele reprezentantului clientului!"},
                  {w->txtAutoriz, "Completati numarul Autorizatiei de functionare (nu se admite cimp gol)!"}};
    for (const Caz& c : cazuri) {
        const QString inainte = c.caseta->text();
        c.caseta->clear();
        boxes().expect(c.mesaj);
        w->SalvareBVM();
        EXPECT_EQ(boxes().shown().back().title, kEroare);
        c.caseta->setText(inainte);
    }
    // "Introduceti" counts as filled; No at the question writes nothing.
    boxes().expect("Sunteti sigur ca doriti salvarea acestui buletin?", vb::vbNo);
    w->SalvareBVM();
    EXPECT_EQ(boxes().shown().back().title, "Salvare BVM");
    EXPECT_EQ(randuri(), 0);
    EXPECT_EQ(aparat(1, "Ultima_verificare").toDate(), QDate(2024, 1, 15));
}

// ---- Appending ------------------------------------------------------------------------

TEST_F(BulletinTest, AppendingReopensTheBulletinWithTheInstrumentLast) {
    linie("5", "M-0001", "Manometru", 10);
    linie("5", "M-0003", "Manometru", 12);
    alege(7);  // price 5
    w->BVMExistent("5");
    ASSERT_TRUE(w->isLoaded());
    ASSERT_EQ(w->TabelBVM->Rows(), 4);
    EXPECT_EQ(w->TabelBVM->TextMatrix(1, 1), "Manometru; M-0001; 0-10 bar; \r\n1,6; Metrotest SA");
    EXPECT_EQ(w->TabelBVM->TextMatrix(2, 6), "12");
    EXPECT_EQ(w->TabelBVM->TextMatrix(3, 1), "Manometru; M-0007; 0-6 bar; \r\n2,5; Metrotest SA");
    EXPECT_EQ(w->txtTotal, "27,000");
    EXPECT_EQ(w->txtTVA, "0,000");
    EXPECT_EQ(w->txtTotalGen->text(), "27,00");
    EXPECT_EQ(w->cboVerificatori->currentText(), "Popescu Ana");
    EXPECT_EQ(w->txtLoc->text(), "Introduceti");
    EXPECT_EQ(w->txtNrBVM->text(), "5");
    EXPECT_TRUE(w->txtNrBVM->isReadOnly());
    EXPECT_FALSE(w->buton(2)->isEnabled());
    EXPECT_EQ(w->Mod(), frmBVM::ModNou);
    EXPECT_EQ(w->dtp1->date(), QDate(2024, 2, 10));
    EXPECT_EQ(w->txtSef->text(), "Sef Vechi");
    EXPECT_EQ(w->TabelBVM->Row(), 3);
    w->Iesire();

    // A stored verifier no longer among the verifiers: the first one is chosen.
    db()->execute("UPDATE TBVM SET Verificator = 'Fost Verificator' WHERE Numar = '5' COLLATE TARVEX");
    alege(2);
    w->BVMExistent("5");
    ASSERT_TRUE(w->isLoaded());
    EXPECT_EQ(w->cboVerificatori->currentIndex(), 0);
    EXPECT_EQ(w->txtVerificator->text(), "Fost Verificator");
}

TEST_F(BulletinTest, SavingAnAppendedBulletinInsertsOnceAndRewritesEveryRow) {
    // A new bulletin saved first leaves BuletinNou true until a stored one opens.
    alege(2);
    w->GenerareBVM();
    salveaza("N1", QDate(2024, 3, 1));
    w->Iesire();

    linie("5", "M-0001", "Manometru", 10);
    linie("5", "M-0003", "Manometru", 12);
    alege(7);
    w->BVMExistent("5");
    EXPECT_EQ(frmBVM::BuletinNou, 0);
    w->TabelBVM->setRow(1);
    w->txtEtalon->setText("Etalon nou 1");
    w->TabelBVM->setRow(3);
    w->txtEtalon->setText("Etalon nou 3");
    salveaza("5", QDate(2024, 2, 10));
    EXPECT_EQ(randuri("Numar = '5'"), 3);
    EXPECT_EQ(randuri("Numar = '5' AND Sef = 'Vasile Sef' AND loc_verif = 'Sediu' AND Reprezentant = 'Maria Client'"), 3);
    EXPECT_EQ(db()->scalar("SELECT Etalon FROM TBVM WHERE Numar = '5' COLLATE TARVEX ORDER BY Nr_crt").toString(), "Etalon nou 1");
    EXPECT_EQ(db()->scalar("SELECT Etalon FROM TBVM WHERE Numar = '5' COLLATE TARVEX ORDER BY Nr_crt DESC").toString(), "Etalon nou 3");
    for (qint64 a : {1, 3, 7}) {
        EXPECT_EQ(aparat(a, "Ultima_verificare").toDate(), QDate(2024, 2, 10)) << a;
        EXPECT_EQ(aparat(a, "Certificat_nr").toString(), "5") << a;
    }
    EXPECT_EQ(aparat(1, "Etalon_folosit").toString(), "Etalon nou 1");
    EXPECT_EQ(w->TipLinii, (QList<qint64>{1, 1, 1}));
    // A second save of the same window does not insert the line again.
    salveaza("5", QDate(2024, 2, 10));
    EXPECT_EQ(randuri("Numar = '5'"), 3);
}

// Two instruments of one type whose serials differ only in case: each line
// moves the dates of its own instrument. A line filled from the register keeps
// that instrument's key; a line read back from TBVM (no key) prefers the
// serial written exactly so, and only then one equal without regard to case.
TEST_F(BulletinTest, EachLineMovesItsOwnInstrumentWhenSerialsDifferOnlyInCase) {
    auto d = db();
    d->execute("INSERT INTO TAparate (Nr_crt, Tip_aparat, Cod_intern, Incadrare_aparat, Departament, Utilizator, "
               "Interval_verificare_etalonare, Etalon_folosit, Verificator, Stare_aparat, Verificat_extern, "
               "Aparat_etalon) SELECT 8, Tip_aparat, 'm-0001', Incadrare_aparat, Departament, Utilizator, "
               "Interval_verificare_etalonare, 'Etalon E8', Verificator, Stare_aparat, Verificat_extern, Aparat_etalon "
               "FROM TAparate WHERE Nr_crt = 1");
    d->execute("UPDATE TAparate SET Cod_intern = 'x-0009' WHERE Nr_crt = 7");
    reg->SelectBD(QStringLiteral("&Aparate"), 1);
    struct Caz {
        const char* descriere;
        std::function<void()> deschide;
        qint64 mutat;
        std::vector<qint64> neatinse;
    };
    const Caz cazuri[] = {
        {"a new bulletin from m-0001", [&] { alege(8); w->GenerareBVM(); }, 8, {1}},
        {"a new bulletin from M-0001", [&] { alege(1); w->GenerareBVM(); }, 1, {8}},
        {"m-0001 appended to a stored bulletin",
         [&] { linie("B2", "M-0003"); alege(8); w->BVMExistent("B2"); }, 8, {1}},
        {"a stored line m-0001 found by a query",
         [&] { linie("B3", "m-0001"); w->InterogareBVMDupa("Numar", "B3"); }, 8, {1}},
        {"a stored line M-0001 found by a query",
         [&] { linie("B4", "M-0001"); w->InterogareBVMDupa("Numar", "B4"); }, 1, {8}},
        {"a stored line X-0009 whose instrument is written x-0009",
         [&] { linie("B5", "X-0009"); w->InterogareBVMDupa("Numar", "B5"); }, 7, {1, 8}},
    };
    int numar = 0;
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.descriere);
        db()->execute("UPDATE TAparate SET Ultima_verificare = '2000-01-01', Certificat_nr = NULL");
        c.deschide();
        ASSERT_TRUE(w->isLoaded());
        salveaza(QStringLiteral("N%1").arg(++numar), QDate(2024, 6, 3));
        EXPECT_EQ(aparat(c.mutat, "Ultima_verificare").toDate(), QDate(2024, 6, 3));
        EXPECT_FALSE(aparat(c.mutat, "Certificat_nr").toString().isEmpty());
        for (qint64 a : c.neatinse) {
            EXPECT_EQ(aparat(a, "Ultima_verificare").toDate(), QDate(2000, 1, 1)) << a;
            EXPECT_TRUE(aparat(a, "Certificat_nr").isNull()) << a;
        }
        w->Iesire();
    }
}

TEST_F(BulletinTest, AppendingRefusals) {
    {
        auto d = db();
        auto t = d->begin();
        for (int i = 0; i < 500; ++i)
            d->execute("INSERT INTO TBVM (Numar, Laborator, cod_intern) VALUES ('plin', 'Laborator presiune', ?)", {i});
        t.commit();
    }
    linie("5", "M-0001");
    struct Caz {
        qint64 aparat;
        const char *numar, *mesaj;
    } cazuri[] = {
        {7, "plin", "Nu se pot adauga intr-un Buletin mai mult de 500 aparate!"},
        {5, "5", "Aparatul exista deja in Buletinul selectat!"},  // m-0001, another type
        {6, "5", "Nu se pot genera Buletine pentru incadrari diferite!\r\nBuletinul selectat apartine Laboratorului "
                 "Laborator presiune!"},
    };
    for (const Caz& c : cazuri) {
        alege(c.aparat);
        boxes().expect(c.mesaj);
        w->BVMExistent(c.numar);
        EXPECT_EQ(boxes().shown().back().title, kEroare);
        EXPECT_FALSE(w->isLoaded()) << c.mesaj;
        EXPECT_TRUE(banda("Tool"));
    }
    EXPECT_EQ(randuri(), 501);

    // A number no longer stored: nothing to append to, and "Existent" is brought up to date.
    unealta("403")->addItem("disparut");
    alege(7);
    boxes().expect("Nu exista inregistrari care sa satisfaca aceasta conditie!");
    w->BVMExistent("disparut");
    EXPECT_FALSE(w->isLoaded());
    EXPECT_EQ(unealta("403")->list(), (QStringList{"plin", "5"}));
    EXPECT_EQ(randuri(), 501);
}

// ---- Line editing -----------------------------------------------------------------------

TEST_F(BulletinTest, EditorsFollowTheMode) {
    linie("5", "M-0001");
    linie("5", "M-0003");
    alege(7);
    w->BVMExistent("5");
    w->TabelBVM->setRow(1);
    w->TabelBVM_DblClick();
    EXPECT_EQ(w->TabelBVM->Row(), 3);  // a new line: always the last
    w->TabelBVM_Scroll();
    EXPECT_TRUE(w->txtEtalon->isHidden());
    EXPECT_TRUE(w->cboRezultate->isHidden());
    w->Iesire();

    w->InterogareBVMDupa("Numar", "5");
    w->TabelBVM->setRow(2);
    w->TabelBVM_DblClick();
    EXPECT_EQ(w->TabelBVM->Row(), 2);
    EXPECT_FALSE(w->txtEtalon->isHidden());
    EXPECT_EQ(w->txtEtalon->text(), "Etalon vechi");
    // A click on line 1, then typing, changes line 1.
    w->TabelBVM->setRow(1);
    w->txtEtalon->selectAll();
    for (int i = 0; i < 60; ++i) w->txtEtalon->insert("x");  // typed: the 50th character is refused
    EXPECT_EQ(w->TabelBVM->TextMatrix(1, 3), QString(49, 'x'));
    EXPECT_EQ(w->TabelBVM->TextMatrix(2, 3), "Etalon vechi");
    w->cboRezultate->setCurrentIndex(w->cboRezultate->findText("Respins"));
    w->cboRezultate_Click();
    EXPECT_EQ(w->TabelBVM->TextMatrix(1, 4), "Respins");
    EXPECT_EQ(randuri("Rezultat = 'Respins'"), 0);
}

TEST_F(BulletinTest, EditorsStandOverTheLastLineInsideTheGrid) {
    // More lines than the grid shows: the window opens scrolled to the new
    // line with both editors over its cells, not over the footer below.
    for (const char* cod : {"X-1", "X-2", "X-3", "X-4", "X-5", "X-6", "X-7", "X-8", "X-9"}) linie("5", cod);
    alege(7);
    w->BVMExistent("5");
    ASSERT_TRUE(w->isLoaded());
    const QRect grila = w->TabelBVM->geometry();
    auto inGrila = [&] {
        for (QWidget* e : {static_cast<QWidget*>(w->txtEtalon), static_cast<QWidget*>(w->cboRezultate)}) {
            EXPECT_FALSE(e->isHidden()) << e->objectName().toStdString();
            EXPECT_TRUE(grila.contains(e->geometry())) << e->objectName().toStdString();
        }
    };
    inGrila();
    EXPECT_TRUE(w->TabelBVM->RowIsVisible(10));
    EXPECT_EQ(w->TabelBVM->Row(), 10);
    // Scrolled back to the top: hidden; a double click brings them back over line 10.
    w->TabelBVM->setTopRow(1);
    EXPECT_TRUE(w->txtEtalon->isHidden());
    w->TabelBVM_DblClick();
    inGrila();
    EXPECT_EQ(w->txtEtalon->text(), w->TabelBVM->TextMatrix(10, 3));
}

TEST_F(BulletinTest, ALongStandardsTextSurvivesTheEditors) {
    // The standards recorded on the instrument may be longer than the box
    // lets the user type: opening the editors must not cut them.
    const QString lung = QStringLiteral("Manometru etalon 0-16 bar seria 12345, BV 77/2023 valabil");
    ASSERT_GT(lung.size(), 49);
    db()->execute("UPDATE TAparate SET Etalon_folosit = ? WHERE Nr_crt = 2", {lung});
    alege(2);
    w->GenerareBVM();
    EXPECT_EQ(w->TabelBVM->TextMatrix(1, 3).toStdString(), lung.toStdString());
    EXPECT_EQ(w->txtEtalon->text().toStdString(), lung.toStdString());
    w->txtEtalon->insert("x");  // a typed character beyond the limit is refused
    EXPECT_EQ(w->TabelBVM->TextMatrix(1, 3).toStdString(), lung.toStdString());
    salveaza("L1", QDate(2024, 3, 1));
    EXPECT_EQ(db()->scalar("SELECT Etalon FROM TBVM WHERE Numar = 'L1' COLLATE TARVEX").toString().toStdString(), lung.toStdString());
    EXPECT_EQ(aparat(2, "Etalon_folosit").toString().toStdString(), lung.toStdString());
    // It can be shortened, and a character typed back is still beyond the limit.
    w->txtEtalon->end(false);
    w->txtEtalon->backspace();
    EXPECT_EQ(w->TabelBVM->TextMatrix(1, 3), lung.chopped(1));
    w->txtEtalon->insert("l");
    EXPECT_EQ(w->TabelBVM->TextMatrix(1, 3), lung.chopped(1));
}

TEST_F(BulletinTest, AStoredBulletinWithoutHandOverDateOpensOnToday) {
    // A bulletin shown before leaves its hand-over date in the picker; a
    // bulletin stored without one must not take it over when reopened.
    linie("4", "M-0001");
    w->InterogareBVMDupa("Numar", "4");
    EXPECT_EQ(w->dtp2->date(), QDate(2024, 2, 12));
    w->Iesire();
    linie("5", "M-0003");
    db()->execute("UPDATE TBVM SET data_predare = NULL WHERE Numar = '5' COLLATE TARVEX");
    alege(7);
    w->BVMExistent("5");
    ASSERT_TRUE(w->isLoaded());
    EXPECT_EQ(w->dtp2->date(), QDate(2024, 3, 15));
    salveaza("5", QDate(2024, 3, 1));
    EXPECT_EQ(randuri("Numar = '5' AND data_predare = '2024-03-15'"), 2);
}

// ---- Queries ------------------------------------------------------------------------------

TEST_F(BulletinTest, ValueToolForAField) {
    linie("5", "M-0001");
    linie("5", "M-0003");
    linie("6", "M-0001");
    cb::Band* band = Bara::BandaDocument("BVM");
    const int inainte = band->tools().count();
    w->InterogareBVM("Numar");
    cb::Tool* t = band->tools().item("Interogare1");
    ASSERT_TRUE(t);
    EXPECT_EQ(band->tools().indexOf(t), inainte - 1);
    EXPECT_EQ(t->id(), 404);
    EXPECT_EQ(t->caption(), "Numar");
    EXPECT_EQ(t->list(), (QStringList{"5", "6"}));
    w->InterogareBVM("Data");
    EXPECT_EQ(band->tools().count(), inainte + 1);
    t = band->tools().item("Interogare1");
    EXPECT_EQ(t->caption(), "Data");
    EXPECT_EQ(t->toolTipText(), "Interogare BVM dupa Data");
    EXPECT_EQ(t->description(), "Interogare BVM dupa Data");
    EXPECT_TRUE(t->list().isEmpty());
    EXPECT_FALSE(w->isLoaded());
    // A tool whose name differs in case stays.
    frmBVM::StergereUneltaInterogare("interogare1");
    EXPECT_EQ(band->tools().count(), inainte + 1);
}

TEST_F(BulletinTest, SearchShowsTheFirstBulletinAndListsTheOthers) {
    const QDate d(2006, 3, 15);
    linie("10", "M-0001", "Manometru", 10, "Admis", d);
    linie("9", "M-0002", "Manometru", 10, "Admis", d);
    linie("10", "M-0003", "Manometru", 10, "Respins", d);
    linie("100", "M-0007", "Manometru", 10, "Admis", d);
    linie("11", "M-0007", "Manometru", 10, "Admis", QDate(2006, 3, 16));
    w->InterogareBVMDupa("Data", "15.03.2006");
    const StareInterogare& q = InterogareDocument(DocumentInterogat::BVM);
    EXPECT_EQ(q.CampInterogare, "Data");
    EXPECT_EQ(q.ValoareInterogare, "15.03.2006");
    ASSERT_TRUE(w->isLoaded());
    EXPECT_EQ(w->txtNrBVM->text(), "10");
    EXPECT_FALSE(w->txtNrBVM->isEnabled());
    EXPECT_EQ(w->TabelBVM->Rows(), 3);
    EXPECT_EQ(w->txtTotalGen->text(), "20");
    EXPECT_EQ(w->Mod(), frmBVM::ModStocat);
    EXPECT_TRUE(w->buton(2)->isEnabled());
    EXPECT_EQ(w->cboVerificatori->currentText(), "Popescu Ana");
    EXPECT_EQ(w->cboRezultate->currentText(), "Respins");
    cb::Tool* lista = unealta("405");
    EXPECT_EQ(lista->list(), (QStringList{"10", "100", "9"}));
    EXPECT_TRUE(lista->visible());

    w->InterogareBVMDupa(q.CampInterogare, q.ValoareInterogare, "9");
    EXPECT_EQ(w->txtNrBVM->text(), "9");
    EXPECT_EQ(w->TabelBVM->Rows(), 2);
    EXPECT_EQ(lista->list(), (QStringList{"10", "100", "9"}));

    // A line field shows only the matching lines of the first bulletin.
    w->Iesire();
    w->InterogareBVMDupa("Rezultat", "Respins");
    EXPECT_EQ(w->TabelBVM->Rows(), 2);
    EXPECT_TRUE(w->TabelBVM->TextMatrix(1, 1).contains("M-0003"));
}

TEST_F(BulletinTest, SearchWithoutMatch) {
    linie("5", "M-0001");
    boxes().expect("Nu exista inregistrari care sa satisfaca aceasta conditie!");
    w->InterogareBVMDupa("Serie/nr.", "ZZ");
    EXPECT_EQ(boxes().shown().back().icon(), vb::vbInformation);
    EXPECT_EQ(boxes().shown().back().title, vb::AppTitle);
    EXPECT_FALSE(w->isLoaded());
    EXPECT_TRUE(InterogareDocument(DocumentInterogat::BVM).CampInterogare.isEmpty())
        << "no numbers were listed: no query to repeat";
    // A value with a quote is only a value.
    boxes().expect("Nu exista inregistrari care sa satisfaca aceasta conditie!");
    w->InterogareBVMDupa("Sef", "x' OR '1'='1");
    EXPECT_EQ(randuri(), 1);
}

TEST_F(BulletinTest, SavingAPartlyShownBulletinTouchesOnlyItsLines) {
    linie("5", "M-0001", "Manometru", 10, "Admis");
    linie("5", "M-0003", "Manometru", 10, "Respins");
    w->InterogareBVMDupa("Rezultat", "Respins");
    ASSERT_EQ(w->TabelBVM->Rows(), 2);
    w->TabelBVM->setRow(1);
    w->txtEtalon->setText("Etalon corectat");
    salveaza("5", QDate(2024, 3, 1));
    EXPECT_EQ(randuri(), 2);
    EXPECT_EQ(randuri("Etalon = 'Etalon corectat' AND cod_intern = 'M-0003'"), 1);
    EXPECT_EQ(randuri("Etalon = 'Etalon vechi' AND cod_intern = 'M-0001'"), 1);
    EXPECT_EQ(randuri("Sef = 'Vasile Sef'"), 2);
    EXPECT_EQ(aparat(3, "Ultima_verificare").toDate(), QDate(2024, 3, 1));
    EXPECT_EQ(aparat(3, "Rezultat_verificare").toInt(), 2);
    EXPECT_EQ(aparat(1, "Ultima_verificare").toDate(), QDate(2024, 1, 15));
}

// ---- Deleting a line ----------------------------------------------------------------------

TEST_F(BulletinTest, DeletingALineShowsTheRestAgain) {
    linie("5", "M-0001");
    const qint64 doi = linie("5", "M-0002");
    linie("5", "M-0003");
    w->InterogareBVMDupa("Numar", "5");
    w->TabelBVM->setRow(2);
    boxes().expect("Doriti stergerea din acest buletin a aparatului avand codul intern 'M-0002'?", vb::vbNo);
    w->Toolbar1_ButtonClick("Stergere inregistrare");
    EXPECT_EQ(randuri(), 3);
    EXPECT_EQ(w->TabelBVM->Rows(), 4);

    boxes().expect("Doriti stergerea din acest buletin a aparatului avand codul intern 'M-0002'?", vb::vbYes);
    boxes().expect("Inregistrarea a fost stearsa!");
    w->StergereLinieBVM();
    EXPECT_EQ(randuri(QStringLiteral("Nr_crt = %1").arg(doi)), 0);
    ASSERT_EQ(w->TabelBVM->Rows(), 3);
    EXPECT_TRUE(w->TabelBVM->TextMatrix(1, 1).contains("M-0001"));
    EXPECT_TRUE(w->TabelBVM->TextMatrix(2, 1).contains("M-0003"));
    EXPECT_EQ(w->TabelBVM->TextMatrix(0, 4), "Rezultatul\r\nverificarii");
}

// A save or a deletion brings "Existent" up to date by what it changed,
// from the list kept for the file as the write found it: the list is then
// what reading the numbers again gives, and is kept for the file as it now
// is (a bulletin whose first line is deleted is listed as its next line
// writes it, where that line stands). When the file was written by another
// connection in between, it reads them again.
namespace {
// Readings of the whole list of numbers, as the statement watch sees them.
std::atomic<int> citiriNumere{0};
void numaraCitiri(sqlite3*, const char* sql) {
    if (std::strstr(sql, "min(Nr_crt), count(*) FROM TBVM GROUP BY")) ++citiriNumere;
}
}  // namespace

TEST_F(BulletinTest, ExistentAfterASaveOrADeletionIsWhatReadingTheNumbersAgainGives) {
    linie("5", "M-0001");
    const qint64 doi = linie("5", "M-0002");
    const qint64 sase = linie(QString::fromUtf8("Ş-6"), "M-0003");
    linie(QString::fromUtf8("ș-6"), "M-0001");
    const qint64 opt = linie("8", "M-0002");
    dao::setStatementWatch(numaraCitiri);
    citiriNumere = 0;
    Module3::InitInterogareBVM();
    const QString cale = ProgramFolder::file(QStringLiteral("tarv7.mdb"));
    const auto caCitite = [&](const char* pas, int citiri) {
        SCOPED_TRACE(pas);
        EXPECT_EQ(citiriNumere.exchange(0), citiri);
        auto d = db();
        numarBuletin::Numere citite;
        citite.numere = numarBuletin::NumereBuletine(*d, nullptr, &citite.prime);
        EXPECT_EQ(unealta("403")->list(), citite.numere);
        const std::optional<quint32> contor = d->changeCounter();
        ASSERT_TRUE(contor.has_value());
        EXPECT_EQ(Bara::NumereRetinute(cale, *contor), std::optional<numarBuletin::Numere>(citite));
        citiriNumere = 0;
    };
    caCitite("read at first", 1);

    alege(2);
    w->GenerareBVM();
    salveaza(QString::fromUtf8("ş-7"), QDate(2024, 3, 1));
    caCitite("a new bulletin saved", 0);
    EXPECT_EQ(unealta("403")->list().back(), QString::fromUtf8("ş-7"));
    w->Iesire();
    alege(7);
    w->BVMExistent(QString::fromUtf8("ș-6"));
    salveaza(QString::fromUtf8("ș-6"), QDate(2024, 3, 2));
    caCitite("a line appended", 0);
    w->Iesire();

    const auto sterge = [&](const QString& numar, qint64 cheie, const char* cod, bool ramasNimic) {
        w->InterogareBVMDupa("Numar", numar);
        for (int r = 1; r < w->TabelBVM->Rows(); ++r)
            if (w->CheiLinii.value(r - 1) == cheie) w->TabelBVM->setRow(r);
        boxes().expect(QStringLiteral("Doriti stergerea din acest buletin a aparatului avand codul intern '%1'?").arg(cod),
                       vb::vbYes);
        boxes().expect("Inregistrarea a fost stearsa!");
        if (ramasNimic) boxes().expect("Nu exista inregistrari care sa satisfaca aceasta conditie!");
        w->StergereLinieBVM();
        EXPECT_EQ(randuri(QStringLiteral("Nr_crt = %1").arg(cheie)), 0);
    };
    sterge("5", doi, "M-0002", false);
    caCitite("a line after the first deleted", 0);
    sterge(QString::fromUtf8("Ş-6"), sase, "M-0003", false);
    caCitite("the first line deleted, others left", 0);
    EXPECT_TRUE(unealta("403")->list().contains(QString::fromUtf8("ș-6")));
    sterge("8", opt, "M-0002", true);
    caCitite("the only line deleted", 0);
    EXPECT_FALSE(unealta("403")->list().contains("8"));

    // Another connection's write: the list kept is not the file's. It is read
    // again while the bulletin is shown, not while the save runs.
    linie("9", "M-0001");
    alege(2);
    w->GenerareBVM();
    Bara::IncheiereCitireNumere();
    EXPECT_EQ(citiriNumere.exchange(0), 1) << "read while the new bulletin is shown";
    salveaza("10", QDate(2024, 3, 3));
    caCitite("a save after another connection's write", 0);
    w->Iesire();
    dao::setStatementWatch(nullptr);
}

// A save that changes nothing SQLite has to write leaves the file's change
// counter as it was: the list it keeps stands for that counter, not for the
// next one, which is another copy's commit. Along a run of every kind of
// save and deletion, other connections' commits and a restore by another
// program (SQLite's online backup), "Existent" after each of this window's
// writes is what reading the numbers again gives, and no list is kept for
// the file as it now is but that one.
TEST_F(BulletinTest, ExistentAfterAnUnchangedSaveAndAnotherCopysCommitIsWhatReadingTheNumbersAgainGives) {
    linie("5", "M-0001");
    linie(QString::fromUtf8("Ţ-3"), "M-0002");
    Module3::InitInterogareBVM();
    const QString cale = ProgramFolder::file(QStringLiteral("tarv7.mdb"));
    const auto citite = [&] {
        auto d = db();
        numarBuletin::Numere n;
        n.numere = numarBuletin::NumereBuletine(*d, nullptr, &n.prime);
        return n;
    };
    const auto contor = [&] { return db()->changeCounter().value_or(0); };
    // What is kept for the file as it is now, when anything is.
    const auto nimicAltceva = [&](const char* pas) {
        SCOPED_TRACE(pas);
        const std::optional<numarBuletin::Numere> retinute = Bara::NumereRetinute(cale, contor());
        if (retinute) {
            EXPECT_EQ(*retinute, citite());
        }
    };
    // "Existent", and the values of the field "Numar" while it is the field chosen.
    const auto caCitite = [&](const char* pas) {
        SCOPED_TRACE(pas);
        EXPECT_EQ(unealta("403")->list(), citite().numere);
        if (cb::Tool* valori = unealta("404"); valori && valori->caption() == QLatin1String("Numar")) {
            EXPECT_EQ(valori->list(), citite().numere);
        }
        nimicAltceva(pas);
    };
    const auto deschide = [&](const QString& numar) {
        w->InterogareBVMDupa("Numar", numar);
        ASSERT_TRUE(w->isLoaded());
    };
    const auto altaCopie = [&](const QString& numar) { return linie(numar, "M-0007"); };

    // A new bulletin of instrument `aparat`, saved; "Existent" checked after it.
    const auto buletinNou = [&](qint64 aparat, const QString& numar, const QDate& data, const char* pas) {
        alege(aparat);
        w->GenerareBVM();
        salveaza(numar, data);
        caCitite(pas);
        w->Iesire();
    };

    w->InterogareBVM("Numar");
    ASSERT_EQ(unealta("404")->caption(), "Numar");
    buletinNou(2, QString::fromUtf8("ş-7 O'Brien"), QDate(2024, 3, 1), "a new bulletin saved");

    // Opened and saved again as it is: SQLite writes nothing.
    deschide(QString::fromUtf8("ş-7 O'Brien"));
    const quint32 inainte = contor();
    salveaza(QString::fromUtf8("ş-7 O'Brien"), QDate(2024, 3, 1));
    ASSERT_EQ(contor(), inainte) << "the save of an unchanged bulletin was to write nothing";
    caCitite("saved again unchanged");
    w->Iesire();
    const qint64 a1 = altaCopie("A-1");
    nimicAltceva("another copy's new bulletin after the unchanged save");

    buletinNou(3, "B-1", QDate(2024, 3, 2), "a new bulletin after another copy's");
    EXPECT_TRUE(unealta("403")->list().contains("A-1"));

    // Saved again unchanged twice, then changed: each time the list is the file's.
    for (int i = 0; i < 2; ++i) {
        deschide("B-1");
        salveaza("B-1", QDate(2024, 3, 2));
        caCitite("B-1 saved again unchanged");
        w->Iesire();
    }
    altaCopie("A-2");
    deschide("B-1");
    salveaza("B-1", QDate(2024, 3, 5));
    caCitite("B-1 saved with another date after another copy's bulletin");
    EXPECT_TRUE(unealta("403")->list().contains("A-2"));
    w->Iesire();

    // A line appended to a bulletin, another copy's bulletin deleted whole.
    alege(7);
    w->BVMExistent("5");
    salveaza("5", QDate(2024, 3, 6));
    caCitite("a line appended");
    w->Iesire();
    db()->execute("DELETE FROM TBVM WHERE Nr_crt = ?", {a1});
    nimicAltceva("another copy deleted a bulletin");
    deschide("5");
    w->TabelBVM->setRow(2);
    boxes().expect("Doriti stergerea din acest buletin a aparatului avand codul intern 'M-0007'?", vb::vbYes);
    boxes().expect("Inregistrarea a fost stearsa!");
    w->StergereLinieBVM();
    caCitite("a line deleted after another copy's deletion");
    EXPECT_FALSE(unealta("403")->list().contains("A-1"));
    w->Iesire();

    // Another program puts an older content back (SQLite's online backup):
    // the counter goes on from the file's own, and the list is read again.
    const QString copie = file("copie.mdb");
    ASSERT_TRUE(QFile::copy(cale, copie));
    buletinNou(2, "C-1", QDate(2024, 3, 7), "a new bulletin before the restore");
    {
        sqlite3 *din = nullptr, *in = nullptr;
        ASSERT_EQ(sqlite3_open(copie.toUtf8().constData(), &din), SQLITE_OK);
        ASSERT_EQ(sqlite3_open(cale.toUtf8().constData(), &in), SQLITE_OK);
        sqlite3_backup* b = sqlite3_backup_init(in, "main", din, "main");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(sqlite3_backup_step(b, -1), SQLITE_DONE);
        sqlite3_backup_finish(b);
        sqlite3_close(in);
        sqlite3_close(din);
    }
    nimicAltceva("another program's restore");
    buletinNou(3, "C-2", QDate(2024, 3, 8), "a new bulletin after the restore");
    EXPECT_FALSE(unealta("403")->list().contains("C-1"));
}

// A restore or a repair puts a content of its own into the file: "Existent"
// is read again for it, through the program's commands.
TEST_F(BulletinTest, ExistentAfterTheProgramsRestoreOrRepairIsWhatReadingTheNumbersAgainGives) {
    const StartupHooks hooks = startupHooks();
    const DocumentServices servicii = documentServices();
    const TabeleHooks tabele = tabeleHooks();
    wireTarvex();
    startupHooks().showRegister = [] {};
    documentServices().frmTabele.Unload = [] {};
    linie("5", "M-0001");
    Module3::InitInterogareBVM();
    const auto citite = [&] {
        auto d = db();
        return numarBuletin::NumereBuletine(*d);
    };
    FerestreSlots& f = documentServices().ferestre;
    fileDialogs().answer(file("b.md_"));
    f.BackupBD();
    alege(2);
    w->GenerareBVM();
    salveaza(QString::fromUtf8("ș-9"), QDate(2024, 3, 1));
    w->Iesire();
    ASSERT_EQ(unealta("403")->list(), (QStringList{"5", QString::fromUtf8("ș-9")}));

    fileDialogs().answer(file("b.md_"));
    f.RestaurareBD();
    EXPECT_EQ(citite(), QStringList{"5"});
    EXPECT_EQ(unealta("403")->list(), citite());
    linie("6", "M-0002");  // another copy's, before the repair
    f.ReparareBD();
    EXPECT_EQ(unealta("403")->list(), citite());
    EXPECT_EQ(unealta("403")->list(), (QStringList{"5", "6"}));
    startupHooks() = hooks;
    documentServices() = servicii;
    tabeleHooks() = tabele;
}

TEST_F(BulletinTest, DeletingTheOnlyLineRemovesTheBulletin) {
    linie("5", "M-0001");
    linie("6", "M-0003");
    w->InterogareBVMDupa("Numar", "5");
    w->TabelBVM->setRow(1);
    boxes().expect("Doriti stergerea din acest buletin a aparatului avand codul intern 'M-0001'?", vb::vbYes);
    boxes().expect("Inregistrarea a fost stearsa!");
    boxes().expect("Nu exista inregistrari care sa satisfaca aceasta conditie!");
    w->StergereLinieBVM();
    EXPECT_FALSE(w->isLoaded());
    EXPECT_EQ(unealta("403")->list(), QStringList{"6"});
    EXPECT_EQ(aparat(1, "Ultima_verificare").toDate(), QDate(2024, 1, 15));
}

// A number of the search's list whose bulletin no longer answers the search
// (its last line deleted here, or the bulletin deleted by another copy)
// leaves the list when it is picked or shown again: the list stays what
// running the search again lists.
TEST_F(BulletinTest, TheNumberListLosesABulletinThatNoLongerAnswersItsSearch) {
    const QDate d(2006, 3, 15);
    linie("10", "M-0001", "Manometru", 10, "Admis", d);
    const qint64 noua = linie("9", "M-0002", "Manometru", 10, "Admis", d);
    linie(QString::fromUtf8("Ţ-8"), "M-0003", "Manometru", 10, "Admis", d);
    const qint64 sapte = linie("7", "M-0001", "Manometru", 10, "Admis", d);
    w->InterogareBVMDupa("Data", "15.03.2006");
    cb::Tool* lista = unealta("405");
    ASSERT_EQ(lista->list(), (QStringList{"10", "7", "9", QString::fromUtf8("Ţ-8")}));
    const auto ceListeazaCautarea = [&] {
        auto d2 = db();
        return bvm::CautareBuletine(*d2, bvm::ConditieInterogare("Data", "15.03.2006", QString())).numere;
    };

    // Its only line deleted in the window, shown as picked in the list.
    lista->setText("9");
    w->InterogareBVMDupa("Data", "15.03.2006", "9");
    ASSERT_EQ(w->CheiLinii.value(0), noua);
    w->TabelBVM->setRow(1);
    boxes().expect("Doriti stergerea din acest buletin a aparatului avand codul intern 'M-0002'?", vb::vbYes);
    boxes().expect("Inregistrarea a fost stearsa!");
    boxes().expect("Nu exista inregistrari care sa satisfaca aceasta conditie!");
    w->StergereLinieBVM();
    EXPECT_FALSE(w->isLoaded());
    EXPECT_EQ(lista->list(), ceListeazaCautarea());

    // Another copy deleted bulletin 7: picked, it says so and leaves the list.
    db()->execute("DELETE FROM TBVM WHERE Nr_crt = ?", {sapte});
    boxes().expect("Nu exista inregistrari care sa satisfaca aceasta conditie!");
    w->InterogareBVMDupa("Data", "15.03.2006", "7");
    EXPECT_EQ(lista->list(), ceListeazaCautarea());
    // A pick in another letter case of a number still there finds it.
    w->InterogareBVMDupa("Data", "15.03.2006", QString::fromUtf8("ţ-8"));
    EXPECT_TRUE(w->isLoaded());
    EXPECT_EQ(lista->list(), (QStringList{"10", QString::fromUtf8("Ţ-8")}));
    w->Iesire();
    // Another search's number not found leaves this list alone.
    boxes().expect("Nu exista inregistrari care sa satisfaca aceasta conditie!");
    w->InterogareBVMDupa("Rezultat", "Admis", "7");
    EXPECT_EQ(lista->list(), (QStringList{"10", QString::fromUtf8("Ţ-8")}));
}

// ---- From the command bar, through the program's wiring -------------------------------

// Each document kind keeps its own query: a number picked in the bulletins'
// number list repeats the last bulletin search, whatever document was looked
// up in between.
TEST_F(BulletinTest, ABulletinNumberPickedAfterAnotherDocumentsSearchFindsTheBulletin) {
    const StartupHooks hooks = startupHooks();
    const DocumentServices servicii = documentServices();
    const TabeleHooks tabele = tabeleHooks();
    wireTarvex();
    TabelCurent = QStringLiteral("Query2");
    const QDate d(2006, 3, 15);
    linie("10", "M-0001", "Manometru", 10, "Admis", d);
    linie("9", "M-0002", "Manometru", 10, "Admis", d);
    auto baza = db();
    baza->execute("INSERT INTO TBCE (Numar, Data, Obiect, Serie) VALUES ('12/2006', '2006-03-15', 'Balanta', 'B-1')");
    baza->execute("INSERT INTO TBCE (Numar, Data, Obiect, Serie) VALUES ('13/2006', '2006-03-16', 'Balanta', 'B-2')");
    baza->execute("INSERT INTO TBTestare (Numar, Data, Comanda, Aparat, Serie, Metoda) VALUES (4, '2006-03-15', 'C', "
                  "'Manometru', 'S1', 'M1')");
    baza->execute("INSERT INTO TBM2 (Numar, Data, Obiect_masurat, Caracteristici, Valori_masurate) VALUES "
                  "(6, '2006-03-15', 'Masa', 'Lungime', '2 m')");
    struct Caz {
        const char* descriere;
        std::function<void()> cautare;  // another document's search that finds something
    };
    const Caz cazuri[] = {
        {"a certificate search", [] {
             Bara::Lista(1031, "Obiect", -1);
             Bara::Lista(1033, "Balanta", -1, "Obiect");
             frmCE::instance().Iesire();
         }},
        {"a test report search", [] {
             Bara::Lista(1001, "Metoda", -1);
             Bara::Lista(1003, "M1", -1, "Metoda");
             frmBM::instance().Iesire();
         }},
        {"a measurement bulletin search", [] {
             Bara::Lista(1005, "Obiect_masurat", -1);
             Bara::Lista(1007, "Masa", -1, "Obiect_masurat");
             frmBM2::instance().cmdIesire_Click();
         }},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.descriere);
        Bara::Lista(402, "Data", unealta("402")->list().indexOf("Data"));
        Bara::Lista(404, "15.03.2006", -1, "Data");
        ASSERT_TRUE(w->isLoaded());
        EXPECT_EQ(unealta("405")->list(), (QStringList{"10", "9"}));
        w->Iesire();
        c.cautare();
        Bara::Lista(405, "9", 1);
        ASSERT_TRUE(w->isLoaded());
        EXPECT_EQ(w->txtNrBVM->text(), "9");
        EXPECT_TRUE(w->TabelBVM->TextMatrix(1, 1).contains("M-0002"));
        w->Iesire();
    }
    startupHooks() = hooks;
    documentServices() = servicii;
    tabeleHooks() = tabele;
}

TEST_F(BulletinTest, TheCommandBarReachesTheWindow) {
    const StartupHooks hooks = startupHooks();
    const DocumentServices servicii = documentServices();
    const TabeleHooks tabele = tabeleHooks();
    wireTarvex();
    TabelCurent = QStringLiteral("Query2");
    linie("5", "M-0001");

    alege(2);
    Bara::Comanda(401);
    ASSERT_TRUE(w->isLoaded());
    EXPECT_TRUE(w->TabelBVM->TextMatrix(1, 1).contains("M-0002"));
    w->Iesire();

    Bara::Lista(403, "5", 0);
    ASSERT_TRUE(w->isLoaded());
    EXPECT_EQ(w->TabelBVM->Rows(), 3);
    w->Iesire();

    Bara::Lista(402, "Numar", unealta("402")->list().indexOf("Numar"));
    cb::Tool* valoare = Bara::BandaDocument("BVM")->tools().item("Interogare1");
    ASSERT_TRUE(valoare);
    EXPECT_EQ(valoare->list(), QStringList{"5"});
    Bara::Lista(404, "5", 0, valoare->caption());
    ASSERT_TRUE(w->isLoaded());
    EXPECT_EQ(w->Mod(), frmBVM::ModStocat);
    EXPECT_EQ(w->TabelBVM->Rows(), 2);
    // One bulletin found: the number list holds it and stays hidden.
    EXPECT_EQ(unealta("405")->list(), QStringList{"5"});
    EXPECT_FALSE(unealta("405")->visible());

    startupHooks() = hooks;
    documentServices() = servicii;
    tabeleHooks() = tabele;
}

// ---- The window's look ----------------------------------------------------------

// In the frame at the common screen sizes no caption runs into another
// caption or into a box (a few pixels apart at least), and the cell editors
// leave the grid's lines in sight, standing inside their cells.
TEST_F(BulletinTest, CaptionsKeepApartAndTheEditorsLeaveTheGridLinesInSight) {
    const QString poze = qEnvironmentVariable("TARVEX_SCREENSHOTS");
    frmMain m;
    m.show();
    frmBVM::setArea(m.mdiArea());
    for (const QSize ecran : {QSize(1024, 768), QSize(1366, 768)}) {
        SCOPED_TRACE(ecran.width());
        m.resize(ecran);
        alege(2);
        w->GenerareBVM();
        ASSERT_TRUE(w->isVisible());
        QCoreApplication::processEvents();
        w->AsezareEditoare(1);
        QWidget* foaie = w->TabelBVM->parentWidget();

        // What each visible control takes: a caption the extent of its text,
        // a wrapped caption and a box the whole of it.
        struct Loc {
            QString nume;
            QRect r;
            bool eticheta;
        };
        std::vector<Loc> locuri;
        for (QWidget* c : foaie->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!c->isVisible() || c == w->txtEtalon || c == w->cboRezultate) continue;
            QRect r = c->geometry();
            auto* l = qobject_cast<QLabel*>(c);
            if (l && !l->wordWrap()) r.setWidth(l->fontMetrics().horizontalAdvance(l->text()));
            locuri.push_back({l ? l->text() : c->objectName(), r, l != nullptr});
        }
        for (size_t i = 0; i < locuri.size(); ++i)
            for (size_t j = i + 1; j < locuri.size(); ++j) {
                const Loc& a = locuri[i];
                const Loc& b = locuri[j];
                if (!a.eticheta && !b.eticheta) continue;  // boxes lie where they were drawn
                // On one line (sharing more than a pixel or two of height),
                // at least three pixels apart.
                const int comun = std::min(a.r.bottom(), b.r.bottom()) - std::max(a.r.top(), b.r.top()) + 1;
                if (comun <= 2) continue;
                EXPECT_FALSE(a.r.adjusted(-3, 0, 3, 0).intersects(b.r))
                    << a.nume.toStdString() << " and " << b.nume.toStdString();
            }

        // Each editor inside its cell as the grid draws it, the lines outside.
        FlexGrid& g = *w->TabelBVM;
        for (const auto& [editor, col] : {std::pair<QWidget*, int>{w->txtEtalon, 3}, {w->cboRezultate, 4}}) {
            QString why;
            EXPECT_TRUE(editorInsideCell(g, 1, col, *editor, &why)) << why.toStdString();
        }
        if (!poze.isEmpty()) m.grab().save(poze + QStringLiteral("/buletin-%1x%2.png").arg(ecran.width()).arg(ecran.height()));
        w->Iesire();
    }
    // The window outlives the frame.
    m.mdiArea()->removeSubWindow(w.get());
    frmBVM::setArea(nullptr);
}
