#pragma once
// How the program's child windows show: maximised in the main window's frame,
// with no title bar or control box, each closed through its own toolbar.
#include <QSize>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// Shows `window` in `area`, maximised. `place` keeps the window's place in
// the frame between showings (created on the first). With no frame (a window
// shown on its own, as in tests) the window shows alone at `sizeAlone`.
void AfisareFereastraCopil(QWidget* window, QMdiArea* area, QMdiSubWindow*& place,
                           QSize sizeAlone = QSize(1000, 700));
