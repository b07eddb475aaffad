#pragma once
// The print protocol's shared state: one instance for the whole program. The
// printouts, the printer choice (frmPrinter), the page-range dialog (frmPrint)
// and the page formats (frmAntet) hand values to each other through it.
// Flags hold -1 for true and 0 for false.
#include <QString>

#include <array>
#include <cstdint>

// Header lines 0 to 4: line 0 is set by each printout (the organisation's
// name or empty), lines 1 to 4 by loading a page format.
inline std::array<QString, 5> AntetTiparire;
// Footer notes 1 and 2 of the page format loaded last (entry 0 unused).
inline std::array<QString, 3> NoteSubsol;
// Page layout: 0 "Portret", 1 "Landscape1", 2 "Landscape 2".
inline uint8_t AsezarePagina = 0;

// The printer chosen in frmPrinter (empty when the choice was cancelled) and
// its position in the list of printers.
inline QString NumeImprimanta;
inline int32_t IndexImprimanta = 0;
// The printer that was current when frmPrinter opened, made current again by
// Module4::RestaurareImprimanta by its name.
inline int32_t IndexImprimantaImplicita = 0;
inline QString NumeImprimantaImplicita;

// Page count of the laid-out document, pages to print (first, last) and the
// page-range dialog's confirmation.
inline int16_t NumarPagini = 0;
inline std::array<int16_t, 2> PaginiTiparire{};
inline int16_t TiparireConfirmata = 0;

// Everything above back to its state at start-up (tests).
void resetPrintState();
