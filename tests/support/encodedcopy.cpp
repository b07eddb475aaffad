#include "encodedcopy.h"

#include <QByteArray>
#include <QFile>

#include <sqlite3.h>

void copieInCodare(const QString& sursa, const QString& tinta, const char* codare) {
    sqlite3* in = nullptr;
    sqlite3* out = nullptr;
    sqlite3_open_v2(QFile::encodeName(sursa).constData(), &in, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open(QFile::encodeName(tinta).constData(), &out);
    sqlite3_exec(out, (QByteArray("PRAGMA encoding='") + codare + "'; BEGIN").constData(), nullptr, nullptr, nullptr);
    sqlite3_stmt* schema = nullptr;
    sqlite3_prepare_v2(in, "SELECT type, name, sql FROM sqlite_master WHERE sql NOT NULL AND name NOT LIKE 'sqlite_%' "
                           "ORDER BY type = 'index', rowid",
                       -1, &schema, nullptr);
    while (sqlite3_step(schema) == SQLITE_ROW) {
        const QByteArray tip = reinterpret_cast<const char*>(sqlite3_column_text(schema, 0));
        const QByteArray nume = reinterpret_cast<const char*>(sqlite3_column_text(schema, 1));
        sqlite3_exec(out, reinterpret_cast<const char*>(sqlite3_column_text(schema, 2)), nullptr, nullptr, nullptr);
        if (tip != "table") continue;
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(in, ("SELECT * FROM \"" + nume + "\"").constData(), -1, &rows, nullptr);
        const int n = sqlite3_column_count(rows);
        QByteArray semne;
        for (int i = 0; i < n; ++i) semne += i ? ",?" : "?";
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(out, ("INSERT INTO \"" + nume + "\" VALUES (" + semne + ")").constData(), -1, &ins, nullptr);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i) sqlite3_bind_value(ins, i + 1, sqlite3_column_value(rows, i));
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_finalize(rows);
    }
    sqlite3_finalize(schema);
    sqlite3_exec(out, "INSERT INTO sqlite_sequence SELECT * FROM sqlite_sequence WHERE 0; COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(out);
    sqlite3_close(in);
}

