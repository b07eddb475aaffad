#pragma once
// The print surface every printout draws on: the program's current printer,
// in the shape the printouts were designed for (font, orientation, current
// position, text output and measurement, lines and boxes, new page, end and
// abort of the document).
//
// Coordinates are millimetres from the top-left corner of the printable
// area, y growing downwards; a text is placed by the top-left corner of its
// first character. Font sizes are points.
//
// A document is kept in memory page by page while it is drawn and goes to the
// device at endDoc(). A page exists only once something is drawn on it, so
// newPage() after the last drawn page, or an endDoc() with nothing drawn,
// never gives a blank sheet.
//
// Back ends (printerdevices.h): the installed printers through Qt, the "PDF"
// printer that writes a file, and a recording device for tests.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vb {
// Printer orientation.
constexpr int vbPRORPortrait = 1;
constexpr int vbPRORLandscape = 2;
// Fill of closed shapes: boxes are always drawn as outlines.
constexpr int vbFSSolid = 0;
constexpr int vbFSTransparent = 1;
}  // namespace vb

// A font as the printouts name it: "Courier New", "Arial", "Times New Roman"
// or "Tahoma" (drawn with the metric-compatible Liberation fonts), a size in
// points and its style.
struct FontSpec {
    QString name = QStringLiteral("Arial");
    double size = 10.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const FontSpec&) const = default;
};

// The family a font name is drawn with ("Courier New" -> "Liberation Mono").
QString resolvedFontFamily(const QString& name);

// Text measurement in millimetres, the same for every device. A text's lines
// are the pieces between its line breaks (CR LF, or a lone CR or LF).
namespace TextMetrics {
QStringList lines(const QString& text);
// Height of one line of the font (ascent + descent).
double lineHeight(const FontSpec& font);
// Width of the widest line.
double width(const FontSpec& font, const QString& text);
// Height of all the lines together (one line height per line).
double height(const FontSpec& font, const QString& text);
double ascent(const FontSpec& font);
// Where the glyphs of a one-line text are drawn, relative to the top-left
// corner the text is printed at (its ink, without the line's leading).
QRectF inkBounds(const FontSpec& font, const QString& text);
}  // namespace TextMetrics

// ---- The drawn document -----------------------------------------------------
struct PrintedText {
    QPointF pos;  // top-left corner, mm
    QString text; // one line
    FontSpec font;
};
struct PrintedLine {
    QPointF from, to;
};
struct PrintedBox {
    QRectF rect;  // normalised, mm
};
struct PrintedPage {
    int orientation = vb::vbPRORPortrait;
    QSizeF printable;  // printable width and height in this orientation, mm
    std::vector<PrintedText> texts;
    std::vector<PrintedLine> lines;
    std::vector<PrintedBox> boxes;

    // The first text equal to `text` (nullptr when none).
    const PrintedText* find(const QString& text) const;
    // Every text that contains `part`, in drawing order.
    std::vector<const PrintedText*> containing(const QString& part) const;
    // Every text at (about) this height.
    std::vector<const PrintedText*> at(double y, double tolerance = 0.01) const;
};
struct PrintedDocument {
    QString deviceName;
    std::vector<PrintedPage> pages;
};

// ---- Devices ---------------------------------------------------------------
class PrinterDevice {
public:
    // What a printout sets on its printer and puts back at its end.
    struct Settings {
        int orientation = vb::vbPRORPortrait;
        FontSpec font;
        int fillStyle = vb::vbFSTransparent;
    };

    virtual ~PrinterDevice() = default;
    virtual QString deviceName() const = 0;
    // Printable width and height in millimetres for an orientation.
    virtual QSizeF printableSize(int orientation) const = 0;
    // Sends a finished document to the device; false when it was not written
    // (the user cancelled the file name, the device failed: the device has
    // told the user).
    virtual bool output(const PrintedDocument& document) = 0;

    Settings settings;
};

// The printers the program can print on: the installed printers in the
// platform's order, then the "PDF" printer, which is always listed.
namespace Printers {
std::vector<std::shared_ptr<PrinterDevice>> list();
QStringList names();
int count();
std::shared_ptr<PrinterDevice> item(int index);  // nullptr when out of range
int indexOf(const QString& deviceName);          // -1 when not listed
// Position of the system's default printer (the PDF printer when there is none).
int defaultIndex();
// Tests: a fixed list instead of the installed printers (the PDF printer is
// not added); the current printer becomes entry `defaultIndex`.
void install(std::vector<std::shared_ptr<PrinterDevice>> devices, int defaultIndex = 0);
// Back to the installed printers and the PDF printer.
void reset();
}  // namespace Printers

// ---- The current printer ---------------------------------------------------
class PrinterObject {
public:
    // Makes `device` the program's current printer (the system's default
    // printer is never changed). A document in progress stays on its device.
    void select(std::shared_ptr<PrinterDevice> device);
    // Index in Printers::list(); false when out of range.
    bool select(int index);
    PrinterDevice* device() const;
    std::shared_ptr<PrinterDevice> sharedDevice() const;
    QString deviceName() const;

    // Settings of the current printer.
    int orientation() const;
    void setOrientation(int orientation);
    FontSpec font() const;
    void setFont(const FontSpec& font);
    QString fontName() const;
    void setFontName(const QString& name);
    double fontSize() const;
    void setFontSize(double points);
    bool fontBold() const;
    void setFontBold(bool bold);
    bool fontItalic() const;
    void setFontItalic(bool italic);
    bool fontUnderline() const;
    void setFontUnderline(bool underline);
    int fillStyle() const;
    void setFillStyle(int style);
    PrinterDevice::Settings settings() const;
    void restoreSettings(const PrinterDevice::Settings& settings);

    // Printable width and height in the current orientation.
    double scaleWidth() const;
    double scaleHeight() const;

    // The print position.
    double currentX() const { return x_; }
    void setCurrentX(double x) { x_ = x; }
    double currentY() const { return y_; }
    void setCurrentY(double y) { y_ = y; }

    // In the current font.
    double textWidth(const QString& text) const;
    double textHeight(const QString& text) const;

    // Prints the text with its top-left corner at the current position, each
    // further line one line lower at the same x; then the position moves to
    // the start of the next line (x = 0).
    void print(const QString& text);
    void line(double x1, double y1, double x2, double y2);
    // An unfilled rectangle between two corners.
    void box(double x1, double y1, double x2, double y2);

    // Ends the page; the next page is opened by the next drawing.
    void newPage();
    // Sends the document to the printer; with nothing drawn nothing is sent.
    // False when a drawn document was not written.
    bool endDoc();
    // Drops the document without printing it.
    void killDoc();
    // The page being drawn, from 1 (0 when nothing is drawn yet).
    int page() const;
    bool documentOpen() const { return !document_.pages.empty(); }

private:
    PrinterDevice& current() const;
    PrintedPage& drawingPage();
    void resetPosition();

    mutable std::shared_ptr<PrinterDevice> device_;
    std::shared_ptr<PrinterDevice> documentDevice_;
    PrintedDocument document_;
    bool pageEnded_ = false;
    double x_ = 0, y_ = 0;
};

// The program's current printer.
PrinterObject& Printer();
