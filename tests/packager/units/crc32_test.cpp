#include <vector>

#include "qvCRC32.h"
#include "qvSysUtils.h"
#include "tempdir.h"

using namespace qvCRC32;

namespace {
// The textbook bit-at-a-time CRC-32, to check the table-driven one against.
uint32_t SlowCRC32(const std::string& s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  }
  return ~c;
}

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  uint32_t x = 12345;
  for (auto& ch : s) {
    x = x * 1103515245u + 12345u;
    ch = static_cast<char>(x >> 24);
  }
  return s;
}
}  // namespace

TEST(CRC32, KnownValuesAndEveryLengthAndAlignment) {
  EXPECT_EQ(CRC32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(CRC32("", 0), 0u);
  EXPECT_EQ(UpdateCRC32(0x1234u, "", 0), 0x1234u);
  EXPECT_EQ(BuildCRC32Table()[1], 0x77073096u);
  std::string data = Pattern(200);
  for (size_t start = 0; start < 8; ++start)
    for (size_t len = 0; len + start <= data.size(); len += 7) {
      std::string piece = data.substr(start, len);
      ASSERT_EQ(CRC32(data.data() + start, len), SlowCRC32(piece)) << start << "+" << len;
    }
  // Long buffers run as three streams joined at the end: lengths around the
  // threshold and odd remainders, from odd addresses.
  std::string longData = Pattern(3 * 4096 * 3 + 64);
  for (size_t len : {size_t{12287}, size_t{12288}, size_t{12289}, size_t{12311}, size_t{24576 + 5}, size_t{36000}})
    for (size_t start : {size_t{0}, size_t{3}}) {
      std::string piece = longData.substr(start, len);
      ASSERT_EQ(CRC32(piece.data(), piece.size()), SlowCRC32(piece)) << start << "+" << len;
      ASSERT_EQ(UpdateCRC32(0x5A5A5A5Au, longData.data() + start, len) ^ 0xFFFFFFFFu,
                [&] {
                  uint32_t c = 0x5A5A5A5Au;
                  for (unsigned char b : piece) {
                    c ^= b;
                    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
                  }
                  return ~c;
                }())
          << "from a running value, " << start << "+" << len;
    }
  // Fed in pieces, the result is the same.
  uint32_t c = 0xFFFFFFFFu;
  c = UpdateCRC32(c, data.data(), 33);
  c = UpdateCRC32(c, data.data() + 33, data.size() - 33);
  EXPECT_EQ(c ^ 0xFFFFFFFFu, SlowCRC32(data));
}

using CRC32File = TempDirTest;

TEST_F(CRC32File, FilesAndRanges) {
  EXPECT_EQ(FileCRC32(Write("digits", "123456789")), 0xCBF43926u);
  EXPECT_EQ(FileCRC32(Write("empty", "")), 0u);
  EXPECT_EQ(FileCRC32(Path("missing")), 0xFFFFFFFFu);
  EXPECT_EQ(FileCRC32Range(Path("missing"), 0, 10), 0xFFFFFFFFu);
  EXPECT_EQ(FileCRC32(dir_), 0xFFFFFFFFu);  // a folder is no file

  std::string data = Pattern(200000);  // several 64 KiB blocks
  std::string f = Write("big", data);
  EXPECT_EQ(FileCRC32(f), SlowCRC32(data));
  EXPECT_EQ(FileCRC32Range(f, 0, 200000), FileCRC32(f));
  EXPECT_EQ(FileCRC32Range(f, 70000, 0), 0u);
  EXPECT_EQ(FileCRC32Range(f, 65535, 65538), SlowCRC32(data.substr(65535, 65538)));
  // A range past the end covers only the bytes that are there.
  EXPECT_EQ(FileCRC32Range(f, 199990, 100), SlowCRC32(data.substr(199990)));
}

TEST_F(CRC32File, AppendRoundTrip) {
  std::string data = Pattern(70001);
  std::string f = Write("exe", data);
  ASSERT_TRUE(AppendCRC32(f));
  std::string all = Read(f);
  ASSERT_EQ(all.size(), data.size() + 4);
  uint32_t stored = 0;
  for (int k = 3; k >= 0; --k) stored = (stored << 8) | static_cast<unsigned char>(all[data.size() + k]);
  EXPECT_EQ(stored, FileCRC32Range(f, 0, static_cast<uint32_t>(data.size())));
  EXPECT_EQ(stored, SlowCRC32(data));
  // Appending the CRC makes the whole file's CRC the fixed residue.
  EXPECT_EQ(FileCRC32(f), 0x2144DF1Cu);

  EXPECT_FALSE(AppendCRC32(Path("missing")));
  EXPECT_FALSE(Exists(Path("missing")));
  std::string e = Write("e", "");
  ASSERT_TRUE(AppendCRC32(e));
  EXPECT_EQ(Read(e), std::string(4, '\0'));
}
