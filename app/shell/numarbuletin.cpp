#include "shell/numarbuletin.h"

#include <algorithm>

#include <set>

#include "platform/dao/dao.h"
#include "platform/runtime/textorder.h"
#include "shell/valoricoloana.h"

namespace numarBuletin {

namespace {
QString numarText() { return QString::fromLatin1(kNumarText); }
}  // namespace

QString IndexNumere() {
    return QStringLiteral("CREATE INDEX TBVM_Numar ON TBVM (%1, Numar COLLATE BINARY)")
        .arg(dao::textKey(QStringLiteral("Numar")));
}

bool DeIndexat(dao::Database& db) {
    return db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = 'TBVM_Numar' "
                                    "AND tbl_name = 'TBVM'"))
               .toString() != IndexNumere();
}

bool IndexareNumere(dao::Database& db, const dao::Progress& progres) {
    if (!DeIndexat(db)) return false;
    // Dropping an index compares nothing, so one out of order goes as any other.
    dao::Transaction t = db.begin();
    // Another copy may have made it meanwhile, before this one could write.
    if (!DeIndexat(db)) return false;
    db.execute(QStringLiteral("DROP INDEX IF EXISTS TBVM_Numar"));
    // Every other index too, one at a time so that the user sees how far the
    // work is: the file has not been brought over to this version, and an
    // earlier one ordered texts its own way.
    QStringList indexuri;
    auto rs = db.openRecordset(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY rowid"));
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) indexuri << rs->field(0).text();
    rs.reset();
    // A name no brackets can hold is rebuilt with all the others at the end.
    const bool toate = std::any_of(indexuri.cbegin(), indexuri.cend(), [](const QString& n) { return n.contains(u']'); });
    if (toate) indexuri.removeIf([](const QString& n) { return n.contains(u']'); });
    const qint64 total = indexuri.size() + (toate ? 2 : 1);
    const auto inainte = [&](qint64 facut) {
        if (progres) progres(facut, total);
    };
    for (qsizetype i = 0; i < indexuri.size(); ++i) {
        inainte(i);
        // With its schema named, REINDEX takes the name as an index or a
        // table, never as a collation's.
        db.execute(QStringLiteral("REINDEX main.") + dao::bracket(indexuri[i]));
    }
    if (toate) {
        inainte(total - 2);
        db.execute(QStringLiteral("REINDEX"));
    }
    inainte(total - 1);
    db.execute(IndexNumere());
    t.commit();
    inainte(total);
    return true;
}

ConditieNumar NumarEgal(const QString& numar) {
    static const QString toate = numarText() + QStringLiteral(" = ? COLLATE TARVEX");
    if (!dao::textKeyIsExact(numar)) return {toate, {numar}};
    // The key's own "=" through the index, then the number in the program's
    // order: never through an index of the number under NOCASE.
    static const QString prinIndex =
        dao::textKey(QStringLiteral("Numar")) + QStringLiteral(" = ") + dao::textKey(QStringLiteral("?")) +
        QStringLiteral(" AND ") + toate;
    return {prinIndex, {numar, numar}};
}

ConditieNumar NumarEgal(dao::Database& db, const QString& numar) {
    ConditieNumar c = NumarEgal(numar);
    c.tabel = TabelNumere(db, dao::textKeyIsExact(numar));
    return c;
}

QString TabelNumere(dao::Database& db, bool prinIndex) {
    // An earlier version's index of that name cannot answer the condition:
    // bound to it, the statement would not run.
    if (prinIndex && !DeIndexat(db)) return QStringLiteral("TBVM INDEXED BY TBVM_Numar");
    return QStringLiteral("TBVM");
}

QStringList NumereBuletine(dao::Database& db, int* omise, std::vector<qint64>* prime) {
    // What DISTINCT gives on a read of the whole table, through the number's
    // index alone: a group per key, its spelling that of the group's first
    // line (a bare column beside min() is taken from the row min() picks),
    // the groups in the order of their first lines. A key groups exactly
    // the numbers the program takes as equal, but for numbers whose key is
    // not exact: those of one number in several groups are joined here, the
    // first group standing for them all. The key of a number stored as a
    // blob is the key of its text, so it joins its text's group.
    QStringList numere;
    const auto inainte = [](const QString& a, const QString& b) { return TextOrder::lessThan(a, b); };
    std::set<QString, decltype(inainte)> inexacte(inainte);
    if (omise) *omise = 0;
    if (prime) prime->clear();
    // The number read as the text a bulletin opens by (CAST(Numar AS TEXT)),
    // as its UTF-8 bytes: a blob's own bytes in a UTF-8 file, the text its
    // bytes spell in the file's own encoding in a UTF-16 one; never taken
    // for a date, whatever it looks like.
    const std::unique_ptr<dao::PreparedStatement> rs =
        db.prepare(QStringLiteral("SELECT %1, min(Nr_crt), count(*) FROM TBVM GROUP BY %2 ORDER BY 2")
                       .arg(valoriColoana::OctetiCitite(db, QStringLiteral("Numar")), dao::textKey(QStringLiteral("Numar"))));
    while (rs->next()) {
        // A bulletin without a number cannot be reopened by its number, nor
        // one whose number a tool wrote in bytes that are no text: no text
        // the user picks or types is the number stored. The lines of the
        // latter are counted, to be told.
        const QByteArrayView octeti = rs->text(0);
        if (octeti.isNull()) continue;
        if (!TextOrder::isText(std::string_view(octeti.data(), static_cast<size_t>(octeti.size())))) {
            if (omise) *omise += static_cast<int>(rs->integer(2));
            continue;
        }
        const QString numar = QString::fromUtf8(octeti);
        if (!dao::textKeyIsExact(numar) && !inexacte.insert(numar).second) continue;
        numere << numar;
        if (prime) prime->push_back(rs->integer(1));
    }
    return numere;
}

}  // namespace numarBuletin
