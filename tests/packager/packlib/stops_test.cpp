// An installation program stopped by a signal, or writing its report into
// a pipe whose reader has gone: a stop takes back what the run made, says
// so and names the signal, then ends the run by it; a report nobody reads
// never stops an installation nor changes what its exit code says.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "child_run.h"
#include "program_fixture.h"

namespace {

using namespace programfixture;
class StubStopsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/stubstopsXXXXXX";
    dir = mkdtemp(tmpl);
    std::vector<HandFile> files;
    for (int i = 0; i < 20; ++i)
      files.push_back({"Data\\D" + std::to_string(i / 10) + "\\f" + std::to_string(i) + ".txt", "new " + std::to_string(i)});
    prog = dir / "Setup.exe";
    WriteFile(prog, MakeProgram(HandPackage(files, true), 0));
    fs::permissions(prog, fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(dir); }

  // A run into target held before it creates its n-th file, signalled there
  // with sig, then let go; its end.
  childrun::Outcome StoppedAt(const fs::path& target, int n, int sig) {
    const Pause pause{dir / "held"};
    pause.Clear();
    childrun::Child run =
        childrun::Start({{prog.string(), "--target", target.string()}, dir, pause.Env("create:" + std::to_string(n))});
    EXPECT_TRUE(pause.Reached());
    ::kill(run.pid, sig);
    pause.Go();
    const childrun::Outcome out = childrun::Wait(run, std::chrono::minutes(1));
    EXPECT_FALSE(out.timedOut) << out.out;
    return out;
  }

  fs::path dir, prog;
};

TEST_F(StubStopsTest, EverySignalThatWouldEndTheRunTakesBackWhatItMadeAndIsNamed) {
  // Each signal that ends a process by default and can be caught, while the
  // run writes: into a new folder, everything it made goes; over an earlier
  // installation, nothing has changed. The run then ends by the signal.
  const fs::path target = dir / "T";
  for (const auto& [sig, name] : childrun::StopSignals()) {
    SCOPED_TRACE(name);
    fs::remove_all(target);
    const childrun::Outcome fresh = StoppedAt(target, 10, sig);
    EXPECT_EQ(fresh.signal, sig) << fresh.out;
    EXPECT_EQ(fresh.out, "Error: the extraction was stopped by " + name +
                             "; the 10 files and 3 folders this run created were removed\n");
    EXPECT_FALSE(fs::exists(target));
  }
  ASSERT_EQ(childrun::Run({{prog.string(), "--target", target.string()}, dir, {}}).code, 0);
  const auto installed = Tree(target);
  for (const auto& [sig, name] :
       std::vector<std::pair<int, std::string>>{{SIGINT, "SIGINT"}, {SIGQUIT, "SIGQUIT"}, {SIGPIPE, "SIGPIPE"}}) {
    SCOPED_TRACE(name + " over an earlier installation");
    const childrun::Outcome update = StoppedAt(target, 15, sig);
    EXPECT_EQ(update.signal, sig) << update.out;
    EXPECT_EQ(update.out, "Error: the extraction was stopped by " + name + "; nothing was changed\n");
    EXPECT_EQ(Tree(target), installed);
  }
}

TEST_F(StubStopsTest, ASignalFromTheProgramsFirstMomentsIsNamed) {
  // A signal that comes as the program starts, before its own start-up (the
  // C++ run time's, its main) has run: a library loaded with it raises it
  // as the system loads it. The run writes nothing, says which signal
  // stopped it, and ends by it.
  const fs::path target = dir / "T";
  for (const auto& [sig, name] : childrun::StopSignals()) {
    if (sig == SIGPIPE || sig == SIGXFSZ) continue;  // raised by the process itself: its own failed write
    SCOPED_TRACE(name);
    const childrun::Outcome r = childrun::Run(
        {{prog.string(), "--target", target.string()}, dir, {"LD_PRELOAD=" + kPauseAtLib, "RAISE_AT_START=" + std::to_string(sig)}});
    EXPECT_EQ(r.signal, sig) << r.out;
    EXPECT_EQ(r.out, "Error: the extraction was stopped by " + name + "; nothing was written\n");
    EXPECT_FALSE(fs::exists(target));
  }
}

TEST_F(StubStopsTest, AReportNobodyReadsNeverStopsAnInstallationNorChangesItsExitCode) {
  // Standard output, standard error or both are pipes whose reader has gone
  // (Setup.exe | true), with SIGPIPE at its default: into a new folder, and
  // over an earlier installation with a copy that a killed run left (the run
  // says it removed it before it installs anything). Each installation ends
  // whole with exit code 0; what standard output could not take is said on
  // standard error where that can be read.
  const fs::path target = dir / "T";
  const std::string t = target.string();
  struct Case {
    std::string what;
    bool update, out, err;
    std::string read;  // what the output that can be read says
  };
  const std::string broken = std::string(" (cannot write to standard output: ") + std::strerror(EPIPE) + ")\n";
  const std::vector<Case> cases = {
      {"new, standard output", false, true, false, "20 files extracted to " + t + broken},
      {"new, standard error", false, false, true, "20 files extracted to " + t + "\n"},
      {"new, both", false, true, true, ""},
      {"update, standard output", true, true, false,
       "Removed 1 temporary file that an interrupted installation left in " + t + broken + "20 files extracted to " +
           t + broken},
      {"update, both", true, true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(target);
    if (c.update) {
      WriteFile(target / "Data" / "D0" / "f0.txt", "old 0");
      LeaveKilledRunsCopies(target, "00000000000000aa", {"Data/D1"});
    }
    childrun::Spec spec{{prog.string(), "--target", t}, dir, {}};
    spec.stdoutBroken = c.out;
    spec.stderrBroken = c.err;
    const childrun::Outcome r = childrun::Run(spec);
    ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, c.read);
    EXPECT_EQ(ReadFile(target / "Data" / "D0" / "f0.txt"), "new 0");
    EXPECT_EQ(ReadFile(target / "Data" / "D1" / "f19.txt"), "new 19");
    EXPECT_EQ(CopiesIn(target / "Data" / "D1"), 0u);
    EXPECT_FALSE(fs::exists(target / ".vask-00000000000000aa.run"));
  }

  // A list that standard output cannot take is no list; a run that fails
  // says so by its exit code even where its message cannot be read.
  childrun::Spec list{{prog.string(), "--list"}, dir, {}};
  list.stdoutBroken = true;
  const childrun::Outcome l = childrun::Run(list);
  EXPECT_EQ(l.code, 1);
  EXPECT_EQ(l.out, std::string("Error: cannot write to standard output: ") + std::strerror(EPIPE) + "\n");
  fs::remove_all(target);
  WriteFile(target, "a file where the folder goes");
  childrun::Spec failing{{prog.string(), "--target", t}, dir, {}};
  failing.stdoutBroken = failing.stderrBroken = true;
  const childrun::Outcome f = childrun::Run(failing);
  EXPECT_TRUE(f.exited) << "ended by signal " << f.signal;
  EXPECT_EQ(f.code, 1);
}

}  // namespace
