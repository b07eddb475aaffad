/*
 * Sets each shared variable back to the value its declaration gives, so tests start as before
 * start-up: ModOperare to 2, NumarStart to 1, Setari's AfisareFunctionale to -1.
 */
#include "shell/globals.h"

void resetGlobals() {
    Setari = SetariRecord{};
    OrderBy.clear();
    CoduriDocumente = {};
    CaleImplicita = 0;
    CaleSalvare.clear();
    SeparatorData.clear();
    NumarStart = 1;
    NumeUnitate.clear();
    FisierHelp.clear();
    TabelCurent.clear();
    MeniuSelectat.clear();
    MeniuRegistru.clear();
    FiltruDataActiv = 0;
    FiltruGrupActiv = 0;
    SirSQL.clear();
    ModOperare = 2;
    IdInregistrareCurenta = 0;
    CautareEditare = 0;
    CautareSelectie = 0;
    CautareAnulata = 0;
    InterogariDocumente = {};
}
