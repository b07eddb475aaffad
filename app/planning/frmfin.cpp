/*
 * Runs one financial analysis window. Its grid has a caption row and a fixed first column, and the
 * constructor sets it to 14 rows by 3 columns. Form_Load fills the client list from tclienti and
 * the department list from tdepartamente, resets the grid to its captions and checks option 1. The
 * four radio options choose how the analysis is filtered, and Option2_Click enables only the list
 * an option uses. Analiza puts the year, the option and both list texts into a filter, runs
 * analizaFin::Analiza under a progress frame and shows the sums. Save and load move the grid's
 * text, with the option, to and from .fin files. Each database step opens its own connection
 * rather than keeping one.
 */
#include "planning/frmfin.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QRadioButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "planning/forecastfile.h"
#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/longwork.h"
#include "platform/ui/msgbox.h"
#include "register/frmtabele.h"
#include "shell/bars.h"
#include "shell/printing/tableprint.h"
#include "shell/childwindow.h"
#include "shell/windowkit.h"

namespace {
// The window made last. The constructor sets it, and the destructor clears it only while it still
// points at that window.
frmFin* g_current = nullptr;

using windowkit::px;

using windowkit::caleBD;

using windowkit::culoare;

// Builds the dialog request shared by load and save: filtered to .fin files and starting in the
// program's folder.
FileDialogRequest cerere(FileDialogRequest::Kind kind, const QString& titlu) {
    FileDialogRequest r;
    r.kind = kind;
    r.title = titlu;
    r.filter = QStringLiteral("Fisiere financiare (*.fin)|*.fin|");
    r.directory = ProgramFolder::path();
    return r;
}
}  // namespace

frmFin* frmFin::current() { return g_current; }

frmFin& frmFin::instance() {
    if (!g_current) new frmFin();  // lives as long as the program
    return *g_current;
}

frmFin::frmFin(QWidget* parent) : QWidget(parent) {
    g_current = this;
    setObjectName(QStringLiteral("frmFin"));
    setWindowTitle(QStringLiteral("Analiza financiara"));
    windowkit::fontFereastra(this);
    setAutoFillBackground(true);
    // Dark blue background. The labels and options are then made yellow, and the toolbar, grid and
    // frame get the application palette back.
    culoare(this, QPalette::Window, QColor(0, 0, 128));

    Toolbar1_ = new QToolBar(this);
    Toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar1_->setAutoFillBackground(true);
    Toolbar1_->setPalette(QApplication::palette());
    struct Buton {
        const char* caption;
        const char* tip;
        QStyle::StandardPixmap icon;
    };
    const Buton b[5] = {{"Incarca", "Incarca analiza financiara", QStyle::SP_DialogOpenButton},
                        {"Salveaza", "Salveaza analiza financiara", QStyle::SP_DialogSaveButton},
                        {"Analiza", "Analiza financiara", QStyle::SP_FileDialogDetailedView},
                        {"Tiparire", "Tipareste analiza financiara", QStyle::SP_FileIcon},
                        {"Iesire", "Inchide fereastra", QStyle::SP_DialogCloseButton}};
    for (int i = 0; i < 5; ++i) {
        const QString caption = QString::fromLatin1(b[i].caption);
        QAction* a = Toolbar1_->addAction(style()->standardIcon(b[i].icon), caption);
        a->setObjectName(caption);
        a->setToolTip(QString::fromLatin1(b[i].tip));
        // Buttons are numbered from 1, so the action at position i answers index i + 1, which
        // matches buton()'s index - 1.
        connect(a, &QAction::triggered, this, [this, i] { Toolbar1_ButtonClick(i + 1); });
        butoane_ << a;
    }

    // The year, the options and their lists above the grid.
    auto* filtre = new QWidget(this);
    auto* fl = new QGridLayout(filtre);
    auto* an = new QLabel(QStringLiteral("An"), filtre);
    culoare(an, QPalette::WindowText, Qt::yellow);
    cmbAn_ = new QComboBox(filtre);
    cmbAn_->setObjectName(QStringLiteral("cmbAn"));
    const char* const optiuni[4] = {"Client", "Toate", "Departament", "Toate departamentele"};
    for (int i = 0; i < 4; ++i) {
        auto* o = new QRadioButton(QString::fromLatin1(optiuni[i]), filtre);
        o->setObjectName(QStringLiteral("Option2_%1").arg(i));
        culoare(o, QPalette::WindowText, Qt::yellow);
        connect(o, &QRadioButton::clicked, this, [this, i] { Option2_Click(i); });
        Option2_[static_cast<size_t>(i)] = o;
    }
    // Hidden but still enabled, so alegeOptiune can check it from a loaded file.
    Option2_[3]->setVisible(false);  // chosen only by a loaded file
    cmbDep_ = new QComboBox(filtre);
    cmbDep_->setObjectName(QStringLiteral("cmbDep"));
    cmbDep_->setMinimumWidth(px(3000));
    cmbDepartamente_ = new QComboBox(filtre);
    cmbDepartamente_->setObjectName(QStringLiteral("cmbDepartamente"));
    cmbDepartamente_->setMinimumWidth(px(3000));
    fl->addWidget(an, 0, 0);
    fl->addWidget(cmbAn_, 0, 1);
    // Option 1 sits above option 0 on screen, while the array keeps the options in index order.
    fl->addWidget(Option2_[1], 1, 0);
    fl->addWidget(Option2_[0], 2, 0);
    fl->addWidget(cmbDep_, 2, 1);
    fl->addWidget(Option2_[2], 3, 0);
    fl->addWidget(cmbDepartamente_, 3, 1);
    fl->setColumnStretch(2, 1);

    Grid_ = new FlexGrid(this);
    Grid_->setObjectName(QStringLiteral("Grid"));
    {
        // The grid keeps the usual colours on the dark blue window: inherited,
        // the blue filled its fixed column below the rows and faded its corner
        // caption "Luna". Every role is set, so that none is taken from the window.
        QPalette obisnuit = QApplication::palette();
        obisnuit.setResolveMask(~QPalette::ResolveMask(0));
        Grid_->setPalette(obisnuit);
    }
    Grid_->setFixedRows(1);
    Grid_->setFixedCols(1);
    // Thirteen data rows under the caption row, and two columns beside the fixed one.
    Grid_->setRows(14);
    Grid_->setCols(3);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Toolbar1_);
    lay->addWidget(filtre);
    lay->addWidget(Grid_, 1);

    Frame1_ = new QFrame(this);
    Frame1_->setObjectName(QStringLiteral("Frame1"));
    Frame1_->setAutoFillBackground(true);
    Frame1_->setPalette(QApplication::palette());
    // Only sized here; Analiza centres it on each run.
    Frame1_->resize(px(5325), px(795));
    Label1_ = new QLabel(QStringLiteral("Asteptati ..."), Frame1_);
    Label1_->setAlignment(Qt::AlignCenter);
    PB_ = new QProgressBar(Frame1_);
    PB_->setObjectName(QStringLiteral("PB"));
    auto* pl = new QVBoxLayout(Frame1_);
    pl->addWidget(Label1_);
    pl->addWidget(PB_);
    Frame1_->hide();
}

frmFin::~frmFin() {
    if (g_current == this) g_current = nullptr;
}

void frmFin::Show(QMdiArea* area) {
    if (!loaded_) Form_Load();
    AfisareFereastraCopil(this, area, subWindow_);
}

void frmFin::Form_Load() {
    loaded_ = true;
    // 1.
    Module2::AscundeBare();
    // Cleared first, so Salveaza is refused until an analysis or a load fills the grid.
    analizaExistenta_ = false;
    // 2. The grid starts with its captions only.
    Grid_->setRows(14);
    Grid_->setCols(3);
    Grid_->Clear();
    analizaFin::AntetGrid(*Grid_);
    frmTabele::LatimeColoane(*Grid_);
    // 3. and 4.
    cmbDep_->clear();
    cmbDepartamente_->clear();
    // Re-enabled first; the checks below disable any option whose list comes back empty.
    for (QRadioButton* o : Option2_) o->setEnabled(true);
    try {
        // A local connection, closed when it leaves scope at the end of the try block.
        auto db = dao::Database::open(caleBD());
        auto rs = db->openRecordset(QStringLiteral("tclienti"));
        // Only field 1, the text, is kept; the filter later carries the list text, not a key.
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) cmbDep_->addItem(rs->field(1).text());
        auto rd = db->openRecordset(QStringLiteral("tdepartamente"));
        for (rd->moveFirst(); !rd->eof(); rd->moveNext()) cmbDepartamente_->addItem(rd->field(1).text());
        analizaFin::StergeTabel(*db, analizaFin::kTabelLucru);
    } catch (const dao::Error& e) {
        windowkit::eroareDescriere(e);
    }
    // An empty list disables its option, so it cannot be chosen with nothing to pick. A failed
    // open leaves both lists empty, so only option 1 stays usable.
    if (cmbDep_->count() == 0) Option2_[0]->setEnabled(false);
    else cmbDep_->setCurrentIndex(0);
    if (cmbDepartamente_->count() == 0) Option2_[2]->setEnabled(false);
    else cmbDepartamente_->setCurrentIndex(0);
    // setChecked emits no clicked signal, so alegeOptiune calls Option2_Click itself to disable
    // both lists.
    alegeOptiune(1);
    // 5.
    const int an = Clock::today().year();
    cmbAn_->clear();
    // Only this year and the next; the current year is chosen.
    cmbAn_->addItems({QString::number(an), QString::number(an + 1)});
    cmbAn_->setCurrentIndex(0);
}

void frmFin::Form_Unload() {
    if (!loaded_) return;
    loaded_ = false;
    // A fresh connection is opened just to drop the work table.
    try {
        auto db = dao::Database::open(caleBD());
        analizaFin::StergeTabel(*db, analizaFin::kTabelLucru);
    } catch (const dao::Error&) {
        // Left behind, TFin is dropped at the next load or analysis.
    }
    Module2::AfiseazaBare();
}

void frmFin::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QWidget::closeEvent(event);
}

void frmFin::alegeOptiune(int index) {
    // index must be 0 to 3, as Option2_ has four entries.
    Option2_[static_cast<size_t>(index)]->setChecked(true);
    Option2_Click(index);
}

void frmFin::Option2_Click(int index) {
    switch (index) {
    case 0:
        cmbDep_->setEnabled(true);
        cmbDepartamente_->setEnabled(false);
        break;
    case 2:
        cmbDep_->setEnabled(false);
        cmbDepartamente_->setEnabled(true);
        break;
    // Option 1 and the file-only option 3 use neither list.
    case 1:
    case 3:
        cmbDep_->setEnabled(false);
        cmbDepartamente_->setEnabled(false);
        break;
    default:
        break;
    }
}

int frmFin::optiuneAleasa() const {
    for (int i = 0; i < 4; ++i)
        if (Option2_[static_cast<size_t>(i)]->isChecked()) return i;
    // Gives 1 when nothing is checked, the same as "Toate".
    return 1;
}

void frmFin::Toolbar1_ButtonClick(int index) {
    switch (index) {
    case 1:
        IncarcaAnaliza();
        break;
    case 2:
        if (analizaExistenta_) SalveazaAnaliza();
        else
            MsgBox(QStringLiteral("Nu exista nici o analiza pentru salvare!"), vb::vbCritical,
                   QStringLiteral("Eroare operare..."));
        break;
    case 3:
        Analiza();
        break;
    case 4:
        Module2::TiparireTabel(*Grid_);
        break;
    case 5:
        Iesire();
        break;
    default:
        break;
    }
}

void frmFin::Analiza() {
    const QString an = cmbAn_->currentText();
    analizaFin::Filtru filtru;
    filtru.optiune = optiuneAleasa();
    // Both list texts are passed whatever the option; the option index travels with them.
    filtru.client = cmbDep_->currentText();
    filtru.departament = cmbDepartamente_->currentText();
    PB_->setRange(0, 12);
    PB_->setValue(0);
    // Centred on each run, since the window may have been resized since the load.
    Frame1_->move((width() - Frame1_->width()) / 2, (height() - Frame1_->height()) / 2);
    Frame1_->show();
    Frame1_->raise();
    // The window answers meanwhile; a close stops the analysis.
    LongWork lucru;
    try {
        auto db = dao::Database::open(caleBD());
        dao::ProgressScope pasi(*db, [&lucru] { return lucru.keepGoing(); });
        // sume_ is assigned only when Analiza returns. A stop or an error leaves the earlier sums
        // and the grid as they were.
        sume_ = analizaFin::Analiza(*db, an, Clock::today(), filtru, [&](int m) {
            PB_->setValue(m);
            lucru.step();
        });
    } catch (const LongWork::Stopped&) {
        Frame1_->hide();
        return;
    } catch (const dao::Error& e) {
        Frame1_->hide();
        if (!lucru.stopped()) windowkit::eroareDescriere(e);
        return;
    }
    Frame1_->hide();
    // The grid and the permission to save change only after a completed analysis.
    analizaFin::AfiseazaAnaliza(*Grid_, sume_, an);
    frmTabele::LatimeColoane(*Grid_);
    analizaExistenta_ = true;
}

void frmFin::SalveazaAnaliza() {
    const auto cale = dialogs().saveFile(
        cerere(FileDialogRequest::Kind::Save, QStringLiteral("Salveaza analiza financiara in fisierul...")));
    if (!cale || cale->isEmpty()) return;
    analizaFin::Fisier f;
    f.optiune = optiuneAleasa();
    // Every grid row, the caption row included, is saved as three texts together with the option
    // index.
    for (int r = 0; r < Grid_->Rows(); ++r)
        f.randuri << QStringList{Grid_->TextMatrix(r, 0), Grid_->TextMatrix(r, 1), Grid_->TextMatrix(r, 2)};
    QString eroare;
    if (!analizaFin::SalvareFisier(*cale, f, &eroare)) windowkit::eroareDescriere(eroare);
}

void frmFin::IncarcaAnaliza() {
    const auto cale = dialogs().openFile(
        cerere(FileDialogRequest::Kind::Open, QStringLiteral("Incarca analiza financiara din fisierul...")));
    if (!cale || cale->isEmpty()) return;
    QString eroare;
    const auto f = analizaFin::IncarcareFisier(*cale, Grid_->Rows(), &eroare);
    if (!f) {
        windowkit::eroareDescriere(eroare);
        return;
    }
    // The option is restored first, so the lists' enabled state matches the loaded analysis; the
    // hidden option 3 can be checked this way.
    alegeOptiune(f->optiune);
    // Copies no more rows than either the file or the grid holds. Each row read must hold at least
    // three texts.
    for (int r = 0; r < f->randuri.size() && r < Grid_->Rows(); ++r)
        for (int c = 0; c < 3; ++c) Grid_->setTextMatrix(r, c, f->randuri[r][c]);
    // Only the grid's text comes from the file; sume_ keeps whatever the last analysis left.
    analizaExistenta_ = true;
    frmTabele::LatimeColoane(*Grid_);
}

void frmFin::Iesire() {
    // Closes the sub-window when there is one, else the widget. The loaded_ guard makes the
    // Form_Unload that follows do nothing if the close event already ran it.
    if (subWindow_) subWindow_->close();
    else close();
    Form_Unload();
}
