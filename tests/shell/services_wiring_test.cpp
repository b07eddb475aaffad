// The program's wiring reaches the splash, the summary, the options and the
// database services from start-up, the commands and the register's menus.
#include <QDir>
#include <QFile>
#include <QUrl>

#include "fixtures.h"
#include "shell/ajutor.h"
#include "shell/globals.h"
#include "register/tabelehooks.h"
#include "shell/documentservices.h"
#include "shell/servicedialogs.h"
#include "shell/startup.h"
#include "wiring.h"

namespace {

class ServicesWiring : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        savedHooks_ = startupHooks();
        savedServices_ = documentServices();
        savedTabele_ = tabeleHooks();
        ServiceDialogs::clearScript();
        ServiceDialogs::setScripted(true);
        wireTarvex();
    }
    void TearDown() override {
        startupHooks() = savedHooks_;
        documentServices() = savedServices_;
        tabeleHooks() = savedTabele_;
        ServiceDialogs::clearScript();
        ProgramFolderTest::TearDown();
    }
    // Every dialog is closed as it comes; the names of those shown.
    QStringList shown() {
        const QStringList s = ServiceDialogs::shown();
        ServiceDialogs::clearScript();
        return s;
    }

    StartupHooks savedHooks_;
    DocumentServices savedServices_;
    TabeleHooks savedTabele_;
};

}  // namespace

TEST_F(ServicesWiring, StartUpCommandsAndMenusOpenTheirDialogs) {
    copyShippedDatabase();
    startupHooks().showSplashAndSummary();
    EXPECT_EQ(shown(), (QStringList{"frmSplash", "frmStart"}));

    FerestreSlots& f = documentServices().ferestre;
    f.frmSplash();
    f.frmStart();
    f.frmSet();
    tabeleHooks().despre();
    EXPECT_EQ(shown(), (QStringList{"frmSplash", "frmStart", "frmSet", "frmSplash"}));

    // The database services and the register's database menu ask their dialogs.
    startupHooks().showRegister = [] {};
    documentServices().frmTabele.Unload = [] {};
    fileDialogs().cancel().cancel().cancel().cancel();
    f.BackupBD();
    f.RestaurareBD();
    tabeleHooks().backupBD();
    tabeleHooks().restaurareBD();
    f.ExportTabel();  // no register window: nothing asked
    ASSERT_TRUE(static_cast<bool>(f.ReparareBD));
    ASSERT_EQ(fileDialogs().shown().size(), 4u);
    EXPECT_EQ(fileDialogs().shown()[0].title, "Salvare baza date curenta in fisier...");
    EXPECT_EQ(fileDialogs().shown()[3].title, "Restaurare baza de date din fisier...");
}

// The help tool hands the help file to a browser; a file that is not there,
// or no browser to start, is said in a box naming the file.
TEST_F(ServicesWiring, HelpOpensTheHelpFileOrSaysWhyItCannot) {
    QDir(folder()).mkpath(QStringLiteral("help"));
    writeFile(QStringLiteral("help/tarvex.html"), "<html></html>");
    FisierHelp = file(QStringLiteral("help/tarvex.html"));
    QList<QUrl> deschise;
    bool porneste = true;
    Ajutor::setBrowser([&](const QUrl& url) {
        deschise << url;
        return porneste;
    });
    FerestreSlots& f = documentServices().ferestre;

    f.Ajutor();
    EXPECT_EQ(deschise, QList<QUrl>{QUrl::fromLocalFile(FisierHelp)});
    EXPECT_TRUE(boxes().shown().empty());

    porneste = false;
    boxes().expect(QStringLiteral("Nu a putut fi pornit un browser pentru fisierul de ajutor:\r\n") + FisierHelp +
                   QStringLiteral("\r\nDeschideti fisierul cu browserul dumneavoastra."));
    f.Ajutor();
    EXPECT_EQ(deschise.size(), 2);

    QFile::remove(FisierHelp);
    boxes().expect(QStringLiteral("Fisierul de ajutor lipseste!\r\n") + FisierHelp);
    f.Ajutor();
    EXPECT_EQ(deschise.size(), 2);  // no browser for a file that is not there
    ASSERT_EQ(boxes().shown().size(), 2u);
    for (const MsgBoxCall& c : boxes().shown()) {
        EXPECT_EQ(c.title, QStringLiteral("Atentie..."));
        EXPECT_EQ(c.icon(), vb::vbExclamation);
    }
    Ajutor::setBrowser({});
    FisierHelp.clear();
}
