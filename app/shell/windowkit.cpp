#include "shell/windowkit.h"

#include <QApplication>

namespace windowkit {

CursorAsteptare::CursorAsteptare() { QApplication::setOverrideCursor(Qt::WaitCursor); }
CursorAsteptare::~CursorAsteptare() { QApplication::restoreOverrideCursor(); }

}  // namespace windowkit
