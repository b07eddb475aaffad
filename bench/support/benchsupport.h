// Small helpers the benchmark programs share: the process's memory figures,
// bare SQLite calls that end the run on an error, filling a table from a
// generator, and timing a piece of window work with its repaint.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

namespace benchkit {

// A line of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), -1 when unread.
inline long rssKb(const char* key) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key)) return line.mid(static_cast<int>(std::strlen(key))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

inline void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

inline void exec(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db); }

inline void bindText(sqlite3_stmt* st, int col, const QString& s) {
    const QByteArray b = s.toUtf8();
    sqlite3_bind_text(st, col, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
}

// Runs `sql` once for each i in 1..count, `bind` giving the row's values.
inline void fillRows(sqlite3* db, const char* sql, int count, const std::function<void(sqlite3_stmt*, int)>& bind) {
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
    for (int i = 1; i <= count; ++i) {
        bind(st, i);
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

inline double ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// The processor time the process has used so far, every thread of it, in
// milliseconds: on a machine busy with other work it varies much less than
// the time on the clock.
inline double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The time on the clock and the processor time of a piece of work.
struct Cost {
    double wall = 0;
    double cpu = 0;
};
inline Cost costOf(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    const double cpu = cpuMs();
    f();
    return {ms(t), cpuMs() - cpu};
}

// Milliseconds of f and of the events it left for the window to handle.
inline double timed(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    QApplication::processEvents();
    return ms(t);
}

}  // namespace benchkit
