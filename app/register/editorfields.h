#pragma once
// The record editor's 31 instrument fields: control k edits column k+1 of
// TAparate. The column names and lookup tables are the data dictionary's
// entries k+2 (CampuriAparate, TabeleCampuri).
#include <QString>

#include <array>
#include <optional>

namespace editor {

constexpr int NumarCampuri = 31;

enum class Fel { Lista, Text, Data };

struct Camp {
    const char* coloana;   // TAparate column
    const char* titlu;     // caption beside the control
    const char* tabel;     // lookup table ("" for a plain column)
    Fel fel;
    int dtp;               // index of its date picker, -1 when none
    bool sortat = false;   // the list is sorted
};

const std::array<Camp, NumarCampuri>& campuri();

// Controls with a particular meaning.
constexpr int cTip = 0, cSerie = 1, cAnFabricatie = 2, cDomeniu = 3, cClasa = 4, cIncadrare = 5,
              cDepartament = 6, cUtilizator = 7, cInterval = 8, cUltimaVerificare = 9,
              cUrmatoareaVerificare = 10, cRezultat = 11, cCertificat = 12, cMotiv = 13, cMetoda = 14,
              cNorma = 15, cValoare = 16, cVerificatExtern = 17, cEtalon = 18, cEtalonFolosit = 19,
              cVerificator = 20, cReparator = 21, cStare = 22, cFirma = 23, cUltimaReparatie = 24,
              cDefect = 25, cDataInregistrarii = 26, cClient = 27, cModel = 28, cIntervalLO = 29,
              cObservatii = 30;

// The control a date picker writes into: DTP(0..3) -> 9, 10, 24, 26.
constexpr std::array<int, 4> ControlDTP = {cUltimaVerificare, cUrmatoareaVerificare, cUltimaReparatie,
                                           cDataInregistrarii};

// The editor's values as the save, the validation and the documents read them.
struct Valori {
    std::array<QString, NumarCampuri> cbo;                 // cboAparat(k).Text
    std::array<std::optional<qint64>, NumarCampuri> cheie; // key of the list item chosen, when known
    std::array<QString, 3> txt;                            // txtEdit(0..2).Text
};

// The lookup column of TAparate that holds the key of `tabel` (the first
// dictionary entry naming it); empty when none does.
QString coloanaLegatura(const QString& tabel);

// True when `tabelCurent` names the instrument register ("Query2" or "TAparate").
bool registruAparate(const QString& tabelCurent);

}  // namespace editor
