// The printer choice, the page range and the printer restored at the end.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <vector>

#include "printfixture.h"
#include "shell/printing/printprotocol.h"

namespace {

// The fixture adds two recording printers. threePrinters installs Laser A, Laser B and pdf, and
// the second argument of Printers::install is the index of the default printer.
class PrintDialogsTest : public PrintingTest {
protected:
    void threePrinters() {
        a = std::make_shared<RecordingPrinter>(QStringLiteral("Laser A"));
        b = std::make_shared<RecordingPrinter>(QStringLiteral("Laser B"));
        Printers::install({a, b, pdf}, 0);
    }
    std::shared_ptr<RecordingPrinter> a, b;
};

// frmPrinter::Show only records the choice in NumeImprimanta and IndexImprimanta.
// IndexImprimantaImplicita keeps the index of the printer that was current when the dialog opened,
// and the list starts on that printer.
TEST_F(PrintDialogsTest, ThePrinterChoiceListsEveryPrinterAndHandsTheChoiceBack) {
    threePrinters();
    ASSERT_TRUE(Printer().select(1));  // the program's current printer is Laser B
    NumeImprimanta = QStringLiteral("left over");
    PrintDialogs::script([](QDialog& dialog) {
        auto& d = dynamic_cast<FrmPrinterDialog&>(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Tiparire"));
        EXPECT_EQ(d.Label1->text(), QStringLiteral("Selectati imprimanta..."));
        ASSERT_EQ(d.Combo1->count(), 3);
        EXPECT_EQ(d.Combo1->itemText(0), QStringLiteral("Laser A"));
        EXPECT_EQ(d.Combo1->itemText(2), QStringLiteral("PDF"));
        EXPECT_EQ(d.Combo1->currentIndex(), 1);
        EXPECT_TRUE(d.Command1[1]->isDefault()) << "Enter cancels";
        EXPECT_TRUE(NumeImprimanta.isEmpty()) << "emptied when the dialog opens";
        EXPECT_EQ(IndexImprimantaImplicita, 1);
        d.Combo1->setCurrentIndex(2);
        d.Command1[0]->click();
    });
    frmPrinter::Show();
    EXPECT_EQ(NumeImprimanta, QStringLiteral("PDF"));
    EXPECT_EQ(IndexImprimanta, 2);
    EXPECT_EQ(IndexImprimantaImplicita, 1);
    EXPECT_EQ(Printer().deviceName(), QStringLiteral("Laser B")) << "choosing does not switch the printer yet";

    // "Renunta", and the close box, leave the name empty.
    PrintAnswers::cancelPrinter();
    frmPrinter::Show();
    EXPECT_TRUE(NumeImprimanta.isEmpty());
    NumeImprimanta = QStringLiteral("x");
    PrintDialogs::script([](QDialog&) {});
    frmPrinter::Show();
    EXPECT_TRUE(NumeImprimanta.isEmpty());
}

// SelectareImprimanta switches to the chosen printer. RestaurareImprimanta returns to the printer
// that was current before, looked up by its name and not by its index.
TEST_F(PrintDialogsTest, TheChosenPrinterBecomesCurrentAndTheFormerOneComesBackByName) {
    threePrinters();
    ASSERT_TRUE(Printer().select(1));
    PrintAnswers::choosePrinter(QStringLiteral("Laser A"));
    frmPrinter::Show();
    ASSERT_TRUE(Module4::SelectareImprimanta());
    EXPECT_EQ(Printer().deviceName(), QStringLiteral("Laser A"));

    // The list changed meanwhile: position 1 is now another printer.
    auto c = std::make_shared<RecordingPrinter>(QStringLiteral("Laser C"));
    // After this install, index 1 is Laser C, yet the restore lands on Laser B, the printer
    // selected at index 1 earlier; so it is the name that was kept.
    Printers::install({a, c, b, pdf}, 0);
    Printer().select(a);
    Module4::RestaurareImprimanta();
    EXPECT_EQ(Printer().deviceName(), QStringLiteral("Laser B"));

    // The former printer is gone: the default printer.
    Printers::install({c, pdf}, 1);
    Printer().select(c);
    Module4::RestaurareImprimanta();
    EXPECT_EQ(Printer().deviceName(), QStringLiteral("PDF"));
}

// The list is replaced after the choice, so SelectareImprimanta finds no Laser B by name. It
// reports this, returns false and leaves the current printer as it was.
TEST_F(PrintDialogsTest, APrinterGoneSinceTheChoiceIsReported) {
    threePrinters();
    PrintAnswers::choosePrinter(QStringLiteral("Laser B"));
    frmPrinter::Show();
    Printers::install({a, pdf}, 0);
    boxes().expect(QStringLiteral("Imprimanta Laser B nu mai este disponibila!"));
    EXPECT_FALSE(Module4::SelectareImprimanta());
    EXPECT_EQ(Printer().deviceName(), QStringLiteral("Laser A"));
}

TEST_F(PrintDialogsTest, OnlyThePdfPrinterListedStillPrints) {
    Printers::install({pdf}, 0);
    PrintAnswers::choosePrinter(QStringLiteral("PDF"));
    frmPrinter::Show();
    EXPECT_EQ(NumeImprimanta, QStringLiteral("PDF"));
    EXPECT_EQ(IndexImprimanta, 0);
    ASSERT_TRUE(Module4::SelectareImprimanta());
    Module4::RestaurareImprimanta();
    EXPECT_EQ(Printer().deviceName(), QStringLiteral("PDF"));

    // Not even that one: the choice is a cancel.
    Printers::install({}, 0);
    PrintDialogs::script([](QDialog& dialog) { dynamic_cast<FrmPrinterDialog&>(dialog).Command1[0]->click(); });
    frmPrinter::Show();
    EXPECT_TRUE(NumeImprimanta.isEmpty());
    Module4::RestaurareImprimanta();
}

// VerificareInterval reads both page boxes as numbers, rounds them to whole pages and checks them
// against the page count. On the first failure it shows a critical "Eroare operare..." message and
// returns no value.
TEST_F(PrintDialogsTest, RangeCheck) {
    const QString numbers = QStringLiteral("Valorile introduse trebuie sa fie numerice !");
    const QString order = QStringLiteral("Pagina de start trebuie sa aiba valoare mai mica decit pagina de stop !");
    const QString range5 = QStringLiteral("Intervalul de tiparire este intre 1 si 5 pagini !");
    struct Case {
        const char* first;
        const char* last;
        QString message;  // empty: accepted
        int16_t from = 0, to = 0;
    };
    const Case cases[] = {
        {"3", "3", {}, 3, 3},
        {"1", "5", {}, 1, 5},
        {" 2", "4 ", {}, 2, 4},
        {"1e0", "5e0", {}, 1, 5},
        // Read with a period as the decimal separator, halves to the even page.
        {"2.5", "3.5", {}, 2, 4},
        {"1.5", "4.4", {}, 2, 4},
        {".9", "2.", {}, 1, 2},
        {"2,5", "3", {}, 2, 3},  // the locale's comma makes a number; its value stops there
        {"0.4", "2", range5},
        {"2.5.", "3", numbers},
        {"0", "2", range5},
        {"2", "6", range5},
        {"-1", "2", range5},
        {"5", "3", order},
        {"a", "", numbers},
        {"", "2", numbers},
        {"2", "x1", numbers},
        {"9e9", "3", range5},  // beyond a 16-bit page number
        {"1", "9e9", range5},
    };
    // Each error case queues its expected message before the call, and each accepted case must
    // give the two rounded pages. Halves go to the even page, so 2.5 -> 2 and 3.5 -> 4, while 0.4
    // rounds to 0 and fails the 1 to 5 range.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " .. " + c.last);
        if (!c.message.isEmpty()) boxes().expect(c.message);
        const auto got = VerificareInterval(QString::fromLatin1(c.first), QString::fromLatin1(c.last), 5);
        if (c.message.isEmpty()) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ((*got)[0], c.from);
            EXPECT_EQ((*got)[1], c.to);
        } else {
            EXPECT_FALSE(got.has_value());
            ASSERT_FALSE(boxes().shown().empty());
            EXPECT_EQ(boxes().shown().back().title, QStringLiteral("Eroare operare..."));
            EXPECT_EQ(boxes().shown().back().icon(), vb::vbCritical);
        }
    }
    // The start/stop test comes before the page count.
    boxes().expect(order);
    // With only 2 pages, a start of 5 would also fail the page count, yet the order message is the
    // one shown.
    EXPECT_FALSE(VerificareInterval(QStringLiteral("5"), QStringLiteral("3"), 2));
}

// frmPrint stays open while VerificareInterval rejects the boxes and keeps what the user typed.
// Only an accepted range closes it, setting TiparireConfirmata to -1 and storing the pages in
// PaginiTiparire.
TEST_F(PrintDialogsTest, ThePageRangeStaysOpenOnAWrongRangeAndHandsBackTheRightOne) {
    NumarPagini = 5;
    PaginiTiparire = {1, 5};
    TiparireConfirmata = 0;
    // The three messages are queued in the order the three wrong ranges are tried below.
    boxes().expect(QStringLiteral("Valorile introduse trebuie sa fie numerice !"));
    boxes().expect(QStringLiteral("Pagina de start trebuie sa aiba valoare mai mica decit pagina de stop !"));
    boxes().expect(QStringLiteral("Intervalul de tiparire este intre 1 si 5 pagini !"));
    PrintDialogs::script([](QDialog& dialog) {
        auto& d = dynamic_cast<FrmPrintDialog&>(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Tiparire raport"));
        EXPECT_EQ(d.Label1[0]->text(), QStringLiteral("Documentul de tiparit cuprinde 5 pagini !"));
        EXPECT_TRUE(d.Option1[0]->isChecked());
        EXPECT_EQ(d.Text1[0]->text(), QStringLiteral("1"));
        EXPECT_EQ(d.Text1[1]->text(), QStringLiteral("5"));
        EXPECT_FALSE(d.Text1[0]->isEnabled());
        // Choosing the range option enables both boxes; under the all-pages option they are
        // disabled.
        d.Option1[1]->setChecked(true);
        EXPECT_TRUE(d.Text1[0]->isEnabled());
        EXPECT_TRUE(d.Text1[1]->isEnabled());
        d.Text1[0]->setText(QStringLiteral("a"));
        d.Text1[1]->clear();
        d.Tiparire->trigger();
        d.Text1[0]->setText(QStringLiteral("5"));
        d.Text1[1]->setText(QStringLiteral("3"));
        d.Tiparire->trigger();
        d.Text1[0]->setText(QStringLiteral("0"));
        d.Text1[1]->setText(QStringLiteral("2"));
        d.Tiparire->trigger();
        EXPECT_EQ(TiparireConfirmata, 0) << "still open";
        EXPECT_EQ(d.Text1[0]->text(), QStringLiteral("0")) << "the user's values stay";
        d.Text1[0]->setText(QStringLiteral("3"));
        d.Text1[1]->setText(QStringLiteral("3"));
        d.Tiparire->trigger();
    });
    frmPrint::Show();
    EXPECT_EQ(TiparireConfirmata, -1);
    EXPECT_EQ(PaginiTiparire[0], 3);
    EXPECT_EQ(PaginiTiparire[1], 3);
}

// With the all-pages option checked, Tiparire does not check the boxes. The "x" raises no message,
// and PaginiTiparire keeps 1 to 4.
TEST_F(PrintDialogsTest, AllPagesIgnoresTheBoxesAndIesireOrTheCloseBoxPrintsNothing) {
    NumarPagini = 4;
    PaginiTiparire = {1, 4};
    PrintDialogs::script([](QDialog& dialog) {
        auto& d = dynamic_cast<FrmPrintDialog&>(dialog);
        d.Option1[1]->setChecked(true);
        d.Text1[0]->setText(QStringLiteral("x"));
        d.Option1[0]->setChecked(true);
        EXPECT_FALSE(d.Text1[0]->isEnabled());
        EXPECT_EQ(d.Text1[0]->text(), QStringLiteral("x")) << "the boxes keep what they hold";
        d.Tiparire->trigger();
    });
    frmPrint::Show();
    EXPECT_EQ(TiparireConfirmata, -1);
    EXPECT_EQ(PaginiTiparire, (std::array<int16_t, 2>{1, 4}));

    // TiparireConfirmata is set to -1 first, so the 0 below shows that leaving writes 0 rather
    // than keeping the old value.
    TiparireConfirmata = -1;
    PrintAnswers::leavePages();
    frmPrint::Show();
    EXPECT_EQ(TiparireConfirmata, 0);

    TiparireConfirmata = 0;
    PrintDialogs::script([](QDialog&) {});  // the close box
    frmPrint::Show();
    EXPECT_EQ(TiparireConfirmata, 0);
}

// SetPrintPos moves the printer's current position to the given coordinates. The second call puts
// it back at the origin for later tests.
TEST(SetPrintPos, MovesTheCurrentPosition) {
    SetPrintPos(12.5f, 40.25f, Printer());
    EXPECT_DOUBLE_EQ(Printer().currentX(), 12.5);
    EXPECT_DOUBLE_EQ(Printer().currentY(), 40.25);
    SetPrintPos(0, 0, Printer());
}

}  // namespace

namespace {

// AlegereImprimantaSistem shows a single choice list of all printer names through fileDialogs,
// makes the answer current and returns true. A cancel returns false and keeps the current printer.
TEST_F(PrintDialogsTest, TheSystemPrinterDialogMakesItsChoiceCurrent) {
    threePrinters();
    fileDialogs().answer(QStringLiteral("Laser B"));
    ASSERT_TRUE(Module4::AlegereImprimantaSistem());
    EXPECT_EQ(Printer().deviceName(), QStringLiteral("Laser B"));
    ASSERT_EQ(fileDialogs().shown().size(), 1u);
    EXPECT_EQ(fileDialogs().shown()[0].choices, (QStringList{QStringLiteral("Laser A"), QStringLiteral("Laser B"), QStringLiteral("PDF")}));
    fileDialogs().cancel();
    EXPECT_FALSE(Module4::AlegereImprimantaSistem());
    EXPECT_EQ(Printer().deviceName(), QStringLiteral("Laser B"));
}

}  // namespace


namespace {

// Each case opens the dialog, selects PDF, moves the focus through the listed widgets in turn and
// sends Enter to the last one.
TEST_F(PrintDialogsTest, EnterCancelsExceptOnOk) {
    // Enter where the focus is: the list (as when the dialog opens) cancels,
    // since "Renunta" is the default button; "Ok" with the focus takes Enter
    // itself; the list again after "Ok" had the focus cancels again.
    struct Case {
        const char* where;
        std::vector<int> focus;  // 0 the list, 1 "Ok", 2 "Renunta", in turn
        QString chosen;
    };
    const Case cases[] = {
        {"list", {0}, QString()},
        {"Ok", {1}, QStringLiteral("PDF")},
        {"Renunta", {2}, QString()},
        {"list after Ok", {1, 0}, QString()},
    };
    threePrinters();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        PrintDialogs::script([&c](QDialog& dialog) {
            auto& d = dynamic_cast<FrmPrinterDialog&>(dialog);
            d.show();
            // processEvents lets the shown dialog give the list its initial focus before the
            // check.
            QApplication::processEvents();
            EXPECT_EQ(QApplication::focusWidget(), d.Combo1) << "the list has the focus when the dialog opens";
            d.Combo1->setCurrentIndex(2);
            QWidget* target = nullptr;
            for (int f : c.focus) {
                // A value f picks Command1[f - 1], so 1 is Ok and 2 is Renunta. processEvents
                // after each setFocus lets the focus change take effect before the next one.
                target = f == 0 ? static_cast<QWidget*>(d.Combo1) : d.Command1[static_cast<std::size_t>(f - 1)];
                target->setFocus();
                QApplication::processEvents();
            }
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // Enter is sent straight to the focused widget, where a real key press would arrive.
            QApplication::sendEvent(target, &enter);
            EXPECT_FALSE(d.isVisible()) << "closed by Enter";
        });
        // NumeImprimanta is set before each Show, so an empty result shows that the dialog emptied
        // it.
        NumeImprimanta = QStringLiteral("left over");
        frmPrinter::Show();
        EXPECT_EQ(NumeImprimanta, c.chosen);
    }
}

// The queued answers are used in order: allPages reaches frmPrinter and cancelPrinter reaches
// frmPrint. Each is therefore reported as unexpected, and clearScript drops any leftovers before
// the next test.
TEST_F(PrintDialogsTest, AnAnswerForAnotherDialogIsReported) {
    PrintAnswers::allPages();
    PrintAnswers::cancelPrinter();
    frmPrinter::Show();
    frmPrint::Show();
    EXPECT_EQ(PrintDialogs::unexpected().size(), 2);
    PrintDialogs::clearScript();
}

}  // namespace
