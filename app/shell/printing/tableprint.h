#pragma once
// Module2.TiparireTabel: any grid printed as a ruled, paged table under the
// page format the user picks (frmAntet), through the print protocol
// (frmPrinter, frmPrint). Three layouts (AsezarePagina): 0 "Portret" and
// 1 "Landscape1" print the grid row by row on a portrait or landscape page;
// 2 "Landscape 2" prints it turned on a landscape page, one grid row per
// printed column. Row 0 of the grid holds the column titles, repeated on
// every page.
#include <QString>

#include <functional>
#include <vector>

class FlexGrid;

// The texts of a table to print: `rows` x `cols` cells, row 0 the titles.
struct TabelText {
    int rows = 0;
    int cols = 0;
    std::function<QString(int row, int col)> text;
};

// The laid-out document, built before anything is printed.
struct PlanTabel {
    enum class Refuz {
        Nimic,             // printable
        PreaLat,           // the columns do not fit the layout's width (layouts 0 and 1)
        PreaMulteCampuri,  // more fields than lines on a turned page (layout 2)
        PreaMultePagini,   // more than 500 pages
    };
    struct Pagina {
        int prim = 1;   // first and last record (grid rows) of the page; none when ultim < prim
        int ultim = 0;
    };
    Refuz refuz = Refuz::Nimic;
    int asezare = 0;
    double L = 0;   // line height, whole millimetres
    double X0 = 0;  // left edge of the text
    double Y0 = 0;  // top of the table
    int N = 0;      // lines of the page model
    // Layouts 0 and 1: the width of every grid column. Layout 2: the width of
    // every grid row printed as a column (entry 0 the column of titles).
    std::vector<double> latimi;
    std::vector<Pagina> pagini;
};

inline constexpr int kMaximPagini = 500;
inline constexpr int kMaximCampuriLandscape2 = 34;

// Lays the table out for a layout, a usable width W and a line height L,
// measuring with the current printer's font.
PlanTabel AsezareTabel(const TabelText& table, int asezare, double W, double L);

namespace Module2 {
// Prints the grid (only read). Shows the page formats, the printer choice
// and the page range itself; the register's print tool, the list of
// verification periods and the forecast call it with their grid.
void TiparireTabel(FlexGrid& grid);
void TiparireTabel(const TabelText& table);
}  // namespace Module2
