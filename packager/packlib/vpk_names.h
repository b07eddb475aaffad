// Stored names: the rules that the pack library, the build utility and the
// stub share, so that the build never writes a program the stub refuses.
//
// A stored name is split at "\" and "/"; "." and empty parts inside it are
// dropped. It is refused when it is absolute, names a drive, climbs out with
// "..", names a folder (its last part is empty, "." or ".."), holds a NUL,
// is absurdly long or deep, or has a part of the names the installer keeps
// for its own files beside the installed ones (IsInstallerName). Two names
// of one package may neither be the same file nor put a file where the
// other needs a folder.
#pragma once

#include <cstddef>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace vpk {

inline constexpr std::size_t kMaxNameLength = 4096;  // bytes of a whole stored name
inline constexpr std::size_t kMaxNameDepth = 128;    // folders and the file
inline constexpr std::size_t kMaxPartLength = 255;   // bytes of one folder or file name

// A name as it may be shown on a terminal: control bytes (a NUL, an escape
// sequence) of a hostile name come out as \xNN. The stub and the build
// show names alike.
inline std::string Printable(const std::string& name) {
  std::string s;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      s += hex;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

// The names of the files the installer keeps beside the installed ones while
// it runs: the copies it writes (".vask-" ... ".tmp") and the mark of its run
// (".vask-" ... ".run"). No package may carry such a name, so that the
// installer never takes a file a package installed for one of its own.
inline bool IsInstallerName(const std::string& part) {
  auto ends = [&](const char* tail) { return part.compare(part.size() - 4, 4, tail) == 0; };
  return part.size() >= 10 && part.compare(0, 6, ".vask-") == 0 && (ends(".tmp") || ends(".run"));
}

// Splits a stored name into its parts. Returns the empty text when the name
// may be extracted, otherwise why it may not.
inline std::string SplitName(const std::string& name, std::vector<std::string>& parts) {
  parts.clear();
  if (name.empty()) return "it is empty";
  if (name.size() > kMaxNameLength) return "it is longer than 4096 bytes";
  if (name[0] == '\\' || name[0] == '/') return "it is absolute";
  if (name.size() >= 2 && name[1] == ':') return "it names a drive";
  std::string part;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    const bool end = i == name.size();
    if (end || name[i] == '\\' || name[i] == '/') {
      if (part == "..") return "it climbs out with \"..\"";
      if (end && (part.empty() || part == ".")) return "it names a folder, not a file";
      if (!part.empty() && part != ".") {
        if (part.size() > kMaxPartLength) return "one of its parts is longer than 255 bytes";
        if (IsInstallerName(part))
          return "\"" + Printable(part) + "\" is a name the installer keeps for its own temporary files (.vask-*.tmp, .vask-*.run)";
        if (parts.size() == kMaxNameDepth) return "it is more than 128 levels deep";
        parts.push_back(part);
      }
      part.clear();
    } else if (name[i] == '\0') {
      return "it holds a NUL byte";
    } else {
      part += name[i];
    }
  }
  return {};
}

// The stored names of one package, checked one by one as they come.
class NameSet {
 public:
  enum class Clash { None, Same, FileAndFolder };

  // How the name of these parts clashes with the names inserted so far.
  Clash Check(const std::vector<std::string>& parts) const {
    std::string key;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i) key += '\0';
      key += parts[i];
      const bool last = i + 1 == parts.size();
      if (!last && files_.count(key)) return Clash::FileAndFolder;  // a file where a folder goes
      if (last && folders_.count(key)) return Clash::FileAndFolder;
      if (last && files_.count(key)) return Clash::Same;
    }
    return Clash::None;
  }

  void Insert(const std::vector<std::string>& parts) {
    std::string key;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i) key += '\0';
      key += parts[i];
      if (i + 1 < parts.size()) folders_.insert(key);
    }
    files_.insert(key);
  }

  void Clear() {
    files_.clear();
    folders_.clear();
  }

 private:
  std::set<std::string> files_, folders_;
};

}  // namespace vpk
