// Tarvex30: the laboratory manager. The main window's load handler is the
// start-up; when it cannot go on (no usable database) the program ends.
#include <QApplication>
#include <QLocale>
#include <QScreen>

#include "platform/runtime/basic.h"
#include "platform/runtime/failedwrites.h"
#include "shell/frmmain.h"
#include "shell/startup.h"
#include "wiring.h"

int main(int argc, char** argv) {
    // A write past the file-size limit fails (EFBIG) and is told as such,
    // the file unchanged; a closed output pipe loses a diagnostic line:
    // neither ends the program with its window gone.
    IgnoreFailedWriteSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvex30"));
    QApplication::setApplicationVersion(QStringLiteral("3.0.0"));
    // Widgets (date pickers, number boxes) follow the same locale as the
    // program's own date and number rules: Romanian when the system has none.
    QLocale::setDefault(Basic::locale());
    // The file dialogs and the edit menus that Qt draws speak Romanian too.
    InstalareTraducereQt();
    wireTarvex();
    frmMain window;
    if (!window.Form_Load()) return 1;
    // The whole screen also where no window manager maximises it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    return QApplication::exec();
}
