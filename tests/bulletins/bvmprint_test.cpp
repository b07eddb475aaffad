// The printed bulletin on the recording printer: the page, the table's rules
// and rows, the footer's columns, pagination and the print state left behind.
#include <QApplication>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>

#include <cmath>
#include <iostream>

#include "bulletins/bvmprint.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/basic.h"
#include "bvmfixture.h"
#include "printcheck.h"
#include "shell/globals.h"
#include "platform/printer/printer.h"
#include "platform/printer/printerdevices.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printstate.h"
#include "shell/settingsfiles.h"

namespace {

// Fixture over BulletinTest that puts a recording printer in front of printing, so each test can
// read back the documents, pages, texts and lines a print produced instead of sending them to a
// device.
class BulletinPrintTest : public BulletinTest {
protected:
    // The base SetUp runs first so the bulletin window and database exist; printing is then
    // prepared with the recorder and a PDF device, and the recorder's name "Recorder" is what the
    // queued printer answers pick.
    void SetUp() override {
        BulletinTest::SetUp();
        recorder = std::make_shared<RecordingPrinter>(QStringLiteral("Recorder"));
        pregatireTiparire({recorder, std::make_shared<PdfPrinterDevice>()});
    }
    // Printing is wound up before the base TearDown, the reverse of SetUp's order, so nothing
    // printed outlives the window and database it came from.
    void TearDown() override {
        incheiereTiparire();
        BulletinTest::TearDown();
    }
    // Shared with the printing layer; tests read documents() and last() from it and call clear()
    // between prints so each count starts from zero.
    std::shared_ptr<RecordingPrinter> recorder;
};

// Every expected y below is a whole multiple of this step: the header rows sit at 2h to 5h, the
// table starts under them, and the footer rows sit at 39h to 44h.
constexpr double h = 3.0;  // Courier New 8: one line

}  // namespace

TEST_F(BulletinPrintTest, OneLineBulletinOnOnePage) {
    // Header slot 4 comes out on the fifth line (5h), so slot n prints at (n + 1) * h; slots 0 and
    // 1 are rewritten by the print itself, as the checks at the end show.
    AntetTiparire[4] = QStringLiteral("Linia cinci");
    alege(1);
    w->GenerareBVM();
    w->txtNrBVM->setText("7");
    w->txtSef->setText("Vasile Sef");
    PrintAnswers::choosePrinter("Recorder");
    PrintAnswers::allPages();
    // The print goes through the toolbar button, which uses up the two queued answers in order:
    // the printer first, then the page range.
    w->Toolbar1_ButtonClick("Tiparire");
    ASSERT_EQ(recorder->documents().size(), 1u);
    const PrintedDocument& doc = recorder->last();
    ASSERT_EQ(doc.pages.size(), 1u);
    const PrintedPage& p = doc.pages[0];
    EXPECT_EQ(p.orientation, vb::vbPRORPortrait);
    // The first line holds no text or only an empty one, which matches header slot 0 being left
    // empty after the print.
    EXPECT_TRUE(p.at(1 * h).empty() || p.at(1 * h)[0]->text.isEmpty());
    const std::pair<QString, QPointF> texte[] = {
        {"Unitatea emitenta: SC Metrolab SA", {5, 2 * h}},
        {"Laboratorul de metrologie: Laborator presiune", {5, 3 * h}},
        {"Autorizatia de functionare nr.: 123/2024", {5, 4 * h}},
        {"Linia cinci", {5, 5 * h}},
        {"BULETIN DE VERIFICARE METROLOGICA", {75, 6 * h}},
        {"Nr. 7", {75, 8 * h}},
        {"Data: 15.03.2024", {115, 8 * h}},
        {"Mijloacele de masurare apartinand: Productie; Atelier mecanic", {5, 10 * h}},
        {"(unitatea economica", {85, 11 * h}},
        {"Manometru; M-0001; 0-10 bar; ", {5, 15 * h}},  // under a caption row of three lines
        {"1,6; Metrotest SA", {5, 16 * h}},
        {"Pagina 1/1", {0, 44 * h}},
    };
    for (const auto& [t, pos] : texte) {
        const PrintedText* x = p.find(t);
        ASSERT_TRUE(x) << t.toStdString();
        // An expected x of 0 means only y is checked; the page counter is the only entry that uses
        // it.
        if (pos.x() > 0) {
            EXPECT_NEAR(x->pos.x(), pos.x(), 0.01) << t.toStdString();
        }
        EXPECT_NEAR(x->pos.y(), pos.y(), 0.01) << t.toStdString();
    }
    // The owner's captions keep inside the table's right rule, 1 mm from it,
    // in their order, a blank apart.
    double regula = 0;
    // A line is vertical when its ends share an x within 0.001; the greatest such x is the table's
    // right rule.
    for (const PrintedLine& l : p.lines)
        if (std::abs(l.from.x() - l.to.x()) < 0.001) regula = std::max(regula, l.from.x());
    const FontSpec curier{"Courier New", 8};
    const PrintedText* adresa = p.find("adresa");
    const PrintedText* telefon = p.find("telefon)");
    ASSERT_TRUE(adresa && telefon);
    // The caption's right end is its x plus its Courier New 8 width, and it has to land 1 unit
    // left of the rule, within 0.01.
    EXPECT_NEAR(telefon->pos.x() + TextMetrics::width(curier, "telefon)"), regula - 1, 0.01);
    // Each caption's end plus one blank may not pass the next caption's start, so the three keep
    // their order with at least a blank between them; 0.01 absorbs rounding.
    EXPECT_LE(p.find("(unitatea economica")->pos.x() + TextMetrics::width(curier, "(unitatea economica "), adresa->pos.x() + 0.01);
    EXPECT_LE(adresa->pos.x() + TextMetrics::width(curier, "adresa "), telefon->pos.x() + 0.01);
    EXPECT_TRUE(p.find("BULETIN DE VERIFICARE METROLOGICA")->font.bold);
    EXPECT_EQ(p.find("BULETIN DE VERIFICARE METROLOGICA")->font.size, 12);
    EXPECT_TRUE(p.find("Rezultatul")->font.bold);
    EXPECT_FALSE(p.find("Admis")->font.bold);
    // find matches a whole text only, since "Pagina 1/1" is on the page yet finding "1" fails; so
    // no cell prints the quantity's lone "1".
    EXPECT_FALSE(p.find("1"));  // the quantity column is never printed
    // Three horizontal rules: the caption row, the line, the bottom.
    int orizontale = 0;
    // A line is horizontal when its ends share a y within 0.001; every one of them must start at x
    // = 4, the table's left edge.
    for (const PrintedLine& l : p.lines)
        if (std::abs(l.from.y() - l.to.y()) < 0.001) {
            ++orizontale;
            EXPECT_NEAR(l.from.x(), 4, 0.01);
        }
    EXPECT_EQ(orizontale, 3);
    // The footer: its right column begins at the 52nd character.
    const auto subsol = p.at(39 * h);
    ASSERT_EQ(subsol.size(), 1u);
    EXPECT_EQ(subsol[0]->text, QString("TOTAL GENERAL: 100").leftJustified(51) +
                                   "Prezentul BULETIN DE VERIFICARE, impreuna cu mijloacele de");
    // A continuation row has nothing on the left: 51 blanks, then the right column.
    EXPECT_EQ(p.at(40 * h)[0]->text, QString(51, ' ') + "masurare verificate, au fost predate reprezentantului");
    EXPECT_EQ(p.at(42 * h)[0]->text, QString("Sef laborator: Vasile Sef").leftJustified(51) + "Introduceti");
    EXPECT_EQ(p.at(43 * h)[0]->text, QString("Verificator metrolog: Ionescu Ion").leftJustified(51) + "Data: 15.03.2024");

    // The print leaves its state in these globals: header slot 0 empty, slot 1 the issuing-unit
    // line, AsezarePagina 2 and TiparireConfirmata -1. A declined page range leaves other values,
    // as the next test shows.
    EXPECT_EQ(AntetTiparire[0], "");
    EXPECT_EQ(AntetTiparire[1], "Unitatea emitenta: SC Metrolab SA");
    EXPECT_EQ(AsezarePagina, 2);
    EXPECT_EQ(TiparireConfirmata, -1);
}

// Checks the layout function alone: rows are split into pages in order, and no page is left empty
// or made too long.
TEST_F(BulletinPrintTest, EveryLineOnExactlyOnePageInOrder) {
    QList<QStringList> tabel{{"Nr.", "Denumire\r\nserie\r\nclasa", "NML", "Etalon", "Rez", "Val", "Cost"}};
    for (int i = 1; i <= 70; ++i)
        tabel << QStringList{"1", QStringLiteral("Aparat %1\r\nclasa").arg(i), "", i % 3 ? "E" : "", "Admis", "", "5"};
    const bvm::Asezare a = bvm::AsezareTabel(tabel);
    // The quantity column gets no width.
    EXPECT_EQ(a.latimi[0], 0);
    int urmatorul = 1;
    for (const auto& pagina : a.pagini) {
        ASSERT_FALSE(pagina.empty());
        // Each page starts with the caption's three lines, and every row adds its first line plus
        // its extra lines; a page may hold at most 26 lines and 30 rows.
        int linii = 3;
        for (int r : pagina) {
            EXPECT_EQ(r, urmatorul++);
            linii += 1 + a.liniiExtra[static_cast<size_t>(r)];
        }
        EXPECT_LE(linii, 26);
        EXPECT_LE(pagina.size(), 30u);
    }
    EXPECT_EQ(urmatorul, 71);  // the empty cells end nothing: every line printed
    // Worked out: 3 + 11 × 2 = 25 lines fit under the 26 limit, and a twelfth row would make 27.
    // So 70 rows fill 6 pages of 11 and leave 4 rows for a seventh.
    EXPECT_EQ(a.pagini.size(), 7u);  // 11 two-line rows under a three-line caption
}

// Thirty-one two-line rows under number 5 come to 11 + 11 + 9, three pages, so the counter reads
// "/3" even when only one page is printed.
TEST_F(BulletinPrintTest, RangeCancelAndTheCounter) {
    linie("5", "M-0001");
    for (int i = 0; i < 30; ++i) linie("5", QStringLiteral("X-%1").arg(i));
    w->InterogareBVMDupa("Numar", "5");
    PrintAnswers::choosePrinter("Recorder");
    // Only page 2 is asked for: the document has one page, and its counter still names the total
    // of 3.
    PrintAnswers::pages(2, 2);
    w->TiparireBVM();
    ASSERT_EQ(recorder->last().pages.size(), 1u);
    EXPECT_TRUE(recorder->last().pages[0].find("Pagina 2/3"));
    EXPECT_TRUE(recorder->last().pages[0].find("Nr. 5"));

    // Declined range: nothing printed, header line 0 holds the unit's name.
    recorder->clear();
    PrintAnswers::choosePrinter("Recorder");
    PrintAnswers::leavePages();
    w->TiparireBVM();
    EXPECT_TRUE(recorder->documents().empty());
    EXPECT_EQ(AntetTiparire[0], "SC Metrolab SA");
    EXPECT_EQ(TiparireConfirmata, 0);

    // Cancelling the printer choice ends the print before the page range is asked for, so no range
    // answer is queued.
    PrintAnswers::cancelPrinter();
    w->TiparireBVM();
    EXPECT_TRUE(recorder->documents().empty());
}

// The printer and AsezarePagina are set to landscape before the print. The page still comes out
// portrait, the printer gets its landscape back, and AsezarePagina is left at 2.
TEST_F(BulletinPrintTest, PortraitWhateverThePrinterHad) {
    alege(1);
    w->GenerareBVM();
    Printer().setOrientation(vb::vbPRORLandscape);
    AsezarePagina = 1;
    PrintAnswers::choosePrinter("Recorder");
    PrintAnswers::allPages();
    w->TiparireBVM();
    ASSERT_EQ(recorder->documents().size(), 1u);
    EXPECT_EQ(recorder->last().pages[0].orientation, vb::vbPRORPortrait);
    EXPECT_EQ(Printer().orientation(), vb::vbPRORLandscape);
    EXPECT_EQ(AsezarePagina, 2);
}

// Printed or not, once the printer is chosen: the printer current before
// comes back and the chosen one has its orientation and font again.
TEST_F(BulletinPrintTest, ThePrinterIsGivenBackOnEveryWayOut) {
    // A second recorder, installed at index 0, is the current printer before the print; after both
    // ways out it has to be current again.
    auto implicit = std::make_shared<RecordingPrinter>(QStringLiteral("Implicit"));
    Printers::install({implicit, recorder, std::make_shared<PdfPrinterDevice>()}, 0);
    alege(1);
    w->GenerareBVM();
    for (const bool tiparit : {false, true}) {
        SCOPED_TRACE(tiparit ? "printed" : "page range left");
        recorder->clear();
        // The chosen device's orientation and font are reset to landscape Arial 9 bold before each
        // pass and checked unchanged afterwards, so whatever the print sets on it must be put back
        // whether or not anything printed.
        recorder->settings = PrinterDevice::Settings{vb::vbPRORLandscape, FontSpec{QStringLiteral("Arial"), 9, true}};
        PrintAnswers::choosePrinter("Recorder");
        if (tiparit) PrintAnswers::allPages();
        else PrintAnswers::leavePages();
        w->TiparireBVM();
        EXPECT_EQ(recorder->documents().size(), tiparit ? 1u : 0u);
        EXPECT_EQ(Printer().deviceName(), "Implicit");
        EXPECT_EQ(recorder->settings.orientation, vb::vbPRORLandscape);
        EXPECT_EQ(recorder->settings.font, (FontSpec{QStringLiteral("Arial"), 9, true}));
    }
}

// A line shows and prints the cost the bulletin stores, a whole number, so
// that its lines add up to the total, on screen and on paper.
TEST_F(BulletinPrintTest, LineCostsAddUpToTheTotalOnScreenAndOnPaper) {
    // The three ways a bulletin reaches the window: generated new, opened to append the chosen
    // instrument, or found by a query on its number.
    enum Fel { Nou, Adaugat, Interogat };
    struct Caz {
        const char* ce;
        Fel fel;
        qint64 aparat;                // the instrument of a new or appended line
        std::vector<int> stocate;     // costs of the lines already stored
        QStringList costuri;          // the lines' costs shown and printed
        QString total;                // the total shown and printed
    };
    // As the cases show, a half rounds to the even whole number: 12.5 gives 12 and 13.5 gives 14.
    // The appended case totals 12 + 14 = 26 and shows it as "26,00", while the other cases show a
    // plain whole number.
    const Caz cazuri[] = {
        {"12.5 on a new bulletin", Nou, 2, {}, {"12"}, "12"},
        {"13.5 on a new bulletin", Nou, 3, {}, {"14"}, "14"},
        {"13.5 appended to a stored 12", Adaugat, 3, {12}, {"12", "14"}, "26,00"},
        {"a stored bulletin found by its number", Interogat, 0, {12, 13}, {"12", "13"}, "25"},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.ce);
        recorder->clear();
        // The table is emptied each pass, so the only stored lines are those of the case, all
        // under number 8, with serials M-0001, M-0002 and so on.
        db()->execute("DELETE FROM TBVM");
        for (size_t i = 0; i < c.stocate.size(); ++i) linie("8", QStringLiteral("M-000%1").arg(i + 1), "Manometru", c.stocate[i]);
        // A queried case picks no instrument; its lines come only from the stored rows.
        if (c.fel != Interogat) alege(c.aparat);
        if (c.fel == Nou) w->GenerareBVM();
        else if (c.fel == Adaugat) w->BVMExistent("8");
        else w->InterogareBVMDupa("Numar", "8");
        // Rows() counts the caption row too, so subtracting one gives the number of bulletin
        // lines.
        ASSERT_EQ(w->TabelBVM->Rows() - 1, c.costuri.size());
        qint64 suma = 0;
        for (int k = 1; k < w->TabelBVM->Rows(); ++k) {
            EXPECT_EQ(w->TabelBVM->TextMatrix(k, 6), c.costuri[k - 1]);
            suma += c.costuri[k - 1].toLongLong();
        }
        EXPECT_EQ(w->txtTotalGen->text(), c.total);
        // The shown total has to parse back to the sum of the shown line costs: "26,00" reads as
        // 26 = 12 + 14. value_or(-1) turns a failed parse into a mismatch.
        EXPECT_EQ(Basic::readNumber(c.total).value_or(-1), static_cast<double>(suma));
        PrintAnswers::choosePrinter("Recorder");
        PrintAnswers::allPages();
        w->TiparireBVM();
        ASSERT_EQ(recorder->documents().size(), 1u);
        const PrintedPage& p = recorder->last().pages[0];
        // The cost column: the texts under the caption "Costul", one per line.
        const PrintedText* antet = p.find("Costul");
        ASSERT_TRUE(antet);
        QStringList tiparite;
        // The printed cost column is every non-bold text whose x matches the caption's within
        // 0.01; leaving out bold texts drops the caption itself.
        for (const PrintedText& t : p.texts)
            if (!t.font.bold && std::abs(t.pos.x() - antet->pos.x()) < 0.01) tiparite << t.text;
        EXPECT_EQ(tiparite, c.costuri);
        // The total is followed by a blank, so "TOTAL GENERAL: 12" cannot pass as a prefix of a
        // longer number.
        EXPECT_TRUE(p.at(39 * h).at(0)->text.startsWith("TOTAL GENERAL: " + c.total + " "));
        // The window is closed so that the next case's generate, append or query opens it fresh.
        w->Iesire();
    }
}

// ---- Long texts ------------------------------------------------------------------

// Every field at the size the database holds, in wide letters with the
// Romanian ones and apostrophes: every value prints whole, on the sheet,
// inside its own cell, over no other text.
TEST_F(BulletinPrintTest, LongTextsPrintWholeInsideTheirCells) {
    // Builds a text n characters long from TextLung, keyed by the given letter; every field gets
    // 50 characters and the unit name 60.
    const auto L = [](int n, char semn) { return TextLung(n, QLatin1Char(semn)); };
    const QString tip = L(50, 'A'), cod = L(50, 'B'), domeniu = L(50, 'C'), clasa = L(50, 'D'), firma = L(50, 'E'),
                  norma = L(50, 'F'), etalon = L(50, 'G'), rezultat = L(50, 'H'), interval = L(50, 'I'),
                  laborator = L(50, 'J'), autorizatie = L(50, 'K'), departament = L(50, 'M'), utilizator = L(50, 'N'),
                  verificator = L(50, 'O'), numar = L(50, 'P'), loc = L(50, 'Q'), sef = L(50, 'R'),
                  reprezentant = L(50, 'S'), unitate = L(60, 'T');
    {
        auto d = db();
        // Each register's row 1 gets a long name, and instrument 1 is then pointed at all of those
        // rows, so the line generated from it carries every long value at once.
        d->execute("UPDATE TTipuri SET Denumire = ?, Poz_Lista = ? WHERE Tip_aparat = 1", {tip, L(50, 'U')});
        d->execute("UPDATE TIncadrari SET Denumire = ?, Autorizatie = ? WHERE Incadrare_aparat = 1", {laborator, autorizatie});
        d->execute("UPDATE TDepartamente SET Denumire = ? WHERE Departament = 1", {departament});
        d->execute("UPDATE TUtilizatori SET Denumire = ? WHERE Utilizator = 1", {utilizator});
        d->execute("UPDATE [TInterval verificare] SET Denumire = ? WHERE Interval_verificare_etalonare = 1", {interval});
        d->execute("UPDATE TRezultate SET Denumire = ? WHERE Id = 1", {rezultat});
        d->execute("UPDATE [TNorma verificare] SET Denumire = ? WHERE Norma_verificare_etalonare = 1", {norma});
        d->execute("UPDATE TVerificatori SET Denumire = ? WHERE Verificator = 1", {verificator});
        d->execute("UPDATE [TFirme constructoare] SET Denumire = ? WHERE Firme_constructoare = 1", {firma});
        // The check value 1234567.5 becomes the cost "1234568", the same half-to-even rounding as
        // the short costs.
        d->execute("UPDATE TAparate SET Cod_intern = ?, Domeniu = ?, Clasa_precizie = ?, Etalon_folosit = ?, "
                   "Valoare_verificare = 1234567.5, Tip_aparat = 1, Incadrare_aparat = 1, Departament = 1, "
                   "Utilizator = 1, Interval_verificare_etalonare = 1, Rezultat_verificare = 1, "
                   "Norma_verificare_etalonare = 1, Verificator = 1, Firme_constructoare = 1 WHERE Nr_crt = 1",
                   {cod, domeniu, clasa, etalon});
    }
    NumeUnitate = unitate;
    // The register is selected again so the window reads the updated rows rather than what it had
    // loaded before.
    reg->SelectBD(QStringLiteral("&Aparate"), 1);
    alege(1);
    w->GenerareBVM();
    ASSERT_TRUE(w->isLoaded());
    w->txtNrBVM->setText(numar);
    w->txtLoc->setText(loc);
    w->txtSef->setText(sef);
    w->txtReprezNume->setText(reprezentant);
    PrintAnswers::choosePrinter("Recorder");
    PrintAnswers::allPages();
    w->TiparireBVM();
    ASSERT_EQ(recorder->documents().size(), 1u);
    const PrintedDocument& doc = recorder->last();
    VerificareAsezare(doc, QStringLiteral("buletin-verificare"));
    ASSERT_EQ(doc.pages.size(), 1u);
    const PrintedPage& p = doc.pages[0];
    // The line's cost cell is checked along with the typed and looked-up values.
    for (const QString& v : {tip, cod, domeniu, clasa, firma, norma, etalon, rezultat, interval, laborator, autorizatie,
                             departament, utilizator, verificator, numar, loc, sef, reprezentant, unitate,
                             w->TabelBVM->TextMatrix(1, 6)})
        EXPECT_TRUE(TiparitIntreg(p, v)) << v.toStdString();
    EXPECT_EQ(w->TabelBVM->TextMatrix(1, 6), "1234568");
    // The table keeps to the sheet's width.
    double dreapta = 0;
    // The rightmost point of any rule must stay within the printable width.
    for (const PrintedLine& l : p.lines) dreapta = std::max({dreapta, l.from.x(), l.to.x()});
    EXPECT_LE(dreapta, p.printable.width());
    std::cout << "bulletin, one line: table right rule at " << dreapta << " mm of " << p.printable.width() << "\n";

    // Sixty-five such lines: every page checked, every line printed once, whole.
    bvm::DatePagina date;
    date.client = unitate;
    date.incadrari = laborator;
    date.autorizatie = autorizatie;
    date.numar = numar;
    date.data = "15.03.2024";
    date.depLocClient = departament + "; " + utilizator;
    date.etichete = {"(unitatea economica", "adresa", "telefon)"};
    date.totalGen = "80246904";
    date.loc = loc;
    date.sef = sef;
    date.reprezentant = reprezentant;
    date.verificator = verificator;
    date.dataPredare = "15.03.2024";
    QStringList antete;
    for (int c = 0; c < 7; ++c) antete << w->TabelBVM->TextMatrix(0, c);
    date.tabel << antete;
    for (int i = 1; i <= 65; ++i)
        date.tabel << QStringList{"1", bvm::Descriere(tip, QStringLiteral("N%1x").arg(i) + cod.mid(4), domeniu, clasa, firma),
                                  norma, etalon, rezultat, interval, "1234568"};
    recorder->clear();
    PrintAnswers::choosePrinter("Recorder");
    PrintAnswers::allPages();
    bvm::TiparireBVM(date);
    ASSERT_EQ(recorder->documents().size(), 1u);
    const PrintedDocument& lung = recorder->last();
    VerificareAsezare(lung, QStringLiteral("buletin-verificare-65"));
    for (int i = 1; i <= 65; ++i)
        EXPECT_EQ(PaginiCuTextIntreg(lung, QStringLiteral("N%1x").arg(i) + cod.mid(4)), 1) << i;
    std::cout << "bulletin, 65 lines: " << lung.pages.size() << " pages\n";
}

// The organisation's name as the laboratory typed it into unitate.cfg, in
// whatever editor, is the issuing unit every page of the bulletin prints:
// every letter, the address after its commas.
TEST_F(BulletinPrintTest, TheNameTypedInUnitateCfgIsPrintedWholeWhateverTheEditor) {
    // Writes each UTF-16 code unit as two bytes, the high one first when mare is true: 'A'
    // (0x0041) gives 00 41 big end first and 41 00 little end first.
    const auto utf16 = [](const QString& t, bool mare) {
        QByteArray b;
        for (const QChar c : t) {
            const char hi = static_cast<char>(c.unicode() >> 8), lo = static_cast<char>(c.unicode() & 0xFF);
            b.append(mare ? hi : lo).append(mare ? lo : hi);
        }
        return b;
    };
    const QString nume = QStringLiteral("Laboratorul de Metrologie SC \u0162ar\u0103 Nou\u0103 SA");
    const QString cuAdresa = QStringLiteral("SC \u015Etiin\u0163a SA, Str. G\u0103rii 3, Ia\u015Fi");
    const QString virgulaJos = QStringLiteral("Laborator \u0218tef\u0103ne\u0219ti d'Est, \u021Aicleni");
    // Each case gives the bytes written to unitate.cfg and the name expected in the window and on
    // paper; the Windows-1250 and UTF-16 cases expect the same QString as their UTF-8
    // counterparts.
    const struct {
        const char* name;
        QByteArray bytes;
        QString printed;
    } cases[] = {
        {"UTF-8, quoted", '"' + nume.toUtf8() + "\"\n", nume},
        {"Windows-1250, quoted", "\"Laboratorul de Metrologie SC \xDE" "ar\xE3 Nou\xE3 SA\"\r\n", nume},
        {"UTF-8, unquoted, the address after commas", cuAdresa.toUtf8() + "\n", cuAdresa},
        {"Windows-1250, unquoted, the address after commas", "SC \xAAtiin\xFE" "a SA, Str. G\xE3rii 3, Ia\xBAi\r\n",
         cuAdresa},
        {"UTF-8 with a byte order mark, commas inside the quotes", "\xEF\xBB\xBF\"" + cuAdresa.toUtf8() + "\"\r\n",
         cuAdresa},
        {"comma-below letters and an apostrophe", virgulaJos.toUtf8() + "\n", virgulaJos},
        // Notepad's "Unicode" and PowerShell's ">": UTF-16 with its mark.
        {"UTF-16, little end first", QByteArray("\xFF\xFE") + utf16(u'"' + nume + QStringLiteral("\"\r\n"), false), nume},
        {"UTF-16, big end first, unquoted", QByteArray("\xFE\xFF") + utf16(cuAdresa + QStringLiteral("\r\n"), true),
         cuAdresa},
    };
    alege(1);
    for (const auto& c : cases) {
        writeFile(QStringLiteral("unitate.cfg"), c.bytes);
        // The file is read again before each GenerareBVM, and GenerareBVM fills the client box
        // from what was read.
        Module2::CitireNumeUnitate();
        w->GenerareBVM();
        EXPECT_EQ(w->txtClient->text(), c.printed) << c.name;
        recorder->clear();
        PrintAnswers::choosePrinter("Recorder");
        PrintAnswers::allPages();
        w->TiparireBVM();
        ASSERT_EQ(recorder->documents().size(), 1u) << c.name;
        // &c - cases is the case's index (0 to 7), which gives each layout check its own name.
        VerificareAsezare(recorder->last(), QStringLiteral("buletin-unitate-%1").arg(&c - cases));
        const PrintedPage& p = recorder->last().pages.at(0);
        const PrintedText* antet = p.find(QStringLiteral("Unitatea emitenta: ") + c.printed);
        ASSERT_TRUE(antet) << c.name;
        // The issuing unit stays on the second line (2h) whatever encoding the name came in.
        EXPECT_NEAR(antet->pos.y(), 2 * h, 0.01) << c.name;
    }

    // A name of 150 characters: the window's box shows its start, and the
    // printout keeps it whole inside the page.
    const QString lung = TextLung(150, QLatin1Char('U'));
    writeFile(QStringLiteral("unitate.cfg"), '"' + lung.toUtf8() + "\"\r\n");
    Module2::CitireNumeUnitate();
    w->GenerareBVM();
    w->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->txtClient->text(), lung);
    // Cursor position 0 means the box shows the start of the name rather than its end.
    EXPECT_EQ(w->txtClient->cursorPosition(), 0);
    // Also when the box has the focus (the window gives it to its first box)
    // as the window fills it again.
    QApplication::setActiveWindow(w->window());
    w->txtClient->setFocus();
    w->txtClient->end(false);
    w->GenerareBVM();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->txtClient->text(), lung);
    EXPECT_EQ(w->txtClient->cursorPosition(), 0);
    // And when the focus reaches it after the fill, as a real display's
    // window manager gives it to the first box of the window shown (by Tab,
    // which selects a box's whole text and so puts the cursor at its end).
    w->txtClient->clearFocus();
    QCoreApplication::processEvents();
    w->txtClient->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->txtClient->hasFocus());
    EXPECT_EQ(w->txtClient->cursorPosition(), 0);
    // Screenshots are saved only when TARVEX_SCREENSHOTS names a folder; otherwise the test writes
    // no files.
    if (const QString poze = qEnvironmentVariable("TARVEX_SCREENSHOTS"); !poze.isEmpty()) {
        w->txtClient->grab().save(poze + QStringLiteral("/buletin-unitate-lunga.png"));
        w->window()->grab().save(poze + QStringLiteral("/buletin-fereastra.png"));
    }
    recorder->clear();
    PrintAnswers::choosePrinter("Recorder");
    PrintAnswers::allPages();
    w->TiparireBVM();
    ASSERT_EQ(recorder->documents().size(), 1u);
    VerificareAsezare(recorder->last(), QStringLiteral("buletin-unitate-lunga"));
    // The 150-character name still has to print whole on the page, after the "Unitatea emitenta: "
    // prefix.
    EXPECT_TRUE(TiparitIntreg(recorder->last().pages.at(0), QStringLiteral("Unitatea emitenta: ") + lung));
}
