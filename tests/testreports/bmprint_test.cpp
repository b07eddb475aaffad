// The printed test report and measurement bulletin on a recording printer:
// the copy grid's line breaks, column widths, pages and their rows, the
// texts of first, later and last pages, page ranges, and the refusals.
#include <QLineEdit>

#include <iostream>

#include "bmfixture.h"
#include "printcheck.h"
#include "platform/printer/printer.h"
#include "platform/printer/printerdevices.h"
#include "shell/globals.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printstate.h"
#include "testreports/bmprint.h"
#include "testreports/frmbm.h"
#include "testreports/frmbm2.h"

namespace {
// The font the tests measure report column widths and bulletin line heights with.
const FontSpec kCurier10{QStringLiteral("Courier New"), 10};

// Adds a recording printer named "Recorder" beside a PDF device, so tests can read each printed
// page's texts, ruled lines, fonts and positions.
class BmPrintTest : public BmTest {
protected:
    void SetUp() override {
        BmTest::SetUp();
        recorder = std::make_shared<RecordingPrinter>(QStringLiteral("Recorder"));
        pregatireTiparire({recorder, std::make_shared<PdfPrinterDevice>()});
        // CoduriDocumente[2] holds the report's document code; the page tests look for "F-RT-01"
        // on the report's last page.
        CoduriDocumente[2] = QStringLiteral("F-RT-01");
    }
    void TearDown() override {
        // The print state is wound up before the base fixture resets the globals and the folder.
        incheiereTiparire();
        BmTest::TearDown();
    }
    // A report grid of n lines whose cells hold `celula`.
    static QList<QStringList> grila(int n, const QString& celula = QStringLiteral("x")) {
        // Row 0 is the report's title row. Rows 1 to 19 have nine cells, filled up to row n and
        // empty after.
        QList<QStringList> g{bm::TitluriRaport()};
        for (int r = 1; r < 20; ++r) {
            QStringList rand;
            for (int c = 0; c < 9; ++c) rand << (r <= n ? celula : QString());
            g << rand;
        }
        return g;
    }
    static bm::DateRaport raport(int n, const QString& celula = QStringLiteral("x")) {
        bm::DateRaport d;
        d.numar = QStringLiteral("12");
        d.data = QStringLiteral("15.03.2024");
        d.sef = QStringLiteral("Ion Metrolog");
        d.executant = QStringLiteral("Ana Responsabil");
        // The printed table is the copy TabelMartor makes of the grid, with its cells already
        // broken into lines.
        d.tabel = bm::TabelMartor(grila(n, celula));
        return d;
    }
    static bm::DateBuletin buletin(int n) {
        bm::DateBuletin d;
        d.numar = QStringLiteral("4");
        d.data = QStringLiteral("15.03.2024");
        d.obiect = QStringLiteral("Balanta");
        d.sef = QStringLiteral("Sef Laborat");  // 11 characters
        d.executant = QStringLiteral("Executant X");
        // A header row and 19 rows of characteristic and value, the first n filled and the rest
        // empty.
        d.tabel << QStringList{"CARACTERISTICI", "VALORI MASURATE"};
        for (int r = 1; r < 20; ++r)
            d.tabel << (r <= n ? QStringList{QStringLiteral("Car %1").arg(r), QStringLiteral("Val %1").arg(r)}
                               : QStringList{QString(), QString()});
        return d;
    }
    std::shared_ptr<RecordingPrinter> recorder;
};
}  // namespace

TEST_F(BmPrintTest, CopyGridBreaksCellsIntoLinesOfFifteen) {
    QList<QStringList> g = grila(1);
    // A 40-letter cell must come back as lines of 15, 15 and 10.
    g[1][3] = QString(40, QLatin1Char('a'));
    g[1][7] = QStringLiteral("\r\nsus");
    const QList<QStringList> t = bm::TabelMartor(g);
    ASSERT_EQ(t.size(), 20);
    EXPECT_EQ(t[0][4], "Metoda folosita");
    EXPECT_EQ(TextMetrics::lines(t[1][3]), (QStringList{QString(15, 'a'), QString(15, 'a'), QString(10, 'a')}));
    EXPECT_EQ(t[1][8], "") << "the instrument's key is not copied";
    // AsezareRaport gives each row its height in lines, and row 1 takes 3, set by the 40-letter
    // cell. Only eight widths come back because the ninth column is not printed. A column is as
    // wide as its title plus one H, as the method column shows.
    const bm::Asezare a = bm::AsezareRaport(t);
    ASSERT_EQ(a.linii.size(), 2u);
    EXPECT_EQ(a.linii[1], 3);
    EXPECT_EQ(a.latimi.size(), 8u);
    EXPECT_DOUBLE_EQ(a.latimi[4], TextMetrics::width(kCurier10, "Metoda folosita") + TextMetrics::width(kCurier10, "H"));
}

TEST_F(BmPrintTest, ReportPagesHoldThirtyThenThirtyFiveLines) {
    struct Caz {
        int linii;
        const char* celula;
        std::vector<size_t> randuriPagini;
    } cazuri[] = {{5, "x", {6}}, {19, "a\r\nb", {15, 6}}, {0, "", {1}}, {2, "", {2, 2}}};
    const QString inalt = QStringLiteral("a\r\n").repeated(40) + QStringLiteral("z");  // 41 lines: fits no page
    for (const Caz& c : cazuri) {
        // A case with an empty cell but lines to fill takes the 41-line text instead.
        const QString celula = *c.celula || c.linii == 0 ? QString::fromLatin1(c.celula) : inalt;
        const bm::Asezare a = bm::AsezareRaport(raport(c.linii, celula).tabel);
        std::vector<size_t> randuri;
        for (const auto& p : a.pagini) {
            randuri.push_back(p.size());
            EXPECT_EQ(p.front(), 0) << "the title row heads every page";
        }
        EXPECT_EQ(randuri, c.randuriPagini) << c.linii;
        EXPECT_EQ(a.linii[0], 2);
    }
    // Rows taller than a page each go alone under the title row, and the printout ends.
    PrintAnswers::choosePrinter("Recorder");
    PrintAnswers::allPages();
    bm::TiparireRaport(raport(2, inalt));
    ASSERT_EQ(recorder->documents().size(), 1u);
    EXPECT_EQ(recorder->last().pages.size(), 2u);
}

TEST_F(BmPrintTest, ReportPrintsItsPagesWithTitlesSignaturesAndCounters) {
    PrintAnswers::choosePrinter("Recorder");
    PrintAnswers::allPages();
    // Nineteen two-line rows print on 2 landscape pages. The laboratory line and the legend appear
    // only on page 1, and the title sits at y 30 there and at 10 on later pages. The signatures
    // and the document code go on the last page, and every page carries its counter.
    bm::TiparireRaport(raport(19, "a\r\nb"));
    ASSERT_EQ(recorder->documents().size(), 1u);
    const auto& pages = recorder->last().pages;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].orientation, vb::vbPRORLandscape);
    EXPECT_NE(pages[0].find("Laborator Metrologie"), nullptr);
    EXPECT_EQ(pages[1].find("Laborator Metrologie"), nullptr);
    const auto* titlu = pages[0].find("RAPORT DE TESTARE METROLOGICA nr 12 / 15.03.2024");
    ASSERT_NE(titlu, nullptr);
    EXPECT_NEAR(titlu->pos.y(), 30, 1.5);
    EXPECT_NEAR(pages[1].find("RAPORT DE TESTARE METROLOGICA nr 12 / 15.03.2024")->pos.y(), 10, 1.5);
    EXPECT_EQ(pages[0].find("Metrolog,"), nullptr);
    EXPECT_NE(pages[1].find("Metrolog,"), nullptr);
    EXPECT_NE(pages[1].find("Ana Responsabil"), nullptr);
    EXPECT_NE(pages[0].find("Pagina: 1/2"), nullptr);
    EXPECT_NE(pages[1].find("Pagina: 2/2"), nullptr);
    EXPECT_NE(pages[1].find("F-RT-01"), nullptr);
    EXPECT_NE(pages[0].find("nc - nu corespunde"), nullptr);
    // Page 1: the title row and 14 lines, 15 rows of ruled cells; titles bold.
    EXPECT_EQ(pages[0].containing("Denumire DMM").size(), 1u);
    EXPECT_TRUE(pages[0].find("Denumire DMM")->font.bold);
    // Counts texts equal to "a", the first line of each two-line cell: 14 rows × 8 printed columns
    // on page 1 and 5 × 8 on page 2.
    auto celule = [](const PrintedPage& p) {
        size_t n = 0;
        for (const PrintedText* t : p.containing("a")) n += t->text == "a";
        return n;
    };
    EXPECT_EQ(celule(pages[0]), 14u * 8u);
    EXPECT_EQ(celule(pages[1]), 5u * 8u);
    EXPECT_EQ(pages[1].containing("Denumire DMM").size(), 1u);
    // After a report, AsezarePagina reads 1 and AntetTiparire's first line holds the unit name;
    // after a bulletin, AsezarePagina reads 0, as the bulletin test checks.
    EXPECT_EQ(AsezarePagina, 1);
    EXPECT_EQ(AntetTiparire[0], NumeUnitate);

    // Page 2 alone.
    PrintAnswers::choosePrinter("Recorder");
    // The range 2 to 2 prints page 2 only, still counted as 2/2 and still carrying the signatures.
    PrintAnswers::pages(2, 2);
    bm::TiparireRaport(raport(19, "a\r\nb"));
    ASSERT_EQ(recorder->last().pages.size(), 1u);
    EXPECT_NE(recorder->last().pages[0].find("Pagina: 2/2"), nullptr);
    EXPECT_NE(recorder->last().pages[0].find("Metrolog,"), nullptr);
}

TEST_F(BmPrintTest, ReportRefusalsPrintNothing) {
    // Cancelling the printer choice and leaving the page range both print nothing.
    PrintAnswers::cancelPrinter();
    bm::TiparireRaport(raport(2));
    PrintAnswers::choosePrinter("Recorder");
    PrintAnswers::leavePages();
    bm::TiparireRaport(raport(2));
    EXPECT_TRUE(recorder->documents().empty());

    // A printable area of 100 by 120 cannot hold the eight columns. The report warns with an
    // exclamation box titled Atentionare, prints nothing and puts the printer's portrait
    // orientation back.
    recorder->setPrintableSize(QSizeF(100, 120));
    PrintAnswers::choosePrinter("Recorder");
    boxes().expect(QStringLiteral("Formatul de asezare in pagina ales nu poate cuprinde toate coloanele!\r\nAlegeti "
                                  "Landscape2!"));
    bm::TiparireRaport(raport(2));
    EXPECT_EQ(boxes().shown().back().title, "Atentionare");
    EXPECT_EQ(boxes().shown().back().icon(), vb::vbExclamation);
    EXPECT_TRUE(recorder->documents().empty());
    EXPECT_EQ(Printer().settings().orientation, vb::vbPRORPortrait) << "the printer is given back as it was";
}

TEST_F(BmPrintTest, BulletinPrintsItsHeaderTableAndSignatures) {
    // LinieSemnaturi pads the left name to 53 characters before the right one, so 12 characters
    // take 41 spaces. A 60-character left name, already past 53, is followed directly by the right
    // one.
    EXPECT_EQ(bm::LinieSemnaturi("123456789012", "B"), "123456789012" + QString(41, ' ') + "B");
    EXPECT_EQ(bm::LinieSemnaturi(QString(60, 'x'), "B"), QString(60, 'x') + "B");

    bm::DateBuletin d = buletin(3);
    // Row 2's value spans three lines, the middle one empty: v1 at 20 line heights and v3 at 22,
    // so Car 3 falls to 23.
    d.tabel[2][1] = QStringLiteral("v1\r\n\r\nv3");
    d.tabel[4][1] = QStringLiteral("nu se tipareste");  // its line has no characteristic
    fileDialogs().answer("Recorder");
    PrintAnswers::allPages();
    bm::TiparireBuletin(d);
    ASSERT_EQ(recorder->documents().size(), 1u);
    const auto& pages = recorder->last().pages;
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].orientation, vb::vbPRORPortrait);
    // h is one Courier New 10 line height, rounded. The table title sits 18 lines down, and each
    // row starts below the previous row's last line.
    const double h = std::round(TextMetrics::height(kCurier10, "XX"));
    const auto* titlu = pages[0].find("CARACTERISTICI");
    ASSERT_NE(titlu, nullptr);
    EXPECT_DOUBLE_EQ(titlu->pos.y(), 18 * h);
    EXPECT_TRUE(titlu->font.bold);
    EXPECT_DOUBLE_EQ(pages[0].find("Car 1")->pos.y(), 19 * h);
    EXPECT_DOUBLE_EQ(pages[0].find("Car 2")->pos.y(), 20 * h);
    EXPECT_DOUBLE_EQ(pages[0].find("v3")->pos.y(), 22 * h);
    EXPECT_DOUBLE_EQ(pages[0].find("Car 3")->pos.y(), 23 * h);
    EXPECT_EQ(pages[0].find("nu se tipareste"), nullptr);
    EXPECT_DOUBLE_EQ(pages[0].find("Car 1")->pos.x(), 20);
    EXPECT_NE(pages[0].find("Obiectul supus masurarii: Balanta"), nullptr);
    // The signature line pads "Sef laborator:", 14 characters, with 39 spaces: the same 53-column
    // rule.
    EXPECT_NE(pages[0].find("Sef laborator:" + QString(39, ' ') + "Executant:"), nullptr);
    EXPECT_NE(pages[0].find("Pagina 1/1"), nullptr);
    EXPECT_EQ(AsezarePagina, 0);

    // Cancelled in the printer dialog or in the page range: nothing.
    fileDialogs().cancel();
    bm::TiparireBuletin(d);
    fileDialogs().answer("Recorder");
    PrintAnswers::leavePages();
    bm::TiparireBuletin(d);
    EXPECT_EQ(recorder->documents().size(), 1u);
}

TEST_F(BmPrintTest, BulletinTablesLongerThanAPageGoOnTheNextPage) {
    bm::DateBuletin d = buletin(19);
    for (int r = 1; r < 20; ++r) d.tabel[r][1] = QStringLiteral("a\r\nb\r\nc");
    const bm::Asezare a = bm::AsezareBuletin(d.tabel);
    ASSERT_EQ(a.pagini.size(), 2u);
    EXPECT_EQ(a.pagini[0].size(), 15u) << "1 + 14 x 3 lines = 43 of 45";
    fileDialogs().answer("Recorder");
    // The second page repeats the CARACTERISTICI heading and starts at Car 15.
    PrintAnswers::pages(2, 2);
    bm::TiparireBuletin(d);
    const auto& pages = recorder->last().pages;
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("Pagina 2/2"), nullptr);
    EXPECT_NE(pages[0].find("CARACTERISTICI"), nullptr);
    EXPECT_NE(pages[0].find("Car 15"), nullptr);
    EXPECT_EQ(pages[0].find("Car 14"), nullptr);

    // A text wider than the sheet is broken into lines inside its column.
    d.tabel[0][1] = QString(200, 'W');
    fileDialogs().answer("Recorder");
    PrintAnswers::allPages();
    bm::TiparireBuletin(d);
    ASSERT_EQ(recorder->documents().size(), 2u);
    EXPECT_TRUE(TiparitIntreg(recorder->last().pages[0], d.tabel[0][1]));
    EXPECT_TRUE(ProblemeAsezare(recorder->last().pages[0]).isEmpty());
    // Refused only where even the narrowest columns do not fit.
    recorder->setPrintableSize(QSizeF(60, 287));
    fileDialogs().answer("Recorder");
    boxes().expect(QStringLiteral("Formatul de asezare in pagina ales nu poate cuprinde toate coloanele!\r\nAlegeti "
                                  "Landscape1 sau Landscape2!"));
    bm::TiparireBuletin(d);
    EXPECT_EQ(recorder->documents().size(), 2u);
}

TEST_F(BmPrintTest, TheWindowsPrintWhatTheyShow) {
    linieRaport(5, "S1", "Cmd 1");
    frmBM w;
    // The windows load their document by a query and print what they hold. The report title shows
    // the stored date 2024-02-10 as 10.02.2024, and the chief typed into txtSef is printed.
    w.InterogareBMDupa("Numar", "5");
    w.txtSef->setText("Ion");
    PrintAnswers::choosePrinter("Recorder");
    PrintAnswers::allPages();
    w.Toolbar1_ButtonClick("Tiparire");
    ASSERT_EQ(recorder->documents().size(), 1u);
    EXPECT_NE(recorder->last().pages[0].find("RAPORT DE TESTARE METROLOGICA nr 5 / 10.02.2024"), nullptr);
    EXPECT_NE(recorder->last().pages[0].find("Cmd 1"), nullptr);
    EXPECT_NE(recorder->last().pages[0].find("Ion"), nullptr);

    linieBuletin(4, "Masa");
    frmBM2 b;
    // The bulletin window prints its characteristic and its number as "Nr. 4".
    b.InterogareBMDupa("Numar", "4");
    fileDialogs().answer("Recorder");
    PrintAnswers::allPages();
    b.Toolbar1_ButtonClick("Tiparire");
    ASSERT_EQ(recorder->documents().size(), 2u);
    EXPECT_NE(recorder->last().pages[0].find("Masa"), nullptr);
    EXPECT_NE(recorder->last().pages[0].find("Nr. 4"), nullptr);
}

// Once a printer is chosen, every way out gives the report's printer its
// settings back and makes the printer current before the choice current
// again; the measurement bulletin keeps the printer chosen in the system's
// dialog, with its settings as they were.
TEST_F(BmPrintTest, ThePrinterComesBackOnEveryWayOut) {
    auto alta = std::make_shared<RecordingPrinter>(QStringLiteral("Alta"));
    Printers::install({recorder, std::make_shared<PdfPrinterDevice>(), alta}, 0);
    const PrinterDevice::Settings setari{vb::vbPRORPortrait, FontSpec{QStringLiteral("Arial"), 9, true}};
    const QString preaLat = QStringLiteral("Formatul de asezare in pagina ales nu poate cuprinde toate coloanele!\r\n");
    enum Iesire { PreaLat, PaginiParasite, Tiparit };
    for (const bool raportul : {true, false}) {
        for (const Iesire iesire : {PreaLat, PaginiParasite, Tiparit}) {
            SCOPED_TRACE(testing::Message() << (raportul ? "test report" : "measurement bulletin") << ", way out "
                                            << iesire);
            // Each pass starts with the first printer, Recorder, current; Alta is the third.
            Printer().select(Printers::item(0));
            alta->clear();
            alta->settings = setari;
            // A 40 by 60 area is too narrow for either document's columns; the other passes get a
            // portrait A4 area.
            alta->setPrintableSize(iesire == PreaLat ? QSizeF(40, 60) : a4Printable(vb::vbPRORPortrait));
            // The report chooses its printer through PrintAnswers, and the bulletin through the
            // system printer dialog answered by fileDialogs.
            if (raportul) PrintAnswers::choosePrinter("Alta");
            else fileDialogs().answer("Alta");
            if (iesire == PreaLat)
                boxes().expect(preaLat + (raportul ? QStringLiteral("Alegeti Landscape2!")
                                                   : QStringLiteral("Alegeti Landscape1 sau Landscape2!")));
            else if (iesire == PaginiParasite) PrintAnswers::leavePages();
            else PrintAnswers::allPages();
            if (raportul) bm::TiparireRaport(raport(2));
            else bm::TiparireBuletin(buletin(2));
            // Only the printed way out leaves a document on Alta. On every way out, Alta's
            // orientation and font are those set before the pass.
            EXPECT_EQ(alta->documents().size(), iesire == Tiparit ? 1u : 0u);
            EXPECT_EQ(alta->settings.orientation, setari.orientation);
            EXPECT_EQ(alta->settings.font, setari.font);
            // Afterwards the report has made Recorder current again, while the bulletin leaves
            // Alta current.
            EXPECT_EQ(Printer().deviceName(), raportul ? "Recorder" : "Alta");
        }
    }
}

// The system printer dialog of the measurement bulletin opens on the
// program's current printer, not on the first one.
TEST_F(BmPrintTest, TheBulletinsPrinterDialogOffersTheCurrentPrinter) {
    auto alta = std::make_shared<RecordingPrinter>(QStringLiteral("Alta"));
    // Alta, at index 2, is installed as current. Cancelling the dialog prints nothing, but the
    // dialog still records what it offered.
    Printers::install({recorder, std::make_shared<PdfPrinterDevice>(), alta}, 2);
    fileDialogs().cancel();
    bm::TiparireBuletin(buletin(1));
    ASSERT_FALSE(fileDialogs().shown().empty());
    EXPECT_EQ(fileDialogs().shown().back().kind, FileDialogRequest::Kind::PrinterChoice);
    EXPECT_EQ(fileDialogs().shown().back().choices, (QStringList{"Recorder", "PDF", "Alta"}));
    EXPECT_EQ(fileDialogs().shown().back().fileName, "Alta");
    // The printer chosen there is the one offered next time.
    fileDialogs().answer("Recorder");
    // Recorder is chosen and the page range left, yet the choice is kept though nothing was
    // printed.
    PrintAnswers::leavePages();
    bm::TiparireBuletin(buletin(1));
    fileDialogs().cancel();
    bm::TiparireBuletin(buletin(1));
    EXPECT_EQ(fileDialogs().shown().back().fileName, "Recorder");
}

// ---- Long texts ------------------------------------------------------------------

// Every column of 19 stored lines at the size the database holds, in wide
// letters with the Romanian ones and apostrophes, printed through the
// windows: every value whole, inside its cell or its room, over no other text.
TEST_F(BmPrintTest, LongTextsPrintWholeInsideTheirCells) {
    // L makes a long text of one letter. marcat puts the letter, the line number and an x in
    // front, so each cell's text is unique, and drops one fill letter for two-digit numbers to
    // offset the extra digit.
    const auto L = [](int n, char semn) { return TextLung(n, QLatin1Char(semn)); };
    const auto marcat = [&](int i, char semn, int n) { return QStringLiteral("%1%2x").arg(QLatin1Char(semn)).arg(i) + L(n - 2 - (i > 9), semn); };
    {
        auto d = db();
        for (int i = 1; i <= 19; ++i)
            d->execute("INSERT INTO TBTestare (Numar, Id_aparat, Data, Comanda, Aparat, Serie, Domeniu, Metoda, Rezultat, "
                       "Etalon, Observatii) VALUES (6, 1, '2024-02-10', ?, ?, ?, ?, ?, ?, ?, ?)",
                       {marcat(i, 'A', 50), marcat(i, 'B', 50), marcat(i, 'C', 50), marcat(i, 'D', 50),
                        marcat(i, 'E', 100), marcat(i, 'F', 100), marcat(i, 'G', 100), marcat(i, 'H', 255)});
    }
    CoduriDocumente[2] = L(30, 'Z');
    frmBM w;
    w.InterogareBMDupa("Numar", "6");
    w.txtSef->setText(L(50, 'I'));
    w.txtExecutant->setText(L(50, 'J'));
    PrintAnswers::choosePrinter("Recorder");
    PrintAnswers::allPages();
    w.Toolbar1_ButtonClick("Tiparire");
    ASSERT_EQ(recorder->documents().size(), 1u);
    const PrintedDocument& raport = recorder->last();
    VerificareAsezare(raport, QStringLiteral("raport-testare"));
    // Each marked cell text must be printed whole on exactly one page: never cut and never
    // repeated.
    for (int i = 1; i <= 19; ++i)
        for (const auto& [semn, n] : {std::pair{'A', 50}, {'B', 50}, {'C', 50}, {'D', 50}, {'E', 100}, {'F', 100},
                                      {'G', 100}, {'H', 255}})
            EXPECT_EQ(PaginiCuTextIntreg(raport, marcat(i, semn, n)), 1) << semn << i;
    // The chief, the executant and the document code are checked on the last page, where the
    // report prints them.
    const PrintedPage& ultima = raport.pages.back();
    EXPECT_TRUE(TiparitIntreg(ultima, L(50, 'I')));
    EXPECT_TRUE(TiparitIntreg(ultima, L(50, 'J')));
    EXPECT_TRUE(TiparitIntreg(ultima, L(30, 'Z')));
    // The page count goes to the console for reading; nothing is asserted on it.
    std::cout << "test report, 19 long lines: " << raport.pages.size() << " pages\n";

    // The measurement bulletin: its fields and 19 lines of characteristics and values.
    {
        auto d = db();
        // The header fields are the same on every row; only the characteristic and the value, K
        // and M, carry the line number.
        for (int i = 1; i <= 19; ++i)
            d->execute("INSERT INTO TBM2 (Numar, Data, Obiect_masurat, Fabricatie, Tip, Serie, Caracteristici_obiect, "
                       "Solicitant, Metoda_masurare, Etaloane_folosite, Valabilitate_etaloane, Observatii, "
                       "Caracteristici, Valori_masurate, Rezultat_verificare, Valabilitate_verificare, Sef_laborator, "
                       "Executant) VALUES (9, '2024-02-10', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'Rez', 'Val V', ?, ?)",
                       {L(100, 'a'), L(100, 'b'), L(50, 'c'), L(50, 'd'), L(255, 'e'), L(100, 'f'), L(255, 'g'),
                        L(255, 'h'), L(100, 'i'), L(255, 'j'), marcat(i, 'K', 255), marcat(i, 'M', 255), L(50, 'n'),
                        L(50, 'o')});
    }
    frmBM2 b;
    b.InterogareBMDupa("Numar", "9");
    recorder->clear();
    fileDialogs().answer("Recorder");
    PrintAnswers::allPages();
    b.Toolbar1_ButtonClick("Tiparire");
    ASSERT_EQ(recorder->documents().size(), 1u);
    const PrintedDocument& buletin = recorder->last();
    VerificareAsezare(buletin, QStringLiteral("buletin-masurare"));
    // Every page must print each header field whole. The length checked per letter mirrors the
    // insert: 50 for c, d, n and o, 100 for a, b, f and i, and 255 for the rest.
    for (const PrintedPage& p : buletin.pages)
        for (const char semn : {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'n', 'o'})
            EXPECT_TRUE(TiparitIntreg(p, L(semn == 'c' || semn == 'd' || semn == 'n' || semn == 'o' ? 50
                                           : semn == 'a' || semn == 'b' || semn == 'f' || semn == 'i' ? 100
                                                                                                       : 255,
                                           semn)))
                << semn;
    for (int i = 1; i <= 19; ++i) {
        EXPECT_EQ(PaginiCuTextIntreg(buletin, marcat(i, 'K', 255)), 1) << i;
        EXPECT_EQ(PaginiCuTextIntreg(buletin, marcat(i, 'M', 255)), 1) << i;
    }
    double dreapta = 0;
    // The rightmost end of any ruled line on page 1 gives the table's right edge, printed for
    // reading.
    for (const PrintedLine& l : buletin.pages[0].lines) dreapta = std::max({dreapta, l.from.x(), l.to.x()});
    std::cout << "measurement bulletin, 19 long lines: " << buletin.pages.size() << " pages, table right rule at "
              << dreapta << " mm\n";
}

// A 30-character document code stays on the test report's footer line, left
// of the page counter, on every page; a 150-character organisation name is
// printed whole inside the page on the measurement bulletin, whose first
// header line it is.
TEST_F(BmPrintTest, ALongCodeAndALongOrganisationNameStayInsideThePage) {
    const QString cod = TextLung(30, QLatin1Char('Z'), false);
    CoduriDocumente[2] = cod;
    NumeUnitate = TextLung(150, QLatin1Char('U'));
    for (int i = 0; i < 40; ++i) linieRaport(5, QStringLiteral("S%1").arg(i), "Cmd 1");
    frmBM w;
    w.InterogareBMDupa("Numar", "5");
    PrintAnswers::choosePrinter("Recorder");
    PrintAnswers::allPages();
    w.Toolbar1_ButtonClick("Tiparire");
    ASSERT_EQ(recorder->documents().size(), 1u);
    const PrintedDocument& raport = recorder->last();
    VerificareAsezare(raport, QStringLiteral("raport-cod-lung"));
    // On every page the code shares the counter's line within half a unit, ends before the counter
    // begins and is set at size 8.
    for (const PrintedPage& p : raport.pages) {
        const auto paginii = p.containing(QStringLiteral("Pagina: "));
        ASSERT_EQ(paginii.size(), 1u);
        const PrintedText* pagina = paginii[0];
        const PrintedText* text = p.find(cod);
        ASSERT_NE(pagina, nullptr);
        ASSERT_NE(text, nullptr) << "the code on one line";
        EXPECT_NEAR(text->pos.y(), pagina->pos.y(), 0.5);
        EXPECT_LT(text->pos.x() + TextMetrics::width(text->font, text->text), pagina->pos.x());
        EXPECT_EQ(text->font.size, 8);
    }

    recorder->clear();
    fileDialogs().answer("Recorder");
    PrintAnswers::allPages();
    bm::TiparireBuletin(buletin(3));
    ASSERT_EQ(recorder->documents().size(), 1u);
    VerificareAsezare(recorder->last(), QStringLiteral("buletin-masurare-nume-lung"));
    // The 150-letter unit name heads the bulletin and must print whole on every page.
    for (const PrintedPage& p : recorder->last().pages) EXPECT_TRUE(TiparitIntreg(p, NumeUnitate));
}
