#pragma once
// frmEdit, the record editor: the modal dialog through which the user adds,
// modifies and deletes one record of the register shown (an instrument of
// TAparate or a value of a lookup table). It works on the register grid's
// selected row and the current-instrument pane (register/registerlink.h),
// validates (ValidareDate), saves (SalvareBD), deletes
// (VerificareLegaturi/StergereInregistrare) and records documents from the
// instrument it modifies. ModOperare chooses the mode.
#include <QDate>
#include <QDialog>

#include <array>

#include "register/editorfields.h"
#include "register/lookupdelete.h"

class QAction;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolBar;
class QToolButton;

class frmEdit : public QDialog {
    Q_OBJECT
public:
    explicit frmEdit(QWidget* parent = nullptr);
    ~frmEdit() override;

    // Creates the editor and shows it modal over `parent` (the register
    // window sets ModOperare first); returns when it has closed. When the
    // database cannot be read the one box of that failure is all: the
    // editor does not open.
    static void Afisare(QWidget* parent);
    // The editor open at this moment, or nullptr.
    static frmEdit* curent();

    // (Re)loads the editor for the mode in force, the register shown and the
    // record the register grid has selected. False when the database could
    // not be read: its box has been shown, and nothing more was asked of the
    // database.
    bool FormLoad();

    // After the register moved to another record (navigation, search): the
    // editor loads it, or closes when the database could not be read (one
    // box has said why).
    void Reincarcare();

    // Toolbar buttons 1 to 10 (1-4 navigation, 5 search, 9 save, 10 exit).
    void ButtonClick(int index);
    // Items 1 to 3 of the "Rapoarte" menu.
    void ButtonMenuClick(int index);
    // A date picker's calendar has closed: its date goes into its field.
    void DTP_CloseUp(int index);
    // The user has chosen an item of field control `index`.
    void cboAparat_Click(int index);

    // The values as the save, the validation and the documents read them.
    editor::Valori valori() const;
    editor::AlegereStergere alegereStergere() const;

    // Controls (tests and the screenshot read them).
    QComboBox* cboAparat(int k) const { return cboAparat_[k]; }
    QDateEdit* DTP(int k) const { return DTP_[k]; }
    QLineEdit* txtEdit(int k) const { return txtEdit_[k]; }
    QLabel* lblNumeTabel(int k) const { return lblNumeTabel_[k]; }
    QLabel* lblDetalii() const { return lblDetalii_; }
    QFrame* Frame1() const { return Frame1_; }
    QLabel* Label1() const { return Label1_; }
    QRadioButton* Option1(int k) const { return Option1_[k]; }
    QComboBox* Combo1() const { return Combo1_; }
    QFrame* frameTabel() const { return frameTabel_; }
    QFrame* frameAparat() const { return frameAparat_; }
    // Toolbar button `index` (1 to 10) is shown.
    bool butonVizibil(int index) const;
    // The instrument fields are locked (delete mode): readable, unchangeable.
    bool campuriBlocate() const { return blocat_; }

    void reject() override;  // Esc: as "Iesire"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void construireFereastra();
    QWidget* construireCamp(int k);
    void VizibilNavigare(bool vizibil);
    void VizibilRapoarte(bool vizibil);
    // False when the database could not be read (its box has been shown).
    bool EditTabelAparat();
    void setareDTP();
    void calculUrmatoareaVerificare();
    bool scrieCheieNoua();
    void SalvareEdit();
    void IesireEdit();
    void blocareCampuri(bool blocat);
    static void aspectBlocat(QWidget* camp, bool blocat);

    std::array<QComboBox*, editor::NumarCampuri> cboAparat_{};
    std::array<QLabel*, editor::NumarCampuri> lblAparat_{};
    std::array<QDateEdit*, 4> DTP_{};
    std::array<QLineEdit*, 3> txtEdit_{};
    std::array<QLabel*, 3> lblNumeTabel_{};
    std::array<QAction*, 11> buton_{};
    QToolBar* TB_ = nullptr;
    QMenu* meniuRapoarte_ = nullptr;
    QLabel* lblDetalii_ = nullptr;
    QFrame* frameAparat_ = nullptr;
    QFrame* frameCombo_ = nullptr;
    QFrame* frameTabel_ = nullptr;
    QFrame* Frame1_ = nullptr;
    QLabel* Label1_ = nullptr;
    std::array<QRadioButton*, 2> Option1_{};
    QComboBox* Combo1_ = nullptr;
    bool inchis_ = false;
    bool blocat_ = false;  // delete mode: the fields show their values and change nothing
};
