// INI values by file name, through a cache of one TqvIniFile per file.
//
// The cache keys every file by its exact path as given (no change of case:
// on Linux two spellings are two files). Objects load with all four load
// options on. Reads use whatever object is cached; the first write to a file
// only read so far reopens it writable. Files are written when their object
// is closed (CloseIniFile, CloseAllIniFiles, the end of the program) or on
// IniWriteString with an empty section, key and value.
//
// A flush that cannot write raises EInOutError; the entry then stays cached
// with its changes, and the next close tries again (DiscardAllIniFiles drops
// them).
#pragma once

#include <string>

#include "qvClasses.h"
#include "qvIniFile.h"

namespace qvRegIni {

TqvIniFile& GetIniFile(const std::string& fileName, bool readOnly);
void CloseIniFile(const std::string& fileName);
void CloseAllIniFiles();
// Drops every entry without writing its changes: for a run that failed and
// removes the files it was writing (a flush that failed would only fail
// again, and keep the entry for the end of the program).
void DiscardAllIniFiles();
// Whether the cache holds an entry for the path (for tests and diagnostics).
bool IsCached(const std::string& fileName);

std::string IniReadString(const std::string& fileName, const std::string& section, const std::string& ident,
                          const std::string& def);
// True exactly when the text read is "1".
bool IniReadBool(const std::string& fileName, const std::string& section, const std::string& ident, bool def);
// Append to strings (never cleared first).
void IniReadSection(const std::string& fileName, const std::string& section, TStringList& strings);
void IniReadSectionValues(const std::string& fileName, const std::string& section, TStringList& strings);
bool IniWriteString(const std::string& fileName, const std::string& section, const std::string& ident,
                    const std::string& value);

}  // namespace qvRegIni
