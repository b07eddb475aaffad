#pragma once
// The printed verification bulletin: header lines, the title with the
// bulletin's number and date, the owner line, the table of lines with ruled
// borders, the footer of hand-over and signatures and the page counter,
// repeated on every page, in Courier New on a portrait page in millimetres.
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace bvm {

// What the printout reads of the bulletin window.
struct DatePagina {
    QString client, incadrari, autorizatie, numar, data, depLocClient;
    std::array<QString, 3> etichete;  // "(unitatea economica", "adresa", "telefon)"
    QString totalGen, loc, sef, reprezentant, verificator, dataPredare;
    QList<QStringList> tabel;  // the grid: row 0 the captions; column 0 is not printed
};

// The table measured and paginated. The table keeps within `latimeMaxima`
// (the columns of free text narrowed and their cells broken into lines; the
// cost keeps its width); a page's table, caption row included, takes at most
// `liniiTabel` lines.
struct Asezare {
    std::vector<double> latimi;       // mm per grid column (column 0: 0)
    QList<QStringList> celule;        // the grid's cells as they print
    std::vector<int> liniiExtra;      // per grid row: its tallest cell's lines less one
    std::vector<std::vector<int>> pagini;  // per page, the grid rows (from 1) placed on it
};
// The widths are measured in Courier New 8 points.
Asezare AsezareTabel(const QList<QStringList>& tabel,
                     double latimeMaxima = std::numeric_limits<double>::infinity(), int liniiTabel = 26);
// The left part of a footer line padded with blanks to 51 characters, then the right part.
QString LinieSubsol(const QString& stinga, const QString& dreapta);
// The footer's five rows, each text broken into the lines of its column (the
// left one 50 characters wide, the right one `latimeDreapta` mm); a row is
// as tall as its taller side, and all of them end on line 43.
struct RandSubsol {
    QStringList stinga, dreapta;
    int linii() const { return static_cast<int>(std::max(stinga.size(), dreapta.size())); }
};
std::vector<RandSubsol> Subsol(const DatePagina& d, double latimeDreapta);
int LiniiSubsol(const std::vector<RandSubsol>& subsol);

// The whole print run: printer choice, layout, page range, pages, and the
// printer given back (the shared print protocol).
void TiparireBVM(const DatePagina& d);

}  // namespace bvm
