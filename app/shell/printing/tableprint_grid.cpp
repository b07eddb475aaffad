// The table printout of a flex grid: its texts as the grid holds them.
#include "platform/grid/flexgrid.h"
#include "shell/printing/tableprint.h"

void Module2::TiparireTabel(FlexGrid& grid) {
    const FlexGrid& g = grid;
    TiparireTabel(TabelText{g.Rows(), g.Cols(), [&g](int row, int col) { return g.TextMatrix(row, col); }});
}
