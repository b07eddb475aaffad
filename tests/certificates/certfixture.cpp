/*
 * Builds a program folder for each certificate test and takes it apart afterwards. SetUp resets
 * the globals and the print state, copies the shipped database, loads the shipped command bar and
 * sets the globals the certificate window reads. It then installs a recording printer, scripts the
 * print dialogs, and points the register link at the `pane` list, which `aparatCurent` fills.
 * TearDown deletes any open certificate window, fails the test if a print dialog had no answer or
 * an answer went unused, and resets everything in reverse. Each helper opens its own database
 * connection.
 */
#include "certfixture.h"

#include <QFile>

#include "certificates/frmce.h"
#include "platform/runtime/programfolder.h"
#include "register/currentinstrument.h"
#include "register/registerlink.h"
#include "shell/bars.h"
#include "shell/globals.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printstate.h"
#include "shell/querytools.h"

void CertificateTest::SetUp() {
    ProgramFolderTest::SetUp();
    resetGlobals();
    resetPrintState();
    copyShippedDatabase();
    // If the bar fails to load, SetUp stops here and the test body does not run.
    ASSERT_NO_FATAL_FAILURE(incarcareBaraLivrata(file(QStringLiteral("tarvex.tb2"))));
    TabelCurent = QStringLiteral("Query2");
    SeparatorData = QStringLiteral(".");
    NumeUnitate = QStringLiteral("SC Metrologia SRL");
    CoduriDocumente = {QStringLiteral("QM-7.6-04-7"), QStringLiteral("QM-7.6-04-8"), QStringLiteral("QM-7.6-04-9")};

    recorder = std::make_shared<RecordingPrinter>(QStringLiteral("Recorder"));
    // The recorder is the only installed printer, at index 0, so every print in a test reaches it.
    Printers::install({recorder}, 0);
    PrintDialogs::clearScript();
    // The script is cleared before it is switched on, so no answers carry over from an earlier
    // test; TearDown checks `unexpected()` and `pending()` against this script.
    PrintDialogs::setScripted(true);

    RegisterLink& l = registerLink();
    // The link is reset to its default first, so only the two callbacks set below are in effect.
    l = RegisterLink{};
    l.paneRows = [] { return panou::RanduriAparat; };
    // Reads `pane` when called, not when set, so later calls to `aparatCurent` take effect at
    // once. Cell (r, c) sits at r * ColoaneAparat + c; cells outside the pane, or past the list's
    // end, give an empty string.
    l.paneText = [this](int r, int c) {
        return r < panou::RanduriAparat && c < panou::ColoaneAparat ? pane.value(r * panou::ColoaneAparat + c)
                                                                    : QString();
    };
    aparatCurent(1);
}

void CertificateTest::TearDown() {
    // Deleting a null pointer does nothing, so tests that never open the window pass here too.
    delete frmCE::current();
    EXPECT_TRUE(PrintDialogs::unexpected().isEmpty())
        << "printing dialogs with no answer: " << PrintDialogs::unexpected().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(PrintDialogs::pending(), 0u) << "printing dialog answers never used";
    PrintDialogs::clearScript();
    Printers::reset();
    resetPrintState();
    registerLink() = RegisterLink{};
    resetActiveBar();
    resetGlobals();
    ProgramFolderTest::TearDown();
}

std::unique_ptr<dao::Database> CertificateTest::db() {
    return dao::Database::open(ProgramFolder::file(QStringLiteral("tarv7.mdb")));
}

// The table name goes through `dao::bracket` and the value is bound, so either may contain quotes.
qint64 CertificateTest::lookup(const QString& tabel, const QString& denumire) {
    auto d = db();
    d->execute(QStringLiteral("INSERT INTO %1 (Denumire) VALUES (?)").arg(dao::bracket(tabel)), {denumire});
    return d->lastInsertId();
}

qint64 CertificateTest::aparat(qint64 tip, const QString& serie, const QString& domeniu, const QString& certificat,
                               const QDate& ultima) {
    auto d = db();
    d->execute(QStringLiteral("INSERT INTO TAparate (Tip_aparat, Cod_intern, Domeniu, Certificat_nr, Ultima_verificare, "
                              "Incadrare_aparat, Departament, Interval_verificare_etalonare, Stare_aparat) "
                              "VALUES (?, ?, ?, ?, ?, 1, 1, 1, 1)"),
               {tip, serie, domeniu, certificat, ultima.isValid() ? QVariant(ultima) : QVariant()});
    return d->lastInsertId();
}

// Each field i puts its name at (randCamp(i), coloanaCamp(i)) and its value one column to the
// right. Fields past CampuriMaxime are dropped; a name with no value gets an empty value.
void CertificateTest::aparatCurent(qint64 key) {
    QStringList nume, valori;
    auto d = db();
    panou::citireAparat(*d, key, nume, valori);
    pane.clear();
    // The list is filled to full size first so that `operator[]` below always has the index.
    for (int i = 0; i < panou::RanduriAparat * panou::ColoaneAparat; ++i) pane << QString();
    for (int i = 0; i < nume.size() && i < panou::CampuriMaxime; ++i) {
        const int r = panou::randCamp(i);
        const int c = panou::coloanaCamp(i);
        pane[r * panou::ColoaneAparat + c] = nume[i];
        pane[r * panou::ColoaneAparat + c + 1] = valori.value(i);
    }
}

qint64 CertificateTest::certificat(const QString& numar, const QString& obiect, const QDate& data,
                                   const QString& serie) {
    auto d = db();
    // Poz_Lista '9.9', one page, order 'C-1' and the verifier are fixed for every row stored this
    // way.
    d->execute(QStringLiteral("INSERT INTO TBCE (Numar, Data, Obiect, Poz_Lista, Serie, Pagini, Comanda, Verificator) "
                              "VALUES (?, ?, ?, '9.9', ?, 1, 'C-1', 'Ionescu Ion')"),
               {numar, data, obiect, serie});
    return d->lastInsertId();
}

QStringList CertificateTest::coloana(const QString& col) {
    QStringList r;
    auto d = db();
    auto rs = d->openRecordset(QStringLiteral("SELECT %1 FROM TBCE ORDER BY IdCE").arg(dao::bracket(col)));
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) r << rs->field(0).text();
    return r;
}

frmCE& CertificateTest::w() { return frmCE::instance(); }
