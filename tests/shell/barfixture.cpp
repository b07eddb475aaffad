/*
 * Prepares every bar test from a known state. Globals and tables are emptied, the shipped database
 * and layout are copied into the program folder, a new active bar is made, and each window slot of
 * DocumentServices is replaced by a lambda that appends a readable call to log. A few slots answer
 * from fixture fields instead (planner, etalon, panouCitit), so a test steers what the bar is told
 * by setting them. TearDown undoes the same steps, bar and services before globals, with the base
 * class last. startBar runs the bar's start-up calls in order, and barState reads the filter state
 * back as letters.
 */
#include "barfixture.h"

#include <QDate>

namespace {
// ISO dates keep the logged filter calls independent of the locale.
QString d(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }
}  // namespace

void BarFixture::SetUp() {
    // The base class runs first; the copies below go into its folder through file().
    ProgramFolderTest::SetUp();
    resetGlobals();
    Module1::Golire();
    Module1::InitializareTabele();
    copyShippedDatabase();
    copyShippedLayout();
    resetActiveBar();
    // Clearing the services first leaves no slot from an earlier test.
    documentServices() = DocumentServices{};
    DocumentServices& s = documentServices();
    // Every recorder holds rec, which holds this; TearDown clears the services before the fixture
    // goes, so no recorder outlives it.
    auto rec = [this](const QString& call) { log << call; };
    FrmTabeleSlots& t = s.frmTabele;
    t.mTabele_Click = [rec](int16_t i) { rec(QStringLiteral("mTabele_Click(%1)").arg(i)); };
    t.mOperatii_Click = [rec](int16_t i) { rec(QStringLiteral("mOperatii_Click(%1)").arg(i)); };
    // Stores the flag so that PlanerAfisat reports whatever was last set, and logs it as True or
    // False.
    t.PlanerVisible = [this, rec](bool v) {
        planner = v;
        rec(QStringLiteral("PlanerVisible(%1)").arg(v ? QStringLiteral("True") : QStringLiteral("False")));
    };
    t.PlanerAfisat = [this] { return planner; };
    t.FiltruGeneral = [rec](int16_t col, const QDate& a, const QDate& b, bool next, int16_t c) {
        rec(QStringLiteral("FiltruGeneral(%1,%2,%3,%4,%5)").arg(col).arg(d(a), d(b)).arg(next).arg(c));
    };
    t.FiltruData = [rec](const QDate& a, const QDate& b, bool next, int16_t c) {
        rec(QStringLiteral("FiltruData(%1,%2,%3,%4)").arg(d(a), d(b)).arg(next).arg(c));
    };
    t.FiltruGrup = [rec](int16_t col, int16_t c) { rec(QStringLiteral("FiltruGrup(%1,%2)").arg(col).arg(c)); };
    t.AddInPlaner = [rec] { rec(QStringLiteral("AddInPlaner")); };
    t.DeleteMemoField = [rec] { rec(QStringLiteral("DeleteMemoField")); };
    t.DeletePlaner = [rec] { rec(QStringLiteral("DeletePlaner")); };
    t.AddInPlanerAut = [rec] { rec(QStringLiteral("AddInPlanerAut")); };
    // Only pane row 9, column 3 has a value, the fixture's etalon; every other cell reads empty.
    t.TabelAparat = [this](int r, int c) { return r == 9 && c == 3 ? etalon : QString(); };
    t.PanouCitit = [this] { return panouCitit; };
    t.Unload = [rec] { rec(QStringLiteral("Unload frmTabele")); };
    s.frmBVM.GenerareBVM = [rec] { rec(QStringLiteral("GenerareBVM")); };
    s.frmBVM.BVMExistent = [rec](const QString& n) { rec(QStringLiteral("BVMExistent(%1)").arg(n)); };
    s.frmBVM.InterogareBVM = [rec](const QString& f) { rec(QStringLiteral("InterogareBVM(%1)").arg(f)); };
    s.frmBVM.InterogareBVMDupa = [rec](const QString& f, const QString& v, const QString& n) {
        rec(QStringLiteral("InterogareBVMDupa(%1,%2,%3)").arg(f, v, n));
    };
    s.frmCE.GenerareCE = [rec] { rec(QStringLiteral("GenerareCE")); };
    s.frmCE.InterogareCE = [rec](const QString& f) { rec(QStringLiteral("InterogareCE(%1)").arg(f)); };
    s.frmCE.InterogareCEDupa = [rec](const QString& f, const QString& v, const QString& n) {
        rec(QStringLiteral("InterogareCEDupa(%1,%2,%3)").arg(f, v, n));
    };
    // frmBM and frmBM2 get the same recorders, told apart by the prefix on each logged call.
    for (auto* bm : {&s.frmBM, &s.frmBM2}) {
        const QString w = bm == &s.frmBM ? QStringLiteral("frmBM.") : QStringLiteral("frmBM2.");
        bm->GenerareBM = [rec, w] { rec(w + QStringLiteral("GenerareBM")); };
        bm->InterogareBM = [rec, w](const QString& f) { rec(w + QStringLiteral("InterogareBM(%1)").arg(f)); };
        bm->InterogareBMDupa = [rec, w](const QString& f, const QString& v, const QString& n) {
            rec(w + QStringLiteral("InterogareBMDupa(%1,%2,%3)").arg(f, v, n));
        };
    }
    FerestreSlots& f = s.ferestre;
    // Pairs each no-argument slot with the name it logs; note that TiparireRegistru logs as
    // TiparireTabel.
    const std::pair<std::function<void()>*, const char*> windows[] = {
        {&f.TiparireRegistru, "TiparireTabel"}, {&f.ExportTabel, "ExportTabel"}, {&f.BackupBD, "BackupBD"},
        {&f.RestaurareBD, "RestaurareBD"},     {&f.ReparareBD, "ReparareBD"},   {&f.frmSplash, "frmSplash"},
        {&f.frmStart, "frmStart"},             {&f.frmSet, "frmSet"},           {&f.frmSearch, "frmSearch"},
        {&f.frmSQL, "frmSQL"},                 {&f.frmLista, "frmLista"},       {&f.frmFin, "frmFin"},
        {&f.frmAnualPlanificare, "frmAnualPlanificare"}, {&f.frmFisa, "frmFisa"}, {&f.Ajutor, "Ajutor"},
        {&f.Iesire, "Iesire"},
    };
    for (const auto& [slot, name] : windows) {
        const QString n = QString::fromLatin1(name);
        *slot = [rec, n] { rec(n); };
    }
}

void BarFixture::TearDown() {
    resetActiveBar();
    documentServices() = DocumentServices{};
    resetGlobals();
    Module1::Golire();
    ProgramFolderTest::TearDown();
}

void BarFixture::copyShippedLayout() {
    // QFile::copy does not overwrite an existing file, so any older copy is removed first.
    QFile::remove(file(QStringLiteral("tarvex.tb2")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARVEX_SOURCE_DIR "/app/shell/tarvex.tb2"), file(QStringLiteral("tarvex.tb2"))));
}

void BarFixture::startBar() {
    // The four steps after it need a loaded layout; a failed load ends this helper at the
    // assertion.
    ASSERT_TRUE(Bara::IncarcareBara());
    Bara::PresetareDate();
    Bara::InitializareInterogari();
    Bara::InitializareBare();
    Bara::AranjareBenzi();
    // Leaves the current table at Query2, the instrument register that the register tests expect
    // after start-up.
    TabelCurent = QStringLiteral("Query2");
}

// Right after start-up this reads "-- -- -"; with both filters on and refresh shown, it reads "DG
// dg r".
QString BarFixture::barState() {
    QString s;
    s += bandVisible("Data") ? QLatin1Char('D') : QLatin1Char('-');
    s += bandVisible("Grup") ? QLatin1Char('G') : QLatin1Char('-');
    s += QLatin1Char(' ');
    s += tool("Selectie", "Data")->checked() ? QLatin1Char('d') : QLatin1Char('-');
    s += tool("Selectie", "Grup")->checked() ? QLatin1Char('g') : QLatin1Char('-');
    s += QLatin1Char(' ');
    s += tool("Selectie", "bRefresh")->visible() ? QLatin1Char('r') : QLatin1Char('-');
    return s;
}
