// The annual plan window: its load, the plan computed and shown, "Realiz",
// the plan files through its toolbar, the guards of "Salveaza" and
// "Realiz", its own connection and the bands hidden while it is open.
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFrame>

#include <cerrno>
#include <functional>

#include "annual_fixture.h"
#include "close_during_work.h"
#include "appfixtures.h"
#include "gridgeometry.h"
#include "planning/annualfile.h"
#include "planning/frmanualplanificare.h"
#include "planning/frmfin.h"
#include "platform/printer/printer.h"
#include "platform/printer/printerdevices.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printstate.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/filewriter.h"
#include "register/tabelehooks.h"
#include "shell/bars.h"
#include "shell/dispatcher.h"
#include "shell/documentservices.h"
#include "shell/frmmain.h"
#include "shell/globals.h"
#include "shell/startup.h"
#include "wiring.h"

namespace {
// The last line of a label file the program writes: the mark of its plan file.
QByteArray semnPlan(const QByteArray& plan) {
    return "[plan " + QCryptographicHash::hash(plan, QCryptographicHash::Sha1).toHex() + "]\r\n";
}
}  // namespace

class AnnualWindowTest : public AnnualTest {
protected:
    void SetUp() override {
        AnnualTest::SetUp();
        resetGlobals();
        departament("Atelier O'Brien");  // key 2, listed first
    }
    void TearDown() override {
        if (w && w->isLoaded()) w->Form_Unload();
        w.reset();
        if (imprimanta_) {
            EXPECT_TRUE(PrintDialogs::unexpected().isEmpty());
            PrintDialogs::clearScript();
            Printers::reset();
            resetPrintState();
        }
        resetActiveBar();
        resetGlobals();
        AnnualTest::TearDown();
    }
    frmAnualPlanificare& fereastra() {
        w = std::make_unique<frmAnualPlanificare>();
        w->resize(1200, 700);
        w->Form_Load();
        return *w;
    }
    void alege(const QString& an, const QString& dep) {
        w->cmbAn()->setCurrentIndex(w->cmbAn()->findText(an));
        w->cmbDep()->setCurrentIndex(w->cmbDep()->findText(dep));
        w->cmbDep_Click();
    }
    // A plan file of one type, with its labels, as "Salveaza" writes them.
    void planSalvat(const QString& nume, const planAnual::RandPlan& rand, const QString& eticheta) {
        planAnual::Plan p;
        p.matrice = {rand};
        p.etichete = QStringList{eticheta};
        QString eroare;
        ASSERT_TRUE(planAnual::SalvarePlan(file(nume), p, &eroare)) << eroare.toStdString();
    }
    // The year in the heading of the page "Print" gives now, printed on a
    // recording printer; empty when nothing is printed.
    QString anTiparit() {
        if (!imprimanta_) {
            imprimanta_ = std::make_shared<RecordingPrinter>(QStringLiteral("Recorder"));
            Printers::install({imprimanta_}, 0);
            resetPrintState();
            PrintDialogs::clearScript();
            PrintDialogs::setScripted(true);
        }
        const size_t inainte = imprimanta_->documents().size();
        PrintAnswers::choosePrinter("Recorder");
        PrintAnswers::allPages();
        w->Toolbar1_ButtonClick(8);
        if (imprimanta_->documents().size() == inainte) return {};
        const PrintedPage& pagina = imprimanta_->last().pages.at(0);
        for (int an = 2000; an < 2100; ++an)
            if (pagina.find(QStringLiteral("Program anual de etalonari/verificari/reparatii anul %1").arg(an) +
                            QString(48, ' ') + QStringLiteral("Aprobat DIRECTOR")))
                return QString::number(an);
        return QStringLiteral("(no heading)");
    }
    std::unique_ptr<frmAnualPlanificare> w;
    std::shared_ptr<RecordingPrinter> imprimanta_;
};

TEST_F(AnnualWindowTest, LoadShowsThePreviousYearTheFirstDepartmentAndAnEmptyPlan) {
    db->execute("CREATE TABLE prgAnual (x INTEGER)");  // left by an interrupted run
    frmAnualPlanificare& f = fereastra();
    EXPECT_EQ(f.windowTitle(), "Planificare anuala ");
    EXPECT_EQ(f.cmbAn()->count(), 3);
    EXPECT_EQ(f.cmbAn()->itemText(0), "2023");
    EXPECT_EQ(f.cmbAn()->itemText(2), "2025");
    EXPECT_EQ(f.cmbAn()->currentText(), "2023");
    ASSERT_EQ(f.cmbDep()->count(), 2);
    EXPECT_EQ(f.cmbDep()->currentText(), "Atelier O'Brien");  // by name
    EXPECT_EQ(f.CheieDepartament(), 2);
    EXPECT_FALSE(f.PlanExistent());
    EXPECT_EQ(f.tabel().Rows(), 4);
    EXPECT_EQ(f.tabel().Cols(), 28);
    EXPECT_EQ(f.tabel().ColWidth(0), 3000);
    EXPECT_EQ(f.tabel().ColWidth(5), f.tabel().ColWidth(27));
    EXPECT_FALSE(f.Frame1()->isVisible());
    ASSERT_NE(f.baza(), nullptr);
    EXPECT_FALSE(db->tableExists("prgAnual"));
    for (int i : {3, 4, 6, 7, 8, 10}) EXPECT_NE(f.buton(i), nullptr) << i;
    EXPECT_EQ(f.buton(6)->text(), "Planif");
    EXPECT_EQ(f.buton(6)->toolTip(), "Completeaza Planificate");
}

TEST_F(AnnualWindowTest, SaveAndDoneNeedAPlan) {
    frmAnualPlanificare& f = fereastra();
    boxes().expect("Nu exista informatii care ar putea fi salvate");
    f.Toolbar1_ButtonClick(4);
    boxes().expect("Realizati o planificare sau incarcati un fisier de planificari!");
    f.Toolbar1_ButtonClick(7);
    ASSERT_EQ(boxes().shown().size(), 2u);
    EXPECT_EQ(boxes().shown()[0].title, "Eroare operare");
    EXPECT_EQ(boxes().shown()[1].title, "Eroare operare...");
    EXPECT_EQ(boxes().shown()[1].icon(), vb::vbCritical);
    f.Toolbar1_ButtonClick(5);  // a separator: nothing
}

TEST_F(AnnualWindowTest, APlanIsComputedShownFilledWithDoneCountsSavedAndLoaded) {
    aparat({1, 2, 1, QDate(2023, 5, 10)});
    aparat({1, 2, 1, QDate(2023, 7, 1)});
    aparat({1, 1, 1, QDate(2023, 7, 1)});  // department Productie
    linieBVM("Manometru", "2.1.1", QDate(2024, 5, 20), "Atelier O'Brien");
    frmAnualPlanificare& f = fereastra();
    alege("2024", "Atelier O'Brien");
    f.Toolbar1_ButtonClick(6);
    EXPECT_TRUE(f.PlanExistent());
    FlexGrid& t = f.tabel();
    ASSERT_EQ(t.Rows(), 3);
    EXPECT_EQ(t.TextMatrix(2, 0), "Manometru#2.1.1");
    EXPECT_EQ(t.TextMatrix(2, 1), "2");
    EXPECT_EQ(t.TextMatrix(2, 10), "1");  // May P
    EXPECT_EQ(t.TextMatrix(2, 14), "1");  // July P
    EXPECT_EQ(t.TextMatrix(2, 26), "2");
    EXPECT_EQ(t.TextMatrix(2, 11), "");   // R not filled yet
    EXPECT_FALSE(f.Frame1()->isVisible());
    EXPECT_FALSE(db->tableExists("prgAnual"));

    f.Toolbar1_ButtonClick(7);
    EXPECT_EQ(t.TextMatrix(2, 11), "1");  // May R
    EXPECT_EQ(t.TextMatrix(2, 27), "1");

    fileDialogs().answer(file("plan2024.pln"));
    f.Toolbar1_ButtonClick(4);
    ASSERT_EQ(fileDialogs().shown().size(), 1u);
    EXPECT_EQ(fileDialogs().shown()[0].title, "Salveaza planificarea in fisierul...");
    EXPECT_EQ(fileDialogs().shown()[0].directory, folder());
    EXPECT_EQ(readFile("plan2024.pln").size(), 30);
    EXPECT_EQ(readFile("plan2024.p"), "Manometru#2.1.1\r\n" + semnPlan(readFile("plan2024.pln")));

    // A later computation that finds nothing keeps the plan shown.
    alege("2023", "Productie");
    boxes().expect("Nu exista inregistrari in anul 2023");
    f.Toolbar1_ButtonClick(6);
    EXPECT_EQ(t.TextMatrix(2, 0), "Manometru#2.1.1");
    EXPECT_EQ(f.plan().randuri(), 1);

    // Loaded in a fresh window, the plan shows again, without its R columns.
    f.Iesire();
    EXPECT_FALSE(f.isLoaded());
    frmAnualPlanificare& g = fereastra();
    fileDialogs().answer(file("plan2024.pln"));
    g.Toolbar1_ButtonClick(3);
    EXPECT_TRUE(g.PlanExistent());
    EXPECT_EQ(fileDialogs().shown().back().title, "Incarca planificarea din fisierul...");
    EXPECT_EQ(g.tabel().TextMatrix(2, 0), "Manometru#2.1.1");
    EXPECT_EQ(g.tabel().TextMatrix(2, 26), "2");
    EXPECT_EQ(g.tabel().TextMatrix(2, 11), "");

    // The plan was saved for another department: "Realiz" counts the year and
    // department shown in the lists, without a warning.
    linieBVM("Manometru", "2.1.1", QDate(2025, 8, 2), "Productie");
    linieBVM("Manometru", "2.1.1", QDate(2025, 8, 9), "Productie");
    linieBVM("Manometru", "2.1.1", QDate(2025, 8, 9), "Atelier O'Brien");
    w->cmbAn()->setCurrentIndex(w->cmbAn()->findText("2025"));
    w->cmbDep()->setCurrentIndex(w->cmbDep()->findText("Productie"));
    w->cmbDep_Click();
    g.Toolbar1_ButtonClick(7);
    EXPECT_EQ(g.tabel().TextMatrix(2, 17), "2");  // August R
    EXPECT_EQ(g.tabel().TextMatrix(2, 11), "0");  // May R of 2024 is not this year's
    EXPECT_EQ(g.tabel().TextMatrix(2, 27), "2");
}

// A department without due instruments leaves the plan shown, and the list
// goes back to the department that plan stands under: "Realiz" and the
// printout then belong to it. With no plan shown the list keeps the choice.
TEST_F(AnnualWindowTest, ADepartmentWithNothingDueLeavesThePlanUnderItsOwnDepartment) {
    departament("Șantier");
    aparat({1, 2, 1, QDate(2023, 5, 10)});
    linieBVM("Manometru", "2.1.1", QDate(2024, 5, 20), "Atelier O'Brien");
    linieBVM("Manometru", "2.1.1", QDate(2024, 5, 21), "Productie");
    linieBVM("Manometru", "2.1.1", QDate(2024, 5, 22), "Productie");
    frmAnualPlanificare& f = fereastra();

    alege("2024", "Productie");
    boxes().expect("Nu exista inregistrari in anul 2024");
    f.Toolbar1_ButtonClick(6);
    EXPECT_EQ(f.cmbDep()->currentText(), "Productie");  // no plan shown: the choice stays
    EXPECT_FALSE(f.PlanExistent());

    alege("2024", "Atelier O'Brien");
    f.Toolbar1_ButtonClick(6);
    ASSERT_EQ(f.tabel().TextMatrix(2, 0), "Manometru#2.1.1");
    for (const char* dep : {"Productie", "Șantier"}) {
        SCOPED_TRACE(dep);
        alege("2024", QString::fromUtf8(dep));
        boxes().expect("Nu exista inregistrari in anul 2024");
        f.Toolbar1_ButtonClick(6);
        EXPECT_EQ(f.tabel().TextMatrix(2, 0), "Manometru#2.1.1");
        EXPECT_EQ(f.tabel().TextMatrix(2, 10), "1");
        EXPECT_EQ(f.cmbDep()->currentText(), "Atelier O'Brien");
        EXPECT_EQ(f.CheieDepartament(), 2);
    }
    f.Toolbar1_ButtonClick(7);
    EXPECT_EQ(f.tabel().TextMatrix(2, 11), "1");  // May R: the plan's department's line only
    EXPECT_EQ(f.tabel().TextMatrix(2, 27), "1");
}

// The done counts belong to the rows they were counted on: a new plan or a
// loaded one empties every R cell, so no type shows (or prints) another
// type's count.
TEST_F(AnnualWindowTest, DoneCellsAreEmptiedWhenThePlansRowsChange) {
    const qint64 termo = tip("Termometru", "3.1");
    aparat({1, 2, 1, QDate(2023, 5, 10)});
    aparat({termo, 2, 1, QDate(2023, 7, 1)});
    aparat({termo, 1, 1, QDate(2023, 8, 1)});  // Productie: the thermometer alone
    linieBVM("Manometru", "2.1.1", QDate(2024, 5, 20), "Atelier O'Brien");
    linieBVM("Termometru", "3.1", QDate(2024, 7, 2), "Atelier O'Brien");
    planSalvat("termo.pln", {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, static_cast<int16_t>(termo)},
               "Termometru#3.1");
    struct Caz {
        const char* descriere;
        std::function<void(frmAnualPlanificare&)> schimba;
        const char* mesaj;  // what "Realiz" then says of a counted type with no row
    };
    const Caz cazuri[] = {
        {"Planif for another department", [this](frmAnualPlanificare& f) {
             alege("2024", "Productie");
             f.Toolbar1_ButtonClick(6);
         }, nullptr},
        {"Incarca", [this](frmAnualPlanificare& f) {
             fileDialogs().answer(file("termo.pln"));
             f.Toolbar1_ButtonClick(3);
         }, "Nu gasesc denumirea 'Manometru#2.1.1'!"},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.descriere);
        frmAnualPlanificare& f = fereastra();
        alege("2024", "Atelier O'Brien");
        f.Toolbar1_ButtonClick(6);
        f.Toolbar1_ButtonClick(7);
        FlexGrid& t = f.tabel();
        ASSERT_EQ(t.Rows(), 4);
        ASSERT_EQ(t.TextMatrix(2, 0), "Manometru#2.1.1");
        ASSERT_EQ(t.TextMatrix(2, 11), "1");  // May R
        c.schimba(f);
        ASSERT_EQ(t.Rows(), 3);
        EXPECT_EQ(t.TextMatrix(2, 0), "Termometru#3.1");
        for (int col = 3; col < t.Cols(); col += 2) EXPECT_EQ(t.TextMatrix(2, col), "") << col;
        if (c.mesaj) boxes().expect(QString::fromLatin1(c.mesaj));
        f.Toolbar1_ButtonClick(7);  // counted again for the rows shown
        EXPECT_EQ(t.TextMatrix(2, 11), "0");  // May: the thermometer's, not the pressure gauge's
        f.Iesire();
    }
}

// A type name typed with the comma-below letters (Ș, ț) is written to the
// label file in Windows-1250's cedilla forms; read back, it still finds the
// type's bulletin lines, whichever of the two forms they were stored in.
TEST_F(AnnualWindowTest, ATypeNameWithCommaBelowLettersSurvivesThePlanFile) {
    const QString virgula = QStringLiteral("\u0218ubler \u021B");  // Șubler ț
    const QString sedila = QStringLiteral("\u015Eubler \u0163");   // Şubler ţ
    aparat({tip(virgula, "5"), 2, 1, QDate(2023, 6, 10)});
    struct Caz {
        const char* descriere;
        QString linie;     // the type's name as the bulletin line holds it
        bool dinFisier;    // the plan saved and loaded before "Realiz"
    };
    const Caz cazuri[] = {
        {"computed, line as typed", virgula, false},
        {"computed, older line in cedilla letters", sedila, false},
        {"loaded from its file, line as typed", virgula, true},
        {"loaded from its file, older line in cedilla letters", sedila, true},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.descriere);
        db->execute("DELETE FROM TBVM");
        linieBVM(c.linie, "5", QDate(2024, 6, 12), "Atelier O'Brien");
        frmAnualPlanificare* f = &fereastra();
        alege("2024", "Atelier O'Brien");
        f->Toolbar1_ButtonClick(6);
        ASSERT_EQ(f->tabel().TextMatrix(2, 0), virgula + "#5");
        if (c.dinFisier) {
            fileDialogs().answer(file("subler.pln"));
            f->Toolbar1_ButtonClick(4);
            EXPECT_EQ(fileDialogs().shown().back().defaultSuffix, "pln");
            EXPECT_EQ(readFile("subler.p"), QByteArray("\xAAubler \xFE#5\r\n") + semnPlan(readFile("subler.pln")));
            f->Iesire();
            f = &fereastra();
            alege("2024", "Atelier O'Brien");
            fileDialogs().answer(file("subler.pln"));
            f->Toolbar1_ButtonClick(3);
            ASSERT_EQ(f->tabel().TextMatrix(2, 0), sedila + "#5");
        }
        f->Toolbar1_ButtonClick(7);  // no "Nu gasesc denumirea" box
        EXPECT_EQ(f->tabel().TextMatrix(2, 13), "1");  // June R
        EXPECT_EQ(f->tabel().TextMatrix(2, 27), "1");
        f->Iesire();
    }
}

// The window answers while it computes: a close asked for meanwhile stops
// the computation without a word, keeps the plan shown before, and closes
// the window once the work has unwound.
TEST_F(AnnualWindowTest, ACloseDuringTheComputationStopsItAndClosesTheWindowAfterwards) {
    aparat({1, 2, 1, QDate(2023, 5, 10)});
    aparat({1, 2, 1, QDate(2024, 7, 1)});
    frmAnualPlanificare& f = fereastra();
    f.show();
    alege("2024", "Atelier O'Brien");
    f.Toolbar1_ButtonClick(6);
    ASSERT_TRUE(f.PlanExistent());
    const planAnual::Plan inainte = f.plan();
    const QString eticheta = f.tabel().TextMatrix(2, 0);

    alege("2025", "Atelier O'Brien");
    inchidereLaPrimulPas(f.PB(), &f);
    f.Toolbar1_ButtonClick(6);
    EXPECT_TRUE(boxes().shown().empty());
    EXPECT_TRUE(f.isVisible()) << "closed in the middle of the computation";
    EXPECT_FALSE(f.Frame1()->isVisible());
    EXPECT_EQ(f.plan().matrice, inainte.matrice);
    EXPECT_EQ(f.tabel().TextMatrix(2, 0), eticheta);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.isLoaded());
}

// The plan shown keeps the year and department it was computed for: after a
// "Planif" that finds nothing or fails, a load that fails, or lists merely
// turned elsewhere,
// "Realiz" counts that year's and department's done lines, the printout is
// headed with that year, and both lists show them again.
TEST_F(AnnualWindowTest, TheComputedPlanKeepsItsYearAndDepartmentForRealizAndPrint) {
    aparat({1, 2, 1, QDate(2024, 5, 10)});  // Atelier O'Brien: due in May 2025
    aparat({1, 1, 1, QDate(2022, 6, 1)});   // Productie: nothing due in 2023 or later
    // Depozit: a type whose key the plan cannot hold stops its computation.
    db->execute("INSERT INTO TTipuri (Tip_aparat, Denumire, Poz_Lista) VALUES (40000, 'Mare', '1')");
    aparat({40000, departament("Depozit"), 1, QDate(2023, 7, 1)});
    linieBVM("Manometru", "2.1.1", QDate(2025, 5, 20), "Atelier O'Brien");
    linieBVM("Manometru", "2.1.1", QDate(2024, 12, 3), "Atelier O'Brien");  // another year
    linieBVM("Manometru", "2.1.1", QDate(2025, 7, 1), "Productie");         // another department
    struct Caz {
        const char* descriere;
        std::function<void(frmAnualPlanificare&)> dupaPlan;
        bool refuzat = true;  // a step refused or failed: the lists are back on the plan at once
    };
    const Caz cazuri[] = {
        {"another year and a department with nothing due", [this](frmAnualPlanificare& f) {
             alege("2024", "Productie");
             boxes().expect("Nu exista inregistrari in anul 2024");
             f.Toolbar1_ButtonClick(6);
         }},
        {"another year of the same department, nothing due", [this](frmAnualPlanificare& f) {
             alege("2023", "Atelier O'Brien");
             boxes().expect("Nu exista inregistrari in anul 2023");
             f.Toolbar1_ButtonClick(6);
         }},
        {"a computation that fails", [this](frmAnualPlanificare& f) {
             alege("2024", "Depozit");
             boxes().expectContaining("Depasire de capacitate (Tip_aparat 40000)");
             f.Toolbar1_ButtonClick(6);
         }},
        {"a plan file that cannot be read", [this](frmAnualPlanificare& f) {
             alege("2024", "Productie");
             writeFile("rupt.pln", QByteArray(45, '\1'));
             writeFile("rupt.p", "A#1\r\n");
             fileDialogs().answer(file("rupt.pln"));
             boxes().expectContaining("Eroare : Lungime de inregistrare gresita");
             f.Toolbar1_ButtonClick(3);
         }},
        {"the lists turned elsewhere", [this](frmAnualPlanificare&) { alege("2024", "Productie"); }, false},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.descriere);
        frmAnualPlanificare& f = fereastra();
        alege("2025", "Atelier O'Brien");
        f.Toolbar1_ButtonClick(6);
        ASSERT_TRUE(f.PlanExistent());
        c.dupaPlan(f);
        FlexGrid& t = f.tabel();
        ASSERT_EQ(t.Rows(), 3);
        EXPECT_EQ(t.TextMatrix(2, 10), "1");  // May P of 2025
        if (c.refuzat) {
            EXPECT_EQ(f.cmbAn()->currentText(), "2025");
            EXPECT_EQ(f.cmbDep()->currentText(), "Atelier O'Brien");
            EXPECT_EQ(f.CheieDepartament(), 2);
        }

        f.Toolbar1_ButtonClick(7);
        EXPECT_EQ(f.cmbAn()->currentText(), "2025");
        EXPECT_EQ(f.cmbDep()->currentText(), "Atelier O'Brien");
        for (int m = 1; m <= 12; ++m) EXPECT_EQ(t.TextMatrix(2, 2 * m + 1), m == 5 ? "1" : "0") << "month " << m;
        EXPECT_EQ(t.TextMatrix(2, 27), "1");

        alege("2024", "Productie");
        EXPECT_EQ(anTiparit(), "2025");
        EXPECT_EQ(f.cmbAn()->currentText(), "2025");
        EXPECT_EQ(f.cmbDep()->currentText(), "Atelier O'Brien");
        EXPECT_EQ(f.CheieDepartament(), 2);
        f.Iesire();
    }
}

// A plan file holds neither year nor department: "Realiz" counts those the
// lists show, and the plan then stands under them: a later print is headed
// with that year, and a "Planif" that finds nothing puts the lists back on
// them. Before any "Realiz", and with no plan at all, the printout takes the
// year the list shows.
TEST_F(AnnualWindowTest, ALoadedPlanStandsUnderTheYearAndDepartmentItWasRealisedFor) {
    planSalvat("plan.pln", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1}, "Manometru#2.1.1");
    linieBVM("Manometru", "2.1.1", QDate(2025, 5, 20), "Atelier O'Brien");
    linieBVM("Manometru", "2.1.1", QDate(2024, 6, 3), "Atelier O'Brien");
    linieBVM("Manometru", "2.1.1", QDate(2025, 7, 1), "Productie");
    frmAnualPlanificare& f = fereastra();
    alege("2024", "Atelier O'Brien");
    EXPECT_EQ(anTiparit(), "2024");  // no plan: the list's year

    fileDialogs().answer(file("plan.pln"));
    f.Toolbar1_ButtonClick(3);  // loaded under 2024
    ASSERT_TRUE(f.PlanExistent());
    alege("2025", "Atelier O'Brien");
    EXPECT_EQ(anTiparit(), "2025");  // nothing counted yet: the list's year
    EXPECT_EQ(f.cmbAn()->currentText(), "2025");

    f.Toolbar1_ButtonClick(7);
    FlexGrid& t = f.tabel();
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(t.TextMatrix(2, 2 * m + 1), m == 5 ? "1" : "0") << "month " << m;
    alege("2024", "Productie");
    EXPECT_EQ(anTiparit(), "2025");  // the year of the done counts shown
    EXPECT_EQ(f.cmbAn()->currentText(), "2025");
    EXPECT_EQ(f.cmbDep()->currentText(), "Atelier O'Brien");

    alege("2024", "Productie");
    boxes().expect("Nu exista inregistrari in anul 2024");
    f.Toolbar1_ButtonClick(6);
    EXPECT_EQ(f.cmbAn()->currentText(), "2025");
    EXPECT_EQ(f.cmbDep()->currentText(), "Atelier O'Brien");

    // Realised again for what the lists show now: the plan follows.
    alege("2025", "Productie");
    f.Toolbar1_ButtonClick(7);
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(t.TextMatrix(2, 2 * m + 1), m == 7 ? "1" : "0") << "month " << m;
    alege("2023", "Atelier O'Brien");
    EXPECT_EQ(anTiparit(), "2025");
    EXPECT_EQ(f.cmbDep()->currentText(), "Productie");
}

// Two department rows whose names differ only by Ş/Ș (a file made before
// the editor refused look-alike names): each plan comes from its own row,
// and its "Realiz" counts its own row's done lines and no other's.
TEST_F(AnnualWindowTest, LookAlikeDepartmentsEachRealiseTheirOwnDoneLines) {
    const qint64 virgula = departament("Șantier");
    const qint64 sedila = departament("Şantier");
    const qint64 termo = tip("Termometru", "3.1");
    const QString manometruVirgula = codIntern(aparat({1, virgula, 1, QDate(2023, 5, 10)}));
    aparat({1, sedila, 1, QDate(2023, 7, 10)});
    aparat({termo, sedila, 1, QDate(2023, 7, 12)});
    linieBVM("Manometru", "2.1.1", QDate(2024, 5, 20), "Șantier");
    linieBVM("Manometru", "2.1.1", QDate(2024, 7, 20), "Şantier");
    linieBVM("Termometru", "3.1", QDate(2024, 7, 21), "Şantier");
    // Named as neither row: its instrument's row.
    linieBVM("Manometru", "2.1.1", QDate(2024, 9, 2), "ȘANTIER", "Admis", manometruVirgula);
    struct Caz {
        const char* departament;
        const char* eticheta[2];
        const char* r[2];  // each row's R counts, "month:count"
    };
    const Caz cazuri[] = {
        {"Șantier", {"Manometru#2.1.1", nullptr}, {"5:1 9:1", nullptr}},
        {"Şantier", {"Manometru#2.1.1", "Termometru#3.1"}, {"7:1", "7:1"}},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.departament);
        frmAnualPlanificare& f = fereastra();
        alege("2024", QString::fromUtf8(c.departament));
        f.Toolbar1_ButtonClick(6);
        f.Toolbar1_ButtonClick(7);  // no "Nu gasesc denumirea" box
        FlexGrid& t = f.tabel();
        const int n = c.eticheta[1] ? 2 : 1;
        ASSERT_EQ(t.Rows(), 2 + n);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(t.TextMatrix(2 + i, 0), c.eticheta[i]);
            QStringList r;
            int total = 0;
            for (int m = 1; m <= 12; ++m)
                if (const int v = t.TextMatrix(2 + i, 2 * m + 1).toInt()) {
                    r << QStringLiteral("%1:%2").arg(m).arg(v);
                    total += v;
                }
            EXPECT_EQ(r.join(' '), c.r[i]);
            EXPECT_EQ(t.TextMatrix(2 + i, 27), QString::number(total));
        }
        f.Iesire();
    }
}

// Lines saved under a type's name, then the name's case corrected in the
// lookup list: the plan's row carries the new name, and "Realiz" still
// counts every line, in every month, without a "Nu gasesc denumirea" box.
TEST_F(AnnualWindowTest, ATypeRenamedInItsListAfterItsLinesWereSavedKeepsItsDoneCounts) {
    for (int m = 1; m <= 12; ++m) aparat({1, 2, 1, QDate(2023, m, 10)});
    for (int m = 1; m <= 12; ++m) {
        linieBVM("Manometru", "2.1.1", QDate(2024, m, 3), "Atelier O'Brien");
        if (m % 3 == 0) linieBVM("MANOMETRU", "2.1.1", QDate(2024, m, 4), "ATELIER O'BRIEN");
    }
    db->execute("UPDATE TTipuri SET Denumire = 'MANOMETRU' WHERE Tip_aparat = 1");
    frmAnualPlanificare& f = fereastra();
    alege("2024", "Atelier O'Brien");
    f.Toolbar1_ButtonClick(6);
    FlexGrid& t = f.tabel();
    ASSERT_EQ(t.Rows(), 3);
    ASSERT_EQ(t.TextMatrix(2, 0), "MANOMETRU#2.1.1");
    f.Toolbar1_ButtonClick(7);
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(t.TextMatrix(2, 2 * m + 1), m % 3 == 0 ? "2" : "1") << "month " << m;
    EXPECT_EQ(t.TextMatrix(2, 27), "16");
    EXPECT_TRUE(boxes().shown().empty());
}

// A plan file whose numbers no computation gives is refused like any other
// damaged file, naming it; the plan shown, its done counts and its year and
// department stay.
TEST_F(AnnualWindowTest, APlanFileWhoseNumbersCannotBeAPlanIsRefusedAndThePlanShownStays) {
    aparat({1, 2, 1, QDate(2023, 5, 10)});
    linieBVM("Manometru", "2.1.1", QDate(2024, 5, 20), "Atelier O'Brien");
    struct Caz {
        const char* descriere;
        planAnual::RandPlan rand;
        const char* mesaj;
    };
    const Caz cazuri[] = {
        {"a negative count", {1, 0, 0, -4, 0, 0, 0, 0, 0, 0, 0, 0, 0, -4, 1},
         "Eroare : Fisierul rau.pln este deteriorat: randul 1 (Termometru#3.1) are numarul negativ -4 la Mar."},
        {"a total other than the sum", {1, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 1},
         "Eroare : Fisierul rau.pln este deteriorat: randul 1 (Termometru#3.1) are totalul 5, dar lunile lui "
         "insumeaza 4."},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.descriere);
        planAnual::Plan p;
        p.matrice = {c.rand};
        p.etichete = QStringList{"Termometru#3.1"};
        writeFile("rau.pln", planAnual::OctetiPlan(p));
        writeFile("rau.p", planAnual::OctetiEtichete(p));
        frmAnualPlanificare& f = fereastra();
        alege("2024", "Atelier O'Brien");
        f.Toolbar1_ButtonClick(6);
        f.Toolbar1_ButtonClick(7);
        const planAnual::Plan inainte = f.plan();
        alege("2025", "Productie");
        fileDialogs().answer(file("rau.pln"));
        boxes().expect(QString::fromUtf8(c.mesaj));
        f.Toolbar1_ButtonClick(3);
        EXPECT_EQ(boxes().shown().back().title, "Eroare program...");
        EXPECT_TRUE(f.PlanExistent());
        EXPECT_EQ(f.plan().matrice, inainte.matrice);
        EXPECT_EQ(f.tabel().TextMatrix(2, 0), "Manometru#2.1.1");
        EXPECT_EQ(f.tabel().TextMatrix(2, 11), "1");  // May R
        EXPECT_EQ(f.cmbAn()->currentText(), "2024");
        EXPECT_EQ(f.cmbDep()->currentText(), "Atelier O'Brien");
        f.Iesire();
    }
}

// The same window closed and opened again starts as at its first load: the
// heading rows and two empty data rows, no plan present.
TEST_F(AnnualWindowTest, ReopenedTheWindowStartsWithAnEmptyPlanGrid) {
    aparat({1, 2, 1, QDate(2023, 5, 10)});
    aparat({tip("Balanta", "3.3"), 2, 1, QDate(2023, 7, 1)});
    aparat({tip("Subler", "4"), 2, 1, QDate(2023, 8, 1)});
    frmAnualPlanificare& f = fereastra();
    alege("2024", "Atelier O'Brien");
    f.Toolbar1_ButtonClick(6);
    f.Toolbar1_ButtonClick(7);
    ASSERT_EQ(f.tabel().Rows(), 5);
    f.Iesire();
    f.Form_Load();
    FlexGrid& t = f.tabel();
    ASSERT_EQ(t.Rows(), 4);
    EXPECT_EQ(t.TextMatrix(0, 0), "Den");
    EXPECT_EQ(t.TextMatrix(1, 2), "P");
    for (int r = 2; r < 4; ++r)
        for (int c = 0; c < t.Cols(); ++c) EXPECT_EQ(t.TextMatrix(r, c), "") << r << "," << c;
    EXPECT_FALSE(f.PlanExistent());
    EXPECT_EQ(f.cmbAn()->currentText(), "2023");
}

TEST_F(AnnualWindowTest, ACancelledOrDamagedLoadChangesNothing) {
    frmAnualPlanificare& f = fereastra();
    fileDialogs().cancel();
    f.Toolbar1_ButtonClick(3);
    EXPECT_FALSE(f.PlanExistent());

    writeFile("rupt.pln", QByteArray(45, '\1'));
    writeFile("rupt.p", "A#1\r\n");
    fileDialogs().answer(file("rupt.pln"));
    boxes().expectContaining("Eroare : Lungime de inregistrare gresita");
    f.Toolbar1_ButtonClick(3);
    EXPECT_FALSE(f.PlanExistent());
    EXPECT_EQ(f.tabel().Rows(), 4);
    EXPECT_EQ(f.plan().randuri(), 0);
    EXPECT_EQ(boxes().shown().back().title, "Eroare program...");
}

TEST_F(AnnualWindowTest, TheWindowHoldsItsConnectionAndHidesTheBandsWhileOpen) {
    QFile::remove(file("tarvex.tb2"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARVEX_SOURCE_DIR "/app/shell/tarvex.tb2"), file("tarvex.tb2")));
    resetActiveBar();
    ASSERT_TRUE(Bara::IncarcareBara());
    Bara::AranjareBenzi();
    frmAnualPlanificare& f = fereastra();
    for (const char* b : {"Tool", "Selectie", "Meniu"}) EXPECT_FALSE(Bara::Banda(b)->visible()) << b;
    EXPECT_NE(f.baza(), nullptr);
    f.Show(nullptr);
    f.Toolbar1_ButtonClick(10);
    EXPECT_FALSE(f.isLoaded());
    EXPECT_EQ(f.baza(), nullptr);
    for (const char* b : {"Tool", "Selectie", "Meniu"}) EXPECT_TRUE(Bara::Banda(b)->visible()) << b;
}

TEST_F(AnnualWindowTest, ADatabaseThatCannotBeOpenedIsReportedAndTheWindowStaysUsable) {
    db.reset();
    QFile::remove(file("tarv7.mdb"));
    boxes().expectContaining("Eroare : ");
    frmAnualPlanificare& f = fereastra();
    EXPECT_EQ(f.cmbDep()->count(), 0);
    EXPECT_EQ(f.baza(), nullptr);
    boxes().expectContaining("Eroare : ");
    f.Toolbar1_ButtonClick(6);
    EXPECT_FALSE(f.PlanExistent());
}

TEST_F(AnnualWindowTest, TheCommandsOpenTheAnnualPlanAndTheForecastThroughTheWiring) {
    const StartupHooks hooks = startupHooks();
    const DocumentServices services = documentServices();
    const TabeleHooks tabele = tabeleHooks();
    wireTarvex();

    Bara::Comanda(1008);
    frmAnualPlanificare* a = frmAnualPlanificare::current();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isLoaded());
    EXPECT_TRUE(a->isVisible());
    EXPECT_NE(a->baza(), nullptr);
    a->Toolbar1_ButtonClick(10);
    EXPECT_FALSE(a->isLoaded());

    Bara::Comanda(996);
    frmFin* f = frmFin::current();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isLoaded());
    EXPECT_TRUE(f->isVisible());
    f->Toolbar1_ButtonClick(5);
    EXPECT_FALSE(f->isLoaded());
    delete a;
    delete f;

    startupHooks() = hooks;
    documentServices() = services;
    tabeleHooks() = tabele;
}

// In the frame at the common screen sizes the whole year shows: every month
// pair and both totals end inside the grid's view, the labels keep their
// 3000 twips and the month columns share the rest equally.
TEST_F(AnnualWindowTest, TheWholeYearAndBothTotalsShowInTheFrameAtCommonScreenSizes) {
    for (int i = 0; i < 30; ++i) aparat({1, 2, 1, QDate(2023, 1 + i % 12, 10)});
    const QString poze = qEnvironmentVariable("TARVEX_SCREENSHOTS");
    for (const QSize ecran : {QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(ecran.width());
        frmMain m;
        m.resize(ecran);
        ASSERT_NO_FATAL_FAILURE(incarcareBaraLivrata(file(QStringLiteral("tarvex.tb2"))));
        m.show();
        w = std::make_unique<frmAnualPlanificare>();
        w->Show(m.mdiArea());
        alege("2024", "Atelier O'Brien");
        w->Toolbar1_ButtonClick(6);
        w->Toolbar1_ButtonClick(7);
        QCoreApplication::processEvents();
        FlexGrid& t = w->tabel();
        ASSERT_EQ(t.Cols(), 28);
        EXPECT_EQ(t.ColWidth(0), 3000);
        for (int c = 3; c < 28; ++c) EXPECT_EQ(t.ColWidth(c), t.ColWidth(2)) << c;
        // The due counts' column, titled alone, shows its title and counts whole.
        QString why;
        EXPECT_TRUE(columnShowsEveryTextWhole(t, 1, &why)) << why.toStdString();
        const int vedere = t.viewport()->width();
        EXPECT_LE(t.columnViewportPosition(27) + t.columnWidth(27), vedere);
        // The grid stays inside the window.
        EXPECT_TRUE(w->rect().contains(t.geometry()));
        // Numbers of four digits read whole in a month's column.
        EXPECT_GE(t.ColWidth(27) / FlexGrid::twipsPerPixel(), t.fontMetrics().horizontalAdvance(QStringLiteral("0000")));
        if (!poze.isEmpty()) m.grab().save(poze + QStringLiteral("/plan-anual-%1x%2.png").arg(ecran.width()).arg(ecran.height()));
        w->Form_Unload();
        w.reset();
        resetActiveBar();
    }
}

TEST_F(AnnualWindowTest, OnAFullDiskThePlanAndItsLabelsStayAsTheyWere) {
    planSalvat("nou.pln", {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 2, 1}, "Manometru#2.1.1");
    frmAnualPlanificare& f = fereastra();
    fileDialogs().answer(file("nou.pln"));
    f.Toolbar1_ButtonClick(3);
    ASSERT_TRUE(f.PlanExistent());

    writeFile("vechi.pln", QByteArray(60, '\x07'));
    writeFile("vechi.p", "Termometru#1\r\nBalanta#2\r\n");
    // The plan cannot be written after its labels were: neither file changes.
    FileWriter::failAt(FileWriter::Step::Write, ENOSPC, 2);
    fileDialogs().answer(file("vechi.pln"));
    boxes().expect("Eroare : Planificarea nu a fost salvata: fisierul vechi.pln nu a putut fi scris (discul este "
                   "plin). Fisierul vechi.pln a ramas neschimbat, fisierul vechi.p a ramas neschimbat.");
    f.Toolbar1_ButtonClick(4);
    EXPECT_EQ(boxes().shown().back().title, "Eroare program...");
    EXPECT_EQ(readFile("vechi.pln"), QByteArray(60, '\x07'));
    EXPECT_EQ(readFile("vechi.p"), "Termometru#1\r\nBalanta#2\r\n");
}
