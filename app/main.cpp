// Tarvex30: the laboratory manager. The main window's load handler is the
// start-up; when it cannot go on (no usable database) the program ends.
#include <QApplication>

#include "shell/frmmain.h"
#include "wiring.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvex30"));
    QApplication::setApplicationVersion(QStringLiteral("3.0.0"));
    wireTarvex();
    frmMain window;
    if (!window.Form_Load()) return 1;
    window.showMaximized();
    return QApplication::exec();
}
