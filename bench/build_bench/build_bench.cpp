// Times the build utility against `tar -czf`, and the installation program's
// extraction against `tar -xzf`, into a new folder and again over what it
// installed (an update: every file written beside the old one and put in
// its place at the end; tar unlinks and writes each file), on three images
// made here:
//
//   mixed  2 000 files, 200 MiB in all, text and already-compressed
//          (random) data mixed, every third file random
//   text   1 GiB of text in 32 files
//   small  20 000 small text files, about 119 MB in all
//
// Each side runs several times, the two interleaved (the machine may be
// shared); the best time of each is kept, with the processor time (user and
// system, of the command and its children) and the peak memory (largest
// resident set) of that run. Printed per image: time, processor time, peak
// memory and size of each side, the ratios, and the processor time per
// file of a fresh installation beside tar's. Processor time over wall
// time tells how many cores a side really had: on a busy machine the
// scheduler may give a whole session little more than one.
//
// Usage: build_bench [--dist DIR] [--runs N] [--images mixed,text,small] [work folder]
//   --dist    the folder holding build, Pack.dll, Vask.sfx (default: this
//             checkout's build/dist/packager)
//   --runs    runs of each side (default 3)
//   work folder: default a new folder under /tmp, removed at the end
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kWords[] = {"aparat",   "verificare", "buletin", "certificat", "etalonare", "laborator",
                              "metrologie", "interval",  "data",    "numar",      "rezultat",  "admis",
                              "respins",  "ampermetru", "balanta", "manometru",   "termometru", "0.5",
                              "12",       "2024",       "clasa",   "precizie",    "domeniu",   "masurare"};

void FillText(std::string& s, std::size_t n, std::mt19937& rng) {
  s.clear();
  s.reserve(n + 32);
  const std::size_t words = sizeof kWords / sizeof kWords[0];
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

void Write(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

struct Image {
  std::string name, what;
  int files = 0;
  std::uint64_t bytes = 0;
};

// The image folder dir/<name>/image with Presetup/Vask.ini and Data/.
Image MakeImage(const std::string& name, const fs::path& dir) {
  Image img{name, "", 0, 0};
  const fs::path data = dir / "image" / "Data";
  Write(dir / "image" / "Presetup" / "Vask.ini", "[Config]\r\nLanguages=\r\nUninstall=0\r\n");
  std::mt19937 rng(2024);
  std::string buf;
  if (name == "mixed") {
    constexpr int kFiles = 2000;
    constexpr std::uint64_t kTotal = 200ull << 20;
    std::vector<double> weight(kFiles);
    double sum = 0;
    for (int i = 0; i < kFiles; ++i) {
      weight[i] = (i % 200 == 0) ? 60.0 : 0.2 + (rng() % 1000) / 500.0;
      sum += weight[i];
    }
    for (int i = 0; i < kFiles; ++i) {
      std::uint64_t n = (i == kFiles - 1) ? kTotal - img.bytes : static_cast<std::uint64_t>(kTotal * weight[i] / sum);
      const bool random = i % 3 == 2;
      if (random) FillRandom(buf, n, rng);
      else FillText(buf, n, rng);
      Write(data / ("dir" + std::to_string(i % 40)) / ("file" + std::to_string(i) + (random ? ".zip" : ".txt")), buf);
      img.bytes += n;
    }
    img.files = kFiles;
    img.what = "2 000 files, 200 MiB, one third random";
  } else if (name == "text") {
    constexpr int kFiles = 32;
    for (int i = 0; i < kFiles; ++i) {
      FillText(buf, 32u << 20, rng);
      Write(data / ("part" + std::to_string(i) + ".txt"), buf);
      img.bytes += buf.size();
    }
    img.files = kFiles;
    img.what = "1 GiB of text in 32 files";
  } else {
    constexpr int kFiles = 20000;
    for (int i = 0; i < kFiles; ++i) {
      FillText(buf, 1024 + rng() % 10240, rng);
      Write(data / ("d" + std::to_string(i % 200)) / ("f" + std::to_string(i) + ".txt"), buf);
      img.bytes += buf.size();
    }
    img.files = kFiles;
    img.what = "20 000 small text files";
  }
  std::ofstream(dir / "bench.vsk") << "[Config]\r\nImagePath=image\r\nExeName=Setup\r\n";
  return img;
}

struct Run {
  double seconds = 1e30;
  double cpu = 0;  // user and system seconds
  long peakKiB = 0;
};

// Runs a shell command in dir; its wall time and the largest resident set
// of it and its children.
Run Time(const std::string& cmd, const fs::path& dir) {
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int st = 0;
  rusage ru{};
  wait4(pid, &st, 0, &ru);
  auto t1 = std::chrono::steady_clock::now();
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
    std::fprintf(stderr, "failed: %s\n", cmd.c_str());
    std::exit(1);
  }
  const double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                     static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  return {std::chrono::duration<double>(t1 - t0).count(), cpu, ru.ru_maxrss};
}

void Keep(Run& best, const Run& r) {
  if (r.seconds < best.seconds) best = r;
}

std::string Mib(long kib) {
  char b[32];
  std::snprintf(b, sizeof b, "%.0f MiB", kib / 1024.0);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dist = TARVEX_PACKAGER_DIST_DIR;
  int runs = 3;
  std::vector<std::string> images = {"mixed", "text", "small"};
  fs::path dir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--dist" && i + 1 < argc) {
      dist = argv[++i];
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--images" && i + 1 < argc) {
      images.clear();
      std::stringstream list(argv[++i]);
      for (std::string n; std::getline(list, n, ',');) images.push_back(n);
    } else {
      dir = a;
    }
  }
  const bool own = dir.empty();
  if (own) {
    char tmpl[] = "/tmp/build_benchXXXXXX";
    dir = mkdtemp(tmpl);
  }
  const std::string build = fs::absolute(dist).string() + "/build";
  std::printf("build utility: %s\nruns of each side: %d, best time kept\n\n", build.c_str(), runs);
  std::printf("%-6s | %-9s %7s %7s %8s %10s | %-9s %7s %7s %8s %10s | %6s %6s %6s %6s\n", "image", "side", "time s",
              "cpu s", "peak", "bytes", "side", "time s", "cpu s", "peak", "bytes", "time", "cpu", "size", "peak");

  for (const std::string& name : images) {
    const fs::path work = dir / name;
    fs::remove_all(work);
    const Image img = MakeImage(name, work);
    std::system("sync");
    Run build1, tarc, extract, tarx, update, tarUpdate;
    for (int r = 0; r < runs; ++r) {
      // Interleaved, and each side first in turn.
      auto buildOnce = [&] { Keep(build1, Time("'" + build + "' bench.vsk >/dev/null", work)); };
      auto tarOnce = [&] { Keep(tarc, Time("tar -czf image.tgz image", work)); };
      if (r % 2 == 0) {
        buildOnce();
        tarOnce();
      } else {
        tarOnce();
        buildOnce();
      }
      auto extractOnce = [&] {
        fs::remove_all(work / "out");
        Keep(extract, Time("./Setup.exe --target out >/dev/null", work));
        Keep(update, Time("./Setup.exe --target out >/dev/null", work));
        fs::remove_all(work / "out");
      };
      auto untarOnce = [&] {
        fs::remove_all(work / "untar");
        fs::create_directories(work / "untar");
        Keep(tarx, Time("tar -xzf image.tgz -C untar", work));
        Keep(tarUpdate, Time("tar -xzf image.tgz -C untar", work));
        fs::remove_all(work / "untar");
      };
      if (r % 2 == 0) {
        extractOnce();
        untarOnce();
      } else {
        untarOnce();
        extractOnce();
      }
    }
    const auto sBuild = fs::file_size(work / "Setup.exe");
    const auto sTar = fs::file_size(work / "image.tgz");
    std::printf("%-6s | %-9s %7.2f %7.2f %8s %10llu | %-9s %7.2f %7.2f %8s %10llu | %6.2f %6.2f %6.3f %6.2f\n",
                name.c_str(), "build", build1.seconds, build1.cpu, Mib(build1.peakKiB).c_str(),
                static_cast<unsigned long long>(sBuild), "tar -czf", tarc.seconds, tarc.cpu,
                Mib(tarc.peakKiB).c_str(), static_cast<unsigned long long>(sTar), build1.seconds / tarc.seconds,
                build1.cpu / tarc.cpu, static_cast<double>(sBuild) / static_cast<double>(sTar),
                static_cast<double>(build1.peakKiB) / static_cast<double>(tarc.peakKiB));
    std::printf("%-6s | %-9s %7.2f %7.2f %8s %10s | %-9s %7.2f %7.2f %8s %10s | %6.2f %6.2f %6s %6.2f\n", "", "extract",
                extract.seconds, extract.cpu, Mib(extract.peakKiB).c_str(), "", "tar -xzf", tarx.seconds, tarx.cpu,
                Mib(tarx.peakKiB).c_str(), "", extract.seconds / tarx.seconds, extract.cpu / tarx.cpu, "",
                static_cast<double>(extract.peakKiB) / static_cast<double>(tarx.peakKiB));
    std::printf("%-6s | %-9s %7.2f %7.2f %8s %10s | %-9s %7.2f %7.2f %8s %10s | %6.2f %6.2f %6s %6.2f\n", "", "update",
                update.seconds, update.cpu, Mib(update.peakKiB).c_str(), "", "tar again", tarUpdate.seconds,
                tarUpdate.cpu, Mib(tarUpdate.peakKiB).c_str(), "", update.seconds / tarUpdate.seconds,
                update.cpu / tarUpdate.cpu, "",
                static_cast<double>(update.peakKiB) / static_cast<double>(tarUpdate.peakKiB));
    std::printf("       (%s: %d files, %llu bytes; processor time per file: extract %.1f us, tar -xzf %.1f us)\n",
                img.what.c_str(), img.files, static_cast<unsigned long long>(img.bytes), extract.cpu * 1e6 / img.files,
                tarx.cpu * 1e6 / img.files);
    std::fflush(stdout);
    fs::remove_all(work);
  }
  std::printf("\nratios are ours / tar's: time, processor time, output size, peak memory (the extraction holds\n"
              "a window of blocks, two per core and more, whatever the program's size)\n");
  if (own) fs::remove_all(dir);
  return 0;
}
