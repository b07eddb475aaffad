#pragma once
// The forecast file (*.fin): Windows-1250 text, CR LF line ends, every value
// between double quotes, the values of a line separated by commas. Line 1
// holds the index of the filter option (0 to 3); then one line per grid row
// with the texts of its three columns.
//
// A save writes the whole file or leaves the old one (FileWriter; the
// reason of a failure is its message); a load reads and checks the whole
// file before anything is shown.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace analizaFin {

struct Fisier {
    int optiune = 1;
    QVector<QStringList> randuri;  // each of three texts
};

QByteArray OctetiFisier(const Fisier& f);
// Reads `randuri` rows of three values. Nothing, with the reason, for a file
// whose first value is no option 0 to 3, that ends before the last value or
// inside it (a quoted value without its closing quote).
std::optional<Fisier> CitireFisier(const QByteArray& octeti, int randuri, QString* eroare);

bool SalvareFisier(const QString& cale, const Fisier& f, QString* eroare);
std::optional<Fisier> IncarcareFisier(const QString& cale, int randuri, QString* eroare);

}  // namespace analizaFin
