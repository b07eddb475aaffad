#pragma once
// Small pieces the document windows share: the hourglass pointer held while a
// save writes, the conversion of form coordinates in twips to pixels, and the
// toolbar steps every document window takes the same way.
#include <QRect>
#include <QString>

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

}  // namespace windowkit
