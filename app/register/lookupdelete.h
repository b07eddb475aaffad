#pragma once
// Module2.VerificareLegaturi and Module2.StergereInregistrare: the usage check
// of a lookup value before it is deleted, and the deletion of an instrument
// or of a lookup value together with (or re-pointing) the instruments that
// use it. The record is the register grid's current row; lookup values are
// found and re-pointed by their keys, and one transaction holds the whole
// deletion.
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace editor {

// What the usage check prepares for the editor's delete choice (Frame1).
struct Legaturi {
    int numar = 0;          // instruments using the value
    QStringList valori;     // Combo1: the other values, in the grid's order
    QList<qint64> chei;     // their keys, item by item
    QString mesaj;          // Label1
    bool citite = true;     // false when the database could not be read (a box has said why)
};

// The user's choice in Frame1.
struct AlegereStergere {
    bool sterse = false;               // Option1(0) "Inregistrarile sint sterse"
    std::optional<qint64> inlocuire;   // key of the Combo1 item chosen
    QString textInlocuire;             // Combo1's text
};

}  // namespace editor

// -1 when no instrument uses the value of the grid's current row; 0 when
// some do, `legaturi` then holding the message and the replacement list.
int16_t VerificareLegaturi(editor::Legaturi& legaturi);

// Deletes the record whose key is IdInregistrareCurenta (the grid's current
// row) and reloads the register. False when nothing was deleted (a message
// has said why).
bool StergereInregistrare(const editor::AlegereStergere& alegere);
