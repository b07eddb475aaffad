#include "card/fisaprint.h"

#include <algorithm>

#include "platform/printer/printer.h"
#include "shell/globals.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printprimitives.h"
#include "shell/printing/printprotocol.h"
#include "shell/printing/printstate.h"

namespace fisa {

namespace {

enum Aliniere : int16_t { Stanga = 0, Centru = 1, Dreapta = 2 };

constexpr float kRand = 5;  // every table row is 5 mm high
const FontSpec kValoare{QStringLiteral("Courier New"), 8};

// One text in the box left-right x top-bottom, in the weight and size given:
// the position is moved to the box's corner and the box is taken from there.
// A text too long for its box is broken into lines there, or printed
// smaller, and never leaves it.
void text(PrinterObject& printer, bool bold, float size, float left, float right, float top, float bottom,
          const QString& t, int16_t aliniere) {
    printer.setFontBold(bold);
    printer.setFontSize(size);
    SetPrintPos(left, top, printer);
    const auto x = static_cast<float>(printer.currentX());
    const auto y = static_cast<float>(printer.currentY());
    PrintInBoxPotrivit(0, x, x + (right - left), y, y + (bottom - top), t, aliniere);
}

// The cells of a verification row (date, laboratory, result, number) and of
// a repair row (date, defect, repairer): the grid column and the box's x.
struct Celula {
    int coloana;
    float left, right;
};
const Celula kVerificare[] = {{1, 156, 176}, {3, 176, 206}, {2, 206, 231}, {0, 231, 266}};
const Celula kReparatie[] = {{0, 16, 36}, {1, 36, 86}, {2, 91, 126}};

// How many 5 mm rows a row's texts need, at most `maxim`.
template <size_t N>
int randuriNecesare(const QStringList& rand, const Celula (&celule)[N], int maxim) {
    for (int n = 1; n < maxim; ++n) {
        bool incap = true;
        for (const Celula& c : celule)
            incap = incap && PotrivireText(rand.value(c.coloana), kValoare, c.right - c.left, kRand * n).intreg;
        if (incap) return n;
    }
    return maxim;
}

template <size_t N>
std::vector<std::vector<RandPagina>> pagini(const QVector<QStringList>& randuri, const Celula (&celule)[N], int peTabel) {
    std::vector<std::vector<RandPagina>> out;
    int folosite = peTabel;
    for (int r = 1; r <= randuri.size(); ++r) {
        const int n = randuriNecesare(randuri[r - 1], celule, peTabel);
        if (folosite + n > peTabel) {
            out.emplace_back();
            folosite = 0;
        }
        out.back().push_back({r, n});
        folosite += n;
    }
    return out;
}

// The rows of a table on a page, each at its row position: the texts in
// their boxes, and the rules between rows (none inside a row of several).
template <size_t N>
void randuriTabel(PrinterObject& printer, const QVector<QStringList>& grila, const std::vector<RandPagina>& randuri,
                  const Celula (&celule)[N], float sus, int peTabel, float stinga, float dreapta) {
    std::vector<bool> regula(static_cast<size_t>(peTabel), true);  // the rule under row position k (from 0)
    int k = 0;
    for (const RandPagina& r : randuri) {
        const float y = sus + kRand * static_cast<float>(k);
        for (const Celula& c : celule)
            text(printer, false, 8, c.left, c.right, y, y + kRand * static_cast<float>(r.randuri),
                 grila.value(r.rand - 1).value(c.coloana), Centru);
        for (int i = 0; i + 1 < r.randuri; ++i) regula[static_cast<size_t>(k + i)] = false;
        k += r.randuri;
    }
    // The last row's rule is the panel's frame or the end of the table.
    for (int i = 0; i + 1 < peTabel; ++i)
        if (regula[static_cast<size_t>(i)]) printer.line(stinga, sus + kRand * (i + 1), dreapta, sus + kRand * (i + 1));
}

void reguliStanga(PrinterObject& printer) {
    printer.box(16, 20, 126, 190);   // left panel frame
    printer.box(156, 20, 266, 190);  // right panel frame
    printer.box(16, 20, 126, 40);    // title block
    printer.box(16, 40, 126, 45);    // "Caracteristici" row
    printer.box(16, 20, 66, 45);     // title cell
    printer.box(16, 45, 126, 90);    // identification items
    printer.box(16, 90, 126, 100);   // period title
    printer.box(16, 100, 126, 110);  // interval row
    printer.box(16, 100, 66, 110);   // official-list interval cell
    printer.box(16, 110, 126, 120);  // place-of-use header row
    printer.box(16, 110, 66, 125);   // place-of-use column
    printer.box(66, 110, 101, 125);  // date column
    printer.box(66, 110, 101, 115);  // date caption
    printer.box(66, 115, 84, 125);   // entry-date column
    printer.box(16, 120, 126, 125);  // place-of-use value row
    printer.box(16, 125, 126, 135);  // repairs title
    printer.line(16, 140, 126, 140);  // the repairs' caption row; the rows' rules go with the rows
    printer.line(36, 135, 36, 190);  // date / defect
    printer.line(91, 135, 91, 190);  // defect / repairer
}

void texteStanga(PrinterObject& printer, const std::array<QString, 14>& e) {
    const QString cod = CoduriDocumente[0];
    text(printer, false, 8, 86, 124, 15, 20, QStringLiteral("Anexa 1; pag. 1/2"), Dreapta);
    text(printer, true, 12, 16, 66, 20, 30, QStringLiteral("FISA DE EVIDENTA"), Centru);
    text(printer, true, 8, 16, 66, 30, 35, QStringLiteral("a dispozitivului de"), Centru);
    text(printer, true, 8, 16, 66, 35, 40, QStringLiteral("masurare-monitorizare"), Centru);
    text(printer, true, 8, 16, 66, 40, 45, QStringLiteral("Caracteristici"), Centru);
    text(printer, true, 8, 66, 126, 40, 45, QStringLiteral("Nr. inventar ........"), Centru);
    text(printer, true, 12, 16, 126, 90, 100, QStringLiteral("PERIOADA DE VERIFICARE / ETALONARE"), Centru);
    text(printer, true, 8, 16, 66, 100, 110, QStringLiteral("Lista oficiala: ") + e[13], Centru);
    text(printer, true, 8, 66, 126, 100, 110, QStringLiteral("Interna: ") + e[5], Centru);
    text(printer, true, 8, 16, 66, 110, 120, QStringLiteral("Locul de utilizare"), Centru);
    text(printer, true, 8, 66, 101, 110, 115, QStringLiteral("Data"), Centru);
    text(printer, true, 8, 66, 84, 115, 120, QStringLiteral("Intrarii"), Centru);
    text(printer, true, 8, 84, 101, 115, 120, QStringLiteral("Iesirii"), Centru);
    text(printer, true, 8, 101, 126, 110, 120, QStringLiteral("Starea"), Centru);
    text(printer, true, 12, 16, 126, 125, 135, QStringLiteral("REPARATII"), Centru);
    text(printer, true, 8, 16, 36, 135, 140, QStringLiteral("Data"), Centru);
    text(printer, true, 8, 36, 91, 135, 140, QStringLiteral("Defectul si reparatii efectuate"), Centru);
    text(printer, true, 8, 91, 126, 135, 140, QStringLiteral("Executant"), Centru);
    text(printer, false, 8, 16, 126, 190, 195, cod, Stanga);
    text(printer, true, 12, 66, 126, 30, 40, QStringLiteral("Nr. fisei: ") + e[9], Centru);
    text(printer, false, 8, 21, 126, 50, 55, QStringLiteral("1. Denumirea aparatului: ") + e[0], Stanga);
    text(printer, false, 8, 21, 126, 55, 60, QStringLiteral("2. Nr. serie si anul fabricatiei: ") + e[1], Stanga);
    text(printer, false, 8, 21, 126, 60, 65, QStringLiteral("3. Firma constructoare: ") + e[8], Stanga);
    text(printer, false, 8, 21, 126, 65, 70,
         QStringLiteral("4. Tipul: ") + e[12] + QStringLiteral("   5. Clasa de precizie: ") + e[7], Stanga);
    text(printer, false, 8, 21, 126, 70, 75, QStringLiteral("6. Interval de masurare: ") + e[2], Stanga);
    text(printer, false, 8, 21, 126, 75, 80, QStringLiteral("7. Data inregistrarii: ") + e[10], Stanga);
    text(printer, false, 8, 36, 126, 80, 85, QStringLiteral("Domeniul: ") + e[6], Stanga);
    text(printer, false, 8, 16, 66, 120, 125, e[4], Centru);
    text(printer, false, 8, 101, 126, 120, 125, e[11], Centru);
}

void reguliDreapta(PrinterObject& printer) {
    printer.box(156, 20, 266, 30);  // title
    printer.box(156, 30, 266, 45);  // column captions
    printer.line(156, 180, 266, 180);  // the table's end; the rows' rules go with the rows
    printer.line(176, 30, 176, 180);  // date / laboratory
    printer.line(206, 30, 206, 180);  // laboratory / result
    printer.line(231, 30, 231, 180);  // result / sign
}

void texteDreapta(PrinterObject& printer) {
    const QString crlf = QStringLiteral("\r\n");
    text(printer, false, 8, 226, 264, 15, 20, QStringLiteral("Anexa 1; pag. 2/2"), Dreapta);
    text(printer, true, 12, 156, 266, 20, 30, QStringLiteral("VERIFICARI / ETALONARI EXTERNE SI INTERNE"), Centru);
    text(printer, true, 8, 156, 176, 30, 45, QStringLiteral("Data"), Centru);
    text(printer, true, 8, 176, 206, 30, 45, QStringLiteral("Laboratorul"), Centru);
    text(printer, true, 8, 206, 231, 30, 45,
         QStringLiteral("Rezultatul") + crlf + QStringLiteral("verificarii/") + crlf + QStringLiteral("etalonarii"),
         Centru);
    text(printer, true, 8, 231, 266, 30, 45,
         QStringLiteral("Semn verificator,") + crlf + QStringLiteral("buletin de") + crlf +
             QStringLiteral("verificare / CE"),
         Centru);
    text(printer, false, 8, 156, 266, 190, 195, CoduriDocumente[0], Stanga);
}

}  // namespace

std::vector<PaginaFisa> AsezareFisa(const DateFisa& date) {
    const auto verificari = pagini(date.verificari, kVerificare, VerificariPePagina);
    const auto reparatii = pagini(date.reparatii, kReparatie, ReparatiiPePagina);
    std::vector<PaginaFisa> out(std::max<size_t>({1, verificari.size(), reparatii.size()}));
    for (size_t i = 0; i < verificari.size(); ++i) out[i].verificari = verificari[i];
    for (size_t i = 0; i < reparatii.size(); ++i) out[i].reparatii = reparatii[i];
    return out;
}

void DesenarePagina(PrinterObject& printer, const DateFisa& date, const PaginaFisa& pagina, int p, int N) {
    reguliStanga(printer);
    texteStanga(printer, date.etichete);
    randuriTabel(printer, date.reparatii, pagina.reparatii, kReparatie, 140, ReparatiiPePagina, 16, 126);
    reguliDreapta(printer);
    texteDreapta(printer);
    randuriTabel(printer, date.verificari, pagina.verificari, kVerificare, 45, VerificariPePagina, 156, 266);
    text(printer, false, 6, 5, 265, 5, 10,
         QStringLiteral("Pagina: ") + QString::number(p) + QStringLiteral("/") + QString::number(N), Stanga);
}

void TiparireFisa(const DateFisa& date) {
    // 1. The card prints no header lines; it is a landscape document.
    AntetTiparire[0].clear();
    AsezarePagina = 2;
    // 2. and 3.
    frmPrinter::Show();
    if (NumeImprimanta.isEmpty()) return;
    if (!Module4::SelectareImprimanta()) return;
    PrinterObject& printer = Printer();
    // 9., however the printout ends: the settings and the printer given back.
    const Module4::ImprimantaRestaurata restaurare;
    // 4.
    printer.setFont(FontSpec{QStringLiteral("Courier New"), 10});
    printer.setOrientation(AsezarePagina != 0 ? vb::vbPRORLandscape : vb::vbPRORPortrait);
    SetPrintPos(0, 0, printer);
    // 5. and 6.
    const std::vector<PaginaFisa> plan = AsezareFisa(date);
    const int N = static_cast<int>(plan.size());
    NumarPagini = static_cast<int16_t>(std::min(N, 32767));
    PaginiTiparire = {1, NumarPagini};
    TiparireConfirmata = 0;
    frmPrint::Show();
    if (TiparireConfirmata == 0) return;
    // 7. and 8.
    printer.setFillStyle(vb::vbFSTransparent);
    const int first = std::max<int>(PaginiTiparire[0], 1);
    const int last = std::min<int>(PaginiTiparire[1], NumarPagini);
    for (int p = first; p <= last; ++p) {
        DesenarePagina(printer, date, plan[static_cast<size_t>(p - 1)], p, N);
        if (p < last) printer.newPage();
    }
    // 9.
    printer.endDoc();
}

}  // namespace fisa
