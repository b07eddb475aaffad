// The printed record card on the recording printer: the two panels with
// their rules and texts, the rows of both tables spread over the pages, the
// page range, the cancelled dialogs and the printer given back.
#include <QLabel>

#include <algorithm>
#include <iostream>
#include <map>

#include "card/fisaprint.h"
#include "cardfixture.h"
#include "printcheck.h"
#include "platform/printer/printer.h"
#include "platform/printer/printerdevices.h"
#include "shell/globals.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printstate.h"

namespace {

// Installs two recording printers, "Implicit" current, and scripts the dialogs.
struct Imprimante {
    Imprimante() {
        implicit = std::make_shared<RecordingPrinter>(QStringLiteral("Implicit"));
        recorder = std::make_shared<RecordingPrinter>(QStringLiteral("Recorder"));
        Printers::install({implicit, recorder}, 0);
        resetPrintState();
        PrintDialogs::clearScript();
        PrintDialogs::setScripted(true);
    }
    ~Imprimante() {
        PrintDialogs::clearScript();
        Printers::reset();
        resetPrintState();
    }
    std::shared_ptr<RecordingPrinter> implicit, recorder;
};

// A card with V verifications "V1".. and R repairs "R1".. (in the defect column).
fisa::DateFisa card(int V, int R) {
    fisa::DateFisa d;
    for (int i = 0; i < 14; ++i) d.etichete[static_cast<size_t>(i)] = QStringLiteral("L%1").arg(i);
    for (int i = 1; i <= V; ++i) d.verificari << QStringList{QStringLiteral("V%1").arg(i), "01.02.2024", "Admis", "Lab"};
    for (int i = 1; i <= R; ++i) d.reparatii << QStringList{"03.04.2023", QStringLiteral("R%1").arg(i), "Service"};
    return d;
}

FontSpec courier(double size, bool bold = false) { return FontSpec{QStringLiteral("Courier New"), size, bold}; }

// The top of a text of `size` points centred vertically in a box from `top` to `bottom`.
double topCentrat(double top, double bottom, const QString& text, const FontSpec& font) {
    return top + (bottom - top) / 2 - TextMetrics::height(font, text) / 2;
}

// Row numbers of the texts beginning with `prefix` ("V" or "R") on a page,
// each with its row position k found from its height in the table that starts at `top0`.
std::map<int, int> randuriPagina(const PrintedPage& p, const QString& prefix, double top0) {
    std::map<int, int> out;  // row number -> row position
    for (const PrintedText* t : p.containing(prefix)) {
        bool ok = false;
        const int n = t->text.mid(prefix.size()).toInt(&ok);
        if (!t->text.startsWith(prefix) || !ok) continue;
        const int k = static_cast<int>(std::lround((t->pos.y() + TextMetrics::height(t->font, t->text) / 2 - 2.5 - top0) / 5)) + 1;
        EXPECT_NEAR(t->pos.y(), topCentrat(top0 + 5 * (k - 1), top0 + 5 * k, t->text, courier(8)), 1e-3);
        EXPECT_EQ(t->font, courier(8));
        out[n] = k;
    }
    return out;
}

class CardPrintTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        resetGlobals();
        CoduriDocumente[0] = QStringLiteral("F-PO-07-01");
    }
    void TearDown() override {
        resetGlobals();
        ProgramFolderTest::TearDown();
    }
    // Prints the card on "Recorder", every page or the range given.
    void tiparire(const fisa::DateFisa& d, int first = 0, int last = 0) {
        PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
        if (first == 0) PrintAnswers::allPages();
        else PrintAnswers::pages(first, last);
        fisa::TiparireFisa(d);
        EXPECT_TRUE(PrintDialogs::unexpected().isEmpty());
        EXPECT_EQ(PrintDialogs::pending(), 0u);
    }
    Imprimante imp;
};

}  // namespace

TEST_F(CardPrintTest, AnEmptyCardPrintsBothPanelsOnOneLandscapePage) {
    AntetTiparire[0] = "Unitatea";
    tiparire(card(0, 0));
    ASSERT_EQ(imp.recorder->documents().size(), 1u);
    const PrintedDocument& doc = imp.recorder->last();
    ASSERT_EQ(doc.pages.size(), 1u);
    const PrintedPage& p = doc.pages[0];
    EXPECT_EQ(p.orientation, vb::vbPRORLandscape);
    EXPECT_EQ(AntetTiparire[0], "");
    EXPECT_EQ(AsezarePagina, 2);
    EXPECT_EQ(NumarPagini, 1);

    // Rules: 10 repair rules, 2 column rules on the left; 27 row rules, 3 column rules on the right.
    EXPECT_EQ(p.lines.size(), 42u);
    EXPECT_EQ(p.boxes.size(), 18u);
    const auto areCutie = [&](double x1, double y1, double x2, double y2) {
        return std::any_of(p.boxes.begin(), p.boxes.end(), [&](const PrintedBox& b) {
            return b.rect == QRectF(QPointF(x1, y1), QPointF(x2, y2));
        });
    };
    EXPECT_TRUE(areCutie(16, 20, 126, 190));
    EXPECT_TRUE(areCutie(156, 20, 266, 190));
    EXPECT_TRUE(areCutie(66, 115, 84, 125));
    EXPECT_TRUE(areCutie(156, 30, 266, 45));
    const auto areLinie = [&](double x1, double y1, double x2, double y2) {
        return std::any_of(p.lines.begin(), p.lines.end(), [&](const PrintedLine& l) {
            return l.from == QPointF(x1, y1) && l.to == QPointF(x2, y2);
        });
    };
    EXPECT_TRUE(areLinie(16, 185, 126, 185));
    EXPECT_TRUE(areLinie(91, 135, 91, 190));
    EXPECT_TRUE(areLinie(156, 180, 266, 180));
    EXPECT_TRUE(areLinie(231, 30, 231, 180));
    EXPECT_FALSE(areLinie(156, 185, 266, 185));  // the strip below 180 stays empty

    // Every text in Courier New; key texts at their places.
    for (const PrintedText& t : p.texts) EXPECT_EQ(t.font.name, "Courier New") << t.text.toStdString();
    struct Caz {
        const char* text;
        double left, right, top, bottom, size;
        bool bold;
        int align;  // 0 left, 1 centred, 2 right
    };
    const Caz cazuri[] = {
        {"Anexa 1; pag. 1/2", 86, 124, 15, 20, 8, false, 2},
        {"FISA DE EVIDENTA", 16, 66, 20, 30, 12, true, 1},
        {"Nr. fisei: L9", 66, 126, 30, 40, 12, true, 1},
        {"1. Denumirea aparatului: L0", 21, 126, 50, 55, 8, false, 0},
        {"2. Nr. serie si anul fabricatiei: L1", 21, 126, 55, 60, 8, false, 0},
        {"4. Tipul: L12   5. Clasa de precizie: L7", 21, 126, 65, 70, 8, false, 0},
        {"7. Data inregistrarii: L10", 21, 126, 75, 80, 8, false, 0},
        {"Domeniul: L6", 36, 126, 80, 85, 8, false, 0},
        {"Lista oficiala: L13", 16, 66, 100, 110, 8, true, 1},
        {"Interna: L5", 66, 126, 100, 110, 8, true, 1},
        {"L4", 16, 66, 120, 125, 8, false, 1},
        {"L11", 101, 126, 120, 125, 8, false, 1},
        {"REPARATII", 16, 126, 125, 135, 12, true, 1},
        {"Defectul si reparatii efectuate", 36, 91, 135, 140, 8, true, 1},
        {"Anexa 1; pag. 2/2", 226, 264, 15, 20, 8, false, 2},
        {"VERIFICARI / ETALONARI EXTERNE SI INTERNE", 156, 266, 20, 30, 12, true, 1},
        {"Laboratorul", 176, 206, 30, 45, 8, true, 1},
        {"Pagina: 1/1", 5, 265, 5, 10, 6, false, 0},
    };
    for (const Caz& c : cazuri) {
        const QString text = QString::fromLatin1(c.text);
        const PrintedText* t = p.find(text);
        ASSERT_TRUE(t) << c.text;
        const FontSpec f = courier(c.size, c.bold);
        EXPECT_EQ(t->font, f) << c.text;
        const double w = TextMetrics::width(f, text);
        const double x = c.align == 0 ? c.left : c.align == 2 ? c.right - w : (c.left + c.right) / 2 - w / 2;
        EXPECT_NEAR(t->pos.x(), x, 1e-3) << c.text;
        EXPECT_NEAR(t->pos.y(), topCentrat(c.top, c.bottom, text, f), 1e-3) << c.text;
    }
    // The document code at the foot of both panels.
    const auto coduri = p.containing("F-PO-07-01");
    ASSERT_EQ(coduri.size(), 2u);
    EXPECT_NEAR(coduri[0]->pos.x(), 16, 1e-3);
    EXPECT_NEAR(coduri[1]->pos.x(), 156, 1e-3);
    for (const PrintedText* t : coduri) EXPECT_NEAR(t->pos.y(), topCentrat(190, 195, t->text, courier(8)), 1e-3);
    // The three-line captions: each line centred on its own, one line height apart.
    const double h = TextMetrics::lineHeight(courier(8, true));
    const PrintedText* a = p.find("Semn verificator,");
    const PrintedText* b = p.find("buletin de");
    const PrintedText* c = p.find("verificare / CE");
    ASSERT_TRUE(a && b && c);
    EXPECT_NEAR(b->pos.y() - a->pos.y(), h, 1e-3);
    EXPECT_NEAR(c->pos.y() - b->pos.y(), h, 1e-3);
    EXPECT_NEAR(b->pos.x() + TextMetrics::width(courier(8, true), "buletin de") / 2, 248.5, 1e-3);
    EXPECT_TRUE(p.find("Rezultatul") && p.find("verificarii/") && p.find("etalonarii"));
    // No rows.
    EXPECT_TRUE(randuriPagina(p, "V", 45).empty());
    EXPECT_TRUE(randuriPagina(p, "R", 140).empty());
}

// Which rows each page holds, at which row positions.
TEST_F(CardPrintTest, RowsAreSpreadOverThePagesTwentySevenAndTenAtATime) {
    struct Caz {
        int V, R, first, last;
        int N;
        // Per printed page: first and last verification, first and last repair (0 0 for none).
        std::vector<std::array<int, 4>> pagini;
    };
    const Caz cazuri[] = {
        {27, 0, 0, 0, 1, {{1, 27, 0, 0}}},
        {28, 0, 0, 0, 2, {{1, 27, 0, 0}, {28, 28, 0, 0}}},
        {0, 10, 0, 0, 1, {{0, 0, 1, 10}}},
        {0, 11, 0, 0, 2, {{0, 0, 1, 10}, {0, 0, 11, 11}}},
        {0, 21, 0, 0, 3, {{0, 0, 1, 10}, {0, 0, 11, 20}, {0, 0, 21, 21}}},
        {55, 0, 0, 0, 3, {{1, 27, 0, 0}, {28, 54, 0, 0}, {55, 55, 0, 0}}},
        {40, 5, 0, 0, 2, {{1, 27, 1, 5}, {28, 40, 0, 0}}},
        {60, 15, 2, 2, 3, {{28, 54, 11, 15}}},
        {60, 15, 2, 3, 3, {{28, 54, 11, 15}, {55, 60, 0, 0}}},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(testing::Message() << c.V << " verifications, " << c.R << " repairs, pages " << c.first << "-"
                                        << c.last);
        imp.recorder->clear();
        tiparire(card(c.V, c.R), c.first, c.last);
        EXPECT_EQ(NumarPagini, c.N);
        ASSERT_EQ(imp.recorder->documents().size(), 1u);
        const PrintedDocument& doc = imp.recorder->last();
        ASSERT_EQ(doc.pages.size(), c.pagini.size());
        for (size_t i = 0; i < c.pagini.size(); ++i) {
            const PrintedPage& p = doc.pages[i];
            const int pagina = (c.first ? c.first : 1) + static_cast<int>(i);
            EXPECT_TRUE(p.find(QStringLiteral("Pagina: %1/%2").arg(pagina).arg(c.N))) << pagina;
            EXPECT_EQ(p.lines.size(), 42u);  // every page has all its rules
            EXPECT_TRUE(p.find("Nr. fisei: L9"));
            const auto& a = c.pagini[i];
            const auto verifica = [&](const std::map<int, int>& rows, int from, int to) {
                ASSERT_EQ(rows.size(), static_cast<size_t>(from ? to - from + 1 : 0)) << "page " << pagina;
                int k = 1;
                for (const auto& [n, pos] : rows) {
                    EXPECT_EQ(n, from + k - 1);
                    EXPECT_EQ(pos, k);
                    ++k;
                }
            };
            verifica(randuriPagina(p, "V", 45), a[0], a[1]);
            verifica(randuriPagina(p, "R", 140), a[2], a[3]);
        }
    }
}

// Each verification's cells in their columns: date, laboratory, result, number.
TEST_F(CardPrintTest, ARowsCellsStandInTheirColumns) {
    fisa::DateFisa d = card(0, 0);
    d.etichete[0] = "Manometru diferential cu contacte electrice si inregistrare continua pe diagrama";
    d.verificari << QStringList{"12/2023", "10.12.2023", "Admis", "Ionescu Ion"};
    d.reparatii << QStringList{"20.11.2023", "Garnitura inlocuita", "Service intern"};
    tiparire(d);
    const PrintedPage& p = imp.recorder->last().pages.at(0);
    const auto centru = [&](const char* text) {
        const PrintedText* t = p.find(QString::fromLatin1(text));
        EXPECT_TRUE(t) << text;
        return t ? t->pos.x() + TextMetrics::width(t->font, t->text) / 2 : -1.0;
    };
    EXPECT_NEAR(centru("10.12.2023"), 166, 1e-3);
    EXPECT_NEAR(centru("Ionescu Ion"), 191, 1e-3);
    EXPECT_NEAR(centru("Admis"), 218.5, 1e-3);
    EXPECT_NEAR(centru("12/2023"), 248.5, 1e-3);
    EXPECT_NEAR(centru("20.11.2023"), 26, 1e-3);
    EXPECT_NEAR(centru("Garnitura inlocuita"), 61, 1e-3);  // the defect box ends at 86
    EXPECT_NEAR(centru("Service intern"), 108.5, 1e-3);
    // A name too long for its box is printed smaller inside it, whole.
    EXPECT_TRUE(TiparitIntreg(p, "1. Denumirea aparatului: " + d.etichete[0]));
    const auto nume = p.containing("1. Denumirea aparatului: ");
    ASSERT_EQ(nume.size(), 1u);
    EXPECT_LT(nume[0]->font.size, 8);
    for (const PrintedText& t : p.texts) {
        if (t.pos.y() > 49 && t.pos.y() < 55) {
            EXPECT_LE(t.pos.x() + TextMetrics::width(t.font, t.text), 126);
        }
    }
    EXPECT_TRUE(ProblemeAsezare(p).isEmpty()) << ProblemeAsezare(p).join(" | ").toStdString();
}

TEST_F(CardPrintTest, CancelledDialogsPrintNothing) {
    // The printer choice cancelled: nothing else happens.
    AntetTiparire[0] = "Unitatea";
    PrintAnswers::cancelPrinter();
    fisa::TiparireFisa(card(3, 3));
    EXPECT_TRUE(imp.recorder->documents().empty());
    EXPECT_EQ(AntetTiparire[0], "");
    EXPECT_EQ(AsezarePagina, 2);
    EXPECT_EQ(NumarPagini, 0);
    EXPECT_EQ(Printer().deviceName(), "Implicit");
    // The page range left: nothing printed, the page count offered.
    PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
    PrintAnswers::leavePages();
    fisa::TiparireFisa(card(30, 3));
    EXPECT_TRUE(imp.recorder->documents().empty());
    EXPECT_TRUE(imp.implicit->documents().empty());
    EXPECT_EQ(NumarPagini, 2);
    EXPECT_EQ(PaginiTiparire, (std::array<int16_t, 2>{1, 2}));
    EXPECT_EQ(TiparireConfirmata, 0);
    EXPECT_TRUE(PrintDialogs::unexpected().isEmpty());
}

// Printed or not, once the printer is chosen: the printer current before
// comes back, and the chosen one has its orientation and font again, so the
// next printer choice opens on the printer the user had.
TEST_F(CardPrintTest, ThePrinterIsGivenBackOnEveryWayOut) {
    const struct {
        const char* what;
        bool printed;
    } cazuri[] = {{"page range left", false}, {"printed", true}};
    for (const auto& c : cazuri) {
        SCOPED_TRACE(c.what);
        imp.recorder->clear();
        imp.recorder->settings = PrinterDevice::Settings{vb::vbPRORPortrait, FontSpec{QStringLiteral("Arial"), 9}};
        PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
        if (c.printed) PrintAnswers::allPages();
        else PrintAnswers::leavePages();
        fisa::TiparireFisa(card(1, 1));
        EXPECT_EQ(imp.recorder->documents().size(), c.printed ? 1u : 0u);
        EXPECT_EQ(Printer().deviceName(), "Implicit");
        EXPECT_EQ(imp.recorder->settings.orientation, vb::vbPRORPortrait);
        EXPECT_EQ(imp.recorder->settings.font, (FontSpec{QStringLiteral("Arial"), 9}));
        EXPECT_EQ(imp.implicit->settings.orientation, vb::vbPRORPortrait);
        // The next choice opens on the printer the user had.
        PrintAnswers::cancelPrinter();
        fisa::TiparireFisa(card(1, 1));
        EXPECT_EQ(NumeImprimantaImplicita, "Implicit");
    }
}

// The card window prints what it shows: its labels and its two history lists,
// never the test reports.
TEST_F(CardTest, ThePrintButtonPrintsTheCardAsShown) {
    Imprimante imp;
    CoduriDocumente[0] = "F-PO-07-01";
    frmFisa& f = fisa();
    PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
    PrintAnswers::allPages();
    f.Toolbar1_ButtonClick(1);
    EXPECT_TRUE(PrintDialogs::unexpected().isEmpty());
    ASSERT_EQ(imp.recorder->documents().size(), 1u);
    const PrintedDocument& doc = imp.recorder->last();
    ASSERT_EQ(doc.pages.size(), 1u);
    const PrintedPage& p = doc.pages[0];
    for (const char* t : {"Nr. fisei: 1", "1. Denumirea aparatului: Manometru",
                          "2. Nr. serie si anul fabricatiei: M-0001 / 2020", "3. Firma constructoare: Metrotest SA",
                          "4. Tipul: MB-100   5. Clasa de precizie: 1,6", "6. Interval de masurare: 0-10 bar",
                          "7. Data inregistrarii: 01.06.2020", "Domeniul: Laborator presiune",
                          "Lista oficiala: 12 luni", "Interna: 12 luni", "Atelier mecanic", "Functional",
                          "CE 5", "Popescu Dan", "Garnitura inlocuita", "Ac indicator", "Pagina: 1/1"})
        EXPECT_TRUE(p.find(QString::fromLatin1(t))) << t;
    EXPECT_EQ(p.containing("F-PO-07-01").size(), 2u);
    EXPECT_TRUE(p.containing("Productie").empty());  // label 3 is not printed
    EXPECT_TRUE(p.containing("Necorespunzator").empty());
    // The verifications in the window's order, row positions 1 to 3.
    const PrintedText* r1 = p.find("CE 5");
    const PrintedText* r3 = p.find("1/2024");
    ASSERT_TRUE(r1 && r3);
    EXPECT_NEAR(r3->pos.y() - r1->pos.y(), 10, 1e-3);
}

// Every field and history cell at the size the database holds, in wide
// letters with the Romanian ones and apostrophes: printed through the card
// window, every value stays inside its box, whole, over no other text; a row
// too long for one table row takes as many as it needs.
TEST_F(CardTest, LongTextsPrintWholeInsideTheirBoxes) {
    Imprimante imp;
    CoduriDocumente[0] = TextLung(30, QLatin1Char('Z'));
    const auto L = [](int n, char semn) { return TextLung(n, QLatin1Char(semn)); };
    const QString tip = L(50, 'A'), cod = L(50, 'B'), domeniu = L(50, 'C'), utilizator = L(50, 'D'),
                  interval = L(50, 'E'), laborator = L(50, 'F'), clasa = L(50, 'G'), firma = L(50, 'H'),
                  model = L(50, 'I'), lista = L(50, 'J'), poz = L(50, 'K'), stare = L(50, 'M');
    {
        auto d = db();
        d->execute("UPDATE TTipuri SET Denumire = ?, Poz_Lista = ? WHERE Tip_aparat = 1", {tip, poz});
        d->execute("UPDATE TUtilizatori SET Denumire = ? WHERE Utilizator = 1", {utilizator});
        d->execute("UPDATE [TInterval verificare] SET Denumire = ? WHERE Interval_verificare_etalonare = 1", {interval});
        d->execute("UPDATE TIncadrari SET Denumire = ? WHERE Incadrare_aparat = 1", {laborator});
        d->execute("UPDATE [TFirme constructoare] SET Denumire = ? WHERE Firme_constructoare = 1", {firma});
        d->execute("UPDATE [TStare aparat] SET Denumire = ? WHERE Stare = 1", {stare});
        d->execute("UPDATE TAparate SET Cod_intern = ?, Domeniu = ?, Clasa_precizie = ?, Model = ?, "
                   "Interval_verificare_etalonare_LO = ?, Tip_aparat = 1, Utilizator = 1, "
                   "Interval_verificare_etalonare = 1, Incadrare_aparat = 1, Firme_constructoare = 1, Stare_aparat = 1 "
                   "WHERE Nr_crt = 1",
                   {cod, domeniu, clasa, model, lista});
        d->execute("DELETE FROM TBCE");
        d->execute("DELETE FROM TBReparatii");
        for (int i = 1; i <= 30; ++i)
            d->execute("INSERT INTO TBCE (Numar, Data, Serie, Poz_Lista, Rezultat_verificare, Verificator) VALUES (?, ?, "
                       "?, ?, ?, ?)",
                       {QStringLiteral("N%1x").arg(i) + L(46, 'N'), QDate(2020, 1, 1).addDays(i), cod, poz,
                        QStringLiteral("R%1x").arg(i) + L(46, 'O'), QStringLiteral("V%1x").arg(i) + L(46, 'P')});
        for (int i = 1; i <= 12; ++i)
            d->execute("INSERT INTO TBReparatii (Id_aparat, Data, Defect, Nume_reparator) VALUES (1, ?, ?, ?)",
                       {QDate(2021, 1, 1).addDays(i), QStringLiteral("D%1x").arg(i) + L(251, 'Q'),
                        QStringLiteral("E%1x").arg(i) + L(46, 'S')});
    }
    panou(1);
    frmFisa& f = fisa();
    PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
    PrintAnswers::allPages();
    f.Toolbar1_ButtonClick(1);
    EXPECT_TRUE(PrintDialogs::unexpected().isEmpty());
    ASSERT_EQ(imp.recorder->documents().size(), 1u);
    const PrintedDocument& doc = imp.recorder->last();
    VerificareAsezare(doc, QStringLiteral("fisa"));
    std::cout << "record card, 30 verifications and 12 repairs: " << doc.pages.size() << " pages\n";
    for (const PrintedPage& p : doc.pages) {
        for (const QString& v : {tip, cod, domeniu, utilizator, interval, laborator, clasa, firma, model, lista,
                                 CoduriDocumente[0]})
            EXPECT_TRUE(TiparitIntreg(p, v)) << v.toStdString();
        // The state's box (25 x 5 mm) holds two lines of 19 characters at 6
        // points: a longer name is cut there, and marked so.
        EXPECT_FALSE(TiparitIntreg(p, stare));
        EXPECT_TRUE(TiparitIntreg(p, stare.left(19)));
        std::vector<const PrintedText*> cut;
        for (const PrintedText& t : p.texts)
            if (t.text.endsWith("...") && !t.text.endsWith("....")) cut.push_back(&t);
        ASSERT_EQ(cut.size(), 1u);
        EXPECT_EQ(cut[0]->font.size, 6);
        EXPECT_GE(cut[0]->pos.x(), 101);
    }
    // Every history row once, whole, on some page.
    for (int i = 1; i <= 30; ++i) {
        EXPECT_EQ(PaginiCuTextIntreg(doc, QStringLiteral("N%1x").arg(i) + L(46, 'N')), 1) << i;
        EXPECT_EQ(PaginiCuTextIntreg(doc, QStringLiteral("R%1x").arg(i) + L(46, 'O')), 1) << i;
        EXPECT_EQ(PaginiCuTextIntreg(doc, QStringLiteral("V%1x").arg(i) + L(46, 'P')), 1) << i;
    }
    for (int i = 1; i <= 12; ++i) {
        EXPECT_EQ(PaginiCuTextIntreg(doc, QStringLiteral("D%1x").arg(i) + L(251, 'Q')), 1) << i;
        EXPECT_EQ(PaginiCuTextIntreg(doc, QStringLiteral("E%1x").arg(i) + L(46, 'S')), 1) << i;
    }
}

// What a 5 mm row cannot hold even at 6 points takes more rows, and the pages
// count them: two rows of two, 27 a page.
TEST_F(CardPrintTest, RowsTooLongForOneTableRowTakeMoreAndThePagesCountThem) {
    fisa::DateFisa d = card(28, 0);
    d.verificari[0][3] = TextLung(50, QLatin1Char('V'));  // the laboratory of verification 1: two rows
    d.verificari[5][3] = QStringLiteral("Popescu-Ionescu Alexandru");  // one row, smaller
    const std::vector<fisa::PaginaFisa> plan = fisa::AsezareFisa(d);
    ASSERT_EQ(plan.size(), 2u);
    ASSERT_EQ(plan[0].verificari.size(), 26u);
    EXPECT_EQ(plan[0].verificari[0].randuri, 2);
    EXPECT_EQ(plan[0].verificari[5].randuri, 1);
    EXPECT_EQ(plan[1].verificari.front().rand, 27);
    tiparire(d);
    const PrintedPage& p = imp.recorder->last().pages.at(0);
    EXPECT_TRUE(ProblemeAsezare(p).isEmpty()) << ProblemeAsezare(p).join(" | ").toStdString();
    EXPECT_EQ(p.lines.size(), 41u) << "no rule inside the row of two";
    EXPECT_TRUE(TiparitIntreg(p, d.verificari[0][3]));
    // Verification 2 starts on the third table row.
    const PrintedText* v2 = p.find("V2");
    ASSERT_TRUE(v2);
    EXPECT_NEAR(v2->pos.y(), topCentrat(55, 60, "V2", courier(8)), 1e-3);
}
