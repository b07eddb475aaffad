/*
 * Holds INI text in memory as an ordered list of named sections, each a list of "name=value"
 * lines, and writes it back in one fixed layout. LoadFromFile reads the whole file, ParseText
 * splits it into sections under the load options, and MergeDuplicates keeps only the first of each
 * repeated section. Reads and writes touch only memory, through FindKey, and set FModified.
 * UpdateFile later rewrites the whole file through the handle that a writable object keeps from
 * its load. The constructor, SetFileName and the destructor all flush before they rebind or end.
 */
#include "qvIniFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <numeric>

#include "qvStrUtils.h"
#include "qvSysUtils.h"
#include "qvUtils.h"

namespace qvIniFile {

using qvSysUtils::EInOutError;
using qvSysUtils::Raise;
using namespace qvFileUtils;

// --- TSectionList -----------------------------------------------------------

int TSectionList::IndexOf(const std::string& name) {
  // The search starts at the last hit and wraps around, so repeated lookups of the same or the
  // next section stop early. For example, with 5 sections and LastIndex 3, the order is 3, 4, 0,
  // 1, 2.
  const int n = Count();
  if (n == 0) return -1;
  // LastIndex is a public field, so it is pulled into range before it is used as the start.
  if (LastIndex < 0 || LastIndex >= n) LastIndex = 0;
  for (int k = 0; k < n; ++k) {
    int i = (LastIndex + k) % n;
    if (qvSysUtils::SameText(FItems[static_cast<size_t>(i)].Name, name)) {
      LastIndex = i;
      return i;
    }
  }
  return -1;
}

int TSectionList::Add(const std::string& name) {
  // Add never checks the name, so a repeated name gives a second section; ParseText relies on this
  // and lets MergeDuplicates sort it out.
  FItems.push_back(Item{name, std::make_unique<TStringList>()});
  return Count() - 1;
}

void TSectionList::Delete(int index) {
  // An index out of range is ignored.
  if (index < 0 || index >= Count()) return;
  FItems.erase(FItems.begin() + index);
  // Later indices shift down, so the cached search start no longer points where it did.
  LastIndex = 0;
}

void TSectionList::Clear() {
  FItems.clear();
  LastIndex = 0;
}

bool TSectionList::MergeDuplicates() {
  if (Count() < 2) return false;
  // The sort works on positions, not items, so file order survives. stable_sort keeps equal names
  // in file order, so the first of each run is the earliest in the file. For example, sections A,
  // b, a give order 0, 2, 1, and 2 is marked; A and b remain.
  std::vector<size_t> order(FItems.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
    return qvSysUtils::CompareText(FItems[a].Name, FItems[b].Name) < 0;
  });
  std::vector<bool> drop(FItems.size(), false);
  bool any = false;
  for (size_t k = 1; k < order.size(); ++k) {
    // Runs of equal names keep their file order (stable sort): the first stays.
    if (qvSysUtils::SameText(FItems[order[k]].Name, FItems[order[k - 1]].Name)) {
      drop[order[k]] = true;
      any = true;
    }
  }
  if (!any) return false;
  // Kept items move to a new vector in file order; the lines of dropped sections are lost with
  // them.
  std::vector<Item> kept;
  for (size_t i = 0; i < FItems.size(); ++i)
    if (!drop[i]) kept.push_back(std::move(FItems[i]));
  FItems = std::move(kept);
  LastIndex = 0;
  return true;
}

// --- TqvIniFile -------------------------------------------------------------

TqvIniFile::TqvIniFile(const std::string& fileName, bool readOnly, bool skipComments, bool keysOnly,
                       bool trimEquals, bool stripQuotes)
    : FReadOnly(readOnly),
      FSkipComments(skipComments),
      FKeysOnly(keysOnly),
      FTrimEquals(trimEquals),
      FStripQuotes(stripQuotes) {
  SetFileName(fileName);
}

TqvIniFile::~TqvIniFile() {
  try {
    // No exception may leave a destructor, so a failed flush is shown through qvUtils::ErrorBox
    // and its changes end with the object.
    UpdateFile();
  } catch (const std::exception& e) {
    qvUtils::ErrorBox(e.what());
  }
  CloseFileHandle(FHandle);
}

void TqvIniFile::SetFileName(const std::string& name) {
  // The order matters: pending changes reach the old file through the old handle before that
  // handle is closed and the sections are cleared.
  UpdateFile();
  CloseFileHandle(FHandle);
  ClearSections();
  FFileName = name;
  // A name with no path delimiter is placed under the folder from qvUtils::GetWindowsDir. An empty
  // name loads nothing and leaves the object unbound, so UpdateFile writes nothing.
  if (!name.empty() && name.find(qvSysUtils::PathDelim) == std::string::npos)
    FFileName = AddBackslash(qvUtils::GetWindowsDir()) + name;
  if (!name.empty()) LoadFromFile();
  // Repeated sections dropped by the load reach the file only with the next
  // flush that has other changes to write.
  FModified = false;
}

void TqvIniFile::ClearSections() {
  FSections.Clear();
  // FLastSection is FindKey's search start; it is reset because old indices no longer hold.
  FLastSection = 0;
}

bool TqvIniFile::LoadFromFile() {
  FLastSection = 0;
  CloseFileHandle(FHandle);
  // A missing file gives no sections and no handle; a writable object then opens, and creates, the
  // file at its first flush.
  if (!qvSysUtils::FileExists(FFileName)) return false;
  // A read-only open lets others read and write. A writable open shares only reading, so other
  // writers are kept out while the handle is held.
  THandle h = FReadOnly
                  ? OpenFileHandle(FFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL)
                  : OpenFileHandle(FFileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) Raise<EInOutError>(qvSysUtils::WithReason("Cannot open file " + FFileName, errno));
  std::string text;
  char buf[65536];
  for (;;) {
    int32_t n = FileRead(h, buf, sizeof buf);
    if (n < 0) {
      // errno is saved before CloseFileHandle can overwrite it.
      const int err = errno;
      CloseFileHandle(h);
      Raise<EInOutError>(qvSysUtils::WithReason("Cannot read file " + FFileName, err));
    }
    // FileRead returns 0 at end of file; until then, each chunk of up to 65536 bytes is appended.
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ParseText(text);
  bool dropped = FSections.MergeDuplicates();
  // A writable object keeps the handle, so UpdateFile rewrites the same file without opening it
  // again.
  if (FReadOnly)
    CloseFileHandle(h);
  else
    FHandle = h;
  return dropped;
}

void TqvIniFile::ParseText(const std::string& text) {
  // Stays null until the first header, so lines before any "[...]" are read and then dropped.
  TStringList* current = nullptr;
  size_t pos = 0;
  // A UTF-8 byte order mark, as some editors put before the text, would
  // otherwise hide the first section header and every key under it.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  while (pos < text.size()) {
    // A line ends at CR LF, LF or a lone CR.
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end;
    if (pos < text.size()) {
      // CR LF counts as one line end. "a\r\r\nb" gives "a", then an empty line that is skipped,
      // then "b".
      if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
      ++pos;
    }

    line = qvSysUtils::Trim(line);
    // Trimming comes first, so indented ";" lines also count as comments.
    if (FSkipComments && !line.empty() && line[0] == ';') line.clear();
    if (line.empty()) continue;
    // Every header opens a new section, even a repeated one. "[]" gives a section with an empty
    // name.
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      current = FSections.GetSection(FSections.Add(line.substr(1, line.size() - 2)));
      continue;
    }
    // Only blanks next to the first "=" are removed. "key \t= \tv=w" becomes "key=v=w". A line
    // that starts with "=" keeps its blanks.
    if (FTrimEquals) {
      size_t eq;
      while ((eq = line.find('=')) != std::string::npos && eq > 0 && (line[eq - 1] == ' ' || line[eq - 1] == '\t'))
        line.erase(eq - 1, 1);
      eq = line.find('=');
      if (eq != std::string::npos && eq > 0)
        while (eq + 1 < line.size() && (line[eq + 1] == ' ' || line[eq + 1] == '\t')) line.erase(eq + 1, 1);
    }
    if (FStripQuotes) {
      size_t eq = line.find('=');
      // At least two characters must follow "=", so the opening and closing quote are separate
      // characters. k="v" becomes k=v and k='' becomes k=, but k="v' stays as it is.
      if (eq != std::string::npos && eq > 0 && line.size() - eq - 1 >= 2) {
        char q = line[eq + 1];
        if ((q == '"' || q == '\'') && q == line.back()) {
          line.pop_back();
          line.erase(eq + 1, 1);
        }
      }
    }
    if (FKeysOnly && line.find('=') == std::string::npos) continue;
    if (current) current->Add(line);
  }
}

int TqvIniFile::FindKey(const std::string& section, const std::string& ident, TStringList*& lines,
                        bool createSection) {
  lines = nullptr;
  const int n = FSections.Count();
  if (n > 0) {
    // This is its own search start, apart from FSections.LastIndex, so IndexOf callers and FindKey
    // callers do not move each other's start.
    if (FLastSection < 0 || FLastSection >= n) FLastSection = 0;
    for (int k = 0; k < n; ++k) {
      int i = (FLastSection + k) % n;
      if (qvSysUtils::SameText(FSections.Name(i), section)) {
        FLastSection = i;
        lines = FSections.GetSection(i);
        // Callers tell a missing key (-1 with lines set) from a missing section (-1 with lines
        // null).
        return lines->IndexOfName(ident);
      }
    }
  }
  // A missing section is appended and becomes the search start, so the caller gets -1 with lines
  // pointing at an empty list.
  if (createSection) {
    FLastSection = FSections.Add(section);
    lines = FSections.GetSection(FLastSection);
  }
  return -1;
}

std::string TqvIniFile::ReadString(const std::string& section, const std::string& ident, const std::string& def) {
  TStringList* lines;
  int i = FindKey(section, ident, lines, false);
  if (!lines || i < 0) return def;
  return lines->ValueFromIndex(i);
}

void TqvIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  // An empty ident acts as a command: with an empty section and value it flushes the file;
  // otherwise it erases the section.
  if (ident.empty()) {
    if (section.empty() && value.empty())
      UpdateFile();
    else
      EraseSection(section);
    return;
  }
  std::string line = ident + "=" + value;
  TStringList* lines;
  int i = FindKey(section, ident, lines, true);
  if (i < 0) {
    lines->Add(line);
    FModified = true;
  } else if ((*lines)[i] != line) {
    lines->Set(i, line);
    FModified = true;
  }
}

int32_t StrToIntDef(const std::string& s, int32_t def) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  }
  // Nothing left after blanks, sign or "$" gives def; for example, "-" or "$".
  if (i >= s.size()) return def;
  // Digits add up in 64 bits and stop at the first value above 32 bits, so a long text cannot
  // wrap; "4294967296" gives def.
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return def;
    v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    if (v > 0xFFFFFFFFull) return def;
  }
  // Hex is taken as unsigned 32-bit and negated modulo 2^32: "$FFFFFFFF" gives -1 and "-$10" gives
  // -16.
  if (hex) {
    uint32_t u = static_cast<uint32_t>(v);
    if (negative) u = 0u - u;
    return static_cast<int32_t>(u);
  }
  if (negative) {
    // Decimal reaches -2147483648 when negative and 2147483647 when positive; "2147483648" gives
    // def.
    if (v > 0x80000000ull) return def;
    return static_cast<int32_t>(-static_cast<int64_t>(v));
  }
  if (v > 0x7FFFFFFFull) return def;
  return static_cast<int32_t>(v);
}

int32_t TqvIniFile::ReadInteger(const std::string& section, const std::string& ident, int32_t def) {
  std::string s = ReadString(section, ident, "");
  // A C-style prefix becomes "$": "0x1F" turns into "$1F", which gives 31. A missing key reads as
  // "", which gives def.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = "$" + s.substr(2, 255);
  return StrToIntDef(s, def);
}

void TqvIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value) {
  WriteString(section, ident, std::to_string(value));
}

bool TqvIniFile::ReadBool(const std::string& section, const std::string& ident, bool def) {
  // Any nonzero integer reads as true; text that does not parse gives def.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TqvIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TqvIniFile::ReadSection(const std::string& section, TStringList& strings) {
  int i = FSections.IndexOf(section);
  if (i < 0) return;
  const TStringList* lines = FSections.GetSection(i);
  // The name part of each line is appended; strings is not cleared, and a missing section leaves
  // it unchanged.
  for (int k = 0; k < lines->Count(); ++k) strings.Add(lines->Names(k));
}

void TqvIniFile::ReadSections(TStringList& strings) {
  strings.Clear();
  for (int i = 0; i < FSections.Count(); ++i) strings.Add(FSections.Name(i));
}

void TqvIniFile::ReadSectionValues(const std::string& section, TStringList& strings) {
  int i = FSections.IndexOf(section);
  if (i < 0) return;
  const TStringList* lines = FSections.GetSection(i);
  // SetNameValue replaces a name already in strings in place and appends the others.
  for (int k = 0; k < lines->Count(); ++k)
    qvStrUtils::SetNameValue(strings, qvStrUtils::NamePart((*lines)[k]), qvStrUtils::ValuePart((*lines)[k]));
}

void TqvIniFile::WriteSectionValues(const std::string& section, const TStringList& strings) {
  for (int k = 0; k < strings.Count(); ++k) {
    std::string name = qvStrUtils::NamePart(strings[k]);
    // A line without a name would erase the section: it is passed over.
    if (!name.empty()) WriteString(section, name, qvStrUtils::ValuePart(strings[k]));
  }
}

void TqvIniFile::EraseSection(const std::string& section) {
  int i = FSections.IndexOf(section);
  if (i < 0) return;
  FSections.Delete(i);
  FSections.LastIndex = 0;
  // FLastSection is reset as well, since later sections shift down.
  FLastSection = 0;
  FModified = true;
}

void TqvIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  TStringList* lines;
  // With createSection true, a missing section is appended empty. Layout and GetStrings skip empty
  // sections, so it never reaches the file.
  int i = FindKey(section, ident, lines, true);
  if (i >= 0) {
    lines->Delete(i);
    FModified = true;
  }
}

void TqvIniFile::GetStrings(TStringList& strings) {
  for (int i = 0; i < FSections.Count(); ++i) {
    const TStringList* lines = FSections.GetSection(i);
    if (lines->Count() == 0) continue;
    strings.Add("[" + FSections.Name(i) + "]");
    strings.AddStrings(*lines);
    strings.Add("");
  }
}

std::string TqvIniFile::Layout() const {
  std::string text;
  for (int i = 0; i < FSections.Count(); ++i) {
    const TStringList* lines = FSections.GetSection(i);
    if (lines->Count() == 0) continue;
    // A section "a" with line "k=v" gives "[a]\r\nk=v\r\n\r\n".
    text += "[" + FSections.Name(i) + "]\r\n";
    for (const std::string& l : lines->Items()) text += l + "\r\n";
    text += "\r\n";
  }
  return text;
}

void TqvIniFile::UpdateFile() {
  if (!FModified) return;
  // A read-only or unbound object skips writing, and its changes are then cleared.
  if (!FFileName.empty() && !FReadOnly) {
    // FHandle 0 means no file was found at load, so folders are made and the file is created.
    if (FHandle == 0) {
      ForceDirectories(qvSysUtils::ExtractFilePath(FFileName));
      THandle h = OpenFileHandle(FFileName, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
      if (h == INVALID_HANDLE_VALUE)
        Raise<EInOutError>(qvSysUtils::WithReason("Cannot write file " + FFileName, errno));
      FHandle = h;
    }
    std::string text = Layout();
    // Reserve the room first: a full disk then fails before the old content
    // is touched, never halfway through it.
    if (!text.empty()) {
      // posix_fallocate returns its error code and does not set errno, hence rc. EOPNOTSUPP and
      // EINVAL, where the file system cannot reserve room, are passed over.
      int rc = posix_fallocate(FHandle, 0, static_cast<off_t>(text.size()));
      if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL)
        Raise<EInOutError>(qvSysUtils::WithReason("Cannot write file " + FFileName, rc));
    }
    size_t done = 0;
    while (done < text.size()) {
      // Writing uses explicit offsets from 0, so the handle's position after the load does not
      // matter. A short write resumes where it stopped, and EINTR retries.
      ssize_t n = pwrite(FHandle, text.data() + done, text.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        Raise<EInOutError>(qvSysUtils::WithReason("Cannot write file " + FFileName, errno));
      done += static_cast<size_t>(n);
    }
    // This cuts any old tail. A 100-byte file rewritten with 60 bytes would otherwise keep its
    // last 40 old bytes.
    if (ftruncate(FHandle, static_cast<off_t>(text.size())) != 0)
      Raise<EInOutError>(qvSysUtils::WithReason("Cannot write file " + FFileName, errno));
  }
  // Reached only when nothing was raised, so a failed flush keeps FModified set and the next
  // UpdateFile tries again.
  FModified = false;
}

}  // namespace qvIniFile
