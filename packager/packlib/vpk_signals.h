// The signals that stop the build utility and the stub: every signal that
// ends a process by default and can be caught (SIGKILL and SIGSTOP cannot).
// Each program catches them all from its first act, cleans up at its next
// step, says which signal stopped it, and then ends by that signal as it
// would have ended (StopSignals, EndBy).
//
// Two of them are also the kernel's answer to a failed write: SIGPIPE for a
// pipe whose reader has gone, SIGXFSZ for a write past the file size limit.
// Those, sent by the process's own write, are no stop: the write fails with
// EPIPE or EFBIG and goes the way of any failed write (a full disk). Sent
// by another process (kill -PIPE), they stop the program like the others.
// A fault the program itself made (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP,
// SIGSYS raised by an instruction) is no stop either: the program ends by it
// at once, as no clean-up can be trusted then.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vpk {

// The signals that end a process by default and that a handler can catch,
// real-time ones included (their default ends the process too).
template <class F>
inline void ForEachStopSignal(F&& f) {
  static const int kFixed[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE,
                               SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM,   SIGTERM, SIGSTKFLT,
                               SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,     SIGPWR,  SIGSYS};
  for (int sig : kFixed) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

// A signal's name as a user knows it, as kill -l gives it: "SIGINT",
// "SIGRTMIN+3", "SIGRTMAX-1". Kept in the object itself: no memory is
// taken.
struct SignalName {
  char text[24];
  explicit SignalName(int sig) {
    struct Known {
      int sig;
      const char* name;
    };
    static const Known kNames[] = {
        {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},       {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
        {SIGTRAP, "SIGTRAP"},     {SIGABRT, "SIGABRT"},     {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
        {SIGUSR1, "SIGUSR1"},     {SIGSEGV, "SIGSEGV"},     {SIGUSR2, "SIGUSR2"}, {SIGPIPE, "SIGPIPE"},
        {SIGALRM, "SIGALRM"},     {SIGTERM, "SIGTERM"},     {SIGSTKFLT, "SIGSTKFLT"}, {SIGXCPU, "SIGXCPU"},
        {SIGXFSZ, "SIGXFSZ"},     {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGIO, "SIGIO"},
        {SIGPWR, "SIGPWR"},       {SIGSYS, "SIGSYS"}};
    for (const Known& k : kNames)
      if (k.sig == sig) {
        std::snprintf(text, sizeof text, "%s", k.name);
        return;
      }
    // Real-time signals as kill -l names them: from either end of the range.
    const int fromMin = sig - SIGRTMIN, toMax = SIGRTMAX - sig;
    if (fromMin < 0 || toMax < 0) std::snprintf(text, sizeof text, "signal %d", sig);
    else if (fromMin == 0) std::snprintf(text, sizeof text, "SIGRTMIN");
    else if (toMax == 0) std::snprintf(text, sizeof text, "SIGRTMAX");
    else if (fromMin <= (SIGRTMAX - SIGRTMIN) / 2) std::snprintf(text, sizeof text, "SIGRTMIN+%d", fromMin);
    else std::snprintf(text, sizeof text, "SIGRTMAX-%d", toMax);
  }
};

namespace detail {

inline void (*g_onStop)(int) = nullptr;

inline bool IsFault(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE || sig == SIGTRAP || sig == SIGSYS;
}

inline void OnSignal(int sig, siginfo_t* info, void*) {
  const int savedErrno = errno;
  // The kernel's answer to this process's own write (or, with no sender
  // known, to the kernel's): the write fails with EPIPE or EFBIG.
  if ((sig == SIGPIPE || sig == SIGXFSZ) && info &&
      ((info->si_code == SI_USER && info->si_pid == ::getpid()) || info->si_code == SI_KERNEL)) {
    errno = savedErrno;
    return;
  }
  // A fault of the program's own: it ends by it at once (the instruction
  // runs again under the default action).
  if (IsFault(sig) && info && info->si_code > 0) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    errno = savedErrno;
    return;
  }
  if (g_onStop) g_onStop(sig);
  errno = savedErrno;
}

}  // namespace detail

// Catches every stop signal with onStop, which runs in the handler (it may
// only set flags). A signal the program was started with ignored (a job
// run in the background, nohup) stays ignored. Calls that a signal
// interrupts fail with EINTR (no SA_RESTART), so that a stopped program is
// never kept waiting in a write to a pipe nobody reads.
inline void CatchStopSignals(void (*onStop)(int)) {
  detail::g_onStop = onStop;
  struct sigaction act {};
  act.sa_sigaction = detail::OnSignal;
  act.sa_flags = SA_SIGINFO;
  sigemptyset(&act.sa_mask);
  ForEachStopSignal([&](int sig) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) return;
    ::sigaction(sig, &act, nullptr);
  });
}

// Ends the process by the signal, as it would have ended had the signal not
// been caught.
[[noreturn]] inline void EndBy(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);  // a signal whose default the system does not let end the process
}

// The stop signals a worker thread keeps blocked, so that each one reaches
// the thread that acts on it (and cuts short its blocking write); faults
// stay with the thread that makes them.
inline sigset_t WorkerBlockedSignals() {
  sigset_t set;
  sigemptyset(&set);
  ForEachStopSignal([&](int sig) {
    if (!detail::IsFault(sig)) sigaddset(&set, sig);
  });
  return set;
}

}  // namespace vpk
