#pragma once
// What the record card shows, without the window: the identity lines read
// from the current-instrument pane TabelAparat, the three history lists of
// the instrument (verifications and calibrations from TBCE, repairs from
// TBReparatii, test reports from TBTestare) and the deletion of one
// verification or repair entry.
//
// Every value reaches SQL as a bound parameter. Each listed row keeps the key
// of its table row (IdCE, the repair's rowid, NrCrt), and a deletion removes
// exactly that row of that instrument: a date shown in the locale's form is
// never read back to find it.
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>
#include <optional>

namespace dao {
class Database;
}

namespace fisa {

// The text of cell (row, col) of TabelAparat.
using CelulaPanou = std::function<QString(int row, int col)>;

// ---- Identity lines -------------------------------------------------------
constexpr int NumarEtichete = 14;

// The caption of Label1(i), i = 0..13 (13 is the " / " of line 10).
QString TitluEticheta(int i);
// The indices of Label1/Label2 pairs top to bottom, one per line (13 lines;
// line 10 also holds Label1(13) and Label2(13) after Label2(5)).
const std::array<int, 13>& OrdineLinii();
// The texts of Label2(0..13) from the pane: each the cell's text as it
// stands; Label2(1) is the serial number, " / ", the year of manufacture.
std::array<QString, NumarEtichete> ValoriEtichete(const CelulaPanou& celula);

// ---- The instrument's keys ------------------------------------------------
struct Aparat {
    std::optional<qint64> nrCrt;  // field 0; none when the pane holds no instrument
    QString serie;                // field 2, Cod_intern
    QString pozLista;             // field 4, the type's Poz_Lista
};
Aparat AparatDinPanou(const CelulaPanou& celula);

// ---- History lists --------------------------------------------------------
enum class Lista { Verificari = 0, Reparatii = 1, Testari = 2 };

struct Istoric {
    QStringList antet;             // the header row
    QVector<QStringList> randuri;  // the data rows, as text (Null as "")
    QVector<qint64> chei;          // the table key of each data row
};

// The header texts of a list.
QStringList Antet(Lista lista);
// The rows of a list for the instrument, in the list's order. With no
// instrument (no number in field 0) every list is empty and nothing is read.
// Throws dao::Error.
Istoric Interogare(dao::Database& db, Lista lista, const Aparat& aparat);

// Deletes the verification (IdCE = key) or repair (rowid = key) of the
// instrument; 1 when the row was deleted, 0 when it is no longer there (or
// belongs to another instrument). Test reports are never deleted here (0).
// Throws dao::Error.
int Stergere(dao::Database& db, Lista lista, qint64 cheie, const Aparat& aparat);

}  // namespace fisa
