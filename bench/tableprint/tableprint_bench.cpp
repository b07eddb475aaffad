// The table printout of a register of 28 000 instruments in six columns
// (500 full portrait pages): laying it out, drawing every page onto the
// recording printer, and the same document written as PDF. Then a register
// window's grid of 100 000 instruments in the register's 17 columns, whose
// printout is refused (too many pages, or too wide with every text at its
// declared size) in each layout: the time from the printer's choice to the
// refusal, and the peak memory.
//
// With "--pdf FOLDER" it prints instead a small register in each of the
// three layouts to FOLDER/tabel-<layout>.pdf, going through the page-format
// dialog as a user would (a format of its own typed in and saved), so that
// the pages can be looked at.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../support/fullsize.h"
#include "platform/grid/flexgrid.h"
#include "platform/printer/printer.h"
#include "platform/printer/printerdevices.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/msgbox.h"
#include "shell/globals.h"
#include "shell/printing/pageformat.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printstate.h"
#include "shell/printing/tableprint.h"

namespace {

// A register as the instrument register shows it, with Romanian letters.
TabelText sampleRegister(int records, int cols) {
    static const QStringList titles = {QStringLiteral("Nr"),        QStringLiteral("Aparat"),
                                       QStringLiteral("Serie"),     QStringLiteral("An"),
                                       QStringLiteral("Poz. listă"), QStringLiteral("Domeniu"),
                                       QStringLiteral("Clasa"),     QStringLiteral("Încadrare"),
                                       QStringLiteral("Departament"), QStringLiteral("Utilizator"),
                                       QStringLiteral("Interval"),  QStringLiteral("Ultima verificare"),
                                       QStringLiteral("Următoarea verificare")};
    static const QStringList names = {QStringLiteral("Balanţă tehnică"), QStringLiteral("Şubler de exterior"),
                                      QStringLiteral("Manometru cu tub Bourdon"), QStringLiteral("Termometru"),
                                      QStringLiteral("Micrometru ÎŞŢĂÂ")};
    // The table has records + 1 rows, with row 0 as the header. Column 13 and above would get the
    // title "Câmp 13" and so on from titles.value, and the date of the default case. The largest
    // sample uses exactly 13 columns, so every title in the list is used.
    return TabelText{records + 1, cols, [](int r, int c) {
                         if (r == 0) return titles.value(c, QStringLiteral("Câmp %1").arg(c));
                         switch (c) {
                         case 0: return QString::number(r);
                         // Instrument names repeat every five rows: row 7 gets names[2],
                         // "Manometru cu tub Bourdon".
                         case 1: return names[r % names.size()];
                         case 2: return QStringLiteral("S-%1").arg(r * 37 % 10007);
                         case 3: return QString::number(1990 + r % 30);
                         case 4: return QString::number(r % 200);
                         // The range runs from 10 to 70 bar: for r = 8, 8 % 7 = 1, which gives "0
                         // ... 20 bar".
                         case 5: return QStringLiteral("0 ... %1 bar").arg(r % 7 * 10 + 10);
                         case 6: return QStringLiteral("0,5");
                         case 7: return r % 2 ? QStringLiteral("Verificare") : QStringLiteral("Etalonare");
                         case 8: return QStringLiteral("Producţie %1").arg(r % 4);
                         case 9: return QStringLiteral("Ionescu Ştefan");
                         case 10: return QStringLiteral("12 luni");
                         case 11: return QStringLiteral("15.03.2024");
                         default: return QStringLiteral("15.03.2025");
                         }
                     }};
}

// frmAntet as a user works it: format `k` clicked, the boxes typed in, the
// layout chosen, "Salvare", "Iesire".
void typeFormat(int k, int layout) {
    // The handler is used for the next dialog shown. Any dialog other than the page-format one is
    // only noted, and printSamples reports it after the printout.
    PrintDialogs::script([k, layout](QDialog& dialog) {
        auto* page = qobject_cast<FrmAntetDialog*>(&dialog);
        if (!page) {
            PrintDialogs::noteUnexpected(dialog.windowTitle());
            return;
        }
        FrmAntetDialog& d = *page;
        // List1 rows count from zero while formats count from one, so format 2 selects row 1.
        d.List1->setCurrentRow(k - 1);
        d.Text1[1]->setText(QStringLiteral("Laboratorul de metrologie – secţia Ţânţăreni"));
        d.Text1[2]->setText(QStringLiteral("Registrul aparatelor de măsură şi control"));
        // Box 3 is cleared, so an empty line sits among the filled ones.
        d.Text1[3]->setText(QString());
        d.Text1[4]->setText(QStringLiteral("Situaţia la 15.03.2024"));
        d.Text1[5]->setText(QStringLiteral("Întocmit: ing. Ştefan Ţăranu"));
        d.Text1[6]->setText(QStringLiteral("Verificat: şef laborator Îonuţ Bâlă"));
        d.Option1[layout]->click();
        // Salvare must run before Iesire, so the typed format is saved before the dialog closes.
        d.Salvare->trigger();
        d.Iesire->trigger();
    });
}

// Each sample queues its answers, prints, and is checked. The result is 1 if any layout's dialogs
// left answers unused or met an unexpected dialog; otherwise it is 0. files is the ScriptedDialogs
// that main installed, and it answers the file-name request.
int printSamples(const QString& folder, const std::shared_ptr<ScriptedDialogs>& files) {
    // A message answers itself and is listed at the end.
    auto messages = std::make_shared<ScriptedMessages>();
    // Messages are recorded instead of shown, so the run never waits on a message box.
    setMessageService(messages);
    NumeUnitate = QStringLiteral("SC Apă şi Canal Târgu-Jiu SA");
    struct Sample {
        int layout;
        int records;
        int cols;
    };
    // Two pages portrait, three landscape, a turned table of eight columns.
    bool failed = false;
    const Sample samples[] = {{0, 70, 7}, {1, 80, 10}, {2, 30, 13}};
    for (const Sample& s : samples) {
        // Layouts 0, 1 and 2 use formats 2, 3 and 4.
        typeFormat(s.layout + 2, s.layout);
        PrintAnswers::choosePrinter(QStringLiteral("PDF"));
        PrintAnswers::allPages();
        const QString out = QDir(folder).filePath(QStringLiteral("tabel-%1.pdf").arg(s.layout));
        files->answer(out);
        Module2::TiparireTabel(sampleRegister(s.records, s.cols));
        // A pending answer means the printout asked fewer questions than were scripted.
        if (PrintDialogs::pending() > 0 || !PrintDialogs::unexpected().isEmpty()) {
            std::printf("layout %d: the dialogs did not go as scripted (%s)\n", s.layout,
                        qPrintable(PrintDialogs::unexpected().join(QStringLiteral(", "))));
            failed = true;
        }
        // Unused answers are cleared so that they cannot answer the next sample's dialogs.
        PrintDialogs::clearScript();
        // NumarPagini is read after the printout, so it holds that sample's page count.
        std::printf("layout %d: %d records x %d columns, %d pages -> %s\n", s.layout, s.records, s.cols,
                    int(NumarPagini), qPrintable(out));
    }
    for (const MsgBoxCall& box : messages->shown())
        std::printf("message \"%s\" (%s)\n", qPrintable(QString(box.prompt).replace(vb::vbCrLf, QStringLiteral(" / "))),
                    qPrintable(box.title));
    return failed ? 1 : 0;
}

using benchkit::peakMb;
using benchkit::resetPeak;

// The register's 17 columns of 100 000 instruments in a grid, as the
// register window holds them: short texts, or every text at its declared size.
void fillRegister(FlexGrid& grid, int records, bool full) {
    // Row 0 holds the headers "C0" to "C16", so there are records + 1 rows.
    grid.setRows(records + 1);
    grid.setCols(17);
    for (int c = 0; c < 17; ++c) grid.setTextMatrix(0, c, QStringLiteral("C%1").arg(c));
    for (int r = 1; r <= records; ++r) {
        for (int c = 0; c < 17; ++c) {
            QString t;
            switch (c) {
            case 0: t = QString::number(r); break;
            // Columns 0, 11 and 12 stay short in both grids. The other columns take 50-character
            // declared-size texts when full is set, or else texts such as "Ş3" for r = 100.
            case 11: t = QStringLiteral("15.03.2024"); break;
            case 12: t = QStringLiteral("15.03.2025"); break;
            default:
                t = full ? benchkit::declaredText(QStringLiteral("%1-%2").arg(c).arg(r), 50)
                         : QStringLiteral("Ş%1").arg(r % 97);
                break;
            }
            grid.setTextMatrix(r, c, t);
        }
    }
}

// Two grids in three layouts each give six timed printouts. Each one is taken as refused if it
// added a message.
void refusals(int records) {
    auto messages = std::make_shared<ScriptedMessages>();
    setMessageService(messages);
    std::printf("\nrefused printouts of a register window's grid, %d records x 17 columns\n", records);
    std::printf("%-46s %10s %9s  %s\n", "grid, layout", "ms", "peak MB", "message");
    for (const bool full : {false, true}) {
        FlexGrid grid;
        fillRegister(grid, records, full);
        for (int layout = 0; layout <= 2; ++layout) {
            // All page formats are blanked, and only format 0 is given this layout before they are
            // saved.
            FormatePagina.fill(FormatPagina::blank());
            FormatePagina[0].Asezare = static_cast<uint8_t>(layout);
            SalvareFormate();
            PrintAnswers::keepFormat();
            PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
            // A refusal is detected by comparing the message count with this one. Only the first
            // line of its prompt, up to "\r\n", is printed.
            const size_t before = messages->shown().size();
            // The peak is reset right before the printout, so the peak MB reported covers this
            // printout only.
            resetPeak();
            QElapsedTimer t;
            t.start();
            Module2::TiparireTabel(grid);
            // Nanoseconds become milliseconds: 2 500 000 ns is 2.5 ms.
            const double took = t.nsecsElapsed() / 1e6;
            const QString message = messages->shown().size() > before
                                        ? messages->shown().back().prompt.section(QStringLiteral("\r\n"), 0, 0)
                                        : QStringLiteral("(printed, no refusal)");
            std::printf("%-46s %10.1f %9ld  %s\n",
                        qPrintable(QStringLiteral("%1 texts, layout %2").arg(full ? "declared-size" : "short").arg(layout)),
                        took, peakMb(), qPrintable(message));
            // Answers a refused printout never asked for are dropped here, before the next layout.
            PrintDialogs::clearScript();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform must be set before QApplication is built, so that no display is
    // needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The program folder points into a temporary directory, which is deleted when main returns.
    ProgramFolder::setPath(dir.path());
    auto recorder = std::make_shared<RecordingPrinter>();
    auto pdf = std::make_shared<PdfPrinterDevice>();
    // Printouts later pick a device by name through choosePrinter: "Recorder" or "PDF".
    Printers::install({recorder, pdf}, 0);
    auto scripted = std::make_shared<ScriptedDialogs>();
    setDialogService(scripted);
    // Scripting is turned on before any printout, so every dialog is answered from queued answers.
    PrintDialogs::setScripted(true);

    // With exactly "--pdf FOLDER", only the samples are printed. A single other argument sets the
    // record count for the refusals.
    if (argc == 3 && std::strcmp(argv[1], "--pdf") == 0) {
        const int rc = printSamples(QString::fromLocal8Bit(argv[2]), scripted);
        Printers::reset();
        return rc;
    }

    // 56 records a page times 500 pages gives 28 000 records.
    constexpr int records = 500 * 56;
    const TabelText table{records + 1, 6, [](int r, int c) {
                              if (r == 0) return QStringLiteral("Coloana %1").arg(c);
                              switch (c) {
                              case 0: return QString::number(r);
                              // Two rows in three (those with r % 3 nonzero) get the longer name.
                              case 1: return r % 3 ? QStringLiteral("Balanta tehnica") : QStringLiteral("Manometru");
                              case 2: return QStringLiteral("A-%1").arg(r * 7);
                              case 3: return QStringLiteral("Productie");
                              case 4: return QStringLiteral("Ionescu Vasile");
                              default: return QStringLiteral("15.03.2025");
                              }
                          }};

    // The font is set before AsezareTabel, so the layout measures cells in it.
    Printer().setFont(FontSpec{QStringLiteral("Courier New"), 10});
    QElapsedTimer t;
    t.start();
    // Only the layout step is timed here. plan.pagini gives the page count for the report.
    const PlanTabel plan = AsezareTabel(table, 0, 170, 4);
    const double layoutMs = t.nsecsElapsed() / 1e6;

    // Each TiparireTabel call uses up its answers, so the format, printer and page-range answers
    // are queued again for every printout.
    PrintAnswers::keepFormat();
    PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
    PrintAnswers::allPages();
    t.restart();
    Module2::TiparireTabel(table);
    const double recordMs = t.nsecsElapsed() / 1e6;

    PrintAnswers::keepFormat();
    PrintAnswers::choosePrinter(QStringLiteral("PDF"));
    PrintAnswers::allPages();
    // This answers the request for the PDF file name, inside the temporary directory.
    scripted->answer(dir.filePath(QStringLiteral("bench.pdf")));
    t.restart();
    Module2::TiparireTabel(table);
    const double pdfMs = t.nsecsElapsed() / 1e6;

    std::printf("table printout, %d records x 6 columns, %zu pages\n", records, plan.pagini.size());
    std::printf("  layout (measure every cell):        %8.1f ms\n", layoutMs);
    std::printf("  whole printout to the recorder:     %8.1f ms (%zu pages recorded)\n", recordMs,
                recorder->documents().empty() ? 0 : recorder->last().pages.size());
    std::printf("  whole printout to PDF:              %8.1f ms\n", pdfMs);
    // A non-numeric argument gives atoi 0, which std::max raises to 1 record.
    refusals(argc == 2 ? std::max(1, std::atoi(argv[1])) : 100000);
    // The installed printer devices are reset before main returns, just as the --pdf branch does.
    Printers::reset();
    return 0;
}
