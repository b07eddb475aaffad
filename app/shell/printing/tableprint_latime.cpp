/*
 * Finds the widest of many texts without measuring each one. For each font, a table marks which
 * characters from U+0020 to U+024F advance by exactly the width of "H". Texts made only of those
 * characters are compared by length, and only the longest is measured, in latime. Every other text
 * is measured as it is added. The tables are built once per font and kept for the program's whole
 * run.
 */
#include "shell/printing/tableprint_latime.h"

#include <QFontMetricsF>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/printer/printerdevices.h"

namespace {

// The characters looked at: the Latin alphabets with their accented and
// Romanian letters (U+0020 to U+024F), less the control characters.
constexpr char16_t kPrimul = 0x0020;
constexpr char16_t kDupaUltimul = 0x0250;

bool control(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Per font, which of those characters the font itself draws with the width of "H".
const std::vector<bool>& latimiFixe(const FontSpec& font) {
    // Keyed by lower-cased name, size, bold and italic. Entries are never removed, so the returned
    // reference stays valid for every LatimeMaxima holding it.
    static std::map<QString, std::unique_ptr<std::vector<bool>>> dupaFont;
    const QString cheie = font.name.toLower() + QLatin1Char('|') + QString::number(font.size, 'g', 10) +
                          QLatin1Char(font.bold ? 'b' : '-') + QLatin1Char(font.italic ? 'i' : '-');
    auto it = dupaFont.find(cheie);
    if (it != dupaFont.end()) return *it->second;
    // Sized to U+0250, so the control characters below U+0020 keep false.
    auto fixe = std::make_unique<std::vector<bool>>(kDupaUltimul, false);
    const QFontMetricsF metrici(printerFont(font));
    const double h = TextMetrics::width(font, QStringLiteral("H"));
    for (char16_t c = kPrimul; c < kDupaUltimul; ++c) {
        // Control characters and characters the font lacks stay false, so a text holding them is
        // measured.
        if (control(c) || !metrici.inFont(QChar(c))) continue;
        (*fixe)[c] = TextMetrics::width(font, QString(QChar(c))) == h;
    }
    return *dupaFont.emplace(cheie, std::move(fixe)).first->second;
}

}  // namespace

LatimeMaxima::LatimeMaxima(const FontSpec& font) : font_(font), fixe_(&latimiFixe(font)) {}

bool LatimeMaxima::latimeDupaLungime(const QString& text) const {
    const std::vector<bool>& fixe = *fixe_;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // A character at or past U+0250 counts as not fixed, so its text is measured.
        if (c >= fixe.size() || !fixe[c]) return false;
    }
    return true;
}

void LatimeMaxima::adauga(const QString& text) {
    if (text.isEmpty()) return;
    if (latimeDupaLungime(text)) {
        // Of equal lengths the first is kept; they have the same width anyway.
        if (text.size() > celMaiLung_.size()) celMaiLung_ = text;
        return;
    }
    masurate_ = std::max(masurate_, TextMetrics::width(font_, text));
}

double LatimeMaxima::latime() const {
    // The longest fixed-width text is measured here, once, and compared with the widest measured
    // one.
    if (celMaiLung_.isEmpty()) return masurate_;
    return std::max(masurate_, TextMetrics::width(font_, celMaiLung_));
}

void LatimeMaxima::golire() {
    celMaiLung_.clear();
    masurate_ = 0;
}
