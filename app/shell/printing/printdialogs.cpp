/*
 * Implements the printer-choice and page-range dialogs, the page-range check, the helpers that
 * select and restore the printer, and the runner that either shows a dialog or answers it from a
 * queue. FrmPrinterDialog fills its list from Printers::names() and, on "Ok", writes
 * NumeImprimanta and IndexImprimanta; Module4::SelectareImprimanta later turns them back into a
 * device. FrmPrintDialog reads NumarPagini and PaginiTiparire when built, and "Tiparire" passes
 * the typed range through VerificareInterval before setting TiparireConfirmata. Both Show
 * functions go through PrintDialogs::run, which takes queued answers from one function-local
 * static Script. The PrintAnswers functions queue answers that cast the dialog with as<> and click
 * its controls.
 */
#include "shell/printing/printdialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolBar>
#include <QVBoxLayout>

#include <deque>
#include <limits>

#include "platform/printer/printer.h"
#include "platform/runtime/basic.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/msgbox.h"
#include "shell/printing/printprotocol.h"
#include "shell/printing/printstate.h"

namespace {
// Title of every error box raised in this file.
const QString kErrorTitle = QStringLiteral("Eroare operare...");

// Shared setup for both dialogs. CustomizeWindowHint limits the frame to the title and close
// button that are listed, and the fixed-size hint keeps the frame from being resized on Windows.
void fixedDialog(QDialog& d, const QString& caption) {
    d.setWindowTitle(caption);
    d.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                     Qt::CustomizeWindowHint);
    d.setModal(true);
}
}  // namespace

// ---- Printer choice -------------------------------------------------------------

FrmPrinterDialog::FrmPrinterDialog(QWidget* parent) : QDialog(parent) {
    fixedDialog(*this, QStringLiteral("Tiparire"));
    Label1 = new QLabel(QStringLiteral("Selectati imprimanta..."), this);
    Combo1 = new QComboBox(this);
    Combo1->setEditable(false);
    Combo1->setMinimumWidth(260);
    Command1[0] = new QPushButton(QStringLiteral("Ok"), this);
    Command1[1] = new QPushButton(QStringLiteral("Renunta"), this);
    // Enter cancels, as Esc does, except on "Ok" itself: a button that has
    // the focus takes Enter, as on the system the dialog was designed for.
    Command1[0]->setAutoDefault(true);
    Command1[1]->setAutoDefault(true);
    Command1[1]->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1[0]);
    buttons->addWidget(Command1[1]);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Combo1);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(Combo1, Command1[0]);
    setTabOrder(Command1[0], Command1[1]);
    connect(Command1[0], &QPushButton::clicked, this, [this] { Command1_Click(0); });
    connect(Command1[1], &QPushButton::clicked, this, [this] { Command1_Click(1); });

    // Every listed printer by its device name, entry k being printer k; the
    // program's current printer selected.
    const QStringList names = Printers::names();
    Combo1->addItems(names);
    // When the program's printer is not listed, the default index is clamped into the list. For
    // example, with three names and a default index of 5, entry 2 is selected. An empty list gives
    // -1, which means no selection.
    int current = names.indexOf(Printer().deviceName());
    if (current < 0) current = names.isEmpty() ? -1 : std::clamp(Printers::defaultIndex(), 0, int(names.size()) - 1);
    Combo1->setCurrentIndex(current);
    // Cleared before the dialog runs, so any exit other than "Ok" (Esc, close box, "Renunta", or a
    // script that leaves the dialog open) reads as cancelled.
    NumeImprimanta.clear();
    // The preselected printer is remembered by index and by name; RestaurareImprimanta goes back
    // to it by name.
    IndexImprimantaImplicita = current;
    NumeImprimantaImplicita = current >= 0 ? names[current] : QString();
    Combo1->setFocus();
}

// "Ok" accepts only while an entry is selected; with an empty list it acts as "Renunta". A cancel
// leaves IndexImprimanta as it was and clears only the name.
void FrmPrinterDialog::Command1_Click(int index) {
    if (index == 0 && Combo1->currentIndex() >= 0) {
        IndexImprimanta = Combo1->currentIndex();
        NumeImprimanta = Combo1->currentText();
        accept();
        return;
    }
    NumeImprimanta.clear();
    reject();
}

void frmPrinter::Show() {
    // The dialog lives on the stack and is destroyed on return, so each showing is built from
    // scratch.
    FrmPrinterDialog dialog(QApplication::activeWindow());
    PrintDialogs::run(dialog);
}

// ---- Page range -----------------------------------------------------------------

namespace {
// A page box holds a number when it reads as one in the user's locale, or as
// a plain number written with a period ("2.5"): its value is read with a
// period whatever the locale.
bool pageNumberText(const QString& text) {
    // Accepts forms such as " -2.5e3 ", ".5" and "3.", with optional blanks around them.
    static const QRegularExpression plain(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    return Basic::isNumeric(text) || plain.match(text).hasMatch();
}
}  // namespace

// The tests run in a fixed order: numeric, 16-bit range, order, then 1 to numarPagini. With 5
// pages, "2.6" and "4" give {3, 4}; "5" and "2" give the order message; "0" and "2" give the range
// message.
std::optional<std::array<int16_t, 2>> VerificareInterval(const QString& first, const QString& last, int numarPagini) {
    if (!pageNumberText(first) || !pageNumberText(last)) {
        MsgBox(QStringLiteral("Valorile introduse trebuie sa fie numerice !"), vb::vbCritical, kErrorTitle);
        return std::nullopt;
    }
    const double a = Basic::round(Basic::val(first));
    const double b = Basic::round(Basic::val(last));
    const QString range = QStringLiteral("Intervalul de tiparire este intre 1 si ") + QString::number(numarPagini) +
                          QStringLiteral(" pagini !");
    // A value beyond a 16-bit page number ("9e9") is out of any range.
    constexpr double lo = std::numeric_limits<int16_t>::min(), hi = std::numeric_limits<int16_t>::max();
    // This runs before the other tests, so a huge value reports the range message, and the casts
    // at the end always stay within int16_t.
    if (a < lo || a > hi || b < lo || b > hi) {
        MsgBox(range, vb::vbCritical, kErrorTitle);
        return std::nullopt;
    }
    // This runs before the 1-to-numarPagini test, so "5" and "2" with 3 pages report the order,
    // not the range.
    if (b < a) {
        MsgBox(QStringLiteral("Pagina de start trebuie sa aiba valoare mai mica decit pagina de stop !"), vb::vbCritical,
               kErrorTitle);
        return std::nullopt;
    }
    if (a < 1 || b > numarPagini) {
        MsgBox(range, vb::vbCritical, kErrorTitle);
        return std::nullopt;
    }
    return std::array<int16_t, 2>{static_cast<int16_t>(a), static_cast<int16_t>(b)};
}

FrmPrintDialog::FrmPrintDialog(QWidget* parent) : QDialog(parent) {
    fixedDialog(*this, QStringLiteral("Tiparire raport"));
    Toolbar1 = new QToolBar(this);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Tiparire = Toolbar1->addAction(QStringLiteral("Tiparire"));
    Tiparire->setToolTip(QStringLiteral("Tipareste paginile selectate"));
    Iesire = Toolbar1->addAction(QStringLiteral("Iesire"));
    Iesire->setToolTip(QStringLiteral("Inchide fereastra fara tiparire"));

    // NumarPagini is read only here, so the caller must set it before Show.
    Label1[0] = new QLabel(QStringLiteral("Documentul de tiparit cuprinde ") + QString::number(NumarPagini) +
                               QStringLiteral(" pagini !"),
                           this);
    Label1[1] = new QLabel(QStringLiteral("Selectati paginile care vor fi tiparite :"), this);
    Option1[0] = new QRadioButton(QStringLiteral("Toate paginile"), this);
    Option1[1] = new QRadioButton(QStringLiteral("Paginile de la :"), this);
    Label2 = new QLabel(QStringLiteral("la :"), this);
    for (int i = 0; i < 2; ++i) {
        // The boxes start with the preset range and stay disabled until "Paginile de la :" is
        // chosen. They accept at most three characters.
        Text1[i] = new QLineEdit(QString::number(PaginiTiparire[i]), this);
        Text1[i]->setMaxLength(3);
        Text1[i]->setFixedWidth(48);
        Text1[i]->setEnabled(false);
    }
    // This is checked before the signals are connected at the lines below, so optionChanged does
    // not run now; the boxes keep the disabled state set in the loop.
    Option1[0]->setChecked(true);

    auto* range = new QHBoxLayout;
    range->addWidget(Option1[1]);
    range->addWidget(Text1[0]);
    range->addWidget(Label2);
    range->addWidget(Text1[1]);
    range->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(Toolbar1);
    layout->addWidget(Label1[0]);
    layout->addWidget(Label1[1]);
    layout->addWidget(Option1[0]);
    layout->addLayout(range);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Switching options fires both toggled signals. Each run reads only Option1[1], so the result
    // is the same either way.
    connect(Option1[0], &QRadioButton::toggled, this, [this] { optionChanged(); });
    connect(Option1[1], &QRadioButton::toggled, this, [this] { optionChanged(); });
    connect(Tiparire, &QAction::triggered, this, [this] { Toolbar1_ButtonClick(1); });
    connect(Iesire, &QAction::triggered, this, [this] { Toolbar1_ButtonClick(2); });
}

void FrmPrintDialog::optionChanged() {
    const bool typed = Option1[1]->isChecked();
    Text1[0]->setEnabled(typed);
    Text1[1]->setEnabled(typed);
}

// Button 2 leaves with TiparireConfirmata 0; any number other than 1 or 2 does nothing. With
// "Toate paginile", PaginiTiparire keeps the caller's preset value.
void FrmPrintDialog::Toolbar1_ButtonClick(int button) {
    if (button == 2) {
        TiparireConfirmata = 0;
        reject();
        return;
    }
    if (button != 1) return;
    if (Option1[1]->isChecked()) {
        const auto range = VerificareInterval(Text1[0]->text(), Text1[1]->text(), NumarPagini);
        if (!range) return;  // the dialog stays open with the user's values
        PaginiTiparire = *range;
    }
    TiparireConfirmata = -1;
    accept();
}

void frmPrint::Show() {
    FrmPrintDialog dialog(QApplication::activeWindow());
    PrintDialogs::run(dialog);
}

// ---- Print position and the current printer --------------------------------------

void SetPrintPos(float x, float y, PrinterObject& obj) {
    obj.setCurrentX(x);
    obj.setCurrentY(y);
}

// The stored index is trusted only while the device at that index still has the chosen name.
// Otherwise the printer is looked up again by name, since the list may have changed after the
// dialog closed.
bool Module4::SelectareImprimanta() {
    int index = IndexImprimanta;
    auto device = Printers::item(index);
    if (!device || device->deviceName() != NumeImprimanta) {
        index = Printers::indexOf(NumeImprimanta);
        device = Printers::item(index);
    }
    if (!device) {
        MsgBox(QStringLiteral("Imprimanta ") + NumeImprimanta + QStringLiteral(" nu mai este disponibila!"),
               vb::vbCritical, kErrorTitle);
        return false;
    }
    Printer().select(device);
    return true;
}

// Goes back to the printer preselected in frmPrinter. If it is gone, the system default is used;
// if neither exists, the current printer stays.
void Module4::RestaurareImprimanta() {
    auto device = Printers::item(Printers::indexOf(NumeImprimantaImplicita));
    if (!device) device = Printers::item(Printers::defaultIndex());
    if (device) Printer().select(device);
}

// Keeps a shared handle to the current device and a copy of its settings. The destructor writes
// the settings back to that same device, and, when asked, selects the preselected printer again.
Module4::ImprimantaRestaurata::ImprimantaRestaurata(bool revenireLaImprimantaAnterioara)
    : imprimanta_(Printer().sharedDevice()), setari_(Printer().settings()), revenire_(revenireLaImprimantaAnterioara) {}

Module4::ImprimantaRestaurata::~ImprimantaRestaurata() {
    // The settings go back on the printer they were taken from, even if the
    // current printer changed meanwhile.
    imprimanta_->settings = setari_;
    if (revenire_) RestaurareImprimanta();
}

// Uses the platform's printer chooser instead of frmPrinter. A cancel, or a name no longer found,
// returns false and leaves the current printer unchanged.
bool Module4::AlegereImprimantaSistem() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::PrinterChoice;
    request.title = QStringLiteral("Tiparire");
    request.choices = Printers::names();
    request.fileName = Printer().deviceName();  // the program's current printer is offered first
    const auto chosen = dialogs().choosePrinter(request);
    if (!chosen) return false;
    const auto device = Printers::item(Printers::indexOf(*chosen));
    if (!device) return false;
    Printer().select(device);
    return true;
}

// ---- Running the dialogs ------------------------------------------------------------

namespace {
// Queued answers in FIFO order, the titles of dialogs met with no answer or with a mismatched one,
// and the titles of every dialog run. When scripted is unset, the headless check decides.
struct Script {
    std::deque<PrintDialogs::Answer> answers;
    QStringList unexpected;
    QStringList shown;
    std::optional<bool> scripted;
};
// A function-local static, created on first use and shared by every PrintDialogs and PrintAnswers
// call.
Script& scriptState() {
    static Script s;
    return s;
}
bool headless() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

}  // namespace

void PrintDialogs::script(Answer answer) { scriptState().answers.push_back(std::move(answer)); }
std::size_t PrintDialogs::pending() { return scriptState().answers.size(); }
QStringList PrintDialogs::unexpected() { return scriptState().unexpected; }
QStringList PrintDialogs::shown() { return scriptState().shown; }
// setScripted is left as it was, so the scripted mode outlives a clear.
void PrintDialogs::clearScript() {
    scriptState().answers.clear();
    scriptState().unexpected.clear();
    scriptState().shown.clear();
}
void PrintDialogs::noteUnexpected(const QString& what) { scriptState().unexpected << what; }
void PrintDialogs::setScripted(bool scripted) { scriptState().scripted = scripted; }

void PrintDialogs::run(QDialog& dialog) {
    Script& s = scriptState();
    // Recorded before anything else, so shown() also lists dialogs that were answered.
    s.shown << dialog.windowTitle();
    const bool scripted = s.scripted.value_or(headless());
    // A queued answer is used even when not scripted, so a test can run under a real display. The
    // dialog is never shown; if the answer leaves it open, it is destroyed when Show returns, with
    // the state its constructor and caller preset.
    if (!s.answers.empty()) {
        Answer answer = std::move(s.answers.front());
        s.answers.pop_front();
        answer(dialog);
        return;
    }
    if (scripted) {
        s.unexpected << dialog.windowTitle();
        return;  // closed at once, as with its close box
    }
    dialog.exec();
}

// ---- Ready-made answers ---------------------------------------------------------------

namespace {
// qobject_cast works here because both dialog classes declare Q_OBJECT. On a type mismatch the
// mismatch is noted and null is returned, so the answer does nothing and the dialog counts as
// closed.
template <typename D>
D* as(QDialog& dialog, const char* expected) {
    auto* d = qobject_cast<D*>(&dialog);
    if (!d) scriptState().unexpected << dialog.windowTitle() + QStringLiteral(" (the answer was for ") +
                                       QLatin1String(expected) + QLatin1Char(')');
    return d;
}
}  // namespace

void PrintAnswers::choosePrinter(const QString& name) {
    PrintDialogs::script([name](QDialog& dialog) {
        auto* d = as<FrmPrinterDialog>(dialog, "frmPrinter");
        if (!d) return;
        // findText matches the whole name exactly. An unlisted name is noted and the answer clicks
        // "Renunta", so the printout sees a cancel.
        const int index = d->Combo1->findText(name);
        if (index < 0) {
            scriptState().unexpected << QStringLiteral("printer not listed: ") + name;
            d->Command1[1]->click();
            return;
        }
        d->Combo1->setCurrentIndex(index);
        d->Command1[0]->click();
    });
}

void PrintAnswers::cancelPrinter() {
    PrintDialogs::script([](QDialog& dialog) {
        if (auto* d = as<FrmPrinterDialog>(dialog, "frmPrinter")) d->Command1[1]->click();
    });
}

void PrintAnswers::allPages() {
    PrintDialogs::script([](QDialog& dialog) {
        auto* d = as<FrmPrintDialog>(dialog, "frmPrint");
        if (!d) return;
        // The option is set before triggering, so its toggled handler has already run. trigger()
        // calls Toolbar1_ButtonClick(1) directly.
        d->Option1[0]->setChecked(true);
        d->Tiparire->trigger();
    });
}

void PrintAnswers::pages(const QString& first, const QString& last) {
    PrintDialogs::script([first, last](QDialog& dialog) {
        auto* d = as<FrmPrintDialog>(dialog, "frmPrint");
        if (!d) return;
        // If the texts fail VerificareInterval, the dialog stays open, which counts as closed;
        // TiparireConfirmata then keeps the caller's preset.
        d->Option1[1]->setChecked(true);
        d->Text1[0]->setText(first);
        d->Text1[1]->setText(last);
        d->Tiparire->trigger();
    });
}

// The numbers become text, so they go through the same check as typed values.
void PrintAnswers::pages(int first, int last) { pages(QString::number(first), QString::number(last)); }

void PrintAnswers::leavePages() {
    PrintDialogs::script([](QDialog& dialog) {
        if (auto* d = as<FrmPrintDialog>(dialog, "frmPrint")) d->Iesire->trigger();
    });
}
