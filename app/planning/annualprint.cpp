#include "planning/annualprint.h"

#include <algorithm>

#include "platform/grid/flexgrid.h"
#include "platform/printer/printer.h"
#include "platform/runtime/basic.h"
#include "platform/ui/msgbox.h"
#include "register/registerquery.h"
#include "shell/globals.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printprotocol.h"
#include "shell/printing/printstate.h"

namespace planAnual {

namespace {
constexpr double X0 = 2;
}

QStringList AntetRaport(const QString& numeUnitate, const QString& an) {
    return {numeUnitate, QString(),
            QStringLiteral("Program anual de etalonari/verificari/reparatii anul ") + an + QString(48, QLatin1Char(' ')) +
                QStringLiteral("Aprobat DIRECTOR"),
            QString(), QStringLiteral("P - programat; R - realizat")};
}

QStringList SemnaturiRaport() {
    return {QStringLiteral("Seful compartimentului") + QString(83, QLatin1Char(' ')) + QStringLiteral("Responsabil AMC"),
            QStringLiteral("care detine mijloacele de masurare")};
}

AsezareRaport Asezare(const FlexGrid& grid, PrinterObject& printer, double latimeUtila) {
    AsezareRaport a;
    a.H = static_cast<double>(Basic::roundToInteger(printer.textHeight(QStringLiteral("XX"))));
    const int C = grid.Cols(), R = grid.Rows();
    const auto text = [&](int r, int c) {
        const QString t = grid.TextMatrix(r, c);
        return (c == 0 && r >= 2) ? registru::extrageA(t) : t;
    };
    const double h = printer.textWidth(QStringLiteral("H"));
    for (int c = 0; c < C; ++c) {
        double w = 0;
        for (int r = 0; r < R; ++r) w = std::max(w, printer.textWidth(text(r, c)));
        w += h;
        a.latimi.push_back(w);
        a.total += w;
        if (a.total > latimeUtila) {
            a.preaLat = true;
            return a;
        }
    }
    const auto rand = [&](int r) {
        QStringList out;
        for (int c = 0; c < C; ++c) out << text(r, c);
        return out;
    };
    std::vector<QStringList> antet;
    for (int r = 0; r < std::min(R, 2); ++r) antet.push_back(rand(r));
    a.pagini.push_back(antet);
    for (int r = 2; r < R; ++r) {
        if (static_cast<int>(a.pagini.back().size()) >= 2 + kRanduriDatePePagina) a.pagini.push_back(antet);
        a.pagini.back().push_back(rand(r));
    }
    return a;
}

void DesenarePagina(PrinterObject& printer, const AsezareRaport& a, int p, const QStringList& antet,
                    const QStringList& semnaturi) {
    const double H = a.H, Y0 = 7 * H;
    const auto text = [&](double x, double y, const QString& t) {
        printer.setCurrentX(x);
        printer.setCurrentY(y);
        printer.print(t);
    };
    for (int i = 0; i < antet.size(); ++i) text(X0, (i + 1) * H, antet[i]);
    const std::vector<QStringList>& randuri = a.pagini[static_cast<size_t>(p - 1)];
    const int ultim = static_cast<int>(randuri.size()) - 1;
    for (int v = 0; v <= ultim; ++v) {
        double x = X0;
        for (size_t c = 0; c < a.latimi.size(); ++c) {
            const QString t = randuri[static_cast<size_t>(v)].value(static_cast<int>(c));
            if (!t.isEmpty()) text(x, Y0 + v * H, t);
            x += a.latimi[c];
        }
    }
    text(X0, Y0 + 51 * H, semnaturi.value(0));
    text(X0, Y0 + 52 * H, semnaturi.value(1));
    text(X0, Y0 + 54 * H,
         QStringLiteral("Pagina %1/%2").arg(p).arg(static_cast<int>(a.pagini.size())));
    for (int v = 0; v <= ultim + 1; ++v) printer.line(X0 - 1, Y0 + v * H, X0 - 1 + a.total, Y0 + v * H);
    double x = X0 - 1;
    for (double w : a.latimi) {
        printer.line(x, Y0, x, Y0 + (ultim + 1) * H);
        x += w;
    }
    printer.line(X0 - 1 + a.total, Y0, X0 - 1 + a.total, Y0 + (ultim + 1) * H);
}

void TiparireRaport(FlexGrid& grid, const QString& an) {
    // 1. and 2.
    frmPrinter::Show();
    if (NumeImprimanta.isEmpty()) return;
    if (!Module4::SelectareImprimanta()) return;
    PrinterObject& printer = Printer();
    // 3.
    const QStringList antet = AntetRaport(NumeUnitate, an);
    const QStringList semnaturi = SemnaturiRaport();
    // 4. The printer's font and orientation go back however the print ends.
    const Module4::ImprimantaRestaurata restaurare;
    printer.setFont(FontSpec{QStringLiteral("Courier New"), 7});
    printer.setOrientation(vb::vbPRORLandscape);
    SetPrintPos(0, 0, printer);
    // 5. to 8.
    grid.setMergeCol(0, true);
    grid.setMergeRow(0, true);
    grid.setMergeRow(1, true);
    const AsezareRaport a = Asezare(grid, printer, printer.scaleWidth() - 30);
    if (a.preaLat) {
        MsgBox(QStringLiteral("Formatul de asezare in pagina ales nu poate cuprinde toate coloanele!"),
               vb::vbExclamation, QStringLiteral("Atentionare"));
        return;
    }
    // 9.
    NumarPagini = static_cast<int16_t>(std::min<size_t>(a.pagini.size(), 32767));
    PaginiTiparire = {1, NumarPagini};
    TiparireConfirmata = 0;
    frmPrint::Show();
    if (TiparireConfirmata == 0) return;
    // 10.
    const int prima = std::max<int>(PaginiTiparire[0], 1);
    const int ultima = std::min<int>(PaginiTiparire[1], NumarPagini);
    for (int p = prima; p <= ultima; ++p) {
        DesenarePagina(printer, a, p, antet, semnaturi);
        if (p != NumarPagini) printer.newPage();
    }
    printer.endDoc();
}

}  // namespace planAnual
