#pragma once
// Long work on the user-interface thread (an annual plan, a forecast,
// automatic planning) that keeps the program alive meanwhile.
//
// While a LongWork lives, step() lets the pending events through every few
// hundredths of a second: windows repaint, a progress bar moves, timers run.
// The user's clicks and keys are held back meanwhile, so that nothing else
// starts in the middle of the work. A request to close a window (its close
// box, or the program's) stops the work: step() then throws
// LongWork::Stopped, keepGoing() answers false, and the window is closed
// once the work has unwound and the LongWork is gone.
//
// One LongWork at a time does this; one made while another lives passes its
// calls on to the first.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

class LongWork : public QObject {
public:
    // Thrown by step() once a close has been asked for.
    struct Stopped {};

    // `slow` runs once, at the first step after the work has lasted half a
    // second (a window shows its progress frame there).
    explicit LongWork(std::function<void()> slow = {});
    ~LongWork() override;
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    // Lets the pending events through when the last pass was long enough
    // ago; throws Stopped after a close request.
    void step();
    // The same without throwing, for a database's progress handler (which
    // stops its statement on false).
    bool keepGoing();
    // A close was asked for.
    bool stopped() const;
    // The time between two passes.
    static constexpr int kIntervalMs = 40;
    static constexpr int kSlowMs = 500;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LongWork* outer_ = nullptr;  // the LongWork that was running when this one was made
    QElapsedTimer started_;
    QElapsedTimer lastPass_;
    std::function<void()> slow_;
    bool stopped_ = false;
    bool pumping_ = false;  // inside step()'s own pass over the events
    QPointer<QWidget> closeWidget_;
};
