// The lists the user picks a value from (the certificate and test report
// query tools, the advanced selection's value lists, "Existent") over rows
// another SQLite tool wrote: in several spellings of one text, as a blob of
// a text's bytes, as bytes that are no UTF-8 (a text or a blob), and Null.
// Each value is listed once, and finds exactly the rows that comparing every
// row's text with the program's comparison finds; the rows no value can
// stand for are left out, and the user is told how many, once.
#include <QString>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "bulletins/bvmdata.h"
#include "certificates/certificat.h"
#include "fixtures.h"
#include "platform/dao/dao.h"
#include "platform/runtime/textorder.h"
#include "register/frmsql.h"
#include "register/selectionquery.h"
#include "shell/module1.h"
#include "shell/numarbuletin.h"
#include "shell/querytools.h"
#include "testreports/bmdata.h"

namespace {

struct Lista {
    const char* nume;
    const char* tabel;    // as the box names it
    const char* coloana;
    // The rows: `coloana` holds `valoare` (an SQL expression), `cheie` the
    // number each row is found by (its own, one per row).
    const char* insert;   // %1 the value, %2 the row's number
    std::function<QStringList(dao::Database&)> valori;
    std::function<QStringList(dao::Database&, const QString&)> gasite;  // the rows' numbers
};

// The values a tool writes, in this order: five rows that stand for one text
// in three spellings and as a blob, one more text, bytes that are no UTF-8
// (as a text and as a blob), Null, and an ASCII twin of a Romanian text.
const char* const kScrise[] = {
    "'Șubler 1'", "'ŞUBLER 1'", "CAST('șubler 1' AS BLOB)", "'ȘUBLER 1'", "'K-2'",
    "CAST(X'E081A12D31' AS TEXT)", "X'4BE2842D31'", "NULL", "'Subler 1'", "CAST('k-2' AS BLOB)",
};

QStringList sortate(QStringList l) {
    std::sort(l.begin(), l.end());
    return l;
}

}  // namespace

class ValueListsTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        copyShippedDatabase();
        Module1::InitializareTabele();
    }
    QString baza() const { return file(QStringLiteral("tarv7.mdb")); }
};

TEST_F(ValueListsTest, EachValueListedFindsItsRowsWhateverBytesAToolStored) {
    const std::vector<Lista> liste = {
        {"certificate query tool", "TBCE", "Serie", "INSERT INTO TBCE (Serie, Numar) VALUES (%1, '%2')",
         [](dao::Database& db) { return ce::ValoriCamp(db, QStringLiteral("Serie")); },
         [](dao::Database& db, const QString& v) {
             return ce::CautareCertificate(db, QStringLiteral("Serie"), v, QString()).numere;
         }},
        {"test report query tool", "TBTestare", "Domeniu", "INSERT INTO TBTestare (Domeniu, Numar) VALUES (%1, %2)",
         [](dao::Database& db) { return bm::ValoriCamp(db, bm::Raport(), QStringLiteral("Domeniu")); },
         [](dao::Database& db, const QString& v) {
             return bm::CautareDocumente(db, bm::Raport(), QStringLiteral("Domeniu"), v, QString()).numere;
         }},
        {"advanced selection, Serie", "TAparate", "Cod_intern",
         "INSERT INTO TAparate (Cod_intern, Nr_crt, Tip_aparat, Incadrare_aparat, Departament, Utilizator, "
         "Interval_verificare_etalonare, Rezultat_verificare, Motiv_verificare_etalonare, Metoda_verificare_etalonare, "
         "Norma_verificare_etalonare, Verificat_extern, Aparat_etalon, Verificator, Reparator, Stare_aparat, "
         "Firme_constructoare, Client) SELECT %1, 100 + %2, Tip_aparat, Incadrare_aparat, Departament, Utilizator, "
         "Interval_verificare_etalonare, Rezultat_verificare, Motiv_verificare_etalonare, Metoda_verificare_etalonare, "
         "Norma_verificare_etalonare, Verificat_extern, Aparat_etalon, Verificator, Reparator, Stare_aparat, "
         "Firme_constructoare, Client FROM TAparate WHERE Nr_crt = 1",
         [](dao::Database& db) {
             QStringList l = frmSQL::ValoriCombo(db, QStringLiteral("TAparate"), QStringLiteral("Cod_intern"));
             l.removeAll(QStringLiteral("M-0001"));  // the shipped instrument
             return l;
         },
         [](dao::Database& db, const QString& v) {
             selectie::Selectie s;
             s.campuri << QStringLiteral("Nr");
             s.randuri[2].activ = true;
             s.randuri[2].prima = selectie::Comparatie{0, v, QDate()};
             auto rs = db.openRecordset(selectie::Construire(s, &db).sql);
             QStringList out;
             for (rs->moveFirst(); !rs->eof(); rs->moveNext())
                 out << QString::number(rs->field(0).value().toLongLong() - 100);
             return out;
         }},
        {"advanced selection, a lookup list", "TClienti", "Denumire",
         "INSERT INTO TClienti (Denumire, Client) VALUES (%1, 100 + %2)",
         [](dao::Database& db) {
             QStringList l = frmSQL::ValoriCombo(db, QStringLiteral("TClienti"), QStringLiteral("Denumire"));
             l.removeFirst();  // the shipped client
             return l;
         },
         [](dao::Database& db, const QString& v) {
             // The first row of the name is the key the selection compares with.
             const auto k = selectie::CheieLookup(db, QStringLiteral("TClienti"), v);
             return k ? QStringList{QString::number(*k - 100)} : QStringList{};
         }},
        {"\"Existent\"", "TBVM", "Numar", "INSERT INTO TBVM (Numar, Cod_intern) VALUES (%1, '%2')",
         [](dao::Database&) {
             const Bara::NumereBuletine n = Bara::CitireNumereBuletine();
             Bara::AnuntaNumereOmise(n);
             return n.numere;
         },
         [](dao::Database& db, const QString& v) {
             QStringList out;
             for (const bvm::Rand& r : bvm::CitireBuletin(db, v)) out << r.codIntern;
             return out;
         }},
    };
    for (const Lista& l : liste) {
        SCOPED_TRACE(l.nume);
        copyShippedDatabase();
        dao::forgetFiles();  // a fresh file for each list
        {
            sqlite3* unealta = nullptr;
            ASSERT_EQ(sqlite3_open(baza().toUtf8().constData(), &unealta), SQLITE_OK);
            int numar = 0;
            for (const char* valoare : kScrise) {
                const QByteArray sql = QString::fromLatin1(l.insert).arg(QString::fromUtf8(valoare)).arg(++numar).toUtf8();
                ASSERT_EQ(sqlite3_exec(unealta, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
                    << sqlite3_errmsg(unealta) << " in " << sql.constData();
            }
            sqlite3_close(unealta);
        }
        // Every row as a tool reads it: its number and its bytes.
        std::vector<std::pair<QString, QByteArray>> randuri;
        auto db = dao::Database::open(baza());
        {
            int numar = 0;
            for (const char* valoare : kScrise) {
                ++numar;
                const QVariant octeti = db->scalar(QStringLiteral("SELECT CAST(%1 AS BLOB)").arg(QString::fromUtf8(valoare)));
                if (!octeti.isNull()) randuri.emplace_back(QString::number(numar), octeti.toByteArray());
            }
        }

        // The two rows of bytes that are no UTF-8 are told once.
        boxes().expectContaining(QStringLiteral("2 randuri din tabelul %1 au in cimpul %2 valori scrise de alt program")
                                     .arg(QString::fromLatin1(l.tabel), QString::fromLatin1(l.coloana)));
        QStringList valori = l.valori(*db);
        valori.removeAll(QStringLiteral(" "));  // Null, in the advanced selection's lists
        EXPECT_EQ(valori, (QStringList{"Șubler 1", "K-2", "Subler 1"}));
        EXPECT_EQ(l.valori(*db), l.valori(*db));  // read again: nothing more told
        for (const QString& v : valori) {
            SCOPED_TRACE(v.toStdString());
            const QByteArray cautat = v.toUtf8();
            QStringList asteptate;
            for (const auto& [numar, octeti] : randuri)
                if (TextOrder::compare(std::string_view(octeti.constData(), octeti.size()),
                                       std::string_view(cautat.constData(), cautat.size())) == 0)
                    asteptate << numar;
            QStringList gasite = l.gasite(*db, v);
            if (QString::fromLatin1(l.tabel) == u"TClienti") {
                // The lookup gives the first row of the name.
                ASSERT_EQ(gasite.size(), 1);
                EXPECT_EQ(gasite.front(), asteptate.front());
            } else {
                EXPECT_EQ(sortate(gasite), sortate(asteptate));
            }
        }
        EXPECT_EQ(boxes().pending(), 0u);
    }
}

// A file with one bulletin line and one certificate whose numbers a tool
// wrote in bytes that are no UTF-8: whatever the user looks up, and however
// often, each column's warning comes once a run with the column's own
// total, and a search speaks only of the rows it found itself, once for
// each field searched (never "cannot be found by this field" of a field the
// user did not search by).
TEST_F(ValueListsTest, AWarningComesOncePerRunAndColumnAndASearchSpeaksOfItsOwnRows) {
    {
        sqlite3* unealta = nullptr;
        ASSERT_EQ(sqlite3_open(baza().toUtf8().constData(), &unealta), SQLITE_OK);
        const char* sql =
            "DELETE FROM TBVM; DELETE FROM TBCE;"
            "INSERT INTO TBVM (Numar, Laborator, Data, cod_intern) VALUES ('10', 'Lab A', '2024-03-01', 'S-1');"
            "INSERT INTO TBVM (Numar, Laborator, Data, cod_intern) VALUES ('11', 'Lab B', '2024-03-01', 'S-2');"
            "INSERT INTO TBVM (Numar, Laborator, Data, cod_intern) VALUES (CAST(X'E081A12D31' AS TEXT), 'Lab A', "
            "'2024-03-01', 'S-3');"
            "INSERT INTO TBCE (Numar, Obiect, Serie) VALUES ('1/2024', 'Balanta', 'B-1');"
            "INSERT INTO TBCE (Numar, Obiect, Serie) VALUES (CAST(X'E081A12D32' AS TEXT), 'Balanta', 'B-2');";
        ASSERT_EQ(sqlite3_exec(unealta, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(unealta);
    }
    auto db = dao::Database::open(baza());
    const auto cautare = [&](const char* camp, const char* valoare) {
        return bvm::CautareBuletine(*db, bvm::ConditieInterogare(QString::fromLatin1(camp), QString::fromLatin1(valoare),
                                                                 QString()));
    };
    // The list of bulletin numbers ("Existent", the value tool of "Numar"),
    // read again and again: told once, with the column's total.
    boxes().expectContaining(QStringLiteral("Un rand din tabelul TBVM are in cimpul Numar o valoare scrisa de alt program"));
    for (int i = 0; i < 5; ++i) {
        Bara::NumereBuletine n;
        n.baza = baza();
        n.numere = numarBuletin::NumereBuletine(*db, &n.omise);
        EXPECT_EQ(n.numere, (QStringList{"10", "11"}));
        Bara::AnuntaNumereOmise(n);
    }
    EXPECT_EQ(boxes().shown().size(), 1u);
    // A bulletin looked up by its number, many times: nothing left out of it.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(cautare("Numar", "10").numere, QStringList{"10"});
    EXPECT_EQ(boxes().shown().size(), 1u);
    // A search that finds the line: its own rows, its own field, once.
    boxes().expectContaining(QStringLiteral("Unul dintre randurile gasite dupa cimpul Laborator are in cimpul Numar"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cautare("Laborator", "Lab A").numere, QStringList{"10"});
    EXPECT_EQ(boxes().shown().size(), 2u);
    // Another field searched is another search: told once for it.
    boxes().expectContaining(QStringLiteral("gasite dupa cimpul Data are in cimpul Numar"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cautare("Data", "01.03.2024").numere, (QStringList{"10", "11"}));
    // A search that does not find the line says nothing.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cautare("Serie/nr.", "S-2").numere, QStringList{"11"});
    EXPECT_EQ(boxes().shown().size(), 3u);

    // The certificates: the number list once; a search by Serie that finds
    // only sound rows says nothing; one by Obiect speaks of Obiect, once.
    boxes().expectContaining(QStringLiteral("Un rand din tabelul TBCE are in cimpul Numar"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ce::ValoriCamp(*db, QStringLiteral("Numar")), QStringList{"1/2024"});
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(ce::CautareCertificate(*db, QStringLiteral("Serie"), QStringLiteral("B-1"), QString()).gasit);
    EXPECT_EQ(boxes().shown().size(), 4u);
    boxes().expectContaining(QStringLiteral("Unul dintre randurile gasite dupa cimpul Obiect are in cimpul Numar"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ce::CautareCertificate(*db, QStringLiteral("Obiect"), QStringLiteral("Balanta"), QString()).numere,
                  QStringList{"1/2024"});
    EXPECT_EQ(boxes().shown().size(), 5u);
    for (const MsgBoxCall& b : boxes().shown()) {
        EXPECT_EQ(b.title, QStringLiteral("Atentie..."));
        // No box speaks of Serie, the field no search found a row by.
        EXPECT_FALSE(b.prompt.contains(QStringLiteral("Serie"))) << b.prompt.toStdString();
    }
}

// The advanced selection's 32 value lists, on a register another tool filled
// (numbers, dates, texts in several spellings, Nulls) and indexed and
// ANALYZEd: each holds the values the engine's DISTINCT tells apart (a text
// by the program's comparison, spelled as its first row), each once, in the
// order of their first rows in the order of the keys, whatever the tool's
// indexes would have the engine read first.
TEST_F(ValueListsTest, TheSelectionsListsHoldTheDistinctValuesInKeyOrderWhateverAToolsIndexes) {
    {
        sqlite3* unealta = nullptr;
        ASSERT_EQ(sqlite3_open(baza().toUtf8().constData(), &unealta), SQLITE_OK);
        const char* const coduri[] = {"'Șubler 1'", "'b-2'", "'ŞUBLER 1'", "NULL", "'A-3'", "CAST('b-2' AS BLOB)", "5"};
        for (int i = 0; i < 60; ++i) {
            const QByteArray sql =
                QStringLiteral("INSERT INTO TAparate (Tip_aparat, Cod_intern, An_fabricatie, Domeniu, Departament, "
                               "Ultima_verificare, Valoare_verificare, Model, Observatii) VALUES (1, %1, %2, %3, 1, %4, "
                               "%5, %6, 'ț %7')")
                    .arg(QString::fromUtf8(coduri[i % 7]), i % 4 == 0 ? QStringLiteral("NULL") : QString::number(2030 - i % 9),
                         i % 3 ? QStringLiteral("'0-%1 bar'").arg(i % 5) : QStringLiteral("'0-1 BAR'"),
                         i % 6 ? QStringLiteral("'2024-%1-15'").arg(1 + i % 12, 2, 10, QChar('0')) : QStringLiteral("NULL"),
                         i % 2 ? QStringLiteral("12.5") : QString::number(i % 7 * 100),
                         i % 5 ? QStringLiteral("'MX-%1'").arg(9 - i % 8) : QStringLiteral("'mx-9'"))
                    .arg(i % 11)
                    .toUtf8();
            ASSERT_EQ(sqlite3_exec(unealta, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(unealta);
        }
        for (const char* sql : {"CREATE INDEX ix_cod ON TAparate (Cod_intern)", "CREATE INDEX ix_an ON TAparate (An_fabricatie)",
                                "CREATE INDEX ix_ver ON TAparate (Ultima_verificare DESC)",
                                "CREATE INDEX ix_model ON TAparate (Model DESC, Domeniu)", "ANALYZE"})
            ASSERT_EQ(sqlite3_exec(unealta, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(unealta);
        sqlite3_close(unealta);
    }
    auto db = dao::Database::open(baza());
    QStringList aleRegistrului;
    std::vector<QStringList> fiecare;
    for (int r = 0; r < 32; ++r) {
        const auto [tabel, coloana] = selectie::SursaValori(r);
        if (tabel == u"TAparate") {
            aleRegistrului << coloana;
            fiecare.push_back(frmSQL::ValoriCombo(*db, tabel, coloana));
        }
        SCOPED_TRACE((tabel + u'.' + coloana).toStdString());
        // The engine's own DISTINCT, the table read in the order of its keys.
        const bool text = db->fieldIsText(tabel, coloana);
        auto rs = db->openRecordset(QStringLiteral("SELECT DISTINCT %1 FROM %2 NOT INDEXED")
                                        .arg(text ? QStringLiteral("CAST(%1 AS TEXT) COLLATE TARVEX").arg(coloana) : coloana,
                                             tabel));
        QStringList asteptate;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            asteptate << (rs->field(0).isNull() ? QStringLiteral(" ") : rs->field(0).text());
        EXPECT_EQ(frmSQL::ValoriCombo(*db, tabel, coloana), asteptate);
    }
    // The register's sixteen lists read together, in one pass: the same.
    EXPECT_EQ(frmSQL::ValoriCombo(*db, QStringLiteral("TAparate"), aleRegistrului), fiecare);
    // What the tool's indexes would have given first.
    const QStringList coduri = frmSQL::ValoriCombo(*db, QStringLiteral("TAparate"), QStringLiteral("Cod_intern"));
    EXPECT_EQ(coduri.mid(0, 6), (QStringList{"M-0001", "Șubler 1", "b-2", " ", "A-3", "5"}));
}
