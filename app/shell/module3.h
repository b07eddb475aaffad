#pragma once
// Shared text and date routines: a text replacement, the date separator of
// the user's locale, and a date written for a Jet date literal.
#include <QDate>
#include <QString>
#include <QVariant>

namespace Module3 {

// Text with every occurrence of Find replaced by Repl, scanning left to right
// and never searching inserted text again; an empty Find gives an empty text.
// Letters are compared with regard to case.
QString InlocuireSir(const QString& Text, const QString& Find, const QString& Repl);

// Sets SeparatorData from the locale's short date of 6 August 2000.
void CitireSeparatorData();
// The separator a formatted date shows: its first character that is no
// digit; "." when it holds digits only; `previous` when it is empty.
QString SeparatorDinData(const QString& formatted, const QString& previous);

// A date as month/day/year without leading zeros ("3/5/2007"), for a literal
// between "#" characters; an empty text when D is no date (null, empty, or a
// text that does not read as a date in the user's locale). A time is ignored.
QString DataSQL(const QVariant& D);
QString DataSQL(const QDate& D);
QString DataSQL(const QString& D);
inline QString DataSQL(const char* D) { return DataSQL(QString::fromUtf8(D)); }

}  // namespace Module3
