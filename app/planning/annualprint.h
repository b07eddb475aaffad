#pragma once
// The printed annual plan: the plan grid as a ruled landscape table in
// Courier New 7 points, two heading rows and at most 48 data rows a page,
// under the organisation's name, the title with the year and "Aprobat
// DIRECTOR", and the legend of P and R; two signature lines and the page
// counter at fixed heights below the table.
#include <QString>
#include <QStringList>

#include <vector>

class FlexGrid;
class PrinterObject;

namespace planAnual {

inline constexpr int kRanduriDatePePagina = 48;

// The fixed texts: heading lines 0 to 4 and signature lines 1 and 2.
QStringList AntetRaport(const QString& numeUnitate, const QString& an);
QStringList SemnaturiRaport();

// The laid-out plan, measured with the printer's current font. The type
// column is narrowed when the columns would not fit the usable width, its
// names broken into lines inside it; a page then takes the data rows while
// their lines add up to at most 48.
struct AsezareRaport {
    bool preaLat = false;         // the columns do not fit the usable width even so
    double H = 0;                 // line height, whole millimetres
    std::vector<double> latimi;   // each grid column's width
    double total = 0;             // their sum
    // Per page, its rows: the two heading rows, then the data rows, the type
    // column without the part from "#" on; and each row's line count.
    std::vector<std::vector<QStringList>> pagini;
    std::vector<std::vector<int>> linii;
};
AsezareRaport Asezare(const FlexGrid& grid, PrinterObject& printer, double latimeUtila);

// Draws page p (1-based) of the layout.
void DesenarePagina(PrinterObject& printer, const AsezareRaport& a, int p, const QStringList& antet,
                    const QStringList& semnaturi);

// The whole printout through the print protocol (printer choice, page
// range), with `an` the year list's text.
void TiparireRaport(FlexGrid& grid, const QString& an);

}  // namespace planAnual
