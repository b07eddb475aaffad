#pragma once
// Watches every statement the program prepares, in every test: a statement
// that compares, sorts, groups or tells apart texts under SQLite's NOCASE
// (the collation the file declares on its text columns, which keeps SQLite's
// meaning) instead of the program's own order (COLLATE TARVEX) fails the
// test that prepared it, naming the statement and the step of its program
// that does so. Statements on the schema's own tables (names of tables
// compare as SQLite compares names) are left alone, and so is the upkeep of
// indexes: writing a row keeps every index of the table, a tool's NOCASE one
// too, in the order SQLite gives it, and so do CREATE, REINDEX and VACUUM.
namespace collationwatch {

// Installs the watch (testmain does, before the first test).
void install();

// While one lives, the statements this thread prepares are not watched: a
// test that shows what SQLite's own NOCASE does asks for it on purpose.
class NocaseOnPurpose {
public:
    NocaseOnPurpose();
    ~NocaseOnPurpose();
    NocaseOnPurpose(const NocaseOnPurpose&) = delete;
    NocaseOnPurpose& operator=(const NocaseOnPurpose&) = delete;
};
}  // namespace collationwatch
