/*
 * Gives each editor test a fresh copy of the shipped database, a FakeRegister that lives for the
 * test, and helpers that run SQL on that copy. SetUp resets the globals before it copies the
 * database and builds the register. TearDown destroys the register first, then resets the globals,
 * then runs the base teardown. editor() needs the register from SetUp: it selects a record in the
 * register and sets the global mode before the editor is built and loaded. Each query helper opens
 * a connection of its own and releases it when the call returns.
 */
#pragma once
// The editor's tests: a copy of the shipped database, a stand-in register on
// it, and helpers that add rows through the database layer.
#include <QVariant>

#include <memory>
#include <optional>

#include "fakeregister.h"
#include "fixtures.h"
#include "platform/dao/dao.h"
#include "register/frmedit.h"
#include "shell/globals.h"

class EditorTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        resetGlobals();
        copyShippedDatabase();
        reg = std::make_unique<FakeRegister>();
    }
    void TearDown() override {
        reg.reset();
        resetGlobals();
        ProgramFolderTest::TearDown();
    }

    // Opens a new connection to the test's tarv7.mdb on every call; the returned pointer owns it,
    // so it closes when the caller drops the pointer.
    std::unique_ptr<dao::Database> db() { return dao::Database::open(file(QStringLiteral("tarv7.mdb"))); }
    QVariant scalar(const QString& sql, const QVariantList& p = {}) { return db()->scalar(sql, p); }
    // toInt turns a null or non-numeric result into 0, so a query that finds no row counts as 0.
    int count(const QString& sql, const QVariantList& p = {}) { return scalar(sql, p).toInt(); }
    qint64 insert(const QString& sql, const QVariantList& p = {}) {
        // Keeps one connection for both the statement and lastInsertId, because the new key is
        // read from the connection that ran the insert.
        auto d = db();
        d->execute(sql, p);
        return d->lastInsertId();
    }
    // A copy of the starter instrument (key 1) with another series; its key.
    qint64 copieAparat(const QString& serie) {
        auto d = db();
        // INSERT ... SELECT copies every listed column of the row with Nr_crt = 1 and binds serie
        // only in place of Cod_intern; Nr_crt is not in the list, so the database gives the copy a
        // new key.
        d->execute(QStringLiteral(
                       "INSERT INTO TAparate (Tip_aparat, Cod_intern, An_fabricatie, Domeniu, Clasa_precizie, "
                       "Incadrare_aparat, Departament, Utilizator, Interval_verificare_etalonare, Ultima_verificare, "
                       "Urmatoarea_verificare, Rezultat_verificare, Certificat_nr, Motiv_verificare_etalonare, "
                       "Metoda_verificare_etalonare, Norma_verificare_etalonare, Valoare_verificare, Verificat_extern, "
                       "Aparat_etalon, Etalon_folosit, Verificator, Reparator, Stare_aparat, Firme_constructoare, "
                       "Ultima_reparatie, Defect_reparatie, Data_inregistrarii, Client, Model, "
                       "Interval_verificare_etalonare_LO, Observatii) "
                       "SELECT Tip_aparat, ?, An_fabricatie, Domeniu, Clasa_precizie, Incadrare_aparat, Departament, "
                       "Utilizator, Interval_verificare_etalonare, Ultima_verificare, Urmatoarea_verificare, "
                       "Rezultat_verificare, Certificat_nr, Motiv_verificare_etalonare, Metoda_verificare_etalonare, "
                       "Norma_verificare_etalonare, Valoare_verificare, Verificat_extern, Aparat_etalon, Etalon_folosit, "
                       "Verificator, Reparator, Stare_aparat, Firme_constructoare, Ultima_reparatie, Defect_reparatie, "
                       "Data_inregistrarii, Client, Model, Interval_verificare_etalonare_LO, Observatii "
                       "FROM TAparate WHERE Nr_crt = 1"),
                   {serie});
        return d->lastInsertId();
    }

    // Opens the register `nume` on row `rand` and an editor in `mod` on it.
    std::unique_ptr<frmEdit> editor(const QString& nume, int mod, int rand = 1) {
        // Loads the register and its pane and selects row rand before the editor exists, so the
        // editor starts from that selection.
        reg->SelectBD(nume, rand);
        // The global mode is int16_t, so mod is narrowed; 0, 1 and 2 are the values the window
        // tests use.
        ModOperare = static_cast<int16_t>(mod);
        auto e = std::make_unique<frmEdit>();
        e->FormLoad();
        return e;
    }

    // Chooses the list item with this text in control k.
    static void alege(QComboBox* c, const QString& text);

    // Owned by the fixture; while it lives, its callbacks are installed in registerLink().
    std::unique_ptr<FakeRegister> reg;
};

#include <QComboBox>
inline void EditorTest::alege(QComboBox* c, const QString& text) {
    // Only an exact text match counts; findText returns -1 when nothing matches.
    const int i = c->findText(text, Qt::MatchExactly);
    // A failed ASSERT returns from alege at once, so setCurrentIndex is never called with -1.
    ASSERT_GE(i, 0) << "no item " << text.toStdString();
    c->setCurrentIndex(i);
}
