// The annual plan's files: their exact bytes, the round trip, the label
// file's name, and damaged files refused whole.
#include <QFile>

#include "fixtures.h"
#include "planning/annualfile.h"

using planAnual::Plan;
using planAnual::RandPlan;

namespace {
Plan doiTipuri() {
    Plan p;
    p.matrice = {RandPlan{2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 2, 1},
                 RandPlan{1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -3, 300}};
    p.etichete = QStringList{QStringLiteral("Manometru, tip \"B\"#2.1.1"), QStringLiteral("  Ţeavă#")};
    return p;
}
}  // namespace

class AnnualFilesTest : public ProgramFolderTest {};

TEST_F(AnnualFilesTest, SavedFilesHoldTheExactRecordsAndLabels) {
    const Plan p = doiTipuri();
    QString eroare;
    ASSERT_TRUE(planAnual::SalvarePlan(file("plan2005.pln"), p, &eroare)) << eroare.toStdString();
    const QByteArray plan = readFile("plan2005.pln");
    ASSERT_EQ(plan.size(), 60);
    // Record 1: due 2, May 1, December 1, total 2, key 1.
    EXPECT_EQ(plan.left(30).toHex(), QByteArray("0200000000000000000001000000000000000000000000000100020001" "00"));
    // Record 2: the total -3 as FD FF, the key 300 as 2C 01.
    EXPECT_EQ(plan.mid(26, 4).toHex(), QByteArray("02000100"));
    EXPECT_EQ(plan.mid(56, 4).toHex(), QByteArray("fdff2c01"));
    // The labels beside it in plan2005.p, Windows-1250, CR LF, no quotes.
    EXPECT_EQ(readFile("plan2005.p"), QByteArray("Manometru, tip \"B\"#2.1.1\r\n  \xDE" "eav\xE3#\r\n"));

    const auto citit = planAnual::CitirePlan(file("plan2005.pln"), &eroare);
    ASSERT_TRUE(citit.has_value()) << eroare.toStdString();
    EXPECT_EQ(citit->matrice, p.matrice);
    EXPECT_EQ(citit->etichete, p.etichete);
    // Saved again, the bytes are the same.
    ASSERT_TRUE(planAnual::SalvarePlan(file("copie.pln"), *citit, &eroare));
    EXPECT_EQ(readFile("copie.pln"), plan);
    EXPECT_EQ(readFile("copie.p"), readFile("plan2005.p"));
}

TEST_F(AnnualFilesTest, TheLabelFileIsThePlanPathWithoutItsLastTwoCharacters) {
    EXPECT_EQ(planAnual::CaleEtichete("/d/plan2005.pln"), "/d/plan2005.p");
    EXPECT_EQ(planAnual::CaleEtichete("/d/plan"), "/d/pl");
    EXPECT_EQ(planAnual::CaleEtichete("/d/abc"), "/d/a");
    // A name too short leaves no file beside the plan: refused.
    EXPECT_EQ(planAnual::CaleEtichete("/d/ab"), "");
    EXPECT_EQ(planAnual::CaleEtichete("/d/a"), "");
    QString eroare;
    EXPECT_FALSE(planAnual::SalvarePlan(file("ab"), doiTipuri(), &eroare));
    EXPECT_FALSE(eroare.isEmpty());
    EXPECT_FALSE(QFile::exists(file("ab")));

    ASSERT_TRUE(planAnual::SalvarePlan(file("plan"), doiTipuri(), &eroare));
    EXPECT_EQ(readFile("plan").size(), 60);
    EXPECT_TRUE(QFile::exists(file("pl")));
}

TEST_F(AnnualFilesTest, DamagedFilesAreRefusedWithTheirReason) {
    const QByteArray rec = planAnual::OctetiPlan(doiTipuri());
    struct Caz {
        const char* nume;
        QByteArray plan;     // empty with planLipsa: no plan file
        bool planLipsa;
        QByteArray etichete;
        bool eticheteLipsa;
        const char* motiv;
    };
    const Caz cazuri[] = {
        {"missing plan", {}, true, "a\r\n", false, "File not found"},
        {"empty plan", "", false, "a\r\n", false, "Input past end of file"},
        {"cut record", rec.left(45), false, "a\r\n", false, "Bad record length"},
        {"missing labels", rec, false, {}, true, "File not found"},
        {"empty labels", rec, false, "", false, "Input past end of file"},
        {"more labels than rows", rec, false, "a\r\nb\r\nc\r\n", false, "Subscript out of range"},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.nume);
        QFile::remove(file("x.pln"));
        QFile::remove(file("x.p"));
        if (!c.planLipsa) writeFile("x.pln", c.plan);
        if (!c.eticheteLipsa) writeFile("x.p", c.etichete);
        QString eroare;
        EXPECT_FALSE(planAnual::CitirePlan(file("x.pln"), &eroare).has_value());
        EXPECT_TRUE(eroare.startsWith(QString::fromLatin1(c.motiv))) << eroare.toStdString();
    }
}

TEST_F(AnnualFilesTest, FewerLabelsThanRowsLeaveTheLastLabelsEmpty) {
    writeFile("x.pln", planAnual::OctetiPlan(doiTipuri()));
    writeFile("x.p", "Unu, doi#1");  // no line end after the last line
    QString eroare;
    const auto p = planAnual::CitirePlan(file("x.pln"), &eroare);
    ASSERT_TRUE(p.has_value()) << eroare.toStdString();
    EXPECT_EQ(p->etichete, (QStringList{"Unu, doi#1", ""}));
    EXPECT_EQ(p->matrice[1][14], 300);
}

TEST_F(AnnualFilesTest, AFailedSaveLeavesTheEarlierFilesWhole) {
    QString eroare;
    ASSERT_TRUE(planAnual::SalvarePlan(file("p.pln"), doiTipuri(), &eroare));
    const QByteArray inainte = readFile("p.pln");
    // The label file cannot be written (a folder stands at its path): the
    // plan file is not replaced either, and the reason is given.
    QFile::remove(file("p.p"));
    ASSERT_TRUE(QDir(folder()).mkdir("p.p"));
    Plan altul;
    altul.matrice = {RandPlan{}};
    altul.etichete = QStringList{"Nou"};
    EXPECT_FALSE(planAnual::SalvarePlan(file("p.pln"), altul, &eroare));
    EXPECT_EQ(eroare, "Fisierul p.p nu a putut fi scris (este un dosar); nu a fost creat niciun fisier");
    EXPECT_EQ(readFile("p.pln"), inainte);
}
