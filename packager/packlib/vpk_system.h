// Small system helpers shared by the pack library and the stub.
#pragma once

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <thread>

namespace vpk {

// Writes all n bytes, going on after a short write or an interruption;
// false with errno set when they cannot all be written.
inline bool WriteAll(int fd, const unsigned char* p, std::size_t n) {
  while (n) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w == 0) errno = EIO;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// The cores this process may run on, between 1 and most.
inline std::size_t CoreCount(std::size_t most) {
  cpu_set_t set;
  std::size_t n = ::sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<std::size_t>(CPU_COUNT(&set)) : 0;
  if (n == 0) n = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(n, 1, most);
}

}  // namespace vpk
