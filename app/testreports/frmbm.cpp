/*
 * Edits one metrological test report: a toolbar, a sheet with the client, number and date, a
 * 20-row grid (headings, then 19 instrument lines), and the two names. Lines are filled from the
 * instrument register through the search window, edited in a text box or a list that lie over the
 * current cell, then saved, deleted, queried and printed through the bm functions, each opening
 * its own database connection. The grid's lines share state with Chei and CheiRanduri, which hold
 * each line's stored row key and serial, and with the grid's tooltip, which tells a stored report
 * from a new one. Form_Load, GenerareBM or InterogareBMDupa prepare the window before Show.
 */
#include "testreports/frmbm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/basic.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/msgbox.h"
#include "register/registerlink.h"
#include "register/registerquery.h"
#include "shell/bars.h"
#include "shell/childwindow.h"
#include "shell/documentsheet.h"
#include "shell/fieldsizes.h"
#include "shell/windowkit.h"
#include "shell/frmsearch.h"
#include "shell/globals.h"
#include "shell/querytools.h"
#include "testreports/bmdata.h"
#include "testreports/bmprint.h"

namespace {
// The single window: the constructor sets it, the destructor clears it, and instance() creates it
// on first use.
frmBM* g_current = nullptr;
// The MDI area Show places the window in; it stays null until setArea is called.
QMdiArea* g_area = nullptr;

const QString kEroareOperare = QStringLiteral("Eroare operare...");
const QString kIntroduceti = QStringLiteral("Introduceti");
const QString kNimic = QStringLiteral("Nu exista inregistrari care sa satisfaca aceasta conditie!");

// Each call opens a new connection to tarv7.mdb in the program's folder, closed when the returned
// pointer goes out of scope.
std::unique_ptr<dao::Database> baza() { return dao::Database::open(ProgramFolder::file(QStringLiteral("tarv7.mdb"))); }

// Row 0 headings, with CR LF breaks; index 8 is the hidden instrument id column. SalvareBM also
// uses them, with the breaks replaced by blanks, to name a column in its message.
const char* const kAntete[9] = {"Nr. comanda,\r\nData, Client",
                                "Denumire DMM",
                                "Seria/\r\nNr. inventar",
                                "Domeniul de\r\nmasurare",
                                "Metoda folosita",
                                "Rezultatul\r\ntestarii",
                                "Etal. utilizate\r\n(nr. CE/data)",
                                "Observatii",
                                "Id_aparat"};

using windowkit::CursorAsteptare;

// Field i of the current instrument as the register's pane shows it.
QString campAparat(int i) { return registerLink().pane(i % 10, 2 * (i / 10) + 1); }
}  // namespace

// Text the grid's tooltip takes after a save or a query; Mod() reads it back, and a non-empty mode
// marks a report already stored, while an empty one marks a new report.
const QString frmBM::ModStocat = QStringLiteral("Click pentru editarea campului");

frmBM* frmBM::current() { return g_current; }

frmBM& frmBM::instance() {
    if (!g_current) new frmBM();  // lives as long as the program
    return *g_current;
}

void frmBM::setArea(QMdiArea* area) { g_area = area; }

frmBM::frmBM(QWidget* parent) : QWidget(parent) {
    g_current = this;
    setObjectName(QStringLiteral("frmBM"));
    setWindowTitle(QStringLiteral("Raport de Testare"));
    QFont tahoma = windowkit::fontTahoma();

    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);  // a low bar leaves the sheet more room
    // Toolbar1_ButtonClick compares the second string of each entry; buton(index) counts these
    // actions from 1 in this order, so buton(2) is the delete action.
    butoane_ << windowkit::adaugareButoane(
        Toolbar1, this,
        {
            {"Salvare", "Salvare", "Salvare Buletin Masura", QStyle::SP_DialogSaveButton},
            {"Stergere", "Stergere inregistrare", "Stergere inregistrare", QStyle::SP_TrashIcon},
            {"Adaugare", "Adaugare inregistrare", "Adaugare inregistrare in raport", QStyle::SP_FileDialogNewFolder},
            {"Tiparire", "Tiparire", "Tiparire raport testare metrologica", QStyle::SP_FileDialogDetailedView},
            {"Iesire", "Inchidere fereastra", "Inchide fereastra", QStyle::SP_DialogCloseButton},
        },
        [this](const QString& key) { Toolbar1_ButtonClick(key); });

    // The sheet: the client, the title and the number above the grid, the
    // legend and the two names below it, the grid taking the room between.
    foaie_ = windowkit::foaieAlba(tahoma, 0, 0);
    auto eticheta = [this](const QString& text, const QFont* f = nullptr) {
        auto* e = new QLabel(text, foaie_);
        if (f) e->setFont(*f);
        return e;
    };
    const QColor galben(255, 255, 192), rosu(255, 0, 0);
    // A frameless editable box with red text on pale yellow, the look of the sheet's fillable
    // fields.
    auto caseta = [&](const char* name) {
        auto* e = new QLineEdit(foaie_);
        e->setObjectName(QString::fromLatin1(name));
        e->setFrame(false);
        QPalette p = e->palette();
        p.setColor(QPalette::Text, rosu);
        p.setColor(QPalette::Base, galben);
        e->setPalette(p);
        return e;
    };
    QFont titlu(tahoma);
    titlu.setPointSizeF(12);
    titlu.setBold(true);
    QFont gros(tahoma);
    gros.setPointSizeF(9.75);
    gros.setBold(true);

    txtClient = new QLineEdit(foaie_);
    txtClient->setObjectName(QStringLiteral("txtClient"));
    txtClient->setFrame(false);
    txtClient->setReadOnly(true);
    {
        QPalette p = txtClient->palette();
        p.setColor(QPalette::Text, QColor(0, 0, 255));
        p.setColor(QPalette::Base, Qt::white);
        txtClient->setPalette(p);
    }
    txtNrBM = caseta("txtNrBM");
    txtNrBM->setFont(gros);
    dtp1 = new QDateEdit(foaie_);
    dtp1->setObjectName(QStringLiteral("dtp1"));
    dtp1->setCalendarPopup(true);
    TabelBM = new FlexGrid(foaie_);
    TabelBM->setObjectName(QStringLiteral("TabelBM"));
    // Nine columns by 20 rows, row 0 fixed for headings and rows 1 to 19 the report's lines;
    // golireTabel, PrimaLinieLibera and InterogareBMDupa all count on these 20 rows.
    TabelBM->setCols(9);
    TabelBM->setRows(20);
    TabelBM->setFixedRows(1);
    TabelBM->setFixedCols(0);
    // A line's cells show their text on the several lines of its tall row.
    TabelBM->setWordWrap(true);
    connect(TabelBM, &FlexGrid::EnterCell, this, &frmBM::TabelBM_EnterCell);
    connect(TabelBM, &FlexGrid::Scroll, this, &frmBM::TabelBM_Scroll);
    txtSef = caseta("txtSef");
    txtExecutant = caseta("txtExecutant");
    foaie::latimeCaseta(txtClient, 60);
    foaie::latimeCaseta(txtNrBM, 12);
    foaie::latimeCaseta(txtSef, 50);
    foaie::latimeCaseta(txtExecutant, 50);
    foaie::inceputVizibil({txtClient, txtNrBM, txtSef, txtExecutant});

    auto* v = new QVBoxLayout(foaie_);
    v->setContentsMargins(8, 6, 8, 6);
    v->setSpacing(3);
    v->addWidget(txtClient, 0, Qt::AlignLeft);
    v->addWidget(eticheta(QStringLiteral("RAPORT TESTARE METROLOGICA"), &titlu), 0, Qt::AlignHCenter);
    v->addLayout(foaie::randNumarData(foaie_, gros, QStringLiteral("Nr."), txtNrBM, QStringLiteral("Data"), dtp1));
    v->addWidget(TabelBM, 1);
    auto* legenda = new QHBoxLayout;
    legenda->setSpacing(24);
    legenda->addStretch(1);
    legenda->addWidget(eticheta(QStringLiteral("c - corespunde")));
    legenda->addWidget(eticheta(QStringLiteral("nc - nu corespunde")));
    legenda->addSpacing(24);
    v->addLayout(legenda);
    auto* semnaturi = new QGridLayout;
    semnaturi->setHorizontalSpacing(6);
    semnaturi->setVerticalSpacing(2);
    semnaturi->addWidget(eticheta(QStringLiteral("Metrolog verificator:")), 0, 0);
    semnaturi->addWidget(txtSef, 1, 0);
    semnaturi->setColumnStretch(1, 1);
    semnaturi->addWidget(eticheta(QStringLiteral("Resp. Tehn. Laborator Metrologie:")), 0, 2);
    semnaturi->addWidget(txtExecutant, 1, 2);
    v->addLayout(semnaturi);

    // The cell editors lie over the grid, outside the layout.
    txtInput = new QPlainTextEdit(foaie_);
    txtInput->setObjectName(QStringLiteral("txtInput"));
    txtInput->setFrameShape(QFrame::NoFrame);
    txtInput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    {
        QPalette p = txtInput->palette();
        p.setColor(QPalette::Text, rosu);
        p.setColor(QPalette::Base, galben);
        txtInput->setPalette(p);
    }
    txtInput->hide();
    // Each change goes to the current cell at once through txtInput_Change, so there is no
    // separate commit step.
    connect(txtInput, &QPlainTextEdit::textChanged, this, [this] { txtInput_Change(); });

    cboRezultate = new QComboBox(foaie_);
    cboRezultate->setObjectName(QStringLiteral("cboRezultate"));
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPointSizeF(8.25);
    cboRezultate->setFont(verdana);
    cboRezultate->hide();
    // activated is emitted only for a pick by the user, never for setCurrentIndex, which is why
    // TabelBM_EnterCell calls cboRezultate_Click itself.
    connect(cboRezultate, &QComboBox::activated, this, [this] { cboRezultate_Click(); });

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(Toolbar1);
    lay->addWidget(foaie::derulare(foaie_, this), 1);
}

frmBM::~frmBM() {
    if (g_current == this) g_current = nullptr;
}

// Counts from 1; any index outside 1..count gives nullptr.
QAction* frmBM::buton(int index) const { return index >= 1 && index <= butoane_.size() ? butoane_[index - 1] : nullptr; }

QString frmBM::Mod() const { return TabelBM->toolTip(); }

void frmBM::eroareBD(const dao::Error& e) { windowkit::eroareBazaDate(e); }

// ---- Load, unload, show ----------------------------------------------------------

void frmBM::golireTabel() {
    // Empties every cell, headings included; pregatireTabel must follow to put the headings back.
    TabelBM->setRows(20);
    TabelBM->setCols(9);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 9; ++c) TabelBM->setTextMatrix(r, c, QString());
}

void frmBM::pregatireTabel() {
    const QFontMetrics fm(foaie_->font());
    const int p = FlexGrid::twipsPerPixel();
    // Desired width in twips: the sample string's pixel width times the twips per pixel.
    const int latime = fm.horizontalAdvance(QStringLiteral("HHHHHH APARAT HHHHHH")) * p;
    for (int c = 0; c < 9; ++c) TabelBM->setTextMatrix(0, c, QString::fromLatin1(kAntete[c]));
    TabelBM->setRowHeight(0, 400);
    for (int r = 1; r < 20; ++r) TabelBM->setRowHeight(r, 900);
    for (int c = 0; c < 8; ++c) TabelBM->setColAlignment(c, flex::AlignCenterCenter);
    TabelBM->setColWidth(8, 0);
    // The eight columns share the grid's width, none narrower than its heading.
    std::vector<int> dorite(8, latime), minime;
    for (int c = 0; c < 8; ++c) {
        int antet = 0;
        // Minimum width: the widest line of the heading plus "HH", so "Seria/\r\nNr. inventar" is
        // measured by "Nr. inventarHH".
        for (const QString& l : QString::fromLatin1(kAntete[c]).split(QStringLiteral("\r\n")))
            antet = std::max(antet, fm.horizontalAdvance(l + QStringLiteral("HH")));
        minime.push_back(antet * p);
    }
    // The hidden id column wants and needs no width, so it stays at zero.
    dorite.push_back(0);
    minime.push_back(0);
    // geometrieEditor is passed along so an open editor can be placed over its cell again after
    // the columns change.
    foaie::potrivireColoane(*TabelBM, dorite, minime, [this] { geometrieEditor(); });
}

// The editor shown stays over the current cell as the grid draws it.
void frmBM::geometrieEditor() {
    const QRect celula = TabelBM->cellEditorRect();
    if (txtInput->isVisible()) txtInput->setGeometry(celula);
    if (cboRezultate->isVisible()) {
        const int h = cboRezultate->sizeHint().height();
        // The list is centred in the cell: a 60 pixel cell and a 22 pixel list put it 19 pixels
        // below the cell's top.
        cboRezultate->setGeometry(celula.x(), celula.y() + (celula.height() - h) / 2, celula.width(), h);
    }
}

bool frmBM::Form_Load() {
    qint64 numar = 0;
    // The number is read first: on a database error the window is left as it was and false goes
    // back to GenerareBM or InterogareBMDupa.
    try {
        auto db = baza();
        numar = bm::NumarUrmator(*db, bm::Raport());
    } catch (const dao::Error& e) {
        eroareBD(e);
        return false;
    }
    // Bars are hidden only on the first load, and Form_Unload shows them again, so loaded_ keeps
    // the two calls paired.
    if (!loaded_) Module2::AscundeBare();
    loaded_ = true;
    dtp1->setDate(Clock::today());
    txtNrBM->setText(QString::number(numar));
    txtNrBM->setReadOnly(false);
    txtClient->setText(QStringLiteral("Client"));
    txtSef->setText(kIntroduceti);
    txtExecutant->setText(kIntroduceti);
    TabelBM->setToolTip(QString());
    for (QAction* a : butoane_) a->setEnabled(true);
    golireTabel();
    pregatireTabel();
    cboRezultate->hide();
    txtInput->hide();
    Intrare(1, 0);
    return true;
}

void frmBM::Form_Unload() {
    // loaded_ makes this run once per load, though closeEvent, Iesire and an empty query can all
    // call it.
    if (!loaded_) return;
    loaded_ = false;
    txtInput->hide();
    cboRezultate->hide();
    if (subWindow_) subWindow_->hide();
    hide();
    Module2::AfiseazaBare();
}

void frmBM::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QWidget::closeEvent(event);
}

void frmBM::Show() {
    AfisareFereastraCopil(this, g_area, subWindow_, QSize(1100, 760));
}

void frmBM::Iesire() { Form_Unload(); }

void frmBM::Toolbar1_ButtonClick(const QString& key) {
    if (key == QLatin1String("Salvare")) SalvareBM();
    else if (key == QLatin1String("Stergere inregistrare")) StergereLinieBM();
    else if (key == QLatin1String("Adaugare inregistrare")) AdaugareAparat();
    else if (key == QLatin1String("Tiparire")) Tipareste();
    else if (key == QLatin1String("Inchidere fereastra")) Iesire();
}

// ---- The lines -------------------------------------------------------------------

int frmBM::PrimaLinieLibera() const {
    for (int r = 0; r < 20 && r < TabelBM->Rows(); ++r)
        if (TabelBM->TextMatrix(r, 1).isEmpty()) return r;
    return 20;
}

void frmBM::Intrare(int r, int c) {
    // Setting the same row and column again would not move the grid, so the enter handler is
    // called directly to open the editor again.
    if (TabelBM->Row() == r && TabelBM->Col() == c) {
        TabelBM_EnterCell();  // already current: enter it again
        return;
    }
    TabelBM->setRow(r);
    TabelBM->setCol(c);
}

std::optional<QStringList> frmBM::denumiri(const QString& tabel) {
    QStringList l;
    try {
        auto db = baza();
        auto rs = db->openRecordset(tabel);
        // Reads the denumire field of every record, in the recordset's order; a table with no
        // records gives an empty list.
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) l << rs->field(QStringLiteral("denumire")).text();
    } catch (const dao::Error& e) {
        eroareBD(e);
        return std::nullopt;
    }
    return l;
}

void frmBM::TabelBM_EnterCell() {
    txtInput->hide();
    const int r = TabelBM->Row(), c = TabelBM->Col();
    if (r < 1 || r >= PrimaLinieLibera()) return;
    const QRect celula = TabelBM->cellEditorRect();
    if (c == 0 || c == 3 || c == 6 || c == 7 || c == 8) {
        cboRezultate->hide();
        // The limits txtInput_Change applies: 100 characters for column 0, 50 for columns 6 to 8.
        if (c == 0) LungimeMaxima = 100;
        else if (c != 3) LungimeMaxima = 50;
        txtInput->setGeometry(celula);
        {
            // The blocker stops setPlainText from calling txtInput_Change, which would write the
            // cell back and truncate it; the cell's CR LF becomes the editor's newline.
            const QSignalBlocker b(txtInput);
            txtInput->setPlainText(QString(TabelBM->TextMatrix(r, c)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        }
        txtInput->show();
        txtInput->raise();
        txtInput->setFocus();
    } else if (c == 4 || c == 5) {
        cboRezultate->clear();
        // Column 4 lists the methods table and column 5 the results table; if the database fails,
        // the list stays empty.
        if (const auto l = denumiri(c == 4 ? QStringLiteral("[TMetoda Verificare]") : QStringLiteral("TRezultate")))
            cboRezultate->addItems(*l);
        const int h = cboRezultate->sizeHint().height();
        cboRezultate->setGeometry(celula.x(), celula.y() + (celula.height() - h) / 2, celula.width(), h);
        const QString text = TabelBM->TextMatrix(r, c);
        if (!text.isEmpty()) {
            // The match is exact and case-sensitive, and a text not in the list gives index -1, so
            // no item is shown and the cell keeps its text.
            cboRezultate->setCurrentIndex(cboRezultate->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
        } else if (cboRezultate->count() > 0) {
            cboRezultate->setCurrentIndex(0);
            cboRezultate_Click();
        }
        cboRezultate->show();
        cboRezultate->raise();
        cboRezultate->setFocus();
    }
}

void frmBM::TabelBM_Scroll() {
    // The editors sit at fixed places over the grid, so scrolling would leave them over the wrong
    // cell.
    txtInput->hide();
    cboRezultate->hide();
}

void frmBM::txtInput_Change() {
    QString text = txtInput->toPlainText();
    // Text over the limit is cut: 60 characters pasted into a 50 character cell keep the first 50.
    // The cursor goes to the end because setPlainText moves it to the start.
    if (LungimeMaxima > 0 && text.size() > LungimeMaxima) {
        text.truncate(LungimeMaxima);
        const QSignalBlocker b(txtInput);
        txtInput->setPlainText(text);
        txtInput->moveCursor(QTextCursor::End);
    }
    const int r = TabelBM->Row(), c = TabelBM->Col();
    // A typed line break is stored as CR LF, as the document's rows keep it.
    if (r >= 1 && r < TabelBM->Rows()) TabelBM->setTextMatrix(r, c, text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

void frmBM::cboRezultate_Click() {
    const int r = TabelBM->Row(), c = TabelBM->Col();
    // Only columns 4 and 5 take the list's text, so a stale list cannot write into another column.
    if (r >= 1 && r < TabelBM->Rows() && (c == 4 || c == 5)) TabelBM->setTextMatrix(r, c, cboRezultate->currentText());
}

void frmBM::cheie(int r, const QString& serie, qint64 nr) {
    while (CheiRanduri.size() < r) CheiRanduri << QString();
    while (Chei.size() < r) Chei << 0;
    // Line r is at index r - 1 in both lists, and they are first grown with empty entries and
    // zeros; r = 3 on empty lists leaves three entries, with only the third set.
    CheiRanduri[r - 1] = serie;
    Chei[r - 1] = nr;
}

void frmBM::AdaugareAparat() {
    txtInput->hide();
    const int r = TabelBM->Row();
    if (r > PrimaLinieLibera()) {
        MsgBox(QStringLiteral("Nu puteti adauga aici. Exista linii libere inaintea celei selectate!"), vb::vbCritical,
               kEroareOperare);
        return;
    }
    // The heading row takes no instrument.
    if (r < 1) return;
    // The register's pane holds an instrument's fields only while the
    // instrument register is shown; another register's would fill the line
    // with its own fields.
    if (!registru::esteRegistrulAparate(TabelCurent)) {
        MsgBox(QStringLiteral("Pentru adaugarea unui aparat deschideti mai intii registrul 'Aparate'!"), vb::vbCritical,
               kEroareOperare);
        return;
    }
    // The search window is driven through globals: CautareSelectie is -1 while it is open and 0
    // afterwards, and CautareAnulata set to -1 means it was cancelled. That flag is reset here.
    CautareSelectie = -1;
    CautareEditare = 0;
    CautareAnulata = 0;
    frmSearch::Afisare(nullptr);
    CautareSelectie = 0;
    if (CautareAnulata == -1) {
        CautareAnulata = 0;
        return;
    }
    // Decided before the line is filled: a line equal to the first free one is appended, and any
    // other line is replaced.
    const bool adaugata = r == PrimaLinieLibera();
    // A database that fails says so once, and the line stays as it was.
    const auto metode = denumiri(QStringLiteral("[TMetoda Verificare]"));
    if (!metode) return;
    const auto rezultate = denumiri(QStringLiteral("TRezultate"));
    if (!rezultate) return;
    // campAparat(i) reads pane(i % 10, 2 * (i / 10) + 1), so field 21 is pane(1, 5), field 5 is
    // pane(5, 1) and field 0 is pane(0, 1). Columns 0 and 7 keep their text, and columns 4 and 5
    // take the first method and the first result.
    TabelBM->setTextMatrix(r, 1, campAparat(1));
    TabelBM->setTextMatrix(r, 2, campAparat(2));
    TabelBM->setTextMatrix(r, 3, campAparat(5));
    TabelBM->setTextMatrix(r, 4, metode->value(0));
    TabelBM->setTextMatrix(r, 5, rezultate->value(0));
    TabelBM->setTextMatrix(r, 6, campAparat(21));
    TabelBM->setTextMatrix(r, 8, campAparat(0));
    // A replaced line keeps its stored row; an appended one has none yet.
    cheie(r, TabelBM->TextMatrix(r, 2), adaugata ? 0 : Chei.value(r - 1));
}

// ---- Saving ------------------------------------------------------------------------

void frmBM::SalvareBM() {
    // The number must parse; once it does, the box is rewritten in its stored form before the
    // other checks.
    const auto numar = bm::NumarDocument(txtNrBM->text());
    if (!numar) {
        MsgBox(QStringLiteral("Completati corect numarul raportului!"), vb::vbCritical, kEroareOperare);
        txtNrBM->setFocus();
        return;
    }
    // The box shows the number as it is stored and printed ("007" is 7).
    txtNrBM->setText(QString::number(*numar));
    if (txtSef->text().isEmpty()) {
        MsgBox(QStringLiteral("Completati numele metrologului!"), vb::vbCritical, kEroareOperare);
        return;
    }
    if (txtExecutant->text().isEmpty()) {
        MsgBox(QStringLiteral("Completati numele responsabilului!"), vb::vbCritical, kEroareOperare);
        return;
    }
    // The texts typed into the lines must fit their columns; the first that
    // does not is named by its heading and line.
    {
        // Each line's first eight columns are checked against the TBTestare fields named in
        // coloane; the hidden id column is not checked.
        QList<CampText> texte;
        static const char* const coloane[8] = {"Comanda", "Aparat", "Serie",  "Domeniu",
                                               "Metoda",  "Rezultat", "Etalon", "Observatii"};
        for (int r = 1; r < PrimaLinieLibera(); ++r)
            for (int c = 0; c < 8; ++c)
                texte.push_back({QString::fromLatin1(coloane[c]),
                                 QString::fromLatin1(kAntete[c]).replace(QStringLiteral("\r\n"), QStringLiteral(" ")) +
                                     QStringLiteral(" (linia %1)").arg(r),
                                 TabelBM->TextMatrix(r, c)});
        if (!TexteleIncap(QStringLiteral("TBTestare"), texte, QStringLiteral("Raportul nu a fost salvat:"))) return;
    }
    if (MsgBox(QStringLiteral("Sunteti sigur ca doriti salvarea acestui raport?"), vb::vbQuestion | vb::vbYesNo,
               QStringLiteral("Salvare BM")) != vb::vbYes)
        return;
    std::vector<bm::LinieRaport> linii;
    // Lines from 1 to the one before the first free line are saved; a line with no stored row
    // carries key 0.
    const int libera = PrimaLinieLibera();
    for (int r = 1; r < libera; ++r) {
        bm::LinieRaport l;
        l.cheie = Chei.value(r - 1);
        l.comanda = TabelBM->TextMatrix(r, 0);
        l.aparat = TabelBM->TextMatrix(r, 1);
        l.serie = TabelBM->TextMatrix(r, 2);
        l.domeniu = TabelBM->TextMatrix(r, 3);
        l.metoda = TabelBM->TextMatrix(r, 4);
        l.rezultat = TabelBM->TextMatrix(r, 5);
        l.etalon = TabelBM->TextMatrix(r, 6);
        l.observatii = TabelBM->TextMatrix(r, 7);
        l.idAparat = TabelBM->TextMatrix(r, 8);
        linii.push_back(l);
    }
    bm::Rezultat rez;
    {
        CursorAsteptare asteptare;
        try {
            auto db = baza();
            // The last argument tells SalvareRaport whether the report is already stored.
            rez = bm::SalvareRaport(*db, txtNrBM->text(), dtp1->date(), !Mod().isEmpty(), linii);
        } catch (const dao::Error& e) {
            windowkit::eroareBazaDate(QStringLiteral("Raportul nu a fost salvat:"), e);
            return;
        }
    }
    // A refused save leaves the window, its keys and its mode as they were.
    switch (rez.stare) {
    case bm::Stare::NumarExistent:
        MsgBox(QStringLiteral("Exista deja un raport cu acest numar!"), vb::vbCritical, kEroareOperare);
        return;
    case bm::Stare::FaraAparat:
        MsgBox(QStringLiteral("Alegeti un aparat!"), vb::vbCritical, kEroareOperare);
        return;
    case bm::Stare::NumarInvalid:
        MsgBox(QStringLiteral("Completati corect numarul raportului!"), vb::vbCritical, kEroareOperare);
        return;
    default: break;
    }
    // Each line takes the key its entry carries after saving, and keeps its serial, so a later
    // save or delete finds the stored rows.
    for (int r = 1; r <= static_cast<int>(linii.size()); ++r) cheie(r, CheiRanduri.value(r - 1), linii[r - 1].cheie);
    // From now on the report is stored and its number is locked.
    TabelBM->setToolTip(ModStocat);
    txtNrBM->setReadOnly(true);
    MsgBox(QStringLiteral("Raportul de Testare a fost salvat!"), vb::vbInformation,
           QStringLiteral("Salvare Raport Testare"));
}

// ---- Deleting a line ----------------------------------------------------------------

void frmBM::StergereLinieBM() {
    const int r = TabelBM->Row();
    if (r < 1 || r >= TabelBM->Rows()) return;
    const QString comanda = TabelBM->TextMatrix(r, 0);
    // A line with no command cannot be matched to a stored row.
    if (comanda.isEmpty()) return;
    const QString serie = CheiRanduri.value(r - 1);
    bool sters = false;
    try {
        auto db = baza();
        // Looks up the stored row by number, serial, command and key; 0 means there is none, and
        // the method returns without deleting anything.
        const qint64 gasit = bm::CautareLinieRaport(*db, txtNrBM->text(), serie, comanda, Chei.value(r - 1));
        if (gasit == 0) return;
        if (MsgBox(QStringLiteral("Doriti stergerea din acest raport a aparatului ") + QStringLiteral("avand seria '") +
                       serie + QStringLiteral("'") + vb::vbCrLf + QStringLiteral(" si comanda '") + comanda +
                       QStringLiteral("'?"),
                   vb::vbQuestion | vb::vbYesNo, QStringLiteral("Stergere inregistrare")) != vb::vbYes)
            return;
        bm::StergereRand(*db, bm::Raport(), gasit);
        sters = true;
    } catch (const dao::Error& e) {
        windowkit::eroareBazaDate(QStringLiteral("Inregistrarea nu a fost stearsa:"), e);
        return;
    }
    if (!sters) return;
    MsgBox(QStringLiteral("Inregistrarea a fost stearsa!"), vb::vbInformation, QStringLiteral("Stergere inregistrare"));
    // After the delete the grid is emptied and the query kept in InterogareDocument runs again
    // with the number list's text, reloading the report; if nothing is left, InterogareBMDupa
    // unloads the window.
    for (int i = 0; i < TabelBM->Rows(); ++i)
        for (int c = 0; c < TabelBM->Cols(); ++c) TabelBM->setTextMatrix(i, c, QString());
    cb::Tool* lista = activeBar().tool(QStringLiteral("1002"));
    const StareInterogare q = InterogareDocument(DocumentInterogat::BM);
    InterogareBMDupa(q.CampInterogare, q.ValoareInterogare, lista ? lista->text() : QString());
}

// ---- Queries ------------------------------------------------------------------------

void frmBM::StergereTool(const QString& NumeTool) {
    windowkit::StergereUneltaDinBanda(QStringLiteral("BM"), NumeTool);
}

// A new report stops here if loading fails.
void frmBM::GenerareBM() {
    if (!Form_Load()) return;
    dtp1->setDate(Clock::today());
    foaie::textDeLaInceput(txtClient, NumeUnitate);
    if (cb::Tool* t = activeBar().tool(QStringLiteral("1002"))) t->setVisible(false);
    StergereTool(QStringLiteral("Interogare1"));
    // A new report has nothing stored, so the delete action is off, and the cleared keys make
    // every line save as new.
    buton(2)->setEnabled(false);
    TabelBM->setToolTip(QString());
    txtNrBM->setReadOnly(false);
    CheiRanduri.clear();
    Chei.clear();
    Show();
    Intrare(1, 0);
}

void frmBM::InterogareBM(const QString& DenCamp) {
    if (cb::Tool* t = activeBar().tool(QStringLiteral("1002"))) t->setVisible(false);
    StergereTool(QStringLiteral("Interogare1"));
    cb::Tool* t = Bara::UneltaValoare(1003, QStringLiteral("Interogare1"), QStringLiteral("BM"), QStringLiteral("BM"),
                                      DenCamp);
    // If no tool comes back, there is nothing to fill; otherwise the bar's layout is recalculated
    // even after a database error.
    if (!t) return;
    try {
        auto db = baza();
        t->addItems(bm::ValoriCamp(*db, bm::Raport(), DenCamp));
    } catch (const dao::Error& e) {
        eroareBD(e);
    }
    activeBar().recalcLayout();
}

void frmBM::InterogareBMDupa(const QString& DenCamp, const QString& ValCamp, const QString& NrSQL) {
    cb::Tool* lista = activeBar().tool(QStringLiteral("1002"));
    if (lista) lista->setVisible(false);
    bm::Cautare gasite;
    try {
        auto db = baza();
        gasite = bm::CautareDocumente(*db, bm::Raport(), DenCamp, ValCamp, NrSQL);
    } catch (const dao::Error& e) {
        eroareBD(e);
        return;
    }
    // When nothing matches: a message, the value list 1003 hidden unless the field is Serie, and
    // the window unloaded.
    if (!gasite.gasit) {
        Bara::NumarNegasit(DocumentInterogat::BM, "1002", DenCamp, ValCamp, NrSQL);
        MsgBox(kNimic, vb::vbInformation);
        if (DenCamp != QLatin1String("Serie")) {
            if (cb::Tool* v = activeBar().tool(QStringLiteral("1003"))) v->setVisible(false);
        }
        Form_Unload();
        return;
    }
    // The search the number list is filled by: a pick there runs it again.
    InterogareDocument(DocumentInterogat::BM) = {DenCamp, ValCamp};
    if (!loaded_) {
        if (!Form_Load()) return;
    } else {
        // An open window is emptied here, while the Form_Load path empties it there.
        golireTabel();
    }
    // An empty NrSQL means a new search, so the number list is refilled; a search from a pick
    // leaves it as it was.
    if (lista && NrSQL.isEmpty()) {
        lista->setList(gasite.numere);
        if (gasite.listaVizibila) lista->setVisible(true);
    }
    CheiRanduri.clear();
    Chei.clear();
    int k = 0;
    // Each row sets the number and date, so the last row's values win, and each line records its
    // serial and key.
    for (const bm::Rand& r : gasite.linii) {
        if (k >= 19) break;  // the grid holds 19 lines
        ++k;
        txtNrBM->setText(QString::number(r.numar));
        if (r.data.isValid()) dtp1->setDate(r.data);
        cheie(k, r["Serie"], r.cheie);
        const char* const coloane[9] = {"Comanda", "Aparat",  "Serie",      "Domeniu",  "Metoda",
                                        "Rezultat", "Etalon", "Observatii", "Id_aparat"};
        for (int c = 0; c < 9; ++c) TabelBM->setTextMatrix(k, c, r[coloane[c]]);
    }
    txtNrBM->setReadOnly(true);
    foaie::textDeLaInceput(txtClient, NumeUnitate);
    txtInput->hide();
    buton(2)->setEnabled(true);
    // Puts back the headings that golireTabel cleared.
    pregatireTabel();
    TabelBM->setToolTip(ModStocat);
    Show();
    Intrare(k + 1 < 20 ? k + 1 : k, 0);
}

// ---- Printing ---------------------------------------------------------------------------

void frmBM::Tipareste() {
    // The whole grid is copied, heading row and hidden column included; TabelMartor keeps rows 1
    // to 19, columns 0 to 7, under its own titles.
    QList<QStringList> grila;
    for (int r = 0; r < TabelBM->Rows(); ++r) {
        QStringList rand;
        for (int c = 0; c < TabelBM->Cols(); ++c) rand << TabelBM->TextMatrix(r, c);
        grila << rand;
    }
    bm::DateRaport d;
    d.numar = txtNrBM->text();
    // The date goes to print in the short date form.
    d.data = Basic::shortDate(dtp1->date());
    d.sef = txtSef->text();
    d.executant = txtExecutant->text();
    d.tabel = bm::TabelMartor(grila);
    bm::TiparireRaport(d);
}
