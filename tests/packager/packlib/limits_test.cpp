// Installation programs under the usual limits of a process: open files
// (ulimit -n) over trees of thousands of folders, and an address space
// (ulimit -v, prlimit --as) in steps.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "child_run.h"
#include "program_fixture.h"

namespace {

using namespace programfixture;

class LimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/limitstestXXXXXX";
    dir = mkdtemp(tmpl);
    ASSERT_TRUE(lib.create && lib.add && lib.close) << dlerror();
  }
  void TearDown() override { fs::remove_all(dir); }
  // The installation program of these files, packed by the library.
  fs::path WriteProgram(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
    const fs::path p = dir / name;
    WriteFile(p, MakeProgram(LibraryPackage(lib, dir, files), 0));
    fs::permissions(p, fs::perms::owner_all);
    return p;
  }
  fs::path dir;
  Lib lib;
};

TEST_F(LimitsTest, LargeTreesInstallAndUpdateUnderTheUsualLimitOnOpenFiles) {
  // One file in each of thousands of folders, installed and then updated
  // (every file then has a copy written beside it until all are written)
  // with 1 024 and with 256 open files at most.
  struct Case {
    int folders;
    rlim_t openFiles;
  };
  for (const Case& c : {Case{1100, 1024}, Case{5000, 256}}) {
    SCOPED_TRACE(std::to_string(c.folders) + " folders, " + std::to_string(c.openFiles) + " open files");
    const fs::path target = dir / "T";
    fs::remove_all(target);
    for (const std::string text : {"old ", "new "}) {
      std::vector<std::pair<std::string, std::string>> files;
      for (int i = 0; i < c.folders; ++i)
        files.push_back({"Data\\d" + std::to_string(i) + "\\f.txt", text});
      const fs::path prog = WriteProgram("Setup.exe", files);
      childrun::Spec spec{{prog.string(), "--target", target.string()}, dir, {}};
      spec.openFiles = c.openFiles;
      const childrun::Outcome r = childrun::Run(spec);
      ASSERT_EQ(r.code, 0) << r.out;
      EXPECT_EQ(r.out, std::to_string(c.folders) + " files extracted to " + target.string() + "\n");
      for (int i : {0, c.folders / 2, c.folders - 1})
        EXPECT_EQ(ReadFile(target / "Data" / ("d" + std::to_string(i)) / "f.txt"), text);
      EXPECT_EQ(CopiesIn(target / "Data" / "d0"), 0u);
    }
  }
}

TEST_F(LimitsTest, UnderAnAddressSpaceLimitTheStubExtractsOrSaysWhyAndLeavesNothing) {
  // A program of several blocks, unpacked by as many workers as the limit
  // holds: from a few MiB up, each run either installs every file or says
  // that memory ran out, with nothing left; never an abort. Above a modest
  // limit every run installs.
  std::vector<std::pair<std::string, std::string>> files = {{"Presetup\\Vask.ini", "[Config]\r\n"}};
  for (int i = 0; i < 2; ++i) files.push_back({"Data\\text" + std::to_string(i) + ".txt", TextData(3u << 20)});
  files.push_back({"Data\\Bin\\r.bin", RandomData(3u << 20, 1)});
  const fs::path prog = WriteProgram("Setup.exe", files);
  std::map<std::string, std::string> expected = {{"Presetup/", ""}, {"Data/", ""}, {"Data/Bin/", ""}};
  for (const auto& [name, data] : files) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    expected[path] = data;
  }
  const fs::path target = dir / "T";
  for (const rlim_t mib : {8, 12, 16, 24, 32, 48, 64, 128, 296}) {
    SCOPED_TRACE(std::to_string(mib) + " MiB");
    fs::remove_all(target);
    childrun::Spec spec{{prog.string(), "--target", target.string()}, dir, {}};
    spec.addressSpace = mib << 20;
    const childrun::Outcome r = childrun::Run(spec);
    ASSERT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << r.out;
    if (r.code == 0) {
      EXPECT_EQ(Tree(target), expected);
      continue;
    }
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.rfind("Error: not enough memory to ", 0), 0u) << r.out;
    EXPECT_LT(mib, 48u) << r.out;
    EXPECT_FALSE(fs::exists(target));
  }
}

TEST_F(LimitsTest, UnderMemoryLimitsInSmallStepsAFailedRunRemovesAllItMadeAndSaysSo) {
  // Over the limits where a run checks its files but runs out of memory
  // while it writes them (address space, then data), in small steps: a
  // run that fails says how many files and folders it made and removed, and
  // that is what it made (each one logged as it was made), with nothing
  // left; over an earlier installation, nothing has changed.
  std::vector<std::pair<std::string, std::string>> files;
  // Enough bytes for two blocks, which the check unpacks as the extraction
  // does, and enough files for the lists of what a run makes to grow.
  for (int i = 0; i < 1100; ++i)
    files.push_back({"Data\\D" + std::to_string(i / 100) + "\\f" + std::to_string(i) + ".txt",
                     std::to_string(i) + TextData(4000 + i % 200)});
  const fs::path prog = WriteProgram("Setup.exe", files);
  const fs::path target = dir / "T", earlier = dir / "E", log = dir / "made.log";
  ASSERT_EQ(childrun::Run({{prog.string(), "--target", earlier.string()}, dir, {}}).code, 0);
  const auto installed = Tree(earlier);
  constexpr rlim_t kStep = 64u << 10;
  struct Limit {
    std::string what;
    rlim_t childrun::Spec::*field;
  };
  for (const Limit& limit : {Limit{"address space", &childrun::Spec::addressSpace},
                             Limit{"data", &childrun::Spec::dataLimit}}) {
    auto run = [&](const fs::path& into, rlim_t bytes) {
      childrun::Spec spec{{prog.string(), "--target", into.string()}, dir, {"LD_PRELOAD=" + kPauseAtLib,
                                                                             "PAUSE_LOG=" + log.string()}};
      spec.*limit.field = bytes;
      fs::remove(log);
      return childrun::Run(spec);
    };
    // The least limit (in steps) under which a new installation goes through:
    // runs that fail before they write cost little.
    rlim_t low = 4u << 20, high = low;
    for (fs::remove_all(target); run(target, high).code != 0; fs::remove_all(target)) {
      low = high;
      high += 1u << 20;
      ASSERT_LE(high, 256u << 20) << limit.what;
    }
    while (high - low > kStep) {
      const rlim_t mid = (low + high) / 2 / kStep * kStep;
      fs::remove_all(target);
      (run(target, mid).code == 0 ? high : low) = mid;
    }
    // Down from there in steps, to the first run that makes nothing; should
    // no run fail while it writes (the window of such limits is a few steps
    // wide), the same stretch again in finer steps.
    int undone = 0;  // runs that failed after they had made something
    for (const rlim_t step : {kStep, kStep / 4}) {
      if (undone > 0) break;
      for (rlim_t bytes = high - step; bytes >= (4u << 20); bytes -= step) {
        SCOPED_TRACE(limit.what + " " + std::to_string(bytes >> 10) + " KiB");
        fs::remove_all(target);
        const childrun::Outcome r = run(target, bytes);
        ASSERT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << r.out;
        if (r.code == 0) continue;
        EXPECT_EQ(r.out.rfind("Error: not enough memory to ", 0), 0u) << r.out;
        EXPECT_FALSE(fs::exists(target)) << r.out;
        const std::string made = ReadFile(log);
        std::size_t madeFiles = 0, madeFolders = 0;
        for (std::size_t at = 0; (at = made.find("file ", at)) != std::string::npos; at += 5) ++madeFiles;
        for (std::size_t at = 0; (at = made.find("folder ", at)) != std::string::npos; at += 7) ++madeFolders;
        if (madeFiles + madeFolders > 0) {
          ++undone;
          auto counted = [](std::size_t n, const std::string& what) {
            return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
          };
          EXPECT_NE(r.out.find("; the " + counted(madeFiles, "file") + " and " + counted(madeFolders, "folder") +
                               " this run created were removed"),
                    std::string::npos)
              << r.out;
        }
        const childrun::Outcome u = run(earlier, bytes);
        ASSERT_TRUE(u.exited) << "ended by signal " << u.signal << "\n" << u.out;
        if (u.code != 0) {
          EXPECT_EQ(u.out.rfind("Error: not enough memory to ", 0), 0u) << u.out;
        }
        EXPECT_TRUE(Tree(earlier) == installed) << "the earlier installation changed: " << u.out;
        if (madeFiles + madeFolders == 0) break;  // below, a run makes nothing
      }
    }
    EXPECT_GT(undone, 0) << limit.what;
  }
}

}  // namespace
