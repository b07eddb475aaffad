// A minimal Windows program file with a version resource, for the tests of
// the file version reader and of the build's [FileInfo] entries.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace pe_fixture {

inline void Put16(std::string& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}
inline void Put32(std::string& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

struct PeOptions {
  bool pe64 = false;
  bool withVersion = true;       // else the resources hold an icon only
  bool withResources = true;     // else no resource directory at all
  uint32_t fileMS = 0, fileLS = 0;
  uint32_t productMS = 0x00090009, productLS = 0x00090009;
};

// A minimal Windows program file: DOS header, PE header, one ".rsrc"
// section holding type -> name -> language -> data -> VS_VERSIONINFO.
inline std::string MakePe(const PeOptions& o) {
  const uint32_t optSize = o.pe64 ? 240 : 224;
  const uint32_t rsrcRva = 0x1000, rawOffset = 0x200;
  std::string f(0x200, '\0');
  f[0] = 'M';
  f[1] = 'Z';
  Put32(f, 0x3C, 0x40);
  std::memcpy(&f[0x40], "PE\0\0", 4);
  const size_t coff = 0x44;
  Put16(f, coff, o.pe64 ? 0x8664 : 0x14C);
  Put16(f, coff + 2, 1);
  Put16(f, coff + 16, optSize);
  Put16(f, coff + 18, 0x0102);
  const size_t opt = coff + 20;
  Put16(f, opt, o.pe64 ? 0x20B : 0x10B);
  Put32(f, opt + (o.pe64 ? 108 : 92), 16);
  const size_t dirs = opt + (o.pe64 ? 112 : 96);

  std::string r;  // the section's bytes
  Put16(r, 14, 1);  // root: one id entry
  Put32(r, 16, o.withVersion ? 16 : 3);
  Put32(r, 20, 0x80000000u | 24);
  Put16(r, 24 + 14, 1);  // names
  Put32(r, 24 + 16, 1);
  Put32(r, 24 + 20, 0x80000000u | 48);
  Put16(r, 48 + 14, 1);  // languages
  Put32(r, 48 + 16, 0x409);
  Put32(r, 48 + 20, 72);
  const uint32_t ver = 88, verLen = 6 + 32 + 2 + 52;
  Put32(r, 72, rsrcRva + ver);  // data entry
  Put32(r, 76, verLen);
  Put16(r, ver, verLen);
  Put16(r, ver + 2, 52);
  Put16(r, ver + 4, 0);
  const char* key = "VS_VERSION_INFO";
  for (size_t k = 0; k <= std::strlen(key); ++k) Put16(r, ver + 6 + 2 * k, static_cast<unsigned char>(key[k]));
  const size_t fixed = ver + 40;
  Put32(r, fixed, 0xFEEF04BDu);
  Put32(r, fixed + 4, 0x00010000);
  Put32(r, fixed + 8, o.fileMS);
  Put32(r, fixed + 12, o.fileLS);
  Put32(r, fixed + 16, o.productMS);
  Put32(r, fixed + 20, o.productLS);
  Put32(r, fixed + 48, 0);
  r.resize(0x200, '\0');

  if (o.withResources) {
    Put32(f, dirs + 16, rsrcRva);
    Put32(f, dirs + 20, static_cast<uint32_t>(r.size()));
  }
  const size_t sec = opt + optSize;
  std::memcpy(&f[sec], ".rsrc\0\0\0", 8);
  Put32(f, sec + 8, static_cast<uint32_t>(r.size()));
  Put32(f, sec + 12, rsrcRva);
  Put32(f, sec + 16, static_cast<uint32_t>(r.size()));
  Put32(f, sec + 20, rawOffset);
  f.resize(rawOffset);
  return f + r;
}

}  // namespace pe_fixture
