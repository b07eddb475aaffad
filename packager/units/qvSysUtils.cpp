/*
 * Implements the helpers declared in qvSysUtils.h. RaiseFailure records its caller's address in
 * RaiseAddress before it throws. Case mapping and comparison touch ASCII letters only. The path
 * functions split and normalise text around PathDelim. Only GetCurrentDir, ExpandFileName (through
 * it) and FileExists look at the file system.
 */
#include "qvSysUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace qvSysUtils {

const void* RaiseAddress = nullptr;

void RaiseFailure(const std::string& action, int error) {
  // The address is recorded before either throw so the report shows who called RaiseFailure;
  // noinline in the header keeps this a real call.
  RaiseAddress = __builtin_return_address(0);
  // Any other errno, such as EACCES with action "write file X", gives "Cannot write file X: "
  // followed by strerror's text.
  if (error == ENOMEM || error == EAGAIN) throw EOutOfMemory("Not enough memory to " + action);
  throw EInOutError(WithReason("Cannot " + action, error));
}

void CheckFileSize(const std::string& fileName, int64_t size) {
  if (size > MaxFileSize)
    Raise<EInOutError>("File " + fileName + " is too large: files of 2 GiB or more cannot be packed");
}

// Only the 26 ASCII letters shift by 32; bytes of UTF-8 sequences pass unchanged whether char is
// signed or not.
static char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
static char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

std::string UpperCase(const std::string& s) {
  std::string r(s);
  for (char& c : r) c = upper(c);
  return r;
}

std::string LowerCase(const std::string& s) {
  std::string r(s);
  for (char& c : r) c = lower(c);
  return r;
}

int CompareText(const std::string& a, const std::string& b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // The bytes compare unsigned after upper-casing, so a UTF-8 lead byte such as 0xC3 sorts after
    // every ASCII letter.
    unsigned char x = static_cast<unsigned char>(upper(a[i]));
    unsigned char y = static_cast<unsigned char>(upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // When the texts are equal up to the shorter length, the shorter sorts first: "ab" against "ABC"
  // gives -1.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

std::string Trim(const std::string& s) {
  // The cast keeps bytes 0x80 and above from reading as negative, so UTF-8 letters at the ends are
  // kept.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

std::string ExtractFilePath(const std::string& path) {
  size_t p = path.rfind(PathDelim);
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileDir(const std::string& path) {
  std::string d = ExtractFilePath(path);
  // Requiring a size above 1 spares the root: "/b" gives "/", "/a/b" gives "/a".
  if (d.size() > 1 && d.back() == PathDelim) d.pop_back();
  return d;
}

std::string ExtractFileName(const std::string& path) {
  size_t p = path.rfind(PathDelim);
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractFileExt(const std::string& path) {
  std::string name = ExtractFileName(path);
  size_t p = name.rfind('.');
  // Only the name part is searched, so "/a.b/c" has no extension, while ".bashrc" is all
  // extension.
  return p == std::string::npos ? std::string() : name.substr(p);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  size_t slash = path.rfind(PathDelim);
  size_t dot = path.rfind('.');
  // A dot counts only after the last "/": with ".x", "/a.b/c" becomes "/a.b/c.x" and "f.tar.gz"
  // becomes "f.tar.x".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    return path.substr(0, dot) + ext;
  return path + ext;
}

std::string GetCurrentDir() {
  std::vector<char> buf(4096);
  for (;;) {
    if (getcwd(buf.data(), buf.size())) return std::string(buf.data());
    // Only a buffer that is too small is retried, doubling 4096 to 8192 and on; any other failure
    // gives "".
    if (errno != ERANGE) return std::string();
    buf.resize(buf.size() * 2);
  }
}

std::string ExpandFileName(const std::string& path) {
  if (path.empty()) return std::string();
  std::string full = path[0] == PathDelim ? path : GetCurrentDir() + PathDelim + path;
  bool trailing = full.size() > 1 && full.back() == PathDelim;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < full.size()) {
    size_t j = full.find(PathDelim, i);
    if (j == std::string::npos) j = full.size();
    std::string part = full.substr(i, j - i);
    // Empty parts and "." are dropped and ".." removes the part before it, doing nothing at the
    // root. With current folder "/home/u", "../x//y/." gives "/home/x/y", and "/../a" gives "/a".
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string r;
  for (const auto& p : parts) r += PathDelim + p;
  // When every part is gone the result is the root; otherwise a trailing "/" of the input is put
  // back, so "a/" gives "/home/u/a/".
  if (r.empty()) return std::string(1, PathDelim);
  if (trailing) r += PathDelim;
  return r;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string SysErrorMessage(int error) { return std::strerror(error); }

std::string WithReason(const std::string& text, int error) { return text + ": " + SysErrorMessage(error); }

}  // namespace qvSysUtils
