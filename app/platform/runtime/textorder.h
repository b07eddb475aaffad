#pragma once
// The program's one order of texts, without regard to case: the collation
// its statements ask for by name (TARVEX, never declared in the file), its
// LIKE ranges and every list or grid the program sorts go through here.
//
// - Text of ASCII characters alone compares exactly as SQLite's own NOCASE:
//   A to Z folded to a to z, then byte by byte, a shorter text before a
//   longer one it begins. Text with other letters does not, so an index
//   ordered by this comparison would be out of order for any other SQLite
//   tool (and theirs for the program): the file keeps none, and the lookups
//   that need one go through a key any tool computes alike (dao::textKey).
// - UTF-8 that is not well formed (bytes a tool stored) is read a byte at a
//   time where it fails, each such byte equal only to itself, as the key
//   reads it.
// - The Romanian letters stand in the alphabet: a ă â b ... i î j ... s ș t
//   ț u ... z. A comma-below letter is its cedilla twin (Ș = Ş, ț = ţ), and
//   a capital its small letter, so names the program always took for equal
//   stay equal.
// - Texts equal in the comparison are equal in length in UTF-8, byte for
//   byte: a letter equals its other case only where both are as long (every
//   letter of a laboratory's names is). The Kelvin sign, ſ and the few other
//   letters whose other case is longer or shorter sort next to it and equal
//   only themselves. SQLite's planner takes equal texts to be equally long
//   (a join's Bloom filter hashes a text's length), so a statement's answer
//   never depends on the plan SQLite chooses for it.
// - Other accented Latin letters sort with their base letter (é with e) and
//   after it where the texts are otherwise alike; anything else (symbols,
//   other scripts) after the ASCII characters, by its folded code point.
//
// Two texts compare equal exactly when they are equal letter for letter once
// folded (folded() below), a comma-below letter read as its cedilla form.
#include <QString>
#include <QStringView>

#include <cstddef>
#include <string_view>

namespace TextOrder {

// Negative, zero or positive as a sorts before, with or after b.
int compare(std::string_view a, std::string_view b);  // UTF-8, as the engine hands texts
int compare(QStringView a, QStringView b);
// One character against another (LIKE's letters and its [a-z] ranges):
// zero exactly where the comparison takes the two letters as equal.
int compareChars(char32_t a, char32_t b);
// A character as the comparison takes it for equality: its case folded (where
// the folded letter is as long in UTF-8), a comma-below letter as its
// cedilla twin. Two texts compare equal exactly
// when they are equal character for character so folded (a key or a
// fingerprint of texts made from these agrees with the comparison).
char32_t folded(char32_t c);
// The whole text so folded: two texts compare equal exactly when their
// folded texts are equal (a key for a hash of names).
QString folded(QStringView text);

// Whether the bytes are well-formed UTF-8 throughout: a text, as opposed to
// bytes a tool stored that the comparison reads a byte at a time (and Qt as
// U+FFFD, so that no text typed or chosen in the program is ever equal).
bool isText(std::string_view utf8);

inline bool lessThan(QStringView a, QStringView b) { return compare(a, b) < 0; }

// A byte of no well-formed UTF-8 sequence, as a letter: past every code point.
inline constexpr char32_t kInvalidBytes = 0x110000;
constexpr char32_t invalidByte(unsigned char b) { return kInvalidBytes + b; }

// Reads UTF-8 a letter (a code point) at a time, as the comparison reads
// it. A byte that begins no well-formed sequence (a stray continuation byte,
// a sequence cut short, an overlong form, a surrogate, a code point past
// U+10FFFF) is read alone, as itself: invalidByte(b), equal to nothing but
// the same byte. So two texts compare equal only where their bytes are alike
// once the letters are folded, as their keys are (dao::textKey: SQLite's
// lower() and replace() work on the bytes), and never where Qt would read
// both as U+FFFD.
class Utf8Letters {
public:
    explicit Utf8Letters(std::string_view s)
        : begin_(reinterpret_cast<const unsigned char*>(s.data())), p_(begin_), end_(begin_ + s.size()) {}
    bool done() const { return p_ == end_; }
    // Bytes read so far; seek() goes back (or on) to such a place.
    size_t position() const { return static_cast<size_t>(p_ - begin_); }
    void seek(size_t position) { p_ = begin_ + position; }
    char32_t next() {
        const unsigned char b = *p_++;
        if (b < 0x80) return b;
        int more = 0;
        char32_t c = 0;
        // The range the first continuation byte must fall in (Unicode's
        // table of well-formed sequences).
        unsigned char low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) more = 1, c = b & 0x1F;
        else if (b >= 0xE0 && b <= 0xEF) more = 2, c = b & 0x0F;
        else if (b >= 0xF0 && b <= 0xF4) more = 3, c = b & 0x07;
        else return invalidByte(b);
        if (b == 0xE0) low = 0xA0;        // shorter forms are overlong
        else if (b == 0xED) high = 0x9F;  // surrogates
        else if (b == 0xF0) low = 0x90;   // overlong
        else if (b == 0xF4) high = 0x8F;  // past U+10FFFF
        const unsigned char* q = p_;
        for (int i = 0; i < more; ++i, ++q) {
            if (q == end_ || *q < (i == 0 ? low : 0x80) || *q > (i == 0 ? high : 0xBF)) return invalidByte(b);
            c = (c << 6) | (*q & 0x3F);
        }
        p_ = q;
        return c;
    }

private:
    const unsigned char* begin_;
    const unsigned char* p_;
    const unsigned char* end_;
};

}  // namespace TextOrder
