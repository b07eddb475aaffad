// The functions of the Jet dialect that SQLite lacks, registered on every
// connection, and the program's comparison of texts as the TARVEX collation.
// None takes the name of one of SQLite's own: an index any tool makes may
// hold a built-in function or collation, and the program must compute it as
// every other SQLite program does. The Jet functions whose names SQLite uses
// for functions of its own (Round, Format, IIf, Like) go by names of their
// own that the translator writes (jet_round, jet_format, jet_iif, MATCH).
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dao/connection.h"
#include "platform/runtime/basic.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/textorder.h"

namespace dao {

namespace {

QString argText(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

void resultText(sqlite3_context* ctx, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const QString& message) {
    const QByteArray utf8 = message.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), utf8.size());
}

const QString kInvalidCall = QStringLiteral("Invalid procedure call or argument.");
const QString kTypeMismatch = QStringLiteral("Data type mismatch in criteria expression.");

// A date value read once: its day and the seconds of its time of day. The
// day may be invalid (a day number beyond the calendar).
struct Moment {
    QDate date;
    int secs = 0;
};

// A day number counted from 30 December 1899, as the engine kept dates.
Moment fromSerial(double serial) {
    const double days = std::floor(serial);
    const QDate d = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
    const int secs = static_cast<int>(std::lround((serial - days) * 86400.0));
    return {d, std::min(secs, 86399)};
}

// A text: the stored form ("YYYY-MM-DD[ HH:MM:SS]"), read without a detour
// through other types, or a date in the user's locale; nothing otherwise.
std::optional<Moment> fromText(const char* p, int len) {
    StoredParts s;
    if (parseStoredDate(p, len, s))
        return Moment{QDate(s.year, s.month, s.day), s.hour * 3600 + s.minute * 60 + s.second};
    const auto dt = Basic::readDateTime(QString::fromUtf8(p, len));
    if (!dt) return std::nullopt;
    return Moment{dt->date(), dt->time().msecsSinceStartOfDay() / 1000};
}

// A date argument: stored text, a text that reads as a date in the user's
// locale, or a day number.
std::optional<Moment> argMoment(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return fromSerial(sqlite3_value_double(v));
    default:
        return fromText(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

QDateTime dateTimeOf(const Moment& m) { return QDateTime(m.date, QTime(0, 0).addSecs(m.secs)); }

bool hasTime(const QDateTime& dt) { return dt.time() != QTime(0, 0); }

// A result date in its stored form; an error beyond the years the engine keeps.
void resultMoment(sqlite3_context* ctx, const QDate& d, int secs) {
    if (!d.isValid() || d.year() < 100 || d.year() > 9999) {
        resultError(ctx, kInvalidCall);
        return;
    }
    char text[20];
    sqlite3_result_text(ctx, text, writeStoredDate(text, d, secs), SQLITE_TRANSIENT);
}

void resultDateTime(sqlite3_context* ctx, const QDateTime& dt) {
    if (!dt.isValid()) {
        resultError(ctx, kInvalidCall);
        return;
    }
    resultMoment(ctx, dt.date(), dt.time().msecsSinceStartOfDay() / 1000);
}

// The interval argument of dateadd, datediff and datepart, its blanks
// trimmed and its letters lowered, held without an allocation.
struct Interval {
    char text[8] = {};
    bool is(const char* other) const { return std::strcmp(text, other) == 0; }
};
Interval argInterval(sqlite3_value* v) {
    Interval out;
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    int len = sqlite3_value_bytes(v);
    while (len > 0 && std::isspace(static_cast<unsigned char>(*p))) ++p, --len;
    while (len > 0 && std::isspace(static_cast<unsigned char>(p[len - 1]))) --len;
    if (len <= 0 || len >= static_cast<int>(sizeof out.text)) {
        std::strcpy(out.text, "?");  // no interval the functions know
        return out;
    }
    for (int i = 0; i < len; ++i) out.text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
    return out;
}

bool truthy(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return false;
    case SQLITE_INTEGER:
        return sqlite3_value_int64(v) != 0;
    case SQLITE_FLOAT:
        return sqlite3_value_double(v) != 0.0;
    default: {
        const auto n = Basic::readNumber(argText(v));
        return n && *n != 0.0;
    }
    }
}

std::optional<double> argNumber(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    default:
        return Basic::readNumber(argText(v));
    }
}

void resultNumber(sqlite3_context* ctx, double x) {
    if (std::floor(x) == x && std::fabs(x) < 9.0e15)
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(x));
    else
        sqlite3_result_double(ctx, x);
}

#define JET_FN(name) void name(sqlite3_context* ctx, int argc, sqlite3_value** argv)

template <int Part>
JET_FN(datePartOf) {
    (void)argc;
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        // The stored form, read straight from its digits.
        StoredParts s;
        if (parseStoredDate(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]),
                            s)) {
            const int parts[] = {s.year, s.month, s.day, s.hour, s.minute, s.second};
            return sqlite3_result_int(ctx, parts[Part]);
        }
    }
    const auto m = argMoment(argv[0]);
    if (!m) return sqlite3_result_null(ctx);
    int value = 0;
    switch (Part) {
    case 0: value = m->date.year(); break;
    case 1: value = m->date.month(); break;
    case 2: value = m->date.day(); break;
    case 3: value = m->secs / 3600; break;
    case 4: value = m->secs / 60 % 60; break;
    default: value = m->secs % 60; break;
    }
    sqlite3_result_int(ctx, value);
}

JET_FN(weekdayFn) {
    const auto m = argMoment(argv[0]);
    if (!m) return sqlite3_result_null(ctx);
    const int first = argc > 1 && !isNull(argv[1]) ? sqlite3_value_int(argv[1]) : Basic::vbSunday;
    sqlite3_result_int(ctx, Basic::weekday(m->date, first < 1 || first > 7 ? 1 : first));
}

// DateAdd(interval, n, date): months clamp to the end of a shorter month.
JET_FN(dateAddFn) {
    (void)argc;
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) return sqlite3_result_null(ctx);
    const Interval interval = argInterval(argv[0]);
    const auto count = argNumber(argv[1]);
    const auto m = argMoment(argv[2]);
    if (!count || !m) return resultError(ctx, kTypeMismatch);
    if (interval.is("h") || interval.is("n") || interval.is("s")) {
        const auto k = Basic::roundToInteger(*count);
        if (std::llabs(k) > 4000000) return resultError(ctx, kInvalidCall);
        const qint64 unit = interval.is("h") ? 3600 : (interval.is("n") ? 60 : 1);
        return resultDateTime(ctx, dateTimeOf(*m).addSecs(k * unit));
    }
    try {
        if (interval.is("m")) return resultMoment(ctx, jetAddMonths(m->date, *count), m->secs);
        const auto k = Basic::roundToInteger(*count);
        if (std::llabs(k) > 4000000) return resultError(ctx, kInvalidCall);
        const QDate d = Basic::dateAdd(QString::fromLatin1(interval.text), static_cast<int>(k), m->date);
        resultMoment(ctx, d, m->secs);
    } catch (const Error& e) {
        resultError(ctx, e.detail());
    }
}

JET_FN(dateDiffFn) {
    (void)argc;
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) return sqlite3_result_null(ctx);
    const Interval interval = argInterval(argv[0]);
    const auto ma = argMoment(argv[1]);
    const auto mb = argMoment(argv[2]);
    if (!ma || !mb) return resultError(ctx, kTypeMismatch);
    const QDateTime a = dateTimeOf(*ma), b = dateTimeOf(*mb);
    const qint64 secs = a.secsTo(b);
    if (interval.is("h")) return sqlite3_result_int64(ctx, secs / 3600);
    if (interval.is("n")) return sqlite3_result_int64(ctx, secs / 60);
    if (interval.is("s")) return sqlite3_result_int64(ctx, secs);
    const QString unit = interval.is("y") || interval.is("w") ? QStringLiteral("d") : QString::fromLatin1(interval.text);
    sqlite3_result_int64(ctx, Basic::dateDiff(unit, a.date(), b.date()));
}

JET_FN(datePartFn) {
    (void)argc;
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const Interval interval = argInterval(argv[0]);
    const auto m = argMoment(argv[1]);
    if (!m) return resultError(ctx, kTypeMismatch);
    const QDate d = m->date;
    int v = 0;
    if (interval.is("yyyy")) v = d.year();
    else if (interval.is("q")) v = (d.month() - 1) / 3 + 1;
    else if (interval.is("m")) v = d.month();
    else if (interval.is("y")) v = d.dayOfYear();
    else if (interval.is("d")) v = d.day();
    else if (interval.is("w")) v = Basic::weekday(d);
    else if (interval.is("ww")) v = (d.dayOfYear() + QDate(d.year(), 1, 1).dayOfWeek() % 7 - 1) / 7 + 1;
    else if (interval.is("h")) v = m->secs / 3600;
    else if (interval.is("n")) v = m->secs / 60 % 60;
    else if (interval.is("s")) v = m->secs % 60;
    else return resultError(ctx, kInvalidCall);
    sqlite3_result_int(ctx, v);
}

JET_FN(dateSerialFn) {
    (void)argc;
    for (int i = 0; i < 3; ++i)
        if (isNull(argv[i])) return sqlite3_result_null(ctx);
    const QDate d = Basic::dateSerial(sqlite3_value_int(argv[0]), sqlite3_value_int(argv[1]),
                                      sqlite3_value_int(argv[2]));
    resultDateTime(ctx, QDateTime(d, QTime(0, 0)));
}

// CDate / DateValue: the value as stored date text.
JET_FN(dateValueFn) {
    (void)argc;
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const auto m = argMoment(argv[0]);
    if (!m) return resultError(ctx, kTypeMismatch);
    resultMoment(ctx, m->date, m->secs);
}

JET_FN(todayFn) {
    (void)argc, (void)argv;
    resultText(ctx, storedDate(Clock::today()));
}

JET_FN(nowFn) {
    (void)argc, (void)argv;
    const QDateTime now = Clock::now();
    resultText(ctx, storedDateTime(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(),
                                                                now.time().second()))));
}

JET_FN(timeFn) {
    (void)argc, (void)argv;
    resultText(ctx, Clock::now().time().toString(QStringLiteral("HH:mm:ss")));
}

JET_FN(iifFn) {
    (void)argc;
    sqlite3_result_value(ctx, truthy(argv[0]) ? argv[1] : argv[2]);
}

// a & b & c: Null as empty text, numbers as Basic writes them.
JET_FN(concatFn) {
    QString out;
    for (int i = 0; i < argc; ++i) {
        switch (sqlite3_value_type(argv[i])) {
        case SQLITE_NULL: break;
        case SQLITE_INTEGER: out += QString::number(sqlite3_value_int64(argv[i])); break;
        case SQLITE_FLOAT: out += Basic::generalNumber(sqlite3_value_double(argv[i])); break;
        default: out += argText(argv[i]); break;
        }
    }
    resultText(ctx, out);
}

JET_FN(nzFn) {
    if (!isNull(argv[0])) return sqlite3_result_value(ctx, argv[0]);
    if (argc > 1) return sqlite3_result_value(ctx, argv[1]);
    sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

JET_FN(isNullFn) {
    (void)argc;
    sqlite3_result_int(ctx, isNull(argv[0]) ? -1 : 0);
}

JET_FN(lenFn) {
    (void)argc;
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, static_cast<int>(argText(argv[0]).size()));
}

JET_FN(leftFn) {
    (void)argc;
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const int k = sqlite3_value_int(argv[1]);
    if (k < 0) return resultError(ctx, QStringLiteral("Invalid procedure call or argument."));
    resultText(ctx, argText(argv[0]).left(k));
}

JET_FN(rightFn) {
    (void)argc;
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const int k = sqlite3_value_int(argv[1]);
    if (k < 0) return resultError(ctx, QStringLiteral("Invalid procedure call or argument."));
    resultText(ctx, argText(argv[0]).right(k));
}

JET_FN(midFn) {
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const int start = sqlite3_value_int(argv[1]);
    if (start < 1) return resultError(ctx, QStringLiteral("Invalid procedure call or argument."));
    const QString s = argText(argv[0]);
    if (argc > 2 && !isNull(argv[2])) {
        const int k = sqlite3_value_int(argv[2]);
        if (k < 0) return resultError(ctx, QStringLiteral("Invalid procedure call or argument."));
        return resultText(ctx, s.mid(start - 1, k));
    }
    resultText(ctx, s.mid(start - 1));
}

JET_FN(ucaseFn) {
    (void)argc;
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).toUpper());
}

JET_FN(lcaseFn) {
    (void)argc;
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).toLower());
}

JET_FN(cstrFn) {
    (void)argc;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return resultText(ctx, Basic::generalNumber(sqlite3_value_double(argv[0])));
    default: return resultText(ctx, argText(argv[0]));
    }
}

// CLng / CInt: whole numbers, halves to the even neighbour.
JET_FN(clngFn) {
    (void)argc;
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const auto x = argNumber(argv[0]);
    if (!x) return resultError(ctx, QStringLiteral("Data type mismatch in criteria expression."));
    sqlite3_result_int64(ctx, Basic::roundToInteger(*x));
}

JET_FN(cdblFn) {
    (void)argc;
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const auto x = argNumber(argv[0]);
    if (!x) return resultError(ctx, QStringLiteral("Data type mismatch in criteria expression."));
    sqlite3_result_double(ctx, *x);
}

JET_FN(valFn) {
    (void)argc;
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return resultNumber(ctx, sqlite3_value_double(argv[0]));
    resultNumber(ctx, Basic::val(argText(argv[0])));
}

JET_FN(intFn) {
    (void)argc;
    const auto x = argNumber(argv[0]);
    if (!x) return sqlite3_result_null(ctx);
    resultNumber(ctx, std::floor(*x));
}

JET_FN(fixFn) {
    (void)argc;
    const auto x = argNumber(argv[0]);
    if (!x) return sqlite3_result_null(ctx);
    resultNumber(ctx, std::trunc(*x));
}

JET_FN(sgnFn) {
    (void)argc;
    const auto x = argNumber(argv[0]);
    if (!x) return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, *x > 0 ? 1 : (*x < 0 ? -1 : 0));
}

// Round(x[, digits]): halves to the even neighbour, as the engine rounded.
JET_FN(roundFn) {
    const auto x = argNumber(argv[0]);
    if (!x) return sqlite3_result_null(ctx);
    const int digits = argc > 1 && !isNull(argv[1]) ? sqlite3_value_int(argv[1]) : 0;
    const double r = Basic::round(*x, digits);
    if (digits <= 0 && sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
        return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(r));
    sqlite3_result_double(ctx, r);
}

// Format(value, pattern) for the patterns a query may use: Basic date
// patterns (d, dd, m, mm, mmm, mmmm, yy, yyyy, h, hh, n, nn, s, ss), the named
// formats "Short Date", "Long Date", "General Date", and number patterns
// made of 0, #, a decimal point and a thousands comma.
QString formatDate(const QDateTime& dt, const QString& pattern) {
    const QLocale loc = Basic::locale();
    const QString p = pattern.trimmed().toLower();
    if (p.isEmpty() || p == u"general date")
        return hasTime(dt) ? loc.toString(dt, QLocale::ShortFormat) : Basic::shortDate(dt.date());
    if (p == u"short date") return Basic::shortDate(dt.date());
    if (p == u"long date") return loc.toString(dt.date(), QLocale::LongFormat);
    if (p == u"short time") return dt.time().toString(QStringLiteral("HH:mm"));
    if (p == u"long time") return dt.time().toString(QStringLiteral("HH:mm:ss"));
    QString out;
    int i = 0;
    const int n = pattern.size();
    bool afterHour = false;
    while (i < n) {
        const QChar c = pattern[i].toLower();
        int run = 1;
        while (i + run < n && pattern[i + run].toLower() == c) ++run;
        if (c == u'd') {
            if (run == 1) out += QString::number(dt.date().day());
            else if (run == 2) out += QStringLiteral("%1").arg(dt.date().day(), 2, 10, QChar(u'0'));
            else if (run == 3) out += loc.dayName(dt.date().dayOfWeek(), QLocale::ShortFormat);
            else out += loc.dayName(dt.date().dayOfWeek(), QLocale::LongFormat);
        } else if (c == u'm' && afterHour && run <= 2) {
            out += run == 1 ? QString::number(dt.time().minute())
                            : QStringLiteral("%1").arg(dt.time().minute(), 2, 10, QChar(u'0'));
        } else if (c == u'm') {
            if (run == 1) out += QString::number(dt.date().month());
            else if (run == 2) out += QStringLiteral("%1").arg(dt.date().month(), 2, 10, QChar(u'0'));
            else if (run == 3) out += loc.monthName(dt.date().month(), QLocale::ShortFormat);
            else out += loc.monthName(dt.date().month(), QLocale::LongFormat);
        } else if (c == u'y') {
            if (run <= 2) out += QStringLiteral("%1").arg(dt.date().year() % 100, 2, 10, QChar(u'0'));
            else out += QString::number(dt.date().year());
        } else if (c == u'h') {
            out += run == 1 ? QString::number(dt.time().hour())
                            : QStringLiteral("%1").arg(dt.time().hour(), 2, 10, QChar(u'0'));
        } else if (c == u'n') {
            out += run == 1 ? QString::number(dt.time().minute())
                            : QStringLiteral("%1").arg(dt.time().minute(), 2, 10, QChar(u'0'));
        } else if (c == u's') {
            out += run == 1 ? QString::number(dt.time().second())
                            : QStringLiteral("%1").arg(dt.time().second(), 2, 10, QChar(u'0'));
        } else if (c == u'/') {
            // The date separator of the locale, as Basic wrote it.
            const QString sd = Basic::shortDate(QDate(2000, 8, 6));
            QChar sep = u'.';
            for (QChar ch : sd)
                if (!ch.isDigit()) {
                    sep = ch;
                    break;
                }
            out += QString(run, sep);
        } else {
            out += pattern.mid(i, run);
        }
        afterHour = (c == u'h') || (afterHour && !c.isLetter());
        i += run;
    }
    return out;
}

QString formatNumber(double x, const QString& pattern) {
    const QLocale loc = Basic::locale();
    const QString p = pattern.trimmed().toLower();
    if (p.isEmpty() || p == u"general number") return Basic::generalNumber(x);
    if (p == u"fixed") return loc.toString(x, 'f', 2).remove(loc.groupSeparator());
    if (p == u"standard") return loc.toString(x, 'f', 2);
    if (p == u"percent") return loc.toString(x * 100.0, 'f', 2) + u'%';
    const int point = pattern.indexOf(u'.');
    int decimals = 0;
    if (point >= 0)
        for (int i = point + 1; i < pattern.size() && (pattern[i] == u'0' || pattern[i] == u'#'); ++i)
            ++decimals;
    const bool groups = pattern.left(point < 0 ? pattern.size() : point).contains(u',');
    QString s = loc.toString(Basic::round(x, decimals), 'f', decimals);
    if (!groups) s.remove(loc.groupSeparator());
    return s;
}

JET_FN(formatFn) {
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const QString pattern = argc > 1 && !isNull(argv[1]) ? argText(argv[1]) : QString();
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return resultText(ctx, formatNumber(sqlite3_value_double(argv[0]), pattern));
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QVariant stored = storedDateValue(p, sqlite3_value_bytes(argv[0]));
    if (stored.isValid()) {
        const QDateTime dt = stored.typeId() == QMetaType::QDate ? QDateTime(stored.toDate(), QTime(0, 0))
                                                                   : stored.toDateTime();
        return resultText(ctx, formatDate(dt, pattern));
    }
    const QString text = argText(argv[0]);
    if (const auto x = Basic::readNumber(text); x && !pattern.isEmpty())
        return resultText(ctx, formatNumber(*x, pattern));
    resultText(ctx, text);
}

// ---- Text without regard to case --------------------------------------------

// The TARVEX collation is the program's text order: ASCII text exactly as
// SQLite's own NOCASE, the Romanian letters in the alphabet.
int textOrderCollation(void*, int la, const void* a, int lb, const void* b) {
    return TextOrder::compare(std::string_view(static_cast<const char*>(a), static_cast<size_t>(la)),
                              std::string_view(static_cast<const char*>(b), static_cast<size_t>(lb)));
}

// Jet's LIKE pattern, read once: * (or %) any run, ? any one letter, # one
// digit 0 to 9, [abc], [a-z] and [!abc] one letter of (or not of) a list,
// the escape letter before a letter that stands for itself; letters as the
// program's comparison takes them (case folded where it folds it, Ș = Ş).
// Pattern and text are read a letter (a code point) at a time as the
// comparison reads them, so "?" takes one letter beyond the basic plane and a
// byte of no UTF-8 is a letter of its own. Every element but a run of stars
// stands for exactly one letter of the text.
class LikePattern {
public:
    LikePattern(std::string_view pattern, std::optional<char32_t> escape) : pattern_(pattern), escape_(escape) {
        TextOrder::Utf8Letters reader(pattern);
        while (!reader.done()) letters_.push_back(reader.next());
        const size_t n = letters_.size();
        for (size_t pi = 0; pi < n;) {
            const char32_t p = letters_[pi];
            if (escape && p == *escape && pi + 1 < n) {
                elements_.push_back({Kind::Letter, letters_[pi + 1], 0, 0, false});
                pi += 2;
            } else if (p == U'*' || p == U'%') {
                while (pi < n && (letters_[pi] == U'*' || letters_[pi] == U'%')) ++pi;
                elements_.push_back({Kind::Stars, 0, 0, 0, false});
            } else if (p == U'?') {
                elements_.push_back({Kind::Any, 0, 0, 0, false});
                ++pi;
            } else if (p == U'#') {
                elements_.push_back({Kind::Digit, 0, 0, 0, false});
                ++pi;
            } else if (p == U'[') {
                const size_t close = letters_.find(U']', pi + 1);
                if (close == std::u32string::npos) {
                    // The engine refuses such a pattern: it matches no text.
                    elements_.push_back({Kind::Nothing, 0, 0, 0, false});
                    break;
                }
                size_t from = pi + 1;
                const bool negate = from < close && letters_[from] == U'!';
                if (negate) ++from;
                elements_.push_back({Kind::List, 0, from, close, negate});
                pi = close + 1;
            } else {
                elements_.push_back({Kind::Letter, p, 0, 0, false});
                ++pi;
            }
        }
    }

    bool sameAs(std::string_view pattern, std::optional<char32_t> escape) const {
        return escape == escape_ && pattern == pattern_;
    }

    // Greedy, with one point to go back to: the last run of stars met takes
    // one more letter of the text and the elements after it start again.
    // As every other element takes exactly one letter, an earlier run never
    // needs to take back what it took, so the work is at most the text's
    // length times the pattern's, however many stars it holds.
    bool matches(std::string_view text) const {
        const size_t m = elements_.size();
        TextOrder::Utf8Letters t(text);
        size_t e = 0;
        size_t afterStars = 0;
        bool starsMet = false;
        size_t resumeAt = 0;  // where the last run of stars stopped taking letters
        while (!t.done()) {
            if (e < m && elements_[e].kind == Kind::Stars) {
                afterStars = ++e;
                starsMet = true;
                resumeAt = t.position();
                continue;
            }
            if (e < m && takes(elements_[e], t.next())) {
                ++e;
                continue;
            }
            if (!starsMet) return false;
            e = afterStars;
            t.seek(resumeAt);
            t.next();
            resumeAt = t.position();
        }
        while (e < m && elements_[e].kind == Kind::Stars) ++e;
        return e == m;
    }

private:
    enum class Kind { Letter, Stars, Any, Digit, List, Nothing };
    struct Element {
        Kind kind;
        char32_t letter;    // Letter
        size_t from, to;    // List: its letters, letters_[from, to)
        bool negate;        // List: [!...]
    };

    // One letter against another as the comparison takes them: case folded
    // (where the comparison folds it), a comma-below letter as its cedilla
    // form (Ș = Ş = ş).
    static bool sameLetter(char32_t a, char32_t b) { return a == b || TextOrder::compareChars(a, b) == 0; }

    bool takes(const Element& el, char32_t t) const {
        switch (el.kind) {
        case Kind::Letter: return sameLetter(el.letter, t);
        case Kind::Any: return true;
        case Kind::Digit: return t >= U'0' && t <= U'9';
        case Kind::List: {
            bool found = false;
            for (size_t k = el.from; k < el.to; ++k) {
                if (k + 2 < el.to && letters_[k + 1] == U'-') {
                    // A range runs in the alphabet: [a-c] holds ă and â.
                    if (TextOrder::compareChars(letters_[k], t) <= 0 && TextOrder::compareChars(t, letters_[k + 2]) <= 0)
                        found = true;
                    k += 2;
                } else if (sameLetter(letters_[k], t)) {
                    found = true;
                }
            }
            return found != el.negate;
        }
        case Kind::Stars:
        case Kind::Nothing: return false;
        }
        return false;
    }

    std::string pattern_;
    std::optional<char32_t> escape_;
    std::u32string letters_;
    std::vector<Element> elements_;
};

void deletePattern(void* p) { delete static_cast<LikePattern*>(p); }

// A text argument as the engine's UTF-8 bytes (a blob as its bytes).
std::string_view argBytes(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

// Jet's LIKE, which the translator writes as SQLite's MATCH operator: SQLite
// calls match(pattern, text[, escape]) for "text MATCH pattern". A pattern
// that stays the same from row to row is read once per statement.
JET_FN(likeFn) {
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    std::optional<char32_t> escape;
    if (argc > 2 && !isNull(argv[2])) {
        TextOrder::Utf8Letters e(argBytes(argv[2]));
        if (!e.done()) escape = e.next();
        if (!escape || !e.done())
            return resultError(ctx, QStringLiteral("ESCAPE expression must be a single character"));
    }
    const std::string_view pattern = argBytes(argv[0]);
    auto* kept = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!kept || !kept->sameAs(pattern, escape)) {
        kept = new LikePattern(pattern, escape);
        // SQLite owns it from here (and frees it at once when it cannot keep it).
        sqlite3_set_auxdata(ctx, 0, kept, deletePattern);
        kept = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!kept) {
            const LikePattern once(pattern, escape);
            return sqlite3_result_int(ctx, once.matches(argBytes(argv[1])) ? 1 : 0);
        }
    }
    sqlite3_result_int(ctx, kept->matches(argBytes(argv[1])) ? 1 : 0);
}

struct FunctionDef {
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
};

}  // namespace

std::optional<QDate> jetDate(const QVariant& value) {
    if (value.isNull() || !value.isValid()) return std::nullopt;
    std::optional<Moment> m;
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        return value.toDateTime().date();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        m = fromSerial(value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        m = fromText(b.constData(), static_cast<int>(b.size()));
        break;
    }
    default: {
        const QByteArray utf8 = value.toString().toUtf8();
        m = fromText(utf8.constData(), static_cast<int>(utf8.size()));
        break;
    }
    }
    if (!m) return std::nullopt;
    return m->date;
}

QDate jetAddMonths(const QDate& day, double n) {
    const int64_t k = Basic::roundToInteger(n);
    if (std::llabs(k) > 4000000) throw Error(kInvalidCall);
    const QDate d = Basic::addMonths(day, static_cast<int>(k));
    if (!d.isValid() || d.year() < 100 || d.year() > 9999) throw Error(kInvalidCall);
    return d;
}

std::optional<QDate> jetAddMonths(const QVariant& n, const QVariant& value) {
    if (n.isNull() || !n.isValid() || value.isNull() || !value.isValid()) return std::nullopt;
    const auto count = Basic::toNumber(n);
    const auto day = jetDate(value);
    if (!count || !day) throw Error(kTypeMismatch);
    return jetAddMonths(*day, *count);
}

int compareNoCase(const QString& a, const QString& b) {
    const int c = TextOrder::compare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool jetEquals(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    const auto isText = [](const QVariant& v) { return v.typeId() == QMetaType::QString; };
    if (isText(a) && isText(b)) return compareNoCase(a.toString(), b.toString()) == 0;
    const auto isDateish = [](const QVariant& v) {
        return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
    };
    if (isDateish(a) || isDateish(b)) {
        const auto da = Basic::toDate(a), db = Basic::toDate(b);
        if (!da || !db) return false;
        const QDateTime ta = a.typeId() == QMetaType::QDateTime ? a.toDateTime() : QDateTime(*da, QTime(0, 0));
        const QDateTime tb = b.typeId() == QMetaType::QDateTime ? b.toDateTime() : QDateTime(*db, QTime(0, 0));
        return ta == tb;
    }
    const auto na = Basic::toNumber(a), nb = Basic::toNumber(b);
    if (na && nb) return *na == *nb;
    return compareNoCase(a.toString(), b.toString()) == 0;
}

void registerJetFunctions(sqlite3* db) {
    static const FunctionDef defs[] = {
        {"year", 1, datePartOf<0>, true},
        {"month", 1, datePartOf<1>, true},
        {"day", 1, datePartOf<2>, true},
        {"hour", 1, datePartOf<3>, true},
        {"minute", 1, datePartOf<4>, true},
        {"second", 1, datePartOf<5>, true},
        {"weekday", 1, weekdayFn, true},
        {"weekday", 2, weekdayFn, true},
        {"dateadd", 3, dateAddFn, true},
        {"datediff", 3, dateDiffFn, true},
        {"datepart", 2, datePartFn, true},
        {"dateserial", 3, dateSerialFn, true},
        {"datevalue", 1, dateValueFn, false},
        {"cdate", 1, dateValueFn, false},
        {"date", 0, todayFn, false},
        {"now", 0, nowFn, false},
        {"time", 0, timeFn, false},
        {"jet_iif", 3, iifFn, true},
        {"jet_concat", -1, concatFn, true},
        {"nz", 1, nzFn, true},
        {"nz", 2, nzFn, true},
        {"jet_isnull", 1, isNullFn, true},
        {"len", 1, lenFn, true},
        {"jet_left", 2, leftFn, true},
        {"jet_right", 2, rightFn, true},
        {"mid", 2, midFn, true},
        {"mid", 3, midFn, true},
        {"ucase", 1, ucaseFn, true},
        {"lcase", 1, lcaseFn, true},
        {"cstr", 1, cstrFn, false},
        {"clng", 1, clngFn, false},
        {"cint", 1, clngFn, false},
        {"cdbl", 1, cdblFn, false},
        {"csng", 1, cdblFn, false},
        {"val", 1, valFn, true},
        {"int", 1, intFn, false},
        {"fix", 1, fixFn, false},
        {"sgn", 1, sgnFn, false},
        {"jet_round", 1, roundFn, false},
        {"jet_round", 2, roundFn, false},
        {"jet_format", 1, formatFn, false},
        {"jet_format", 2, formatFn, false},
        {"match", 2, likeFn, true},
        {"match", 3, likeFn, true},
    };
    for (const auto& d : defs) {
        const int flags = SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, d.name, d.args, flags, nullptr, d.fn, nullptr, nullptr, nullptr);
    }
    sqlite3_create_collation_v2(db, kTextOrderCollation, SQLITE_UTF8, nullptr, textOrderCollation, nullptr);
}

}  // namespace dao
