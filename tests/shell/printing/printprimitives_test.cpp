// Boxed text and line breaking of the document printouts.
#include "printfixture.h"
#include "shell/printing/printprimitives.h"
#include "shell/printing/printprotocol.h"

namespace {

TEST(ImpartireRanduri, BreaksAtTheLastBlankOrBeforeTheCharacterThatReachesTheWidth) {
    struct Case {
        QString text;
        int16_t width;
        QString broken;
    };
    const QString nl = QStringLiteral("\r\n");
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
        QString text = c.text;
        EXPECT_EQ(ImpartireRanduri(text, c.width), c.broken);
        EXPECT_EQ(text, c.broken) << "written back into the caller's text";
    }
}

class PrintInBoxTest : public PrintingTest {
protected:
    void SetUp() override {
        PrintingTest::SetUp();
        Printer().setFont(FontSpec{QStringLiteral("Courier New"), 10});
        SetPrintPos(7, 9, Printer());
        lh = Printer().textHeight(QStringLiteral("X"));
        ch = Printer().textWidth(QStringLiteral("X"));
    }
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

}  // namespace
