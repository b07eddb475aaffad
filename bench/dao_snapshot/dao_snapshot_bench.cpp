// Loads the register as the register grid does: 100 000 instruments through
// an 18-column query joined to its lookups, once in key order and once
// sorted by a lookup's name; then one table recordset on the same rows.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

#include "platform/dao/dao.h"

namespace {

// Creates the three tables in a new file, then fills 200 types, 200 departments and `rows`
// instruments, all inside one transaction.
void makeDatabase(const QString& path, int rows) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // The text columns are declared COLLATE NOCASE, so comparisons and the ORDER BY on a name in
    // main follow that collation.
    sqlite3_exec(db, R"sql(
CREATE TABLE TTipuri (Tip_aparat INTEGER PRIMARY KEY AUTOINCREMENT, Denumire TEXT(50) COLLATE NOCASE,
  Poz_Lista TEXT(50) COLLATE NOCASE);
CREATE TABLE TDepartamente (Departament INTEGER PRIMARY KEY AUTOINCREMENT, Denumire TEXT(50) COLLATE NOCASE);
CREATE TABLE TAparate (Nr_crt INTEGER PRIMARY KEY AUTOINCREMENT, Tip_aparat INTEGER,
  Cod_intern TEXT(50) COLLATE NOCASE, An_fabricatie NUMERIC, Domeniu TEXT(50) COLLATE NOCASE,
  Clasa_precizie TEXT(50) COLLATE NOCASE, Departament INTEGER, Ultima_verificare DATE,
  Urmatoarea_verificare DATE, Data_inregistrarii DATE, Model TEXT(50) COLLATE NOCASE,
  Interval_verificare_etalonare_LO TEXT(50) COLLATE NOCASE, Observatii TEXT COLLATE NOCASE);
)sql", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // Each pass runs both INSERTs in one sqlite3_exec call, so type i and department i both get
    // key i, the AUTOINCREMENT keys starting at 1.
    for (int i = 1; i <= 200; ++i) {
        const QByteArray sql = QStringLiteral("INSERT INTO TTipuri (Denumire, Poz_Lista) VALUES ('Tip ţară %1', '%2.1');"
                                              "INSERT INTO TDepartamente (Denumire) VALUES ('Secţia %1');")
                                   .arg(i)
                                   .toUtf8();
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO TAparate (Tip_aparat, Cod_intern, An_fabricatie, Domeniu, Clasa_precizie, "
                       "Departament, Ultima_verificare, Urmatoarea_verificare, Data_inregistrarii, Model, "
                       "Interval_verificare_etalonare_LO, Observatii) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &st, nullptr);
    for (int i = 0; i < rows; ++i) {
        // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because b is destroyed when
        // the lambda returns.
        const auto text = [&](int k, const QString& s) {
            const QByteArray b = s.toUtf8();
            sqlite3_bind_text(st, k, b.constData(), b.size(), SQLITE_TRANSIENT);
        };
        // Instrument i points at type and department i % 200 + 1, so each of the 200 gets 500 of
        // the 100 000 rows; i = 399 gives 200.
        sqlite3_bind_int(st, 1, i % 200 + 1);
        text(2, QStringLiteral("SN-%1").arg(i, 6, 10, QChar(u'0')));
        sqlite3_bind_int(st, 3, 1990 + i % 30);
        text(4, QStringLiteral("0-%1 bar").arg(i % 100));
        text(5, QStringLiteral("cl. %1").arg(i % 4));
        sqlite3_bind_int(st, 6, i % 200 + 1);
        // The dates repeat every 1500 rows from 2020-01-01; the next verification falls a year
        // later and the registration 30 days earlier.
        const QDate d = QDate(2020, 1, 1).addDays(i % 1500);
        text(7, d.toString(Qt::ISODate));
        text(8, d.addYears(1).toString(Qt::ISODate));
        text(9, d.addDays(-30).toString(Qt::ISODate));
        text(10, QStringLiteral("Model %1").arg(i % 50));
        text(11, QStringLiteral("12 luni"));
        // When i % 3 is nonzero the remark is NULL, so only rows 0, 3, 6 and so on carry the text.
        if (i % 3) sqlite3_bind_null(st, 12); else text(12, QStringLiteral("fără observaţii"));
        sqlite3_step(st);
        // The reset lets the one prepared statement be stepped again; each column is bound anew on
        // the next pass.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = 100000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tarv7.mdb"));
    makeDatabase(path, rows);
    auto db = dao::Database::open(path);
    // Written in the form the register uses: joins nested in parentheses, & to join text, and
    // names in brackets in the ORDER BY clauses below; it is opened through the dao layer, so its
    // handling of that form is part of each time.
    const QString query = QStringLiteral(
        "SELECT TAparate.Nr_crt, tta.Denumire, Cod_intern, An_fabricatie, tta.Poz_Lista, Domeniu, Clasa_precizie, "
        "TDepartamente.Denumire AS Dep, Model, Interval_verificare_etalonare_LO, Ultima_verificare, "
        "Urmatoarea_verificare, Data_inregistrarii, Observatii, TAparate.Departament, TAparate.Tip_aparat, "
        "An_fabricatie * 1 AS An2, Cod_intern & '/' & Model AS Eticheta "
        "FROM (TAparate LEFT JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat) "
        "LEFT JOIN TDepartamente ON TAparate.Departament = TDepartamente.Departament");
    struct Run {
        const char* what;
        QString sql;
    };
    // The first three differ only in their ORDER BY, so their gap shows the cost of the sort; the
    // last is a bare table name, which opens the table itself.
    const Run runs[] = {
        {"register, key order", query + QStringLiteral(" ORDER BY TAparate.Nr_crt")},
        {"register, by type name", query + QStringLiteral(" order by [tta].denumire")},
        {"register, by next verification", query + QStringLiteral(" order by [Urmatoarea_verificare]")},
        {"table recordset TAparate", QStringLiteral("TAparate")},
    };
    for (const Run& r : runs) {
        QElapsedTimer timer;
        timer.start();
        auto rs = db->openRecordset(r.sql);
        // The time is read before recordCount and fieldCount are called, so printing the sizes is
        // not part of the figure.
        const qint64 ms = timer.elapsed();
        std::printf("%-34s %6d rows x %2d columns: %5lld ms\n", r.what, rs->recordCount(), rs->fieldCount(),
                    static_cast<long long>(ms));
    }
    return 0;
}
