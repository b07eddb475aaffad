/*
 * Fills the data dictionary from one constant table of 32 rows, each a TAparate column's name,
 * caption, lookup table and join alias, then copies 17 of those rows into the register-grid
 * arrays. A second table fills the planner's column positions. The dictionary arrays are indexed
 * from 1, so their loops run from 1 and read the tables at i - 1. Golire undoes both initialisers.
 */
#include "shell/module1.h"

namespace Module1 {

void InitializareTabele() {
    // One dictionary row, kept as UTF-16 literals so QString::fromUtf16 turns each into a QString
    // directly.
    struct Entry {
        const char16_t* camp;
        const char16_t* titlu;
        const char16_t* tabel;
        const char16_t* alias;
    };
    // Row order is the TAparate column order: row i - 1 lands in entry i. Two rows share TEtalon
    // under different aliases (ve, ae), so that table can be joined twice.
    static const Entry campuri[32] = {
        {u"Nr_crt", u"Nr", u"TAparate", u"TAparate"},
        {u"Tip_aparat", u"Aparat", u"TTipuri", u"tta"},
        {u"Cod_intern", u"Serie", u"", u""},
        {u"An_fabricatie", u"An_f", u"", u""},
        {u"Domeniu", u"Domeniu", u"", u""},
        {u"Clasa_precizie", u"Cl_pr", u"", u""},
        {u"Incadrare_aparat", u"Incadrare", u"TIncadrari", u"TIncadrari"},
        {u"Departament", u"Departament", u"TDepartamente", u"TDepartamente"},
        {u"Utilizator", u"Utilizator", u"TUtilizatori", u"TUtilizatori"},
        {u"Interval_verificare_etalonare", u"Int_ver_et", u"TInterval verificare", u"TInterval verificare"},
        {u"Ultima_verificare", u"Verificat", u"", u""},
        {u"Urmatoarea_verificare", u"Expira", u"", u""},
        {u"Rezultat_verificare", u"Rezultat", u"TRezultate", u"TRezultate"},
        {u"Certificat_nr", u"Certificat", u"", u""},
        {u"Motiv_verificare_etalonare", u"Motiv", u"TMotiv verificare", u"TMotiv verificare"},
        {u"Metoda_verificare_etalonare", u"Metoda", u"TMetoda verificare", u"TMetoda verificare"},
        {u"Norma_verificare_etalonare", u"Norma", u"TNorma verificare", u"TNorma verificare"},
        {u"Valoare_verificare", u"Pret", u"", u""},
        {u"Verificat_extern", u"Verificat extern", u"TEtalon", u"ve"},
        {u"Aparat_etalon", u"Etalon", u"TEtalon", u"ae"},
        {u"Etalon_folosit", u"Etalonat cu", u"", u""},
        {u"Verificator", u"Verificator", u"TVerificatori", u"TVerificatori"},
        {u"Reparator", u"Reparator", u"TReparatori", u"TReparatori"},
        {u"Stare_aparat", u"Stare aparat", u"TStare aparat", u"TStare aparat"},
        {u"Firme_constructoare", u"Firma constructoare", u"TFirme constructoare", u"TFirme constructoare"},
        {u"Ultima_reparatie", u"Ultima_reparatie", u"", u""},
        {u"Defect_reparatie", u"Defect_reparatie", u"", u""},
        {u"Data_inregistrarii", u"Data_inregistrarii", u"", u""},
        {u"Client", u"Client", u"TClienti", u"TClienti"},
        {u"Model", u"Model", u"", u""},
        {u"Interval_verificare_etalonare_LO", u"Interval_ver_et_LO", u"", u""},
        {u"Observatii", u"Observatii", u"", u""},
    };
    // Index 0 of each array is never written, so it keeps the empty QString that Golire or the
    // declaration gave it.
    for (int i = 1; i <= 32; ++i) {
        const Entry& e = campuri[i - 1];
        CampuriAparate[i] = QString::fromUtf16(e.camp);
        TitluriCampuri[i] = QString::fromUtf16(e.titlu);
        TabeleCampuri[i] = QString::fromUtf16(e.tabel);
        AliasCampuri[i] = QString::fromUtf16(e.alias);
    }

    // The register view: which dictionary entry stands behind each of its columns.
    static const int coloane[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 24, 25, 28, 30, 31};
    // For example, grid entry 13 takes dictionary entry 24, Stare_aparat with lookup TStare
    // aparat; this loop copies entries the first loop filled, so it must come after it.
    for (int i = 1; i <= 17; ++i) {
        const int k = coloane[i - 1];
        CampuriColoane[i] = CampuriAparate[k];
        TabeleColoane[i] = TabeleCampuri[k];
        AliasColoane[i] = AliasCampuri[k];
    }
}

void InitializarePozitiiColoane() {
    static const int16_t valori[27] = {0, 1, 7, 23, 8, 9, 11, 12, 10, 15, 16, 13, 18, 19,
                                       20, 3, 24, 25, 2, 14, 22, 21, 6, 26, 18, 5, 4};
    // Index 0 is written like the rest; unlike the dictionary arrays this one is 0-based and
    // copied as it stands.
    for (int i = 0; i < 27; ++i) PozitiiColoane[i] = valori[i];
}

void Golire() {
    // Value-initialising clears every string to empty and every position to 0, the state before
    // either initialiser ran.
    CampuriAparate = {};
    TitluriCampuri = {};
    TabeleCampuri = {};
    AliasCampuri = {};
    CampuriColoane = {};
    TabeleColoane = {};
    AliasColoane = {};
    PozitiiColoane = {};
}

}  // namespace Module1
