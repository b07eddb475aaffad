// Jet's LIKE as the program runs it (the translator writes it as SQLite's
// MATCH, which calls the program's match()): what each wildcard takes, and
// a match in time bounded by the text's length times the pattern's, however
// many stars the pattern holds.
#include <QString>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/dao/connection.h"
#include "platform/runtime/textorder.h"

namespace {

// An in-memory connection with the program's functions.
class Program {
public:
    Program() {
        sqlite3_open(":memory:", &db_);
        dao::registerJetFunctions(db_);
    }
    ~Program() { sqlite3_close(db_); }
    sqlite3* db() const { return db_; }
    // match(pattern, text[, escape]): 1, 0, or -1 for Null.
    int match(const std::string& pattern, const std::string& text, const char* escape = nullptr) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, escape ? "SELECT ?2 MATCH ?1 ESCAPE ?3" : "SELECT ?2 MATCH ?1", -1, &st, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db_);
        sqlite3_bind_text(st, 1, pattern.data(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        if (escape) sqlite3_bind_text(st, 3, escape, -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW) << sqlite3_errmsg(db_);
        const int v = sqlite3_column_type(st, 0) == SQLITE_NULL ? -1 : sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return v;
    }

private:
    sqlite3* db_ = nullptr;
};

// text LIKE pattern [ESCAPE escape] and what it gives.
struct Case {
    const char* pattern;
    const char* text;
    int expected;
    const char* escape = nullptr;
};

template <size_t N>
void expectCases(Program& p, const Case (&cases)[N]) {
    for (const Case& c : cases)
        EXPECT_EQ(p.match(c.pattern, c.text, c.escape), c.expected)
            << "'" << c.text << "' LIKE '" << c.pattern << "'" << (c.escape ? " ESCAPE" : "");
}

}  // namespace

TEST(JetLikeTest, EachWildcardTakesWhatTheEngineTookLettersWithoutRegardToCase) {
    Program p;
    const Case cases[] = {
        // * and % take any run, none included
        {"*", "", 1}, {"*", "abc", 1}, {"a*", "abc", 1}, {"*c", "abc", 1}, {"*b*", "abc", 1}, {"a*c", "ac", 1},
        {"a*c", "abd", 0}, {"a%c", "abbbc", 1}, {"**a**", "bab", 1}, {"*a*a*a", "aa", 0}, {"*a*a*a", "aaa", 1},
        {"*ab*ab", "abab", 1}, {"*ab*ab", "aabab", 1}, {"*aab", "aaab", 1}, {"a*b*c*d", "axxbyyczzd", 1},
        {"a*b*c*d", "axxbyyczz", 0}, {"*x", "xxxxy", 0},
        // ? one character, # one digit
        {"?", "", 0}, {"?", "a", 1}, {"?", "ab", 0}, {"a?c", "abc", 1}, {"a?c", "ac", 0}, {"##-*", "12-x", 1},
        {"##-*", "1a-x", 0}, {"*#", "abc7", 1}, {"?*?", "a", 0}, {"?*?", "ab", 1},
        // lists, ranges in the alphabet, negation; an empty list takes nothing
        {"[abc]*", "bx", 1}, {"[abc]*", "dx", 0}, {"[!abc]*", "dx", 1}, {"[!abc]*", "Bx", 0}, {"[a-c]", "ă", 1},
        {"[a-c]", "Â", 1}, {"[s-t]", "ș", 1}, {"[t-z]", "ș", 0}, {"[a-]", "-", 1}, {"[]x", "x", 0}, {"[!]", "q", 1},
        {"*[0-9]", "Nr 7", 1}, {"*[0-9]", "Nr x", 0},
        // a list never closed: the engine refuses such a pattern
        {"a[bc", "ab", 0}, {"*[bc", "abc", 0},
        // letters without regard to case; a comma-below letter is its cedilla twin
        {"ADM*", "admis", 1}, {"ţes*", "ȚESĂTORIE", 1}, {"*ŞUBLER", "un șubler", 1}, {"ăla", "ala", 0},
        // the escape character makes the next one stand for itself
        {"a!*c", "a*c", 1, "!"}, {"a!*c", "abc", 0, "!"}, {"!?", "?", 1, "!"}, {"!?", "x", 0, "!"},
        {"*!%", "100%", 1, "!"}, {"a!", "a!", 1, "!"},
        // Null on either side gives Null
    };
    expectCases(p, cases);

    // A pattern that stays the same from row to row (read once per statement)
    // against the rows of a table, and one that changes with the row.
    ASSERT_EQ(sqlite3_exec(p.db(),
                           "CREATE TABLE T (Text TEXT, Model TEXT);"
                           "INSERT INTO T VALUES ('Manometru 1', 'M*'), ('manometru 2', '*2'), ('Termometru', 'T?rm*'),"
                           " ('ŞUBLER', 'ș*'), (NULL, '*'), ('Balanță', '[a-c]*');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const auto count = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(p.db(), sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(p.db());
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
        const int n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return n;
    };
    EXPECT_EQ(count("SELECT count(*) FROM T WHERE Text MATCH '*ometru*'"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM T WHERE Text MATCH 'm*'"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM T WHERE Text MATCH Model"), 5);
    EXPECT_EQ(count("SELECT count(*) FROM T WHERE Text NOT MATCH '*ometru*'"), 2);
    EXPECT_EQ(p.match("*", std::string()), 1);
}

// LIKE reads the text and the pattern a letter (a code point) at a time, as
// the program's comparison reads them: "?" takes one letter beyond the basic
// plane (not half of one), a letter there equals its other case where the
// comparison says so, "#" is a digit 0 to 9 and no other script's, and a byte
// of no UTF-8 is a letter of its own, which only itself matches.
TEST(JetLikeTest, LettersAreCodePointsEqualAsTheComparisonTakesThem) {
    Program p;
    const Case cases[] = {
        // beyond the basic plane: one letter each
        {"?", "\U00010400", 1}, {"??", "\U00010400", 0}, {"a?b", "a\U0001F600b", 1}, {"*?", "\U0001F600", 1},
        {"?\U0001F600?", "x\U0001F600y", 1}, {"[!a]", "\U0001F600", 1}, {"[\U0001F600x]", "\U0001F600", 1},
        // a Deseret capital and its small letter, an Adlam pair: equal, as in the comparison
        {"\U00010400", "\U00010428", 1}, {"*\U00010428*", "x\U00010400y", 1}, {"[\U00010428]", "\U00010400", 1},
        {"[\U00010400-\U0001040F]", "\U00010428", 1}, {"\U0001E900", "\U0001E922", 1}, {"\U00010400", "\U00010401", 0},
        // a letter whose other case is longer in UTF-8 equals only itself, as in the comparison
        {"k", "\u212A", 0}, {"\u212A", "\u212A", 1}, {"s", "\u017F", 0},
        // # and [0-9] take 0 to 9 only
        {"#", "7", 1}, {"#", "\u0663", 0}, {"#", "\uFF13", 0}, {"#", "\U0001D7D1", 0}, {"[0-9]", "\u0663", 0},
        {"Nr #", "Nr \u0967", 0},
        // bytes of no UTF-8: a letter each, equal only to themselves
        {"?", "\xff", 1}, {"??", "\xe2\x84", 1}, {"\xef\xbf\xbd", "\xff", 0}, {"a\xff", "A\xff", 1},
        // an escape letter beyond the basic plane
        {"a\U00010400*b", "a*b", 1, "\U00010400"}, {"a\U00010400*b", "axb", 0, "\U00010400"},
    };
    expectCases(p, cases);
    // An escape of two letters is refused, one beyond the basic plane is not.
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(p.db(), "SELECT 'a' MATCH 'a' ESCAPE 'ab'", -1, &st, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ERROR);
    sqlite3_finalize(st);

    // Every letter that has another case, in every plane: LIKE takes it as
    // the other case exactly where the comparison does.
    const auto utf8 = [](char32_t c) { return QString::fromUcs4(&c, 1).toStdString(); };
    int pairs = 0, beyond = 0;
    for (char32_t c = 0; c < 0x110000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        for (const char32_t o : {QChar::toUpper(c), QChar::toLower(c), QChar::toCaseFolded(c)}) {
            if (o == c) continue;
            ++pairs;
            beyond += c > 0xFFFF;
            const std::string a = utf8(c), b = utf8(o);
            const int equal = TextOrder::compare(std::string_view(a), std::string_view(b)) == 0 ? 1 : 0;
            ASSERT_EQ(p.match(a, b), equal) << std::hex << "U+" << static_cast<uint32_t>(c) << " and U+" << static_cast<uint32_t>(o);
            ASSERT_EQ(p.match("?", b), 1) << std::hex << "U+" << static_cast<uint32_t>(o);
        }
    }
    EXPECT_GT(pairs, 2000);
    EXPECT_GT(beyond, 100);
}

// "*a*a*...*a*b" against long texts of "a" (and of "ă", two bytes each): a
// pattern with 20 stars costs about its length over the one with 4, not
// the thousands of times over a search that tries every split of the text.
TEST(JetLikeTest, AMatchTakesTimeInProportionToTheTextTimesThePatternWhateverTheStars) {
    Program p;
    const auto pattern = [](int stars, const std::string& letter) {
        std::string s;
        for (int i = 0; i < stars - 1; ++i) s += "*" + letter;
        return s + "*b";
    };
    const auto repeated = [](const std::string& letter, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += letter;
        return s;
    };
    for (const std::string& letter : {std::string("a"), std::string("ă")}) {
        const std::string fara = repeated(letter, 255);        // no "b": every way of splitting it fails
        const std::string cu = repeated(letter, 254) + "B";   // the match, at the very end
        EXPECT_EQ(p.match(pattern(20, letter), fara), 0);
        EXPECT_EQ(p.match(pattern(20, letter), cu), 1);
        EXPECT_EQ(p.match(pattern(20, letter), repeated(letter, 10) + "b"), 0);  // too few letters for the stars
        // Best of a few runs of many matches, each size measured in the same run.
        const auto timed = [&](int stars) {
            const std::string pat = pattern(stars, letter);
            double best = 1e99;
            for (int run = 0; run < 5; ++run) {
                const auto start = std::chrono::steady_clock::now();
                for (int i = 0; i < 40; ++i) p.match(pat, fara);
                best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
            return best;
        };
        const double four = timed(4);
        const double twenty = timed(20);
        // The pattern is five times as long; a tenfold margin on top.
        EXPECT_LT(twenty, four * 50) << letter << ": 4 stars " << four << " s, 20 stars " << twenty << " s";
    }
}
