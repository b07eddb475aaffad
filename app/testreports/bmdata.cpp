/*
 * Implements the data side of the test report and the measurement bulletin on a dao::Database. Two
 * static Document descriptors give each table's name, key column, whole-document search field and
 * sort order. Searches check a field name against the table's real columns through Coloana before
 * it reaches SQL, read only numbers and keys, and then fetch whole rows one key at a time. Both
 * saves check the number, open a transaction, validate the lines, update each stored line by key
 * or insert it, set the shared fields again on every row of the number, commit, and only then
 * write new keys back into the caller's lines.
 */
#include "testreports/bmdata.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/dao/dao.h"
#include "platform/runtime/basic.h"
#include "shell/globals.h"
#include "shell/module3.h"
#include "shell/valoricoloana.h"

namespace bm {

// Function-local statics are built on the first call and then handed out by reference, so every
// caller shares the same two descriptors.
const Document& Raport() {
    static const Document d{QStringLiteral("TBTestare"), QStringLiteral("NrCrt"), QStringLiteral("Serie"),
                            QStringLiteral("NrCrt")};
    return d;
}

const Document& Buletin() {
    static const Document d{QStringLiteral("TBM2"), QStringLiteral("Nr_crt"), QStringLiteral("Caracteristici"),
                            QStringLiteral("Numar, Nr_crt")};
    return d;
}

// Example: a Max of 41 gives 42; an empty table returns Null, which is read as 0 and falls to
// NumarStart, and so does a table whose largest Numar is 0.
qint64 NumarUrmator(dao::Database& db, const Document& d) {
    const QVariant max = db.scalar(QStringLiteral("SELECT Max(Numar) AS NrMax FROM %1").arg(d.tabel));
    const qint64 n = max.isNull() ? 0 : max.toLongLong();
    return n != 0 ? n + 1 : NumarStart;
}

std::optional<qint64> Intreg(const QString& text) {
    const auto x = Basic::readNumber(text);
    // NaN, infinities and magnitudes beyond 9e15 are refused before the cast, so the rounded value
    // always fits in qint64.
    if (!x || !std::isfinite(*x) || std::fabs(*x) > 9.0e15) return std::nullopt;
    return static_cast<qint64>(Basic::roundToInteger(*x));
}

std::optional<qint64> NumarDocument(const QString& text) {
    const QString t = text.trimmed();
    // Allowing at most ten digits keeps toLongLong well inside qint64, and the int32 check caps
    // the value after that: "2147483647" passes, while "2147483648", also ten digits, is refused.
    if (t.isEmpty() || t.size() > 10) return std::nullopt;
    for (QChar c : t)
        if (c < u'0' || c > u'9') return std::nullopt;
    const qint64 n = t.toLongLong();
    if (n > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return n;
}

// ---- Searches ------------------------------------------------------------------

QString Coloana(dao::Database& db, const Document& d, const QString& camp) {
    // Returns the schema's own spelling, so callers bracket the real name and never the caller's
    // text; the first case-insensitive match wins.
    for (const QString& c : db.fieldNames(d.tabel))
        if (c.compare(camp, Qt::CaseInsensitive) == 0) return c;
    return {};
}

namespace {
QString dataCuLiniute(const QVariant& v, const QString& text) {
    const auto d = Basic::toDate(v);
    // A value that is no date keeps the field's text; when SeparatorData is empty, the short date
    // is used as it is.
    if (!d) return text;
    const QString t = Basic::shortDate(*d);
    return SeparatorData.isEmpty() ? t : Module3::InlocuireSir(t, SeparatorData, QStringLiteral("-"));
}

// Every column goes into the map under its lower-cased name, so Rand::operator[] finds it in any
// letter case; the key is read from the document's own key column, while Numar and Data are read
// by fixed name, and a Data that is no date leaves r.data null.
Rand citire(const dao::Recordset& rs, const Document& d) {
    Rand r;
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const dao::Field f = rs.field(i);
        r.text.insert(f.name().toLower(), f.text());
    }
    r.cheie = rs.field(d.cheie).value().toLongLong();
    r.numar = rs.field(QStringLiteral("Numar")).value().toLongLong();
    if (const auto dt = Basic::toDate(rs.field(QStringLiteral("Data")).value())) r.data = *dt;
    return r;
}
}  // namespace

namespace {
// Column `col` of the document's table as a search compares it: a text as
// text (a blob as the text its bytes spell) in the program's order,
// anything else as itself.
QString comparat(dao::Database& db, const Document& d, const QString& col) {
    // Non-text columns are compared as they are; text columns go through valoriColoana::CaText and
    // the TARVEX collation, the same collation the line lookups below use.
    if (!db.fieldIsText(d.tabel, col)) return dao::bracket(col);
    return valoriColoana::CaText(dao::bracket(col)) + QStringLiteral(" COLLATE TARVEX");
}
}  // namespace

QStringList ValoriCamp(dao::Database& db, const Document& d, const QString& camp) {
    QStringList valori;
    const QString col = Coloana(db, d, camp);
    if (col.isEmpty()) return valori;
    // Text columns take their distinct values from valoriColoana::Distincte, which also returns
    // what it left out for AnuntaOmise to report; other columns use a plain SELECT DISTINCT.
    if (db.fieldIsText(d.tabel, col)) {
        const valoriColoana::Lista lista = valoriColoana::Distincte(db, d.tabel, dao::bracket(col));
        for (const QVariant& v : lista.valori)
            if (!v.isNull()) valori << v.toString();
        valoriColoana::AnuntaOmise(db, d.tabel, col, lista.omise);
        return valori;
    }
    auto rs = db.openRecordset(QStringLiteral("SELECT DISTINCT %1 AS Camp FROM %2").arg(dao::bracket(col), d.tabel));
    const bool data = col.compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        const dao::Field f = rs->field(0);
        if (f.isNull()) continue;
        valori << (data ? dataCuLiniute(f.value(), f.text()) : f.text());
    }
    return valori;
}

namespace {
// The rows of `d` with these keys, whole, in the order of the keys.
std::vector<Rand> randuriDupaChei(dao::Database& db, const Document& d, const std::vector<qint64>& chei) {
    // One key at a time: SQLite reads a row by its one key through the key
    // whatever a tool's statistics say, while a list of keys as long as the
    // table the statistics tell of (gathered on a new file) is answered by
    // reading the whole table.
    QHash<qint64, Rand> gasite;
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(d.tabel, dao::bracket(d.cheie));
    for (const qint64 k : chei) {
        auto rs = db.openRecordset(sql, {k});
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            Rand r = citire(*rs, d);
            gasite.insert(r.cheie, std::move(r));
        }
    }
    std::vector<Rand> out;
    out.reserve(chei.size());
    // Puts the rows back in the order of chei; a key whose row is gone by now is skipped, so the
    // result can be shorter than chei.
    for (qint64 k : chei)
        if (gasite.contains(k)) out.push_back(gasite.value(k));
    return out;
}
}  // namespace

Cautare CautareDocumente(dao::Database& db, const Document& d, const QString& camp, const QString& valoare,
                         const QString& nr) {
    Cautare r;
    const QString col = Coloana(db, d, camp);
    if (col.isEmpty()) return r;
    // The value is bound as text unless the column is Data or Numar; a value that cannot be read
    // as the needed type returns an empty Cautare instead of running a query.
    QVariant v = valoare;
    if (col.compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0) {
        const auto dt = Basic::readDate(valoare);
        if (!dt) return r;
        v = *dt;
    } else if (col.compare(QLatin1String("Numar"), Qt::CaseInsensitive) == 0) {
        const auto n = Basic::readNumber(valoare);
        if (!n) return r;
        v = *n;
    }
    // The column expression comes from Coloana and comparat, and the value is bound as a
    // parameter.
    QString unde = QStringLiteral(" FROM %1 WHERE %2 = ?").arg(d.tabel, comparat(db, d, col));
    QVariantList params{v};
    // An nr that is no number finds nothing, rather than the filter being dropped.
    if (!nr.isEmpty()) {
        const auto n = Basic::readNumber(nr);
        if (!n) return r;
        unde += QStringLiteral(" AND Numar = ?");
        params << *n;
    }
    unde += QStringLiteral(" ORDER BY ") + d.ordine;
    // Only the numbers and keys of the rows found are read: a search may
    // find most of a table, and the window shows one document of it.
    auto rs = db.openRecordset(QStringLiteral("SELECT Numar, %1").arg(dao::bracket(d.cheie)) + unde, params);
    if (rs->eof()) return r;
    std::vector<qint64> chei;
    rs->moveFirst();
    // Searching the campIntreg field switches to every row of the first match's Numar, ordered by
    // key: a Serie found in report 12 brings back every line of report 12.
    if (col.compare(d.campIntreg, Qt::CaseInsensitive) == 0) {
        // The whole document of the first row found.
        const QVariant n = rs->field(0).value();
        rs = db.openRecordset(QStringLiteral("SELECT Numar, %1 FROM %2 WHERE Numar = ? ORDER BY %1")
                                  .arg(dao::bracket(d.cheie), d.tabel),
                              {n});
        if (rs->eof()) return r;
        rs->moveFirst();
    }
    r.gasit = true;
    // primul decides which document is shown: only rows with that number contribute keys, while
    // the other numbers only feed the list.
    const qint64 primul = rs->field(0).value().toLongLong();
    qint64 ultimul = primul;
    if (nr.isEmpty()) r.numere << QString::number(primul);
    // Example on the test report, which is ordered by NrCrt: numbers 5, 7, 5 with no nr give
    // numere 5, 7, 5, listaVizibila true, and the keys of both rows numbered 5. When nr is given,
    // numere stays empty.
    for (; !rs->eof(); rs->moveNext()) {
        const qint64 numar = rs->field(0).value().toLongLong();
        if (numar != ultimul) {
            ultimul = numar;
            if (nr.isEmpty()) {
                r.numere << QString::number(numar);
                r.listaVizibila = true;
            }
        }
        if (numar == primul) chei.push_back(rs->field(1).value().toLongLong());
    }
    r.linii = randuriDupaChei(db, d, chei);
    // Taken away by another copy of the program in between: as if not found.
    if (r.linii.empty()) return Cautare{};
    return r;
}

// ---- Test report -------------------------------------------------------------------

namespace {
QVariant idAparat(const QString& text) {
    const auto n = Intreg(text);
    // An instrument id that is blank or no number is stored as Null, not as 0.
    return n ? QVariant(*n) : QVariant();
}

bool numarStocat(dao::Database& db, const Document& d, qint64 n) {
    return !db.scalar(QStringLiteral("SELECT Numar FROM %1 WHERE Numar = ?").arg(d.tabel), {n}).isNull();
}
}  // namespace

Rezultat SalvareRaport(dao::Database& db, const QString& numar, const QDate& data, bool stocat,
                       std::vector<LinieRaport>& linii) {
    const auto n = NumarDocument(numar);
    if (!n) return {Stare::NumarInvalid, 0};
    // The transaction opens before the number check, so the check and every write see the same
    // state; any return before tr.commit() leaves it uncommitted.
    auto tr = db.begin();
    // A used number refuses the new report before any of its lines is looked at.
    if (!stocat && numarStocat(db, Raport(), *n)) return {Stare::NumarExistent, 0};
    for (size_t i = 0; i < linii.size(); ++i)
        if (linii[i].cheie == 0 && linii[i].serie.isEmpty()) return {Stare::FaraAparat, static_cast<int>(i) + 1};
    std::vector<qint64> chei;
    for (const LinieRaport& l : linii) {
        const QVariantList valori{*n, idAparat(l.idAparat), data, l.comanda, l.aparat, l.serie, l.domeniu,
                                  l.metoda, l.rezultat, l.etalon, l.observatii};
        int scrise = 0;
        // scrise stays 0 both for a new line and for an UPDATE that matched no row because the key
        // was deleted meanwhile; either way the line falls through to an INSERT with a new key.
        if (l.cheie != 0) {
            QVariantList p = valori;
            p << l.cheie;
            scrise = db.execute(QStringLiteral("UPDATE TBTestare SET Numar = ?, Id_aparat = ?, Data = ?, Comanda = ?, "
                                               "Aparat = ?, Serie = ?, Domeniu = ?, Metoda = ?, Rezultat = ?, "
                                               "Etalon = ?, Observatii = ? WHERE NrCrt = ?"),
                                p);
        }
        if (scrise > 0) {
            chei.push_back(l.cheie);
            continue;
        }
        db.execute(QStringLiteral("INSERT INTO TBTestare (Numar, Id_aparat, Data, Comanda, Aparat, Serie, Domeniu, "
                                  "Metoda, Rezultat, Etalon, Observatii) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   valori);
        chei.push_back(db.lastInsertId());
    }
    // Rows of this number that are not among linii also take the new date.
    db.execute(QStringLiteral("UPDATE TBTestare SET Data = ? WHERE Numar = ?"), {data, *n});
    tr.commit();
    // chei holds exactly one entry per line, in order, and is copied back only after commit, so a
    // throw from execute or commit leaves the caller's keys unchanged.
    for (size_t i = 0; i < linii.size(); ++i) linii[i].cheie = chei[i];
    return {};
}

qint64 CautareLinieRaport(dao::Database& db, const QString& numar, const QString& serie, const QString& comanda,
                          qint64 cheie) {
    const auto n = Intreg(numar);
    if (!n) return 0;
    // ORDER BY (NrCrt = ?) DESC puts the caller's own row first when it matches; otherwise the
    // smallest NrCrt among the matches is taken. A number that Intreg cannot read returns 0
    // without a query.
    const QVariant k = db.scalar(QStringLiteral("SELECT NrCrt FROM TBTestare WHERE Numar = ? AND Serie = ? COLLATE TARVEX "
                                                "AND Comanda = ? COLLATE TARVEX ORDER BY (NrCrt = ?) DESC, NrCrt LIMIT 1"),
                                 {*n, serie, comanda, cheie});
    return k.isNull() ? 0 : k.toLongLong();
}

// ---- Measurement bulletin --------------------------------------------------------

Rezultat SalvareBuletin(dao::Database& db, const QString& numar, const QDate& data, bool stocat,
                        const AntetBuletin& a, std::vector<LinieBuletin>& linii) {
    const auto n = NumarDocument(numar);
    if (!n) return {Stare::NumarInvalid, 0};
    auto tr = db.begin();
    // A used number refuses the new bulletin before any of its lines is looked at.
    if (!stocat && numarStocat(db, Buletin(), *n)) return {Stare::NumarExistent, 0};
    // The lines: the stored ones, then the new ones up to the first empty characteristic.
    size_t capat = 0;
    // capat stops at the first unstored row whose characteristic is empty; rows after it are
    // neither checked nor written, stored ones included.
    for (; capat < linii.size(); ++capat) {
        const LinieBuletin& l = linii[capat];
        const int r = static_cast<int>(capat) + 1;
        if (l.cheie != 0) {
            if (l.caracteristici.isEmpty()) return {Stare::FaraCaracteristici, r};
        } else if (l.caracteristici.isEmpty()) {
            break;
        }
        // Example: a stored row 3 that has its characteristic but no values returns FaraValori
        // with linie 3.
        if (l.valori.isEmpty()) return {Stare::FaraValori, r};
    }
    // The sixteen header values follow the order of the sixteen names in coloane; set and the
    // INSERT both rely on that order.
    const QVariantList antet{*n,           data,           a.obiect,     a.fabricatie,    a.tip,
                             a.serie,      a.caracteristiciObiect, a.solicitant, a.metoda, a.etaloane,
                             a.valabilitateE, a.observatii, a.rezultat,  a.valabilitateV, a.sef,
                             a.executant};
    const QString coloane = QStringLiteral(
        "Numar, Data, Obiect_masurat, Fabricatie, Tip, Serie, Caracteristici_obiect, Solicitant, Metoda_masurare, "
        "Etaloane_folosite, Valabilitate_etaloane, Observatii, Rezultat_verificare, Valabilitate_verificare, "
        "Sef_laborator, Executant");
    QString set;
    // Builds "Numar = ?, Data = ?, …" from the same column list, so its placeholders line up with
    // antet.
    for (const QString& c : coloane.split(QStringLiteral(", "))) set += (set.isEmpty() ? "" : ", ") + c + " = ?";

    std::vector<qint64> chei;
    for (size_t i = 0; i < capat; ++i) {
        const LinieBuletin& l = linii[i];
        int scrise = 0;
        if (l.cheie != 0) {
            QVariantList p = antet;
            p << l.caracteristici << l.valori << l.cheie;
            scrise = db.execute(
                QStringLiteral("UPDATE TBM2 SET %1, Caracteristici = ?, Valori_masurate = ? WHERE Nr_crt = ?").arg(set), p);
        }
        if (scrise > 0) {
            chei.push_back(l.cheie);
            continue;
        }
        QVariantList p = antet;
        p << l.caracteristici << l.valori;
        // Sixteen header placeholders, plus the characteristic and the values, make eighteen:
        // seventeen "?, " and a final "?".
        db.execute(QStringLiteral("INSERT INTO TBM2 (%1, Caracteristici, Valori_masurate) VALUES (%2)")
                       .arg(coloane, QStringLiteral("?, ").repeated(17) + QStringLiteral("?")),
                   p);
        chei.push_back(db.lastInsertId());
    }
    // Every line of the bulletin carries its header.
    QVariantList p = antet;
    p << *n;
    db.execute(QStringLiteral("UPDATE TBM2 SET %1 WHERE Numar = ?").arg(set), p);
    tr.commit();
    // Keys are copied back only after commit, and only for the rows below capat that were written.
    for (size_t i = 0; i < capat; ++i) linii[i].cheie = chei[i];
    return {};
}

QList<qint64> NumereExistente(dao::Database& db) { return NumereSiUrmatorul(db).existente; }

NumereBuletine NumereSiUrmatorul(dao::Database& db) {
    NumereBuletine n;
    // The change counter is read before and after the scan; contor is set only when both readings
    // exist and are equal, and otherwise stays empty.
    const std::optional<quint32> inainte = db.changeCounter();
    auto rs = db.openRecordset(QStringLiteral("SELECT Numar FROM TBM2 ORDER BY Numar"));
    // Max(Numar) is the value the same column's ORDER BY puts last (Null
    // when every row's is, as for an empty table).
    QVariant ultimul;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        ultimul = rs->field(0).value();
        n.existente << ultimul.toLongLong();
    }
    // Example: numbers 3 and 8 give existente {3, 8} and urmator 9; an empty table gives {0}, and
    // because ultimul stays Null, urmator becomes NumarStart.
    if (n.existente.isEmpty()) n.existente << 0;
    const qint64 max = ultimul.isNull() ? 0 : ultimul.toLongLong();
    n.urmator = max != 0 ? max + 1 : NumarStart;
    if (inainte && db.changeCounter() == inainte) n.contor = inainte;
    return n;
}

qint64 CautareLinieBuletin(dao::Database& db, const QString& numar, const QString& caracteristici, qint64 cheie) {
    const auto n = Intreg(numar);
    if (!n) return 0;
    // Same choice as the report lookup: the row with the caller's key first, otherwise the
    // smallest Nr_crt with this number and characteristic.
    const QVariant k = db.scalar(QStringLiteral("SELECT Nr_crt FROM TBM2 WHERE Numar = ? AND "
                                                "Caracteristici = ? COLLATE TARVEX "
                                                "ORDER BY (Nr_crt = ?) DESC, Nr_crt LIMIT 1"),
                                 {*n, caracteristici, cheie});
    return k.isNull() ? 0 : k.toLongLong();
}

void StergereRand(dao::Database& db, const Document& d, qint64 cheie) {
    // The key is bound as a parameter; when no row has it, nothing is deleted and no error is
    // raised here.
    db.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(d.tabel, d.cheie), {cheie});
}

}  // namespace bm
