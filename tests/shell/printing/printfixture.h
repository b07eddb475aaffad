#pragma once
// A program folder with a recording printer as the only printer (plus the
// PDF printer), the print state reset and the printing dialogs scripted: a
// printing dialog the test did not answer fails it.
#include <QStringList>

#include "fixtures.h"
#include "platform/printer/printer.h"
#include "platform/printer/printerdevices.h"
#include "shell/globals.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printstate.h"

class PrintingTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        recorder = std::make_shared<RecordingPrinter>(QStringLiteral("Recorder"));
        pdf = std::make_shared<PdfPrinterDevice>();
        Printers::install({recorder, pdf}, 0);
        resetPrintState();
        NumeUnitate.clear();
        PrintDialogs::clearScript();
        PrintDialogs::setScripted(true);
    }
    void TearDown() override {
        EXPECT_TRUE(PrintDialogs::unexpected().isEmpty())
            << "printing dialogs with no answer: " << PrintDialogs::unexpected().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(PrintDialogs::pending(), 0u) << "printing dialog answers never used";
        PrintDialogs::clearScript();
        Printers::reset();
        resetPrintState();
        NumeUnitate.clear();
        ProgramFolderTest::TearDown();
    }

    std::shared_ptr<RecordingPrinter> recorder;
    std::shared_ptr<PdfPrinterDevice> pdf;
};
