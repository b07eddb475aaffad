// The table printout on the recording printer: geometry, pagination, the
// width and page limits, page ranges; one table through the PDF printer.
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStringEncoder>

#include <functional>

#include "platform/grid/flexgrid.h"
#include "printcheck.h"
#include "printfixture.h"
#include "shell/settingsfiles.h"
#include "shell/printing/pageformat.h"
#include "shell/printing/tableprint.h"
#include "shell/printing/tableprint_latime.h"

namespace {

using Rows = std::vector<std::vector<QString>>;

// The row count comes from the vector and the column count from its first row, 0 when there are no
// rows. The lambda holds its own copy of the rows, so the table does not depend on the argument
// staying alive.
TabelText tableOf(const Rows& rows) {
    return TabelText{static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()),
                     [rows](int r, int c) { return rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]; }};
}

// A title row and `records` records of `cols` short cells.
TabelText generated(int records, int cols = 2) {
    // Record cells read "r<row>c<col>", so on a page the texts containing "c0" are exactly the
    // records printed in column 0.
    return TabelText{records + 1, cols, [](int r, int c) {
                         return r == 0 ? QStringLiteral("Camp%1").arg(c) : QStringLiteral("r%1c%2").arg(r).arg(c);
                     }};
}

// x0 is the left edge of everything printed. The footer lines are placed from n, at 28 + (n+1)*4
// and below.
struct Geometry {
    int layout;
    int orientation;
    double x0;
    int n;  // lines of the page model
};
// Layouts 0 and 1 print one record per row from x 20. Layout 2 is landscape from x 10 and turns
// the table, titles down the first column and one record per column.
const Geometry kLayouts[] = {{0, vb::vbPRORPortrait, 20, 57}, {1, vb::vbPRORLandscape, 20, 35}, {2, vb::vbPRORLandscape, 10, 33}};

class TablePrintTest : public PrintingTest {
protected:
    // The printer starts on Arial 9 bold, portrait, so each test can check the printout gives the
    // printer back that way. ch is one character of Courier New 10, the font the table prints in.
    void SetUp() override {
        PrintingTest::SetUp();
        NumeUnitate = QStringLiteral("SC Metrologia SA");
        Printer().setFont(FontSpec{QStringLiteral("Arial"), 9, true});
        Printer().setOrientation(vb::vbPRORPortrait);
        FontSpec courier{QStringLiteral("Courier New"), 10};
        ch = TextMetrics::width(courier, QStringLiteral("H"));
    }
    // Format 1 with this layout and these texts, so that frmAntet loads it.
    void format(int layout, const QString& header1 = QStringLiteral("Antet doi"), const QString& note1 = QStringLiteral("Nota unu")) {
        FormatePagina.fill(FormatPagina::blank());
        FormatePagina[0].Antet[1] = TextFormat(header1);
        FormatePagina[0].Antet[4] = TextFormat(QStringLiteral("Antet cinci"));
        FormatePagina[0].Subsol[1] = TextFormat(note1);
        FormatePagina[0].Subsol[2] = TextFormat(QStringLiteral("Nota doi"));
        FormatePagina[0].Asezare = static_cast<uint8_t>(layout);
        ASSERT_TRUE(SalvareFormate());
    }
    // Runs the printout answering format 1, the recorder and the pages.
    void print(const TabelText& table, int first = 0, int last = 0) {
        PrintAnswers::keepFormat();
        PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
        if (first > 0) PrintAnswers::pages(first, last);
        else PrintAnswers::allPages();
        Module2::TiparireTabel(table);
    }
    // The static empty vector gives a valid reference when the recorder holds no document; the
    // expectation has already failed in that case.
    const std::vector<PrintedPage>& pages() {
        EXPECT_EQ(recorder->documents().size(), 1u);
        static const std::vector<PrintedPage> none;
        return recorder->documents().empty() ? none : recorder->last().pages;
    }
    double ch = 0;
};

// L = 4 is the line pitch and Y0 = 28 the top of the table. Header line k prints at (k+1)*L. The
// notes print at Y0 + (n+1)*L and (n+2)*L, and the page counter at (n+4)*L.
TEST_F(TablePrintTest, PageGeometryOfEachLayout) {
    const Rows rows = {{QStringLiteral("Cod"), QStringLiteral("Denumire aparat"), QStringLiteral("Stare")},
                       {QStringLiteral("1"), QStringLiteral("Balanta"), QStringLiteral("functional")},
                       {QStringLiteral("22"), QStringLiteral("Manometru"), QString()}};
    for (const Geometry& g : kLayouts) {
        SCOPED_TRACE("layout " + std::to_string(g.layout));
        recorder->clear();
        format(g.layout);
        print(tableOf(rows));
        ASSERT_EQ(pages().size(), 1u);
        const PrintedPage& page = pages()[0];
        EXPECT_EQ(page.orientation, g.orientation);
        const double L = 4, Y0 = 28;

        // Header lines 0 to 4 at L to 5L, with their trailing blanks; empty ones print nothing.
        const PrintedText* h0 = page.find(QStringLiteral("SC Metrologia SA"));
        ASSERT_NE(h0, nullptr);
        EXPECT_EQ(h0->pos, QPointF(g.x0, L));
        EXPECT_EQ(h0->font, (FontSpec{QStringLiteral("Courier New"), 10}));
        const PrintedText* h1 = page.find(TextFormat(QStringLiteral("Antet doi")));
        ASSERT_NE(h1, nullptr) << "printed with its trailing blanks";
        EXPECT_EQ(h1->pos, QPointF(g.x0, 2 * L));
        ASSERT_NE(page.find(TextFormat(QStringLiteral("Antet cinci"))), nullptr);
        EXPECT_EQ(page.find(TextFormat(QStringLiteral("Antet cinci")))->pos.y(), 5 * L);

        // Footer notes and page number.
        ASSERT_NE(page.find(TextFormat(QStringLiteral("Nota unu"))), nullptr);
        EXPECT_EQ(page.find(TextFormat(QStringLiteral("Nota unu")))->pos, QPointF(g.x0, Y0 + (g.n + 1) * L));
        EXPECT_EQ(page.find(TextFormat(QStringLiteral("Nota doi")))->pos, QPointF(g.x0, Y0 + (g.n + 2) * L));
        const PrintedText* counter = page.find(QStringLiteral("Pagina 1/1"));
        ASSERT_NE(counter, nullptr);
        EXPECT_EQ(counter->pos, QPointF(g.x0, Y0 + (g.n + 4) * L));

        // The table's first row and the rules.
        EXPECT_EQ(page.find(QStringLiteral("Cod"))->pos, QPointF(g.x0, Y0));
        double T = 0;
        int hLines = 0;
        if (g.layout == 2) {
            // Titles down the first printed column, one record per column.
            const double wTitle = 15 * ch + 2, w1 = 10 * ch + 2, w2 = 9 * ch + 2;
            EXPECT_EQ(page.find(QStringLiteral("Denumire aparat"))->pos, QPointF(g.x0, Y0 + L));
            EXPECT_NEAR(page.find(QStringLiteral("1"))->pos.x(), g.x0 + wTitle, 1e-4);
            EXPECT_EQ(page.find(QStringLiteral("functional"))->pos.y(), Y0 + 2 * L);
            EXPECT_NEAR(page.find(QStringLiteral("22"))->pos.x(), g.x0 + wTitle + w1, 1e-4);
            T = wTitle + w1 + w2;
            hLines = 3;
            // The hLines+1 horizontal rules come first, then the vertical rules: 4 + 4.
            EXPECT_EQ(page.lines.size(), 4u + 3u + 1u);
        } else {
            // When not turned, a column is its widest text plus one "H": 3+1, 15+1 and 10+1
            // characters.
            const double w0 = 4 * ch, w1 = 16 * ch, w2 = 11 * ch;  // widest text plus "H"
            EXPECT_NEAR(page.find(QStringLiteral("Denumire aparat"))->pos.x(), g.x0 + w0, 1e-4);
            EXPECT_EQ(page.find(QStringLiteral("Manometru"))->pos.y(), Y0 + 2 * L);
            EXPECT_NEAR(page.find(QStringLiteral("functional"))->pos.x(), g.x0 + w0 + w1, 1e-4);
            T = w0 + w1 + w2;
            hLines = 3;
            EXPECT_EQ(page.lines.size(), 4u + 3u + 1u);
        }
        ASSERT_GE(page.lines.size(), 2u);
        // Rules start 1 mm left of the text, at x0 - 1, and end at the table's total width.
        EXPECT_EQ(page.lines[0].from, QPointF(g.x0 - 1, Y0));
        EXPECT_NEAR(page.lines[0].to.x(), g.x0 + T, 1e-4);
        EXPECT_EQ(page.lines[static_cast<std::size_t>(hLines)].from.y(), Y0 + hLines * L);
        const PrintedLine& firstRule = page.lines[static_cast<std::size_t>(hLines) + 1];
        EXPECT_EQ(firstRule.from, QPointF(g.x0 - 1, Y0));
        EXPECT_EQ(firstRule.to, QPointF(g.x0 - 1, Y0 + hLines * L));
        EXPECT_NEAR(page.lines.back().from.x(), g.x0 + T, 1e-4);
        EXPECT_TRUE(page.boxes.empty());

        // The printer is given back as it was.
        EXPECT_EQ(Printer().fontName(), QStringLiteral("Arial"));
        EXPECT_EQ(Printer().orientation(), vb::vbPRORPortrait);
    }
}

// Layout 0 holds 56 records a page and layout 1 holds 34. For example, 69 records at 34 give 34,
// 34 and 1, so three pages with one record on the last. Each page starts again at 28 with the
// title row, and its k-th record is at 28 + 4k.
TEST_F(TablePrintTest, PagesBreakAtTheLayoutsLimitsWithTheTitleRowOnEveryPage) {
    struct Case {
        int layout;
        int records;
        int pages;
        int lastPageRecords;
    };
    const Case cases[] = {{0, 56, 1, 56}, {0, 57, 2, 1}, {0, 112, 2, 56}, {1, 34, 1, 34}, {1, 35, 2, 1}, {1, 69, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout) + ", " + std::to_string(c.records) + " records");
        recorder->clear();
        format(c.layout);
        print(generated(c.records));
        ASSERT_EQ(pages().size(), static_cast<std::size_t>(c.pages));
        EXPECT_EQ(NumarPagini, c.pages);
        const PrintedPage& last = pages().back();
        EXPECT_NE(last.find(QStringLiteral("Camp0")), nullptr) << "title row repeated";
        EXPECT_EQ(last.find(QStringLiteral("Camp0"))->pos.y(), 28);
        EXPECT_EQ(last.containing(QStringLiteral("c0")).size(), static_cast<std::size_t>(c.lastPageRecords));
        const QString lastRecord = QStringLiteral("r%1c0").arg(c.records);
        ASSERT_NE(last.find(lastRecord), nullptr);
        EXPECT_EQ(last.find(lastRecord)->pos.y(), 28 + 4 * c.lastPageRecords);
        EXPECT_NE(last.find(QStringLiteral("Pagina %1/%1").arg(c.pages)), nullptr);
        // Horizontal rules: one per line and one below the last.
        EXPECT_EQ(last.lines.size(), static_cast<std::size_t>(c.lastPageRecords + 2 + 3));
    }
}

// 57 records at 56 a page make two pages. Column widths: "Camp0" 5+1, the wide text 24+1, and
// "Camp2" 5+1 characters. Page 2 holds only record 57, yet it keeps column 1 as wide as record 1
// needs.
TEST_F(TablePrintTest, ColumnWidthsAreThoseOfTheWholeGridOnEveryPage) {
    // Only record 1 is wide: page 2, all short records, keeps its wide column.
    const QString wide = QStringLiteral("Manometru cu tub Bourdon");
    format(0);
    print(TabelText{58, 3, [&wide](int r, int c) {
        if (r == 0) return QStringLiteral("Camp%1").arg(c);
        if (r == 1 && c == 1) return wide;
        return QStringLiteral("r%1c%2").arg(r).arg(c);
    }});
    ASSERT_EQ(pages().size(), 2u);
    const double w0 = 6 * ch, w1 = (wide.size() + 1) * ch, w2 = 6 * ch;
    for (const PrintedPage& page : pages()) {
        EXPECT_NEAR(page.find(QStringLiteral("Camp2"))->pos.x(), 20 + w0 + w1, 1e-4);
        EXPECT_NEAR(page.lines.front().to.x(), 20 + w0 + w1 + w2, 1e-4);
        EXPECT_NEAR(page.lines.back().from.x(), 20 + w0 + w1 + w2, 1e-4);
    }
    EXPECT_NEAR(pages()[1].find(QStringLiteral("r57c2"))->pos.x(), 20 + w0 + w1, 1e-4);
}

// The widths are those of measuring every cell, whatever the cells hold:
// the longest of the texts in one script is not always the widest.
TEST_F(TablePrintTest, ColumnWidthsAreThoseOfMeasuringEveryText) {
    const FontSpec courier{QStringLiteral("Courier New"), 10};
    const std::vector<QString> columns[] = {
        // Latin texts only, the longest in the middle, Romanian letters and apostrophes.
        {QStringLiteral("Cod"), QStringLiteral("Ţeavă"), QStringLiteral("Mănuşă d'protecţie"), QStringLiteral("ăâîșț")},
        // A mark joined to a letter (ș written as s and a comma below): more characters, not wider.
        {QStringLiteral("Aparat"), QStringLiteral("s\u0326s\u0326s\u0326s\u0326s\u0326s\u0326s\u0326"), QStringLiteral("abcd")},
        // Letters of other scripts, drawn with other fonts: fewer characters, wider.
        {QStringLiteral("abcdef"), QStringLiteral("測量儀器"), QStringLiteral("قياس"), QStringLiteral("a")},
        // Line breaks: the widest line counts, not the whole text.
        {QStringLiteral("Linii"), QStringLiteral("aaaaaaaa\r\nbb"), QStringLiteral("ccccccc\ndd"), QStringLiteral("x")},
        // A tab, a dash, a sign outside the Latin letters, a character of two halves, empty cells.
        {QString(), QStringLiteral("a\tb"), QStringLiteral("0–10 bar"), QStringLiteral("≤ 5 µm"), QStringLiteral("😀"),
         QString()},
    };
    const auto widest = [&courier](const std::vector<QString>& texts) {
        double w = 0;
        for (const QString& t : texts) w = std::max(w, TextMetrics::width(courier, t));
        return w;
    };
    Printer().setFont(courier);
    for (const auto& column : columns) {
        SCOPED_TRACE(column[1].toStdString());
        const int n = static_cast<int>(column.size());
        // Laid out row by row: the column's texts are its cells.
        const PlanTabel byRow =
            AsezareTabel(TabelText{n, 1, [&column](int r, int) { return column[static_cast<std::size_t>(r)]; }}, 0, 1000, 4);
        ASSERT_EQ(byRow.latimi.size(), 1u);
        EXPECT_DOUBLE_EQ(byRow.latimi[0], widest(column) + TextMetrics::width(courier, QStringLiteral("H")));
        // Turned: the same texts are the fields of one record.
        const PlanTabel turned = AsezareTabel(
            TabelText{2, n, [&column](int r, int c) { return r == 0 ? QStringLiteral("T") : column[static_cast<std::size_t>(c)]; }},
            2, 1000, 4);
        ASSERT_EQ(turned.latimi.size(), 2u);
        EXPECT_DOUBLE_EQ(turned.latimi[1], widest(column) + 2);
    }
}

// What the widths rely on: in Courier New, every letter taken as one width
// is one width next to any other, so a text of them is its length wide.
TEST_F(TablePrintTest, TextsOfOneWidthLettersAreTheirLengthWide) {
    const FontSpec courier{QStringLiteral("Courier New"), 10};
    // Every character from U+0020 to U+024F that latimeDupaLungime accepts is collected. The
    // Romanian letters, the apostrophe and the blank must be among them; tab, newline, the joining
    // comma and the dash must not. Each accepted letter, next to every other, must then measure
    // exactly its count of "H" widths.
    const LatimeMaxima masura(courier);
    QString litere;
    for (char16_t c = 0x20; c < 0x250; ++c)
        if (masura.latimeDupaLungime(QString(QChar(c)))) litere += QChar(c);
    for (const char* romaneasca : {"ă", "â", "î", "ș", "ț", "ş", "ţ", "Ă", "Â", "Î", "Ș", "Ț", "Ş", "Ţ", "'", " "})
        EXPECT_TRUE(litere.contains(QString::fromUtf8(romaneasca))) << romaneasca;
    for (const char* alta : {"\t", "\n", "\u0326", "–"})
        EXPECT_FALSE(masura.latimeDupaLungime(QString::fromUtf8(alta))) << alta;
    // Every letter followed and preceded by every other.
    const double h = TextMetrics::width(courier, QStringLiteral("H"));
    for (const QChar a : litere) {
        QString perechi;
        for (const QChar b : litere) perechi += QString(a) + b;
        ASSERT_DOUBLE_EQ(TextMetrics::width(courier, perechi), perechi.size() * h) << QString(a).toStdString();
    }
}

// As the later tests set it, 30 mm of the printable size is not usable. That leaves 2*cw + 1: the
// title column and one record fit, and a second record would need 3*cw. So 500 records take 500
// pages, and only page 500 is asked for.
TEST_F(TablePrintTest, ATurnedTableMayTakeFiveHundredPagesAndNoMore) {
    // Every record as wide as the page allows beside the titles: one record a page.
    const double cw = ch + 2;
    recorder->setPrintableSize(QSizeF(200, 2 * cw + 1 + 30));
    auto oneEach = [](int records) {
        return TabelText{records + 1, 2, [](int r, int) { return r == 0 ? QStringLiteral("T") : QStringLiteral("x"); }};
    };
    format(2);
    print(oneEach(500), 500, 500);
    EXPECT_EQ(NumarPagini, 500);
    ASSERT_EQ(pages().size(), 1u);
    EXPECT_NE(pages()[0].find(QStringLiteral("Pagina 500/500")), nullptr);
    EXPECT_EQ(pages()[0].containing(QStringLiteral("x")).size(), 2u);

    // One record more makes 501 pages: refused with a message, and nothing is printed.
    recorder->clear();
    PrintAnswers::keepFormat();
    PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
    boxes().expect(QStringLiteral("Programul poate tipari maxim 500 de pagini la o sesiune!") + vb::vbCrLf +
                   QStringLiteral("Micsorati numarul de inregistrari de tiparit!"));
    Module2::TiparireTabel(oneEach(501));
    EXPECT_TRUE(recorder->documents().empty());
}

// Layout 2 has n = 33, so 34 fields fill rows Y0 to Y0 + 33L. The first 35 rules are the
// horizontals, and the note at Y0 + (n+1)*L falls right below the table.
TEST_F(TablePrintTest, ATurnedPageHoldsThirtyFourFieldsAboveItsFooter) {
    format(2);
    print(generated(2, 34));
    ASSERT_EQ(pages().size(), 1u);
    const PrintedPage& page = pages()[0];
    const double L = 4, Y0 = 28;
    EXPECT_EQ(page.find(QStringLiteral("Camp33"))->pos.y(), Y0 + 33 * L);
    EXPECT_EQ(page.lines[34].from.y(), Y0 + 34 * L) << "the bottom rule";
    EXPECT_EQ(page.find(TextFormat(QStringLiteral("Nota unu")))->pos.y(), Y0 + 34 * L) << "the note starts below the table";
}

// The usable width is exactly 4*cw. A page takes the title plus two records (3*cw), because a
// fourth column would make the total equal the width, which a turned page does not allow. Five
// records therefore make pages of 2, 2 and 1.
TEST_F(TablePrintTest, ATurnedPageTakesColumnsWhileTheirTotalStaysBelowTheWidth) {
    // Title and records one character wide: every printed column is ch + 2;
    // the usable width is made exactly four of them.
    const double cw = ch + 2;
    recorder->setPrintableSize(QSizeF(200, 4 * cw + 30));
    format(2);
    print(TabelText{6, 2, [](int r, int) { return r == 0 ? QStringLiteral("T") : QString::number(r); }});
    ASSERT_EQ(pages().size(), 3u) << "three columns a page: a fourth would reach the width";
    for (std::size_t p = 0; p < 3; ++p) {
        const PrintedPage& page = pages()[p];
        ASSERT_EQ(page.containing(QStringLiteral("T")).size(), 2u) << "title column on every page";
        EXPECT_EQ(page.find(QStringLiteral("T"))->pos.x(), 10);
    }
    EXPECT_NEAR(pages()[1].find(QStringLiteral("3"))->pos.x(), 10 + cw, 1e-4);
    EXPECT_NEAR(pages()[1].find(QStringLiteral("4"))->pos.x(), 10 + 2 * cw, 1e-4);
    EXPECT_EQ(pages()[2].containing(QStringLiteral("5")).size(), 2u);
    EXPECT_NE(pages()[2].find(QStringLiteral("Pagina 3/3")), nullptr);
}

// Widths of 11 + 21 = 32 characters exactly fill the usable width and are printed. A hundredth of
// a millimetre less is refused, so a table not turned may equal the width.
TEST_F(TablePrintTest, ATableExactlyAsWideAsThePageIsPrinted) {
    // Two columns of 10 and 20 characters: widths 11 and 21 characters.
    const Rows rows = {{QString(10, QLatin1Char('a')), QString(20, QLatin1Char('b'))}, {QStringLiteral("x"), QStringLiteral("y")}};
    recorder->setPrintableSize(QSizeF(32 * ch + 30, 287));
    format(0);
    print(tableOf(rows));
    EXPECT_EQ(pages().size(), 1u);

    recorder->clear();
    recorder->setPrintableSize(QSizeF(32 * ch + 30 - 0.01, 287));
    PrintAnswers::keepFormat();
    PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
    boxes().expectContaining(QStringLiteral("nu poate cuprinde toate coloanele!"));
    Module2::TiparireTabel(tableOf(rows));
    EXPECT_TRUE(recorder->documents().empty());
}

// Layouts 0 and 1 refuse with a message that names the other layouts to choose. A turned table
// with a too-wide record or title column would need endless pages, so it is refused as more than
// 500 pages. 35 fields exceed the 34 rows of a turned page. 28001 portrait records make 501 pages.
// Every refusal comes before the page-range dialog.
TEST_F(TablePrintTest, TablesThatDoNotFitAreRefusedWithTheLayoutsMessage) {
    const QString wide = QString(120, QLatin1Char('W'));
    const QString tooWide = QStringLiteral("Formatul de asezare in pagina ales nu poate cuprinde toate coloanele!");
    const QString tooMany = QStringLiteral("Programul poate tipari maxim 500 de pagini la o sesiune!") + vb::vbCrLf +
                            QStringLiteral("Micsorati numarul de inregistrari de tiparit!");
    struct Case {
        int layout;
        TabelText table;
        QString message;
        int icon;
        QString title;
    };
    const Case cases[] = {
        {0, tableOf({{QStringLiteral("A"), wide}, {QStringLiteral("1"), QStringLiteral("2")}}),
         tooWide + vb::vbCrLf + QStringLiteral("Alegeti Landscape1 sau Landscape2!"), vb::vbExclamation, QStringLiteral("Atentionare")},
        {1, tableOf({{wide, wide}, {QStringLiteral("1"), QStringLiteral("2")}}),
         tooWide + vb::vbCrLf + QStringLiteral("Alegeti Landscape2!"), vb::vbExclamation, QStringLiteral("Atentionare")},
        // A record that never fits beside the titles: every page would fail.
        {2, tableOf({{QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("1"), wide}}), tooMany, vb::vbCritical,
         QStringLiteral("Limitare program ...")},
        // A title column that alone reaches the width.
        {2, tableOf({{wide, QStringLiteral("B")}, {QStringLiteral("1"), QStringLiteral("2")}}), tooMany, vb::vbCritical,
         QStringLiteral("Limitare program ...")},
        // More fields than a turned page has lines.
        {2, generated(1, 35), tooWide + vb::vbCrLf + QStringLiteral("Alegeti Portret sau Landscape1!"), vb::vbExclamation,
         QStringLiteral("Atentionare")},
        // 500 full portrait pages, and one record more.
        {0, generated(500 * 56 + 1, 1), tooMany, vb::vbCritical, QStringLiteral("Limitare program ...")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout));
        format(c.layout);
        PrintAnswers::keepFormat();
        PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
        boxes().expect(c.message);
        Module2::TiparireTabel(c.table);
        EXPECT_EQ(boxes().shown().back().icon(), c.icon);
        EXPECT_EQ(boxes().shown().back().title, c.title);
        EXPECT_TRUE(recorder->documents().empty());
        EXPECT_FALSE(PrintDialogs::shown().contains(QStringLiteral("Tiparire raport"))) << "no page range asked";
        // Reset between cases as TearDown does, since the table is refused before the page-range
        // dialog opens.
        PrintDialogs::clearScript();
    }
}

// 500 * 56 records exactly fill 500 portrait pages, and record 28000 is on page 500.
TEST_F(TablePrintTest, FiveHundredPagesArePrintable) {
    format(0);
    PrintAnswers::keepFormat();
    PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
    PrintAnswers::pages(500, 500);
    Module2::TiparireTabel(generated(500 * 56, 1));
    EXPECT_EQ(NumarPagini, 500);
    ASSERT_EQ(pages().size(), 1u);
    EXPECT_NE(pages()[0].find(QStringLiteral("Pagina 500/500")), nullptr);
    EXPECT_NE(pages()[0].find(QStringLiteral("r28000c0")), nullptr);
}

// 233 records at 34 a page make 7 pages, 29 on the last. Page 2 starts with record 35 one line
// below the titles, and page 3 ends with record 102.
TEST_F(TablePrintTest, APageRangePrintsExactlyItsPagesAndNoBlankSheet) {
    format(1);
    print(generated(7 * 34 - 5), 2, 3);
    EXPECT_EQ(NumarPagini, 7);
    ASSERT_EQ(pages().size(), 2u);
    EXPECT_NE(pages()[0].find(QStringLiteral("Pagina 2/7")), nullptr);
    EXPECT_NE(pages()[1].find(QStringLiteral("Pagina 3/7")), nullptr);
    EXPECT_EQ(pages()[0].find(QStringLiteral("r35c0"))->pos.y(), 28 + 4);
    EXPECT_NE(pages()[1].find(QStringLiteral("r102c1")), nullptr);
    EXPECT_NE(pages()[1].find(QStringLiteral("Camp1")), nullptr);

    // The last page alone.
    recorder->clear();
    print(generated(7 * 34 - 5), 7, 7);
    ASSERT_EQ(pages().size(), 1u);
    EXPECT_EQ(pages()[0].containing(QStringLiteral("c0")).size(), 34u - 5);
}

// With no records, the title row alone still makes one page, both by rows and turned.
TEST_F(TablePrintTest, OnlyTheTitleRowPrintsOnePage) {
    for (int layout : {0, 2}) {
        recorder->clear();
        format(layout);
        print(generated(0, 3));
        ASSERT_EQ(pages().size(), 1u);
        EXPECT_EQ(pages()[0].containing(QStringLiteral("Camp")).size(), 3u);
        EXPECT_NE(pages()[0].find(QStringLiteral("Pagina 1/1")), nullptr);
    }
}

TEST_F(TablePrintTest, CancellingThePrinterOrThePageRangePrintsNothing) {
    format(0);
    PrintAnswers::keepFormat();
    PrintAnswers::cancelPrinter();
    Module2::TiparireTabel(generated(3));
    EXPECT_EQ(AntetTiparire[0], QStringLiteral("SC Metrologia SA"));
    EXPECT_EQ(PrintDialogs::shown(), (QStringList{QStringLiteral("Setare format pagina"), QStringLiteral("Tiparire")}));

    // Page range left: nothing printed.
    PrintAnswers::keepFormat();
    PrintAnswers::choosePrinter(QStringLiteral("PDF"));
    PrintAnswers::leavePages();
    Module2::TiparireTabel(generated(3));
    EXPECT_TRUE(recorder->documents().empty());
}

// However the printout ends once a printer is chosen, the printer current
// before comes back and the chosen one has its settings again, so the next
// printer choice opens on the printer the user had.
TEST_F(TablePrintTest, ThePrinterComesBackOnEveryWayOut) {
    auto alta = std::make_shared<RecordingPrinter>(QStringLiteral("Alta"));
    Printers::install({recorder, pdf, alta}, 0);
    const QString wide(120, QLatin1Char('W'));
    const QString tooWide = QStringLiteral("Formatul de asezare in pagina ales nu poate cuprinde toate coloanele!");
    struct Case {
        const char* what;
        TabelText table;
        std::function<void()> answers;  // after the printer choice
        QString message;
        size_t documents;
    };
    const Case cases[] = {
        {"columns too wide", tableOf({{wide, wide}, {QStringLiteral("1"), QStringLiteral("2")}}), [] {},
         tooWide + vb::vbCrLf + QStringLiteral("Alegeti Landscape1 sau Landscape2!"), 0},
        {"more than 500 pages", generated(500 * 56 + 1, 1), [] {},
         QStringLiteral("Programul poate tipari maxim 500 de pagini la o sesiune!") + vb::vbCrLf +
             QStringLiteral("Micsorati numarul de inregistrari de tiparit!"),
         0},
        {"page range left", generated(3), [] { PrintAnswers::leavePages(); }, QString(), 0},
        {"printed", generated(3), [] { PrintAnswers::allPages(); }, QString(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        format(0);
        alta->clear();
        alta->settings = PrinterDevice::Settings{vb::vbPRORLandscape, FontSpec{QStringLiteral("Arial"), 9, true}};
        PrintAnswers::keepFormat();
        PrintAnswers::choosePrinter(QStringLiteral("Alta"));
        c.answers();
        if (!c.message.isEmpty()) boxes().expect(c.message);
        Module2::TiparireTabel(c.table);
        EXPECT_EQ(alta->documents().size(), c.documents);
        EXPECT_EQ(Printer().deviceName(), QStringLiteral("Recorder"));
        EXPECT_EQ(alta->settings.orientation, vb::vbPRORLandscape);
        EXPECT_EQ(alta->settings.font, (FontSpec{QStringLiteral("Arial"), 9, true}));
        EXPECT_EQ(Printer().fontName(), QStringLiteral("Arial"));
        EXPECT_EQ(Printer().orientation(), vb::vbPRORPortrait);
    }
}

// The first script types into the dialog and picks landscape, then leaves without saving, so the
// saved portrait format 1 prints. The second selects the fourth format and saves before leaving,
// and what was typed prints in landscape.
TEST_F(TablePrintTest, WhatIsTypedInThePageFormatsPrintsOnlyOnceSaved) {
    format(0, QStringLiteral("Antet salvat"));
    // Typed, landscape chosen, closed without saving: the saved format prints.
    PrintDialogs::script([](QDialog& dialog) {
        auto& d = dynamic_cast<FrmAntetDialog&>(dialog);
        d.Text1[1]->setText(QStringLiteral("Antet tastat"));
        d.Option1[1]->click();
        d.Iesire->trigger();
    });
    PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
    PrintAnswers::allPages();
    Module2::TiparireTabel(generated(2));
    ASSERT_EQ(pages().size(), 1u);
    EXPECT_NE(pages()[0].find(TextFormat(QStringLiteral("Antet salvat"))), nullptr);
    EXPECT_TRUE(pages()[0].containing(QStringLiteral("tastat")).empty());
    EXPECT_EQ(pages()[0].orientation, vb::vbPRORPortrait);

    // Saved into format 4 and so loaded: it prints, landscape.
    recorder->clear();
    PrintDialogs::script([](QDialog& dialog) {
        auto& d = dynamic_cast<FrmAntetDialog&>(dialog);
        d.List1->setCurrentRow(3);
        d.Text1[1]->setText(QStringLiteral("Antet tastat"));
        d.Option1[1]->click();
        d.Salvare->trigger();
        d.Iesire->trigger();
    });
    PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
    PrintAnswers::allPages();
    Module2::TiparireTabel(generated(2));
    ASSERT_EQ(pages().size(), 1u);
    EXPECT_NE(pages()[0].find(TextFormat(QStringLiteral("Antet tastat"))), nullptr);
    EXPECT_EQ(pages()[0].orientation, vb::vbPRORLandscape);
}

// Cells that were never set print as empty. "A-17" is the first record, at Y0 + L = 32. Column 0
// is "Cod_intern" plus one "H", 11 characters wide.
TEST_F(TablePrintTest, AFlexGridPrintsAsItsTextsStand) {
    FlexGrid grid;
    grid.setCols(2);
    grid.setRows(3);
    grid.setTextMatrix(0, 0, QStringLiteral("Cod_intern"));
    grid.setTextMatrix(0, 1, QStringLiteral("Denumire"));
    grid.setTextMatrix(1, 0, QStringLiteral("A-17"));
    grid.setTextMatrix(2, 1, QStringLiteral("Şubler"));
    format(0);
    PrintAnswers::keepFormat();
    PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
    PrintAnswers::allPages();
    Module2::TiparireTabel(grid);
    ASSERT_EQ(pages().size(), 1u);
    EXPECT_EQ(pages()[0].find(QStringLiteral("A-17"))->pos, QPointF(20, 32));
    EXPECT_NEAR(pages()[0].find(QStringLiteral("Şubler"))->pos.x(), 20 + 11 * ch, 1e-4);
}

TEST_F(TablePrintTest, ATableOnThePdfPrinterReadsBack) {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    format(1, QStringLiteral("Laboratorul de metrologie"), QStringLiteral("Intocmit: Ionescu"));
    const QString out = file(QStringLiteral("tabel.pdf"));
    PrintAnswers::keepFormat();
    PrintAnswers::choosePrinter(QStringLiteral("PDF"));
    PrintAnswers::allPages();
    fileDialogs().answer(out);
    Module2::TiparireTabel(tableOf({{QStringLiteral("Cod"), QStringLiteral("Denumire")},
                                    {QStringLiteral("101"), QStringLiteral("Termometru cu mercur")},
                                    {QStringLiteral("102"), QStringLiteral("Balanţă tehnică")}}));
    ASSERT_TRUE(QFile::exists(out));
    QProcess p;
    // With "-layout", pdftotext keeps the printed text's placing and writes to standard output. It
    // ends each page with a form feed, so one form feed means one page.
    p.start(pdftotext, {QStringLiteral("-layout"), out, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* expected : {"SC Metrologia SA", "Laboratorul de metrologie", "Termometru cu mercur", "Balanţă tehnică",
                                 "Intocmit: Ionescu", "Pagina 1/1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_EQ(text.count(QLatin1Char('\f')), 1);
    EXPECT_EQ(Printer().deviceName(), QStringLiteral("Recorder")) << "the printer current before the choice is current again";
    EXPECT_EQ(pdf->settings.orientation, vb::vbPRORPortrait) << "the PDF printer's own orientation given back";
}

}  // namespace

// The organisation's name as the laboratory may write it: 150 characters,
// in unitate.cfg saved as UTF-16 (Notepad's "Unicode"). Read back, it is
// printed whole on every page of every layout, inside the page and over
// no other text; a name that fits the line prints where it always did.
TEST_F(TablePrintTest, ALongOrganisationNameFromAUtf16FileStaysInsideThePage) {
    const QString nume = TextLung(150, QLatin1Char('U'));
    QStringEncoder utf16(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    writeFile(QStringLiteral("unitate.cfg"), utf16(QLatin1Char('"') + nume + QStringLiteral("\"\r\n")));
    Module2::CitireNumeUnitate();
    ASSERT_EQ(NumeUnitate, nume);
    for (const Geometry& g : kLayouts) {
        SCOPED_TRACE(g.layout);
        format(g.layout);
        recorder->clear();
        print(generated(60, 3));
        ASSERT_FALSE(pages().empty());
        VerificareAsezare(recorder->last(), QStringLiteral("tabel-nume-lung-%1").arg(g.layout));
        for (const PrintedPage& p : pages()) {
            EXPECT_TRUE(TiparitIntreg(p, nume));
            for (const PrintedText& t : p.texts) {
                EXPECT_LE(t.pos.x() + TextMetrics::width(t.font, t.text), p.printable.width()) << t.text.toStdString();
                EXPECT_GE(t.pos.y(), 0);
            }
        }
    }
    // A name that fits: at line 1 of the header, in the table's font.
    NumeUnitate = QStringLiteral("Laboratorul de Metrologie SC \u021Aar\u0103 SA");
    format(0);
    recorder->clear();
    print(generated(3));
    const PrintedText* antet = pages().at(0).find(NumeUnitate);
    ASSERT_NE(antet, nullptr);
    EXPECT_DOUBLE_EQ(antet->pos.x(), 20);
    EXPECT_EQ(antet->font.size, 10);
}
