#pragma once
// The main window's command bar as start-up leaves it (steps 9 and 13 to 15),
// on the shipped layout and database, with every window it calls replaced by
// a recorder.
#include <QFile>

#include "fixtures.h"
#include "platform/commandbar/activebar.h"
#include "shell/bars.h"
#include "shell/dispatcher.h"
#include "shell/documentservices.h"
#include "shell/globals.h"
#include "shell/module1.h"
#include "shell/querytools.h"

class BarFixture : public ProgramFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies the shipped layout into the program folder.
    void copyShippedLayout();
    // Start-up steps 9, 13, 14 and 15.
    void startBar();

    cb::Tool* tool(const char* band, const char* name) {
        return Bara::Unealta(QString::fromLatin1(band), QString::fromLatin1(name));
    }
    bool bandVisible(const char* name) { return Bara::Banda(QString::fromLatin1(name))->visible(); }
    // "Data" and "Grup" bands, "Data" and "Grup" checked, "bRefresh" shown, as "DG dg r" letters.
    QString barState();

    QStringList log;        // the calls the windows received
    bool planner = false;   // the planner calendar is shown
    QString etalon = QStringLiteral("Nu");  // pane row 9, column 3
    // What the register answers when asked to read the pane again (false:
    // the database failed, and the register's box has said so).
    bool panouCitit = true;
};
