// Starts a program of the package build utility as an administrator's shell
// or a service manager starts it: SIGXFSZ at the disposition the test names
// (never the one the test runner happened to pass on, and "trap" in a shell
// cannot undo a disposition the shell was started with), every other signal
// at its default, none blocked, no core files, and the file size, open
// files, address space and data limits, umask and user the test names.
// Standard output and error come back through a pipe, which no file size
// limit cuts, unless standard output is to go into a file, or either is to
// be a pipe whose reader has gone.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace childrun {

struct Spec {
  std::vector<std::string> argv;  // the program first
  std::filesystem::path dir;      // the folder it starts in
  std::vector<std::string> env;   // "NAME=value", in place of the test's own value
  rlim_t fileSizeLimit = RLIM_INFINITY;  // bytes
  bool ignoreXfsz = false;               // false: SIGXFSZ at its default disposition
  std::filesystem::path stdoutFile = {};  // not empty: standard output goes into this file
  rlim_t openFiles = RLIM_INFINITY;       // soft limit on open files; RLIM_INFINITY: the test's own
  rlim_t addressSpace = RLIM_INFINITY;    // bytes of address space; RLIM_INFINITY: the test's own
  rlim_t dataLimit = RLIM_INFINITY;       // bytes of data (ulimit -d); RLIM_INFINITY: the test's own
  int umaskBits = -1;                     // the umask; -1: the test's own
  bool stdoutBroken = false;              // standard output is a pipe nobody reads any more
  bool stderrBroken = false;              // standard error too
  uid_t asUser = static_cast<uid_t>(-1);  // run as this user (and group of the same number); -1: the test's
};

struct Child {
  pid_t pid = -1;
  int out = -1;      // the read end of its output
  std::string seen;  // what ReadUntil has read of it
};

struct Outcome {
  bool timedOut = false;  // it ran past the time it was given, and was killed
  bool exited = false;
  int code = -1;    // when it exited
  int signal = 0;   // the signal that ended it, or 0
  std::string out;  // standard output and error
};

inline const char* Disposition(bool ignored) { return ignored ? "SIGXFSZ ignored" : "SIGXFSZ at its default"; }

// Every signal whose default action ends a process and that a program can
// catch (all but SIGKILL and SIGSTOP), named as kill -l names it.
inline std::vector<std::pair<int, std::string>> StopSignals() {
  std::vector<std::pair<int, std::string>> all = {
      {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},       {SIGQUIT, "SIGQUIT"},   {SIGILL, "SIGILL"},
      {SIGTRAP, "SIGTRAP"},     {SIGABRT, "SIGABRT"},     {SIGBUS, "SIGBUS"},     {SIGFPE, "SIGFPE"},
      {SIGUSR1, "SIGUSR1"},     {SIGSEGV, "SIGSEGV"},     {SIGUSR2, "SIGUSR2"},   {SIGPIPE, "SIGPIPE"},
      {SIGALRM, "SIGALRM"},     {SIGTERM, "SIGTERM"},     {SIGSTKFLT, "SIGSTKFLT"}, {SIGXCPU, "SIGXCPU"},
      {SIGXFSZ, "SIGXFSZ"},     {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},   {SIGIO, "SIGIO"},
      {SIGPWR, "SIGPWR"},       {SIGSYS, "SIGSYS"}};
  all.push_back({SIGRTMIN, "SIGRTMIN"});
  all.push_back({SIGRTMIN + 1, "SIGRTMIN+1"});
  all.push_back({SIGRTMAX - 1, "SIGRTMAX-1"});
  all.push_back({SIGRTMAX, "SIGRTMAX"});
  return all;
}

// Everything the child needs is made before the fork: the test process may
// run threads (the pack library's), so the child only calls what is safe.
inline Child Start(const Spec& spec) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    bool replaced = false;
    for (const std::string& mine : spec.env)
      replaced = replaced || var.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
    if (!replaced) env.push_back(var);
  }
  env.insert(env.end(), spec.env.begin(), spec.env.end());
  std::vector<char*> argv, envp;
  for (const std::string& a : spec.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const std::string dir = spec.dir.string();
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int outFile = spec.stdoutFile.empty()
                          ? -1
                          : ::open(spec.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const struct rlimit limit = {spec.fileSizeLimit, spec.fileSizeLimit};
  struct rlimit files {};
  ::getrlimit(RLIMIT_NOFILE, &files);
  if (spec.openFiles != RLIM_INFINITY) files.rlim_cur = spec.openFiles;
  const struct rlimit space = {spec.addressSpace, spec.addressSpace};
  const struct rlimit data = {spec.dataLimit, spec.dataLimit};
  const struct rlimit noCore = {0, 0};
  int broken[2] = {-1, -1};  // a pipe whose read end is closed
  if ((spec.stdoutBroken || spec.stderrBroken) && ::pipe2(broken, O_CLOEXEC) == 0) {
    ::close(broken[0]);
    broken[0] = -1;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    struct sigaction act {};
    sigemptyset(&act.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
      act.sa_handler = sig == SIGXFSZ && spec.ignoreXfsz ? SIG_IGN : SIG_DFL;
      ::sigaction(sig, &act, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (spec.umaskBits >= 0) ::umask(static_cast<mode_t>(spec.umaskBits));
    if (::chdir(dir.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0 ||
        ::setrlimit(RLIMIT_NOFILE, &files) != 0 || ::setrlimit(RLIMIT_CORE, &noCore) != 0 ||
        (spec.addressSpace != RLIM_INFINITY && ::setrlimit(RLIMIT_AS, &space) != 0) ||
        (spec.dataLimit != RLIM_INFINITY && ::setrlimit(RLIMIT_DATA, &data) != 0))
      ::_exit(126);
    if (spec.asUser != static_cast<uid_t>(-1) &&
        (::setgroups(0, nullptr) != 0 || ::setgid(spec.asUser) != 0 || ::setuid(spec.asUser) != 0))
      ::_exit(126);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(spec.stdoutBroken ? broken[1] : outFile >= 0 ? outFile : pipeFds[1], STDOUT_FILENO);
    ::dup2(spec.stderrBroken ? broken[1] : pipeFds[1], STDERR_FILENO);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  if (broken[1] >= 0) ::close(broken[1]);
  if (devNull >= 0) ::close(devNull);
  if (outFile >= 0) ::close(outFile);
  if (pid < 0) {
    ::close(pipeFds[0]);
    return {};
  }
  return {pid, pipeFds[0], {}};
}

// Reads what the child writes until it has written text (Found; empty
// text: never), its output ends (Ended) or the time is up (TimeUp); what
// was read stays in child.seen, and Wait returns it too.
enum class Reading { Found, Ended, TimeUp };
inline Reading ReadOn(Child& child, const std::string& text, std::chrono::milliseconds most) {
  const auto until = std::chrono::steady_clock::now() + most;
  char buf[4096];
  while (text.empty() || child.seen.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Reading::TimeUp;
    pollfd p{child.out, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = ::read(child.out, buf, sizeof buf);
    if (n == 0) return Reading::Ended;
    if (n > 0) child.seen.append(buf, static_cast<std::size_t>(n));
  }
  return Reading::Found;
}

inline bool ReadUntil(Child& child, const std::string& text, std::chrono::milliseconds most) {
  return ReadOn(child, text, most) == Reading::Found;
}

// Reads what the child writes until it ends, then waits for it.
inline Outcome Wait(const Child& child) {
  Outcome r;
  r.out = child.seen;
  if (child.pid < 0) return r;
  char buf[4096];
  for (ssize_t n; (n = ::read(child.out, buf, sizeof buf)) != 0;) {
    if (n > 0) r.out.append(buf, static_cast<std::size_t>(n));
    else if (errno != EINTR) break;
  }
  ::close(child.out);
  int st = 0;
  while (::waitpid(child.pid, &st, 0) < 0 && errno == EINTR) {
  }
  r.exited = WIFEXITED(st);
  r.code = r.exited ? WEXITSTATUS(st) : -1;
  r.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
  return r;
}

// Wait, for at most the time given: a child still running then is killed
// (SIGKILL), so that a test that goes wrong ends instead of hanging.
inline Outcome Wait(Child& child, std::chrono::milliseconds most) {
  const bool timedOut = ReadOn(child, "", most) == Reading::TimeUp;
  if (timedOut) ::kill(child.pid, SIGKILL);
  Outcome r = Wait(child);
  r.timedOut = timedOut;
  return r;
}

inline Outcome Run(const Spec& spec) { return Wait(Start(spec)); }

}  // namespace childrun
