#pragma once
// The command dispatcher of the main window: every command arrives as a
// tool of the command bar and is dispatched on the tool's identifier.
#include <QString>

#include <cstdint>

namespace cb {
class Tool;
}

namespace Bara {

// The refusal messages of the commands.
extern const QString M1, M2, M3, M4, M5, M6, M7, M8, M9;

// A click on a button tool.
void ToolClick(cb::Tool* tool);
// A committed choice (or Enter) in a list tool.
void ComboChange(cb::Tool* tool);
// The same, by identifier, with the list's text and chosen index (tests, and
// the value tools whose caption names the field).
void Comanda(int N);
void Lista(int L, const QString& T, int index, const QString& caption = QString());

// Leaves filter mode: bands "Grup" and "Data" hidden, both flags 0, the
// toggles "Data" and "Grup" unchecked, "bRefresh" hidden, the bar laid out.
void IesireModFiltru();

// Runs the active register filters again, sorted by grid column C (0: the
// default order); both filters off: nothing.
void RefreshGeneral(int16_t C);

}  // namespace Bara
