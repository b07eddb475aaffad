#pragma once
// frmSet, the options dialog ("Optiuni program"): the weekdays on which the
// automatic planner may place verifications. "Salvare" puts the boxes into
// Setari and writes setari.cfg (record 1, 18 bytes); "Iesire" closes
// without saving. The weekdays take effect at once; the automatic-planning
// flag is read at the next start.
#include <QDialog>

#include <array>

class QAction;
class QCheckBox;
class QFrame;
class QRadioButton;
class QTabBar;
class QToolBar;

class frmSet : public QDialog {
    Q_OBJECT
public:
    explicit frmSet(QWidget* parent = nullptr);

    // Loads the dialog from Setari and shows it modally (ServiceDialogs::run).
    static void Afisare(QWidget* parent = nullptr);

    // The load handler: the boxes from Setari, the first frame shown.
    void Form_Load();
    // 1 "Salvare", 2 "Iesire".
    void TB_ButtonClick(int button);
    void Tab1_Click();

    QToolBar* TB = nullptr;
    QAction* Salvare = nullptr;  // button 1
    QAction* Iesire = nullptr;   // button 2
    QTabBar* Tab1 = nullptr;
    std::array<QFrame*, 2> Frame1{};
    std::array<QCheckBox*, 8> Check1{};       // 0 to 6 Monday to Sunday, 7 automatic planning (never visible)
    std::array<QRadioButton*, 2> Option1{};   // in Frame1(1), never visible
    int indexCadru() const { return index_; }

private:
    int index_ = 0;  // the frame shown
};
