#include "qvCRC32.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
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
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[0][n] = c;
  }
  for (size_t k = 1; k < 16; ++k)
    for (uint32_t n = 0; n < 256; ++n) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  return t;
}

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

const uint32_t* BuildCRC32Table() { return kTables[0].data(); }

uint32_t UpdateCRC32(uint32_t crc, const void* buffer, size_t length) {
  const unsigned char* p = static_cast<const unsigned char*>(buffer);
  const auto& t = kTables;
  while (length >= 16) {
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

uint32_t CRC32(const void* buffer, size_t length) { return UpdateCRC32(0xFFFFFFFFu, buffer, length) ^ 0xFFFFFFFFu; }

uint32_t FileCRC32Range(const std::string& fileName, uint32_t offset, uint32_t count) {
  using namespace qvFileUtils;
  if (!qvSysUtils::FileExists(fileName)) return 0xFFFFFFFFu;
  THandle h = OpenFileHandle(fileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) throw qvSysUtils::EInOutError("Cannot open file " + fileName);
  constexpr size_t kBlock = 65536;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBlock]);
  uint32_t crc = 0xFFFFFFFFu;
  uint64_t pos = offset, left = count;
  while (left > 0) {
    size_t want = left < kBlock ? static_cast<size_t>(left) : kBlock;
    ssize_t n = pread(h, buffer.get(), want, static_cast<off_t>(pos));
    if (n < 0) {
      if (errno == EINTR) continue;
      CloseFileHandle(h);
      throw qvSysUtils::EInOutError("Cannot read file " + fileName);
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
  if (!qvSysUtils::FileExists(fileName) || stat(fileName.c_str(), &st) != 0) return 0xFFFFFFFFu;
  qvSysUtils::CheckFileSize(fileName, st.st_size);
  return FileCRC32Range(fileName, 0, static_cast<uint32_t>(st.st_size));
}

bool AppendCRC32(const std::string& fileName) {
  using namespace qvFileUtils;
  if (!qvSysUtils::FileExists(fileName)) return false;
  uint32_t crc = FileCRC32(fileName);
  THandle h = OpenFileHandle(fileName, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) return false;
  unsigned char bytes[4] = {static_cast<unsigned char>(crc), static_cast<unsigned char>(crc >> 8),
                            static_cast<unsigned char>(crc >> 16), static_cast<unsigned char>(crc >> 24)};
  bool ok = FileSeek(h, 0, FILE_END) >= 0 && FileWrite(h, bytes, 4) == 4;
  CloseFileHandle(h);
  if (!ok) throw qvSysUtils::EInOutError("Cannot write file " + fileName);
  return true;
}

}  // namespace qvCRC32
