/*
 * Implements the text and date helpers; CitireSeparatorData writes the shared SeparatorData
 * variable, and the text and QVariant date overloads both read a QDate and hand it to the QDate
 * overload.
 */
#include "shell/module3.h"

#include "platform/runtime/basic.h"
#include "shell/globals.h"

namespace Module3 {

QString InlocuireSir(const QString& Text, const QString& Find, const QString& Repl) {
    // An empty Find would match at the same position again and again without advancing, so it
    // returns before the loop.
    if (Find.isEmpty()) return QString();
    QString result;
    result.reserve(Text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = Text.indexOf(Find, from, Qt::CaseSensitive);
        if (at < 0) break;
        result.append(QStringView(Text).mid(from, at - from));
        result.append(Repl);
        from = at + Find.size();
    }
    result.append(QStringView(Text).mid(from));
    return result;
}

QString SeparatorDinData(const QString& formatted, const QString& previous) {
    if (formatted.isEmpty()) return previous;
    for (QChar c : formatted) {
        // The first non-digit is the separator: a locale writing "06.08.2000" gives ".", one
        // writing "2000-08-06" gives "-".
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return QString(c);
    }
    return QStringLiteral(".");
}

void CitireSeparatorData() {
    const QString formatted = Basic::locale().toString(QDate(2000, 8, 6), QLocale::ShortFormat);
    SeparatorData = SeparatorDinData(formatted, SeparatorData);
}

QString DataSQL(const QDate& D) {
    if (!D.isValid()) return QString();
    return QStringLiteral("%1/%2/%3").arg(D.month()).arg(D.day()).arg(D.year());
}

QString DataSQL(const QString& D) {
    const auto d = Basic::readDate(D);
    return d ? DataSQL(*d) : QString();
}

QString DataSQL(const QVariant& D) {
    const auto d = Basic::toDate(D);
    return d ? DataSQL(*d) : QString();
}

}  // namespace Module3
