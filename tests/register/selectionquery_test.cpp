// The advanced selection's statement: each kind of condition, the joins and
// the sort keys, built and then run on a small database.
#include <QDate>

#include <algorithm>

#include "platform/dao/dao.h"
#include "register/selectionquery.h"
#include "selectionfixture.h"
#include "shell/module1.h"

using namespace selectie;

namespace {

// What stands before the WHERE clause when only "Nr" is shown.
QString inceputNr() {
    QString s = QStringLiteral("select TAparate.Nr_crt AS Nr FROM ") + QString(33, QLatin1Char('('));
    for (int k = 0; k <= 32; ++k) s += JoinCampuri(k);
    return s;
}

Comparatie cu(int op, const QString& valoare) { return Comparatie{op, valoare, QDate()}; }
Comparatie laData(int op, const QDate& d) { return Comparatie{op, QString(), d}; }

enum Op { EQ = 0, GT = 1, LT = 2, GE = 3, LE = 4 };

}  // namespace

class SelectionQueryTest : public SelectionTest {
protected:
    Rezultat construire(const Selectie& s) {
        auto d = db();
        return Construire(s, d.get());
    }
};

TEST_F(SelectionQueryTest, EachKindOfConditionBuildsItsClauseAndFindsItsInstruments) {
    struct Caz {
        const char* nume;
        std::vector<std::pair<int, RandConditie>> randuri;
        QString coada;        // the statement after the FROM clause
        QList<qint64> gasite; // Nr_crt of the instruments found
    };
    auto rand = [](Comparatie a, std::optional<Comparatie> b = std::nullopt) {
        RandConditie r;
        r.activ = true;
        r.prima = a;
        if (b) {
            r.sau = true;
            r.doua = *b;
        }
        return r;
    };
    const std::vector<Caz> cazuri = {
        {"number", {{0, rand(cu(GE, "2"))}}, " where (taparate.Nr_crt>=2)", {2, 3}},
        {"number with a second comparison", {{0, rand(cu(LT, "2"), cu(GT, "2"))}},
         " where (taparate.Nr_crt<2 or taparate.Nr_crt>2)", {1, 3}},
        {"number with a decimal comma", {{17, rand(cu(EQ, "12,5"))}}, " where (taparate.Valoare_verificare=12.5)", {2}},
        {"number row on the blank of Null", {{3, rand(cu(EQ, " "))}}, " where (taparate.An_fabricatie=Null)", {}},
        {"text with a second comparison", {{4, rand(cu(EQ, "0-10 bar"), cu(EQ, "0-16 bar"))}},
         " where (taparate.Domeniu='0-10 bar' collate TARVEX or "
         "taparate.Domeniu='0-16 bar' collate TARVEX)", {1, 2, 3}},
        {"text holding an apostrophe", {{2, rand(cu(EQ, "O'Brien-1"))}}, " where (taparate.Cod_intern='O''Brien-1' collate TARVEX)",
         {2}},
        {"text that tries to widen the condition", {{2, rand(cu(EQ, "x' or '1'='1"))}},
         " where (taparate.Cod_intern='x'' or ''1''=''1' collate TARVEX)", {}},
        {"text on the blank of Null", {{29, rand(cu(EQ, " "))}}, " where (taparate.Model=' ' collate TARVEX)", {}},
        {"accuracy class is a text", {{5, rand(cu(EQ, "1,6"))}}, " where (taparate.Clasa_precizie='1,6' collate TARVEX)", {1, 2, 3}},
        {"date first", {{10, rand(laData(EQ, QDate(2024, 3, 5)))}}, " where taparate.Ultima_verificare= #3/5/2024#",
         {2}},
        {"date range after a number",
         {{0, rand(cu(GT, "0"))}, {10, rand(laData(LE, QDate(2024, 1, 15)), laData(GE, QDate(2023, 12, 1)))}},
         " where (taparate.Nr_crt>0) and taparate.Ultima_verificare<= #1/15/2024# and "
         "taparate.Ultima_verificare>= #12/1/2023#",
         {1, 3}},
        {"lookup by a name holding an apostrophe", {{7, rand(cu(EQ, "Atelier O'Brien"))}},
         " where (taparate.Departament=2)", {2}},
        {"lookup takes the first row of a repeated name", {{1, rand(cu(EQ, "Manometru"))}},
         " where (taparate.Tip_aparat=1)", {1, 2}},
        {"lookup with a second comparison", {{7, rand(cu(EQ, "Productie"), cu(EQ, "Atelier O'Brien"))}},
         " where (taparate.Departament=1 or taparate.Departament=2)", {1, 2, 3}},
        {"lookup of a name no row has", {{7, rand(cu(EQ, "Nimeni"))}}, " where (taparate.Departament=Null)", {}},
        {"rows in row order, not in the order checked",
         {{7, rand(cu(EQ, "Productie"))}, {2, rand(cu(GT, "M"))}},
         " where (taparate.Cod_intern>'M' collate TARVEX) and (taparate.Departament=1)", {1, 3}},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.nume);
        Selectie s;
        s.campuri << "Nr";
        for (const auto& [r, rc] : c.randuri) s.randuri[r] = rc;
        const Rezultat rez = construire(s);
        ASSERT_EQ(rez.stare, Rezultat::Stare::Ok) << rez.mesaj.toStdString();
        EXPECT_EQ(rez.sql.toStdString(), (inceputNr() + c.coada).toStdString());
        QList<qint64> gasite = numere(rez.sql);  // no order requested: compare as a set
        std::sort(gasite.begin(), gasite.end());
        EXPECT_EQ(gasite, c.gasite);
    }
}

TEST_F(SelectionQueryTest, EveryLookupRowFindsTheKeyOfItsOwnTable) {
    // Each of the sixteen lookup rows, on the name of instrument 1's own
    // lookup row: the key read from its table is instrument 1's key, and the
    // statement finds instrument 1.
    auto d = db();
    int randuri = 0;
    for (int r = 0; r < 32; ++r) {
        if (FelRand(r) != Fel::Lookup) continue;
        ++randuri;
        const QString coloana = Module1::CampuriAparate[r + 1];
        SCOPED_TRACE(coloana.toStdString());
        const QVariant cheie = d->scalar("SELECT " + dao::bracket(coloana) + " FROM TAparate WHERE Nr_crt=1");
        ASSERT_FALSE(cheie.isNull());
        auto rs = d->openRecordset("SELECT * FROM " + dao::bracket(Module1::TabeleCampuri[r + 1]));
        QString nume;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
            if (rs->field(0).value().toLongLong() == cheie.toLongLong()) nume = rs->field("Denumire").text();
        ASSERT_FALSE(nume.isEmpty());
        Selectie s;
        s.campuri << "Nr";
        s.randuri[r].activ = true;
        s.randuri[r].prima = cu(EQ, nume);
        const Rezultat rez = construire(s);
        ASSERT_EQ(rez.stare, Rezultat::Stare::Ok);
        EXPECT_EQ(rez.sql, inceputNr() + " where (taparate." + coloana + "=" + QString::number(cheie.toLongLong()) + ")");
        EXPECT_TRUE(numere(rez.sql).contains(1));
    }
    EXPECT_EQ(randuri, 16);
}

TEST_F(SelectionQueryTest, WorkedExampleOfTheDepartmentAndExpiryRange) {
    Selectie s;
    s.campuri << "Nr";
    s.randuri[7].activ = true;
    s.randuri[7].prima = cu(EQ, "Calitate");  // key 3
    s.randuri[11].activ = true;
    s.randuri[11].prima = laData(LE, QDate(2005, 12, 31));
    s.randuri[11].sau = true;
    s.randuri[11].doua = laData(GE, QDate(2005, 12, 1));
    for (int k = 1; k <= 32; ++k) s.ordonare << qMakePair(Module1::TitluriCampuri[k], k == 1 || k == 8);
    const Rezultat rez = construire(s);
    ASSERT_EQ(rez.stare, Rezultat::Stare::Ok);
    EXPECT_TRUE(rez.sql.startsWith("select TAparate.Nr_crt AS Nr FROM ((("));
    EXPECT_EQ(rez.sql, inceputNr() +
                           " where (taparate.Departament=3) and taparate.Urmatoarea_verificare<= #12/31/2005# and "
                           "taparate.Urmatoarea_verificare>= #12/1/2005# order by taparate.Nr_crt, "
                           "TDepartamente.denumire collate TARVEX");
    EXPECT_EQ(numere(rez.sql), QList<qint64>{});
}

TEST_F(SelectionQueryTest, EveryFieldShownAndEverySortKeyRunsOnTheDatabase) {
    Selectie s;
    for (int k = 1; k <= 32; ++k) s.campuri << Module1::TitluriCampuri[k];
    s.randuri[0].activ = true;
    s.randuri[0].prima = cu(GE, "1");
    // The ordering list rearranged: "Departament" first, descending field numbers after it.
    s.ordonare << qMakePair(QStringLiteral("Departament"), true);
    for (int k = 32; k >= 1; --k)
        if (k != 8) s.ordonare << qMakePair(Module1::TitluriCampuri[k], Module1::TabeleCampuri[k].size() > 0);
    const Rezultat rez = construire(s);
    ASSERT_EQ(rez.stare, Rezultat::Stare::Ok);
    const QString ordine = rez.sql.mid(rez.sql.indexOf(" order by "));
    // Names in the program's order.
    EXPECT_EQ(ordine, QString(" order by TDepartamente.denumire, TClienti.denumire, [TFirme constructoare].denumire, "
                              "[TStare aparat].denumire, TReparatori.denumire, TVerificatori.denumire, ae.denumire, "
                              "ve.denumire, [TNorma verificare].denumire, [TMetoda verificare].denumire, "
                              "[TMotiv verificare].denumire, TRezultate.denumire, [TInterval verificare].denumire, "
                              "TUtilizatori.denumire, TIncadrari.denumire, tta.denumire, taparate.Nr_crt")
                          .replace(".denumire", ".denumire collate TARVEX"));
    // Instrument 4 has no department: every join is an inner join, so it is never found.
    EXPECT_EQ(numere(rez.sql), (QList<qint64>{2, 1, 3}));
    auto d = db();
    auto rs = d->openRecordset(rez.sql);
    ASSERT_EQ(rs->fieldCount(), 32);
    // The three expressions without an alias keep their column names.
    EXPECT_EQ(rs->fieldNames()[24], "Firma_constr");
    EXPECT_EQ(rs->fieldNames()[25], "Ultima_reparatie");
    EXPECT_EQ(rs->fieldNames()[26], "Defect_reparatie");
    EXPECT_EQ(rs->fieldNames()[27], "Data_inregistrarii");
    EXPECT_EQ(rs->fieldNames()[18], "Verificat extern");
}

TEST_F(SelectionQueryTest, MissingFieldsConditionsOrOperatorsAreRefused) {
    Selectie faraCampuri;
    faraCampuri.randuri[0].activ = true;
    Rezultat r = construire(faraCampuri);
    EXPECT_EQ(r.stare, Rezultat::Stare::FaraCampuri);
    EXPECT_EQ(r.mesaj, "Nu sint selectate cimpuri de afisat!");

    Selectie faraConditii;
    faraConditii.campuri << "Serie" << "Aparat";
    r = construire(faraConditii);
    EXPECT_EQ(r.stare, Rezultat::Stare::FaraConditii);
    EXPECT_EQ(r.mesaj, "Nu sint stabilite conditii de cautare!");
    EXPECT_TRUE(r.sql.startsWith("select TAparate.Cod_intern AS Serie, tta.Denumire AS Aparat FROM "));

    Selectie faraOperator = faraConditii;
    faraOperator.randuri[11].activ = true;
    faraOperator.randuri[11].sau = true;
    faraOperator.randuri[11].doua.op = -1;
    r = construire(faraOperator);
    EXPECT_EQ(r.stare, Rezultat::Stare::FaraOperator);
    EXPECT_EQ(r.mesaj, "Nu este ales operatorul de comparatie pentru cimpul 'Expira'!");
}

TEST_F(SelectionQueryTest, DictionaryHelpers) {
    EXPECT_EQ(NumarCamp("Serie"), 3);
    EXPECT_EQ(NumarCamp("serie"), 0);  // case counts
    EXPECT_EQ(NumarCamp("Observatii"), 32);
    EXPECT_EQ(NumarCamp(""), 0);
    int joinuri = 0;
    for (int k = 1; k <= 32; ++k) joinuri += JoinCampuri(k) != ")";
    EXPECT_EQ(joinuri, 16);
    EXPECT_EQ(JoinCampuri(0), "TAparate) ");
    EXPECT_EQ(SursaValori(18), SursaValori(19));  // "Verificat extern" and "Etalon" offer TEtalon
    EXPECT_EQ(SursaValori(9).first, "[TInterval verificare]");
    EXPECT_EQ(PickerRand(27), 3);
    EXPECT_EQ(PickerRand(26), -1);
}
