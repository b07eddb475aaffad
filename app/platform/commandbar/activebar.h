#pragma once
// The command bar: bands (tool bars, a menu bar, a status line, a band of
// tabbed child bands) holding tools (buttons, two-state buttons, lists,
// labels, hosted controls, drop-down menus) with numeric identifiers and
// names. The layout comes from a layout file (layoutfile.cpp describes the
// format); what the user changes in the customise dialog is saved apart and
// applied over it at the next start.
//
// A tool has one identity: it belongs to the bar's own collection and may
// stand in several bands (and menus) at once; a change made through any of
// them shows everywhere it stands.
//
// Events: a click on a button, a committed choice in a list (the user picks
// an entry or presses Enter in its text; refilling or setting a list from the
// program never fires), the pointer entering and leaving a tool, and the end
// of customisation.
#include <QAction>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QMainWindow>
#include <QTabWidget>
#include <QToolBar>
#include <QWidget>

#include <memory>
#include <stdexcept>
#include <vector>

class QComboBox;
class QKeyEvent;
class QPoint;

namespace cb {

enum class ToolKind { Button, CheckButton, Combo, Label, Control, Menu, Separator };
QString kindName(ToolKind kind);
// The kind named in a layout file; false when the name is unknown.
bool kindFromName(const QString& name, ToolKind* kind);

enum class BandKind { Normal, MenuBar, Status, ChildBands };

// A layout or changes file that cannot be read or written; the message names
// the file, in Romanian; the technical text is the system's or the JSON
// reader's own words, when there are any.
class LayoutError : public std::runtime_error {
public:
    explicit LayoutError(const QString& message, const QString& technical = QString());
    QString message() const { return message_; }
    QString technical() const { return technical_; }

private:
    QString message_;
    QString technical_;
};

class ActiveBar;
class Band;
class Tool;

// A collection of tools: the bar's own (every tool, found by name or by its
// identifier in decimal digits) or a band's or a menu's (the tools standing
// there, in order, found by name or by position from 0).
class ToolList {
public:
    int count() const { return static_cast<int>(tools_.size()); }
    // By position; nullptr outside 0 .. count()-1.
    Tool* item(int index) const;
    // By key: the tool's name; in the bar's collection also its identifier
    // written in decimal digits. nullptr when there is none.
    Tool* item(const QString& key) const;
    // Position of the first tool with that key, -1 when none.
    int indexOf(const QString& key) const;
    int indexOf(const Tool* tool) const;
    // Adds a tool by identifier and name. The bar creates it, or yields the
    // tool that has that identifier and name already; a band or menu also
    // places it at its end.
    Tool* add(int id, const QString& name);
    // Places a tool of the bar at a position (clamped to 0 .. count()).
    void insert(int index, Tool* tool);
    // Takes the tool at a position out of the band or menu; on the bar's own
    // collection, out of the bar and every band. Outside the range: nothing.
    void remove(int index);
    QList<Tool*> all() const { return QList<Tool*>(tools_.begin(), tools_.end()); }

private:
    friend class ActiveBar;
    friend class Band;
    friend class Tool;
    friend class LayoutReader;
    friend class CustomizeDialog;
    ToolList(ActiveBar* bar, Band* band, Tool* menu) : bar_(bar), band_(band), menu_(menu) {}
    void changed();

    ActiveBar* bar_;
    Band* band_;   // the band this list belongs to, or nullptr
    Tool* menu_;   // the menu tool this list belongs to, or nullptr
    std::vector<Tool*> tools_;
    std::vector<bool> userHidden_;  // band lists: placements the user took off in the customise dialog
};

class Tool : public QObject {
    Q_OBJECT
public:
    ~Tool() override;
    int id() const { return id_; }
    QString name() const { return name_; }
    ToolKind kind() const { return kind_; }
    void setKind(ToolKind kind);
    // Whether the user moves and takes off the tool (customise dialog,
    // changes file): buttons, menus and separators. Lists, labels and hosted
    // controls are the program's: they keep their places and stay shown.
    bool userMovable() const;

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    QString description() const { return description_; }
    void setDescription(const QString& description);
    QString toolTipText() const { return toolTip_; }
    void setToolTipText(const QString& text);
    QString category() const { return category_; }
    void setCategory(const QString& category) { category_ = category; }
    // A button tagged "customize" opens the customise dialog instead of firing a click.
    QString tag() const { return tag_; }
    void setTag(const QString& tag) { tag_ = tag; }
    QString shortcut() const { return shortcut_; }
    void setShortcut(const QString& keys);
    int width() const { return width_; }
    void setWidth(int pixels);

    // Lists: the text in the list's box, its entries and the chosen entry.
    QString text() const { return text_; }
    void setText(const QString& text);
    bool editable() const { return editable_; }  // takes typed text
    void setEditable(bool editable);
    int listCount() const { return static_cast<int>(items_.size()); }
    QString listItem(int index) const;
    QStringList list() const { return items_; }
    // Empties the list and its text.
    void clearList();
    // Entries added at the end; the text and the chosen entry stay. The
    // widgets showing the list take only the new entries.
    void addItem(const QString& entry);
    void addItems(const QStringList& entries);
    // The list emptied and given these entries at once: one update of the
    // bands, where an entry at a time redrew the whole list for each.
    void setList(const QStringList& entries);
    // -1 when no entry is chosen. Setting an index outside the list chooses
    // none and leaves the text as it is; setting a valid one sets the text.
    int listIndex() const { return listIndex_; }
    void setListIndex(int index);

    bool checked() const { return checked_; }
    void setChecked(bool checked);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool visible() const { return visible_; }
    void setVisible(bool visible);

    // The control a Control tool hosts (the tool does not own it).
    QWidget* control() const { return control_; }
    void setControl(QWidget* control);

    // The items of a Menu tool.
    ToolList& subTools() { return *subTools_; }

    // What the user does, for the program's tests and for the widgets: each
    // fires the bar's event as the widget would (a disabled or hidden tool
    // fires nothing).
    void click();
    void choose(int index);              // picks a list entry
    void enterText(const QString& text); // types a text and presses Enter
    void pointerEnter();
    void pointerLeave();

    ActiveBar* bar() const { return bar_; }
    // Buttons and menus: their one action, wherever they stand (made on first use).
    QAction* action();

private:
    friend class ActiveBar;
    friend class Band;
    friend class ToolList;
    friend class LayoutReader;
    Tool(ActiveBar* bar, int id, const QString& name);

    struct View {
        QPointer<QWidget> widget;   // the combo, label or host shown for this tool
        QPointer<QAction> action;   // the action that places it in a tool bar
        // Lists: the entries the combo shows, as the first `shown` entries
        // of the list of generation `generation` (-1: none shown yet).
        qint64 generation = -1;
        qsizetype shown = 0;
    };
    void sync();
    void syncView(View& view);
    // Menus: their items placed in the drop-down at once, so that an item's
    // shortcut works before the menu has ever been opened.
    void fillMenu();
    void commitFromWidget(const QString& text, int index);
    bool live() const { return enabled_ && visible_; }

    ActiveBar* bar_;
    int id_;
    QString name_;
    ToolKind kind_ = ToolKind::Button;
    QString caption_, description_, toolTip_, category_, tag_, shortcut_;
    int width_ = 0;
    QString text_;
    bool editable_ = false;
    QStringList items_;
    // Counts the times the list was replaced or emptied (entries added at
    // its end keep it): a combo showing the same generation only needs the
    // entries past those it shows.
    qint64 itemsGeneration_ = 0;
    int listIndex_ = -1;
    bool checked_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    QPointer<QWidget> control_;
    std::unique_ptr<ToolList> subTools_;
    QPointer<QAction> action_;
    std::vector<View> views_;
    QPointer<Tool> menuHovered_;  // menus: the item under the pointer
    bool menuOpen_ = false;       // menus: the drop-down is open
};

class Band : public QObject {
    Q_OBJECT
public:
    ~Band() override;
    QString name() const { return name_; }
    QString caption() const { return caption_; }
    BandKind kind() const { return kind_; }
    bool visible() const { return visible_; }
    void setVisible(bool visible);
    ToolList& tools() { return *tools_; }
    // Child bands (band kind ChildBands) by name; nullptr when none.
    Band* childBand(const QString& name) const;
    QList<Band*> childBands() const;
    Band* parentBand() const { return parent_; }
    // Where the band docks: the top of the window, or the bottom (status line).
    bool dockedBottom() const { return bottom_; }
    // Whether the user shows and hides the band (customise dialog, changes
    // file); false for the bands the program shows and hides itself.
    bool userToggled() const { return userToggled_; }
    bool newRow() const { return newRow_; }
    // The band's widget (a tool bar), built on first use.
    QToolBar* toolBar();

private:
    friend class ActiveBar;
    friend class ToolList;
    friend class Tool;
    friend class LayoutReader;
    Band(ActiveBar* bar, const QString& name, BandKind kind, Band* parent);
    void rebuild();
    void addView(QToolBar* into, Tool* tool);
    void detachControls();

    ActiveBar* bar_;
    QString name_;
    QString caption_;
    BandKind kind_;
    Band* parent_;
    bool visible_ = true;
    bool bottom_ = false;
    bool newRow_ = true;
    bool userToggled_ = true;
    std::unique_ptr<ToolList> tools_;
    std::vector<Band*> children_;
    QPointer<QToolBar> toolBar_;
    QPointer<QTabWidget> tabs_;  // ChildBands: one page per child band
    bool dirty_ = true;
};

class ActiveBar : public QObject {
    Q_OBJECT
public:
    ActiveBar();
    ~ActiveBar() override;

    // Replaces the whole layout with the one in `path` (layoutfile.cpp gives
    // the format). On any failure (missing, unreadable, malformed) it throws
    // LayoutError naming the file and keeps the layout it had.
    void loadLayout(const QString& path);
    // Applies the user's saved changes (bands shown, tools shown and their
    // order). Throws LayoutError naming the file when it cannot be read;
    // bands and tools it names that the layout lacks are skipped.
    void loadChanges(const QString& path);
    // Writes the user's changes; the file is replaced only once written whole.
    void saveChanges(const QString& path) const;

    Band* band(const QString& name) const;
    QList<Band*> bands() const;
    ToolList& tools() { return *tools_; }
    Tool* tool(const QString& key) const { return tools_->item(key); }

    // Lays the bar out again: the bands whose tools changed are rebuilt once
    // control returns to the event loop (a list may be refilled from inside
    // its own event); layoutNow() rebuilds them at once. While one of the
    // bar's events is being handled, neither rebuilds: a message box shown
    // by the handler runs the event loop, and the widget that fired the
    // event must outlive it. The bands are rebuilt once the handler is done.
    void recalcLayout();
    void layoutNow();
    int autoSize() const { return autoSize_; }
    void setAutoSize(int value) { autoSize_ = value; }

    // Places the bands on a main window, in layout order.
    void attach(QMainWindow* window);
    QMainWindow* window() const { return window_; }

    // Opens the customise dialog (modal); OK applies the changes and ends
    // customisation with true, Cancel with false.
    void customize(QWidget* parent = nullptr);
    // Ends customisation as the dialog does (fires customizeEnd).
    void endCustomize(bool accepted) { emit customizeEnd(accepted); }

    // Every band, child bands included, in layout order.
    QList<Band*> allBands() const;
    // A band or child band by its path: "Tool/BVM".
    Band* bandByPath(const QString& path) const;
    static QString pathOf(const Band* band);

signals:
    void toolClick(cb::Tool* tool);
    void comboChange(cb::Tool* tool);
    void mouseEnter(cb::Tool* tool);
    void mouseExit(cb::Tool* tool);
    void customizeEnd(bool accepted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Tool;
    friend class Band;
    friend class ToolList;
    friend class LayoutReader;
    friend class CustomizeDialog;
    void clear();
    void bandChanged(Band* band);
    void placeBands();
    // Starts a new row of bands wherever the next band would not fit beside
    // the ones before it in the window's width, so that no tool hides behind
    // a band's overflow arrow; the rows the layout starts stay.
    void wrapRows();
    void watch(QObject* widget, Tool* tool);
    void scheduleLayout();
    void showContextMenu(QToolBar* bar, const QPoint& pos);
    // A key pressed in a list; true when the bar has dealt with it.
    bool listKey(QComboBox* combo, Tool* tool, QKeyEvent* key);
    // Around every event the bar fires (see recalcLayout).
    void beginEvent() { ++inEvent_; }
    void endEvent();

    std::unique_ptr<ToolList> tools_;
    std::vector<Band*> bands_;  // top-level bands, layout order
    QPointer<QMainWindow> window_;
    // The same window as the object the event filter is handed: compared as
    // a QObject, since the filter still sees its events while ~QWidget runs,
    // when it is a QMainWindow no more.
    QPointer<QObject> windowObject_;
    int autoSize_ = 0;
    bool layoutScheduled_ = false;
    int inEvent_ = 0;                // events of the bar being handled
    bool layoutAfterEvent_ = false;  // a rebuild waits for them to end
    QHash<QObject*, QPointer<Tool>> watched_;
};

}  // namespace cb
