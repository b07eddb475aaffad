#include "wiring.h"

#include <QApplication>
#include <QScreen>

#include <cstdlib>

#include "bulletins/frmbvm.h"
#include "card/frmfisa.h"
#include "certificates/frmce.h"
#include "planning/frmanualplanificare.h"
#include "planning/frmfin.h"
#include "planning/planner.h"
#include "platform/grid/flexgrid.h"
#include "register/frmlista.h"
#include "register/frmsql.h"
#include "register/frmtabele.h"
#include "register/registerlink.h"
#include "register/tabelehooks.h"
#include "shell/ajutor.h"
#include "shell/bars.h"
#include "shell/dbservices.h"
#include "shell/dispatcher.h"
#include "shell/documentservices.h"
#include "shell/frmsearch.h"
#include "shell/frmset.h"
#include "shell/frmsplash.h"
#include "shell/frmstart.h"
#include "shell/globals.h"
#include "shell/printing/tableprint.h"
#include "shell/querytools.h"
#include "shell/frmmain.h"
#include "shell/startup.h"
#include "testreports/frmbm.h"
#include "testreports/frmbm2.h"

namespace {

// The command bar: its start-up steps, what the register window asks of it,
// and what its commands call of the register window and the services.
void wireCommandBar(StartupHooks& hooks) {
    // A layout that cannot be used has been reported; the program cannot start without its commands.
    hooks.loadCommandBar = [] {
        if (!Bara::IncarcareBara()) std::exit(EXIT_FAILURE);
    };
    hooks.presetDateRange = [] { Bara::PresetareDate(); };
    // The bulletin numbers of "Existent" are read while the register loads.
    hooks.fillCommandBarTools = [] {
        Bara::InceputInitializareInterogari();
        Bara::InitializareBare();
    };
    hooks.completeCommandBarTools = [] { Bara::SfarsitInitializareInterogari(); };
    hooks.arrangeBands = [] { Bara::AranjareBenzi(); };

    TabeleHooks& th = tabeleHooks();
    th.numarInregistrari = [](const QString& caption, bool reasezare) {
        if (cb::Tool* t = Bara::Unealta(QStringLiteral("Selectie"), QStringLiteral("tNrInreg"))) t->setCaption(caption);
        if (reasezare) activeBar().recalcLayout();
    };
    th.iesireModFiltru = [] { Bara::IesireModFiltru(); };
    th.refreshGeneral = [](int C) { Bara::RefreshGeneral(static_cast<int16_t>(C)); };
    th.grupAles = [] {
        cb::Tool* tabele = Bara::Unealta(QStringLiteral("Grup"), QStringLiteral("tTabele"));
        cb::Tool* intrari = Bara::Unealta(QStringLiteral("Grup"), QStringLiteral("tIntrari"));
        return GrupAles{tabele ? tabele->text() : QString(), intrari ? intrari->text() : QString(), Bara::CheieIntrare()};
    };
    th.afiseazaBara = [](int index) { Module2::AfiseazaBara(static_cast<int16_t>(index)); };
    th.updateCombo = [] { Bara::UpdateCombo(QString()); };
    th.registruAfisat = [](int index) { Bara::AfisareRegistru(index); };

    FrmTabeleSlots& t = documentServices().frmTabele;
    t.mTabele_Click = [](int16_t i) { frmTabele::instance().mTabele_Click(i); };
    t.mOperatii_Click = [](int16_t i) { frmTabele::instance().mOperatii_Click(i); };
    t.PlanerVisible = [](bool v) { frmTabele::instance().PlanerVisible(v); };
    t.PlanerAfisat = [] { return frmTabele::current() && frmTabele::current()->PlanerAfisat(); };
    t.FiltruGeneral = [](int16_t col, const QDate& a, const QDate& b, bool next, int16_t c) {
        frmTabele::instance().FiltruGeneral(col, a, b, next, c);
    };
    t.FiltruData = [](const QDate& a, const QDate& b, bool next, int16_t c) {
        frmTabele::instance().FiltruData(a, b, next, c);
    };
    t.FiltruGrup = [](int16_t col, int16_t c) { frmTabele::instance().FiltruGrup(col, c); };
    t.TabelAparat = [](int r, int c) { return registerLink().pane(r, c); };
    t.PanouCitit = [] { return !frmTabele::current() || frmTabele::current()->PanouCitit(); };
    t.Unload = [] {
        if (frmTabele::current()) frmTabele::current()->Unload();
    };

    FerestreSlots& f = documentServices().ferestre;
    f.TiparireRegistru = [] {
        if (frmTabele::current()) Module2::TiparireTabel(frmTabele::current()->Tabel());
    };
    f.frmSearch = [] { frmSearch::Afisare(frmMain::instance()); };
    f.Ajutor = [] { Ajutor::Afisare(); };
    f.Iesire = [] { QApplication::quit(); };
}

// The splash and summary at start-up and on request, the options, and the
// database file services (the register window's database and about menus too).
void wireServices(StartupHooks& hooks) {
    // The summary is where start-up first reads the instruments; a database
    // it cannot read has been reported, and the program cannot go on.
    hooks.showSplashAndSummary = [] {
        frmSplash::Afisare();
        if (!frmStart::Afisare(nullptr, true)) std::exit(EXIT_FAILURE);
    };

    FerestreSlots& f = documentServices().ferestre;
    f.frmSplash = [] { frmSplash::Afisare(frmMain::instance()); };
    f.frmStart = [] { frmStart::Afisare(frmMain::instance()); };
    f.frmSet = [] { frmSet::Afisare(frmMain::instance()); };
    f.BackupBD = [] { Module2::BackupBD(); };
    // Both put a content of their own into the file: "Existent" is read
    // again for it (a refused one leaves the file, and so the numbers kept
    // for it, as they were; a file that cannot be read has been told of).
    f.RestaurareBD = [] {
        Module2::RestaurareBD();
        Bara::ReumplereExistent(false);
    };
    f.ReparareBD = [] {
        Module2::ReparareBD();
        Bara::ReumplereExistent(false);
    };
    f.ExportTabel = [] { Module2::ExportTabel(); };

    TabeleHooks& th = tabeleHooks();
    th.backupBD = [] { Module2::BackupBD(); };
    th.restaurareBD = [] { documentServices().ferestre.RestaurareBD(); };
    th.despre = [] { frmSplash::Afisare(frmMain::instance()); };
}

// The advanced selection (modal) and the list of verification periods (a
// child window of the main window).
void wireSelection() {
    FerestreSlots& f = documentServices().ferestre;
    f.frmSQL = [] { frmSQL::Afisare(frmTabele::current()); };
    f.frmLista = [] { frmLista::instance().Show(frmMain::instance() ? frmMain::instance()->mdiArea() : nullptr); };
}

// The planner calendar inside the register window: its set-up and unload,
// the operations the commands call, tool "DataPlan", and the automatic fill
// at start-up.
void wirePlanner(StartupHooks& hooks) {
    TabeleHooks& th = tabeleHooks();
    th.planerIncarcare = [](frmTabele& f, QWidget* zona) { Planificator::pentru(f).Incarcare(zona); };
    th.planerDescarcare = [](frmTabele& f) { Planificator::pentru(f).Descarcare(); };
    th.planerRedimensionare = [](frmTabele& f, QWidget*) { Planificator::pentru(f).Redimensionare(); };
    th.planerVizibil = [](frmTabele& f, bool v) { Planificator::pentru(f).Vizibil(v); };
    th.planerInaltime = [](frmTabele& f) { return Planificator::pentru(f).InaltimeNecesara(); };

    FrmTabeleSlots& t = documentServices().frmTabele;
    t.AddInPlaner = [] {
        if (Planificator* p = Planificator::curent()) p->AddInPlaner();
    };
    t.DeleteMemoField = [] {
        if (Planificator* p = Planificator::curent())
            p->DeleteMemoField(p->tabScheduler()->Row(), p->tabScheduler()->Col(), p->anAles());
    };
    // Also with no register window loaded: the table is emptied all the same.
    t.DeletePlaner = [] {
        Planificator* p = Planificator::curent();
        if (p && p->conectat()) p->DeletePlaner();
        else Planificator::StergereTotala();
    };
    t.AddInPlanerAut = [] {
        if (Planificator* p = Planificator::curent()) p->AddInPlanerAut();
    };

    planerHooks().dataPlan = [](const QString& caption) {
        if (cb::Tool* tool = Bara::Unealta(QStringLiteral("Tool/Planificator"), QStringLiteral("DataPlan"))) {
            tool->setCaption(caption);
            activeBar().recalcLayout();
        }
    };
    hooks.fillPlannerAutomatically = [] {
        // A register that could not be read was reported as it failed; there
        // is nothing to plan from, and nothing more to say.
        frmTabele* registru = frmTabele::current();
        if (!registru || !registru->RegistruIncarcat()) return;
        if (Planificator* p = Planificator::curent()) p->AddInPlanerAut();
    };
}

// The calibration certificate (a child window of the main window), reached
// through the new-certificate tool and the certificate query tools.
void wireCertificates() {
    auto certificat = []() -> frmCE& {
        frmCE::zona() = frmMain::instance() ? frmMain::instance()->mdiArea() : nullptr;
        return frmCE::instance();
    };
    FrmCESlots& s = documentServices().frmCE;
    s.GenerareCE = [certificat] { certificat().GenerareCE(); };
    s.InterogareCE = [certificat](const QString& camp) { certificat().InterogareCE(camp); };
    s.InterogareCEDupa = [certificat](const QString& camp, const QString& valoare, const QString& nr) {
        certificat().InterogareCEDupa(camp, valoare, nr);
    };
}

// The record card of the current instrument (a child window of the main window).
void wireCard() {
    documentServices().ferestre.frmFisa = [] {
        frmFisa::instance().Show(frmMain::instance() ? frmMain::instance()->mdiArea() : nullptr);
    };
}

// The verification bulletin (a child window of the main window), reached
// through the new-bulletin gate, "Existent" and the bulletin query tools.
void wireBulletins() {
    auto bvm = []() -> frmBVM& {
        frmBVM::setArea(frmMain::instance() ? frmMain::instance()->mdiArea() : nullptr);
        return frmBVM::instance();
    };
    FrmBVMSlots& b = documentServices().frmBVM;
    b.GenerareBVM = [bvm] { bvm().GenerareBVM(); };
    b.BVMExistent = [bvm](const QString& nr) { bvm().BVMExistent(nr); };
    b.InterogareBVM = [bvm](const QString& camp) { bvm().InterogareBVM(camp); };
    b.InterogareBVMDupa = [bvm](const QString& camp, const QString& valoare, const QString& nr) {
        bvm().InterogareBVMDupa(camp, valoare, nr);
    };
}

// The annual plan and the financial forecast (child windows of the main window).
void wireAnnualPlan() {
    FerestreSlots& f = documentServices().ferestre;
    f.frmAnualPlanificare = [] {
        frmAnualPlanificare::instance().Show(frmMain::instance() ? frmMain::instance()->mdiArea() : nullptr);
    };
    f.frmFin = [] { frmFin::instance().Show(frmMain::instance() ? frmMain::instance()->mdiArea() : nullptr); };
}

// The test report and the measurement bulletin (child windows of the main
// window), reached through their new-document tools and their query tools.
void wireTestReports() {
    auto raport = []() -> frmBM& {
        frmBM::setArea(frmMain::instance() ? frmMain::instance()->mdiArea() : nullptr);
        return frmBM::instance();
    };
    auto buletin = []() -> frmBM2& {
        frmBM2::setArea(frmMain::instance() ? frmMain::instance()->mdiArea() : nullptr);
        return frmBM2::instance();
    };
    FrmBMSlots& r = documentServices().frmBM;
    r.GenerareBM = [raport] { raport().GenerareBM(); };
    r.InterogareBM = [raport](const QString& camp) { raport().InterogareBM(camp); };
    r.InterogareBMDupa = [raport](const QString& camp, const QString& valoare, const QString& nr) {
        raport().InterogareBMDupa(camp, valoare, nr);
    };
    FrmBMSlots& b = documentServices().frmBM2;
    b.GenerareBM = [buletin] { buletin().GenerareBM(); };
    b.InterogareBM = [buletin](const QString& camp) { buletin().InterogareBM(camp); };
    b.InterogareBMDupa = [buletin](const QString& camp, const QString& valoare, const QString& nr) {
        buletin().InterogareBMDupa(camp, valoare, nr);
    };
}

}  // namespace

void wireTarvex() {
    [[maybe_unused]] StartupHooks& hooks = startupHooks();
    // Each part adds its slots below.
    wireCommandBar(hooks);
    wireSelection();
    wireCard();
    wireCertificates();
    wireBulletins();
    wireTestReports();
    wireServices(hooks);
    wirePlanner(hooks);
    wireAnnualPlan();
    hooks.showMainWindow = [] {
        frmMain* window = frmMain::instance();
        if (!window) return;
        // The whole screen also where no window manager maximises it.
        if (QScreen* screen = QGuiApplication::primaryScreen()) window->setGeometry(screen->availableGeometry());
        window->showMaximized();
        activeBar().layoutNow();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    hooks.showRegister = [] { frmTabele::instance().Show(frmMain::instance() ? frmMain::instance()->mdiArea() : nullptr); };
}
