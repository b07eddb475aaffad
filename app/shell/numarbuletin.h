#pragma once
// The bulletin number in the database, below every window: the index the
// lookups by number go through (TBVM_Numar), the condition that finds a
// bulletin's lines by its number, and the list of the numbers. Start-up,
// the restore and repair, the search's "Existent" list and the bulletins
// all take them from here.
//
// A number is found as its text: a line whose number a tool stored as a
// blob (bytes that SQLite keeps apart from text) belongs to the bulletin its
// bytes spell, as "CAST(Numar AS TEXT)" reads it.
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

#include "platform/dao/dao.h"

namespace numarBuletin {

// The number as text, whatever a tool stored: the operand every comparison
// and sort of the number uses.
inline constexpr const char* kNumarText = "CAST(Numar AS TEXT)";

// The index the lookups by number go through, as the shipped database
// declares it and start-up makes it: TBVM_Numar on the number's key
// (dao::textKey), then the number itself in SQLite's own byte order. Any
// SQLite tool that writes, rebuilds or checks it keeps it as the program does.
QString IndexNumere();

// Whether the file has not been brought over to this version yet: its
// TBVM_Numar is missing or another one (an earlier version's).
bool DeIndexat(dao::Database& db);

// Makes TBVM_Numar the index above on a file that lacks it or holds another
// one of that name (an earlier version's, on the number under NOCASE, in the
// order of whichever program wrote it last: the engine would call the file
// damaged on the first line it deletes through it), in one transaction;
// nothing when it is there. Such a file is one this version has not brought
// over yet: an earlier version registered its own NOCASE, and so kept every
// index on a text column (a tool's, a UNIQUE one) in its own order, so the
// same transaction rebuilds every index of the file from its table (REINDEX)
// in SQLite's order, so that no update or deletion of a row fails on one.
// The indexes are rebuilt one at a time, `progres` told before each (done,
// total) and once more at the end (total, total); what it throws ends the
// work, nothing changed. True when it changed the file. Throws dao::Error
// when the file cannot take it now (read-only; another program writing past
// the busy timeout).
bool IndexareNumere(dao::Database& db, const dao::Progress& progres = {});

// The rows whose number the program's comparison takes as `numar`: a
// condition to put after WHERE, and its values. It finds them through
// TBVM_Numar (the key equal, then the number compared in the program's
// order), or by comparing every row when the key would not find every
// spelling of the number (dao::textKeyIsExact).
struct ConditieNumar {
    QString sql;
    QVariantList params;
    // The table to name after FROM (or UPDATE): TBVM, or TBVM bound to
    // TBVM_Numar.
    QString tabel = QStringLiteral("TBVM");
};
ConditieNumar NumarEgal(const QString& numar);
// The same, for a statement of its own on `db`: where the condition goes
// through TBVM_Numar and the file holds this version's index, the table is
// read through it whatever statistics a tool left in the file. Statistics
// gathered while TBVM held one bulletin say that a number finds every line,
// and SQLite would then read the whole table for each lookup.
ConditieNumar NumarEgal(dao::Database& db, const QString& numar);
// The table a statement on `db` names for a condition that holds NumarEgal's
// (`prinIndex`: one that goes through TBVM_Numar): bound to the index when
// the file holds this version's, else TBVM.
QString TabelNumere(dao::Database& db, bool prinIndex);

// The distinct bulletin numbers, as "SELECT DISTINCT Numar FROM TBVM" lists
// them on the whole table: each once, spelled as first written, in the order
// first written; lines without a number left out, and lines whose number a
// tool wrote in bytes that are no text (no bulletin opens by it): `omise`,
// when given, gets how many of the latter; `prime`, when given, the first
// line (the lowest Nr_crt) of each number listed, in the same order, which
// is the order of the list.
QStringList NumereBuletine(dao::Database& db, int* omise = nullptr, std::vector<qint64>* prime = nullptr);

// The numbers as listed, with the first line of each.
struct Numere {
    QStringList numere;
    std::vector<qint64> prime;
    bool operator==(const Numere&) const = default;
};

}  // namespace numarBuletin
