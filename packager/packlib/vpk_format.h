// The package format written by Pack.dll and read by the stub Vask.sfx.
//
//   "VPK1"
//   per file:  'F', u16 name length, name (stored name, "\" separators),
//              u32 size, u32 CRC-32 of the file's bytes, u8 method,
//              u32 packed length, packed bytes
//              ('X' in place of 'F': a file replaced by a later one of the
//              same name; it is checked but never extracted or counted)
//   end mark:  'E', u32 number of files, u64 package length
//              (from the magic to the end of the end mark)
//
// All numbers are little-endian. Method 0 stores the bytes as they are,
// method 8 holds them as a raw deflate stream (zlib, no header).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vpk {

inline constexpr char kMagic[4] = {'V', 'P', 'K', '1'};
inline constexpr unsigned char kFileTag = 'F';
inline constexpr unsigned char kReplacedTag = 'X';
inline constexpr unsigned char kEndTag = 'E';
inline constexpr unsigned char kStored = 0;
inline constexpr unsigned char kDeflated = 8;

// tag + name length; after the name: size, CRC, method, packed length.
inline constexpr std::size_t kEntryHeadSize = 1 + 2;
inline constexpr std::size_t kEntryTailSize = 4 + 4 + 1 + 4;
inline constexpr std::size_t kEndMarkSize = 1 + 4 + 8;

inline void PutU16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void PutU32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void PutU64(unsigned char* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline std::uint16_t GetU16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t GetU32(const unsigned char* p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
inline std::uint64_t GetU64(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace vpk
