#pragma once
// The main window's command bar: loading its layout, the date-filter and
// group-filter bands, the group entry list, the description shown in the
// status band, saving the user's customisation, and the band operations the
// child windows call when they replace the register as the working surface.
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "platform/commandbar/activebar.h"

class QDateEdit;
class QRadioButton;

// The main window's command bar, one for the whole program (made on first
// use, with its event handlers connected).
cb::ActiveBar& activeBar();
// Tests: drops the bar and the date-filter controls and starts afresh.
void resetActiveBar();

namespace Bara {

// A band by name, a child band of band "Tool" by name, a tool of a band by
// name: nullptr when the layout lacks it (every caller checks).
cb::Band* Banda(const QString& name);
cb::Band* BandaDocument(const QString& childName);

// The value tool of a document query: list tool `id` named `nume`, captioned
// with the field, described "Interogare <tip> dupa <field>", typed into or
// picked from, standing just before the last tool of the document's child
// band `banda`; made anew (or taken back from the bar) visible and empty.
cb::Tool* UneltaValoare(int id, const QString& nume, const QString& banda, const QString& tip,
                        const QString& camp);
cb::Tool* Unealta(const QString& band, const QString& tool);

// The date filter's controls, hosted by band "Data": dt(0) and dt(1), the
// range's start and end; optData(0) "Expira" (selected at first) and
// optData(1) "Verificat".
QDateEdit* dt(int index);
QRadioButton* optData(int index);
QDate DataStart();
QDate DataStop();
bool NextCal();  // optData(0) selected: filter on the next verification date

// Start-up, step 9: loads "tarvex.tb2" from the program folder, then
// "UserChanges.tb2" when it is there, and places the bar on the main window.
// A missing, unreadable or incomplete layout file shows a critical message
// naming the file and gives false (start-up must stop). An unreadable
// "UserChanges.tb2" is reported and skipped.
bool IncarcareBara();
// What the program needs of a layout and the layout lacks ("banda X",
// "unealta Y din banda X"); empty when nothing is missing.
QStringList ElementeLipsa(cb::ActiveBar& bar);

// Start-up, step 13: dt(0) today, dt(1) one calendar month later.
void PresetareDate();
// Start-up, step 14 (after the document query tools): the date-filter
// controls into their tools, the group lists, the bar laid out.
void InitializareBare();
void AsezareControaleData();
void CompletareGrupuri();
// Start-up, step 15: "Data" and "Grup" hidden, "Selectie" shown, laid out.
void AranjareBenzi();

// Refills "tIntrari" from a lookup table: NumeTabel, or when it is empty
// "T" followed by the text of "tTabele". "TTipuri" gives Denumire#Poz_Lista.
// A name that is not one of the lookup tables of the group list, or that the
// database lacks, is ignored (the list stays as it was).
void UpdateCombo(const QString& NumeTabel);
// The key of the row whose entry is chosen in "tIntrari"; nothing when the
// text shown is no entry of the list as UpdateCombo filled it.
std::optional<qint64> CheieIntrare();

// The index i (1 to 31) of the instrument column whose lookup table is "T"
// followed by the text of "tTabele"; 0 when none.
int16_t ColoanaGrup();

// "Total inregistrari: " and the count, in tool "tNrInreg" of band "Selectie".
void AfisareNrInregistrari(int count);

// The register list "Registru:" (101) names the register on screen: its
// entry at the register menu index `index` (the entries stand at their
// registers' menu indexes), or no entry and an empty text when the list has
// none there (-1: the query register).
void AfisareRegistru(int index);

// The caption of "Descriere" of band "Status" (the description of the tool
// under the pointer).
QString Descriere();

}  // namespace Bara

namespace Module2 {
// Hides bands "Tool", "Selectie", "Meniu", and "Data" and "Grup" when shown.
void AscundeBare();
// Shows "Tool", "Selectie", "Meniu"; "Data" while the date filter is on,
// "Grup" while the group filter is on.
void AfiseazaBare();
// Index 0 shows band "Bara", 1 band "tbSelectie"; any other does nothing.
void AfiseazaBara(int16_t Index);
}  // namespace Module2
