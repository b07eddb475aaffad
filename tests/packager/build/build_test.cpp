// The build utility run as a program from a utility folder of its own: first
// against a fake pack library that records every call, then with the real
// library and stub, whose output program must give back every file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_run.h"
#include "pe_fixture.h"

namespace fs = std::filesystem;

namespace {

// Runs the build utility as a separate process from a temporary tree made for each test, with its
// own utility, project, work and log folders. It checks the utility's standard output and error,
// its exit code, the calls the pack library received, and the files the run leaves behind.
// BuildTest's SetUp copies the utility, the call-logging library (as Pack.dll) and the stub from
// kDist. Each test then writes an image and a project.vsk, calls Build, and reads Calls and Added
// from the log folder. RealBuildTest swaps in the shipped library and runs the program the build
// made, with --verify, --list and --target, to check what it gives back. Tests that need signals,
// a terminal, pipes or resource limits start the utility themselves, with fork or the childrun
// helpers.
const fs::path kDist = TARVEX_PACKAGER_DIST_DIR;

// Reads the whole file as bytes. A missing file gives an empty string instead of an error, so
// tests can compare output files that a failed run never wrote.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// Creates any missing parent folders first, so a test can write a deep image path in one call.
// Opening in binary mode keeps the \r\n line ends of the ini files exactly as given.
void WriteFile(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}
// Splits on \n only. A \r before it stays in the line, and a final line with no newline is still
// returned.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}
// Pads to 60 columns with spaces; a longer string is returned unchanged. For example, "  Adding
// a.txt  " is 16 characters, so it gets 44 spaces.
std::string Pad60(const std::string& s) { return s.size() < 60 ? s + std::string(60 - s.size(), ' ') : s; }
// Builds the progress line the utility prints for one file: the name, padded to 60 columns, then
// the status. The status is "Ok  " once the file is done, or a percentage while a large file is
// still being packed.
std::string Adding(const std::string& shown, const std::string& tail = "Ok  ") {
  return Pad60("  Adding " + shown + "  ") + tail;
}
// Encodes the value as four little-endian bytes, the way the sizes are stored at the end of the
// program. For example, 0x01020304 becomes the bytes 04 03 02 01.
std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}
// Computes zlib's CRC-32 of the whole string, starting from 0. This is the checksum the build
// appends after the presetup size.
uint32_t Crc(const std::string& s) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}
// Wraps a path in single quotes so that std::system's shell takes it as one word, even when it
// holds spaces.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }
// The generator has a fixed seed, so every call with the same n returns the same bytes. Random
// bytes barely compress, which keeps the package size predictable. Because the bytes never change,
// a rebuilt image comes out the same size each time.
std::string RandomBytes(std::size_t n) {
  std::mt19937 rng(11);
  std::string s(n, '\0');
  for (char& ch : s) ch = static_cast<char>(rng());
  return s;
}

// Outcome of one run through a shell. code stays -1 unless the shell exited normally; out and err
// hold what was written to stdout and stderr.
struct Result {
  int code = -1;
  std::string out, err;
};

// Every run prints this first, including runs that stop on an input error. That lets tests compare
// the start of stdout against it, or the whole of stdout when nothing else is expected.
const std::string kBannerOut =
    "\n"
    "Vaskel Installer 1.61 build utility\n"
    "==================================\n";

class BuildTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in the template in place and creates the folder. root keeps that
  // unique name, so parallel test processes do not share a tree.
  void SetUp() override {
    char tmpl[] = "/tmp/buildtestXXXXXX";
    root = mkdtemp(tmpl);
    util = root / "util";
    proj = root / "proj";
    image = proj / "image";
    tmp = root / "tmp";
    fake = root / "fake";
    // The image folder is not created here. Some tests need an image without Presetup or Data, or
    // with no image at all.
    for (const fs::path& d : {util, proj, tmp, fake}) fs::create_directories(d);
    fs::copy_file(kDist / "build", util / "build");
    // Every BuildTest starts with the call-logging library as Pack.dll. Tests that need another
    // library replace it with InstallLibrary.
    InstallLibrary(FAKE_PACK_LIB);
    InstallStub();
  }
  void TearDown() override {
    std::error_code ec;
    // Gives the owner full access to root before removing it, so a test that narrowed root's modes
    // cannot stop the cleanup. Errors are collected in ec and ignored.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }

  // The real stub: the build refuses anything that is not a bare stub.
  void InstallStub() {
    // std::filesystem::copy_file with default options fails when the target exists, so the old
    // stub is removed first. Tests call this again after overwriting or deleting the stub.
    fs::remove(util / "Vask.sfx");
    fs::copy_file(kDist / "Vask.sfx", util / "Vask.sfx");
  }

  void InstallLibrary(const fs::path& lib) {
    // Removed first for the same reason as the stub: copy_file refuses to overwrite an existing
    // file.
    fs::remove(util / "Pack.dll");
    fs::copy_file(lib, util / "Pack.dll");
  }

  // Runs the utility. (childrun::Run starts it under a file size limit, with
  // the disposition of SIGXFSZ it is given.)
  Result Build(const std::string& args, const std::string& env = "") {
    // Runs the utility from the project folder, through the shell. TMPDIR points its work folders
    // into tmp so WorkFoldersLeft can see them, and FAKE_PACK_DIR tells the call-logging library
    // where to write. env is pasted in unquoted, so it can carry several VAR=value words. timeout
    // 60 ends a run that hangs. stdin comes from /dev/null, and stdout and stderr go to files that
    // are read back afterwards.
    Result r;
    const std::string cmd = "cd " + Quote(proj) + " && TMPDIR=" + Quote(tmp) + " FAKE_PACK_DIR=" +
                            Quote(fake) + " " + env + " timeout 60 " + Quote(util / "build") + " " + args + " >" +
                            Quote(root / "stdout") + " 2>" + Quote(root / "stderr") + " </dev/null";
    int st = std::system(cmd.c_str());
    // A run ended by a signal, including one killed by timeout's signal, leaves code at -1.
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = ReadFile(root / "stdout");
    r.err = ReadFile(root / "stderr");
    return r;
  }

  // The calls the fake library saw, the work folder written as <W>/.
  std::vector<std::string> Calls() {
    // The work folder has a generated name under tmp. Rewriting it as <W>/ makes the logged paths
    // the same on every run. The pattern is built from tmp's path unescaped, which works because
    // mkdtemp's names are letters and digits.
    std::string log = ReadFile(fake / "calls.log");
    log = std::regex_replace(log, std::regex(tmp.string() + "/[^/]+/"), "<W>/");
    return Lines(log);
  }
  // The copy of the n-th file handed to the fake library.
  std::string Added(int n) { return ReadFile(fake / (std::to_string(n) + ".dat")); }

  // Any entry left in tmp counts, so this also fails on stray files, not just on work folders.
  bool WorkFoldersLeft() { return !fs::is_empty(tmp); }

  void WriteProject(const std::string& config, const std::string& links = "") {
    // Writes the [Config] section, then [FileLinks]. config and links must carry their own
    // trailing \r\n, because nothing is added between the sections.
    WriteFile(proj / "project.vsk", "[Config]\r\n" + config + "[FileLinks]\r\n" + links);
  }

  fs::path root, util, proj, image, tmp, fake;
};

// The exception report with its address masked.
std::string Masked(const std::string& out) {
  // The exception report gives an address as eight uppercase hex digits. Masking it lets a test
  // match the report as one fixed string.
  return std::regex_replace(out, std::regex(" at [0-9A-F]{8}\\."), " at XXXXXXXX.");
}

TEST_F(BuildTest, FullRunCallsConsoleWorkCopyAndTrailer) {
  // The utility's own Presetup folder supplies files the image lacks (ENU.lng, Extra.txt). Its
  // DEU.lng and Vask.ini lose to the image's files of the same name.
  WriteFile(util / "Presetup" / "ENU.lng", "enu");
  WriteFile(util / "Presetup" / "Extra.txt", "extra");
  WriteFile(util / "Presetup" / "DEU.lng", "util deu");
  WriteFile(util / "Presetup" / "Vask.ini", "[Config]\r\nLanguages=ITA\r\n");
  // Languages here is quoted and spaced, and a comment line comes before [Config]. The work copy
  // checked below shows the value unquoted and the comment line dropped.
  const std::string ini =
      "; installer settings\r\n"
      "[Config]\r\n"
      "Languages = \"deu,fra\"\r\n"
      "Uninstall=1\r\n"
      "\r\n"
      "[FileInfo]\r\n"
      "a.txt=1\r\n";
  WriteFile(image / "Presetup" / "Vask.ini", ini);
  WriteFile(image / "Presetup" / "DEU.lng", "deu");
  WriteFile(image / "Presetup" / "FRA.lng", "fra");
  WriteFile(image / "Presetup" / "ITA.lng", "ita");
  WriteFile(image / "Presetup" / "UnVask.exe", "uninstaller");
  WriteFile(image / "Presetup" / "Sub" / "ITA.lng", "sub ita");
  WriteFile(image / "Data" / "a.txt", "0123456789");
  WriteFile(image / "Data" / "Sub" / "b.bin", "");
  WriteFile(image / "Data" / "Sub" / "c.txt", std::string(9000, 'c'));
  WriteFile(proj / "src" / "l.txt", "link data");
  WriteFile(proj / "src" / "p.txt", "pp");
  fs::create_directories(proj / "out");
  // Two of these links are not packed. Data\a.txt names a file the image already has, and the
  // image's file wins. Other\x.txt is outside Presetup and Data.
  WriteProject("ImagePath=image\r\nExeName=out/My\r\n",
               "Data\\Link\\l.txt = \"src/l.txt\"\r\n"
               "Presetup\\p.txt=src/p.txt\r\n"
               "Data\\a.txt=src/l.txt\r\n"
               "Other\\x.txt=src/l.txt\r\n");

  // With 4096-byte blocks, c.txt (9000 bytes) gets two progress lines before "Ok". Those lines
  // show 4096 and 8192 of 9000 bytes, about 45.5% and 91.0%, rounded to 46% and 91%.
  Result r = Build("project", "FAKE_PACK_BLOCK=4096");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  // The top presetup folder is listed in byte order, then its subfolders, then the presetup links;
  // Data follows in the same order. ITA.lng from the top folder is missing because Languages names
  // only deu and fra, while Sub/ITA.lng is kept. Link sources are shown as written in the project.
  EXPECT_EQ(r.out, kBannerOut +
                       "Building presetup directory...\n"
                       "Getting files information...\n"
                       "Creating package...\n"
                       "Compressing presetup files:\n" +
                       Adding("DEU.lng") + "\n" + Adding("ENU.lng") + "\n" + Adding("Extra.txt") + "\n" +
                       Adding("FRA.lng") + "\n" + Adding("UnVask.exe") + "\n" + Adding("Vask.ini") + "\n" +
                       Adding("Sub/ITA.lng") + "\n" + Adding("src/p.txt") + "\n" +
                       "Compressing data files:\n" + Adding("a.txt") + "\n" + Adding("Sub/b.bin") + "\n" +
                       Adding("Sub/c.txt", "46%") + "\n" + Adding("Sub/c.txt", "91%") + "\n" +
                       Adding("Sub/c.txt") + "\n" + Adding("src/l.txt") + "\n" +
                       "Closing package...\n"
                       "Converting to SFX...\n"
                       "Calculating CRC...\n"
                       "Package build completed.\n");

  // Presetup files are handed over from the work folder, because some of them are merged or
  // rewritten there. Data files are handed over straight from the image, and link sources by the
  // path the project gives.
  const std::string w = "<W>/Presetup/";
  const std::string img = image.string() + "/";
  const std::vector<std::string> calls = {
      "Create " + (proj / "out" / "My").string(),
      "AddFile " + w + "DEU.lng | Presetup\\DEU.lng",
      "AddFile " + w + "ENU.lng | Presetup\\ENU.lng",
      "AddFile " + w + "Extra.txt | Presetup\\Extra.txt",
      "AddFile " + w + "FRA.lng | Presetup\\FRA.lng",
      "AddFile " + w + "UnVask.exe | Presetup\\UnVask.exe",
      "AddFile " + w + "Vask.ini | Presetup\\Vask.ini",
      "AddFile " + w + "Sub/ITA.lng | Presetup\\Sub\\ITA.lng",
      "AddFile src/p.txt | Presetup\\p.txt",
      "AddFile " + img + "Data/a.txt | Data\\a.txt",
      "AddFile " + img + "Data/Sub/b.bin | Data\\Sub\\b.bin",
      "AddFile " + img + "Data/Sub/c.txt | Data\\Sub\\c.txt",
      "AddFile src/l.txt | Data\\Link\\l.txt",
      "Close",
  };
  EXPECT_EQ(Calls(), calls);
  EXPECT_EQ(Added(1), "deu");  // the image's file wins over the utility's
  // The sixth AddFile is Vask.ini. Its work copy has [FileInfo] replaced with each packed data
  // file's size, with links last. For example, a.txt=10 comes from the ten bytes "0123456789", and
  // Link\l.txt=9 from "link data".
  const std::string workIni = Added(6);
  EXPECT_EQ(workIni,
            "[Config]\r\n"
            "Languages=deu,fra\r\n"
            "Uninstall=1\r\n"
            "\r\n"
            "[FileInfo]\r\n"
            "a.txt=10\r\n"
            "Sub\\b.bin=0\r\n"
            "Sub\\c.txt=9000\r\n"
            "Link\\l.txt=9\r\n"
            "\r\n");
  EXPECT_EQ(ReadFile(image / "Presetup" / "Vask.ini"), ini);  // the image is never changed

  // The presetup size is the sum of the eight presetup copies handed to the library, taken from
  // the copies as packed.
  uint32_t presetup = 0;
  for (int i = 1; i <= 8; ++i) presetup += static_cast<uint32_t>(Added(i).size());
  // Expected program layout: the unchanged stub, then the package (here the call-logging library's
  // text listing of stored names), then the presetup size as four little-endian bytes, then the
  // CRC-32 of everything before it.
  std::string body = ReadFile(kDist / "Vask.sfx") +
                     "FAKEPKG\nPresetup\\DEU.lng\nPresetup\\ENU.lng\nPresetup\\Extra.txt\nPresetup\\FRA.lng\n"
                     "Presetup\\UnVask.exe\nPresetup\\Vask.ini\nPresetup\\Sub\\ITA.lng\nPresetup\\p.txt\n"
                     "Data\\a.txt\nData\\Sub\\b.bin\nData\\Sub\\c.txt\nData\\Link\\l.txt\nEND\n" +
                     Le32(presetup);
  EXPECT_EQ(ReadFile(proj / "out" / "My.exe"), body + Le32(Crc(body)));
  EXPECT_NE(fs::status(proj / "out" / "My.exe").permissions() & fs::perms::owner_exec, fs::perms::none);
  // The package is written beside the program as My.1 and must be gone once it has been merged in.
  EXPECT_FALSE(fs::exists(proj / "out" / "My.1"));
  EXPECT_FALSE(WorkFoldersLeft());
}

TEST_F(BuildTest, LanguageAndUninstallerRules) {
  // One image is built for each case. kept lists the top-level presetup files expected in the
  // package, apart from Vask.ini and Sub/ITA.lng.
  struct Case {
    std::string ini;  // the image's Vask.ini; "-" for none
    std::set<std::string> kept;
    bool twoSpellings;  // the uninstaller in two spellings, every one removed
  };
  // Names in mixed case, to check that the Languages codes and the uninstaller's name are matched
  // without regard to case.
  const std::set<std::string> all = {"DEU.lng", "fra.LNG", "ITA.lng", "Enu.lng", "UnVask.exe", "Sub/ITA.lng"};
  // Only Uninstall=1 keeps UnVask.exe; 0, yes and 2 remove it. An empty or missing Languages keeps
  // only Enu.lng. Without a Vask.ini in the image, the defaults apply and the utility has none to
  // add here either.
  const std::vector<Case> cases = {
      {"[Config]\r\nLanguages=DEU,FRA\r\nUninstall=1\r\n", {"DEU.lng", "fra.LNG", "Enu.lng", "UnVask.exe"}, false},
      {"[Config]\r\nLanguages=deu, FRA\r\nUninstall=0\r\n", {"DEU.lng", "Enu.lng"}, true},
      {"[Config]\r\nLanguages=\r\nUninstall=yes\r\n", {"Enu.lng"}, true},
      {"[Config]\r\nUninstall=2\r\n", {"Enu.lng"}, true},
      {"-", {"Enu.lng"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    // The image and the log folder are rebuilt for each case, so calls.log and the numbered copies
    // belong to this case alone.
    fs::remove_all(image);
    fs::remove_all(fake);
    fs::create_directories(fake);
    for (const std::string& f : all) WriteFile(image / "Presetup" / f, f);
    if (c.twoSpellings) WriteFile(image / "Presetup" / "unvask.EXE", "unvask.EXE");
    if (c.ini != "-") WriteFile(image / "Presetup" / "Vask.ini", c.ini);
    WriteFile(image / "Data" / "d.txt", "data");
    WriteProject("ImagePath=image\r\n");
    Result r = Build("project.vsk");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::set<std::string> packed;
    int iniAdd = 0, n = 0;
    for (const std::string& call : Calls()) {
      // 21 is the length of "AddFile <W>/Presetup/" (8 + 4 + 9 characters). So name is the path
      // inside the work folder's Presetup, up to the " | ".
      if (call.rfind("AddFile <W>/Presetup/", 0) != 0) continue;
      ++n;
      std::string name = call.substr(21, call.find(" | ") - 21);
      // The position of Vask.ini among all presetup adds is recorded, because Added is numbered by
      // call, and Create does not count.
      if (name == "Vask.ini") iniAdd = n;
      else packed.insert(name);
    }
    std::set<std::string> want = c.kept;
    want.insert("Sub/ITA.lng");  // subfolders are never pruned
    EXPECT_EQ(packed, want);
    ASSERT_NE(iniAdd, 0);  // the work copy exists even when the image has none
    // The work copy gets its [FileInfo] even when the image has no Vask.ini. d.txt=4 is the size
    // of "data".
    EXPECT_NE(Added(iniAdd).find("[FileInfo]\r\nd.txt=4\r\n"), std::string::npos) << Added(iniAdd);
  }
}

TEST_F(BuildTest, ProjectAndOutputNames) {
  struct Case {
    std::string arg, exeName;
    fs::path exe;
  };
  fs::create_directories(proj / "rel");
  // The argument gets .vsk in place of any extension it has: "project.ini" opens project.vsk.
  // ExeName keeps a .exe ending in any case ("Setup.EXE"), gains ".exe" otherwise ("Setup.bin"
  // gives Setup.bin.exe), and falls back to Setup when empty or absent. Relative ExeName paths are
  // resolved from the project folder, with "rel/../rel" reduced to rel.
  const std::vector<Case> cases = {
      {"project", "ExeName=Setup.EXE\r\n", proj / "Setup.EXE"},
      {"project.ini", "ExeName=Setup.bin\r\n", proj / "Setup.bin.exe"},
      {"project.vsk", "ExeName=\r\n", proj / "Setup.exe"},
      {"./project", "", proj / "Setup.exe"},
      {"project", "ExeName=rel/../rel/Inst\r\n", proj / "rel" / "Inst.exe"},
  };
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg + " " + c.exeName);
    fs::remove_all(fake);
    fs::create_directories(fake);
    // ImagePath is absolute here, which also checks that an absolute image path is accepted.
    WriteProject("ImagePath=" + image.string() + "\r\n" + c.exeName);
    Result r = Build(c.arg);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(fs::is_regular_file(c.exe));
    fs::path pkg = c.exe;
    // The name given to Create is the program's path without its extension. Replacing the
    // extension with ".1" and then with nothing gives that. For example, Setup.bin.exe becomes
    // Setup.bin.1, then Setup.bin.
    pkg.replace_extension(".1");
    EXPECT_EQ(Calls().front(), "Create " + pkg.replace_extension("").string());
    // stem drops only the last extension, so for Setup.bin.exe this checks that Setup.bin.1 is
    // gone.
    EXPECT_FALSE(fs::exists(c.exe.parent_path() / (c.exe.stem().string() + ".1")));
    // Removed so the next case's is_regular_file check cannot pass on this case's program.
    fs::remove(c.exe);
  }
}

TEST_F(BuildTest, InputErrorsEndTheRunBeforeAnythingIsWritten) {
  struct Case {
    std::string what, args, project, error;
  };
  // Each of these ends the run with exit code 2: the banner on stdout, one error line on stderr,
  // and nothing else. An ExeName that names a folder, including "/" and a trailing slash, is
  // refused before any output is made.
  const std::vector<Case> cases = {
      {"no argument", "", "", "Error: Data file (*.vsk) was not specified!\n"},
      {"missing project", "nosuch", "", "Error: File " + (proj / "nosuch.vsk").string() + " is not found!\n"},
      {"missing image", "project", "ImagePath=noimage\r\n", "Error: Image directory is not exists!\n"},
      {"no image path", "project", "ExeName=x\r\n", "Error: Image directory is not exists!\n"},
      {"presetup is a file", "project", "ImagePath=fileimage\r\n", "Error: Presetup directory is not exists!\n"},
      {"output names the root", "project", "ImagePath=image\r\nExeName=/\r\n", "Error: Output file / names a directory!\n"},
      {"output names a folder", "project", "ImagePath=image\r\nExeName=out/\r\n",
       "Error: Output file out/ names a directory!\n"},
      {"output is a folder", "project", "ImagePath=image\r\nExeName=dir.exe\r\n",
       "Error: Output file dir.exe names a directory!\n"},
  };
  fs::create_directories(image / "Presetup");
  fs::create_directories(proj / "dir.exe");
  // fileimage has a regular file where the Presetup folder should be. This checks that Presetup
  // must be a folder, not just a name that exists.
  WriteFile(proj / "fileimage" / "Presetup", "not a folder");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removed each time so that the "no argument" and "missing project" cases run without any
    // project file.
    fs::remove(proj / "project.vsk");
    if (!c.project.empty()) WriteProject(c.project);
    Result r = Build(c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, kBannerOut);
    EXPECT_EQ(r.err, c.error);
    // No calls.log means the pack library was never called, so nothing was created.
    EXPECT_FALSE(fs::exists(fake / "calls.log"));
    EXPECT_FALSE(WorkFoldersLeft());
    EXPECT_FALSE(fs::exists(proj / "Setup.exe"));
    // Guards against ExeName=/ being taken as a file "/" with ".exe" added.
    EXPECT_FALSE(fs::exists("/.exe"));
  }
  // A missing image folder is reported, not created.
  EXPECT_FALSE(fs::exists(proj / "noimage"));
}

TEST_F(BuildTest, FailuresReportTheExceptionAndLeaveNoOutput) {
  struct Case {
    std::string what;
    // "text" first installs the call-logging library and then overwrites it with text, so the file
    // exists but cannot be loaded.
    std::string library;  // "" fake, "none", "noclose"
    std::string links, env;
    std::string message;
    bool stub;
    bool closing;  // the package had been opened
    // closing is true only when the failure comes after the package was opened. In those cases the
    // earlier Setup.exe has already been deleted, so oldKept is false.
    bool oldKept;  // the run failed before it deleted the earlier output
  };
  // Library and stub problems, dangling links and bad link names are all found before the earlier
  // output is deleted. Only a file the library refuses while packing comes after it. The two
  // "refused" cases differ in how the path is shown: an image file by its full path, a link source
  // as written in the project.
  const std::vector<Case> cases = {
      {"library missing", "none", "", "", "Exception Exception in module build at XXXXXXXX.\nCan't load pack library.\n",
       true, false, true},
      {"library lacks Close", "noclose", "", "",
       "Exception Exception in module build at XXXXXXXX.\nImportant functions was not found in the pack library.\n",
       true, false, true},
      {"library is no library", "text", "", "", "Exception Exception in module build at XXXXXXXX.\nCan't load pack library.\n",
       true, false, true},
      {"stub missing", "", "", "",
       "Exception EInOutError in module build at XXXXXXXX.\nThe stub " + util.string() + "/Vask.sfx is not found.\n",
       false, false, true},
      {"stub is a text file", "", "", "STUB=text",
       "Exception EInOutError in module build at XXXXXXXX.\nThe stub " + util.string() +
           "/Vask.sfx is not an executable program.\n",
       true, false, true},
      {"stub with bytes appended", "", "", "STUB=appended",
       "The stub " + util.string() + "/Vask.sfx is not a bare stub: 7 bytes follow its program.\n", true, false,
       true},
      {"file refused", "", "", "FAKE_PACK_REFUSE='Data\\d.txt'",
       "Exception EInOutError in module build at XXXXXXXX.\nThe pack library refused the file " + image.string() +
           "/Data/d.txt.\n",
       true, true, false},
      {"link refused", "", "Presetup\\l.txt=src/l.txt\r\n", "FAKE_PACK_REFUSE='Presetup\\l.txt'",
       "The pack library refused the file src/l.txt.\n", true, true, false},
      {"dangling link in the image", "", "", "FAKE_DANGLING=1",
       "Exception EInOutError in module build at XXXXXXXX.\nFile " + image.string() +
           "/Data/gone is a symbolic link to a file that is not found.\n",
       true, false, true},
      {"link source missing", "", "Data\\gone.txt=src/gone.txt\r\n", "",
       "Exception EInOutError in module build at XXXXXXXX.\nFile src/gone.txt of the link Data\\gone.txt is not "
       "found.\n",
       true, false, true},
      {"link to the data folder", "", "Data\\=src/l.txt\r\n", "", "The link Data\\=src/l.txt names no file.\n",
       true, false, true},
      {"link to the presetup folder", "", "presetup\\=src/l.txt\r\n", "", "names no file.\n", true, false, true},
      {"link to a subfolder", "", "Data\\Sub\\=src/l.txt\r\n", "", "names no file.\n", true, false, true},
      // The stub would refuse such a program: the build refuses the link.
      {"link climbs out", "", "Data\\..\\..\\x=src/l.txt\r\n", "",
       "Exception Exception in module build at XXXXXXXX.\nThe link Data\\..\\..\\x=src/l.txt climbs out of its "
       "folder.\n",
       true, false, true},
      {"link climbs out with slashes", "", "Presetup\\a/../../x=src/l.txt\r\n", "", "climbs out of its folder.\n",
       true, false, true},
  };
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  WriteFile(image / "Data" / "d.txt", "data");
  WriteFile(proj / "src" / "l.txt", "link");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(fake);
    fs::create_directories(fake);
    if (c.library == "none") fs::remove(util / "Pack.dll");
    else InstallLibrary(c.library == "noclose" ? FAKE_PACK_NOCLOSE_LIB : FAKE_PACK_LIB);
    if (c.library == "text") WriteFile(util / "Pack.dll", "not a library\n");
    if (!c.stub) fs::remove(util / "Vask.sfx");
    else InstallStub();
    // STUB= values are read only by this loop. The build also receives them in its environment,
    // where nothing uses them.
    if (c.env == "STUB=text") WriteFile(util / "Vask.sfx", "#!/bin/sh\necho not a stub\n");
    if (c.env == "STUB=appended") std::ofstream(util / "Vask.sfx", std::ios::app | std::ios::binary) << "package";
    // An earlier program is planted on every case to show whether the run deleted it.
    WriteFile(proj / "Setup.exe", "old program");
    WriteProject("ImagePath=image\r\n", c.links);
    // The dangling link is removed on every case, so it affects only the case that plants it.
    fs::remove(image / "Data" / "gone");
    if (c.env == "FAKE_DANGLING=1") fs::create_symlink("nowhere", image / "Data" / "gone");
    Result r = Build("project", c.env);
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    std::string out = Masked(r.out);
    // The report must still follow the banner on stdout; exit code 1 marks these as failures
    // during the run, not input errors.
    EXPECT_EQ(out.substr(0, kBannerOut.size()), kBannerOut);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(out.find("Package build completed."), std::string::npos);
    // "Closing package..." is printed only when the failure came after the package was opened,
    // even though the run fails.
    EXPECT_EQ(out.find("Closing package...") != std::string::npos, c.closing) << out;
    EXPECT_FALSE(fs::exists(proj / "Setup.1"));
    if (c.oldKept) EXPECT_EQ(ReadFile(proj / "Setup.exe"), "old program");
    else EXPECT_FALSE(fs::exists(proj / "Setup.exe"));
    EXPECT_FALSE(WorkFoldersLeft());
  }
}

TEST_F(BuildTest, MissingOutputFolderIsAnException) {
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  WriteProject("ImagePath=image\r\nExeName=no/such/Setup\r\n");
  Result r = Build("project");
  EXPECT_EQ(r.code, 1);
  // The missing folder is named with a trailing slash and is not created.
  EXPECT_EQ(Masked(r.out), kBannerOut + "Exception EInOutError in module build at XXXXXXXX.\nOutput directory " +
                               (proj / "no" / "such").string() + "/ is not exists.\n");
  EXPECT_FALSE(fs::exists(proj / "no"));
  EXPECT_FALSE(WorkFoldersLeft());

  // Root ignores the folder's missing write bit, so the unwritable-folder half runs only for other
  // users.
  if (geteuid() != 0) {  // the superuser writes anywhere
    fs::create_directories(proj / "locked");
    // Read and search only: the build can reach the folder but not create the program or package
    // there.
    fs::permissions(proj / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    WriteProject("ImagePath=image\r\nExeName=locked/Setup\r\n");
    r = Build("project");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("cannot be written."), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(proj / "locked"));
  }
}

TEST_F(BuildTest, ADataFileOfTwoGibibytesEndsTheRunWithItsName) {
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  WriteFile(image / "Data" / "small.txt", "s");
  WriteFile(image / "Data" / "big.bin", "");
  // 0x80000000 bytes is exactly 2 GiB, the first size the build refuses. resize_file extends the
  // file without writing any data.
  fs::resize_file(image / "Data" / "big.bin", 0x80000000ull);  // sparse: takes no space
  WriteFile(proj / "Setup.exe", "old program");
  WriteProject("ImagePath=image\r\n");
  Result r = Build("project");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(Masked(r.out).find("Exception EInOutError in module build at XXXXXXXX.\nFile " +
                               (image / "Data" / "big.bin").string() + " is too large"),
            std::string::npos)
      << r.out;
  // Masking hides the address, so this checks it separately: the report must carry a real address
  // and not zero.
  EXPECT_EQ(r.out.find(" at 00000000."), std::string::npos) << r.out;  // where the unit raised it
  EXPECT_EQ(ReadFile(proj / "Setup.exe"), "old program");  // refused before the old output goes
  EXPECT_FALSE(fs::exists(proj / "Setup.1"));
  EXPECT_FALSE(WorkFoldersLeft());
}

TEST_F(BuildTest, AFailedWriteToStandardOutputEndsTheRun) {
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  WriteProject("ImagePath=image\r\n");
  // Built without Build so stdout can be /dev/full, where every write fails with ENOSPC. stderr is
  // the only channel left for the report.
  const std::string cmd = "cd " + Quote(proj) + " && TMPDIR=" + Quote(tmp) + " FAKE_PACK_DIR=" + Quote(fake) + " " +
                          Quote(util / "build") + " project >/dev/full 2>" + Quote(root / "stderr");
  int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 1);
  // The report that standard output could not take is on standard error.
  EXPECT_EQ(Masked(ReadFile(root / "stderr")),
            "Exception EInOutError in module build at XXXXXXXX.\nCannot write to standard output.\n");
  EXPECT_FALSE(fs::exists(proj / "Setup.exe"));
  EXPECT_FALSE(WorkFoldersLeft());
}

TEST_F(BuildTest, APipeWithoutAReaderIsAFailedWriteNotASignal) {
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  WriteProject("ImagePath=image\r\n");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The read end is closed before the fork, so the pipe has no reader in either process. The
  // child's writes then raise SIGPIPE, or fail with EPIPE if SIGPIPE is handled.
  close(fds[0]);  // nobody will ever read
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(proj.c_str()) != 0) _exit(126);
    setenv("TMPDIR", tmp.c_str(), 1);
    setenv("FAKE_PACK_DIR", fake.c_str(), 1);
    dup2(fds[1], STDOUT_FILENO);
    // SIGPIPE is reset to its default in the child, so the build cannot rely on a disposition
    // inherited from the test runner.
    signal(SIGPIPE, SIG_DFL);
    execl((util / "build").c_str(), "build", "project", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent closes its write end, so the child holds the only one.
  close(fds[1]);
  int st = 0;
  waitpid(pid, &st, 0);
  // Exiting normally with code 1 shows the build turned the SIGPIPE into a failed write. Had it
  // died by the signal, the assertion would name the signal.
  ASSERT_TRUE(WIFEXITED(st)) << "ended by signal " << (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
  EXPECT_EQ(WEXITSTATUS(st), 1);
  EXPECT_FALSE(fs::exists(proj / "Setup.exe"));
  EXPECT_FALSE(WorkFoldersLeft());
}

TEST_F(BuildTest, OutputInsideTheImageIsNeverPackedIntoItself) {
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  WriteFile(image / "Data" / "d.txt", "data");
  WriteFile(image / "Data" / "Setup.exe", "an earlier program");
  WriteFile(image / "Data" / "Setup.1", "an earlier package");
  // The output is written into the image's own Data folder, next to an earlier program and package
  // of the same names.
  WriteProject("ImagePath=image\r\nExeName=image/Data/Setup\r\n");
  Result r = Build("project");
  ASSERT_EQ(r.code, 0) << r.out;
  // None of the output's files may be handed to the library, whether under the image's name or the
  // stored name.
  for (const std::string& call : Calls()) EXPECT_EQ(call.find("Setup."), std::string::npos) << call;
  EXPECT_TRUE(fs::is_regular_file(image / "Data" / "Setup.exe"));
  // The earlier package inside the image is removed, as for any output.
  EXPECT_FALSE(fs::exists(image / "Data" / "Setup.1"));
  // The first add is the Vask.ini work copy. A Setup entry in its [FileInfo] would mean the output
  // was counted as data.
  EXPECT_EQ(Added(1).find("Setup"), std::string::npos) << Added(1);  // no [FileInfo] entry either
  // The same output program named through another path.
  fs::create_symlink(image / "Data", proj / "alias");
  WriteProject("ImagePath=image\r\nExeName=alias/Setup\r\n");
  fs::remove_all(fake);
  fs::create_directories(fake);
  r = Build("project");
  ASSERT_EQ(r.code, 0) << r.out;
  for (const std::string& call : Calls()) EXPECT_EQ(call.find("Setup."), std::string::npos) << call;
}

TEST_F(BuildTest, ReadOnlyInstallerIniIsCopiedWritable) {
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\nUninstall=1\r\n");
  // 0440 leaves no write bit for anyone. The work copy must still be writable so that [FileInfo]
  // can be added.
  fs::permissions(image / "Presetup" / "Vask.ini", fs::perms::owner_read | fs::perms::group_read);
  WriteFile(image / "Data" / "d.txt", "data");
  WriteProject("ImagePath=image\r\n");
  Result r = Build("project");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  // The empty-valued [Config] lines are kept, followed by a blank line before the [FileInfo]
  // section the build adds.
  EXPECT_EQ(Added(1), "[Config]\r\nUninstall=1\r\n\r\n[FileInfo]\r\nd.txt=4\r\n\r\n");
  // 1.mode is the mode the call-logging library recorded for its first file. 0200 is the owner's
  // write bit.
  EXPECT_EQ(std::stoi(ReadFile(fake / "1.mode")) & 0200, 0200);  // the packed work copy is writable
}

TEST_F(BuildTest, OnATerminalTheTitleIsSetAndEachFileKeepsOneLine) {
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  WriteFile(image / "Data" / "c.txt", std::string(9000, 'c'));
  WriteProject("ImagePath=image\r\n");
  int master = -1;
  // forkpty makes the child's stdin, stdout and stderr a terminal, so the build takes its terminal
  // path. The terminal turns each \n into \r\n, which the expected strings below include.
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(proj.c_str()) != 0) _exit(126);
    setenv("TMPDIR", tmp.c_str(), 1);
    setenv("FAKE_PACK_DIR", fake.c_str(), 1);
    setenv("FAKE_PACK_BLOCK", "4096", 1);
    execl((util / "build").c_str(), "build", "project", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string out;
  char buf[4096];
  // read returns 0 or an error once the child has ended and closed its side of the terminal. That
  // ends the loop.
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  close(master);
  int st = 0;
  waitpid(pid, &st, 0);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0) << out;
  // The run starts with an escape sequence that sets the terminal's title, in place of the
  // banner's blank first line.
  EXPECT_EQ(out.rfind("\033]0;Vaskel Installer 1.61 build utility\007\r\n", 0), 0u) << out;
  // Moves the cursor up one line and back to its first column. Each progress line for the same
  // file overwrites the one before it.
  const std::string up = "\033[A\r";
  EXPECT_NE(out.find(Adding("c.txt", "46%") + "\r\n" + up + Adding("c.txt", "91%") + "\r\n" + up + Adding("c.txt") +
                     "\r\n"),
            std::string::npos)
      << out;
  // Going back up happens only between lines for one file. A new file must never overwrite the
  // previous file's final line.
  EXPECT_EQ(out.find(up + "  Adding Vask.ini"), std::string::npos);  // a new file starts a new line
}

TEST_F(BuildTest, ImagesWithoutPresetupOrDataAndLinksBesideTheUtilityFiles) {
  WriteFile(util / "Presetup" / "ENU.lng", "enu");
  WriteFile(util / "Presetup" / "Vask.ini", "[Config]\r\nUninstall=1\r\n");
  WriteFile(util / "Presetup" / "Both.txt", "utility's own");
  pe_fixture::PeOptions o;
  // Version fields: 0x00010000 gives 1 and 0, and 0x00000003 gives 0 and 3. That is why the
  // [FileInfo] entry below ends in 1.0.0.3.
  o.fileMS = 0x00010000;
  o.fileLS = 0x00000003;
  const std::string dll = pe_fixture::MakePe(o);
  WriteFile(proj / "src" / "File.dll", dll);
  WriteFile(proj / "src" / "both.txt", "linked");
  fs::create_directories(image);  // neither Presetup nor Data
  // Presetup\Both.txt names a file only the utility's Presetup has; the image has no Presetup
  // folder of its own.
  WriteProject("ImagePath=image\r\n",
               "Presetup\\Both.txt=src/both.txt\r\n"
               "Data\\Sub\\File.dll=src/File.dll\r\n");
  Result r = Build("project");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  // The build creates the image's missing Presetup folder, empty, but not a missing Data folder.
  EXPECT_TRUE(fs::is_directory(image / "Presetup"));  // made for the run, left empty
  EXPECT_TRUE(fs::is_empty(image / "Presetup"));
  EXPECT_FALSE(fs::exists(image / "Data"));
  // The presetup part comes from the utility's folder alone; a link to a
  // name that only the utility has is kept, so both go under that name.
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "Create " + (proj / "Setup").string(),
                         "AddFile <W>/Presetup/Both.txt | Presetup\\Both.txt",
                         "AddFile <W>/Presetup/ENU.lng | Presetup\\ENU.lng",
                         "AddFile <W>/Presetup/Vask.ini | Presetup\\Vask.ini",
                         "AddFile src/both.txt | Presetup\\Both.txt",
                         "AddFile src/File.dll | Data\\Sub\\File.dll",
                         "Close",
                     }));
  // The first add is the utility's own Both.txt, and the fourth is the link's source, both stored
  // under the same name.
  EXPECT_EQ(Added(1), "utility's own");
  EXPECT_EQ(Added(4), "linked");
  // The data link is recorded with its size and file version.
  EXPECT_EQ(Added(3), "[Config]\r\nUninstall=1\r\n\r\n[FileInfo]\r\nSub\\File.dll=" + std::to_string(dll.size()) +
                          ",1.0.0.3\r\n\r\n");
  EXPECT_EQ(ReadFile(util / "Presetup" / "Vask.ini"), "[Config]\r\nUninstall=1\r\n");  // never changed
}

TEST_F(BuildTest, WildcardCharactersInDataNamesAreOrdinaryCharacters) {
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  WriteFile(image / "Data" / "x!", "1");
  WriteFile(image / "Data" / "x*", "1234567");
  WriteFile(image / "Data" / "q?", "123");
  WriteProject("ImagePath=image\r\n");
  Result r = Build("project");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  // [FileInfo] is in byte order: q before x, and '!' (0x21) before '*' (0x2A). The names are not
  // treated as patterns.
  EXPECT_EQ(Added(1), "[FileInfo]\r\nq?=3\r\nx!=1\r\nx*=7\r\n\r\n");
}

TEST_F(BuildTest, AFolderLinkThatLoopsIsWalkedOnce) {
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  WriteFile(image / "Presetup" / "Sub" / "s.txt", "s");
  // Sub/self points at Sub itself, and Data/again points back at Data, so walking either link
  // without a check would loop.
  fs::create_symlink(".", image / "Presetup" / "Sub" / "self");
  WriteFile(image / "Data" / "a.txt", "a");
  fs::create_symlink("../Data", image / "Data" / "again");
  WriteProject("ImagePath=image\r\n");
  Result r = Build("project");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  std::vector<std::string> stored;
  for (const std::string& call : Calls())
    if (call.rfind("AddFile ", 0) == 0) stored.push_back(call.substr(call.find(" | ") + 3));
  // Neither looping link adds a stored name. Each file is packed once, under its real path.
  EXPECT_EQ(stored, (std::vector<std::string>{"Presetup\\Vask.ini", "Presetup\\Sub\\s.txt", "Data\\a.txt"}));
  // [FileInfo] has only a.txt, so nothing was listed through the again link.
  EXPECT_EQ(Added(1), "[FileInfo]\r\na.txt=1\r\n\r\n");
  EXPECT_FALSE(WorkFoldersLeft());
}

TEST_F(BuildTest, OddEntriesOfTheImageEndTheRunBeforeTheOutputGoes) {
  struct Case {
    std::string what;
    std::function<void()> plant;
    std::string links;
    std::string message;
    // false for the unreadable-folder cases, because root can read any folder and those cases
    // would not fail.
    bool asRootToo;  // the superuser reads every folder
  };
  // mkfifo needs the parent folder to exist, and WriteFile is not used for this entry.
  auto fifo = [](const fs::path& p) {
    fs::create_directories(p.parent_path());
    ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
  };
  auto socketAt = [](const fs::path& p) {
    fs::create_directories(p.parent_path());
    // bind makes the socket file, which stays after the descriptor is closed. The build only sees
    // a socket entry that no one listens on.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", p.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
  };
  auto locked = [](const fs::path& p) {
    WriteFile(p / "hidden.txt", "h");
    // No bits at all: the folder's name is visible, but its entries cannot be read by anyone
    // except root.
    fs::permissions(p, fs::perms::none);
  };
  // Every case is found while the image is listed, before "Creating package...", so the old
  // program stays. Names the installer cannot tell apart are refused: a name holding "\", names
  // differing only in case, and names of the form .vask-*.tmp or .vask-*.run. The same goes for a
  // name used as both a file and a folder. Control bytes in a refused name are shown as \x
  // escapes.
  const std::vector<Case> cases = {
      {"named pipe in Data", [&] { fifo(image / "Data" / "Sub" / "pipe"); }, "",
       "File " + (image / "Data" / "Sub" / "pipe").string() + " is a named pipe, not a regular file.", true},
      {"named pipe in Presetup", [&] { fifo(image / "Presetup" / "pipe.lng"); }, "",
       "File " + (image / "Presetup" / "pipe.lng").string() + " is a named pipe, not a regular file.", true},
      {"named pipe as a link's source", [&] { fifo(proj / "src" / "pipe"); }, "Data\\p.txt=src/pipe\r\n",
       "File src/pipe is a named pipe, not a regular file.", true},
      {"socket in Data", [&] { socketAt(image / "Data" / "sock"); }, "",
       "File " + (image / "Data" / "sock").string() + " is a socket, not a regular file.", true},
      {"dangling link in Presetup",
       [&] {
         fs::create_directories(image / "Presetup");
         fs::create_symlink("nowhere.txt", image / "Presetup" / "gone.txt");
       },
       "", "File " + (image / "Presetup" / "gone.txt").string() + " is a symbolic link to a file that is not found.",
       true},
      {"a loop of symbolic links",
       [&] {
         fs::create_directories(image / "Data");
         fs::create_symlink("loop2", image / "Data" / "loop1");
         fs::create_symlink("loop1", image / "Data" / "loop2");
       },
       "", "File " + (image / "Data" / "loop1").string() + " is a loop of symbolic links.", true},
      {"control bytes in a refused name", [&] { fifo(image / "Data" / "p\033[2J\a"); }, "",
       "File " + (image / "Data").string() + "/p\\x1B[2J\\x07 is a named pipe, not a regular file.", true},
      {"unreadable folder in Data", [&] { locked(image / "Data" / "Locked"); }, "",
       "Cannot read folder " + (image / "Data" / "Locked").string() + "/: Permission denied.", false},
      {"unreadable folder in Presetup", [&] { locked(image / "Presetup" / "Locked"); }, "",
       "Cannot read folder " + (image / "Presetup" / "Locked").string() + "/: Permission denied.", false},
      {"Data in two spellings", [&] { WriteFile(image / "data" / "x.txt", "x"); }, "",
       "The image directory " + image.string() + "/ holds both Data and data: only one folder Data may be there.",
       true},
      {"Presetup in two spellings", [&] { WriteFile(image / "PRESETUP" / "x.txt", "x"); }, "",
       "The image directory " + image.string() + "/ holds both PRESETUP and Presetup", true},
      {"a link's file where the image has a folder", [&] { WriteFile(image / "Data" / "Sub" / "in.txt", "in"); },
       "Data\\Sub=src/l.txt\r\n",
       "File src/l.txt cannot be packed as Data\\Sub: the package holds that name both as a file and as a folder.",
       true},
      {"a name holding a backslash beside the folder it names",
       [&] {
         WriteFile(image / "Data" / "a\\b.txt", "one");
         WriteFile(image / "Data" / "a" / "b.txt", "other");
       },
       "", "File " + (image / "Data").string() + "/a\\b.txt cannot be packed: its name holds \"\\\", which the installer "
               "takes for a folder separator.",
       true},
      {"a name holding a backslash alone", [&] { WriteFile(image / "Data" / "x\\y", "x"); }, "",
       "File " + (image / "Data").string() + "/x\\y cannot be packed: its name holds", true},
      {"a folder name holding a backslash", [&] { WriteFile(image / "Data" / "Sub" / "a\\b" / "c.txt", "c"); }, "",
       "Folder " + (image / "Data" / "Sub").string() + "/a\\b cannot be packed: its name holds", true},
      {"a presetup name holding a backslash", [&] { WriteFile(image / "Presetup" / "x\\y.lng", "x"); }, "",
       "File " + (image / "Presetup").string() + "/x\\y.lng cannot be packed", true},
      {"files that differ only in case",
       [&] {
         WriteFile(image / "Data" / "A.txt", "upper");
         WriteFile(image / "Data" / "a.txt", "lower");
       },
       "", "The files to pack hold both Data\\A.txt and Data\\a.txt: names that differ only in case are one name to the "
           "installer.",
       true},
      {"folders that differ only in case",
       [&] {
         WriteFile(image / "Data" / "Sub" / "x", "upper");
         WriteFile(image / "Data" / "sub" / "x", "lower");
       },
       "", "The files to pack hold both Data\\Sub and Data\\sub: names that differ", true},
      {"folders that differ only in case, other files",
       [&] {
         WriteFile(image / "Data" / "Deep" / "Sub" / "x", "x");
         WriteFile(image / "Data" / "Deep" / "SUB" / "y", "y");
       },
       "", "The files to pack hold both Data\\Deep\\SUB and Data\\Deep\\Sub: names", true},
      {"a data file named as the installer's copies",
       [&] { WriteFile(image / "Data" / "Sub" / ".vask-0123456789abcdef-00000000.tmp", "x"); }, "",
       "File " + (image / "Data" / "Sub").string() + "/.vask-0123456789abcdef-00000000.tmp cannot be packed as "
           "Data\\Sub\\.vask-0123456789abcdef-00000000.tmp: \".vask-0123456789abcdef-00000000.tmp\" is a name the "
           "installer keeps for its own temporary files (.vask-*.tmp, .vask-*.run).",
       true},
      {"a folder named as the installer's marks", [&] { WriteFile(image / "Data" / ".vask-x.run" / "y.txt", "y"); },
       "", "File " + (image / "Data" / ".vask-x.run" / "y.txt").string() +
               " cannot be packed as Data\\.vask-x.run\\y.txt: \".vask-x.run\" is a name the installer keeps", true},
      {"a link stored under such a name", [] {}, "Presetup\\.vask-1.tmp=src/l.txt\r\n",
       "File src/l.txt cannot be packed as Presetup\\.vask-1.tmp: \".vask-1.tmp\" is a name the installer keeps", true},
      {"presetup files that differ only in case",
       [&] {
         WriteFile(image / "Presetup" / "Setup.ini", "1");
         WriteFile(image / "Presetup" / "setup.INI", "2");
       },
       "", "The files to pack hold both Presetup\\Setup.ini and Presetup\\setup.INI: names", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.asRootToo && geteuid() == 0) continue;
    std::error_code ec;
    if (fs::exists(image)) {
      // Earlier cases may have left unreadable folders. Their modes are restored so remove_all can
      // clear the image. Links are skipped so that nothing outside the image is changed.
      for (const auto& e : fs::recursive_directory_iterator(image, fs::directory_options::skip_permission_denied))
        if (!e.is_symlink(ec) && e.is_directory(ec)) fs::permissions(e.path(), fs::perms::owner_all, ec);
      // The iterator cannot enter a folder with no bits, so the two Locked folders are opened
      // explicitly as well.
      fs::permissions(image / "Data" / "Locked", fs::perms::owner_all, ec);
      fs::permissions(image / "Presetup" / "Locked", fs::perms::owner_all, ec);
    }
    fs::remove_all(image);
    fs::remove_all(fake);
    fs::create_directories(fake);
    WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
    WriteFile(image / "Data" / "d.txt", "data");
    WriteFile(proj / "src" / "l.txt", "link");
    c.plant();
    WriteFile(proj / "Setup.exe", "old program");
    WriteProject("ImagePath=image\r\n", c.links);
    Result r = Build("project");
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    // Only the text after the masked address is matched. Cases use exception classes that differ
    // in their first words.
    EXPECT_NE(Masked(r.out).find(" in module build at XXXXXXXX.\n" + c.message), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Package build completed."), std::string::npos);
    EXPECT_EQ(r.out.find("Creating package..."), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(proj / "Setup.exe"), "old program");  // refused before the old output goes
    EXPECT_FALSE(fs::exists(proj / "Setup.1"));
    EXPECT_FALSE(WorkFoldersLeft());
  }
  // The last case's Locked folder may still be closed. It is opened so that TearDown can remove
  // the tree.
  std::error_code ec;
  fs::permissions(image / "Data" / "Locked", fs::perms::owner_all, ec);
  fs::permissions(image / "Presetup" / "Locked", fs::perms::owner_all, ec);
}

TEST_F(BuildTest, ImageFoldersAndLinksAreFoundWithoutRegardToCase) {
  WriteFile(image / "presetup" / "Vask.ini", "[Config]\r\nUninstall=1\r\n");
  WriteFile(image / "presetup" / "Sub" / "s.txt", "s");
  WriteFile(image / "data" / "a.txt", "alpha");
  WriteFile(image / "data" / "Sub" / "b.txt", "image b");
  WriteFile(proj / "src" / "b.txt", "linked b");
  WriteFile(proj / "src" / "p.txt", "pp");
  WriteFile(proj / "src" / "x.txt", "xx");
  WriteFile(proj / "src" / "s.txt", "linked s");
  // Image folders spelled presetup and data are still found. Links in other spellings are merged
  // into the existing folder, or lose to the existing file.
  WriteProject("ImagePath=image\r\n",
               "DATA\\SUB\\B.TXT=src/b.txt\r\n"  // the image's own file wins
               "PRESETUP\\p.txt=src/p.txt\r\n"
               "data\\Link\\x.txt=src/x.txt\r\n"
               // Links go into the folder, or replace the file, of the name
               // they give in another case.
               "Data\\sub\\c.txt=src/x.txt\r\n"
               "Presetup\\SUB\\new.txt=src/s.txt\r\n");
  Result r = Build("project");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  // Stored names use Presetup and Data whatever the spelling on disk or in the link, and
  // subfolders take the image's spelling: SUB becomes Sub.
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "Create " + (proj / "Setup").string(),
                         "AddFile <W>/Presetup/Vask.ini | Presetup\\Vask.ini",
                         "AddFile <W>/Presetup/Sub/s.txt | Presetup\\Sub\\s.txt",
                         "AddFile src/p.txt | Presetup\\p.txt",
                         "AddFile src/s.txt | Presetup\\Sub\\new.txt",
                         "AddFile " + image.string() + "/data/a.txt | Data\\a.txt",
                         "AddFile " + image.string() + "/data/Sub/b.txt | Data\\Sub\\b.txt",
                         "AddFile src/x.txt | Data\\Link\\x.txt",
                         "AddFile src/x.txt | Data\\Sub\\c.txt",
                         "Close",
                     }));
  // The link entry in [FileInfo] keeps the link's own spelling, sub\c.txt, although its stored
  // name is Data\Sub\c.txt.
  EXPECT_EQ(Added(1),
            "[Config]\r\nUninstall=1\r\n\r\n[FileInfo]\r\na.txt=5\r\nSub\\b.txt=7\r\nLink\\x.txt=2\r\nsub\\c.txt=2\r\n\r\n");
  // With a presetup folder present, the build does not create a second, empty Presetup.
  EXPECT_FALSE(fs::exists(image / "Presetup"));  // no empty Presetup beside presetup
  EXPECT_NE(r.out.find(Adding("a.txt")), std::string::npos) << r.out;
}

TEST_F(BuildTest, AStubWithoutWriteBitsGivesAWritableExecutableProgram) {
  // Run as the superuser this still checks the final mode; as any other
  // user it also checks that the copy of a 0555 stub can be written to.
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  WriteFile(image / "Data" / "d.txt", "data");
  // With 0555, the build must open its copy of the stub for writing even though the stub has no
  // write bits.
  fs::permissions(util / "Vask.sfx", fs::perms(0555));
  WriteProject("ImagePath=image\r\n");
  Result r = Build("project");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  // The program takes the stub's mode plus the owner's write bit: 0555 | 0200 gives 0755, while
  // 0700 stays 0700.
  EXPECT_EQ(fs::status(proj / "Setup.exe").permissions(), fs::perms(0755));
  fs::permissions(util / "Vask.sfx", fs::perms(0700));
  r = Build("project");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(fs::status(proj / "Setup.exe").permissions(), fs::perms(0700));
}

TEST_F(BuildTest, AStubThatCannotReadThePackagesOfThisBuildIsRefusedBeforeAnythingIsWritten) {
  // The stub names the package formats it reads in a note; a stub of
  // another release (one that reads only earlier formats, or one that names
  // none at all) is refused with one line naming it, before the pack
  // library is loaded or anything is written: the earlier program stays.
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  WriteFile(image / "Data" / "a.txt", "a");
  WriteProject("ImagePath=image\r\n");
  const std::string stub = ReadFile(kDist / "Vask.sfx");
  // Each replacement note below keeps these 23 bytes (4 + 4 + 14 + 1), so the stub's size and
  // every offset inside it stay the same.
  const std::string note = std::string("Vask\0\0\0\0VPK2 VPK3 VPK4\0", 23);
  ASSERT_NE(stub.find(note), std::string::npos);
  struct Case {
    std::string what, note, message;
  };
  const std::string shown = (util / "Vask.sfx").string();
  const std::vector<Case> cases = {
      {"a stub of the previous format", std::string("Vask\0\0\0\0VPK2 VPK3\0\0\0\0\0\0", 23),
       "Error: The stub " + shown +
           " reads the package formats VPK2 VPK3, not VPK4 that this build writes: put the Vask.sfx of this "
           "release beside build\n"},
      {"a stub of a later format alone", std::string("Vask\0\0\0\0VPK5\0\0\0\0\0\0\0\0\0\0\0", 23),
       "Error: The stub " + shown +
           " reads the package formats VPK5, not VPK4 that this build writes: put the Vask.sfx of this release "
           "beside build\n"},
      {"a stub that names no format", std::string("Xask\0\0\0\0VPK2 VPK3 VPK4\0", 23),
       "Error: The stub " + shown +
           " does not say which package formats it reads (a stub of an earlier release): it cannot install the "
           "packages of this build (format VPK4); put the Vask.sfx of this release beside build\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string other = stub;
    other.replace(other.find(note), note.size(), c.note);
    fs::remove(util / "Vask.sfx");
    WriteFile(util / "Vask.sfx", other);
    // WriteFile creates a non-executable file, and the executable bits are restored so that only
    // the note differs.
    fs::permissions(util / "Vask.sfx", fs::perms(0755));
    WriteFile(proj / "Setup.exe", "the earlier program");
    fs::remove(fake / "calls.log");
    const Result r = Build("project");
    // Exit code 1 with a one-line error on stderr and only the banner on stdout, unlike the exit
    // code 2 of input errors.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, kBannerOut);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(ReadFile(proj / "Setup.exe"), "the earlier program");
    EXPECT_FALSE(fs::exists(proj / "Setup.1"));
    EXPECT_FALSE(fs::exists(fake / "calls.log"));
    EXPECT_FALSE(WorkFoldersLeft());
  }
  // Puts the shipped stub back and checks that the same project now builds, so the failures above
  // come from the notes alone.
  InstallStub();
  EXPECT_EQ(Build("project").code, 0);
}

TEST_F(BuildTest, EverySignalThatWouldEndTheBuildCleansUpAndIsNamed) {
  // Each signal that ends a process by default and can be caught, sent while
  // the library packs Data\a.txt: the build closes the package, removes the
  // partial package and its work folder, says which signal stopped it (and
  // nothing else: a stop is no exception), and then ends by that signal.
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  WriteFile(image / "Data" / "a.txt", "a");
  WriteFile(image / "Data" / "b.txt", "b");
  WriteProject("ImagePath=image\r\n");
  for (const auto& [sig, name] : childrun::StopSignals()) {
    SCOPED_TRACE(name);
    fs::remove_all(fake);
    fs::create_directories(fake);
    WriteFile(proj / "Setup.exe", "old program");
    // FAKE_PACK_SIGNAL tells the call-logging library to raise the signal when it is handed
    // Data\a.txt, after the presetup files have been added.
    const childrun::Outcome r = childrun::Run({{(util / "build").string(), "project"},
                                               proj,
                                               {"TMPDIR=" + tmp.string(), "FAKE_PACK_DIR=" + fake.string(),
                                                "FAKE_PACK_SIGNAL=" + std::to_string(sig),
                                                "FAKE_PACK_SIGNAL_AT=Data\\a.txt"}});
    EXPECT_EQ(r.signal, sig) << r.out;
    EXPECT_NE(r.out.find("  Adding Vask.ini"), std::string::npos) << r.out;
    const std::string end = "Closing package...\nThe build was stopped by " + name + ".\n";
    // The stop must be the last thing printed, right after the package is closed. std::min keeps
    // substr in range when the output is shorter than the expected end.
    EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), end.size())), end) << r.out;
    EXPECT_EQ(r.out.find("Exception"), std::string::npos) << r.out;
    // The earlier program is deleted before packing starts, so a stopped run leaves none.
    EXPECT_FALSE(fs::exists(proj / "Setup.exe"));
    EXPECT_FALSE(fs::exists(proj / "Setup.1"));
    EXPECT_FALSE(WorkFoldersLeft());
  }
}

TEST_F(BuildTest, ASignalFromTheProgramsFirstMomentsIsNamed) {
  // A signal that comes as the program starts, before its own start-up
  // (the C++ run time's, its main) has run: a library loaded with it raises
  // it as the system loads it. The build is stopped and says so, as at any
  // later moment, and ends by the signal.
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  WriteFile(image / "Data" / "a.txt", "a");
  WriteProject("ImagePath=image\r\n");
  for (const auto& [sig, name] : childrun::StopSignals()) {
    // The test cannot send these two from outside at start-up, because the process raises them
    // itself on a failed write.
    if (sig == SIGPIPE || sig == SIGXFSZ) continue;  // raised by the process itself: its own failed write
    SCOPED_TRACE(name);
    const childrun::Outcome r = childrun::Run(
        {{(util / "build").string(), "project"},
         proj,
         {"TMPDIR=" + tmp.string(), "FAKE_PACK_DIR=" + fake.string(), std::string("LD_PRELOAD=") + PAUSE_AT_LIB,
          "RAISE_AT_START=" + std::to_string(sig)}});
    EXPECT_EQ(r.signal, sig) << r.out;
    EXPECT_NE(r.out.find("The build was stopped by " + name + ".\n"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(proj / "Setup.exe"));
    EXPECT_FALSE(WorkFoldersLeft());
  }
}

TEST_F(BuildTest, ASignalWhileTheBuildWaitsToWriteToAPipeIsReportedAsTheStop) {
  // Standard output is a pipe that the reader leaves full: the build waits
  // in a write when the signal comes, and the stop is its reason, never the
  // write that the signal cut short.
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  // 2000 data files give enough progress lines to fill the pipe while the build is still packing.
  for (int i = 0; i < 2000; ++i) WriteFile(image / "Data" / ("file " + std::to_string(i) + ".txt"), "x");
  WriteProject("ImagePath=image\r\n");
  // SIGPIPE sent by another program is a stop like the others; the one a
  // write into a pipe without reader gives is a failed write.
  const std::vector<std::pair<int, std::string>> signals = {
      {SIGINT, "SIGINT"}, {SIGQUIT, "SIGQUIT"}, {SIGALRM, "SIGALRM"}, {SIGPIPE, "SIGPIPE"}};
  for (const auto& [sig, name] : signals) {
    SCOPED_TRACE(name);
    fs::remove_all(fake);
    fs::create_directories(fake);
    WriteFile(proj / "Setup.exe", "old program");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    childrun::Child child;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (chdir(proj.c_str()) != 0) _exit(126);
      setenv("TMPDIR", tmp.c_str(), 1);
      setenv("FAKE_PACK_DIR", fake.c_str(), 1);
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      // The signal's disposition is reset to default in the child, so the build does not depend on
      // what the test runner inherited.
      signal(sig, SIG_DFL);
      // No core file, so the default action of SIGQUIT only ends the process.
      const struct rlimit noCore = {0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      execl((util / "build").c_str(), "build", "project", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Full: no line more fits (a line is written whole or not at all), and
    // nothing more comes.
    const int capacity = fcntl(fds[0], F_GETPIPE_SZ);
    int queued = 0, before = -1;
    // Polls every 50 ms, for up to 20 s, until the pipe holds within 256 bytes of its capacity and
    // its size has stopped changing. At that point the build is blocked in a write.
    for (int waited = 0; waited < 20000 && (queued < capacity - 256 || queued != before); waited += 50) {
      before = queued;
      usleep(50000);
      ASSERT_EQ(ioctl(fds[0], FIONREAD, &queued), 0);
    }
    ASSERT_GE(queued, capacity - 256);
    kill(pid, sig);
    // The pipe is drained only once the signal has cut the write short: room
    // made at once would let the write go through.
    usleep(200000);
    std::string out;
    char buf[65536];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st)) << "exit code " << (WIFEXITED(st) ? WEXITSTATUS(st) : -1);
    EXPECT_EQ(WTERMSIG(st), sig);
    const std::string report = "\nThe build was stopped by " + name + ".\n";
    // The report is the last text, starting on a fresh line. std::min keeps substr in range when
    // the output is short.
    EXPECT_EQ(out.substr(out.size() - std::min(out.size(), report.size())), report) << out.substr(out.size() - 300);
    EXPECT_EQ(out.find("Exception"), std::string::npos);
    EXPECT_FALSE(fs::exists(proj / "Setup.exe"));
    EXPECT_FALSE(fs::exists(proj / "Setup.1"));
    EXPECT_FALSE(WorkFoldersLeft());
  }
}

TEST_F(BuildTest, AKilledBuildsWorkFolderIsRemovedByALaterBuildAndARunningOnesIsNot) {
  // A build killed outright cannot remove its work folder; a later build
  // removes it, once its build no longer runs. Nothing else in the
  // temporary folder is touched: a running build's folder, folders named
  // like work folders without the mark, with another mark, or another
  // user's, a link to a marked folder, a file of such a name.
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  WriteFile(image / "Data" / "a.txt", "a");
  WriteProject("ImagePath=image\r\n");
  // The text a work folder's build.lock must hold before a later build treats the folder as its
  // own kind.
  const std::string mark = "Vaskel Installer build utility work folder\n";
  // Decoys, none of which may be removed: a folder without the lock file, a lock with other text,
  // a link to a marked folder elsewhere, and a plain file with a work folder's kind of name. When
  // run as root, a marked folder owned by uid 65534 is added too.
  WriteFile(tmp / "ABCDEFGH" / "Presetup" / "Vask.ini", "no mark");
  WriteFile(tmp / "ABCDEFGI" / "build.lock", "another mark\n");
  WriteFile(root / "elsewhere" / "build.lock", mark);
  fs::create_directory_symlink(root / "elsewhere", tmp / "ABCDEFGJ");
  WriteFile(tmp / "ABCDEFGK", mark);
  if (geteuid() == 0) {
    WriteFile(tmp / "ABCDEFGL" / "build.lock", mark);
    EXPECT_EQ(chown((tmp / "ABCDEFGL").c_str(), 65534, 65534), 0);
  }
  // Everything in tmp now is a decoy. leftInTmp reports only folders the builds create.
  std::set<std::string> decoys;
  for (const auto& e : fs::directory_iterator(tmp)) decoys.insert(e.path().filename().string());
  auto leftInTmp = [&] {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp))
      if (!decoys.count(e.path().filename().string())) names.insert(e.path().filename().string());
    return names;
  };
  const std::vector<std::string> env = {"TMPDIR=" + tmp.string(), "FAKE_PACK_DIR=" + fake.string()};

  // The build to be killed stops itself while it packs: its work folder
  // stands, and it still runs.
  std::vector<std::string> stopping = env;
  // SIGSTOP cannot be caught, so the build stays stopped in the middle of packing, with its work
  // folder in place and its process still alive.
  stopping.insert(stopping.end(), {"FAKE_PACK_SIGNAL=" + std::to_string(SIGSTOP), "FAKE_PACK_SIGNAL_AT=Data\\a.txt"});
  const childrun::Child stopped = childrun::Start({{(util / "build").string(), "project"}, proj, stopping});
  int st = 0;
  // WUNTRACED makes waitpid report the stop; without it, waitpid would wait for an exit that never
  // comes.
  ASSERT_EQ(waitpid(stopped.pid, &st, WUNTRACED), stopped.pid);
  ASSERT_TRUE(WIFSTOPPED(st));
  const std::set<std::string> running = leftInTmp();
  // Exactly one new folder: the stopped build's work folder.
  ASSERT_EQ(running.size(), 1u);

  const childrun::Outcome later = childrun::Run({{(util / "build").string(), "project"}, proj, env});
  EXPECT_EQ(later.code, 0) << later.out;
  // The later build removes its own work folder but leaves the stopped one, whose build still
  // runs.
  EXPECT_EQ(leftInTmp(), running);

  kill(stopped.pid, SIGKILL);
  EXPECT_EQ(childrun::Wait(stopped).signal, SIGKILL);
  // Killing the build does not remove its folder; only a later build does.
  EXPECT_EQ(leftInTmp(), running);
  const childrun::Outcome after = childrun::Run({{(util / "build").string(), "project"}, proj, env});
  EXPECT_EQ(after.code, 0) << after.out;
  // The removal is silent: no line about it appears in the output.
  EXPECT_EQ(after.out.find("Removed"), std::string::npos);
  EXPECT_TRUE(leftInTmp().empty());
  std::set<std::string> still;
  for (const auto& e : fs::directory_iterator(tmp)) still.insert(e.path().filename().string());
  EXPECT_EQ(still, decoys);
  EXPECT_EQ(ReadFile(tmp / "ABCDEFGH" / "Presetup" / "Vask.ini"), "no mark");
  EXPECT_EQ(ReadFile(root / "elsewhere" / "build.lock"), mark);
}

TEST_F(BuildTest, AProgramThatWouldPass2GiBEndsTheRunWithItsSize) {
  // The fake library sets its package's size (sparse): the program may be
  // 2 GiB - 1 bytes, stub, package, presetup size and CRC-32 together.
  const int64_t fits = 0x7FFFFFFFll - static_cast<int64_t>(fs::file_size(util / "Vask.sfx")) - 8;
  struct Case {
    std::string what, env, message;
  };
  const std::vector<Case> cases = {
      {"reaches the limit while packing",
       "FAKE_PACK_SIZES=" + std::to_string(fits) + "," + std::to_string(fits) + "," + std::to_string(fits + 1),
       "The installation program would exceed 2 GiB: its package had reached " + std::to_string(fits + 1) +
           " bytes while " + (image / "Data" / "b.txt").string() + " was being packed.\n"},
      {"passes it once closed", "FAKE_PACK_CLOSE_SIZE=" + std::to_string(fits + 1),
       "The installation program would exceed 2 GiB: it would take 2147483648 bytes.\n"},
  };
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  WriteFile(image / "Data" / "a.txt", "a");
  WriteFile(image / "Data" / "b.txt", "b");
  WriteProject("ImagePath=image\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(proj / "Setup.exe", "old program");
    Result r = Build("project", c.env);
    EXPECT_EQ(r.code, 1) << r.out;
    const std::string out = Masked(r.out);
    EXPECT_NE(out.find("Closing package...\nException EInOutError in module build at XXXXXXXX.\n" + c.message),
              std::string::npos)
        << out;
    // a.txt was still packed, so reaching fits exactly does not end the run.
    EXPECT_NE(out.find(Adding("a.txt")), std::string::npos) << out;  // a package that fits goes on
    EXPECT_FALSE(fs::exists(proj / "Setup.exe"));
    EXPECT_FALSE(fs::exists(proj / "Setup.1"));
    EXPECT_FALSE(WorkFoldersLeft());
  }
}

TEST_F(BuildTest, AFileChangedAfterItWasListedEndsTheRun) {
  struct Case {
    std::string what, at;  // the stored name being handed when the file changes
    fs::path file;
    std::string how, message;
  };
  const fs::path b = image / "Data" / "b.txt";
  const std::vector<Case> cases = {
      {"grows before it is packed", "Data\\a.txt", b, "grow",
       "File " + b.string() + " changed while the build ran: it held 4 bytes when the build listed it and holds 9 now."},
      {"grows as it is packed", "Data\\b.txt", b, "grow",
       "File " + b.string() + " changed while the build ran: it held 4 bytes when the build listed it and holds 9 now."},
      {"rewritten in the same size", "Data\\a.txt", b, "rewrite",
       "File " + b.string() + " changed while the build ran: it was written to after the build listed it."},
      {"removed", "Data\\a.txt", b, "remove", "File " + b.string() + " was removed while the build ran."},
      {"a link's source grows", "Data\\a.txt", proj / "src" / "l.txt", "grow",
       "File src/l.txt changed while the build ran: it held 4 bytes when the build listed it and holds 9 now."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(image);
    WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
    WriteFile(image / "Data" / "a.txt", "a");
    WriteFile(b, "bbbb");
    WriteFile(proj / "src" / "l.txt", "link");
    WriteProject("ImagePath=image\r\n", "Data\\l.txt=src/l.txt\r\n");
    Result r = Build("project", "FAKE_PACK_CHANGE_AT='" + c.at + "' FAKE_PACK_CHANGE_FILE=" + Quote(c.file) +
                                    " FAKE_PACK_CHANGE=" + c.how);
    EXPECT_EQ(r.code, 1) << r.out;
    const std::string out = Masked(r.out);
    // The change is reported after the package is closed, so the check is made once packing is
    // done.
    EXPECT_NE(out.find("Closing package...\nException EInOutError in module build at XXXXXXXX.\n" + c.message + "\n"),
              std::string::npos)
        << out;
    EXPECT_FALSE(fs::exists(proj / "Setup.exe"));
    EXPECT_FALSE(fs::exists(proj / "Setup.1"));
    EXPECT_FALSE(WorkFoldersLeft());
  }
}

// The real library and stub: the output program gives back every file.
class RealBuildTest : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    InstallLibrary(kDist / "Pack.dll");
    // BuildTest::SetUp already copied this stub; it is removed first because copy_file refuses an
    // existing target.
    fs::remove(util / "Vask.sfx");
    fs::copy_file(kDist / "Vask.sfx", util / "Vask.sfx");
  }
  Result RunProgram(const fs::path& prog, const std::string& args) {
    Result r;
    // umask 022 fixes the modes of the files the program writes, whatever umask the test runner
    // has.
    int st = std::system(("cd " + Quote(proj) + " && umask 022 && " + Quote(prog) + " " + args + " >" + Quote(root / "stdout") +
                          " 2>" + Quote(root / "stderr"))
                             .c_str());
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = ReadFile(root / "stdout");
    r.err = ReadFile(root / "stderr");
    return r;
  }
};

TEST_F(RealBuildTest, OutputProgramExtractsEveryFileByteForByte) {
  std::mt19937 rng(7);
  std::string random(40000, '\0');
  for (char& ch : random) ch = static_cast<char>(rng());
  std::map<std::string, std::string> files = {
      {"Presetup/ENU.lng", "[Language]\r\nCode=ENU\r\n"},
      {"Presetup/Sub/readme.txt", std::string(20000, 'r')},
      {"Data/a.txt", "alpha\n"},
      {"Data/Bin/r.bin", random},
      {"Data/Bin/empty", ""},
  };
  for (const auto& [name, data] : files) WriteFile(image / name, data);
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  WriteFile(proj / "src" / "l.txt", "linked");
  WriteProject("ImagePath=image\r\n", "Data\\Link\\l.txt=src/l.txt\r\n");
  files["Data/Link/l.txt"] = "linked";
  // The expected work copy. The image's empty [Config] section is dropped, and in [FileInfo] the
  // top folder's a.txt comes before Bin's files, with the link last.
  files["Presetup/Vask.ini"] =
      "[FileInfo]\r\na.txt=6\r\nBin\\empty=0\r\nBin\\r.bin=40000\r\nLink\\l.txt=6\r\n\r\n";

  Result r = Build("project");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const fs::path prog = proj / "Setup.exe";

  Result v = RunProgram(prog, "--verify");
  EXPECT_EQ(v.code, 0) << v.out << v.err;
  // 7 files: the five in the map, the Vask.ini work copy, and the linked file.
  EXPECT_EQ(v.out.rfind("OK: 7 files", 0), 0u) << v.out;

  Result l = RunProgram(prog, "--list");
  EXPECT_EQ(l.code, 0) << l.err;
  EXPECT_NE(l.out.find("  Data\\Bin\\r.bin\n"), std::string::npos) << l.out;
  EXPECT_NE(l.out.find("  Presetup\\Sub\\readme.txt\n"), std::string::npos) << l.out;
  // The presetup size is the sum of the three presetup files as packed, using the work copy of
  // Vask.ini, not the image's.
  const uint32_t presetup = static_cast<uint32_t>(files["Presetup/ENU.lng"].size() +
                                                  files["Presetup/Sub/readme.txt"].size() +
                                                  files["Presetup/Vask.ini"].size());
  EXPECT_NE(l.out.find("7 files, presetup " + std::to_string(presetup) + " bytes"), std::string::npos) << l.out;

  Result t = RunProgram(prog, "--target " + Quote(root / "out"));
  ASSERT_EQ(t.code, 0) << t.err;
  std::map<std::string, std::string> got;
  for (const auto& e : fs::recursive_directory_iterator(root / "out"))
    if (e.is_regular_file()) got[fs::relative(e.path(), root / "out").string()] = ReadFile(e.path());
  EXPECT_EQ(got, files);

  // A flipped byte anywhere fails the check and writes nothing.
  std::string bytes = ReadFile(prog);
  // Flips one bit in the middle byte of the program. Whatever part of the program that byte falls
  // in, the check must refuse it.
  bytes[bytes.size() / 2] ^= 0x20;
  WriteFile(proj / "Bad.exe", bytes);
  // The copy written by WriteFile is not executable until these bits are set.
  fs::permissions(proj / "Bad.exe", fs::perms::owner_all);
  Result b = RunProgram(proj / "Bad.exe", "--target " + Quote(root / "bad"));
  EXPECT_EQ(b.code, 1);
  EXPECT_NE(b.err.find("CRC-32"), std::string::npos) << b.err;
  // The check runs before extraction, so the target folder is never created.
  EXPECT_FALSE(fs::exists(root / "bad"));
  EXPECT_EQ(RunProgram(proj / "Bad.exe", "--verify").code, 1);
}

TEST_F(RealBuildTest, AProgramPackedByTheBuildStartsOnceInstalledAndAnUpdateKeepsNarrowedModes) {
  // The image holds a program (this utility stands for the laboratory's
  // own), a script and files of other modes, each with its own time: once
  // installed, each has its mode and time, and the program and the script
  // start. An update after the administrator narrowed their modes keeps
  // them narrowed, and the program still starts for its owner.
  struct Source {
    std::string name;
    mode_t mode;
    time_t mtime;
  };
  const std::vector<Source> sources = {{"Data/Tarvex30", 0755, 1700000000},
                                       {"Data/scripts/start.sh", 0750, 1700000100},
                                       {"Data/readme.txt", 0644, 1700000200},
                                       {"Data/private.cfg", 0600, 1700000300},
                                       {"Presetup/post.sh", 0755, 1700000400}};
  fs::create_directories(image / "Data");
  // The build utility itself serves as the program to install. Run with no argument, it exits 2,
  // which shows that the installed copy starts.
  fs::copy_file(util / "build", image / "Data" / "Tarvex30");
  WriteFile(image / "Data" / "scripts" / "start.sh", "#!/bin/sh\necho started \"$@\"\n");
  WriteFile(image / "Data" / "readme.txt", "citeste-ma\n");
  WriteFile(image / "Data" / "private.cfg", "parola=\n");
  WriteFile(image / "Presetup" / "post.sh", "#!/bin/sh\nexit 0\n");
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  for (const Source& s : sources) {
    ASSERT_EQ(::chmod((image / s.name).c_str(), s.mode), 0);
    // UTIME_OMIT leaves the access time alone. Each mtime gets 250000000 ns, so the check below
    // also covers the sub-second part.
    const timespec times[2] = {{0, UTIME_OMIT}, {s.mtime, 250000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (image / s.name).c_str(), times, 0), 0);
  }
  WriteProject("ImagePath=image\r\n");
  const Result r = Build("project");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const fs::path out = root / "out";
  auto modeOf = [](const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  };
  auto starts = [&] {
    const Result program = RunProgram(out / "Data" / "Tarvex30", "");
    EXPECT_EQ(program.code, 2) << program.out << program.err;  // started: no project named
    EXPECT_EQ(program.err, "Error: Data file (*.vsk) was not specified!\n");
    const Result script = RunProgram(out / "Data" / "scripts" / "start.sh", "azi");
    EXPECT_EQ(script.code, 0) << script.err;
    EXPECT_EQ(script.out, "started azi\n");
  };

  ASSERT_EQ(RunProgram(proj / "Setup.exe", "--target " + Quote(out)).code, 0);
  for (const Source& s : sources) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(modeOf(out / s.name), s.mode);
    struct stat st {};
    ASSERT_EQ(::stat((out / s.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, s.mtime);
    EXPECT_EQ(st.st_mtim.tv_nsec, 250000000);
  }
  starts();

  // Narrowed after installing: the second install must keep 0700 and 0600 rather than restore 0755
  // and 0644.
  ASSERT_EQ(::chmod((out / "Data" / "Tarvex30").c_str(), 0700), 0);
  ASSERT_EQ(::chmod((out / "Data" / "readme.txt").c_str(), 0600), 0);
  ASSERT_EQ(RunProgram(proj / "Setup.exe", "--target " + Quote(out)).code, 0);
  EXPECT_EQ(modeOf(out / "Data" / "Tarvex30"), 0700u);
  EXPECT_EQ(modeOf(out / "Data" / "readme.txt"), 0600u);
  EXPECT_EQ(modeOf(out / "Data" / "scripts" / "start.sh"), 0750u);
  starts();
}

TEST_F(RealBuildTest, FoldersCarryTheirModesFreshAndNarrowedOverExistingOnes) {
  // Folders of the image of modes 0700, 0750, 02770 and 0755, installed
  // under umask 022 and 077: a new folder takes its mode less the umask,
  // its set-group bit too (the superuser, or a member of its group, may set
  // it); an existing folder keeps its own bits narrowed by the packed ones,
  // never wider, and its own set-group bit.
  const std::vector<mode_t> packed = {0700, 0750, 02770, 0755};
  // -1 means no folder exists before install. The other values are the modes of a folder created
  // first at the install target.
  const std::vector<int> existing = {-1, 0777, 0750, 02755};
  auto name = [](mode_t p, int e) {
    char b[32];
    // Folder names carry both modes in octal. For example, packed 02770 over an existing 0750
    // gives d2770_over0750.
    std::snprintf(b, sizeof b, "d%04o_%s%04o", static_cast<unsigned>(p), e < 0 ? "new" : "over",
                  static_cast<unsigned>(e < 0 ? 0 : e));
    return std::string(b);
  };
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  for (mode_t p : packed)
    for (int e : existing) {
      WriteFile(image / "Data" / name(p, e) / "file.txt", name(p, e));
      ASSERT_EQ(::chmod((image / "Data" / name(p, e)).c_str(), p), 0);
    }
  WriteProject("ImagePath=image\r\n");
  const Result r = Build("project");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  auto modeOf = [](const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  };
  const bool mayGroup = ::geteuid() == 0;  // the folders are of the user's own group anyway
  for (const mode_t umaskBits : {022, 077}) {
    // The name uses the umask's decimal value: 022 is 18 and 077 is 63, so the folders are out18
    // and out63.
    const fs::path out = root / ("out" + std::to_string(umaskBits));
    for (mode_t p : packed)
      for (int e : existing)
        if (e >= 0) {
          fs::create_directories(out / "Data" / name(p, e));
          ASSERT_EQ(::chmod((out / "Data" / name(p, e)).c_str(), static_cast<mode_t>(e)), 0);
        }
    // umask takes octal digits, so the values are written out as 22 and 77 rather than through
    // to_string.
    const std::string cmd = "cd " + Quote(proj) + " && umask " + std::to_string(umaskBits == 022 ? 22 : 77) +
                            " && ./Setup.exe --target " + Quote(out) + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (mode_t p : packed)
      for (int e : existing) {
        SCOPED_TRACE(name(p, e) + " under umask 0" + std::to_string(umaskBits == 022 ? 22 : 77));
        // A new folder gets the packed bits minus the umask. For example, 02770 under umask 077
        // gives 0700, plus 02000 when run as root. An existing folder keeps its own high bits and
        // the packed bits it shares: 02755 over a packed 0750 gives 02750, and 0777 over a packed
        // 02770 gives 0770.
        const mode_t want = e < 0 ? (p & 0777 & ~umaskBits) | (mayGroup ? p & 02000 : 0)
                                  : (static_cast<mode_t>(e) & 07000) | (static_cast<mode_t>(e) & p & 0777);
        EXPECT_EQ(modeOf(out / "Data" / name(p, e)), want);
        EXPECT_EQ(ReadFile(out / "Data" / name(p, e) / "file.txt"), name(p, e));
      }
  }
}

TEST_F(RealBuildTest, FilesBelow2GiBEachPackWhateverTheirSumAndLargerOnesAreRefused) {
  // Sparse files: they take no room, and the library reads their holes as
  // zeros without reading them.
  struct Case {
    std::string what;
    std::vector<uint64_t> sizes;
    std::string message;  // empty: the build succeeds
  };
  const std::vector<Case> cases = {
      {"2 GiB - 1", {0x7FFFFFFFull}, ""},
      {"two of 1.5 GiB", {0x60000000ull, 0x60000000ull}, ""},
      {"2 GiB", {0x80000000ull},
       "File " + (image / "Data" / "big0.bin").string() + " is too large: files of 2 GiB or more cannot be packed.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(image);
    WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
    uint64_t total = 0;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      const fs::path f = image / "Data" / ("big" + std::to_string(i) + ".bin");
      WriteFile(f, "");
      fs::resize_file(f, c.sizes[i]);
      total += c.sizes[i];
    }
    WriteProject("ImagePath=image\r\n");
    WriteFile(proj / "Setup.exe", "old program");
    Result r = Build("project");
    if (!c.message.empty()) {
      EXPECT_EQ(r.code, 1) << r.out;
      EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
      EXPECT_EQ(ReadFile(proj / "Setup.exe"), "old program");  // refused before the old output goes
      continue;
    }
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // Holes of zeros deflate to almost nothing, so even the 3 GiB case gives a program under 16
    // MiB.
    EXPECT_LT(fs::file_size(proj / "Setup.exe"), 16u << 20);
    Result l = RunProgram(proj / "Setup.exe", "--list");
    EXPECT_NE(l.out.find(std::to_string(c.sizes[0]) + "  Data\\big0.bin\n"), std::string::npos) << l.out;
    // The work copy of Vask.ini records each size as it is.
    std::string ini = "[FileInfo]\r\n";
    for (std::size_t i = 0; i < c.sizes.size(); ++i)
      ini += "big" + std::to_string(i) + ".bin=" + std::to_string(c.sizes[i]) + "\r\n";
    ini += "\r\n";
    Result v = RunProgram(proj / "Setup.exe", "--verify");
    EXPECT_EQ(v.code, 0) << v.err;
    EXPECT_EQ(v.out, "OK: " + std::to_string(c.sizes.size() + 1) + " files, " + std::to_string(total + ini.size()) +
                         " bytes\n");
  }
}

TEST_F(RealBuildTest, AWriteThatFailsEndsTheRunWithItsReason) {
  // A file size limit makes a write fail as a full disk does, whether the
  // build was started with SIGXFSZ ignored or at its default (which ends a
  // process at the limit); a limit a few bytes past what is written cuts the
  // write short before it fails. A full disk itself is a small tmpfs, which
  // only the superuser may mount.
  struct Case {
    std::string what;
    // A file size limit makes writes past it fail with EFBIG. A negative limit is set relative to
    // the whole program's size, so it lands inside the 8-byte trailer.
    int64_t limit;  // bytes; 0: the output goes to a full disk; below 0: that many short of the whole program
    bool bigPresetup;
    int dataFiles;  // small data files besides r.bin, each with its [FileInfo] entry
    std::string message, tail;
    bool oldKept;
  };
  const std::string why = std::string(": ") + std::strerror(EFBIG) + ".\n";
  const fs::path disk = root / "disk";
  const std::string program = "Cannot write file " + (proj / "Setup.exe").string() + why;
  // 200000 stops the package, because 300000 random bytes do not compress; 350000 stops the
  // program. Six short of the whole cuts the presetup size after 2 of its 4 bytes; two short cuts
  // the CRC-32 after 2. Sixty entries of about 40 bytes each make Vask.ini too large for 1000
  // bytes. The 128 KiB tmpfs cannot hold r.bin's package.
  const std::vector<Case> cases = {
      {"the package", 200000, false, 0, "Cannot write file " + (proj / "Setup.1").string() + why, "", false},
      {"the program", 350000, false, 0, program, "", false},
      {"the presetup size, cut short", -6, false, 0, program, "", false},
      {"the CRC-32, cut short", -2, false, 0, program, "", false},
      {"the work copy of the presetup files", 100000, true, 0,
       "Cannot copy file " + (image / "Presetup" / "big.bin").string() + " to " + tmp.string() + "/",
       "/Presetup/" + why, true},
      {"the installer configuration", 1000, false, 60, "Cannot write file " + tmp.string() + "/",
       "/Presetup/Vask.ini" + why, true},
      {"a full disk", 0, false, 0,
       "Cannot write file " + (disk / "Setup.1").string() + ": " + std::strerror(ENOSPC) + ".\n", "", false},
  };
  // One fixed time for every file and folder, so every rebuild of the image packs the same bytes.
  const auto when = fs::file_time_type::clock::now();
  auto prepare = [&](const Case& c, const fs::path& out) {
    fs::remove_all(image);
    WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
    if (c.bigPresetup) WriteFile(image / "Presetup" / "big.bin", RandomBytes(300000));
    WriteFile(image / "Data" / "r.bin", RandomBytes(300000));
    for (int i = 0; i < c.dataFiles; ++i)
      WriteFile(image / "Data" / ("a file with a rather long name " + std::to_string(i) + ".txt"), "x");
    // The package holds each file's time, packed with the rest: the same
    // times every time, so that each build is as large as the first.
    for (const auto& entry : fs::recursive_directory_iterator(image)) fs::last_write_time(entry.path(), when);
    fs::last_write_time(image, when);
    WriteProject("ImagePath=image\r\nExeName=" + (out / "Setup").string() + "\r\n");
    WriteFile(out / "Setup.exe", "old program");
  };
  // The whole program's size, from the same image built without a limit.
  prepare(cases[0], proj);
  ASSERT_EQ(Build("project").code, 0);
  const auto whole = static_cast<int64_t>(fs::file_size(proj / "Setup.exe"));

  for (const Case& c : cases) {
    // The full-disk case writes its output to the tmpfs, which only the superuser may mount. For
    // anyone else the case is reported as skipped.
    const fs::path out = c.limit ? proj : disk;
    if (!c.limit) {
      fs::create_directories(disk);
      if (geteuid() != 0 ||
          std::system(("mount -t tmpfs -o size=128k tmpfs " + Quote(disk) + " 2>/dev/null").c_str()) != 0) {
        std::printf("[  SKIPPED ] %s: needs the superuser and mount\n", c.what.c_str());
        continue;
      }
    }
    for (const bool ignored : {false, true}) {
      if (!c.limit && ignored) continue;  // no limit: the disposition plays no part
      SCOPED_TRACE(c.what + ", " + childrun::Disposition(ignored));
      prepare(c, out);
      Result r;
      if (c.limit) {
        // The package's directory holds the configuration's time, which the
        // build writes: deflated, a program packed at another moment may
        // come out a byte or two shorter than the first, and a limit meant
        // to cut its last bytes then cuts nothing. The limit is then set
        // again from that program's own size.
        int64_t size = whole;
        // The program size is re-read from the last successful build. Up to four attempts are made
        // to get a negative limit that cuts into the trailer. The loop stops at once for positive
        // limits and for runs that fail.
        for (int attempt = 0;; ++attempt) {
          const childrun::Outcome o = childrun::Run(
              {{(util / "build").string(), "project"},
               proj,
               {"TMPDIR=" + tmp.string(), "FAKE_PACK_DIR=" + fake.string()},
               static_cast<rlim_t>(c.limit > 0 ? c.limit : size + c.limit),
               ignored});
          ASSERT_TRUE(o.exited) << "ended by signal " << o.signal << "\n" << o.out;
          r.code = o.code;
          r.out = o.out;
          if (c.limit > 0 || o.code != 0 || attempt == 3 || !fs::exists(out / "Setup.exe")) break;
          size = static_cast<int64_t>(fs::file_size(out / "Setup.exe"));
          prepare(c, out);
        }
      } else {
        r = Build("project");
      }
      EXPECT_EQ(r.code, 1) << r.out;
      const std::string text = Masked(r.out);
      const std::size_t at = text.find("Exception EInOutError in module build at XXXXXXXX.\n" + c.message);
      EXPECT_NE(at, std::string::npos) << text;
      if (!c.tail.empty()) {
        // The work folder's generated name sits between the message and the tail, so the tail is
        // looked for after the match.
        EXPECT_NE(text.find(c.tail, at), std::string::npos) << text;
      }
      // Failures while copying presetup files or writing Vask.ini come before the earlier program
      // is deleted.
      if (c.oldKept) EXPECT_EQ(ReadFile(out / "Setup.exe"), "old program");
      else EXPECT_FALSE(fs::exists(out / "Setup.exe"));
      EXPECT_FALSE(fs::exists(out / "Setup.1"));
      EXPECT_FALSE(WorkFoldersLeft());
    }
    // Unmounted so that TearDown can remove the folder.
    if (!c.limit) std::system(("umount " + Quote(disk)).c_str());
  }
}

TEST_F(RealBuildTest, UnderAnAddressSpaceLimitTheBuildPacksOrSaysWhy) {
  // The pack library starts as many workers as the limit holds, and packs
  // on the build's own thread when it holds none: each build either gives a
  // sound program or says that memory ran out, leaving no output and no
  // work folder; never an abort. Above a modest limit every build packs.
  WriteFile(image / "Presetup" / "Vask.ini", "[Config]\r\n");
  std::string text;
  // About 6 MiB of text, which compresses well, and 2 MiB of random bytes, which do not.
  for (int i = 0; text.size() < (6u << 20); ++i) text += "Linia " + std::to_string(i) + " a registrului\n";
  WriteFile(image / "Data" / "text.txt", text);
  WriteFile(image / "Data" / "r.bin", RandomBytes(2u << 20));
  WriteProject("ImagePath=image\r\n");
  for (const rlim_t mib : {8, 12, 16, 24, 32, 48, 64, 96}) {
    SCOPED_TRACE(std::to_string(mib) + " MiB");
    fs::remove(proj / "Setup.exe");
    // No FAKE_PACK_DIR: the shipped library does not use it.
    childrun::Spec spec{{(util / "build").string(), "project"}, proj, {"TMPDIR=" + tmp.string()}};
    spec.addressSpace = mib << 20;
    const childrun::Outcome o = childrun::Run(spec);
    ASSERT_TRUE(o.exited) << "ended by signal " << o.signal << "\n" << o.out;
    EXPECT_FALSE(WorkFoldersLeft());
    EXPECT_FALSE(fs::exists(proj / "Setup.1"));
    if (o.code == 0) {
      const Result v = RunProgram(proj / "Setup.exe", "--verify");
      EXPECT_EQ(v.code, 0) << v.err;
      // 3 files: the Vask.ini work copy, text.txt and r.bin.
      EXPECT_EQ(v.out.rfind("OK: 3 files, ", 0), 0u) << v.out;
      continue;
    }
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(Masked(o.out).find("Exception EOutOfMemory in module build at XXXXXXXX.\nNot enough memory to "),
              std::string::npos)
        << o.out;
    // From 48 MiB up the build must succeed, so a memory failure is allowed only at the smaller
    // limits.
    EXPECT_LT(mib, 48u) << o.out;
    EXPECT_FALSE(fs::exists(proj / "Setup.exe"));
  }
}

}  // namespace
