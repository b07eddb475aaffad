// The list of verification periods: its departments, the lines of a
// department, the places typed beside them, the bands hidden while it is
// open, and its printout.
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>

#include <algorithm>

#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "platform/printer/printer.h"
#include "platform/printer/printerdevices.h"
#include "register/frmlista.h"
#include "selectionfixture.h"
#include "shell/bars.h"
#include "shell/globals.h"
#include "shell/printing/pageformat.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printstate.h"

class FrmListaTest : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        frmLista::inputBox() = [this](const QString& prompt, const QString& title) -> std::optional<QString> {
            intrebari << title + QStringLiteral("|") + prompt;
            if (raspunsuri.isEmpty()) return std::nullopt;
            return raspunsuri.takeFirst();
        };
    }
    void TearDown() override {
        w.reset();
        resetActiveBar();
        SelectionTest::TearDown();
    }
    frmLista& fereastra() {
        w = std::make_unique<frmLista>();
        w->Form_Load();
        return *w;
    }
    // The lines of the list: "type|department|interval|place", sorted
    // (no order is asked of the database), and the numbers 1..n checked.
    QStringList linii() {
        QStringList out;
        FlexGrid& t = w->Tabel();
        for (int r = 1; r < t.Rows(); ++r) {
            EXPECT_EQ(t.TextMatrix(r, 0), QString::number(r));
            out << QStringList{t.TextMatrix(r, 1), t.TextMatrix(r, 2), t.TextMatrix(r, 3), t.TextMatrix(r, 4)}.join("|");
        }
        out.sort();
        return out;
    }
    void alegeDepartament(const QString& nume) { w->cbDep()->setCurrentIndex(w->cbDep()->findText(nume)); }

    std::unique_ptr<frmLista> w;
    QStringList intrebari;
    QStringList raspunsuri;
};

TEST_F(FrmListaTest, LoadListsTheDepartmentsWithTheirKeysAndTheHeader) {
    frmLista& f = fereastra();
    EXPECT_EQ(f.windowTitle(), "Lista perioade verificare/etalonare");
    ASSERT_EQ(f.cbDep()->count(), 3);
    EXPECT_EQ(f.cbDep()->itemText(1), "Atelier O'Brien");
    EXPECT_EQ(f.cheiDepartamente(), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(f.cbDep()->currentIndex(), 0);
    FlexGrid& t = f.Tabel();
    EXPECT_EQ(t.Cols(), 5);
    EXPECT_EQ(t.Rows(), 2);  // the header and one empty line
    const QStringList antete{"Nr.", "Denumire", "Departament", "Interval", "Loc verificare/etalonare"};
    const QFontMetrics fm(t.font());
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(t.TextMatrix(0, c), antete[c]);
        EXPECT_EQ(t.ColWidth(c), fm.horizontalAdvance("X" + antete[c] + "X") * 15);
    }
    EXPECT_EQ(t.RowHeight(0), 2 * fm.lineSpacing() * 15);
    EXPECT_EQ(f.buton("Editeaza")->toolTip(), "Editeaza loc verifcare/etalonare");
    EXPECT_EQ(f.cbDep()->toolTip(), "Alegeti departamentul");
}

TEST_F(FrmListaTest, ReportGivesOneLinePerTypeAndInterval) {
    // Productie holds instrument 1 (Manometru key 1, 12 luni) and 3 (Manometru
    // key 2, 6 luni); add a copy of 1 (same pair), one of type 1 on 6 luni, a
    // thermometer with no interval and one whose type has no row.
    copie({});
    copie({{"Interval_verificare_etalonare", 2}});
    copie({{"Tip_aparat", 3}, {"Interval_verificare_etalonare", QVariant()}});
    copie({{"Tip_aparat", 77}});
    frmLista& f = fereastra();
    f.Toolbar1_ButtonClick("Raport");
    // Two keys named "Manometru" on 6 luni give two lines of the same name;
    // a key of no type and a Null interval give empty cells.
    EXPECT_EQ(linii(), (QStringList{"Manometru|Productie|12 luni|", "Manometru|Productie|6 luni|",
                                    "Manometru|Productie|6 luni|", "Termometru|Productie||", "|Productie|12 luni|"}));
    // One type and one interval: one line, the department as chosen.
    alegeDepartament("Atelier O'Brien");
    f.Raport();
    EXPECT_EQ(linii(), QStringList{"Manometru|Atelier O'Brien|12 luni|"});
    // A department without instruments empties the list.
    alegeDepartament("Calitate");
    f.Raport();
    EXPECT_EQ(f.Tabel().Rows(), 2);
    EXPECT_EQ(f.Tabel().TextMatrix(1, 1), "");
    EXPECT_EQ(f.Tabel().TextMatrix(1, 0), "");
}

TEST_F(FrmListaTest, EditWritesThePlaceIntoTheSelectedRows) {
    frmLista& f = fereastra();
    // Before any report: the one empty line takes it.
    raspunsuri << "Laborator";
    f.Editeaza();
    EXPECT_EQ(intrebari, QStringList{"Editare|Introduceti locul unde se efectueaza\r\nverificarea/etalonarea"});
    EXPECT_EQ(f.Tabel().TextMatrix(1, 4), "Laborator");

    for (int i = 0; i < 5; ++i) copie({{"Interval_verificare_etalonare", i % 2 + 1}, {"Tip_aparat", i + 1}});
    for (int k : {4, 5}) db()->execute("INSERT INTO TTipuri (Tip_aparat, Denumire) VALUES (?, ?)", {k, QString("Tip %1").arg(k)});
    f.Raport();
    FlexGrid& t = f.Tabel();
    ASSERT_EQ(t.Rows(), 6);  // types 1 to 5, each on one interval
    EXPECT_EQ(t.TextMatrix(1, 4), "");  // a new report starts without places
    // Rows 5 to 2, selected upwards.
    t.setRow(5);
    t.setRowSel(2);
    const QString lung = "Laboratorul central de metrologie, sectia presiune";
    raspunsuri << lung;
    const int inainte = t.ColWidth(4);
    f.Toolbar1_ButtonClick("Editeaza");
    for (int r = 1; r < t.Rows(); ++r) EXPECT_EQ(t.TextMatrix(r, 4), (r >= 2 && r <= 5) ? lung : "") << r;
    EXPECT_GT(t.ColWidth(4), inainte);
    EXPECT_EQ(t.ColWidth(4), QFontMetrics(t.font()).horizontalAdvance("H" + lung + "H") * 15);
    if (const QString poze = qEnvironmentVariable("TARVEX_SCREENSHOTS"); !poze.isEmpty()) {
        f.resize(1000, 500);
        f.grab().save(poze + QStringLiteral("/frmLista.png"));
    }
    // Cancel empties the selected rows.
    t.setRow(3);
    t.setRowSel(4);
    f.Editeaza();
    EXPECT_EQ(t.TextMatrix(2, 4), lung);
    EXPECT_EQ(t.TextMatrix(3, 4), "");
    EXPECT_EQ(t.TextMatrix(4, 4), "");
    EXPECT_EQ(t.TextMatrix(5, 4), lung);
}

// A database replaced by hand while the program ran: said once, and the
// list does not open without its departments.
TEST_F(FrmListaTest, ADatabaseReplacedByHandIsSaidOnceAndOpensNoList) {
    db();  // the program meets the file
    replaceDatabaseByHand();
    w = std::make_unique<frmLista>();
    boxes().expect(dao::Error(QString(), dao::Error::Kind::Replaced).message());
    w->Show(nullptr);
    ASSERT_EQ(boxes().shown().size(), 1u);
    EXPECT_EQ(boxes().shown().back().title, "Eroare operare...");
    EXPECT_FALSE(boxes().shown().back().details.isEmpty());
    EXPECT_FALSE(w->isLoaded());
    EXPECT_FALSE(w->isVisible());
}

TEST_F(FrmListaTest, AnEmptyDepartmentTableIsReportedAndReportDoesNothing) {
    db()->execute("DELETE FROM TDepartamente");
    boxes().expect("Nu exista nici o inregistrare in Registrul 'Departamente'");
    frmLista& f = fereastra();
    EXPECT_EQ(boxes().shown().back().title, "Eroare operare...");
    EXPECT_EQ(boxes().shown().back().icon(), vb::vbCritical);
    EXPECT_EQ(f.cbDep()->count(), 0);
    f.Raport();
    EXPECT_EQ(f.Tabel().Rows(), 2);
}

TEST_F(FrmListaTest, TheBandsAreHiddenWhileTheWindowIsOpen) {
    QFile::remove(file("tarvex.tb2"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARVEX_SOURCE_DIR "/app/shell/tarvex.tb2"), file("tarvex.tb2")));
    resetActiveBar();
    ASSERT_TRUE(Bara::IncarcareBara());
    Bara::AranjareBenzi();
    FiltruDataActiv = -1;
    Bara::Banda("Data")->setVisible(true);
    frmLista& f = fereastra();
    for (const char* b : {"Tool", "Selectie", "Meniu", "Data", "Grup"}) EXPECT_FALSE(Bara::Banda(b)->visible()) << b;
    f.Show(nullptr);
    f.Toolbar1_ButtonClick("Iesire");
    EXPECT_FALSE(f.isLoaded());
    EXPECT_FALSE(f.isVisible());
    for (const char* b : {"Tool", "Selectie", "Meniu", "Data"}) EXPECT_TRUE(Bara::Banda(b)->visible()) << b;
    EXPECT_FALSE(Bara::Banda("Grup")->visible());  // its filter is off
    // Shown again, it loads again.
    f.Show(nullptr);
    EXPECT_TRUE(f.isLoaded());
    EXPECT_FALSE(Bara::Banda("Tool")->visible());
    f.close();
    EXPECT_TRUE(Bara::Banda("Tool")->visible());
}

TEST_F(FrmListaTest, PrintingPrintsTheListWithTheTypedPlaces) {
    auto recorder = std::make_shared<RecordingPrinter>(QStringLiteral("Recorder"));
    Printers::install({recorder}, 0);
    resetPrintState();
    PrintDialogs::clearScript();
    PrintDialogs::setScripted(true);
    frmLista& f = fereastra();
    f.Raport();
    f.Tabel().setRow(1);
    raspunsuri << "Laborator propriu";
    f.Editeaza();
    PrintAnswers::keepFormat();
    PrintAnswers::choosePrinter(QStringLiteral("Recorder"));
    PrintAnswers::allPages();
    f.Toolbar1_ButtonClick("Tiparire");
    EXPECT_TRUE(PrintDialogs::unexpected().isEmpty());
    ASSERT_EQ(recorder->documents().size(), 1u);
    const PrintedPage& p = recorder->last().pages.at(0);
    EXPECT_TRUE(p.find("Loc verificare/etalonare"));
    EXPECT_TRUE(p.find("Laborator propriu"));
    EXPECT_TRUE(p.find("6 luni"));
    PrintDialogs::clearScript();
    Printers::reset();
    resetPrintState();
}
