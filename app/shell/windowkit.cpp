/*
 * Gathers helpers the windows share: a wait-cursor guard, twip-to-pixel conversion through
 * FlexGrid's ratio, removal of one tool from a document band, critical message boxes for program,
 * database, system and file-write errors, and the shared font, palette, toolbar-button and
 * white-sheet helpers. The database boxes read a file-wide counter that EroareBazaDateSpusa guards
 * raise and lower, so any live guard silences both eroareBazaDate overloads. Every box goes
 * through MsgBox as vbCritical.
 */
#include "shell/windowkit.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QFont>
#include <QToolBar>
#include <QWidget>

#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/filewriter.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/msgbox.h"
#include "shell/bars.h"

namespace windowkit {

// QApplication keeps override cursors as a stack, so nested guards each push one entry and each
// destructor pops one, restoring the cursor that was there before.
CursorAsteptare::CursorAsteptare() { QApplication::setOverrideCursor(Qt::WaitCursor); }
CursorAsteptare::~CursorAsteptare() { QApplication::restoreOverrideCursor(); }

// Integer division truncates: if twipsPerPixel returns 15, then 100 twips gives 6 pixels and the
// remaining 10 twips are dropped.
int px(int twips) { return twips / FlexGrid::twipsPerPixel(); }

// Each of the four values is divided on its own, so every edge and size is truncated separately.
QRect tw(int l, int t, int w, int h) {
    const int p = FlexGrid::twipsPerPixel();
    return QRect(l / p, t / p, w / p, h / p);
}

// Only the first tool with exactly that name is removed, and breaking right after remove(i) keeps
// the loop from reading shifted indexes; the layout is recalculated even when neither the band nor
// the tool was found.
void StergereUneltaDinBanda(const QString& banda, const QString& nume) {
    if (cb::Band* band = Bara::BandaDocument(banda)) {
        cb::ToolList& tools = band->tools();
        for (int i = 0; i < tools.count(); ++i) {
            cb::Tool* t = tools.item(i);
            if (t && t->name() == nume) {
                tools.remove(i);
                break;
            }
        }
    }
    activeBar().recalcLayout();
}

const QString& TitluEroareBazaDate(const dao::Error& e) {
    return e.operational() ? TitluEroareOperare : TitluEroareProgram;
}

void eroareProgram(const QString& mesaj) { MsgBox(mesaj, vb::vbCritical, TitluEroareProgram); }

namespace {
// Counts the live EroareBazaDateSpusa guards, so nested guards keep database boxes silent until
// the outermost one ends.
int spuse = 0;  // EroareBazaDateSpusa alive
}  // namespace

EroareBazaDateSpusa::EroareBazaDateSpusa() { ++spuse; }
EroareBazaDateSpusa::~EroareBazaDateSpusa() { --spuse; }

void eroareBazaDate(const QString& text, const dao::Error& e) {
    // The one-argument overload passes through here too, so a live guard drops either form of the
    // box entirely.
    if (spuse > 0) return;
    // Whether a save reached the file is not known: the action's line ("...
    // nu a fost salvat") would say more than anyone knows.
    const bool faraRand = text.isEmpty() || e.kind() == dao::Error::Kind::Unconfirmed;
    // Example: the text "X nu a fost salvat" gives that line, a line break, then the error's own
    // sentence; an empty text gives the sentence alone.
    const QString mesaj = faraRand ? e.message() : text + vb::vbCrLf + e.message();
    MsgBox(mesaj, vb::vbCritical, TitluEroareBazaDate(e), e.technical());
}

void eroareBazaDate(const dao::Error& e) { eroareBazaDate(QString(), e); }

void eroareDescriere(const QString& descriere) { eroareProgram(QStringLiteral("Eroare : ") + descriere); }

// Unlike eroareBazaDate, this box ignores EroareBazaDateSpusa guards.
void eroareDescriere(const dao::Error& e) {
    MsgBox(QStringLiteral("Eroare : ") + e.message(), vb::vbCritical, TitluEroareProgram, e.technical());
}

namespace {
// The number goes into the title and the description is quoted in the body; the advice line is
// added only when it is not empty.
void eroareSistem(int numar, const QString& descriere, const QString& ceFaceti) {
    QString text = QStringLiteral("Eroare sistem: '") + descriere + QStringLiteral("'.");
    if (!ceFaceti.isEmpty()) text += vb::vbCrLf + ceFaceti;
    MsgBox(text, vb::vbCritical, QStringLiteral("Eroare ") + QString::number(numar));
}
}  // namespace

void eroareSistem(int numar, const QString& descriere) { eroareSistem(numar, descriere, QString()); }

void eroareScriere(const FileWriter::Failure& e, const QString& ceFaceti) {
    eroareSistem(e.number, e.message(), ceFaceti);
}

QFont fontTahoma() {
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    return tahoma;
}

void fontFereastra(QWidget* w) { w->setFont(fontTahoma()); }

void culoare(QWidget* w, QPalette::ColorRole rol, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(rol, c);
    w->setPalette(pal);
}

// The lambda holds its own copies of clic and key, so a click still works once the caller's
// function and the initializer list are gone; with fereastra as context, the connection ends when
// that window is destroyed.
QList<QAction*> adaugareButoane(QToolBar* bara, QWidget* fereastra, std::initializer_list<ButonBara> butoane,
                                const std::function<void(const QString&)>& clic) {
    QList<QAction*> actiuni;
    for (const ButonBara& x : butoane) {
        const QString key = QString::fromLatin1(x.key);
        QAction* a = bara->addAction(fereastra->style()->standardIcon(x.icon), QString::fromLatin1(x.caption));
        a->setObjectName(key);
        a->setToolTip(QString::fromLatin1(x.tip));
        QObject::connect(a, &QAction::triggered, fereastra, [clic, key] { clic(key); });
        actiuni << a;
    }
    return actiuni;
}

QWidget* foaieAlba(const QFont& font, int latime, int inaltime) {
    auto* foaie = new QWidget;
    foaie->setObjectName(QStringLiteral("foaie"));
    foaie->setFont(font);
    foaie->setAutoFillBackground(true);
    culoare(foaie, QPalette::Window, Qt::white);
    // Both minimum sizes go through px, so they are truncated to whole pixels.
    foaie->setMinimumSize(px(latime), px(inaltime));
    return foaie;
}

QString caleBD() { return ProgramFolder::file(QStringLiteral("tarv7.mdb")); }

}  // namespace windowkit
