// Vask.sfx: the self-extractor stub that heads every installation program.
// The program is: this stub's own ELF image, the package (vpk_format.h),
// the presetup size and the CRC-32 of everything before it (both u32 LE).
//
// Nothing is written before everything is checked: the CRC-32, the
// package's structure, every stored name (vpk_names.h), every file's packed
// data and CRC-32, the target folder itself, that every folder that takes
// new files can be written, and that there is room for them. Folders and
// files are then made relative to the target without ever following a
// symbolic link, so nothing outside the target changes. Every file is
// written beside its place and takes it only once every file is written:
// no file ever stands cut short under its name, and a file that exists
// keeps its old bytes until then. A file gets the mode and time it was
// packed with, a folder its mode; one that replaces a file never a wider
// mode than that file's, and its owner; an existing folder of the user's is
// only ever narrowed, another user's is left as it is. Where the superuser
// installs, what another user owns keeps that owner only where no one else
// could have put it there; anything else is taken for the superuser. A
// file system that keeps no modes takes the files as it makes them, with
// one warning; one through FUSE has every file read back. Should a write
// still fail, or a signal that would end the run come, whatever the run
// made is removed, and the run says truly what that was.
//
// A run holds its target folder (an exclusive lock) from the moment it
// exists to the end of the run: two runs into one target take turns, the
// later one saying that it waits (for another user's lock, which anyone
// may take, only a while). Whatever a run takes back is only what it made
// and what is still the very file or folder it made (device, inode and
// birth time), never what another run put there.
//
// A run that is killed outright (SIGKILL: the out-of-memory killer, a
// forced logout) cannot take anything back; the copies it was writing stay
// beside the files under its own names (.vask-<run>-<copy>.tmp), with the
// mark in which it recorded their folders (.vask-<run>.run, RunMark). The
// next run into the target removes them, and only them, once it knows that
// run is over (the mark's lock, or where there are no locks its process),
// before it writes anything of its own (ClearLeftCopies). A write past the file size limit, or into a pipe
// whose reader has gone, fails as any failed write does; a report nobody
// can read never stops an installation. Memory or threads that cannot be
// had are a message, a
// clean-up and exit code 1; under an address-space limit the run starts
// only the workers whose blocks fit.
//
// The program is read in pieces as they are needed, never mapped whole: the
// memory the stub takes is a window of blocks and the directory, both
// bounded by the format, whatever the program's size.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/sysmacros.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <libdeflate.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "elf_image.h"
#include "vpk_format.h"
#include "vpk_names.h"
#include "vpk_signals.h"
#include "vpk_system.h"
#include "lock_holder.h"
#include "process_stamp.h"

namespace {

using vpk::Printable;

// The package formats this stub reads, in an ELF note that the build
// utility reads before it packs anything (vpk_format.h): a build never
// writes a program its stub cannot install.
struct FormatsNote {
  std::uint32_t nameSize = sizeof vpk::kNoteOwner;
  std::uint32_t descSize = 15;
  std::uint32_t type = vpk::kFormatsNote;
  char name[8] = "Vask";
  char desc[16] = "VPK2 VPK3 VPK4";
};
[[gnu::used, gnu::section(".note.vask.formats")]] alignas(4) const FormatsNote kFormatsNote{};

// The signal that stops the run (every signal that ends a process by
// default, vpk_signals.h). It is checked before every write and between the
// files of the check: the run takes back what it made, says which signal
// stopped it, and the signal then ends the process.
volatile sig_atomic_t g_signal = 0;

void OnStopSignal(int sig) { g_signal = sig; }

std::string StoppedText(const char* what = "the extraction") {
  return std::string(what) + " was stopped by " + vpk::SignalName(g_signal).text;
}

// Writes the text whole to fd, unless a stop signal cuts the write short (a
// reader that does not read must not keep a stopped run waiting); false
// with errno set.
bool WriteText(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t n = text.size();
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR && !g_signal) continue;
    if (w == 0) errno = EIO;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

int Fail(const std::string& text) {
  try {
    WriteText(STDERR_FILENO, "Error: " + text + "\n");
  } catch (const std::bad_alloc&) {  // said in pieces, which need no memory
    WriteText(STDERR_FILENO, "Error: ");
    WriteText(STDERR_FILENO, text);
    WriteText(STDERR_FILENO, "\n");
  }
  return 1;
}

std::string WithReason(const std::string& text, int error) { return text + ": " + std::strerror(error); }

// A line of an extraction's report on standard output. A line that standard
// output cannot take (a full disk, a file size limit, a pipe whose reader
// has gone) is said on standard error: the exit code tells what became of
// the installation, the installation goes on, and the report is not lost
// where it can be said at all.
void Report(const std::string& line) {
  if (WriteText(STDOUT_FILENO, line + "\n")) return;
  const int error = errno;
  WriteText(STDERR_FILENO, line + " (cannot write to standard output: " + std::strerror(error) + ")\n");
}

// The end of a listing or a check: what it wrote on standard output must
// have reached it, as that is what was asked for; a full disk or a file
// size limit fails such a write without a word.
int Succeeded() {
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (flushed && !std::ferror(stdout)) return 0;
  return Fail(flushed ? std::string("cannot write to standard output")
                      : WithReason("cannot write to standard output", error));
}

// The installation program's own file, read in pieces.
class ProgramFile {
 public:
  ~ProgramFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
  }
  std::uint64_t Size() const { return size_; }
  // n bytes at off; false with errno set (ENODATA: the file ends first).
  bool ReadAt(std::uint64_t off, void* out, std::size_t n) const {
    auto* p = static_cast<unsigned char*>(out);
    while (n > 0) {
      ssize_t r = ::pread(fd_, p, n, static_cast<off_t>(off));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return false;
      if (r == 0) {
        errno = ENODATA;
        return false;
      }
      p += r;
      off += static_cast<std::uint64_t>(r);
      n -= static_cast<std::size_t>(r);
    }
    return true;
  }
  // The CRC-32 of the first n bytes, read a MiB at a time.
  bool Crc32(std::uint64_t n, std::uint32_t& crc) const {
    std::vector<unsigned char> buffer(1u << 20);
    crc = 0;
    for (std::uint64_t at = 0; at < n;) {
      const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), n - at));
      if (!ReadAt(at, buffer.data(), k)) return false;
      crc = libdeflate_crc32(crc, buffer.data(), k);
      at += k;
    }
    return true;
  }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Why the program could not be read (errno); a read that found no memory
// ends the run as any other lack of memory does.
std::string ReadFailure(int error = errno) {
  if (error == ENOMEM) throw std::bad_alloc();
  return WithReason("cannot read the installation program", error);
}

struct Entry {
  std::uint64_t offset = 0;  // in the package's stream
  std::uint32_t size = 0;
  std::uint32_t crc = 0;
  std::uint32_t nameAt = 0;  // in the directory
  std::uint16_t nameLen = 0;
  std::uint16_t mode = vpk::kPreviousMode;  // the permission bits it was packed with
  bool exists = false;  // a file of that name is in the target already
  std::int64_t mtimeSec = 0;  // its last-write time, where the package carries one
  std::uint32_t mtimeNsec = 0;
};

struct Package {
  std::uint64_t at = 0;      // where the package starts in the program
  std::uint64_t length = 0;  // its bytes
  bool carriesTimes = false;    // the entries hold the files' modes and times (not VPK2)
  bool carriesFolders = false;  // the directory holds the folders' modes (VPK4)
  std::uint32_t blocks = 0;
  std::uint64_t streamLength = 0;
  std::vector<unsigned char> directory;  // unpacked: the entries' names lie in it
  std::vector<Entry> entries;            // in stream order
  struct Folder {
    std::uint32_t nameAt = 0;  // in the directory
    std::uint16_t nameLen = 0;
    std::uint16_t mode = 0;  // its permission bits and set-group bit
  };
  std::vector<Folder> folders;  // as the directory lists them
  std::map<std::string, std::uint16_t> folderModes;  // by the folder's parts joined with "/" (CheckNames)
  std::string_view View(const Entry& e) const {
    return std::string_view(reinterpret_cast<const char*>(directory.data()) + e.nameAt, e.nameLen);
  }
  std::string Name(const Entry& e) const { return std::string(View(e)); }
};

// A record's head: method, bytes unpacked, bytes packed.
struct Record {
  unsigned char method = 0;
  std::uint32_t rawLen = 0, packedLen = 0;
};

// Whether a record is sound where room bytes are left for it: a known
// method, at most maxRaw bytes unpacked, stored bytes as many as unpacked,
// deflated ones fewer, all of them inside the room.
bool Sound(const Record& r, std::uint64_t room, std::size_t maxRaw) {
  if (r.method != vpk::kStored && r.method != vpk::kDeflated) return false;
  if (r.rawLen > maxRaw) return false;
  if (r.method == vpk::kStored ? r.packedLen != r.rawLen : r.packedLen >= r.rawLen) return false;
  return room >= vpk::kBlockHeadSize && r.packedLen <= room - vpk::kBlockHeadSize;
}

// Reads records' heads at increasing offsets of the package, through a
// window of 64 KiB: a package of many small blocks costs no read per block.
class HeadReader {
 public:
  HeadReader(const ProgramFile& file, std::uint64_t at, std::uint64_t end) : file_(file), at_(at), end_(end) {}
  // The head at offset off of the package; false with errno set (ENOMEM:
  // no memory for the window). Raises nothing: workers read through it.
  bool Read(std::uint64_t off, Record& r) {
    if (off >= end_) {
      errno = ENODATA;
      return false;
    }
    if (off < from_ || off + vpk::kBlockHeadSize > from_ + window_.size()) {
      from_ = off;
      try {
        window_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, end_ - off)));
      } catch (const std::bad_alloc&) {
        window_.clear();
        errno = ENOMEM;
        return false;
      }
      if (window_.size() < vpk::kBlockHeadSize) {
        errno = ENODATA;
        return false;
      }
      if (!file_.ReadAt(at_ + off, window_.data(), window_.size())) return false;
    }
    const unsigned char* h = window_.data() + (off - from_);
    r.method = h[0];
    r.rawLen = vpk::GetU32(h + 1);
    r.packedLen = vpk::GetU32(h + 5);
    return true;
  }

 private:
  static constexpr std::size_t kWindow = 64u << 10;
  const ProgramFile& file_;
  std::uint64_t at_, end_;  // the package's start in the program, and its length
  std::uint64_t from_ = 0;
  std::vector<unsigned char> window_;
};

enum class Unpacked { Sound, Damaged, NoMemory };

// Unpacks one record into out, which must come out exactly rawLen bytes
// long from exactly all of its packed bytes.
Unpacked UnpackRecord(unsigned char method, const unsigned char* packed, std::uint32_t packedLen, unsigned char* out,
                      std::uint32_t rawLen) {
  if (method == vpk::kStored) {
    if (rawLen) std::memcpy(out, packed, rawLen);
    return Unpacked::Sound;
  }
  struct Decompressor {
    libdeflate_decompressor* d = nullptr;
    ~Decompressor() { libdeflate_free_decompressor(d); }
  };
  thread_local Decompressor inflater;
  if (!inflater.d) inflater.d = libdeflate_alloc_decompressor();
  if (!inflater.d) return Unpacked::NoMemory;
  std::size_t in = 0, got = 0;
  return libdeflate_deflate_decompress_ex(inflater.d, packed, packedLen, out, rawLen, &in, &got) ==
                     LIBDEFLATE_SUCCESS &&
                 in == packedLen && got == rawLen
             ? Unpacked::Sound
             : Unpacked::Damaged;
}

// Reads the package of n bytes at pkg.at; the error text, or empty when
// sound. Every length and offset is checked against what is there before
// it is used; the blocks are checked one after the other and none is kept.
std::string ParsePackage(const ProgramFile& file, std::uint64_t n, Package& pkg) {
  const std::string damaged = "the package is damaged";
  pkg.length = n;
  if (n < sizeof vpk::kMagic + vpk::kBlockHeadSize + vpk::kEndMarkSize) return "no package found after the program";
  unsigned char magic[sizeof vpk::kMagic], end[vpk::kEndMarkSize];
  if (!file.ReadAt(pkg.at, magic, sizeof magic) || !file.ReadAt(pkg.at + n - sizeof end, end, sizeof end))
    return ReadFailure();
  pkg.carriesFolders = std::memcmp(magic, vpk::kMagic, sizeof magic) == 0;
  pkg.carriesTimes = pkg.carriesFolders || std::memcmp(magic, vpk::kMagicV3, sizeof magic) == 0;
  if (!pkg.carriesTimes && std::memcmp(magic, vpk::kMagicV2, sizeof magic) != 0) {
    // A format of the family that this stub does not know: a newer build
    // utility made it.
    if (std::memcmp(magic, vpk::kMagicFamily, sizeof vpk::kMagicFamily) == 0)
      return "the package is of the format " + Printable(std::string(reinterpret_cast<char*>(magic), sizeof magic)) +
             (magic[3] > vpk::kMagic[3] ? ", newer than this installer reads (" + std::string(kFormatsNote.desc) +
                                              "): the program was put together with the stub of an earlier release"
                                        : ", which this installer does not read (" + std::string(kFormatsNote.desc) + ")");
    return "no package found after the program";
  }
  const std::size_t fixedSize = pkg.carriesTimes ? vpk::kEntryFixedSize : vpk::kEntryFixedSizeV2;
  if (end[0] != vpk::kEndTag || vpk::GetU64(end + 25) != n) return "the package's end mark is damaged";
  const std::uint32_t files = vpk::GetU32(end + 1);
  pkg.blocks = vpk::GetU32(end + 5);
  pkg.streamLength = vpk::GetU64(end + 9);
  const std::uint64_t dirAt = vpk::GetU64(end + 17);
  const std::uint64_t endAt = n - vpk::kEndMarkSize;
  if (dirAt < sizeof vpk::kMagic || dirAt > endAt || endAt - dirAt < vpk::kBlockHeadSize) return damaged;

  HeadReader heads(file, pkg.at, n);
  std::uint64_t at = sizeof vpk::kMagic, stream = 0;
  std::uint32_t count = 0;
  while (at < dirAt) {
    Record r;
    if (!heads.Read(at, r)) return ReadFailure();
    if (count == pkg.blocks || !Sound(r, dirAt - at, vpk::kBlockSize) || r.rawLen == 0) return damaged;
    stream += r.rawLen;
    at += vpk::kBlockHeadSize + r.packedLen;
    ++count;
  }
  if (count != pkg.blocks || stream != pkg.streamLength) return damaged;

  Record dir;
  if (!heads.Read(dirAt, dir)) return ReadFailure();
  if (!Sound(dir, endAt - dirAt, vpk::kMaxDirectorySize) || dirAt + vpk::kBlockHeadSize + dir.packedLen != endAt)
    return damaged;
  std::vector<unsigned char> packed(dir.packedLen);
  if (!file.ReadAt(pkg.at + dirAt + vpk::kBlockHeadSize, packed.data(), packed.size())) return ReadFailure();
  std::vector<unsigned char>& d = pkg.directory;
  d.resize(dir.rawLen);
  const Unpacked unpacked = UnpackRecord(dir.method, packed.data(), dir.packedLen, d.data(), dir.rawLen);
  if (unpacked == Unpacked::NoMemory) throw std::bad_alloc();
  if (unpacked == Unpacked::Damaged) return "the package's directory is damaged";
  packed = {};
  std::size_t k = 0;
  std::uint64_t next = 0;  // files lie in stream order and never overlap
  while (k < d.size() && !(pkg.carriesFolders && pkg.entries.size() == files)) {
    Entry e;
    if (d.size() - k < 2) return damaged;
    e.nameLen = vpk::GetU16(&d[k]);
    if (d.size() - k < fixedSize + e.nameLen) return damaged;
    e.nameAt = static_cast<std::uint32_t>(k + 2);
    const unsigned char* f = &d[k + 2 + e.nameLen];
    const std::uint64_t gap = vpk::GetU64(f);
    e.size = vpk::GetU32(f + 8);
    e.crc = vpk::GetU32(f + 12);
    if (pkg.carriesTimes) {
      // Only the permission bits are ever given to a file: never set-user,
      // set-group or sticky, whatever a package says.
      e.mode = vpk::GetU16(f + 16) & vpk::kModeBits;
      e.mtimeSec = static_cast<std::int64_t>(vpk::GetU64(f + 18));
      e.mtimeNsec = vpk::GetU32(f + 26);
      if (e.mtimeNsec > 999999999u) return "the package's directory is damaged";
    }
    k += fixedSize + e.nameLen;
    if (gap > pkg.streamLength - next || e.size > pkg.streamLength - next - gap)
      return "the package's directory is damaged";
    e.offset = next + gap;
    next = e.offset + e.size;
    pkg.entries.push_back(e);
  }
  // Then the folders whose modes the package carries (CheckNames checks
  // that each is a folder of its files).
  while (k < d.size()) {
    Package::Folder f;
    if (d.size() - k < vpk::kFolderFixedSize) return damaged;
    f.nameLen = vpk::GetU16(&d[k]);
    if (d.size() - k < vpk::kFolderFixedSize + f.nameLen) return damaged;
    f.nameAt = static_cast<std::uint32_t>(k + 2);
    f.mode = vpk::GetU16(&d[k + 2 + f.nameLen]) & vpk::kFolderModeBits;
    k += vpk::kFolderFixedSize + f.nameLen;
    pkg.folders.push_back(f);
  }
  if (pkg.entries.size() != files) return "the package's file count is wrong";
  return {};
}

// Every name is one that may be extracted, and no two clash: the same name
// twice, or a file where another name needs a folder. The names' parts,
// joined by NUL bytes, are sorted: a clash then lies between neighbours
// (a name's folders sort right after it). The first entry, in package
// order, that clashes with another is named.
std::string CheckNames(Package& pkg) {
  const std::size_t n = pkg.entries.size();
  std::string keys;
  keys.reserve(pkg.directory.size());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans(n);  // each key in keys
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string name = pkg.Name(pkg.entries[i]);
    const std::string why = vpk::SplitName(name, parts);
    if (!why.empty()) return "the package holds an unsafe file name: " + Printable(name) + " (" + why + ")";
    const std::size_t from = keys.size();
    for (std::size_t p = 0; p < parts.size(); ++p) (keys += p ? std::string(1, '\0') : std::string()) += parts[p];
    spans[i] = {static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(keys.size() - from)};
  }
  auto key = [&](std::size_t i) { return std::string_view(keys).substr(spans[i].first, spans[i].second); };
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
  std::size_t worst = n;  // the clashing entry found first in package order
  bool twice = false;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const std::string_view a = key(order[k]), b = key(order[k + 1]);
    const bool same = a == b;
    if (!same && !(b.size() > a.size() && b[a.size()] == '\0' && b.substr(0, a.size()) == a)) continue;
    const std::size_t later = std::max(order[k], order[k + 1]);
    if (later < worst) {
      worst = later;
      twice = same;
    }
  }
  if (worst != n) {
    const std::string name = Printable(pkg.Name(pkg.entries[worst]));
    return twice ? "the package holds the file " + name + " twice"
                 : "the package holds " + name + " both as a file and as a folder";
  }
  // Each folder whose mode the package carries is a folder of its files,
  // once: the first key that sorts after the folder's own lies below it.
  for (const Package::Folder& f : pkg.folders) {
    const std::string name(reinterpret_cast<const char*>(pkg.directory.data()) + f.nameAt, f.nameLen);
    const std::string why = vpk::SplitName(name, parts);
    if (!why.empty()) return "the package holds an unsafe folder name: " + Printable(name) + " (" + why + ")";
    std::string folder;
    for (std::size_t p = 0; p < parts.size(); ++p) (folder += p ? std::string(1, '\0') : std::string()) += parts[p];
    folder += '\0';
    const auto first = std::lower_bound(order.begin(), order.end(), folder,
                                        [&](std::uint32_t a, const std::string& k) { return key(a) < k; });
    if (first == order.end() || key(*first).substr(0, folder.size()) != folder)
      return "the package's directory is damaged";
    std::replace(folder.begin(), folder.end(), '\0', '/');
    folder.pop_back();
    if (!pkg.folderModes.emplace(folder, f.mode).second) return "the package's directory is damaged";
  }
  return {};
}

// Where the unpacked files go.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual std::string Begin(const Entry& e) = 0;
  virtual std::string Write(const unsigned char* p, std::size_t n) = 0;
  virtual std::string End() = 0;
};

// Unpacks every block on all cores and hands the files' bytes, in order, to
// a sink (none: only checks). Workers take the blocks one after the other
// from the program, at most a window of them at once; each file's CRC-32 is
// taken as its bytes come and checked after its last; the first failure
// ends the run. Under an address-space limit only the workers whose blocks
// fit are started, and with none the consumer unpacks each block itself;
// memory that still runs out ends the run with its own message.
class Unpacker {
 public:
  Unpacker(const ProgramFile& file, const Package& pkg) : file_(file), pkg_(pkg), heads_(file, pkg.at, pkg.length) {
    // Each worker adds a slot to the window; the window holds two more.
    threads_ = vpk::WorkersWithin(vpk::CoreCount(16), kSpareBytes + 2 * kSlotBytes,
                                  kSlotBytes + vpk::WorkerThreads::kStackSize + (64u << 10));
  }

  // The error text, or empty when every file came out whole. A stop signal
  // ends it between two files; what says what it stopped.
  std::string Run(Sink* sink, const char* what = "the extraction") {
    noMemory_ = sink ? "not enough memory to extract the files" : "not enough memory to check the files";
    what_ = what;
    next_ = released_ = 0;
    cursor_ = sizeof vpk::kMagic;
    stream_ = 0;
    stop_ = go_ = false;
    vpk::WorkerThreads workers;
    const std::size_t started = workers.Start(std::min<std::size_t>(threads_, pkg_.blocks), [this] { Work(); });
    std::string err;
    try {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        window_ = started == 0 ? 1 : started + 2;
        alone_ = started == 0;
        // The slots keep their bytes from the check for the extraction.
        if (slots_.size() != window_) {
          slots_.clear();
          slots_.resize(window_);
        }
        for (Slot& slot : slots_) slot.ready = false;
        go_ = true;
      }
      cv_.notify_all();
      err = Consume(sink);
    } catch (const std::bad_alloc&) {
      err = noMemory_;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    workers.Join();
    // The window's memory is kept from the check for the extraction (its
    // pages are not faulted in twice), and goes back once the files are
    // written, before they are put in place or taken back.
    if (sink) slots_.clear();
    return err;
  }

 private:
  // What one slot of the window takes, its block unpacked and packed; and
  // what the run needs beside the window.
  static constexpr std::uint64_t kSlotBytes = 2 * vpk::kBlockSize;
  static constexpr std::uint64_t kSpareBytes = 16u << 20;

  // Bytes of a slot, kept from block to block and never cleared: each
  // block's bytes are read or unpacked over them. Their whole 2 MiB are
  // marked for huge pages where the system gives them, so that a window of
  // blocks costs a few hundred page faults, not thousands (each one dear
  // in a virtual machine).
  struct Bytes {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t room = 0;
    // Room for n bytes; raises std::bad_alloc.
    void Fit(std::size_t n) {
      if (n <= room) return;
      Free();
      bytes.reset(new unsigned char[n]);
      room = n;
      constexpr std::uintptr_t kHuge = 2u << 20;
      const auto from = (reinterpret_cast<std::uintptr_t>(bytes.get()) + kHuge - 1) / kHuge * kHuge;
      const auto to = (reinterpret_cast<std::uintptr_t>(bytes.get()) + n) / kHuge * kHuge;
      if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
    unsigned char* data() const { return bytes.get(); }
    void Free() {
      bytes.reset();
      room = 0;
    }
  };

  // A block in the window. A worker allocates nothing but its bytes: what
  // went wrong is kept as flags and an errno, and put in words by the
  // consumer.
  struct Slot {
    Bytes raw, packed;
    std::uint64_t start = 0;  // its first byte in the stream
    std::uint32_t rawLen = 0;
    bool ready = false;
    bool damaged = false;
    bool noMemory = false;
    int readError = 0;  // the block could not be read
  };

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return stop_ || go_; });
    while (Take(lock)) {
    }
  }

  // Takes the next block, when the window has room for it, and fills its
  // slot; false once there is nothing more to do. Called under the lock,
  // which it lets go while it reads and unpacks.
  bool Take(std::unique_lock<std::mutex>& lock) {
    if (!alone_) cv_.wait(lock, [this] { return stop_ || next_ >= pkg_.blocks || next_ < released_ + window_; });
    if (stop_ || next_ >= pkg_.blocks) return false;
    const std::size_t b = next_++;
    Slot& slot = slots_[b % window_];
    // The block's head, and where the next block starts.
    Record r;
    slot.damaged = slot.noMemory = false;
    slot.readError = 0;
    // A head that is read lies inside the package: cursor_ < length.
    if (!heads_.Read(cursor_, r)) Failed(slot);
    else if (!Sound(r, pkg_.length - cursor_, vpk::kBlockSize) || r.rawLen == 0) slot.damaged = true;
    const std::uint64_t packedAt = pkg_.at + cursor_ + vpk::kBlockHeadSize;
    cursor_ += vpk::kBlockHeadSize + r.packedLen;
    slot.start = stream_;
    slot.rawLen = r.rawLen;
    stream_ += r.rawLen;
    lock.unlock();
    if (Usable(slot)) Fill(slot, r, packedAt);
    lock.lock();
    slot.ready = true;
    cv_.notify_all();
    return true;
  }

  // Reads and unpacks a block into its slot.
  void Fill(Slot& slot, const Record& r, std::uint64_t packedAt) {
    try {
      slot.raw.Fit(r.rawLen);
      if (r.method == vpk::kStored) {
        if (!file_.ReadAt(packedAt, slot.raw.data(), r.rawLen)) Failed(slot);
        return;
      }
      slot.packed.Fit(r.packedLen);
      if (!file_.ReadAt(packedAt, slot.packed.data(), r.packedLen)) {
        Failed(slot);
        return;
      }
      const Unpacked unpacked = UnpackRecord(r.method, slot.packed.data(), r.packedLen, slot.raw.data(), r.rawLen);
      slot.damaged = unpacked == Unpacked::Damaged;
      slot.noMemory = unpacked == Unpacked::NoMemory;
    } catch (const std::bad_alloc&) {
      slot.raw.Free();
      slot.packed.Free();
      slot.noMemory = true;
    }
  }

  // A read of the block failed, with errno telling why.
  static void Failed(Slot& slot) {
    if (errno == ENOMEM) slot.noMemory = true;
    else slot.readError = errno;
  }

  // Waits for block b's slot; with no worker, fills it first.
  Slot& Await(std::size_t b) {
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& slot = slots_[b % window_];
    if (alone_) {
      while (!slot.ready && Take(lock)) {
      }
    }
    cv_.wait(lock, [&] { return slot.ready; });
    return slot;
  }

  void Release(std::size_t b) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slots_[b % window_].ready = false;
      released_ = b + 1;
    }
    cv_.notify_all();
  }

  static bool Usable(const Slot& slot) { return !slot.damaged && !slot.noMemory && slot.readError == 0; }
  // Why a block cannot be used.
  std::string Broken(const Slot& slot, const std::string& what) const {
    if (slot.noMemory) return noMemory_;
    if (slot.readError != 0) return ReadFailure(slot.readError);
    return "the packed data of " + what + " is damaged";
  }

  std::string Consume(Sink* sink) {
    std::size_t b = 0;         // the next block to wait for
    Slot* slot = nullptr;      // block b - 1, in hand
    for (const Entry& en : pkg_.entries) {
      auto name = [&] { return Printable(pkg_.Name(en)); };
      if (g_signal) return StoppedText(what_);
      if (sink) {
        std::string err = sink->Begin(en);
        if (!err.empty()) return err;
      }
      std::uint32_t crc = 0;
      std::uint64_t pos = en.offset, left = en.size;
      while (left > 0) {
        while (!slot || pos >= slot->start + slot->rawLen) {
          if (slot) Release(b - 1);
          if (b >= pkg_.blocks) return "the packed data of " + name() + " is damaged";
          slot = &Await(b++);
          if (!Usable(*slot)) return Broken(*slot, name());
        }
        const std::uint64_t take = std::min<std::uint64_t>(left, slot->start + slot->rawLen - pos);
        const unsigned char* bytes = slot->raw.data() + (pos - slot->start);
        crc = libdeflate_crc32(crc, bytes, static_cast<std::size_t>(take));
        if (sink) {
          std::string err = sink->Write(bytes, static_cast<std::size_t>(take));
          if (!err.empty()) return err;
        }
        pos += take;
        left -= take;
      }
      if (crc != en.crc) return "the CRC-32 of " + name() + " does not match";
      if (sink) {
        std::string err = sink->End();
        if (!err.empty()) return err;
      }
    }
    // Blocks past the last file, or between files, are checked too.
    if (slot) Release(b - 1);
    for (; b < pkg_.blocks; ++b) {
      Slot& s = Await(b);
      if (!Usable(s)) return Broken(s, "the package");
      Release(b);
    }
    return {};
  }

  const ProgramFile& file_;
  const Package& pkg_;
  HeadReader heads_;  // used under the lock
  std::size_t threads_ = 1, window_ = 3;
  std::string noMemory_;  // what the run says when memory runs out
  const char* what_ = "";  // what a stop signal stopped
  bool go_ = false;     // the window is laid out: the workers may begin
  bool alone_ = false;  // no worker: the consumer fills each slot itself
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::size_t next_ = 0, released_ = 0;
  std::uint64_t cursor_ = 0, stream_ = 0;  // the next block's head, and its first byte in the stream
  bool stop_ = false;
};

// Opens a folder below dir without following a link; creates it when it is
// missing and create is set (made tells whether it did). -1 with errno set
// on failure (ELOOP for a link).
int OpenFolderAt(int dir, const std::string& name, bool create, bool* made = nullptr, mode_t mode = 0755) {
  if (made) *made = false;
  int fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT || !create) return fd;
  const bool mine = ::mkdirat(dir, name.c_str(), mode) == 0;
  if (!mine && errno != EEXIST) return -1;
  fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && mine) {  // made but not to be had (no descriptor left): not left behind
    const int e = errno;
    ::unlinkat(dir, name.c_str(), AT_REMOVEDIR);
    errno = e;
    return -1;
  }
  if (made) *made = mine;
  return fd;
}

// A name part to be handed to the system, kept on the stack: the undo of a
// run that ran out of memory walks its paths with these.
using PartBuffer = char[vpk::kMaxPartLength + 1];

// The folders part of a path ("a/b" of "a/b/c"; "/" and "\" both separate).
std::string_view FolderPart(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut);
}

// The last part of a path into part; false (ENAMETOOLONG) when it cannot be
// a name.
bool LastPart(std::string_view path, PartBuffer& part) {
  const std::size_t cut = path.find_last_of("/\\");
  const std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
  if (last.size() >= sizeof part) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(part, last.data(), last.size());
  part[last.size()] = '\0';
  return true;
}

// Opens the folder at the path of folders rel ("a/b", "" for dir itself;
// "/" and "\" separate, "." and empty parts are passed over as in stored
// names) below dir, folder by folder, never through a link; -1 with errno
// set. It takes no memory.
int OpenFolderBelow(int dir, std::string_view rel) {
  int fd = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
  PartBuffer part;
  for (std::size_t i = 0; fd >= 0 && i <= rel.size();) {
    std::size_t j = i;
    while (j < rel.size() && rel[j] != '/' && rel[j] != '\\') ++j;
    const std::string_view name = rel.substr(i, j - i);
    i = j + 1;
    if (name.empty() || name == ".") continue;
    if (!LastPart(name, part)) {
      ::close(fd);
      return -1;
    }
    const int next = ::openat(fd, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int e = errno;
    ::close(fd);
    fd = next;
    errno = e;
  }
  return fd;
}

// The copies a run writes every file to before it puts them in their
// places: ".vask-", the run's number (16 hexadecimal digits, random),
// "-", the copy's number (8 hexadecimal digits), ".tmp". The run records
// where it writes them in its mark (RunMark). No package may carry such a
// name (vpk::IsInstallerName).
constexpr char kCopyFormat[] = ".vask-%016llx-%08x.tmp";
constexpr std::size_t kCopyNameSize = 6 + 16 + 1 + 8 + 4;
constexpr char kMarkFormat[] = ".vask-%016llx.run";
constexpr std::size_t kMarkNameSize = 6 + 16 + 4;

void CopyName(std::uint64_t run, std::uint32_t number, PartBuffer& name) {
  std::snprintf(name, sizeof name, kCopyFormat, static_cast<unsigned long long>(run), number);
}

// The number in hexadecimal digits [p, p + n) (lower case, as written).
bool HexNumber(const char* p, std::size_t n, std::uint64_t& value) {
  value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = p[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    value = value << 4 | static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return true;
}

// Whether name is a copy's name; run: the number of the run that wrote it.
bool IsCopyName(const char* name, std::uint64_t& run) {
  std::uint64_t number = 0;
  return std::strlen(name) == kCopyNameSize && std::strncmp(name, ".vask-", 6) == 0 && name[22] == '-' &&
         std::strcmp(name + 31, ".tmp") == 0 && HexNumber(name + 6, 16, run) && HexNumber(name + 23, 8, number);
}

// Whether name is a run's mark; run: its number.
bool IsMarkName(const char* name, std::uint64_t& run) {
  return std::strlen(name) == kMarkNameSize && std::strncmp(name, ".vask-", 6) == 0 &&
         std::strcmp(name + 22, ".run") == 0 && HexNumber(name + 6, 16, run);
}

// What stands at a name below dir, without following a link.
enum class Kind { Missing, Folder, File, Link, Other };
Kind KindAt(int dir, const std::string& name, struct stat* found = nullptr) {
  struct stat own {};
  struct stat& st = found ? *found : own;
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::Missing;
  if (S_ISLNK(st.st_mode)) return Kind::Link;
  if (S_ISDIR(st.st_mode)) return Kind::Folder;
  if (S_ISREG(st.st_mode)) return Kind::File;
  return Kind::Other;
}

std::string Join(const std::vector<std::string>& parts, std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) s += (i ? "/" : "") + parts[i];
  return s;
}

std::string Counted(std::size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// What a failed run took back, and the first removal that failed. It is
// said in full even when memory ran out (FailTakenBack).
struct TakenBack {
  std::size_t files = 0, folders = 0;  // made by the run, and removed
  std::size_t replaced = 0;            // files it had replaced, which keep their new bytes
  std::string failure;                 // why the first removal that failed did
  bool failureUnsaid = false;          // one failed, and there was no memory to say why

  // Keeps the first failure, in words made only then (words()).
  template <class Words>
  void Failed(const Words& words) {
    if (!failure.empty() || failureUnsaid) return;
    try {
      failure = words();
    } catch (const std::bad_alloc&) {
      failureUnsaid = true;
    }
  }
};

// Says why the run failed and what it took back, taking no memory: the
// counts are put in words on the stack, and the line goes out in one write.
int FailTakenBack(std::string_view why, const TakenBack& back) {
  char done[160];
  auto s = [](std::size_t n) { return n == 1 ? "" : "s"; };
  int n = 0;
  if (back.files + back.folders == 0 && back.replaced == 0)
    n = std::snprintf(done, sizeof done, "; nothing was changed");
  else if (back.files + back.folders > 0)
    n = std::snprintf(done, sizeof done, "; the %zu file%s and %zu folder%s this run created were removed", back.files,
                      s(back.files), back.folders, s(back.folders));
  if (back.replaced > 0 && n >= 0 && static_cast<std::size_t>(n) < sizeof done)
    std::snprintf(done + n, sizeof done - static_cast<std::size_t>(n), "; %zu file%s it had replaced keep their new bytes",
                  back.replaced, s(back.replaced));
  const std::string_view failure = back.failureUnsaid ? std::string_view("some of it could not be removed")
                                                      : std::string_view(back.failure);
  const std::string_view parts[] = {"Error: ", why, done, failure.empty() ? "" : "; ", failure, "\n"};
  iovec io[6];
  for (std::size_t i = 0; i < 6; ++i) io[i] = {const_cast<char*>(parts[i].data()), parts[i].size()};
  while (::writev(STDERR_FILENO, io, 6) < 0 && errno == EINTR && !g_signal) {
  }
  return 1;
}

// What tells one file or folder from another that later takes its name:
// the device and inode, and the birth time where the file system keeps one
// (an inode freed by a removal is often given to the next file made).
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool born = false;  // the birth time is known
  std::int64_t bornSec = 0;
  std::uint32_t bornNsec = 0;
  bool folder = false;

  // Of what dir + name leads to, without following a link (name empty: of
  // dir itself); false with errno set.
  static bool At(int dir, const char* name, FileId& id) {
    struct statx st {};
    const int flags = AT_SYMLINK_NOFOLLOW | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(dir, name, flags, STATX_TYPE | STATX_INO | STATX_BTIME, &st) != 0) return false;
    id.dev = makedev(st.stx_dev_major, st.stx_dev_minor);
    id.ino = st.stx_ino;
    id.born = (st.stx_mask & STATX_BTIME) != 0;
    id.bornSec = id.born ? st.stx_btime.tv_sec : 0;
    id.bornNsec = id.born ? st.stx_btime.tv_nsec : 0;
    id.folder = S_ISDIR(st.stx_mode);
    return true;
  }
  // Of an open file or folder; false with errno set.
  static bool Of(int fd, FileId& id) { return At(fd, "", id); }
  bool operator==(const FileId& o) const {
    return dev == o.dev && ino == o.ino && born == o.born && bornSec == o.bornSec && bornNsec == o.bornNsec &&
           folder == o.folder;
  }
};

enum class RemoveResult { Removed, Kept, Failed };

// Removes the name below dir only while it is the very file or folder a run
// made (FileId): what another run has put in its place since, and a folder
// another run has put something in, are kept. Failed leaves errno telling
// why.
RemoveResult RemoveIfSame(int dir, const char* name, const FileId& made) {
  FileId there;
  if (!FileId::At(dir, name, there)) return errno == ENOENT ? RemoveResult::Kept : RemoveResult::Failed;
  if (!(there == made)) return RemoveResult::Kept;
  if (::unlinkat(dir, name, made.folder ? AT_REMOVEDIR : 0) == 0) return RemoveResult::Removed;
  if (errno == ENOENT) return RemoveResult::Kept;
  return made.folder && (errno == ENOTEMPTY || errno == EEXIST) ? RemoveResult::Kept : RemoveResult::Failed;
}

// The target folder and the part of its path that exists. No part of the
// path may be a symbolic link: a link planted in a shared or unpacked
// folder would otherwise send the files anywhere the user may write.
class Target {
 public:
  explicit Target(std::string path) : path_(std::move(path)) {}
  ~Target() {
    for (int fd : {fd_, deepest_})
      if (fd >= 0) ::close(fd);
    for (const Made& made : made_) ::close(made.parent);
  }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  // Walks the path as it stands, making nothing; the error text, or empty.
  std::string Find() {
    deepest_ = ::open(path_[0] == '/' ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (deepest_ < 0) return WithReason("cannot open the folder " + path_, errno);
    deepestShown_ = path_[0] == '/' ? "/" : ".";
    std::string walked = path_[0] == '/' ? "" : ".";
    std::size_t i = 0;
    while (i <= path_.size()) {
      std::size_t j = path_.find('/', i);
      if (j == std::string::npos) j = path_.size();
      const std::string part = path_.substr(i, j - i);
      i = j + 1;
      if (part.empty() || part == ".") continue;
      walked = walked == "." ? part : walked + "/" + part;
      if (!missing_.empty()) {
        missing_.push_back(part);
        continue;
      }
      const int next = OpenFolderAt(deepest_, part, false);
      if (next >= 0) {
        ::close(deepest_);
        deepest_ = next;
        deepestShown_ = walked;
        continue;
      }
      const int err = errno;
      const Kind kind = KindAt(deepest_, part);
      if (kind == Kind::Link)
        return "the target folder's path passes through the symbolic link " + walked +
               "; name the folder by its real path";
      if (kind != Kind::Missing && kind != Kind::Folder) return walked + " is not a folder";
      if (kind != Kind::Missing) return WithReason("cannot open the folder " + walked, err);
      missing_.push_back(part);
    }
    if (missing_.empty()) fd_ = ::dup(deepest_);
    return {};
  }

  // Makes the missing folders of the path; the error text, or empty.
  std::string Make() {
    if (fd_ >= 0) return {};
    int dir = ::fcntl(deepest_, F_DUPFD_CLOEXEC, 0);
    if (dir < 0) return WithReason("cannot open the folder " + deepestShown_, errno);
    std::string walked = deepestShown_;
    // Each folder is recorded as it is made: the record, and room for it,
    // are had first, so that recording it cannot fail.
    made_.reserve(made_.size() + missing_.size());
    for (const std::string& part : missing_) {
      walked = walked == "." ? part : walked == "/" ? "/" + part : walked + "/" + part;
      Made record{::fcntl(dir, F_DUPFD_CLOEXEC, 0), part, {}};
      bool made = false;
      int next = record.parent < 0 ? -1 : OpenFolderAt(dir, part, true, &made);
      if (next >= 0 && made && !FileId::Of(next, record.id)) {
        const int err = errno;
        ::close(next);
        ::unlinkat(dir, part.c_str(), AT_REMOVEDIR);
        next = -1;
        errno = err;
      }
      if (next < 0) {
        const int err = errno;
        if (record.parent >= 0) ::close(record.parent);
        ::close(dir);
        return WithReason("cannot create the folder " + walked, err);
      }
      if (made) made_.push_back(std::move(record));
      else ::close(record.parent);
      ::close(dir);
      dir = next;
    }
    fd_ = dir;
    return {};
  }

  // Removes the folders Make made, the deepest first, each only while it is
  // still the very folder made and empty: a folder that another run has
  // put files in, or made anew, stays. Counted in back.
  void Unmake(TakenBack& back) {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      const RemoveResult result = RemoveIfSame(it->parent, it->name.c_str(), it->id);
      const int e = errno;
      if (result == RemoveResult::Removed) ++back.folders;
      else if (result == RemoveResult::Failed) back.Failed([&] { return WithReason(it->name + " could not be removed", e); });
      ::close(it->parent);
    }
    made_.clear();
  }

  // Whether the target folder is still the one at its path: another run
  // that made it may have taken it back.
  bool StillThere() const {
    Target again(path_);
    struct stat mine {}, there {};
    return again.Find().empty() && again.Fd() >= 0 && ::fstat(fd_, &mine) == 0 && ::fstat(again.Fd(), &there) == 0 &&
           mine.st_nlink > 0 && mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
  }

  int Fd() const { return fd_; }             // -1 until the target exists
  int Deepest() const { return deepest_; }   // the deepest folder of the path that exists
  const std::string& DeepestShown() const { return deepestShown_; }
  std::size_t Missing() const { return missing_.size(); }
  // A path below the target as it is shown.
  std::string Shown(const std::string& rel) const {
    if (rel.empty()) return path_;
    return path_.back() == '/' ? path_ + rel : path_ + "/" + rel;
  }

 private:
  std::string path_;
  int fd_ = -1, deepest_ = -1;
  std::string deepestShown_;
  std::vector<std::string> missing_;
  struct Made {
    int parent;  // the folder it was made in
    std::string name;
    FileId id;
  };
  std::vector<Made> made_;  // folders made for the path
};

// Whether the file that replaces an existing one can be given its owner and
// group, as an update must never change them: the superuser can; another
// user only for a file of its own whose group it is in.
bool InMyGroups(gid_t gid) {
  if (gid == ::getegid()) return true;
  static const std::vector<gid_t> groups = [] {
    std::vector<gid_t> g(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int n = ::getgroups(static_cast<int>(g.size()), g.data());
    g.resize(static_cast<std::size_t>(std::max(n, 0)));
    return g;
  }();
  return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

bool CanKeepOwner(const struct stat& st) {
  if (::geteuid() == 0) return true;
  return st.st_uid == ::geteuid() && InMyGroups(st.st_gid);
}

// Whether the user may give a folder of the group gid the set-group bit:
// the superuser, or a member of the group (the system drops it otherwise).
bool MaySetGroup(gid_t gid) { return ::geteuid() == 0 || InMyGroups(gid); }

// A folder on the way down to an entry, as the run found it, and whether
// the run took it for the superuser (TakenFolders).
struct WayFolder {
  uid_t uid = 0;
  mode_t mode = 0;
  bool taken = false;
  static WayFolder Of(const struct stat& st) { return {st.st_uid, st.st_mode, false}; }
};

// Whether only the superuser and owner could have put anything in the folder:
// it is theirs and neither its group nor others may write in it. This is
// the one rule by which an entry of another user that the superuser finds
// keeps its owner: every folder on its way is such a folder for that owner
// (and none was taken), so no one else could have put it there. Anything
// else another user owns where the superuser installs is taken.
bool OnlyTheyCouldWrite(const WayFolder& folder, uid_t owner) {
  return !folder.taken && (folder.uid == 0 || folder.uid == owner) && (folder.mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Whether only the superuser and owner could have put the folder fd where
// it is: the folder holding it is OnlyTheyCouldWrite for owner. That folder
// goes into parent. False where it cannot be read.
bool PlacedByTheyAlone(int fd, uid_t owner, struct stat& parent) {
  const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool read = up >= 0 && ::fstat(up, &parent) == 0;
  if (up >= 0) ::close(up);
  return read && OnlyTheyCouldWrite(WayFolder::Of(parent), owner);
}

// A change of mode or time that fails with one of these errors finds a file
// system that keeps no modes or times of its own (FAT, some FUSE ones): its
// files and folders are as it makes them, as tar leaves them there.
bool KeepsNoModes(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS; }

// Checks, before anything is written, what the target holds where the
// package puts its files: no link, file or special file where it puts a
// folder, and no link, folder or special file where it puts a file. Marks
// the files that exist already. Then checks that every folder that takes
// something new can be written, and that each file system has room for the
// files and folders that go to it.
class Planner {
 public:
  Planner(const Target& target, Package& pkg) : target_(target), pkg_(pkg) {}

  std::string Check() {
    for (Entry& e : pkg_.entries) e.exists = false;
    std::set<std::string> folders;  // sound folders seen, as relative paths
    std::set<std::string> newFolders;
    std::vector<std::string> parts;
    for (Entry& e : pkg_.entries) {
      vpk::SplitName(pkg_.Name(e), parts);
      // The deepest folder of the entry's path that exists; what is new below it.
      std::string rel;
      std::size_t known = 0;  // folders of the path that exist
      const bool targetThere = target_.Fd() >= 0;
      bool below = targetThere;
      for (std::size_t i = 0; i < parts.size() && below; ++i) {
        rel = Join(parts, i + 1);
        const bool last = i + 1 == parts.size();
        if (!last && folders.count(rel)) {
          known = i + 1;
          continue;
        }
        struct stat st {};
        const Kind kind = KindAt(target_.Fd(), rel, &st);
        if (kind == Kind::Missing) {
          below = false;
        } else if (kind == Kind::Link) {
          return "a symbolic link stands where the package puts " + target_.Shown(rel) + "; nothing was written";
        } else if (!last && kind != Kind::Folder) {
          return target_.Shown(rel) + " is not a folder; nothing was written";
        } else if (last && kind != Kind::File) {
          return target_.Shown(rel) + " is not a file; nothing was written";
        } else if (!last) {
          folders.insert(rel);
          known = i + 1;
        } else if (!CanKeepOwner(st)) {
          return target_.Shown(rel) +
                 " belongs to another user, or to a group this user is not in: replacing it would change its "
                 "owner; nothing was written";
        } else {
          e.exists = true;
        }
      }
      // The folder that takes something new: the file's own folder (a new
      // file, or the copy that replaces one) or the deepest existing one,
      // which takes a new folder.
      std::string err = Takes(targetThere, Join(parts, known));
      if (!err.empty()) return err;
      std::size_t created = 0;
      for (std::size_t i = known; i + 1 < parts.size(); ++i)
        if (newFolders.insert(Join(parts, i + 1)).second) ++created;
      if (!targetThere && !madeTarget_) {
        created += target_.Missing();
        madeTarget_ = true;
      }
      Room& room = rooms_[device_];
      room.entries += created + 1;
      room.bytes += created * room.unit + (e.size + room.unit - 1) / room.unit * room.unit;
    }
    if (pkg_.entries.empty() && target_.Fd() < 0) {
      std::string err = Takes(false, "");
      if (!err.empty()) return err;
    }
    for (const auto& [dev, room] : rooms_) {
      if (room.bytes > room.freeBytes)
        return "not enough room in " + room.shown + ": the files need " + std::to_string(room.bytes) + " bytes and " +
               std::to_string(room.freeBytes) + " are free; nothing was written";
      if (room.entries > room.freeEntries)
        return "not enough room in " + room.shown + " for " + std::to_string(room.entries) +
               " more files and folders (" + std::to_string(room.freeEntries) + " free); nothing was written";
    }
    return {};
  }

 private:
  struct Room {
    std::string shown;  // a folder of the file system
    std::uint64_t unit = 4096, freeBytes = 0, freeEntries = 0;
    std::uint64_t bytes = 0, entries = 0;
  };

  // The folder rel below the target (or, while there is no target, the
  // deepest folder of its path) takes a new file or folder: it must be
  // writable, and its file system is the one device_ names.
  std::string Takes(bool targetThere, const std::string& rel) {
    const std::string key = targetThere ? rel : std::string(1, '\0');
    auto known = taking_.find(key);
    if (known != taking_.end()) {
      device_ = known->second;
      return {};
    }
    int fd;
    std::string shown;
    if (targetThere) {
      fd = rel.empty() ? ::dup(target_.Fd())
                       : ::openat(target_.Fd(), rel.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      shown = target_.Shown(rel);
    } else {
      fd = ::dup(target_.Deepest());
      shown = target_.DeepestShown();
    }
    if (fd < 0) return WithReason("cannot open the folder " + shown, errno) + "; nothing was written";
    struct stat st {};
    struct statvfs fs {};
    std::string err;
    if (::faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0)
      err = WithReason("cannot write in the folder " + shown, errno) + "; nothing was written";
    else if (::fstat(fd, &st) != 0 || ::fstatvfs(fd, &fs) != 0)
      err = WithReason("cannot read the folder " + shown, errno) + "; nothing was written";
    ::close(fd);
    if (!err.empty()) return err;
    device_ = st.st_dev;
    taking_[key] = device_;
    if (!rooms_.count(device_)) {
      Room& room = rooms_[device_];
      room.shown = shown;
      room.unit = fs.f_frsize ? fs.f_frsize : 4096;
      // A file system that tells no size (some network and FUSE ones) is
      // taken to have room; a write that fails is then taken back.
      room.freeBytes = fs.f_blocks == 0 ? UINT64_MAX
                                        : static_cast<std::uint64_t>(::geteuid() == 0 ? fs.f_bfree : fs.f_bavail) *
                                              room.unit;
      room.freeEntries = fs.f_files == 0 ? UINT64_MAX : static_cast<std::uint64_t>(fs.f_favail);
    }
    return {};
  }

  const Target& target_;
  Package& pkg_;
  bool madeTarget_ = false;
  dev_t device_ = 0;
  std::map<std::string, dev_t> taking_;  // folders that take something new, checked
  std::map<dev_t, Room> rooms_;
};

// The run's hold on its target folder: an exclusive lock (flock) on the
// folder, taken once it exists and kept to the end of the run, one
// descriptor however many folders the package has. Two runs into one target
// never write at once: the later one waits, saying so. Anyone who can open
// the folder can lock it, so a run waits without end only for a lock of its
// own user or of the superuser; for another user's lock it waits at most
// kForeignWait, naming the process, and only where that user could install
// there at all: a lock of a user who cannot write in the folder is no
// installation's. A file system without locks on folders is written unheld.
class TargetHold {
 public:
  static constexpr int kForeignWait = 20;  // seconds

  TargetHold() = default;
  TargetHold(const TargetHold&) = delete;
  TargetHold& operator=(const TargetHold&) = delete;
  ~TargetHold() { Release(); }

  // Takes the hold on the folder dir, shown as shown; waited tells whether
  // the run waited for another. The error text (a signal stopped the wait),
  // or empty.
  std::string Take(int dir, const std::string& shown, bool& waited) {
    waited = false;
    Release();
    fd_ = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    struct stat folder {};
    if (fd_ < 0 || ::fstat(fd_, &folder) != 0) return WithReason("cannot open the folder " + shown, errno);
    using Clock = std::chrono::steady_clock;
    Clock::time_point looked{}, foreignSince{};
    Holder holder = Holder::None, said = Holder::None;
    int unseen = 0;  // looks that found no holder: the lock went meanwhile, or its holder is not listed
    std::string whose;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) {  // no locks here: written unheld
        Release();
        return {};
      }
      if (g_signal) {
        Release();
        return StoppedText();
      }
      const Clock::time_point now = Clock::now();
      if (holder == Holder::None || now - looked > std::chrono::milliseconds(250)) {
        looked = now;
        holder = WhoHolds(folder, whose);
        if (holder == Holder::None && ++unseen < 5) {
          ::usleep(20000);
          continue;
        }
        if (holder == Holder::None) holder = Holder::Foreign;
      }
      if (holder == Holder::Stranger) {  // no installation: not waited for
        Release();
        return {};
      }
      if (holder == Holder::Foreign) {
        if (foreignSince == Clock::time_point{}) foreignSince = now;
        if (now - foreignSince >= std::chrono::seconds(kForeignWait)) {
          whose[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(whose[0])));
          Report(whose + " still holds a lock on " + shown +
                 ": the installation goes on without waiting for it any longer");
          Release();
          waited = true;
          return {};
        }
      }
      if (holder != said) {
        said = holder;
        Report(holder == Holder::Own ? "Waiting for another installation into " + shown + " to finish..."
                                     : "Waiting at most " + std::to_string(kForeignWait) + " seconds for " + whose +
                                           ", which holds a lock on " + shown + "...");
      }
      waited = true;
      ::usleep(20000);
    }
    return {};
  }

  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  // Whose lock stands in the way: the run's own user's or the superuser's
  // (Own), one of another user who could install there, or of a process
  // this user cannot see (Foreign), or only of users who cannot write in
  // the folder (Stranger).
  enum class Holder { None, Own, Foreign, Stranger };

  static Holder WhoHolds(const struct stat& folder, std::string& whose) {
    whose = "a process that this user cannot see";
    try {
      const std::vector<vask::LockHolder> holders = vask::LockHolders(folder);
      Holder worst = holders.empty() ? Holder::None : Holder::Stranger;
      for (const vask::LockHolder& h : holders) {
        if (h.seen && (h.uid == ::geteuid() || h.uid == 0)) return Holder::Own;
        if (h.seen && !vask::MayWriteIn(h, folder)) continue;
        worst = Holder::Foreign;
        if (h.seen)
          whose = "process " + std::to_string(h.pid) + " (" + h.command + ") of user " + std::to_string(h.uid);
        else if (h.pid > 0)
          whose = "process " + std::to_string(h.pid) + " (which this user cannot see)";
      }
      return worst;
    } catch (const std::bad_alloc&) {
      return Holder::Foreign;
    }
  }

  int fd_ = -1;
};

// The mark of a run: the file ".vask-<run>.run" in the target folder, held
// (an exclusive flock) for the run's whole life, in which the run records
// its number, the process it is (vask::ProcessStamp, a record beginning
// with "/", which no folder's does), and every folder in which it writes
// copies, before its first copy there; each record is closed by a NUL. A
// run killed outright leaves it with its copies; a later run into the
// target that knows that run is over (it can take the mark's lock, or,
// where the file system takes no locks, the process is gone) removes the
// copies it records and then the mark (ClearLeftCopies). Nothing else is
// ever taken for a copy.
class RunMark {
 public:
  RunMark() = default;
  RunMark(const RunMark&) = delete;
  RunMark& operator=(const RunMark&) = delete;
  ~RunMark() { Remove(); }

  // Makes the mark in the target, and holds it where the file system takes
  // locks; false, and no mark, where it cannot be made: the copies of the
  // run are then not recorded, and stay should it be killed outright.
  bool Make(int target, std::uint64_t run) {
    std::snprintf(name_, sizeof name_, kMarkFormat, static_cast<unsigned long long>(run));
    target_ = ::fcntl(target, F_DUPFD_CLOEXEC, 0);
    if (target_ < 0) return false;
    fd_ = ::openat(target_, name_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    std::string head;
    try {
      char number[32];
      std::snprintf(number, sizeof number, "vask-run %016llx", static_cast<unsigned long long>(run));
      head = std::string(number) + '\0' + kProcessRecord + vask::ProcessStamp::Own().Text() + '\0';
    } catch (const std::bad_alloc&) {
      head.clear();
    }
    if (fd_ >= 0 && !head.empty()) {
      // A lock that is refused (EWOULDBLOCK: another run looks at the mark
      // as it is made) leaves no mark; a file system without locks keeps an
      // unlocked one, whose process tells when it is over.
      locked_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
      if ((locked_ || errno != EWOULDBLOCK) && FileId::Of(fd_, id_) && ::fstat(fd_, &shown_) == 0 &&
          vpk::WriteAll(fd_, reinterpret_cast<const unsigned char*>(head.data()), head.size()))
        return true;
    }
    if (fd_ >= 0) {
      ::close(fd_);
      ::unlinkat(target_, name_, 0);
    }
    ::close(target_);
    fd_ = target_ = -1;
    return false;
  }

  // How the file system shows a file this run made (its owner and mode),
  // or nullptr when there is no mark: a mark of an earlier run shows the
  // same where the file system keeps no owners or modes of its own.
  const struct stat* Shown() const { return fd_ >= 0 ? &shown_ : nullptr; }
  int Fd() const { return fd_; }

  // Records the folder rel (the folder part of a stored name) before the
  // run writes a copy there; the error text, or empty.
  std::string Record(std::string_view rel) {
    if (fd_ < 0 || (any_ && rel == last_)) return {};
    last_.assign(rel);
    any_ = true;
    if (!recorded_.insert(last_).second) return {};
    if (!vpk::WriteAll(fd_, reinterpret_cast<const unsigned char*>(last_.c_str()), last_.size() + 1))
      return WithReason(std::string("cannot write the installation's mark ") + name_, errno);
    return {};
  }

  // Removes the mark, while it is the one made; the run's copies are gone.
  void Remove() {
    if (fd_ < 0) return;
    RemoveIfSame(target_, name_, id_);
    ::close(fd_);
    ::close(target_);
    fd_ = target_ = -1;
  }

  // The start of the record of the process that made a mark.
  static constexpr char kProcessRecord[] = "/process ";

 private:
  int fd_ = -1, target_ = -1;
  PartBuffer name_ = {};
  FileId id_;
  struct stat shown_ {};
  bool locked_ = false;
  std::string last_;  // the folder recorded last
  bool any_ = false;
  std::set<std::string> recorded_;
};

// The folders of other users that a run of the superuser takes for itself,
// as OnlyTheyCouldWrite would have them kept but they are not: each gets the
// superuser for owner, the group and the mode a folder the run made there
// would have, before the run writes anything into it, so that the user who
// put it there can neither take nor change what the run installs in it.
// Should the run fail, each is given back as it was, while it is still the
// folder taken.
class TakenFolders {
 public:
  TakenFolders() = default;
  TakenFolders(const TakenFolders&) = delete;
  TakenFolders& operator=(const TakenFolders&) = delete;

  // Takes the open folder fd, found as st in the folder parent, at rel below
  // the target ("" for the target), for the superuser with the mode mode
  // (the group: the parent's where it has the set-group bit, as for a new
  // folder). 0, or the errno of the change that failed (a folder whose
  // owner could not be changed is not taken).
  int Take(int fd, const struct stat& st, const struct stat& parent, mode_t mode, std::string rel) {
    Folder record{std::move(rel), {}, st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
    taken_.reserve(taken_.size() + 1);
    if (!FileId::Of(fd, record.id)) return errno;
    const gid_t group = (parent.st_mode & S_ISGID) ? parent.st_gid : ::getegid();
    if (parent.st_mode & S_ISGID) mode |= S_ISGID;
    if (::fchown(fd, 0, group) != 0) return errno;
    taken_.push_back(std::move(record));
    return ::fchmod(fd, mode) == 0 ? 0 : errno;
  }

  bool Taken(const FileId& id) const {
    for (const Folder& t : taken_)
      if (t.id == id) return true;
    return false;
  }
  std::size_t Count() const { return taken_.size(); }

  // Gives every folder taken back its owner, group and mode, the deepest
  // first; takes no memory.
  void GiveBack(int target) {
    for (auto it = taken_.rbegin(); it != taken_.rend(); ++it) {
      const int fd = OpenFolderBelow(target, it->rel);
      FileId there;
      if (fd >= 0 && FileId::Of(fd, there) && there == it->id && ::fchown(fd, it->uid, it->gid) == 0)
        ::fchmod(fd, it->mode);
      if (fd >= 0) ::close(fd);
    }
    taken_.clear();
  }

 private:
  struct Folder {
    std::string rel;
    FileId id;
    uid_t uid;
    gid_t gid;
    mode_t mode;  // as found
  };
  std::vector<Folder> taken_;
};

// Writes the entries below the target folder. Every file is written to a
// copy beside its place (made exclusively; with its mode where it is new,
// the user's alone where it replaces a file until its mode is known),
// given its mode and time, and put in its place by
// renaming only once every file is written (Finish): a run killed outright
// never leaves a file cut short under its name, and a file that exists
// keeps its old bytes until then (a hard link to it elsewhere keeps them
// for good). A new file takes the mode it was packed with, less the bits
// the user's umask withholds; a file that replaces another takes the mode
// it was packed with narrowed by the other's, and the other's owner and
// group: an update never widens a file's permissions or changes its owner.
// Where the superuser installs, a file or folder of another user keeps its
// owner only where OnlyTheyCouldWrite says no one else could have put it
// there; anything else of another user is taken: a folder before anything
// is written into it (TakenFolders), a file by its copy, which takes its
// place as a new file would, the superuser's with the packed mode less the
// umask.
//
// Everything the run makes is listed with its identity (FileId): the room
// in the list, and whatever the record needs, is had before the file or
// folder is made, so that a failure takes back all of it, and only what is
// still the very file or folder it made. A folder of the run's path that
// someone removes under it (another run taking back an empty folder it had
// made) is made again, and the run goes on.
class Extractor : public Sink {
 public:
  Extractor(Target& target, const Package& pkg, mode_t umask, std::uint64_t run, RunMark& mark)
      : target_(target), pkg_(pkg), umask_(umask), run_(run), mark_(mark) {
    Level top{"", ::fcntl(target.Fd(), F_DUPFD_CLOEXEC, 0), {}};
    struct stat st {};
    if (top.fd >= 0 && ::fstat(top.fd, &st) == 0) top.found = WayFolder::Of(st);
    stack_.push_back(top);
  }
  ~Extractor() override {
    CloseFile();
    for (const Level& level : stack_) ::close(level.fd);
  }

  // Where the superuser installs into a folder of another user that someone
  // else could have put where it is (a folder above it others may write in,
  // as a default target in a shared folder): the folder is taken before
  // anything is written into it, and what lies in it is then taken too. The
  // error text, or empty.
  std::string TakeTarget() {
    Level& top = stack_.front();
    if (::geteuid() != 0 || top.fd < 0 || top.found.uid == 0) return {};
    struct stat parent {}, st {};
    if (PlacedByTheyAlone(top.fd, top.found.uid, parent)) return {};
    if (::fstat(top.fd, &st) != 0) return WithReason("cannot read the folder " + target_.Shown(""), errno);
    return Take(top, st, parent, 0755, "");
  }

  // Whether the file system writes directly under the files' names (as
  // tar does), not to copies renamed into place: see WritesInPlace.
  void WriteInPlace() { inPlace_ = true; }

  // What the run took from other users (TakenFolders, and files).
  std::size_t TakenFiles() const { return takenFiles_; }
  std::size_t TakenFolderCount() const { return taken_.Count(); }
  Extractor(const Extractor&) = delete;
  Extractor& operator=(const Extractor&) = delete;

  std::string Begin(const Entry& e) override {
    if (g_signal) return StoppedText();
    vpk::SplitName(pkg_.Name(e), parts_);
    shown_ = target_.Shown(Join(parts_, parts_.size()));
    entry_ = &e;
    Reserve(files_);
    File file{static_cast<std::uint32_t>(&e - pkg_.entries.data()), 0, {}, e.exists};
    reopened_ = 0;
    std::string recorded = mark_.Record(FolderPart(pkg_.View(e)));
    if (!recorded.empty()) return recorded;
    for (;;) {
      std::string err = Enter();
      if (!err.empty()) return err;
      if (CreateCopy(stack_.back().fd, file)) break;
      if (errno == ENOENT && Reopen()) continue;
      if (errno == EEXIST && inPlace_) return "cannot install " + shown_ + ": a file of that name was made meanwhile";
      return WithReason("cannot create a file in the folder of " + shown_, errno);
    }
    files_.push_back(file);
    return {};
  }

  std::string Write(const unsigned char* p, std::size_t n) override {
    if (g_signal) return StoppedText();
    if (!vpk::WriteAll(out_, p, n)) return WithReason("cannot write " + shown_, errno);
    return {};
  }

  std::string End() override {
    const int fd = out_;
    out_ = -1;
    std::string err = Settle(fd);
    if (::close(fd) != 0 && err.empty()) err = WithReason("cannot write " + shown_, errno);
    return err;
  }

  // Puts the copies in their places: a new file only where nothing has
  // taken its name meanwhile. The error text, or empty.
  std::string Finish() {
    int dir = -1;
    std::string_view open;  // the folder dir is, as its entries spell it
    PartBuffer copy, name;
    std::string err;
    for (File& f : files_) {
      if (f.placed) continue;
      if (g_signal) {
        err = StoppedText();
        break;
      }
      const std::string_view stored = pkg_.View(pkg_.entries[f.entry]);
      if (dir < 0 || FolderPart(stored) != open) {
        if (dir >= 0) ::close(dir);
        open = FolderPart(stored);
        dir = OpenFolderBelow(target_.Fd(), open);
        if (dir < 0) {
          err = WithReason("cannot open the folder of " + Shown(stored), errno);
          break;
        }
      }
      CopyName(run_, f.copy, copy);
      const bool named = LastPart(stored, name);
      if (!named || (f.existed ? ::renameat(dir, copy, dir, name) : PlaceNew(dir, copy, name)) != 0) {
        const int e = errno;
        err = f.existed ? WithReason("cannot replace " + Shown(stored), e)
              : e == EEXIST ? "cannot install " + Shown(stored) + ": a file of that name was made meanwhile"
                            : WithReason("cannot install " + Shown(stored), e);
        break;
      }
      f.placed = true;
      if (f.existed) ++replaced_;
    }
    if (dir >= 0) ::close(dir);
    if (err.empty()) err = SettleFolders();
    return err;
  }

  // Takes back what the run made; what that was goes into back. The
  // removals take no memory: memory may be what ran out.
  void Undo(TakenBack& back) {
    CloseFile();
    for (const Level& level : stack_) ::close(level.fd);
    stack_.clear();
    back.replaced = replaced_;
    PartBuffer name;
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
      if (it->placed && it->existed) continue;  // it replaced a file: that keeps its new bytes
      const std::string_view stored = pkg_.View(pkg_.entries[it->entry]);
      if (it->placed) LastPart(stored, name);
      else CopyName(run_, it->copy, name);
      // A copy of a new file is that file in the making: it counts among the
      // files the run created. A copy of an existing one changed nothing.
      if (Remove(FolderPart(stored), name, it->id, back) && !it->existed) ++back.files;
    }
    for (auto it = madeFolders_.rbegin(); it != madeFolders_.rend(); ++it)
      if (LastPart(it->rel, name) && Remove(FolderPart(it->rel), name, it->id, back)) ++back.folders;
    // The copies are gone: so goes the mark that records them, before the
    // target's folders that the run made; the folders taken from other users
    // are theirs again.
    mark_.Remove();
    taken_.GiveBack(target_.Fd());
    target_.Unmake(back);
  }

 private:
  // A file the run writes: its copy, and once placed the file itself.
  struct File {
    std::uint32_t entry;  // in the package
    std::uint32_t copy;   // the number in its copy's name
    FileId id;
    bool existed;         // it replaces a file that was there
    bool placed = false;  // the copy has taken its place
  };
  struct MadeFolder {
    std::string rel;
    FileId id;
  };
  // A folder open on the way from the target down to the file written.
  struct Level {
    std::string name;
    int fd;
    WayFolder found;  // as the run found it (or made it)
  };

  // The most times one file's folders are made again after someone removed
  // them under the run.
  static constexpr int kReopenings = 16;

  template <class T>
  static void Reserve(std::vector<T>& list) {
    if (list.size() == list.capacity()) list.reserve(std::max<std::size_t>(64, 2 * list.size()));
  }

  std::string Shown(std::string_view stored) const {
    std::string rel(stored);
    std::replace(rel.begin(), rel.end(), '\\', '/');
    return target_.Shown(rel);
  }

  void CloseFile() {
    if (out_ >= 0) ::close(out_);
    out_ = -1;
  }

  // Whether a folder of the run's path, below the target, was removed under
  // it: the folders below the target are then opened (and made) anew.
  bool Reopen() {
    if (stack_.size() < 2 || reopened_ == kReopenings) return false;
    struct stat st {};
    if (::fstat(stack_.back().fd, &st) != 0 || st.st_nlink != 0) return false;
    ++reopened_;
    while (stack_.size() > 1) {
      ::close(stack_.back().fd);
      stack_.pop_back();
    }
    return true;
  }

  // Removes the name in the folder rel below the target while it is still
  // the one the run made; true when the run's own is gone. A failure is
  // kept in back.
  bool Remove(std::string_view rel, const char* name, const FileId& id, TakenBack& back) {
    const int dir = OpenFolderBelow(target_.Fd(), rel);
    if (dir < 0) {
      const int e = errno;
      if (e != ENOENT) back.Failed([&] { return WithReason("cannot open the folder " + Shown(rel), e); });
      return false;
    }
    const RemoveResult result = RemoveIfSame(dir, name, id);
    if (result == RemoveResult::Failed) {
      const int e = errno;
      back.Failed([&] {
        return WithReason((rel.empty() ? target_.Shown(name) : Shown(rel) + "/" + name) + " could not be removed", e);
      });
    }
    ::close(dir);
    return result == RemoveResult::Removed;
  }

  // Makes the copy of the file in dir: out_ and the copy's number and
  // identity in file; false with errno set.
  bool CreateCopy(int dir, File& file) {
    if (inPlace_ && !file.existed) {
      // Written where it goes, as tar writes it: in its place from the start.
      out_ = ::openat(dir, parts_.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      static_cast<mode_t>(entry_->mode));
      if (out_ < 0) return false;
      if (FileId::Of(out_, file.id)) return file.placed = true;
      const int e = errno;
      CloseFile();
      ::unlinkat(dir, parts_.back().c_str(), 0);
      errno = e;
      return false;
    }
    PartBuffer name;
    for (int attempt = 0; attempt < 100; ++attempt) {
      file.copy = nextCopy_++;
      CopyName(run_, file.copy, name);
      // A new file's copy is made with its mode (less the umask, as the
      // system makes it); one that replaces a file is the user's alone
      // until its mode is known (Settle).
      out_ = ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      file.existed ? 0600 : static_cast<mode_t>(entry_->mode));
      if (out_ >= 0) {
        if (FileId::Of(out_, file.id)) return true;
        const int e = errno;
        CloseFile();
        ::unlinkat(dir, name, 0);
        errno = e;
        return false;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  // Whether a file or folder of owner, found in the folder the run stands
  // in, keeps its owner: always where a user other than the superuser
  // installs (it may replace only its own files); where the superuser does,
  // where OnlyTheyCouldWrite holds for every folder from the target down.
  bool KeepsOwner(uid_t owner) const {
    if (::geteuid() != 0 || owner == 0) return true;
    for (const Level& level : stack_)
      if (!OnlyTheyCouldWrite(level.found, owner)) return false;
    return true;
  }

  // Takes the open folder of level, found as st in the folder parent, for
  // the superuser (TakenFolders); the error text, or empty. A file system
  // that keeps no owners or modes is said once, and the run goes on.
  std::string Take(Level& level, const struct stat& st, const struct stat& parent, mode_t mode, std::string rel) {
    const std::string shown = target_.Shown(rel);
    const int error = taken_.Take(level.fd, st, parent, mode & ~umask_ & 0777, std::move(rel));
    level.found.taken = true;
    if (error == 0) return {};
    if (!KeepsNoModes(error)) return WithReason("cannot take the folder " + shown + " for the superuser", error);
    KeepsNone(error);
    return {};
  }

  // Gives the written copy its mode, its time and, where it replaces a
  // file, that file's owner and group; the error text, or empty.
  std::string Settle(int fd) {
    const Entry& e = *entry_;
    mode_t mode = e.mode & ~umask_ & vpk::kModeBits;  // as a new file's copy was made
    const bool chmod = e.exists;
    if (e.exists) {
      struct stat there {}, mine {};
      if (::fstatat(stack_.back().fd, parts_.back().c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(there.st_mode) && !KeepsOwner(there.st_uid)) {
        // The copy takes its place as a new file would, the superuser's
        // (where the file system keeps owners at all).
        if (::fstat(fd, &mine) == 0 && mine.st_uid == 0) ++takenFiles_;
      } else if (S_ISREG(there.st_mode)) {
        mode = e.mode & there.st_mode & vpk::kModeBits;
        if (::fstat(fd, &mine) != 0) return WithReason("cannot write " + shown_, errno);
        if ((mine.st_uid != there.st_uid || mine.st_gid != there.st_gid) &&
            ::fchown(fd, there.st_uid, there.st_gid) != 0)
          return WithReason("cannot give the new " + shown_ + " the owner and group of the file it replaces", errno);
      }
    }
    if (chmod && ::fchmod(fd, mode) != 0) {
      if (!KeepsNoModes(errno)) return WithReason("cannot set the mode of " + shown_, errno);
      KeepsNone(errno);
    }
    if (pkg_.carriesTimes) {
      const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(e.mtimeSec), static_cast<long>(e.mtimeNsec)}};
      if (::futimens(fd, times) != 0) {
        if (!KeepsNoModes(errno)) return WithReason("cannot set the time of " + shown_, errno);
        KeepsNone(errno);
      }
    }
    return {};
  }

  // A file system that keeps no modes or times: said once, on standard
  // error; the run goes on, as tar does there.
  void KeepsNone(int error) {
    if (warned_) return;
    warned_ = true;
    WriteText(STDERR_FILENO, "Warning: the file system of " + target_.Shown("") + " keeps no modes or times (" +
                                 std::strerror(error) + "): the files and folders take those it gives\n");
  }

  // Gives the package's folders the modes it carries, once every file is
  // in place, the deepest first (a folder that withholds its owner's
  // rights is set after those below it): a folder the run made (or took
  // from another user) takes its packed mode less the umask, and the
  // set-group bit only where the user may set it; an existing one of the
  // user's its own bits narrowed by the packed ones, never widened, its
  // set-user, set-group and sticky bits as they were; a folder of another
  // user that it keeps stays as it is, whoever installs. The error text, or
  // empty.
  std::string SettleFolders() {
    if (pkg_.folderModes.empty()) return {};
    std::map<std::string_view, const FileId*> made;
    for (const MadeFolder& m : madeFolders_) made[m.rel] = &m.id;
    const uid_t me = ::geteuid();
    for (auto it = pkg_.folderModes.rbegin(); it != pkg_.folderModes.rend(); ++it) {
      if (g_signal) return StoppedText();
      const std::string& rel = it->first;
      const mode_t packed = it->second;
      const int fd = OpenFolderBelow(target_.Fd(), rel);
      if (fd < 0) return WithReason("cannot open the folder " + target_.Shown(rel), errno);
      struct stat st {};
      FileId id;
      if (::fstat(fd, &st) != 0 || !FileId::Of(fd, id)) {
        const int e = errno;
        ::close(fd);
        return WithReason("cannot read the folder " + target_.Shown(rel), e);
      }
      const auto mine = made.find(rel);
      const bool isMade = (mine != made.end() && *mine->second == id) || taken_.Taken(id);
      mode_t want = st.st_mode & 07777;
      if (isMade) {
        want = (packed & 0777 & ~umask_) | (st.st_mode & S_ISGID);
        if ((packed & S_ISGID) && MaySetGroup(st.st_gid)) want |= S_ISGID;
      } else if (st.st_uid == me) {
        want = (st.st_mode & 07000) | (st.st_mode & packed & 0777);
      }
      std::string err;
      if (want != (st.st_mode & 07777) && ::fchmod(fd, want) != 0) {
        if (KeepsNoModes(errno)) KeepsNone(errno);
        else err = WithReason("cannot set the mode of the folder " + target_.Shown(rel), errno);
      }
      ::close(fd);
      if (!err.empty()) return err;
    }
    return {};
  }

  // Puts the copy from in the place of the new file to in dir, never over a
  // file that took that name meanwhile (EEXIST); 0, or -1 with errno set.
  static int PlaceNew(int dir, const char* from, const char* to) {
    if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system that cannot rename without replacing: a second name,
    // which is never made over an existing one, then the copy's goes.
    if (::linkat(dir, from, dir, to, 0) == 0) {
      ::unlinkat(dir, from, 0);
      return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOTSUP) return -1;
    // Nor hard links (FAT): looked at, then renamed.
    struct stat st {};
    if (::fstatat(dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      errno = EEXIST;
      return -1;
    }
    return ::renameat(dir, from, dir, to);
  }

  // Makes the open folders those of the entry's path, creating the missing
  // ones; a link met on the way is refused, never followed.
  std::string Enter() {
    const std::size_t depth = parts_.size() - 1;
    std::size_t keep = 1;
    while (keep < stack_.size() && keep - 1 < depth && stack_[keep].name == parts_[keep - 1]) ++keep;
    while (stack_.size() > keep) {
      ::close(stack_.back().fd);
      stack_.pop_back();
    }
    while (stack_.size() - 1 < depth) {
      MadeFolder record{Join(parts_, stack_.size()), {}};
      Level level{parts_[stack_.size() - 1], -1, {}};
      Reserve(madeFolders_);
      Reserve(stack_);
      bool made = false;
      // A folder whose mode the package carries is made with it, the
      // owner's rights added until its files are in (SettleFolders).
      const auto packed = pkg_.folderModes.find(record.rel);
      const mode_t mode = packed == pkg_.folderModes.end() ? 0755 : (packed->second & 0777) | S_IRWXU;
      level.fd = OpenFolderAt(stack_.back().fd, level.name, true, &made, mode);
      if (level.fd < 0) {
        if (errno == ENOENT && Reopen()) continue;
        if (errno == ELOOP) return "a symbolic link stands where the package puts " + target_.Shown(record.rel);
        return WithReason("cannot create the folder " + target_.Shown(record.rel), errno);
      }
      struct stat st {}, parent {};
      if (::fstat(level.fd, &st) != 0 || ::fstat(stack_.back().fd, &parent) != 0 ||
          (made && !FileId::Of(level.fd, record.id))) {
        const int e = errno;
        ::close(level.fd);
        if (made) ::unlinkat(stack_.back().fd, level.name.c_str(), AT_REMOVEDIR);
        return WithReason((made ? "cannot create the folder " : "cannot read the folder ") + target_.Shown(record.rel),
                          e);
      }
      level.found = WayFolder::Of(st);
      if (made) madeFolders_.push_back(std::move(record));
      else if (!KeepsOwner(st.st_uid)) {
        // Another user's folder that someone else could have put there: the
        // superuser's before anything is written into it.
        std::string err = Take(level, st, parent, mode, record.rel);
        if (!err.empty()) {
          ::close(level.fd);
          return err;
        }
      }
      stack_.push_back(std::move(level));
    }
    return {};
  }

  Target& target_;
  const Package& pkg_;
  const mode_t umask_;
  const std::uint64_t run_;  // the run's number, in its copies' names
  RunMark& mark_;
  std::uint32_t nextCopy_ = 0;
  bool warned_ = false;  // the file system keeps no modes: said
  std::vector<Level> stack_;        // open folders from the target down
  std::vector<std::string> parts_;  // of the file being written
  const Entry* entry_ = nullptr;    // the file being written
  int out_ = -1;
  int reopened_ = 0;  // times its folders were made again
  std::string shown_;
  std::vector<File> files_;              // in order written
  std::vector<MadeFolder> madeFolders_;  // in order made
  std::size_t replaced_ = 0;
  TakenFolders taken_;          // other users' folders the superuser took
  std::size_t takenFiles_ = 0;  // other users' files whose places the superuser's took
  bool inPlace_ = false;        // new files are written in their places (WritesInPlace)
};

// How the files a run makes show in its target: the owner and the mode of
// the run's own mark (RunMark::Shown). Where the file system keeps owners
// and modes that is this user and 0600 at most; a file system that keeps
// none (exFAT, NTFS through FUSE) shows every file with the owner and mode
// it was mounted with, and the files of a killed run show just as the
// present run's do.
struct RunFiles {
  uid_t owner = ::geteuid();
  bool keepsModes = true;
  mode_t shown = 0600;

  static RunFiles Of(const struct stat* mark) {
    RunFiles f;
    if (!mark) return f;
    f.owner = mark->st_uid;
    f.shown = mark->st_mode & 07777;
    f.keepsModes = (f.shown & ~0600) == 0;
    return f;
  }
  // Whether st may be a file a run made: of the owner such files show,
  // within a mark's mode where the file system keeps modes, otherwise
  // with the mode every such file shows, regular, with no other name.
  bool Shows(const struct stat& st, mode_t most) const {
    return S_ISREG(st.st_mode) && st.st_uid == owner && st.st_nlink == 1 &&
           (keepsModes ? (st.st_mode & 07777 & ~most) == 0 : (st.st_mode & 07777) == shown);
  }
};

// Removes, in the folder dir, the copies of the run numbered run that it
// left: regular files of its copies' names, that show as the run's own
// files do (a copy's mode: no set-user, set-group or sticky bit) and have
// no other name. The count removed.
std::size_t ClearFolder(int dir, std::uint64_t run, const RunFiles& files) {
  std::vector<std::string> names;
  const int listed = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
  if (DIR* d = listed >= 0 ? ::fdopendir(listed) : nullptr) {
    std::uint64_t of = 0;
    while (const dirent* entry = ::readdir(d))
      if (IsCopyName(entry->d_name, of) && of == run) names.push_back(entry->d_name);
    ::closedir(d);
  } else if (listed >= 0) {
    ::close(listed);
  }
  std::size_t removed = 0;
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && files.Shows(st, 0777) &&
        ::unlinkat(dir, name.c_str(), 0) == 0)
      ++removed;
  }
  return removed;
}

// Whether a folder recorded in a mark lies below the target: no ".." part.
bool StaysBelow(std::string_view rel) {
  for (std::size_t i = 0; i <= rel.size();) {
    std::size_t j = i;
    while (j < rel.size() && rel[j] != '/' && rel[j] != '\\') ++j;
    if (rel.substr(i, j - i) == "..") return false;
    i = j + 1;
  }
  return true;
}

// Whether the process that a mark's text records is known to have ended (a
// mark of an earlier version records none).
bool MarkedProcessEnded(const std::string& text) {
  const std::size_t at = text.find(std::string(1, '\0') + RunMark::kProcessRecord);
  if (at == std::string::npos) return false;
  const std::size_t from = at + 1 + std::strlen(RunMark::kProcessRecord);
  vask::ProcessStamp stamp;
  return vask::ProcessStamp::Parse(text.substr(from, text.find('\0', from) - from), stamp) && stamp.Ended();
}

// Reads the whole mark of size bytes open at fd into text.
void ReadMark(int fd, std::size_t size, std::string& text) {
  text.resize(size);
  ssize_t got = 0;
  while ((got = ::pread(fd, text.data(), text.size(), 0)) < 0 && errno == EINTR) {
  }
  text.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
}

// Removes the copies that runs killed outright left, as their marks in the
// target folder record them (RunMark): only a mark of a mark's name that
// shows as the present run's own mark does (files), whose first record
// names its run and whose run is over, and only the copies of
// that run in the folders it records; then the mark. A copy of a run still
// going, a file of the copies' names that no such mark records, another
// user's file and a file a package installed (no package carries such
// names) stay. The files removed are counted.
std::size_t ClearLeftCopies(int target, std::uint64_t own, const RunFiles& files) {
  std::vector<std::pair<std::string, std::uint64_t>> marks;
  const int listed = ::fcntl(target, F_DUPFD_CLOEXEC, 0);
  if (DIR* d = listed >= 0 ? ::fdopendir(listed) : nullptr) {
    std::uint64_t run = 0;
    while (const dirent* entry = ::readdir(d))
      if (IsMarkName(entry->d_name, run) && run != own) marks.emplace_back(entry->d_name, run);
    ::closedir(d);
  } else if (listed >= 0) {
    ::close(listed);
  }
  std::size_t removed = 0;
  for (const auto& [name, run] : marks) {
    if (g_signal) break;
    const int fd = ::openat(target, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    FileId id;
    std::string text;
    // The run is over when its lock can be had; where the file system takes
    // no locks, when the process the mark records has ended.
    bool its = ::fstat(fd, &st) == 0 && files.Shows(st, 0600) && st.st_size <= (64 << 20);
    if (its && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      its = ::fstat(fd, &st) == 0 && st.st_nlink == 1 && FileId::Of(fd, id);
      if (its) ReadMark(fd, static_cast<std::size_t>(st.st_size), text);
    } else if (its && errno != EWOULDBLOCK && errno != EINTR) {
      ReadMark(fd, static_cast<std::size_t>(st.st_size), text);
      its = MarkedProcessEnded(text) && FileId::Of(fd, id);
    } else {
      its = false;
    }
    // The run's number, then the folders, each closed by a NUL; a record
    // cut short by the kill names no folder that holds a copy yet.
    char head[32];
    std::snprintf(head, sizeof head, "vask-run %016llx", static_cast<unsigned long long>(run));
    const std::size_t headEnd = text.find('\0');
    if (its && headEnd != std::string::npos && text.compare(0, headEnd, head) == 0) {
      for (std::size_t at = headEnd + 1; at < text.size();) {
        const std::size_t end = text.find('\0', at);
        if (end == std::string::npos) break;
        const std::string_view rel = std::string_view(text).substr(at, end - at);
        at = end + 1;
        if (rel.substr(0, 1) == "/" || !StaysBelow(rel)) continue;  // the process's record; a folder outside
        const int dir = OpenFolderBelow(target, rel);
        if (dir < 0) continue;
        removed += ClearFolder(dir, run, files);
        ::close(dir);
      }
      RemoveIfSame(target, name.c_str(), id);
    }
    ::close(fd);
  }
  return removed;
}

// The run's number, in the names of its copies and its mark: random, had
// without any failure to report.
std::uint64_t RunNumber() {
  std::uint64_t seed = 0;
  if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed))
    seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<std::uint64_t>(::getpid()) << 32);
  return seed;
}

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

// What the run is doing, for the message when memory runs out.
const char* g_doing = "start";

// The user's umask: the bits a new file is not given.
mode_t g_umask = 022;

// Ends a run that a signal stopped by that signal, as it would have ended;
// any other run with its code.
int Ended(int code) {
  if (g_signal) vpk::EndBy(g_signal);
  return code;
}

// Whether the folder lies on a file system whose driver is a process of
// its own (FUSE): such drivers have faults the kernel's own file systems do
// not, so what is written there is read back (ReadBack).
bool ThroughFuse(int folder) {
  constexpr long kFuseMagic = 0x65735546;
  struct statfs fs {};
  return ::fstatfs(folder, &fs) == 0 && static_cast<long>(fs.f_type) == kFuseMagic;
}

// Whether new files are written straight into their places, as tar writes
// them, not to copies renamed into place: on a file system through FUSE
// that refuses every change of mode (FAT through fusefat, the one FAT
// driver of a system without the kernel's). That driver, when it removes a
// name whose directory entries span two clusters of the folder (a long
// name, as a copy's is: renaming the copy into place removes it), marks the
// entries deleted in the cluster that follows the folder's first on the
// disk, not in the folder's next: it overwrites the first bytes of some
// other file and leaves part of the name behind. tar, which removes no name
// when it writes new files, meets no such fault. mark: the run's own mark,
// whose mode the probe sets to what it is.
bool WritesInPlace(int target, const RunMark& mark) {
  const struct stat* shown = mark.Shown();
  return shown && ThroughFuse(target) && ::fchmod(mark.Fd(), shown->st_mode & 07777) != 0 && KeepsNoModes(errno);
}

// Reads back every file of the package from the target (through the
// system's cache: the cached pages are dropped first) and checks its size
// and CRC-32. The count found wrong, and the first of them in first.
std::size_t ReadBack(int target, const Package& pkg, std::string& first) {
  std::vector<unsigned char> buffer(1u << 20);
  std::size_t wrong = 0;
  int dir = -1;
  std::string_view open;
  PartBuffer name;
  for (const Entry& e : pkg.entries) {
    if (g_signal) break;
    const std::string_view stored = pkg.View(e);
    if (dir < 0 || FolderPart(stored) != open) {
      if (dir >= 0) ::close(dir);
      open = FolderPart(stored);
      dir = OpenFolderBelow(target, open);
    }
    const int fd = dir >= 0 && LastPart(stored, name) ? ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    bool read = fd >= 0;
    if (read) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    for (ssize_t got = 1; read && got > 0;) {
      got = ::read(fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) read = false;
      if (got > 0) {
        crc = libdeflate_crc32(crc, buffer.data(), static_cast<std::size_t>(got));
        size += static_cast<std::uint64_t>(got);
      }
    }
    if (fd >= 0) ::close(fd);
    if (read && size == e.size && crc == e.crc) continue;
    if (wrong++ == 0) {
      first = pkg.Name(e);
      std::replace(first.begin(), first.end(), '\\', '/');
    }
  }
  if (dir >= 0) ::close(dir);
  return wrong;
}

// Extracts the checked package into the folder path; the exit code.
int Extract(const std::string& path, Package& pkg, Unpacker& unpacker) {
  // The target as it stands is checked first; only then is anything made.
  g_doing = "check the target folder";
  auto where = std::make_unique<Target>(path);
  std::string err = where->Find();
  if (err.empty()) err = Planner(*where, pkg).Check();
  if (!err.empty()) return Fail(err);

  // The run's mark, made once the target is held (RunMark): where the file
  // system takes no locks, without its lock.
  RunMark mark;

  // The target is made, then held for the rest of the run. A run that held
  // it first may have changed what stands there meanwhile, or taken back
  // the folder it had made: the target is then checked anew.
  TargetHold hold;
  for (;;) {
    bool waited = false;
    TakenBack back;
    err = where->Make();
    if (err.empty()) err = hold.Take(where->Fd(), path, waited);
    if (!err.empty()) {
      where->Unmake(back);
      return Ended(FailTakenBack(err, back));
    }
    if (!waited) break;
    if (where->StillThere()) {
      err = Planner(*where, pkg).Check();
      if (err.empty()) break;
      where->Unmake(back);
      return Fail(err);
    }
    hold.Release();
    where->Unmake(back);
    where = std::make_unique<Target>(path);
    err = where->Find();
    if (err.empty()) err = Planner(*where, pkg).Check();
    if (!err.empty()) return Fail(err);
  }

  std::size_t takenFiles = 0, takenFolders = 0;
  try {
    const std::uint64_t run = RunNumber();
    g_doing = "extract the files";
    Extractor out(*where, pkg, g_umask, run, mark);
    try {
      // A target another user could have been given by someone else is the
      // superuser's before anything is written into it; the mark then shows
      // how the file system shows the run's files, and the copies killed
      // runs left are cleared before the run writes its own.
      err = out.TakeTarget();
      if (err.empty()) {
        mark.Make(where->Fd(), run);
        if (WritesInPlace(where->Fd(), mark)) out.WriteInPlace();
        g_doing = "clear the copies of interrupted installations";
        const std::size_t cleared = ClearLeftCopies(where->Fd(), run, RunFiles::Of(mark.Shown()));
        if (cleared > 0)
          Report("Removed " + Counted(cleared, "temporary file") + " that an interrupted installation left in " +
                 path);
        g_doing = "extract the files";
        err = unpacker.Run(&out);
      }
      if (err.empty()) err = out.Finish();
    } catch (const std::bad_alloc&) {
      err = std::string("not enough memory to ") + g_doing;
    }
    if (!err.empty()) {
      TakenBack back;
      out.Undo(back);
      mark.Remove();
      return Ended(FailTakenBack(err, back));
    }
    takenFiles = out.TakenFiles();
    takenFolders = out.TakenFolderCount();
  } catch (const std::bad_alloc&) {
    // Before the extraction had made anything: only the target's folders.
    TakenBack back;
    mark.Remove();
    where->Unmake(back);
    char doing[128];
    std::snprintf(doing, sizeof doing, "not enough memory to %s", g_doing);
    return Ended(FailTakenBack(doing, back));
  }
  mark.Remove();
  // A driver of a process of its own may have damaged what it was given:
  // every file is read back before the run says it is installed.
  if (ThroughFuse(where->Fd())) {
    std::string first;
    g_doing = "read back the files";
    const std::size_t wrong = ReadBack(where->Fd(), pkg, first);
    if (g_signal) return Ended(Fail(StoppedText("the reading back of the files") + "; the files are in place"));
    if (wrong > 0)
      return Fail("the file system of " + path + " gave back other bytes than were written for " +
                  Counted(wrong, "file") + " (the first: " + Printable(where->Shown(first)) +
                  "): its driver damaged them once they were written; they stay as they are: install onto another "
                  "file system");
  }
  hold.Release();
  if (takenFiles + takenFolders > 0) {
    const std::string what = takenFolders == 0 ? Counted(takenFiles, "file")
                             : takenFiles == 0 ? Counted(takenFolders, "folder")
                                               : Counted(takenFolders, "folder") + " and " + Counted(takenFiles, "file");
    Report(what + " that other users owned where others could have put them " +
           (takenFiles + takenFolders == 1 ? "is" : "are") + " now the superuser's");
  }
  // The files are in place: the exit code says so, whatever becomes of the
  // line that tells it.
  Report(std::to_string(pkg.entries.size()) + " files extracted to " + path);
  return 0;
}

int Run(int argc, char** argv) {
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

  g_doing = "read the installation program";
  char selfBuf[PATH_MAX];
  ssize_t sl = ::readlink("/proc/self/exe", selfBuf, sizeof selfBuf - 1);
  if (sl <= 0) return Fail("cannot find the program's own file");
  const std::string self(selfBuf, static_cast<std::size_t>(sl));
  ProgramFile file;
  if (!file.Open(self)) return Fail(WithReason("cannot open " + self, errno));
  const std::uint64_t total = file.Size();
  auto read = [&file](std::uint64_t off, void* out, std::size_t n) { return file.ReadAt(off, out, n); };

  const std::uint64_t start = vpk::ElfImageSize(read, total);
  if (start == total) return Fail("no package is attached to this program: it is the bare installer stub");
  unsigned char trailer[8];
  std::uint32_t crc = 0;
  if (total < 8) return Fail("the installation program is damaged (CRC-32 does not match)");
  if (!file.ReadAt(total - 8, trailer, sizeof trailer) || !file.Crc32(total - 4, crc)) return Fail(ReadFailure());
  if (crc != vpk::GetU32(trailer + 4)) return Fail("the installation program is damaged (CRC-32 does not match)");
  const std::uint32_t presetupSize = vpk::GetU32(trailer);
  if (start == 0 || start > total - 8) return Fail("no package found after the program");
  Package pkg;
  pkg.at = start;
  g_doing = "read the package's directory";
  std::string err = ParsePackage(file, total - 8 - start, pkg);
  if (err.empty()) err = CheckNames(pkg);
  if (!err.empty()) return Fail(err);

  std::uint64_t bytes = 0;
  for (const Entry& e : pkg.entries) bytes += e.size;
  const std::size_t files = pkg.entries.size();
  if (mode == Mode::List) {
    g_doing = "list the files";
    for (const Entry& e : pkg.entries) std::printf("%10u  %s\n", e.size, Printable(pkg.Name(e)).c_str());
    std::printf("%zu files, presetup %u bytes\n", files, presetupSize);
    return Succeeded();
  }

  // Every file unpacks to its size and CRC-32 before the first write.
  Unpacker unpacker(file, pkg);
  err = unpacker.Run(nullptr, mode == Mode::Verify ? "the check" : "the extraction");
  if (!err.empty()) return Fail(mode == Mode::Verify ? err : err + "; nothing was written");
  if (mode == Mode::Verify) {
    std::printf("OK: %zu files, %llu bytes\n", files, static_cast<unsigned long long>(bytes));
    return Succeeded();
  }

  if (target.empty()) target = DefaultTarget(self);
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  return Extract(target, pkg, unpacker);
}

}  // namespace

namespace {

// Every signal that would end the run stops it at its next step, where it
// takes back what it made and says so; the signal then ends it. A write
// past the file size limit (ulimit -f, or a service's limit) fails with
// "File too large", and one into a pipe whose reader has gone with "Broken
// pipe", as any failed write does: the default signals would end the run
// on the spot, with a file cut short or between clearing and installing.
// They are caught before anything else of the program runs, the C++ run
// time's own start-up included: the system runs the functions of this list
// first, once it has loaded the program and its libraries.
void CatchStopsFirst() { vpk::CatchStopSignals(OnStopSignal); }
[[gnu::used, gnu::section(".preinit_array")]] void (*const kCatchStopsFirst)() = CatchStopsFirst;

}  // namespace

int main(int argc, char** argv) {
  if (!vpk::MemoryToStart()) {
    vpk::SayFixed("Error: not enough memory to start\n", STDERR_FILENO);
    return 1;
  }
  g_umask = ::umask(0);
  ::umask(g_umask);
  vpk::OneArenaUnderALimit();
  // Memory that runs out is a message and exit code 1, never an abort; what
  // the run made is taken back where it had made anything (Extract).
  // A run that failed while a signal came ends by the signal; one whose
  // work is done ends with exit code 0 whenever the signal came.
  int code = 1;
  try {
    code = Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "Error: not enough memory to %s\n", g_doing);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
  }
  return code == 0 ? 0 : Ended(code);
}
