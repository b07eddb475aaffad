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
#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "elf_image.h"
#include "vpk_format.h"
#include "vpk_names.h"
#include "vpk_system.h"

namespace {

struct Entry {
  std::string name;
  std::vector<std::string> parts;
  std::uint64_t offset = 0;  // in the package's stream
  std::uint32_t size = 0;
  std::uint32_t crc = 0;
  bool exists = false;  // a file of that name is in the target already
};

struct BlockRef {
  unsigned char method;
  std::uint64_t start;   // its first byte in the stream
  std::uint32_t rawLen;  // its bytes in the stream
  const unsigned char* packed;
  std::uint32_t packedLen;
};

struct Package {
  std::vector<BlockRef> blocks;
  std::vector<Entry> entries;  // in stream order
  std::uint64_t streamLength = 0;
};

using vpk::Printable;

int Fail(const std::string& text) {
  std::fprintf(stderr, "Error: %s\n", text.c_str());
  return 1;
}

// Unpacks one record into out, which must come out exactly rawLen bytes
// long from exactly all of its packed bytes.
bool UnpackRecord(unsigned char method, const unsigned char* packed, std::uint32_t packedLen, unsigned char* out,
                  std::uint32_t rawLen) {
  if (method == vpk::kStored) {
    std::memcpy(out, packed, rawLen);
    return true;
  }
  struct Decompressor {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Decompressor() { libdeflate_free_decompressor(d); }
  };
  thread_local Decompressor inflater;
  std::size_t in = 0, got = 0;
  return inflater.d &&
         libdeflate_deflate_decompress_ex(inflater.d, packed, packedLen, out, rawLen, &in, &got) ==
             LIBDEFLATE_SUCCESS &&
         in == packedLen && got == rawLen;
}

// Reads the package in [p, p + n); the error text, or empty when sound.
// Every length and offset is checked against what is there before it is
// used.
std::string ParsePackage(const unsigned char* p, std::uint64_t n, Package& pkg) {
  const std::string damaged = "the package is damaged";
  if (n < sizeof vpk::kMagic + vpk::kBlockHeadSize + vpk::kEndMarkSize || std::memcmp(p, vpk::kMagic, 4) != 0)
    return "no package found after the program";
  const unsigned char* end = p + n - vpk::kEndMarkSize;
  if (end[0] != vpk::kEndTag || vpk::GetU64(end + 25) != n) return "the package's end mark is damaged";
  const std::uint32_t files = vpk::GetU32(end + 1), blocks = vpk::GetU32(end + 5);
  pkg.streamLength = vpk::GetU64(end + 9);
  const std::uint64_t dirAt = vpk::GetU64(end + 17);
  const std::uint64_t endAt = n - vpk::kEndMarkSize;
  if (dirAt < sizeof vpk::kMagic || dirAt > endAt || endAt - dirAt < vpk::kBlockHeadSize) return damaged;

  // A record: its head and its packed bytes lie before limit.
  auto record = [&](std::uint64_t at, std::uint64_t limit, std::size_t maxRaw, BlockRef& r) {
    if (at > limit || limit - at < vpk::kBlockHeadSize) return false;
    r.method = p[at];
    r.rawLen = vpk::GetU32(p + at + 1);
    r.packedLen = vpk::GetU32(p + at + 5);
    r.packed = p + at + vpk::kBlockHeadSize;
    if (r.method != vpk::kStored && r.method != vpk::kDeflated) return false;
    if (r.rawLen > maxRaw || (r.method == vpk::kStored && r.packedLen != r.rawLen)) return false;
    return r.packedLen <= limit - at - vpk::kBlockHeadSize;
  };

  std::uint64_t at = sizeof vpk::kMagic, stream = 0;
  while (at < dirAt) {
    BlockRef r{};
    if (pkg.blocks.size() == blocks || !record(at, dirAt, vpk::kMaxBlockSize, r) || r.rawLen == 0) return damaged;
    r.start = stream;
    stream += r.rawLen;
    at += vpk::kBlockHeadSize + r.packedLen;
    pkg.blocks.push_back(r);
  }
  if (pkg.blocks.size() != blocks || stream != pkg.streamLength) return damaged;

  BlockRef dir{};
  if (!record(dirAt, endAt, vpk::kMaxDirectorySize, dir) || dirAt + vpk::kBlockHeadSize + dir.packedLen != endAt)
    return damaged;
  std::vector<unsigned char> d(dir.rawLen);
  if (!UnpackRecord(dir.method, dir.packed, dir.packedLen, d.data(), dir.rawLen)) return "the package's directory is damaged";
  std::size_t k = 0;
  std::uint64_t next = 0;  // files lie in stream order and never overlap
  while (k < d.size()) {
    Entry e;
    if (d.size() - k < 2) return damaged;
    const std::uint16_t len = vpk::GetU16(&d[k]);
    if (d.size() - k < vpk::kEntryFixedSize + len) return damaged;
    e.name.assign(reinterpret_cast<const char*>(&d[k + 2]), len);
    const unsigned char* f = &d[k + 2 + len];
    const std::uint64_t gap = vpk::GetU64(f);
    e.size = vpk::GetU32(f + 8);
    e.crc = vpk::GetU32(f + 12);
    k += vpk::kEntryFixedSize + len;
    if (gap > pkg.streamLength - next || e.size > pkg.streamLength - next - gap)
      return "the package's directory is damaged";
    e.offset = next + gap;
    next = e.offset + e.size;
    pkg.entries.push_back(std::move(e));
  }
  if (pkg.entries.size() != files) return "the package's file count is wrong";
  return {};
}

// Every name is one that may be extracted, and no two clash.
std::string CheckNames(std::vector<Entry>& entries) {
  vpk::NameSet names;
  for (Entry& e : entries) {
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

// Where the unpacked files go.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual std::string Begin(const Entry& e) = 0;
  virtual std::string Write(const unsigned char* p, std::size_t n) = 0;
  virtual std::string End(bool ok) = 0;
};

// Unpacks every block on all cores and hands the files' bytes, in order, to
// a sink (none: only checks). Each file's CRC-32 is taken as its bytes come
// and checked after its last; the first failure ends the run.
class Unpacker {
 public:
  explicit Unpacker(const Package& pkg) : pkg_(pkg) {
    threads_ = vpk::CoreCount(16);
    window_ = threads_ + 2;
  }

  std::string Run(Sink* sink) {
    slots_.assign(window_, Slot{});
    next_ = released_ = 0;
    stop_ = false;
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < std::min(threads_, pkg_.blocks.size()); ++i) workers.emplace_back([this] { Work(); });
    std::string err = Consume(sink);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    for (std::thread& t : workers) t.join();
    return err;
  }

 private:
  struct Slot {
    std::vector<unsigned char> buffer;
    const unsigned char* data = nullptr;
    bool ready = false, sound = false;
  };

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      cv_.wait(lock, [this] { return stop_ || next_ >= pkg_.blocks.size() || next_ < released_ + window_; });
      if (stop_ || next_ >= pkg_.blocks.size()) return;
      const std::size_t b = next_++;
      Slot& slot = slots_[b % window_];
      lock.unlock();
      Fill(b, slot);
      lock.lock();
      slot.ready = true;
      cv_.notify_all();
    }
  }

  // Unpacks block b into its slot.
  void Fill(std::size_t b, Slot& slot) {
    const BlockRef& r = pkg_.blocks[b];
    if (r.method == vpk::kStored) {
      slot.data = r.packed;
      slot.sound = true;
    } else {
      slot.buffer.resize(r.rawLen);
      slot.sound = UnpackRecord(r.method, r.packed, r.packedLen, slot.buffer.data(), r.rawLen);
      slot.data = slot.buffer.data();
    }
  }

  // Waits for block b; the slot, or null when the block is damaged.
  Slot* Await(std::size_t b) {
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& slot = slots_[b % window_];
    cv_.wait(lock, [&] { return slot.ready; });
    return slot.sound ? &slot : nullptr;
  }

  void Release(std::size_t b) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slots_[b % window_].ready = false;
      released_ = b + 1;
    }
    cv_.notify_all();
  }

  std::string Consume(Sink* sink) {
    std::size_t b = 0;  // the block in hand
    for (std::size_t e = 0; e < pkg_.entries.size(); ++e) {
      const Entry& en = pkg_.entries[e];
      if (sink) {
        std::string err = sink->Begin(en);
        if (!err.empty()) return err;
      }
      std::uint32_t crc = 0;
      std::uint64_t pos = en.offset, left = en.size;
      while (left > 0) {
        while (pos >= pkg_.blocks[b].start + pkg_.blocks[b].rawLen) {
          if (!Await(b)) return Damaged(sink, en);
          Release(b++);
        }
        Slot* slot = Await(b);
        if (!slot) return Damaged(sink, en);
        const BlockRef& r = pkg_.blocks[b];
        const std::uint64_t take = std::min<std::uint64_t>(left, r.start + r.rawLen - pos);
        const unsigned char* bytes = slot->data + (pos - r.start);
        crc = libdeflate_crc32(crc, bytes, static_cast<std::size_t>(take));
        if (sink) {
          std::string err = sink->Write(bytes, static_cast<std::size_t>(take));
          if (!err.empty()) {
            sink->End(false);
            return err;
          }
        }
        pos += take;
        left -= take;
      }
      if (crc != en.crc) {
        if (sink) sink->End(false);
        return "the CRC-32 of " + Printable(en.name) + " does not match";
      }
      if (sink) {
        std::string err = sink->End(true);
        if (!err.empty()) return err;
      }
    }
    // Blocks past the last file, or between files, are checked too.
    for (; b < pkg_.blocks.size(); ++b) {
      if (!Await(b)) return "the packed data of the package is damaged";
      Release(b);
    }
    return {};
  }

  std::string Damaged(Sink* sink, const Entry& en) {
    if (sink) sink->End(false);
    return "the packed data of " + Printable(en.name) + " is damaged";
  }

  const Package& pkg_;
  std::size_t threads_ = 1, window_ = 3;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::size_t next_ = 0, released_ = 0;
  bool stop_ = false;
};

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
class Extractor : public Sink {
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
  std::string Check(std::vector<Entry>& entries) {
    std::set<std::string> folders;  // sound folders seen, as relative paths
    for (Entry& e : entries) {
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
          e.exists = true;
        }
      }
    }
    return {};
  }

  // Starts a file. A new file is created exclusively; a file that exists is
  // replaced by renaming a finished copy over it (End), so that a hard link
  // to it elsewhere keeps its bytes.
  std::string Begin(const Entry& e) override {
    std::string err = Enter(e.parts);
    if (!err.empty()) return err;
    dir_ = stack_.back().second;
    name_ = e.parts.back();
    shown_ = Shown(Join(e.parts));
    out_ = -1;
    if (!e.exists) {
      out_ = ::openat(dir_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (out_ >= 0) Mark(dir_, name_);
      else if (errno != EEXIST) return "cannot create " + shown_ + ": " + std::strerror(errno);
    }
    replace_ = out_ < 0;
    if (replace_) {
      out_ = CreateTemporary(dir_);
      if (out_ < 0) return "cannot create a file in the folder of " + shown_ + ": " + std::strerror(errno);
    }
    return {};
  }

  std::string Write(const unsigned char* p, std::size_t n) override {
    if (!vpk::WriteAll(out_, p, n)) return "cannot write " + shown_ + ": " + std::strerror(errno);
    return {};
  }

  // Ends the file; when ok is not set, or it cannot be finished, it is
  // removed.
  std::string End(bool ok) override {
    std::string err;
    if (out_ >= 0 && ::close(out_) != 0 && ok) err = "cannot write " + shown_ + ": " + std::strerror(errno);
    out_ = -1;
    if (ok && err.empty() && replace_ && ::renameat(dir_, g_partialName, dir_, name_.c_str()) != 0)
      err = "cannot replace " + shown_ + ": " + std::strerror(errno);
    if (!ok || !err.empty()) ::unlinkat(dir_, g_partialName, 0);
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
  int dir_ = -1, out_ = -1;  // the file being written and its folder
  std::string name_, shown_;
  bool replace_ = false;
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
  if (total < 8 || libdeflate_crc32(0, p, total - 4) != vpk::GetU32(p + total - 4))
    return Fail("the installation program is damaged (CRC-32 does not match)");
  const std::uint32_t presetupSize = vpk::GetU32(p + total - 8);
  if (start == 0 || start > total - 8) return Fail("no package found after the program");
  Package pkg;
  std::string err = ParsePackage(p + start, total - 8 - start, pkg);
  if (err.empty()) err = CheckNames(pkg.entries);
  if (!err.empty()) return Fail(err);

  std::uint64_t bytes = 0;
  for (const Entry& e : pkg.entries) bytes += e.size;
  const std::size_t files = pkg.entries.size();
  if (mode == Mode::List) {
    for (const Entry& e : pkg.entries) std::printf("%10u  %s\n", e.size, Printable(e.name).c_str());
    std::printf("%zu files, presetup %u bytes\n", files, presetupSize);
    return 0;
  }

  // Every file unpacks to its size and CRC-32 before the first write.
  Unpacker unpacker(pkg);
  err = unpacker.Run(nullptr);
  if (!err.empty()) return Fail(mode == Mode::Verify ? err : err + "; nothing was written");
  if (mode == Mode::Verify) {
    std::printf("OK: %zu files, %llu bytes\n", files, static_cast<unsigned long long>(bytes));
    return 0;
  }

  if (target.empty()) target = DefaultTarget(self);
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  // The target as it stands is checked first; only then is anything made.
  int targetFd = OpenTarget(target, false, err);
  if (targetFd >= 0) {
    Extractor check(targetFd, target);
    err = check.Check(pkg.entries);
  }
  if (!err.empty()) return Fail(err);
  targetFd = OpenTarget(target, true, err);
  if (targetFd < 0) return Fail(err);
  Extractor out(targetFd, target);

  for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, OnSignal);
  err = unpacker.Run(&out);
  if (!err.empty()) return Fail(err);
  std::printf("%zu files extracted to %s\n", files, target.c_str());
  return 0;
}
