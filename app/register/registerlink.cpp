/*
 * Holds the single RegisterLink whose function slots the register window fills. Its readers turn
 * an empty slot, or a cell outside the grid, into 0 or an empty string, and the reload and
 * row-selection helpers are built on those readers.
 */
#include "register/registerlink.h"

#include "shell/globals.h"

RegisterLink& registerLink() {
    static RegisterLink link;
    return link;
}

int RegisterLink::gridRows() const { return rows ? rows() : 0; }

int RegisterLink::gridCols() const { return cols ? cols() : 0; }

QString RegisterLink::gridText(int r, int c) const {
    if (!text || r < 0 || c < 0 || r >= gridRows() || c >= gridCols()) return {};
    return text(r, c);
}

int RegisterLink::currentRow() const { return row ? row() : 0; }

QString RegisterLink::pane(int r, int c) const {
    // Only the row is bounds-checked here; the column goes to paneText as given.
    if (!paneText || r < 0 || c < 0 || r >= paneRowCount()) return {};
    return paneText(r, c);
}

int RegisterLink::paneRowCount() const { return paneRows ? paneRows() : 0; }

void reincarcareRegistru(const QString& numeMeniu, int linie) {
    RegisterLink& reg = registerLink();
    // The filters work on the instrument register; a lookup register shown
    // while a filter is still on reloads itself.
    const bool aparate = TabelCurent == QLatin1String("Query2") || TabelCurent == QLatin1String("TAparate");
    if (aparate && (FiltruDataActiv != 0 || FiltruGrupActiv != 0)) {
        if (reg.refreshGeneral) reg.refreshGeneral(0);
    } else if (reg.selectBD) {
        reg.selectBD(numeMeniu, linie);
    }
}

bool selectareDupaCheie(qint64 key) {
    RegisterLink& reg = registerLink();
    const QString wanted = QString::number(key);
    const int current = reg.currentRow();
    // A current row that already holds the key needs no selectRow call.
    if (current >= 1 && reg.gridText(current, 0).trimmed() == wanted) return true;
    for (int r = 1; r < reg.gridRows(); ++r) {
        if (reg.gridText(r, 0).trimmed() == wanted) {
            // True is returned once the row is found, even when the selectRow slot is empty.
            if (reg.selectRow) reg.selectRow(r);
            return true;
        }
    }
    return false;
}
