// The layout file and the user's changes: loaded, refused with a message
// naming the file, customised, saved and loaded again.
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include "barfixture.h"
#include "fixtures.h"
#include "platform/commandbar/activebar.h"
#include "platform/commandbar/customizedialog.h"

using cb::ActiveBar;
using cb::LayoutError;

namespace {

// Adds helpers to the folder fixture, whose writeFile, file and readFile the tests use to place
// and read layout and changes files.
class LayoutFileTest : public ProgramFolderTest {
protected:
    // Returns the LayoutError's message, or an empty string when the load succeeds; any other
    // exception passes through to the test.
    QString loadError(ActiveBar& bar, const QString& path) {
        try {
            bar.loadLayout(path);
        } catch (const LayoutError& e) {
            return e.message();
        }
        return {};
    }
    // The band's tool names in the order tools().all() gives them, so a test can compare orders
    // after moves. The loop does not filter by whether a tool is shown.
    static QStringList order(cb::Band* band) {
        QStringList names;
        for (cb::Tool* t : band->tools().all()) names << t->name();
        return names;
    }
};

// One bar loads the good layout first, then every bad file in turn, so each case also checks that
// a refused load leaves the earlier layout in place.
TEST_F(LayoutFileTest, BadLayoutsAreRefusedNamingTheFileAndTheLayoutStays) {
    writeFile(QStringLiteral("bun.tb2"), smallLayout());
    ActiveBar bar;
    bar.loadLayout(file(QStringLiteral("bun.tb2")));

    struct Case {
        const char* what;
        // Writing an empty file is never tried: the loop below only writes when there are bytes.
        QByteArray bytes;  // empty: the file is missing
    };
    const Case cases[] = {
        {"missing", {}},
        {"not JSON", "{ \"format\": \"tarvex-commandbar\", "},
        {"binary", QByteArray("\x00\x01\x02\xff", 4)},
        {"another format", R"({"format": "altceva", "bands": []})"},
        {"no bands", R"({"format": "tarvex-commandbar", "tools": []})"},
        {"duplicate id", R"({"format": "tarvex-commandbar", "tools": [{"id": 1, "name": "a"}, {"id": 1, "name": "b"}],
                             "bands": [{"name": "B", "tools": [1]}]})"},
        {"unknown tool", R"({"format": "tarvex-commandbar", "tools": [], "bands": [{"name": "B", "tools": [7]}]})"},
        {"unknown kind", R"({"format": "tarvex-commandbar", "tools": [{"id": 1, "name": "a", "kind": "roata"}],
                             "bands": [{"name": "B", "tools": [1]}]})"},
        {"band without name", R"({"format": "tarvex-commandbar", "tools": [], "bands": [{"tools": []}]})"},
    };
    for (const Case& c : cases) {
        // The file is removed before each case, so the "missing" case finds no file whatever its
        // place in the list.
        const QString path = file(QStringLiteral("rau.tb2"));
        QFile::remove(path);
        if (!c.bytes.isEmpty()) writeFile(QStringLiteral("rau.tb2"), c.bytes);
        const QString message = loadError(bar, path);
        // The message must hold the full path, not only the file name.
        EXPECT_TRUE(message.contains(path)) << c.what << ": " << message.toStdString();
        // ASSERT ends the test at the first case whose failed load dropped the layout.
        ASSERT_NE(bar.band(QStringLiteral("Meniu")), nullptr) << c.what << ": the loaded layout is kept";
        EXPECT_NE(bar.tool(QStringLiteral("Lista")), nullptr) << c.what;
    }
}

// The first block customises the bar and saves the changes. A fresh bar then loads the same layout
// and the saved changes.
TEST_F(LayoutFileTest, CustomisedBarIsSavedAndLoadedAgain) {
    writeFile(QStringLiteral("bar.tb2"), smallLayout());
    const QString changes = file(QStringLiteral("UserChanges.tb2"));
    {
        ActiveBar bar;
        bar.loadLayout(file(QStringLiteral("bar.tb2")));
        // The dialog edits a bar that already has its layout loaded; toolItem takes a band path
        // and a tool's index in that band.
        cb::CustomizeDialog dialog(bar);
        // Band "Unelte": 0 tA, 1 tB, 2 separator, 3 the hosted control.
        EXPECT_TRUE(dialog.moveDown(dialog.toolItem(QStringLiteral("Unelte"), 0)));
        // Index 2 is the separator, and moving it down would pass Gazda, the hosted control.
        EXPECT_FALSE(dialog.moveDown(dialog.toolItem(QStringLiteral("Unelte"), 2)))
            << "nothing moves past the program's own tools";
        // Index 1 of Tool/X is Lista, a list tool.
        EXPECT_FALSE(dialog.moveUp(dialog.toolItem(QStringLiteral("Tool/X"), 1))) << "lists keep their place";
        // Index 0 of Tool/Y is tB. Unchecking it takes it off the band without removing it.
        dialog.toolItem(QStringLiteral("Tool/Y"), 0)->setCheckState(0, Qt::Unchecked);
        // Unelte starts hidden in the layout, so checking it is a change that the save has to
        // carry.
        dialog.bandItem(QStringLiteral("Unelte"))->setCheckState(0, Qt::Checked);
        dialog.bandItem(QStringLiteral("Status"))->setCheckState(0, Qt::Unchecked);
        // A band the program shows and hides itself offers the user no choice,
        // and the state it has while the user customises is not kept.
        EXPECT_FALSE(dialog.bandItem(QStringLiteral("Tool"))->flags() & Qt::ItemIsUserCheckable);
        // The program hides Tool while the dialog is open. apply keeps that state, and the reload
        // below shows Tool visible again, so the state was not saved.
        bar.band(QStringLiteral("Tool"))->setVisible(false);
        dialog.apply();
        EXPECT_FALSE(bar.band(QStringLiteral("Tool"))->visible());
        EXPECT_EQ(order(bar.band(QStringLiteral("Unelte"))),
                  (QStringList{QStringLiteral("tB"), QStringLiteral("tA"), QStringLiteral("sep"), QStringLiteral("Gazda")}));
        EXPECT_TRUE(bar.band(QStringLiteral("Unelte"))->visible());
        EXPECT_FALSE(bar.band(QStringLiteral("Status"))->visible());
        // Saved inside the block, so the dialog and the bar are gone before the file is read back.
        bar.saveChanges(changes);
    }
    ActiveBar next;
    next.loadLayout(file(QStringLiteral("bar.tb2")));
    // Without the changes file, tA is still first, so the order checked next comes from the file.
    EXPECT_EQ(order(next.band(QStringLiteral("Unelte"))).first(), QStringLiteral("tA"));
    next.loadChanges(changes);
    EXPECT_EQ(order(next.band(QStringLiteral("Unelte"))),
              (QStringList{QStringLiteral("tB"), QStringLiteral("tA"), QStringLiteral("sep"), QStringLiteral("Gazda")}));
    EXPECT_TRUE(next.band(QStringLiteral("Unelte"))->visible());
    EXPECT_FALSE(next.band(QStringLiteral("Status"))->visible());
    EXPECT_TRUE(next.band(QStringLiteral("Tool"))->visible());
    // The tool the user took off is still a tool of the band, only not shown.
    EXPECT_EQ(next.bandByPath(QStringLiteral("Tool/Y"))->tools().count(), 2);
    cb::CustomizeDialog again(next);
    // A new dialog reads tB as not shown, from the bar's state after the changes were loaded.
    EXPECT_EQ(again.toolItem(QStringLiteral("Tool/Y"), 0)->checkState(0), Qt::Unchecked);
}

// The changes name a band the layout does not have and a tool id, 77, that Tool/X does not hold.
// Both are skipped, and the Tool/X order stays as the layout gives it.
TEST_F(LayoutFileTest, ChangesForBandsAndToolsTheLayoutLacksAreSkipped) {
    writeFile(QStringLiteral("bar.tb2"), smallLayout());
    writeFile(QStringLiteral("UserChanges.tb2"), R"({"format": "tarvex-commandbar-changes", "version": 1, "bands": [
        {"band": "Disparuta", "visible": true},
        {"band": "Tool/X", "tools": [{"id": 77, "name": "nu", "shown": false}, {"id": 11, "name": "Interogare2"}]}]})");
    ActiveBar bar;
    bar.loadLayout(file(QStringLiteral("bar.tb2")));
    bar.loadChanges(file(QStringLiteral("UserChanges.tb2")));
    EXPECT_EQ(order(bar.bandByPath(QStringLiteral("Tool/X"))),
              (QStringList{QStringLiteral("tA"), QStringLiteral("Lista"), QStringLiteral("Interogare2")}));

    // A changes file that is not JSON is refused with the same error type as a bad layout.
    writeFile(QStringLiteral("UserChanges.tb2"), "nu e JSON");
    EXPECT_THROW(bar.loadChanges(file(QStringLiteral("UserChanges.tb2"))), LayoutError);
}

// A changes file (edited by hand, or saved for another layout) moves and
// takes off only the user's tools: the lists, labels and hosted controls keep
// their places and stay shown, so a document band's number list stays last.
TEST_F(LayoutFileTest, ChangesLeaveTheProgramsOwnToolsInPlace) {
    // The changes try to hide and reorder lists, a control and user tools. In Tool/X the order
    // stays tA, Lista, Interogare2. In Unelte, sep and tB move ahead of tA, and Gazda stays last.
    writeFile(QStringLiteral("bar.tb2"), smallLayout());
    writeFile(QStringLiteral("UserChanges.tb2"), R"({"format": "tarvex-commandbar-changes", "version": 1, "bands": [
        {"band": "Tool/X", "tools": [{"id": 11, "name": "Interogare2", "shown": false},
                                     {"id": 10, "name": "Lista", "shown": false},
                                     {"id": 1, "name": "tA", "shown": false}]},
        {"band": "Unelte", "tools": [{"id": 30, "name": "Gazda"}, {"id": 99, "name": "sep"},
                                     {"id": 2, "name": "tB", "shown": false}]}]})");
    ActiveBar bar;
    bar.loadLayout(file(QStringLiteral("bar.tb2")));
    bar.loadChanges(file(QStringLiteral("UserChanges.tb2")));
    EXPECT_EQ(order(bar.bandByPath(QStringLiteral("Tool/X"))),
              (QStringList{QStringLiteral("tA"), QStringLiteral("Lista"), QStringLiteral("Interogare2")}));
    EXPECT_EQ(order(bar.band(QStringLiteral("Unelte"))),
              (QStringList{QStringLiteral("sep"), QStringLiteral("tB"), QStringLiteral("tA"), QStringLiteral("Gazda")}));
    // What is shown, as the customise dialog (and the next save) sees it.
    cb::CustomizeDialog dialog(bar);
    EXPECT_EQ(dialog.toolItem(QStringLiteral("Tool/X"), 0)->checkState(0), Qt::Unchecked) << "tA taken off";
    EXPECT_EQ(dialog.toolItem(QStringLiteral("Unelte"), 1)->checkState(0), Qt::Unchecked) << "tB taken off";
    // The saved file is read back as JSON. Each Tool/X tool is written as its name plus "+" if
    // shown and "-" if not; a missing "shown" key also reads as "-".
    bar.saveChanges(file(QStringLiteral("din_nou.tb2")));
    QStringList shown;
    for (const QJsonValue& b : QJsonDocument::fromJson(readFile(QStringLiteral("din_nou.tb2")))
                                   .object().value(QStringLiteral("bands")).toArray()) {
        if (b.toObject().value(QStringLiteral("band")).toString() != QLatin1String("Tool/X")) continue;
        for (const QJsonValue& t : b.toObject().value(QStringLiteral("tools")).toArray())
            shown << t.toObject().value(QStringLiteral("name")).toString() +
                         (t.toObject().value(QStringLiteral("shown")).toBool() ? QStringLiteral("+") : QStringLiteral("-"));
    }
    // Lista and Interogare2 come back shown although the changes asked to hide them.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("tA-"), QStringLiteral("Lista+"), QStringLiteral("Interogare2+")}));
}

TEST_F(LayoutFileTest, EndOfCustomisationIsReported) {
    writeFile(QStringLiteral("bar.tb2"), smallLayout());
    ActiveBar bar;
    bar.loadLayout(file(QStringLiteral("bar.tb2")));
    QList<bool> ends;
    // Records the flag of every customizeEnd signal, in order.
    QObject::connect(&bar, &ActiveBar::customizeEnd, [&](bool ok) { ends << ok; });
    bar.endCustomize(false);
    bar.endCustomize(true);
    EXPECT_EQ(ends, (QList<bool>{false, true}));

    // The tool tagged "customize" opens the dialog; Cancel ends with false, OK with true.
    QList<int> clicks;
    // Records the ids of clicked tools. The customize button opening the dialog must not add to
    // this list.
    QObject::connect(&bar, &ActiveBar::toolClick, [&](cb::Tool* t) { clicks << t->id(); });
    for (bool accept : {false, true}) {
        // click below opens a modal dialog and does not return until it closes. This zero-delay
        // timer fires inside that dialog's loop, so it has to be queued before the click.
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (accept) dialog->accept();
            else dialog->reject();
        });
        bar.tool(QStringLiteral("bPersonalizare"))->click();
    }
    // Two direct calls and two dialog runs, in that order.
    EXPECT_EQ(ends, (QList<bool>{false, true, false, true}));
    EXPECT_TRUE(clicks.isEmpty());
}

TEST_F(LayoutFileTest, ChangesThatCannotBeWrittenLeaveNoFile) {
    writeFile(QStringLiteral("bar.tb2"), smallLayout());
    ActiveBar bar;
    bar.loadLayout(file(QStringLiteral("bar.tb2")));
    // The folder in the path does not exist, so the write fails and surfaces as a LayoutError.
    EXPECT_THROW(bar.saveChanges(file(QStringLiteral("nu/exista/UserChanges.tb2"))), LayoutError);
}

}  // namespace
