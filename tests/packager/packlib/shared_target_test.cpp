// Installation programs that meet in one target: two runs at once, a run
// stopped or killed at a given moment (held there by the pause_at library
// preloaded into it), a run whose target lies inside another's. No run
// takes back, or clears, what another run installed or is writing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "child_run.h"
#include "program_fixture.h"

namespace {

using namespace programfixture;
using namespace std::chrono_literals;

class SharedTargetTest : public ProgramRunsTest {
 protected:
  SharedTargetTest() : ProgramRunsTest("sharedtarget") {}

  // A run of prog into target; with pauseAt ("create:N", "rename:N") it is
  // held at that moment, and its mark file tells when it stands there.
  childrun::Spec Run(const fs::path& prog, const fs::path& target, const std::string& pauseAt = "") {
    childrun::Spec spec{{prog.string(), "--target", target.string()}, dir, {}};
    if (!pauseAt.empty()) spec.env = PauseOf(prog).Env(pauseAt);
    return spec;
  }
  Pause PauseOf(const fs::path& prog) const { return {dir / (prog.filename().string() + ".mark")}; }

  // Waits until the run of prog stands where it was to be held.
  bool Held(const fs::path& prog) { return PauseOf(prog).Reached(); }
  // Lets the held run of prog go on.
  void Go(const fs::path& prog) { PauseOf(prog).Go(); }

  // Sends the run of prog a signal; a held run then goes on to meet it.
  void Signal(const childrun::Child& run, const fs::path& prog, int sig) {
    ::kill(run.pid, sig);
    if (sig != SIGKILL) Go(prog);
  }
  // Its end; one that does not come within a minute is a failure.
  childrun::Outcome Finish(childrun::Child& run) {
    const childrun::Outcome out = childrun::Wait(run, std::chrono::minutes(1));
    EXPECT_FALSE(out.timedOut) << out.out;
    return out;
  }
};

std::vector<HandFile> Files(int count, int perFolder, const std::string& text) {
  std::vector<HandFile> files;
  for (int i = 0; i < count; ++i)
    files.push_back({"Data\\D" + std::to_string(i / perFolder) + "\\f" + std::to_string(i) + ".txt",
                     text + " " + std::to_string(i)});
  return files;
}

// The tree of files whose i-th file holds from(i)'s text.
std::map<std::string, std::string> Installed(int count, int perFolder, const std::function<std::string(int)>& from) {
  std::map<std::string, std::string> tree{{"Data/", ""}};
  for (int i = 0; i < count; ++i) {
    const std::string folder = "Data/D" + std::to_string(i / perFolder);
    tree[folder + "/"] = "";
    tree[folder + "/f" + std::to_string(i) + ".txt"] = from(i) + " " + std::to_string(i);
  }
  return tree;
}

TEST_F(SharedTargetTest, TwoRunsIntoOneTargetTakeTurnsAndNeverUndoEachOther) {
  // Two programs of the same 200 names (A's bytes "first", B's "second")
  // into one new folder: A is held while it writes, B started meanwhile
  // waits for it, saying so; then one of them is stopped at each moment.
  constexpr int kCount = 200, kPerFolder = 40;
  const fs::path a = WriteProgram("A.exe", Files(kCount, kPerFolder, "first"));
  const fs::path b = WriteProgram("B.exe", Files(kCount, kPerFolder, "second"));
  const fs::path target = dir / "T";
  const std::string t = target.string();
  const std::string waiting = "Waiting for another installation into " + t + " to finish...\n";
  const std::string done = std::to_string(kCount) + " files extracted to " + t + "\n";
  auto first = [](int) { return std::string("first"); };
  auto second = [](int) { return std::string("second"); };
  struct Case {
    std::string what;
    std::string pauseB;  // where B is held once it writes
    std::function<void(childrun::Child& runA, childrun::Child& runB)> act;  // B waits for A, A is held
    bool aDone;                      // A ends with its files in place; otherwise stopped by signalA
    int signalA;
    std::string outB;                // B's whole output; empty: B is stopped by SIGTERM
    std::string stopB;               // then its message
    std::function<std::string(int)> from;  // whose bytes each file holds at the end
  };
  const std::vector<Case> cases = {
      {"the later run stopped while it waits", "",
       [&](childrun::Child&, childrun::Child& runB) {
         ::kill(runB.pid, SIGTERM);
         childrun::ReadUntil(runB, "SIGTERM", 20s);
         Go(a);
       },
       true, 0, "", "Error: the extraction was stopped by SIGTERM; nothing was changed\n", first},
      {"the first run stopped while it writes", "",
       [&](childrun::Child& runA, childrun::Child&) { Signal(runA, a, SIGTERM); }, false, SIGTERM,
       waiting + done, "", second},
      {"the first run killed outright while it writes", "",
       [&](childrun::Child& runA, childrun::Child&) { Signal(runA, a, SIGKILL); }, false, SIGKILL,
       waiting + "Removed 99 temporary files that an interrupted installation left in " + t + "\n" + done, "",
       second},
      {"the later run stopped while it writes over the first's files", "create:50",
       [&](childrun::Child&, childrun::Child& runB) {
         Go(a);
         EXPECT_TRUE(Held(b));
         Signal(runB, b, SIGTERM);
       },
       true, 0, "", "Error: the extraction was stopped by SIGTERM; nothing was changed\n", first},
      {"the later run stopped while its copies take the files' places", "rename:50",
       [&](childrun::Child&, childrun::Child& runB) {
         Go(a);
         EXPECT_TRUE(Held(b));
         Signal(runB, b, SIGTERM);
       },
       true, 0, "",
       "Error: the extraction was stopped by SIGTERM; 50 files it had replaced keep their new bytes\n",
       [](int i) { return std::string(i < 50 ? "second" : "first"); }},
      {"both run to their end", "",
       [&](childrun::Child&, childrun::Child&) { Go(a); }, true, 0, waiting + done, "", second},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(target);
    for (const fs::path& p : {a, b}) PauseOf(p).Clear();
    childrun::Child runA = Start(Run(a, target, "create:100"));
    ASSERT_TRUE(Held(a));
    const auto whileAWrites = Tree(target);
    childrun::Child runB = Start(Run(b, target, c.pauseB));
    ASSERT_TRUE(childrun::ReadUntil(runB, waiting, 20s)) << runB.seen;
    EXPECT_EQ(Tree(target), whileAWrites);  // B writes nothing while it waits
    c.act(runA, runB);
    const childrun::Outcome outA = Finish(runA);
    const childrun::Outcome outB = Finish(runB);
    if (c.aDone) {
      EXPECT_EQ(outA.code, 0) << outA.out;
      EXPECT_EQ(outA.out, done);
    } else {
      EXPECT_EQ(outA.signal, c.signalA) << outA.out;
      if (c.signalA == SIGTERM) {
        EXPECT_EQ(outA.out, "Error: the extraction was stopped by SIGTERM; the 100 files and 5 folders this run "
                            "created were removed\n");
      }
    }
    if (c.outB.empty()) {
      EXPECT_EQ(outB.signal, SIGTERM) << outB.out;
      EXPECT_EQ(outB.out, waiting + c.stopB);
    } else {
      EXPECT_EQ(outB.code, 0) << outB.out;
      EXPECT_EQ(outB.out, c.outB);
    }
    EXPECT_EQ(Tree(target), Installed(kCount, kPerFolder, c.from));
  }
}

TEST_F(SharedTargetTest, AnUndoTakesBackOnlyWhatIsStillTheRunsOwn) {
  // A run stopped after it made 100 files in a new folder (each still under
  // the name of its copy), while others changed what it made: a file put in
  // place of one of its own, a file put into one of its folders. Those
  // stay, and the folders that hold them.
  const fs::path prog = WriteProgram("Setup.exe", Files(200, 40, "own"));
  const fs::path target = dir / "T";
  childrun::Child run = Start(Run(prog, target, "create:100"));
  ASSERT_TRUE(Held(prog));
  ASSERT_EQ(CopiesIn(target / "Data" / "D0"), 40u);
  const fs::path replaced = fs::directory_iterator(target / "Data" / "D0")->path();
  fs::remove(replaced);
  WriteFile(replaced, "another's");
  WriteFile(target / "Data" / "D1" / "another.txt", "another's");
  Signal(run, prog, SIGTERM);
  const childrun::Outcome out = Finish(run);
  EXPECT_EQ(out.signal, SIGTERM);
  // It made 100 files and T, Data, D0, D1, D2: D2 alone is empty again.
  EXPECT_EQ(out.out,
            "Error: the extraction was stopped by SIGTERM; the 99 files and 1 folder this run created were removed\n");
  EXPECT_EQ(Tree(target), (std::map<std::string, std::string>{{"Data/", ""},
                                                              {"Data/D0/", ""},
                                                              {"Data/D0/" + replaced.filename().string(), "another's"},
                                                              {"Data/D1/", ""},
                                                              {"Data/D1/another.txt", "another's"}}));
}

TEST_F(SharedTargetTest, ARunAfterAKillClearsTheKilledRunsCopiesAndNothingElse) {
  // Over an earlier installation every file is written to a copy beside it,
  // and the copies take the files' places once all are written. A run killed
  // outright before that leaves its copies and its mark, which records
  // where it wrote them; the next run clears them, wherever the mark says
  // (also in a folder of One's alone), but not the copies of a run still
  // going, nor a file of the copies' names that no mark records, nor
  // anything of another name or a link.
  std::vector<HandFile> first, second;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "Data\\A\\f" + std::to_string(i) + ".txt";
    first.push_back({name, "first " + std::to_string(i)});
    second.push_back({name, "second " + std::to_string(i)});
  }
  first.push_back({"Data\\B\\last.txt", "first last"});
  const fs::path one = WriteProgram("One.exe", first);
  const fs::path two = WriteProgram("Two.exe", second);
  const fs::path target = dir / "T", a = target / "Data" / "A";
  const std::string t = target.string();
  ASSERT_EQ(childrun::Run(Run(one, target)).code, 0);
  fs::create_symlink("../../../outside.txt", a / ".vask-0123456789abcdef-00000000.tmp");
  WriteFile(a / ".vask-0123456789ABCDEF.tmp", "another pattern");
  WriteFile(a / ".vask-0123456789abcdef.tmp", "an earlier version's pattern");
  WriteFile(a / "x.vask-0123456789abcdef-00000000.tmp", "another pattern");
  fs::create_directories(a / ".vask-00000000000000bb-00000000.tmp");
  WriteFile(target / "Data" / ".vask-00000000000000cc-00000000.tmp", "the user's own, recorded by no mark");
  WriteFile(target / "Other" / ".vask-00000000000000aa-00000000.tmp", "not in the package's folders");
  const auto installed = Tree(target);

  // The run to be killed is held once all its copies are written.
  childrun::Child killed = Start(Run(one, target, "rename:1"));
  ASSERT_TRUE(Held(one));
  EXPECT_EQ(CopiesIn(a), 40u);
  EXPECT_EQ(CopiesIn(target / "Data" / "B"), 1u);

  // Another run meanwhile waits, and leaves the copies of the one going.
  childrun::Child meanwhile = Start(Run(two, target));
  ASSERT_TRUE(childrun::ReadUntil(meanwhile, "Waiting", 20s));
  EXPECT_EQ(CopiesIn(a), 40u);
  Signal(killed, one, SIGKILL);
  EXPECT_EQ(Finish(killed).signal, SIGKILL);
  const childrun::Outcome m = Finish(meanwhile);
  EXPECT_EQ(m.code, 0) << m.out;
  EXPECT_EQ(m.out, "Waiting for another installation into " + t + " to finish...\nRemoved 41 temporary files that "
                   "an interrupted installation left in " + t + "\n40 files extracted to " + t + "\n");
  EXPECT_EQ(ReadFile(a / "f7.txt"), "second 7");
  EXPECT_EQ(CopiesIn(target / "Data" / "B"), 0u);

  // Nothing of the killed run is left for One's next run to clear.
  const childrun::Outcome after = childrun::Run(Run(one, target));
  EXPECT_EQ(after.code, 0) << after.out;
  EXPECT_EQ(after.out, "41 files extracted to " + t + "\n");
  EXPECT_EQ(Tree(target), installed);
}

TEST_F(SharedTargetTest, RunsWhoseTargetsHoldOneAnotherClearNoneOfEachOthersCopies) {
  // Outer.exe goes into T, Inner.exe into T/Data: both write T/Data/A. Each
  // is held with its copies written while the other runs to its end; the
  // copies of the one held stay, and it then ends with its own files.
  std::vector<HandFile> outer, inner;
  for (int i = 0; i < 10; ++i) {
    outer.push_back({"Data\\A\\f" + std::to_string(i) + ".txt", "outer " + std::to_string(i)});
    inner.push_back({"A\\f" + std::to_string(i) + ".txt", "inner " + std::to_string(i)});
  }
  const fs::path out = WriteProgram("Outer.exe", outer), in = WriteProgram("Inner.exe", inner);
  const fs::path t = dir / "T", data = t / "Data";
  struct Case {
    fs::path held, heldTarget, other, otherTarget;
    std::string text;  // of the held run's files
  };
  for (const Case& c : {Case{in, data, out, t, "inner"}, Case{out, t, in, data, "outer"}}) {
    SCOPED_TRACE(c.held.filename().string() + " held");
    fs::remove_all(t);
    PauseOf(c.held).Clear();
    ASSERT_EQ(childrun::Run(Run(out, t)).code, 0);
    childrun::Child held = Start(Run(c.held, c.heldTarget, "rename:1"));
    ASSERT_TRUE(Held(c.held));
    childrun::Child otherRun = Start(Run(c.other, c.otherTarget));
    const childrun::Outcome other = Finish(otherRun);
    EXPECT_EQ(other.code, 0) << other.out;
    EXPECT_EQ(other.out.find("Removed"), std::string::npos) << other.out;
    EXPECT_EQ(CopiesIn(data / "A"), 10u);
    Go(c.held);
    EXPECT_EQ(Finish(held).code, 0);
    EXPECT_EQ(CopiesIn(data / "A"), 0u);
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(ReadFile(data / "A" / ("f" + std::to_string(i) + ".txt")), c.text + " " + std::to_string(i));
  }
}

TEST_F(SharedTargetTest, AFolderThatAnotherRunTakesBackUnderALiveRunIsMadeAgain) {
  // Inner.exe into T/Data makes T/Data/Data and is held before its first
  // file; Outer.exe into T, whose file goes to T/Data/Data/Sub, opens that
  // folder and is held before it makes Sub in it. Inner is stopped and takes
  // back its empty folder; Outer then makes what it needs anew and ends
  // with its file in place.
  const fs::path inner = WriteProgram("Inner.exe", {{"Data\\x.txt", "inner"}});
  const fs::path outer = WriteProgram("Outer.exe", {{"Data\\Data\\Sub\\y.txt", "outer"}});
  const fs::path t = dir / "T";
  fs::create_directories(t / "Data");
  childrun::Child in = Start(Run(inner, t / "Data", "create:1"));
  ASSERT_TRUE(Held(inner));
  ASSERT_TRUE(fs::is_directory(t / "Data" / "Data"));
  childrun::Child out = Start(Run(outer, t, "mkdir:1"));
  ASSERT_TRUE(Held(outer));
  Signal(in, inner, SIGINT);
  const childrun::Outcome i = Finish(in);
  EXPECT_EQ(i.signal, SIGINT);
  EXPECT_EQ(i.out, "Error: the extraction was stopped by SIGINT; the 1 file and 1 folder this run created were removed\n");
  EXPECT_FALSE(fs::exists(t / "Data" / "Data"));
  Go(outer);
  const childrun::Outcome o = Finish(out);
  EXPECT_EQ(o.code, 0) << o.out;
  EXPECT_EQ(o.out, "1 files extracted to " + t.string() + "\n");
  EXPECT_EQ(Tree(t), (std::map<std::string, std::string>{
                         {"Data/", ""}, {"Data/Data/", ""}, {"Data/Data/Sub/", ""}, {"Data/Data/Sub/y.txt", "outer"}}));
}

}  // namespace
