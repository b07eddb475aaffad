#pragma once
// The database file services: a backup copy of tarv7.mdb (*.md_), a restore
// from such a copy, a repair and compaction in place, and the export of the
// register shown as tab-separated Windows-1250 text.
//
// Backup, restore and repair run with the register window unloaded (so that
// no connection of this copy holds the file) and show it again at their end;
// they reach it through documentServices().frmTabele.Unload and
// startupHooks().showRegister. Restore and repair replace tarv7.mdb only
// while no other copy of the program, and no other window of this one, has
// it open (dao::ExclusiveUse): otherwise they change nothing and say so. The
// backup is one consistent state of the database, whatever other copies write.
// Nothing is ever lost: every file is written through FileWriter (whole,
// synced, then renamed over its target, keeping the old file's mode and
// group), and a database that replaces tarv7.mdb is checked first; a failure
// leaves every file as it was. A read-only tarv7.mdb is never replaced.
#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include "platform/runtime/filewriter.h"

class FlexGrid;
namespace dao {
class Error;
}

namespace Module2 {

// Save dialog, then tarv7.mdb copied to the chosen path (CopieBazaDate).
// Cancel is silent; any other failure: critical box "Eroare sistem:
// '<description>'." titled "Eroare <number>". The register window is shown again.
void BackupBD();
// Open dialog, then the chosen copy over tarv7.mdb. Cancel and a file that
// does not exist are silent; a database open elsewhere, a file that is no
// sound Tarvex database (or lacks a table or column of the shipped one), a
// read-only tarv7.mdb or a copy that cannot be written is refused with a
// box, and the database stays as it was. The register window is shown again.
void RestaurareBD();
// Unloads the register window, compacts tarv7.mdb into ntarv7.mdb, checks
// the copy and puts it in the database's place with the database's mode and
// group; shows the register window again. Silent when it succeeds; a failure
// (a read-only database, one open elsewhere among them) is shown and
// tarv7.mdb stays.
void ReparareBD();
// Save dialog, then the register grid of the register window written out.
// Nothing happens without a loaded register window.
void ExportTabel();
// The same for any grid.
void ExportTabel(const FlexGrid& grid);

}  // namespace Module2

namespace ServiciiBD {

// A file failure: the Basic run time's number (53 not found, 61 disk full,
// 70 permission denied, 75 access error, 76 path not found; 0 a copy
// refused by its check) and a Romanian description; `scriere` is the
// failure of the write when it was the write that failed.
struct EroareFisier {
    int numar = 0;
    QString descriere;
    std::optional<FileWriter::Failure> scriere;
};

// Copies `sursa` to `destinatie` (replacing it) through FileWriter; when
// `verificare` is given it is asked about the whole temporary copy before
// the rename, and a text it returns stops the copy (that text becomes the
// description, number 0). On failure nothing at `destinatie` has changed.
std::optional<EroareFisier> CopiereFisier(const QString& sursa, const QString& destinatie,
                                          const std::function<QString(const QString&)>& verificare = {});

// The backup's copy: the database at `baza` written to `destinatie`
// (replacing it) as one consistent state, read inside a read transaction so
// that no other copy of the program commits half-way through it. When
// another copy's write keeps the file beyond the busy timeout, nothing at
// `destinatie` changes and the failure says so; a file the engine cannot
// read at all is copied byte for byte, as it stands.
std::optional<EroareFisier> CopieBazaDate(const QString& baza, const QString& destinatie);

// Why a file cannot stand in for tarv7.mdb (not a database, not the
// program's, damaged); empty when it can.
QString VerificareBazaDate(const QString& cale);

// What the database at `cale` lacks of the tables and columns the program
// ships ("... lipseste tabelul TBVM, coloana Numar din TBCE."); empty when
// it has them all (it may have more). When the file cannot be read, why
// (with `eroare` given, the failure goes there and the result is empty).
QString LipsuriSchema(const QString& cale, std::optional<dao::Error>* eroare = nullptr);

// What a restore asks of a copy: VerificareBazaDate, then LipsuriSchema;
// a reason ends in the advice to choose another backup.
QString VerificareRestaurare(const QString& cale);

// Compacts the database at `cale` into "ntarv7.mdb" beside it, rebuilds
// every index of the copy from its table (an index that disagrees with its
// table is mended), checks the copy (the program's integrity check and that
// of a plain SQLite connection) and puts it in the place of `cale` with its
// mode and group, holding the database alone (and SQLite's write lock on
// it) throughout. Empty when done, else why not; `cale` is then as it was
// and no "ntarv7.mdb" is left. A read-only database, one another copy or
// window has open, or one another program writes or keeps in WAL mode, is
// not touched.
// `detalii`, when given, receives the engine's own words about a file it
// could not mend (for the box's technical details).
QString Reparare(const QString& cale, QString* detalii = nullptr);

// The files SQLite keeps beside a database copy the program checks (its
// journal, WAL and shared memory): removed when the object goes, so that
// none outlives the check.
class FisiereAlaturate {
public:
    explicit FisiereAlaturate(const QString& baza) : baza_(baza) {}
    ~FisiereAlaturate();
    FisiereAlaturate(const FisiereAlaturate&) = delete;
    FisiereAlaturate& operator=(const FisiereAlaturate&) = delete;
    // The journal and the WAL found beside `sursa` (a write it was left in
    // the middle of) copied beside the copy, so that the copy reads as
    // SQLite reads `sursa`. Empty when done, else why not.
    QString aducereDeLanga(const QString& sursa) const;
    // Removes them now (no connection may be open on the copy); empty when
    // done, else why not.
    QString stergere() const;

private:
    QString baza_;
};

// Removes from `dosar` the temporary copies that restores killed half-way
// left (".tarv7.mdb.XXXXXX" with its journal, WAL and shared memory), except
// those of a restore still running. The number removed.
int StergereCopiiRestaurare(const QString& dosar);
// Removes from `dosar` the hidden copies that backups killed half-way left
// (".<name>.md_.XXXXXX"), except those of a backup still running.
int StergereCopiiBackup(const QString& dosar);

// Why a repair cannot mend the file: damage beyond an index that disagrees
// with its table (a table the engine cannot read whole). The engine's
// finding is for IT: it goes into the box's technical details.
QString Nereparabil();

// Removes the repair's work file "ntarv7.mdb" beside the database at `cale`,
// and its journal, left by a repair that stopped half-way; false when one
// of them stays. Only while no repair can be under way (the database held).
bool StergereLucruReparare(const QString& cale);

// "Fisierul tarv7.mdb nu poate fi inlocuit (<why>). <What to do>."
QString MotivInlocuire(const FileWriter::Failure& e);

// The grid as the export writes it: rows 0 to the last, cells joined by TAB,
// every line ending in CR LF, in Windows-1250.
QByteArray TextExport(const FlexGrid& grid);

// True when `cale` names the database file tarv7.mdb of the program folder
// (under any name that leads to it) or its journal: a file the program holds
// open, which a backup, an export or a saved selection must never replace.
bool EsteFisierulBazei(const QString& cale);
// The failure such a write is refused with.
FileWriter::Failure RefuzBaza(const QString& cale);

}  // namespace ServiciiBD
