/*
 * Lays out and prints the annual plan held in a grid. Asezare measures the cells with the
 * printer's current font, fits the columns to the usable width through PotrivireTabel, and splits
 * the data rows into pages, each beginning with the two heading rows. DesenarePagina draws one
 * page of that layout with its rules. TiparireRaport runs these steps in order: printer choice,
 * font and orientation, layout, the page-range dialog, then the chosen pages.
 */
#include "planning/annualprint.h"

#include <algorithm>

#include "platform/grid/flexgrid.h"
#include "platform/printer/printer.h"
#include "platform/runtime/basic.h"
#include "platform/ui/msgbox.h"
#include "register/registerquery.h"
#include "shell/globals.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printprimitives.h"
#include "shell/printing/printprotocol.h"
#include "shell/printing/printstate.h"

namespace planAnual {

namespace {
// Left x of every cell's text; column rules are drawn at X0 - 1, so text sits one unit inside its
// column.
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
    // Rounded to a whole number, so every y below is a whole multiple of H.
    a.H = static_cast<double>(Basic::roundToInteger(printer.textHeight(QStringLiteral("XX"))));
    const int C = grid.Cols(), R = grid.Rows();
    QList<QStringList> celule;
    for (int r = 0; r < R; ++r) {
        QStringList rand;
        for (int c = 0; c < C; ++c) {
            const QString t = grid.TextMatrix(r, c);
            // Heading rows 0 and 1 keep their text as it is; in the data rows the first column
            // goes through registru::extrageA first.
            rand << ((c == 0 && r >= 2) ? registru::extrageA(t) : t);
        }
        celule << rand;
    }
    // Only the type names are free text; the counts keep their width.
    std::vector<bool> text(static_cast<size_t>(C), false);
    // Column 0 is the only one flagged as breakable text; a grid without columns leaves the vector
    // empty.
    if (C > 0) text[0] = true;
    const TabelPotrivit t = PotrivireTabel(celule, text, printer.font(), printer.textWidth(QStringLiteral("H")), latimeUtila);
    a.latimi = t.latimi;
    a.total = t.latimeTotala;
    // A layout that does not fit comes back with preaLat set, its widths filled and no pages, so
    // the flag must be checked before drawing.
    if (!t.incape) {
        a.preaLat = true;
        return a;
    }
    std::vector<QStringList> antet;
    std::vector<int> liniiAntet;
    for (int r = 0; r < std::min(R, 2); ++r) {
        antet.push_back(t.celule[r]);
        liniiAntet.push_back(t.linii[static_cast<size_t>(r)]);
    }
    a.pagini.push_back(antet);
    a.linii.push_back(liniiAntet);
    int folosite = 0;  // data lines on the current page
    for (int r = 2; r < R; ++r) {
        const int n = t.linii[static_cast<size_t>(r)];
        // The heading rows are not counted. The folosite > 0 test lets a row taller than 48 lines
        // start a page of its own. For example, 45 used lines plus a 4-line row make 49, so that
        // row opens a new page.
        if (folosite > 0 && folosite + n > kRanduriDatePePagina) {
            a.pagini.push_back(antet);
            a.linii.push_back(liniiAntet);
            folosite = 0;
        }
        a.pagini.back().push_back(t.celule[r]);
        a.linii.back().push_back(n);
        folosite += n;
    }
    return a;
}

void DesenarePagina(PrinterObject& printer, const AsezareRaport& a, int p, const QStringList& antet,
                    const QStringList& semnaturi) {
    // Heading line i is printed at (i + 1) * H, so five lines end at 5H and the table starts at
    // 7H.
    const double H = a.H, Y0 = 7 * H;
    const auto text = [&](double x, double y, const QString& t) {
        printer.setCurrentX(x);
        printer.setCurrentY(y);
        printer.print(t);
    };
    for (int i = 0; i < antet.size(); ++i) text(X0, (i + 1) * H, antet[i]);
    const std::vector<QStringList>& randuri = a.pagini[static_cast<size_t>(p - 1)];
    const std::vector<int>& linii = a.linii[static_cast<size_t>(p - 1)];
    // The rows one under the other, each as many lines tall as its tallest cell.
    std::vector<double> sus{Y0};
    for (size_t v = 0; v < randuri.size(); ++v) {
        double x = X0;
        for (size_t c = 0; c < a.latimi.size(); ++c) {
            // A cell's lines one printed line (H) apart.
            const QStringList linii = TextMetrics::lines(randuri[v].value(static_cast<int>(c)));
            for (int k = 0; k < linii.size(); ++k)
                if (!linii[k].isEmpty()) text(x, sus.back() + k * H, linii[k]);
            x += a.latimi[c];
        }
        // For example, with H = 3, a 2-line row with its top at Y0 = 21 puts the next row's top at
        // 27.
        sus.push_back(sus.back() + linii[v] * H);
    }
    text(X0, Y0 + 51 * H, semnaturi.value(0));
    text(X0, Y0 + 52 * H, semnaturi.value(1));
    text(X0, Y0 + 54 * H,
         QStringLiteral("Pagina %1/%2").arg(p).arg(static_cast<int>(a.pagini.size())));
    for (double y : sus) printer.line(X0 - 1, y, X0 - 1 + a.total, y);
    double x = X0 - 1;
    // One vertical rule at each column's left edge, from the table top to the last row's bottom;
    // the right edge is drawn after the loop.
    for (double w : a.latimi) {
        printer.line(x, Y0, x, sus.back());
        x += w;
    }
    printer.line(X0 - 1 + a.total, Y0, X0 - 1 + a.total, sus.back());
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
    // Font and orientation are set before Asezare because the layout measures text heights and
    // widths with them.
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
