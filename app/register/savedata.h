#pragma once
// Storing the record of the record editor (frmTabele.SalvareBD) and the two
// routines that split an instrument-type text "Denumire#Poz_Lista".
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

#include "register/editorfields.h"

namespace dao {
class Database;
}

// The part of `s` before its first "#" (all of it when it holds none).
QString ExtrageA(const QString& s);
// Every character after the first "#" of `s`; empty when it holds none.
QString ExtrageNTM(const QString& s);

namespace editor {

// Opens tarv7.mdb in the program folder (throws dao::Error).
std::unique_ptr<dao::Database> deschideBaza();

// The lookup table's name, checked against the schema and bracketed for SQL
// ("[TInterval verificare]"); throws dao::Error for a name that is no table.
QString tabelVerificat(dao::Database& db, const QString& tabel);

// The key of the lookup row named `text` in `tabel`: for TTipuri the row whose
// Denumire, "#" and Poz_Lista make the type text (a name may itself hold
// "#"), else the row of the text's two parts around its first "#". Null when
// no row has that name.
QVariant cheieDinNume(dao::Database& db, const QString& tabel, const QString& text);

// The type chosen in the editor's type control: its TTipuri row, by the key
// of the list item chosen or else by the text (cheieDinNume), gives the name
// and the list position. With no row, the text's two parts around its first "#".
struct TipAles {
    QVariant cheie;  // Null when no row was found
    QString denumire, pozLista;
};
TipAles tipAles(dao::Database& db, const Valori& v);

// Stores the editor's record and returns the key of the row written.
// Instrument register: TAparate columns 1 to 31 from the 31 controls (names
// turned into keys). Lookup register: the columns after the key from the
// text boxes. Add mode always adds a row; modify mode changes the row whose
// key is `id`, or adds one when that row has gone.
qint64 salvareInregistrare(dao::Database& db, const QString& tabelCurent, int modOperare, qint64 id,
                           const Valori& v);

}  // namespace editor

// frmTabele.SalvareBD: stores the record open in the editor (the one whose key
// is IdInregistrareCurenta) and reloads the register on it. Returns the key
// of the row written; nothing when the database refused it (a message has
// then been shown and nothing was stored).
std::optional<qint64> SalvareBD(const editor::Valori& v);
