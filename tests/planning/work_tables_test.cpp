// Two users of one database computing the annual plan and the forecast at
// the same time: each connection has work tables of its own, which the file
// never holds, so neither sees, replaces nor drops the other's.
#include <atomic>
#include <thread>

#include "annual_fixture.h"
#include "planning/annualplan.h"
#include "planning/forecast.h"

namespace {
bool egale(const analizaFin::Sume& a, const analizaFin::Sume& b) {
    return a.incasari == b.incasari && a.cheltuieli == b.cheltuieli;
}
}  // namespace

class WorkTablesTest : public AnnualTest {};

TEST_F(WorkTablesTest, TwoConnectionsComputeThePlanAndTheForecastAtOnce) {
    const std::vector<qint64> dep = registruAmestecat(300, 3);
    const QDate azi(2024, 3, 15);
    const analizaFin::Filtru toate{analizaFin::OptToate, {}, {}};
    const analizaFin::Filtru atelier{analizaFin::OptDepartament, {}, QStringLiteral("Atelier")};
    // What each computes alone.
    planAnual::Plan singurA, singurB;
    ASSERT_TRUE(planAnual::CalculPlan(*db, "2024", dep[0], azi, singurA));
    ASSERT_TRUE(planAnual::CalculPlan(*db, "2025", dep[1], azi, singurB));
    const analizaFin::Sume finA = analizaFin::Analiza(*db, "2024", azi, toate);
    const analizaFin::Sume finB = analizaFin::Analiza(*db, "2025", azi, atelier);
    db.reset();

    // Step by step: the second makes its tables while the first holds its own.
    auto a = dao::Database::open(file("tarv7.mdb"));
    auto b = dao::Database::open(file("tarv7.mdb"));
    planAnual::Plan pa, pb;
    ASSERT_TRUE(planAnual::GenerarePrgAnual(*a, planAnual::kTabelLucru, planAnual::DataStart("2024", azi),
                                            planAnual::DataSfarsit("2024"), dep[0], pa));
    ASSERT_TRUE(planAnual::GenerarePrgAnual(*b, planAnual::kTabelLucru, planAnual::DataStart("2025", azi),
                                            planAnual::DataSfarsit("2025"), dep[1], pb));
    analizaFin::GenerareTFin(*a, analizaFin::kTabelLucru, "2024", azi, toate);
    analizaFin::GenerareTFin(*b, analizaFin::kTabelLucru, "2025", azi, atelier);
    planAnual::CompleteazaPlanificate(*b, "2025", pb);
    planAnual::StergeTabel(*b, planAnual::kTabelLucru);
    // A third copy opening its plan and forecast windows drops nothing of theirs.
    auto c = dao::Database::open(file("tarv7.mdb"));
    planAnual::StergeTabel(*c, planAnual::kTabelLucru);
    analizaFin::StergeTabel(*c, analizaFin::kTabelLucru);
    EXPECT_FALSE(c->tableExists(planAnual::kTabelLucru));
    EXPECT_FALSE(c->tableExists(analizaFin::kTabelLucru));
    planAnual::CompleteazaPlanificate(*a, "2024", pa);
    EXPECT_EQ(pa.matrice, singurA.matrice);
    EXPECT_EQ(pb.matrice, singurB.matrice);
    EXPECT_TRUE(egale(analizaFin::CalculSume(*b, "2025", azi), finB));
    EXPECT_TRUE(egale(analizaFin::CalculSume(*a, "2024", azi), finA));
    a.reset();
    b.reset();

    // At the same time, as two running copies compute.
    std::atomic<int> gresite{0};
    std::atomic<int> erori{0};
    auto copie = [&](const QString& an, qint64 departament, const planAnual::Plan& plan,
                     const analizaFin::Filtru& filtru, const analizaFin::Sume& sume) {
        try {
            auto d = dao::Database::open(file("tarv7.mdb"));
            for (int i = 0; i < 6; ++i) {
                planAnual::Plan p;
                if (!planAnual::CalculPlan(*d, an, departament, azi, p) || p.matrice != plan.matrice) ++gresite;
                if (!egale(analizaFin::Analiza(*d, an, azi, filtru), sume)) ++gresite;
            }
        } catch (const dao::Error&) {
            ++erori;
        }
    };
    std::thread unu(copie, QStringLiteral("2024"), dep[0], std::cref(singurA), std::cref(toate), std::cref(finA));
    std::thread doi(copie, QStringLiteral("2025"), dep[1], std::cref(singurB), std::cref(atelier), std::cref(finB));
    unu.join();
    doi.join();
    EXPECT_EQ(erori, 0);
    EXPECT_EQ(gresite, 0);
}
