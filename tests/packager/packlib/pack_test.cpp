// The real pack library and the real stub, end to end: packages are written
// through Pack.dll, read back by a reader of the format, and turned into
// installation programs that extract, list and verify themselves.
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "child_run.h"
#include "program_fixture.h"
#include "pack.h"
#include "vpk_format.h"

namespace fs = std::filesystem;

namespace {

using namespace programfixture;

// One callback report per call: the source path passed to add, the whole file's size, the bytes of
// this block and the running total of the file's bytes processed so far.
struct Report {
  std::string file;
  int32_t size, block, processed;
};
// Every report of every add call in order; SetUp clears it, so within a test an index counts the
// calls made since the test began.
std::vector<Report> g_reports;
// The value -1 matches no index, so by default every call answers -1 and packing goes on.
int g_stopAtCall = -1;  // answer 0 at this call number

// Callback that records each report and answers -1 to go on, or 0 when its zero-based call index
// equals g_stopAtCall; the second parameter is not used.
int32_t Record(const char* fileName, int32_t, int32_t fileSize, int32_t blockSize, int32_t processed,
               const void* block) {
  // Every report must carry a pointer to the block's bytes, even though Record does not read them.
  EXPECT_NE(block, nullptr);
  g_reports.push_back({fileName, fileSize, blockSize, processed});
  // After the push, the index of this call is size - 1; with g_stopAtCall at 3, the fourth call
  // answers 0 and every other call answers -1.
  return static_cast<int>(g_reports.size()) - 1 == g_stopAtCall ? 0 : -1;
}

// One file as read back from the package directory: its stored name, its bytes cut from the joined
// stream, and the mode and modification time fields of its entry.
struct Item {
  std::string name;
  std::string data;
  uint16_t mode = 0;  // as the directory carries them
  int64_t mtimeSec = 0;
  uint32_t mtimeNsec = 0;
};

// What ReadPackage recovers: the file entries in directory order, the method byte of each data
// block, and the folder records that follow the file entries.
struct Read {
  std::vector<Item> items;
  std::vector<unsigned char> methods;  // of the blocks, in order
  std::map<std::string, uint16_t> folders;  // the folders' modes the package carries
};

// Reads a package as the stub does; fails the test on any flaw.
Read ReadPackage(const std::string& pkg) {
  Read out;
  // A byte pointer over the whole package, so the vpk::Get helpers can read fields at fixed
  // offsets.
  const auto* p = reinterpret_cast<const unsigned char*>(pkg.data());
  // The magic comes first; a different tag is recorded as a failure, but reading still goes on.
  EXPECT_EQ(pkg.substr(0, 4), "VPK4");
  // A package too short for the magic and the end mark would put end before the buffer's start, so
  // an empty result is returned instead.
  if (pkg.size() < 4 + vpk::kEndMarkSize) {
    ADD_FAILURE() << "too short";
    return out;
  }
  // The end mark fills the last kEndMarkSize bytes; this function reads the file count at +1, the
  // block count at +5, the stream length at +9, the directory offset at +17 and the package size
  // at +25.
  const unsigned char* end = p + pkg.size() - vpk::kEndMarkSize;
  EXPECT_EQ(end[0], vpk::kEndTag);
  // The end mark records the package's total length, so bytes added or lost anywhere show up here.
  EXPECT_EQ(vpk::GetU64(end + 25), pkg.size());
  // The directory's offset from the package's start, which is also where the data blocks must
  // stop.
  const uint64_t dirAt = vpk::GetU64(end + 17);
  // Decodes the block at offset at: a method byte, the raw length at +1, the packed length at +5,
  // then the packed bytes after kBlockHeadSize; it returns the offset just past the block.
  auto unpack = [&](std::size_t at, std::string& raw, unsigned char& method) {
    method = p[at];
    const uint32_t rawLen = vpk::GetU32(p + at + 1), packed = vpk::GetU32(p + at + 5);
    // Sizing raw to rawLen lets inflate write straight into it; for a stored block the substr
    // below replaces it.
    raw.assign(rawLen, '\0');
    if (method == vpk::kStored) {
      // A stored block's raw bytes are its packed bytes, taken as they are.
      raw = pkg.substr(at + vpk::kBlockHeadSize, packed);
    } else {
      z_stream z{};
      // Negative window bits select raw deflate, with no zlib header or trailer around the data.
      inflateInit2(&z, -MAX_WBITS);
      z.next_in = const_cast<unsigned char*>(p + at + vpk::kBlockHeadSize);
      z.avail_in = packed;
      z.next_out = reinterpret_cast<unsigned char*>(raw.data());
      z.avail_out = rawLen;
      // With Z_FINISH, Z_STREAM_END proves that the deflate stream ended and fit in rawLen; a
      // stream that is cut short or runs long fails here.
      EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
      inflateEnd(&z);
    }
    return at + vpk::kBlockHeadSize + packed;
  };
  // stream joins the raw bytes of all blocks, so a file's offset from the directory indexes into
  // it whatever the block boundaries.
  std::string stream, raw;
  // The first block begins right after the four bytes of the magic.
  std::size_t at = 4;
  unsigned char method;
  while (at < dirAt) {
    at = unpack(at, raw, method);
    // No block may unpack to more than kBlockSize bytes.
    EXPECT_LE(raw.size(), vpk::kBlockSize);
    stream += raw;
    out.methods.push_back(method);
  }
  // The blocks must end exactly where the directory begins, with no gap and no overrun.
  EXPECT_EQ(at, dirAt);
  EXPECT_EQ(vpk::GetU32(end + 5), out.methods.size());
  EXPECT_EQ(vpk::GetU64(end + 9), stream.size());
  std::string dir;
  // The directory is itself one block, and it must end exactly where the end mark begins.
  EXPECT_EQ(unpack(at, dir, method), pkg.size() - vpk::kEndMarkSize);
  const auto* d = reinterpret_cast<const unsigned char*>(dir.data());
  // Each entry's offset field counts from the end of the previous file, so fileEnd carries that
  // running end; the first file counts from 0.
  uint64_t fileEnd = 0;
  const uint32_t files = vpk::GetU32(end + 1);
  std::size_t k = 0;
  // File entries come first, as many as the end mark's count; whatever the directory holds after
  // them is folder records.
  while (k < dir.size() && out.items.size() < files) {
    // Entry layout as read here: a u16 name length, the name, then, counted from after the name, a
    // u64 offset delta at 0, the u32 size at 8, the u32 CRC at 12, the u16 mode at 16, u64 seconds
    // at 18 and u32 nanoseconds at 26.
    const uint16_t len = vpk::GetU16(d + k);
    Item it{dir.substr(k + 2, len), ""};
    // For example, a previous file that ends at 300000 with a delta of 0 puts this file at 300000;
    // a delta above 0 skips stream bytes that belong to no listed file.
    const uint64_t offset = fileEnd + vpk::GetU64(d + k + 2 + len);
    const uint32_t size = vpk::GetU32(d + k + 10 + len), crc = vpk::GetU32(d + k + 14 + len);
    it.mode = vpk::GetU16(d + k + 18 + len);
    it.mtimeSec = static_cast<int64_t>(vpk::GetU64(d + k + 20 + len));
    it.mtimeNsec = vpk::GetU32(d + k + 28 + len);
    // substr stops at the stream's end, so a file claimed to run past it comes back short and
    // fails the size check below.
    it.data = stream.substr(offset, size);
    fileEnd = offset + size;
    EXPECT_EQ(it.data.size(), size) << it.name;
    // The stored CRC-32 covers this file's bytes alone.
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(it.data.data()), static_cast<uInt>(it.data.size())), crc)
        << it.name;
    out.items.push_back(std::move(it));
    // Skips the fixed fields and the name to reach the next entry.
    k += vpk::kEntryFixedSize + len;
  }
  // Folder records: a u16 name length, the name, then the folder's u16 mode.
  while (k < dir.size()) {
    const uint16_t len = vpk::GetU16(d + k);
    out.folders[dir.substr(k + 2, len)] = vpk::GetU16(d + k + 2 + len);
    k += vpk::kFolderFixedSize + len;
  }
  // If the directory ran out first, fewer entries than the count were read and this check fails.
  EXPECT_EQ(vpk::GetU32(end + 1), out.items.size());
  return out;
}

// Exit code and the merged standard output and error of a shell command.
struct RunResult {
  int code;
  std::string out;
};
RunResult RunCmd(const std::string& cmd) {
  // code stays -1 when the shell could not be started.
  RunResult r{-1, {}};
  // The command runs through the shell with standard error folded in, so error messages are part
  // of out.
  FILE* f = popen((cmd + " 2>&1").c_str(), "r");
  if (!f) return r;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) r.out.append(buf, n);
  int st = pclose(f);
  // A run ended by a signal gives -1, which no exit code can be mistaken for.
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Fixture with a fresh temporary folder for each test and the loaded pack library; it resets the
// callback globals, so each test's reports start at index 0.
class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/packtestXXXXXX";
    dir = mkdtemp(tmpl);
    g_reports.clear();
    g_stopAtCall = -1;
    // A null handle means that loading the library failed, and dlerror says why.
    ASSERT_NE(lib.h, nullptr) << dlerror();
    ASSERT_TRUE(lib.create && lib.add && lib.close);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Writes the bytes and sets the mode to exactly 0700, so only the owner may run the program.
  fs::path WriteProgram(const std::string& name, const std::string& prog) {
    fs::path p = dir / name;
    WriteFile(p, prog);
    fs::permissions(p, fs::perms::owner_all);
    return p;
  }
  fs::path dir;
  Lib lib;
};

// Packs five files of text and random bytes, one of them empty, under one folder, then checks
// names, bytes, block methods and every callback report.
TEST_F(PackTest, PacksEachKindOfFileAndReportsEveryBlock) {
  // Laid one after the other: small files share the first block; the
  // second holds text and random bytes, the third random bytes alone.
  const std::map<std::string, std::string> files = {
      {"text.txt", TextData(300000)},
      {"random.bin", RandomData(200000, 1)},
      {"empty.dat", ""},
      {"bigtext.txt", TextData(5 * 1048576 + 17)},
      {"bigrandom.bin", RandomData(4 * 1048576 + 5, 2)},
  };
  // files is a map sorted by name, so the packing order is kept separately.
  const std::vector<std::string> order = {"text.txt", "random.bin", "empty.dat", "bigtext.txt", "bigrandom.bin"};
  for (const auto& [n, d] : files) WriteFile(dir / "src" / n, d);

  // create takes a base path; the package it writes is pkg.1, which the checks below read.
  ASSERT_NE(lib.create((dir / "pkg").c_str()), 0);
  for (const std::string& n : order)
    EXPECT_NE(lib.add((dir / "src" / n).c_str(), ("Data\\Sub\\" + n).c_str(), Record), 0) << n;
  ASSERT_NE(lib.close(), 0);

  const Read pkg = ReadPackage(ReadFile(dir / "pkg.1"));
  ASSERT_EQ(pkg.items.size(), order.size());
  for (std::size_t i = 0; i < pkg.items.size(); ++i) {
    EXPECT_EQ(pkg.items[i].name, "Data\\Sub\\" + order[i]);
    EXPECT_EQ(pkg.items[i].data, files.at(order[i])) << order[i];
  }
  // Stream layout: text and random end at 500000; bigtext runs to 5742897 and crosses 4194304;
  // bigrandom runs from 5742897 to 9937206, so the third block, from 8388608, holds 1548598 random
  // bytes alone and is the only one expected stored.
  EXPECT_EQ(pkg.methods, (std::vector<unsigned char>{vpk::kDeflated, vpk::kDeflated, vpk::kStored}));

  // Per file: the blocks add up to the size, the last report says "done".
  for (const std::string& n : order) {
    // Reports name a file by the source path handed to add, not by its name in the package.
    std::string full = (dir / "src" / n).string();
    int64_t sum = 0;
    int calls = 0;
    Report last{};
    for (const Report& r : g_reports)
      if (r.file == full) {
        sum += r.block;
        ++calls;
        // processed is a running sum that already counts the block of the same report.
        EXPECT_EQ(r.processed, sum);
        EXPECT_EQ(r.size, static_cast<int32_t>(files.at(n).size()));
        last = r;
      }
    // Even the empty file must get at least one report, which has a block of 0 and processed 0.
    EXPECT_GE(calls, 1) << n;
    EXPECT_EQ(sum, static_cast<int64_t>(files.at(n).size())) << n;
    // The last report's processed equals the file's size; for the empty file both are 0.
    EXPECT_EQ(last.processed, last.size) << n;
  }
  // A file of 5 MiB + 17 bytes must come in at least four reports, so reports are smaller than a
  // whole 4 MiB block.
  EXPECT_GE(std::count_if(g_reports.begin(), g_reports.end(),
                          [&](const Report& r) { return r.file == (dir / "src" / "bigtext.txt").string(); }),
            4);
}

// The bytes of each file handed to the library, to check what the callback
// is shown.
std::map<std::string, std::string> g_sources;
// g_mismatches counts reports whose size, total or bytes disagree with g_sources; g_largest is the
// biggest block any report showed.
std::size_t g_mismatches = 0, g_largest = 0;

// Callback that checks each reported block against the source bytes from processed - blockSize up
// to processed; it always answers -1, so packing goes on.
int32_t CheckBlock(const char* fileName, int32_t, int32_t fileSize, int32_t blockSize, int32_t processed,
                   const void* block) {
  // operator[] adds an empty entry for an unknown name, so a report for a file that is not in
  // g_sources counts as a mismatch unless that file is empty.
  const std::string& src = g_sources[fileName];
  g_largest = std::max<std::size_t>(g_largest, static_cast<std::size_t>(blockSize));
  // processed < blockSize would put the block before the file's start and processed > size would
  // put it past the file's end; both are tested before memcmp reads src.
  if (fileSize != static_cast<int32_t>(src.size()) || processed < blockSize ||
      static_cast<std::size_t>(processed) > src.size() ||
      std::memcmp(block, src.data() + (processed - blockSize), static_cast<std::size_t>(blockSize)) != 0)
    ++g_mismatches;
  g_reports.push_back({fileName, fileSize, blockSize, processed});
  return -1;
}

TEST_F(PackTest, TheCallbackIsShownTheFilesOwnBytesAcrossBlockBoundaries) {
  // A first file puts the second where its reports meet the end of a 4 MiB
  // block of the stream; a sparse file's holes come as zeros unread.
  struct Case {
    std::string what;
    std::size_t lead;  // bytes of the file before
    std::size_t size;
    bool sparse;
  };
  // 1 MiB in bytes, used for the cases' sizes and for the largest report allowed.
  const std::size_t MiB = 1u << 20;
  // With the lead file first, the file starts at stream offset lead: 4 MiB - 100 leaves 100 of its
  // bytes before the first boundary, 7 MiB / 2 leaves half a MiB, and 1 with 9 MiB crosses both 4
  // MiB and 8 MiB.
  const std::vector<Case> cases = {
      {"from a block's start", 0, 5 * MiB + 3, false},
      {"a report crosses the first boundary", 4 * MiB - 100, 2 * MiB, false},
      {"half a report before the boundary", 7 * MiB / 2, MiB + 1, false},
      {"crosses two boundaries", 1, 9 * MiB, false},
      {"sparse, data islands across a boundary", 3 * MiB, 10 * MiB, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_reports.clear();
    g_sources.clear();
    // Per-case state is reset, as the globals hold what the previous case saw.
    g_mismatches = g_largest = 0;
    const fs::path lead = dir / "lead.bin", file = dir / "file.bin";
    WriteFile(lead, RandomData(c.lead, 5));
    std::string data;
    // The file is made as an empty file that is extended to its size, which leaves holes, with
    // islands written into it; data mirrors it, with zeros elsewhere.
    if (c.sparse) {
      data.assign(c.size, '\0');
      WriteFile(file, "");
      fs::resize_file(file, c.size);
      std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
      // With the 3 MiB lead, the island at MiB - 7 sits at stream offset 4 MiB - 7 and crosses the
      // first boundary, and the one at 5 MiB sits exactly on the 8 MiB boundary.
      for (std::size_t at : {std::size_t{100}, MiB - 7, 4 * MiB - 5000, 5 * MiB, c.size - 3}) {
        // min keeps the last island inside the file, so the island at size - 3 is 3 bytes long;
        // each island's seed is its offset, so no two islands are alike.
        const std::string island = RandomData(std::min<std::size_t>(9000, c.size - at), static_cast<unsigned>(at));
        data.replace(at, island.size(), island);
        out.seekp(static_cast<std::streamoff>(at));
        out.write(island.data(), static_cast<std::streamsize>(island.size()));
      }
    } else {
      data = TextData(c.size);
      WriteFile(file, data);
    }
    // The lead's bytes are read back from disk, so the comparison uses exactly what was written.
    g_sources[lead.string()] = ReadFile(lead);
    g_sources[file.string()] = data;
    ASSERT_NE(lib.create((dir / "pkg").c_str()), 0);
    ASSERT_NE(lib.add(lead.c_str(), "Data\\lead.bin", CheckBlock), 0);
    ASSERT_NE(lib.add(file.c_str(), "Data\\file.bin", CheckBlock), 0);
    ASSERT_NE(lib.close(), 0);
    EXPECT_EQ(g_mismatches, 0u);
    // No report shows more than 1 MiB at once.
    EXPECT_LE(g_largest, MiB);
    int64_t sum = 0;
    for (const Report& r : g_reports)
      if (r.file == file.string()) sum += r.block;
    // All of the file's blocks must add up to its size, holes included.
    EXPECT_EQ(sum, static_cast<int64_t>(c.size));
    const Read pkg = ReadPackage(ReadFile(dir / "pkg.1"));
    ASSERT_EQ(pkg.items.size(), 2u);
    // EXPECT_TRUE does not print its operands, so a failure does not dump both multi-MiB strings.
    EXPECT_TRUE(pkg.items[1].data == data);
  }
  // Swapping with an empty map releases the stored file bytes before later tests run.
  std::map<std::string, std::string>().swap(g_sources);
}

// A cancelled, missing, folder or badly named add returns 0 and sets errno; none of them leaves an
// entry, and later adds still work.
TEST_F(PackTest, RefusedFilesLeaveThePackageSound) {
  WriteFile(dir / "a.txt", TextData(5000));
  WriteFile(dir / "big.txt", TextData(2 * 1048576 + 3));
  WriteFile(dir / "z.txt", "zeta");
  fs::create_directories(dir / "folder");
  ASSERT_NE(lib.create((dir / "pkg").c_str()), 0);
  EXPECT_NE(lib.add((dir / "a.txt").c_str(), "Data\\a.txt", Record), 0);
  // Record compares its zero-based index, so the current count plus 1 is big.txt's second report;
  // answering 0 there cancels the add midway.
  g_stopAtCall = static_cast<int>(g_reports.size()) + 1;  // stop at big.txt's second block
  EXPECT_EQ(lib.add((dir / "big.txt").c_str(), "Data\\big.txt", Record), 0);
  // A callback answer of 0 shows up as ECANCELED.
  EXPECT_EQ(errno, ECANCELED);
  g_stopAtCall = -1;
  EXPECT_EQ(lib.add((dir / "missing.txt").c_str(), "Data\\missing.txt", Record), 0);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(lib.add((dir / "folder").c_str(), "Data\\folder", Record), 0);
  EXPECT_EQ(errno, EINVAL);
  // An empty name for the file in the package is refused; errno is not checked here.
  EXPECT_EQ(lib.add((dir / "z.txt").c_str(), "", Record), 0);
  // Names the stub would refuse are never packed.
  for (const char* name : {"Data\\..\\..\\x", "Data\\.", "Data\\", "/etc/x", "Data\\a.txt\\y"}) {
    EXPECT_EQ(lib.add((dir / "z.txt").c_str(), name, Record), 0) << name;
    // Each of these names is refused with one of the two errno values.
    EXPECT_TRUE(errno == EINVAL || errno == EEXIST) << name;
  }
  EXPECT_NE(lib.add((dir / "z.txt").c_str(), "Data\\z.txt", Record), 0);
  ASSERT_NE(lib.close(), 0);
  // Only a.txt and the final z.txt remain: big.txt left no entry, though some of its bytes had
  // already been fed in.
  std::vector<Item> items = ReadPackage(ReadFile(dir / "pkg.1")).items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, "Data\\a.txt");
  EXPECT_EQ(items[1].name, "Data\\z.txt");
  EXPECT_EQ(items[1].data, "zeta");
}

// A later add under another spelling of the same name replaces the earlier file: its entry goes,
// and its bytes stay in the stream as a gap.
TEST_F(PackTest, ALaterFileOfTheSameNameReplacesTheEarlierOne) {
  WriteFile(dir / "a.txt", TextData(3000));
  WriteFile(dir / "z.txt", "zeta");
  ASSERT_NE(lib.create((dir / "pkg").c_str()), 0);
  EXPECT_NE(lib.add((dir / "a.txt").c_str(), "Presetup\\Both.txt", Record), 0);
  EXPECT_NE(lib.add((dir / "a.txt").c_str(), "Data\\a.txt", Record), 0);
  // The spelling Presetup/./Both.txt counts as the same file as Presetup\Both.txt.
  EXPECT_NE(lib.add((dir / "z.txt").c_str(), "Presetup/./Both.txt", Record), 0);
  ASSERT_NE(lib.close(), 0);
  std::vector<Item> items = ReadPackage(ReadFile(dir / "pkg.1")).items;
  ASSERT_EQ(items.size(), 2u);  // the first Both.txt is a gap of the stream
  EXPECT_EQ(items[0].name, "Data\\a.txt");
  EXPECT_EQ(items[1].data, "zeta");

  // The second argument of MakeProgram is what the list reports as presetup bytes: 0 here, 25 in
  // the test below.
  fs::path prog = WriteProgram("Setup.exe", MakeProgram(ReadFile(dir / "pkg.1"), 0));
  RunResult l = RunCmd(prog.string() + " --list");
  // The list shows the later spelling, Presetup/./Both.txt, for the one remaining entry.
  EXPECT_EQ(l.out, "      3000  Data\\a.txt\n         4  Presetup/./Both.txt\n2 files, presetup 0 bytes\n");
  RunResult t = RunCmd(prog.string() + " --target " + (dir / "out").string());
  EXPECT_EQ(t.code, 0) << t.out;
  // On disk the '.' part drops out, so the file lands at Presetup/Both.txt.
  EXPECT_EQ(ReadFile(dir / "out" / "Presetup" / "Both.txt"), "zeta");
}

// create in a folder that does not exist fails; the add and close that follow fail too, and no
// folder is made on the way.
TEST_F(PackTest, PackageInAMissingFolderIsRefused) {
  WriteFile(dir / "a.txt", "a");
  EXPECT_EQ(lib.create((dir / "no" / "such" / "pkg").c_str()), 0);
  EXPECT_EQ(lib.add((dir / "a.txt").c_str(), "Data\\a.txt", Record), 0);
  EXPECT_EQ(lib.close(), 0);
  EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST_F(PackTest, ProgramVerifiesListsAndExtracts) {
  const std::string text = TextData(70000), bin = RandomData(5000, 3);
  // This text is 25 bytes long, which matches the presetup count handed to MakeProgram below.
  WriteFile(dir / "src" / "Vask.ini", "[Config]\r\nLanguages=DEU\r\n");
  WriteFile(dir / "src" / "a.txt", text);
  WriteFile(dir / "src" / "b.bin", bin);
  WriteFile(dir / "src" / "e", "");
  ASSERT_NE(lib.create((dir / "pkg").c_str()), 0);
  ASSERT_NE(lib.add((dir / "src" / "Vask.ini").c_str(), "Presetup\\Vask.ini", Record), 0);
  ASSERT_NE(lib.add((dir / "src" / "a.txt").c_str(), "Data\\Sub\\a.txt", Record), 0);
  ASSERT_NE(lib.add((dir / "src" / "b.bin").c_str(), "Data\\b.bin", Record), 0);
  ASSERT_NE(lib.add((dir / "src" / "e").c_str(), "Data\\Deep\\er\\e", Record), 0);
  ASSERT_NE(lib.close(), 0);
  fs::path prog = WriteProgram("Setup.exe", MakeProgram(ReadFile(dir / "pkg.1"), 25));

  RunResult v = RunCmd(prog.string() + " --verify");
  EXPECT_EQ(v.code, 0) << v.out;
  // 75025 = 25 + 70000 + 5000 + 0, the sum of the four files' sizes.
  EXPECT_EQ(v.out, "OK: 4 files, 75025 bytes\n");

  RunResult l = RunCmd(prog.string() + " --list");
  EXPECT_EQ(l.code, 0) << l.out;
  // Each size is right-aligned in ten columns, followed by two spaces and the name as packed.
  EXPECT_EQ(l.out,
            "        25  Presetup\\Vask.ini\n"
            "     70000  Data\\Sub\\a.txt\n"
            "      5000  Data\\b.bin\n"
            "         0  Data\\Deep\\er\\e\n"
            "4 files, presetup 25 bytes\n");

  RunResult t = RunCmd(prog.string() + " --target " + (dir / "out").string());
  EXPECT_EQ(t.code, 0) << t.out;
  EXPECT_EQ(ReadFile(dir / "out" / "Presetup" / "Vask.ini"), "[Config]\r\nLanguages=DEU\r\n");
  EXPECT_EQ(ReadFile(dir / "out" / "Data" / "Sub" / "a.txt"), text);
  EXPECT_EQ(ReadFile(dir / "out" / "Data" / "b.bin"), bin);
  // The empty file is still made, along with both of its new folders.
  EXPECT_TRUE(fs::is_regular_file(dir / "out" / "Data" / "Deep" / "er" / "e"));

  // With no option the files go to a folder named after the program.
  RunResult d = RunCmd("cd " + dir.string() + " && ./Setup.exe");
  // Run from its own folder, Setup.exe extracts into the folder Setup.
  EXPECT_EQ(d.code, 0) << d.out;
  EXPECT_EQ(ReadFile(dir / "Setup" / "Data" / "Sub" / "a.txt"), text);
}

// Each damaged program must end with code 1 and its message under --target, --verify and the
// default target, and must write nothing anywhere.
TEST_F(PackTest, DamagedOrHostileProgramsWriteNothing) {
  const std::string good = MakeProgram(HandPackage({{"Data\\a.txt", "alpha"}}), 0);
  struct Case {
    std::string what, program, message;
  };
  // Both flips are caught by a CRC-32 check, as the two expected messages show.
  std::string flipped = good;
  flipped[flipped.size() - 20] ^= 0x01;  // a byte of the package
  std::string stubFlip = good;
  stubFlip[100] ^= 0x40;  // a byte of the stub's own image
  // A stub whose section header table offset wraps past the end of memory.
  std::string wrapped = ReadFile(kDist + "/Vask.sfx");
  vpk::PutU64(reinterpret_cast<unsigned char*>(wrapped.data()) + 0x28, 0xFFFFFFFFFFFFFF00ull);
  // A name 2001 parts deep, far beyond the 128 levels that the message names.
  std::string deep = "Data";
  for (int i = 0; i < 2000; ++i) deep += "\\d";
  const HandFile a{"Data\\a.txt", "alpha"};
  const std::vector<Case> cases = {
      {"flipped package byte", flipped, "CRC-32 does not match"},
      {"flipped stub byte", stubFlip, "CRC-32 does not match"},
      {"climbs out", MakeProgram(HandPackage({{"Data\\a.txt", "a"}, {"..\\x", "evil"}}), 0), "unsafe file name: ..\\x"},
      {"climbs out midway", MakeProgram(HandPackage({{"Data\\..\\..\\x", "evil"}}), 0), "unsafe"},
      {"absolute", MakeProgram(HandPackage({{"Data\\a.txt", "a"}, {"/etc/x", "evil"}}), 0), "unsafe file name: /etc/x"},
      {"drive", MakeProgram(HandPackage({{"C:\\x", "evil"}}), 0), "unsafe"},
      {"last part a dot", MakeProgram(HandPackage({a, {"Data\\.", "x"}}), 0), "unsafe file name: Data\\. (it names a folder"},
      {"last part two dots", MakeProgram(HandPackage({a, {"Data\\..", "x"}}), 0), "unsafe file name: Data\\.."},
      {"names a folder", MakeProgram(HandPackage({a, {"Data\\Sub\\", "x"}}), 0), "it names a folder"},
      {"same name twice", MakeProgram(HandPackage({a, {"Data\\b.txt", "b"}, {"Data\\a.txt", "evil"}}), 0),
       "holds the file Data\\a.txt twice"},
      {"same name spelled twice", MakeProgram(HandPackage({a, {"Data/./a.txt", "evil"}}), 0), "twice"},
      {"file and folder", MakeProgram(HandPackage({a, {"Data\\a.txt\\b", "evil"}}), 0),
       "both as a file and as a folder"},
      {"folder then file", MakeProgram(HandPackage({{"Data\\s\\b", "b"}, {"Data\\s", "evil"}}), 0),
       "both as a file and as a folder"},
      {"thousands of levels", MakeProgram(HandPackage({a, {deep, "x"}}), 0), "more than 128 levels deep"},
      {"name part too long", MakeProgram(HandPackage({a, {"Data\\" + std::string(300, 'n'), "x"}}), 0),
       "longer than 255 bytes"},
      {"NUL in a name", MakeProgram(HandPackage({a, {std::string("Data\\b\0c", 8), "x"}}), 0),
       "unsafe file name: Data\\b\\x00c (it holds a NUL byte)"},
      {"escape sequence in a name", MakeProgram(HandPackage({a, {"Data\\..\\\033[2Jx", "x"}}), 0),
       "unsafe file name: Data\\..\\\\x1B[2Jx"},
      {"bad CRC of the second file",
       MakeProgram(HandPackage({a, {"Data\\b.txt", TextData(5000), true, true}}), 0),
       "CRC-32 of Data\\b.txt does not match"},
      {"bad deflate stream of the second file",
       MakeProgram(HandPackage({a, {"Data\\b.txt", TextData(50000), true, false, true}}), 0),
       "packed data of Data\\b.txt is damaged"},
      {"gap named unsafely", MakeProgram(HandPackage({a, {"Data\\..\\x", "evil", false, false, false, false},
                                                      {"..\\y", "e"}}), 0),
       "unsafe file name: ..\\y"},
      {"damaged bytes that belong to no file",
       MakeProgram(HandPackage({a, {"Data\\gap", TextData(30000), true, false, true, false}}), 0),
       "the packed data of the package is damaged"},
      {"files overlap", MakeProgram(HandPackage({a, {"Data\\b.txt", "beta", false, false, false, true, -2}}), 0),
       "the package's directory is damaged"},
      {"file past the stream", MakeProgram(HandPackage({a, {"Data\\b.txt", "beta", false, false, false, true, 9}}), 0),
       "the package's directory is damaged"},
      {"file count wrong", [&] {
         std::string pkg = HandPackage({a});
         // Overwrites a byte of the end mark's file count, so the count no longer matches the one
         // entry present.
         pkg[pkg.size() - vpk::kEndMarkSize + 1] = 2;
         return MakeProgram(pkg, 0);
       }(),
       "file count is wrong"},
      {"block longer than allowed", [&] {
         std::string pkg = HandPackage({a});
         // Byte 5 begins the first block's raw length, read at +1 from the block that starts at 4;
         // 0x7FFFFFFF claims far more than a block may hold.
         vpk::PutU32(reinterpret_cast<unsigned char*>(pkg.data()) + 5, 0x7FFFFFFF);
         return MakeProgram(pkg, 0);
       }(),
       "the package is damaged"},
      {"end mark points outside", [&] {
         std::string pkg = HandPackage({a});
         // Offset 17 of the end mark holds the directory's offset; a value near 2^64 puts it
         // outside the package.
         vpk::PutU64(reinterpret_cast<unsigned char*>(pkg.data()) + pkg.size() - vpk::kEndMarkSize + 17,
                     0xFFFFFFFFFFFFFFF0ull);
         return MakeProgram(pkg, 0);
       }(),
       "the package is damaged"},
      {"section header offset wraps", MakeProgram(HandPackage({a}), 0, wrapped), "no package found"},
      {"a name of the installer's copies", MakeProgram(HandPackage({a, {"Data\\.vask-0123456789abcdef-00000000.tmp", "x"}}, true), 0),
       "unsafe file name: Data\\.vask-0123456789abcdef-00000000.tmp (\".vask-0123456789abcdef-00000000.tmp\" is a name "
       "the installer keeps for its own temporary files"},
      {"an earlier version's copy name", MakeProgram(HandPackage({a, {"Data\\.vask-0123456789abcdef.tmp", "x"}}), 0),
       "is a name the installer keeps"},
      {"a folder of the installer's marks", MakeProgram(HandPackage({a, {".vask-1.run\\x", "x"}}, true), 0),
       "is a name the installer keeps"},
      {"a newer format", [&] {
         std::string pkg = HandPackage({a}, true);
         // Byte 3 is the digit of the magic, so the package now claims VPK5.
         pkg[3] = '5';
         return MakeProgram(pkg, 0);
       }(),
       "the package is of the format VPK5, newer than this installer reads (VPK2 VPK3 VPK4): the program was put "
       "together with the stub of an earlier release"},
      {"bare stub", ReadFile(kDist + "/Vask.sfx"), "no package is attached to this program"},
      {"stub and trailer only", MakeProgram("", 0), "no package"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path prog = WriteProgram("p.exe", c.program);
    fs::path out = dir / "out";
    RunResult t = RunCmd(prog.string() + " --target " + out.string());
    EXPECT_EQ(t.code, 1) << t.out;
    EXPECT_NE(t.out.find("Error: "), std::string::npos) << t.out;
    EXPECT_NE(t.out.find(c.message), std::string::npos) << t.out;
    // Under the target dir/out, the name ..\x would land at dir/x, so neither of them may exist.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(dir / "x"));
    // A target that exists stays as it was: empty.
    fs::create_directories(dir / "empty");
    EXPECT_EQ(RunCmd(prog.string() + " --target " + (dir / "empty").string()).code, 1);
    EXPECT_TRUE(fs::is_empty(dir / "empty"));
    RunResult v = RunCmd(prog.string() + " --verify");
    EXPECT_EQ(v.code, 1) << v.out;
    EXPECT_NE(v.out.find(c.message), std::string::npos) << v.out;
    // For p.exe the default target is the folder p, which must not be made either.
    RunResult d = RunCmd("cd " + dir.string() + " && ./p.exe");
    EXPECT_EQ(d.code, 1) << d.out;
    EXPECT_FALSE(fs::exists(dir / "p"));
  }
}

// A symbolic link, a FIFO, or a file or folder of the wrong kind where the package writes stops
// the run before any write; a hard link is replaced rather than written through.
TEST_F(PackTest, LinksAndOddFilesInTheTargetAreNeverFollowed) {
  const std::string program = MakeProgram(HandPackage({{"Data\\a.txt", "new a"}, {"Data\\Sub\\b.txt", "new b"}}), 0);
  const fs::path work = dir / "work";
  struct Case {
    std::string what;
    std::function<void()> plant;
    std::string target;   // empty: the default target, the folder Setup
    std::string message;  // empty: the run succeeds
  };
  const std::vector<Case> cases = {
      {"file link",
       [&] {
         fs::create_directories(work / "T" / "Data");
         // Relative to T/Data, ../../outside/victim.txt is work/outside/victim.txt.
         fs::create_symlink("../../outside/victim.txt", work / "T" / "Data" / "a.txt");
       },
       "T", "a symbolic link stands where the package puts T/Data/a.txt"},
      {"dangling file link",
       [&] {
         fs::create_directories(work / "T" / "Data");
         // Its target does not exist yet, so a run that followed it would create a file outside.
         fs::create_symlink(work / "outside" / "new.txt", work / "T" / "Data" / "a.txt");
       },
       "T", "a symbolic link stands where the package puts T/Data/a.txt"},
      {"folder link",
       [&] {
         fs::create_directories(work / "T");
         fs::create_symlink("../outside", work / "T" / "Data");
       },
       "T", "a symbolic link stands where the package puts T/Data"},
      {"deeper folder link",
       [&] {
         fs::create_directories(work / "T" / "Data");
         fs::create_symlink(work / "outside", work / "T" / "Data" / "Sub");
       },
       "T", "a symbolic link stands where the package puts T/Data/Sub"},
      {"target is a link", [&] { fs::create_symlink("outside", work / "T"); }, "T",
       "passes through the symbolic link T"},
      {"link as the target's parent", [&] { fs::create_symlink("outside", work / "L"); }, "L/T",
       "passes through the symbolic link L;"},
      {"default target is a link", [&] { fs::create_symlink("outside", work / "Setup"); }, "",
       "passes through the symbolic link Setup;"},
      {"named pipe where a file goes",
       [&] {
         fs::create_directories(work / "T" / "Data");
         // Opening a FIFO for writing blocks until a reader comes, so it must be refused as not a
         // file.
         ASSERT_EQ(mkfifo((work / "T" / "Data" / "a.txt").c_str(), 0644), 0);
       },
       "T", "T/Data/a.txt is not a file"},
      {"file where a folder goes", [&] { WriteFile(work / "T" / "Data", "a file"); }, "T",
       "T/Data is not a folder"},
      {"folder where a file goes", [&] { fs::create_directories(work / "T" / "Data" / "a.txt"); }, "T",
       "T/Data/a.txt is not a file"},
      // A hard link is replaced by the new file; the other name keeps its bytes.
      {"hard link",
       [&] {
         fs::create_directories(work / "T" / "Data");
         // Both names share one inode, so writing in place would change victim.txt as well.
         fs::create_hard_link(work / "outside" / "victim.txt", work / "T" / "Data" / "a.txt");
       },
       "T", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work);
    // victim.txt is made anew in every round, so the check after the run shows whether this case
    // touched it.
    WriteFile(work / "outside" / "victim.txt", "victim");
    WriteFile(work / "Setup.exe", program);
    fs::permissions(work / "Setup.exe", fs::perms::owner_all);
    c.plant();
    // A snapshot of the whole work tree, which a failing case must leave as it was.
    const auto before = Tree(work);
    RunResult r = RunCmd("cd " + work.string() + " && ./Setup.exe" + (c.target.empty() ? "" : " --target " + c.target));
    EXPECT_EQ(Tree(work / "outside"), (std::map<std::string, std::string>{{"victim.txt", "victim"}}));
    if (c.message.empty()) {
      EXPECT_EQ(r.code, 0) << r.out;
      // For the hard link case the target is T, so these paths are work/T/Data and below.
      EXPECT_EQ(ReadFile(work / c.target / "Data" / "a.txt"), "new a");
      EXPECT_EQ(ReadFile(work / c.target / "Data" / "Sub" / "b.txt"), "new b");
    } else {
      EXPECT_EQ(r.code, 1) << r.out;
      EXPECT_EQ(r.out.rfind("Error: ", 0), 0u) << r.out;
      EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
      EXPECT_EQ(Tree(work), before);  // nothing written anywhere
    }
  }
}

// Only the last extension is cut, so my.setup.bin gives my.setup; a name with no extension, or a
// dot file, gets _files appended, so .hidden gives .hidden_files.
TEST_F(PackTest, DefaultTargetIsTheProgramsNameWithoutItsExtension) {
  const std::string program = MakeProgram(HandPackage({{"Data\\a.txt", "a"}}), 0);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Setup.exe", "Setup"}, {"my.setup.bin", "my.setup"}, {"Setup", "Setup_files"}, {".hidden", ".hidden_files"}};
  for (const auto& [name, folder] : cases) {
    SCOPED_TRACE(name);
    // Each case gets its own folder, so the cases' targets cannot meet.
    const fs::path work = dir / ("w" + folder);
    WriteFile(work / name, program);
    fs::permissions(work / name, fs::perms::owner_all);
    RunResult r = RunCmd("cd " + work.string() + " && ./" + name);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(ReadFile(work / folder / "Data" / "a.txt"), "a");
  }
}

TEST_F(PackTest, ExtractingAgainReplacesTheFilesInPlace) {
  const fs::path prog = WriteProgram("Setup.exe", MakeProgram(HandPackage({{"Data\\a.txt", "new a"}}), 0));
  WriteFile(dir / "T" / "Data" / "a.txt", "old a, longer than the new one");
  WriteFile(dir / "T" / "Data" / "keep.txt", "kept");
  RunResult r = RunCmd(prog.string() + " --target " + (dir / "T").string());
  EXPECT_EQ(r.code, 0) << r.out;
  // Tree lists a folder with a trailing slash and empty contents; keep.txt is not in the package
  // and stays.
  EXPECT_EQ(Tree(dir / "T"), (std::map<std::string, std::string>{
                                 {"Data/", ""}, {"Data/a.txt", "new a"}, {"Data/keep.txt", "kept"}}));
}

TEST_F(PackTest, UnknownOptionShowsUsage) {
  fs::path prog = WriteProgram("p.exe", MakeProgram(HandPackage({{"a", "a"}}), 0));
  RunResult r = RunCmd(prog.string() + " --bogus");
  // A usage error ends with 2, apart from the 1 of a failed run.
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("Usage:"), std::string::npos);
  // Asked for, the usage goes to standard output and the answer is success.
  for (const char* opt : {" --help", " -h"}) {
    // Standard error is thrown away inside the subshell, so any usage text found must have come
    // through standard output.
    RunResult h = RunCmd("(" + prog.string() + opt + " 2>/dev/null)");
    EXPECT_EQ(h.code, 0) << opt;
    EXPECT_NE(h.out.find("--target DIR"), std::string::npos) << opt;
  }
}

// Runs a program (no shell) with its output in a file; its exit code,
// output and peak resident set. The peak counts the pages of this process
// that the child held until it started the program.
struct Measured {
  int code = -1;
  std::string out;
  long peakKiB = 0;
};
// The child's output goes to a file rather than a pipe, so the parent can simply wait for it and
// read the file afterwards.
Measured RunMeasured(const std::vector<std::string>& args, const fs::path& output) {
  Measured m;
  pid_t pid = fork();
  if (pid == 0) {
    int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // execv takes a path and does not search; if it fails, the child ends with 127.
    execv(argv[0], argv.data());
    _exit(127);
  }
  int st = 0;
  rusage ru{};
  // wait4 also returns the child's resource use, whose ru_maxrss on Linux is in KiB.
  wait4(pid, &st, 0, &ru);
  m.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  m.out = ReadFile(output);
  m.peakKiB = ru.ru_maxrss;
  return m;
}

// A program whose one file is blocks x 4 MiB of zeros in stored blocks,
// written sparse: large, yet it takes no room.
void WriteZeroProgram(const fs::path& p, uint32_t blocks) {
  const std::string stub = ReadFile(kDist + "/Vask.sfx");
  // One block of zeros, used only to compute its CRC once.
  const std::string zeros(vpk::kBlockSize, '\0');
  // This CRC is combined once per block instead of hashing the bytes the seek skips.
  const uLong zeroCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
  std::ofstream out(p, std::ios::binary);
  // crc covers everything from the stub on, fileCrc only the file's own bytes.
  uLong crc = 0, fileCrc = 0;
  uint64_t written = 0;
  auto put = [&](const std::string& bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    written += bytes.size();
  };
  put(stub);
  // The end mark's offsets count from here, where the package starts after the stub.
  const uint64_t packageAt = written;
  // A VPK2 package, whose entries here hold only the name length, the name, the offset, the size
  // and the CRC.
  put("VPK2");
  for (uint32_t b = 0; b < blocks; ++b) {
    // Block head: the method stored, with raw and packed lengths both one block.
    unsigned char head[vpk::kBlockHeadSize] = {vpk::kStored};
    vpk::PutU32(head + 1, static_cast<uint32_t>(vpk::kBlockSize));
    vpk::PutU32(head + 5, static_cast<uint32_t>(vpk::kBlockSize));
    put(std::string(reinterpret_cast<char*>(head), sizeof head));  // its bytes are a hole
    // Seeking past the block's bytes leaves a hole that reads back as zeros, so a 512 MiB program
    // takes little room on disk.
    out.seekp(static_cast<std::streamoff>(vpk::kBlockSize), std::ios::cur);
    written += vpk::kBlockSize;
    // crc32_combine extends both CRCs as if kBlockSize zero bytes had been hashed.
    crc = crc32_combine(crc, zeroCrc, static_cast<z_off_t>(vpk::kBlockSize));
    fileCrc = crc32_combine(fileCrc, zeroCrc, static_cast<z_off_t>(vpk::kBlockSize));
  }
  const std::string name = "Data\\zeros.bin";
  std::string dir;
  unsigned char e[vpk::kEntryFixedSizeV2];
  vpk::PutU16(e, static_cast<uint16_t>(name.size()));
  vpk::PutU64(e + 2, 0);
  // 128 blocks of 4 MiB are 536870912 bytes, which still fits in the u32 size field.
  vpk::PutU32(e + 10, static_cast<uint32_t>(uint64_t(blocks) * vpk::kBlockSize));
  vpk::PutU32(e + 14, static_cast<uint32_t>(fileCrc));
  // The entry: its two length bytes, the name, then the 16 bytes of offset, size and CRC.
  dir.append(reinterpret_cast<char*>(e), 2).append(name).append(reinterpret_cast<char*>(e + 2), 16);
  const uint64_t dirAt = written - packageAt;
  put(PackRecord(vpk::kStored, dir.size(), dir));
  unsigned char end[vpk::kEndMarkSize];
  end[0] = vpk::kEndTag;
  vpk::PutU32(end + 1, 1);
  vpk::PutU32(end + 5, blocks);
  vpk::PutU64(end + 9, uint64_t(blocks) * vpk::kBlockSize);
  vpk::PutU64(end + 17, dirAt);
  // The package's size counts its own end mark.
  vpk::PutU64(end + 25, written - packageAt + sizeof end);
  put(std::string(reinterpret_cast<char*>(end), sizeof end));
  // Four zero bytes follow the package as the presetup size; they are still covered by crc.
  put(std::string(4, '\0'));  // presetup size
  unsigned char c[4];
  vpk::PutU32(c, static_cast<uint32_t>(crc));
  // Written directly rather than through put, so the final CRC does not cover itself.
  out.write(reinterpret_cast<char*>(c), 4);
  out.close();
  fs::permissions(p, fs::perms::owner_all);
}

// A directory of n entries of empty files named by name(i), deflated.
std::string DirectoryPackage(std::size_t n, const std::function<std::string(std::size_t)>& name) {
  // Each entry is all zero except its name length: offset, size and CRC are 0, so every file is
  // empty, and the CRC-32 of no bytes is 0.
  std::string dir;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string nm = name(i);
    unsigned char e[vpk::kEntryFixedSizeV2] = {};
    vpk::PutU16(e, static_cast<uint16_t>(nm.size()));
    dir.append(reinterpret_cast<char*>(e), 2).append(nm).append(reinterpret_cast<char*>(e + 2), 16);
  }
  // There are no data blocks: the directory block starts right after the magic, which is why the
  // end mark's directory offset is 4.
  std::string pkg = "VPK2";
  pkg += PackRecord(vpk::kDeflated, dir.size(), Deflated(dir));
  // The block count and the stream length stay 0, since there are no blocks.
  unsigned char end[vpk::kEndMarkSize] = {};
  end[0] = vpk::kEndTag;
  vpk::PutU32(end + 1, static_cast<uint32_t>(n));
  vpk::PutU64(end + 17, 4);
  vpk::PutU64(end + 25, pkg.size() + sizeof end);
  return pkg.append(reinterpret_cast<char*>(end), sizeof end);
}

TEST_F(PackTest, TheStubsMemoryDoesNotFollowTheProgramsSize) {
  // The stub reads its program in pieces: a window of blocks and the
  // directory, which the format bounds, whatever the program holds.
  struct Case {
    std::string what;
    fs::path program;
    std::string message;  // empty: --verify succeeds
    long mostKiB;
  };
  const fs::path large = dir / "large.exe";
  // 128 blocks of 4 MiB.
  WriteZeroProgram(large, 128);  // 512 MiB
  // Entries with seven-character names, each kEntryFixedSizeV2 + 7 bytes, fitted under the
  // directory bound with 64 bytes to spare.
  const std::size_t maxEntries = (vpk::kMaxDirectorySize - 64) / (vpk::kEntryFixedSizeV2 + 7);
  // With one-byte names each entry is 2 + 1 + 16 = 19 bytes, so (kMaxDirectorySize + 19) / 19
  // entries exceed the bound by up to 19 bytes, yet they deflate small.
  const std::vector<Case> cases = {
      {"a program of 512 MiB", large, "", 200 << 10},
      // Names that pack to a few dozen KiB: refused unread.
      {"a directory beyond the most the format allows",
       WriteProgram("crafted.exe",
                    MakeProgram(DirectoryPackage((vpk::kMaxDirectorySize + 19) / 19, [](std::size_t) { return "a"; }), 0)),
       "the package is damaged", 32 << 10},
      {"the largest directory allowed",
       WriteProgram("names.exe", MakeProgram(DirectoryPackage(maxEntries, [](std::size_t i) {
                                               char b[16];
                                               // Hex indices padded to seven characters keep every
                                               // name distinct and of the same length.
                                               std::snprintf(b, sizeof b, "%07zx", i);
                                               return std::string(b);
                                             }),
                                             0)),
       "", 120 << 10},
  };
  // What a child of this process holds before it is a program of its own.
  malloc_trim(0);
  // A child that execs /bin/true still reports the pages of this process it held before exec, so
  // this baseline is added to each case's bound.
  const long before = RunMeasured({"/bin/true"}, dir / "out.txt").peakKiB;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Measured m = RunMeasured({c.program.string(), "--verify"}, dir / "out.txt");
    if (c.message.empty()) {
      EXPECT_EQ(m.code, 0) << m.out;
      EXPECT_EQ(m.out.rfind("OK: ", 0), 0u) << m.out;
    } else {
      EXPECT_EQ(m.code, 1);
      EXPECT_NE(m.out.find(c.message), std::string::npos) << m.out;
    }
    // Each bound is counted above the baseline, as KiB of the peak resident set.
    EXPECT_LT(m.peakKiB, before + c.mostKiB) << "KiB at the peak, " << before << " of them this process's";
  }
}

// Makes a folder that its owner cannot write in: for the superuser, who
// writes anywhere, immutable. False when that cannot be done here.
bool MakeUnwritable(const fs::path& p) {
  // A non-root owner is kept out by mode 0555; the superuser ignores modes and needs the immutable
  // flag, which chattr fails to set on file systems without it.
  if (geteuid() != 0) {
    fs::permissions(p, fs::perms(0555));
    return true;
  }
  return std::system(("chattr +i '" + p.string() + "' 2>/dev/null").c_str()) == 0;
}
void MakeWritable(const fs::path& p) {
  std::error_code ec;
  // The immutable flag is cleared first, since an immutable folder's mode cannot be changed.
  if (geteuid() == 0) std::system(("chattr -i '" + p.string() + "' 2>/dev/null").c_str());
  // The error code absorbs failures on paths that a case did not create.
  fs::permissions(p, fs::perms::owner_all, ec);
}

TEST_F(PackTest, ExtractionChecksThatItCanWriteEverythingBeforeItsFirstWrite) {
  const std::string program =
      MakeProgram(HandPackage({{"Presetup\\Vask.ini", "ini"}, {"Data\\a.txt", "new a"},
                               {"Data\\Sub\\big.bin", RandomData(300000, 4)}}),
                  0);
  const fs::path work = dir / "work", mnt = dir / "mnt";
  struct Case {
    std::string what;
    std::function<bool()> plant;  // false: cannot be set up here
    std::string target, message;
  };
  // Mounts a small tmpfs over mnt, only as the superuser; false otherwise, so that case is
  // skipped.
  auto tmpfs = [&](const std::string& options) {
    fs::create_directories(mnt);
    return geteuid() == 0 &&
           std::system(("mount -t tmpfs -o " + options + " tmpfs '" + mnt.string() + "' 2>/dev/null").c_str()) == 0;
  };
  // For the target mnt/T the run needs 7 new inodes: T, Presetup, Vask.ini, Data, a.txt, Sub and
  // big.bin, more than nr_inodes=4 allows.
  const std::vector<Case> cases = {
      {"a folder of the target that cannot be written",
       [&] {
         fs::create_directories(work / "T" / "Data");
         return MakeUnwritable(work / "T" / "Data");
       },
       "T", "cannot write in the folder T/Data: "},
      {"the target's folder cannot be written",
       [&] {
         fs::create_directories(work / "P");
         return MakeUnwritable(work / "P");
       },
       "P/New/T", "cannot write in the folder P: "},
      {"a full disk", [&] { return tmpfs("size=64k"); }, (mnt / "T").string(),
       "not enough room in " + mnt.string() + ": the files need "},
      {"no room for more files", [&] { return tmpfs("size=4m,nr_inodes=4"); }, (mnt / "T").string(),
       "not enough room in " + mnt.string() + " for 7 more files and folders"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work);
    WriteFile(work / "Setup.exe", program);
    fs::permissions(work / "Setup.exe", fs::perms::owner_all);
    if (!c.plant()) {
      // The case is reported as skipped, and the loop goes on with the rest.
      std::printf("[  SKIPPED ] %s: needs the superuser and mount or chattr\n", c.what.c_str());
      continue;
    }
    const auto before = Tree(work);
    const auto beforeMnt = Tree(mnt);
    RunResult r = RunCmd("cd " + work.string() + " && ./Setup.exe --target " + c.target);
    EXPECT_EQ(r.code, 1) << r.out;
    // The message must open the output, so nothing was printed before the check failed.
    EXPECT_EQ(r.out.rfind("Error: " + c.message, 0), 0u) << r.out;
    EXPECT_NE(r.out.find("; nothing was written\n"), std::string::npos) << r.out;
    // Undoes the unwritable folders, so the next round can remove the work tree.
    for (const char* p : {"T/Data", "P"}) MakeWritable(work / p);
    EXPECT_EQ(Tree(work), before);
    EXPECT_EQ(Tree(mnt), beforeMnt);
    // Unmounts in every round; the command fails quietly when nothing was mounted.
    std::system(("umount '" + mnt.string() + "' 2>/dev/null").c_str());
  }
}

TEST_F(PackTest, AWriteThatFailsAfterTheChecksTakesBackWhatTheRunMade) {
  // A file size limit fails the write of the large file, as a disk that
  // fills meanwhile would: what the run made goes, what was there stays.
  // The limit cuts the first write short and fails the next; whether the
  // program was started with SIGXFSZ ignored or at its default (which ends
  // a process at the limit), the run ends with its message.
  const std::string program =
      MakeProgram(HandPackage({{"Presetup\\Vask.ini", "ini"}, {"Data\\a.txt", "new a"},
                               {"Data\\Sub\\big.bin", RandomData(300000, 4)}}),
                  0);
  const fs::path work = dir / "work";
  struct Case {
    std::string what;
    std::function<void()> plant;
    std::string target, message;
  };
  const std::string why = std::string(": ") + std::strerror(EFBIG);
  // Counts: a new T makes Vask.ini, a.txt and the cut-short big.bin, with T, Presetup, Data and
  // Sub; New/T adds New; with T/Data there, only Presetup and Sub are made; with Sub there, only
  // Presetup, Vask.ini and a.txt.
  const std::vector<Case> cases = {
      {"a new target", [] {}, "T",
       "Error: cannot write T/Data/Sub/big.bin" + why + "; the 3 files and 4 folders this run created were removed\n"},
      {"a new target below a new folder", [] {}, "New/T",
       "Error: cannot write New/T/Data/Sub/big.bin" + why + "; the 3 files and 5 folders this run created were removed\n"},
      {"a target holding a file the package replaces",
       [&] {
         WriteFile(work / "T" / "Data" / "a.txt", "old a");
         WriteFile(work / "T" / "Data" / "keep.txt", "kept");
       },
       "T", "Error: cannot write T/Data/Sub/big.bin" + why + "; the 2 files and 2 folders this run created were removed\n"},
      {"a target holding the file that fails", [&] { WriteFile(work / "T" / "Data" / "Sub" / "big.bin", "old"); }, "T",
       "Error: cannot write T/Data/Sub/big.bin" + why + "; the 2 files and 1 folder this run created were removed\n"},
  };
  for (const bool ignored : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + ", " + childrun::Disposition(ignored));
      fs::remove_all(work);
      WriteFile(work / "Setup.exe", program);
      fs::permissions(work / "Setup.exe", fs::perms::owner_all);
      c.plant();
      const auto before = Tree(work);
      // A file size limit of 100000 bytes is below big.bin's 300000, so its write fails after the
      // checks have passed; the fifth field sets how SIGXFSZ is disposed.
      const childrun::Outcome r =
          childrun::Run({{(work / "Setup.exe").string(), "--target", c.target}, work, {}, 100000, ignored});
      // Even with SIGXFSZ at its default action, the program must exit rather than be ended by the
      // signal.
      ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
      EXPECT_EQ(r.code, 1) << r.out;
      EXPECT_EQ(r.out, c.message);
      // The old a.txt and the old big.bin keep their bytes, and keep.txt stays.
      EXPECT_EQ(Tree(work), before);  // old bytes kept, nothing new left
    }
  }
}

TEST_F(PackTest, OutputThatCannotBeWrittenIsAFailureOfAListOrACheckButNotOfAnInstallation) {
  // Standard output into a file under a file size limit, whatever the
  // disposition of SIGXFSZ: a list or a check cut at the limit is no
  // success. An installation is: its exit code says what became of it, and
  // the line that standard output could not take goes to standard error.
  std::vector<HandFile> files;
  // Forty one-byte files give a list and an extraction of many lines.
  for (int i = 0; i < 40; ++i) files.push_back({"Data\\f" + std::to_string(i) + ".txt", "x"});
  const fs::path prog = WriteProgram("Setup.exe", MakeProgram(HandPackage(files), 0));
  const fs::path out = dir / "out.txt";
  const std::string why = std::string(": ") + std::strerror(EFBIG);
  struct Case {
    std::vector<std::string> args;
    rlim_t limit;
    int code;
    std::string message;  // on standard error
  };
  const std::vector<Case> cases = {
      {{"--list"}, 1000, 1, "Error: cannot write to standard output" + why + "\n"},
      {{"--verify"}, 10, 1, "Error: cannot write to standard output" + why + "\n"},
      {{"--target", "T"}, 10, 0, "40 files extracted to T (cannot write to standard output" + why + ")\n"}};
  for (const bool ignored : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.args[0] + ", " + childrun::Disposition(ignored));
      fs::remove_all(dir / "T");
      std::vector<std::string> argv{prog.string()};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      // The sixth field sends standard output to the file out, under the given size limit.
      const childrun::Outcome r = childrun::Run({argv, dir, {}, c.limit, ignored, out});
      ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
      EXPECT_EQ(r.code, c.code);
      EXPECT_EQ(r.out, c.message);
      if (c.code == 1) {
        // The output file is filled up to exactly the limit before the write that fails.
        EXPECT_EQ(fs::file_size(out), c.limit);
      }
    }
  }
  // The installation that could not report still put all of its files in place.
  EXPECT_EQ(ReadFile(dir / "T" / "Data" / "f39.txt"), "x");  // the files themselves are in place
}

TEST_F(PackTest, TheRootAsTargetIsNamedOnce) {
  // Refused before anything is written: the root holds a folder tmp.
  const fs::path prog = WriteProgram("p.exe", MakeProgram(HandPackage({{"tmp", "not a folder"}}), 0));
  RunResult r = RunCmd(prog.string() + " --target /");
  EXPECT_EQ(r.code, 1);
  // The package's file tmp meets the root's folder /tmp, so the run refuses before writing and
  // names the path once as /tmp, not //tmp.
  EXPECT_EQ(r.out, "Error: /tmp is not a file; nothing was written\n");
}

}  // namespace
