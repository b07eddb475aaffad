#pragma once
// The verification bulletin without its window: the current instrument as a
// bulletin reads it, a line's description and cost, the stored lines of
// TBVM, the search conditions of the bulletin queries, the refusals of an
// appended instrument, and the save that writes the lines and moves the
// instruments' verification dates (one transaction).
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

#include "shell/numarbuletin.h"

namespace dao {
class Database;
class Recordset;
}  // namespace dao

namespace bvm {

// ---- The current instrument ------------------------------------------------
// Field i of Query2 as the register's pane TabelAparat shows it (row i mod 10,
// column 2*(i div 10) + 1); "" outside the pane.
QString CampAparat(int i);

// What a bulletin line takes from an instrument (the pane's texts).
struct Aparat {
    qint64 cheie = 0;      // 0 the instrument's key (Nr_crt); 0 when the pane holds none
    QString denumire;      // 1 type name
    QString codIntern;     // 2
    QString pozLista;      // 4
    QString domeniu;       // 5 measuring range
    QString clasa;         // 6 accuracy class
    QString incadrare;     // 7 laboratory
    QString departament;   // 8
    QString utilizator;    // 9
    QString interval;      // 10 verification interval's name
    QString rezultat;      // 13
    QString norma;         // 17
    QString pret;          // 18 price of a verification
    QString etalon;        // 21 standards last used
    QString verificator;   // 22
    QString producator;    // 25 maker
    QString client;        // 29
};
// The register's current instrument.
Aparat AparatCurent();

// ---- Texts of a line -------------------------------------------------------
// type; serial; range; CR LF class; maker (separators even between empty parts).
QString Descriere(const QString& denumire, const QString& cod, const QString& interval, const QString& clasa,
                  const QString& producator);
// A line's cost: quantity times price, both single precision, taken to the
// nearest whole number (halves to even) as the bulletin stores it, so that the
// lines shown and printed add up to the total; a price that is empty or no
// number counts as 0.
QString CostLinie(const QString& buc, const QString& pret);
// A text read as a number in the user's format and taken to the nearest whole
// number (halves to even); nothing for a text that holds no number.
std::optional<qint64> Intreg(const QString& text);
// The numeric value of a text in the user's format; 0 when it holds no number.
double Numar(const QString& text);

// ---- Stored lines ------------------------------------------------------------
// One row of TBVM.
struct Rand {
    qint64 nrCrt = 0;  // 0: not stored yet
    QString numar, laborator, autorizatie;
    QDate data;
    QString departament, utilizator, client;
    QVariant buc;  // whole number or Null
    QString denumire, codIntern, interval, clasa, producator, nml, etalon, rezultat, valabilitate;
    QVariant cost;  // whole number or Null
    QString sef;
    QVariant locVerif;  // text or Null
    QString verificator, reprezentant;
    QDate dataPredare;
    QString pozLista;
};
Rand CitireRand(const dao::Recordset& rs);

// ---- Lookups by number -------------------------------------------------------
// The number's index, the condition that finds a bulletin's lines and the
// list of numbers live with the schema (shell/numarbuletin.h), where
// start-up and the search take them too.
using numarBuletin::ConditieNumar;
using numarBuletin::IndexNumere;
using numarBuletin::NumarEgal;
using numarBuletin::NumereBuletine;
using numarBuletin::TabelNumere;
// The lines of bulletin `numar`, in Nr_crt order.
std::vector<Rand> CitireBuletin(dao::Database& db, const QString& numar);
// The duplicate-number check: a line with this number exists.
bool NumarExistent(dao::Database& db, const QString& numar);
// The stored row `nrCrt` is still a line of bulletin `numar`.
bool LinieDinBuletin(dao::Database& db, qint64 nrCrt, const QString& numar);
// Deletes the stored row `nrCrt` (a line of a bulletin numbered `numar`) in
// one transaction. A file start-up could not bring over to the numbers'
// index is brought first, as before a save, so that no line goes through an
// index out of order.
struct RezultatStergere {
    std::optional<quint32> contorInainte, contorDupa;  // as RezultatSalvare's
    // The first line (lowest Nr_crt) left of the bulletin; nothing when none
    // is. Its number, when stored as text.
    std::optional<qint64> primaRamasa;
    std::optional<QString> numarPrimei;
};
RezultatStergere StergeLinie(dao::Database& db, qint64 nrCrt, const QString& numar);

// The distinct bulletin numbers (numarBuletin::NumereBuletine) brought up to
// date by what one write of this window changed, as reading them again
// would give them. After a save of bulletin `numar` that inserted line
// `cheieNoua` (0: none): it is listed, at the end when it was not (its first
// line is the newest). After the deletion of line `sters` of bulletin
// `numar`: the bulletin goes when none of its lines is left, the list stays
// as it was when its first line is still there, and when the first line was
// deleted the bulletin is listed as the line now first writes it, where that
// line stands among the first lines of the others. Nothing when that cannot
// be told (a number not listed, or now first written in bytes that are no
// plain text): the list is then to be read again.
std::optional<numarBuletin::Numere> NumereDupaSalvare(numarBuletin::Numere numere, const QString& numar,
                                                      qint64 cheieNoua);
std::optional<numarBuletin::Numere> NumereDupaStergere(numarBuletin::Numere numere, const QString& numar,
                                                       qint64 sters, const RezultatStergere& ramas);

// ---- Appending an instrument -------------------------------------------------
// The refusal of appending instrument (serial `cod`, laboratory `laborator`)
// to a bulletin of these lines, or "" when it may join: A 500 lines, B the
// serial is there (without regard to case), C another laboratory (exact).
QString RefuzAdaugare(const std::vector<Rand>& linii, const QString& cod, const QString& laborator);

// ---- Queries -----------------------------------------------------------------
enum class FelCamp { Niciunul, Numeric, Text, Data, Serie };
// The kind of a field name of the bulletin field list (exact, case counting).
FelCamp Fel(const QString& DenCamp);
struct Interogare {
    QString sql;          // "SELECT * FROM TBVM WHERE ... ORDER BY Numar, Nr_crt", "" when nothing can match
    QVariantList params;  // the value (and the number) bound
    QString conditie;     // what follows WHERE, without the order
    QString camp;         // the field searched (DenCamp)
    bool prinNumar = false;  // the condition finds a number through TBVM_Numar (numarBuletin::TabelNumere)
};
// The search for rows whose field DenCamp holds ValCamp (and Numar = NrSQL
// when it is not empty). A field of no kind, a number field with no number,
// a date field with no date: no statement (nothing matches).
Interogare ConditieInterogare(const QString& DenCamp, const QString& ValCamp, const QString& NrSQL);
std::vector<Rand> Cautare(dao::Database& db, const Interogare& q);

// What the bulletin window shows of a search, read without holding every
// line found (a search may find most of TBVM): the numbers of the lines in
// the search's order, each once (as its first line writes it); whether the
// number changes along them; and the lines from the first up to the first
// change of number, a change being where the program's comparison tells two
// numbers apart (one bulletin's lines whose number is written in other
// letters are all its lines). The same as reading Cautare's rows one after
// another.
struct Gasite {
    QStringList numere;
    bool maiMulte = false;
    std::vector<Rand> linii;
};
Gasite CautareBuletine(dao::Database& db, const Interogare& q);

// ---- Saving ----------------------------------------------------------------------
struct LinieSalvata {
    qint64 nrCrt = 0;  // the stored row of the line; 0 for the line to insert
    QString denumire, pozLista, codIntern;
    QString etalon, rezultat;  // grid columns 3 and 4
    // The instrument the line was filled from (its Nr_crt); 0 for a line read
    // back from TBVM, which keeps no instrument key.
    qint64 idAparat = 0;
};
struct Salvare {
    QString numar;
    QString autorizatie, sef, verificator, reprezentant, loc;
    QDate data, dataPredare;
    std::vector<LinieSalvata> linii;
    // The row to insert for the line whose nrCrt is 0 (at most one).
    std::optional<Rand> nou;
};
struct RezultatSalvare {
    qint64 cheieNoua = 0;      // Nr_crt of the inserted row, 0 when none
    int randuriRescrise = 0;   // rows of the bulletin rewritten
    int aparateActualizate = 0;
    std::vector<qint64> tipuri;  // each line's type key, 0 when its type was not found
    // The file's change counter the save's transaction began on (see
    // dao::Database::changeCounter), and the one its commit left, where it
    // is known to be the save's own (dao::Database::changeCounterOfOwnCommit):
    // one more when anything was written, the same when the save changed
    // nothing SQLite had to write.
    std::optional<quint32> contorInainte, contorDupa;
};
// In one transaction: inserts `nou`; rewrites the header of every row of the
// bulletin and the standards and result of each line's own row; then sets on
// each line's instrument (by serial and type) the last verification date, the
// next one (plus its interval's months, 12 when not found, clamped to the
// month's end), the standards, the verifier, the result and the number. A
// line whose type or instrument is not found changes no instrument; a
// verifier or result name with no lookup row leaves that column as it was.
// Throws dao::Error, and then nothing is written.
RezultatSalvare Salveaza(dao::Database& db, const Salvare& s);

// The instrument of a line without a key: of the type named by `denumire`
// and `pozLista`, with serial `codIntern`; among serials equal without
// regard to case the one written exactly so, else the first by key.
// Nothing when the type or the instrument is not found.
struct AparatGasit {
    qint64 nrCrt = 0;
    qint64 tip = 0;
};
std::optional<AparatGasit> AparatLinie(dao::Database& db, const QString& denumire, const QString& pozLista,
                                       const QString& codIntern);
// The instrument of key `nrCrt`; nothing when it was deleted since.
std::optional<AparatGasit> AparatCheie(dao::Database& db, qint64 nrCrt);

// The next verification after `ultima` for an interval of `luni` months.
QDate UrmatoareaVerificare(const QDate& ultima, int luni);

}  // namespace bvm
