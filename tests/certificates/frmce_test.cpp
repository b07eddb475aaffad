// The certificate window driven as a user drives it: a new certificate from
// the current instrument, saving, deleting, the searches through the
// command bar's certificate tools, and printing through the print dialogs.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QComboBox>

#include <iostream>

#include "certfixture.h"
#include "printcheck.h"
#include "certificates/frmce.h"
#include "shell/bars.h"
#include "shell/documentservices.h"
#include "shell/globals.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printstate.h"
#include "platform/printer/printerdevices.h"

namespace {

// The item texts of a combo box, in list order.
QStringList elemente(const QComboBox* c) {
    QStringList r;
    for (int i = 0; i < c->count(); ++i) r << c->itemText(i);
    return r;
}

// A tool of the active command bar, looked up by its key.
cb::Tool* unealta(const char* key) { return activeBar().tool(QString::fromLatin1(key)); }

// Whether the named band of the command bar is shown.
bool banda(const char* name) { return Bara::Banda(QString::fromLatin1(name))->visible(); }

// The names of the tools of child band "CE", in order.
QStringList bandaCE() {
    QStringList r;
    // Tools are read by index from 0 to count − 1 so that their order is checked too.
    cb::ToolList& t = Bara::BandaDocument(QStringLiteral("CE"))->tools();
    for (int i = 0; i < t.count(); ++i) r << t.item(i)->name();
    return r;
}

}  // namespace

class FrmCETest : public CertificateTest {
protected:
    // Points the document-service slots at the window's own methods, so tools that dispatch
    // through those services reach frmCE.
    void SetUp() override {
        CertificateTest::SetUp();
        FrmCESlots& s = documentServices().frmCE;
        s.GenerareCE = [] { frmCE::instance().GenerareCE(); };
        s.InterogareCE = [](const QString& f) { frmCE::instance().InterogareCE(f); };
        s.InterogareCEDupa = [](const QString& f, const QString& v, const QString& n) {
            frmCE::instance().InterogareCEDupa(f, v, n);
        };
    }
    void TearDown() override {
        // Replaces the services with default ones so that no later test calls into this window.
        documentServices() = DocumentServices{};
        CertificateTest::TearDown();
    }

    // Fills the boxes a save checks.
    void completare() {
        w().txtComanda->setText(QStringLiteral("Comanda 3"));
        w().txtConditii->setText(QStringLiteral("20 grade\r\n50% umiditate"));
        w().txtEtaloane->setText(QStringLiteral("Manometru etalon"));
        w().txtRezultate->setText(QStringLiteral("Conform"));
        w().txtIncertitudine->setText(QStringLiteral("0,1 bar"));
        w().txtResponsabil->setText(QStringLiteral("Popescu Ana"));
    }
    void salvare() {
        // The confirmation is answered Yes, and the success message is expected next, before the
        // button is triggered.
        boxes().expect(QStringLiteral("Sunteti sigur ca doriti salvarea acestui certificat?"), vb::vbYes);
        boxes().expect(QStringLiteral("Certificatul de etalonare a fost salvat!"));
        w().buton(QStringLiteral("Salvare"))->trigger();
    }
    // Chooses a field in the field list 1031.
    void camp(const char* nume) {
        cb::Tool* t = unealta("1031");
        // Picks the field by its position in the tool's list; a name that is not in the list gives
        // indexOf −1.
        t->choose(static_cast<int>(t->list().indexOf(QString::fromLatin1(nume))));
    }
    bool stergereActiva() { return w().buton(QStringLiteral("Stergere inregistrare"))->isEnabled(); }
};

TEST_F(FrmCETest, NewCertificateIsFilledFromTheCurrentInstrument) {
    // Two producer lookups are added so the producer list shows how the instrument's own producer
    // stands before them.
    lookup(QStringLiteral("TFirme constructoare"), QStringLiteral("Alfa"));
    lookup(QStringLiteral("TFirme constructoare"), QStringLiteral("Metrotest SA"));
    // Made visible first so that the check below shows that opening a new certificate hides the
    // number list.
    activeBar().tool(QStringLiteral("1032"))->setVisible(true);
    unealta("bCENou")->click();  // tool 1030 through the dispatcher

    frmCE& f = w();
    ASSERT_TRUE(f.isLoaded());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.txtNrCE->text(), QStringLiteral("1/2024"));
    EXPECT_EQ(f.dtp1->date(), QDate(2024, 1, 15));
    EXPECT_EQ(f.txtObiect->text(), QStringLiteral("Manometru 0-10 bar"));
    EXPECT_EQ(f.txtSerie->text(), QStringLiteral("M-0001"));
    EXPECT_EQ(f.PozLista, QStringLiteral("2.1.1"));
    EXPECT_EQ(f.cboProducator->currentText(), QStringLiteral("Metrotest SA"));
    EXPECT_EQ(f.cboProducator->currentIndex(), 0);
    // The instrument's producer comes first and is selected, then the lookup rows follow. So
    // "Metrotest SA" appears twice.
    EXPECT_EQ(elemente(f.cboProducator), (QStringList{"Metrotest SA", "Alfa", "Metrotest SA"}));
    EXPECT_EQ(f.cboBeneficiar->currentText(), QStringLiteral("Atelier mecanic"));
    EXPECT_EQ(f.cboMetoda->currentText(), QStringLiteral("Comparare directa"));
    EXPECT_EQ(f.cboNorma->currentText(), QStringLiteral("NML 3-01-2005"));
    EXPECT_EQ(f.txtEtaloane->text(), QStringLiteral("Manometru etalon 0-16 bar"));
    EXPECT_EQ(f.cboVerificator->currentText(), QStringLiteral("Ionescu Ion"));
    EXPECT_EQ(f.cboRezultatV->currentText(), QStringLiteral("Admis"));
    EXPECT_EQ(elemente(f.cboRezultatV), (QStringList{"Admis", "Respins"}));
    for (CasetaText* c : {f.txtComanda, f.txtConditii, f.txtRezultate, f.txtIncertitudine, f.txtResponsabil})
        EXPECT_EQ(c->text(), QStringLiteral("Introduceti")) << c->objectName().toStdString();
    EXPECT_EQ(f.txtPagini->text(), QStringLiteral("1"));
    EXPECT_FALSE(f.txtPagini->isEnabled());
    EXPECT_EQ(f.txtClient->text(), QStringLiteral("SC Metrologia SRL"));
    EXPECT_EQ(f.txtNrCE->maxLength(), 50);
    EXPECT_EQ(f.txtObiect->maxLength(), 100);
    // A max length of 0 means no limit; the typing test below fills this box past 5000 characters.
    EXPECT_EQ(f.txtRezultate->maxLength(), 0);
    EXPECT_TRUE(f.inregistrareNoua());
    EXPECT_FALSE(stergereActiva());
    EXPECT_FALSE(f.txtNrCE->locked());
    EXPECT_FALSE(unealta("1032")->visible());
    // While the window is open, the Tool, Selectie and Meniu bands are hidden.
    EXPECT_FALSE(banda("Tool"));
    EXPECT_FALSE(banda("Selectie"));
    EXPECT_FALSE(banda("Meniu"));

    // Asked again while open: typed values stay, the client box and the new mode come back.
    f.txtComanda->setText(QStringLiteral("scris"));
    f.dtp1->setDate(QDate(2024, 2, 2));
    f.txtClient->setText(QString());
    // A second GenerareCE keeps typed values, including the changed date, but fills the client box
    // again.
    f.GenerareCE();
    EXPECT_EQ(f.txtComanda->text(), QStringLiteral("scris"));
    EXPECT_EQ(f.dtp1->date(), QDate(2024, 2, 2));
    EXPECT_EQ(f.txtClient->text(), QStringLiteral("SC Metrologia SRL"));

    // Closing shows the bands again ("Data" only while its filter is on).
    FiltruDataActiv = -1;
    f.buton(QStringLiteral("Inchidere fereastra"))->trigger();
    EXPECT_FALSE(f.isLoaded());
    EXPECT_TRUE(banda("Tool"));
    EXPECT_TRUE(banda("Selectie"));
    EXPECT_TRUE(banda("Meniu"));
    EXPECT_TRUE(banda("Data"));
    EXPECT_FALSE(banda("Grup"));
}

TEST_F(FrmCETest, InstrumentWithoutLookupsOrNumberOpensWithEmptyBoxes) {
    auto d = db();
    // With no norm rows, the norm combo opens empty rather than failing.
    d->execute(QStringLiteral("DELETE FROM [TNorma verificare]"));  // a lookup table without rows
    d->execute(QStringLiteral("INSERT INTO TTipuri (Denumire, Poz_Lista) VALUES ('Balanta', '3.2.1')"));
    const qint64 tip = d->lastInsertId();
    // An instrument of a new type with no producer, no number and no valid date of last
    // verification.
    aparatCurent(aparat(tip, QStringLiteral("B-77"), QString(), QString(), QDate()));
    w().GenerareCE();
    EXPECT_EQ(w().txtNrCE->text(), QString());
    EXPECT_EQ(w().txtObiect->text(), QStringLiteral("Balanta "));
    EXPECT_EQ(w().dtp1->date(), QDate(2024, 3, 15));  // today, as no last verification reads as a date
    EXPECT_EQ(w().PozLista, QStringLiteral("3.2.1"));
    // Index −1: nothing is selected when the instrument gives no value.
    EXPECT_EQ(w().cboProducator->currentIndex(), -1);
    EXPECT_EQ(w().cboProducator->currentText(), QString());
    EXPECT_EQ(w().cboRezultatV->currentIndex(), -1);
    EXPECT_EQ(w().cboNorma->count(), 0);

    // Saving stops at the first check, with its message, and writes nothing.
    boxes().expect(QStringLiteral("Completati numarul!"));
    // The first check is the empty number. Its message uses the error title and icon, and no row
    // is written.
    w().SalvareCE();
    EXPECT_EQ(boxes().shown().back().title, QStringLiteral("Eroare operare..."));
    EXPECT_EQ(boxes().shown().back().icon(), vb::vbCritical);
    EXPECT_TRUE(coloana(QStringLiteral("Numar")).isEmpty());

    // Another register shown: nothing of its pane is taken for an instrument.
    w().Iesire();
    // With another register current, GenerareCE takes nothing from its pane: the series keeps the
    // placeholder and the list position stays empty.
    TabelCurent = QStringLiteral("TDepartamente");
    w().GenerareCE();
    EXPECT_EQ(w().txtSerie->text(), QStringLiteral("Introduceti"));
    EXPECT_EQ(w().PozLista, QString());
}

TEST_F(FrmCETest, SaveInsertsOnceThenUpdatesTheSameRow) {
    w().GenerareCE();
    completare();
    // "No" writes nothing.
    boxes().expect(QStringLiteral("Sunteti sigur ca doriti salvarea acestui certificat?"), vb::vbNo);
    // "No" stores nothing and keeps the window in new mode.
    w().SalvareCE();
    EXPECT_TRUE(coloana(QStringLiteral("Numar")).isEmpty());
    EXPECT_TRUE(w().inregistrareNoua());

    salvare();
    EXPECT_EQ(boxes().shown().back().title, QStringLiteral("Salvare Certificat Etalonare"));
    EXPECT_EQ(coloana(QStringLiteral("Numar")), QStringList{"1/2024"});
    EXPECT_EQ(coloana(QStringLiteral("Poz_Lista")), QStringList{"2.1.1"});
    EXPECT_EQ(coloana(QStringLiteral("Conditii")), QStringList{"20 grade\r\n50% umiditate"});
    // The date is stored as text in day.month.year form.
    EXPECT_EQ(coloana(QStringLiteral("Data")), QStringList{"15.01.2024"});
    EXPECT_FALSE(w().inregistrareNoua());
    EXPECT_TRUE(stergereActiva());
    // After the first save the certificate leaves new mode and deletion is enabled, but its number
    // is not locked as a loaded one's is.
    EXPECT_FALSE(w().txtNrCE->locked());

    w().txtRezultate->setText(QStringLiteral("Conform, eroare 0,2%"));
    // A second save updates the row it inserted: still one "1/2024", with the new results.
    salvare();
    EXPECT_EQ(coloana(QStringLiteral("Numar")), QStringList{"1/2024"});
    EXPECT_EQ(coloana(QStringLiteral("Rezultate")), QStringList{"Conform, eroare 0,2%"});

    // A new certificate with a number already stored, in another letter case, is refused.
    w().GenerareCE();
    w().txtNrCE->setText(QStringLiteral("1/2024"));
    boxes().expect(QStringLiteral("Sunteti sigur ca doriti salvarea acestui certificat?"), vb::vbYes);
    boxes().expect(QStringLiteral("Acest numar/an Certificat Etalonare exista deja!"));
    // In new mode a number already stored is refused with the "Atentie..." title. Nothing is
    // written and new mode stays.
    w().SalvareCE();
    EXPECT_EQ(boxes().shown().back().title, QStringLiteral("Atentie..."));
    EXPECT_TRUE(w().inregistrareNoua());
    EXPECT_EQ(coloana(QStringLiteral("Numar")).size(), 1);
}

TEST_F(FrmCETest, SearchThroughTheToolsShowsTheStoredCertificate) {
    certificat(QStringLiteral("12/2006"), QStringLiteral("Balanta"), QDate(2006, 3, 15), QStringLiteral("B-77"));
    certificat(QStringLiteral("13/2006"), QStringLiteral("Balanta"), QDate(2006, 3, 16), QStringLiteral("B-78"));
    certificat(QStringLiteral("14/2006"), QStringLiteral("Manometru"), QDate(2006, 4, 1));

    // Choosing a field only sets up the value tool; no window opens.
    camp("Obiect");
    cb::Tool* valoare = unealta("1033");
    ASSERT_TRUE(valoare);
    EXPECT_EQ(valoare->caption(), QStringLiteral("Obiect"));
    EXPECT_EQ(valoare->toolTipText(), QStringLiteral("Interogare CE dupa Obiect"));
    EXPECT_EQ(valoare->description(), QStringLiteral("Interogare CE dupa Obiect"));
    QStringList lista = valoare->list();
    lista.sort();
    // The value list holds each stored value once, even though two certificates share "Balanta".
    EXPECT_EQ(lista, (QStringList{"Balanta", "Manometru"}));
    EXPECT_EQ(bandaCE(), (QStringList{"bCENou", "Interogare", "Interogare1", "Interogare2"}));
    EXPECT_FALSE(w().isLoaded());

    // A second field replaces the value tool.
    camp("Data");
    // The CE band keeps its four tools: the value tool for the new field takes the old one's
    // place.
    EXPECT_EQ(bandaCE(), (QStringList{"bCENou", "Interogare", "Interogare1", "Interogare2"}));
    lista = unealta("1033")->list();
    lista.sort();
    // Dates are offered in day-month-year form.
    EXPECT_EQ(lista, (QStringList{"01-04-2006", "15-03-2006", "16-03-2006"}));

    camp("Obiect");
    // Entering a value runs the search and opens the first match in view mode.
    unealta("1033")->enterText(QStringLiteral("Balanta"));
    frmCE& f = w();
    ASSERT_TRUE(f.isLoaded());
    // The query's field and value are kept for the CE document.
    EXPECT_EQ(InterogareDocument(DocumentInterogat::CE).CampInterogare, QStringLiteral("Obiect"));
    EXPECT_EQ(InterogareDocument(DocumentInterogat::CE).ValoareInterogare, QStringLiteral("Balanta"));
    EXPECT_EQ(f.txtNrCE->text(), QStringLiteral("12/2006"));
    EXPECT_EQ(f.dtp1->date(), QDate(2006, 3, 15));
    EXPECT_EQ(f.txtComanda->text(), QStringLiteral("C-1"));
    EXPECT_EQ(f.cboVerificator->currentText(), QStringLiteral("Ionescu Ion"));
    EXPECT_EQ(f.cboProducator->currentIndex(), -1);
    // A loaded certificate has its number locked, deletion on, and mode " ".
    EXPECT_TRUE(f.txtNrCE->locked());
    EXPECT_TRUE(stergereActiva());
    EXPECT_FALSE(f.inregistrareNoua());
    EXPECT_EQ(f.modInregistrare(), QStringLiteral(" "));
    EXPECT_EQ(f.txtClient->text(), QStringLiteral("SC Metrologia SRL"));
    EXPECT_EQ(f.PozLista, QStringLiteral("2.1.1"));  // the instrument's, not the certificate's
    cb::Tool* numere = unealta("1032");
    // The number list holds every match and is shown because there are several.
    EXPECT_EQ(numere->list(), (QStringList{"12/2006", "13/2006"}));
    EXPECT_TRUE(numere->visible());

    // The other number of the list repeats the search with it.
    f.Iesire();
    // Choosing the list's second number repeats the search with it; the list itself is unchanged.
    numere->choose(1);
    ASSERT_TRUE(w().isLoaded());
    EXPECT_EQ(w().txtNrCE->text(), QStringLiteral("13/2006"));
    EXPECT_EQ(w().txtSerie->text(), QStringLiteral("B-78"));
    EXPECT_EQ(numere->list(), (QStringList{"12/2006", "13/2006"}));

    // A save of the loaded certificate rewrites its own row only, keeping its list position.
    completare();
    w().txtRezultate->setText(QStringLiteral("Reetalonat"));
    salvare();
    // Only the second row, the loaded 13/2006, changes. Every row keeps its stored list position
    // 9.9.
    EXPECT_EQ(coloana(QStringLiteral("Rezultate")), (QStringList{"", "Reetalonat", ""}));
    EXPECT_EQ(coloana(QStringLiteral("Poz_Lista")), (QStringList{"9.9", "9.9", "9.9"}));
    w().Iesire();

    // One certificate found: its number listed, the list hidden.
    camp("Numar");
    unealta("1033")->enterText(QStringLiteral("14/2006"));
    EXPECT_EQ(w().txtObiect->text(), QStringLiteral("Manometru"));
    // With a single match, the list holds its number but stays hidden.
    EXPECT_EQ(numere->list(), QStringList{"14/2006"});
    EXPECT_FALSE(numere->visible());
    w().Iesire();

    // Nothing found: the information message; the number list keeps what it had.
    camp("Obiect");
    boxes().expect(QStringLiteral("Nu exista inregistrari care sa satisfaca aceasta conditie!"));
    // No match shows the information message under the application title and opens no window.
    unealta("1033")->enterText(QStringLiteral("Termometru"));
    EXPECT_EQ(boxes().shown().back().icon(), vb::vbInformation);
    EXPECT_EQ(boxes().shown().back().title, vb::AppTitle);
    EXPECT_FALSE(w().isLoaded());
    // The list and the stored query keep the last search that found something.
    EXPECT_EQ(numere->list(), QStringList{"14/2006"});
    // The query stays the one whose numbers the list holds.
    EXPECT_EQ(InterogareDocument(DocumentInterogat::CE).CampInterogare, QStringLiteral("Numar"));
    EXPECT_EQ(InterogareDocument(DocumentInterogat::CE).ValoareInterogare, QStringLiteral("14/2006"));
}

TEST_F(FrmCETest, DeleteAsksRemovesTheRowAndClosesTheWindow) {
    certificat(QStringLiteral("12/2006"), QStringLiteral("Balanta"), QDate(2006, 3, 15), QStringLiteral("B-77"));
    certificat(QStringLiteral("13/2006"), QStringLiteral("Balanta"), QDate(2006, 3, 16), QStringLiteral("B-77"));

    // "No" closes the window and keeps the row.
    w().InterogareCEDupa(QStringLiteral("Obiect"), QStringLiteral("Balanta"));
    // The question names the series of the shown certificate.
    boxes().expect(QStringLiteral("Doriti stergerea certificatului pentru aparatul cu seria 'B-77'?"), vb::vbNo);
    // Answering "No" still closes the window; both rows stay.
    w().buton(QStringLiteral("Stergere inregistrare"))->trigger();
    EXPECT_FALSE(w().isLoaded());
    EXPECT_EQ(coloana(QStringLiteral("Numar")).size(), 2);

    // Chosen so the value tool is shown; the checks below prove that deletion hides it again.
    camp("Obiect");
    w().InterogareCEDupa(QStringLiteral("Obiect"), QStringLiteral("Balanta"));
    // Two matches, so the number list is shown before the deletion.
    EXPECT_TRUE(unealta("1032")->visible());
    boxes().expect(QStringLiteral("Doriti stergerea certificatului pentru aparatul cu seria 'B-77'?"), vb::vbYes);
    boxes().expect(QStringLiteral("Inregistrarea a fost stearsa!"));
    w().StergereCE();
    EXPECT_EQ(boxes().shown().back().title, QStringLiteral("Stergere certificat"));
    // Only the shown certificate, the first match 12/2006, is removed.
    EXPECT_EQ(coloana(QStringLiteral("Numar")), QStringList{"13/2006"});
    EXPECT_FALSE(w().isLoaded());
    // After a deletion the number and value tools are hidden and the Tool band is shown again.
    EXPECT_FALSE(unealta("1032")->visible());
    EXPECT_FALSE(unealta("1033")->visible());
    EXPECT_TRUE(banda("Tool"));

    // A certificate not found (its series changed): no question, the window closes.
    w().InterogareCEDupa(QStringLiteral("Numar"), QStringLiteral("13/2006"));
    // With the series changed, no stored row matches. No question is asked (none is expected), the
    // window closes and the row stays.
    w().txtSerie->setText(QStringLiteral("alta"));
    w().StergereCE();
    EXPECT_FALSE(w().isLoaded());
    EXPECT_EQ(coloana(QStringLiteral("Numar")), QStringList{"13/2006"});

    // An empty number box: nothing at all.
    w().GenerareCE();
    w().txtNrCE->setText(QString());
    // With an empty number nothing is asked or deleted, and the window stays open.
    w().StergereCE();
    EXPECT_TRUE(w().isLoaded());
}

TEST_F(FrmCETest, DeleteRemovesTheCertificateShownOfSeveralWithItsNumberAndSeries) {
    // One number for one instrument in two years: a search shows the later one.
    certificat(QStringLiteral("9"), QStringLiteral("Balanta"), QDate(2023, 5, 5), QStringLiteral("B-77"));
    certificat(QStringLiteral("9"), QStringLiteral("Balanta"), QDate(2024, 5, 5), QStringLiteral("B-77"));
    // Both rows share number and series; the search shows the 2024 one.
    w().InterogareCEDupa(QStringLiteral("Numar"), QStringLiteral("9"));
    ASSERT_EQ(w().dtp1->date(), QDate(2024, 5, 5));
    boxes().expect(QStringLiteral("Doriti stergerea certificatului pentru aparatul cu seria 'B-77'?"), vb::vbYes);
    boxes().expect(QStringLiteral("Inregistrarea a fost stearsa!"));
    w().StergereCE();
    // Only the shown 2024 certificate is removed.
    EXPECT_EQ(coloana(QStringLiteral("Data")), QStringList{"05.05.2023"});

    // A new certificate asked for over a stored one: new mode, delete off, number open, boxes kept.
    w().InterogareCEDupa(QStringLiteral("Numar"), QStringLiteral("9"));
    ASSERT_TRUE(w().txtNrCE->locked());
    // Over a loaded certificate, GenerareCE turns to new mode: deletion off, number unlocked,
    // every box kept, including number and date.
    w().GenerareCE();
    EXPECT_TRUE(w().inregistrareNoua());
    EXPECT_FALSE(stergereActiva());
    EXPECT_FALSE(w().txtNrCE->locked());
    EXPECT_EQ(w().txtNrCE->text(), QStringLiteral("9"));
    EXPECT_EQ(w().dtp1->date(), QDate(2023, 5, 5));
    // Saved now, it is a new certificate: the number stored already is refused.
    completare();
    boxes().expect(QStringLiteral("Sunteti sigur ca doriti salvarea acestui certificat?"), vb::vbYes);
    boxes().expect(QStringLiteral("Acest numar/an Certificat Etalonare exista deja!"));
    // Saved as new, the stored number is refused, and the single row keeps its order "C-1".
    w().SalvareCE();
    EXPECT_EQ(coloana(QStringLiteral("Comanda")), QStringList{"C-1"});
}

// Printed or not, once the printer is chosen: the printer current before
// comes back and the chosen one has its orientation and font again.
TEST_F(FrmCETest, ThePrinterIsGivenBackOnEveryWayOut) {
    // Two printers, with "Implicit" current, so the test can see the current printer come back
    // after the recorder is chosen.
    auto implicit = std::make_shared<RecordingPrinter>(QStringLiteral("Implicit"));
    Printers::install({implicit, recorder}, 0);
    w().GenerareCE();
    completare();
    // Run once leaving the page range and once printing every page. Each way must give back the
    // same state.
    for (const bool tiparit : {false, true}) {
        SCOPED_TRACE(tiparit ? "printed" : "page range left");
        recorder->clear();
        // Reset on each pass to landscape Arial 9 bold, which is different from the portrait
        // Courier the certificate prints with.
        recorder->settings = PrinterDevice::Settings{vb::vbPRORLandscape, FontSpec{QStringLiteral("Arial"), 9, true}};
        PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
        if (tiparit) PrintAnswers::allPages();
        else PrintAnswers::leavePages();
        w().TiparireCE();
        EXPECT_EQ(recorder->documents().size(), tiparit ? 1u : 0u);
        EXPECT_EQ(Printer().deviceName(), QStringLiteral("Implicit"));
        // Afterwards the recorder's own orientation and font are restored as well.
        EXPECT_EQ(recorder->settings.orientation, vb::vbPRORLandscape);
        EXPECT_EQ(recorder->settings.font, (FontSpec{QStringLiteral("Arial"), 9, true}));
    }
}

TEST_F(FrmCETest, PrintWritesThePageCountAndDrawsThroughTheDialogs) {
    w().GenerareCE();
    completare();
    w().txtNota->setText(QStringLiteral("schimbat"));

    // The printer choice cancelled: nothing changes.
    PrintAnswers::cancelPrinter();
    w().buton(QStringLiteral("Tiparire"))->trigger();
    EXPECT_TRUE(recorder->documents().empty());
    EXPECT_EQ(w().txtNota->text(), QStringLiteral("schimbat"));

    // Left at the page range: the count is written, nothing printed.
    QStringList rez;
    for (int i = 1; i <= 30; ++i) rez << QStringLiteral("R%1").arg(i);
    // Thirty result lines push the certificate onto two pages.
    w().txtRezultate->setText(rez.join(QStringLiteral("\r\n")));
    PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
    PrintAnswers::leavePages();
    w().TiparireCE();
    EXPECT_TRUE(recorder->documents().empty());
    // Leaving at the page range still writes the page count and resets the note and information to
    // their standard texts. The global NumarPagini is set too.
    EXPECT_EQ(w().txtPagini->text(), QStringLiteral("2"));
    EXPECT_EQ(w().txtNota->text(), ce::TextNota);
    EXPECT_EQ(w().txtInformatii->text(), ce::TextInformatii);
    EXPECT_EQ(NumarPagini, 2);

    PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
    PrintAnswers::allPages();
    w().TiparireCE();
    ASSERT_EQ(recorder->documents().size(), 1u);
    const PrintedDocument& doc = recorder->last();
    ASSERT_EQ(doc.pages.size(), 2u);
    // The pages print portrait, even though Printer settings elsewhere may differ.
    EXPECT_EQ(doc.pages[0].orientation, vb::vbPRORPortrait);
    EXPECT_TRUE(doc.pages[0].find(QStringLiteral("Nr. 1/2024 / 15.01.2024")));
    EXPECT_TRUE(doc.pages[0].find(QStringLiteral("Manometru 0-10 bar")));
    EXPECT_TRUE(doc.pages[1].find(QStringLiteral("QM-7.6-04-8")));
    EXPECT_TRUE(doc.pages[1].find(QStringLiteral("Pagina: 2/2")));
    EXPECT_TRUE(doc.pages[1].find(QStringLiteral("Popescu Ana")));
    EXPECT_EQ(doc.pages[0].texts.front().font.name, QStringLiteral("Courier New"));
    // After printing, AsezarePagina is 0 and the first entry of AntetTiparire is empty.
    EXPECT_EQ(AsezarePagina, 0);
    EXPECT_EQ(AntetTiparire[0], QString());

    // Only page 2: one sheet with the last-page frame.
    PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
    // Printing page 2 alone gives one sheet with the last page's frame, so it carries the
    // signatures.
    PrintAnswers::pages(2, 2);
    w().TiparireCE();
    ASSERT_EQ(recorder->documents().size(), 2u);
    ASSERT_EQ(recorder->last().pages.size(), 1u);
    EXPECT_TRUE(recorder->last().pages[0].find(QStringLiteral("Metrolog verificator")));

    // The count printed is saved with the certificate.
    salvare();
    // The page count written by printing is stored with the certificate.
    EXPECT_EQ(coloana(QStringLiteral("Pagini")), QStringList{"2"});
}

namespace {
// Sends a key press with its text to the widget at once, as typing would.
void tasta(QWidget* w, Qt::Key key, const QString& text) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &e);
}
}  // namespace

TEST_F(FrmCETest, TypingStopsAtTheColumnSizeWithoutCuttingTextsTheProgramSets) {
    w().GenerareCE();
    CasetaText* nr = w().txtNrCE;
    ASSERT_EQ(nr->maxLength(), 50);
    // Set by the program, text is kept past the limit: the limit applies to typing only.
    nr->setText(QString(60, QLatin1Char('n')));  // as a stored or pre-filled text may be
    EXPECT_EQ(nr->text().size(), 60);
    tasta(nr, Qt::Key_A, QStringLiteral("a"));
    // At 60 characters, over the limit of 50, a typed key adds nothing.
    EXPECT_EQ(nr->text(), QString(60, QLatin1Char('n')));
    nr->setText(QString(49, QLatin1Char('n')));
    tasta(nr, Qt::Key_A, QStringLiteral("a"));
    tasta(nr, Qt::Key_B, QStringLiteral("b"));
    // From 49 characters, only the first key fits.
    EXPECT_EQ(nr->text().size(), 50);
    EXPECT_EQ(nr->text().count(QLatin1Char('a')), 1);
    tasta(nr, Qt::Key_Return, QString());
    // Return adds no line end in a one-line box.
    EXPECT_FALSE(nr->text().contains(QLatin1Char('\r')));  // one line

    // A multi-line box takes a line end as CR LF, two characters of its column.
    CasetaText* serie = w().txtSerie;
    serie->setText(QString(48, QLatin1Char('s')));
    tasta(serie, Qt::Key_Return, QString());
    // Return inserts CR LF where the cursor is, at the start here: 48 + 2 = 50 characters.
    EXPECT_EQ(serie->text(), QStringLiteral("\r\n") + QString(48, QLatin1Char('s')));
    tasta(serie, Qt::Key_Return, QString());
    // A second Return would need two more characters, so it adds nothing.
    EXPECT_EQ(serie->text().size(), 50);
    // A box without a declared size takes anything.
    w().txtRezultate->setText(QString(5000, QLatin1Char('r')));
    tasta(w().txtRezultate, Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(w().txtRezultate->text().size(), 5001);
}

TEST_F(FrmCETest, ADatabaseThatCannotBeOpenedIsReportedOnceAndNothingIsLost) {
    // The message a missing database gives, which the window is expected to show.
    const QString lipsa = dao::Error(QString(), dao::Error::Kind::Missing).message();
    // Renaming the file makes the database missing.
    ASSERT_TRUE(QFile::rename(file(QStringLiteral("tarv7.mdb")), file(QStringLiteral("tarv7.bak"))));
    // One box, and no certificate opens on empty lists.
    boxes().expect(lipsa);
    w().GenerareCE();
    // Exactly one box is shown, with the file name in its details.
    ASSERT_EQ(boxes().shown().size(), 1u);
    EXPECT_EQ(boxes().shown().back().title, QStringLiteral("Eroare operare..."));
    EXPECT_TRUE(boxes().shown().back().details.contains(QStringLiteral("tarv7.mdb")));
    // No certificate opens on lists that could not be read.
    EXPECT_FALSE(w().isLoaded());
    EXPECT_FALSE(w().isVisible());

    // A certificate filled in while the database was there, saved once it is gone.
    ASSERT_TRUE(QFile::rename(file(QStringLiteral("tarv7.bak")), file(QStringLiteral("tarv7.mdb"))));
    w().GenerareCE();
    ASSERT_TRUE(w().isLoaded());
    completare();
    ASSERT_TRUE(QFile::rename(file(QStringLiteral("tarv7.mdb")), file(QStringLiteral("tarv7.bak"))));
    boxes().expect(QStringLiteral("Sunteti sigur ca doriti salvarea acestui certificat?"), vb::vbYes);
    // A save that fails reports the database message after the fixed text.
    boxes().expect(QStringLiteral("Certificatul nu a fost salvat:\r\n") + lipsa);
    w().SalvareCE();
    EXPECT_TRUE(w().inregistrareNoua());
    EXPECT_FALSE(stergereActiva());
    // The failure leaves the window in new mode with deletion off, and no busy cursor stays set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    ASSERT_TRUE(QFile::rename(file(QStringLiteral("tarv7.bak")), file(QStringLiteral("tarv7.mdb"))));
    salvare();
    // With the file back, the same boxes save as one row.
    EXPECT_EQ(coloana(QStringLiteral("Numar")), QStringList{"1/2024"});
}

// Every box at the size the database holds (the unbounded ones long enough to
// run over pages), in wide letters with the Romanian ones and apostrophes:
// every value prints whole, on the sheet, off the other texts.
TEST_F(FrmCETest, LongTextsPrintWholeOnTheSheet) {
    // Each text is built with TextLung at the stated length from the given letter. The lengths are
    // each column's size, with 600 and 3000 for the unbounded boxes.
    const auto L = [](int n, char semn) { return TextLung(n, QLatin1Char(semn)); };
    const QString producator = L(50, 'A'), beneficiar = L(50, 'B'), metoda = L(50, 'C'), norma = L(50, 'D'),
                  verificator = L(50, 'E');
    lookup(QStringLiteral("TFirme constructoare"), producator);
    lookup(QStringLiteral("TUtilizatori"), beneficiar);
    lookup(QStringLiteral("TMetoda verificare"), metoda);
    lookup(QStringLiteral("TNorma verificare"), norma);
    lookup(QStringLiteral("TVerificatori"), verificator);
    // The document code printed in the footer, 30 characters long here.
    CoduriDocumente[1] = L(30, 'Z');
    w().GenerareCE();
    completare();
    const auto alege = [](QComboBox* c, const QString& t) {
        const int i = c->findText(t);
        // An ASSERT inside this lambda ends only the lambda, not the test.
        ASSERT_GE(i, 0) << t.toStdString();
        c->setCurrentIndex(i);
    };
    alege(w().cboProducator, producator);
    alege(w().cboBeneficiar, beneficiar);
    alege(w().cboMetoda, metoda);
    alege(w().cboNorma, norma);
    alege(w().cboVerificator, verificator);
    const QString obiect = L(100, 'F'), serie = L(50, 'G'), comanda = L(50, 'H'), conditii = L(600, 'I'),
                  etaloane = L(600, 'J'), rezultate = L(3000, 'K'), incertitudine = L(600, 'M'), numar = L(50, 'N'),
                  responsabil = L(50, 'O');
    w().txtObiect->setText(obiect);
    w().txtSerie->setText(serie);
    w().txtComanda->setText(comanda);
    w().txtConditii->setText(conditii);
    w().txtEtaloane->setText(etaloane);
    w().txtRezultate->setText(rezultate);
    w().txtIncertitudine->setText(incertitudine);
    w().txtNrCE->setText(numar);
    w().txtResponsabil->setText(responsabil);
    PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
    PrintAnswers::allPages();
    w().TiparireCE();
    ASSERT_EQ(recorder->documents().size(), 1u);
    const PrintedDocument& doc = recorder->last();
    // The layout check is named "certificat".
    VerificareAsezare(doc, QStringLiteral("certificat"));
    // Every value once, whole, in the values' column across the pages (a
    // section longer than a page runs on over the next ones).
    QString tot;
    // Texts in the values' column at x 85 are joined over all pages, so a section split across
    // pages reads back whole.
    for (const PrintedPage& p : doc.pages)
        for (const PrintedText& t : p.texts)
            if (std::abs(t.pos.x() - 85) < 0.01) tot += t.text;
    // Blanks are removed from both sides, as the wrap drops the blank it breaks at.
    tot.remove(QLatin1Char(' '));
    for (QString v : {producator, beneficiar, metoda, norma, obiect, serie, comanda, conditii, etaloane, rezultate,
                      incertitudine})
        EXPECT_EQ(tot.count(v.remove(QLatin1Char(' '))), 1) << v.left(20).toStdString();
    const PrintedPage& ultima = doc.pages.back();
    // The signature names and the code must print whole on the last page, and the number on the
    // first.
    for (const QString& v : {verificator, responsabil, CoduriDocumente[1]}) EXPECT_TRUE(TiparitIntreg(ultima, v));
    EXPECT_TRUE(TiparitIntreg(doc.pages[0], numar));
    // Writes the page count to standard output.
    std::cout << "certificate: " << doc.pages.size() << " pages\n";
}
