/*
 * Implements the Basic run-time rules for the locale, dates and numbers declared in basic.h. The
 * locale is a pinned value when tests set one, else the system's, with Romanian in place of the C
 * locale; dateOrder, monthFromName, readNumber, shortDate and generalNumber all read it through
 * locale(). Dates are read by readParts, which takes the time chunk out and passes the rest to
 * readDatePart to be sorted into day, month and year; readDateTime, readDate, isDate and toDate
 * are thin layers on it. readNumber is strict under the locale's separators, while val reads
 * leniently with a period.
 */
#include "platform/runtime/basic.h"

#include <QStringList>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/runtime/clock.h"

namespace Basic {

namespace {

// One slot shared by setLocale, resetLocale and locale(); while it is empty, the system's locale
// is followed.
std::optional<QLocale>& pinnedLocale() {
    static std::optional<QLocale> value;
    return value;
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Two-digit years as Basic windows them.
int windowYear(int year, int digits) {
    // Only a year written with at most two digits is windowed: "29" gives 2029 and "30" gives
    // 1930, while "0029", four digits, stays 29 and is later refused by the year check in
    // readDatePart.
    if (digits <= 2 && year >= 0 && year <= 99) return year < 30 ? 2000 + year : 1900 + year;
    return year;
}

// A month named in the locale (long or short, with or without the final
// period) or in English: 1 to 12, or 0.
int monthFromName(const QString& word) {
    // The word and each name are lowercased with trailing periods dropped, so "Aug.", "AUG" and
    // "aug" all match. The locale's names are tried before English, in both the format and
    // standalone forms. Empty names are skipped so they can never match an empty word.
    QString w = word.toLower();
    while (w.endsWith(u'.')) w.chop(1);
    if (w.isEmpty()) return 0;
    const QLocale locales[] = {locale(), QLocale(QLocale::English, QLocale::UnitedStates)};
    for (const QLocale& l : locales) {
        for (int m = 1; m <= 12; ++m) {
            for (auto format : {QLocale::LongFormat, QLocale::ShortFormat}) {  // not the ambiguous single letters
                QString name = l.monthName(m, format).toLower();
                while (name.endsWith(u'.')) name.chop(1);
                if (!name.isEmpty() && name == w) return m;
                QString standalone = l.standaloneMonthName(m, format).toLower();
                while (standalone.endsWith(u'.')) standalone.chop(1);
                if (!standalone.isEmpty() && standalone == w) return m;
            }
        }
    }
    return 0;
}

// Takes two or three parts of one or two digits each, checked character by character so that a
// sign toInt would accept is refused; "9:5" reads as 09:05:00. With AM/PM the hour must be 1 to
// 12, and hour % 12 maps 12 AM to 0 and 3 PM to 15; QTime itself refuses 24:00 or minute 60.
std::optional<QTime> readTime(const QString& text, const QString& meridian) {
    const QStringList parts = text.split(u':');
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    int values[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        if (parts[i].isEmpty() || parts[i].size() > 2) return std::nullopt;
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok) return std::nullopt;
        for (QChar c : parts[i])
            if (!c.isDigit()) return std::nullopt;
    }
    int hour = values[0];
    if (!meridian.isEmpty()) {
        if (hour < 1 || hour > 12) return std::nullopt;
        // Any meridian other than PM counts as AM; readParts passes only AM or PM.
        const bool pm = meridian.compare(QStringLiteral("PM"), Qt::CaseInsensitive) == 0;
        hour = hour % 12 + (pm ? 12 : 0);
    }
    QTime t(hour, values[1], values[2]);
    if (!t.isValid()) return std::nullopt;
    return t;
}

// One run of text between separators, marked when every character in it is a digit.
struct Token {
    QString text;
    bool number = false;
};

std::optional<QDate> readDatePart(const QString& text) {
    // A comma separates only around a month name ("Aug 6, 2000"); between
    // numbers it is the decimal separator of many locales, and "1,5" is no date.
    if (text.contains(u',')) {
        bool letters = false;
        for (QChar c : text)
            if (c.isLetter()) letters = true;
        if (!letters) return std::nullopt;
    }
    // Split into numbers and words on the separators a user may type.
    std::vector<Token> tokens;
    QString current;
    // Empty runs are dropped, so doubled separators such as "6--8" or ", " add no token.
    auto flush = [&] {
        if (current.isEmpty()) return;
        bool digits = true;
        for (QChar c : current)
            if (!c.isDigit()) digits = false;
        tokens.push_back({current, digits});
        current.clear();
    };
    for (QChar c : text) {
        if (c == u'-' || c == u'.' || c == u'/' || c == u',' || isBlank(c)) {
            // A period that ends a month name ("aug.") belongs to it; either way it separates.
            flush();
        } else if (c.isDigit() != (!current.isEmpty() && current.back().isDigit()) && !current.isEmpty()) {
            flush();  // "6aug" splits into "6" and "aug"
            current.append(c);
        } else {
            current.append(c);
        }
    }
    flush();
    // A date needs two or three pieces: "6" alone, or four numbers, is no date.
    if (tokens.size() < 2 || tokens.size() > 3) return std::nullopt;

    int day = 0, month = 0, year = 0;
    bool haveYear = false;
    std::vector<const Token*> numbers;
    int named = 0;
    for (const Token& t : tokens) {
        if (t.number) {
            // More than four digits cannot be a day, month or year.
            if (t.text.size() > 4) return std::nullopt;
            numbers.push_back(&t);
        } else {
            // A second word, or a word that is no month name, makes the text no date.
            if (named) return std::nullopt;
            named = monthFromName(t.text);
            if (!named) return std::nullopt;
        }
    }

    auto value = [](const Token* t) { return t->text.toInt(); };
    // With a month name, a number of more than two digits is the year. With two numbers the short
    // one is the day, so "Aug 6, 2000" and "2000 aug 6" both give 6 August 2000; when both are
    // short, the second is a windowed year ("6 aug 05" is 6 August 2005). With one number, a long
    // one is the year on day 1 ("aug 2000" is 1 August 2000) and a short one is a day of this
    // year.
    if (named) {
        month = named;
        if (numbers.size() == 2) {
            const Token* a = numbers[0];
            const Token* b = numbers[1];
            if (a->text.size() > 2 && b->text.size() <= 2) std::swap(a, b);  // "2000 aug 6"
            day = value(a);
            year = windowYear(value(b), b->text.size());
            haveYear = true;
        } else if (numbers.size() == 1) {
            const Token* a = numbers[0];
            if (a->text.size() > 2) {
                year = windowYear(value(a), a->text.size());
                haveYear = true;
                day = 1;
            } else {
                day = value(a);
            }
        } else {
            return std::nullopt;
        }
    } else if (numbers.size() == 3) {
        // A first number of three or four digits means year-month-day whatever the locale's order,
        // and that year is not windowed.
        if (numbers[0]->text.size() > 2) {  // year first: 2024-03-15
            year = value(numbers[0]);
            month = value(numbers[1]);
            day = value(numbers[2]);
            if (numbers[1]->text.size() > 2 || numbers[2]->text.size() > 2) return std::nullopt;
        } else {
            // Otherwise the locale's order places the three numbers: under "dmy", "15.03.24" is
            // day 15, month 3, year 2024. A long number in the day or month place is refused.
            const QString order = dateOrder();
            for (int i = 0; i < 3; ++i) {
                const Token* t = numbers[i];
                const QChar which = order[i];
                if (which == u'y') {
                    year = windowYear(value(t), t->text.size());
                } else {
                    if (t->text.size() > 2) return std::nullopt;
                    (which == u'd' ? day : month) = value(t);
                }
            }
        }
        haveYear = true;
    } else if (numbers.size() == 2) {
        const Token* a = numbers[0];
        const Token* b = numbers[1];
        // Exactly one long number makes a month and a year on day 1, in either order: "03.2024"
        // and "2024-03" are both 1 March 2024.
        if (a->text.size() > 2 || b->text.size() > 2) {  // month and year: 03.2024, 2024-03
            if (a->text.size() > 2 && b->text.size() > 2) return std::nullopt;
            const Token* y = a->text.size() > 2 ? a : b;
            const Token* m = y == a ? b : a;
            year = value(y);
            month = value(m);
            day = 1;
            haveYear = true;
        } else {
            // Two short numbers are day and month in the locale's order with the year left out:
            // "15.03" under "dmy" is 15 March of this year.
            const QString order = QString(dateOrder()).remove(u'y');
            (order[0] == u'd' ? day : month) = value(a);
            (order[1] == u'd' ? day : month) = value(b);
        }
    } else {
        return std::nullopt;
    }
    // The year comes from Clock::today() rather than the system date, so a pinned clock also fixes
    // the year assumed here.
    if (!haveYear) year = Clock::today().year();
    // Years below 100 come only from long, unwindowed numbers such as "099" and are refused; QDate
    // then refuses impossible days such as 31 February or month 13.
    if (year < 100 || year > 9999) return std::nullopt;
    const QDate d(year, month, day);
    if (!d.isValid()) return std::nullopt;
    return d;
}

}  // namespace

// ---- The locale --------------------------------------------------------------

QLocale locale() {
    if (pinnedLocale()) return *pinnedLocale();
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C) return QLocale(QLocale::Romanian, QLocale::Romania);
    return system;
}

// Every later locale() call, and with it dateOrder, readNumber and shortDate, sees this locale
// until resetLocale.
void setLocale(const QLocale& l) { pinnedLocale() = l; }
void resetLocale() { pinnedLocale().reset(); }

// ---- Dates -----------------------------------------------------------------

QDate addMonths(const QDate& d, int n) {
    if (!d.isValid()) return {};
    return d.addMonths(n);  // Qt clamps to the last day of the target month
}

QDate dateAdd(const QString& interval, int n, const QDate& d) {
    if (!d.isValid()) return {};
    // Trimmed and lowercased, so " M " and "m" name the same interval.
    const QString i = interval.trimmed().toLower();
    if (i == u"yyyy") return d.addYears(n);
    if (i == u"q") return addMonths(d, 3 * n);
    if (i == u"m") return addMonths(d, n);
    // 7LL keeps the product in 64 bits, so a large n cannot overflow int before addDays.
    if (i == u"ww") return d.addDays(7LL * n);
    if (i == u"d" || i == u"y" || i == u"w") return d.addDays(n);
    return {};
}

// Counts boundaries crossed, not whole periods: 31 January to 1 February is 1 month, and 31
// December 2023 to 1 January 2024 is 1 year. The result is negative when b is before a.
int64_t dateDiff(const QString& interval, const QDate& a, const QDate& b) {
    if (!a.isValid() || !b.isValid()) return 0;
    const QString i = interval.trimmed().toLower();
    if (i == u"d" || i == u"y" || i == u"w") return a.daysTo(b);
    // Whole weeks by integer division, truncated toward zero: 13 days give 1 and -13 days give -1.
    if (i == u"ww") return a.daysTo(b) / 7;
    if (i == u"m") return (b.year() - a.year()) * 12LL + (b.month() - a.month());
    // (month - 1) / 3 is the quarter index 0 to 3: 31 March is 0 and 1 April is 1, so they are one
    // quarter apart.
    if (i == u"q") return (b.year() - a.year()) * 4LL + ((b.month() - 1) / 3 - (a.month() - 1) / 3);
    if (i == u"yyyy") return b.year() - a.year();
    return 0;
}

QDate dateSerial(int year, int month, int day) {
    // Windowing comes before the month roll: dateSerial(99, 13, 1) is 1999 rolled into January
    // 2000.
    year = windowYear(year, year >= 0 && year <= 99 ? 2 : 4);
    // Months roll into years first, then days roll across months.
    int m0 = month - 1;
    // A floor division that also works for negative months: month 0 gives m0 = -1, one year back
    // and m0 = 11 (December); month 13 gives m0 = 12, one year on and January.
    year += m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
    m0 = ((m0 % 12) + 12) % 12;
    const QDate first(year, m0 + 1, 1);
    // A year QDate cannot hold, year 0 for one, gives an invalid date.
    if (!first.isValid()) return {};
    // The day rolls by adding days to the 1st: day 0 is the last day of the month before, and day
    // 32 of January is 1 February.
    return first.addDays(day - 1);
}

int weekday(const QDate& d, int firstDayOfWeek) {
    if (!d.isValid()) return 0;
    // Qt counts Monday 1 to Sunday 7; % 7 + 1 turns Sunday 7 into 1 and Monday 1 into 2.
    const int sundayBased = d.dayOfWeek() % 7 + 1;  // Sunday 1 .. Saturday 7
    const int first = (firstDayOfWeek >= 1 && firstDayOfWeek <= 7) ? firstDayOfWeek : vbSunday;
    // Shifts the count so that firstDayOfWeek is 1: with vbMonday, Monday gives 1 and Sunday gives
    // (1 - 2 + 7) % 7 + 1 = 7. A first day outside 1 to 7 falls back to Sunday.
    return (sundayBased - first + 7) % 7 + 1;
}

QString dateOrder() {
    // The first d, M and y of the short format are kept in order, with letters lowered, so
    // "dd.MM.yyyy" gives "dmy" and "M/d/yy" gives "mdy"; a format lacking one of the three falls
    // back to "dmy".
    const QString format = locale().dateFormat(QLocale::ShortFormat);
    QString order;
    for (QChar c : format) {
        const QChar k = c == u'M' ? QChar(u'm') : c.toLower();
        if ((k == u'd' || k == u'm' || k == u'y') && !order.contains(k)) order.append(k);
    }
    if (order.size() != 3) return QStringLiteral("dmy");
    return order;
}

namespace {
// The day and the time of day of a text, read as readDateTime reads it,
// without making a QDateTime (which costs a look at the time zone).
struct DataOra {
    QDate date;
    QTime time;
};
// The time is the first blank-separated chunk holding a colon. Its AM/PM may be glued on
// ("3:15PM") or be the next chunk ("3:15 PM"), and the chunks taken are removed before the rest is
// read as the date.
std::optional<DataOra> readParts(const QString& input) {
    QString text = input.trimmed();
    if (text.isEmpty()) return std::nullopt;

    // The time: the blank-separated chunk holding ":" and an optional AM/PM after it.
    QStringList chunks = text.split(u' ', Qt::SkipEmptyParts);
    std::optional<QTime> time;
    for (int i = 0; i < chunks.size(); ++i) {
        if (!chunks[i].contains(u':')) continue;
        QString meridian;
        int taken = 1;
        QString timeText = chunks[i];
        for (const QString& m : {QStringLiteral("AM"), QStringLiteral("PM")}) {
            if (timeText.endsWith(m, Qt::CaseInsensitive)) {
                meridian = m;
                timeText.chop(2);
            }
        }
        if (meridian.isEmpty() && i + 1 < chunks.size() &&
            (chunks[i + 1].compare(QStringLiteral("AM"), Qt::CaseInsensitive) == 0 ||
             chunks[i + 1].compare(QStringLiteral("PM"), Qt::CaseInsensitive) == 0)) {
            meridian = chunks[i + 1];
            taken = 2;
        }
        time = readTime(timeText, meridian);
        // A colon chunk that is no valid time makes the whole text no date, and so does a second
        // colon chunk below.
        if (!time) return std::nullopt;
        chunks.remove(i, taken);
        break;
    }
    for (const QString& c : chunks)
        if (c.contains(u':')) return std::nullopt;
    const QString datePart = chunks.join(u' ');
    if (datePart.isEmpty()) {
        if (!time) return std::nullopt;
        return DataOra{QDate(1899, 12, 30), *time};
    }
    const auto d = readDatePart(datePart);
    if (!d) return std::nullopt;
    // A date given without a time is at midnight.
    return DataOra{*d, time.value_or(QTime(0, 0))};
}
}  // namespace

std::optional<QDateTime> readDateTime(const QString& input) {
    const auto p = readParts(input);
    if (!p) return std::nullopt;
    // Built in local time, which is QDateTime's default for this constructor.
    return QDateTime(p->date, p->time);
}

std::optional<QDate> readDate(const QString& text) {
    const auto p = readParts(text);
    if (!p) return std::nullopt;
    return p->date;
}

bool isDate(const QString& text) { return readDateTime(text).has_value(); }

// Goes through toDate, so numeric values are never dates, whatever number they hold.
bool isDate(const QVariant& value) { return toDate(value).has_value(); }

std::optional<QDate> toDate(const QVariant& value) {
    // Null or invalid values are no date; a QByteArray is read as the text QVariant converts it
    // to.
    if (!value.isValid() || value.isNull()) return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? std::optional<QDate>(dt.date()) : std::nullopt;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return readDate(value.toString());
    default:
        return std::nullopt;
    }
}

QString shortDate(const QDate& d) {
    if (!d.isValid()) return {};
    return locale().toString(d, QLocale::ShortFormat);
}

// ---- Numbers ---------------------------------------------------------------

double round(double x, int digits) {
    if (!std::isfinite(x)) return x;
    // Any digits of 0 or less round to a whole number, to the even neighbour on a half.
    if (digits <= 0) return std::nearbyint(x);  // the default rounding mode goes to even
    const double scale = std::pow(10.0, digits);
    // round(0.125, 2): 12.5 rounds to the even 12, giving 0.12. A scale that overflows, as for
    // 1e300 with 10 digits, returns x unrounded.
    const double scaled = x * scale;
    if (!std::isfinite(scaled)) return x;
    return std::nearbyint(scaled) / scale;
}

int64_t roundToInteger(double x) {
    // NaN gives 0, and values beyond about ±9.2e18, near the int64 limits, saturate so that the
    // cast never overflows; 2.5 gives 2 and -2.5 gives -2.
    if (std::isnan(x)) return 0;
    const double r = std::nearbyint(x);
    if (r >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (r <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

// Rebuilds the text as a C number in plain, with a period for the decimal point and no group
// separators, for strtod. Under Romanian (decimal ",", group "."), "1.234,5" becomes "1234.5";
// "12.34" is refused because its last group has two digits, and "1234.567" because its first has
// four.
std::optional<double> readNumber(const QString& input) {
    const QString text = input.trimmed();
    if (text.isEmpty()) return std::nullopt;
    const QLocale l = locale();
    const QString point = l.decimalPoint();
    const QString group = l.groupSeparator();

    QString plain;  // the number in C form, for strtod
    int i = 0;
    const int n = text.size();
    // One sign at the front, which blanks may then separate from the digits.
    if (text[i] == u'+' || text[i] == u'-') plain.append(text[i++]);
    while (i < n && isBlank(text[i])) ++i;  // "- 5" is a number to Basic

    // Integer part, with group separators only between groups of three.
    int digitsBefore = 0;
    int groupDigits = -1;  // digits since the last group separator, -1 before any
    while (i < n) {
        if (text[i].isDigit()) {
            plain.append(text[i]);
            ++digitsBefore;
            if (groupDigits >= 0) ++groupDigits;
            ++i;
        } else if (!group.isEmpty() && text.mid(i, group.size()) == group && group != point) {
            // A separator needs digits before it, each full group must have exactly three digits,
            // and the first group at most three.
            if (digitsBefore == 0 || (groupDigits >= 0 && groupDigits != 3)) return std::nullopt;
            if (groupDigits < 0 && digitsBefore > 3) return std::nullopt;
            groupDigits = 0;
            i += group.size();
        } else {
            break;
        }
    }
    if (groupDigits >= 0 && groupDigits != 3) return std::nullopt;

    int digitsAfter = 0;
    if (i < n && text.mid(i, point.size()) == point) {
        plain.append(u'.');
        i += point.size();
        while (i < n && text[i].isDigit()) {
            plain.append(text[i++]);
            ++digitsAfter;
        }
    }
    // At least one digit on either side of the point: ",5" and "5," are read, but "," alone is
    // not.
    if (digitsBefore + digitsAfter == 0) return std::nullopt;

    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        plain.append(u'e');
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) plain.append(text[i++]);
        int expDigits = 0;
        while (i < n && text[i].isDigit()) {
            plain.append(text[i++]);
            ++expDigits;
        }
        // An exponent letter with no digits after it ("1,5E") is refused.
        if (expDigits == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;

    const QByteArray bytes = plain.toLatin1();
    char* end = nullptr;
    const double value = std::strtod(bytes.constData(), &end);
    // strtod must take every byte. A digit outside ASCII passes isDigit but becomes '?' in
    // toLatin1, so strtod stops short and the text is refused; an overflow to infinity, as with
    // 1E999, is refused too.
    if (end != bytes.constData() + bytes.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool isNumeric(const QString& text) { return readNumber(text).has_value(); }

std::optional<double> toNumber(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
        // True is -1, as Basic counts it; false is 0.
        return value.toBool() ? -1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        // Every integer and floating type goes straight to double; a QDate or any other type is no
        // number.
        return value.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return readNumber(value.toString());
    default:
        return std::nullopt;
    }
}

bool isNumeric(const QVariant& value) { return toNumber(value).has_value(); }

// Lenient reading: blanks, tabs and line breaks are skipped everywhere, even between digits, so "
// 1 2 3" is 123. The first character that cannot continue the number ends it, so "12abc" gives 12
// and "1.2.3" gives 1.2. A sign is taken only at the very start.
double val(const QString& text) {
    QString plain;
    bool seenPoint = false, seenDigit = false, seenExp = false;
    int i = 0;
    const int n = text.size();
    auto skipBlanks = [&] {
        while (i < n && (isBlank(text[i]) || text[i] == u'\n' || text[i] == u'\r')) ++i;
    };
    skipBlanks();
    if (i < n && (text[i] == u'+' || text[i] == u'-')) plain.append(text[i++]);
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (isBlank(c) || c == u'\n' || c == u'\r') continue;
        if (c.isDigit()) {
            plain.append(c);
            seenDigit = true;
        } else if (c == u'.' && !seenPoint && !seenExp) {
            plain.append(c);
            seenPoint = true;
        } else if ((c == u'e' || c == u'E' || c == u'd' || c == u'D') && seenDigit && !seenExp) {
            // An exponent only when digits follow it.
            int j = i + 1;
            while (j < n && isBlank(text[j])) ++j;
            if (j < n && (text[j] == u'+' || text[j] == u'-')) ++j;
            while (j < n && isBlank(text[j])) ++j;
            // D and E both mark an exponent, but only when a digit follows past blanks and one
            // sign: "1D3" is 1000, while "12e" and "12e+" stay 12.
            if (j >= n || !text[j].isDigit()) break;
            plain.append(u'e');
            seenExp = true;
            ++i;
            while (i < n && isBlank(text[i])) ++i;
            // The sign goes into plain; otherwise i steps back so that the loop's ++i lands on the
            // first exponent digit.
            if (text[i] == u'+' || text[i] == u'-') plain.append(text[i]);
            else --i;
        } else {
            break;
        }
    }
    // A text with no digit gives 0, and so does an overflow to infinity below.
    if (!seenDigit) return 0.0;
    const QByteArray bytes = plain.toLatin1();
    const double value = std::strtod(bytes.constData(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

QString generalNumber(double x) {
    // NaN and zero are written directly; -0 compares equal to 0, so it is written "0" as well.
    if (std::isnan(x)) return QStringLiteral("NaN");
    if (x == 0) return QStringLiteral("0");
    char buffer[64];
    // %.15G gives at most 15 significant digits with trailing zeros dropped, and switches to
    // exponent form below 1E-04 or from 1E+15; 0.1 + 0.2 gives "0.3", and 1.5 gives "1,5" under
    // Romanian once the period is replaced below.
    std::snprintf(buffer, sizeof buffer, "%.15G", x);
    QString text = QString::fromLatin1(buffer);
    // Basic writes 1E+15 and 1E-05 with at least two exponent digits, as C does.
    const QString point = locale().decimalPoint();
    text.replace(u'.', point);
    return text;
}

// The texts are ASCII, without diacritics; any number not listed, negative ones included, falls to
// the default, so 11 gives "Eroare 11".
QString descriereEroare(int number) {
    switch (number) {
    case 5: return QStringLiteral("Apel de procedura sau argument incorect");
    case 6: return QStringLiteral("Depasire de capacitate");
    case 9: return QStringLiteral("Indice in afara domeniului");
    case 52: return QStringLiteral("Nume sau numar de fisier gresit");
    case 53: return QStringLiteral("Fisierul nu a fost gasit");
    case 57: return QStringLiteral("Eroare de intrare/iesire a dispozitivului");
    case 59: return QStringLiteral("Lungime de inregistrare gresita");
    case 62: return QStringLiteral("Citire dincolo de sfarsitul fisierului");
    case 75: return QStringLiteral("Eroare de acces la cale sau fisier");
    default: return QStringLiteral("Eroare ") + QString::number(number);
    }
}

}  // namespace Basic
