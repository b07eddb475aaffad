/*
 * Keeps one TqvIniFile per path string in a map inside a function-local static. The cache lives
 * from first use until static destruction, when its destructor flushes everything. GetIniFile
 * hands out cached objects and replaces a read-only one when a write is wanted; the Ini* functions
 * are single calls through it. The close functions flush before erasing, so an entry whose flush
 * fails stays with its changes.
 */
#include "qvRegIni.h"

#include <map>
#include <memory>

#include "qvSysUtils.h"
#include "qvUtils.h"

namespace qvRegIni {

namespace {

struct Cache {
  std::map<std::string, std::unique_ptr<TqvIniFile>> Files;
  ~Cache() {
    // The end of the program: everything changed reaches its file.
    try {
      // The first failure is shown through ErrorBox. Entries still cached are then destroyed, and
      // each destructor tries its own flush once more.
      CloseAllIniFiles();
    } catch (const std::exception& e) {
      qvUtils::ErrorBox(e.what());
    }
    Files.clear();
  }
};

Cache& IniCache() {
  static Cache cache;
  return cache;
}

}  // namespace

TqvIniFile& GetIniFile(const std::string& fileName, bool readOnly) {
  auto& files = IniCache().Files;
  auto it = files.find(fileName);
  // A writable entry also serves reads. A read-only entry asked for writing is closed, which
  // writes nothing, and loaded again writable.
  if (it != files.end() && it->second->ReadOnly() && !readOnly) {
    CloseIniFile(fileName);
    it = files.end();
  }
  if (it == files.end()) {
    auto ini = std::make_unique<TqvIniFile>(fileName, readOnly, true, true, true, true);
    it = files.emplace(fileName, std::move(ini)).first;
  }
  return *it->second;
}

void CloseIniFile(const std::string& fileName) {
  auto& files = IniCache().Files;
  auto it = files.find(fileName);
  if (it == files.end()) return;
  it->second->UpdateFile();  // raises before anything is lost
  files.erase(it);
}

void CloseAllIniFiles() {
  auto& files = IniCache().Files;
  std::string firstError;
  bool failed = false;
  for (auto it = files.begin(); it != files.end();) {
    try {
      it->second->UpdateFile();
      // erase returns the next iterator. Failed entries stay and the loop goes on; only the first
      // message is raised. Other exception types leave at once.
      it = files.erase(it);
    } catch (const qvSysUtils::EInOutError& e) {
      if (!failed) firstError = e.what();
      failed = true;
      ++it;
    }
  }
  if (failed) qvSysUtils::Raise<qvSysUtils::EInOutError>(firstError);
}

void DiscardAllIniFiles() {
  auto& files = IniCache().Files;
  // DiscardChanges comes before clear, so the destructors find nothing to flush.
  for (auto& file : files) file.second->DiscardChanges();
  files.clear();
}

bool IsCached(const std::string& fileName) { return IniCache().Files.count(fileName) != 0; }

std::string IniReadString(const std::string& fileName, const std::string& section, const std::string& ident,
                          const std::string& def) {
  return GetIniFile(fileName, true).ReadString(section, ident, def);
}

bool IniReadBool(const std::string& fileName, const std::string& section, const std::string& ident, bool def) {
  // The default goes in as "1" or "0", so a missing key gives it back; stored "true" or "2" read
  // as false.
  return IniReadString(fileName, section, ident, def ? "1" : "0") == "1";
}

void IniReadSection(const std::string& fileName, const std::string& section, TStringList& strings) {
  GetIniFile(fileName, true).ReadSection(section, strings);
}

void IniReadSectionValues(const std::string& fileName, const std::string& section, TStringList& strings) {
  GetIniFile(fileName, true).ReadSectionValues(section, strings);
}

bool IniWriteString(const std::string& fileName, const std::string& section, const std::string& ident,
                    const std::string& value) {
  GetIniFile(fileName, false).WriteString(section, ident, value);
  // Always true; failures arrive only as exceptions.
  return true;
}

}  // namespace qvRegIni
