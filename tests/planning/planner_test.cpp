// The planner inside the register window, wired as the program wires it:
// the calendar drawn from tScheduler, the day list, manual planning and
// deletion through the command slots, automatic planning over the rows the
// register grid shows, and the automatic fill at start-up.
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QMdiArea>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>

#include "appfixtures.h"
#include "close_during_work.h"
#include "fixtures.h"
#include "planning/planner.h"
#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "register/frmtabele.h"
#include "register/registerlink.h"
#include "register/tabelehooks.h"
#include "shell/bars.h"
#include "shell/dispatcher.h"
#include "shell/documentservices.h"
#include "shell/frmmain.h"
#include "shell/globals.h"
#include "shell/module1.h"
#include "shell/startup.h"
#include "wiring.h"

namespace {

const QString kNimic = QStringLiteral("Nu aveti nimic planificat in aceasta zi!");
const QString kStergere =
    QStringLiteral("Nu se pot sterge toate actiunile planificate intr-o zi!\r\n"
                   "Efectuati dublu click pe ziua dorita, dupa care se poate sterge actiunea dorita!");
const QString kFaraZile =
    QStringLiteral("Nu exista zile disponibile!\r\nSetati cel putin o zi disponibila (meniul Actiuni-Optiuni).");

struct Intrare {
    QString data, cod, aparat, incadrare, dep, expira;
    bool operator==(const Intrare&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Intrare& i) {
    return os << "{" << i.data.toStdString() << " " << i.cod.toStdString() << " " << i.aparat.toStdString() << " "
              << i.incadrare.toStdString() << " " << i.dep.toStdString() << " " << i.expira.toStdString() << "}";
}

class PlannerTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        resetGlobals();
        OrderBy = QStringLiteral(" order by [");
        Module1::InitializarePozitiiColoane();
        Module1::InitializareTabele();
        savedStartup_ = startupHooks();
        savedServices_ = documentServices();
        savedTabele_ = tabeleHooks();
        wireTarvex();
        // Every weekday allowed unless a test says otherwise.
        for (int i = 1; i <= 7; ++i) Setari.ZileLucru[static_cast<size_t>(i)] = -1;
        copyShippedDatabase();
        auto d = db();
        d->execute("INSERT INTO [TInterval verificare] (Denumire, [Numar luni]) VALUES ('6 luni', 6)");  // 2
        d->execute("INSERT INTO TDepartamente (Denumire) VALUES ('Calitate')");                         // 2
        d->execute("INSERT INTO TUtilizatori (Denumire) VALUES ('Laborator')");                          // 2
        // The shipped instrument 1: M-0001, due 15 January 2025 (a Wednesday), yearly.
        aparat("T-0002", 2, 2, 2, QDate(2024, 3, 16));   // a Saturday, half-yearly
        aparat("T-0003", 1, 1, 1, QDate(2024, 3, 1));    // overdue
        aparat("T-0004", 1, 1, 1, QDate());              // no date
    }
    void TearDown() override {
        window.reset();
        startupHooks() = savedStartup_;
        documentServices() = savedServices_;
        tabeleHooks() = savedTabele_;
        planerHooks() = PlanerHooks{};
        registerLink() = RegisterLink{};
        resetActiveBar();
        resetGlobals();
        ProgramFolderTest::TearDown();
    }

    std::unique_ptr<dao::Database> db() { return dao::Database::open(file("tarv7.mdb")); }
    void aparat(const QString& serie, qint64 interval, qint64 dep, qint64 utilizator, const QDate& urmatoarea) {
        db()->execute("INSERT INTO TAparate (Tip_aparat, Cod_intern, Domeniu, Incadrare_aparat, Departament, "
                      "Utilizator, Interval_verificare_etalonare, Urmatoarea_verificare, Stare_aparat, "
                      "Verificat_extern, Aparat_etalon) VALUES (1, ?, '0-1 bar', 1, ?, ?, ?, ?, 1, 1, 2)",
                      {serie, dep, utilizator, interval, urmatoarea.isValid() ? QVariant(urmatoarea) : QVariant()});
    }
    void plan(const QDate& zi, const QString& cod, const QDate& expira = QDate()) {
        db()->execute("INSERT INTO tScheduler (Data, Cod, Aparat, Incadrare, Dep, Expira) VALUES (?, ?, 'A', 'L', 'D/U', ?)",
                      {zi, cod, expira.isValid() ? QVariant(expira) : QVariant()});
    }
    std::vector<Intrare> intrari() {
        std::vector<Intrare> out;
        auto rs = db()->openRecordset("SELECT * FROM tScheduler ORDER BY Data, Cod COLLATE TARVEX");
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            auto zi = [&rs](const char* f) {
                const QVariant v = rs->field(QString::fromLatin1(f)).value();
                return v.isNull() ? QString() : v.toDate().toString(Qt::ISODate);
            };
            out.push_back({zi("Data"), rs->field("Cod").text(), rs->field("Aparat").text(),
                           rs->field("Incadrare").text(), rs->field("Dep").text(), zi("Expira")});
        }
        return out;
    }
    int numar() { return db()->scalar("SELECT COUNT(*) FROM tScheduler").toInt(); }
    // Start-up runs without the command bar, the splash and the summary.
    static void startUpWithoutTheBar() {
        StartupHooks& h = startupHooks();
        h.loadCommandBar = [] {};
        h.showSplashAndSummary = [] {};
        h.presetDateRange = [] {};
        h.fillCommandBarTools = [] {};
        h.arrangeBands = [] {};
    }

    // The register window loaded, its planner shown.
    Planificator& deschide() {
        window = std::make_unique<frmTabele>();
        window->resize(1000, 700);
        EXPECT_TRUE(window->Load());
        window->PlanerVisible(true);
        return Planificator::pentru(*window);
    }
    Planificator& p() { return Planificator::pentru(*window); }
    FlexGrid& cal() { return *p().tabScheduler(); }
    void click(int zi, int luna) {
        cal().setRow(zi);
        cal().setCol(luna);
        p().tabScheduler_Click();
    }
    void dublu(int zi, int luna) {
        click(zi, luna);
        p().tabScheduler_DblClick();
    }
    // Selects the register row of an instrument serial.
    void instrument(const QString& serie) {
        FlexGrid& t = window->Tabel();
        for (int r = 1; r < t.Rows(); ++r) {
            if (t.TextMatrix(r, 2) == serie) {
                t.setRow(r);
                return;
            }
        }
        FAIL() << "no row for " << serie.toStdString();
    }
    // Chooses the day list's item of a code.
    void alege(const QString& cod) {
        QTreeWidget* l = p().PlanerList();
        for (int i = 0; i < l->topLevelItemCount(); ++i) {
            if (l->topLevelItem(i)->text(1) == cod) {
                l->setCurrentItem(l->topLevelItem(i));
                p().PlanerList_Click();
                return;
            }
        }
        FAIL() << "no item for " << cod.toStdString();
    }
    QString culoare(int zi, int luna) {
        const QColor c = cal().cellBackColor(zi, luna);
        if (c == QColor(0xFF, 0xFF, 0xFF)) return QStringLiteral("alb");
        if (c == QColor(0xFF, 0, 0)) return QStringLiteral("rosu");
        if (c == QColor(0, 0xFF, 0)) return QStringLiteral("verde");
        return c.name();
    }
    FrmTabeleSlots& comenzi() { return documentServices().frmTabele; }

    std::unique_ptr<frmTabele> window;
    StartupHooks savedStartup_;
    DocumentServices savedServices_;
    TabeleHooks savedTabele_;
};

}  // namespace

TEST_F(PlannerTest, CalendarDrawnFromTheTableForEachYear) {
    plan(QDate(2024, 3, 20), "A");
    plan(QDate(2024, 3, 20), "A");
    plan(QDate(2024, 3, 1), "B");   // past, still green
    plan(QDate(2025, 2, 10), "C");  // next year
    QStringList dataPlan;
    planerHooks().dataPlan = [&dataPlan](const QString& c) { dataPlan << c; };

    window = std::make_unique<frmTabele>();
    ASSERT_TRUE(window->Load());
    EXPECT_FALSE(window->PlanerAfisat()) << "the calendar starts hidden";
    EXPECT_TRUE(p().conectat()) << "the planner holds its connection from the load";
    window->PlanerVisible(true);
    EXPECT_TRUE(window->PlanerAfisat());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Planificator lucrari"));

    ASSERT_EQ(cal().Rows(), 32);
    ASSERT_EQ(cal().Cols(), 13);
    EXPECT_EQ(cal().TextMatrix(0, 0), QStringLiteral("Zile/luni"));
    EXPECT_EQ(cal().TextMatrix(0, 1), QStringLiteral("**Ian**"));
    EXPECT_EQ(cal().TextMatrix(0, 12), QStringLiteral("**Dec**"));
    EXPECT_EQ(cal().TextMatrix(1, 0), QStringLiteral("1"));
    EXPECT_EQ(cal().TextMatrix(31, 0), QStringLiteral("31"));
    QComboBox* an = p().cmbSchAn();
    ASSERT_EQ(an->count(), 2);
    EXPECT_EQ(an->itemText(0), QStringLiteral("2024"));
    EXPECT_EQ(an->itemText(1), QStringLiteral("2025"));
    EXPECT_EQ(an->currentIndex(), 0);

    EXPECT_EQ(culoare(20, 3), QStringLiteral("verde"));
    EXPECT_EQ(cal().TextMatrix(20, 3), QStringLiteral("2"));
    EXPECT_EQ(culoare(1, 3), QStringLiteral("verde"));
    EXPECT_EQ(cal().TextMatrix(1, 3), QStringLiteral("1"));
    EXPECT_EQ(culoare(15, 3), QStringLiteral("alb"));
    EXPECT_EQ(culoare(14, 3), QStringLiteral("rosu"));
    EXPECT_EQ(culoare(31, 4), QStringLiteral("rosu"));
    EXPECT_EQ(culoare(10, 2), QStringLiteral("rosu"));
    EXPECT_EQ(cal().TextMatrix(10, 2), QString());

    // Next year: 29 February does not exist, the February row shows.
    an->setCurrentIndex(1);
    p().cmbSchAn_Click();
    EXPECT_EQ(culoare(10, 2), QStringLiteral("verde"));
    EXPECT_EQ(cal().TextMatrix(10, 2), QStringLiteral("1"));
    EXPECT_EQ(culoare(20, 3), QStringLiteral("alb"));
    EXPECT_EQ(cal().TextMatrix(20, 3), QString());
    EXPECT_EQ(culoare(29, 2), QStringLiteral("rosu"));

    // Clicks: a valid day, a day the month lacks (the chosen date stays), a past day.
    an->setCurrentIndex(0);
    p().cmbSchAn_Click();
    click(20, 3);
    EXPECT_EQ(p().DataSelectata(), QStringLiteral("20.03.2024"));
    EXPECT_EQ(p().dataPlan(), QStringLiteral("Data: 20.03.2024"));
    click(30, 2);
    EXPECT_EQ(p().DataSelectata(), QStringLiteral("20.03.2024"));
    EXPECT_EQ(p().dataPlan(), QStringLiteral("Data invalida!"));
    click(14, 3);
    EXPECT_EQ(p().DataSelectata(), QStringLiteral("14.03.2024"));
    EXPECT_EQ(p().dataPlan(), QStringLiteral("Data invalida!"));
    EXPECT_EQ(dataPlan, (QStringList{"Data: 20.03.2024", "Data invalida!", "Data invalida!"}));

    // Unload closes the connection.
    window->Unload();
    EXPECT_FALSE(p().conectat());
}

TEST_F(PlannerTest, DayListOpensOnAGreenDayAndWarnsOnAnEmptyOne) {
    plan(QDate(2024, 3, 20), "X-1", QDate(2024, 4, 1));
    plan(QDate(2024, 3, 20), "X-2");
    deschide();
    dublu(20, 3);
    ASSERT_TRUE(p().listaDeschisa());
    EXPECT_EQ(p().PlanerFrame()->title(), QStringLiteral("Data: 20.03.2024"));
    QTreeWidget* l = p().PlanerList();
    ASSERT_EQ(l->columnCount(), 5);
    EXPECT_EQ(l->headerItem()->text(0), QStringLiteral("Expira"));
    EXPECT_EQ(l->headerItem()->text(4), QStringLiteral("Departament/Utilizator"));
    ASSERT_EQ(l->topLevelItemCount(), 2);
    EXPECT_EQ(l->topLevelItem(0)->text(0), QStringLiteral("01.04.2024"));
    EXPECT_EQ(l->topLevelItem(0)->text(1), QStringLiteral("X-1"));
    EXPECT_EQ(l->topLevelItem(0)->text(4), QStringLiteral("D/U"));

    alege("X-2");
    EXPECT_EQ(p().CodSelectat(), QStringLiteral("X-2"));
    // The close button forgets the day and the code.
    p().cmdInchide_Click();
    EXPECT_FALSE(p().listaDeschisa());
    EXPECT_EQ(p().CodSelectat(), QString());
    EXPECT_EQ(p().DataSelectata(), QString());

    boxes().expect(kNimic);
    dublu(21, 3);
    EXPECT_FALSE(p().listaDeschisa());
    EXPECT_EQ(boxes().shown().back().buttons, vb::vbExclamation);
    EXPECT_EQ(boxes().shown().back().title, QStringLiteral("Atentie..."));

    // Hiding the planner closes the list.
    dublu(20, 3);
    window->PlanerVisible(false);
    EXPECT_FALSE(p().listaDeschisa());
}

TEST_F(PlannerTest, ManualPlanningOnTheDayLastClicked) {
    deschide();
    // Before any click, on a day the month lacks, and on yesterday: refused, nothing stored.
    boxes().expect("Nu este o data valida");
    comenzi().AddInPlaner();
    click(31, 4);
    boxes().expect("Nu este o data valida");
    comenzi().AddInPlaner();
    click(14, 3);
    boxes().expect("Selectati o data mai mare ca azi");
    comenzi().AddInPlaner();
    ASSERT_EQ(boxes().shown().size(), 3u);
    for (const MsgBoxCall& c : boxes().shown()) {
        EXPECT_EQ(c.buttons, vb::vbOKOnly);
        EXPECT_EQ(c.title, vb::AppTitle);
    }
    EXPECT_EQ(numar(), 0);

    // Today is accepted; a second instrument makes it 2; the open list follows.
    instrument("M-0001");
    click(15, 3);
    comenzi().AddInPlaner();
    EXPECT_EQ(culoare(15, 3), QStringLiteral("verde"));
    EXPECT_EQ(cal().TextMatrix(15, 3), QStringLiteral("1"));
    dublu(15, 3);
    instrument("T-0004");
    comenzi().AddInPlaner();
    EXPECT_EQ(cal().TextMatrix(15, 3), QStringLiteral("2"));
    EXPECT_EQ(p().PlanerList()->topLevelItemCount(), 2);

    EXPECT_EQ(intrari(), (std::vector<Intrare>{
                             {"2024-03-15", "M-0001", "Manometru 0-10 bar", "Laborator presiune",
                              "Productie/Atelier mecanic", "2025-01-15"},
                             {"2024-03-15", "T-0004", "Manometru 0-1 bar", "Laborator presiune",
                              "Productie/Atelier mecanic", ""},
                         }));
}

TEST_F(PlannerTest, ManualPlanningRefusedOverALookupRegister) {
    deschide();
    click(20, 3);
    window->mTabele_Click(1);  // the types register, the calendar stays
    ASSERT_NE(TabelCurent, QStringLiteral("Query2"));
    boxes().expect("Alegeti o inregistrare din tabelul 'Aparate'!");
    comenzi().AddInPlaner();
    EXPECT_EQ(numar(), 0);
}

TEST_F(PlannerTest, DeletingTheEntriesOfOneCodeOnOneDay) {
    plan(QDate(2024, 3, 20), "M-0001");
    plan(QDate(2024, 3, 20), "M-0001");
    plan(QDate(2024, 3, 20), "T-0002");
    plan(QDate(2024, 3, 21), "M-0001");
    deschide();

    // No entry chosen: refused.
    boxes().expect(kStergere);
    comenzi().DeleteMemoField();
    EXPECT_EQ(boxes().shown().back().buttons, vb::vbCritical);
    EXPECT_EQ(boxes().shown().back().title, QStringLiteral("Eroare operare..."));
    EXPECT_EQ(numar(), 4);

    dublu(20, 3);
    alege("M-0001");
    comenzi().DeleteMemoField();
    EXPECT_EQ(numar(), 2) << "both rows of the code on that day, none of another day";
    EXPECT_EQ(intrari()[1].data, QStringLiteral("2024-03-21"));
    EXPECT_EQ(cal().TextMatrix(20, 3), QStringLiteral("1"));
    EXPECT_EQ(p().CodSelectat(), QString());
    EXPECT_EQ(p().DataSelectata(), QStringLiteral("20.03.2024"));
    ASSERT_TRUE(p().listaDeschisa());
    EXPECT_EQ(p().PlanerList()->topLevelItemCount(), 1);

    // A second deletion needs a new choice.
    boxes().expect(kStergere);
    comenzi().DeleteMemoField();

    // The last entry of the day: the day turns white and the list closes with the warning.
    alege("T-0002");
    boxes().expect(kNimic);
    comenzi().DeleteMemoField();
    EXPECT_EQ(culoare(20, 3), QStringLiteral("alb"));
    EXPECT_EQ(cal().TextMatrix(20, 3), QString());
    EXPECT_FALSE(p().listaDeschisa());
    EXPECT_EQ(numar(), 1);
}

TEST_F(PlannerTest, DeletingEveryRow) {
    plan(QDate(2024, 3, 20), "A");
    plan(QDate(2025, 1, 2), "B");
    deschide();
    dublu(20, 3);
    comenzi().DeletePlaner();
    EXPECT_EQ(numar(), 0);
    EXPECT_EQ(culoare(20, 3), QStringLiteral("alb"));
    EXPECT_TRUE(p().listaDeschisa()) << "an open list is left as it was";
    EXPECT_EQ(p().PlanerList()->topLevelItemCount(), 1);

    // With the calendar hidden, and with no register window loaded at all.
    plan(QDate(2024, 3, 22), "C");
    window->PlanerVisible(false);
    comenzi().DeletePlaner();
    EXPECT_EQ(numar(), 0);
    window->PlanerVisible(true);
    EXPECT_EQ(culoare(22, 3), QStringLiteral("alb"));
    window->Unload();
    plan(QDate(2024, 3, 22), "D");
    comenzi().DeletePlaner();
    EXPECT_EQ(numar(), 0);
}

TEST_F(PlannerTest, AutomaticPlanningOverTheRowsShown) {
    deschide();
    // Mondays to Fridays.
    Setari.ZileLucru[6] = 0;
    Setari.ZileLucru[7] = 0;
    comenzi().AddInPlanerAut();
    EXPECT_FALSE(p().frmPrgBar()->isVisibleTo(window.get()));
    EXPECT_EQ(p().PrgBar()->maximum(), window->Tabel().Rows() - 1);
    const std::vector<Intrare> asteptat = {
        {"2024-03-15", "T-0002", "Manometru 0-1 bar", "Laborator presiune", "Calitate/Laborator", "2024-03-15"},
        {"2024-09-13", "T-0002", "Manometru 0-1 bar", "Laborator presiune", "Calitate/Laborator", "2024-09-13"},
        {"2025-01-15", "M-0001", "Manometru 0-10 bar", "Laborator presiune", "Productie/Atelier mecanic",
         "2025-01-15"},
        {"2025-03-13", "T-0002", "Manometru 0-1 bar", "Laborator presiune", "Calitate/Laborator", "2025-03-13"},
        {"2025-09-12", "T-0002", "Manometru 0-1 bar", "Laborator presiune", "Calitate/Laborator", "2025-09-12"},
    };
    EXPECT_EQ(intrari(), asteptat);
    EXPECT_EQ(cal().TextMatrix(15, 3), QStringLiteral("1"));
    EXPECT_EQ(culoare(13, 9), QStringLiteral("verde"));

    // A second run adds only what the planner does not hold: the entry deleted
    // meanwhile comes back, no other is doubled. A manual entry of the same
    // instrument on the same day (Expira its due date) stays as it was and
    // holds no automatic entry's place. The open day list follows.
    dublu(15, 3);
    ASSERT_EQ(p().PlanerList()->topLevelItemCount(), 1);
    db()->execute("DELETE FROM tScheduler WHERE Data = '2024-09-13'");
    db()->execute("INSERT INTO tScheduler (Data, Cod, Aparat, Incadrare, Dep, Expira) VALUES ('2024-03-15', 'T-0002', "
                  "'Manometru 0-1 bar', 'Laborator presiune', 'Calitate/Laborator', '2024-03-16')");
    db()->execute("UPDATE tScheduler SET Dep = 'CALITATE/laborator' WHERE Data = '2025-03-13'");
    comenzi().AddInPlanerAut();
    EXPECT_EQ(numar(), 6);
    EXPECT_EQ(intrari()[2], (Intrare{"2024-09-13", "T-0002", "Manometru 0-1 bar", "Laborator presiune",
                                     "Calitate/Laborator", "2024-09-13"}));
    EXPECT_EQ(cal().TextMatrix(15, 3), QStringLiteral("2"));
    EXPECT_EQ(p().PlanerList()->topLevelItemCount(), 2);

    // The command's replanning empties first; no weekday allowed: the error once, nothing planned.
    // The day list, still open on a day that is now empty, closes with its warning.
    Setari.ZileLucru = {};
    boxes().expect(kFaraZile).expect(kNimic);
    comenzi().DeletePlaner();
    comenzi().AddInPlanerAut();
    ASSERT_EQ(boxes().shown().size(), 2u);
    EXPECT_EQ(boxes().shown()[0].buttons, vb::vbCritical);
    EXPECT_EQ(boxes().shown()[0].title, QStringLiteral("Eroare operare..."));
    EXPECT_EQ(numar(), 0);
    EXPECT_FALSE(p().listaDeschisa());
    EXPECT_FALSE(p().frmPrgBar()->isVisibleTo(window.get()));
}

// The register window answers while automatic planning runs: a close asked
// for meanwhile stops the run without a word, writes none of it, and closes
// the window once the work has unwound.
TEST_F(PlannerTest, ACloseDuringAutomaticPlanningUndoesTheRunAndClosesTheWindowAfterwards) {
    plan(QDate(2024, 5, 6), "VECHI");
    deschide();
    window->show();
    inchidereLaPrimulPas(p().PrgBar(), window.get());
    comenzi().AddInPlanerAut();
    EXPECT_TRUE(boxes().shown().empty());
    EXPECT_TRUE(window->isVisible()) << "closed in the middle of the run";
    EXPECT_FALSE(p().frmPrgBar()->isVisibleTo(window.get()));
    ASSERT_EQ(numar(), 1);
    EXPECT_EQ(intrari()[0].cod, QStringLiteral("VECHI"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(PlannerTest, AutomaticPlanningFollowsTheFilter) {
    deschide();
    window->FiltruData(QDate(2024, 3, 16), QDate(2024, 3, 16), true, 0);
    ASSERT_EQ(window->Tabel().Rows(), 2);
    comenzi().AddInPlanerAut();
    EXPECT_EQ(numar(), 4);
    for (const Intrare& i : intrari()) EXPECT_EQ(i.cod, QStringLiteral("T-0002"));
}

TEST_F(PlannerTest, StartUpFillsThePlannerWhenTheOptionIsSet) {
    // Fridays only, automatic planning on.
    writeFile(QStringLiteral("setari.cfg"), QByteArray::fromHex("0000000000000000ffff00000000ffffffff"));
    writeFile(QStringLiteral("cale_salvare.cfg"), "0\r\n\"/srv/copii\"\r\n");
    plan(QDate(2024, 5, 6), "VECHI");  // kept: start-up deletes nothing first
    startUpWithoutTheBar();
    frmMain w;
    ASSERT_TRUE(w.Form_Load());
    ASSERT_TRUE(frmTabele::current());
    EXPECT_EQ(Setari.ZileLucru[5], -1);
    // M-0001 due Wednesday 15 January 2025 goes to Friday 10 January; T-0002 due Saturday 16 March 2024 to today.
    const std::vector<Intrare> e = intrari();
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[0].data, QStringLiteral("2024-03-15"));
    EXPECT_EQ(e[1].cod, QStringLiteral("VECHI"));
    EXPECT_EQ(e[3].data, QStringLiteral("2025-01-10"));
    EXPECT_EQ(e[3].cod, QStringLiteral("M-0001"));
    EXPECT_TRUE(boxes().shown().empty());
    w.close();
}

TEST_F(PlannerTest, AStartUpWhoseRegisterCannotBeReadSkipsThePlanningWithoutAWord) {
    // The stored register query names a column the file does not have.
    db()->execute("UPDATE QueryDefs SET SQL = 'SELECT TAparate.Nimic AS Nr FROM TAparate;' || char(13, 10) "
                  "WHERE Name = 'Query3'");
    writeFile(QStringLiteral("setari.cfg"), QByteArray::fromHex("ffffffffffffffffffffffffffffffffffff"));
    writeFile(QStringLiteral("cale_salvare.cfg"), "0\r\n\"/srv/copii\"\r\n");
    startUpWithoutTheBar();
    // The one box: the register could not be read, and why.
    boxes().expectContaining(QStringLiteral("Eroare la citirea bazei de date:\r\nBaza de date nu a putut efectua "
                                            "operatia ceruta."));
    frmMain w;
    ASSERT_TRUE(w.Form_Load());
    ASSERT_TRUE(frmTabele::current());
    EXPECT_FALSE(frmTabele::current()->RegistruIncarcat());
    EXPECT_EQ(boxes().shown().size(), 1u);
    EXPECT_EQ(numar(), 0);
    w.close();
}

// Every start plans automatically: the second start adds nothing the first
// added, also for two instruments that read the same in the register (each
// held entry stands for one of them), and keeps the entries of both.
TEST_F(PlannerTest, ASecondStartAddsNoEntryAgain) {
    // Every weekday, automatic planning on.
    writeFile(QStringLiteral("setari.cfg"), QByteArray::fromHex("ffffffffffffffffffffffffffffffff0000"));
    writeFile(QStringLiteral("cale_salvare.cfg"), "0\r\n\"/srv/copii\"\r\n");
    aparat("T-0002", 2, 2, 2, QDate(2024, 3, 16));  // the same texts as T-0002
    plan(QDate(2024, 5, 6), "VECHI");
    startUpWithoutTheBar();
    std::vector<Intrare> dupaPrima;
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        frmMain w;
        ASSERT_TRUE(w.Form_Load());
        ASSERT_NE(Setari.PlanificareAutomata, 0);
        if (start == 1) {
            dupaPrima = intrari();
            // M-0001 once, each T-0002 four times (March and September of two years), the old row.
            EXPECT_EQ(dupaPrima.size(), 10u);
            EXPECT_EQ(std::count_if(dupaPrima.begin(), dupaPrima.end(),
                                    [](const Intrare& i) { return i.data == "2024-03-16"; }),
                      2);
        } else {
            EXPECT_EQ(intrari(), dupaPrima);
        }
        EXPECT_TRUE(boxes().shown().empty());
        w.close();
    }
}

TEST_F(PlannerTest, CommandsOfTheBarReachThePlanner) {
    QFile::remove(file(QStringLiteral("tarvex.tb2")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARVEX_SOURCE_DIR "/app/shell/tarvex.tb2"), file(QStringLiteral("tarvex.tb2"))));
    resetActiveBar();
    wireTarvex();
    ASSERT_TRUE(Bara::IncarcareBara());
    window = std::make_unique<frmTabele>();
    ASSERT_TRUE(window->Load());
    plan(QDate(2024, 4, 1), "VECHI");

    // Planning and replanning need the calendar shown.
    boxes().expect(Bara::M3).expect(Bara::M3);
    Bara::Comanda(601);
    Bara::Comanda(995);
    Bara::Comanda(603);
    ASSERT_TRUE(window->PlanerAfisat());

    // The day clicked shows in tool "DataPlan"; 601 plans the selected instrument on it.
    click(2, 4);
    cb::Tool* dataPlan = Bara::Unealta(QStringLiteral("Tool/Planificator"), QStringLiteral("DataPlan"));
    ASSERT_TRUE(dataPlan);
    EXPECT_EQ(dataPlan->caption(), QStringLiteral("Data: 02.04.2024"));
    instrument("M-0001");
    Bara::Comanda(601);
    EXPECT_EQ(numar(), 2);
    EXPECT_EQ(cal().TextMatrix(2, 4), QStringLiteral("1"));

    // 995 answered No changes nothing; Yes empties the table and plans the register afresh.
    boxes().expect(Bara::M6, vb::vbNo);
    Bara::Comanda(995);
    EXPECT_EQ(numar(), 2);
    boxes().expect(Bara::M6, vb::vbYes);
    Bara::Comanda(995);
    EXPECT_EQ(numar(), 5);
    EXPECT_EQ(cal().TextMatrix(1, 4), QString()) << "the old rows are gone";
    EXPECT_EQ(cal().TextMatrix(16, 3), QStringLiteral("1"));

    // 1020 empties it at once, also with the calendar hidden.
    Bara::Comanda(1);
    EXPECT_FALSE(window->PlanerAfisat());
    Bara::Comanda(1020);
    EXPECT_EQ(numar(), 0);
}

TEST_F(PlannerTest, ADatabaseFailureIsShownAndWritesNothingHalf) {
    // The engine refuses the entries of one instrument: the run before it is undone too.
    db()->execute("CREATE TRIGGER refuz BEFORE INSERT ON tScheduler WHEN NEW.Cod = 'T-0002' COLLATE BINARY "
                  "BEGIN SELECT RAISE(ABORT, 'refuzat'); END");
    deschide();
    boxes().expectContaining("Planificatorul nu poate folosi baza de date:");
    comenzi().AddInPlanerAut();
    EXPECT_EQ(boxes().shown().back().buttons, vb::vbCritical);
    EXPECT_EQ(numar(), 0);
    EXPECT_FALSE(p().frmPrgBar()->isVisibleTo(window.get()));

    // By hand: the day keeps its colour and count.
    click(20, 3);
    instrument("T-0002");
    boxes().expectContaining("Planificatorul nu poate folosi baza de date:");
    comenzi().AddInPlaner();
    EXPECT_TRUE(boxes().shown().back().details.contains("refuzat"));
    EXPECT_EQ(culoare(20, 3), QStringLiteral("alb"));
    EXPECT_EQ(cal().TextMatrix(20, 3), QString());
    instrument("M-0001");
    comenzi().AddInPlaner();
    EXPECT_EQ(cal().TextMatrix(20, 3), QStringLiteral("1"));

    // A planner table that is gone: the calendar keeps what it showed.
    db()->execute("DROP TABLE tScheduler");
    boxes().expectContaining("Planificatorul nu poate folosi baza de date:");
    p().RefreshPlaner();
    EXPECT_EQ(cal().TextMatrix(20, 3), QStringLiteral("1"));
}

TEST_F(PlannerTest, AWholeMonthAndTheChosenDayShowInTheFrameAtCommonScreenSizes) {
    const QString poze = qEnvironmentVariable("TARVEX_SCREENSHOTS");
    // 1366 x 700: a 768 pixels high screen less a title bar and a task bar.
    for (const QSize ecran : {QSize(1024, 768), QSize(1366, 768), QSize(1366, 700), QSize(1280, 900), QSize(1920, 1080)}) {
        SCOPED_TRACE(ecran.width());
        frmMain m;
        m.resize(ecran);
        // The frame with the shipped bands, as start-up leaves it.
        ASSERT_NO_FATAL_FAILURE(incarcareBaraLivrata(file(QStringLiteral("tarvex.tb2"))));
        m.show();
        window = std::make_unique<frmTabele>();
        ASSERT_TRUE(window->Show(m.mdiArea()));
        window->PlanerVisible(true);
        QCoreApplication::processEvents();

        // Every day of every month lies whole inside the calendar's view, with no scrolling.
        FlexGrid& c = cal();
        const QRect vedere = c.viewport()->rect();
        for (int zi = 1; zi <= 31; ++zi)
            for (int luna = 1; luna <= 12; ++luna) {
                const QRect r = c.visualRect(c.model()->index(zi - 1, luna - 1));
                EXPECT_TRUE(vedere.contains(r)) << "day " << zi << " month " << luna;
            }
        // Each day's number reads whole in its row: the ink of the digits
        // keeps inside the row, off the grid line.
        const QRect cifre = c.fontMetrics().tightBoundingRect(QStringLiteral("0123456789"));
        EXPECT_GE(c.RowHeight(31) / FlexGrid::twipsPerPixel(), cifre.height() + 3);
        // The register above keeps rows to choose an instrument from.
        FlexGrid& t = window->Tabel();
        EXPECT_GE(t.viewport()->height(), 4 * t.verticalHeader()->defaultSectionSize());

        // The day clicked is framed; the frame follows it to another day.
        EXPECT_FALSE(p().marcaj()->isVisible());
        for (const auto& [zi, luna] : {std::pair{31, 12}, std::pair{1, 1}}) {
            click(zi, luna);
            const QRect r = c.visualRect(c.model()->index(zi - 1, luna - 1));
            EXPECT_TRUE(p().marcaj()->isVisible());
            EXPECT_TRUE(p().marcaj()->geometry().contains(r)) << zi << "/" << luna;
            EXPECT_LE(p().marcaj()->width(), r.width() + 2);
        }
        if (!poze.isEmpty()) m.grab().save(poze + QStringLiteral("/planificator-%1x%2.png").arg(ecran.width()).arg(ecran.height()));
        window.reset();
        resetActiveBar();
    }
}

// Emptying the planner answers meanwhile: a close asked for while the rows
// are deleted stops the deletion without a word, deletes nothing, and closes
// the window once the work has unwound.
TEST_F(PlannerTest, ACloseWhileThePlannerIsEmptiedDeletesNothingAndClosesTheWindowAfterwards) {
    for (int i = 0; i < 10; ++i) plan(QDate(2024, 5, 6), QStringLiteral("R-%1").arg(i));
    // Each row takes a long count to delete, so that the deletion outlasts a pass of the events.
    db()->execute("CREATE TRIGGER incet AFTER DELETE ON tScheduler BEGIN "
                  "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000000) "
                  "SELECT count(*) FROM n; END");
    deschide();
    window->show();
    QTimer::singleShot(0, window.get(), [this] { window->close(); });
    comenzi().DeletePlaner();
    EXPECT_TRUE(boxes().shown().empty());
    EXPECT_EQ(numar(), 10);
    EXPECT_TRUE(window->isVisible()) << "closed in the middle of the deletion";
    EXPECT_FALSE(p().frmPrgBar()->isVisibleTo(window.get()));
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
}

// The register window reloaded (after a backup, a restore or a repair) on a
// database someone replaced by hand: the register says so once, and its
// planner asks the database nothing more until it is shown, which says so
// once in its turn.
TEST_F(PlannerTest, AReloadOnAReplacedDatabaseSaysItOncePerAction) {
    deschide();
    window->PlanerVisible(false);
    replaceDatabaseByHand();
    const QString inlocuita = dao::Error(QString(), dao::Error::Kind::Replaced).message();
    const struct {
        const char* name;
        std::function<void()> action;
        QString box;
    } actions[] = {
        {"the register shown again",
         [this] {
             window->Unload();
             window->Show(nullptr);
         },
         QStringLiteral("Eroare la citirea bazei de date:\r\n") + inlocuita},
        {"the planner shown", [this] { window->PlanerVisible(true); },
         QStringLiteral("Planificatorul nu poate folosi baza de date:\r\n") + inlocuita},
        {"another register",
         [this] {
             window->PlanerVisible(false);
             window->mTabele_Click(1);
         },
         QStringLiteral("Eroare la citirea bazei de date:\r\n") + inlocuita},
    };
    for (const auto& a : actions) {
        boxes().clear();
        boxes().expect(a.box);
        a.action();
        EXPECT_EQ(boxes().shown().size(), 1u) << a.name;
        if (!boxes().shown().empty()) {
            EXPECT_EQ(boxes().shown()[0].title, QStringLiteral("Eroare operare...")) << a.name;
        }
    }
}
