// The financial forecast: which instruments count, in which months, as
// income or expense, under each filter; the result grid; the forecast file;
// and the window with its guards, its file round trip and its work table.
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QRadioButton>

#include <cerrno>

#include "annual_fixture.h"
#include "close_during_work.h"
#include "planning/forecast.h"
#include "planning/forecastfile.h"
#include "planning/frmfin.h"
#include "platform/runtime/basic.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/filewriter.h"
#include "platform/printer/printer.h"
#include "platform/printer/printerdevices.h"
#include "shell/bars.h"
#include "shell/globals.h"
#include "shell/printing/pageformat.h"
#include "shell/printing/printdialogs.h"
#include "shell/printing/printstate.h"

namespace {
// "month:amount" for every month with an amount.
QString luni(const std::array<int32_t, 12>& v) {
    // Months are written from 1, so an array whose index 2 holds 100 gives "3:100". Zero months
    // are skipped, and an all-zero array gives an empty string, which is how the cases below write
    // "no expense".
    QStringList out;
    for (int m = 0; m < 12; ++m)
        if (v[static_cast<size_t>(m)]) out << QStringLiteral("%1:%2").arg(m + 1).arg(v[static_cast<size_t>(m)]);
    return out.join(QLatin1Char(' '));
}
}  // namespace

// Adds a second client and department and a small set of instruments to the annual fixture. Each
// instrument lands in one known month or in none, so every filter in the tests below has an exact
// expected sum.
class ForecastTest : public AnnualTest {
protected:
    void SetUp() override {
        AnnualTest::SetUp();
        // The interval keys are looked up once through the fixture and reused by several
        // instruments below.
        const qint64 i6 = interval(6), i0 = interval(0), i3 = interval(3);
        // Both names carry an apostrophe, so any filter built from them must quote the text. The
        // "client with an apostrophe" and "one department" cases depend on these rows.
        c2 = client("Firma O'Brien");
        d2 = departament("Atelier O'Brien");
        // Interval 6, first due 20 March: income in March and September.
        aparat({1, 1, i6, QDate(2023, 9, 20), 1, 1, 100, 1});
        // Interval 0 in May: twelve times 10.5 as expense, each sum rounded half to even as it is added.
        aparat({1, 1, i0, QDate(2024, 5, 5), 1, 1, 10.5, 2});
        // Neither income nor expense.
        aparat({1, 1, 1, QDate(2023, 7, 7), 1, 1, 999, 3});
        // Not counted: overdue since 1 February, not functional, no client.
        aparat({1, 1, i3, QDate(2023, 11, 1), 1, 1, 1000, 1});
        // This row's fifth field is 2 where counted rows have 1, the "not functional" case. The
        // next row keeps 1 but leaves the sixth field Null, the "no client" case.
        aparat({1, 1, 1, QDate(2023, 8, 1), 2, 1, 1000, 1});
        aparat({1, 1, 1, QDate(2023, 8, 1), 1, QVariant(), 1000, 1});
        // Another client and department: June.
        aparat({1, d2, 1, QDate(2023, 6, 1), 1, c2, 50, 1});
        // Next year only: 31 January and 28 February 2025.
        aparat({1, 1, 1, QDate(2024, 1, 31), 1, 1, 30, 1});
        // The last field picks the column: 1 is counted as income and 2 as expense, as the "1:30"
        // and "2:7" expected for 2025 show, while 3 counts as neither.
        aparat({1, 1, 1, QDate(2024, 2, 29), 1, 1, 7, 2});
    }
    // Today is pinned at 15 March 2024, so no result depends on the clock. The rows marked overdue
    // or next year only give nothing in 2024 against that day.
    analizaFin::Sume analiza(const QString& an, int optiune, const QString& client = {}, const QString& dep = {}) {
        return analizaFin::Analiza(*db, an, QDate(2024, 3, 15), {optiune, client, dep});
    }
    // Keys of the second client and department, set in SetUp and 0 until then.
    qint64 c2 = 0, d2 = 0;
};

TEST_F(ForecastTest, EachFilterCountsItsInstrumentsByMonth) {
    struct Caz {
        const char* nume;
        const char* an;
        int optiune;
        const char* client;
        const char* dep;
        const char* incasari;
        const char* cheltuieli;
    };
    // May's 120 is the interval-0 row: twelve additions of 10.5, each rounded half to even, go
    // 10.5 to 10, 20.5 to 20, and so on up to 120.5 to 120, where one rounding of 126 would give
    // 126. The hidden all-departments option and names left filled under OptToate both give the
    // all-instruments sums.
    const Caz cazuri[] = {
        {"all", "2024", analizaFin::OptToate, "", "", "3:100 6:50 9:100", "5:120"},
        {"all, hidden option", "2024", analizaFin::OptToateDepartamentele, "", "", "3:100 6:50 9:100", "5:120"},
        {"one client", "2024", analizaFin::OptClient, "Client intern", "", "3:100 9:100", "5:120"},
        {"client with an apostrophe", "2024", analizaFin::OptClient, "Firma O'Brien", "", "6:50", ""},
        {"one department", "2024", analizaFin::OptDepartament, "", "Atelier O'Brien", "6:50", ""},
        {"a filter list left aside", "2024", analizaFin::OptToate, "Firma O'Brien", "Atelier O'Brien",
         "3:100 6:50 9:100", "5:120"},
        {"next year from January", "2025", analizaFin::OptToate, "", "", "1:30", "2:7"},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.nume);
        const auto s = analiza(c.an, c.optiune, c.client, c.dep);
        // luni turns both arrays into text, so a failure prints the months that differ.
        EXPECT_EQ(luni(s.incasari), c.incasari);
        EXPECT_EQ(luni(s.cheltuieli), c.cheltuieli);
        EXPECT_TRUE(db->tableExists("TFin"));  // stays until the next analysis or the unload
    }
}

// A name missing from its list makes the analysis warn once and fall back to counting every
// instrument, for clients and departments alike.
TEST_F(ForecastTest, ANameNoLongerFoundCountsEveryone) {
    boxes().expect("Operatia se va face pentru toti clientii!");
    auto s = analiza("2024", analizaFin::OptClient, "Nimeni");
    EXPECT_EQ(luni(s.incasari), "3:100 6:50 9:100");
    boxes().expect("Operatia se va face pentru toate departamentele!");
    s = analiza("2024", analizaFin::OptDepartament, "", "Nimeni");
    EXPECT_EQ(luni(s.incasari), "3:100 6:50 9:100");
    // Checks the first of the two boxes, the client warning: an information box titled
    // "Atentie...".
    EXPECT_EQ(boxes().shown()[0].title, "Atentie...");
    EXPECT_EQ(boxes().shown()[0].icon(), vb::vbInformation);
}

// The 14 rows are the caption row, one row per month and the Total row. Months without an amount
// still show "0", and the totals are 100 + 50 + 100 = 250 income and 120 expense.
TEST_F(ForecastTest, TheGridShowsTheMonthsOfTheYearAndTheTotals) {
    FlexGrid g;
    analizaFin::AfiseazaAnaliza(g, analiza("2024", analizaFin::OptToate), "2024");
    ASSERT_EQ(g.Rows(), 14);
    ASSERT_EQ(g.Cols(), 3);
    const QStringList r0{g.TextMatrix(0, 0), g.TextMatrix(0, 1), g.TextMatrix(0, 2)};
    EXPECT_EQ(r0, (QStringList{"Luna", "Incasari", "Cheltuieli"}));
    EXPECT_EQ(g.TextMatrix(1, 0), "Ianuarie / 2024");
    EXPECT_EQ(g.TextMatrix(1, 1), "0");
    EXPECT_EQ(g.TextMatrix(3, 1), "100");
    EXPECT_EQ(g.TextMatrix(5, 2), "120");
    EXPECT_EQ(g.TextMatrix(12, 0), "Decembrie / 2024");
    EXPECT_EQ(g.TextMatrix(13, 0), "Total");
    EXPECT_EQ(g.TextMatrix(13, 1), "250");
    EXPECT_EQ(g.TextMatrix(13, 2), "120");
}

// Has no instruments of its own: each test fills the register it needs.
class ForecastResultsTest : public AnnualTest {};

// The sums reckoned from one read of the work table are those that the
// month's sum statements give, each added and rounded in the same order, on
// a register of every kind of interval, date and price.
TEST_F(ForecastResultsTest, OneReadOfTheWorkTableGivesWhatTheSumStatementsGive) {
    // A larger register of the fixture's mixed kinds, so the two ways of summing are compared on
    // many rows rather than on the hand-made ones above.
    registruAmestecat(450, 11);
    const analizaFin::Filtru filtre[] = {{analizaFin::OptToate, {}, {}},
                                         {analizaFin::OptClient, QStringLiteral("Client Ş"), {}},
                                         {analizaFin::OptDepartament, {}, QStringLiteral("Atelier")}};
    long long total = 0;
    // Two todays, mid-March and the last day of the year, each with its own year and the next,
    // under three filters: twelve runs in all. On 31 December only December of the current year is
    // summed.
    for (const QDate& azi : {QDate(2024, 3, 15), QDate(2024, 12, 31)}) {
        for (const int an : {azi.year(), azi.year() + 1}) {
            for (const analizaFin::Filtru& f : filtre) {
                SCOPED_TRACE(QStringLiteral("today %1, year %2, option %3")
                                 .arg(azi.toString(Qt::ISODate))
                                 .arg(an)
                                 .arg(f.optiune)
                                 .toStdString());
                const analizaFin::Sume sume = analizaFin::Analiza(*db, QString::number(an), azi, f);
                // The same sums through the statements: one per month, multiple and kind.
                analizaFin::StergeTabel(*db, analizaFin::kTabelLucru);
                analizaFin::GenerareTFin(*db, analizaFin::kTabelLucru, QString::number(an), azi, f);
                analizaFin::Sume prinInterogari;
                // In the current year, months before today's month stay zero on this side too; the
                // next year starts in January.
                for (int m = an == azi.year() ? azi.month() : 1; m <= 12; ++m) {
                    double luna[2] = {0, 0};
                    for (int k = 1; k <= 12; ++k) {
                        // e is 1 for income and 2 for expense, matching the two arrays filled
                        // below.
                        for (int e = 1; e <= 2; ++e) {
                            const QVariant v = db->scalar(analizaFin::SirSQLSuma(k, m, QString::number(an), e));
                            // A Null result, from a statement with no rows, adds nothing. Each sum
                            // is rounded as it is added, so the order matters: 10.5 and 10.5 give
                            // 10 then 20, not 21.
                            if (!v.isNull())
                                luna[e - 1] = static_cast<double>(Basic::roundToInteger(luna[e - 1] + v.toDouble()));
                        }
                    }
                    prinInterogari.incasari[static_cast<size_t>(m - 1)] = static_cast<int32_t>(luna[0]);
                    prinInterogari.cheltuieli[static_cast<size_t>(m - 1)] = static_cast<int32_t>(luna[1]);
                }
                EXPECT_EQ(luni(sume.incasari), luni(prinInterogari.incasari));
                EXPECT_EQ(luni(sume.cheltuieli), luni(prinInterogari.cheltuieli));
                // Income of every run is added up so the final check can show the register brings
                // money in, and that the comparisons were not between empty arrays.
                for (int m = 0; m < 12; ++m) total += sume.incasari[static_cast<size_t>(m)];
            }
        }
    }
    EXPECT_GT(total, 10000);  // a register that brings money in
}

// Sums of one statement: whole numbers stay exact, a fraction makes the sum
// one double added term by term in order, Null terms are left out, and a
// whole sum beyond 64 bits fails, each as the engine's sum() does.
TEST_F(ForecastResultsTest, TermsAreAddedAsTheEngineAddsThem) {
    // Each case is a list of terms fed in the same order to the engine's sum() and to SumaMotor.
    struct Caz {
        const char* nume;
        QVariantList termeni;
    };
    // Null terms are skipped by both. "none" and "only Null" must give no value, as SQL sum()
    // gives Null when it has no non-Null term. The two overflow cases differ only by a fraction
    // placed ahead, which by the rule above makes the sum a double before the large terms come.
    const Caz cazuri[] = {
        {"whole", {100, 250, QVariant(), 7}},
        {"tenths", {0.1, 0.2, 0.3, 0.1, 0.2, 0.7}},
        {"whole then tenths", {1, 0.1, 2, 0.2, 0.3}},
        {"large and small", {1e16, 1, 1, 1, 1}},
        {"whole beyond 53 bits", {qlonglong(9007199254740993LL), qlonglong(2)}},
        {"whole beyond 64 bits", {qlonglong(9223372036854775807LL), 1}},
        {"beyond 64 bits after a fraction", {0.5, qlonglong(9223372036854775807LL), 1}},
        {"only Null", {QVariant()}},
        {"none", {}},
    };
    // x is declared without a type, so each term is stored as given, whole numbers as integers and
    // fractions as reals, which is the difference the engine's sum() acts on.
    db->execute("CREATE TEMP TABLE termeni (nr INTEGER, x)");
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.nume);
        db->execute("DELETE FROM termeni");
        // A fresh SumaMotor per case takes the terms in the order the rows are inserted.
        analizaFin::SumaMotor suma;
        for (int i = 0; i < c.termeni.size(); ++i) {
            db->execute("INSERT INTO termeni VALUES (?, ?)", {i, c.termeni[i]});
            suma.adauga(c.termeni[i]);
        }
        QVariant motor;
        bool esuat = false;
        try {
            // The inner ORDER BY nr hands the terms to sum() in insertion order, the order
            // SumaMotor saw them. A dao::Error here marks the case as one the engine refuses.
            motor = db->scalar("SELECT sum(x) FROM (SELECT x FROM termeni ORDER BY nr)");
        } catch (const dao::Error&) {
            esuat = true;
        }
        try {
            // rezultat must throw exactly when the engine failed; otherwise it must give a value
            // exactly when the engine's result is non-Null.
            const std::optional<double> v = suma.rezultat();
            EXPECT_FALSE(esuat);
            EXPECT_EQ(v.has_value(), !motor.isNull());
            if (v) {
                EXPECT_EQ(*v, motor.toDouble());  // bit for bit
            }
        } catch (const dao::Error& e) {
            EXPECT_TRUE(esuat) << e.message().toStdString();
        }
    }
}

// The option line comes first and alone, then one line per grid row; every value is quoted,
// separated by commas and ended by CRLF.
TEST(ForecastFile, TheFileHoldsTheOptionAndTheGridTextsQuoted) {
    analizaFin::Fisier f;
    f.optiune = 2;
    f.randuri = {{"Luna", "Incasari", "Cheltuieli"}, {"Ianuarie / 2026", "0", "15"}, {"Total", "0", "15"}};
    const QByteArray b = analizaFin::OctetiFisier(f);
    EXPECT_EQ(b, QByteArray("\"2\"\r\n\"Luna\",\"Incasari\",\"Cheltuieli\"\r\n\"Ianuarie / 2026\",\"0\",\"15\"\r\n"
                            "\"Total\",\"0\",\"15\"\r\n"));
    QString eroare;
    // The second argument is the number of grid rows to read; with 3 the whole file comes back
    // equal, option and texts.
    const auto citit = analizaFin::CitireFisier(b, 3, &eroare);
    ASSERT_TRUE(citit.has_value()) << eroare.toStdString();
    EXPECT_EQ(citit->optiune, 2);
    EXPECT_EQ(citit->randuri, f.randuri);
    // A file with more lines is read as far as the grid goes.
    EXPECT_EQ(analizaFin::CitireFisier(b, 2, &eroare)->randuri.size(), 2);

    struct Caz {
        const char* nume;
        QByteArray octeti;
        const char* motiv;
    };
    // Each bad input must give no value and an error starting with the given text. 4 and -1 lie
    // outside the accepted options, while 3, the hidden option, loads in the window test below.
    const Caz rele[] = {
        {"empty", "", "Citire dincolo de sfarsitul fisierului"},
        {"option 4", "\"4\"\r\n", "Apel de procedura sau argument incorect"},
        {"option -1", "\"-1\"\r\n", "Apel de procedura sau argument incorect"},
        {"too few values", "\"1\"\r\n\"a\",\"b\"\r\n", "Citire dincolo de sfarsitul fisierului"},
    };
    for (const Caz& c : rele) {
        SCOPED_TRACE(c.nume);
        EXPECT_FALSE(analizaFin::CitireFisier(c.octeti, 1, &eroare).has_value());
        EXPECT_TRUE(eroare.startsWith(QString::fromLatin1(c.motiv))) << eroare.toStdString();
    }
    // The leading number, to the nearest whole: "3abc" is 3, "0.6" is 1.
    EXPECT_EQ(analizaFin::CitireFisier("\"3abc\"\r\n", 0, &eroare)->optiune, 3);
    EXPECT_EQ(analizaFin::CitireFisier("\"0.6\"\r\n", 0, &eroare)->optiune, 1);
}

// Globals are reset on both sides so no window state passes between tests. TearDown unloads a
// window that is still loaded before destroying it, then resets the active bar.
class ForecastWindowTest : public ForecastTest {
protected:
    void SetUp() override {
        ForecastTest::SetUp();
        resetGlobals();
    }
    void TearDown() override {
        if (w && w->isLoaded()) w->Form_Unload();
        w.reset();
        resetActiveBar();
        resetGlobals();
        ForecastTest::TearDown();
    }
    // A window made earlier is destroyed here without Form_Unload; the round-trip test closes its
    // first window with Iesire before asking for a second.
    frmFin& fereastra() {
        w = std::make_unique<frmFin>();
        w->Form_Load();
        return *w;
    }
    // Each row becomes "month|income|expense", so whole grids compare as one list.
    QStringList grila() const {
        QStringList out;
        for (int r = 0; r < w->Grid().Rows(); ++r)
            out << w->Grid().TextMatrix(r, 0) + "|" + w->Grid().TextMatrix(r, 1) + "|" + w->Grid().TextMatrix(r, 2);
        return out;
    }
    std::unique_ptr<frmFin> w;
};

// The leftover TFin must be gone after load. The window opens with Option2(1) checked and both
// lists disabled. Option 0 enables only the client list, option 2 only the department list, and
// option 3 stays hidden.
TEST_F(ForecastWindowTest, LoadOffersThisYearAllInstrumentsAndTheNamesInTableOrder) {
    db->execute("CREATE TABLE TFin (x INTEGER)");  // left by an interrupted run
    frmFin& f = fereastra();
    EXPECT_EQ(f.windowTitle(), "Analiza financiara");
    EXPECT_EQ(f.cmbAn()->count(), 2);
    EXPECT_EQ(f.cmbAn()->currentText(), "2024");
    EXPECT_EQ(f.cmbAn()->itemText(1), "2025");
    EXPECT_TRUE(f.Option2(1)->isChecked());
    EXPECT_FALSE(f.Option2(3)->isVisibleTo(&f));
    EXPECT_FALSE(f.cmbDep()->isEnabled());
    EXPECT_FALSE(f.cmbDepartamente()->isEnabled());
    EXPECT_EQ(f.cmbDep()->itemText(1), "Firma O'Brien");
    EXPECT_EQ(f.cmbDepartamente()->itemText(0), "Productie");
    EXPECT_FALSE(f.AnalizaExistenta());
    EXPECT_EQ(f.Grid().TextMatrix(0, 2), "Cheltuieli");
    EXPECT_EQ(f.Grid().TextMatrix(1, 0), "");
    EXPECT_FALSE(db->tableExists("TFin"));
    f.Option2(0)->click();
    EXPECT_TRUE(f.cmbDep()->isEnabled());
    EXPECT_FALSE(f.cmbDepartamente()->isEnabled());
    f.Option2(2)->click();
    EXPECT_FALSE(f.cmbDep()->isEnabled());
    EXPECT_TRUE(f.cmbDepartamente()->isEnabled());
}

// With no clients, the client option is disabled while the department option stays usable.
TEST_F(ForecastWindowTest, AnEmptyClientTableDisablesItsOption) {
    db->execute("DELETE FROM TClienti");
    frmFin& f = fereastra();
    EXPECT_FALSE(f.Option2(0)->isEnabled());
    EXPECT_TRUE(f.Option2(2)->isEnabled());
}

// Toolbar button 1 loads a file, 2 saves and 3 runs the analysis. The shipped bar file is copied
// in so that band "Tool" exists: loading the window hides it and Iesire shows it again.
TEST_F(ForecastWindowTest, AnAnalysisIsSavedLoadedBackAndItsTableDroppedAtClose) {
    QFile::remove(file("tarvex.tb2"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARVEX_SOURCE_DIR "/app/shell/tarvex.tb2"), file("tarvex.tb2")));
    resetActiveBar();
    ASSERT_TRUE(Bara::IncarcareBara());
    Bara::AranjareBenzi();
    frmFin& f = fereastra();
    EXPECT_FALSE(Bara::Banda("Tool")->visible());
    // Saving before any analysis is refused with an error box.
    boxes().expect("Nu exista nici o analiza pentru salvare!");
    f.Toolbar1_ButtonClick(2);
    EXPECT_EQ(boxes().shown().back().title, "Eroare operare...");

    f.Option2(2)->click();
    f.cmbDepartamente()->setCurrentIndex(1);  // Atelier O'Brien
    f.Toolbar1_ButtonClick(3);
    EXPECT_TRUE(f.AnalizaExistenta());
    EXPECT_EQ(f.Grid().TextMatrix(6, 0), "Iunie / 2024");
    EXPECT_EQ(f.Grid().TextMatrix(6, 1), "50");
    EXPECT_EQ(f.Grid().TextMatrix(13, 1), "50");
    EXPECT_FALSE(f.Frame1()->isVisible());
    // The work table was the analysis's own: another user of the file never saw it.
    EXPECT_FALSE(db->tableExists("TFin"));
    const QStringList analiza = grila();

    fileDialogs().answer(file("an.fin"));
    f.Toolbar1_ButtonClick(2);
    EXPECT_EQ(fileDialogs().shown().back().title, "Salveaza analiza financiara in fisierul...");
    const QByteArray octeti = readFile("an.fin");
    // The 15 line ends are the option line plus 14 grid rows (caption, twelve months, Total). The
    // option "2" is the department choice made above.
    EXPECT_EQ(octeti.count("\r\n"), 15);
    EXPECT_TRUE(octeti.startsWith("\"2\"\r\n\"Luna\",\"Incasari\",\"Cheltuieli\"\r\n\"Ianuarie / 2024\",\"0\",\"0\"\r\n"));

    f.Iesire();
    EXPECT_FALSE(db->tableExists("TFin"));
    EXPECT_TRUE(Bara::Banda("Tool")->visible());

    // A new window: the file gives back the same texts and the option.
    frmFin& g = fereastra();
    fileDialogs().answer(file("an.fin"));
    g.Toolbar1_ButtonClick(1);
    // Loading restores the texts and the radio choice, enables the department list as a click
    // would, and marks an analysis as present, so saving again is allowed.
    EXPECT_EQ(grila(), analiza);
    EXPECT_TRUE(g.Option2(2)->isChecked());
    EXPECT_TRUE(g.cmbDepartamente()->isEnabled());
    EXPECT_TRUE(g.AnalizaExistenta());
    // Saved again at once, the bytes are the same.
    fileDialogs().answer(file("din-nou.fin"));
    g.Toolbar1_ButtonClick(2);
    EXPECT_EQ(readFile("din-nou.fin"), octeti);
}

// A close asked for while the analysis runs stops it without a word, keeps
// what the grid showed, and closes the window once the work has unwound.
TEST_F(ForecastWindowTest, ACloseDuringTheAnalysisStopsItAndClosesTheWindowAfterwards) {
    // The window is shown so that its visibility can be checked. The helper queues a close at the
    // progress bar's first forward step, then blocks longer than one LongWork interval, so the
    // close request arrives while the analysis is still running.
    frmFin& f = fereastra();
    f.show();
    inchidereLaPrimulPas(f.PB(), &f);
    f.Toolbar1_ButtonClick(3);
    // Right after the run there is no box, the window is still open, the progress frame is hidden,
    // and the grid is as empty as before with no analysis marked present.
    EXPECT_TRUE(boxes().shown().empty());
    EXPECT_TRUE(f.isVisible()) << "closed in the middle of the analysis";
    EXPECT_FALSE(f.Frame1()->isVisible());
    EXPECT_FALSE(f.AnalizaExistenta());
    EXPECT_EQ(f.Grid().TextMatrix(1, 0), "");
    // Only this pass of events carries out the close asked for during the run, and it unloads the
    // window.
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.isLoaded());
}

// Neither a cancelled dialog nor a file whose second row holds two values may change the grid, the
// option or the analysis flag.
TEST_F(ForecastWindowTest, CancelledOrDamagedFilesChangeNothing) {
    frmFin& f = fereastra();
    const QStringList inainte = grila();
    fileDialogs().cancel();
    f.Toolbar1_ButtonClick(1);
    writeFile("rau.fin", "\"3\"\r\n\"Luna\",\"Incasari\",\"Cheltuieli\"\r\n\"Ianuarie / 2024\",\"5\"\r\n");
    fileDialogs().answer(file("rau.fin"));
    boxes().expect("Eroare : Citire dincolo de sfarsitul fisierului");
    f.Toolbar1_ButtonClick(1);
    EXPECT_EQ(boxes().shown().back().title, "Eroare program...");
    EXPECT_EQ(grila(), inainte);
    EXPECT_TRUE(f.Option2(1)->isChecked());
    EXPECT_FALSE(f.AnalizaExistenta());

    // Option 3, the hidden one: both lists disabled.
    analizaFin::Fisier bun;
    bun.optiune = 3;
    // Fourteen rows fill the whole grid; row 13 reading "13" shows that every row was taken from
    // the file.
    for (int r = 0; r < 14; ++r) bun.randuri << QStringList{QString::number(r), "1", "2"};
    writeFile("bun.fin", analizaFin::OctetiFisier(bun));
    fileDialogs().answer(file("bun.fin"));
    f.Toolbar1_ButtonClick(1);
    EXPECT_TRUE(f.Option2(3)->isChecked());
    EXPECT_FALSE(f.cmbDep()->isEnabled());
    EXPECT_FALSE(f.cmbDepartamente()->isEnabled());
    EXPECT_EQ(f.Grid().TextMatrix(13, 0), "13");
}

// Button 4 prints through the recording printer, with the format, printer and page dialogs
// answered by script; any dialog left unanswered would show in unexpected(). With no analysis, the
// page must carry the captions but no month names.
TEST_F(ForecastWindowTest, PrintingBeforeAnyAnalysisPrintsTheCaptionsAlone) {
    auto recorder = std::make_shared<RecordingPrinter>(QStringLiteral("Recorder"));
    Printers::install({recorder}, 0);
    resetPrintState();
    PrintDialogs::clearScript();
    PrintDialogs::setScripted(true);
    frmFin& f = fereastra();
    PrintAnswers::keepFormat();
    PrintAnswers::choosePrinter("Recorder");
    PrintAnswers::allPages();
    f.Toolbar1_ButtonClick(4);
    EXPECT_TRUE(PrintDialogs::unexpected().isEmpty());
    ASSERT_EQ(recorder->documents().size(), 1u);
    const PrintedPage& p = recorder->last().pages.at(0);
    EXPECT_NE(p.find("Luna"), nullptr);
    EXPECT_NE(p.find("Cheltuieli"), nullptr);
    EXPECT_TRUE(p.containing("Ianuarie").empty());
    PrintDialogs::clearScript();
    Printers::reset();
    resetPrintState();
}

// A loaded file first gives the window an analysis to save. Then the writer is made to fail at its
// write step with ENOSPC, and the save must report a full disk and leave vechi.fin byte for byte
// as it was.
TEST_F(ForecastWindowTest, OnAFullDiskTheOldForecastStaysWhole) {
    frmFin& f = fereastra();
    analizaFin::Fisier bun;
    bun.optiune = 1;
    for (int r = 0; r < 14; ++r) bun.randuri << QStringList{QString::number(r), "1100,50", "2"};
    writeFile("bun.fin", analizaFin::OctetiFisier(bun));
    fileDialogs().answer(file("bun.fin"));
    f.Toolbar1_ButtonClick(1);
    ASSERT_TRUE(f.AnalizaExistenta());

    // Content not in the program's format; it is only compared as bytes afterwards.
    const QByteArray vechi = "\"0\"\r\nan analysis saved last month\r\n";
    writeFile("vechi.fin", vechi);
    FileWriter::failAt(FileWriter::Step::Write, ENOSPC);
    fileDialogs().answer(file("vechi.fin"));
    boxes().expect("Eroare : Fisierul vechi.fin nu a putut fi scris (discul este plin); fisierul anterior a ramas neschimbat");
    f.Toolbar1_ButtonClick(2);
    EXPECT_EQ(boxes().shown().back().title, "Eroare program...");
    EXPECT_EQ(readFile("vechi.fin"), vechi);
}

// The file ends in "1100,50" then CRLF. Dropping 4 bytes leaves the quote open after 1100,5, and
// dropping 2 leaves the value closed but with no line end; each must be refused with its own
// message.
TEST_F(ForecastWindowTest, AFileCutInsideItsLastValueIsRefusedAndChangesNothing) {
    frmFin& f = fereastra();
    const QStringList inainte = grila();
    analizaFin::Fisier bun;
    bun.optiune = 2;
    for (int r = 0; r < 14; ++r) bun.randuri << QStringList{QString::number(r), "1", "1100,50"};
    const QByteArray intreg = analizaFin::OctetiFisier(bun);
    // Cut inside "1100,50", the last value: no closing quote, no line end.
    writeFile("taiat.fin", intreg.left(intreg.size() - 4));
    fileDialogs().answer(file("taiat.fin"));
    boxes().expect("Eroare : Fisierul se termina in mijlocul unei valori (\"1100,5\")");
    f.Toolbar1_ButtonClick(1);
    EXPECT_EQ(grila(), inainte);
    EXPECT_FALSE(f.AnalizaExistenta());
    EXPECT_TRUE(f.Option2(1)->isChecked());

    // Cut after the closing quote of the last value, before its line end: the
    // values look whole, but the file is not the one the program wrote.
    writeFile("fara-sfarsit.fin", intreg.left(intreg.size() - 2));
    fileDialogs().answer(file("fara-sfarsit.fin"));
    boxes().expect("Eroare : Fisierul se termina inainte de sfarsitul ultimului rand (\"1100,50\")");
    f.Toolbar1_ButtonClick(1);
    EXPECT_EQ(grila(), inainte);
    EXPECT_FALSE(f.AnalizaExistenta());

    // Whole, with its last line end, and with LF alone for line ends: loaded.
    for (const QByteArray& bun2 : {intreg, QByteArray(intreg).replace("\r\n", "\n")}) {
        writeFile("intreg.fin", bun2);
        fileDialogs().answer(file("intreg.fin"));
        f.Toolbar1_ButtonClick(1);
        EXPECT_EQ(f.Grid().TextMatrix(13, 2), "1100,50");
        EXPECT_TRUE(f.Option2(2)->isChecked());
    }
}
