#include "shell/childwindow.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

namespace {

// Puts `place` in front, filling the whole frame.
void umplereCadru(QMdiArea* area, QMdiSubWindow* place) {
    if (!place->isMaximized()) place->setGeometry(area->viewport()->rect());
    place->showMaximized();
    area->setActiveSubWindow(place);
}

// Watches a child window's place in the frame. When the window leaves (it is
// hidden through its own toolbar or closed but kept) the window below it,
// the one last in front, comes back to the front filling the frame. The frame
// does not do it by itself: the window that closes may leave no window active
// at all, and the one below keeps the size it had when start-up showed it,
// before the frame was on the screen, a corner a few pixels wide.
class UrmarireLoc : public QObject {
public:
    UrmarireLoc(QMdiArea* area, QMdiSubWindow* place) : QObject(place), area_(area) {
        place->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && area_ && watched == parent()) {
            // After the frame has finished with the window that left: the
            // frame's own handling of the hide would undo the choice.
            QPointer<QMdiSubWindow> plecat = static_cast<QMdiSubWindow*>(watched);
            QMetaObject::invokeMethod(
                this, [this, plecat] { if (plecat && !plecat->isVisible()) aduceInFata(plecat); },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    void aduceInFata(QMdiSubWindow* plecat) {
        if (!area_) return;
        QMdiSubWindow* urmator = nullptr;
        const QList<QMdiSubWindow*> ordine = area_->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = ordine.crbegin(); it != ordine.crend(); ++it) {
            if (*it != plecat && (*it)->isVisible()) {
                urmator = *it;
                break;
            }
        }
        if (urmator) umplereCadru(area_, urmator);
        else area_->setActiveSubWindow(nullptr);
    }

    QPointer<QMdiArea> area_;
};

}  // namespace

void AfisareFereastraCopil(QWidget* window, QMdiArea* area, QMdiSubWindow*& place, QSize sizeAlone) {
    if (!area) {
        if (!window->isVisible() && !window->parentWidget()) window->resize(sizeAlone);
        window->show();
        return;
    }
    if (!place) {
        place = area->addSubWindow(window, Qt::FramelessWindowHint);
        place->setAttribute(Qt::WA_DeleteOnClose, false);
        place->setOption(QMdiSubWindow::RubberBandResize, false);
        new UrmarireLoc(area, place);
    }
    // A frameless window that another one pushes out of its maximised state
    // falls back to its normal size; that size is the whole frame, so the
    // window never shrinks to a corner when the other one closes.
    place->setGeometry(area->viewport()->rect());
    place->showMaximized();
    window->show();
    area->setActiveSubWindow(place);
}
