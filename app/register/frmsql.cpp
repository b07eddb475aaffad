/*
 * Builds a fixed-size dialog whose tab bar switches between three stacked pages: the fields to
 * show (a source list, a chosen list and a preview grid), 32 condition rows, and a checkable
 * ordering list. Each condition row has a check box and two operator/value parts joined by a
 * "Sau"/"Si" box, with date pickers laid over the value lists of date rows. Part two of each row
 * uses index r+100 in the public accessors and slot r+32 in the arrays. Value lists are filled on
 * first need through Combo1, one source table at a time. Cauta turns the controls into a
 * selectie::Selectie, builds the SQL and hands it to the register. The save and load buttons write
 * and read the same choices as a fixed-size encoded record.
 */
#include "register/frmsql.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QStringListModel>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/filewriter.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/msgbox.h"
#include "register/frmtabele.h"
#include "register/registerlink.h"
#include "register/savedselection.h"
#include "shell/dbservices.h"
#include "shell/globals.h"
#include "shell/module1.h"
#include "shell/valoricoloana.h"
#include "shell/windowkit.h"

namespace {

const QString kEroareOperare = QStringLiteral("Eroare operare...");
const QString kFiltruSql = QStringLiteral("Fisiere SQL (*.sql)|*.sql|");

// Geometry of the dialog, in pixels (15 twips each): a client area of
// 15270 x 10650 twips.
constexpr int kLatime = 15270 / 15;
constexpr int kInaltime = 10650 / 15;
// Pages start below the toolbar (54 high) and the tab bar (at 57, 25 high).
constexpr int kSusPagina = 82;
// Vertical step between condition rows.
constexpr int kInaltimeRand = 22;

using windowkit::caleBD;

// "Sau" on every row but 10, 11, 25 and 27, which read "Si".
QString textSau(int r) {
    return (r == 10 || r == 11 || r == 25 || r == 27) ? QStringLiteral("Si") : QStringLiteral("Sau");
}

// A condition's value list: narrow on its row, it opens as wide as its
// longest value (as far as the screen allows), and the value chosen shows
// whole when the pointer rests on it. The width is measured when the list
// first opens after a fill, not at every fill: a list of 100 000 serials is
// filled without measuring them.
class ListaValori : public QComboBox {
public:
    explicit ListaValori(QWidget* parent) : QComboBox(parent) {
        // The tooltip follows the current text, so a value cut off on its narrow row can still be
        // read whole.
        connect(this, &QComboBox::currentTextChanged, this, [this](const QString& t) { setToolTip(t); });
    }
    // Called after each fill: -1 makes the next showPopup measure again.
    void umplut() { latime_ = -1; }
    void showPopup() override {
        if (latime_ < 0) {
            const QFontMetrics fm(view()->font());
            int cea = 0;
            // One pass over all items, done only on the first popup after a fill. Later popups
            // reuse latime_.
            for (int i = 0; i < count(); ++i) cea = std::max(cea, fm.horizontalAdvance(itemText(i)));
            // The item's margins and the list's own scroll bar.
            latime_ = cea + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view()) + 8 +
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view());
        }
        // Only the popup view is widened: the combo box on its row keeps its size.
        view()->setMinimumWidth(latime_);
        QComboBox::showPopup();
    }

private:
    int latime_ = -1;
};

QTreeWidget* listView(QWidget* parent, const QString& antet, const QString& nume) {
    auto* l = new QTreeWidget(parent);
    l->setObjectName(nume);
    l->setColumnCount(1);
    l->setHeaderLabels({antet});
    l->setRootIsDecorated(false);
    // Single-column trees used as flat lists: no root decoration, one selected item at a time.
    l->setUniformRowHeights(true);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    return l;
}

}  // namespace

frmSQL::frmSQL(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSQL"));
    setWindowTitle(QStringLiteral("Selectie avansata ..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    windowkit::fontFereastra(this);
    setFixedSize(kLatime, kInaltime);
    construire();
}

frmSQL::~frmSQL() = default;

void frmSQL::Afisare(QWidget* parent) {
    // With no parent, the register window from registerLink is used when that hook is set,
    // otherwise none.
    if (!parent) parent = registerLink().window ? registerLink().window() : nullptr;
    frmSQL dlg(parent);
    // The dialog lives on the stack for one exec. FormLoad runs first, so each opening starts from
    // an empty selection.
    dlg.FormLoad();
    dlg.exec();
}

// Indexes 1 to 6 include the separator actions at 3 and 5.
QAction* frmSQL::buton(int index) const { return index >= 1 && index <= 6 ? butoane_[index - 1] : nullptr; }

QComboBox* frmSQL::operatie(int index) const {
    // 0 to 31 map to part one; 100 to 131 map to slots 32 to 63. For example, 105 gives slot 37.
    // Any other index gives nullptr.
    if (index >= 0 && index < 32) return operatie_[index];
    if (index >= 100 && index < 132) return operatie_[index - 100 + 32];
    return nullptr;
}

QComboBox* frmSQL::lista(int index) const {
    if (index >= 0 && index < 32) return Combo1_[index];
    if (index >= 100 && index < 132) return Combo1_[index - 100 + 32];
    return nullptr;
}

QComboBox* frmSQL::Combo1(int index) const {
    QComboBox* l = lista(index);
    // Unlike lista, this first reads the values of row index%100, so a caller that shows or reads
    // the list finds it filled.
    if (l) citireValori(index % 100);
    return l;
}

void frmSQL::citireValori(int r) const {
    if (valoriCitite_[r]) return;
    const QString tabel = selectie::SursaValori(r).first;
    bool altulCitit = false;
    // Records whether any row drawing on the same source table has already been read.
    for (int k = 0; k < 32; ++k) altulCitit = altulCitit || (valoriCitite_[k] && selectie::SursaValori(k).first == tabel);
    std::vector<int> randuri;
    QStringList coloane;
    for (int k = 0; k < 32; ++k) {
        const auto sursa = selectie::SursaValori(k);
        // While no row of this table has been read, only row r is read. After that, the next
        // request reads every unread row of the table in one call. For example, opening row 3 of
        // table T reads only row 3; a later request for row 7 reads 7 and all other unread rows of
        // T.
        if (valoriCitite_[k] || sursa.first != tabel || (k != r && !altulCitit)) continue;
        valoriCitite_[k] = true;
        randuri.push_back(k);
        coloane << sursa.second;
    }
    // Sized to the rows taken, so after an error each of those lists is filled empty.
    std::vector<QStringList> valori(randuri.size());
    try {
        auto db = dao::Database::open(caleBD());
        valori = ValoriCombo(*db, tabel, coloane);
    } catch (const dao::Error& e) {
        // One message for the whole dialog: the other lists stay empty too.
        valoriCitite_.fill(true);
        windowkit::eroareBazaDate(QStringLiteral("Listele de valori nu pot fi citite din baza de date:"), e);
    }
    for (size_t i = 0; i < randuri.size(); ++i) {
        // Both parts of a row share one value list.
        UmplereCombo(lista(randuri[i]), valori[i]);
        UmplereCombo(lista(randuri[i] + 100), valori[i]);
    }
}

QDateEdit* frmSQL::pickerRand(int index) const {
    const int r = index % 100;
    // PickerRand gives a slot 0 to 3 for a date row and -1 for the others. Part two uses slots 4
    // to 7.
    const int p = selectie::PickerRand(r);
    if (p < 0) return nullptr;
    return DtpSQL_[index >= 100 ? p + 4 : p];
}

// ---- Building the window ------------------------------------------------------

void frmSQL::construire() {
    Toolbar1_ = new QToolBar(this);
    Toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar1_->setGeometry(0, 0, kLatime, 54);
    struct Buton {
        const char* text;
        const char* tip;
        QStyle::StandardPixmap icon;
    };
    const Buton b[6] = {{"Incarca", "Incarca interogare", QStyle::SP_DialogOpenButton},
                        {"Salveaza", "Salveaza interogare", QStyle::SP_DialogSaveButton},
                        {nullptr, nullptr, QStyle::SP_CustomBase},
                        {"Cauta", "Cauta", QStyle::SP_FileDialogContentsView},
                        {nullptr, nullptr, QStyle::SP_CustomBase},
                        {"Iesire", "Inchide fereastra", QStyle::SP_DialogCloseButton}};
    for (int i = 0; i < 6; ++i) {
        if (!b[i].text) {
            // Separators also take a slot, so slot i matches toolbar position i+1, the number
            // Toolbar1_ButtonClick receives.
            butoane_[i] = Toolbar1_->addSeparator();
            continue;
        }
        butoane_[i] = Toolbar1_->addAction(style()->standardIcon(b[i].icon), QString::fromLatin1(b[i].text));
        butoane_[i]->setToolTip(QString::fromLatin1(b[i].tip));
        connect(butoane_[i], &QAction::triggered, this, [this, i] { Toolbar1_ButtonClick(i + 1); });
    }

    TAB1_ = new QTabBar(this);
    TAB1_->setObjectName(QStringLiteral("TAB1"));
    TAB1_->setGeometry(4, 57, kLatime - 8, 25);
    TAB1_->setExpanding(false);
    connect(TAB1_, &QTabBar::tabBarClicked, this, [this](int i) {
        // tabBarClicked gives -1 for a click outside any tab, and TAB1_Click counts tabs from 1.
        if (i >= 0) TAB1_Click(i + 1);
    });

    for (int i = 0; i < 3; ++i) {
        Frame1_[i] = new QFrame(this);
        Frame1_[i]->setObjectName(QStringLiteral("Frame1_%1").arg(i));
        Frame1_[i]->setFrameShape(QFrame::StyledPanel);
        // The three pages share one geometry. Only the selected one is shown.
        Frame1_[i]->setGeometry(4, kSusPagina, kLatime - 8, kInaltime - kSusPagina - 4);
    }
    construireCimpuri(Frame1_[0]);
    construireConditii(Frame1_[1]);
    construireOrdonare(Frame1_[2]);
}

void frmSQL::construireCimpuri(QFrame* page) {
    SourceList_ = listView(page, QStringLiteral("Selecteaza Cimpuri"), QStringLiteral("SourceList"));
    SourceList_->setGeometry(10, 10, 240, 400);
    SelectList_ = listView(page, QStringLiteral("Afiseaza coloana"), QStringLiteral("SelectList"));
    SelectList_->setGeometry(320, 10, 240, 400);
    // Double-click adds a field (action 0) or removes one (action 2).
    connect(SourceList_, &QTreeWidget::itemDoubleClicked, this, [this] { cmdInOut_Click(0); });
    connect(SelectList_, &QTreeWidget::itemDoubleClicked, this, [this] { cmdInOut_Click(2); });

    struct Buton {
        const char* text;
        const char* tip;
        QStyle::StandardPixmap icon;
        int y;
    };
    // Position decides the action in cmdInOut_Click: 0 add, 1 hidden, 2 remove, 3 hidden, 4 up, 5
    // down.
    const Buton b[6] = {{"", "Adauga inregistrarea selectata", QStyle::SP_ArrowRight, 100},
                        {">>", "", QStyle::SP_CustomBase, 140},
                        {"", "Elimina inregistrarea selectata", QStyle::SP_ArrowLeft, 180},
                        {"<<", "", QStyle::SP_CustomBase, 220},
                        {"", "Muta in sus", QStyle::SP_ArrowUp, 260},
                        {"", "Muta in jos", QStyle::SP_ArrowDown, 300}};
    for (int i = 0; i < 6; ++i) {
        auto* t = new QToolButton(page);
        t->setObjectName(QStringLiteral("cmdInOut_%1").arg(i));
        t->setGeometry(265, b[i].y, 42, 32);
        if (b[i].icon != QStyle::SP_CustomBase) t->setIcon(style()->standardIcon(b[i].icon));
        t->setText(QString::fromLatin1(b[i].text));
        if (*b[i].tip) t->setToolTip(QString::fromLatin1(b[i].tip));
        connect(t, &QToolButton::clicked, this, [this, i] { cmdInOut_Click(i); });
        cmdInOut_[i] = t;
    }
    cmdInOut_[1]->hide();
    cmdInOut_[3]->hide();
    // Up and down stay disabled until the chosen list holds a field.
    cmdInOut_[4]->setEnabled(false);
    cmdInOut_[5]->setEnabled(false);

    framePrev_ = new QGroupBox(QStringLiteral("Preview"), page);
    framePrev_->setObjectName(QStringLiteral("framePrev"));
    framePrev_->setGeometry(10, 420, page->width() - 20, page->height() - 430);
    tabPrev_ = new FlexGrid(framePrev_);
    tabPrev_->setObjectName(QStringLiteral("tabPrev"));
    tabPrev_->setGeometry(8, 20, framePrev_->width() - 16, framePrev_->height() - 28);
    tabPrev_->setFixedRows(1);
    tabPrev_->setFixedCols(0);
    tabPrev_->setRows(2);
    tabPrev_->setCols(1);
}

void frmSQL::construireConditii(QFrame* page) {
    const QStringList ops = selectie::Operatori();
    // Widths of a row's controls, left to right.
    constexpr int wCond = 135, wOp = 44, wVal = 110, wSau = 40;
    constexpr int gap = 3;
    for (int r = 0; r < 32; ++r) {
        // Rows 0 to 27 fill the left side and 28 to 31 the right half. For example, row 30 goes in
        // the right half at y = 2 + 2*22 = 46.
        const int x0 = r < 28 ? 6 : page->width() / 2 + 6;
        const int y = 2 + (r < 28 ? r : r - 28) * kInaltimeRand;
        int x = x0;
        auto* cond = new QCheckBox(page);
        cond->setObjectName(QStringLiteral("cmpCond_%1").arg(r));
        cond->setGeometry(x, y, wCond, 20);
        x += wCond + gap;
        cmpCond_[r] = cond;
        connect(cond, &QCheckBox::toggled, this, [this, r] { cmpCond_Click(r); });

        for (int parte = 0; parte < 2; ++parte) {
            // Part one goes to slot r and part two to slot r+32. Object names use r+100 for part
            // two, matching the public index scheme.
            const int idx = r + 32 * parte;
            auto* op = new QComboBox(page);
            op->setObjectName(QStringLiteral("operatie_%1").arg(r + 100 * parte));
            op->addItems(ops);
            op->setGeometry(x, y, wOp, 20);
            op->hide();
            x += wOp + gap;
            operatie_[idx] = op;
            auto* val = new ListaValori(page);
            val->setObjectName(QStringLiteral("Combo1_%1").arg(r + 100 * parte));
            val->setEditable(false);
            val->setGeometry(x, y, wVal, 20);
            val->hide();
            x += wVal + gap;
            Combo1_[idx] = val;
            // Left to right a row reads: condition, operator, value, "Sau"/"Si", operator, value.
            // The joining box exists once per row.
            if (parte == 0) {
                auto* sau = new QCheckBox(textSau(r), page);
                sau->setObjectName(QStringLiteral("chSau_%1").arg(r));
                sau->setGeometry(x, y, wSau, 20);
                sau->hide();
                x += wSau + gap;
                chSau_[r] = sau;
                connect(sau, &QCheckBox::toggled, this, [this, r] { chSau_Click(r); });
            }
        }
    }
    // Eight pickers, four per part. FormLoad places them over the value lists of the date rows.
    for (int i = 0; i < 8; ++i) {
        auto* d = new QDateEdit(page);
        d->setObjectName(QStringLiteral("DtpSQL_%1").arg(i));
        d->setCalendarPopup(true);
        d->hide();
        DtpSQL_[i] = d;
    }
}

void frmSQL::construireOrdonare(QFrame* page) {
    ordList_ = listView(page, QStringLiteral("Ordonare dupa"), QStringLiteral("ordList"));
    ordList_->setGeometry(10, 10, 240, 560);
    const QStyle::StandardPixmap icons[2] = {QStyle::SP_ArrowUp, QStyle::SP_ArrowDown};
    const char* tips[2] = {"Muta in sus", "Muta in jos"};
    for (int i = 0; i < 2; ++i) {
        auto* t = new QToolButton(page);
        t->setObjectName(QStringLiteral("cmdSusJos_%1").arg(i));
        t->setIcon(style()->standardIcon(icons[i]));
        t->setToolTip(QString::fromLatin1(tips[i]));
        t->setGeometry(265, 200 + 40 * i, 42, 32);
        connect(t, &QToolButton::clicked, this, [this, i] { cmdSusJos_Click(i); });
        cmdSusJos_[i] = t;
    }
}

// ---- Load --------------------------------------------------------------------------

void frmSQL::FormLoad() {
    // 1. and 2.: the three tabs, page "Cimpuri" shown.
    TabSelectat_ = 0;
    while (TAB1_->count() > 0) TAB1_->removeTab(0);
    // Tabs are rebuilt on every load, and page 0 is the one shown.
    TAB1_->addTab(QStringLiteral("Cimpuri"));
    TAB1_->addTab(QStringLiteral("Conditii"));
    TAB1_->addTab(QStringLiteral("Ordonare"));
    TAB1_->setCurrentIndex(0);
    Frame1_[0]->show();
    Frame1_[1]->hide();
    Frame1_[2]->hide();

    // 4. and 5.
    for (QTreeWidget* l : {SelectList_, SourceList_, ordList_}) l->setColumnWidth(0, SelectList_->width() - 4);
    // Lists are cleared and refilled below. The chosen list starts empty, so the preview has one
    // blank column.
    SourceList_->clear();
    SelectList_->clear();
    ordList_->clear();
    // Enabled because the ordering list is refilled below with all 32 fields.
    cmdSusJos_[0]->setEnabled(true);
    cmdSusJos_[1]->setEnabled(true);
    cmdInOut_[4]->setEnabled(false);
    cmdInOut_[5]->setEnabled(false);
    tabPrev_->setRows(2);
    tabPrev_->setCols(1);
    tabPrev_->setTextMatrix(0, 0, QString());

    // 6. Every field in the source list, the condition rows, the ordering list.
    for (int k = 1; k <= 32; ++k) {
        // TitluriCampuri is read from 1 to 32, while controls count rows from 0.
        const QString titlu = Module1::TitluriCampuri[k];
        new QTreeWidgetItem(SourceList_, QStringList{titlu});
        cmpCond_[k - 1]->setChecked(false);
        cmpCond_[k - 1]->setText(titlu);
        chSau_[k - 1]->setChecked(false);
        operatie(k - 1)->setCurrentIndex(0);
        // k+99 is part two of row k-1.
        operatie(k + 99)->setCurrentIndex(0);
        auto* item = new QTreeWidgetItem(ordList_, QStringList{titlu});
        // Every field goes into the ordering list unchecked. citireSelectie pairs each title with
        // its check state, in list order.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }

    // 7. The value lists, read when first needed (Combo1), then the date
    // pickers over the date rows' lists. A database that cannot be opened
    // is reported now and leaves every list empty.
    valoriCitite_.fill(false);
    // Walks 0 to 31, then jumps to 100 to 131. Each list is emptied and its valoriCitite_ flag was
    // cleared above, so Combo1 reads it afresh.
    for (int index = 0; index < 132; index = index == 31 ? 100 : index + 1) {
        QComboBox* l = lista(index);
        UmplereCombo(l, {});
        if (QDateEdit* d = pickerRand(index)) {
            // A picker takes its value list's geometry so it covers that list exactly.
            d->setGeometry(l->geometry());
            d->setDate(Clock::today());
        }
    }
    try {
        // Opened only as a test: a failure marks every list as read, so the message shows once, at
        // load, and no list queries later.
        dao::Database::open(caleBD());
    } catch (const dao::Error& e) {
        valoriCitite_.fill(true);
        windowkit::eroareBazaDate(QStringLiteral("Listele de valori nu pot fi citite din baza de date:"), e);
    }
}

void frmSQL::IncarcaCombo(const QString& table, const QString& column, QComboBox* list) {
    auto db = dao::Database::open(caleBD());
    IncarcaCombo(*db, table, column, list);
}

void frmSQL::IncarcaCombo(dao::Database& db, const QString& table, const QString& column, QComboBox* list) {
    UmplereCombo(list, ValoriCombo(db, table, column));
}

QStringList frmSQL::ValoriCombo(dao::Database& db, const QString& table, const QString& column) {
    // The one-column form of the call below. front() is that column's list.
    return ValoriCombo(db, table, QStringList{column}).front();
}

std::vector<QStringList> frmSQL::ValoriCombo(dao::Database& db, const QString& table, const QStringList& columns) {
    // The table and columns come from the dialog's own field table. A text's
    // values each once as the program compares texts, read as text (a blob
    // a tool wrote too), the rows whose bytes are no text left out and told:
    // each value listed finds its instruments. Any other column's values as
    // the engine's DISTINCT tells them apart.
    QList<valoriColoana::Coloana> coloane;
    // fieldIsText picks, for each column, the text path described above or the engine's DISTINCT.
    for (const QString& c : columns) coloane << valoriColoana::Coloana{c, db.fieldIsText(table, c)};
    const std::vector<valoriColoana::Lista> liste = valoriColoana::Distincte(db, table, coloane);
    std::vector<QStringList> valori(liste.size());
    for (size_t i = 0; i < liste.size(); ++i) {
        valori[i].reserve(liste[i].valori.size());
        // A Null value is listed as a single space.
        for (const QVariant& v : liste[i].valori) valori[i] << (v.isNull() ? QStringLiteral(" ") : v.toString());
        // Reports the rows left out of this column's list.
        valoriColoana::AnuntaOmise(db, table, columns[static_cast<qsizetype>(i)], liste[i].omise);
    }
    return valori;
}

void frmSQL::UmplereCombo(QComboBox* list, const QStringList& valori) {
    // A list of plain texts: a column of 100 000 distinct values (the keys,
    // the serials) fills in milliseconds, where one item object per value
    // took a second.
    auto* model = qobject_cast<QStringListModel*>(list->model());
    // The list's own string model is reused. Otherwise a new one, owned by the list, replaces the
    // default model.
    if (!model || model->parent() != list) {
        model = new QStringListModel(list);
        list->setModel(model);
    }
    model->setStringList(valori);
    if (auto* l = dynamic_cast<ListaValori*>(list)) l->umplut();
    // First value selected, or none when the list is empty.
    list->setCurrentIndex(valori.isEmpty() ? -1 : 0);
}

// ---- Handlers ------------------------------------------------------------------------

void frmSQL::Toolbar1_ButtonClick(int index) {
    // Positions 3 and 5 are separators and fall to default.
    switch (index) {
    case 1:
        IncarcaInterogare();
        break;
    case 2:
        SalveazaInterogare();
        break;
    case 4:
        Cauta();
        break;
    case 6:
        // "Iesire" closes the dialog as Rejected.
        done(QDialog::Rejected);
        break;
    default:
        break;
    }
}

void frmSQL::reject() { QDialog::reject(); }

void frmSQL::TAB1_Click(int t) {
    if (t < 1 || t > 3) return;
    // Clicking the tab already shown does nothing. Otherwise the new page is shown before the old
    // one is hidden.
    if (t - 1 == TabSelectat_) return;
    Frame1_[t - 1]->show();
    Frame1_[TabSelectat_]->hide();
    TabSelectat_ = t - 1;
    TAB1_->setCurrentIndex(t - 1);
}

int frmSQL::pozitieSelectata(QTreeWidget* list) {
    // Index of the first selected item, or -1.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected()) return i;
    return -1;
}

void frmSQL::selecteazaItem(QTreeWidget* list, int p) {
    list->clearSelection();
    // An index out of range leaves nothing selected.
    if (QTreeWidgetItem* it = list->topLevelItem(p)) {
        it->setSelected(true);
        list->setCurrentItem(it);
    }
}

void frmSQL::rescriePreview() {
    const int n = SelectList_->topLevelItemCount();
    tabPrev_->setRows(2);
    // Always at least one column, blank when no field is chosen. Row 0 holds the titles and row 1
    // stays empty.
    tabPrev_->setCols(std::max(1, n));
    if (n == 0) tabPrev_->setTextMatrix(0, 0, QString());
    for (int i = 0; i < n; ++i) tabPrev_->setTextMatrix(0, i, SelectList_->topLevelItem(i)->text(0));
    for (int i = 0; i < tabPrev_->Cols(); ++i) tabPrev_->setTextMatrix(1, i, QString());
}

void frmSQL::cmdInOut_Click(int index) {
    int p = 0;
    if (index == 4 || index == 5) {
        // Moves work on the selected item, or the first item when none is selected.
        if (SelectList_->topLevelItemCount() == 0) return;  // nothing to move
        p = pozitieSelectata(SelectList_);
        if (p < 0) p = 0;
        selecteazaItem(SelectList_, p);
    }
    switch (index) {
    case 0: {
        const int s = pozitieSelectata(SourceList_);
        if (s < 0) return;  // no source field chosen
        const QString text = SourceList_->topLevelItem(s)->text(0);
        for (int i = 0; i < SelectList_->topLevelItemCount(); ++i) {
            // Duplicates are found by title text. A field already chosen is refused with a
            // message.
            if (SelectList_->topLevelItem(i)->text(0) == text) {
                MsgBox(QStringLiteral("Cimpul selectat exista deja in lista!"), vb::vbExclamation,
                       QStringLiteral("Atentie..."));
                return;
            }
        }
        new QTreeWidgetItem(SelectList_, QStringList{text});
        // Enabled on the first add. Removing does not disable them, but an empty list returns
        // early above.
        cmdInOut_[4]->setEnabled(true);
        cmdInOut_[5]->setEnabled(true);
        rescriePreview();
        break;
    }
    case 2: {
        const int s = pozitieSelectata(SelectList_);
        if (s < 0) return;  // no chosen field selected
        // takeTopLevelItem detaches the item and delete frees it.
        delete SelectList_->takeTopLevelItem(s);
        rescriePreview();
        break;
    }
    case 4:
    case 5: {
        // Only the texts are swapped, and the selection follows the moved text. For example, "up"
        // on item 0 gives q = -1 and nothing changes.
        const int q = index == 4 ? p - 1 : p + 1;
        if (q < 0 || q >= SelectList_->topLevelItemCount()) return;
        QTreeWidgetItem* a = SelectList_->topLevelItem(p);
        QTreeWidgetItem* b = SelectList_->topLevelItem(q);
        const QString t = a->text(0);
        a->setText(0, b->text(0));
        b->setText(0, t);
        selecteazaItem(SelectList_, q);
        rescriePreview();
        break;
    }
    default:
        return;
    }
    // Column widths are redone only after a change. Each early return skips it.
    frmTabele::LatimeColoane(*tabPrev_);
}

void frmSQL::cmdSusJos_Click(int index) {
    const int n = ordList_->topLevelItemCount();
    if (n == 0 || (index != 0 && index != 1)) return;
    int p = pozitieSelectata(ordList_);
    if (p < 0) p = 0;
    selecteazaItem(ordList_, p);
    // Same scheme as the field list, but the check state moves with the text.
    const int q = index == 0 ? p - 1 : p + 1;
    if (q < 0 || q >= n) return;
    QTreeWidgetItem* a = ordList_->topLevelItem(p);
    QTreeWidgetItem* b = ordList_->topLevelItem(q);
    const QString t = a->text(0);
    const Qt::CheckState c = a->checkState(0);
    a->setText(0, b->text(0));
    a->setCheckState(0, b->checkState(0));
    b->setText(0, t);
    b->setCheckState(0, c);
    selecteazaItem(ordList_, q);
}

void frmSQL::cmpCond_Click(int r) {
    if (r < 0 || r >= 32) return;
    QDateEdit* d1 = pickerRand(r);
    QDateEdit* d2 = pickerRand(r + 100);
    if (cmpCond_[r]->isChecked()) {
        operatie(r)->show();
        // Combo1 rather than lista, so the row's values are read when it is first shown.
        Combo1(r)->show();
        // A date row's picker lies over its value list.
        if (d1) {
            d1->show();
            d1->raise();
        }
        chSau_[r]->show();
        // A "Sau" box still checked also shows part two.
        if (chSau_[r]->isChecked()) chSau_Click(r);
    } else {
        operatie(r)->hide();
        operatie(r + 100)->hide();
        lista(r)->hide();
        lista(r + 100)->hide();
        chSau_[r]->hide();
        // Unchecking "Sau" also runs chSau_Click, which hides part two and its picker.
        chSau_[r]->setChecked(false);
        if (d1) d1->hide();
        if (d2) d2->hide();
    }
}

void frmSQL::chSau_Click(int r) {
    if (r < 0 || r >= 32) return;
    QDateEdit* d2 = pickerRand(r + 100);
    const bool arata = chSau_[r]->isChecked();
    operatie(r + 100)->setVisible(arata);
    (arata ? Combo1(r + 100) : lista(r + 100))->setVisible(arata);
    if (d2) {
        d2->setVisible(arata);
        // Raised so the picker stays above the value list it covers.
        d2->raise();
    }
}

// ---- The selection -------------------------------------------------------------------

selectie::Selectie frmSQL::citireSelectie() const {
    selectie::Selectie s;
    for (int i = 0; i < SelectList_->topLevelItemCount(); ++i) s.campuri << SelectList_->topLevelItem(i)->text(0);
    for (int r = 0; r < 32; ++r) {
        selectie::RandConditie& rc = s.randuri[r];
        rc.activ = cmpCond_[r]->isChecked();
        rc.sau = chSau_[r]->isChecked();
        rc.prima.op = operatie(r)->currentIndex();
        rc.doua.op = operatie(r + 100)->currentIndex();
        // Only a checked row's values count: the lists of the other rows are
        // not read for them (32 lists of a large register took seconds).
        if (rc.activ) {
            rc.prima.valoare = Combo1(r)->currentText();
            rc.doua.valoare = Combo1(r + 100)->currentText();
        }
        // Dates are taken from the pickers of date rows whether the row is checked or not.
        if (QDateEdit* d = pickerRand(r)) rc.prima.data = d->date();
        if (QDateEdit* d = pickerRand(r + 100)) rc.doua.data = d->date();
    }
    for (int i = 0; i < ordList_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = ordList_->topLevelItem(i);
        s.ordonare << qMakePair(it->text(0), it->checkState(0) == Qt::Checked);
    }
    return s;
}

void frmSQL::Cauta() {
    const selectie::Selectie s = citireSelectie();
    selectie::Rezultat rez;
    try {
        std::unique_ptr<dao::Database> db;
        // The database is opened only when fields are chosen and the selection needs a lookup.
        // Otherwise Construire gets a null database.
        if (!s.campuri.isEmpty() && selectie::AreLookup(s)) db = dao::Database::open(caleBD());
        rez = selectie::Construire(s, db.get());
    } catch (const dao::Error& e) {
        windowkit::eroareBazaDate(e);
        return;
    }
    // A failed build shows its message and leaves SirSQL as it was.
    if (rez.stare != selectie::Rezultat::Stare::Ok) {
        MsgBox(rez.mesaj, vb::vbCritical, kEroareOperare);
        return;
    }
    SirSQL = rez.sql;
    // The register is asked to select, through its hook when one is set.
    if (registerLink().selectBD) registerLink().selectBD(QStringLiteral("Aparate - interogare"), 1);
}

// ---- The saved selection ----------------------------------------------------------

void frmSQL::SalveazaInterogare() {
    // 1. to 4.: the record from the controls.
    selectie::InterogareSalvata st;
    // At most 32 fields are stored, each by its number from NumarCamp.
    for (int i = 0; i < SelectList_->topLevelItemCount() && i < 32; ++i)
        st.campuri << NumarCamp(SelectList_->topLevelItem(i)->text(0));
    for (int r = 0; r < 32; ++r) {
        st.conditii[r] = cmpCond_[r]->isChecked();
        st.sau[r] = chSau_[r]->isChecked();
        st.operatori[r] = operatie(r)->currentIndex();
        st.operatori2[r] = operatie(r + 100)->currentIndex();
    }
    for (int i = 0; i < ordList_->topLevelItemCount() && i < 32; ++i) {
        const QTreeWidgetItem* it = ordList_->topLevelItem(i);
        st.ordonare << qMakePair(int(NumarCamp(it->text(0))), it->checkState(0) == Qt::Checked);
    }
    // The controls' state, encoded as the record's bytes.
    const QByteArray octeti = selectie::Octeti(selectie::Codare(st));

    // 5. The file, written whole or not at all.
    FileDialogRequest cerere;
    cerere.kind = FileDialogRequest::Kind::Save;
    cerere.title = QStringLiteral("Salveaza interogarea in fisierul...");
    cerere.filter = kFiltruSql;
    cerere.directory = ProgramFolder::path();
    cerere.defaultSuffix = QStringLiteral("sql");
    const std::optional<QString> nume = dialogs().saveFile(cerere);
    // Cancel or an empty name writes nothing.
    if (!nume || nume->isEmpty()) return;  // Cancel
    // The database file, open under the register window, is never replaced.
    const auto eroare = ServiciiBD::EsteFisierulBazei(*nume) ? ServiciiBD::RefuzBaza(*nume) : FileWriter::write(*nume, octeti);
    // eroare holds either the refusal or the write's failure. Either one is reported by message.
    if (eroare) MsgBox(QStringLiteral("frmsql/cmdsave: ") + eroare->message(), vb::vbCritical, QStringLiteral("Eroare program"));
}

void frmSQL::IncarcaInterogare() {
    FileDialogRequest cerere;
    cerere.kind = FileDialogRequest::Kind::Open;
    cerere.title = QStringLiteral("Incarca interogarea din fisierul...");
    cerere.filter = kFiltruSql;
    cerere.directory = ProgramFolder::path();
    const std::optional<QString> nume = dialogs().openFile(cerere);
    if (!nume || nume->isEmpty()) return;  // Cancel

    // The file is read and checked whole before anything changes.
    const QString afisat = QFileInfo(*nume).fileName();
    QFile f(*nume);
    // A path that is not a regular file, or cannot be opened, gets a message. The dialog stays as
    // it was.
    if (!QFileInfo(*nume).isFile() || !f.open(QIODevice::ReadOnly)) {
        MsgBox(QStringLiteral("Fisierul '") + afisat + QStringLiteral("' nu poate fi citit!"), vb::vbCritical,
               kEroareOperare);
        return;
    }
    // The selection is record 1 of the file: a file that the program once
    // saved over a longer one still holds it in its first 584 bytes.
    const QByteArray octeti = f.read(selectie::kOcteti);
    f.close();
    QString motiv;
    const auto st = selectie::Decodare(octeti, &motiv);
    // A file that does not decode changes nothing. Decodare's reason goes into the message.
    if (!st) {
        MsgBox(QStringLiteral("Fisierul '") + afisat + QStringLiteral("' nu este o interogare salvata (") + motiv +
                   QStringLiteral(")!"),
               vb::vbCritical, kEroareOperare);
        return;
    }

    // 2. and 3.
    SelectList_->clear();
    ordList_->clear();
    // Titles come from the stored field numbers.
    for (int n : st->campuri) new QTreeWidgetItem(SelectList_, QStringList{Module1::TitluriCampuri[n]});
    // 4.
    const bool are = SelectList_->topLevelItemCount() > 0;
    cmdInOut_[4]->setEnabled(are);
    cmdInOut_[5]->setEnabled(are);
    // 5.
    rescriePreview();
    frmTabele::LatimeColoane(*tabPrev_);
    // 6. Changing a check box shows or hides its row's controls.
    for (int r = 0; r < 32; ++r) {
        // Checking the box runs cmpCond_Click and shows part one. "Sau" is set after it and kept
        // only for checked rows, so its handler then shows part two.
        cmpCond_[r]->setChecked(st->conditii[r]);
        chSau_[r]->setChecked(st->sau[r] && st->conditii[r]);
        operatie(r)->setCurrentIndex(st->operatori[r]);
        operatie(r + 100)->setCurrentIndex(st->operatori2[r]);
    }
    // 7.
    for (const auto& [n, bifat] : st->ordonare) {
        auto* item = new QTreeWidgetItem(ordList_, QStringList{Module1::TitluriCampuri[n]});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, bifat ? Qt::Checked : Qt::Unchecked);
    }
    // 8.
    const bool areOrd = ordList_->topLevelItemCount() > 0;
    // The move buttons are enabled only when the ordering list holds an item.
    cmdSusJos_[0]->setEnabled(areOrd);
    cmdSusJos_[1]->setEnabled(areOrd);
}
