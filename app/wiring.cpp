#include "wiring.h"

#include "shell/startup.h"

void wireTarvex() {
    [[maybe_unused]] StartupHooks& hooks = startupHooks();
    // Each part adds its slots below.
}
