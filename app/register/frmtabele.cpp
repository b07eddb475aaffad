#include "register/frmtabele.h"

#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>

#include "platform/dao/dao.h"
#include "platform/grid/datacontrol.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/msgbox.h"
#include "register/currentinstrument.h"
#include "register/frmedit.h"
#include "register/registerlink.h"
#include "register/registerquery.h"
#include "shell/globals.h"
#include "shell/childwindow.h"
#include "shell/documentsheet.h"
#include "shell/windowkit.h"

TabeleHooks& tabeleHooks() {
    static TabeleHooks hooks;
    return hooks;
}

namespace {
frmTabele* g_current = nullptr;

const QString kInterogare = QStringLiteral("In registrul de interogare nu se pot face operatii de editare "
                                           "(adaugare/modificare/stergere)!");

// The captions of the register menu; item 3 does not exist.
const char16_t* const kRegistre[14] = {u"&Aparate",           u"&Tipuri",           u"&Incadrari",
                                       nullptr,               u"&Departamente",     u"&Utilizatori",
                                       u"Inter&val verificare", u"&Motiv verificare", u"Metoda verificare",
                                       u"&Norma verificare",  u"&Firme constructoare", u"&Clienti",
                                       u"Re&paratori",        u"Verificat&ori"};
const char16_t* const kOperatii[7] = {u"&Adaugare", u"&Modificare", u"S&tergere", u"&Inainte",
                                      u"Ina&poi",   u"P&rima",      u"&Ultima"};

using windowkit::caleBD;

using windowkit::CursorAsteptare;
}  // namespace

frmTabele* frmTabele::current() { return g_current; }

frmTabele& frmTabele::instance() {
    if (!g_current) new frmTabele();  // lives as long as the program
    return *g_current;
}

frmTabele::frmTabele(QWidget* parent) : QWidget(parent), dtaTabel_(std::make_unique<DataControl>()) {
    g_current = this;
    setWindowTitle(QStringLiteral("Registre"));
    windowkit::fontFereastra(this);

    menuBar_ = new QMenuBar(this);
    construireMeniu();

    Tabel_ = new FlexGrid(this);
    Tabel_->setObjectName(QStringLiteral("Tabel"));
    Tabel_->setFixedRows(1);
    Tabel_->setFixedCols(0);
    Tabel_->setSelectionMode(flex::SelectionByRow);
    dtaTabel_->bind(Tabel_);

    TabelAparat_ = new FlexGrid(this);
    TabelAparat_->setObjectName(QStringLiteral("TabelAparat"));
    TabelAparat_->setFixedRows(0);
    TabelAparat_->setFixedCols(0);
    TabelAparat_->setHighLight(flex::HighlightNever);  // the pane shows its own colours only
    TabelAparat_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);  // down a row taller than the pane
    TabelAparat_->hide();

    zonaPlaner_ = new QWidget(this);
    zonaPlaner_->setObjectName(QStringLiteral("zonaPlaner"));
    zonaPlaner_->hide();

    connect(Tabel_, &FlexGrid::Click, this, &frmTabele::Tabel_Click);
    connect(Tabel_, &FlexGrid::DblClick, this, &frmTabele::Tabel_DblClick);
    connect(Tabel_, &FlexGrid::KeyUp, this, [this](int key, Qt::KeyboardModifiers) { Tabel_KeyUp(key); });
    connect(Tabel_, &FlexGrid::RowColChange, this, &frmTabele::Tabel_RowColChange);

    // What the record editor, the saving and the search read of this window.
    RegisterLink& link = registerLink();
    link.rows = [] { return g_current ? g_current->Tabel().Rows() : 0; };
    link.cols = [] { return g_current ? g_current->Tabel().Cols() : 0; };
    link.text = [](int r, int c) { return g_current ? g_current->Tabel().TextMatrix(r, c) : QString(); };
    link.row = [] { return g_current ? g_current->Tabel().Row() : 0; };
    link.selectRow = [](int r) {
        if (!g_current) return;
        FlexGrid& t = g_current->Tabel();
        if (r < 1 || r >= t.Rows()) return;
        t.setRow(r);
        t.setCol(0);
        t.setColSel(t.Cols() - 1);
        t.setTopRow(r);
    };
    link.paneRows = [] {
        if (!g_current) return 0;
        g_current->PanouLaZi();
        return g_current->TabelAparat().Rows();
    };
    link.paneText = [](int r, int c) {
        if (!g_current) return QString();
        g_current->PanouLaZi();
        return g_current->TabelAparat().TextMatrix(r, c);
    };
    link.setPaneText = [](int r, int c, const QString& t) {
        if (g_current) g_current->TabelAparat().setTextMatrix(r, c, t);
    };
    link.paneFailed = [] { return g_current && g_current->PanouNecitit(); };
    link.mOperatii = [](int i) {
        if (g_current) g_current->mOperatii_Click(i);
    };
    link.selectBD = [](const QString& nume, int linie) {
        if (g_current) g_current->SelectBD(nume, linie, true, 0);
    };
    link.refreshGeneral = [](int C) {
        if (tabeleHooks().refreshGeneral) {
            tabeleHooks().refreshGeneral(C);
        } else if (g_current) {
            g_current->reaplicareFiltru(C);
        }
    };
    link.updateCombo = [] {
        if (tabeleHooks().updateCombo) tabeleHooks().updateCombo();
    };
    link.window = []() -> QWidget* { return g_current; };
}

frmTabele::~frmTabele() {
    if (g_current == this) {
        g_current = nullptr;
        RegisterLink& link = registerLink();
        link = RegisterLink{};
    }
}

void frmTabele::construireMeniu() {
    QMenu* mReg = menuBar_->addMenu(QStringLiteral("&Registre"));
    for (int i = 0; i < 14; ++i) {
        if (!kRegistre[i]) continue;
        mTabele_[i] = mReg->addAction(QString::fromUtf16(kRegistre[i]));
        connect(mTabele_[i], &QAction::triggered, this, [this, i] { meniuRegistre(i); });
    }
    QMenu* mInreg = menuBar_->addMenu(QStringLiteral("&Inregistrari"));
    for (int i = 0; i < 7; ++i) {
        mOperatii_[i] = mInreg->addAction(QString::fromUtf16(kOperatii[i]));
        connect(mOperatii_[i], &QAction::triggered, this, [this, i] { mOperatii_Click(i); });
    }
    QMenu* mAf = menuBar_->addMenu(QStringLiteral("&Afiseaza"));
    mView_[0] = mAf->addAction(QStringLiteral("Bara &unelte"));
    mView_[1] = mAf->addAction(QStringLiteral("Bara &selectie"));
    for (int i = 0; i < 2; ++i) connect(mView_[i], &QAction::triggered, this, [this, i] { meniuView(i); });
    QMenu* bd = menuBar_->addMenu(QStringLiteral("&Baza date"));
    mBD_[0] = bd->addAction(QStringLiteral("&Salvare"));
    mBD_[1] = bd->addAction(QStringLiteral("&Refacere"));
    for (int i = 0; i < 2; ++i) connect(mBD_[i], &QAction::triggered, this, [this, i] { meniuBD(i); });
    mnuPlanificare_ = menuBar_->addAction(QStringLiteral("&Planificare"));
    connect(mnuPlanificare_, &QAction::triggered, this, [this] { meniuPlanificare(); });
    mAbout_ = menuBar_->addAction(QStringLiteral("&Despre program"));
    connect(mAbout_, &QAction::triggered, this, [this] { despre(); });
}

QAction* frmTabele::mTabele(int i) const { return i >= 0 && i < 14 ? mTabele_[i] : nullptr; }
QAction* frmTabele::mOperatii(int i) const { return i >= 0 && i < 7 ? mOperatii_[i] : nullptr; }
QAction* frmTabele::mView(int i) const { return i >= 0 && i < 2 ? mView_[i] : nullptr; }
QAction* frmTabele::mBD(int i) const { return i >= 0 && i < 2 ? mBD_[i] : nullptr; }

// ---- Showing, load and unload -------------------------------------------------

bool frmTabele::Show(QMdiArea* area) {
    bool ok = true;
    if (!loaded_) ok = Load();
    AfisareFereastraCopil(this, area, subWindow_, QSize(1000, 700));
    return ok;
}

bool frmTabele::Load() {
    // 2. and 3.: the window is maximised when shown; the data control's database.
    dtaTabel_->setDatabaseName(caleBD());
    // 4.
    ModOperare = 2;
    MeniuRegistru = QStringLiteral("Aparate");
    setWindowTitle(QStringLiteral("Registrul 'Aparate'"));
    loaded_ = true;
    // 5.
    const bool ok = SelectBD(mTabele_[0]->text(), 1, true, 0) >= 0 && dtaTabel_->isOpen();
    // 1. and 6.: the planner clears its chosen day and code and sets itself up, then hides.
    if (tabeleHooks().planerIncarcare) tabeleHooks().planerIncarcare(*this, zonaPlaner_);
    PlanerVisible(false);
    asezare();
    return ok;
}

void frmTabele::Unload() {
    if (!loaded_) return;
    if (tabeleHooks().planerDescarcare) tabeleHooks().planerDescarcare(*this);
    dtaTabel_->close();
    loaded_ = false;
    if (subWindow_) subWindow_->hide();
    hide();
}

// ---- Layout ---------------------------------------------------------------------

void frmTabele::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    asezare();
}

// The client area below the menu: the grid on the upper 60 %, the pane on
// the lower 40 %. The planner's calendar takes the height that shows a whole
// month, as far as the grid keeps a few rows to choose an instrument from.
void frmTabele::asezare() {
    const int meniu = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, width(), meniu);
    const int client = std::max(0, height() - meniu);
    int sus = static_cast<int>(client * 0.6);
    if (PlanerAfisat() && tabeleHooks().planerInaltime) {
        const int randuriGrila = 4;
        const int minimGrila = Tabel_->horizontalHeader()->sizeHint().height() +
                               randuriGrila * Tabel_->verticalHeader()->defaultSectionSize() +
                               Tabel_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Tabel_) +
                               2 * Tabel_->frameWidth();
        const int calendar = tabeleHooks().planerInaltime(*this);
        sus = std::min(sus, std::max(client - calendar, std::min(minimGrila, sus)));
    }
    Tabel_->setGeometry(0, meniu, width(), sus);
    TabelAparat_->setGeometry(0, meniu + sus, width(), client - sus);
    asezarePanou();
    zonaPlaner_->setGeometry(0, meniu + sus, width(), client - sus);
    if (tabeleHooks().planerRedimensionare) tabeleHooks().planerRedimensionare(*this, zonaPlaner_);
}

// Every column of the pane lies in its width, whatever the length of its
// texts: the names keep their widths, the values wider than their share are
// cut to one common width and wrap their text on as many lines as it needs;
// the pane scrolls down to its taller rows.
void frmTabele::asezarePanou() {
    FlexGrid& p = *TabelAparat_;
    if (p.Cols() < 2) return;
    p.setWordWrap(true);
    p.fitColumnWidths(QStringLiteral("XX"));
    const int t = FlexGrid::twipsPerPixel();
    std::vector<int> dorite;
    std::vector<bool> nume;
    for (int c = 0; c < p.Cols(); ++c) {
        dorite.push_back(p.ColWidth(c) / t);
        nume.push_back(c % 2 == 0);
    }
    const int minim = p.textWidthPixels(QStringLiteral("XXXXXXXXXXXX"));
    const auto asezareIn = [&](int latime) {
        const std::vector<int> l = foaie::latimiPlafonate(dorite, nume, minim, latime);
        for (int c = 0; c < p.Cols(); ++c) p.setColWidth(c, l[static_cast<size_t>(c)] * t);
        p.resizeRowsToContents();
    };
    const int cadru = 2 * p.frameWidth();
    asezareIn(p.width() - cadru);
    // Rows taller than the pane: the scroll bar takes its width too.
    if (p.verticalHeader()->length() > p.height() - cadru)
        asezareIn(p.width() - cadru - p.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &p));
}

// ---- Menus ---------------------------------------------------------------------

void frmTabele::meniuRegistre(int index) {
    // As the command bar's register tools: the filters go off with their
    // bands, and the planner gives way to the pane.
    if (tabeleHooks().iesireModFiltru) {
        tabeleHooks().iesireModFiltru();
    } else {
        FiltruDataActiv = 0;
        FiltruGrupActiv = 0;
    }
    PlanerVisible(false);
    mTabele_Click(index);
}

// The planner plans the instruments of the register grid: it opens over the
// instrument register only, as the command bar's planner tool.
void frmTabele::meniuPlanificare() {
    if (!registru::esteRegistrulAparate(TabelCurent)) {
        MsgBox(QStringLiteral("Pentru deschiderea Planificatorului deschideti mai intii registrul 'Aparate'!"),
               vb::vbCritical, QStringLiteral("Eroare operare..."));
        return;
    }
    TabelAparat_->hide();
    PlanerVisible(true);
}

void frmTabele::meniuView(int index) {
    if (tabeleHooks().afiseazaBara) tabeleHooks().afiseazaBara(index);
}

void frmTabele::meniuBD(int index) {
    Unload();
    const std::function<void()>& serviciu = index == 0 ? tabeleHooks().backupBD : tabeleHooks().restaurareBD;
    if (serviciu) serviciu();
    else Show(subWindow_ ? subWindow_->mdiArea() : nullptr);
}

void frmTabele::despre() {
    if (tabeleHooks().despre) tabeleHooks().despre();
}

void frmTabele::deschideEditor() {
    if (tabeleHooks().deschideEditor) tabeleHooks().deschideEditor(this);
    else frmEdit::Afisare(this);
}

void frmTabele::mTabele_Click(int Index) {
    QAction* item = mTabele(Index);
    if (!item) return;  // no such register (3, or past 13)
    Tabel_->Clear();
    MeniuRegistru = item->text();
    SelectBD(MeniuRegistru, 1, true, 0);
}

// ---- Record operations ---------------------------------------------------------

void frmTabele::mOperatii_Click(int Index) {
    FlexGrid& t = *Tabel_;
    if (t.Rows() < 2) return;  // no record
    switch (Index) {
    case 0:
    case 1:
    case 2: {
        if (PlanerAfisat()) return;
        if (registru::esteRegistrulInterogare(TabelCurent)) {
            MsgBox(kInterogare, vb::vbInformation, QStringLiteral("Atentie..."));
            return;
        }
        ModOperare = Index == 0 ? 0 : Index == 1 ? 1 : 3;
        // The editor starts from the pane: one that could not be read is
        // read again, and when the database still fails its box is all.
        if (!PanouCitit()) return;
        if (Index == 2 && t.Rows() == 2) {
            MsgBox(QStringLiteral("Registrul ") + registru::numeAfisat(TabelCurent) +
                       QStringLiteral(" trebuie sa aiba cel putin o inregistrare!"),
                   vb::vbCritical, QStringLiteral("Eroare operare..."));
            return;
        }
        deschideEditor();
        return;
    }
    case 3:
        if (t.Row() != t.Rows() - 1) t.setRow(t.Row() + 1);
        t.setColSel(t.Cols() - 1);
        if (t.Row() < t.Rows() - 2 && t.RowIsVisible(t.Row() + 1)) return;
        t.setTopRow(std::min(t.TopRow() + 1, t.Rows() - 1));
        return;
    case 4:
        if (t.Row() != 1) t.setRow(t.Row() - 1);
        t.setColSel(t.Cols() - 1);
        if (!t.RowIsVisible(t.Row())) t.setTopRow(std::max(t.TopRow() - 1, 1));
        return;
    case 5:
        t.setRow(1);
        t.setCol(0);
        t.setColSel(t.Cols() - 1);
        t.setTopRow(1);
        return;
    case 6:
        t.setRow(t.Rows() - 1);
        t.setCol(0);
        t.setColSel(t.Cols() - 1);
        t.setTopRow(t.Rows() - 1);
        return;
    default:
        return;
    }
}

// ---- Grid events ---------------------------------------------------------------

void frmTabele::Tabel_Click() {
    if (PlanerAfisat()) return;
    // The filters narrow the instrument register only: a lookup register
    // reached through the command bar's register list while a filter flag
    // stayed on is sorted as itself, not replaced by the filtered instruments.
    const bool filtru = FiltruDataActiv != 0 || FiltruGrupActiv != 0;
    if (filtru && registru::esteRegistrulAparate(TabelCurent)) SortareFiltru();
    else SortareRegistru();
}

void frmTabele::SortareFiltru() {
    if (Tabel_->MouseRow() != 0 || Tabel_->MouseCol() < 0) return;
    // The query register has its order from the advanced selection.
    if (registru::esteRegistrulInterogare(TabelCurent)) return;
    reaplicareFiltru(Tabel_->MouseCol());
}

void frmTabele::reaplicareFiltru(int C) {
    if (tabeleHooks().refreshGeneral) {
        tabeleHooks().refreshGeneral(C);
        return;
    }
    // No command bar to read the filter's controls: the last filter again.
    if (!ultimulFiltru_) return;
    const UltimulFiltru f = *ultimulFiltru_;
    const bool data = FiltruDataActiv != 0;
    const bool grup = FiltruGrupActiv != 0;
    if (!data && !grup) return;
    aplicareFiltru(data, grup, f.indexCamp, f.grupAles, f.start, f.stop, f.nextCal, C, grup && !data);
}

void frmTabele::SortareRegistru() {
    if (Tabel_->MouseRow() != 0 || Tabel_->MouseCol() < 0) return;
    if (registru::esteRegistrulInterogare(TabelCurent)) return;
    SelectBD(MeniuRegistru, 1, true, Tabel_->MouseCol());
}

void frmTabele::Tabel_DblClick() {
    // Anywhere on the grid, the header row too: the current record.
    if (registru::esteRegistrulInterogare(TabelCurent)) {
        MsgBox(kInterogare, vb::vbInformation, QStringLiteral("Atentie..."));
        return;
    }
    if (PlanerAfisat()) return;
    mOperatii_Click(1);
}

void frmTabele::Tabel_KeyUp(int key) {
    const bool editare = key == Qt::Key_Insert || key == Qt::Key_Delete;
    if (registru::esteRegistrulInterogare(TabelCurent)) {
        if (editare) MsgBox(kInterogare, vb::vbInformation, QStringLiteral("Atentie..."));
        return;
    }
    if (PlanerAfisat()) return;
    if (key == Qt::Key_Insert) mOperatii_Click(0);
    else if (key == Qt::Key_Delete) mOperatii_Click(2);
}

void frmTabele::Tabel_RowColChange() {
    if (incarcare_) return;
    // The planner's calendar stands in the pane's place: the pane follows
    // the row when it is read or shown again.
    if (PlanerAfisat()) {
        panouInvechit_ = true;
        return;
    }
    refacerePanou();
}

void frmTabele::PanouLaZi() {
    if (panouInvechit_) refacerePanou();
}

bool frmTabele::PanouCitit() {
    // An instrument register the database failed to read holds no
    // instrument to start from: it is read again as it was asked for (its
    // box, once more, when the database still fails), and nothing starts
    // from an empty pane meanwhile.
    if (!registruIncarcat_ && registru::esteRegistrulAparate(TabelCurent)) {
        if (FiltruDataActiv != 0 || FiltruGrupActiv != 0) reaplicareFiltru(0);
        else SelectBD(MeniuRegistru, 1, true, 0);
        if (!registruIncarcat_) return false;
    }
    if (panouNecitit_) refacerePanou();
    return !panouNecitit_;
}

// ---- The register: SelectBD and the filters -------------------------------------

void frmTabele::LatimeColoane(FlexGrid& NumeTab) {
    NumeTab.fitColumnWidths(QStringLiteral("XX"));
    NumeTab.setVisible(true);
}

void frmTabele::eroareBD(const dao::Error& e) {
    windowkit::eroareBazaDate(QStringLiteral("Eroare la citirea bazei de date:"), e);
}

// Query3 less its closing ";" CR LF; throws dao::Error when it cannot be had.
QString frmTabele::query3() {
    auto db = dao::Database::open(caleBD());
    const auto baza = registru::bazaInterogare(db->queryDef(QStringLiteral("Query3")).sql());
    if (!baza) throw dao::Error(QStringLiteral("Interogarea Query3 nu se poate completa."), dao::Error::Kind::Damaged);
    return *baza;
}

// Hands the SQL to the data control. On a failure the grid is left empty
// and the message shown. `ordineCitire`, when given, is the same statement
// in key order: the instrument register sorted by column C (1 to 17) is then
// read in key order and sorted by the grid's column C, which gives the rows
// of the ORDER BY in its order (the engine meets TAparate's rows in key order
// too) without the engine carrying every text of every row through its sort.
bool frmTabele::incarcareSql(const QString& sql, const QString& ordineCitire, int C) {
    dtaTabel_->setDatabaseName(caleBD());
    dtaTabel_->setRecordSource(sql);
    if (!ordineCitire.isEmpty() && C >= 1 && C <= 17) dtaTabel_->setSortedRead(ordineCitire, C);
    try {
        dtaTabel_->Refresh();
        return true;
    } catch (const dao::Error& e) {
        Tabel_->setRows(1);
        Tabel_->setCols(1);
        Tabel_->setTextMatrix(0, 0, QString());
        eroareBD(e);
        return false;
    }
}

int frmTabele::SelectBD(const QString& NumeMeniu, int Linie, bool Actualizare, int C) {
    CursorAsteptare asteptare;
    MeniuSelectat = NumeMeniu;
    const QString nume = registru::numeRegistru(NumeMeniu);
    TabelCurent = QStringLiteral("T") + nume;
    QString sql;
    QString ordineCitire;
    bool ok = true;
    if (TabelCurent == QLatin1String("TAparate") || TabelCurent == QLatin1String("Tuery2")) {
        TabelCurent = QStringLiteral("Query2");
        setWindowTitle(QStringLiteral("Registrul 'Aparate'"));
        try {
            const QString baza = query3();
            sql = baza + registru::ordonareAparate(C);
            ordineCitire = baza + registru::ordonareAparate(0);
        } catch (const dao::Error& e) {
            eroareBD(e);
            ok = false;
        }
    } else {
        setWindowTitle(QStringLiteral("Registrul '") + nume + QStringLiteral("'"));
        if (registru::esteRegistrulInterogare(TabelCurent)) {
            sql = SirSQL;
        } else {
            try {
                auto db = dao::Database::open(caleBD());
                if (!db->tableExists(TabelCurent))
                    throw dao::Error(QStringLiteral("Registrul '%1' nu exista in baza de date.").arg(nume), dao::Error::Kind::Damaged);
                const QStringList campuri = db->fieldNames(TabelCurent);
                const QString camp = campuri.value(C >= 0 && C < campuri.size() ? C : 0);
                sql = QStringLiteral("select * from ") + dao::bracket(TabelCurent) + QStringLiteral(" order by ") +
                      dao::bracket(camp) +
                      (db->fieldIsText(TabelCurent, camp) ? QStringLiteral(" collate TARVEX") : QString());
            } catch (const dao::Error& e) {
                eroareBD(e);
                ok = false;
            }
        }
    }

    incarcare_ = true;
    Tabel_->hide();
    if (ok) {
        ok = incarcareSql(sql, ordineCitire, C);
    } else {
        Tabel_->setRows(1);
        Tabel_->setCols(1);
        Tabel_->setTextMatrix(0, 0, QString());
    }
    registruIncarcat_ = ok;
    if (Tabel_->Rows() > 1) {
        if (Linie >= Tabel_->Rows()) Linie = Tabel_->Rows() - 1;
        if (Linie < 1) Linie = 1;
        Tabel_->setRow(Linie);
        Tabel_->setCol(0);
        Tabel_->setColSel(Tabel_->Cols() - 1);
        Tabel_->setTopRow(Linie);
    }
    LatimeColoane(*Tabel_);
    incarcare_ = false;
    if (Actualizare) refacerePanou();
    afisareNumar(true);
    return Linie;
}

void frmTabele::FiltruGeneral(int IndexCampTabel, const QDate& DataStart, const QDate& DataStop, bool NextCal, int C) {
    const GrupAles grup = tabeleHooks().grupAles ? tabeleHooks().grupAles() : GrupAles{};
    FiltruGeneral(IndexCampTabel, grup, DataStart, DataStop, NextCal, C);
}

void frmTabele::FiltruGeneral(int IndexCampTabel, const GrupAles& grup, const QDate& DataStart, const QDate& DataStop,
                              bool NextCal, int C) {
    aplicareFiltru(FiltruDataActiv != 0, FiltruGrupActiv != 0, IndexCampTabel, grup, DataStart, DataStop, NextCal, C,
                   false);
}

void frmTabele::FiltruData(const QDate& DataStart, const QDate& DataStop, bool NextCal, int C) {
    aplicareFiltru(true, false, 0, {}, DataStart, DataStop, NextCal, C, false);
}

void frmTabele::FiltruGrup(int IndexCampTabel, int C) {
    const GrupAles grup = tabeleHooks().grupAles ? tabeleHooks().grupAles() : GrupAles{};
    FiltruGrup(IndexCampTabel, grup, C);
}

void frmTabele::FiltruGrup(int IndexCampTabel, const GrupAles& grup, int C) {
    aplicareFiltru(false, true, IndexCampTabel, grup, {}, {}, true, C, true);
}

void frmTabele::aplicareFiltru(bool data, bool grup, int IndexCampTabel, const GrupAles& grup_, const QDate& DataStart,
                               const QDate& DataStop, bool NextCal, int C, bool reasezare) {
    CursorAsteptare asteptare;
    ultimulFiltru_ = UltimulFiltru{data, grup, IndexCampTabel, grup_, DataStart, DataStop, NextCal};
    // The filters show instruments. Reached while another register is shown
    // (the command bar's refresh after its register list left a filter flag
    // on), the register state follows the grid, or the pane, the editor and
    // the documents would take an instrument row for a lookup record.
    if (!registru::esteRegistrulAparate(TabelCurent)) {
        TabelCurent = QStringLiteral("Query2");
        MeniuSelectat = mTabele_[0]->text();
        MeniuRegistru = MeniuSelectat;
        setWindowTitle(QStringLiteral("Registrul 'Aparate'"));
    }
    QString sql;
    QString ordineCitire;
    bool ok = true;
    // What the user chose on the bands is checked first: a wrong choice is
    // the user's to mend, not a database failure.
    const auto conditie = registru::conditieData(DataStart, DataStop, NextCal);
    QString refuz;
    if (data && !conditie) refuz = QStringLiteral("Intervalul de date nu este valid.");
    else if (grup && (IndexCampTabel < 1 || IndexCampTabel > 31)) refuz = QStringLiteral("Alegeti un registru in bara 'Grup'.");
    if (!refuz.isEmpty()) {
        MsgBox(refuz, vb::vbCritical, QStringLiteral("Eroare operare..."));
        ok = false;
    } else {
        try {
            sql = query3();
            if (data) sql += *conditie;
            if (grup) {
                auto db = dao::Database::open(caleBD());
                const auto cheie = registru::cheieGrup(*db, grup_.tabel, grup_.intrare, grup_.cheie);
                sql += (data ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) +
                       registru::conditieGrup(IndexCampTabel, cheie);
            }
            ordineCitire = sql + registru::ordonareFiltru(0);
            sql += registru::ordonareFiltru(C);
        } catch (const dao::Error& e) {
            eroareBD(e);
            ok = false;
        }
    }

    incarcare_ = true;
    // A choice refused above is no failure to read the register.
    registruIncarcat_ = ok ? incarcareSql(sql, ordineCitire, C) : !refuz.isEmpty();
    if (!ok) {
        Tabel_->setRows(1);
        Tabel_->setCols(1);
        Tabel_->setTextMatrix(0, 0, QString());
    }
    LatimeColoane(*Tabel_);
    incarcare_ = false;
    afisareNumar(reasezare);
    if (Tabel_->Rows() > 1) {
        bool cifra = false;
        const qlonglong cheie = Tabel_->TextMatrix(Tabel_->Row(), 0).trimmed().toLongLong(&cifra);
        ActualizareDateAparatTabelAparate(cifra ? cheie : -1);
    } else {
        golirePanou();
    }
}

void frmTabele::afisareNumar(bool reasezare) {
    textNumar_ = QStringLiteral("Total inregistrari: ") + QString::number(std::max(0, Tabel_->Rows() - 1));
    // Every load of the grid comes here: the bar names the register on screen.
    if (tabeleHooks().registruAfisat) tabeleHooks().registruAfisat(indexRegistruAfisat());
    if (tabeleHooks().numarInregistrari) tabeleHooks().numarInregistrari(textNumar_, reasezare);
}

int frmTabele::indexRegistruAfisat() const {
    if (registru::esteRegistrulAparate(TabelCurent)) return 0;
    for (int i = 1; i < 14; ++i)
        if (mTabele_[i] && QStringLiteral("T") + registru::numeRegistru(mTabele_[i]->text()) == TabelCurent) return i;
    return -1;
}

// ---- The pane ---------------------------------------------------------------------

void frmTabele::refacerePanou() {
    panouInvechit_ = false;
    FlexGrid& t = *Tabel_;
    if (t.Rows() < 2) {
        // An empty register: the pane holds no record (a lookup register
        // still shows its field names).
        if (registru::esteRegistrulAparate(TabelCurent)) golirePanou();
        else ActualizareDateAparat(0);
        return;
    }
    const int rand = std::clamp(t.Row(), 1, t.Rows() - 1);
    if (registru::esteRegistrulAparate(TabelCurent)) {
        bool cifra = false;
        const qlonglong cheie = t.TextMatrix(rand, 0).trimmed().toLongLong(&cifra);
        ActualizareDateAparatTabelAparate(cifra ? cheie : -1);
    } else {
        ActualizareDateAparat(rand);
    }
}

// No current record: the pane keeps no earlier instrument and is hidden.
void frmTabele::golirePanou() {
    panouGol_ = true;
    panouInvechit_ = false;
    panouNecitit_ = false;
    TabelAparat_->hide();
    panou::pregatire(*TabelAparat_, panou::RanduriAparat, panou::ColoaneAparat);
}

void frmTabele::ActualizareDateAparatTabelAparate(int64_t NewRow) {
    panouInvechit_ = false;
    panouNecitit_ = false;
    FlexGrid& p = *TabelAparat_;
    p.hide();
    panou::pregatire(p, panou::RanduriAparat, panou::ColoaneAparat);
    QStringList nume;
    QStringList valori;
    try {
        auto db = dao::Database::open(caleBD());
        panou::citireAparat(*db, NewRow, nume, valori);
    } catch (const dao::Error& e) {
        panouGol_ = true;  // the pane stays hidden and holds no instrument
        panouNecitit_ = true;
        eroareBD(e);
        return;
    }
    panou::scriereAparat(p, nume, valori);
    LatimeColoane(p);
    asezarePanou();
    panouGol_ = false;
    p.setVisible(!PlanerAfisat());
}

void frmTabele::ActualizareDateAparat(int NewRow) {
    panouInvechit_ = false;
    panouNecitit_ = false;
    FlexGrid& p = *TabelAparat_;
    const FlexGrid& t = *Tabel_;
    p.hide();
    const bool lookup = !registru::esteRegistrulAparate(TabelCurent) && !registru::esteRegistrulInterogare(TabelCurent);
    if (lookup) panou::pregatire(p, t.Cols(), 2);
    else panou::pregatire(p, panou::RanduriAparat, panou::ColoaneAparat);
    QStringList nume;
    QStringList valori;
    for (int c = 0; c < t.Cols(); ++c) nume << t.TextMatrix(0, c);
    if (t.Rows() > 1 && NewRow >= 1 && NewRow < t.Rows())
        for (int c = 0; c < t.Cols(); ++c) valori << t.TextMatrix(NewRow, c);
    if (lookup) panou::scriereTabel(p, nume, valori);
    else panou::scriereAparat(p, nume, valori);
    LatimeColoane(p);
    asezarePanou();
    panouGol_ = false;
    p.setVisible(!PlanerAfisat());
}

// ---- The planner's place -------------------------------------------------------

void frmTabele::PlanerVisible(bool vizibil) {
    zonaPlaner_->setVisible(vizibil);
    asezare();
    if (!vizibil) PanouLaZi();
    TabelAparat_->setVisible(!vizibil && !panouGol_);
    if (vizibil) setWindowTitle(QStringLiteral("Planificator lucrari"));
    if (tabeleHooks().planerVizibil) tabeleHooks().planerVizibil(*this, vizibil);
}

bool frmTabele::PlanerAfisat() const { return zonaPlaner_->isVisibleTo(const_cast<frmTabele*>(this)); }
