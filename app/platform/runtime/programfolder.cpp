/*
 * Resolves the program folder and the paths of files in it. path() takes, in order, a test
 * override, then TARVEX_HOME, then the executable's folder, then the current folder. shippedFile()
 * prefers the program folder's copy and falls back to the one beside the executable. Both
 * overrides live in function-local statics; setPath and setExecutableFolder fill them, and reset
 * clears them.
 */
#include "platform/runtime/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
// An empty value means no override is set.
QString& overridden() {
    static QString value;
    return value;
}

QString& executableOverridden() {
    static QString value;
    return value;
}

QString executableFolder() {
    if (!executableOverridden().isEmpty()) return executableOverridden();
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}
}  // namespace

QString ProgramFolder::path() {
    if (!overridden().isEmpty()) return overridden();
    const QByteArray env = qgetenv("TARVEX_HOME");
    // cleanPath drops a trailing slash and resolves "..", so "/data/lab/" becomes "/data/lab".
    if (!env.isEmpty()) return QDir::cleanPath(QString::fromLocal8Bit(env));
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    // applicationDirPath needs an application instance, so without one the current folder is
    // taken.
    return QDir::currentPath();
}

QString ProgramFolder::file(const QString& name) { return QDir(path()).filePath(name); }

QString ProgramFolder::shippedFile(const QString& name) {
    const QString own = file(name);
    const QString executable = executableFolder();
    if (QFileInfo::exists(own) || executable.isEmpty()) return own;
    const QString besideProgram = QDir(executable).filePath(name);
    return QFileInfo::exists(besideProgram) ? besideProgram : own;
}

void ProgramFolder::setPath(const QString& folder) { overridden() = QDir::cleanPath(folder); }

void ProgramFolder::setExecutableFolder(const QString& folder) { executableOverridden() = QDir::cleanPath(folder); }

void ProgramFolder::reset() {
    overridden().clear();
    executableOverridden().clear();
}
