/*
 * Tests three Module3 helpers on literal cases: InlocuireSir replacing text, SeparatorDinData and
 * CitireSeparatorData finding the date separator of a formatted date or of the current locale, and
 * DataSQL writing a date as month/day/year. The locale tests set the locale through
 * Basic::setLocale and put it back with Basic::resetLocale. The separator test also clears the
 * global SeparatorData at its start and end, so other tests do not see its changes.
 */
#include <gtest/gtest.h>

#include "platform/runtime/basic.h"
#include "shell/globals.h"
#include "shell/module3.h"

// An empty search text gives an empty result, not the input. A replacement that contains the
// search text does not loop: "aaa" with "a" -> "aa" grows to six letters and stops.
TEST(Module3, InlocuireSir) {
    struct Case {
        const char* text;
        const char* find;
        const char* repl;
        const char* expected;
    } cases[] = {
        {"12.03.2005", ".", "/", "12/03/2005"},
        {"12.03.2005", "", "/", ""},
        {"12.03.2005", "-", "/", "12.03.2005"},
        {"1,5", ",", ".", "1.5"},
        {"aaa", "a", "aa", "aaaaaa"},  // inserted text is never searched again
        {"abab", "ab", "", ""},
        {"", ".", "/", ""},
        {"Ab", "a", "x", "Ab"},  // letters keep their case
    };
    for (const Case& c : cases)
        EXPECT_EQ(Module3::InlocuireSir(QString::fromUtf8(c.text), QString::fromUtf8(c.find), QString::fromUtf8(c.repl)),
                  QString::fromUtf8(c.expected))
            << c.text << " / " << c.find;
}

TEST(Module3, DateSeparatorOfTheLocale) {
    struct Case {
        const char* formatted;
        const char* expected;
    } cases[] = {
        {"06.08.2000", "."}, {"8/6/2000", "/"}, {"2000-08-06", "-"}, {"6 Aug 2000", " "}, {"06082000", "."},
    };
    // The first non-digit character is taken as the separator. An all-digit string such as
    // "06082000" still gives ".", and only an empty string returns the fallback.
    for (const Case& c : cases)
        EXPECT_EQ(Module3::SeparatorDinData(QString::fromUtf8(c.formatted), QStringLiteral("?")), QString::fromUtf8(c.expected))
            << c.formatted;
    EXPECT_EQ(Module3::SeparatorDinData(QString(), QStringLiteral("?")), QStringLiteral("?"));  // formatting failed

    // Cleared first so the checks below see the value CitireSeparatorData writes, not one left by
    // an earlier test.
    SeparatorData.clear();
    Basic::setLocale(QLocale(QLocale::Romanian, QLocale::Romania));
    Module3::CitireSeparatorData();
    EXPECT_EQ(SeparatorData, QStringLiteral("."));
    Basic::setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    Module3::CitireSeparatorData();
    EXPECT_EQ(SeparatorData, QStringLiteral("/"));
    Basic::setLocale(QLocale(QLocale::Swedish, QLocale::Sweden));
    Module3::CitireSeparatorData();
    EXPECT_EQ(SeparatorData, QStringLiteral("-"));
    Basic::resetLocale();
    SeparatorData.clear();
}

TEST(Module3, DataSQLWritesMonthDayYearWithoutLeadingZeros) {
    // A day-first locale is set so the checks show that it does not change the output.
    // "05.03.2007" is read day first as 5 March and still written "3/5/2007".
    Basic::setLocale(QLocale(QLocale::Romanian, QLocale::Romania));
    struct Case {
        QVariant value;
        const char* expected;
    } cases[] = {
        {QDate(2007, 3, 5), "3/5/2007"},
        {QDate(2007, 11, 12), "11/12/2007"},
        {QDate(2008, 1, 1), "1/1/2008"},
        {QDateTime(QDate(2024, 3, 15), QTime(23, 59)), "3/15/2024"},
        {QStringLiteral("05.03.2007"), "3/5/2007"},
        {QStringLiteral("12-11-2007"), "11/12/2007"},
        {QStringLiteral("1.1.2008 10:30"), "1/1/2008"},
        {QString(), ""},
        {QVariant(), ""},
        {QStringLiteral("abc"), ""},
        {QStringLiteral("31.02.2008"), ""},
        {QVariant(42), ""},
        {QDate(), ""},
    };
    // Anything that is not a valid date gives an empty string: an impossible day such as 31
    // February, a number, a null QVariant or a null QDate. A time part is dropped.
    for (const Case& c : cases) EXPECT_EQ(Module3::DataSQL(c.value), QString::fromUtf8(c.expected)) << c.value.toString().toStdString();
    EXPECT_EQ(Module3::DataSQL("06.08.2000"), QStringLiteral("8/6/2000"));
    EXPECT_EQ(QStringLiteral("#") + Module3::DataSQL(QString()) + QStringLiteral("#"), QStringLiteral("##"));
    Basic::resetLocale();
}
