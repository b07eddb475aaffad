// Every window a user works in, as the program shows it on the common
// laptop screens (1024 x 768 and 1366 x 768: the main window maximised over
// the whole screen, no title bar and no task bar, its command bar shown),
// holding the longest texts the database keeps, in Romanian letters: every
// box, caption and list lies inside what the screen shows, with no scrolling,
// and shows its whole text or scrolls to it; the grids take the room they
// have. TARVEX_SCREENSHOTS=<folder> keeps a picture of each.
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QStringEncoder>
#include <QTimer>

#include <functional>

#include "appfixtures.h"
#include "bulletins/frmbvm.h"
#include "card/frmfisa.h"
#include "certificates/frmce.h"
#include "platform/grid/flexgrid.h"
#include "platform/ui/dialogs.h"
#include "register/frmedit.h"
#include "register/frmtabele.h"
#include "register/tabelehooks.h"
#include "shell/bars.h"
#include "shell/dispatcher.h"
#include "shell/documentservices.h"
#include "shell/frmmain.h"
#include "shell/globals.h"
#include "shell/startup.h"
#include "testreports/frmbm.h"
#include "testreports/frmbm2.h"
#include "platform/commandbar/activebar.h"
#include "wiring.h"
#include "windowgeometry.h"

namespace {

// A text of `n` characters in Romanian words, capitals and both forms of
// the letters with a comma or a cedilla below; `n` counts characters.
QString romana(int n) {
    static const QString cuvinte = QStringLiteral(
        "ÎNCERCĂRI Șubler Ţeavă măsurători în atelierul Țăndărei, șuruburi ştanţate și Âmbuș d'Ardeal; ");
    QString t;
    while (t.size() < n) t += cuvinte;
    return t.left(n).trimmed().leftJustified(n, QLatin1Char('W'));
}

// Puts a text of `n` characters in a box as a user types it and comes back to its start.
void scrie(QLineEdit* e, int n) {
    e->setText(romana(n));
    e->home(false);
}

class Ecrane : public RegisterDbTest {
protected:
    void SetUp() override {
        RegisterDbTest::SetUp();
        hooks_ = startupHooks();
        servicii_ = documentServices();
        tabele_ = tabeleHooks();
        QFile::remove(file(QStringLiteral("tarvex.tb2")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARVEX_SOURCE_DIR "/app/shell/tarvex.tb2"), file(QStringLiteral("tarvex.tb2"))));
        writeFile(QStringLiteral("cale_salvare.cfg"), "0\r\n\"/srv/copii\"\r\n");
        writeFile(QStringLiteral("setari.cfg"), QByteArray::fromHex("ffffffffffffffffffff00000000ffff0000"));
        QStringEncoder cp1250("windows-1250");
        writeFile(QStringLiteral("unitate.cfg"),
                  "\"" + QByteArray(cp1250(QStringLiteral("Societatea Naţională de Încercări şi Măsurători Ţara Bârsei SA"))) + "\"\r\n");
        textLung();
        wireTarvex();
        startupHooks().showSplashAndSummary = [] {};
    }
    void TearDown() override {
        startupHooks() = hooks_;
        documentServices() = servicii_;
        tabeleHooks() = tabele_;
        resetActiveBar();
        RegisterDbTest::TearDown();
    }

    // The starter instrument and every register it points to hold texts of
    // their declared sizes; it has a history and stored documents of long texts.
    void textLung() {
        auto d = db();
        for (const char* t : {"TIncadrari", "TDepartamente", "TUtilizatori", "[TInterval verificare]", "TRezultate",
                              "[TMotiv verificare]", "[TMetoda verificare]", "[TNorma verificare]", "TVerificatori",
                              "TReparatori", "[TStare aparat]", "[TFirme constructoare]", "TClienti"})
            d->execute(QStringLiteral("UPDATE %1 SET Denumire = ?").arg(QString::fromLatin1(t)), {romana(50)});
        d->execute("UPDATE TTipuri SET Denumire = ?, Poz_Lista = ?", {romana(50), QStringLiteral("2.1.1.") + romana(44)});
        d->execute("INSERT INTO TDepartamente (Denumire) VALUES (?)", {QStringLiteral("Ţ") + romana(49)});
        d->execute("UPDATE TIncadrari SET Autorizatie = ?", {romana(50)});
        d->execute("UPDATE TAparate SET Cod_intern = ?, Domeniu = ?, Clasa_precizie = ?, Certificat_nr = ?, "
                   "Etalon_folosit = ?, Defect_reparatie = ?, Model = ?, Interval_verificare_etalonare_LO = ?, "
                   "Observatii = ?, Valoare_verificare = 1234567.5",
                   {romana(50), romana(50), romana(50), romana(50), romana(50), romana(50), romana(50), romana(50),
                    romana(255)});
        const QString ce = "INSERT INTO TBCE (Numar, Data, Serie, Poz_Lista, Rezultat_verificare, Verificator) "
                           "SELECT ?, '2024-01-15', Cod_intern, ?, ?, ? FROM TAparate WHERE Nr_crt = 1";
        for (int i = 0; i < 6; ++i)
            d->execute(ce, {romana(50), QStringLiteral("2.1.1.") + romana(44), romana(50), romana(50)});
        for (int i = 0; i < 6; ++i)
            d->execute("INSERT INTO TBReparatii (Id_aparat, Data, Defect, Nume_reparator) VALUES (1, '2023-11-20', ?, ?)",
                       {romana(255), romana(50)});
        // A stored bulletin of five lines, every text at its declared size.
        for (int i = 0; i < 5; ++i) {
            QVariantList v;
            for (int k = 0; k < 20; ++k) v << romana(50);
            d->execute("INSERT INTO TBVM (Numar, Laborator, Autorizatie, Data, Departament, Utilizator, Client, Buc, "
                       "denumire, cod_intern, Interval, Clasa_precizie, Producator, NML, Etalon, Rezultat, Valabilitate, "
                       "Cost, Sef, loc_verif, Verificator, Reprezentant, data_predare, Poz_Lista) VALUES (?, ?, ?, "
                       "'2026-01-12', ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1234567, ?, ?, ?, ?, '2026-01-14', ?)",
                       v);
        }
        // A stored measurement bulletin of five lines, likewise.
        for (int i = 0; i < 5; ++i)
            d->execute("INSERT INTO TBM2 (Numar, Data, Obiect_masurat, Fabricatie, Tip, Serie, Caracteristici_obiect, "
                       "Solicitant, Metoda_masurare, Etaloane_folosite, Valabilitate_etaloane, Observatii, "
                       "Caracteristici, Valori_masurate, Rezultat_verificare, Valabilitate_verificare, Sef_laborator, "
                       "Executant) VALUES (77, '2026-01-12', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       {romana(100), romana(100), romana(50), romana(50), romana(255), romana(100), romana(255),
                        romana(255), romana(100), romana(255), QStringLiteral("%1 ").arg(i) + romana(250), romana(255),
                        romana(100), romana(100), romana(50), romana(50)});
        for (int i = 0; i < 6; ++i)
            d->execute("INSERT INTO TBTestare (Numar, Id_aparat, Data, Rezultat) VALUES (?, 1, '2024-03-01', ?)",
                       {100000 + i, romana(100)});
    }

    StartupHooks hooks_;
    DocumentServices servicii_;
    TabeleHooks tabele_;
};

struct Fereastra {
    const char* nume;
    // Opens the window over the register as the user does, types the
    // longest texts into it and hands it to `vezi` while it is open.
    std::function<void(const std::function<void(QWidget*)>& vezi)> deschide;
};

// Runs `vezi` on the record editor the register window opens in `mod`.
void editor(int mod, const std::function<void(QWidget*)>& vezi) {
    bool deschis = false;
    QTimer::singleShot(0, [&] {
        auto* e = qobject_cast<frmEdit*>(QApplication::activeModalWidget());
        ASSERT_NE(e, nullptr);
        deschis = true;
        QCoreApplication::processEvents();
        vezi(e);
        e->ButtonClick(10);
    });
    frmTabele::current()->mOperatii_Click(mod);
    EXPECT_TRUE(deschis);
}

TEST_F(Ecrane, EveryBoxOfEveryWindowIsInSightAndShowsItsText) {
    const QString poze = qEnvironmentVariable("TARVEX_SCREENSHOTS");
    const Fereastra ferestre[] = {
        {"buletin",
         [](const auto& vezi) {
             Bara::Comanda(401);
             frmBVM* w = frmBVM::current();
             for (QLineEdit* e : {w->txtAutoriz, w->txtNrBVM, w->txtLoc, w->txtReprezNume, w->txtSef}) scrie(e, 50);
             vezi(w);
             w->Iesire();
         }},
        {"buletin-gasit",
         [](const auto& vezi) {
             Bara::Lista(402, QStringLiteral("Numar"), activeBar().tool(QStringLiteral("402"))->list().indexOf(QStringLiteral("Numar")));
             Bara::Lista(404, romana(50), -1, QStringLiteral("Numar"));
             frmBVM* w = frmBVM::current();
             ASSERT_TRUE(w && w->isVisible());
             EXPECT_EQ(w->TabelBVM->Rows(), 6);
             vezi(w);
             w->Iesire();
         }},
        {"raport",
         [](const auto& vezi) {
             Bara::Comanda(1000);
             frmBM* w = frmBM::current();
             // Five lines of the longest texts, the editor over the first order text.
             const int marimi[8] = {100, 50, 50, 50, 100, 100, 100, 255};
             for (int r = 1; r <= 5; ++r)
                 for (int c = 0; c < 8; ++c) w->TabelBM->setTextMatrix(r, c, romana(marimi[c]));
             w->Intrare(1, 0);
             scrie(w->txtSef, 50);
             scrie(w->txtExecutant, 50);
             vezi(w);
             w->Iesire();
         }},
        {"buletin-masurare",
         [](const auto& vezi) {
             Bara::Comanda(1004);
             frmBM2* w = frmBM2::current();
             const std::pair<QLineEdit*, int> casete[] = {
                 {w->txtObiect, 100}, {w->txtFabricatie, 100}, {w->txtTip, 50},       {w->txtSerie, 50},
                 {w->txtCaracteristici, 255}, {w->txtSolicitant, 100}, {w->txtMetoda, 255}, {w->txtEtaloane, 255},
                 {w->txtValabilitateE, 100}, {w->txtObservatii, 255}, {w->txtSef, 50}, {w->txtExecutant, 50}};
             for (const auto& [e, n] : casete) scrie(e, n);
             vezi(w);
             w->cmdIesire_Click();
         }},
        {"buletin-masurare-gasit",
         [](const auto& vezi) {
             Bara::Lista(1005, QStringLiteral("Numar"), activeBar().tool(QStringLiteral("1005"))->list().indexOf(QStringLiteral("Numar")));
             Bara::Lista(1007, QStringLiteral("77"), -1, QStringLiteral("Numar"));
             frmBM2* w = frmBM2::current();
             ASSERT_TRUE(w && w->isVisible());
             EXPECT_EQ(w->TabelBM->TextMatrix(5, 1), romana(255));
             vezi(w);
             w->cmdIesire_Click();
         }},
        {"certificat",
         [](const auto& vezi) {
             Bara::Comanda(1030);
             frmCE* w = frmCE::current();
             for (CasetaText* c : {w->txtComanda, w->txtResponsabil}) c->setText(romana(50));
             for (CasetaText* c : {w->txtConditii, w->txtEtaloane, w->txtRezultate, w->txtIncertitudine})
                 c->setText(romana(2000));
             vezi(w);
             frmCE::current()->Iesire();
         }},
        {"fisa",
         [](const auto& vezi) {
             Bara::Comanda(984);
             vezi(frmFisa::current());
             frmFisa::current()->Toolbar1_ButtonClick(2);
         }},
        {"fisa-reparatii",
         [](const auto& vezi) {
             Bara::Comanda(984);
             frmFisa::current()->opVizualizare_Click(1);
             vezi(frmFisa::current());
             frmFisa::current()->Toolbar1_ButtonClick(2);
         }},
        {"registru",
         [](const auto& vezi) {
             vezi(frmTabele::current());
             const QString nevazute = vedere::coloaneInVedere(&frmTabele::current()->TabelAparat());
             EXPECT_TRUE(nevazute.isEmpty()) << nevazute.toStdString();
             const QString taiate = vedere::celuleIntregi(&frmTabele::current()->TabelAparat());
             EXPECT_TRUE(taiate.isEmpty()) << taiate.toStdString();
         }},
        {"editor", [](const auto& vezi) { editor(1, vezi); }},
        // A department in use: the choice of the one to put in its place.
        {"editor-stergere",
         [](const auto& vezi) {
             frmTabele::current()->mTabele_Click(4);
             ASSERT_EQ(TabelCurent, QStringLiteral("TDepartamente"));
             editor(2, vezi);
             frmTabele::current()->mTabele_Click(0);
         }},
        // The system printer dialog the measurement bulletin prints through.
        {"imprimanta-buletin-masurare",
         [](const auto& vezi) {
             Bara::Comanda(1004);
             const auto scriptat = setDialogService(std::make_shared<QtDialogService>());
             bool deschis = false;
             QTimer::singleShot(0, [&] {
                 QWidget* d = QApplication::activeModalWidget();
                 ASSERT_TRUE(d);
                 deschis = true;
                 vezi(d);
                 d->close();
             });
             frmBM2::current()->Toolbar1_ButtonClick(QStringLiteral("Tiparire"));
             setDialogService(scriptat);
             EXPECT_TRUE(deschis);
             frmBM2::current()->cmdIesire_Click();
         }},
    };
    for (const QSize ecran : {QSize(1024, 768), QSize(1366, 768)}) {
        for (const Fereastra& f : ferestre) {
            const QString nume = QStringLiteral("%1-%2x%3").arg(QString::fromLatin1(f.nume)).arg(ecran.width()).arg(ecran.height());
            SCOPED_TRACE(nume.toStdString());
            frmMain m;
            m.resize(ecran);
            ASSERT_TRUE(m.Form_Load());
            m.show();
            QCoreApplication::processEvents();
            f.deschide([&](QWidget* w) {
                ASSERT_TRUE(w);
                // Maximised is the whole screen.
                m.setWindowState(m.windowState() & ~Qt::WindowMaximized);
                m.resize(ecran);
                QCoreApplication::processEvents();
                if (w->isWindow()) {
                    EXPECT_LE(w->frameGeometry().width(), ecran.width());
                    EXPECT_LE(w->frameGeometry().height(), ecran.height() - 30) << "a title bar above it";
                }
                for (const QString& p : vedere::probleme(w)) ADD_FAILURE() << p.toStdString();
                if (!poze.isEmpty())
                    (w->isWindow() ? w->grab() : m.grab()).save(QStringLiteral("%1/%2.png").arg(poze, nume));
            });
        }
    }
}

}  // namespace

