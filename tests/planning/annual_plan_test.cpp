// The annual plan's computation: which instruments are due in the plan
// window, their planned counts by month, the done counts from the
// bulletins, and the work table made and dropped.
#include <QMap>

#include "annual_fixture.h"
#include "planning/annualplan.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/textorder.h"

using planAnual::Departament;
using planAnual::Plan;
using planAnual::RandPlan;

namespace {
// The row of a type key; null when the plan has none.
const RandPlan* rand(const Plan& p, qint64 cheie, QString* eticheta = nullptr) {
    for (int i = 0; i < p.randuri(); ++i)
        if (p.matrice[i][14] == cheie) {
            if (eticheta) *eticheta = p.etichete[i];
            return &p.matrice[i];
        }
    return nullptr;
}
// "month:count" for every month with a count, e.g. "5:1 9:2".
QString luni(const RandPlan& r) {
    QStringList out;
    for (int m = 1; m <= 12; ++m)
        if (r[m]) out << QStringLiteral("%1:%2").arg(m).arg(r[m]);
    return out.join(QLatin1Char(' '));
}
}  // namespace

class AnnualPlanTest : public AnnualTest {};

TEST_F(AnnualPlanTest, TheStartAndEndDatesOfThePlanWindow) {
    const QDate azi(2005, 3, 7);
    EXPECT_EQ(planAnual::DataStart("2005", azi), "03/07/2005");
    EXPECT_EQ(planAnual::DataStart("2006", azi), "1/1/2006");
    EXPECT_EQ(planAnual::DataStart("2004", azi), "1/1/2004");
    EXPECT_EQ(planAnual::DataSfarsit("2005"), "12/31/2005");
    EXPECT_EQ(planAnual::SirSQLLuna(3, 5, "2005"),
              "select aparat, count(aparat) from prganual where month(dateadd('m',interval*3,verificat))=5 and "
              "year(dateadd('m',interval*3,verificat))=2005 group by aparat");
}

// Today is 15 March 2024. Each instrument shows one rule of the plan.
TEST_F(AnnualPlanTest, ThisYearsPlanCountsEachDueInstrumentByMonthFromToday) {
    const qint64 dep = 1, alt = departament("Intretinere");
    const qint64 i12 = 1, i1 = interval(1), i0 = interval(0), i3 = interval(3), i6 = interval(6);
    const qint64 t1 = 1;  // Manometru#2.1.1
    const qint64 t2 = tip("Manometru", "2.1.2"), t3 = tip("Termometru", "4.1"), t4 = tip("Balanta", "3.3"),
                 t5 = tip("Subler", QVariant());
    // Interval 12, first next date 10 May: once, in May.
    aparat({t1, dep, i12, QDate(2023, 5, 10)});
    aparat({t1, dep, i12, QDate(2023, 12, 1)});
    // Overdue since 1 February: not in the plan, though its next date falls in 2025 only.
    aparat({t1, dep, i12, QDate(2023, 2, 1)});
    // Interval 1 from 20 February: March to December (k = 1 to 10).
    aparat({t2, dep, i1, QDate(2024, 2, 20)});
    // Interval 0, last verification in the window: twelve times in June.
    aparat({t3, dep, i0, QDate(2024, 6, 5)});
    // Interval 3 from 31 December: 31 March, 30 June, 30 September, 31 December.
    aparat({t4, dep, i3, QDate(2023, 12, 31)});
    // Interval 6 whose first date is today: counted (the window includes today).
    aparat({t5, dep, i6, QDate(2023, 9, 15)});
    // Not taken: another department, not functional, no last date, an interval with no row.
    aparat({t1, alt, i12, QDate(2023, 6, 1)});
    aparat({t1, dep, i12, QDate(2023, 6, 1), 2});
    aparat({t1, dep, i12, QDate()});
    aparat({t1, dep, 999, QDate(2023, 6, 1)});
    // A type key without a row in TTipuri: a row with an empty label.
    aparat({77, dep, i12, QDate(2023, 8, 1)});

    Plan plan;
    QList<int> progres;
    ASSERT_TRUE(planAnual::CalculPlan(*db, "2024", dep, QDate(2024, 3, 15), plan, [&](int m) { progres << m; }));
    EXPECT_EQ(progres, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(plan.randuri(), 6);
    EXPECT_EQ(plan.etichete.size(), 6);

    struct Caz {
        qint64 cheie;
        const char* eticheta;
        int scadente;
        const char* luni;
        int total;
    };
    const Caz cazuri[] = {
        {t1, "Manometru#2.1.1", 2, "5:1 12:1", 2},
        {t2, "Manometru#2.1.2", 1, "3:1 4:1 5:1 6:1 7:1 8:1 9:1 10:1 11:1 12:1", 10},
        {t3, "Termometru#4.1", 1, "6:12", 12},
        {t4, "Balanta#3.3", 1, "3:1 6:1 9:1 12:1", 4},
        {t5, "Subler#", 1, "3:1 9:1", 2},
        {77, "", 1, "8:1", 1},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.eticheta);
        QString eticheta;
        const RandPlan* r = rand(plan, c.cheie, &eticheta);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(eticheta, QString::fromUtf8(c.eticheta));
        EXPECT_EQ((*r)[0], c.scadente);
        EXPECT_EQ(luni(*r), QString::fromLatin1(c.luni));
        EXPECT_EQ((*r)[13], c.total);
    }
    EXPECT_FALSE(db->tableExists("prgAnual"));
}

TEST_F(AnnualPlanTest, AnotherYearsPlanStartsOnTheFirstOfJanuary) {
    const qint64 i12 = 1, i4 = interval(4);
    // First next date in 2024: not in the 2025 plan, though its second date is.
    aparat({1, 1, i12, QDate(2023, 5, 10)});
    // First next dates 2 January and 31 December 2025.
    aparat({1, 1, i12, QDate(2024, 1, 2)});
    aparat({1, 1, i12, QDate(2024, 12, 31)});
    // Interval 4 from 1 November 2024: March, July, November 2025.
    const qint64 t = tip("Ampermetru", "5");
    aparat({t, 1, i4, QDate(2024, 11, 1)});

    Plan plan;
    ASSERT_TRUE(planAnual::CalculPlan(*db, "2025", 1, QDate(2024, 3, 15), plan));
    ASSERT_EQ(plan.randuri(), 2);
    EXPECT_EQ(luni(*rand(plan, 1)), "1:1 12:1");
    EXPECT_EQ((*rand(plan, 1))[0], 2);
    EXPECT_EQ(luni(*rand(plan, t)), "3:1 7:1 11:1");
    EXPECT_EQ((*rand(plan, t))[13], 3);
}

TEST_F(AnnualPlanTest, NoDueInstrumentKeepsThePlanAndDropsTheWorkTable) {
    aparat({1, 1, 1, QDate(2022, 5, 10)});  // overdue
    Plan plan;
    plan.matrice = {RandPlan{4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 9}};
    plan.etichete = QStringList{"Vechi#1"};
    for (const qint64 dep : {qint64(1), qint64(0)}) {
        EXPECT_FALSE(planAnual::CalculPlan(*db, "2024", dep, QDate(2024, 3, 15), plan));
        ASSERT_EQ(plan.randuri(), 1);
        EXPECT_EQ(plan.matrice[0][14], 9);
        EXPECT_EQ(plan.etichete, QStringList{"Vechi#1"});
        EXPECT_FALSE(db->tableExists("prgAnual"));
    }
    // A year that is no number finds nothing and runs no statement with it.
    EXPECT_FALSE(planAnual::CalculPlan(*db, "2024 or 1=1", 1, QDate(2024, 3, 15), plan));
    EXPECT_EQ(plan.randuri(), 1);
}

TEST_F(AnnualPlanTest, TheWorkTableIsDroppedOnlyUnderItsExactName) {
    aparat({1, 1, 1, QDate(2023, 6, 1)});
    // A table left by an interrupted run is dropped before the computation.
    db->execute("CREATE TABLE prgAnual (x INTEGER)");
    Plan plan;
    ASSERT_TRUE(planAnual::CalculPlan(*db, "2024", 1, QDate(2024, 3, 15), plan));
    EXPECT_FALSE(db->tableExists("prgAnual"));

    db->execute("CREATE TABLE PRGANUAL (x INTEGER)");
    planAnual::StergeTabel(*db, "prgAnual");
    EXPECT_TRUE(db->tableNames().contains("PRGANUAL"));
    planAnual::StergeTabel(*db, "PRGANUAL");
    EXPECT_FALSE(db->tableExists("PRGANUAL"));
    planAnual::StergeTabel(*db, "prgAnual");  // none: nothing happens
}

// A type key beyond the plan's 16 bits cannot be planned: the computation
// stops with the reason, the plan in memory stays and the work table goes.
TEST_F(AnnualPlanTest, ATypeKeyBeyondSixteenBitsStopsTheComputation) {
    db->execute("INSERT INTO TTipuri (Tip_aparat, Denumire, Poz_Lista) VALUES (40000, 'Mare', '1')");
    aparat({1, 1, 1, QDate(2023, 6, 1)});
    aparat({40000, 1, 1, QDate(2023, 7, 1)});
    Plan plan;
    plan.matrice = {RandPlan{4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 9}};
    plan.etichete = QStringList{"Vechi#1"};
    try {
        planAnual::CalculPlan(*db, "2024", 1, QDate(2024, 3, 15), plan);
        ADD_FAILURE() << "the computation went on";
    } catch (const dao::Error& e) {
        EXPECT_TRUE(e.detail().contains("40000")) << e.detail().toStdString();
    }
    EXPECT_EQ(plan.etichete, QStringList{"Vechi#1"});
    EXPECT_FALSE(db->tableExists("prgAnual"));
    // The largest key that fits is planned as any other.
    db->execute("UPDATE TTipuri SET Tip_aparat = 32767 WHERE Tip_aparat = 40000");
    db->execute("UPDATE TAparate SET Tip_aparat = 32767 WHERE Tip_aparat = 40000");
    ASSERT_TRUE(planAnual::CalculPlan(*db, "2024", 1, QDate(2024, 3, 15), plan));
    const RandPlan* r = rand(plan, 32767);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(luni(*r), "7:1");
}

// The plan reckoned from one read of the work table is the plan that the
// twelve months' count statements give, on a register of every kind of
// interval, last verification and month's end.
TEST_F(AnnualPlanTest, OneReadOfTheWorkTableGivesWhatTheMonthStatementsGive) {
    const std::vector<qint64> departamente = registruAmestecat(450, 7);
    int planificate = 0;
    for (const QDate& azi : {QDate(2024, 3, 15), QDate(2024, 12, 31)}) {
        for (const QString an : {"2023", "2024", "2025"}) {
            for (const qint64 dep : departamente) {
                SCOPED_TRACE(QStringLiteral("today %1, year %2, department %3")
                                 .arg(azi.toString(Qt::ISODate), an)
                                 .arg(dep)
                                 .toStdString());
                Plan plan;
                const bool gasit = planAnual::CalculPlan(*db, an, dep, azi, plan);
                // The same plan through the statements, month by month and multiple by multiple.
                Plan prinInterogari;
                const bool gasitPrinInterogari = planAnual::GenerarePrgAnual(
                    *db, planAnual::kTabelLucru, planAnual::DataStart(an, azi), planAnual::DataSfarsit(an), dep,
                    prinInterogari);
                for (int m = 1; gasitPrinInterogari && m <= 12; ++m) {
                    for (int k = 1; k <= 12; ++k) {
                        auto rs = db->openRecordset(planAnual::SirSQLLuna(k, m, an));
                        for (rs->moveFirst(); !rs->eof(); rs->moveNext())
                            if (!rs->field(0).isNull())
                                planAnual::AdaugaPlanificat(prinInterogari, rs->field(0).value().toInt(), m,
                                                            rs->field(1).value().toInt());
                    }
                }
                planAnual::StergeTabel(*db, planAnual::kTabelLucru);
                ASSERT_EQ(gasit, gasitPrinInterogari);
                EXPECT_EQ(plan.matrice, prinInterogari.matrice);
                EXPECT_EQ(plan.etichete, prinInterogari.etichete);
                for (const RandPlan& r : plan.matrice) planificate += r[13];
            }
        }
    }
    EXPECT_GT(planificate, 400);  // a register that plans
}

TEST_F(AnnualPlanTest, AddingToAKeyAddsToItsFirstRowOnly) {
    Plan p;
    p.matrice = {RandPlan{}, RandPlan{}, RandPlan{}};
    p.matrice[0][14] = 3;
    p.matrice[1][14] = 5;
    p.matrice[2][14] = 5;
    planAnual::AdaugaPlanificat(p, 5, 4, 2);
    planAnual::AdaugaPlanificat(p, 5, 4, 3);
    planAnual::AdaugaPlanificat(p, 8, 4, 3);   // no row: nothing
    planAnual::AdaugaPlanificat(p, 3, 13, 3);  // no month 13: nothing
    EXPECT_EQ(p.matrice[1][4], 5);
    EXPECT_EQ(p.matrice[1][13], 5);
    EXPECT_EQ(luni(p.matrice[0]), "");
    EXPECT_EQ(luni(p.matrice[2]), "");
    EXPECT_EQ(p.matrice[0][13], 0);
}

class AnnualDoneTest : public AnnualTest {
protected:
    // A grid showing a plan of three types: the third's label is empty.
    void SetUp() override {
        AnnualTest::SetUp();
        prgAnual::InitLuni();
        prgAnual::InitTabel(grid, 4, 28);
        Plan p;
        p.matrice = {RandPlan{}, RandPlan{}, RandPlan{}};
        p.etichete = QStringList{"Manometru#2.1.1", "Manometru#2.1.2", ""};
        planAnual::AfiseazaPlanificare(grid, p);
    }
    FlexGrid grid;
};

TEST_F(AnnualDoneTest, DoneLinesAreCountedByTypeAndMonthForTheYearAndDepartment) {
    const QString dep = "Atelier O'Brien";
    const Departament atelier{departament(dep), dep};
    linieBVM("Manometru", "2.1.1", QDate(2024, 2, 3), dep);
    linieBVM("Manometru", "2.1.1", QDate(2024, 2, 28), dep);
    linieBVM("Manometru", "2.1.1", QDate(2024, 7, 1), dep);
    linieBVM("Manometru", "2.1.2", QDate(2024, 7, 1), "atelier o'brien");  // the engine ignores case
    // Not counted: another year, another result, another department.
    linieBVM("Manometru", "2.1.1", QDate(2023, 2, 3), dep);
    linieBVM("Manometru", "2.1.1", QDate(2024, 2, 3), dep, "Respins");
    linieBVM("Manometru", "2.1.1", QDate(2024, 2, 3), "Productie");
    // A type with no plan row: one message, however many months it has lines in.
    linieBVM("Subler", "9", QDate(2024, 4, 1), dep);
    linieBVM("Subler", "9", QDate(2024, 5, 1), dep);
    // An earlier R value is cleared first.
    grid.setTextMatrix(3, 2 * 11 + 1, "9");
    boxes().expect("Nu gasesc denumirea 'Subler#9'!");

    planAnual::CompleteazaRealizate(*db, "2024", atelier, grid);

    QMap<int, QString> r2, r3, r4;
    for (int m = 1; m <= 12; ++m) {
        r2[m] = grid.TextMatrix(2, 2 * m + 1);
        r3[m] = grid.TextMatrix(3, 2 * m + 1);
        r4[m] = grid.TextMatrix(4, 2 * m + 1);
    }
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(r2[m], m == 2 ? "2" : m == 7 ? "1" : "0") << m;
        EXPECT_EQ(r3[m], m == 7 ? "1" : "0") << m;
        EXPECT_EQ(r4[m], "0") << m;
    }
    EXPECT_EQ(grid.TextMatrix(2, 27), "3");
    EXPECT_EQ(grid.TextMatrix(3, 27), "1");
    EXPECT_EQ(grid.TextMatrix(4, 27), "0");
    ASSERT_EQ(boxes().shown().size(), 1u);
    EXPECT_EQ(boxes().shown()[0].title, "Atentie...");
    EXPECT_EQ(boxes().shown()[0].icon(), vb::vbInformation);
}

// Rows whose names differ only by Ş/Ș or letter case (kept from before the
// editor refused such names) each count their own lines, and no line counts
// for two: the row named exactly as the line; else the row of the line's
// instrument, when that is one of them and only one; else none.
TEST_F(AnnualDoneTest, LookAlikeDepartmentsEachCountOnlyTheirOwnLines) {
    const Departament virgula{departament("Șantier"), "Șantier"};
    const Departament sedila{departament("Şantier"), "Şantier"};
    const Departament depozit1{departament("Depozit"), "Depozit"};
    const Departament depozit2{departament("Depozit"), "Depozit"};
    const auto inDep = [this](qint64 dep) { return codIntern(aparat({1, dep, 1, QDate(2023, 1, 1)})); };
    const QString laVirgula = inDep(virgula.cheie), laSedila = inDep(sedila.cheie), laDepozit2 = inDep(depozit2.cheie);
    // One code and type in both look-alike rows: its lines are neither's.
    const QString inAmbele = inDep(virgula.cheie);
    db->execute("UPDATE TAparate SET Cod_intern = ? WHERE Nr_crt = ?", {inAmbele, aparat({1, sedila.cheie, 1, {}})});
    struct Linie {
        const char* departament;
        int luna;
        QString cod;
    };
    const Linie linii[] = {
        {"Șantier", 1, {}},          // Șantier: its name exactly
        {"Şantier", 2, {}},          // Şantier: its name exactly
        {"ȘANTIER", 3, laVirgula},   // no row of that spelling: its instrument's, Șantier
        {"şantier", 4, laSedila},    // the same way, Şantier
        {"ŞANTIER", 5, "X-404"},     // no row of that spelling and no instrument: none
        {"ŞANTIER", 6, inAmbele},    // its instrument in both: none
        {"Şantier", 10, laVirgula},  // the name written on the line, not where the instrument went since
        {"Depozit", 7, laDepozit2},  // two rows of exactly that name: its instrument's
        {"DEPOZIT", 9, laDepozit2},
        {"Depozit", 8, {}},          // and without an instrument, neither's
    };
    for (const Linie& l : linii)
        linieBVM("Manometru", "2.1.1", QDate(2024, l.luna, 10), QString::fromUtf8(l.departament), "Admis",
                 l.cod.isEmpty() ? QVariant() : QVariant(l.cod));
    const auto numarat = [this](const Departament& d) {
        QStringList out;
        for (const planAnual::Realizat& r : planAnual::Realizate(*db, "2024", d))
            out << QStringLiteral("%1 %2:%3").arg(r.eticheta).arg(r.luna).arg(r.numar);
        return out.join(", ");
    };
    EXPECT_EQ(numarat(virgula), "Manometru#2.1.1 1:1, Manometru#2.1.1 3:1");
    EXPECT_EQ(numarat(sedila), "Manometru#2.1.1 2:1, Manometru#2.1.1 4:1, Manometru#2.1.1 10:1");
    EXPECT_EQ(numarat(depozit1), "");
    EXPECT_EQ(numarat(depozit2), "Manometru#2.1.1 7:1, Manometru#2.1.1 9:1");
}

// With rows alike, the lines kept are grouped as for a department of its
// own: by type as each line writes it and by month, ordered by the names as
// the program compares them, a line without a type name making its group
// without counting.
TEST_F(AnnualDoneTest, LookAlikeDepartmentsGroupTheirLinesAsAUniqueOneDoes) {
    const Departament unic{departament("Atelier"), "Atelier"};
    const Departament virgula{departament("Șantier"), "Șantier"};
    const Departament sedila{departament("Şantier"), "Şantier"};
    for (const Departament& d : {unic, virgula})
        for (const char* den : {"Şubler", "șubler", "Manometru", "MANOMETRU", "Manometru"})
            linieBVM(QString::fromUtf8(den), "2.1.1", QDate(2024, 3, 1), d.nume);
    for (const Departament& d : {unic, virgula}) {
        db->execute("INSERT INTO TBVM (Numar, denumire, Poz_Lista, Data, Departament, Rezultat) "
                    "VALUES ('2', NULL, '7', ?, ?, 'Admis')",
                    {QDate(2024, 4, 1), d.nume});
        linieBVM("Manometru", "2.1.1", QDate(2024, 5, 1), d.nume, "Respins");
        linieBVM("Manometru", "2.1.1", QDate(2023, 5, 1), d.nume);
    }
    linieBVM("Manometru", "2.1.1", QDate(2024, 3, 1), sedila.nume);
    const auto grupuri = [this](const Departament& d) {
        QStringList out;
        for (const planAnual::Realizat& r : planAnual::Realizate(*db, "2024", d))
            out << QStringLiteral("%1 %2:%3").arg(r.eticheta).arg(r.luna).arg(r.numar);
        return out;
    };
    const QStringList singur = grupuri(unic);
    EXPECT_EQ(singur, (QStringList{"#7 4:0", "MANOMETRU#2.1.1 3:1", "Manometru#2.1.1 3:2", "Şubler#2.1.1 3:1",
                                   "șubler#2.1.1 3:1"}))
        << singur.join(", ").toStdString();
    EXPECT_EQ(grupuri(virgula), singur);
}

// Every done line of a type is counted on its plan row, however the line
// writes the type's name (case, ş/ș, ţ/ț, ă/Ă, wherever that line stands
// among the others), for a department of its own and for one of rows alike,
// its lines told by the name they write or by their instruments. A name
// that truly matches no row is told once, spelled as its first line.
TEST_F(AnnualTest, EveryDoneLineOfATypeIsCountedHoweverItsNameIsWritten) {
    struct Linie {
        const char* denumire;
        const char* poz;
        int luna;
    };
    struct Caz {
        const char* nume;
        std::vector<const char*> randuri;  // the plan's labels, top to bottom
        std::vector<Linie> linii;          // in the order they were saved
        std::vector<const char*> r;        // each row's R counts, "month:count"
        std::vector<const char*> negasite; // the names told "Nu gasesc denumirea"
    };
    const Caz cazuri[] = {
        {"another case first", {"Manometru#2.1.1"},
         {{"MANOMETRU", "2.1.1", 6}, {"Manometru", "2.1.1", 6}, {"Manometru", "2.1.1", 6}}, {"6:3"}, {}},
        {"another case in the middle", {"Manometru#2.1.1"},
         {{"Manometru", "2.1.1", 6}, {"MANOMETRU", "2.1.1", 6}, {"Manometru", "2.1.1", 6}}, {"6:3"}, {}},
        {"another case last", {"Manometru#2.1.1"},
         {{"Manometru", "2.1.1", 6}, {"Manometru", "2.1.1", 6}, {"MANOMETRU", "2.1.1", 6}}, {"6:3"}, {}},
        {"the lookup list renamed since the lines were saved", {"MANOMETRU#2.1.1"},
         {{"Manometru", "2.1.1", 6}, {"Manometru", "2.1.1", 7}}, {"6:1 7:1"}, {}},
        {"comma-below and cedilla letters in either case", {"Şubler ţ#1"},
         {{"Șubler ț", "1", 3}, {"ŞUBLER Ţ", "1", 3}, {"șubler ţ", "1", 4}}, {"3:2 4:1"}, {}},
        {"ă â î in either case", {"Balanță#3", "Mâner înalt#4"},
         {{"BALANȚĂ", "3", 5}, {"balanţă", "3", 5}, {"Balanță", "3", 9}, {"MÂNER ÎNALT", "4", 2}},
         {"5:2 9:1", "2:1"}, {}},
        {"the list position in another case", {"Subler#2.a"}, {{"Subler", "2.A", 1}, {"SUBLER", "2.a", 1}}, {"1:2"}, {}},
        {"an apostrophe", {"Cheie d'aparat#1"}, {{"CHEIE D'APARAT", "1", 1}}, {"1:1"}, {}},
        {"two rows alike: each line its own spelling's row, else the first", {"Manometru#2.1.1", "MANOMETRU#2.1.1"},
         {{"manometru", "2.1.1", 6}, {"Manometru", "2.1.1", 6}, {"MANOMETRU", "2.1.1", 6}, {"Manometru", "2.1.1", 7}},
         {"6:2 7:1", "6:1"}, {}},
        {"a name no row has, in three spellings and two months", {"Manometru#2.1.1"},
         {{"subler", "9", 4}, {"Subler", "9", 5}, {"SUBLER", "9", 4}, {"Manometru", "2.1.1", 1}}, {"1:1"},
         {"subler#9"}},
        {"names alike but for a letter are other names", {"Subler#1", "Manometru#2.1.1"},
         {{"Şubler", "1", 2}, {"Manometru", "2.1.2", 2}, {"Subler", "1", 2}}, {"2:1", ""},
         {"Manometru#2.1.2", "Şubler#1"}},
    };
    struct Departamente {
        const char* nume;
        const char* plan;         // the plan's department row
        const char* peLinii;      // the department as its lines write it
        const char* altul;        // another department's lines, of the same types
        bool cuAparate = false;   // each line with the code of an instrument of the plan's row
    };
    const Departamente variante[] = {
        {"a department of its own, in capitals on its lines", "Secția Ţesătorie", "SECŢIA ȚESĂTORIE", "Productie"},
        {"a department of its own whose name holds an accented capital", "Secție Énergie", "SECȚIE ÉNERGIE",
         "Secție Energie"},
        // (The Kelvin sign and ſ are no k and s: their other case is of
        // another length, and the comparison keeps such letters apart.)
        {"a department of its own whose name holds k, s and the signs of a pattern", "Depozit k&s [1]*?",
         "DEPOZIT K&S [1]*?", "Depozit k&s [1]*x"},
        {"rows alike, the lines named exactly", "Șantier", "Șantier", "Şantier"},
        {"rows alike, the lines told by their instruments", "Șantier", "ȘANTIER", "Şantier", true},
    };
    QMap<QString, Departament> randuri;
    for (const char* d : {"Secția Ţesătorie", "Secție Énergie", "Secție Energie", "Depozit k&s [1]*?", "Depozit k&s [1]*x",
                          "Șantier", "Şantier"})
        randuri[QString::fromUtf8(d)] = Departament{departament(QString::fromUtf8(d)), QString::fromUtf8(d)};
    prgAnual::InitLuni();
    for (const Departamente& v : variante) {
        for (const Caz& c : cazuri) {
            SCOPED_TRACE(std::string(v.nume) + ", " + c.nume);
            db->execute("DELETE FROM TBVM");
            const Departament dep = randuri.value(QString::fromUtf8(v.plan));
            for (const Linie& l : c.linii) {
                QVariant cod;
                if (v.cuAparate)
                    cod = codIntern(aparat({tip(QString::fromUtf8(l.denumire), QString::fromUtf8(l.poz)), dep.cheie, 1,
                                            QDate(2023, 1, 1)}));
                linieBVM(QString::fromUtf8(l.denumire), QString::fromUtf8(l.poz), QDate(2024, l.luna, 10),
                         QString::fromUtf8(v.peLinii), "Admis", cod);
                // Lines of another department and another year: none counts.
                linieBVM(QString::fromUtf8(l.denumire), QString::fromUtf8(l.poz), QDate(2024, l.luna, 11),
                         QString::fromUtf8(v.altul));
                linieBVM(QString::fromUtf8(l.denumire), QString::fromUtf8(l.poz), QDate(2023, l.luna, 10),
                         QString::fromUtf8(v.peLinii), "Admis", cod);
            }
            FlexGrid grid;
            prgAnual::InitTabel(grid, 4, 28);
            Plan p;
            for (const char* e : c.randuri) {
                p.matrice << RandPlan{};
                p.etichete << QString::fromUtf8(e);
            }
            planAnual::AfiseazaPlanificare(grid, p);
            for (const char* n : c.negasite)
                boxes().expect(QStringLiteral("Nu gasesc denumirea '") + QString::fromUtf8(n) + QStringLiteral("'!"));

            planAnual::CompleteazaRealizate(*db, "2024", dep, grid);

            ASSERT_EQ(grid.Rows(), 2 + static_cast<int>(c.randuri.size()));
            for (size_t i = 0; i < c.randuri.size(); ++i) {
                const int r = 2 + static_cast<int>(i);
                QStringList luni;
                int total = 0;
                for (int m = 1; m <= 12; ++m) {
                    const QString v = grid.TextMatrix(r, 2 * m + 1);
                    EXPECT_FALSE(v.isEmpty()) << "row " << i << ", month " << m;
                    if (v.toInt()) luni << QStringLiteral("%1:%2").arg(m).arg(v);
                    total += v.toInt();
                }
                EXPECT_EQ(luni.join(' '), QString::fromUtf8(c.r[i])) << "row " << i;
                EXPECT_EQ(grid.TextMatrix(r, 27), QString::number(total)) << "row " << i;
            }
            EXPECT_EQ(boxes().shown().size(), c.negasite.size());
            EXPECT_TRUE(boxes().unexpected().isEmpty()) << boxes().unexpected().join(" | ").toStdString();
            EXPECT_EQ(boxes().pending(), 0u);
            boxes().clear();
        }
    }
}

// Lines that compare equal to rows alike but that neither their name nor
// their instrument gives to one row are counted for none, and "Realiz" says
// so once: how many, why, and how to find them, for either of the rows.
TEST_F(AnnualDoneTest, LinesLeftToNoDepartmentRowAreToldOnceWithWhyAndWhere) {
    const Departament virgula{departament("Șantier"), "Șantier"};
    const Departament sedila{departament("Şantier"), "Şantier"};
    const auto inDep = [this](qint64 dep) { return codIntern(aparat({1, dep, 1, QDate(2023, 1, 1)})); };
    const QString laVirgula = inDep(virgula.cheie);
    const QString inAmbele = inDep(virgula.cheie);
    db->execute("UPDATE TAparate SET Cod_intern = ? WHERE Nr_crt = ?", {inAmbele, aparat({1, sedila.cheie, 1, {}})});
    // Counted: by the name, by the instrument, and one for the other row.
    linieBVM("Manometru", "2.1.1", QDate(2024, 1, 5), "Șantier");
    linieBVM("Manometru", "2.1.1", QDate(2024, 2, 5), "ȘANTIER", "Admis", laVirgula);
    linieBVM("Manometru", "2.1.1", QDate(2024, 2, 6), "Şantier");
    // Left to none: two without a code (one blank), one whose code is in
    // both rows, one whose code is in neither.
    linieBVM("Manometru", "2.1.1", QDate(2024, 3, 5), "ŞANTIER");
    linieBVM("Manometru", "2.1.2", QDate(2024, 4, 5), "ŞANTIER", "Admis", "");
    linieBVM("Manometru", "2.1.1", QDate(2024, 5, 5), "ŞANTIER", "Admis", inAmbele);
    linieBVM("Manometru", "2.1.1", QDate(2024, 6, 5), "șantier", "Admis", "X-404");
    // Not told: another year, another result.
    linieBVM("Manometru", "2.1.1", QDate(2023, 6, 5), "ŞANTIER");
    linieBVM("Manometru", "2.1.1", QDate(2024, 6, 5), "ŞANTIER", "Respins");
    const auto mesaj = [](const char* randuri) {
        return QStringLiteral("4 linii admise din anul 2024 nu au fost numarate la niciun departament. Departamentul "
                              "scris pe ele ('ŞANTIER', 'șantier') se potriveste cu mai multe departamente din lista (") +
               QString::fromUtf8(randuri) +
               QStringLiteral("), iar aparatul liniei nu arata caruia ii apartine: 2 linii nu au cod intern; 1 linie "
                              "are un cod intern aflat in mai multe dintre aceste departamente; 1 linie are un cod "
                              "intern care nu este al niciunui aparat din aceste departamente. Liniile se gasesc cu "
                              "interogarea buletinelor dupa Departament ('ŞANTIER', 'șantier').");
    };
    struct Caz {
        Departament dep;
        const char* randuri;
        const char* r;  // R of Manometru#2.1.1
    };
    const Caz cazuri[] = {{virgula, "'Șantier', 'Şantier'", "1:1 2:1"}, {sedila, "'Şantier', 'Șantier'", "2:1"}};
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.dep.nume.toStdString());
        boxes().expect(mesaj(c.randuri));
        planAnual::CompleteazaRealizate(*db, "2024", c.dep, grid);
        EXPECT_TRUE(boxes().unexpected().isEmpty()) << boxes().unexpected().join(" | ").toStdString();
        ASSERT_EQ(boxes().shown().size(), 1u);
        EXPECT_EQ(boxes().shown()[0].title, "Atentie...");
        EXPECT_EQ(boxes().shown()[0].icon(), vb::vbExclamation);
        QStringList r;
        for (int m = 1; m <= 12; ++m)
            if (grid.TextMatrix(2, 2 * m + 1) != "0") r << QStringLiteral("%1:%2").arg(m).arg(grid.TextMatrix(2, 2 * m + 1));
        EXPECT_EQ(r.join(' '), QString::fromUtf8(c.r));
        planAnual::LiniiNeatribuite n;
        planAnual::Realizate(*db, "2024", c.dep, &n);
        EXPECT_EQ(n.numar, 4);
        EXPECT_EQ(n.faraCod + n.codComun + n.codStrain, 4);
        boxes().clear();
    }
    // One line alone is told in the singular.
    db->execute("DELETE FROM TBVM WHERE NOT (year(Data) = 2024 AND month(Data) = 3)");
    boxes().expect("1 linie admisa din anul 2024 nu a fost numarata la niciun departament. Departamentul scris pe ea "
                   "('ŞANTIER') se potriveste cu mai multe departamente din lista ('Șantier', 'Şantier'), iar aparatul "
                   "liniei nu arata caruia ii apartine: 1 linie nu are cod intern. Linia se gaseste cu interogarea "
                   "buletinelor dupa Departament ('ŞANTIER').");
    planAnual::CompleteazaRealizate(*db, "2024", virgula, grid);
}

TEST_F(AnnualDoneTest, AShownPlanEmptiesItsRColumnsAndTheHeadingsKeepTheirMerging) {
    grid.setTextMatrix(2, 3, "4");
    Plan p;
    p.matrice = {RandPlan{2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 1}};
    p.etichete = QStringList{"Manometru#2.1.1"};
    planAnual::AfiseazaPlanificare(grid, p);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.TextMatrix(2, 0), "Manometru#2.1.1");
    EXPECT_EQ(grid.TextMatrix(2, 1), "2");
    EXPECT_EQ(grid.TextMatrix(2, 2), "1");
    EXPECT_EQ(grid.TextMatrix(2, 24), "1");
    EXPECT_EQ(grid.TextMatrix(2, 26), "2");
    EXPECT_EQ(grid.TextMatrix(2, 3), "");  // R counted for the rows shown before: emptied until "Realiz"
    EXPECT_TRUE(grid.MergeRow(0));
    EXPECT_TRUE(grid.MergeRow(1));
    EXPECT_FALSE(grid.MergeRow(2));
    EXPECT_FALSE(grid.MergeCol(0));
    // The headings: "Den", "Scad ", the month pairs, "Total".
    EXPECT_EQ(grid.TextMatrix(0, 0), "Den");
    EXPECT_EQ(grid.TextMatrix(0, 1), "Scad ");
    EXPECT_EQ(grid.TextMatrix(0, 2), "Ian ");
    EXPECT_EQ(grid.TextMatrix(0, 3), "Ian ");
    EXPECT_EQ(grid.TextMatrix(0, 24), "Dec ");
    EXPECT_EQ(grid.TextMatrix(0, 26), "Total");
    EXPECT_EQ(grid.TextMatrix(0, 27), "Total");
    EXPECT_EQ(grid.TextMatrix(1, 26), "P");
    EXPECT_EQ(grid.TextMatrix(1, 27), "R");
}
