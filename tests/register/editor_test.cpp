// The record editor through its buttons: adding, modifying and deleting
// instruments and lookup values, with the rows that result.
#include <QApplication>
#include <functional>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "editorfixture.h"
#include "register/savedata.h"
#include "shell/module1.h"

using namespace editor;

namespace {
// The confirmation questions the scripted service must see before an add, a modify or a delete
// save; each test expects one before pressing button 9, and the answer it gives decides whether
// anything is written.
const QString IntrebareAdaugare = QStringLiteral("Sunteti sigur ca doriti sa adaugati inregistrarea?");
const QString IntrebareModificare = QStringLiteral("Sunteti sigur ca doriti sa modificati inregistrarea?");
const QString IntrebareStergere = QStringLiteral("Sunteti sigur ca doriti sa stergeti inregistrarea?");
}  // namespace

// Each case gives a text and the two parts ExtrageA and ExtrageNTM must return: what comes before
// the first '#' and what comes after it. "A#B#C" shows only the first hash splits; with no hash
// the whole text is the name and the position is empty.
TEST(ExtrageTest, SplitsTheTypeTextAtItsFirstHash) {
    struct Caz {
        const char* text;
        const char* nume;
        const char* pozitie;
    };
    const Caz cazuri[] = {
        {"Manometru#2.1.1", "Manometru", "2.1.1"}, {"Manometru#", "Manometru", ""}, {"#2.1", "", "2.1"},
        {"A#B#C", "A", "B#C"},                    {"Fara diez", "Fara diez", ""}, {"", "", ""},
    };
    for (const Caz& c : cazuri) {
        EXPECT_EQ(ExtrageA(QString::fromLatin1(c.text)), QString::fromLatin1(c.nume)) << c.text;
        EXPECT_EQ(ExtrageNTM(QString::fromLatin1(c.text)), QString::fromLatin1(c.pozitie)) << c.text;
    }
}

// Mode 0 opens the editor to add: the fields start from the selected instrument's values, and the
// pane's key cell shows 2, the number the new row is expected to take.
TEST_F(EditorTest, AddingAnInstrumentStartsFromTheSelectedOneAndStoresAll31Columns) {
    auto e = editor(QStringLiteral("&Aparate"), 0);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Adaugare inregistrare"));
    EXPECT_EQ(e->lblDetalii()->text(), QStringLiteral("Numar curent: 2"));
    EXPECT_EQ(reg->pane[0][1], QStringLiteral("2"));
    // In add mode the navigation buttons and the others listed are hidden; only 9 (save) and 10
    // (exit) remain.
    for (int b : {1, 2, 3, 4, 5, 7, 8}) EXPECT_FALSE(e->butonVizibil(b)) << b;
    for (int b : {9, 10}) EXPECT_TRUE(e->butonVizibil(b)) << b;
    EXPECT_EQ(e->cboAparat(cTip)->currentText(), QStringLiteral("Manometru#2.1.1"));
    EXPECT_EQ(e->cboAparat(cUltimaVerificare)->currentText(), QStringLiteral("15.01.2024"));
    EXPECT_EQ(e->cboAparat(cObservatii)->currentText(), QStringLiteral("Aparat de exemplu"));

    e->cboAparat(cSerie)->setEditText(QStringLiteral("O'Brien 7"));
    boxes().expect(IntrebareAdaugare, vb::vbYes);
    e->ButtonClick(9);

    EXPECT_EQ(e->result(), QDialog::Accepted);
    ASSERT_EQ(count(QStringLiteral("select count(*) from TAparate")), 2);
    auto d = db();
    auto vechi = d->openRecordset(QStringLiteral("select * from TAparate where Nr_crt = 1"));
    // The new row is found by the serial typed in, since its Nr_crt is given by the database and
    // expected to be 2.
    auto nou = d->openRecordset(QStringLiteral("select * from TAparate where Cod_intern = ? COLLATE TARVEX"), {QStringLiteral("O'Brien 7")});
    ASSERT_EQ(nou->recordCount(), 1);
    EXPECT_EQ(nou->field(0).value().toLongLong(), 2);
    // Column 0 is the key and column 2 holds the serial that was edited; each of the other
    // columns, up to 31, must equal the row the add started from.
    for (int c = 1; c < 32; ++c) {
        if (c == 2) continue;
        EXPECT_EQ(nou->field(c).value(), vechi->field(c).value()) << vechi->field(c).name().toStdString();
    }
    // After the save the register is back on Query2, selects the new key and refreshes its lists
    // once.
    EXPECT_EQ(TabelCurent, QStringLiteral("Query2"));
    EXPECT_EQ(reg->key(), QStringLiteral("2"));
    EXPECT_EQ(reg->updateCombo, 1);
}

TEST_F(EditorTest, AddingNeverOverwritesTheRowWhoseKeyThePaneShows) {
    auto e = editor(QStringLiteral("&Departamente"), 0);
    EXPECT_EQ(e->lblDetalii()->text(), QStringLiteral("Registru: Departamente"));
    EXPECT_EQ(e->lblNumeTabel(0)->text(), QStringLiteral("Denumire"));
    EXPECT_FALSE(e->txtEdit(0)->isHidden());
    EXPECT_TRUE(e->txtEdit(1)->isHidden());
    EXPECT_TRUE(e->txtEdit(0)->text().isEmpty());
    IdInregistrareCurenta = 1;  // whatever the key cell holds
    e->txtEdit(0)->setText(QStringLiteral("Mecanic'ul sef"));
    boxes().expect(IntrebareAdaugare, vb::vbYes);
    e->ButtonClick(9);
    // Row 1 keeps its old name, so the add did not turn into an update of the row the
    // current-record id pointed at.
    EXPECT_EQ(scalar(QStringLiteral("select Denumire from TDepartamente where Departament = 1")).toString(),
              QStringLiteral("Productie"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from TDepartamente where Denumire = ? COLLATE TARVEX"), {QStringLiteral("Mecanic'ul sef")}), 1);
    EXPECT_EQ(e->result(), QDialog::Accepted);
    // The register's current grid row now shows the name just added.
    EXPECT_EQ(reg->grid.value(reg->row).value(1), QStringLiteral("Mecanic'ul sef"));
}

TEST_F(EditorTest, AddingAnIntervalStoresItsMonths) {
    auto e = editor(QStringLiteral("Inter&val verificare"), 0);
    EXPECT_EQ(e->lblNumeTabel(0)->text(), QStringLiteral("Denumire"));
    EXPECT_EQ(e->lblNumeTabel(1)->text(), QStringLiteral("Numar luni"));
    EXPECT_FALSE(e->txtEdit(1)->isHidden());
    e->txtEdit(0)->setText(QStringLiteral("6 luni"));
    e->txtEdit(1)->setText(QStringLiteral("6"));
    boxes().expect(IntrebareAdaugare, vb::vbYes);
    e->ButtonClick(9);
    EXPECT_EQ(scalar(QStringLiteral("select [Numar luni] from [TInterval verificare] where Denumire = '6 luni' COLLATE TARVEX")).toInt(), 6);
}

TEST_F(EditorTest, ModifySavesTheRecordTheEditorShowsEvenAfterTheRegisterReloadsInAnotherOrder) {
    const qint64 k2 = copieAparat(QStringLiteral("A-2"));
    const qint64 calitate = insert(QStringLiteral("insert into TDepartamente (Denumire) values ('Calitate')"));
    reg->SelectBD(QStringLiteral("&Aparate"), 1);
    // Ordered by serial, A-2 sorts first, so the register's row positions no longer follow the
    // keys; the save must still write to the record the editor shows.
    reg->incarcareAparateOrdonate(QStringLiteral(" order by [Cod_intern] collate TARVEX"));  // A-2 first
    ModOperare = 1;
    frmEdit e;
    // FormLoad is called directly after ModOperare is set, since the load reads the mode and the
    // register's current selection.
    e.FormLoad();
    ASSERT_EQ(IdInregistrareCurenta, k2);
    for (int b = 1; b <= 10; ++b) EXPECT_TRUE(e.butonVizibil(b)) << b;

    e.cboAparat(cDomeniu)->setEditText(QStringLiteral("0-25 bar"));
    alege(e.cboAparat(cDepartament), QStringLiteral("Calitate"));
    boxes().expect(IntrebareModificare, vb::vbYes);
    e.ButtonClick(9);
    // A result of 0 means the dialog was neither accepted nor rejected: a modify save leaves the
    // editor open for more changes.
    EXPECT_EQ(e.result(), 0) << "the editor stays open after a modify save";
    EXPECT_EQ(reg->key(), QString::number(k2)) << "the register re-selects the saved record";

    // A second save from the same open editor must again reach k2; the checks below read both
    // saves' columns on k2 and find row 1 unchanged.
    e.cboAparat(cDomeniu)->setEditText(QStringLiteral("0-40 bar"));
    boxes().expect(IntrebareModificare, vb::vbYes);
    e.ButtonClick(9);
    EXPECT_EQ(scalar(QStringLiteral("select Domeniu from TAparate where Nr_crt = ?"), {k2}).toString(), QStringLiteral("0-40 bar"));
    EXPECT_EQ(scalar(QStringLiteral("select Departament from TAparate where Nr_crt = ?"), {k2}).toLongLong(), calitate);
    EXPECT_EQ(scalar(QStringLiteral("select Domeniu from TAparate where Nr_crt = 1")).toString(), QStringLiteral("0-10 bar"));
    EXPECT_EQ(scalar(QStringLiteral("select Departament from TAparate where Nr_crt = 1")).toLongLong(), 1);
    // Two modify saves, two list refreshes.
    EXPECT_EQ(reg->updateCombo, 2);
}

TEST_F(EditorTest, ModifyingARecordDeletedMeanwhileAddsItAnew) {
    const qint64 k2 = copieAparat(QStringLiteral("A-2"));
    auto e = editor(QStringLiteral("&Aparate"), 1, 2);
    ASSERT_EQ(IdInregistrareCurenta, k2);
    // The row is deleted behind the editor's back, so the modify save finds nothing to update and
    // inserts the record again, with a key larger than k2.
    db()->execute(QStringLiteral("delete from TAparate where Nr_crt = ?"), {k2});
    boxes().expect(IntrebareModificare, vb::vbYes);
    e->ButtonClick(9);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TAparate where Cod_intern = 'A-2' COLLATE TARVEX and Nr_crt > ?"), {k2}), 1);
    EXPECT_GT(IdInregistrareCurenta, k2);
}

TEST_F(EditorTest, AModifySaveWritesEveryColumnOfItsOwnRowAndLeavesEveryOtherRowAsItWas) {
    const qint64 k2 = copieAparat(QStringLiteral("A-2"));
    copieAparat(QStringLiteral("A-3"));
    // Renders each row as its fields joined by '|', nulls as "<null>", in key order, so a change
    // to any column of any row shows up as a difference between two strings.
    auto randuri = [&] {
        QStringList r;
        auto rs = db()->openRecordset(QStringLiteral("select * from TAparate order by Nr_crt"));
        for (; !rs->eof(); rs->moveNext()) {
            QStringList c;
            for (int i = 0; i < rs->fieldCount(); ++i)
                c << (rs->field(i).isNull() ? QStringLiteral("<null>") : rs->field(i).text());
            r << c.join(u'|');
        }
        return r;
    };
    const QStringList inainte = randuri();
    auto e = editor(QStringLiteral("&Aparate"), 1, 2);
    ASSERT_EQ(IdInregistrareCurenta, k2);
    struct Camp {
        int control;
        QString text;
    };
    // Apostrophes and Romanian letters test quoting; empty strings test how blank free-text
    // columns are stored; "12,5" uses a comma decimal separator and must be stored as 12.5.
    const Camp texte[] = {
        {cSerie, QStringLiteral("O'Brien d'Or")},  {cDomeniu, QStringLiteral("0-10 bar 'ţ'")},
        {cModel, QString()},                       {cIntervalLO, QString()},
        {cObservatii, QStringLiteral("l'eau, ş")}, {cAnFabricatie, QStringLiteral("1999")},
        {cValoare, QStringLiteral("12,5")},        {cUltimaReparatie, QString()},
    };
    for (const Camp& c : texte) e->cboAparat(c.control)->setEditText(c.text);
    // Index -1 leaves the list with no choice, which the save stores as NULL.
    e->cboAparat(cClient)->setCurrentIndex(-1);  // no client chosen
    boxes().expect(IntrebareModificare, vb::vbYes);
    e->ButtonClick(9);

    auto rs = db()->openRecordset(QStringLiteral("select * from TAparate where Nr_crt = ?"), {k2});
    ASSERT_EQ(rs->recordCount(), 1);
    EXPECT_EQ(rs->field(QStringLiteral("Cod_intern")).value(), QVariant(QStringLiteral("O'Brien d'Or")));
    EXPECT_EQ(rs->field(QStringLiteral("Domeniu")).value(), QVariant(QStringLiteral("0-10 bar 'ţ'")));
    EXPECT_EQ(rs->field(QStringLiteral("Observatii")).value(), QVariant(QStringLiteral("l'eau, ş")));
    EXPECT_EQ(rs->field(QStringLiteral("An_fabricatie")).value(), QVariant(1999));
    EXPECT_EQ(rs->field(QStringLiteral("Valoare_verificare")).value(), QVariant(12.5));
    // Emptied free-text columns come back with empty text, while the emptied date and the unchosen
    // list become NULL.
    for (const char* gol : {"Model", "Interval_verificare_etalonare_LO"})
        EXPECT_TRUE(rs->field(QString::fromLatin1(gol)).text().isEmpty()) << gol;
    for (const char* nul : {"Ultima_reparatie", "Client"})
        EXPECT_TRUE(rs->field(QString::fromLatin1(nul)).isNull()) << nul;
    // The columns the user did not touch keep the stored values.
    EXPECT_EQ(rs->field(QStringLiteral("Ultima_verificare")).value(), QVariant(QDate(2024, 1, 15)));
    EXPECT_EQ(rs->field(QStringLiteral("Tip_aparat")).value(), QVariant(1));
    EXPECT_EQ(rs->field(QStringLiteral("Departament")).value(), QVariant(1));

    const QStringList dupa = randuri();
    ASSERT_EQ(dupa.size(), inainte.size());
    for (int i = 0; i < dupa.size(); ++i) {
        // Rows are compared by position; only the one whose text starts with k2's key may differ.
        if (dupa[i].startsWith(QString::number(k2) + u'|')) EXPECT_NE(dupa[i], inainte[i]);
        else EXPECT_EQ(dupa[i], inainte[i]);
    }
}

TEST_F(EditorTest, TypeListSelectsTheStoredTypeAmongTypesOfOneName) {
    // A second type with the same name as the shipped Manometru but another position; the list
    // must select the stored type by its key, not the first one whose name matches.
    const qint64 t2 = insert(QStringLiteral("insert into TTipuri (Denumire, Poz_Lista) values ('Manometru', '9.9')"));
    // The doubled quote is SQL's escape for an apostrophe in a literal.
    const qint64 t3 = insert(QStringLiteral("insert into TTipuri (Denumire, Poz_Lista) values ('Sonda d''aer', '3.1')"));
    const qint64 k2 = copieAparat(QStringLiteral("A-2"));
    db()->execute(QStringLiteral("update TAparate set Tip_aparat = ? where Nr_crt = ?"), {t2, k2});
    auto e = editor(QStringLiteral("&Aparate"), 1, 2);
    // Three entries: the shipped type plus the two just inserted.
    EXPECT_EQ(e->cboAparat(cTip)->count(), 3);
    EXPECT_EQ(e->cboAparat(cTip)->currentText(), QStringLiteral("Manometru#9.9"));

    alege(e->cboAparat(cTip), QStringLiteral("Sonda d'aer#3.1"));
    boxes().expect(IntrebareModificare, vb::vbYes);
    e->ButtonClick(9);
    EXPECT_EQ(scalar(QStringLiteral("select Tip_aparat from TAparate where Nr_crt = ?"), {k2}).toLongLong(), t3);
}

TEST_F(EditorTest, TheSortedUserListFollowsTheRomanianAlphabet) {
    // Names starting with A, Ă, I, Î, S, Ș, T and Ţ; the expected order puts each accented letter
    // after its plain one and ignores case, so "ăla" comes before "Ăx" and "Tâmplar" before
    // "Ţesător".
    for (const char* u : {"Zeta", "Șef secție", "ăla", "Îngrijitor", "Inel", "Ţesător", "Tâmplar", "Ăx", "Sudor"})
        insert(QStringLiteral("insert into TUtilizatori (Denumire) values (?)"), {QString::fromUtf8(u)});
    auto e = editor(QStringLiteral("&Aparate"), 1);
    QStringList lista;
    for (int i = 0; i < e->cboAparat(cUtilizator)->count(); ++i) lista << e->cboAparat(cUtilizator)->itemText(i);
    EXPECT_EQ(lista, QStringList({"Atelier mecanic", "ăla", "Ăx", "Inel", "Îngrijitor", "Sudor", "Șef secție",
                                  "Tâmplar", "Ţesător", "Zeta"}));
    EXPECT_EQ(e->cboAparat(cUtilizator)->currentText(), "Atelier mecanic");  // the stored one, by its key
}

TEST_F(EditorTest, NoToTheQuestionChangesNothing) {
    auto e = editor(QStringLiteral("&Aparate"), 1);
    e->cboAparat(cDomeniu)->setEditText(QStringLiteral("schimbat"));
    boxes().expect(IntrebareModificare, vb::vbNo);
    e->ButtonClick(9);
    EXPECT_EQ(scalar(QStringLiteral("select Domeniu from TAparate where Nr_crt = 1")).toString(), QStringLiteral("0-10 bar"));
    // Answering No leaves the typed text in the editor, ready for another try.
    EXPECT_EQ(e->cboAparat(cDomeniu)->currentText(), QStringLiteral("schimbat"));
    // Nothing was saved, so the lists are not refreshed.
    EXPECT_EQ(reg->updateCombo, 0);
}

TEST_F(EditorTest, LookupModifyKeepsItsOwnNameAndRefusesAnotherRowsName) {
    insert(QStringLiteral("insert into TDepartamente (Denumire) values ('Calitate')"));
    auto e = editor(QStringLiteral("&Departamente"), 1);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Modificare inregistrare"));
    EXPECT_EQ(e->txtEdit(0)->text(), QStringLiteral("Productie"));
    // A lookup opened to modify shows the navigation buttons 1 to 4 but not 5 or 7.
    for (int b : {1, 2, 3, 4}) EXPECT_TRUE(e->butonVizibil(b)) << b;
    for (int b : {5, 7}) EXPECT_FALSE(e->butonVizibil(b)) << b;

    e->txtEdit(0)->setText(QStringLiteral("Calitate"));
    // Taking another row's name is refused with a message before any question is asked, and the
    // row count shows nothing was written; saving the row's own name again, next, is allowed.
    boxes().expect(QStringLiteral("Exista deja o inregistrare cu denumirea 'Calitate'!"));
    e->ButtonClick(9);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TDepartamente where Denumire = 'Calitate' COLLATE TARVEX")), 1);

    e->txtEdit(0)->setText(QStringLiteral("Productie"));
    boxes().expect(IntrebareModificare, vb::vbYes);
    e->ButtonClick(9);

    e->txtEdit(0)->setText(QStringLiteral("Productie 2"));
    boxes().expect(IntrebareModificare, vb::vbYes);
    e->ButtonClick(9);
    EXPECT_EQ(scalar(QStringLiteral("select Denumire from TDepartamente where Departament = 1")).toString(), QStringLiteral("Productie 2"));
    // The lookup editor, too, stays open after a modify save.
    EXPECT_EQ(e->result(), 0);
}

TEST_F(EditorTest, DeletingAnInstrumentRemovesOnlyItsRow) {
    const qint64 k2 = copieAparat(QStringLiteral("A-2"));
    // Rows in other tables refer to the instrument by its serial and by its key; the delete must
    // leave them alone and remove only the TAparate row.
    db()->execute(QStringLiteral("insert into TBVM (Numar, cod_intern) values ('5', 'A-2')"));
    db()->execute(QStringLiteral("insert into TBReparatii (Id_aparat, Defect) values (?, 'x')"), {k2});
    auto e = editor(QStringLiteral("&Aparate"), 3, 2);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Stergere inregistrare"));
    EXPECT_TRUE(e->campuriBlocate());
    // In delete mode all four date pickers are hidden.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(e->DTP(i)->isHidden()) << i;
    EXPECT_EQ(e->cboAparat(cSerie)->currentText(), QStringLiteral("A-2"));

    boxes().expect(IntrebareStergere, vb::vbYes);
    e->ButtonClick(9);
    EXPECT_EQ(e->result(), QDialog::Accepted);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TAparate where Nr_crt = ?"), {k2}), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TAparate")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TBVM")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TBReparatii")), 1);
    // After the delete the register's grid has two entries and its current row is 1.
    EXPECT_EQ(reg->row, 1);
    EXPECT_EQ(reg->grid.size(), 2);
}

TEST_F(EditorTest, DeleteModeLocksTheFieldsButKeepsThemReadable) {
    auto e = editor(QStringLiteral("&Aparate"), 3);
    e->show();
    QComboBox* dep = e->cboAparat(cDepartament);
    QComboBox* dom = e->cboAparat(cDomeniu);
    const int ales = dep->currentIndex();
    ASSERT_GE(ales, 0);
    // Every field stays enabled so its text can still be read; editable lists are locked through
    // their read-only line edits instead.
    for (int k = 0; k < NumarCampuri; ++k) {
        // Not greyed out: the user reads what is about to be deleted.
        EXPECT_TRUE(e->cboAparat(k)->isEnabled()) << k;
        if (e->cboAparat(k)->isEditable()) {
            EXPECT_TRUE(e->cboAparat(k)->lineEdit()->isReadOnly()) << k;
        }
    }
    dep->setFocus();
    // Down, End, F4 and a typed letter are the keyboard ways to open or change a combo box; none
    // of them may move the choice.
    for (int key : {Qt::Key_Down, Qt::Key_End, Qt::Key_F4, Qt::Key_P}) {
        QKeyEvent apasare(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_P ? QStringLiteral("p") : QString());
        QApplication::sendEvent(dep, &apasare);
    }
    // One wheel notch down, which would otherwise step the selection.
    QWheelEvent rotita(QPointF(5, 5), dep->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(dep, &rotita);
    // A press near the right edge, over the arrow, which would otherwise open the list.
    QMouseEvent clic(QEvent::MouseButtonPress, QPointF(dep->width() - 5, 5), dep->mapToGlobal(QPointF(dep->width() - 5, 5)),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dep, &clic);
    EXPECT_EQ(dep->currentIndex(), ales);
    EXPECT_FALSE(dep->view()->isVisible()) << "the list does not open";

    QKeyEvent litera(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    // A letter typed into an editable list's line edit must leave its text as stored.
    QApplication::sendEvent(dom->lineEdit(), &litera);
    EXPECT_EQ(dom->currentText(), QStringLiteral("0-10 bar"));

    // Esc still leaves, as "Iesire".
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Esc leaves the editor even with the fields locked, and the row count shows nothing was
    // deleted.
    QApplication::sendEvent(dom->lineEdit(), &esc);
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(count(QStringLiteral("select count(*) from TAparate")), 1);

    // The next opening in another mode starts unlocked.
    auto m = editor(QStringLiteral("&Aparate"), 1);
    EXPECT_FALSE(m->campuriBlocate());
    EXPECT_FALSE(m->cboAparat(cDomeniu)->lineEdit()->isReadOnly());
    // Dates stay read-only in modify mode too, since they are set through their pickers.
    EXPECT_TRUE(m->cboAparat(cUltimaVerificare)->lineEdit()->isReadOnly()) << "dates come from their pickers";
}

TEST_F(EditorTest, ExitAfterAnUnsavedAddReloadsTheRegisterAndOtherModesLeaveIt) {
    copieAparat(QStringLiteral("A-2"));
    // "Iesire", the Esc key and the window's close box leave alike.
    const std::pair<const char*, std::function<void(frmEdit&)>> iesiri[] = {
        {"Iesire", [](frmEdit& e) { e.ButtonClick(10); }},
        {"Esc", [](frmEdit& e) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(e.cboAparat(cModel)->lineEdit(), &esc);
         }},
        {"close box", [](frmEdit& e) { e.close(); }},
    };
    for (const auto& [cum, iesire] : iesiri) {
        auto e = editor(QStringLiteral("&Aparate"), 0, 2);
        e->show();
        // While an add is open the pane's key cell shows 3, the number the new row would get.
        EXPECT_EQ(reg->pane[0][1], QStringLiteral("3")) << cum;
        const int inainte = reg->selectBDCalls;
        iesire(*e);
        EXPECT_FALSE(e->isVisible()) << cum;
        // Leaving an unsaved add calls SelectBD once more, goes back to row 2 and puts that row's
        // stored key back in the key cell, whichever way the editor was left.
        EXPECT_EQ(reg->selectBDCalls, inainte + 1) << cum;
        EXPECT_EQ(reg->row, 2) << cum;
        EXPECT_EQ(reg->pane[0][1], QStringLiteral("2")) << cum << ": the stored key is back in the key cell";
    }
    // None of the three exits stored a row.
    EXPECT_EQ(count(QStringLiteral("select count(*) from TAparate")), 2);

    auto m = editor(QStringLiteral("&Aparate"), 1, 2);
    const int dupa = reg->selectBDCalls;
    m->ButtonClick(10);
    // Leaving a modify does not reload the register, and the dialog ends rejected.
    EXPECT_EQ(reg->selectBDCalls, dupa);
    EXPECT_EQ(m->result(), QDialog::Rejected);
}

TEST_F(EditorTest, ExitWithAFilterOnRunsTheFilterAgain) {
    auto e = editor(QStringLiteral("&Aparate"), 0);
    // With FiltruDataActiv at -1, exiting runs the general refresh instead of a plain reload.
    FiltruDataActiv = -1;
    e->ButtonClick(10);
    EXPECT_EQ(reg->refreshGeneral, 1);
}

TEST_F(EditorTest, NavigationMovesTheRegisterAndReloadsTheEditor) {
    const qint64 k2 = copieAparat(QStringLiteral("A-2"));
    auto e = editor(QStringLiteral("&Aparate"), 1);
    // Buttons 1 to 4 move to the first, previous, next and last record: 3 goes from key 1 to k2
    // and, pressed on the last record, stays; 1 goes back to key 1, 4 to k2, and 2 back to the
    // first record.
    e->ButtonClick(3);
    EXPECT_EQ(IdInregistrareCurenta, k2);
    EXPECT_EQ(e->cboAparat(cSerie)->currentText(), QStringLiteral("A-2"));
    e->ButtonClick(3);  // on the last record it stays
    EXPECT_EQ(IdInregistrareCurenta, k2);
    e->ButtonClick(1);
    EXPECT_EQ(IdInregistrareCurenta, 1);
    e->ButtonClick(4);
    EXPECT_EQ(IdInregistrareCurenta, k2);
    e->ButtonClick(2);
    EXPECT_EQ(e->lblDetalii()->text(), QStringLiteral("Numar curent: 1"));
}

TEST_F(EditorTest, EnterDoesNotSave) {
    auto e = editor(QStringLiteral("&Aparate"), 1);
    e->show();
    e->cboAparat(cDomeniu)->setEditText(QStringLiteral("schimbat"));
    // Enter on the window, in a text field, in a list and on a date picker.
    for (QWidget* tinta : {static_cast<QWidget*>(e.get()), static_cast<QWidget*>(e->cboAparat(cDomeniu)->lineEdit()),
                           static_cast<QWidget*>(e->cboAparat(cDepartament)), static_cast<QWidget*>(e->DTP(0))}) {
        for (int tasta : {Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent enter(QEvent::KeyPress, tasta, Qt::NoModifier);
            QApplication::sendEvent(tinta, &enter);
        }
        EXPECT_TRUE(e->isVisible()) << tinta->objectName().toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("select Domeniu from TAparate where Nr_crt = 1")).toString(), QStringLiteral("0-10 bar"));
    e->close();  // the close box: as "Iesire"
    EXPECT_FALSE(e->isVisible());

    auto l = editor(QStringLiteral("&Departamente"), 1);
    l->show();
    l->txtEdit(0)->setText(QStringLiteral("Alt nume"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // In the lookup editor too, Enter in the name field neither saves nor closes.
    QApplication::sendEvent(l->txtEdit(0), &enter);
    EXPECT_TRUE(l->isVisible());
    EXPECT_EQ(scalar(QStringLiteral("select Denumire from TDepartamente where Departament = 1")).toString(),
              QStringLiteral("Productie"));
    l->ButtonClick(10);
}

TEST_F(EditorTest, WithAFilterOnTheInstrumentRegisterRunsTheFilterAndALookupRegisterReloadsItself) {
    auto e = editor(QStringLiteral("&Aparate"), 1);
    // With FiltruGrupActiv at -1 a save on the instrument register runs the general refresh and
    // keeps Query2; a lookup register instead reloads itself once through SelectBD and stays on
    // its own table, while the refresh count stays at 1.
    FiltruGrupActiv = -1;
    boxes().expect(IntrebareModificare, vb::vbYes);
    e->ButtonClick(9);
    EXPECT_EQ(reg->refreshGeneral, 1);
    EXPECT_EQ(TabelCurent, QStringLiteral("Query2"));

    auto l = editor(QStringLiteral("&Clienti"), 1);
    const int inainte = reg->selectBDCalls;
    l->txtEdit(0)->setText(QStringLiteral("Client extern"));
    boxes().expect(IntrebareModificare, vb::vbYes);
    l->ButtonClick(9);
    EXPECT_EQ(reg->refreshGeneral, 1);
    EXPECT_EQ(reg->selectBDCalls, inainte + 1);
    EXPECT_EQ(TabelCurent, QStringLiteral("TClienti"));
}

TEST_F(EditorTest, EveryFieldIsLaidOutInsideTheWindow) {
    // TARVEX_SCREENSHOTS=<folder> keeps a picture of each mode.
    const QString poze = qEnvironmentVariable("TARVEX_SCREENSHOTS");
    // Modes 1 and 3 must each show every field inside the window, at least 100 pixels wide.
    for (int mod : {1, 3}) {
        auto e = editor(QStringLiteral("&Aparate"), mod);
        e->show();
        const QRect interior = e->rect();
        for (int k = 0; k < NumarCampuri; ++k) {
            QWidget* c = e->cboAparat(k);
            EXPECT_TRUE(c->isVisible()) << k;
            const QRect r(c->mapTo(e.get(), QPoint(0, 0)), c->size());
            EXPECT_TRUE(interior.contains(r)) << k;
            EXPECT_GE(c->width(), 100) << k;
        }
        // Pictures are saved only when the environment variable names a folder.
        if (!poze.isEmpty()) e->grab().save(QStringLiteral("%1/frmEdit-%2.png").arg(poze).arg(mod));
        e->ButtonClick(10);
    }
    reg->SelectBD(QStringLiteral("&Departamente"), 1);
    insert(QStringLiteral("insert into TDepartamente (Denumire) values ('Calitate')"));
    // With every instrument pointing at department 2, the delete editor of the departments
    // register shows Frame1, and its Combo1 must lie inside the window.
    db()->execute(QStringLiteral("update TAparate set Departament = 2"));
    auto e = editor(QStringLiteral("&Departamente"), 3, 2);
    e->show();
    EXPECT_TRUE(e->Frame1()->isVisible());
    EXPECT_TRUE(e->rect().contains(QRect(e->Combo1()->mapTo(e.get(), QPoint(0, 0)), e->Combo1()->size())));
    if (!poze.isEmpty()) e->grab().save(QStringLiteral("%1/frmEdit-lookup.png").arg(poze));
}

// In delete mode the locked fields look read-only (grey, no list arrow);
// opened again to modify, they are white with their arrows again.
TEST_F(EditorTest, LockedFieldsOfTheDeleteModeLookReadOnly) {
    // The arrow's width as the style computes it for this combo box; 0 means no arrow is drawn.
    const auto sageata = [](QComboBox* c) {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        return c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, c).width();
    };
    // Samples one pixel 4 pixels in from the right edge at half height, where the arrow or the
    // background shows.
    const auto fond = [](QWidget* c) { return c->grab().toImage().pixelColor(c->width() - 4, c->height() / 2); };
    const QColor gri(0xD4, 0xD0, 0xC8);
    // Delete mode first, then modify, so the test also sees that the locked look does not carry
    // over to the next opening.
    for (int mod : {3, 1}) {
        SCOPED_TRACE(mod);
        auto e = editor(QStringLiteral("&Aparate"), mod);
        e->show();
        for (int k = 0; k < NumarCampuri; ++k) {
            QComboBox* c = e->cboAparat(k);
            if (mod == 3) {
                EXPECT_EQ(sageata(c), 0) << k;
                EXPECT_EQ(fond(c), gri) << k;
            } else {
                EXPECT_GT(sageata(c), 0) << k;
                EXPECT_NE(fond(c), gri) << k;
            }
        }
        e->ButtonClick(10);
    }
    // A lookup value to delete: its boxes are grey too.
    reg->SelectBD(QStringLiteral("&Clienti"), 1);
    auto l = editor(QStringLiteral("&Clienti"), 3);
    l->show();
    EXPECT_TRUE(l->txtEdit(0)->isReadOnly());
    EXPECT_EQ(fond(l->txtEdit(0)), gri);
    l->ButtonClick(10);
    auto m = editor(QStringLiteral("&Clienti"), 1);
    m->show();
    EXPECT_NE(fond(m->txtEdit(0)), gri);
}

TEST_F(EditorTest, AnInstrumentWithNoTypeOrAnUnknownIntervalNeitherCrashesNorInventsAKey) {
    // Type and interval keys that match no row in their tables.
    db()->execute(QStringLiteral("update TAparate set Tip_aparat = 99, Interval_verificare_etalonare = 99"));
    reg->SelectBD(QStringLiteral("&Aparate"), 1);
    auto e = editor(QStringLiteral("&Aparate"), 1);
    EXPECT_EQ(e->cboAparat(cTip)->currentIndex(), -1);
    EXPECT_EQ(e->cboAparat(cInterval)->currentIndex(), -1);
    e->DTP(0)->setDate(QDate(2024, 5, 31));
    // With no interval known, the next verification date keeps its stored value instead of being
    // computed.
    e->DTP_CloseUp(0);  // no interval: the next date stays as it was
    EXPECT_EQ(e->cboAparat(cUltimaVerificare)->currentText(), QStringLiteral("31.05.2024"));
    EXPECT_EQ(e->cboAparat(cUrmatoareaVerificare)->currentText(), QStringLiteral("15.01.2025"));
    boxes().expect(QStringLiteral("Sunteti sigur ca doriti sa modificati inregistrarea?"), vb::vbYes);
    e->ButtonClick(9);
    // The unknown type key is saved as NULL instead of being kept or replaced by another key.
    EXPECT_TRUE(scalar(QStringLiteral("select Tip_aparat from TAparate where Nr_crt = 1")).isNull());
    EXPECT_EQ(scalar(QStringLiteral("select Ultima_verificare from TAparate where Nr_crt = 1")).toDate(), QDate(2024, 5, 31));
}

TEST_F(EditorTest, AMissingDatabaseGivesOneMessagePerActionAndStoresNothing) {
    reg->SelectBD(QStringLiteral("&Aparate"), 1);
    // The database file is removed after the register has been selected, so each load of the
    // editor fails on its first read.
    ASSERT_TRUE(QFile::remove(file(QStringLiteral("tarv7.mdb"))));
    // The message text a missing-database error produces, used to build each expected box.
    const QString lipsa = dao::Error(QString(), dao::Error::Kind::Missing).message();
    // Each load stops at its first box: in add mode no second box for the
    // new key follows the one for the instrument's data.
    for (const int mod : {1, 0, 3}) {
        ModOperare = static_cast<int16_t>(mod);
        boxes().clear();
        boxes().expect(QStringLiteral("Datele aparatului nu au putut fi citite:\r\n") + lipsa);
        frmEdit e;
        // For modes 1, 0 and 3 alike FormLoad returns false after exactly one box, with the file
        // error in the details.
        EXPECT_FALSE(e.FormLoad()) << mod;
        ASSERT_EQ(boxes().shown().size(), 1u) << mod;
        EXPECT_EQ(boxes().shown()[0].title, QStringLiteral("Eroare operare...")) << mod;
        EXPECT_TRUE(boxes().shown()[0].details.contains(QStringLiteral("Could not find file"))) << mod;
    }
    ModOperare = 1;
    boxes().clear();
    // With any boxes accepted, the load is let through; the save that follows must report that the
    // data could not be checked.
    boxes().expectAny();
    frmEdit e;
    e.FormLoad();
    boxes().expectContaining(QStringLiteral("Datele nu au putut fi verificate"));
    e.ButtonClick(9);
    // A lookup register's new key is the first thing its add mode reads:
    // the box keeps its own form, and says the cause.
    copyShippedDatabase();
    reg->SelectBD(QStringLiteral("&Departamente"), 1);
    ASSERT_TRUE(QFile::remove(file(QStringLiteral("tarv7.mdb"))));
    ModOperare = 0;
    boxes().clear();
    boxes().expect(QStringLiteral("eroare program adaugare\r\n") + lipsa);
    EXPECT_FALSE(e.FormLoad());
    ASSERT_EQ(boxes().shown().size(), 1u);
    // This box keeps a plain form: no icon, OK only and the application's title.
    EXPECT_EQ(boxes().shown().back().icon(), 0);
    EXPECT_EQ(boxes().shown().back().buttonSet(), vb::vbOKOnly);
    EXPECT_EQ(boxes().shown().back().title, vb::AppTitle) << "no title of its own";
    EXPECT_TRUE(boxes().shown().back().details.contains(QStringLiteral("Could not find file")));
    EXPECT_EQ(e.result(), 0);
    // None of the failed opens created the file again.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("tarv7.mdb")))) << "nothing is ever created";
}

TEST(EditorFieldsTest, TheControlsEditTheDictionarysColumnsAndLists) {
    Module1::InitializareTabele();
    for (int k = 0; k < NumarCampuri; ++k) {
        // Control k stands for dictionary entry k + 2, so the first two dictionary columns have no
        // control here.
        EXPECT_EQ(QString::fromLatin1(campuri()[k].coloana), Module1::CampuriAparate[k + 2]) << k;
        EXPECT_EQ(QString::fromLatin1(campuri()[k].tabel), Module1::TabeleCampuri[k + 2]) << k;
        // A control is a list exactly when its dictionary entry names a table.
        EXPECT_EQ(campuri()[k].fel == Fel::Lista, !Module1::TabeleCampuri[k + 2].isEmpty()) << k;
    }
    // coloanaLegatura gives the column name shown for each table, and an empty string for TBVM.
    EXPECT_EQ(coloanaLegatura(QStringLiteral("TEtalon")), QStringLiteral("Verificat_extern"));
    EXPECT_EQ(coloanaLegatura(QStringLiteral("TInterval verificare")), QStringLiteral("Interval_verificare_etalonare"));
    EXPECT_TRUE(coloanaLegatura(QStringLiteral("TBVM")).isEmpty());
    Module1::Golire();
}

TEST_F(EditorTest, ATextTheColumnCannotHoldIsRefusedWithAMessageAndTheRowIsLeftWhole) {
    auto e = editor(QStringLiteral("&Aparate"), 1);
    e->cboAparat(cDomeniu)->setEditText(QStringLiteral("0-16 bar"));
    // 60 characters against a column of 50.
    e->cboAparat(cModel)->setEditText(QString(60, QLatin1Char('m')));  // Model holds 50 characters
    // The validation names the field by its caption and size before anything
    // is asked or written.
    boxes().expect(QStringLiteral("Atentie: campul 'Model' nu poate avea lungime mai mare de 50 caractere!"));
    e->ButtonClick(9);
    // The check runs before any write, so even the valid Domeniu change is not stored.
    EXPECT_EQ(scalar(QStringLiteral("select Domeniu from TAparate where Nr_crt = 1")).toString(), QStringLiteral("0-10 bar"));
    EXPECT_EQ(scalar(QStringLiteral("select Model from TAparate where Nr_crt = 1")).toString(), QStringLiteral("MB-100"));
    EXPECT_EQ(boxes().shown().back().title, QStringLiteral("Eroare operare..."));
    // After a refused save the register stays on Query2 and its lists are not refreshed.
    EXPECT_EQ(TabelCurent, QStringLiteral("Query2"));
    EXPECT_EQ(reg->updateCombo, 0);
}

TEST_F(EditorTest, TabWalksTheFieldsDownTheLeftColumnThenTheRight) {
    auto e = editor(QStringLiteral("&Aparate"), 1);
    QStringList ordine;
    QWidget* w = e->cboAparat(cTip);
    // Walks the focus chain from cTip, keeping list and date-picker names and dropping a name
    // repeated in a row; it stops once it has the fields plus the four pickers, or after 2000
    // steps if the chain never gets there.
    for (int pas = 0; pas < 2000 && ordine.size() < NumarCampuri + 4; ++pas, w = w->nextInFocusChain()) {
        const QString nume = w->objectName();
        if ((nume.startsWith(QLatin1String("cboAparat")) || nume.startsWith(QLatin1String("DTP"))) &&
            (ordine.isEmpty() || ordine.back() != nume))
            ordine << nume;
    }
    // Each date picker follows the list holding its date, and controls 28, 29 and 30 sit where the
    // layout places them, not in index order.
    const QStringList asteptat = QStringLiteral(
        "cboAparat0 cboAparat28 cboAparat1 cboAparat2 cboAparat3 cboAparat4 cboAparat5 cboAparat6 cboAparat7 "
        "cboAparat8 cboAparat29 cboAparat9 DTP0 cboAparat10 DTP1 cboAparat11 cboAparat12 "
        "cboAparat13 cboAparat14 cboAparat15 cboAparat16 cboAparat17 cboAparat18 cboAparat19 cboAparat20 "
        "cboAparat21 cboAparat22 cboAparat23 cboAparat24 DTP2 cboAparat25 cboAparat26 DTP3 cboAparat27 cboAparat30")
                                     .split(QLatin1Char(' '));
    EXPECT_EQ(ordine, asteptat);
}

TEST_F(EditorTest, LongTextsDoNotWidenTheWindow) {
    auto e = editor(QStringLiteral("&Aparate"), 1);
    e->show();
    // The width with the shipped data, taken as the baseline before the long texts are stored.
    const int latime = e->width();
    e->ButtonClick(10);
    // A remark of 255 characters and names of 50 in the lists.
    db()->execute(QStringLiteral("update TAparate set Observatii = ?, Model = ?"),
                  {QString(255, QLatin1Char('o')), QString(50, QLatin1Char('M'))});
    db()->execute(QStringLiteral("update TDepartamente set Denumire = ?"), {QString(50, QLatin1Char('W'))});
    auto lung = editor(QStringLiteral("&Aparate"), 1);
    lung->show();
    // A 255-character remark and 50-character names must not change the width, while the remark
    // keeps all its text.
    EXPECT_EQ(lung->width(), latime);
    EXPECT_EQ(lung->cboAparat(cObservatii)->currentText().size(), 255) << "the whole text is kept";
}
