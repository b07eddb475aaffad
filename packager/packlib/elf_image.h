// The size of an ELF program's own image: the end of the furthest of its
// headers, segments and sections. Whatever follows it in the file (the
// package of an installation program) is no part of the program. The stub
// finds its package there, reading only the headers it needs; the build
// checks with it that Vask.sfx is a bare stub. Every offset and length read
// from the file is checked without overflow, so a crafted header gives 0,
// never a read out of bounds.
#pragma once

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace vpk {

namespace detail {

// Read(offset, out, length): the bytes of the file at offset; false when
// they cannot be read. n is the file's size.
template <class Ehdr, class Phdr, class Shdr, class Read>
std::uint64_t ElfImageSizeOf(const Read& read, std::uint64_t n) {
  Ehdr eh;
  if (n < sizeof(Ehdr) || !read(0, &eh, sizeof eh)) return 0;
  if (eh.e_type != ET_EXEC && eh.e_type != ET_DYN) return 0;
  std::uint64_t end = sizeof eh;
  bool sound = true;
  // Takes in [off, off + len): false when it does not lie inside the file.
  auto span = [&](std::uint64_t off, std::uint64_t len) {
    if (off > n || len > n - off) {
      sound = false;
      return;
    }
    if (off + len > end) end = off + len;
  };
  if (eh.e_phnum != 0) {
    if (eh.e_phentsize < sizeof(Phdr)) return 0;
    span(eh.e_phoff, std::uint64_t(eh.e_phnum) * eh.e_phentsize);
  }
  if (eh.e_shnum != 0) {
    if (eh.e_shentsize < sizeof(Shdr)) return 0;
    span(eh.e_shoff, std::uint64_t(eh.e_shnum) * eh.e_shentsize);
  }
  if (!sound) return 0;
  for (unsigned i = 0; i < eh.e_phnum && sound; ++i) {
    Phdr ph;
    if (!read(eh.e_phoff + std::uint64_t(i) * eh.e_phentsize, &ph, sizeof ph)) return 0;
    span(ph.p_offset, ph.p_filesz);
  }
  for (unsigned i = 0; i < eh.e_shnum && sound; ++i) {
    Shdr sh;
    if (!read(eh.e_shoff + std::uint64_t(i) * eh.e_shentsize, &sh, sizeof sh)) return 0;
    if (sh.sh_type != SHT_NOBITS) span(sh.sh_offset, sh.sh_size);
  }
  return sound ? end : 0;
}

// The description of the first note of owner and type in the note sections
// (or, where the sections are gone, the note segments); found false when
// there is none. Notes of at most 4 KiB are looked at.
template <class Ehdr, class Phdr, class Shdr, class Read>
std::string ElfNoteOf(const Read& read, std::uint64_t n, const char* owner, std::uint32_t type, bool& found) {
  found = false;
  Ehdr eh;
  if (n < sizeof(Ehdr) || !read(0, &eh, sizeof eh)) return {};
  // The notes in [off, off + len) of the file.
  auto scan = [&](std::uint64_t off, std::uint64_t len) -> std::string {
    if (off > n || len > n - off || len > (1u << 20)) return {};
    const std::uint64_t ownerSize = std::strlen(owner) + 1;
    for (std::uint64_t at = off; at + 12 <= off + len;) {
      std::uint32_t h[3];  // name size, description size, type
      if (!read(at, h, sizeof h)) return {};
      const std::uint64_t nameAt = at + 12, descAt = nameAt + ((std::uint64_t(h[0]) + 3) & ~std::uint64_t(3));
      const std::uint64_t next = descAt + ((std::uint64_t(h[1]) + 3) & ~std::uint64_t(3));
      if (next > off + len) return {};
      if (h[0] == ownerSize && h[2] == type && h[1] <= 4096) {
        std::string name(ownerSize, '\0'), desc(h[1], '\0');
        if (!read(nameAt, name.data(), name.size())) return {};
        if (std::memcmp(name.data(), owner, ownerSize) == 0) {
          if (!desc.empty() && !read(descAt, desc.data(), desc.size())) return {};
          found = true;
          return desc;
        }
      }
      at = next;
    }
    return {};
  };
  for (unsigned i = 0; i < eh.e_shnum && eh.e_shentsize >= sizeof(Shdr); ++i) {
    Shdr sh;
    if (!read(eh.e_shoff + std::uint64_t(i) * eh.e_shentsize, &sh, sizeof sh)) break;
    if (sh.sh_type != SHT_NOTE) continue;
    std::string desc = scan(sh.sh_offset, sh.sh_size);
    if (found) return desc;
  }
  for (unsigned i = 0; i < eh.e_phnum && eh.e_phentsize >= sizeof(Phdr); ++i) {
    Phdr ph;
    if (!read(eh.e_phoff + std::uint64_t(i) * eh.e_phentsize, &ph, sizeof ph)) break;
    if (ph.p_type != PT_NOTE) continue;
    std::string desc = scan(ph.p_offset, ph.p_filesz);
    if (found) return desc;
  }
  return {};
}

}  // namespace detail

// The description of the note of owner and type in an ELF file of n bytes
// read through read(offset, out, length); found tells whether there is one.
template <class Read>
std::string ElfNote(const Read& read, std::uint64_t n, const char* owner, std::uint32_t type, bool& found) {
  found = false;
  unsigned char ident[EI_NIDENT];
  if (n < EI_NIDENT || !read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) return {};
  if (ident[EI_CLASS] == ELFCLASS64)
    return detail::ElfNoteOf<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(read, n, owner, type, found);
  if (ident[EI_CLASS] == ELFCLASS32)
    return detail::ElfNoteOf<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(read, n, owner, type, found);
  return {};
}

// The image size of an ELF file of n bytes read through read(offset, out,
// length); 0 when it is no executable ELF file or one of its headers points
// outside the file.
template <class Read>
std::uint64_t ElfImageSize(const Read& read, std::uint64_t n) {
  unsigned char ident[EI_NIDENT];
  if (n < EI_NIDENT || !read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) return 0;
  if (ident[EI_CLASS] == ELFCLASS64) return detail::ElfImageSizeOf<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(read, n);
  if (ident[EI_CLASS] == ELFCLASS32) return detail::ElfImageSizeOf<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(read, n);
  return 0;
}

// The same for an ELF file held in [p, p + n).
inline std::uint64_t ElfImageSize(const unsigned char* p, std::uint64_t n) {
  return ElfImageSize(
      [p, n](std::uint64_t off, void* out, std::size_t len) {
        if (off > n || len > n - off) return false;
        std::memcpy(out, p + off, len);
        return true;
      },
      n);
}

// The same for an ELF file held in [p, p + n).
inline std::string ElfNote(const unsigned char* p, std::uint64_t n, const char* owner, std::uint32_t type,
                           bool& found) {
  return ElfNote(
      [p, n](std::uint64_t off, void* out, std::size_t len) {
        if (off > n || len > n - off) return false;
        std::memcpy(out, p + off, len);
        return true;
      },
      n, owner, type, found);
}

}  // namespace vpk
