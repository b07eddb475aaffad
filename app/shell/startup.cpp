#include "shell/startup.h"

StartupHooks& startupHooks() {
    static StartupHooks hooks;
    return hooks;
}
