/*
 * Builds the advanced selection's SQL statement from a Selectie. Two static tables drive it:
 * kCampuri gives each field's kind, SELECT expression, value-list source and date picker, and
 * kJoinuri gives the join text of the lookup fields. Construire validates the selection, then
 * appends the SELECT list, a FROM clause of 33 nested parentheses, a WHERE clause written
 * according to each row's kind, and an ORDER BY. The tables here are indexed from 0, while
 * Module1's arrays are indexed by field number, so row r pairs with entry r + 1 there.
 */
#include "register/selectionquery.h"

#include <cmath>

#include "platform/dao/dao.h"
#include "platform/runtime/basic.h"
#include "shell/module1.h"
#include "shell/module3.h"
#include "shell/valoricoloana.h"

namespace selectie {

namespace {

// One field's description: fel is its row kind, select its SELECT expression, tabelValori and
// coloanaValori the source of its value list, and picker its date-picker index (0 to 3 on the four
// date rows, -1 elsewhere).
struct Camp {
    Fel fel;
    const char16_t* select;
    const char16_t* tabelValori;
    const char16_t* coloanaValori;
    int picker;
};

// The field table, row r = field r + 1.
const Camp kCampuri[32] = {
    {Fel::Numar, u"TAparate.Nr_crt AS Nr", u"TAparate", u"Nr_crt", -1},
    {Fel::Lookup, u"tta.Denumire AS Aparat", u"TTipuri", u"Denumire", -1},
    {Fel::Text, u"TAparate.Cod_intern AS Serie", u"TAparate", u"Cod_intern", -1},
    {Fel::Numar, u"TAparate.An_fabricatie AS An_f", u"TAparate", u"An_fabricatie", -1},
    {Fel::Text, u"TAparate.Domeniu AS Domeniu", u"TAparate", u"Domeniu", -1},
    // Clasa_precizie is a text of 1 to 50 characters ("0,5", "1.6"): compared as a text.
    {Fel::Text, u"TAparate.Clasa_precizie AS Cl_pr", u"TAparate", u"Clasa_precizie", -1},
    {Fel::Lookup, u"TIncadrari.Denumire AS Incadrare", u"TIncadrari", u"Denumire", -1},
    {Fel::Lookup, u"TDepartamente.Denumire AS Departament", u"TDepartamente", u"Denumire", -1},
    {Fel::Lookup, u"TUtilizatori.Denumire AS Utilizator", u"TUtilizatori", u"Denumire", -1},
    {Fel::Lookup, u"[TInterval verificare].Denumire AS Int_ver_et", u"[TInterval verificare]", u"Denumire", -1},
    {Fel::Data, u"TAparate.Ultima_verificare AS Verificat", u"TAparate", u"Ultima_verificare", 0},
    {Fel::Data, u"TAparate.Urmatoarea_verificare AS Expira", u"TAparate", u"Urmatoarea_verificare", 1},
    {Fel::Lookup, u"TRezultate.Denumire AS Rezultat", u"TRezultate", u"Denumire", -1},
    {Fel::Text, u"TAparate.Certificat_nr AS Certificat", u"TAparate", u"Certificat_nr", -1},
    {Fel::Lookup, u"[TMotiv verificare].Denumire AS Motiv", u"[TMotiv verificare]", u"Denumire", -1},
    {Fel::Lookup, u"[TMetoda verificare].Denumire AS Metoda", u"[TMetoda verificare]", u"Denumire", -1},
    {Fel::Lookup, u"[TNorma verificare].Denumire AS Norma", u"[TNorma verificare]", u"Denumire", -1},
    {Fel::Numar, u"TAparate.Valoare_verificare AS Pret", u"TAparate", u"Valoare_verificare", -1},
    {Fel::Lookup, u"ve.Denumire AS [Verificat extern]", u"TEtalon", u"Denumire", -1},
    {Fel::Lookup, u"ae.Denumire AS Etalon", u"TEtalon", u"Denumire", -1},
    {Fel::Text, u"TAparate.Etalon_folosit AS [Etalonat cu]", u"TAparate", u"Etalon_folosit", -1},
    {Fel::Lookup, u"TVerificatori.Denumire AS Verificator", u"TVerificatori", u"Denumire", -1},
    {Fel::Lookup, u"TReparatori.Denumire AS Reparator", u"TReparatori", u"Denumire", -1},
    {Fel::Lookup, u"[TStare aparat].Denumire AS [Stare aparat]", u"[TStare aparat]", u"Denumire", -1},
    {Fel::Lookup, u"[TFirme constructoare].Denumire AS Firma_constr", u"[TFirme constructoare]", u"Denumire", -1},
    {Fel::Data, u"TAparate.Ultima_reparatie", u"TAparate", u"Ultima_reparatie", 2},
    {Fel::Text, u"TAparate.Defect_reparatie", u"TAparate", u"Defect_reparatie", -1},
    {Fel::Data, u"TAparate.Data_inregistrarii", u"TAparate", u"Data_inregistrarii", 3},
    {Fel::Lookup, u"TClienti.Denumire AS Client", u"TClienti", u"Denumire", -1},
    {Fel::Text, u"TAparate.Model AS Model", u"TAparate", u"Model", -1},
    {Fel::Text, u"TAparate.Interval_verificare_etalonare_LO AS Interval_ver_et_LO", u"TAparate",
     u"Interval_verificare_etalonare_LO", -1},
    {Fel::Text, u"TAparate.Observatii AS Observatii", u"TAparate", u"Observatii", -1},
};

// k is the field number whose FROM slot this text fills. Each text ends in the ")" that closes one
// of the clause's opening parentheses.
struct Join {
    int k;
    const char16_t* text;
};

// Field numbers missing from this table get a bare ")" from JoinCampuri, so each number from 1 to
// 32 closes exactly one parenthesis.
const Join kJoinuri[16] = {
    {2, u"INNER JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat) "},
    {7, u"INNER JOIN TIncadrari ON TAparate.Incadrare_aparat = TIncadrari.Incadrare_aparat) "},
    {8, u"INNER JOIN TDepartamente ON TAparate.Departament = TDepartamente.Departament) "},
    {9, u"INNER JOIN TUtilizatori ON TAparate.Utilizator = TUtilizatori.Utilizator) "},
    {10, u"INNER JOIN [TInterval verificare] ON TAparate.Interval_verificare_etalonare = "
         u"[TInterval verificare].Interval_verificare_etalonare) "},
    {13, u"INNER JOIN TRezultate ON TAparate.Rezultat_verificare = TRezultate.Id) "},
    {15, u"INNER JOIN [TMotiv verificare] ON TAparate.Motiv_verificare_etalonare = "
         u"[TMotiv verificare].Motiv_verificare_etalonare) "},
    {16, u"INNER JOIN [Tmetoda verificare] ON TAparate.Metoda_verificare_etalonare = "
         u"[TMetoda verificare].Metoda_verificare_etalonare) "},
    {17, u"INNER JOIN [TNorma verificare] ON TAparate.Norma_verificare_etalonare = "
         u"[TNorma verificare].Norma_verificare_etalonare) "},
    {19, u"INNER JOIN TEtalon AS ve ON TAparate.Verificat_extern = ve.Id) "},
    {20, u"INNER JOIN TEtalon AS ae ON TAparate.Aparat_etalon = ae.Id) "},
    {22, u"INNER JOIN TVerificatori ON TAparate.Verificator = TVerificatori.Verificator) "},
    {23, u"INNER JOIN TReparatori ON TAparate.Reparator = TReparatori.Reparator) "},
    {24, u"INNER JOIN [TStare aparat] ON TAparate.Stare_aparat = [TStare aparat].Stare) "},
    {25, u"INNER JOIN [TFirme constructoare] ON TAparate.Firme_constructoare = "
         u"[TFirme constructoare].Firme_constructoare) "},
    {29, u"INNER JOIN TClienti ON TAparate.Client = TClienti.Client) "},
};

// Written in place of a value that cannot become a literal; a comparison with Null matches no
// instrument.
const QString kNull = QStringLiteral("Null");
// A text compared or sorted as the program compares texts.
const QString kInOrdineaProgramului = QStringLiteral(" collate TARVEX");

// Column `coloana` of TAparate as a text row compares it: as text.
QString textul(const QString& coloana) { return valoriColoana::CaText(QStringLiteral("taparate.") + coloana); }

// A name written as SQL names it: between brackets when it holds a blank.
QString numeSql(const QString& nume) { return nume.contains(QLatin1Char(' ')) ? dao::bracket(nume) : nume; }

// The value of a number row as a literal the program writes itself: the
// number the text holds under the locale (a decimal comma included), with a
// period as the decimal separator; Null when the text holds no number (the
// blank that stands for Null), which matches no instrument.
QString literalNumar(const QString& valoare) {
    std::optional<double> n = Basic::readNumber(valoare.trimmed());
    if (!n) {
        const QString t = valoare.trimmed();
        bool ok = false;
        const double d = t.toDouble(&ok);  // "12.5" as the database may hand it
        if (ok) n = d;
    }
    // An infinite or NaN result is written as Null too, since it has no literal form.
    if (!n || !std::isfinite(*n)) return kNull;
    // A whole number below 9e15 in magnitude is written with no decimal part, so 12.0 gives "12".
    // Any other number keeps up to 15 significant digits, so 12.5 gives "12.5".
    if (*n == std::floor(*n) && std::fabs(*n) < 9.0e15) return QString::number(static_cast<qint64>(*n));
    return QString::number(*n, 'g', 15);
}

// An empty text from DataSQL becomes Null. Otherwise the text is wrapped in # delimiters, with a
// leading blank so it follows the operator directly.
QString literalData(const QDate& d) {
    const QString t = Module3::DataSQL(d);
    return t.isEmpty() ? kNull : QStringLiteral(" #") + t + QStringLiteral("#");
}

// Row r's caption for messages, or its field number r + 1 when the dictionary has no caption for
// it.
QString captie(int r) {
    const QString t = Module1::TitluriCampuri[r + 1];
    return t.isEmpty() ? QString::number(r + 1) : t;
}

}  // namespace

// Any index outside 0 to 4, including -1 for none, gives an empty text, which Construire treats as
// no operator chosen.
QString Operator(int index) {
    static const char* const ops[kNumarOperatori] = {"=", ">", "<", ">=", "<="};
    return index >= 0 && index < kNumarOperatori ? QString::fromLatin1(ops[index]) : QString();
}

QStringList Operatori() {
    QStringList l;
    for (int i = 0; i < kNumarOperatori; ++i) l << Operator(i);
    return l;
}

// An out-of-range row counts as a text row.
Fel FelRand(int r) { return r >= 0 && r < 32 ? kCampuri[r].fel : Fel::Text; }

int PickerRand(int r) { return r >= 0 && r < 32 ? kCampuri[r].picker : -1; }

QString SelectCampuri(int r) { return r >= 0 && r < 32 ? QString::fromUtf16(kCampuri[r].select) : QString(); }

// Piece 0 names the base table and closes the first parenthesis. A k outside 0 to 32 gives an
// empty text.
QString JoinCampuri(int k) {
    if (k == 0) return QStringLiteral("TAparate) ");
    for (const Join& j : kJoinuri)
        if (j.k == k) return QString::fromUtf16(j.text);
    return k >= 1 && k <= 32 ? QStringLiteral(")") : QString();
}

QPair<QString, QString> SursaValori(int r) {
    if (r < 0 || r >= 32) return {};
    return {QString::fromUtf16(kCampuri[r].tabelValori), QString::fromUtf16(kCampuri[r].coloanaValori)};
}

// A linear search for an exact match; when two captions are equal, the lower field number wins.
int16_t NumarCamp(const QString& caption) {
    for (int k = 1; k <= 32; ++k)
        if (Module1::TitluriCampuri[k] == caption) return static_cast<int16_t>(k);
    return 0;
}

// Text and lookup keys get the program's collation, while numbers and dates sort without it. An
// empty alias, or "TAparate", means a plain TAparate column; any other alias sorts by that table's
// denumire.
QString CheieOrdonare(int n) {
    if (n < 1 || n > 32) return QString();
    const QString alias = Module1::AliasCampuri[n];
    // Texts (a lookup's name too) in the program's order.
    const QString ordine = FelRand(n - 1) == Fel::Text || FelRand(n - 1) == Fel::Lookup ? kInOrdineaProgramului
                                                                                       : QString();
    if (alias.isEmpty() || alias == QLatin1String("TAparate"))
        return QStringLiteral("taparate.") + Module1::CampuriAparate[n] + ordine;
    return numeSql(alias) + QStringLiteral(".denumire") + ordine;
}

// The name is bound as a parameter and compared as text under the program's collation. The first
// column of the first matching row is taken as the key. A Null or non-numeric key gives nothing,
// just as no row does.
std::optional<qint64> CheieLookup(dao::Database& db, const QString& tabel, const QString& denumire) {
    auto rs = db.openRecordset(QStringLiteral("select * from ") + dao::bracket(tabel) + QStringLiteral(" where ") +
                                   valoriColoana::CaText(QStringLiteral("denumire")) +
                                   QStringLiteral("=? collate TARVEX"),
                               {denumire});
    if (rs->eof()) return std::nullopt;
    const QVariant v = rs->field(0).value();
    if (v.isNull()) return std::nullopt;
    bool ok = false;
    const qint64 k = v.toLongLong(&ok);
    return ok ? std::optional<qint64>(k) : std::nullopt;
}

bool AreLookup(const Selectie& s) {
    for (int r = 0; r < 32; ++r)
        if (s.randuri[r].activ && FelRand(r) == Fel::Lookup) return true;
    return false;
}

Rezultat Construire(const Selectie& s, dao::Database* db) {
    Rezultat rez;
    // 1. The chosen fields come first.
    if (s.campuri.isEmpty()) {
        rez.stare = Rezultat::Stare::FaraCampuri;
        rez.mesaj = kFaraCampuri;
        return rez;
    }
    // A checked row must have its operators (a loaded file may leave none).
    for (int r = 0; r < 32; ++r) {
        const RandConditie& rc = s.randuri[r];
        if (!rc.activ) continue;
        // The second operator is required only when the row's second comparison is checked.
        if (Operator(rc.prima.op).isEmpty() || (rc.sau && Operator(rc.doua.op).isEmpty())) {
            rez.stare = Rezultat::Stare::FaraOperator;
            rez.mesaj = QStringLiteral("Nu este ales operatorul de comparatie pentru cimpul '") + captie(r) +
                        QStringLiteral("'!");
            return rez;
        }
    }

    // 2. SELECT list.
    QString sql = QStringLiteral("select");
    bool primul = true;
    // A caption that names no field is skipped. When every caption is skipped, the result is
    // FaraCampuri, as for an empty list.
    for (const QString& c : s.campuri) {
        const int n = NumarCamp(c);
        if (n < 1) continue;  // a caption of no field: nothing to select
        sql += primul ? QStringLiteral(" ") : QStringLiteral(", ");
        sql += SelectCampuri(n - 1);
        primul = false;
    }
    if (primul) {
        rez.stare = Rezultat::Stare::FaraCampuri;
        rez.mesaj = kFaraCampuri;
        return rez;
    }

    // 3. FROM clause: 33 parentheses, every join.
    sql += QStringLiteral(" FROM ") + QString(33, QLatin1Char('('));
    for (int k = 0; k <= 32; ++k) sql += JoinCampuri(k);

    // 4. WHERE clause.
    bool primaConditie = true;
    for (int r = 0; r < 32; ++r) {
        const RandConditie& rc = s.randuri[r];
        if (!rc.activ) continue;
        // The "where" is written once, before the first checked row; each later row is prefixed
        // with "and".
        if (primaConditie) sql += QStringLiteral(" where");
        const Fel fel = FelRand(r);
        const QString C = Module1::CampuriAparate[r + 1];
        const QString O1 = Operator(rc.prima.op);
        const QString O2 = Operator(rc.doua.op);
        // Date rows join their two comparisons with "and" and need no parentheses. The other kinds
        // join them with "or", so they are parenthesised to keep "x and y or z" from binding
        // across rows.
        if (fel == Fel::Data) {
            sql += primaConditie ? QStringLiteral(" taparate.") : QStringLiteral(" and taparate.");
        } else if (fel == Fel::Text) {
            sql += primaConditie ? QStringLiteral(" (") : QStringLiteral(" and (");
        } else {
            sql += primaConditie ? QStringLiteral(" (taparate.") : QStringLiteral(" and (taparate.");
        }
        primaConditie = false;
        switch (fel) {
        case Fel::Numar:
            // For example, operator index 1 and the value "12,5" add "taparate.C>12.5", where C is
            // the row's column.
            sql += C + O1 + literalNumar(rc.prima.valoare);
            if (rc.sau) sql += QStringLiteral(" or taparate.") + C + O2 + literalNumar(rc.doua.valoare);
            sql += QStringLiteral(")");
            break;
        case Fel::Text:
            // As text, whatever a tool stored (a blob as the text its bytes
            // spell), as the row's value list reads it.
            sql += textul(C) + O1 + dao::quote(rc.prima.valoare) + kInOrdineaProgramului;
            if (rc.sau)
                sql += QStringLiteral(" or ") + textul(C) + O2 + dao::quote(rc.doua.valoare) + kInOrdineaProgramului;
            sql += QStringLiteral(")");
            break;
        case Fel::Data:
            sql += C + O1 + literalData(rc.prima.data);
            // With ">=" first and "<=" second, the two comparisons bound a date range.
            if (rc.sau) sql += QStringLiteral(" and taparate.") + C + O2 + literalData(rc.doua.data);
            break;
        case Fel::Lookup: {
            // The key of the name chosen; a name with no row compares with
            // Null and matches no instrument.
            const QString tabel = Module1::TabeleCampuri[r + 1];
            // Without a database, every lookup value becomes Null and the row matches nothing.
            auto cheie = [&](const QString& v) -> QString {
                if (!db) return kNull;
                const auto k = CheieLookup(*db, tabel, v);
                return k ? QString::number(*k) : kNull;
            };
            // Each name is looked up separately, so one row may run two key queries.
            sql += C + O1 + cheie(rc.prima.valoare);
            if (rc.sau) sql += QStringLiteral(" or taparate.") + C + O2 + cheie(rc.doua.valoare);
            sql += QStringLiteral(")");
            break;
        }
        }
    }

    // 5. ORDER BY clause. Rows equal on every key chosen come in the order
    // of the instruments' keys, whatever statistics a tool left in the file:
    // the key closes the clause unless it is one of the keys chosen.
    bool primaCheie = true;
    bool dupaNumar = false;
    for (const auto& [c, bifat] : s.ordonare) {
        // Unchecked ordering entries and captions of no field are skipped; with no key left, there
        // is no ORDER BY at all.
        if (!bifat) continue;
        const int n = NumarCamp(c);
        if (n < 1) continue;
        sql += primaCheie ? QStringLiteral(" order by ") : QStringLiteral(", ");
        sql += CheieOrdonare(n);
        primaCheie = false;
        dupaNumar = dupaNumar || n == 1;
    }
    // For example, keys 8 and 1 checked give "order by <key 8>, <key 1>" with nothing appended.
    // Key 8 alone gets ", " plus field 1's key appended.
    if (!primaCheie && !dupaNumar) sql += QStringLiteral(", ") + CheieOrdonare(1);

    rez.sql = sql;
    // 6. No condition: nothing is handed over.
    if (primaConditie) {
        rez.stare = Rezultat::Stare::FaraConditii;
        rez.mesaj = kFaraConditii;
    }
    return rez;
}

}  // namespace selectie
