// The command bar on the real register window: the filter switches and the
// register list change the rows the register shows and the count on the bar.
#include <QMenuBar>
#include <QSet>

#include <functional>

#include "barfixture.h"
#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "register/frmtabele.h"
#include "register/registerlink.h"
#include "register/tabelehooks.h"
#include "wiring.h"

namespace {

// Runs the command bar against a real frmTabele on the shipped database, with three expiring
// instruments and a second department added, so filter clicks change real rows.
class BarRegisterTest : public BarFixture {
protected:
    void SetUp() override {
        BarFixture::SetUp();
        OrderBy = QStringLiteral(" order by [");
        auto db = dao::Database::open(file(QStringLiteral("tarv7.mdb")));
        // Department 2 gives M-0004 a place outside Productie, so the date and group filters pick
        // different rows.
        db->execute(QStringLiteral("INSERT INTO TDepartamente (Departament, Denumire) VALUES (2, 'Calitate')"));
        // The shipped instrument 1 (Productie) expires on 15 January 2025.
        const struct {
            const char* serie;
            int dep;
            QDate expira;
        } rows[] = {{"M-0002", 1, QDate(2024, 3, 20)}, {"M-0003", 1, QDate(2024, 4, 30)}, {"M-0004", 2, QDate(2024, 4, 1)}};
        // Each last check is set one year before its expiry.
        for (const auto& r : rows)
            db->execute(QStringLiteral("INSERT INTO TAparate (Tip_aparat, Cod_intern, Departament, Incadrare_aparat, "
                                       "Utilizator, Interval_verificare_etalonare, Ultima_verificare, "
                                       "Urmatoarea_verificare, Stare_aparat, Verificat_extern, Aparat_etalon) "
                                       "VALUES (1, ?, ?, 1, 1, 1, ?, ?, 1, 1, 2)"),
                        {QString::fromLatin1(r.serie), r.dep, r.expira.addYears(-1), r.expira});
        // The database is closed before the window opens its own.
        db.reset();
        // Drops the recorders that BarFixture::SetUp installed; here the register window's real
        // slots are wired instead.
        documentServices() = DocumentServices{};
        wireTarvex();  // the register window's slots, as the program wires them
        startBar();
        window = std::make_unique<frmTabele>();
        ASSERT_TRUE(window->Load());
    }
    void TearDown() override {
        // The window goes first, then the hooks and link it used, then the bar and globals.
        window.reset();
        tabeleHooks() = TabeleHooks{};
        registerLink() = RegisterLink{};
        BarFixture::TearDown();
    }
    // Row 0 of the grid is the header, so it is not counted.
    int rows() const { return window->Tabel().Rows() - 1; }
    QString count() { return tool("Selectie", "tNrInreg")->caption(); }
    // Chooses by text, and looks each list up afresh, because choosing a table refills the
    // entries.
    void group(const char* table, const char* entry) {
        cb::Tool* tabele = tool("Grup", "tTabele");
        tabele->choose(tabele->list().indexOf(QString::fromUtf8(table)));
        cb::Tool* intrari = tool("Grup", "tIntrari");
        intrari->choose(intrari->list().indexOf(QString::fromUtf8(entry)));
    }
    std::unique_ptr<frmTabele> window;
};

TEST_F(BarRegisterTest, FilterSwitchesChangeTheRowsShown) {
    EXPECT_EQ(rows(), 4);
    group("Departamente", "Productie");
    EXPECT_EQ(rows(), 4) << "choosing a group filters nothing by itself";

    // Tool 102 toggles the date filter and 103 the group filter. Traced from the rows above: dates
    // alone give M-0002 and M-0004; adding Productie leaves M-0002; Productie alone gives the
    // shipped instrument, M-0002 and M-0003; with both off, all four show.
    const struct {
        int N;
        int rows;
        const char* state;
    } steps[] = {
        {102, 2, "D- d- r"},  // expiring 15 March to 15 April 2024
        {103, 1, "DG dg r"},  // ... and in Productie
        {102, 3, "-G -g r"},  // Productie alone
        {103, 4, "-- -- -"},  // the whole register
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.N);
        activeBar().tool(QString::number(s.N))->click();
        EXPECT_EQ(rows(), s.rows);
        EXPECT_EQ(count(), QStringLiteral("Total inregistrari: %1").arg(s.rows));
        EXPECT_EQ(barState(), QString::fromLatin1(s.state));
    }
}

// Names the program takes for one ("Șantier" and "Şantier") are still two
// rows: the group filter shows the instruments of the entry chosen.
TEST_F(BarRegisterTest, TheGroupFilterShowsTheInstrumentsOfTheEntryChosenAmongNamesAlike) {
    // Each pair differs only in comma-below against cedilla, and each name has its own key, so the
    // filter must tell the two apart.
    auto db = dao::Database::open(file(QStringLiteral("tarv7.mdb")));
    db->execute(QString::fromUtf8("INSERT INTO TDepartamente (Departament, Denumire) VALUES (3, 'Șantier'), (4, 'Şantier')"));
    db->execute(QString::fromUtf8("INSERT INTO TTipuri (Tip_aparat, Denumire, Poz_Lista) VALUES (7, 'Șubler', '5'), "
                                  "(8, 'Şubler', '5')"));
    const struct {
        int tip, dep;
        const char* serie;
    } aparate[] = {{7, 3, "A-1"}, {8, 4, "B-1"}, {8, 4, "B-2"}, {7, 4, "C-1"}};
    for (const auto& a : aparate)
        db->execute(QStringLiteral("INSERT INTO TAparate (Tip_aparat, Cod_intern, Departament, Stare_aparat) "
                                   "VALUES (?, ?, ?, 1)"),
                    {a.tip, QString::fromLatin1(a.serie), a.dep});
    db.reset();
    struct Caz {
        const char* tabel;
        const char* intrare;
        QStringList serii;
    };
    // Expected series in grid order. C-1 has Șubler as its type but Şantier as its department, so
    // it shows under differently spelled entries in the two tables.
    const Caz cazuri[] = {
        {"Departamente", "Şantier", {"B-1", "B-2", "C-1"}},
        {"Departamente", "Șantier", {"A-1"}},
        {"Tipuri", "Şubler#5", {"B-1", "B-2"}},
        {"Tipuri", "Șubler#5", {"A-1", "C-1"}},
    };
    // The group filter is switched on with the first entry already chosen; each case then picks
    // its entry, and 208 runs the filter again.
    group(cazuri[0].tabel, cazuri[0].intrare);
    activeBar().tool(QStringLiteral("103"))->click();  // the group filter on
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.intrare);
        group(c.tabel, c.intrare);
        activeBar().tool(QStringLiteral("208"))->click();  // Reimprospatare
        QStringList serii;
        // Column 2 of the grid holds the series.
        for (int r = 1; r < window->Tabel().Rows(); ++r) serii << window->Tabel().TextMatrix(r, 2);
        EXPECT_EQ(serii, c.serii);
    }
}

TEST_F(BarRegisterTest, RegisterListAndRegisterToolsSwitchTheRegister) {
    activeBar().tool(QStringLiteral("102"))->click();
    EXPECT_EQ(rows(), 2);
    cb::Tool* registre = activeBar().tool(QStringLiteral("101"));
    // Choosing Tipuri hides the filter bands but keeps the date flag set.
    registre->choose(1);
    EXPECT_EQ(TabelCurent, QStringLiteral("TTipuri"));
    EXPECT_EQ(barState(), QStringLiteral("-- d- r")) << "the flags stay, the filter bands hide";
    // On Tipuri the date filter is refused with message M8, and the register stays as it is.
    boxes().expect(Bara::M8);
    activeBar().tool(QStringLiteral("102"))->click();
    EXPECT_EQ(TabelCurent, QStringLiteral("TTipuri"));

    // A register tool leaves filter mode and shows the whole instrument register.
    activeBar().tool(QStringLiteral("1"))->click();
    EXPECT_EQ(TabelCurent, QStringLiteral("Query2"));
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(barState(), QStringLiteral("-- -- -"));
    EXPECT_EQ(FiltruDataActiv, 0);
}

// "Registru:" always names the register on screen, whatever switched it:
// the window's own menu, a register tool, a filter run again, the advanced
// selection. A register the list has no entry for leaves it empty.
TEST_F(BarRegisterTest, TheRegisterListNamesTheRegisterOnScreen) {
    // The list follows every path that switches the register. Registers with no list entry, tool 5
    // and the advanced selection, read index -1 and empty text.
    cb::Tool* registre = activeBar().tool(QStringLiteral("101"));
    struct Pas {
        const char* descriere;
        std::function<void()> fa;
        int index;
        const char* text;
    };
    const Pas pasi[] = {
        {"start-up", [] {}, 0, "Aparate"},
        {"the window's menu, Tipuri", [this] { window->mTabele(1)->trigger(); }, 1, "Tipuri"},
        {"register tool 3", [] { activeBar().tool(QStringLiteral("3"))->click(); }, 2, "Incadrari"},
        {"register tool 5, not in the list", [] { activeBar().tool(QStringLiteral("5"))->click(); }, -1, ""},
        {"the list itself", [registre] { registre->choose(0); }, 0, "Aparate"},
        {"date filter on, then Tipuri from the list", [registre] {
             // Turning the date filter on first puts the window in filter mode before Tipuri is
             // chosen, so the next step's refresh has a filter to run again.
             activeBar().tool(QStringLiteral("102"))->click();
             registre->choose(1);
         }, 1, "Tipuri"},
        {"Reimprospatare runs the filter on the instruments",
         [] { activeBar().tool(QStringLiteral("208"))->click(); }, 0, "Aparate"},
        {"the advanced selection's register", [this] {
             SirSQL = QStringLiteral("SELECT TAparate.Nr_crt, TAparate.Cod_intern FROM TAparate");
             window->SelectBD(QStringLiteral("Aparate - interogare"), 1, true, 0);
         }, -1, ""},
    };
    for (const Pas& p : pasi) {
        SCOPED_TRACE(p.descriere);
        p.fa();
        EXPECT_EQ(registre->listIndex(), p.index);
        EXPECT_EQ(registre->text(), QString::fromLatin1(p.text));
    }
}

// Alt and a letter opens one menu: the bar's menus and the register window's
// own menus each have a letter of their own.
TEST_F(BarRegisterTest, EveryMenuHasAnAltLetterOfItsOwn) {
    // The Alt letter is the character after the first '&', upper-cased; a caption with no '&', or
    // one ending in '&', gives a null QChar.
    auto letter = [](const QString& caption) {
        const int amp = caption.indexOf(QLatin1Char('&'));
        return amp >= 0 && amp + 1 < caption.size() ? caption.at(amp + 1).toUpper() : QChar();
    };
    QStringList captions;
    for (cb::Tool* menu : Bara::Banda(QStringLiteral("Meniu"))->tools().all()) captions << menu->caption();
    QMenuBar* own = window->findChild<QMenuBar*>();
    ASSERT_NE(own, nullptr);
    for (QAction* a : own->actions()) captions << a->text();
    QSet<QChar> seen;
    for (const QString& caption : captions) {
        const QChar c = letter(caption);
        EXPECT_FALSE(c.isNull()) << caption.toStdString() << " has no Alt letter";
        EXPECT_FALSE(seen.contains(c)) << caption.toStdString() << " shares its Alt letter";
        seen.insert(c);
    }
    // Guards against an empty collection passing the uniqueness loop without checking anything.
    EXPECT_GE(captions.size(), 13);
}

}  // namespace
