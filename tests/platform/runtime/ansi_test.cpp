#include <gtest/gtest.h>

#include "platform/runtime/ansi.h"

TEST(Ansi, RoundTripsRomanianAndSeparatorBytes) {
    struct Case { QString text; QByteArray bytes; };
    const Case cases[] = {
        {QStringLiteral("Fisa aparat"), QByteArray("Fisa aparat")},
        {QString::fromUtf8("\xc4\x83\xc3\xae\xc3\xa2\xc5\x9f\xc5\xa3"), QByteArray("\xe3\xee\xe2\xba\xfe")},  // ăîâşţ
        {QString::fromUtf8("\xc4\x82\xc3\x8e\xc3\x82\xc5\x9e\xc5\xa2"), QByteArray("\xc3\xce\xc2\xaa\xde")},  // ĂÎÂŞŢ
        {QString::fromUtf8("\xe2\x82\xac"), QByteArray("\x80")},                                           // €
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ansi::encode(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(Ansi::decode(c.bytes), c.text) << c.text.toStdString();
    }
}

TEST(Ansi, CommaBelowLettersTakeTheCedillaBytesAndForeignLettersAQuestionMark) {
    EXPECT_EQ(Ansi::encode(QString::fromUtf8("\xc8\x99\xc8\x9b\xc8\x98\xc8\x9a")), QByteArray("\xba\xfe\xaa\xde"));
    EXPECT_EQ(Ansi::encode(QString::fromUtf8("\xe6\x97\xa5")), QByteArray("?"));
}

// A name typed with the comma-below letters and the same name read back from
// a Windows-1250 file are one name once both are written in the cedilla forms;
// nothing else of the text changes, wherever the letters stand.
TEST(Ansi, CedillaFormsTheFourCommaBelowLettersAndNothingElse) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Șubler", "Şubler"},
        {"Balanță de precizie ș Ț", "Balanţă de precizie ş Ţ"},
        {"Şubler ţ", "Şubler ţ"},              // already cedilla
        {"Măsurători îâ ĂÎÂ", "Măsurători îâ ĂÎÂ"},  // other letters stay
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ansi::cedila(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
        EXPECT_EQ(Ansi::encode(QString::fromUtf8(c.text)), Ansi::encode(QString::fromUtf8(c.expected))) << c.text;
    }
}

TEST(Ansi, FixedCutsAndPads) {
    EXPECT_EQ(Ansi::fixed(QStringLiteral("abc"), 5), QByteArray("abc  "));
    EXPECT_EQ(Ansi::fixed(QStringLiteral("abcdef"), 4), QByteArray("abcd"));
    EXPECT_EQ(Ansi::fixed(QString(), 3), QByteArray("   "));
}

// What decides a hand-written settings file's encoding: well-formed UTF-8
// throughout, as Unicode defines it, or not.
TEST(Ansi, WellFormedUtf8IsToldFromWindows1250) {
    const struct {
        const char* name;
        QByteArray bytes;
        bool wellFormed;
    } cases[] = {
        {"empty", "", true},
        {"ASCII", "Laborator Metrologie, Str. Morii 3", true},
        {"Romanian letters", "\xC5\xA2" "ar\xC4\x83 \xC8\x99 \xC3\xAE", true},  // Ţară ș î
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"Windows-1250 letters", "\xDE" "ar\xE3 \xBA \xEE", false},
        {"a stray continuation byte", "a\x80", false},
        {"cut short", "a\xC4", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong in three bytes", "\xE0\x80\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"a byte no sequence begins with", "\xFF", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Ansi::wellFormedUtf8(c.bytes), c.wellFormed) << c.name;
}
