/*
 * Exercises CellStore, a grid of texts addressed by row and column, through in-place and growing
 * rewrites, row insertion and removal, resizing, out-of-range access, bulk UTF-8 row appends,
 * compaction under many rewrites, and restarts with a new column count. Each test reads texts back
 * after the changes, so a cell's text must follow its row through every shift.
 */
#include <gtest/gtest.h>

#include "platform/grid/cellstore.h"

TEST(CellStore, KeepsTextsThroughRewritesResizesAndRowChanges) {
    CellStore store;
    store.resize(3, 2);
    store.setText(0, 0, "Nr_crt");
    store.setText(1, 0, "Ștefan țesătorie");
    store.setText(1, 1, "lung text care se scurteaza");
    store.setText(1, 1, "scurt");   // shorter: written in place
    store.setText(2, 1, "x");
    store.setText(2, 1, "mult mai lung decat inainte");  // longer: moved
    EXPECT_EQ(store.text(0, 0), "Nr_crt");
    EXPECT_EQ(store.text(1, 0), QString::fromUtf8("Ștefan țesătorie"));
    EXPECT_EQ(store.text(1, 1), "scurt");
    EXPECT_EQ(store.text(2, 1), "mult mai lung decat inainte");
    EXPECT_TRUE(store.isEmpty(0, 1));

    // Inserting at row 1 leaves that row empty and moves the old rows down, so "scurt", written at
    // (1,1), now reads at (2,1).
    store.insertRow(1);
    EXPECT_TRUE(store.isEmpty(1, 0));
    EXPECT_EQ(store.text(2, 1), "scurt");
    // Removing row 0 shifts everything up by one, returning "scurt" to (1,1); the count is 3 again
    // after one insert and one removal.
    store.removeRow(0);
    EXPECT_EQ(store.rows(), 3);
    EXPECT_EQ(store.text(1, 1), "scurt");

    store.resize(2, 3);  // drops the last row, adds an empty column
    EXPECT_EQ(store.text(1, 1), "scurt");
    EXPECT_TRUE(store.isEmpty(1, 2));
    EXPECT_TRUE(store.text(5, 5).isNull());  // outside: empty, no throw
    // Reads outside the grid give a null text, but a write there throws, here at row 5 of 2.
    EXPECT_THROW(store.setText(5, 0, "x"), std::out_of_range);
}

TEST(CellStore, ManyRewritesCompactWithoutLosingCells) {
    CellStore store;
    store.resize(100, 1);
    for (int pass = 0; pass < 200; ++pass)
        for (int r = 0; r < 100; ++r) store.setText(r, 0, QString("r%1-p%2-%3").arg(r).arg(pass).arg(QString(pass % 7, 'x')));
    // The last pass is 199 and 199 % 7 = 3, so each cell must end with three x characters.
    for (int r = 0; r < 100; ++r) EXPECT_EQ(store.text(r, 0), QString("r%1-p199-%2").arg(r).arg(QString(199 % 7, 'x')));
    // The byte bound holds only if the space left by replaced texts is taken back.
    EXPECT_LT(store.bytesUsed(), 100000u);
}

TEST(CellStore, AppendsRowsInBulk) {
    CellStore store;
    store.resize(0, 3);
    std::string_view row[3] = {"1", "", "Ölçer"};
    for (int i = 0; i < 1000; ++i) store.appendRowUtf8(row, 3);
    std::string_view shortRow[1] = {"9"};
    // A row shorter than the column count fills its first cells and leaves the rest empty.
    store.appendRowUtf8(shortRow, 1);
    EXPECT_EQ(store.rows(), 1001);
    EXPECT_EQ(store.text(999, 2), QString::fromUtf8("Ölçer"));
    EXPECT_TRUE(store.isEmpty(999, 1));
    EXPECT_EQ(store.text(1000, 0), "9");
    EXPECT_TRUE(store.isEmpty(1000, 2));
}

TEST(CellStore, ARestartedStoreHoldsOnlyTheNewLoad) {
    CellStore store;
    store.resize(0, 3);
    std::string_view lung[3] = {"Manometru cu ţară", "SN-000001", "Secţia 1"};
    for (int i = 0; i < 500; ++i) store.appendRowUtf8(lung, 3);
    store.setText(7, 1, "rescris mai lung decat era");
    struct Caz {
        int coloane;
        std::vector<std::vector<std::string_view>> randuri;
    };
    const Caz cazuri[] = {
        {3, {{"a", "", "ş"}, {"", "b"}}},   // the same columns, fewer and shorter texts
        {3, {}},                            // nothing at all
        {2, {{"x", "y"}, {"z", ""}, {"", "w"}}},
        {4, {{"1", "2", "3", "4"}}},
    };
    for (const Caz& c : cazuri) {
        store.restart(c.coloane);
        EXPECT_EQ(store.rows(), 0);
        EXPECT_EQ(store.cols(), c.coloane);
        for (const auto& r : c.randuri) store.appendRowUtf8(r.data(), static_cast<int>(r.size()));
        ASSERT_EQ(store.rows(), static_cast<int>(c.randuri.size()));
        for (int r = 0; r < store.rows(); ++r)
            for (int k = 0; k < c.coloane; ++k) {
                // Entries a row lacks count as empty, so {"", "b"} in three columns expects "" at
                // column 2.
                const std::string_view asteptat = k < static_cast<int>(c.randuri[r].size()) ? c.randuri[r][k] : "";
                EXPECT_EQ(store.utf8(r, k), asteptat) << c.coloane << " " << r << "," << k;
            }
        // A cell written after the restart lands in its own room.
        if (store.rows() > 0) {
            store.setText(0, 0, QString::fromUtf8("după"));
            EXPECT_EQ(store.text(0, 0), QString::fromUtf8("după"));
        }
    }
}
