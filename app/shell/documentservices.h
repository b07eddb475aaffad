#pragma once
// What the command bar's dispatcher calls of the other windows: the register
// window and its planner, the document windows, the dialogs and the database
// services. Each window fills its slots when it is written (app/wiring.cpp);
// an empty slot does nothing (a test, or a window not written yet).
#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>

// The register window frmTabele and its planner.
struct FrmTabeleSlots {
    std::function<void(int16_t Index)> mTabele_Click;    // register menu item Index
    std::function<void(int16_t Index)> mOperatii_Click;  // record operation 0 to 6
    std::function<void(bool vizibil)> PlanerVisible;
    std::function<bool()> PlanerAfisat;                  // the calendar tabScheduler is visible
    std::function<void(int16_t IndexCampTabel, const QDate& DataStart, const QDate& DataStop, bool NextCal,
                       int16_t C)>
        FiltruGeneral;
    std::function<void(const QDate& DataStart, const QDate& DataStop, bool NextCal, int16_t C)> FiltruData;
    std::function<void(int16_t IndexCampTabel, int16_t C)> FiltruGrup;
    std::function<void()> AddInPlaner;
    // DeleteMemoField with the calendar's current row and column and the year list's year.
    std::function<void()> DeleteMemoField;
    std::function<void()> DeletePlaner;
    std::function<void()> AddInPlanerAut;
    // The text of a cell of the current-instrument pane TabelAparat ("" outside it).
    std::function<QString(int row, int col)> TabelAparat;
    // The pane holds the current instrument: read again when the database
    // failed as it was read; false when it fails again (its box has been
    // shown, and is all the action says). An empty slot answers true.
    std::function<bool()> PanouCitit;
    std::function<void()> Unload;                        // unloads the register window
};

// The verification bulletin window frmBVM.
struct FrmBVMSlots {
    std::function<void()> GenerareBVM;
    std::function<void(const QString& NrBVM)> BVMExistent;
    std::function<void(const QString& DenCamp)> InterogareBVM;
    std::function<void(const QString& DenCamp, const QString& ValCamp, const QString& NrSQL)> InterogareBVMDupa;
};

// The calibration certificate window frmCE.
struct FrmCESlots {
    std::function<void()> GenerareCE;
    std::function<void(const QString& DenCamp)> InterogareCE;
    std::function<void(const QString& DenCamp, const QString& ValCamp, const QString& NrSQL)> InterogareCEDupa;
};

// The test report window frmBM and the measurement bulletin window frmBM2.
struct FrmBMSlots {
    std::function<void()> GenerareBM;
    std::function<void(const QString& DenCamp)> InterogareBM;
    std::function<void(const QString& DenCamp, const QString& ValCamp, const QString& NrSQL)> InterogareBMDupa;
};

// The other windows, dialogs and services the commands open.
struct FerestreSlots {
    std::function<void()> TiparireRegistru;  // Module2.TiparireTabel of the register grid Tabel
    std::function<void()> ExportTabel;       // Module2.ExportTabel
    std::function<void()> BackupBD;          // Module2.BackupBD (the register window is unloaded first)
    std::function<void()> RestaurareBD;      // Module2.RestaurareBD (likewise)
    std::function<void()> ReparareBD;        // Module2.ReparareBD
    std::function<void()> frmSplash;         // the about box, modal
    std::function<void()> frmStart;          // the start-up summary, modal
    std::function<void()> frmSet;            // the options, modal
    std::function<void()> frmSearch;         // the instrument search, modal
    std::function<void()> frmSQL;            // the advanced selection, modal
    std::function<void()> frmLista;          // the list of verification periods, not modal
    std::function<void()> frmFin;            // the financial forecast, not modal
    std::function<void()> frmAnualPlanificare;  // the annual plan, not modal
    std::function<void()> frmFisa;           // the instrument record card, not modal
    std::function<void()> Ajutor;            // the help file, at its contents
    std::function<void()> Iesire;            // ends the program at once
};

struct DocumentServices {
    FrmTabeleSlots frmTabele;
    FrmBVMSlots frmBVM;
    FrmCESlots frmCE;
    FrmBMSlots frmBM;
    FrmBMSlots frmBM2;
    FerestreSlots ferestre;
};

DocumentServices& documentServices();

// Calls a slot when it is filled; an empty slot does nothing.
template <typename F, typename... Args>
void apel(const F& slot, Args&&... args) {
    if (slot) slot(std::forward<Args>(args)...);
}
