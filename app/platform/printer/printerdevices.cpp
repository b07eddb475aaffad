/*
 * Implements the devices behind PrinterObject and the renderer two of them share. renderDocument()
 * replays a PrintedDocument's millimetre coordinates on a QPagedPaintDevice, scaled by that
 * device's resolution. QtPrinterDevice renders to a QPrinter for a named printer. PdfPrinterDevice
 * renders to a QPdfWriter over a memory buffer and saves the buffer to a chosen file only after
 * rendering succeeds. RecordingPrinter does no rendering and keeps copies of the documents it
 * receives. The Qt and PDF devices show a MsgBox before output() returns false.
 */
#include "platform/printer/printerdevices.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/runtime/filewriter.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/msgbox.h"

namespace {
QPageLayout::Orientation qtOrientation(int orientation) {
    return orientation == vb::vbPRORLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}
const QString kErrorTitle = QStringLiteral("Eroare operare...");
}  // namespace

QSizeF a4Printable(int orientation) {
    // A4 is 210 x 297 mm; taking 5 mm off each side leaves 200 x 287. Landscape is the same area
    // turned.
    return orientation == vb::vbPRORLandscape ? QSizeF(287.0, 200.0) : QSizeF(200.0, 287.0);
}

bool renderDocument(QPagedPaintDevice& device, const PrintedDocument& document) {
    // An empty document succeeds without starting a painter.
    if (document.pages.empty()) return true;
    // The first page's orientation is set before begin(). Each later page sets its own before
    // newPage().
    device.setPageOrientation(qtOrientation(document.pages.front().orientation));
    QPainter painter;
    if (!painter.begin(&device)) return false;
    for (std::size_t i = 0; i < document.pages.size(); ++i) {
        const PrintedPage& page = document.pages[i];
        if (i > 0) {
            device.setPageOrientation(qtOrientation(page.orientation));
            // The painter is ended before a failed page is reported.
            if (!device.newPage()) {
                painter.end();
                return false;
            }
        }
        // Converts millimetres to device pixels. At 1200 dpi, sx is about 47.2, so a text at x 10
        // mm lands at about 472 pixels.
        const double sx = device.logicalDpiX() / 25.4;
        const double sy = device.logicalDpiY() / 25.4;
        QPen pen(Qt::black);
        // The rule is 0.12 mm wide but never less than one device pixel.
        pen.setWidthF(std::max(1.0, 0.12 * sx));  // a thin rule, as the printers drew them
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Lines and boxes are drawn before the texts, so text is painted over any rule that
        // crosses it.
        for (const PrintedLine& l : page.lines)
            painter.drawLine(QPointF(l.from.x() * sx, l.from.y() * sy), QPointF(l.to.x() * sx, l.to.y() * sy));
        for (const PrintedBox& b : page.boxes)
            painter.drawRect(QRectF(b.rect.x() * sx, b.rect.y() * sy, b.rect.width() * sx, b.rect.height() * sy));
        FontSpec lastSpec;
        bool haveFont = false;
        double ascent = 0;
        for (const PrintedText& t : page.texts) {
            // The font and its ascent are rebuilt only when the spec changes from the previous
            // text.
            if (!haveFont || !(t.font == lastSpec)) {
                const QFont f = printerFont(t.font);
                painter.setFont(f);
                // Texts are placed by their top, but drawText() takes a baseline, so each is drawn
                // one ascent lower, measured on this device.
                ascent = QFontMetricsF(f, &device).ascent();
                lastSpec = t.font;
                haveFont = true;
            }
            painter.drawText(QPointF(t.pos.x() * sx, t.pos.y() * sy + ascent), t.text);
        }
    }
    // A failure when ending the painter also makes the call return false.
    return painter.end();
}

// ---- Installed printers -------------------------------------------------------

QtPrinterDevice::QtPrinterDevice(const QString& name) : name_(name) {}

QSizeF QtPrinterDevice::printableSize(int orientation) const {
    // Each orientation is asked of Qt once and cached in the mutable members. An empty paint
    // rectangle falls back to the A4 area, which is cached too.
    QSizeF& cached = orientation == vb::vbPRORLandscape ? landscape_ : portrait_;
    if (cached.isEmpty()) {
        QPrinter printer(QPrinterInfo::printerInfo(name_), QPrinter::HighResolution);
        printer.setPageOrientation(qtOrientation(orientation));
        const QRectF area = printer.pageLayout().paintRect(QPageLayout::Millimeter);
        cached = area.isEmpty() ? a4Printable(orientation) : area.size();
    }
    return cached;
}

bool QtPrinterDevice::output(const PrintedDocument& document) {
    QPrinter printer(QPrinterInfo::printerInfo(name_), QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Tarvex30"));
    // Puts the painter's origin at the corner of the printable area, where the document's
    // coordinates start.
    printer.setFullPage(false);
    if (!renderDocument(printer, document)) {
        MsgBox(QStringLiteral("Documentul nu a putut fi trimis la imprimanta ") + name_ + QStringLiteral("!"),
               vb::vbCritical, kErrorTitle);
        return false;
    }
    return true;
}

// ---- The PDF printer ---------------------------------------------------------

bool PdfPrinterDevice::output(const PrintedDocument& document) {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = QStringLiteral("Tiparire in fisier PDF");
    request.filter = QStringLiteral("Documente PDF (*.pdf)|*.pdf");
    request.defaultSuffix = QStringLiteral("pdf");
    // The dialog opens in the folder of the last file written, or in the home folder before any.
    request.directory = lastFile_.isEmpty() ? QDir::homePath() : QFileInfo(lastFile_).absolutePath();
    request.fileName = QStringLiteral("document.pdf");
    const auto path = dialogs().saveFile(request);
    // A missing or empty path counts as cancelled, and no message is shown.
    if (!path || path->isEmpty()) return false;  // the user cancelled: nothing is written

    // The document is made in memory and written whole, or not at all.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    bool ok = false;
    {
        QPdfWriter writer(&pdf);
        writer.setCreator(QStringLiteral("Tarvex30"));
        writer.setTitle(QStringLiteral("Tarvex30"));
        writer.setResolution(1200);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // A4 with 5 mm margins, the same area that a4Printable() reports for laying out pages.
        writer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
        ok = renderDocument(writer, document);
    }
    std::optional<FileWriter::Failure> failure;
    // The file is written only after rendering succeeds. A write failure's message is added to the
    // error box.
    if (ok) failure = FileWriter::write(*path, pdf.data());
    if (!ok || failure) {
        MsgBox(QStringLiteral("Documentul nu a putut fi scris in fisierul ") + QDir::toNativeSeparators(*path) +
                   QStringLiteral("!") + (failure ? vb::vbCrLf + failure->message() + QStringLiteral(".") : QString()),
               vb::vbCritical, kErrorTitle);
        return false;
    }
    // Remembered only after a successful write, to open the next dialog in the same folder.
    lastFile_ = *path;
    return true;
}

// ---- The recording device ----------------------------------------------------

QSizeF RecordingPrinter::printableSize(int orientation) const {
    // Landscape is the portrait size with width and height swapped.
    return orientation == vb::vbPRORLandscape ? portrait_.transposed() : portrait_;
}

bool RecordingPrinter::output(const PrintedDocument& document) {
    // Keeps a copy of every document and always succeeds.
    documents_.push_back(document);
    return true;
}
