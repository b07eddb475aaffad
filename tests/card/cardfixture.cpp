/*
 * Prepares the record card's tests over a copy of the database. SetUp points the register link's
 * pane callbacks at the fixture's own pane vector, adds a second instrument type, two instrument
 * rows and history rows, then fills the pane with instrument 1. panou rebuilds that pane from
 * panou::citireAparat, so it must run before fisa for the window to load the wanted instrument.
 */
#include "cardfixture.h"

#include <QDate>

#include "platform/grid/flexgrid.h"
#include "register/currentinstrument.h"
#include "register/registerlink.h"
#include "shell/bars.h"
#include "shell/globals.h"
#include "shell/module1.h"

void CardTest::SetUp() {
    RegisterDbTest::SetUp();
    // QVector::value and QStringList::value give an empty string for a row or column out of range,
    // so the link never reads past the pane.
    registerLink().paneRows = [this] { return static_cast<int>(pane.size()); };
    registerLink().paneText = [this](int r, int c) { return pane.value(r).value(c); };
    auto d = db();
    d->execute("INSERT INTO TTipuri (Tip_aparat, Denumire, Poz_Lista) VALUES (2, 'Manometru', '2.1.2')");
    const qint64 doi = copie({{"Tip_aparat", 2}});
    const qint64 trei = copie({{"Cod_intern", QStringLiteral("O'Brien-1")}});
    // The tests rely on these rows getting the keys 2 and 3.
    EXPECT_EQ(doi, 2);
    EXPECT_EQ(trei, 3);
    const QString ce = "INSERT INTO TBCE (Numar, Data, Serie, Poz_Lista, Rezultat_verificare, Verificator) "
                       "VALUES (?, ?, ?, ?, ?, ?)";
    d->execute(ce, {"12/2023", QDate(2023, 12, 10), "M-0001", "2.1.1", "Admis", "Ionescu Ion"});
    // QVariant() stores a null verifier.
    d->execute(ce, {"1/2024", QDate(2024, 1, 15), "M-0001", "2.1.1", "Admis", QVariant()});
    d->execute(ce, {"CE 5", QDate(2022, 5, 2), "M-0001", "2.1.1", "Respins", "Popescu Dan"});
    d->execute(ce, {"99/2024", QDate(2024, 2, 1), "M-0001", "2.1.2", "Admis", "Ionescu Ion"});
    const QString rep = "INSERT INTO TBReparatii (Id_aparat, Data, Defect, Nume_reparator) VALUES (?, ?, ?, ?)";
    d->execute(rep, {1, QDate(2023, 11, 20), "Garnitura inlocuita", "Service intern"});
    d->execute(rep, {2, QDate(2023, 11, 20), "Alt defect", "Service extern"});
    d->execute(rep, {1, QDateTime(QDate(2024, 2, 10), QTime(14, 30)), "Ac indicator", "Popescu Dan"});
    const QString tst = "INSERT INTO TBTestare (Numar, Id_aparat, Data, Rezultat) VALUES (?, ?, ?, ?)";
    d->execute(tst, {7, 1, QDate(2024, 3, 1), "Corespunzator"});
    d->execute(tst, {3, 1, QDate(2024, 3, 1), "Necorespunzator"});
    d->execute(tst, {2, 1, QDate(2023, 9, 4), "Corespunzator"});
    d->execute(tst, {5, 2, QDate(2023, 9, 4), "Alt aparat"});
    panou(1);
}

void CardTest::TearDown() {
    // The window is destroyed first, before the active bar is reset and the base fixture is torn
    // down.
    w.reset();
    resetActiveBar();
    RegisterDbTest::TearDown();
}

void CardTest::panou(qint64 nr) {
    QStringList names, values;
    auto d = db();
    panou::citireAparat(*d, nr, names, values);
    // The pane is rebuilt whole on each call, so fields of a previous instrument never linger.
    // Each field's name goes in its column and its value one column to the right, up to
    // CampuriMaxime fields.
    pane = QVector<QStringList>(panou::RanduriAparat, QStringList(panou::ColoaneAparat, QString()));
    for (int i = 0; i < values.size() && i < panou::CampuriMaxime; ++i) {
        pane[panou::randCamp(i)][panou::coloanaCamp(i)] = names[i];
        pane[panou::randCamp(i)][panou::coloanaCamp(i) + 1] = values[i];
    }
}

frmFisa& CardTest::fisa() {
    w.reset();
    w = std::make_unique<frmFisa>();
    w->Form_Load();
    return *w;
}

QStringList CardTest::randuri(const FlexGrid& g) {
    QStringList out;
    for (int r = 0; r < g.Rows(); ++r) {
        QStringList rand;
        for (int c = 0; c < g.Cols(); ++c) rand << g.TextMatrix(r, c);
        out << rand.join(QStringLiteral("|"));
    }
    return out;
}

int CardTest::numar(const QString& sql, const QVariantList& params) {
    auto d = db();
    return d->scalar(sql, params).toInt();
}
