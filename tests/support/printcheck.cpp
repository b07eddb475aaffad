/*
 * Checks a printed page's layout from the texts, lines and boxes it recorded. Each text is taken
 * as its ink rectangle (the glyphs' bounds placed at its position), which must lie inside the
 * printable area, be crossed by no horizontal or vertical rule or box edge, and overlap no other
 * text's ink, all within a small tolerance. VerificareAsezare turns each problem into a test
 * failure and may draw the document to a PDF. The remaining helpers look for a value printed
 * whole, blanks and line breaks aside, and build long texts for fields.
 */
#include "printcheck.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRectF>
#include <gtest/gtest.h>

#include "platform/printer/printerdevices.h"

namespace {

constexpr double kToleranta = 0.05;  // mm a text may touch a rule or a neighbour by

QRectF cerneala(const PrintedText& t) { return TextMetrics::inkBounds(t.font, t.text).translated(t.pos); }

QString descriere(const PrintedText& t) {
    return QStringLiteral("\"%1\" at (%2, %3) %4 pt").arg(t.text).arg(t.pos.x(), 0, 'f', 2).arg(t.pos.y(), 0, 'f', 2).arg(t.font.size);
}

// A rule crosses the ink when it runs through its inside, not along its edge.
bool taie(const QRectF& r, QPointF a, QPointF b) {
    // A horizontal rule crosses only when it lies strictly inside the ink, the tolerance in from
    // top and bottom, and its span reaches inside the left and right edges. With ink from y 10 to
    // 14, a rule at 10.03 only touches the top, while one at 10.1 crosses.
    if (std::abs(a.y() - b.y()) < 1e-9) {
        const double y = a.y();
        const double x1 = std::min(a.x(), b.x()), x2 = std::max(a.x(), b.x());
        return y > r.top() + kToleranta && y < r.bottom() - kToleranta && x2 > r.left() + kToleranta &&
               x1 < r.right() - kToleranta;
    }
    if (std::abs(a.x() - b.x()) < 1e-9) {
        const double x = a.x();
        const double y1 = std::min(a.y(), b.y()), y2 = std::max(a.y(), b.y());
        return x > r.left() + kToleranta && x < r.right() - kToleranta && y2 > r.top() + kToleranta &&
               y1 < r.bottom() - kToleranta;
    }
    return false;  // the printouts draw no slanted rules
}

}  // namespace

QStringList ProblemeAsezare(const PrintedPage& page) {
    QStringList probleme;
    const QRectF foaie(QPointF(0, 0), page.printable);
    std::vector<QRectF> ink;
    for (const PrintedText& t : page.texts) ink.push_back(cerneala(t));
    for (size_t i = 0; i < page.texts.size(); ++i) {
        const PrintedText& t = page.texts[i];
        const QRectF& r = ink[i];
        if (r.isEmpty()) continue;  // blanks only
        // The sheet is widened by the tolerance on every side before the containment test.
        if (!foaie.adjusted(-kToleranta, -kToleranta, kToleranta, kToleranta).contains(r))
            probleme << descriere(t) + QStringLiteral(" leaves the printable area");
        for (const PrintedLine& l : page.lines)
            if (taie(r, l.from, l.to)) {
                probleme << descriere(t) + QStringLiteral(" crosses a rule");
                // One report per text for rules, however many rules cross it; the boxes below are
                // reported the same way.
                break;
            }
        for (const PrintedBox& b : page.boxes) {
            const QRectF& c = b.rect;
            if (taie(r, c.topLeft(), c.topRight()) || taie(r, c.bottomLeft(), c.bottomRight()) ||
                taie(r, c.topLeft(), c.bottomLeft()) || taie(r, c.topRight(), c.bottomRight())) {
                probleme << descriere(t) + QStringLiteral(" crosses a box's edge");
                break;
            }
        }
        // Each pair is checked once (j after i). Texts whose ink only meets along an edge, with a
        // width or height of overlap within the tolerance, are not reported.
        for (size_t j = i + 1; j < page.texts.size(); ++j) {
            const QRectF comun = r.intersected(ink[j]);
            if (comun.width() > kToleranta && comun.height() > kToleranta)
                probleme << descriere(t) + QStringLiteral(" overlaps ") + descriere(page.texts[j]);
        }
    }
    return probleme;
}

void VerificareAsezare(const PrintedDocument& document, const QString& nume) {
    for (size_t p = 0; p < document.pages.size(); ++p)
        for (const QString& problema : ProblemeAsezare(document.pages[p]))
            ADD_FAILURE() << nume.toStdString() << ", page " << p + 1 << ": " << problema.toStdString();
    const QString folder = qEnvironmentVariable("TARVEX_PRINTOUTS");
    // Without the variable, or for a document with no pages, no PDF is written.
    if (folder.isEmpty() || document.pages.empty()) return;
    QDir().mkpath(folder);
    QPdfWriter writer(QDir(folder).filePath(nume + QStringLiteral(".pdf")));
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    EXPECT_TRUE(renderDocument(writer, document));
}

bool TiparitIntreg(const PrintedPage& page, const QString& valoare) {
    // Blanks, CR and LF are removed from both sides and every text of the page is joined in
    // drawing order. A value "ab cd" printed as "ab" then "cd" thus matches "abcd", even across
    // two separate texts.
    const auto fara = [](QString s) {
        s.remove(QLatin1Char(' '));
        s.remove(QLatin1Char('\r'));
        s.remove(QLatin1Char('\n'));
        return s;
    };
    QString tot;
    for (const PrintedText& t : page.texts) tot += fara(t.text);
    return tot.contains(fara(valoare));
}

int PaginiCuTextIntreg(const PrintedDocument& document, const QString& valoare) {
    int n = 0;
    for (const PrintedPage& p : document.pages) n += TiparitIntreg(p, valoare) ? 1 : 0;
    return n;
}

QString TextLung(int lungime, QChar semn, bool cuBlancuri) {
    static const QString cuvinte =
        QStringLiteral("WMȘȚĂÎÂ Măsurători O'Brien ŞŢşţ d'Ţară WWMMWW ășțâî MĂSURĂ Ştefan'Ţ WȘWȚW ");
    QString t(semn);
    // The first append starts the word list at an offset taken from `semn`'s code point modulo the
    // list's length, so fields with different `semn` get different texts; later appends start at
    // 0.
    const int start = static_cast<int>(semn.unicode() % cuvinte.size());
    while (t.size() < lungime) t += cuvinte.mid(t.size() == 1 ? start : 0);
    t.truncate(lungime);
    if (!cuBlancuri) t.replace(QLatin1Char(' '), QLatin1Char('M'));
    // A last character that is a blank becomes 'W', so the text ends on a letter that has ink.
    if (t.endsWith(QLatin1Char(' '))) t[t.size() - 1] = QLatin1Char('W');
    return t;
}
