/*
 * Checks the record editor's values before a save, choosing one rule set by the open table
 * (TabelCurent): the instrument register, "TTipuri", "TInterval verificare", or one of fifteen
 * general lookup tables. Any other table is rejected without a message. In most rule sets every
 * failing rule shows its own critical box and checking goes on, so one record can raise several
 * boxes. The interval rules stop at the first failure. Texts not held to the fixed 50-character
 * rule are measured against their database columns through CampuriPreaLungi, and a database error
 * in any check is reported once and makes the record invalid.
 */
#include "register/validation.h"

#include <QApplication>
#include <QStringList>

#include "platform/dao/dao.h"
#include "platform/runtime/basic.h"
#include "platform/ui/msgbox.h"
#include "register/savedata.h"
#include "shell/fieldsizes.h"
#include "shell/globals.h"
#include "shell/windowkit.h"

namespace {

const QString TitluEroare = QStringLiteral("Eroare operare...");

void eroare(const QString& mesaj) { MsgBox(mesaj, vb::vbCritical + vb::vbOKOnly, TitluEroare); }

void bip() { QApplication::beep(); }

// Accepts 1 to 50 characters as counted by QString::size: an empty text fails, 50 passes and 51
// fails.
bool lungime(const QString& s) { return !s.isEmpty() && s.size() <= 50; }

QString mesajLungime(const QString& camp) {
    return QStringLiteral("Atentie: campul '%1' nu poate avea lungime zero sau mai mare de 50 caractere!").arg(camp);
}

// Every text longer than its column, named by its caption: one box each.
bool marimi(dao::Database& db, const QString& tabel, const QList<CampText>& texte) {
    const QList<CampPreaLung> lungi = CampuriPreaLungi(db, tabel, texte);
    for (const CampPreaLung& l : lungi) eroare(l.mesaj);
    // True only when no text was too long; each one that was has already had its box.
    return lungi.isEmpty();
}

// The texts of a lookup value's boxes from the (1-based) column `primaColoana`
// on, with the column names the editor shows as their captions.
QList<CampText> texteRegistru(dao::Database& db, const QString& tabel, const editor::Valori& v, int primaColoana) {
    const QStringList coloane = db.fieldNames(tabel);
    QList<CampText> texte;
    // Column j of the table's field list pairs with text box j-1, and j stops at 3, so at most
    // three boxes are checked. Example: primaColoana 2 on a four-column table gives j = 2 and 3,
    // that is txt[1] and txt[2].
    for (int j = primaColoana; j <= 3 && j < coloane.size(); ++j)
        texte.push_back({coloane[j], coloane[j], v.txt[static_cast<size_t>(j - 1)]});
    return texte;
}

const QStringList& registreGenerale() {
    // Built once, on the first call; ValidareDate searches it case-insensitively.
    static const QStringList r = {
        QStringLiteral("TIncadrari"),        QStringLiteral("TStare aparat"),      QStringLiteral("TDepartamente"),
        QStringLiteral("TRezultate"),        QStringLiteral("TUtilizatori"),       QStringLiteral("TMotiv verificare"),
        QStringLiteral("TNorma verificare"), QStringLiteral("TEtalon"),            QStringLiteral("TReparatori"),
        QStringLiteral("TVerificatori"),     QStringLiteral("TFirme constructoare"), QStringLiteral("TClienti"),
        QStringLiteral("TUnitati masura"),   QStringLiteral("TValute"),            QStringLiteral("TMetoda verificare")};
    return r;
}

// The series must be unique within its type (rule 1).
bool serieUnica(const editor::Valori& v) {
    auto db = editor::deschideBaza();
    QVariant tip;
    // A key already chosen from the type list is used as is; otherwise the type is looked up by
    // the name typed into the combo. A name with no match gives a null type.
    if (v.cheie[editor::cTip]) tip = *v.cheie[editor::cTip];
    else tip = editor::cheieDinNume(*db, QStringLiteral("TTipuri"), v.cbo[editor::cTip]);
    const QString serie = v.cbo[editor::cSerie];
    std::unique_ptr<dao::Recordset> rs =
        tip.isNull() ? db->openRecordset(QStringLiteral("select * from taparate where cod_intern = ? collate TARVEX and tip_aparat is null"), {serie})
                     : db->openRecordset(QStringLiteral("select * from taparate where cod_intern = ? collate TARVEX and tip_aparat = ?"), {serie, tip});
    // No instrument has this series within this type, so it is unique.
    if (rs->recordCount() == 0) return true;
    if (ModOperare == 1) {
        // The record open in the editor may match itself.
        return rs->findFirst(QStringLiteral("nr_crt"), QVariant::fromValue<qlonglong>(IdInregistrareCurenta));
    }
    // Mode 0 accepts no match at all; a mode other than 0 or 1 accepts matches.
    return ModOperare != 0;
}

bool validareAparat(const editor::Valori& v) {
    using namespace editor;
    bool rezultat = true;
    if (!serieUnica(v)) {
        eroare(QStringLiteral("Atentie: campul 'Serie' trebuie sa contina o valoare unica!"));
        rezultat = false;
    }
    struct Regula {
        int control;
        enum { Data, Numar, Lungime } test;
        // A full message for Data and Numar; for Lungime only the field's caption, which
        // mesajLungime wraps.
        const char* mesaj;
    };
    static const Regula reguli[] = {
        {cUltimaVerificare, Regula::Data, "Atentie: campul 'Ultima verificare' trebuie sa contina o data calendaristica!"},
        {cUrmatoareaVerificare, Regula::Data, "Atentie: campul 'Urmatoarea verificare' trebuie sa contina o data calendaristica!"},
        {cAnFabricatie, Regula::Numar, "Atentie: campul 'Anul fabricatiei' trebuie sa contina o valoare numerica!"},
        {cCertificat, Regula::Lungime, "Numar certificat"},
        {cClasa, Regula::Lungime, "Clasa de precizie"},
        {cValoare, Regula::Numar, "Atentie: campul 'Pret verificare' trebuie sa contina o valoare numerica!"},
        {cDomeniu, Regula::Lungime, "Domeniu"},
        {cEtalonFolosit, Regula::Lungime, "Etalonat cu"},
        {cDefect, Regula::Lungime, "Defect, reparatie"},
    };
    QList<int> cuLungime;
    for (const Regula& r : reguli) {
        const QString& s = v.cbo[r.control];
        // Fields under the 50-character rule are kept out of the column-size check below, so one
        // field never raises two boxes.
        if (r.test == Regula::Lungime) cuLungime.push_back(r.control);
        bool bun = true;
        QString mesaj = QString::fromLatin1(r.mesaj);
        switch (r.test) {
        case Regula::Data: bun = Basic::isDate(s); break;
        case Regula::Numar: bun = Basic::isNumeric(s); break;
        case Regula::Lungime: bun = lungime(s); mesaj = mesajLungime(mesaj); break;
        }
        if (!bun) {
            eroare(mesaj);
            rezultat = false;
        }
    }
    // Every other text the editor writes must fit its column.
    QList<CampText> texte;
    for (int k = 0; k < NumarCampuri; ++k) {
        const Camp& c = campuri()[static_cast<size_t>(k)];
        // Only text fields are measured; campuri() is indexed by the same field number k as v.cbo.
        if (c.fel == Fel::Text && !cuLungime.contains(k))
            texte.push_back({QString::fromLatin1(c.coloana), QString::fromLatin1(c.titlu), v.cbo[static_cast<size_t>(k)]});
    }
    auto db = deschideBaza();
    // Column sizes are checked even after earlier failures, so every fault is shown in one pass.
    if (!marimi(*db, QStringLiteral("TAparate"), texte)) rezultat = false;
    return rezultat;
}

bool validareTipuri(const editor::Valori& v) {
    bool rezultat = true;
    // Denumire and Poz_Lista are tested separately so both boxes can appear; this table has no
    // database check here.
    if (!lungime(v.txt[0])) {
        eroare(mesajLungime(QStringLiteral("Denumire")));
        rezultat = false;
    }
    if (!lungime(v.txt[1])) {
        eroare(mesajLungime(QStringLiteral("Poz_Lista")));
        rezultat = false;
    }
    return rezultat;
}

bool validareInterval(const editor::Valori& v) {
    // Each check beeps, shows its box and returns, so later checks do not run.
    if (v.txt[0].isEmpty() || v.txt[1].isEmpty()) {
        bip();
        eroare(QStringLiteral("Atentie: campurile 'Denumire' si 'Numar luni' nu pot avea lungime zero!"));
        return false;
    }
    if (!Basic::isNumeric(v.txt[1])) {
        bip();
        eroare(QStringLiteral("Atentie: campul 'Numar luni' necesita valori numerice!"));
        return false;
    }
    auto db = editor::deschideBaza();
    const QString tabel = QStringLiteral("TInterval verificare");
    // Measures from column 1: Denumire, then the following column, up to column 3.
    return marimi(*db, tabel, texteRegistru(*db, tabel, v, 1));
}

bool validareGenerala(const QString& tabel, const editor::Valori& v) {
    bool rezultat = true;
    if (!lungime(v.txt[0])) {
        bip();
        eroare(mesajLungime(QStringLiteral("Denumire")));
        rezultat = false;
    }
    auto db = editor::deschideBaza();
    const QString t = editor::tabelVerificat(*db, tabel);
    // The table's first column serves as its key and is bracketed so the name is safe in SQL.
    const QString cheie = dao::bracket(db->fieldNames(tabel).value(0));
    // The edited record is left out by its key, so saving it under its own Denumire is not a
    // duplicate.
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM %1 WHERE Denumire = ? COLLATE TARVEX AND %2 <> ?").arg(t, cheie),
                                {v.txt[0], QVariant::fromValue<qlonglong>(IdInregistrareCurenta)});
    if (rs->recordCount() > 0) {
        eroare(QStringLiteral("Exista deja o inregistrare cu denumirea '") + v.txt[0] + QStringLiteral("'!"));
        rezultat = false;
    }
    // The columns after Denumire (the authorisation of a laboratory) must fit.
    if (!marimi(*db, tabel, texteRegistru(*db, tabel, v, 2))) rezultat = false;
    return rezultat;
}

}  // namespace

bool ValidareDate(const editor::Valori& v) {
    try {
        // The instrument register is tested first; the remaining names are compared
        // case-insensitively.
        if (editor::registruAparate(TabelCurent)) return validareAparat(v);
        if (TabelCurent.compare(QLatin1String("TTipuri"), Qt::CaseInsensitive) == 0) return validareTipuri(v);
        if (TabelCurent.compare(QLatin1String("TInterval verificare"), Qt::CaseInsensitive) == 0) return validareInterval(v);
        if (registreGenerale().contains(TabelCurent, Qt::CaseInsensitive)) return validareGenerala(TabelCurent, v);
        return false;
    } catch (const dao::Error& e) {
        windowkit::eroareBazaDate(QStringLiteral("Datele nu au putut fi verificate:"), e);
        return false;
    }
}
