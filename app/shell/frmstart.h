#pragma once
// frmStart, the start-up summary: the instruments by state and by due date
// and the verifications planned for today, counted at each showing, on a
// dark blue window that waits for "Continuare". Start-up shows it after the
// splash; the summary command shows it again.
#include <QDialog>

#include <array>
#include <optional>

#include "platform/dao/dao.h"

class QLabel;
class QPushButton;

class frmStart : public QDialog {
    Q_OBJECT
public:
    explicit frmStart(QWidget* parent = nullptr);

    // Loads the summary (counts from tarv7.mdb in the program folder) and
    // shows it modally (ServiceDialogs::run). When the database cannot be
    // read the reason is shown in a box and false is returned; the window is
    // not shown. At start-up (`pornire`) that is start-up's box, as the
    // program ends after it; later the box of a database failure.
    static bool Afisare(QWidget* parent = nullptr, bool pornire = false);

    // The load handler: every count from the database. False, with the
    // counts left at "0", when the database cannot be read (nothing shown).
    bool Form_Load();
    // Why the last load failed.
    const std::optional<dao::Error>& eroare() const { return eroare_; }

    std::array<QLabel*, 11> Label1{};  // the counts
    std::array<QLabel*, 11> Label2{};  // their captions
    QPushButton* Command1 = nullptr;   // "&Continuare"

    void Command1_Click();

private:
    std::optional<dao::Error> eroare_;
};
