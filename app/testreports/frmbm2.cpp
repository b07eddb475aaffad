/*
 * Builds and drives the measurement report window ("Buletin de Masurare"). It is one long-lived
 * widget holding a sheet of header boxes, a two-column grid of up to 19 characteristic and value
 * lines, and a plain-text editor laid over the current grid cell. A report is either new
 * (GenerareBM, numbered from bm::NumereSiUrmatorul) or stored, loaded from a search
 * (InterogareBMDupa). The grid's tool-tip records which: empty for new, ModStocat for stored, and
 * saving, the number check and the delete flow read it through Mod(). Each database step opens its
 * own connection through baza() and reports dao::Error in a box, while CheiRanduri and Chei follow
 * grid rows 1 onwards and let saving and deleting find stored rows.
 */
#include "testreports/frmbm2.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFocusEvent>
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
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/basic.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/msgbox.h"
#include "shell/bars.h"
#include "shell/childwindow.h"
#include "shell/documentsheet.h"
#include "shell/fieldsizes.h"
#include "shell/windowkit.h"
#include "shell/globals.h"
#include "shell/querytools.h"
#include "testreports/bmdata.h"
#include "testreports/bmprint.h"

namespace {
// The single window, set by the constructor and cleared by the destructor; current() returns it
// and instance() creates it on demand.
frmBM2* g_current = nullptr;
// The MDI area Show() places the window in; null gives a plain top-level window.
QMdiArea* g_area = nullptr;

const QString kEroareOperare = QStringLiteral("Eroare operare...");
const QString kIntroduceti = QStringLiteral("Introduceti");
// Shown when a search finds nothing, just before the window is unloaded.
const QString kNimic = QStringLiteral("Nu exista inregistrari care sa satisfaca aceasta conditie!");

// Opens a fresh connection to the program folder's database on each call; callers keep it only for
// the duration of one operation.
std::unique_ptr<dao::Database> baza() { return dao::Database::open(ProgramFolder::file(QStringLiteral("tarv7.mdb"))); }

using windowkit::CursorAsteptare;
}  // namespace

// Stored in the grid's tool-tip to mark a report read from the database; an empty tool-tip means a
// new one.
const QString frmBM2::ModStocat = QStringLiteral("Click pentru editarea campului");

frmBM2* frmBM2::current() { return g_current; }

frmBM2& frmBM2::instance() {
    // The constructor stores itself in g_current, so the unparented object becomes the instance
    // returned here.
    if (!g_current) new frmBM2();  // lives as long as the program
    return *g_current;
}

void frmBM2::setArea(QMdiArea* area) { g_area = area; }

frmBM2::frmBM2(QWidget* parent) : QWidget(parent) {
    // Registering here, not in instance(), makes any constructed window the current one.
    g_current = this;
    setObjectName(QStringLiteral("frmBM2"));
    setWindowTitle(QStringLiteral("Buletin de Masurare"));
    QFont tahoma = windowkit::fontTahoma();

    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);  // a low bar leaves the sheet more room
    // The toolbar order gives buton(1) Salvare, buton(2) Stergere, buton(3) Tiparire and buton(4)
    // Iesire; GenerareBM and InterogareBMDupa toggle buton(2).
    butoane_ << windowkit::adaugareButoane(
        Toolbar1, this,
        {
            {"Salvare", "Salvare", "Salvare Buletin Masura", QStyle::SP_DialogSaveButton},
            {"Stergere", "Stergere inregistrare", "Stergere inregistrare", QStyle::SP_TrashIcon},
            {"Tiparire", "Tiparire", "Tiparire Buletin Masura", QStyle::SP_FileDialogDetailedView},
            {"Iesire", "Inchidere fereastra", "Inchide fereastra", QStyle::SP_DialogCloseButton},
        },
        [this](const QString& key) { Toolbar1_ButtonClick(key); });

    // The sheet: the client, the title and the number, the header boxes a
    // line each, the grid taking the room left, the two names below it.
    foaie_ = windowkit::foaieAlba(tahoma, 0, 0);

    QFont titlu(tahoma);
    titlu.setPointSizeF(12);
    titlu.setBold(true);
    QFont gros(tahoma);
    gros.setPointSizeF(9.75);
    gros.setBold(true);
    // Labels are parented to the sheet; a null font leaves the sheet's font in place.
    auto eticheta = [this](const QString& text, const QFont* f = nullptr) {
        auto* e = new QLabel(text, foaie_);
        if (f) e->setFont(*f);
        return e;
    };
    // Every text box on the sheet is frameless with no margins; only its text colour differs.
    auto caseta = [this](const char* name, const QColor& culoare) {
        auto* e = new QLineEdit(foaie_);
        e->setObjectName(QString::fromLatin1(name));
        e->setFrame(false);
        e->setTextMargins(0, 0, 0, 0);
        QPalette p = e->palette();
        p.setColor(QPalette::Text, culoare);
        e->setPalette(p);
        return e;
    };
    const QColor rosu(255, 0, 0), albastru(0, 0, 255);
    // The client box is blue and read-only, filled with the unit's name, while the report fields
    // are red and editable.
    txtClient = caseta("txtClient", albastru);
    txtClient->setReadOnly(true);
    foaie::latimeCaseta(txtClient, 60);
    txtNrBM = caseta("txtNrBM", rosu);
    txtNrBM->setFont(gros);
    // Focus leaving the number box runs eventFilter, which checks the number against the ones
    // already taken.
    txtNrBM->installEventFilter(this);
    foaie::latimeCaseta(txtNrBM, 12);
    // The date box is not among casete(), so loading sets its date separately.
    dtp1 = new QDateEdit(foaie_);
    dtp1->setObjectName(QStringLiteral("dtp1"));
    dtp1->setCalendarPopup(true);

    auto* v = new QVBoxLayout(foaie_);
    v->setContentsMargins(8, 6, 8, 6);
    v->setSpacing(3);
    v->addWidget(txtClient, 0, Qt::AlignLeft);
    v->addWidget(eticheta(QStringLiteral("BULETIN DE MASURARE"), &titlu), 0, Qt::AlignHCenter);
    v->addLayout(foaie::randNumarData(foaie_, gros, QStringLiteral("Nr."), txtNrBM, QStringLiteral("Data"), dtp1));

    // A caption at the left and its box to the window's right edge; the
    // type and the series share a line.
    struct Camp {
        const char* eticheta;
        QLineEdit** caseta;
        const char* nume;
        int caractere;  // the longest text the box shows whole
    };
    // One entry per header or signature field; a width of 0 leaves the box at its layout width, as
    // for the two hidden verification fields.
    const Camp campuri[] = {
        {"Obiectul supus masurarii:", &txtObiect, "txtObiect", 100},
        {"Fabricatie:", &txtFabricatie, "txtFabricatie", 100},
        {"Tip:", &txtTip, "txtTip", 50},
        {"Seria:", &txtSerie, "txtSerie", 50},
        {"Caracteristici:", &txtCaracteristici, "txtCaracteristici", 100},
        {"Solicitant:", &txtSolicitant, "txtSolicitant", 100},
        {"Metoda de masurare:", &txtMetoda, "txtMetoda", 100},
        {"Etaloane folosite:", &txtEtaloane, "txtEtaloane", 100},
        {"Valabilitatea etaloanelor:", &txtValabilitateE, "txtValabilitateE", 100},
        {"Observatii:", &txtObservatii, "txtObservatii", 100},
        {"Rezultatul verificarii:", &txtRezultat, "txtRezultat", 0},
        {"Valabilitatea verificarii:", &txtValabilitateV, "txtValabilitateV", 0},
        {"Sef laborator:", &txtSef, "txtSef", 50},
        {"Executant:", &txtExecutant, "txtExecutant", 50},
    };
    // Labels are keyed by the address of the member pointer, so later layout code looks up a
    // caption by &txtX.
    std::map<QLineEdit**, QLabel*> etichete;
    for (const Camp& c : campuri) {
        etichete[c.caseta] = eticheta(QString::fromLatin1(c.eticheta));
        *c.caseta = caseta(c.nume, rosu);
        // For example, txtTip gets a width that shows 50 characters, txtObiect 100.
        if (c.caractere > 0) foaie::latimeCaseta(*c.caseta, c.caractere);
    }
    foaie::inceputVizibil({txtClient, txtNrBM, txtObiect, txtFabricatie, txtTip, txtSerie, txtCaracteristici,
                           txtSolicitant, txtMetoda, txtEtaloane, txtValabilitateE, txtObservatii, txtSef,
                           txtExecutant});
    // Two columns: captions, then boxes stretching to the right edge through column stretch 1.
    auto* antet = new QGridLayout;
    antet->setHorizontalSpacing(6);
    antet->setVerticalSpacing(3);
    int rand = 0;
    // txtSerie, txtRezultat, txtValabilitateV, txtSef and txtExecutant are absent from this list;
    // the series joins the type's line and the rest are placed below the grid or hidden.
    for (QLineEdit** c : {&txtObiect, &txtFabricatie, &txtTip, &txtCaracteristici, &txtSolicitant, &txtMetoda,
                          &txtEtaloane, &txtValabilitateE, &txtObservatii}) {
        antet->addWidget(etichete[c], rand, 0);
        // The type and series boxes share the row with equal stretch, the series caption between
        // them.
        if (c == &txtTip) {
            auto* tipSerie = new QHBoxLayout;
            tipSerie->setSpacing(6);
            tipSerie->addWidget(txtTip, 1);
            tipSerie->addSpacing(10);
            tipSerie->addWidget(etichete[&txtSerie]);
            tipSerie->addWidget(txtSerie, 1);
            antet->addLayout(tipSerie, rand, 1);
        } else {
            antet->addWidget(*c, rand, 1);
        }
        ++rand;
    }
    antet->setColumnStretch(1, 1);
    v->addLayout(antet);

    // Row 0 is the fixed heading row and rows 1 to 19 are the report's lines, in two columns:
    // characteristic and measured values.
    TabelBM = new FlexGrid(foaie_);
    TabelBM->setObjectName(QStringLiteral("TabelBM"));
    TabelBM->setCols(2);
    TabelBM->setRows(20);
    TabelBM->setFixedRows(1);
    TabelBM->setFixedCols(0);
    // A line's cells show their text on the several lines of its tall row.
    TabelBM->setWordWrap(true);
    // EnterCell moves the overlay editor onto the new cell; Scroll hides it because its position
    // no longer matches the cell.
    connect(TabelBM, &FlexGrid::EnterCell, this, &frmBM2::TabelBM_EnterCell);
    connect(TabelBM, &FlexGrid::Scroll, this, &frmBM2::TabelBM_Scroll);
    v->addWidget(TabelBM, 1);

    // The result and the validity of the verification are never shown.
    for (QLineEdit** c : {&txtRezultat, &txtValabilitateV}) {
        // They keep their layout-free place but still take part in saving, the required-field
        // check and loading.
        etichete[c]->hide();
        (*c)->hide();
    }
    // Boss name in column 0 and executant in column 2, with the stretch column between pushing
    // them to opposite edges.
    auto* semnaturi = new QGridLayout;
    semnaturi->setHorizontalSpacing(6);
    semnaturi->setVerticalSpacing(2);
    semnaturi->addWidget(etichete[&txtSef], 0, 0);
    semnaturi->addWidget(txtSef, 1, 0);
    semnaturi->setColumnStretch(1, 1);
    semnaturi->addWidget(etichete[&txtExecutant], 0, 2);
    semnaturi->addWidget(txtExecutant, 1, 2);
    v->addLayout(semnaturi);

    // The cell editor lies over the grid, outside the layout.
    txtInput = new QPlainTextEdit(foaie_);
    txtInput->setObjectName(QStringLiteral("txtInput"));
    txtInput->setFrameShape(QFrame::NoFrame);
    // A permanent scroll bar keeps the editor's text width steady as multi-line values grow.
    txtInput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    {
        QPalette p = txtInput->palette();
        p.setColor(QPalette::Text, rosu);
        txtInput->setPalette(p);
    }
    // Stays hidden until a line cell is entered; heading row 0 never shows it.
    txtInput->hide();
    // Each keystroke is copied straight into the current grid cell, so the grid always holds the
    // edited text.
    connect(txtInput, &QPlainTextEdit::textChanged, this, [this] { txtInput_Change(); });

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(Toolbar1);
    // The sheet scrolls inside the window, under the fixed toolbar.
    lay->addWidget(foaie::derulare(foaie_, this), 1);
}

frmBM2::~frmBM2() {
    // Only clears the global when this object is the registered one, so a second instance's
    // destruction leaves the first in place.
    if (g_current == this) g_current = nullptr;
}

// 1-based; an index outside 1 to the number of buttons gives null.
QAction* frmBM2::buton(int index) const { return index >= 1 && index <= butoane_.size() ? butoane_[index - 1] : nullptr; }

QString frmBM2::Mod() const { return TabelBM->toolTip(); }

void frmBM2::eroareBD(const dao::Error& e) { windowkit::eroareBazaDate(e); }

// The boxes reset to the placeholder on each load; txtClient and the date are handled separately.
QList<QLineEdit*> frmBM2::casete() const {
    return {txtNrBM,     txtObiect,   txtFabricatie,    txtTip,        txtSerie,    txtCaracteristici,
            txtSolicitant, txtMetoda, txtEtaloane,      txtValabilitateE, txtObservatii, txtRezultat,
            txtValabilitateV, txtSef, txtExecutant};
}

// ---- Load, unload, show ----------------------------------------------------------

void frmBM2::golireTabel() {
    // Clears every cell including the heading row; pregatireTabel writes the headings back.
    TabelBM->setRows(20);
    TabelBM->setCols(2);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 2; ++c) TabelBM->setTextMatrix(r, c, QString());
}

// incarcat is true for a stored report and narrows the desired column measures by one padding
// letter on each side of each heading.
void frmBM2::pregatireTabel(bool incarcat) {
    const QFontMetrics fm(foaie_->font());
    const int p = FlexGrid::twipsPerPixel();
    // The padded headings are measured only to derive column widths; the grid shows the plain
    // headings set below.
    const QString h0 = incarcat ? QStringLiteral("HHHHHHHHH CARACTERISTICI HHHHHHHHH")
                                : QStringLiteral("HHHHHHHHHH CARACTERISTICI HHHHHHHHHH");
    const QString h1 = incarcat ? QStringLiteral("HHHHHHHHHHHHHH VALORI MASURATE HHHHHHHHHHHHHH")
                                : QStringLiteral("HHHHHHHHHHHHHHH VALORI MASURATE HHHHHHHHHHHHHHH");
    TabelBM->setTextMatrix(0, 0, QStringLiteral("CARACTERISTICI"));
    TabelBM->setTextMatrix(0, 1, QStringLiteral("VALORI MASURATE"));
    // The heading row is shorter than the line rows, which are tall so wrapped multi-line values
    // show.
    TabelBM->setRowHeight(0, 400);
    for (int r = 1; r < 20; ++r) TabelBM->setRowHeight(r, 900);
    TabelBM->setColAlignment(0, flex::AlignCenterCenter);
    TabelBM->setColAlignment(1, flex::AlignCenterCenter);
    // The two columns in the proportion of their measures, over the grid's width.
    const std::vector<int> dorite{fm.horizontalAdvance(h0) * p, fm.horizontalAdvance(h1) * p};
    // The narrowest each column may get: its heading with two padding letters per side.
    const std::vector<int> minime{fm.horizontalAdvance(QStringLiteral("HH CARACTERISTICI HH")) * p,
                                  fm.horizontalAdvance(QStringLiteral("HH VALORI MASURATE HH")) * p};
    // The callback keeps a visible editor over its cell whenever the columns are resized.
    foaie::potrivireColoane(*TabelBM, dorite, minime, [this] {
        if (txtInput->isVisible()) txtInput->setGeometry(TabelBM->cellEditorRect());
    });
}

// Reads the next free report number before touching the window, so a database failure leaves the
// form unloaded and returns false.
bool frmBM2::Form_Load() {
    qint64 numar = 0;
    try {
        auto db = baza();
        numar = bm::NumarUrmator(*db, bm::Buletin());
    } catch (const dao::Error& e) {
        eroareBD(e);
        return false;
    }
    incarcare(numar);
    return true;
}

// Resets every field for a new report; callers that load a stored one overwrite the fields
// afterwards.
void frmBM2::incarcare(qint64 numar) {
    // The bars are hidden only on the first load after an unload, matching the single AfiseazaBare
    // in Form_Unload.
    if (!loaded_) Module2::AscundeBare();
    loaded_ = true;
    dtp1->setDate(Clock::today());
    for (QLineEdit* e : casete()) {
        // Each field starts with the placeholder text, which counts as filled for the
        // required-field check in saving.
        e->setText(kIntroduceti);
        e->setReadOnly(false);
    }
    txtNrBM->setText(QString::number(numar));
    txtClient->setText(QStringLiteral("Client"));
    // New mode: an empty tool-tip makes Mod() empty.
    TabelBM->setToolTip(QString());
    for (QAction* a : butoane_) a->setEnabled(true);
    golireTabel();
    pregatireTabel(false);
    // Puts the editor on the first line's characteristic cell.
    Intrare(1, 0);
}

void frmBM2::Form_Unload() {
    // Guarded so a close after an unload does not show the bars twice.
    if (!loaded_) return;
    loaded_ = false;
    txtInput->hide();
    if (subWindow_) subWindow_->hide();
    hide();
    // Restores the bars hidden by incarcare.
    Module2::AfiseazaBare();
}

// Closing through the window frame unloads like the Iesire button.
void frmBM2::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QWidget::closeEvent(event);
}

// The 1000 by 720 size is passed for the child window's placement.
void frmBM2::Show() {
    AfisareFereastraCopil(this, g_area, subWindow_, QSize(1000, 720));
}

void frmBM2::cmdIesire_Click() { Form_Unload(); }

// Keys not listed here do nothing.
void frmBM2::Toolbar1_ButtonClick(const QString& key) {
    if (key == QLatin1String("Salvare")) cmdSalvare_Click();
    else if (key == QLatin1String("Stergere inregistrare")) cmdStergere_Click();
    else if (key == QLatin1String("Tiparire")) cmdTiparire_Click();
    else if (key == QLatin1String("Inchidere fereastra")) cmdIesire_Click();
}

// ---- Cells -----------------------------------------------------------------------

void frmBM2::Intrare(int r, int c) {
    // Setting the current cell to where it already is raises no EnterCell, so the handler is
    // called directly to show the editor.
    if (TabelBM->Row() == r && TabelBM->Col() == c) {
        TabelBM_EnterCell();
        return;
    }
    TabelBM->setRow(r);
    TabelBM->setCol(c);
}

void frmBM2::TabelBM_EnterCell() {
    const int r = TabelBM->Row();
    // Row 0 holds the headings and is not edited.
    if (r < 1) return;
    txtInput->setGeometry(TabelBM->cellEditorRect());
    {
        // Without the blocker, loading the text would fire txtInput_Change and write the converted
        // text back into the cell.
        const QSignalBlocker b(txtInput);
        // Cells keep line breaks as CR LF; the editor works with LF, and txtInput_Change converts
        // back.
        txtInput->setPlainText(QString(TabelBM->Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    txtInput->show();
    txtInput->setFocus();
}

// Hidden rather than moved; entering a cell again shows it at the new place.
void frmBM2::TabelBM_Scroll() { txtInput->hide(); }

void frmBM2::txtInput_Change() {
    // The row check keeps a change during a reset from writing into the headings or past the grid.
    const int r = TabelBM->Row();
    // A typed line break is stored as CR LF, as the document's rows keep it.
    if (r >= 1 && r < TabelBM->Rows())
        TabelBM->setTextMatrix(r, TabelBM->Col(), txtInput->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

// Returns true only when the number is a duplicate, which makes eventFilter put the focus back;
// stored reports are never checked.
bool frmBM2::txtNrBM_Validate() {
    if (!Mod().isEmpty()) return false;
    // A text that is no document number is the save's to refuse.
    const auto n = bm::NumarDocument(txtNrBM->text());
    // An unparsable number passes here and is refused later by cmdSalvare_Click.
    if (!n) return false;
    // Refreshes the cache of taken numbers before checking, so numbers saved elsewhere count too.
    aducereLaZiNumere();
    if (!NumereExistente.contains(*n)) return false;
    MsgBox(QStringLiteral("Acest numar este deja folosit!"), vb::vbCritical, kEroareOperare);
    return true;
}

// Rereads the taken numbers only when the database's change counter differs from ContorNumere or
// is unavailable.
void frmBM2::aducereLaZiNumere() {
    try {
        auto db = baza();
        const std::optional<quint32> contor = db->changeCounter();
        // An unchanged counter means the cached list is current, skipping the table read.
        if (contor && contor == ContorNumere) return;
        // A database error leaves the previous cache as it was, with no message.
        const bm::NumereBuletine n = bm::NumereSiUrmatorul(*db);
        NumereExistente = n.existente;
        ContorNumere = n.contor;
    } catch (const dao::Error&) {
    }
}

bool frmBM2::eventFilter(QObject* obj, QEvent* event) {
    // Only while loaded, so focus changes during unload trigger no check.
    if (obj == txtNrBM && event->type() == QEvent::FocusOut && loaded_) {
        const auto motiv = static_cast<QFocusEvent*>(event)->reason();
        // Switching windows or opening a popup is not the user leaving the box, so those reasons
        // skip the check.
        if (motiv != Qt::ActiveWindowFocusReason && motiv != Qt::PopupFocusReason && txtNrBM_Validate())
            QTimer::singleShot(0, txtNrBM, [this] { txtNrBM->setFocus(); });
    }
    // Returning the base result lets the focus-out reach the box as usual.
    return QWidget::eventFilter(obj, event);
}

// ---- Saving ------------------------------------------------------------------------

void frmBM2::cmdSalvare_Click() {
    // A number that does not parse stops the save before any other check.
    const auto numar = bm::NumarDocument(txtNrBM->text());
    if (!numar) {
        MsgBox(QStringLiteral("Completati corect numarul BM!"), vb::vbCritical, kEroareOperare);
        txtNrBM->setFocus();
        return;
    }
    // The box shows the number as it is stored and printed ("007" is 7).
    txtNrBM->setText(QString::number(*numar));
    // In this order the first empty box is reported; the placeholder text counts as filled.
    const std::pair<QLineEdit*, const char*> obligatorii[] = {
        {txtObiect, "Completati denumirea obiectului!"},
        {txtFabricatie, "Completati campul 'Fabricatie'!"},
        {txtTip, "Completati tipul!"},
        {txtSerie, "Completati seria!"},
        {txtCaracteristici, "Completati caracteristicile obiectului!"},
        {txtSolicitant, "Completati numele solicitantului!"},
        {txtMetoda, "Completati denumirea metodei de masurare!"},
        {txtEtaloane, "Completati denumirea etaloanelor folosite!"},
        {txtValabilitateE, "Completati valabilitatea etaloanelor!"},
        {txtRezultat, "Completati rezultatul verificarii!"},
        {txtSef, "Completati numele sefului de laborator!"},
        {txtValabilitateV, "Completati valabilitatea verificarii!"},
        {txtExecutant, "Completati numele executantului!"}};
    for (const auto& [caseta, mesaj] : obligatorii) {
        if (caseta->text().isEmpty()) {
            MsgBox(QString::fromLatin1(mesaj), vb::vbCritical, kEroareOperare);
            // Hidden boxes (the verification fields) cannot take focus, and the boss and executant
            // boxes are not focused either.
            if (caseta->isVisible() && caseta != txtSef && caseta != txtExecutant) caseta->setFocus();
            return;
        }
    }
    // What the user typed must fit its column; the first text that does not
    // is named by its caption (a line's cell by its heading and line).
    {
        // Each box with its database column, checked against table TBM2, and the caption named in
        // a message.
        const std::tuple<QLineEdit*, const char*, const char*> casete[] = {
            {txtObiect, "Obiect_masurat", "Obiectul supus masurarii"},
            {txtFabricatie, "Fabricatie", "Fabricatie"},
            {txtTip, "Tip", "Tip"},
            {txtSerie, "Serie", "Seria"},
            {txtCaracteristici, "Caracteristici_obiect", "Caracteristici"},
            {txtSolicitant, "Solicitant", "Solicitant"},
            {txtMetoda, "Metoda_masurare", "Metoda de masurare"},
            {txtEtaloane, "Etaloane_folosite", "Etaloane folosite"},
            {txtValabilitateE, "Valabilitate_etaloane", "Valabilitatea etaloanelor"},
            {txtObservatii, "Observatii", "Observatii"},
            {txtRezultat, "Rezultat_verificare", "Rezultatul verificarii"},
            {txtValabilitateV, "Valabilitate_verificare", "Valabilitatea verificarii"},
            {txtSef, "Sef_laborator", "Sef laborator"},
            {txtExecutant, "Executant", "Executant"}};
        // The first 14 entries of texte are the boxes in ordine's order; grid entries follow, so
        // an index beyond ordine names a cell.
        QList<CampText> texte;
        QList<QLineEdit*> ordine;
        for (const auto& [caseta, coloana, titlu] : casete) {
            texte.push_back({QString::fromLatin1(coloana), QString::fromLatin1(titlu), caseta->text()});
            ordine.push_back(caseta);
        }
        for (int r = 1; r < 20 && !TabelBM->TextMatrix(r, 0).isEmpty(); ++r) {
            texte.push_back({QStringLiteral("Caracteristici"), QStringLiteral("CARACTERISTICI (linia %1)").arg(r),
                             TabelBM->TextMatrix(r, 0)});
            texte.push_back({QStringLiteral("Valori_masurate"), QStringLiteral("VALORI MASURATE (linia %1)").arg(r),
                             TabelBM->TextMatrix(r, 1)});
        }
        int primul = -1;
        // On failure TexteleIncap shows its own message and sets primul to the index of the first
        // text that does not fit.
        if (!TexteleIncap(QStringLiteral("TBM2"), texte, QStringLiteral("Buletinul nu a fost salvat:"), &primul)) {
            // Only a visible box is focused; a failing grid cell leaves the focus where it is.
            if (primul >= 0 && primul < ordine.size() && ordine[primul]->isVisible()) ordine[primul]->setFocus();
            return;
        }
    }
    // Anything but Yes cancels without a database change.
    if (MsgBox(QStringLiteral("Sunteti sigur ca doriti salvarea acestui buletin?"), vb::vbQuestion | vb::vbYesNo,
               QStringLiteral("Salvare BM")) != vb::vbYes)
        return;
    bm::AntetBuletin a;
    a.obiect = txtObiect->text();
    a.fabricatie = txtFabricatie->text();
    a.tip = txtTip->text();
    a.serie = txtSerie->text();
    a.caracteristiciObiect = txtCaracteristici->text();
    a.solicitant = txtSolicitant->text();
    a.metoda = txtMetoda->text();
    a.etaloane = txtEtaloane->text();
    a.valabilitateE = txtValabilitateE->text();
    a.observatii = txtObservatii->text();
    a.rezultat = txtRezultat->text();
    a.valabilitateV = txtValabilitateV->text();
    a.sef = txtSef->text();
    a.executant = txtExecutant->text();
    // All 19 lines are sent, empty or not; a line's key is 0 when Chei has no entry for its row.
    std::vector<bm::LinieBuletin> linii;
    for (int r = 1; r < 20; ++r)
        linii.push_back({Chei.value(r - 1), TabelBM->TextMatrix(r, 0), TabelBM->TextMatrix(r, 1)});
    bm::Rezultat rez;
    {
        // The wait cursor is held only around the database work and ends before any message box.
        CursorAsteptare asteptare;
        try {
            auto db = baza();
            // The fourth argument says whether the report is stored (edit) or new, taken from the
            // grid's mode.
            rez = bm::SalvareBuletin(*db, txtNrBM->text(), dtp1->date(), !Mod().isEmpty(), a, linii);
        } catch (const dao::Error& e) {
            windowkit::eroareBazaDate(QStringLiteral("Buletinul nu a fost salvat:"), e);
            return;
        }
    }
    // Any state not listed counts as success and the window switches to stored mode.
    switch (rez.stare) {
    case bm::Stare::NumarExistent:
        MsgBox(QStringLiteral("Acest numar este deja folosit!"), vb::vbCritical, kEroareOperare);
        txtNrBM->setFocus();
        return;
    case bm::Stare::FaraCaracteristici:
        MsgBox(QStringLiteral("Completati caracteristicile!"), vb::vbCritical, kEroareOperare);
        return;
    case bm::Stare::FaraValori:
        MsgBox(QStringLiteral("Completati valorile masurate!"), vb::vbCritical, kEroareOperare);
        return;
    case bm::Stare::NumarInvalid:
        MsgBox(QStringLiteral("Completati corect numarul BM!"), vb::vbCritical, kEroareOperare);
        return;
    default: break;
    }
    // Rebuilds the keys from the lines as SalvareBuletin left them, in grid order.
    CheiRanduri.clear();
    Chei.clear();
    for (const bm::LinieBuletin& l : linii) {
        // The first line with key 0 ends the list, so the keys stay contiguous from row 1.
        if (l.cheie == 0) break;
        CheiRanduri << l.caracteristici;
        Chei << l.cheie;
    }
    // After the first save the report is stored: the number can no longer change and the duplicate
    // check is skipped.
    TabelBM->setToolTip(ModStocat);
    txtNrBM->setReadOnly(true);
    MsgBox(QStringLiteral("Buletinul de Masurare a fost salvat!"), vb::vbInformation, QStringLiteral("Salvare BM"));
}

// ---- Deleting a line ----------------------------------------------------------------

void frmBM2::cmdStergere_Click() {
    // Only a line row whose characteristic is not empty can be deleted.
    const int r = TabelBM->Row();
    if (r < 1 || r >= TabelBM->Rows() || TabelBM->TextMatrix(r, 0).isEmpty()) return;
    // The characteristic the line was loaded or saved with, not what the cell shows now; empty
    // when the row has no key.
    const QString cheie = CheiRanduri.value(r - 1);
    try {
        auto db = baza();
        const qint64 gasit = bm::CautareLinieBuletin(*db, txtNrBM->text(), cheie, Chei.value(r - 1));
        // No stored line matched, for example a line added since the last save, so nothing
        // happens.
        if (gasit == 0) return;
        if (MsgBox(QStringLiteral("Doriti stergerea din acest buletin a aparatului avand caracteristica '") + cheie +
                       QStringLiteral("'?"),
                   vb::vbQuestion | vb::vbYesNo, QStringLiteral("Stergere inregistrare")) != vb::vbYes)
            return;
        // The confirmation runs while the connection is open, and the delete uses the same
        // connection.
        bm::StergereRand(*db, bm::Buletin(), gasit);
    } catch (const dao::Error& e) {
        windowkit::eroareBazaDate(QStringLiteral("Inregistrarea nu a fost stearsa:"), e);
        return;
    }
    MsgBox(QStringLiteral("Inregistrarea a fost stearsa!"), vb::vbInformation, QStringLiteral("Stergere inregistrare"));
    // The grid is emptied and refilled by repeating the last search, so the lines and their keys
    // match the database again.
    golireTabel();
    cb::Tool* lista = activeBar().tool(QStringLiteral("1006"));
    const StareInterogare q = InterogareDocument(DocumentInterogat::BM2);
    // The number list's text restricts the repeated search to the report on screen.
    InterogareBMDupa(q.CampInterogare, q.ValoareInterogare, lista ? lista->text() : QString());
}

// ---- Queries ------------------------------------------------------------------------

void frmBM2::StergereTool(const QString& NumeTool) {
    // The band name BM2 ties the tool to this window's bar.
    windowkit::StergereUneltaDinBanda(QStringLiteral("BM2"), NumeTool);
}

// Opens a new report numbered one past the existing ones, with the list of taken numbers cached
// for the duplicate check.
void frmBM2::GenerareBM() {
    // The numbers taken and the next one, in one reading of the table.
    bm::NumereBuletine n;
    try {
        auto db = baza();
        n = bm::NumereSiUrmatorul(*db);
    } catch (const dao::Error& e) {
        eroareBD(e);
        return;
    }
    // Copied before incarcare, which does not touch the cache, then stored with the counter below.
    const QList<qint64> numere = n.existente;
    incarcare(n.urmator);
    dtp1->setDate(Clock::today());
    foaie::textDeLaInceput(txtClient, NumeUnitate);
    // The stored-report number list and value list do not apply to a new report, so both are
    // hidden or removed.
    if (cb::Tool* t = activeBar().tool(QStringLiteral("1006"))) t->setVisible(false);
    StergereTool(QStringLiteral("Interogare12"));
    // Button 2 deletes a stored line, which a new report does not have.
    buton(2)->setEnabled(false);
    NumereExistente = numere;
    ContorNumere = n.contor;
    // incarcare already cleared the mode and set the number box editable; these lines repeat it
    // after the bar changes.
    TabelBM->setToolTip(QString());
    txtNrBM->setReadOnly(false);
    CheiRanduri.clear();
    Chei.clear();
    Show();
    Intrare(1, 0);
}

// Builds a fresh value list on the bar for DenCamp, listing the distinct values to pick from; it
// replaces any earlier one.
void frmBM2::InterogareBM(const QString& DenCamp) {
    if (cb::Tool* t = activeBar().tool(QStringLiteral("1006"))) t->setVisible(false);
    StergereTool(QStringLiteral("Interogare12"));
    cb::Tool* t = Bara::UneltaValoare(1007, QStringLiteral("Interogare12"), QStringLiteral("BM2"), QStringLiteral("BM"),
                                      DenCamp);
    // No tool could be made, so the values are not read.
    if (!t) return;
    try {
        auto db = baza();
        // A database error leaves the tool in place with no items.
        t->addItems(bm::ValoriCamp(*db, bm::Buletin(), DenCamp));
    } catch (const dao::Error& e) {
        eroareBD(e);
    }
    activeBar().recalcLayout();
}

// NrSQL, when given, narrows the search to one report number; an empty one allows several numbers
// in the list.
void frmBM2::InterogareBMDupa(const QString& DenCamp, const QString& ValCamp, const QString& NrSQL) {
    cb::Tool* lista = activeBar().tool(QStringLiteral("1006"));
    if (lista) lista->setVisible(false);
    bm::Cautare gasite;
    try {
        auto db = baza();
        gasite = bm::CautareDocumente(*db, bm::Buletin(), DenCamp, ValCamp, NrSQL);
    } catch (const dao::Error& e) {
        eroareBD(e);
        return;
    }
    // Nothing found: the bar is updated, the user told, and the window unloaded.
    if (!gasite.gasit) {
        Bara::NumarNegasit(DocumentInterogat::BM2, "1006", DenCamp, ValCamp, NrSQL);
        MsgBox(kNimic, vb::vbInformation);
        Form_Unload();
        return;
    }
    // The search the number list is filled by: a pick there runs it again.
    InterogareDocument(DocumentInterogat::BM2) = {DenCamp, ValCamp};
    // A first load also reads the next number; if that fails, the window stays unloaded.
    if (!loaded_) {
        if (!Form_Load()) return;
    } else {
        golireTabel();
    }
    // The number list is filled only for a search by field, not when the search came from a pick
    // in the list itself.
    if (lista && NrSQL.isEmpty()) {
        lista->setList(gasite.numere);
        if (gasite.listaVizibila) lista->setVisible(true);
    }
    CheiRanduri.clear();
    Chei.clear();
    // k counts lines placed; line k goes to grid row k.
    int k = 0;
    for (const bm::Rand& r : gasite.linii) {
        // Further lines are dropped, so at most 19 rows are filled.
        if (k >= 19) break;  // the grid holds 19 lines
        ++k;
        // Each found line carries the report's header too, so these boxes end up with the values
        // of the last line placed.
        txtNrBM->setText(QString::number(r.numar));
        if (r.data.isValid()) dtp1->setDate(r.data);
        txtObiect->setText(r["Obiect_masurat"]);
        txtFabricatie->setText(r["Fabricatie"]);
        txtTip->setText(r["Tip"]);
        txtSerie->setText(r["Serie"]);
        txtCaracteristici->setText(r["Caracteristici_obiect"]);
        txtSolicitant->setText(r["Solicitant"]);
        txtMetoda->setText(r["Metoda_masurare"]);
        txtEtaloane->setText(r["Etaloane_folosite"]);
        txtValabilitateE->setText(r["Valabilitate_etaloane"]);
        txtObservatii->setText(r["Observatii"]);
        // The key pair for row k, read later by cmdStergere_Click and cmdSalvare_Click.
        CheiRanduri << r["Caracteristici"];
        Chei << r.cheie;
        TabelBM->setTextMatrix(k, 0, r["Caracteristici"]);
        TabelBM->setTextMatrix(k, 1, r["Valori_masurate"]);
        txtRezultat->setText(r["Rezultat_verificare"]);
        txtValabilitateV->setText(r["Valabilitate_verificare"]);
        txtSef->setText(r["Sef_laborator"]);
        txtExecutant->setText(r["Executant"]);
    }
    // A stored report keeps its number.
    txtNrBM->setReadOnly(true);
    foaie::textDeLaInceput(txtClient, NumeUnitate);
    buton(2)->setEnabled(true);
    // The narrower stored-mode widths are set after the lines, since golireTabel or incarcare
    // cleared the headings.
    pregatireTabel(true);
    TabelBM->setToolTip(ModStocat);
    Show();
    // The editor goes to the first free line: three lines found gives row 4; nineteen stays on row
    // 19; none gives row 1.
    Intrare(k + 1 < 20 ? k + 1 : k, 0);
}

// ---- Printing ---------------------------------------------------------------------------

void frmBM2::cmdTiparire_Click() {
    bm::DateBuletin d;
    d.numar = txtNrBM->text();
    // The printout gets the date as text in the short date format.
    d.data = Basic::shortDate(dtp1->date());
    d.obiect = txtObiect->text();
    d.fabricatie = txtFabricatie->text();
    d.tip = txtTip->text();
    d.serie = txtSerie->text();
    d.caracteristici = txtCaracteristici->text();
    d.solicitant = txtSolicitant->text();
    d.metoda = txtMetoda->text();
    d.etaloane = txtEtaloane->text();
    d.valabilitateE = txtValabilitateE->text();
    d.observatii = txtObservatii->text();
    d.sef = txtSef->text();
    d.executant = txtExecutant->text();
    // Row 0 is included, so the heading row reaches the printout as the table's first row,
    // followed by all 19 line rows, empty ones too.
    for (int r = 0; r < TabelBM->Rows(); ++r) d.tabel << QStringList{TabelBM->TextMatrix(r, 0), TabelBM->TextMatrix(r, 1)};
    // The verification result and validity fields are not part of the print data.
    bm::TiparireBuletin(d);
}
