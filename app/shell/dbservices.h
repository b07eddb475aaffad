#pragma once
// The database file services: a backup copy of tarv7.mdb (*.md_), a restore
// from such a copy, a repair and compaction in place, and the export of the
// register shown as tab-separated Windows-1250 text.
//
// Backup, restore and repair run with the register window unloaded (so that
// no connection holds the file) and show it again at their end; they reach
// it through documentServices().frmTabele.Unload and startupHooks().showRegister.
// Nothing is ever lost: a file is written into a temporary file beside its
// target and renamed over it only when it is whole, and a database that
// replaces tarv7.mdb is checked first; a failure leaves every file as it was.
#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class FlexGrid;

namespace Module2 {

// Save dialog, then tarv7.mdb copied to the chosen path. Cancel is silent;
// any other failure: critical box "Eroare sistem: '<description>'." titled
// "Eroare <number>". The register window is shown again.
void BackupBD();
// Open dialog, then the chosen copy over tarv7.mdb. Cancel and a copy that
// fails are silent; a file that is no sound Tarvex database is refused with
// a box and the database stays as it was. The register window is shown again.
void RestaurareBD();
// Unloads the register window, compacts tarv7.mdb into ntarv7.mdb, checks
// the copy and puts it in the database's place; shows the register window
// again. Silent when it succeeds; a failure is shown and tarv7.mdb stays.
void ReparareBD();
// Save dialog, then the register grid of the register window written out.
// Nothing happens without a loaded register window.
void ExportTabel();
// The same for any grid.
void ExportTabel(const FlexGrid& grid);

}  // namespace Module2

namespace ServiciiBD {

// A file failure as the Basic run time numbered and described it.
struct EroareFisier {
    int numar = 0;
    QString descriere;
};

// Copies `sursa` to `destinatie` (replacing it) through a temporary file in
// the destination's folder; when `verificare` is given it is asked about the
// whole temporary copy before the rename, and a text it returns stops the
// copy (that text becomes the description, number 0). On failure nothing at
// `destinatie` has changed.
std::optional<EroareFisier> CopiereFisier(const QString& sursa, const QString& destinatie,
                                          const std::function<QString(const QString&)>& verificare = {});

// Why a file cannot stand in for tarv7.mdb (not a database, not the
// program's, damaged); empty when it can.
QString VerificareBazaDate(const QString& cale);

// Compacts the database at `cale` into "ntarv7.mdb" beside it, checks the
// copy and renames it over `cale`. Empty when done, else why not; `cale`
// is then as it was and no "ntarv7.mdb" is left.
QString Reparare(const QString& cale);

// The grid as the export writes it: rows 0 to the last, cells joined by TAB,
// every line ending in CR LF, in Windows-1250.
QByteArray TextExport(const FlexGrid& grid);

// True when `cale` names the database file tarv7.mdb of the program folder
// (under any name that leads to it) or its journal: a file the register
// window holds open, which an export or a saved selection must never replace.
bool EsteFisierulBazei(const QString& cale);

// Writes `continut` as the file `cale`, whole or not at all.
std::optional<EroareFisier> ScriereFisier(const QString& cale, const QByteArray& continut);

}  // namespace ServiciiBD
