/*
 * Shows one verification bulletin as an editable sheet: header boxes, a grid with one row per
 * measuring device (row 0 the captions, column 0 the hidden quantity), footer boxes, and two
 * editors laid over the grid for the standards (column 3) and the result (column 4). The sheet is
 * filled in one of three ways. GenerareBVM starts a new bulletin with the current device as its
 * only line. BVMExistent reads a stored bulletin and adds the current device as its last line.
 * InterogareBVMDupa opens a stored bulletin that a query found. The lists DenumireLinii,
 * CodInternLinii, PozListaLinii, CheiLinii, AparatLinii and TipLinii hold per-line data at index
 * row-1; a key of 0 in CheiLinii marks a line that is not stored. SalvareBVM and StergereLinieBVM
 * write through the bvm functions and then bring the kept list of bulletin numbers up to date, or
 * have it read again. TiparireBVM copies the sheet into a bvm::DatePagina for printing.
 */
#include "bulletins/frmbvm.h"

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
#include <QScrollArea>
#include <QStyle>
#include <QToolBar>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>

#include "bulletins/bvmprint.h"
#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/basic.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/msgbox.h"
#include "register/frmtabele.h"
#include "register/registerlink.h"
#include "shell/bars.h"
#include "shell/globals.h"
#include "shell/querytools.h"
#include "shell/childwindow.h"
#include "shell/documentsheet.h"
#include "shell/fieldsizes.h"
#include "shell/windowkit.h"

namespace {
// The single window. The constructor sets it, the destructor clears it, and instance() creates it
// on first use.
frmBVM* g_current = nullptr;
// The MDI area that Show places the window in; setArea must be called before the first Show.
QMdiArea* g_area = nullptr;

const QString kEroareOperare = QStringLiteral("Eroare operare...");
const QString kIntroduceti = QStringLiteral("Introduceti");

// Each call opens its own connection to the database file in the program folder. Callers keep it
// for one operation and catch dao::Error around its use.
std::unique_ptr<dao::Database> baza() { return dao::Database::open(ProgramFolder::file(QStringLiteral("tarv7.mdb"))); }

// The headings of the grid and the texts their columns are measured by.
const char* const kAntete[7] = {
    "Nr.\r\nbuc.",
    "Denumirea mijloacelor de masurare,\r\nserie/nr. tip, interval de masurare,\r\nclasa de exact., fabricant)",
    "NML,\r\nNTM, alte\r\nnormative",
    "Etaloane utilizate:\r\ndenumire, serie, nr.BV\r\nsau CE/valabilitatea",
    "Rezultatul\r\nverificarii",
    "Valabilitatea\r\nverificarii\r\n(luni)",
    "Costul\r\nverificarii\r\n(lei)"};
// The texts whose widths set columns 1 to 6 in pregatireTabel. The H letters at the start and end
// widen each measure beyond its bare text. Entry 0 is unused because column 0 gets width 0.
const char* const kMasura[7] = {"",
                                "HDenumirea mijloacelor de masurare,H",
                                "HNTM, alteH",
                                "Hdenumire, serie, nr.BVH",
                                "HHHRezultatulHHH",
                                "HValabilitateaH",
                                "HverificariiH"};

// A number with `zecimale` decimals and the locale's decimal separator.
QString fix(double x, int zecimale) {
    // Example: x = 12.5 with zecimale = 3 gives "12.500", then "12,500" where the locale's decimal
    // point is a comma.
    QString s = QString::number(x, 'f', zecimale);
    s.replace(QLatin1Char('.'), Basic::locale().decimalPoint());
    return s;
}

// The standards box takes at most `n` characters from the keyboard; a text
// already longer (put there by the program: a stored or recorded standards
// text) may only get shorter, so that opening the editors never cuts it.
class LungimeTastata : public QValidator {
public:
    // The validator is parented to the box, so it lives as long as the box. Every textChanged,
    // including one caused by the program, records the new length as the baseline for the next
    // edit.
    LungimeTastata(QLineEdit* caseta, int n) : QValidator(caseta), n_(n) {
        // The text before an edit; the box already holds the edited one when it asks.
        connect(caseta, &QLineEdit::textChanged, this, [this](const QString& t) { anterior_ = t.size(); });
    }
    // Example with n_ = 49: a 60-character text written by scriere sets anterior_ to 60. Deleting
    // one character gives 59 < 60, which is accepted. Typing one more gives 61, which is above 49
    // and not below 60, so it is rejected.
    State validate(QString& text, int&) const override {
        return text.size() <= n_ || text.size() < anterior_ ? Acceptable : Invalid;
    }
    // Text from the program, never held to the limit.
    static void scriere(QLineEdit* caseta, const QString& text) {
        // The validator is detached for the write and put back afterwards, so the program's text
        // is never checked against the limit. textChanged still fires, so anterior_ takes the new
        // length.
        const QValidator* v = caseta->validator();
        caseta->setValidator(nullptr);
        caseta->setText(text);
        caseta->setValidator(v);
    }

private:
    int n_;
    // Starts at 0, so until the first change only the limit n_ decides.
    qsizetype anterior_ = 0;
};

using windowkit::CursorAsteptare;
}  // namespace

// The two modes are kept in the grid's tooltip and read by Mod(). ModNou means a line is being
// added (a new bulletin or an append). ModStocat means a stored bulletin that was opened by a
// query.
const QString frmBVM::ModNou = QStringLiteral("Dublu click");
const QString frmBVM::ModStocat = QStringLiteral("Dublu-click pentru editarea inregistrarii");

frmBVM* frmBVM::current() { return g_current; }

frmBVM& frmBVM::instance() {
    // The constructor stores itself in g_current, so the reference returned here is the new
    // window.
    if (!g_current) new frmBVM();  // lives as long as the program
    return *g_current;
}

void frmBVM::setArea(QMdiArea* area) { g_area = area; }

frmBVM::frmBVM(QWidget* parent) : QWidget(parent) {
    g_current = this;
    setObjectName(QStringLiteral("frmBVM"));
    setWindowTitle(QStringLiteral("Buletin Verificare"));
    QFont tahoma = windowkit::fontTahoma();

    // The buttons are addressed by position through buton(): 1 save, 2 delete, 3 print, 4 close.
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);  // a low bar leaves the sheet more room
    butoane_ << windowkit::adaugareButoane(
        Toolbar1, this,
        {
            {"Salvare", "Salvare", "Salvare Buletin Verificare Metrologica", QStyle::SP_DialogSaveButton},
            {"Stergere", "Stergere inregistrare", "Stergere inregistrare", QStyle::SP_TrashIcon},
            {"Tiparire", "Tiparire", "Tiparire Buletin Verificare Metrologica", QStyle::SP_FileDialogDetailedView},
            {"Iesire", "Inchidere fereastra", "Inchide fereastra", QStyle::SP_DialogCloseButton},
        },
        [this](const QString& key) { Toolbar1_ButtonClick(key); });

    // The sheet: a white page; the header, the title and the owner above
    // the grid, the hand-over and the signatures below it, and the grid
    // taking the room between them.
    foaie_ = windowkit::foaieAlba(tahoma, 0, 0);
    auto eticheta = [this](const QString& text, const QFont* f = nullptr) {
        auto* e = new QLabel(text, foaie_);
        if (f) e->setFont(*f);
        return e;
    };
    // A frameless line box on the sheet with its own text colour; the caller sets the font where
    // it differs from the sheet's.
    auto caseta = [this](const char* name, const QColor& culoare) {
        auto* e = new QLineEdit(foaie_);
        e->setObjectName(QString::fromLatin1(name));
        e->setFrame(false);
        QPalette p = e->palette();
        p.setColor(QPalette::Text, culoare);
        e->setPalette(p);
        return e;
    };
    const QColor albastru(0, 0, 255), rosu(255, 0, 0);
    QFont titlu(tahoma);
    titlu.setPointSizeF(12);
    titlu.setBold(true);
    QFont gros(tahoma);
    gros.setPointSizeF(9.75);
    gros.setBold(true);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(8.25);
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPointSizeF(8.25);

    txtClient = caseta("txtClient", albastru);
    txtIncadrari = caseta("txtIncadrari", albastru);
    txtAutoriz = caseta("txtAutoriz", albastru);
    txtNrBVM = caseta("txtNrBVM", rosu);
    txtNrBVM->setFont(gros);
    dtp1 = new QDateEdit(foaie_);
    dtp1->setObjectName(QStringLiteral("dtp1"));
    dtp1->setCalendarPopup(true);
    txtDepLocClient = caseta("txtDepLocClient", albastru);
    TabelBVM = new FlexGrid(foaie_);
    TabelBVM->setObjectName(QStringLiteral("TabelBVM"));
    // Seven columns and one fixed caption row. The second row is the first line, so an empty
    // bulletin still shows one row under the captions.
    TabelBVM->setCols(7);
    TabelBVM->setRows(2);
    TabelBVM->setFixedRows(1);
    TabelBVM->setFixedCols(0);
    // A line's cells hold several lines of text in its tall row.
    TabelBVM->setWordWrap(true);
    // A double-click places the editors on a row. Any scroll hides them, because they are not part
    // of the grid and would stay over the wrong cell.
    connect(TabelBVM, &FlexGrid::DblClick, this, &frmBVM::TabelBVM_DblClick);
    connect(TabelBVM, &FlexGrid::Scroll, this, &frmBVM::TabelBVM_Scroll);
    txtTotalGen = caseta("txtTotalGen", albastru);
    txtTotalGen->setFont(arial);
    txtLoc = caseta("txtLoc", rosu);
    txtLoc->setFont(verdana);
    txtReprezNume = caseta("txtReprezNume", rosu);
    txtSef = caseta("txtSef", rosu);
    cboVerificatori = new QComboBox(foaie_);
    cboVerificatori->setObjectName(QStringLiteral("cboVerificatori"));
    // A hidden box that holds the verifier's name. BVMExistent and InterogareBVMDupa fill it from
    // the stored line, umplereListe selects that name in the combo, SalvareBVM copies the combo's
    // choice back into it, and TiparireBVM prints it.
    txtVerificator = caseta("txtVerificator", albastru);
    txtVerificator->hide();
    dtp2 = new QDateEdit(foaie_);
    dtp2->setObjectName(QStringLiteral("dtp2"));
    dtp2->setCalendarPopup(true);
    txtDataPredare = caseta("txtDataPredare", rosu);
    txtDataPredare->setFont(arial);
    txtDataPredare->hide();  // lies under the date picker; never saved nor printed

    // Each box as wide as the longest text of its column, where the sheet has the room.
    for (QWidget* c : {static_cast<QWidget*>(txtIncadrari), static_cast<QWidget*>(txtAutoriz),
                       static_cast<QWidget*>(txtNrBVM), static_cast<QWidget*>(txtLoc),
                       static_cast<QWidget*>(txtReprezNume), static_cast<QWidget*>(txtSef),
                       static_cast<QWidget*>(cboVerificatori)})
        foaie::latimeCaseta(c, 50);
    foaie::latimeCaseta(txtClient, 60);
    foaie::latimeCaseta(txtDepLocClient, 2 * 50 + 2);
    foaie::latimeCaseta(txtTotalGen, 16);
    foaie::inceputVizibil({txtClient, txtIncadrari, txtAutoriz, txtNrBVM, txtDepLocClient, txtTotalGen, txtLoc,
                           txtReprezNume, txtSef});

    auto* v = new QVBoxLayout(foaie_);
    v->setContentsMargins(8, 6, 8, 6);
    v->setSpacing(3);
    auto* antet = new QGridLayout;
    antet->setHorizontalSpacing(6);
    antet->setVerticalSpacing(0);
    antet->addWidget(eticheta(QStringLiteral("Unitatea emitenta")), 0, 0);
    antet->addWidget(txtClient, 0, 1);
    antet->addWidget(eticheta(QStringLiteral("Laboratorul de metrologie")), 1, 0);
    antet->addWidget(txtIncadrari, 1, 1);
    antet->addWidget(eticheta(QStringLiteral("Autorizatia de functionare nr.")), 2, 0);
    antet->addWidget(txtAutoriz, 2, 1);
    antet->setColumnStretch(2, 1);
    v->addLayout(antet);
    QLabel* lblTitlu = eticheta(QStringLiteral("BULETIN DE VERIFICARE METROLOGICA"), &titlu);
    v->addWidget(lblTitlu, 0, Qt::AlignHCenter);
    v->addLayout(foaie::randNumarData(foaie_, gros, QStringLiteral("Nr."), txtNrBVM, QStringLiteral("Data"), dtp1));
    // The owner, with its three captions under its box.
    auto* proprietar = new QGridLayout;
    proprietar->setHorizontalSpacing(6);
    proprietar->setVerticalSpacing(0);
    proprietar->addWidget(eticheta(QStringLiteral("Mijloacele de masurare apartinand")), 0, 0);
    proprietar->addWidget(txtDepLocClient, 0, 1);
    auto* sub = new QHBoxLayout;
    sub->setSpacing(40);
    const char* const subtitluri[3] = {"(unitatea economica", "adresa", "telefon)"};
    for (int i = 0; i < 3; ++i) {
        QLabel* l = eticheta(QString::fromLatin1(subtitluri[i]));
        l->setObjectName(QStringLiteral("lblCamp%1").arg(9 + i));
        sub->addWidget(l);
    }
    sub->addStretch(1);
    proprietar->addLayout(sub, 1, 1);
    proprietar->setColumnStretch(2, 1);
    v->addLayout(proprietar);
    // Stretch factor 1: the grid takes all height left over by the header and footer rows.
    v->addWidget(TabelBVM, 1);

    // Below the grid: the total, the place, the head and the verifier at the
    // left; the hand-over statement, the representative and its date at the right.
    auto* subsol = new QGridLayout;
    subsol->setHorizontalSpacing(6);
    subsol->setVerticalSpacing(2);
    subsol->addWidget(eticheta(QStringLiteral("TOTAL GENERAL")), 0, 0);
    subsol->addWidget(txtTotalGen, 0, 1, Qt::AlignLeft);
    subsol->addWidget(eticheta(QStringLiteral("Locul efectuarii verificarii")), 1, 0);
    subsol->addWidget(txtLoc, 1, 1);
    subsol->addWidget(eticheta(QStringLiteral("Sef laborator")), 2, 0);
    subsol->addWidget(txtSef, 2, 1);
    subsol->addWidget(eticheta(QStringLiteral("Verificator metrolog")), 3, 0);
    subsol->addWidget(cboVerificatori, 3, 1);
    subsol->setColumnMinimumWidth(2, 16);
    QLabel* predare = eticheta(QStringLiteral("Prezentul BULETIN DE VERIFICARE, impreuna cu mijloacele de masurare "
                                              "verificate, au fost predate reprezentantului beneficiarului (nume, "
                                              "prenume, BI nr. Imputernicire)"));
    predare->setWordWrap(true);
    predare->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The hand-over statement spans columns 3 and 4 over rows 0 and 1. The representative's box
    // and the date row sit below it in the same two columns.
    subsol->addWidget(predare, 0, 3, 2, 2);
    subsol->addWidget(txtReprezNume, 2, 3, 1, 2);
    auto* data = new QHBoxLayout;
    data->setSpacing(6);
    data->addWidget(eticheta(QStringLiteral("Data")));
    data->addWidget(dtp2);
    data->addStretch(1);
    subsol->addLayout(data, 3, 3, 1, 2);
    subsol->setColumnStretch(4, 1);
    v->addLayout(subsol);

    // The cell editors lie over the grid, outside the layout.
    txtEtalon = caseta("txtEtalon", rosu);
    txtEtalon->setFont(verdana);
    // The keyboard may add standards text only up to 49 characters; longer stored texts are
    // handled by LungimeTastata.
    txtEtalon->setValidator(new LungimeTastata(txtEtalon, 49));
    // Every change, typed or written by the program, copies the box into column 3 of the grid's
    // current row.
    connect(txtEtalon, &QLineEdit::textChanged, this, [this] { txtEtalon_Change(); });
    cboRezultate = new QComboBox(foaie_);
    cboRezultate->setObjectName(QStringLiteral("cboRezultate"));
    cboRezultate->setFont(verdana);

    // activated fires only when the user picks an item. The setCurrentIndex call in
    // AsezareEditoare therefore never writes back into the grid.
    connect(cboRezultate, &QComboBox::activated, this, [this] { cboRezultate_Click(); });

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(Toolbar1);
    lay->addWidget(foaie::derulare(foaie_, this), 1);
    stareInitiala();
}

frmBVM::~frmBVM() {
    if (g_current == this) g_current = nullptr;
}

// The index is 1-based. Any index outside 1 to the number of buttons returns nullptr.
QAction* frmBVM::buton(int index) const { return index >= 1 && index <= butoane_.size() ? butoane_[index - 1] : nullptr; }

QString frmBVM::Mod() const { return TabelBVM->toolTip(); }

int frmBVM::latimeText(const QString& t) const {
    // The sheet font's pixel advance times FlexGrid::twipsPerPixel gives a width in the grid's
    // column-width unit.
    return QFontMetrics(foaie_->font()).horizontalAdvance(t) * FlexGrid::twipsPerPixel();
}

// The controls as a freshly loaded window holds them.
void frmBVM::stareInitiala() {
    const QString text1 = QStringLiteral("Text1");
    // The placeholder texts stay until a fill replaces them. Boxes that only a fill may change are
    // made read-only here; GenerareBVM makes some of them editable again.
    for (QLineEdit* e : {txtClient, txtIncadrari, txtDepLocClient, txtVerificator}) {
        e->setText(text1);
        e->setReadOnly(true);
    }
    txtDataPredare->setText(text1);
    txtDataPredare->setReadOnly(false);
    for (QLineEdit* e : {txtAutoriz, txtNrBVM, txtLoc, txtReprezNume, txtSef}) {
        e->setText(kIntroduceti);
        e->setReadOnly(false);
        e->setEnabled(true);
    }
    txtTotalGen->setText(QStringLiteral("0"));
    txtTotalGen->setReadOnly(true);
    txtTotal = QStringLiteral("0");
    txtTVA = QStringLiteral("0");
    txtCostCifre = QStringLiteral("0");
    {
        // Blocking the box's signals keeps txtEtalon_Change from writing the placeholder into the
        // grid's current row.
        const QSignalBlocker b(txtEtalon);
        LungimeTastata::scriere(txtEtalon, kIntroduceti);
    }
    cboVerificatori->clear();
    cboRezultate->clear();
    TabelBVM->setToolTip(QString());
    // Two rows, all cleared: the caption row and one empty line. pregatireTabel writes the
    // captions again on the next fill.
    TabelBVM->setRows(2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 7; ++c) TabelBVM->setTextMatrix(r, c, QString());
    for (QAction* a : butoane_) a->setEnabled(true);
}

void frmBVM::Form_Load() {
    // loaded_ lets Show load only once, and makes a second Form_Unload (for example Iesire
    // followed by closeEvent) a no-op.
    loaded_ = true;
    stareInitiala();
    // The bars hidden here are shown again only by Form_Unload, so loading and unloading must stay
    // paired.
    Module2::AscundeBare();
    dtp1->setDate(Clock::today());
    // A fresh hand-over picker shows today, not what the last fill left.
    dtp2->setDate(Clock::today());
}

void frmBVM::Form_Unload() {
    if (!loaded_) return;
    loaded_ = false;
    // The window and its sub-window are only hidden, never destroyed, so the next fill reuses the
    // same widgets.
    if (subWindow_) subWindow_->hide();
    hide();
    Module2::AfiseazaBare();
}

void frmBVM::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QWidget::closeEvent(event);
}

void frmBVM::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void frmBVM::Show() {
    if (!loaded_) Form_Load();
    // Before this call the grid is not visible, so geometrieEditoare places the editors from the
    // stored sizes. After it, they are placed from the drawn cells.
    AfisareFereastraCopil(this, g_area, subWindow_, QSize(1000, 700));
    // "Existent" is brought up to date by the bulletin's save or a line's
    // deletion from the numbers kept for the file as the write finds it:
    // they are made ready while the user works on the bulletin.
    Bara::PregatireNumereBuletine();
}

void frmBVM::Iesire() { Form_Unload(); }

// Keys that match none of the four texts do nothing.
void frmBVM::Toolbar1_ButtonClick(const QString& key) {
    if (key == QLatin1String("Salvare")) SalvareBVM();
    else if (key == QLatin1String("Stergere inregistrare")) StergereLinieBVM();
    else if (key == QLatin1String("Tiparire")) TiparireBVM();
    else if (key == QLatin1String("Inchidere fereastra")) Iesire();
}

void frmBVM::refuz(const QString& mesaj) {
    // The window is unloaded before the message, so the refusal appears with the bulletin already
    // gone.
    Form_Unload();
    MsgBox(mesaj, vb::vbCritical, kEroareOperare);
}

void frmBVM::eroareBD(const dao::Error& e) { windowkit::eroareBazaDate(e); }

// ---- Shared steps ------------------------------------------------------------------

void frmBVM::StergereUneltaInterogare(const QString& name) {
    windowkit::StergereUneltaDinBanda(QStringLiteral("BVM"), name);
}

void frmBVM::golireUnelteInterogare() {
    // Hides the bar's tool that lists found bulletin numbers, so an earlier search's list does not
    // stay in sight.
    if (cb::Tool* t = activeBar().tool(QStringLiteral("405"))) t->setVisible(false);
    StergereUneltaInterogare(QStringLiteral("Interogare1"));
}

void frmBVM::pregatireTabel() {
    // The caption row gets its fixed texts and a height of 650 in the grid's unit. A width of 0
    // hides column 0, the quantity, which still holds data for saving and totals.
    for (int c = 0; c < 7; ++c) TabelBVM->setTextMatrix(0, c, QString::fromLatin1(kAntete[c]));
    TabelBVM->setRowHeight(0, 650);
    TabelBVM->setColWidth(0, 0);
    for (int c = 0; c < 7; ++c) TabelBVM->setColAlignment(c, flex::AlignCenterCenter);
    // The columns as wide as their measures, spread over the grid's width;
    // the editors follow their cells.
    std::vector<int> latimi{0};
    for (int c = 1; c < 7; ++c) latimi.push_back(latimeText(QString::fromLatin1(kMasura[c])));
    // The callback runs when the widths are applied. It places the editors again while they are
    // shown, so they keep to their cells.
    foaie::potrivireColoane(*TabelBVM, latimi, latimi, [this] {
        if (txtEtalon->isVisible()) geometrieEditoare(TabelBVM->Row());
    });
}

// The verifiers (the stored one chosen when it is there, else the first)
// and the results.
void frmBVM::umplereListe(const QString& verificatorStocat, bool cuVerificatorStocat) {
    // Both lists are cleared first, so an error part-way leaves them short rather than doubled;
    // the caller catches the dao::Error and unloads.
    cboVerificatori->clear();
    cboRezultate->clear();
    auto db = baza();
    auto denumiri = [&db](const QString& tabel) {
        QStringList d;
        auto rs = db->openRecordset(tabel);
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) d << rs->field(QStringLiteral("denumire")).text();
        return d;
    };
    cboVerificatori->addItems(denumiri(QStringLiteral("TVerificatori")));
    cboRezultate->addItems(denumiri(QStringLiteral("TRezultate")));
    int i = 0;
    if (cuVerificatorStocat) {
        // The match is exact and case-sensitive. A stored name missing from the list falls back to
        // index 0, the first verifier.
        i = cboVerificatori->findText(verificatorStocat, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (i < 0) i = 0;
    }
    // An empty list gets index -1, so nothing is selected and currentText() is empty when saving.
    cboVerificatori->setCurrentIndex(cboVerificatori->count() > 0 ? i : -1);
}

void frmBVM::AsezareEditoare(int r) {
    // The caption row and rows past the end are ignored, so the editors stay where they were.
    if (r < 1 || r >= TabelBVM->Rows()) return;
    geometrieEditoare(r);
    // The combo shows the row's result only when its text matches an item exactly. Otherwise
    // findText gives -1 and the combo is blank until the user picks one.
    cboRezultate->setCurrentIndex(cboRezultate->findText(TabelBVM->TextMatrix(r, 4), Qt::MatchExactly));
    // The stored text may be longer than the typing limit and is shown whole. The textChanged this
    // fires writes the same text back to column 3 of row r, because geometrieEditoare has already
    // made r current.
    LungimeTastata::scriere(txtEtalon, TabelBVM->TextMatrix(r, 3));
    txtEtalon->home(false);  // a text longer than the box shows from its start
    cboRezultate->show();
    txtEtalon->show();
    // Both editors are raised because they share the sheet with the grid and would otherwise be
    // drawn under it.
    cboRezultate->raise();
    txtEtalon->raise();
}

void frmBVM::geometrieEditoare(int r) {
    if (r < 1 || r >= TabelBVM->Rows()) return;
    const int p = FlexGrid::twipsPerPixel();
    // Row r becomes current here and again below. cboRezultate_Click and txtEtalon_Change write
    // into whichever row is current.
    TabelBVM->setRow(r);
    // A shown grid first scrolls the line into sight (as reading a cell's
    // place did), then gives the cell's place as it is drawn; before the
    // window is shown the place follows from the widths and heights, from
    // the top row, and the fill places the editors again once it is shown.
    const bool asezat = TabelBVM->isVisible();
    if (asezat && !TabelBVM->RowIsVisible(r)) TabelBVM->setTopRow(r);
    if (!asezat) TabelBVM->setTopRow(std::min(r, TabelBVM->TopRow()));
    // The editors keep off the cell's grid lines (drawn along its right and
    // bottom edges), so the table's lines stay in sight round them.
    const int linie = TabelBVM->showGrid() ? 1 : 0;
    auto celula = [this, r, p, asezat, linie](int c) {
        if (asezat) {
            TabelBVM->setCol(c);
            return TabelBVM->cellEditorRect();
        }
        // Example with twipsPerPixel 15, caption height 650, line heights 900, top row 1, r = 2,
        // column 3 after widths 0, 1500 and 1200: x = 2700 twips, giving 180 px; y = 650 + 900 =
        // 1550 twips, giving 103 px; the height is 900/15 - 1 = 59 px.
        int x = 0, y = TabelBVM->RowHeight(0);
        for (int i = 0; i < c; ++i) x += TabelBVM->ColWidth(i);
        for (int i = std::max(1, TabelBVM->TopRow()); i < r; ++i) y += TabelBVM->RowHeight(i);
        return QRect(TabelBVM->x() + 1 + x / p, TabelBVM->y() + 1 + y / p, TabelBVM->ColWidth(c) / p - linie,
                     TabelBVM->RowHeight(r) / p - linie);
    };
    TabelBVM->setRow(r);
    TabelBVM->setCol(4);
    const int h = cboRezultate->sizeHint().height();
    const QRect c4 = celula(4);
    // The combo keeps its natural height and is centred in the cell. Example: a 59 px cell and a
    // 22 px hint give a top offset of (59 - 22) / 2 = 18 px.
    cboRezultate->setGeometry(c4.x(), c4.y() + (c4.height() - h) / 2, c4.width(), h);
    TabelBVM->setCol(3);
    txtEtalon->setGeometry(celula(3));
}

void frmBVM::scriereLinie(int k, const bvm::Rand& r) {
    // A null quantity or cost shows as an empty cell rather than a zero.
    TabelBVM->setTextMatrix(k, 0, r.buc.isNull() ? QString() : r.buc.toString());
    TabelBVM->setTextMatrix(k, 1, bvm::Descriere(r.denumire, r.codIntern, r.interval, r.clasa, r.producator));
    TabelBVM->setTextMatrix(k, 2, r.nml);
    TabelBVM->setTextMatrix(k, 3, r.etalon);
    TabelBVM->setTextMatrix(k, 4, r.rezultat);
    TabelBVM->setTextMatrix(k, 5, r.valabilitate);
    TabelBVM->setTextMatrix(k, 6, r.cost.isNull() ? QString() : r.cost.toString());
}

void frmBVM::scriereLinieAparat(int k, const bvm::Aparat& a) {
    // The added device always counts one piece. Its cost is computed from that quantity and the
    // device's price.
    TabelBVM->setTextMatrix(k, 0, QStringLiteral("1"));
    TabelBVM->setTextMatrix(k, 1, bvm::Descriere(a.denumire, a.codIntern, a.domeniu, a.clasa, a.producator));
    TabelBVM->setTextMatrix(k, 2, a.norma);
    TabelBVM->setTextMatrix(k, 3, a.etalon);
    TabelBVM->setTextMatrix(k, 4, a.rezultat);
    TabelBVM->setTextMatrix(k, 5, a.interval);
    TabelBVM->setTextMatrix(k, 6, bvm::CostLinie(TabelBVM->TextMatrix(k, 0), a.pret));
}

void frmBVM::reumplereExistent() { Bara::ReumplereExistent(); }

bool frmBVM::actualizareExistent(
    std::optional<quint32> contorInainte, std::optional<quint32> contorDupa,
    const std::function<std::optional<numarBuletin::Numere>(const numarBuletin::Numere&)>& schimbare) {
    // Where the counter the write left is not known to be its own (another
    // copy or program committed right after it), the list the write gives
    // cannot be kept for the file: it is read again.
    if (!contorInainte || !contorDupa) return false;
    const QString cale = ProgramFolder::file(QStringLiteral("tarv7.mdb"));
    // The list kept for the file as it was when the write began (the one the
    // window's showing made ready).
    const std::optional<numarBuletin::Numere> inainte = Bara::NumereRetinute(cale, *contorInainte);
    if (!inainte) return false;
    const std::optional<numarBuletin::Numere> dupa = schimbare(*inainte);
    if (!dupa) return false;
    Bara::RetineNumere(cale, *contorDupa, *dupa);
    Bara::AfisareNumere(dupa->numere);
    return true;
}

// ---- New bulletin ----------------------------------------------------------------

void frmBVM::GenerareBVM() {
    // -1 marks a new bulletin. SalvareBVM checks that the number is not taken whenever BuletinNou
    // is non-zero; BVMExistent and InterogareBVMDupa set it to 0.
    BuletinNou = -1;
    if (!loaded_) Form_Load();
    TabelBVM->setToolTip(ModNou);
    dtp1->setDate(Clock::today());
    dtp2->setDate(Clock::today());
    const bvm::Aparat a = bvm::AparatCurent();
    QVariant autorizatie;
    try {
        auto db = baza();
        auto rs = db->openRecordset(QStringLiteral("SELECT * FROM TIncadrari WHERE Denumire = ? COLLATE TARVEX"), {a.incadrare});
        // A laboratory without a row has no authorisation either.
        if (!rs->eof() && rs->fieldCount() > 2) autorizatie = rs->field(2).value();
    } catch (const dao::Error& e) {
        Form_Unload();
        eroareBD(e);
        return;
    }
    // The laboratory is checked after the query because an empty name simply finds no row; this
    // gives a more precise message than the authorisation check.
    if (a.incadrare.isEmpty()) {
        // No laboratory at all: there is no authorisation to complete.
        refuz(QStringLiteral("Aparatul selectat nu are ales un laborator (campul 'Incadrare')!") + vb::vbCrLf +
              QStringLiteral("Alegeti laboratorul aparatului in registrul 'Aparate' (Inregistrari-Modificare) si "
                             "incercati din nou."));
        return;
    }
    if (autorizatie.toString().isEmpty()) {
        refuz(QStringLiteral("Completati in registrul Incadrari cimpul Autorizatie pentru denumirea ") + a.incadrare +
              QStringLiteral("!"));
        return;
    }
    txtAutoriz->setText(autorizatie.toString());
    foaie::textDeLaInceput(txtClient, NumeUnitate);
    golireUnelteInterogare();
    try {
        umplereListe(QString(), false);
    } catch (const dao::Error& e) {
        Form_Unload();
        eroareBD(e);
        return;
    }
    pregatireTabel();
    // The new bulletin's single line: its key 0 marks it as not stored, so the first save inserts
    // it from AparatNou.
    DenumireLinii = {a.denumire};
    CodInternLinii = {a.codIntern};
    PozListaLinii = {a.pozLista};
    TipLinii = {0};
    CheiLinii = {0};
    AparatLinii = {a.cheie};
    AparatNou = a;
    txtIncadrari->setText(a.incadrare);
    txtDepLocClient->setText(a.departament + QStringLiteral("; ") + a.utilizator);
    txtVerificator->setText(a.verificator);
    TabelBVM->setRows(2);
    scriereLinieAparat(1, a);
    qint64 total = 0;
    // A cost that does not read as a whole number adds 0. Example: a single line costing "150"
    // gives txtTotal "150" and a general total in the locale's general number form.
    for (int k = 1; k < TabelBVM->Rows(); ++k) total += bvm::Intreg(TabelBVM->TextMatrix(k, 6)).value_or(0);
    txtTotal = QString::number(total);
    txtTVA = QStringLiteral("0");
    txtTotalGen->setText(Basic::generalNumber(static_cast<double>(total)));
    txtCostCifre = txtTotalGen->text();
    TabelBVM->setRowHeight(1, 900);
    AsezareEditoare(1);
    // Delete is disabled because the only line is not stored yet.
    buton(2)->setEnabled(false);
    // These boxes become editable for a new bulletin. BVMExistent makes three of them read-only
    // again, because an append keeps the stored bulletin's values.
    for (QLineEdit* e : {txtDataPredare, txtSef, txtReprezNume, txtIncadrari, txtDepLocClient, txtVerificator})
        e->setReadOnly(false);
    Show();
    // The first call placed the editors from sizes before the window was shown. This one places
    // them on the cell as drawn.
    AsezareEditoare(1);  // where the shown grid draws the line
}

// ---- Appending -----------------------------------------------------------------------

void frmBVM::BVMExistent(const QString& NrBVM) {
    golireUnelteInterogare();
    if (!loaded_) Form_Load();
    foaie::textDeLaInceput(txtClient, NumeUnitate);
    // The number stays as passed in. It is made read-only further down, so the appended line is
    // saved under it.
    txtNrBVM->setText(NrBVM);
    cboRezultate->show();
    cboVerificatori->show();
    txtEtalon->show();
    txtVerificator->hide();
    buton(2)->setEnabled(false);
    const bvm::Aparat a = bvm::AparatCurent();
    std::vector<bvm::Rand> linii;
    try {
        auto db = baza();
        linii = bvm::CitireBuletin(*db, NrBVM);
    } catch (const dao::Error& e) {
        Form_Unload();
        eroareBD(e);
        return;
    }
    if (linii.empty()) {
        // The number is no longer stored (the list was out of date): there is
        // no bulletin to append to, and the list is read again from the file
        // (not taken from the numbers kept: a file put in place by other means
        // may have come with the same change counter).
        Form_Unload();
        MsgBox(QStringLiteral("Nu exista inregistrari care sa satisfaca aceasta conditie!"), vb::vbInformation);
        // The current read of the numbers is finished and the kept list is dropped, so
        // reumplereExistent reads the list from the file.
        Bara::IncheiereCitireNumere();
        Bara::RetineNumere(ProgramFolder::file(QStringLiteral("tarv7.mdb")), std::nullopt, {});
        reumplereExistent();
        return;
    }
    // A non-empty text is the reason the device may not join this bulletin, and it is shown as the
    // refusal.
    const QString refuzat = bvm::RefuzAdaugare(linii, a.codIntern, a.incadrare);
    if (!refuzat.isEmpty()) {
        refuz(refuzat);
        return;
    }
    // The stored lines take rows 1 to n-1 and the current device row n, with the caption row above
    // them. Example: 3 stored lines give n = 4 and 5 grid rows.
    const int n = static_cast<int>(linii.size()) + 1;
    TabelBVM->setRows(n + 1);
    DenumireLinii.clear();
    CodInternLinii.clear();
    PozListaLinii.clear();
    CheiLinii.clear();
    // Stored lines get device key 0; only the appended line, added below, carries the device's
    // key.
    AparatLinii = QList<qint64>(n - 1, 0);
    for (int k = 1; k < n; ++k) {
        const bvm::Rand& r = linii[static_cast<size_t>(k - 1)];
        // The header and footer boxes are overwritten for every stored line, so they end up with
        // the last line's values.
        txtIncadrari->setText(r.laborator);
        DenumireLinii << r.denumire;
        CodInternLinii << r.codIntern;
        PozListaLinii << r.pozLista;
        CheiLinii << r.nrCrt;
        txtAutoriz->setText(r.autorizatie);
        // A line without a valid date shows today. A line without a valid hand-over date leaves
        // the picker as it was.
        dtp1->setDate(r.data.isValid() ? r.data : Clock::today());
        if (r.dataPredare.isValid()) dtp2->setDate(r.dataPredare);
        txtDepLocClient->setText(r.departament + QStringLiteral("; ") + r.utilizator);
        scriereLinie(k, r);
        txtSef->setText(r.sef);
        txtVerificator->setText(r.verificator);
        txtReprezNume->setText(r.reprezentant);
        txtDataPredare->setText(Basic::shortDate(r.dataPredare));
        if (!r.locVerif.isNull()) txtLoc->setText(r.locVerif.toString());
    }
    try {
        umplereListe(txtVerificator->text(), true);
    } catch (const dao::Error& e) {
        Form_Unload();
        eroareBD(e);
        return;
    }
    // The captions and widths are set after the lines are written and before the editors are
    // placed on row n.
    pregatireTabel();
    DenumireLinii << a.denumire;
    CodInternLinii << a.codIntern;
    PozListaLinii << a.pozLista;
    CheiLinii << 0;
    AparatLinii << a.cheie;
    TipLinii = QList<qint64>(n, 0);
    AparatNou = a;
    for (QLineEdit* e : {txtIncadrari, txtDepLocClient, txtVerificator}) e->setReadOnly(true);
    scriereLinieAparat(n, a);
    // Costs are added as floating-point numbers, and a cost that does not read as a number adds 0.
    // txtTotal keeps three decimals and the general total two, in the locale's decimal separator.
    float total = 0;
    for (int k = 1; k <= n; ++k) {
        TabelBVM->setRowHeight(k, 900);
        total += static_cast<float>(bvm::Numar(TabelBVM->TextMatrix(k, 6)));
    }
    txtTotal = fix(static_cast<double>(total), 3);
    txtTVA = fix(0, 3);
    txtTotalGen->setText(fix(bvm::Numar(txtTotal), 2));
    txtCostCifre = txtTotalGen->text();
    AsezareEditoare(n);
    TabelBVM->setToolTip(ModNou);
    txtNrBVM->setReadOnly(true);
    // 0 skips the uniqueness check on save: the number is the stored bulletin's own.
    BuletinNou = 0;
    Show();
    AsezareEditoare(n);  // where the shown grid draws the line
}

// ---- Queries -----------------------------------------------------------------------------

void frmBVM::InterogareBVM(const QString& DenCamp) {
    golireUnelteInterogare();
    // The query tool is built for the given field. For the number field only, it is also filled
    // with the stored bulletin numbers.
    cb::Tool* t = Bara::UneltaValoare(404, QStringLiteral("Interogare1"), QStringLiteral("BVM"), QStringLiteral("BVM"),
                                      DenCamp);
    if (!t) return;
    if (DenCamp == QLatin1String("Numar")) {
        const Bara::NumereBuletine n = Bara::CitireNumereBuletine();
        // On a read error the message is shown and the tool stays in the bar without items.
        if (n.eroare) {
            eroareBD(*n.eroare);
        } else {
            Bara::AnuntaNumereOmise(n);
            t->addItems(n.numere);
        }
    }
    activeBar().recalcLayout();
}

void frmBVM::InterogareBVMDupa(const QString& DenCamp, const QString& ValCamp, const QString& NrSQL) {
    bvm::Gasite gasite;
    try {
        auto db = baza();
        // The condition comes from the field, its value and NrSQL; NrSQL is the number picked from
        // the list, or empty for the first search.
        gasite = bvm::CautareBuletine(*db, bvm::ConditieInterogare(DenCamp, ValCamp, NrSQL));
    } catch (const dao::Error& e) {
        eroareBD(e);
        return;
    }
    // Nothing matched: the miss is recorded, the user is told, and the window is unloaded even if
    // it was showing an earlier bulletin.
    if (gasite.linii.empty()) {
        Bara::NumarNegasit(DocumentInterogat::BVM, "405", DenCamp, ValCamp, NrSQL);
        MsgBox(QStringLiteral("Nu exista inregistrari care sa satisfaca aceasta conditie!"), vb::vbInformation);
        Form_Unload();
        return;
    }
    // The search the number list is filled by: a pick there runs it again.
    InterogareDocument(DocumentInterogat::BVM) = {DenCamp, ValCamp};
    if (!loaded_) Form_Load();
    // Every cell of every row is cleared before the grid shrinks to two rows, so no earlier
    // bulletin's text stays in the rows kept.
    for (int r = 0; r < TabelBVM->Rows(); ++r)
        for (int c = 0; c < TabelBVM->Cols(); ++c) TabelBVM->setTextMatrix(r, c, QString());
    TabelBVM->setRows(2);
    cb::Tool* lista = activeBar().tool(QStringLiteral("405"));
    int k = 0;
    DenumireLinii.clear();
    CodInternLinii.clear();
    PozListaLinii.clear();
    CheiLinii.clear();
    // The lines of the first bulletin found.
    for (const bvm::Rand& r : gasite.linii) {
        ++k;
        // The first line uses row 1, which setRows(2) kept. Each further line adds one row, so k
        // ends as the number of lines and the last row's index.
        if (k > 1) TabelBVM->setRows(TabelBVM->Rows() + 1);
        // The number as the bulletin's first line writes it (others may
        // write it in other letters).
        if (k == 1) txtNrBVM->setText(r.numar);
        // A stored bulletin's number cannot be changed here.
        txtNrBVM->setEnabled(false);
        txtIncadrari->setText(r.laborator);
        txtAutoriz->setText(r.autorizatie);
        txtDepLocClient->setText(r.departament + QStringLiteral("; ") + r.utilizator);
        DenumireLinii << r.denumire;
        CodInternLinii << r.codIntern;
        PozListaLinii << r.pozLista;
        CheiLinii << r.nrCrt;
        scriereLinie(k, r);
        txtSef->setText(r.sef);
        txtVerificator->setText(r.verificator);
        txtReprezNume->setText(r.reprezentant);
        if (!r.locVerif.isNull()) txtLoc->setText(r.locVerif.toString());
        // When SeparatorData is non-empty, each occurrence of it in the short date becomes "-".
        txtDataPredare->setText(
            SeparatorData.isEmpty()
                ? Basic::shortDate(r.dataPredare)
                : Basic::shortDate(r.dataPredare).replace(SeparatorData, QStringLiteral("-")));
        if (r.dataPredare.isValid()) dtp2->setDate(r.dataPredare);
        if (r.data.isValid()) dtp1->setDate(r.data);
    }
    // Only a search by field value fills the number list. A search by a picked number leaves the
    // list as it is, and the list is shown only when more than one bulletin matched.
    if (NrSQL.isEmpty() && lista) {
        lista->setList(gasite.numere);
        if (gasite.maiMulte) lista->setVisible(true);
    }
    TipLinii = QList<qint64>(k, 0);
    // All lines are stored ones. With AparatNou empty, SalvareBVM inserts nothing and only updates
    // the stored lines.
    AparatLinii = QList<qint64>(k, 0);
    AparatNou.reset();
    foaie::textDeLaInceput(txtClient, NumeUnitate);
    cboVerificatori->show();
    txtVerificator->hide();
    // Delete is enabled because every line shown has a stored key.
    buton(2)->setEnabled(true);
    pregatireTabel();
    qint64 total = 0;
    for (int i = 1; i <= k; ++i) {
        TabelBVM->setRowHeight(i, 900);
        total += bvm::Intreg(TabelBVM->TextMatrix(i, 6)).value_or(0);
    }
    txtTotal = QString::number(total);
    txtTVA = QStringLiteral("0");
    // The total is shown as a plain whole number here, unlike the appending path.
    txtTotalGen->setText(QString::number(total));
    txtCostCifre = txtTotalGen->text();
    try {
        umplereListe(txtVerificator->text(), true);
    } catch (const dao::Error& e) {
        // Its box is all: no bulletin opens without its lists.
        Form_Unload();
        eroareBD(e);
        return;
    }
    AsezareEditoare(k);
    TabelBVM->setToolTip(ModStocat);
    BuletinNou = 0;
    Show();
    AsezareEditoare(k);  // where the shown grid draws the line
}

// ---- Line editing ------------------------------------------------------------------------

void frmBVM::TabelBVM_DblClick() {
    int r = TabelBVM->Row();
    // While a line is being added, a double-click on any row edits the last row. Example: with 5
    // rows, a click on row 2 places the editors on row 4.
    if (Mod() == ModNou) r = TabelBVM->Rows() - 1;
    // The caption row, or no current row, places nothing.
    if (r < 1) return;
    TabelBVM->setRow(r);
    AsezareEditoare(r);
}

void frmBVM::TabelBVM_Scroll() {
    cboRezultate->hide();
    txtEtalon->hide();
}

void frmBVM::cboRezultate_Click() {
    const int r = TabelBVM->Row();
    // The chosen result goes into column 4 of the current row; a current row outside the lines is
    // ignored.
    if (r >= 1 && r < TabelBVM->Rows()) TabelBVM->setTextMatrix(r, 4, cboRezultate->currentText());
}

void frmBVM::txtEtalon_Change() {
    const int r = TabelBVM->Row();
    if (r >= 1 && r < TabelBVM->Rows()) TabelBVM->setTextMatrix(r, 3, txtEtalon->text());
}

// ---- Saving ---------------------------------------------------------------------------------

void frmBVM::SalvareBVM() {
    const auto nesalvat = [](const dao::Error& e) {
        windowkit::eroareBazaDate(QStringLiteral("Buletinul nu a fost salvat:"), e);
    };
    const std::pair<QLineEdit*, const char*> obligatorii[] = {
        {txtEtalon, "Completati denumirea aparatului etalon!"},
        {txtSef, "Completati numele Sefului de Laborator!"},
        {txtReprezNume, "Completati numele reprezentantului clientului!"},
        {txtAutoriz, "Completati numarul Autorizatiei de functionare (nu se admite cimp gol)!"}};
    // The first empty box stops the save with its message. The later checks and the database are
    // not reached.
    for (const auto& [caseta, mesaj] : obligatorii) {
        if (caseta->text().isEmpty()) {
            MsgBox(QString::fromLatin1(mesaj), vb::vbCritical, kEroareOperare);
            return;
        }
    }
    const QString numar = txtNrBVM->text();
    // What the user typed must fit its column; the first that does not is named.
    if (!TexteleIncap(QStringLiteral("TBVM"),
                      {{QStringLiteral("Numar"), QStringLiteral("Nr."), numar},
                       {QStringLiteral("Autorizatie"), QStringLiteral("Autorizatia de functionare nr."), txtAutoriz->text()},
                       {QStringLiteral("loc_verif"), QStringLiteral("Locul efectuarii verificarii"), txtLoc->text()},
                       {QStringLiteral("Sef"), QStringLiteral("Sef laborator"), txtSef->text()},
                       {QStringLiteral("Reprezentant"), QStringLiteral("Reprezentantul beneficiarului"),
                        txtReprezNume->text()}},
                      QStringLiteral("Buletinul nu a fost salvat:")))
        return;
    // The numbers the window's showing made ready are read whole before the
    // save writes: kept for the file as the save finds it, the save brings
    // them up to date.
    Bara::IncheiereCitireNumere();
    std::unique_ptr<dao::Database> db;
    try {
        db = baza();
        // Only a new bulletin (BuletinNou -1) must not reuse a stored number. An append or an
        // opened bulletin saves under its own number.
        if (BuletinNou != 0 && bvm::NumarExistent(*db, numar)) {
            MsgBox(QStringLiteral("Exista deja un buletin cu acest numar!"), vb::vbCritical, kEroareOperare);
            return;
        }
    } catch (const dao::Error& e) {
        nesalvat(e);
        return;
    }
    if (MsgBox(QStringLiteral("Sunteti sigur ca doriti salvarea acestui buletin?"), vb::vbQuestion | vb::vbYesNo,
               QStringLiteral("Salvare BVM")) != vb::vbYes)
        return;

    bvm::RezultatSalvare rez;
    {
        // The wait cursor lasts until the end of this block, through the writing.
        CursorAsteptare asteptare;
        // The hidden box takes the verifier chosen in the combo, so the new line's record and a
        // later print carry it.
        txtVerificator->setText(cboVerificatori->currentText());
        // n counts the lines, not the caption row, so line k is grid row k and key index k-1.
        const int n = TabelBVM->Rows() - 1;
        bvm::Salvare s;
        s.numar = numar;
        s.autorizatie = txtAutoriz->text();
        s.sef = txtSef->text();
        s.verificator = cboVerificatori->currentText();
        s.reprezentant = txtReprezNume->text();
        s.loc = txtLoc->text();
        s.data = dtp1->date();
        s.dataPredare = dtp2->date();
        // Lines past the key list's length are not saved; the list has one entry per line that
        // every fill put on the grid.
        const int linii = std::min<int>(n, static_cast<int>(CheiLinii.size()));
        // The line being added, saved before under a number since changed in
        // the box (a new bulletin's number stays editable), is not a line of
        // this bulletin: it is stored again under the number shown.
        if (Mod() == ModNou && linii == n && n >= 1 && CheiLinii[n - 1] != 0) {
            try {
                // When the stored row no longer carries the number shown, its key becomes 0. The
                // block below then inserts the line again under the new number.
                if (!bvm::LinieDinBuletin(*db, CheiLinii[n - 1], numar)) CheiLinii[n - 1] = 0;
            } catch (const dao::Error& e) {
                nesalvat(e);
                return;
            }
        }
        // Stored lines send their key and device, and the two edited texts: the standards and the
        // result.
        for (int k = 1; k <= linii; ++k) {
            bvm::LinieSalvata l;
            l.nrCrt = CheiLinii[k - 1];
            l.idAparat = AparatLinii.value(k - 1);
            l.denumire = DenumireLinii.value(k - 1);
            l.pozLista = PozListaLinii.value(k - 1);
            l.codIntern = CodInternLinii.value(k - 1);
            l.etalon = TabelBVM->TextMatrix(k, 3);
            l.rezultat = TabelBVM->TextMatrix(k, 4);
            s.linii.push_back(l);
        }
        // The line being added is inserted once; after that it is a stored line
        // of the bulletin.
        if (Mod() == ModNou && linii == n && n >= 1 && CheiLinii[n - 1] == 0 && AparatNou) {
            const bvm::Aparat& a = *AparatNou;
            bvm::Rand r;
            r.numar = numar;
            r.laborator = txtIncadrari->text();
            r.autorizatie = s.autorizatie;
            r.data = s.data;
            r.departament = a.departament;
            r.utilizator = a.utilizator;
            r.client = a.client;
            // The quantity and the cost are stored as whole numbers. Text that does not read as
            // one is stored as null.
            const auto buc = bvm::Intreg(TabelBVM->TextMatrix(n, 0));
            r.buc = buc ? QVariant(*buc) : QVariant();
            r.denumire = a.denumire;
            r.codIntern = a.codIntern;
            r.interval = a.domeniu;
            r.clasa = a.clasa;
            r.producator = a.producator;
            r.nml = TabelBVM->TextMatrix(n, 2);
            r.etalon = TabelBVM->TextMatrix(n, 3);
            r.rezultat = TabelBVM->TextMatrix(n, 4);
            r.valabilitate = TabelBVM->TextMatrix(n, 5);
            const auto cost = bvm::Intreg(TabelBVM->TextMatrix(n, 6));
            r.cost = cost ? QVariant(*cost) : QVariant();
            r.sef = s.sef;
            r.locVerif = s.loc;
            r.verificator = txtVerificator->text();
            r.reprezentant = s.reprezentant;
            r.dataPredare = s.dataPredare;
            r.pozLista = a.pozLista;
            s.nou = r;
        }
        try {
            rez = bvm::Salveaza(*db, s);
        } catch (const dao::Error& e) {
            nesalvat(e);
            return;
        }
        // The inserted line's new key is kept, so a second save updates that row instead of
        // inserting another.
        if (rez.cheieNoua != 0) CheiLinii[n - 1] = rez.cheieNoua;
        TipLinii = QList<qint64>(rez.tipuri.begin(), rez.tipuri.end());
        // The connection is closed before the number list is updated and before the messages.
        db.reset();
    }
    // "Existent" changes by the number saved, when it was the file's list just
    // before the save; else it is read again while the message is read and
    // the register reloads.
    const bool adusLaZi =
        (rez.cheieNoua != 0 || rez.randuriRescrise > 0) &&
        actualizareExistent(rez.contorInainte, rez.contorDupa, [&numar, &rez](const numarBuletin::Numere& numere) {
            return bvm::NumereDupaSalvare(numere, numar, rez.cheieNoua);
        });
    if (!adusLaZi) Bara::PornireCitireNumereBuletine();
    // The "Existent" tool is added to the active bar, or fetched from it, and enabled, because at
    // least one bulletin now exists.
    activeBar().tools().add(403, QStringLiteral("Existent"))->setEnabled(true);
    MsgBox(QStringLiteral("Buletinul de Verificare Metrologica a fost salvat!") + vb::vbCrLf +
               QStringLiteral("Au fost actualizate datele din tabelul cu aparate."),
           vb::vbInformation, QStringLiteral("Salvare BVM"));
    // The list is filled again after the message, so the re-read started above has had the time it
    // takes the user to read it.
    if (!adusLaZi) reumplereExistent();
    CursorAsteptare asteptare;
    // The register's first table caption is used when the tables window exists, else "&Aparate".
    // The register then reloads that table at its current row.
    const QString aparate = frmTabele::current() && frmTabele::current()->mTabele(0)
                                ? frmTabele::current()->mTabele(0)->text()
                                : QStringLiteral("&Aparate");
    RegisterLink& reg = registerLink();
    if (reg.selectBD) reg.selectBD(aparate, reg.currentRow());
}

// ---- Deleting a line ------------------------------------------------------------------------

void frmBVM::StergereLinieBVM() {
    const int r = TabelBVM->Row();
    bool sters = false;
    bool adusLaZi = false;
    // Only a stored line (non-zero key) within the line lists can be deleted. Any other row falls
    // through to refilling the list.
    if (r >= 1 && r <= CheiLinii.size() && CheiLinii[r - 1] != 0) {
        Bara::IncheiereCitireNumere();  // as before a save
        try {
            auto db = baza();
            // The line's own stored row, under the window's number.
            const qint64 cheie = CheiLinii[r - 1];
            // The row is deleted only if it still belongs to the bulletin shown. If it does not,
            // nothing is asked and nothing is deleted.
            if (bvm::LinieDinBuletin(*db, cheie, txtNrBVM->text())) {
                if (MsgBox(QStringLiteral("Doriti stergerea din acest buletin a aparatului avand codul intern '") +
                               CodInternLinii.value(r - 1) + QStringLiteral("'?"),
                           vb::vbQuestion | vb::vbYesNo, QStringLiteral("Stergere inregistrare")) == vb::vbYes) {
                    const QString numar = txtNrBVM->text();
                    const bvm::RezultatStergere rez = bvm::StergeLinie(*db, cheie, numar);
                    sters = true;
                    // "Existent" changes by the line deleted, when it can
                    // tell how; else it is read again while the bulletin is
                    // shown again.
                    adusLaZi = actualizareExistent(rez.contorInainte, rez.contorDupa, [&](const numarBuletin::Numere& numere) {
                        return bvm::NumereDupaStergere(numere, numar, cheie, rez);
                    });
                    if (!adusLaZi) Bara::PornireCitireNumereBuletine();
                    MsgBox(QStringLiteral("Inregistrarea a fost stearsa!"), vb::vbInformation,
                           QStringLiteral("Stergere inregistrare"));
                }
            }
        } catch (const dao::Error& e) {
            // After a database error sters stays false, so the window is left unchanged and only
            // the list is refilled.
            windowkit::eroareBazaDate(QStringLiteral("Inregistrarea nu a fost stearsa:"), e);
        }
    }
    // Covers a declined question, a line that is not stored, a line of another bulletin, or an
    // error.
    if (!sters) {
        reumplereExistent();
        return;
    }
    for (int i = 0; i < TabelBVM->Rows(); ++i)
        for (int c = 0; c < TabelBVM->Cols(); ++c) TabelBVM->setTextMatrix(i, c, QString());
    TabelBVM->setRows(2);
    cb::Tool* lista = activeBar().tool(QStringLiteral("405"));
    const StareInterogare q = InterogareDocument(DocumentInterogat::BVM);
    // The saved search runs again with the number the list shows. This reopens the remaining
    // lines, or unloads the window with a message when none remain.
    InterogareBVMDupa(q.CampInterogare, q.ValoareInterogare, lista ? lista->text() : QString());
    if (!adusLaZi) reumplereExistent();
}

// ---- Printing ------------------------------------------------------------------------------

void frmBVM::TiparireBVM() {
    bvm::DatePagina d;
    d.client = txtClient->text();
    d.incadrari = txtIncadrari->text();
    d.autorizatie = txtAutoriz->text();
    d.numar = txtNrBVM->text();
    // Both dates are printed in the short date form, not as the pickers show them.
    d.data = Basic::shortDate(dtp1->date());
    d.depLocClient = txtDepLocClient->text();
    // The same three captions the sheet shows under the owner's box.
    d.etichete = {QStringLiteral("(unitatea economica"), QStringLiteral("adresa"), QStringLiteral("telefon)")};
    d.totalGen = txtTotalGen->text();
    d.loc = txtLoc->text();
    d.sef = txtSef->text();
    d.reprezentant = txtReprezNume->text();
    // The hidden box is printed rather than the combo. It holds the stored verifier, or the chosen
    // one after a save.
    d.verificator = txtVerificator->text();
    d.dataPredare = Basic::shortDate(dtp2->date());
    // The whole grid is copied, caption row and quantity column included. The print uses row 0 as
    // its captions and leaves column 0 out.
    for (int r = 0; r < TabelBVM->Rows(); ++r) {
        QStringList rand;
        for (int c = 0; c < TabelBVM->Cols(); ++c) rand << TabelBVM->TextMatrix(r, c);
        d.tabel << rand;
    }
    bvm::TiparireBVM(d);
}
