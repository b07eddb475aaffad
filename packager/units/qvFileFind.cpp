/*
 * Runs a folder walk whose whole state lives in the search record, so separate records do not
 * share state. FindFirstRec lists the mask's folder once. It keeps the names that match the mask's
 * name part, sorted by byte value, together with the type the listing reports for each, and then
 * calls FindMatching. FindMatching moves Current forward to the first entry that passes both
 * attribute masks and fills the record's fields from a stat of it. FindNextRec steps past the
 * current entry and calls FindMatching again.
 */
#include "qvFileFind.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "qvFileUtils.h"
#include "qvSysUtils.h"

namespace qvFileFind {

int FindFirstRec(const std::string& mask, uint32_t includeAttr, uint32_t excludeAttr, TSearchRecEx& rec) {
  // Include 0 becomes 63, the six attribute bits from READONLY (1) to ARCHIVE (32); FindMatching
  // takes 63 as accepting any entry.
  rec.IncludeAttr = includeAttr == 0 ? 63 : includeAttr;
  rec.ExcludeAttr = excludeAttr;
  rec.Path = qvSysUtils::ExtractFilePath(mask);
  rec.Entries.clear();
  rec.Types.clear();
  rec.Current = 0;
  rec.FindHandle = -1;
  std::string pattern = qvSysUtils::ExtractFileName(mask);

  DIR* d = opendir(rec.Path.empty() ? "." : rec.Path.c_str());
  if (!d) return ERROR_PATH_NOT_FOUND;
  std::vector<std::pair<std::string, unsigned char>> found;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    // An empty name part matches nothing, so a mask that ends in "/" gives ERROR_FILE_NOT_FOUND.
    if (!pattern.empty() && qvFileUtils::MatchesFileMask(n, pattern)) found.emplace_back(n, e->d_type);
  }
  closedir(d);
  if (found.empty()) return ERROR_FILE_NOT_FOUND;
  // The pairs sort by name first, byte by byte, without folding case.
  std::sort(found.begin(), found.end());
  for (auto& [name, type] : found) {
    rec.Entries.push_back(std::move(name));
    rec.Types.push_back(type);
  }
  // The search counts as open only while FindMatching runs; when it finds nothing, the record is
  // reset so no search stays open.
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
    // What the listing already tells: a folder in a search without folders,
    // or anything but a folder or link in a search of folders only.
    const unsigned char type =
        rec.Current < rec.Types.size() ? rec.Types[rec.Current] : static_cast<unsigned char>(DT_UNKNOWN);
    // Worked example: include 0 and exclude 24 (VOLUME 8 plus DIRECTORY 16) skip every DT_DIR
    // entry here without a stat.
    const bool foldersOnly = (rec.IncludeAttr & ~qvFileUtils::FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (type == DT_DIR && (rec.ExcludeAttr & qvFileUtils::FILE_ATTRIBUTE_DIRECTORY)) continue;
    // Links and unknown types still go on to the stat, because they may lead to a folder.
    if (foldersOnly && type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN) continue;
    std::string full = rec.Path + name;
    struct stat st {};
    uint32_t attr = qvFileUtils::GetFileAttributesStat(full, st);
    if (attr == qvFileUtils::INVALID_FILE_ATTRIBUTES) continue;  // gone meanwhile
    uint32_t checked = attr & 63;
    if (!(rec.IncludeAttr == 63 || (checked & rec.IncludeAttr) != 0)) continue;
    if ((checked & rec.ExcludeAttr) != 0) continue;

    rec.FindData.Mode = st.st_mode;
    rec.FindData.Size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
    rec.FindData.LastWriteTime = st.st_mtim;
    // Raises for 2 GiB or more before Size keeps only the low 32 bits.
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
  // Steps past the entry already returned; otherwise FindMatching would return it again.
  ++rec.Current;
  return FindMatching(rec);
}

void FindCloseRec(TSearchRecEx& rec) {
  if (rec.FindHandle != -1) {
    rec.Entries.clear();
    rec.Types.clear();
    rec.Current = 0;
  }
}

}  // namespace qvFileFind
