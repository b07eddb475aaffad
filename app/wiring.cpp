#include "wiring.h"

#include "register/frmtabele.h"
#include "shell/frmmain.h"
#include "shell/startup.h"

void wireTarvex() {
    [[maybe_unused]] StartupHooks& hooks = startupHooks();
    // Each part adds its slots below.
    hooks.showRegister = [] { frmTabele::instance().Show(frmMain::instance() ? frmMain::instance()->mdiArea() : nullptr); };
}
