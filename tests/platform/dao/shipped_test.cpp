// The statements the program writes, in the forms it writes them, run on
// the shipped database: the layer must take every one.
#include "platform/dao/dao.h"
#include "shippeddb.h"

namespace {

// An empty subclass that only gives these tests their name; the db handle they use comes from the
// fixture it derives from.
class ShippedDatabase : public ShippedDbTest {};

}  // namespace

TEST_F(ShippedDatabase, TakesEveryFormOfTheProgramsStatements) {
    // The insert writes dates in #m/d/yyyy# form and a quote doubled inside a text. The two SELECT
    // ... INTO statements create prgAnual and TFin, which the reads below query, so the writes
    // must run first.
    const char* writes[] = {
        "INSERT INTO tScheduler (Data, Cod, Aparat, Incadrare, Dep, Expira) VALUES (#3/15/2024#, 'A''1', 'x', 'y', 'z', #3/1/2024#)",
        "select nr_crt as nr,cod_intern as serie,tip_aparat as aparat, ultima_verificare as verificat, "
        "[tinterval verificare].[numar luni] as interval into prgAnual from (taparate inner join [TInterval verificare] ON "
        "TAparate.Interval_verificare_etalonare = [TInterval verificare].Interval_verificare_etalonare) where "
        "stare_aparat=1 and dateadd('m',[tinterval verificare].[numar luni],ultima_verificare) >= #1/1/2024# and "
        "dateadd('m',[tinterval verificare].[numar luni],ultima_verificare) <= #12/31/2024# and departament=1;",
        "select ultima_verificare as Verificat, [tinterval verificare].[numar luni] as Interval, "
        "tclienti.denumire as Client, tdepartamente.denumire as Departamente, valoare_verificare as Suma, aparat_etalon as Etalon "
        "into TFin from ((taparate inner join [TInterval verificare] ON "
        "TAparate.Interval_verificare_etalonare = [TInterval verificare].Interval_verificare_etalonare) "
        "inner join tclienti on taparate.client=tclienti.client) inner join tdepartamente on taparate.departament=tdepartamente.departament "
        "where taparate.stare_aparat=1 and dateadd('m',[tinterval verificare].[numar luni],ultima_verificare) >= #3/15/2024#"
        " and dateadd('m',[tinterval verificare].[numar luni],ultima_verificare) <= #12/31/2024# and taparate.client=1"
        " order by ultima_verificare;",
    };
    // Each statement runs on its own and is printed if it fails. A throw does not stop the loop,
    // so every failing form is reported.
    for (const char* sql : writes) EXPECT_NO_THROW(db->execute(QString::fromUtf8(sql))) << sql;

    // The reads name tables in other cases than they were created with (prganual, tfin,
    // tscheduler). They compare under COLLATE TARVEX, call month, year and dateadd, and use
    // bracketed names with spaces, DISTINCT, MAX and joins nested in spare parentheses.
    const char* reads[] = {
        "select aparat,count(aparat) from prgAnual group by aparat",
        "select aparat, count(aparat) from prganual where month(dateadd('m',interval*3,verificat))=5 and "
        "year(dateadd('m',interval*3,verificat))=2005 group by aparat",
        "select sum(suma) from tfin where month(dateadd('m',interval*1,verificat))=3 and "
        "year(dateadd('m',interval*1,verificat))=2024 and etalon=1",
        "select  denumire, poz_lista, month(data) as luna, count(denumire) as nrBuc From tbvm WHERE year(data)=2024 "
        "and rezultat='Admis' collate TARVEX and departament='Metrologie' collate TARVEX group by denumire collate TARVEX, "
        "poz_lista collate TARVEX, month(data);",
        "SELECT * FROM TBCE WHERE Numar='1' COLLATE TARVEX AND year(Data)=2024",
        "SELECT * FROM TBCE WHERE Numar='1' COLLATE TARVEX AND Data=#3/15/2024#",
        "SELECT * FROM TBReparatii WHERE Data=#3/15/2024#",
        "SELECT * FROM tScheduler WHERE data >= #3/15/2024# ORDER BY data ASC",
        "SELECT * FROM tScheduler WHERE Data =#3/15/2024# and cod = 'A''1' COLLATE TARVEX",
        "select * from tscheduler where data = #3/15/2024#",
        "SELECT DISTINCT Data AS Camp FROM TBM2",
        "SELECT DISTINCT Numar COLLATE TARVEX AS Numar FROM TBVM",
        "SELECT Max(Numar) AS NrMax FROM TBTestare",
        "SELECT MAX(Nr_crt) FROM TAparate",
        "SELECT Numar FROM TBM2 ORDER BY Numar",
        "SELECT [Numar luni] FROM [TInterval verificare] WHERE Denumire='12 luni' COLLATE TARVEX",
        "select * from [tinterval verificare] where denumire='12 luni' COLLATE TARVEX",
        "select * from taparate where urmatoarea_verificare <= #3/15/2024#",
        "select * from taparate where stare_aparat=1",
        "select distinct tip_aparat,interval_verificare_etalonare from taparate",
        "select distinct poz_lista collate TARVEX as poz_lista from ttipuri order by poz_lista collate TARVEX",
        "select data,defect,nume_reparator from TBReparatii where id_aparat=1 order by data",
        "select numar,data,rezultat_verificare,verificator from TBCE where serie='x' COLLATE TARVEX order by data, "
        "numar collate TARVEX",
        "SELECT * FROM TBTestare WHERE Data = #3/15/2024# ORDER BY NrCrt",
        "SELECT * FROM TBM2 WHERE Numar = 3 ORDER BY Nr_crt",
        "SELECT * FROM TBVM WHERE Numar = '10' COLLATE TARVEX ORDER BY Numar COLLATE TARVEX, Nr_crt",
        "select TAparate.Nr_crt AS Nr FROM ((((TAparate) INNER JOIN TTipuri AS tta ON TAparate.Tip_aparat = tta.Tip_aparat) "
        ") INNER JOIN [Tmetoda verificare] ON TAparate.Metoda_verificare_etalonare = [TMetoda verificare].Metoda_verificare_etalonare) "
        "where (taparate.Departament=3) and taparate.Urmatoarea_verificare<= #12/31/2005# and "
        "taparate.Urmatoarea_verificare>= #12/1/2005# order by taparate.Nr_crt, tta.denumire collate TARVEX",
    };
    // Only the opening is checked; no rows are read or counted.
    for (const char* sql : reads) EXPECT_NO_THROW(db->openRecordset(QString::fromUtf8(sql))) << sql;

    // The cleanup removes the two tables that the SELECT ... INTO statements made.
    EXPECT_NO_THROW(db->execute(QStringLiteral("DROP TABLE prgAnual;")));
    EXPECT_NO_THROW(db->execute(QStringLiteral("DROP TABLE TFin;")));
    // DELETE * FROM, with no WHERE, empties TScheduler as a whole, not only the row inserted
    // above.
    EXPECT_NO_THROW(db->execute(QStringLiteral("DELETE * FROM TScheduler")));
}

TEST_F(ShippedDatabase, StoredQueriesTakeTheRegistersClauses) {
    // The stored queries are looked up by names in differing case, Query3 and query2.
    const QString q3 = db->queryDef(QStringLiteral("Query3")).sql();
    const QString q2 = db->queryDef(QStringLiteral("query2")).sql();
    // Both texts must end in ";\r\n" because the code below cuts exactly three characters to
    // reopen the statement with a clause after it; without this check the cut would bite into the
    // query text.
    ASSERT_TRUE(q3.endsWith(QStringLiteral(";\r\n")));
    ASSERT_TRUE(q2.endsWith(QStringLiteral(";\r\n")));
    // For a text of 120 characters whose last three are ";\r\n", base keeps the first 117, ending
    // just before the semicolon.
    const QString base = q3.left(q3.size() - 3);
    // Each clause begins with a space so it joins the cut text as a separate word; the last one
    // adds a filter before its sort.
    const char* clauses[] = {
        " ORDER By TAparate.Nr_crt",
        " order by [tta].denumire collate TARVEX",
        " order by [TIncadrari].denumire collate TARVEX",
        " order by [TInterval verificare].denumire collate TARVEX",
        " order by [Cod_intern] collate TARVEX",
        " order by [tta].poz_lista collate TARVEX",
        " order by [Ultima_verificare]",
        " WHERE TAparate.Urmatoarea_verificare BETWEEN #3/1/2024# AND #3/31/2024# AND TAparate.Departament = 1"
        " order by [Model] collate TARVEX",
    };
    for (const char* c : clauses) {
        // rs is declared outside EXPECT_NO_THROW so the recordset outlives it; when opening
        // throws, rs stays empty and the field count is skipped.
        std::unique_ptr<dao::Recordset> rs;
        EXPECT_NO_THROW(rs = db->openRecordset(base + QString::fromUtf8(c))) << c;
        if (rs) {
            // Sorting or filtering must leave the columns unchanged: 18 for every clause.
            EXPECT_EQ(rs->fieldCount(), 18) << c;
        }
    }
    // query2, cut the same way, is reopened filtered to Nr_crt=1 and must give 33 columns.
    auto one = db->openRecordset(q2.left(q2.size() - 3) + QStringLiteral(" WHERE TAparate.Nr_crt=1"));
    EXPECT_EQ(one->fieldCount(), 33);
}
