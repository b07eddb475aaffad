/*
 * Imitates the register window for the editor's tests. It keeps the grid and the pane as tables of
 * texts and wires registerLink() to them. The constructor binds each registerLink callback to this
 * object's grid, pane, row and counters; the destructor empties the link, so no callback outlives
 * the object. SelectBD fills the grid from tarv7.mdb, chooses a row and rebuilds the pane. Every
 * move of the row goes through selectRow, so the pane always follows the row. Each load opens a
 * database connection of its own through baza().
 */
#include "fakeregister.h"

#include "platform/dao/dao.h"
#include "platform/runtime/programfolder.h"
#include "register/registerlink.h"
#include "shell/globals.h"

namespace {
std::unique_ptr<dao::Database> baza() { return dao::Database::open(ProgramFolder::file(QStringLiteral("tarv7.mdb"))); }
}  // namespace

FakeRegister::FakeRegister() {
    RegisterLink& l = registerLink();
    // Clearing the link first leaves no callback from an earlier owner in place.
    l = RegisterLink{};
    l.rows = [this] { return static_cast<int>(grid.size()); };
    // The header row sets the width; an empty grid has 0 columns.
    l.cols = [this] { return grid.isEmpty() ? 0 : static_cast<int>(grid[0].size()); };
    // value() gives an empty string outside the grid, so a read beyond the table returns "" and
    // does not fail.
    l.text = [this](int r, int c) { return grid.value(r).value(c); };
    l.row = [this] { return row; };
    l.selectRow = [this](int r) { selectRow(r); };
    l.paneRows = [this] { return static_cast<int>(pane.size()); };
    l.paneText = [this](int r, int c) { return pane.value(r).value(c); };
    l.setPaneText = [this](int r, int c, const QString& t) {
        // Writes outside the pane are dropped.
        if (r < pane.size() && c < pane[r].size()) pane[r][c] = t;
    };
    l.mOperatii = [this](int i) { mOperatii(i); };
    l.selectBD = [this](const QString& n, int linie) { SelectBD(n, linie); };
    // These two only count calls, so tests can check that the editor asked for them.
    l.refreshGeneral = [this](int) { ++refreshGeneral; };
    l.updateCombo = [this] { ++updateCombo; };
}

FakeRegister::~FakeRegister() { registerLink() = RegisterLink{}; }

void FakeRegister::incarcare(const QString& sql) {
    auto db = baza();
    auto rs = db->openRecordset(sql);
    grid.clear();
    // Row 0 holds the field names and data starts at row 1, the same numbering the register's grid
    // uses.
    grid << rs->fieldNames();
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        QStringList r;
        for (int c = 0; c < rs->fieldCount(); ++c) r << rs->field(c).text();
        grid << r;
    }
}

void FakeRegister::SelectBD(const QString& nume, int linie) {
    ++selectBDCalls;
    MeniuSelectat = nume;
    QString registru = nume;
    // Drops the menu's accelerator marker, so "&Aparate" becomes the table name "TAparate".
    registru.remove(QLatin1Char('&'));
    TabelCurent = QStringLiteral("T") + registru;
    if (TabelCurent == QLatin1String("TAparate") || TabelCurent == QLatin1String("Tuery2")) {
        TabelCurent = QStringLiteral("Query2");
        QString q = baza()->queryDef(QStringLiteral("Query3")).sql();
        // Drops the stored query text's last three characters before an ORDER BY clause is
        // appended.
        q.chop(3);
        incarcare(q + QStringLiteral(" ORDER By TAparate.Nr_crt"));
    } else {
        auto db = baza();
        // Other registers are sorted by their first field, their key.
        const QString cheie = db->fieldNames(TabelCurent).value(0);
        incarcare(QStringLiteral("select * from %1 order by %2").arg(dao::bracket(TabelCurent), dao::bracket(cheie)));
    }
    // The row is chosen only when data rows exist; with none, row keeps its earlier value.
    if (grid.size() > 1) {
        if (linie == grid.size()) --linie;
        row = linie;
    }
    refreshPane();
}

void FakeRegister::incarcareAparateOrdonate(const QString& orderBy) {
    QString q = baza()->queryDef(QStringLiteral("Query3")).sql();
    q.chop(3);
    incarcare(q + orderBy);
    selectRow(1);
}

void FakeRegister::selectRow(int r) {
    row = r;
    refreshPane();
}

void FakeRegister::mOperatii(int index) {
    // The index of the last data row, because row 0 is the header.
    const int ultim = static_cast<int>(grid.size()) - 1;
    switch (index) {
    // 3 moves to the next row, 4 to the previous, 5 to the first and 6 to the last. The next and
    // previous moves stop at the ends, and other indexes do nothing.
    case 3: if (row < ultim) selectRow(row + 1); break;
    case 4: if (row > 1) selectRow(row - 1); break;
    case 5: selectRow(1); break;
    case 6: selectRow(ultim); break;
    default: break;
    }
}

void FakeRegister::refreshPane() {
    pane.clear();
    if (TabelCurent == QLatin1String("Query2")) {
        // The instrument pane is a fixed grid of 10 rows by 8 columns.
        pane = QVector<QStringList>(10, QStringList(8, QString()));
        auto db = baza();
        QString q = db->queryDef(QStringLiteral("Query2")).sql();
        q.chop(3);
        // An empty key converts to 0 and finds no record, so only the field names get filled.
        auto rs = db->openRecordset(q + QStringLiteral(" WHERE TAparate.Nr_crt=") + QString::number(key().toLongLong()));
        for (int i = 0; i < rs->fieldCount(); ++i) {
            // The fields go in pairs of columns, ten to a pair: for example, field 13 puts its
            // name at row 3, column 2, and its value at column 3.
            pane[i % 10][2 * (i / 10)] = rs->fieldNames().value(i);
            if (rs->recordCount() > 0) pane[i % 10][2 * (i / 10) + 1] = rs->field(i).text();
        }
    } else {
        // Other registers get one pane row per field: its name, then the selected row's value, or
        // "" when the grid has no data rows.
        for (int c = 0; c < grid.value(0).size(); ++c)
            pane << QStringList{grid[0][c], grid.size() > 1 ? grid.value(row).value(c) : QString()};
    }
}
