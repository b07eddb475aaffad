// The annual plan's files: their exact bytes, the round trip, the label
// file's name, damaged files refused whole, and a pair that never mixes two
// saves, whatever stops a save between its two files.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>

#include "fixtures.h"
#include "othercopy.h"
#include "planning/annualfile.h"
#include "platform/runtime/filewriter.h"

using planAnual::Plan;
using planAnual::RandPlan;

namespace {
Plan doiTipuri() {
    Plan p;
    p.matrice = {RandPlan{2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 2, 1},
                 RandPlan{1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 10, 300}};
    p.etichete = QStringList{QStringLiteral("Manometru, tip \"B\"#2.1.1"), QStringLiteral("  Ţeavă#")};
    return p;
}
// Another plan of two rows: other counts, other types.
Plan altPlan() {
    Plan p;
    p.matrice = {RandPlan{4, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 4, 7},
                 RandPlan{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 9}};
    p.etichete = QStringList{QStringLiteral("Şubler#1.2"), QStringLiteral("Balanţă#3")};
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
    // Record 2: the total 10 as 0A 00, the key 300 as 2C 01.
    EXPECT_EQ(plan.mid(26, 4).toHex(), QByteArray("02000100"));
    EXPECT_EQ(plan.mid(56, 4).toHex(), QByteArray("0a002c01"));
    // The labels beside it in plan2005.p, Windows-1250, CR LF, no quotes,
    // then the mark of the plan file they belong to.
    EXPECT_EQ(readFile("plan2005.p"), QByteArray("Manometru, tip \"B\"#2.1.1\r\n  \xDE" "eav\xE3#\r\n") + "[plan " +
                                          QCryptographicHash::hash(plan, QCryptographicHash::Sha1).toHex() + "]\r\n");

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
        {"missing plan", {}, true, "a\r\n", false, "Fisierul nu a fost gasit"},
        {"empty plan", "", false, "a\r\n", false, "Citire dincolo de sfarsitul fisierului"},
        {"cut record", rec.left(45), false, "a\r\n", false, "Lungime de inregistrare gresita"},
        {"missing labels", rec, false, {}, true, "Fisierul nu a fost gasit"},
        {"empty labels", rec, false, "", false, "Citire dincolo de sfarsitul fisierului"},
        {"more labels than rows", rec, false, "a\r\nb\r\nc\r\n", false, "Indice in afara domeniului"},
        // Cut inside its last line: "\xAAub" is the start of "\xAAubler" (Şubler).
        {"labels cut short", rec, false, "Manometru#1\r\n\xAAub", false,
         "Fisierul x.p se termina inainte de sfarsitul ultimului rand (\"\xC5\x9E" "ub\")"},
        {"labels of another plan", rec, false, planAnual::OctetiEtichete(altPlan()), false,
         "Etichetele din fisierul x.p nu sunt ale planificarii din fisierul x.pln"},
        // Numbers no computation gives (the 16-bit -2 is FE FF).
        {"a negative count", rec.left(40) + "\xfe\xff" + rec.mid(42), false, "Unu#1\r\nDoi#2\r\n", false,
         "Fisierul x.pln este deteriorat: randul 2 (Doi#2) are numarul negativ -2 la Mai."},
        {"a total other than the sum of its months", rec.left(26) + "\x03" + rec.mid(27), false, "Unu#1\r\n", false,
         "Fisierul x.pln este deteriorat: randul 1 (Unu#1) are totalul 3, dar lunile lui insumeaza 2."},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.nume);
        QFile::remove(file("x.pln"));
        QFile::remove(file("x.p"));
        if (!c.planLipsa) writeFile("x.pln", c.plan);
        if (!c.eticheteLipsa) writeFile("x.p", c.etichete);
        QString eroare;
        EXPECT_FALSE(planAnual::CitirePlan(file("x.pln"), &eroare).has_value());
        EXPECT_TRUE(eroare.startsWith(QString::fromUtf8(c.motiv))) << eroare.toStdString();
    }
}

// The numbers a computation gives: counts of none or more, a total that is
// the sum of the months or the 16-bit limit where the sum passes it (each
// count stops at the limit it reaches).
TEST_F(AnnualFilesTest, OnlyNumbersAComputationGivesAreAPlan) {
    constexpr int16_t kMax = 32767;
    struct Caz {
        const char* nume;
        RandPlan rand;
        const char* motiv;  // empty: a plan
    };
    const Caz cazuri[] = {
        {"counts and their total", {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 2, 1}, ""},
        {"nothing due in the year's months", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, ""},
        {"months at the limit, the total at the limit", {5, kMax, kMax, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kMax, 1}, ""},
        {"a sum past the limit, the total at it", {5, 20000, 20000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kMax, 1}, ""},
        {"a negative due count", {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1},
         "randul 1 (A#1) are numarul negativ -1 la scadente."},
        {"a negative month", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 1},
         "randul 1 (A#1) are numarul negativ -1 la Dec."},
        {"a total short of its months", {2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
         "randul 1 (A#1) are totalul 1, dar lunile lui insumeaza 2."},
        {"the total at the limit for months short of it", {2, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kMax, 1},
         "randul 1 (A#1) are totalul 32767, dar lunile lui insumeaza 100."},
        {"a total short of the limit for months past it", {2, 20000, 20000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 30000, 1},
         "randul 1 (A#1) are totalul 30000, dar lunile lui insumeaza 40000."},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.nume);
        Plan p;
        p.matrice = {c.rand};
        p.etichete = QStringList{"A#1"};
        EXPECT_EQ(planAnual::NumereGresite(p), QString::fromUtf8(c.motiv));
        // Through the files: refused with the file's name, or read back whole.
        QString eroare;
        ASSERT_TRUE(planAnual::SalvarePlan(file("n.pln"), p, &eroare)) << eroare.toStdString();
        const auto citit = planAnual::CitirePlan(file("n.pln"), &eroare);
        if (*c.motiv) {
            EXPECT_FALSE(citit.has_value());
            EXPECT_EQ(eroare, QStringLiteral("Fisierul n.pln este deteriorat: ") + QString::fromUtf8(c.motiv));
        } else {
            ASSERT_TRUE(citit.has_value()) << eroare.toStdString();
            EXPECT_EQ(citit->matrice, p.matrice);
        }
    }
}

TEST_F(AnnualFilesTest, FewerLabelsThanRowsLeaveTheLastLabelsEmpty) {
    writeFile("x.pln", planAnual::OctetiPlan(doiTipuri()));
    writeFile("x.p", "Unu, doi#1\r\n");  // as an earlier version wrote it: no mark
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
    EXPECT_EQ(eroare.toStdString(), "Planificarea nu a fost salvata: fisierul p.p nu a putut fi scris (este un dosar). Fisierul "
                      "p.pln a ramas neschimbat, fisierul p.p nu a fost creat.");
    EXPECT_EQ(readFile("p.pln"), inainte);
}

// A save stopped between its two files (the program killed, the second
// rename refused) never leaves a pair that loads with another save's labels:
// the load gives the old pair, the new one, or a refusal that says why.
TEST_F(AnnualFilesTest, ASaveStoppedBetweenItsTwoFilesNeverLoadsWithAnotherSavesLabels) {
    const Plan vechi = doiTipuri();
    const Plan nou = altPlan();
    enum class Urmare { Vechi, Nou, Refuzat };
    struct Caz {
        const char* nume;
        bool vechiCuSemn;              // the old pair was written by this version (else by an earlier one)
        std::function<void()> opreste; // in the saving copy, before its save
        bool ucis;
        Urmare urmare;
        const char* mesaj;             // the failed save's message, when it reports one
    };
    const Caz cazuri[] = {
        {"killed before the first rename", false, [] { FileWriter::killAt(FileWriter::Step::Rename, 1); }, true,
         Urmare::Vechi, nullptr},
        {"killed between the renames, old pair of an earlier version", false,
         [] { FileWriter::killAt(FileWriter::Step::Rename, 2); }, true, Urmare::Refuzat, nullptr},
        {"killed between the renames", true, [] { FileWriter::killAt(FileWriter::Step::Rename, 2); }, true,
         Urmare::Refuzat, nullptr},
        {"second rename refused", true, [] { FileWriter::failAt(FileWriter::Step::Rename, EIO, 2); }, false,
         Urmare::Refuzat,
         "Planificarea a fost salvata numai in parte: fisierul de etichete x.p a fost scris, dar fisierul x.pln nu a "
         "putut fi scris (eroare de scriere pe disc) si a ramas cel anterior. Etichetele nu mai sunt ale fisierului "
         "x.pln: salvati din nou planificarea."},
        {"first rename refused", true, [] { FileWriter::failAt(FileWriter::Step::Rename, EIO, 1); }, false,
         Urmare::Vechi,
         "Planificarea nu a fost salvata: fisierul x.p nu a putut fi scris (eroare de scriere pe disc). Fisierul x.pln "
         "a ramas neschimbat, fisierul x.p a ramas neschimbat."},
        {"not stopped", true, [] {}, false, Urmare::Nou, nullptr},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.nume);
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        writeFile("x.pln", planAnual::OctetiPlan(vechi));
        QByteArray etichete = planAnual::OctetiEtichete(vechi);
        if (!c.vechiCuSemn) etichete = etichete.left(etichete.lastIndexOf("[plan "));
        writeFile("x.p", etichete);

        // Another copy of the program saves the new plan over the pair.
        OtherCopy salvare([&](OtherCopy& eu) {
            c.opreste();
            QString eroare;
            const bool salvat = planAnual::SalvarePlan(file("x.pln"), nou, &eroare);
            eu.say(salvat ? QByteArray("salvat") : eroare.toUtf8());
            return 0;
        });
        const QByteArray raspuns = salvare.hear();
        EXPECT_EQ(salvare.wait(), c.ucis ? -SIGKILL : 0);
        if (c.mesaj) {
            EXPECT_EQ(QString::fromUtf8(raspuns), QString::fromUtf8(c.mesaj));
        }

        QString eroare;
        const auto citit = planAnual::CitirePlan(file("x.pln"), &eroare);
        switch (c.urmare) {
        case Urmare::Vechi:
            ASSERT_TRUE(citit) << eroare.toStdString();
            EXPECT_EQ(citit->matrice, vechi.matrice);
            EXPECT_EQ(citit->etichete, vechi.etichete);
            break;
        case Urmare::Nou:
            ASSERT_TRUE(citit) << eroare.toStdString();
            EXPECT_EQ(citit->matrice, nou.matrice);
            EXPECT_EQ(citit->etichete, nou.etichete);
            break;
        case Urmare::Refuzat:
            EXPECT_FALSE(citit);
            EXPECT_TRUE(eroare.startsWith("Etichetele din fisierul x.p nu sunt ale planificarii din fisierul x.pln"))
                << eroare.toStdString();
            break;
        }
        // The next save mends the pair and clears what the stopped one left.
        ASSERT_TRUE(planAnual::SalvarePlan(file("x.pln"), nou, &eroare)) << eroare.toStdString();
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{"x.p", "x.pln"}));
        const auto refacut = planAnual::CitirePlan(file("x.pln"), &eroare);
        ASSERT_TRUE(refacut) << eroare.toStdString();
        EXPECT_EQ(refacut->etichete, nou.etichete);
    }
}
