/*
 * The calibration certificate window: one instance, kept in g_current and shown as a child of an
 * MDI area, with a toolbar over a scrolling white sheet of yellow input boxes, combo boxes and
 * fixed texts. Form_Load fills the combo boxes from database tables, limits the boxes to their
 * columns' sizes and pre-fills from the instrument register pane. GenerareCE then opens it for a
 * new certificate, and InterogareCEDupa for one found by a search. The toolbar runs save, delete,
 * print and close; save inserts or updates depending on inregistrareNoua() and idCE_. Print copies
 * the sheet into ce::DateCertificat, paginates it with tiparire_ and draws the range chosen in the
 * print dialog.
 */
#include "certificates/frmce.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QScrollArea>
#include <QStyle>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

#include <optional>

#include "platform/dao/dao.h"
#include "platform/printer/printer.h"
#include "platform/runtime/basic.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/msgbox.h"
#include "register/registerlink.h"
#include "register/registerquery.h"
#include "shell/bars.h"
#include "shell/globals.h"
#include "shell/querytools.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printprotocol.h"
#include "shell/printing/printstate.h"
#include "shell/childwindow.h"
#include "shell/documentsheet.h"
#include "shell/windowkit.h"

namespace {

// The open window, if any: set by the constructor and cleared only by the destructor of that same
// window; current() and instance() read it.
frmCE* g_current = nullptr;

// Title of the message boxes for failed checks and for a certificate that no longer exists.
const QString kEroareOperare = QStringLiteral("Eroare operare...");

using windowkit::caleBD;

// The hourglass while a save writes.
using windowkit::CursorAsteptare;

// Labels and fixed texts use Tahoma; the editable boxes use fontCourier below.
QFont fontTahoma(double size, bool bold = false) {
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(size);
    f.setBold(bold);
    return f;
}

// Monospace hint so a substitute font still keeps equal character widths.
QFont fontCourier(double size, bool bold = false) {
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSizeF(size);
    f.setBold(bold);
    return f;
}

// Light yellow background that marks the boxes and combo boxes the user fills in.
const QColor kGalbenDeschis(255, 255, 192);

// The value of field i of Query2 in the current-instrument pane.
QString campAparat(int i) { return registerLink().pane(i % 10, 2 * (i / 10) + 1); }

// May give null when the active bar has no tool under that key; every caller checks before use.
cb::Tool* unealta(const char* key) { return activeBar().tool(QString::fromLatin1(key)); }

}  // namespace

// ---- CasetaText -----------------------------------------------------------------

CasetaText::CasetaText(int randuri, bool oLinie, QWidget* parent) : QPlainTextEdit(parent), oLinie_(oLinie) {
    // Tab moves to the next box instead of inserting a tab character, so the sheet can be walked
    // with the keyboard.
    setTabChangesFocus(true);
    // One-line boxes never wrap; the others wrap at the widget's width and scroll vertically when
    // needed.
    setLineWrapMode(oLinie ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(randuri > 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const QFontMetrics fm(font());
    // Height for exactly `randuri` lines: with a line spacing of 14 and a document margin of 4,
    // two rows give 28 + 8 + 4 = 40 pixels.
    setFixedHeight(fm.lineSpacing() * randuri + 2 * static_cast<int>(document()->documentMargin()) + 4);
}

// Unlike the constructor it also counts the frame on both sides; callers run it again after
// changing the font or frame, since the height depends on both.
void CasetaText::setRanduri(int randuri) {
    setVerticalScrollBarPolicy(randuri > 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setFixedHeight(QFontMetrics(font()).lineSpacing() * randuri + 2 * static_cast<int>(document()->documentMargin()) +
                   2 * frameWidth() + 4);
}

// Line ends come back as CR LF, the form the stored text uses and the one loc() counts against the
// limit.
QString CasetaText::text() const {
    QString t = toPlainText();
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

// Takes CR LF text (as stored) and shows it with plain LF line ends.
void CasetaText::setText(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(t);
}

// Room left under the limit: -1 when there is no limit (max_ <= 0), otherwise max_ less the CR LF
// length, not counting the selection that typing would replace. Example: limit 10, text "ab", new
// line, "cd" gives "ab\r\ncd", 6 characters, so 4 remain.
int CasetaText::loc() const {
    if (max_ <= 0) return -1;
    const int folosite = static_cast<int>(text().size()) - static_cast<int>(textCursor().selectedText().size());
    return std::max(0, max_ - folosite);
}

// Enter in a one-line box is ignored, so the event goes on to the parent instead of adding a line.
void CasetaText::keyPressEvent(QKeyEvent* e) {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && oLinie_) {
        e->ignore();
        return;
    }
    // Enter costs two characters (CR LF); a printable key costs the length of its text; other keys
    // are never checked against the limit.
    const QString t = enter ? QStringLiteral("\r\n") : e->text();
    const bool scrie = enter || (!t.isEmpty() && t.at(0).isPrint());
    if (scrie && !isReadOnly()) {
        const int l = loc();
        // A key that needs more room than is left is swallowed: with 1 character left, Enter (2)
        // is refused but a letter is accepted.
        if (l >= 0 && l < t.size()) {
            e->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

// Pasting ignores non-text data, folds line ends to blanks in one-line boxes and cuts the text to
// the room left.
void CasetaText::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText()) return;
    QString t = source->text();
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (oLinie_) t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    int l = loc();
    if (l >= 0) {
        // A line end takes two characters in the stored text.
        QString taiat;
        // Example with 3 characters of room and "a", LF, "b": "a" leaves 2, LF leaves 0, "b" no
        // longer fits, so "a" and the LF are inserted.
        for (QChar c : t) {
            const int cost = c == u'\n' ? 2 : 1;
            if (l < cost) break;
            l -= cost;
            taiat += c;
        }
        t = taiat;
    }
    insertPlainText(t);
}

// ---- frmCE ----------------------------------------------------------------------

void alegereElement(QComboBox* combo, const QString& text) {
    // Case-sensitive exact match first; a non-empty text that only differs in case falls back to
    // the case-insensitive match.
    int i = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0 && !text.isEmpty()) i = combo->findText(text, Qt::MatchFixedString);
    // No match leaves index -1, so the combo box shows no selection rather than a wrong one.
    combo->setCurrentIndex(i);
}

frmCE* frmCE::current() { return g_current; }

frmCE& frmCE::instance() {
    // The constructor stores the new window in g_current, which is what is returned.
    if (!g_current) new frmCE();  // lives as long as the program
    return *g_current;
}

// A reference to one static pointer: the program sets the MDI area once, and Afisare reads it each
// time the window is shown.
QMdiArea*& frmCE::zona() {
    static QMdiArea* area = nullptr;
    return area;
}

frmCE::frmCE(QWidget* parent) : QWidget(parent) {
    // Set before construire, so the window is current while its widgets are built.
    g_current = this;
    setObjectName(QStringLiteral("frmCE"));
    setWindowTitle(QStringLiteral("Certificat de etalonare"));
    construire();
}

frmCE::~frmCE() {
    if (g_current == this) g_current = nullptr;
}

void frmCE::construire() {
    // The sheet is white; only the toolbar below keeps the application's palette.
    setAutoFillBackground(true);
    QPalette alb = palette();
    alb.setColor(QPalette::Window, Qt::white);
    setPalette(alb);

    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);  // a low bar leaves the sheet more room
    Toolbar1->setAutoFillBackground(true);
    Toolbar1->setPalette(QApplication::palette());
    // The keys Toolbar1_ButtonClick tests are the second strings of these entries; the returned
    // actions are kept in butoane_ for buton().
    butoane_ << windowkit::adaugareButoane(
        Toolbar1, this,
        {
            {"Salvare", "Salvare", "Salveaza certificatul de etalonare", QStyle::SP_DialogSaveButton},
            {"Stergere", "Stergere inregistrare", "Stergere inregistrare", QStyle::SP_TrashIcon},
            {"Tiparire", "Tiparire", "Tipareste certificatul de etalonare", QStyle::SP_FileDialogDetailedView},
            {"Iesire", "Inchidere fereastra", "Inchide fereastra", QStyle::SP_DialogCloseButton},
        },
        [this](const QString& key) { Toolbar1_ButtonClick(key); });

    // Editable box: red Courier on light yellow, no frame; setRanduri runs after the font is set
    // because the height depends on it.
    auto caseta = [](const char* name, int randuri, bool oLinie, const QString& text) {
        auto* c = new CasetaText(randuri, oLinie);
        c->setObjectName(QString::fromLatin1(name));
        c->setFont(fontCourier(8.25));
        c->setFrameShape(QFrame::NoFrame);
        QPalette p = c->palette();
        p.setColor(QPalette::Base, kGalbenDeschis);
        p.setColor(QPalette::Text, Qt::red);
        c->setPalette(p);
        c->setRanduri(randuri);
        c->setText(text);
        return c;
    };
    // Not editable, so the chosen value is always one of the rows read by UmplereCombo, or empty
    // when none is picked.
    auto combo = [](const char* name) {
        auto* c = new QComboBox;
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(false);
        c->setFont(fontCourier(8.25));
        QPalette p = c->palette();
        p.setColor(QPalette::Base, kGalbenDeschis);
        p.setColor(QPalette::Button, kGalbenDeschis);
        p.setColor(QPalette::Text, Qt::red);
        p.setColor(QPalette::ButtonText, Qt::red);
        c->setPalette(p);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(30);
        return c;
    };
    // Locked white boxes for fixed texts; one-row ones do not wrap.
    auto fix = [](const char* name, int randuri, const QFont& f, const QColor& culoare) {
        auto* c = new CasetaText(randuri, randuri == 1);
        c->setObjectName(QString::fromLatin1(name));
        c->setFont(f);
        c->setLocked(true);
        c->setFrameShape(QFrame::NoFrame);
        QPalette p = c->palette();
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, culoare);
        c->setPalette(p);
        c->setRanduri(randuri);
        return c;
    };

    txtNrCE = caseta("txtNrCE", 1, true, ce::Introduceti);
    // The number gets a larger bold font, so its height is fitted again.
    txtNrCE->setFont(fontCourier(9.75, true));
    txtNrCE->setRanduri(1);
    dtp1 = new QDateEdit;
    dtp1->setObjectName(QStringLiteral("dtp1"));
    dtp1->setCalendarPopup(true);
    dtp1->setFont(fontCourier(8.25));
    txtObiect = caseta("txtObiect", 1, false, ce::Introduceti);
    cboProducator = combo("cboProducator");
    txtSerie = caseta("txtSerie", 1, false, ce::Introduceti);
    cboBeneficiar = combo("cboBeneficiar");
    txtComanda = caseta("txtComanda", 1, false, ce::Introduceti);
    // Disabled: its value is the page count written by TiparireCE.
    txtPagini = caseta("txtPagini", 1, true, QStringLiteral("1"));
    txtPagini->setEnabled(false);
    cboMetoda = combo("cboMetoda");
    cboNorma = combo("cboNorma");
    txtConditii = caseta("txtConditii", 2, false, ce::Introduceti);
    txtEtaloane = caseta("txtEtaloane", 2, false, ce::Introduceti);
    txtRezultate = caseta("txtRezultate", 8, false, ce::Introduceti);
    txtIncertitudine = caseta("txtIncertitudine", 1, false, ce::Introduceti);
    cboVerificator = combo("cboVerificator");
    txtResponsabil = caseta("txtResponsabil", 1, true, ce::Introduceti);
    cboRezultatV = combo("cboRezultatV");
    txtClient = fix("txtClient", 1, fontTahoma(8.25), Qt::blue);
    txtClient->setText(QStringLiteral("Client"));
    txtNota = fix("txtNota", 3, fontTahoma(8.25), Qt::black);
    // On screen the fixed texts end with a line end; TiparireCE resets them without it before
    // reading them for print.
    txtNota->setText(ce::TextNota + QStringLiteral("\r\n"));
    txtInformatii = fix("txtInformatii", 3, fontTahoma(8.25), Qt::black);
    txtInformatii->setText(ce::TextInformatii + QStringLiteral("\r\n"));

    // The array index is the label number used below: 3 is the title, 6 and 7 the number and date,
    // the others head the rows and signatures.
    const char* const etichete[20] = {"Informatii suplimentare:",
                                      "Metrolog verificator:",
                                      "Responsabil tehnic:",
                                      "CERTIFICAT DE ETALONARE",
                                      "Rezultat verificare:",
                                      "Producator:",
                                      "Nr.",
                                      "Data",
                                      "Serie/numar:",
                                      "Beneficiar:",
                                      "Comanda:",
                                      "Obiect:",
                                      "Numar de pagini:",
                                      "Metoda de etalonare:",
                                      "Conform cu:",
                                      "Conditii de referinta:",
                                      "Etaloane utilizate:",
                                      "Rezultatele etalonarii:",
                                      "Incertitudinea de masurare:",
                                      "Nota:"};
    for (int i = 0; i < 20; ++i) {
        auto* l = new QLabel(QString::fromLatin1(etichete[i]));
        // Named lblCamp0 to lblCamp19 after their index.
        l->setObjectName(QStringLiteral("lblCamp%1").arg(i));
        l->setFont(fontTahoma(8.25));
        lblCamp[static_cast<std::size_t>(i)] = l;
    }
    lblCamp[3]->setFont(fontTahoma(12, true));
    lblCamp[3]->setAlignment(Qt::AlignCenter);
    lblCamp[6]->setFont(fontTahoma(9.75, true));
    lblCamp[7]->setFont(fontTahoma(9.75, true));
    lblCamp[19]->setFont(fontTahoma(8.25, true));
    lblCamp[0]->setFont(fontTahoma(8.25, true));

    // Boxes as wide as the longest texts of their columns; a long text that
    // has no size of its own scrolls in a box of two rows at least; the
    // results take the height the window has to spare.
    foaie::latimeCaseta(txtClient, 60);
    foaie::latimeCaseta(txtNrCE, 50);
    for (QWidget* c : std::initializer_list<QWidget*>{txtSerie, txtComanda, txtResponsabil, cboVerificator, cboRezultatV})
        foaie::latimeCaseta(c, 50);
    for (QWidget* c : std::initializer_list<QWidget*>{txtObiect, cboProducator, cboBeneficiar, cboMetoda, cboNorma})
        foaie::latimeCaseta(c, 100);
    // setFixedHeight sets both minimum and maximum, so lifting the maximum lets the results grow
    // while keeping at least three rows.
    txtIncertitudine->setRanduri(2);
    txtRezultate->setRanduri(3);
    txtRezultate->setMaximumHeight(QWIDGETSIZE_MAX);
    txtRezultate->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // The certificate, top to bottom.
    auto* foaie = new QWidget;
    foaie->setAutoFillBackground(true);
    foaie->setPalette(alb);
    auto* v = new QVBoxLayout(foaie);
    // Margins of the sheet inside the scroll area.
    v->setContentsMargins(16, 6, 16, 6);
    v->setSpacing(3);
    v->addWidget(txtClient, 0, Qt::AlignLeft);
    v->addWidget(lblCamp[3]);
    // Stretches on both sides centre the number and date on the row.
    auto* nr = new QHBoxLayout;
    nr->setSpacing(6);
    nr->addStretch(1);
    nr->addWidget(lblCamp[6]);
    nr->addWidget(txtNrCE);
    nr->addSpacing(24);
    nr->addWidget(lblCamp[7]);
    nr->addWidget(dtp1);
    nr->addStretch(1);
    v->addLayout(nr);
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(2);
    // Column 1 holds the controls and takes all spare width.
    g->setColumnStretch(1, 1);
    // Pairs of label index and control, in the row order of the sheet.
    const std::pair<int, QWidget*> randuri[] = {
        {11, txtObiect},   {5, cboProducator},  {8, txtSerie},     {9, cboBeneficiar}, {10, txtComanda},
        {12, txtPagini},   {13, cboMetoda},     {14, cboNorma},    {15, txtConditii},  {16, txtEtaloane},
        {17, txtRezultate}, {18, txtIncertitudine}, {19, txtNota}, {0, txtInformatii},
    };
    int r = 0;
    for (const auto& [eticheta, control] : randuri) {
        // Labels sit at the top of their row so a tall box keeps its label beside its first line.
        g->addWidget(lblCamp[static_cast<std::size_t>(eticheta)], r, 0, Qt::AlignTop);
        g->addWidget(control, r, 1);
        // Only the results row stretches, so spare height goes there alone.
        if (control == txtRezultate) g->setRowStretch(r, 1);
        ++r;
    }
    v->addLayout(g, 1);
    // The verifier at the left; the technical manager at the right, the
    // result under him.
    auto* semnaturi = new QGridLayout;
    semnaturi->setHorizontalSpacing(6);
    semnaturi->setVerticalSpacing(1);
    semnaturi->addWidget(lblCamp[1], 0, 0);
    semnaturi->addWidget(cboVerificator, 1, 0);
    // The empty stretching column 1 pushes the manager's group to the right edge.
    semnaturi->setColumnStretch(1, 1);
    semnaturi->addWidget(lblCamp[2], 0, 2, 1, 2);
    semnaturi->addWidget(txtResponsabil, 1, 2, 1, 2);
    semnaturi->addWidget(lblCamp[4], 2, 2);
    semnaturi->addWidget(cboRezultatV, 2, 3);
    v->addLayout(semnaturi);

    // Toolbar on top, the sheet below in a scroll area that takes all remaining height.
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(Toolbar1);
    lay->addWidget(foaie::derulare(foaie, this), 1);
}

// Linear search of the toolbar actions by object name; null when none matches, which every caller
// checks.
QAction* frmCE::buton(const QString& key) const {
    for (QAction* a : butoane_)
        if (a->objectName() == key) return a;
    return nullptr;
}

// The record mode is kept as the title label's tool tip: empty for a new certificate (GenerareCE),
// a blank once one is loaded or saved.
QString frmCE::modInregistrare() const { return lblCamp[3]->toolTip(); }

void frmCE::setModInregistrare(const QString& mod) {
    // An empty tool tip is no tool tip; the mode is read back from the property too.
    lblCamp[3]->setToolTip(mod);
}

// Snapshot of the sheet: box texts with CR LF line ends, combo box texts (empty when nothing is
// picked), and PozLista as set by precompletare, not by a box.
ce::Certificat frmCE::valori() const {
    ce::Certificat c;
    c.Numar = txtNrCE->text();
    c.Data = dtp1->date();
    c.Obiect = txtObiect->text();
    c.PozLista = PozLista;
    c.Producator = cboProducator->currentText();
    c.Serie = txtSerie->text();
    c.Beneficiar = cboBeneficiar->currentText();
    c.Comanda = txtComanda->text();
    c.Pagini = txtPagini->text();
    c.Metoda = cboMetoda->currentText();
    c.Norma = cboNorma->currentText();
    c.Conditii = txtConditii->text();
    c.Etaloane = txtEtaloane->text();
    c.Rezultate = txtRezultate->text();
    c.Incertitudine = txtIncertitudine->text();
    c.Verificator = cboVerificator->currentText();
    c.Responsabil = txtResponsabil->text();
    c.RezultatVerificare = cboRezultatV->currentText();
    return c;
}

// ---- Loading ----------------------------------------------------------------------

bool frmCE::Form_Load() {
    // Set first so the Form_Unload on a database error below does restore the bars.
    loaded_ = true;
    // -1 means the sheet holds no stored certificate.
    idCE_ = -1;
    Module2::AscundeBare();
    // The boxes as designed; the pre-fill below replaces some of them.
    for (CasetaText* c : {txtNrCE, txtObiect, txtSerie, txtComanda, txtConditii, txtEtaloane, txtRezultate,
                          txtIncertitudine, txtResponsabil})
        c->setText(ce::Introduceti);
    txtPagini->setText(QStringLiteral("1"));
    txtClient->setText(QStringLiteral("Client"));
    dtp1->setDate(Clock::today());

    // Each box with the column whose declared size becomes its character limit.
    const std::pair<CasetaText*, const char*> limite[] = {
        {txtNrCE, "Numar"},         {txtObiect, "Obiect"},       {txtSerie, "Serie"},
        {txtComanda, "Comanda"},    {txtConditii, "Conditii"},   {txtEtaloane, "Etaloane"},
        {txtRezultate, "Rezultate"}, {txtIncertitudine, "Incertitudine"}, {txtResponsabil, "Responsabil"},
    };
    // Emptied first so nothing from an earlier load remains if reading stops halfway.
    for (QComboBox* c : {cboProducator, cboBeneficiar, cboMetoda, cboNorma, cboVerificator, cboRezultatV}) c->clear();
    // One database for the whole load: a database that cannot be read is reported once.
    try {
        auto db = dao::Database::open(caleBD());
        UmplereCombo(*db, cboProducator, QStringLiteral("TFirme constructoare"), QStringLiteral("Denumire"));
        UmplereCombo(*db, cboBeneficiar, QStringLiteral("TUtilizatori"), QStringLiteral("Denumire"));
        UmplereCombo(*db, cboMetoda, QStringLiteral("TMetoda verificare"), QStringLiteral("Denumire"));
        UmplereCombo(*db, cboNorma, QStringLiteral("TNorma verificare"), QStringLiteral("Denumire"));
        UmplereCombo(*db, cboVerificator, QStringLiteral("TVerificatori"), QStringLiteral("Denumire"));
        UmplereCombo(*db, cboRezultatV, QStringLiteral("TRezultate"), QStringLiteral("Denumire"));
        // The columns' declared sizes only: no certificate is read.
        auto rs = db->openRecordset(QStringLiteral("SELECT * FROM TBCE WHERE 0 = 1"));
        // Each box's limit is its column's declared size.
        for (const auto& [caseta, coloana] : limite) caseta->setMaxLength(rs->field(QString::fromLatin1(coloana)).size());
    } catch (const dao::Error& e) {
        // Its box is all: the window does not open on empty lists.
        windowkit::eroareBazaDate(e);
        // Undoes the hidden bars; the caller gets false and does not show the window.
        Form_Unload();
        return false;
    }
    // Pre-fill runs only after the lists are filled, since it picks items in them.
    precompletare();
    return true;
}

void frmCE::precompletare() {
    // Cleared first, so a certificate started outside the instrument register carries no list
    // position.
    PozLista.clear();
    // The pane holds an instrument's fields only while the instrument register is shown.
    if (!registru::esteRegistrulAparate(TabelCurent)) return;
    // Field i is read at pane(i % 10, 2 * (i / 10) + 1): field 14 is pane(4, 3), field 25 is
    // pane(5, 5).
    txtNrCE->setText(campAparat(14));
    // The date changes only when the field parses; otherwise today's date stays.
    if (const auto d = Basic::readDate(campAparat(11))) dtp1->setDate(*d);
    txtObiect->setText(campAparat(1) + QLatin1Char(' ') + campAparat(5));
    txtSerie->setText(campAparat(2));
    PozLista = campAparat(4);
    // A value that is not in a combo box's list leaves it with no selection.
    alegereElement(cboProducator, campAparat(25));
    alegereElement(cboBeneficiar, campAparat(9));
    alegereElement(cboMetoda, campAparat(16));
    alegereElement(cboNorma, campAparat(17));
    txtEtaloane->setText(campAparat(21));
    alegereElement(cboVerificator, campAparat(22));
    alegereElement(cboRezultatV, campAparat(13));
}

// Reads the whole table in the order the recordset gives, one item per row; duplicates are kept,
// and index -1 leaves nothing picked.
void frmCE::UmplereCombo(dao::Database& db, QComboBox* combo, const QString& tabel, const QString& coloana) {
    combo->clear();
    auto rs = db.openRecordset(tabel);
    QStringList valori;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) valori << rs->field(coloana).text();
    combo->addItems(valori);
    combo->setCurrentIndex(-1);
}

void frmCE::Form_Unload() {
    // Guarded by loaded_, so the bars are shown once even when closeEvent and Iesire both call it.
    if (!loaded_) return;
    loaded_ = false;
    Module2::AfiseazaBare();
}

void frmCE::Afisare() {
    QMdiArea* area = zona();
    // Shows the window in the area held by zona(), with the size 1000 by 760.
    AfisareFereastraCopil(this, area, subWindow_, QSize(1000, 760));
}

void frmCE::closeEvent(QCloseEvent* event) {
    // Any way of closing restores the bars.
    Form_Unload();
    QWidget::closeEvent(event);
}

void frmCE::Iesire() {
    // Closes the MDI sub-window when there is one, else the widget itself; the Form_Unload after
    // it does nothing when closing already ran it.
    if (subWindow_) subWindow_->close();
    else close();
    Form_Unload();
}

// ---- Public operations ---------------------------------------------------------

void frmCE::StergereTool(const QString& nume) {
    // Removes the tool `nume` from the "CE" band.
    windowkit::StergereUneltaDinBanda(QStringLiteral("CE"), nume);
}

void frmCE::GenerareCE() {
    // A window already loaded keeps its current box contents; a load that fails stops here before
    // anything is shown.
    if (!loaded_ && !Form_Load()) return;
    txtClient->setText(NumeUnitate);
    // Hides the number list of the last search and removes its query tool, since a new certificate
    // belongs to no search.
    if (cb::Tool* t = unealta("1032")) t->setVisible(false);
    StergereTool(QStringLiteral("Interogare1"));
    if (QAction* a = buton(QStringLiteral("Stergere inregistrare"))) a->setEnabled(false);
    // The number can be typed only for a new certificate; a loaded one keeps it locked.
    txtNrCE->setLocked(false);
    setModInregistrare(QString());
    // Together with the empty mode, this makes the next save an insert.
    idCE_ = -1;
    Afisare();
}

void frmCE::InterogareCE(const QString& DenCamp) {
    if (cb::Tool* t = unealta("1032")) t->setVisible(false);
    StergereTool(QStringLiteral("Interogare1"));
    // A query tool for the field DenCamp; nothing more happens when it cannot be created.
    cb::Tool* t = Bara::UneltaValoare(1033, QStringLiteral("Interogare1"), QStringLiteral("CE"), QStringLiteral("CE"),
                                      DenCamp);
    if (!t) return;
    try {
        auto db = dao::Database::open(caleBD());
        // A database error leaves the tool without values; the bar is still laid out again below.
        t->addItems(ce::ValoriCamp(*db, DenCamp));
    } catch (const dao::Error& e) {
        windowkit::eroareBazaDate(e);
    }
    activeBar().recalcLayout();
}

void frmCE::InterogareCEDupa(const QString& DenCamp, const QString& ValCamp, const QString& NrSQL) {
    // The search runs before the window is touched, so a database error returns with the window as
    // it was.
    ce::Cautare r;
    try {
        auto db = dao::Database::open(caleBD());
        r = ce::CautareCertificate(*db, DenCamp, ValCamp, NrSQL);
    } catch (const dao::Error& e) {
        windowkit::eroareBazaDate(e);
        return;
    }
    if (!r.gasit) {
        // With no match the search is reported to the bar, the user is told, and an open window is
        // closed.
        Bara::NumarNegasit(DocumentInterogat::CE, "1032", DenCamp, ValCamp, NrSQL);
        MsgBox(QStringLiteral("Nu exista inregistrari care sa satisfaca aceasta conditie!"), vb::vbInformation);
        if (loaded_) Iesire();
        return;
    }
    // The search the number list is filled by: a pick there runs it again.
    InterogareDocument(DocumentInterogat::CE) = {DenCamp, ValCamp};
    // Only a new search (NrSQL empty) fills the number list; it is shown only with two or more
    // numbers to pick from.
    if (NrSQL.isEmpty()) {
        if (cb::Tool* t = unealta("1032")) {
            t->setList(r.numere);
            t->setVisible(r.numere.size() >= 2);
        }
    }
    // Loaded only after a match, so a failed search never opens the window.
    if (!loaded_ && !Form_Load()) return;
    afisareCertificat(r.afisat.c);
    idCE_ = r.afisat.id;
    // A found certificate keeps its number; the id decides which record a save updates.
    txtNrCE->setLocked(true);
    txtClient->setText(NumeUnitate);
    if (QAction* a = buton(QStringLiteral("Stergere inregistrare"))) a->setEnabled(true);
    setModInregistrare(QStringLiteral(" "));
    Afisare();
}

void frmCE::afisareCertificat(const ce::Certificat& c) {
    txtNrCE->setText(c.Numar);
    // An invalid stored date leaves the date box as it was.
    if (c.Data.isValid()) dtp1->setDate(c.Data);
    txtObiect->setText(c.Obiect);
    alegereElement(cboProducator, c.Producator);
    txtSerie->setText(c.Serie);
    alegereElement(cboBeneficiar, c.Beneficiar);
    txtComanda->setText(c.Comanda);
    txtPagini->setText(c.Pagini);
    alegereElement(cboMetoda, c.Metoda);
    alegereElement(cboNorma, c.Norma);
    txtConditii->setText(c.Conditii);
    txtEtaloane->setText(c.Etaloane);
    txtRezultate->setText(c.Rezultate);
    txtIncertitudine->setText(c.Incertitudine);
    alegereElement(cboVerificator, c.Verificator);
    txtResponsabil->setText(c.Responsabil);
    alegereElement(cboRezultatV, c.RezultatVerificare);
}

// ---- Toolbar -------------------------------------------------------------------------

void frmCE::Toolbar1_ButtonClick(const QString& key) {
    // Other keys do nothing.
    if (key == QLatin1String("Salvare")) SalvareCE();
    else if (key == QLatin1String("Stergere inregistrare")) StergereCE();
    else if (key == QLatin1String("Tiparire")) TiparireCE();
    else if (key == QLatin1String("Inchidere fereastra")) Iesire();
}

// Puts the cursor in the box a failed check points at; cases with no box of their own set no
// focus.
void frmCE::focus(ce::Caseta caseta) {
    CasetaText* c = nullptr;
    switch (caseta) {
    case ce::Caseta::Numar: c = txtNrCE; break;
    case ce::Caseta::Obiect: c = txtObiect; break;
    case ce::Caseta::Serie: c = txtSerie; break;
    case ce::Caseta::Comanda: c = txtComanda; break;
    case ce::Caseta::Conditii: c = txtConditii; break;
    case ce::Caseta::Etaloane: c = txtEtaloane; break;
    case ce::Caseta::Rezultate: c = txtRezultate; break;
    case ce::Caseta::Incertitudine: c = txtIncertitudine; break;
    case ce::Caseta::Responsabil: c = txtResponsabil; break;
    default: break;  // the pages box is disabled and takes no focus
    }
    if (c) c->setFocus();
}

void frmCE::SalvareCE() {
    const ce::Certificat c = valori();
    const ce::Verificare v = ce::VerificareCertificat(c);
    // A failed check shows its message and moves focus to the box at fault, before any question is
    // asked.
    if (!v.reusita()) {
        MsgBox(v.mesaj, vb::vbCritical, kEroareOperare);
        focus(v.caseta);
        return;
    }
    if (MsgBox(QStringLiteral("Sunteti sigur ca doriti salvarea acestui certificat?"), vb::vbQuestion + vb::vbYesNo,
               QStringLiteral("Salvare CE")) != vb::vbYes)
        return;
    ce::Salvare rezultat = ce::Salvare::Salvat;
    qint64 id = idCE_;
    std::optional<dao::Error> eroare;
    {
        CursorAsteptare asteptare;
        try {
            auto db = dao::Database::open(caleBD());
            // An insert writes the new record's id into `id`; an update keeps idCE_.
            rezultat = inregistrareNoua() ? ce::Inserare(*db, c, &id) : ce::Actualizare(*db, idCE_, c);
        } catch (const dao::Error& e) {
            eroare = e;
        }
    }
    if (eroare) {
        windowkit::eroareBazaDate(QStringLiteral("Certificatul nu a fost salvat:"), *eroare);
        return;
    }
    switch (rezultat) {
    case ce::Salvare::NumarExistent:
        MsgBox(QStringLiteral("Acest numar/an Certificat Etalonare exista deja!"), vb::vbCritical,
               QStringLiteral("Atentie..."));
        // A duplicate number or a vanished record returns without changing the id or the mode.
        return;
    case ce::Salvare::Disparut:
        MsgBox(QStringLiteral("Certificatul nu mai exista in baza de date; nu s-a salvat nimic!"), vb::vbCritical,
               kEroareOperare);
        return;
    case ce::Salvare::Salvat:
        break;
    }
    MsgBox(QStringLiteral("Certificatul de etalonare a fost salvat!"), vb::vbInformation,
           QStringLiteral("Salvare Certificat Etalonare"));
    // After a save the sheet counts as stored, so the next save updates this record and delete is
    // offered.
    idCE_ = id;
    setModInregistrare(QStringLiteral(" "));
    if (QAction* a = buton(QStringLiteral("Stergere inregistrare"))) a->setEnabled(true);
}

void frmCE::StergereCE() {
    const QString numar = txtNrCE->text();
    // With no number there is nothing to look up.
    if (numar.isEmpty()) return;
    const QString serie = txtSerie->text();
    try {
        auto db = dao::Database::open(caleBD());
        const qint64 id = ce::CautareStergere(*db, numar, serie, idCE_);
        // No question is asked when no record matches (negative id).
        if (id >= 0 && MsgBox(QStringLiteral("Doriti stergerea certificatului pentru aparatul cu seria '") + serie +
                                  QStringLiteral("'?"),
                              vb::vbQuestion + vb::vbYesNo, QStringLiteral("Stergere certificat")) == vb::vbYes) {
            ce::Stergere(*db, id);
            MsgBox(QStringLiteral("Inregistrarea a fost stearsa!"), vb::vbInformation,
                   QStringLiteral("Stergere certificat"));
        }
    } catch (const dao::Error& e) {
        windowkit::eroareBazaDate(QStringLiteral("Certificatul nu a fost sters:"), e);
    }
    // Whether or not anything was deleted, and even after an error, both search tools are hidden
    // and the window closes.
    if (cb::Tool* t = unealta("1032")) t->setVisible(false);
    if (cb::Tool* t = unealta("1033")) t->setVisible(false);
    Iesire();
}

void frmCE::TiparireCE() {
    AntetTiparire[0].clear();
    AsezarePagina = 0;
    frmPrinter::Show();
    // An empty printer name means the printer dialog was cancelled.
    if (NumeImprimanta.isEmpty()) return;
    if (!Module4::SelectareImprimanta()) return;
    AsezarePagina = 0;
    PrinterObject& p = Printer();
    const Module4::ImprimantaRestaurata restaurare;
    p.setFontName(QStringLiteral("Courier New"));
    p.setOrientation(vb::vbPRORPortrait);
    SetPrintPos(0, 0, p);

    // Sections 1 to 14 in print order; the fixed note and information are reset first, so they are
    // read without the trailing line end they have on screen.
    ce::DateCertificat d;
    d.surse[1] = txtObiect->text();
    d.surse[2] = cboProducator->currentText();
    d.surse[3] = txtSerie->text();
    d.surse[4] = cboBeneficiar->currentText();
    d.surse[5] = txtComanda->text();
    d.surse[6] = txtPagini->text();
    d.surse[7] = cboMetoda->currentText();
    d.surse[8] = cboNorma->currentText();
    d.surse[9] = txtConditii->text();
    d.surse[10] = txtEtaloane->text();
    d.surse[11] = txtRezultate->text();
    d.surse[12] = txtIncertitudine->text();
    txtNota->setText(ce::TextNota);
    d.surse[13] = txtNota->text();
    txtInformatii->setText(ce::TextInformatii);
    d.surse[14] = txtInformatii->text();
    d.numar = txtNrCE->text();
    d.data = dtp1->date();
    d.verificator = cboVerificator->currentText();
    d.responsabil = txtResponsabil->text();
    d.cod = CoduriDocumente[1];

    // The page count goes into the pages box, so section 6 and a later save both carry it; the
    // print range starts as all pages.
    NumarPagini = tiparire_.Pregatire(d);
    txtPagini->setText(QString::number(NumarPagini));
    PaginiTiparire = {1, NumarPagini};
    TiparireConfirmata = 0;
    frmPrint::Show();
    // The print dialog sets TiparireConfirmata and may narrow PaginiTiparire; the document is
    // drawn and ended only when it was confirmed.
    if (TiparireConfirmata != 0) {
        tiparire_.Tiparire(PaginiTiparire[0], PaginiTiparire[1]);
        p.endDoc();
    }
}
