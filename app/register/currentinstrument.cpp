/*
 * Fills the current-instrument pane. pregatire() resets the grid and colours its columns, and then
 * scriereAparat() or scriereTabel() writes names and values into one of the two layouts.
 * citireAparat() reads the lists for one instrument through the stored query Query2.
 */
#include "register/currentinstrument.h"

#include "platform/dao/dao.h"
#include "platform/grid/datacontrol.h"
#include "platform/grid/flexgrid.h"
#include "register/registerquery.h"

namespace panou {

void pregatire(FlexGrid& pane, int rows, int cols) {
    // Shrinking to one cell and clearing it before resizing drops the text and colours of any
    // earlier, larger fill.
    pane.setCols(1);
    pane.setRows(1);
    pane.Clear();
    pane.setFixedRows(0);
    pane.setFixedCols(0);
    pane.setCols(cols);
    pane.setRows(rows);
    const QColor nume = flex::oleColor(0xC0FFFF);
    const QColor valoare = flex::oleColor(0xC0C0C0);
    for (int c = 0; c < cols; ++c) {
        // Odd columns hold values; in the 8-column layout these are columns 1, 3, 5 and 7.
        const bool coloanaValori = c % 2 == 1;
        if (coloanaValori) pane.setColAlignment(c, flex::AlignCenterCenter);
        for (int r = 0; r < rows; ++r) pane.setCellBackColor(r, c, coloanaValori ? valoare : nume);
    }
}

void scriereAparat(FlexGrid& pane, const QStringList& names, const QStringList& values) {
    // Field 13 goes to row 3, column 2, and its value to column 3. There is no cell past the 40th
    // field.
    const int n = std::min<int>(static_cast<int>(names.size()), CampuriMaxime);
    for (int i = 0; i < n; ++i) {
        pane.setTextMatrix(randCamp(i), coloanaCamp(i), names[i]);
        if (i < values.size()) pane.setTextMatrix(randCamp(i), coloanaCamp(i) + 1, values[i]);
    }
}

void scriereTabel(FlexGrid& pane, const QStringList& names, const QStringList& values) {
    // The loop stops at the pane's rows, so pregatire() must size the pane first.
    for (int i = 0; i < names.size() && i < pane.Rows(); ++i) {
        pane.setTextMatrix(i, 0, names[i]);
        if (i < values.size()) pane.setTextMatrix(i, 1, values[i]);
    }
}

void citireAparat(dao::Database& db, int64_t key, QStringList& names, QStringList& values) {
    names.clear();
    values.clear();
    const auto baza = registru::bazaInterogare(db.queryDef(QStringLiteral("Query2")).sql());
    if (!baza) throw dao::Error(QStringLiteral("Interogarea Query2 nu se poate completa."), dao::Error::Kind::Damaged);
    auto rs = db.openRecordset(*baza + QStringLiteral(" WHERE TAparate.Nr_crt=") + QString::number(key));
    names = rs->fieldNames();
    // Names are kept even when no instrument matches, so the pane can show them with empty values.
    if (rs->eof()) return;
    for (int i = 0; i < rs->fieldCount(); ++i) values << DataControl::displayText(rs->field(i).value());
}

}  // namespace panou
