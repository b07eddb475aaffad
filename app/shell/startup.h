#pragma once
// The start-up steps that belong to other parts of the program (the command
// bar, the splash and summary, the register window, the planner). frmMain's
// load handler runs them in their place in the start-up order; each part
// fills its slot in app/wiring.cpp. An empty slot does nothing.
#include <QString>

#include <functional>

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

// The database file, as start-up first touches it: empty when tarv7.mdb at
// `path` can be opened and holds the program's tables, otherwise the message
// to show (it names the file). Nothing is created or changed.
QString ProblemaBazaDate(const QString& path);

// The index the lookups of a bulletin by its number use (TBVM_Numar,
// numarBuletin::IndexNumere): a laboratory's years of bulletin lines make
// each such lookup a read of the whole table without it. It holds the
// number's key in SQLite's own order, which every SQLite tool computes and
// keeps as the program does. The shipped database has it; a file without
// it, or with the one of an earlier version (on the number under NOCASE,
// which the program ordered by its own comparison and other tools by
// theirs), gets it here, from this program's connection. A file that cannot
// take it now (read-only, another program writing) is used as it stands:
// the lookups never go through an index under NOCASE, and the first save or
// deletion of a bulletin's line brings it over before it writes (or fails
// as the file is busy or read-only, never through the old index). Nothing is
// shown. Restore and repair bring the file they put in place over too.
void IndexareBazaDate(const QString& path);

// Removes from the program folder the copies that a write or a replacement
// killed half-way left behind (".tarv7.mdb.XXXXXX" of a restore, the
// repair's "ntarv7.mdb" and its journal, the temporary copies of the
// settings files), except those another running copy of the program is
// still writing. Start-up runs it first.
void StergereCopiiNeterminate();

// Romanian texts for the dialogs and menus that Qt itself draws (the file
// dialog, the standard buttons, the edit menu of text boxes), so that no
// English caption shows in the program. Installed once at start-up.
void InstalareTraducereQt();
