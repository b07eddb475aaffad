#pragma once
// What Qt itself needs to draw a grid's cell whole, measured the way Qt
// measures it (the item delegate's size hint and the grid line, or the
// header's size hint), so that tests check the grid's own width rule
// against the drawing rather than against a copy of the rule.
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QWidget>

#include "platform/grid/flexgrid.h"

inline int qtNeededWidthPixels(const FlexGrid& g, int row, int col) {
    const bool headerRow = g.FixedRows() == 1 && g.horizontalHeader()->isVisibleTo(&g);
    const int headerCols = g.FixedCols() == 1 && g.verticalHeader()->isVisibleTo(&g) ? 1 : 0;
    if (headerRow && row == 0) return g.horizontalHeader()->sectionSizeHint(col - headerCols);
    const QModelIndex index = g.model()->index(row - (headerRow ? 1 : 0), col - headerCols);
    QStyleOptionViewItem option;
    option.initFrom(&g);
    option.font = g.font();
    option.fontMetrics = QFontMetrics(g.font());
    return g.itemDelegate()->sizeHint(option, index).width() + (g.showGrid() ? 1 : 0);
}

// The column's width in pixels is at least what every one of its cells needs.
inline bool columnShowsEveryTextWhole(const FlexGrid& g, int col, QString* why = nullptr) {
    const int width = g.ColWidth(col) / FlexGrid::twipsPerPixel();
    for (int r = 0; r < g.Rows(); ++r) {
        const int need = qtNeededWidthPixels(g, r, col);
        if (width < need) {
            if (why) *why = QStringLiteral("column %1 is %2 px, row %3 ('%4') needs %5").arg(col).arg(width).arg(r).arg(g.TextMatrix(r, col)).arg(need);
            return false;
        }
    }
    return true;
}

// An editor laid over cell (row, col) stands inside the cell as the grid
// draws it, off the grid lines round it (row and col as the grid counts
// them, fixed ones included).
inline bool editorInsideCell(const FlexGrid& g, int row, int col, const QWidget& editor, QString* why = nullptr) {
    const int headerRows = g.FixedRows() == 1 && g.horizontalHeader()->isVisibleTo(&g) ? 1 : 0;
    const int headerCols = g.FixedCols() == 1 && g.verticalHeader()->isVisibleTo(&g) ? 1 : 0;
    const QRect cell = g.visualRect(g.model()->index(row - headerRows, col - headerCols))
                           .translated(g.viewport()->mapTo(editor.parentWidget(), QPoint()));
    if (cell.contains(editor.geometry())) return true;
    if (why) {
        const QRect e = editor.geometry();
        *why = QStringLiteral("cell (%1,%2) is %3,%4 %5x%6, the editor %7,%8 %9x%10")
                   .arg(row).arg(col).arg(cell.x()).arg(cell.y()).arg(cell.width()).arg(cell.height())
                   .arg(e.x()).arg(e.y()).arg(e.width()).arg(e.height());
    }
    return false;
}
