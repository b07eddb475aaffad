#pragma once
// Database files in the failing states a user can meet: held by another
// program, damaged. (A missing file needs no help; a read-only file and a
// full disk are made by the tests that need them.)
#include <QString>

#include <sqlite3.h>

// Another program holding tarv7.mdb: a second connection with an exclusive
// lock, as a copy of the program in the middle of a write holds it, until
// this object goes. Meanwhile the database layer waits only briefly for the
// lock, so a test does not sit out the program's full wait.
class HeldDatabase {
public:
    explicit HeldDatabase(const QString& path);
    ~HeldDatabase();
    HeldDatabase(const HeldDatabase&) = delete;
    HeldDatabase& operator=(const HeldDatabase&) = delete;

private:
    sqlite3* db_ = nullptr;
    int previousTimeout_ = 0;
};

// Overwrites the pages after the first one of the database at `path` with
// noise, keeping its header: the file still looks like a database until the
// engine reads its tables.
void DamageDatabase(const QString& path);
