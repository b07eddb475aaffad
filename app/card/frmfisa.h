#pragma once
// frmFisa, "Fisa aparat": the record card of the register's current
// instrument. Thirteen identity lines read once from the pane TabelAparat
// when the window loads, and one of three history lists of the instrument:
// verifications and calibrations (TBCE), repairs (TBReparatii), test reports
// (TBTestare). A double click chooses a verification or repair row, which
// "Sterge inregistrarea selectata" deletes after a confirmation; "Tiparire"
// prints the two-panel card (card/fisaprint.h). A child window of the main
// window, maximised without a control box and closed through its own
// toolbar; the command bar's bands are hidden while it is open.
#include <QString>
#include <QVector>
#include <QWidget>

#include <array>

#include "card/fisadata.h"

class FlexGrid;
namespace dao {
class Database;
}
class QAction;
class QGroupBox;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;
class QRadioButton;
class QToolBar;

class frmFisa : public QWidget {
    Q_OBJECT
public:
    explicit frmFisa(QWidget* parent = nullptr);
    ~frmFisa() override;

    // The program's window (made on first use) and the one made last.
    static frmFisa& instance();
    static frmFisa* current();

    // Loads the window when it is not loaded and shows it maximised in
    // `area` (a plain window when `area` is null); a window whose load
    // failed is not shown.
    void Show(QMdiArea* area);
    // Hides the bands, reads the current instrument, fills the three lists.
    // False when the database could not be opened: its box has been shown
    // and the window stays unloaded (the bands shown again).
    bool Form_Load();
    // Shows the bands again.
    void Form_Unload();
    bool isLoaded() const { return loaded_; }

    // The list shown: 0 "Verificari", 1 "Reparatii", 2 "Rapoarte de testare
    // metrologica".
    void opVizualizare_Click(int index);
    // Chooses the current row of the list shown for the delete.
    void TabFis_DblClick(int index);
    // Deletes the chosen row after "Sinteti sigur ...?".
    void cmdSterge_Click();
    // By position: 1 "Tiparire", 2 "Iesire"; others do nothing.
    void Toolbar1_ButtonClick(int button);
    // Prints the card as it stands.
    void TiparesteFisa();

    // ---- Controls -------------------------------------------------------
    QToolBar* Toolbar1() const { return Toolbar1_; }
    QAction* buton(int button) const;  // 1 or 2
    QLabel* Label1(int i) const { return Label1_.at(static_cast<size_t>(i)); }
    QLabel* Label2(int i) const { return Label2_.at(static_cast<size_t>(i)); }
    QGroupBox* Frame1() const { return Frame1_; }
    QRadioButton* opVizualizare(int i) const { return opVizualizare_.at(static_cast<size_t>(i)); }
    QPushButton* cmdSterge() const { return cmdSterge_; }
    FlexGrid& TabFis(int i) const { return *TabFis_.at(static_cast<size_t>(i)); }

    // The choice for the delete: "TBCE", "TReparatii" or empty, and the row.
    QString Tag() const { return tag_; }
    int RandAles() const { return rand_; }
    // The table key of data row `row` (from 1) of list `index`; -1 when none.
    qint64 cheie(int index, int row) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void InterogareVerificari();
    void InterogareReparatii();
    void InterogareTestari();
    void interogare(fisa::Lista lista);
    // Fills a list from an open database; null: the header alone.
    // False when the database failed (its box has been shown); the list
    // then shows its header alone.
    bool interogare(fisa::Lista lista, dao::Database* db);
    void latimeColoane(FlexGrid& grid);
    // The lists take the room of the body under the view frame: as wide as
    // their columns while the body allows it (else they scroll), down to its foot.
    void asezareListe();
    int latimeText(const QString& text) const;  // twips, in the window's font
    int listaAleasa() const;

    QToolBar* Toolbar1_ = nullptr;
    QVector<QAction*> butoane_;
    std::array<QLabel*, fisa::NumarEtichete> Label1_{};
    std::array<QLabel*, fisa::NumarEtichete> Label2_{};
    QGroupBox* Frame1_ = nullptr;
    std::array<QRadioButton*, 3> opVizualizare_{};
    QPushButton* cmdSterge_ = nullptr;
    std::array<FlexGrid*, 3> TabFis_{};
    std::array<int, 3> latimeListe_{};  // the width each list's columns need, in pixels
    std::array<QVector<qint64>, 3> chei_;
    QMdiSubWindow* subWindow_ = nullptr;

    fisa::Aparat aparat_;
    QString tag_;
    int rand_ = 0;
    bool loaded_ = false;
};
