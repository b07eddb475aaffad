// Text routines of the build utility. Texts are byte strings; positions count
// from 1 and 0 means "none".
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "qvClasses.h"

namespace qvStrUtils {

// A set of byte values: the delimiters of the word functions.
using TCharSet = std::bitset<256>;
TCharSet CharSet(const std::string& chars);

// The console takes UTF-8 on Linux: the text comes back unchanged.
std::string StrToOem(const std::string& s);

std::string RemoveChar(const std::string& s, char c);
// Fill characters before (PadLeft) or after (PadRight) the text up to len;
// a text of len or more comes back unchanged, never cut.
std::string PadLeft(char fill, const std::string& s, int len);
std::string PadRight(char fill, const std::string& s, int len);

// The part before the first c (the whole text when c does not occur).
std::string CopyUntilChar(const std::string& s, char c);
std::string StrBefore(const std::string& s, char c);
// The part after the first c (empty when c does not occur).
std::string StrAfter(const std::string& s, char c);
// Name and value of a line name=value, split at the first "=".
std::string NamePart(const std::string& line);
std::string ValuePart(const std::string& line);

// Words: longest runs of bytes outside the delimiter set.
int CountWords(const std::string& s, const TCharSet& delims);
int WordStart(int n, const std::string& s, const TCharSet& delims);
std::string GetWord(int n, const std::string& s, const TCharSet& delims);
// Clears list, then adds every word of s in order.
void SplitWords(const std::string& s, TStringList& list, const TCharSet& delims);
// Replaces the line found by name (ignoring case) in its place with
// name=value, or adds it at the end.
void SetNameValue(TStringList& list, const std::string& name, const std::string& value);

// Upper-case hexadecimal of the value taken as unsigned 32-bit, filled with
// "0" on the left to at least digits.
std::string HexStr(int32_t value, int digits);
// The value in the base (digits 0-9 then A, B, ...), filled with "0" to
// digits; a negative value, or a base below 2, gives an empty text.
std::string IntToBase(int32_t value, int digits, int base);

// Position of the first place in text that matches pattern, "?" matching any
// one character; 0 when none (and for an empty pattern).
int PosWild(const std::string& pattern, const std::string& text);
// Position of the first "*" in text, which is then cut before it; 0 when none.
int CutAtStar(std::string& text);
// Whether the whole text matches the mask: "*" any run of characters, "?" any
// one character; ignoreCase upper-cases both (ASCII letters) first.
bool MatchMask(const std::string& text, const std::string& mask, bool ignoreCase);

}  // namespace qvStrUtils
