// Message boxes and where things are.
//
// Linux form: there is no desktop to show a box on, so a message box is a
// line on standard error ("<caption>: <text>") that never waits for anyone;
// centring a box in the work area has no meaning and is gone. The Windows
// folder has no meaning either: GetWindowsDir gives the current folder, where
// bare file names are taken.
#pragma once

#include <cstdint>
#include <string>

namespace qvUtils {

// Caption of error boxes when not empty ("Error" otherwise).
extern std::string AppTitle;
// Added to the style of every box; kept for callers, has no effect here.
extern uint32_t MsgBoxFlags;
// Owner window of error boxes; kept for callers, has no effect here.
extern intptr_t AppWindow;

constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_RETRYCANCEL = 0x5;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_TASKMODAL = 0x2000;
constexpr uint32_t MB_SETFOREGROUND = 0x10000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// Writes "<caption>: <text>" (the text alone when the caption is empty) and a
// line end to standard error; returns the first button of the style, the
// answer nobody is there to change.
int MsgBox(intptr_t owner, const std::string& caption, const std::string& text, uint32_t flags);
// "Error: <message>" on standard error (AppTitle in place of "Error" when set).
void ErrorBox(const std::string& message);

// The folder for temporary files, ending in "/": $TMPDIR when it names an
// absolute path, else "/tmp/". Not created here.
std::string GetTempDir();
// The current folder, without a trailing "/" (except for the root).
std::string GetWindowsDir();

}  // namespace qvUtils
