// Installations as the superuser where other users can reach: a lock that
// another user takes on the target never holds them up for good, and what
// another user put where others could have put it is never left that
// user's. Other users' own folders, which no one else could have put there,
// stay as they are whoever installs. The users are numbers that need no
// account; the tests need the superuser.
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "child_run.h"
#include "program_fixture.h"

namespace {

using namespace programfixture;
using namespace std::chrono_literals;

constexpr uid_t kOwner = 2001;     // owns the target, or folders in it
constexpr uid_t kStranger = 3001;  // owns nothing there

struct Owned {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
};
Owned OwnedOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return {st.st_uid, st.st_gid, st.st_mode & 07777};
}
std::string Octal(mode_t m) {
  char b[16];
  std::snprintf(b, sizeof b, "%04o", static_cast<unsigned>(m));
  return b;
}
void Chown(const fs::path& p, uid_t user) { ASSERT_EQ(::lchown(p.c_str(), user, user), 0) << p; }

// A process of another user that holds an exclusive lock (flock) on a
// folder until the test lets it go.
class ForeignLock {
 public:
  ForeignLock(const fs::path& folder, uid_t user) {
    const std::string path = folder.string();
    int ready[2], go[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(go[1]);
      char c = 1;
      const int fd = ::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0
                         ? ::open(path.c_str(), O_RDONLY | O_DIRECTORY)
                         : -1;
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], &c, 1) != 1) ::_exit(1);
      while (::read(go[0], &c, 1) < 0) {  // until the test lets go
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    go_ = go[1];
    char c = 0;
    held_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
  }
  ~ForeignLock() { LetGo(); }
  ForeignLock(const ForeignLock&) = delete;
  ForeignLock& operator=(const ForeignLock&) = delete;

  bool Held() const { return held_; }
  pid_t Pid() const { return pid_; }
  void LetGo() {
    if (go_ >= 0) ::close(go_);
    go_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  bool held_ = false;
};

class OtherUsersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to act as other users";
    char tmpl[] = "/tmp/otherusersXXXXXX";
    dir = mkdtemp(tmpl);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_TRUE(lib.create && lib.add && lib.close) << dlerror();
    // The image: a program, a script, a folder of the group's.
    const fs::path img = dir / "img";
    WriteFile(img / "Data" / "app.sh", "#!/bin/sh\necho installed\n");
    WriteFile(img / "Data" / "Sub" / "conf.txt", "setting=1\n");
    ASSERT_EQ(::chmod((img / "Data" / "app.sh").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((img / "Data" / "Sub" / "conf.txt").c_str(), 0640), 0);
    ASSERT_EQ(::chmod((img / "Data" / "Sub").c_str(), 0750), 0);
    ASSERT_EQ(::chmod((img / "Data").c_str(), 0755), 0);
    ProgramOfTree(lib, img, dir, dir / "Setup.exe");
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }

  childrun::Spec Install(const fs::path& target, uid_t as = static_cast<uid_t>(-1)) {
    childrun::Spec spec{{(dir / "Setup.exe").string(), "--target", target.string()}, dir, {}};
    spec.umaskBits = 022;
    spec.asUser = as;
    return spec;
  }
  // The package's files and folders are the superuser's, with the packed
  // modes less the umask, and hold the packed bytes.
  void ExpectTheSuperusersAsPacked(const fs::path& target) {
    const std::vector<std::pair<std::string, mode_t>> expected = {
        {"Data", 0755}, {"Data/app.sh", 0755}, {"Data/Sub", 0750}, {"Data/Sub/conf.txt", 0640}};
    for (const auto& [rel, mode] : expected) {
      SCOPED_TRACE(rel);
      const Owned o = OwnedOf(target / rel);
      EXPECT_EQ(o.uid, 0u);
      EXPECT_EQ(o.gid, 0u);
      EXPECT_EQ(Octal(o.mode), Octal(mode));
    }
    EXPECT_EQ(ReadFile(target / "Data" / "app.sh"), "#!/bin/sh\necho installed\n");
    EXPECT_EQ(ReadFile(target / "Data" / "Sub" / "conf.txt"), "setting=1\n");
  }

  fs::path dir;
  Lib lib;
};

TEST_F(OtherUsersTest, AStrangersLockOnTheTargetHoldsUpNeitherTheSuperuserNorTheFoldersOwner) {
  // A user who cannot write in the target locks it (as `flock -x T sleep`
  // would): no installation is his, and neither the superuser's update nor
  // the owner's waits for it, or says that another installation runs.
  const fs::path target = dir / "T";
  fs::create_directory(target);
  Chown(target, kOwner);
  const std::string done = "2 files extracted to " + target.string() + "\n";
  ASSERT_EQ(childrun::Run(Install(target, kOwner)).out, done);

  ForeignLock stranger(target, kStranger);
  ASSERT_TRUE(stranger.Held());
  for (const uid_t as : {static_cast<uid_t>(-1), kOwner}) {
    SCOPED_TRACE(as == kOwner ? "the owner" : "the superuser");
    childrun::Child run = childrun::Start(Install(target, as));
    const childrun::Outcome r = childrun::Wait(run, 10s);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, done);
  }
  EXPECT_EQ(OwnedOf(target / "Data" / "app.sh").uid, kOwner);
}

TEST_F(OtherUsersTest, ALockOfAUserWhoCouldInstallThereIsWaitedForAWhileAndNamed) {
  // The target's owner holds a lock on it: the superuser's update waits,
  // naming the process and its user, and goes on once the lock is let go;
  // a lock that is never let go holds it up no longer than the bound.
  const fs::path target = dir / "T";
  fs::create_directory(target);
  Chown(target, kOwner);
  const std::string t = target.string();
  const std::string done = "2 files extracted to " + t + "\n";
  {
    ForeignLock owner(target, kOwner);
    ASSERT_TRUE(owner.Held());
    const std::string waiting = "Waiting at most 20 seconds for process " + std::to_string(owner.Pid()) + " (";
    childrun::Child run = childrun::Start(Install(target));
    ASSERT_TRUE(childrun::ReadUntil(run, "which holds a lock on " + t + "...\n", 10s)) << run.seen;
    owner.LetGo();
    const childrun::Outcome r = childrun::Wait(run, 10s);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind(waiting, 0), 0u) << r.out;
    EXPECT_NE(r.out.find(") of user 2001, which holds a lock on " + t + "...\n" + done), std::string::npos) << r.out;
  }
  ForeignLock owner(target, kOwner);
  ASSERT_TRUE(owner.Held());
  const auto start = std::chrono::steady_clock::now();
  childrun::Child run = childrun::Start(Install(target));
  const childrun::Outcome r = childrun::Wait(run, 60s);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20s);
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("\nProcess " + std::to_string(owner.Pid()) + " (") , std::string::npos) << r.out;
  EXPECT_NE(r.out.find(") of user 2001 still holds a lock on " + t +
                       ": the installation goes on without waiting for it any longer\n" + done),
            std::string::npos)
      << r.out;
  EXPECT_EQ(CopiesIn(target / "Data"), 0u);
}

TEST_F(OtherUsersTest, WhatAnotherUserPutWhereOthersCouldWriteBecomesTheSuperusers) {
  // Before the superuser installs, a stranger puts the package's folders
  // and a file (writable by all) where others may write: in a shared 1777
  // folder, a 0777 one, and the default target of a program started in a
  // shared folder. Everything installed is then the superuser's, as packed;
  // a run that fails gives the folders back as they were.
  struct Case {
    std::string what;
    mode_t shared;        // the folder others may write in
    bool defaultTarget;   // the program runs there with no option; else --target the shared folder
    bool fails;           // under a file size limit that no file fits
  };
  for (const Case& c : std::vector<Case>{{"a shared 1777 target", 01777, false, false},
                                         {"a 0777 target", 0777, false, false},
                                         {"the default target in a shared folder", 01777, true, false},
                                         {"a run that fails", 01777, false, true}}) {
    SCOPED_TRACE(c.what);
    const fs::path shared = dir / "shared";
    fs::remove_all(shared);
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), c.shared), 0);
    const fs::path target = c.defaultTarget ? shared / "Setup" : shared;
    std::vector<fs::path> planted = {target / "Data", target / "Data" / "Sub"};
    if (c.defaultTarget) planted.insert(planted.begin(), target);
    for (const fs::path& p : planted) {
      fs::create_directories(p);
      ASSERT_EQ(::chmod(p.c_str(), 0777), 0);
      Chown(p, kStranger);
    }
    WriteFile(target / "Data" / "app.sh", "#!/bin/sh\necho planted\n");
    ASSERT_EQ(::chmod((target / "Data" / "app.sh").c_str(), 0777), 0);
    Chown(target / "Data" / "app.sh", kStranger);

    childrun::Spec spec = Install(target);
    if (c.defaultTarget) {
      fs::copy_file(dir / "Setup.exe", shared / "Setup.exe");
      spec.argv = {(shared / "Setup.exe").string()};
      spec.dir = shared;
    }
    if (c.fails) {
      spec.fileSizeLimit = 4;
      spec.ignoreXfsz = true;
    }
    const childrun::Outcome r = childrun::Run(spec);
    if (c.fails) {
      EXPECT_EQ(r.code, 1) << r.out;
      for (const fs::path& p : planted) {
        const Owned o = OwnedOf(p);
        EXPECT_EQ(o.uid, kStranger) << p;
        EXPECT_EQ(Octal(o.mode), "0777") << p;
      }
      EXPECT_EQ(ReadFile(target / "Data" / "app.sh"), "#!/bin/sh\necho planted\n");
      continue;
    }
    EXPECT_EQ(r.code, 0) << r.out;
    const std::string shown = c.defaultTarget ? "Setup" : target.string();
    EXPECT_EQ(r.out, std::to_string(planted.size()) +
                         " folders and 1 file that other users owned where others could have put them are now the "
                         "superuser's\n2 files extracted to " +
                         shown + "\n");
    ExpectTheSuperusersAsPacked(target);
    if (c.defaultTarget) {
      const Owned o = OwnedOf(target);
      EXPECT_EQ(o.uid, 0u);
      EXPECT_EQ(Octal(o.mode), "0755");
    }
  }
}

TEST_F(OtherUsersTest, AnotherUsersFolderNoOneElseCouldHavePutThereStaysAsItIsWhoeverInstalls) {
  // The target is the superuser's alone; a folder of the package is another
  // user's, of modes that let the group or everyone write. The superuser's
  // update and a third user's installation leave its owner and mode; files
  // in it that a third user put there are taken, as anyone could have put
  // them there.
  const fs::path target = dir / "T";
  for (const mode_t mode : {0777, 02775, 01777}) {
    SCOPED_TRACE(Octal(mode));
    fs::remove_all(target);
    fs::create_directories(target / "Data");
    Chown(target / "Data", kOwner);
    ASSERT_EQ(::chmod((target / "Data").c_str(), mode), 0);
    WriteFile(target / "Data" / "app.sh", "planted");
    Chown(target / "Data" / "app.sh", kStranger);
    for (int run = 0; run < 2; ++run) {
      const childrun::Outcome r = childrun::Run(Install(target));
      EXPECT_EQ(r.code, 0) << r.out;
      const Owned o = OwnedOf(target / "Data");
      EXPECT_EQ(o.uid, kOwner);
      EXPECT_EQ(o.gid, kOwner);
      EXPECT_EQ(Octal(o.mode), Octal(mode));
      EXPECT_EQ(OwnedOf(target / "Data" / "app.sh").uid, 0u);
      EXPECT_EQ(Octal(OwnedOf(target / "Data" / "app.sh").mode), "0755");
    }
    if (mode & S_IWOTH) {  // a third user may install there too
      fs::remove_all(target / "Data" / "app.sh");
      fs::remove_all(target / "Data" / "Sub");
      ASSERT_EQ(::chmod(target.c_str(), 0777), 0);
      const childrun::Outcome r = childrun::Run(Install(target, kStranger));
      EXPECT_EQ(r.code, 0) << r.out;
      EXPECT_EQ(OwnedOf(target / "Data").uid, kOwner);
      EXPECT_EQ(Octal(OwnedOf(target / "Data").mode), Octal(mode));
      EXPECT_EQ(OwnedOf(target / "Data" / "app.sh").uid, kStranger);
      ASSERT_EQ(::chmod(target.c_str(), 0755), 0);
    }
  }
  // Where only the user could write, the user's own file keeps its owner.
  fs::remove_all(target);
  fs::create_directories(target / "Data");
  Chown(target / "Data", kOwner);
  WriteFile(target / "Data" / "app.sh", "the owner's");
  Chown(target / "Data" / "app.sh", kOwner);
  ASSERT_EQ(::chmod((target / "Data" / "app.sh").c_str(), 0700), 0);
  EXPECT_EQ(childrun::Run(Install(target)).code, 0);
  const Owned kept = OwnedOf(target / "Data" / "app.sh");
  EXPECT_EQ(kept.uid, kOwner);
  EXPECT_EQ(Octal(kept.mode), "0700");
  EXPECT_EQ(OwnedOf(target / "Data" / "Sub" / "conf.txt").uid, 0u);
}

}  // namespace
