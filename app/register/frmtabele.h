#pragma once
// frmTabele, the register window: the program's working surface. The grid
// Tabel shows one register at a time (the instruments through Query3, or a
// lookup table, or the advanced selection's result); the pane TabelAparat
// below it holds the current record, and in the instrument register the
// current instrument that every document reads (field i of Query2 with its
// name at row i mod 10, column 2*(i div 10), its value one column right).
// While the planner is shown its calendar takes the pane's place.
//
// One long-lived window: Load and Unload run the window's load and unload
// steps; its variables outlive an unload. The program's instance is
// frmTabele::current().
#include <QDate>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

#include "register/tabelehooks.h"

class DataControl;
class FlexGrid;
class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;

namespace dao {
class Error;
}

class frmTabele : public QWidget {
    Q_OBJECT
public:
    explicit frmTabele(QWidget* parent = nullptr);
    ~frmTabele() override;

    // The program's register window (the one made last), or nullptr.
    static frmTabele* current();
    // The program's register window, made on first use.
    static frmTabele& instance();

    // ---- Showing, load and unload -----------------------------------------
    // Shows the window maximised in `area` without a control box (a plain
    // window when `area` is null); loads it first when it is not loaded.
    // False when the load failed (its message has been shown).
    bool Show(QMdiArea* area = nullptr);
    // The load steps: instrument register in its default order, first record
    // selected, pane filled, planner set up and hidden.
    bool Load();
    // Closes the planner's connection and the grid's data control, hides it.
    void Unload();
    bool isLoaded() const { return loaded_; }
    // Whether the register last loaded (SelectBD) could be read: false after a
    // database failure left the grid empty.
    bool RegistruIncarcat() const { return registruIncarcat_; }

    // ---- Public operations ----------------------------------------------------
    // Register menu item Index (0 to 2, 4 to 13): switches the register. Other
    // values do nothing. Filters are left as they are (the register list of
    // the command bar relies on that); the window's own menu leaves filter
    // mode before it calls this.
    void mTabele_Click(int Index);
    // Record operation: 0 add, 1 modify, 2 delete, 3 next, 4 previous,
    // 5 first, 6 last; other values do nothing.
    void mOperatii_Click(int Index);
    // Loads register NumeMeniu (a menu caption, "&" allowed; "uery2";
    // "Aparate - interogare") sorted by grid column C, selects row Linie
    // (lowered by one when it equals the row count) and refreshes the pane
    // when Actualizare. Returns Linie as used. A database failure is shown
    // in a message box and leaves the window usable.
    int SelectBD(const QString& NumeMeniu, int Linie = 1, bool Actualizare = true, int C = 0);
    // Every column as wide as its widest text plus "XX"; shows the grid.
    static void LatimeColoane(FlexGrid& NumeTab);

    // The pane for instrument NewRow (its Nr_crt), from Query2.
    void ActualizareDateAparatTabelAparate(int64_t NewRow);
    // The pane from row NewRow of the register grid.
    void ActualizareDateAparat(int NewRow);
    // While the planner is shown a change of row leaves the pane as it was;
    // this brings it up to the grid's current row then. Whatever reads the
    // current instrument (the documents, the card) reads it through here, so
    // it always takes the row the register has selected.
    void PanouLaZi();
    // The pane could not be read from the database (its box has been shown):
    // it holds no instrument, though the register's current row is one.
    bool PanouNecitit() const { return panouNecitit_; }
    // The pane holds the current record: read again when the database failed
    // as it was read; false when it fails again (its box has been shown).
    bool PanouCitit();

    // The filters of the instrument register (they keep TabelCurent and
    // MeniuSelectat). IndexCampTabel is the dictionary index (1 to 31) of
    // the filtered column; the group's table and value come from `grup`, or
    // from the command bar (tabeleHooks().grupAles) in the short forms.
    void FiltruGeneral(int IndexCampTabel, const QDate& DataStart, const QDate& DataStop, bool NextCal, int C);
    void FiltruGeneral(int IndexCampTabel, const GrupAles& grup, const QDate& DataStart, const QDate& DataStop,
                       bool NextCal, int C);
    void FiltruData(const QDate& DataStart, const QDate& DataStop, bool NextCal, int C);
    void FiltruGrup(int IndexCampTabel, int C);
    void FiltruGrup(int IndexCampTabel, const GrupAles& grup, int C);

    // The planner calendar: True shows it in the pane's place and captions
    // the window "Planificator lucrari"; False hides it and shows the pane.
    void PlanerVisible(bool vizibil);
    // The planner counts as shown exactly while its calendar is visible.
    bool PlanerAfisat() const;
    // The widget the planner's calendar, year list and day list live in.
    QWidget* zonaPlaner() const { return zonaPlaner_; }

    // ---- Controls -------------------------------------------------------------
    FlexGrid& Tabel() const { return *Tabel_; }
    FlexGrid& TabelAparat() const { return *TabelAparat_; }
    DataControl& dtaTabel() const { return *dtaTabel_; }
    QMenuBar* meniu() const { return menuBar_; }
    // The menu items: mTabele(i) (nullptr for 3), mOperatii(i), mView(i), mBD(i).
    QAction* mTabele(int i) const;
    QAction* mOperatii(int i) const;
    QAction* mView(int i) const;
    QAction* mBD(int i) const;
    QAction* mnuPlanificare() const { return mnuPlanificare_; }
    QAction* mAbout() const { return mAbout_; }
    // The record count last shown ("Total inregistrari: N").
    QString textNumarInregistrari() const { return textNumar_; }

    // The grid's events, public so that tests and the search can drive them.
    void Tabel_Click();
    void Tabel_DblClick();
    void Tabel_KeyUp(int key);
    void Tabel_RowColChange();

    // Module2.SortareFiltru and Module2.SortareRegistru: a click on the
    // header row sorts by the clicked column (MouseCol).
    void SortareFiltru();
    void SortareRegistru();
    // frmMain.RefreshGeneral without a command bar: the last filter again,
    // as the filter flags have it, sorted by column C.
    void reaplicareFiltru(int C);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void construireMeniu();
    void asezare();
    // The pane shows all its columns in its width (see asezarePanou in the .cpp).
    void asezarePanou();
    void meniuRegistre(int index);
    void meniuPlanificare();
    void meniuView(int index);
    void meniuBD(int index);
    void despre();
    void deschideEditor();
    void afisareNumar(bool reasezare);
    // The register menu index of the register shown; -1 for the query register.
    int indexRegistruAfisat() const;
    void refacerePanou();
    void golirePanou();
    bool incarcareSql(const QString& sql, const QString& ordineCitire = QString(), int C = 0);
    QString query3();
    void aplicareFiltru(bool data, bool grup, int IndexCampTabel, const GrupAles& grup_, const QDate& DataStart,
                        const QDate& DataStop, bool NextCal, int C, bool reasezare);
    void eroareBD(const dao::Error& e);

    FlexGrid* Tabel_ = nullptr;
    FlexGrid* TabelAparat_ = nullptr;
    QWidget* zonaPlaner_ = nullptr;
    std::unique_ptr<DataControl> dtaTabel_;
    QMenuBar* menuBar_ = nullptr;
    QAction* mTabele_[14] = {};
    QAction* mOperatii_[7] = {};
    QAction* mView_[2] = {};
    QAction* mBD_[2] = {};
    QAction* mnuPlanificare_ = nullptr;
    QAction* mAbout_ = nullptr;
    QMdiSubWindow* subWindow_ = nullptr;
    QString textNumar_;
    bool loaded_ = false;
    bool registruIncarcat_ = false;
    bool incarcare_ = false;  // a reload is running: the row changes it makes do not refill the pane
    bool panouGol_ = true;    // the pane holds no record (empty register or not filled yet)
    bool panouInvechit_ = false;  // the current row changed while the planner was shown
    bool panouNecitit_ = false;   // the database failed as the pane was read

    // The last filter applied, for a re-sort when no command bar answers.
    struct UltimulFiltru {
        bool data = false;
        bool grup = false;
        int indexCamp = 0;
        GrupAles grupAles;
        QDate start;
        QDate stop;
        bool nextCal = true;
    };
    std::optional<UltimulFiltru> ultimulFiltru_;
};
