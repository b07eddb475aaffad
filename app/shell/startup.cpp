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

    // Read-only and without creating anything: only a look at the schema.
    sqlite3* db = nullptr;
    QString problema;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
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
        const int code = sqlite3_errcode(db);
        if (rc != SQLITE_OK && code == SQLITE_ERROR) {
            problema = QStringLiteral("Fisierul nu este o baza de date Tarvex.");  // no QueryDefs table
        } else if (rc != SQLITE_OK || sqlite3_step(st) != SQLITE_ROW) {
            problema = sqlite3_errcode(db) == SQLITE_NOTADB ? QStringLiteral("Fisierul nu este o baza de date.")
                                                            : QStringLiteral("Fisierul nu poate fi citit (") +
                                                                  QString::fromUtf8(sqlite3_errmsg(db)) + QStringLiteral(").");
        } else if (sqlite3_column_int(st, 0) != 1) {
            problema = QStringLiteral("Fisierul nu este o baza de date Tarvex.");
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return problema.isEmpty() ? QString() : inceput + problema;
}
