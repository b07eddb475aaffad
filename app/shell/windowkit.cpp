#include "shell/windowkit.h"

#include <QApplication>

#include "platform/grid/flexgrid.h"

namespace windowkit {

CursorAsteptare::CursorAsteptare() { QApplication::setOverrideCursor(Qt::WaitCursor); }
CursorAsteptare::~CursorAsteptare() { QApplication::restoreOverrideCursor(); }

int px(int twips) { return twips / FlexGrid::twipsPerPixel(); }

QRect tw(int l, int t, int w, int h) {
    const int p = FlexGrid::twipsPerPixel();
    return QRect(l / p, t / p, w / p, h / p);
}

}  // namespace windowkit
