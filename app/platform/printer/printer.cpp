/*
 * Implements the print surface. It resolves fonts and measures text in millimetres against one
 * fixed 1200 dpi image. It also provides lookups on a drawn page, the printer list and the current
 * printer object. PrinterObject picks its device lazily through Printers::defaultIndex() and
 * item(), and falls back to the shared PDF device kept in the same static list. Drawing calls add
 * texts, lines and boxes to an in-memory PrintedDocument; the first drawing binds the document to
 * a device, endDoc() passes it to that device's output(), and killDoc() drops it.
 * Printers::install() and reset() replace the list and drop any open document.
 */
#include "platform/printer/printer.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPrinterInfo>
#include <QRegularExpression>

#include <cmath>
#include <map>

#include "platform/printer/printerdevices.h"

// ---- Fonts and measurement ---------------------------------------------------

QString resolvedFontFamily(const QString& name) {
    // Keys are lower-case, to match the trimmed, lower-cased lookup below.
    static const std::map<QString, QString> stand_ins = {
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("courier"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("tahoma"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("times"), QStringLiteral("Liberation Serif")},
    };
    const auto it = stand_ins.find(name.trimmed().toLower());
    // The Liberation family is taken only when the font database has it. Otherwise the caller's
    // name comes back exactly as given, so "Arial" stays "Arial" when Liberation Sans is missing.
    if (it != stand_ins.end() && QFontDatabase::hasFamily(it->second)) return it->second;
    return name;
}

namespace {

// Measurements are made once, at 1200 dpi, for every device: the widths and
// page counts of a printout do not depend on the printer it goes to.
const QImage& referenceDevice() {
    // Built once, on first use. The 1x1 image is used only as a paint device whose resolution sets
    // the pixel size: at about 1200 dpi, each pixel is 25.4 / 1200 ≈ 0.0212 mm.
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        i.setDotsPerMeterX(47244);  // 1200 dpi
        i.setDotsPerMeterY(47244);
        return i;
    }();
    return image;
}

// A zero or negative size becomes 1 point. Hinting and kerning are turned off, so advances carry
// no grid fitting or pair adjustments tied to one device.
QFont qtFont(const FontSpec& spec) {
    QFont f(resolvedFontFamily(spec.name));
    f.setPointSizeF(spec.size > 0 ? spec.size : 1.0);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

// Metrics of one font on the reference device, with the factor that turns its pixels into
// millimetres.
struct Measure {
    QFontMetricsF metrics;
    double mmPerPixel;
};

const Measure& measureFor(const FontSpec& spec) {
    // Printouts measure thousands of texts in one font: the last one is kept at hand.
    static FontSpec lastSpec;
    static const Measure* last = nullptr;
    // A hit on the last spec skips building the key. FontSpec equality compares all five fields,
    // including underline.
    if (last && spec == lastSpec) return *last;
    // The key is the lower-cased name, the size to 10 significant digits, then bold and italic;
    // for example, bold 10 pt Arial gives "arial|10|b-". Underline is not in the key, so specs
    // that differ only in underline share one entry.
    static std::map<QString, std::unique_ptr<Measure>> cache;
    const QString key = spec.name.toLower() + QLatin1Char('|') + QString::number(spec.size, 'g', 10) +
                        QLatin1Char('|') + QLatin1Char(spec.bold ? 'b' : '-') + QLatin1Char(spec.italic ? 'i' : '-');
    auto it = cache.find(key);
    if (it == cache.end()) {
        const QImage& device = referenceDevice();
        // Entries are never erased, so the pointer kept in `last` stays valid for the rest of the
        // run.
        auto m = std::make_unique<Measure>(Measure{QFontMetricsF(qtFont(spec), &device), 25.4 / device.logicalDpiX()});
        it = cache.emplace(key, std::move(m)).first;
    }
    lastSpec = spec;
    last = it->second.get();
    return *last;
}

}  // namespace

// Lets the renderer build its fonts exactly as measurement does, so drawn and measured text use
// the same QFont settings.
QFont printerFont(const FontSpec& spec) { return qtFont(spec); }

namespace TextMetrics {

QStringList lines(const QString& text) {
    // A text with no CR or LF is one line, even when it is empty, and the regular expression is
    // skipped.
    if (!text.contains(u'\r') && !text.contains(u'\n')) return {text};
    // CR LF comes first, so the pair splits only once. "a\r\nb" gives ["a","b"], "a\n\nb" gives
    // ["a","","b"], and a trailing break adds an empty last piece.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return text.split(breaks);
}

double lineHeight(const FontSpec& font) {
    const Measure& m = measureFor(font);
    return m.metrics.height() * m.mmPerPixel;
}

double ascent(const FontSpec& font) {
    const Measure& m = measureFor(font);
    return m.metrics.ascent() * m.mmPerPixel;
}

QRectF inkBounds(const FontSpec& font, const QString& text) {
    const Measure& m = measureFor(font);
    // The tight rectangle is relative to the baseline, with y negative above it. Adding the ascent
    // moves it to the top-left origin that texts are placed by. A text with no ink gives an empty
    // rectangle.
    const QRectF r = m.metrics.tightBoundingRect(text);
    if (r.isEmpty()) return {};
    return {r.x() * m.mmPerPixel, (r.y() + m.metrics.ascent()) * m.mmPerPixel, r.width() * m.mmPerPixel,
            r.height() * m.mmPerPixel};
}

double width(const FontSpec& font, const QString& text) {
    const Measure& m = measureFor(font);
    // A single-line text skips the split. Otherwise only the widest line's pixel advance is
    // converted to millimetres.
    if (!text.contains(u'\r') && !text.contains(u'\n')) return m.metrics.horizontalAdvance(text) * m.mmPerPixel;
    double widest = 0;
    for (const QString& line : lines(text)) widest = std::max(widest, m.metrics.horizontalAdvance(line));
    return widest * m.mmPerPixel;
}

double height(const FontSpec& font, const QString& text) {
    // Counts breaks the same way lines() splits. Each CR and each LF counts once, and each CR LF
    // pair, counted twice, is taken back once. For "a\r\nb\n" that is 1 + 2 - 1 + 1 = 3 lines, as
    // lines() returns three pieces; an empty text counts one line.
    const qsizetype count = text.count(u'\r') + text.count(u'\n') - text.count(QStringLiteral("\r\n")) + 1;
    return static_cast<double>(count) * lineHeight(font);
}

}  // namespace TextMetrics

// ---- The drawn document -----------------------------------------------------

const PrintedText* PrintedPage::find(const QString& text) const {
    // Linear scans in drawing order. The pointers point into `texts` and last only while that
    // vector is not changed.
    for (const PrintedText& t : texts)
        if (t.text == text) return &t;
    return nullptr;
}

std::vector<const PrintedText*> PrintedPage::containing(const QString& part) const {
    std::vector<const PrintedText*> out;
    for (const PrintedText& t : texts)
        if (t.text.contains(part)) out.push_back(&t);
    return out;
}

std::vector<const PrintedText*> PrintedPage::at(double y, double tolerance) const {
    std::vector<const PrintedText*> out;
    // The tolerance is inclusive and is measured against pos.y, the top of the text, not its
    // baseline.
    for (const PrintedText& t : texts)
        if (std::abs(t.pos.y() - y) <= tolerance) out.push_back(&t);
    return out;
}

// ---- The list of printers ----------------------------------------------------

namespace {

struct PrinterList {
    // While set, every Printers function works on `fixed` and does not query Qt.
    bool installed = false;  // a fixed list (tests)
    std::vector<std::shared_ptr<PrinterDevice>> fixed;
    int fixedDefault = 0;
    // One device per name, kept across calls, so repeated list() calls return the same objects and
    // each printer keeps its settings. Printers that disappear stay here but are no longer listed.
    std::map<QString, std::shared_ptr<PrinterDevice>> known;  // installed printers met so far
    // One PDF device for the whole run. It ends every system list and is what current() falls back
    // to.
    std::shared_ptr<PrinterDevice> pdf = std::make_shared<PdfPrinterDevice>();
};

PrinterList& printerList() {
    static PrinterList list;
    return list;
}

}  // namespace

namespace Printers {

std::vector<std::shared_ptr<PrinterDevice>> list() {
    PrinterList& pl = printerList();
    // A fixed list is returned as installed, with no PDF printer appended.
    if (pl.installed) return pl.fixed;
    std::vector<std::shared_ptr<PrinterDevice>> out;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        // A system printer named "PDF" is left out, so only the PDF device carries that name in
        // the list.
        if (name == PdfPrinterDevice::kName) continue;
        // operator[] inserts an empty pointer for a new name, which is filled on the next line.
        auto& device = pl.known[name];
        if (!device) device = std::make_shared<QtPrinterDevice>(name);
        out.push_back(device);
    }
    out.push_back(pl.pdf);
    return out;
}

QStringList names() {
    QStringList out;
    for (const auto& d : list()) out << d->deviceName();
    return out;
}

int count() { return static_cast<int>(list().size()); }

// Every call builds a fresh list, so an index holds only against the list as it stood when the
// index was obtained.
std::shared_ptr<PrinterDevice> item(int index) {
    const auto l = list();
    if (index < 0 || index >= static_cast<int>(l.size())) return nullptr;
    return l[static_cast<std::size_t>(index)];
}

int indexOf(const QString& deviceName) {
    const auto l = list();
    for (std::size_t i = 0; i < l.size(); ++i)
        if (l[i]->deviceName() == deviceName) return static_cast<int>(i);
    return -1;
}

int defaultIndex() {
    PrinterList& pl = printerList();
    // The stored default is clamped into range: with 3 devices and a default of 7 it gives 2. An
    // empty fixed list gives -1.
    if (pl.installed) return pl.fixed.empty() ? -1 : std::clamp(pl.fixedDefault, 0, static_cast<int>(pl.fixed.size()) - 1);
    const int i = indexOf(QPrinterInfo::defaultPrinterName());
    // With no system default, or one that is not listed, the last entry is used, which in the
    // system list is the PDF printer.
    return i >= 0 ? i : count() - 1;
}

void install(std::vector<std::shared_ptr<PrinterDevice>> devices, int defaultIndex) {
    PrinterList& pl = printerList();
    pl.installed = true;
    pl.fixed = std::move(devices);
    pl.fixedDefault = defaultIndex;
    // Any open document is dropped before the printer changes. select() then takes the new
    // default, which is nullptr for an empty list.
    Printer().killDoc();
    Printer().select(item(Printers::defaultIndex()));
}

void reset() {
    PrinterList& pl = printerList();
    pl.installed = false;
    pl.fixed.clear();
    Printer().killDoc();
    // With nullptr, the next current() call picks the system default again.
    Printer().select(nullptr);
}

}  // namespace Printers

// ---- The current printer ---------------------------------------------------

PrinterObject& Printer() {
    static PrinterObject printer;
    return printer;
}

PrinterDevice& PrinterObject::current() const {
    // The first call after select(nullptr) takes the default entry. If there is none, as with an
    // empty installed list, it takes the shared PDF device. device_ is mutable so that const
    // getters can do this.
    if (!device_) {
        device_ = Printers::item(Printers::defaultIndex());
        if (!device_) device_ = printerList().pdf;
    }
    return *device_;
}

void PrinterObject::select(std::shared_ptr<PrinterDevice> device) { device_ = std::move(device); }

bool PrinterObject::select(int index) {
    auto device = Printers::item(index);
    // An out-of-range index leaves the current printer unchanged.
    if (!device) return false;
    select(std::move(device));
    return true;
}

PrinterDevice* PrinterObject::device() const { return &current(); }
std::shared_ptr<PrinterDevice> PrinterObject::sharedDevice() const {
    // Called only so that device_ is filled before it is returned.
    current();
    return device_;
}
QString PrinterObject::deviceName() const { return current().deviceName(); }

// Settings live on each device, so after select() the orientation, font and fill are those of the
// newly chosen printer.
int PrinterObject::orientation() const { return current().settings.orientation; }
void PrinterObject::setOrientation(int orientation) {
    // Any value other than landscape, including 0, is stored as portrait.
    current().settings.orientation = orientation == vb::vbPRORLandscape ? vb::vbPRORLandscape : vb::vbPRORPortrait;
}
FontSpec PrinterObject::font() const { return current().settings.font; }
void PrinterObject::setFont(const FontSpec& font) { current().settings.font = font; }
QString PrinterObject::fontName() const { return current().settings.font.name; }
void PrinterObject::setFontName(const QString& name) { current().settings.font.name = name; }
double PrinterObject::fontSize() const { return current().settings.font.size; }
void PrinterObject::setFontSize(double points) {
    // Zero or negative sizes are ignored, and the previous size stays.
    if (points > 0) current().settings.font.size = points;
}
bool PrinterObject::fontBold() const { return current().settings.font.bold; }
void PrinterObject::setFontBold(bool bold) { current().settings.font.bold = bold; }
bool PrinterObject::fontItalic() const { return current().settings.font.italic; }
void PrinterObject::setFontItalic(bool italic) { current().settings.font.italic = italic; }
bool PrinterObject::fontUnderline() const { return current().settings.font.underline; }
void PrinterObject::setFontUnderline(bool underline) { current().settings.font.underline = underline; }
int PrinterObject::fillStyle() const { return current().settings.fillStyle; }
void PrinterObject::setFillStyle(int style) { current().settings.fillStyle = style; }
PrinterDevice::Settings PrinterObject::settings() const { return current().settings; }
void PrinterObject::restoreSettings(const PrinterDevice::Settings& settings) { current().settings = settings; }

// Asks the current device, not the one bound to an open document.
double PrinterObject::scaleWidth() const { return current().printableSize(orientation()).width(); }
double PrinterObject::scaleHeight() const { return current().printableSize(orientation()).height(); }

double PrinterObject::textWidth(const QString& text) const { return TextMetrics::width(font(), text); }
double PrinterObject::textHeight(const QString& text) const { return TextMetrics::height(font(), text); }

PrintedPage& PrinterObject::drawingPage() {
    // The first drawing of a document binds it to the current device. Later select() calls do not
    // move it.
    if (document_.pages.empty()) {
        current();
        documentDevice_ = device_;
        document_.deviceName = documentDevice_->deviceName();
        pageEnded_ = false;
    }
    // A page opens on the first drawing, and on the first drawing after newPage(). Its orientation
    // is read at that moment, so setOrientation() before the page's first drawing decides it.
    if (document_.pages.empty() || pageEnded_) {
        PrintedPage page;
        page.orientation = orientation();
        page.printable = documentDevice_->printableSize(page.orientation);
        document_.pages.push_back(std::move(page));
        pageEnded_ = false;
    }
    return document_.pages.back();
}

void PrinterObject::print(const QString& text) {
    const FontSpec f = font();
    const double pitch = TextMetrics::lineHeight(f);
    const QStringList pieces = TextMetrics::lines(text);
    for (int i = 0; i < pieces.size(); ++i) {
        // Empty pieces record nothing but still take a line. "a\n\nb" at y 0 with a 4 mm pitch
        // puts "a" at 0 and "b" at 8, and leaves y at 12. print("") opens no page but moves y down
        // one line.
        if (pieces[i].isEmpty()) continue;
        drawingPage().texts.push_back(PrintedText{QPointF(x_, y_ + i * pitch), pieces[i], f});
    }
    x_ = 0;
    y_ += pieces.size() * pitch;
}

void PrinterObject::line(double x1, double y1, double x2, double y2) {
    drawingPage().lines.push_back(PrintedLine{QPointF(x1, y1), QPointF(x2, y2)});
    // The position ends at the second point, so the next drawing can continue from it.
    x_ = x2;
    y_ = y2;
}

void PrinterObject::box(double x1, double y1, double x2, double y2) {
    // normalized() reorders corners given right-to-left or bottom-to-top, so the stored size is
    // never negative. The position still moves to (x2, y2) as given.
    drawingPage().boxes.push_back(PrintedBox{QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized()});
    x_ = x2;
    y_ = y2;
}

void PrinterObject::newPage() {
    // Before anything is drawn, this only resets the position, so a leading newPage() adds no
    // blank sheet.
    if (!document_.pages.empty()) pageEnded_ = true;
    resetPosition();
}

bool PrinterObject::endDoc() {
    // With nothing drawn, nothing is sent and the call reports success.
    bool written = true;
    if (!document_.pages.empty()) {
        // The document and its device are moved out and the members cleared before output(), so
        // the object is already empty whether output() succeeds or fails.
        PrintedDocument finished = std::move(document_);
        auto device = std::move(documentDevice_);
        document_ = PrintedDocument{};
        documentDevice_.reset();
        written = device->output(finished);
    }
    pageEnded_ = false;
    resetPosition();
    return written;
}

void PrinterObject::killDoc() {
    document_ = PrintedDocument{};
    documentDevice_.reset();
    pageEnded_ = false;
    resetPosition();
}

// After newPage() this still counts the ended page until the next drawing opens another.
int PrinterObject::page() const { return static_cast<int>(document_.pages.size()); }

void PrinterObject::resetPosition() {
    x_ = 0;
    y_ = 0;
}
