// Small system helpers shared by the pack library and the stub.
#pragma once

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <thread>
#include <vector>

#include "vpk_signals.h"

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

// The bytes the process may still map under its address-space and data
// limits (ulimit -v, ulimit -d, prlimit --as); UINT64_MAX when neither is
// set.
inline std::uint64_t MemoryHeadroom() {
  std::uint64_t room = UINT64_MAX;
  unsigned long long size = 0, resident = 0, shared = 0, text = 0, lib = 0, data = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "re")) {
    if (std::fscanf(f, "%llu %llu %llu %llu %llu %llu", &size, &resident, &shared, &text, &lib, &data) != 6)
      size = data = 0;
    std::fclose(f);
  }
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  auto within = [&](int resource, std::uint64_t used) {
    struct rlimit limit {};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    const std::uint64_t cap = static_cast<std::uint64_t>(limit.rlim_cur);
    room = std::min(room, cap > used ? cap - used : 0);
  };
  within(RLIMIT_AS, size * page);
  within(RLIMIT_DATA, data * page);
  return room;
}

// How many worker threads, up to most, fit in what the process may still
// map when the work takes fixed bytes and each worker perWorker bytes more
// (0: the work is done on the caller's thread alone).
inline std::size_t WorkersWithin(std::size_t most, std::uint64_t fixed, std::uint64_t perWorker) {
  const std::uint64_t room = MemoryHeadroom();
  if (room == UINT64_MAX) return most;
  if (room <= fixed) return 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(most, (room - fixed) / perWorker));
}

// Whether the process has the memory to start its work: under a limit so
// tight that not even a MiB can be had, the C++ run time cannot report that
// memory ran out (it has no room for the exception either, and would
// abort). The program then says so in its own words and ends.
inline bool MemoryToStart() {
  void* probe = std::malloc(1u << 20);
  const bool had = probe != nullptr;
  std::free(probe);
  return had;
}

// Writes a fixed text to fd, or, when fd cannot take it, to fallback (-1:
// nowhere), taking no memory.
inline void SayFixed(const char* text, int fd, int fallback = -1) {
  const std::size_t n = std::strlen(text);
  if (::write(fd, text, n) == static_cast<ssize_t>(n) || fallback < 0) return;
  if (::write(fallback, text, n) < 0) return;
}

// Under an address-space or data limit, one malloc arena for every thread:
// an arena of a worker's own reserves 64 MiB of address space, which a
// limited one cannot spare (and which WorkersWithin does not count). Without
// a limit each thread keeps its own, as they allocate without waiting for
// one another. Called before the first worker starts.
inline void OneArenaUnderALimit() {
  if (MemoryHeadroom() != UINT64_MAX) ::mallopt(M_ARENA_MAX, 1);
}

// Worker threads with a small stack (their frames are shallow), so that a
// limited address space holds many. Starting one can fail (no memory or no
// threads left): the caller goes on with those that started, or alone.
class WorkerThreads {
 public:
  static constexpr std::size_t kStackSize = 512u << 10;

  WorkerThreads() = default;
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;
  ~WorkerThreads() { Join(); }

  // Starts up to n threads that each run work; how many started.
  std::size_t Start(std::size_t n, std::function<void()> work) {
    Join();
    try {
      work_ = std::move(work);
      threads_.reserve(n);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    pthread_attr_t attr;
    if (::pthread_attr_init(&attr) != 0) return 0;
    ::pthread_attr_setstacksize(&attr, kStackSize);
    // The workers start with the stop signals blocked: a stop reaches the
    // thread that acts on it.
    const sigset_t blocked = WorkerBlockedSignals();
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &blocked, &before);
    for (std::size_t i = 0; i < n; ++i) {
      pthread_t t;
      if (::pthread_create(&t, &attr, &Main, &work_) != 0) break;
      threads_.push_back(t);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::pthread_attr_destroy(&attr);
    return threads_.size();
  }

  void Join() {
    for (pthread_t t : threads_) ::pthread_join(t, nullptr);
    threads_.clear();
  }

 private:
  static void* Main(void* work) {
    (*static_cast<std::function<void()>*>(work))();
    return nullptr;
  }

  std::function<void()> work_;
  std::vector<pthread_t> threads_;
};

}  // namespace vpk
