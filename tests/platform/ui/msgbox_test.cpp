#include <gtest/gtest.h>

#include "platform/ui/msgbox.h"

TEST(ScriptedMessages, AnswersInOrderAndRecordsTitleAndIcon) {
    auto script = std::make_shared<ScriptedMessages>();
    auto previous = setMessageService(script);
    script->expect(QStringLiteral("Sigur?"), vb::vbNo).expectContaining(QStringLiteral("lipseste"));
    EXPECT_EQ(MsgBox(QStringLiteral("Sigur?"), vb::vbYesNo + vb::vbQuestion, QStringLiteral("Atentie...")), vb::vbNo);
    EXPECT_EQ(MsgBox(QStringLiteral("Fisierul lipseste!"), vb::vbCritical), vb::vbOK);
    ASSERT_EQ(script->shown().size(), 2u);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Atentie..."));
    EXPECT_EQ(script->shown()[0].icon(), vb::vbQuestion);
    EXPECT_EQ(script->shown()[1].title, QStringLiteral("Tarvex"));
    EXPECT_TRUE(script->unexpected().isEmpty());
    setMessageService(previous);
}

TEST(ScriptedMessages, UnexpectedOrMismatchedBoxesAreReported) {
    auto script = std::make_shared<ScriptedMessages>();
    auto previous = setMessageService(script);
    script->expect(QStringLiteral("A"));
    MsgBox(QStringLiteral("B"));
    EXPECT_EQ(MsgBox(QStringLiteral("C"), vb::vbYesNo), vb::vbYes);
    EXPECT_EQ(script->unexpected(), QStringList({QStringLiteral("B"), QStringLiteral("C")}));
    setMessageService(previous);
}
