// How a document window's grid spreads its columns over the width it shows,
// and how the current-instrument pane cuts its widest values to its width.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "shell/documentsheet.h"

namespace {

// Adds up a list of widths; an empty list gives 0, so the case with no minima still gets its total
// checked below.
int suma(const std::vector<int>& v) { return std::accumulate(v.begin(), v.end(), 0); }

TEST(DocumentSheet, ColumnsSpreadOverTheWidthTheGridShows) {
    struct Caz {
        const char* ce;
        std::vector<int> dorite, minime;
        int latime;
        std::vector<int> asteptat;
    };
    // Rounding traced: 400 over three equal columns is 133.33 each, so 133, 133, and the last
    // takes the rest, 400 - 266 = 134. In the minimum case, 500 shared 100:400:500 gives the first
    // only 50, so it is held at 90 and the other two split the remaining 410 as 400:500, giving
    // 182 and 228.
    const Caz cazuri[] = {
        {"room to spare: each grows in proportion", {100, 200, 100}, {100, 200, 100}, 800, {200, 400, 200}},
        {"a hidden column stays hidden", {0, 100, 300}, {0, 100, 300}, 600, {0, 150, 450}},
        {"the rounding goes to the last column", {100, 100, 100}, {0, 0, 0}, 400, {133, 133, 134}},
        {"exactly the room", {120, 80}, {120, 80}, 200, {120, 80}},
        {"too narrow: each shrinks in proportion", {200, 200}, {50, 50}, 300, {150, 150}},
        {"one reaches its minimum, the others share the rest", {100, 400, 500}, {90, 0, 0}, 500, {90, 182, 228}},
        {"minima wider than the grid: the minima, to be scrolled", {100, 100}, {90, 90}, 100, {90, 90}},
        {"no minima given: the grid's width shared", {300, 100}, {}, 200, {150, 50}},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.ce);
        const std::vector<int> l = foaie::latimiColoane(c.dorite, c.minime, c.latime);
        EXPECT_EQ(l, c.asteptat);
        // Only when the minima fit must the widths add up to the grid exactly; otherwise the
        // minima stand and the grid scrolls.
        if (suma(c.minime) <= c.latime) EXPECT_EQ(suma(l), c.latime);
    }
}

TEST(DocumentSheet, ThePaneCutsItsWidestValuesToACommonCeiling) {
    struct Caz {
        const char* ce;
        std::vector<int> dorite;
        std::vector<bool> fixe;
        int minim, latime;
        std::vector<int> asteptat;
    };
    // Names (fixed) and values alternate, as in the pane.
    const std::vector<bool> nume{true, false, true, false};
    // Ceiling traced: 500 minus the names 80 and 90 leaves 330, so two long values get 165 each;
    // one long value gets 500 - 80 - 100 - 90 = 230. A floor of 200 lifts 165 to 200 even past the
    // width.
    const Caz cazuri[] = {
        {"everything fits: unchanged", {80, 100, 90, 120}, nume, 40, 500, {80, 100, 90, 120}},
        {"one long value is cut, the short one kept", {80, 100, 90, 900}, nume, 40, 500, {80, 100, 90, 230}},
        {"two long values share the room left", {80, 600, 90, 900}, nume, 40, 500, {80, 165, 90, 165}},
        {"never under the floor", {80, 600, 90, 900}, nume, 200, 500, {80, 200, 90, 200}},
        {"a value under the floor keeps its width", {80, 30, 90, 900}, nume, 50, 300, {80, 30, 90, 100}},
    };
    for (const Caz& c : cazuri) {
        SCOPED_TRACE(c.ce);
        // The names, marked true in fixe, keep their widths in every case.
        EXPECT_EQ(foaie::latimiPlafonate(c.dorite, c.fixe, c.minim, c.latime), c.asteptat);
    }
}

}  // namespace
