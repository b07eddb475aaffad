#pragma once
// frmFin, "Analiza financiara": the monthly income and expense of the
// verifications due in this year or the next, for every instrument, one
// client or one department. The toolbar's buttons: 1 "Incarca", 2
// "Salveaza", 3 "Analiza", 4 "Tiparire", 5 "Iesire". A child window of the
// main window, maximised without a control box and closed through its own
// toolbar; the command bar's bands are hidden while it is open.
#include <QList>
#include <QString>
#include <QWidget>

#include <array>

#include "planning/forecast.h"

class FlexGrid;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;
class QRadioButton;
class QToolBar;

class frmFin : public QWidget {
    Q_OBJECT
public:
    explicit frmFin(QWidget* parent = nullptr);
    ~frmFin() override;

    static frmFin& instance();
    static frmFin* current();

    void Show(QMdiArea* area);
    void Form_Load();
    void Form_Unload();
    bool isLoaded() const { return loaded_; }

    void Option2_Click(int index);
    void Toolbar1_ButtonClick(int index);
    void Analiza();
    void SalveazaAnaliza();
    void IncarcaAnaliza();
    void Iesire();

    // ---- Controls and state ---------------------------------------------
    QToolBar* Toolbar1() const { return Toolbar1_; }
    QAction* buton(int index) const { return butoane_.value(index - 1); }
    QComboBox* cmbAn() const { return cmbAn_; }
    QComboBox* cmbDep() const { return cmbDep_; }
    QComboBox* cmbDepartamente() const { return cmbDepartamente_; }
    QRadioButton* Option2(int i) const { return Option2_.at(static_cast<size_t>(i)); }
    FlexGrid& Grid() const { return *Grid_; }
    QFrame* Frame1() const { return Frame1_; }
    QProgressBar* PB() const { return PB_; }
    bool AnalizaExistenta() const { return analizaExistenta_; }
    const analizaFin::Sume& sume() const { return sume_; }
    // The index of the option chosen (the first checked), 1 when none.
    int optiuneAleasa() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void alegeOptiune(int index);

    QToolBar* Toolbar1_ = nullptr;
    QList<QAction*> butoane_;
    QComboBox* cmbAn_ = nullptr;
    QComboBox* cmbDep_ = nullptr;
    QComboBox* cmbDepartamente_ = nullptr;
    std::array<QRadioButton*, 4> Option2_{};
    FlexGrid* Grid_ = nullptr;
    QFrame* Frame1_ = nullptr;
    QLabel* Label1_ = nullptr;
    QProgressBar* PB_ = nullptr;
    QMdiSubWindow* subWindow_ = nullptr;

    analizaFin::Sume sume_;
    bool analizaExistenta_ = false;
    bool loaded_ = false;
};
