// The register window driven as the user drives it, on a small database.
#include <QAction>
#include <QHeaderView>
#include <QMenuBar>
#include <QTest>

#include <functional>
#include <string>

#include "bulletins/bvmdata.h"
#include "platform/grid/datacontrol.h"
#include "platform/grid/flexgrid.h"
#include "register/registerlink.h"
#include "register/registerquery.h"
#include "registerfixture.h"
#include "shell/globals.h"

namespace {
// Converts UTF-8 literals into a QStringList so that expected column contents with Romanian
// letters compare equal to the grid's QString cells. An empty list gives an empty QStringList.
QStringList texte(std::initializer_list<const char*> l) {
    QStringList out;
    for (const char* s : l) out << QString::fromUtf8(s);
    return out;
}
}  // namespace

// Opening the window lands on the instrument register, with the globals TabelCurent, MeniuSelectat
// and MeniuRegistru set and ModOperare at 2. The grid has 18 columns, and its 7 rows are the
// header row plus 6 records, with the first record selected at row 1.
TEST_F(RegisterWindowTest, LoadsTheInstrumentRegisterWithItsFirstInstrumentInThePane) {
    frmTabele& w = fereastra();
    EXPECT_EQ(w.windowTitle(), "Registrul 'Aparate'");
    EXPECT_EQ(TabelCurent, "Query2");
    EXPECT_EQ(MeniuSelectat, "&Aparate");
    EXPECT_EQ(MeniuRegistru, "Aparate");
    EXPECT_EQ(ModOperare, 2);
    FlexGrid& t = w.Tabel();
    // ASSERT rather than EXPECT, because the checks that follow index columns up to 17 and must
    // stop if the count differs.
    ASSERT_EQ(t.Cols(), 18);
    // Rows counts the header row too: 6 records plus the header give 7, which matches "Total
    // inregistrari: 6".
    EXPECT_EQ(t.Rows(), 7);
    // The keys come in numeric order, so 100000 follows 5. Sorted as text, "100000" would come
    // right after "1". The default clause checked below, ORDER By TAparate.Nr_crt, gives this
    // order.
    EXPECT_EQ(coloana(0), texte({"1", "2", "3", "4", "5", "100000"}));
    EXPECT_EQ(t.Row(), 1);
    EXPECT_EQ(w.textNumarInregistrari(), "Total inregistrari: 6");
    EXPECT_TRUE(w.dtaTabel().RecordSource().endsWith(" ORDER By TAparate.Nr_crt"));
    // An instrument whose type key points nowhere stays in the register.
    db()->execute("UPDATE TAparate SET Tip_aparat = 99 WHERE Nr_crt = 5");
    // mTabele_Click(0) reloads the register so that the updated row is read again. Rows stays 7,
    // so the record whose type key matches no type is still listed. Its type cell is empty at row
    // 5, because key 5 is the fifth record in key order.
    w.mTabele_Click(0);
    EXPECT_EQ(t.Rows(), 7);
    EXPECT_EQ(t.TextMatrix(5, 1), "");
    // isVisibleTo(&w) checks visibility relative to the window, so it holds even when the window
    // itself was never shown on screen.
    EXPECT_TRUE(w.TabelAparat().isVisibleTo(&w));
    EXPECT_EQ(w.TabelAparat().TextMatrix(0, 1), "1");
}

// The pane lays out the 33 fields of the instrument query in a 10 by 8 grid, each field as a name
// cell followed by a value cell. Field i goes to row i%10, with its name in column 2*(i/10) and
// its value one column to the right. Example: field 12 goes to row 2, columns 2 and 3, and field
// 30 goes to row 0, columns 6 and 7.
TEST_F(RegisterWindowTest, PaneHoldsFieldIAtRowIMod10Column2IDiv10) {
    frmTabele& w = fereastra();
    FlexGrid& p = w.TabelAparat();
    for (int rand : {1, 3, 6}) {
        w.Tabel().setRow(rand);  // the change of row refills the pane
        // The key in column 0 of the selected row is used to fetch the same record straight from
        // the database, independently of the window.
        const qint64 cheie = w.Tabel().TextMatrix(rand, 0).toLongLong();
        auto d = db();
        // The base of Query2's saved SQL, narrowed to that one key, gives the reference names and
        // values the pane must show.
        auto rs = d->openRecordset(*registru::bazaInterogare(d->queryDef("Query2").sql()) +
                                   " WHERE TAparate.Nr_crt=" + QString::number(cheie));
        ASSERT_EQ(rs->fieldCount(), 33);
        ASSERT_EQ(p.Rows(), 10);
        ASSERT_EQ(p.Cols(), 8);
        for (int i = 0; i < 33; ++i) {
            // Names sit in even columns and values in odd ones. Streaming i and the key into the
            // message identifies which field failed.
            EXPECT_EQ(p.TextMatrix(i % 10, 2 * (i / 10)), rs->fieldNames()[i]) << i;
            EXPECT_EQ(p.TextMatrix(i % 10, 2 * (i / 10) + 1), rs->field(i).text()) << "field " << i << " of " << cheie;
        }
        // 33 fields fill three full pairs of 10 and only rows 0 to 2 of the fourth pair. Rows 3 to
        // 9 of columns 6 and 7 must stay empty, so no text is left there from an earlier record.
        for (int r = 3; r < 10; ++r) EXPECT_EQ(p.TextMatrix(r, 6) + p.TextMatrix(r, 7), "");
    }
    // Instrument 100000 (a key past 16 bits) is the current one now.
    EXPECT_EQ(p.TextMatrix(0, 1), "100000");
    // Field 8 sits at row 8, value column 1. A name containing an apostrophe arrives intact.
    EXPECT_EQ(p.TextMatrix(8, 1), "Atelier O'Brien");
    EXPECT_EQ(p.TextMatrix(0, 7), "MB-300");  // field 30, Model
    // Row 3 holds the instrument whose Model is Null, and a Null is shown as empty text.
    w.Tabel().setRow(3);
    EXPECT_EQ(p.TextMatrix(0, 7), "");  // Model Null: empty
    // Dates are shown as day.month.year, and the yes/no field 19 is shown as the word "Nu".
    EXPECT_EQ(p.TextMatrix(2, 3), "15.03.2024");  // field 12, Urmatoarea_verificare
    EXPECT_EQ(p.TextMatrix(9, 3), "Nu");  // field 19, Verificat_extern
    // The pane's look: names light yellow, values silver and centred.
    for (int c = 0; c < 8; ++c) {
        // Colour depends only on column parity: name columns are light yellow and value columns
        // silver. This holds even in row 4, column 6, where no field exists.
        EXPECT_EQ(p.cellBackColor(4, c), c % 2 ? QColor(0xC0, 0xC0, 0xC0) : QColor(0xFF, 0xFF, 0xC0));
        // Comparing both sides as booleans checks that only the odd (value) columns are centred.
        EXPECT_EQ(p.ColAlignment(c) == flex::AlignCenterCenter, c % 2 == 1);
    }
    // A key of no instrument: the 33 names, no values.
    w.ActualizareDateAparatTabelAparate(424242);
    EXPECT_EQ(p.TextMatrix(2, 0), "Serie");
    for (int i = 0; i < 33; ++i) {
        EXPECT_FALSE(p.TextMatrix(i % 10, 2 * (i / 10)).isEmpty()) << i;
        EXPECT_EQ(p.TextMatrix(i % 10, 2 * (i / 10) + 1), "") << i;
    }
}

// Each case maps a menu index to the value TabelCurent takes, the window title and the record
// count. Index 3 is left out and tried below as an item that does nothing. Index 0 comes last so
// the window ends on the instrument register.
TEST_F(RegisterWindowTest, RegisterMenuSwitchesEveryRegister) {
    frmTabele& w = fereastra();
    struct Caz {
        int index;
        const char* tabel;
        const char* titlu;
        int inregistrari;
    };
    const Caz cazuri[] = {
        {1, "TTipuri", "Tipuri", 3},
        {2, "TIncadrari", "Incadrari", 1},
        {4, "TDepartamente", "Departamente", 4},
        {5, "TUtilizatori", "Utilizatori", 1},
        {6, "TInterval verificare", "Interval verificare", 1},
        {7, "TMotiv verificare", "Motiv verificare", 1},
        {8, "TMetoda verificare", "Metoda verificare", 1},
        {9, "TNorma verificare", "Norma verificare", 1},
        {10, "TFirme constructoare", "Firme constructoare", 1},
        {11, "TClienti", "Clienti", 1},
        {12, "TReparatori", "Reparatori", 1},
        {13, "TVerificatori", "Verificatori", 1},
        {0, "Query2", "Aparate", 6},
    };
    for (const Caz& c : cazuri) {
        // trigger() goes through the QAction as a user's menu choice would, unlike calling
        // mTabele_Click directly. The difference shows in the filter-exit count checked at the end
        // of the test.
        w.mTabele(c.index)->trigger();
        EXPECT_EQ(TabelCurent, c.tabel);
        EXPECT_EQ(w.windowTitle(), QString("Registrul '%1'").arg(c.titlu));
        // After a menu switch, MeniuRegistru and MeniuSelectat both hold the action's text,
        // ampersand included.
        EXPECT_EQ(MeniuRegistru, w.mTabele(c.index)->text());
        EXPECT_EQ(MeniuSelectat, w.mTabele(c.index)->text());
        // The grid's rows minus the header row equal the record count; the table name is streamed
        // to identify a failing case.
        EXPECT_EQ(w.Tabel().Rows() - 1, c.inregistrari) << c.tabel;
        EXPECT_EQ(w.textNumarInregistrari(), QString("Total inregistrari: %1").arg(c.inregistrari));
        // A lookup register's pane has two columns and one row per grid column. Row 0 holds the
        // key of grid row 1, and row 1 holds the Denumire field.
        if (c.index != 0) {
            // A lookup record: two columns, a row per field, the key first.
            EXPECT_EQ(w.TabelAparat().Cols(), 2);
            EXPECT_EQ(w.TabelAparat().Rows(), w.Tabel().Cols());
            EXPECT_EQ(w.TabelAparat().TextMatrix(0, 1), w.Tabel().TextMatrix(1, 0));
            EXPECT_EQ(w.TabelAparat().TextMatrix(1, 0), "Denumire");
        }
    }
    // Interval verificare: three fields, three rows.
    w.mTabele_Click(6);
    EXPECT_EQ(w.TabelAparat().Rows(), 3);
    EXPECT_EQ(w.TabelAparat().TextMatrix(2, 1), "12");
    // The other names of the instrument register, and item 3 that does not exist.
    for (const char* nume : {"uery2", "Aparate"}) {
        // SelectBD is called with a register name, the row to select and whether to refresh the
        // pane. Both names load Query2, while MeniuSelectat keeps the name exactly as passed.
        w.SelectBD(nume, 1, true, 0);
        EXPECT_EQ(TabelCurent, "Query2");
        EXPECT_EQ(MeniuSelectat, nume);
        EXPECT_EQ(w.windowTitle(), "Registrul 'Aparate'");
    }
    // Item 3 and item 14 change nothing: TabelCurent stays on the instrument query loaded by the
    // last case of the loop.
    w.mTabele_Click(3);
    w.mTabele_Click(14);
    EXPECT_EQ(TabelCurent, "Query2");
    // iesiriFiltru counts exits from filter mode. 13 matches the 13 menu triggers in the loop; the
    // mTabele_Click and SelectBD calls add none.
    EXPECT_EQ(iesiriFiltru, 13);  // the menu left filter mode before every switch
}

// There are two ways to switch registers. mTabele_Click, used by the command bar's list, leaves
// the filter flags alone. A menu trigger goes through the iesireModFiltru hook, which clears the
// flags and is counted.
TEST_F(RegisterWindowTest, MenuSwitchLeavesFilterModeTheRegisterListDoesNot) {
    frmTabele& w = fereastra();
    FiltruDataActiv = -1;
    w.mTabele_Click(4);  // the command bar's register list: flags stay
    EXPECT_EQ(FiltruDataActiv, -1);
    EXPECT_EQ(iesiriFiltru, 0);
    w.mTabele(1)->trigger();  // the window's menu: filters off
    EXPECT_EQ(FiltruDataActiv, 0);
    EXPECT_EQ(iesiriFiltru, 1);
    // Without a command bar the window clears the flags itself.
    tabeleHooks().iesireModFiltru = nullptr;
    FiltruGrupActiv = -1;
    w.mTabele(0)->trigger();
    EXPECT_EQ(FiltruGrupActiv, 0);
}

// A header click rewrites the ORDER BY of the record source. Text columns get collate TARVEX,
// numbers and dates sort plainly, and every clause ends with TAparate.Nr_crt so that ties keep key
// order. Column 0 returns to the default ascending key clause.
TEST_F(RegisterWindowTest, HeaderClickSortsTheInstrumentRegisterByEveryColumn) {
    frmTabele& w = fereastra(true);
    // Texts in the program's order; numbers and dates as themselves; rows
    // equal on the column in the order of their keys.
    const char* clauze[18] = {" ORDER By TAparate.Nr_crt",
                              " order by [tta].denumire collate TARVEX, TAparate.Nr_crt",
                              " order by [TAparate].[Cod_intern] collate TARVEX, TAparate.Nr_crt",
                              " order by [TAparate].[An_fabricatie], TAparate.Nr_crt",
                              " order by [tta].poz_lista collate TARVEX, TAparate.Nr_crt",
                              " order by [TAparate].[Domeniu] collate TARVEX, TAparate.Nr_crt",
                              " order by [TAparate].[Clasa_precizie] collate TARVEX, TAparate.Nr_crt",
                              " order by [TIncadrari].denumire collate TARVEX, TAparate.Nr_crt",
                              " order by [TDepartamente].denumire collate TARVEX, TAparate.Nr_crt",
                              " order by [TUtilizatori].denumire collate TARVEX, TAparate.Nr_crt",
                              " order by [TInterval verificare].denumire collate TARVEX, TAparate.Nr_crt",
                              " order by [TAparate].[Ultima_verificare], TAparate.Nr_crt",
                              " order by [TAparate].[Urmatoarea_verificare], TAparate.Nr_crt",
                              " order by [TStare aparat].denumire collate TARVEX, TAparate.Nr_crt",
                              " order by [TFirme constructoare].denumire collate TARVEX, TAparate.Nr_crt",
                              " order by [TAparate].[Data_inregistrarii], TAparate.Nr_crt",
                              " order by [TAparate].[Model] collate TARVEX, TAparate.Nr_crt",
                              " order by [TAparate].[Interval_verificare_etalonare_LO] collate TARVEX, TAparate.Nr_crt"};
    // Columns are clicked from 17 down to 0, each after moving to row 4. This shows that every
    // sort selects row 1 again and refills the pane with that row's key.
    for (int c = 17; c >= 0; --c) {
        w.Tabel().setRow(4);
        // clickAntet is the fixture's simulated click on header section c.
        clickAntet(c);
        EXPECT_TRUE(w.dtaTabel().RecordSource().endsWith(clauze[c])) << c << ": " << w.dtaTabel().RecordSource().toStdString();
        EXPECT_EQ(w.Tabel().Rows(), 7) << c;
        EXPECT_EQ(w.Tabel().Row(), 1) << c;  // first record selected
        EXPECT_EQ(w.TabelAparat().TextMatrix(0, 1), w.Tabel().TextMatrix(1, 0));
    }
    clickAntet(2);
    // Internal codes sort as text, each prefix letter in numeric sequence.
    EXPECT_EQ(coloana(2), texte({"M-0001", "M-0002", "M-0003", "M-0004", "T-0001", "T-0002"}));
    clickAntet(8);
    EXPECT_EQ(coloana(8), texte({"Atelier O'Brien", "Atelier O'Brien", "Calitate", "Calitate", "Depozit", "Productie"}));
    clickAntet(4);
    // Column 4 sorts by the type's list-position text; equal positions appear side by side.
    EXPECT_EQ(coloana(4), texte({"2.1.1", "2.1.1", "2.1.2", "2.1.2", "3.1", "3.1"}));
    clickAntet(12);
    // The Null next-check date sorts first, as an empty cell, and the dates follow in time order,
    // not text order. As text, "15.01.2025" would come before "15.03.2024".
    EXPECT_EQ(coloana(12), texte({"", "15.03.2024", "20.03.2024", "30.04.2024", "15.01.2025", "15.03.2025"}));
    EXPECT_EQ(TabelCurent, "Query2");
    // After header sorts, MeniuSelectat is set back from MeniuRegistru, so it holds "Aparate"
    // without the ampersand.
    EXPECT_EQ(MeniuSelectat, "Aparate");  // MeniuRegistru passed back
}

// Names in the Romanian alphabet, and every column's sort (plain, in a filter)
// in exactly the order its ORDER BY gives, ties, Nulls and mixed values
// included.
TEST_F(RegisterWindowTest, HeaderSortsShowTheRowsOfTheirOrderByInItsOrder) {
    // Six type names in Romanian letters are added, including comma-below and cedilla forms of the
    // same letter. All get Poz_Lista '5', so column 4 sorts as ties throughout.
    auto d = db();
    qint64 tipuri[6];
    const char* nume[6] = {"Șubler", "Balanță", "Zeta", "Ăx", "Şubler", "ăla"};
    for (int i = 0; i < 6; ++i) {
        d->execute("INSERT INTO TTipuri (Denumire, Poz_Lista) VALUES (?, '5')", {QString::fromUtf8(nume[i])});
        tipuri[i] = d->lastInsertId();
    }
    d->execute("INSERT INTO TDepartamente (Denumire) VALUES (?)", {QString::fromUtf8("Ţesătorie")});
    const qint64 tesatorie = d->lastInsertId();
    // Twelve instruments cycle their values by i. The type follows i%6, and the code uses "ș" or
    // "S" with a descending number. The department is Ţesătorie unless i%3 is 0, the dates repeat,
    // every fifth next date is Null, and the last field is Null or one of two spellings. Example:
    // i=0 gives type "Șubler", code "S-12", department 2, 1 Jan 2024, no next date and a Null last
    // field.
    for (int i = 0; i < 12; ++i) {
        const qint64 k = aparat(tipuri[i % 6], QString::fromUtf8(i % 2 ? "ș-%1" : "S-%1").arg(12 - i), i % 3 ? tesatorie : 2,
                                QDate(2024, 1, 1 + i % 4), i % 5 ? QDate(2025, 2, 1 + i % 3) : QDate(),
                                i % 4 ? QVariant(QString::fromUtf8(i % 2 ? "Îmbinare" : "imbinare")) : QVariant());
        // An_fabricatie receives an integer, a real or a text depending on i%3, so the year column
        // mixes value types. The two Domeniu values differ only in letter case.
        d->execute("UPDATE TAparate SET An_fabricatie = ?, Domeniu = ? WHERE Nr_crt = ?",
                   {i % 3 == 0 ? QVariant(2019) : i % 3 == 1 ? QVariant(2019.5) : QVariant(QStringLiteral("veche")),
                    QString::fromUtf8(i % 2 ? "0-6 bar" : "0-6 BAR"), k});
    }
    frmTabele& w = fereastra(true);
    // cheiOrderBy runs the window's current record source straight on the database and collects
    // the keys in the engine's order. Comparing them with column 0 shows that the grid keeps
    // exactly the order the SQL gives.
    auto cheiOrderBy = [&] {
        QStringList chei;
        auto rs = db()->openRecordset(w.dtaTabel().RecordSource());
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) chei << rs->field(0).text();
        return chei;
    };
    // Every column but the key column is clicked; the column number and the SQL are streamed to
    // identify a failure.
    for (int c = 1; c <= 17; ++c) {
        clickAntet(c);
        EXPECT_EQ(coloana(0), cheiOrderBy()) << c << ": " << w.dtaTabel().RecordSource().toStdString();
    }
    // Sorting by type name again gives all 18 rows: the 6 original instruments plus the 12 added
    // ones.
    clickAntet(1);
    // The two spellings of one name are one name: their rows stay in key order.
    EXPECT_EQ(coloana(1), texte({"ăla", "ăla", "Ăx", "Ăx", "Balanță", "Balanță", "Manometru", "Manometru", "Manometru",
                                 "Manometru", "Șubler", "Şubler", "Șubler", "Şubler", "Termometru", "Termometru", "Zeta",
                                 "Zeta"}));
    clickAntet(8);
    // The Ţ name ends the department column, after the plainly spelled names.
    EXPECT_EQ(coloana(8).last(), QString::fromUtf8("Ţesătorie"));  // after "Productie"

    // Inside a filter too.
    FiltruDataActiv = -1;
    // A date filter over 1 to 3 January 2024 is applied with the date-filter flag set beforehand.
    // The header sorts inside it must still follow their own ORDER BY.
    w.FiltruData(QDate(2024, 1, 1), QDate(2024, 1, 3), false, 0);
    // A sample of columns: a type name, a year of mixed types, a case-varying text, a department,
    // a date and a model.
    for (int c : {1, 3, 5, 8, 11, 16}) {
        clickAntet(c);
        EXPECT_EQ(coloana(0), cheiOrderBy()) << c << ": " << w.dtaTabel().RecordSource().toStdString();
    }
    // Ten rows, that is nine filtered records plus the header, unchanged by the sorts.
    EXPECT_EQ(w.Tabel().Rows(), 10);
}

// In a lookup register, a header click orders by the clicked field's name, and a text field gets
// collate TARVEX.
TEST_F(RegisterWindowTest, HeaderClickSortsALookupRegisterByTheClickedField) {
    frmTabele& w = fereastra(true);
    w.mTabele(4)->trigger();
    // Before any click, the rows come in key order.
    EXPECT_EQ(coloana(1), texte({"Productie", "Calitate", "Atelier O'Brien", "Depozit"}));  // by key
    clickAntet(1);
    EXPECT_EQ(coloana(1), texte({"Atelier O'Brien", "Calitate", "Depozit", "Productie"}));
    EXPECT_TRUE(w.dtaTabel().RecordSource().endsWith("order by [Denumire] collate TARVEX"));
    EXPECT_EQ(TabelCurent, "TDepartamente");
    // Row 1 of the pane follows the new first record after the sort.
    EXPECT_EQ(w.TabelAparat().TextMatrix(1, 1), "Atelier O'Brien");
    clickAntet(0);
    // The key column sorts numerically, so 70000 comes after 3.
    EXPECT_EQ(coloana(0), texte({"1", "2", "3", "70000"}));
}

// Deleting is refused when one record is left: a critical box titled "Eroare operare..." appears
// and no editor opens. ModOperare still reads 3 afterwards.
TEST_F(RegisterWindowTest, TheLastRecordOfARegisterIsNeverDeleted) {
    db()->execute("DELETE FROM TAparate WHERE Nr_crt <> 1");
    frmTabele& w = fereastra();
    boxes().expect("Registrul Aparate trebuie sa aiba cel putin o inregistrare!");
    w.mOperatii_Click(2);
    ASSERT_EQ(boxes().shown().size(), 1u);
    EXPECT_EQ(boxes().shown()[0].icon(), vb::vbCritical);
    EXPECT_EQ(boxes().shown()[0].title, "Eroare operare...");
    EXPECT_EQ(ModOperare, 3);
    EXPECT_EQ(editorDeschis, 0);

    w.mTabele_Click(6);
    boxes().expect("Registrul Interval verificare trebuie sa aiba cel putin o inregistrare!");
    // The Delete key runs the same one-record check as menu item 2.
    w.Tabel_KeyUp(Qt::Key_Delete);
    EXPECT_EQ(editorDeschis, 0);

    // Two records: the editor opens in delete mode; add and modify open it too.
    w.mTabele_Click(4);
    // With four departments, the delete opens the editor in mode 3. The Insert key opens it in
    // mode 0 and menu item 1 in mode 1; editorDeschis counts these three openings.
    w.mOperatii_Click(2);
    EXPECT_EQ(editorDeschis, 1);
    EXPECT_EQ(modEditor, 3);
    w.Tabel_KeyUp(Qt::Key_Insert);
    EXPECT_EQ(modEditor, 0);
    w.mOperatii_Click(1);
    EXPECT_EQ(modEditor, 1);
    EXPECT_EQ(editorDeschis, 3);
    w.mOperatii_Click(7);  // no such operation
    EXPECT_EQ(editorDeschis, 3);
}

// The query register shows SirSQL's result, and TabelCurent becomes "TAparate - interogare". Every
// editing path is answered by the same information box.
TEST_F(RegisterWindowTest, TheQueryRegisterIsReadOnlyButCanBeBrowsed) {
    frmTabele& w = fereastra();
    SirSQL = "SELECT TAparate.Nr_crt, TAparate.Cod_intern, TAparate.An_fabricatie, TAparate.Domeniu, "
             "TAparate.Clasa_precizie, TAparate.Departament, TAparate.Utilizator, TAparate.Ultima_verificare, "
             "TAparate.Urmatoarea_verificare, TAparate.Certificat_nr, TAparate.Model, TAparate.Observatii "
             "FROM TAparate WHERE TAparate.Departament = 2 ORDER BY TAparate.Cod_intern COLLATE TARVEX DESC";
    // Only the department-2 records appear, in SirSQL's descending code order. The first one shown
    // has key 5.
    w.SelectBD("Aparate - interogare", 1, true, 5);
    EXPECT_EQ(TabelCurent, "TAparate - interogare");
    EXPECT_EQ(w.windowTitle(), "Registrul 'Aparate - interogare'");
    EXPECT_EQ(coloana(1), texte({"T-0002", "M-0002"}));  // C ignored: SirSQL's own order
    // The pane: 12 columns in the 10 by 8 layout, fields 10 and 11 in columns 2 and 3.
    FlexGrid& p = w.TabelAparat();
    // Twelve fields still use the 10 by 8 layout, so fields 10 (Model) and 11 (Observatii) wrap to
    // rows 0 and 1 of columns 2 and 3.
    EXPECT_EQ(p.Cols(), 8);
    EXPECT_EQ(p.TextMatrix(0, 2), "Model");
    EXPECT_EQ(p.TextMatrix(0, 3), "TX");
    EXPECT_EQ(p.TextMatrix(1, 2), "Observatii");
    EXPECT_EQ(p.TextMatrix(0, 1), "5");

    const QString m9 = "In registrul de interogare nu se pot face operatii de editare (adaugare/modificare/stergere)!";
    // Boxes are expected before the calls that show them: three for the menu operations 0 to 2,
    // two for the Insert and Delete keys and one for the double click.
    for (int i = 0; i < 3; ++i) boxes().expect(m9);
    w.mOperatii_Click(0);
    w.mOperatii_Click(1);
    w.mOperatii_Click(2);
    boxes().expect(m9).expect(m9);
    w.Tabel_KeyUp(Qt::Key_Insert);
    w.Tabel_KeyUp(Qt::Key_Delete);
    w.Tabel_KeyUp(Qt::Key_Down);  // other keys: nothing
    boxes().expect(m9);
    w.Tabel_DblClick();
    for (const MsgBoxCall& b : boxes().shown()) {
        EXPECT_EQ(b.icon(), vb::vbInformation);
        EXPECT_EQ(b.title, "Atentie...");
    }
    EXPECT_EQ(editorDeschis, 0);
    EXPECT_EQ(ModOperare, 2);  // unchanged by the refusal
    // Operation 3 moves to the next record and refills the pane with key 2; operation 5 returns to
    // the first record.
    w.mOperatii_Click(3);
    EXPECT_EQ(w.Tabel().Row(), 2);
    EXPECT_EQ(p.TextMatrix(0, 1), "2");
    w.mOperatii_Click(5);
    EXPECT_EQ(w.Tabel().Row(), 1);
    // A header click keeps the selection's result and its order.
    w.Show();
    // The header click leaves TabelCurent on the query register and the rows in SirSQL's
    // descending order.
    clickAntet(1);
    EXPECT_EQ(TabelCurent, "TAparate - interogare");
    EXPECT_EQ(coloana(1), texte({"T-0002", "M-0002"}));
}

// SirSQL names a column the table does not have. Loading reports it with title "Eroare
// program...", the column name in the details and no English words in the prompt. The register is
// left with the header row only and a count of 0.
TEST_F(RegisterWindowTest, ASelectionTheEngineRefusesIsReportedAndTheRegisterCanBeLeft) {
    frmTabele& w = fereastra();
    SirSQL = "SELECT TAparate.Nimic FROM TAparate";
    boxes().expectContaining("Eroare la citirea bazei de date:");
    w.SelectBD("Aparate - interogare", 1, true, 0);
    ASSERT_EQ(boxes().shown().size(), 1u);
    // A statement the engine refuses is a run-time error: its words are for IT.
    EXPECT_EQ(boxes().shown()[0].title, "Eroare program...");
    EXPECT_TRUE(boxes().shown()[0].details.contains("Nimic")) << boxes().shown()[0].details.toStdString();
    EXPECT_EQ(EnglishWords(boxes().shown()[0].prompt), QStringList());
    EXPECT_EQ(boxes().shown()[0].icon(), vb::vbCritical);
    EXPECT_EQ(TabelCurent, "TAparate - interogare");
    EXPECT_EQ(w.Tabel().Rows(), 1);
    EXPECT_EQ(w.textNumarInregistrari(), "Total inregistrari: 0");
    // All seven operations on the empty register open no editor.
    for (int i = 0; i < 7; ++i) w.mOperatii_Click(i);  // nothing to edit or move to, and no box
    EXPECT_EQ(editorDeschis, 0);
    // Menu item 0 brings back the instrument register with its pane filled and shown.
    w.mTabele(0)->trigger();
    EXPECT_EQ(w.Tabel().Rows(), 7);
    EXPECT_EQ(w.TabelAparat().TextMatrix(0, 1), "1");
    EXPECT_TRUE(w.TabelAparat().isVisibleTo(&w));
}

// Forty extra instruments make 46 records, so the grid has to scroll. Operation 3 moves to the
// next record, 4 to the previous, 5 to the first and 6 to the last.
TEST_F(RegisterWindowTest, MovingBetweenRecordsStopsAtBothEndsAndRefillsThePane) {
    for (int i = 0; i < 40; ++i) aparat(1, QString("X-%1").arg(i, 3, 10, QChar('0')), 1, QDate(), QDate());
    frmTabele& w = fereastra(true);
    FlexGrid& t = w.Tabel();
    // ultim is the row of the last record: Rows minus the header row.
    const int ultim = t.Rows() - 1;
    w.mOperatii_Click(4);  // previous on row 1
    EXPECT_EQ(t.Row(), 1);
    w.mOperatii_Click(3);
    EXPECT_EQ(t.Row(), 2);
    EXPECT_EQ(w.TabelAparat().TextMatrix(0, 1), t.TextMatrix(2, 0));
    // Moving selects the whole row, so ColSel reaches the last column.
    EXPECT_EQ(t.ColSel(), t.Cols() - 1);  // the whole row selected
    w.mOperatii_Click(6);
    EXPECT_EQ(t.Row(), ultim);
    EXPECT_TRUE(t.RowIsVisible(ultim));
    EXPECT_EQ(w.TabelAparat().TextMatrix(0, 1), t.TextMatrix(ultim, 0));
    w.mOperatii_Click(3);  // next on the last row
    EXPECT_EQ(t.Row(), ultim);
    // Going from the last row to row 1 takes 45 steps. Extra steps on row 1 keep it there.
    for (int i = 0; i < 45; ++i) w.mOperatii_Click(4);
    EXPECT_EQ(t.Row(), 1);
    EXPECT_TRUE(t.RowIsVisible(1));
    // Each step keeps the current row scrolled into view.
    for (int i = 0; i < 30; ++i) {
        w.mOperatii_Click(3);
        EXPECT_TRUE(t.RowIsVisible(t.Row())) << t.Row();
    }
    // Going to the first record also scrolls back, so TopRow is 1.
    w.mOperatii_Click(5);
    EXPECT_EQ(t.Row(), 1);
    EXPECT_EQ(t.TopRow(), 1);
}

// With the planner shown, the menu operations, the double click and the Insert key open no editor.
// Navigation still moves the row without refilling the pane.
TEST_F(RegisterWindowTest, WhileThePlannerIsShownEditingIsInertAndThePaneStaysHidden) {
    frmTabele& w = fereastra();
    w.mnuPlanificare()->trigger();
    EXPECT_TRUE(w.PlanerAfisat());
    EXPECT_EQ(w.windowTitle(), "Planificator lucrari");
    EXPECT_FALSE(w.TabelAparat().isVisibleTo(&w));
    w.mOperatii_Click(0);
    w.mOperatii_Click(2);
    w.Tabel_DblClick();
    w.Tabel_KeyUp(Qt::Key_Insert);
    EXPECT_EQ(editorDeschis, 0);
    const QString inainte = w.TabelAparat().TextMatrix(0, 1);
    w.mOperatii_Click(3);  // navigation still works, the pane is not refilled
    EXPECT_EQ(w.Tabel().Row(), 2);
    EXPECT_EQ(w.TabelAparat().TextMatrix(0, 1), inainte);
    // A register switch keeps the planner up and the pane hidden.
    w.mTabele_Click(1);  // register switching works and leaves the calendar up
    EXPECT_FALSE(w.TabelAparat().isVisibleTo(&w));
    // PlanerVisible(false) closes the planner and shows the pane again.
    w.PlanerVisible(false);
    EXPECT_TRUE(w.TabelAparat().isVisibleTo(&w));
    EXPECT_FALSE(w.PlanerAfisat());

    // The planner opens over the instrument register only.
    for (const char* registru : {"&Tipuri", "Aparate - interogare"}) {
        // SirSQL is set so that the query register has a selection to load; the Tipuri register
        // does not use it.
        SirSQL = "SELECT TAparate.Nr_crt FROM TAparate";
        w.SelectBD(registru, 1, true, 0);
        boxes().expect("Pentru deschiderea Planificatorului deschideti mai intii registrul 'Aparate'!");
        w.mnuPlanificare()->trigger();
        EXPECT_EQ(boxes().shown().back().icon(), vb::vbCritical);
        EXPECT_EQ(boxes().shown().back().title, "Eroare operare...");
        EXPECT_FALSE(w.PlanerAfisat());
        EXPECT_TRUE(w.TabelAparat().isVisibleTo(&w));
        EXPECT_EQ(w.windowTitle(), QString("Registrul '%1'").arg(QString(registru).remove('&')));
    }
}

// While the planner is shown a change of row does not refill the pane, but
// whatever reads the current instrument (the documents through the register
// link, the pane shown again when the planner closes) gets the selected row.
TEST_F(RegisterWindowTest, TheInstrumentReadWhileThePlannerIsShownIsTheSelectedRow) {
    struct Mutare {
        const char* descriere;
        std::function<void(frmTabele&)> muta;
    };
    // Three ways to move the selection while the planner is shown: next, last, and a selection
    // made from outside through the register link.
    const Mutare mutari[] = {
        {"next", [](frmTabele& w) { w.mOperatii_Click(3); }},
        {"last", [](frmTabele& w) { w.mOperatii_Click(6); }},
        {"the search's selection", [](frmTabele&) { registerLink().selectRow(3); }},
    };
    struct Cititor {
        const char* descriere;
        std::function<QString()> serie;
    };
    const Cititor cititori[] = {
        {"the register link's pane", [] { return registerLink().pane(2, 1); }},
        {"a bulletin line", [] { return bvm::AparatCurent().codIntern; }},
    };
    for (const Mutare& m : mutari) {
        for (const Cititor& c : cititori) {
            // Each move and reader pair runs on a fresh window, and the trace names the pair in
            // any failure.
            SCOPED_TRACE(std::string(m.descriere) + " / " + c.descriere);
            frmTabele& w = fereastra();
            w.mnuPlanificare()->trigger();
            ASSERT_TRUE(w.PlanerAfisat());
            m.muta(w);
            const int rand = w.Tabel().Row();
            // The move must leave row 1, otherwise an unchanged reading would prove nothing.
            ASSERT_GT(rand, 1);
            EXPECT_EQ(c.serie(), w.Tabel().TextMatrix(rand, 2));
            // The current instrument's key equals the key column of the selected row.
            EXPECT_EQ(bvm::AparatCurent().cheie, w.Tabel().TextMatrix(rand, 0).toLongLong());
            EXPECT_FALSE(w.TabelAparat().isVisibleTo(&w));  // the calendar still stands in its place
        }
        // Closing the planner shows the pane of the row selected meanwhile.
        frmTabele& w = fereastra();
        w.mnuPlanificare()->trigger();
        m.muta(w);
        w.PlanerVisible(false);
        EXPECT_TRUE(w.TabelAparat().isVisibleTo(&w));
        EXPECT_EQ(w.TabelAparat().TextMatrix(2, 1), w.Tabel().TextMatrix(w.Tabel().Row(), 2)) << m.descriere;
    }
}

// A double click on the header row acts as one on the rows: the editor in
// modify mode on the current record, the information box in the query
// register, nothing while the planner is shown.
TEST_F(RegisterWindowTest, ADoubleClickOnTheHeaderRowActsAsOnTheRows) {
    struct Caz {
        const char* descriere;
        std::function<void(frmTabele&)> pregatire;
        int editor;          // editors opened
        bool informatie;     // the query register's box
    };
    // Each case records how many editors the double click opens and whether the query register's
    // box is expected.
    const Caz cazuri[] = {
        {"the instrument register", [](frmTabele&) {}, 1, false},
        {"a lookup register", [](frmTabele& w) { w.mTabele_Click(4); }, 1, false},
        {"the query register", [](frmTabele& w) {
             SirSQL = "SELECT TAparate.Nr_crt, TAparate.Cod_intern FROM TAparate";
             w.SelectBD("Aparate - interogare", 1, true, 0);
         }, 0, true},
        {"the planner shown", [](frmTabele& w) { w.mnuPlanificare()->trigger(); }, 0, false},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.descriere);
        frmTabele& w = fereastra(true);
        c.pregatire(w);
        // The counters are reset after the preparation, so only the double click is counted.
        editorDeschis = 0;
        modEditor = -1;
        if (c.informatie)
            boxes().expect("In registrul de interogare nu se pot face operatii de editare "
                           "(adaugare/modificare/stergere)!");
        QHeaderView* antet = w.Tabel().horizontalHeader();
        // x is the middle of header section 1 in viewport coordinates and y the middle of the
        // header's height. The double click goes to the header's viewport, which receives its
        // mouse events.
        const int x = antet->sectionViewportPosition(1) + antet->sectionSize(1) / 2;
        QTest::mouseDClick(antet->viewport(), Qt::LeftButton, {}, QPoint(x, antet->height() / 2));
        EXPECT_EQ(editorDeschis, c.editor);
        if (c.editor) {
            EXPECT_EQ(modEditor, 1);
        }
        if (c.informatie) {
            EXPECT_EQ(boxes().shown().back().title, "Atentie...");
        }
    }
}

// An empty instrument register keeps its 18 columns and the header row. The pane is hidden and
// empty, and no operation, double click or header click opens an editor.
TEST_F(RegisterWindowTest, AnEmptyRegisterLeavesTheWindowUsable) {
    db()->execute("DELETE FROM TAparate");
    frmTabele& w = fereastra(true);
    EXPECT_EQ(w.Tabel().Rows(), 1);
    EXPECT_EQ(w.Tabel().Cols(), 18);
    EXPECT_EQ(w.textNumarInregistrari(), "Total inregistrari: 0");
    EXPECT_FALSE(w.TabelAparat().isVisibleTo(&w));
    EXPECT_EQ(w.TabelAparat().TextMatrix(0, 1), "");  // no earlier instrument left behind
    for (int i = 0; i < 7; ++i) w.mOperatii_Click(i);
    w.Tabel_DblClick();
    clickAntet(3);
    EXPECT_EQ(editorDeschis, 0);
    // An empty lookup register shows its field names with no values.
    db()->execute("DELETE FROM TClienti");
    w.mTabele_Click(11);
    EXPECT_EQ(w.textNumarInregistrari(), "Total inregistrari: 0");
    EXPECT_EQ(w.TabelAparat().TextMatrix(1, 0), "Denumire");
    EXPECT_EQ(w.TabelAparat().TextMatrix(1, 1), "");
}

TEST_F(RegisterWindowTest, AMissingDatabaseIsReportedAndTheWindowStaysUp) {
    // With the database file removed, opening the window reports a box naming the file. It leaves
    // an empty grid with the pane hidden, and a delete then reports "Eroare operare...".
    QFile::remove(file("tarv7.mdb"));
    boxes().expectContaining("tarv7.mdb");
    frmTabele& w = fereastra();
    EXPECT_EQ(w.Tabel().Rows(), 1);
    EXPECT_FALSE(w.TabelAparat().isVisibleTo(&w));
    w.mOperatii_Click(2);
    EXPECT_EQ(boxes().shown()[0].title, "Eroare operare...");
}

// SelectBD returns the row it selected. Row 3 is kept. Row 7 equals Rows, one past the last
// record, so it is lowered to 6, the last record, which is scrolled into view.
TEST_F(RegisterWindowTest, SelectBDKeepsTheRowAskedForAndLowersOnePastTheEnd) {
    frmTabele& w = fereastra(true);
    EXPECT_EQ(w.SelectBD("&Aparate", 3, true, 0), 3);
    EXPECT_EQ(w.Tabel().Row(), 3);
    EXPECT_EQ(w.TabelAparat().TextMatrix(0, 1), "3");
    EXPECT_EQ(w.SelectBD("&Aparate", 7, true, 0), 6);  // the row count: lowered by one
    EXPECT_EQ(w.Tabel().Row(), 6);
    EXPECT_EQ(w.TabelAparat().TextMatrix(0, 1), "100000");
    EXPECT_TRUE(w.Tabel().RowIsVisible(6));
    // Without Actualizare the pane keeps what it held.
    w.SelectBD("&Tipuri", 1, false, 0);
    EXPECT_EQ(w.TabelAparat().TextMatrix(0, 1), "100000");
}

// Below the menu bar, the grid takes int(client * 0.6) of the height and the pane takes the rest
// down to the window's bottom; the planner area has the pane's exact geometry.
TEST_F(RegisterWindowTest, GridOnTheUpperSixtyPercentPaneAndPlannerOnTheLowerForty) {
    frmTabele& w = fereastra(true);
    for (QSize size : {QSize(1000, 700), QSize(640, 480), QSize(1600, 1200)}) {
        w.resize(size);
        const int meniu = w.meniu()->height();
        const int client = size.height() - meniu;
        // int() truncates: a client height of 479 gives a 287-pixel grid.
        EXPECT_EQ(w.Tabel().geometry(), QRect(0, meniu, size.width(), int(client * 0.6)));
        EXPECT_EQ(w.TabelAparat().geometry().top(), meniu + int(client * 0.6));
        EXPECT_EQ(w.TabelAparat().geometry().bottom(), size.height() - 1);
        EXPECT_EQ(w.zonaPlaner()->geometry(), w.TabelAparat().geometry());
    }
}

// The backup hook runs while the window is unloaded. Afterwards the window is back on the
// instrument register at row 1, although Departamente row 3 was selected before.
TEST_F(RegisterWindowTest, BackupRestoreViewAndAboutMenus) {
    frmTabele& w = fereastra(true);
    w.mTabele_Click(4);
    w.Tabel().setRow(3);
    int salvari = 0;
    tabeleHooks().backupBD = [&] {
        ++salvari;
        EXPECT_FALSE(w.isLoaded());  // unloaded before the service runs
        w.Show();                    // the service shows the window again
    };
    w.mBD(0)->trigger();
    EXPECT_EQ(salvari, 1);
    EXPECT_TRUE(w.isLoaded());
    EXPECT_EQ(TabelCurent, "Query2");
    EXPECT_EQ(w.windowTitle(), "Registrul 'Aparate'");
    EXPECT_EQ(w.Tabel().Row(), 1);
    EXPECT_EQ(MeniuRegistru, "Aparate");
    // No restore service yet: the window comes back by itself.
    w.mTabele_Click(2);
    // With no restore hook, the restore item reloads the window onto the instrument register.
    w.mBD(1)->trigger();
    EXPECT_TRUE(w.isLoaded());
    EXPECT_EQ(TabelCurent, "Query2");

    std::vector<int> bare;
    // Each view item passes its index to afiseazaBara, and the About item calls despre once.
    tabeleHooks().afiseazaBara = [&](int i) { bare.push_back(i); };
    int despre = 0;
    tabeleHooks().despre = [&] { ++despre; };
    w.mView(0)->trigger();
    w.mView(1)->trigger();
    w.mAbout()->trigger();
    EXPECT_EQ(bare, (std::vector<int>{0, 1}));
    EXPECT_EQ(despre, 1);
}
