// Preloaded into an installation program by the tests (LD_PRELOAD), in
// front of the C library's openat, mkdirat, renameat and renameat2: it
// holds the run at the one moment the test names, so that the test acts on
// a run standing exactly there (another run started, a signal sent, a
// kill), and it can log what the run made.
//   PAUSE_AT=create:N  before the N-th file the run creates (every file is
//                      first written to a copy of its own)
//   PAUSE_AT=mkdir:N   before the N-th folder the run makes
//   PAUSE_AT=rename:N  before the N-th copy takes its file's place
//   PAUSE_MARK=path    made when the run stands there
//   PAUSE_LOG=path     a line "file NAME" or "folder NAME" is added for
//                      every file or folder the run made
//   RAISE_AT_START=N   the signal N is raised as the library is loaded,
//                      before the program's own start-up (its C++ run time,
//                      its main) runs
//   FAIL_CHMOD=ERRNO   every change of mode (chmod, fchmod, fchmodat) fails
//                      with ENOSYS, EPERM or EOPNOTSUPP, as on a file
//                      system that keeps no modes
//   SHOW_MODE=OCTAL    every file and folder shows these permission bits
//                      (fstat, fstatat, statx), as a file system that keeps
//                      no modes shows them (0777 on exFAT or NTFS through
//                      FUSE); a change of mode is taken and not shown
//   FAIL_FLOCK=ERRNO   every flock fails with ENOLCK, EINVAL or EOPNOTSUPP,
//                      as on a file system that takes no locks
//   FAKE_FUSE=1        every file system is one through FUSE (fstatfs)
//   DAMAGE_AT_RENAME=N once the N-th copy has taken its file's place, the
//                      file's first byte is overwritten (0xE5), as a faulty
//                      driver overwrites files when it removes a name
// The run goes on once the file PAUSE_MARK + ".go" exists. A test that
// signals a held run makes that file after the signal: the run has met the
// signal by the time it sees the file (waiting on the signal itself could
// miss one that came between two waits).
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int g_creates = 0, g_mkdirs = 0, g_renames = 0;

// The C library's own functions, found when the library is loaded: a
// lookup at the first call could find no memory left.
using OpenAt = int (*)(int, const char*, int, ...);
using MkdirAt = int (*)(int, const char*, mode_t);
using RenameAt = int (*)(int, const char*, int, const char*);
using RenameAt2 = int (*)(int, const char*, int, const char*, unsigned int);
OpenAt g_openat;
MkdirAt g_mkdirat;
RenameAt g_renameat;
RenameAt2 g_renameat2;

// The error every change of mode fails with (FAIL_CHMOD), or 0.
int ErrorNamed(const char* variable) {
  const char* e = std::getenv(variable);
  if (!e) return 0;
  if (std::strcmp(e, "ENOSYS") == 0) return ENOSYS;
  if (std::strcmp(e, "EPERM") == 0) return EPERM;
  if (std::strcmp(e, "EOPNOTSUPP") == 0) return EOPNOTSUPP;
  if (std::strcmp(e, "ENOLCK") == 0) return ENOLCK;
  if (std::strcmp(e, "EINVAL") == 0) return EINVAL;
  return 0;
}
int ChmodFailure() { return ErrorNamed("FAIL_CHMOD"); }

// The permission bits every file and folder shows (SHOW_MODE), or -1.
long ShownMode() {
  const char* m = std::getenv("SHOW_MODE");
  return m ? std::strtol(m, nullptr, 8) : -1;
}
void Show(mode_t& mode) {
  const long shown = ShownMode();
  if (shown >= 0 && (S_ISREG(mode) || S_ISDIR(mode))) mode = (mode & S_IFMT) | static_cast<mode_t>(shown);
}

__attribute__((constructor)) void FindTheLibrarysOwn() {
  if (const char* sig = std::getenv("RAISE_AT_START")) ::kill(::getpid(), std::atoi(sig));
  g_openat = reinterpret_cast<OpenAt>(::dlsym(RTLD_NEXT, "openat"));
  g_mkdirat = reinterpret_cast<MkdirAt>(::dlsym(RTLD_NEXT, "mkdirat"));
  g_renameat = reinterpret_cast<RenameAt>(::dlsym(RTLD_NEXT, "renameat"));
  g_renameat2 = reinterpret_cast<RenameAt2>(::dlsym(RTLD_NEXT, "renameat2"));
}

void PauseIfAt(const char* kind, int n) {
  const char* at = std::getenv("PAUSE_AT");
  const char* mark = std::getenv("PAUSE_MARK");
  const std::size_t k = std::strlen(kind);
  if (!at || !mark || std::strncmp(at, kind, k) != 0 || at[k] != ':' || std::atoi(at + k + 1) != n) return;
  const int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
  char go[4096];
  std::snprintf(go, sizeof go, "%s.go", mark);
  const timespec step = {0, 2000000};
  while (::access(go, F_OK) != 0) ::nanosleep(&step, nullptr);
}

// Logs what was made; it takes no memory (the run may have none left).
void Log(const char* kind, const char* name) {
  const char* log = std::getenv("PAUSE_LOG");
  if (!log) return;
  const int saved = errno;
  char line[4200];
  const int n = std::snprintf(line, sizeof line, "%s %s\n", kind, name);
  const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) {
    if (n > 0 && ::write(fd, line, static_cast<std::size_t>(n)) < 0) {
    }
    ::close(fd);
  }
  errno = saved;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int openat(int dir, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  // The mark of the run (".vask-<run>.run") is none of the files it
  // installs: it is neither counted nor logged.
  const std::size_t n = std::strlen(path);
  const bool mark = n >= 10 && std::strncmp(path, ".vask-", 6) == 0 && std::strcmp(path + n - 4, ".run") == 0;
  if ((flags & O_CREAT) && !mark) PauseIfAt("create", ++g_creates);
  const int fd = g_openat(dir, path, flags, mode);
  if (fd >= 0 && (flags & O_CREAT) && (flags & O_EXCL) && !mark) Log("file", path);
  return fd;
}

extern "C" __attribute__((visibility("default"))) int mkdirat(int dir, const char* path, mode_t mode) {
  PauseIfAt("mkdir", ++g_mkdirs);
  const int rc = g_mkdirat(dir, path, mode);
  if (rc == 0) Log("folder", path);
  return rc;
}

// Overwrites the first byte of the file a rename put in place, once the
// rename DAMAGE_AT_RENAME names has been made.
int DamageIfAt(int rc, int dir, const char* name) {
  const char* at = std::getenv("DAMAGE_AT_RENAME");
  if (rc != 0 || !at || std::atoi(at) != g_renames) return rc;
  const int saved = errno;
  const int fd = g_openat(dir, name, O_WRONLY | O_CLOEXEC, 0);
  if (fd >= 0) {
    const unsigned char mark = 0xe5;
    if (::pwrite(fd, &mark, 1, 0) != 1) {
    }
    ::close(fd);
  }
  errno = saved;
  return rc;
}

extern "C" __attribute__((visibility("default"))) int renameat(int from, const char* old, int to, const char* name) {
  PauseIfAt("rename", ++g_renames);
  return DamageIfAt(g_renameat(from, old, to, name), to, name);
}

extern "C" __attribute__((visibility("default"))) int renameat2(int from, const char* old, int to, const char* name,
                                                                unsigned int flags) {
  PauseIfAt("rename", ++g_renames);
  return DamageIfAt(g_renameat2(from, old, to, name, flags), to, name);
}

// A file system that takes no locks, when FAIL_FLOCK names its error.
extern "C" __attribute__((visibility("default"))) int flock(int fd, int op) {
  if (const int e = ErrorNamed("FAIL_FLOCK")) {
    errno = e;
    return -1;
  }
  using F = int (*)(int, int);
  static const F own = reinterpret_cast<F>(::dlsym(RTLD_NEXT, "flock"));
  return own(fd, op);
}

// A file system that shows every file and folder with one mode (SHOW_MODE).
extern "C" __attribute__((visibility("default"))) int fstat(int fd, struct stat* st) {
  using F = int (*)(int, struct stat*);
  static const F own = reinterpret_cast<F>(::dlsym(RTLD_NEXT, "fstat"));
  const int rc = own(fd, st);
  if (rc == 0) Show(st->st_mode);
  return rc;
}

extern "C" __attribute__((visibility("default"))) int fstatat(int dir, const char* path, struct stat* st, int flags) {
  using F = int (*)(int, const char*, struct stat*, int);
  static const F own = reinterpret_cast<F>(::dlsym(RTLD_NEXT, "fstatat"));
  const int rc = own(dir, path, st, flags);
  if (rc == 0) Show(st->st_mode);
  return rc;
}

extern "C" __attribute__((visibility("default"))) int statx(int dir, const char* path, int flags, unsigned int mask,
                                                            struct statx* st) {
  using F = int (*)(int, const char*, int, unsigned int, struct statx*);
  static const F own = reinterpret_cast<F>(::dlsym(RTLD_NEXT, "statx"));
  const int rc = own(dir, path, flags, mask, st);
  if (rc == 0) {
    mode_t mode = st->stx_mode;
    Show(mode);
    st->stx_mode = static_cast<decltype(st->stx_mode)>(mode);
  }
  return rc;
}

// Every file system is one through FUSE, when FAKE_FUSE is set.
extern "C" __attribute__((visibility("default"))) int fstatfs(int fd, struct statfs* fs) {
  using F = int (*)(int, struct statfs*);
  static const F own = reinterpret_cast<F>(::dlsym(RTLD_NEXT, "fstatfs"));
  const int rc = own(fd, fs);
  if (rc == 0 && std::getenv("FAKE_FUSE")) fs->f_type = 0x65735546;
  return rc;
}

// A file system that keeps no modes, when FAIL_CHMOD names its error; the
// C library's own calls otherwise.
extern "C" __attribute__((visibility("default"))) int fchmod(int fd, mode_t mode) {
  if (const int e = ChmodFailure()) {
    errno = e;
    return -1;
  }
  using F = int (*)(int, mode_t);
  static const F own = reinterpret_cast<F>(::dlsym(RTLD_NEXT, "fchmod"));
  return own(fd, mode);
}

extern "C" __attribute__((visibility("default"))) int fchmodat(int dir, const char* path, mode_t mode, int flags) {
  if (const int e = ChmodFailure()) {
    errno = e;
    return -1;
  }
  using F = int (*)(int, const char*, mode_t, int);
  static const F own = reinterpret_cast<F>(::dlsym(RTLD_NEXT, "fchmodat"));
  return own(dir, path, mode, flags);
}

extern "C" __attribute__((visibility("default"))) int chmod(const char* path, mode_t mode) {
  if (const int e = ChmodFailure()) {
    errno = e;
    return -1;
  }
  using F = int (*)(const char*, mode_t);
  static const F own = reinterpret_cast<F>(::dlsym(RTLD_NEXT, "chmod"));
  return own(path, mode);
}
