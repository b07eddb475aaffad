#pragma once
// frmLista, "Lista perioade verificare/etalonare": for one department, the
// instrument types it uses with their verification intervals, one line per
// type and interval, and beside each line the place of the verification or
// calibration that the user types in ("Editeaza"). Nothing is stored; the
// list prints as a table (Module2.TiparireTabel). A child window of the main
// window, maximised without a control box and closed through its own
// toolbar; the command bar's bands are hidden while it is open.
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class FlexGrid;
class QAction;
class QComboBox;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;

class frmLista : public QWidget {
    Q_OBJECT
public:
    explicit frmLista(QWidget* parent = nullptr);
    ~frmLista() override;

    // The program's window (made on first use) and the one made last.
    static frmLista& instance();
    static frmLista* current();

    // Loads the window when it is not loaded and shows it maximised in
    // `area` (a plain window when `area` is null); a window whose load
    // failed is not shown.
    void Show(QMdiArea* area);
    // Hides the bands, lays out the header row, fills the departments.
    // False when the database could not be read: its box has been shown and
    // the window stays unloaded (the bands shown again).
    bool Form_Load();
    // Shows the bands again.
    void Form_Unload();
    bool isLoaded() const { return loaded_; }

    // Toolbar buttons by key: "Raport", "Editeaza", "Tiparire", "Iesire".
    void Toolbar1_ButtonClick(const QString& key);
    void Raport();
    void Editeaza();
    void Tiparire();
    void Iesire();
    // Every column as wide as its header with "X" on each side, or its widest
    // cell with "H" on each side.
    void LatimeColoane();

    QToolBar* Toolbar1() const { return Toolbar1_; }
    QAction* buton(const QString& key) const;
    QComboBox* cbDep() const { return cbDep_; }
    FlexGrid& Tabel() const { return *Tabel_; }
    // The department keys, parallel to the items of cbDep.
    const QList<qint64>& cheiDepartamente() const { return chei_; }

    // The input box of "Editeaza": the answer, or nothing for Cancel. Tests
    // replace it; by default a QInputDialog.
    using InputBox = std::function<std::optional<QString>(const QString& prompt, const QString& title)>;
    static InputBox& inputBox();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void golireLista();
    void coloanaFixa();  // column 0 in the fixed colour
    int latimeText(const QString& text) const;  // twips

    QToolBar* Toolbar1_ = nullptr;
    QComboBox* cbDep_ = nullptr;
    QList<QAction*> butoane_;
    FlexGrid* Tabel_ = nullptr;
    QMdiSubWindow* subWindow_ = nullptr;
    QList<qint64> chei_;
    bool loaded_ = false;
};
