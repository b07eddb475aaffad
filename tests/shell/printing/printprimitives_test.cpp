// Boxed text and line breaking of the document printouts.
#include "printcheck.h"
#include "printfixture.h"
#include "shell/printing/printprimitives.h"
#include "shell/printing/printprotocol.h"

namespace {

// The cases show that a width of N leaves at most N-1 characters on a line. "abcd" at 4 becomes
// "abc" and "d". A blank is taken as the break and dropped, so "abc def" becomes "abc" and "def".
// An existing CR LF starts the count again. A leading blank is not used as a break, so " abcd"
// becomes " ab" and "cd". Widths of 1, 0 and below leave the text unbroken.
TEST(ImpartireRanduri, BreaksAtTheLastBlankOrBeforeTheCharacterThatReachesTheWidth) {
    struct Case {
        QString text;
        int16_t width;
        QString broken;
    };
    // Breaks are written as CR LF, and a text's own CR LF counts as a line end too.
    const QString nl = QStringLiteral("\r\n");
    // Worked case: 40 'x' at width 16 give lines of 15, 15 and 10 characters.
    const Case cases[] = {
        {QStringLiteral("abcd"), 4, QStringLiteral("abc") + nl + QStringLiteral("d")},
        {QStringLiteral("abc def"), 4, QStringLiteral("abc") + nl + QStringLiteral("def")},
        {QStringLiteral("abcdefghij"), 4, QStringLiteral("abc") + nl + QStringLiteral("def") + nl + QStringLiteral("ghi") + nl + QStringLiteral("j")},
        {QStringLiteral("ab") + nl + QStringLiteral("abcd"), 4, QStringLiteral("ab") + nl + QStringLiteral("abc") + nl + QStringLiteral("d")},
        {QStringLiteral(" abcd"), 4, QStringLiteral(" ab") + nl + QStringLiteral("cd")},
        {QStringLiteral("ab cdef"), 4, QStringLiteral("ab") + nl + QStringLiteral("cde") + nl + QStringLiteral("f")},
        {QStringLiteral("abc"), 4, QStringLiteral("abc")},
        {QString(), 4, QString()},
        {QString(40, QLatin1Char('x')), 16,
         QString(15, QLatin1Char('x')) + nl + QString(15, QLatin1Char('x')) + nl + QString(10, QLatin1Char('x'))},
        {QStringLiteral("Balanta analitica de laborator"), 16, QStringLiteral("Balanta") + nl + QStringLiteral("analitica de") + nl + QStringLiteral("laborator")},
        // A width that could never be met leaves the text whole.
        {QStringLiteral("abc def"), 1, QStringLiteral("abc def")},
        {QStringLiteral("abc def"), 0, QStringLiteral("abc def")},
        {QStringLiteral("abc def"), -3, QStringLiteral("abc def")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + std::to_string(c.width));
        // The text is copied because ImpartireRanduri writes the broken text back into its
        // argument as well as returning it.
        QString text = c.text;
        EXPECT_EQ(ImpartireRanduri(text, c.width), c.broken);
        EXPECT_EQ(text, c.broken) << "written back into the caller's text";
    }
}

// Every expected position is derived from the measured height and width of "X" in Courier New 10,
// not from fixed numbers. The print position (7, 9) set here must be found unchanged after each
// box is printed.
class PrintInBoxTest : public PrintingTest {
protected:
    void SetUp() override {
        PrintingTest::SetUp();
        Printer().setFont(FontSpec{QStringLiteral("Courier New"), 10});
        SetPrintPos(7, 9, Printer());
        lh = Printer().textHeight(QStringLiteral("X"));
        ch = Printer().textWidth(QStringLiteral("X"));
    }
    // Ending the document is what makes the recorder hold the page, so this is called only after
    // everything on the page has been printed.
    const PrintedPage& page() {
        Printer().endDoc();
        return recorder->last().pages.at(0);
    }
    void expectPositionKept() {
        EXPECT_DOUBLE_EQ(Printer().currentX(), 7);
        EXPECT_DOUBLE_EQ(Printer().currentY(), 9);
    }
    double lh = 0, ch = 0;
};

// The box runs from 10 to 110 across and sits at 50 down, so its centre is (60, 50). Three lines
// take 3*lh and start at 50 - 1.5*lh. Each line is centred on 60 by its own length: 10, 12 and 2
// characters.
TEST_F(PrintInBoxTest, CentredLinesFollowAtOneLineHeightEachCentredOnItsOwnWidth) {
    PrintInBox(2, 10, 110, 50, 50, QStringLiteral("Rezultatul\r\nverificarii/\r\nok"), 1);
    expectPositionKept();
    const auto& texts = page().texts;
    ASSERT_EQ(texts.size(), 3u);
    const double y0 = 50 - 3 * lh / 2;
    const int lengths[] = {10, 12, 2};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(texts[k].pos.y(), y0 + k * lh, 1e-4);
        EXPECT_NEAR(texts[k].pos.x(), 60 - lengths[k] * ch / 2, 1e-4) << "the indent has no effect";
    }
}

// Alignment 0 puts "Obiect:" at 30 + 2, its single line centred on (60+70)/2 = 65. Alignment 2
// puts both lines at 100 - 6*ch, the width of the wider line "abcdef". Because the two lines are
// centred on 80, they stand at 80 - lh and 80.
TEST_F(PrintInBoxTest, LeftAndRightAlignments) {
    PrintInBox(2, 30, 85, 60, 70, QStringLiteral("Obiect:"), 0);
    expectPositionKept();
    PrintInBox(2, 0, 100, 80, 80, QStringLiteral("abc\r\nabcdef"), 2);
    expectPositionKept();
    const auto& texts = page().texts;
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NEAR(texts[0].pos.x(), 32, 1e-4) << "indent 2 from the left edge";
    EXPECT_NEAR(texts[0].pos.y(), 65 - lh / 2, 1e-4);
    // Right: the widest line ends on the right edge; every line at the same x.
    EXPECT_NEAR(texts[1].pos.x(), 100 - 6 * ch, 1e-4);
    EXPECT_NEAR(texts[2].pos.x(), 100 - 6 * ch, 1e-4);
    EXPECT_NEAR(texts[1].pos.y(), 80 - lh, 1e-4);
    EXPECT_NEAR(texts[2].pos.y(), 80, 1e-4);
}

// Neither call prints anything, which documentOpen confirms: no document was started. The third
// box is only 2 wide and 1 high, yet its text is printed whole with its middle on 40.5.
TEST_F(PrintInBoxTest, NothingForAnUnknownAlignmentOrAnEmptyTextAndNoClipping) {
    PrintInBox(0, 10, 50, 10, 20, QStringLiteral("nimic"), 3);
    expectPositionKept();
    PrintInBox(0, 10, 50, 10, 20, QString(), 0);
    expectPositionKept();
    EXPECT_FALSE(Printer().documentOpen());
    // Taller and wider than its box: centred on the box's middle, not cut.
    PrintInBox(0, 10, 12, 40, 41, QStringLiteral("mult prea lat"), 0);
    const auto& texts = page().texts;
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, QStringLiteral("mult prea lat"));
    EXPECT_NEAR(texts[0].pos.y(), 40.5 - lh / 2, 1e-4);
}

// The box runs from 0 to 270 across and 30 to 34 down, so the text is centred on (135, 32). The
// bold size-12 font stays set afterwards, and the current position is left at the box's corner (0,
// 30) rather than restored.
TEST_F(PrintInBoxTest, PrintInBoxAtSetsTheFontAndLeavesThePositionAtTheCorner) {
    PrintInBoxAt(true, 12, 0, 270, 30, 4, QStringLiteral("RAPORT"), 1, 0);
    EXPECT_TRUE(Printer().fontBold());
    EXPECT_EQ(Printer().fontSize(), 12);
    EXPECT_DOUBLE_EQ(Printer().currentX(), 0);
    EXPECT_DOUBLE_EQ(Printer().currentY(), 30);
    const auto& texts = page().texts;
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].font.bold);
    EXPECT_EQ(texts[0].font.size, 12);
    const double w = TextMetrics::width(texts[0].font, QStringLiteral("RAPORT"));
    const double h = TextMetrics::lineHeight(texts[0].font);
    EXPECT_NEAR(texts[0].pos.x(), 135 - w / 2, 1e-4);
    EXPECT_NEAR(texts[0].pos.y(), 32 - h / 2, 1e-4);
}

// ---- Long texts ----------------------------------------------------------------------

const FontSpec kCourier8{QStringLiteral("Courier New"), 8};
const QString nl = QStringLiteral("\r\n");

// Width of one "H" in the given font. The tests below use it as the width of any one character of
// Courier New.
double litera(const FontSpec& f) { return TextMetrics::width(f, QStringLiteral("H")); }

// Unlike ImpartireRanduri's N-1, a width of exactly N characters holds N characters: 30 'x' in 12
// give 12, 12 and 6. A blank still breaks and is dropped, so at 12.5 "analitica de" (12) stays
// together. Below one character the result is one character a line.
TEST(ImpartireLatime, BreaksWithImpartireRanduriAtTheMostCharactersThatFit) {
    const double c = litera(kCourier8);
    struct Case {
        QString text;
        double chars;  // the width, in characters
        QString broken;
    };
    const Case cases[] = {
        {QStringLiteral("Balanta analitica"), 17, QStringLiteral("Balanta analitica")},
        {QStringLiteral("Balanta analitica de laborator"), 12.5,
         QStringLiteral("Balanta") + nl + QStringLiteral("analitica de") + nl + QStringLiteral("laborator")},
        {QString(30, QLatin1Char('x')), 12, QString(12, QLatin1Char('x')) + nl + QString(12, QLatin1Char('x')) + nl + QString(6, QLatin1Char('x'))},
        {QStringLiteral("ab") + nl + QString(20, QLatin1Char('y')), 10,
         QStringLiteral("ab") + nl + QString(10, QLatin1Char('y')) + nl + QString(10, QLatin1Char('y'))},
        {QStringLiteral("ȘȚĂÎÂ ţşăîâ O'Brien"), 6, QStringLiteral("ȘȚĂÎÂ") + nl + QStringLiteral("ţşăîâ") + nl + QStringLiteral("O'Brie") + nl + QStringLiteral("n")},
        {QStringLiteral("abc"), 0.5, QStringLiteral("a") + nl + QStringLiteral("b") + nl + QStringLiteral("c")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text.toStdString() + " in " + std::to_string(k.chars) + " characters");
        const QString broken = ImpartireLatime(k.text, kCourier8, k.chars * c);
        EXPECT_EQ(broken, k.broken);
        // With less than one character of room even a single character is wider than the limit, so
        // the width is checked only from one character up.
        if (k.chars >= 1) {
            EXPECT_LE(TextMetrics::width(kCourier8, broken), k.chars * c + 1e-6);
        }
    }
}

// The 60-character text fills 25, 25 and 10 in three lines at 8 points. In a one-line box it is
// shrunk to 7.5 points. Given a pitch of 5.5 and a height of 5.5 + lh, it breaks into 45 and 15
// characters. When even two lines at 6 points cannot hold the text, it is cut, ends in "..." and
// is reported not whole.
TEST(PotrivireText, AsItIsWhenItFitsElseBrokenWhereThereIsRoomElseSmallerDownToSixPoints) {
    const double c = litera(kCourier8);
    const double lh = TextMetrics::lineHeight(kCourier8);
    const QString saizeci = TextLung(60, QLatin1Char('A'));
    struct Case {
        const char* what;
        QString text;
        double latime, inaltime, pas;
        int lines;
        double size;
        bool whole;
    };
    const Case cases[] = {
        {"fits", QStringLiteral("Ionescu Ion"), 30, 5, 0, 1, 8, true},
        {"one line taller than its box still fits", QStringLiteral("Ionescu Ion"), 30, 1, 0, 1, 8, true},
        {"broken in a box with room for its lines", saizeci, 25 * c, 3 * lh, 0, 3, 8, true},
        {"smaller on one line in a one-line box", saizeci, 100, 5, 0, 1, 7.5, true},
        {"two lines at six points in a 5 mm row", TextLung(50, QLatin1Char('B')), 50, 5, 0, 2, 6, true},
        {"lines at a pitch of their own", saizeci, 45 * c, 5.5 + lh, 5.5, 2, 8, true},
        {"cut at six points when nothing else fits", TextLung(255, QLatin1Char('C')), 20, 5, 0, 2, 6, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const TextPotrivit t = PotrivireText(k.text, kCourier8, k.latime, k.inaltime, k.pas);
        EXPECT_EQ(TextMetrics::lines(t.text).size(), k.lines);
        EXPECT_EQ(t.marime, k.size);
        EXPECT_EQ(t.intreg, k.whole);
        // The result's width is checked in the size that PotrivireText chose, not in the size it
        // started from.
        const FontSpec f{kCourier8.name, t.marime};
        EXPECT_LE(TextMetrics::width(f, t.text), k.latime + 1e-6);
        // Breaking may only add CR LF or drop blanks, so the text without either must match the
        // original without blanks.
        if (k.whole) {
            QString fara = t.text, original = k.text;
            EXPECT_EQ(fara.remove(nl).remove(QLatin1Char(' ')), original.remove(QLatin1Char(' ')));
        } else {
            EXPECT_TRUE(t.text.endsWith(QStringLiteral("...")));
        }
    }
}

// The flags make the first two columns free text and the third a number column. Every width is the
// longest line plus one character. In case two the full widths (41+7+11 = 59) exceed 43, so only
// the widest column is narrowed, to 24: 25+7+11 = 43, and the 40 'x' take 2 lines. In case four,
// 12 is the floor: 13+13+5 = 31 exceeds 23, so the table does not fit, and 40 'x' at 12 take 4
// lines.
TEST(PotrivireTabel, FreeTextColumnsNarrowWidestFirstAndNumbersKeepTheirWidth) {
    const double c = litera(kCourier8);
    const double H = c;  // the space after each column's widest line
    const auto tabel = [](const QString& a, const QString& b, const QString& cost) {
        return QList<QStringList>{{QStringLiteral("Denumire"), QStringLiteral("Etalon"), QStringLiteral("Cost")},
                                  {a, b, cost}};
    };
    struct Case {
        const char* what;
        QList<QStringList> cells;
        double max;  // in characters
        std::vector<double> widths;  // in characters, without the space
        std::vector<int> lines;      // per row
        bool fits;
    };
    const QString patruzeci = QString(40, QLatin1Char('x'));
    const Case cases[] = {
        {"fits: untouched", tabel("Manometru", "Etalon", "12"), 30, {9, 6, 4}, {1, 1}, true},
        {"only the widest narrowed", tabel(patruzeci, "Etalon", "1234567890"), 40 + 3, {24, 6, 10}, {1, 2}, true},
        {"both down to one level", tabel(patruzeci, patruzeci, "12"), 34 + 3, {15, 15, 4}, {1, 3}, true},
        {"never below twelve characters", tabel(patruzeci, patruzeci, "12"), 20 + 3, {12, 12, 4}, {1, 4}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const TabelPotrivit t = PotrivireTabel(k.cells, {true, true, false}, kCourier8, H, k.max * c);
        ASSERT_EQ(t.latimi.size(), 3u);
        // Each expected width adds the one-character space H to the text width.
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(t.latimi[i], (k.widths[i] + 1) * c, 1e-6) << "column " << i;
        EXPECT_EQ(t.linii, k.lines);
        EXPECT_EQ(t.incape, k.fits);
        double total = 0;
        for (double w : t.latimi) total += w;
        EXPECT_NEAR(t.latimeTotala, total, 1e-9);
        EXPECT_EQ(t.celule[1][2], k.cells[1][2]) << "numbers are never broken";
        // Each broken cell, together with its space, must fit inside its column.
        for (int col = 0; col < 3; ++col)
            EXPECT_LE(TextMetrics::width(kCourier8, t.celule[1][col]) + H, t.latimi[static_cast<size_t>(col)] + 1e-6);
    }
    // Only the rows asked for are measured and broken.
    const TabelPotrivit t = PotrivireTabel(tabel("a", "b", patruzeci), {true, true, false}, kCourier8, H, 10 * c, 1);
    EXPECT_NEAR(t.latimi[2], 5 * c, 1e-6);
    EXPECT_EQ(t.celule[1][2], patruzeci);
    EXPECT_EQ(t.linii.size(), 1u);
}

// The first two texts are the same "Atelier" printed by PrintInBoxPotrivit and by PrintInBox, 10
// apart down. They must share x and font. The long text is 50 mm wide in a 5 mm row, so it drops
// to 6 points on two lines. Given room down to 165 it stays at 8 points from the top, 150.
TEST_F(PrintInBoxTest, PrintInBoxPotrivitKeepsALongTextInsideItsBox) {
    Printer().setFont(kCourier8);
    // A text that fits prints as PrintInBox prints it.
    PrintInBoxPotrivit(0, 16, 66, 120, 125, QStringLiteral("Atelier"), 1);
    PrintInBox(0, 16, 66, 130, 135, QStringLiteral("Atelier"), 1);
    // Too long for one line: two lines at six points inside the 5 mm row.
    const QString lung = TextLung(50, QLatin1Char('D'));
    PrintInBoxPotrivit(0, 16, 66, 140, 145, lung, 1);
    // With the room below it: lines at eight points from the box's top.
    PrintInBoxPotrivit(0, 100, 160, 150, 154, lung, 0, 165);
    EXPECT_EQ(Printer().fontSize(), 8) << "the font comes back";
    expectPositionKept();
    const PrintedPage& p = page();
    ASSERT_GE(p.texts.size(), 6u);
    EXPECT_NEAR(p.texts[0].pos.x(), p.texts[1].pos.x(), 1e-6);
    EXPECT_NEAR(p.texts[0].pos.y() + 10, p.texts[1].pos.y(), 1e-4);
    EXPECT_EQ(p.texts[0].font, kCourier8);
    // The ink bounds are taken at the text's position and allowed 0.05 mm either way.
    const auto inBox = [](const PrintedText& t, double l, double r, double top, double bottom) {
        const QRectF ink = TextMetrics::inkBounds(t.font, t.text).translated(t.pos);
        const double e = 0.05;
        return ink.left() >= l - e && ink.right() <= r + e && ink.top() >= top - e && ink.bottom() <= bottom + e;
    };
    EXPECT_EQ(p.texts[2].font.size, 6);
    EXPECT_EQ(p.texts[3].font.size, 6);
    EXPECT_TRUE(inBox(p.texts[2], 16, 66, 140, 145) && inBox(p.texts[3], 16, 66, 140, 145));
    EXPECT_TRUE(TiparitIntreg(p, lung));
    for (size_t i = 4; i < p.texts.size(); ++i) {
        EXPECT_EQ(p.texts[i].font.size, 8);
        EXPECT_TRUE(inBox(p.texts[i], 100, 160, 150, 165)) << p.texts[i].text.toStdString();
    }
    EXPECT_NEAR(p.texts[4].pos.y(), 150, 1e-4);
}

// The check every long-text printout goes through finds what it must.
TEST(ProblemeAsezare, FindsTextsOffTheSheetAcrossRulesOrOnEachOther) {
    const FontSpec f = kCourier8;
    const double w = TextMetrics::width(f, QStringLiteral("Manometru"));
    PrintedPage p;
    p.printable = QSizeF(200, 287);
    // A cell with its text one millimetre in, as the tables print it.
    p.lines = {{{4, 36}, {60, 36}}, {{4, 39}, {60, 39}}, {{4, 36}, {4, 39}}, {{5 + w + 1, 36}, {5 + w + 1, 39}}};
    p.boxes = {{QRectF(100, 100, 20, 5)}};
    p.texts = {{{5, 36}, QStringLiteral("Manometru"), f}, {{5, 39}, QStringLiteral("Ășțâî"), f},
               {{101, 100.5}, QStringLiteral("Data"), f}};
    EXPECT_TRUE(ProblemeAsezare(p).isEmpty()) << ProblemeAsezare(p).join(" | ").toStdString();

    // Each fault in place of the first text.
    const struct {
        const char* what;
        PrintedText text;
    } faults[] = {
        {"crosses a rule", {{5, 36}, QStringLiteral("Manometru diferential"), f}},
        {"crosses a rule", {{5, 34.5}, QStringLiteral("M"), f}},
        {"crosses a box's edge", {{110, 101}, QStringLiteral("Laboratorul"), f}},
        {"overlaps", {{103, 100.5}, QStringLiteral("x"), f}},
        {"leaves the printable area", {{195, 250}, QStringLiteral("telefon)"), f}},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.text.text.toStdString());
        PrintedPage q = p;
        q.texts[0] = fault.text;
        const QStringList found = ProblemeAsezare(q);
        ASSERT_EQ(found.size(), 1) << found.join(" | ").toStdString();
        EXPECT_TRUE(found[0].contains(QLatin1String(fault.what))) << found[0].toStdString();
    }
}

}  // namespace
