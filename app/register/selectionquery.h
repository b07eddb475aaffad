#pragma once
// The advanced selection's query, without the dialog: the SELECT expression
// and join piece of every instrument field, the kind of each condition row,
// and the statement built from a selection (the chosen fields, the checked
// condition rows, the checked sort keys).
//
// Field numbers n run 1 to 32 (the data dictionary's index); condition row r
// (0 to 31) belongs to field r + 1. Values never enter the statement raw:
// texts go through dao::quote, numbers are written by the program from the
// number they hold, dates as #m/d/yyyy# literals, lookup names become the
// key read with a bound parameter. Field and table names come only from the
// data dictionary.
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace dao {
class Database;
}

namespace selectie {

// The operators of the operator lists, by list index.
inline constexpr int kNumarOperatori = 5;
QString Operator(int index);  // "=", ">", "<", ">=", "<="; "" outside 0 to 4
QStringList Operatori();

enum class Fel { Numar, Text, Data, Lookup };
// The kind of condition row r (0 to 31). Row 5 (Clasa_precizie, a text
// column) is a text row.
Fel FelRand(int r);
// The date-picker index of a date row's first comparison (0 to 3), -1 for a
// row that is not a date row; the second comparison's picker is this + 4.
int PickerRand(int r);

// SelectCampuri(r), r = 0 to 31: the SELECT expression of field r + 1.
QString SelectCampuri(int r);
// JoinCampuri(k), k = 0 to 32: piece 0 "TAparate) ", the join of a lookup
// field, ")" for the others.
QString JoinCampuri(int k);
// Where the value list of row r comes from: the table (brackets where it
// holds a blank) and the column.
QPair<QString, QString> SursaValori(int r);

// frmSQL.NumarCamp: the first k (1 to 32) whose TitluriCampuri(k) equals the
// caption exactly, 0 when none does.
int16_t NumarCamp(const QString& caption);
// The sort key of field n: "taparate." + column for a plain field, the
// lookup's name (bracketed when it holds a blank) + ".denumire" otherwise.
QString CheieOrdonare(int n);

// One comparison of a condition row: its operator (list index, -1 when none
// is chosen), the value shown in its value list (a blank for Null), and its
// date picker's date on a date row.
struct Comparatie {
    int op = 0;
    QString valoare;
    QDate data;
};

struct RandConditie {
    bool activ = false;  // cmpCond(r) checked
    bool sau = false;    // chSau(r) checked: the second comparison counts
    Comparatie prima;
    Comparatie doua;
};

struct Selectie {
    QStringList campuri;                    // SelectList, display order
    std::array<RandConditie, 32> randuri;   // condition rows 0 to 31
    QList<QPair<QString, bool>> ordonare;   // ordList: caption and check mark, list order
};

struct Rezultat {
    enum class Stare {
        Ok,
        FaraCampuri,    // no field chosen
        FaraConditii,   // no condition row checked
        FaraOperator,   // a checked row without an operator chosen
    };
    Stare stare = Stare::Ok;
    QString sql;      // the statement (also built when no condition was checked)
    QString mesaj;    // the message to show when not Ok
};

inline const QString kFaraCampuri = QStringLiteral("Nu sint selectate cimpuri de afisat!");
inline const QString kFaraConditii = QStringLiteral("Nu sint stabilite conditii de cautare!");

// The key of the first row of lookup table `tabel` whose Denumire is
// `denumire` (bound), or nothing when there is none. Throws dao::Error.
std::optional<qint64> CheieLookup(dao::Database& db, const QString& tabel, const QString& denumire);

// Builds the statement of frmSQL.Cauta; its ORDER BY, when any key is
// checked, ends in the instrument's key "taparate.Nr_crt" unless that is one
// of the keys (rows equal on the keys chosen come in key order). `db` serves the lookup rows' keys
// (only opened by the caller when a lookup row is checked; may be null when
// none is). Throws dao::Error from the key lookups.
Rezultat Construire(const Selectie& s, dao::Database* db);
// True when the selection has a checked lookup row (the caller then opens
// the database for Construire).
bool AreLookup(const Selectie& s);

}  // namespace selectie
