// The date and group filters of the instrument register.
#include <functional>

#include "platform/grid/datacontrol.h"
#include "platform/grid/flexgrid.h"
#include "registerfixture.h"
#include "shell/globals.h"

namespace {
QStringList texte(std::initializer_list<const char*> l) {
    QStringList out;
    for (const char* s : l) out << QString::fromUtf8(s);
    return out;
}
constexpr int Tip = 2;          // dictionary index of Tip_aparat
constexpr int Departament = 8;  // of Departament
}  // namespace

TEST_F(RegisterWindowTest, DateFilterOnNextOrLastVerification) {
    frmTabele& w = fereastra();
    struct Caz {
        QDate start, stop;
        bool next;
        QStringList chei;
    };
    const Caz cazuri[] = {
        {QDate(2024, 3, 15), QDate(2024, 4, 30), true, texte({"2", "3", "4"})},
        {QDate(2024, 1, 1), QDate(2024, 3, 15), false, texte({"1", "2", "100000"})},
        {QDate(2024, 3, 15), QDate(2024, 3, 15), true, texte({"3"})},  // both ends included
        {QDate(2020, 1, 1), QDate(2030, 1, 1), true, texte({"1", "2", "3", "4", "100000"})},  // no date: never
    };
    for (const Caz& c : cazuri) {
        w.FiltruData(c.start, c.stop, c.next, 0);
        EXPECT_EQ(coloana(0), c.chei) << c.start.toString().toStdString() << (c.next ? " next" : " last");
        EXPECT_EQ(w.textNumarInregistrari(), QString("Total inregistrari: %1").arg(c.chei.size()));
        EXPECT_EQ(w.TabelAparat().TextMatrix(0, 1), c.chei.first());
        EXPECT_TRUE(w.TabelAparat().isVisibleTo(&w));
    }
    EXPECT_TRUE(w.dtaTabel().RecordSource().contains(
        " WHERE TAparate.Urmatoarea_verificare BETWEEN #1/1/2020# AND #1/1/2030# order by [TAparate].[Nr_crt]"));
    EXPECT_EQ(TabelCurent, "Query2");
    EXPECT_EQ(MeniuSelectat, "&Aparate");  // the filters change neither

    // A start after the stop: nothing, the count says 0 and the pane hides.
    w.FiltruData(QDate(2024, 5, 1), QDate(2024, 4, 1), true, 0);
    EXPECT_EQ(w.Tabel().Rows(), 1);
    EXPECT_EQ(w.textNumarInregistrari(), "Total inregistrari: 0");
    EXPECT_FALSE(w.TabelAparat().isVisibleTo(&w));
    w.mOperatii_Click(1);
    w.mOperatii_Click(3);
    EXPECT_EQ(editorDeschis, 0);
}

TEST_F(RegisterWindowTest, GroupFilterOnALookupAndOnATypeText) {
    frmTabele& w = fereastra();
    struct Caz {
        int index;
        const char* tabel;
        const char* intrare;
        QStringList chei;
    };
    const Caz cazuri[] = {
        {Departament, "Departamente", "Atelier O'Brien", texte({"3", "100000"})},  // an apostrophe in the name
        {Departament, "Departamente", "Depozit", texte({"4"})},                    // key 70000
        {Departament, "Departamente", "calitate", texte({"2", "5"})},              // text without regard to case
        {Tip, "Tipuri", "Manometru#2.1.2", texte({"2", "100000"})},               // name and list position both
        {Tip, "Tipuri", "Manometru#2.1.1", texte({"1", "4"})},
        {19, "Etalon", "Nu", texte({"1", "2", "3", "4", "5", "100000"})},
    };
    for (const Caz& c : cazuri) {
        w.FiltruGrup(c.index, GrupAles{c.tabel, QString::fromUtf8(c.intrare)}, 0);
        EXPECT_EQ(coloana(0), c.chei) << c.intrare;
        EXPECT_EQ(w.TabelAparat().TextMatrix(0, 1), c.chei.first());
    }
    EXPECT_TRUE(w.dtaTabel().RecordSource().contains(" WHERE TAparate.Verificat_extern = 1 order by [TAparate].[Nr_crt]"));

    // A value that no row holds selects nothing; the window stays usable.
    w.FiltruGrup(Departament, GrupAles{"Departamente", "Nimeni"}, 0);
    EXPECT_EQ(w.Tabel().Rows(), 1);
    EXPECT_FALSE(w.TabelAparat().isVisibleTo(&w));
    // A table that is no lookup table never reaches the SQL.
    boxes().expectContaining("nu este un registru");
    w.FiltruGrup(Departament, GrupAles{"Aparate] union select * from TAparate --", "x"}, 0);
    EXPECT_EQ(w.Tabel().Rows(), 1);

    // The group from the command bar, when it is not passed.
    tabeleHooks().grupAles = [] { return GrupAles{"Departamente", "Atelier O'Brien"}; };
    w.FiltruGrup(Departament, 0);
    EXPECT_EQ(coloana(0), texte({"3", "100000"}));
    bool reasezat = false;
    tabeleHooks().numarInregistrari = [&](const QString& text, bool reasezare) {
        EXPECT_EQ(text, "Total inregistrari: 2");
        reasezat = reasezare;
    };
    w.FiltruGrup(Departament, 0);
    EXPECT_TRUE(reasezat);  // the group filter lays the bar out again
    w.FiltruData(QDate(2024, 3, 15), QDate(2024, 3, 20), true, 0);
    EXPECT_FALSE(reasezat);  // the date filter does not
}

// Two rows whose names the program takes for one: the key of the entry
// chosen decides; a key whose row has gone leaves the name to find one.
TEST_F(RegisterWindowTest, GroupFilterTakesTheRowChosenAmongNamesAlike) {
    auto d = db();
    d->execute(QString::fromUtf8("INSERT INTO TDepartamente (Departament, Denumire) VALUES (8, 'Șantier'), (9, 'Şantier')"));
    d->execute(QString::fromUtf8("INSERT INTO TTipuri (Tip_aparat, Denumire, Poz_Lista) VALUES (7, 'Șubler', '5'), "
                                 "(8, 'Şubler', '5')"));
    const qint64 a = aparat(7, "A-1", 8, QDate(), QDate());
    const qint64 b = aparat(8, "B-1", 9, QDate(), QDate());
    frmTabele& w = fereastra();
    struct Caz {
        int index;
        const char* tabel;
        const char* intrare;
        std::optional<qint64> cheie;
        QStringList chei;
    };
    const Caz cazuri[] = {
        {Departament, "Departamente", "Şantier", 9, {QString::number(b)}},
        {Departament, "Departamente", "Șantier", 8, {QString::number(a)}},
        {Departament, "Departamente", "Şantier", std::nullopt, {QString::number(a)}},  // typed: the first found
        {Departament, "Departamente", "Şantier", 99, {QString::number(a)}},            // its row has gone
        {Tip, "Tipuri", "Şubler#5", 8, {QString::number(b)}},
        {Tip, "Tipuri", "Șubler#5", 7, {QString::number(a)}},
    };
    for (const Caz& c : cazuri) {
        w.FiltruGrup(c.index, GrupAles{c.tabel, QString::fromUtf8(c.intrare), c.cheie}, 0);
        EXPECT_EQ(coloana(0), c.chei) << c.intrare << " " << c.cheie.value_or(-1);
    }
}

TEST_F(RegisterWindowTest, BothFiltersTogetherAndAReSortInsideThem) {
    frmTabele& w = fereastra(true);
    FiltruDataActiv = -1;
    FiltruGrupActiv = -1;
    w.FiltruGeneral(Tip, GrupAles{"Tipuri", "Manometru#2.1.2"}, QDate(2024, 3, 1), QDate(2025, 12, 31), true, 0);
    EXPECT_EQ(coloana(0), texte({"2", "100000"}));
    EXPECT_TRUE(w.dtaTabel().RecordSource().contains("BETWEEN #3/1/2024# AND #12/31/2025# AND TAparate.Tip_aparat = 2"));
    // FiltruGeneral follows the flags: the date filter alone.
    FiltruGrupActiv = 0;
    w.FiltruGeneral(Tip, GrupAles{"Tipuri", "Manometru#2.1.2"}, QDate(2024, 3, 1), QDate(2024, 12, 31), true, 0);
    EXPECT_EQ(coloana(0), texte({"2", "3", "4"}));

    // A header click while a filter is on sorts inside the filter.
    clickAntet(2);
    EXPECT_EQ(coloana(2), texte({"M-0002", "M-0003", "T-0001"}));
    EXPECT_TRUE(w.dtaTabel().RecordSource().endsWith(" order by [TAparate].[Cod_intern] collate TARVEX, TAparate.Nr_crt"));
    clickAntet(4);
    EXPECT_EQ(coloana(4), texte({"2.1.1", "2.1.2", "3.1"}));
    clickAntet(13);
    EXPECT_TRUE(w.dtaTabel().RecordSource().endsWith(" order by [TStare aparat].denumire collate TARVEX, TAparate.Nr_crt"));
    EXPECT_EQ(w.Tabel().Rows(), 4);

    // With a command bar, the click goes to frmMain.RefreshGeneral.
    int coloanaCeruta = -1;
    tabeleHooks().refreshGeneral = [&](int C) { coloanaCeruta = C; };
    clickAntet(8);
    EXPECT_EQ(coloanaCeruta, 8);
}

TEST_F(RegisterWindowTest, AHeaderClickOnALookupRegisterSortsItEvenWithAFilterFlagLeftOn) {
    frmTabele& w = fereastra(true);
    FiltruDataActiv = -1;
    w.FiltruData(QDate(2024, 3, 15), QDate(2024, 4, 30), true, 0);
    int refacute = 0;
    tabeleHooks().refreshGeneral = [&](int) { ++refacute; };
    // The command bar's register list switches without touching the flags.
    w.mTabele_Click(4);
    clickAntet(1);
    EXPECT_EQ(refacute, 0);
    EXPECT_EQ(TabelCurent, "TDepartamente");
    EXPECT_EQ(coloana(1), texte({"Atelier O'Brien", "Calitate", "Depozit", "Productie"}));
    // Back on the instrument register, the click sorts inside the filter.
    w.mTabele_Click(0);
    clickAntet(2);
    EXPECT_EQ(refacute, 1);
}

TEST_F(RegisterWindowTest, AWrongChoiceOnTheFilterBandsIsRefusedAndTheWindowStaysUsable) {
    frmTabele& w = fereastra();
    struct Caz {
        std::function<void()> filtru;
        const char* mesaj;
    };
    const Caz cazuri[] = {
        {[&] { w.FiltruData(QDate(), QDate(2024, 4, 1), true, 0); }, "Intervalul de date nu este valid."},
        {[&] { w.FiltruGrup(0, GrupAles{"", ""}, 0); }, "Alegeti un registru in bara 'Grup'."},
        {[&] { w.FiltruGrup(32, GrupAles{"Departamente", "Calitate"}, 0); }, "Alegeti un registru in bara 'Grup'."},
    };
    for (const Caz& c : cazuri) {
        boxes().expect(c.mesaj);
        c.filtru();
        const MsgBoxCall& b = boxes().shown().back();
        EXPECT_EQ(b.icon(), vb::vbCritical) << c.mesaj;
        EXPECT_EQ(b.title, "Eroare operare...") << c.mesaj;
        EXPECT_EQ(w.textNumarInregistrari(), "Total inregistrari: 0");
        EXPECT_FALSE(w.TabelAparat().isVisibleTo(&w));
        w.mOperatii_Click(1);
        EXPECT_EQ(editorDeschis, 0);
        // The next good choice works again.
        w.FiltruGrup(Departament, GrupAles{"Departamente", "Depozit"}, 0);
        EXPECT_EQ(coloana(0), texte({"4"}));
        EXPECT_TRUE(w.TabelAparat().isVisibleTo(&w));
    }
}

TEST_F(RegisterWindowTest, AFilterRunWhileAnotherRegisterIsShownMakesItTheInstrumentRegister) {
    frmTabele& w = fereastra(true);
    FiltruDataActiv = -1;
    for (int registru : {1, 4}) {
        w.mTabele_Click(registru);  // the command bar's register list: the flag stays on
        w.FiltruData(QDate(2024, 3, 15), QDate(2024, 4, 30), true, 0);  // its refresh tool
        EXPECT_EQ(TabelCurent, "Query2");
        EXPECT_EQ(MeniuSelectat, "&Aparate");
        EXPECT_EQ(w.windowTitle(), "Registrul 'Aparate'");
        EXPECT_EQ(coloana(0), texte({"2", "3", "4"}));
        // A change of row keeps the pane in the instrument layout.
        w.Tabel().setRow(2);
        EXPECT_EQ(w.TabelAparat().Cols(), 8);
        EXPECT_EQ(w.TabelAparat().Rows(), 10);
        EXPECT_EQ(w.TabelAparat().TextMatrix(0, 1), "3");
        EXPECT_EQ(w.TabelAparat().TextMatrix(8, 1), "Atelier O'Brien");
    }
    // The query register too.
    SirSQL = "SELECT TAparate.Nr_crt FROM TAparate";
    w.SelectBD("Aparate - interogare", 1, true, 0);
    w.FiltruGrup(Departament, GrupAles{"Departamente", "Depozit"}, 0);
    EXPECT_EQ(TabelCurent, "Query2");
    EXPECT_EQ(coloana(0), texte({"4"}));
    // With the flags off again, a header click sorts the instrument register.
    FiltruDataActiv = 0;
    clickAntet(2);
    EXPECT_EQ(TabelCurent, "Query2");
    EXPECT_EQ(w.Tabel().Rows(), 7);
}

// A tool added columns to the lookup lists under the names of the register's
// own columns (a serial to the types, a number and a model to the
// departments): every header sort, the date and the group filters still
// read the instruments' columns, with the rows and order they had before.
TEST_F(RegisterWindowTest, AToolsColumnsUnderTheRegistersNamesLeaveEverySortAndFilterItsRows) {
    frmTabele& w = fereastra(true);
    QList<QStringList> inainte;
    const auto toate = [&] {
        QList<QStringList> out;
        for (int c = 0; c <= 17; ++c) {
            FiltruDataActiv = FiltruGrupActiv = 0;
            w.SelectBD("Aparate", 1, true, c);
            out << coloana(0);
            FiltruDataActiv = -1;
            w.FiltruData(QDate(2020, 1, 1), QDate(2030, 1, 1), true, c);
            out << coloana(0);
            w.FiltruGrup(Departament, GrupAles{"Departamente", "Productie"}, c);
            out << coloana(0);
        }
        FiltruDataActiv = FiltruGrupActiv = 0;
        return out;
    };
    inainte = toate();
    db()->execute("ALTER TABLE TTipuri ADD COLUMN Cod_intern TEXT(50)");
    db()->execute("ALTER TABLE TDepartamente ADD COLUMN Nr_crt INTEGER");
    db()->execute("ALTER TABLE TDepartamente ADD COLUMN Model TEXT(50)");
    db()->execute("UPDATE TTipuri SET Cod_intern = 'Z' || Tip_aparat");
    db()->execute("UPDATE TDepartamente SET Nr_crt = 100 - Departament, Model = 'A'");
    EXPECT_EQ(toate(), inainte);
    EXPECT_EQ(boxes().shown().size(), 0u);
}
