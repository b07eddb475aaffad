// The Jet statements the program writes, as SQLite receives them.
#include <gtest/gtest.h>

#include "platform/dao/dao.h"

namespace {

struct Case {
    const char* jet;
    const char* sqlite;
};

}  // namespace

TEST(JetTranslation, EachJetFormBecomesItsSQLiteForm) {
    const Case cases[] = {
        // date literals, in month/day/year order, with and without a time
        {"select * from tscheduler where data = #3/15/2024#", "select * from tscheduler where data = '2024-03-15'"},
        {"WHERE TAparate.Urmatoarea_verificare BETWEEN #12/1/2005# AND #12/31/2005#",
         "WHERE TAparate.Urmatoarea_verificare BETWEEN '2005-12-01' AND '2005-12-31'"},
        {"x = #1/1/2008 14:05:09#", "x = '2008-01-01 14:05:09'"},
        {"x = #1/1/2008 2:05 PM#", "x = '2008-01-01 14:05:00'"},
        {"x = #1/1/2008 0:00:00#", "x = '2008-01-01'"},
        {"x = #2024-03-15#", "x = '2024-03-15'"},
        // a first number that cannot be a month is the day, as the engine read it
        {"x = #15/03/2024#", "x = '2024-03-15'"},
        {"x=#2/29/24#", "x='2024-02-29'"},
        // DELETE * and DELETE table.*
        {"DELETE * FROM TScheduler", "DELETE FROM TScheduler"},
        {"delete tScheduler.* from tScheduler where cod='A'", "delete from tScheduler where cod='A'"},
        // & concatenates, True/False, Mod, real division, DISTINCTROW, TOP
        {"select denumire & '#' & poz_lista from ttipuri", "select jet_concat(denumire,'#',poz_lista) from ttipuri"},
        {"where a & 'x' = 'bx' and c&d like 'e*'", "where jet_concat(a,'x') = 'bx' and jet_concat(c,d) MATCH 'e*'"},
        {"select (a & b) & c as e, f(g, h & i) from t", "select jet_concat((jet_concat(a,b)),c) as e, f(g, jet_concat(h,i)) from t"},
        {"select top 3 a + 1 & -b from t", "select jet_concat(a + 1,-b) from t LIMIT 3"},
        {"select a & from t", "select a || from t"},   // no right operand: the engine will say so
        {"where a = True or b = false", "where a = -1 or b = 0"},
        {"select 7 Mod 3, 7 / 2, 7 \\ 2", "select 7 % 3, 7 *1.0/ 2, 7 / 2"},
        {"SELECT DISTINCTROW a FROM t", "SELECT DISTINCT a FROM t"},
        {"SELECT TOP 5 a FROM t ORDER BY a;\r\n", "SELECT a FROM t ORDER BY a LIMIT 5;\r\n"},
        // LEFT() and RIGHT() are functions, LEFT JOIN stays a join
        // (the table a join starts from is read by its key or whole)
        {"select left(a, 2), Right (a,1) from t left join u on t.x = u.x",
         "select jet_left(a, 2), jet_right (a,1) from t NOT INDEXED left join u on t.x = u.x"},
        // an INNER JOIN keeps the written order of its tables (SQLite's CROSS
        // JOIN): statistics can never turn it round; a name in brackets stays
        {"select * from ((TAparate) INNER JOIN TTipuri AS tta ON a = b) inner  join [Inner] on c = d",
         "select * from ((TAparate NOT INDEXED) CROSS JOIN TTipuri AS tta ON a = b) cross  join [Inner] on c = d"},
        {"select inner, Inner(x) from t", "select inner, Inner(x) from t"},
        {"select * from [TAparate] as a left join u on 1 where x in (select y from v inner join w)",
         "select * from [TAparate] as a NOT INDEXED left join u on 1 where x in (select y from v NOT INDEXED cross join w)"},
        {"select * from t a, u where a.x = u.x", "select * from t a, u where a.x = u.x"},
        {"select * from t not indexed left join u", "select * from t not indexed left join u"},
        {"select * from (select * from t) left join u", "select * from (select * from t) left join u"},
        // Jet's Round, Format, IIf and LIKE by the program's names, so that
        // SQLite's own keep their meaning; a name in brackets stays a name
        {"select Round(x, 2), format(d, 'dd.mm.yyyy'), IIf(a > 1, 'x', 'y') from t",
         "select jet_round(x, 2), jet_format(d, 'dd.mm.yyyy'), jet_iif(a > 1, 'x', 'y') from t"},
        {"select [Round], format from t where a not like 'x*' or b Like '[a-c]?' escape '!'",
         "select [Round], format from t where a not MATCH 'x*' or b MATCH '[a-c]?' escape '!'"},
        // names in brackets and any letter case pass unchanged
        {"select [tinterval verificare].[numar luni] from [TInterval verificare]",
         "select [tinterval verificare].[numar luni] from [TInterval verificare]"},
        // double quotes are strings in Jet
        {"where a = \"O'Brien\"", "where a = 'O''Brien'"},
        // nothing inside a string is touched
        {"where a = 'DELETE * FROM x #1/1/2000# & True Mod 2/3'",
         "where a = 'DELETE * FROM x #1/1/2000# & True Mod 2/3'"},
        {"where a = 'O''Brien & Co' and b = ?", "where a = 'O''Brien & Co' and b = ?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dao::translateJet(QString::fromUtf8(c.jet)).toStdString(), c.sqlite) << c.jet;
}

TEST(JetTranslation, SelectIntoBecomesCreateTableAs) {
    EXPECT_EQ(dao::translateJet(QStringLiteral("select nr_crt as nr, cod_intern as serie into prgAnual from "
                                               "(taparate inner join [TInterval verificare] ON a = b) where x=1"))
                  .toStdString(),
              "CREATE TABLE [prgAnual] AS select nr_crt as nr, cod_intern as serie from "
              "(taparate NOT INDEXED cross join [TInterval verificare] ON a = b) where x=1");
    // INTO inside a subquery or an INSERT is no SELECT ... INTO
    EXPECT_EQ(dao::translateJet(QStringLiteral("INSERT INTO t (a) SELECT a FROM u")).toStdString(),
              "INSERT INTO t (a) SELECT a FROM u");
}

TEST(JetTranslation, MalformedLiteralsAreRefusedWithTheirText) {
    const char* bad[] = {
        "select * from t where d = ##",             // a date the program could not write
        "select * from t where d = #13/13/2024#",   // no such day either way
        "select * from t where d = #2/30/2024#",
        "select * from t where d = #3/15/2024",     // unterminated
        "select * from t where a = 'abc",
        "select * from [t where a = 1",
    };
    for (const char* sql : bad) {
        try {
            dao::translateJet(QString::fromUtf8(sql));
            ADD_FAILURE() << "accepted: " << sql;
        } catch (const dao::Error& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
    try {
        dao::translateJet(QStringLiteral("select * from t where d = ##"));
    } catch (const dao::Error& e) {
        EXPECT_TRUE(e.detail().contains(QStringLiteral("'##'"))) << e.what();
    }
}

TEST(Quoting, QuoteDoublesEveryApostrophe) {
    EXPECT_EQ(dao::quote(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(dao::quote(QStringLiteral("''")), QStringLiteral("''''''"));
    EXPECT_EQ(dao::quote(QString()), QStringLiteral("''"));
    EXPECT_EQ(dao::dateLiteral(QDate(2007, 3, 5)), QStringLiteral("#3/5/2007#"));
    EXPECT_EQ(dao::dateLiteral(QDate()), QString());
    EXPECT_EQ(dao::bracket(QStringLiteral("TInterval verificare")), QStringLiteral("[TInterval verificare]"));
    EXPECT_THROW(dao::bracket(QStringLiteral("x] ; DROP TABLE t; --")), dao::Error);
    EXPECT_THROW(dao::bracket(QString()), dao::Error);
}
