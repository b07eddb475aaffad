/*
 * Computes the reflected CRC-32 of memory buffers and of files, and can append a file's CRC to its
 * end. The lookup tables are built at compile time. UpdateCRC32 runs short input through Serial 16
 * bytes at a time. Long input is split into three streams whose registers are joined with MultModP
 * and ShiftOperator. CRC32 and the file functions wrap UpdateCRC32 with the 0xFFFFFFFF start and
 * final complement, so a caller chaining UpdateCRC32 over parts must apply both inversions itself.
 */
#include "qvCRC32.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "qvFileUtils.h"
#include "qvSysUtils.h"

namespace qvCRC32 {

namespace {

using Tables = std::array<std::array<uint32_t, 256>, 16>;

// Table 0 is the classic byte table; table k gives the effect of a byte
// followed by k zero bytes, so 16 bytes fold in with 16 look-ups.
constexpr Tables MakeTables() {
  Tables t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // Eight shifts, one per bit, with the reflected polynomial XORed in whenever a set low bit
    // drops out.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[0][n] = c;
  }
  // Each entry advances the previous table's value over one more zero byte: shift out the low byte
  // and fold it back through table 0.
  for (size_t k = 1; k < 16; ++k)
    for (uint32_t n = 0; n < 256; ++n) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  return t;
}

// Evaluated at compile time, so there is no start-up build and no first-use initialisation to
// order.
constexpr Tables kTables = MakeTables();

inline uint32_t Load32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

}  // namespace

// Points into static storage that lives as long as the program; only table 0 is exposed.
const uint32_t* BuildCRC32Table() { return kTables[0].data(); }

namespace {

// One stream, 16 bytes per step.
uint32_t Serial(uint32_t crc, const unsigned char* p, size_t length) {
  const auto& t = kTables;
  while (length >= 16) {
    // The register is XORed into the first four bytes; the first byte then lies 15 bytes before
    // the block's end, hence table 15, and the last byte uses table 0.
    uint32_t a = Load32(p) ^ crc;
    uint32_t b = Load32(p + 4);
    uint32_t c = Load32(p + 8);
    uint32_t d = Load32(p + 12);
    crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
          t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
          t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
          t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    p += 16;
    length -= 16;
  }
  while (length--) crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return crc;
}

// Carry-less product of a and b modulo the polynomial (reflected order).
uint32_t MultModP(uint32_t a, uint32_t b) {
  // In reflected order bit 31 is x^0, so m walks from the lowest power of a upward while b is
  // multiplied by x at each step.
  uint32_t m = 1u << 31, p = 0;
  for (;;) {
    if (a & m) {
      p ^= b;
      // Stops as soon as a has no higher powers left to add.
      if ((a & (m - 1)) == 0) break;
    }
    m >>= 1;
    b = (b & 1) ? (b >> 1) ^ 0xEDB88320u : b >> 1;
  }
  return p;
}

// x to the power 8 * n, modulo the polynomial: the shift over n bytes.
uint32_t ShiftOperator(size_t n) {
  static const auto powers = [] {
    std::array<uint32_t, 64> x2n{};
    uint32_t p = 1u << 30;  // x^1
    x2n[0] = p;
    // powers[k] holds x^(2^k), each the square of the one before.
    for (size_t k = 1; k < x2n.size(); ++k) x2n[k] = p = MultModP(p, p);
    return x2n;
  }();
  uint32_t p = 1u << 31;  // x^0
  // Starting at k = 3 turns bytes into bits: for n = 5 (binary 101) the loop multiplies by x^8 and
  // x^32, giving x^40, a shift over 40 bits.
  unsigned k = 3;         // 8 bits per byte
  while (n) {
    if (n & 1) p = MultModP(powers[k & 63], p);
    n >>= 1;
    ++k;
  }
  return p;
}

// Shorter buffers go to Serial, so each of the three streams gets at least 4096 bytes.
constexpr size_t kStreamMin = 3 * 4096;

}  // namespace

uint32_t UpdateCRC32(uint32_t crc, const void* buffer, size_t length) {
  const unsigned char* p = static_cast<const unsigned char*>(buffer);
  if (length < kStreamMin) return Serial(crc, p, length);

  // Three streams side by side keep the processor's load units busy; the
  // register is linear, so the streams are joined by shifting the earlier
  // one over the later one's length.
  const size_t chunk = (length / 3) & ~size_t{7};
  // chunk is a third rounded down to a multiple of 8 to fit the 8-byte steps; for length 12290 it
  // is 4096, leaving 2 bytes for the final Serial call.
  const unsigned char* p1 = p + chunk;
  const unsigned char* p2 = p1 + chunk;
  // Only stream 0 carries the incoming register; the others start at zero because the CRC is
  // linear and their parts are combined by XOR.
  uint32_t c0 = crc, c1 = 0, c2 = 0;
  const auto& t = kTables;
  for (size_t i = 0; i < chunk; i += 8) {
    uint32_t a0 = Load32(p + i) ^ c0, b0 = Load32(p + i + 4);
    uint32_t a1 = Load32(p1 + i) ^ c1, b1 = Load32(p1 + i + 4);
    uint32_t a2 = Load32(p2 + i) ^ c2, b2 = Load32(p2 + i + 4);
    c0 = t[7][a0 & 0xFF] ^ t[6][(a0 >> 8) & 0xFF] ^ t[5][(a0 >> 16) & 0xFF] ^ t[4][a0 >> 24] ^
         t[3][b0 & 0xFF] ^ t[2][(b0 >> 8) & 0xFF] ^ t[1][(b0 >> 16) & 0xFF] ^ t[0][b0 >> 24];
    c1 = t[7][a1 & 0xFF] ^ t[6][(a1 >> 8) & 0xFF] ^ t[5][(a1 >> 16) & 0xFF] ^ t[4][a1 >> 24] ^
         t[3][b1 & 0xFF] ^ t[2][(b1 >> 8) & 0xFF] ^ t[1][(b1 >> 16) & 0xFF] ^ t[0][b1 >> 24];
    c2 = t[7][a2 & 0xFF] ^ t[6][(a2 >> 8) & 0xFF] ^ t[5][(a2 >> 16) & 0xFF] ^ t[4][a2 >> 24] ^
         t[3][b2 & 0xFF] ^ t[2][(b2 >> 8) & 0xFF] ^ t[1][(b2 >> 16) & 0xFF] ^ t[0][b2 >> 24];
  }
  const uint32_t shift = ShiftOperator(chunk);
  // Shifting c0 over chunk bytes and XORing c1 gives the register after two streams; the same
  // shift then brings in c2.
  crc = MultModP(shift, c0) ^ c1;
  crc = MultModP(shift, crc) ^ c2;
  // Whatever the three chunks left over is finished serially.
  return Serial(crc, p2 + chunk, length - 3 * chunk);
}

uint32_t CRC32(const void* buffer, size_t length) { return UpdateCRC32(0xFFFFFFFFu, buffer, length) ^ 0xFFFFFFFFu; }

uint32_t FileCRC32Range(const std::string& fileName, uint32_t offset, uint32_t count) {
  using namespace qvFileUtils;
  // A missing file gives the same value a finished CRC of nothing else would not distinguish,
  // without raising.
  if (!qvSysUtils::FileExists(fileName)) return 0xFFFFFFFFu;
  THandle h = OpenFileHandle(fileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) qvSysUtils::Raise<qvSysUtils::EInOutError>(qvSysUtils::WithReason("Cannot open file " + fileName, errno));
  constexpr size_t kBlock = 65536;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBlock]);
  uint32_t crc = 0xFFFFFFFFu;
  uint64_t pos = offset, left = count;
  while (left > 0) {
    size_t want = left < kBlock ? static_cast<size_t>(left) : kBlock;
    // pread reads at an explicit position, so the handle's own file offset is neither used nor
    // moved.
    ssize_t n = pread(h, buffer.get(), want, static_cast<off_t>(pos));
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved first because CloseFileHandle may overwrite it.
      const int err = errno;
      CloseFileHandle(h);
      qvSysUtils::Raise<qvSysUtils::EInOutError>(qvSysUtils::WithReason("Cannot read file " + fileName, err));
    }
    if (n == 0) break;  // the range runs past the end of the file
    crc = UpdateCRC32(crc, buffer.get(), static_cast<size_t>(n));
    pos += static_cast<uint64_t>(n);
    left -= static_cast<uint64_t>(n);
  }
  CloseFileHandle(h);
  return crc ^ 0xFFFFFFFFu;
}

uint32_t FileCRC32(const std::string& fileName) {
  struct stat st;
  // A failing stat is treated like a missing file.
  if (!qvSysUtils::FileExists(fileName) || stat(fileName.c_str(), &st) != 0) return 0xFFFFFFFFu;
  qvSysUtils::CheckFileSize(fileName, st.st_size);
  return FileCRC32Range(fileName, 0, static_cast<uint32_t>(st.st_size));
}

bool AppendCRC32(const std::string& fileName) {
  using namespace qvFileUtils;
  if (!qvSysUtils::FileExists(fileName)) return false;
  // The CRC is taken before the write handle is opened, so it covers only the existing contents.
  uint32_t crc = FileCRC32(fileName);
  THandle h = OpenFileHandle(fileName, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) return false;
  // Least significant byte first.
  unsigned char bytes[4] = {static_cast<unsigned char>(crc), static_cast<unsigned char>(crc >> 8),
                            static_cast<unsigned char>(crc >> 16), static_cast<unsigned char>(crc >> 24)};
  bool ok = FileSeek(h, 0, FILE_END) >= 0 && FileWrite(h, bytes, 4) == 4;
  // errno from the seek or write is kept, since close may overwrite it; a close error is reported
  // only when nothing failed before.
  int err = errno;
  if (::close(h) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) qvSysUtils::Raise<qvSysUtils::EInOutError>(qvSysUtils::WithReason("Cannot write file " + fileName, err));
  return true;
}

}  // namespace qvCRC32
