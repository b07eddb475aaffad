/*
 * Tests TqvIniFile, which loads a file into sections of raw lines, serves case-insensitive reads
 * and writes from memory, and writes a normalised copy back with CR LF line ends. A writable
 * object on an existing file holds a lock that refuses a second writer. Writes reach disk through
 * UpdateFile, through an all-empty WriteString or through the destructor. The qvRegIni tests cover
 * a per-path cache of such objects: reads open an entry read-only, the first write reopens it
 * writable, and closing, discarding or program exit decide whether pending changes reach disk.
 * Tests that check program exit run in a forked child.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "qvIniFile.h"
#include "qvRegIni.h"
#include "qvSysUtils.h"
#include "tempdir.h"

using qvSysUtils::EInOutError;

namespace {
// Bit flags. Load passes them to the constructor as four separate bools in the order Skip, Keys,
// TrimEq, Strip, and All sets all four.
enum Options { Skip = 1, Keys = 2, TrimEq = 4, Strip = 8, All = 15 };

// Section names are compared with ==, so case matters here, unlike in ReadString. If several
// sections match, the last one's raw lines win, and a missing section gives an empty list.
std::vector<std::string> Lines(TqvIniFile& ini, const std::string& section) {
  std::vector<std::string> out;
  for (int i = 0; i < ini.Sections().Count(); ++i)
    if (ini.Sections().Name(i) == section) out = ini.Sections().GetSection(i)->Items();
  return out;
}
}  // namespace

class IniFile : public TempDirTest {
protected:
  // Each call overwrites t.ini with the given text. Objects are read-only unless asked otherwise.
  std::unique_ptr<TqvIniFile> Load(const std::string& text, int options, bool readOnly = true) {
    std::string p = Write("t.ini", text);
    return std::make_unique<TqvIniFile>(p, readOnly, options & Skip, options & Keys, options & TrimEq,
                                        options & Strip);
  }
};

TEST_F(IniFile, LoadRulesLineByLine) {
  struct Case { const char* line; int options; const char* held; };  // held null: dropped
  const Case cases[] = {
      {"  key = value  ", All, "key=value"},
      {"  key = value  ", All & ~TrimEq, "key = value"},
      {"key\t=\t value", TrimEq, "key=value"},
      {"; note", All, nullptr},
      {"; note", 0, "; note"},
      {"; note", Keys, nullptr},
      {"; a=1", Keys, "; a=1"},
      {"# x=1", All, "# x=1"},
      {"=value", All, "=value"},
      {"= 'v'", All, "= 'v'"},
      {"a=\"x\"", All, "a=x"},
      {"a='x'", All, "a=x"},
      {"a = \"x y\"", All, "a=x y"},
      {"a=\"\"", All, "a="},
      {"a=\"", All, "a=\""},
      {"a=\"x'", All, "a=\"x'"},
      {"a=\"x\"", All & ~Strip, "a=\"x\""},
      {"a=\"x\" \"y\"", All, "a=x\" \"y"},
      {"plain", All, nullptr},
      {"plain", 0, "plain"},
      {" \t \t", 0, nullptr},
      {"\x1a", 0, nullptr},
      {"[A] ; note", All, nullptr},
      {"[A] ; note", 0, "[A] ; note"},
  };
  for (const Case& c : cases) {
    // The line sits between [S] and last=1, so each case also shows that the line neither opens a
    // new section nor takes the next line with it.
    auto ini = Load(std::string("[S]\r\n") + c.line + "\r\nlast=1\r\n", c.options);
    std::vector<std::string> expected;
    if (c.held) expected.push_back(c.held);
    expected.push_back("last=1");
    EXPECT_EQ(Lines(*ini, "S"), expected) << "line '" << c.line << "' options " << c.options;
  }
}

TEST_F(IniFile, SectionsAndLineEnds) {
  // before=1 comes ahead of any header and belongs to no section. The names keep their inner
  // blanks, and [] makes a section with an empty name.
  auto ini = Load("before=1\r\n[ A ]\r\nx=1\r\n[]\r\ne=2\r\n[B]\r\nb=1\r\n[b]\r\ngone=1\r\n[B]\r\n", All);
  TStringList names;
  ini->ReadSections(names);
  ASSERT_EQ(names.Count(), 3);
  EXPECT_EQ(names[0], " A ");
  EXPECT_EQ(names[1], "");
  EXPECT_EQ(names[2], "B");
  EXPECT_EQ(ini->ReadString(" a ", "x", "d"), "1");
  EXPECT_EQ(ini->ReadString("", "e", "d"), "2");
  EXPECT_EQ(ini->ReadString("B", "b", "d"), "1");
  // The later [b] repeats B regardless of case and adds no section, and its gone=1 line is not
  // readable afterwards.
  EXPECT_EQ(ini->ReadString("b", "gone", "d"), "d");
  // Loading alone never counts as a change.
  EXPECT_FALSE(ini->Modified());

  // LF alone and a lone CR end lines as well as CR LF; a UTF-8 byte order
  // mark before the first header is no part of it.
  for (const char* text : {"[S]\na=1\nb=2\n", "[S]\ra=1\rb=2", "[S]\r\na=1\nb=2\r", "\xEF\xBB\xBF[S]\r\na=1\r\nb=2\r\n"}) {
    auto f = Load(text, All);
    EXPECT_EQ(f->ReadString("S", "a", ""), "1") << text;
    // Both the section and the key are matched without regard to case.
    EXPECT_EQ(f->ReadString("s", "B", ""), "2") << text;
  }
}

TEST_F(IniFile, RepeatedKeysAndEmptyValues) {
  auto ini = Load("[S]\r\nk=1\r\nother=x\r\nK=2\r\nempty=\r\n", All, false);
  // ReadString returns the first of the repeated names k and K.
  EXPECT_EQ(ini->ReadString("S", "k", "d"), "1");
  EXPECT_EQ(ini->ReadString("S", "empty", "d"), "");
  EXPECT_EQ(ini->ReadString("S", "missing", "d"), "d");
  EXPECT_EQ(ini->ReadString("T", "k", "d"), "d");
  TStringList values;
  values.Add("keep=0");
  ini->ReadSectionValues("s", values);
  // Lines are appended after the list's existing entries. The later K=2 takes the earlier k=1's
  // slot, so these values disagree with ReadString on k.
  EXPECT_EQ(values.Items(), (std::vector<std::string>{"keep=0", "K=2", "other=x", "empty="}));
  TStringList keys;
  ini->ReadSection("S", keys);
  // ReadSection lists every line's name, repeats included.
  EXPECT_EQ(keys.Items(), (std::vector<std::string>{"k", "other", "K", "empty"}));
  ini->WriteString("S", "k", "3");
  // Only the first matching line is rewritten, and K=2 is left alone.
  EXPECT_EQ(Lines(*ini, "S"), (std::vector<std::string>{"k=3", "other=x", "K=2", "empty="}));
  EXPECT_TRUE(ini->Modified());
}

TEST_F(IniFile, NumbersAndFlags) {
  auto ini = Load("[N]\r\nhex1=0x1A\r\nhex2=0X1a\r\nhex3=$1A\r\nbad=12abc\r\nempty=\r\nneg=-7\r\n"
                  "two=2\r\nminus=-1\r\nzero=0\r\nyes=yes\r\nbig=4294967296\r\nff=0xFFFFFFFF\r\n",
                  All);
  struct Case { const char* key; int32_t value; };
  // 0x, 0X and $ all mark hex. Trailing junk, an empty value and 4294967296, which does not fit,
  // all fall back to the default. 0xFFFFFFFF wraps to -1.
  for (const Case& c : {Case{"hex1", 26}, Case{"hex2", 26}, Case{"hex3", 26}, Case{"bad", 99}, Case{"empty", 99},
                        Case{"neg", -7}, Case{"missing", 99}, Case{"big", 99}, Case{"ff", -1}})
    EXPECT_EQ(ini->ReadInteger("N", c.key, 99), c.value) << c.key;
  EXPECT_TRUE(ini->ReadBool("N", "two", false));
  // Any non-zero number counts as true. A value that is not a number, such as yes, gives the
  // default.
  EXPECT_TRUE(ini->ReadBool("N", "minus", false));
  EXPECT_FALSE(ini->ReadBool("N", "zero", true));
  EXPECT_TRUE(ini->ReadBool("N", "yes", true));
  EXPECT_FALSE(ini->ReadBool("N", "yes", false));
  ini->WriteInteger("N", "w", -12);
  ini->WriteBool("N", "b", true);
  EXPECT_EQ(ini->ReadString("N", "w", ""), "-12");
  // WriteBool stores true as 1.
  EXPECT_EQ(ini->ReadString("N", "b", ""), "1");
}

TEST_F(IniFile, WrittenLayout) {
  std::string p = Path("sub/dir/new.ini");
  {
    TqvIniFile ini(p, false, true, true, true, true);
    // No file exists yet, so no handle is held. Compare OpeningRules, where a writer on an
    // existing file gets a non-zero handle.
    EXPECT_EQ(ini.Handle(), 0);
    ini.WriteString("A", "a1", "x");
    ini.WriteString("Empty", "k", "v");
    ini.DeleteKey("Empty", "k");
    ini.WriteString("A", "a2", "y");
    ini.WriteString("B", "b1", "z");
    TStringList lines;
    ini.GetStrings(lines);
    // Each section is its header, its lines and one blank line. Empty, whose only key was deleted,
    // is left out.
    EXPECT_EQ(lines.Items(), (std::vector<std::string>{"[A]", "a1=x", "a2=y", "", "[B]", "b1=z", ""}));
    ini.UpdateFile();
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(Read(p), "[A]\r\na1=x\r\na2=y\r\n\r\n[B]\r\nb1=z\r\n\r\n");
    ini.WriteString("B", "b1", "z");  // the same line: nothing to write
    // Writing an identical line does not mark the object as modified.
    EXPECT_FALSE(ini.Modified());
    ini.EraseSection("B");
    ini.WriteString("A", "a1", "longer value");
  }
  // The destructor writes the pending erase and change.
  EXPECT_EQ(Read(p), "[A]\r\na1=longer value\r\na2=y\r\n\r\n");

  // A file loaded and written back comes out normalised.
  std::string q = Write("n.ini", "top=1\n; c\n[A]\n k = \"v\" \nnokey\n\n[E]\n[a]\nx=1\n[B]\nb=2\n");
  {
    TqvIniFile ini(q, false, true, true, true, true);
    ini.WriteString("B", "c", "3");
  }
  // The rewrite drops the line ahead of any header, the comment, the nameless line, the empty [E]
  // and the repeated [a]. It also trims and unquotes k.
  EXPECT_EQ(Read(q), "[A]\r\nk=v\r\n\r\n[B]\r\nb=2\r\nc=3\r\n\r\n");

  // Sections that are all empty leave a file of 0 bytes.
  {
    TqvIniFile ini(q, false, true, true, true, true);
    ini.EraseSection("A");
    ini.DeleteKey("B", "b");
    ini.DeleteKey("B", "c");
  }
  EXPECT_EQ(Read(q), "");
}

TEST_F(IniFile, EraseSectionAndEmptyKeys) {
  auto ini = Load("[A]\r\na=1\r\n[B]\r\nb=2\r\n", All, false);
  // This read comes first so the erase below is tested against a section that was just read.
  EXPECT_EQ(ini->ReadString("B", "b", ""), "2");  // remembers B
  // EraseSection matches the name without regard to case.
  ini->EraseSection("b");
  EXPECT_TRUE(ini->Modified());
  EXPECT_EQ(ini->ReadString("B", "b", "gone"), "gone");
  EXPECT_EQ(ini->ReadString("A", "a", ""), "1");
  ini->WriteString("C", "c", "3");
  EXPECT_EQ(ini->ReadString("C", "c", ""), "3");
  ini->WriteString("A", "", "");  // an empty key erases the section
  EXPECT_EQ(ini->ReadString("A", "a", "gone"), "gone");
  ini->WriteString("", "", "");  // all three empty: flush
  EXPECT_FALSE(ini->Modified());
  // The flush leaves only C, because A was erased by the empty key.
  EXPECT_EQ(Read(Path("t.ini")), "[C]\r\nc=3\r\n\r\n");
  // A line without a name never erases the section.
  TStringList values;
  values.Add("=x");
  values.Add("d=4");
  ini->WriteSectionValues("C", values);
  // The existing c=3 is kept and d=4 is added, so WriteSectionValues merges into the section
  // rather than replacing it.
  EXPECT_EQ(Lines(*ini, "C"), (std::vector<std::string>{"c=3", "d=4"}));
}

TEST_F(IniFile, OpeningRules) {
  std::string p = Write("lock.ini", "[S]\r\nk=1\r\n");
  TqvIniFile writer(p, false, true, true, true, true);
  EXPECT_NE(writer.Handle(), 0);
  // A second writer on the same file is refused; a reader still loads it.
  try {
    // The same file under another spelling of its path still meets the lock. The message names the
    // path as given and the error text for a lock that would block.
    TqvIniFile second(dir_ + "/./lock.ini", false, true, true, true, true);
    ADD_FAILURE() << "second writer opened";
  } catch (const EInOutError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + dir_ + "/./lock.ini: " + std::strerror(EWOULDBLOCK));
    EXPECT_STREQ(e.ClassName(), "EInOutError");
  }
  TqvIniFile reader(p, true, true, true, true, true);
  // A reader holds no handle and so never takes the lock.
  EXPECT_EQ(reader.Handle(), 0);
  EXPECT_EQ(reader.ReadString("S", "k", ""), "1");
  // A read-only object takes changes in memory but never writes them.
  reader.WriteString("S", "k", "2");
  EXPECT_EQ(reader.ReadString("S", "k", ""), "2");
  reader.UpdateFile();
  EXPECT_EQ(Read(p), "[S]\r\nk=1\r\n");

  // A bare name is taken in the current folder.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  TqvIniFile bare("lock.ini", true, true, true, true, true);
  // The name is expanded against the current folder at construction. The folder is restored after
  // the checks so later tests are unaffected.
  EXPECT_EQ(bare.FileName(), qvSysUtils::GetCurrentDir() + "/lock.ini");
  EXPECT_EQ(bare.ReadString("S", "k", ""), "1");
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(IniFile, FlushThatCannotWriteRaises) {
  // A plain file named blocker stops any folder from being made under that name, so writing
  // blocker/x.ini must fail.
  Write("blocker", "a file where a folder should be");
  testing::internal::CaptureStderr();
  {
    TqvIniFile ini(Path("blocker/x.ini"), false, true, true, true, true);
    ini.WriteString("S", "k", "v");
    EXPECT_THROW(ini.UpdateFile(), EInOutError);
    EXPECT_TRUE(ini.Modified());  // the change is still there
    EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
  }
  // Destruction cannot raise: the failure is reported on standard error.
  std::string err = testing::internal::GetCapturedStderr();
  // rfind with position 0 only checks that the captured text starts with the message.
  EXPECT_EQ(err.rfind("Error: Cannot write file " + Path("blocker/x.ini"), 0), 0u) << err;
}

using RegIni = TempDirTest;

TEST_F(RegIni, CacheReadsWritesAndReopens) {
  std::string p = Write("v.ini", "[Config]\r\nUninstall=1\r\nTwo=2\r\nLanguages = \"DEU,FRA\"\r\n[FileInfo]\r\na=1\r\n");
  // Section and key match without regard to case. The quotes and the blanks around = are removed
  // on load.
  EXPECT_EQ(qvRegIni::IniReadString(p, "config", "languages", ""), "DEU,FRA");
  EXPECT_TRUE(qvRegIni::IniReadBool(p, "Config", "Uninstall", false));
  // IniReadBool takes 1 as true but 2 as false, unlike TqvIniFile::ReadBool above.
  EXPECT_FALSE(qvRegIni::IniReadBool(p, "Config", "Two", true));
  EXPECT_TRUE(qvRegIni::IniReadBool(p, "Config", "Missing", true));
  EXPECT_TRUE(qvRegIni::GetIniFile(p, true).ReadOnly());

  // The first write reopens the entry writable; reads then see the change.
  EXPECT_TRUE(qvRegIni::IniWriteString(p, "FileInfo", "Sub/F.dll", "512,1.0.0.3"));
  EXPECT_FALSE(qvRegIni::GetIniFile(p, true).ReadOnly());
  EXPECT_EQ(qvRegIni::IniReadString(p, "FileInfo", "Sub/F.dll", ""), "512,1.0.0.3");
  // Writes stay in the cached object until it is closed.
  EXPECT_EQ(Read(p).find("512"), std::string::npos);  // not on disk yet

  TStringList values;
  values.Add("x=0");
  qvRegIni::IniReadSectionValues(p, "FileInfo", values);
  // As with TqvIniFile, the values are appended after the list's existing lines.
  EXPECT_EQ(values.Items(), (std::vector<std::string>{"x=0", "a=1", "Sub/F.dll=512,1.0.0.3"}));
  TStringList keys;
  keys.Add("first");
  qvRegIni::IniReadSection(p, "FileInfo", keys);
  EXPECT_EQ(keys.Items(), (std::vector<std::string>{"first", "a", "Sub/F.dll"}));

  // Another spelling of the path is another entry, and a second writer fails.
  std::string other = dir_ + "/./v.ini";
  // The cache is keyed by the path text, so this spelling makes a new writer that meets the first
  // one's lock. The failed entry is not kept.
  EXPECT_THROW(qvRegIni::IniWriteString(other, "S", "k", "v"), EInOutError);
  EXPECT_FALSE(qvRegIni::IsCached(other));

  qvRegIni::CloseAllIniFiles();
  EXPECT_FALSE(qvRegIni::IsCached(p));
  // Closing writes the normalised form, for example Languages=DEU,FRA without quotes or blanks.
  EXPECT_EQ(Read(p), "[Config]\r\nUninstall=1\r\nTwo=2\r\nLanguages=DEU,FRA\r\n\r\n"
                     "[FileInfo]\r\na=1\r\nSub/F.dll=512,1.0.0.3\r\n\r\n");
}

TEST_F(RegIni, MissingFileIsCreatedWhenClosed) {
  std::string p = Path("new/folder/Vask.ini");
  EXPECT_EQ(qvRegIni::IniReadString(p, "Config", "Languages", "dflt"), "dflt");
  EXPECT_TRUE(qvRegIni::IsCached(p));
  // A read of a missing file creates a cache entry but no file.
  EXPECT_FALSE(Exists(p));
  qvRegIni::IniWriteString(p, "FileInfo", "k", "v");
  EXPECT_FALSE(Exists(p));
  qvRegIni::CloseIniFile(p);
  // Closing creates the missing folders along with the file.
  EXPECT_EQ(Read(p), "[FileInfo]\r\nk=v\r\n\r\n");
  // Empty section, key and value flush at once.
  qvRegIni::IniWriteString(p, "FileInfo", "k2", "v2");
  qvRegIni::IniWriteString(p, "", "", "");
  EXPECT_EQ(Read(p), "[FileInfo]\r\nk=v\r\nk2=v2\r\n\r\n");
  // The cache is cleared so that no entry carries over to later tests.
  qvRegIni::CloseAllIniFiles();
}

TEST_F(RegIni, FailedFlushRaisesAndKeepsTheEntry) {
  Write("blocker", "");
  std::string p = Path("blocker/x.ini");
  qvRegIni::IniWriteString(p, "S", "k", "v");
  // The failed flush raises but keeps the entry and its unwritten change.
  EXPECT_THROW(qvRegIni::CloseAllIniFiles(), EInOutError);
  EXPECT_TRUE(qvRegIni::IsCached(p));
  EXPECT_EQ(qvRegIni::IniReadString(p, "S", "k", ""), "v");
  // Once the obstacle is gone the next close writes the change.
  ASSERT_EQ(unlink(Path("blocker").c_str()), 0);
  qvRegIni::CloseAllIniFiles();
  EXPECT_EQ(Read(p), "[S]\r\nk=v\r\n\r\n");
}

TEST_F(RegIni, DiscardedChangesAreNeverWritten) {
  // A run that failed drops its files' unwritten changes: the end of the
  // program neither writes them nor tries a flush that failed once again.
  Write("blocker", "");
  const std::string blocked = Path("blocker/x.ini"), open = Path("open.ini");
  Write("open.ini", "[S]\r\nk=old\r\n");
  // A fork keeps this process's cache and its exit-time flush apart from the test runner.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child's standard error goes to a file, so the parent can check that nothing was
    // reported. _Exit leaves without running exit handlers.
    if (!::freopen(Path("stderr").c_str(), "w", stderr)) std::_Exit(2);
    qvRegIni::IniWriteString(blocked, "S", "k", "v");
    qvRegIni::IniWriteString(open, "S", "k", "new");
    bool raised = false;
    try {
      qvRegIni::CloseIniFile(blocked);
    } catch (const EInOutError&) {
      raised = true;
    }
    qvRegIni::DiscardAllIniFiles();
    // The exit code is 0 only if the close raised and both entries were dropped, the open one with
    // its unwritten change.
    std::exit(raised && !qvRegIni::IsCached(blocked) && !qvRegIni::IsCached(open) ? 0 : 3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read(Path("stderr")), "");
  EXPECT_EQ(Read(open), "[S]\r\nk=old\r\n");
}

TEST_F(RegIni, ChangesReachTheFileWhenTheProgramEnds) {
  std::string p = Path("end.ini");
  // The child's normal exit must flush its cached change, and doing it in a fork lets the parent
  // read the result.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    qvRegIni::IniWriteString(p, "S", "k", "v");
    std::exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(Read(p), "[S]\r\nk=v\r\n\r\n");
}
