// Deleting lookup values: unused, replaced in their instruments, deleted with
// them; by key, in one transaction.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <sqlite3.h>

#include "editorfixture.h"

using namespace editor;

namespace {
// The confirmation question that each test here queues on boxes() with a vbYes answer before it
// presses button 9 to delete.
const QString IntrebareStergere = QStringLiteral("Sunteti sigur ca doriti sa stergeti inregistrarea?");
}

// Builds on EditorTest's database, which already holds the department Productie and one instrument
// in it. SetUp adds Calitate and Mentenanta and three instrument copies in Calitate. That makes
// three departments and four instruments, three of which use Calitate. In these tests the last
// editor() argument picks the record: 2 opens Calitate, 3 Mentenanta, and 4 a duplicate added
// later.
class LookupDeleteTest : public EditorTest {
protected:
    // The base SetUp must run first because it provides the database that insert() and db() write
    // to. Each copy's department is then set by its key.
    void SetUp() override {
        EditorTest::SetUp();
        calitate = insert(QStringLiteral("insert into TDepartamente (Denumire) values ('Calitate')"));
        mentenanta = insert(QStringLiteral("insert into TDepartamente (Denumire) values ('Mentenanta')"));
        // One of the three codes holds an apostrophe.
        for (const char* s : {"Q-1", "Q-2", "Q'3"}) {
            const qint64 k = copieAparat(QString::fromLatin1(s));
            db()->execute(QStringLiteral("update TAparate set Departament = ? where Nr_crt = ?"), {calitate, k});
        }
    }
    // Counts the instruments whose Departament equals the given key. The key is bound as a
    // parameter.
    int instrumente(qint64 departament) {
        return count(QStringLiteral("select count(*) from TAparate where Departament = ?"), {departament});
    }
    // The keys returned by insert(); they stay 0 until SetUp has run.
    qint64 calitate = 0, mentenanta = 0;
};

// Mentenanta has no instrument, so the choice frame stays hidden. Deleting it leaves 2 of the 3
// departments and all 4 instruments. The dialog is accepted, reg->row becomes 1, and TabelCurent
// stays on the department table.
TEST_F(LookupDeleteTest, AnUnusedValueIsDeletedAloneWithNoChoice) {
    auto e = editor(QStringLiteral("&Departamente"), 3, 3);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Stergere inregistrare"));
    EXPECT_EQ(e->txtEdit(0)->text(), QStringLiteral("Mentenanta"));
    EXPECT_TRUE(e->txtEdit(0)->isReadOnly());
    EXPECT_TRUE(e->Frame1()->isHidden());
    boxes().expect(IntrebareStergere, vb::vbYes);
    // Button 9 starts the deletion; the queued vbYes answers its confirmation question.
    e->ButtonClick(9);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TDepartamente")), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TAparate")), 4);
    EXPECT_EQ(e->result(), QDialog::Accepted);
    EXPECT_EQ(reg->row, 1);
    EXPECT_EQ(TabelCurent, QStringLiteral("TDepartamente"));
}

// Calitate is used by three instruments. The label gives that count, and the combo lists the other
// names (Productie, Mentenanta) but not the value being deleted. Replacing is checked by default,
// with the first name selected.
TEST_F(LookupDeleteTest, AValueInUseOffersTheOtherValuesAndIsReplacedByKey) {
    auto e = editor(QStringLiteral("&Departamente"), 3, 2);
    ASSERT_FALSE(e->Frame1()->isHidden());
    EXPECT_EQ(e->Label1()->text(),
              QStringLiteral("Atentie ...\r\nIn registrul APARATE exista 3 inregistrari cu valoarea 'Calitate'. Puteti "
                             "opta pentru stergerea acestor inregistrari sau pentru inlocuirea lor cu unele deja existente!"));
    ASSERT_EQ(e->Combo1()->count(), 2);
    EXPECT_EQ(e->Combo1()->itemText(0), QStringLiteral("Productie"));
    EXPECT_EQ(e->Combo1()->itemText(1), QStringLiteral("Mentenanta"));
    EXPECT_EQ(e->Combo1()->currentIndex(), 0);
    EXPECT_TRUE(e->Option1(1)->isChecked());
    EXPECT_TRUE(e->Combo1()->isEnabled());

    // Choosing Mentenanta moves all three instruments to its key. The Productie instrument is
    // untouched, no instrument is lost, and the Calitate row is gone.
    e->Combo1()->setCurrentIndex(1);
    boxes().expect(IntrebareStergere, vb::vbYes);
    e->ButtonClick(9);
    EXPECT_EQ(instrumente(mentenanta), 3);
    EXPECT_EQ(instrumente(1), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TAparate")), 4);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TDepartamente where Departament = ?"), {calitate}), 0);
}

// Option 0 (delete the users) disables the combo and option 1 enables it again. Setting the check
// without a click must disable it too.
TEST_F(LookupDeleteTest, TheDeleteChoiceDeletesTheUsersAndLeavesTheOthers) {
    auto e = editor(QStringLiteral("&Departamente"), 3, 2);
    e->Option1(0)->click();
    EXPECT_FALSE(e->Combo1()->isEnabled());
    e->Option1(1)->click();
    EXPECT_TRUE(e->Combo1()->isEnabled());
    e->Option1(0)->setChecked(true);  // as the arrow keys choose it
    EXPECT_FALSE(e->Combo1()->isEnabled());
    boxes().expect(IntrebareStergere, vb::vbYes);
    // The three Calitate instruments go with their department: 4 instruments become 1 and 3
    // departments become 2.
    e->ButtonClick(9);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TAparate")), 1);
    EXPECT_EQ(instrumente(1), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TDepartamente")), 2);
}

// A second row named Calitate is deleted by its own key. The first Calitate row and its three
// instruments stay.
TEST_F(LookupDeleteTest, OfTwoValuesOfOneNameOnlyTheChosenRowGoes) {
    const qint64 dublura = insert(QStringLiteral("insert into TDepartamente (Denumire) values ('Calitate')"));
    auto e = editor(QStringLiteral("&Departamente"), 3, 4);
    ASSERT_EQ(IdInregistrareCurenta, dublura);
    EXPECT_TRUE(e->Frame1()->isHidden()) << "no instrument uses the second 'Calitate'";
    boxes().expect(IntrebareStergere, vb::vbYes);
    e->ButtonClick(9);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TDepartamente where Departament = ?"), {calitate}), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TDepartamente where Departament = ?"), {dublura}), 0);
    EXPECT_EQ(instrumente(calitate), 3);
}

// A second type named Manometru with position 9.9 takes over instrument Q-1. The label names the
// value as name#position. The only replacement offered is the other Manometru, told apart by its
// position. Afterwards one type remains and all four instruments use type 1.
TEST_F(LookupDeleteTest, ATypeSharingItsNameWithAnotherIsDeletedAndReplacedByKey) {
    const qint64 t2 = insert(QStringLiteral("insert into TTipuri (Denumire, Poz_Lista) values ('Manometru', '9.9')"));
    db()->execute(QStringLiteral("update TAparate set Tip_aparat = ? where Cod_intern = 'Q-1' COLLATE TARVEX"), {t2});
    auto e = editor(QStringLiteral("&Tipuri"), 3, 2);
    ASSERT_FALSE(e->Frame1()->isHidden());
    EXPECT_TRUE(e->Label1()->text().contains(QStringLiteral("exista 1 inregistrari cu valoarea 'Manometru#9.9'")));
    ASSERT_EQ(e->Combo1()->count(), 1);
    EXPECT_EQ(e->Combo1()->itemText(0), QStringLiteral("Manometru#2.1.1"));
    boxes().expect(IntrebareStergere, vb::vbYes);
    e->ButtonClick(9);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TTipuri")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TAparate where Tip_aparat = 1")), 4);
}

// The confirmation is answered, then a second message asks for a replacement value. Nothing is
// changed, and the editor is not closed.
TEST_F(LookupDeleteTest, AnEmptyReplacementListRefusesTheReplacement) {
    // The only other department bears the same name: nothing to replace with.
    db()->execute(QStringLiteral("update TDepartamente set Denumire = 'Calitate'"));
    auto e = editor(QStringLiteral("&Departamente"), 3, 2);
    ASSERT_FALSE(e->Frame1()->isHidden());
    EXPECT_EQ(e->Combo1()->count(), 0);
    boxes()
        .expect(IntrebareStergere, vb::vbYes)
        .expect(QStringLiteral("Alegeti valoarea cu care se inlocuieste inregistrarea stearsa!"));
    e->ButtonClick(9);
    EXPECT_EQ(instrumente(calitate), 3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TDepartamente")), 3);
    EXPECT_EQ(e->result(), 0) << "the editor stays open";
}

// A trigger on a separate connection to the same file makes deleting any department abort.
TEST_F(LookupDeleteTest, ACascadeThatFailsHalfwayChangesNothing) {
    // A trigger refuses the deletion of the department itself, after its
    // instruments have been deleted in the same transaction.
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(file(QStringLiteral("tarv7.mdb")).toUtf8().constData(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h,
                           "CREATE TRIGGER refuz BEFORE DELETE ON TDepartamente "
                           "BEGIN SELECT RAISE(ABORT, 'refuzat'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(h);

    auto e = editor(QStringLiteral("&Departamente"), 3, 2);
    // Option 0 deletes the instruments first. The department's deletion then fails, and the
    // instrument count still being 3 shows that the whole transaction was rolled back.
    e->Option1(0)->click();
    boxes().expect(IntrebareStergere, vb::vbYes).expectContaining(QStringLiteral("Inregistrarea nu a fost stearsa"));
    e->ButtonClick(9);
    EXPECT_EQ(instrumente(calitate), 3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TDepartamente")), 3);
    EXPECT_EQ(e->result(), 0);
}

// With FiltruDataActiv at -1, deleting instrument 3 of 4 leads to one general refresh and one
// combo update, with no extra selectBD reload. The instrument's row is gone by its key.
TEST_F(LookupDeleteTest, DeletingAnInstrumentWithAFilterOnRunsTheFilterAgain) {
    auto e = editor(QStringLiteral("&Aparate"), 3, 2);
    const qint64 cheie = IdInregistrareCurenta;
    FiltruDataActiv = -1;
    const int reincarcari = reg->selectBDCalls;
    boxes().expect(IntrebareStergere, vb::vbYes);
    e->ButtonClick(9);
    EXPECT_EQ(reg->refreshGeneral, 1);
    EXPECT_EQ(reg->selectBDCalls, reincarcari);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TAparate where Nr_crt = ?"), {cheie}), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TAparate")), 3);
    EXPECT_EQ(reg->updateCombo, 1);
}
