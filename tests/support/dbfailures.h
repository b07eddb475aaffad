#pragma once
// Database files in the failing states a user can meet: held by another
// program, damaged, in the hands of another SQLite program. (A missing file
// needs no help; a read-only file and a full disk are made by the tests that
// need them.)
#include <QString>

#include <sqlite3.h>

class OtherCopy;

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

// Another SQLite program (the IT person's shell, a script) at work on the
// database at `path`: the body of an OtherCopy, a plain connection with
// nothing of this program's registered. It runs `sql` and says "ready", or
// "failed <message>"; then, told to go on, commits what it has open and says
// "done <result code>". With `killed` it ends at "ready" instead, as a
// program killed there: its journal or WAL stays beside the file.
int ToolAtWork(OtherCopy& me, const QString& path, const char* sql, bool killed = false);
