/*
 * Checks the runtime's date and number routines: month arithmetic that clamps to the end of the
 * month, interval-coded date addition and difference, lenient parsing of dates and numbers in the
 * locale's order, half-to-even rounding and general number formatting. Locale-dependent tests run
 * in the BasicLocale fixture, which pins a locale with Basic::setLocale and restores the system's
 * in TearDown, so a locale never carries over from one test to the next. A date read without its
 * year takes the current year, which the pinned clock fixes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/runtime/basic.h"
#include "platform/runtime/clock.h"

namespace {

// Pins a locale for one test and puts the system's back afterwards.
class BasicLocale : public ::testing::Test {
protected:
    // Runs after every test of the fixture, a failed one included, so the next test sees the
    // system's locale.
    void TearDown() override { Basic::resetLocale(); }
    static QLocale romanian() { return QLocale(QLocale::Romanian, QLocale::Romania); }
    static QLocale american() { return QLocale(QLocale::English, QLocale::UnitedStates); }
};

}  // namespace

TEST(BasicDates, MonthAdditionClampsToTheEndOfTheMonth) {
    struct Case {
        QDate from;
        int months;
        QDate expected;
    } cases[] = {
        {{2024, 1, 31}, 1, {2024, 2, 29}},  // leap year
        {{2023, 1, 31}, 1, {2023, 2, 28}},
        {{2024, 3, 31}, -1, {2024, 2, 29}},
        {{2024, 8, 31}, 1, {2024, 9, 30}},
        {{2024, 12, 15}, 1, {2025, 1, 15}},
        {{2024, 2, 29}, 12, {2025, 2, 28}},
        {{2024, 5, 10}, 0, {2024, 5, 10}},
    };
    for (const Case& c : cases) {
        // dateAdd with "m" must agree with addMonths in every case.
        EXPECT_EQ(Basic::addMonths(c.from, c.months), c.expected) << c.from.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(Basic::dateAdd(QStringLiteral("m"), c.months, c.from), c.expected);
    }
    // An invalid date stays invalid rather than turning into a date.
    EXPECT_FALSE(Basic::addMonths(QDate(), 1).isValid());
}

TEST(BasicDates, DateAddDiffSerialAndWeekday) {
    const QDate d(2024, 3, 15);  // a Friday
    EXPECT_EQ(Basic::dateAdd(QStringLiteral("d"), 20, d), QDate(2024, 4, 4));
    // Interval codes ignore case: "YYYY" adds a year, and 29 Feb 2024 plus one year clamps to 28
    // Feb 2025.
    EXPECT_EQ(Basic::dateAdd(QStringLiteral("YYYY"), 1, QDate(2024, 2, 29)), QDate(2025, 2, 28));
    EXPECT_EQ(Basic::dateAdd(QStringLiteral("ww"), -1, d), QDate(2024, 3, 8));
    // A quarter is three months: 30 Nov 2024 plus three would be 30 Feb 2025, which clamps to the
    // 28th.
    EXPECT_EQ(Basic::dateAdd(QStringLiteral("q"), 1, QDate(2024, 11, 30)), QDate(2025, 2, 28));
    EXPECT_FALSE(Basic::dateAdd(QStringLiteral("x"), 1, d).isValid());

    EXPECT_EQ(Basic::dateDiff(QStringLiteral("d"), d, QDate(2024, 4, 15)), 31);
    // dateDiff counts the boundaries crossed, not whole spans: 31 Jan and 1 Feb are one day apart
    // yet one month apart, as 31 Dec and 1 Jan are one year apart.
    EXPECT_EQ(Basic::dateDiff(QStringLiteral("m"), QDate(2024, 1, 31), QDate(2024, 2, 1)), 1);
    EXPECT_EQ(Basic::dateDiff(QStringLiteral("yyyy"), QDate(2023, 12, 31), QDate(2024, 1, 1)), 1);

    // dateSerial rolls out-of-range parts over: month 13 is January of the next year, day 0 is the
    // last day of the month before, and month 0 is December of the year before.
    EXPECT_EQ(Basic::dateSerial(2024, 13, 1), QDate(2025, 1, 1));
    EXPECT_EQ(Basic::dateSerial(2024, 3, 0), QDate(2024, 2, 29));
    EXPECT_EQ(Basic::dateSerial(2024, 0, 1), QDate(2023, 12, 1));
    // Two-digit years are windowed: 24 reads as 2024 and 99 as 1999, and readDate below reads 30
    // as 1930.
    EXPECT_EQ(Basic::dateSerial(24, 1, 1), QDate(2024, 1, 1));
    EXPECT_EQ(Basic::dateSerial(99, 1, 1), QDate(1999, 1, 1));

    EXPECT_EQ(Basic::weekday(d), 6);  // Sunday = 1, so Friday = 6
    // With Monday first, Friday is 5 and Sunday is 7.
    EXPECT_EQ(Basic::weekday(d, Basic::vbMonday), 5);
    EXPECT_EQ(Basic::weekday(QDate(2024, 3, 17)), 1);
    EXPECT_EQ(Basic::weekday(QDate(2024, 3, 17), Basic::vbMonday), 7);
}

TEST_F(BasicLocale, LenientDateReadingInTheLocaleOrder) {
    Basic::setLocale(romanian());
    // An invalid expected date means the text must be refused. A time alone reads as 30 Dec 1899,
    // a missing year is this year, and a missing day is the 1st.
    struct Case {
        const char* text;
        QDate expected;  // invalid = no date
    } cases[] = {
        {"15.03.2024", {2024, 3, 15}},
        {"15-03-2024", {2024, 3, 15}},
        {"15/3/2024", {2024, 3, 15}},
        {" 5.3.24 ", {2024, 3, 5}},
        {"5.3.30", {1930, 3, 5}},
        {"15.03.2024.", {2024, 3, 15}},
        {"2024-03-15", {2024, 3, 15}},
        {"6 aug 2000", {2000, 8, 6}},
        {"6 august 2000", {2000, 8, 6}},
        {"6 Aug 2000", {2000, 8, 6}},
        {"Aug 6, 2000", {2000, 8, 6}},
        {"15.03", {2024, 3, 15}},  // this year (the clock is pinned)
        {"03.2024", {2024, 3, 1}},
        {"15.03.2024 10:30", {2024, 3, 15}},
        {"10:30", {1899, 12, 30}},
        {"29.02.2024", {2024, 2, 29}},
        {"29.02.2023", {}},
        {"31.04.2024", {}},
        {"15.13.2024", {}},
        {"", {}},
        {"   ", {}},
        {"abc", {}},
        {"2024", {}},
        {"1,5", {}},
        {"15.03.2024 25:00", {}},
        {"15..03.2024.1", {}},
        {"15.03.20245", {}},
        {"12 xyz 2000", {}},
    };
    // readDate and isDate must agree on every text, whether it is accepted or refused.
    for (const Case& c : cases) {
        const auto got = Basic::readDate(QString::fromUtf8(c.text));
        if (c.expected.isValid()) {
            ASSERT_TRUE(got.has_value()) << c.text;
            EXPECT_EQ(*got, c.expected) << c.text;
            EXPECT_TRUE(Basic::isDate(QString::fromUtf8(c.text))) << c.text;
        } else {
            // gtest builds the message after << only when the check fails, that is when got holds
            // a date, so got-> is read only then.
            EXPECT_FALSE(got.has_value()) << c.text << " read as " << got->toString(Qt::ISODate).toStdString();
            EXPECT_FALSE(Basic::isDate(QString::fromUtf8(c.text))) << c.text;
        }
    }
    // readDateTime also reads a 12-hour time: 2:05:09 PM is 14:05:09.
    const auto withTime = Basic::readDateTime(QStringLiteral("15.03.2024 2:05:09 PM"));
    ASSERT_TRUE(withTime);
    EXPECT_EQ(*withTime, QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9)));
}

TEST_F(BasicLocale, AmericanOrderReadsMonthFirst) {
    Basic::setLocale(american());
    // Under mdy, 15/3/2024 would need a month 15 and is refused, while the ISO form is read in any
    // locale.
    EXPECT_EQ(Basic::dateOrder(), QStringLiteral("mdy"));
    EXPECT_EQ(Basic::readDate(QStringLiteral("3/15/2024")), QDate(2024, 3, 15));
    EXPECT_FALSE(Basic::readDate(QStringLiteral("15/3/2024")));
    EXPECT_EQ(Basic::readDate(QStringLiteral("8/6/00")), QDate(2000, 8, 6));
    EXPECT_EQ(Basic::readDate(QStringLiteral("2024-03-15")), QDate(2024, 3, 15));
}

TEST_F(BasicLocale, IsDateOnValues) {
    Basic::setLocale(romanian());
    EXPECT_TRUE(Basic::isDate(QVariant(QDate(2024, 1, 1))));
    EXPECT_TRUE(Basic::isDate(QVariant(QDateTime(QDate(2024, 1, 1), QTime(8, 0)))));
    EXPECT_TRUE(Basic::isDate(QVariant(QStringLiteral("01.01.2024"))));
    EXPECT_FALSE(Basic::isDate(QVariant()));
    // A null string and an invalid date are no dates, and neither is an integer, even 20240101.
    EXPECT_FALSE(Basic::isDate(QVariant(QMetaType(QMetaType::QString))));  // null text
    EXPECT_FALSE(Basic::isDate(QVariant(QDate())));
    EXPECT_FALSE(Basic::isDate(QVariant(20240101)));  // a number is no date
    // toDate drops the time part.
    EXPECT_EQ(Basic::toDate(QVariant(QDateTime(QDate(2024, 1, 2), QTime(23, 59)))), QDate(2024, 1, 2));
    EXPECT_EQ(Basic::shortDate(QDate(2024, 3, 5)), QStringLiteral("05.03.2024"));
    EXPECT_EQ(Basic::shortDate(QDate()), QString());
}

TEST(BasicNumbers, RoundingGoesHalfToEven) {
    struct Case {
        double x;
        int digits;
        double expected;
    } cases[] = {
        {0.5, 0, 0}, {1.5, 0, 2}, {2.5, 0, 2}, {3.5, 0, 4}, {-2.5, 0, -2}, {-3.5, 0, -4},
        {2.4, 0, 2}, {2.6, 0, 3}, {1.25, 1, 1.2}, {1.35, 1, 1.4}, {12.345, 0, 12},
    };
    // Halves go to the even neighbour: 4.5 gives 4, 5.5 gives 6 and -0.5 gives 0, while NaN gives
    // 0 rather than failing.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Basic::round(c.x, c.digits), c.expected) << c.x;
    EXPECT_EQ(Basic::roundToInteger(4.5), 4);
    EXPECT_EQ(Basic::roundToInteger(5.5), 6);
    EXPECT_EQ(Basic::roundToInteger(-0.5), 0);
    EXPECT_EQ(Basic::roundToInteger(std::nan("")), 0);
}

TEST_F(BasicLocale, IsNumericFollowsTheLocale) {
    Basic::setLocale(romanian());
    struct Case {
        const char* text;
        bool numeric;
        double value;
    } cases[] = {
        {"12", true, 12},
        {" 12 ", true, 12},
        {"-12", true, -12},
        {"+7", true, 7},
        {"1,5", true, 1.5},
        {",5", true, 0.5},
        {"5,", true, 5},
        {"1.234", true, 1234},
        {"1.234.567,25", true, 1234567.25},
        {"1,5E3", true, 1500},
        {"2e-2", true, 0.02},
        {"1.5", false, 0},  // a period is the group separator here, in groups of three
        {"12.34", false, 0},
        {"1234.567", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {",", false, 0},
        {"-", false, 0},
        {"12a", false, 0},
        {"1e", false, 0},
        {"1,2,3", false, 0},
    };
    // In the Romanian locale the comma is the decimal mark and the period only a group separator,
    // followed by groups of three digits: 1.234.567,25 reads 1234567.25, while 1.5, 12.34 and
    // 1234.567 are refused.
    for (const Case& c : cases) {
        const auto got = Basic::readNumber(QString::fromUtf8(c.text));
        EXPECT_EQ(Basic::isNumeric(QString::fromUtf8(c.text)), c.numeric) << c.text;
        if (c.numeric) {
            ASSERT_TRUE(got.has_value()) << c.text;
            EXPECT_DOUBLE_EQ(*got, c.value) << c.text;
        }
    }
    // The American locale swaps the two marks, so 1,234.5 is read and 1,5 is refused.
    Basic::setLocale(american());
    EXPECT_EQ(Basic::readNumber(QStringLiteral("1.5")), 1.5);
    EXPECT_EQ(Basic::readNumber(QStringLiteral("1,234.5")), 1234.5);
    EXPECT_FALSE(Basic::isNumeric(QStringLiteral("1,5")));

    // For variants, numbers count as numeric, and an empty variant or a date does not.
    EXPECT_TRUE(Basic::isNumeric(QVariant(3)));
    EXPECT_TRUE(Basic::isNumeric(QVariant(2.5)));
    EXPECT_FALSE(Basic::isNumeric(QVariant()));
    EXPECT_FALSE(Basic::isNumeric(QVariant(QDate(2024, 1, 1))));
}

TEST(BasicNumbers, ValReadsTheLeadingNumberWithAPeriod) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"12", 12}, {"  12.7 pagini", 12.7}, {"1 2 3", 123}, {"-3.5", -3.5}, {"abc", 0},
        {"", 0}, {"2,5", 2}, {"1e3", 1000}, {"1e", 1}, {".5", 0.5}, {"7-8", 7},
    };
    // val ignores the locale. It reads the leading number with a period as the decimal mark and
    // skips spaces inside it (1 2 3 gives 123). It stops at any other character (2,5 gives 2, 7-8
    // gives 7) and returns 0 when no number leads.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Basic::val(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST_F(BasicLocale, GeneralNumberFormat) {
    Basic::setLocale(romanian());
    struct Case {
        double x;
        const char* expected;
    } cases[] = {
        {0, "0"},
        {12, "12"},
        {-12, "-12"},
        {1.5, "1,5"},
        {0.1 + 0.2, "0,3"},
        {1234567.25, "1234567,25"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {0.0001, "0,0001"},
        {0.00001, "1E-05"},
    };
    // Up to 15 significant digits print in full, as 123456789012345 does; 1e15 needs 16 and
    // switches to E notation, as do values below 0.0001. The sum 0.1 + 0.2 prints 0,3 because the
    // digits past the 15th are dropped.
    for (const Case& c : cases) EXPECT_EQ(Basic::generalNumber(c.x), QString::fromUtf8(c.expected)) << c.x;
    Basic::setLocale(american());
    EXPECT_EQ(Basic::generalNumber(1.5), QStringLiteral("1.5"));
}

TEST_F(BasicLocale, CLocaleFallsBackToRomanian) {
    Basic::resetLocale();
    // The tests run under ro_RO; whatever the system gives, a C locale never reaches the program.
    EXPECT_NE(Basic::locale().language(), QLocale::C);
}
