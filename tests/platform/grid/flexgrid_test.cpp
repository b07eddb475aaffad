#include <QAbstractButton>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "gridgeometry.h"
#include "platform/grid/flexgrid.h"

namespace {
// A register-like grid: field names in row 0 (the header), no fixed column.
void fillRegister(FlexGrid& g, int records, int cols) {
    g.setFixedCols(0);
    g.setCols(cols);
    g.setRows(records + 1);
    for (int c = 0; c < cols; ++c) g.setTextMatrix(0, c, QString("F%1").arg(c));
    for (int r = 1; r <= records; ++r)
        for (int c = 0; c < cols; ++c) g.setTextMatrix(r, c, QString("%1.%2").arg(r).arg(c));
}
}  // namespace

TEST(FlexGrid, FixedRowIsTheHeaderAndBodyCellsMapToGridCoordinates) {
    FlexGrid g;
    fillRegister(g, 3, 4);
    QAbstractItemModel* m = g.model();
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->columnCount(), 4);
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), "F2");
    EXPECT_EQ(m->index(0, 0).data().toString(), "1.0");
    EXPECT_EQ(g.TextMatrix(3, 3), "3.3");
    EXPECT_TRUE(g.horizontalHeader()->isVisibleTo(&g));
    EXPECT_FALSE(g.verticalHeader()->isVisibleTo(&g));

    // With a fixed column too, column 0 is the row header.
    g.setFixedCols(1);
    EXPECT_EQ(m->columnCount(), 3);
    EXPECT_EQ(m->headerData(1, Qt::Vertical).toString(), "2.0");
    EXPECT_EQ(m->index(0, 0).data().toString(), "1.1");

    // No fixed rows or columns (the instrument pane): every cell in the body.
    g.setFixedRows(0);
    g.setFixedCols(0);
    EXPECT_EQ(m->rowCount(), 4);
    EXPECT_EQ(m->index(0, 0).data().toString(), "F0");
    EXPECT_FALSE(g.horizontalHeader()->isVisibleTo(&g));

    // Two fixed rows stay in the body, drawn in the fixed colour.
    g.setFixedRows(2);
    EXPECT_EQ(m->rowCount(), 4);
    EXPECT_EQ(m->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), g.BackColorFixed());
    EXPECT_FALSE(m->index(1, 0).flags() & Qt::ItemIsSelectable);
    EXPECT_TRUE(m->index(2, 0).flags() & Qt::ItemIsSelectable);
}

TEST(FlexGrid, RowAndColMoveTheCurrentCellAndFireRowColChangeOnce) {
    FlexGrid g;
    fillRegister(g, 5, 3);
    QSignalSpy changes(&g, &FlexGrid::RowColChange);
    QSignalSpy enters(&g, &FlexGrid::EnterCell);
    QSignalSpy leaves(&g, &FlexGrid::LeaveCell);
    g.setRow(3);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(enters.count(), 1);
    EXPECT_EQ(leaves.count(), 1);
    g.setRow(3);  // no move, no event
    EXPECT_EQ(changes.count(), 1);
    g.setCol(0);
    g.setColSel(2);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(g.RowSel(), 3);
    EXPECT_EQ(g.ColSel(), 2);
    EXPECT_EQ(g.Text(), "3.0");
    // The view shows the same current cell and the whole row selected.
    EXPECT_EQ(g.currentIndex().row(), 2);
    EXPECT_EQ(g.selectionModel()->selectedIndexes().size(), 3);
    // Out of range is ignored.
    g.setRow(99);
    EXPECT_EQ(g.Row(), 3);

    // A move by the user (the view's current index) reaches Row and Col.
    g.setCurrentIndex(g.model()->index(0, 1));
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(changes.count(), 3);
}

TEST(FlexGrid, CellFormatsAlignmentAndClear) {
    FlexGrid g;
    g.setFixedRows(0);
    g.setFixedCols(0);
    g.setRows(2);
    g.setCols(2);
    g.setTextMatrix(0, 0, "Nr_crt");
    g.setTextMatrix(0, 1, "12");
    g.setCellBackColor(0, 0, flex::oleColor(0xC0FFFF));
    g.setColAlignment(1, flex::AlignCenterCenter);
    g.setRow(1);
    g.setCol(1);
    g.setCellForeColor(Qt::red);  // of the current cell
    g.setCellFontBold(true);

    QAbstractItemModel* m = g.model();
    EXPECT_EQ(m->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xFF, 0xC0));
    EXPECT_EQ(g.cellBackColor(0, 0), QColor(0xFF, 0xFF, 0xC0));
    EXPECT_EQ(m->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    EXPECT_EQ(m->index(1, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(m->index(1, 1).data(Qt::FontRole).value<QFont>().bold());
    // General alignment: numbers right, texts left.
    EXPECT_EQ(g.ColAlignment(0), flex::AlignGeneral);
    g.setTextMatrix(1, 0, "3,5");
    EXPECT_TRUE(m->index(1, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_TRUE(m->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);

    // A grid that never highlights shows its cells' own colours when selected.
    g.setHighLight(flex::HighlightNever);
    g.setRow(0);
    g.setCol(0);
    g.setColSel(1);
    EXPECT_TRUE(g.selectionModel()->selectedIndexes().isEmpty());
    EXPECT_EQ(g.ColSel(), 1);
    g.setHighLight(flex::HighlightAlways);
    EXPECT_EQ(g.selectionModel()->selectedIndexes().size(), 2);

    g.setColWidth(1, 1500);
    g.Clear();
    EXPECT_EQ(g.TextMatrix(0, 0), "");
    EXPECT_FALSE(g.cellBackColor(0, 0).isValid());
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.ColWidth(1), 1500);  // widths survive Clear
}

TEST(FlexGrid, WidthsInTwipsAndColumnsFittedToTheWidestText) {
    FlexGrid g;
    fillRegister(g, 3, 3);
    g.setTextMatrix(2, 1, "un text mult mai lat decat restul");
    g.setColWidth(0, 3000);
    EXPECT_EQ(g.ColWidth(0), 3000);
    g.setRowHeight(1, 450);
    EXPECT_EQ(g.RowHeight(1), 450);

    g.fitColumnWidths("XX");
    const int pad = g.textWidthPixels("XX");
    const int margine = g.cellPaddingPixels(1, 1);
    EXPECT_EQ(g.ColWidth(1), (g.textWidthPixels("un text mult mai lat decat restul") + margine + pad) * 15);
    EXPECT_EQ(g.ColWidth(0), (std::max(g.cellWidthPixels(0, 0), g.cellWidthPixels(1, 0)) + pad) * 15);
    // Width 0: the column is kept (its texts read) but not shown.
    g.setColWidth(2, 0);
    EXPECT_EQ(g.ColWidth(2), 0);
    EXPECT_TRUE(g.horizontalHeader()->isSectionHidden(2));
    EXPECT_EQ(g.TextMatrix(1, 2), "1.2");
    g.setColWidth(2, 900);
    EXPECT_EQ(g.ColWidth(2), 900);
    // The header text counts too; an empty column is as wide as the pad.
    g.setCols(4);
    g.fitColumnWidths("XX");
    EXPECT_EQ(g.ColWidth(3), (std::max(g.cellWidthPixels(0, 3), g.cellPaddingPixels(1, 3)) + pad) * 15);
    // Measuring by characters agrees with the font's own measure.
    EXPECT_NEAR(g.textWidthPixels("Registrul 'Aparate' ăîșțâ"),
                QFontMetrics(g.font()).horizontalAdvance("Registrul 'Aparate' ăîșțâ"), 3);
}

TEST(FlexGrid, FittedColumnsShowEveryTextWholeAsTheGridDrawsIt) {
    // The widest texts of every kind: a header, a bold cell, Romanian
    // letters, a name as long as a register allows; no pad beside them.
    FlexGrid g;
    g.setCols(4);
    g.setRows(4);
    g.setFixedRows(1);
    g.setFixedCols(0);
    const char* const texte[4][4] = {
        {"Nr. Bul/Cer etalonare", "Data ver/et", "Rezultat ver/et", "Ver/Et de"},
        {"CE 10/2023", "05.01.2023", "Admis", "Ionescu Ion"},
        {"1", "05.02.2023", "Respins", "Ionescu Ion Vasile-Ştefan Ţărănuş"},
        {"WWWWWWWWWW", "31.12.2099", "Necorespunzator", "Popescu-Mădălina Ă Î Ș Ț"},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) g.setTextMatrix(r, c, QString::fromUtf8(texte[r][c]));
    g.setRow(3);
    g.setCol(2);
    g.setCellFontBold(true);
    g.fitColumnWidths(QString());
    g.resize(900, 200);
    g.show();
    for (int c = 0; c < 4; ++c) {
        QString why;
        EXPECT_TRUE(columnShowsEveryTextWhole(g, c, &why)) << why.toStdString();
    }
}

TEST(FlexGrid, TopRowScrollsAsFarAsItCanAndRowIsVisible) {
    FlexGrid g;
    fillRegister(g, 200, 3);
    g.resize(300, 200);
    g.show();
    EXPECT_EQ(g.TopRow(), 1);
    EXPECT_TRUE(g.RowIsVisible(1));
    EXPECT_FALSE(g.RowIsVisible(150));
    QSignalSpy scrolls(&g, &FlexGrid::Scroll);
    g.setTopRow(100);
    EXPECT_GE(scrolls.count(), 1);
    EXPECT_EQ(g.TopRow(), 100);
    EXPECT_TRUE(g.RowIsVisible(100));
    g.setTopRow(200);  // the last row cannot be the top: the grid scrolls to the end
    EXPECT_LT(g.TopRow(), 200);
    EXPECT_TRUE(g.RowIsVisible(200));
}

TEST(FlexGrid, HeaderClickCellClickDoubleClickAndKeys) {
    FlexGrid g;
    fillRegister(g, 10, 3);
    g.resize(400, 300);
    g.show();
    QSignalSpy clicks(&g, &FlexGrid::Click);
    QSignalSpy headers(&g, &FlexGrid::headerClicked);
    QSignalSpy doubles(&g, &FlexGrid::DblClick);
    QSignalSpy ups(&g, &FlexGrid::KeyUp);

    QHeaderView* header = g.horizontalHeader();
    const int x = header->sectionViewportPosition(2) + header->sectionSize(2) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    ASSERT_EQ(headers.count(), 1);
    EXPECT_EQ(headers.at(0).at(0).toInt(), 2);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(g.MouseRow(), 0);
    EXPECT_EQ(g.MouseCol(), 2);
    EXPECT_EQ(g.Row(), 1);  // a header click moves nothing

    const QRect cell = g.visualRect(g.model()->index(3, 1));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(g.MouseRow(), 4);
    EXPECT_EQ(g.MouseCol(), 1);
    EXPECT_EQ(g.Row(), 4);
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(doubles.count(), 1);
    // A double click on the header row is a double click too, on row 0.
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    EXPECT_EQ(doubles.count(), 2);
    EXPECT_EQ(g.MouseRow(), 0);
    EXPECT_EQ(g.MouseCol(), 2);
    EXPECT_EQ(g.Row(), 4);  // it moves nothing

    QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(g.Row(), 5);
    QTest::keyClick(&g, Qt::Key_Insert);
    ASSERT_GE(ups.count(), 2);
    EXPECT_EQ(ups.last().at(0).toInt(), int(Qt::Key_Insert));
}

TEST(FlexGrid, FreeMergingJoinsEqualNeighboursWhereAllowed) {
    // The annual plan's heading: two fixed rows, month titles over P/R pairs.
    FlexGrid g;
    g.setCols(6);
    g.setRows(4);
    g.setFixedRows(2);
    g.setFixedCols(0);
    g.setMergeCells(flex::MergeFree);
    const char* row0[] = {"Den", "Scad ", "Ian ", "Ian ", "Feb ", "Feb "};
    const char* row1[] = {"", "", "P", "R", "P", "R"};
    for (int c = 0; c < 6; ++c) {
        g.setTextMatrix(0, c, row0[c]);
        g.setTextMatrix(1, c, row1[c]);
    }
    g.setTextMatrix(2, 0, "A");
    g.setTextMatrix(3, 0, "A");
    g.setTextMatrix(2, 2, "1");
    g.setTextMatrix(2, 3, "1");
    g.setMergeRow(0, true);
    g.setMergeCol(0, true);

    auto range = g.mergedRange(0, 3);
    EXPECT_EQ(range.col, 2);
    EXPECT_EQ(range.cols, 2);
    EXPECT_EQ(g.mergedRange(0, 5).col, 4);
    EXPECT_EQ(g.mergedRange(0, 1).cols, 1);
    EXPECT_EQ(g.mergedRange(3, 0).row, 2);  // column 0 merges downwards
    EXPECT_EQ(g.mergedRange(3, 0).rows, 2);
    EXPECT_EQ(g.mergedRange(2, 3).cols, 1);  // row 2 may not merge
    EXPECT_EQ(g.columnSpan(0, 2), 2);         // and the view shows it

    g.setMergeCol(0, false);
    EXPECT_EQ(g.mergedRange(3, 0).rows, 1);
    g.setMergeCells(flex::MergeNever);
    EXPECT_EQ(g.mergedRange(0, 3).cols, 1);
}

TEST(FlexGrid, AddItemRemoveItemAndBulkLoad) {
    FlexGrid g;
    fillRegister(g, 2, 2);
    g.setCellBackColor(2, 1, Qt::green);
    g.AddItem("a\tb", 1);
    EXPECT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.TextMatrix(1, 1), "b");
    EXPECT_EQ(g.TextMatrix(2, 0), "1.0");
    EXPECT_EQ(g.cellBackColor(3, 1), QColor(Qt::green));  // formats move with their row
    g.RemoveItem(1);
    EXPECT_EQ(g.TextMatrix(1, 0), "1.0");
    EXPECT_EQ(g.cellBackColor(2, 1), QColor(Qt::green));

    QSignalSpy changes(&g, &FlexGrid::RowColChange);
    g.setRow(2);
    g.beginLoad(3, 2);
    std::string_view names[] = {"Nr_crt", "Denumire", "Poz_Lista"};
    std::string_view row[] = {"7", "Șubler", ""};
    g.appendRowUtf8(names, 3);
    g.appendRowUtf8(row, 3);
    g.endLoad();
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.Cols(), 3);
    EXPECT_EQ(g.TextMatrix(1, 1), QString::fromUtf8("Șubler"));
    EXPECT_FALSE(g.cellBackColor(1, 1).isValid());
    EXPECT_EQ(g.Row(), 1);  // back on the first record
    EXPECT_EQ(g.model()->headerData(0, Qt::Horizontal).toString(), "Nr_crt");
    EXPECT_GE(changes.count(), 2);
}

TEST(FlexGrid, CornerCellAndHeaderCellsShowTheirTextAndFormats) {
    // The planner's calendar: one fixed row of month titles, one fixed
    // column of days, "Zile/luni" in cell (0, 0).
    FlexGrid g;
    g.setCols(13);
    g.setRows(32);
    ASSERT_EQ(g.FixedRows(), 1);
    ASSERT_EQ(g.FixedCols(), 1);
    for (int d = 1; d <= 31; ++d) g.setTextMatrix(d, 0, QString::number(d));
    g.setTextMatrix(0, 1, "**Ian**");
    g.setColWidth(0, 1200);
    g.resize(600, 400);
    g.show();
    QAbstractButton* corner = nullptr;
    for (QAbstractButton* b : g.findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (b->isVisibleTo(&g)) corner = b;
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->geometry().width(), 1200 / 15);
    const QImage fara = corner->grab().toImage();
    g.setTextMatrix(0, 0, "Zile/luni");
    EXPECT_EQ(g.TextMatrix(0, 0), "Zile/luni");
    const QImage cu = corner->grab().toImage();
    EXPECT_NE(fara, cu);  // the text is drawn
    g.setTextMatrix(0, 0, "");
    EXPECT_EQ(corner->grab().toImage(), fara);

    // Colours and bold of fixed cells reach the headers.
    QAbstractItemModel* m = g.model();
    g.setCellBackColor(0, 1, Qt::yellow);
    g.setCellForeColor(5, 0, Qt::red);
    g.setCellFontBold(0, 1, true);
    g.setCellAlignment(0, 1, flex::AlignCenterCenter);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::yellow));
    EXPECT_TRUE(m->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    EXPECT_EQ(m->headerData(4, Qt::Vertical, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_EQ(m->headerData(4, Qt::Vertical).toString(), "5");
    EXPECT_FALSE(m->headerData(1, Qt::Horizontal, Qt::BackgroundRole).isValid());
}
