// The record editor opened by the real register window: the register comes
// back on the record saved, whatever order it was shown in.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <functional>

#include "fixtures.h"
#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "register/editorfields.h"
#include "register/frmedit.h"
#include "register/frmtabele.h"
#include "shell/frmsearch.h"
#include "shell/globals.h"

using namespace editor;

// Runs the real register window, frmTabele, on a copy of the database that holds the shipped
// instrument and two more added in SetUp.
class EditorWindowTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        resetGlobals();
        copyShippedDatabase();
        // Adds two instruments with the serials Z-9 and A-1, both due on 2025-02-01, so a February
        // 2025 date filter finds exactly these two. In serial order they sit on each side of the
        // shipped M-0001.
        for (const char* s : {"Z-9", "A-1"}) {
            auto d = db();
            d->execute(QStringLiteral("INSERT INTO TAparate (Tip_aparat, Cod_intern, An_fabricatie, Domeniu, "
                                      "Clasa_precizie, Departament, Ultima_verificare, Urmatoarea_verificare, "
                                      "Certificat_nr, Valoare_verificare, Etalon_folosit, Defect_reparatie) "
                                      "VALUES (1, ?, 2019, '0-6 bar', '2,5', 1, '2024-02-01', '2025-02-01', '2/2024', "
                                      "50, 'Etalon', 'Nimic')"),
                       {QString::fromLatin1(s)});
        }
        window = std::make_unique<frmTabele>();
        // A fatal failure in SetUp stops the test before its body runs.
        ASSERT_TRUE(window->Load());
    }
    void TearDown() override {
        window.reset();
        resetGlobals();
        ProgramFolderTest::TearDown();
    }
    std::unique_ptr<dao::Database> db() { return dao::Database::open(file(QStringLiteral("tarv7.mdb"))); }
    // Reads one instrument's Domeniu. A key with no row gives a null QVariant, which becomes an
    // empty string.
    QString domeniu(qint64 k) {
        return db()->scalar(QStringLiteral("select Domeniu from TAparate where Nr_crt = ?"), {k}).toString();
    }
    // Column 0 of the grid holds the record key, so this is the key of the selected row.
    QString cheieCurenta() const { return window->Tabel().TextMatrix(window->Tabel().Row(), 0); }
    // Runs `pasi` on the editor once the register window has opened it.
    void cuEditorul(int operatie, const std::function<void(frmEdit&)>& pasi) {
        bool deschis = false;
        // mOperatii_Click shows the editor modally and blocks in its event loop. The zero-delay
        // timer is queued first, so it runs inside that loop, where the editor is the active modal
        // widget.
        QTimer::singleShot(0, [&] {
            auto* e = qobject_cast<frmEdit*>(QApplication::activeModalWidget());
            ASSERT_NE(e, nullptr);
            deschis = true;
            pasi(*e);
            // Button 10 leaves the editor, as the other tests use it. Clicking it only when the
            // editor is still visible lets a step that already closed the editor end without a
            // second click.
            if (e->isVisible()) e->ButtonClick(10);
        });
        window->mOperatii_Click(operatie);
        // If no modal editor runs an event loop, the timer does not fire before this line, so
        // deschis stays false.
        EXPECT_TRUE(deschis);
    }
    std::unique_ptr<frmTabele> window;
};

TEST_F(EditorWindowTest, ModifySavesTheEditedRecordTwiceWhileTheRegisterWasSortedByAnotherColumn) {
    // The last argument sorts the grid by column 2, the serial, so the grid row no longer matches
    // the key order.
    window->SelectBD(QStringLiteral("&Aparate"), 1, true, 2);  // by series: A-1, M-0001, Z-9
    ASSERT_EQ(window->Tabel().TextMatrix(1, 2), QStringLiteral("A-1"));
    window->Tabel().setRow(3);
    // The key is read before the editor opens so it can be compared after each save.
    const qint64 z9 = cheieCurenta().toLongLong();
    cuEditorul(1, [&](frmEdit& e) {
        ASSERT_EQ(IdInregistrareCurenta, z9);
        e.cboAparat(cDomeniu)->setEditText(QStringLiteral("0-25 bar"));
        // Queues the answer vbYes to the confirmation that button 9, the save, asks for.
        boxes().expect(QStringLiteral("Sunteti sigur ca doriti sa modificati inregistrarea?"), vb::vbYes);
        e.ButtonClick(9);
        // In modify mode a save leaves the editor open, so the second edit saves the same record
        // again.
        EXPECT_TRUE(e.isVisible());
        EXPECT_EQ(cheieCurenta(), QString::number(z9));
        // Cell (0,1) of the pane TabelAparat shows the key of the record it displays.
        EXPECT_EQ(window->TabelAparat().TextMatrix(0, 1), QString::number(z9));
        e.cboAparat(cDomeniu)->setEditText(QStringLiteral("0-40 bar"));
        boxes().expect(QStringLiteral("Sunteti sigur ca doriti sa modificati inregistrarea?"), vb::vbYes);
        e.ButtonClick(9);
    });
    EXPECT_EQ(domeniu(z9), QStringLiteral("0-40 bar"));
    // The shipped record keeps its range, which shows that only the edited row was written.
    EXPECT_EQ(domeniu(1), QStringLiteral("0-10 bar"));
    EXPECT_EQ(cheieCurenta(), QString::number(z9));
}

TEST_F(EditorWindowTest, ASaveUnderADateFilterKeepsTheFilterAndComesBackOnTheSavedRecord) {
    // Z-9 and A-1 are due in February 2025, the shipped instrument is not.
    FiltruDataActiv = -1;
    window->FiltruData(QDate(2025, 2, 1), QDate(2025, 2, 28), true, 2);  // by series: A-1, Z-9
    // Three rows: the header row and the two instruments due in February 2025.
    ASSERT_EQ(window->Tabel().Rows(), 3);
    window->Tabel().setRow(1);
    const QString a1 = cheieCurenta();
    ASSERT_EQ(window->Tabel().TextMatrix(1, 2), QStringLiteral("A-1"));
    cuEditorul(1, [&](frmEdit& e) {
        e.cboAparat(cDomeniu)->setEditText(QStringLiteral("0-60 bar"));
        boxes().expect(QStringLiteral("Sunteti sigur ca doriti sa modificati inregistrarea?"), vb::vbYes);
        e.ButtonClick(9);
        // The filter ran again in its default order (Z-9 first now), and the
        // register stands on the record saved, second now.
        EXPECT_EQ(window->Tabel().Rows(), 3);
        EXPECT_EQ(window->textNumarInregistrari(), QStringLiteral("Total inregistrari: 2"));
        EXPECT_EQ(window->Tabel().Row(), 2);
        EXPECT_EQ(cheieCurenta(), a1);
        EXPECT_EQ(window->TabelAparat().TextMatrix(0, 1), a1);
        EXPECT_EQ(window->TabelAparat().TextMatrix(5, 1), QStringLiteral("0-60 bar"));
    });
    EXPECT_EQ(domeniu(a1.toLongLong()), QStringLiteral("0-60 bar"));
    EXPECT_EQ(domeniu(1), QStringLiteral("0-10 bar"));
}

// Starts on row 2, the shipped M-0001 in key order; the add editor begins as a copy of the
// selected instrument.
TEST_F(EditorWindowTest, AnAddedInstrumentBecomesTheCurrentRecord) {
    window->Tabel().setRow(2);
    cuEditorul(0, [&](frmEdit& e) {
        // The apostrophe checks that the serial reaches the database unchanged.
        e.cboAparat(cSerie)->setEditText(QStringLiteral("N'ou-1"));
        boxes().expect(QStringLiteral("Sunteti sigur ca doriti sa adaugati inregistrarea?"), vb::vbYes);
        e.ButtonClick(9);
        // Unlike modify, a save in add mode closes the editor.
        EXPECT_FALSE(e.isVisible());
    });
    // The new row is found by its serial, under the same collation the register sorts serials
    // with.
    const QVariant nou = db()->scalar(QStringLiteral("select Nr_crt from TAparate where Cod_intern = ? COLLATE TARVEX"), {QStringLiteral("N'ou-1")});
    ASSERT_FALSE(nou.isNull());
    EXPECT_EQ(cheieCurenta(), nou.toString());
    EXPECT_EQ(window->TabelAparat().TextMatrix(2, 1), QStringLiteral("N'ou-1"));
    // After the add the register shows the instrument query, Query2.
    EXPECT_EQ(TabelCurent, QStringLiteral("Query2"));
}

TEST_F(EditorWindowTest, ALookupValueInUseIsReplacedThroughTheRegister) {
    // Adds a second department, the only other value a department in use can be replaced by.
    db()->execute(QStringLiteral("insert into TDepartamente (Denumire) values ('Calitate')"));
    window->mTabele_Click(4);  // Departamente
    ASSERT_EQ(TabelCurent, QStringLiteral("TDepartamente"));
    window->Tabel().setRow(1);
    cuEditorul(2, [&](frmEdit& e) {
        // The replacement list holds only the other department, Calitate.
        ASSERT_EQ(e.Combo1()->count(), 1);
        boxes().expect(QStringLiteral("Sunteti sigur ca doriti sa stergeti inregistrarea?"), vb::vbYes);
        e.ButtonClick(9);
    });
    // All three instruments, the shipped one and the two from SetUp, were in department 1 and now
    // carry key 2, the department added above.
    EXPECT_EQ(db()->scalar(QStringLiteral("select count(*) from TAparate where Departament = 2")).toInt(), 3);
    EXPECT_EQ(db()->scalar(QStringLiteral("select count(*) from TDepartamente")).toInt(), 1);
    // The header row and the one department left.
    EXPECT_EQ(window->Tabel().Rows(), 2);
}

// What a user sees in each mode, opened from the register window itself
// (TARVEX_SCREENSHOTS=<folder> keeps a picture of each).
TEST_F(EditorWindowTest, EachModeShowsWhatTheUserWorksOn) {
    // Pictures are saved only when the variable names a folder; otherwise poza does nothing.
    const QString poze = qEnvironmentVariable("TARVEX_SCREENSHOTS");
    auto poza = [&](frmEdit& e, const char* nume) {
        if (!poze.isEmpty()) e.grab().save(QStringLiteral("%1/%2.png").arg(poze, QString::fromLatin1(nume)));
    };
    auto butoane = [](frmEdit& e) {
        QString s;
        // Builds one character per button, 1 to 10. For example "0000010011" means that only
        // buttons 6, 9 and 10 are visible.
        for (int b = 1; b <= 10; ++b) s += e.butonVizibil(b) ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    window->Tabel().setRow(2);
    const QString selectat = cheieCurenta();
    const QString serie = window->Tabel().TextMatrix(2, 2);
    // The add editor announces the key the next row should get: the largest key plus one.
    const qint64 urmator = db()->scalar(QStringLiteral("select max(Nr_crt) from TAparate")).toLongLong() + 1;

    cuEditorul(0, [&](frmEdit& e) {
        poza(e, "editor-aparate-adaugare");
        EXPECT_EQ(e.windowTitle(), QStringLiteral("Adaugare inregistrare"));
        EXPECT_EQ(e.lblDetalii()->text(), QStringLiteral("Numar curent: %1").arg(urmator));
        EXPECT_EQ(butoane(e), QStringLiteral("0000010011"));
        EXPECT_EQ(e.cboAparat(cSerie)->currentText(), serie) << "a copy of the selected instrument";
        EXPECT_TRUE(e.DTP(0)->isVisible());
    });
    // Leaving the add editor without saving returns the register to the row that was selected.
    EXPECT_EQ(cheieCurenta(), selectat);
    EXPECT_EQ(window->TabelAparat().TextMatrix(0, 1), selectat) << "leaving puts the stored key back";

    cuEditorul(1, [&](frmEdit& e) {
        poza(e, "editor-aparate-modificare");
        EXPECT_EQ(e.windowTitle(), QStringLiteral("Modificare inregistrare"));
        EXPECT_EQ(e.lblDetalii()->text(), QStringLiteral("Numar curent: ") + selectat);
        EXPECT_EQ(butoane(e), QStringLiteral("1111111111"));
    });
    cuEditorul(2, [&](frmEdit& e) {
        poza(e, "editor-aparate-stergere");
        EXPECT_EQ(e.windowTitle(), QStringLiteral("Stergere inregistrare"));
        EXPECT_EQ(butoane(e), QStringLiteral("0000010011"));
        EXPECT_TRUE(e.campuriBlocate());
        EXPECT_FALSE(e.DTP(0)->isVisible());
        EXPECT_EQ(e.cboAparat(cSerie)->currentText(), serie);
    });

    // Index 6 of the register list is the interval register, a lookup table with its own two
    // fields.
    window->mTabele_Click(6);  // Interval verificare
    ASSERT_EQ(TabelCurent, QStringLiteral("TInterval verificare"));
    cuEditorul(0, [&](frmEdit& e) {
        poza(e, "editor-interval-adaugare");
        EXPECT_EQ(e.lblDetalii()->text(), QStringLiteral("Registru: Interval verificare"));
        EXPECT_EQ(e.lblNumeTabel(0)->text(), QStringLiteral("Denumire"));
        EXPECT_EQ(e.lblNumeTabel(1)->text(), QStringLiteral("Numar luni"));
        EXPECT_TRUE(e.txtEdit(1)->isVisible());
        EXPECT_FALSE(e.txtEdit(2)->isVisible());
        EXPECT_TRUE(e.txtEdit(0)->text().isEmpty());
        EXPECT_FALSE(e.DTP(0)->isVisible());
        EXPECT_FALSE(e.frameAparat()->isVisible());
    });
    cuEditorul(1, [&](frmEdit& e) {
        poza(e, "editor-interval-modificare");
        EXPECT_EQ(e.txtEdit(0)->text(), window->Tabel().TextMatrix(window->Tabel().Row(), 1));
        // Modify mode opens with the whole text of the first field selected.
        EXPECT_EQ(e.txtEdit(0)->selectedText(), e.txtEdit(0)->text());
        EXPECT_EQ(butoane(e), QStringLiteral("1111010011"));
    });
}

// The search, from the command bar, over the register window's own grid.
TEST_F(EditorWindowTest, TheSearchMakesTheInstrumentFoundCurrentInTheRegister) {
    // Serial order puts Z-9 on grid row 3, which the search must select.
    window->SelectBD(QStringLiteral("&Aparate"), 1, true, 2);  // by series: A-1, M-0001, Z-9
    bool gasit = false;
    QTimer::singleShot(0, [&] {
        auto* s = qobject_cast<frmSearch*>(QApplication::activeModalWidget());
        ASSERT_NE(s, nullptr);
        s->txtSerie()->setText(QStringLiteral("Z-9"));
        // Button 1 searches. The dialog stays open after a match, so its visibility is read before
        // button 2 closes it.
        s->ButtonClick(1);
        gasit = s->isVisible();
        s->ButtonClick(2);
    });
    // Afisare shows the search dialog modally over the window's grid, so the timer above runs
    // inside its event loop.
    frmSearch::Afisare(window.get());
    EXPECT_TRUE(gasit) << "the dialog stays open after a match";
    EXPECT_EQ(window->Tabel().Row(), 3);
    EXPECT_EQ(window->TabelAparat().TextMatrix(2, 1), QStringLiteral("Z-9"));
    // -1 is what the search leaves here after a match followed by closing the dialog.
    EXPECT_EQ(CautareAnulata, -1);
}

// Someone put another file in the database's place while the register was
// open: every action says so once, in Romanian, under "Eroare operare...",
// and opens no editor on a record it could not read.
TEST_F(EditorWindowTest, AfterTheDatabaseWasReplacedEachActionGivesOneBoxAndOpensNoEditor) {
    // Key order, column 0, with row 1 selected, so each action works on a known record.
    window->SelectBD(QStringLiteral("&Aparate"), 1, true, 0);
    window->Tabel().setRow(1);
    replaceDatabaseByHand();
    // The expected texts are built from dao::Error's own message for a replaced file, so the test
    // follows its wording.
    const QString inlocuita = dao::Error(QString(), dao::Error::Kind::Replaced).message();
    const QString aparat = QStringLiteral("Datele aparatului nu au putut fi citite:\r\n") + inlocuita;
    const QString citire = QStringLiteral("Eroare la citirea bazei de date:\r\n") + inlocuita;
    const auto oCutie = [this](const char* actiune) {
        // A fatal ASSERT inside the lambda ends only the lambda; the checks on the box after it
        // are skipped for that action.
        ASSERT_EQ(boxes().shown().size(), 1u) << actiune;
        const MsgBoxCall& box = boxes().shown()[0];
        EXPECT_EQ(box.title, QStringLiteral("Eroare operare...")) << actiune;
        EXPECT_EQ(box.icon(), vb::vbCritical) << actiune;
        // Each box must be Romanian only: EnglishWords finds no English word in its prompt.
        EXPECT_EQ(EnglishWords(box.prompt), QStringList()) << actiune;
        EXPECT_FALSE(box.details.isEmpty()) << actiune;
    };
    // An editor that opened would stop the test here: it is closed, and counted.
    int editoare = 0;
    const auto actiune = [&](const std::function<void()>& pas) {
        QTimer::singleShot(0, [&] {
            if (auto* e = qobject_cast<frmEdit*>(QApplication::activeModalWidget())) {
                ++editoare;
                e->ButtonClick(10);
            }
        });
        pas();
        // processEvents runs the timer even when no modal loop started, so it cannot fire later,
        // during the next action.
        QCoreApplication::processEvents();
    };

    const struct {
        const char* name;
        int operatie;
    } deschideri[] = {{"add", 0}, {"modify", 1}, {"delete", 2}};
    for (const auto& d : deschideri) {
        boxes().clear();
        boxes().expect(aparat);
        actiune([&] { window->mOperatii_Click(d.operatie); });
        oCutie(d.name);
    }
    // Another row: the pane cannot be read; the editor asked for after it
    // reads the pane again, and that one box is all.
    boxes().clear();
    boxes().expect(citire);
    // Moving to row 2 reloads the pane, and that read fails with the read-error box.
    window->Tabel().setRow(2);
    oCutie("another row");
    boxes().clear();
    boxes().expect(citire);
    // Modify after the failed pane reads the pane again; the one box expected is the read error,
    // not the instrument error.
    actiune([&] { window->mOperatii_Click(1); });
    oCutie("modify after the pane failed");
    EXPECT_EQ(editoare, 0);
}

// The editor was open when the database was replaced: a move to another
// record says so once and closes the editor.
TEST_F(EditorWindowTest, AnEditorWhoseDatabaseWasReplacedClosesAtTheNextRecordWithOneBox) {
    window->SelectBD(QStringLiteral("&Aparate"), 1, true, 0);
    window->Tabel().setRow(1);
    cuEditorul(1, [&](frmEdit& e) {
        replaceDatabaseByHand();
        boxes().expect(QStringLiteral("Eroare la citirea bazei de date:\r\n") +
                       dao::Error(QString(), dao::Error::Kind::Replaced).message());
        // Button 3 moves to the next record, whose read finds the replaced file.
        e.ButtonClick(3);  // the next record
        EXPECT_EQ(boxes().shown().size(), 1u);
        EXPECT_FALSE(e.isVisible());
    });
}
