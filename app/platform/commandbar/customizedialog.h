#pragma once
// The customise dialog: which bands show, which tools stand in each band and
// in which order. The program's own tools (lists, labels, hosted controls)
// keep their places; the user moves and takes off buttons and menus.
#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;

namespace cb {

class ActiveBar;
class Band;

class CustomizeDialog : public QDialog {
    Q_OBJECT
public:
    explicit CustomizeDialog(ActiveBar& bar, QWidget* parent = nullptr);

    QTreeWidget* tree() const { return tree_; }
    // What the buttons do, also for tests.
    bool moveUp(QTreeWidgetItem* item);
    bool moveDown(QTreeWidgetItem* item);
    // Writes the dialog's state into the bar (OK).
    void apply();
    // The item of a band ("Tool/BVM") or of the n-th tool of a band.
    QTreeWidgetItem* bandItem(const QString& path) const;
    QTreeWidgetItem* toolItem(const QString& path, int index) const;

private:
    bool movable(QTreeWidgetItem* item) const;
    bool swap(QTreeWidgetItem* item, int delta);

    ActiveBar& bar_;
    QTreeWidget* tree_;
};

}  // namespace cb
