/*
 * Prints text inside rectangles on the current printer and fits long texts and table columns to a
 * given width and height. PrintInBox centres a text vertically, places it by alignment and
 * restores the print position afterwards; PrintInBoxAt first sets the font and turns a width and
 * height into a box. ImpartireRanduri breaks lines at a character count, and ImpartireLatime
 * repeats it with smaller counts until the measured width fits. PotrivireText lowers the font size
 * in half points down to MarimeMinimaText, trimming with "..." when nothing fits, and
 * PrintInBoxPotrivit prints that result. PotrivireTabel narrows the free-text columns of a table
 * to one common level.
 */
#include "shell/printing/printprimitives.h"

#include <algorithm>
#include <cmath>

#include "platform/printer/printer.h"
#include "shell/printing/printprotocol.h"

void PrintInBox(float indent, float left, float right, float top, float bottom, QString text, int16_t alignment) {
    PrinterObject& printer = Printer();
    const double savedX = printer.currentX();
    const double savedY = printer.currentY();

    const QStringList lines = TextMetrics::lines(text);
    const auto j = static_cast<float>(lines.size() - 1);
    const auto H = static_cast<float>(printer.textHeight(text));
    const auto W = static_cast<float>(printer.textWidth(text));
    // H is the height of the whole text, so the block is centred. For example, top 10, bottom 30
    // and H 6 give Y0 17.
    const float Y0 = top + (bottom - top) / 2 - H / 2;

    // The indent applies only to alignment 0. Alignment 2 ends the text at the right edge using
    // its full width. Any other value prints nothing.
    switch (alignment) {
    case 0:
        SetPrintPos(left + indent, Y0, printer);
        printer.print(text);
        break;
    case 2:
        SetPrintPos(right - W, Y0, printer);
        printer.print(text);
        break;
    case 1:
        for (int k = 0; k < lines.size(); ++k) {
            // The block height is shared evenly between the lines: with 3 lines and H 12, they
            // start at Y0, Y0+4 and Y0+8.
            const float y = Y0 + static_cast<float>(k) * H / (j + 1);
            // Each line is centred on its own width: left 0, right 100 and a width of 40 give x
            // 30.
            const float x = left + (right - left) / 2 - static_cast<float>(printer.textWidth(lines[k])) / 2;
            SetPrintPos(x, y, printer);
            printer.print(lines[k]);
        }
        break;
    default:
        break;
    }
    // Restored so that callers' own positioning is not disturbed.
    printer.setCurrentX(savedX);
    printer.setCurrentY(savedY);
}

void PrintInBoxAt(bool bold, float size, float left, float width, float top, float height, const QString& text,
                  int16_t alignment, float indent) {
    PrinterObject& printer = Printer();
    // The bold setting and size stay on the printer after the call.
    printer.setFontBold(bold);
    printer.setFontSize(size);
    SetPrintPos(left, top, printer);
    const auto x = static_cast<float>(printer.currentX());
    const auto y = static_cast<float>(printer.currentY());
    PrintInBox(indent, x, x + width, y, y + height, text, alignment);
}

// Edits text in place and returns it. A break comes before the width-th character of a line, so
// lines hold at most width - 1 characters. It goes at the line's last blank when that blank is not
// the first character of the text; otherwise CR LF is inserted. For example, "ab cd" with width 4
// becomes "ab", CR LF, "cd".
QString ImpartireRanduri(QString& text, int16_t width) {
    if (width < 2) return text;
    static const QString crlf = QStringLiteral("\r\n");
    int count = 0;  // characters on the current line
    int blank = 0;  // position (from 1) of its last blank, 0 for none
    int i = 1;
    while (i <= text.size()) {
        ++count;
        const QChar ch = text.at(i - 1);
        if (ch == u' ') blank = i;
        // An existing line break starts the count again.
        if (ch == u'\r' || ch == u'\n') {
            count = 0;
            blank = 0;
            ++i;
            continue;
        }
        if (count < width) {
            ++i;
            continue;
        }
        if (blank >= 2) {
            text.replace(blank - 1, 1, crlf);
            // One blank became two characters, so scanning resumes at the character that followed
            // the blank.
            i = blank + 2;
        } else {
            text.insert(i - 1, crlf);
            i += 2;
        }
        count = 0;
        blank = 0;
    }
    return text;
}

// ---- Long texts ------------------------------------------------------------------

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr double kEps = 1e-6;

double latimeMaxima(const FontSpec& font, const QString& text) { return TextMetrics::width(font, text); }

// The lines of a text as the printouts count them (a text without a break is one line).
int numarLinii(const QString& text) { return static_cast<int>(TextMetrics::lines(text).size()); }

// How many lines fit a box of height `inaltime`: the first always does.
bool incapVertical(int linii, const FontSpec& font, double inaltime, double pas) {
    // Each line after the first adds pas when pas is positive, otherwise the line height. With
    // line height 10 and pas 0, 3 lines need 30, so they fit a height of 30; kEps absorbs
    // floating-point rounding.
    if (linii <= 1) return true;
    const double lh = TextMetrics::lineHeight(font);
    return (linii - 1) * (pas > 0 ? pas : lh) + lh <= inaltime + kEps;
}

}  // namespace

QString ImpartireLatime(const QString& text, const FontSpec& font, double latime) {
    if (latimeMaxima(font, text) <= latime + kEps) return text;
    // The most characters of the widest letter that fit, then fewer until
    // every line fits (a proportional font's lines may hold wider letters).
    const double litera = std::max(TextMetrics::width(font, QStringLiteral("W")), 1e-3);
    // For example, a width of 100 and a "W" of 12 start at 8 characters. The count is capped at
    // the longest line, since more could not break anything.
    int n = std::max(1, static_cast<int>(std::floor((latime + kEps) / litera)));
    int longest = 1;
    for (const QString& l : TextMetrics::lines(text)) longest = std::max(longest, static_cast<int>(l.size()));
    n = std::min(n, longest);
    for (;; --n) {
        QString copie = text;
        // n + 1 is passed because ImpartireRanduri keeps one character fewer than its width. The
        // cap keeps the value within int16_t.
        const QString rupt = ImpartireRanduri(copie, static_cast<int16_t>(std::min(n + 1, 32767)));
        // At n = 1 the result is returned even when it is still too wide, which ends the loop.
        if (n <= 1 || latimeMaxima(font, rupt) <= latime + kEps) return rupt;
    }
}

TextPotrivit PotrivireText(const QString& text, const FontSpec& font, double latime, double inaltime, double pas) {
    if (latimeMaxima(font, text) <= latime + kEps && incapVertical(numarLinii(text), font, inaltime, pas))
        return {text, font.size, true};
    FontSpec f = font;
    // For example, size 10 with a minimum of 8 tries 10, 9.5, 9, 8.5 and 8. When the size is
    // already below the minimum, the loop does not run.
    for (double marime = font.size; marime >= MarimeMinimaText - kEps; marime -= 0.5) {
        f.size = marime;
        const QString rupt = ImpartireLatime(text, f, latime);
        if (incapVertical(numarLinii(rupt), f, inaltime, pas)) return {rupt, marime, true};
    }
    // Even the smallest size does not hold it: the lines that fit, the last
    // one marked as cut.
    f.size = std::min(font.size, MarimeMinimaText);
    QStringList linii = TextMetrics::lines(ImpartireLatime(text, f, latime));
    int pastrate = 1;
    while (pastrate < linii.size() && incapVertical(pastrate + 1, f, inaltime, pas)) ++pastrate;
    if (pastrate < linii.size()) {
        linii = linii.mid(0, pastrate);
        QString& ultima = linii.last();
        const QString puncte = QStringLiteral("...");
        while (!ultima.isEmpty() && TextMetrics::width(f, ultima + puncte) > latime + kEps) ultima.chop(1);
        ultima += puncte;
    }
    return {linii.join(kCrLf), f.size, false};
}

void PrintInBoxPotrivit(float indent, float left, float right, float top, float bottom, const QString& text,
                        int16_t alignment, float jos) {
    PrinterObject& printer = Printer();
    const FontSpec font = printer.font();
    // The indent is subtracted only for alignment 0, because PrintInBox applies it only there.
    const float latime = right - left - (alignment == 0 ? indent : 0);
    // jos lets the text use room below bottom when it is the larger of the two.
    const float inaltime = std::max(bottom, jos) - top;
    const TextPotrivit t = PotrivireText(text, font, latime, inaltime);
    // An unchanged text at the unchanged size is printed as given.
    if (t.text == text && t.marime == font.size) {
        PrintInBox(indent, left, right, top, bottom, text, alignment);
        return;
    }
    printer.setFontSize(t.marime);
    const auto bloc = static_cast<float>(printer.textHeight(t.text));
    // A block taller than the box takes the room below it, from the box's top.
    if (bloc > bottom - top) bottom = top + bloc;
    PrintInBox(indent, left, right, top, bottom, t.text, alignment);
    printer.setFontSize(font.size);
}

TabelPotrivit PotrivireTabel(const QList<QStringList>& celule, const std::vector<bool>& text, const FontSpec& font,
                             double spatiu, double latimeMaxima, int randuri) {
    TabelPotrivit t;
    // A negative randuri means every row. Rows past R stay in celule unchanged and get no line
    // count.
    const int R = randuri < 0 ? static_cast<int>(celule.size()) : std::min<int>(randuri, static_cast<int>(celule.size()));
    const int C = static_cast<int>(text.size());
    t.celule = celule;
    const auto latimeColoana = [&](int c) {
        double w = 0;
        // value() gives an empty cell for a row shorter than the column count.
        for (int r = 0; r < R; ++r) w = std::max(w, TextMetrics::width(font, t.celule[r].value(c)));
        return w + spatiu;
    };
    for (int c = 0; c < C; ++c) t.latimi.push_back(latimeColoana(c));
    const auto suma = [&] {
        double s = 0;
        for (double w : t.latimi) s += w;
        return s;
    };
    // The struct's incape field is assigned only on this path.
    if (suma() > latimeMaxima + kEps) {
        // The narrowest a column of free text goes.
        const double minimLitere = TextMetrics::width(font, QString(ColoanaMinimaCaractere, QLatin1Char('W'))) + spatiu;
        std::vector<double> minim(static_cast<size_t>(C));
        double fixe = 0;
        for (int c = 0; c < C; ++c) {
            const auto i = static_cast<size_t>(c);
            // A fixed column keeps its width. A free-text column goes no narrower than
            // ColoanaMinimaCaractere "W" characters, or its current width if that is smaller.
            minim[i] = text[i] ? std::min(t.latimi[i], minimLitere) : t.latimi[i];
            if (!text[i]) fixe += t.latimi[i];
        }
        // The widest free-text columns come down to one level, the highest
        // at which the table fits (none below its minimum).
        const auto latimeLa = [&](double nivel) {
            double s = fixe;
            for (int c = 0; c < C; ++c) {
                const auto i = static_cast<size_t>(c);
                if (text[i]) s += std::max(minim[i], std::min(t.latimi[i], nivel));
            }
            return s;
        };
        double jos = 0, sus = 0;
        for (double w : t.latimi) sus = std::max(sus, w);
        // Sixty halvings find the highest level whose total still fits. For example, with a fixed
        // column of 100, free columns of 200 and 80, minima of 60 and a maximum of 300, the level
        // is 120, so the 200 column is cut to 120. If even the minima are too wide, the level
        // falls to 0 and every free column goes to its minimum.
        for (int pas = 0; pas < 60; ++pas) {
            const double mijloc = (jos + sus) / 2;
            (latimeLa(mijloc) <= latimeMaxima ? jos : sus) = mijloc;
        }
        for (int c = 0; c < C; ++c) {
            const auto i = static_cast<size_t>(c);
            if (!text[i]) continue;
            const double noua = std::max(minim[i], std::min(t.latimi[i], jos));
            if (noua >= t.latimi[i] - kEps) continue;
            for (int r = 0; r < R; ++r) {
                QStringList& rand = t.celule[r];
                // The break width leaves out the spacing, and the column is measured again
                // afterwards, since the broken lines may end narrower than the level.
                if (c < rand.size()) rand[c] = ImpartireLatime(rand[c], font, noua - spatiu);
            }
            t.latimi[i] = latimeColoana(c);
        }
        t.incape = suma() <= latimeMaxima + kEps;
    }
    t.latimeTotala = suma();
    for (int r = 0; r < R; ++r) {
        int l = 1;
        // A row is as tall as its tallest cell, at least one line.
        for (int c = 0; c < C; ++c) l = std::max(l, numarLinii(t.celule[r].value(c)));
        t.linii.push_back(l);
    }
    return t;
}
