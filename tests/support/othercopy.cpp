/*
 * Forks a child that runs the given body and talks with the test over one Unix socket pair, each
 * side keeping its own end in end_. Lines are sent whole and read up to '\n', and bytes read past
 * a line stay in buffer_ for the next read. wait reaps the child once and keeps its status. kill
 * sends SIGKILL and then waits, and the destructor kills a child not yet reaped.
 */
#include "othercopy.h"

#include <cerrno>
#include <csignal>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// One line, whole; a peer that has gone is no reason to stop the test.
void sendLine(int fd, const QByteArray& line) {
    const QByteArray out = line + '\n';
    qsizetype at = 0;
    while (at < out.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE. On any error but
        // EINTR, or on a send of zero bytes, the rest of the line is dropped.
        const ssize_t n = ::send(fd, out.constData() + at, static_cast<size_t>(out.size() - at), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        at += n;
    }
}
}  // namespace

OtherCopy::OtherCopy(const std::function<int(OtherCopy&)>& body) {
    int ends[2];
    // When the pair cannot be made, no child starts: pid_ stays -1 and wait returns -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ends[0]);
        end_ = ends[1];
        int code = 0;
        try {
            code = body(*this);
        } catch (...) {
            // An exception escaping the body ends the child with code 99.
            code = 99;
        }
        ::_exit(code);
    }
    ::close(ends[1]);
    end_ = ends[0];
}

OtherCopy::~OtherCopy() {
    if (pid_ > 0 && !ended_) kill();
    if (end_ >= 0) ::close(end_);
}

QByteArray OtherCopy::readLine(int fd, QByteArray& buffer, int timeoutMs) {
    for (;;) {
        const qsizetype end = buffer.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = buffer.left(end);
            buffer.remove(0, end + 1);
            return line;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        // A timeout, a poll error or, below, the end of the stream all give an empty line; a
        // timeout of -1 waits without limit.
        if (ready <= 0) return {};
        char chunk[512];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        buffer.append(chunk, static_cast<int>(n));
    }
}

void OtherCopy::say(const QByteArray& line) { sendLine(end_, line); }

QByteArray OtherCopy::await() { return readLine(end_, buffer_, -1); }

QByteArray OtherCopy::hear(int timeoutMs) { return readLine(end_, buffer_, timeoutMs); }

void OtherCopy::tell(const QByteArray& line) { sendLine(end_, line); }

int OtherCopy::wait() {
    if (pid_ <= 0) return -1;
    if (!ended_) {
        while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        ended_ = true;
    }
    // A child ended by SIGKILL gives -9.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -WTERMSIG(status_);
}

void OtherCopy::kill() {
    if (pid_ <= 0 || ended_) return;
    ::kill(pid_, SIGKILL);
    wait();
}

bool OtherCopy::becomeUser(uid_t uid, gid_t gid) {
    // Supplementary groups are dropped and the group is changed before the user, since a process
    // that has given up its user id may no longer change its group.
    return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
}

uid_t OtherCopy::nobody() {
    const passwd* p = ::getpwnam("nobody");
    return p ? p->pw_uid : 65534;
}

gid_t OtherCopy::nogroup() {
    // The group is the primary group of the passwd entry of "nobody", not one looked up by name in
    // the group database.
    const passwd* p = ::getpwnam("nobody");
    return p ? p->pw_gid : 65534;
}
