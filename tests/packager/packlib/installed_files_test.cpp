// What an installed file is given besides its bytes: the mode and the
// last-write time it had when it was packed, less what the user's umask
// withholds; over an existing file, never a wider mode than that file's,
// and always its owner and group. Packages of the previous format, which
// carry neither, install as they always did, and never widen a file either.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "child_run.h"
#include "program_fixture.h"

namespace {

using namespace programfixture;

constexpr uid_t kOtherUser = 65534;  // nobody

struct Stat {
  mode_t mode = 0;  // permission bits, set-user, set-group and sticky
  uid_t uid = 0;
  gid_t gid = 0;
  timespec mtime{};
};
Stat StatOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return {st.st_mode & 07777, st.st_uid, st.st_gid, st.st_mtim};
}

std::string Octal(mode_t m) {
  char b[16];
  std::snprintf(b, sizeof b, "%04o", static_cast<unsigned>(m));
  return b;
}

class InstalledFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/installedXXXXXX";
    dir = mkdtemp(tmpl);
    ASSERT_TRUE(lib.create && lib.add && lib.close) << dlerror();
  }
  void TearDown() override { fs::remove_all(dir); }

  struct Source {
    std::string stored, data;
    mode_t mode;
    timespec mtime;
  };
  // The installation program of these files, packed by the library from
  // files of these modes and times.
  fs::path PackedProgram(const std::string& name, const std::vector<Source>& files) {
    EXPECT_NE(lib.create((dir / "pkg").c_str()), 0);
    int n = 0;
    for (const Source& f : files) {
      const fs::path src = dir / "src" / std::to_string(n++);
      WriteFile(src, f.data);
      EXPECT_EQ(::chmod(src.c_str(), f.mode), 0);
      const timespec times[2] = {{0, UTIME_OMIT}, f.mtime};
      EXPECT_EQ(::utimensat(AT_FDCWD, src.c_str(), times, 0), 0);
      EXPECT_NE(lib.add(src.c_str(), f.stored.c_str(), nullptr), 0) << f.stored;
    }
    EXPECT_NE(lib.close(), 0);
    fs::remove_all(dir / "src");
    return Program(name, ReadFile(dir / "pkg.1"));
  }
  fs::path Program(const std::string& name, const std::string& package) {
    const fs::path p = dir / name;
    WriteFile(p, MakeProgram(package, 0));
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
    return p;
  }
  childrun::Outcome Install(const fs::path& prog, const fs::path& target, int umaskBits) {
    childrun::Spec spec{{prog.string(), "--target", target.string()}, dir, {}};
    spec.umaskBits = umaskBits;
    return childrun::Run(spec);
  }

  fs::path dir;
  Lib lib;
};

TEST_F(InstalledFilesTest, EachFileTakesItsPackedModeAndTimeAndAnUpdateNeverWidensItsModeOrChangesItsOwner) {
  // Every packed mode over no file and over files of other modes (as the
  // superuser, owned by another user): a new file has the packed mode less
  // the umask, never set-user or set-group; a file that replaces another
  // has the packed mode narrowed by the other's, and the other's owner.
  const bool root = ::geteuid() == 0;
  const std::vector<mode_t> packed = {0755, 0700, 0644, 0600, 04755};
  const std::vector<int> existing = {-1, 0600, 0644, 0755, 0700, 0640};
  std::vector<Source> files;
  std::map<std::string, std::pair<mode_t, int>> modes;  // stored name -> packed, existing
  for (mode_t p : packed)
    for (int e : existing) {
      const std::string name = "Data\\" + Octal(p) + (e < 0 ? std::string("_new") : "_over_" + Octal(e)) + ".bin";
      const timespec when = {946684800 + static_cast<time_t>(p) * 1000 + e, 123456789};  // 2000 and after
      files.push_back({name, "new bytes of " + name, p, when});
      modes[name] = {p, e};
    }
  const fs::path prog = PackedProgram("Setup.exe", files);

  for (const int umaskBits : {022, 077}) {
    SCOPED_TRACE("umask " + Octal(static_cast<mode_t>(umaskBits)));
    const fs::path target = dir / "T";
    fs::remove_all(target);
    for (const Source& f : files) {
      const int e = modes[f.stored].second;
      if (e < 0) continue;
      const fs::path there = target / "Data" / f.stored.substr(5);
      WriteFile(there, "old bytes");
      ASSERT_EQ(::chmod(there.c_str(), static_cast<mode_t>(e)), 0);
      if (root) {
        ASSERT_EQ(::chown(there.c_str(), kOtherUser, kOtherUser), 0);
      }
    }
    const childrun::Outcome r = Install(prog, target, umaskBits);
    ASSERT_EQ(r.code, 0) << r.out;
    for (const Source& f : files) {
      SCOPED_TRACE(f.stored);
      const auto [p, e] = modes[f.stored];
      const fs::path there = target / "Data" / f.stored.substr(5);
      EXPECT_EQ(ReadFile(there), f.data);
      const Stat st = StatOf(there);
      const mode_t expected = e < 0 ? p & 0777 & ~static_cast<mode_t>(umaskBits) : p & static_cast<mode_t>(e) & 0777;
      EXPECT_EQ(Octal(st.mode), Octal(expected));
      EXPECT_EQ(st.mtime.tv_sec, f.mtime.tv_sec);
      EXPECT_EQ(st.mtime.tv_nsec, f.mtime.tv_nsec);
      if (e >= 0 && root) {
        EXPECT_EQ(st.uid, kOtherUser);
        EXPECT_EQ(st.gid, kOtherUser);
      } else {
        EXPECT_EQ(st.uid, ::geteuid());
      }
    }
    EXPECT_EQ(CopiesIn(target / "Data"), 0u);
  }
}

TEST_F(InstalledFilesTest, APreviousFormatPackageInstallsAsBeforeAndNeverWidensAFilesMode) {
  // A program of the format before modes and times: a new file is 0644 less
  // the umask, written now; one that replaces another keeps no more than
  // that file's mode.
  const fs::path prog = Program("Old.exe", HandPackage({{"Data\\new.txt", "new"},
                                                        {"Data\\secret.txt", "new secret"},
                                                        {"Data\\tool.sh", "new tool"}}));
  const fs::path target = dir / "T";
  WriteFile(target / "Data" / "secret.txt", "old secret");
  WriteFile(target / "Data" / "tool.sh", "old tool");
  ASSERT_EQ(::chmod((target / "Data" / "secret.txt").c_str(), 0600), 0);
  ASSERT_EQ(::chmod((target / "Data" / "tool.sh").c_str(), 0755), 0);
  const std::time_t before = std::time(nullptr);
  const childrun::Outcome r = Install(prog, target, 027);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "3 files extracted to " + target.string() + "\n");
  const std::map<std::string, mode_t> expected = {{"new.txt", 0640}, {"secret.txt", 0600}, {"tool.sh", 0644}};
  for (const auto& [name, mode] : expected) {
    SCOPED_TRACE(name);
    const Stat st = StatOf(target / "Data" / name);
    EXPECT_EQ(Octal(st.mode), Octal(mode));
    EXPECT_GE(st.mtime.tv_sec, before - 1);
  }
  EXPECT_EQ(ReadFile(target / "Data" / "secret.txt"), "new secret");
}

TEST_F(InstalledFilesTest, AModeOrTimeAPackageCarriesIsNeverMoreThanPermissionBits) {
  // A package made by hand that claims set-user, set-group and sticky bits:
  // only the permission bits reach the file. A time before 1970 is a time.
  HandFile f{"Data\\tool", "tool"};
  f.mode = 07777;
  f.mtimeSec = -86400;
  f.mtimeNsec = 5;
  HandFile bad{"Data\\bad", "bad"};
  bad.mtimeNsec = 1000000000;  // no such nanosecond
  const fs::path prog = Program("Setup.exe", HandPackage({f}, true));
  const fs::path target = dir / "T";
  const childrun::Outcome r = Install(prog, target, 0);
  ASSERT_EQ(r.code, 0) << r.out;
  const Stat st = StatOf(target / "Data" / "tool");
  EXPECT_EQ(Octal(st.mode), "0777");
  EXPECT_EQ(st.mtime.tv_sec, -86400);
  EXPECT_EQ(st.mtime.tv_nsec, 5);

  const fs::path damaged = Program("Bad.exe", HandPackage({bad}, true));
  const childrun::Outcome d = Install(damaged, dir / "U", 022);
  EXPECT_EQ(d.code, 1);
  EXPECT_EQ(d.out, "Error: the package's directory is damaged\n");
  EXPECT_FALSE(fs::exists(dir / "U"));
}

TEST_F(InstalledFilesTest, AFileThatWouldChangeItsOwnerIsNotReplacedAndNothingIsWritten) {
  // A user who is not the superuser cannot give a file another user's
  // owner: such a file is not replaced, and the run writes nothing at all.
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to run a program as another user";
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  const fs::path prog = Program("Setup.exe", HandPackage({{"Data\\a\\new.txt", "new"}, {"Data\\root.txt", "new"}}, true));
  const fs::path target = dir / "T";
  WriteFile(target / "Data" / "root.txt", "the superuser's");
  for (const fs::path& p : {target, target / "Data"}) ASSERT_EQ(::chown(p.c_str(), kOtherUser, kOtherUser), 0);
  const auto before = Tree(target);
  childrun::Spec spec{{prog.string(), "--target", target.string()}, dir, {}};
  spec.asUser = kOtherUser;
  const childrun::Outcome r = childrun::Run(spec);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "Error: " + (target / "Data" / "root.txt").string() +
                       " belongs to another user, or to a group this user is not in: replacing it would change its "
                       "owner; nothing was written\n");
  EXPECT_EQ(Tree(target), before);
  EXPECT_EQ(StatOf(target / "Data" / "root.txt").uid, 0u);
}

TEST_F(InstalledFilesTest, AFileSystemThatKeepsNoModesTakesAnUpdateWithOneWarning) {
  // An update through a layer whose change of mode fails as a file system
  // that keeps no modes answers it (ENOSYS through FUSE, EPERM, EOPNOTSUPP):
  // the new bytes are in place, each file and folder keeps what the file
  // system gives (here: the copy's mode, never wider), one warning says so,
  // and the run ends with exit code 0. Where modes are kept, the same
  // update narrows them as always.
  const fs::path img = dir / "img";
  WriteFile(img / "Data" / "app.sh", "new app");
  WriteFile(img / "Data" / "Sub" / "conf.txt", "new conf");
  ASSERT_EQ(::chmod((img / "Data" / "app.sh").c_str(), 0755), 0);
  ASSERT_EQ(::chmod((img / "Data" / "Sub" / "conf.txt").c_str(), 0640), 0);
  ASSERT_EQ(::chmod((img / "Data" / "Sub").c_str(), 0750), 0);
  ASSERT_NE(lib.create((dir / "pkg").c_str()), 0);
  ASSERT_NE(lib.add((img / "Data" / "app.sh").c_str(), "Data\\app.sh", nullptr), 0);
  ASSERT_NE(lib.add((img / "Data" / "Sub" / "conf.txt").c_str(), "Data\\Sub\\conf.txt", nullptr), 0);
  ASSERT_NE(lib.close(), 0);
  const fs::path prog = Program("Setup.exe", ReadFile(dir / "pkg.1"));
  const fs::path target = dir / "T";
  const std::string t = target.string();
  struct Case {
    std::string layer;  // FAIL_CHMOD, or empty: the file system keeps modes
    std::string error;
  };
  for (const Case& c : std::vector<Case>{{"ENOSYS", std::strerror(ENOSYS)},
                                         {"EPERM", std::strerror(EPERM)},
                                         {"EOPNOTSUPP", std::strerror(EOPNOTSUPP)},
                                         {"", ""}}) {
    SCOPED_TRACE(c.layer.empty() ? "modes kept" : c.layer);
    fs::remove_all(target);
    WriteFile(target / "Data" / "app.sh", "old app");
    WriteFile(target / "Data" / "Sub" / "conf.txt", "old conf");
    ASSERT_EQ(::chmod((target / "Data" / "app.sh").c_str(), 0644), 0);
    ASSERT_EQ(::chmod((target / "Data" / "Sub" / "conf.txt").c_str(), 0644), 0);
    ASSERT_EQ(::chmod((target / "Data" / "Sub").c_str(), 0777), 0);
    childrun::Spec spec{{prog.string(), "--target", t}, dir, {}};
    if (!c.layer.empty()) spec.env = {"LD_PRELOAD=" + kPauseAtLib, "FAIL_CHMOD=" + c.layer};
    spec.umaskBits = 022;
    const childrun::Outcome r = childrun::Run(spec);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(ReadFile(target / "Data" / "app.sh"), "new app");
    EXPECT_EQ(ReadFile(target / "Data" / "Sub" / "conf.txt"), "new conf");
    EXPECT_EQ(CopiesIn(target / "Data"), 0u);
    if (c.layer.empty()) {
      EXPECT_EQ(r.out, "2 files extracted to " + t + "\n");
      EXPECT_EQ(Octal(StatOf(target / "Data" / "app.sh").mode), "0644");
      EXPECT_EQ(Octal(StatOf(target / "Data" / "Sub" / "conf.txt").mode), "0640");
      EXPECT_EQ(Octal(StatOf(target / "Data" / "Sub").mode), "0750");
    } else {
      EXPECT_EQ(r.out, "Warning: the file system of " + t + " keeps no modes or times (" + c.error +
                           "): the files and folders take those it gives\n2 files extracted to " + t + "\n");
      EXPECT_EQ(Octal(StatOf(target / "Data" / "app.sh").mode), "0600");
      EXPECT_EQ(Octal(StatOf(target / "Data" / "Sub" / "conf.txt").mode), "0600");
      EXPECT_EQ(Octal(StatOf(target / "Data" / "Sub").mode), "0777");
    }
  }
}

TEST_F(InstalledFilesTest, OnlyTheCopiesAKilledRunMadeAreRemovedNeverAFileOfTheirName) {
  // Files named like the installer's copies stand in the target's folders
  // across an installation and an update: the user's own (of a run that no
  // mark records, and of the killed run's number but not its copy's kind),
  // another user's (of the killed run's number, in a folder its mark
  // records), one an earlier version's package installed, and another
  // user's mark with its copy. Only the copies the killed run made are
  // removed, and its mark.
  std::vector<HandFile> first, second;
  for (int i = 0; i < 5; ++i) {
    first.push_back({"Data\\A\\f" + std::to_string(i) + ".txt", "first " + std::to_string(i)});
    second.push_back({"Data\\A\\f" + std::to_string(i) + ".txt", "second " + std::to_string(i)});
  }
  const fs::path one = Program("One.exe", HandPackage(first, true));
  const fs::path two = Program("Two.exe", HandPackage(second, true));
  const fs::path target = dir / "T", a = target / "Data" / "A";
  const std::string t = target.string();
  WriteFile(a / ".vask-1111111111111111-00000000.tmp", "the user's own");
  WriteFile(a / ".vask-0123456789abcdef.tmp", "installed by an earlier version's package");
  ASSERT_EQ(Install(one, target, 022).out, "5 files extracted to " + t + "\n");

  // A run killed outright once its copies are written.
  const Pause pause{dir / "held"};
  pause.Clear();
  childrun::Child killed = childrun::Start({{one.string(), "--target", t}, dir, pause.Env("rename:1")});
  ASSERT_TRUE(pause.Reached());
  ::kill(killed.pid, SIGKILL);
  EXPECT_EQ(childrun::Wait(killed, std::chrono::minutes(1)).signal, SIGKILL);
  EXPECT_EQ(CopiesIn(a), 6u);  // its 5, and the user's own
  std::string run;
  for (const auto& e : fs::directory_iterator(target)) {
    const std::string name = e.path().filename().string();
    if (name.size() == 26 && name.rfind(".vask-", 0) == 0 && name.substr(22) == ".run") run = name.substr(6, 16);
  }
  ASSERT_EQ(run.size(), 16u);
  WriteFile(a / (".vask-" + run + "-ffffffff.tmp"), "the user's own, hard-linked elsewhere");
  fs::create_hard_link(a / (".vask-" + run + "-ffffffff.tmp"), dir / "elsewhere.txt");
  const bool root = ::geteuid() == 0;
  if (root) {
    WriteFile(a / (".vask-" + run + "-fffffffe.tmp"), "another user's");
    ASSERT_EQ(::chown((a / (".vask-" + run + "-fffffffe.tmp")).c_str(), kOtherUser, kOtherUser), 0);
    LeaveKilledRunsCopies(target, "2222222222222222", {"Data/A"});
    for (const fs::path& p : {target / ".vask-2222222222222222.run", a / ".vask-2222222222222222-00000000.tmp"})
      ASSERT_EQ(::chown(p.c_str(), kOtherUser, kOtherUser), 0);
  }

  const childrun::Outcome r = Install(two, target, 022);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "Removed 5 temporary files that an interrupted installation left in " + t +
                       "\n5 files extracted to " + t + "\n");
  EXPECT_FALSE(fs::exists(target / (".vask-" + run + ".run")));
  EXPECT_EQ(ReadFile(a / ".vask-1111111111111111-00000000.tmp"), "the user's own");
  EXPECT_EQ(ReadFile(a / ".vask-0123456789abcdef.tmp"), "installed by an earlier version's package");
  EXPECT_EQ(ReadFile(a / (".vask-" + run + "-ffffffff.tmp")), "the user's own, hard-linked elsewhere");
  if (root) {
    EXPECT_EQ(ReadFile(a / (".vask-" + run + "-fffffffe.tmp")), "another user's");
    EXPECT_TRUE(fs::exists(target / ".vask-2222222222222222.run"));
    EXPECT_TRUE(fs::exists(a / ".vask-2222222222222222-00000000.tmp"));
  }
  EXPECT_EQ(ReadFile(a / "f3.txt"), "second 3");

  // The next update finds nothing to remove.
  const childrun::Outcome again = Install(one, target, 022);
  EXPECT_EQ(again.out, "5 files extracted to " + t + "\n");
}

}  // namespace
