#pragma once
// The program's one clock. Everything that asks "what day is it" asks here,
// so that tests (and TARVEX_TODAY=YYYY-MM-DD for a whole run) can pin it.
#include <QDate>
#include <QDateTime>
#include <optional>

class Clock {
public:
    static QDate today();
    static QDateTime now();

    // Pins the clock at a moment (it then stands still); a bare day pins 09:00.
    static void set(const QDateTime& moment);
    static void set(const QDate& day);
    // Back to the system clock (or TARVEX_TODAY when that is set).
    static void reset();

private:
    static std::optional<QDateTime>& pinned();
};
