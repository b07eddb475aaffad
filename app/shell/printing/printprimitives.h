#pragma once
// The document printouts' boxed text, drawn on the current printer in its
// current scale (millimetres) and font:
//   PrintInBox     a text in a box: left with an indent, centred line by line
//                  or right, always centred vertically;
//   PrintInBoxAt   the same, after setting bold and size and moving to the
//                  box's corner;
//   ImpartireRanduri  breaks a text into lines at blanks.
//   PrintInBoxPotrivit, PotrivireText, PotrivireTabel  long texts kept
//                  inside their box or table (below).
// A text's lines are the pieces between its CR LF pairs.
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "platform/printer/printer.h"

// Alignment: 0 left (after the indent), 1 centred, each line on its own, 2
// right (the widest line ending on the right edge); any other value prints
// nothing. The printer's current position is the same afterwards.
void PrintInBox(float indent, float left, float right, float top, float bottom, QString text, int16_t alignment);

// Sets the font's weight and size (they stay set), moves to (left, top) and
// prints the text in the box of that corner and size. The current position
// is (left, top) afterwards.
void PrintInBoxAt(bool bold, float size, float left, float width, float top, float height, const QString& text,
                  int16_t alignment, float indent);

// Breaks the text as soon as a line's character count reaches `width`: at
// the line's last blank (which disappears) when there is one past the first
// character of the text, otherwise before the character that reached it. So
// a broken line keeps at most width - 1 characters; breaks already in the
// text stay and restart the count. The result is written back into `text`
// too. A width below 2 could never be met and leaves the text unbroken.
QString ImpartireRanduri(QString& text, int16_t width);

// ---- Long texts ------------------------------------------------------------------
// Every printout keeps what it prints on the sheet and inside its own box or
// cell with the routines below. A text that fits prints exactly as it would
// without them; a longer one is broken into lines (ImpartireRanduri) where
// its box has room for them, otherwise printed smaller, down to
// MarimeMinimaText points.

inline constexpr double MarimeMinimaText = 6;

// Breaks the text into lines no wider than `latime` mm in `font`: the
// ImpartireRanduri breaks at the most characters whose lines fit. Lines that
// already fit are left as they are; a single character wider than `latime`
// stays on a line of its own.
QString ImpartireLatime(const QString& text, const FontSpec& font, double latime);

// A text fitted into a box: the text as it prints, with its line breaks, and
// its size in points. `intreg` is false when even at the smallest size its
// lines did not all fit, and those that did not were left out (the last one
// kept ends in "...").
struct TextPotrivit {
    QString text;
    double marime = 0;
    bool intreg = true;
};
// Fits `text` in a box `latime` x `inaltime` mm. `pas` is the distance from
// one line to the next (0: the font's line height); the box holds n lines
// when (n - 1) * pas + the line height <= inaltime. Unchanged when it fits;
// otherwise the largest size from font.size down to MarimeMinimaText (in
// half points) at which the text, broken to the box's width, fits.
TextPotrivit PotrivireText(const QString& text, const FontSpec& font, double latime, double inaltime, double pas = 0);

// PrintInBox with the text fitted into its box (the room inside the indent)
// in the printer's current font; the font's size is the same afterwards. A
// text that fits prints exactly as PrintInBox prints it. `jos`, when greater
// than `bottom`, is where the free room below the box ends: a text that does
// not fit the box may take it, its block then starting at the box's top.
void PrintInBoxPotrivit(float indent, float left, float right, float top, float bottom, const QString& text,
                        int16_t alignment, float jos = 0);

// A table kept within a width. Each column is as wide as its widest line plus
// `spatiu`; when they add up to more than `latimeMaxima`, the columns of
// free text (`text[c]`) are narrowed, the widest first, each down to no less
// than ColoanaMinimaCaractere characters (or its own width, when smaller),
// and the cells of a narrowed column are broken to its new width with
// ImpartireLatime. The other columns (numbers, dates, codes) keep the width of
// their widest value.
inline constexpr int ColoanaMinimaCaractere = 12;
struct TabelPotrivit {
    std::vector<double> latimi;  // per column, its widest line plus spatiu
    QList<QStringList> celule;   // the cells as they print
    std::vector<int> linii;      // per row, the line count of its tallest cell (at least 1)
    double latimeTotala = 0;
    bool incape = true;          // false when even the narrowest columns exceed latimeMaxima
};
// Measures rows 0 to randuri - 1 (all rows when randuri is negative) and
// columns 0 to text.size() - 1.
TabelPotrivit PotrivireTabel(const QList<QStringList>& celule, const std::vector<bool>& text, const FontSpec& font,
                             double spatiu, double latimeMaxima, int randuri = -1);
