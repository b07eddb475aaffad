// Times the build utility on an image of 2 000 files, 200 MiB in all (text
// and already-compressed data mixed), against `tar -czf` of the same folder
// in the same run, and prints both times and sizes with their ratios.
//
// Usage: build_bench [work folder]   (default: a new folder under /tmp,
// removed at the end)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 2000;
constexpr std::uint64_t kTotal = 200ull << 20;

const char* const kWords[] = {"aparat",   "verificare", "buletin", "certificat", "etalonare", "laborator",
                              "metrologie", "interval",  "data",    "numar",      "rezultat",  "admis",
                              "respins",  "ampermetru", "balanta", "manometru",   "termometru", "0.5",
                              "12",       "2024",       "clasa",   "precizie",    "domeniu",   "masurare"};

void FillText(std::string& s, std::size_t n, std::mt19937& rng) {
  s.clear();
  s.reserve(n + 32);
  std::size_t words = sizeof kWords / sizeof kWords[0];
  while (s.size() < n) {
    s += kWords[rng() % words];
    s += (rng() % 9 == 0) ? '\n' : ' ';
  }
  s.resize(n);
}

void FillRandom(std::string& s, std::size_t n, std::mt19937& rng) {
  s.resize(n);
  for (std::size_t i = 0; i + 4 <= n; i += 4) {
    std::uint32_t v = rng();
    std::memcpy(&s[i], &v, 4);
  }
  for (std::size_t i = n & ~std::size_t(3); i < n; ++i) s[i] = static_cast<char>(rng());
}

double Seconds(const std::string& cmd) {
  auto t0 = std::chrono::steady_clock::now();
  int st = std::system(cmd.c_str());
  auto t1 = std::chrono::steady_clock::now();
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
    std::fprintf(stderr, "failed: %s\n", cmd.c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  bool own = argc < 2;
  fs::path dir;
  if (own) {
    char tmpl[] = "/tmp/build_benchXXXXXX";
    dir = mkdtemp(tmpl);
  } else {
    dir = argv[1];
    fs::create_directories(dir);
  }
  const fs::path image = dir / "image";
  fs::create_directories(image / "Presetup");
  std::ofstream(image / "Presetup" / "Vask.ini") << "[Config]\r\nLanguages=\r\nUninstall=0\r\n";

  // File sizes: many small and middle files, a few large ones; every third
  // file holds already-compressed (random) bytes.
  std::mt19937 rng(2024);
  std::vector<double> weight(kFiles);
  double sum = 0;
  for (int i = 0; i < kFiles; ++i) {
    double w = (i % 200 == 0) ? 60.0 : 0.2 + (rng() % 1000) / 500.0;
    weight[i] = w;
    sum += w;
  }
  std::uint64_t written = 0;
  std::string data;
  for (int i = 0; i < kFiles; ++i) {
    std::uint64_t n = (i == kFiles - 1) ? kTotal - written : static_cast<std::uint64_t>(kTotal * weight[i] / sum);
    bool packed = i % 3 == 2;
    if (packed) FillRandom(data, n, rng);
    else FillText(data, n, rng);
    fs::path p = image / "Data" / ("dir" + std::to_string(i % 40)) / ("file" + std::to_string(i) + (packed ? ".zip" : ".txt"));
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(data.data(), static_cast<std::streamsize>(n));
    written += n;
  }
  std::ofstream(dir / "bench.vsk") << "[Config]\r\nImagePath=" << image.string() << "\r\nExeName=" << (dir / "Setup").string()
                                   << "\r\n";

  const std::string build = std::string(TARVEX_PACKAGER_DIST_DIR) + "/build";
  std::system("sync");
  double tBuild = Seconds("'" + build + "' '" + (dir / "bench.vsk").string() + "' >/dev/null");
  double tTar = Seconds("tar -czf '" + (dir / "image.tgz").string() + "' -C '" + dir.string() + "' image");
  auto sBuild = fs::file_size(dir / "Setup.exe");
  auto sTar = fs::file_size(dir / "image.tgz");

  std::printf("image:      %d files, %llu bytes\n", kFiles, static_cast<unsigned long long>(written));
  std::printf("build:      %7.2f s, %llu bytes\n", tBuild, static_cast<unsigned long long>(sBuild));
  std::printf("tar -czf:   %7.2f s, %llu bytes\n", tTar, static_cast<unsigned long long>(sTar));
  std::printf("time ratio build/tar: %.2f\n", tBuild / tTar);
  std::printf("size ratio build/tar: %.3f\n", static_cast<double>(sBuild) / static_cast<double>(sTar));
  if (own) fs::remove_all(dir);
  return 0;
}
