/*
 * Supplies one layout's JSON text, which the command bar tests write to disk and load. The layout
 * mixes the tool kinds the tests treat differently: buttons, a check, lists, a label, a hosted
 * control, a menu, a separator and a button tagged "customize".
 */
#pragma once
// A small layout for the component's tests: a menu bar, a band of two child
// bands and a status line.
#include <QByteArray>

inline QByteArray smallLayout() {
    // Tools are referred to by id both in the menu tool 40 and in the bands. Ids 11 and 12 share
    // the name Interogare2. Band Unelte starts hidden. Band Tool has userToggled false and child
    // bands X and Y, which the tests reach as "Tool/X" and "Tool/Y".
    return R"({
 "format": "tarvex-commandbar", "version": 1,
 "tools": [
  {"id": 1, "name": "tA", "kind": "button", "caption": "A", "description": "Comanda A"},
  {"id": 2, "name": "tB", "kind": "check", "caption": "B", "description": "Comanda B"},
  {"id": 10, "name": "Lista", "kind": "list", "caption": "Lista:", "items": ["unu", "doi"], "description": "O lista"},
  {"id": 11, "name": "Interogare2", "kind": "list", "description": "Numere"},
  {"id": 12, "name": "Interogare2", "kind": "list", "description": "Alte numere", "editable": true},
  {"id": 20, "name": "Descriere", "kind": "label"},
  {"id": 30, "name": "Gazda", "kind": "control"},
  {"id": 40, "name": "mMeniu", "kind": "menu", "caption": "&Meniu", "tools": [1, 99, 98]},
  {"id": 99, "name": "sep", "kind": "separator"},
  {"id": 98, "name": "bPersonalizare", "kind": "button", "tag": "customize"}
 ],
 "bands": [
  {"name": "Meniu", "kind": "menubar", "tools": [40]},
  {"name": "Tool", "kind": "childbands", "userToggled": false, "childBands": [
     {"name": "X", "tools": [1, 10, 11]},
     {"name": "Y", "tools": [2, 12]}]},
  {"name": "Unelte", "tools": [1, 2, 99, 30], "visible": false},
  {"name": "Status", "kind": "status", "tools": [20]}
 ]
})";
}
