#include "WorkFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "qvFileUtils.h"

namespace Build {

namespace {

const char kMarkText[] = "Vaskel Installer build utility work folder\n";

// The names CreateUniqueDirectory gives: 8 characters of "0"-"9", "A"-"V".
bool IsWorkFolderName(const char* Name) {
  if (std::strlen(Name) != 8) return false;
  for (const char* c = Name; *c; ++c)
    if (!((*c >= '0' && *c <= '9') || (*c >= 'A' && *c <= 'V'))) return false;
  return true;
}

// Whether Name in the folder Dir is the work folder of a build that is no
// longer running; then Mark is its mark, held locked by this build.
bool IsLeftOver(int Dir, const char* Name, int& Mark) {
  struct stat st {};
  if (::fstatat(Dir, Name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return false;
  const int Folder = ::openat(Dir, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (Folder < 0) return false;
  Mark = ::openat(Folder, TWorkFolder::MarkName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  ::close(Folder);
  if (Mark < 0) return false;
  // The mark is written only once its build holds it: a mark that reads
  // whole and is free belongs to no running build.
  char text[sizeof kMarkText];
  const ssize_t n = ::fstat(Mark, &st) == 0 && S_ISREG(st.st_mode) ? ::read(Mark, text, sizeof text) : -1;
  if (n == static_cast<ssize_t>(sizeof kMarkText - 1) && std::memcmp(text, kMarkText, n) == 0 &&
      ::flock(Mark, LOCK_EX | LOCK_NB) == 0)
    return true;
  ::close(Mark);
  Mark = -1;
  return false;
}

}  // namespace

int TWorkFolder::RemoveLeftOver(const std::string& TempDir) {
  const int Dir = ::open(TempDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Dir < 0) return 0;
  std::vector<std::string> Candidates;
  const int Listed = ::dup(Dir);
  if (DIR* d = Listed >= 0 ? ::fdopendir(Listed) : nullptr) {
    while (const dirent* e = ::readdir(d))
      if (IsWorkFolderName(e->d_name)) Candidates.push_back(e->d_name);
    ::closedir(d);
  } else if (Listed >= 0) {
    ::close(Listed);
  }
  int Removed = 0;
  for (const std::string& Name : Candidates) {
    int Mark = -1;
    if (!IsLeftOver(Dir, Name.c_str(), Mark)) continue;
    // Removed while its mark is held: no other build takes it meanwhile.
    if (qvFileUtils::DeleteDirectory(qvFileUtils::AddBackslash(TempDir) + Name, true)) ++Removed;
    ::close(Mark);
  }
  ::close(Dir);
  return Removed;
}

std::string TWorkFolder::Create(const std::string& TempDir) {
  Release();
  const std::string Name = qvFileUtils::CreateUniqueDirectory(TempDir);
  if (Name.empty()) return Name;
  const std::string Path = qvFileUtils::AddBackslash(TempDir) + Name + "/" + MarkName;
  Mark = ::open(Path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (Mark >= 0 && ::flock(Mark, LOCK_EX | LOCK_NB) == 0) {
    if (::write(Mark, kMarkText, sizeof kMarkText - 1) != static_cast<ssize_t>(sizeof kMarkText - 1))
      if (::ftruncate(Mark, 0) != 0) {  // an incomplete mark marks nothing
      }
  }
  return Name;
}

void TWorkFolder::Release() {
  if (Mark >= 0) ::close(Mark);
  Mark = -1;
}

}  // namespace Build
