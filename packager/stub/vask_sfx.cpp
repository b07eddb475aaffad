// Vask.sfx: the self-extractor stub that heads every installation program.
// The program is: this stub's own ELF image, the package (vpk_format.h),
// the presetup size and the CRC-32 of everything before it (both u32 LE).
//
// Nothing is written before everything is checked: the CRC-32, the
// package's structure, every stored name (vpk_names.h), every file's packed
// data and CRC-32, and the target folder itself. Folders and files are then
// made relative to the target without ever following a symbolic link, so
// nothing outside the target changes.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "elf_image.h"
#include "vpk_format.h"
#include "vpk_names.h"

namespace {

struct Entry {
  std::string name;
  std::vector<std::string> parts;
  std::uint32_t size = 0;
  std::uint32_t crc = 0;
  unsigned char method = 0;
  std::uint32_t packed = 0;
  const unsigned char* data = nullptr;
  bool replaced = false;  // checked, never extracted
};

// A stored name as it may be shown on a terminal: control bytes (a NUL, an
// escape sequence) of a hostile name come out as \xNN.
std::string Printable(const std::string& name) {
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

int Fail(const std::string& text) {
  std::fprintf(stderr, "Error: %s\n", text.c_str());
  return 1;
}

// Reads the package in [p, p + n); the error text, or empty when sound.
std::string ParsePackage(const unsigned char* p, std::uint64_t n, std::vector<Entry>& entries) {
  if (n < sizeof vpk::kMagic + vpk::kEndMarkSize || std::memcmp(p, vpk::kMagic, 4) != 0)
    return "no package found after the program";
  std::uint64_t at = 4;
  std::uint32_t live = 0;
  for (;;) {
    if (at >= n) return "the package has no end mark";
    if (p[at] == vpk::kEndTag) {
      if (n - at != vpk::kEndMarkSize) return "the package's end mark is misplaced";
      if (vpk::GetU32(p + at + 1) != live) return "the package's file count is wrong";
      if (vpk::GetU64(p + at + 5) != n) return "the package's length is wrong";
      return {};
    }
    if ((p[at] != vpk::kFileTag && p[at] != vpk::kReplacedTag) || n - at < vpk::kEntryHeadSize)
      return "the package is damaged";
    Entry e;
    e.replaced = p[at] == vpk::kReplacedTag;
    const std::uint16_t len = vpk::GetU16(p + at + 1);
    at += vpk::kEntryHeadSize;
    if (n - at < std::uint64_t(len) + vpk::kEntryTailSize) return "the package is damaged";
    e.name.assign(reinterpret_cast<const char*>(p + at), len);
    at += len;
    e.size = vpk::GetU32(p + at);
    e.crc = vpk::GetU32(p + at + 4);
    e.method = p[at + 8];
    e.packed = vpk::GetU32(p + at + 9);
    at += vpk::kEntryTailSize;
    if (e.method != vpk::kStored && e.method != vpk::kDeflated) return "unknown packing method";
    if (e.method == vpk::kStored && e.packed != e.size) return "the package is damaged";
    if (n - at < e.packed) return "the package is damaged";
    e.data = p + at;
    at += e.packed;
    if (!e.replaced) ++live;
    entries.push_back(std::move(e));
  }
}

// Every name is one that may be extracted, and no two clash.
std::string CheckNames(std::vector<Entry>& entries) {
  vpk::NameSet names;
  for (Entry& e : entries) {
    if (e.replaced) continue;
    const std::string why = vpk::SplitName(e.name, e.parts);
    if (!why.empty()) return "the package holds an unsafe file name: " + Printable(e.name) + " (" + why + ")";
    switch (names.Check(e.parts)) {
      case vpk::NameSet::Clash::Same:
        return "the package holds the file " + Printable(e.name) + " twice";
      case vpk::NameSet::Clash::FileAndFolder:
        return "the package holds " + Printable(e.name) + " both as a file and as a folder";
      case vpk::NameSet::Clash::None:
        break;
    }
    names.Insert(e.parts);
  }
  return {};
}

bool WriteAll(int fd, const unsigned char* p, std::size_t n) {
  while (n) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Unpacks one entry, writing it to fd when fd >= 0; checks size and CRC.
std::string Unpack(const Entry& e, int fd, const std::string& shown) {
  uLong crc = crc32(0L, Z_NULL, 0);
  if (e.method == vpk::kStored) {
    crc = crc32_z(crc, e.data, e.size);
    if (fd >= 0 && !WriteAll(fd, e.data, e.size)) return "cannot write " + shown + ": " + std::strerror(errno);
  } else {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return "out of memory";
    std::vector<unsigned char> buf(1u << 20);
    z.next_in = const_cast<unsigned char*>(e.data);
    z.avail_in = e.packed;
    std::uint64_t total = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
      z.next_out = buf.data();
      z.avail_out = static_cast<uInt>(buf.size());
      rc = inflate(&z, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END) break;
      std::size_t got = buf.size() - z.avail_out;
      total += got;
      if (total > e.size) break;
      crc = crc32_z(crc, buf.data(), got);
      if (fd >= 0 && !WriteAll(fd, buf.data(), got)) {
        const int err = errno;
        inflateEnd(&z);
        return "cannot write " + shown + ": " + std::strerror(err);
      }
      if (rc == Z_OK && got == 0 && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END || total != e.size) return "the packed data of " + Printable(e.name) + " is damaged";
  }
  if (crc != e.crc) return "the CRC-32 of " + Printable(e.name) + " does not match";
  return {};
}

// The file being written, removed when a signal ends the extraction.
volatile sig_atomic_t g_partialDir = -1;
char g_partialName[vpk::kMaxPartLength + 1];

void OnSignal(int sig) {
  if (g_partialDir >= 0) ::unlinkat(g_partialDir, g_partialName, 0);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Opens a folder below dir without following a link; creates it when it is
// missing and create is set. -1 with errno set on failure (ELOOP for a link).
int OpenFolderAt(int dir, const std::string& name, bool create) {
  int fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT || !create) return fd;
  if (::mkdirat(dir, name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
  return ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// What stands at a name below dir, without following a link.
enum class Kind { Missing, Folder, File, Link, Other };
Kind KindAt(int dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::Missing;
  if (S_ISLNK(st.st_mode)) return Kind::Link;
  if (S_ISDIR(st.st_mode)) return Kind::Folder;
  if (S_ISREG(st.st_mode)) return Kind::File;
  return Kind::Other;
}

// Opens the target folder; with create, makes it and its missing parents.
// No part of its path may be a symbolic link: a link planted in a shared or
// unpacked folder would otherwise send the files anywhere the user may
// write. -1 with error set on failure; -1 with error empty when the folder
// does not exist yet and create is not set.
int OpenTarget(const std::string& target, bool create, std::string& error) {
  error.clear();
  int fd = ::open(target[0] == '/' ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open the folder " + target;
    return -1;
  }
  std::string walked = target[0] == '/' ? "" : ".";
  std::size_t i = 0;
  while (i <= target.size()) {
    std::size_t j = target.find('/', i);
    if (j == std::string::npos) j = target.size();
    const std::string part = target.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    walked = walked == "." ? part : walked + "/" + part;
    int next = OpenFolderAt(fd, part, create);
    if (next < 0) {
      const int err = errno;
      const Kind kind = KindAt(fd, part);
      ::close(fd);
      if (kind == Kind::Link)
        error = "the target folder's path passes through the symbolic link " + walked +
                "; name the folder by its real path";
      else if (kind != Kind::Missing && kind != Kind::Folder)
        error = walked + " is not a folder";
      else if (create || kind != Kind::Missing)
        error = "cannot create the folder " + walked + ": " + std::strerror(err);
      return -1;
    }
    ::close(fd);
    fd = next;
  }
  return fd;
}

// Writes the entries below the target folder, which is open as targetFd.
class Extractor {
 public:
  // Takes over targetFd, the open target folder.
  Extractor(int targetFd, std::string target) : target_(std::move(target)) {
    stack_.push_back({"", targetFd});
  }
  ~Extractor() {
    for (const auto& level : stack_) ::close(level.second);
  }
  Extractor(const Extractor&) = delete;
  Extractor& operator=(const Extractor&) = delete;

  // Checks, before anything is written, that no link, file or special file
  // stands where the package puts a folder, and no link, folder or special
  // file where it puts a file. Marks the files that exist already.
  std::string Check(const std::vector<Entry>& entries, std::vector<bool>& exists) {
    exists.assign(entries.size(), false);
    std::set<std::string> folders;  // sound folders seen, as relative paths
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const Entry& e = entries[k];
      if (e.replaced) continue;
      std::string rel;
      bool below = true;  // every folder so far exists: look further
      for (std::size_t i = 0; i < e.parts.size() && below; ++i) {
        rel = rel.empty() ? e.parts[i] : rel + "/" + e.parts[i];
        const bool last = i + 1 == e.parts.size();
        if (!last && folders.count(rel)) continue;
        const Kind kind = KindAt(stack_[0].second, rel);
        if (kind == Kind::Missing) {
          below = false;
        } else if (kind == Kind::Link) {
          return "a symbolic link stands where the package puts " + Shown(rel) + "; nothing was written";
        } else if (!last && kind != Kind::Folder) {
          return Shown(rel) + " is not a folder; nothing was written";
        } else if (last && kind != Kind::File) {
          return Shown(rel) + " is not a file; nothing was written";
        } else if (!last) {
          folders.insert(rel);
        } else {
          exists[k] = true;
        }
      }
    }
    return {};
  }

  // Writes one entry. A new file is created exclusively; a file that exists
  // is replaced by renaming a finished copy over it, so a hard link to it
  // elsewhere keeps its bytes.
  std::string Write(const Entry& e, bool exists) {
    std::string err = Enter(e.parts);
    if (!err.empty()) return err;
    const int dir = stack_.back().second;
    const std::string& name = e.parts.back();
    const std::string shown = Shown(Join(e.parts));
    int out = -1;
    if (!exists) {
      out = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (out >= 0) Mark(dir, name);
      else if (errno != EEXIST) return "cannot create " + shown + ": " + std::strerror(errno);
    }
    const bool replace = out < 0;
    if (replace) {
      out = CreateTemporary(dir);
      if (out < 0) return "cannot create a file in the folder of " + shown + ": " + std::strerror(errno);
    }
    err = Unpack(e, out, shown);
    if (::close(out) != 0 && err.empty()) err = "cannot write " + shown + ": " + std::strerror(errno);
    if (err.empty() && replace && ::renameat(dir, g_partialName, dir, name.c_str()) != 0)
      err = "cannot replace " + shown + ": " + std::strerror(errno);
    if (!err.empty()) ::unlinkat(dir, g_partialName, 0);
    g_partialDir = -1;
    return err;
  }

 private:
  static std::string Join(const std::vector<std::string>& parts) {
    std::string s;
    for (const std::string& p : parts) s += (s.empty() ? "" : "/") + p;
    return s;
  }
  std::string Shown(const std::string& rel) const { return target_ + "/" + rel; }

  // The file being written (its name is never longer than a stored part).
  static void Mark(int dir, const std::string& name) {
    std::snprintf(g_partialName, sizeof g_partialName, "%s", name.c_str());
    g_partialDir = dir;
  }

  static int CreateTemporary(int dir) {
    static std::mt19937_64 rng(std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()));
    for (int attempt = 0; attempt < 100; ++attempt) {
      char name[64];
      std::snprintf(name, sizeof name, ".vask-%016llx.tmp", static_cast<unsigned long long>(rng()));
      int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd >= 0) {
        Mark(dir, name);
        return fd;
      }
      if (errno != EEXIST) return -1;
    }
    return -1;
  }

  // Makes the open folders those of the entry's path, creating the missing
  // ones; a link met on the way is refused, never followed.
  std::string Enter(const std::vector<std::string>& parts) {
    const std::size_t depth = parts.size() - 1;
    std::size_t keep = 1;
    while (keep < stack_.size() && keep - 1 < depth && stack_[keep].first == parts[keep - 1]) ++keep;
    while (stack_.size() > keep) {
      ::close(stack_.back().second);
      stack_.pop_back();
    }
    while (stack_.size() - 1 < depth) {
      const std::string& part = parts[stack_.size() - 1];
      int fd = OpenFolderAt(stack_.back().second, part, true);
      if (fd < 0) {
        std::vector<std::string> upto(parts.begin(), parts.begin() + static_cast<long>(stack_.size()));
        return (errno == ELOOP ? "a symbolic link stands where the package puts " : "cannot create the folder ") +
               Shown(Join(upto));
      }
      stack_.push_back({part, fd});
    }
    return {};
  }

  std::string target_;
  std::vector<std::pair<std::string, int>> stack_;  // open folders from the target down
};

// The folder the files go to when no target is given: the program's name
// without its extension, in the current folder; a program whose name has no
// extension gets "_files" added, so that the folder never takes its name.
std::string DefaultTarget(const std::string& self) {
  const std::string own = self.substr(self.find_last_of('/') + 1);
  std::string name = own;
  std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  if (name == own) name += "_files";
  return name;
}

// The usage text: on standard output and exit code 0 when asked for with
// --help, on standard error and exit code 2 after a wrong option.
int Usage(const char* argv0, bool asked = false) {
  std::fprintf(asked ? stdout : stderr,
               "Usage: %s [--target DIR | --list | --verify]\n"
               "  (no option)   extract into a folder named after the program\n"
               "  --target DIR  extract into DIR\n"
               "  --list        list the packed files\n"
               "  --verify      check the program and every packed file\n",
               argv0);
  return asked ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  enum class Mode { Extract, List, Verify } mode = Mode::Extract;
  std::string target;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      return Usage(argv[0], true);
    } else if (a == "--list") {
      mode = Mode::List;
    } else if (a == "--verify") {
      mode = Mode::Verify;
    } else if (a == "--target" && i + 1 < argc && argv[i + 1][0] != '\0') {
      target = argv[++i];
    } else {
      return Usage(argv[0]);
    }
  }

  char selfBuf[PATH_MAX];
  ssize_t sl = ::readlink("/proc/self/exe", selfBuf, sizeof selfBuf - 1);
  if (sl <= 0) return Fail("cannot find the program's own file");
  std::string self(selfBuf, static_cast<std::size_t>(sl));
  int fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail("cannot open " + self);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
    ::close(fd);
    return Fail("cannot read " + self);
  }
  const auto total = static_cast<std::uint64_t>(st.st_size);
  void* map = ::mmap(nullptr, total, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return Fail("cannot read " + self);
  const auto* p = static_cast<const unsigned char*>(map);

  const std::uint64_t start = vpk::ElfImageSize(p, total);
  if (start == total) return Fail("no package is attached to this program: it is the bare installer stub");
  if (total < 8 || crc32_z(crc32(0L, Z_NULL, 0), p, total - 4) != vpk::GetU32(p + total - 4))
    return Fail("the installation program is damaged (CRC-32 does not match)");
  const std::uint32_t presetupSize = vpk::GetU32(p + total - 8);
  if (start == 0 || start > total - 8) return Fail("no package found after the program");
  std::vector<Entry> entries;
  std::string err = ParsePackage(p + start, total - 8 - start, entries);
  if (err.empty()) err = CheckNames(entries);
  if (!err.empty()) return Fail(err);

  std::size_t files = 0;
  std::uint64_t bytes = 0;
  for (const Entry& e : entries)
    if (!e.replaced) {
      ++files;
      bytes += e.size;
    }
  if (mode == Mode::List) {
    for (const Entry& e : entries)
      if (!e.replaced) std::printf("%10u  %s\n", e.size, Printable(e.name).c_str());
    std::printf("%zu files, presetup %u bytes\n", files, presetupSize);
    return 0;
  }

  // Every file unpacks to its size and CRC-32 before the first write.
  for (const Entry& e : entries) {
    err = Unpack(e, -1, e.name);
    if (!err.empty()) return Fail(mode == Mode::Verify ? err : err + "; nothing was written");
  }
  if (mode == Mode::Verify) {
    std::printf("OK: %zu files, %llu bytes\n", files, static_cast<unsigned long long>(bytes));
    return 0;
  }

  if (target.empty()) target = DefaultTarget(self);
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  // The target as it stands is checked first; only then is anything made.
  std::vector<bool> exists(entries.size(), false);
  int targetFd = OpenTarget(target, false, err);
  if (targetFd >= 0) {
    Extractor check(targetFd, target);
    err = check.Check(entries, exists);
  }
  if (!err.empty()) return Fail(err);
  targetFd = OpenTarget(target, true, err);
  if (targetFd < 0) return Fail(err);
  Extractor out(targetFd, target);

  for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, OnSignal);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].replaced) continue;
    err = out.Write(entries[i], exists[i]);
    if (!err.empty()) return Fail(err);
  }
  std::printf("%zu files extracted to %s\n", files, target.c_str());
  return 0;
}
