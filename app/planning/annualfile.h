#pragma once
// The annual plan's files. The plan file (*.pln) holds MatricePlan: one
// 30-byte record per row, 15 little-endian signed 16-bit integers in the
// matrix's column order, no header. Its label file, named as the plan file
// without its last two characters (plan.pln -> plan.p), holds EticheteTipuri:
// one Windows-1250 line per row, CR LF ended, unquoted.
//
// The label file the program writes ends with one line more, the mark of
// its plan file ("[plan " + the SHA-1 of the plan file's bytes in hex + "]"),
// so that a load never takes labels of another save; a label file without
// the mark (one written as above and nothing more) is read as it stands.
//
// A save writes both files whole (FileWriter, both before either replaces
// its old file; the labels are put in place first) or leaves them as they
// were, and a failure says which file was written and which was not; a
// load checks both files before it hands back a plan, so a damaged pair, a
// label file cut short (its last line without its line end) or labels that
// belong to another plan file change nothing.
#include <QByteArray>
#include <QString>

#include <optional>

#include "planning/annualplan.h"

namespace planAnual {

inline constexpr int kLungimeInregistrare = 30;

// The label file of a plan file: its path without the last two characters.
// Empty when that leaves no file name in the plan file's folder.
QString CaleEtichete(const QString& calePlan);

QByteArray OctetiPlan(const Plan& plan);
// The label file's bytes: the labels, then the plan file's mark.
QByteArray OctetiEtichete(const Plan& plan);

// Writes both files. False with the reason in `eroare` when they cannot be
// written; the files that were there stay as they were.
bool SalvarePlan(const QString& calePlan, const Plan& plan, QString* eroare);

// Reads both files. Nothing, with the reason in `eroare`, for a missing or
// empty plan file, one whose length is no multiple of 30, a missing or empty
// label file, one cut short, one marked for another plan file, or one with
// more lines than the plan has rows. A label file with fewer lines leaves
// the last rows' labels empty. A plan whose numbers no computation gives
// (NumereGresite) is refused too, with the file's name.
std::optional<Plan> CitirePlan(const QString& calePlan, QString* eroare);

// Why the plan's numbers cannot be a plan: a negative due, month or total
// count, or a total other than the sum of its months (or than the 16-bit
// limit, where the sum passes it, as the computation keeps it). Empty when
// they can.
QString NumereGresite(const Plan& plan);

}  // namespace planAnual
