// What tells one process from every other that ever ran on a machine: its
// number, the time it started (in clock ticks since the system started),
// the system's boot and the machine's name. A run's mark carries its
// stamp, so that a later run can tell whether the run is over where the
// file system takes no locks.
#pragma once

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace vask {

struct ProcessStamp {
  long pid = 0;
  unsigned long long start = 0;
  std::string boot;  // /proc/sys/kernel/random/boot_id
  std::string host;  // the machine's name

  // The field start of /proc/<pid>/stat (its 22nd; the name in the second
  // may hold blanks and brackets, so the fields are counted after its ")").
  static bool StartOf(long pid, unsigned long long& start) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i)
      if (!(fields >> field)) return false;
    char* end = nullptr;
    start = std::strtoull(field.c_str(), &end, 10);
    return end && *end == '\0';
  }

  static std::string BootId() {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id;
  }

  static std::string HostName() {
    struct utsname u {};
    return ::uname(&u) == 0 ? std::string(u.nodename) : std::string();
  }

  // Of this process; empty fields where the system does not tell them.
  static ProcessStamp Own() {
    ProcessStamp s;
    s.pid = static_cast<long>(::getpid());
    if (!StartOf(s.pid, s.start)) s.start = 0;
    s.boot = BootId();
    s.host = HostName();
    return s;
  }

  // "<pid> <start> <boot> <host>"; the fields hold no blanks.
  std::string Text() const {
    return std::to_string(pid) + " " + std::to_string(start) + " " + (boot.empty() ? "-" : boot) + " " +
           (host.empty() ? "-" : host);
  }

  static bool Parse(const std::string& text, ProcessStamp& s) {
    std::istringstream in(text);
    std::string rest;
    if (!(in >> s.pid >> s.start >> s.boot >> s.host) || (in >> rest)) return false;
    return s.pid > 0 && s.start > 0 && s.boot != "-" && s.host != "-";
  }

  // Whether the process is known to have ended: the machine is this one,
  // and it started again since, or no process of that number and start
  // lives. A process of another machine (a network file system without
  // locks) is never known to have ended.
  bool Ended() const {
    const ProcessStamp now = Own();
    if (host.empty() || host != now.host) return false;
    if (boot != now.boot) return !now.boot.empty();
    unsigned long long started = 0;
    return !StartOf(pid, started) || started != start;
  }
};

}  // namespace vask
