#include "platform/runtime/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString& overridden() {
    static QString value;
    return value;
}
}  // namespace

QString ProgramFolder::path() {
    if (!overridden().isEmpty()) return overridden();
    const QByteArray env = qgetenv("TARVEX_HOME");
    if (!env.isEmpty()) return QDir::cleanPath(QString::fromLocal8Bit(env));
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString ProgramFolder::file(const QString& name) { return QDir(path()).filePath(name); }

QString ProgramFolder::shippedFile(const QString& name) {
    const QString own = file(name);
    if (QFileInfo::exists(own) || !QCoreApplication::instance()) return own;
    const QString besideProgram = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    return QFileInfo::exists(besideProgram) ? besideProgram : own;
}

void ProgramFolder::setPath(const QString& folder) { overridden() = QDir::cleanPath(folder); }

void ProgramFolder::reset() { overridden().clear(); }
