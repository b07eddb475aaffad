/*
 * Shows the bar's bands and their tools as a tree, lets the user tick bands and tools on or off
 * and reorder tools, then writes the result back into the bar. The constructor copies each band's
 * state into tree items, tagging band items with their path and tool items with a pointer to their
 * Tool. The Up and Down buttons only rearrange those items. Nothing reaches the bar until apply()
 * reads the tree again, and ActiveBar::customize calls apply() only when the dialog is accepted.
 */
#include "platform/commandbar/customizedialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/commandbar/activebar.h"

namespace cb {

namespace {
// Item data slots: a band's path, a tool's Tool pointer, and the hidden flag of a tool the user
// cannot tick, kept so that apply() can write it back unchanged.
constexpr int kPathRole = Qt::UserRole;
constexpr int kToolRole = Qt::UserRole + 1;
constexpr int kHiddenRole = Qt::UserRole + 2;

bool userMovable(const Tool* tool) { return tool->userMovable(); }

// Tree text for a tool is a dashed line for separators; otherwise it is the caption with its '&'
// markers removed, or the tool's name when that leaves nothing.
QString toolLabel(const Tool* tool) {
    if (tool->kind() == ToolKind::Separator) return QStringLiteral("----------");
    QString text = tool->caption();
    text.remove(QLatin1Char('&'));
    if (text.isEmpty()) text = tool->name();
    return text;
}
}  // namespace

CustomizeDialog::CustomizeDialog(ActiveBar& bar, QWidget* parent) : QDialog(parent), bar_(bar) {
    setWindowTitle(QStringLiteral("Personalizare bara de comenzi"));
    tree_ = new QTreeWidget(this);
    tree_->setHeaderLabels({QStringLiteral("Benzi si unelte")});
    tree_->header()->setStretchLastSection(true);
    for (Band* band : bar_.allBands()) {
        // The parent band's item is looked up by its path; when none is found, the band's item
        // goes to the top level.
        QTreeWidgetItem* parentItem = band->parentBand() ? bandItem(ActiveBar::pathOf(band->parentBand())) : nullptr;
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(tree_);
        item->setText(0, band->caption());
        item->setData(0, kPathRole, ActiveBar::pathOf(band));
        if (band->userToggled()) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, band->visible() ? Qt::Checked : Qt::Unchecked);
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        }
        ToolList& list = band->tools();
        for (int i = 0; i < list.count(); ++i) {
            Tool* tool = list.item(i);
            auto* toolItem = new QTreeWidgetItem(item);
            toolItem->setText(0, toolLabel(tool));
            toolItem->setData(0, kToolRole, QVariant::fromValue<void*>(tool));
            // userHidden_ runs alongside the tool list, so entry i is the flag of tool i.
            const bool hidden = list.userHidden_[static_cast<size_t>(i)];
            if (userMovable(tool)) {
                toolItem->setFlags(toolItem->flags() | Qt::ItemIsUserCheckable);
                toolItem->setCheckState(0, hidden ? Qt::Unchecked : Qt::Checked);
            } else {
                toolItem->setFlags(toolItem->flags() & ~Qt::ItemIsUserCheckable);
                toolItem->setData(0, kHiddenRole, hidden);
                toolItem->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
            }
        }
    }
    tree_->expandToDepth(0);

    auto* up = new QPushButton(QStringLiteral("Mai &sus"), this);
    auto* down = new QPushButton(QStringLiteral("Mai &jos"), this);
    connect(up, &QPushButton::clicked, this, [this]() { moveUp(tree_->currentItem()); });
    connect(down, &QPushButton::clicked, this, [this]() { moveDown(tree_->currentItem()); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Renunta"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* side = new QVBoxLayout();
    side->addWidget(up);
    side->addWidget(down);
    side->addStretch();
    auto* row = new QHBoxLayout();
    row->addWidget(tree_);
    row->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    resize(420, 520);
}

// Breadth-first search over all items by kPathRole; tool items carry no path, so only band items
// can match. Returns nullptr for an unknown path.
QTreeWidgetItem* CustomizeDialog::bandItem(const QString& path) const {
    QList<QTreeWidgetItem*> stack;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) stack.append(tree_->topLevelItem(i));
    while (!stack.isEmpty()) {
        QTreeWidgetItem* item = stack.takeFirst();
        if (item->data(0, kPathRole).toString() == path) return item;
        for (int i = 0; i < item->childCount(); ++i) stack.append(item->child(i));
    }
    return nullptr;
}

// The index counts tool items only and skips child band items, so index 0 is the band's first tool
// even when a child band comes before it.
QTreeWidgetItem* CustomizeDialog::toolItem(const QString& path, int index) const {
    QTreeWidgetItem* band = bandItem(path);
    if (!band) return nullptr;
    int n = 0;
    for (int i = 0; i < band->childCount(); ++i) {
        QTreeWidgetItem* child = band->child(i);
        if (!child->data(0, kToolRole).isValid()) continue;
        if (n++ == index) return child;
    }
    return nullptr;
}

bool CustomizeDialog::movable(QTreeWidgetItem* item) const {
    if (!item || !item->data(0, kToolRole).isValid()) return false;
    return userMovable(static_cast<Tool*>(item->data(0, kToolRole).value<void*>()));
}

// Moves a tool item one place within its own band, but only past another movable tool; a fixed
// tool, a child band item or the end of the list stops it. Example: with A, L, B where L is a
// list, moveUp(B) returns false and nothing changes.
bool CustomizeDialog::swap(QTreeWidgetItem* item, int delta) {
    if (!movable(item)) return false;
    QTreeWidgetItem* parent = item->parent();
    const int from = parent->indexOfChild(item);
    const int to = from + delta;
    if (to < 0 || to >= parent->childCount() || !movable(parent->child(to))) return false;
    parent->takeChild(from);
    parent->insertChild(to, item);
    tree_->setCurrentItem(item);
    return true;
}

bool CustomizeDialog::moveUp(QTreeWidgetItem* item) { return swap(item, -1); }

bool CustomizeDialog::moveDown(QTreeWidgetItem* item) { return swap(item, 1); }

// Rebuilds each band's tool order and hidden flags from its tree children in tree order, and sets
// visibility only for bands the user may toggle. A band is rewritten only when the tree holds as
// many tools as the band does. The bar is laid out once, at the end.
void CustomizeDialog::apply() {
    for (Band* band : bar_.allBands()) {
        QTreeWidgetItem* item = bandItem(ActiveBar::pathOf(band));
        if (!item) continue;
        if (band->userToggled()) band->setVisible(item->checkState(0) == Qt::Checked);
        std::vector<Tool*> order;
        std::vector<bool> hidden;
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            if (!child->data(0, kToolRole).isValid()) continue;
            auto* tool = static_cast<Tool*>(child->data(0, kToolRole).value<void*>());
            order.push_back(tool);
            // Ticked means shown; an unmovable tool keeps the flag stored when the dialog opened.
            hidden.push_back(movable(child) ? child->checkState(0) != Qt::Checked
                                            : child->data(0, kHiddenRole).toBool());
        }
        ToolList& list = band->tools();
        if (order.size() == list.tools_.size()) {
            list.tools_ = order;
            list.userHidden_ = hidden;
            bar_.bandChanged(band);
        }
    }
    bar_.layoutNow();
}

// customizeEnd reports the outcome whether the dialog was accepted or not.
void ActiveBar::customize(QWidget* parent) {
    CustomizeDialog dialog(*this, parent);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted) dialog.apply();
    emit customizeEnd(accepted);
}

}  // namespace cb
