// Installations on file systems that are not like the kernel's own, made
// by a layer preloaded into the installation program (pause_at.cpp), no
// mounts needed: one that shows every file 0777 (exFAT, NTFS through FUSE),
// one that takes no locks, one through FUSE whose driver damages a file it
// was given, and one through FUSE that refuses every change of mode (FAT
// through fusefat). The copies of a killed run are cleared on each, and a
// run never says that wrong bytes were installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_run.h"
#include "program_fixture.h"

namespace {

using namespace programfixture;
using namespace std::chrono_literals;

class FileSystemsTest : public ProgramRunsTest {
 protected:
  FileSystemsTest() : ProgramRunsTest("filesystems") {}

  // A run of prog into the target through the layer (its variables), held
  // where pauseAt says.
  childrun::Spec Run(const fs::path& prog, std::vector<std::string> layer, const std::string& pauseAt = "") {
    childrun::Spec spec{{prog.string(), "--target", target.string()}, dir, {}};
    if (!pauseAt.empty()) spec.env = pause.Env(pauseAt);
    else if (!layer.empty()) spec.env = {"LD_PRELOAD=" + kPauseAtLib};
    spec.env.insert(spec.env.end(), layer.begin(), layer.end());
    return spec;
  }
  // The copies left anywhere below the target.
  std::size_t CopiesLeft() const {
    std::size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(target))
      n += e.is_directory() ? CopiesIn(e.path()) : 0;
    return n + CopiesIn(target);
  }
  std::size_t MarksLeft() const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(target)) {
      const std::string name = e.path().filename().string();
      n += name.rfind(".vask-", 0) == 0 && name.size() == 26 && name.substr(22) == ".run";
    }
    return n;
  }

  fs::path target;
  Pause pause;
};

std::vector<HandFile> Files(const std::string& text) {
  std::vector<HandFile> files;
  for (int i = 0; i < 12; ++i)
    files.push_back({"Data\\D" + std::to_string(i % 3) + "\\f" + std::to_string(i) + ".txt",
                     text + " " + std::to_string(i)});
  return files;
}

TEST_F(FileSystemsTest, AKilledRunsCopiesAreClearedOnFileSystemsWithoutModesOrLocks) {
  // Over an earlier installation, a run is killed outright once its copies
  // are written; the next run through the same layer removes exactly them
  // and says so. Where the file system takes no locks, the mark tells the
  // run's process, which is gone. The control keeps modes and locks.
  const fs::path one = WriteProgram("One.exe", Files("first"), true);
  const fs::path two = WriteProgram("Two.exe", Files("second"), true);
  struct Case {
    std::string what;
    std::vector<std::string> layer;
  };
  for (const Case& c : std::vector<Case>{{"every file shows 0777", {"SHOW_MODE=0777"}},
                                         {"every file shows 0755", {"SHOW_MODE=0755"}},
                                         {"no locks (ENOLCK)", {"FAIL_FLOCK=ENOLCK"}},
                                         {"no locks (EINVAL)", {"FAIL_FLOCK=EINVAL"}},
                                         {"0777 and no locks", {"SHOW_MODE=0777", "FAIL_FLOCK=EOPNOTSUPP"}},
                                         {"modes and locks kept", {}}}) {
    SCOPED_TRACE(c.what);
    target = dir / "T";
    fs::remove_all(target);
    pause = {dir / "held"};
    pause.Clear();
    const std::string t = target.string();
    ASSERT_EQ(childrun::Run(Run(one, c.layer)).code, 0);
    childrun::Child killed = Start(Run(two, c.layer, "rename:1"));
    ASSERT_TRUE(pause.Reached());
    ::kill(killed.pid, SIGKILL);
    EXPECT_EQ(childrun::Wait(killed, 1min).signal, SIGKILL);
    ASSERT_EQ(CopiesLeft(), 12u);
    ASSERT_EQ(MarksLeft(), 1u);

    const childrun::Outcome r = childrun::Run(Run(one, c.layer));
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Removed 12 temporary files that an interrupted installation left in " + t + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(CopiesLeft(), 0u);
    EXPECT_EQ(MarksLeft(), 0u);
    EXPECT_EQ(ReadFile(target / "Data" / "D1" / "f4.txt"), "first 4");
  }
}

TEST_F(FileSystemsTest, WithoutLocksTheCopiesOfARunStillGoingAreNeverCleared) {
  // Two runs into one target where no lock can be had: the later one cannot
  // wait for the earlier, but it clears nothing of a run whose process
  // lives; the earlier then puts its own files in place.
  const fs::path one = WriteProgram("One.exe", Files("first"), true);
  const fs::path two = WriteProgram("Two.exe", Files("second"), true);
  target = dir / "T";
  pause = {dir / "held"};
  pause.Clear();
  const std::vector<std::string> layer = {"FAIL_FLOCK=ENOLCK"};
  ASSERT_EQ(childrun::Run(Run(one, layer)).code, 0);
  childrun::Child held = Start(Run(two, layer, "rename:1"));
  ASSERT_TRUE(pause.Reached());
  const childrun::Outcome meanwhile = childrun::Run(Run(one, layer));
  EXPECT_EQ(meanwhile.out, "12 files extracted to " + target.string() + "\n");
  EXPECT_EQ(CopiesLeft(), 12u);
  pause.Go();
  const childrun::Outcome r = childrun::Wait(held, 1min);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(ReadFile(target / "Data" / "D1" / "f4.txt"), "second 4");
  EXPECT_EQ(CopiesLeft(), 0u);
  EXPECT_EQ(MarksLeft(), 0u);
}

TEST_F(FileSystemsTest, ThroughFuseEveryFileIsReadBackAndWrongBytesAreNeverReportedInstalled) {
  // A driver that damages a file once it has taken its place: the run reads
  // every file back, names the damage in one line, and ends with exit code
  // 1; where nothing is damaged it ends as always.
  const fs::path one = WriteProgram("One.exe", Files("first"), true);
  target = dir / "T";
  const std::string t = target.string();
  const childrun::Outcome sound = childrun::Run(Run(one, {"FAKE_FUSE=1"}));
  EXPECT_EQ(sound.code, 0);
  EXPECT_EQ(sound.out, "12 files extracted to " + t + "\n");

  const childrun::Outcome damaged = childrun::Run(Run(one, {"FAKE_FUSE=1", "DAMAGE_AT_RENAME=2"}));
  EXPECT_EQ(damaged.code, 1);
  EXPECT_EQ(damaged.out, "Error: the file system of " + t +
                             " gave back other bytes than were written for 1 file (the first: " + t +
                             "/Data/D1/f1.txt): its driver damaged them once they were written; they stay as they "
                             "are: install onto another file system\n");
  EXPECT_EQ(CopiesLeft(), 0u);
  EXPECT_EQ(MarksLeft(), 0u);
}

TEST_F(FileSystemsTest, ThroughFuseWithoutModesNewFilesAreWrittenInTheirPlacesAsTarDoes) {
  // FAT through FUSE removes names wrongly: a fresh installation there
  // writes each new file under its own name, so no copy's name is ever
  // removed; an update still writes copies, as the files exist.
  const fs::path one = WriteProgram("One.exe", Files("first"), true);
  const fs::path two = WriteProgram("Two.exe", Files("second"), true);
  target = dir / "T";
  const std::string t = target.string();
  const fs::path log = dir / "made.log";
  const std::vector<std::string> layer = {"FAKE_FUSE=1", "FAIL_CHMOD=ENOSYS", "PAUSE_LOG=" + log.string()};
  const childrun::Outcome fresh = childrun::Run(Run(one, layer));
  EXPECT_EQ(fresh.code, 0);
  EXPECT_EQ(fresh.out, "12 files extracted to " + t + "\n");
  const std::string made = ReadFile(log);
  EXPECT_EQ(made.find(".vask-"), std::string::npos) << made;
  EXPECT_NE(made.find("file f4.txt\n"), std::string::npos) << made;

  fs::remove(log);
  const childrun::Outcome update = childrun::Run(Run(two, layer));
  EXPECT_EQ(update.code, 0);
  EXPECT_NE(ReadFile(log).find(".vask-"), std::string::npos);
  EXPECT_EQ(ReadFile(target / "Data" / "D1" / "f4.txt"), "second 4");
  EXPECT_EQ(CopiesLeft(), 0u);

  // Without FUSE the same refusals of a change of mode keep the copies.
  fs::remove_all(target);
  fs::remove(log);
  EXPECT_EQ(childrun::Run(Run(one, {"FAIL_CHMOD=ENOSYS", "PAUSE_LOG=" + log.string()})).code, 0);
  EXPECT_NE(ReadFile(log).find(".vask-"), std::string::npos);
}

}  // namespace
