// The shipped layout, start-up's set-up of the bar, the group lists, the
// bands around a child window, the status description and the customisation.
#include <QCoreApplication>
#include <QDateEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>
#include <cerrno>
#include <set>

#include "barfixture.h"
#include "platform/dao/dao.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/filewriter.h"
#include "platform/runtime/programfolder.h"
#include "shell/frmmain.h"

namespace {

using BarsTest = BarFixture;

TEST_F(BarsTest, ShippedLayoutHoldsEveryBandToolAndCommand) {
    startBar();
    cb::ActiveBar& bar = activeBar();
    EXPECT_TRUE(Bara::ElementeLipsa(bar).isEmpty());
    // Every command the program dispatches must have a tool in the layout with both a caption and
    // a description.
    const int commands[] = {1,   2,   3,   5,   6,   7,   8,   9,   10,  11,   12,   13,   14,   16,   17,   18,
                            19,  20,  21,  22,  101, 102, 103, 208, 209, 210,  302,  401,  402,  403,  405,  601,
                            602, 603, 902, 903, 904, 905, 984, 992, 993, 995,  996,  997,  999,  1000, 1001, 1002,
                            1004, 1005, 1006, 1008, 1009, 1010, 1011, 1020, 1030, 1031, 1032};
    std::set<int> named(std::begin(commands), std::end(commands));
    for (int id : commands) {
        cb::Tool* t = bar.tool(QString::number(id));
        ASSERT_NE(t, nullptr) << id;
        EXPECT_FALSE(t->description().isEmpty()) << id << " has no description";
        EXPECT_FALSE(t->caption().isEmpty()) << id << " has no caption";
    }
    // Tools that are no commands keep out of the command identifiers; the
    // run-time value tools are not in the layout.
    for (cb::Tool* t : bar.tools().all()) {
        // Tools outside the list keep ids above 22, clear of the register tools, and none may take
        // the ids 404, 1003, 1007 and 1033 that UneltaValoare creates at run time.
        if (named.count(t->id())) continue;
        EXPECT_TRUE(t->id() > 22) << t->name().toStdString();
        EXPECT_TRUE(t->id() != 404 && t->id() != 1003 && t->id() != 1007 && t->id() != 1033);
    }
    // The menu "Actiuni" holds "Optiuni" (997): the program's messages send the user there.
    cb::Tool* actiuni = Bara::Unealta(QStringLiteral("Meniu"), QStringLiteral("Actiuni"));
    ASSERT_NE(actiuni, nullptr);
    cb::Tool* optiuni = actiuni->subTools().item(QStringLiteral("bOptiuni"));
    ASSERT_NE(optiuni, nullptr);
    EXPECT_EQ(optiuni->id(), 997);
    EXPECT_EQ(optiuni->caption(), QStringLiteral("Optiuni"));
    // The register list holds entries only at register menu indexes (0 to 2 here).
    EXPECT_LE(bar.tool(QStringLiteral("101"))->listCount(), 3);
    // The list holds at most three entries, starting with Aparate.
    EXPECT_EQ(bar.tool(QStringLiteral("101"))->listItem(0), QStringLiteral("Aparate"));
    // 401 and 1030 stand only where AscundeBare hides them.
    for (cb::Band* b : bar.allBands()) {
        // A nested band is judged by its top band, so a tool inside a sub-band of Tool still
        // counts as standing in Tool.
        const QString top = b->parentBand() ? b->parentBand()->name() : b->name();
        for (int id : {401, 1030, 1000, 1004})
            if (b->tools().indexOf(bar.tool(QString::number(id))) >= 0) {
                EXPECT_TRUE(top == QLatin1String("Tool")) << id << " stands in " << top.toStdString();
            }
    }
}

TEST_F(BarsTest, FieldListsOfferColumnsOfTheirTablesAndEndWithNumar) {
    startBar();
    auto db = dao::Database::open(file(QStringLiteral("tarv7.mdb")));
    // Each field list of a document query must end in a single Numar entry, and every other entry
    // must be a column of the query's table; Serie/nr. in 402 is the only caption allowed without
    // a column.
    for (int L : {402, 1001, 1005, 1031}) {
        cb::Tool* list = activeBar().tool(QString::number(L));
        ASSERT_GT(list->listCount(), 1);
        EXPECT_EQ(list->listItem(list->listCount() - 1), QStringLiteral("Numar")) << L;
        EXPECT_EQ(list->list().count(QStringLiteral("Numar")), 1) << L;
        for (const QString& field : list->list()) {
            if (L == 402 && field == QLatin1String("Serie/nr.")) continue;
            EXPECT_TRUE(db->fieldExists(Module3::TabelInterogare(L), field)) << L << " " << field.toStdString();
        }
    }
}

// Asking UneltaValoare again for the same id with another field reuses the slot. The tool comes
// back visible, emptied, and captioned and described for the new field, second to last in its
// band, just before the number list.
TEST_F(BarsTest, ValueToolsOfEveryDocumentStandBeforeTheNumberListAndComeBackVisible) {
    startBar();
    struct Case { int id; const char* nume; const char* banda; const char* tip; const char* lista; };
    const Case cases[] = {{404, "Interogare1", "BVM", "BVM", "405"},
                          {1033, "Interogare1", "CE", "CE", "1032"},
                          {1003, "Interogare1", "BM", "BM", "1002"},
                          {1007, "Interogare12", "BM2", "BM", "1006"}};
    for (const Case& c : cases) {
        cb::Tool* t = Bara::UneltaValoare(c.id, c.nume, c.banda, c.tip, QStringLiteral("Numar"));
        ASSERT_NE(t, nullptr) << c.id;
        t->addItem(QStringLiteral("7"));
        t->setVisible(false);  // as a query that found nothing leaves it
        t = Bara::UneltaValoare(c.id, c.nume, c.banda, c.tip, QStringLiteral("Data"));
        EXPECT_TRUE(t->visible()) << c.id;
        EXPECT_EQ(t->listCount(), 0) << c.id;
        EXPECT_EQ(t->caption(), QStringLiteral("Data"));
        EXPECT_EQ(t->description(), QStringLiteral("Interogare ") + c.tip + QStringLiteral(" dupa Data"));
        cb::Band* b = Bara::BandaDocument(c.banda);
        ASSERT_NE(b, nullptr);
        const int n = b->tools().count();
        EXPECT_EQ(b->tools().item(n - 2), t) << c.id;
        EXPECT_EQ(b->tools().item(n - 1), activeBar().tool(c.lista)) << c.id;
        // Removing the tool returns the band to the tools start-up left, before the next case.
        b->tools().remove(n - 2);
    }
}

// Start-up presets DataStart to the clock's date and DataStop one month later; on this test's
// clock that is 15 March to 15 April 2024, with the next-calibration option checked.
TEST_F(BarsTest, StartUpLeavesTheFilterBandsHiddenAndTheDatePickersPreset) {
    startBar();
    EXPECT_EQ(barState(), QStringLiteral("-- -- -"));
    EXPECT_TRUE(bandVisible("Selectie"));
    EXPECT_TRUE(bandVisible("Tool"));
    EXPECT_EQ(Bara::DataStart(), QDate(2024, 3, 15));
    EXPECT_EQ(Bara::DataStop(), QDate(2024, 4, 15));
    EXPECT_TRUE(Bara::NextCal());
    EXPECT_EQ(tool("Data", "tDeLa")->control(), Bara::dt(0));
    // The Data band's tools carry the same widgets that Bara exposes, so reading the picker reads
    // the band.
    EXPECT_EQ(tool("Data", "tUltima")->control(), Bara::optData(1));
    Bara::optData(1)->setChecked(true);
    EXPECT_FALSE(Bara::NextCal()) << "the two options exclude each other";
    EXPECT_EQ(activeBar().autoSize(), 1);

    // From 31 January 2024, one month later is clamped to 29 February, the last day of that
    // leap-year month.
    Clock::set(QDate(2024, 1, 31));
    Bara::PresetareDate();
    EXPECT_EQ(Bara::DataStop(), QDate(2024, 2, 29));
}

TEST_F(BarsTest, GroupListsAndUpdateCombo) {
    startBar();
    cb::Tool* tabele = tool("Grup", "tTabele");
    cb::Tool* intrari = tool("Grup", "tIntrari");
    // Sixteen lookup tables in menu order; Etalon stands in the list twice.
    EXPECT_EQ(tabele->list(),
              (QStringList{"Tipuri", "Incadrari", "Departamente", "Utilizatori", "Interval verificare", "Rezultate",
                           "Motiv verificare", "Metoda verificare", "Norma verificare", "Etalon", "Etalon",
                           "Verificatori", "Reparatori", "Stare aparat", "Firme constructoare", "Clienti"}));
    EXPECT_EQ(tabele->text(), QStringLiteral("Tipuri"));
    EXPECT_EQ(tabele->listIndex(), 0);
    EXPECT_EQ(intrari->list(), QStringList{QStringLiteral("Manometru#2.1.1")});
    EXPECT_EQ(intrari->listIndex(), 0);
    // ColoanaGrup follows the chosen table: 2 for Tipuri, 29 for Clienti and 19 for Etalon.
    EXPECT_EQ(Bara::ColoanaGrup(), 2);

    tabele->choose(tabele->list().indexOf(QStringLiteral("Clienti")));
    EXPECT_EQ(intrari->list(), QStringList{QStringLiteral("Client intern")});
    EXPECT_EQ(Bara::ColoanaGrup(), 29);
    tabele->choose(10);  // the second "Etalon" resolves to the first column
    EXPECT_EQ(intrari->list(), (QStringList{QStringLiteral("Nu"), QStringLiteral("Da")}));
    EXPECT_EQ(Bara::ColoanaGrup(), 19);

    // A name that is no lookup table of the list never reaches the database.
    for (const char* typed : {"Aparate", "Nimic", "Clienti] WHERE 1=1 --", ""}) {
        // Each typed name, the empty one included, leaves the entries of the last valid table,
        // Etalon, untouched.
        Bara::Lista(302, QString::fromLatin1(typed), -1);
        EXPECT_EQ(intrari->list(), (QStringList{QStringLiteral("Nu"), QStringLiteral("Da")})) << typed;
    }

    // An empty lookup table leaves the list empty; the editor's refill takes the table chosen now.
    auto db = dao::Database::open(file(QStringLiteral("tarv7.mdb")));
    // TReparatori is emptied and a third Etalon row is added, so each refill below shows which
    // table it read.
    db->execute(QStringLiteral("DELETE * FROM TReparatori"));
    db->execute(QStringLiteral("INSERT INTO TEtalon (Id, Denumire) VALUES (3, 'Poate')"));
    db.reset();
    Bara::UpdateCombo(QStringLiteral("TReparatori"));
    EXPECT_EQ(intrari->listCount(), 0);
    EXPECT_EQ(intrari->listIndex(), -1);
    EXPECT_EQ(intrari->text(), QString());
    // An empty name refills from the table chosen on the bar, Etalon, which now has its third row.
    Bara::UpdateCombo(QString());
    EXPECT_EQ(intrari->list(), (QStringList{"Nu", "Da", "Poate"}));
    // None of these list changes calls any window.
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(BarsTest, ChildWindowsHideAndShowTheBandsAroundThem) {
    startBar();
    struct Case {
        int16_t date, group;
        const char* shownAfter;  // bands shown after AfiseazaBare, of Tool Selectie Meniu Data Grup
    };
    // A flag of -1 marks a filter as on; the letters stand for the bands Tool, Selectie, Meniu,
    // Data and Grup as they show after AfiseazaBare.
    const Case cases[] = {{0, 0, "TSM--"}, {-1, 0, "TSMD-"}, {0, -1, "TSM-G"}, {-1, -1, "TSMDG"}};
    auto shown = [this] {
        QString s;
        s += bandVisible("Tool") ? 'T' : '-';
        s += bandVisible("Selectie") ? 'S' : '-';
        s += bandVisible("Meniu") ? 'M' : '-';
        s += bandVisible("Data") ? 'D' : '-';
        s += bandVisible("Grup") ? 'G' : '-';
        return s;
    };
    for (const Case& c : cases) {
        FiltruDataActiv = c.date;
        FiltruGrupActiv = c.group;
        // The bands are first set to match the flags, as the program leaves them.
        Bara::Banda(QStringLiteral("Data"))->setVisible(c.date != 0);
        Bara::Banda(QStringLiteral("Grup"))->setVisible(c.group != 0);
        Module2::AscundeBare();
        // AscundeBare hides all five bands whatever the flags, but never Status.
        EXPECT_EQ(shown(), QStringLiteral("-----"));
        EXPECT_TRUE(bandVisible("Status"));
        Module2::AfiseazaBare();
        // AfiseazaBare brings back the three main bands, plus only those filter bands whose flag
        // is set.
        EXPECT_EQ(shown(), QString::fromLatin1(c.shownAfter));
    }
    // The view menu's bands: shown again, never hidden by the program.
    Bara::Banda(QStringLiteral("Bara"))->setVisible(false);
    // AfiseazaBara(2) shows neither band, 1 shows tbSelectie without Bara, and 0 shows Bara.
    Bara::Banda(QStringLiteral("tbSelectie"))->setVisible(false);
    Module2::AfiseazaBara(2);
    EXPECT_FALSE(bandVisible("Bara"));
    EXPECT_FALSE(bandVisible("tbSelectie"));
    Module2::AfiseazaBara(1);
    EXPECT_TRUE(bandVisible("tbSelectie"));
    EXPECT_FALSE(bandVisible("Bara"));
    Module2::AfiseazaBara(0);
    EXPECT_TRUE(bandVisible("Bara"));
}

TEST_F(BarsTest, StatusBandDescribesTheToolUnderThePointer) {
    startBar();
    cb::Tool* existent = tool("Tool/BVM", "Existent");
    // Entering a tool puts its description on the status band; leaving clears it.
    existent->pointerEnter();
    EXPECT_EQ(Bara::Descriere(), existent->description());
    EXPECT_FALSE(Bara::Descriere().isEmpty());
    existent->pointerLeave();
    EXPECT_EQ(Bara::Descriere(), QString());

    // A menu item under the pointer, then the menu closed.
    QMenu* actiuni = tool("Meniu", "Actiuni")->action()->menu();
    ASSERT_NE(actiuni, nullptr);
    // The menu's signals are emitted by hand, as a shown menu would emit them; setActiveAction
    // marks Optiuni as the item under the pointer.
    emit actiuni->aboutToShow();
    cb::Tool* optiuni = activeBar().tool(QStringLiteral("997"));
    actiuni->setActiveAction(optiuni->action());
    EXPECT_EQ(Bara::Descriere(), optiuni->description());
    emit actiuni->aboutToHide();
    EXPECT_EQ(Bara::Descriere(), QString());
}

TEST_F(BarsTest, CustomisationIsSavedAndAppliedAtTheNextStart) {
    startBar();
    // Ending a customisation without saving writes no file.
    activeBar().endCustomize(false);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("UserChanges.tb2"))));
    Bara::Banda(QStringLiteral("Bara"))->setVisible(false);
    cb::ToolList& bara = Bara::Banda(QStringLiteral("Bara"))->tools();
    // bUltima is moved to the front, the last tool is dropped, and Bara is hidden: three changes
    // the next start must show.
    bara.insert(0, bara.item(QStringLiteral("bUltima")));
    bara.remove(bara.count() - 1);
    Module2::AscundeBare();  // customised while a document window hides the main bands
    activeBar().endCustomize(true);
    ASSERT_TRUE(QFile::exists(file(QStringLiteral("UserChanges.tb2"))));

    // A new bar loads the layout and then UserChanges.tb2.
    resetActiveBar();
    startBar();
    EXPECT_FALSE(bandVisible("Bara"));
    EXPECT_EQ(Bara::Banda(QStringLiteral("Bara"))->tools().item(0)->name(), QStringLiteral("bUltima"));
    // The bands the program shows and hides are as start-up leaves them.
    EXPECT_EQ(barState(), QStringLiteral("-- -- -"));
    EXPECT_TRUE(bandVisible("Tool"));
    EXPECT_TRUE(bandVisible("Meniu"));
    EXPECT_TRUE(bandVisible("Selectie"));
}

TEST_F(BarsTest, OnAFullDiskTheSavedCustomisationStaysAsItWas) {
    startBar();
    Bara::Banda(QStringLiteral("Bara"))->setVisible(false);
    activeBar().endCustomize(true);
    const QByteArray saved = readFile(QStringLiteral("UserChanges.tb2"));
    ASSERT_FALSE(saved.isEmpty());

    Bara::Banda(QStringLiteral("Bara"))->setVisible(true);
    // The next write fails with ENOSPC; the box names the full disk, and the old file stays the
    // same byte for byte.
    FileWriter::failAt(FileWriter::Step::Write, ENOSPC);
    boxes().expect(QStringLiteral("Fisierul UserChanges.tb2 nu a putut fi scris (discul este plin); "
                                  "fisierul anterior a ramas neschimbat."));
    activeBar().endCustomize(true);
    EXPECT_EQ(boxes().shown().back().title, QStringLiteral("Eroare operare..."));
    EXPECT_EQ(readFile(QStringLiteral("UserChanges.tb2")), saved);
}

// Attached to a window, each band becomes one direct QToolBar child holding its tools' widgets.
// The Data band starts hidden, and command 102 shows it.
TEST_F(BarsTest, BandsStandOnTheMainWindowWithTheirControls) {
    startBar();
    QMainWindow window;
    activeBar().attach(&window);
    activeBar().layoutNow();
    QList<QToolBar*> bars = window.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(bars.size(), activeBar().bands().size());
    QToolBar* data = Bara::Banda(QStringLiteral("Data"))->toolBar();
    EXPECT_TRUE(data->isAncestorOf(Bara::dt(0)));
    EXPECT_TRUE(data->isAncestorOf(Bara::optData(1)));
    EXPECT_TRUE(data->isHidden());
    EXPECT_EQ(window.toolBarArea(Bara::Banda(QStringLiteral("Status"))->toolBar()), Qt::BottomToolBarArea);
    Bara::Comanda(102);
    EXPECT_FALSE(data->isHidden());
    resetActiveBar();  // the bar goes before its window, its controls with it
}

// Every tool a band shows stands whole inside its band, and the band inside
// the window: none is left behind a band's overflow arrow. `why` names the
// first that is not.
bool everyToolShows(QMainWindow& window, QToolBar* bar, QString* why) {
    // QToolBar names its overflow extension button qt_toolbar_ext_button; if that button shows,
    // some tool was pushed behind it.
    const QToolButton* arrow = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    if (arrow && arrow->isVisible()) {
        *why = bar->objectName() + QStringLiteral(": the overflow arrow shows");
        return false;
    }
    // The band's rectangle, in window coordinates, must lie wholly inside the window.
    const QRect inWindow(bar->mapTo(&window, QPoint(0, 0)), bar->size());
    if (!window.rect().contains(inWindow)) {
        *why = bar->objectName() + QStringLiteral(": the band runs out of the window");
        return false;
    }
    for (QAction* a : bar->actions()) {
        // Hidden actions, and actions with no widget, are not on screen and are skipped.
        if (!a->isVisible()) continue;
        QWidget* w = bar->widgetForAction(a);
        if (!w) continue;
        // A tool is named by its text, or by its widget's object name when the text is empty.
        const QString name = a->text().isEmpty() ? w->objectName() : a->text();
        if (!w->isVisible()) {
            *why = bar->objectName() + QStringLiteral(": '") + name + QStringLiteral("' is hidden");
            return false;
        }
        // Widget geometry is in the band's coordinates, so it is compared with the band's own
        // rect.
        if (!bar->rect().contains(w->geometry())) {
            *why = bar->objectName() + QStringLiteral(": '") + name + QStringLiteral("' is cut by the band's edge");
            return false;
        }
    }
    return true;
}

TEST_F(BarsTest, EveryToolOfTheBarIsReachableAt1024And1366Pixels) {
    // Each size gets a new main window, and the bar is started only after the window shows, so its
    // bands lay out on the window's real geometry.
    for (const QSize ecran : {QSize(1024, 768), QSize(1366, 768)}) {
        frmMain w;
        w.resize(ecran);
        w.show();
        startBar();
        QCoreApplication::processEvents();
        for (const char* stare : {"start-up", "both filters on"}) {
            // Commands 102 and 103 turn on the Data and Grup bands as well.
            if (QLatin1String(stare) == QLatin1String("both filters on")) {
                Bara::Comanda(102);
                Bara::Comanda(103);
            }
            activeBar().layoutNow();
            QCoreApplication::processEvents();
            for (cb::Band* b : activeBar().bands()) {
                if (!b->visible()) continue;
                QString why;
                EXPECT_TRUE(everyToolShows(w, b->toolBar(), &why))
                    << ecran.width() << " " << stare << ": " << why.toStdString();
                // Each document band, one page after the other.
                auto* tabs = b->toolBar()->findChild<QTabWidget*>();
                // A document band holds a tab widget whose pages are tool bars; each page is
                // checked while it is current, and page 0 is restored afterwards.
                if (!tabs) continue;
                for (int i = 0; i < tabs->count(); ++i) {
                    tabs->setCurrentIndex(i);
                    QCoreApplication::processEvents();
                    auto* page = qobject_cast<QToolBar*>(tabs->widget(i));
                    ASSERT_TRUE(page);
                    EXPECT_TRUE(everyToolShows(w, page, &why))
                        << ecran.width() << " " << stare << ": " << why.toStdString();
                }
                tabs->setCurrentIndex(0);
            }
        }
        // The advanced selection in particular is one click away.
        QToolBar* selectie = Bara::Banda(QStringLiteral("tbSelectie"))->toolBar();
        // Command 1010, the advanced selection, must be visible on tbSelectie at both sizes.
        QWidget* buton = selectie->widgetForAction(activeBar().tool(QStringLiteral("1010"))->action());
        ASSERT_TRUE(buton);
        EXPECT_TRUE(buton->isVisible()) << ecran.width();
        // Setting TARVEX_SCREENSHOTS saves a picture of each size into that folder.
        if (const QString poze = qEnvironmentVariable("TARVEX_SCREENSHOTS"); !poze.isEmpty())
            w.grab().save(poze + QStringLiteral("/bara-%1.png").arg(ecran.width()));
        // The bar is reset while the window still exists, and the filter flags are cleared, so the
        // next size starts as start-up does.
        resetActiveBar();
        FiltruDataActiv = 0;
        FiltruGrupActiv = 0;
    }
}

TEST_F(BarsTest, LayoutProblemsStopStartUpNamingTheFile) {
    // Every failure names the layout file's path in its box and makes IncarcareBara return false,
    // so start-up stops.
    const QString layout = file(QStringLiteral("tarvex.tb2"));
    QFile::remove(layout);
    boxes().expectContaining(layout);
    EXPECT_FALSE(Bara::IncarcareBara());

    writeFile(QStringLiteral("tarvex.tb2"), "{ nu este json");
    boxes().expectContaining(layout);
    EXPECT_FALSE(Bara::IncarcareBara());

    // A layout without band "Grup" is refused whole.
    copyShippedLayout();
    QJsonObject root = QJsonDocument::fromJson(readFile(QStringLiteral("tarvex.tb2"))).object();
    QJsonArray bands = root.value(QStringLiteral("bands")).toArray();
    // Rewrites the shipped JSON with band Grup dropped from the bands array and everything else as
    // shipped.
    for (int i = 0; i < bands.size(); ++i)
        if (bands.at(i).toObject().value(QStringLiteral("name")).toString() == QLatin1String("Grup")) bands.removeAt(i);
    root.insert(QStringLiteral("bands"), bands);
    writeFile(QStringLiteral("tarvex.tb2"), QJsonDocument(root).toJson());
    boxes().expectContaining(QStringLiteral("banda \"Grup\""));
    EXPECT_FALSE(Bara::IncarcareBara());

    // An unreadable UserChanges.tb2 is reported; the layout alone is used.
    copyShippedLayout();
    // A broken customisation file is only reported: loading succeeds from the layout alone, with
    // Grup present.
    writeFile(QStringLiteral("UserChanges.tb2"), "stricat");
    boxes().expectContaining(file(QStringLiteral("UserChanges.tb2")));
    EXPECT_TRUE(Bara::IncarcareBara());
    EXPECT_NE(Bara::Banda(QStringLiteral("Grup")), nullptr);
}

}  // namespace
