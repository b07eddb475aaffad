// The table printout of a register of 28 000 instruments in six columns
// (500 full portrait pages): laying it out, drawing every page onto the
// recording printer, and the same document written as PDF.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include "platform/printer/printer.h"
#include "platform/printer/printerdevices.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/dialogs.h"
#include "shell/printing/pageformat.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/tableprint.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    ProgramFolder::setPath(dir.path());
    auto recorder = std::make_shared<RecordingPrinter>();
    auto pdf = std::make_shared<PdfPrinterDevice>();
    Printers::install({recorder, pdf}, 0);
    auto scripted = std::make_shared<ScriptedDialogs>();
    setDialogService(scripted);
    PrintDialogs::setScripted(true);

    constexpr int records = 500 * 56;
    const TabelText table{records + 1, 6, [](int r, int c) {
                              if (r == 0) return QStringLiteral("Coloana %1").arg(c);
                              switch (c) {
                              case 0: return QString::number(r);
                              case 1: return r % 3 ? QStringLiteral("Balanta tehnica") : QStringLiteral("Manometru");
                              case 2: return QStringLiteral("A-%1").arg(r * 7);
                              case 3: return QStringLiteral("Productie");
                              case 4: return QStringLiteral("Ionescu Vasile");
                              default: return QStringLiteral("15.03.2025");
                              }
                          }};

    Printer().setFont(FontSpec{QStringLiteral("Courier New"), 10});
    QElapsedTimer t;
    t.start();
    const PlanTabel plan = AsezareTabel(table, 0, 170, 4);
    const double layoutMs = t.nsecsElapsed() / 1e6;

    PrintAnswers::keepFormat();
    PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
    PrintAnswers::allPages();
    t.restart();
    Module2::TiparireTabel(table);
    const double recordMs = t.nsecsElapsed() / 1e6;

    PrintAnswers::keepFormat();
    PrintAnswers::choosePrinter(QStringLiteral("PDF"));
    PrintAnswers::allPages();
    scripted->answer(dir.filePath(QStringLiteral("bench.pdf")));
    t.restart();
    Module2::TiparireTabel(table);
    const double pdfMs = t.nsecsElapsed() / 1e6;

    std::printf("table printout, %d records x 6 columns, %zu pages\n", records, plan.pagini.size());
    std::printf("  layout (measure every cell):        %8.1f ms\n", layoutMs);
    std::printf("  whole printout to the recorder:     %8.1f ms (%zu pages recorded)\n", recordMs,
                recorder->documents().empty() ? 0 : recorder->last().pages.size());
    std::printf("  whole printout to PDF:              %8.1f ms\n", pdfMs);
    Printers::reset();
    return 0;
}
