#pragma once
// The printed test report (landscape, the program's own printer choice) and
// the printed measurement bulletin (portrait, the system printer dialog).
// Each is laid out before anything is drawn: the table's rows (the title row,
// then the lines down to the first incomplete one), the column widths
// measured in Courier New 10 point plus an "H", the rows' line counts and the
// rows of every page, whole rows only, the title row repeated on each page.
#include <QList>
#include <QString>
#include <QStringList>

#include <limits>
#include <vector>

#include "platform/printer/printer.h"

namespace bm {

// ---- Test report -----------------------------------------------------------------

// The printed column titles (row 0 of the copy grid).
QStringList TitluriRaport();
// The copy grid the report prints: the titles, then rows 1 to 19 of the
// window's grid, columns 0 to 7, each cell broken into lines of at most 15
// characters (ImpartireRanduri at width 16).
QList<QStringList> TabelMartor(const QList<QStringList>& grila);

struct Asezare {
    std::vector<double> latimi;            // per printed column, mm
    QList<QStringList> celule;             // the table's cells as they print
    std::vector<int> linii;                // per table row, its line count
    std::vector<std::vector<int>> pagini;  // per page, the table rows it holds (row 0 first)
    double latimeTotala = 0;
    bool incape = true;                    // the columns fit the width given
};

// Columns 0 to (count - 2); rows down to the first whose column 1 is empty.
// Page 1 holds 30 lines, the others 35, each later page beginning with row 0;
// a row too tall for any page goes alone under the title row. The table keeps
// within `latimeMaxima`: the columns of free text (all but the serial) are
// narrowed when the columns are wider together, and their cells broken into
// lines; `incape` is false when even then they do not fit.
Asezare AsezareRaport(const QList<QStringList>& tabel,
                      double latimeMaxima = std::numeric_limits<double>::infinity());

struct DateRaport {
    QString numar, data, sef, executant;
    QList<QStringList> tabel;  // the copy grid
};
// Draws page p (from 1) of the laid-out report on the current printer.
void PaginaRaport(const DateRaport& d, const Asezare& a, int p);
// The whole printout: frmPrinter, the width check, frmPrint, the pages of
// the range, then the printer as it was.
void TiparireRaport(const DateRaport& d);

// ---- Measurement bulletin ------------------------------------------------------------

// Every column; rows down to the first in which any cell is empty. A page's
// table (title row included) takes at most `liniiTabel` lines (45 from line
// 18, above the signature block), and at least one line row. Both columns
// are free text: they are narrowed to keep within `latimeMaxima`, their cells
// broken into lines.
Asezare AsezareBuletin(const QList<QStringList>& tabel,
                       double latimeMaxima = std::numeric_limits<double>::infinity(), int liniiTabel = 45);

struct DateBuletin {
    QString numar, data, obiect, fabricatie, tip, serie, caracteristici, solicitant, metoda, etaloane,
        valabilitateE, observatii, sef, executant;
    QList<QStringList> tabel;  // the window's grid
};
// The names' line of the signature block: the first name filled with blanks
// to 53 characters, then the second.
QString LinieSemnaturi(const QString& sef, const QString& executant);

// The texts above the table, in lines of the page: the header lines, the
// title with the number and date (a little lower when the title would touch
// them), and the labelled fields from line 9, three
// of them side by side on line 10. A field too long for its room is broken
// into lines there and its row grows, moving the rows below and the table
// down; the number and date keep to their room by being broken or printed
// smaller. The table starts on the second line after the last field.
struct TextPagina {
    double x = 0;
    double linie = 0;  // the line of its first line
    QString text;      // with its line breaks
    FontSpec font;
};
struct CampuriBuletin {
    std::vector<TextPagina> texte;
    int linieTabel = 18;
};
// h is the page's line height in mm.
CampuriBuletin AsezareAntet(const DateBuletin& d, double latimePagina, double h);

// Draws page p (from 1) with line height h (mm) and usable width w.
void PaginaBuletin(const DateBuletin& d, const CampuriBuletin& antet, const Asezare& a, int p, double h, double w);
// The whole printout: the system printer dialog, the width check, frmPrint,
// the pages of the range, then the printer's orientation as it was.
void TiparireBuletin(const DateBuletin& d);

}  // namespace bm
