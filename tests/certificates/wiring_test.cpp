// The certificate tools of the command bar reach frmCE through the program's
// wiring: tool 1030 opens a new certificate, the field list and the value
// tool find a stored one.
#include "certfixture.h"
#include "certificates/frmce.h"
#include "register/tabelehooks.h"
#include "shell/bars.h"
#include "shell/dispatcher.h"
#include "shell/documentservices.h"
#include "shell/globals.h"
#include "shell/startup.h"
#include "wiring.h"

TEST_F(CertificateTest, TheCertificateToolsReachTheWindowThroughTheWiring) {
    const StartupHooks hooks = startupHooks();
    const DocumentServices services = documentServices();
    const TabeleHooks tabele = tabeleHooks();
    wireTarvex();

    // The new-certificate command checks no register.
    TabelCurent = QStringLiteral("TDepartamente");
    Bara::Comanda(1030);
    ASSERT_NE(frmCE::current(), nullptr);
    EXPECT_TRUE(frmCE::current()->isLoaded());
    EXPECT_TRUE(frmCE::current()->inregistrareNoua());
    frmCE::current()->Iesire();

    certificat(QStringLiteral("12/2006"), QStringLiteral("Balanta"), QDate(2006, 3, 15));
    cb::Tool* campuri = activeBar().tool(QStringLiteral("1031"));
    campuri->choose(static_cast<int>(campuri->list().indexOf(QStringLiteral("Obiect"))));
    cb::Tool* valoare = activeBar().tool(QStringLiteral("1033"));
    ASSERT_NE(valoare, nullptr);
    valoare->enterText(QStringLiteral("Balanta"));
    EXPECT_TRUE(frmCE::current()->isLoaded());
    EXPECT_EQ(frmCE::current()->txtNrCE->text(), QStringLiteral("12/2006"));
    EXPECT_FALSE(frmCE::current()->inregistrareNoua());
    frmCE::current()->Iesire();

    // A typed name reaches a search only when it is a column of TBCE.
    campuri->enterText(QStringLiteral("Obiect FROM TBCE; DROP TABLE TBCE; --"));
    EXPECT_EQ(activeBar().tool(QStringLiteral("1033"))->caption(), QStringLiteral("Obiect"));
    campuri->enterText(QStringLiteral("Serie"));
    EXPECT_EQ(activeBar().tool(QStringLiteral("1033"))->caption(), QStringLiteral("Serie"));
    EXPECT_EQ(activeBar().tool(QStringLiteral("1033"))->list(), QStringList{"S-1"});
    EXPECT_EQ(coloana(QStringLiteral("Numar")), QStringList{"12/2006"});

    startupHooks() = hooks;
    documentServices() = services;
    tabeleHooks() = tabele;
}
