#include "qvFileFind.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "qvFileUtils.h"
#include "qvSysUtils.h"

namespace qvFileFind {

int FindFirstRec(const std::string& mask, uint32_t includeAttr, uint32_t excludeAttr, TSearchRecEx& rec) {
  rec.IncludeAttr = includeAttr == 0 ? 63 : includeAttr;
  rec.ExcludeAttr = excludeAttr;
  rec.Path = qvSysUtils::ExtractFilePath(mask);
  rec.Entries.clear();
  rec.Current = 0;
  rec.FindHandle = -1;
  std::string pattern = qvSysUtils::ExtractFileName(mask);

  DIR* d = opendir(rec.Path.empty() ? "." : rec.Path.c_str());
  if (!d) return ERROR_PATH_NOT_FOUND;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (!pattern.empty() && qvFileUtils::MatchesFileMask(n, pattern)) rec.Entries.push_back(n);
  }
  closedir(d);
  if (rec.Entries.empty()) return ERROR_FILE_NOT_FOUND;
  std::sort(rec.Entries.begin(), rec.Entries.end());
  rec.FindHandle = 1;
  int r = FindMatching(rec);
  if (r != 0) {
    rec.Entries.clear();
    rec.FindHandle = -1;
  }
  return r;
}

int FindMatching(TSearchRecEx& rec) {
  for (; rec.Current < rec.Entries.size(); ++rec.Current) {
    const std::string& name = rec.Entries[rec.Current];
    if (name == "." || name == "..") continue;
    std::string full = rec.Path + name;
    uint32_t attr = qvFileUtils::GetFileAttributes(full);
    if (attr == qvFileUtils::INVALID_FILE_ATTRIBUTES) continue;  // gone meanwhile
    uint32_t checked = attr & 63;
    if (!(rec.IncludeAttr == 63 || (checked & rec.IncludeAttr) != 0)) continue;
    if ((checked & rec.ExcludeAttr) != 0) continue;

    struct stat st {};
    if (stat(full.c_str(), &st) != 0) lstat(full.c_str(), &st);
    rec.FindData.Mode = st.st_mode;
    rec.FindData.Size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
    rec.FindData.LastWriteTime = st.st_mtim;
    if (S_ISREG(st.st_mode)) qvSysUtils::CheckFileSize(full, st.st_size);
    rec.Time = qvFileUtils::DateTimeToFileDate(st.st_mtim.tv_sec);
    rec.Size = static_cast<int32_t>(rec.FindData.Size & 0xFFFFFFFF);
    rec.Attr = attr;
    rec.Name = name;
    rec.FullName = full;
    return 0;
  }
  return ERROR_NO_MORE_FILES;
}

int FindNextRec(TSearchRecEx& rec) {
  if (rec.FindHandle == -1 || rec.Current >= rec.Entries.size()) return ERROR_NO_MORE_FILES;
  ++rec.Current;
  return FindMatching(rec);
}

void FindCloseRec(TSearchRecEx& rec) {
  if (rec.FindHandle != -1) {
    rec.Entries.clear();
    rec.Current = 0;
  }
}

}  // namespace qvFileFind
