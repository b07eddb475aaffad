#pragma once
// The back ends of the print surface.
#include <QSizeF>
#include <QString>

#include <vector>

#include "platform/printer/printer.h"

class QFont;
class QPagedPaintDevice;

// The Qt font a printout's font is drawn with.
QFont printerFont(const FontSpec& spec);

// The printable area of an A4 sheet with 5 mm margins, the size the PDF and
// recording printers use: 200 x 287 mm portrait.
QSizeF a4Printable(int orientation);

// Draws a finished document on a paged device (a printer or a PDF writer);
// the painter's origin is the top-left corner of the printable area.
bool renderDocument(QPagedPaintDevice& device, const PrintedDocument& document);

// An installed printer, through Qt.
class QtPrinterDevice : public PrinterDevice {
public:
    explicit QtPrinterDevice(const QString& name);
    QString deviceName() const override { return name_; }
    QSizeF printableSize(int orientation) const override;
    bool output(const PrintedDocument& document) override;

private:
    QString name_;
    mutable QSizeF portrait_, landscape_;
};

// The "PDF" printer: asks for a file name when a document is finished and
// writes it there as PDF (the file is replaced only once it is complete).
class PdfPrinterDevice : public PrinterDevice {
public:
    static inline const QString kName = QStringLiteral("PDF");
    QString deviceName() const override { return kName; }
    QSizeF printableSize(int orientation) const override { return a4Printable(orientation); }
    bool output(const PrintedDocument& document) override;
    // The file written last (empty before any).
    QString lastFile() const { return lastFile_; }

private:
    QString lastFile_;
};

// Keeps every finished document, page by page, with every text, its font and
// position, every line and box (tests).
class RecordingPrinter : public PrinterDevice {
public:
    explicit RecordingPrinter(QString name = QStringLiteral("Recorder"), QSizeF portrait = a4Printable(vb::vbPRORPortrait))
        : name_(std::move(name)), portrait_(portrait) {}
    QString deviceName() const override { return name_; }
    QSizeF printableSize(int orientation) const override;
    bool output(const PrintedDocument& document) override;

    // Portrait size; landscape is the same sheet turned.
    void setPrintableSize(QSizeF portrait) { portrait_ = portrait; }
    const std::vector<PrintedDocument>& documents() const { return documents_; }
    const PrintedDocument& last() const { return documents_.back(); }
    void clear() { documents_.clear(); }

private:
    QString name_;
    QSizeF portrait_;
    std::vector<PrintedDocument> documents_;
};
