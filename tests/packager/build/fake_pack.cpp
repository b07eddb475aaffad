// A stand-in pack library for the driver's tests. It records every call in
// $FAKE_PACK_DIR/calls.log, keeps a copy of every file it is handed
// ($FAKE_PACK_DIR/<n>.dat, n counting from 1), reports each file in blocks of
// $FAKE_PACK_BLOCK bytes (default 4096), refuses the stored name
// $FAKE_PACK_REFUSE, sends itself the signal $FAKE_PACK_SIGNAL when it is
// handed the stored name $FAKE_PACK_SIGNAL_AT, and writes its own package: "FAKEPKG", one line per
// stored name, "END". Built without Close when FAKE_NO_CLOSE is defined.
//
// To try the build's checks without gigabytes: $FAKE_PACK_SIZES, sizes
// separated by commas, sets the package's size (sparse) as the n-th file
// is handed, before its first report; $FAKE_PACK_CLOSE_SIZE sets it at
// Close. When handed the stored name $FAKE_PACK_CHANGE_AT, the library
// first changes the file $FAKE_PACK_CHANGE_FILE as $FAKE_PACK_CHANGE says:
// "grow" (5 bytes more), "rewrite" (same size, other bytes and time) or
// "remove".
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

typedef int32_t (*PackCallback)(const char*, int32_t, int32_t, int32_t, int32_t, const void*);

namespace {

std::string g_package;
int g_count = 0;

std::string Env(const char* name, const char* def = "") {
  const char* v = std::getenv(name);
  return v ? v : def;
}

void Log(const std::string& line) {
  std::ofstream(Env("FAKE_PACK_DIR") + "/calls.log", std::ios::app) << line << "\n";
}

void AppendPackage(const std::string& text) {
  if (!g_package.empty()) std::ofstream(g_package, std::ios::app | std::ios::binary) << text;
}

}  // namespace

FAKE_EXPORT int32_t Create(const char* archiveName) {
  Log(std::string("Create ") + archiveName);
  g_package = std::string(archiveName) + ".1";
  std::ofstream out(g_package, std::ios::binary | std::ios::trunc);
  out << "FAKEPKG\n";
  return out ? 1 : 0;
}

namespace {

// The n-th of the comma-separated sizes in the variable; -1 when none.
long long NthSize(const char* variable, int n) {
  std::string list = Env(variable);
  for (int i = 1; i < n && !list.empty(); ++i) {
    const std::size_t comma = list.find(',');
    list = comma == std::string::npos ? std::string() : list.substr(comma + 1);
  }
  return list.empty() ? -1 : std::atoll(list.c_str());
}

void ChangeFile(const std::string& path, const std::string& how) {
  if (how == "remove") {
    std::remove(path.c_str());
  } else if (how == "grow") {
    std::ofstream(path, std::ios::app | std::ios::binary) << "grown";
  } else if (how == "rewrite") {
    std::string data;
    {
      std::ifstream in(path, std::ios::binary);
      data.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (char& c : data) c = static_cast<char>(c ^ 1);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
    timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
}

}  // namespace

FAKE_EXPORT int32_t AddFile(const char* fileName, const char* storedName, PackCallback cb) {
  Log(std::string("AddFile ") + fileName + " | " + storedName);
  if (Env("FAKE_PACK_REFUSE") == storedName) return 0;
  if (Env("FAKE_PACK_SIGNAL_AT") == storedName) std::raise(std::atoi(Env("FAKE_PACK_SIGNAL").c_str()));
  if (Env("FAKE_PACK_CHANGE_AT") == storedName) ChangeFile(Env("FAKE_PACK_CHANGE_FILE"), Env("FAKE_PACK_CHANGE"));
  const long long packageSize = NthSize("FAKE_PACK_SIZES", g_count + 1);
  if (packageSize >= 0 && ::truncate(g_package.c_str(), packageSize) != 0) return 0;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return 0;
  std::string data((std::istreambuf_iterator<char>(in)), {});
  const std::string base = Env("FAKE_PACK_DIR") + "/" + std::to_string(++g_count);
  std::ofstream(base + ".dat", std::ios::binary) << data;
  struct stat st {};
  if (::stat(fileName, &st) == 0) std::ofstream(base + ".mode") << (st.st_mode & 07777);
  const int32_t size = static_cast<int32_t>(data.size());
  const int32_t block = std::atoi(Env("FAKE_PACK_BLOCK", "4096").c_str());
  int32_t done = 0;
  do {
    int32_t n = size - done < block ? size - done : block;
    done += n;
    if (cb(fileName, 0, size, n, done, data.data() + (done - n)) == 0) return 0;
  } while (done < size);
  AppendPackage(std::string(storedName) + "\n");
  return 1;
}

#ifndef FAKE_NO_CLOSE
FAKE_EXPORT int32_t Close(void) {
  Log("Close");
  AppendPackage("END\n");
  const long long size = NthSize("FAKE_PACK_CLOSE_SIZE", 1);
  if (size >= 0 && ::truncate(g_package.c_str(), size) != 0) return 0;
  return 1;
}
#endif
