#pragma once
// The document printouts' boxed text, drawn on the current printer in its
// current scale (millimetres) and font:
//   PrintInBox     a text in a box: left with an indent, centred line by line
//                  or right, always centred vertically;
//   PrintInBoxAt   the same, after setting bold and size and moving to the
//                  box's corner;
//   ImpartireRanduri  breaks a text into lines at blanks.
// A text's lines are the pieces between its CR LF pairs.
#include <QString>

#include <cstdint>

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
