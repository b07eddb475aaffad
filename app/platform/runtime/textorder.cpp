#include "platform/runtime/textorder.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>

namespace TextOrder {

namespace {

// A character's place: first by its letter (primary), then, between texts
// alike letter for letter, by its accent (secondary; 0 for none). ASCII
// characters weigh four times their folded byte, which keeps SQLite's order
// among them and leaves room after a, i, s and t for ă â, î, ș and ț.
struct Weight {
    uint32_t primary = 0;
    uint32_t secondary = 0;
};

constexpr uint32_t asciiLower(uint32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
constexpr uint32_t letter(char c) { return static_cast<uint32_t>(c) << 2; }
// After every ASCII character (whose weights end at 0x7F << 2 | 3).
constexpr uint32_t kBeyondAscii = 0x200;

constexpr int utf8Length(char32_t c) { return c < 0x80 ? 1 : (c < 0x800 ? 2 : (c < 0x10000 ? 3 : 4)); }

// The letter Unicode folds a character's case to, a comma-below letter as
// its cedilla twin.
char32_t caseFolded(char32_t c) {
    if (c < 0x80) return asciiLower(c);
    if (c > 0x10FFFF) return c;
    char32_t f = QChar::toCaseFolded(c);
    // The comma-below letters are their cedilla twins.
    if (f == 0x0219) f = 0x015F;
    if (f == 0x021B) f = 0x0163;
    return f;
}

// The character as equality takes it: its case folded only where the
// folded letter is as long in UTF-8 as the character itself (every
// Romanian letter and every ASCII one is), so texts equal in the comparison
// are equal in length. SQLite's planner relies on that: the Bloom filter of
// a join hashes a text's length, and would keep texts of other lengths
// apart whatever the collation says. The few letters whose other case is
// longer or shorter (the Kelvin sign and k, ſ and s, the Ohm sign and ω)
// stay themselves: each sorts next to its other case but equals only itself.
char32_t foldedChar(char32_t c) {
    const char32_t f = caseFolded(c);
    return utf8Length(f) == utf8Length(c) ? f : c;
}

Weight computeWeight(char32_t c) {
    if (c < 0x80) return {asciiLower(c) << 2, 0};
    const char32_t f = foldedChar(c);
    if (const char32_t sortsAs = caseFolded(c); sortsAs != f) {
        // With its other case, after it: its own code as its accent.
        return {computeWeight(sortsAs).primary, static_cast<uint32_t>(c)};
    }
    switch (f) {
    case 0x0103: return {letter('a') | 1, 0};  // ă
    case 0x00E2: return {letter('a') | 2, 0};  // â
    case 0x00EE: return {letter('i') | 1, 0};  // î
    case 0x015F: return {letter('s') | 1, 0};  // ş (ș)
    case 0x0163: return {letter('t') | 1, 0};  // ţ (ț)
    default: break;
    }
    // An accented Latin letter: its base letter, the accent after.
    char32_t base = f;
    for (int depth = 0; depth < 4 && base >= 0x80; ++depth) {
        if (QChar::decompositionTag(base) != QChar::Canonical) break;
        const QString parts = QChar::decomposition(base);
        if (parts.isEmpty()) break;
        base = parts.at(0).isHighSurrogate() && parts.size() > 1 ? QChar::surrogateToUcs4(parts.at(0), parts.at(1))
                                                                  : parts.at(0).unicode();
    }
    if (base < 0x80 && QChar::isLetter(base)) return {letter(static_cast<char>(asciiLower(base))), static_cast<uint32_t>(f)};
    return {kBeyondAscii + static_cast<uint32_t>(f), 0};
}

using Utf8Reader = Utf8Letters;

// The Latin letters a laboratory's names hold, worked out once.
constexpr char32_t kTabled = 0x250;

Weight weight(char32_t c) {
    static const std::array<Weight, kTabled> table = [] {
        std::array<Weight, kTabled> t{};
        for (char32_t i = 0; i < kTabled; ++i) t[i] = computeWeight(i);
        return t;
    }();
    if (c >= kInvalidBytes) return {kBeyondAscii + c, 0};
    return c < kTabled ? table[c] : computeWeight(c);
}

class Utf16Reader {
public:
    explicit Utf16Reader(QStringView s) : p_(s.utf16()), end_(s.utf16() + s.size()) {}
    bool done() const { return p_ == end_; }
    char32_t next() {
        const char16_t u = *p_++;
        if (QChar::isHighSurrogate(u) && p_ != end_ && QChar::isLowSurrogate(*p_)) return QChar::surrogateToUcs4(u, *p_++);
        return u;
    }

private:
    const char16_t* p_;
    const char16_t* end_;
};

template <typename Reader>
int compareTexts(Reader a, Reader b) {
    int accent = 0;  // the first accent that differs, once the letters are alike
    while (!a.done() && !b.done()) {
        const char32_t ca = a.next();
        const char32_t cb = b.next();
        if (ca == cb) continue;
        if ((ca | cb) < 0x80) {
            // Two ASCII characters: SQLite's NOCASE, byte for byte.
            const uint32_t la = asciiLower(ca), lb = asciiLower(cb);
            if (la != lb) return la < lb ? -1 : 1;
            continue;
        }
        const Weight wa = weight(ca), wb = weight(cb);
        if (wa.primary != wb.primary) return wa.primary < wb.primary ? -1 : 1;
        if (accent == 0 && wa.secondary != wb.secondary) accent = wa.secondary < wb.secondary ? -1 : 1;
    }
    if (!a.done()) return 1;
    if (!b.done()) return -1;
    return accent;
}

}  // namespace

int compare(std::string_view a, std::string_view b) {
    // The same bytes are the same text (the engine's "=" asks this of every
    // row it reads); a common beginning of ASCII letters weighs nothing.
    if (a == b) return 0;
    size_t same = 0;
    const size_t shorter = std::min(a.size(), b.size());
    while (same < shorter && a[same] == b[same] && static_cast<unsigned char>(a[same]) < 0x80) ++same;
    return compareTexts(Utf8Reader(a.substr(same)), Utf8Reader(b.substr(same)));
}

int compare(QStringView a, QStringView b) { return compareTexts(Utf16Reader(a), Utf16Reader(b)); }

char32_t folded(char32_t c) {
    // The first 2 048 code points (every Latin, Greek and Cyrillic letter)
    // from a table made once: digests of a million texts fold every
    // character of them.
    static const std::array<char32_t, 0x800> tabel = [] {
        std::array<char32_t, 0x800> t{};
        for (char32_t i = 0; i < t.size(); ++i) t[i] = foldedChar(i);
        return t;
    }();
    return c < tabel.size() ? tabel[c] : foldedChar(c);
}

bool isText(std::string_view utf8) {
    Utf8Reader r(utf8);
    while (!r.done())
        if (r.next() >= kInvalidBytes) return false;
    return true;
}

QString folded(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        const char32_t f = foldedChar(c);
        if (QChar::requiresSurrogates(f)) {
            out += QChar(QChar::highSurrogate(f));
            out += QChar(QChar::lowSurrogate(f));
        } else {
            out += QChar(static_cast<char16_t>(f));
        }
    }
    return out;
}

int compareChars(char32_t a, char32_t b) {
    if (a == b) return 0;
    const Weight wa = weight(a), wb = weight(b);
    if (wa.primary != wb.primary) return wa.primary < wb.primary ? -1 : 1;
    if (wa.secondary != wb.secondary) return wa.secondary < wb.secondary ? -1 : 1;
    return 0;
}

}  // namespace TextOrder
