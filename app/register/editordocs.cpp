/*
 * Writes one document row per call from the record editor's current field values: a verification
 * bulletin into tbvm, a repair into tbreparatii, or a calibration certificate into TBCE.
 * GenerareDocument validates the values, asks for confirmation, opens the database and dispatches
 * on the Document value to one writer. Each writer opens a transaction, adds one row and commits
 * it. The helpers data and numar turn field text into the Null, date or number a column takes.
 * Columns the editor has no field for receive fixed texts.
 */
#include "register/editordocs.h"

#include "platform/dao/dao.h"
#include "platform/runtime/basic.h"
#include "platform/runtime/clock.h"
#include "platform/ui/msgbox.h"
#include "register/savedata.h"
#include "register/validation.h"
#include "shell/globals.h"
#include "shell/windowkit.h"

#include <cmath>

namespace editor {

namespace {

// The fixed text put into each column the editor has no field for, such as Autorizatie, Comanda,
// Conditii and Responsabil.
const QString Introduceti = QStringLiteral("Introduceti");

// A date typed into a text goes into a date column as its day; an empty
// text stays Null; a text that is no date goes as it stands and the
// database layer refuses it.
QVariant data(const QString& text) {
    // Only a truly empty text is Null here; a text of spaces goes on to readDate, unlike numar,
    // which trims first.
    if (text.isEmpty()) return {};
    if (auto d = Basic::readDate(text)) return *d;
    return text;
}

// A number typed into a text: blank or all-space text stays Null, and text that readNumber cannot
// read goes as it stands for the database layer to judge.
QVariant numar(const QString& text) {
    if (text.trimmed().isEmpty()) return {};
    if (auto n = Basic::readNumber(text)) {
        // A whole value under 9e15 in size goes as a qlonglong, because every integer below 2^53
        // (about 9.007e15) is exact in a double; so a value of 12 goes as the integer 12, while
        // 12.5 stays a double.
        if (std::floor(*n) == *n && std::fabs(*n) < 9e15) return static_cast<qlonglong>(*n);
        return *n;
    }
    return text;
}

}  // namespace

void scriereBuletin(dao::Database& db, const Valori& v, const QDate& azi) {
    // The chosen type's name and list position are read before the transaction opens, so that read
    // is not part of it.
    const TipAles tip = tipAles(db, v);
    dao::Transaction tr = db.begin();
    auto rs = db.openRecordset(QStringLiteral("tbvm"));
    rs->addNew();
    rs->setValue(QStringLiteral("Numar"), v.cbo[cCertificat]);
    rs->setValue(QStringLiteral("Laborator"), v.cbo[cIncadrare]);
    rs->setValue(QStringLiteral("Autorizatie"), Introduceti);
    rs->setValue(QStringLiteral("Data"), data(v.cbo[cUltimaVerificare]));
    rs->setValue(QStringLiteral("Departament"), v.cbo[cDepartament]);
    rs->setValue(QStringLiteral("Utilizator"), v.cbo[cUtilizator]);
    // Client takes a fixed text equal to its own column name, and Sef and Reprezentant a single
    // space, rather than any editor value.
    rs->setValue(QStringLiteral("Client"), QStringLiteral("Client"));
    rs->setValue(QStringLiteral("denumire"), tip.denumire);
    rs->setValue(QStringLiteral("cod_intern"), v.cbo[cSerie]);
    rs->setValue(QStringLiteral("Interval"), v.cbo[cDomeniu]);
    rs->setValue(QStringLiteral("Clasa_precizie"), v.cbo[cClasa]);
    rs->setValue(QStringLiteral("Producator"), v.cbo[cFirma]);
    rs->setValue(QStringLiteral("NML"), v.cbo[cNorma]);
    rs->setValue(QStringLiteral("Etalon"), v.cbo[cEtalon]);
    rs->setValue(QStringLiteral("Rezultat"), v.cbo[cRezultat]);
    rs->setValue(QStringLiteral("Valabilitate"), v.cbo[cUrmatoareaVerificare]);
    rs->setValue(QStringLiteral("Cost"), numar(v.cbo[cValoare]));
    rs->setValue(QStringLiteral("Sef"), QStringLiteral(" "));
    rs->setValue(QStringLiteral("Verificator"), v.cbo[cVerificator]);
    rs->setValue(QStringLiteral("Reprezentant"), QStringLiteral(" "));
    // The hand-over day is whatever day is passed in; GenerareDocument passes Clock::today().
    rs->setValue(QStringLiteral("data_predare"), azi);
    rs->setValue(QStringLiteral("Poz_Lista"), tip.pozLista);
    rs->update();
    tr.commit();
}

// idAparat is the key of the instrument the repair belongs to; GenerareDocument passes
// IdInregistrareCurenta.
void scriereReparatie(dao::Database& db, const Valori& v, qint64 idAparat) {
    dao::Transaction tr = db.begin();
    auto rs = db.openRecordset(QStringLiteral("tbreparatii"));
    rs->addNew();
    rs->setValue(QStringLiteral("Id_aparat"), QVariant::fromValue<qlonglong>(idAparat));
    rs->setValue(QStringLiteral("Data"), data(v.cbo[cUltimaReparatie]));
    rs->setValue(QStringLiteral("Defect"), v.cbo[cDefect]);
    rs->setValue(QStringLiteral("Nume_reparator"), v.cbo[cReparator]);
    rs->update();
    tr.commit();
}

bool scriereCertificat(dao::Database& db, const Valori& v) {
    const TipAles tip = tipAles(db, v);
    dao::Transaction tr = db.begin();
    // A certificate number is unique within the year of its date.
    const auto zi = Basic::readDate(v.cbo[cUltimaVerificare]);
    // With a readable date, the count covers only that date's year. When the date text is empty or
    // is not a date, only rows with a Null Data are counted, so a date that data() would store as
    // plain text is checked against the Null rows.
    const int existente =
        zi ? db.scalar(QStringLiteral("SELECT count(*) FROM TBCE WHERE Numar=? COLLATE TARVEX AND year(Data)=?"),
                       {v.cbo[cCertificat], zi->year()})
                 .toInt()
           : db.scalar(QStringLiteral("SELECT count(*) FROM TBCE WHERE Numar=? COLLATE TARVEX AND Data IS NULL"), {v.cbo[cCertificat]})
                 .toInt();
    // A duplicate returns false before any row is added; GenerareDocument shows the message.
    if (existente > 0) return false;
    auto rs = db.openRecordset(QStringLiteral("TBCE"));
    rs->addNew();
    rs->setValue(QStringLiteral("Numar"), v.cbo[cCertificat]);
    rs->setValue(QStringLiteral("Data"), data(v.cbo[cUltimaVerificare]));
    // Type name and range joined by one space, so Manometru and 0-16 bar give Manometru 0-16 bar.
    rs->setValue(QStringLiteral("Obiect"), tip.denumire + QLatin1Char(' ') + v.cbo[cDomeniu]);
    rs->setValue(QStringLiteral("Poz_Lista"), tip.pozLista);
    rs->setValue(QStringLiteral("Producator"), v.cbo[cFirma]);
    rs->setValue(QStringLiteral("Serie"), v.cbo[cSerie]);
    rs->setValue(QStringLiteral("Beneficiar"), v.cbo[cUtilizator]);
    rs->setValue(QStringLiteral("Comanda"), Introduceti);
    rs->setValue(QStringLiteral("Pagini"), 1);
    rs->setValue(QStringLiteral("Metoda"), v.cbo[cMetoda]);
    rs->setValue(QStringLiteral("Norma"), v.cbo[cNorma]);
    rs->setValue(QStringLiteral("Conditii"), Introduceti);
    rs->setValue(QStringLiteral("Etaloane"), v.cbo[cEtalonFolosit]);
    rs->setValue(QStringLiteral("Rezultate"), Introduceti);
    rs->setValue(QStringLiteral("Incertitudine"), Introduceti);
    rs->setValue(QStringLiteral("Verificator"), v.cbo[cVerificator]);
    rs->setValue(QStringLiteral("Responsabil"), Introduceti);
    rs->setValue(QStringLiteral("Rezultat_verificare"), v.cbo[cRezultat]);
    rs->update();
    tr.commit();
    return true;
}

bool GenerareDocument(Document d, const Valori& v) {
    if (!ValidareDate(v)) return false;
    // Indexed by the Document value minus one, so Buletin (1) takes the first question; the enum
    // has only the values 1 to 3.
    static const char* const intrebari[] = {"Buletin de Verificare?", "Raport de Reparatie?", "Certificat de Etalonare?"};
    const QString intrebare = QStringLiteral("Sinteti sigur ca salvati datele intr-un") + vb::vbCrLf +
                              QString::fromLatin1(intrebari[static_cast<int>(d) - 1]);
    if (MsgBox(intrebare, vb::vbQuestion + vb::vbYesNo, QStringLiteral("Atentie...")) != vb::vbYes) return false;
    try {
        // A dao::Error from opening the database or from any writer is reported once by the
        // handler below, and the function returns false.
        auto db = deschideBaza();
        switch (d) {
        case Document::Buletin: scriereBuletin(*db, v, Clock::today()); break;
        case Document::Reparatie: scriereReparatie(*db, v, IdInregistrareCurenta); break;
        case Document::Certificat:
            if (!scriereCertificat(*db, v)) {
                MsgBox(QStringLiteral("Acest numar/data Certificat Etalonare exista deja!"), vb::vbCritical,
                       QStringLiteral("Atentie..."));
                return false;
            }
            break;
        }
    } catch (const dao::Error& e) {
        windowkit::eroareBazaDate(QStringLiteral("Documentul nu a fost salvat:"), e);
        return false;
    }
    return true;
}

}  // namespace editor
