// CRC-32 of IEEE 802.3 and zlib (reflected polynomial 0xEDB88320, start
// 0xFFFFFFFF, result complemented), of memory and of files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvCRC32 {

// The 256-entry table of single bytes (built at compile time, with the
// tables that let UpdateCRC32 take 8 or 16 bytes per step; long buffers run
// as three interleaved streams joined at the end).
const uint32_t* BuildCRC32Table();

// Runs length bytes through the CRC with no inversion before or after.
uint32_t UpdateCRC32(uint32_t crc, const void* buffer, size_t length);
// The finished CRC-32 of a buffer.
uint32_t CRC32(const void* buffer, size_t length);

// The CRC-32 of count bytes of the file from offset on (only the bytes the
// file has, when the range runs past its end). A missing file gives
// 0xFFFFFFFF; a file that exists but cannot be read raises EInOutError.
uint32_t FileCRC32Range(const std::string& fileName, uint32_t offset, uint32_t count);
// The CRC-32 of the whole file; 2 GiB or more raises EInOutError.
uint32_t FileCRC32(const std::string& fileName);
// Appends the file's CRC-32, 4 bytes little-endian. False, with nothing
// written, when the file is missing or held by another writer; a write that
// fails raises EInOutError.
bool AppendCRC32(const std::string& fileName);

}  // namespace qvCRC32
