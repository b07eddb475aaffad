/*
 * Shows, for the department chosen in the toolbar's combo box, the distinct instrument types and
 * verification intervals of its instruments in a five-column grid, and lets the user type a place
 * into the last column of the selected rows. Form_Load hides the command bars, sets up the header
 * row and fills cbDep_ from tdepartamente, with each key going into chei_ at the same index.
 * Raport looks up the chosen key's pairs in taparate and turns each key into its name through its
 * lookup table. Form_Unload shows the bars again. It runs from closeEvent, Iesire and a failed
 * load, and loaded_ makes it act once per load.
 */
#include "register/frmlista.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/msgbox.h"
#include "shell/bars.h"
#include "shell/printing/tableprint.h"
#include "shell/childwindow.h"
#include "shell/windowkit.h"

namespace {
// The constructor sets this and the destructor clears it only while it still points at that
// object, so it holds the window made last.
frmLista* g_current = nullptr;

// Column order of the grid: Raport fills columns 0 to 3, and column 4 stays empty for Editeaza.
const char* const kAntete[5] = {"Nr.", "Denumire", "Departament", "Interval", "Loc verificare/etalonare"};

using windowkit::caleBD;

// The name of lookup row `cheie` (bound), "" when the key is Null or has no row.
QString denumire(dao::Database& db, const QString& sql, const QVariant& cheie) {
    // A Null key answers "" without a query. A key with no row in the lookup table also gives "".
    if (cheie.isNull()) return QString();
    auto rs = db.openRecordset(sql, {cheie});
    return rs->eof() ? QString() : rs->field(0).text();
}
}  // namespace

frmLista::InputBox& frmLista::inputBox() {
    // Built once, on the first call. Callers get a reference to the same object, so a test can
    // assign its own function to it. A dialog closed with Cancel leaves ok false and gives
    // nullopt.
    static InputBox box = [](const QString& prompt, const QString& title) -> std::optional<QString> {
        bool ok = false;
        const QString t = QInputDialog::getText(frmLista::current(), title, prompt, QLineEdit::Normal, QString(), &ok);
        return ok ? std::optional<QString>(t) : std::nullopt;
    };
    return box;
}

frmLista* frmLista::current() { return g_current; }

frmLista& frmLista::instance() {
    // The constructor stores itself in g_current, which is what gets returned here.
    if (!g_current) new frmLista();  // lives as long as the program
    return *g_current;
}

frmLista::frmLista(QWidget* parent) : QWidget(parent) {
    g_current = this;
    setObjectName(QStringLiteral("frmLista"));
    setWindowTitle(QStringLiteral("Lista perioade verificare/etalonare"));
    windowkit::fontFereastra(this);
    setAutoFillBackground(true);
    windowkit::culoare(this, QPalette::Window, QColor(0x00, 0x00, 0x80));  // dark blue

    Toolbar1_ = new QToolBar(this);
    Toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar1_->setAutoFillBackground(true);
    // The toolbar gets the application palette so it is not filled with the window's dark blue.
    Toolbar1_->setPalette(QApplication::palette());
    cbDep_ = new QComboBox(Toolbar1_);
    cbDep_->setObjectName(QStringLiteral("cbDep"));
    cbDep_->setEditable(false);
    cbDep_->setToolTip(QStringLiteral("Alegeti departamentul"));
    cbDep_->setMinimumWidth(220);
    Toolbar1_->addWidget(cbDep_);
    struct Buton {
        const char* key;
        const char* tip;
        QStyle::StandardPixmap icon;
    };
    const Buton b[4] = {{"Raport", "Genereaza raport", QStyle::SP_FileDialogDetailedView},
                        {"Editeaza", "Editeaza loc verifcare/etalonare", QStyle::SP_FileDialogContentsView},
                        {"Tiparire", "Tipareste raport", QStyle::SP_DialogSaveButton},
                        {"Iesire", "Inchide fereastra", QStyle::SP_DialogCloseButton}};
    for (const Buton& x : b) {
        const QString key = QString::fromLatin1(x.key);
        QAction* a = Toolbar1_->addAction(style()->standardIcon(x.icon), key);
        a->setObjectName(key);
        a->setToolTip(QString::fromLatin1(x.tip));
        // The key is captured by value, and each action goes through Toolbar1_ButtonClick, the
        // same entry point tests call by key.
        connect(a, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        // butoane_ keeps creation order, and buton() finds an action by the objectName set just
        // above.
        butoane_ << a;
    }

    Tabel_ = new FlexGrid(this);
    Tabel_->setObjectName(QStringLiteral("Tabel"));
    Tabel_->setCols(5);
    // Two rows: the header and one blank body row, the shape golireLista goes back to.
    Tabel_->setRows(2);
    // The first column is drawn as a fixed one; it stays in the body so that
    // its header "Nr." shows (the view's corner cell holds no text).
    Tabel_->setFixedRows(1);
    Tabel_->setFixedCols(0);
    // A double click on the list does nothing.

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(Toolbar1_);
    lay->addWidget(Tabel_, 1);
}

frmLista::~frmLista() {
    if (g_current == this) g_current = nullptr;
}

QAction* frmLista::buton(const QString& key) const {
    // Linear search by object name. An unknown key gives nullptr.
    for (QAction* a : butoane_)
        if (a->objectName() == key) return a;
    return nullptr;
}

void frmLista::Show(QMdiArea* area) {
    // A window already loaded is shown again without reloading. A failed load returns before the
    // child window is made, so nothing appears. Form_Unload clears loaded_, so the next Show loads
    // again.
    if (!loaded_ && !Form_Load()) return;
    AfisareFereastraCopil(this, area, subWindow_, QSize(1000, 700));
}

int frmLista::latimeText(const QString& text) const {
    // Grid widths are in twips, so the pixel width is scaled. For example, 40 px at 15 twips per
    // pixel gives 600.
    return QFontMetrics(Tabel_->font()).horizontalAdvance(text) * FlexGrid::twipsPerPixel();
}

void frmLista::golireLista() {
    // Back to the header plus one blank row, with that row's five cells emptied.
    Tabel_->setRows(2);
    for (int c = 0; c < 5; ++c) Tabel_->setTextMatrix(1, c, QString());
    coloanaFixa();
}

void frmLista::coloanaFixa() {
    const QColor fix = QApplication::palette().color(QPalette::Button);
    // Starts at row 1 so the header keeps its own look. It runs after each change of row count so
    // every body row gets the colour.
    for (int r = 1; r < Tabel_->Rows(); ++r) Tabel_->setCellBackColor(r, 0, fix);
}

bool frmLista::Form_Load() {
    // Set first so that the failure path's Form_Unload sees a loaded window and shows the bars
    // again.
    loaded_ = true;
    // 1.
    Module2::AscundeBare();
    // 2. The header row, two lines high; each column as wide as its header.
    Tabel_->setFont(font());
    Tabel_->setCols(5);
    golireLista();
    for (int c = 0; c < 5; ++c) {
        const QString antet = QString::fromLatin1(kAntete[c]);
        Tabel_->setTextMatrix(0, c, antet);
        // For example, the header "Nr." gets the width of "XNr.X".
        Tabel_->setColWidth(c, latimeText(QStringLiteral("X") + antet + QStringLiteral("X")));
    }
    const QFontMetrics fm(Tabel_->font());
    // Row heights are in twips too: two line spacings give room for a two-line header.
    Tabel_->setRowHeight(0, 2 * fm.lineSpacing() * FlexGrid::twipsPerPixel());
    // 3. and 4. The departments, keys beside them.
    cbDep_->clear();
    chei_.clear();
    try {
        auto db = dao::Database::open(caleBD());
        auto rs = db->openRecordset(QStringLiteral("select * from tdepartamente"));
        // An empty department table shows a message but counts as loaded. The window opens with an
        // empty combo box, and Raport then does nothing.
        if (rs->eof()) {
            MsgBox(QStringLiteral("Nu exista nici o inregistrare in Registrul 'Departamente'"), vb::vbCritical,
                   QStringLiteral("Eroare operare..."));
            return true;
        }
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            cbDep_->addItem(rs->field(1).text());
            // Column 0 is the key and column 1 the name. An item's index in cbDep_ is the index of
            // its key in chei_.
            chei_ << rs->field(0).value().toLongLong();
        }
        cbDep_->setCurrentIndex(0);
    } catch (const dao::Error& e) {
        // Whatever was filled before the error is dropped, so the combo box and chei_ stay
        // parallel.
        cbDep_->clear();
        chei_.clear();
        // Its box is all: the list does not open without its departments.
        windowkit::eroareBazaDate(e);
        // Shows the bars again and clears loaded_, so a later Show tries the load again.
        Form_Unload();
        return false;
    }
    return true;
}

void frmLista::Form_Unload() {
    // Guard so the bars are shown only once when closeEvent and Iesire both run it.
    if (!loaded_) return;
    loaded_ = false;
    Module2::AfiseazaBare();
}

void frmLista::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QWidget::closeEvent(event);
}

void frmLista::Toolbar1_ButtonClick(const QString& key) {
    // Any other key does nothing.
    if (key == QLatin1String("Raport")) Raport();
    else if (key == QLatin1String("Editeaza")) Editeaza();
    else if (key == QLatin1String("Tiparire")) Tiparire();
    else if (key == QLatin1String("Iesire")) Iesire();
}

void frmLista::Raport() {
    const int i = cbDep_->currentIndex();
    if (i < 0 || i >= chei_.size()) return;  // no department to choose
    struct Linie {
        QString tip, interval;
    };
    QList<Linie> linii;
    try {
        auto db = dao::Database::open(caleBD());
        // One report line per distinct type and interval pair. Each line then needs two more
        // queries to resolve its names.
        auto rs = db->openRecordset(QStringLiteral("select distinct tip_aparat,interval_verificare_etalonare from "
                                                   "taparate where departament=?"),
                                    {chei_[i]});
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            linii << Linie{denumire(*db, QStringLiteral("select denumire from ttipuri where tip_aparat=?"),
                                    rs->field(0).value()),
                           denumire(*db,
                                    QStringLiteral("select denumire from [tinterval verificare] where "
                                                   "interval_verificare_etalonare=?"),
                                    rs->field(1).value())};
        }
    } catch (const dao::Error& e) {
        windowkit::eroareBazaDate(e);
        return;
    }
    if (linii.isEmpty()) {
        // A department without instruments: an empty list, not another department's.
        golireLista();
        LatimeColoane();
        return;
    }
    // Header plus one row per pair. For example, 3 pairs give 4 rows, numbered 1 to 3 in column 0.
    Tabel_->setRows(static_cast<int>(linii.size()) + 1);
    const QString dep = cbDep_->currentText();
    for (int n = 1; n <= linii.size(); ++n) {
        Tabel_->setTextMatrix(n, 0, QString::number(n));
        Tabel_->setTextMatrix(n, 1, linii[n - 1].tip);
        Tabel_->setTextMatrix(n, 2, dep);
        Tabel_->setTextMatrix(n, 3, linii[n - 1].interval);
        // Each report clears column 4, so places typed for an earlier report are lost.
        Tabel_->setTextMatrix(n, 4, QString());
    }
    coloanaFixa();
    LatimeColoane();
}

void frmLista::Editeaza() {
    const std::optional<QString> raspuns =
        inputBox()(QStringLiteral("Introduceti locul unde se efectueaza") + vb::vbCrLf + QStringLiteral("verificarea/etalonarea"),
                   QStringLiteral("Editare"));
    // Cancel counts as an empty answer, so the selected rows' places are emptied as well.
    const QString loc = raspuns.value_or(QString());
    // Row and RowSel may come in either order, and the range is clamped to body rows. For example,
    // Row 5, RowSel 2 and Rows 4 give rows 2 to 3.
    const int a = std::max(1, std::min(Tabel_->Row(), Tabel_->RowSel()));
    const int b = std::min(Tabel_->Rows() - 1, std::max(Tabel_->Row(), Tabel_->RowSel()));
    for (int r = a; r <= b; ++r) Tabel_->setTextMatrix(r, 4, loc);
    LatimeColoane();
}

void frmLista::Tiparire() { Module2::TiparireTabel(*Tabel_); }

void frmLista::Iesire() {
    // Inside the MDI area the subwindow is closed, otherwise the widget itself. The Form_Unload
    // after it does nothing if closeEvent already ran it.
    if (subWindow_) subWindow_->close();
    else close();
    Form_Unload();
}

void frmLista::LatimeColoane() {
    for (int c = 0; c < Tabel_->Cols(); ++c) {
        // The header padded with "X" is the starting width. Any cell padded with "H" that is wider
        // takes its place.
        int w = latimeText(QStringLiteral("X") + Tabel_->TextMatrix(0, c) + QStringLiteral("X"));
        for (int r = 1; r < Tabel_->Rows(); ++r)
            w = std::max(w, latimeText(QStringLiteral("H") + Tabel_->TextMatrix(r, c) + QStringLiteral("H")));
        Tabel_->setColWidth(c, w);
    }
}
