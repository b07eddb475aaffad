/*
 * Builds a command bar on Qt widgets out of tools (buttons, check buttons, lists, labels, hosted
 * controls, menus, separators) listed in ToolLists that belong to the bar, its bands or a menu
 * tool. A Tool setter stores the value and sync pushes it to the tool's QAction and to every
 * widget view that bands made for it. A change to a band's list only marks the band dirty and
 * schedules layoutNow from the event loop, which rebuilds dirty bands and then wraps rows to the
 * window's width. User input comes back through click and commitFromWidget, which emit the bar's
 * signals between beginEvent and endEvent, so a layout asked for meanwhile waits until the
 * outermost event ends. Bands are docked only after attach has been given a window.
 */
#include "platform/commandbar/activebar.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QAbstractListModel>
#include <QMenuBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace cb {

namespace {
// Pairs a tool kind with its name for kindName and kindFromName; names are matched exactly, letter
// case included.
struct KindName {
    ToolKind kind;
    const char* name;
};
// The one table both directions read: a kind missing here gives kindName an empty string and
// kindFromName false.
constexpr KindName kKindNames[] = {
    {ToolKind::Button, "button"},   {ToolKind::CheckButton, "check"}, {ToolKind::Combo, "list"},
    {ToolKind::Label, "label"},     {ToolKind::Control, "control"},   {ToolKind::Menu, "menu"},
    {ToolKind::Separator, "separator"},
};

// A list widget's entries: one list of texts, shared with the tool's own.
// A refilled list of tens of thousands of numbers is handed over whole (its
// rows removed, then the new ones inserted, each as one change), not an
// item at a time.
class EntryListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // A flat list: only the invisible root has rows.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(entries_.size());
    }
    // Only the display and edit roles answer; any other role, or a row outside the list, gives an
    // invalid QVariant.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= entries_.size()) return {};
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        return entries_.at(index.row());
    }
    // Removal is skipped when the model already holds nothing, so no empty range is reported; the
    // new list then arrives as a single insertion.
    void refill(const QStringList& entries) {
        if (!entries_.isEmpty()) {
            beginRemoveRows({}, 0, static_cast<int>(entries_.size()) - 1);
            entries_.clear();
            endRemoveRows();
        }
        append(entries);
    }
    // With 3 entries held and 2 appended, rows 3 to 4 are reported as one insertion.
    void append(const QStringList& entries) {
        if (entries.isEmpty()) return;
        const int first = static_cast<int>(entries_.size());
        beginInsertRows({}, first, first + static_cast<int>(entries.size()) - 1);
        entries_.append(entries);
        endInsertRows();
    }

private:
    QStringList entries_;
};

// From 1 to 9 ASCII digits, so the toInt in indexOf stays within int (999999999 at most).
bool isDigits(const QString& key) {
    if (key.isEmpty() || key.size() > 9) return false;
    return std::all_of(key.begin(), key.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}
}  // namespace

// Linear search of the table; a kind it lacks gives an empty string.
QString kindName(ToolKind kind) {
    for (const auto& k : kKindNames)
        if (k.kind == kind) return QString::fromLatin1(k.name);
    return {};
}

// `kind` is written only on a match; with no match it is left as it was and false is returned.
bool kindFromName(const QString& name, ToolKind* kind) {
    for (const auto& k : kKindNames) {
        if (name == QLatin1String(k.name)) {
            *kind = k.kind;
            return true;
        }
    }
    return false;
}

// what() carries the message as a std::string; the technical text is kept only in the object.
LayoutError::LayoutError(const QString& message, const QString& technical)
    : std::runtime_error(message.toStdString()), message_(message), technical_(technical) {}

// ---- ToolList -----------------------------------------------------------------

Tool* ToolList::item(int index) const {
    // An index out of range gives null rather than failing.
    if (index < 0 || index >= count()) return nullptr;
    return tools_[static_cast<size_t>(index)];
}

Tool* ToolList::item(const QString& key) const {
    const int i = indexOf(key);
    return i < 0 ? nullptr : tools_[static_cast<size_t>(i)];
}

// Names are tried first. Only in the bar's own list (no band, no menu) does a key of digits then
// look up ids: "12" finds the tool with id 12 when no tool is named "12".
int ToolList::indexOf(const QString& key) const {
    for (size_t i = 0; i < tools_.size(); ++i)
        if (tools_[i]->name() == key) return static_cast<int>(i);
    if (!band_ && !menu_ && isDigits(key)) {
        const int id = key.toInt();
        for (size_t i = 0; i < tools_.size(); ++i)
            if (tools_[i]->id() == id) return static_cast<int>(i);
    }
    return -1;
}

// Compares pointers only.
int ToolList::indexOf(const Tool* tool) const {
    auto it = std::find(tools_.begin(), tools_.end(), tool);
    return it == tools_.end() ? -1 : static_cast<int>(it - tools_.begin());
}

// The bar's list holds each (id, name) pair once, and every band or menu list points into it.
// Adding an existing pair reuses that tool instead of making another.
Tool* ToolList::add(int id, const QString& name) {
    ToolList& all = bar_->tools();
    Tool* tool = nullptr;
    for (Tool* t : all.tools_) {
        if (t->id() == id && t->name() == name) {
            tool = t;
            break;
        }
    }
    // A new tool is pushed straight into the bar's list, which keeps tools_ and userHidden_ the
    // same length.
    if (!tool) {
        tool = new Tool(bar_, id, name);
        all.tools_.push_back(tool);
        all.userHidden_.push_back(false);
    }
    // A band or menu list gets the tool appended; insert's duplicate check covers only the bar's
    // list, so a band given the same pair twice lists it twice.
    if (this != &all) insert(count(), tool);
    return tool;
}

// The index is clamped: on a 3-tool list, -5 inserts at 0 and 99 appends at 3. A new entry is
// never user-hidden.
void ToolList::insert(int index, Tool* tool) {
    if (!tool) return;
    if (this == &bar_->tools()) {
        if (indexOf(tool) >= 0) return;  // the bar holds each tool once
    }
    index = std::clamp(index, 0, count());
    tools_.insert(tools_.begin() + index, tool);
    userHidden_.insert(userHidden_.begin() + index, false);
    changed();
}

// From a band or menu list a tool is only unlisted. Removing it from the bar's list also unlists
// it from every band, child band and remaining tool's submenu, and then deletes it. The loops run
// backwards so each removal leaves the indices still to visit unchanged.
void ToolList::remove(int index) {
    if (index < 0 || index >= count()) return;
    Tool* tool = tools_[static_cast<size_t>(index)];
    tools_.erase(tools_.begin() + index);
    userHidden_.erase(userHidden_.begin() + index);
    if (this == &bar_->tools()) {
        // Out of the bar altogether: out of every band and menu too.
        for (Band* band : bar_->allBands()) {
            ToolList& list = band->tools();
            for (int i = list.count() - 1; i >= 0; --i)
                if (list.item(i) == tool) list.remove(i);
        }
        for (Tool* t : tools_) {
            if (!t->subTools_) continue;
            ToolList& list = *t->subTools_;
            for (int i = list.count() - 1; i >= 0; --i)
                if (list.item(i) == tool) list.remove(i);
        }
        // deleteLater keeps the object alive until control returns to the event loop, so code
        // still running on this tool's behalf is not left holding a freed object.
        tool->deleteLater();
    }
    changed();
}

// A band is only marked and rebuilt later; a menu tool's list refills its menu at once.
void ToolList::changed() {
    if (band_) bar_->bandChanged(band_);
    if (menu_) menu_->fillMenu();
}

// ---- Tool ---------------------------------------------------------------------

Tool::Tool(ActiveBar* bar, int id, const QString& name)
    : QObject(bar), bar_(bar), id_(id), name_(name),
      subTools_(new ToolList(bar, nullptr, this)) {}

// The menu made in sync has no parent, so nothing but this deletes it.
Tool::~Tool() {
    if (action_) {
        if (QMenu* menu = action_->menu()) delete menu;
        delete action_;
    }
}

// Lists, labels and hosted controls are not among the kinds reported as movable.
bool Tool::userMovable() const {
    return kind_ == ToolKind::Button || kind_ == ToolKind::CheckButton || kind_ == ToolKind::Menu ||
           kind_ == ToolKind::Separator;
}

// Each setter stores its value and calls sync, so every setter call reaches the action and all
// views at once.
void Tool::setKind(ToolKind kind) {
    kind_ = kind;
    sync();
}

void Tool::setCaption(const QString& caption) {
    caption_ = caption;
    sync();
}

void Tool::setDescription(const QString& description) {
    description_ = description;
    sync();
}

void Tool::setToolTipText(const QString& text) {
    toolTip_ = text;
    sync();
}

void Tool::setShortcut(const QString& keys) {
    shortcut_ = keys;
    sync();
}

void Tool::setWidth(int pixels) {
    width_ = pixels;
    sync();
}

void Tool::setText(const QString& text) {
    text_ = text;
    sync();
}

void Tool::setEditable(bool editable) {
    editable_ = editable;
    sync();
}

QString Tool::listItem(int index) const {
    if (index < 0 || index >= items_.size()) return {};
    return items_.at(index);
}

// Bumping itemsGeneration_ makes every view refill its combo on its next sync instead of
// appending; selection and text are cleared too.
void Tool::clearList() {
    items_.clear();
    ++itemsGeneration_;
    listIndex_ = -1;
    text_.clear();
    sync();
}

void Tool::setList(const QStringList& entries) {
    items_ = entries;
    ++itemsGeneration_;
    listIndex_ = -1;
    text_.clear();
    sync();
}

// The generation stays the same, so views append only the new tail.
void Tool::addItem(const QString& entry) {
    items_.append(entry);
    sync();
}

void Tool::addItems(const QStringList& entries) {
    if (entries.isEmpty()) return;
    items_.append(entries);
    sync();
}

// An index out of range clears the selection but keeps the text; an index in range also sets the
// text to that entry.
void Tool::setListIndex(int index) {
    if (index < 0 || index >= items_.size()) {
        listIndex_ = -1;
    } else {
        listIndex_ = index;
        text_ = items_.at(index);
    }
    sync();
}

void Tool::setChecked(bool checked) {
    checked_ = checked;
    sync();
}

void Tool::setEnabled(bool enabled) {
    enabled_ = enabled;
    sync();
}

void Tool::setVisible(bool visible) {
    visible_ = visible;
    sync();
}

// No view is changed here. Each band listing the tool is marked dirty, so the next layout builds a
// new host around the new control.
void Tool::setControl(QWidget* control) {
    control_ = control;
    for (Band* band : bar_->allBands())
        if (band->tools().indexOf(this) >= 0) bar_->bandChanged(band);
}

void Tool::click() {
    // Only buttons are clicked: opening a menu is no command.
    if (!live() || (kind_ != ToolKind::Button && kind_ != ToolKind::CheckButton)) return;
    // The bar's own command: its customise dialog.
    if (tag_ == QLatin1String("customize")) {
        // This tag only opens the dialog; toolClick is not emitted.
        bar_->customize(bar_->window());
        return;
    }
    // A toolClick handler may destroy the bar; the QPointer is then null and endEvent is skipped.
    // beginEvent holds back any layout asked for during the signal.
    const QPointer<ActiveBar> bar = bar_;
    bar->beginEvent();
    emit bar->toolClick(this);
    if (bar) bar->endEvent();
}

// An index out of range is ignored; otherwise the entry's text and index are committed.
void Tool::choose(int index) {
    if (!live() || index < 0 || index >= items_.size()) return;
    commitFromWidget(items_.at(index), index);
}

void Tool::enterText(const QString& text) {
    if (!live()) return;
    // A text that is not in the list commits index -1.
    commitFromWidget(text, static_cast<int>(items_.indexOf(text)));
}

// Pointer events are only relayed as the bar's signals.
void Tool::pointerEnter() { emit bar_->mouseEnter(this); }

void Tool::pointerLeave() { emit bar_->mouseExit(this); }

// State is stored and synced before comboChange, so handlers read the new text and index.
void Tool::commitFromWidget(const QString& text, int index) {
    text_ = text;
    listIndex_ = index;
    sync();
    const QPointer<ActiveBar> bar = bar_;
    bar->beginEvent();
    emit bar->comboChange(this);
    if (bar) bar->endEvent();
}

// Made on first demand by a band, a menu or the menu bar. On a trigger the check state is first
// reset to checked_, so a check button changes only when the program calls setChecked.
QAction* Tool::action() {
    if (!action_) {
        action_ = new QAction(this);
        QAction* a = action_;
        QObject::connect(a, &QAction::triggered, this, [this]() {
            if (action_ && action_->isCheckable()) action_->setChecked(checked_);  // the program decides
            click();
        });
        sync();
    }
    return action_;
}

// Views whose widgets are gone are dropped before the rest are synced.
void Tool::sync() {
    if (action_) {
        QAction* a = action_;
        a->setText(caption_);
        a->setToolTip(toolTip_.isEmpty() ? caption_ : toolTip_);
        a->setStatusTip(description_);
        a->setCheckable(kind_ == ToolKind::CheckButton);
        a->setChecked(checked_);
        a->setEnabled(enabled_);
        a->setVisible(visible_);
        a->setShortcut(QKeySequence(shortcut_));
        // The menu is made once, the first time the kind is Menu; a later change of kind keeps it.
        if (kind_ == ToolKind::Menu && !a->menu()) {
            auto* menu = new QMenu();
            menu->setTitle(caption_);
            a->setMenu(menu);
            QObject::connect(menu, &QMenu::aboutToShow, this, [this]() {
                menuOpen_ = true;
                fillMenu();
            });
            // Menus report the item under the pointer; tool bar buttons report
            // through their widgets.
            QObject::connect(menu, &QMenu::hovered, this, [this](QAction* hoveredAction) {
                // A closed menu also relays the pointer over its items' tool bar buttons.
                if (!menuOpen_) return;
                // The hovered action is matched against the actions of the submenu's tools;
                // anything else counts as no tool.
                Tool* now = nullptr;
                for (Tool* sub : subTools_->all())
                    if (sub->action_ == hoveredAction) now = sub;
                // Enter and leave are reported only when the hovered tool changes, leave before
                // enter.
                if (now == menuHovered_) return;
                if (menuHovered_) menuHovered_->pointerLeave();
                menuHovered_ = now;
                if (now) now->pointerEnter();
            });
            QObject::connect(menu, &QMenu::aboutToHide, this, [this]() {
                menuOpen_ = false;
                // A tool still under the pointer when the menu closes is sent its leave.
                if (menuHovered_) menuHovered_->pointerLeave();
                menuHovered_ = nullptr;
            });
        }
        if (a->menu()) a->menu()->setTitle(caption_);
        // An empty menu is filled here; otherwise it is refilled each time it is about to show.
        if (kind_ == ToolKind::Menu && a->menu() && a->menu()->isEmpty()) fillMenu();
    }
    views_.erase(std::remove_if(views_.begin(), views_.end(), [](const View& v) { return v.widget.isNull(); }),
                 views_.end());
    for (View& v : views_) syncView(v);
}

// The menu is rebuilt from scratch. Lists, labels and controls have no menu form and are skipped;
// sub->action() makes a submenu's action, and its menu, when first needed.
void Tool::fillMenu() {
    QMenu* menu = action_ ? action_->menu() : nullptr;
    if (!menu) return;
    menu->clear();
    for (Tool* sub : subTools_->all()) {
        if (sub->kind() == ToolKind::Separator) {
            menu->addSeparator();
            continue;
        }
        if (sub->kind() == ToolKind::Button || sub->kind() == ToolKind::CheckButton || sub->kind() == ToolKind::Menu)
            menu->addAction(sub->action());
    }
}

// The view's action decides whether it stays in the tool bar. The label named "caption" is a
// list's caption and is hidden while the caption is empty.
void Tool::syncView(View& view) {
    if (view.action) view.action->setVisible(visible_);
    QWidget* w = view.widget;
    if (!w) return;
    w->setEnabled(enabled_);
    w->setToolTip(toolTip_.isEmpty() ? caption_ : toolTip_);
    if (auto* label = w->findChild<QLabel*>(QStringLiteral("caption"))) {
        label->setText(caption_);
        label->setVisible(!caption_.isEmpty());
    }
    if (auto* label = qobject_cast<QLabel*>(w)) label->setText(caption_);
    if (auto* combo = w->findChild<QComboBox*>()) {
        const QSignalBlocker block(combo);
        combo->setEditable(editable_);
        // Only what changed reaches the combo: a refilled list is given whole,
        // entries added at the end are appended, anything else leaves it be
        // (a list of tens of thousands of numbers is not compared or redrawn
        // for each change of the tool's text or state).
        auto* entries = dynamic_cast<EntryListModel*>(combo->model());
        // Refilled when the list was replaced (the generation differs), shrank, or the combo's
        // count differs from what this view last gave it. With 100 shown, 150 held and all else
        // equal, only the last 50 are appended.
        if (view.generation != itemsGeneration_ || view.shown > items_.size() || combo->count() != view.shown) {
            if (entries) {
                entries->refill(items_);
            } else {
                combo->clear();
                combo->addItems(items_);
            }
        } else if (view.shown < items_.size()) {
            if (entries) entries->append(items_.mid(view.shown));
            else combo->addItems(items_.mid(view.shown));
        }
        view.generation = itemsGeneration_;
        view.shown = items_.size();
        // Signals are blocked, so setting the index, -1 included, reports no change to the
        // program.
        combo->setCurrentIndex(listIndex_);
        if (editable_ && combo->lineEdit()) {
            if (combo->lineEdit()->text() != text_) combo->lineEdit()->setText(text_);
            // The text box exists only while the list is editable, so it is watched here rather
            // than when the view is built; watching it again only points it at this tool.
            bar_->watch(combo->lineEdit(), this);
        }
        // A width of 0 or less falls back to 120 pixels.
        combo->setMinimumWidth(width_ > 0 ? width_ : 120);
    }
}

// ---- Band ---------------------------------------------------------------------

Band::Band(ActiveBar* bar, const QString& name, BandKind kind, Band* parent)
    : QObject(bar), bar_(bar), name_(name), caption_(name), kind_(kind), parent_(parent),
      tools_(new ToolList(bar, this, nullptr)) {}

// Hosted controls are taken back first, so the program's widgets outlive the tool bar deleted
// below. Child bands are deleted by their parent.
Band::~Band() {
    detachControls();
    for (Band* child : children_) delete child;
    children_.clear();
    delete toolBar_;
}

// A child band is a tab: its visibility is its tab's. A top band's tool bar is shown or hidden
// only while a window is attached.
void Band::setVisible(bool visible) {
    visible_ = visible;
    if (parent_) {
        if (parent_->tabs_ && toolBar_) {
            const int i = parent_->tabs_->indexOf(toolBar_);
            if (i >= 0) parent_->tabs_->setTabVisible(i, visible);
        }
        return;
    }
    if (toolBar_ && bar_->window()) {
        toolBar_->setVisible(visible);
        // A band shown or hidden changes what fits on its row.
        bar_->scheduleLayout();
    }
}

Band* Band::childBand(const QString& name) const {
    for (Band* b : children_)
        if (b->name() == name) return b;
    return nullptr;
}

QList<Band*> Band::childBands() const { return QList<Band*>(children_.begin(), children_.end()); }

// Made on first demand: movable only for a top band that is not a menu bar. A band of child bands
// puts each child's tool bar into a tab, with the child's visibility, and builds at once.
QToolBar* Band::toolBar() {
    if (!toolBar_) {
        toolBar_ = new QToolBar(caption_);
        toolBar_->setObjectName(name_);
        toolBar_->setMovable(parent_ == nullptr && kind_ != BandKind::MenuBar);
        toolBar_->setFloatable(false);
        toolBar_->setContextMenuPolicy(Qt::CustomContextMenu);
        toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
        QToolBar* tb = toolBar_;
        QObject::connect(tb, &QWidget::customContextMenuRequested, bar_,
                         [this, tb](const QPoint& pos) { bar_->showContextMenu(tb, pos); });
        if (kind_ == BandKind::MenuBar) {
            auto* menuBar = new QMenuBar();
            menuBar->setObjectName(QStringLiteral("menubar"));
            menuBar->setNativeMenuBar(false);
            toolBar_->addWidget(menuBar);
        } else if (kind_ == BandKind::ChildBands) {
            tabs_ = new QTabWidget();
            tabs_->setDocumentMode(true);
            tabs_->setTabPosition(QTabWidget::North);
            toolBar_->addWidget(tabs_);
            for (Band* child : children_) {
                QToolBar* page = child->toolBar();
                const int i = tabs_->addTab(page, child->caption());
                tabs_->setTabVisible(i, child->visible());
            }
        }
        dirty_ = true;
        rebuild();
    }
    return toolBar_;
}

// Controls that sit in this tool bar are hidden and unparented before rebuild or deletion removes
// the widgets holding them.
void Band::detachControls() {
    if (!toolBar_) return;
    for (Tool* tool : tools_->all()) {
        QWidget* control = tool->control();
        if (control && toolBar_->isAncestorOf(control)) {
            control->hide();
            control->setParent(nullptr);
        }
    }
}

// A band of child bands rebuilds each child; a menu bar gets the listed actions again; a plain
// band drops its old entries and adds a view for each tool not hidden by the user.
void Band::rebuild() {
    dirty_ = false;
    if (!toolBar_) return;
    if (kind_ == BandKind::ChildBands) {
        for (Band* child : children_) child->rebuild();
        return;
    }
    if (kind_ == BandKind::MenuBar) {
        auto* menuBar = toolBar_->findChild<QMenuBar*>(QStringLiteral("menubar"));
        if (!menuBar) return;
        menuBar->clear();
        for (int i = 0; i < tools_->count(); ++i) {
            if (tools_->userHidden_[static_cast<size_t>(i)]) continue;
            Tool* tool = tools_->item(i);
            if (tool->kind() == ToolKind::Separator) menuBar->addSeparator();
            else if (tool->kind() == ToolKind::Button || tool->kind() == ToolKind::CheckButton ||
                     tool->kind() == ToolKind::Menu)
                menuBar->addAction(tool->action());
        }
        return;
    }
    detachControls();
    // A copy, since removing actions changes the list. Only actions the tool bar is parent of are
    // deleted; a tool's own action is reused.
    const QList<QAction*> old = toolBar_->actions();
    for (QAction* a : old) {
        toolBar_->removeAction(a);
        if (a->parent() == toolBar_) delete a;
    }
    for (int i = 0; i < tools_->count(); ++i) {
        if (tools_->userHidden_[static_cast<size_t>(i)]) continue;
        addView(toolBar_, tools_->item(i));
    }
}

// Separators and the three action kinds are added as actions; labels, lists and controls get a
// widget, recorded as a view so sync keeps it current.
void Band::addView(QToolBar* into, Tool* tool) {
    switch (tool->kind()) {
    case ToolKind::Separator:
        into->addSeparator();
        return;
    case ToolKind::Button:
    case ToolKind::CheckButton:
    case ToolKind::Menu: {
        QAction* a = tool->action();
        into->addAction(a);
        // The button the tool bar made for the action is watched for the pointer; a menu button
        // opens its menu at once.
        if (auto* button = qobject_cast<QToolButton*>(into->widgetForAction(a))) {
            if (tool->kind() == ToolKind::Menu) button->setPopupMode(QToolButton::InstantPopup);
            bar_->watch(button, tool);
        }
        return;
    }
    case ToolKind::Label: {
        auto* label = new QLabel(tool->caption());
        label->setContentsMargins(4, 0, 4, 0);
        if (tool->width() > 0) label->setMinimumWidth(tool->width());
        QAction* a = into->addWidget(label);
        // Each rebuild adds a view; sync drops those whose widgets have gone.
        tool->views_.push_back({label, a});
        bar_->watch(label, tool);
        tool->syncView(tool->views_.back());
        return;
    }
    case ToolKind::Combo: {
        auto* box = new QWidget();
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(2, 0, 2, 0);
        layout->setSpacing(4);
        auto* caption = new QLabel();
        caption->setObjectName(QStringLiteral("caption"));
        auto* combo = new QComboBox();
        // Replacing the model lets syncView hand the combo whole lists; the model is the combo's
        // child.
        combo->setModel(new EntryListModel(combo));
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        layout->addWidget(caption);
        layout->addWidget(combo);
        // activated comes only from the user's choice, never from setCurrentIndex in syncView.
        QObject::connect(combo, &QComboBox::activated, tool, [tool, combo](int index) {
            tool->commitFromWidget(combo->itemText(index), index);
        });
        QAction* a = into->addWidget(box);
        tool->views_.push_back({box, a});
        bar_->watch(box, tool);
        bar_->watch(combo, tool);
        tool->syncView(tool->views_.back());
        return;
    }
    // The program's control moves into a new host; detachControls takes it back before the next
    // rebuild.
    case ToolKind::Control: {
        auto* host = new QWidget();
        auto* layout = new QHBoxLayout(host);
        layout->setContentsMargins(2, 0, 2, 0);
        if (QWidget* control = tool->control()) {
            layout->addWidget(control);
            control->show();
        }
        QAction* a = into->addWidget(host);
        tool->views_.push_back({host, a});
        bar_->watch(host, tool);
        tool->syncView(tool->views_.back());
        return;
    }
    }
}

// ---- ActiveBar ----------------------------------------------------------------

ActiveBar::ActiveBar() : tools_(new ToolList(this, nullptr, nullptr)) {}

ActiveBar::~ActiveBar() { clear(); }

// bands_ is emptied before any band is deleted, so allBands finds nothing meanwhile.
void ActiveBar::clear() {
    std::vector<Band*> bands;
    bands.swap(bands_);
    for (Band* b : bands) delete b;  // child bands are deleted with their tool bars' owners below
    // Tools are deleted at once here, not later.
    for (Tool* t : tools_->all()) delete t;
    tools_->tools_.clear();
    tools_->userHidden_.clear();
    // The filters on watched widgets stay, but eventFilter then finds no tool for them.
    watched_.clear();
}

Band* ActiveBar::band(const QString& name) const {
    for (Band* b : bands_)
        if (b->name() == name) return b;
    return nullptr;
}

QList<Band*> ActiveBar::bands() const { return QList<Band*>(bands_.begin(), bands_.end()); }

// Each top band followed by its direct children: one level of nesting only.
QList<Band*> ActiveBar::allBands() const {
    QList<Band*> out;
    for (Band* b : bands_) {
        out.append(b);
        for (Band* c : b->childBands()) out.append(c);
    }
    return out;
}

// A child band's path is "parent/child", for example "Main/Edit"; a top band's is its name.
QString ActiveBar::pathOf(const Band* band) {
    if (!band) return {};
    return band->parentBand() ? band->parentBand()->name() + QLatin1Char('/') + band->name() : band->name();
}

// "Main/Edit" finds child Edit of top band Main, "Main" finds Main; "a/b/c" or an unknown top band
// gives null.
Band* ActiveBar::bandByPath(const QString& path) const {
    const QStringList parts = path.split(QLatin1Char('/'));
    Band* b = band(parts.value(0));
    if (b && parts.size() == 2) return b->childBand(parts.at(1));
    return parts.size() <= 2 ? b : nullptr;
}

// Only marks the band; layoutNow rebuilds it.
void ActiveBar::bandChanged(Band* band) {
    band->dirty_ = true;
    scheduleLayout();
}

// Many changes in one pass of the event loop give one layoutNow.
void ActiveBar::scheduleLayout() {
    if (layoutScheduled_) return;
    layoutScheduled_ = true;
    QTimer::singleShot(0, this, [this]() { layoutNow(); });
}

// Events nest; only the outermost endEvent, and only when a layout was put off, schedules it.
void ActiveBar::endEvent() {
    if (--inEvent_ > 0 || !layoutAfterEvent_) return;
    // Still inside the widget's own signal: rebuild from the event loop.
    layoutAfterEvent_ = false;
    scheduleLayout();
}

void ActiveBar::recalcLayout() { scheduleLayout(); }

// A layout arriving inside a tool's signal is put off until that event ends.
void ActiveBar::layoutNow() {
    layoutScheduled_ = false;
    if (inEvent_ > 0) {
        layoutAfterEvent_ = true;
        return;
    }
    for (Band* b : allBands()) {
        if (b->dirty_) b->rebuild();
    }
    wrapRows();
}

// The event filter moves from the previous window to the new one; null detaches, and placeBands
// then returns at once.
void ActiveBar::attach(QMainWindow* window) {
    if (windowObject_) windowObject_->removeEventFilter(this);
    window_ = window;
    windowObject_ = window;
    if (window) window->installEventFilter(this);
    placeBands();
}

// Greedy wrapping of top bands. At 800 pixels with hints 500 and 350, the first uses 504 and the
// second would make 858, so it starts a new row. A hidden band takes no width but keeps a forced
// break; breaks are touched only when they differ.
void ActiveBar::wrapRows() {
    if (!window_) return;
    // Room beside each band for the window's layout between neighbours.
    constexpr int kSpacing = 4;
    const int available = window_->width();
    bool first = true;
    int used = 0;
    for (Band* b : bands_) {
        if (b->dockedBottom() || !b->toolBar_) continue;
        QToolBar* tb = b->toolBar_;
        bool rowBreak = !first && b->newRow();
        if (rowBreak) used = 0;
        if (!first && !tb->isHidden()) {
            const int width = tb->sizeHint().width() + kSpacing;
            if (!rowBreak && used > 0 && used + width > available) {
                rowBreak = true;
                used = 0;
            }
            used += width;
        } else if (first && !tb->isHidden()) {
            used = tb->sizeHint().width() + kSpacing;
        }
        first = false;
        if (window_->toolBarBreak(tb) != rowBreak) {
            if (rowBreak) window_->insertToolBarBreak(tb);
            else window_->removeToolBarBreak(tb);
        }
    }
}

// Makes each band's tool bar, docks it top or bottom, puts a break before a band asking for a new
// row (never the first of its area), then lays out at once.
void ActiveBar::placeBands() {
    if (!window_) return;
    bool firstTop = true;
    bool firstBottom = true;
    for (Band* b : bands_) {
        QToolBar* tb = b->toolBar();
        const Qt::ToolBarArea area = b->dockedBottom() ? Qt::BottomToolBarArea : Qt::TopToolBarArea;
        bool& first = b->dockedBottom() ? firstBottom : firstTop;
        if (!first && b->newRow()) window_->addToolBarBreak(area);
        first = false;
        window_->addToolBar(area, tb);
        tb->setVisible(b->visible());
    }
    layoutNow();
}

// The filter and the destroyed link are installed once per widget; the entry goes when the widget
// is destroyed.
void ActiveBar::watch(QObject* widget, Tool* tool) {
    if (!widget || !tool) return;
    if (!watched_.contains(widget)) {
        widget->installEventFilter(this);
        QObject::connect(widget, &QObject::destroyed, this, [this](QObject* gone) { watched_.remove(gone); });
    }
    watched_.insert(widget, tool);
}

bool ActiveBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowObject_.data()) {
        // Only while it is still the main window (not while it is destroyed).
        if (event->type() == QEvent::Resize && qobject_cast<QMainWindow*>(watched)) wrapRows();
        return false;
    }
    auto it = watched_.constFind(watched);
    if (it != watched_.constEnd() && it.value()) {
        Tool* tool = it.value();
        // A list reports the pointer through its box; the list inside only guards its choice.
        const bool inner = qobject_cast<QLineEdit*>(watched) || qobject_cast<QComboBox*>(watched);
        switch (event->type()) {
        case QEvent::Enter:
            if (!inner) tool->pointerEnter();
            break;
        case QEvent::Leave:
            if (!inner) tool->pointerLeave();
            break;
        case QEvent::Wheel:
            // Turning the wheel over a closed list chooses nothing.
            if (qobject_cast<QComboBox*>(watched)) return true;
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            auto* combo = qobject_cast<QComboBox*>(watched);
            // Keys reaching a list go through listKey first; those it handles stop here.
            if (combo && listKey(combo, tool, key)) return true;
            if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) break;
            auto* edit = qobject_cast<QLineEdit*>(watched);
            if (edit) {
                // Enter in a list's text box commits the typed text.
                if (tool->live()) tool->enterText(edit->text());
                return true;  // the list's own Enter handling never runs
            }
            break;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Keys other than Enter only move the entry shown; the program learns of a choice only through
// Enter.
bool ActiveBar::listKey(QComboBox* combo, Tool* tool, QKeyEvent* key) {
    // The keyboard reaches a list through the list itself (an editable one
    // hands the keys straight to its text box). Keys that would pick another
    // entry of a closed list only show it; Enter commits the entry shown, or
    // the text typed.
    const int count = combo->count();
    int to = -1;
    const bool alt = key->modifiers() & Qt::AltModifier;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (combo->isEditable() && combo->lineEdit()) {
            if (tool->live()) tool->enterText(combo->lineEdit()->text());
        } else if (combo->currentIndex() >= 0) {
            if (tool->live()) tool->choose(combo->currentIndex());
        }
        return true;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        if (alt) return false;  // opens the list
        // From entry 5, PageUp goes to 0 (max of 0 and -5); from entry 2, Up goes to 1.
        to = std::max(0, combo->currentIndex() - (key->key() == Qt::Key_Up ? 1 : 10));
        break;
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        if (alt) return false;
        // Down on the last entry stays there; on an empty list `to` is -1 and the last check skips
        // it.
        to = std::min(count - 1, combo->currentIndex() + (key->key() == Qt::Key_Down ? 1 : 10));
        break;
    case Qt::Key_Home:
        if (combo->isEditable()) return false;  // moves in the text
        to = 0;
        break;
    case Qt::Key_End:
        if (combo->isEditable()) return false;
        to = count - 1;
        break;
    default: {
        // A letter picks the next entry that begins with it.
        const QString text = key->text();
        if (combo->isEditable() || text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace() ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        // The search starts after the current entry and wraps: with 4 entries and entry 2 shown it
        // tries 3, 0, 1, 2. With none shown (-1) it starts at 0.
        for (int step = 1; step <= count; ++step) {
            const int i = (combo->currentIndex() + step + count) % count;
            if (combo->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
                to = i;
                break;
            }
        }
        // No entry begins with the letter: the key is still eaten.
        if (to < 0) return true;
        break;
    }
    }
    // setCurrentIndex emits no activated, so nothing is committed until Enter.
    if (count > 0 && to >= 0 && tool->live()) combo->setCurrentIndex(to);
    return true;
}

// The only entry opens customising for the attached window.
void ActiveBar::showContextMenu(QToolBar* bar, const QPoint& pos) {
    QMenu menu;
    QAction* customizeAction = menu.addAction(QStringLiteral("Personalizare bara de comenzi..."));
    if (menu.exec(bar->mapToGlobal(pos)) == customizeAction) customize(window_);
}

}  // namespace cb
