// The print surface: measurement, lazy pages, the printer list and the PDF printer.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>

#include "fixtures.h"
#include "platform/printer/printer.h"
#include "platform/printer/printerdevices.h"
#include "platform/runtime/filewriter.h"

namespace {

// Each test starts with two printers installed, a RecordingPrinter at index 0 and the PDF printer
// at index 1, with the first one current, 10-point Courier New and portrait. TearDown's reset puts
// the printer list back for whatever runs next.
class PrinterSurfaceTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        recorder = std::make_shared<RecordingPrinter>();
        Printers::install({recorder, std::make_shared<PdfPrinterDevice>()}, 0);
        Printer().setFont(FontSpec{QStringLiteral("Courier New"), 10});
        Printer().setOrientation(vb::vbPRORPortrait);
    }
    void TearDown() override {
        Printers::reset();
        ProgramFolderTest::TearDown();
    }
    std::shared_ptr<RecordingPrinter> recorder;
};

TEST_F(PrinterSurfaceTest, CourierNewMeasuresAsTheLayoutsExpect) {
    // The layouts' font names are measured with the Liberation families they resolve to, and a
    // lowercase name resolves too.
    EXPECT_EQ(resolvedFontFamily(QStringLiteral("Courier New")), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(resolvedFontFamily(QStringLiteral("arial")), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(resolvedFontFamily(QStringLiteral("Times New Roman")), QStringLiteral("Liberation Serif"));
    // 10 points: "XX" is 4 mm high (the table's line), 8 points 3 mm (the bulletin's).
    EXPECT_NEAR(Printer().textHeight(QStringLiteral("XX")), 4.0, 0.25);
    // A size change reaches the measurement at once; setting 10 back keeps the rest of the test at
    // the fixture's size.
    Printer().setFontSize(8);
    EXPECT_NEAR(Printer().textHeight(QStringLiteral("XX")), 3.2, 0.25);
    Printer().setFontSize(10);
    // A fixed-pitch font: 0.6 em a character, 2.117 mm at 10 points.
    const double h = Printer().textWidth(QStringLiteral("H"));
    EXPECT_NEAR(h, 0.6 * 10 * 25.4 / 72, 0.01);
    // Fifteen characters, the space included, measure fifteen times one, since every character of
    // a fixed-pitch font has the same advance.
    EXPECT_NEAR(Printer().textWidth(QStringLiteral("Metoda folosita")), 15 * h, 0.01);
    // Several lines: the widest line, one line height per line (CR LF, lone CR or LF).
    EXPECT_NEAR(Printer().textWidth(QStringLiteral("ab\r\nabcd\r\nabc")), 4 * h, 0.01);
    // Heights add up to within 1e-9, so each line break costs exactly one line height, whether it
    // is CR LF or a lone LF.
    EXPECT_NEAR(Printer().textHeight(QStringLiteral("a\r\nb\r\nc")), 3 * Printer().textHeight(QStringLiteral("a")), 1e-9);
    EXPECT_NEAR(Printer().textHeight(QStringLiteral("a\nb")), 2 * Printer().textHeight(QStringLiteral("a")), 1e-9);
    // Bold keeps the same advance, so turning bold on changes no width.
    Printer().setFontBold(true);
    EXPECT_NEAR(Printer().textWidth(QStringLiteral("H")), h, 0.01);
}

TEST_F(PrinterSurfaceTest, TextsLinesAndBoxesAreRecordedInMillimetres) {
    Printer().setCurrentX(20);
    Printer().setCurrentY(8);
    // Each line of a multi-line print is recorded as its own text at the same X, one line height
    // lower; afterwards the cursor is back at X 0, below the last line.
    Printer().print(QStringLiteral("Rind unu\r\nRind doi"));
    const double pitch = Printer().textHeight(QStringLiteral("X"));
    EXPECT_DOUBLE_EQ(Printer().currentX(), 0);
    EXPECT_NEAR(Printer().currentY(), 8 + 2 * pitch, 1e-9);
    Printer().line(19, 28, 120, 28);
    Printer().box(10, 50, 5, 40);
    Printer().setFontBold(true);
    Printer().setFontSize(12);
    Printer().setCurrentX(75);
    Printer().setCurrentY(30);
    Printer().print(QStringLiteral("TITLU"));
    // Only endDoc hands the document to the current printer; the checks below read what the
    // recorder received.
    ASSERT_TRUE(Printer().endDoc());

    ASSERT_EQ(recorder->documents().size(), 1u);
    const PrintedPage& page = recorder->last().pages.at(0);
    ASSERT_EQ(page.texts.size(), 3u);
    EXPECT_EQ(page.texts[0].pos, QPointF(20, 8));
    EXPECT_EQ(page.texts[1].text, QStringLiteral("Rind doi"));
    EXPECT_EQ(page.texts[1].pos.x(), 20);
    EXPECT_NEAR(page.texts[1].pos.y(), 8 + pitch, 1e-9);
    // The recorded font keeps the requested family name, not the Liberation family used for
    // measuring.
    EXPECT_EQ(page.texts[0].font.name, QStringLiteral("Courier New"));
    EXPECT_FALSE(page.texts[0].font.bold);
    const PrintedText* title = page.find(QStringLiteral("TITLU"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->font.bold);
    EXPECT_EQ(title->font.size, 12);
    ASSERT_EQ(page.lines.size(), 1u);
    EXPECT_EQ(page.lines[0].from, QPointF(19, 28));
    EXPECT_EQ(page.lines[0].to, QPointF(120, 28));
    ASSERT_EQ(page.boxes.size(), 1u);
    // The rectangle is normalised: corners (10, 50) and (5, 40) give x from 5 to 10 and y from 40
    // to 50, which is QRectF(5, 40, 5, 10).
    EXPECT_EQ(page.boxes[0].rect, QRectF(5, 40, 5, 10));
}

TEST_F(PrinterSurfaceTest, PagesOpenOnlyWhenDrawnOn) {
    // Nothing drawn: nothing sent.
    Printer().newPage();
    EXPECT_TRUE(Printer().endDoc());
    EXPECT_TRUE(recorder->documents().empty());

    // A page break after the last page, or two in a row, leaves no blank sheet.
    Printer().print(QStringLiteral("1"));
    // A break is only marked, and the next drawing opens the page, so two breaks in a row still
    // give one page.
    Printer().newPage();
    Printer().newPage();
    // An orientation set between pages belongs to the page that the next drawing opens.
    Printer().setOrientation(vb::vbPRORLandscape);
    Printer().print(QStringLiteral("2"));
    Printer().newPage();
    // The trailing break has opened no page yet, so the count stays at 2.
    EXPECT_EQ(Printer().page(), 2);
    Printer().endDoc();
    ASSERT_EQ(recorder->documents().size(), 1u);
    const auto& pages = recorder->last().pages;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].orientation, vb::vbPRORPortrait);
    EXPECT_EQ(pages[1].orientation, vb::vbPRORLandscape);  // the orientation when the page was opened
    // In landscape the printable area is 287 mm wide and 200 mm high.
    EXPECT_EQ(pages[1].printable, QSizeF(287, 200));
    EXPECT_EQ(pages[1].texts.at(0).text, QStringLiteral("2"));

    // An empty text opens no page; an aborted document is never sent.
    Printer().print(QString());
    EXPECT_FALSE(Printer().documentOpen());
    Printer().print(QStringLiteral("lost"));
    // killDoc drops the open document, so the endDoc after it has nothing to send and the count
    // stays 1.
    Printer().killDoc();
    Printer().endDoc();
    EXPECT_EQ(recorder->documents().size(), 1u);
}

TEST_F(PrinterSurfaceTest, SettingsBelongToEachPrinterAndComeBack) {
    // settings() takes a snapshot of the current printer's orientation and font for
    // restoreSettings to put back.
    const auto saved = Printer().settings();
    Printer().setOrientation(vb::vbPRORLandscape);
    Printer().setFont(FontSpec{QStringLiteral("Arial"), 7, true});
    EXPECT_DOUBLE_EQ(Printer().scaleWidth(), 287);
    EXPECT_DOUBLE_EQ(Printer().scaleHeight(), 200);
    // Each printer keeps its own settings: the PDF printer is still portrait although the recorder
    // was turned to landscape.
    ASSERT_TRUE(Printer().select(1));
    EXPECT_EQ(Printer().deviceName(), QStringLiteral("PDF"));
    EXPECT_EQ(Printer().orientation(), vb::vbPRORPortrait);
    ASSERT_TRUE(Printer().select(0));
    // Coming back to the recorder finds its own Arial again.
    EXPECT_EQ(Printer().fontName(), QStringLiteral("Arial"));
    Printer().restoreSettings(saved);
    EXPECT_EQ(Printer().orientation(), vb::vbPRORPortrait);
    EXPECT_EQ(Printer().fontName(), QStringLiteral("Courier New"));
    // An index past the list is refused, and the printer that was current stays selected.
    EXPECT_FALSE(Printer().select(5));
    EXPECT_EQ(Printer().deviceName(), QStringLiteral("Recorder"));
}

// Runs on the machine's real printer list after a reset, so only the PDF entry's place and count
// are checked.
TEST(PrinterList, ThePdfPrinterIsAlwaysListedLast) {
    Printers::reset();
    const QStringList names = Printers::names();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.back(), QStringLiteral("PDF"));
    EXPECT_EQ(names.count(QStringLiteral("PDF")), 1);
    EXPECT_GE(Printers::defaultIndex(), 0);
    EXPECT_LT(Printers::defaultIndex(), names.size());
    EXPECT_EQ(Printers::indexOf(QStringLiteral("PDF")), names.size() - 1);
    // One past the last index gives no printer rather than an error.
    EXPECT_EQ(Printers::item(names.size()), nullptr);
}

TEST_F(PrinterSurfaceTest, ThePdfPrinterWritesAFileThatReadsBack) {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_TRUE(Printer().select(1));
    Printer().setFont(FontSpec{QStringLiteral("Courier New"), 10});
    Printer().setCurrentX(20);
    Printer().setCurrentY(20);
    Printer().print(QStringLiteral("Laboratorul de metrologie ăîşţâ"));
    Printer().line(10, 30, 100, 30);
    Printer().newPage();
    Printer().print(QStringLiteral("Pagina 2/2"));
    const QString out = file(QStringLiteral("iesire.pdf"));
    // The file name is answered before endDoc, because the PDF printer asks for it when the
    // document ends.
    fileDialogs().answer(out);
    ASSERT_TRUE(Printer().endDoc());
    ASSERT_TRUE(QFile::exists(out));

    QProcess p;
    // pdftotext ends each page with a form feed, so the two pages give two form feeds.
    p.start(pdftotext, {QStringLiteral("-layout"), out, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Laboratorul de metrologie ăîşţâ"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Pagina 2/2")));
    EXPECT_EQ(text.count(QLatin1Char('\f')), 2) << "two pages";

    // Where the text lies on the sheet: the printable area begins 5 mm from
    // the sheet's corner, and a text's position is its top-left corner.
    QProcess box;
    // -bbox lists each word's box in points, and -f/-l limit the output to page 1.
    box.start(pdftotext, {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                          QStringLiteral("1"), out, QStringLiteral("-")});
    ASSERT_TRUE(box.waitForFinished(30000));
    const QString boxes = QString::fromUtf8(box.readAllStandardOutput());
    static const QRegularExpression word(
        QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>Laboratorul<"));
    const auto m = word.match(boxes);
    ASSERT_TRUE(m.hasMatch()) << boxes.toStdString();
    const double mmPerPoint = 25.4 / 72;
    // Converted from points to millimetres, the word's top-left corner should lie 20 mm past the 5
    // mm offset, 25 mm in all, within 0.3 mm.
    EXPECT_NEAR(m.captured(1).toDouble() * mmPerPoint, 5 + 20, 0.3);
    EXPECT_NEAR(m.captured(2).toDouble() * mmPerPoint, 5 + 20, 0.3);
}

TEST_F(PrinterSurfaceTest, CancellingThePdfFileNameWritesNothing) {
    ASSERT_TRUE(Printer().select(1));
    Printer().print(QStringLiteral("x"));
    fileDialogs().cancel();
    // With the name cancelled, endDoc fails and the document is dropped, so the next print starts
    // a new one.
    EXPECT_FALSE(Printer().endDoc());
    EXPECT_FALSE(Printer().documentOpen());

    // A folder that does not exist: a message, no file.
    Printer().print(QStringLiteral("x"));
    // The message box is expected before endDoc because it is shown while endDoc writes the file.
    fileDialogs().answer(file(QStringLiteral("lipsa/iesire.pdf")));
    boxes().expectContaining(QStringLiteral("nu a putut fi scris"));
    EXPECT_FALSE(Printer().endDoc());
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("lipsa/iesire.pdf"))));
}

TEST_F(PrinterSurfaceTest, OnAFullDiskAnEarlierPdfStaysWhole) {
    const QByteArray earlier = "%PDF-1.4 an earlier printout";
    writeFile(QStringLiteral("iesire.pdf"), earlier);
    ASSERT_TRUE(Printer().select(1));
    Printer().print(QStringLiteral("x"));
    // The next write fails with ENOSPC, as it would on a full disk, and the message below must
    // report it.
    FileWriter::failAt(FileWriter::Step::Write, ENOSPC);
    fileDialogs().answer(file(QStringLiteral("iesire.pdf")));
    boxes().expectContaining(QStringLiteral("Fisierul iesire.pdf nu a putut fi scris (discul este plin); "
                                            "fisierul anterior a ramas neschimbat."));
    EXPECT_FALSE(Printer().endDoc());
    // The earlier bytes are still there, unchanged.
    EXPECT_EQ(readFile(QStringLiteral("iesire.pdf")), earlier);
}

}  // namespace
