#include "collationwatch.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/dao/connection.h"

namespace collationwatch {

namespace {

// Steps that open a table or an index for reading or writing: an index
// under NOCASE is kept in SQLite's order by them, whatever the statement
// compares.
bool opensCursor(const char* opcode) {
    return std::strcmp(opcode, "OpenRead") == 0 || std::strcmp(opcode, "OpenWrite") == 0 ||
           std::strcmp(opcode, "ReopenIdx") == 0;
}

thread_local int onPurpose = 0;

void watch(sqlite3* db, const char* sql) {
    if (onPurpose > 0) return;
    if (std::strstr(sql, "sqlite_master") || std::strstr(sql, "sqlite_temp_master")) return;
    // Making, rebuilding or copying indexes keeps them in SQLite's order too.
    for (const char* word : {"EXPLAIN", "CREATE", "REINDEX", "VACUUM", "ALTER"})
        if (sqlite3_strnicmp(sql, word, static_cast<int>(std::strlen(word))) == 0) return;
    static std::mutex mutex;
    static std::set<std::string> seen;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!seen.insert(sql).second) return;
    }
    const std::string explain = std::string("EXPLAIN ") + sql;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, explain.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return;
    }
    std::string found;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* opcode = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        const auto* p4 = reinterpret_cast<const char*>(sqlite3_column_text(st, 5));
        if (!opcode || !p4 || !std::strstr(p4, "NOCASE") || opensCursor(opcode)) continue;
        found += std::string("\n  ") + opcode + " " + p4;
    }
    sqlite3_finalize(st);
    if (!found.empty())
        ADD_FAILURE() << "This statement compares texts under SQLite's NOCASE, not the program's order "
                         "(COLLATE TARVEX):\n  "
                      << sql << found;
}

}  // namespace

void install() { dao::setStatementWatch(&watch); }

NocaseOnPurpose::NocaseOnPurpose() { ++onPurpose; }
NocaseOnPurpose::~NocaseOnPurpose() { --onPurpose; }

}  // namespace collationwatch
