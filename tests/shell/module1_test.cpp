/*
 * Checks the column dictionary that Module1 builds. SetUp fills the tables through
 * InitializareTabele and InitializarePozitiiColoane, each test compares them entry by entry
 * against literal tables, and TearDown calls Golire after every test. The instrument tables
 * CampuriAparate, TitluriCampuri, TabeleCampuri and AliasCampuri run in parallel from index 1 to
 * 32. The register view tables CampuriColoane, TabeleColoane and AliasColoane run from 1 to 17,
 * and PozitiiColoane from 0 to 26.
 */
#include <gtest/gtest.h>

#include "shell/module1.h"

namespace {
class DataDictionary : public ::testing::Test {
protected:
    // Runs before every test, in this order, so each test starts from tables the program has just
    // filled rather than from what an earlier test left.
    void SetUp() override {
        Module1::InitializareTabele();
        Module1::InitializarePozitiiColoane();
    }
    void TearDown() override { Module1::Golire(); }
};
}  // namespace

TEST_F(DataDictionary, InstrumentColumnsAsTheProgramFillsThem) {
    // Row k holds slot k + 1 of the four parallel tables: field name, column title, table and
    // alias. Table and alias are both empty for every field that names no table.
    const char* expected[32][4] = {
        {"Nr_crt", "Nr", "TAparate", "TAparate"},
        {"Tip_aparat", "Aparat", "TTipuri", "tta"},
        {"Cod_intern", "Serie", "", ""},
        {"An_fabricatie", "An_f", "", ""},
        {"Domeniu", "Domeniu", "", ""},
        {"Clasa_precizie", "Cl_pr", "", ""},
        {"Incadrare_aparat", "Incadrare", "TIncadrari", "TIncadrari"},
        {"Departament", "Departament", "TDepartamente", "TDepartamente"},
        {"Utilizator", "Utilizator", "TUtilizatori", "TUtilizatori"},
        {"Interval_verificare_etalonare", "Int_ver_et", "TInterval verificare", "TInterval verificare"},
        {"Ultima_verificare", "Verificat", "", ""},
        {"Urmatoarea_verificare", "Expira", "", ""},
        {"Rezultat_verificare", "Rezultat", "TRezultate", "TRezultate"},
        {"Certificat_nr", "Certificat", "", ""},
        {"Motiv_verificare_etalonare", "Motiv", "TMotiv verificare", "TMotiv verificare"},
        {"Metoda_verificare_etalonare", "Metoda", "TMetoda verificare", "TMetoda verificare"},
        {"Norma_verificare_etalonare", "Norma", "TNorma verificare", "TNorma verificare"},
        {"Valoare_verificare", "Pret", "", ""},
        {"Verificat_extern", "Verificat extern", "TEtalon", "ve"},
        {"Aparat_etalon", "Etalon", "TEtalon", "ae"},
        {"Etalon_folosit", "Etalonat cu", "", ""},
        {"Verificator", "Verificator", "TVerificatori", "TVerificatori"},
        {"Reparator", "Reparator", "TReparatori", "TReparatori"},
        {"Stare_aparat", "Stare aparat", "TStare aparat", "TStare aparat"},
        {"Firme_constructoare", "Firma constructoare", "TFirme constructoare", "TFirme constructoare"},
        {"Ultima_reparatie", "Ultima_reparatie", "", ""},
        {"Defect_reparatie", "Defect_reparatie", "", ""},
        {"Data_inregistrarii", "Data_inregistrarii", "", ""},
        {"Client", "Client", "TClienti", "TClienti"},
        {"Model", "Model", "", ""},
        {"Interval_verificare_etalonare_LO", "Interval_ver_et_LO", "", ""},
        {"Observatii", "Observatii", "", ""},
    };
    // Slot i is checked against row i - 1, and streaming i tags any failure with the slot number;
    // for example, slot 19 is compared with the "Verificat_extern" row.
    for (int i = 1; i <= 32; ++i) {
        EXPECT_EQ(Module1::CampuriAparate[i], QString::fromUtf8(expected[i - 1][0])) << i;
        EXPECT_EQ(Module1::TitluriCampuri[i], QString::fromUtf8(expected[i - 1][1])) << i;
        EXPECT_EQ(Module1::TabeleCampuri[i], QString::fromUtf8(expected[i - 1][2])) << i;
        EXPECT_EQ(Module1::AliasCampuri[i], QString::fromUtf8(expected[i - 1][3])) << i;
    }
    // Entry 0 is no entry; a reader walking 1..32 meets TAparate itself at 1,
    // and TEtalon twice, told apart only by the alias.
    EXPECT_TRUE(Module1::CampuriAparate[0].isEmpty());
    // Slots 19 and 20 are the two TEtalon fields, Verificat_extern with alias ve and Aparat_etalon
    // with alias ae.
    EXPECT_EQ(Module1::TabeleCampuri[19], Module1::TabeleCampuri[20]);
    EXPECT_NE(Module1::AliasCampuri[19], Module1::AliasCampuri[20]);
}

TEST_F(DataDictionary, RegisterViewColumnsAndPlannerPositions) {
    // The register view holds 17 of the 32 instrument fields in the same relative order, each with
    // the same table and alias as in the instrument tables, but with no title column.
    const char* expected[17][3] = {
        {"Nr_crt", "TAparate", "TAparate"},
        {"Tip_aparat", "TTipuri", "tta"},
        {"Cod_intern", "", ""},
        {"An_fabricatie", "", ""},
        {"Domeniu", "", ""},
        {"Clasa_precizie", "", ""},
        {"Incadrare_aparat", "TIncadrari", "TIncadrari"},
        {"Departament", "TDepartamente", "TDepartamente"},
        {"Utilizator", "TUtilizatori", "TUtilizatori"},
        {"Interval_verificare_etalonare", "TInterval verificare", "TInterval verificare"},
        {"Ultima_verificare", "", ""},
        {"Urmatoarea_verificare", "", ""},
        {"Stare_aparat", "TStare aparat", "TStare aparat"},
        {"Firme_constructoare", "TFirme constructoare", "TFirme constructoare"},
        {"Data_inregistrarii", "", ""},
        {"Model", "", ""},
        {"Interval_verificare_etalonare_LO", "", ""},
    };
    for (int i = 1; i <= 17; ++i) {
        EXPECT_EQ(Module1::CampuriColoane[i], QString::fromUtf8(expected[i - 1][0])) << i;
        EXPECT_EQ(Module1::TabeleColoane[i], QString::fromUtf8(expected[i - 1][1])) << i;
        EXPECT_EQ(Module1::AliasColoane[i], QString::fromUtf8(expected[i - 1][2])) << i;
    }
    // PozitiiColoane is compared as a plain array of 27 values starting at index 0, unlike the
    // 1-based tables above.
    const int16_t pozitii[27] = {0, 1, 7, 23, 8, 9, 11, 12, 10, 15, 16, 13, 18, 19, 20, 3, 24, 25, 2, 14, 22, 21, 6, 26, 18, 5, 4};
    for (int i = 0; i < 27; ++i) EXPECT_EQ(Module1::PozitiiColoane[i], pozitii[i]) << i;
}
