/*
 * Tests the qvFileUtils file helpers on a temporary folder given by the TempDirTest fixture
 * (Write, Read, Path, dir_): reading and writing text lines through handles that keep share modes,
 * names made from a replaceable clock, making and clearing folder trees, sizes by name or mask,
 * block-wise copying with a progress callback, attributes and forced deletion. The tests that
 * replace the clock hold a ClockGuard, so the clock is reset when the test's scope ends, even when
 * an ASSERT leaves early.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "qvFileUtils.h"
#include "qvSysUtils.h"
#include "tempdir.h"

using namespace qvFileUtils;

namespace {
// Opens with read and write shared and reads until FileEof, keeping each line FileReadLine leaves,
// so an unterminated last line is kept too; a file that cannot be opened gives no lines.
std::vector<std::string> ReadAllLines(const std::string& path) {
  THandle h = OpenFileHandle(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL);
  std::vector<std::string> lines;
  if (h == INVALID_HANDLE_VALUE) return lines;
  std::string line;
  while (!FileEof(h)) {
    FileReadLine(h, line);
    lines.push_back(line);
  }
  CloseFileHandle(h);
  return lines;
}

// Builds a TSystemTime field by field, for the lambdas handed to SetClock.
TSystemTime At(int y, int mo, int d, int h, int mi, int s, int ms) {
  TSystemTime t;
  t.Year = y; t.Month = mo; t.Day = d; t.Hour = h; t.Minute = mi; t.Second = s; t.Milliseconds = ms;
  return t;
}

// Calls SetClock(nullptr) on scope exit, so a fixed clock set by one test is not left for the
// next.
struct ClockGuard {
  ~ClockGuard() { SetClock(nullptr); }
};
}  // namespace

using FileUtils = TempDirTest;

TEST_F(FileUtils, ReadLineEndsAtCarriageReturnAndDropsLineFeeds) {
  using V = std::vector<std::string>;
  EXPECT_EQ(ReadAllLines(Write("crlf", "ab\r\ncd\r\n")), (V{"ab", "cd"}));
  // A line feed alone never ends a line: both are dropped, and "a" and "b" join into one line that
  // ends at the end of the file.
  EXPECT_EQ(ReadAllLines(Write("lf", "a\nb\n")), (V{"ab"}));
  // NUL and 0x1A bytes are kept as line data; neither ends the line or the file.
  EXPECT_EQ(ReadAllLines(Write("nul", std::string("x\0\x1a\r", 4))), (V{std::string("x\0\x1a", 3)}));
  std::string longLine(250, 'x');
  // The 250-byte line spans more than one 100-byte read, so the pieces must be joined.
  EXPECT_EQ(ReadAllLines(Write("long", longLine + "\r\nnext")), (V{longLine, "next"}));
  // CR as the 100th byte of a read: the next line starts right after it.
  std::string edge = std::string(99, 'a') + "\rbb\r";
  EXPECT_EQ(ReadAllLines(Write("edge", edge)), (V{std::string(99, 'a'), "bb"}));
  std::string edgeLf = std::string(99, 'a') + "\r\nbb\r\n";
  // With CR LF split across that read boundary, the LF at the start of the next read is still
  // dropped.
  EXPECT_EQ(ReadAllLines(Write("edgelf", edgeLf)), (V{std::string(99, 'a'), "bb"}));
  // Two CRs in a row give an empty line; the LF after the second is dropped; the unterminated "c"
  // is still returned.
  EXPECT_EQ(ReadAllLines(Write("lone", "a\rb\r\r\nc")), (V{"a", "b", "", "c"}));

  std::string empty = Write("empty", "");
  THandle h = OpenFileHandle(empty, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(FileEof(h));
  std::string line = "junk";
  // On an empty file FileReadLine returns false and clears the line it was given.
  EXPECT_FALSE(FileReadLine(h, line));
  EXPECT_EQ(line, "");
  CloseFileHandle(h);
  // CloseFileHandle takes the handle by reference and leaves it 0.
  EXPECT_EQ(h, 0);
}

TEST_F(FileUtils, WriteLineAndHandles) {
  std::string p = Path("w.txt");
  THandle h = OpenFileHandle(p, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, 0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(FileWriteLine(h, ""));
  EXPECT_TRUE(FileWriteLine(h, "abc"));
  // An empty line plus CR LF is 2 bytes and "abc" plus CR LF is 5, so the position is 7.
  EXPECT_EQ(FilePos(h), 7);
  // A second handle that does not share writing is refused while this one is open.
  EXPECT_EQ(OpenFileHandle(p, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, 0), INVALID_HANDLE_VALUE);
  // This opens because it asks only to read, which the writer shares, and itself shares writing,
  // which the writer already does; the refused open at 634 asked to write, which the writer does
  // not share.
  THandle reader = OpenFileHandle(p, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseFileHandle(reader);
  CloseFileHandle(h);
  EXPECT_EQ(Read(p), "\r\nabc\r\n");
  // CREATE_ALWAYS empties, OPEN_EXISTING fails on a missing file, folders never open.
  h = OpenFileHandle(p, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, 0);
  CloseFileHandle(h);
  EXPECT_EQ(Read(p), "");
  EXPECT_EQ(OpenFileHandle(Path("missing"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenFileHandle(dir_, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0), INVALID_HANDLE_VALUE);
}

TEST(FileUtilsNames, AddBackslash) {
  struct Case { const char* in; const char* out; };
  // The separator added is '/'; an empty path stays empty and a trailing separator is not doubled.
  for (const Case& c : {Case{"", ""}, Case{"/tmp/", "/tmp/"}, Case{"/tmp", "/tmp/"}, Case{"a", "a/"},
                        Case{"/", "/"}})
    EXPECT_EQ(AddBackslash(c.in), c.out) << c.in;
}

TEST_F(FileUtils, UniqueNameFromTheClock) {
  ClockGuard guard;
  SetClock([] { return At(2005, 3, 1, 12, 34, 56, 789); });
  EXPECT_EQ(UniqueName(dir_), "1QU4A7GE");
  SetClock([] { return At(2009, 12, 31, 23, 59, 59, 999); });
  // A trailing separator on the folder gives the same kind of eight-character name.
  EXPECT_EQ(UniqueName(dir_ + "/"), "3I487LFV");
  SetClock([] { return At(2008, 3, 1, 0, 0, 0, 0); });  // leap year: 29 days in February
  EXPECT_EQ(UniqueName(dir_), "2T700000");  // 61 + 2920 + 2 = 2983

  // A taken name (file or folder) moves on to a later time's name.
  int calls = 0;
  // The first call gives the time whose name is taken; later calls are 10 ms later, so the name
  // moves to the next one.
  SetClock([&] { return ++calls == 1 ? At(2005, 3, 1, 12, 34, 56, 789) : At(2005, 3, 1, 12, 34, 56, 799); });
  Write("1QU4A7GE", "");
  EXPECT_EQ(UniqueName(dir_), "1QU4A7GF");
  // A clock that stands still still gives a free name.
  SetClock([] { return At(2005, 3, 1, 12, 34, 56, 789); });
  // Both earlier names are now taken, as a file and as a folder, and the clock no longer moves;
  // the name must still move on.
  ASSERT_EQ(mkdir(Path("1QU4A7GF").c_str(), 0700), 0);
  EXPECT_EQ(UniqueName(dir_), "1QU4A7GG");
}

TEST_F(FileUtils, CreateUniqueDirectoryNeverTakesOverAFolder) {
  ClockGuard guard;
  SetClock([] { return At(2005, 3, 1, 12, 34, 56, 789); });
  ASSERT_EQ(mkdir(Path("1QU4A7GE").c_str(), 0700), 0);
  Write("1QU4A7GE/other-run", "x");
  // The folder already there belongs to another run, so a new one is made under the next name
  // rather than reusing it.
  std::string name = CreateUniqueDirectory(dir_);
  EXPECT_EQ(name, "1QU4A7GF");
  EXPECT_TRUE(IsDirectory(Path(name)));
  // A parent that does not exist gives an empty name.
  EXPECT_EQ(CreateUniqueDirectory(Path("no/such")), "");
  EXPECT_EQ(Read(Path("1QU4A7GE/other-run")), "x");
}

TEST_F(FileUtils, DeleteDirectory) {
  std::string file = Write("plain", "x");
  // A plain file is not a folder: false, and the file is kept.
  EXPECT_FALSE(DeleteDirectory(file, true));
  EXPECT_TRUE(Exists(file));
  EXPECT_FALSE(DeleteDirectory(Path("missing"), true));

  // A tree with read-only, hidden and dot files, and a link that points out.
  ASSERT_TRUE(ForceDirectories(Path("t/a/b")));
  Write("t/.profile", "p");
  Write("t/a/ro", "r");
  chmod(Path("t/a/ro").c_str(), 0444);
  Write("t/a/b/.hidden", "h");
  ASSERT_TRUE(ForceDirectories(Path("outside")));
  Write("outside/keep", "k");
  // The link inside the tree points outside it; clearing must remove the link and never follow it
  // into outside/keep.
  ASSERT_EQ(symlink(Path("outside").c_str(), Path("t/a/link").c_str()), 0);

  // Flag clear: files go, the folders stay.
  EXPECT_TRUE(DeleteDirectory(Path("t"), false));
  EXPECT_TRUE(IsDirectory(Path("t/a/b")));
  EXPECT_FALSE(Exists(Path("t/.profile")));
  EXPECT_FALSE(Exists(Path("t/a/ro")));
  EXPECT_FALSE(Exists(Path("t/a/link")));
  EXPECT_EQ(Read(Path("outside/keep")), "k");

  Write("t/a/b/.x", "x");
  // The first pass removed the link, so it is made again for the pass that removes the folders.
  ASSERT_EQ(symlink(Path("outside").c_str(), Path("t/a/link").c_str()), 0);
  EXPECT_TRUE(DeleteDirectory(Path("t"), true));
  EXPECT_FALSE(Exists(Path("t")));
  EXPECT_EQ(Read(Path("outside/keep")), "k");
  // A link to a folder is not a folder to clear.
  ASSERT_EQ(symlink(Path("outside").c_str(), Path("l").c_str()), 0);
  // A link that names a folder is refused as the root to clear, and its target is left whole.
  EXPECT_FALSE(DeleteDirectory(Path("l"), true));
  EXPECT_EQ(Read(Path("outside/keep")), "k");
}

TEST_F(FileUtils, ForceDirectoriesAndSizes) {
  EXPECT_TRUE(ForceDirectories(Path("a/b/c/")));
  EXPECT_TRUE(IsDirectory(Path("a/b/c")));
  EXPECT_TRUE(ForceDirectories(Path("a/b/c")));
  EXPECT_FALSE(ForceDirectories(""));
  Write("file", "12345");
  // A file in the way of a path part makes the call fail.
  EXPECT_FALSE(ForceDirectories(Path("file/sub")));
  EXPECT_FALSE(DirectoryExists(Path("file")));
  EXPECT_TRUE(DirectoryExists(Path("a")));

  EXPECT_EQ(FileSizeByName(Path("missing")), -1);
  Write("empty", "");
  EXPECT_EQ(FileSizeByName(Path("empty")), 0);
  EXPECT_EQ(FileSizeByName(Path("file")), 5);
  EXPECT_EQ(FileSizeByName(Path("FI?E")), 5);   // wildcards, without regard to case
  EXPECT_EQ(FileSizeByName(Path("a")), 0);
  EXPECT_EQ(FileSizeByName(Path("*.none")), -1);
  // A real name holding "*" or "?" is that file, not the first it matches.
  Write("x!", "1");
  Write("x*", "1234567");
  Write("y?", "123");
  EXPECT_EQ(FileSizeByName(Path("x*")), 7);
  EXPECT_EQ(FileSizeByName(Path("y?")), 3);
  // No file is literally named "x?", so the mask matches "x!", the only other name it fits.
  EXPECT_EQ(FileSizeByName(Path("x?")), 1);  // no such name: still a wildcard
}

TEST_F(FileUtils, FileOfTwoGibibytesIsRefused) {
  std::string big = Path("big");
  int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // 0x80000000 is one more than the largest int32_t, the type the copy callback uses for sizes.
  ASSERT_EQ(ftruncate(fd, off_t{0x80000000LL}), 0);  // sparse: takes no space
  close(fd);
  EXPECT_THROW(FileSizeByName(big), qvSysUtils::EInOutError);
  EXPECT_THROW(CopyFileTo(big, Path("copy"), nullptr, false), qvSysUtils::EInOutError);
  EXPECT_FALSE(Exists(Path("copy")));
  // 0x7FFFFFFF, the largest int32_t, is still accepted.
  truncate(big.c_str(), 0x7FFFFFFF);
  EXPECT_EQ(FileSizeByName(big), 0x7FFFFFFF);
}

TEST_F(FileUtils, CopyFileToReportsEachBlock) {
  std::string data(300000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + 3);
  std::string src = Write("src.bin", data);
  chmod(src.c_str(), 0751);
  timespec old{};
  old.tv_sec = 1000000000;
  ASSERT_TRUE(SetLastWriteTime(src, old));
  struct Call { int32_t block, copied, size; };
  std::vector<Call> calls;
  auto record = [&](const std::string& s, const std::string& d, int32_t block, int32_t copied, int32_t size) {
    EXPECT_EQ(s, src);
    EXPECT_EQ(d, Path("dst.bin"));
    calls.push_back({block, copied, size});
    return true;
  };
  Write("dst.bin", std::string(400000, 'z'));
  // The destination starts longer than the source; comparing its whole content below shows the
  // copy truncates it.
  ASSERT_TRUE(CopyFileTo(src, Path("dst.bin"), record, false));
  ASSERT_EQ(calls.size(), 3u);
  // The copy runs in 131072-byte blocks, and each call gets the block length, the running total
  // and the file size: 300000 = 131072 + 131072 + 37856.
  const Call expected[] = {{131072, 131072, 300000}, {131072, 262144, 300000}, {37856, 300000, 300000}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(calls[i].block, expected[i].block);
    EXPECT_EQ(calls[i].copied, expected[i].copied);
    EXPECT_EQ(calls[i].size, expected[i].size);
  }
  EXPECT_EQ(Read(Path("dst.bin")), data);
  struct stat st;
  ASSERT_EQ(stat(Path("dst.bin").c_str(), &st), 0);
  // The source's permission bits and modification time are carried over to the copy.
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  EXPECT_EQ(st.st_mtim.tv_sec, old.tv_sec);

  // A callback that stops at once leaves the first block only.
  calls.clear();
  // The callback's false after the first block stops the copy, which returns false and leaves that
  // block in place.
  EXPECT_FALSE(CopyFileTo(src, Path("stop.bin"), [&](auto&&...) { return false; }, false));
  EXPECT_EQ(Read(Path("stop.bin")).size(), 131072u);
}

TEST_F(FileUtils, CopyFileToEdges) {
  std::string src = Write("src", "hello");
  // Missing source: false, destination untouched.
  Write("dst", "keep");
  EXPECT_FALSE(CopyFileTo(Path("missing"), Path("dst"), nullptr, false));
  EXPECT_EQ(Read(Path("dst")), "keep");
  // Append mode appends, and creates a missing destination.
  EXPECT_TRUE(CopyFileTo(src, Path("dst"), nullptr, true));
  EXPECT_EQ(Read(Path("dst")), "keephello");
  EXPECT_TRUE(CopyFileTo(src, Path("new"), nullptr, true));
  EXPECT_EQ(Read(Path("new")), "hello");
  // Onto itself, also through a link or another name: refused, file intact.
  EXPECT_FALSE(CopyFileTo(src, src, nullptr, false));
  // The same file named through "." or a hard link is also refused, so the source is never
  // truncated.
  EXPECT_FALSE(CopyFileTo(src, dir_ + "/./src", nullptr, true));
  ASSERT_EQ(link(src.c_str(), Path("hard").c_str()), 0);
  EXPECT_FALSE(CopyFileTo(src, Path("hard"), nullptr, false));
  EXPECT_EQ(Read(src), "hello");
  // Empty source: no callback, destination emptied (or kept when appending).
  std::string empty = Write("empty", "");
  int calls = 0;
  auto count = [&](auto&&...) { ++calls; return true; };
  // An empty source calls no callback; appending keeps the destination, and a plain copy empties
  // it.
  EXPECT_TRUE(CopyFileTo(empty, Path("dst"), count, true));
  EXPECT_EQ(Read(Path("dst")), "keephello");
  EXPECT_TRUE(CopyFileTo(empty, Path("dst"), count, false));
  EXPECT_EQ(Read(Path("dst")), "");
  EXPECT_EQ(calls, 0);
  // A folder as destination cannot be opened.
  EXPECT_FALSE(CopyFileTo(src, dir_, nullptr, false));
}

TEST_F(FileUtils, AttributesAndDeletion) {
  std::string f = Write("f", "x");
  // A regular file reports the archive bit; setting read-only adds to it, and the normal attribute
  // clears read-only.
  EXPECT_EQ(GetFileAttributes(f), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_TRUE(SetFileAttributes(f, FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributes(f), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(SetFileAttributes(f, FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributes(f) & FILE_ATTRIBUTE_READONLY, 0u);
  // A name starting with a dot reports hidden.
  EXPECT_EQ(GetFileAttributes(Write(".dot", "")), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributes(dir_) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributes(Path("missing")), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(symlink(dir_.c_str(), Path("dl").c_str()), 0);
  // A link to a folder reports both directory and reparse point.
  EXPECT_EQ(GetFileAttributes(Path("dl")) & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);

  chmod(f.c_str(), 0444);
  // Read-only does not stop the forced deletion; a second attempt, and a folder, give false.
  EXPECT_TRUE(DeleteFileForce(f));
  EXPECT_FALSE(Exists(f));
  EXPECT_FALSE(DeleteFileForce(f));
  EXPECT_FALSE(DeleteFileForce(dir_));
  EXPECT_TRUE(DeleteFileForce(Path("dl")));  // the link, not the folder
  EXPECT_TRUE(IsDirectory(dir_));

  EXPECT_EQ(DateTimeToFileDate(0), 0x00210000u);  // before 1980: 1 January 1980
}

TEST(FileUtilsMasks, StarDotStarMeansEveryName) {
  struct Case { const char* name; const char* mask; bool match; };
  // "*.*" also matches names with no dot, and names and masks compare without regard to case.
  for (const Case& c : {Case{"README", "*.*", true}, Case{"a.b", "*.*", true}, Case{".x", "*", true},
                        Case{"DEU.LNG", "*.lng", true}, Case{"unvask.EXE", "UnVask.exe", true},
                        Case{"a.txt", "*.lng", false}})
    EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}
