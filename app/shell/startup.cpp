#include "shell/startup.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include "platform/ui/msgbox.h"

StartupHooks& startupHooks() {
    static StartupHooks hooks;
    return hooks;
}

QString ProblemaBazaDate(const QString& path) {
    const QString nume = QDir::toNativeSeparators(path);
    const QString inceput = QStringLiteral("Nu se poate deschide baza de date ") + nume + QStringLiteral("!") + vb::vbCrLf;
    const QFileInfo info(path);
    if (!info.exists()) return inceput + QStringLiteral("Fisierul nu exista.");
    if (!info.isFile() || !info.isReadable()) return inceput + QStringLiteral("Fisierul nu poate fi citit.");

    // A look at the schema, without creating anything. Read-only first; a
    // file left with the journal of an interrupted write needs that write
    // rolled back, which only a writing connection does, so then it opens
    // for writing (still never creating the file).
    QString problema;
    for (const int flags : {SQLITE_OPEN_READONLY, SQLITE_OPEN_READWRITE}) {
        sqlite3* db = nullptr;
        problema.clear();
        bool retry = false;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
            problema = QStringLiteral("Fisierul nu poate fi citit.");
        } else {
            sqlite3_busy_timeout(db, 5000);
            sqlite3_stmt* st = nullptr;
            // The instrument table and both stored queries the register is built on.
            const char* sql =
                "SELECT (SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                "        AND lower(name) IN ('taparate', 'querydefs')) = 2 "
                "   AND (SELECT count(*) FROM QueryDefs WHERE lower(Name) IN ('query2', 'query3')) = 2";
            const int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
            const int stepped = rc == SQLITE_OK ? sqlite3_step(st) : rc;
            const int code = sqlite3_errcode(db);
            if (rc != SQLITE_OK && code == SQLITE_ERROR) {
                problema = QStringLiteral("Fisierul nu este o baza de date Tarvex.");  // no QueryDefs table
            } else if (stepped != SQLITE_ROW) {
                retry = (sqlite3_extended_errcode(db) & 0xFF) == SQLITE_READONLY && flags == SQLITE_OPEN_READONLY;
                problema = code == SQLITE_NOTADB ? QStringLiteral("Fisierul nu este o baza de date.")
                                                 : QStringLiteral("Fisierul nu poate fi citit (") +
                                                       QString::fromUtf8(sqlite3_errmsg(db)) + QStringLiteral(").");
            } else if (sqlite3_column_int(st, 0) != 1) {
                problema = QStringLiteral("Fisierul nu este o baza de date Tarvex.");
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        if (!retry) break;
    }
    return problema.isEmpty() ? QString() : inceput + problema;
}
