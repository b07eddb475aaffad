#pragma once
// The start-up steps that belong to other parts of the program (the command
// bar, the splash and summary, the register window, the planner). frmMain's
// load handler runs them in their place in the start-up order; each part
// fills its slot in app/wiring.cpp. An empty slot does nothing.
#include <QString>

#include <functional>
#include <optional>

namespace dao {
class Error;
}

struct StartupHooks {
    std::function<void()> loadCommandBar;        // load tarvex.tb2, then UserChanges.tb2 when present
    std::function<void()> showSplashAndSummary;  // frmSplash, then frmStart, both modal
    std::function<void()> presetDateRange;       // dt(0) today, dt(1) one calendar month ahead
    std::function<void()> fillCommandBarTools;   // document query tools, date-filter controls, group lists
    std::function<void()> arrangeBands;          // hide "Data" and "Grup", show "Selectie"
    // The main window on the screen, its bar laid out, before the register
    // is read and the planner filled: the user sees the program from
    // "Continuare" on, and the planner's progress while it plans.
    std::function<void()> showMainWindow;
    std::function<void()> showRegister;          // frmTabele, not modal
    // What fillCommandBarTools left to finish while the register loaded
    // ("Existent" filled with the bulletin numbers read meanwhile).
    std::function<void()> completeCommandBarTools;
    std::function<void()> fillPlannerAutomatically;  // frmTabele.AddInPlanerAut
};

StartupHooks& startupHooks();

// The database file, as start-up first touches it: nothing when tarv7.mdb
// at `path` can be opened and holds the program's tables, otherwise why not,
// classified as every database failure is. Nothing is created or changed.
std::optional<dao::Error> EroareBazaDate(const QString& path);
// The same as the text to show: empty when the file can be used, otherwise
// a line naming the file (NuSePoateDeschide), then the Romanian sentence of
// the failure.
QString ProblemaBazaDate(const QString& path);
// "Nu se poate deschide baza de date <path>!": the line every box about a
// database that cannot be opened begins with.
QString NuSePoateDeschide(const QString& path);

// The box of a database that start-up cannot use; the program ends after
// it, so it sends the user to no menu: it names the file and says what is
// wrong and what to do before the next start. Only for a file missing,
// damaged or foreign does it say how to put the laboratory's last backup
// (*.md_) in its place in the data folder; a disk or network error, a
// missing right or another user's write is told as such, with no backup
// put over a file that may be sound. Critical, "Eroare operare..." ("Eroare
// program..." for a statement of the program's own); the engine's words
// behind "Detalii tehnice".
void EroareBazaDatePornire(const QString& path, const dao::Error& e);

// The database as start-up first touches it: EroareBazaDate, then every
// table and column of the shipped schema (ServiciiBD::LipsuriSchema, as a
// restore checks a copy). True when the program can work on the file;
// otherwise false after one box: EroareBazaDatePornire's, or for a file
// that lacks a table or a column, one naming the file and what it lacks and
// saying how to put the laboratory's last backup in its place. Nothing is
// created or changed.
bool BazaDatePornire(const QString& path);

// The index the lookups of a bulletin by its number use (TBVM_Numar,
// numarBuletin::IndexNumere): a laboratory's years of bulletin lines make
// each such lookup a read of the whole table without it. It holds the
// number's key in SQLite's own order, which every SQLite tool computes and
// keeps as the program does. The shipped database has it; a file without
// it, or with the one of an earlier version (on the number under NOCASE,
// which the program ordered by its own comparison and other tools by
// theirs), gets it here, from this program's connection, and with it every
// other index of the file is rebuilt in SQLite's own order (an earlier
// version kept every index on a text column, a tool's too, in its own).
// A file that cannot take it now (read-only, another program writing) is
// used as it stands: the lookups never go through an index under NOCASE,
// and the first save or deletion of a bulletin's line brings it over before
// it writes (or fails as the file is busy or read-only, never through the
// old index). Nothing is shown. Restore and repair bring the file they put
// in place over too.
void IndexareBazaDate(const QString& path);
// Start-up's own bringing over, before work starts: the number's index as
// above and, in the same write, every index of the file rebuilt from its
// table (numarBuletin::IndexareNumere), once. A file that cannot take it now
// because another program holds it (or the disk is full...) is not worked
// on: a box says why and what to do, "Reincearca" tries again, "Renunta"
// gives false and the program ends. A file nobody may write is used as it
// stands (no save can reach an index); a damaged one is used after a box
// that asks for a repair first.
//
// The first start of this version on an earlier version's file shows the
// work and how far it is (a box: the indexes rebuilt, of how many). A copy
// of the earlier version that has the file open (VersiuneAnterioaraDeschisa)
// is waited for first, with the same "Reincearca"/"Renunta".
bool AducereLaZiBazaDate(const QString& path);

// Whether a copy of the earlier version of the program, which guarded the
// database with the file "<database>-lock", has the database at `path` open
// now: it holds a lock on that file's bytes while it does (on this machine,
// or on another whose share keeps the locks of every machine).
bool VersiuneAnterioaraDeschisa(const QString& path);

// The box of a database that another program holds at start-up past the
// busy timeout (another copy bringing it over to this version, a tool
// inside a write): true when the user chose "Reincearca", false for
// "Renunta" (the program then ends).
bool AsteptareBazaOcupata(const QString& path, const dao::Error& e);

// Removes from the program folder the copies that a write or a replacement
// killed half-way left behind (".tarv7.mdb.XXXXXX" of a restore with the
// journal its check wrote beside it, the repair's "ntarv7.mdb" and its
// journal, the temporary copies of the settings files), except those
// another running copy of the program is still writing. Start-up runs it
// first.
void StergereCopiiNeterminate();

// Romanian texts for the dialogs and menus that Qt itself draws (the file
// dialog, the standard buttons, the edit menu of text boxes), so that no
// English caption shows in the program. Installed once at start-up.
void InstalareTraducereQt();
