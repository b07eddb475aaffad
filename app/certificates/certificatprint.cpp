/*
 * Lays out and prints a calibration certificate. Pregatire must run first: it wraps each section's
 * text to its width, splits the sections over pages, and sets Texte, RanduriSectiune, Pagini and
 * NumarPaginiCE, which Tiparire then reads. Each page gets a header (title and footer, plus
 * signatures on the last page, or on page 1 when it is the only one), followed by its pieces of
 * sections. The headers set PasRand, which then spaces every line that follows. PrintInBox puts
 * the printer's current position back after each call.
 */
#include "certificates/certificatprint.h"

#include <QStringList>

#include <algorithm>

#include "platform/printer/printer.h"
#include "platform/runtime/basic.h"
#include "shell/printing/printprimitives.h"
#include "shell/printing/printprotocol.h"

namespace ce {

namespace {

// The left margin passed to every header, signature and footer call.
constexpr int kMargine = 30;
// Lines of section text a page holds: page 1 has fewer because of its taller header.
constexpr int kBugetPagina1 = 34;
constexpr int kBugetPagina = 41;
constexpr float kSubsol = 260;  // the footer's top

// Pages count from 1, so buget(1) is 34 and any later page is 41.
int buget(std::size_t pagina) { return pagina == 1 ? kBugetPagina1 : kBugetPagina; }

const QString kCrLf = QStringLiteral("\r\n");

struct Sectiune {
    const char* eticheta;
    int latime;
};
// Entry 0 is a placeholder so that a section number indexes the table directly; the width is the
// line length in characters given to ImpartireRanduri.
const Sectiune kSectiuni[Sectiuni + 1] = {
    {"", 0},
    {"Obiect:", 60},
    {"Producator:", 60},
    {"Serie / numar:", 60},
    {"Beneficiar:", 60},
    {"Comanda:", 60},
    {"Numar de pagini:", 60},
    {"Metoda de etalonare:", 60},
    {"Conform cu:", 60},
    {"Conditii de referinta:", 60},
    {"Etaloane utilizate:", 60},
    {"Rezultatele etalonarii:", 60},
    {"Incertitudinea de masurare:", 60},
    {"Nota:", 80},
    {"Informatii suplimentare:", 80},
};

// Sets the size and the weight together, so no earlier bold setting carries over.
void font(double size, bool bold) {
    Printer().setFontSize(size);
    Printer().setFontBold(bold);
}

}  // namespace

const QString TextNota = QStringLiteral(
    "Incertitudinea atribuita este incertitudinea extinsa obtinuta prin multiplicarea incertitudinii standard cu "
    "factorul de extindere K=2 si a fost estimata in conformitate cu standardul SR ENV 3005:2003. Valoarea "
    "masurandului se afla in intervalul de valori desemnat cu o probabilitate de 95%.");
const QString TextInformatii = QStringLiteral(
    "Rezultatele continute de prezentul certificat se refera la momentul si conditiile in care s-a realizat "
    "etalonarea. Laboratorul emitent nu este responsabil de prejudiciile care pot apare prin utilizarea inadecvata "
    "a elementelor etalonate.");

QString EtichetaSectiune(int k) {
    // Any number outside 1..Sectiuni gives an empty label.
    return k >= 1 && k <= Sectiuni ? QString::fromLatin1(kSectiuni[k].eticheta) : QString();
}

// Returns 0 outside the range, which ImpartireRanduri treats as "do not wrap".
int LatimeSectiune(int k) { return k >= 1 && k <= Sectiuni ? kSectiuni[k].latime : 0; }

QString ImpartireRanduri(QString& text, int width, int16_t* salturi) {
    // Positions count from 1, as the walk is told; a width below 2 could
    // never be reached by a line and leaves the text as it is.
    if (width >= 2) {
        // Counted up to and including the current character; a CR resets it.
        int numar = 0;   // characters taken on the current line
        int blanc = 0;   // position of its last blank, 0 for none
        int i = 1;
        while (i <= text.size()) {
            const QChar ch = text.at(i - 1);
            ++numar;
            if (ch == u' ') blanc = i;
            if (ch == u'\r') {
                blanc = 0;
                numar = 0;
                ++i;
                continue;
            }
            if (numar >= width) {
                if (blanc > 1) {
                    // Breaks at the last blank by replacing it with CR LF. For example, with width
                    // 5, "ab cd ef" reaches 5 at 'd' with the blank at 3 and becomes "ab\r\ncd
                    // ef"; i becomes 5, the 'c'.
                    text.replace(blanc - 1, 1, kCrLf);
                    i = blanc + 2;  // the character after the pair
                } else {
                    // With no usable blank, the break goes before the current character, so a
                    // forced line holds width-1 characters: with width 3, "abcd" becomes
                    // "ab\r\ncd".
                    text.insert(i - 1, kCrLf);
                    i += 2;         // the same character, first of the new line
                }
                blanc = 0;
                numar = 0;
                continue;
            }
            ++i;
        }
    }
    // The number of line breaks, which is one less than the number of lines.
    if (salturi) *salturi = static_cast<int16_t>(text.count(QLatin1Char('\r')));
    return text;
}

// Returns the highest section number on the page, or 0 for a page with no pieces.
int PaginaCE::ultimaSectiune() const {
    int k = 0;
    for (const Bucata& b : bucati) k = std::max(k, b.sectiune);
    return k;
}

std::vector<PaginaCE> Paginare(const std::array<int16_t, Sectiuni + 1>& randuri) {
    std::vector<PaginaCE> pagini(1);
    int folosite = 0;  // lines taken on the last page
    for (int k = 1; k <= Sectiuni; ++k) {
        // An empty section still takes one line.
        const int n = std::max<int>(randuri[static_cast<std::size_t>(k)], 1);
        if (folosite + n <= buget(pagini.size())) {
            pagini.back().bucati.push_back({k, 0, n});
            folosite += n;
            continue;
        }
        // Checks the next page's budget, not the current one's. A section that fits there moves
        // whole rather than being split: 30 lines used plus 10 more on page 1 puts those 10 at the
        // top of page 2.
        if (folosite > 0 && n <= buget(pagini.size() + 1)) {
            // Opens the next page whole.
            pagini.emplace_back();
            pagini.back().bucati.push_back({k, 0, n});
            folosite = n;
            continue;
        }
        // Longer than a whole page (or the first section of page 1 longer
        // than page 1): it starts on a page of its own and runs on over the
        // next pages, as many lines on each as the page holds.
        if (folosite > 0) {
            pagini.emplace_back();
            folosite = 0;
        }
        // Splitting example: 50 lines after 30 used on page 1 gives 41 lines on page 2 and 9 on
        // page 3. A 40-line first section gives 34 lines on page 1 and 6 on page 2.
        int prima = 0;
        while (prima < n) {
            if (folosite >= buget(pagini.size())) {
                pagini.emplace_back();
                folosite = 0;
            }
            // Takes whatever room the page has left, or the rest of the section if that is less.
            const int luate = std::min(n - prima, buget(pagini.size()) - folosite);
            pagini.back().bucati.push_back({k, prima, luate});
            prima += luate;
            folosite += luate;
        }
    }
    return pagini;
}

int16_t TiparireCE::Pregatire(const DateCertificat& date) {
    Date = date;
    PaginaCurenta = 1;
    for (int k = 1; k <= Sectiuni; ++k) {
        const auto i = static_cast<std::size_t>(k);
        QString text = date.surse[i];
        // Wraps a copy, so date.surse stays as it was.
        Texte[i] = ImpartireRanduri(text, LatimeSectiune(k), &SalturiRand[i]);
        RanduriSectiune[i] = static_cast<int16_t>(SalturiRand[i] + 1);
    }
    Pagini = Paginare(RanduriSectiune);
    NumarPaginiCE = static_cast<int16_t>(Pagini.size());
    // Section 6 shows this print's page count; its lines stay those counted above.
    Texte[6] = QString::number(NumarPaginiCE);
    return NumarPaginiCE;
}

// The range is clamped to 1..NumarPaginiCE, so a range outside it prints nothing.
void TiparireCE::Tiparire(int16_t first, int16_t last) {
    first = std::max<int16_t>(first, 1);
    last = std::min<int16_t>(last, NumarPaginiCE);
    for (int16_t p = first; p <= last; ++p) {
        if (p > first) Printer().newPage();
        PaginaCurenta = p;
        if (p == 1) {
            AntetPagina1(kMargine, 7, 1);
            // The header sets PasRand to 5 before this line, so text starts at y 65 on page 1 and
            // at y 35 on other pages.
            PozitieY = (7 + 6) * PasRand;
        } else {
            if (p == NumarPaginiCE) AntetPaginaFinala(kMargine, 1, p);
            else AntetPaginaIntermediara(kMargine, 1, p);
            PozitieY = (1 + 6) * PasRand;
        }
        for (const Bucata& b : Pagini[static_cast<std::size_t>(p - 1)].bucati) tiparireBucata(b);
    }
}

void TiparireCE::tiparireBucata(const Bucata& b) {
    const auto k = static_cast<std::size_t>(b.sectiune);
    // Texte holds wrapped text, so splitting on CR LF gives back exactly the lines that Paginare
    // counted.
    const QStringList linii = Texte[k].split(kCrLf);
    const QString valoare = linii.mid(b.primaLinie, b.linii).join(kCrLf);
    // Only the first piece of a section carries its label, so later pieces continue without one.
    if (b.primaLinie == 0) {
        SetPrintPos(0, 0, Printer());
        font(9, true);
        PrintInBox(0, 30, 85, PozitieY, PozitieY, EtichetaSectiune(b.sectiune), 0);
    }
    float x1 = 85;
    // Nota and Informatii suplimentare use a wider value column; Informatii's value starts one row
    // under its label.
    if (b.sectiune == 13) {
        x1 = 42;
    } else if (b.sectiune == 14) {
        x1 = 40;
        if (b.primaLinie == 0) PozitieY += PasRand;
    }
    SetPrintPos(0, 0, Printer());
    font(9, false);
    PrintInBox(0, x1, 200, PozitieY, PozitieY, valoare, 0);
    PozitieY += static_cast<float>(b.linii) * PasRand;
}

void TiparireCE::titlu(float rand) {
    SetPrintPos(1, 10, Printer());
    font(12, true);
    PrintInBox(0, 1, 201, 10 + rand * 5, 10 + rand * 5, QStringLiteral("CERTIFICAT DE ETALONARE"), 1);
    font(8, true);
    const QString linie = QStringLiteral("Nr. ") + Date.numar + QStringLiteral(" / ") + Basic::shortDate(Date.data);
    PrintInBox(0, 1, 201, 10 + (rand + 1) * 5, 10 + (rand + 1) * 5, linie, 1);
}

// A name under its signature label, kept to its column (the verifier's ends
// where the technical manager's begins, that one at the sheet's edge): one
// line as it is when it fits, otherwise broken into lines PasRand apart in
// the room down to the footer, or smaller.
void TiparireCE::nume(float x1, float x2, const QString& text) {
    PrinterObject& p = Printer();
    const double h = TextMetrics::lineHeight(p.font());
    // The available height runs from the name's first line down to just above the footer at
    // kSubsol, and lines are spaced PasRand apart.
    const TextPotrivit t = PotrivireText(text, p.font(), x2 - x1, kSubsol - 1 - (245 + PasRand / 2 - h / 2), PasRand);
    const double marime = p.fontSize();
    // The fitted size applies only to this one print; the caller's size is restored afterwards.
    p.setFontSize(t.marime);
    PrintInBox(0, x1, x2, 245, 245 + PasRand, t.text, 0);
    p.setFontSize(marime);
}

void TiparireCE::semnaturi(int16_t m) {
    // The manager's column ends at 201+m (231 for margin 30), or at the sheet's width if that is
    // smaller.
    const auto margine = static_cast<float>(std::min<double>(1 + m + 200, Printer().scaleWidth()));
    SetPrintPos(1, 240, Printer());
    font(9, false);
    PrintInBox(0, 1 + m, 1 + m + 200, 240, 240 + PasRand, QStringLiteral("Metrolog verificator"), 0);
    nume(1 + m, 1 + m + 120 - 1, Date.verificator);
    SetPrintPos(1, 245, Printer());
    PrintInBox(0, 1 + m + 120, 1 + m + 200, 240, 240 + PasRand, QStringLiteral("Responsabil tehnic"), 0);
    nume(1 + m + 120, margine, Date.responsabil);
}

void TiparireCE::subsol(int16_t m, int16_t pagina) {
    SetPrintPos(1, 260, Printer());
    font(8, false);
    // The document code keeps left of the page counter.
    const TextPotrivit cod = PotrivireText(Date.cod, Printer().font(), 140 - 1, 5);
    Printer().setFontSize(cod.marime);
    PrintInBox(0, 1 + m, 1 + m + 200, 260, 265, cod.text, 0);
    // Sets the size back to 8, because fitting the code may have shrunk the font.
    Printer().setFontSize(8);
    PrintInBox(0, 1 + m + 140, 1 + m + 200, 260, 265,
               QStringLiteral("Pagina: %1/%2").arg(pagina).arg(NumarPaginiCE), 0);
}

void TiparireCE::AntetPagina1(int16_t margine, float rand, int16_t pagina) {
    PasRand = 3;
    SetPrintPos(1, 10, Printer());
    font(9, true);
    PrintInBox(0, 1 + margine, 1 + margine + 40, 22, 22, QStringLiteral("Laborator Metrologie"), 0);
    PasRand = 5;
    titlu(rand);
    if (NumarPaginiCE == 1) semnaturi(margine);
    subsol(margine, pagina);
}

void TiparireCE::AntetPaginaIntermediara(int16_t margine, float rand, int16_t pagina) {
    PasRand = 5;
    titlu(rand);
    subsol(margine, pagina);
}

void TiparireCE::AntetPaginaFinala(int16_t margine, float rand, int16_t pagina) {
    PasRand = 5;
    titlu(rand);
    semnaturi(margine);
    subsol(margine, pagina);
}

// Alignment 0 prints left-aligned with lines PasRand apart, vertically centred on the first line.
// Alignment 1 centres each line and spreads the block's height over its lines. Alignment 2
// right-aligns the whole text at x2 in one print. Any other value prints nothing.
void TiparireCE::PrintInBox(float indent, float x1, float x2, float y1, float y2, const QString& text, int16_t align) {
    PrinterObject& p = Printer();
    const double x0 = p.currentX();
    const double y0 = p.currentY();
    const QStringList linii = text.split(kCrLf);
    const auto n = static_cast<float>(text.count(QLatin1Char('\r')));
    const auto H = static_cast<float>(p.textHeight(text));
    const auto W = static_cast<float>(p.textWidth(text));
    const float mijloc = y1 + (y2 - y1) / 2;
    auto scrie = [&p](double x, double y, const QString& t) {
        if (t.isEmpty()) return;
        SetPrintPos(static_cast<float>(x), static_cast<float>(y), p);
        p.print(t);
    };
    switch (align) {
    case 0: {
        const auto H0 = static_cast<float>(p.textHeight(linii.value(0)));
        for (int j = 0; j < linii.size(); ++j)
            scrie(x1 + indent, mijloc - H0 / 2 + static_cast<float>(j) * PasRand, linii[j]);
        break;
    }
    case 1:
        for (int j = 0; j < linii.size(); ++j)
            scrie(x1 + (x2 - x1) / 2 - static_cast<float>(p.textWidth(linii[j])) / 2,
                  mijloc - H / 2 + H * static_cast<float>(j) / (n + 1), linii[j]);
        break;
    case 2:
        scrie(x2 - W, mijloc - H / 2, text);
        break;
    default:
        break;
    }
    p.setCurrentX(x0);
    p.setCurrentY(y0);
}

}  // namespace ce
