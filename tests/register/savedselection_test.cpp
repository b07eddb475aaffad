// The saved selection's record: its bytes, and the files it refuses.
#include <gtest/gtest.h>

#include "register/savedselection.h"

using namespace selectie;

namespace {
// Reads the signed 16-bit value at 1-based word position p, low byte first. For example, p = 1
// reads bytes 0 and 1, and p = 33 reads bytes 64 and 65.
int16_t la(const QByteArray& b, int p) {  // position p, from 1
    return static_cast<int16_t>(static_cast<uint8_t>(b[2 * (p - 1)]) | (static_cast<uint8_t>(b[2 * (p - 1) + 1]) << 8));
}
// Writes v at word position p, low byte first. It is the inverse of la.
void pune(QByteArray& b, int p, int16_t v) {
    b[2 * (p - 1)] = static_cast<char>(v & 0xFF);
    b[2 * (p - 1) + 1] = static_cast<char>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}
// Shows fields 2, 3 and 12. Row 7 is checked with operator 3, and row 11 is checked with operators
// 4 and 1 joined by a second comparison. Row 20 has the second comparison flag but is unchecked.
// The ordering runs over fields 32 down to 1, with fields 8 and 1 checked.
InterogareSalvata exemplu() {
    InterogareSalvata s;
    s.campuri = {2, 3, 12};
    s.conditii[7] = true;
    s.operatori.fill(0);
    s.operatori2.fill(0);
    s.operatori[7] = 3;
    s.conditii[11] = true;
    s.sau[11] = true;
    s.operatori[11] = 4;
    s.operatori2[11] = 1;
    s.sau[20] = true;  // second comparison of an unchecked row: not kept
    for (int k = 32; k >= 1; --k) s.ordonare << qMakePair(k, k == 8 || k == 1);
    return s;
}
}  // namespace

// The 584 bytes are 292 words. Positions 1–32 hold the fields padded with 99, 33–64 the check
// flags, 65–96 the operators, 97–164 are zero, 165–196 the second operators, 197–228 the second
// comparison flags, 229–260 the ordering fields and 261–292 their check marks. True is stored as
// -1.
TEST(SavedSelection, RecordBytesAtTheirPositions) {
    const QByteArray b = Octeti(Codare(exemplu()));
    ASSERT_EQ(b.size(), 584);
    EXPECT_EQ(la(b, 1), 2);
    EXPECT_EQ(la(b, 2), 3);
    EXPECT_EQ(la(b, 3), 12);
    for (int p = 4; p <= 32; ++p) EXPECT_EQ(la(b, p), 99) << p;
    for (int r = 0; r < 32; ++r) {
        EXPECT_EQ(la(b, 33 + r), (r == 7 || r == 11) ? -1 : 0) << r;
        EXPECT_EQ(la(b, 197 + r), r == 11 ? -1 : 0) << r;  // row 20's box alone stores 0
    }
    EXPECT_EQ(la(b, 65 + 7), 3);
    EXPECT_EQ(la(b, 65 + 11), 4);
    EXPECT_EQ(la(b, 165 + 11), 1);
    for (int p = 97; p <= 164; ++p) EXPECT_EQ(la(b, p), 0) << p;
    for (int i = 1; i <= 32; ++i) {
        EXPECT_EQ(la(b, 228 + i), 33 - i) << i;  // the list's own order, no 99
        EXPECT_EQ(la(b, 260 + i), (33 - i == 8 || 33 - i == 1) ? -1 : 0) << i;
    }
    // A negative value is two's complement, low byte first.
    EXPECT_EQ(static_cast<uint8_t>(b[64]), 0);
    EXPECT_EQ(static_cast<uint8_t>(b[2 * 39]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(b[2 * 39 + 1]), 0xFF);
}

// With no fields, all 32 field words are 99. A one-entry ordering is padded with 99 and unchecked
// marks, and decoding gives back an empty field list and that single entry.
TEST(SavedSelection, NoChosenFieldAndShortOrderingLists) {
    InterogareSalvata s;
    s.ordonare << qMakePair(5, true);
    const QByteArray b = Octeti(Codare(s));
    for (int p = 1; p <= 32; ++p) EXPECT_EQ(la(b, p), 99);
    EXPECT_EQ(la(b, 229), 5);
    EXPECT_EQ(la(b, 261), -1);
    for (int i = 2; i <= 32; ++i) {
        EXPECT_EQ(la(b, 228 + i), 99);
        EXPECT_EQ(la(b, 260 + i), 0);
    }
    const auto inapoi = Decodare(b);
    ASSERT_TRUE(inapoi);
    EXPECT_TRUE(inapoi->campuri.isEmpty());
    EXPECT_EQ(inapoi->ordonare, (QList<QPair<int, bool>>{{5, true}}));
}

// Everything saved comes back. The exception is row 20's second comparison flag, which is not kept
// because the row is unchecked, so only row 11 keeps it.
TEST(SavedSelection, DecodingGivesBackWhatWasSaved) {
    const InterogareSalvata s = exemplu();
    QString motiv;
    const auto d = Decodare(Octeti(Codare(s)), &motiv);
    ASSERT_TRUE(d) << motiv.toStdString();
    EXPECT_EQ(d->campuri, s.campuri);
    EXPECT_EQ(d->conditii, s.conditii);
    EXPECT_EQ(d->operatori, s.operatori);
    EXPECT_EQ(d->operatori2, s.operatori2);
    EXPECT_EQ(d->ordonare, s.ordonare);
    for (int r = 0; r < 32; ++r) EXPECT_EQ(d->sau[r], r == 11) << r;
}

// cu copies the good bytes with one word replaced. Each case's reason names the value and its word
// position, or the repeated field. In the repeats, position 3 repeats field 2 from position 1, and
// position 230 repeats field 32 from position 229.
TEST(SavedSelection, DamagedOrForeignFilesAreRefusedWithTheirReason) {
    const QByteArray bun = Octeti(Codare(exemplu()));
    struct Caz {
        const char* nume;
        QByteArray octeti;
        const char* motiv;
    };
    auto cu = [&](int p, int16_t v) {
        QByteArray b = bun;
        pune(b, p, v);
        return b;
    };
    const std::vector<Caz> cazuri = {
        {"empty", QByteArray(), "are 0 octeti, nu 584"},
        {"short", bun.left(583), "are 583 octeti, nu 584"},
        {"long", bun + QByteArray(1, '\0'), "are 585 octeti, nu 584"},
        {"field 0", cu(1, 0), "valoarea 0 la pozitia 1 nu este permisa"},
        {"field 33", cu(2, 33), "valoarea 33 la pozitia 2 nu este permisa"},
        {"field after the end", cu(10, -5), "valoarea -5 la pozitia 10 nu este permisa"},
        {"field twice", cu(3, 2), "cimpul 2 apare de doua ori (pozitia 3)"},
        {"ordering field out of range", cu(240, 40), "valoarea 40 la pozitia 240 nu este permisa"},
        {"ordering field twice", cu(230, 32), "cimpul 32 apare de doua ori (pozitia 230)"},
        {"condition flag 1", cu(33, 1), "valoarea 1 la pozitia 33 nu este permisa"},
        {"second-comparison flag 2", cu(200, 2), "valoarea 2 la pozitia 200 nu este permisa"},
        {"check mark 7", cu(270, 7), "valoarea 7 la pozitia 270 nu este permisa"},
        {"operator 5", cu(70, 5), "valoarea 5 la pozitia 70 nu este permisa"},
        {"operator -2", cu(170, -2), "valoarea -2 la pozitia 170 nu este permisa"},
        {"reserved not 0", cu(120, 1), "valoarea 1 la pozitia 120 nu este permisa"},
    };
    for (const Caz& c : cazuri) {
        QString motiv;
        EXPECT_FALSE(Decodare(c.octeti, &motiv)) << c.nume;
        EXPECT_EQ(motiv, QString::fromUtf8(c.motiv)) << c.nume;
    }
    // Operator -1 (none chosen) and a zeroed file are saved selections.
    EXPECT_TRUE(Decodare(cu(70, -1)));
    EXPECT_FALSE(Decodare(QByteArray(584, '\0')));  // field number 0
}
