/*
 * Prepares a register window over a copy of the shipped database. SetUp resets the globals, builds
 * the table dictionaries and installs two hooks that count how often the window asks for the
 * editor and how often it leaves filter mode. It then copies the database and adds types,
 * departments and instruments; aparat inserts each instrument on a fresh connection. Tests call
 * fereastra to create the window after SetUp. coloana reads its grid and clickAntet clicks a
 * header, and both need that window. TearDown destroys the window and clears the hooks before the
 * base fixture tears down.
 */
#include "registerfixture.h"

#include <QHeaderView>
#include <QTest>

#include "platform/grid/flexgrid.h"
#include "shell/globals.h"
#include "shell/module1.h"

// The globals are reset before the tables are initialised and before the hooks capture this, so no
// state from an earlier test leaks in.
void RegisterWindowTest::SetUp() {
    ProgramFolderTest::SetUp();
    resetGlobals();
    OrderBy = QStringLiteral(" order by [");
    Module1::InitializareTabele();
    tabeleHooks() = TabeleHooks{};
    // Records the count and the ModOperare in force when the editor is requested.
    tabeleHooks().deschideEditor = [this](QWidget*) {
        ++editorDeschis;
        modEditor = ModOperare;
    };
    // Zeroes both filter flags, as leaving filter mode would.
    tabeleHooks().iesireModFiltru = [this] {
        ++iesiriFiltru;
        FiltruDataActiv = 0;
        FiltruGrupActiv = 0;
    };
    // The database must be copied before db() opens it for the extra rows.
    copyShippedDatabase();
    auto d = db();
    // Types: a second "Manometru" with another list position, and a thermometer.
    d->execute("INSERT INTO TTipuri (Denumire, Poz_Lista) VALUES ('Manometru', '2.1.2')");   // 2
    d->execute("INSERT INTO TTipuri (Denumire, Poz_Lista) VALUES ('Termometru', '3.1')");    // 3
    // Departments: one with an apostrophe, one whose key needs more than 16 bits.
    d->execute("INSERT INTO TDepartamente (Departament, Denumire) VALUES (2, 'Calitate')");
    d->execute("INSERT INTO TDepartamente (Departament, Denumire) VALUES (3, ?)", {QStringLiteral("Atelier O'Brien")});
    // Key 70000 does not fit in 16 bits.
    d->execute("INSERT INTO TDepartamente (Departament, Denumire) VALUES (70000, 'Depozit')");
    // The shipped instrument 1: Manometru#2.1.1, Productie, 2024-01-15 / 2025-01-15.
    aparat(2, "M-0002", 2, QDate(2024, 2, 1), QDate(2024, 3, 20), "MB-200");           // 2
    aparat(3, "T-0001", 3, QDate(2023, 3, 15), QDate(2024, 3, 15));                      // 3, Model Null
    aparat(1, "M-0003", 70000, QDate(2023, 12, 1), QDate(2024, 4, 30), "MB-100");      // 4
    aparat(3, "T-0002", 2, QDate(), QDate(), "TX");                                      // 5, no dates
    // The explicit Nr_crt 100000 goes through the insert path that names the key.
    aparat(2, "M-0004", 3, QDate(2024, 3, 15), QDate(2025, 3, 15), "MB-300", 100000);  // 100000
}

void RegisterWindowTest::TearDown() {
    // The window is destroyed before the hooks are cleared, because the hooks' lambdas capture
    // this fixture.
    window.reset();
    tabeleHooks() = TabeleHooks{};
    ProgramFolderTest::TearDown();
}

std::unique_ptr<dao::Database> RegisterWindowTest::db() { return dao::Database::open(file("tarv7.mdb")); }

qint64 RegisterWindowTest::aparat(qint64 tip, const QString& serie, qint64 dep, const QDate& ultima,
                                  const QDate& urmatoarea, const QVariant& model, qint64 nrCrt) {
    auto d = db();
    // An invalid date is stored as Null, and the same applies to the next date.
    const QVariant u = ultima.isValid() ? QVariant(ultima) : QVariant();
    const QVariant n = urmatoarea.isValid() ? QVariant(urmatoarea) : QVariant();
    // With nrCrt above 0 the key is inserted and returned as given. Otherwise the database assigns
    // the key and lastInsertId reports it.
    if (nrCrt > 0) {
        d->execute("INSERT INTO TAparate (Nr_crt, Tip_aparat, Cod_intern, Departament, Incadrare_aparat, Utilizator, "
                   "Interval_verificare_etalonare, Ultima_verificare, Urmatoarea_verificare, Stare_aparat, Model, "
                   "Verificat_extern, Aparat_etalon) VALUES (?, ?, ?, ?, 1, 1, 1, ?, ?, 1, ?, 1, 2)",
                   {nrCrt, tip, serie, dep, u, n, model});
        return nrCrt;
    }
    d->execute("INSERT INTO TAparate (Tip_aparat, Cod_intern, Departament, Incadrare_aparat, Utilizator, "
               "Interval_verificare_etalonare, Ultima_verificare, Urmatoarea_verificare, Stare_aparat, Model, "
               "Verificat_extern, Aparat_etalon) VALUES (?, ?, ?, 1, 1, 1, ?, ?, 1, ?, 1, 2)",
               {tip, serie, dep, u, n, model});
    return d->lastInsertId();
}

frmTabele& RegisterWindowTest::fereastra(bool afisare) {
    // Any earlier window is replaced. Show displays it, while Load only loads it.
    window = std::make_unique<frmTabele>();
    if (afisare) window->Show();
    else window->Load();
    return *window;
}

QStringList RegisterWindowTest::coloana(int c) const {
    QStringList out;
    // The loop starts at row 1, skipping the grid's header row 0.
    for (int r = 1; r < window->Tabel().Rows(); ++r) out << window->Tabel().TextMatrix(r, c);
    return out;
}

void RegisterWindowTest::clickAntet(int c) {
    QHeaderView* header = window->Tabel().horizontalHeader();
    // The column is scrolled into view first, so its viewport position is on screen. The click
    // lands at the middle of the section, half the header's height down.
    window->Tabel().scrollTo(window->Tabel().model()->index(0, c), QAbstractItemView::EnsureVisible);
    const int x = header->sectionViewportPosition(c) + header->sectionSize(c) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}
