// build: turns an installer project into one self-extracting installation
// program. Usage: build PROJECT[.vsk]
#include "Build.h"

namespace {

// The stop signals are caught before anything else of the program runs,
// the C++ run time's own start-up included: the system runs the functions
// of this list first, once it has loaded the program and its libraries. A
// signal from then on is named like any other.
void CatchStopsFirst() { Build::CatchStops(); }
[[gnu::used, gnu::section(".preinit_array")]] void (*const kCatchStopsFirst)() = CatchStopsFirst;

}  // namespace

int main(int argc, char** argv) { return Build::Run(argc, argv); }
