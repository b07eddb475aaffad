#include "bmfixture.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTimer>

#include "shell/bars.h"
#include "shell/frmsearch.h"
#include "shell/globals.h"
#include "shell/module1.h"
#include "shell/querytools.h"
#include "collationwatch.h"

void BmTest::SetUp() {
    ProgramFolderTest::SetUp();
    resetGlobals();
    Module1::InitializareTabele();
    copyShippedDatabase();
    // ASSERT_NO_FATAL_FAILURE ends SetUp here if loading the bar failed, so the later steps never
    // run on a half-built program.
    ASSERT_NO_FATAL_FAILURE(incarcareBaraLivrata(file(QStringLiteral("tarvex.tb2"))));
    NumeUnitate = QStringLiteral("SC Metrolab SA");
    db()->execute("INSERT INTO TAparate (Nr_crt, Tip_aparat, Cod_intern, Domeniu, Incadrare_aparat, Departament, "
                  "Utilizator, Interval_verificare_etalonare, Etalon_folosit, Stare_aparat) VALUES (2, 1, 'M-0002', "
                  "'0-25 bar', 1, 1, 1, 1, 'Etalon E2', 1)");
    reg = std::make_unique<FakeRegister>();
    reg->SelectBD(QStringLiteral("&Aparate"), 1);
}

void BmTest::TearDown() {
    reg.reset();
    resetActiveBar();
    resetGlobals();
    ProgramFolderTest::TearDown();
}

std::unique_ptr<dao::Database> BmTest::db() { return dao::Database::open(file("tarv7.mdb")); }

int BmTest::randuri(const QString& tabel, const QString& where) {
    // The test's own counts, on the ASCII texts it wrote: SQLite's NOCASE
    // and the program's order give one answer.
    collationwatch::NocaseOnPurpose numaiAscii;
    // table and where are joined into the SQL text as given, so where is a SQL condition such as
    // "Numar = 5 AND Data = '2024-03-01'".
    return db()->scalar("SELECT COUNT(*) FROM " + tabel + (where.isEmpty() ? QString() : " WHERE " + where)).toInt();
}

void BmTest::cautare(const QString& serie) {
    // The timer fires only when control returns to an event loop, which the modal search window's
    // own loop provides, so cautare must be called just before the call that opens the window; an
    // ASSERT inside the lambda ends only the lambda.
    QTimer::singleShot(0, [serie] {
        auto* s = qobject_cast<frmSearch*>(QApplication::activeModalWidget());
        ASSERT_NE(s, nullptr);
        if (!serie.isEmpty()) {
            s->txtSerie()->setText(serie);
            s->ButtonClick(1);
        }
        if (s->isVisible()) s->ButtonClick(2);
    });
}

qint64 BmTest::linieRaport(qint64 numar, const QString& serie, const QString& comanda, const QString& metoda,
                           const QString& data) {
    auto d = db();
    d->execute("INSERT INTO TBTestare (Numar, Id_aparat, Data, Comanda, Aparat, Serie, Domeniu, Metoda, Rezultat, "
               "Etalon, Observatii) VALUES (?, 1, ?, ?, 'Manometru', ?, '0-10 bar', ?, 'Admis', 'E1', 'obs')",
               {numar, data, comanda, serie, metoda});
    return d->lastInsertId();
}

qint64 BmTest::linieBuletin(qint64 numar, const QString& caracteristici, const QString& obiect, const QString& data) {
    auto d = db();
    d->execute("INSERT INTO TBM2 (Numar, Data, Obiect_masurat, Fabricatie, Tip, Serie, Caracteristici_obiect, "
               "Solicitant, Metoda_masurare, Etaloane_folosite, Valabilitate_etaloane, Observatii, Caracteristici, "
               "Valori_masurate, Rezultat_verificare, Valabilitate_verificare, Sef_laborator, Executant) VALUES (?, ?, "
               "?, 'Fab', 'T1', 'S1', 'Car', 'Sol', 'Met', 'Et', 'Val E', '', ?, 'v', 'Rez', 'Val V', 'Sef', 'Exec')",
               {numar, data, obiect, caracteristici});
    return d->lastInsertId();
}
