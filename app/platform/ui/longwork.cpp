#include "platform/ui/longwork.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {
LongWork* g_running = nullptr;

bool isUserInput(QEvent::Type t) {
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}
}  // namespace

LongWork::LongWork(std::function<void()> slow) : slow_(std::move(slow)) {
    started_.start();
    lastPass_.start();
    if (g_running) {
        outer_ = g_running;
        return;
    }
    g_running = this;
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

LongWork::~LongWork() {
    if (outer_) return;
    g_running = nullptr;
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    if (!stopped_) return;
    // The close held back, now that the work has unwound.
    if (QWidget* w = closeWidget_.data()) QTimer::singleShot(0, w, [w] { w->close(); });
}

bool LongWork::stopped() const { return outer_ ? outer_->stopped() : stopped_; }

bool LongWork::keepGoing() {
    if (slow_ && started_.elapsed() >= kSlowMs) {
        auto slow = std::move(slow_);
        slow_ = nullptr;
        slow();
    }
    if (outer_) return outer_->keepGoing();
    if (lastPass_.elapsed() >= kIntervalMs) {
        pumping_ = true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, kIntervalMs / 2);
        pumping_ = false;
        lastPass_.restart();
    }
    return !stopped_;
}

void LongWork::step() {
    if (!keepGoing()) throw Stopped{};
}

// Only the events let through by step() itself: a message box shown by the
// work runs its own loop, and takes its clicks and its close as usual.
bool LongWork::eventFilter(QObject* watched, QEvent* event) {
    if (!pumping_) return false;
    if (isUserInput(event->type())) return true;  // held back: nothing starts meanwhile
    if (event->type() != QEvent::Close) return false;
    // The close box's request reaches the window's widget as a close event too.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->isWindow()) return false;
    event->ignore();
    if (!stopped_) {
        stopped_ = true;
        closeWidget_ = widget;
    }
    return true;
}
