#pragma once
// The database file services: a backup copy of tarv7.mdb (*.md_), a restore
// from such a copy, a repair and compaction in place, and the export of the
// register shown as tab-separated Windows-1250 text.
//
// Backup, restore and repair run with the register window unloaded (so that
// no connection of this copy holds the file) and show it again at their end;
// they reach it through documentServices().frmTabele.Unload and
// startupHooks().showRegister. While they work the window shows it (a
// progress box once the work lasts half a second) and answers; a request to
// close the program stops them, changing nothing.
//
// The database's content changes only through SQLite. The backup reads the
// database inside one read transaction through SQLite's online backup (the
// committed content, WAL included, one state of it whatever other copies
// and programs write) into a file written whole through FileWriter. Restore
// and repair hold the database alone (dao::ExclusiveUse: no other copy of
// the program, no window of this one, no SQLite program inside a write),
// make and check a new content in a file of their own, then write it into
// tarv7.mdb itself through SQLite's online backup under SQLite's write
// lock: every connection of every program sees the change by SQLite's own
// rules, and a kill at any moment leaves the old or the new content. A
// refusal leaves the database as it was, says so and what to do, and leaves
// none of the work's own files behind.
#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include "platform/dao/dao.h"
#include "platform/runtime/filewriter.h"

class FlexGrid;
namespace dao {
class Error;
}

namespace Module2 {

// Save dialog, then the database copied to the chosen path (CopieBazaDate).
// Cancel is silent; any other failure: critical box "Eroare sistem:
// '<description>'." titled "Eroare <number>", the description saying what
// to do. The register window is shown again.
void BackupBD();
// Open dialog, then the chosen copy put into tarv7.mdb (ServiciiBD::
// Restaurare). Cancel and a name that is not there are silent; any refusal
// (a backup whose status or content cannot be read among them) is one box
// naming the backup and the cause, and the database stays as it was. The
// register window is shown again, reloaded: what a restore that went
// through shows.
void RestaurareBD();
// Unloads the register window, repairs tarv7.mdb (ServiciiBD::Reparare) and
// shows the register window again. Silent when it succeeds; a refusal is
// one box, and the database stays as it was.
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
// refused by its check) and a Romanian description that ends in what to do;
// `scriere` is the failure of the write when it was the write that failed.
struct EroareFisier {
    int numar = 0;
    QString descriere;
    std::optional<FileWriter::Failure> scriere;
    // The backup was refused because the database is damaged: `descriere`
    // says so whole, `constatari` holds the engine's findings.
    bool deteriorata = false;
    QString constatari;
};

// Copies `sursa` to `destinatie` (replacing it) through FileWriter; when
// `verificare` is given it is asked about the whole temporary copy before
// the rename, and a text it returns stops the copy (that text becomes the
// description, number 0). On failure nothing at `destinatie` has changed.
std::optional<EroareFisier> CopiereFisier(const QString& sursa, const QString& destinatie,
                                          const std::function<QString(const QString&)>& verificare = {});

// The backup's copy: the database at `baza` written to `destinatie`
// (replacing it, through FileWriter) as one committed state of it, read
// through SQLite (dao::backupInto). A write that keeps the file past the
// busy timeout, a disk error, a full disk: nothing at `destinatie` changes
// and the description names the cause and says what to do. A file the
// engine cannot read at all is not copied.
std::optional<EroareFisier> CopieBazaDate(const QString& baza, const QString& destinatie,
                                          const dao::Progress& progres = {});

// What a copy meant for tarv7.mdb is found to be: nothing when it is a sound
// database of the program (the start-up check, the program's integrity check
// and a plain SQLite connection's, every table and column of the shipped
// schema); otherwise why not. What is found in the file is Kind::Damaged (a
// Text error where the program says it in its own words); a file that
// cannot be read keeps the failure's own kind (a disk error, Io).
std::optional<dao::Error> VerificareCopie(const QString& cale);

// What the database at `cale` lacks of the tables and columns the program
// ships ("... lipseste tabelul TBVM, coloana Numar din TBCE."); empty when
// it has them all (it may have more). When the file cannot be read, why
// (with `eroare` given, the failure goes there and the result is empty).
QString LipsuriSchema(const QString& cale, std::optional<dao::Error>* eroare = nullptr);

// What a restore says of a copy it cannot take (VerificareCopie): the cause
// and to choose another backup, or, when the copy beside the database could
// not be read, a disk error of the database's folder; empty when it can.
QString VerificareRestaurare(const QString& cale);

// How a restore or a repair ended.
struct Rezultat {
    QString motiv;          // empty when done, else why not and what to do
    QString detalii;        // the engine's words for IT ("Detalii tehnice")
    bool neschimbat = true; // refused: the database at its path is the one
                            // that was there, as it was (false where there is
                            // none, or another file stands there now, moved
                            // in by someone else)
    bool oprit = false;     // stopped on request: nothing changed, nothing to say
    bool neconfirmat = false; // the new content went in, but the file at the
                              // path could not be looked at afterwards
    bool reusit() const { return motiv.isEmpty() && !oprit; }
};

// True only where the system says no file is at `copie` (a name typed by
// hand): a status the disk cannot give, or a right the user lacks, says
// nothing of it.
bool CopieInexistenta(const QString& copie);

// Puts the backup `copie` into the database at `cale`: a copy of it beside
// the database (with the journal or WAL left beside the backup, so that it
// reads as SQLite reads it), checked (VerificareRestaurare) and brought over
// to the numbers' index, is written into the database through SQLite
// (dao::ExclusiveUse::putInPlace). The backup itself is never written. A
// backup that cannot be read is told with its cause (a disk error, a
// missing right).
Rezultat Restaurare(const QString& copie, const QString& cale, const dao::Progress& progres = {});

// Repairs the database at `cale`: its schema and every table, read whole by
// full scans (never through an index), are rebuilt into "ntarv7.mdb" beside
// it with every index made afresh (dao::rebuildInto), the copy brought over
// to the numbers' index and checked (the program's integrity check and a
// plain SQLite connection's), then written into the database through SQLite.
// Refused only when a table cannot be read whole (naming it), when the
// database cannot be written or is held (another copy, a window of this one,
// an SQLite program inside a write), or on a disk error (told as one: of
// the work copy, named, or of the database).
//
// A refused restore or repair whose write into the database stopped
// part-way (a disk error, a full disk, the file-size limit) has had that
// write rolled back (the file as it was, no journal beside it); where that
// could not be done, `neschimbat` is false and `motiv` says what to do.
Rezultat Reparare(const QString& cale, const dao::Progress& progres = {});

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

// Removes the repair's work file "ntarv7.mdb" beside the database at `cale`,
// with its journal, WAL and shared memory, left by a repair that stopped
// half-way; false when one of them stays. Only while no repair can be under
// way (the database held).
bool StergereLucruReparare(const QString& cale);

// "Fisierul tarv7.mdb nu poate fi inlocuit (<why>). <What to do>."
QString MotivInlocuire(const FileWriter::Failure& e);

// The grid as the export writes it: rows 0 to the last, cells joined by TAB,
// every line ending in CR LF, in Windows-1250.
QByteArray TextExport(const FlexGrid& grid);

// True when `cale` names the database file tarv7.mdb of the program folder
// (under any name or link that leads to it) or its journal: a file the
// program holds open, which a backup, an export or a saved selection must
// never replace, nor a restore read as a backup.
bool EsteFisierulBazei(const QString& cale);
// The failure such a write is refused with.
FileWriter::Failure RefuzBaza(const QString& cale);

}  // namespace ServiciiBD
