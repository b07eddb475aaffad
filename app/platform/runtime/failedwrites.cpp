/*
 * Sets SIGXFSZ and SIGPIPE to be ignored for the whole process.
 */
#include "platform/runtime/failedwrites.h"

#include <csignal>

void IgnoreFailedWriteSignals() {
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}
