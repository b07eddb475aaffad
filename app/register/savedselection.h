#pragma once
// The saved advanced selection (*.sql): one record of 292 signed 16-bit
// integers, little-endian, 584 bytes, no header. It keeps the state of the
// dialog's controls (chosen fields, condition rows with their operators and
// second-comparison flags, the ordering list with its check marks), never
// the comparison values. Positions p count from 1 (byte 2 * (p - 1)):
//
//     1-32     chosen fields, field numbers in display order, then 99
//     33-64    condition row r checked at 33 + r (-1 / 0)
//     65-96    first operator of row r at 65 + r (list index, -1 none)
//     97-164   reserved, 0
//     165-196  second operator of row r at 165 + r
//     197-228  second comparison of row r at 197 + r (-1 only when the row is checked)
//     229-260  ordering list, field numbers in list order, then 99
//     261-292  ordering check marks (-1 / 0)
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace selectie {

inline constexpr int kPozitii = 292;
inline constexpr int kOcteti = 584;
inline constexpr int16_t kSfirsitLista = 99;

// The dialog's state as the file keeps it, by field number (1 to 32).
struct InterogareSalvata {
    QList<int> campuri;                  // SelectList
    std::array<bool, 32> conditii{};     // cmpCond(r)
    std::array<bool, 32> sau{};          // chSau(r)
    std::array<int, 32> operatori{};     // list index of operatie(r), -1 none
    std::array<int, 32> operatori2{};    // list index of operatie(r + 100)
    QList<QPair<int, bool>> ordonare;    // ordList: field and check mark
};

// Position p (1 to 292) is entry p - 1.
using Inregistrare = std::array<int16_t, kPozitii>;

// The record of a state (frmSQL.SalveazaInterogare, steps 1 to 4). Lists
// longer than 32 are cut at 32.
Inregistrare Codare(const InterogareSalvata& s);
// The record's 584 bytes, little-endian.
QByteArray Octeti(const Inregistrare& r);
// The record in 584 bytes; nothing when the size is not 584.
std::optional<Inregistrare> DinOcteti(const QByteArray& bytes);

// Reads a saved selection. A file of another size, or holding a value no
// saved selection holds (a field number outside 1 to 32 that is not 99, a
// field twice in one list, a flag other than -1 and 0, an operator outside
// -1 to 4, a reserved position that is not 0), gives nothing and the reason
// in `motiv`.
std::optional<InterogareSalvata> Decodare(const QByteArray& bytes, QString* motiv = nullptr);

}  // namespace selectie
