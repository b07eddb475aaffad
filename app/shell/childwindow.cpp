#include "shell/childwindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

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
    }
    // A frameless window that another one pushes out of its maximised state
    // falls back to its normal size; that size is the whole frame, so the
    // window never shrinks to a corner when the other one closes.
    place->setGeometry(area->viewport()->rect());
    place->showMaximized();
    window->show();
    area->setActiveSubWindow(place);
}
