// The printed certificate without the window: its word wrap, the sections'
// pages, the frames and the box printer, drawn on the recording printer.
#include <QStringList>

#include "certfixture.h"
#include "certificates/certificatprint.h"
#include "platform/printer/printer.h"

namespace {

// Splits a text at each CR LF and gives the length of every piece in order. A text with no break
// gives one length, and an empty text gives {0}, because Qt's split keeps empty parts.
QList<int> lungimi(const QString& text) {
    QList<int> r;
    for (const QString& l : text.split(QStringLiteral("\r\n"))) r << static_cast<int>(l.size());
    return r;
}

// Builds a line count for every section, indexed from 1 to ce::Sectiuni. Each entry starts at 1,
// and the given counts replace sections 1, 2, … in order. So randuri({30, 5}) gives section 1
// thirty lines, section 2 five lines, and every later section one line.
std::array<int16_t, ce::Sectiuni + 1> randuri(std::initializer_list<int16_t> l) {
    std::array<int16_t, ce::Sectiuni + 1> r{};
    r.fill(1);
    int k = 1;
    for (int16_t n : l) r[static_cast<std::size_t>(k++)] = n;
    return r;
}

// The sections of every page; a piece of a section as "k[first+lines]".
QStringList asezare(const std::vector<ce::PaginaCE>& pagini, const std::array<int16_t, ce::Sectiuni + 1>& randuriSectiuni) {
    QStringList r;
    for (const ce::PaginaCE& p : pagini) {
        QStringList s;
        for (const ce::Bucata& b : p.bucati)
            s << (b.primaLinie == 0 && b.linii == randuriSectiuni[static_cast<std::size_t>(b.sectiune)] ? QString::number(b.sectiune)
                                                    : QStringLiteral("%1[%2+%3]").arg(b.sectiune).arg(b.primaLinie).arg(b.linii));
        r << s.join(QLatin1Char(' '));
    }
    return r;
}

// A run of n copies of one character, 'a' unless another is given.
QString litere(int n, QChar c = QLatin1Char('a')) { return QString(n, c); }

}  // namespace

// Each case gives the expected length of every line after wrapping. "150 without blanks" at width
// 60 gives 59, 59, 32: a line ends before the character that would reach the width, so it holds at
// most 59 characters, and 59 + 59 + 32 = 150.
TEST(CertificatWrap, BreaksAtTheLastBlankOrBeforeTheCharacterThatReachesTheWidth) {
    struct Caz {
        const char* nume;
        QString text;
        int latime;
        QList<int> linii;
    };
    // Fifty-nine letters, then a blank as the 60th character, then 20 'b's. The blank is where the
    // line must end, so it breaks there and is dropped, giving lines of 59 and 20.
    const QString blanc60 = litere(59) + QLatin1Char(' ') + litere(20, QLatin1Char('b'));
    // A typed CR LF is kept as a break. After it the wrap expects 58 and 42 for 100 letters, not
    // the 59 and 41 that "blank as the first character" expects for a line it opens itself. A
    // blank in first place is not used as the break, so that line holds the blank and 58 letters.
    const Caz cazuri[] = {
        {"150 without blanks", litere(150), 60, {59, 59, 32}},
        {"blank at 60", blanc60, 60, {59, 20}},
        {"30, blank, 40", litere(30) + QLatin1Char(' ') + litere(40), 60, {30, 40}},
        {"typed break then 100", QStringLiteral("ab\r\n") + litere(100), 60, {2, 58, 42}},
        {"59 then a typed break", litere(59) + QStringLiteral("\r\n") + litere(5), 60, {59, 5}},
        {"short", QStringLiteral("Balanta 0-5 kg"), 60, {14}},
        {"empty", QString(), 60, {0}},
        {"blank as the first character", QLatin1Char(' ') + litere(99), 60, {59, 41}},
        {"note", ce::TextNota, 80, {66, 76, 78, 67}},
        {"information", ce::TextInformatii, 80, {70, 71, 71, 22}},
    };
    // The wrap works on a copy, since it rewrites the text it is given.
    for (const Caz& caz : cazuri) {
        QString text = caz.text;
        // Starts at -1 so the check below proves that the call wrote the count. The count expected
        // is the number of breaks in the result, one fewer than its lines.
        int16_t salturi = -1;
        const QString r = ce::ImpartireRanduri(text, caz.latime, &salturi);
        EXPECT_EQ(lungimi(r), caz.linii) << caz.nume;
        // The returned text and the rewritten argument must be the same text.
        EXPECT_EQ(text, r) << caz.nume;
        EXPECT_EQ(salturi, caz.linii.size() - 1) << caz.nume;
    }
    // The blank that breaks is printed on neither line; nothing else is lost.
    QString text = blanc60;
    // Called without the count pointer, so that argument is optional.
    ce::ImpartireRanduri(text, 60);
    EXPECT_EQ(text, litere(59) + QStringLiteral("\r\n") + litere(20, QLatin1Char('b')));
}

// From these cases: page 1 takes 34 lines and each later page takes 41. A section that fits on a
// page is never split; one that does not fit opens the next page whole.
TEST(CertificatPages, SectionsFillPageBudgetsWithoutSplitting) {
    struct Caz {
        const char* nume;
        std::array<int16_t, ce::Sectiuni + 1> r;
        QStringList pagini;
    };
    // "35 opens page 2": 12 one-line sections plus 11 plus 12 make 35, one more than page 1 holds,
    // so section 14 moves. "a section that does not fit": 30 + 5 = 35, so section 2 opens page 2,
    // and the rest (5 + 12 = 17) stays with it.
    const Caz cazuri[] = {
        {"all on one", randuri({}), {"1 2 3 4 5 6 7 8 9 10 11 12 13 14"}},
        // Sections 1..12 one line each, 13 and 14 fill page 1 to exactly 34.
        {"34 stays", randuri({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 11, 11}), {"1 2 3 4 5 6 7 8 9 10 11 12 13 14"}},
        {"35 opens page 2", randuri({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 11, 12}), {"1 2 3 4 5 6 7 8 9 10 11 12 13", "14"}},
        // Page 2 holds 41 lines and no more; the section that opens page 3 counts there.
        {"a section that does not fit opens the next page whole", randuri({30, 5}),
         {"1", "2 3 4 5 6 7 8 9 10 11 12 13 14"}},
        {"41 stays on page 2, 42 opens page 3", randuri({34, 20, 21, 1}), {"1", "2 3", "4 5 6 7 8 9 10 11 12 13 14"}},
        {"a page opened by 10 lines takes 31 more", randuri({34, 10, 31, 1}), {"1", "2 3", "4 5 6 7 8 9 10 11 12 13 14"}},
    };
    for (const Caz& caz : cazuri) {
        const auto p = ce::Paginare(caz.r);
        EXPECT_EQ(asezare(p, caz.r), caz.pagini) << caz.nume;
    }
    // For counts 30 | 10 + 20 = 30 on page 2, adding section 4's 21 lines would make 51, past 41.
    // So section 4 opens page 3, and page 2 (index 1) ends with section 3.
    EXPECT_EQ(ce::Paginare(randuri({30, 10, 20, 21, 10})).at(1).ultimaSectiune(), 3);
}

TEST(CertificatPages, SectionLongerThanAPageRunsOnOverTheNextPages) {
    // 100 lines of results after a short start: a page of their own, then 41, 41, 18.
    auto r = randuri({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 100});
    // Ten one-line sections fill 10 of page 1's 34 lines. Section 11's 100 lines do not fit, so
    // they open page 2 and run on in pieces of 41 and 41. The last 18 lines share page 4 with
    // sections 12 to 14.
    auto p = ce::Paginare(r);
    EXPECT_EQ(asezare(p, r), (QStringList{"1 2 3 4 5 6 7 8 9 10", "11[0+41]", "11[41+41]", "11[82+18] 12 13 14"}));
    // A first section longer than page 1 starts on page 1 all the same.
    r = randuri({40});
    // A first section is never moved off page 1: 34 of its 40 lines go there, and the last 6 lines
    // open page 2 with every other section.
    p = ce::Paginare(r);
    EXPECT_EQ(asezare(p, r), (QStringList{"1[0+34]", "1[34+6] 2 3 4 5 6 7 8 9 10 11 12 13 14"}));
}

class CertificatPrint : public CertificateTest {
protected:
    // Certificate data with sections 1 to 14 filled as sources. Section 8 is left empty to show
    // that an empty value still takes a row. Section 11 gets rezultateLinii lines "Rezultat 1",
    // "Rezultat 2", … joined by CR LF, which is how the tests push sections onto further pages.
    ce::DateCertificat date(int rezultateLinii = 1) {
        ce::DateCertificat d;
        d.surse[1] = QStringLiteral("Balanta 0-5 kg");
        d.surse[2] = QStringLiteral("Metrotest SA");
        d.surse[3] = QStringLiteral("B-77");
        d.surse[4] = QStringLiteral("Atelier mecanic");
        d.surse[5] = QStringLiteral("Comanda 3");
        d.surse[6] = QStringLiteral("1");
        d.surse[7] = QStringLiteral("Comparare directa");
        d.surse[8] = QString();
        d.surse[9] = QStringLiteral("20 grade");
        d.surse[10] = QStringLiteral("Mase etalon");
        QStringList rez;
        for (int i = 1; i <= rezultateLinii; ++i) rez << QStringLiteral("Rezultat %1").arg(i);
        d.surse[11] = rez.join(QStringLiteral("\r\n"));
        d.surse[12] = QStringLiteral("0,1 g");
        d.surse[13] = ce::TextNota;
        d.surse[14] = ce::TextInformatii;
        d.numar = QStringLiteral("12/2006");
        d.data = QDate(2006, 3, 15);
        d.verificator = QStringLiteral("Ionescu Ion");
        d.responsabil = QStringLiteral("Popescu Ana");
        d.cod = QStringLiteral("QM-7.6-04-8");
        return d;
    }
    // Sets Courier New before drawing pages first to last, then ends the document and returns what
    // the recording printer kept. endDoc must succeed, or the returned document is not the one
    // just drawn.
    const PrintedDocument& tiparire(ce::TiparireCE& t, int16_t first, int16_t last) {
        Printer().setFontName(QStringLiteral("Courier New"));
        t.Tiparire(first, last);
        EXPECT_TRUE(Printer().endDoc());
        return recorder->last();
    }
    // The vertical middle of a printed text: its top plus half its font's line height. Row
    // positions in these tests are compared as such centres, in millimetres.
    static double centru(const PrintedText* t) { return t->pos.y() + TextMetrics::lineHeight(t->font) / 2; }
};

TEST_F(CertificatPrint, OnePageCarriesTitleSectionsSignaturesAndFooter) {
    ce::TiparireCE t;
    // Pregatire returns the page count; one line of results fits on one page.
    ASSERT_EQ(t.Pregatire(date()), 1);
    const PrintedDocument& doc = tiparire(t, 1, 1);
    ASSERT_EQ(doc.pages.size(), 1u);
    const PrintedPage& p = doc.pages[0];

    const PrintedText* lab = p.find(QStringLiteral("Laborator Metrologie"));
    ASSERT_TRUE(lab);
    EXPECT_NEAR(lab->pos.x(), 31, 1e-3);
    EXPECT_NEAR(centru(lab), 22, 1e-3);
    EXPECT_TRUE(lab->font.bold);
    EXPECT_EQ(lab->font.size, 9);

    const PrintedText* titlu = p.find(QStringLiteral("CERTIFICAT DE ETALONARE"));
    ASSERT_TRUE(titlu);
    EXPECT_EQ(titlu->font.size, 12);
    EXPECT_NEAR(centru(titlu), 45, 1e-3);
    EXPECT_NEAR(titlu->pos.x() + TextMetrics::width(titlu->font, titlu->text) / 2, 101, 1e-3);
    const PrintedText* nr = p.find(QStringLiteral("Nr. 12/2006 / 15.03.2006"));
    ASSERT_TRUE(nr);
    EXPECT_NEAR(centru(nr), 50, 1e-3);

    // Labels at x 30, values at 85, the first section centred on 65 and each line 5 mm lower.
    const PrintedText* obiect = p.find(QStringLiteral("Obiect:"));
    ASSERT_TRUE(obiect);
    EXPECT_NEAR(obiect->pos.x(), 30, 1e-3);
    EXPECT_NEAR(centru(obiect), 65, 1e-3);
    EXPECT_TRUE(obiect->font.bold);
    const PrintedText* valoare = p.find(QStringLiteral("Balanta 0-5 kg"));
    ASSERT_TRUE(valoare);
    EXPECT_NEAR(valoare->pos.x(), 85, 1e-3);
    EXPECT_FALSE(valoare->font.bold);
    // Each section row is 5 mm below the one before: section 1 at 65, section 2 at 70, and so on
    // to section 6 at 90.
    EXPECT_NEAR(centru(p.find(QStringLiteral("Producator:"))), 70, 1e-3);
    // Section 6 shows the page count; an empty value still takes its line under a printed label.
    EXPECT_NEAR(centru(p.find(QStringLiteral("Numar de pagini:"))), 90, 1e-3);
    // The row at y 90 holds exactly two texts, the label and the page count. Section 8 ("Conform
    // cu:") has an empty value yet still takes the row at 100, which puts section 9 at 105.
    EXPECT_TRUE(p.at(90 - TextMetrics::lineHeight(valoare->font) / 2).size() == 2u);
    ASSERT_TRUE(p.find(QStringLiteral("Conform cu:")));
    EXPECT_NEAR(centru(p.find(QStringLiteral("Conditii de referinta:"))), 105, 1e-3);

    // The note beside its label from x 42 in four lines; the information one row below its label.
    const PrintedText* nota = p.find(QStringLiteral("Nota:"));
    ASSERT_TRUE(nota);
    const auto nota1 = p.containing(QStringLiteral("Incertitudinea atribuita"));
    ASSERT_EQ(nota1.size(), 1u);
    EXPECT_NEAR(nota1[0]->pos.x(), 42, 1e-3);
    EXPECT_NEAR(centru(nota1[0]), centru(nota), 1e-3);
    const PrintedText* info = p.find(QStringLiteral("Informatii suplimentare:"));
    ASSERT_TRUE(info);
    // The note wraps to four lines at width 80, 4 × 5 = 20 mm, so the information label sits 20 mm
    // below the note's first line.
    EXPECT_NEAR(centru(info), centru(nota) + 20, 1e-3);
    const auto info1 = p.containing(QStringLiteral("Rezultatele continute"));
    ASSERT_EQ(info1.size(), 1u);
    EXPECT_NEAR(info1[0]->pos.x(), 40, 1e-3);
    // Unlike the note, the information text starts on the row under its label and at x 40.
    EXPECT_NEAR(centru(info1[0]), centru(info) + 5, 1e-3);

    // Signatures on the only page, footer with the certificate's code and the page.
    const PrintedText* metrolog = p.find(QStringLiteral("Metrolog verificator"));
    ASSERT_TRUE(metrolog);
    EXPECT_NEAR(metrolog->pos.x(), 31, 1e-3);
    // Signature labels at 242.5 and names one row lower at 247.5, on the left at x 31 and on the
    // right at x 151. The footer code is 8 point at 262.5.
    EXPECT_NEAR(centru(metrolog), 242.5, 1e-3);
    EXPECT_NEAR(centru(p.find(QStringLiteral("Ionescu Ion"))), 247.5, 1e-3);
    EXPECT_NEAR(p.find(QStringLiteral("Responsabil tehnic"))->pos.x(), 151, 1e-3);
    EXPECT_NEAR(centru(p.find(QStringLiteral("Popescu Ana"))), 247.5, 1e-3);
    const PrintedText* cod = p.find(QStringLiteral("QM-7.6-04-8"));
    ASSERT_TRUE(cod);
    EXPECT_EQ(cod->font.size, 8);
    EXPECT_NEAR(centru(cod), 262.5, 1e-3);
    const PrintedText* pagina = p.find(QStringLiteral("Pagina: 1/1"));
    ASSERT_TRUE(pagina);
    EXPECT_NEAR(pagina->pos.x(), 171, 1e-3);
    // The frame is made of texts only: no lines or boxes are drawn.
    EXPECT_TRUE(p.lines.empty());
    EXPECT_TRUE(p.boxes.empty());
}

TEST_F(CertificatPrint, LongerCertificateSignsOnItsLastPageOnly) {
    ce::TiparireCE t;
    // 30 lines of results do not fit on page 1; page 2 opens with them.
    ASSERT_EQ(t.Pregatire(date(30)), 2);
    // Pregatire writes the page count it finds into section 6's text, which is what the first page
    // then prints.
    EXPECT_EQ(t.Texte[6], QStringLiteral("2"));
    const PrintedDocument& doc = tiparire(t, 1, 2);
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_FALSE(doc.pages[0].find(QStringLiteral("Metrolog verificator")));
    EXPECT_TRUE(doc.pages[0].find(QStringLiteral("Pagina: 1/2")));
    EXPECT_TRUE(doc.pages[0].find(QStringLiteral("2")));  // section 6 holds the new count
    const PrintedPage& p2 = doc.pages[1];
    EXPECT_TRUE(p2.find(QStringLiteral("Metrolog verificator")));
    EXPECT_TRUE(p2.find(QStringLiteral("Pagina: 2/2")));
    EXPECT_FALSE(p2.find(QStringLiteral("Laborator Metrologie")));
    // A page after the first has no laboratory heading. Its title and number move up to 15 and 20,
    // and its first section row is at 35, so result 30 lands at 35 + 29 × 5 = 180.
    EXPECT_NEAR(centru(p2.find(QStringLiteral("CERTIFICAT DE ETALONARE"))), 15, 1e-3);
    EXPECT_NEAR(centru(p2.find(QStringLiteral("Nr. 12/2006 / 15.03.2006"))), 20, 1e-3);
    const PrintedText* rezultate = p2.find(QStringLiteral("Rezultatele etalonarii:"));
    ASSERT_TRUE(rezultate);
    EXPECT_NEAR(centru(rezultate), 35, 1e-3);
    EXPECT_NEAR(centru(p2.find(QStringLiteral("Rezultat 30"))), 35 + 29 * 5, 1e-3);
}

TEST_F(CertificatPrint, EmptySignatureNamesLeaveTheirLabels) {
    ce::DateCertificat d = date();
    d.verificator.clear();
    d.responsabil.clear();
    ce::TiparireCE t;
    ASSERT_EQ(t.Pregatire(d), 1);
    const PrintedPage& p = tiparire(t, 1, 1).pages.at(0);
    EXPECT_TRUE(p.find(QStringLiteral("Metrolog verificator")));
    EXPECT_TRUE(p.find(QStringLiteral("Responsabil tehnic")));
    // With both names cleared, no text is centred within 1 mm of the names' row at 247.5.
    for (const PrintedText& x : p.texts) EXPECT_GT(std::abs(centru(&x) - 247.5), 1) << x.text.toStdString();
}

TEST_F(CertificatPrint, RangeDrawsEachPageWithTheFrameOfItsOwnNumber) {
    // Three pages: 40 lines of results, then 30 lines of uncertainty pushed past page 2.
    ce::DateCertificat d = date(40);
    QStringList inc;
    for (int i = 1; i <= 30; ++i) inc << QStringLiteral("U%1").arg(i);
    d.surse[12] = inc.join(QStringLiteral("\r\n"));
    ce::TiparireCE t;
    // Forty result lines and 30 uncertainty lines give three pages.
    ASSERT_EQ(t.Pregatire(d), 3);

    // Each call prints a separate document of one page. The frame follows the page's own number:
    // the last page has the signatures, the first has the heading, and the middle page has
    // neither.
    const PrintedDocument& doi = tiparire(t, 2, 2);
    ASSERT_EQ(doi.pages.size(), 1u);
    EXPECT_TRUE(doi.pages[0].find(QStringLiteral("Pagina: 2/3")));
    EXPECT_FALSE(doi.pages[0].find(QStringLiteral("Metrolog verificator")));  // a middle page
    EXPECT_NEAR(centru(doi.pages[0].find(QStringLiteral("Rezultatele etalonarii:"))), 35, 1e-3);

    const PrintedDocument& trei = tiparire(t, 3, 3);
    ASSERT_EQ(trei.pages.size(), 1u);
    EXPECT_TRUE(trei.pages[0].find(QStringLiteral("Pagina: 3/3")));
    EXPECT_TRUE(trei.pages[0].find(QStringLiteral("Metrolog verificator")));
    // Page 3 holds the uncertainty only, so no result line is printed on it.
    EXPECT_FALSE(trei.pages[0].find(QStringLiteral("Rezultat 1")));

    const PrintedDocument& unu = tiparire(t, 1, 1);
    ASSERT_EQ(unu.pages.size(), 1u);
    EXPECT_TRUE(unu.pages[0].find(QStringLiteral("Laborator Metrologie")));
    EXPECT_FALSE(unu.pages[0].find(QStringLiteral("Metrolog verificator")));
    // One recorded document for each of the three calls.
    EXPECT_EQ(recorder->documents().size(), 3u);
}

TEST_F(CertificatPrint, BoxPrinterAlignsLeftCentredAndRight) {
    ce::TiparireCE t;
    Printer().setFont(FontSpec{QStringLiteral("Courier New"), 9});
    // The current position is set so that the checks below can show PrintInBox restores it.
    Printer().setCurrentX(7);
    Printer().setCurrentY(8);
    const double h = TextMetrics::lineHeight(Printer().font());
    // The line step used when a box is aligned left: its three lines fall at 100, 105 and 110.
    t.PasRand = 5;
    // Align 0 starts each line at the box's left edge, x 30.
    t.PrintInBox(0, 30, 85, 100, 100, QStringLiteral("a\r\nbb\r\nccc"), 0);
    // Align 1 centres each line across the box. It places the two lines as a block around y 150:
    // the first line's top at 150 − h, the second's at 150.
    t.PrintInBox(0, 0, 200, 150, 150, QStringLiteral("sus\r\njos lung"), 1);
    // Align 2 ends the text at the right edge, 200, and centres it between 180 and 190, at 185.
    t.PrintInBox(0, 0, 200, 180, 190, QStringLiteral("dreapta"), 2);
    // An empty text and alignment code 3 both print nothing. That leaves 3 + 2 + 1 = 6 texts in
    // all.
    t.PrintInBox(0, 0, 200, 200, 200, QString(), 0);
    t.PrintInBox(0, 0, 200, 210, 210, QStringLiteral("nimic"), 3);
    EXPECT_DOUBLE_EQ(Printer().currentX(), 7);
    EXPECT_DOUBLE_EQ(Printer().currentY(), 8);
    ASSERT_TRUE(Printer().endDoc());
    const PrintedPage& p = recorder->last().pages.at(0);
    ASSERT_EQ(p.texts.size(), 6u);
    EXPECT_NEAR(centru(p.find(QStringLiteral("a"))), 100, 1e-3);
    EXPECT_NEAR(centru(p.find(QStringLiteral("bb"))), 105, 1e-3);
    EXPECT_NEAR(centru(p.find(QStringLiteral("ccc"))), 110, 1e-3);
    EXPECT_NEAR(p.find(QStringLiteral("ccc"))->pos.x(), 30, 1e-3);
    // Centred as a block on y 150, one line above and one below, each across the box.
    const PrintedText* sus = p.find(QStringLiteral("sus"));
    const PrintedText* jos = p.find(QStringLiteral("jos lung"));
    EXPECT_NEAR(sus->pos.y(), 150 - h, 1e-3);
    EXPECT_NEAR(jos->pos.y(), 150, 1e-3);
    EXPECT_NEAR(sus->pos.x() + TextMetrics::width(sus->font, sus->text) / 2, 100, 1e-3);
    EXPECT_NEAR(jos->pos.x() + TextMetrics::width(jos->font, jos->text) / 2, 100, 1e-3);
    const PrintedText* dreapta = p.find(QStringLiteral("dreapta"));
    EXPECT_NEAR(dreapta->pos.x() + TextMetrics::width(dreapta->font, dreapta->text), 200, 1e-3);
    EXPECT_NEAR(centru(dreapta), 185, 1e-3);
}
