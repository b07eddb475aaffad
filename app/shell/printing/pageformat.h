#pragma once
// Page formats of the table printout: four header lines, two footer notes
// and a page layout, ten of them kept in format.cfg beside the program, and
// the dialog frmAntet ("Setare format pagina") that shows, edits, saves and
// loads them. Loading a format puts it into the print state (AntetTiparire
// 1 to 4, NoteSubsol 1 and 2, AsezarePagina).
//
// format.cfg: ten records of 361 bytes, Windows-1250, no header: the four
// header lines and the two notes, 60 bytes each, blank-filled, then the
// layout byte (0, 1 or 2).
#include <QByteArray>
#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QToolBar;

struct FormatPagina {
    std::array<QString, 5> Antet;   // 1 to 4 (0 unused), 60 characters each
    std::array<QString, 3> Subsol;  // 1 and 2 (0 unused), 60 characters each
    uint8_t Asezare = 0;            // 0 "Portret", 1 "Landscape1", 2 "Landscape 2"

    // Every text 60 blanks, layout 0.
    static FormatPagina blank();
};

inline constexpr int kLungimeText = 60;
inline constexpr int kLungimeFormat = 361;
inline constexpr int kNumarFormate = 10;

// The ten formats in memory; entry k is "Format " k + 1.
inline std::array<FormatPagina, kNumarFormate> FormatePagina;

// A text padded with blanks, or cut, to exactly 60 characters.
QString TextFormat(const QString& text);
// A stored text as its box shows it: without the blanks that pad it.
QString FaraBlancuriFinale(const QString& text);
// One record's 361 bytes, and back. A layout byte other than 0, 1 or 2 (a
// file damaged by hand) reads as 0, "Portret".
QByteArray CodificareFormat(const FormatPagina& format);
FormatPagina DecodificareFormat(const QByteArray& record);

// Reads format.cfg into FormatePagina. A missing file, or one whose length is
// not 3610 bytes, gives ten blank formats and is written anew with them; a
// damaged file is first set aside as format.cfg.bad, and a warning says so.
// False, after a message, when the file cannot be read or written.
bool CitireFormate();
// Writes FormatePagina to format.cfg, replacing the file only once the new
// one is complete. False, after a message, when it cannot be written.
bool SalvareFormate();

class FrmAntetDialog : public QDialog {
    Q_OBJECT
public:
    explicit FrmAntetDialog(QWidget* parent = nullptr);

    QToolBar* Toolbar1 = nullptr;
    QLineEdit* Text2 = nullptr;    // the loaded format's name
    QAction* Salvare = nullptr;    // button 3
    QAction* Iesire = nullptr;     // button 4
    QListWidget* List1 = nullptr;  // the ten formats
    std::array<QRadioButton*, 3> Option1{};  // "Portret", "Landscape1", "Landscape 2"
    std::array<QLabel*, 6> Picture1{};       // 0-2 plain, 3-5 highlighted
    std::array<QLabel*, 7> Label1{};
    std::array<QLineEdit*, 7> Text1{};  // 0 organisation (locked), 1-4 header lines, 5-6 footer notes

    // The chosen layout: the selected option.
    int AsezareAleasa() const { return asezare_; }
    // Loads format k (0 to 9) into the boxes and the print state.
    void IncarcareFormat(int k);
    // 3 "Salvare", 4 "Iesire".
    void Toolbar1_ButtonClick(int button);
    // A double-click on entry k of List1.
    void List1_DblClick(int k);
    // Selects option i (a click on the option or on its pictures).
    void AlegereAsezare(int i);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int asezare_ = 0;
};

namespace frmAntet {
// Shows the page formats modally; the print state keeps the format loaded last.
void Show();
}  // namespace frmAntet

namespace PrintAnswers {
// frmAntet: "Iesire", keeping format 1 (loaded when the dialog opens).
void keepFormat();
// frmAntet: a double-click on format k (1 to 10), then "Iesire".
void loadFormat(int k);
}  // namespace PrintAnswers
