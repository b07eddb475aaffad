#pragma once
// Small pieces the program's windows share: the hourglass pointer held while a
// save writes, the conversion of form coordinates in twips to pixels, the
// toolbar steps every document window takes the same way, the error boxes
// (of the program, of the database), the windows' font and colours, and the
// path of the database.
#include <QFont>
#include <QList>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QStyle>

#include <functional>
#include <initializer_list>

class QAction;
class QColor;
class QToolBar;
class QWidget;

namespace dao {
class Error;
}

namespace FileWriter {
struct Failure;
}

namespace windowkit {

// Shows the hourglass pointer for as long as it lives (a save, a load).
struct CursorAsteptare {
    CursorAsteptare();
    ~CursorAsteptare();
    CursorAsteptare(const CursorAsteptare&) = delete;
    CursorAsteptare& operator=(const CursorAsteptare&) = delete;
};

// A length of the form's design, in twips, as pixels.
int px(int twips);

// A rectangle of the form's design (left, top, width, height in twips) in pixels.
QRect tw(int l, int t, int w, int h);

// Takes the tool named `nume` off the toolbar band of the document window
// `banda` (the query box a search put there) and lays the bar out again.
void StergereUneltaDinBanda(const QString& banda, const QString& nume);

// The titles of error boxes: "Eroare operare..." for a failure of the
// user's work, the files, the disk or the other users; "Eroare program..."
// for a run-time error of the program itself.
inline const QString TitluEroareOperare = QStringLiteral("Eroare operare...");
inline const QString TitluEroareProgram = QStringLiteral("Eroare program...");

// The title of a database failure's box: "Eroare operare..." for a failure
// of the file, the disk or the other users (dao::Error::operational),
// "Eroare program..." for one of the program's own statements.
const QString& TitluEroareBazaDate(const dao::Error& e);

// The "Eroare program..." box: `mesaj` as a critical message under that title.
void eroareProgram(const QString& mesaj);
// The box of a database failure, critical: `text` (what could not be done),
// then on the next line the failure's Romanian sentence (what happened and
// what to do); the engine's own words behind "Detalii tehnice". Titled
// TitluEroareBazaDate(e). A save that may have reached the file
// (Unconfirmed) shows its sentence alone, which says so.
void eroareBazaDate(const QString& text, const dao::Error& e);
// The same box with the failure's sentence alone.
void eroareBazaDate(const dao::Error& e);
// While one lives, those two boxes are not shown: the action under way has
// told the user already what is wrong with the database (a refused repair
// showing the register again finds the same damage: one action, one box).
struct EroareBazaDateSpusa {
    EroareBazaDateSpusa();
    ~EroareBazaDateSpusa();
    EroareBazaDateSpusa(const EroareBazaDateSpusa&) = delete;
    EroareBazaDateSpusa& operator=(const EroareBazaDateSpusa&) = delete;
};
// The "Eroare program..." box with "Eroare : " before the description of
// what went wrong.
void eroareDescriere(const QString& descriere);
// The same box for a database failure: its sentence as the description,
// the engine's own words behind "Detalii tehnice".
void eroareDescriere(const dao::Error& e);

// The box of a file operation that failed: "Eroare sistem: '<descriere>'."
// titled "Eroare <numar>", critical.
void eroareSistem(int numar, const QString& descriere);
// That box for a file that could not be written (FileWriter), where no
// other box is the operation's own; `ceFaceti`, when given, on a line of
// its own after it: what to do.
void eroareScriere(const FileWriter::Failure& e, const QString& ceFaceti = {});

// The font the windows are drawn in: Tahoma, 8.25 points.
QFont fontTahoma();
// Gives `w` that font.
void fontFereastra(QWidget* w);

// Gives `w` the colour `c` for the role `rol` of its palette.
void culoare(QWidget* w, QPalette::ColorRole rol, const QColor& c);

// A button of a document window's toolbar: its caption, the key its action is
// named by and passes on when clicked, its tooltip and its icon.
struct ButonBara {
    const char* caption;
    const char* key;
    const char* tip;
    QStyle::StandardPixmap icon;
};

// Adds `butoane` to `bara` in order, with the icons of `fereastra`'s style; a
// click calls `clic` with the button's key for as long as `fereastra` lives.
// Returns the actions, in the same order.
QList<QAction*> adaugareButoane(QToolBar* bara, QWidget* fereastra, std::initializer_list<ButonBara> butoane,
                                const std::function<void(const QString&)>& clic);

// The white sheet a document window lays its fields on: named "foaie", drawn
// in `font`, at least `latime` by `inaltime` twips. It has no parent yet.
QWidget* foaieAlba(const QFont& font, int latime, int inaltime);

// The program's database: tarv7.mdb in the program folder.
QString caleBD();

}  // namespace windowkit
