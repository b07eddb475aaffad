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

// One text in the box left-right x top-bottom, in the weight and size given:
// the position is moved to the box's corner and the box is taken from there.
void text(PrinterObject& printer, bool bold, float size, float left, float right, float top, float bottom,
          const QString& t, int16_t aliniere) {
    printer.setFontBold(bold);
    printer.setFontSize(size);
    SetPrintPos(left, top, printer);
    const auto x = static_cast<float>(printer.currentX());
    const auto y = static_cast<float>(printer.currentY());
    PrintInBox(0, x, x + (right - left), y, y + (bottom - top), t, aliniere);
}

QString celula(const QVector<QStringList>& randuri, int rand, int coloana) {
    return randuri.value(rand - 1).value(coloana);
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
    for (int y = 140; y <= 185; y += 5) printer.line(16, y, 126, y);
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
    for (int y = 50; y <= 180; y += 5) printer.line(156, y, 266, y);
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

int NumarPaginiFisa(int verificari, int reparatii) {
    const int v = (std::max(verificari, 0) + VerificariPePagina - 1) / VerificariPePagina;
    const int r = (std::max(reparatii, 0) + ReparatiiPePagina - 1) / ReparatiiPePagina;
    return std::max({1, v, r});
}

void DesenarePagina(PrinterObject& printer, const DateFisa& date, int p, int N, int& urmatoareaVerificare,
                    int& urmatoareaReparatie) {
    const auto V = static_cast<int>(date.verificari.size());
    const auto R = static_cast<int>(date.reparatii.size());

    reguliStanga(printer);
    texteStanga(printer, date.etichete);

    if (urmatoareaReparatie <= R) {
        for (int k = 1; urmatoareaReparatie <= R && urmatoareaReparatie <= p * ReparatiiPePagina; ++k) {
            const float y = 140 + kRand * static_cast<float>(k - 1);
            const int r = urmatoareaReparatie;
            text(printer, false, 8, 16, 36, y, y + kRand, celula(date.reparatii, r, 0), Centru);
            text(printer, false, 8, 36, 86, y, y + kRand, celula(date.reparatii, r, 1), Centru);
            text(printer, false, 8, 91, 126, y, y + kRand, celula(date.reparatii, r, 2), Centru);
            ++urmatoareaReparatie;
        }
    }

    reguliDreapta(printer);
    texteDreapta(printer);

    if (urmatoareaVerificare <= V) {
        for (int k = 1; urmatoareaVerificare <= V && urmatoareaVerificare <= p * VerificariPePagina; ++k) {
            const float y = 45 + kRand * static_cast<float>(k - 1);
            const int r = urmatoareaVerificare;
            text(printer, false, 8, 156, 176, y, y + kRand, celula(date.verificari, r, 1), Centru);
            text(printer, false, 8, 176, 206, y, y + kRand, celula(date.verificari, r, 3), Centru);
            text(printer, false, 8, 206, 231, y, y + kRand, celula(date.verificari, r, 2), Centru);
            text(printer, false, 8, 231, 266, y, y + kRand, celula(date.verificari, r, 0), Centru);
            ++urmatoareaVerificare;
        }
    }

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
    const int N = NumarPaginiFisa(static_cast<int>(date.verificari.size()), static_cast<int>(date.reparatii.size()));
    NumarPagini = static_cast<int16_t>(std::min(N, 32767));
    PaginiTiparire = {1, NumarPagini};
    TiparireConfirmata = 0;
    frmPrint::Show();
    if (TiparireConfirmata == 0) return;
    // 7. and 8.
    printer.setFillStyle(vb::vbFSTransparent);
    const int first = std::max<int>(PaginiTiparire[0], 1);
    const int last = std::min<int>(PaginiTiparire[1], NumarPagini);
    int urmV = (first - 1) * VerificariPePagina + 1;
    int urmR = (first - 1) * ReparatiiPePagina + 1;
    for (int p = first; p <= last; ++p) {
        DesenarePagina(printer, date, p, N, urmV, urmR);
        if (p < last) printer.newPage();
    }
    // 9.
    printer.endDoc();
}

}  // namespace fisa
