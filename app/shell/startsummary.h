#pragma once
// The counts of the start-up summary frmStart: instruments by state and by
// due date, and the verifications planned for today, each the row count of
// one query over tarv7.mdb.
#include <QDate>
#include <QString>

#include <array>
#include <optional>

#include "platform/dao/dao.h"

namespace Sumar {

// The eleven rows, top to bottom, by the index i of their labels.
inline constexpr std::array<int, 11> OrdineRanduri{0, 8, 7, 10, 1, 9, 2, 3, 4, 5, 6};

// The caption of Label2(i).
QString Titlu(int i);

// The source of Label1(i) on day `azi`: a table name ("taparate") or a Jet
// SELECT with the dates as #m/d/yyyy# literals.
QString Sursa(int i, const QDate& azi);

// The first day of the month after the month of `azi` (1 January of the next
// year in December).
QDate PrimaZiLunaUrmatoare(const QDate& azi);

struct Rezultat {
    std::array<int, 11> numar{};     // Label1(i)
    std::optional<dao::Error> eroare;  // none when every count was read
};

// Opens the database at `cale` and counts every row's source in the order
// of OrdineRanduri; on a failure `eroare` says why, and the counts read so
// far stay.
Rezultat Numarare(const QString& cale, const QDate& azi);

}  // namespace Sumar
