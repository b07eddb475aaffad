/*
 * Runs one annual planning window. The constructor builds a toolbar holding the year and
 * department lists and numbered buttons, a grid with two fixed rows, and a hidden progress frame.
 * Form_Load opens the window's own database connection, fills the lists, resets the grid and drops
 * the work table. Toolbar1_ButtonClick sends each button index to compute, load, save, count done
 * work, print or leave. plan_, planAfisat_, dinFisier_ and legat_ together record the plan on
 * screen and the year and department it stands under, and listeLaPlan turns the lists back to
 * those. The actions that use db_ need Form_Load to have run, and Form_Unload releases the
 * connection.
 */
#include "planning/frmanualplanificare.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "planning/annualfile.h"
#include "planning/annualprint.h"
#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/longwork.h"
#include "platform/ui/msgbox.h"
#include "shell/bars.h"
#include "shell/childwindow.h"
#include "shell/windowkit.h"

namespace {
// The window made last. The constructor sets it, and the destructor clears it only while it still
// points at that window.
frmAnualPlanificare* g_current = nullptr;

using windowkit::px;

using windowkit::caleBD;

// Builds the dialog request shared by load and save: filtered to .pln files and starting in the
// program's folder.
FileDialogRequest cerere(FileDialogRequest::Kind kind, const QString& titlu) {
    FileDialogRequest r;
    r.kind = kind;
    r.title = titlu;
    r.filter = QStringLiteral("Fisiere planificare (*.pln)|*.pln|");
    r.directory = ProgramFolder::path();
    return r;
}
}  // namespace

frmAnualPlanificare* frmAnualPlanificare::current() { return g_current; }

frmAnualPlanificare& frmAnualPlanificare::instance() {
    // The constructor stores itself in g_current, which is how the new object is found. It has no
    // parent and is not deleted here.
    if (!g_current) new frmAnualPlanificare();  // lives as long as the program
    return *g_current;
}

frmAnualPlanificare::frmAnualPlanificare(QWidget* parent) : QWidget(parent) {
    // Set first, so that instance() can return this object straight after new.
    g_current = this;
    setObjectName(QStringLiteral("frmAnualPlanificare"));
    setWindowTitle(QStringLiteral("Planificare anuala "));
    windowkit::fontFereastra(this);

    Toolbar1_ = new QToolBar(this);
    Toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The two lists, one above the other, at the toolbar's left.
    auto* liste = new QWidget(Toolbar1_);
    auto* listeLay = new QVBoxLayout(liste);
    listeLay->setContentsMargins(px(60), 0, 0, 0);
    listeLay->setSpacing(0);
    cmbAn_ = new QComboBox(liste);
    cmbAn_->setObjectName(QStringLiteral("cmbAn"));
    cmbAn_->setFixedWidth(px(1245));
    cmbDep_ = new QComboBox(liste);
    cmbDep_->setObjectName(QStringLiteral("cmbDep"));
    cmbDep_->setFixedWidth(px(2265));
    listeLay->addWidget(cmbAn_);
    listeLay->addWidget(cmbDep_);
    Toolbar1_->addWidget(liste);
    Toolbar1_->addSeparator();
    // activated is emitted only on a user's choice, not on setCurrentIndex, so a change made in
    // code has to set the key itself, as alegereDepartament and Form_Load do.
    connect(cmbDep_, QOverload<int>::of(&QComboBox::activated), this, [this] { cmbDep_Click(); });

    struct Buton {
        int index;
        const char* caption;
        const char* tip;
        QStyle::StandardPixmap icon;
    };
    // Each entry pairs the index handed to Toolbar1_ButtonClick with its caption. Entries with a
    // null caption become separators and get no index, so indexes 1, 2, 5 and 9 have no button.
    const Buton b[] = {{3, "Incarca", "Incarca planificare", QStyle::SP_DialogOpenButton},
                       {4, "Salveaza", "Salveaza planificare", QStyle::SP_DialogSaveButton},
                       {0, nullptr, nullptr, QStyle::SP_CustomBase},
                       {6, "Planif", "Completeaza Planificate", QStyle::SP_FileDialogDetailedView},
                       {7, "Realiz", "Completeaza realizate", QStyle::SP_FileDialogContentsView},
                       {8, "Print", "Tiparire raport", QStyle::SP_FileIcon},
                       {0, nullptr, nullptr, QStyle::SP_CustomBase},
                       {10, "Iesire", "Inchide fereastra", QStyle::SP_DialogCloseButton}};
    for (const Buton& x : b) {
        if (!x.caption) {
            Toolbar1_->addSeparator();
            continue;
        }
        const QString caption = QString::fromLatin1(x.caption);
        QAction* a = Toolbar1_->addAction(style()->standardIcon(x.icon), caption);
        a->setObjectName(caption);
        a->setToolTip(QString::fromLatin1(x.tip));
        const int index = x.index;
        // The index is captured by value, because x does not outlive the loop iteration.
        connect(a, &QAction::triggered, this, [this, index] { Toolbar1_ButtonClick(index); });
        // butoane_ and indexuri_ grow together, so buton() can map an index to its action by
        // position.
        butoane_ << a;
        indexuri_ << index;
    }

    tabel_ = new FlexGrid(this);
    tabel_->setObjectName(QStringLiteral("tabel"));
    // Two fixed heading rows and no fixed column. prgAnual::InitTabel lays out the rest at each
    // load.
    tabel_->setFixedRows(2);
    tabel_->setFixedCols(0);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(Toolbar1_);
    lay->addWidget(tabel_, 1);

    // The progress frame, laid over the window's middle while a plan is computed.
    Frame1_ = new QFrame(this);
    Frame1_->setObjectName(QStringLiteral("Frame1"));
    Frame1_->setFrameShape(QFrame::NoFrame);
    Frame1_->setAutoFillBackground(true);
    // Only sized here; Form_Load centres it once the window has its size. It stays out of the
    // layout so that it floats over the grid.
    Frame1_->resize(px(5325), px(795));
    Label1_ = new QLabel(QStringLiteral("Asteptati ..."), Frame1_);
    Label1_->setAlignment(Qt::AlignCenter);
    PB_ = new QProgressBar(Frame1_);
    PB_->setObjectName(QStringLiteral("PB"));
    auto* fl = new QVBoxLayout(Frame1_);
    fl->addWidget(Label1_);
    fl->addWidget(PB_);
    Frame1_->hide();
}

frmAnualPlanificare::~frmAnualPlanificare() {
    // Clears the pointer only when no newer window has replaced it.
    if (g_current == this) g_current = nullptr;
}

QAction* frmAnualPlanificare::buton(int index) const {
    const int i = indexuri_.indexOf(index);
    // Null for an index with no button, such as 5 or 9.
    return i < 0 ? nullptr : butoane_[i];
}

void frmAnualPlanificare::Show(QMdiArea* area) {
    // Loading runs once per opening. A window shown again while still loaded keeps its grid, lists
    // and plan.
    if (!loaded_) Form_Load();
    AfisareFereastraCopil(this, area, subWindow_);
}

void frmAnualPlanificare::Form_Load() {
    // Set first, so that Form_Unload will undo this load even when the database part below fails.
    loaded_ = true;
    // 1.
    Module2::AscundeBare();
    // 2.
    Frame1_->move((width() - Frame1_->width()) / 2, (height() - Frame1_->height()) / 2);
    // 3.
    prgAnual::InitLuni();
    // The grid outlives the window's closing: a plan shown before leaves
    // nothing in the two empty data rows of a new load.
    tabel_->Clear();
    prgAnual::InitTabel(*tabel_, 4, 28);
    // 4. and 5. The window's own connection, and the departments with their keys.
    cmbDep_->clear();
    // Cleared together with cmbDep_, so the two stay parallel: the key at position i belongs to
    // item i.
    cheiDepartamente_.clear();
    // Reset so that a message from an earlier load does not outlive a successful open.
    eroareBaza_.clear();
    try {
        // Kept in db_ until Form_Unload, so every action of this load shares the one connection.
        db_ = dao::Database::open(caleBD());
        auto rs = db_->openRecordset(
            QStringLiteral("select departament, denumire from tdepartamente order by denumire collate TARVEX"));
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            cmbDep_->addItem(rs->field(1).text());
            // Field 0 is the key and field 1 the name shown. Both come from the same row, which
            // keeps item and key aligned.
            cheiDepartamente_ << rs->field(0).value().toLongLong();
        }
        // The first department is picked explicitly because setCurrentIndex emits no activated.
        // Without the call, cheieDepartament_ would keep the previous load's key.
        if (cmbDep_->count() > 0) {
            cmbDep_->setCurrentIndex(0);
            cmbDep_Click();
        }
        // 6.
        planAnual::StergeTabel(*db_, planAnual::kTabelLucru);
    } catch (const dao::Error& e) {
        // When the open itself throws, db_ is never assigned, and bazaDisponibila later refuses
        // each action with this message.
        eroareBaza_ = e.message();
        windowkit::eroareDescriere(e);
    }
    // 7.
    const int an = Clock::today().year();
    cmbAn_->clear();
    // For current year Y the list holds Y-1, Y, Y+1, and Y-1 is chosen.
    cmbAn_->addItems({QString::number(an - 1), QString::number(an), QString::number(an + 1)});
    cmbAn_->setCurrentIndex(0);
    // 8.
    planExistent_ = false;
    // No plan is shown after a load, so listeLaPlan does nothing until a plan is computed or
    // loaded.
    planAfisat_.reset();
    dinFisier_ = legat_ = false;
    // Sets the column widths on the freshly reset grid.
    Form_Resize();
}

void frmAnualPlanificare::Form_Unload() {
    // The loaded_ guard makes a second call do nothing, such as the one Iesire makes after the
    // close event has already unloaded.
    if (!loaded_) return;
    loaded_ = false;
    if (db_) {
        try {
            planAnual::StergeTabel(*db_, planAnual::kTabelLucru);
        } catch (const dao::Error&) {
            // Left behind, it is dropped at the next load or computation.
        }
        // db_ is left null, so actions between an unload and the next load are refused.
        db_.reset();
    }
    Module2::AfiseazaBare();
}

void frmAnualPlanificare::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QWidget::closeEvent(event);
}

void frmAnualPlanificare::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmAnualPlanificare::Form_Resize() {
    // Only the width follows the window; the layout sets the height.
    tabel_->resize(width(), tabel_->height());
    // The labels' column 3000 twips wide; the months and the totals share the
    // rest, so that the whole year shows.
    prgAnual::LatimeEgala(*tabel_, 3000);
}

void frmAnualPlanificare::cmbDep_Click() {
    const int i = cmbDep_->currentIndex();
    // An index outside the keys, such as -1 for an empty list, leaves the previous key in place.
    if (i >= 0 && i < cheiDepartamente_.size()) cheieDepartament_ = cheiDepartamente_[i];
}

void frmAnualPlanificare::alegereDepartament(qint64 cheie) {
    const int i = cheiDepartamente_.indexOf(cheie);
    if (i < 0) return;
    cmbDep_->setCurrentIndex(i);
    cheieDepartament_ = cheie;
}

std::optional<planAnual::Departament> frmAnualPlanificare::departament(qint64 cheie) const {
    const int i = cheiDepartamente_.indexOf(cheie);
    if (i < 0) return std::nullopt;
    return planAnual::Departament{cheie, cmbDep_->itemText(i)};
}

frmAnualPlanificare::AnPlan frmAnualPlanificare::alesInListe() const {
    const int i = cmbDep_->currentIndex();
    // Starts from cheieDepartament_ with no name, which is what remains when the list has no
    // current item.
    AnPlan a{cmbAn_->currentText(), {cheieDepartament_, QString()}};
    if (i >= 0 && i < cheiDepartamente_.size()) a.departament = {cheiDepartamente_[i], cmbDep_->itemText(i)};
    return a;
}

void frmAnualPlanificare::listeLaPlan() {
    if (!planAfisat_) return;
    // A year missing from the list leaves the year list as it is; the department is still moved.
    const int an = cmbAn_->findText(planAfisat_->an);
    if (an >= 0) cmbAn_->setCurrentIndex(an);
    alegereDepartament(planAfisat_->departament.cheie);
}

frmAnualPlanificare::AnPlan frmAnualPlanificare::anPlanLegat() const {
    // For example, a computed plan has legat_ true and gives its own year and department. A loaded
    // plan before any Realiz has legat_ false and gives the lists' year and department.
    return legat_ && planAfisat_ ? *planAfisat_ : alesInListe();
}

bool frmAnualPlanificare::bazaDisponibila() {
    if (db_) return true;
    // Reported at load; said again, as nothing can be done without it.
    windowkit::eroareDescriere(eroareBaza_.isEmpty() ? QStringLiteral("Baza de date nu este deschisa.") : eroareBaza_);
    return false;
}

void frmAnualPlanificare::Toolbar1_ButtonClick(int index) {
    switch (index) {
    case 3:
        // planExistent_ is set only by a successful read. A cancelled or failed load leaves it as
        // it was.
        if (IncarcaPlanificare()) planExistent_ = true;
        break;
    case 4:
        if (planExistent_) SalveazaPlanificare();
        else
            MsgBox(QStringLiteral("Nu exista informatii care ar putea fi salvate"), vb::vbCritical,
                   QStringLiteral("Eroare operare"));
        break;
    case 6:
        btnGenTabel_Click();
        break;
    case 7:
        if (planExistent_) CompleteazaRealizate();
        else
            MsgBox(QStringLiteral("Realizati o planificare sau incarcati un fisier de planificari!"), vb::vbCritical,
                   QStringLiteral("Eroare operare..."));
        break;
    case 8:
        // Print needs no plan; it prints whatever the grid holds.
        TiparireRaport(*tabel_);
        break;
    case 10:
        Iesire();
        break;
    default:
        break;
    }
}

void frmAnualPlanificare::btnGenTabel_Click() {
    if (!bazaDisponibila()) return;
    const QString an = cmbAn_->currentText();
    // The department computed; the list may be changed while the work runs.
    const qint64 cheie = cheieDepartament_;
    const std::optional<planAnual::Departament> dep = departament(cheie);
    // A plan that is not replaced stays on screen under its own year and
    // department, and the lists show them again.
    const auto revenire = [this] { listeLaPlan(); };
    // Range 0 to 12. Each value m from CalculPlan's callback is shown as it comes.
    PB_->setRange(0, 12);
    PB_->setValue(0);
    // Shows the frame at the first progress report only. A computation that ends before any report
    // never shows it.
    const auto progres = [this] {
        if (Frame1_->isVisible()) return;
        Frame1_->show();
        Frame1_->raise();
    };
    // The window answers meanwhile; a close stops the computation.
    LongWork lucru(progres);
    bool gasit = false;
    try {
        // Hands the database a callback that returns lucru.keepGoing(), so the stop can act during
        // database work. The scope ends with the try block.
        dao::ProgressScope pasi(*db_, [&lucru] { return lucru.keepGoing(); });
        // Works on a copy, so a stopped, failed or empty computation leaves plan_ untouched. The
        // copy replaces plan_ only when records were found.
        planAnual::Plan nou = plan_;
        gasit = planAnual::CalculPlan(*db_, an, cheie, Clock::today(), nou, [&](int m) {
            progres();
            PB_->setValue(m);
            lucru.step();
        });
        Frame1_->hide();
        if (gasit) plan_ = std::move(nou);
    } catch (const LongWork::Stopped&) {
        Frame1_->hide();
        return;
    } catch (const dao::Error& e) {
        Frame1_->hide();
        // An error raised after a stop is not reported.
        if (!lucru.stopped()) windowkit::eroareDescriere(e);
        revenire();
        return;
    }
    if (!gasit) {
        MsgBox(QStringLiteral("Nu exista inregistrari in anul ") + an);
        revenire();
        return;
    }
    AfiseazaPlanificare();
    planExistent_ = true;
    // Falls back to the key with an empty name when the department is no longer in the list.
    planAfisat_ = AnPlan{an, dep.value_or(planAnual::Departament{cheie, QString()})};
    dinFisier_ = false;
    // Binds Realiz and Print to this year and department even if the lists are turned later.
    legat_ = true;
    listeLaPlan();
}

void frmAnualPlanificare::AfiseazaPlanificare() { planAnual::AfiseazaPlanificare(*tabel_, plan_); }

void frmAnualPlanificare::CompleteazaRealizate() {
    if (!bazaDisponibila()) return;
    // A computed plan is counted for its own year and department, whatever
    // the lists were turned to since; a loaded one for those the lists show.
    const AnPlan realizat = dinFisier_ ? alesInListe() : anPlanLegat();
    if (!dinFisier_) listeLaPlan();
    LongWork lucru;
    try {
        dao::ProgressScope pasi(*db_, [&lucru] { return lucru.keepGoing(); });
        planAnual::CompleteazaRealizate(*db_, realizat.an, realizat.departament, *tabel_);
        if (dinFisier_) {
            // After a successful count, a loaded plan takes the lists' year and department and is
            // bound like a computed one. A failed count leaves it unbound.
            planAfisat_ = realizat;
            legat_ = true;
        }
    } catch (const dao::Error& e) {
        if (!lucru.stopped()) windowkit::eroareDescriere(e);
    }
    // Counted or not, the lists show what the counts on screen stand under.
    listeLaPlan();
}

void frmAnualPlanificare::SalveazaPlanificare() {
    FileDialogRequest r = cerere(FileDialogRequest::Kind::Save, QStringLiteral("Salveaza planificarea in fisierul..."));
    // A name typed without its suffix gets it, so the open dialog finds the plan.
    r.defaultSuffix = QStringLiteral("pln");
    const auto cale = dialogs().saveFile(r);
    // A null or empty path means the dialog was cancelled.
    if (!cale || cale->isEmpty()) return;
    QString eroare;
    // A failure is only reported; plan_ and the grid stay as they were.
    if (!planAnual::SalvarePlan(*cale, plan_, &eroare)) windowkit::eroareDescriere(eroare);
}

bool frmAnualPlanificare::IncarcaPlanificare() {
    FileDialogRequest r = cerere(FileDialogRequest::Kind::Open, QStringLiteral("Incarca planificarea din fisierul..."));
    const auto cale = dialogs().openFile(r);
    if (!cale || cale->isEmpty()) return false;
    QString eroare;
    auto citit = planAnual::CitirePlan(*cale, &eroare);
    if (!citit) {
        windowkit::eroareDescriere(eroare);
        // The plan shown before stays, with the lists on it.
        listeLaPlan();
        return false;
    }
    // plan_ is replaced only after a successful read, so a bad file never clears the plan shown.
    plan_ = std::move(*citit);
    AfiseazaPlanificare();
    // The file holds neither year nor department: the plan stands under
    // those the lists show until "Realiz" counts it.
    planAfisat_ = alesInListe();
    dinFisier_ = true;
    // Unbound, so Realiz and Print follow the lists until a count binds the plan.
    legat_ = false;
    return true;
}

void frmAnualPlanificare::TiparireRaport(FlexGrid& grid) {
    // The done counts shown are of the plan's year: the heading too.
    const QString an = anPlanLegat().an;
    // Only a bound plan moves the lists, so the heading's year and the lists agree.
    if (legat_) listeLaPlan();
    planAnual::TiparireRaport(grid, an);
}

void frmAnualPlanificare::Iesire() {
    // Closes the sub-window when there is one, else the widget. Form_Unload then runs here too,
    // and its loaded_ guard makes it do nothing if the close event already ran it.
    if (subWindow_) subWindow_->close();
    else close();
    Form_Unload();
}
