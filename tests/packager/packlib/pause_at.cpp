// Preloaded into an installation program by the tests (LD_PRELOAD), in
// front of the C library's openat and renameat: it holds the run at the one
// moment the test names, so that the test acts on a run standing exactly
// there (another run started, a signal sent, a kill).
//   PAUSE_AT=create:N  before the N-th file the run creates (a new file or
//                      the copy of an existing one)
//   PAUSE_AT=rename:N  before the N-th copy takes its file's place
//   PAUSE_MARK=path    made when the run stands there
// The run goes on once the file PAUSE_MARK + ".go" exists. A test that
// signals a held run makes that file after the signal: the run has met the
// signal by the time it sees the file (waiting on the signal itself could
// miss one that came between two waits).
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int g_creates = 0, g_renames = 0;

void PauseIfAt(const char* kind, int n) {
  const char* at = std::getenv("PAUSE_AT");
  const char* mark = std::getenv("PAUSE_MARK");
  const std::size_t k = std::strlen(kind);
  if (!at || !mark || std::strncmp(at, kind, k) != 0 || at[k] != ':' || std::atoi(at + k + 1) != n) return;
  const int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
  const std::string go = std::string(mark) + ".go";
  const timespec step = {0, 2000000};
  while (::access(go.c_str(), F_OK) != 0) ::nanosleep(&step, nullptr);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int openat(int dir, const char* path, int flags, ...) {
  using Real = int (*)(int, const char*, int, ...);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "openat"));
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (flags & O_CREAT) PauseIfAt("create", ++g_creates);
  return real(dir, path, flags, mode);
}

extern "C" __attribute__((visibility("default"))) int renameat(int from, const char* old, int to, const char* name) {
  using Real = int (*)(int, const char*, int, const char*);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "renameat"));
  PauseIfAt("rename", ++g_renames);
  return real(from, old, to, name);
}
