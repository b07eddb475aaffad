#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvex30"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tarvex"));
    window.showMaximized();
    return QApplication::exec();
}
