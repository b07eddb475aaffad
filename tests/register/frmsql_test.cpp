// The advanced selection dialog driven as the user drives it: its lists, its
// condition rows, the search handed to the register window, and the saved
// selection written and read back through the file dialogs.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QAbstractItemView>
#include <QDir>
#include <QScreen>
#include <QFrame>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

#include <cerrno>

#include "platform/grid/datacontrol.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/filewriter.h"
#include "register/frmsql.h"
#include "register/frmtabele.h"
#include "register/registerlink.h"
#include "register/savedselection.h"
#include "selectionfixture.h"
#include "shell/globals.h"
#include "shell/module1.h"

namespace {
QStringList iteme(QTreeWidget* l) {
    QStringList out;
    for (int i = 0; i < l->topLevelItemCount(); ++i) out << l->topLevelItem(i)->text(0);
    return out;
}
QStringList bifate(QTreeWidget* l) {
    QStringList out;
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        if (l->topLevelItem(i)->checkState(0) == Qt::Checked) out << l->topLevelItem(i)->text(0);
    return out;
}
QStringList valori(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}
void selecteaza(QTreeWidget* l, const QString& text) {
    l->clearSelection();
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        if (l->topLevelItem(i)->text(0) == text) l->topLevelItem(i)->setSelected(true);
}
int16_t la(const QByteArray& b, int p) {
    return static_cast<int16_t>(static_cast<uint8_t>(b[2 * (p - 1)]) | (static_cast<uint8_t>(b[2 * (p - 1) + 1]) << 8));
}
}  // namespace

class FrmSqlTest : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        registerLink().selectBD = [this](const QString& nume, int linie) {
            apeluri << QStringLiteral("%1,%2").arg(nume).arg(linie);
        };
        dlg = std::make_unique<frmSQL>();
        dlg->FormLoad();
    }
    void TearDown() override {
        dlg.reset();
        SelectionTest::TearDown();
    }
    void adauga(const QString& camp) {
        selecteaza(dlg->SourceList(), camp);
        dlg->cmdInOut_Click(0);
    }
    QStringList preview() {
        QStringList out;
        for (int c = 0; c < dlg->tabPrev().Cols(); ++c) out << dlg->tabPrev().TextMatrix(0, c);
        return out;
    }

    std::unique_ptr<frmSQL> dlg;
    QStringList apeluri;  // SelectBD calls
};

TEST_F(FrmSqlTest, LoadFillsTheListsRowsAndPickers) {
    EXPECT_EQ(dlg->windowTitle(), "Selectie avansata ...");
    EXPECT_EQ(dlg->TAB1()->count(), 3);
    EXPECT_EQ(dlg->TAB1()->tabText(1), "Conditii");
    EXPECT_FALSE(dlg->Frame1(0)->isHidden());
    EXPECT_TRUE(dlg->Frame1(1)->isHidden());
    QStringList titluri;
    for (int k = 1; k <= 32; ++k) titluri << Module1::TitluriCampuri[k];
    EXPECT_EQ(iteme(dlg->SourceList()), titluri);
    EXPECT_EQ(iteme(dlg->ordList()), titluri);
    EXPECT_TRUE(bifate(dlg->ordList()).isEmpty());
    EXPECT_TRUE(iteme(dlg->SelectList()).isEmpty());
    EXPECT_FALSE(dlg->cmdInOut(4)->isEnabled());
    EXPECT_TRUE(dlg->cmdInOut(1)->isHidden());
    for (int r = 0; r < 32; ++r) {
        EXPECT_EQ(dlg->cmpCond(r)->text(), titluri[r]);
        EXPECT_FALSE(dlg->cmpCond(r)->isHidden());
        EXPECT_TRUE(dlg->operatie(r)->isHidden());
        EXPECT_TRUE(dlg->Combo1(r + 100)->isHidden());
        EXPECT_TRUE(dlg->chSau(r)->isHidden());
        EXPECT_EQ(dlg->operatie(r + 100)->currentText(), "=");
        EXPECT_EQ(dlg->chSau(r)->text(), (r == 10 || r == 11 || r == 25 || r == 27) ? "Si" : "Sau");
    }
    // A lookup row lists each name of its table once, used or not.
    EXPECT_EQ(valori(dlg->Combo1(7)), (QStringList{"Productie", "Atelier O'Brien", "Calitate"}));
    EXPECT_EQ(dlg->Combo1(7)->currentIndex(), 0);
    EXPECT_EQ(valori(dlg->Combo1(107)), valori(dlg->Combo1(7)));
    EXPECT_EQ(valori(dlg->Combo1(1)), (QStringList{"Manometru", "Termometru"}));  // distinct names
    EXPECT_EQ(valori(dlg->Combo1(18)), (QStringList{"Nu", "Da"}));
    EXPECT_EQ(valori(dlg->Combo1(19)), valori(dlg->Combo1(18)));
    // A plain row lists the stored values, a Null as a blank.
    EXPECT_TRUE(valori(dlg->Combo1(29)).contains(" "));
    EXPECT_TRUE(valori(dlg->Combo1(2)).contains("O'Brien-1"));
    // The date rows' pickers lie over their value lists, on today.
    const int randuriData[4] = {10, 11, 25, 27};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dlg->DtpSQL(i)->geometry(), dlg->Combo1(randuriData[i])->geometry());
        EXPECT_EQ(dlg->DtpSQL(i + 4)->geometry(), dlg->Combo1(randuriData[i] + 100)->geometry());
        EXPECT_EQ(dlg->DtpSQL(i)->date(), QDate(2024, 3, 15));
    }
    // Pages.
    dlg->TAB1_Click(3);
    EXPECT_EQ(dlg->TabSelectat(), 2);
    EXPECT_FALSE(dlg->Frame1(2)->isHidden());
    EXPECT_TRUE(dlg->Frame1(0)->isHidden());
    dlg->TAB1_Click(3);
    EXPECT_EQ(dlg->TabSelectat(), 2);
}

TEST_F(FrmSqlTest, ChosenFieldsAddRemoveAndMove) {
    adauga("Serie");
    EXPECT_TRUE(dlg->cmdInOut(4)->isEnabled());
    boxes().expect("Cimpul selectat exista deja in lista!");
    adauga("Serie");
    EXPECT_EQ(boxes().shown().back().icon(), vb::vbExclamation);
    EXPECT_EQ(boxes().shown().back().title, "Atentie...");
    adauga("Aparat");
    adauga("Expira");
    EXPECT_EQ(iteme(dlg->SelectList()), (QStringList{"Serie", "Aparat", "Expira"}));
    EXPECT_EQ(preview(), (QStringList{"Serie", "Aparat", "Expira"}));
    EXPECT_EQ(dlg->tabPrev().Rows(), 2);

    // Up on the first and down on the last change nothing.
    selecteaza(dlg->SelectList(), "Serie");
    dlg->cmdInOut_Click(4);
    selecteaza(dlg->SelectList(), "Expira");
    dlg->cmdInOut_Click(5);
    EXPECT_EQ(iteme(dlg->SelectList()), (QStringList{"Serie", "Aparat", "Expira"}));
    // With nothing selected, down moves the first field one place down.
    dlg->SelectList()->clearSelection();
    dlg->cmdInOut_Click(5);
    EXPECT_EQ(iteme(dlg->SelectList()), (QStringList{"Aparat", "Serie", "Expira"}));
    EXPECT_EQ(preview(), (QStringList{"Aparat", "Serie", "Expira"}));
    // The moved field stays selected: up again puts it back.
    dlg->cmdInOut_Click(4);
    EXPECT_EQ(iteme(dlg->SelectList()), (QStringList{"Serie", "Aparat", "Expira"}));

    // Removing closes the gap in the preview.
    selecteaza(dlg->SelectList(), "Aparat");
    dlg->cmdInOut_Click(2);
    EXPECT_EQ(preview(), (QStringList{"Serie", "Expira"}));
    // Emptied by hand: remove, up and down do nothing.
    for (const char* c : {"Serie", "Expira"}) {
        selecteaza(dlg->SelectList(), c);
        dlg->cmdInOut_Click(2);
    }
    for (int i : {2, 4, 5, 1, 3}) dlg->cmdInOut_Click(i);
    EXPECT_TRUE(iteme(dlg->SelectList()).isEmpty());
    EXPECT_EQ(dlg->tabPrev().Cols(), 1);
    EXPECT_EQ(dlg->tabPrev().TextMatrix(0, 0), "");
    // Add with no source field selected does nothing.
    dlg->SourceList()->clearSelection();
    dlg->cmdInOut_Click(0);
    EXPECT_TRUE(iteme(dlg->SelectList()).isEmpty());
}

TEST_F(FrmSqlTest, OrderingItemsCarryTheirCheckMarks) {
    dlg->ordList()->topLevelItem(1)->setCheckState(0, Qt::Checked);  // "Aparat"
    selecteaza(dlg->ordList(), "Aparat");
    dlg->cmdSusJos_Click(0);
    EXPECT_EQ(iteme(dlg->ordList()).mid(0, 3), (QStringList{"Aparat", "Nr", "Serie"}));
    EXPECT_EQ(bifate(dlg->ordList()), QStringList{"Aparat"});
    dlg->cmdSusJos_Click(0);  // already first
    EXPECT_EQ(iteme(dlg->ordList()).first(), "Aparat");
    dlg->cmdSusJos_Click(1);
    dlg->cmdSusJos_Click(1);
    EXPECT_EQ(iteme(dlg->ordList()).mid(0, 3), (QStringList{"Nr", "Serie", "Aparat"}));
    EXPECT_EQ(bifate(dlg->ordList()), QStringList{"Aparat"});
}

TEST_F(FrmSqlTest, ConditionRowsShowAndHideTheirControls) {
    QCheckBox* cond = dlg->cmpCond(4);
    cond->setChecked(true);
    EXPECT_FALSE(dlg->operatie(4)->isHidden());
    EXPECT_FALSE(dlg->Combo1(4)->isHidden());
    EXPECT_FALSE(dlg->chSau(4)->isHidden());
    EXPECT_TRUE(dlg->operatie(104)->isHidden());
    dlg->chSau(4)->setChecked(true);
    EXPECT_FALSE(dlg->operatie(104)->isHidden());
    EXPECT_FALSE(dlg->Combo1(104)->isHidden());
    dlg->operatie(4)->setCurrentIndex(3);
    // Unchecked and checked again: the first comparison only, as it was chosen.
    cond->setChecked(false);
    EXPECT_TRUE(dlg->operatie(4)->isHidden());
    EXPECT_TRUE(dlg->Combo1(104)->isHidden());
    EXPECT_FALSE(dlg->chSau(4)->isChecked());
    cond->setChecked(true);
    EXPECT_EQ(dlg->operatie(4)->currentText(), ">=");
    EXPECT_TRUE(dlg->operatie(104)->isHidden());
    // A date row shows its picker; "Si" shows the second one.
    dlg->cmpCond(11)->setChecked(true);
    EXPECT_FALSE(dlg->DtpSQL(1)->isHidden());
    EXPECT_TRUE(dlg->DtpSQL(5)->isHidden());
    dlg->chSau(11)->setChecked(true);
    EXPECT_FALSE(dlg->DtpSQL(5)->isHidden());
    // Pictures of the three pages, when asked for.
    if (const QString poze = qEnvironmentVariable("TARVEX_SCREENSHOTS"); !poze.isEmpty()) {
        for (const char* c : {"Serie", "Aparat", "Expira"}) adauga(c);
        dlg->cmpCond(7)->setChecked(true);
        for (int t = 1; t <= 3; ++t) {
            dlg->TAB1_Click(t);
            dlg->grab().save(QStringLiteral("%1/frmSQL-%2.png").arg(poze).arg(t));
        }
        dlg->TAB1_Click(1);
    }
    dlg->cmpCond(11)->setChecked(false);
    EXPECT_TRUE(dlg->DtpSQL(1)->isHidden());
    EXPECT_TRUE(dlg->DtpSQL(5)->isHidden());
}

TEST_F(FrmSqlTest, SearchHandsTheStatementToTheRegisterAndStaysOpen) {
    // No field: the field message, even with a condition.
    dlg->cmpCond(0)->setChecked(true);
    boxes().expect("Nu sint selectate cimpuri de afisat!");
    dlg->Toolbar1_ButtonClick(4);
    EXPECT_EQ(boxes().shown().back().title, "Eroare operare...");
    EXPECT_EQ(boxes().shown().back().icon(), vb::vbCritical);
    // Fields, no condition: the condition message, the register untouched.
    dlg->cmpCond(0)->setChecked(false);
    adauga("Nr");
    adauga("Serie");
    boxes().expect("Nu sint stabilite conditii de cautare!");
    dlg->Cauta();
    EXPECT_TRUE(apeluri.isEmpty());
    EXPECT_TRUE(SirSQL.isEmpty());

    dlg->cmpCond(7)->setChecked(true);
    dlg->Combo1(7)->setCurrentText("Atelier O'Brien");
    dlg->cmpCond(10)->setChecked(true);
    dlg->operatie(10)->setCurrentIndex(3);  // >=
    dlg->DtpSQL(0)->setDate(QDate(2024, 3, 1));
    dlg->ordList()->topLevelItem(2)->setCheckState(0, Qt::Checked);  // "Serie"
    const auto umplute = [&] {
        QList<int> randuri;
        for (int r = 0; r < 32; ++r)
            if (dlg->findChild<QComboBox*>(QStringLiteral("Combo1_%1").arg(r))->count() > 0) randuri << r;
        return randuri;
    };
    const QList<int> inainte = umplute();
    dlg->Cauta();
    EXPECT_EQ(apeluri, QStringList{"Aparate - interogare,1"});
    EXPECT_TRUE(SirSQL.startsWith("select TAparate.Nr_crt AS Nr, TAparate.Cod_intern AS Serie FROM ((("));
    EXPECT_TRUE(SirSQL.endsWith(" where (taparate.Departament=2) and taparate.Ultima_verificare>= #3/1/2024# order "
                                "by taparate.Cod_intern collate TARVEX, taparate.Nr_crt"))
        << SirSQL.toStdString();
    EXPECT_EQ(numere(SirSQL), QList<qint64>{2});
    // The search reads no value list: an unchecked row counts for nothing,
    // and reading every list of a large register took seconds. The lists of
    // a lookup row are read when the row is checked, those of the
    // register's own columns with the second of them checked (rows 0 and
    // 10 here), in one pass of the register.
    EXPECT_EQ(umplute(), inainte);
    for (int r : {1, 28}) EXPECT_FALSE(inainte.contains(r)) << r;
    for (int r : {0, 2, 7, 10, 31}) EXPECT_TRUE(inainte.contains(r)) << r;
    // Twice with the same settings: the same statement again.
    const QString prima = SirSQL;
    dlg->Cauta();
    EXPECT_EQ(apeluri.size(), 2);
    EXPECT_EQ(SirSQL, prima);
    EXPECT_FALSE(dlg->result());
}

TEST_F(FrmSqlTest, SearchShowsItsResultInTheRegisterWindow) {
    frmTabele w;
    ASSERT_TRUE(w.Load());
    adauga("Serie");
    adauga("Departament");
    dlg->cmpCond(2)->setChecked(true);
    dlg->operatie(2)->setCurrentIndex(1);  // >
    dlg->Combo1(2)->setCurrentText("M-0001");
    dlg->Cauta();
    EXPECT_EQ(TabelCurent, "TAparate - interogare");
    EXPECT_EQ(w.windowTitle(), "Registrul 'Aparate - interogare'");
    EXPECT_EQ(w.dtaTabel().RecordSource(), SirSQL);
    FlexGrid& t = w.Tabel();
    ASSERT_EQ(t.Cols(), 2);
    EXPECT_EQ(t.TextMatrix(0, 0), "Serie");
    QStringList serii;
    for (int r = 1; r < t.Rows(); ++r) serii << t.TextMatrix(r, 0);
    serii.sort();
    EXPECT_EQ(serii, (QStringList{"M-0003", "O'Brien-1"}));  // X-0004 has no department
    EXPECT_EQ(w.textNumarInregistrari(), "Total inregistrari: 2");
}

TEST_F(FrmSqlTest, SavedSelectionWritesItsRecordAndLoadsItBack) {
    adauga("Aparat");
    adauga("Serie");
    adauga("Expira");
    dlg->cmpCond(7)->setChecked(true);
    dlg->operatie(7)->setCurrentIndex(2);
    dlg->cmpCond(11)->setChecked(true);
    dlg->chSau(11)->setChecked(true);
    dlg->operatie(111)->setCurrentIndex(4);
    dlg->ordList()->topLevelItem(7)->setCheckState(0, Qt::Checked);  // "Departament"
    selecteaza(dlg->ordList(), "Departament");
    dlg->cmdSusJos_Click(0);
    dlg->Combo1(7)->setCurrentText("Calitate");

    const QString cale = file("sel.sql");
    fileDialogs().answer(cale);
    dlg->Toolbar1_ButtonClick(2);
    ASSERT_EQ(fileDialogs().shown().size(), 1u);
    EXPECT_EQ(fileDialogs().shown()[0].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(fileDialogs().shown()[0].title, "Salveaza interogarea in fisierul...");
    EXPECT_EQ(fileDialogs().shown()[0].filter, "Fisiere SQL (*.sql)|*.sql|");
    EXPECT_EQ(QDir(fileDialogs().shown()[0].directory), QDir(folder()));
    const QByteArray b = readFile("sel.sql");
    ASSERT_EQ(b.size(), 584);
    EXPECT_EQ(la(b, 1), 2);
    EXPECT_EQ(la(b, 2), 3);
    EXPECT_EQ(la(b, 3), 12);
    EXPECT_EQ(la(b, 4), 99);
    EXPECT_EQ(la(b, 32), 99);
    EXPECT_EQ(la(b, 33 + 7), -1);
    EXPECT_EQ(la(b, 65 + 7), 2);
    EXPECT_EQ(la(b, 197 + 11), -1);
    EXPECT_EQ(la(b, 165 + 11), 4);
    EXPECT_EQ(la(b, 228 + 7), 8);  // "Departament" moved up one place
    EXPECT_EQ(la(b, 228 + 8), 7);
    EXPECT_EQ(la(b, 260 + 7), -1);
    EXPECT_EQ(la(b, 260 + 8), 0);

    // A fresh dialog with other rows checked loads it.
    frmSQL alt;
    alt.FormLoad();
    alt.cmpCond(3)->setChecked(true);
    alt.cmpCond(7)->setChecked(true);
    alt.Combo1(7)->setCurrentText("Atelier O'Brien");
    fileDialogs().answer(cale);
    alt.Toolbar1_ButtonClick(1);
    EXPECT_EQ(fileDialogs().shown().back().kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(fileDialogs().shown().back().title, "Incarca interogarea din fisierul...");
    EXPECT_EQ(iteme(alt.SelectList()), (QStringList{"Aparat", "Serie", "Expira"}));
    EXPECT_TRUE(alt.cmdInOut(4)->isEnabled());
    EXPECT_EQ(alt.tabPrev().TextMatrix(0, 2), "Expira");
    EXPECT_FALSE(alt.cmpCond(3)->isChecked());
    EXPECT_TRUE(alt.operatie(3)->isHidden());
    EXPECT_TRUE(alt.cmpCond(7)->isChecked());
    EXPECT_EQ(alt.operatie(7)->currentText(), "<");
    EXPECT_EQ(alt.Combo1(7)->currentText(), "Atelier O'Brien");  // values are not kept
    EXPECT_TRUE(alt.chSau(11)->isChecked());
    EXPECT_FALSE(alt.DtpSQL(5)->isHidden());
    EXPECT_EQ(alt.operatie(111)->currentText(), "<=");
    EXPECT_EQ(iteme(alt.ordList()), iteme(dlg->ordList()));
    EXPECT_EQ(bifate(alt.ordList()), QStringList{"Departament"});
    // Saving what was loaded gives the same bytes.
    fileDialogs().answer(file("din-nou.sql"));
    alt.SalveazaInterogare();
    EXPECT_EQ(readFile("din-nou.sql"), b);
}

TEST_F(FrmSqlTest, BadSelectionFilesChangeNothing) {
    adauga("Serie");
    dlg->cmpCond(4)->setChecked(true);
    selectie::InterogareSalvata st;
    st.campuri = {1};
    QByteArray bun = selectie::Octeti(selectie::Codare(st));
    QByteArray strica = bun;
    strica[2 * 70] = 9;  // operator 9 at position 71
    writeFile("scurt.sql", bun.left(100));
    writeFile("strica.sql", strica);
    struct Caz {
        QString cale;
        QString mesaj;
    };
    const std::vector<Caz> cazuri = {
        {file("scurt.sql"), "Fisierul 'scurt.sql' nu este o interogare salvata (are 100 octeti, nu 584)!"},
        {file("strica.sql"),
         "Fisierul 'strica.sql' nu este o interogare salvata (valoarea 9 la pozitia 71 nu este permisa)!"},
        {file("lipsa.sql"), "Fisierul 'lipsa.sql' nu poate fi citit!"},
        {folder(), QStringLiteral("Fisierul '%1' nu poate fi citit!").arg(QFileInfo(folder()).fileName())},
    };
    for (const Caz& c : cazuri) {
        fileDialogs().answer(c.cale);
        boxes().expect(c.mesaj);
        dlg->IncarcaInterogare();
        EXPECT_EQ(boxes().shown().back().title, "Eroare operare...");
        EXPECT_EQ(iteme(dlg->SelectList()), QStringList{"Serie"});
        EXPECT_TRUE(dlg->cmpCond(4)->isChecked());
        EXPECT_EQ(iteme(dlg->ordList()).size(), 32);
    }
    EXPECT_FALSE(QFile::exists(file("lipsa.sql")));  // a missing name is not created
    // Cancel in either dialog: nothing, silently.
    fileDialogs().cancel();
    dlg->IncarcaInterogare();
    fileDialogs().cancel();
    dlg->SalveazaInterogare();
    EXPECT_EQ(iteme(dlg->SelectList()), QStringList{"Serie"});
    // Record 1 of a longer file is a selection: what follows it is not read.
    writeFile("lung.sql", bun + QByteArray(40, 'x'));
    fileDialogs().answer(file("lung.sql"));
    dlg->IncarcaInterogare();
    EXPECT_EQ(iteme(dlg->SelectList()), QStringList{"Nr"});
    EXPECT_FALSE(dlg->cmpCond(4)->isChecked());
    EXPECT_TRUE(iteme(dlg->ordList()).isEmpty());
}

TEST_F(FrmSqlTest, SavingReportsAFileThatCannotBeWritten) {
    fileDialogs().answer(file("nu-exista/sel.sql"));
    boxes().expectContaining("frmsql/cmdsave: ");
    dlg->SalveazaInterogare();
    ASSERT_FALSE(boxes().shown().empty());
    EXPECT_TRUE(boxes().shown().back().prompt.startsWith("frmsql/cmdsave: "));
    EXPECT_GT(boxes().shown().back().prompt.size(), QString("frmsql/cmdsave: ").size());
    EXPECT_EQ(boxes().shown().back().title, "Eroare program");
    EXPECT_EQ(boxes().shown().back().icon(), vb::vbCritical);
    // The database file: refused as a file in use, left as it was.
    const QByteArray baza = readFile("tarv7.mdb");
    fileDialogs().answer(file("tarv7.mdb"));
    boxes().expect("frmsql/cmdsave: Fisierul tarv7.mdb nu a putut fi scris (este baza de date, deschisa de program); "
                   "fisierul anterior a ramas neschimbat");
    dlg->SalveazaInterogare();
    EXPECT_EQ(boxes().shown().back().title, "Eroare program");
    EXPECT_EQ(readFile("tarv7.mdb"), baza);
    // A name that is a folder: reported, the folder left as it was.
    ASSERT_TRUE(QDir(folder()).mkdir("dosar.sql"));
    fileDialogs().answer(file("dosar.sql"));
    boxes().expectContaining("frmsql/cmdsave: ");
    dlg->SalveazaInterogare();
    EXPECT_TRUE(QFileInfo(file("dosar.sql")).isDir());
}

TEST_F(FrmSqlTest, ARowsListsHoldTheirValuesWhenTheRowIsCheckedAndAListThatCannotBeReadIsReportedOnce) {
    // What the user sees: the lists as the window shows them, found by name.
    auto vazut = [this](int index) { return dlg->findChild<QComboBox*>(QStringLiteral("Combo1_%1").arg(index)); };
    dlg->cmpCond(7)->setChecked(true);
    ASSERT_FALSE(vazut(7)->isHidden());
    EXPECT_EQ(valori(vazut(7)), (QStringList{"Productie", "Atelier O'Brien", "Calitate"}));
    EXPECT_EQ(vazut(7)->currentText(), "Productie");
    dlg->chSau(7)->setChecked(true);
    ASSERT_FALSE(vazut(107)->isHidden());
    EXPECT_EQ(valori(vazut(107)), valori(vazut(7)));
    EXPECT_EQ(vazut(107)->currentIndex(), 0);
    // A choice stays when the row is unchecked and checked again.
    vazut(7)->setCurrentText("Calitate");
    dlg->cmpCond(7)->setChecked(false);
    dlg->cmpCond(7)->setChecked(true);
    EXPECT_EQ(vazut(7)->currentText(), "Calitate");

    // A table gone since the opening: one message, the lists stay empty and
    // the dialog usable.
    auto db = dao::Database::open(file("tarv7.mdb"));
    db->execute("DROP TABLE TClienti");
    db->execute("ALTER TABLE TAparate RENAME COLUMN Model TO Model_vechi");
    boxes().expectContaining("Listele de valori nu pot fi citite din baza de date:");
    dlg->cmpCond(28)->setChecked(true);
    EXPECT_EQ(vazut(28)->count(), 0);
    dlg->cmpCond(29)->setChecked(true);
    EXPECT_EQ(vazut(29)->count(), 0);
    EXPECT_EQ(boxes().shown().size(), 1u);
    EXPECT_EQ(valori(vazut(7)), (QStringList{"Productie", "Atelier O'Brien", "Calitate"}));
}

TEST_F(FrmSqlTest, OnAFullDiskTheSavedSelectionStaysAsItWas) {
    const QByteArray vechi(584, '\x63');
    writeFile("sel.sql", vechi);
    for (const FileWriter::Step step : {FileWriter::Step::Write, FileWriter::Step::Sync, FileWriter::Step::Close}) {
        FileWriter::failAt(step, step == FileWriter::Step::Close ? EIO : ENOSPC);
        fileDialogs().answer(file("sel.sql"));
        boxes().expectContaining("frmsql/cmdsave: Fisierul sel.sql nu a putut fi scris (");
        dlg->SalveazaInterogare();
        EXPECT_TRUE(boxes().shown().back().prompt.endsWith("); fisierul anterior a ramas neschimbat"));
        EXPECT_EQ(readFile("sel.sql"), vechi);
    }
}

TEST_F(FrmSqlTest, ADatabaseThatCannotBeReadIsReportedAndLeavesTheListsEmpty) {
    writeFile("tarv7.mdb", "nu este o baza de date");
    frmSQL alt;
    boxes().expectContaining("Listele de valori nu pot fi citite din baza de date:");
    alt.FormLoad();
    EXPECT_EQ(alt.Combo1(7)->count(), 0);
    EXPECT_EQ(alt.SourceList()->topLevelItemCount(), 32);
    // A search that needs a lookup key reports the database and hands nothing over.
    selecteaza(alt.SourceList(), "Nr");
    alt.cmdInOut_Click(0);
    alt.cmpCond(7)->setChecked(true);
    boxes().expectAny();
    alt.Cauta();
    EXPECT_EQ(boxes().shown().back().title, "Eroare operare...");
    EXPECT_TRUE(SirSQL.isEmpty());
    EXPECT_TRUE(apeluri.isEmpty());
}

TEST_F(FrmSqlTest, AValueListOpensWideEnoughForItsLongestNameAndShowsTheChosenOneOnHover) {
    // A department name at its declared size, with Romanian letters.
    const QString lung = QStringLiteral("Întreținere și reparații aparatură de măsurare ȘȚĂ");
    ASSERT_EQ(lung.size(), 50);
    dao::Database::open(file("tarv7.mdb"))->execute("INSERT INTO TDepartamente (Denumire) VALUES (?)", {lung});
    dlg->show();
    dlg->TAB1_Click(2);
    dlg->cmpCond(7)->setChecked(true);
    auto* lista = dlg->findChild<QComboBox*>(QStringLiteral("Combo1_7"));
    ASSERT_TRUE(lista);
    ASSERT_GE(lista->findText(lung), 0);
    const int text = lista->view()->fontMetrics().horizontalAdvance(lung);
    ASSERT_GT(text, lista->width()) << "the row's list is narrower than the name";

    lista->showPopup();
    QWidget* popup = lista->view()->window();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_GE(lista->view()->viewport()->width(), text);
    EXPECT_TRUE(lista->screen()->availableGeometry().contains(popup->geometry()));
    if (const QString poze = qEnvironmentVariable("TARVEX_SCREENSHOTS"); !poze.isEmpty()) {
        dlg->grab().save(poze + QStringLiteral("/frmSQL-lista.png"));
        popup->grab().save(poze + QStringLiteral("/frmSQL-lista-deschisa.png"));
    }
    lista->hidePopup();

    // The value chosen reads whole when the pointer rests on the list.
    EXPECT_EQ(lista->toolTip(), lista->currentText());
    lista->setCurrentIndex(lista->findText(lung));
    EXPECT_EQ(lista->toolTip(), lung);
    // Filled again (the row checked again after a change), measured again.
    dlg->cmpCond(7)->setChecked(false);
    dlg->cmpCond(7)->setChecked(true);
    lista->showPopup();
    EXPECT_GE(lista->view()->viewport()->width(), text);
    lista->hidePopup();
}
