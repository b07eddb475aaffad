// The package format written by Pack.dll and read by the stub Vask.sfx.
//
// The files' bytes are laid one after the other into one stream, which is
// cut into blocks of kBlockSize bytes (the last may be shorter); small
// files so share blocks, and each block is packed on its own, so that all
// cores pack and unpack at once. Bytes of a file that was not added (its
// progress handler said stop, or a later file of the same name replaced
// it) stay in the stream as a gap that belongs to no file.
//
//   "VPK4"
//   per block:  u8 method, u32 stream bytes, u32 packed bytes, packed bytes
//   directory:  u8 method, u32 stream bytes, u32 packed bytes, packed bytes;
//               unpacked, per file in stream order: u16 name length, name
//               (stored name, "\" separators), u64 gap (stream bytes
//               between the end of the file before, or the start, and this
//               file; mostly 0), u32 size, u32 CRC-32 of the file's bytes,
//               u16 mode (the file's permission bits, 0777 at most: never
//               set-user, set-group or sticky), i64 seconds and u32
//               nanoseconds of its last-write time (since 1970, UTC);
//               then, to the directory's end, per folder of those files
//               whose mode is known: u16 name length, name ("\"
//               separators), u16 mode (the folder's permission bits and
//               its set-group bit, kFolderModeBits at most)
//   end mark:   'E', u32 number of files, u32 number of blocks,
//               u64 stream length, u64 offset of the directory,
//               u64 package length (both from the magic)
//
// The earlier formats are still installed: "VPK3" is the same without the
// folders' modes (its folders are made as a folder without a mode is), and
// "VPK2" has neither modes nor times in its entries (kEntryFixedSizeV2): its
// files take the mode kPreviousMode and the time of their writing.
//
// The stub says which formats it reads in an ELF note (owner kNoteOwner,
// type kFormatsNote, the magics separated by blanks), which the build
// utility reads before it writes anything: a build never packs what its
// stub cannot read.
//
// All numbers are little-endian. Method 0 stores the bytes as they are,
// method 8 holds them as a raw deflate stream (zlib, no header) that is
// shorter than its bytes unpacked (a block that does not shrink is
// stored). A block holds at most kBlockSize stream bytes, a directory at
// most kMaxDirectorySize: the stub refuses anything larger, so that what it
// holds in memory never depends on the program's size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vpk {

inline constexpr char kMagic[4] = {'V', 'P', 'K', '4'};    // written now
inline constexpr char kMagicV3[4] = {'V', 'P', 'K', '3'};  // earlier formats, still read
inline constexpr char kMagicV2[4] = {'V', 'P', 'K', '2'};
inline constexpr char kMagicFamily[3] = {'V', 'P', 'K'};  // any format of the family, newer ones too

// The ELF note in which the stub names the formats it reads.
inline constexpr char kNoteOwner[] = "Vask";
inline constexpr std::uint32_t kFormatsNote = 1;
inline constexpr unsigned char kEndTag = 'E';
inline constexpr unsigned char kStored = 0;
inline constexpr unsigned char kDeflated = 8;

inline constexpr std::size_t kBlockSize = 4u << 20;       // stream bytes per block, the last may be shorter
inline constexpr std::size_t kMaxDirectorySize = 16u << 20;  // the most a directory may hold unpacked

inline constexpr std::size_t kBlockHeadSize = 1 + 4 + 4;
inline constexpr std::size_t kEntryFixedSize = 2 + 8 + 4 + 4 + 2 + 8 + 4;  // besides the name
inline constexpr std::size_t kEntryFixedSizeV2 = 2 + 8 + 4 + 4;          // of the format VPK2
inline constexpr std::size_t kFolderFixedSize = 2 + 2;                     // a folder's, besides its name
inline constexpr std::size_t kEndMarkSize = 1 + 4 + 4 + 8 + 8 + 8;

inline constexpr std::uint16_t kModeBits = 0777;      // the mode bits a package carries for a file
inline constexpr std::uint16_t kFolderModeBits = 02777;  // for a folder: its set-group bit too
inline constexpr std::uint16_t kPreviousMode = 0644;  // a file of a previous-format package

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
