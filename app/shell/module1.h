#pragma once
// The data dictionary: for every column of the instrument table TAparate its
// name, short caption, lookup table and join alias, and the same for the 17
// instrument columns of the register grid; and the grid columns the planner
// reads. Filled once at start-up, read-only afterwards.
#include <QString>

#include <array>
#include <cstdint>

namespace Module1 {

// Indexed from 1 (entry 0 is unused and stays empty). Entry i describes the
// TAparate column at position i - 1. An empty table or alias: a plain column.
inline std::array<QString, 33> CampuriAparate;  // column names
inline std::array<QString, 33> TitluriCampuri;  // short captions
inline std::array<QString, 33> TabeleCampuri;   // lookup table ("TAparate" for entry 1), without brackets
inline std::array<QString, 33> AliasCampuri;    // join alias: the table name, "tta", "ve" or "ae"

// The register view's 17 columns, indexed from 1. Register-grid column C is
// entry C + 1 for C = 0 to 3 and entry C for C = 5 to 17; grid column 4 (the
// type's Poz_Lista) has no entry.
inline std::array<QString, 18> CampuriColoane;
inline std::array<QString, 18> TabeleColoane;
inline std::array<QString, 18> AliasColoane;

// Register-grid columns the planner reads, index 0 to 26; entries 1, 2, 4, 5,
// 7, 8 and 18 are the ones read (type, classification, department, user,
// next verification, interval, series).
inline std::array<int16_t, 27> PozitiiColoane{};

// Fills the seven dictionary arrays (start-up, after the summary).
void InitializareTabele();
// Fills PozitiiColoane (start-up, before the splash).
void InitializarePozitiiColoane();
// Empties everything again (tests).
void Golire();

}  // namespace Module1
