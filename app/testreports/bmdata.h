#pragma once
// The test report (TBTestare) and the measurement bulletin (TBM2) without
// their windows: the next number, the saves (every line of a document in one
// transaction, each stored line by its own key), the deletion of a line, and
// the searches of the command bar's query tools. Every value is bound; a
// field name is used only once it is found among the table's columns.
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace dao {
class Database;
}

namespace bm {

// The two documents of one design.
struct Document {
    QString tabel;        // "TBTestare" / "TBM2"
    QString cheie;        // the AutoNumber: "NrCrt" / "Nr_crt"
    QString campIntreg;   // the line field whose search opens the whole document: "Serie" / "Caracteristici"
    QString ordine;       // "NrCrt" / "Numar, Nr_crt"
};
const Document& Raport();    // the test report
const Document& Buletin();   // the measurement bulletin

// The largest Numar plus one; NumarStart when the table holds none (or only 0).
qint64 NumarUrmator(dao::Database& db, const Document& d);

// A number box's text as the whole number stored (halves to even); nothing
// for a text that is no number or too large.
std::optional<qint64> Intreg(const QString& text);
// A document's number as typed in its number box: a whole decimal number of
// digits only, blanks around it allowed, up to the largest Long. Nothing for
// anything else ("5,5", "1e3", "1.000", "-2", ""), which the save refuses;
// "007" is 7.
std::optional<qint64> NumarDocument(const QString& text);

// ---- Searches ------------------------------------------------------------------

// The column of the document's table named `camp` (letter case ignored), as
// the schema writes it; "" when there is none.
QString Coloana(dao::Database& db, const Document& d, const QString& camp);

// The value tool's list: every stored value of the field once, in the order
// the engine returns them, Null left out; "Data" as the short date with
// SeparatorData turned into "-". Empty for a name that is no column.
QStringList ValoriCamp(dao::Database& db, const Document& d, const QString& camp);

// One stored row: its key, number, date and every column as text (keys in
// lower case).
struct Rand {
    qint64 cheie = 0;
    qint64 numar = 0;
    QDate data;
    QHash<QString, QString> text;
    QString operator[](const char* coloana) const { return text.value(QString::fromLatin1(coloana).toLower()); }
};

struct Cautare {
    bool gasit = false;
    QStringList numere;     // the number list: the first number, then one at each change of number
    bool listaVizibila = false;  // a change of number came and no number was given
    std::vector<Rand> linii;     // the rows of the document shown, in key order
};

// Rows whose field `camp` holds `valoare` (and Numar = `nr` when not empty),
// in the document's order. "Data" compares as a date, "Numar" as a number,
// any other column as text. The line field `campIntreg` opens the whole
// document of the first row found. A value that is no date or number where
// one belongs, or a field that is no column, finds nothing.
Cautare CautareDocumente(dao::Database& db, const Document& d, const QString& camp, const QString& valoare,
                         const QString& nr);

// ---- Test report lines -------------------------------------------------------------

struct LinieRaport {
    qint64 cheie = 0;  // NrCrt of the stored row, 0 for a line not stored yet
    QString comanda, aparat, serie, domeniu, metoda, rezultat, etalon, observatii, idAparat;
};

enum class Stare {
    Salvat,
    NumarInvalid,      // the number box holds no number
    NumarExistent,     // a new document's number is stored already
    FaraAparat,        // "Alegeti un aparat!" (test report)
    FaraCaracteristici,  // "Completati caracteristicile!" (bulletin)
    FaraValori,        // "Completati valorile masurate!" (bulletin)
};

struct Rezultat {
    Stare stare = Stare::Salvat;
    int linie = 0;  // the grid row (from 1) that stopped the save
};

// Saves a test report: the lines are the grid's rows 1, 2, ... up to the
// first whose instrument (column 1) is empty. A new report (`stocat` false)
// is refused when its number is stored; a line not stored yet needs a
// serial. Stored lines are rewritten by key (a key gone meanwhile is added
// again), the others added and their keys written back into `linii`; every
// row of the number takes the report's date. All in one transaction:
// refused or failed, nothing is written. Throws dao::Error.
Rezultat SalvareRaport(dao::Database& db, const QString& numar, const QDate& data, bool stocat,
                       std::vector<LinieRaport>& linii);

// The stored row a deletion removes: the report's row with this serial and
// order text, the line's own row (key) first; 0 when none.
qint64 CautareLinieRaport(dao::Database& db, const QString& numar, const QString& serie, const QString& comanda,
                          qint64 cheie);

// ---- Measurement bulletin --------------------------------------------------------

struct AntetBuletin {
    QString obiect, fabricatie, tip, serie, caracteristiciObiect, solicitant, metoda, etaloane, valabilitateE,
        observatii;
    QString rezultat, valabilitateV, sef, executant;
};

struct LinieBuletin {
    qint64 cheie = 0;  // Nr_crt of the stored row, 0 for a line not stored yet
    QString caracteristici, valori;
};

// Saves a measurement bulletin from the grid's rows 1 to 19 (`linii`, one per
// row, keys of the stored lines set). A new bulletin (`stocat` false) is
// refused when its number is stored already: it would join another
// bulletin's lines and rewrite their header. A stored line needs its characteristic
// and its values; an unstored row with no characteristic ends the bulletin,
// one with a characteristic needs its values. The header, number and date go
// into every row of the number. One transaction: refused or failed, nothing
// is written; keys of added rows are written back. Throws dao::Error.
Rezultat SalvareBuletin(dao::Database& db, const QString& numar, const QDate& data, bool stocat,
                        const AntetBuletin& a, std::vector<LinieBuletin>& linii);

// Every Numar of TBM2 in ascending order, one per row; {0} for an empty table.
QList<qint64> NumereExistente(dao::Database& db);
// The same, and NumarUrmator of the measurement bulletins from the same one
// reading of the table (its largest Numar is the one its order puts last).
struct NumereBuletine {
    QList<qint64> existente;
    qint64 urmator = 0;
    // The file's change counter they were read at, where it is known to be
    // theirs (the same before and after the reading, see
    // dao::Database::changeCounter): read again while it is the same, they
    // are these.
    std::optional<quint32> contor;
};
NumereBuletine NumereSiUrmatorul(dao::Database& db);

// The stored row a deletion removes: the bulletin's row with this
// characteristic, the line's own row (key) first; 0 when none.
qint64 CautareLinieBuletin(dao::Database& db, const QString& numar, const QString& caracteristici, qint64 cheie);

// Deletes the row of key `cheie`. Throws dao::Error.
void StergereRand(dao::Database& db, const Document& d, qint64 cheie);

}  // namespace bm
