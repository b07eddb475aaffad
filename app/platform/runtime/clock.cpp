/*
 * Keeps one pinned moment, shared by every Clock call, that now() returns in place of the system
 * time while it is set; today() is its day. The pin starts from TARVEX_TODAY, an ISO day held at
 * 09:00. set() replaces it, and reset() reads the variable afresh.
 */
#include "platform/runtime/clock.h"

#include <QByteArray>
#include <QtGlobal>

std::optional<QDateTime>& Clock::pinned() {
    // An unset or unreadable variable leaves the clock following the system.
    static std::optional<QDateTime> value = []() -> std::optional<QDateTime> {
        const QByteArray env = qgetenv("TARVEX_TODAY");
        if (env.isEmpty()) return std::nullopt;
        const QDate d = QDate::fromString(QString::fromLatin1(env), Qt::ISODate);
        if (!d.isValid()) return std::nullopt;
        return QDateTime(d, QTime(9, 0));
    }();
    return value;
}

QDate Clock::today() { return now().date(); }

QDateTime Clock::now() {
    const auto& p = pinned();
    return p ? *p : QDateTime::currentDateTime();
}

void Clock::set(const QDateTime& moment) { pinned() = moment; }
void Clock::set(const QDate& day) { pinned() = QDateTime(day, QTime(9, 0)); }

void Clock::reset() {
    const QByteArray env = qgetenv("TARVEX_TODAY");
    const QDate d = QDate::fromString(QString::fromLatin1(env), Qt::ISODate);
    if (d.isValid())
        pinned() = QDateTime(d, QTime(9, 0));
    else
        pinned().reset();
}
