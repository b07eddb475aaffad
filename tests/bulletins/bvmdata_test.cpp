// The bulletin's work without its window: texts of a line, query conditions,
// refusals of an appended instrument, and the save as one transaction.
#include <gtest/gtest.h>

#include "bulletins/bvmdata.h"
#include "bvmfixture.h"
#include "platform/runtime/textorder.h"

using namespace bvm;

TEST(BvmTexte, DescriereKeepsEverySeparator) {
    EXPECT_EQ(Descriere("Manometru", "M-1", "0-10 bar", "1,6", "Metrotest"), "Manometru; M-1; 0-10 bar; \r\n1,6; Metrotest");
    EXPECT_EQ(Descriere("Manometru", "M-1", "", "", ""), "Manometru; M-1; ; \r\n; ");
}

TEST(BvmTexte, CostIsQuantityTimesPriceInSinglePrecisionAsTheWholeNumberStored) {
    struct Caz {
        const char *buc, *pret, *cost;
    } cazuri[] = {{"1", "12,5", "12"}, {"1", "13,5", "14"}, {"1", "100", "100"}, {"2", "0,1", "0"},
                  {"3", "0,5", "2"},   {"1", "", "0"},      {"1", "abc", "0"},   {"3", "1234567,891", "3703704"}};
    for (const Caz& c : cazuri) EXPECT_EQ(CostLinie(c.buc, c.pret), c.cost) << c.pret;
}

TEST(BvmTexte, WholeNumbersRoundHalfToEven) {
    EXPECT_EQ(Intreg("12,5"), 12);
    EXPECT_EQ(Intreg("13,5"), 14);
    EXPECT_EQ(Intreg("7"), 7);
    EXPECT_FALSE(Intreg(""));
    EXPECT_FALSE(Intreg("x"));
}

TEST(BvmTexte, NextVerificationClampsToTheMonthsEnd) {
    EXPECT_EQ(UrmatoareaVerificare(QDate(2024, 1, 31), 1), QDate(2024, 2, 29));
    EXPECT_EQ(UrmatoareaVerificare(QDate(2023, 1, 31), 1), QDate(2023, 2, 28));
    EXPECT_EQ(UrmatoareaVerificare(QDate(2024, 1, 31), 12), QDate(2025, 1, 31));
    EXPECT_EQ(UrmatoareaVerificare(QDate(2024, 2, 29), 12), QDate(2025, 2, 28));
}

TEST(BvmInterogare, ConditionByKindOfField) {
    // A number is looked up as every lookup by number is (NumarEgal), a text
    // compared as text (a blob a tool wrote as the text its bytes spell) in
    // the program's order; the bulletins come in the program's order of
    // their numbers, as text whatever a tool stored.
    const ConditieNumar sapte = NumarEgal("7");
    struct Caz {
        QString camp, valoare, nr, sql;
        QVariantList params;
    } cazuri[] = {
        {"Cost", "12,5", "", "SELECT * FROM TBVM WHERE Cost = ? ORDER BY CAST(Numar AS TEXT) COLLATE TARVEX, Nr_crt", {12.5}},
        {"Data", "15.03.2006", "", "SELECT * FROM TBVM WHERE Data = ? ORDER BY CAST(Numar AS TEXT) COLLATE TARVEX, Nr_crt", {QDate(2006, 3, 15)}},
        {"Serie/nr.", "AB12", "", "SELECT * FROM TBVM WHERE CAST(Cod_intern AS TEXT) = ? COLLATE TARVEX ORDER BY CAST(Numar AS TEXT) COLLATE TARVEX, Nr_crt", {"AB12"}},
        {"Rezultat", "Admis", "7", "SELECT * FROM TBVM WHERE CAST(Rezultat AS TEXT) = ? COLLATE TARVEX AND " + sapte.sql + " ORDER BY CAST(Numar AS TEXT) COLLATE TARVEX, Nr_crt",
         QVariantList{"Admis"} + sapte.params},
        {"Numar", "7", "", "SELECT * FROM TBVM WHERE " + sapte.sql + " ORDER BY CAST(Numar AS TEXT) COLLATE TARVEX, Nr_crt", sapte.params},
        {"Laborator", "O'Brien", "", "SELECT * FROM TBVM WHERE CAST(Laborator AS TEXT) = ? COLLATE TARVEX ORDER BY CAST(Numar AS TEXT) COLLATE TARVEX, Nr_crt", {"O'Brien"}},
        // Nothing can match: no statement at all.
        {"Cost", "doisprezece", "", "", {}},
        {"Data", "nu e data", "", "", {}},
        {"numar", "7", "", "", {}},  // names compare with regard to case
        {"Nr_crt; DROP TABLE TBVM", "1", "", "", {}},
    };
    for (const Caz& c : cazuri) {
        const Interogare q = ConditieInterogare(c.camp, c.valoare, c.nr);
        EXPECT_EQ(q.sql, c.sql) << c.camp.toStdString();
        EXPECT_EQ(q.params, c.params) << c.camp.toStdString();
    }
}

TEST(BvmAdaugare, RefusalsInTheirOrder) {
    Rand a;
    a.codIntern = "M-1";
    a.laborator = "Lab";
    const std::vector<Rand> unu{a};
    EXPECT_EQ(RefuzAdaugare(unu, "M-2", "Lab"), "");
    EXPECT_EQ(RefuzAdaugare(unu, "m-1", "Lab"), "Aparatul exista deja in Buletinul selectat!");
    EXPECT_EQ(RefuzAdaugare(unu, "M-2", "LAB"),
              "Nu se pot genera Buletine pentru incadrari diferite!\r\nBuletinul selectat apartine Laboratorului Lab!");
    std::vector<Rand> plin(499, a);
    for (size_t i = 0; i < plin.size(); ++i) plin[i].codIntern = QString::number(i);
    EXPECT_EQ(RefuzAdaugare(plin, "M-2", "Lab"), "");  // line 500 is taken
    plin.push_back(a);
    EXPECT_EQ(RefuzAdaugare(plin, "M-1", "LAB"), "Nu se pot adauga intr-un Buletin mai mult de 500 aparate!");
}

using BvmCautare = BulletinTest;

namespace {
// What the window made of every line of the search read in turn (the whole
// rows in the search's order) is what the search gives: its numbers, each
// once, whether the number changes, and the lines before the first change.
void asCititeInRand(dao::Database& d, const Interogare& q) {
    const std::vector<Rand> toate = Cautare(d, q);
    QStringList numere;
    bool maiMulte = false;
    QList<qint64> primele;
    if (!toate.empty()) {
        QString anterior = toate.front().numar;
        numere << anterior;
        bool schimbat = false;
        for (const Rand& r : toate) {
            if (TextOrder::compare(r.numar, anterior) != 0) {
                anterior = r.numar;
                if (!numere.contains(r.numar)) numere << r.numar;
                maiMulte = true;
                schimbat = true;
            } else if (!schimbat) {
                primele << r.nrCrt;
            }
        }
    }
    const Gasite g = CautareBuletine(d, q);
    EXPECT_EQ(g.numere, numere);
    EXPECT_EQ(g.maiMulte, maiMulte);
    QList<qint64> chei;
    for (const Rand& r : g.linii) chei << r.nrCrt;
    EXPECT_EQ(chei, primele);
    // Each number once, as the program tells numbers apart.
    for (qsizetype i = 1; i < g.numere.size(); ++i) EXPECT_LT(TextOrder::compare(g.numere[i - 1], g.numere[i]), 0);
}
}  // namespace

// The window's search reads only the numbers of the lines found and the
// lines of the first bulletin; what it gives is what reading every line of
// the whole search one after another gives: the numbers each once in the
// search's order, a change of number seen, and the lines up to the first
// change. Numbers that the engine takes as equal but that are written
// otherwise, and lines without a number, are where the two could part.
TEST_F(BvmCautare, TheNumbersAndTheFirstBulletinAreThoseOfEveryLineReadInTurn) {
    struct Linie {
        QVariant numar;
        const char* rezultat;
    };
    const Linie linii[] = {
        {"B7", "Admis"},   {"b7", "Admis"},    {"B7", "Admis"},  {"10", "Admis"},  {"9", "Respins"},
        {"10", "Admis"},   {QVariant(), "Nul"}, {"", "Nul"},      {QVariant(), "Nul"}, {"Şa", "Ţ"},
        {"șa", "Ţ"},       {"ŞA", "Ţ"},         {"x", "O'Brien"}, {"y", "O'Brien"},
    };
    auto d = db();
    for (const Linie& l : linii)
        d->execute("INSERT INTO TBVM (Numar, Rezultat, Laborator) VALUES (?, ?, 'L')", {l.numar, QString::fromUtf8(l.rezultat)});
    const struct {
        const char *camp, *valoare, *nr;
    } cazuri[] = {
        {"Rezultat", "Admis", ""},      // B7, b7 and B7 after 10 and 9
        {"Rezultat", "admis", "b7"},    // a number picked: the engine's equal ones
        {"Rezultat", "Nul", ""},        // no number and an empty one
        {"Rezultat", "ţ", ""},          // comma-below and cedilla letters in any case
        {"Rezultat", "O'Brien", ""},    // a quote is only a value
        {"Laborator", "L", ""},         // every line
        {"Rezultat", "Respins", "10"},  // nothing
        {"Cost", "doi", ""},            // no statement
    };
    for (const auto& c : cazuri) {
        SCOPED_TRACE(QStringLiteral("%1 = %2, %3").arg(c.camp, QString::fromUtf8(c.valoare), QString::fromUtf8(c.nr)).toStdString());
        asCititeInRand(*d, ConditieInterogare(c.camp, QString::fromUtf8(c.valoare), QString::fromUtf8(c.nr)));
    }
}

// Numbers written in every way a tool or an earlier version stores them: a
// number given as a number, as a blob of its text, in other letter cases
// and with either form of ş and ţ, accented letters that sort with their
// base letter, Null and the empty number; searched by text, number, date and
// series fields, with and without a number picked.
TEST_F(BvmCautare, EveryWayANumberIsStoredGivesWhatReadingEveryLineGives) {
    struct Linie {
        QVariant numar;
        const char* serie;
        int cost;
        QDate data;
    };
    const QDate martie(2024, 3, 15), aprilie(2024, 4, 2);
    const Linie linii[] = {
        {"9", "S-1", 12, martie},          {10, "s-1", 12, martie},          {"100", "S-2", 7, aprilie},
        {"10", "S-1", 12, aprilie},        {QByteArray("A-1"), "S-1", 12, martie}, {"a-1", "S-3", 12, martie},
        {"Ţ-2", "S-1", 7, martie},         {"T-3", "S-1", 12, martie},       {"ț-2", "S-4", 12, aprilie},
        {QString::fromUtf8("é1"), "S-1", 12, martie}, {"E1", "S-1", 12, martie}, {"e1", "S-1", 7, martie},
        {QVariant(), "S-5", 12, aprilie},  {"", "S-5", 12, aprilie},         {"Ş-1", "S-1", 12, martie},
        {QString::fromUtf8("ş-1"), "S-1", 12, martie},
    };
    auto d = db();
    for (const Linie& l : linii) {
        d->execute("INSERT INTO TBVM (Numar, Laborator, cod_intern, Cost, Data) VALUES (?, 'L', ?, ?, ?)",
                   {l.numar, QString::fromUtf8(l.serie), l.cost, l.data});
    }
    // The column's text affinity stores the number 10 as its text; the blob stays one.
    ASSERT_EQ(d->scalar("SELECT count(*) FROM TBVM WHERE typeof(Numar) = 'blob'").toInt(), 1);
    const struct {
        const char *camp, *valoare, *nr;
    } cazuri[] = {
        {"Laborator", "l", ""},           // every line
        {"Laborator", "L", "10"},         // a number picked: its text and the number given as a number
        {"Laborator", "L", "A-1"},        // its text and its blob
        {"Laborator", "L", "ţ-2"},        // either form, either case
        {"Laborator", "L", "é1"},         // an accented letter: only itself
        {"Serie/nr.", "s-1", ""},         // the series
        {"Serie/nr.", "S-5", ""},         // no number and an empty one
        {"Cost", "12,0", ""},             // a number with a decimal comma
        {"Cost", "7", "e1"},
        {"Data", "15.03.2024", ""},       // a date
        {"Data", "02.04.2024", "10"},
        {"Numar", "ţ-2", ""},             // the number itself
    };
    for (const auto& c : cazuri) {
        SCOPED_TRACE(QStringLiteral("%1 = %2, %3").arg(c.camp, QString::fromUtf8(c.valoare), QString::fromUtf8(c.nr)).toStdString());
        asCititeInRand(*d, ConditieInterogare(c.camp, QString::fromUtf8(c.valoare), QString::fromUtf8(c.nr)));
    }
}

// Many bulletins, their lines scattered through TBVM, each number written in
// either case and either form of ş, some alike in their first sixteen
// letters: the same numbers in the same order, and the same first bulletin,
// as reading every line in turn.
TEST_F(BvmCautare, ManyBulletinsWithScatteredLinesGiveWhatReadingEveryLineGives) {
    auto d = db();
    {
        dao::Transaction t = d->begin();
        const int numere = 1500;
        for (int i = 0; i < 4 * numere; ++i) {
            const int k = (i * 7919 + 11) % numere;  // the lines of a bulletin far apart
            QString numar;
            switch (k % 4) {
            case 0: numar = QString::fromUtf8(i % 3 == 0 ? "Ş-%1" : i % 3 == 1 ? "ș-%1" : "ş-%1").arg(k); break;
            case 1: numar = QString::fromUtf8(i % 2 == 0 ? "B %1" : "b %1").arg(k); break;
            // Longer numbers alike in their first sixteen letters.
            case 2: numar = QString::fromUtf8(i % 2 == 0 ? "Buletin de verificare %1" : "BULETIN DE VERIFICARE %1").arg(k); break;
            default: numar = QStringLiteral("%1/2024").arg(k); break;
            }
            d->execute("INSERT INTO TBVM (Numar, Rezultat, Laborator) VALUES (?, ?, 'L')",
                       {numar, i % 5 == 0 ? QStringLiteral("Respins") : QStringLiteral("Admis")});
        }
        t.commit();
    }
    for (const char* rezultat : {"Admis", "Respins"}) {
        SCOPED_TRACE(rezultat);
        asCititeInRand(*d, ConditieInterogare(QStringLiteral("Rezultat"), QString::fromUtf8(rezultat), QString()));
    }
    const Gasite g = CautareBuletine(*d, ConditieInterogare(QStringLiteral("Laborator"), QStringLiteral("L"), QString()));
    EXPECT_EQ(g.numere.size(), 1500);
}

using BvmSalvare = BulletinTest;

TEST_F(BvmSalvare, AFailureWritesNothing) {
    auto d = db();
    d->execute("DROP TABLE [TInterval verificare]");
    Salvare s;
    s.numar = "1";
    s.data = QDate(2024, 3, 1);
    Rand r;
    r.numar = "1";
    r.denumire = "Manometru";
    r.codIntern = "M-0001";
    r.pozLista = "2.1.1";
    s.nou = r;
    s.linii.push_back({0, "Manometru", "2.1.1", "M-0001", "E", "Admis"});
    EXPECT_THROW(Salveaza(*d, s), dao::Error);
    EXPECT_EQ(randuri(), 0);
    EXPECT_EQ(aparat(1, "Ultima_verificare").toDate(), QDate(2024, 1, 15));
}

TEST_F(BvmSalvare, UnknownVerifierOrResultLeavesThoseColumns) {
    auto d = db();
    Salvare s;
    s.numar = "3";
    s.data = QDate(2024, 3, 1);
    s.verificator = "Nimeni";
    Rand r;
    r.numar = "3";
    s.nou = r;
    s.linii.push_back({0, "Manometru", "2.1.1", "M-0001", "E", "Necunoscut"});
    const RezultatSalvare rez = Salveaza(*d, s);
    EXPECT_GT(rez.cheieNoua, 0);
    EXPECT_EQ(rez.aparateActualizate, 1);
    EXPECT_EQ(aparat(1, "Verificator").toInt(), 1);
    EXPECT_EQ(aparat(1, "Rezultat_verificare").toInt(), 1);
    EXPECT_EQ(aparat(1, "Certificat_nr").toString(), "3");
}
