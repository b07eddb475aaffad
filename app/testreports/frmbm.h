#pragma once
// frmBM, "Raport de Testare": the metrological test report. A child window of
// the main window, maximised without a control box and closed through its
// own toolbar: a numbered list of at most 19 tested instruments (grid rows
// 1 to 19), each line taken from the register through the instrument search
// and edited in place. Opened on a new report (GenerareBM) or on a stored
// one found by the command bar's query tools (InterogareBMDupa).
//
// One long-lived window: the line keys outlive its closing; every load sets
// the number, the date, the grid and the mode afresh. The work without the
// window lives in testreports/bmdata.h.
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class FlexGrid;
class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QPlainTextEdit;
class QToolBar;

namespace dao {
class Error;
}

class frmBM : public QWidget {
    Q_OBJECT
public:
    explicit frmBM(QWidget* parent = nullptr);
    ~frmBM() override;

    static frmBM& instance();
    static frmBM* current();
    // Where Show places the window (the main window's area); null: a plain window.
    static void setArea(QMdiArea* area);

    // The mode of a stored report, held as the grid's tool-tip ("" for a new one).
    static const QString ModStocat;  // "Click pentru editarea campului"

    // ---- Public operations (the command bar) -----------------------------------
    void GenerareBM();
    void InterogareBM(const QString& DenCamp);
    void InterogareBMDupa(const QString& DenCamp, const QString& ValCamp, const QString& NrSQL = QString());
    // Removes the first tool of child band "BM" named exactly NumeTool, then
    // lays the bar out again.
    static void StergereTool(const QString& NumeTool);

    // ---- Toolbar: "Salvare", "Stergere inregistrare", "Adaugare inregistrare",
    // "Tiparire", "Inchidere fereastra" ------------------------------------------
    void Toolbar1_ButtonClick(const QString& key);
    void SalvareBM();
    void StergereLinieBM();
    void AdaugareAparat();
    void Tipareste();
    void Iesire();

    // ---- Load, unload, show -----------------------------------------------------
    bool Form_Load();  // false when the database could not be read (reported)
    void Form_Unload();
    bool isLoaded() const { return loaded_; }
    void Show();

    // ---- The lines ------------------------------------------------------------------
    // The first row (from 0) whose column 1 is empty; 20 when all are taken.
    int PrimaLinieLibera() const;
    // Makes (r, c) the current cell, which enters it.
    void Intrare(int r, int c);
    void TabelBM_EnterCell();
    void TabelBM_Scroll();
    void txtInput_Change();
    void cboRezultate_Click();

    // ---- Controls -------------------------------------------------------------------
    QLineEdit* txtClient = nullptr;
    QLineEdit* txtNrBM = nullptr;
    QDateEdit* dtp1 = nullptr;
    FlexGrid* TabelBM = nullptr;
    QLineEdit* txtSef = nullptr;
    QLineEdit* txtExecutant = nullptr;
    QPlainTextEdit* txtInput = nullptr;
    QComboBox* cboRezultate = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QAction* buton(int index) const;  // 1 to 5
    int LungimeMaxima = 0;            // the in-place editor's limit (0: none)

    // Per grid row 1..k: the serial each line was loaded or added with, and
    // the stored row of the line (0 while it is not stored).
    QStringList CheiRanduri;
    QList<qint64> Chei;

    QString Mod() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void pregatireTabel();
    void geometrieEditor();
    void golireTabel();
    void eroareBD(const dao::Error& e);
    // The names of a lookup table; nothing when the database failed (its box has been shown).
    std::optional<QStringList> denumiri(const QString& tabel);
    void cheie(int r, const QString& serie, qint64 nr);

    QMdiSubWindow* subWindow_ = nullptr;
    QList<QAction*> butoane_;
    QWidget* foaie_ = nullptr;
    bool loaded_ = false;
};
