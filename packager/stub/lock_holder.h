// Who holds a lock (flock) on a folder, as the system lists it in
// /proc/locks, and whether that user could install into the folder at all.
// An installation waits for another one into its target; it must not wait
// for ever on a lock that anyone who can merely open the folder may take.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vask {

// A process that holds a lock on a folder.
struct LockHolder {
  pid_t pid = 0;
  bool seen = false;  // its user and groups could be read (it lives, and this user may see it)
  uid_t uid = 0;      // effective
  gid_t gid = 0;
  std::vector<gid_t> groups;
  std::string command;  // its name as the system gives it, printable
};

// The number fields of a line "Name:\tA\tB..." of /proc/<pid>/status.
inline std::vector<unsigned long> StatusNumbers(const std::string& line) {
  std::vector<unsigned long> out;
  std::istringstream in(line.substr(line.find(':') + 1));
  for (unsigned long n = 0; in >> n;) out.push_back(n);
  return out;
}

// Reads the user, groups and name of process pid into holder; false when
// the process is gone or hidden from this user.
inline bool ReadHolder(pid_t pid, LockHolder& holder) {
  holder.pid = pid;
  const std::string base = "/proc/" + std::to_string(pid);
  std::ifstream status(base + "/status");
  bool uid = false, gid = false;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Uid:", 0) == 0) {
      const auto n = StatusNumbers(line);
      if (n.size() >= 2) holder.uid = static_cast<uid_t>(n[1]), uid = true;
    } else if (line.rfind("Gid:", 0) == 0) {
      const auto n = StatusNumbers(line);
      if (n.size() >= 2) holder.gid = static_cast<gid_t>(n[1]), gid = true;
    } else if (line.rfind("Groups:", 0) == 0) {
      for (unsigned long g : StatusNumbers(line)) holder.groups.push_back(static_cast<gid_t>(g));
    }
  }
  std::ifstream comm(base + "/comm");
  std::getline(comm, holder.command);
  for (char& c : holder.command)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  holder.seen = uid && gid;
  return holder.seen;
}

// The processes that hold a lock (flock) on the file or folder st is of,
// as /proc/locks lists them ("1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0
// EOF"; the lines "->" are those still waiting). A holder whose process
// cannot be seen comes with seen false.
inline std::vector<LockHolder> LockHolders(const struct stat& st) {
  std::vector<LockHolder> holders;
  std::ifstream locks("/proc/locks");
  char want[64];
  std::snprintf(want, sizeof want, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  for (std::string line; std::getline(locks, line);) {
    std::istringstream in(line);
    std::string number, type, advisory, access, pid, device;
    in >> number >> type;
    if (type == "->") continue;
    in >> advisory >> access >> pid >> device;
    if (type != "FLOCK" || device != want) continue;
    LockHolder holder;
    const long p = std::strtol(pid.c_str(), nullptr, 10);
    if (p > 0) ReadHolder(static_cast<pid_t>(p), holder);
    holders.push_back(holder);
  }
  return holders;
}

// Whether the holder could write in the folder st is of: its owner, a member
// of its group, or anyone, as the folder's permission bits grant it.
inline bool MayWriteIn(const LockHolder& holder, const struct stat& st) {
  if (holder.uid == 0) return true;
  if (holder.uid == st.st_uid) return (st.st_mode & S_IWUSR) != 0;
  const bool member = holder.gid == st.st_gid ||
                      std::find(holder.groups.begin(), holder.groups.end(), st.st_gid) != holder.groups.end();
  return (st.st_mode & (member ? S_IWGRP : S_IWOTH)) != 0;
}

}  // namespace vask
