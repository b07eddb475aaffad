// build: turns an installer project into one self-extracting installation
// program. Usage: build PROJECT[.vsk]
#include "Build.h"

int main(int argc, char** argv) { return Build::Run(argc, argv); }
