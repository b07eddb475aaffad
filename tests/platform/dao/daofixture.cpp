/*
 * Builds the database each DaoTest starts from. SetUp lets ProgramFolderTest prepare its folder,
 * runs kSchema with plain SQLite to make a new file with its tables and rows, then opens that file
 * through dao::Database. TearDown drops the connection before the base teardown runs. reopen and
 * count use db and dbPath, so they depend on SetUp having run.
 */
#include "daofixture.h"

#include <sqlite3.h>

namespace {

// The stored query's text is joined with || and closed by char(13, 10), so it ends in ";" CR LF.
const char* kSchema = R"sql(
CREATE TABLE TTipuri (Tip_aparat INTEGER PRIMARY KEY AUTOINCREMENT,
  Denumire TEXT(50) COLLATE NOCASE, Poz_Lista TEXT(50) COLLATE NOCASE);
CREATE TABLE [TInterval verificare] (Interval_verificare_etalonare INTEGER PRIMARY KEY AUTOINCREMENT,
  Denumire TEXT(50) COLLATE NOCASE, [Numar luni] INTEGER);
CREATE TABLE TAparate (Nr_crt INTEGER PRIMARY KEY AUTOINCREMENT, Tip_aparat INTEGER,
  Cod_intern TEXT(50) COLLATE NOCASE, An_fabricatie NUMERIC, Interval_verificare_etalonare INTEGER,
  Ultima_verificare DATE, Urmatoarea_verificare DATE, Stare_aparat INTEGER,
  Valoare_verificare NUMERIC, Observatii TEXT COLLATE NOCASE);
CREATE TABLE TBVM (Nr_crt INTEGER PRIMARY KEY AUTOINCREMENT, Numar TEXT(50) COLLATE NOCASE,
  Data DATE, Rezultat TEXT(50) COLLATE NOCASE, Departament TEXT(50) COLLATE NOCASE, Buc INTEGER);
CREATE TABLE tScheduler (Data DATE, Cod TEXT(50) COLLATE NOCASE, Aparat TEXT(50) COLLATE NOCASE, Expira DATE);
CREATE TABLE QueryDefs (Name TEXT PRIMARY KEY COLLATE NOCASE, SQL TEXT);

INSERT INTO TTipuri (Denumire, Poz_Lista) VALUES ('Manometru', '1.1'), ('Termometru', '2.3');
INSERT INTO [TInterval verificare] (Denumire, [Numar luni]) VALUES ('12 luni', 12), ('6 luni', 6);
INSERT INTO TAparate (Tip_aparat, Cod_intern, An_fabricatie, Interval_verificare_etalonare,
  Ultima_verificare, Urmatoarea_verificare, Stare_aparat, Valoare_verificare) VALUES
  (1, 'A-100', 2001, 1, '2023-01-31', '2024-01-31', 1, 100),
  (2, 'B-200', 2005, 2, '2023-08-31', '2024-02-29', 1, 50),
  (1, 'C-300', 2010, 1, NULL, NULL, 2, NULL);
INSERT INTO QueryDefs VALUES ('Query3',
  'SELECT TAparate.Nr_crt AS Nr, tta.Denumire AS Aparat, TAparate.Cod_intern AS Serie, '
  || '[TInterval verificare].Denumire AS Interval, TAparate.Ultima_verificare AS Verificat '
  || 'FROM (TAparate LEFT JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat) '
  || 'LEFT JOIN [TInterval verificare] ON TAparate.Interval_verificare_etalonare = '
  || '[TInterval verificare].Interval_verificare_etalonare;' || char(13, 10));
)sql";

}  // namespace

void DaoTest::SetUp() {
    ProgramFolderTest::SetUp();
    dbPath = file(QStringLiteral("tarv7.mdb"));
    createDatabase(dbPath, QString::fromUtf8(kSchema));
    db = dao::Database::open(dbPath);
}

void DaoTest::TearDown() {
    // Releasing the connection first closes the file before the base teardown deals with the
    // folder.
    db.reset();
    ProgramFolderTest::TearDown();
}

void DaoTest::createDatabase(const QString& path, const QString& script) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    char* message = nullptr;
    // sqlite3_exec runs every statement of the script in turn and stops at the first one that
    // fails, leaving message set.
    const int rc = sqlite3_exec(raw, script.toUtf8().constData(), nullptr, nullptr, &message);
    // The message is copied before sqlite3_free releases it, and the connection is closed before
    // the assertion, so a failing script still closes the file.
    const std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(raw);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

void DaoTest::reopen() {
    // The old connection is closed before the new one opens; if open throws, db stays empty.
    db.reset();
    db = dao::Database::open(dbPath);
}

int DaoTest::count(const QString& table) {
    // bracket lets names with spaces, such as "TInterval verificare", be used here.
    return db->scalar(QStringLiteral("SELECT count(*) FROM ") + dao::bracket(table)).toInt();
}
