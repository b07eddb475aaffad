#pragma once
// The printed verification bulletin: header lines, the title with the
// bulletin's number and date, the owner line, the table of lines with ruled
// borders, the footer of hand-over and signatures and the page counter,
// repeated on every page, in Courier New on a portrait page in millimetres.
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace bvm {

// What the printout reads of the bulletin window.
struct DatePagina {
    QString client, incadrari, autorizatie, numar, data, depLocClient;
    std::array<QString, 3> etichete;  // "(unitatea economica", "adresa", "telefon)"
    QString totalGen, loc, sef, reprezentant, verificator, dataPredare;
    QList<QStringList> tabel;  // the grid: row 0 the captions; column 0 is not printed
};

// The table measured and paginated.
struct Asezare {
    std::vector<double> latimi;       // mm per grid column (column 0: 0)
    std::vector<int> liniiExtra;      // per grid row: its tallest cell's lines less one
    std::vector<std::vector<int>> pagini;  // per page, the grid rows (from 1) placed on it
};
// h: the line height in mm; the widths are measured in the current printer font.
Asezare AsezareTabel(const QList<QStringList>& tabel);
// The left part of a footer line padded with blanks to 51 characters, then the right part.
QString LinieSubsol(const QString& stinga, const QString& dreapta);

// The whole print run: printer choice, layout, page range, pages, and the
// printer given back (the shared print protocol).
void TiparireBVM(const DatePagina& d);

}  // namespace bvm
