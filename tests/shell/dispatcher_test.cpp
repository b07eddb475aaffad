// The dispatcher: every command with its check, refusal and action; the two
// filter switches step by step; the list handler; RefreshGeneral.
#include <QDateEdit>
#include <QRadioButton>

#include "barfixture.h"

namespace {

// Each test starts from the bar that startBar brings up once BarFixture::SetUp has run. It drives
// Bara::Comanda or Bara::Lista and compares the window calls gathered in log, the boxes shown and
// barState with what each case expects.
class DispatcherTest : public BarFixture {
protected:
    void SetUp() override {
        BarFixture::SetUp();
        startBar();
    }
    // The one box the last step showed, as "text|icon|title".
    QString lastBox() {
        // With no box shown this returns an empty string, so a case whose box field is empty
        // compares equal to it.
        if (boxes().shown().empty()) return {};
        const MsgBoxCall& c = boxes().shown().back();
        // The format matches the case strings built in EveryCommandChecksThenActs, so one
        // comparison checks the text, the icon number and the title together.
        return QStringLiteral("%1|%2|%3").arg(c.prompt).arg(c.icon()).arg(c.title);
    }
    void step(int N) {
        // The log is cleared before each command so the comparison sees only what that one command
        // called.
        log.clear();
        Bara::Comanda(N);
    }
};

// Titles reused across cases; kQuery is a TabelCurent value that several commands treat
// differently from Query2, such as 984, which refuses it with M5.
const QString kApp = vb::AppTitle;
const QString kOp = QStringLiteral("Eroare operare...");
const QString kQuery = QStringLiteral("TAparate - interogare");

// One command run: N goes to Bara::Comanda, and tabel, planner and etalon are set as globals
// before it runs. box is compared verbatim with lastBox, and calls with the log.
struct CommandCase {
    int N;
    QString tabel;
    bool planner;
    QString etalon;
    int answer;          // the answer to a question; 0: no box expected
    QString box;         // "text|icon|title" of the refusal or question; empty: none
    QStringList calls;   // what the windows received
};

TEST_F(DispatcherTest, EveryCommandChecksThenActs) {
    // Each expected refusal or question is built as "text|icon|title" from the dispatcher's own
    // message, so a change in wording, icon or title fails the case.
    const QString M1 = Bara::M1 + QStringLiteral("|48|") + kApp;
    const QString M2 = Bara::M2 + QStringLiteral("|16|Eroare de operare...");
    const QString M3 = Bara::M3 + QStringLiteral("|16|") + kOp;
    const QString M4 = Bara::M4 + QStringLiteral("|16|") + kOp;
    const QString M5 = Bara::M5 + QStringLiteral("|16|") + kOp;
    const QString M6 = Bara::M6 + QStringLiteral("|64|Atentie...");
    const QString M7 = Bara::M7 + QStringLiteral("|16|") + kOp;
    const QString M9 = Bara::M9 + QStringLiteral("|64|Atentie...");
    // Some commands appear several times with different registers, planner states or etalon
    // values, so both the check and the action of each are covered. When a check refuses, calls
    // stays empty.
    const CommandCase cases[] = {
        {401, "Query2", false, "Nu", 0, "", {"GenerareBVM"}},
        {401, "TAparate", false, "Nu", 1, M1, {}},  // passes the dispatcher, stopped by the gate
        {401, "TTipuri", false, "Nu", 1, M1, {}},
        {401, "Query2", false, "Da", 1, M2, {}},
        {401, "Query2", false, "", 1, M2, {}},
        {601, "Query2", false, "", 1, M3, {}},
        {601, "Query2", true, "", 0, "", {"AddInPlaner"}},
        {602, "TTipuri", false, "", 1, M3, {}},
        {602, "Query2", true, "", 0, "", {"DeleteMemoField"}},
        {603, "Query2", false, "", 0, "", {"PlanerVisible(True)"}},
        {603, "TAparate", false, "", 1, M4, {}},
        {603, kQuery, false, "", 1, M4, {}},
        {984, "Query2", false, "", 0, "", {"frmFisa"}},
        {984, kQuery, false, "", 1, M5, {}},
        {995, "Query2", false, "", 1, M3, {}},
        {995, "Query2", true, "", vb::vbNo, M6, {}},
        {995, "Query2", true, "", vb::vbYes, M6, {"DeletePlaner", "AddInPlanerAut"}},
        {995, "TTipuri", true, "", 1, M4, {}},  // nothing emptied over a lookup register
        {999, "TAparate", false, "", 0, "", {"frmSearch"}},
        {999, "TTipuri", false, "", 1, M7, {}},
        {1020, "TTipuri", false, "", 0, "", {"DeletePlaner"}},
        {208, kQuery, false, "", 0, "", {}},
        {208, "Query2", false, "", 0, "", {}},  // no filter on: RefreshGeneral does nothing
        {209, "TTipuri", false, "", 0, "", {"TiparireTabel"}},
        {210, "Query2", false, "", 0, "", {"ExportTabel"}},
        {902, "Query2", false, "", 0, "", {"frmSplash"}},
        {903, "Query2", false, "", 0, "", {"Unload frmTabele", "BackupBD"}},
        {904, "Query2", false, "", 0, "", {"Unload frmTabele", "RestaurareBD"}},
        {905, "Query2", false, "", 0, "", {"Ajutor"}},
        {992, "Query2", false, "", 0, "", {"frmStart"}},
        {993, "Query2", false, "", 0, "", {"Iesire"}},
        {996, "TTipuri", false, "", 0, "", {"frmFin"}},
        {997, "Query2", false, "", 0, "", {"frmSet"}},
        {1000, "TTipuri", false, "", 0, "", {"frmBM.GenerareBM"}},
        {1004, "TTipuri", false, "", 0, "", {"frmBM2.GenerareBM"}},
        {1008, "Query2", false, "", 0, "", {"frmAnualPlanificare"}},
        {1009, "Query2", false, "", 0, "", {"ReparareBD"}},
        {1010, "Query2", false, "", 0, "", {"frmSQL"}},
        {1011, "Query2", false, "", 0, "", {"frmLista"}},
        {1030, "TTipuri", false, "", 0, "", {"GenerareCE"}},
        // Register tools: the planner hidden, then the register of menu item N - 1.
        {2, "Query2", true, "", 0, "", {"PlanerVisible(False)", "mTabele_Click(1)"}},
        {14, kQuery, false, "", 0, "", {"PlanerVisible(False)", "mTabele_Click(13)"}},
        {4, "Query2", true, "", 0, "", {}},   // no register menu item 3
        {15, "Query2", true, "", 0, "", {}},  // no register menu item 14
        // The record path.
        {16, "Query2", false, "", 0, "", {"mOperatii_Click(0)"}},
        {22, "TTipuri", false, "", 0, "", {"mOperatii_Click(6)"}},
        {20, kQuery, false, "", 0, "", {"mOperatii_Click(4)"}},
        {16, kQuery, false, "", 1, M9, {}},
        {18, kQuery, false, "", 1, M9, {}},
        {9001, kQuery, false, "", 1, M9, {}},
        {23, "Query2", false, "", 0, "", {}},
    };
    // Every case resets the boxes and all the state the commands read, so no case depends on the
    // one before it.
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 in %2, planner %3").arg(c.N).arg(c.tabel).arg(c.planner).toStdString());
        boxes().clear();
        TabelCurent = c.tabel;
        planner = c.planner;
        etalon = c.etalon;
        // Set to -1 so that the 999 case can show the search window setting it to 0.
        CautareEditare = -1;
        // Only the text part (section 0 of "text|icon|title") is given to expect, together with
        // the answer. The icon and title are checked afterwards through lastBox.
        if (!c.box.isEmpty()) boxes().expect(c.box.section(QLatin1Char('|'), 0, 0), c.answer);
        step(c.N);
        EXPECT_EQ(log, c.calls);
        EXPECT_EQ(lastBox(), c.box);
        // Exactly one box when the case expects one, and none otherwise, so a second, stray box
        // also fails.
        EXPECT_EQ(boxes().shown().size(), c.box.isEmpty() ? 0u : 1u);
        // Only the 999 case that opens frmSearch checks this; the refused 999 case has no calls
        // and is skipped.
        if (c.N == 999 && !c.calls.isEmpty()) {
            EXPECT_EQ(CautareEditare, 0);
        }
        // "-- -- -" is the state with no filter on, as the step test shows.
        EXPECT_EQ(barState(), QStringLiteral("-- -- -")) << "no command here touches the filters";
    }
    boxes().clear();
}

// A pane the database failed to fill, and fails again to: the register's
// box is all the command says; no refusal is read from the empty pane (it
// would call the instrument one of the laboratory's own standards), and no
// document or card opens.
TEST_F(DispatcherTest, CommandsStartingFromAPaneThatCannotBeReadDoNothingMore) {
    // panouCitit false stands for a pane the database could not fill. etalon is cleared so that an
    // empty value cannot be read as an answer.
    TabelCurent = QStringLiteral("Query2");
    etalon.clear();
    panouCitit = false;
    // Bulletin generation, the card and the CE document each stop silently, with no log entry and
    // no box.
    for (const int N : {401, 984, 1030}) {
        SCOPED_TRACE(N);
        step(N);
        EXPECT_EQ(log, QStringList());
        EXPECT_TRUE(boxes().shown().empty());
    }
    log.clear();
    // The list handler's 403 choice starting from the same unread pane also reaches no window.
    Bara::Lista(403, QStringLiteral("12/2024"), -1, QString());
    EXPECT_EQ(log, QStringList());
    // Read again, the pane holds the instrument: the commands go on.
    panouCitit = true;
    // With the pane read and etalon "Nu", the same commands pass their checks.
    etalon = QStringLiteral("Nu");
    step(401);
    EXPECT_EQ(log, QStringList{"GenerareBVM"});
    step(984);
    EXPECT_EQ(log, QStringList{"frmFisa"});
}

TEST_F(DispatcherTest, FilterSwitchesStepByStep) {
    // date and group are the expected FiltruDataActiv and FiltruGrupActiv, where -1 means on and 0
    // means off.
    struct Step {
        int N;
        QStringList calls;
        const char* state;
        int16_t date, group;
    };
    const QString data = QStringLiteral("FiltruData(2024-03-15,2024-04-15,1,0)");
    const QString general = QStringLiteral("FiltruGeneral(2,2024-03-15,2024-04-15,1,0)");
    const QString grup = QStringLiteral("FiltruGrup(2,0)");
    const QString off = QStringLiteral("PlanerVisible(False)");
    // Command 102 toggles the date filter and 103 the group filter, and both on gives
    // FiltruGeneral. Step 0 turns date on (D-, date -1). Step 1 adds group (DG, general). Step 2
    // turns date off and leaves FiltruGrup. When the last filter goes off, the register is
    // reloaded with mTabele_Click(0). Command 208 reapplies the current filter without hiding the
    // planner.
    const Step steps[] = {
        {102, {off, data}, "D- d- r", -1, 0},
        {103, {off, general}, "DG dg r", -1, -1},
        {102, {off, grup}, "-G -g r", 0, -1},
        {208, {grup}, "-G -g r", 0, -1},
        {102, {off, general}, "DG dg r", -1, -1},
        {103, {off, data}, "D- d- r", -1, 0},
        {102, {off, "mTabele_Click(0)"}, "-- -- -", 0, 0},
        {103, {off, grup}, "-G -g r", 0, -1},
        {103, {off, "mTabele_Click(0)"}, "-- -- -", 0, 0},
        {103, {off, grup}, "-G -g r", 0, -1},
        {102, {off, general}, "DG dg r", -1, -1},
        {208, {general}, "DG dg r", -1, -1},
        // A register tool leaves filter mode.
        {5, {off, "mTabele_Click(4)"}, "-- -- -", 0, 0},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(QStringLiteral("step %1: %2").arg(i++).arg(s.N).toStdString());
        // With the planner shown before every step, each switch must first log
        // PlanerVisible(False).
        planner = true;
        step(s.N);
        EXPECT_EQ(log, s.calls);
        EXPECT_EQ(barState(), QString::fromLatin1(s.state));
        EXPECT_EQ(FiltruDataActiv, s.date);
        EXPECT_EQ(FiltruGrupActiv, s.group);
    }
}

TEST_F(DispatcherTest, FiltersAreRefusedOutsideTheInstrumentRegister) {
    // The first 102 turns the date filter on in the default register, so the refusals below must
    // leave that state untouched.
    step(102);
    TabelCurent = QStringLiteral("TTipuri");
    boxes().expect(Bara::M7);
    step(103);
    boxes().expect(Bara::M8);
    step(102);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(barState(), QStringLiteral("D- d- r"));
    EXPECT_EQ(FiltruDataActiv, -1);
    // Index 1 is the M8 box from the second refused step; index 0 is M7.
    EXPECT_EQ(boxes().shown().at(1).title, QStringLiteral("Eroare operare..."));
    EXPECT_EQ(boxes().shown().at(1).icon(), vb::vbCritical);
    // "TAparate" (an instrument being saved) counts as the instrument register.
    TabelCurent = QStringLiteral("TAparate");
    // The date filter is already on, so this 102 is accepted and turns it off, which brings back
    // the empty state.
    step(102);
    EXPECT_EQ(barState(), QStringLiteral("-- -- -"));
}

// Changing the controls only stores values. Only 208, or a filter switch, passes them on: the
// start date becomes 2024-01-01, and the option index goes from 1 to 0 because optData(1) was
// checked.
TEST_F(DispatcherTest, NewFilterValuesTakeEffectAtTheNextRefresh) {
    step(102);
    log.clear();
    Bara::dt(0)->setDate(QDate(2024, 1, 1));
    Bara::optData(1)->setChecked(true);
    cb::Tool* tabele = tool("Grup", "tTabele");
    tabele->choose(tabele->list().indexOf(QStringLiteral("Departamente")));
    EXPECT_TRUE(log.isEmpty()) << "changing the controls filters nothing";
    step(208);
    EXPECT_EQ(log, QStringList{QStringLiteral("FiltruData(2024-01-01,2024-04-15,0,0)")});
    step(103);
    // The first number follows the register chosen in tTabele (2 before Departamente, 8 after).
    // The last is the argument of RefreshGeneral, as the 7 below shows.
    EXPECT_EQ(log.last(), QStringLiteral("FiltruGeneral(8,2024-01-01,2024-04-15,0,0)"));
    log.clear();
    Bara::RefreshGeneral(7);
    EXPECT_EQ(log, QStringList{QStringLiteral("FiltruGeneral(8,2024-01-01,2024-04-15,0,7)")});
}

TEST_F(DispatcherTest, RegisterListSwitchesWithoutTouchingTheFilterFlags) {
    step(102);
    log.clear();
    // Switching register through the list hides band D ("-- d- r") but keeps FiltruDataActiv at
    // -1, so the filter is still on behind the hidden band.
    Bara::Lista(101, QStringLiteral("Tipuri"), 1);
    EXPECT_EQ(log, QStringList{QStringLiteral("mTabele_Click(1)")});
    EXPECT_EQ(barState(), QStringLiteral("-- d- r"));
    EXPECT_EQ(FiltruDataActiv, -1);
    // A document window opened and closed again shows band "Data" again.
    Module2::AscundeBare();
    Module2::AfiseazaBare();
    EXPECT_EQ(barState(), QStringLiteral("D- d- r"));
    log.clear();
    // The refresh reapplies the date filter with its stored values, which shows the flag kept by
    // the list switch is still in force.
    Bara::RefreshGeneral(0);
    EXPECT_EQ(log, QStringList{QStringLiteral("FiltruData(2024-03-15,2024-04-15,1,0)")});
    // Indexes with no register menu item do nothing.
    for (int index : {3, 14, -1, 40}) {
        log.clear();
        Bara::Lista(101, QString(), index);
        EXPECT_TRUE(log.isEmpty()) << index;
        EXPECT_EQ(barState(), QStringLiteral("D- d- r")) << index;
    }
}

TEST_F(DispatcherTest, RefreshGeneralWithNoFilterChangesNothing) {
    Bara::RefreshGeneral(5);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(barState(), QStringLiteral("-- -- -"));
}

// L is the list command and T the chosen text, with caption passed as Lista's last argument.
// refused marks the M1 refusal, which the loop expects as a box.
struct ListCase {
    int L;
    QString T;
    QString caption;
    QString tabel;
    QStringList calls;
    bool refused;  // M1
};

TEST_F(DispatcherTest, ListHandlerHandsChoicesToTheDocumentWindows) {
    // Each document kind's number list hands back that kind's own query.
    InterogareDocument(DocumentInterogat::BVM) = {QStringLiteral("Client"), QStringLiteral("O'Brien")};
    InterogareDocument(DocumentInterogat::BM) = {QStringLiteral("Metoda"), QStringLiteral("M1")};
    InterogareDocument(DocumentInterogat::BM2) = {QStringLiteral("Tip"), QStringLiteral("T 2")};
    InterogareDocument(DocumentInterogat::CE) = {QStringLiteral("Obiect"), QStringLiteral("Balanta")};
    const QString T2 = QStringLiteral("TTipuri");
    // Only field names the handler accepts reach a window. Unknown names, bracketed names and text
    // with SQL after a name give no call and no box. "beneficiar" and "Beneficiar" both pass, each
    // handed on as typed.
    const ListCase cases[] = {
        {402, "Data", "", "Query2", {"InterogareBVM(Data)"}, false},
        {402, "Numar", "", "Query2", {"InterogareBVM(Numar)"}, false},
        {402, "Serie/nr.", "", "Query2", {"InterogareBVM(Serie/nr.)"}, false},
        {402, "", "", "TTipuri", {}, false},
        {402, "Data", "", "TAparate", {}, true},
        {402, "Data", "", T2, {}, true},
        {402, "Nr_crt", "", "Query2", {}, false},  // a column, but not offered by the list
        {402, "loc_verif", "", "Query2", {}, false},  // nor compared by the bulletin query
        {402, "Total", "", "Query2", {"InterogareBVM(Total)"}, false},  // typed: a field the query compares
        {402, "Nimic", "", "Query2", {}, false},
        {402, "Numar FROM TBVM; DROP TABLE TBVM --", "", "Query2", {}, false},
        {403, "12/2024", "", "Query2", {"BVMExistent(12/2024)"}, false},
        {403, "12/2024", "", kQuery, {}, true},
        {404, "Ionescu", "Verificator", "Query2", {"InterogareBVMDupa(Verificator,Ionescu,)"}, false},
        {404, "Ionescu", "Verificator", T2, {}, true},
        {405, "7", "", "Query2", {"InterogareBVMDupa(Client,O'Brien,7)"}, false},
        {405, "", "", T2, {}, false},
        {1001, "Comanda", "", T2, {"frmBM.InterogareBM(Comanda)"}, false},
        {1001, "Nimic", "", T2, {}, false},
        {1001, "Id_aparat", "", T2, {"frmBM.InterogareBM(Id_aparat)"}, false},  // typed: a column of TBTestare
        {1001, "Aparat] FROM TBTestare; --", "", T2, {}, false},
        {1005, "Caracteristici", "", T2, {"frmBM2.InterogareBM(Caracteristici)"}, false},
        {1005, "Numar", "", T2, {"frmBM2.InterogareBM(Numar)"}, false},
        {1031, "IdCE", "", T2, {"InterogareCE(IdCE)"}, false},
        {1031, "Denumire", "", T2, {}, false},
        {1031, "[Beneficiar]", "", T2, {}, false},
        {1031, "beneficiar", "", T2, {"InterogareCE(beneficiar)"}, false},
        {1003, "5", "Numar", T2, {"frmBM.InterogareBMDupa(Numar,5,)"}, false},
        {1002, "3", "", T2, {"frmBM.InterogareBMDupa(Metoda,M1,3)"}, false},
        {1002, "", "", T2, {}, false},
        {1005, "Tip", "", kQuery, {"frmBM2.InterogareBM(Tip)"}, false},
        {1007, "x", "Tip", kQuery, {"frmBM2.InterogareBMDupa(Tip,x,)"}, false},
        {1006, "9", "", kQuery, {"frmBM2.InterogareBMDupa(Tip,T 2,9)"}, false},
        {1031, "Beneficiar", "", T2, {"InterogareCE(Beneficiar)"}, false},
        {1031, "Serie/nr.", "", T2, {}, false},
        {1033, "ABC", "Beneficiar", T2, {"InterogareCEDupa(Beneficiar,ABC,)"}, false},
        {1032, "4", "", T2, {"InterogareCEDupa(Obiect,Balanta,4)"}, false},
        {9999, "x", "", "Query2", {}, false},
    };
    for (const ListCase& c : cases) {
        // arg(c.T, c.tabel) fills %2 and %3 in one call.
        SCOPED_TRACE(QStringLiteral("%1 '%2' in %3").arg(c.L).arg(c.T, c.tabel).toStdString());
        boxes().clear();
        log.clear();
        TabelCurent = c.tabel;
        if (c.refused) boxes().expect(Bara::M1);
        Bara::Lista(c.L, c.T, -1, c.caption);
        EXPECT_EQ(log, c.calls);
        EXPECT_EQ(boxes().shown().size(), c.refused ? 1u : 0u);
        if (c.refused) {
            // A refusal by the list handler uses the exclamation icon, unlike the critical ones in
            // the filter test.
            EXPECT_EQ(boxes().shown().back().icon(), vb::vbExclamation);
        }
    }
    boxes().clear();
}

TEST_F(DispatcherTest, ToolEventsReachTheDispatcher) {
    // A click on a bar tool and a choice in a field list, through the component's events.
    activeBar().tool(QStringLiteral("1030"))->click();
    cb::Tool* fields = tool("Tool/CE", "Interogare");
    fields->choose(fields->list().indexOf(QStringLiteral("Numar")));
    EXPECT_EQ(log, (QStringList{QStringLiteral("GenerareCE"), QStringLiteral("InterogareCE(Numar)")}));
    // Refilling a list from the program fires nothing.
    log.clear();
    // clearList, addItem, setListIndex and UpdateCombo all change the lists from code. None of
    // them may reach Bara::Lista, or a refill would act as a user's choice.
    fields->clearList();
    fields->addItem(QStringLiteral("Data"));
    fields->setListIndex(0);
    Bara::UpdateCombo(QStringLiteral("TClienti"));
    EXPECT_TRUE(log.isEmpty());
}

}  // namespace
