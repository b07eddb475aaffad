#pragma once
// The calibration certificate without its window: the row of TBCE, the
// checks of a save, storing and deleting, and the searches of the command
// bar's certificate tools. Every value goes into SQL as a bound parameter;
// a column name reaches a statement only once it is found in TBCE.
#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace dao {
class Database;
}

namespace ce {

// What an entry box holds until the user types into it.
inline const QString Introduceti = QStringLiteral("Introduceti");

// One certificate as the window holds it: texts as they stand in their
// boxes (CR LF between the lines of a multi-line box), lookups as the text
// of the item chosen ("" for none), the pages as typed.
struct Certificat {
    QString Numar;
    QDate Data;
    QString Obiect;
    QString PozLista;
    QString Producator;
    QString Serie;
    QString Beneficiar;
    QString Comanda;
    QString Pagini;
    QString Metoda;
    QString Norma;
    QString Conditii;
    QString Etaloane;
    QString Rezultate;
    QString Incertitudine;
    QString Verificator;
    QString Responsabil;
    QString RezultatVerificare;
};

// The boxes a save checks, in the order it checks them.
enum class Caseta { Niciuna, Numar, Obiect, Serie, Comanda, Pagini, Conditii, Etaloane, Rezultate, Incertitudine,
                    Responsabil };

struct Verificare {
    Caseta caseta = Caseta::Niciuna;  // the first box that fails
    QString mesaj;                    // its message
    bool reusita() const { return caseta == Caseta::Niciuna; }
};

// The ten checks of a save: an empty box fails ("Introduceti" and blanks
// pass); the pages must hold a number.
Verificare VerificareCertificat(const Certificat& c);

enum class Salvare {
    Salvat,
    NumarExistent,  // a new certificate's number stands in the table already
    Disparut,       // the stored certificate's row is gone
};

// A new certificate: refused when any row holds its number (letter case
// ignored); otherwise one row added. Test and row in one transaction. The
// new row's IdCE goes to *id. Throws dao::Error.
Salvare Inserare(dao::Database& db, const Certificat& c, qint64* id);

// A stored certificate, row IdCE `id`: every column from the window except
// Numar and Poz_Lista, which keep the row's own values. A number typed anew
// after the first save of a new certificate is written too when no other
// row holds it (else NumarExistent, nothing written). Throws dao::Error.
Salvare Actualizare(dao::Database& db, qint64 id, const Certificat& c);

// The row a delete removes: the certificate the window shows (IdCE `afisat`)
// while it still bears this number and series, otherwise the first row of
// the table (IdCE order) with them; -1 when none. Throws dao::Error.
qint64 CautareStergere(dao::Database& db, const QString& numar, const QString& serie, qint64 afisat = -1);
// Deletes row IdCE `id`. Throws dao::Error.
void Stergere(dao::Database& db, qint64 id);

// ---- Searches --------------------------------------------------------------

// True when `camp` is a column of TBCE (letter case ignored).
bool CampCautare(dao::Database& db, const QString& camp);

// The values the value tool lists for a field: every stored value once, in
// the order the engine returns them; "Data" as the locale's short date with
// SeparatorData turned into "-". Null values are left out. Empty for a name
// that is no column of TBCE. Throws dao::Error.
QStringList ValoriCamp(dao::Database& db, const QString& camp);

// A stored certificate found by a search.
struct Gasit {
    qint64 id = -1;       // IdCE
    Certificat c;         // its columns (Poz_Lista in c.PozLista)
};

struct Cautare {
    bool gasit = false;
    Gasit afisat;         // the certificate the window shows
    QStringList numere;   // the number list: the first number, then one per change of number
};

// "SELECT * FROM TBCE WHERE <camp> = <value> [AND Numar = <nr>] ORDER BY
// IdCE": "Data" compares as a date, every other field as text. A value that
// does not read as a date for "Data", or a field that is no column of TBCE,
// finds nothing. The window shows the first row, or the last of the
// neighbouring rows that share the first number. Throws dao::Error.
Cautare CautareCertificate(dao::Database& db, const QString& camp, const QString& valoare, const QString& numar);

}  // namespace ce
