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

#include <vector>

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
    std::vector<int> linii;                // per table row, its line count
    std::vector<std::vector<int>> pagini;  // per page, the table rows it holds (row 0 first)
    double latimeTotala = 0;
};

// Columns 0 to (count - 2); rows down to the first whose column 1 is empty.
// Page 1 holds 30 lines, the others 35, each later page beginning with row 0;
// a row too tall for any page goes alone under the title row.
Asezare AsezareRaport(const QList<QStringList>& tabel);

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
// table (title row included) keeps within 45 lines from line 18, and takes at
// least one line row.
Asezare AsezareBuletin(const QList<QStringList>& tabel);

struct DateBuletin {
    QString numar, data, obiect, fabricatie, tip, serie, caracteristici, solicitant, metoda, etaloane,
        valabilitateE, observatii, sef, executant;
    QList<QStringList> tabel;  // the window's grid
};
// The names' line of the signature block: the first name filled with blanks
// to 53 characters, then the second.
QString LinieSemnaturi(const QString& sef, const QString& executant);
// Draws page p (from 1) with line height h (mm) and usable width w.
void PaginaBuletin(const DateBuletin& d, const Asezare& a, int p, double h, double w);
// The whole printout: the system printer dialog, the width check, frmPrint,
// the pages of the range, then the printer's orientation as it was.
void TiparireBuletin(const DateBuletin& d);

}  // namespace bm
