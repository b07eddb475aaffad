// The test report window: a new report and its number, lines added through
// the instrument search, in-place editing, saving, deleting a line and the
// command bar's queries, against the rows they leave in TBTestare.
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "bmfixture.h"
#include "dbfailures.h"
#include "gridgeometry.h"
#include "platform/grid/flexgrid.h"
#include "shell/bars.h"
#include "shell/globals.h"
#include "testreports/frmbm.h"

namespace {
// Title every refusal box is expected to carry; the tests read it from the last box shown to
// confirm a save or an add was turned down.
const QString kEroare = QStringLiteral("Eroare operare...");
// Message expected when a query matches no stored line; each time it appears the tests also find
// the window unloaded.
const QString kNimic = QStringLiteral("Nu exista inregistrari care sa satisfaca aceasta conditie!");
// Visibility of a command bar band by name, used to check that opening a report hides the bands
// and that closing it shows them again.
bool banda(const char* name) { return Bara::Banda(QString::fromLatin1(name))->visible(); }
// Looks a tool up by key on the active bar; the result can be null, so the query test asserts on
// it before use.
cb::Tool* unealta(const char* key) { return activeBar().tool(QString::fromLatin1(key)); }

// Each test starts from the base fixture and gets its own frmBM, created after the base SetUp and
// destroyed before the base TearDown.
class FrmBMTest : public BmTest {
protected:
    void SetUp() override {
        BmTest::SetUp();
        w = std::make_unique<frmBM>();
    }
    void TearDown() override {
        // The window goes first, the reverse of SetUp, so it is gone before the base fixture tears
        // down.
        w.reset();
        BmTest::TearDown();
    }
    // Adds the instrument of this serial on grid row r.
    void adauga(int r, const QString& serie) {
        // AdaugareAparat fills the grid's current row, so the row is set first; cautare comes
        // before the add so the search it opens is answered with this serial, and an empty serial
        // ends it through 'Iesire'.
        w->TabelBM->setRow(r);
        cautare(serie);
        w->AdaugareAparat();
    }
    // The confirmation is answered Yes and the saved message follows, in this order; a box outside
    // the expected ones would fail the test.
    void salveaza() {
        boxes().expect(QStringLiteral("Sunteti sigur ca doriti salvarea acestui raport?"), vb::vbYes);
        boxes().expect(QStringLiteral("Raportul de Testare a fost salvat!"));
        w->SalvareBM();
    }
    // All 9 columns of a row; the last one has zero width and carries the instrument id, e.g. "1"
    // for M-0001, matching Id_aparat = 1 in the saved row.
    QStringList linie(int r) {
        QStringList l;
        for (int c = 0; c < 9; ++c) l << w->TabelBM->TextMatrix(r, c);
        return l;
    }
    std::unique_ptr<frmBM> w;
};
}  // namespace

TEST_F(FrmBMTest, NewReportProposesTheNextNumberAndHidesTheBands) {
    // Tool 1002 is shown beforehand so the test can see GenerareBM hide it.
    unealta("1002")->setVisible(true);
    w->GenerareBM();
    ASSERT_TRUE(w->isLoaded());
    EXPECT_EQ(w->txtNrBM->text(), "1") << "NumarStart for an empty table";
    EXPECT_FALSE(w->txtNrBM->isReadOnly());
    EXPECT_EQ(w->txtClient->text(), "SC Metrolab SA");
    EXPECT_EQ(w->txtSef->text(), "Introduceti");
    EXPECT_EQ(w->dtp1->date(), QDate(2024, 3, 15));
    // A new, unsaved report has an empty mode; a save turns it into ModStocat.
    EXPECT_EQ(w->Mod(), "");
    EXPECT_FALSE(w->buton(2)->isEnabled());
    EXPECT_FALSE(unealta("1002")->visible());
    EXPECT_FALSE(banda("Tool"));
    EXPECT_FALSE(banda("Selectie"));
    EXPECT_FALSE(banda("Meniu"));
    // 20 rows are the header plus 19 report lines; a report with 19 lines leaves 20 as its first
    // free row.
    EXPECT_EQ(w->TabelBM->Rows(), 20);
    EXPECT_EQ(w->TabelBM->Cols(), 9);
    EXPECT_EQ(w->TabelBM->TextMatrix(0, 0), "Nr. comanda,\r\nData, Client");
    EXPECT_EQ(w->TabelBM->TextMatrix(0, 6), "Etal. utilizate\r\n(nr. CE/data)");
    EXPECT_EQ(w->TabelBM->ColWidth(8), 0);
    EXPECT_EQ(w->TabelBM->RowHeight(1), 900);
    // Row 0 is the header, so an empty report's first free row is 1.
    EXPECT_EQ(w->PrimaLinieLibera(), 1);
    // Closing through the toolbar caption unloads the window and brings back the Tool and Meniu
    // bands.
    w->Toolbar1_ButtonClick(QStringLiteral("Inchidere fereastra"));
    EXPECT_FALSE(w->isLoaded());
    EXPECT_TRUE(banda("Tool"));
    EXPECT_TRUE(banda("Meniu"));

    // With one stored line numbered 41, the next proposal is one past it: 42.
    linieRaport(41, "A");
    w->GenerareBM();
    EXPECT_EQ(w->txtNrBM->text(), "42");
}

TEST_F(FrmBMTest, LinesComeFromTheInstrumentSearch) {
    w->GenerareBM();
    adauga(1, "M-0001");
    EXPECT_EQ(linie(1), (QStringList{"", "Manometru", "M-0001", "0-10 bar", "Comparare directa", "Admis",
                                     "Manometru etalon 0-16 bar", "", "1"}));
    // After a completed add the selection flag is back at 0.
    EXPECT_EQ(CautareSelectie, 0);
    // CheiRanduri holds one serial per filled line, in row order.
    EXPECT_EQ(w->CheiRanduri, QStringList{"M-0001"});

    // Left with "Iesire": nothing added, and the flag is cleared.
    adauga(2, "");
    EXPECT_EQ(w->PrimaLinieLibera(), 2);
    // An empty serial ends the search without adding, and CautareAnulata is reset to 0 rather than
    // left set.
    EXPECT_EQ(CautareAnulata, 0);
    // Not found, then "Iesire".
    boxes().expect(QStringLiteral("Nu exista nici un aparat cu aceasta serie!"));
    adauga(2, "Z-9");
    EXPECT_EQ(w->PrimaLinieLibera(), 2);
    // A search left with "Iesire" elsewhere does not cancel the next one.
    CautareAnulata = -1;
    adauga(2, "M-0002");
    EXPECT_EQ(w->TabelBM->TextMatrix(2, 2), "M-0002");
    EXPECT_EQ(w->TabelBM->TextMatrix(2, 8), "2");

    // Below the first free row: refused.
    w->TabelBM->setRow(5);
    boxes().expect(QStringLiteral("Nu puteti adauga aici. Exista linii libere inaintea celei selectate!"));
    w->AdaugareAparat();
    // The refusal uses the error title and the critical icon.
    EXPECT_EQ(boxes().shown().back().title, kEroare);
    EXPECT_EQ(boxes().shown().back().icon(), vb::vbCritical);

    // On a line: its instrument replaced, order text and remarks kept.
    w->TabelBM->setTextMatrix(1, 0, "Cmd 7");
    w->TabelBM->setTextMatrix(1, 7, "obs");
    adauga(1, "M-0002");
    EXPECT_EQ(linie(1), (QStringList{"Cmd 7", "Manometru", "M-0002", "0-25 bar", "Comparare directa", "Admis",
                                     "Etalon E2", "obs", "2"}));
    // Row 1's key is replaced by M-0002 and row 2 already held M-0002, so both entries read the
    // same.
    EXPECT_EQ(w->CheiRanduri, (QStringList{"M-0002", "M-0002"}));
}

TEST_F(FrmBMTest, AddingNeedsTheInstrumentRegister) {
    w->GenerareBM();
    // Selecting another register is enough for the add to be refused before any search.
    reg->SelectBD(QStringLiteral("Rezultate"), 1);
    w->TabelBM->setRow(1);
    boxes().expect(QStringLiteral("Pentru adaugarea unui aparat deschideti mai intii registrul 'Aparate'!"));
    w->AdaugareAparat();  // no search opens: an unexpected dialog would fail the test
    EXPECT_EQ(boxes().shown().back().title, kEroare);
    EXPECT_EQ(boxes().shown().back().icon(), vb::vbCritical);
    EXPECT_EQ(w->PrimaLinieLibera(), 1) << "nothing filled from the lookup's pane";
    EXPECT_EQ(CautareSelectie, 0);

    // With the instrument register selected again, the same add on row 1 goes through.
    reg->SelectBD(QStringLiteral("&Aparate"), 1);
    adauga(1, "M-0002");
    EXPECT_EQ(w->TabelBM->TextMatrix(1, 2), "M-0002");
}

TEST_F(FrmBMTest, CellsAreEditedInPlace) {
    w->GenerareBM();
    // Row 1 is still free, so no editor opens on it.
    w->Intrare(1, 0);
    EXPECT_FALSE(w->txtInput->isVisible()) << "a free row shows no editor";
    adauga(1, "M-0001");
    // The method cell is emptied so the test can see that entering it writes the first list entry
    // into the cell.
    w->TabelBM->setTextMatrix(1, 4, QString());
    w->Intrare(1, 4);
    EXPECT_TRUE(w->cboRezultate->isVisible());
    // The editors stand inside their cells, the grid's lines in sight round them.
    QString why;
    // editorInsideCell fills why with the reason when the editor falls outside the cell's lines.
    EXPECT_TRUE(editorInsideCell(*w->TabelBM, 1, 4, *w->cboRezultate, &why)) << why.toStdString();
    EXPECT_EQ(w->TabelBM->TextMatrix(1, 4), "Comparare directa") << "an empty method takes the first entry";
    w->Intrare(1, 5);
    EXPECT_EQ(w->cboRezultate->currentText(), "Admis");
    // Index 1 is "Respins"; the click handler writes the chosen text back to the cell.
    w->cboRezultate->setCurrentIndex(1);
    w->cboRezultate_Click();
    EXPECT_EQ(w->TabelBM->TextMatrix(1, 5), "Respins");

    w->Intrare(1, 0);
    EXPECT_TRUE(w->txtInput->isVisible());
    EXPECT_TRUE(editorInsideCell(*w->TabelBM, 1, 0, *w->txtInput, &why)) << why.toStdString();
    // 120 characters typed into the order box leave 100 in the cell.
    w->txtInput->setPlainText(QString(120, QLatin1Char('x')));
    EXPECT_EQ(w->TabelBM->TextMatrix(1, 0), QString(100, QLatin1Char('x')));
    w->Intrare(1, 7);
    // A newline typed in the editor is stored in the cell as "\r\n".
    w->txtInput->setPlainText("rand 1\nrand 2");
    EXPECT_EQ(w->TabelBM->TextMatrix(1, 7), "rand 1\r\nrand 2");
    // Leaving the remarks cell and coming back reloads the editor from the cell, turning "\r\n"
    // back into "\n".
    w->Intrare(1, 3);
    w->Intrare(1, 7);
    EXPECT_EQ(w->txtInput->toPlainText(), "rand 1\nrand 2");
    w->Intrare(1, 2);
    EXPECT_FALSE(w->txtInput->isVisible()) << "the serial is not edited";
}

TEST_F(FrmBMTest, SaveRefusalsThenNewReportThenUpdates) {
    w->GenerareBM();
    adauga(1, "M-0001");
    // Each case breaks one box, expects its own message, then restores the box so the next case
    // meets only its own fault.
    struct Caz {
        QLineEdit* caseta;
        const char *text, *mesaj;
    } cazuri[] = {{w->txtNrBM, "abc", "Completati corect numarul raportului!"},
                  {w->txtNrBM, "5,5", "Completati corect numarul raportului!"},
                  {w->txtNrBM, "1e3", "Completati corect numarul raportului!"},
                  {w->txtNrBM, "1.000", "Completati corect numarul raportului!"},
                  {w->txtSef, "", "Completati numele metrologului!"},
                  {w->txtExecutant, "", "Completati numele responsabilului!"}};
    for (const Caz& c : cazuri) {
        const QString inainte = c.caseta->text();
        c.caseta->setText(QString::fromLatin1(c.text));
        boxes().expect(QString::fromLatin1(c.mesaj));
        w->SalvareBM();
        EXPECT_EQ(boxes().shown().back().title, kEroare);
        c.caseta->setText(inainte);
    }
    // Answering No writes nothing.
    boxes().expect(QStringLiteral("Sunteti sigur ca doriti salvarea acestui raport?"), vb::vbNo);
    w->SalvareBM();
    EXPECT_EQ(randuri("TBTestare"), 0);

    // The number taken meanwhile by another report.
    linieRaport(1, "Z");
    boxes().expect(QStringLiteral("Sunteti sigur ca doriti salvarea acestui raport?"), vb::vbYes);
    boxes().expect(QStringLiteral("Exista deja un raport cu acest numar!"));
    w->SalvareBM();
    EXPECT_EQ(randuri("TBTestare"), 1);
    EXPECT_EQ(w->Mod(), "");

    w->txtNrBM->setText("2");
    w->dtp1->setDate(QDate(2024, 3, 1));
    w->TabelBM->setTextMatrix(1, 0, "Cmd 1");
    salveaza();
    // Every saved field is checked on one row: the number, the serial, the order text, the chosen
    // date, the instrument id 1, the method and empty remarks.
    EXPECT_EQ(randuri("TBTestare", "Numar = 2 AND Serie = 'M-0001' AND Comanda = 'Cmd 1' AND Data = '2024-03-01' "
                                   "AND Id_aparat = 1 AND Metoda = 'Comparare directa' COLLATE TARVEX AND Observatii = '' COLLATE TARVEX"),
              1);
    // Once stored the number becomes read-only and button 2 stays disabled.
    EXPECT_EQ(w->Mod(), frmBM::ModStocat);
    EXPECT_TRUE(w->txtNrBM->isReadOnly());
    EXPECT_FALSE(w->buton(2)->isEnabled());

    // Saved again: the stored line is rewritten, the new one added.
    w->TabelBM->setTextMatrix(1, 7, "refacut");
    adauga(2, "M-0002");
    salveaza();
    EXPECT_EQ(randuri("TBTestare", "Numar = 2"), 2);
    EXPECT_EQ(randuri("TBTestare", "Numar = 2 AND Observatii = 'refacut'"), 1);
    salveaza();
    EXPECT_EQ(randuri("TBTestare", "Numar = 2"), 2) << "each line stored once";
}

TEST_F(FrmBMTest, TooLongTextsAndARefusedSaveAreToldBeforeAnythingIsWritten) {
    w->GenerareBM();
    adauga(1, "M-0001");
    // The order box takes 100 characters, its column 50; the range box any.
    const QString preaLung = QStringLiteral("Atentie: campul '%1 (linia 1)' nu poate avea lungime mai mare de %2 caractere!");
    // Each case is one character over its column's limit: 51 for 50, 256 for 255; the text is
    // restored after the refusal.
    const struct {
        int coloana;
        int lungime;
        QString mesaj;
    } cazuri[] = {{0, 51, preaLung.arg("Nr. comanda, Data, Client").arg(50)},
                  {3, 51, preaLung.arg("Domeniul de masurare").arg(50)},
                  {7, 256, preaLung.arg("Observatii").arg(255)}};
    for (const auto& c : cazuri) {
        const QString inainte = w->TabelBM->TextMatrix(1, c.coloana);
        w->TabelBM->setTextMatrix(1, c.coloana, QString(c.lungime, u'ț'));
        boxes().expect(c.mesaj);
        w->SalvareBM();
        EXPECT_EQ(boxes().shown().back().title, kEroare);
        w->TabelBM->setTextMatrix(1, c.coloana, inainte);
    }
    {
        // While the database file is held the save fails with a message naming the cause; leaving
        // the block releases the file.
        HeldDatabase held(file(QStringLiteral("tarv7.mdb")));
        boxes().expectContaining("Raportul nu a fost salvat:\r\nBaza de date este folosita in acest moment");
        w->SalvareBM();
        EXPECT_EQ(boxes().shown().back().title, QStringLiteral("Eroare operare..."));
    }
    // None of the refusals wrote a row, and the later save writes exactly one.
    EXPECT_EQ(randuri("TBTestare"), 0);
    salveaza();
    EXPECT_EQ(randuri("TBTestare"), 1);
}

TEST_F(FrmBMTest, EmptyNewReportIsMarkedStored) {
    w->GenerareBM();
    // An empty report writes no row yet is marked stored; a later line is saved under number 1.
    salveaza();
    EXPECT_EQ(randuri("TBTestare"), 0);
    EXPECT_EQ(w->Mod(), frmBM::ModStocat);
    adauga(1, "M-0001");
    salveaza();
    EXPECT_EQ(randuri("TBTestare", "Numar = 1"), 1);
}

TEST_F(FrmBMTest, QueriesShowTheFirstReportAndListTheOthers) {
    // Number 5 has S1, S3 and S4, number 7 has S2; S1 to S3 use method M1, S4 uses M2.
    linieRaport(5, "S1", "C1", "M1");
    linieRaport(7, "S2", "C1", "M1");
    linieRaport(5, "S3", "C2", "M1");
    linieRaport(5, "S4", "C3", "M2");

    // Picking a field only builds value tool 1003 with the distinct values, M1 and M2; no report
    // is loaded.
    w->InterogareBM("Metoda");
    EXPECT_FALSE(w->isLoaded());
    cb::Tool* valori = unealta("1003");
    ASSERT_NE(valori, nullptr);
    EXPECT_EQ(valori->name(), "Interogare1");
    EXPECT_EQ(valori->caption(), "Metoda");
    EXPECT_EQ(valori->toolTipText(), "Interogare BM dupa Metoda");
    EXPECT_EQ(valori->list(), (QStringList{"M1", "M2"}));
    cb::Band* bm = Bara::BandaDocument("BM");
    // The value tool goes just before tool 1002, the last on the BM band.
    EXPECT_EQ(bm->tools().item(bm->tools().count() - 2)->name(), "Interogare1");
    EXPECT_EQ(bm->tools().item(bm->tools().count() - 1)->id(), 1002);
    // A second field pick replaces the value tool instead of adding another one.
    w->InterogareBM("Serie");
    int cate = 0;
    for (int i = 0; i < bm->tools().count(); ++i) cate += bm->tools().item(i)->name() == "Interogare1";
    EXPECT_EQ(cate, 1) << "made again, not doubled";

    // Metoda = M1 matches S1 and S3 under number 5 and S2 under 7; the first report, 5, is shown
    // with rows 1 and 2 filled, so the first free row and the current row are both 3.
    w->InterogareBMDupa("Metoda", "M1");
    ASSERT_TRUE(w->isLoaded());
    EXPECT_EQ(InterogareDocument(DocumentInterogat::BM).CampInterogare, "Metoda");
    EXPECT_EQ(InterogareDocument(DocumentInterogat::BM).ValoareInterogare, "M1");
    EXPECT_EQ(w->txtNrBM->text(), "5");
    EXPECT_TRUE(w->txtNrBM->isReadOnly());
    EXPECT_EQ(w->TabelBM->TextMatrix(1, 2), "S1");
    EXPECT_EQ(w->TabelBM->TextMatrix(2, 2), "S3");
    EXPECT_EQ(w->PrimaLinieLibera(), 3);
    EXPECT_EQ(w->TabelBM->Row(), 3);
    EXPECT_EQ(w->dtp1->date(), QDate(2024, 2, 10));
    EXPECT_EQ(w->Mod(), frmBM::ModStocat);
    EXPECT_TRUE(w->buton(2)->isEnabled());
    // Tool 1002 lists one number per matching line, repeats kept: 5, 7, 5.
    EXPECT_EQ(unealta("1002")->list(), (QStringList{"5", "7", "5"}));
    EXPECT_TRUE(unealta("1002")->visible());

    // The third argument picks report 7 from the same query; tool 1002 is hidden but keeps its
    // list.
    w->InterogareBMDupa("Metoda", "M1", "7");
    EXPECT_EQ(w->txtNrBM->text(), "7");
    EXPECT_EQ(w->TabelBM->TextMatrix(1, 2), "S2");
    EXPECT_TRUE(w->TabelBM->TextMatrix(2, 2).isEmpty());
    EXPECT_FALSE(unealta("1002")->visible());
    EXPECT_EQ(unealta("1002")->list(), (QStringList{"5", "7", "5"}));

    // Numar = 5 brings S1, S3 and S4, three lines, so the first free row is 4.
    w->InterogareBMDupa("Numar", "5");
    EXPECT_EQ(w->PrimaLinieLibera(), 4);
    EXPECT_FALSE(unealta("1002")->visible());

    boxes().expect(kNimic);
    // No line has M9: an information box, the window closes, value tool 1003 is hidden and the
    // Tool band returns.
    w->InterogareBMDupa("Metoda", "M9");
    EXPECT_EQ(boxes().shown().back().icon(), vb::vbInformation);
    EXPECT_FALSE(w->isLoaded());
    EXPECT_FALSE(unealta("1003")->visible());
    EXPECT_TRUE(banda("Tool"));
    // The next field picked shows its value tool again.
    w->InterogareBM("Metoda");
    ASSERT_NE(unealta("1003"), nullptr);
    EXPECT_TRUE(unealta("1003")->visible());
    EXPECT_EQ(unealta("1003")->list(), (QStringList{"M1", "M2"}));
}

TEST_F(FrmBMTest, DeletingALineRunsTheQueryAgain) {
    // a is the NrCrt of the line with order text C1, used to check that this very row is deleted.
    const qint64 a = linieRaport(5, "S1", "C1");
    linieRaport(5, "S2", "");
    w->InterogareBMDupa("Numar", "5");
    // No order text: nothing happens.
    w->TabelBM->setRow(2);
    w->StergereLinieBM();
    // The order text edited since: no stored row, no message.
    w->TabelBM->setRow(1);
    w->TabelBM->setTextMatrix(1, 0, "C1 editat");
    w->StergereLinieBM();
    w->TabelBM->setTextMatrix(1, 0, "C1");
    const QString intrebare = QStringLiteral("Doriti stergerea din acest raport a aparatului avand seria 'S1'\r\n si "
                                             "comanda 'C1'?");
    // Answering No keeps both rows.
    boxes().expect(intrebare, vb::vbNo);
    w->StergereLinieBM();
    EXPECT_EQ(randuri("TBTestare"), 2);
    boxes().expect(intrebare, vb::vbYes);
    boxes().expect(QStringLiteral("Inregistrarea a fost stearsa!"));
    // After the delete the query runs again, so S2 moves up to row 1 and the header row is
    // rebuilt.
    w->StergereLinieBM();
    EXPECT_EQ(randuri("TBTestare", "NrCrt = " + QString::number(a)), 0);
    ASSERT_TRUE(w->isLoaded());
    EXPECT_EQ(w->TabelBM->TextMatrix(1, 2), "S2");
    EXPECT_EQ(w->TabelBM->TextMatrix(0, 1), "Denumire DMM");

    // The last line gone: the query finds nothing and the window closes.
    w->TabelBM->setTextMatrix(1, 0, "");
    // The remaining line gets order text C2 so its delete is asked for; the report is reloaded to
    // show it.
    db()->execute("UPDATE TBTestare SET Comanda = 'C2'");
    w->InterogareBMDupa("Numar", "5");
    w->TabelBM->setRow(1);
    boxes().expect(QStringLiteral("Doriti stergerea din acest raport a aparatului avand seria 'S2'\r\n si comanda "
                                  "'C2'?"),
                   vb::vbYes);
    boxes().expect(QStringLiteral("Inregistrarea a fost stearsa!"));
    // The query run after the delete finds nothing, so its message follows and the window closes.
    boxes().expect(kNimic);
    w->StergereLinieBM();
    EXPECT_FALSE(w->isLoaded());
}

TEST_F(FrmBMTest, AFullReportLoadsWithTheLastLineCurrent) {
    // 19 lines under number 8 fill rows 1 to 19.
    for (int i = 1; i <= 19; ++i) linieRaport(8, QStringLiteral("S%1").arg(i), QStringLiteral("C%1").arg(i));
    w->InterogareBMDupa("Numar", "8");
    ASSERT_TRUE(w->isLoaded());
    // The first free row equals the row count, 20, and the current row is the last line, 19.
    EXPECT_EQ(w->PrimaLinieLibera(), 20);
    EXPECT_EQ(w->TabelBM->Row(), 19);
    EXPECT_TRUE(w->txtInput->isVisible()) << "the last line's order text is edited";
    // With every row taken, adding on a line replaces its instrument.
    w->TabelBM->setTextMatrix(19, 7, "obs 19");
    // With no free row, adding on row 19 replaces its instrument and keeps C19 and the remarks.
    adauga(19, "M-0002");
    EXPECT_EQ(linie(19), (QStringList{"C19", "Manometru", "M-0002", "0-25 bar", "Comparare directa", "Admis",
                                      "Etalon E2", "obs 19", "2"}));
    // The save rewrites the stored row instead of adding one, so number 8 still has 19 rows.
    salveaza();
    EXPECT_EQ(randuri("TBTestare", "Numar = 8"), 19);
    EXPECT_EQ(randuri("TBTestare", "Numar = 8 AND Comanda = 'C19' AND Serie = 'M-0002' AND Observatii = 'obs 19'"), 1)
        << "the stored row takes the new instrument";
}
