#pragma once
// How a document window lays its sheet out on the screen it has: boxes wide
// enough for the texts their columns keep, grids that take the room the
// window leaves them, and the sheet that scrolls only on a screen smaller
// than the laptops the program is used on (1024 x 768 and up).
#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

class FlexGrid;
class QFont;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QWidget;

namespace foaie {

// The width in pixels that a text of `caractere` characters takes in `font`:
// characters of a usual Romanian text (small letters, some capitals and
// letters with marks, blanks), with a little room to spare.
int latimeText(const QFont& font, int caractere);

// Makes the line box or list `caseta` (in a layout) at least wide enough to
// show a text of `caractere` characters whole, frame and margins included;
// it may grow beyond when its layout stretches it.
void latimeCaseta(QWidget* caseta, int caractere);

// The widths of a grid's columns in `latime` pixels: the widths `dorite`
// (0 for a hidden column, which stays 0) grow in proportion until they fill
// `latime`, or shrink in proportion, each down to its width in `minime`, when
// they do not fit; the columns then need more than `latime` (and the grid
// scrolls). The widths add up to `latime` whenever the minima allow it.
std::vector<int> latimiColoane(const std::vector<int>& dorite, const std::vector<int>& minime, int latime);

// The same cut to the room of a grid in which some columns keep their width
// (`fixe`) and the others give up width from the widest down: every one of
// `dorite` wider than a common ceiling is cut to it, the ceiling as high as
// `latime` allows but not under `minim`.
std::vector<int> latimiPlafonate(const std::vector<int>& dorite, const std::vector<bool>& fixe, int minim, int latime);

// Spreads the columns of `grila` over the width it shows (latimiColoane),
// now and after every change of that width; `dorite` and `minime` in twips,
// one per column. `dupa` runs after each spreading (the window places its
// cell editors again).
void potrivireColoane(FlexGrid& grila, std::vector<int> dorite, std::vector<int> minime,
                      std::function<void()> dupa = {});

// A text the program puts in one of `casete` shows from its start, also when
// it is longer than the box (in a read-only box also while it has the
// focus); what the user types keeps his cursor.
void inceputVizibil(std::initializer_list<QLineEdit*> casete);
// Puts `text` in `caseta` shown from its start, whatever the box holds and
// whether or not it has the focus (the organisation's name in the locked
// client box of the documents).
void textDeLaInceput(QLineEdit* caseta, const QString& text);

// Calls `f` after each change of `w`'s size, for as long as `w` lives.
void laRedimensionare(QWidget* w, std::function<void()> f);

// The line under a document's title: the caption `numar` ("Nr.") and the
// number's box, then the caption `data` and the document's date, centred on
// the sheet; the captions are labels of `foaie` in `font`.
QHBoxLayout* randNumarData(QWidget* foaie, const QFont& font, const QString& numar, QWidget* casetaNumar,
                           const QString& data, QWidget* casetaData, int spatiu = 16);

// A scroll area, child of `fereastra`, that holds `foaie`: the sheet takes
// the whole room the area shows, and the area scrolls only when the sheet's
// layout needs more.
QScrollArea* derulare(QWidget* foaie, QWidget* fereastra);

}  // namespace foaie
