// What the tests of the pack library and the stub share: files, packages
// and installation programs made by hand, and the trees they extract to.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "child_run.h"
#include "pack.h"
#include "vpk_format.h"

namespace programfixture {

namespace fs = std::filesystem;

inline const std::string kDist = TARVEX_PACKAGER_DIST_DIR;

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
inline void WriteFile(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}
inline std::string TextData(std::size_t n) {
  std::string s;
  for (int i = 0; s.size() < n; ++i) s += "Linia " + std::to_string(i) + " a registrului de aparate\n";
  s.resize(n);
  return s;
}
inline std::string RandomData(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// The pack library of this build, bound by name as the build utility binds it.
struct Lib {
  void* h = nullptr;
  decltype(&::Create) create = nullptr;
  decltype(&::AddFile) add = nullptr;
  decltype(&::Close) close = nullptr;
  Lib() {
    h = dlopen((kDist + "/Pack.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return;
    create = reinterpret_cast<decltype(create)>(dlsym(h, "Create"));
    add = reinterpret_cast<decltype(add)>(dlsym(h, "AddFile"));
    close = reinterpret_cast<decltype(close)>(dlsym(h, "Close"));
  }
  ~Lib() {
    if (h) dlclose(h);
  }
};

// The package the library writes of these files, stored name and bytes
// (each text written to disk once, in the folder work): small files share
// its blocks, as in any real installation program.
inline std::string LibraryPackage(const Lib& lib, const fs::path& work,
                                  const std::vector<std::pair<std::string, std::string>>& files) {
  EXPECT_NE(lib.create((work / "pkg").c_str()), 0);
  std::map<std::string, fs::path> sources;
  for (const auto& [stored, bytes] : files) {
    const auto [at, added] = sources.emplace(bytes, work / "src" / std::to_string(sources.size()));
    if (added) WriteFile(at->second, bytes);
    EXPECT_NE(lib.add(at->second.c_str(), stored.c_str(), nullptr), 0) << stored;
  }
  EXPECT_NE(lib.close(), 0);
  fs::remove_all(work / "src");
  std::string package = ReadFile(work / "pkg.1");
  fs::remove(work / "pkg.1");
  return package;
}

// stub + package + presetup size + CRC-32, as the build utility lays it out.
inline std::string MakeProgram(const std::string& package, uint32_t presetupSize,
                        const std::string& stub = ReadFile(kDist + "/Vask.sfx")) {
  std::string prog = stub + package;
  unsigned char n[4];
  vpk::PutU32(n, presetupSize);
  prog.append(reinterpret_cast<char*>(n), 4);
  vpk::PutU32(n, static_cast<uint32_t>(
                     crc32(0, reinterpret_cast<const Bytef*>(prog.data()), static_cast<uInt>(prog.size()))));
  prog.append(reinterpret_cast<char*>(n), 4);
  return prog;
}

// The installation program of the tree below image, as the build packs
// it: every file under its path below image (with "\\"), so that the
// folders' modes go with it; written to program, executable by anyone.
inline void ProgramOfTree(const Lib& lib, const fs::path& image, const fs::path& work, const fs::path& program) {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(image))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  EXPECT_NE(lib.create((work / "pkg").c_str()), 0);
  for (const fs::path& f : files) {
    std::string stored = fs::relative(f, image).string();
    std::replace(stored.begin(), stored.end(), '/', '\\');
    EXPECT_NE(lib.add(f.c_str(), stored.c_str(), nullptr), 0) << stored;
  }
  EXPECT_NE(lib.close(), 0);
  WriteFile(program, MakeProgram(ReadFile(work / "pkg.1"), 0));
  fs::remove(work / "pkg.1");
  fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
}

// One file of a package made by hand.
struct HandFile {
  std::string name, data;
  bool deflate = false;      // a raw deflate stream in place of the bytes
  bool badCrc = false;       // a CRC-32 that does not match the bytes
  bool badStream = false;    // a deflate stream cut short
  bool listed = true;        // false: its bytes are a gap of the stream
  int64_t offsetDelta = 0;   // added to the gap the directory gives
  uint16_t mode = 0644;      // with HandPackage's withModes: the mode and
  int64_t mtimeSec = 0;      // last-write time its entry carries
  uint32_t mtimeNsec = 0;
};

inline std::string Deflated(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

inline std::string PackRecord(unsigned char method, std::size_t rawLen, const std::string& bytes) {
  unsigned char h[vpk::kBlockHeadSize];
  h[0] = method;
  vpk::PutU32(h + 1, static_cast<uint32_t>(rawLen));
  vpk::PutU32(h + 5, static_cast<uint32_t>(bytes.size()));
  return std::string(reinterpret_cast<char*>(h), sizeof h) + bytes;
}

// A package made by hand, for names and data the library would never write:
// each file's bytes in a block of their own, the directory stored. Of the
// previous format ("VPK2", no modes or times), or withModes of the present
// one.
inline std::string HandPackage(const std::vector<HandFile>& files, bool withModes = false) {
  std::string pkg = withModes ? "VPK3" : "VPK2", dir;
  uint64_t stream = 0, fileEnd = 0;
  uint32_t listed = 0, blocks = 0;
  for (const HandFile& f : files) {
    if (!f.data.empty()) {
      std::string bytes = f.deflate ? Deflated(f.data) : f.data;
      if (f.badStream) bytes.resize(bytes.size() / 2);
      pkg += PackRecord(f.deflate ? vpk::kDeflated : vpk::kStored, f.data.size(), bytes);
      ++blocks;
    }
    if (f.listed) {
      unsigned char e[vpk::kEntryFixedSize];
      vpk::PutU16(e, static_cast<uint16_t>(f.name.size()));
      vpk::PutU64(e + 2, static_cast<uint64_t>(static_cast<int64_t>(stream - fileEnd) + f.offsetDelta));
      fileEnd = stream + f.data.size();
      vpk::PutU32(e + 10, static_cast<uint32_t>(f.data.size()));
      vpk::PutU32(e + 14, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(f.data.data()),
                                                      static_cast<uInt>(f.data.size()))) ^
                              (f.badCrc ? 1u : 0u));
      vpk::PutU16(e + 18, f.mode);
      vpk::PutU64(e + 20, static_cast<uint64_t>(f.mtimeSec));
      vpk::PutU32(e + 28, f.mtimeNsec);
      dir.append(reinterpret_cast<char*>(e), 2)
          .append(f.name)
          .append(reinterpret_cast<char*>(e + 2), (withModes ? vpk::kEntryFixedSize : vpk::kEntryFixedSizeV2) - 2);
      ++listed;
    }
    stream += f.data.size();
  }
  const uint64_t dirAt = pkg.size();
  pkg += PackRecord(vpk::kStored, dir.size(), dir);
  unsigned char e[vpk::kEndMarkSize];
  e[0] = vpk::kEndTag;
  vpk::PutU32(e + 1, listed);
  vpk::PutU32(e + 5, blocks);
  vpk::PutU64(e + 9, stream);
  vpk::PutU64(e + 17, dirAt);
  vpk::PutU64(e + 25, pkg.size() + sizeof e);
  return pkg.append(reinterpret_cast<char*>(e), sizeof e);
}

// Every file below a folder with its bytes (links as "-> target").
inline std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> got;
  if (!fs::exists(fs::symlink_status(root))) return got;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), root).string();
    if (it->is_symlink()) got[rel] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file()) got[rel] = ReadFile(it->path());
    else if (it->is_directory()) got[rel + "/"] = "";
  }
  return got;
}

// The copies that a run writes in a folder, as it names them: regular
// files ".vask-", the run's 16 lower-case hexadecimal digits, "-", the
// copy's 8, ".tmp".
inline bool IsCopyName(const std::string& name) {
  return name.size() == 35 && name.rfind(".vask-", 0) == 0 && name[22] == '-' && name.substr(31) == ".tmp" &&
         name.find_first_not_of("0123456789abcdef", 6) == 22 && name.find_first_not_of("0123456789abcdef", 23) == 31;
}
inline std::size_t CopiesIn(const fs::path& folder) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(folder))
    n += e.is_regular_file() && !e.is_symlink() && IsCopyName(e.path().filename().string());
  return n;
}

// What a run killed outright leaves of its own: its mark in the target
// (".vask-<run>.run", the user's alone, recording the run's number and the
// folders of its copies) and a copy in each of those folders (relative to
// the target, "" for the target itself).
inline void LeaveKilledRunsCopies(const fs::path& target, const std::string& run,
                                  const std::vector<std::string>& folders) {
  std::string mark = "vask-run " + run + std::string(1, '\0');
  int n = 0;
  for (const std::string& folder : folders) {
    mark += folder + std::string(1, '\0');
    char number[16];
    std::snprintf(number, sizeof number, "%08x", n++);
    WriteFile(target / folder / (".vask-" + run + "-" + number + ".tmp"), "a killed run's copy");
  }
  const fs::path markPath = target / (".vask-" + run + ".run");
  WriteFile(markPath, mark);
  fs::permissions(markPath, fs::perms::owner_read | fs::perms::owner_write);
}

// The library preloaded into a program to hold it at one moment, or to log
// what it makes (pause_at.cpp).
inline const std::string kPauseAtLib = PAUSE_AT_LIB;

// Where a run preloaded with the pause_at library is held: the file mark,
// which it makes when it stands there, and mark + ".go", which lets it go on.
struct Pause {
  fs::path mark;
  // The environment that holds a run at (PAUSE_AT: "create:N", "mkdir:N",
  // "rename:N").
  std::vector<std::string> Env(const std::string& at) const {
    return {"LD_PRELOAD=" + kPauseAtLib, "PAUSE_AT=" + at, "PAUSE_MARK=" + mark.string()};
  }
  void Clear() const {
    fs::remove(mark);
    fs::remove(mark.string() + ".go");
  }
  // Waits until the run stands there; false after 20 s.
  bool Reached() const {
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(2)))
      if (fs::exists(mark)) return true;
    return false;
  }
  void Go() const { WriteFile(mark.string() + ".go", ""); }
};

// A test that runs installation programs made by hand in a folder of its
// own; a run that a failed check left held or waiting is ended, not left
// behind.
class ProgramRunsTest : public ::testing::Test {
 protected:
  explicit ProgramRunsTest(std::string prefix) : prefix_(std::move(prefix)) {}
  void SetUp() override {
    std::string tmpl = "/tmp/" + prefix_ + "XXXXXX";
    dir = mkdtemp(tmpl.data());
  }
  void TearDown() override {
    for (pid_t pid : started)
      if (::waitpid(pid, nullptr, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    fs::remove_all(dir);
  }

  // The program of these files (a package of the format withModes says,
  // HandPackage), executable by its owner.
  fs::path WriteProgram(const std::string& name, const std::vector<HandFile>& files, bool withModes = false) {
    const fs::path p = dir / name;
    WriteFile(p, MakeProgram(HandPackage(files, withModes), 0));
    fs::permissions(p, fs::perms::owner_all);
    return p;
  }
  childrun::Child Start(const childrun::Spec& spec) {
    childrun::Child child = childrun::Start(spec);
    started.push_back(child.pid);
    return child;
  }

  fs::path dir;
  std::vector<pid_t> started;

 private:
  std::string prefix_;
};

}  // namespace programfixture
