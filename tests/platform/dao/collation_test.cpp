// The program's text order as the database and the program's own sorts use
// it: ASCII text exactly as SQLite's built-in NOCASE, Romanian names in the
// alphabet, and the equality the program relies on (case, and a comma-below
// letter against its cedilla twin), also as the key of an index that any
// SQLite tool computes alike.
#include <QString>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/dao/connection.h"
#include "platform/dao/dao.h"
#include "platform/runtime/textorder.h"

namespace {

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// An in-memory connection: with the program's functions and collation,
// comparing in the program's order (COLLATE TARVEX), or as SQLite comes,
// comparing under its own NOCASE.
class Connection {
public:
    explicit Connection(bool program) {
        sqlite3_open(":memory:", &db_);
        if (program) dao::registerJetFunctions(db_);
        sqlite3_prepare_v2(db_,
                           program ? "SELECT CASE WHEN ?1 = ?2 COLLATE TARVEX THEN 0 WHEN ?1 < ?2 COLLATE TARVEX THEN -1 "
                                     "ELSE 1 END"
                                   : "SELECT CASE WHEN ?1 = ?2 COLLATE NOCASE THEN 0 WHEN ?1 < ?2 COLLATE NOCASE THEN -1 "
                                     "ELSE 1 END",
                           -1, &compare_, nullptr);
    }
    ~Connection() {
        sqlite3_finalize(compare_);
        sqlite3_close(db_);
    }
    int compare(const std::string& a, const std::string& b) {
        sqlite3_reset(compare_);
        sqlite3_bind_text(compare_, 1, a.data(), static_cast<int>(a.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(compare_, 2, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(compare_), SQLITE_ROW) << sqlite3_errmsg(db_);
        return sqlite3_column_int(compare_, 0);
    }
    int scalar(const char* sql) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_) << " in " << sql;
        const int v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -99;
        sqlite3_finalize(st);
        return v;
    }
    sqlite3* db() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* compare_ = nullptr;
};

// Two texts and the order the comparison gives them: -1, 0 or 1.
struct Ordine {
    const char* a;
    const char* b;
    int expected;
};

// Each pair compared both ways round, by the collation in a statement and
// by TextOrder itself.
void verificaOrdinea(Connection& program, const std::vector<Ordine>& cazuri) {
    for (const Ordine& c : cazuri) {
        EXPECT_EQ(program.compare(c.a, c.b), c.expected) << c.a << " | " << c.b;
        EXPECT_EQ(program.compare(c.b, c.a), -c.expected) << c.b << " | " << c.a;
        EXPECT_EQ(sign(TextOrder::compare(QString::fromUtf8(c.a), QString::fromUtf8(c.b))), c.expected)
            << c.a << " | " << c.b;
    }
}

}  // namespace

TEST(TextOrderTest, AsciiTextComparesAsSqliteOwnNocase) {
    Connection builtIn(false), program(true);
    // The characters between Z and a ([ \ ] ^ _ `) and after z ({ | } ~)
    // are where a fold other than SQLite's would show.
    const char* pairs[][2] = {
        {"abc", "ABD"},   {"Abc", "aBC"},  {"a_b", "aB"},   {"a[", "aZ"},    {"a`", "AA"},    {"Z", "a"},
        {"a{", "az"},     {"x~", "X|"},    {"a", "ab"},     {"", "a"},       {"", ""},        {"10", "9"},
        {"a b", "a-b"},   {"Nr.1", "nr_1"}, {"A@", "a^"},   {"SN-000010", "sn-00001"},        {"\\", "]"},
        {"Manometru 12", "MANOMETRU 1"},   {"0-400 bar", "0-40 Bar"},         {"O'Brien", "o brien"},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(program.compare(p[0], p[1]), builtIn.compare(p[0], p[1])) << p[0] << " | " << p[1];
        EXPECT_EQ(sign(TextOrder::compare(QString::fromLatin1(p[0]), QString::fromLatin1(p[1]))),
                  builtIn.compare(p[0], p[1]))
            << p[0] << " | " << p[1];
    }
    // And a sweep of short texts over every printable ASCII character.
    std::mt19937 rng(7);
    auto text = [&] {
        std::string s(rng() % 5, ' ');
        for (char& c : s) c = static_cast<char>(' ' + rng() % 95);
        // Often alike at the start, so that the texts differ later on.
        return (rng() % 2 ? std::string("aB") : std::string()) + s;
    };
    int differ = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string a = text(), b = text();
        const int expected = builtIn.compare(a, b);
        if (program.compare(a, b) != expected) ++differ;
        if (sign(TextOrder::compare(std::string_view(a), std::string_view(b))) != expected) ++differ;
    }
    EXPECT_EQ(differ, 0);
}

TEST(TextOrderTest, RomanianNamesFollowTheAlphabet) {
    Connection program(true);
    verificaOrdinea(program, {
        // a ă â b ... i î j ... s ș t ț u ... z
        {"a", "ă", -1}, {"ă", "â", -1}, {"â", "b", -1}, {"az", "ăa", -1}, {"ăz", "âa", -1}, {"âz", "ba", -1},
        {"i", "î", -1}, {"î", "j", -1}, {"iz", "îa", -1}, {"s", "ș", -1}, {"ș", "t", -1}, {"sz", "șa", -1},
        {"t", "ț", -1}, {"ț", "u", -1}, {"tz", "ța", -1}, {"Zeta", "Ăx", 1}, {"Ăx", "ăy", -1},
        {"Balanță", "Șubler", -1}, {"Șubler", "Termometru", -1}, {"Sudor", "Șubler", -1},
        {"Ţesătorie", "Tăbăcărie", 1}, {"Tăbăcărie", "Tâmplărie", -1}, {"Sculărie", "Şcularie", -1},
        // capitals with their small letters, each cedilla form with its comma-below twin
        {"ĂÂÎȘȚ", "ăâîșț", 0}, {"Şantier", "Șantier", 0}, {"ŞANTIER", "șantier", 0}, {"Ţ", "ț", 0},
        {"Ţesătorie", "țesătorie", 0}, {"Sculărie", "Scularie", 1},
        // other accented letters with their base letter, after it
        {"e", "é", -1}, {"é", "f", -1}, {"Müller", "Muller", 1}, {"Müller", "Mullez", -1}, {"Öl", "ol", 1},
        // symbols and other scripts after the letters, as before
        {"z", "°C", -1}, {"Ω", "z", 1},
    });
}

TEST(TextOrderTest, SortsLikeAndEqualityInTheDatabaseFollowTheOrder) {
    Connection program(true);
    sqlite3_exec(program.db(),
                 "CREATE TABLE T (Id INTEGER PRIMARY KEY, Denumire TEXT(50) COLLATE NOCASE);"
                 "INSERT INTO T (Denumire) VALUES ('Zeta'), ('Șubler'), ('Ăx'), ('balanță'), ('Termometru'), "
                 "('ăy'), ('Îndoitor'), ('Inel'), ('Ţintar'), ('Acul'), ('Şubler');",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(program.db(), "SELECT Denumire FROM T ORDER BY Denumire COLLATE TARVEX, Id", -1, &st, nullptr);
    QStringList order;
    while (sqlite3_step(st) == SQLITE_ROW) order << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    EXPECT_EQ(order, QStringList({"Acul", "Ăx", "ăy", "balanță", "Inel", "Îndoitor", "Șubler", "Şubler", "Termometru",
                                  "Ţintar", "Zeta"}));

    struct Case {
        const char* sql;
        int expected;
    };
    // As the program's statements ask for the order, and Jet's LIKE as the
    // translator writes it.
    const Case cases[] = {
        {"SELECT count(*) FROM T WHERE Denumire = 'şubler' COLLATE TARVEX", 2},
        {"SELECT count(*) FROM T WHERE Denumire = 'ȚINTAR' COLLATE TARVEX", 1},
        {"SELECT count(*) FROM (SELECT DISTINCT Denumire COLLATE TARVEX FROM T)", 10},
        {"SELECT count(*) FROM T WHERE Denumire COLLATE TARVEX BETWEEN 'a' AND 'b'", 3},
        {"SELECT count(*) FROM T WHERE Denumire MATCH '[a-b]*'", 4},
        {"SELECT count(*) FROM T WHERE Denumire MATCH '[ă-â]*'", 2},
        {"SELECT count(*) FROM T WHERE Denumire MATCH '[s-t]*'", 3},
        {"SELECT count(*) FROM T WHERE Denumire MATCH '[!a-z]*'", 0},
        {"SELECT count(*) FROM T WHERE Denumire MATCH 'ș*'", 2},
        {"SELECT count(*) FROM T WHERE Denumire MATCH 'i*'", 1},
        {"SELECT count(*) FROM T WHERE Denumire NOT MATCH 'i*'", 10},
    };
    for (const Case& c : cases) EXPECT_EQ(program.scalar(c.sql), c.expected) << c.sql;
}

// Texts the comparison takes as equal are equally long in UTF-8, whatever
// their letters: SQLite's planner counts on it (the Bloom filter of a join
// hashes a text's length), so no answer depends on the plan it picks. A
// letter whose other case is longer or shorter (the Kelvin sign, ſ, the Ohm
// sign, ẞ) sorts next to it and equals only itself; the Romanian letters
// keep their equality.
TEST(TextOrderTest, TextsEqualInTheComparisonAreEquallyLongInUtf8) {
    const auto length = [](char32_t c) { return QString::fromUcs4(&c, 1).toUtf8().size(); };
    int differ = 0;
    for (char32_t c = 1; c < 0x110000; ++c)
        if (!QChar::isSurrogate(c) && length(TextOrder::folded(c)) != length(c)) ++differ;
    EXPECT_EQ(differ, 0);

    Connection program(true);
    verificaOrdinea(program, {
        {"k 327 bar", "K 327 bar", -1}, {"K 327 bar", "K 327 BAR", 1}, {"K 327 bar", "l", -1},
        {"K", "K", 0},             {"s-12", "ſ-12", -1},         {"ſ-12", "ş", -1},
        {"ſ", "ſ", 0},             {"ω", "Ω", -1},          {"ß", "ẞ", -1},
        {"å", "Å", -1},
        // as before: case, Romanian letters, other accented letters of one length
        {"ŞUBLER", "șubler", 0},             {"Ţară", "țară", 0},               {"ĂLA", "ăla", 0},
        {"ÉLAN", "élan", 0},                 {"ΔΈΛΤΑ", "δέλτα", 0},
    });
}

// What an index a tool makes may hold keeps SQLite's meaning on the
// program's connections: its NOCASE folds only ASCII, its like(), round(),
// iif() and format() are its own (the program's Jet functions go by other
// names), so a row the program writes lands in such an index exactly where
// the tool puts it.
TEST(TextOrderTest, SqlitesOwnCollationsAndFunctionsKeepTheirMeaningOnTheProgramsConnections) {
    Connection builtIn(false), program(true);
    const char* const expressions[] = {
        "'Şubler' = 'şubler' COLLATE NOCASE", "'Şubler' = 'Șubler' COLLATE NOCASE", "'ABC' = 'abc' COLLATE NOCASE",
        "'Ăx' < 'b' COLLATE NOCASE",          "'mX1' LIKE 'm_%'",                    "'m*' LIKE 'm*'",
        "'mX1' LIKE 'm*'",                    "'Ăla' LIKE 'ă%'",                     "'abc' LIKE 'a\\%' ESCAPE '\\'",
        "round(2.5) = 3",                     "round(0.125, 2) * 1000",             "iif('0,5', 1, 0)",
        "format('%d-%s', 7, 'x') = '7-x'",    "'Abc' GLOB 'A*'",
    };
    for (const char* e : expressions) {
        const std::string sql = std::string("SELECT ") + e;
        EXPECT_EQ(program.scalar(sql.c_str()), builtIn.scalar(sql.c_str())) << e;
    }
}

// Bytes a tool stored that are no UTF-8 (overlong forms, surrogates, stray
// continuation bytes, sequences cut short, past U+10FFFF): the comparison
// takes each byte of a sequence that is not well formed as itself, so two
// texts compare equal exactly when their keys, which SQLite computes on the
// bytes, are equal; never a letter decoded from an overlong form.
TEST(TextKeyTest, TextsThatAreNoUtf8CompareEqualExactlyWhenTheirKeysAre) {
    Connection plain(false), program(true);
    const std::string texts[] = {
        "A-1",           "a-1",           "\xE0\x81\xA1-1", "\xC1\xA1-1", "\xE0\x81\xA1-1x",
        "\xED\xA0\x80-1", "\xED\x9F\xBF-1", "\xF4\x90\x80\x80", "\xF0\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF",
        "\x80-1",        "\xBF-1",        "\xC8",          "\xC8-1",      "\xC8\x98-1", "\xC8\x99-1",
        "\xC5\x9E-1",    "\xE0\xA0",      "\xE0\xA0-1",    "\xEF\xBF\xBD-1", "\xFF-1", "\xFE-1",
        "\xC0\x80",      "\xE2\x84\xAA-1", "k-1",          "\xE2\x84-1", "\xE2-\x84\xAA",
    };
    const auto key = [&](const std::string& text) {
        static const QByteArray sql = ("SELECT CAST(" + dao::textKey(QStringLiteral("?")) + " AS BLOB)").toUtf8();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(plain.db(), sql.constData(), -1, &st, nullptr);
        sqlite3_bind_text(st, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
        const std::string out(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
        sqlite3_finalize(st);
        return out;
    };
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            const bool equalKeys = key(a) == key(b);
            EXPECT_EQ(TextOrder::compare(std::string_view(a), std::string_view(b)) == 0, equalKeys)
                << QByteArray::fromStdString(a).toHex().constData() << " | " << QByteArray::fromStdString(b).toHex().constData();
            EXPECT_EQ(program.compare(a, b) == 0, equalKeys)
                << QByteArray::fromStdString(a).toHex().constData() << " | " << QByteArray::fromStdString(b).toHex().constData();
            // An order: the same answer both ways round.
            EXPECT_EQ(sign(TextOrder::compare(std::string_view(a), std::string_view(b))),
                      -sign(TextOrder::compare(std::string_view(b), std::string_view(a))));
        }
    }
}

namespace {

// The key of `text` as a connection computes it.
QString keyOf(Connection& c, QStringView text) {
    static const QByteArray sql = ("SELECT " + dao::textKey(QStringLiteral("?"))).toUtf8();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c.db(), sql.constData(), -1, &st, nullptr);
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(st, 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW) << sqlite3_errmsg(c.db());
    const QString key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return key;
}

}  // namespace

// Every character the program takes as another one, across the whole of
// Unicode: where the key says it is exact, the whole group has one key, as
// SQLite computes it without anything of the program's; where it does not,
// no character of the group claims it.
TEST(TextKeyTest, CharactersTheProgramTakesAsOneHaveOneKeyWhereverTheKeyIsExact) {
    std::map<char32_t, std::vector<char32_t>> groups;
    for (char32_t c = 1; c < 0x110000; ++c)
        if (!QChar::isSurrogate(c)) groups[TextOrder::folded(c)].push_back(c);
    Connection plain(false);
    int exact = 0;
    for (const auto& [folded, members] : groups) {
        if (members.size() < 2) continue;
        const auto text = [](char32_t c) { return QString::fromUcs4(&c, 1); };
        const bool first = dao::textKeyIsExact(text(members.front()));
        for (const char32_t c : members) {
            EXPECT_EQ(dao::textKeyIsExact(text(c)), first) << std::hex << uint(c) << " in the group of " << uint(folded);
            if (first) {
                EXPECT_EQ(keyOf(plain, text(c)), keyOf(plain, text(members.front()))) << std::hex << uint(c);
            }
        }
        exact += first;
    }
    EXPECT_EQ(exact, 26 + 5);  // the ASCII letters and ă â î ş ţ
}

// Texts as a bulletin number holds them: equal in the program exactly when
// their keys are equal (where exact), the key the same on a connection of
// the program's and on a plain one; the others are not exact.
TEST(TextKeyTest, TextsEqualInTheProgramHaveEqualKeysOnAnyConnection) {
    Connection plain(false), program(true);
    const QStringList texte = {"ăla-1/2024", "ĂLA-1/2024", "Ala-1/2024", "Şapte", "șapte", "ȘAPTE", "Sapte",
                               "îi 5", "ÎI 5", "ii 5", "Ţară – 7", "țară – 7", "tara – 7", "k-3", "K-3",
                               "S9", "b-2", "B-2", "", "10", "9", "O'Brien"};
    // Letters with a case the key leaves as they are: the Kelvin sign and ſ
    // equal only themselves now, but the key cannot tell that from a letter
    // with another case, so a lookup of them compares every row.
    const QStringList inexacte = {"Élan", "élan", "Δ-1", "ß", "\u212A-3", "ſ9", "\uFFFD", QString(QChar(0xD800)) + "1"};
    for (const QString& a : texte + inexacte) {
        EXPECT_EQ(dao::textKeyIsExact(a), texte.contains(a)) << a.toStdString();
        EXPECT_EQ(keyOf(plain, a), keyOf(program, a)) << a.toStdString();
        for (const QString& b : texte + inexacte) {
            if (texte.contains(a) || texte.contains(b)) {
                EXPECT_EQ(keyOf(plain, a) == keyOf(plain, b), TextOrder::compare(a, b) == 0)
                    << a.toStdString() << " | " << b.toStdString();
            }
        }
    }
}
