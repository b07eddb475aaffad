#pragma once
// The values of a text column as the lists the user picks from offer them
// (the advanced selection's value lists, the document query tools), and the
// operand the searches compare with what is picked: one rule for both, so
// that every value listed finds its rows, whatever bytes a tool stored.
//
// - A value is read as text: a blob a tool wrote is the text its bytes spell,
//   listed and found as that text (CAST(... AS TEXT)).
// - Each value is listed once, as the program's comparison tells texts apart
//   (Ş = ș, case), spelled as its first row writes it, in the order of the
//   first rows (as a read of the whole table meets them).
// - A value whose bytes are no UTF-8 (a tool wrote them so) cannot be shown,
//   typed or picked as what it is, so it is left out; the user is told how
//   many rows of the column were left out, once a run.
#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

namespace dao {
class Database;
}

namespace valoriColoana {

// The operand a statement compares in place of a text column (or "?"):
// "CAST(operand AS TEXT)", so that a blob is compared as its text.
QString CaText(const QString& operand);

// The operand that reads a text column (or any operand) as the bytes Text
// takes: its UTF-8 bytes ("CAST(operand AS BLOB)") where the database keeps
// its text in UTF-8; where it keeps it in UTF-16 (either byte order), the
// text itself, which the engine gives in UTF-8 (its bytes would be UTF-16).
QString Octeti(dao::Database& db, const QString& operand);
// The same for a statement read through dao::PreparedStatement::text, which
// takes a text as its UTF-8 bytes and a blob's bytes as they are: the
// operand itself where the database keeps its text in UTF-8 (no conversion
// asked of the engine for each row), as Octeti where it keeps it in UTF-16.
QString OctetiCitite(dao::Database& db, const QString& operand);

// A value read as its bytes (Octeti) as the text it is: a null
// QString for Null, nothing when the bytes are no text (and then, with
// `omise` given, one more row counted as left out).
std::optional<QString> Text(const QVariant& octeti, int* omise = nullptr);

struct Lista {
    QVariantList valori;  // the texts (QString), a null QVariant for Null
    int omise = 0;        // rows left out: their bytes are no text
};

// The distinct values of text column `coloana` of `tabel` (both as SQL names
// them, from the program's own lists or checked against the schema). Throws
// dao::Error.
Lista Distincte(dao::Database& db, const QString& tabel, const QString& coloana);

// A column whose distinct values are listed: its name as SQL names it, and
// whether it holds text (listed as above) or not (numbers, dates: each
// value the engine's DISTINCT tells apart, shown as a recordset's field
// shows it, dao::Field::text).
struct Coloana {
    QString nume;
    bool text = true;
};
// The distinct values of `coloana` of `tabel`, in the order their first rows
// come in the order of the table's keys (whatever indexes a tool added),
// read in one pass of the table without a sort. Throws dao::Error.
Lista Distincte(dao::Database& db, const QString& tabel, const Coloana& coloana);
// The same of several columns, read together in one pass of the table: the
// lists of a long table at the cost of one reading of it.
std::vector<Lista> Distincte(dao::Database& db, const QString& tabel, const QList<Coloana>& coloane);

// Tells the user that `omise` rows of `tabel` were left out of a list
// because their `coloana` holds bytes that are no text: `omise` is the
// column's own total, and the box is given once per run for the column of
// the database file at `baza` (nothing when no row was left out), so that
// lists read again and again say nothing new.
void AnuntaOmise(const QString& baza, const QString& tabel, const QString& coloana, int omise);
void AnuntaOmise(const dao::Database& db, const QString& tabel, const QString& coloana, int omise);

// Tells the user that `omise` of the rows a search by the field `cautat`
// found were left out, their `coloana` (the number the documents are opened
// by) being bytes that are no text: of those rows alone, once per run for
// each field searched.
void AnuntaOmiseCautare(const dao::Database& db, const QString& tabel, const QString& cautat, const QString& coloana,
                        int omise);

}  // namespace valoriColoana
