#pragma once
// Module2.ValidareDate: whether the record shown in the record editor may be
// stored or used for a document. Every rule that fails shows its own box
// ("Eroare operare...") at once; the editor then stays open.
#include "register/editorfields.h"

// Reads TabelCurent, ModOperare and IdInregistrareCurenta. True when valid.
bool ValidareDate(const editor::Valori& v);
