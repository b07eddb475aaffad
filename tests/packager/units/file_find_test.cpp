#include <sys/stat.h>

#include <vector>

#include "qvFileFind.h"
#include "qvFileUtils.h"
#include "tempdir.h"

using namespace qvFileFind;

namespace {
std::vector<std::string> Walk(const std::string& mask, uint32_t include, uint32_t exclude, int* first = nullptr) {
  std::vector<std::string> names;
  TSearchRecEx rec;
  int r = FindFirstRec(mask, include, exclude, rec);
  if (first) *first = r;
  while (r == 0) {
    names.push_back(rec.Name);
    r = FindNextRec(rec);
  }
  EXPECT_EQ(r, ERROR_NO_MORE_FILES);
  FindCloseRec(rec);
  return names;
}
using V = std::vector<std::string>;
}  // namespace

using FileFind = TempDirTest;

TEST_F(FileFind, AttributeMasks) {
  Write("b.txt", "12345");
  Write("A.LNG", "");
  Write(".hidden", "h");
  Write("readonly", "r");
  chmod(Path("readonly").c_str(), 0444);
  mkdir(Path("Sub").c_str(), 0755);
  mkdir(Path("zz").c_str(), 0755);
  Write("Sub/inner", "");

  // Files only (include 0 means any; exclude folders and volume labels), sorted by name.
  EXPECT_EQ(Walk(dir_ + "/*.*", 0, 24), (V{".hidden", "A.LNG", "b.txt", "readonly"}));
  EXPECT_EQ(Walk(dir_ + "/*", 0, 24), (V{".hidden", "A.LNG", "b.txt", "readonly"}));
  // Folders only: "." and ".." never come back.
  EXPECT_EQ(Walk(dir_ + "/*.*", 16, 0), (V{"Sub", "zz"}));
  // Everything; hidden and read-only by their own bits.
  EXPECT_EQ(Walk(dir_ + "/*.*", 0, 0).size(), 6u);
  EXPECT_EQ(Walk(dir_ + "/*.*", 2, 0), (V{".hidden"}));
  EXPECT_EQ(Walk(dir_ + "/*.*", 1, 16), (V{"readonly"}));
  // Masks match without regard to case.
  EXPECT_EQ(Walk(dir_ + "/*.lng", 0, 24), (V{"A.LNG"}));
  EXPECT_EQ(Walk(dir_ + "/SUB", 16, 0), (V{"Sub"}));

  TSearchRecEx rec;
  ASSERT_EQ(FindFirstRec(dir_ + "/b.txt", 0, 24, rec), 0);
  EXPECT_EQ(rec.Path, dir_ + "/");
  EXPECT_EQ(rec.FullName, dir_ + "/b.txt");
  EXPECT_EQ(rec.Size, 5);
  EXPECT_EQ(rec.Attr, qvFileUtils::FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(rec.IncludeAttr, 63u);
  struct stat st;
  stat(Path("b.txt").c_str(), &st);
  EXPECT_EQ(rec.Time, qvFileUtils::DateTimeToFileDate(st.st_mtim.tv_sec));
  EXPECT_NE(rec.FindHandle, -1);
  EXPECT_EQ(FindNextRec(rec), ERROR_NO_MORE_FILES);
  FindCloseRec(rec);
  FindCloseRec(rec);  // closing twice does nothing
}

TEST_F(FileFind, NothingToFind) {
  mkdir(Path("empty").c_str(), 0755);
  int first = 0;
  // A folder holding only "." and "..": no more files, nothing open.
  EXPECT_TRUE(Walk(dir_ + "/empty/*.*", 0, 0, &first).empty());
  EXPECT_EQ(first, ERROR_NO_MORE_FILES);
  TSearchRecEx rec;
  EXPECT_EQ(FindFirstRec(dir_ + "/empty/*.txt", 0, 0, rec), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(rec.FindHandle, -1);
  EXPECT_EQ(FindFirstRec(dir_ + "/missing/*.*", 0, 0, rec), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(rec.FindHandle, -1);
  FindCloseRec(rec);
  // Walking with exclusions that leave nothing.
  Write("empty/f", "");
  EXPECT_EQ(FindFirstRec(dir_ + "/empty/*.*", 16, 0, rec), ERROR_NO_MORE_FILES);
  EXPECT_EQ(rec.FindHandle, -1);
}
