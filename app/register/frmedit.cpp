/*
 * Builds and runs the modal record editor over the register's current row. For the instrument
 * register it shows the 31 dictionary fields as combo boxes in two columns, four of them with date
 * pickers, filled from the register's pane and from lookup tables whose items carry their keys.
 * For any other register it shows up to three line edits taken from pane rows 1 to 3. ModOperare
 * selects add (0), modify (1) or delete (any other value): FormLoad sets the visible buttons, the
 * fields and the locking for that mode and has to succeed before exec. The toolbar navigates
 * through registerLink callbacks and reloads, saves through SalvareBD or StergereInregistrare, and
 * writes documents from valori().
 */
#include "register/frmedit.h"

#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/dao/dao.h"
#include "platform/runtime/basic.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/textorder.h"
#include "platform/ui/msgbox.h"
#include "register/editordocs.h"
#include "register/registerlink.h"
#include "register/savedata.h"
#include "register/validation.h"
#include "shell/frmsearch.h"
#include "shell/documentsheet.h"
#include "shell/globals.h"
#include "shell/windowkit.h"

using namespace editor;

namespace {

// One static pointer for the whole program: the constructor sets it and curent() reads it, so a
// second editor built while one is open replaces it.
frmEdit*& instanta() {
    static frmEdit* p = nullptr;
    return p;
}

const QColor Bleumarin(0x00, 0x00, 0x80);

// Left and right columns of fields, top to bottom.
constexpr int Stanga[] = {cTip, cModel, cSerie, cAnFabricatie, cDomeniu, cClasa, cIncadrare, cDepartament,
                          cUtilizator, cInterval, cIntervalLO, cUltimaVerificare, cUrmatoareaVerificare,
                          cRezultat, cCertificat};
// Stanga (15 fields) and Dreapta (16 fields) together name each of the 31 controls exactly once;
// the layout and the tab order both walk these two lists.
constexpr int Dreapta[] = {cMotiv, cMetoda, cNorma, cValoare, cVerificatExtern, cEtalon, cEtalonFolosit,
                           cVerificator, cReparator, cStare, cFirma, cUltimaReparatie, cDefect,
                           cDataInregistrarii, cClient, cObservatii};

using windowkit::eroareBazaDate;

// The text of a plain combo box: its edit text.
void scrieText(QComboBox* c, const QString& s) {
    // List boxes, which are not editable, are left as they are; the callers only pass date fields,
    // and those are editable.
    if (c->isEditable()) c->setEditText(s);
}

}  // namespace

frmEdit::frmEdit(QWidget* parent) : QDialog(parent) {
    // Registers itself before building its widgets, so curent() finds it while the dialog is
    // constructed and run.
    instanta() = this;
    setObjectName(QStringLiteral("frmEdit"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    construireFereastra();
}

frmEdit::~frmEdit() {
    // Clears the pointer only when it still names this dialog, so a newer editor stays reachable.
    if (instanta() == this) instanta() = nullptr;
}

frmEdit* frmEdit::curent() { return instanta(); }

void frmEdit::Afisare(QWidget* parent) {
    // With no parent given, the window supplied by the register link is used when that callback is
    // set.
    if (!parent) parent = registerLink().window ? registerLink().window() : nullptr;
    frmEdit dlg(parent);
    // A failed load, whose cause has already been reported, returns without showing the dialog.
    if (!dlg.FormLoad()) return;
    // Centred on its screen's available area only after FormLoad has shown the frames and resized
    // the dialog.
    if (auto* ecran = dlg.screen()) dlg.move(ecran->availableGeometry().center() - dlg.rect().center());
    dlg.exec();
}

void frmEdit::construireFereastra() {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Bleumarin);
    pal.setColor(QPalette::WindowText, Qt::yellow);
    setPalette(pal);
    setAutoFillBackground(true);
    windowkit::fontFereastra(this);

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(6, 0, 6, 6);
    // With a fixed-size constraint, the dialog's size follows the layout's size hint whenever
    // frames are shown or hidden.
    principal->setSizeConstraint(QLayout::SetFixedSize);  // a fixed single border

    // ---- Toolbar TB --------------------------------------------------------
    TB_ = new QToolBar(this);
    TB_->setObjectName(QStringLiteral("TB"));
    TB_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TB_->setAutoFillBackground(true);
    QPalette pt = TB_->palette();
    pt.setColor(QPalette::Window, QColor(0xD4, 0xD0, 0xC8));
    pt.setColor(QPalette::WindowText, Qt::black);
    pt.setColor(QPalette::ButtonText, Qt::black);
    TB_->setPalette(pt);
    struct B {
        int index;
        const char* text;
        const char* tip;
    };
    const B butoane[] = {{1, "Sus", "Prima inregistrare"},
                         {2, "Inapoi", "Inregistrarea precedenta"},
                         {3, "Inainte", "Inregistrarea urmatoare"},
                         {4, "Jos", "Ultima inregistrare"},
                         {5, "Cauta", "Cautare aparat in baza de date"}};
    for (const B& b : butoane) {
        QAction* a = TB_->addAction(QString::fromLatin1(b.text));
        a->setToolTip(QString::fromLatin1(b.tip));
        connect(a, &QAction::triggered, this, [this, i = b.index] { ButtonClick(i); });
        // buton_ slots 1 to 5 are the navigation and search actions; slot 6 is a separator, 7 the
        // Rapoarte button, 8 a separator, 9 save and 10 exit.
        buton_[b.index] = a;
    }
    buton_[6] = TB_->addSeparator();
    auto* rapoarte = new QToolButton(TB_);
    rapoarte->setText(QStringLiteral("Rapoarte"));
    rapoarte->setToolTip(QStringLiteral("Genereaza Buletin"));
    rapoarte->setPopupMode(QToolButton::MenuButtonPopup);
    meniuRapoarte_ = new QMenu(rapoarte);
    const char* const articole[] = {"Buletin verificare", "Reparatie", "Certificat etalonare"};
    for (int i = 0; i < 3; ++i)
        connect(meniuRapoarte_->addAction(QString::fromLatin1(articole[i])), &QAction::triggered, this,
                [this, i] { ButtonMenuClick(i + 1); });
    rapoarte->setMenu(meniuRapoarte_);
    buton_[7] = TB_->addWidget(rapoarte);
    buton_[8] = TB_->addSeparator();
    QAction* salvare = TB_->addAction(QStringLiteral("Salvare"));
    salvare->setToolTip(QStringLiteral("Salveaza modificarile"));
    connect(salvare, &QAction::triggered, this, [this] { ButtonClick(9); });
    buton_[9] = salvare;
    QAction* iesire = TB_->addAction(QStringLiteral("Iesire"));
    iesire->setToolTip(QStringLiteral("Inchide fereastra"));
    connect(iesire, &QAction::triggered, this, [this] { ButtonClick(10); });
    buton_[10] = iesire;
    principal->addWidget(TB_);

    lblDetalii_ = new QLabel(this);
    lblDetalii_->setObjectName(QStringLiteral("lblDetalii"));
    QFont fb = font();
    fb.setBold(true);
    lblDetalii_->setFont(fb);
    QPalette pw = lblDetalii_->palette();
    pw.setColor(QPalette::WindowText, Qt::white);
    lblDetalii_->setPalette(pw);
    principal->addWidget(lblDetalii_);

    // ---- Instrument fields -------------------------------------------------
    // The type (its name and list position, the longest text) on a line of
    // its own across the window, then the fields in two columns.
    for (int k = 0; k < NumarCampuri; ++k) construireCamp(k);
    frameAparat_ = new QFrame(this);
    frameAparat_->setObjectName(QStringLiteral("frameAparat"));
    frameCombo_ = new QFrame(frameAparat_);
    frameCombo_->setObjectName(QStringLiteral("frameCombo"));
    auto camp = [this](int k) {
        auto* h = new QHBoxLayout;
        h->setSpacing(2);
        h->addWidget(cboAparat_[k], 1);
        const int dtp = campuri()[k].dtp;
        if (dtp >= 0) h->addWidget(DTP_[dtp]);
        return h;
    };
    auto* stanga = new QGridLayout(frameAparat_);
    stanga->setContentsMargins(0, 0, 0, 0);
    stanga->setVerticalSpacing(3);
    auto* dreapta = new QGridLayout(frameCombo_);
    dreapta->setContentsMargins(0, 0, 0, 0);
    dreapta->setVerticalSpacing(3);
    int randStanga = 1;
    for (const int k : Stanga) {
        // The type takes row 0 and spans columns 1 to 3; the other left fields take rows 1 to 14,
        // leaving randStanga at 15 for the stretch row.
        const int rand = k == cTip ? 0 : randStanga++;
        stanga->addWidget(lblAparat_[k], rand, 0);
        stanga->addLayout(camp(k), rand, 1, 1, k == cTip ? 3 : 1);
    }
    stanga->setRowStretch(randStanga, 1);
    int randDreapta = 0;
    for (const int k : Dreapta) {
        dreapta->addWidget(lblAparat_[k], randDreapta, 0);
        dreapta->addLayout(camp(k), randDreapta++, 1);
    }
    dreapta->setRowStretch(randDreapta, 1);
    dreapta->setColumnStretch(1, 1);
    stanga->setColumnMinimumWidth(2, 12);
    // The right-hand frame sits in column 3 from row 1 over randStanga rows, beside the left
    // fields, with column 2 kept at least 12 pixels wide as a gap.
    stanga->addWidget(frameCombo_, 1, 3, randStanga, 1);
    stanga->setColumnStretch(1, 1);
    stanga->setColumnStretch(3, 1);
    principal->addWidget(frameAparat_);
    // Tab walks the fields as they stand: down the left column, then the right.
    QWidget* precedent = nullptr;
    auto urmatorul = [&precedent](QWidget* w) {
        if (precedent) QWidget::setTabOrder(precedent, w);
        precedent = w;
    };
    // Each field's combo box comes first in the tab order, followed by its date picker when it has
    // one.
    auto inOrdine = [&](const auto& lista) {
        for (const int k : lista) {
            urmatorul(cboAparat_[k]);
            if (campuri()[k].dtp >= 0) urmatorul(DTP_[campuri()[k].dtp]);
        }
    };
    inOrdine(Stanga);
    inOrdine(Dreapta);

    // ---- Lookup fields -----------------------------------------------------
    frameTabel_ = new QFrame(this);
    frameTabel_->setObjectName(QStringLiteral("frameTabel"));
    auto* gt = new QGridLayout(frameTabel_);
    for (int i = 0; i < 3; ++i) {
        // Three edits built once; FormLoad shows only as many as the pane has rows for.
        lblNumeTabel_[i] = new QLabel(QStringLiteral("Camp"), frameTabel_);
        txtEdit_[i] = new QLineEdit(frameTabel_);
        txtEdit_[i]->setMinimumWidth(320);
        gt->addWidget(lblNumeTabel_[i], i, 0);
        gt->addWidget(txtEdit_[i], i, 1);
    }
    principal->addWidget(frameTabel_);

    // ---- Delete choice -----------------------------------------------------
    Frame1_ = new QFrame(this);
    Frame1_->setObjectName(QStringLiteral("Frame1"));
    Frame1_->setFrameShape(QFrame::Box);
    auto* g1 = new QGridLayout(Frame1_);
    Label1_ = new QLabel(Frame1_);
    Label1_->setWordWrap(true);
    Label1_->setMinimumWidth(420);
    // Slot 1 means replace and slot 0 means delete; alegereStergere reads the delete choice from
    // slot 0.
    Option1_[1] = new QRadioButton(QStringLiteral("Inregistrarile se inlocuiesc cu:"), Frame1_);
    Option1_[0] = new QRadioButton(QStringLiteral("Inregistrarile sint sterse"), Frame1_);
    for (QRadioButton* o : Option1_) {
        QPalette po = o->palette();
        po.setColor(QPalette::WindowText, Qt::yellow);
        o->setPalette(po);
    }
    Combo1_ = new QComboBox(Frame1_);
    Combo1_->setObjectName(QStringLiteral("Combo1"));
    g1->addWidget(Label1_, 0, 0, 1, 2);
    g1->addWidget(Option1_[1], 1, 0);
    g1->addWidget(Combo1_, 1, 1);
    g1->addWidget(Option1_[0], 2, 0);
    // Chosen by the mouse or by the keyboard's arrows alike.
    for (int i = 0; i < 2; ++i)
        connect(Option1_[i], &QRadioButton::toggled, this, [this] { Combo1_->setEnabled(Option1_[1]->isChecked()); });
    principal->addWidget(Frame1_);

    // The design state: frames, captions and the lookup boxes hidden.
    Frame1_->hide();
    frameTabel_->hide();
    for (int i = 0; i < 3; ++i) {
        lblNumeTabel_[i]->hide();
        txtEdit_[i]->hide();
    }
}

QWidget* frmEdit::construireCamp(int k) {
    const Camp& c = campuri()[k];
    lblAparat_[k] = new QLabel(QString::fromLatin1(c.titlu), this);
    auto* cbo = new QComboBox(this);
    cbo->setObjectName(QStringLiteral("cboAparat%1").arg(k));
    // The width does not follow the texts: a long remark or name would
    // otherwise widen the fixed window past the screen. A field is as wide
    // as its column's longest text (a date as a date), the type as its name
    // and list position; a longer remark scrolls, shown from its start.
    cbo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbo->setMinimumContentsLength(10);
    cbo->setInsertPolicy(QComboBox::NoInsert);
    if (c.fel != Fel::Lista) {
        cbo->setEditable(true);
        // The two verification dates are typed only through their pickers.
        if (k == cUltimaVerificare || k == cUrmatoareaVerificare) cbo->lineEdit()->setReadOnly(true);
        foaie::inceputVizibil({cbo->lineEdit()});
    }
    // Dates get 12, most fields 50, and the type 2*50+1 = 101, room for its name, the # and its
    // list position as EditTabelAparat builds the text.
    foaie::latimeCaseta(cbo, c.fel == Fel::Data ? 12 : k == cTip ? 2 * 50 + 1 : 50);
    connect(cbo, &QComboBox::activated, this, [this, k] { cboAparat_Click(k); });
    cbo->installEventFilter(this);  // locking in delete mode
    cboAparat_[k] = cbo;
    if (c.dtp >= 0) {
        auto* dtp = new QDateEdit(this);
        dtp->setObjectName(QStringLiteral("DTP%1").arg(c.dtp));
        dtp->setCalendarPopup(true);
        dtp->setDisplayFormat(Basic::locale().dateFormat(QLocale::ShortFormat));
        dtp->setFixedWidth(110);
        // The calendar's closing carries the date into the field. The picker
        // makes its calendar when it first opens it (four calendars made at
        // every opening of the editor were two fifths of its making): the
        // calendar's window is watched from the moment it is made.
        dtp->installEventFilter(this);
        DTP_[c.dtp] = dtp;
    }
    return cbo;
}

bool frmEdit::eventFilter(QObject* watched, QEvent* event) {
    if (blocat_ && std::find(cboAparat_.begin(), cboAparat_.end(), watched) != cboAparat_.end()) {
        // A locked field keeps its text readable and selectable; nothing that
        // would open its list or change its choice gets through. Tab and Esc
        // still move on and leave.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Every other key is swallowed, so typing, arrows and popup keys cannot change the
            // choice or open the list.
            return key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Escape;
        }
        default:
            break;
        }
    }
    const auto picker = [this](const QObject* o) { return o && std::find(DTP_.begin(), DTP_.end(), o) != DTP_.end(); };
    if (event->type() == QEvent::ChildAdded && picker(watched)) {
        // The picker's calendar window (its popup) as the picker makes it.
        QObject* copil = static_cast<QChildEvent*>(event)->child();
        // Watching the picker's widget children lets the Hide of its calendar window reach this
        // filter.
        if (copil->isWidgetType()) copil->installEventFilter(this);
    }
    if (event->type() == QEvent::Hide && watched != this && picker(watched->parent()) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
        const int i = static_cast<int>(std::find(DTP_.begin(), DTP_.end(), watched->parent()) - DTP_.begin());
        // The calendar window's parent gives the picker index. The close-up is queued so that it
        // runs after the current event has been handled, not inside the Hide.
        QTimer::singleShot(0, this, [this, i] { DTP_CloseUp(i); });
    }
    return QDialog::eventFilter(watched, event);
}

bool frmEdit::butonVizibil(int index) const {
    // Indexes outside 1 to 10, and empty slots, count as hidden.
    return index >= 1 && index <= 10 && buton_[index] && buton_[index]->isVisible();
}

void frmEdit::VizibilNavigare(bool vizibil) {
    // Slot 5, the search button, is shared with VizibilRapoarte, so whichever of the two runs last
    // decides it.
    for (int i = 1; i <= 5; ++i) buton_[i]->setVisible(vizibil);
}

void frmEdit::VizibilRapoarte(bool vizibil) {
    for (int i : {5, 7, 8}) buton_[i]->setVisible(vizibil);
}

namespace {
// A locked field looks read-only: the grey of a read-only box instead of the
// white of one that takes typing, and no list arrow.
const QString kAspectBlocat = QStringLiteral(
    "QComboBox, QLineEdit { background: #D4D0C8; color: black; border: 1px solid #808080; padding-left: 2px; }"
    "QComboBox:!editable { padding-left: 4px; }"
    "QComboBox QLineEdit { border: none; padding: 0px; }"
    "QComboBox::drop-down { width: 0px; border: none; }"
    "QComboBox::down-arrow { image: none; }");
}  // namespace

void frmEdit::aspectBlocat(QWidget* camp, bool blocat) {
    const QString aspect = blocat ? kAspectBlocat : QString();
    // The style sheet is set only when it changes.
    if (camp->styleSheet() != aspect) camp->setStyleSheet(aspect);
}

void frmEdit::blocareCampuri(bool blocat) {
    // Locked, not disabled: a disabled field greys its text out of reading.
    blocat_ = blocat;
    for (int k = 0; k < NumarCampuri; ++k) {
        QComboBox* c = cboAparat_[k];
        if (c->isEditable())
            c->lineEdit()->setReadOnly(blocat || k == cUltimaVerificare || k == cUrmatoareaVerificare);
        aspectBlocat(c, blocat);
    }
}

bool frmEdit::FormLoad() {
    RegisterLink& reg = registerLink();
    const bool aparate = registruAparate(TabelCurent);
    const auto pickere = [this](bool vizibil) {
        for (QDateEdit* d : DTP_) d->setVisible(vizibil);
    };

    // A database that cannot be read stops the load at its first box.
    switch (ModOperare) {
    case 0:
        // In add mode, EditTabelAparat loads the lists with the current row's values, and
        // scrieCheieNoua then puts the next free key into the pane.
        VizibilNavigare(false);
        VizibilRapoarte(false);
        if (aparate) {
            if (!EditTabelAparat()) return false;
            pickere(true);
            setareDTP();
        } else {
            pickere(false);
        }
        if (!scrieCheieNoua()) return false;
        break;
    case 1:
        VizibilNavigare(true);
        if (aparate) {
            // In modify mode, reports and search appear only for the instrument register, since
            // VizibilRapoarte runs after VizibilNavigare.
            VizibilRapoarte(true);
            if (!EditTabelAparat()) return false;
            pickere(true);
            setareDTP();
        } else {
            VizibilRapoarte(false);
            pickere(false);
        }
        break;
    // Delete mode keeps the pickers hidden; the fields are locked further down.
    default:
        VizibilNavigare(false);
        VizibilRapoarte(false);
        pickere(false);
        if (aparate && !EditTabelAparat()) return false;
        break;
    }

    const QString titluri[] = {QStringLiteral("Adaugare inregistrare"), QStringLiteral("Modificare inregistrare"),
                               QStringLiteral("Stergere inregistrare")};
    const QString& titlu = titluri[ModOperare == 0 ? 0 : ModOperare == 1 ? 1 : 2];
    setWindowTitle(titlu);
    // Read after scrieCheieNoua, so in add mode this is the new key; a pane text that is not a
    // number gives 0.
    IdInregistrareCurenta = reg.pane(0, 1).trimmed().toLongLong();
    Frame1_->hide();

    if (!aparate) {
        // The first character of the table name is dropped, so TClienti shows as Clienti.
        lblDetalii_->setText(QStringLiteral("Registru: ") + TabelCurent.mid(1));
        frameAparat_->hide();
        frameCombo_->hide();
        for (int i = 0; i < 3; ++i) {
            const int r = i + 1;
            // Pane row r exists when r is below the pane's row count; with 3 rows, only the first
            // two edits are shown.
            const bool are = r < reg.paneRowCount();
            lblNumeTabel_[i]->setVisible(are);
            txtEdit_[i]->setVisible(are);
            lblNumeTabel_[i]->setText(are ? reg.pane(r, 0) : QString());
            txtEdit_[i]->setText(ModOperare == 0 || !are ? QString() : reg.pane(r, 1));
            txtEdit_[i]->setReadOnly(ModOperare == 3);
            aspectBlocat(txtEdit_[i], ModOperare == 3);
            if (ModOperare == 1) txtEdit_[i]->selectAll();
        }
        if (ModOperare == 3) {
            Legaturi leg;
            const int16_t folosita = VerificareLegaturi(leg);
            // A failed reading of the links stops the load; the delete choice is offered only when
            // VerificareLegaturi returns 0.
            if (!leg.citite) return false;
            if (folosita == 0) {
                Label1_->setText(leg.mesaj);
                Combo1_->clear();
                // Each replacement item carries its key; when there are fewer keys than texts, the
                // missing ones give an invalid QVariant.
                for (int i = 0; i < leg.valori.size(); ++i) Combo1_->addItem(leg.valori[i], leg.chei.value(i));
                Combo1_->setCurrentIndex(Combo1_->count() > 0 ? 0 : -1);
                Option1_[1]->setChecked(true);
                Combo1_->setEnabled(true);
                Frame1_->show();
            }
        }
        frameTabel_->show();
        if (ModOperare == 1 && txtEdit_[0]->isVisible()) txtEdit_[0]->setFocus();
    } else {
        blocareCampuri(ModOperare == 3);
        lblDetalii_->setText(QStringLiteral("Numar curent: ") + reg.pane(0, 1));
        frameTabel_->hide();
        frameAparat_->show();
        frameCombo_->show();
    }
    // Needed after frames are shown or hidden, so the fixed-size dialog fits what is now visible.
    adjustSize();
    return true;
}

bool frmEdit::scrieCheieNoua() {
    RegisterLink& reg = registerLink();
    const bool aparate = registruAparate(TabelCurent);
    try {
        auto db = deschideBaza();
        QVariant max;
        if (aparate) {
            max = db->scalar(QStringLiteral("SELECT MAX(Nr_crt) FROM TAparate"));
        } else {
            const QString tabel = tabelVerificat(*db, TabelCurent);
            // The first field name of the table is taken as its key column.
            const QString cheie = dao::bracket(db->fieldNames(TabelCurent).value(0));
            max = db->scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(cheie, tabel));
        }
        // A key that no row holds, so that the save adds a row.
        const qint64 nou = (max.isNull() ? 0 : max.toLongLong()) + 1;
        if (reg.setPaneText) reg.setPaneText(0, 1, QString::number(nou));
    } catch (const dao::Error& e) {
        // The box of this failure keeps its own form; it says the cause too.
        MsgBox(QStringLiteral("eroare program adaugare") + vb::vbCrLf + e.message(), vb::vbOKOnly, QString(),
               e.technical());
        return false;
    }
    return true;
}

bool frmEdit::EditTabelAparat() {
    RegisterLink& reg = registerLink();
    for (QComboBox* c : cboAparat_) c->clear();
    bool ok = false;
    // The key comes from column 0 of the grid's current row. A key that is not a number or is not
    // positive leaves the fields cleared, and the load still goes on.
    const qint64 cheie = reg.gridText(reg.currentRow(), 0).trimmed().toLongLong(&ok);
    if (!ok || cheie <= 0) return true;
    try {
        auto db = deschideBaza();
        // The stored keys select the list items, so that repeated names do
        // not make the editor show another row's value.
        auto aparat = db->openRecordset(QStringLiteral("select * from taparate where nr_crt=?"),
                                        {QVariant::fromValue<qlonglong>(cheie)});
        const bool gasit = aparat->recordCount() > 0;
        // Pane entries 1 to 3 fill controls 0 to 2 and entries 5 to 32 fill controls 3 to 30.
        // Entry f is read from row f%10, column 2*(f/10)+1, so f=5 gives (5,1), f=12 gives (2,3)
        // and f=32 gives (2,7).
        for (int f = 1; f <= 32; ++f) {
            if (f == 4) continue;  // the type's Poz_Lista travels with the type
            const int k = (f <= 3 ? f : f - 1) - 1;
            const Camp& c = campuri()[k];
            QComboBox* cbo = cboAparat_[k];
            const QString text = reg.pane(f % 10, 2 * (f / 10) + 1);
            // Keeps the box from emitting signals while it is refilled.
            QSignalBlocker blocare(cbo);
            if (c.fel != Fel::Lista) {
                cbo->addItem(text);
                cbo->setCurrentIndex(0);
                continue;
            }
            const QString tabel = QString::fromLatin1(c.tabel);
            const bool tipuri = k == cTip;
            auto rs = db->openRecordset(QStringLiteral("select * from %1").arg(tabelVerificat(*db, tabel)));
            struct Item {
                QString text;
                QVariant cheie;
            };
            std::vector<Item> items;
            for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
                QString t = rs->field(1).text();
                // A type's item text is its name, a # and the third column when the table has one;
                // EditTabelAparat matches types against this form further down.
                if (tipuri) t += QLatin1Char('#') + (rs->fieldCount() > 2 ? rs->field(2).text() : QString());
                items.push_back({t, rs->field(0).value()});
            }
            if (c.sortat)
                std::stable_sort(items.begin(), items.end(),
                                 [](const Item& a, const Item& b) { return TextOrder::lessThan(a.text, b.text); });
            for (const Item& it : items) cbo->addItem(it.text, it.cheie);
            int ales = -1;
            const QVariant stocat = gasit ? aparat->field(QString::fromLatin1(c.coloana)).value() : QVariant();
            // The stored key is matched first. Only when no key matches is the pane text tried:
            // for types, the ExtrageA and ExtrageNTM parts of the item are compared with pane
            // entries f and 4. With no match the index stays -1 and nothing is shown as chosen.
            if (!stocat.isNull()) {
                for (int i = 0; i < cbo->count() && ales < 0; ++i)
                    if (cbo->itemData(i).toLongLong() == stocat.toLongLong()) ales = i;
            }
            if (ales < 0 && !stocat.isNull()) {
                for (int i = 0; i < cbo->count() && ales < 0; ++i) {
                    const QString t = cbo->itemText(i);
                    if (tipuri ? (ExtrageA(t) == text && ExtrageNTM(t) == reg.pane(4, 1)) : t == text) ales = i;
                }
            }
            cbo->setCurrentIndex(ales);
        }
    } catch (const dao::Error& e) {
        eroareBazaDate(QStringLiteral("Datele aparatului nu au putut fi citite:"), e);
        return false;
    }
    return true;
}

void frmEdit::setareDTP() {
    for (int i = 0; i < 4; ++i) {
        const auto zi = Basic::readDate(cboAparat_[ControlDTP[i]]->currentText());
        QSignalBlocker blocare(DTP_[i]);
        // A field text that readDate cannot read puts today's date into the picker.
        DTP_[i]->setDate(zi ? *zi : Clock::today());
    }
}

void frmEdit::calculUrmatoareaVerificare() {
    QComboBox* interval = cboAparat_[cInterval];
    QVariant luni;
    try {
        auto db = deschideBaza();
        // The chosen item's key is used when it has one; otherwise the interval is looked up by
        // its visible name.
        const QVariant cheie = interval->currentIndex() >= 0 ? interval->currentData() : QVariant();
        if (cheie.isValid() && !cheie.isNull())
            luni = db->scalar(QStringLiteral("select [Numar luni] from [TInterval verificare] where "
                                             "Interval_verificare_etalonare = ?"),
                              {cheie});
        else
            luni = db->scalar(QStringLiteral("select [Numar luni] from [tinterval verificare] where denumire=? collate TARVEX"),
                              {interval->currentText()});
    } catch (const dao::Error& e) {
        // After the error box, luni stays invalid, so only the last-verification text is written
        // below.
        eroareBazaDate(QStringLiteral("Intervalul de verificare nu a putut fi citit:"), e);
    }
    const auto n = Basic::toNumber(luni);
    if (n) {
        // Picker 1 becomes picker 0 plus the rounded month count; with 6 months it lands six
        // months after picker 0. A missing count leaves picker 1 and its field unchanged.
        DTP_[1]->setDate(Basic::addMonths(DTP_[0]->date(), static_cast<int>(Basic::roundToInteger(*n))));
        scrieText(cboAparat_[cUrmatoareaVerificare], Basic::shortDate(DTP_[1]->date()));
    }
    scrieText(cboAparat_[cUltimaVerificare], Basic::shortDate(DTP_[0]->date()));
}

void frmEdit::DTP_CloseUp(int index) {
    if (index == 0) {
        // Picker 0 recomputes the next verification date; pickers 1 to 3 only copy their date into
        // their field.
        calculUrmatoareaVerificare();
    } else if (index >= 1 && index <= 3) {
        scrieText(cboAparat_[ControlDTP[index]], Basic::shortDate(DTP_[index]->date()));
    }
}

void frmEdit::cboAparat_Click(int index) {
    // Recalculates only for the interval field, only in the instrument register, and only outside
    // delete mode.
    if (index == cInterval && registruAparate(TabelCurent) && ModOperare != 3) calculUrmatoareaVerificare();
}

Valori frmEdit::valori() const {
    Valori v;
    for (int k = 0; k < NumarCampuri; ++k) {
        const QComboBox* c = cboAparat_[k];
        v.cbo[k] = c->currentText();
        if (campuri()[k].fel == Fel::Lista && c->currentIndex() >= 0) {
            const QVariant d = c->currentData();
            // A key is recorded only for a list field that has a chosen item with non-null data;
            // every other field leaves its key empty.
            if (d.isValid() && !d.isNull()) v.cheie[k] = d.toLongLong();
        }
    }
    for (int i = 0; i < 3; ++i) v.txt[i] = txtEdit_[i]->text();
    return v;
}

AlegereStergere frmEdit::alegereStergere() const {
    AlegereStergere a;
    a.sterse = Option1_[0]->isChecked();
    a.textInlocuire = Combo1_->currentText();
    if (Combo1_->currentIndex() >= 0) {
        const QVariant d = Combo1_->currentData();
        if (d.isValid() && !d.isNull()) a.inlocuire = d.toLongLong();
    }
    return a;
}

void frmEdit::ButtonClick(int index) {
    RegisterLink& reg = registerLink();
    switch (index) {
    case 1:
    case 2:
    case 3:
    case 4: {
        // Buttons 1 to 4 pass the codes 5, 4, 3 and 6 to the register's operation callback; slot 0
        // is never used. The editor then reloads the row the register is now on.
        static const int operatii[] = {0, 5, 4, 3, 6};
        if (reg.mOperatii) reg.mOperatii(operatii[index]);
        Reincarcare();
        break;
    }
    case 5:
        // CautareEditare is -1 while the search window is open and back to 0 after it closes.
        CautareEditare = -1;
        frmSearch::Afisare(this);
        CautareEditare = 0;
        break;
    case 9: SalvareEdit(); break;
    case 10: IesireEdit(); break;
    default: break;
    }
}

void frmEdit::ButtonMenuClick(int index) {
    if (index < 1 || index > 3) return;
    GenerareDocument(static_cast<Document>(index), valori());
}

void frmEdit::SalvareEdit() {
    // Delete mode skips validation, because the locked fields are not saved.
    if (ModOperare != 3 && !ValidareDate(valori())) return;
    QString intrebare, titlu;
    switch (ModOperare) {
    case 0:
        intrebare = QStringLiteral("Sunteti sigur ca doriti sa adaugati inregistrarea?");
        titlu = QStringLiteral("Adaugare inregistrare");
        break;
    case 1:
        intrebare = QStringLiteral("Sunteti sigur ca doriti sa modificati inregistrarea?");
        titlu = QStringLiteral("Modificare inregistrare");
        break;
    default:
        intrebare = QStringLiteral("Sunteti sigur ca doriti sa stergeti inregistrarea?");
        titlu = QStringLiteral("Stergere inregistrare");
        break;
    }
    if (MsgBox(intrebare, vb::vbQuestion + vb::vbYesNo, titlu) != vb::vbYes) return;

    if (ModOperare == 0 || ModOperare == 1) {
        const auto cheie = SalvareBD(valori());
        // An empty result from SalvareBD means nothing was saved, and the dialog stays open.
        if (!cheie) return;
        // Further saves go to the record just written.
        IdInregistrareCurenta = *cheie;
        if (registruAparate(TabelCurent)) lblDetalii_->setText(QStringLiteral("Numar curent: ") + QString::number(*cheie));
    } else {
        if (!StergereInregistrare(alegereStergere())) return;
    }
    if (registerLink().updateCombo) registerLink().updateCombo();
    // After a modify the editor stays open on the same record; after an add or a delete it closes
    // as accepted.
    if (ModOperare != 1) {
        inchis_ = true;
        QDialog::done(QDialog::Accepted);
    }
}

void frmEdit::Reincarcare() {
    // The register's reading of the record has said why it failed: the
    // editor has nothing to show, and asks the database no more.
    const RegisterLink& reg = registerLink();
    // The callback is checked first; when it reports a failure, FormLoad is not run and the dialog
    // closes as rejected.
    if ((reg.paneFailed && reg.paneFailed()) || !FormLoad()) {
        inchis_ = true;
        QDialog::done(QDialog::Rejected);
    }
}

void frmEdit::IesireEdit() {
    // In add mode the register is reloaded at its current row before the dialog closes.
    if (ModOperare == 0) reincarcareRegistru(MeniuSelectat, registerLink().currentRow());
    inchis_ = true;
    QDialog::done(QDialog::Rejected);
}

// Esc and the window's close button take the same path as the Iesire button.
void frmEdit::reject() { IesireEdit(); }
