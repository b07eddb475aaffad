// The advanced selection's statement: each kind of condition, the joins and
// the sort keys, built and then run on a small database.
#include <QDate>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string_view>

#include "platform/dao/connection.h"
#include "platform/dao/dao.h"
#include "platform/runtime/textorder.h"
#include "register/registerquery.h"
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

// A checked condition row: its first comparison, and a second one when given.
RandConditie rand(Comparatie a, std::optional<Comparatie> b = std::nullopt) {
    RandConditie r;
    r.activ = true;
    r.prima = a;
    if (b) {
        r.sau = true;
        r.doua = *b;
    }
    return r;
}

// A statement as SQLite receives it from the program, with its joins left
// free as in a tool's statement: SQLite may take the tables in any order and
// read each through any index, an automatic one included.
QString joinuriLibere(const QString& jetSql) {
    return dao::translateJet(jetSql)
        .replace(QStringLiteral(" NOT INDEXED"), QString())
        .replace(QStringLiteral("CROSS JOIN"), QStringLiteral("JOIN"));
}

// A statement in SQLite's own words, run as given (not translated again) on
// a connection of the file with the program's functions and comparison.
class SqliteDirect {
public:
    explicit SqliteDirect(const QString& cale) {
        sqlite3_open_v2(cale.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
        dao::registerJetFunctions(db_);
    }
    ~SqliteDirect() { sqlite3_close(db_); }
    SqliteDirect(const SqliteDirect&) = delete;
    SqliteDirect& operator=(const SqliteDirect&) = delete;
    // Column `c` of every row as text.
    QStringList coloana(const QString& sql, int c) {
        QStringList out;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        sqlite3_finalize(st);
        return out;
    }
    // Column 0 of every row, as numbers, sorted.
    QList<qint64> numereSortate(const QString& sql) {
        QList<qint64> out;
        for (const QString& t : coloana(sql, 0)) out << t.toLongLong();
        std::sort(out.begin(), out.end());
        return out;
    }
    // The lines of its plan.
    QStringList plan(const QString& sql) { return coloana("EXPLAIN QUERY PLAN " + sql, 3); }
    // A Jet statement as the program's database layer runs it on this file.
    QString programului(const QString& jetSql) { return dao::readLookupsByKey(db_, dao::translateJet(jetSql)); }
    // The tables of its plan in the order SQLite loops over them (the SCAN
    // and SEARCH lines, their table or alias).
    QStringList bucle(const QString& sql) {
        QStringList out;
        for (const QString& linie : plan(sql))
            for (const char* fel : {"SCAN ", "SEARCH "})
                if (linie.startsWith(QLatin1String(fel))) {
                    QString tabel = linie.mid(static_cast<int>(strlen(fel)));
                    for (const char* pana : {" USING ", " ("})
                        if (tabel.contains(QLatin1String(pana))) tabel = tabel.left(tabel.indexOf(QLatin1String(pana)));
                    out << tabel;
                }
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// A statement on a connection of another SQLite tool.
void unealtaExec(sqlite3* unealta, const QString& sql) {
    char* eroare = nullptr;
    EXPECT_EQ(sqlite3_exec(unealta, sql.toUtf8().constData(), nullptr, nullptr, &eroare), SQLITE_OK)
        << (eroare ? eroare : "") << " in " << sql.toStdString();
    sqlite3_free(eroare);
}

// The column names of a table, as another tool reads them.
QStringList coloaneUnealta(sqlite3* unealta, const QString& tabel, bool cuCheie = true) {
    QStringList coloane;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(unealta,
                       QStringLiteral("SELECT name FROM pragma_table_info('%1')%2")
                           .arg(QString(tabel).remove('[').remove(']'), cuCheie ? "" : " WHERE cid > 0")
                           .toUtf8()
                           .constData(),
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) coloane << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return coloane;
}

// Another tool lengthens each of the sixteen lookup lists by `n` rows
// ("Nume 1", "Nume 2", ...), with keys after the last one.
void lungesteListele(sqlite3* unealta, int n) {
    for (const char* tabel : {"TTipuri", "TIncadrari", "TDepartamente", "TUtilizatori", "[TInterval verificare]",
                              "TRezultate", "[TMotiv verificare]", "[TMetoda verificare]", "[TNorma verificare]",
                              "TEtalon", "TVerificatori", "TReparatori", "[TStare aparat]", "[TFirme constructoare]",
                              "TClienti"}) {
        const QStringList coloane = coloaneUnealta(unealta, QString::fromLatin1(tabel));
        QStringList valori;
        for (const QString& c : coloane) valori << "[" + c + "]";
        valori[0] = QStringLiteral("(SELECT max(%1) FROM %2) + x").arg(coloane[0], QString::fromLatin1(tabel));
        valori[1] = QStringLiteral("'Nume ' || x");
        unealtaExec(unealta, QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %4) "
                                            "INSERT INTO %1 (%2) SELECT %3 FROM n, (SELECT * FROM %1 LIMIT 1)")
                                 .arg(QString::fromLatin1(tabel), "[" + coloane.join("], [") + "]", valori.join(", "))
                                 .arg(n));
    }
}

// Another tool doubles the register `ori` times over (new keys, the same values).
void dubleazaAparatele(sqlite3* unealta, int ori) {
    QStringList coloane;
    for (const QString& c : coloaneUnealta(unealta, QStringLiteral("TAparate"), false)) coloane << "[" + c + "]";
    for (int i = 0; i < ori; ++i)
        unealtaExec(unealta, QStringLiteral("INSERT INTO TAparate (%1) SELECT %1 FROM TAparate").arg(coloane.join(", ")));
}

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
    const std::vector<Caz> cazuri = {
        {"number", {{0, rand(cu(GE, "2"))}}, " where (taparate.Nr_crt>=2)", {2, 3}},
        {"number with a second comparison", {{0, rand(cu(LT, "2"), cu(GT, "2"))}},
         " where (taparate.Nr_crt<2 or taparate.Nr_crt>2)", {1, 3}},
        {"number with a decimal comma", {{17, rand(cu(EQ, "12,5"))}}, " where (taparate.Valoare_verificare=12.5)", {2}},
        {"number row on the blank of Null", {{3, rand(cu(EQ, " "))}}, " where (taparate.An_fabricatie=Null)", {}},
        {"text with a second comparison", {{4, rand(cu(EQ, "0-10 bar"), cu(EQ, "0-16 bar"))}},
         " where (CAST(taparate.Domeniu AS TEXT)='0-10 bar' collate TARVEX or "
         "CAST(taparate.Domeniu AS TEXT)='0-16 bar' collate TARVEX)", {1, 2, 3}},
        {"text holding an apostrophe", {{2, rand(cu(EQ, "O'Brien-1"))}}, " where (CAST(taparate.Cod_intern AS TEXT)='O''Brien-1' collate TARVEX)",
         {2}},
        {"text that tries to widen the condition", {{2, rand(cu(EQ, "x' or '1'='1"))}},
         " where (CAST(taparate.Cod_intern AS TEXT)='x'' or ''1''=''1' collate TARVEX)", {}},
        {"text on the blank of Null", {{29, rand(cu(EQ, " "))}}, " where (CAST(taparate.Model AS TEXT)=' ' collate TARVEX)", {}},
        {"accuracy class is a text", {{5, rand(cu(EQ, "1,6"))}}, " where (CAST(taparate.Clasa_precizie AS TEXT)='1,6' collate TARVEX)", {1, 2, 3}},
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
         " where (CAST(taparate.Cod_intern AS TEXT)>'M' collate TARVEX) and (taparate.Departament=1)", {1, 3}},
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


// Texts the program's comparison takes as equal, in every spelling a
// laboratory or another SQLite tool writes (case, Ş/Ș, Ţ/Ț, Ă/ă, a blob of
// the text's bytes) and the look-alikes it does not (the Kelvin sign for K,
// ſ for s, bytes that are no UTF-8): a condition of the advanced selection
// on Serie, Domeniu or Model finds what comparing every instrument's text
// with the program's comparison finds. The file is as a laboratory's is
// after a tool's ANALYZE: long lookup lists, and statistics that make SQLite,
// where the joins are free to be reordered (a tool's statement), answer the
// 16-table join through an automatic index on the instruments with a Bloom
// filter, which hashes a text's length. The condition as the selection wrote
// it before it read texts as text (the bare column, which that index then
// holds), in such a statement, finds what the same comparison finds too, a
// blob being no text there.
TEST_F(SelectionQueryTest, ATextConditionFindsWhatComparingEveryInstrumentFindsWhateverPlanSqlitePicks) {
    const char* const scrise[] = {
        "k 327 bar", "K 327 BAR", "\u212A 327 bar", "s-12",      "S-12",     "\u017F-12", "Şubler 3", "Șubler 3",
        "șubler 3",  "ţ-5",       "Ț-5",           "ăla",       "ĂLA",      "ala",       "Élan",     "élan",
        "O'Brien",   "m-0001",    "\u212A-1",      "K-1",       "ſtanţă",   "stanță",
    };
    const int n = static_cast<int>(std::size(scrise));
    for (int i = 0; i < 3 * n; ++i) {
        copie({{"Cod_intern", QString::fromUtf8(scrise[i % n])},
               {"Domeniu", QString::fromUtf8(scrise[(i * 7 + 3) % n])},
               {"Model", QString::fromUtf8(scrise[(i * 5 + 1) % n])}});
    }
    const QString cale = file(QStringLiteral("tarv7.mdb"));
    {
        // Another SQLite tool writes a blob of a text's bytes and bytes that
        // are no UTF-8, lengthens the lookup lists and the register, and
        // gathers the statistics.
        sqlite3* unealta = nullptr;
        ASSERT_EQ(sqlite3_open(cale.toUtf8().constData(), &unealta), SQLITE_OK);
        const auto exec = [&](const QString& sql) {
            char* eroare = nullptr;
            EXPECT_EQ(sqlite3_exec(unealta, sql.toUtf8().constData(), nullptr, nullptr, &eroare), SQLITE_OK)
                << (eroare ? eroare : "") << " in " << sql.toStdString();
            sqlite3_free(eroare);
        };
        exec("UPDATE TAparate SET Cod_intern = CAST(Cod_intern AS BLOB), Domeniu = X'4B2033323720626172' "
             "WHERE Nr_crt % 9 = 2");
        exec("UPDATE TAparate SET Model = CAST(X'E081A12D31' AS TEXT), Domeniu = CAST(X'4BE2842D31' AS TEXT) "
             "WHERE Nr_crt % 11 = 4");
        lungesteListele(unealta, 40);
        dubleazaAparatele(unealta, 4);
        // Instruments of many laboratories, users, clients..., each set of
        // keys held by instruments of one spelling of their texts alone.
        const char* const chei[] = {"Incadrare_aparat", "Departament", "Utilizator", "Interval_verificare_etalonare",
                                    "Rezultat_verificare", "Motiv_verificare_etalonare", "Verificat_extern",
                                    "Aparat_etalon", "Stare_aparat", "Firme_constructoare", "Verificator", "Client"};
        QStringList atribuiri;
        int k = 0;
        for (const char* cheie : chei) {
            ++k;
            atribuiri << QStringLiteral("%1 = 1 + abs(%2 * unicode(Cod_intern) + %3 * length(CAST(Domeniu AS BLOB)) + "
                                        "%4 * coalesce(unicode(Model), 0) + Nr_crt % %5) % 40")
                             .arg(QString::fromLatin1(cheie))
                             .arg(k)
                             .arg(2 * k + 1)
                             .arg(3 * k + 2)
                             .arg(1 + k % 3);
        }
        exec("UPDATE TAparate SET " + atribuiri.join(", ") + " WHERE Nr_crt > 4");
        exec("ANALYZE");
        sqlite3_close(unealta);
    }

    // Every instrument the joins keep, with its texts as their bytes.
    Selectie toate;
    toate.campuri << "Nr";
    toate.randuri[0].activ = true;
    toate.randuri[0].prima = cu(GE, "0");
    const QList<qint64> inJoin = numere(construire(toate).sql);
    struct Valoare {
        QByteArray octeti;
        bool blob = false;
    };
    std::map<qint64, std::map<int, Valoare>> texte;
    {
        auto d = db();
        auto rs = d->openRecordset("SELECT Nr_crt, CAST(Cod_intern AS BLOB), typeof(Cod_intern) = 'blob', "
                                   "CAST(Domeniu AS BLOB), typeof(Domeniu) = 'blob', CAST(Model AS BLOB), "
                                   "typeof(Model) = 'blob' FROM TAparate");
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            const qint64 nr = rs->field(0).value().toLongLong();
            if (!inJoin.contains(nr)) continue;
            const auto valoare = [&](int i) {
                return Valoare{rs->field(i).value().toByteArray(), rs->field(i + 1).value().toInt() != 0};
            };
            texte[nr] = {{2, valoare(1)}, {4, valoare(3)}, {29, valoare(5)}};
        }
    }
    ASSERT_GT(texte.size(), 1000u);

    bool automat = false;
    for (const int r : {2, 4, 29}) {
        const QString coloana = QStringLiteral("taparate.") + Module1::CampuriAparate[r + 1];
        for (const char* valoare : scrise) {
            for (const Op op : {EQ, GT, LE}) {
                const QString v = QString::fromUtf8(valoare);
                SCOPED_TRACE(coloana.toStdString() + " " + Operator(op).toStdString() + " " + valoare);
                Selectie s;
                s.campuri << "Nr" << "Aparat" << "Departament";
                s.randuri[r].activ = true;
                s.randuri[r].prima = cu(op, v);
                const Rezultat rez = construire(s);
                ASSERT_EQ(rez.stare, Rezultat::Stare::Ok);
                // What the program's comparison says of every instrument,
                // its text as text, or (the bare column) a blob after every text.
                const QByteArray cautat = v.toUtf8();
                const auto scanare = [&](bool caText) {
                    QList<qint64> out;
                    for (const auto& [nr, coloane] : texte) {
                        const Valoare& t = coloane.at(r);
                        const int c = t.blob && !caText
                                          ? 1
                                          : TextOrder::compare(std::string_view(t.octeti.constData(), t.octeti.size()),
                                                               std::string_view(cautat.constData(), cautat.size()));
                        if (op == EQ ? c == 0 : (op == GT ? c > 0 : c <= 0)) out << nr;
                    }
                    return out;
                };
                const auto sortate = [&](const QString& sql) {
                    QList<qint64> out = numere(sql);
                    std::sort(out.begin(), out.end());
                    return out;
                };
                EXPECT_EQ(sortate(rez.sql), scanare(true));
                // The statement as SQLite receives it, its joins free to be
                // reordered as a tool's statement would be.
                QString bare = joinuriLibere(rez.sql);
                bare.replace(QStringLiteral("CAST(%1 AS TEXT)").arg(coloana), coloana);
                ASSERT_FALSE(bare.contains(QStringLiteral("CAST(%1 AS TEXT)").arg(coloana)));
                SqliteDirect direct(cale);
                EXPECT_EQ(direct.numereSortate(bare), scanare(false));
                if (op == EQ && !automat) automat = direct.plan(bare).join(' ').contains("AUTOMATIC");
            }
        }
    }
    // The plan the fixture is made for.
    EXPECT_TRUE(automat);
}

namespace {

// The sqlite_stat1 rows as a tool reads them.
QStringList statistici(const QString& cale) {
    sqlite3* unealta = nullptr;
    sqlite3_open(cale.toUtf8().constData(), &unealta);
    QStringList out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(unealta, "SELECT tbl, idx, stat FROM sqlite_stat1 ORDER BY tbl, idx", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList rand;
        for (int c = 0; c < 3; ++c) rand << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        out << rand.join('|');
    }
    sqlite3_finalize(st);
    sqlite3_close(unealta);
    return out;
}

}  // namespace

// A file a tool has ANALYZEd, its statistics saying what a laboratory's say
// (a register of 100 000 instruments, short lookup lists, indexes of the
// tool's own on the instruments): SQLite, free to reorder the sixteen joins,
// would loop over the product of the lookup lists and look the instruments
// up for each combination. Every shape of selection (number, text, lookup and
// date rows, "=", ">=", "<=", a second comparison, several rows, sort keys)
// starts from the instruments, reads them by key or whole whatever indexes
// the tool added, and finds exactly the rows, in the same order, that it
// finds on the same file without statistics; the tool's statistics stay as
// the tool left them.
namespace {

// Another tool's register: the lists lengthened by `randuriListe` rows each,
// the instruments doubled five times (128), keys spread over every list and
// values over every number, text and date row, three indexes of its own on
// the instruments and one on the types; then ANALYZE.
void registrulUnealtei(const QString& cale, int randuriListe) {
    sqlite3* unealta = nullptr;
    ASSERT_EQ(sqlite3_open(cale.toUtf8().constData(), &unealta), SQLITE_OK);
    lungesteListele(unealta, randuriListe);
    dubleazaAparatele(unealta, 5);
    QStringList atribuiri;
    int k = 0;
    for (int r = 0; r < 32; ++r) {
        if (FelRand(r) != Fel::Lookup) continue;
        atribuiri << QStringLiteral("%1 = 1 + (Nr_crt * %2 + %3) % 7").arg(Module1::CampuriAparate[r + 1]).arg(2 * k + 1).arg(k);
        ++k;
    }
    unealtaExec(unealta, "UPDATE TAparate SET " + atribuiri.join(", ") +
                             ", An_fabricatie = 1990 + Nr_crt % 37, Valoare_verificare = (Nr_crt * 37) % 500, "
                             "Cod_intern = 'S-' || (Nr_crt * 13 % 101), Domeniu = '0-' || (Nr_crt % 23) || ' bar', "
                             "Model = CASE Nr_crt % 5 WHEN 0 THEN 'mx' WHEN 1 THEN 'MY' ELSE 'Mz' || Nr_crt % 7 END, "
                             "Ultima_verificare = date('2023-01-01', '+' || (Nr_crt * 17 % 700) || ' days'), "
                             "Urmatoarea_verificare = date('2024-01-01', '+' || (Nr_crt * 29 % 700) || ' days') "
                             "WHERE Nr_crt > 4");
    unealtaExec(unealta, "CREATE INDEX ix_unealta_dep ON TAparate (Departament)");
    unealtaExec(unealta, "CREATE INDEX ix_unealta_an ON TAparate (An_fabricatie, Tip_aparat)");
    unealtaExec(unealta, "CREATE INDEX ix_unealta_exp ON TAparate (Urmatoarea_verificare)");
    unealtaExec(unealta, "CREATE INDEX ix_unealta_tip ON TTipuri (Denumire)");
    unealtaExec(unealta, "ANALYZE");
    sqlite3_close(unealta);
}

// A copy of the file at `cale`, at `copie`, without statistics.
void copieFaraStatistici(const QString& cale, const QString& copie) {
    ASSERT_TRUE(QFile::copy(cale, copie));
    sqlite3* unealta = nullptr;
    ASSERT_EQ(sqlite3_open(copie.toUtf8().constData(), &unealta), SQLITE_OK);
    unealtaExec(unealta, "DELETE FROM sqlite_stat1");
    sqlite3_close(unealta);
}

// Selections of every shape on that register: each kind of row, several
// rows, sort keys (with ties too).
struct CazSelectie {
    const char* nume;
    std::vector<std::pair<int, RandConditie>> randuri;
    QStringList ordonare;

    // The selection: five fields shown, the sort keys checked first.
    Selectie selectie() const {
        Selectie s;
        s.campuri << "Nr" << "Aparat" << "Departament" << "Serie" << "Expira";
        for (const auto& [r, rc] : randuri) s.randuri[r] = rc;
        for (int n = 1; n <= 32; ++n) s.ordonare << qMakePair(Module1::TitluriCampuri[n], false);
        for (const QString& o : ordonare) {
            s.ordonare.removeAll(qMakePair(o, false));
            s.ordonare.prepend(qMakePair(o, true));
        }
        return s;
    }
};
const std::vector<CazSelectie>& cazuriSelectie() {
    static const std::vector<CazSelectie> cazuri = {
        {"number =", {{3, rand(cu(EQ, "2000"))}}, {}},
        {"number >=", {{3, rand(cu(GE, "2000"))}}, {}},
        {"number <= or >=", {{17, rand(cu(LE, "100"), cu(GE, "400"))}}, {}},
        {"text =", {{2, rand(cu(EQ, "S-40"))}}, {}},
        {"text >=", {{4, rand(cu(GE, "0-2"))}}, {}},
        {"text <= or =", {{29, rand(cu(LE, "my"), cu(EQ, "Mz3"))}}, {}},
        {"lookup =", {{7, rand(cu(EQ, "Nume 3"))}}, {}},
        {"lookup >=", {{7, rand(cu(GE, "Nume 2"))}}, {}},
        {"lookup <= of the type", {{1, rand(cu(LE, "Nume 4"))}}, {}},
        {"lookup = or =", {{28, rand(cu(EQ, "Nume 1"), cu(EQ, "Nume 5"))}}, {}},
        {"date >= and <=", {{11, rand(laData(GE, QDate(2024, 6, 1)), laData(LE, QDate(2025, 3, 31)))}}, {}},
        {"several rows",
         {{3, rand(cu(GE, "1995"))},
          {7, rand(cu(GE, "Nume 1"))},
          {10, rand(laData(LE, QDate(2024, 6, 30)))},
          {21, rand(cu(EQ, "Nume 2"), cu(EQ, "Nume 4"))},
          {29, rand(cu(GE, "M"))}},
         {}},
        {"several rows, sorted by lookups and a number",
         {{6, rand(cu(GE, "Nume 1"))}, {17, rand(cu(LE, "300"))}, {11, rand(laData(GE, QDate(2024, 3, 1)))}},
         {"Departament", "Aparat", "Pret", "Nr"}},
        {"sorted by a text and the expiry", {{29, rand(cu(GE, "m"))}}, {"Model", "Expira", "Nr"}},
        {"sorted by a lookup alone (ties)", {{3, rand(cu(LE, "2010"))}}, {"Departament"}},
    };
    return cazuri;
}

// The keys of the rows a statement gives through the database layer, in its order.
QList<qint64> cheileRandurilor(dao::Database& d, const QString& sql) {
    QList<qint64> out;
    auto rs = d.openRecordset(sql);
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) out << rs->field(0).value().toLongLong();
    return out;
}

// The selection's rows on the file with statistics (`cu`) are those of the
// same file without them (`fara`, at `faraCale`), in the same order (the
// sort keys', else the instruments' key order), and the rows of the joins
// however SQLite takes them.
void acelesiRanduri(dao::Database& cu, dao::Database& fara, const QString& faraCale, const CazSelectie& c,
                    const QString& sql) {
    const QList<qint64> gasite = cheileRandurilor(cu, sql);
    EXPECT_FALSE(gasite.isEmpty());
    EXPECT_EQ(gasite, cheileRandurilor(fara, sql));
    if (c.ordonare.isEmpty()) {
        EXPECT_TRUE(std::is_sorted(gasite.begin(), gasite.end()));
    }
    QList<qint64> sortate = gasite;
    std::sort(sortate.begin(), sortate.end());
    EXPECT_EQ(sortate, SqliteDirect(faraCale).numereSortate(joinuriLibere(sql)));
}

}  // namespace

TEST_F(SelectionQueryTest, OnAFileAToolAnalyzedEverySelectionStartsFromTheInstrumentsAndFindsTheSameRows) {
    const QString cale = file(QStringLiteral("tarv7.mdb"));
    ASSERT_NO_FATAL_FAILURE(registrulUnealtei(cale, 6));
    {
        sqlite3* unealta = nullptr;
        ASSERT_EQ(sqlite3_open(cale.toUtf8().constData(), &unealta), SQLITE_OK);
        // What ANALYZE says of a laboratory's register.
        unealtaExec(unealta, "UPDATE sqlite_stat1 SET stat = '100000 1700' WHERE idx = 'ix_unealta_dep'");
        unealtaExec(unealta, "UPDATE sqlite_stat1 SET stat = '100000 2800 7' WHERE idx = 'ix_unealta_an'");
        unealtaExec(unealta, "UPDATE sqlite_stat1 SET stat = '100000 110' WHERE idx = 'ix_unealta_exp'");
        sqlite3_close(unealta);
    }
    const QStringList statisticiUnealta = statistici(cale);
    ASSERT_GT(statisticiUnealta.size(), 16);
    // The same file without statistics.
    const QString faraStatistici = file(QStringLiteral("fara-statistici.mdb"));
    ASSERT_NO_FATAL_FAILURE(copieFaraStatistici(cale, faraStatistici));

    auto cuStatistici = db();
    auto faraEle = dao::Database::open(faraStatistici);
    for (const CazSelectie& c : cazuriSelectie()) {
        SCOPED_TRACE(c.nume);
        const Rezultat rez = construire(c.selectie());
        ASSERT_EQ(rez.stare, Rezultat::Stare::Ok) << rez.mesaj.toStdString();
        const QString sqlite = dao::translateJet(rez.sql);
        // The joins as a tool's statement has them: SQLite takes the product
        // (where no sort key leads it to the instruments first).
        const QString liber = joinuriLibere(rez.sql);
        SqliteDirect direct(cale);
        const QStringList produs = direct.bucle(liber);
        ASSERT_EQ(produs.size(), 17);
        if (c.ordonare.isEmpty()) {
            EXPECT_GE(produs.indexOf(QStringLiteral("TAparate")), 2) << produs.join(", ").toStdString();
        }
        // The program's: the instruments first, each list by its key after them.
        const QStringList plan = direct.bucle(sqlite);
        ASSERT_EQ(plan.size(), 17);
        EXPECT_EQ(plan.first(), "TAparate") << plan.join(", ").toStdString();
        // The same rows in the same order as without statistics (the sort
        // keys' order, else the instruments' key order: they are read by key
        // or whole, never through a tool's index), and the rows of the joins
        // however SQLite takes them (the product itself is left unrun: it
        // would take for ever).
        acelesiRanduri(*cuStatistici, *faraEle, faraStatistici, c, rez.sql);
    }
    EXPECT_EQ(statistici(cale), statisticiUnealta);
}

// A file another tool ANALYZEd, then the same file with its statistics set
// by hand as tools leave them: lists counted at two or three rows while they
// hold hundreds, the register counted short, every table at none, one or a
// million rows, one list alone (one department), a row for an index the
// file no longer holds. Every selection reads each list by its key and gives
// the rows of the file without statistics, in their order.
TEST_F(SelectionQueryTest, StatisticsOfAnyCountLeaveEverySelectionTheRowsAndOrderOfTheFileWithoutThem) {
    const QString cale = file(QStringLiteral("tarv7.mdb"));
    ASSERT_NO_FATAL_FAILURE(registrulUnealtei(cale, 300));
    const QString faraStatistici = file(QStringLiteral("fara-statistici.mdb"));
    ASSERT_NO_FATAL_FAILURE(copieFaraStatistici(cale, faraStatistici));

    // The statistics, as a tool leaves them (a count, then each index's
    // further numbers).
    const QString unu = QStringLiteral("' || substr(' 1 1 1 1 1 1', 1, 2 * (length(stat) - length(replace(stat, ' ', ''))))");
    const QString registrul = QStringLiteral(" tbl IN ('TAparate', 'TBVM', 'TBCE', 'TBTestare', 'TBM2', 'QueryDefs')");
    const struct {
        const char* nume;
        QString sql;  // run on the ANALYZEd file
    } forme[] = {
        {"ANALYZE", QString()},
        {"the lists at 2 rows", "UPDATE sqlite_stat1 SET stat = '2" + unu + " WHERE NOT" + registrul},
        {"the lists at 3 rows", "UPDATE sqlite_stat1 SET stat = '3" + unu + " WHERE NOT" + registrul},
        {"every table at 2 rows", "UPDATE sqlite_stat1 SET stat = '2" + unu},
        {"every table at 3 rows", "UPDATE sqlite_stat1 SET stat = '3" + unu},
        {"the register at 3 rows", "UPDATE sqlite_stat1 SET stat = '3" + unu + " WHERE" + registrul},
        {"every table at one row", "UPDATE sqlite_stat1 SET stat = '1" + unu},
        {"every table at none", "UPDATE sqlite_stat1 SET stat = '0" + unu},
        {"every table at a million rows", "UPDATE sqlite_stat1 SET stat = '1000000" + unu},
        {"one department", "UPDATE sqlite_stat1 SET stat = '1" + unu + " WHERE tbl = 'TDepartamente'"},
        {"an index no longer there", "INSERT INTO sqlite_stat1 VALUES ('ttipuri', 'ix_sters', '2 1')"},
    };
    const QString analizat = file(QStringLiteral("analizat.mdb"));
    ASSERT_TRUE(QFile::copy(cale, analizat));
    auto faraEle = dao::Database::open(faraStatistici);
    for (const auto& forma : forme) {
        SCOPED_TRACE(forma.nume);
        dao::forgetFiles();
        QFile::remove(cale);
        ASSERT_TRUE(QFile::copy(analizat, cale));
        if (!forma.sql.isEmpty()) {
            sqlite3* unealta = nullptr;
            ASSERT_EQ(sqlite3_open(cale.toUtf8().constData(), &unealta), SQLITE_OK);
            unealtaExec(unealta, forma.sql);
            sqlite3_close(unealta);
        }
        const QStringList statisticiUnealta = statistici(cale);
        ASSERT_GT(statisticiUnealta.size(), 16);
        auto cuStatistici = db();
        for (const CazSelectie& c : cazuriSelectie()) {
            SCOPED_TRACE(c.nume);
            const Rezultat rez = construire(c.selectie());
            ASSERT_EQ(rez.stare, Rezultat::Stare::Ok) << rez.mesaj.toStdString();
            SqliteDirect direct(cale);
            // As the program runs it: the instruments first, no list read
            // whole row after row.
            const QString programului = direct.programului(rez.sql);
            EXPECT_EQ(direct.bucle(programului).value(0), "TAparate");
            for (const QString& linie : direct.plan(programului))
                EXPECT_FALSE(linie.startsWith(QLatin1String("SCAN ")) && !linie.startsWith(QLatin1String("SCAN TAparate")))
                    << linie.toStdString() << " in " << programului.toStdString();
            // The same rows in the same order as without statistics (the
            // sort keys' order, then the instruments' key order), and the
            // rows of the joins however SQLite takes them.
            acelesiRanduri(*cuStatistici, *faraEle, faraStatistici, c, rez.sql);
        }
        cuStatistici.reset();
        EXPECT_EQ(statistici(cale), statisticiUnealta);
    }
}

// Rows equal on every sort key the user chose (many instruments of one
// department, many without a price) come in one order, the order of their
// keys, before and after another tool ANALYZEs the file and adds its own
// indexes, whatever its statistics count: the register's header sort, the
// filters' and the advanced selection's.
TEST_F(SelectionQueryTest, RowsEqualOnTheSortKeysComeInKeyOrderBeforeAndAfterATool) {
    const QString cale = file(QStringLiteral("tarv7.mdb"));
    {
        sqlite3* unealta = nullptr;
        ASSERT_EQ(sqlite3_open(cale.toUtf8().constData(), &unealta), SQLITE_OK);
        lungesteListele(unealta, 3);
        dubleazaAparatele(unealta, 6);
        // Ties: three departments for 256 instruments, prices mostly empty.
        unealtaExec(unealta, "UPDATE TAparate SET Departament = 1 + (Nr_crt * 7) % 3, Valoare_verificare = "
                             "CASE WHEN Nr_crt % 5 = 0 THEN 100 END, Tip_aparat = 1 + Nr_crt % 2 WHERE Nr_crt > 4");
        sqlite3_close(unealta);
    }
    Selectie s;
    s.campuri << "Nr" << "Departament" << "Pret";
    s.randuri[0] = rand(cu(GE, "1"));
    const auto selectie = [&](const QStringList& chei) {
        Selectie t = s;
        for (const QString& c : chei) t.ordonare << qMakePair(c, true);
        return construire(t).sql;
    };
    const QString query3 = *registru::bazaInterogare(db()->queryDef(QStringLiteral("Query3")).sql());
    const QStringList statements = {
        selectie({"Departament"}),
        selectie({"Pret"}),
        selectie({"Pret", "Departament"}),
        query3 + registru::ordonareAparate(8),
        query3 + registru::ordonareAparate(1),
        query3 + QStringLiteral(" WHERE TAparate.Departament <> 2") + registru::ordonareFiltru(8),
    };
    // The columns each statement is sorted by.
    const std::vector<std::vector<int>> sortate = {{1}, {2}, {2, 1}, {8}, {1}, {8}};
    // Each statement's keys in its order, with the key's place among rows
    // equal on the sort keys checked.
    const auto chei = [&](const QString& sql) {
        QList<qint64> out;
        auto rs = db()->openRecordset(sql);
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) out << rs->field(0).value().toLongLong();
        return out;
    };
    QList<QList<qint64>> inainte;
    for (const QString& sql : statements) inainte << chei(sql);
    {
        sqlite3* unealta = nullptr;
        ASSERT_EQ(sqlite3_open(cale.toUtf8().constData(), &unealta), SQLITE_OK);
        unealtaExec(unealta, "CREATE INDEX ix_dep ON TAparate (Departament)");
        unealtaExec(unealta, "CREATE INDEX ix_pret ON TAparate (Valoare_verificare, Departament)");
        unealtaExec(unealta, "CREATE INDEX ix_dep_nume ON TDepartamente (Denumire)");
        unealtaExec(unealta, "ANALYZE");
        sqlite3_close(unealta);
    }
    for (const char* dupa : {"ANALYZE", "the lists at 2 rows", "every table at 3 rows"}) {
        if (QByteArray(dupa) != "ANALYZE") {
            sqlite3* unealta = nullptr;
            ASSERT_EQ(sqlite3_open(cale.toUtf8().constData(), &unealta), SQLITE_OK);
            unealtaExec(unealta, QByteArray(dupa) == "the lists at 2 rows"
                                     ? "UPDATE sqlite_stat1 SET stat = '2 1' WHERE tbl <> 'TAparate'"
                                     : "UPDATE sqlite_stat1 SET stat = '3 1 1'");
            sqlite3_close(unealta);
        }
        for (int i = 0; i < statements.size(); ++i) {
            SCOPED_TRACE((QString::fromUtf8(dupa) + u' ' + statements[i]).toStdString());
            const QList<qint64> dupaUnealta = chei(statements[i]);
            EXPECT_EQ(dupaUnealta, inainte[i]);
        }
    }
    // Equal rows in key order: the key closes every sort.
    for (int i = 0; i < statements.size(); ++i) {
        SCOPED_TRACE(statements[i].toStdString());
        auto rs = db()->openRecordset(statements[i]);
        QString anterior;
        qint64 cheieAnterioara = -1;
        int egale = 0;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            QString valoare;
            for (int c : sortate[static_cast<size_t>(i)]) valoare += rs->field(c).text() + u'|';
            const qint64 cheie = rs->field(0).value().toLongLong();
            if (valoare == anterior) {
                EXPECT_GT(cheie, cheieAnterioara);
                ++egale;
            }
            anterior = valoare;
            cheieAnterioara = cheie;
        }
        EXPECT_GT(egale, 30);
    }
}
