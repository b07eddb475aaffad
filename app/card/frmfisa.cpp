/*
 * Builds and runs the instrument record card window. Under a two-button toolbar it holds fourteen
 * caption/value label pairs, a view frame with three options and a delete button, and three
 * history grids stacked in one place. Form_Load reads the identity and keys once from the
 * register's pane, then fills all three grids through fisa::Interogare, keeping each data row's
 * table key in chei_. Choosing an option shows one grid. A double-click on a data row of the first
 * two grids records its table and row in tag_ and rand_ and enables deletion, which runs
 * fisa::Stergere and refills that grid. Printing copies the labels and grids into fisa::DateFisa.
 */
#include "card/frmfisa.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>


#include "card/fisaprint.h"
#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/msgbox.h"
#include "register/registerlink.h"
#include "shell/bars.h"
#include "shell/frmmain.h"
#include "shell/childwindow.h"
#include "shell/documentsheet.h"
#include "shell/windowkit.h"

namespace {
// Set by each constructor, so it names the window made last. It is cleared only when that same
// window is destroyed.
frmFisa* g_current = nullptr;

const QColor kNavy(0, 0, 128);
const QColor kGalben(255, 255, 0);
const QColor kAlbastru(0, 0, 255);

using windowkit::px;

// The height of the toolbar the window was designed with: the places below
// are taken from the foot of our own toolbar, whatever its height.
constexpr int kInaltimeBara = 630;
// A place of the design below the toolbar, in pixels of the body.
int py(int twips) { return px(twips - kInaltimeBara); }

using windowkit::caleBD;

using windowkit::culoare;

using windowkit::eroareBazaDate;
}  // namespace

frmFisa* frmFisa::current() { return g_current; }

frmFisa& frmFisa::instance() {
    // The constructor itself stores the new window in g_current, so the result of new is not kept
    // here. The window has no parent.
    if (!g_current) new frmFisa();  // lives as long as the program
    return *g_current;
}

frmFisa::frmFisa(QWidget* parent) : QWidget(parent) {
    g_current = this;
    setObjectName(QStringLiteral("frmFisa"));
    setWindowTitle(QStringLiteral("Fisa aparat"));
    windowkit::fontFereastra(this);
    setAutoFillBackground(true);
    culoare(this, QPalette::Window, kNavy);

    Toolbar1_ = new QToolBar(this);
    Toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Toolbar1_->setAutoFillBackground(true);
    // The toolbar gets the application palette, so it is not painted in the body's navy.
    Toolbar1_->setPalette(QApplication::palette());
    struct Buton {
        const char* caption;
        const char* tip;
        QStyle::StandardPixmap icon;
    };
    const Buton b[2] = {{"Tiparire", "Tipareste Fisa Aparat", QStyle::SP_FileDialogDetailedView},
                        {"Iesire", "Inchide fereastra", QStyle::SP_DialogCloseButton}};
    for (int i = 0; i < 2; ++i) {
        const QString caption = QString::fromLatin1(b[i].caption);
        QAction* a = Toolbar1_->addAction(style()->standardIcon(b[i].icon), caption);
        a->setObjectName(caption);
        a->setToolTip(QString::fromLatin1(b[i].tip));
        // Buttons are numbered from 1 as Toolbar1_ButtonClick expects: 1 prints, 2 closes.
        connect(a, &QAction::triggered, this, [this, i] { Toolbar1_ButtonClick(i + 1); });
        butoane_ << a;
    }

    // Everything else stands at its place in the body below the toolbar.
    auto* corp = new QWidget(this);
    corp->setObjectName(QStringLiteral("corp"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(Toolbar1_);
    lay->addWidget(corp, 1);

    QFont bold = font();
    bold.setBold(true);
    // Both labels of each pair are set to plain text, so a value taken from the pane is never read
    // as rich text.
    for (int i = 0; i < fisa::NumarEtichete; ++i) {
        Label1_[i] = new QLabel(fisa::TitluEticheta(i), corp);
        Label1_[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        Label1_[i]->setFont(bold);
        Label2_[i] = new QLabel(corp);
        Label2_[i]->setObjectName(QStringLiteral("Label2_%1").arg(i));
        for (QLabel* l : {Label1_[i], Label2_[i]}) {
            l->setTextFormat(Qt::PlainText);
            culoare(l, QPalette::WindowText, kGalben);
        }
    }
    // The lines from y 750 at a pitch of 270 twips; the captions at x 240,
    // the values at x 3330.
    const auto& ordine = fisa::OrdineLinii();
    for (size_t n = 0; n < ordine.size(); ++n) {
        // Line n sits at 750 + 270n twips less the toolbar height. For example, n = 3 (label 1)
        // gives 1560 twips.
        const int y = py(750 + 270 * static_cast<int>(n));
        Label1_[ordine[n]]->move(px(240), y);
        Label2_[ordine[n]]->move(px(3330), y);
        // The label 13 pair is first put at the value column of label 5's line. Form_Load moves it
        // after Label2_[5] once that text's width is known.
        if (ordine[n] == 5) {
            Label1_[13]->move(px(3330), y);
            Label2_[13]->move(px(3330), y);
        }
    }

    Frame1_ = new QGroupBox(QStringLiteral("Vizualizare"), corp);
    Frame1_->setObjectName(QStringLiteral("Frame1"));
    culoare(Frame1_, QPalette::WindowText, Qt::white);
    // The options side by side and the button after them; the frame keeps its
    // designed width unless the texts need more.
    const char* const optiuni[3] = {"Verificari", "Reparatii", "Rapoarte de testare metrologica"};
    int x = px(120);
    const int yOptiuni = px(300);
    for (int i = 0; i < 3; ++i) {
        auto* o = new QRadioButton(QString::fromLatin1(optiuni[i]), Frame1_);
        o->setObjectName(QStringLiteral("opVizualizare_%1").arg(i));
        culoare(o, QPalette::WindowText, kGalben);
        o->adjustSize();
        o->move(x, yOptiuni);
        // Each option starts 240 twips after the measured width of the option before it.
        x += o->width() + px(240);
        connect(o, &QRadioButton::clicked, this, [this, i] { opVizualizare_Click(i); });
        opVizualizare_[i] = o;
    }
    cmdSterge_ = new QPushButton(QStringLiteral("Sterge inregistrarea selectata"), Frame1_);
    cmdSterge_->setObjectName(QStringLiteral("cmdSterge"));
    cmdSterge_->setPalette(QApplication::palette());
    cmdSterge_->adjustSize();
    // The frame keeps its designed 7995 twips unless the options, the button and a 120-twip margin
    // need more.
    const int latimeCadru = std::max(px(7995), x + cmdSterge_->width() + px(120));
    const int inaltimeCadru = std::max(px(735), yOptiuni + cmdSterge_->height() + px(60));
    // The button is right-aligned 120 twips inside the frame and centred vertically on the
    // options' row.
    cmdSterge_->move(latimeCadru - px(120) - cmdSterge_->width(),
                     yOptiuni + opVizualizare_[0]->height() / 2 - cmdSterge_->height() / 2);
    Frame1_->setGeometry(px(240), py(4500), latimeCadru, inaltimeCadru);
    connect(cmdSterge_, &QPushButton::clicked, this, [this] { cmdSterge_Click(); });

    for (int i = 0; i < 3; ++i) {
        auto* g = new FlexGrid(corp);
        g->setObjectName(QStringLiteral("TabFis_%1").arg(i));
        g->setFixedRows(1);
        g->setFixedCols(0);
        g->setFont(font());  // the columns are measured in the window's font
        g->setPalette(QApplication::palette());
        culoare(g, QPalette::Text, kAlbastru);
        culoare(g->horizontalHeader(), QPalette::ButtonText, kAlbastru);
        // The grids start below the frame when the frame has grown past their designed place at
        // 5280 twips.
        g->move(px(270), std::max(py(5280), Frame1_->geometry().bottom() + px(45)));
        g->resize(px(4000), px(i == 1 ? 4425 : 4275));
        // A list wider than the body scrolls to the rest of a wide cell too.
        g->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        connect(g, &FlexGrid::DblClick, this, [this, i] { TabFis_DblClick(i); });
        TabFis_[i] = g;
    }
    // On every resize of the body the grids are fitted again.
    foaie::laRedimensionare(corp, [this] { asezareListe(); });
}

frmFisa::~frmFisa() {
    if (g_current == this) g_current = nullptr;
}

// buton(1) is the print action. An index out of range gives null through QList::value.
QAction* frmFisa::buton(int button) const { return butoane_.value(button - 1); }

void frmFisa::Show(QMdiArea* area) {
    // A failed load leaves the window unshown, and loaded_ is false again because Form_Load
    // unloads on failure.
    if (!loaded_ && !Form_Load()) return;
    AfisareFereastraCopil(this, area, subWindow_, QSize(1000, 700));
}

bool frmFisa::Form_Load() {
    // loaded_ is set first so that Form_Unload, called on a failure below, does its work and shows
    // the bars again.
    loaded_ = true;
    // 1. The three lists share one place.
    for (FlexGrid* g : TabFis_) g->move(TabFis_[0]->pos());
    // 2.
    Module2::AscundeBare();
    // 3. The identity lines, read once from the current instrument.
    const fisa::CelulaPanou celula = [](int r, int c) { return registerLink().pane(r, c); };
    // The pane is read only here, and Form_Load runs only when the window is not loaded. The
    // labels therefore keep these texts until the next load.
    const auto valori = fisa::ValoriEtichete(celula);
    for (int i = 0; i < fisa::NumarEtichete; ++i) {
        Label2_[i]->setText(valori[i]);
        Label2_[i]->adjustSize();
        Label1_[i]->adjustSize();
    }
    aparat_ = fisa::AparatDinPanou(celula);
    // 4. Line 10 reads internal interval, " / ", official-list interval.
    Label1_[13]->move(Label2_[5]->x() + Label2_[5]->width(), Label2_[5]->y());
    Label2_[13]->move(Label1_[13]->x() + Label1_[13]->width(), Label2_[5]->y());
    // The design state of the view frame and the choice.
    tag_.clear();
    rand_ = 0;
    opVizualizare_[0]->setChecked(true);
    // Selecting option 0 shows the verifications grid and disables deletion, whatever an earlier
    // load left behind.
    opVizualizare_Click(0);
    // 5. One database for the three lists: one that cannot be opened is
    // reported once, and the card, which would show nothing of its history,
    // does not open.
    std::unique_ptr<dao::Database> db;
    try {
        db = dao::Database::open(caleBD());
    } catch (const dao::Error& e) {
        eroareBazaDate(e);
        Form_Unload();
        return false;
    }
    for (fisa::Lista lista : {fisa::Lista::Verificari, fisa::Lista::Reparatii, fisa::Lista::Testari}) {
        // The first list that cannot be read ends the load; interogare has already reported its
        // error.
        if (!interogare(lista, db.get())) {
            Form_Unload();
            return false;
        }
    }
    // 6.
    if (frmMain* m = frmMain::instance()) m->setWindowState(m->windowState() | Qt::WindowMaximized);
    return true;
}

void frmFisa::Form_Unload() {
    // The loaded_ guard makes a second call, from closeEvent or after Toolbar1_ButtonClick, do
    // nothing, so the bars are shown once per load.
    if (!loaded_) return;
    loaded_ = false;
    Module2::AfiseazaBare();
}

void frmFisa::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QWidget::closeEvent(event);
}

void frmFisa::InterogareVerificari() { interogare(fisa::Lista::Verificari); }
void frmFisa::InterogareReparatii() { interogare(fisa::Lista::Reparatii); }
void frmFisa::InterogareTestari() { interogare(fisa::Lista::Testari); }

void frmFisa::interogare(fisa::Lista lista) {
    std::unique_ptr<dao::Database> db;
    try {
        db = dao::Database::open(caleBD());
    } catch (const dao::Error& e) {
        // After a failed open the database stays null, and the grid is still cleared to its header
        // below.
        eroareBazaDate(e);
    }
    interogare(lista, db.get());
}

bool frmFisa::interogare(fisa::Lista lista, dao::Database* db) {
    const auto index = static_cast<size_t>(lista);
    FlexGrid& g = *TabFis_[index];
    // Without a database the list shows its header alone; nothing of an earlier fill stays.
    fisa::Istoric ist{fisa::Antet(lista), {}, {}};
    // citita tells Form_Load whether the list was really read. It is false both for a missing
    // database and for a failed query.
    bool citita = db != nullptr;
    if (db) {
        try {
            ist = fisa::Interogare(*db, lista, aparat_);
        } catch (const dao::Error& e) {
            eroareBazaDate(e);
            ist = fisa::Istoric{fisa::Antet(lista), {}, {}};
            citita = false;
        }
    }
    // setRows(1) drops the old data rows before the header columns are reset.
    g.setRows(1);
    g.setCols(static_cast<int>(ist.antet.size()));
    for (int c = 0; c < ist.antet.size(); ++c) g.setTextMatrix(0, c, ist.antet[c]);
    g.setRows(static_cast<int>(ist.randuri.size()) + 1);
    for (int r = 0; r < ist.randuri.size(); ++r)
        for (int c = 0; c < ist.randuri[r].size(); ++c) g.setTextMatrix(r + 1, c, ist.randuri[r][c]);
    // The keys are replaced together with the grid rows, so grid row r keeps its key at
    // chei_[index][r-1].
    chei_[index] = ist.chei;
    latimeColoane(g);
    return citita;
}

int frmFisa::latimeText(const QString& text) const {
    // The width is returned in twips, the unit the column widths use.
    return QFontMetrics(font()).horizontalAdvance(text) * FlexGrid::twipsPerPixel();
}

void frmFisa::latimeColoane(FlexGrid& g) {
    // A text counts as wide as the grid needs to draw it whole, its margins
    // and grid line included, so that the widest one shows whole however
    // little of "XXX" it has beside it.
    const int xxx = latimeText(QStringLiteral("XXX"));
    int total = 0;
    for (int c = 0; c < g.Cols(); ++c) {
        int w = 0;
        for (int r = 0; r < g.Rows(); ++r) {
            const int t = g.cellWidthPixels(r, c) * FlexGrid::twipsPerPixel();
            // w grows only for a cell wider than the current w, which already includes the XXX
            // padding. For example, with cells of 1000 and 1100 twips and an xxx of 300, w becomes
            // 1300 and stays there.
            if (t > w) w = t + xxx;
        }
        g.setColWidth(c, w);
        total += w;
    }
    // As wide as its columns, with room for its frame and its scroll bar.
    const int extra = 2 * g.frameWidth() + g.verticalScrollBar()->sizeHint().width();
    for (size_t i = 0; i < TabFis_.size(); ++i)
        if (TabFis_[i] == &g) latimeListe_[i] = px(total) + extra;
    g.resize(px(total) + extra, g.height());
    asezareListe();
}

void frmFisa::asezareListe() {
    QWidget* corp = TabFis_[0]->parentWidget();
    if (!corp->isVisible()) return;  // placed when the body is laid out on the screen
    const int margine = px(120);
    for (size_t i = 0; i < TabFis_.size(); ++i) {
        FlexGrid* g = TabFis_[i];
        // The width is the measured one, but no wider than the body leaves after the grid's x and
        // a 120-twip margin. The height fills the body down to that margin. Both are at least 1500
        // twips.
        const int latime = std::min(latimeListe_[i], corp->width() - g->x() - margine);
        const int inaltime = std::max(px(1500), corp->height() - g->y() - margine);
        g->resize(std::max(latime, px(1500)), inaltime);
    }
}

int frmFisa::listaAleasa() const {
    for (int i = 0; i < 3; ++i)
        if (opVizualizare_[i]->isChecked()) return i;
    // With no option checked, the verifications count as chosen.
    return 0;
}

void frmFisa::opVizualizare_Click(int index) {
    if (index < 0 || index > 2) return;
    if (!opVizualizare_[index]->isChecked()) opVizualizare_[index]->setChecked(true);
    for (int i = 0; i < 3; ++i) TabFis_[i]->setVisible(i == index);
    // Printing is disabled while the test-report list is shown.
    butoane_[0]->setEnabled(index != 2);
    // Any change of view drops a pending deletion choice.
    cmdSterge_->setEnabled(false);
}

void frmFisa::TabFis_DblClick(int index) {
    const int lista = listaAleasa();
    // Only the grid on show counts, and the test-report list offers no deletion.
    if (index != lista || lista == 2) return;
    tag_ = lista == 0 ? QStringLiteral("TBCE") : QStringLiteral("TReparatii");
    rand_ = TabFis_[lista]->Row();
    // Header row 0, or a row outside the grid, leaves the button disabled.
    if (rand_ <= 0 || rand_ >= TabFis_[lista]->Rows()) return;
    cmdSterge_->setEnabled(true);
}

qint64 frmFisa::cheie(int index, int row) const {
    if (index < 0 || index > 2) return -1;
    const QVector<qint64>& k = chei_[static_cast<size_t>(index)];
    // The result is -1 for a row without a key, such as header row 0 or a row past the last one
    // read.
    return (row >= 1 && row <= k.size()) ? k[row - 1] : -1;
}

void frmFisa::cmdSterge_Click() {
    if (MsgBox(QStringLiteral("Sinteti sigur ca doriti stergerea inregistrarii?"), vb::vbQuestion | vb::vbYesNo,
               QStringLiteral("Atentie...")) == vb::vbYes) {
        // Before any double-click, tag_ is empty and rand_ is 0. The key is then -1, nothing is
        // deleted, and the not-found message is shown.
        const bool verificari = tag_ == QLatin1String("TBCE");
        const fisa::Lista lista = verificari ? fisa::Lista::Verificari : fisa::Lista::Reparatii;
        const qint64 k = cheie(static_cast<int>(lista), rand_);
        int sterse = 0;
        bool eroare = false;
        if (k >= 0 && (verificari || tag_ == QLatin1String("TReparatii"))) {
            try {
                auto db = dao::Database::open(caleBD());
                sterse = fisa::Stergere(*db, lista, k, aparat_);
            } catch (const dao::Error& e) {
                eroareBazaDate(QStringLiteral("Inregistrarea nu a fost stearsa:"), e);
                eroare = true;
            }
        }
        // Only a real deletion refills the list. A row no longer there (0) shows the not-found
        // message. A database error has already been reported.
        if (sterse > 0) {
            interogare(lista);
        } else if (!eroare) {
            MsgBox(QStringLiteral("Nu se gaseste inregistrarea...") + vb::vbCrLf +
                       QStringLiteral("Posibila cauza: REGIONAL SETTINGS altul decit English(US)"),
                   vb::vbCritical, QStringLiteral("Eroare..."));
        }
    }
    // The button is disabled whatever the answer, so each deletion needs a new double-click.
    cmdSterge_->setEnabled(false);
}

void frmFisa::Toolbar1_ButtonClick(int button) {
    switch (button) {
    case 1:
        TiparesteFisa();
        break;
    case 2:
        if (subWindow_) subWindow_->close();
        else close();
        // Form_Unload is guarded by loaded_, so it does nothing if closing has already unloaded
        // the window.
        Form_Unload();
        break;
    default:
        break;
    }
}

void frmFisa::TiparesteFisa() {
    fisa::DateFisa date;
    // The texts are taken as the window shows them, so the printout matches the screen.
    for (int i = 0; i < fisa::NumarEtichete; ++i) date.etichete[static_cast<size_t>(i)] = Label2_[i]->text();
    const auto randuri = [](const FlexGrid& g) {
        QVector<QStringList> out;
        // Header row 0 is skipped: grid row r becomes entry r-1.
        for (int r = 1; r < g.Rows(); ++r) {
            QStringList rand;
            for (int c = 0; c < g.Cols(); ++c) rand << g.TextMatrix(r, c);
            out << rand;
        }
        return out;
    };
    date.verificari = randuri(*TabFis_[0]);
    date.reparatii = randuri(*TabFis_[1]);
    fisa::TiparireFisa(date);
}
