// The command bar's model and its widgets: finding tools, one identity
// wherever a tool stands, run-time tools, and which user actions fire events.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <functional>

#include "barfixture.h"
#include "fixtures.h"
#include "platform/commandbar/activebar.h"

using cb::ActiveBar;
using cb::Tool;
using cb::ToolKind;

namespace {

class ActiveBarTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        writeFile(QStringLiteral("bar.tb2"), smallLayout());
        bar = std::make_unique<ActiveBar>();
        bar->loadLayout(file(QStringLiteral("bar.tb2")));
        QObject::connect(bar.get(), &ActiveBar::toolClick, [this](Tool* t) { events << QStringLiteral("click %1").arg(t->id()); });
        QObject::connect(bar.get(), &ActiveBar::comboChange, [this](Tool* t) {
            events << QStringLiteral("change %1 '%2' %3").arg(t->id()).arg(t->text()).arg(t->listIndex());
        });
        QObject::connect(bar.get(), &ActiveBar::mouseEnter, [this](Tool* t) { events << QStringLiteral("enter %1").arg(t->id()); });
        QObject::connect(bar.get(), &ActiveBar::mouseExit, [this](Tool* t) { events << QStringLiteral("leave %1").arg(t->id()); });
    }
    void TearDown() override {
        bar.reset();
        ProgramFolderTest::TearDown();
    }
    cb::Band* child(const char* name) { return bar->band(QStringLiteral("Tool"))->childBand(QString::fromLatin1(name)); }
    std::unique_ptr<ActiveBar> bar;
    QStringList events;
};

TEST_F(ActiveBarTest, FindsBandsAndToolsByNameAndIdentifierKey) {
    ASSERT_NE(bar->band(QStringLiteral("Meniu")), nullptr);
    EXPECT_EQ(bar->band(QStringLiteral("Nimic")), nullptr);
    EXPECT_EQ(child("Nimic"), nullptr);
    ASSERT_NE(child("X"), nullptr);
    EXPECT_EQ(bar->bandByPath(QStringLiteral("Tool/Y")), child("Y"));

    // The bar's collection: a name gives the first tool of that name; digits give the identifier.
    EXPECT_EQ(bar->tool(QStringLiteral("Interogare2"))->id(), 11);
    EXPECT_EQ(bar->tool(QStringLiteral("12"))->name(), QStringLiteral("Interogare2"));
    EXPECT_EQ(bar->tool(QStringLiteral("13")), nullptr);
    // A band's collection: by name within the band, by position from 0; digits are no key there.
    EXPECT_EQ(child("Y")->tools().item(QStringLiteral("Interogare2"))->id(), 12);
    EXPECT_EQ(child("Y")->tools().item(QStringLiteral("12")), nullptr);
    EXPECT_EQ(child("X")->tools().item(1)->id(), 10);
    EXPECT_EQ(child("X")->tools().item(3), nullptr);
    EXPECT_EQ(child("X")->tools().item(-1), nullptr);
    // Initial states come from the layout.
    EXPECT_FALSE(bar->band(QStringLiteral("Unelte"))->visible());
    EXPECT_EQ(bar->tool(QStringLiteral("mMeniu"))->subTools().count(), 3);
}

TEST_F(ActiveBarTest, ATouchesEveryPlaceItStands) {
    Tool* inBand = child("X")->tools().item(QStringLiteral("tA"));
    inBand->setCaption(QStringLiteral("Alt text"));
    inBand->setVisible(false);
    EXPECT_EQ(bar->tool(QStringLiteral("1"))->caption(), QStringLiteral("Alt text"));
    EXPECT_EQ(bar->band(QStringLiteral("Unelte"))->tools().item(0), inBand);
    EXPECT_FALSE(bar->tool(QStringLiteral("tA"))->visible());
}

TEST_F(ActiveBarTest, RunTimeToolsAreAddedInsertedBeforeTheLastAndRemoved) {
    cb::ToolList& x = child("X")->tools();
    Tool* value = bar->tools().add(404, QStringLiteral("Interogare1"));
    value->setKind(ToolKind::Combo);
    value->setEditable(true);
    value->setCaption(QStringLiteral("Data"));
    x.insert(x.count() - 1, value);
    ASSERT_EQ(x.count(), 4);
    EXPECT_EQ(x.item(2), value);
    EXPECT_EQ(x.item(3)->id(), 11);  // the number list stays last
    EXPECT_EQ(bar->tool(QStringLiteral("404")), value);

    // Adding it again under the same identifier and name yields the same tool.
    EXPECT_EQ(bar->tools().add(404, QStringLiteral("Interogare1")), value);
    EXPECT_NE(bar->tools().add(404, QStringLiteral("Alta")), value);

    x.remove(x.indexOf(QStringLiteral("Interogare1")));
    EXPECT_EQ(x.count(), 3);
    EXPECT_EQ(x.indexOf(QStringLiteral("Interogare1")), -1);
    EXPECT_EQ(bar->tool(QStringLiteral("Interogare1")), value) << "taken off the band, still in the bar";
    x.remove(7);  // outside: nothing
    EXPECT_EQ(x.count(), 3);

    // Out of the bar's collection: out of every band too.
    bar->tools().remove(bar->tools().indexOf(QStringLiteral("1")));
    EXPECT_EQ(child("X")->tools().indexOf(QStringLiteral("tA")), -1);
    EXPECT_EQ(bar->band(QStringLiteral("Unelte"))->tools().indexOf(QStringLiteral("tA")), -1);
    EXPECT_EQ(bar->tool(QStringLiteral("tA")), nullptr);
}

TEST_F(ActiveBarTest, ListsChangeFromTheProgramWithoutEvents) {
    Tool* list = bar->tool(QStringLiteral("Lista"));
    list->setListIndex(1);
    EXPECT_EQ(list->text(), QStringLiteral("doi"));
    list->addItem(QStringLiteral("trei"));
    list->setListIndex(5);  // outside: no entry chosen, the text stays
    EXPECT_EQ(list->listIndex(), -1);
    EXPECT_EQ(list->text(), QStringLiteral("doi"));
    list->clearList();
    EXPECT_EQ(list->listCount(), 0);
    EXPECT_EQ(list->text(), QString());
    list->setListIndex(0);  // an empty list stays empty
    EXPECT_EQ(list->listIndex(), -1);
    EXPECT_EQ(list->text(), QString());
    EXPECT_TRUE(events.isEmpty()) << events.join(QStringLiteral(", ")).toStdString();
}

TEST_F(ActiveBarTest, UserActionsFireEventsOnlyOnLiveTools) {
    Tool* a = bar->tool(QStringLiteral("tA"));
    Tool* list = bar->tool(QStringLiteral("Lista"));
    a->click();
    list->choose(1);
    bar->tool(QStringLiteral("12"))->enterText(QStringLiteral("scris"));
    a->setEnabled(false);
    a->click();
    list->setVisible(false);
    list->choose(0);
    list->setVisible(true);
    list->choose(9);  // no such entry
    EXPECT_EQ(events, (QStringList{QStringLiteral("click 1"), QStringLiteral("change 10 'doi' 1"),
                                   QStringLiteral("change 12 'scris' -1")}));
}

// The real widgets: a committed choice or Enter fires once; a refill fires nothing.
TEST_F(ActiveBarTest, WidgetsFireOnCommitOnly) {
    QMainWindow window;
    bar->attach(&window);
    QToolBar* x = child("X")->toolBar();
    QList<QComboBox*> combos = x->findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), 2);
    QComboBox* list = combos.at(0);
    ASSERT_EQ(list->count(), 2);

    Tool* tool = bar->tool(QStringLiteral("Lista"));
    tool->clearList();
    tool->addItem(QStringLiteral("a"));
    tool->addItem(QStringLiteral("b"));
    tool->setListIndex(1);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText(), QStringLiteral("b"));
    EXPECT_TRUE(events.isEmpty());
    // A whole list given at once replaces the entries and the choice, also
    // in the widget, without an event.
    const QStringList multe = {QStringLiteral("Secţia 1"), QStringLiteral("O'Brien"), QStringLiteral("c")};
    tool->setList(multe);
    EXPECT_EQ(tool->list(), multe);
    EXPECT_EQ(tool->listIndex(), -1);
    EXPECT_EQ(tool->text(), QString());
    QStringList vazut;
    for (int i = 0; i < list->count(); ++i) vazut << list->itemText(i);
    EXPECT_EQ(vazut, multe);
    EXPECT_TRUE(events.isEmpty());
    tool->setList({QStringLiteral("a"), QStringLiteral("b")});
    tool->setListIndex(1);
    EXPECT_EQ(list->currentText(), QStringLiteral("b"));

    emit list->activated(0);  // as the popup does when the user picks an entry
    EXPECT_EQ(events, QStringList{QStringLiteral("change 10 'a' 0")});
    EXPECT_EQ(tool->text(), QStringLiteral("a"));

    // The wheel over a closed list chooses nothing.
    QWheelEvent wheel(QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(events.size(), 1);

    // Typing, then Enter, in an editable list.
    QComboBox* typed = child("Y")->toolBar()->findChild<QComboBox*>();
    ASSERT_NE(typed, nullptr);
    ASSERT_NE(typed->lineEdit(), nullptr);
    typed->lineEdit()->setText(QStringLiteral("123"));
    EXPECT_EQ(events.size(), 1);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(typed->lineEdit(), &enter);
    EXPECT_EQ(events.size(), 2);
    EXPECT_EQ(events.last(), QStringLiteral("change 12 '123' -1"));
    EXPECT_EQ(bar->tool(QStringLiteral("12"))->text(), QStringLiteral("123"));
}

// A list's widgets take only what changed: entries added at the end are
// appended, a refill replaces the whole list, a change of text or state
// leaves the entries alone (a list of thousands of numbers filled one entry
// at a time used to be emptied and filled again for every entry). A tool
// standing in two bands keeps both widgets the same.
TEST_F(ActiveBarTest, AListsWidgetsTakeOnlyWhatChanged) {
    QMainWindow window;
    bar->attach(&window);
    Tool* tool = bar->tool(QStringLiteral("Lista"));
    auto combos = [&] {
        QList<QComboBox*> out;
        for (const char* band : {"X", "Y"})
            for (QComboBox* c : child(band)->toolBar()->findChildren<QComboBox*>())
                if (c->parentWidget()->findChild<QLabel*>(QStringLiteral("caption"))->text() == QStringLiteral("Lista:"))
                    out << c;
        return out;
    };
    struct Pas {
        const char* ce;
        std::function<void()> fa;
        QStringList lista;
        int adaugate, scoase;  // rows inserted into and removed from each widget
    };
    const Pas pasi[] = {
        {"one entry added", [&] { tool->addItem(QStringLiteral("trei")); }, {"unu", "doi", "trei"}, 1, 0},
        {"entries added at once", [&] { tool->addItems({QStringLiteral("Secţia 4"), QStringLiteral("O'Brien")}); },
         {"unu", "doi", "trei", "Secţia 4", "O'Brien"}, 2, 0},
        {"nothing added", [&] { tool->addItems({}); }, {"unu", "doi", "trei", "Secţia 4", "O'Brien"}, 0, 0},
        {"text, choice and state changed",
         [&] {
             tool->setListIndex(3);
             tool->setText(QStringLiteral("x"));
             tool->setEnabled(false);
             tool->setEnabled(true);
         },
         {"unu", "doi", "trei", "Secţia 4", "O'Brien"}, 0, 0},
        {"the tool placed in a second band as well",
         [&] {
             child("Y")->tools().insert(0, tool);
             bar->layoutNow();
         },
         {"unu", "doi", "trei", "Secţia 4", "O'Brien"}, 0, 0},
        {"one more entry, in both", [&] { tool->addItem(QStringLiteral("șase")); },
         {"unu", "doi", "trei", "Secţia 4", "O'Brien", "șase"}, 1, 0},
        {"refilled", [&] { tool->setList({QStringLiteral("a"), QStringLiteral("b")}); }, {"a", "b"}, 2, 6},
        {"emptied, then filled", [&] {
             tool->clearList();
             tool->addItems({QStringLiteral("c")});
         },
         {"c"}, 1, 2},
    };
    for (const Pas& p : pasi) {
        SCOPED_TRACE(p.ce);
        std::vector<std::pair<int, int>> numarat;
        std::vector<QMetaObject::Connection> legaturi;
        const QList<QComboBox*> inainte = combos();
        numarat.reserve(static_cast<size_t>(inainte.size()));  // the counters stay where the signals count
        for (QComboBox* c : inainte) {
            numarat.emplace_back(0, 0);
            auto& n = numarat.back();
            legaturi.push_back(QObject::connect(c->model(), &QAbstractItemModel::rowsInserted,
                                                [&n](const QModelIndex&, int a, int b) { n.first += b - a + 1; }));
            legaturi.push_back(QObject::connect(c->model(), &QAbstractItemModel::rowsRemoved,
                                                [&n](const QModelIndex&, int a, int b) { n.second += b - a + 1; }));
            legaturi.push_back(QObject::connect(c->model(), &QAbstractItemModel::modelReset, [&n] { n.second += 1000; }));
        }
        p.fa();
        for (const auto& l : legaturi) QObject::disconnect(l);
        EXPECT_EQ(tool->list(), p.lista);
        const QList<QComboBox*> dupa = combos();
        ASSERT_FALSE(dupa.isEmpty());
        for (QComboBox* c : dupa) {
            QStringList vazut;
            for (int i = 0; i < c->count(); ++i) vazut << c->itemText(i);
            EXPECT_EQ(vazut, p.lista);
        }
        for (size_t i = 0; i < numarat.size(); ++i) {
            EXPECT_EQ(numarat[i].first, p.adaugate) << "widget " << i;
            EXPECT_EQ(numarat[i].second, p.scoase) << "widget " << i;
        }
    }
    EXPECT_EQ(combos().size(), 2);
    EXPECT_TRUE(events.isEmpty()) << "the program's changes fire nothing";
}

TEST_F(ActiveBarTest, ButtonsClickAndKeepTheProgramsCheckedState) {
    QMainWindow window;
    bar->attach(&window);
    QToolBar* unelte = bar->band(QStringLiteral("Unelte"))->toolBar();
    Tool* b = bar->tool(QStringLiteral("tB"));
    QAction* action = nullptr;
    for (QAction* a : unelte->actions())
        if (a->text() == QStringLiteral("B")) action = a;
    ASSERT_NE(action, nullptr);
    action->trigger();
    EXPECT_EQ(events, QStringList{QStringLiteral("click 2")});
    EXPECT_FALSE(action->isChecked()) << "the click alone does not check the tool";
    b->setChecked(true);
    EXPECT_TRUE(action->isChecked());
    EXPECT_FALSE(unelte->isVisible());
    bar->band(QStringLiteral("Unelte"))->setVisible(true);
    EXPECT_FALSE(unelte->isHidden());
}

TEST_F(ActiveBarTest, PointerEnteringAndLeavingAWidgetIsReported) {
    QMainWindow window;
    bar->attach(&window);
    QToolBar* x = child("X")->toolBar();
    QWidget* button = x->widgetForAction(bar->tool(QStringLiteral("tA"))->action());
    ASSERT_NE(button, nullptr);
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &enter);
    QApplication::sendEvent(button, &leave);
    QComboBox* list = x->findChild<QComboBox*>();
    QApplication::sendEvent(list->parentWidget(), &enter);
    EXPECT_EQ(events, (QStringList{QStringLiteral("enter 1"), QStringLiteral("leave 1"), QStringLiteral("enter 10")}));
}

TEST_F(ActiveBarTest, HostedControlsShowInTheirToolAndSurviveRebuilds) {
    QMainWindow window;
    bar->attach(&window);
    QDateEdit date;
    Tool* host = bar->tool(QStringLiteral("Gazda"));
    host->setControl(&date);
    bar->layoutNow();
    QToolBar* unelte = bar->band(QStringLiteral("Unelte"))->toolBar();
    EXPECT_TRUE(unelte->isAncestorOf(&date));
    // A rebuild of the band keeps the control alive and in place.
    bar->band(QStringLiteral("Unelte"))->tools().remove(0);
    bar->layoutNow();
    EXPECT_TRUE(unelte->isAncestorOf(&date));
    bar.reset();  // the control belongs to its owner, not to the bar
    EXPECT_EQ(date.parentWidget(), nullptr);
}


// A message box shown while an event of the bar is handled runs the event
// loop; the band being laid out again then must not delete the widget whose
// signal is still being delivered.
TEST_F(ActiveBarTest, WidgetsOutliveTheEventTheyFire) {
    QMainWindow window;
    bar->attach(&window);
    QToolBar* x = child("X")->toolBar();
    QPointer<QComboBox> list = x->findChild<QComboBox*>();
    ASSERT_TRUE(list);
    QPointer<QWidget> button = x->widgetForAction(bar->tool(QStringLiteral("tA"))->action());
    ASSERT_TRUE(button);
    bool aliveDuringChange = false, aliveDuringClick = false;
    QObject::connect(bar.get(), &ActiveBar::comboChange, [&](Tool*) {
        child("X")->tools().remove(child("X")->tools().indexOf(QStringLiteral("Interogare2")));
        bar->recalcLayout();
        QCoreApplication::processEvents();  // as a modal message box does
        bar->layoutNow();
        aliveDuringChange = !list.isNull();
    });
    QObject::connect(bar.get(), &ActiveBar::toolClick, [&](Tool*) {
        child("X")->tools().insert(2, bar->tool(QStringLiteral("11")));
        QCoreApplication::processEvents();
        aliveDuringClick = !button.isNull();
    });
    emit list->activated(1);
    EXPECT_TRUE(aliveDuringChange);
    // Once the handler is done, the band is laid out again.
    QCoreApplication::processEvents();
    EXPECT_EQ(x->findChildren<QComboBox*>().size(), 1);
    button = x->widgetForAction(bar->tool(QStringLiteral("tA"))->action());
    bar->tool(QStringLiteral("tA"))->action()->trigger();
    EXPECT_TRUE(aliveDuringClick);
    QCoreApplication::processEvents();
    EXPECT_EQ(x->findChildren<QComboBox*>().size(), 2);
    EXPECT_EQ(events, (QStringList{QStringLiteral("change 10 'doi' 1"), QStringLiteral("click 1")}));
}

// Typing into an editable list and pressing Enter, as the keyboard reaches
// it: the list itself has the focus and hands the keys to its text box.
TEST_F(ActiveBarTest, EnterInAnEditableListFiresOnceThroughTheFocus) {
    QMainWindow window;
    bar->attach(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    bar->band(QStringLiteral("Tool"))->toolBar()->findChild<QTabWidget*>()->setCurrentIndex(1);
    QComboBox* typed = child("Y")->toolBar()->findChild<QComboBox*>();
    ASSERT_NE(typed, nullptr);
    typed->setFocus();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClicks(focus, QStringLiteral("12/2024"));
    EXPECT_TRUE(events.isEmpty()) << "typing alone fires nothing";
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_EQ(events, QStringList{QStringLiteral("change 12 '12/2024' -1")});
    // A typed text that is one of the entries fires once, with its index.
    bar->tool(QStringLiteral("12"))->addItem(QStringLiteral("7"));
    bar->layoutNow();
    typed->lineEdit()->clear();
    QTest::keyClicks(focus, QStringLiteral("7"));
    QTest::keyClick(focus, Qt::Key_Enter);
    EXPECT_EQ(events.size(), 2);
    EXPECT_EQ(events.last(), QStringLiteral("change 12 '7' 0"));
    // The arrows only show another entry of the closed list.
    QTest::keyClick(focus, Qt::Key_Up);
    EXPECT_EQ(typed->currentIndex(), 0);
    EXPECT_EQ(events.size(), 2);
}

// A closed list that takes no typing: the arrow keys, Home, End and a letter
// show another entry without choosing it; Enter chooses the entry shown.
TEST_F(ActiveBarTest, KeysBrowseAClosedListAndEnterChooses) {
    QMainWindow window;
    bar->attach(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Tool* tool = bar->tool(QStringLiteral("Lista"));
    for (const char* entry : {"trei", "patru", "dodo"}) tool->addItem(QString::fromLatin1(entry));
    tool->setListIndex(0);
    bar->layoutNow();
    QComboBox* list = child("X")->toolBar()->findChild<QComboBox*>();
    ASSERT_NE(list, nullptr);
    list->setFocus();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, list);
    struct Step {
        Qt::Key key;
        int shown;
    };
    // unu doi trei patru dodo
    const Step steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_End, 4}, {Qt::Key_Down, 4},
                          {Qt::Key_Home, 0}, {Qt::Key_Up, 0},   {Qt::Key_D, 1},   {Qt::Key_D, 4},
                          {Qt::Key_D, 1},    {Qt::Key_X, 1},    {Qt::Key_PageDown, 4}};
    for (const Step& st : steps) {
        QTest::keyClick(focus, st.key);
        EXPECT_EQ(list->currentIndex(), st.shown) << st.key;
    }
    EXPECT_TRUE(events.isEmpty()) << events.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(tool->listIndex(), 0) << "browsing changes nothing";
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_EQ(events, QStringList{QStringLiteral("change 10 'dodo' 4")});
    EXPECT_EQ(tool->text(), QStringLiteral("dodo"));
    // A disabled list takes no keys.
    tool->setEnabled(false);
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(events.size(), 1);
}

// A menu item's shortcut works before its menu has ever been opened.
TEST_F(ActiveBarTest, MenuItemShortcutsWorkBeforeTheMenuIsOpened) {
    writeFile(QStringLiteral("meniu.tb2"), R"({
 "format": "tarvex-commandbar", "version": 1,
 "tools": [
  {"id": 905, "name": "bAjutor", "kind": "button", "caption": "Ajutor", "shortcut": "F1"},
  {"id": 906, "name": "bAltul", "kind": "button", "caption": "Altul"},
  {"id": 50, "name": "mAjutor", "kind": "menu", "caption": "A&jutor", "tools": [905]}
 ],
 "bands": [{"name": "Meniu", "kind": "menubar", "tools": [50]}]
})");
    bar->loadLayout(file(QStringLiteral("meniu.tb2")));
    QMainWindow window;
    bar->attach(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QMenu* menu = bar->tool(QStringLiteral("mAjutor"))->action()->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions(), QList<QAction*>{bar->tool(QStringLiteral("905"))->action()});
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_EQ(events, QStringList{QStringLiteral("click 905")});
    // Items added at run time join the drop-down at once.
    bar->tool(QStringLiteral("mAjutor"))->subTools().insert(1, bar->tool(QStringLiteral("906")));
    EXPECT_EQ(menu->actions().size(), 2);
}

}  // namespace
