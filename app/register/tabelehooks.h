#pragma once
// What the register window frmTabele needs of the parts around it: the
// command bar (record count, filter mode, the group filter's lists, the
// bands), the record editor, the database services, the about box and the
// planner calendar. Each part fills its slot in app/wiring.cpp; an empty
// slot does nothing (the register keeps working without it).
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class frmTabele;

// The group chosen in band "Grup": the text of tool "tTabele" (a lookup
// table's name without its leading "T", such as "Departamente"), the text
// of tool "tIntrari" (the chosen Denumire, or for "Tipuri" the type text
// "Denumire#Poz_Lista") and, when the entry was picked from the list, the
// key of its row: two rows whose names the program takes for one
// ("Șantier" and "Şantier") are still two groups.
struct GrupAles {
    QString tabel;
    QString intrare;
    std::optional<qint64> cheie = std::nullopt;
};

struct TabeleHooks {
    // ---- Command bar -------------------------------------------------------
    // Caption of tool "tNrInreg" of band "Selectie" ("Total inregistrari: N");
    // `reasezare` true when the bar is to be laid out again after it.
    std::function<void(const QString& caption, bool reasezare)> numarInregistrari;
    // Leaves filter mode as the register tools do: bands "Grup" and "Data"
    // hidden, both filter flags 0, toggles "Data" and "Grup" unchecked,
    // "bRefresh" hidden, the bar laid out again. The window's own register
    // menu calls it before switching. When empty, the window clears the two
    // flags itself.
    std::function<void()> iesireModFiltru;
    // frmMain.RefreshGeneral(C): runs the active filter again sorted by C.
    // When empty, the window repeats its last filter with the new column.
    std::function<void(int C)> refreshGeneral;
    // The texts of band "Grup" for FiltruGrup / FiltruGeneral.
    std::function<GrupAles()> grupAles;
    // Module2.AfiseazaBara(Index): 0 band "Bara", 1 band "tbSelectie".
    std::function<void(int index)> afiseazaBara;
    // frmMain.UpdateCombo(""): refills the group filter's entries.
    std::function<void()> updateCombo;
    // The register now on screen, as the index of its register menu item
    // (0 the instruments), or -1 (the query register): the bar's register
    // list shows it. Called after every load of the grid.
    std::function<void(int index)> registruAfisat;

    // ---- Other windows -------------------------------------------------------
    // frmEdit shown modal over the register window (ModOperare is set).
    std::function<void(QWidget* parent)> deschideEditor;
    // Module2.BackupBD and Module2.RestaurareBD; the window has unloaded
    // itself before, and the services show it again when they end.
    std::function<void()> backupBD;
    std::function<void()> restaurareBD;
    // The about box frmSplash, modal.
    std::function<void()> despre;

    // ---- Planner calendar ------------------------------------------------------
    // The calendar lives in `zona`, a widget of the register window laid over
    // the pane's place. `incarcare` runs at the window's load
    // (InitLuniPlaner, InitPlaner, InitPlanerList), `descarcare` at its
    // unload (closes the planner's recordset and database), `redimensionare`
    // after every resize, `vizibil` when PlanerVisible shows or hides it.
    std::function<void(frmTabele& fereastra, QWidget* zona)> planerIncarcare;
    std::function<void(frmTabele& fereastra)> planerDescarcare;
    std::function<void(frmTabele& fereastra, QWidget* zona)> planerRedimensionare;
    std::function<void(frmTabele& fereastra, bool vizibil)> planerVizibil;
    // The height (pixels) the calendar needs to show a whole month.
    std::function<int(frmTabele& fereastra)> planerInaltime;
};

TabeleHooks& tabeleHooks();
