#pragma once
// Text files that the program keeps in fixed byte layouts (the .cfg files,
// format.cfg, saved selections, plan labels, forecasts, exports) are
// Windows-1250, as they were on the system's first platform. Inside the
// program text is Unicode; these routines are the only crossing.
//
// A settings file the laboratory edits by hand may come from any editor: a
// Linux editor writes UTF-8. Such a file is read as UTF-8 when its bytes are
// well-formed UTF-8 (plain ASCII reads the same either way), otherwise as
// Windows-1250; the program still writes Windows-1250.
#include <QByteArray>
#include <QString>

namespace Ansi {
// Unicode to Windows-1250; a character with no Windows-1250 form becomes '?'.
QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);
// Whether `bytes` are well-formed UTF-8 throughout: no stray continuation
// byte, no sequence cut short, no overlong form, no surrogate, nothing past
// U+10FFFF. Windows-1250 text with a letter beyond ASCII almost never is.
bool wellFormedUtf8(const QByteArray& bytes);
// The Romanian comma-below letters Ș ș Ț ț written as their cedilla forms
// Ş ş Ţ ţ, the only forms Windows-1250 has: a name typed on a Romanian
// keyboard and the same name read back from a file are one name once both
// go through here. Every other character is left as it is.
QChar cedila(QChar c);
QString cedila(const QString& text);
// Encodes `text` into exactly `width` bytes: cut when longer, filled with
// blanks when shorter (the fixed-length strings of record files).
QByteArray fixed(const QString& text, int width);
}  // namespace Ansi
