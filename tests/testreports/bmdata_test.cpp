// The documents without their windows: numbering, the saves and the rows
// they leave, the deletion's search and the query tools' searches.
#include "bmfixture.h"
#include "shell/globals.h"
#include "testreports/bmdata.h"

namespace {
// Builds a report line that passes every check of the report save; only the serial and the order
// vary. An empty serial makes the save refuse with FaraAparat.
bm::LinieRaport linie(const QString& serie, const QString& comanda = QStringLiteral("C")) {
    bm::LinieRaport l;
    l.comanda = comanda;
    l.aparat = QStringLiteral("Manometru");
    l.serie = serie;
    l.domeniu = QStringLiteral("0-10 bar");
    l.metoda = QStringLiteral("Comparare directa");
    l.rezultat = QStringLiteral("Admis");
    l.etalon = QStringLiteral("E1");
    l.observatii = QStringLiteral("-");
    l.idAparat = QStringLiteral("1");
    return l;
}
}  // namespace

TEST_F(BmTest, NextNumberIsTheLargestPlusOneOrNumarStart) {
    auto d = db();
    for (const bm::Document* doc : {&bm::Raport(), &bm::Buletin()}) {
        EXPECT_EQ(bm::NumarUrmator(*d, *doc), 1) << doc->tabel.toStdString();
        // NumarStart is a program global. Setting it to 7 shows that the empty-table answer
        // follows it, and it goes back to 1 before the next document and the stored-row checks
        // below, where reports 41 and 3 give 42.
        NumarStart = 7;
        EXPECT_EQ(bm::NumarUrmator(*d, *doc), 7);
        NumarStart = 1;
    }
    linieRaport(41, "A");
    linieRaport(3, "B");
    linieBuletin(0, "zero only");
    EXPECT_EQ(bm::NumarUrmator(*d, bm::Raport()), 42);
    EXPECT_EQ(bm::NumarUrmator(*d, bm::Buletin()), 1) << "a table holding only 0 starts at NumarStart";
}

// A new measurement bulletin reads the numbers taken and the next one in one
// reading of TBM2: the same as each read on its own, whatever the column holds.
TEST_F(BmTest, TheNumbersAndTheNextOneReadTogetherAreEachReadAlone) {
    auto d = db();
    // Compares the combined reading with the two separate ones at each step; SCOPED_TRACE names
    // the step in any failure message.
    const auto laFel = [&](const char* pas) {
        SCOPED_TRACE(pas);
        const bm::NumereBuletine n = bm::NumereSiUrmatorul(*d);
        EXPECT_EQ(n.urmator, bm::NumarUrmator(*d, bm::Buletin()));
        EXPECT_EQ(n.existente, bm::NumereExistente(*d));
    };
    laFel("empty");
    linieBuletin(0, "zero only");
    laFel("only 0");
    // The Null number goes in by raw SQL, since linieBuletin binds its number as a qint64.
    d->execute("INSERT INTO TBM2 (Numar, Caracteristici) VALUES (NULL, 'fara numar')");
    linieBuletin(12, "A");
    linieBuletin(5, "B");
    laFel("numbers and a Null");
    // The quoted '30' stores the number as text; both readings must still agree.
    d->execute("INSERT INTO TBM2 (Numar, Caracteristici) VALUES ('30', 'text')");
    laFel("a number a tool wrote as text");
}

// Intreg reads the comma as the decimal mark and rounds halves to the even neighbour: 2,5 gives 2
// and 3,5 gives 4. Outer spaces are trimmed. Letters, an empty box and a value beyond qint64, such
// as 1e300, give no number.
TEST_F(BmTest, WholeNumberOfTheNumberBox) {
    struct Caz {
        const char* text;
        std::optional<qint64> n;
    } cazuri[] = {{"12", 12}, {"2,5", 2}, {"3,5", 4}, {" 7 ", 7}, {"abc", std::nullopt}, {"", std::nullopt},
                  {"1e300", std::nullopt}};
    for (const Caz& c : cazuri) EXPECT_EQ(bm::Intreg(QString::fromLatin1(c.text)), c.n) << c.text;
}

// A document number is a whole decimal number of digits only: what is
// stored is what the window and the printed title show. Anything else is
// refused by both saves and writes nothing.
TEST_F(BmTest, ADocumentNumberIsAWholeNumberOfDigitsOnly) {
    // The cases fence the accepted range at 2147483647, the largest 32-bit int, and refuse
    // 2147483648. Leading zeros are dropped, so "007" is 7, and outer spaces are trimmed. A sign,
    // a decimal mark, a thousands dot, an exponent, hex or an inner space is refused.
    struct Caz {
        const char* text;
        std::optional<qint64> n;
    } cazuri[] = {{"12", 12},           {"007", 7},           {" 12 ", 12},         {"0", 0},
                  {"2147483647", 2147483647},                 {"5,5", std::nullopt}, {"2,5", std::nullopt},
                  {"1e3", std::nullopt}, {"1.000", std::nullopt}, {"-3", std::nullopt}, {"+3", std::nullopt},
                  {"1 2", std::nullopt}, {"", std::nullopt},   {"  ", std::nullopt}, {"2147483648", std::nullopt},
                  {"0x1A", std::nullopt}};
    auto d = db();
    for (const Caz& c : cazuri) {
        const QString text = QString::fromLatin1(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(bm::NumarDocument(text), c.n);
        // Row counts are taken before each case so a refused number can be shown to add no row to
        // either table.
        const int rapoarte = randuri("TBTestare"), buletine = randuri("TBM2");
        std::vector<bm::LinieRaport> raport{linie("M-0001")};
        // Both saves pass true, as the re-saves in the next test do, so "12" met again as " 12 "
        // is saved rather than refused as already used.
        const bm::Rezultat r = bm::SalvareRaport(*d, text, QDate(2024, 3, 1), true, raport);
        std::vector<bm::LinieBuletin> buletin{{0, "Masa", "10 g"}};
        const bm::Rezultat b = bm::SalvareBuletin(*d, text, QDate(2024, 3, 1), true, {}, buletin);
        if (c.n) {
            EXPECT_EQ(r.stare, bm::Stare::Salvat);
            EXPECT_EQ(b.stare, bm::Stare::Salvat);
            // Each save writes the new row's key back into its line's cheie; that key reads back
            // the stored Numar, which is the parsed value, so "007" is stored as 7.
            EXPECT_EQ(d->scalar("SELECT Numar FROM TBTestare WHERE NrCrt = ?", {raport[0].cheie}).toLongLong(), *c.n);
            EXPECT_EQ(d->scalar("SELECT Numar FROM TBM2 WHERE Nr_crt = ?", {buletin[0].cheie}).toLongLong(), *c.n);
        } else {
            EXPECT_EQ(r.stare, bm::Stare::NumarInvalid);
            EXPECT_EQ(b.stare, bm::Stare::NumarInvalid);
            EXPECT_EQ(randuri("TBTestare"), rapoarte);
            EXPECT_EQ(randuri("TBM2"), buletine);
        }
    }
}

TEST_F(BmTest, ReportSaveAddsThenUpdatesByKeyInOneTransaction) {
    auto d = db();
    std::vector<bm::LinieRaport> linii{linie("M-0001", "C1"), linie("M-0002", "C2")};
    // False marks a new report: both lines are inserted under number 5 and get distinct nonzero
    // keys written back into the vector.
    ASSERT_EQ(bm::SalvareRaport(*d, "5", QDate(2024, 3, 1), false, linii).stare, bm::Stare::Salvat);
    EXPECT_EQ(randuri("TBTestare", "Numar = 5 AND Data = '2024-03-01'"), 2);
    EXPECT_NE(linii[0].cheie, 0);
    EXPECT_NE(linii[1].cheie, linii[0].cheie);

    // A new report under the same number is refused and writes nothing.
    std::vector<bm::LinieRaport> alta{linie("X-1")};
    EXPECT_EQ(bm::SalvareRaport(*d, "5", QDate(2024, 3, 1), false, alta).stare, bm::Stare::NumarExistent);
    EXPECT_EQ(randuri("TBTestare"), 2);
    // The used number is the reason given, also when a line has no serial.
    std::vector<bm::LinieRaport> faraSerie{linie(QString(), "C9")};
    EXPECT_EQ(bm::SalvareRaport(*d, "5", QDate(2024, 3, 1), false, faraSerie).stare, bm::Stare::NumarExistent);

    // Stored again with a new date, a changed remark and a third line: two
    // rows rewritten by key, one added.
    linii[1].observatii = QStringLiteral("schimbat");
    // The third line keeps key 0, so the re-save inserts it while the first two are rewritten by
    // their keys, and the new date reaches all three rows.
    linii.push_back(linie("M-0003", "C3"));
    ASSERT_EQ(bm::SalvareRaport(*d, "5", QDate(2024, 3, 9), true, linii).stare, bm::Stare::Salvat);
    EXPECT_EQ(randuri("TBTestare"), 3);
    EXPECT_EQ(randuri("TBTestare", "Data = '2024-03-09'"), 3);
    EXPECT_EQ(d->scalar("SELECT Observatii FROM TBTestare WHERE NrCrt = ?", {linii[1].cheie}).toString(), "schimbat");
    EXPECT_EQ(d->scalar("SELECT Id_aparat FROM TBTestare WHERE NrCrt = ?", {linii[2].cheie}).toInt(), 1);

    // A line with no serial refuses the whole save: nothing is written.
    linii[0].observatii = QStringLiteral("nu se scrie");
    linii.push_back(linie(QString(), "C4"));
    const bm::Rezultat r = bm::SalvareRaport(*d, "5", QDate(2024, 3, 9), true, linii);
    EXPECT_EQ(r.stare, bm::Stare::FaraAparat);
    EXPECT_EQ(r.linie, 4);
    EXPECT_EQ(randuri("TBTestare"), 3);
    // The remark changed on the first line is absent too: every line is checked before any row is
    // written.
    EXPECT_EQ(randuri("TBTestare", "Observatii = 'nu se scrie'"), 0);
    // With the same faulty line still present, "x" is refused as NumarInvalid, so the number is
    // checked before the lines.
    EXPECT_EQ(bm::SalvareRaport(*d, "x", QDate(2024, 3, 9), true, linii).stare, bm::Stare::NumarInvalid);
}

TEST_F(BmTest, ReportDeletionFindsTheLinesOwnRowFirst) {
    const qint64 a = linieRaport(5, "M-0001", "C1");
    const qint64 b = linieRaport(5, "M-0001", "C1");
    linieRaport(6, "M-0001", "C1");
    auto d = db();
    // The given key comes back when its row still holds the number, serial and order. Key 0 takes
    // the earliest matching row. An edited order finds nothing even with b's key, and a serial
    // carrying quotes matches no row rather than every row.
    EXPECT_EQ(bm::CautareLinieRaport(*d, "5", "M-0001", "C1", b), b);
    EXPECT_EQ(bm::CautareLinieRaport(*d, "5", "M-0001", "C1", 0), a) << "the first stored one";
    EXPECT_EQ(bm::CautareLinieRaport(*d, "5", "M-0001", "C1 editat", b), 0);
    EXPECT_EQ(bm::CautareLinieRaport(*d, "5", "M-0001' OR '1'='1", "C1", 0), 0);
    bm::StergereRand(*d, bm::Raport(), b);
    EXPECT_EQ(randuri("TBTestare"), 2);
}

TEST_F(BmTest, BulletinSaveChecksEveryLineBeforeWritingAny) {
    auto d = db();
    bm::AntetBuletin a;
    a.obiect = QStringLiteral("Balanta");
    a.rezultat = QStringLiteral("Introduceti");
    a.sef = QStringLiteral("Sef");
    std::vector<bm::LinieBuletin> linii(19);
    linii[0] = {0, "Masa", "10 g"};
    linii[1] = {0, "Lungime", ""};
    linii[3] = {0, "dupa gol", "nu"};
    bm::Rezultat r = bm::SalvareBuletin(*d, "3", QDate(2024, 3, 2), false, a, linii);
    EXPECT_EQ(r.stare, bm::Stare::FaraValori);
    EXPECT_EQ(r.linie, 2);
    EXPECT_EQ(randuri("TBM2"), 0) << "nothing written";

    linii[1].valori = QStringLiteral("2 m");
    ASSERT_EQ(bm::SalvareBuletin(*d, "3", QDate(2024, 3, 2), false, a, linii).stare, bm::Stare::Salvat);
    // Only the two lines before the gap are stored, each with the header's object and result; the
    // line after the gap keeps key 0.
    EXPECT_EQ(randuri("TBM2", "Numar = 3 AND Obiect_masurat = 'Balanta' AND Rezultat_verificare = 'Introduceti'"), 2)
        << "the row after the gap is not stored";
    EXPECT_NE(linii[0].cheie, 0);
    EXPECT_EQ(linii[3].cheie, 0);

    // A stored line emptied is refused; a changed header reaches every row.
    a.obiect = QStringLiteral("Cantar");
    linii[0].caracteristici.clear();
    r = bm::SalvareBuletin(*d, "3", QDate(2024, 3, 2), true, a, linii);
    EXPECT_EQ(r.stare, bm::Stare::FaraCaracteristici);
    EXPECT_EQ(r.linie, 1);
    linii[0].caracteristici = QStringLiteral("Masa");
    // The re-save with true rewrites both rows by key, carrying the new object, Cantar, and the
    // new date to each; no row is added.
    ASSERT_EQ(bm::SalvareBuletin(*d, "3", QDate(2024, 3, 4), true, a, linii).stare, bm::Stare::Salvat);
    EXPECT_EQ(randuri("TBM2"), 2);
    EXPECT_EQ(randuri("TBM2", "Obiect_masurat = 'Cantar' AND Data = '2024-03-04'"), 2);
    EXPECT_EQ(bm::NumereExistente(*d), (QList<qint64>{3, 3}));

    // A new bulletin under a stored number would merge into it: refused, nothing written.
    std::vector<bm::LinieBuletin> alta(19);
    alta[0] = {0, "Alta", "1"};
    bm::AntetBuletin b;
    b.obiect = QStringLiteral("Alt obiect");
    EXPECT_EQ(bm::SalvareBuletin(*d, "3", QDate(2024, 3, 4), false, b, alta).stare, bm::Stare::NumarExistent);
    alta[0].valori.clear();
    EXPECT_EQ(bm::SalvareBuletin(*d, "3", QDate(2024, 3, 4), false, b, alta).stare, bm::Stare::NumarExistent)
        << "the used number is the reason given before a line's values";
    EXPECT_EQ(randuri("TBM2"), 2);
    EXPECT_EQ(randuri("TBM2", "Obiect_masurat = 'Alt obiect'"), 0);
}

TEST_F(BmTest, BulletinDeletionAndExistingNumbers) {
    auto d = db();
    // On the empty bulletin table NumereExistente answers a single 0. Once rows exist, it lists
    // their numbers ascending, with duplicates kept and no 0.
    EXPECT_EQ(bm::NumereExistente(*d), (QList<qint64>{0}));
    const qint64 a = linieBuletin(4, "Masa");
    const qint64 b = linieBuletin(4, "Masa");
    linieBuletin(2, "Lungime");
    EXPECT_EQ(bm::NumereExistente(*d), (QList<qint64>{2, 4, 4}));
    EXPECT_EQ(bm::CautareLinieBuletin(*d, "4", "Masa", b), b);
    EXPECT_EQ(bm::CautareLinieBuletin(*d, "4", "Masa", 0), a);
    EXPECT_EQ(bm::CautareLinieBuletin(*d, "4", "Lungime", 0), 0);
}

TEST_F(BmTest, ReportSearchesByField) {
    linieRaport(5, "S1", "C1", "M1", "2026-12-13");
    linieRaport(7, "S2", "C1", "M1");
    linieRaport(5, "S3", "C2", "M1", "2026-12-13");
    linieRaport(5, "S4", "C3", "M2", "2026-12-13");
    linieRaport(8, "S1", "C9", "M2");
    auto d = db();
    struct Caz {
        const char *camp, *valoare, *nr;
        QStringList numere;
        bool vizibila;
        QStringList serii;
    } cazuri[] = {
        {"Numar", "5", "", {"5"}, false, {"S1", "S3", "S4"}},
        {"Serie", "S1", "", {"5"}, false, {"S1", "S3", "S4"}},       // the whole first report
        {"Metoda", "M1", "", {"5", "7", "5"}, true, {"S1", "S3"}},   // interleaved numbers, matching lines only
        {"Metoda", "M1", "7", {}, false, {"S2"}},
        {"metoda", "m2", "", {"5", "8"}, true, {"S4"}},
        {"Data", "13-12-2026", "", {"5"}, false, {"S1", "S3", "S4"}},
        {"Data", "not a date", "", {}, false, {}},
        {"Numar", "x", "", {}, false, {}},
        {"Comanda", "C1' OR '1'='1", "", {}, false, {}},
        {"Nimic", "C1", "", {}, false, {}},
        {"Serie", "S9", "", {}, false, {}},
    };
    // Each case fixes the numbers offered, whether the list shows, and the serials of the lines
    // opened, in stored order. By number, serial or date, report 5 opens whole. By method, one
    // number is listed per matching line (5, 7, 5) and only the first report's matching lines
    // open. A given number narrows the search to that report. Field and value match in any case,
    // and dates are typed day-month-year.
    for (const Caz& c : cazuri) {
        const bm::Cautare r = bm::CautareDocumente(*d, bm::Raport(), c.camp, c.valoare, c.nr);
        SCOPED_TRACE(std::string(c.camp) + "=" + c.valoare);
        EXPECT_EQ(r.gasit, !c.serii.isEmpty());
        EXPECT_EQ(r.numere, c.numere);
        EXPECT_EQ(r.listaVizibila, c.vizibila);
        QStringList serii;
        for (const bm::Rand& x : r.linii) serii << x["Serie"];
        EXPECT_EQ(serii, c.serii);
    }
    // Dates come back day-month-year with dashes, newest first, even with SeparatorData set to
    // "."; orders come back distinct and ascending.
    SeparatorData = QStringLiteral(".");
    EXPECT_EQ(bm::ValoriCamp(*d, bm::Raport(), "Data"), (QStringList{"13-12-2026", "10-02-2024"}));
    EXPECT_EQ(bm::ValoriCamp(*d, bm::Raport(), "Comanda"), (QStringList{"C1", "C2", "C3", "C9"}));
    EXPECT_TRUE(bm::ValoriCamp(*d, bm::Raport(), "Nimic").isEmpty());
}

TEST_F(BmTest, BulletinSearchesOrderByNumberAndOpenTheWholeBulletin) {
    linieBuletin(5, "Masa", "Cantar");
    linieBuletin(3, "Lungime", "Balanta");
    linieBuletin(5, "Lungime", "Cantar");
    linieBuletin(3, "Masa", "Balanta");
    auto d = db();
    bm::Cautare r = bm::CautareDocumente(*d, bm::Buletin(), "Solicitant", "Sol", "");
    // Every row holds Solicitant 'Sol', so both numbers are listed, ascending, and bulletin 3
    // opens whole, its lines in stored order with Lungime first.
    EXPECT_EQ(r.numere, (QStringList{"3", "5"}));
    EXPECT_TRUE(r.listaVizibila);
    ASSERT_EQ(r.linii.size(), 2u);
    EXPECT_EQ(r.linii[0]["Caracteristici"], "Lungime");
    EXPECT_EQ(r.linii[0]["obiect_masurat"], "Balanta");
    r = bm::CautareDocumente(*d, bm::Buletin(), "Caracteristici", "Masa", "");
    // Masa stands in both bulletins, yet only 3 is listed, and the whole of bulletin 3 opens with
    // Masa as its second line.
    EXPECT_EQ(r.numere, (QStringList{"3"}));
    ASSERT_EQ(r.linii.size(), 2u);
    EXPECT_EQ(r.linii[1]["Caracteristici"], "Masa");
    r = bm::CautareDocumente(*d, bm::Buletin(), "Obiect_masurat", "Cantar", "5");
    EXPECT_TRUE(r.numere.isEmpty());
    EXPECT_EQ(r.linii.size(), 2u);
}
