/*
 * Lays a grid out as a ruled, paged table and prints it. TiparireTabel runs the protocol: page
 * format, printer choice, then font and orientation, from which it derives the usable width and
 * line height. AsezareTabel builds the whole PlanTabel first: column or row widths, and each
 * page's range of records. A refused plan only shows its message. Otherwise the page range is
 * asked for and printPage draws each page: header, title row plus records, rules, footer and page
 * number. The ImprimantaRestaurata guard gives the printer back on every way out.
 */
#include "shell/printing/tableprint.h"

#include <algorithm>
#include <cmath>

#include "platform/printer/printer.h"
#include "platform/runtime/basic.h"
#include "platform/ui/msgbox.h"
#include "shell/globals.h"
#include "shell/printing/pageformat.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printprimitives.h"
#include "shell/printing/printprotocol.h"
#include "shell/printing/printstate.h"
#include "shell/printing/tableprint_latime.h"

namespace {

// Widths are sums of measured texts; a sum that equals the width within this
// much is taken as equal.
constexpr double kEps = 1e-6;

// Lines the page model holds: 57 for layout 0, 35 for layout 1, 33 for layout 2 and any other
// value.
int pageLines(int asezare) { return asezare == 0 ? 57 : asezare == 1 ? 35 : 33; }

// One message per refusal. Too wide in portrait suggests either landscape layout, too wide in
// layout 1 only Landscape2, and too many fields the two row-by-row layouts; Nimic shows nothing.
void showRefusal(const PlanTabel& plan) {
    const QString tooWide = QStringLiteral("Formatul de asezare in pagina ales nu poate cuprinde toate coloanele!");
    switch (plan.refuz) {
    case PlanTabel::Refuz::PreaLat:
        MsgBox(tooWide + vb::vbCrLf +
                   (plan.asezare == 0 ? QStringLiteral("Alegeti Landscape1 sau Landscape2!")
                                      : QStringLiteral("Alegeti Landscape2!")),
               vb::vbExclamation, QStringLiteral("Atentionare"));
        break;
    case PlanTabel::Refuz::PreaMulteCampuri:
        MsgBox(tooWide + vb::vbCrLf + QStringLiteral("Alegeti Portret sau Landscape1!"), vb::vbExclamation,
               QStringLiteral("Atentionare"));
        break;
    case PlanTabel::Refuz::PreaMultePagini:
        MsgBox(QStringLiteral("Programul poate tipari maxim 500 de pagini la o sesiune!") + vb::vbCrLf +
                   QStringLiteral("Micsorati numarul de inregistrari de tiparit!"),
               vb::vbCritical, QStringLiteral("Limitare program ..."));
        break;
    case PlanTabel::Refuz::Nimic:
        break;
    }
}

// An empty text is skipped without moving the print position, so empty header lines, footer notes
// and cells leave nothing on the page.
void printAt(PrinterObject& printer, double x, double y, const QString& text) {
    if (text.isEmpty()) return;
    SetPrintPos(static_cast<float>(x), static_cast<float>(y), printer);
    printer.print(text);
}

// Draws lines + 1 horizontal rules from 1 mm left of X0 to X0 + the widths' sum, a vertical rule 1
// mm left of each column's text and a last one at the right end. With widths {20, 30} and 3 lines:
// rules at Y0, Y0+L, Y0+2L, Y0+3L, and verticals at X0-1, X0+19 and X0+50.
void drawRules(PrinterObject& printer, const PlanTabel& plan, const std::vector<double>& widths, int lines) {
    double T = 0;
    for (double w : widths) T += w;
    const double H = lines * plan.L;
    for (int i = 0; i <= lines; ++i) printer.line(plan.X0 - 1, plan.Y0 + i * plan.L, plan.X0 + T, plan.Y0 + i * plan.L);
    double before = 0;
    for (double w : widths) {
        printer.line(plan.X0 - 1 + before, plan.Y0, plan.X0 - 1 + before, plan.Y0 + H);
        before += w;
    }
    printer.line(plan.X0 + T, plan.Y0, plan.X0 + T, plan.Y0 + H);
}

void printPage(PrinterObject& printer, const TabelText& table, const PlanTabel& plan, int p) {
    const double L = plan.L, X0 = plan.X0, Y0 = plan.Y0;
    for (int k = 1; k <= 4; ++k) printAt(printer, X0, (k + 1) * L, AntetTiparire[k]);
    // Line 0, the organisation's name, may be longer than the table's width
    // (lines 1 to 4 hold 60 characters, which every layout takes): it is
    // then broken into lines, or printed smaller, in the room from the top
    // of the page down to line 1, never past the page's edge.
    const double latime = printer.scaleWidth() - 30;
    if (printer.textWidth(AntetTiparire[0]) <= latime) {
        printAt(printer, X0, L, AntetTiparire[0]);
    } else {
        SetPrintPos(static_cast<float>(X0), 0, printer);
        PrintInBoxPotrivit(0, static_cast<float>(X0), static_cast<float>(X0 + latime), 0, static_cast<float>(2 * L),
                           AntetTiparire[0].trimmed(), 0);
    }

    const PlanTabel::Pagina& page = plan.pagini[static_cast<std::size_t>(p - 1)];
    if (table.rows > 0 && table.cols > 0) {
        // The title row (or column), then the page's records.
        std::vector<int> rows{0};
        for (int r = page.prim; r <= page.ultim; ++r) rows.push_back(r);
        // Turned layout: each grid row becomes a printed column at x, its cells going down one
        // line per field, as wide as plan.latimi[r]; the rules then span table.cols lines.
        if (plan.asezare == 2) {
            std::vector<double> widths;
            double x = X0;
            for (int r : rows) {
                for (int c = 0; c < table.cols; ++c) printAt(printer, x, Y0 + c * L, table.text(r, c));
                const double w = plan.latimi[static_cast<std::size_t>(r)];
                widths.push_back(w);
                x += w;
            }
            drawRules(printer, plan, widths, table.cols);
        } else {
            // Row-by-row layouts: each entry of rows is one printed line, its cells placed at the
            // running sum of the column widths.
            for (std::size_t line = 0; line < rows.size(); ++line) {
                double x = X0;
                for (int c = 0; c < table.cols; ++c) {
                    printAt(printer, x, Y0 + static_cast<double>(line) * L, table.text(rows[line], c));
                    x += plan.latimi[static_cast<std::size_t>(c)];
                }
            }
            drawRules(printer, plan, plan.latimi, static_cast<int>(rows.size()));
        }
    }

    // The footer notes sit one and two lines below the page model's last line, the page number
    // four lines below it.
    printAt(printer, X0, Y0 + (plan.N + 1) * L, NoteSubsol[1]);
    printAt(printer, X0, Y0 + (plan.N + 2) * L, NoteSubsol[2]);
    // Shows the document's total pages (NumarPagini), not the end of the range being printed.
    printAt(printer, X0, Y0 + (plan.N + 4) * L,
            QStringLiteral("Pagina ") + QString::number(p) + QLatin1Char('/') + QString::number(NumarPagini));
}

}  // namespace

// The text starts 10 mm in for layout 2 and 20 mm otherwise, with the table seven lines down.
// Widths are measured in the printer's current font, so the caller sets the font first.
PlanTabel AsezareTabel(const TabelText& table, int asezare, double W, double L) {
    PlanTabel plan;
    plan.asezare = asezare;
    plan.L = L;
    plan.X0 = asezare == 2 ? 10 : 20;
    plan.Y0 = 7 * L;
    plan.N = pageLines(asezare);
    PrinterObject& printer = Printer();
    LatimeMaxima cea(printer.font());
    const int R = std::max(table.rows, 0);
    const int C = std::max(table.cols, 0);
    // With no rows or columns there is one page {1, 0} and no widths; printPage then draws only
    // the header and footer.
    if (R == 0 || C == 0) {
        plan.pagini.push_back({1, 0});  // nothing to tabulate: the page's header and footer alone
        return plan;
    }

    if (asezare != 2) {
        // Each column gets the width of one "H" on top of its widest text.
        const double pad = printer.textWidth(QStringLiteral("H"));
        double total = 0;
        plan.latimi.assign(static_cast<std::size_t>(C), 0.0);
        for (int c = 0; c < C; ++c) {
            cea.golire();
            for (int r = 0; r < R; ++r) cea.adauga(table.text(r, c));
            const double widest = cea.latime();
            plan.latimi[static_cast<std::size_t>(c)] = widest + pad;
            total += widest + pad;
            // Refuses as soon as the running total passes W; the columns after that one are never
            // measured.
            if (total > W + kEps) {
                plan.refuz = PlanTabel::Refuz::PreaLat;
                return plan;
            }
        }
        // Row 0 is not a record, and it takes one of the page's lines. For portrait (N = 57), 56
        // records fit a page; 120 records give (120 + 55) / 56 = 3 pages: {1,56}, {57,112} and
        // {113,120}. With no records there is one page {1, 0}.
        const int records = R - 1;
        const int perPage = plan.N - 1;
        const int pages = std::max(1, (records + perPage - 1) / perPage);
        if (pages > kMaximPagini) {
            plan.refuz = PlanTabel::Refuz::PreaMultePagini;
            return plan;
        }
        for (int p = 0; p < pages; ++p) plan.pagini.push_back({1 + p * perPage, std::min(records, (p + 1) * perPage)});
        return plan;
    }

    // Layout 2: the grid turned, one grid row per printed column.
    if (C > kMaximCampuriLandscape2) {
        // A turned page has one line per field, so more than kMaximCampuriLandscape2 fields cannot
        // be laid out.
        plan.refuz = PlanTabel::Refuz::PreaMulteCampuri;
        return plan;
    }
    // Each record is measured as the pages reach it: a table refused at the
    // page limit is not measured beyond it.
    const auto measure = [&](int r) {
        cea.golire();
        for (int c = 0; c < C; ++c) cea.adauga(table.text(r, c));
        // Each printed column is its row's widest cell plus 2 mm.
        plan.latimi.push_back(cea.latime() + 2);
    };
    plan.latimi.reserve(static_cast<std::size_t>(R));
    // The titles' column is repeated on every page, so every page's running width starts from it.
    measure(0);
    const double title = plan.latimi[0];
    PlanTabel::Pagina page{1, 0};
    double total = title;
    // r advances only when a record is placed, so a record that does not fit is tried again on the
    // new page.
    for (int r = 1; r < R;) {
        if (static_cast<int>(plan.latimi.size()) == r) measure(r);
        const double w = plan.latimi[static_cast<std::size_t>(r)];
        // Strictly under W: a record that would reach the width exactly goes to the next page.
        if (total + w < W - kEps) {
            total += w;
            page.ultim = r++;
            continue;
        }
        // A record that does not fit beside the titles on an empty page never
        // fits: every following page would fail the same way up to the limit.
        if (page.ultim < page.prim || static_cast<int>(plan.pagini.size()) + 1 >= kMaximPagini) {
            plan.refuz = PlanTabel::Refuz::PreaMultePagini;
            return plan;
        }
        plan.pagini.push_back(page);
        // The new page begins at r and is empty (ultim = r - 1) until a record fits.
        page = PlanTabel::Pagina{r, r - 1};
        total = title;
    }
    // The last page is always added. With the titles row alone, it is the single page {1, 0}.
    plan.pagini.push_back(page);
    return plan;
}

void Module2::TiparireTabel(const TabelText& table) {
    frmAntet::Show();
    AntetTiparire[0] = NumeUnitate;
    frmPrinter::Show();
    // An empty name means the printer choice was cancelled.
    if (NumeImprimanta.isEmpty()) return;
    if (!Module4::SelectareImprimanta()) return;

    PrinterObject& printer = Printer();
    // The printer goes back as it was however the printout ends (refused, the
    // page range left, or printed).
    const Module4::ImprimantaRestaurata restaurare;
    // A layout above 2 is printed as portrait.
    const int asezare = AsezarePagina <= 2 ? AsezarePagina : 0;
    // The font is set before measuring, so every width and the line height come from Courier New
    // 10.
    printer.setFont(FontSpec{QStringLiteral("Courier New"), 10});
    printer.setOrientation(asezare == 0 ? vb::vbPRORPortrait : vb::vbPRORLandscape);
    const double W = printer.scaleWidth() - 30;
    // The height of "XX" rounded to a whole number of millimetres, e.g. 4.23 gives a line height
    // of 4.
    const auto L = static_cast<double>(static_cast<int16_t>(Basic::round(printer.textHeight(QStringLiteral("XX")))));

    const PlanTabel plan = AsezareTabel(table, asezare, W, L);
    if (plan.refuz != PlanTabel::Refuz::Nimic) {
        showRefusal(plan);
        return;
    }

    // The page count and the full range are set for frmPrint to offer. Clearing the confirmation
    // first means a dialog closed without confirming leaves 0.
    NumarPagini = static_cast<int16_t>(plan.pagini.size());
    PaginiTiparire = {1, NumarPagini};
    TiparireConfirmata = 0;
    frmPrint::Show();
    if (TiparireConfirmata == 0) return;

    // The chosen range is clamped to pages 1 to NumarPagini.
    const int first = std::max<int>(PaginiTiparire[0], 1);
    const int last = std::min<int>(PaginiTiparire[1], NumarPagini);
    for (int p = first; p <= last; ++p) {
        printPage(printer, table, plan, p);
        // No page break follows the document's last page.
        if (p != NumarPagini) printer.newPage();
    }
    printer.endDoc();
}
