/*
 * Byte-string helpers: padding, cutting at a character, word splitting over a 256-bit delimiter
 * set, number formatting and wildcard matching. The word functions share one scan: a word starts
 * at a non-delimiter at the start or after a delimiter. SplitWords builds on CountWords and
 * GetWord, and GetWord on WordStart. MatchMask splits the mask at stars with CutAtStar and finds
 * middle segments with PosWild.
 */
#include "qvStrUtils.h"

#include "qvSysUtils.h"

namespace qvStrUtils {

namespace {
// The cast to unsigned char makes bytes above 127 index 128 to 255 rather than go negative.
bool IsDelim(char c, const TCharSet& delims) { return delims.test(static_cast<unsigned char>(c)); }
}  // namespace

TCharSet CharSet(const std::string& chars) {
  TCharSet set;
  for (char c : chars) set.set(static_cast<unsigned char>(c));
  return set;
}

std::string StrToOem(const std::string& s) { return s; }

std::string RemoveChar(const std::string& s, char c) {
  std::string r;
  r.reserve(s.size());
  for (char x : s)
    if (x != c) r += x;
  return r;
}

std::string PadLeft(char fill, const std::string& s, int len) {
  // A len no larger than the size, negative included, returns s unchanged.
  if (len <= static_cast<int>(s.size())) return s;
  return std::string(static_cast<size_t>(len) - s.size(), fill) + s;
}

std::string PadRight(char fill, const std::string& s, int len) {
  if (len <= static_cast<int>(s.size())) return s;
  return s + std::string(static_cast<size_t>(len) - s.size(), fill);
}

std::string CopyUntilChar(const std::string& s, char c) {
  size_t p = s.find(c);
  return p == std::string::npos ? s : s.substr(0, p);
}

std::string StrBefore(const std::string& s, char c) { return CopyUntilChar(s, c); }

std::string StrAfter(const std::string& s, char c) {
  size_t p = s.find(c);
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

std::string NamePart(const std::string& line) { return StrBefore(line, '='); }
std::string ValuePart(const std::string& line) { return StrAfter(line, '='); }

int CountWords(const std::string& s, const TCharSet& delims) {
  int count = 0;
  bool inWord = false;
  for (char c : s) {
    if (IsDelim(c, delims)) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      ++count;
    }
  }
  return count;
}

// Gives the 1-based position of word n's first byte. With delimiter " " and text " ab  cd", word 2
// starts at index 5, so 6 is returned. An n below 1 or past the last word gives 0.
int WordStart(int n, const std::string& s, const TCharSet& delims) {
  if (n < 1) return 0;
  int count = 0;
  bool inWord = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (IsDelim(s[i], delims)) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      if (++count == n) return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

std::string GetWord(int n, const std::string& s, const TCharSet& delims) {
  int start = WordStart(n, s, delims);
  if (start == 0) return std::string();
  size_t b = static_cast<size_t>(start) - 1, e = b;
  while (e < s.size() && !IsDelim(s[e], delims)) ++e;
  return s.substr(b, e - b);
}

void SplitWords(const std::string& s, TStringList& list, const TCharSet& delims) {
  list.Clear();
  int n = CountWords(s, delims);
  for (int i = 1; i <= n; ++i) list.Add(GetWord(i, s, delims));
}

void SetNameValue(TStringList& list, const std::string& name, const std::string& value) {
  std::string line = name + "=" + value;
  int i = list.IndexOfName(name);
  if (i >= 0)
    list.Set(i, line);
  else
    list.Add(line);
}

std::string HexStr(int32_t value, int digits) {
  static const char hex[] = "0123456789ABCDEF";
  uint32_t v = static_cast<uint32_t>(value);
  std::string r;
  // The do/while turns 0 into "0". Negatives print as unsigned: -1 gives "FFFFFFFF".
  do {
    r.insert(r.begin(), hex[v & 15]);
    v >>= 4;
  } while (v != 0);
  return PadLeft('0', r, digits);
}

std::string IntToBase(int32_t value, int digits, int base) {
  if (base < 2) return std::string();
  std::string r;
  if (value == 0) {
    r = "0";
  } else if (value > 0) {
    while (value > 0) {
      int d = value % base;
      // Digits above 9 start at 'A', since 10 + 55 is 'A'; 255 in base 16 gives "FF".
      r.insert(r.begin(), static_cast<char>(d <= 9 ? '0' + d : d + 55));
      value /= base;
    }
  } else {
    return std::string();
  }
  return PadLeft('0', r, digits);
}

int PosWild(const std::string& pattern, const std::string& text) {
  if (pattern.empty()) return 0;
  // Without "?", a plain search suffices.
  if (pattern.find('?') == std::string::npos) {
    size_t p = text.find(pattern);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
  }
  if (pattern.size() > text.size()) return 0;
  // Each start is tried in turn: PosWild("b?d", "abcd") fits at index 1 and returns 2.
  for (size_t start = 0; start + pattern.size() <= text.size(); ++start) {
    bool fits = true;
    for (size_t k = 0; k < pattern.size() && fits; ++k)
      fits = pattern[k] == '?' || pattern[k] == text[start + k];
    if (fits) return static_cast<int>(start) + 1;
  }
  return 0;
}

int CutAtStar(std::string& text) {
  size_t p = text.find('*');
  if (p == std::string::npos) return 0;
  text.resize(p);
  return static_cast<int>(p) + 1;
}

bool MatchMask(const std::string& textIn, const std::string& maskIn, bool ignoreCase) {
  std::string text = ignoreCase ? qvSysUtils::UpperCase(textIn) : textIn;
  std::string mask = ignoreCase ? qvSysUtils::UpperCase(maskIn) : maskIn;
  if (mask == text) return true;
  // Runs of stars collapse to one, so every star is followed by a non-empty segment or ends the
  // mask.
  for (size_t p; (p = mask.find("**")) != std::string::npos;) mask.erase(p, 1);
  if (mask == "*") return true;
  if (text.empty() || mask.empty()) return false;

  const size_t tlen = text.size(), mlen = mask.size();
  size_t i = 0, j = 0;
  while (i < tlen && j < mlen) {
    if (text[i] == mask[j] || mask[j] == '?') {
      ++i;
      ++j;
    } else if (mask[j] == '*') {
      std::string seg = mask.substr(j + 1);
      // CutAtStar returns 0 only when no star follows, which makes this the last segment.
      if (CutAtStar(seg) == 0) {
        // The last segment is tied to the end of the text.
        if (seg.empty()) return true;
        if (seg.size() > tlen - i) return false;
        size_t base = tlen - seg.size();
        for (size_t k = 0; k < seg.size(); ++k)
          if (seg[k] != '?' && seg[k] != text[base + k]) return false;
        return true;
      }
      // A middle segment is taken at its first fit, with no backtracking. For "ABXCD" and "A*X*D",
      // "X" fits at position 2 of "BXCD", so i becomes 3 and j moves to the second star. The last
      // segment "D" is then checked against the end.
      int q = PosWild(seg, text.substr(i));
      if (q == 0) return false;
      i += static_cast<size_t>(q) - 1 + seg.size();
      j += 1 + seg.size();
    } else {
      return false;
    }
  }
  if (i < tlen) return false;
  if (j >= mlen) return true;
  // Text used up: only a lone star may remain of the mask.
  return mask.substr(j) == "*";
}

}  // namespace qvStrUtils
