#pragma once
// The printed record card: a landscape sheet with two panels of 110 by
// 170 mm. The left one ("Anexa 1; pag. 1/2") holds the instrument's
// identification, its verification intervals, its place of use and state and
// a table of 10 repairs; the right one ("Anexa 1; pag. 2/2") a table of 27
// verifications and calibrations. Further pages repeat the whole layout with
// the next rows of both tables; the document code CoduriDocumente(0) stands
// at the foot of both panels and "Pagina: p/N" at the top.
//
// Everything printed comes from the card window as it stands (its value
// labels and its two history grids); nothing is read from the database.
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <vector>

class PrinterObject;

namespace fisa {

struct DateFisa {
    std::array<QString, 14> etichete;  // the captions of Label2(0..13)
    QVector<QStringList> verificari;   // data rows of TabFis(0): number, date, result, verifier
    QVector<QStringList> reparatii;    // data rows of TabFis(1): date, defect, repairer
};

constexpr int VerificariPePagina = 27;
constexpr int ReparatiiPePagina = 10;

// A row of a history grid on a page: its number (from 1) and how many of the
// table's 5 mm rows it takes. A row takes one unless its texts do not fit
// there even broken into lines at 6 points; then it takes as many as they
// need, without the rules between them.
struct RandPagina {
    int rand = 0;
    int randuri = 1;
};
struct PaginaFisa {
    std::vector<RandPagina> verificari, reparatii;
};
// The pages of the card: each takes the verification rows while they fill at
// most 27 table rows and the repair rows while they fill at most 10; as many
// pages as the longer table needs, at least one.
std::vector<PaginaFisa> AsezareFisa(const DateFisa& date);

// Draws page p of N, with the rows the layout gave it.
void DesenarePagina(PrinterObject& printer, const DateFisa& date, const PaginaFisa& pagina, int p, int N);

// The whole print run: the printer choice, the page range, the pages, the
// printer restored. A cancelled dialog prints nothing, without a message.
void TiparireFisa(const DateFisa& date);

}  // namespace fisa
