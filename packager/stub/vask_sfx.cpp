// Vask.sfx: the self-extractor stub that heads every installation program.
// The program is: this stub's own ELF image, the package (vpk_format.h),
// the presetup size and the CRC-32 of everything before it (both u32 LE).
// Everything is checked before anything is written.
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vpk_format.h"

namespace {

struct Entry {
  std::string name;
  std::uint32_t size = 0;
  std::uint32_t crc = 0;
  unsigned char method = 0;
  std::uint32_t packed = 0;
  const unsigned char* data = nullptr;
};

int Fail(const std::string& text) {
  std::fprintf(stderr, "Error: %s\n", text.c_str());
  return 1;
}

template <class Ehdr, class Phdr, class Shdr>
std::uint64_t ImageSizeOf(const unsigned char* p, std::uint64_t n) {
  if (n < sizeof(Ehdr)) return 0;
  Ehdr eh;
  std::memcpy(&eh, p, sizeof eh);
  std::uint64_t end = sizeof eh;
  auto grow = [&](std::uint64_t off, std::uint64_t len) {
    if (off + len > end) end = off + len;
  };
  grow(eh.e_phoff, std::uint64_t(eh.e_phnum) * eh.e_phentsize);
  grow(eh.e_shoff, std::uint64_t(eh.e_shnum) * eh.e_shentsize);
  if (end > n) return 0;
  for (unsigned i = 0; i < eh.e_phnum; ++i) {
    Phdr ph;
    std::memcpy(&ph, p + eh.e_phoff + std::uint64_t(i) * eh.e_phentsize, sizeof ph);
    grow(ph.p_offset, ph.p_filesz);
  }
  for (unsigned i = 0; i < eh.e_shnum; ++i) {
    Shdr sh;
    std::memcpy(&sh, p + eh.e_shoff + std::uint64_t(i) * eh.e_shentsize, sizeof sh);
    if (sh.sh_type != SHT_NOBITS) grow(sh.sh_offset, sh.sh_size);
  }
  return end <= n ? end : 0;
}

// The size of this program's own ELF image: where the package begins.
std::uint64_t ElfImageSize(const unsigned char* p, std::uint64_t n) {
  if (n < EI_NIDENT || std::memcmp(p, ELFMAG, SELFMAG) != 0) return 0;
  if (p[EI_CLASS] == ELFCLASS64) return ImageSizeOf<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(p, n);
  if (p[EI_CLASS] == ELFCLASS32) return ImageSizeOf<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(p, n);
  return 0;
}

// Splits a stored name at "\" and "/"; false for a name that is absolute,
// names a drive, or climbs out with "..".
bool SafeParts(const std::string& name, std::vector<std::string>& parts) {
  parts.clear();
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  std::string part;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '\\' || name[i] == '/') {
      if (part == "..") return false;
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else if (name[i] == '\0') {
      return false;
    } else {
      part += name[i];
    }
  }
  return !parts.empty();
}

// Reads the package in [p, p + n); the error text, or empty when sound.
std::string ParsePackage(const unsigned char* p, std::uint64_t n, std::vector<Entry>& entries) {
  if (n < sizeof vpk::kMagic + vpk::kEndMarkSize || std::memcmp(p, vpk::kMagic, 4) != 0)
    return "no package found after the program";
  std::uint64_t at = 4;
  for (;;) {
    if (at >= n) return "the package has no end mark";
    if (p[at] == vpk::kEndTag) {
      if (n - at != vpk::kEndMarkSize) return "the package's end mark is misplaced";
      if (vpk::GetU32(p + at + 1) != entries.size()) return "the package's file count is wrong";
      if (vpk::GetU64(p + at + 5) != n) return "the package's length is wrong";
      return {};
    }
    if (p[at] != vpk::kFileTag || n - at < vpk::kEntryHeadSize) return "the package is damaged";
    Entry e;
    std::uint16_t len = vpk::GetU16(p + at + 1);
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
    entries.push_back(std::move(e));
  }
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
std::string Unpack(const Entry& e, int fd) {
  uLong crc = crc32(0L, Z_NULL, 0);
  if (e.method == vpk::kStored) {
    crc = crc32_z(crc, e.data, e.size);
    if (fd >= 0 && !WriteAll(fd, e.data, e.size)) return "cannot write " + e.name;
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
        inflateEnd(&z);
        return "cannot write " + e.name;
      }
      if (rc == Z_OK && got == 0 && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END || total != e.size) return "the packed data of " + e.name + " is damaged";
  }
  if (crc != e.crc) return "the CRC-32 of " + e.name + " does not match";
  return {};
}

bool MakeDir(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  struct stat st {};
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirs(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!MakeDir(path.substr(0, i))) return false;
    }
  }
  return true;
}

std::string DefaultTarget(const std::string& self) {
  std::string name = self.substr(self.find_last_of('/') + 1);
  std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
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
  if (::fstat(fd, &st) != 0 || st.st_size < 8) {
    ::close(fd);
    return Fail("no package found after the program");
  }
  const auto total = static_cast<std::uint64_t>(st.st_size);
  void* map = ::mmap(nullptr, total, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return Fail("cannot read " + self);
  const auto* p = static_cast<const unsigned char*>(map);

  const std::uint32_t storedCrc = vpk::GetU32(p + total - 4);
  if (crc32_z(crc32(0L, Z_NULL, 0), p, total - 4) != storedCrc)
    return Fail("the installation program is damaged (CRC-32 does not match)");
  const std::uint32_t presetupSize = vpk::GetU32(p + total - 8);
  const std::uint64_t start = ElfImageSize(p, total);
  if (start == 0 || start > total - 8) return Fail("no package found after the program");
  std::vector<Entry> entries;
  std::string err = ParsePackage(p + start, total - 8 - start, entries);
  if (!err.empty()) return Fail(err);
  std::vector<std::vector<std::string>> paths(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!SafeParts(entries[i].name, paths[i]))
      return Fail("the package holds an unsafe file name: " + entries[i].name);

  if (mode == Mode::List) {
    for (const Entry& e : entries) std::printf("%10u  %s\n", e.size, e.name.c_str());
    std::printf("%zu files, presetup %u bytes\n", entries.size(), presetupSize);
    return 0;
  }
  if (mode == Mode::Verify) {
    std::uint64_t bytes = 0;
    for (const Entry& e : entries) {
      err = Unpack(e, -1);
      if (!err.empty()) return Fail(err);
      bytes += e.size;
    }
    std::printf("OK: %zu files, %llu bytes\n", entries.size(), static_cast<unsigned long long>(bytes));
    return 0;
  }

  if (target.empty()) target = DefaultTarget(self);
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  if (!MakeDirs(target)) return Fail("cannot create the folder " + target);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string path = target;
    for (std::size_t k = 0; k < paths[i].size(); ++k) {
      path += '/';
      path += paths[i][k];
      if (k + 1 < paths[i].size() && !MakeDir(path)) return Fail("cannot create the folder " + path);
    }
    int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return Fail("cannot create " + path);
    err = Unpack(entries[i], out);
    if (::close(out) != 0 && err.empty()) err = "cannot write " + path;
    if (!err.empty()) {
      ::unlink(path.c_str());
      return Fail(err);
    }
  }
  std::printf("%zu files extracted to %s\n", entries.size(), target.c_str());
  return 0;
}
