/*
 * Reads a PE file's file version straight from its bytes. Reader makes bounds-checked
 * little-endian reads with pread, so an offset out of range becomes a false result rather than a
 * read. GetVersionNumbers walks, in order, the DOS header, the PE headers, the section table, the
 * three-level resource tree and the VS_VERSIONINFO block, turning RVAs into file offsets through
 * RvaToOffset. GetFileVersionStr formats the two halves it returns.
 */
#include "qvUtils2.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace qvUtils2 {

namespace {

// Bounded little-endian reads of an open file.
class Reader {
public:
  explicit Reader(const std::string& fileName) {
    fd_ = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a pipe never blocks it
    struct stat st;
    // Anything but a regular file is closed and refused, so every later read sees a file of fixed
    // size.
    if (fd_ >= 0 && (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
      close(fd_);
      fd_ = -1;
    }
    if (fd_ >= 0) size_ = static_cast<uint64_t>(st.st_size);
  }
  ~Reader() {
    if (fd_ >= 0) close(fd_);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool ok() const { return fd_ >= 0; }
  uint64_t size() const { return size_; }

  bool Bytes(uint64_t offset, void* out, size_t n) const {
    // Testing offset > size_ first keeps size_ - offset from wrapping; a short pread also gives
    // false.
    if (fd_ < 0 || offset > size_ || n > size_ - offset) return false;
    return pread(fd_, out, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
  }
  bool U16(uint64_t offset, uint32_t& v) const {
    unsigned char b[2];
    if (!Bytes(offset, b, 2)) return false;
    v = static_cast<uint32_t>(b[0] | (b[1] << 8));
    return true;
  }
  bool U32(uint64_t offset, uint32_t& v) const {
    unsigned char b[4];
    if (!Bytes(offset, b, 4)) return false;
    v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
        (static_cast<uint32_t>(b[3]) << 24);
    return true;
  }

private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

struct Section {
  uint32_t VirtualAddress, VirtualSize, RawSize, RawOffset;
};

bool RvaToOffset(const std::vector<Section>& sections, uint32_t rva, uint64_t& offset) {
  for (const Section& s : sections) {
    // The larger size bounds the section, but only the first RawSize bytes come from the file.
    // With VirtualAddress 0x1000, RawOffset 0x400, RawSize 0x200 and VirtualSize 0x800, rva 0x1100
    // gives offset 0x500 and rva 0x1300 gives false.
    uint32_t span = s.VirtualSize > s.RawSize ? s.VirtualSize : s.RawSize;
    if (rva >= s.VirtualAddress && static_cast<uint64_t>(rva) < static_cast<uint64_t>(s.VirtualAddress) + span) {
      uint32_t delta = rva - s.VirtualAddress;
      if (delta >= s.RawSize) return false;  // not backed by the file
      offset = static_cast<uint64_t>(s.RawOffset) + delta;
      return true;
    }
  }
  return false;
}

constexpr uint32_t RT_VERSION = 16;
constexpr uint32_t kSubdir = 0x80000000u;

// The entry of a resource directory: with wantId, the entry of that numeric
// id; otherwise the first entry. Gives the entry's offset field.
bool DirectoryEntry(const Reader& r, uint64_t dir, bool wantId, uint32_t id, uint32_t& target) {
  uint32_t named, ids;
  // Counts of named and id entries sit at 12 and 14 of the 16-byte header; 8-byte entries follow
  // from 16, each a name or id and then an offset.
  if (!r.U16(dir + 12, named) || !r.U16(dir + 14, ids)) return false;
  uint32_t count = named + ids;
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t name, off;
    if (!r.U32(dir + 16 + 8ull * k, name) || !r.U32(dir + 20 + 8ull * k, off)) return false;
    // With wantId set, named entries, whose high bit is set, never match.
    if (!wantId || (!(name & kSubdir) && name == id)) {
      target = off;
      return true;
    }
  }
  return false;
}

}  // namespace

bool GetVersionNumbers(const std::string& fileName, uint32_t& ms, uint32_t& ls) {
  Reader r(fileName);
  if (!r.ok()) return false;

  // DOS header, then the PE signature and the file header.
  unsigned char mz[2];
  uint32_t peOffset;
  // The 32-bit value at 0x3C gives where the PE signature starts.
  if (!r.Bytes(0, mz, 2) || mz[0] != 'M' || mz[1] != 'Z' || !r.U32(0x3C, peOffset)) return false;
  unsigned char sig[4];
  if (!r.Bytes(peOffset, sig, 4) || sig[0] != 'P' || sig[1] != 'E' || sig[2] != 0 || sig[3] != 0) return false;
  const uint64_t coff = static_cast<uint64_t>(peOffset) + 4;
  uint32_t sectionCount, optionalSize;
  if (!r.U16(coff + 2, sectionCount) || !r.U16(coff + 16, optionalSize)) return false;

  // The optional header: PE32 or PE32+ place the data directories apart.
  const uint64_t opt = coff + 20;
  uint32_t magic;
  if (!r.U16(opt, magic)) return false;
  uint64_t countAt, dirsAt;
  if (magic == 0x10B) {
    countAt = 92;
    dirsAt = 96;
  } else if (magic == 0x20B) {
    countAt = 108;
    dirsAt = 112;
  } else {
    return false;
  }
  uint32_t dirCount, resRva, resSize;
  // The resource table is data directory 2, at dirsAt + 16 with 8 bytes per entry, and that entry
  // must lie inside the optional header's declared size.
  if (!r.U32(opt + countAt, dirCount) || dirCount <= 2 || dirsAt + 3 * 8 > optionalSize) return false;
  if (!r.U32(opt + dirsAt + 16, resRva) || !r.U32(opt + dirsAt + 20, resSize) || resRva == 0 || resSize == 0)
    return false;

  std::vector<Section> sections;
  const uint64_t table = opt + optionalSize;
  // The section table follows the optional header at 40 bytes per section; at most 96 sections are
  // read.
  for (uint32_t k = 0; k < sectionCount && k < 96; ++k) {
    Section s{};
    uint64_t at = table + 40ull * k;
    if (!r.U32(at + 8, s.VirtualSize) || !r.U32(at + 12, s.VirtualAddress) || !r.U32(at + 16, s.RawSize) ||
        !r.U32(at + 20, s.RawOffset))
      return false;
    sections.push_back(s);
  }

  // Resources: type RT_VERSION, then its first name, then its first language.
  uint64_t base;
  if (!RvaToOffset(sections, resRva, base)) return false;
  uint32_t off;
  // The type and name levels must lead to subdirectories and the language level to a leaf, whose
  // data entry gives an RVA and a size; offsets in the tree count from base.
  if (!DirectoryEntry(r, base, true, RT_VERSION, off) || !(off & kSubdir)) return false;
  if (!DirectoryEntry(r, base + (off & ~kSubdir), false, 0, off) || !(off & kSubdir)) return false;
  if (!DirectoryEntry(r, base + (off & ~kSubdir), false, 0, off) || (off & kSubdir)) return false;
  uint32_t dataRva, dataSize;
  if (!r.U32(base + off, dataRva) || !r.U32(base + off + 4, dataSize)) return false;
  uint64_t data;
  if (!RvaToOffset(sections, dataRva, data)) return false;

  // VS_VERSIONINFO: length, value length, type, the key "VS_VERSION_INFO" in
  // UTF-16, padding to 4 bytes, then VS_FIXEDFILEINFO.
  uint32_t length, valueLength;
  if (!r.U16(data, length) || !r.U16(data + 2, valueLength)) return false;
  if (length > dataSize || data + length > r.size()) return false;  // the whole block must be there
  static const char key[] = "VS_VERSION_INFO";
  // sizeof key is 16, so the terminating zero is checked too.
  for (size_t k = 0; k < sizeof key; ++k) {
    uint32_t ch;
    if (!r.U16(data + 6 + 2 * k, ch) || ch != static_cast<unsigned char>(key[k])) return false;
  }
  // 6 + 32 rounded up to a multiple of 4 gives 40, where the fixed part starts within the block.
  uint64_t fixed = (6 + 2 * sizeof key + 3) & ~uint64_t{3};
  // The fixed part is 52 bytes; the file version halves sit at 8 and 12 within it.
  if (valueLength < 52 || fixed + 52 > length) return false;
  uint32_t signature;
  if (!r.U32(data + fixed, signature) || signature != 0xFEEF04BDu) return false;
  return r.U32(data + fixed + 8, ms) && r.U32(data + fixed + 12, ls);
}

bool GetFileVersionStr(const std::string& fileName, std::string& s) {
  s.clear();
  uint32_t ms = 0, ls = 0;
  if (!GetVersionNumbers(fileName, ms, ls)) return false;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
  s = buf;
  return true;
}

}  // namespace qvUtils2
