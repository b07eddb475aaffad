// INI text files held whole in memory and written back in one layout.
//
// Reading is lenient under four load options (comments, key-less lines,
// blanks around "=", quotes around values); lines may end in CR LF, LF or a
// lone CR. Writing always gives: "[name]", the lines, one empty line, each
// ended by CR LF; sections without lines are left out.
//
// A writable object keeps its file open, locked against other writers, from
// its load to its end; a read-only object opens it only to load it. A flush
// that cannot write raises EInOutError and keeps the changes in memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qvClasses.h"
#include "qvFileUtils.h"

namespace qvIniFile {

// The sections of a file: names as written between the brackets, in file
// order, each with its list of lines.
class TSectionList {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& Name(int index) const { return FItems.at(static_cast<size_t>(index)).Name; }
  TStringList* GetSection(int index) { return FItems.at(static_cast<size_t>(index)).Lines.get(); }
  const TStringList* GetSection(int index) const { return FItems.at(static_cast<size_t>(index)).Lines.get(); }
  // Finds a name ignoring case, from LastIndex to the end, then from the start.
  int IndexOf(const std::string& name);
  // Appends a section with an empty line list; returns its index.
  int Add(const std::string& name);
  void Delete(int index);
  void Clear();
  // Drops every section whose name repeats an earlier one (ignoring case),
  // lines and all; true when any was dropped.
  bool MergeDuplicates();

  int LastIndex = 0;

private:
  struct Item {
    std::string Name;
    std::unique_ptr<TStringList> Lines;
  };
  std::vector<Item> FItems;
};

class TqvIniFile {
public:
  // Binds to the file and loads it; a file that exists but cannot be opened
  // raises EInOutError "Cannot open file <name>".
  TqvIniFile(const std::string& fileName, bool readOnly, bool skipComments, bool keysOnly, bool trimEquals,
             bool stripQuotes);
  // Flushes (an error goes to standard error: nothing may escape here) and
  // closes. Call UpdateFile first to see a failed flush as an exception.
  virtual ~TqvIniFile();
  TqvIniFile(const TqvIniFile&) = delete;
  TqvIniFile& operator=(const TqvIniFile&) = delete;

  virtual std::string ReadString(const std::string& section, const std::string& ident, const std::string& def);
  virtual void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  virtual int32_t ReadInteger(const std::string& section, const std::string& ident, int32_t def);
  virtual void WriteInteger(const std::string& section, const std::string& ident, int32_t value);
  virtual bool ReadBool(const std::string& section, const std::string& ident, bool def);
  virtual void WriteBool(const std::string& section, const std::string& ident, bool value);
  virtual void ReadSection(const std::string& section, TStringList& strings);
  virtual void ReadSections(TStringList& strings);
  virtual void ReadSectionValues(const std::string& section, TStringList& strings);
  virtual void WriteSectionValues(const std::string& section, const TStringList& strings);
  virtual void EraseSection(const std::string& section);
  virtual void DeleteKey(const std::string& section, const std::string& ident);
  virtual void GetStrings(TStringList& strings);
  virtual void UpdateFile();
  // Forgets the changes not yet written, for a file that is about to be
  // removed: no flush writes them, the end of the object included.
  void DiscardChanges() { FModified = false; }

  // Flushes the old file, then binds to name (a bare name is taken in the
  // current folder) and loads it.
  void SetFileName(const std::string& name);
  // The line index of the key in its section (lines set to the section's list,
  // or null when the section is missing and not created); -1 when missing.
  int FindKey(const std::string& section, const std::string& ident, TStringList*& lines, bool createSection);

  const std::string& FileName() const { return FFileName; }
  bool Modified() const { return FModified; }
  bool ReadOnly() const { return FReadOnly; }
  qvFileUtils::THandle Handle() const { return FHandle; }
  const TSectionList& Sections() const { return FSections; }

private:
  // Loads FFileName; true when repeated sections were dropped.
  bool LoadFromFile();
  void ParseText(const std::string& text);
  void ClearSections();
  std::string Layout() const;

  std::string FFileName;
  qvFileUtils::THandle FHandle = 0;
  bool FModified = false;
  TSectionList FSections;
  int FLastSection = 0;
  bool FReadOnly;
  bool FSkipComments;
  bool FKeysOnly;
  bool FTrimEquals;
  bool FStripQuotes;
};

// The run-time library's string-to-integer conversion with a default: leading
// blanks, a sign, then decimal digits or "$" and hexadecimal digits (at most
// 32 bits); anything else, the empty text included, gives def.
int32_t StrToIntDef(const std::string& s, int32_t def);

}  // namespace qvIniFile

using qvIniFile::TqvIniFile;
using qvIniFile::TSectionList;
