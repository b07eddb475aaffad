// TStringList: an ordered list of strings, the workhorse of the units.
// Names and lookups compare without regard to case (ASCII letters).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class TStringList {
public:
  TStringList() = default;

  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& operator[](int index) const { return FItems.at(static_cast<size_t>(index)); }
  // Writable access may change a line's name: the name index starts again.
  std::string& operator[](int index) {
    InvalidateIndex();
    return FItems.at(static_cast<size_t>(index));
  }
  // Replaces a line; the name index stays when the name stays.
  void Set(int index, const std::string& s);
  const std::vector<std::string>& Items() const { return FItems; }

  int Add(const std::string& s);
  void Insert(int index, const std::string& s);
  void Delete(int index);
  void Clear() {
    FItems.clear();
    InvalidateIndex();
  }
  void Assign(const TStringList& other) {
    FItems = other.FItems;
    InvalidateIndex();
  }
  void AddStrings(const TStringList& other);
  // Sorts without regard to case; equal texts keep their order.
  void Sort();

  // The index of the first string equal to s ignoring case; -1 when none.
  int IndexOf(const std::string& s) const;
  // The text before the first "=" of line index; the whole line has the empty
  // name when it holds no "=".
  std::string Names(int index) const;
  // The text after the first "=" of line index; empty when it holds none.
  std::string ValueFromIndex(int index) const;
  // The first line that holds a "=" and whose text before it equals name
  // ignoring case; -1 when none. A long list keeps an index from name to
  // line, extended as lines are appended, so that filling a section of n
  // keys takes time in proportion to n, not n squared.
  int IndexOfName(const std::string& name) const;
  // The value of the line found by IndexOfName; empty when none.
  std::string Values(const std::string& name) const;
  // Sets the value of the line found by IndexOfName, or adds name=value.
  void SetValue(const std::string& name, const std::string& value);

  // The lines, each followed by LF.
  std::string Text() const;

private:
  void InvalidateIndex() const {
    FNameIndex.clear();
    FIndexed = 0;
  }

  std::vector<std::string> FItems;
  // Upper-cased name -> its first line, for the lines [0, FIndexed).
  mutable std::unordered_map<std::string, int> FNameIndex;
  mutable size_t FIndexed = 0;
};
