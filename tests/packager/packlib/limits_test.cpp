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

}  // namespace
