#pragma once
// frmBM2, "Buletin de Masurare": the measurement bulletin. A child window of
// the main window built on the test report's design: a header describing
// the measured object and the measurement, then up to 19 characteristics
// with their measured values (grid rows 1 to 19), every cell edited in place.
// Opened on a new bulletin (GenerareBM) or on a stored one found by the
// command bar's query tools (InterogareBMDupa).
//
// One long-lived window: NumereExistente and the line keys outlive its
// closing; every load sets the number, the date, the boxes, the grid and
// the mode afresh. The work without the window lives in testreports/bmdata.h.
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class FlexGrid;
class QAction;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QPlainTextEdit;
class QToolBar;

namespace dao {
class Error;
}

class frmBM2 : public QWidget {
    Q_OBJECT
public:
    explicit frmBM2(QWidget* parent = nullptr);
    ~frmBM2() override;

    static frmBM2& instance();
    static frmBM2* current();
    static void setArea(QMdiArea* area);

    static const QString ModStocat;  // "Click pentru editarea campului"

    // ---- Public operations (the command bar) -----------------------------------
    void GenerareBM();
    void InterogareBM(const QString& DenCamp);
    void InterogareBMDupa(const QString& DenCamp, const QString& ValCamp, const QString& NrSQL = QString());
    // Removes the first tool of child band "BM2" named exactly NumeTool, then
    // lays the bar out again.
    static void StergereTool(const QString& NumeTool);

    // ---- Toolbar: "Salvare", "Stergere inregistrare", "Tiparire",
    // "Inchidere fereastra" --------------------------------------------------------
    void Toolbar1_ButtonClick(const QString& key);
    void cmdSalvare_Click();
    void cmdStergere_Click();
    void cmdTiparire_Click();
    void cmdIesire_Click();

    // The number check as the focus leaves txtNrBM: true when the move is
    // cancelled (a new bulletin's number is in NumereExistente, brought up
    // to date first: read again when the file was written since).
    bool txtNrBM_Validate();

    // ---- Load, unload, show -----------------------------------------------------
    bool Form_Load();
    void Form_Unload();
    bool isLoaded() const { return loaded_; }
    void Show();

    // ---- Cells -----------------------------------------------------------------------
    void Intrare(int r, int c);
    void TabelBM_EnterCell();
    void TabelBM_Scroll();
    void txtInput_Change();

    // ---- Controls ---------------------------------------------------------------------
    QLineEdit* txtClient = nullptr;
    QLineEdit* txtNrBM = nullptr;
    QDateEdit* dtp1 = nullptr;
    QLineEdit* txtObiect = nullptr;
    QLineEdit* txtFabricatie = nullptr;
    QLineEdit* txtTip = nullptr;
    QLineEdit* txtSerie = nullptr;
    QLineEdit* txtCaracteristici = nullptr;
    QLineEdit* txtSolicitant = nullptr;
    QLineEdit* txtMetoda = nullptr;
    QLineEdit* txtEtaloane = nullptr;
    QLineEdit* txtValabilitateE = nullptr;
    QLineEdit* txtObservatii = nullptr;
    QLineEdit* txtRezultat = nullptr;       // hidden
    QLineEdit* txtValabilitateV = nullptr;  // hidden
    QLineEdit* txtSef = nullptr;
    QLineEdit* txtExecutant = nullptr;
    FlexGrid* TabelBM = nullptr;
    QPlainTextEdit* txtInput = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QAction* buton(int index) const;  // 1 to 4

    // The Numar of every TBM2 row ({0} for none), read when GenerareBM last
    // ran and again by the number check whenever the file has been written
    // since (by this copy, another or any program): they stand for the file
    // at the change counter ContorNumere, when it is known.
    QList<qint64> NumereExistente;
    std::optional<quint32> ContorNumere;
    // Per grid row 1..k: the characteristic stored for the line and its row.
    QStringList CheiRanduri;
    QList<qint64> Chei;

    QString Mod() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    // Form_Load's work once the next number is known.
    void incarcare(qint64 numar);
    void pregatireTabel(bool incarcat);
    void golireTabel();
    void eroareBD(const dao::Error& e);
    QList<QLineEdit*> casete() const;
    // NumereExistente read again unless the file is as they were read from;
    // a file that cannot be read leaves them as they are (the save checks
    // the number against the file itself).
    void aducereLaZiNumere();

    QMdiSubWindow* subWindow_ = nullptr;
    QList<QAction*> butoane_;
    QWidget* foaie_ = nullptr;
    bool loaded_ = false;
};
