// The register's SQL pieces on their own.
#include "register/registerquery.h"
#include "registerfixture.h"

// Each case maps a menu caption to its table name and that table to its displayed name. The
// captions include one with a missing first letter and one with an ampersand.
TEST(RegisterQuery, RegisterNamesAndTheStoredQueryRule) {
    struct Caz {
        const char* meniu;
        const char* tabel;
        const char* afisat;
    };
    const Caz cazuri[] = {{"&Aparate", "Query2", "Aparate"},
                          {"uery2", "Query2", "Aparate"},
                          {"Inter&val verificare", "TInterval verificare", "Interval verificare"},
                          {"Verificat&ori", "TVerificatori", "Verificatori"},
                          {"Aparate - interogare", "TAparate - interogare", "Aparate - interogare"}};
    for (const Caz& c : cazuri) {
        EXPECT_EQ(registru::tabelCurentPentru(c.meniu), c.tabel);
        EXPECT_EQ(registru::numeAfisat(c.tabel), c.afisat);
    }
    EXPECT_EQ(registru::numeAfisat("TAparate"), "Aparate");

    // Only a statement that ends in ";" CR LF and has no WHERE or ORDER BY of its own is accepted,
    // and it is returned without that ending. A "where" inside brackets, as in [T where x], does
    // not count.
    EXPECT_EQ(registru::bazaInterogare("SELECT a FROM [T where x];\r\n"), "SELECT a FROM [T where x]");
    EXPECT_FALSE(registru::bazaInterogare("SELECT a FROM T;"));                       // not ";" CR LF
    EXPECT_FALSE(registru::bazaInterogare("SELECT a FROM T ORDER BY a;\r\n"));      // its own ORDER BY
    EXPECT_FALSE(registru::bazaInterogare("SELECT a FROM T\r\nWHERE a=1;\r\n"));    // its own WHERE

    // The text before the first '#' is the name, and everything after it is the position; "A#B#C"
    // gives "B#C". A text without '#' has an empty position.
    EXPECT_EQ(registru::extrageA("Manometru#2.1.1"), "Manometru");
    EXPECT_EQ(registru::extrageNTM("Manometru#2.1.1"), "2.1.1");
    EXPECT_EQ(registru::extrageA("Fara pozitie"), "Fara pozitie");
    EXPECT_EQ(registru::extrageNTM("Fara pozitie"), "");
    EXPECT_EQ(registru::extrageNTM("A#B#C"), "B#C");
    EXPECT_FALSE(registru::conditieData(QDate(), QDate(2024, 1, 1), true));
    // A missing key gives a condition that matches no row. The key 4000000000, past 32 bits, is
    // written in full.
    EXPECT_EQ(registru::conditieGrup(8, std::nullopt), "1 = 0");
    EXPECT_EQ(registru::conditieGrup(8, 4000000000LL), "TAparate.Departament = 4000000000");
}

// Keys 4, 5 and 6 belong to a name holding '#', a Null position (looked up as "name#") and a name
// with an apostrophe. An unknown pair gives no key, and the table names "Aparate" or "" throw
// dao::Error.
TEST_F(RegisterWindowTest, GroupKeysOfAwkwardTypeNames) {
    auto d = db();
    d->execute("INSERT INTO TTipuri (Denumire, Poz_Lista) VALUES ('Ceas #5', '7.2')");   // 4
    d->execute("INSERT INTO TTipuri (Denumire, Poz_Lista) VALUES ('Riglă', NULL)");      // 5
    d->execute("INSERT INTO TTipuri (Denumire, Poz_Lista) VALUES (?, '8')", {QString("Şubler d'interior")});  // 6
    EXPECT_EQ(registru::cheieGrup(*d, "Tipuri", "Ceas #5#7.2"), 4);
    EXPECT_EQ(registru::cheieGrup(*d, "Tipuri", QString::fromUtf8("Riglă#")), 5);
    EXPECT_EQ(registru::cheieGrup(*d, "Tipuri", QString::fromUtf8("Şubler d'interior#8")), 6);
    EXPECT_EQ(registru::cheieGrup(*d, "Tipuri", "Manometru#9.9"), std::nullopt);
    EXPECT_EQ(registru::cheieGrup(*d, "Interval verificare", "12 luni"), 1);
    EXPECT_EQ(registru::cheieGrup(*d, "stare aparat", "Nefunctional"), 2);
    EXPECT_THROW(registru::cheieGrup(*d, "Aparate", "x"), dao::Error);
    EXPECT_THROW(registru::cheieGrup(*d, "", "x"), dao::Error);
}
