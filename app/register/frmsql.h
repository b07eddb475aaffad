#pragma once
// frmSQL, "Selectie avansata ...": the advanced selection over the
// instrument register. Page "Cimpuri" chooses the fields shown and their
// column order, page "Conditii" the conditions on any of the 32 fields (each
// with an optional second comparison), page "Ordonare" the sort keys. A
// search builds the SELECT from the controls, hands it to the register
// window as SirSQL and shows it there as the read-only register
// "Aparate - interogare"; the dialog stays open. The selection can be saved
// to and loaded from a *.sql file (its controls' state, not its values).
//
// Field k (1 to 32) is TitluriCampuri(k); condition row r (0 to 31) belongs
// to field r + 1 and its second comparison's controls carry index r + 100.
#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

#include "register/selectionquery.h"

class FlexGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QTabBar;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QAction;

namespace dao {
class Database;
}

class frmSQL : public QDialog {
    Q_OBJECT
public:
    explicit frmSQL(QWidget* parent = nullptr);
    ~frmSQL() override;

    // Opens the dialog modally over `parent`, loaded afresh.
    static void Afisare(QWidget* parent);

    // The load: pages, field lists, condition rows (their value lists are
    // read when first asked for; a database that cannot be opened is
    // reported and leaves the value lists empty), ordering list in field
    // order.
    void FormLoad();

    // The first k (1 to 32) whose caption is `caption`, 0 when none.
    static int16_t NumarCamp(const QString& caption) { return selectie::NumarCamp(caption); }
    // Fills a value list with "SELECT distinct column FROM table", Null as " ",
    // the first item selected. Throws dao::Error.
    static void IncarcaCombo(const QString& table, const QString& column, QComboBox* list);
    static void IncarcaCombo(dao::Database& db, const QString& table, const QString& column, QComboBox* list);
    // The values "SELECT distinct column FROM table" gives, Null as " ".
    static QStringList ValoriCombo(dao::Database& db, const QString& table, const QString& column);
    // The same of several columns of one table, read in one pass of it.
    static std::vector<QStringList> ValoriCombo(dao::Database& db, const QString& table, const QStringList& columns);
    // A value list holding `valori`, the first selected (none when empty).
    static void UmplereCombo(QComboBox* list, const QStringList& valori);

    // ---- Handlers ---------------------------------------------------------------
    // Toolbar buttons: 1 load, 2 save, 4 search, 6 close; 3 and 5 do nothing.
    void Toolbar1_ButtonClick(int index);
    void TAB1_Click(int t);          // t = 1 to 3
    void cmdInOut_Click(int index);  // 0 add, 2 remove, 4 up, 5 down; 1 and 3 nothing
    void cmdSusJos_Click(int index); // 0 up, 1 down
    void cmpCond_Click(int r);
    void chSau_Click(int r);

    // ---- Operations -------------------------------------------------------------
    void Cauta();
    void SalveazaInterogare();
    void IncarcaInterogare();

    // The selection as the controls hold it (what the search and the saved
    // file read).
    selectie::Selectie citireSelectie() const;

    // ---- Controls -----------------------------------------------------------------
    QToolBar* Toolbar1() const { return Toolbar1_; }
    QAction* buton(int index) const;  // toolbar button 1 to 6
    QTabBar* TAB1() const { return TAB1_; }
    QFrame* Frame1(int i) const { return Frame1_[i]; }
    int TabSelectat() const { return TabSelectat_; }
    QTreeWidget* SourceList() const { return SourceList_; }
    QTreeWidget* SelectList() const { return SelectList_; }
    QTreeWidget* ordList() const { return ordList_; }
    QToolButton* cmdInOut(int i) const { return cmdInOut_[i]; }
    QToolButton* cmdSusJos(int i) const { return cmdSusJos_[i]; }
    FlexGrid& tabPrev() const { return *tabPrev_; }
    QCheckBox* cmpCond(int r) const { return cmpCond_[r]; }
    QCheckBox* chSau(int r) const { return chSau_[r]; }
    // Index r or r + 100.
    QComboBox* operatie(int index) const;
    // The value list of index r or r + 100, read from the database the first
    // time it is asked for after the load (the two lists of a row at once):
    // a list shows only once its row is checked, and reading the 32 lists of
    // a large register at every opening kept the user waiting.
    QComboBox* Combo1(int index) const;
    QDateEdit* DtpSQL(int i) const { return DtpSQL_[i]; }

    void reject() override;  // the close box and Esc: as "Iesire"

private:
    void construire();
    void construireCimpuri(QFrame* page);
    void construireConditii(QFrame* page);
    void construireOrdonare(QFrame* page);
    void rescriePreview();
    void selecteazaItem(QTreeWidget* list, int p);
    static int pozitieSelectata(QTreeWidget* list);
    QDateEdit* pickerRand(int index) const;  // the picker of row index (r or r + 100), or null
    QComboBox* lista(int index) const;       // Combo1 without reading its values
    // Reads row r's values into its two lists, unless done since the load.
    // The first of a table's rows is read alone (one check costs one reading
    // of its column); once another of its rows is read, the rest come with
    // the next, in one pass of the table: the register's sixteen columns at
    // the cost of two readings of it, not sixteen.
    void citireValori(int r) const;

    QToolBar* Toolbar1_ = nullptr;
    std::array<QAction*, 6> butoane_{};
    QTabBar* TAB1_ = nullptr;
    std::array<QFrame*, 3> Frame1_{};
    int TabSelectat_ = 0;
    QTreeWidget* SourceList_ = nullptr;
    QTreeWidget* SelectList_ = nullptr;
    QTreeWidget* ordList_ = nullptr;
    std::array<QToolButton*, 6> cmdInOut_{};
    std::array<QToolButton*, 2> cmdSusJos_{};
    QGroupBox* framePrev_ = nullptr;
    FlexGrid* tabPrev_ = nullptr;
    std::array<QCheckBox*, 32> cmpCond_{};
    std::array<QCheckBox*, 32> chSau_{};
    std::array<QComboBox*, 64> operatie_{};  // 0-31 first, 32-63 second (r + 100)
    std::array<QComboBox*, 64> Combo1_{};
    std::array<QDateEdit*, 8> DtpSQL_{};
    // The rows whose value lists hold what the database had when first
    // asked for; all of them after a failure (reported once).
    mutable std::array<bool, 32> valoriCitite_{};
};
