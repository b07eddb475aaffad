/*
 * Checks qvUtils2::GetFileVersionStr and GetVersionNumbers against program files that MakePe
 * builds and Write stores in the test's temporary folder. A good file must give the file version
 * from its fixed version block as four dotted 16-bit numbers. Every damaged, cut or unversioned
 * file must return false and leave the string empty.
 */
#include <cstring>

#include "pe_fixture.h"
#include "qvUtils2.h"
#include "tempdir.h"

using namespace pe_fixture;

using FileVersion = TempDirTest;

TEST_F(FileVersion, ReadsTheFileVersionOfPe32AndPe32Plus) {
  for (bool pe64 : {false, true}) {
    PeOptions o;
    o.pe64 = pe64;
    o.fileMS = 0x00010002;
    o.fileLS = 0x00030004;
    std::string p = Write(pe64 ? "x64.dll" : "x86.exe", MakePe(o));
    // The string starts as junk, so the test shows the call replaces it in both the 32-bit and the
    // 64-bit layout.
    std::string s = "junk";
    EXPECT_TRUE(qvUtils2::GetFileVersionStr(p, s)) << pe64;
    EXPECT_EQ(s, "1.2.3.4") << pe64;
    uint32_t ms = 0, ls = 0;
    EXPECT_TRUE(qvUtils2::GetVersionNumbers(p, ms, ls));
    EXPECT_EQ(ms, 0x00010002u);
    EXPECT_EQ(ls, 0x00030004u);
  }
  // Each 32-bit half splits into two unsigned 16-bit parts: 0xFFFF0000 gives 65535.0 and
  // 0x0003FFFF gives 3.65535, so no part may come out signed.
  PeOptions big;
  big.fileMS = 0xFFFF0000;
  big.fileLS = 0x0003FFFF;
  std::string s;
  EXPECT_TRUE(qvUtils2::GetFileVersionStr(Write("big.exe", MakePe(big)), s));
  EXPECT_EQ(s, "65535.0.3.65535");
}

TEST_F(FileVersion, FilesWithoutAVersion) {
  PeOptions icon;
  icon.withVersion = false;
  PeOptions bare;
  bare.withResources = false;
  std::string good = MakePe(PeOptions{});
  std::string badSignature = good;
  badSignature[0x200 + 88 + 40] = 0;  // VS_FIXEDFILEINFO signature broken
  std::string badPe = good;
  // MakePe puts the "PE" signature at 0x40, so this spoils its second byte.
  badPe[0x41] = 'X';
  std::string farOffset = good;
  // The header offset stored at 0x3C now points far past the end of the file.
  Put32(farOffset, 0x3C, 0x7FFFFFF0);
  struct Case { const char* name; std::string bytes; };
  const Case cases[] = {
      {"icon-only.exe", MakePe(icon)},
      {"no-resources.exe", MakePe(bare)},
      {"text.txt", "just some text, no program"},
      {"empty", ""},
      {"mz-only", "MZ"},
      {"bad-signature.exe", badSignature},
      {"bad-pe.exe", badPe},
      {"far-offset.exe", farOffset},
      {"truncated.exe", good.substr(0, 0x200 + 100)},
      {"truncated-header.exe", good.substr(0, 0x60)},
  };
  for (const Case& c : cases) {
    std::string s = "junk";
    EXPECT_FALSE(qvUtils2::GetFileVersionStr(Write(c.name, c.bytes), s)) << c.name;
    EXPECT_EQ(s, "") << c.name;
  }
  std::string s;
  EXPECT_FALSE(qvUtils2::GetFileVersionStr(Path("missing.exe"), s));
  EXPECT_FALSE(qvUtils2::GetFileVersionStr(dir_, s));
  // A file cut anywhere before the end of its version block fails cleanly;
  // the padding after it is not needed.
  const size_t needed = 0x200 + 88 + 92;
  // needed is the section start 0x200 plus the version block's offset 88 and its length 92 from
  // MakePe. Every seventh length from 0 up to the full file is tried, and only lengths that reach
  // the end of the block may succeed.
  for (size_t n = 0; n < good.size(); n += 7)
    EXPECT_EQ(qvUtils2::GetFileVersionStr(Write("cut", good.substr(0, n)), s), n >= needed) << n;
}
