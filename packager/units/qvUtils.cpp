#include "qvUtils.h"

#include <cstdio>
#include <cstdlib>

#include "qvArithm.h"
#include "qvFileUtils.h"
#include "qvSysUtils.h"

namespace qvUtils {

std::string AppTitle;
uint32_t MsgBoxFlags = 0;
intptr_t AppWindow = 0;

int MsgBox(intptr_t /*owner*/, const std::string& caption, const std::string& text, uint32_t flags) {
  std::string line = caption.empty() ? text : caption + ": " + text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  // The low four bits pick the button set and the first button is the answer; MB_OK, MB_OKCANCEL
  // and unknown sets give IDOK.
  switch (flags & 0xF) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
  }
}

void ErrorBox(const std::string& message) {
  qvArithm::Variant caption = qvArithm::ChooseVariant(AppTitle.empty(), std::string("Error"), AppTitle);
  // std::get needs the chosen caption to hold a std::string.
  MsgBox(AppWindow, std::get<std::string>(caption), message, MB_ICONERROR | MB_TASKMODAL | MsgBoxFlags);
}

std::string GetTempDir() {
  const char* env = std::getenv("TMPDIR");
  // An unset or relative TMPDIR falls back to "/tmp".
  std::string dir = (env && env[0] == '/') ? env : "/tmp";
  return qvFileUtils::AddBackslash(dir);
}

std::string GetWindowsDir() { return qvSysUtils::GetCurrentDir(); }

}  // namespace qvUtils
