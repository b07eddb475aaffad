// The build driver: turns an installer project (a .vsk file naming an image
// folder) into one self-extracting installation program.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace Build {

// Exit codes of a run.
constexpr int ExitOk = 0;
constexpr int ExitException = 1;   // an exception ended the run
constexpr int ExitInputError = 2;  // one of the input errors the run tests for

// The whole run; the exit code. Exceptions are reported here.
int Run(int argc, char** argv);

// Catches every signal that would end the process (vpk_signals.h): the run
// stops at its next step and says which signal stopped it. The program
// calls it before anything else of it runs (main.cpp); Run again.
void CatchStops();

// Writes Text and a line end to standard output and flushes it; raises
// EInOutError when standard output cannot be written.
void WriteLine(const std::string& Text);

// Processed / FileSize * 100 rounded to the nearest integer, halves to even
// (FileSize above 0).
int64_t Percent(int32_t Processed, int32_t FileSize);

// The progress handler handed to the package writer.
bool AddingProgress(const std::string& FileName, int32_t BlockSize, int32_t Processed, int32_t FileSize);

// The exception report: "Exception %s in module %s at %p." and the message.
std::string ExceptionReport(const std::exception& E);

}  // namespace Build
