/*
 * A spreadsheet-like grid widget built on QTableView, keeping its texts in a CellStore and its
 * per-cell formats in a hash keyed by row and column. FlexGridModel shows only the body; when
 * there is exactly one fixed row or column and it is not merged, that row or column goes into the
 * view's header, and the rest of the fixed cells are drawn in the body with the fixed colour. Any
 * change to the store's shape runs inside a model reset and is followed by rebuildModel, which
 * puts widths, heights, spans and the selection back on the view. Merged ranges are worked out
 * lazily on a zero-delay timer. Bulk loads go through beginLoad, appendRowUtf8 and endLoad.
 */
#include "platform/grid/flexgrid.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

#include "platform/grid/cellstore.h"

// Unpacks a colour stored with red in the low byte and blue in the third: 0x0000FF gives (255, 0,
// 0) and 0xFF0000 gives (0, 0, 255).
QColor flex::oleColor(uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

// A cell's own format. An invalid colour or an alignment of -1 means the cell has none of its own,
// so the column's alignment or the grid's colours apply.
struct FlexGrid::CellFormat {
    QColor back;
    QColor fore;
    int alignment = -1;
    bool bold = false;
};

// Holds only the cells that have been given a format, so an unformatted grid costs nothing here.
struct FlexGrid::Formats {
    QHash<quint64, CellFormat> cells;
    // Row in the high 32 bits and column in the low 32, so the key can be split back with >> 32
    // and & 0xFFFFFFFF: row 3, column 5 gives 0x0000000300000005.
    static quint64 key(int row, int col) {
        return (static_cast<quint64>(static_cast<quint32>(row)) << 32) | static_cast<quint32>(col);
    }
};

namespace {
// True when the text has at least one digit and nothing but digits, '.', ',', '-', '+' and blanks.
// "12,5" and "1 000" pass, "-" alone fails for lack of a digit, and "12 kg" fails on the letters.
bool looksNumeric(const QString& text) {
    if (text.isEmpty()) return false;
    bool digit = false;
    for (QChar ch : text) {
        if (ch.isDigit()) {
            digit = true;
        } else if (ch != u'.' && ch != u',' && ch != u'-' && ch != u'+' && ch != u' ') {
            return false;
        }
    }
    return digit;
}

// Maps the grid's alignment codes to Qt flags. Any other code, including the general one, puts
// numeric-looking text on the right and everything else on the left, vertically centred.
Qt::Alignment toQt(int alignment, const QString& text) {
    switch (alignment) {
    case flex::AlignLeftTop: return Qt::AlignLeft | Qt::AlignTop;
    case flex::AlignLeftCenter: return Qt::AlignLeft | Qt::AlignVCenter;
    case flex::AlignLeftBottom: return Qt::AlignLeft | Qt::AlignBottom;
    case flex::AlignCenterTop: return Qt::AlignHCenter | Qt::AlignTop;
    case flex::AlignCenterCenter: return Qt::AlignCenter;
    case flex::AlignCenterBottom: return Qt::AlignHCenter | Qt::AlignBottom;
    case flex::AlignRightTop: return Qt::AlignRight | Qt::AlignTop;
    case flex::AlignRightCenter: return Qt::AlignRight | Qt::AlignVCenter;
    case flex::AlignRightBottom: return Qt::AlignRight | Qt::AlignBottom;
    default: return (looksNumeric(text) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
}
}  // namespace

// The view's model: the grid's body, that is every cell not shown in a header.
class FlexGridModel : public QAbstractTableModel {
public:
    // Keeps a plain pointer back to the grid and reads its private members directly; the grid is
    // also the QObject parent, so the model never outlives it.
    explicit FlexGridModel(FlexGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        if (parent.isValid()) return 0;
        // Body rows start after the rows moved into the header (0 or 1), so view row 0 is grid row
        // headerRows_.
        return std::max(0, grid_->cells_->rows() - grid_->headerRows_);
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        if (parent.isValid()) return 0;
        return std::max(0, grid_->cells_->cols() - grid_->headerCols_);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const int row = index.row() + grid_->headerRows_;
        const int col = index.column() + grid_->headerCols_;
        switch (role) {
        case Qt::DisplayRole:
            return grid_->cells_->text(row, col);
        case Qt::TextAlignmentRole:
            // The alignment depends on the text as well as the format, because the general
            // alignment right-aligns numeric-looking texts.
            return QVariant::fromValue(toQt(grid_->cellAlignment(row, col), grid_->cells_->text(row, col)));
        case Qt::BackgroundRole: {
            QColor color = grid_->cellBackColor(row, col);
            if (color.isValid()) return color;
            // Fixed cells below a header row, or when there is more than one fixed row, still live
            // in the body; they get the fixed back colour unless the cell has its own.
            if (grid_->isFixed(row, col)) return grid_->backColorFixed_;
            if (grid_->backColor_.isValid()) return grid_->backColor_;
            return {};
        }
        case Qt::ForegroundRole: {
            QColor color = grid_->cellForeColor(row, col);
            if (color.isValid()) return color;
            return {};
        }
        case Qt::FontRole:
            if (grid_->cellFontBold(row, col)) {
                QFont font = grid_->font();
                font.setBold(true);
                return font;
            }
            return {};
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        int row = 0;
        int col = 0;
        if (orientation == Qt::Horizontal) {
            // The horizontal header shows grid row 0, so its section n is grid cell (0, n +
            // headerCols_); with no header row there is nothing to show.
            if (grid_->headerRows_ == 0) return {};
            col = section + grid_->headerCols_;
        } else {
            if (grid_->headerCols_ == 0) return {};
            row = section + grid_->headerRows_;
        }
        return headerCell(row, col, role);
    }
    // A fixed cell shown in a header (or in the corner): its text, and its
    // own alignment, colours and bold when it has them.
    QVariant headerCell(int row, int col, int role) const {
        switch (role) {
        case Qt::DisplayRole:
            return grid_->cells_->text(row, col);
        case Qt::TextAlignmentRole: {
            const int a = grid_->cellAlignment(row, col);
            // Header texts get no numeric test: the general alignment is turned into left and
            // centred here.
            return QVariant::fromValue(toQt(a == flex::AlignGeneral ? flex::AlignLeftCenter : a, QString()));
        }
        case Qt::BackgroundRole: {
            const QColor color = grid_->cellBackColor(row, col);
            if (color.isValid()) return QBrush(color);
            return {};
        }
        case Qt::ForegroundRole: {
            const QColor color = grid_->cellForeColor(row, col);
            if (color.isValid()) return QBrush(color);
            return {};
        }
        case Qt::FontRole:
            if (grid_->cellFontBold(row, col)) {
                QFont font = grid_->font();
                font.setBold(true);
                return font;
            }
            return {};
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        const int row = index.row() + grid_->headerRows_;
        const int col = index.column() + grid_->headerCols_;
        // Fixed cells in the body can be clicked but never selected, so a selection stays inside
        // the scrolling part.
        if (grid_->isFixed(row, col)) return Qt::ItemIsEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    // Split halves of a model reset for bulk loads, which append rows between the two calls; each
    // beginReset must be followed by endReset.
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    void reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }
    // Routes one changed grid cell to the part of the view that shows it: the corner button, a
    // horizontal or vertical header section, or a body index.
    void cellChanged(int row, int col) {
        if (row < grid_->headerRows_ && col < grid_->headerCols_) {
            if (grid_->corner_) grid_->corner_->update();
        } else if (row < grid_->headerRows_ && col >= grid_->headerCols_) {
            emit headerDataChanged(Qt::Horizontal, col - grid_->headerCols_, col - grid_->headerCols_);
        } else if (col < grid_->headerCols_ && row >= grid_->headerRows_) {
            emit headerDataChanged(Qt::Vertical, row - grid_->headerRows_, row - grid_->headerRows_);
        } else if (row >= grid_->headerRows_ && col >= grid_->headerCols_) {
            const QModelIndex at = index(row - grid_->headerRows_, col - grid_->headerCols_);
            emit dataChanged(at, at);
        }
    }
    // Repaints everything after a grid-wide change such as a colour, an alignment or the number of
    // fixed rows, without resetting the model.
    void allChanged() {
        if (grid_->corner_) grid_->corner_->update();
        if (rowCount() > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        if (rowCount() > 0) emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    }

private:
    FlexGrid* grid_;
};

FlexGrid::FlexGrid(QWidget* parent)
    : QTableView(parent), cells_(std::make_unique<CellStore>()), formats_(std::make_unique<Formats>()) {
    // A new grid starts at 2 by 2; -1 in colWidthPx_ means a column keeps the header's default
    // width.
    cells_->resize(2, 2);
    colAlignment_.assign(2, flex::AlignGeneral);
    colWidthPx_.assign(2, -1);
    backColorFixed_ = palette().color(QPalette::Button);
    model_ = new FlexGridModel(this);
    // Must run before setModel so headerRows_ and headerCols_ are known when the view first asks
    // for counts.
    updateLayoutMode();
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(flex::SelectionFree);
    setMouseTracking(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->setDefaultSectionSize(64);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionsClickable(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // A click on a header is a click on a fixed cell: it neither selects nor
    // moves the current cell.
    disconnect(horizontalHeader(), &QHeaderView::sectionPressed, this, &QTableView::selectColumn);
    // The string-based disconnects reach QTableView's private slots that would otherwise select
    // while dragging across headers; both press and drag have to be cut.
    disconnect(verticalHeader(), &QHeaderView::sectionPressed, this, &QTableView::selectRow);
    disconnect(horizontalHeader(), SIGNAL(sectionEntered(int)), this, SLOT(_q_selectColumn(int)));
    disconnect(verticalHeader(), SIGNAL(sectionEntered(int)), this, SLOT(_q_selectRow(int)));
    // A header click reports the clicked fixed cell through MouseRow and MouseCol; row 0 is the
    // header row here because a header row only exists when there is exactly one fixed row.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        mouseRow_ = 0;
        mouseCol_ = section + headerCols_;
        emit Click();
        emit headerClicked(mouseCol_);
    });
    connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        mouseRow_ = section + headerRows_;
        mouseCol_ = 0;
        emit Click();
    });
    // A double click on a header is a double click on a fixed cell.
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int section) {
        mouseRow_ = 0;
        mouseCol_ = section + headerCols_;
        emit DblClick();
    });
    connect(verticalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int section) {
        mouseRow_ = section + headerRows_;
        mouseCol_ = 0;
        emit DblClick();
    });
    // Turns a selection made with the mouse or keys into RowSel and ColSel. The bounding box of
    // the selected indexes is taken and the end away from the current cell is kept: with the
    // current row 5 and rows 3 to 5 selected, RowSel becomes 3. Changes made by syncViewSelection
    // are skipped through syncing_.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (syncing_) return;
        const QModelIndexList selected = selectionModel()->selectedIndexes();
        if (selected.isEmpty()) return;
        int top = INT32_MAX, bottom = -1, left = INT32_MAX, right = -1;
        for (const QModelIndex& i : selected) {
            top = std::min(top, i.row());
            bottom = std::max(bottom, i.row());
            left = std::min(left, i.column());
            right = std::max(right, i.column());
        }
        top += headerRows_;
        bottom += headerRows_;
        left += headerCols_;
        right += headerCols_;
        rowSel_ = row_ == top ? bottom : top;
        colSel_ = col_ == left ? right : left;
        emit SelChange();
    });
    // The view's corner button stands where cell (0, 0) is when both
    // headers show; it is drawn as that cell.
    for (QAbstractButton* button : findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The corner button is found by its class name and painted by this grid through the event
        // filter, since Qt would draw it empty.
        if (QLatin1String(button->metaObject()->className()) == QLatin1String("QTableCornerButton")) {
            corner_ = button;
            corner_->installEventFilter(this);
        }
    }
    // Both scroll bars raise the one Scroll signal.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { emit Scroll(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { emit Scroll(); });
    syncViewSelection();
}

FlexGrid::~FlexGrid() = default;

// ---- Size -------------------------------------------------------------------

int FlexGrid::Rows() const { return cells_->rows(); }
int FlexGrid::Cols() const { return cells_->cols(); }

void FlexGrid::setRows(int rows) {
    // Negative counts become 0; an unchanged count returns early so no reset, and no loss of the
    // view state, happens for nothing.
    rows = std::max(rows, 0);
    if (rows == cells_->rows()) return;
    const int oldRows = cells_->rows();
    model_->reset([&] {
        cells_->resize(rows, cells_->cols());
        if (rows < oldRows) {
            for (auto it = formats_->cells.begin(); it != formats_->cells.end();) {
                // Formats of rows that no longer exist are dropped, so growing the grid again
                // never brings back an old row's colours.
                if (static_cast<int>(it.key() >> 32) >= rows) it = formats_->cells.erase(it);
                else ++it;
            }
        }
    });
    // Runs after the reset has ended, since the reset cleared the view's section sizes and spans.
    rebuildModel();
}

void FlexGrid::setCols(int cols) {
    cols = std::max(cols, 0);
    if (cols == cells_->cols()) return;
    model_->reset([&] {
        cells_->resize(cells_->rows(), cols);
        // The per-column vectors grow with general alignment and default width, and shrink with
        // the grid.
        colAlignment_.resize(static_cast<size_t>(cols), flex::AlignGeneral);
        colWidthPx_.resize(static_cast<size_t>(cols), -1);
        for (auto it = formats_->cells.begin(); it != formats_->cells.end();) {
            if (static_cast<int>(it.key() & 0xFFFFFFFFu) >= cols) it = formats_->cells.erase(it);
            else ++it;
        }
    });
    rebuildModel();
}

void FlexGrid::setFixedRows(int n) {
    n = std::max(n, 0);
    if (n == fixedRows_) return;
    fixedRows_ = n;
    // Moving the only fixed row into or out of the header changes the model's shape, so the layout
    // is checked before the repaint.
    updateLayoutMode();
    model_->allChanged();
}

void FlexGrid::setFixedCols(int n) {
    n = std::max(n, 0);
    if (n == fixedCols_) return;
    fixedCols_ = n;
    updateLayoutMode();
    model_->allChanged();
}

void FlexGrid::updateLayoutMode() {
    // A merged row 0 or column 0 cannot be a Qt header, since headers have no spans; such a grid
    // keeps its fixed cells in the body.
    const bool mergedHeaderRow = mergeCells_ != flex::MergeNever && MergeRow(0);
    const bool mergedHeaderCol = mergeCells_ != flex::MergeNever && MergeCol(0);
    // Exactly one fixed row becomes the header: with fixedRows_ 2 both fixed rows stay in the body
    // and the header is hidden.
    const int hr = (fixedRows_ == 1 && !mergedHeaderRow) ? 1 : 0;
    const int hc = (fixedCols_ == 1 && !mergedHeaderCol) ? 1 : 0;
    horizontalHeader()->setVisible(hr == 1);
    verticalHeader()->setVisible(hc == 1);
    // Visibility is applied every time, but the model is only reset when the header counts really
    // change.
    if (hr == headerRows_ && hc == headerCols_) return;
    model_->reset([&] {
        headerRows_ = hr;
        headerCols_ = hc;
    });
    rebuildModel();
}

// After a reset of the model: widths, heights, spans and the current cell
// are put back on the view.
void FlexGrid::rebuildModel() {
    // The current cell and the selection end are clamped into the new size; with 0 rows they all
    // become 0.
    row_ = std::clamp(row_, 0, std::max(0, Rows() - 1));
    col_ = std::clamp(col_, 0, std::max(0, Cols() - 1));
    rowSel_ = std::clamp(rowSel_, 0, std::max(0, Rows() - 1));
    colSel_ = std::clamp(colSel_, 0, std::max(0, Cols() - 1));
    for (int c = 0; c < Cols(); ++c) {
        const int px = colWidthPx_[static_cast<size_t>(c)];
        // A fixed column shown as the vertical header gets its stored width as the header's fixed
        // width; 0 hides the header, -1 leaves it as it is.
        if (c < headerCols_) {
            if (px >= 0) {
                verticalHeader()->setFixedWidth(px);
                verticalHeader()->setVisible(px > 0);
            }
        } else {
            // Width 0 hides the section; -1 gives the default section size.
            horizontalHeader()->setSectionHidden(c - headerCols_, px == 0);
            if (px != 0)
                horizontalHeader()->resizeSection(c - headerCols_, px > 0 ? px : horizontalHeader()->defaultSectionSize());
        }
    }
    // Stored heights of rows past the end are dropped; a header row's height is applied separately
    // below.
    for (auto it = rowHeightPx_.begin(); it != rowHeightPx_.end();) {
        if (it->first >= Rows()) {
            it = rowHeightPx_.erase(it);
            continue;
        }
        if (it->first >= headerRows_) verticalHeader()->resizeSection(it->first - headerRows_, it->second);
        ++it;
    }
    applyHeaderHeight();
    // The reset cleared the view's spans, so they are worked out again at once rather than on the
    // timer.
    mergesDirty_ = true;
    applyMerges();
    syncViewSelection();
}

void FlexGrid::applyHeaderHeight() {
    // Only row 0 can be the header row, so only its stored height can set the header's height.
    if (headerRows_ == 1) {
        auto it = rowHeightPx_.find(0);
        if (it != rowHeightPx_.end()) horizontalHeader()->setFixedHeight(it->second);
    }
}

// ---- Texts ------------------------------------------------------------------

QString FlexGrid::TextMatrix(int row, int col) const { return cells_->text(row, col); }

void FlexGrid::setTextMatrix(int row, int col, const QString& text) {
    // Cells outside the grid are ignored silently.
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols()) return;
    cells_->setText(row, col, text);
    model_->cellChanged(row, col);
    // A new text can start or end a run of equal texts, so merged ranges are recomputed later.
    if (mergeCells_ != flex::MergeNever) scheduleMerges();
}

void FlexGrid::Clear() {
    // Texts and cell formats go; sizes, alignments, spans and merge settings stay.
    cells_->clearTexts();
    formats_->cells.clear();
    model_->allChanged();
    if (mergeCells_ != flex::MergeNever) scheduleMerges();
    viewport()->update();
}

void FlexGrid::AddItem(const QString& tabSeparated, int index) {
    // An index out of range, or -1, appends at the end.
    if (index < 0 || index > Rows()) index = Rows();
    const QStringList parts = tabSeparated.split(u'\t');
    model_->reset([&] {
        cells_->insertRow(index);
        QHash<quint64, CellFormat> shifted;
        // Formats at or below the inserted row move down one: a format on row 4 with the insertion
        // at row 2 ends up on row 5.
        for (auto it = formats_->cells.cbegin(); it != formats_->cells.cend(); ++it) {
            int r = static_cast<int>(it.key() >> 32);
            const int c = static_cast<int>(it.key() & 0xFFFFFFFFu);
            if (r >= index) ++r;
            shifted.insert(Formats::key(r, c), it.value());
        }
        formats_->cells.swap(shifted);
        // Text parts beyond the number of columns are dropped; missing parts leave cells empty.
        for (int c = 0; c < std::min<int>(static_cast<int>(parts.size()), Cols()); ++c) cells_->setText(index, c, parts[c]);
    });
    rebuildModel();
}

void FlexGrid::RemoveItem(int index) {
    if (index < 0 || index >= Rows()) return;
    model_->reset([&] {
        cells_->removeRow(index);
        QHash<quint64, CellFormat> shifted;
        for (auto it = formats_->cells.cbegin(); it != formats_->cells.cend(); ++it) {
            int r = static_cast<int>(it.key() >> 32);
            const int c = static_cast<int>(it.key() & 0xFFFFFFFFu);
            // The removed row's formats are dropped and those below move up one.
            if (r == index) continue;
            if (r > index) --r;
            shifted.insert(Formats::key(r, c), it.value());
        }
        formats_->cells.swap(shifted);
    });
    rebuildModel();
}

// ---- Geometry ---------------------------------------------------------------

int FlexGrid::ColWidth(int col) const {
    if (col < 0 || col >= Cols()) return 0;
    // Widths are reported in twips; a fixed column shown as the vertical header reports that
    // header's width, or 0 while it is hidden.
    if (col < headerCols_) return verticalHeader()->isVisibleTo(this) ? verticalHeader()->width() * twipsPerPixel() : 0;
    if (horizontalHeader()->isSectionHidden(col - headerCols_)) return 0;
    return horizontalHeader()->sectionSize(col - headerCols_) * twipsPerPixel();
}

void FlexGrid::setColWidth(int col, int twips) {
    if (col < 0 || col >= Cols()) return;
    // Twips are rounded to the nearest pixel: at 15 twips per pixel, 1000 twips gives (1000 + 7) /
    // 15 = 67 pixels. The pixel value is also stored so rebuildModel can put it back after a
    // reset.
    const int px = std::max(0, (twips + twipsPerPixel() / 2) / twipsPerPixel());
    colWidthPx_[static_cast<size_t>(col)] = px;
    if (col < headerCols_) {
        verticalHeader()->setFixedWidth(px);
        verticalHeader()->setVisible(px > 0);
    } else {
        // A column of width 0 is there (its texts can be read) but not seen.
        horizontalHeader()->setSectionHidden(col - headerCols_, px == 0);
        if (px > 0) horizontalHeader()->resizeSection(col - headerCols_, px);
    }
}

int FlexGrid::RowHeight(int row) const {
    if (row < 0 || row >= Rows()) return 0;
    // A header row reports the horizontal header's height.
    if (row < headerRows_) return horizontalHeader()->height() * twipsPerPixel();
    return verticalHeader()->sectionSize(row - headerRows_) * twipsPerPixel();
}

void FlexGrid::setRowHeight(int row, int twips) {
    if (row < 0 || row >= Rows()) return;
    const int px = std::max(0, (twips + twipsPerPixel() / 2) / twipsPerPixel());
    // Heights are stored by grid row so they survive model resets.
    rowHeightPx_[row] = px;
    if (row < headerRows_) applyHeaderHeight();
    else verticalHeader()->resizeSection(row - headerRows_, px);
}

int FlexGrid::CellLeft() const {
    const int frame = frameWidth();
    // Left edge of the current cell in twips, from the grid widget's own left edge: frame, then
    // the vertical header, then the column's position in the viewport. A cell in the header column
    // is at the frame.
    if (col_ < headerCols_) return frame * twipsPerPixel();
    const int header = headerCols_ ? verticalHeader()->width() : 0;
    return (frame + header + columnViewportPosition(col_ - headerCols_)) * twipsPerPixel();
}

int FlexGrid::CellTop() const {
    const int frame = frameWidth();
    if (row_ < headerRows_) return frame * twipsPerPixel();
    const int header = headerRows_ ? horizontalHeader()->height() : 0;
    return (frame + header + rowViewportPosition(row_ - headerRows_)) * twipsPerPixel();
}

int FlexGrid::CellWidth() const { return ColWidth(col_); }
int FlexGrid::CellHeight() const { return RowHeight(row_); }

// The current cell in pixels in the parent's coordinates, for placing an editor over it; one pixel
// is taken off each side's far edge when grid lines are drawn so the line stays visible.
QRect FlexGrid::cellEditorRect() const {
    const int p = twipsPerPixel();
    const int linie = showGrid() ? 1 : 0;
    return QRect(x() + CellLeft() / p, y() + CellTop() / p, std::max(0, CellWidth() / p - linie),
                 std::max(0, CellHeight() / p - linie));
}

// ---- Alignment and colours ----------------------------------------------------

int FlexGrid::ColAlignment(int col) const {
    if (col < 0 || col >= Cols()) return flex::AlignGeneral;
    return colAlignment_[static_cast<size_t>(col)];
}

void FlexGrid::setColAlignment(int col, int alignment) {
    if (col < 0 || col >= Cols()) return;
    // Stored alignments are clamped into 0 to 9.
    colAlignment_[static_cast<size_t>(col)] = std::clamp(alignment, 0, 9);
    model_->allChanged();
}

const FlexGrid::CellFormat* FlexGrid::format(int row, int col) const {
    auto it = formats_->cells.constFind(Formats::key(row, col));
    // Null means the cell has no format of its own.
    return it == formats_->cells.constEnd() ? nullptr : &it.value();
}

// Creates an empty format for the cell when it has none, so it is only for setters.
FlexGrid::CellFormat& FlexGrid::formatFor(int row, int col) { return formats_->cells[Formats::key(row, col)]; }

int FlexGrid::cellAlignment(int row, int col) const {
    const CellFormat* f = format(row, col);
    // A cell's own alignment wins over its column's.
    if (f && f->alignment >= 0) return f->alignment;
    return ColAlignment(col);
}

void FlexGrid::setCellAlignment(int row, int col, int alignment) {
    changeFormat(row, col, [&](CellFormat& f) { f.alignment = std::clamp(alignment, 0, 9); });
}

void FlexGrid::cellFormatChanged(int row, int col) { model_->cellChanged(row, col); }

QColor FlexGrid::cellBackColor(int row, int col) const {
    const CellFormat* f = format(row, col);
    return f ? f->back : QColor();
}

void FlexGrid::setCellBackColor(int row, int col, const QColor& color) {
    changeFormat(row, col, [&](CellFormat& f) { f.back = color; });
}

QColor FlexGrid::cellForeColor(int row, int col) const {
    const CellFormat* f = format(row, col);
    return f ? f->fore : QColor();
}

void FlexGrid::setCellForeColor(int row, int col, const QColor& color) {
    changeFormat(row, col, [&](CellFormat& f) { f.fore = color; });
}

bool FlexGrid::cellFontBold(int row, int col) const {
    const CellFormat* f = format(row, col);
    return f && f->bold;
}

void FlexGrid::setCellFontBold(int row, int col, bool bold) {
    changeFormat(row, col, [&](CellFormat& f) { f.bold = bold; });
}

void FlexGrid::setBackColor(const QColor& color) {
    backColor_ = color;
    model_->allChanged();
}

void FlexGrid::setBackColorFixed(const QColor& color) {
    backColorFixed_ = color;
    model_->allChanged();
}

// ---- Current cell and selection -------------------------------------------

QModelIndex FlexGrid::viewIndex(int row, int col) const {
    if (row < headerRows_ || col < headerCols_) return {};
    return model_->index(row - headerRows_, col - headerCols_);
}

// LeaveCell fires before the current cell moves, RowColChange and EnterCell after; none fire when
// the cell stays. With fromView the view has already moved and its selection is left as the user
// made it.
void FlexGrid::setCurrentCell(int row, int col, bool fromView) {
    const bool changed = row != row_ || col != col_;
    if (changed) emit LeaveCell();
    row_ = row;
    col_ = col;
    if (!fromView) {
        rowSel_ = row;
        colSel_ = col;
        syncViewSelection();
    }
    if (changed) {
        emit RowColChange();
        emit EnterCell();
    }
}

void FlexGrid::setRow(int row) {
    if (row < 0 || row >= Rows()) return;
    // A move set from code collapses the selection onto the new cell.
    setCurrentCell(row, col_, false);
}

void FlexGrid::setCol(int col) {
    if (col < 0 || col >= Cols()) return;
    setCurrentCell(row_, col, false);
}

void FlexGrid::setRowSel(int row) {
    if (row < 0 || row >= Rows()) return;
    // RowSel and ColSel only move the far end of the selection; the current cell stays.
    rowSel_ = row;
    syncViewSelection();
}

void FlexGrid::setColSel(int col) {
    if (col < 0 || col >= Cols()) return;
    colSel_ = col;
    syncViewSelection();
}

void FlexGrid::setSelectionMode(flex::SelectionMode mode) {
    selectionMode_ = mode;
    // The Qt selection mode follows the highlight setting; the row and column modes are carried by
    // the selection behaviour.
    QTableView::setSelectionMode(highLight_ == flex::HighlightNever ? QAbstractItemView::NoSelection
                                                                     : QAbstractItemView::ContiguousSelection);
    switch (mode) {
    case flex::SelectionByRow: setSelectionBehavior(QAbstractItemView::SelectRows); break;
    case flex::SelectionByColumn: setSelectionBehavior(QAbstractItemView::SelectColumns); break;
    default: setSelectionBehavior(QAbstractItemView::SelectItems); break;
    }
    syncViewSelection();
}

void FlexGrid::setHighLight(flex::HighLight mode) {
    highLight_ = mode;
    // Never: nothing is drawn selected, so every cell keeps its own colours;
    // the current cell and RowSel/ColSel are still kept. With focus: the
    // highlight goes when the grid loses the focus.
    QPalette p = palette();
    const QPalette base = QApplication::palette(this);
    p.setColor(QPalette::Inactive, QPalette::Highlight,
               mode == flex::HighlightWithFocus ? QColor(Qt::transparent) : base.color(QPalette::Inactive, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               mode == flex::HighlightWithFocus ? base.color(QPalette::Text) : base.color(QPalette::Inactive, QPalette::HighlightedText));
    setPalette(p);
    // A grid that never highlights also never takes the focus.
    setFocusPolicy(mode == flex::HighlightNever ? Qt::NoFocus : Qt::StrongFocus);
    QTableView::setSelectionMode(mode == flex::HighlightNever ? QAbstractItemView::NoSelection
                                                               : QAbstractItemView::ContiguousSelection);
    syncViewSelection();
    viewport()->update();
}

// Puts the grid's current cell and selection on the view.
void FlexGrid::syncViewSelection() {
    QItemSelectionModel* sm = selectionModel();
    if (!sm) return;
    // syncing_ stops the selectionChanged handler and currentChanged from writing the selection
    // back while it is being set.
    syncing_ = true;
    const QModelIndex current = viewIndex(row_, col_);
    if (current.isValid()) sm->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    else sm->clearCurrentIndex();
    // The selection never reaches into fixed rows or columns: with one fixed row, current row 4
    // and RowSel 2, rows 2 to 4 are selected; with current row 0 the top is raised to 1.
    int top = std::max(std::min(row_, rowSel_), std::max(headerRows_, fixedRows_));
    int bottom = std::max(row_, rowSel_);
    int left = std::max(std::min(col_, colSel_), std::max(headerCols_, fixedCols_));
    int right = std::max(col_, colSel_);
    // By row, the selection spans every non-fixed column; by column, every non-fixed row.
    if (selectionMode_ == flex::SelectionByRow) {
        left = std::max(headerCols_, fixedCols_);
        right = Cols() - 1;
    } else if (selectionMode_ == flex::SelectionByColumn) {
        top = std::max(headerRows_, fixedRows_);
        bottom = Rows() - 1;
    }
    // Any range that is empty or reaches past the grid clears the view's selection instead.
    if (highLight_ != flex::HighlightNever && top <= bottom && left <= right && bottom < Rows() && right < Cols()) {
        sm->select(QItemSelection(viewIndex(top, left), viewIndex(bottom, right)), QItemSelectionModel::ClearAndSelect);
    } else {
        sm->clearSelection();
    }
    syncing_ = false;
}

void FlexGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (syncing_ || !current.isValid()) return;
    // View coordinates are turned back into grid rows and columns by adding the header counts.
    const int row = current.row() + headerRows_;
    const int col = current.column() + headerCols_;
    rowSel_ = row;
    colSel_ = col;
    // By row, ColSel goes to the last column so the selection reads as whole rows.
    if (selectionMode_ == flex::SelectionByRow) colSel_ = Cols() - 1;
    setCurrentCell(row, col, true);
}

int FlexGrid::TopRow() const {
    const int body = rowAt(0);
    // With no body row at the top of the viewport, the first non-fixed row is reported, clamped
    // into the grid.
    if (body < 0) return std::min(fixedRows_, std::max(0, Rows() - 1));
    return std::max(body + headerRows_, fixedRows_);
}

void FlexGrid::setTopRow(int row) {
    if (row < 0 || row >= Rows() || row < headerRows_) return;
    const int body = row - headerRows_;
    QScrollBar* bar = verticalScrollBar();
    // Per-item scrolling counts in rows, per-pixel scrolling in pixels, so the target is the row
    // index or the row's offset added to the current value.
    if (verticalScrollMode() == QAbstractItemView::ScrollPerItem) {
        bar->setValue(std::min(body, bar->maximum()));
    } else {
        bar->setValue(std::min(rowViewportPosition(body) + bar->value(), bar->maximum()));
    }
}

bool FlexGrid::RowIsVisible(int row) const {
    if (row < 0 || row >= Rows()) return false;
    if (row < headerRows_) return true;
    const int y = rowViewportPosition(row - headerRows_);
    // Only a fully shown row counts as visible.
    return y >= 0 && y + rowHeight(row - headerRows_) <= viewport()->height();
}

// ---- Mouse and keys ---------------------------------------------------------

void FlexGrid::updateMouseCell(const QPoint& pos) {
    const int r = rowAt(pos.y());
    const int c = columnAt(pos.x());
    // -1 marks a position outside any row or column.
    mouseRow_ = r < 0 ? -1 : r + headerRows_;
    mouseCol_ = c < 0 ? -1 : c + headerCols_;
}

void FlexGrid::mousePressEvent(QMouseEvent* event) {
    updateMouseCell(event->position().toPoint());
    // pressed_ makes Click fire only for a release that follows a press in this grid.
    pressed_ = true;
    QTableView::mousePressEvent(event);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    if (pressed_) {
        pressed_ = false;
        updateMouseCell(event->position().toPoint());
        emit Click();
    }
}

void FlexGrid::mouseMoveEvent(QMouseEvent* event) {
    updateMouseCell(event->position().toPoint());
    QTableView::mouseMoveEvent(event);
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    updateMouseCell(event->position().toPoint());
    QTableView::mouseDoubleClickEvent(event);
    emit DblClick();
}

void FlexGrid::keyPressEvent(QKeyEvent* event) {
    // KeyDown is raised before the view handles the key, so handlers see it before the current
    // cell moves.
    emit KeyDown(event->key(), event->modifiers());
    QTableView::keyPressEvent(event);
}

void FlexGrid::keyReleaseEvent(QKeyEvent* event) {
    QTableView::keyReleaseEvent(event);
    // Auto-repeat releases are skipped, so KeyUp fires once per real release.
    if (!event->isAutoRepeat()) emit KeyUp(event->key(), event->modifiers());
}

void FlexGrid::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // Cached advances belong to the old font, and the default row height follows the font's
        // height.
        advanceCache_.clear();
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    }
    QTableView::changeEvent(event);
}

bool FlexGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == corner_ && event->type() == QEvent::Paint) {
        paintCorner();
        // The corner's own painting is replaced entirely.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

// Cell (0, 0) in the corner, drawn as a header section with its text.
void FlexGrid::paintCorner() {
    QStyleOptionHeader opt;
    opt.initFrom(corner_);
    // The corner button itself is switched off (it would select the whole
    // grid); its text takes the grid's own colours, not the greyed ones.
    opt.palette = palette();
    opt.palette.setCurrentColorGroup(isEnabled() ? QPalette::Active : QPalette::Disabled);
    opt.state = QStyle::State_Horizontal | QStyle::State_Raised;
    if (isEnabled()) opt.state |= QStyle::State_Enabled;
    opt.rect = corner_->rect();
    // The corner is drawn as a single header section holding cell (0, 0), with that cell's
    // alignment, colours and bold.
    opt.position = QStyleOptionHeader::OnlyOneSection;
    opt.text = model_->headerCell(0, 0, Qt::DisplayRole).toString();
    opt.textAlignment = model_->headerCell(0, 0, Qt::TextAlignmentRole).value<Qt::Alignment>();
    const QVariant back = model_->headerCell(0, 0, Qt::BackgroundRole);
    if (back.isValid()) {
        opt.palette.setBrush(QPalette::Button, back.value<QBrush>());
        opt.palette.setBrush(QPalette::Window, back.value<QBrush>());
    }
    const QVariant fore = model_->headerCell(0, 0, Qt::ForegroundRole);
    if (fore.isValid()) opt.palette.setBrush(QPalette::ButtonText, fore.value<QBrush>());
    QStylePainter painter(corner_);
    const QVariant bold = model_->headerCell(0, 0, Qt::FontRole);
    if (bold.isValid()) painter.setFont(bold.value<QFont>());
    painter.drawControl(QStyle::CE_Header, opt);
}

// ---- Merging ----------------------------------------------------------------

void FlexGrid::setMergeCells(flex::MergeCells mode) {
    mergeCells_ = mode;
    // Merging row 0 or column 0 can take a header away, so the layout is checked too.
    updateLayoutMode();
    scheduleMerges();
}

bool FlexGrid::MergeRow(int row) const {
    // Rows never set report false.
    return row >= 0 && row < static_cast<int>(mergeRow_.size()) && mergeRow_[static_cast<size_t>(row)];
}

void FlexGrid::setMergeRow(int row, bool merge) {
    if (row < 0) return;
    // The flag vector grows on demand, new rows unmerged.
    if (row >= static_cast<int>(mergeRow_.size())) mergeRow_.resize(static_cast<size_t>(row) + 1, false);
    mergeRow_[static_cast<size_t>(row)] = merge;
    if (row == 0) updateLayoutMode();
    scheduleMerges();
}

bool FlexGrid::MergeCol(int col) const {
    return col >= 0 && col < static_cast<int>(mergeCol_.size()) && mergeCol_[static_cast<size_t>(col)];
}

void FlexGrid::setMergeCol(int col, bool merge) {
    if (col < 0) return;
    if (col >= static_cast<int>(mergeCol_.size())) mergeCol_.resize(static_cast<size_t>(col) + 1, false);
    mergeCol_[static_cast<size_t>(col)] = merge;
    if (col == 0) updateLayoutMode();
    scheduleMerges();
}

void FlexGrid::setCellSpan(int row, int col, int rowSpan, int colSpan) {
    // Spans are kept as asked, at least 1 by 1, and clipped to the grid only when merges are
    // applied.
    spans_.push_back({row, col, std::max(rowSpan, 1), std::max(colSpan, 1)});
    scheduleMerges();
}

void FlexGrid::clearCellSpans() {
    spans_.clear();
    scheduleMerges();
}

void FlexGrid::scheduleMerges() {
    // Many changes in one pass of the event loop cause a single recomputation on a zero-delay
    // timer.
    if (mergesDirty_) return;
    mergesDirty_ = true;
    QTimer::singleShot(0, this, [this] { applyMerges(); });
}

FlexGrid::Range FlexGrid::mergedRange(int row, int col) const {
    // A pending recomputation is run first so the answer matches the current texts; a cell in no
    // span is its own 1 by 1 range.
    if (mergesDirty_) const_cast<FlexGrid*>(this)->applyMerges();
    for (const Range& r : activeSpans_) {
        if (row >= r.row && row < r.row + r.rows && col >= r.col && col < r.col + r.cols) return r;
    }
    return {row, col, 1, 1};
}

// Works out the spans: the explicit ones first, then runs of equal texts in
// the rows and columns allowed to merge. Cells shown in a header never merge.
void FlexGrid::applyMerges() {
    if (!mergesDirty_) return;
    mergesDirty_ = false;
    // Every span is rebuilt from scratch; covered marks cells already in a span so later ranges
    // never overlap earlier ones.
    clearSpans();
    activeSpans_.clear();
    const int rows = Rows();
    const int cols = Cols();
    std::vector<char> covered(static_cast<size_t>(rows) * static_cast<size_t>(cols), 0);
    auto free = [&](int r, int c) { return !covered[static_cast<size_t>(r) * cols + c]; };
    auto take = [&](const Range& range) {
        // A 1 by 1 range is no span and is not recorded.
        if (range.rows == 1 && range.cols == 1) return;
        for (int r = range.row; r < range.row + range.rows; ++r)
            for (int c = range.col; c < range.col + range.cols; ++c) covered[static_cast<size_t>(r) * cols + c] = 1;
        activeSpans_.push_back(range);
        // Grid coordinates are turned into view coordinates for Qt's span.
        setSpan(range.row - headerRows_, range.col - headerCols_, range.rows, range.cols);
    };
    for (Range s : spans_) {
        // Explicit spans starting in a header or outside the grid are skipped, those too large are
        // cut at the grid's edge, and any overlapping an earlier span is dropped whole.
        if (s.row < headerRows_ || s.col < headerCols_ || s.row >= rows || s.col >= cols) continue;
        s.rows = std::min(s.rows, rows - s.row);
        s.cols = std::min(s.cols, cols - s.col);
        bool ok = true;
        for (int r = s.row; r < s.row + s.rows && ok; ++r)
            for (int c = s.col; c < s.col + s.cols && ok; ++c) ok = free(r, c);
        if (ok) take(s);
    }
    // With merging off only explicit spans take effect.
    if (mergeCells_ == flex::MergeNever) return;
    for (int r = headerRows_; r < rows; ++r) {
        if (!MergeRow(r)) continue;
        int c = headerCols_;
        // Row runs come before column runs, so a cell already in a row run cannot join a column
        // run. Texts "A", "A", "", "A" give one span over the first two cells; the empty cell
        // never merges and the last "A" stays alone.
        while (c < cols) {
            int end = c + 1;
            const std::string_view text = cells_->utf8(r, c);
            if (!text.empty() && free(r, c)) {
                while (end < cols && free(r, end) && cells_->utf8(r, end) == text) ++end;
                take({r, c, 1, end - c});
            }
            c = end;
        }
    }
    for (int c = headerCols_; c < cols; ++c) {
        if (!MergeCol(c)) continue;
        int r = headerRows_;
        while (r < rows) {
            int end = r + 1;
            const std::string_view text = cells_->utf8(r, c);
            if (!text.empty() && free(r, c)) {
                while (end < rows && free(end, c) && cells_->utf8(end, c) == text) ++end;
                take({r, c, end - r, 1});
            }
            r = end;
        }
    }
}

// ---- Drawing and measuring --------------------------------------------------

void FlexGrid::setRedraw(bool redraw) {
    // While redraw is off the viewport is not repainted; turning it on repaints once.
    redraw_ = redraw;
    viewport()->setUpdatesEnabled(redraw);
    if (redraw) viewport()->update();
}

qreal FlexGrid::charAdvance(char32_t ch) const {
    // Advances of characters below this bound are cached in a lazily built table in which -1 marks
    // one not yet measured; others are measured each time.
    constexpr char32_t cached = 0x3000;
    if (ch < cached) {
        if (advanceCache_.empty()) advanceCache_.assign(cached, -1.0);
        qreal& slot = advanceCache_[ch];
        if (slot < 0) slot = QFontMetricsF(font()).horizontalAdvance(QString::fromUcs4(&ch, 1));
        return slot;
    }
    return QFontMetricsF(font()).horizontalAdvance(QString::fromUcs4(&ch, 1));
}

int FlexGrid::textWidthPixels(const QString& text) const {
    qreal width = 0;
    // The sum of single-character advances, with no kerning, rounded up to whole pixels.
    for (char32_t ch : text.toUcs4()) width += charAdvance(ch);
    return static_cast<int>(std::ceil(width));
}

int FlexGrid::widestTextPixels(int col) const {
    if (col < 0 || col >= Cols()) return 0;
    qreal widest = 0;
    // No character is wider than maxAdvance, and a UTF-8 text has no more characters than bytes,
    // so a cell whose byte count times maxAdvance cannot beat the widest so far is skipped unread.
    const qreal maxAdvance = std::max<qreal>(1.0, QFontMetricsF(font()).maxWidth());
    // The advances of the Latin letters at hand (a laboratory's names, ă â î
    // ș ț included): every cell of a 100 000-row grid is measured at each
    // load. Qt's advances are whole 64ths of a pixel, so they add up as
    // integers, exactly as they would in floating point and faster; a font
    // whose advances are not is measured in floating point.
    constexpr char32_t kLatin = 0x250;
    std::array<int64_t, kLatin> latin;
    bool whole = true;
    for (char32_t ch = 0; ch < kLatin; ++ch) {
        const qreal units = charAdvance(ch) * 64;
        latin[ch] = static_cast<int64_t>(units);
        // Whole units also have to stay below 2^20 for the fast path to be taken.
        whole = whole && units == std::floor(units) && units < (1 << 20);
    }
    for (int r = 0; r < Rows(); ++r) {
        // A sorted grid's texts lie in the pool in the order they were read:
        // the text a few rows on is fetched while this one is measured.
        if (const char* ahead = cells_->utf8(r + 8, col).data()) __builtin_prefetch(ahead);
        const std::string_view bytes = cells_->utf8(r, col);
        // Every row is measured, row 0 included; the header's own measure is added in
        // textColumnWidthPixels.
        if (bytes.empty() || static_cast<qreal>(bytes.size()) * maxAdvance <= widest) continue;
        int64_t units = 0;
        qreal width = 0;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const auto* end = p + bytes.size();
        while (p < end) {
            char32_t ch = *p++;
            // ASCII takes a table lookup; longer UTF-8 sequences are decoded from the lead byte's
            // payload bits and up to three continuation bytes, stopping at the end of the text.
            if (ch < 0x80 && whole) {
                units += latin[ch];
                continue;
            }
            int extra = 0;
            if (ch >= 0xF0) {
                ch &= 0x07;
                extra = 3;
            } else if (ch >= 0xE0) {
                ch &= 0x0F;
                extra = 2;
            } else if (ch >= 0xC0) {
                ch &= 0x1F;
                extra = 1;
            }
            for (int i = 0; i < extra && p < end; ++i, ++p) ch = (ch << 6) | (*p & 0x3F);
            // Decoded characters inside the table use its units; all others, or every character
            // when the units are not whole, are summed in floating point. "Ab" adds the two table
            // entries and divides by 64.
            if (ch < kLatin && whole) units += latin[ch];
            else width += charAdvance(ch);
        }
        widest = std::max(widest, width + static_cast<qreal>(units) / 64);
    }
    return static_cast<int>(std::ceil(widest));
}

int FlexGrid::cellPaddingPixels(int row, int col) const {
    // Header cells take the header's margin on both sides.
    if (row < headerRows_ || col < headerCols_) {
        const QHeaderView* h = row < headerRows_ ? horizontalHeader() : verticalHeader();
        return 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    }
    // The text of an item keeps this margin on each side, and the grid line
    // is drawn inside the column's width.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // Body cells take the focus frame margin plus one on each side, and one more pixel for the
    // grid line.
    return 2 * margin + (showGrid() ? 1 : 0);
}

int FlexGrid::cellWidthPixels(int row, int col) const {
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols()) return 0;
    // A header cell as the header measures its section.
    if (row < headerRows_ && col >= headerCols_) return horizontalHeader()->sectionSizeHint(col - headerCols_);
    // A multi-line text is as wide as its widest line.
    const bool bold = cellFontBold(row, col);
    QFont f = font();
    f.setBold(bold);
    const QFontMetricsF fm(f);
    qreal widest = 0;
    for (const QString& line : cells_->text(row, col).split(QLatin1Char('\n'))) {
        QString l = line;
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
        // Bold cells are measured with a bold font; the advance cache holds only the grid's
        // regular font.
        widest = std::max<qreal>(widest, bold ? fm.horizontalAdvance(l) : textWidthPixels(l));
    }
    return static_cast<int>(std::ceil(widest)) + cellPaddingPixels(row, col);
}

int FlexGrid::textColumnWidthPixels(int col) const {
    if (col < 0 || col >= Cols()) return 0;
    // The body's texts in one fast pass, then the cells drawn otherwise
    // (header rows, bold cells) one by one.
    int width = widestTextPixels(col) + cellPaddingPixels(Rows(), col);
    for (int r = 0; r < std::min(headerRows_, Rows()); ++r) width = std::max(width, cellWidthPixels(r, col));
    // Bold cells of the column are measured one by one; the fast pass above measured them in the
    // regular font.
    for (auto it = formats_->cells.cbegin(); it != formats_->cells.cend(); ++it)
        if (static_cast<int>(it.key() & 0xFFFFFFFFu) == col && it.value().bold)
            width = std::max(width, cellWidthPixels(static_cast<int>(it.key() >> 32), col));
    return width;
}

void FlexGrid::fitColumnWidths(const QString& pad) {
    const int padPx = textWidthPixels(pad);
    // The padding text's width is added and the sum is given in twips, which setColWidth rounds
    // back to the same pixels: 100 pixels of text and an 8-pixel pad give a 108-pixel column.
    for (int c = 0; c < Cols(); ++c) setColWidth(c, (textColumnWidthPixels(c) + padPx) * twipsPerPixel());
}

// ---- Bulk filling -----------------------------------------------------------

void FlexGrid::beginLoad(int cols, int expectedRows) {
    // Starts a model reset that endLoad ends; rows appended between the two calls are not seen by
    // the view until then.
    model_->beginReset();
    cells_->restart(cols);
    cells_->reserve(expectedRows, 12);
    formats_->cells.clear();
    // A load starts from plain columns: formats, spans, alignments, widths and heights are
    // dropped; merge flags and the fixed counts stay.
    spans_.clear();
    colAlignment_.assign(static_cast<size_t>(std::max(cols, 0)), flex::AlignGeneral);
    colWidthPx_.assign(static_cast<size_t>(std::max(cols, 0)), -1);
    rowHeightPx_.clear();
}

void FlexGrid::appendRowUtf8(const std::string_view* cells, int count) { cells_->appendRowUtf8(cells, count); }

// Rows from firstRow onward are rearranged by the store according to order, before endLoad shows
// them.
void FlexGrid::reorderLoadedRows(int firstRow, const std::vector<int>& order) { cells_->reorderRows(firstRow, order); }

void FlexGrid::endLoad() {
    model_->endReset();
    const int oldRow = row_;
    const int oldCol = col_;
    // After a load the current cell is the first non-fixed cell, clamped into the grid, and the
    // selection collapses onto it.
    row_ = std::min(fixedRows_, std::max(0, Rows() - 1));
    col_ = std::min(fixedCols_, std::max(0, Cols() - 1));
    rowSel_ = row_;
    colSel_ = col_;
    rebuildModel();
    // RowColChange and EnterCell fire only when the load moved the current cell; no LeaveCell is
    // raised here.
    if (row_ != oldRow || col_ != oldCol) {
        emit RowColChange();
        emit EnterCell();
    }
}
