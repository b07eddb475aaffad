#pragma once
// What the record editor and the instrument search need of the register
// window: its grid Tabel (row 0 the field names), its current-instrument
// pane TabelAparat, its record operations and the reloads of the register.
// The register window fills these slots when it loads (app/wiring.cpp);
// an empty slot reads as an empty register and does nothing.
#include <QString>

#include <functional>

class QWidget;

struct RegisterLink {
    // ---- The register grid Tabel -----------------------------------------
    std::function<int()> rows;                 // Rows, the header row included
    std::function<int()> cols;                 // Cols
    std::function<QString(int, int)> text;     // TextMatrix(row, col)
    std::function<int()> row;                  // the current row (Row)
    // Makes `row` the current row, selects it to its last column and makes it
    // the top row; the change of row refreshes the pane.
    std::function<void(int)> selectRow;

    // ---- The current-instrument pane TabelAparat ------------------------
    std::function<int()> paneRows;
    std::function<QString(int, int)> paneText;
    std::function<void(int, int, const QString&)> setPaneText;
    // The pane could not be read from the database (a box has said why).
    std::function<bool()> paneFailed;

    // ---- Operations -----------------------------------------------------
    std::function<void(int)> mOperatii;                    // frmTabele.mOperatii_Click(Index)
    std::function<void(const QString&, int)> selectBD;     // frmTabele.SelectBD(name, Linie, True, 0)
    std::function<void(int)> refreshGeneral;               // frmMain.RefreshGeneral(C)
    std::function<void()> updateCombo;                     // frmMain.UpdateCombo("")
    std::function<QWidget*()> window;                      // the register window (dialog parent)

    // Safe readers: an empty slot, or a cell outside the grid, gives "" / 0.
    int gridRows() const;
    int gridCols() const;
    QString gridText(int r, int c) const;
    int currentRow() const;
    QString pane(int r, int c) const;
    int paneRowCount() const;
};

RegisterLink& registerLink();

// Reloads the register after a save, an abandoned addition or a deletion:
// the instrument register with a filter on through frmMain.RefreshGeneral(0);
// otherwise SelectBD(name, linie).
void reincarcareRegistru(const QString& numeMeniu, int linie);
// Selects the grid row whose column 0 holds `key`, when the register shows
// it and it is not already the current row. True when the row is current.
bool selectareDupaCheie(qint64 key);
