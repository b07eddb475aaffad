/*
 * Tests the message-box service behind MsgBox in two forms: ScriptedMessages, which a test
 * installs with setMessageService to answer boxes from a queue of expectations and to record every
 * box shown, and QtMessageService, which puts up a real QMessageBox. Each scripted test swaps its
 * script in and puts the previous service back at the end, so later tests find the service they
 * started with. The real-box tests queue a zero-delay timer before calling show(); the timer then
 * runs inside the box's own modal loop, reads the active modal widget and presses its buttons. In
 * both forms the technical details travel apart from the text the user reads.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/ui/msgbox.h"

TEST(ScriptedMessages, AnswersInOrderAndRecordsTitleAndIcon) {
    auto script = std::make_shared<ScriptedMessages>();
    auto previous = setMessageService(script);
    // Expectations are consumed in order: the first box must match "Sigur?" exactly and gets vbNo;
    // the second only has to contain the given word and, given no answer, returns vbOK.
    script->expect(QStringLiteral("Sigur?"), vb::vbNo).expectContaining(QStringLiteral("lipseste"));
    // The buttons argument adds a button set and an icon together; icon() on the recorded box
    // separates out the vbQuestion part.
    EXPECT_EQ(MsgBox(QStringLiteral("Sigur?"), vb::vbYesNo + vb::vbQuestion, QStringLiteral("Atentie...")), vb::vbNo);
    EXPECT_EQ(MsgBox(QStringLiteral("Fisierul lipseste!"), vb::vbCritical), vb::vbOK);
    ASSERT_EQ(script->shown().size(), 2u);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Atentie..."));
    EXPECT_EQ(script->shown()[0].icon(), vb::vbQuestion);
    // The second call passed no title, so the recorded title is the default one.
    EXPECT_EQ(script->shown()[1].title, QStringLiteral("Tarvex"));
    EXPECT_TRUE(script->unexpected().isEmpty());
    setMessageService(previous);
}

TEST(ScriptedMessages, UnexpectedOrMismatchedBoxesAreReported) {
    auto script = std::make_shared<ScriptedMessages>();
    auto previous = setMessageService(script);
    script->expect(QStringLiteral("A"));
    // "B" does not match the pending expectation "A", so it is counted as unexpected.
    MsgBox(QStringLiteral("B"));
    // "C" comes with nothing left to expect; the script still answers a Yes/No box with vbYes and
    // lists "C" as unexpected too.
    EXPECT_EQ(MsgBox(QStringLiteral("C"), vb::vbYesNo), vb::vbYes);
    // unexpected() keeps the prompts in the order the boxes were shown.
    EXPECT_EQ(script->unexpected(), QStringList({QStringLiteral("B"), QStringLiteral("C")}));
    setMessageService(previous);
}

TEST(ScriptedMessages, RecordsTheTechnicalDetailsApartFromTheText) {
    auto script = std::make_shared<ScriptedMessages>();
    auto previous = setMessageService(script);
    script->expect(QStringLiteral("Baza de date este ocupata.")).expect(QStringLiteral("Gata."));
    MsgBox(QStringLiteral("Baza de date este ocupata."), vb::vbCritical, QStringLiteral("Eroare operare..."),
           QStringLiteral("database is locked"));
    MsgBox(QStringLiteral("Gata."));
    ASSERT_EQ(script->shown().size(), 2u);
    // The fourth MsgBox argument is recorded as details, apart from the text; a box given none
    // records an empty QString.
    EXPECT_EQ(script->shown()[0].details, QStringLiteral("database is locked"));
    EXPECT_EQ(script->shown()[1].details, QString());
    EXPECT_TRUE(script->unexpected().isEmpty());
    setMessageService(previous);
}

namespace {
// What a real box showed: its text, its detailed text, the captions of its
// buttons before and after the details were asked for.
struct BoxSeen {
    QString text;
    QString detailedText;
    QStringList buttons;
    QStringList buttonsWithDetailsShown;
    // Stays false when the timer finds no QMessageBox as the active modal widget, which the tests
    // check before anything else.
    bool seen = false;
};

QStringList captions(const QMessageBox& box) {
    QStringList out;
    for (const QAbstractButton* b : box.buttons()) out << b->text();
    // Sorted, so comparisons do not depend on the order in which the style lays out the buttons.
    out.sort();
    return out;
}

// Shows one real box and looks at it while it is up, then presses OK.
BoxSeen showReal(const QString& text, const QString& details) {
    BoxSeen seen;
    // Queued before show() blocks, so it runs from inside the box's modal loop; if no QMessageBox
    // is the active modal widget it returns at once and seen.seen stays false.
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seen.seen = true;
        seen.text = box->text();
        seen.detailedText = box->detailedText();
        seen.buttons = captions(*box);
        // Clicking the details button changes its caption, so the captions are read a second time
        // after the click.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == DetaliiTehnice) b->click();
        seen.buttonsWithDetailsShown = captions(*box);
        // Pressing OK ends the modal loop, and show() then returns vbOK.
        box->button(QMessageBox::Ok)->click();
    });
    QtMessageService service;
    MsgBoxCall call;
    call.prompt = text;
    // vbCritical alone carries no button flags, which gives an OK-only box.
    call.buttons = vb::vbCritical;
    call.title = QStringLiteral("Eroare operare...");
    call.details = details;
    EXPECT_EQ(service.show(call), vb::vbOK);
    return seen;
}
}  // namespace

TEST(QtMessageService, KeepsTheTechnicalDetailsBehindTheirButton) {
    const BoxSeen cu = showReal(QStringLiteral("Baza de date este ocupata.\r\nIncercati din nou."),
                                QStringLiteral("database is locked\r\nsqlite3_step"));
    ASSERT_TRUE(cu.seen);
    // The text the user reads holds none of the engine's words.
    EXPECT_EQ(cu.text, QStringLiteral("Baza de date este ocupata.\nIncercati din nou."));
    EXPECT_EQ(cu.detailedText, QStringLiteral("database is locked\nsqlite3_step"));
    // With details there are two buttons, OK and the details button, whose caption swaps to the
    // hide caption once the details are shown.
    EXPECT_EQ(cu.buttons, (QStringList{DetaliiTehnice, QStringLiteral("OK")}));
    EXPECT_EQ(cu.buttonsWithDetailsShown, (QStringList{AscundeDetaliiTehnice, QStringLiteral("OK")}));

    // A box without details has no such button.
    const BoxSeen fara = showReal(QStringLiteral("Gata."), QString());
    ASSERT_TRUE(fara.seen);
    EXPECT_EQ(fara.detailedText, QString());
    // With empty details only OK is shown.
    EXPECT_EQ(fara.buttons, QStringList{QStringLiteral("OK")});
}
