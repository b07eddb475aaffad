/*
 * Puts every field of the print protocol's shared state back to its start-up value: empty texts
 * and zero numbers.
 */
#include "shell/printing/printstate.h"

void resetPrintState() {
    AntetTiparire = {};
    NoteSubsol = {};
    AsezarePagina = 0;
    NumeImprimanta.clear();
    IndexImprimanta = 0;
    IndexImprimantaImplicita = 0;
    NumeImprimantaImplicita.clear();
    NumarPagini = 0;
    PaginiTiparire = {};
    TiparireConfirmata = 0;
}
