// The record-card command of the command bar opens the card of the current
// instrument through the program's wiring, only on the instrument register.
#include <QLabel>

#include "card/frmfisa.h"
#include "cardfixture.h"
#include "platform/grid/flexgrid.h"
#include "register/tabelehooks.h"
#include "shell/dispatcher.h"
#include "shell/documentservices.h"
#include "shell/globals.h"
#include "shell/startup.h"
#include "wiring.h"

TEST_F(CardTest, TheRecordCardCommandOpensTheCardOfTheCurrentInstrument) {
    const StartupHooks hooks = startupHooks();
    const DocumentServices services = documentServices();
    const TabeleHooks tabele = tabeleHooks();
    wireTarvex();

    TabelCurent = "TDepartamente";
    boxes().expect(Bara::M5);
    Bara::Comanda(984);
    EXPECT_EQ(boxes().shown().back().title, "Eroare operare...");
    EXPECT_EQ(frmFisa::current(), nullptr);

    TabelCurent = "Query2";
    Bara::Comanda(984);
    frmFisa* f = frmFisa::current();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isLoaded());
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->Label2(0)->text(), "Manometru");
    EXPECT_EQ(f->TabFis(0).Rows(), 4);
    // Opened again while it is open: the same window, not read again.
    panou(3);
    Bara::Comanda(984);
    EXPECT_EQ(frmFisa::current(), f);
    EXPECT_EQ(f->Label2(1)->text(), "M-0001 / 2020");
    // Closed and opened again: the instrument current now.
    f->Toolbar1_ButtonClick(2);
    db()->execute("INSERT INTO TBCE (Numar, Data, Serie, Poz_Lista) VALUES ('7/2024', '2024-03-01', ?, '2.1.1')",
                  {QStringLiteral("O'Brien-1")});
    Bara::Comanda(984);
    EXPECT_EQ(f->Label2(1)->text(), "O'Brien-1 / 2020");
    EXPECT_EQ(f->TabFis(0).Rows(), 2);  // "O'Brien-1" of type "2.1.1": the quote reaches no SQL
    f->Toolbar1_ButtonClick(2);
    delete f;

    startupHooks() = hooks;
    documentServices() = services;
    tabeleHooks() = tabele;
}
