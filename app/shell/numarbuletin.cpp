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
    // The column itself, read as the text it is (a blob as the text its
    // bytes spell; CAST would read a number like "2024-03-15" as a date).
    if (omise) *omise = 0;
    if (prime) prime->clear();
    auto rs = db.openRecordset(QStringLiteral("SELECT Numar, min(Nr_crt), count(*) FROM TBVM GROUP BY %1 ORDER BY 2")
                                   .arg(dao::textKey(QStringLiteral("Numar"))));
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        // A bulletin without a number cannot be reopened by its number, nor
        // one whose number a tool wrote in bytes that are no UTF-8: its text
        // as read here (each such byte read as U+FFFD) is not the number
        // stored. The lines of the latter are counted, to be told.
        if (rs->field(0).isNull()) continue;
        const QString numar = rs->field(0).text();
        if (numar.contains(QChar::ReplacementCharacter) &&
            db.scalar(QStringLiteral("SELECT %1 FROM TBVM WHERE Nr_crt = ?").arg(valoriColoana::Octeti(db, QStringLiteral("Numar"))),
                      {rs->field(1).value()})
                    .toByteArray() != numar.toUtf8()) {
            if (omise) *omise += rs->field(2).value().toInt();
            continue;
        }
        if (!dao::textKeyIsExact(numar) && !inexacte.insert(numar).second) continue;
        numere << numar;
        if (prime) prime->push_back(rs->field(1).value().toLongLong());
    }
    return numere;
}

}  // namespace numarBuletin
