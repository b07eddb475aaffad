/*
 * Opens the program's database, turns lookup names into keys and saves one register record.
 * salvareInregistrare reads only the row of the record's key and, inside a transaction, either
 * edits it or adds a new one, converting each editor value to its column's type. SalvareBD wraps
 * it: it names the instrument table TAparate for the save and restores Query2 afterwards. It then
 * reloads the register and selects the saved record by its key.
 */
#include "register/savedata.h"

#include "platform/dao/dao.h"
#include "platform/runtime/basic.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/msgbox.h"
#include "register/registerlink.h"
#include "shell/globals.h"
#include "shell/windowkit.h"

#include <cmath>

// Splits at the first '#': "A#B#C" gives "A", and a text without '#' comes back whole.
QString ExtrageA(const QString& s) {
    const qsizetype i = s.indexOf(QLatin1Char('#'));
    return i < 0 ? s : s.left(i);
}

// The rest after the first '#': "A#B#C" gives "B#C", and a text without '#' gives an empty string.
QString ExtrageNTM(const QString& s) {
    const qsizetype i = s.indexOf(QLatin1Char('#'));
    return i < 0 ? QString() : s.mid(i + 1);
}

namespace editor {

std::unique_ptr<dao::Database> deschideBaza() {
    return dao::Database::open(ProgramFolder::file(QStringLiteral("tarv7.mdb")));
}

QString tabelVerificat(dao::Database& db, const QString& tabel) {
    if (!db.tableExists(tabel)) throw dao::Error(QStringLiteral("Tabela '%1' nu exista in baza de date.").arg(tabel), dao::Error::Kind::Damaged);
    return dao::bracket(tabel);
}

QVariant cheieDinNume(dao::Database& db, const QString& tabel, const QString& text) {
    // A type text is first matched whole against Denumire, '#' and Poz_Lista joined, taking the
    // lowest tip_aparat when several match, so a name that itself holds '#' is still found. Only
    // then is the text split at its first '#'.
    if (tabel.compare(QLatin1String("TTipuri"), Qt::CaseInsensitive) == 0) {
        const QVariant intreg = db.scalar(
            QStringLiteral("select tip_aparat from [TTipuri] where denumire & '#' & poz_lista = ? collate TARVEX "
                           "order by tip_aparat"),
            {text});
        if (!intreg.isNull()) return intreg;
        return db.scalar(QStringLiteral("select * from [TTipuri] where denumire=? collate TARVEX and "
                                        "poz_lista=? collate TARVEX"),
                         {ExtrageA(text), ExtrageNTM(text)});
    }
    return db.scalar(QStringLiteral("select * from %1 where denumire=? collate TARVEX").arg(tabelVerificat(db, tabel)),
                     {text});
}

TipAles tipAles(dao::Database& db, const Valori& v) {
    const QString text = v.cbo[cTip];
    TipAles t;
    // A key picked in the list wins; otherwise the type is found by its text.
    t.cheie = v.cheie[cTip] ? QVariant(*v.cheie[cTip]) : cheieDinNume(db, QStringLiteral("TTipuri"), text);
    if (!t.cheie.isNull()) {
        auto rs = db.openRecordset(QStringLiteral("select denumire, poz_lista from [TTipuri] where tip_aparat = ?"),
                                   {t.cheie});
        if (!rs->eof()) {
            t.denumire = rs->field(0).text();
            t.pozLista = rs->field(1).text();
            return t;
        }
        // When the key names no row, it is dropped and the text's own two parts are used.
        t.cheie = QVariant();
    }
    t.denumire = ExtrageA(text);
    t.pozLista = ExtrageNTM(text);
    return t;
}

namespace {

// A date or number typed into a text: the value the column takes. An empty
// text stores Null; a text that does not read goes as it stands, and the
// database layer refuses it.
QVariant valoareData(const QString& text) {
    if (text.isEmpty()) return {};
    if (auto d = Basic::readDate(text)) return *d;
    return text;
}

QVariant valoareNumar(const QString& text) {
    if (text.trimmed().isEmpty()) return {};
    if (auto n = Basic::readNumber(text)) {
        const double x = *n;
        // Whole values below 9e15, where a double still holds every integer exactly, are stored as
        // integers: "1998" becomes 1998, while "12.5" stays a double.
        if (std::floor(x) == x && std::fabs(x) < 9e15) return static_cast<qlonglong>(x);
        return x;
    }
    return text;
}

}  // namespace

qint64 salvareInregistrare(dao::Database& db, const QString& tabelCurent, int modOperare, qint64 id,
                           const Valori& v) {
    const bool aparate = registruAparate(tabelCurent);
    // The instrument register is saved into TAparate whatever TabelCurent names; only other tables
    // are checked to exist, and that check runs before the transaction starts.
    const QString tabel = aparate ? QStringLiteral("TAparate") : tabelCurent;
    if (!aparate) tabelVerificat(db, tabel);

    dao::Transaction tr = db.begin();
    // Only the row of the record's key is read: one UPDATE, or one INSERT
    // when the row has gone meanwhile or the record is new.
    const QString coloanaCheie = db.fieldNames(tabel).value(0);
    auto rs = db.openTableRows(tabel, coloanaCheie, QVariant::fromValue<qlonglong>(id));
    // Only mode 1 with a row found edits; mode 1 whose row has gone, or any other mode, adds a new
    // row.
    if (modOperare == 1 && rs->recordCount() > 0)
        rs->edit();
    else
        rs->addNew();

    if (aparate) {
        const auto& t = campuri();
        for (int k = 0; k < NumarCampuri; ++k) {
            const Camp& c = t[k];
            const QString& text = v.cbo[k];
            QVariant valoare;
            if (c.fel == Fel::Lista) {
                // Without a picked key, a non-empty text is resolved by name; an empty text stays
                // Null.
                if (v.cheie[k]) valoare = *v.cheie[k];
                else if (!text.isEmpty()) valoare = cheieDinNume(db, QString::fromLatin1(c.tabel), text);
            } else if (c.fel == Fel::Data) {
                valoare = valoareData(text);
            } else if (k == cAnFabricatie || k == cValoare) {
                valoare = valoareNumar(text);
            } else {
                valoare = text;
            }
            rs->setValue(QString::fromLatin1(c.coloana), valoare);
        }
    } else {
        // Lookup tables take at most columns 1 to 3, from txt[0] to txt[2]; column 0, the key, is
        // never written.
        const int ultim = std::min(rs->fieldCount() - 1, 3);
        for (int j = 1; j <= ultim; ++j) {
            const QString& text = v.txt[j - 1];
            // An empty third column (no authorisation, no list position) is Null.
            rs->setValue(j, j >= 2 && text.isEmpty() ? QVariant() : QVariant(text));
        }
    }
    rs->update();
    const qint64 cheie = rs->lastModified();
    tr.commit();
    return cheie;
}

}  // namespace editor

std::optional<qint64> SalvareBD(const editor::Valori& v) {
    RegisterLink& reg = registerLink();
    const bool aparate = editor::registruAparate(TabelCurent);
    const int modOperare = ModOperare;
    // Counted before the save: a new record reloads at the old row count, an edit at the current
    // row.
    const int randuriInainte = reg.gridRows();
    const int randCurent = reg.currentRow();
    qint64 cheie = -1;
    // TabelCurent is restored to Query2 on both the failure path and the success path.
    if (aparate) TabelCurent = QStringLiteral("TAparate");
    try {
        auto db = editor::deschideBaza();
        cheie = editor::salvareInregistrare(*db, TabelCurent, modOperare, IdInregistrareCurenta, v);
    } catch (const dao::Error& e) {
        if (aparate) TabelCurent = QStringLiteral("Query2");
        windowkit::eroareBazaDate(QStringLiteral("Inregistrarea nu a fost salvata:"), e);
        return std::nullopt;
    }
    if (aparate) TabelCurent = QStringLiteral("Query2");

    if (aparate && (FiltruDataActiv != 0 || FiltruGrupActiv != 0)) {
        if (reg.refreshGeneral) reg.refreshGeneral(0);
    } else if (reg.selectBD) {
        reg.selectBD(MeniuSelectat, modOperare == 0 ? randuriInainte : randCurent);
    }
    // The register stays on the record just saved, whatever its order.
    selectareDupaCheie(cheie);
    return cheie;
}
