#pragma once
// A copy of the shipped database with history rows of every kind, and the
// register's current-instrument pane filled the way the register fills it
// (through Query2), for the record card's tests:
//   1  the shipped instrument: Manometru (type 1, "2.1.1"), M-0001
//      certificates: "CE 5" 2022-05-02 Respins Popescu Dan,
//                    "12/2023" 2023-12-10 Admis Ionescu Ion,
//                    "1/2024" 2024-01-15 Admis, no verifier
//      repairs: 2023-11-20 "Garnitura inlocuita" Service intern,
//               2024-02-10 14:30 (a time of day) "Ac indicator" Popescu Dan
//      test reports: 7 and 3 of 2024-03-01, 2 of 2023-09-04
//   2  M-0001 of type 2 ("2.1.2"): certificate "99/2024", a repair on
//      2023-11-20, test report 5 (none of them on card 1)
//   3  O'Brien-1, type 1: no history at all
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

#include "card/frmfisa.h"
#include "appfixtures.h"

class CardTest : public RegisterDbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Fills the pane with instrument `nr` as the register does (an unknown
    // key empties it).
    void panou(qint64 nr);
    // A fresh card window, loaded on the pane as it stands.
    frmFisa& fisa();
    // The texts of a grid's rows (header included), cells joined by "|".
    static QStringList randuri(const FlexGrid& g);
    // Rows of a table counted with a bound condition.
    int numar(const QString& sql, const QVariantList& params = {});

    std::unique_ptr<frmFisa> w;
    QVector<QStringList> pane;  // 10 rows of 8 texts
};
