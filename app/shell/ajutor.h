#pragma once
// The help tool (F1 and the command bar's help button): the help file
// FisierHelp opened in the desktop's browser at its contents.
#include <QString>
#include <QUrl>

#include <functional>

namespace Ajutor {

// Hands a file to a browser; true when one could be started. The desktop's
// (QDesktopServices::openUrl) unless a test sets its own; an empty function
// puts the desktop's back.
using Browser = std::function<bool(const QUrl& url)>;
void setBrowser(Browser browser);

// Opens the help file. A file that is not there, or a browser that cannot
// be started, is said in a box naming the file; nothing else happens.
void Afisare();

}  // namespace Ajutor
