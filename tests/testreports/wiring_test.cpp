// The command bar reaches both document windows through the program's
// wiring: the new-document tools, the field lists, the value tools and the
// number lists.
#include <QLineEdit>

#include "bmfixture.h"
#include "register/tabelehooks.h"
#include "shell/bars.h"
#include "shell/dispatcher.h"
#include "shell/documentservices.h"
#include "shell/globals.h"
#include "shell/startup.h"
#include "testreports/frmbm.h"
#include "testreports/frmbm2.h"
#include "wiring.h"

namespace {
// Sets a tool's text and raises the bar's combo change as if the user had chosen it; a failed
// ASSERT here ends only this helper.
void alege(const char* id, const QString& text) {
    cb::Tool* t = activeBar().tool(QString::fromLatin1(id));
    ASSERT_NE(t, nullptr) << id;
    t->setText(text);
    Bara::ComboChange(t);
}
}  // namespace

TEST_F(BmTest, TheCommandBarOpensBothDocuments) {
    // The hooks are copied before wiring so they can be put back at the end.
    const StartupHooks hooks = startupHooks();
    const DocumentServices services = documentServices();
    const TabeleHooks tabele = tabeleHooks();
    wireTarvex();
    linieRaport(5, "S1", "C1", "M1");
    linieRaport(7, "S2", "C1", "M1");
    linieBuletin(3, "Masa");

    // Command 1000 opens a new report numbered 8, one past the highest stored number, 7.
    Bara::Comanda(1000);
    ASSERT_NE(frmBM::current(), nullptr);
    EXPECT_TRUE(frmBM::current()->isLoaded());
    EXPECT_EQ(frmBM::current()->txtNrBM->text(), "8");
    frmBM::current()->Iesire();

    // Field list 1001, then value tool 1003, then number list 1002, the order the bar offers them.
    alege("1001", "Metoda");
    EXPECT_FALSE(frmBM::current()->isLoaded());
    alege("1003", "M1");
    EXPECT_TRUE(frmBM::current()->isLoaded());
    EXPECT_EQ(frmBM::current()->txtNrBM->text(), "5");
    alege("1002", "7");
    EXPECT_EQ(frmBM::current()->txtNrBM->text(), "7");
    frmBM::current()->Iesire();

    // Command 1004 opens the second document, proposing 4 after stored number 3.
    Bara::Comanda(1004);
    ASSERT_NE(frmBM2::current(), nullptr);
    EXPECT_EQ(frmBM2::current()->txtNrBM->text(), "4");
    frmBM2::current()->cmdIesire_Click();
    alege("1005", "Caracteristici");
    alege("1007", "Masa");
    EXPECT_TRUE(frmBM2::current()->isLoaded());
    EXPECT_EQ(frmBM2::current()->txtNrBM->text(), "3");
    frmBM2::current()->cmdIesire_Click();

    // Both windows are deleted before the hooks are restored.
    delete frmBM::current();
    delete frmBM2::current();
    startupHooks() = hooks;
    documentServices() = services;
    tabeleHooks() = tabele;
}
