// Long work on the user-interface thread: what gets through while it runs
// (repaints, timers), what is dropped (clicks and keys), how a close stops it
// and is carried out afterwards, and a message box of the work keeping its
// own clicks and close.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/longwork.h"

namespace {
// Work of `ms` milliseconds that calls step() as it goes; false when stopped.
bool lucru(LongWork& w, int ms) {
    // The loop is bounded by wall-clock time, not by a count, so the number of step() calls varies
    // from run to run; the 2 ms pause between calls leaves events queued for step() to deal with,
    // as the tests below expect timers and posted input to be handled there.
    QElapsedTimer t;
    t.start();
    try {
        while (t.elapsed() < ms) {
            QThread::msleep(2);
            w.step();
        }
    } catch (const LongWork::Stopped&) {
        return false;
    }
    return true;
}

void clic(QWidget* w) {
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    // Posted, not sent: the press and release wait in the queue until something processes events,
    // so they reach the button either from inside a step() of running work or from a later
    // processEvents.
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton,
                                                   Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton,
                                                   Qt::NoButton, Qt::NoModifier));
}
}  // namespace

TEST(LongWork, TimersAndRepaintsGoOnWhileClicksAndKeysAreDropped) {
    QPushButton buton(QStringLiteral("Planif"));
    buton.show();
    int clicuri = 0, incetinit = 0;
    QObject::connect(&buton, &QPushButton::clicked, [&clicuri] { ++clicuri; });
    bool timer = false;
    QTimer::singleShot(0, [&timer] { timer = true; });
    {
        // The callback counts progress notices: work shorter than kSlowMs leaves it at 0, and one
        // run lasting kSlowMs raises it to 1, as the checks that follow show.
        LongWork w([&incetinit] { ++incetinit; });
        clic(&buton);
        EXPECT_TRUE(lucru(w, 200));
        // The zero-delay timer was queued before the work started, so it can have fired only from
        // inside one of the step() calls.
        EXPECT_TRUE(timer) << "the timer waits for the end of the work";
        EXPECT_EQ(incetinit, 0) << "quick work shows no progress";
        EXPECT_TRUE(lucru(w, LongWork::kSlowMs));
        EXPECT_EQ(incetinit, 1);
        EXPECT_FALSE(w.stopped());
    }
    // By now w has been destroyed; processing events here shows whether the click swallowed during
    // the work is replayed, and the count staying at 0 proves it was dropped.
    QCoreApplication::processEvents();
    EXPECT_EQ(clicuri, 0) << "a click made during the work starts nothing afterwards";
    EXPECT_TRUE(buton.isVisible());
    // Without work the button answers.
    clic(&buton);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicuri, 1);
}

TEST(LongWork, AClosedWindowStopsTheWorkAndClosesWhenItHasUnwound) {
    struct Caz {
        const char* cum;
        std::function<void(QWidget&)> inchide;
    };
    // Two routes to a close: a QCloseEvent posted to the native window, which is how the close box
    // arrives, and close() called from a queued timer; both reach the window only while the work
    // is running.
    const Caz cazuri[] = {
        {"its close box", [](QWidget& f) { QCoreApplication::postEvent(f.windowHandle(), new QCloseEvent); }},
        {"close() called", [](QWidget& f) { QTimer::singleShot(0, &f, [&f] { f.close(); }); }},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.cum);
        QWidget fereastra;
        fereastra.show();
        ASSERT_TRUE(fereastra.windowHandle());
        {
            LongWork w;
            c.inchide(fereastra);
            // The close arrives during one of the step() calls, so the work is stopped long before
            // its 1000 ms and lucru returns false.
            EXPECT_FALSE(lucru(w, 1000));
            EXPECT_TRUE(w.stopped());
            EXPECT_FALSE(w.keepGoing());
            EXPECT_TRUE(fereastra.isVisible()) << "closed in the middle of the work";
            {
                // Work started inside the work answers as the outer one does.
                LongWork interior;
                EXPECT_TRUE(interior.stopped());
                EXPECT_THROW(interior.step(), LongWork::Stopped);
            }
        }
        // Leaving the inner block destroyed w; only now may the held-back close be carried out,
        // and processEvents gives it the chance, after which the window is hidden.
        QCoreApplication::processEvents();
        EXPECT_FALSE(fereastra.isVisible());
    }
}

TEST(LongWork, AMessageBoxOfTheWorkTakesItsOwnClicksAndClose) {
    QWidget fereastra;
    fereastra.show();
    LongWork w;
    EXPECT_TRUE(lucru(w, 60));
    QDialog caseta;
    QPushButton ok(QStringLiteral("OK"), &caseta);
    QObject::connect(&ok, &QPushButton::clicked, &caseta, &QDialog::accept);
    bool agatat = false;
    // A guard: if the scripted click never reaches the dialog, after 3 seconds it is rejected, so
    // exec() returns and the test fails instead of hanging.
    QTimer::singleShot(3000, &caseta, [&] {
        agatat = true;
        caseta.reject();
    });
    // Scheduled after the first exec() has started its own loop; exec() returning Accepted shows
    // the dialog took its click even though a LongWork is alive around it.
    QTimer::singleShot(20, &caseta, [&ok] { clic(&ok); });
    EXPECT_EQ(caseta.exec(), QDialog::Accepted);
    // The second exec() is ended through the close box; agatat staying false shows this close,
    // too, reached the dialog well before the guard fired.
    QTimer::singleShot(20, &caseta, [&caseta] { QCoreApplication::postEvent(caseta.windowHandle(), new QCloseEvent); });
    caseta.exec();
    EXPECT_FALSE(agatat);
    // Neither the box's clicks nor its close stopped the surrounding work, so it can go on
    // stepping to its end.
    EXPECT_FALSE(w.stopped());
    EXPECT_TRUE(lucru(w, 60));
}
