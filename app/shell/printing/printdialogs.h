#pragma once
// The print protocol's two modal dialogs: the printer choice frmPrinter
// ("Tiparire") and the page range frmPrint ("Tiparire raport"). A printout
// presets the print state (printstate.h), shows the dialog and reads the
// state back; each showing starts from the dialog's design state.
//
//     frmPrinter::Show();
//     if (NumeImprimanta.isEmpty()) return;            // cancelled
//     if (!Module4::SelectareImprimanta()) return;     // printprotocol.h
//     ... lay the pages out ...
//     NumarPagini = n; PaginiTiparire = {1, n}; TiparireConfirmata = 0;
//     frmPrint::Show();
//     if (TiparireConfirmata == 0) return;
//
// Tests (and any run without a user) answer the dialogs through
// PrintDialogs::script() / PrintAnswers below instead of a person.
#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolBar;

namespace frmPrinter {
// Shows the printer choice modally. Out: NumeImprimanta, IndexImprimanta,
// IndexImprimantaImplicita.
void Show();
}  // namespace frmPrinter

namespace frmPrint {
// Shows the page range modally. In: NumarPagini, PaginiTiparire. Out:
// TiparireConfirmata, PaginiTiparire.
void Show();
}  // namespace frmPrint

// The page-range check of frmPrint: the first failing test shows its message
// (critical icon, "Eroare operare...") and nothing is returned; otherwise the
// first and last page, each the number at the start of its box rounded to
// the nearest whole number.
std::optional<std::array<int16_t, 2>> VerificareInterval(const QString& first, const QString& last, int numarPagini);

class FrmPrinterDialog : public QDialog {
    Q_OBJECT
public:
    explicit FrmPrinterDialog(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr;
    std::array<QPushButton*, 2> Command1{};  // "Ok", "Renunta"

    void Command1_Click(int index);
};

class FrmPrintDialog : public QDialog {
    Q_OBJECT
public:
    explicit FrmPrintDialog(QWidget* parent = nullptr);

    QToolBar* Toolbar1 = nullptr;
    QAction* Tiparire = nullptr;  // button 1
    QAction* Iesire = nullptr;    // button 2
    std::array<QLabel*, 2> Label1{};
    std::array<QRadioButton*, 2> Option1{};  // "Toate paginile", "Paginile de la :"
    std::array<QLineEdit*, 2> Text1{};
    QLabel* Label2 = nullptr;

    // 1 "Tiparire", 2 "Iesire".
    void Toolbar1_ButtonClick(int button);

private:
    void optionChanged();
};

// ---- Running the printing dialogs --------------------------------------------
namespace PrintDialogs {
// An answer acts on the dialog as a user would (fills boxes, clicks buttons).
// A dialog its answer leaves open counts as closed with its close box.
using Answer = std::function<void(QDialog&)>;
// Queues the answer for the next printing dialog shown (frmPrinter, frmPrint, frmAntet).
void script(Answer answer);
// Answers still queued; dialogs shown with no answer (their titles), which
// were closed as with the close box; every dialog shown.
std::size_t pending();
QStringList unexpected();
QStringList shown();
void clearScript();
// Notes a dialog that an answer did not fit (listed with unexpected()).
void noteUnexpected(const QString& what);
// Scripted: every dialog takes the next answer, and one without an answer is
// closed at once (also the default when the program runs headless, so that a
// forgotten answer never waits for a user who is not there).
void setScripted(bool scripted);
// Shows the dialog modally, or runs the next answer on it.
void run(QDialog& dialog);
}  // namespace PrintDialogs

// Ready-made answers.
namespace PrintAnswers {
// frmPrinter: selects the printer of that name, then "Ok".
void choosePrinter(const QString& name);
// frmPrinter: "Renunta".
void cancelPrinter();
// frmPrint: "Toate paginile", then "Tiparire".
void allPages();
// frmPrint: "Paginile de la :" with these texts in the boxes, then "Tiparire".
void pages(const QString& first, const QString& last);
void pages(int first, int last);
// frmPrint: "Iesire".
void leavePages();
}  // namespace PrintAnswers
