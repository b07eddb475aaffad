#pragma once
// A database file copied into a new one of another text encoding, as a
// tool's dump reloaded into a new file makes it (the tests of UTF-16 files).
#include <QString>

// The database at `sursa` copied into a new file `tinta` of the text
// encoding `codare` ("UTF-16le", "UTF-16be", "UTF-8"): every table's
// statement and rows, then the indexes.
void copieInCodare(const QString& sursa, const QString& tinta, const char* codare);
