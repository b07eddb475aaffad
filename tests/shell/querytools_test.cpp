// The document query tools at start-up, and the new-bulletin gate.
#include "barfixture.h"
#include "platform/dao/dao.h"

namespace {

// Adds nothing to BarFixture; the tests below use its file(), tool(), boxes(), log and startBar()
// helpers.
class QueryToolsTest : public BarFixture {};

TEST_F(QueryToolsTest, EmptyBulletinTableDisablesExistent) {
    auto db = dao::Database::open(file(QStringLiteral("tarv7.mdb")));
    // Empties the bulletin table, so start-up finds no number to offer.
    db->execute(QStringLiteral("DELETE * FROM TBVM"));
    // Drops the database handle before the bar starts and reads the same file.
    db.reset();
    startBar();
    cb::Tool* existent = tool("Tool/BVM", "Existent");
    // With no numbers, Existent is disabled and holds no entries, yet the field list still ends
    // with Numar.
    EXPECT_FALSE(existent->enabled());
    EXPECT_EQ(existent->listCount(), 0);
    EXPECT_EQ(tool("Tool/BVM", "Interogare")->list().last(), QStringLiteral("Numar"));
    // Every number list is hidden; every field list offers "Numar" once, at its end.
    for (const char* band : {"Tool/BVM", "Tool/BM", "Tool/CE"})
        EXPECT_FALSE(tool(band, "Interogare2")->visible()) << band;
    EXPECT_FALSE(tool("Tool/BM2", "Interogare22")->visible());
    for (const auto& [band, name] : {std::pair{"Tool/BM", "Interogare"}, std::pair{"Tool/BM2", "Interogare02"},
                                     std::pair{"Tool/CE", "Interogare"}})
        EXPECT_EQ(tool(band, name)->list().last(), QStringLiteral("Numar")) << band;
}

TEST_F(QueryToolsTest, ExistentListsEachBulletinOnce) {
    auto db = dao::Database::open(file(QStringLiteral("tarv7.mdb")));
    db->execute(QStringLiteral("DELETE * FROM TBVM"));
    // Six lines over three numbers (10 three times, 11 twice, 12 once), so Existent must drop
    // repeats to give 10, 11, 12.
    for (const char* numar : {"10", "10", "11", "12", "11", "10"})
        db->execute(QStringLiteral("INSERT INTO TBVM (Numar, Laborator) VALUES (?, 'L')"), {QString::fromLatin1(numar)});
    // A line with no Numar must not add an empty entry.
    db->execute(QStringLiteral("INSERT INTO TBVM (Laborator) VALUES ('fara numar')"));
    db.reset();
    startBar();
    cb::Tool* existent = tool("Tool/BVM", "Existent");
    EXPECT_TRUE(existent->enabled());
    QStringList numbers = existent->list();
    // Sorted because this test does not depend on the order the engine returns.
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{"10", "11", "12"}));
}

// Start-up reads the bulletin numbers while the register loads: the first
// step sets up every other tool at once, the second fills "Existent" with
// the numbers in the order the engine gives them (each once, as the
// one-step way does) or reports the failure to read them then.
TEST_F(QueryToolsTest, StartUpFillsExistentInTwoStepsAsInOne) {
    // ce names the case, numere gives the lines to insert, faraBaza removes the database file
    // before start-up, and existent is the list expected after the second step.
    struct Caz {
        const char* ce;
        QStringList numere;  // TBVM's lines; "" a line without a number
        bool faraBaza;
        QStringList existent;
    };
    // In the first case, "" stores a null Numar, which is skipped; repeats keep their first place,
    // so 12, 10, "", 11, 12, 10, Şa, ţa gives 12, 10, 11, Şa, ţa.
    const Caz cazuri[] = {
        {"lines of three bulletins", {"12", "10", "", "11", "12", "10", "Şa", "ţa"}, false, {"12", "10", "11", "Şa", "ţa"}},
        {"no bulletin", {}, false, {}},
        {"no database", {}, true, {}},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.ce);
        auto db = dao::Database::open(file(QStringLiteral("tarv7.mdb")));
        db->execute(QStringLiteral("DELETE * FROM TBVM"));
        for (const QString& n : c.numere)
            db->execute(QStringLiteral("INSERT INTO TBVM (Numar, Laborator) VALUES (?, 'L')"),
                        {n.isEmpty() ? QVariant() : QVariant(n)});
        db.reset();
        // Keeps the file's bytes so the no-database case can write them back at the end of its
        // turn.
        const QByteArray baza = readFile(QStringLiteral("tarv7.mdb"));
        if (c.faraBaza) QFile::remove(file(QStringLiteral("tarv7.mdb")));
        resetActiveBar();
        ASSERT_TRUE(Bara::IncarcareBara());
        Bara::InceputInitializareInterogari();
        cb::Tool* existent = tool("Tool/BVM", "Existent");
        // After the first step Existent is still empty, while the field lists already end with
        // Numar.
        EXPECT_EQ(existent->listCount(), 0) << "filled at the second step";
        EXPECT_TRUE(boxes().shown().empty());
        EXPECT_FALSE(tool("Tool/BVM", "Interogare2")->visible());
        for (const auto& [band, name] : {std::pair{"Tool/BVM", "Interogare"}, std::pair{"Tool/BM", "Interogare"},
                                         std::pair{"Tool/BM2", "Interogare02"}, std::pair{"Tool/CE", "Interogare"}})
            EXPECT_EQ(tool(band, name)->list().last(), QStringLiteral("Numar")) << band;
        if (c.faraBaza) boxes().expectContaining(QStringLiteral("tarv7.mdb"));
        Bara::SfarsitInitializareInterogari();
        EXPECT_EQ(existent->list(), c.existent);
        // Existent is enabled only when at least one number was read.
        EXPECT_EQ(existent->enabled(), !c.existent.isEmpty());
        // No message may remain waiting once the second step has run.
        EXPECT_EQ(boxes().pending(), 0u);
        // A second step with no first one changes nothing.
        Bara::SfarsitInitializareInterogari();
        EXPECT_EQ(existent->list(), c.existent);
        // Restores the removed database for the next case.
        if (c.faraBaza) writeFile(QStringLiteral("tarv7.mdb"), baza);
    }
}

TEST_F(QueryToolsTest, MissingDatabaseIsReportedAndTheToolsStillSetUp) {
    startBar();
    QFile::remove(file(QStringLiteral("tarv7.mdb")));
    resetActiveBar();
    ASSERT_TRUE(Bara::IncarcareBara());
    // Loading the bar without the file shows a message naming tarv7.mdb.
    boxes().expectContaining(QStringLiteral("tarv7.mdb"));
    // The query tools still set up: Existent stays disabled and the field list still ends with
    // Numar.
    Module3::InitInterogareBVM();
    EXPECT_FALSE(tool("Tool/BVM", "Existent")->enabled());
    EXPECT_EQ(tool("Tool/BVM", "Interogare")->list().last(), QStringLiteral("Numar"));
}

TEST_F(QueryToolsTest, TheGateStartsABulletinOnlyFromTheInstrumentRegister) {
    startBar();
    // Each of these current tables must be refused with message M1, an exclamation icon and the
    // application title, and nothing logged.
    for (const char* tabel : {"TAparate", "TTipuri", "TAparate - interogare"}) {
        TabelCurent = QString::fromLatin1(tabel);
        boxes().expect(Bara::M1);
        Module3::GenerareBVMAparat();
        EXPECT_TRUE(log.isEmpty()) << tabel;
        EXPECT_EQ(boxes().shown().back().icon(), vb::vbExclamation);
        EXPECT_EQ(boxes().shown().back().title, vb::AppTitle);
    }
    // Only with Query2 current does GenerareBVM run, logged once.
    TabelCurent = QStringLiteral("Query2");
    Module3::GenerareBVMAparat();
    EXPECT_EQ(log, QStringList{QStringLiteral("GenerareBVM")});
}

}  // namespace
