// Installation programs under the usual limits of a process: open files
// (ulimit -n) over trees of thousands of folders, and an address space
// (ulimit -v, prlimit --as) in steps.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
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
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path WriteProgram(const std::string& name, const std::string& program) {
    const fs::path p = dir / name;
    WriteFile(p, program);
    fs::permissions(p, fs::perms::owner_all);
    return p;
  }
  fs::path dir;
};

TEST_F(LimitsTest, LargeTreesInstallAndUpdateUnderTheUsualLimitOnOpenFiles) {
  // One file in each of thousands of folders, installed and then updated
  // (every file then has a copy written beside it until all are written)
  // with 1 024 and 256 open files at most.
  struct Case {
    int folders;
    rlim_t openFiles;
  };
  for (const Case& c : {Case{1100, 1024}, Case{1100, 256}, Case{5000, 1024}, Case{5000, 256}}) {
    SCOPED_TRACE(std::to_string(c.folders) + " folders, " + std::to_string(c.openFiles) + " open files");
    std::vector<HandFile> older, newer;
    for (int i = 0; i < c.folders; ++i) {
      const std::string name = "Data\\d" + std::to_string(i) + "\\f.txt";
      older.push_back({name, "old " + std::to_string(i)});
      newer.push_back({name, "new " + std::to_string(i)});
    }
    const fs::path target = dir / "T";
    fs::remove_all(target);
    for (const auto& [name, files, text] :
         {std::tuple{"Old.exe", &older, "old "}, std::tuple{"New.exe", &newer, "new "}}) {
      const fs::path prog = WriteProgram(name, MakeProgram(HandPackage(*files), 0));
      childrun::Spec spec{{prog.string(), "--target", target.string()}, dir, {}};
      spec.openFiles = c.openFiles;
      const childrun::Outcome r = childrun::Run(spec);
      ASSERT_EQ(r.code, 0) << r.out;
      EXPECT_EQ(r.out, std::to_string(c.folders) + " files extracted to " + target.string() + "\n");
      for (int i : {0, c.folders / 2, c.folders - 1})
        EXPECT_EQ(ReadFile(target / "Data" / ("d" + std::to_string(i)) / "f.txt"), text + std::to_string(i));
      EXPECT_EQ(CopiesIn(target / "Data" / "d0"), 0u);
    }
  }
}

TEST_F(LimitsTest, UnderAnAddressSpaceLimitTheStubExtractsOrSaysWhyAndLeavesNothing) {
  // A program of several blocks, unpacked by as many workers as the limit
  // holds: from a few MiB up, each run either installs every file or says
  // that memory ran out, with nothing left; never an abort. Above a modest
  // limit every run installs.
  std::vector<HandFile> files = {{"Presetup\\Vask.ini", "[Config]\r\n"}};
  for (int i = 0; i < 4; ++i) {
    files.push_back({"Data\\text" + std::to_string(i) + ".txt", TextData(3u << 20), true});
    files.push_back({"Data\\Bin\\r" + std::to_string(i) + ".bin", RandomData(1u << 20, i)});
  }
  const fs::path prog = WriteProgram("Setup.exe", MakeProgram(HandPackage(files), 0));
  std::map<std::string, std::string> expected = {{"Presetup/", ""}, {"Data/", ""}, {"Data/Bin/", ""}};
  for (const HandFile& f : files) {
    std::string name = f.name;
    std::replace(name.begin(), name.end(), '\\', '/');
    expected[name] = f.data;
  }
  const fs::path target = dir / "T";
  for (rlim_t mib = 8; mib <= 296; mib += 8) {
    SCOPED_TRACE(std::to_string(mib) + " MiB");
    fs::remove_all(target);
    for (const std::string mode : {"--verify", "--target"}) {
      std::vector<std::string> argv{prog.string(), mode};
      if (mode == "--target") argv.push_back(target.string());
      childrun::Spec spec{argv, dir, {}};
      spec.addressSpace = mib << 20;
      const childrun::Outcome r = childrun::Run(spec);
      ASSERT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << r.out;
      if (r.code == 0) {
        if (mode == "--target") EXPECT_EQ(Tree(target), expected);
        continue;
      }
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.out.rfind("Error: not enough memory to ", 0), 0u) << r.out;
      EXPECT_LT(mib, 48u) << r.out;
      EXPECT_FALSE(fs::exists(target));
    }
  }
}

}  // namespace
