#pragma once
// frmBVM, "Buletin Verificare": the verification bulletin. A child window of
// the main window, maximised without a control box and closed through its own
// toolbar, filled in one of three ways: a new bulletin from the register's
// current instrument (GenerareBVM), a stored bulletin reopened with the
// current instrument appended (BVMExistent), or a stored bulletin found by the
// query tools of the command bar (InterogareBVM, InterogareBVMDupa). Its
// toolbar saves (the lines into TBVM, the verification dates into TAparate),
// deletes a stored line, prints and closes.
//
// One long-lived window: its state (the lines, the per-line lists, the mode
// and BuletinNou) outlives its closing; each fill sets what it uses. The
// work without the window lives in bulletins/bvmdata.h.
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

#include "bulletins/bvmdata.h"

class FlexGrid;
class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;

namespace dao {
class Error;
}

class frmBVM : public QWidget {
    Q_OBJECT
public:
    explicit frmBVM(QWidget* parent = nullptr);
    ~frmBVM() override;

    // The program's window (made on first use) and the one made last.
    static frmBVM& instance();
    static frmBVM* current();
    // Where Show places the window (the main window's area); null: a plain window.
    static void setArea(QMdiArea* area);

    // The window modes, held as the grid's tool-tip.
    static const QString ModNou;       // "Dublu click": new or appended bulletin
    static const QString ModStocat;    // "Dublu-click pentru editarea inregistrarii"

    // -1 while the window holds a bulletin begun by GenerareBVM, else 0.
    static inline int16_t BuletinNou = 0;

    // ---- Public operations (the command bar) ----------------------------------
    void GenerareBVM();
    void BVMExistent(const QString& NrBVM);
    void InterogareBVM(const QString& DenCamp);
    void InterogareBVMDupa(const QString& DenCamp, const QString& ValCamp, const QString& NrSQL = QString());

    // ---- Toolbar ----------------------------------------------------------------
    // "Salvare", "Stergere inregistrare", "Tiparire", "Inchidere fereastra".
    void Toolbar1_ButtonClick(const QString& key);
    void SalvareBVM();
    void StergereLinieBVM();
    void TiparireBVM();
    void Iesire();
    // Removes the first tool of child band "BVM" named exactly `name`, then
    // lays the bar out again.
    static void StergereUneltaInterogare(const QString& name);

    // ---- Load, unload, show ---------------------------------------------------
    void Form_Load();
    void Form_Unload();
    bool isLoaded() const { return loaded_; }
    void Show();

    // ---- Line editing ------------------------------------------------------------
    void TabelBVM_DblClick();
    void TabelBVM_Scroll();
    void cboRezultate_Click();
    void txtEtalon_Change();
    // Places the result list and the standards box over line r.
    void AsezareEditoare(int r);
    // Moves them over line r's cells as the grid draws them now, their texts kept.
    void geometrieEditoare(int r);

    // ---- Controls ------------------------------------------------------------------
    QLineEdit* txtClient = nullptr;
    QLineEdit* txtIncadrari = nullptr;
    QLineEdit* txtAutoriz = nullptr;
    QLineEdit* txtNrBVM = nullptr;
    QDateEdit* dtp1 = nullptr;
    QLineEdit* txtDepLocClient = nullptr;
    FlexGrid* TabelBVM = nullptr;
    QLineEdit* txtTotalGen = nullptr;
    QLineEdit* txtLoc = nullptr;
    QLineEdit* txtReprezNume = nullptr;
    QLineEdit* txtSef = nullptr;
    QComboBox* cboVerificatori = nullptr;
    QLineEdit* txtVerificator = nullptr;
    QDateEdit* dtp2 = nullptr;
    QLineEdit* txtDataPredare = nullptr;
    QLineEdit* txtEtalon = nullptr;
    QComboBox* cboRezultate = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QAction* buton(int index) const;  // 1 to 4
    // The hidden totals.
    QString txtTotal, txtTVA, txtCostCifre;

    // The per-line lists, entry k-1 for line k; the stored row of each line
    // (0 for the line not stored yet); the instrument each line was filled
    // from (its Nr_crt, taken from the register's row; 0 for a line read back
    // from TBVM, whose instrument the save finds by type and serial).
    QStringList DenumireLinii, CodInternLinii, PozListaLinii;
    QList<qint64> TipLinii, CheiLinii, AparatLinii;
    // The instrument the line being added was taken from, as it was then.
    std::optional<bvm::Aparat> AparatNou;

    QString Mod() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void stareInitiala();
    void pregatireTabel();
    void umplereListe(const QString& verificatorStocat, bool cuVerificatorStocat);
    void golireUnelteInterogare();
    void scriereLinie(int k, const bvm::Rand& r);
    void scriereLinieAparat(int k, const bvm::Aparat& a);
    void refuz(const QString& mesaj);
    void eroareBD(const dao::Error& e);
    void reumplereExistent();
    // "Existent" brought up to date by `schimbare` after a write of this
    // window that began on the file's change counter `contorInainte` and
    // whose commit left it at `contorDupa`, when a list is kept for the file
    // at the first: the list it gives is kept for the file at the second and
    // shown; false (nothing changed) otherwise, and then it is to be read again.
    bool actualizareExistent(
        std::optional<quint32> contorInainte, std::optional<quint32> contorDupa,
        const std::function<std::optional<numarBuletin::Numere>(const numarBuletin::Numere&)>& schimbare);
    int latimeText(const QString& t) const;

    QMdiSubWindow* subWindow_ = nullptr;
    QList<QAction*> butoane_;
    QWidget* foaie_ = nullptr;
    bool loaded_ = false;
};
