// Folder walks with a search record that filters entries by attribute masks,
// one to include and one to exclude.
//
// Linux form: the listing is read at the first call and sorted by name, so
// walks are repeatable; the name part of the mask matches without regard to
// case, "*" and "*.*" matching every name. Attributes are those of
// qvFileUtils::GetFileAttributes (mode bits). A matching file of 2 GiB or
// more raises EInOutError.
//
//   int r = FindFirstRec(dir + "*.*", 0, 24, rec);   // files only
//   while (r == 0) { use(rec.FullName); r = FindNextRec(rec); }
//   FindCloseRec(rec);
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace qvFileFind {

constexpr int ERROR_FILE_NOT_FOUND = 2;   // the mask matches nothing
constexpr int ERROR_PATH_NOT_FOUND = 3;   // the mask's folder cannot be listed
constexpr int ERROR_NO_MORE_FILES = 18;   // no further matching entry

// The raw data of the current entry.
struct TFindData {
  uint32_t Mode = 0;       // st_mode
  int64_t Size = 0;        // the full size
  timespec LastWriteTime{};
};

struct TSearchRecEx {
  uint32_t Time = 0;       // last-write time, local, MS-DOS date (high) and time (low)
  int32_t Size = 0;
  uint32_t Attr = 0;
  std::string Path;        // the mask's folder part with its "/", or empty
  std::string Name;
  std::string FullName;    // Path + Name
  uint32_t IncludeAttr = 0;
  uint32_t ExcludeAttr = 0;
  intptr_t FindHandle = -1;  // -1: no search open
  TFindData FindData;

  // The listing of the open search, with each entry's type as the listing
  // gives it (DT_*), which spares a stat where it already rules it out.
  std::vector<std::string> Entries;
  std::vector<unsigned char> Types;
  size_t Current = 0;
};

// Starts a search; 0 when rec holds a matching entry, else the error code
// (nothing is then open). Include 0 means any entry (63).
int FindFirstRec(const std::string& mask, uint32_t includeAttr, uint32_t excludeAttr, TSearchRecEx& rec);
int FindNextRec(TSearchRecEx& rec);
void FindCloseRec(TSearchRecEx& rec);
// From the current entry on, the first that matches the masks ("." and ".."
// never do); 0, or ERROR_NO_MORE_FILES.
int FindMatching(TSearchRecEx& rec);

}  // namespace qvFileFind
