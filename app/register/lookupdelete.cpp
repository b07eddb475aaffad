/*
 * Checks whether instruments still use the lookup value of the register grid's current row, and
 * deletes a record in one transaction. VerificareLegaturi counts the taparate rows that point at
 * that key and lists the grid's other values, with their keys, as replacements.
 * StergereInregistrare deletes an instrument row directly. For a lookup row, it first deletes or
 * re-points the instruments that use it, as the AlegereStergere says, and then reloads the
 * register.
 */
#include "register/lookupdelete.h"

#include "platform/dao/dao.h"
#include "platform/ui/msgbox.h"
#include "register/editorfields.h"
#include "register/registerlink.h"
#include "register/savedata.h"
#include "shell/globals.h"
#include "shell/windowkit.h"

namespace {

// Only for types do two grid columns, Denumire and Poz_Lista, together identify a value.
bool esteTipuri() { return TabelCurent.compare(QLatin1String("TTipuri"), Qt::CaseInsensitive) == 0; }

// The value as the user knows it: Denumire, for types Denumire#Poz_Lista.
QString valoareRand(int r) {
    const RegisterLink& reg = registerLink();
    QString v = reg.gridText(r, 1);
    if (esteTipuri()) v += QLatin1Char('#') + reg.gridText(r, 2);
    return v;
}

int numarUtilizatori(dao::Database& db, const QString& coloana, qint64 cheie) {
    return db.scalar(QStringLiteral("select count(*) from taparate where taparate.%1 = ?").arg(dao::bracket(coloana)),
                     {QVariant::fromValue<qlonglong>(cheie)})
        .toInt();
}

using windowkit::eroareBazaDate;

}  // namespace

int16_t VerificareLegaturi(editor::Legaturi& legaturi) {
    // Reset first, so each -1 return leaves numar 0 and empty lists; only a database failure sets
    // citite false, which tells a failed read apart from an unused value.
    legaturi = {};
    const RegisterLink& reg = registerLink();
    const int rand = reg.currentRow();
    const QString coloana = editor::coloanaLegatura(TabelCurent);
    // No link column means instruments do not reference this table; row 0 is the header, so a row
    // below 1 is no record.
    if (coloana.isEmpty() || rand < 1) return -1;
    bool ok = false;
    const qint64 cheie = reg.gridText(rand, 0).trimmed().toLongLong(&ok);
    if (!ok) return -1;
    try {
        auto db = editor::deschideBaza();
        legaturi.numar = numarUtilizatori(*db, coloana, cheie);
    } catch (const dao::Error& e) {
        eroareBazaDate(QStringLiteral("Legaturile inregistrarii nu au putut fi verificate:"), e);
        legaturi.citite = false;
        return -1;
    }
    if (legaturi.numar == 0) return -1;

    const QString den = reg.gridText(rand, 1);
    const QString poz = reg.gridText(rand, 2);
    // Rows matching the current value are left out, including others that share its name; valori
    // and chei grow together, so their indexes match.
    for (int r = 1; r < reg.gridRows(); ++r) {
        const bool alta = esteTipuri() ? (reg.gridText(r, 1) != den || reg.gridText(r, 2) != poz)
                                       : reg.gridText(r, 1) != den;
        if (!alta) continue;
        legaturi.valori << valoareRand(r);
        // This conversion is unchecked: a key that does not read as a number enters the list as 0.
        legaturi.chei << reg.gridText(r, 0).trimmed().toLongLong();
    }
    legaturi.mesaj = QStringLiteral("Atentie ...") + vb::vbCrLf + QStringLiteral("In registrul APARATE exista") +
                     QStringLiteral(" ") + QString::number(legaturi.numar) +
                     QStringLiteral(" inregistrari cu valoarea '") + valoareRand(rand) +
                     QStringLiteral("'. Puteti opta pentru stergerea acestor inregistrari ") +
                     QStringLiteral("sau pentru inlocuirea lor cu unele deja existente!");
    return 0;
}

bool StergereInregistrare(const editor::AlegereStergere& alegere) {
    const bool aparate = editor::registruAparate(TabelCurent);
    // The key comes from IdInregistrareCurenta, not from the grid.
    const qint64 cheie = IdInregistrareCurenta;
    const QVariant vCheie = QVariant::fromValue<qlonglong>(cheie);
    try {
        auto db = editor::deschideBaza();
        dao::Transaction tr = db->begin();
        if (aparate) {
            db->execute(QStringLiteral("delete from taparate where nr_crt = ?"), {vCheie});
        } else {
            const QString tabel = editor::tabelVerificat(*db, TabelCurent);
            const QString coloanaCheie = dao::bracket(db->fieldNames(TabelCurent).value(0));
            const QString coloana = editor::coloanaLegatura(TabelCurent);
            // Usage is counted again inside the transaction; with no users, the lookup row is
            // simply deleted.
            if (!coloana.isEmpty() && numarUtilizatori(*db, coloana, cheie) > 0) {
                const QString c = dao::bracket(coloana);
                if (alegere.sterse) {
                    db->execute(QStringLiteral("delete from taparate where %1 = ?").arg(c), {vCheie});
                } else {
                    QVariant inlocuire;
                    // The key picked in Combo1 wins over the typed text, which is resolved by
                    // name.
                    if (alegere.inlocuire) inlocuire = QVariant::fromValue<qlonglong>(*alegere.inlocuire);
                    else if (!alegere.textInlocuire.isEmpty())
                        inlocuire = editor::cheieDinNume(*db, TabelCurent, alegere.textInlocuire);
                    if (!inlocuire.isNull() &&
                        db->scalar(QStringLiteral("select count(*) from %1 where %2 = ?").arg(tabel, coloanaCheie),
                                   {inlocuire}).toInt() == 0)
                        inlocuire = QVariant();  // the value chosen has gone meanwhile
                    // No replacement, or the deleted key itself, returns false before commit, so
                    // nothing is committed and the register is not reloaded.
                    if (inlocuire.isNull() || inlocuire.toLongLong() == cheie) {
                        MsgBox(QStringLiteral("Alegeti valoarea cu care se inlocuieste inregistrarea stearsa!"),
                               vb::vbCritical, QStringLiteral("Eroare operare..."));
                        return false;
                    }
                    db->execute(QStringLiteral("update taparate set %1 = ? where %1 = ?").arg(c), {inlocuire, vCheie});
                }
            }
            // The lookup row goes last, after its instruments were deleted or re-pointed.
            db->execute(QStringLiteral("delete from %1 where %2 = ?").arg(tabel, coloanaCheie), {vCheie});
        }
        tr.commit();
    } catch (const dao::Error& e) {
        eroareBazaDate(QStringLiteral("Inregistrarea nu a fost stearsa:"), e);
        return false;
    }
    reincarcareRegistru(TabelCurent.mid(1), 1);
    return true;
}
