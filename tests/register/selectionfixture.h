#pragma once
// A copy of the shipped database with a few more instruments for the advanced
// selection and the list of verification periods:
//   1  the shipped one: Manometru (type 1), M-0001, Productie (1), 0-10 bar,
//      Pret 100, verified 2024-01-15, 12 luni (interval 1)
//   2  O'Brien-1, department 2 "Atelier O'Brien", 0-16 bar, Pret 12.5,
//      verified 2024-03-05, An 2021
//   3  M-0003, type 2 (a second "Manometru"), Productie, verified 2023-12-01,
//      interval 2 "6 luni"
//   4  X-0004, no department (out of every inner join), Model Null
// Departments: 1 Productie, 2 Atelier O'Brien, 3 Calitate (no instrument).
#include <QVariantMap>

#include <memory>

#include "appfixtures.h"

class SelectionTest : public RegisterDbTest {
protected:
    void SetUp() override;

    // Column 0 of every row of a query, as numbers.
    QList<qint64> numere(const QString& sql);
};
