// The generated tarv7.mdb: tables, column order and types, the stored
// queries as the register extends them, the rows the program relies on.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

// SetUp only ever copies from this path, so the inserts and deletes made by the tests below never
// reach the generated file itself.
const char* const kShipped = TARVEX_SHIPPED_DB;

struct Column {
    std::string name;
    std::string type;
};

// A connection on a private copy of the shipped file.
class ShippedDb : public ::testing::Test {
protected:
    // Every test gets a fresh copy in its own temporary directory, so each one starts from the
    // shipped rows whatever earlier tests wrote; the existence check comes first so a missing
    // build output fails with that message rather than a copy error.
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(QString::fromUtf8(kShipped))) << "the build did not generate " << kShipped;
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("tarv7.mdb"));
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(kShipped), path_));
        // The copy is made owner-writable so that exec() can change it even when the generated
        // file is read-only.
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
        // READWRITE without CREATE means a wrong path fails to open instead of producing an empty
        // database.
        ASSERT_EQ(sqlite3_open_v2(path_.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    }
    // sqlite3_close accepts a null handle, so this is harmless when SetUp stopped before the open.
    void TearDown() override { sqlite3_close(db_); }

    // Runs a statement; fails the test with the engine's message when it does not run.
    std::vector<std::vector<std::string>> rows(const std::string& sql, int* columns = nullptr,
                                               std::vector<std::string>* names = nullptr) {
        std::vector<std::vector<std::string>> out;
        sqlite3_stmt* st = nullptr;
        // A statement that does not prepare is recorded as a failure and yields no rows, so the
        // caller's size checks then fail as well.
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db_) << "\n  in: " << sql;
            return out;
        }
        const int n = sqlite3_column_count(st);
        // The column count and names come from the prepared statement, so they are filled even
        // when the query returns no rows.
        if (columns) *columns = n;
        if (names)
            for (int i = 0; i < n; ++i) names->push_back(sqlite3_column_name(st, i));
        // Stepping stops at the first result other than a row; an error raised while stepping is
        // reported by the finalize below.
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < n; ++i) {
                const auto* text = sqlite3_column_text(st, i);
                // SQL NULL becomes the text "<null>" so tests can compare it like any other value;
                // numbers and dates come back as their text, for example "2024-01-15".
                row.push_back(text ? reinterpret_cast<const char*>(text) : "<null>");
            }
            out.push_back(row);
        }
        if (sqlite3_finalize(st) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_) << "\n  in: " << sql;
        return out;
    }
    // Prepares but never steps, so it checks only that table names, columns and clause order are
    // accepted, without running the statement.
    bool runs(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        const bool ok = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK;
        sqlite3_finalize(st);
        return ok;
    }
    void exec(const std::string& sql) {
        char* error = nullptr;
        // sqlite3_exec leaves error null when it has no message, hence the fallback to an empty
        // string.
        ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << "\n  in: " << sql;
    }
    // Columns come back in declaration order; an unknown table gives an empty list, which the
    // callers' size checks catch.
    std::vector<Column> columns(const std::string& table) {
        std::vector<Column> out;
        for (const auto& r : rows("SELECT name, type FROM pragma_table_info('" + table + "')"))
            out.push_back({r[0], r[1]});
        return out;
    }
    // The stored text of a query, and the same with its last three characters dropped.
    std::string stored(const std::string& name) {
        // An absent query gives the empty string; test 428 also looks up "query3" and "QUERY2" and
        // expects them to find the stored rows.
        const auto r = rows("SELECT SQL FROM QueryDefs WHERE Name = '" + name + "'");
        return r.empty() ? std::string() : r[0][0];
    }
    std::string base(const std::string& name) {
        const std::string text = stored(name);
        // Drops the trailing ";\r\n" so that a WHERE or ORDER BY can be appended, e.g. "SELECT …
        // FROM TAparate;\r\n" becomes "SELECT … FROM TAparate"; texts shorter than three
        // characters come back unchanged.
        return text.size() < 3 ? text : text.substr(0, text.size() - 3);
    }
    std::string scalar(const std::string& sql) {
        const auto r = rows(sql);
        return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
    }

    // The temporary directory and the copy inside it are removed when the fixture is destroyed,
    // after TearDown has closed the connection.
    QTemporaryDir dir_;
    QString path_;
    sqlite3* db_ = nullptr;
};

const std::string kText50 = "TEXT(50)";

}  // namespace

// All 32 columns are checked by position, because the editor writes TAparate by column index and
// reordering a column would shift every value it writes.
TEST_F(ShippedDb, InstrumentTableHasItsThirtyTwoColumnsInOrderAndType) {
    const std::vector<Column> expected = {
        {"Nr_crt", "INTEGER"},
        {"Tip_aparat", "INTEGER"},
        {"Cod_intern", kText50},
        {"An_fabricatie", "NUMERIC"},
        {"Domeniu", kText50},
        {"Clasa_precizie", kText50},
        {"Incadrare_aparat", "INTEGER"},
        {"Departament", "INTEGER"},
        {"Utilizator", "INTEGER"},
        {"Interval_verificare_etalonare", "INTEGER"},
        {"Ultima_verificare", "DATE"},
        {"Urmatoarea_verificare", "DATE"},
        {"Rezultat_verificare", "INTEGER"},
        {"Certificat_nr", kText50},
        {"Motiv_verificare_etalonare", "INTEGER"},
        {"Metoda_verificare_etalonare", "INTEGER"},
        {"Norma_verificare_etalonare", "INTEGER"},
        {"Valoare_verificare", "NUMERIC"},
        {"Verificat_extern", "INTEGER"},
        {"Aparat_etalon", "INTEGER"},
        {"Etalon_folosit", kText50},
        {"Verificator", "INTEGER"},
        {"Reparator", "INTEGER"},
        {"Stare_aparat", "INTEGER"},
        {"Firme_constructoare", "INTEGER"},
        {"Ultima_reparatie", "DATE"},
        {"Defect_reparatie", kText50},
        {"Data_inregistrarii", "DATE"},
        {"Client", "INTEGER"},
        {"Model", kText50},
        {"Interval_verificare_etalonare_LO", kText50},
        {"Observatii", "TEXT(255)"},
    };
    const auto got = columns("TAparate");
    // This is an ASSERT so that got[i] below stays in range.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].name, expected[i].name) << "column " << i;
        EXPECT_EQ(got[i].type, expected[i].type) << expected[i].name;
    }
    // The key is an AutoNumber that never gives a deleted number again.
    EXPECT_NE(scalar("SELECT sql FROM sqlite_master WHERE name = 'TAparate'").find("Nr_crt INTEGER PRIMARY KEY AUTOINCREMENT"),
              std::string::npos);
}

TEST_F(ShippedDb, LookupTablesHaveKeyNameAndThirdColumnByPosition) {
    struct Lookup {
        std::string table;
        std::string key;
        // An empty third means the table must have exactly two columns.
        std::string third;  // empty: none
        bool autoNumber;
    } lookups[] = {
        {"TTipuri", "Tip_aparat", "Poz_Lista", true},
        {"TIncadrari", "Incadrare_aparat", "Autorizatie", true},
        {"TDepartamente", "Departament", "", true},
        {"TUtilizatori", "Utilizator", "", true},
        {"TInterval verificare", "Interval_verificare_etalonare", "Numar luni", true},
        {"TRezultate", "Id", "", false},
        {"TMotiv verificare", "Motiv_verificare_etalonare", "", true},
        {"TMetoda verificare", "Metoda_verificare_etalonare", "", true},
        {"TNorma verificare", "Norma_verificare_etalonare", "", true},
        {"TEtalon", "Id", "", false},
        {"TVerificatori", "Verificator", "", true},
        {"TReparatori", "Reparator", "", true},
        {"TStare aparat", "Stare", "", false},
        {"TFirme constructoare", "Firme_constructoare", "", true},
        {"TClienti", "Client", "", true},
    };
    for (const Lookup& l : lookups) {
        const auto got = columns(l.table);
        // This is an ASSERT so that got[2] below is only read when the table really has three
        // columns.
        ASSERT_EQ(got.size(), l.third.empty() ? 2u : 3u) << l.table;
        EXPECT_EQ(got[0].name, l.key) << l.table;
        EXPECT_EQ(got[0].type, "INTEGER") << l.table;
        EXPECT_EQ(got[1].name, "Denumire") << l.table;
        EXPECT_EQ(got[1].type, kText50) << l.table;
        if (!l.third.empty()) {
            EXPECT_EQ(got[2].name, l.third) << l.table;
        }
        const std::string sql = scalar("SELECT sql FROM sqlite_master WHERE name = '" + l.table + "'");
        EXPECT_EQ(sql.find("AUTOINCREMENT") != std::string::npos, l.autoNumber) << l.table;
        // The group filter names every lookup table as "t" and the rest of its name.
        EXPECT_TRUE(runs("SELECT * FROM [t" + l.table.substr(1) + "]")) << l.table;
    }
    // Numar luni must be an integer, because RequiredRows builds a '+N months' date modifier from
    // it.
    EXPECT_EQ(columns("TInterval verificare")[2].type, "INTEGER");
}

TEST_F(ShippedDb, DocumentTablesAndTheirColumns) {
    struct Table {
        std::string name;
        std::vector<std::string> columns;
    } tables[] = {
        {"TBVM", {"Nr_crt", "Numar", "Laborator", "Autorizatie", "Data", "Departament", "Utilizator", "Client", "Buc",
                  "denumire", "cod_intern", "Interval", "Clasa_precizie", "Producator", "NML", "Etalon", "Rezultat",
                  "Valabilitate", "Cost", "Sef", "loc_verif", "Verificator", "Reprezentant", "data_predare", "Poz_Lista",
                  "Total", "TVA", "Total_general", "Cost_total_cifre", "CEC", "Cont", "BI", "Valuta"}},
        {"TBCE", {"IdCE", "Numar", "Data", "Obiect", "Poz_Lista", "Producator", "Serie", "Beneficiar", "Comanda", "Pagini",
                  "Metoda", "Norma", "Conditii", "Etaloane", "Rezultate", "Incertitudine", "Verificator", "Responsabil",
                  "Rezultat_verificare"}},
        {"TBTestare", {"Numar", "Id_aparat", "Data", "Comanda", "Aparat", "Serie", "Domeniu", "Metoda", "Rezultat", "Etalon",
                       "Observatii", "NrCrt"}},
        {"TBM2", {"Numar", "Data", "Obiect_masurat", "Fabricatie", "Tip", "Serie", "Caracteristici_obiect", "Solicitant",
                  "Metoda_masurare", "Etaloane_folosite", "Valabilitate_etaloane", "Observatii", "Caracteristici",
                  "Valori_masurate", "Rezultat_verificare", "Valabilitate_verificare", "Sef_laborator", "Executant",
                  "Nr_crt"}},
        {"TBReparatii", {"Id_aparat", "Data", "Defect", "Nume_reparator"}},
        {"tScheduler", {"Data", "Cod", "Aparat", "Incadrare", "Dep", "Expira"}},
    };
    for (const Table& t : tables) {
        const auto got = columns(t.name);
        ASSERT_EQ(got.size(), t.columns.size()) << t.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, t.columns[i]) << t.name;
            // Only these three names have their type checked; the other columns are checked by
            // name only.
            if (got[i].name == "Data" || got[i].name == "data_predare" || got[i].name == "Expira") {
                EXPECT_EQ(got[i].type, "DATE") << t.name << "." << got[i].name;
            }
        }
        // count(*) comes back as text, so an empty table reads "0".
        EXPECT_EQ(scalar("SELECT count(*) FROM [" + t.name + "]"), "0") << t.name << " ships empty";
    }
    // The long texts of a certificate declare no size.
    EXPECT_EQ(columns("TBCE")[12].type, "TEXT");
    // Every spelling the program uses reaches the same table.
    for (const char* name : {"tScheduler", "TScheduler", "tscheduler"}) EXPECT_TRUE(runs(std::string("SELECT Data FROM ") + name));
    // Both the table name and the column name are spelled here with a case other than the declared
    // one.
    EXPECT_TRUE(runs("SELECT [Numar luni] FROM [Tinterval Verificare]"));

    // The work tables are made at run time only, and nothing else is in the file.
    const auto names = rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name");
    // 15 + 1 + 6 + 1 = 23 tables; a leftover TFin or prgAnual would raise the count as well as
    // fail the loop below.
    EXPECT_EQ(names.size(), 15u + 1u + 6u + 1u);  // lookups, TAparate, documents and planner, QueryDefs
    for (const auto& r : names) {
        EXPECT_NE(r[0], "TFin");
        EXPECT_NE(r[0], "prgAnual");
    }
}

TEST_F(ShippedDb, EveryTextColumnComparesWithoutRegardToCase) {
    int textColumns = 0;
    // QueryDefs is left out of this check, so its own text columns need not be declared NOCASE.
    for (const auto& r : rows("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                              "AND name <> 'QueryDefs'")) {
        // One column a line in the script that made the table.
        const QStringList lines = QString::fromStdString(r[1]).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            // " TEXT" matches TEXT, TEXT(50) and TEXT(255) alike, and each matching line counts as
            // one column.
            if (!line.contains(QStringLiteral(" TEXT"))) continue;
            ++textColumns;
            EXPECT_TRUE(line.contains(QStringLiteral("COLLATE NOCASE"))) << r[0] << ": " << line.toStdString();
        }
    }
    // The floor guards the one-column-a-line assumption: if a script were written on fewer lines,
    // far fewer columns would be counted and the check above would pass without looking at most of
    // them.
    EXPECT_GT(textColumns, 90);
    // These check the behaviour and not just the declaration: the stored 'Admis' and 'M-0001' must
    // match other spellings.
    EXPECT_EQ(scalar("SELECT count(*) FROM TRezultate WHERE Denumire = 'ADMIS'"), "1");
    EXPECT_EQ(scalar("SELECT count(*) FROM TAparate WHERE Cod_intern = 'm-0001'"), "1");
}

TEST_F(ShippedDb, RequiredRows) {
    // The three states must be exactly 1, 2 and 3, with no others.
    EXPECT_EQ(rows("SELECT Stare FROM [TStare aparat] ORDER BY Stare"),
              (std::vector<std::vector<std::string>>{{"1"}, {"2"}, {"3"}}));
    EXPECT_EQ(scalar("SELECT count(*) FROM TEtalon WHERE Id IN (1, 2)"), "2");
    // COLLATE BINARY overrides the column's NOCASE, so only the exact spelling 'Nu' counts here.
    EXPECT_EQ(scalar("SELECT count(*) FROM TEtalon WHERE Denumire = 'Nu' COLLATE BINARY"), "1");
    EXPECT_EQ(scalar("SELECT count(*) FROM TRezultate WHERE Denumire = 'Admis' COLLATE BINARY"), "1");

    // A starter row in every register the user edits, and an instrument that uses them all.
    for (const char* table : {"TTipuri", "TIncadrari", "TDepartamente", "TUtilizatori", "TInterval verificare",
                              "TMotiv verificare", "TMetoda verificare", "TNorma verificare", "TVerificatori",
                              "TReparatori", "TFirme constructoare", "TClienti", "TAparate"})
        EXPECT_EQ(scalar(std::string("SELECT count(*) FROM [") + table + "]"), "1") << table;
    EXPECT_NE(scalar("SELECT [Numar luni] FROM [TInterval verificare]"), "<null>");
    EXPECT_NE(scalar("SELECT Autorizatie FROM TIncadrari"), "<null>");  // a new bulletin needs one
    // The starter instrument can get a bulletin: verified externally "Nu".
    EXPECT_EQ(scalar("SELECT e.Denumire FROM TAparate a JOIN TEtalon e ON a.Verificat_extern = e.Id"), "Nu");
    // Its next verification is its last one plus its interval.
    EXPECT_EQ(scalar("SELECT date(Ultima_verificare, '+' || i.[Numar luni] || ' months') = Urmatoarea_verificare "
                     "FROM TAparate a JOIN [TInterval verificare] i USING (Interval_verificare_etalonare)"),
              "1");
}

TEST_F(ShippedDb, StoredQueriesEndAsTheProgramExtendsThem) {
    // Four spellings, to show that lookups by query name ignore case.
    for (const char* name : {"Query2", "Query3", "query3", "QUERY2"}) {
        const std::string text = stored(name);
        ASSERT_GE(text.size(), 3u) << name;
        EXPECT_EQ(text.substr(text.size() - 3), ";\r\n") << name;
        std::string upper = text;
        // An uppercase copy, so that "order by" written in any case is still found.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const char* clause : {"WHERE", "GROUP BY", "ORDER BY", "HAVING"})
            EXPECT_EQ(upper.find(clause), std::string::npos) << name << " holds " << clause;
    }

    // Query2 extended by key: 33 fields, the current instrument, lookups by name.
    int count = 0;
    std::vector<std::string> names;
    // count and names are filled from the prepared statement, so the field count is known even if
    // no row matched.
    auto one = rows(base("Query2") + " WHERE TAparate.Nr_crt=1", &count, &names);
    EXPECT_EQ(count, 33);
    ASSERT_EQ(one.size(), 1u);
    const std::vector<std::pair<int, std::string>> fields = {
        {0, "1"}, {1, "Manometru"}, {2, "M-0001"}, {4, "2.1.1"}, {7, "Laborator presiune"}, {10, "12 luni"},
        {11, "2024-01-15"}, {12, "2025-01-15"}, {13, "Admis"}, {19, "Nu"}, {20, "Nu"}, {24, "Functional"},
        {29, "Client intern"}, {32, "Aparat de exemplu"}};
    // Dates come back as their stored ISO text, not in the Jet #m/d/yyyy# form used by the
    // database layer test.
    for (const auto& [i, value] : fields) EXPECT_EQ(one[0][i], value) << "Query2 field " << i << " " << names[i];
    // An unknown key gives no row rather than an error.
    EXPECT_TRUE(rows(base("Query2") + " WHERE TAparate.Nr_crt=999").empty());

    // Query3 with every ORDER BY of the register's sort, and with the filters.
    std::vector<std::string> clauses = {" ORDER By TAparate.Nr_crt", " order by [tta].denumire", " order by [tta].poz_lista"};
    for (const char* lookup : {"TIncadrari", "TDepartamente", "TUtilizatori", "TInterval verificare", "TStare aparat",
                               "TFirme constructoare"})
        clauses.push_back(std::string(" order by [") + lookup + "].denumire");
    for (const char* column : {"Nr_crt", "Cod_intern", "An_fabricatie", "Domeniu", "Clasa_precizie", "Ultima_verificare",
                               "Urmatoarea_verificare", "Data_inregistrarii", "Model", "Interval_verificare_etalonare_LO"})
        clauses.push_back(std::string(" order by [") + column + "]");
    // Dates are compared here as 'YYYY-MM-DD' text, which orders correctly because the stored
    // values use that form.
    clauses.push_back(" WHERE TAparate.Urmatoarea_verificare BETWEEN '2025-01-01' AND '2025-12-31' order by [Model]");
    clauses.push_back(" WHERE TAparate.Ultima_verificare BETWEEN '2024-01-01' AND '2024-12-31' AND TAparate.Departament = 1"
                      " ORDER By TAparate.Nr_crt");
    clauses.push_back(" WHERE TAparate.Tip_aparat = 1 order by [tta].denumire");
    for (const std::string& clause : clauses) {
        count = 0;
        // Every clause must keep Query3's 18 columns and return the single starter instrument.
        const auto r = rows(base("Query3") + clause, &count);
        EXPECT_EQ(count, 18) << clause;
        EXPECT_EQ(r.size(), 1u) << clause;
    }
    // A stored text that kept its own ORDER BY would break every header click.
    EXPECT_FALSE(runs(base("Query3") + " ORDER BY TAparate.Nr_crt order by [Model]"));
}

TEST_F(ShippedDb, AnInstrumentLackingAKeyStaysInTheRegister) {
    // Type 99 and state 7 match no lookup row, and the department is NULL.
    exec("INSERT INTO TAparate (Tip_aparat, Cod_intern, Departament, Stare_aparat) VALUES (99, 'ORFAN', NULL, 7)");
    // 'orfan' finds 'ORFAN' through NOCASE on Cod_intern; the row appears at all only because
    // Query3 keeps instruments whose lookups miss.
    const auto r = rows(base("Query3") + " WHERE TAparate.Cod_intern = 'orfan' ORDER By TAparate.Nr_crt");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][1], "<null>");  // the type is missing
    EXPECT_EQ(r[0][2], "ORFAN");
    // r[0][0] is the orphan's new Nr_crt, as text.
    EXPECT_EQ(rows(base("Query2") + " WHERE TAparate.Nr_crt=" + r[0][0]).size(), 1u);

    // Deleting an instrument leaves the documents that name it, and its number is never given again.
    exec("INSERT INTO TBReparatii (Id_aparat, Data, Defect, Nume_reparator) VALUES (" + r[0][0] + ", '2024-02-01', 'x', 'y')");
    exec("DELETE FROM TAparate WHERE Nr_crt = " + r[0][0]);
    // The repair row survives the delete, so no cascade removes the documents that name the
    // instrument.
    EXPECT_EQ(scalar("SELECT count(*) FROM TBReparatii"), "1");
    exec("INSERT INTO TAparate (Cod_intern) VALUES ('NOU')");
    // For example, if the orphan got 2, plain rowid reuse could hand out 2 again after the delete;
    // AUTOINCREMENT gives a larger number.
    EXPECT_GT(std::stoi(scalar("SELECT Nr_crt FROM TAparate WHERE Cod_intern = 'NOU'")), std::stoi(r[0][0]));
}

TEST_F(ShippedDb, FileIsSoundAndKeepsOneFileJournal) {
    // integrity_check returns the single row "ok" when the file is sound.
    EXPECT_EQ(scalar("PRAGMA integrity_check"), "ok");
    // "delete" mode removes the rollback journal after each commit, so the database stays a single
    // file with nothing beside it.
    EXPECT_EQ(scalar("PRAGMA journal_mode"), "delete");
    // A .tmp file left beside the generated file fails the test.
    EXPECT_FALSE(QFile::exists(QString::fromUtf8(kShipped) + QStringLiteral(".tmp")));
}
