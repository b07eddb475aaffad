/*
 * Holds the editor's field dictionary as one static table built on first use, where entry k
 * describes control k: its TAparate column, caption, lookup table, kind, date-picker index and
 * sort flag. The entry order has to match the c* control constants, and the dtp values have to
 * match ControlDTP, so that entries 9, 10, 24 and 26 take pickers 0 to 3. coloanaLegatura searches
 * this table, and registruAparate says whether the current register is the instrument one.
 */
#include "register/editorfields.h"

namespace editor {

const std::array<Camp, NumarCampuri>& campuri() {
    // Only the Utilizator entry sets the sort flag; every other entry keeps the default of false.
    static const std::array<Camp, NumarCampuri> t = {{
        {"Tip_aparat", "Aparat", "TTipuri", Fel::Lista, -1},
        {"Cod_intern", "Serie", "", Fel::Text, -1},
        {"An_fabricatie", "Anul fabricatiei", "", Fel::Text, -1},
        {"Domeniu", "Domeniu", "", Fel::Text, -1},
        {"Clasa_precizie", "Clasa precizie", "", Fel::Text, -1},
        {"Incadrare_aparat", "Incadrare", "TIncadrari", Fel::Lista, -1},
        {"Departament", "Departament", "TDepartamente", Fel::Lista, -1},
        {"Utilizator", "Utilizator", "TUtilizatori", Fel::Lista, -1, true},
        {"Interval_verificare_etalonare", "Interval ver/et", "TInterval verificare", Fel::Lista, -1},
        {"Ultima_verificare", "Verificat la", "", Fel::Data, 0},
        {"Urmatoarea_verificare", "Se verifica la", "", Fel::Data, 1},
        {"Rezultat_verificare", "Rezultat verificare", "TRezultate", Fel::Lista, -1},
        {"Certificat_nr", "Numar document", "", Fel::Text, -1},
        {"Motiv_verificare_etalonare", "Motiv ver/et", "TMotiv verificare", Fel::Lista, -1},
        {"Metoda_verificare_etalonare", "Metoda ver/et", "TMetoda verificare", Fel::Lista, -1},
        {"Norma_verificare_etalonare", "Norma ver/et", "TNorma verificare", Fel::Lista, -1},
        {"Valoare_verificare", "Valoare verificare", "", Fel::Text, -1},
        {"Verificat_extern", "Verificat extern", "TEtalon", Fel::Lista, -1},
        {"Aparat_etalon", "Etalon", "TEtalon", Fel::Lista, -1},
        {"Etalon_folosit", "Etalonat cu", "", Fel::Text, -1},
        {"Verificator", "Verificator", "TVerificatori", Fel::Lista, -1},
        {"Reparator", "Reparator", "TReparatori", Fel::Lista, -1},
        {"Stare_aparat", "Stare aparat", "TStare aparat", Fel::Lista, -1},
        {"Firme_constructoare", "Firma constructoare", "TFirme constructoare", Fel::Lista, -1},
        {"Ultima_reparatie", "Reparat la", "", Fel::Data, 2},
        {"Defect_reparatie", "Defect, reparatie", "", Fel::Text, -1},
        {"Data_inregistrarii", "Data inregistrarii", "", Fel::Data, 3},
        {"Client", "Client", "TClienti", Fel::Lista, -1},
        {"Model", "Model", "", Fel::Text, -1},
        {"Interval_verificare_etalonare_LO", "Interval ver/et LO", "", Fel::Text, -1},
        {"Observatii", "Observatii", "", Fel::Text, -1},
    }};
    return t;
}

QString coloanaLegatura(const QString& tabel) {
    for (const Camp& c : campuri())
        if (QString::fromLatin1(c.tabel).compare(tabel, Qt::CaseInsensitive) == 0) return QString::fromLatin1(c.coloana);
    return {};
}

bool registruAparate(const QString& tabelCurent) {
    // An exact, case-sensitive comparison with the two register names.
    return tabelCurent == QLatin1String("Query2") || tabelCurent == QLatin1String("TAparate");
}

}  // namespace editor
