/*
 * Builds the start-up summary's captions and count queries, then runs them against the database.
 * Titlu and Sursa share the label index i, so caption i and the count of source i describe the
 * same row. Numarare turns every source that is a WHERE over taparate into one count(case when
 * ...) column of a single select, so the table is scanned once. It records which label each column
 * fills. The remaining sources are counted one query each.
 */
#include "shell/startsummary.h"

#include <QDir>

#include <algorithm>
#include <vector>

#include "platform/dao/dao.h"
#include "platform/runtime/basic.h"
#include "shell/module3.h"

namespace Sumar {

// Any index outside 0..10 gives an empty caption.
QString Titlu(int i) {
    switch (i) {
    case 0: return QStringLiteral("Numar de inregistrari in baza de date:");
    case 1: return QStringLiteral("Aparate functionale cu termen de verificare expirat:");
    case 2: return QStringLiteral("Expira termenul de verificare pina la sfirsitul lunii:");
    case 3: return QStringLiteral("Expira termenul de verificare in 1 luna:");
    case 4: return QStringLiteral("Expira termenul de verificare in 2 luni:");
    case 5: return QStringLiteral("Expira termenul de verificare in 3 luni:");
    case 6: return QStringLiteral("Programate la verificare in ziua curenta:");
    case 7: return QStringLiteral("Aparate functionale:");
    case 8: return QStringLiteral("Aparate nefunctionale:");
    case 9: return QStringLiteral("................. din care in ziua curenta:");
    case 10: return QStringLiteral("Aparate in conservare:");
    default: return {};
    }
}

// Only December needs the year carried; months 1 to 11 simply take the 1st of month+1.
QDate PrimaZiLunaUrmatoare(const QDate& azi) {
    return azi.month() < 12 ? QDate(azi.year(), azi.month() + 1, 1) : QDate(azi.year() + 1, 1, 1);
}

QString Sursa(int i, const QDate& azi) {
    const QString T = Module3::DataSQL(azi);
    // Counts due dates from today inclusive up to, but not including, the same day luni months on,
    // as Basic::addMonths computes it.
    const auto expiraIn = [&](int luni) {
        const QString M = Module3::DataSQL(Basic::addMonths(azi, luni));
        return QStringLiteral("select * from taparate where urmatoarea_verificare < #") + M +
               QStringLiteral("# and urmatoarea_verificare >= #") + T + QStringLiteral("#");
    };
    switch (i) {
    // Row 0 is the bare table name, and it counts every instrument. Numarare builds the prefix
    // that marks the other taparate sources from this name.
    case 0: return QStringLiteral("taparate");
    case 1:
        return QStringLiteral("select * from taparate where urmatoarea_verificare <= #") + T + QStringLiteral("# ") +
               QStringLiteral("and stare_aparat=1");
    case 2: {
        const QString N = Module3::DataSQL(PrimaZiLunaUrmatoare(azi));
        return QStringLiteral("select * from taparate where urmatoarea_verificare < #") + N +
               QStringLiteral("# and urmatoarea_verificare >= #") + T + QStringLiteral("# ") +
               QStringLiteral("and stare_aparat=1");
    }
    // Unlike rows 1, 2 and 9, rows 3 to 5 carry no stare_aparat condition, so they count
    // instruments in any state.
    case 3: return expiraIn(1);
    case 4: return expiraIn(2);
    case 5: return expiraIn(3);
    // This is the only source over another table, so it fails Numarare's prefix test and is
    // counted on its own.
    case 6: return QStringLiteral("select * from tscheduler where data = #") + T + QStringLiteral("#");
    case 7: return QStringLiteral("select * from taparate where stare_aparat=1");
    case 8: return QStringLiteral("select * from taparate where stare_aparat=2");
    case 9:
        return QStringLiteral("select * from taparate where urmatoarea_verificare = #") + T + QStringLiteral("# ") +
               QStringLiteral("and stare_aparat=1");
    case 10: return QStringLiteral("select * from taparate where stare_aparat=3");
    default: return {};
    }
}

Rezultat Numarare(const QString& cale, const QDate& azi) {
    Rezultat r;
    try {
        const auto db = dao::Database::open(cale);
        // The instruments' counts in one reading of the register (100 000
        // instruments are read once, not once a count): each the rows its
        // source's condition holds for, as that source's WHERE takes them,
        // counted by the engine rather than by reading them here.
        const QString tabel = Sursa(0, azi);
        // A source qualifies only if it starts with exactly this text. Its condition is what
        // follows the prefix.
        const QString prefix = QStringLiteral("select * from ") + tabel + QStringLiteral(" where ");
        QString sql = QStringLiteral("select count(*)");
        // randuri[k] is the label index that column k fills, and column 0 is the leading count(*)
        // for row 0. With the current sources it becomes {0,8,7,10,1,9,2,3,4,5}, so column 4 holds
        // row 1's count.
        std::vector<int> randuri{0};
        for (const int i : OrdineRanduri) {
            const QString sursa = Sursa(i, azi);
            if (i == 0 || !sursa.startsWith(prefix)) continue;
            sql += QStringLiteral(", count(case when ") + sursa.mid(prefix.size()) + QStringLiteral(" then 1 end)");
            randuri.push_back(i);
        }
        auto rs = db->openRecordset(sql + QStringLiteral(" from ") + dao::bracket(tabel));
        for (std::size_t k = 0; k < randuri.size(); ++k)
            r.numar[static_cast<std::size_t>(randuri[k])] = rs->field(static_cast<int>(k)).value().toInt();
        // The other sources (the planner's day) each on its own.
        for (const int i : OrdineRanduri) {
            // Skips every index already read from the combined select, including 0, so only row 6
            // is left.
            if (std::find(randuri.begin(), randuri.end(), i) != randuri.end()) continue;
            // Wrapping the full SELECT as a subquery lets count(*) count whatever rows it returns.
            const QString sql1 = QStringLiteral("select count(*) from (") + Sursa(i, azi) + QStringLiteral(")");
            r.numar[static_cast<std::size_t>(i)] = db->scalar(sql1).toInt();
        }
    } catch (const dao::Error& e) {
        // An error stops the remaining counts. Counts already stored stay, and the rest keep the 0
        // that numar starts with.
        r.eroare = e;
    }
    return r;
}

}  // namespace Sumar
