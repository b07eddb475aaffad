#pragma once
// frmCE, "Certificat de etalonare": the document window of one calibration
// certificate. A new certificate starts from the register's current
// instrument (GenerareCE); the command bar's certificate tools find stored
// ones (InterogareCE, InterogareCEDupa). Its toolbar saves, deletes, prints
// and closes. A child window of the main window, maximised without a
// control box; the command bar's main bands are hidden while it is loaded.
// One long-lived window whose state outlives its closing.
#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

#include "certificates/certificat.h"
#include "certificates/certificatprint.h"

namespace dao {
class Database;
}

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;

// An entry box: one line or several, texts with CR LF line ends, a typing
// limit that never shortens a text set by the program, locked or not.
class CasetaText : public QPlainTextEdit {
    Q_OBJECT
public:
    CasetaText(int randuri, bool oLinie, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);
    // 0: no limit.
    int maxLength() const { return max_; }
    void setMaxLength(int max) { max_ = max; }
    bool locked() const { return isReadOnly(); }
    void setLocked(bool locked) { setReadOnly(locked); }
    // As high as `randuri` rows of its font; a box of more than one row
    // shows a scroll bar to a text longer than it.
    void setRanduri(int randuri);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int loc() const;  // characters that may still be typed (-1: any)
    int max_ = 0;
    bool oLinie_;
};

class frmCE : public QWidget {
    Q_OBJECT
public:
    explicit frmCE(QWidget* parent = nullptr);
    ~frmCE() override;

    // The program's window (made on first use) and the one made last.
    static frmCE& instance();
    static frmCE* current();
    // Where the window shows (the main window's area); null: a plain window.
    static QMdiArea*& zona();

    // ---- Public operations ------------------------------------------------
    // A new certificate from the current instrument (loads the window when
    // it is not loaded; an open window keeps what its boxes hold).
    void GenerareCE();
    // The value tool 1033 for a field of TBCE, with the field's stored values.
    void InterogareCE(const QString& DenCamp);
    // Finds the certificates whose field holds the value (and the number,
    // when given) and shows the first; lists the numbers found.
    void InterogareCEDupa(const QString& DenCamp, const QString& ValCamp, const QString& NrSQL = QString());

    // ---- Loading ------------------------------------------------------------
    bool isLoaded() const { return loaded_; }
    // False when the database could not be read: its box has been shown and
    // the window stays unloaded.
    bool Form_Load();
    void Form_Unload();
    void Afisare();

    // ---- Toolbar ------------------------------------------------------------
    // By key: "Salvare", "Stergere inregistrare", "Tiparire", "Inchidere fereastra".
    void Toolbar1_ButtonClick(const QString& key);
    void SalvareCE();
    void StergereCE();
    void TiparireCE();
    void Iesire();

    // ---- State ----------------------------------------------------------------
    // The record mode: "" a new certificate, " " a stored one (the heading's tooltip).
    QString modInregistrare() const;
    bool inregistrareNoua() const { return modInregistrare().isEmpty(); }
    QString PozLista;          // Poz_Lista of the instrument current at load
    qint64 idCE() const { return idCE_; }  // the stored certificate's IdCE, -1 for a new one
    ce::TiparireCE& tiparire() { return tiparire_; }

    // The certificate as the boxes hold it.
    ce::Certificat valori() const;

    // ---- Controls (public so that tests act on them as a user does) ----------
    QToolBar* Toolbar1 = nullptr;
    QAction* buton(const QString& key) const;
    CasetaText* txtNrCE = nullptr;
    QDateEdit* dtp1 = nullptr;
    CasetaText* txtObiect = nullptr;
    QComboBox* cboProducator = nullptr;
    CasetaText* txtSerie = nullptr;
    QComboBox* cboBeneficiar = nullptr;
    CasetaText* txtComanda = nullptr;
    CasetaText* txtPagini = nullptr;
    QComboBox* cboMetoda = nullptr;
    QComboBox* cboNorma = nullptr;
    CasetaText* txtConditii = nullptr;
    CasetaText* txtEtaloane = nullptr;
    CasetaText* txtRezultate = nullptr;
    CasetaText* txtIncertitudine = nullptr;
    QComboBox* cboVerificator = nullptr;
    CasetaText* txtResponsabil = nullptr;
    QComboBox* cboRezultatV = nullptr;
    CasetaText* txtClient = nullptr;
    CasetaText* txtNota = nullptr;
    CasetaText* txtInformatii = nullptr;
    std::array<QLabel*, 20> lblCamp{};

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void construire();
    // Fills a list from one column of a table, in the table's order. Throws dao::Error.
    void UmplereCombo(dao::Database& db, QComboBox* combo, const QString& tabel, const QString& coloana);
    void StergereTool(const QString& nume);
    void precompletare();
    void afisareCertificat(const ce::Certificat& c);
    void setModInregistrare(const QString& mod);
    void focus(ce::Caseta caseta);

    QMdiSubWindow* subWindow_ = nullptr;
    QList<QAction*> butoane_;
    bool loaded_ = false;
    qint64 idCE_ = -1;
    ce::TiparireCE tiparire_;
};

// Chooses the item of a drop-down list whose text is `text`; none when the
// list lacks it.
void alegereElement(QComboBox* combo, const QString& text);
