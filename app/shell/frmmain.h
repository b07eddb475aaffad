#pragma once
// The main window: the program's multiple-document frame. Its load handler
// is the program's start-up; child windows are added to its MDI area.
#include <QMainWindow>

class QMdiArea;

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The frame that holds the child windows (register, documents, plans).
    QMdiArea* mdiArea() const { return mdi_; }

    // Start-up, in its fixed order (see frmmain.cpp). False when the program
    // must end: the database cannot be used (the message has been shown).
    bool Form_Load();

    // The main window while one exists, else nullptr.
    static frmMain* instance();

protected:
    // Closing the main window closes its child windows first, each through
    // its own unload.
    void closeEvent(QCloseEvent* event) override;

private:
    // As a multiple-document frame does: while a child window is active its
    // caption follows the program's title, "Tarvex - [Registrul 'Aparate']".
    void urmaresteFereastraActiva();

    QMdiArea* mdi_ = nullptr;
    // Both end in the destructor: ~QWidget still closes the child windows,
    // and the frame would report the one left active to code of a window
    // already gone.
    QMetaObject::Connection fereastraActiva_;
    QMetaObject::Connection titluCopil_;
};
