// The instrument search: found and not found, from the command bar, the test
// report window and the record editor.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "editorfixture.h"
#include "register/registerlink.h"
#include "shell/frmsearch.h"

// Adds a type at list position 4.1 and three rows from copieAparat. Two rows share the serial
// O'Hara 9, so the tests can check which of two equal rows a search picks. The T-1 row is moved to
// the new type, so it matches only under 4.1.
class SearchTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        tip2 = insert(QStringLiteral("insert into TTipuri (Denumire, Poz_Lista) values ('Termometru', '4.1')"));
        k2 = copieAparat(QStringLiteral("O'Hara 9"));
        k3 = copieAparat(QStringLiteral("O'Hara 9"));
        k4 = copieAparat(QStringLiteral("T-1"));
        db()->execute(QStringLiteral("update TAparate set Tip_aparat = ? where Nr_crt = ?"), {tip2, k4});
        // The rows were inserted after the register was loaded, so it is selected again to show
        // them before any search runs.
        reg->SelectBD(QStringLiteral("&Aparate"), 1);
    }
    // Keys of the added type and rows, compared with reg->key() and IdInregistrareCurenta.
    qint64 tip2 = 0, k2 = 0, k3 = 0, k4 = 0;
};

TEST_F(SearchTest, LoadOffersTheListPositionsAndSerialZero) {
    // It is set to -1 first, so the 0 expected below shows that FormLoad itself resets it.
    CautareAnulata = -1;
    frmSearch s;
    s.FormLoad();
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Cauta aparat..."));
    EXPECT_EQ(CautareAnulata, 0);
    EXPECT_EQ(s.txtSerie()->text(), QStringLiteral("0"));
    ASSERT_EQ(s.cmbPozNTM()->count(), 2);
    // Two positions appear: 2.1.1 from the fixture's data and 4.1 from SetUp. The first one is
    // selected.
    EXPECT_EQ(s.cmbPozNTM()->currentText(), QStringLiteral("2.1.1"));
    EXPECT_EQ(s.cmbPozNTM()->itemText(1), QStringLiteral("4.1"));
}

// The list positions come sorted as text, the way they are written, and the
// first of them is chosen.
TEST_F(SearchTest, TheListPositionsComeSortedAsTextTheFirstChosen) {
    // Worked order as text: "10" sorts before "2.1.1" because '1' < '2', and "2.1.10" sorts before
    // "2.1.2".
    for (const char* poz : {"10", "2.1.10", "1.5", "12", "2.1.2"})
        insert(QStringLiteral("insert into TTipuri (Denumire, Poz_Lista) values ('T', ?)"), {QString::fromLatin1(poz)});
    frmSearch s;
    ASSERT_TRUE(s.FormLoad());
    QStringList lista;
    for (int i = 0; i < s.cmbPozNTM()->count(); ++i) lista << s.cmbPozNTM()->itemText(i);
    EXPECT_EQ(lista, (QStringList{"1.5", "10", "12", "2.1.1", "2.1.10", "2.1.2", "4.1"}));
    EXPECT_EQ(s.cmbPozNTM()->currentIndex(), 0);
}

// A database that cannot be read: the error is shown and the dialog does not
// open empty; the caller learns that nothing was picked.
TEST_F(SearchTest, AnUnreadableDatabaseIsReportedAndTheDialogDoesNotOpen) {
    // Text bytes written over the database file make reading the type list fail.
    writeFile(QStringLiteral("tarv7.mdb"), QByteArray("not a database, just some bytes of text"));
    CautareAnulata = 0;
    bool deschis = false;
    QObject paza;  // the timer goes with the test
    // A zero-delay timer fires only once an event loop runs, which would happen if Afisare opened
    // a modal dialog. It closes that dialog and records that it opened. Parenting the timer to
    // paza means it is destroyed with the test rather than firing later.
    QTimer::singleShot(0, &paza, [&deschis] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            deschis = true;
            m->close();
        }
    });
    boxes().expectContaining(QStringLiteral("Lista tipurilor de aparate nu a putut fi citita:"));
    frmSearch::Afisare(nullptr);
    EXPECT_FALSE(deschis);
    EXPECT_EQ(boxes().shown().back().title, QStringLiteral("Eroare operare..."));
    EXPECT_EQ(CautareAnulata, -1);
}

TEST_F(SearchTest, FromTheCommandBarAMatchSelectsTheRowAndTheDialogStaysOpen) {
    frmSearch s;
    s.FormLoad();
    s.show();
    s.txtSerie()->setText(QStringLiteral("O'Hara 9"));
    // Button 1 searches and button 2 closes the dialog. Opened this way, the dialog stays visible
    // after a match.
    s.ButtonClick(1);
    EXPECT_EQ(reg->key(), QString::number(k2)) << "the upper of two equal rows";
    EXPECT_EQ(reg->pane[2][1], QStringLiteral("O'Hara 9"));
    EXPECT_TRUE(s.isVisible());

    // T-1 belongs to the type at 4.1, so that position must be chosen before it can match.
    s.cmbPozNTM()->setCurrentIndex(1);
    s.txtSerie()->setText(QStringLiteral("T-1"));
    s.ButtonClick(1);
    EXPECT_EQ(reg->key(), QString::number(k4));

    s.ButtonClick(2);
    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(CautareAnulata, -1);
}

TEST_F(SearchTest, NoMatchIsReportedAndKeepsTheSelection) {
    frmSearch s;
    s.FormLoad();
    s.show();
    // A known row is selected so the check below can show that a failed search leaves it
    // unchanged.
    reg->selectRow(3);
    for (const char* serie : {"m-0001", "M-0001 ", "T-1"}) {  // exact comparison; T-1 has another position
        s.txtSerie()->setText(QString::fromLatin1(serie));
        boxes().expect(QStringLiteral("Nu exista nici un aparat cu aceasta serie!"));
        s.ButtonClick(1);
        EXPECT_EQ(boxes().shown().back().title, QStringLiteral("Atentie..."));
        EXPECT_EQ(boxes().shown().back().icon(), vb::vbCritical);
        EXPECT_EQ(reg->row, 3) << serie;
    }
    EXPECT_TRUE(s.isVisible());
    s.ButtonClick(2);
}

TEST_F(SearchTest, ForTheTestReportAMatchClosesTheDialogAndIsNoCancel) {
    // With CautareSelectie at -1, a match hides the dialog and turns CautareAnulata back to 0.
    CautareAnulata = -1;  // an earlier showing ended with "Iesire"
    CautareSelectie = -1;
    frmSearch s;
    s.FormLoad();
    s.show();
    s.txtSerie()->setText(QStringLiteral("M-0001"));
    s.ButtonClick(1);
    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(CautareAnulata, 0);
    EXPECT_EQ(reg->key(), QStringLiteral("1"));
}

TEST_F(SearchTest, AnEmptyTypeTableGivesAnEmptyListThatMatchesEmptyPositions) {
    // With every type deleted, the register reloaded below shows an empty type column for every
    // row.
    db()->execute(QStringLiteral("delete from TTipuri"));
    reg->SelectBD(QStringLiteral("&Aparate"), 1);
    frmSearch s;
    s.FormLoad();
    EXPECT_EQ(s.cmbPozNTM()->count(), 0);
    s.txtSerie()->setText(QStringLiteral("T-1"));
    s.ButtonClick(1);  // the type is gone: column 4 is empty
    EXPECT_EQ(reg->key(), QString::number(k4));
}

TEST_F(SearchTest, FromTheEditorAMatchReloadsTheEditorOnTheRowFound) {
    auto e = editor(QStringLiteral("&Aparate"), 1);
    ASSERT_EQ(IdInregistrareCurenta, 1);
    bool vazut = false;
    // This runs inside the modal loop that ButtonClick(5) starts. A failing ASSERT here leaves
    // only the lambda, which is why vazut is checked afterwards.
    QTimer::singleShot(0, [&] {
        auto* s = qobject_cast<frmSearch*>(QApplication::activeModalWidget());
        ASSERT_NE(s, nullptr);
        vazut = true;
        EXPECT_EQ(CautareEditare, -1);
        s->cmbPozNTM()->setCurrentIndex(1);
        s->txtSerie()->setText(QStringLiteral("T-1"));
        s->ButtonClick(1);
        EXPECT_TRUE(s->isVisible());
        s->ButtonClick(2);
    });
    // Button 5 opens the search modally and returns only after the lambda closes it.
    e->ButtonClick(5);
    EXPECT_TRUE(vazut);
    EXPECT_EQ(CautareEditare, 0);
    EXPECT_EQ(IdInregistrareCurenta, k4);
    EXPECT_EQ(e->lblDetalii()->text(), QStringLiteral("Numar curent: %1").arg(k4));
    EXPECT_EQ(e->cboAparat(editor::cTip)->currentText(), QStringLiteral("Termometru#4.1"));
}

TEST_F(SearchTest, TheDialogHoldsItsControlsInItsFixedSize) {
    frmSearch s;
    s.FormLoad();
    s.show();
    // Each control's rectangle, mapped into the dialog's coordinates, must lie inside the dialog.
    for (QWidget* w : {static_cast<QWidget*>(s.txtSerie()), static_cast<QWidget*>(s.cmbPozNTM())})
        EXPECT_TRUE(s.rect().contains(QRect(w->mapTo(&s, QPoint(0, 0)), w->size())));
    const QString poze = qEnvironmentVariable("TARVEX_SCREENSHOTS");
    // A picture of the dialog is saved only when TARVEX_SCREENSHOTS names a folder.
    if (!poze.isEmpty()) s.grab().save(poze + QStringLiteral("/frmSearch.png"));
    s.ButtonClick(2);
}
