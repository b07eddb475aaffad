#pragma once
// Another copy of the program at work on the same files: a forked process
// running a piece of the program, as a second user's copy runs beside this
// one. The two talk through pipes, a line at a time, so that a test can set
// the moment each step happens.
//
//   OtherCopy writer([](OtherCopy& me) { ...; me.say("saved 7"); me.await(); return 0; });
//   EXPECT_EQ(writer.hear(), "saved 7"); writer.tell("go on"); EXPECT_EQ(writer.wait(), 0);
#include <QByteArray>

#include <functional>
#include <sys/types.h>

class OtherCopy {
public:
    // Starts the copy; `body` runs in the child and its result is the child's
    // exit code. The child ends with _exit: it runs no test teardown and no
    // destructor of what it inherited.
    explicit OtherCopy(const std::function<int(OtherCopy&)>& body);
    // A copy still running is killed.
    ~OtherCopy();
    OtherCopy(const OtherCopy&) = delete;
    OtherCopy& operator=(const OtherCopy&) = delete;

    // In the child: a line to the test, and the test's next line (empty when
    // the test has closed its end).
    void say(const QByteArray& line);
    QByteArray await();

    // In the child: goes on as another user of the machine, with that user's
    // group alone, as a second user's copy of the program runs; false when
    // this process may not (it is not the administrator's).
    static bool becomeUser(uid_t uid, gid_t gid);
    // The user "nobody" (65534 when the system has no such name).
    static uid_t nobody();
    static gid_t nogroup();

    // In the test: the child's next line (empty when it ended or said nothing
    // within `timeoutMs`), and a line to it.
    QByteArray hear(int timeoutMs = 20000);
    void tell(const QByteArray& line);
    // The exit code once the child has ended; -N when signal N ended it.
    int wait();
    // Kills the child at once (as a power cut would stop a program) and waits for it.
    void kill();

private:
    static QByteArray readLine(int fd, QByteArray& buffer, int timeoutMs);
    pid_t pid_ = -1;
    int end_ = -1;   // this side's end of the line between the two
    QByteArray buffer_;
    int status_ = 0;
    bool ended_ = false;
};
