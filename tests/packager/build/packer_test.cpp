// The package writer TPacker and the driver's progress line, in process: the
// writer loads the recording fake library, copied beside this test program
// as Pack.dll.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Build.h"
#include "Packer.h"

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}

struct Report {
  std::string file;
  int32_t block, processed, size;
};
std::vector<Report> g_reports;

bool Record(const std::string& FileName, int32_t BlockSize, int32_t Processed, int32_t FileSize) {
  g_reports.push_back({FileName, BlockSize, Processed, FileSize});
  return true;
}

class PackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/packertestXXXXXX";
    root = mkdtemp(tmpl);
    log = root / "log";
    fs::create_directories(log);
    setenv("FAKE_PACK_DIR", log.c_str(), 1);
    setenv("FAKE_PACK_BLOCK", "4096", 1);
    unsetenv("FAKE_PACK_REFUSE");
    g_reports.clear();
    // W/Presetup: files before folders, folders walked by name.
    w = (root / "W").string() + "/";
    WriteFile(root / "W/Presetup/b.lng", "b");
    WriteFile(root / "W/Presetup/a.txt", "a");
    WriteFile(root / "W/Presetup/Sub/c.txt", "c");
    WriteFile(root / "W/Presetup/Sub/d.lng", "d");
    WriteFile(root / "W/Presetup/Sub/Deep/e.txt", "e");
    WriteFile(root / "W/Presetup/lang.lng/g.lng", "g");
    WriteFile(root / "W/Presetup/lang.lng/h.txt", "h");
    WriteFile(root / "W/Presetup/Zed/z.txt", "z");
  }
  void TearDown() override {
    unsetenv("FAKE_PACK_REFUSE");
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // The stored names of the AddFile calls the library saw, in order.
  std::vector<std::string> Stored() {
    std::vector<std::string> out;
    std::ifstream in(log / "calls.log");
    for (std::string l; std::getline(in, l);)
      if (l.rfind("AddFile ", 0) == 0) out.push_back(l.substr(l.find(" | ") + 3));
    return out;
  }

  fs::path root, log;
  std::string w;
};

TEST_F(PackerTest, FolderWalksStoreNamesBelowTheBaseFolder) {
  struct Case {
    std::string mask;
    bool recursive;
    std::vector<std::string> stored;
  };
  const std::vector<Case> cases = {
      {"Presetup/*.*", true,
       {"Presetup\\a.txt", "Presetup\\b.lng", "Presetup\\Sub\\c.txt", "Presetup\\Sub\\d.lng",
        "Presetup\\Sub\\Deep\\e.txt", "Presetup\\Zed\\z.txt", "Presetup\\lang.lng\\g.lng",
        "Presetup\\lang.lng\\h.txt"}},
      {"Presetup/*.*", false, {"Presetup\\a.txt", "Presetup\\b.lng"}},
      // The folder search takes the same mask: only folders that match it
      // are entered, and inside them only matching files are added.
      {"Presetup/*.LNG", true, {"Presetup\\b.lng", "Presetup\\lang.lng\\g.lng"}},
      {"Presetup/none/*.*", true, {}},
      {"Presetup/*.none", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    fs::remove(log / "calls.log");
    {
      Packer::TPacker packer((root / "pkg").string());
      EXPECT_TRUE(packer.AddFiles(w + c.mask, w, c.recursive, Record));
    }
    EXPECT_EQ(Stored(), c.stored);
  }
  ASSERT_FALSE(g_reports.empty());
  EXPECT_EQ(g_reports[0].file, w + "Presetup/a.txt");  // the handler sees the source path
  EXPECT_EQ(g_reports[0].processed, 1);
  EXPECT_EQ(g_reports[0].size, 1);
}

TEST_F(PackerTest, TheArchiveAndItsPackageAreNeverAddedWhereverTheyLie) {
  // The archive name and the package file the library writes, deep in the tree.
  WriteFile(root / "W/Presetup/Sub/Deep/pkg", "archive name");
  {
    Packer::TPacker packer(w + "Presetup/Sub/Deep/pkg");
    EXPECT_TRUE(fs::exists(root / "W/Presetup/Sub/Deep/pkg.1"));
    EXPECT_TRUE(packer.AddFiles(w + "Presetup/*.*", w, true, Record));
  }
  for (const std::string& s : Stored()) EXPECT_EQ(s.find("pkg"), std::string::npos) << s;
  EXPECT_EQ(Stored().size(), 8u);
}

TEST_F(PackerTest, ARefusedFileInASubfolderStopsTheWholeWalk) {
  setenv("FAKE_PACK_REFUSE", "Presetup\\Sub\\c.txt", 1);
  {
    Packer::TPacker packer((root / "pkg").string());
    EXPECT_FALSE(packer.AddFiles(w + "Presetup/*.*", w, true, Record));
    EXPECT_EQ(packer.FailedFile(), w + "Presetup/Sub/c.txt");
    // A single add reports the refusal too.
    EXPECT_FALSE(packer.AddFile(w + "Presetup/Sub/c.txt", "Presetup\\Sub\\c.txt", Record));
    EXPECT_TRUE(packer.AddFile(w + "Presetup/Sub/d.lng", "Presetup\\Sub\\d.lng", Record));
  }
  // Nothing after the refused file: not the rest of Sub, nor Zed, nor lang.lng.
  EXPECT_EQ(Stored(), (std::vector<std::string>{"Presetup\\a.txt", "Presetup\\b.lng", "Presetup\\Sub\\c.txt",
                                                "Presetup\\Sub\\c.txt", "Presetup\\Sub\\d.lng"}));
}

TEST_F(PackerTest, FolderLinksThatLeadBackIntoTheWalkAreNotEnteredAgain) {
  fs::create_symlink("..", root / "W/Presetup/Sub/back");       // to its parent
  fs::create_symlink("../Zed", root / "W/Presetup/lang.lng/z");  // lang.lng -> Zed
  fs::create_symlink("../lang.lng", root / "W/Presetup/Zed/l");  // Zed -> lang.lng
  {
    Packer::TPacker packer((root / "pkg").string());
    EXPECT_TRUE(packer.AddFiles(w + "Presetup/*.*", w, true, Record));
  }
  // A link to a folder elsewhere is walked; a link back into the folders the
  // walk is inside is not, so every walk ends.
  EXPECT_EQ(Stored(), (std::vector<std::string>{
                          "Presetup\\a.txt", "Presetup\\b.lng", "Presetup\\Sub\\c.txt", "Presetup\\Sub\\d.lng",
                          "Presetup\\Sub\\Deep\\e.txt", "Presetup\\Zed\\z.txt", "Presetup\\Zed\\l\\g.lng",
                          "Presetup\\Zed\\l\\h.txt", "Presetup\\lang.lng\\g.lng", "Presetup\\lang.lng\\h.txt",
                          "Presetup\\lang.lng\\z\\z.txt"}));
}

TEST(Progress, PercentRoundsHalvesToEven) {
  struct Case {
    int32_t processed, size;
    int64_t percent;
  };
  for (const Case& c : {Case{23, 40, 58}, Case{109, 200, 54}, Case{1, 8, 12}, Case{3, 8, 38}, Case{5, 8, 62},
                        Case{7, 8, 88}, Case{1, 3, 33}, Case{2, 3, 67}, Case{0, 10, 0}, Case{4095, 4096, 100},
                        Case{1 << 30, 0x7FFFFFFF, 50}, Case{0x7FFFFFFE, 0x7FFFFFFF, 100}})
    EXPECT_EQ(Build::Percent(c.processed, c.size), c.percent) << c.processed << "/" << c.size;
}

TEST(Progress, LinesArePaddedTo60WithThePercentageOrOk) {
  struct Case {
    std::string file;
    int32_t processed, size;
    std::string line;
  };
  const std::string longName(70, 'n');
  const std::vector<Case> cases = {
      {"a.txt", 23, 40, "  Adding a.txt" + std::string(46, ' ') + "58%\n"},
      {"a.txt", 40, 40, "  Adding a.txt" + std::string(46, ' ') + "Ok  \n"},
      {"empty", 0, 0, "  Adding empty" + std::string(46, ' ') + "Ok  \n"},
      // A name too long for the field makes the line longer; the figure
      // follows the name's two trailing blanks at once.
      {longName, 1, 2, "  Adding " + longName + "  50%\n"},
      // Control bytes of a name are shown as the installation program shows them.
      {"a\033[2J\a.txt", 1, 1, "  Adding a\\x1B[2J\\x07.txt" + std::string(35, ' ') + "Ok  \n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Build::AddingProgress(c.file, 1, c.processed, c.size));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.file;
  }
}

}  // namespace
