#pragma once
// The one check of a printed document holding long texts: every text lies
// inside the printable area, crosses no rule of the page (so it stays inside
// its own cell or box), and overlaps no other text. Texts are taken by their
// ink, the glyphs as drawn.
//
// TARVEX_PRINTOUTS=<folder> also writes each checked document there as
// <name>.pdf, drawn as the PDF printer draws it, to be looked at.
#include <QString>
#include <QStringList>

#include "platform/printer/printer.h"

// What is wrong with the page's layout, one description per fault.
QStringList ProblemeAsezare(const PrintedPage& page);
// Fails the test for every fault on every page (and writes the PDF, see above).
void VerificareAsezare(const PrintedDocument& document, const QString& nume);

// True when `valoare` is printed whole on the page: its characters, blanks and
// line breaks aside, stand in the page's texts in drawing order (a value
// broken into lines prints its lines one after the other).
bool TiparitIntreg(const PrintedPage& page, const QString& valoare);
// On how many of the document's pages `valoare` is printed whole.
int PaginiCuTextIntreg(const PrintedDocument& document, const QString& valoare);

// A text of exactly `lungime` characters of wide letters and words, the
// Romanian letters (both forms of s and t) and apostrophes among them; without
// blanks when `cuBlancuri` is false. `semn` makes texts of different fields
// tell apart: it starts the text.
QString TextLung(int lungime, QChar semn = QLatin1Char('W'), bool cuBlancuri = true);
