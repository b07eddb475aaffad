#pragma once
// The current-instrument pane TabelAparat: its two layouts and its fills.
// A record of many fields (an instrument, a row of the query register) takes
// 10 rows by 8 columns: field i has its name at row i mod 10, column
// 2*(i div 10), and its value one column to the right (at most 40 fields).
// A lookup record takes 2 columns and one row per field. Name columns are
// light yellow (&HC0FFFF); value columns are centred and silver (&HC0C0C0).
// Every document reads the current instrument from these cells.
#include <QString>
#include <QStringList>

#include <cstdint>

class FlexGrid;

namespace dao {
class Database;
}

namespace panou {

constexpr int RanduriAparat = 10;
constexpr int ColoaneAparat = 8;
constexpr int CampuriMaxime = 40;

// The cell of field i's name (its value is one column to the right).
inline int randCamp(int i) { return i % 10; }
inline int coloanaCamp(int i) { return 2 * (i / 10); }

// Empties the pane to 1 by 1, then sets it to rows x cols with the colours
// and alignment of the pane, so that nothing of an earlier fill survives.
void pregatire(FlexGrid& pane, int rows, int cols);
// Writes the fields' names and values in the 10 by 8 layout (fields past
// the 40th are left out); `values` may be empty (names only).
void scriereAparat(FlexGrid& pane, const QStringList& names, const QStringList& values);
// The same in the lookup layout (field i in row i).
void scriereTabel(FlexGrid& pane, const QStringList& names, const QStringList& values);

// Reads instrument `key` through Query2 (its stored text less ";" CR LF and
// " WHERE TAparate.Nr_crt=" key): the field names, and their values as text
// (empty list when no instrument has that key). Throws dao::Error.
void citireAparat(dao::Database& db, int64_t key, QStringList& names, QStringList& values);

}  // namespace panou
