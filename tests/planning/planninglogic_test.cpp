// The planner's rules without its window: the calendar's cells, the weekday
// rule and the series of automatic planning, and its SQL on a small table.
#include <gtest/gtest.h>

#include <QFile>

#include <sqlite3.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fixtures.h"
#include "planning/planninglogic.h"
#include "platform/dao/dao.h"
#include "shell/module1.h"

using namespace planificare;

namespace {

ZileLucru zile(std::initializer_list<int> permise) {
    ZileLucru z{};
    for (int w : permise) z[static_cast<size_t>(w)] = -1;
    return z;
}
const ZileLucru kToate = zile({1, 2, 3, 4, 5, 6, 7});
const ZileLucru kLucratoare = zile({1, 2, 3, 4, 5});

QString culoare(const Celula& c) {
    if (c.culoare == Alb) return QStringLiteral("alb");
    if (c.culoare == Rosu) return QStringLiteral("rosu");
    if (c.culoare == Verde) return QStringLiteral("verde");
    return QStringLiteral("?");
}

}  // namespace

TEST(PlannerCalendar, TitlesAndCellsOfAYear) {
    const auto t = TitluriLuni();
    EXPECT_EQ(t[0], QStringLiteral("Zile/luni"));
    EXPECT_EQ(t[1], QStringLiteral("**Ian**"));
    EXPECT_EQ(t[5], QStringLiteral("**Mai**"));
    EXPECT_EQ(t[12], QStringLiteral("**Dec**"));

    const QDate azi(2024, 3, 15);
    // 20 March comes twice (a day stored with two times counts both).
    const std::vector<ZiOcupata> date = {{QDate(2024, 3, 20), 1}, {QDate(2024, 3, 20), 1}, {QDate(2024, 3, 1), 1},
                                         {QDate(2025, 3, 20), 1}, {QDate(2024, 12, 31), 1}};
    const Calendar c = CalculCalendar(2024, azi, date);
    const struct {
        int zi, luna;
        const char* culoare;
        const char* text;
    } cazuri[] = {
        {15, 3, "alb", ""},      // today
        {14, 3, "rosu", ""},     // yesterday
        {20, 3, "verde", "2"},   // two rows on one day
        {1, 3, "verde", "1"},    // a past day with a row is green
        {31, 12, "verde", "1"},
        {29, 2, "rosu", ""},     // past (leap year)
        {31, 4, "rosu", ""},     // no such day
        {30, 2, "rosu", ""},
        {31, 6, "rosu", ""},
        {31, 9, "rosu", ""},
        {31, 11, "rosu", ""},
        {16, 3, "alb", ""},
    };
    for (const auto& k : cazuri) {
        SCOPED_TRACE(QStringLiteral("%1.%2").arg(k.zi).arg(k.luna).toStdString());
        EXPECT_EQ(culoare(c[k.zi][k.luna]), QString::fromLatin1(k.culoare));
        EXPECT_EQ(c[k.zi][k.luna].text, QString::fromLatin1(k.text));
    }

    // Next year: the rows of 2024 do not show, 29 February does not exist, 20 March counts its one row.
    const Calendar n = CalculCalendar(2025, azi, date);
    EXPECT_EQ(culoare(n[29][2]), QStringLiteral("rosu"));
    EXPECT_EQ(culoare(n[28][2]), QStringLiteral("alb"));
    EXPECT_EQ(n[20][3].text, QStringLiteral("1"));
    EXPECT_EQ(culoare(n[1][3]), QStringLiteral("alb"));
    // 29 February of a leap year still to come is white.
    EXPECT_EQ(culoare(CalculCalendar(2028, azi, {})[29][2]), QStringLiteral("alb"));
}

TEST(PlannerCalendar, CellDates) {
    EXPECT_EQ(DataCelulei(2024, 2, 29), QDate(2024, 2, 29));
    EXPECT_FALSE(DataCelulei(2023, 2, 29).isValid());
    EXPECT_FALSE(DataCelulei(2024, 4, 31).isValid());
    EXPECT_FALSE(DataCelulei(2024, 0, 0).isValid()) << "no cell clicked yet";
    EXPECT_FALSE(DataCelulei(2024, 13, 1).isValid());
}

TEST(PlannerWeekdays, VerificationMovesBackToAnAllowedDay) {
    // 15 March 2024 is a Friday.
    const struct {
        QDate scadenta;
        ZileLucru zile;
        QDate asteptat;
    } cazuri[] = {
        {QDate(2024, 3, 15), kToate, QDate(2024, 3, 15)},
        {QDate(2024, 3, 23), kLucratoare, QDate(2024, 3, 22)},  // Saturday -> Friday
        {QDate(2024, 3, 24), kLucratoare, QDate(2024, 3, 22)},  // Sunday -> Friday two days before
        {QDate(2024, 3, 20), zile({5}), QDate(2024, 3, 15)},    // Wednesday, only Friday: five days before
        {QDate(2024, 3, 18), zile({6}), QDate(2024, 3, 16)},    // Monday, Sunday not allowed, Saturday allowed
        {QDate(2024, 3, 18), zile({7}), QDate(2024, 3, 17)},    // Monday -> Sunday (the week wraps)
        {QDate(2024, 3, 19), zile({3}), QDate(2024, 3, 13)},    // Tuesday, only Wednesday: six days before
    };
    for (const auto& k : cazuri) {
        SCOPED_TRACE(k.scadenta.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(ZiPlanificata(k.scadenta, k.zile), k.asteptat);
    }
    EXPECT_FALSE(ZiPlanificata(QDate(2024, 3, 18), ZileLucru{}).has_value());
}

namespace {

// A register of rows for automatic planning: each with its due date text and interval name.
struct Rand {
    QString expira;
    QString interval;
};

struct Rezultat {
    bool complet = true;
    std::vector<std::pair<int, QDate>> intrari;  // (row, day)
    std::vector<int> progres;
};

Rezultat planifica(const std::vector<Rand>& randuri, const ZileLucru& z) {
    static const std::map<QString, int> luni = {{"12 luni", 12}, {"1 luna", 1}, {"6 luni", 6}, {"Nula", 0},
                                                {"Negativa", -3}};
    Rezultat r;
    Planificare p;
    p.zile = z;
    p.azi = QDate(2024, 3, 15);
    p.sfarsit = QDate(2025, 12, 31);
    p.rand = [&](int i) {
        Instrument in;
        in.cod = QString::number(i);
        in.expira = randuri[static_cast<size_t>(i - 1)].expira;
        in.interval = randuri[static_cast<size_t>(i - 1)].interval;
        return in;
    };
    p.luniInterval = [](const QString& n) {
        auto it = luni.find(n);
        return it == luni.end() ? 0 : it->second;
    };
    p.adauga = [&r](const Instrument& in, const QDate& zi) { r.intrari.emplace_back(in.cod.toInt(), zi); };
    p.progres = [&r](int i) { r.progres.push_back(i); };
    r.complet = PlanificareAutomata(p, static_cast<int>(randuri.size()) + 1);
    return r;
}

std::vector<QDate> zilePlanificate(const Rezultat& r) {
    std::vector<QDate> out;
    for (const auto& e : r.intrari) out.push_back(e.second);
    return out;
}

}  // namespace

TEST(PlannerAutomatic, SeriesOfOneInstrument) {
    const struct {
        const char* nume;
        Rand rand;
        ZileLucru zile;
        std::vector<QDate> asteptat;
    } cazuri[] = {
        {"due today, yearly", {"15.03.2024", "12 luni"}, kToate, {QDate(2024, 3, 15), QDate(2025, 3, 15)}},
        {"due yesterday: never", {"14.03.2024", "12 luni"}, kToate, {}},
        {"due after the end: one entry", {"10.02.2026", "12 luni"}, kToate, {QDate(2026, 2, 10)}},
        {"Saturday to Friday, the series counts from Friday",
         {"23.03.2024", "12 luni"},
         kLucratoare,
         {QDate(2024, 3, 22), QDate(2025, 3, 21)}},
        {"due today on a day not allowed: planned in the past",
         {"15.03.2024", "12 luni"},
         zile({4}),
         {QDate(2024, 3, 14), QDate(2025, 3, 13)}},
        {"31 January monthly keeps the shorter day",
         {"31.01.2025", "1 luna"},
         kToate,
         {QDate(2025, 1, 31), QDate(2025, 2, 28), QDate(2025, 3, 28), QDate(2025, 4, 28), QDate(2025, 5, 28),
          QDate(2025, 6, 28), QDate(2025, 7, 28), QDate(2025, 8, 28), QDate(2025, 9, 28), QDate(2025, 10, 28),
          QDate(2025, 11, 28), QDate(2025, 12, 28)}},
        {"half-yearly up to the year end",
         {"30.06.2024", "6 luni"},
         kToate,
         {QDate(2024, 6, 30), QDate(2024, 12, 30), QDate(2025, 6, 30), QDate(2025, 12, 30)}},
        {"exactly on the year end", {"31.12.2024", "12 luni"}, kToate, {QDate(2024, 12, 31), QDate(2025, 12, 31)}},
        {"unknown interval: first entry only", {"20.03.2024", "Necunoscut"}, kToate, {QDate(2024, 3, 20)}},
        {"interval of 0 months: first entry only", {"20.03.2024", "Nula"}, kToate, {QDate(2024, 3, 20)}},
        {"negative interval: first entry only", {"20.03.2024", "Negativa"}, kToate, {QDate(2024, 3, 20)}},
        {"no date: skipped", {"", "12 luni"}, kToate, {}},
        {"not a date: skipped", {"ieri", "12 luni"}, kToate, {}},
    };
    for (const auto& k : cazuri) {
        SCOPED_TRACE(k.nume);
        const Rezultat r = planifica({k.rand}, k.zile);
        EXPECT_TRUE(r.complet);
        EXPECT_EQ(zilePlanificate(r), k.asteptat);
    }
}

TEST(PlannerAutomatic, EveryRowInOrderWithItsProgress) {
    const Rezultat r = planifica({{"20.12.2025", "12 luni"}, {"01.01.2024", "12 luni"}, {"01.04.2025", "Nula"}}, kToate);
    EXPECT_TRUE(r.complet);
    EXPECT_EQ(r.progres, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(r.intrari, (std::vector<std::pair<int, QDate>>{{1, QDate(2025, 12, 20)}, {3, QDate(2025, 4, 1)}}));

    // An empty grid (the caption row only) plans nothing.
    const Rezultat gol = planifica({}, kToate);
    EXPECT_TRUE(gol.complet);
    EXPECT_TRUE(gol.intrari.empty());
    EXPECT_TRUE(gol.progres.empty());
}

TEST(PlannerAutomatic, NoAllowedWeekdayStopsAtTheFirstDueInstrument) {
    const Rezultat r =
        planifica({{"01.01.2024", "12 luni"}, {"", "12 luni"}, {"20.03.2024", "12 luni"}, {"21.03.2024", "12 luni"}},
                  ZileLucru{});
    EXPECT_FALSE(r.complet);
    EXPECT_TRUE(r.intrari.empty());
    EXPECT_EQ(r.progres, (std::vector<int>{1, 2, 3})) << "rows after the stop are not reached";
}

TEST(PlannerEntry, ReadFromTheRegisterColumns) {
    Module1::InitializarePozitiiColoane();
    const QStringList rand = {"7", "Manometru", "M-1", "2020", "2.1", "0-10 bar", "1,6", "Lab presiune",
                              "Productie", "", "12 luni", "15.01.2024", "15.01.2025"};
    const Instrument in = CitireInstrument([&rand](int c) { return rand.value(c); });
    EXPECT_EQ(in.cod, QStringLiteral("M-1"));
    EXPECT_EQ(in.aparat, QStringLiteral("Manometru 0-10 bar"));
    EXPECT_EQ(in.incadrare, QStringLiteral("Lab presiune"));
    EXPECT_EQ(in.dep, QStringLiteral("Productie/")) << "the slash stays when the user is empty";
    EXPECT_EQ(in.interval, QStringLiteral("12 luni"));
    EXPECT_EQ(DataExpirare(in), QDate(2025, 1, 15));
    EXPECT_EQ(ColoanaMaxima(), 12);
}

// The SQL on a small table: values with quotes stay values, codes compare without case.
class PlannerSql : public ProgramFolderTest {};

TEST_F(PlannerSql, RowsOfADayDeletionAndIntervals) {
    copyShippedDatabase();
    auto db = dao::Database::open(file("tarv7.mdb"));
    db->execute("INSERT INTO [TInterval verificare] (Denumire, [Numar luni]) VALUES (?, 6)", {QStringLiteral("6 l'uni")});
    Instrument a{QStringLiteral("O'Neil-1"), QStringLiteral("Aparat' x"), QStringLiteral("Lab"), QStringLiteral("D/U"),
                 QString(), QString()};
    Instrument b{QStringLiteral("B-2"), QStringLiteral("Balanta"), QStringLiteral("Lab"), QStringLiteral("D/"),
                 QString(), QString()};
    const QDate zi(2024, 4, 2);
    AdaugareRand(*db, zi, a, QDate(2024, 5, 1));
    AdaugareRand(*db, zi, a, QDate());
    AdaugareRand(*db, zi, b, zi);
    AdaugareRand(*db, zi.addDays(1), a, zi);

    const auto randuri = RanduriZi(*db, zi);
    ASSERT_EQ(randuri.size(), 3u);
    EXPECT_EQ(randuri[0], (QStringList{"01.05.2024", "O'Neil-1", "Aparat' x", "Lab", "D/U"}));
    EXPECT_EQ(randuri[1][0], QString()) << "no due date";
    EXPECT_EQ(randuri[2], (QStringList{"02.04.2024", "B-2", "Balanta", "Lab", "D/"}));

    EXPECT_EQ(StergereCod(*db, zi, QStringLiteral("o'neil-1")), 2) << "both rows of the code on that day";
    EXPECT_EQ(RanduriZi(*db, zi).size(), 1u);
    EXPECT_EQ(RanduriZi(*db, zi.addDays(1)).size(), 1u) << "another day keeps its row";
    EXPECT_EQ(StergereCod(*db, zi, QStringLiteral("x' OR '1'='1")), 0);
    EXPECT_EQ(RanduriZi(*db, zi).size(), 1u);

    EXPECT_EQ(LuniInterval(*db, QStringLiteral("12 luni")), 12);
    EXPECT_EQ(LuniInterval(*db, QStringLiteral("6 l'uni")), 6);
    EXPECT_EQ(LuniInterval(*db, QStringLiteral("lipsa")), 0);
}

// The calendar reads only its year, as counts of days: a day stored with a
// time counts with the same day stored without one; the days on either side
// of the year do not count.
TEST_F(PlannerSql, TheCalendarCountsTheDaysOfItsYear) {
    copyShippedDatabase();
    auto db = dao::Database::open(file("tarv7.mdb"));
    for (const char* data : {"2023-12-31", "2024-01-01", "2024-03-20", "2024-03-20 10:30:00", "2024-12-31",
                             "2024-12-31 23:59:59", "2024-12-31", "2025-01-01"})
        db->execute("INSERT INTO tScheduler (Data, Cod) VALUES (?, 'A')", {QString::fromLatin1(data)});
    db->execute("INSERT INTO tScheduler (Data, Cod) VALUES (NULL, 'fara zi')");

    const Calendar c = CalculCalendar(2024, QDate(2024, 1, 1), ZileOcupate(*db, 2024));
    const struct {
        int zi, luna;
        const char* text;
    } cazuri[] = {{1, 1, "1"}, {20, 3, "2"}, {31, 12, "3"}, {21, 3, ""}, {30, 12, ""}};
    for (const auto& k : cazuri) {
        SCOPED_TRACE(QStringLiteral("%1.%2").arg(k.zi).arg(k.luna).toStdString());
        EXPECT_EQ(c[k.zi][k.luna].text, QString::fromLatin1(k.text));
    }
    int total = 0;
    for (const ZiOcupata& z : ZileOcupate(*db, 2024)) total += z.numar;
    EXPECT_EQ(total, 6);
    EXPECT_EQ(ZileOcupate(*db, 2025).size(), 1u);
    EXPECT_TRUE(ZileOcupate(*db, 2026).empty());
}

// The automatic entries a run finds already held, read block by block: each
// held row stands for one entry of the same day and texts (letter case
// ignored); manual entries and days before the start are not held.
TEST_F(PlannerSql, EntriesAlreadyHeldAreEachTakenOnce) {
    copyShippedDatabase();
    auto db = dao::Database::open(file("tarv7.mdb"));
    const Instrument a{QStringLiteral("Ş-1"), QStringLiteral("Balanţă 0-5 kg"), QStringLiteral("Lab"),
                       QStringLiteral("Dep/Ionescu"), QString(), QString()};
    // Other letter case, and the comma-below letters for the cedilla ones.
    const Instrument aAltfel{QStringLiteral("ș-1"), QStringLiteral("BALANȚĂ 0-5 KG"), QStringLiteral("lab"),
                             QStringLiteral("dep/ionescu"), QString(), QString()};
    const Instrument b{QStringLiteral("B-2"), QStringLiteral("Balanţă 0-5 kg"), QStringLiteral("Lab"),
                       QStringLiteral("Dep/Ionescu"), QString(), QString()};
    // A letter beyond the basic plane, in its other case when looked up.
    const Instrument c{QString::fromUtf8("\xF0\x90\x90\x80-3"), QStringLiteral("Tip"), QStringLiteral("Lab"),
                       QStringLiteral("Dep/X"), QString(), QString()};
    const Instrument cAltfel{QString::fromUtf8("\xF0\x90\x90\xA8-3"), QStringLiteral("tip"), QStringLiteral("LAB"),
                             QStringLiteral("dep/x"), QString(), QString()};
    // A serial a tool wrote in bytes that are no UTF-8, as the register's grid reads it.
    const Instrument d{QString::fromUtf8("\xFF\xFE-4"), QStringLiteral("Tip"), QStringLiteral("Lab"),
                       QStringLiteral("Dep/X"), QString(), QString()};
    const QDate zi(2024, 4, 2);
    AdaugareRand(*db, zi.addDays(1), c, zi.addDays(1));
    db->execute(QStringLiteral("INSERT INTO tScheduler (Data, Cod, Aparat, Incadrare, Dep, Expira) "
                               "VALUES (?, CAST(X'FFFE2D34' AS TEXT), 'Tip', 'Lab', 'Dep/X', ?)"),
                {zi.addDays(2), zi.addDays(2)});
    AdaugareRand(*db, zi, a, zi);
    AdaugareRand(*db, zi, a, zi);                         // held twice; looked up below in both spellings
    AdaugareRand(*db, zi, b, zi.addDays(30));             // manual: not held
    AdaugareRand(*db, zi.addDays(-20), b, zi.addDays(-20));  // before the start: not held
    for (int i = 0; i < 5; ++i) AdaugareRand(*db, zi.addDays(7 * (i + 1)), b, zi.addDays(7 * (i + 1)));

    int blocuri = 0;
    IntrariTinute t = IntrariTinute::Citire(*db, zi.addDays(-10), [&blocuri] { ++blocuri; }, 3);
    EXPECT_EQ(t.numar(), 9);
    EXPECT_EQ(blocuri, 4) << "9 held rows, 3 a block";
    const struct {
        const char* ce;
        QDate zi;
        const Instrument* instrument;
        bool tinuta;
    } pasi[] = {
        {"held twice, first", zi, &aAltfel, true},  {"another day", zi.addDays(1), &a, false},
        {"held twice, second", zi, &a, true},       {"no more of it", zi, &a, false},
        {"manual entry", zi, &b, false},            {"before the start", zi.addDays(-20), &b, false},
        {"the weekly ones", zi.addDays(35), &b, true},
        {"beyond the basic plane, other case", zi.addDays(1), &cAltfel, true},
        {"bytes that are no text", zi.addDays(2), &d, true},
    };
    for (const auto& p : pasi) EXPECT_EQ(t.scoate(p.zi, *p.instrument), p.tinuta) << p.ce;
    EXPECT_EQ(t.numar(), 4);
}

namespace {

// An empty planner table in a file of the given text encoding, made with the
// engine directly, in the shipped table's shape.
void tabelGol(const QString& path, const char* encoding) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    const QByteArray sql = QByteArray("PRAGMA encoding = '") + encoding +
                           "'; CREATE TABLE tScheduler (Data DATE, Cod TEXT(50) COLLATE NOCASE, "
                           "Aparat TEXT(255) COLLATE NOCASE, Incadrare TEXT(255) COLLATE NOCASE, "
                           "Dep TEXT(255) COLLATE NOCASE, Expira DATE);";
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Every row of the table as the engine holds it: its rowid, then each
// column's storage class and bytes.
std::vector<std::string> randuriStocate(dao::Database& db) {
    std::vector<std::string> out;
    const QString sql = QStringLiteral("SELECT rowid || '|' || typeof(Data) || ':' || hex(Data) || '|' || typeof(Cod) || "
                                       "':' || hex(Cod) || '|' || typeof(Aparat) || ':' || hex(Aparat) || '|' || "
                                       "typeof(Incadrare) || ':' || hex(Incadrare) || '|' || typeof(Dep) || ':' || "
                                       "hex(Dep) || '|' || typeof(Expira) || ':' || hex(Expira) FROM tScheduler "
                                       "ORDER BY rowid");
    auto rs = db.openRecordset(sql);
    for (int r = 0; r < rs->recordCount(); ++r) out.push_back(rs->valueAt(r, 0).toString().toStdString());
    return out;
}

}  // namespace

// A run's rows, written through one statement prepared once with each
// instrument's texts bound once, are the rows AdaugareRand writes one by one,
// byte for byte and in the same order: in the program's UTF-8 file and in a
// UTF-16 one, with Romanian letters, apostrophes, empty texts, a Null due
// date, an instrument that comes back after another and one that differs
// from the one before only in letter case or in its last text. A run after
// it finds each automatic entry held once, in either file.
TEST_F(PlannerSql, ARunWritesTheRowsOneByOneWritesAndFindsThemHeld) {
    const Instrument a{QStringLiteral("Ş-1"), QStringLiteral("Balanţă 0-5 kg ăâîșț"), QStringLiteral("Lab 'Nord'"),
                       QStringLiteral("Secția 2/Ionescu"), QString(), QString()};
    const Instrument aMic{QStringLiteral("ş-1"), a.aparat, a.incadrare, a.dep, QString(), QString()};
    const Instrument aAltDep{a.cod, a.aparat, a.incadrare, QStringLiteral("Secția 2/Popescu"), QString(), QString()};
    const Instrument gol{QString(), QStringLiteral(" "), QString(), QStringLiteral("/"), QString(), QString()};
    const Instrument departe{QString::fromUtf8("\xF0\x90\x90\x80-2"), QStringLiteral("O'Neil ţ"), QStringLiteral("''"),
                             QStringLiteral("Dep/X"), QString(), QString()};
    const QDate zi(2024, 4, 2);
    const struct {
        QDate data;
        const Instrument* instrument;
        QDate expira;
    } randuri[] = {
        {zi, &a, zi},           {zi.addDays(30), &a, zi.addDays(30)}, {zi, &gol, QDate()},
        {zi.addDays(61), &a, zi.addDays(61)}, {zi, &aMic, zi},        {zi, &aAltDep, zi},
        {zi.addDays(1), &departe, zi.addDays(1)}, {zi.addDays(2), &departe, zi.addDays(9)},
        {zi.addDays(3), &gol, zi.addDays(3)},
    };
    for (const char* encoding : {"UTF-8", "UTF-16le"}) {
        SCOPED_TRACE(encoding);
        const QString path = file(QStringLiteral("%1.mdb").arg(QString::fromLatin1(encoding)));
        tabelGol(path, encoding);
        auto db = dao::Database::open(path);
        for (const auto& r : randuri) AdaugareRand(*db, r.data, *r.instrument, r.expira);
        const std::vector<std::string> unulCateUnul = randuriStocate(*db);
        db->execute(QStringLiteral("DELETE FROM tScheduler"));
        {
            dao::Transaction tr = db->begin();
            ScriereRanduri scriere(*db);
            for (const auto& r : randuri) scriere.adauga(r.data, *r.instrument, r.expira);
            tr.commit();
        }
        ASSERT_EQ(unulCateUnul.size(), std::size(randuri));
        EXPECT_EQ(randuriStocate(*db), unulCateUnul);
        EXPECT_NE(unulCateUnul[2].find("|text:|"), std::string::npos) << "an empty code is an empty text";
        EXPECT_TRUE(unulCateUnul[2].ends_with("|null:")) << "no due date is Null";

        // Held: the automatic entries (Expira the same day), each once, found
        // in another letter case too; the others are not held.
        IntrariTinute t = IntrariTinute::Citire(*db, zi.addDays(-10));
        EXPECT_EQ(t.numar(), 7);
        EXPECT_TRUE(t.scoate(zi, aMic));
        EXPECT_TRUE(t.scoate(zi, aMic)) << "held twice: as Ş-1 and as ş-1";
        EXPECT_FALSE(t.scoate(zi, a));
        EXPECT_TRUE(t.scoate(zi.addDays(61), a));
        EXPECT_TRUE(t.scoate(zi, aAltDep));
        EXPECT_TRUE(t.scoate(zi.addDays(1), departe));
        EXPECT_FALSE(t.scoate(zi.addDays(2), departe)) << "a manual entry";
        EXPECT_FALSE(t.scoate(zi, gol)) << "a manual entry";
        EXPECT_TRUE(t.scoate(zi.addDays(3), gol));
        EXPECT_EQ(t.numar(), 1) << "the one of a month after";
    }
}
