// What the benchmarks at a laboratory's full sizes share: texts of exactly
// a column's declared size with Romanian letters, and the peak resident
// memory of one piece of work.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

namespace benchkit {

// A text of exactly `n` characters: `head`, then Romanian letters (comma
// and cedilla forms), blanks and an apostrophe.
inline QString declaredText(const QString& head, int n) {
    static const QString filler = QString::fromUtf8(" ăâîșțşţ ĂÂÎȘȚŞŢ d'aparat măsură ");
    QString t = head;
    t.reserve(n);
    while (t.size() < n) t += filler;
    t.truncate(n);
    return t;
}

// The peak resident memory is counted again from now (Linux: clear_refs 5).
inline void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// The peak resident memory since the start or the last resetPeak(), in MB.
inline long peakMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}

}  // namespace benchkit
