#pragma once
// What the Basic run time did with dates, numbers and the user's locale, in
// one place: every module that reads a date typed by the user, tests whether
// a text is a number, rounds or adds months goes through here, so that the
// whole program follows the same rules.
//
// The locale is the system's (QLocale::system()); when that is the C/POSIX
// locale, Romanian (ro_RO) stands in. Tests may pin another one.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace Basic {

// ---- The locale --------------------------------------------------------------
QLocale locale();
// Pins the locale that locale() returns (tests); resetLocale() goes back to the system's.
void setLocale(const QLocale& locale);
void resetLocale();

// ---- Dates -----------------------------------------------------------------
// First day of the week for weekday(): vbSunday = 1 (Basic's default) ... vbSaturday = 7.
constexpr int vbSunday = 1;
constexpr int vbMonday = 2;
constexpr int vbSaturday = 7;

// `n` calendar months after `d` (before, when negative); a day past the end of
// the target month becomes its last day: 31 January + 1 month = 28/29 February.
QDate addMonths(const QDate& d, int n);
// DateAdd: interval "yyyy" (years), "q" (quarters), "m" (months), "ww" (weeks),
// "d", "y" or "w" (days); letter case ignored. Month-based intervals clamp as
// addMonths. An unknown interval or an invalid date gives an invalid date.
QDate dateAdd(const QString& interval, int n, const QDate& d);
// DateDiff for "d" (days), "ww" (weeks), "m" (month boundaries crossed), "yyyy"
// (year boundaries crossed): how many from `a` to `b`; 0 for an unknown interval.
int64_t dateDiff(const QString& interval, const QDate& a, const QDate& b);
// DateSerial: months and days out of range roll into the next or previous
// month or year (DateSerial(2024, 13, 1) = 1 January 2025, day 0 = the day
// before the 1st); years 0 to 29 mean 2000 to 2029, 30 to 99 mean 1930 to 1999.
QDate dateSerial(int year, int month, int day);
// Weekday: 1 to 7, counted from `firstDayOfWeek` (Sunday = 1 by default).
int weekday(const QDate& d, int firstDayOfWeek = vbSunday);

// Reads a date, with an optional time, leniently: day, month and year in the
// locale's short-date order, separated by "-", "." or "/" (also blanks and
// commas, mixed); a four-digit first number means year-month-day; the month
// may be a name (the locale's or English, full or short); a missing year is
// this year (Clock::today()); two-digit years 00-29 mean 20xx, 30-99 mean
// 19xx; "HH:MM[:SS]" with an optional AM/PM after the date (a time alone is
// on 30 December 1899, Basic's day zero). Nothing else reads as a date.
std::optional<QDateTime> readDateTime(const QString& text);
std::optional<QDate> readDate(const QString& text);
// IsDate: a valid QDate/QDateTime value, or a text that readDateTime reads.
// Numbers, empty texts and null values are no dates.
bool isDate(const QString& text);
bool isDate(const QVariant& value);
// CDate for a value: a QDate, the day of a QDateTime, or a text read as above.
std::optional<QDate> toDate(const QVariant& value);
// The locale's short date ("15.03.2024" in Romanian); empty for an invalid date.
QString shortDate(const QDate& d);
// The order of day, month and year in the locale's short date: "dmy", "mdy" or "ymd".
QString dateOrder();

// ---- Numbers ---------------------------------------------------------------
// Round(x, digits): halves go to the even neighbour (2.5 -> 2, 3.5 -> 4).
double round(double x, int digits = 0);
// CLng/CInt: to a whole number, halves to the even neighbour.
int64_t roundToInteger(double x);
// IsNumeric under the locale: optional blanks around, an optional leading
// sign, digits with the locale's decimal separator and its group separator
// between groups of three, an optional exponent ("1,5E3"). Empty is no number.
bool isNumeric(const QString& text);
bool isNumeric(const QVariant& value);
// CDbl: the number such a text holds, or nothing.
std::optional<double> readNumber(const QString& text);
std::optional<double> toNumber(const QVariant& value);
// Val: the number at the start of the text, read with a period as the decimal
// separator, blanks ignored; 0 when the text does not start with one.
double val(const QString& text);
// CStr of a number (the general number format): up to 15 significant
// digits, no group separators, the locale's decimal separator, no trailing
// zeros; "1E+15" style exponents from 1E+15 up and below 1E-04.
QString generalNumber(double x);

// ---- Run-time errors ---------------------------------------------------------
// The run time's description of its error `number`, in Romanian, as the
// boxes that show "Eroare : " and a description have it (5 invalid call or
// argument, 6 overflow, 9 subscript out of range, 52 bad file name or number,
// 53 file not found, 57 device I/O error, 59 bad record length, 62 input
// past end of file, 75 path/file access error); "Eroare <number>" for another.
QString descriereEroare(int number);

}  // namespace Basic
