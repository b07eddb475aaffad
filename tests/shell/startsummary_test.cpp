// The start-up summary's counts on a small database, and the splash and the
// summary as windows: answered, closed every way, never waiting when headless.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "fixtures.h"
#include "platform/dao/dao.h"
#include "shell/frmsplash.h"
#include "shell/frmstart.h"
#include "shell/servicedialogs.h"
#include "shell/startsummary.h"

namespace {

// Each test starts from a fresh copy of the shipped database with TAparate and tScheduler emptied,
// and with no scripted dialog answers; the answers are checked again at the end.
class Summary : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        // Clearing comes first so that an answer left over from another test cannot be used by
        // this one.
        ServiceDialogs::clearScript();
        copyShippedDatabase();
        auto d = db();
        // Both tables are emptied so that every count depends only on the rows the test inserts.
        d->execute("DELETE FROM TAparate");
        d->execute("DELETE FROM tScheduler");
    }
    void TearDown() override {
        // The test fails if an answer was scripted but never used, for example for a window that
        // never opened.
        EXPECT_EQ(ServiceDialogs::pending(), 0u) << "dialog answers scripted but never used";
        ServiceDialogs::clearScript();
        ProgramFolderTest::TearDown();
    }
    // Each call opens the file again and hands ownership to the caller; the helpers below use the
    // result only within one statement.
    std::unique_ptr<dao::Database> db() { return dao::Database::open(file("tarv7.mdb")); }
    // Inserts one device of type 1 with code 'X' and the given state; an invalid date is written
    // as a null QVariant, so the row has no next check date.
    void aparat(int stare, const QDate& urmatoarea) {
        db()->execute("INSERT INTO TAparate (Tip_aparat, Cod_intern, Stare_aparat, Urmatoarea_verificare) "
                      "VALUES (1, 'X', ?, ?)",
                      {stare, urmatoarea.isValid() ? QVariant(urmatoarea) : QVariant()});
    }
    // Adds one scheduler row for the day zi; the same day may be added twice, and each row counts.
    void planificat(const QDate& zi) {
        db()->execute("INSERT INTO tScheduler (Data, Cod) VALUES (?, 'X')", {zi});
    }
    // Returns the eleven counts, indexed as in Sumar::Sursa; a reported error fails the test, but
    // the counts are still returned.
    std::array<int, 11> numar(const QDate& azi) {
        const Sumar::Rezultat r = Sumar::Numarare(file("tarv7.mdb"), azi);
        EXPECT_FALSE(r.eroare.has_value());
        return r.numar;
    }
};

}  // namespace

// Sursa gives the query text behind each summary row, with dates written as #month/day/year#
// literals.
TEST(SummarySources, TheQueriesAsTheSummaryRunsThem) {
    const QDate azi(2024, 3, 15);
    EXPECT_EQ(Sumar::Sursa(0, azi), "taparate");
    EXPECT_EQ(Sumar::Sursa(1, azi), "select * from taparate where urmatoarea_verificare <= #3/15/2024# and stare_aparat=1");
    EXPECT_EQ(Sumar::Sursa(9, azi), "select * from taparate where urmatoarea_verificare = #3/15/2024# and stare_aparat=1");
    // Row 2 runs from today up to, but not including, the first day of next month: on 15 March the
    // bound is #4/1/2024#.
    EXPECT_EQ(Sumar::Sursa(2, azi),
              "select * from taparate where urmatoarea_verificare < #4/1/2024# and urmatoarea_verificare >= #3/15/2024# "
              "and stare_aparat=1");
    // Row 5 looks three months ahead, to 15 June, and has no state filter.
    EXPECT_EQ(Sumar::Sursa(5, azi),
              "select * from taparate where urmatoarea_verificare < #6/15/2024# and urmatoarea_verificare >= #3/15/2024#");
    EXPECT_EQ(Sumar::Sursa(6, azi), "select * from tscheduler where data = #3/15/2024#");
    EXPECT_EQ(Sumar::Sursa(10, azi), "select * from taparate where stare_aparat=3");
    // December's next month is January of the next year; month ends clamp.
    EXPECT_EQ(Sumar::PrimaZiLunaUrmatoare(QDate(2024, 12, 15)), QDate(2025, 1, 1));
    EXPECT_TRUE(Sumar::Sursa(2, QDate(2024, 12, 15)).contains("< #1/1/2025#"));
    // Row 3 from 31 January adds one month and clamps to 29 February, since 2024 is a leap year.
    EXPECT_TRUE(Sumar::Sursa(3, QDate(2024, 1, 31)).contains("< #2/29/2024#"));
}

// Traced on 15 March, rows 3, 4 and 5 count from today up to 15 April, 15 May and 15 June, with
// each end excluded.
TEST_F(Summary, CountsEveryRowOnAFixture) {
    const QDate azi(2024, 3, 15);
    aparat(1, azi);                   // functional, due today
    aparat(2, azi);                   // out of order, due today
    aparat(1, QDate(2024, 3, 10));    // functional, overdue
    aparat(1, QDate(2024, 3, 31));    // functional, this month
    aparat(1, QDate(2024, 4, 1));     // functional, first day of next month
    aparat(3, QDate(2024, 4, 15));    // kept, exactly one month ahead (excluded from row 8)
    aparat(1, QDate(2024, 6, 14));    // within three months
    aparat(1, QDate(2024, 6, 15));    // exactly three months ahead: in no date row
    aparat(2, QDate());               // no date
    planificat(azi);
    planificat(azi);
    planificat(QDate(2024, 3, 16));

    const auto n = numar(azi);
    EXPECT_EQ(n[0], 9);   // all
    EXPECT_EQ(n[8], 2);   // state 2
    EXPECT_EQ(n[7], 6);   // state 1
    EXPECT_EQ(n[10], 1);  // state 3
    // The functional rows due 10 March and 15 March count; the out-of-order row due today fails
    // stare_aparat=1.
    EXPECT_EQ(n[1], 2);   // functional due by today (today's one included)
    EXPECT_EQ(n[9], 1);   // of which today
    // The rows for 15 March and 31 March count; 1 April equals the excluded bound.
    EXPECT_EQ(n[2], 2);   // functional, today to the month's end
    // Four rows of any state fall between 15 March and 14 April: two on 15 March, one on 31 March
    // and one on 1 April; 10 March is before today and 15 April is the bound.
    EXPECT_EQ(n[3], 4);   // any state, before 15 April
    // This adds the row for 15 April; row 5 then adds 14 June, while 15 June stays out.
    EXPECT_EQ(n[4], 5);   // before 15 May
    EXPECT_EQ(n[5], 6);   // before 15 June
    EXPECT_EQ(n[6], 2);   // planned for today
}

// With empty tables every count is zero; then row 2 stops before 1 January 2025, so it counts 15
// and 31 December only, while row 3, of any state and before 15 January, counts all four rows.
TEST_F(Summary, DecemberCountsToTheYearsEndAndAnEmptyTableCountsNothing) {
    EXPECT_EQ(numar(QDate(2024, 12, 15)), (std::array<int, 11>{}));
    aparat(1, QDate(2024, 12, 15));
    aparat(1, QDate(2024, 12, 31));
    aparat(1, QDate(2025, 1, 1));
    aparat(2, QDate(2024, 12, 20));
    const auto n = numar(QDate(2024, 12, 15));
    EXPECT_EQ(n[2], 2);
    EXPECT_EQ(n[3], 4);
}

TEST_F(Summary, WindowShowsTheCountsAndContinues) {
    aparat(1, QDate(2024, 3, 15));
    aparat(3, QDate());
    bool sawIt = false;
    // The scripted answer runs while frmStart is shown; it checks the labels, then presses
    // Continuare, which must hide the window.
    ServiceDialogs::script([&](QDialog& d) {
        auto& f = dynamic_cast<frmStart&>(d);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.Label2[0]->text(), "Numar de inregistrari in baza de date:");
        EXPECT_EQ(f.Label1[0]->text(), "2");
        EXPECT_EQ(f.Label1[10]->text(), "1");
        EXPECT_EQ(f.Label1[9]->text(), "1");
        EXPECT_EQ(f.Label1[6]->text(), "0");
        EXPECT_EQ(f.Command1->text(), "&Continuare");
        // A screenshot is saved only when TARVEX_SCREENSHOTS names a folder.
        if (const QString poze = qEnvironmentVariable("TARVEX_SCREENSHOTS"); !poze.isEmpty())
            f.grab().save(poze + QStringLiteral("/frmStart.png"));
        f.Command1->click();
        EXPECT_FALSE(f.isVisible());
        sawIt = true;
    });
    // Afisare returns true after the window was answered, and exactly one frmStart is recorded.
    EXPECT_TRUE(frmStart::Afisare());
    EXPECT_TRUE(sawIt);
    EXPECT_EQ(ServiceDialogs::shown(), QStringList{"frmStart"});
}

TEST_F(Summary, UnreadableDatabaseIsReportedAndTheWindowStaysClosed) {
    QFile::remove(file("tarv7.mdb"));
    // Asked for during the work, the box sends the user to the menus; at
    // start-up, when the program ends after it, to the data folder.
    const QString lead = QStringLiteral("Nu se poate deschide baza de date ") +
                         QDir::toNativeSeparators(file("tarv7.mdb")) + QStringLiteral("!\r\n");
    // Two boxes are expected in order: the first must match exactly, and the second only has to
    // contain the lead and "Fisierul nu exista.".
    boxes()
        .expect(lead + dao::Error(QString(), dao::Error::Kind::Missing).message())
        .expectContaining(lead + QStringLiteral("Fisierul nu exista."));
    // Both calls return false without opening frmStart; the second passes true, and its box is the
    // one checked for *.md_ below.
    EXPECT_FALSE(frmStart::Afisare());
    EXPECT_FALSE(frmStart::Afisare(nullptr, true));
    ASSERT_EQ(boxes().shown().size(), 2u);
    for (const MsgBoxCall& box : boxes().shown()) {
        EXPECT_EQ(box.title, "Eroare operare...");
        EXPECT_EQ(box.buttons, vb::vbCritical);
        // The prompt holds no English words; the system text "Could not find file" appears only in
        // the details.
        EXPECT_EQ(EnglishWords(box.prompt), QStringList());
        EXPECT_TRUE(box.details.contains("Could not find file")) << box.details.toStdString();
    }
    EXPECT_TRUE(boxes().shown()[1].prompt.contains("*.md_"));
    EXPECT_TRUE(ServiceDialogs::shown().isEmpty());
    // A file that lacks the scheduler table: the counts read so far stay.
    copyShippedDatabase();
    // The fresh copy is not emptied as in SetUp, so the one row it holds in TAparate is counted
    // before the missing table stops the count.
    db()->execute("DROP TABLE tScheduler");
    const Sumar::Rezultat r = Sumar::Numarare(file("tarv7.mdb"), QDate(2024, 3, 15));
    EXPECT_TRUE(r.eroare.has_value());
    EXPECT_EQ(r.numar[0], 1);
}

// With no answer scripted, both windows must return at once, and both are listed as unexpected in
// the order they opened.
TEST_F(Summary, HeadlessWithoutAnAnswerNeitherWindowWaits) {
    QElapsedTimer t;
    t.start();
    frmSplash::Afisare();
    EXPECT_TRUE(frmStart::Afisare());
    // The limit of 3 seconds is below the splash timer's 5000 ms, so waiting for the tick would
    // fail.
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(ServiceDialogs::unexpected(), (QStringList{"frmSplash", "frmStart"}));
    ServiceDialogs::clearScript();
}

TEST_F(Summary, SplashShowsNameVersionAndPictureAndRunsItsTimer) {
    ServiceDialogs::script([](QDialog& d) {
        auto& s = dynamic_cast<frmSplash&>(d);
        EXPECT_EQ(s.lblVersion->text(), "Versiune 3.0.0");
        EXPECT_EQ(s.lblProductName[0]->text(), "Tarvex");
        EXPECT_EQ(s.lblProductName[1]->text(), "Tarvex");
        // The second name label sits exactly 2 pixels right of and below the first.
        EXPECT_EQ(s.lblProductName[1]->pos() - s.lblProductName[0]->pos(), QPoint(2, 2));
        EXPECT_EQ(s.Picture1->x(), s.lblProductName[0]->x() + s.lblProductName[0]->width());
        EXPECT_EQ(s.Picture1->y(), s.lblProductName[0]->y());
        EXPECT_EQ(s.lblPlatform->text(), "Pentru  platforme Win32/WinNT");
        EXPECT_EQ(s.lblWarning->text(), "inchide fereastra...");
        EXPECT_TRUE(s.lblWarning->font().underline());
        EXPECT_TRUE(s.Timer1->isActive());
        EXPECT_EQ(s.Timer1->interval(), 5000);
        if (const QString poze = qEnvironmentVariable("TARVEX_SCREENSHOTS"); !poze.isEmpty())
            s.grab().save(poze + QStringLiteral("/frmSplash.png"));
        // Every label lies inside the window.
        for (QLabel* l : s.findChildren<QLabel*>())
            EXPECT_TRUE(s.rect().contains(l->geometry())) << l->objectName().toStdString();
        // The real timer closes it: shortened so that the test does not wait 5 seconds.
        s.Timer1->start(20);
        // The local loop ends when the dialog finishes, or after 3 seconds, so a timer that never
        // fires fails the checks instead of hanging the test.
        QEventLoop loop;
        QObject::connect(&s, &QDialog::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_FALSE(s.isVisible());
        EXPECT_FALSE(s.Timer1->isActive());
    });
    frmSplash::Afisare();
}

TEST_F(Summary, SplashClosesOnAKeyAClickOrTheTickAndStopsItsTimer) {
    struct Way {
        const char* name;
        std::function<void(frmSplash&)> close;
    };
    const std::vector<Way> ways = {
        {"key", [](frmSplash& s) {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
             QApplication::sendEvent(&s, &key);
         }},
        {"Escape", [](frmSplash& s) {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&s, &key);
         }},
        {"panel", [](frmSplash& s) {
             // The release is sent to the panel at local point (5,5), with the matching global
             // point.
             QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), s.Frame1->mapToGlobal(QPointF(5, 5)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(s.Frame1, &up);
         }},
        {"link", [](frmSplash& s) {
             QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2, 2), s.lblWarning->mapToGlobal(QPointF(2, 2)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(s.lblWarning, &up);
         }},
        {"tick", [](frmSplash& s) { s.Timer1_Timer(); }},
    };
    // Each way gets a fresh splash from its own Afisare call and its own scripted answer.
    for (const Way& way : ways) {
        bool closed = false;
        ServiceDialogs::script([&](QDialog& d) {
            auto& s = dynamic_cast<frmSplash&>(d);
            int finished = 0;
            QObject::connect(&s, &QDialog::finished, [&] { ++finished; });
            way.close(s);
            // The flag is taken before the late tick, so it reflects this way of closing alone.
            closed = !s.isVisible() && !s.Timer1->isActive() && finished == 1;
            // A late tick of a stopped timer would close nothing more.
            s.Timer1_Timer();
            // Exactly one finished signal means the late tick emitted nothing more.
            EXPECT_EQ(finished, 1) << way.name;
        });
        frmSplash::Afisare();
        EXPECT_TRUE(closed) << way.name;
    }
}
