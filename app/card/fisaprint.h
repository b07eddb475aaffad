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

class PrinterObject;

namespace fisa {

struct DateFisa {
    std::array<QString, 14> etichete;  // the captions of Label2(0..13)
    QVector<QStringList> verificari;   // data rows of TabFis(0): number, date, result, verifier
    QVector<QStringList> reparatii;    // data rows of TabFis(1): date, defect, repairer
};

constexpr int VerificariPePagina = 27;
constexpr int ReparatiiPePagina = 10;

// The page count: the largest of 1, ceil(V / 27) and ceil(R / 10).
int NumarPaginiFisa(int verificari, int reparatii);

// Draws page p of N. The next verification and repair rows (from 1) carry
// over from page to page; a page prints the rows up to p * 27 and p * 10.
void DesenarePagina(PrinterObject& printer, const DateFisa& date, int p, int N, int& urmatoareaVerificare,
                    int& urmatoareaReparatie);

// The whole print run: the printer choice, the page range, the pages, the
// printer restored. A cancelled dialog prints nothing, without a message.
void TiparireFisa(const DateFisa& date);

}  // namespace fisa
