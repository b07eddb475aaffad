/*
 * Packs files into a package through an external pack library loaded at run time from the
 * program's own folder. TPacker loads the library and resolves its Create, AddFile and Close entry
 * points, and Open creates the package. AddFiles and AddFolder then walk folders and pass each
 * matching file to AddFile, which hands the library PackCallback. PackCallback forwards progress
 * to the handler that AddFile stored in ProgressHandler. Release closes an open package before
 * unloading the library.
 */
#include "Packer.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "Raise.h"
#include "qvFileFind.h"
#include "qvFileUtils.h"
#include "qvSysUtils.h"

namespace Packer {

// Shared between AddFile and PackCallback; it keeps the last handler given until the next AddFile.
TPackProgress ProgressHandler = nullptr;

namespace {

// The callback handed to the library; bound to no object.
int32_t PackCallback(const char* FileName, int32_t, int32_t FileSize, int32_t BlockSize, int32_t Processed,
                     const void*) {
  // Returns -1 with no handler or when the handler returns true, and 0 when it returns false; a
  // null name reaches the handler as "".
  if (!ProgressHandler) return -1;
  return ProgressHandler(FileName ? FileName : "", BlockSize, Processed, FileSize) ? -1 : 0;
}

// Closes a folder search however the walk ends.
struct SearchGuard {
  // Closes the search on every way out of the walk, early returns included.
  qvFileFind::TSearchRecEx& Rec;
  ~SearchGuard() { qvFileFind::FindCloseRec(Rec); }
};

// Two paths name one file when both stat calls succeed and device and inode match; a failed stat
// gives false.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

std::string ProgramDir() {
  char buf[PATH_MAX];
  // readlink adds no terminator, so the string is built from the n bytes it reports.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return qvFileUtils::AddBackslash(qvSysUtils::GetCurrentDir());
  return qvSysUtils::ExtractFilePath(std::string(buf, static_cast<std::size_t>(n)));
}

// For example, "sub/a.txt" is stored as "sub\a.txt".
std::string StoredForm(const std::string& path) {
  std::string s = path;
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// Loads the library, then creates the package at once.
TPacker::TPacker(const std::string& ArchiveName) : TPacker(ArchiveName, Unopened{}) { Open(); }

TPacker::TPacker(const std::string& ArchiveName, Unopened) : FArchiveName(ArchiveName) {
  const std::string lib = ProgramDir() + "Pack.dll";
  LibHandle = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!LibHandle) Build::Raise<qvSysUtils::Exception>("Can't load pack library");
  CreateProc = reinterpret_cast<decltype(CreateProc)>(::dlsym(LibHandle, "Create"));
  AddFileProc = reinterpret_cast<decltype(AddFileProc)>(::dlsym(LibHandle, "AddFile"));
  CloseProc = reinterpret_cast<decltype(CloseProc)>(::dlsym(LibHandle, "Close"));
  // The library is unloaded before raising, so no handle is left open.
  if (!CreateProc || !AddFileProc || !CloseProc) {
    Release();
    Build::Raise<qvSysUtils::Exception>("Important functions was not found in the pack library");
  }
}

void TPacker::Open() {
  if (FOpen) return;
  FOpen = true;
  errno = 0;
  // errno is cleared first, so the report carries the library's own error, or EIO when it sets
  // none.
  if (CreateProc(FArchiveName.c_str()) == 0) {
    const int err = errno != 0 ? errno : EIO;
    Release();
    qvSysUtils::RaiseFailure("create the package " + FArchiveName + ".1", err);
  }
}

TPacker::~TPacker() { Release(); }

void TPacker::Release() {
  // Close runs before dlclose, because CloseProc lives in the unloaded library; the reset pointers
  // make a second call do nothing.
  if (FOpen && CloseProc) CloseProc();
  FOpen = false;
  if (LibHandle) ::dlclose(LibHandle);
  LibHandle = nullptr;
  CreateProc = nullptr;
  AddFileProc = nullptr;
  CloseProc = nullptr;
}

bool TPacker::Close() {
  if (!FOpen) return true;
  FOpen = false;
  errno = 0;
  // A nonzero result is success; a closed packer also counts as success.
  if (CloseProc() != 0) return true;
  if (errno == 0) errno = EIO;  // a library that gives no reason
  return false;
}

void TPacker::Exclude(const std::string& FileName) { FExcluded.push_back(FileName); }

bool TPacker::IsExcluded(const std::string& FullName) const {
  // The archive name, the package the library writes and the output
  // program are never packed into themselves, under whatever path they are
  // reached.
  const std::string own[] = {FArchiveName, FArchiveName + ".1"};
  for (const std::string& s : own)
    if (FullName == s || SameFile(FullName, s)) return true;
  // Names given to Exclude match by string or by being the same file.
  for (const std::string& s : FExcluded)
    if (FullName == s || SameFile(FullName, s)) return true;
  return false;
}

bool TPacker::AddFile(const std::string& FileName, const std::string& StoredName, TPackProgress Handler) {
  ProgressHandler = Handler;
  errno = 0;
  bool ok = FOpen && AddFileProc(FileName.c_str(), StoredName.c_str(), PackCallback) != 0;
  // The failed path is kept for the caller's error report.
  if (!ok) FFailedFile = FileName;
  return ok;
}

bool TPacker::AddFolder(const std::string& Mask, bool Recursive, int PrefixLen, TPackProgress Handler) {
  const std::string Dir = qvSysUtils::ExtractFilePath(Mask);
  const std::string Pattern = qvSysUtils::ExtractFileName(Mask);
  // A folder link leading back into the walk adds nothing new: not entered.
  qvFileUtils::TWalkGuard walk(Dir.empty() ? "." : Dir);
  // A folder that is not entered counts as success.
  if (!walk.Entered()) return true;
  {
    qvFileFind::TSearchRecEx Rec;
    int r = qvFileFind::FindFirstRec(Mask, 0, 24, Rec);
    SearchGuard guard{Rec};
    while (r == 0) {
      const std::string Full = Dir + Rec.Name;
      if (!IsExcluded(Full)) {
        // With PrefixLen 5, "/img/sub/a.txt" is stored as "sub/a.txt"; a path no longer than the
        // prefix is stored with an empty name.
        std::string Stored = static_cast<int>(Full.size()) > PrefixLen ? Full.substr(PrefixLen) : std::string();
        if (!AddFile(Full, StoredForm(Stored), Handler)) return false;
      }
      r = qvFileFind::FindNextRec(Rec);
    }
  }
  // Files in this folder come first, then each found folder is walked with the same pattern; one
  // failed file stops the whole walk.
  if (!Recursive) return true;
  qvFileFind::TSearchRecEx Rec;
  int r = qvFileFind::FindFirstRec(Mask, 16, 0, Rec);
  SearchGuard guard{Rec};
  while (r == 0) {
    if (!AddFolder(Dir + Rec.Name + "/" + Pattern, Recursive, PrefixLen, Handler)) return false;
    r = qvFileFind::FindNextRec(Rec);
  }
  return true;
}

bool TPacker::AddFiles(const std::string& Mask, const std::string& BaseDir, bool Recursive,
                       TPackProgress Handler) {
  // The prefix is BaseDir's length once AddBackslash has run, so stored names start below it.
  return AddFolder(Mask, Recursive, static_cast<int>(qvFileUtils::AddBackslash(BaseDir).size()), Handler);
}

}  // namespace Packer
