/*
 * Extends the register database with a second Manometru type, a third thermometer type, two
 * departments, one of them named with an apostrophe, and a six-month interval. It then adds three
 * instrument copies whose given columns override the copied values. numere reads the first column
 * of any query as numbers, and it opens its own connection on each call.
 */
#include "selectionfixture.h"

#include <QDate>

#include "register/registerlink.h"
#include "shell/globals.h"
#include "shell/module1.h"

void SelectionTest::SetUp() {
    RegisterDbTest::SetUp();
    auto d = db();
    d->execute("INSERT INTO TTipuri (Tip_aparat, Denumire, Poz_Lista) VALUES (2, 'Manometru', '2.1.2')");
    d->execute("INSERT INTO TTipuri (Tip_aparat, Denumire, Poz_Lista) VALUES (3, 'Termometru', '3.1')");
    d->execute("INSERT INTO TDepartamente (Departament, Denumire) VALUES (2, ?)", {QStringLiteral("Atelier O'Brien")});
    d->execute("INSERT INTO TDepartamente (Departament, Denumire) VALUES (3, 'Calitate')");
    d->execute("INSERT INTO [TInterval verificare] (Interval_verificare_etalonare, Denumire, [Numar luni]) "
               "VALUES (2, '6 luni', 6)");
    copie({{"Cod_intern", QStringLiteral("O'Brien-1")},
           {"Departament", 2},
           {"Domeniu", "0-16 bar"},
           {"Valoare_verificare", 12.5},
           {"Ultima_verificare", QDate(2024, 3, 5)},
           {"An_fabricatie", 2021}});
    // This instrument uses type 2 and interval 2, both added above.
    copie({{"Cod_intern", "M-0003"}, {"Tip_aparat", 2}, {"Ultima_verificare", QDate(2023, 12, 1)},
           {"Interval_verificare_etalonare", 2}});
    // The department and model are set to Null.
    copie({{"Cod_intern", "X-0004"}, {"Departament", QVariant()}, {"Model", QVariant()}});
}

QList<qint64> SelectionTest::numere(const QString& sql) {
    auto d = db();
    auto rs = d->openRecordset(sql);
    QList<qint64> out;
    // The rows are read from the first until eof, and the first column is converted with
    // toLongLong.
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) out << rs->field(0).value().toLongLong();
    return out;
}
