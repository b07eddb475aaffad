#pragma once
// frmAnualPlanificare, "Planificare anuala ": the annual verification plan
// of one department. The year and department lists and the buttons
// "Incarca", "Salveaza", "Planif", "Realiz", "Print", "Iesire" stand in its
// toolbar; the grid shows per type the due count, the planned (P) and done
// (R) counts of every month and their totals. A child window of the main
// window, maximised without a control box and closed through its own
// toolbar; the command bar's bands are hidden while it is open, and it keeps
// its own connection to tarv7.mdb from its load to its unload.
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "planning/annualplan.h"

class FlexGrid;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;
class QToolBar;

namespace dao {
class Database;
}

class frmAnualPlanificare : public QWidget {
    Q_OBJECT
public:
    explicit frmAnualPlanificare(QWidget* parent = nullptr);
    ~frmAnualPlanificare() override;

    // The program's window (made on first use) and the one made last.
    static frmAnualPlanificare& instance();
    static frmAnualPlanificare* current();

    // Loads the window when it is not loaded and shows it maximised in
    // `area` (a plain window when `area` is null).
    void Show(QMdiArea* area);
    void Form_Load();
    void Form_Unload();
    void Form_Resize();
    bool isLoaded() const { return loaded_; }

    // The toolbar's buttons by index: 3 "Incarca", 4 "Salveaza", 6 "Planif",
    // 7 "Realiz", 8 "Print", 10 "Iesire"; other indexes do nothing.
    void Toolbar1_ButtonClick(int index);
    // Sets CheieDepartament from the department chosen.
    void cmbDep_Click();
    // The plan computation of the year and department chosen.
    void btnGenTabel_Click();
    void CompleteazaRealizate();
    void SalveazaPlanificare();
    // True when a plan was read and shown.
    bool IncarcaPlanificare();
    void AfiseazaPlanificare();
    void TiparireRaport(FlexGrid& grid);
    void Iesire();

    // ---- Controls and state ---------------------------------------------
    QToolBar* Toolbar1() const { return Toolbar1_; }
    QAction* buton(int index) const;
    QComboBox* cmbAn() const { return cmbAn_; }
    QComboBox* cmbDep() const { return cmbDep_; }
    FlexGrid& tabel() const { return *tabel_; }
    QFrame* Frame1() const { return Frame1_; }
    QProgressBar* PB() const { return PB_; }
    const planAnual::Plan& plan() const { return plan_; }
    bool PlanExistent() const { return planExistent_; }
    qint64 CheieDepartament() const { return cheieDepartament_; }
    // The window's own connection; null when the database could not be opened.
    dao::Database* baza() const { return db_.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The year and department a plan stands under.
    struct AnPlan {
        QString an;
        planAnual::Departament departament;
    };

    bool bazaDisponibila();
    // The department list on the department of key `cheie` (and
    // CheieDepartament with it); nothing when the list lacks it.
    void alegereDepartament(qint64 cheie);
    // The department row of key `cheie` in the list; nothing when it lacks it.
    std::optional<planAnual::Departament> departament(qint64 cheie) const;
    // The year and department the lists show.
    AnPlan alesInListe() const;
    // Both lists back on the plan shown, when one is shown.
    void listeLaPlan();
    // The year and department "Realiz" counts and the printout is headed
    // with: the plan's own while its counts belong to them, else the lists'.
    AnPlan anPlanLegat() const;

    QToolBar* Toolbar1_ = nullptr;
    QList<QAction*> butoane_;   // parallel to indexes_
    QList<int> indexuri_;
    QComboBox* cmbAn_ = nullptr;
    QComboBox* cmbDep_ = nullptr;
    FlexGrid* tabel_ = nullptr;
    QFrame* Frame1_ = nullptr;
    QLabel* Label1_ = nullptr;
    QProgressBar* PB_ = nullptr;
    QMdiSubWindow* subWindow_ = nullptr;

    std::unique_ptr<dao::Database> db_;
    QString eroareBaza_;
    QList<qint64> cheiDepartamente_;  // parallel to cmbDep's items
    planAnual::Plan plan_;
    bool planExistent_ = false;
    qint64 cheieDepartament_ = 0;
    // The year and department the plan on screen stands under: those
    // computed; for a plan loaded from its file (which holds neither), those
    // the lists showed at the load, and those of every "Realiz" after it.
    // Nothing while no plan is shown.
    std::optional<AnPlan> planAfisat_;
    // The plan shown came from a file: "Realiz" counts the year and
    // department the lists show, and they become the plan's.
    bool dinFisier_ = false;
    // The counts on screen belong to planAfisat_ (a computed plan, or a
    // loaded one "Realiz" has counted): the lists then go back to it before
    // "Realiz" or "Print", which take its year and department.
    bool legat_ = false;
    bool loaded_ = false;
};
