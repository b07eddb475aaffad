#pragma once
// The program's shared, module-level state: one instance for the whole
// program, as the windows and modules hand values to each other through it.
// Flags hold -1 for true and 0 for false. Each group names who writes it.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// ---- Options (setari.cfg; start-up and the options dialog) ------------------
struct SetariRecord {
    std::array<int16_t, 8> ZileLucru{};  // index 1 (Monday) to 7 (Sunday); 0 unused
    int16_t PlanificareAutomata = 0;
    int16_t AfisareFunctionale = -1;
};
inline SetariRecord Setari;
inline QString OrderBy;  // " order by ["

// ---- Start-up ----------------------------------------------------------------
inline std::array<QString, 3> CoduriDocumente;  // record card, calibration certificate, test report
inline int16_t CaleImplicita = 0;
inline QString CaleSalvare;
inline QString SeparatorData;  // the locale's date separator
inline int32_t NumarStart = 1;  // number of the first document of an empty table
inline QString NumeUnitate;     // the organisation's name (unitate.cfg)
inline QString FisierHelp;      // the help file

// ---- Register state (register window, dispatcher, advanced selection) -------
inline QString TabelCurent;     // "Query2", "TAparate", "TAparate - interogare" or "T" + register caption
inline QString MeniuSelectat;   // the name last passed to frmTabele.SelectBD
inline QString MeniuRegistru;   // caption of the register menu item chosen last
inline int16_t FiltruDataActiv = 0;
inline int16_t FiltruGrupActiv = 0;
inline QString SirSQL;          // the SELECT the advanced selection hands to the register

// ---- Record editor ---------------------------------------------------------
inline int16_t ModOperare = 2;          // 0 add, 1 modify, 3 delete, 2 no operation yet
inline int64_t IdInregistrareCurenta = 0;  // key of the record open in the editor

// ---- Instrument search hand-back ------------------------------------------
inline int16_t CautareEditare = 0;
inline int16_t CautareSelectie = 0;
inline int16_t CautareAnulata = 0;

// ---- Document queries (the four document windows, the dispatcher) ----------
// Each document kind keeps its own query: the field and value of its last
// search that found documents, the search whose numbers its number list
// holds. A number picked in that list, and a deleted line, run it again.
enum class DocumentInterogat { BVM, BM, BM2, CE };
struct StareInterogare {
    QString CampInterogare;
    QString ValoareInterogare;
};
inline std::array<StareInterogare, 4> InterogariDocumente;
inline StareInterogare& InterogareDocument(DocumentInterogat d) {
    return InterogariDocumente[static_cast<std::size_t>(d)];
}

// Puts every variable above back to its state before start-up (tests).
void resetGlobals();
