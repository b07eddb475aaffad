// A stand-in pack library for the driver's tests. It records every call in
// $FAKE_PACK_DIR/calls.log, keeps a copy of every file it is handed
// ($FAKE_PACK_DIR/<n>.dat, n counting from 1), reports each file in blocks of
// $FAKE_PACK_BLOCK bytes (default 4096), refuses the stored name
// $FAKE_PACK_REFUSE, sends itself the signal $FAKE_PACK_SIGNAL when it is
// handed the stored name $FAKE_PACK_SIGNAL_AT, and writes its own package: "FAKEPKG", one line per
// stored name, "END". Built without Close when FAKE_NO_CLOSE is defined.
#include <sys/stat.h>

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

FAKE_EXPORT int32_t AddFile(const char* fileName, const char* storedName, PackCallback cb) {
  Log(std::string("AddFile ") + fileName + " | " + storedName);
  if (Env("FAKE_PACK_REFUSE") == storedName) return 0;
  if (Env("FAKE_PACK_SIGNAL_AT") == storedName) std::raise(std::atoi(Env("FAKE_PACK_SIGNAL").c_str()));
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
  return 1;
}
#endif
