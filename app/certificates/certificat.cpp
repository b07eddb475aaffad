#include "certificates/certificat.h"

#include <QVariant>
#include <QVariantList>

#include "platform/dao/dao.h"
#include "platform/runtime/basic.h"
#include "shell/globals.h"
#include "shell/module3.h"
#include "shell/valoricoloana.h"

namespace ce {

namespace {

// The columns a save writes, after Numar, in the order the row is filled.
void scriereColoane(dao::Recordset& rs, const Certificat& c, bool cuPozLista) {
    rs.setValue(QStringLiteral("Data"), c.Data.isValid() ? QVariant(c.Data) : QVariant());
    rs.setValue(QStringLiteral("Obiect"), c.Obiect);
    if (cuPozLista) rs.setValue(QStringLiteral("Poz_Lista"), c.PozLista);
    rs.setValue(QStringLiteral("Producator"), c.Producator);
    rs.setValue(QStringLiteral("Serie"), c.Serie);
    rs.setValue(QStringLiteral("Beneficiar"), c.Beneficiar);
    rs.setValue(QStringLiteral("Comanda"), c.Comanda);
    const auto pagini = Basic::readNumber(c.Pagini);
    rs.setValue(QStringLiteral("Pagini"),
                pagini ? QVariant::fromValue<qlonglong>(Basic::roundToInteger(*pagini)) : QVariant());
    rs.setValue(QStringLiteral("Metoda"), c.Metoda);
    rs.setValue(QStringLiteral("Norma"), c.Norma);
    rs.setValue(QStringLiteral("Conditii"), c.Conditii);
    rs.setValue(QStringLiteral("Etaloane"), c.Etaloane);
    rs.setValue(QStringLiteral("Rezultate"), c.Rezultate);
    rs.setValue(QStringLiteral("Incertitudine"), c.Incertitudine);
    rs.setValue(QStringLiteral("Verificator"), c.Verificator);
    rs.setValue(QStringLiteral("Responsabil"), c.Responsabil);
    rs.setValue(QStringLiteral("Rezultat_verificare"), c.RezultatVerificare);
}

// The current row of a TBCE recordset as a certificate.
Certificat citireRand(const dao::Recordset& rs) {
    Certificat c;
    auto t = [&rs](const char* name) { return rs.field(QString::fromLatin1(name)).text(); };
    c.Numar = t("Numar");
    const QVariant data = rs.field(QStringLiteral("Data")).value();
    if (const auto d = Basic::toDate(data)) c.Data = *d;
    c.Obiect = t("Obiect");
    c.PozLista = t("Poz_Lista");
    c.Producator = t("Producator");
    c.Serie = t("Serie");
    c.Beneficiar = t("Beneficiar");
    c.Comanda = t("Comanda");
    c.Pagini = t("Pagini");
    c.Metoda = t("Metoda");
    c.Norma = t("Norma");
    c.Conditii = t("Conditii");
    c.Etaloane = t("Etaloane");
    c.Rezultate = t("Rezultate");
    c.Incertitudine = t("Incertitudine");
    c.Verificator = t("Verificator");
    c.Responsabil = t("Responsabil");
    c.RezultatVerificare = t("Rezultat_verificare");
    return c;
}

// A certificate's number as the program compares it: as text, whatever a
// tool stored (a blob is the text its bytes spell).
const QString kNumarEgal = valoriColoana::CaText(QStringLiteral("Numar")) + QStringLiteral(" = ? COLLATE TARVEX");

bool numarFolosit(dao::Database& db, const QString& numar, qint64 exceptId) {
    return db.scalar(QStringLiteral("SELECT count(*) FROM TBCE WHERE ") + kNumarEgal + QStringLiteral(" AND IdCE <> ?"),
                     {numar, QVariant::fromValue<qlonglong>(exceptId)})
               .toLongLong() > 0;
}

// The column of TBCE named `camp`, spelled as the table spells it; "" when none.
QString coloana(dao::Database& db, const QString& camp) {
    for (const QString& f : db.fieldNames(QStringLiteral("TBCE")))
        if (f.compare(camp, Qt::CaseInsensitive) == 0) return f;
    return QString();
}

}  // namespace

Verificare VerificareCertificat(const Certificat& c) {
    struct Regula {
        Caseta caseta;
        const QString* text;
        const char* mesaj;
    };
    const Regula reguli[] = {
        {Caseta::Numar, &c.Numar, "Completati numarul!"},
        {Caseta::Obiect, &c.Obiect, "Completati obiectul!"},
        {Caseta::Serie, &c.Serie, "Completati seria!"},
        {Caseta::Comanda, &c.Comanda, "Completati comanda!"},
        {Caseta::Pagini, &c.Pagini, "Completati numarul de pagini cu o valoare numerica!"},
        {Caseta::Conditii, &c.Conditii, "Completati conditiile!"},
        {Caseta::Etaloane, &c.Etaloane, "Completati etaloanele!"},
        {Caseta::Rezultate, &c.Rezultate, "Completati rezultatele!"},
        {Caseta::Incertitudine, &c.Incertitudine, "Completati incertitudinea!"},
        {Caseta::Responsabil, &c.Responsabil, "Completati responsabilul!"},
    };
    for (const Regula& r : reguli) {
        const bool gresit = r.caseta == Caseta::Pagini ? !Basic::isNumeric(*r.text) : r.text->isEmpty();
        if (gresit) return Verificare{r.caseta, QString::fromLatin1(r.mesaj)};
    }
    return Verificare{};
}

Salvare Inserare(dao::Database& db, const Certificat& c, qint64* id) {
    dao::Transaction tr = db.begin();
    if (db.scalar(QStringLiteral("SELECT count(*) FROM TBCE WHERE ") + kNumarEgal, {c.Numar}).toLongLong() > 0)
        return Salvare::NumarExistent;
    // The new row alone: no certificate is read (the table holds years of them).
    auto rs = db.openTableRows(QStringLiteral("TBCE"), QStringLiteral("IdCE"), QVariant());
    rs->addNew();
    rs->setValue(QStringLiteral("Numar"), c.Numar);
    scriereColoane(*rs, c, true);
    rs->update();
    tr.commit();
    if (id) *id = rs->lastModified();
    return Salvare::Salvat;
}

Salvare Actualizare(dao::Database& db, qint64 id, const Certificat& c) {
    dao::Transaction tr = db.begin();
    // The certificate's own row, by its key, without reading the others.
    auto rs = db.openTableRows(QStringLiteral("TBCE"), QStringLiteral("IdCE"), QVariant::fromValue<qlonglong>(id));
    if (rs->eof()) return Salvare::Disparut;
    rs->moveFirst();
    const bool numarNou = rs->field(QStringLiteral("Numar")).text() != c.Numar;
    if (numarNou && numarFolosit(db, c.Numar, id)) return Salvare::NumarExistent;
    rs->edit();
    if (numarNou) rs->setValue(QStringLiteral("Numar"), c.Numar);
    scriereColoane(*rs, c, false);
    rs->update();
    tr.commit();
    return Salvare::Salvat;
}

qint64 CautareStergere(dao::Database& db, const QString& numar, const QString& serie, qint64 afisat) {
    // Several certificates may share a number and a series (another year):
    // the one on screen is the one the user confirms to delete.
    const QString numarSiSerie = kNumarEgal + QStringLiteral(" AND ") +
                                 valoriColoana::CaText(QStringLiteral("Serie")) + QStringLiteral(" = ? COLLATE TARVEX");
    if (afisat >= 0 &&
        db.scalar(QStringLiteral("SELECT count(*) FROM TBCE WHERE IdCE = ? AND ") + numarSiSerie,
                  {QVariant::fromValue<qlonglong>(afisat), numar, serie})
                .toLongLong() > 0)
        return afisat;
    const QVariant id =
        db.scalar(QStringLiteral("SELECT IdCE FROM TBCE WHERE ") + numarSiSerie + QStringLiteral(" ORDER BY IdCE"),
                  {numar, serie});
    return id.isNull() ? -1 : id.toLongLong();
}

void Stergere(dao::Database& db, qint64 id) {
    db.execute(QStringLiteral("DELETE FROM TBCE WHERE IdCE = ?"), {QVariant::fromValue<qlonglong>(id)});
}

namespace {
// Column `col` of TBCE as a search compares it: a text as text (a blob as
// the text its bytes spell) in the program's order, anything else as itself.
QString comparat(dao::Database& db, const QString& col) {
    if (!db.fieldIsText(QStringLiteral("TBCE"), col)) return dao::bracket(col);
    return valoriColoana::CaText(dao::bracket(col)) + QStringLiteral(" COLLATE TARVEX");
}
}  // namespace

bool CampCautare(dao::Database& db, const QString& camp) { return !coloana(db, camp).isEmpty(); }

QStringList ValoriCamp(dao::Database& db, const QString& camp) {
    QStringList valori;
    const QString col = coloana(db, camp);
    if (col.isEmpty()) return valori;
    if (db.fieldIsText(QStringLiteral("TBCE"), col)) {
        const valoriColoana::Lista lista = valoriColoana::Distincte(db, QStringLiteral("TBCE"), dao::bracket(col));
        for (const QVariant& v : lista.valori)
            if (!v.isNull()) valori << v.toString();
        valoriColoana::AnuntaOmise(db, QStringLiteral("TBCE"), col, lista.omise);
        return valori;
    }
    auto rs = db.openRecordset(QStringLiteral("SELECT DISTINCT %1 AS Camp FROM TBCE").arg(dao::bracket(col)));
    const bool data = camp == QLatin1String("Data");
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        const dao::Field f = rs->field(QStringLiteral("Camp"));
        if (f.isNull()) continue;
        if (data) {
            const auto d = Basic::toDate(f.value());
            valori << (d ? Module3::InlocuireSir(Basic::shortDate(*d), SeparatorData, QStringLiteral("-")) : f.text());
        } else {
            valori << f.text();
        }
    }
    return valori;
}

Cautare CautareCertificate(dao::Database& db, const QString& camp, const QString& valoare, const QString& numar) {
    Cautare r;
    const QString col = coloana(db, camp);
    if (col.isEmpty()) return r;
    QVariant valoareSQL = valoare;
    if (camp == QLatin1String("Data")) {
        const auto d = Basic::readDate(valoare);
        if (!d) return r;
        valoareSQL = *d;
    }
    // Only the numbers (as their bytes) and keys of the certificates found
    // are read (a search may find thousands); the one shown is read whole
    // afterwards.
    QString sql = QStringLiteral("SELECT %2, IdCE FROM TBCE WHERE %1 = ?")
                      .arg(comparat(db, col), valoriColoana::Octeti(db, QStringLiteral("Numar")));
    QVariantList params{valoareSQL};
    if (!numar.isEmpty()) {
        sql += QStringLiteral(" AND ") + kNumarEgal;
        params << numar;
    }
    sql += QStringLiteral(" ORDER BY IdCE");
    auto rs = db.openRecordset(sql, params);
    // A certificate whose number a tool wrote in bytes that are no text
    // cannot be found again by its number: it is left out, and the user told.
    int omise = 0;
    bool primul = true, schimbat = false;
    QString precedent;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        const std::optional<QString> text = valoriColoana::Text(rs->field(0).value(), &omise);
        if (!text) continue;
        const QString n = *text;
        if (primul) {
            primul = false;
            precedent = n;
            r.numere << n;
            r.afisat.id = rs->field(1).value().toLongLong();
        } else if (n != precedent) {
            precedent = n;
            r.numere << n;
            schimbat = true;
        } else if (!schimbat) {
            r.afisat.id = rs->field(1).value().toLongLong();
        }
    }
    valoriColoana::AnuntaOmiseCautare(db, QStringLiteral("TBCE"), camp, QStringLiteral("Numar"), omise);
    if (primul) return r;
    auto afisat = db.openRecordset(QStringLiteral("SELECT * FROM TBCE WHERE IdCE = ?"),
                                   {QVariant::fromValue<qlonglong>(r.afisat.id)});
    // Taken away by another copy of the program in between: as if not found.
    if (afisat->eof()) return Cautare{};
    afisat->moveFirst();
    r.afisat.c = citireRand(*afisat);
    r.gasit = true;
    return r;
}

}  // namespace ce
