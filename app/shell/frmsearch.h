#pragma once
// frmSearch, the instrument search: finds an instrument in the register grid
// by its series (column 2) and its type's list position (column 4) and makes
// it the grid's current row. Shown modal from the command bar, the record
// editor and the test report window; the request flags CautareEditare and
// CautareSelectie say what a match does next, CautareAnulata tells whether
// the user left with "Iesire".
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QToolBar;
struct RegisterLink;

// The type list positions the dialog offers: "select distinct poz_lista from
// ttipuri", sorted as text (throws dao::Error).
QStringList pozitiiTipuri();
// The first grid row (from 1) whose column 4 is `poz` and column 2 is `serie`,
// both compared exactly; -1 when none.
int cautareAparat(const RegisterLink& reg, const QString& poz, const QString& serie);

class frmSearch : public QDialog {
    Q_OBJECT
public:
    explicit frmSearch(QWidget* parent = nullptr);

    // Shows the dialog modal over `parent` (the register window when null).
    static void Afisare(QWidget* parent);

    // The load: CautareAnulata := 0, serial "0", the list positions, the
    // first chosen. False, after its message, when the positions cannot be
    // read: the dialog is not shown, and CautareAnulata is -1 (no pick).
    bool FormLoad();
    // Toolbar buttons: 1 "Cauta", 2 "Iesire".
    void ButtonClick(int index);

    QLineEdit* txtSerie() const { return txtSerie_; }
    QComboBox* cmbPozNTM() const { return cmbPozNTM_; }

    void reject() override;  // Esc: as "Iesire"

private:
    void Cauta();
    QLineEdit* txtSerie_ = nullptr;
    QComboBox* cmbPozNTM_ = nullptr;
    QToolBar* TB_ = nullptr;
};
