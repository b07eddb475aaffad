#include "planning/planner.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "planning/planninglogic.h"
#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/basic.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/longwork.h"
#include "platform/ui/msgbox.h"
#include "register/frmtabele.h"
#include "register/registerquery.h"
#include "shell/globals.h"
#include "shell/windowkit.h"

PlanerHooks& planerHooks() {
    static PlanerHooks hooks;
    return hooks;
}

namespace {

const QString kEroareOperare = QStringLiteral("Eroare operare...");

using windowkit::caleBD;

void mesajBD(const dao::Error& e) {
    windowkit::eroareBazaDate(QStringLiteral("Planificatorul nu poate folosi baza de date:"), e);
}

}  // namespace

// ---- Made with the window ------------------------------------------------------------

Planificator::Planificator(frmTabele& fereastra) : QObject(&fereastra), fereastra_(fereastra) {
    setObjectName(QStringLiteral("planificator"));
}

Planificator::~Planificator() = default;

Planificator& Planificator::pentru(frmTabele& fereastra) {
    if (auto* p = fereastra.findChild<Planificator*>(QStringLiteral("planificator"), Qt::FindDirectChildrenOnly))
        return *p;
    return *new Planificator(fereastra);
}

Planificator* Planificator::curent() {
    frmTabele* f = frmTabele::current();
    return f ? &pentru(*f) : nullptr;
}

void Planificator::construire(QWidget* zona) {
    if (tabScheduler_ && zona_ == zona) return;
    zona_ = zona;

    tabScheduler_ = new FlexGrid(zona);
    tabScheduler_->setObjectName(QStringLiteral("tabScheduler"));
    tabScheduler_->setFixedRows(1);
    tabScheduler_->setFixedCols(1);
    tabScheduler_->setSelectionMode(flex::SelectionFree);
    tabScheduler_->setHighLight(flex::HighlightNever);  // a day's colour is what it tells
    connect(tabScheduler_, &FlexGrid::Click, this, [this] {
        if (tabScheduler_->MouseRow() >= 1 && tabScheduler_->MouseCol() >= 1) tabScheduler_Click();
    });
    connect(tabScheduler_, &FlexGrid::DblClick, this, [this] {
        if (tabScheduler_->MouseRow() >= 1 && tabScheduler_->MouseCol() >= 1) tabScheduler_DblClick();
    });

    // The chosen day: a frame round its cell, over the colour that tells
    // what the day holds.
    marcaj_ = new QFrame(tabScheduler_->viewport());
    marcaj_->setObjectName(QStringLiteral("marcaj"));
    marcaj_->setFrameShape(QFrame::Box);
    marcaj_->setLineWidth(2);
    {
        QPalette p = marcaj_->palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 128));
        marcaj_->setPalette(p);
    }
    marcaj_->setAttribute(Qt::WA_TransparentForMouseEvents);
    marcaj_->hide();
    connect(tabScheduler_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { asezareMarcaj(); });
    connect(tabScheduler_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { asezareMarcaj(); });

    cmbSchAn_ = new QComboBox(zona);
    cmbSchAn_->setObjectName(QStringLiteral("cmbSchAn"));
    cmbSchAn_->setEditable(false);
    connect(cmbSchAn_, &QComboBox::activated, this, [this](int) { cmbSchAn_Click(); });

    // The day list floats over the register window, half-way down it.
    PlanerFrame_ = new QGroupBox(&fereastra_);
    PlanerFrame_->setObjectName(QStringLiteral("PlanerFrame"));
    PlanerFrame_->setAutoFillBackground(true);
    auto* lay = new QVBoxLayout(PlanerFrame_);
    cmdInchide_ = new QToolButton(PlanerFrame_);
    cmdInchide_->setObjectName(QStringLiteral("cmdInchide"));
    cmdInchide_->setToolTip(QStringLiteral("Inchide lista"));
    cmdInchide_->setIcon(PlanerFrame_->style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    lay->addWidget(cmdInchide_, 0, Qt::AlignRight);
    PlanerList_ = new QTreeWidget(PlanerFrame_);
    PlanerList_->setObjectName(QStringLiteral("PlanerList"));
    PlanerList_->setRootIsDecorated(false);
    PlanerList_->setSelectionMode(QAbstractItemView::SingleSelection);
    lay->addWidget(PlanerList_);
    PlanerFrame_->resize(640, 220);
    PlanerFrame_->hide();
    connect(PlanerList_, &QTreeWidget::itemClicked, this, [this] { PlanerList_Click(); });
    connect(PlanerList_, &QTreeWidget::itemActivated, this, [this] { PlanerList_Click(); });
    connect(cmdInchide_, &QToolButton::clicked, this, [this] { cmdInchide_Click(); });

    // The progress frame belongs to the window, so that a start-up's planning
    // shows it with the calendar hidden too.
    frmPrgBar_ = new QFrame(&fereastra_);
    frmPrgBar_->setObjectName(QStringLiteral("frmPrgBar"));
    frmPrgBar_->setFrameShape(QFrame::Box);
    frmPrgBar_->setAutoFillBackground(true);
    PrgBar_ = new QProgressBar(frmPrgBar_);
    PrgBar_->setObjectName(QStringLiteral("PrgBar"));
    auto* l2 = new QVBoxLayout(frmPrgBar_);
    l2->addWidget(PrgBar_);
    frmPrgBar_->resize(360, 48);
    frmPrgBar_->hide();
}

// ---- The register window's slots ----------------------------------------------------------

void Planificator::Incarcare(QWidget* zona) {
    dataSelectata_.clear();
    ziSelectata_ = QDate();
    codSelectat_.clear();
    construire(zona);
    InitLuniPlaner();
    InitPlaner();
    InitPlanerList();
    Redimensionare();
}

void Planificator::Descarcare() {
    if (bd_) bd_->close();
    bd_.reset();
}

int Planificator::RandMinim() const {
    // A day row holds digits alone (the day, a count): their ink, a pixel
    // above and below it, and the grid line.
    return tabScheduler_->fontMetrics().tightBoundingRect(QStringLiteral("0123456789")).height() + 3;
}

int Planificator::InaltimeNecesara() const {
    if (!tabScheduler_) return 0;
    const int zile = planificare::RanduriCalendar - 1;
    // Rows as high as a line of text, where the window has the room; the
    // window may give less, down to the least height of a day row.
    return cmbSchAn_->sizeHint().height() + zile * std::max(RandMinim(), tabScheduler_->fontMetrics().height() + 1) +
           2 * tabScheduler_->frameWidth();
}

void Planificator::Redimensionare() {
    if (!tabScheduler_ || !zona_) return;
    tabScheduler_->setGeometry(0, 0, zona_->width(), zona_->height());
    const int h = cmbSchAn_->sizeHint().height();
    tabScheduler_->setRowHeight(0, h * FlexGrid::twipsPerPixel());
    // The day rows share the height left, never lower than their digits need.
    const int zile = planificare::RanduriCalendar - 1;
    const int rand = std::max(RandMinim(), (zona_->height() - h - 2 * tabScheduler_->frameWidth()) / zile);
    for (int d = 1; d <= zile; ++d) tabScheduler_->setRowHeight(d, rand * FlexGrid::twipsPerPixel());
    const int w = std::max(tabScheduler_->ColWidth(0) / FlexGrid::twipsPerPixel(), cmbSchAn_->sizeHint().width());
    tabScheduler_->setColWidth(0, w * FlexGrid::twipsPerPixel());
    // The month columns share what is left.
    const int rest = std::max(0, zona_->width() - w - 24);
    for (int m = 1; m < planificare::ColoaneCalendar; ++m)
        tabScheduler_->setColWidth(m, std::max(40, rest / 12) * FlexGrid::twipsPerPixel());
    cmbSchAn_->setGeometry(0, 0, w, h);
    cmbSchAn_->raise();
    asezareMarcaj();
    if (frmPrgBar_->isVisibleTo(&fereastra_)) centrareProgres();
}

void Planificator::Vizibil(bool vizibil) {
    if (!tabScheduler_) return;
    tabScheduler_->setVisible(vizibil);
    cmbSchAn_->setVisible(vizibil);
    if (vizibil) {
        cmbSchAn_->raise();
        // Rows written meanwhile through other connections show at once.
        RefreshPlaner();
    } else {
        PlanerFrame_->hide();
    }
}

// ---- Set-up -----------------------------------------------------------------------------

void Planificator::InitLuniPlaner() { titluri_ = planificare::TitluriLuni(); }

void Planificator::InitPlaner() {
    if (!tabScheduler_) return;
    tabScheduler_->setRows(planificare::RanduriCalendar);
    tabScheduler_->setCols(planificare::ColoaneCalendar);
    for (int c = 0; c < planificare::ColoaneCalendar; ++c) {
        tabScheduler_->setTextMatrix(0, c, titluri_[static_cast<size_t>(c)]);
        tabScheduler_->setColAlignment(c, flex::AlignCenterCenter);
    }
    for (int d = 1; d < planificare::RanduriCalendar; ++d) tabScheduler_->setTextMatrix(d, 0, QString::number(d));

    const int an = Clock::today().year();
    cmbSchAn_->clear();
    cmbSchAn_->addItem(QString::number(an));
    cmbSchAn_->addItem(QString::number(an + 1));
    cmbSchAn_->setCurrentIndex(0);

    // The connection stays open until the window unloads. No rows are held
    // meanwhile: each operation reads what it shows (the year's days, one
    // day's list) and writes its rows through it.
    bd_.reset();
    // A register the database failed to load has said so: the planner asks
    // the database nothing more in this load (no second box of the same
    // failure); its calendar is read when it is shown.
    if (!fereastra_.RegistruIncarcat()) return;
    try {
        bd_ = dao::Database::open(caleBD());
    } catch (const dao::Error& e) {
        bd_.reset();
        mesajBD(e);
        return;
    }
    RefreshPlaner();
}

void Planificator::InitPlanerList() {
    if (!PlanerList_) return;
    PlanerList_->setColumnCount(5);
    PlanerList_->setHeaderLabels({QStringLiteral("Expira"), QStringLiteral("Cod"), QStringLiteral("Aparat"),
                                  QStringLiteral("Incadrare"), QStringLiteral("Departament/Utilizator")});
}

// ---- The connection ------------------------------------------------------------------------

bool Planificator::conectat() const { return bd_ && bd_->isOpen(); }

// The planner's connection; opened again when the set-up could not open it.
dao::Database& Planificator::bd() {
    if (!conectat()) bd_ = dao::Database::open(caleBD());
    return *bd_;
}

void Planificator::eroareBD(const dao::Error& e) { mesajBD(e); }

int Planificator::anAles() const {
    if (!cmbSchAn_ || cmbSchAn_->currentIndex() < 0) return Clock::today().year();
    return cmbSchAn_->currentText().toInt();
}

bool Planificator::listaDeschisa() const { return PlanerFrame_ && !PlanerFrame_->isHidden(); }

void Planificator::setDataPlan(const QString& caption) {
    dataPlan_ = caption;
    if (planerHooks().dataPlan) planerHooks().dataPlan(caption);
}

// ---- Redraw ------------------------------------------------------------------------------------

void Planificator::RefreshPlaner() {
    if (!tabScheduler_) return;
    // Only the year shown is read, as counts of its days.
    std::vector<planificare::ZiOcupata> zile;
    try {
        zile = planificare::ZileOcupate(bd(), anAles());
    } catch (const dao::Error& e) {
        eroareBD(e);
        return;  // the calendar keeps what it showed
    }
    const planificare::Calendar c = planificare::CalculCalendar(anAles(), Clock::today(), zile);
    tabScheduler_->setRedraw(false);
    for (int d = 1; d < planificare::RanduriCalendar; ++d) {
        for (int m = 1; m < planificare::ColoaneCalendar; ++m) {
            tabScheduler_->setTextMatrix(d, m, c[d][m].text);
            tabScheduler_->setCellBackColor(d, m, c[d][m].culoare);
            tabScheduler_->setCellAlignment(d, m, flex::AlignCenterCenter);
        }
    }
    tabScheduler_->setRedraw(true);
}

// ---- Events -----------------------------------------------------------------------------------

void Planificator::asezareMarcaj() {
    if (!marcaj_) return;
    if (celulaRand_ < 1 || celulaColoana_ < 1 || celulaRand_ >= tabScheduler_->Rows() ||
        celulaColoana_ >= tabScheduler_->Cols()) {
        marcaj_->hide();
        return;
    }
    // The day cells are the view's items below the titles and right of the day numbers.
    const QRect celula = tabScheduler_->visualRect(tabScheduler_->model()->index(celulaRand_ - 1, celulaColoana_ - 1));
    marcaj_->setGeometry(celula.adjusted(-1, -1, 1, 1));
    marcaj_->setVisible(celula.isValid());
    marcaj_->raise();
}

void Planificator::tabScheduler_Click() {
    celulaRand_ = tabScheduler_->Row();
    celulaColoana_ = tabScheduler_->Col();
    asezareMarcaj();
    const QDate zi = planificare::DataCelulei(anAles(), celulaColoana_, celulaRand_);
    if (zi.isValid()) {
        dataSelectata_ = Basic::shortDate(zi);
        ziSelectata_ = zi;
    }
    const bool rosu = tabScheduler_->cellBackColor(celulaRand_, celulaColoana_) == planificare::Rosu;
    if (zi.isValid() && !rosu) setDataPlan(QStringLiteral("Data: ") + Basic::shortDate(zi));
    else setDataPlan(QStringLiteral("Data invalida!"));
}

void Planificator::tabScheduler_DblClick() {
    PlanerFrame_->move(cmbSchAn_->width(), std::max(0, (fereastra_.height() - PlanerList_->height()) / 2));
    if (listaDeschisa()) {
        tabScheduler_->setRow(celulaRand_);
        tabScheduler_->setCol(celulaColoana_);
    }
    const int r = tabScheduler_->Row();
    const int c = tabScheduler_->Col();
    if (r < 1 || c < 1 || tabScheduler_->cellBackColor(r, c) != planificare::Verde) {
        PlanerFrame_->hide();
        MsgBox(QStringLiteral("Nu aveti nimic planificat in aceasta zi!"), vb::vbExclamation,
               QStringLiteral("Atentie..."));
        return;
    }
    LoadMemoField(r, c, anAles());
    PlanerFrame_->raise();
    PlanerFrame_->show();
    PlanerFrame_->setTitle(dataPlan_);
}

void Planificator::LoadMemoField(int Linie, int Coloana, int an) {
    const QDate zi = planificare::DataCelulei(an, Coloana, Linie);
    PlanerList_->clear();
    if (!zi.isValid()) return;
    std::vector<QStringList> randuri;
    try {
        randuri = planificare::RanduriZi(bd(), zi);
    } catch (const dao::Error& e) {
        eroareBD(e);
        return;
    }
    for (const QStringList& r : randuri) PlanerList_->addTopLevelItem(new QTreeWidgetItem(r));
    for (int c = 0; c < PlanerList_->columnCount(); ++c) PlanerList_->resizeColumnToContents(c);
}

void Planificator::cmbSchAn_Click() {
    if (tabScheduler_ && !tabScheduler_->isHidden()) RefreshPlaner();
}

void Planificator::PlanerList_Click() {
    QTreeWidgetItem* item = PlanerList_->currentItem();
    if (item) codSelectat_ = item->text(1);
}

void Planificator::cmdInchide_Click() {
    dataSelectata_.clear();
    ziSelectata_ = QDate();
    codSelectat_.clear();
    PlanerFrame_->hide();
}

// The open day list shows the day last clicked again.
void Planificator::reimprospatareLista() {
    if (listaDeschisa()) tabScheduler_DblClick();
}

// ---- Manual planning ------------------------------------------------------------------------

bool Planificator::registruAparate() {
    const FlexGrid& t = fereastra_.Tabel();
    if (registru::esteRegistrulAparate(TabelCurent) && t.Cols() > planificare::ColoanaMaxima()) return true;
    MsgBox(QStringLiteral("Alegeti o inregistrare din tabelul 'Aparate'!"), vb::vbExclamation);
    return false;
}

void Planificator::AddInPlaner() {
    if (!tabScheduler_) return;
    const QDate zi = planificare::DataCelulei(anAles(), celulaColoana_, celulaRand_);
    if (!zi.isValid()) {
        MsgBox(QStringLiteral("Nu este o data valida"), vb::vbOKOnly);
        return;
    }
    if (zi < Clock::today()) {
        MsgBox(QStringLiteral("Selectati o data mai mare ca azi"), vb::vbOKOnly);
        return;
    }
    if (!registruAparate()) return;
    const FlexGrid& t = fereastra_.Tabel();
    const int rand = t.Row();
    if (rand < 1 || rand >= t.Rows()) {
        MsgBox(QStringLiteral("Alegeti o inregistrare din tabelul 'Aparate'!"), vb::vbExclamation);
        return;
    }
    const planificare::Instrument instrument =
        planificare::CitireInstrument([&t, rand](int col) { return t.TextMatrix(rand, col); });
    const std::optional<QDate> expira = planificare::DataExpirare(instrument);
    try {
        planificare::AdaugareRand(bd(), zi, instrument, expira.value_or(QDate()));
    } catch (const dao::Error& e) {
        eroareBD(e);
        return;
    }
    // The day's cell counts the new entry.
    tabScheduler_->setRow(celulaRand_);
    tabScheduler_->setCol(celulaColoana_);
    tabScheduler_->setCellBackColor(planificare::Verde);
    tabScheduler_->setText(QString::number(tabScheduler_->Text().toInt() + 1));
    tabScheduler_->setCellAlignment(flex::AlignCenterCenter);
    reimprospatareLista();
}

void Planificator::DeleteMemoField(int, int, int) {
    if (codSelectat_.isEmpty() || dataSelectata_.isEmpty()) {
        MsgBox(QStringLiteral("Nu se pot sterge toate actiunile planificate intr-o zi!") + vb::vbCrLf +
                   QStringLiteral("Efectuati dublu click pe ziua dorita, dupa care se poate sterge actiunea dorita!"),
               vb::vbCritical, kEroareOperare);
        return;
    }
    try {
        if (planificare::StergereCod(bd(), ziSelectata_, codSelectat_) == 0) return;
    } catch (const dao::Error& e) {
        eroareBD(e);
        return;
    }
    RefreshPlaner();
    codSelectat_.clear();
    // The list of the day last clicked, again (closed with the warning when it is empty).
    tabScheduler_->setRow(celulaRand_);
    tabScheduler_->setCol(celulaColoana_);
    tabScheduler_DblClick();
}

bool Planificator::StergereTotala(LongWork* lucru) {
    try {
        auto db = dao::Database::open(caleBD());
        std::optional<dao::ProgressScope> pasi;
        if (lucru) pasi.emplace(*db, [lucru] { return lucru->keepGoing(); });
        // Row by row (the condition keeps the engine from emptying the table
        // in one step, which takes as long and answers nothing meanwhile).
        db->execute(QStringLiteral("DELETE * FROM TScheduler WHERE True"));
        pasi.reset();
        db->close();
    } catch (const dao::Error& e) {
        // Stopped by a close of the program: nothing was deleted, and the
        // program is closing.
        if (!lucru || !lucru->stopped()) mesajBD(e);
        return false;
    }
    return true;
}

void Planificator::DeletePlaner() {
    bool sters = false;
    {
        // A table of a million rows takes seconds to empty: the window
        // answers meanwhile, and shows the progress frame after half a second.
        LongWork lucru([this] { aratareProgres(0); });
        sters = StergereTotala(&lucru);
        if (frmPrgBar_) frmPrgBar_->hide();
    }
    if (sters) RefreshPlaner();
}

int Planificator::NumarLuniInterval(const QString& denumire) {
    try {
        auto db = dao::Database::open(caleBD());
        return planificare::LuniInterval(*db, denumire);
    } catch (const dao::Error& e) {
        mesajBD(e);
        return 0;
    }
}

// ---- Automatic planning ---------------------------------------------------------------------

// Over the calendar's place in the window.
void Planificator::centrareProgres() {
    const QRect loc = zona_ ? zona_->geometry() : fereastra_.rect();
    frmPrgBar_->move(loc.x() + (loc.width() - frmPrgBar_->width()) / 2,
                     loc.y() + (loc.height() - frmPrgBar_->height()) / 2);
}

// The progress frame shown, its bar at 0 of `maxim` (0: a bar that only
// shows the work goes on).
void Planificator::aratareProgres(int maxim) {
    if (!frmPrgBar_) return;
    PrgBar_->setMinimum(0);
    PrgBar_->setMaximum(maxim);
    PrgBar_->setValue(0);
    centrareProgres();
    frmPrgBar_->raise();
    frmPrgBar_->show();
}

void Planificator::AddInPlanerAut() {
    if (!tabScheduler_) return;
    if (!registruAparate()) return;
    const FlexGrid& t = fereastra_.Tabel();
    const int an = cmbSchAn_->count() > 1 ? cmbSchAn_->itemText(1).toInt() : Clock::today().year() + 1;

    planificare::Planificare p;
    p.zile = Setari.ZileLucru;
    p.azi = Clock::today();
    p.sfarsit = QDate(an, 12, 31);
    p.rand = [&t](int i) { return planificare::CitireInstrument([&t, i](int col) { return t.TextMatrix(i, col); }); };

    bool oprit = false;
    // The window answers meanwhile; a close stops the run and undoes it.
    LongWork lucru;
    try {
        dao::Database& db = bd();
        aratareProgres(std::max(0, t.Rows() - 1));

        dao::ProgressScope pasi(db, [&lucru] { return lucru.keepGoing(); });
        // One run is written whole or not at all; stopping for want of an
        // allowed weekday keeps what was planned before. The run holds the
        // database for writing, so an interval's months, looked up once, stay
        // what they are until it ends.
        dao::Transaction tr = db.begin();
        std::unordered_map<QString, int> luni;
        p.luniInterval = [&db, &luni](const QString& nume) {
            const auto gasit = luni.find(nume);
            if (gasit != luni.end()) return gasit->second;
            return luni.emplace(nume, planificare::LuniInterval(db, nume)).first->second;
        };
        // An entry the planner already holds (a start-up after another) is not added again.
        planificare::IntrariTinute tinute =
            planificare::IntrariTinute::Citire(db, p.azi.addDays(-10), [&lucru] { lucru.step(); });
        planificare::ScriereRanduri scriere(db);
        p.adauga = [&scriere, &tinute](const planificare::Instrument& instrument, const QDate& zi) {
            if (!tinute.scoate(zi, instrument)) scriere.adauga(zi, instrument, zi);
        };
        // The bar moves by two hundredths at a time: each move repaints it.
        const int pas = std::max(1, t.Rows() / 200);
        p.progres = [this, &lucru, pas](int i) {
            if (i % pas == 0) PrgBar_->setValue(i);
            lucru.step();
        };
        oprit = !planificare::PlanificareAutomata(p, t.Rows());
        tr.commit();
    } catch (const LongWork::Stopped&) {
        frmPrgBar_->hide();
        return;
    } catch (const dao::Error& e) {
        frmPrgBar_->hide();
        if (lucru.stopped()) return;
        eroareBD(e);
        RefreshPlaner();
        return;
    }
    if (oprit) {
        MsgBox(QStringLiteral("Nu exista zile disponibile!") + vb::vbCrLf +
                   QStringLiteral("Setati cel putin o zi disponibila (meniul Actiuni-Optiuni)."),
               vb::vbCritical, kEroareOperare);
    }
    frmPrgBar_->hide();
    RefreshPlaner();
    reimprospatareLista();
}
