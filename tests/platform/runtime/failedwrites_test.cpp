// A program started with its output to a pipe whose reader ended, and
// under a file-size limit, goes on: the write to the pipe fails with EPIPE,
// the one past the limit with EFBIG, and neither ends it by a signal (each
// case in a child process, whose signals and limits stay its own).
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <functional>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/runtime/failedwrites.h"

namespace {

// The child's outcome: its exit code (the errno its write met), or -signal.
int inAChild(const std::function<int()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        // Every signal at its default, as a shell may start the program.
        std::signal(SIGPIPE, SIG_DFL);
        std::signal(SIGXFSZ, SIG_DFL);
        IgnoreFailedWriteSignals();
        _exit(work());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1000;
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(FailedWrites, AClosedOutputPipeAndAFileSizeLimitFailTheWriteAndEndNothing) {
    EXPECT_EQ(inAChild([] {
                  int ends[2];
                  if (pipe(ends) != 0) return 100;
                  close(ends[0]);  // the reader is gone
                  dup2(ends[1], STDERR_FILENO);
                  qWarning("Mesaj de diagnostic: ţară, şubler");  // Qt's own line, lost
                  errno = 0;
                  const ssize_t n = write(STDERR_FILENO, "x", 1);
                  return n < 0 ? errno : 0;
              }),
              EPIPE);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = QDir(dir.path()).filePath(QStringLiteral("mare.bin")).toLocal8Bit();
    EXPECT_EQ(inAChild([&path] {
                  const struct rlimit limit {4096, 4096};
                  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 101;
                  const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                  if (fd < 0) return 102;
                  static char bytes[8192] = {};
                  if (write(fd, bytes, 4096) != 4096) return 103;
                  errno = 0;
                  const ssize_t n = write(fd, bytes, sizeof bytes);
                  close(fd);
                  return n < 0 ? errno : 0;
              }),
              EFBIG);
}

}  // namespace
