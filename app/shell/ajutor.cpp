/*
 * Opens the help file named by FisierHelp with the browser function set by setBrowser, or with the
 * desktop's URL handler when none is set. A missing file or a browser that fails is reported in a
 * box.
 */
#include "shell/ajutor.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include "platform/ui/msgbox.h"
#include "shell/globals.h"

namespace Ajutor {

namespace {
Browser& browser() {
    // Empty until setBrowser is called.
    static Browser b;
    return b;
}
}  // namespace

void setBrowser(Browser b) { browser() = std::move(b); }

void Afisare() {
    const QString fisier = QDir::toNativeSeparators(FisierHelp);
    // A name that is empty, or that names something other than a regular file such as a folder,
    // stops here.
    if (FisierHelp.isEmpty() || !QFileInfo(FisierHelp).isFile()) {
        MsgBox(QStringLiteral("Fisierul de ajutor lipseste!") + vb::vbCrLf + fisier, vb::vbExclamation,
               QStringLiteral("Atentie..."));
        return;
    }
    const QUrl adresa = QUrl::fromLocalFile(QFileInfo(FisierHelp).absoluteFilePath());
    // An empty std::function tests false, which selects the desktop handler.
    const bool pornit = browser() ? browser()(adresa) : QDesktopServices::openUrl(adresa);
    if (!pornit)
        MsgBox(QStringLiteral("Nu a putut fi pornit un browser pentru fisierul de ajutor:") + vb::vbCrLf + fisier +
                   vb::vbCrLf + QStringLiteral("Deschideti fisierul cu browserul dumneavoastra."),
               vb::vbExclamation, QStringLiteral("Atentie..."));
}

}  // namespace Ajutor
