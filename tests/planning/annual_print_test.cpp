// The printed annual plan: pages of 48 types, the headings, the signature
// lines at fixed heights, the page counter, the page range, the type column
// without its list position, and a plan too wide for the page.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "appfixtures.h"
#include "printcheck.h"
#include "fixtures.h"
#include "planning/annualplan.h"
#include "planning/annualprint.h"
#include "platform/grid/flexgrid.h"
#include "platform/printer/printer.h"
#include "platform/printer/printerdevices.h"
#include "shell/globals.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printstate.h"

class AnnualPrintTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        recorder = std::make_shared<RecordingPrinter>(QStringLiteral("Recorder"));
        NumeUnitate = QStringLiteral("Uzina Test SA");
        pregatireTiparire({recorder});
        prgAnual::InitLuni();
    }
    void TearDown() override {
        incheiereTiparire();
        NumeUnitate.clear();
        ProgramFolderTest::TearDown();
    }
    // A plan grid of n types named "Tip i#2.i".
    void plan(int n) {
        prgAnual::InitTabel(grid, 4, 28);
        planAnual::Plan p;
        for (int i = 1; i <= n; ++i) {
            planAnual::RandPlan r{};
            r[0] = 1;
            r[1] = 1;
            r[13] = 1;
            r[14] = static_cast<int16_t>(i);
            p.matrice << r;
            p.etichete << QStringLiteral("Tip %1#2.%1").arg(i);
        }
        planAnual::AfiseazaPlanificare(grid, p);
    }
    std::shared_ptr<RecordingPrinter> recorder;
    FlexGrid grid;
};

TEST_F(AnnualPrintTest, FortyNineTypesPrintOnTwoPagesWithHeadingsSignaturesAndCounters) {
    plan(49);
    PrintAnswers::choosePrinter("Recorder");
    PrintAnswers::allPages();
    planAnual::TiparireRaport(grid, "2025");
    ASSERT_EQ(recorder->documents().size(), 1u);
    const auto& pages = recorder->last().pages;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(NumarPagini, 2);
    const PrintedPage& p1 = pages[0];
    const PrintedPage& p2 = pages[1];
    EXPECT_EQ(p1.orientation, vb::vbPRORLandscape);
    const PrintedText* titlu = p1.find("Program anual de etalonari/verificari/reparatii anul 2025" + QString(48, ' ') +
                                       "Aprobat DIRECTOR");
    ASSERT_NE(titlu, nullptr);
    EXPECT_EQ(titlu->font.name, "Courier New");
    EXPECT_EQ(titlu->font.size, 7);
    ASSERT_NE(p1.find("Uzina Test SA"), nullptr);
    ASSERT_NE(p1.find("P - programat; R - realizat"), nullptr);
    const double H = p1.find("Uzina Test SA")->pos.y();  // heading 0 stands at y = H
    EXPECT_EQ(H, std::round(H));
    EXPECT_DOUBLE_EQ(titlu->pos.y(), 3 * H);
    // The type column without "#" and its list position.
    EXPECT_NE(p1.find("Tip 1"), nullptr);
    EXPECT_EQ(p1.containing("#").size(), 0u);
    EXPECT_NE(p1.find("Tip 48"), nullptr);
    EXPECT_EQ(p1.find("Tip 49"), nullptr);
    // Page 2: the two heading rows and the last type.
    EXPECT_NE(p2.find("Tip 49"), nullptr);
    EXPECT_NE(p2.find("Den"), nullptr);
    EXPECT_DOUBLE_EQ(p2.find("Tip 49")->pos.y(), 7 * H + 2 * H);
    // Signatures and counters at the same heights on a full and a short page.
    for (const PrintedPage* p : {&p1, &p2}) {
        const PrintedText* s1 = p->find("Seful compartimentului" + QString(83, ' ') + "Responsabil AMC");
        const PrintedText* s2 = p->find("care detine mijloacele de masurare");
        ASSERT_NE(s1, nullptr);
        ASSERT_NE(s2, nullptr);
        EXPECT_DOUBLE_EQ(s1->pos.y(), 7 * H + 51 * H);
        EXPECT_DOUBLE_EQ(s2->pos.y(), 7 * H + 52 * H);
    }
    EXPECT_DOUBLE_EQ(p1.find("Pagina 1/2")->pos.y(), 7 * H + 54 * H);
    EXPECT_NE(p2.find("Pagina 2/2"), nullptr);
    // Rules: one per row and one under the last (51 on page 1, 4 on page 2),
    // and one per column plus the right edge (29).
    const auto orizontale = [](const PrintedPage& p) {
        return std::count_if(p.lines.begin(), p.lines.end(), [](const PrintedLine& l) { return l.from.y() == l.to.y(); });
    };
    EXPECT_EQ(orizontale(p1), 51);
    EXPECT_EQ(orizontale(p2), 4);
    EXPECT_EQ(static_cast<long>(p1.lines.size()) - orizontale(p1), 29);
    // Printing gave the heading rows their merging back.
    EXPECT_TRUE(grid.MergeCol(0));
}

TEST_F(AnnualPrintTest, ARangeInTheMiddlePrintsThatPageAloneWithItsCounter) {
    plan(100);
    PrintAnswers::choosePrinter("Recorder");
    PrintAnswers::pages(2, 2);
    planAnual::TiparireRaport(grid, "2024");
    const auto& pages = recorder->last().pages;
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("Pagina 2/3"), nullptr);
    EXPECT_NE(pages[0].find("Tip 49"), nullptr);
    EXPECT_NE(pages[0].find("Tip 96"), nullptr);
    EXPECT_EQ(pages[0].find("Tip 97"), nullptr);
}

TEST_F(AnnualPrintTest, TheTypeColumnIsAsWideAsItsLongestNamePlusOneH) {
    plan(2);
    grid.setTextMatrix(3, 0, "Manometru cu tub Bourdon#2.1.1.7");
    PrinterObject& printer = Printer();
    printer.select(recorder);
    printer.setFont(FontSpec{"Courier New", 7});
    const auto a = planAnual::Asezare(grid, printer, 1000);
    ASSERT_FALSE(a.preaLat);
    EXPECT_DOUBLE_EQ(a.latimi[0], printer.textWidth("Manometru cu tub Bourdon") + printer.textWidth("H"));
    EXPECT_DOUBLE_EQ(a.latimi[1], printer.textWidth("Scad ") + printer.textWidth("H"));
    ASSERT_EQ(a.pagini.size(), 1u);
    EXPECT_EQ(a.pagini[0].size(), 4u);
}

TEST_F(AnnualPrintTest, APlanTooWideIsRefusedAndCancelsPrintNothing) {
    plan(1);
    // Refused only where even a narrowed type column leaves the counts no room.
    recorder->setPrintableSize(QSizeF(150, 200));
    PrintAnswers::choosePrinter("Recorder");
    boxes().expect("Formatul de asezare in pagina ales nu poate cuprinde toate coloanele!");
    planAnual::TiparireRaport(grid, "2024");
    EXPECT_EQ(boxes().shown().back().title, "Atentionare");
    EXPECT_EQ(boxes().shown().back().icon(), vb::vbExclamation);
    EXPECT_TRUE(recorder->documents().empty());

    recorder->setPrintableSize(a4Printable(vb::vbPRORPortrait));
    PrintAnswers::cancelPrinter();
    planAnual::TiparireRaport(grid, "2024");
    PrintAnswers::choosePrinter("Recorder");
    PrintAnswers::leavePages();
    planAnual::TiparireRaport(grid, "2024");
    EXPECT_TRUE(recorder->documents().empty());
    // Before any plan: the heading rows and two empty data rows.
    prgAnual::InitTabel(grid, 4, 28);
    PrintAnswers::choosePrinter("Recorder");
    PrintAnswers::allPages();
    planAnual::TiparireRaport(grid, "2024");
    ASSERT_EQ(recorder->documents().size(), 1u);
    EXPECT_NE(recorder->last().pages[0].find("Pagina 1/1"), nullptr);
}

// A type name too long for the page is broken into lines inside the type
// column, and the pages count the taller rows: every name whole, in its cell.
TEST_F(AnnualPrintTest, LongTypeNamesBreakInsideTheirColumnAndThePagesCountTheirLines) {
    plan(60);
    grid.setTextMatrix(2, 0, "Manometru cu tub Bourdon 0-16 bar cl. 1,6#2.1.1");
    for (int r = 3; r < 62; ++r) grid.setTextMatrix(r, 0, QStringLiteral("T%1x").arg(r) + TextLung(46 - (r > 9), QLatin1Char('A')) + "#3.1");
    grid.setTextMatrix(10, 0, QString(400, 'W') + "#1");
    PrintAnswers::choosePrinter("Recorder");
    PrintAnswers::allPages();
    planAnual::TiparireRaport(grid, "2024");
    ASSERT_EQ(recorder->documents().size(), 1u);
    const PrintedDocument& doc = recorder->last();
    VerificareAsezare(doc, QStringLiteral("plan-anual"));
    EXPECT_EQ(PaginiCuTextIntreg(doc, "Manometru cu tub Bourdon 0-16 bar cl. 1,6"), 1);
    EXPECT_EQ(PaginiCuTextIntreg(doc, QString(400, 'W')), 1);
    for (int r = 3; r < 62; ++r)
        if (r != 10) {
            EXPECT_EQ(PaginiCuTextIntreg(doc, QStringLiteral("T%1x").arg(r) + TextLung(46 - (r > 9), QLatin1Char('A'))), 1) << r;
        }
    // No page's table reaches the signatures.
    for (const PrintedPage& p : doc.pages) {
        const double H = p.find("P - programat; R - realizat")->pos.y() / 5;
        for (const PrintedLine& l : p.lines) EXPECT_LE(std::max(l.from.y(), l.to.y()), 7 * H + 50 * H + 1e-6);
    }
    double dreapta = 0;
    for (const PrintedLine& l : doc.pages[0].lines) dreapta = std::max({dreapta, l.from.x(), l.to.x()});
    std::cout << "annual plan, 60 long type names: " << doc.pages.size() << " pages, table right rule at " << dreapta
              << " mm of " << doc.pages[0].printable.width() << "\n";
}

// Printed or not, once the printer is chosen: the printer current before
// comes back and the chosen one has its orientation and font again.
TEST_F(AnnualPrintTest, ThePrinterIsGivenBackOnEveryWayOut) {
    auto implicit = std::make_shared<RecordingPrinter>(QStringLiteral("Implicit"));
    Printers::install({implicit, recorder}, 0);
    plan(2);
    enum Iesire { PreaLat, PaginiParasite, Tiparit };
    for (const Iesire iesire : {PreaLat, PaginiParasite, Tiparit}) {
        SCOPED_TRACE(iesire);
        recorder->clear();
        recorder->settings = PrinterDevice::Settings{vb::vbPRORPortrait, FontSpec{QStringLiteral("Arial"), 9, true}};
        recorder->setPrintableSize(iesire == PreaLat ? QSizeF(150, 200) : a4Printable(vb::vbPRORPortrait));
        PrintAnswers::choosePrinter("Recorder");
        if (iesire == PreaLat) boxes().expect("Formatul de asezare in pagina ales nu poate cuprinde toate coloanele!");
        else if (iesire == PaginiParasite) PrintAnswers::leavePages();
        else PrintAnswers::allPages();
        planAnual::TiparireRaport(grid, "2024");
        EXPECT_EQ(recorder->documents().size(), iesire == Tiparit ? 1u : 0u);
        EXPECT_EQ(Printer().deviceName(), "Implicit");
        EXPECT_EQ(recorder->settings.orientation, vb::vbPRORPortrait);
        EXPECT_EQ(recorder->settings.font, (FontSpec{QStringLiteral("Arial"), 9, true}));
    }
}
