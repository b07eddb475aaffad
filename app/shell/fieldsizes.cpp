/*
 * Checks, before a save, that texts fit the declared sizes of their table's columns.
 * CampuriPreaLungi reads only the column sizes and lists each text that is too long, with its
 * message; TexteleIncap opens the database, shows the first such message (or the database error)
 * and reports the first offender's index.
 */
#include "shell/fieldsizes.h"

#include "platform/dao/dao.h"
#include "platform/ui/msgbox.h"
#include "shell/windowkit.h"

QString MesajCampPreaLung(const QString& titlu, int marime) {
    return QStringLiteral("Atentie: campul '%1' nu poate avea lungime mai mare de %2 caractere!").arg(titlu).arg(marime);
}

QList<CampPreaLung> CampuriPreaLungi(dao::Database& db, const QString& tabel, const QList<CampText>& texte) {
    // No row is read: only the columns and their declared sizes.
    const auto rs = db.openRecordset(QStringLiteral("SELECT * FROM ") + dao::bracket(tabel) +
                                     QStringLiteral(" WHERE 0 = 1"));
    QList<CampPreaLung> lungi;
    for (int k = 0; k < texte.size(); ++k) {
        const CampText& c = texte[k];
        const int i = rs->fieldIndex(c.coloana);
        // A column the table does not have is skipped.
        if (i < 0) continue;
        const int marime = rs->field(i).size();
        // A size of 0 sets no limit; with size 50, a 51-character text is listed under its index
        // k.
        if (marime > 0 && c.text.size() > marime) lungi.push_back({k, MesajCampPreaLung(c.titlu, marime)});
    }
    return lungi;
}

bool TexteleIncap(const QString& tabel, const QList<CampText>& texte, const QString& nesalvat, int* primul) {
    if (primul) *primul = -1;
    QList<CampPreaLung> lungi;
    try {
        auto db = dao::Database::open(windowkit::caleBD());
        lungi = CampuriPreaLungi(*db, tabel, texte);
    } catch (const dao::Error& e) {
        windowkit::eroareBazaDate(nesalvat, e);
        return false;
    }
    // Returns true only when every text fits. On a database error `primul` stays -1.
    if (lungi.isEmpty()) return true;
    MsgBox(lungi.front().mesaj, vb::vbCritical, QStringLiteral("Eroare operare..."));
    if (primul) *primul = lungi.front().index;
    return false;
}
