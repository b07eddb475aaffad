#pragma once
// The flex grid the windows were designed on, as a QTableView over a model of
// its own. Rows and columns count from 0 and include the fixed ones, as the
// windows address them: row 0 of a register grid holds the field names.
//
// Widths and heights are in twips (1/1440 inch, 15 to a pixel at 96 dpi), the
// unit the windows' own numbers are written in.
//
// The fixed part: one fixed row is shown as the view's column header, one
// fixed column as its row header, so they stay in place while the grid
// scrolls; with both, cell (0, 0) is drawn in the view's corner. Colours,
// alignment and bold set on fixed cells show in the headers too. More fixed rows or columns (or a merged first row) stay in the
// body, drawn in the fixed colour.
//
// Colours: QColor; flex::oleColor(0xC0FFFF) turns the &HBBGGRR numbers of
// the windows into one.
#include <QColor>
#include <QString>
#include <QTableView>

#include <map>
#include <memory>
#include <vector>
#include <string_view>

class CellStore;
class FlexGridModel;

namespace flex {
// Cell and column alignment.
enum Alignment {
    AlignLeftTop = 0,
    AlignLeftCenter = 1,
    AlignLeftBottom = 2,
    AlignCenterTop = 3,
    AlignCenterCenter = 4,
    AlignCenterBottom = 5,
    AlignRightTop = 6,
    AlignRightCenter = 7,
    AlignRightBottom = 8,
    AlignGeneral = 9,  // texts left, numbers right
};
// Merging of adjacent cells with equal texts.
enum MergeCells {
    MergeNever = 0,
    MergeFree = 1,
    MergeRestrictRows = 2,
    MergeRestrictColumns = 3,
    MergeRestrictAll = 4,
};
// What a click selects.
enum SelectionMode {
    SelectionFree = 0,
    SelectionByRow = 1,
    SelectionByColumn = 2,
};
// When the selected cells are drawn highlighted.
enum HighLight {
    HighlightNever = 0,
    HighlightAlways = 1,
    HighlightWithFocus = 2,
};
// &HBBGGRR (the Basic colour numbers) to a colour.
QColor oleColor(uint32_t bgr);
}  // namespace flex

class FlexGrid : public QTableView {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    // ---- Size -----------------------------------------------------------
    int Rows() const;
    void setRows(int rows);
    int Cols() const;
    void setCols(int cols);
    int FixedRows() const { return fixedRows_; }
    void setFixedRows(int n);
    int FixedCols() const { return fixedCols_; }
    void setFixedCols(int n);

    // ---- Texts ----------------------------------------------------------
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    // The current cell's text (Row, Col).
    QString Text() const { return TextMatrix(row_, col_); }
    void setText(const QString& text) { setTextMatrix(row_, col_, text); }
    // Empties every cell and drops cell formats; size, widths and fixed
    // parts stay.
    void Clear();
    // Adds a row of tab-separated texts before `index` (-1: at the end).
    void AddItem(const QString& tabSeparated, int index = -1);
    void RemoveItem(int index);

    // ---- Geometry (twips) ----------------------------------------------
    int ColWidth(int col) const;
    void setColWidth(int col, int twips);
    int RowHeight(int row) const;
    void setRowHeight(int row, int twips);
    // Left and top of the current cell, and its size, inside the grid.
    int CellLeft() const;
    int CellTop() const;
    int CellWidth() const;
    int CellHeight() const;
    // Where an editor laid over the current cell goes, in pixels in the
    // grid's parent: the cell less the grid lines drawn along its right and
    // bottom edges, so the table's lines stay in sight round the editor.
    QRect cellEditorRect() const;
    static int twipsPerPixel() { return 15; }

    // ---- Alignment and colours ----------------------------------------
    int ColAlignment(int col) const;
    void setColAlignment(int col, int alignment);
    // Of the current cell (Row, Col).
    int CellAlignment() const { return cellAlignment(row_, col_); }
    void setCellAlignment(int alignment) { setCellAlignment(row_, col_, alignment); }
    QColor CellBackColor() const { return cellBackColor(row_, col_); }
    void setCellBackColor(const QColor& color) { setCellBackColor(row_, col_, color); }
    QColor CellForeColor() const { return cellForeColor(row_, col_); }
    void setCellForeColor(const QColor& color) { setCellForeColor(row_, col_, color); }
    bool CellFontBold() const { return cellFontBold(row_, col_); }
    void setCellFontBold(bool bold) { setCellFontBold(row_, col_, bold); }
    // Of any cell. An invalid colour means the grid's default.
    int cellAlignment(int row, int col) const;  // the column's when the cell has none
    void setCellAlignment(int row, int col, int alignment);
    QColor cellBackColor(int row, int col) const;
    void setCellBackColor(int row, int col, const QColor& color);
    QColor cellForeColor(int row, int col) const;
    void setCellForeColor(int row, int col, const QColor& color);
    bool cellFontBold(int row, int col) const;
    void setCellFontBold(int row, int col, bool bold);
    QColor BackColor() const { return backColor_; }
    void setBackColor(const QColor& color);
    QColor BackColorFixed() const { return backColorFixed_; }
    void setBackColorFixed(const QColor& color);

    // ---- Current cell and selection -----------------------------------
    // Setting Row or Col moves the current cell, collapses the selection
    // onto it and fires RowColChange when it changed.
    int Row() const { return row_; }
    void setRow(int row);
    int Col() const { return col_; }
    void setCol(int col);
    // The selection runs from (Row, Col) to (RowSel, ColSel).
    int RowSel() const { return rowSel_; }
    void setRowSel(int row);
    int ColSel() const { return colSel_; }
    void setColSel(int col);
    flex::SelectionMode SelectionMode() const { return selectionMode_; }
    void setSelectionMode(flex::SelectionMode mode);
    flex::HighLight HighLight() const { return highLight_; }
    void setHighLight(flex::HighLight mode);
    // First non-fixed row shown at the top; setting it scrolls as far as the
    // grid can.
    int TopRow() const;
    void setTopRow(int row);
    bool RowIsVisible(int row) const;
    // The cell under the pointer at the last mouse event (-1 outside cells).
    int MouseRow() const { return mouseRow_; }
    int MouseCol() const { return mouseCol_; }

    // ---- Merging and spans ---------------------------------------------
    flex::MergeCells MergeCellsMode() const { return mergeCells_; }
    void setMergeCells(flex::MergeCells mode);
    bool MergeRow(int row) const;
    void setMergeRow(int row, bool merge);
    bool MergeCol(int col) const;
    void setMergeCol(int col, bool merge);
    // Explicit span of cells (grid coordinates), beside merging.
    void setCellSpan(int row, int col, int rowSpan, int colSpan);
    void clearCellSpans();
    // The cell range (top-left, size) that cell (row, col) is drawn in after
    // merging and spans: itself when not merged.
    struct Range {
        int row, col, rows, cols;
    };
    Range mergedRange(int row, int col) const;

    // ---- Drawing --------------------------------------------------------
    bool Redraw() const { return redraw_; }
    void setRedraw(bool redraw);

    // Widest text of a column, in pixels of the grid's font (texts measured
    // character by character, fast enough for every cell of a large grid).
    int widestTextPixels(int col) const;
    int textWidthPixels(const QString& text) const;
    // What a cell needs beside its text for the grid to draw the text whole,
    // in pixels: the item view's text margins and the grid line, or, for a
    // cell drawn in a header (a fixed row or column), the header's margins.
    int cellPaddingPixels(int row, int col) const;
    // The width a cell's text needs to show whole, as the grid draws it.
    int cellWidthPixels(int row, int col) const;
    // The width column `col` needs for every one of its texts to show whole.
    int textColumnWidthPixels(int col) const;
    // Every column as wide as its widest text as the grid draws it, plus
    // `pad` (the register's column-width rule uses "XX").
    void fitColumnWidths(const QString& pad);

    // ---- Bulk filling (the data control) -------------------------------
    // Replaces the whole contents in one go: `cols` columns, no rows; rows
    // are then appended as UTF-8 texts, and endLoad shows them.
    void beginLoad(int cols, int expectedRows = 0);
    void appendRowUtf8(const std::string_view* cells, int count);
    // Before endLoad: the rows appended from `firstRow` on put in a new order
    // (CellStore::reorderRows).
    void reorderLoadedRows(int firstRow, const std::vector<int>& order);
    void endLoad();

    const CellStore& cells() const { return *cells_; }

signals:
    // A click on a cell or on the header (then MouseRow is 0).
    void Click();
    void DblClick();
    // The current cell moved (by the user or by the program): LeaveCell for
    // the cell left, then RowColChange and EnterCell for the new one.
    void LeaveCell();
    void RowColChange();
    void EnterCell();
    // The grid scrolled (either scroll bar).
    void Scroll();
    // The selection changed.
    void SelChange();
    // A click on the column header, with the column clicked.
    void headerClicked(int col);
    // Keys, Qt key codes.
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void KeyUp(int key, Qt::KeyboardModifiers modifiers);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class FlexGridModel;
    struct CellFormat;

    int headerRows() const { return headerRows_; }
    int headerCols() const { return headerCols_; }
    void updateLayoutMode();
    void rebuildModel();
    void syncViewSelection();
    void setCurrentCell(int row, int col, bool fromView);
    void scheduleMerges();
    void applyMerges();
    void applyHeaderHeight();
    void paintCorner();
    void updateMouseCell(const QPoint& viewportPos);
    QModelIndex viewIndex(int row, int col) const;
    const CellFormat* format(int row, int col) const;
    CellFormat& formatFor(int row, int col);
    // Changes one cell's format through `change`, and redraws the cell; a
    // cell outside the grid is left alone.
    template <class Change>
    void changeFormat(int row, int col, Change change) {
        if (row < 0 || row >= Rows() || col < 0 || col >= Cols()) return;
        change(formatFor(row, col));
        cellFormatChanged(row, col);
    }
    void cellFormatChanged(int row, int col);
    bool isFixed(int row, int col) const { return row < fixedRows_ || col < fixedCols_; }
    qreal charAdvance(char32_t ch) const;

    std::unique_ptr<CellStore> cells_;
    FlexGridModel* model_ = nullptr;
    QWidget* corner_ = nullptr;  // the view's corner: cell (0, 0) when both headers show
    int fixedRows_ = 1;
    int fixedCols_ = 1;
    int headerRows_ = 0;  // fixed rows shown as the view's header (0 or 1)
    int headerCols_ = 0;
    int row_ = 1;
    int col_ = 1;
    int rowSel_ = 1;
    int colSel_ = 1;
    int mouseRow_ = -1;
    int mouseCol_ = -1;
    bool pressed_ = false;
    bool syncing_ = false;
    bool redraw_ = true;
    bool mergesDirty_ = false;
    flex::SelectionMode selectionMode_ = flex::SelectionFree;
    flex::MergeCells mergeCells_ = flex::MergeNever;
    flex::HighLight highLight_ = flex::HighlightAlways;
    QColor backColor_;
    QColor backColorFixed_;
    std::vector<int> colAlignment_;
    std::vector<bool> mergeRow_;
    std::vector<bool> mergeCol_;
    std::vector<Range> spans_;        // set by setCellSpan
    std::vector<Range> activeSpans_;  // what the view shows (spans and merges)
    std::vector<int> colWidthPx_;     // -1: the default width
    std::map<int, int> rowHeightPx_;  // row -> pixels, set by setRowHeight
    struct Formats;
    std::unique_ptr<Formats> formats_;
    int headerHeightTwips_ = -1;
    mutable std::vector<qreal> advanceCache_;
};
