// The measurement bulletin window: a new bulletin and its number check,
// in-place editing, the save's checks and the rows it leaves, deleting a
// line and the command bar's queries.
#include <QAction>
#include <QFile>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>

#include "bmfixture.h"
#include "dbfailures.h"
#include "gridgeometry.h"
#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "shell/bars.h"
#include "shell/globals.h"
#include "testreports/frmbm.h"
#include "testreports/bmdata.h"
#include "testreports/frmbm2.h"

namespace {
// Title the window gives its error boxes, and the prompt shown when a query or a reload finds no
// row; several tests compare against these two.
const QString kEroare = QStringLiteral("Eroare operare...");
const QString kNimic = QStringLiteral("Nu exista inregistrari care sa satisfaca aceasta conditie!");
// Tells whether the named band of the shell bar is visible; the tests expect the "Tool" band
// hidden while a bulletin is open and shown again once the window leaves.
bool banda(const char* name) { return Bara::Banda(QString::fromLatin1(name))->visible(); }
// Looks up a tool of the active command bar by its key; the result can be null, so the query test
// asserts on it before first use.
cb::Tool* unealta(const char* key) { return activeBar().tool(QString::fromLatin1(key)); }

// Each test gets a fresh frmBM2, built after BmTest has prepared its fixture and destroyed before
// that fixture is torn down, so no window state leaks between tests.
class FrmBM2Test : public BmTest {
protected:
    void SetUp() override {
        BmTest::SetUp();
        w = std::make_unique<frmBM2>();
    }
    void TearDown() override {
        // The window goes first, while the fixture it relies on still exists.
        w.reset();
        BmTest::TearDown();
    }
    // A save that passes every check: the expected boxes, the confirmation answered Yes and then
    // the success notice, are registered before the click because the click shows them.
    void salveaza() {
        boxes().expect(QStringLiteral("Sunteti sigur ca doriti salvarea acestui buletin?"), vb::vbYes);
        boxes().expect(QStringLiteral("Buletinul de Masurare a fost salvat!"));
        w->cmdSalvare_Click();
    }
    // Edits a cell through the window's own path: Intrare moves the in-place editor to row r,
    // column c, then the editor's text is replaced.
    void scrie(int r, int c, const QString& text) {
        w->Intrare(r, c);
        w->txtInput->setPlainText(text);
    }
    std::unique_ptr<frmBM2> w;
};
}  // namespace

// On an empty table the proposed number is 1 and the list of used numbers holds a single 0, so 0
// itself counts as taken.
TEST_F(FrmBM2Test, NewBulletinAndTheNumberCheck) {
    w->GenerareBM();
    ASSERT_TRUE(w->isLoaded());
    EXPECT_EQ(w->txtNrBM->text(), "1");
    EXPECT_EQ(w->NumereExistente, QList<qint64>{0});
    EXPECT_EQ(w->txtObiect->text(), "Introduceti");
    EXPECT_EQ(w->txtRezultat->text(), "Introduceti");
    EXPECT_FALSE(w->txtRezultat->isVisible());
    EXPECT_EQ(w->txtClient->text(), "SC Metrolab SA");
    EXPECT_FALSE(w->buton(2)->isEnabled());
    EXPECT_FALSE(banda("Tool"));
    EXPECT_EQ(w->TabelBM->TextMatrix(0, 0), "CARACTERISTICI");
    EXPECT_EQ(w->TabelBM->TextMatrix(0, 1), "VALORI MASURATE");
    // The in-place editor must lie inside the grid's current cell; on failure the helper explains
    // why.
    EXPECT_TRUE(w->txtInput->isVisible()) << "the editor lies over row 1 from the start";
    QString why;
    EXPECT_TRUE(editorInsideCell(*w->TabelBM, w->TabelBM->Row(), w->TabelBM->Col(), *w->txtInput, &why))
        << why.toStdString();

    // txtNrBM_Validate returns true when it refuses the number, after an error box titled kEroare;
    // 0 is refused because the empty file's list holds 0.
    w->txtNrBM->setText("0");
    boxes().expect(QStringLiteral("Acest numar este deja folosit!"));
    EXPECT_TRUE(w->txtNrBM_Validate());
    EXPECT_EQ(boxes().shown().back().title, kEroare);
    w->txtNrBM->setText("1");
    EXPECT_FALSE(w->txtNrBM_Validate());
    w->cmdIesire_Click();
    EXPECT_TRUE(banda("Tool"));

    // With one stored line numbered 8 the proposal is 9, the highest number plus one, and the list
    // holds only 8, the 0 gone.
    linieBuletin(8, "Masa");
    w->GenerareBM();
    EXPECT_EQ(w->txtNrBM->text(), "9");
    EXPECT_EQ(w->NumereExistente, QList<qint64>{8});
    w->txtNrBM->setText("8");
    boxes().expect(QStringLiteral("Acest numar este deja folosit!"));
    EXPECT_TRUE(w->txtNrBM_Validate());
}

// The numbers the check compares with are the file's as it is when the
// focus leaves the box: a bulletin another copy saved or deleted after the
// window opened counts, one this window saved since counts too.
TEST_F(FrmBM2Test, TheNumberCheckComparesWithTheNumbersTheFileHoldsNow) {
    // The cases run in order and each may change the file first, so a later case sees what the
    // earlier ones did.
    linieBuletin(8, "Masa");
    w->GenerareBM();
    EXPECT_EQ(w->NumereExistente, QList<qint64>{8});
    struct Caz {
        const char* descriere;
        std::function<void()> altaCopie;
        const char* numar;
        bool refuzat;
    };
    const Caz cazuri[] = {
        {"the file as it was read", {}, "8", true},
        {"another copy's new bulletin", [&] { linieBuletin(12, "Masa"); }, "12", true},
        {"the same, checked again (nothing read)", {}, "12", true},
        {"another copy deleted bulletin 8", [&] { db()->execute("DELETE FROM TBM2 WHERE Numar = 8"); }, "8", false},
        {"a number no bulletin has", {}, "13", false},
    };
    // After every check the window's number list and change counter must equal the file's current
    // ones; the third case changes nothing, so the counter still matches without the file being
    // read again.
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.descriere);
        // An empty std::function means no other copy acts before this case.
        if (c.altaCopie) c.altaCopie();
        w->txtNrBM->setText(QString::fromLatin1(c.numar));
        // Only a refused number is expected to show the "already used" box.
        if (c.refuzat) boxes().expect(QStringLiteral("Acest numar este deja folosit!"));
        EXPECT_EQ(w->txtNrBM_Validate(), c.refuzat);
        auto d = db();
        EXPECT_EQ(w->NumereExistente, bm::NumereExistente(*d));
        EXPECT_EQ(w->ContorNumere, d->changeCounter());
    }
}

TEST_F(FrmBM2Test, SaveChecksInOrder) {
    w->GenerareBM();
    const std::pair<QLineEdit*, const char*> cazuri[] = {
        {w->txtObiect, "Completati denumirea obiectului!"},
        {w->txtFabricatie, "Completati campul 'Fabricatie'!"},
        {w->txtTip, "Completati tipul!"},
        {w->txtSerie, "Completati seria!"},
        {w->txtCaracteristici, "Completati caracteristicile obiectului!"},
        {w->txtSolicitant, "Completati numele solicitantului!"},
        {w->txtMetoda, "Completati denumirea metodei de masurare!"},
        {w->txtEtaloane, "Completati denumirea etaloanelor folosite!"},
        {w->txtValabilitateE, "Completati valabilitatea etaloanelor!"},
        {w->txtRezultat, "Completati rezultatul verificarii!"},
        {w->txtSef, "Completati numele sefului de laborator!"},
        {w->txtValabilitateV, "Completati valabilitatea verificarii!"},
        {w->txtExecutant, "Completati numele executantului!"}};
    // All thirteen boxes are emptied first, so each click stops at the first empty one in the
    // window's own order of checks.
    for (const auto& [caseta, mesaj] : cazuri) caseta->clear();
    // The array must follow the order in which the save checks the boxes: filling each box with
    // "x" after its message exposes the next check.
    for (const auto& [caseta, mesaj] : cazuri) {
        boxes().expect(QString::fromLatin1(mesaj));
        w->cmdSalvare_Click();
        caseta->setText("x");
    }
    // A word, a decimal with a comma, an exponent and a thousands separator are each refused as a
    // bulletin number.
    for (const char* numar : {"unu", "5,5", "2,5", "1e3", "1.000"}) {
        w->txtNrBM->setText(numar);
        boxes().expect(QStringLiteral("Completati corect numarul BM!"));
        w->cmdSalvare_Click();
        EXPECT_EQ(w->txtNrBM->text(), numar) << "the box keeps what was typed";
    }
    // Leading zeros and blanks are the same number: the box shows it as stored.
    w->txtNrBM->setText(" 007 ");
    // " 007 " passes the number check and is rewritten as 7 before the confirmation, so answering
    // No still leaves the normalized text.
    boxes().expect(QStringLiteral("Sunteti sigur ca doriti salvarea acestui buletin?"), vb::vbNo);
    w->cmdSalvare_Click();
    EXPECT_EQ(w->txtNrBM->text(), "7");
    w->txtNrBM->setText("1");
    // An empty remarks box is not among the required fields: the save reaches its confirmation,
    // and No writes nothing.
    w->txtObservatii->clear();
    boxes().expect(QStringLiteral("Sunteti sigur ca doriti salvarea acestui buletin?"), vb::vbNo);
    w->cmdSalvare_Click();
    EXPECT_EQ(randuri("TBM2"), 0);
}

TEST_F(FrmBM2Test, TooLongTextsAndARefusedSaveAreToldBeforeAnythingIsWritten) {
    w->GenerareBM();
    scrie(1, 0, "Masa");
    scrie(1, 1, "10,02 g");
    const QString preaLung = QStringLiteral("Atentie: campul '%1' nu poate avea lungime mai mare de %2 caractere!");
    // 101 copies of a non-ASCII letter: the limit counts characters, and 101 exceeds the object's
    // limit of 100.
    w->txtObiect->setText(QString(101, u'ș'));
    boxes().expect(preaLung.arg("Obiectul supus masurarii").arg(100));
    w->cmdSalvare_Click();
    EXPECT_EQ(boxes().shown().back().title, kEroare);
    w->txtObiect->setText("Balanta");
    w->txtSef->setText(QString(51, u'a'));
    boxes().expect(preaLung.arg("Sef laborator").arg(50));
    w->cmdSalvare_Click();
    w->txtSef->setText("Ion");
    // Grid values are measured too; the message names the column heading and the line number, here
    // 256 characters against 255.
    scrie(1, 1, QString(256, u'1'));
    boxes().expect(preaLung.arg("VALORI MASURATE (linia 1)").arg(255));
    w->cmdSalvare_Click();
    scrie(1, 1, "10,02 g");
    {
        // While the database file is held the save fails with a message titled like the other
        // errors; leaving the scope releases the file.
        HeldDatabase held(file(QStringLiteral("tarv7.mdb")));
        boxes().expectContaining("Buletinul nu a fost salvat:\r\nBaza de date este folosita in acest moment");
        w->cmdSalvare_Click();
        EXPECT_EQ(boxes().shown().back().title, QStringLiteral("Eroare operare..."));
    }
    // None of the refused saves wrote a row; the one after the file is released writes the single
    // line.
    EXPECT_EQ(randuri("TBM2"), 0);
    salveaza();
    EXPECT_EQ(randuri("TBM2"), 1);
}

TEST_F(FrmBM2Test, SavedLinesAreStoredOnceAndUpdated) {
    w->GenerareBM();
    // No line: nothing stored, the window counts as stored.
    salveaza();
    EXPECT_EQ(randuri("TBM2"), 0);
    EXPECT_EQ(w->Mod(), frmBM2::ModStocat);
    EXPECT_TRUE(w->txtNrBM->isReadOnly());

    scrie(1, 0, "Masa");
    scrie(1, 1, "10,02 g");
    scrie(2, 0, "Lungime");
    // Row 3 stays empty, so the line written on row 4 lies beyond the gap and is never stored.
    scrie(4, 0, "dupa gol");
    scrie(4, 1, "nu se scrie");
    boxes().expect(QStringLiteral("Sunteti sigur ca doriti salvarea acestui buletin?"), vb::vbYes);
    // Row 2 has a characteristic but no value; the save reports this after the confirmation and
    // writes neither line.
    boxes().expect(QStringLiteral("Completati valorile masurate!"));
    w->cmdSalvare_Click();
    EXPECT_EQ(randuri("TBM2"), 0) << "the save writes all its lines or none";

    scrie(2, 1, "1 m\n2 m");
    w->txtObiect->setText("Balanta");
    salveaza();
    // Each stored line repeats the bulletin's header fields and the fixture's date.
    EXPECT_EQ(randuri("TBM2", "Numar = 1 AND Obiect_masurat = 'Balanta' AND Rezultat_verificare = 'Introduceti' "
                              "AND Valabilitate_verificare = 'Introduceti' COLLATE TARVEX AND Data = '2024-03-15'"),
              2);
    EXPECT_EQ(randuri("TBM2", "Caracteristici = 'dupa gol'"), 0);
    // The keys of the stored lines, in row order; later saves and deletes find their rows through
    // them.
    EXPECT_EQ(w->CheiRanduri, (QStringList{"Masa", "Lungime"}));

    // Row 4 loses its characteristic before row 3 closes the gap, and the expected count of three
    // depends on that.
    scrie(4, 0, "");
    scrie(3, 0, "Volum");
    scrie(3, 1, "1 l");
    scrie(1, 1, "10,03 g");
    salveaza();
    // Saving twice with a changed value on row 1 updates the line keyed "Masa" instead of adding a
    // row.
    salveaza();
    EXPECT_EQ(randuri("TBM2"), 3) << "each line stored once";
    EXPECT_EQ(randuri("TBM2", "Caracteristici = 'Masa' AND Valori_masurate = '10,03 g'"), 1);

    // Emptying the characteristic of a stored line is refused, and the stored row survives.
    scrie(1, 0, "");
    boxes().expect(QStringLiteral("Sunteti sigur ca doriti salvarea acestui buletin?"), vb::vbYes);
    boxes().expect(QStringLiteral("Completati caracteristicile!"));
    w->cmdSalvare_Click();
    EXPECT_EQ(randuri("TBM2", "Caracteristici = 'Masa'"), 1);
}

TEST_F(FrmBM2Test, QueriesLoadTheFirstBulletinAndListTheNumbers) {
    // Three lines: two for bulletin 5, one for bulletin 3.
    linieBuletin(5, "Masa", "Cantar", "2024-01-05");
    linieBuletin(3, "Lungime", "Balanta", "2024-01-03");
    linieBuletin(5, "Lungime", "Cantar", "2024-01-05");

    SeparatorData = QStringLiteral(".");
    // Listing the values of a column loads no bulletin; the two distinct dates land in tool
    // "1007", shown as day-month-year.
    w->InterogareBM("Data");
    EXPECT_FALSE(w->isLoaded());
    cb::Tool* valori = unealta("1007");
    ASSERT_NE(valori, nullptr);
    EXPECT_EQ(valori->name(), "Interogare12");
    EXPECT_EQ(valori->list(), (QStringList{"05-01-2024", "03-01-2024"}));

    // Every line matches, and bulletin 3 is loaded; its one line sits on row 1, so row 2, the
    // first free row, is current.
    w->InterogareBMDupa("Solicitant", "Sol");
    ASSERT_TRUE(w->isLoaded());
    EXPECT_EQ(w->txtNrBM->text(), "3");
    EXPECT_EQ(w->txtObiect->text(), "Balanta");
    EXPECT_EQ(w->txtSef->text(), "Sef");
    EXPECT_EQ(w->txtRezultat->text(), "Rez");
    EXPECT_EQ(w->dtp1->date(), QDate(2024, 1, 3));
    EXPECT_EQ(w->TabelBM->TextMatrix(1, 0), "Lungime");
    EXPECT_EQ(w->TabelBM->Row(), 2);
    // Two matching bulletins: their numbers are listed and the list is shown.
    EXPECT_EQ(unealta("1006")->list(), (QStringList{"3", "5"}));
    EXPECT_TRUE(unealta("1006")->visible());
    EXPECT_TRUE(w->buton(2)->isEnabled());
    EXPECT_EQ(w->Mod(), frmBM2::ModStocat);

    // The third argument picks bulletin 5 among the matches; its second line is "Lungime", and the
    // number list is hidden this time.
    w->InterogareBMDupa("Solicitant", "Sol", "5");
    EXPECT_EQ(w->txtNrBM->text(), "5");
    EXPECT_EQ(w->TabelBM->TextMatrix(2, 0), "Lungime");
    EXPECT_FALSE(unealta("1006")->visible());

    w->InterogareBMDupa("Caracteristici", "Lungime");
    EXPECT_EQ(w->txtNrBM->text(), "3") << "the bulletin of the first line found, whole";
    EXPECT_EQ(unealta("1006")->list(), QStringList{"3"});

    // A date searched in the day-month-year form finds bulletin 5.
    w->InterogareBMDupa("Data", "05-01-2024");
    EXPECT_EQ(w->txtNrBM->text(), "5");

    boxes().expect(kNimic);
    // The quotes and OR are matched as part of a plain value, so no row satisfies the condition
    // and the window stays closed.
    w->InterogareBMDupa("Obiect_masurat", "x' OR '1'='1");
    EXPECT_FALSE(w->isLoaded());
}

TEST_F(FrmBM2Test, DeletingALine) {
    // The id of the "Masa" row, used to prove that this row alone is deleted.
    const qint64 a = linieBuletin(5, "Masa");
    linieBuletin(5, "Lungime");
    w->InterogareBMDupa("Numar", "5");
    // Row 3 has no characteristic, so the delete does nothing and shows no box.
    w->Intrare(3, 0);
    w->cmdStergere_Click();  // an empty characteristic: nothing
    w->Intrare(1, 0);
    const QString intrebare = QStringLiteral("Doriti stergerea din acest buletin a aparatului avand caracteristica 'Masa'?");
    boxes().expect(intrebare, vb::vbNo);
    w->cmdStergere_Click();
    boxes().expect(intrebare, vb::vbYes);
    boxes().expect(QStringLiteral("Inregistrarea a fost stearsa!"));
    // After Yes the row is deleted and the grid reloaded: "Lungime" moves up to row 1 under the
    // unchanged heading.
    w->cmdStergere_Click();
    EXPECT_EQ(randuri("TBM2", "Nr_crt = " + QString::number(a)), 0);
    ASSERT_TRUE(w->isLoaded());
    EXPECT_EQ(w->TabelBM->TextMatrix(1, 0), "Lungime");
    EXPECT_EQ(w->TabelBM->TextMatrix(0, 0), "CARACTERISTICI");

    // A stored key gone meanwhile: nothing, no message.
    db()->execute("UPDATE TBM2 SET Caracteristici = 'altceva'");
    // The stored key no longer matches any row, so the delete does nothing and asks nothing.
    w->Intrare(1, 0);
    w->cmdStergere_Click();
    db()->execute("UPDATE TBM2 SET Caracteristici = 'Lungime'");
    boxes().expect(QStringLiteral("Doriti stergerea din acest buletin a aparatului avand caracteristica 'Lungime'?"),
                   vb::vbYes);
    boxes().expect(QStringLiteral("Inregistrarea a fost stearsa!"));
    boxes().expect(kNimic);
    // Deleting the bulletin's last line leaves nothing to reload: the "nothing found" box follows
    // and the window closes.
    w->cmdStergere_Click();
    EXPECT_FALSE(w->isLoaded());
    EXPECT_TRUE(banda("Tool"));
}

TEST_F(FrmBM2Test, AMissingOrReplacedDatabaseIsReportedOnceAndOpensNothing) {
    // Met by the program, then another put in its place by hand: every
    // opening is refused.
    ASSERT_TRUE(db());
    // db() has already met the database, so a file swapped in by hand is reported as replaced.
    replaceDatabaseByHand();
    const QString inlocuita = dao::Error(QString(), dao::Error::Kind::Replaced).message();
    frmBM raport;
    // Both windows, this one and frmBM, go through the same check before opening.
    const std::function<void()> inainte[] = {
        [&] { w->GenerareBM(); },
        [&] { w->InterogareBMDupa("Numar", "1"); },
        [&] { raport.GenerareBM(); },
        [&] { raport.InterogareBMDupa("Numar", "1"); },
    };
    for (const auto& op : inainte) {
        boxes().clear();
        boxes().expect(inlocuita);
        op();
        // Exactly one box per opening; the error is not repeated by later steps.
        ASSERT_EQ(boxes().shown().size(), 1u);
        EXPECT_EQ(boxes().shown().back().title, "Eroare operare...");
        // The prompt holds no English words, while the details still carry text.
        EXPECT_EQ(EnglishWords(boxes().shown().back().prompt), QStringList());
        EXPECT_FALSE(boxes().shown().back().details.isEmpty());
    }
    EXPECT_FALSE(w->isLoaded());
    EXPECT_FALSE(raport.isLoaded());
    boxes().clear();
    // With the file gone, every opening and query in either window reports it missing, and the
    // details name the file.
    ASSERT_TRUE(QFile::remove(file("tarv7.mdb")));
    const std::function<void()> operatii[] = {
        [&] { w->GenerareBM(); },
        [&] { w->InterogareBMDupa("Numar", "1"); },
        [&] { w->InterogareBM("Serie"); },
        [&] { raport.GenerareBM(); },
        [&] { raport.InterogareBMDupa("Numar", "1"); },
        [&] { raport.InterogareBM("Serie"); },
    };
    for (const auto& op : operatii) {
        boxes().expect(dao::Error(QString(), dao::Error::Kind::Missing).message());
        op();
        EXPECT_EQ(boxes().shown().back().title, "Eroare operare...");
        EXPECT_TRUE(boxes().shown().back().details.contains("tarv7.mdb"));
    }
    EXPECT_FALSE(w->isLoaded());
    EXPECT_FALSE(raport.isLoaded());
    EXPECT_TRUE(banda("Tool"));
}

TEST_F(FrmBM2Test, ANewBulletinDoesNotJoinAStoredOne) {
    linieBuletin(6, "Masa");
    w->GenerareBM();
    // A new bulletin given the number of a stored one is refused at save, after the confirmation.
    w->txtNrBM->setText("6");
    scrie(1, 0, "Alta");
    scrie(1, 1, "1");
    boxes().expect(QStringLiteral("Sunteti sigur ca doriti salvarea acestui buletin?"), vb::vbYes);
    boxes().expect(QStringLiteral("Acest numar este deja folosit!"));
    w->cmdSalvare_Click();
    EXPECT_EQ(randuri("TBM2"), 1);
    // Nothing is added, the stored bulletin keeps its header, and the window stays unsaved with an
    // empty mode.
    EXPECT_EQ(randuri("TBM2", "Obiect_masurat = 'Balanta'"), 1) << "the stored bulletin keeps its header";
    EXPECT_EQ(w->Mod(), "");
}

TEST_F(FrmBM2Test, AFullBulletinLoadsNineteenLinesWithTheLastCurrent) {
    // Twenty lines for bulletin 6, one more than the grid can hold.
    for (int i = 1; i <= 20; ++i) linieBuletin(6, QStringLiteral("Car %1").arg(i));
    w->InterogareBMDupa("Numar", "6");
    ASSERT_TRUE(w->isLoaded());
    // Twenty rows: the heading plus 19 lines, so the twentieth line is not loaded.
    EXPECT_EQ(w->TabelBM->Rows(), 20) << "the grid holds 19 lines";
    EXPECT_EQ(w->TabelBM->TextMatrix(19, 0), "Car 19");
    // With no free row left, the last loaded line becomes current, and the editor stays over it.
    EXPECT_EQ(w->TabelBM->Row(), 19) << "no free row: the last line is current";
    EXPECT_TRUE(w->txtInput->isVisible());
    EXPECT_EQ(w->CheiRanduri.size(), 19);
    EXPECT_EQ(unealta("1006")->list(), QStringList{"6"});
    EXPECT_FALSE(unealta("1006")->visible()) << "one bulletin found: the number list stays hidden";
}
