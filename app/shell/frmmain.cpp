#include "shell/frmmain.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "platform/dao/dao.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/msgbox.h"
#include "shell/globals.h"
#include "shell/module1.h"
#include "shell/module3.h"
#include "shell/settingsfiles.h"
#include "shell/startup.h"

namespace {
frmMain* current = nullptr;

void run(const std::function<void()>& step) {
    if (step) step();
}
}  // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(vb::AppTitle);
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("MDIArea"));
    mdi_->setBackground(QColor(128, 128, 128));
    setCentralWidget(mdi_);
    resize(1024, 700);
    current = this;
    fereastraActiva_ = connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { urmaresteFereastraActiva(); });
}

void frmMain::urmaresteFereastraActiva() {
    disconnect(titluCopil_);
    QMdiSubWindow* activa = mdi_->activeSubWindow();
    // Child windows always fill the frame: the one that comes back to the
    // front when another closes is maximised again.
    if (activa && activa->isVisible() && !activa->isMaximized()) {
        activa->setGeometry(mdi_->viewport()->rect());
        activa->showMaximized();
    }
    // A window closed through its own toolbar is only hidden; the frame may
    // still hand it the focus (while a file dialog is open, for one), but the
    // caption never names a window that is not on the screen.
    QWidget* copil = activa && !activa->isHidden() ? activa->widget() : nullptr;
    auto titlu = [this, copil] {
        const QString t = copil ? copil->windowTitle() : QString();
        setWindowTitle(t.isEmpty() ? vb::AppTitle : vb::AppTitle + QStringLiteral(" - [") + t + QLatin1Char(']'));
    };
    if (copil) titluCopil_ = connect(copil, &QWidget::windowTitleChanged, this, titlu);
    titlu();
}

frmMain::~frmMain() {
    disconnect(fereastraActiva_);
    disconnect(titluCopil_);
    if (current == this) current = nullptr;
}

frmMain* frmMain::instance() { return current; }

void frmMain::closeEvent(QCloseEvent* event) {
    mdi_->closeAllSubWindows();
    QMainWindow::closeEvent(event);
}

bool frmMain::Form_Load() {
    StartupHooks& hooks = startupHooks();
    StergereCopiiNeterminate();

    // The settings files beside the program.
    Module2::CitireCoduri();
    if (Module2::CitireCaleSalvare() == 1) {
        MsgBox(QStringLiteral("Cale salvare setata implicit!") + vb::vbCrLf + QStringLiteral("Anuntati responsabilul IT!"),
               vb::vbCritical, QStringLiteral("Atentie..."));
    }
    Module1::InitializarePozitiiColoane();
    CautareEditare = 0;
    FisierHelp = ProgramFolder::shippedFile(QStringLiteral("help/tarvex.html"));
    Module2::CitireSetari();
    Module2::CitireNumeUnitate();
    Module3::CitireSeparatorData();
    FiltruDataActiv = 0;
    FiltruGrupActiv = 0;

    // The command bar from tarvex.tb2 and the user's UserChanges.tb2.
    run(hooks.loadCommandBar);
    NumarStart = 1;

    // The database is first touched here: the summary counts the instruments.
    const QString baza = ProgramFolder::file(QStringLiteral("tarv7.mdb"));
    if (!BazaDatePornire(baza)) return false;
    if (!AducereLaZiBazaDate(baza)) return false;
    run(hooks.showSplashAndSummary);

    Module1::InitializareTabele();
    run(hooks.presetDateRange);
    run(hooks.fillCommandBarTools);
    run(hooks.arrangeBands);
    run(hooks.showMainWindow);
    run(hooks.showRegister);
    run(hooks.completeCommandBarTools);
    if (Setari.PlanificareAutomata != 0) run(hooks.fillPlannerAutomatically);
    return true;
}
