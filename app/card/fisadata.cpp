/*
 * Turns the register's current-instrument pane into the card's fourteen value texts and the
 * instrument's keys, and reads or deletes rows of its three history lists. The caption, cell and
 * list tables are indexed by the label index or by Lista's value, so they must stay in step with
 * NumarEtichete and the enum's order. Each list query selects its table key first. Interogare
 * keeps that key apart from the shown texts, so Stergere can later remove exactly that row,
 * checked against the same instrument keys.
 */
#include "card/fisadata.h"

#include "platform/dao/dao.h"

namespace fisa {

namespace {

// Label1(i) captions.
const char* const kTitluri[NumarEtichete] = {
    "Denumirea aparatului:",               // 0
    "Nr. serie si anul fabricatiei:",      // 1
    "Interval masurare:",                  // 2
    "Departament:",                        // 3
    "Utilizator:",                         // 4
    "Interval verificare interna / LO:",   // 5
    "Domeniul:",                           // 6
    "Clasa precizie:",                     // 7
    "Firma constructoare:",                // 8
    "Nr. fisei:",                          // 9
    "Data inregistrarii:",                 // 10
    "Stare aparat:",                       // 11
    "Model:",                              // 12
    " / ",                                 // 13
};

// The pane cell (row, column) of each value label but 1.
struct Celula {
    int rand, coloana;
};
const Celula kCelule[NumarEtichete] = {
    {1, 1},  // 0  the type's Denumire
    {2, 1},  // 1  Cod_intern (then " / " and An_fabricatie, cell (3, 1))
    {5, 1},  // 2  Domeniu
    {8, 1},  // 3  Departament
    {9, 1},  // 4  Utilizator
    {0, 3},  // 5  Interval_verificare_etalonare
    {7, 1},  // 6  Incadrare_aparat
    {6, 1},  // 7  Clasa_precizie
    {5, 5},  // 8  Firme_constructoare
    {0, 1},  // 9  Nr_crt
    {8, 5},  // 10 Data_inregistrarii
    {4, 5},  // 11 Stare_aparat
    {0, 7},  // 12 Model
    {1, 7},  // 13 Interval_verificare_etalonare_LO
};

// antet holds up to four captions, but only the first `coloane` are read, so the nullptr in the
// three-column lists is never turned into a string.
struct DefinitieLista {
    const char* antet[4];
    int coloane;
    // The key first, then the listed columns; one "?" for the instrument.
    const char* sql;
};

// Indexed by Lista's value, so the order must stay Verificari, Reparatii, Testari. Verification
// rows are matched by serial and Poz_Lista under the TARVEX collation, the other two by the
// instrument's Nr_crt. That is why Interogare binds two parameters for the first list and one for
// the others.
const DefinitieLista kListe[3] = {
    {{"Nr. Bul/Cer etalonare", "Data ver/et", "Rezultat ver/et", "Ver/Et de"},
     4,
     "select IdCE,numar,data,rezultat_verificare,verificator from TBCE where serie=? collate TARVEX and "
     "poz_Lista=? collate TARVEX order by data"},
    {{"Data reparatiei", "Defectul si reparatii efectuate", "Executant", nullptr},
     3,
     "select rowid,data,defect,nume_reparator from TBReparatii where id_aparat=? order by data"},
    {{"Numar", "Data testarii", "Rezultatul testarii", nullptr},
     3,
     "select NrCrt,numar,data,rezultat from TBTestare where id_aparat=? order by data, numar"},
};

const DefinitieLista& definitie(Lista lista) { return kListe[static_cast<int>(lista)]; }

}  // namespace

QString TitluEticheta(int i) {
    // An index outside 0..13 gives an empty string instead of reading past kTitluri.
    return (i >= 0 && i < NumarEtichete) ? QString::fromLatin1(kTitluri[i]) : QString();
}

const std::array<int, 13>& OrdineLinii() {
    // Label index 13 has no line of its own: it is placed beside label 5 on that label's line.
    static const std::array<int, 13> ordine{9, 0, 12, 1, 8, 7, 2, 10, 6, 5, 4, 3, 11};
    return ordine;
}

std::array<QString, NumarEtichete> ValoriEtichete(const CelulaPanou& celula) {
    std::array<QString, NumarEtichete> v;
    // Every label first takes its own cell. Entry 1 is then overwritten by the joined pair, so
    // cells "A123" and "2004" give "A123 / 2004".
    for (int i = 0; i < NumarEtichete; ++i) v[i] = celula(kCelule[i].rand, kCelule[i].coloana);
    v[1] = celula(2, 1) + QStringLiteral(" / ") + celula(3, 1);
    return v;
}

Aparat AparatDinPanou(const CelulaPanou& celula) {
    Aparat a;
    bool ok = false;
    // The text is trimmed before parsing, so a padded number still counts. Empty or non-numeric
    // text leaves nrCrt unset, which Interogare and Stergere treat as no instrument.
    const qint64 nr = celula(0, 1).trimmed().toLongLong(&ok);
    if (ok) a.nrCrt = nr;
    a.serie = celula(2, 1);
    a.pozLista = celula(4, 1);
    return a;
}

QStringList Antet(Lista lista) {
    const DefinitieLista& d = definitie(lista);
    QStringList antet;
    for (int c = 0; c < d.coloane; ++c) antet << QString::fromLatin1(d.antet[c]);
    return antet;
}

Istoric Interogare(dao::Database& db, Lista lista, const Aparat& aparat) {
    const DefinitieLista& d = definitie(lista);
    Istoric ist;
    ist.antet = Antet(lista);
    // The header is set before this check, so a pane without an instrument still yields a list
    // with its captions.
    if (!aparat.nrCrt) return ist;
    const QVariantList parametri = lista == Lista::Verificari ? QVariantList{aparat.serie, aparat.pozLista}
                                                              : QVariantList{*aparat.nrCrt};
    auto rs = db.openRecordset(QString::fromLatin1(d.sql), parametri);
    ist.randuri.reserve(rs->recordCount());
    ist.chei.reserve(rs->recordCount());
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        // Column 0 is the key (IdCE, rowid or NrCrt) and the shown texts start at column 1, so
        // chei[i] belongs to randuri[i].
        ist.chei << rs->field(0).value().toLongLong();
        QStringList rand;
        for (int c = 0; c < d.coloane; ++c) rand << rs->field(c + 1).text();
        ist.randuri << rand;
    }
    return ist;
}

int Stergere(dao::Database& db, Lista lista, qint64 cheie, const Aparat& aparat) {
    // Without Nr_crt nothing is deleted, even from the verification list, which is matched by
    // serial.
    if (!aparat.nrCrt) return 0;
    switch (lista) {
    case Lista::Verificari:
        // The instrument's own keys are added to the key. A key taken from another instrument's
        // list therefore matches no row, and the result is 0.
        return db.execute(QStringLiteral("DELETE FROM TBCE WHERE IdCE=? AND Serie=? COLLATE TARVEX AND Poz_Lista=? COLLATE TARVEX"),
                          {cheie, aparat.serie, aparat.pozLista});
    case Lista::Reparatii:
        return db.execute(QStringLiteral("DELETE FROM TBReparatii WHERE rowid=? AND Id_aparat=?"),
                          {cheie, *aparat.nrCrt});
    // Test reports fall through to the final return, so they are never deleted.
    case Lista::Testari:
        break;
    }
    return 0;
}

}  // namespace fisa
