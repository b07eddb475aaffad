#pragma once
// The widest of many texts in one font: the column widths of a table
// printout. A register of 100 000 instruments has nearly two million cells,
// too many to measure one by one before the printer answers. In Courier New
// every letter of the Latin alphabets (Romanian letters included) advances
// by one width, and the printer measures without kerning, so a text made
// only of such letters is exactly as wide as any other of its length: of
// those, only the longest is measured. Every other text (a letter of that
// width missing from the font, a mark joined to a letter, a line break, a
// tab, another script) is measured as it stands. The result is the one
// measuring every text gives.
#include <QString>

#include <vector>

#include "platform/printer/printer.h"

class LatimeMaxima {
public:
    explicit LatimeMaxima(const FontSpec& font);

    void adauga(const QString& text);
    // The width of the widest text added, in millimetres (0 with none).
    double latime() const;
    // Forgets the texts added, for the next column.
    void golire();

    // A text whose width follows from its length alone: every character one
    // of those that advance by the width of "H".
    bool latimeDupaLungime(const QString& text) const;

private:
    FontSpec font_;
    const std::vector<bool>* fixe_;  // per character from U+0000, true where it advances by the one width
    QString celMaiLung_;             // the longest text whose width follows from its length
    double masurate_ = 0;            // the widest of the texts measured one by one
};
