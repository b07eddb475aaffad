#pragma once
// frmSplash, the splash and about box: the product name and version on a
// dark blue panel. It closes itself 5 seconds after it loads (Timer1, the
// program's only timer), or at once on a key press, a click on the panel or
// a click on "inchide fereastra..."; each way stops the timer first.
#include <QDialog>

#include <array>

class QFrame;
class QLabel;
class QTimer;

class frmSplash : public QDialog {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);
    ~frmSplash() override;

    // Loads the splash and shows it modally (ServiceDialogs::run) until it
    // closes; start-up, the about command and the register's menu call this.
    static void Afisare(QWidget* parent = nullptr);

    // The load handler: the texts, the picture beside the name, the timer started.
    void Form_Load();
    // Stops the timer and closes the window (every way of closing ends here).
    void Unload();

    // The program's version, "major.minor.revision".
    static QString Versiune();

    QFrame* Frame1 = nullptr;
    std::array<QLabel*, 2> lblProductName{};  // green, and silver 30 twips lower right
    QLabel* Picture1 = nullptr;
    QLabel* Image1 = nullptr;                 // the logo
    QLabel* lblVersion = nullptr;
    QLabel* lblPlatform = nullptr;
    QLabel* lblWarning = nullptr;             // "inchide fereastra..."
    QTimer* Timer1 = nullptr;

    // The events, public so that tests can raise them.
    void Timer1_Timer();
    void Frame1_Click();
    void lblWarning_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
