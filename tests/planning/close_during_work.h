#pragma once
// A user closing a window in the middle of long work: the work's first move
// of its progress bar lasts longer than one pass of the events, and a close
// of the window is asked for meanwhile.
#include <QObject>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "platform/ui/longwork.h"

inline void inchidereLaPrimulPas(QProgressBar* bar, QWidget* fereastra) {
    auto legatura = std::make_shared<QMetaObject::Connection>();
    *legatura = QObject::connect(bar, &QProgressBar::valueChanged, [legatura, fereastra](int v) {
        if (v <= 0) return;
        QObject::disconnect(*legatura);
        QTimer::singleShot(0, fereastra, [fereastra] { fereastra->close(); });
        QThread::msleep(LongWork::kIntervalMs + 20);
    });
}
