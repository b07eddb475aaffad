/*
 * Keeps an ordered list of lines with case-insensitive search and name=value access, where the
 * name is the text before the first '='. Lookup by name scans short lists line by line. From 32
 * lines on, it uses a map from upper-cased name to position, which IndexOfName fills lazily from
 * FIndexed onward. Lines appended by Add or AddStrings are indexed on the next lookup, while
 * Insert, Delete, Sort and a renaming Set call InvalidateIndex because positions or names change.
 */
#include "qvClasses.h"

#include <algorithm>

#include "qvSysUtils.h"

// Appending leaves existing positions unchanged, so the index stays valid and picks up the new
// line on the next IndexOfName.
int TStringList::Add(const std::string& s) {
  FItems.push_back(s);
  return Count() - 1;
}

void TStringList::Insert(int index, const std::string& s) {
  if (index < 0 || index > Count()) throw std::out_of_range("TStringList index out of range");
  FItems.insert(FItems.begin() + index, s);
  InvalidateIndex();
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("TStringList index out of range");
  FItems.erase(FItems.begin() + index);
  InvalidateIndex();
}

namespace {
// The name of a line as the index keeps it; false for a line without "=".
bool IndexKey(const std::string& line, std::string& key) {
  size_t p = line.find('=');
  if (p == std::string::npos) return false;
  // Upper-cased so the map matches names case-insensitively, as the linear path does.
  key = qvSysUtils::UpperCase(line.substr(0, p));
  return true;
}
}  // namespace

void TStringList::Set(int index, const std::string& s) {
  std::string& line = FItems.at(static_cast<size_t>(index));
  std::string before, after;
  const bool had = IndexKey(line, before), has = IndexKey(s, after);
  // Only a change of name, or of having one at all, calls InvalidateIndex; a new value under the
  // same name keeps the index.
  if (had != has || before != after) InvalidateIndex();
  line = s;
}

void TStringList::AddStrings(const TStringList& other) {
  FItems.insert(FItems.end(), other.FItems.begin(), other.FItems.end());
}

void TStringList::Sort() {
  InvalidateIndex();
  // Stable, so lines equal apart from case keep their relative order.
  std::stable_sort(FItems.begin(), FItems.end(), [](const std::string& a, const std::string& b) {
    return qvSysUtils::CompareText(a, b) < 0;
  });
}

int TStringList::IndexOf(const std::string& s) const {
  for (int i = 0; i < Count(); ++i)
    if (qvSysUtils::SameText(FItems[static_cast<size_t>(i)], s)) return i;
  return -1;
}

std::string TStringList::Names(int index) const {
  const std::string& line = (*this)[index];
  size_t p = line.find('=');
  return p == std::string::npos ? std::string() : line.substr(0, p);
}

std::string TStringList::ValueFromIndex(int index) const {
  const std::string& line = (*this)[index];
  size_t p = line.find('=');
  return p == std::string::npos ? std::string() : line.substr(p + 1);
}

int TStringList::IndexOfName(const std::string& name) const {
  constexpr int kIndexFrom = 32;  // shorter lists are searched line by line
  if (Count() < kIndexFrom) {
    for (int i = 0; i < Count(); ++i) {
      const std::string& line = FItems[static_cast<size_t>(i)];
      size_t p = line.find('=');
      // The length check rejects most lines before the case-insensitive comparison.
      if (p != std::string::npos && p == name.size() && qvSysUtils::CompareText(line.substr(0, p), name) == 0)
        return i;
    }
    return -1;
  }
  std::string key;
  for (; FIndexed < FItems.size(); ++FIndexed)
    if (IndexKey(FItems[FIndexed], key)) FNameIndex.emplace(key, static_cast<int>(FIndexed));
  auto it = FNameIndex.find(qvSysUtils::UpperCase(name));
  return it == FNameIndex.end() ? -1 : it->second;
}

std::string TStringList::Values(const std::string& name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(const std::string& name, const std::string& value) {
  int i = IndexOfName(name);
  // Either way the whole line is rewritten, so the stored name takes the case of the one passed
  // in.
  if (i < 0)
    Add(name + "=" + value);
  else
    Set(i, name + "=" + value);
}

std::string TStringList::Text() const {
  std::string r;
  for (const auto& s : FItems) r += s + "\n";
  return r;
}
