/*
 * Tests string helpers from qvStrUtils, ChooseVariant from qvArithm, path and text helpers from
 * qvSysUtils, and the name index of TStringList. Positions returned by WordStart, PosWild and
 * CutAtStar count from 1, and 0 means nothing was found. The last test changes one long list in
 * every supported way and checks IndexOfName after each change.
 */
#include <gtest/gtest.h>

#include "qvArithm.h"
#include "qvStrUtils.h"
#include "qvSysUtils.h"

using namespace qvStrUtils;

TEST(StrUtils, PartsOfALine) {
  // When the character is absent, CopyUntilChar gives the whole text and StrAfter gives nothing.
  EXPECT_EQ(CopyUntilChar("abc", 'x'), "abc");
  EXPECT_EQ(StrBefore("a=b=c", '='), "a");
  EXPECT_EQ(StrAfter("abc", 'x'), "");
  EXPECT_EQ(StrAfter("a=b=c", '='), "b=c");
  struct Case { const char* line; const char* name; const char* value; };
  // The split happens at the first =. A line without = is all name.
  for (const Case& c : {Case{"Key=", "Key", ""}, Case{"=v", "", "v"}, Case{"plain", "plain", ""},
                        Case{"a=b=c", "a", "b=c"}}) {
    EXPECT_EQ(NamePart(c.line), c.name) << c.line;
    EXPECT_EQ(ValuePart(c.line), c.value) << c.line;
  }
  EXPECT_EQ(RemoveChar("xxx", 'x'), "");
  EXPECT_EQ(RemoveChar("a-b-c", '-'), "abc");
  // An embedded NUL byte survives RemoveChar, so the length stays 3.
  EXPECT_EQ(std::string("a\0b", 3).size(), RemoveChar(std::string("a\0b", 3), 'x').size());
}

TEST(StrUtils, Padding) {
  EXPECT_EQ(PadLeft('0', "12", 5), "00012");
  // Padding never cuts a text that is already longer.
  EXPECT_EQ(PadLeft('0', "12", 1), "12");
  EXPECT_EQ(PadRight(' ', "ab", 4), "ab  ");
  EXPECT_EQ(PadRight(' ', "abcdef", 4), "abcdef");
  // The UTF-8 text comes back unchanged.
  EXPECT_EQ(StrToOem("Ăîș"), "Ăîș");
}

TEST(StrUtils, Words) {
  TCharSet comma = CharSet(",");
  // Empty words between neighbouring commas are not counted: ",a,,b,c," holds a, b and c.
  EXPECT_EQ(CountWords(",a,,b,c,", comma), 3);
  // Word 2 is b, which starts at position 5 counting from 1 (, a , , b). Word 0 and word 4 do not
  // exist and give 0.
  EXPECT_EQ(WordStart(2, ",a,,b,c,", comma), 5);
  EXPECT_EQ(WordStart(4, ",a,,b,c,", comma), 0);
  EXPECT_EQ(WordStart(0, ",a,,b,c,", comma), 0);
  EXPECT_EQ(GetWord(4, ",a,,b,c,", comma), "");
  EXPECT_EQ(GetWord(3, ",a,,b,c,", comma), "c");
  EXPECT_EQ(CountWords("", comma), 0);

  TStringList list;
  list.Add("old");
  // SplitWords clears the list first, so old is gone.
  SplitWords(",a,,b,c,", list, comma);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0], "a");
  EXPECT_EQ(list[1], "b");
  EXPECT_EQ(list[2], "c");
  // A blank after a comma stays part of the next word.
  SplitWords("DEU, FRA", list, comma);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1], " FRA");
  SplitWords("", list, comma);
  EXPECT_EQ(list.Count(), 0);
}

TEST(StrUtils, SetNameValue) {
  TStringList list;
  list.Add("a=0");
  list.Add("key=1");
  list.Add("z");
  // The name matches without regard to case. The whole line is replaced, so the new spelling KEY
  // is kept in the same slot.
  SetNameValue(list, "KEY", "2");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[1], "KEY=2");
  // A missing name is appended, and only the first = splits it, so the value stays x=y.
  SetNameValue(list, "new", "x=y");
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list[3], "new=x=y");
  EXPECT_EQ(list.Values("NEW"), "x=y");
}

TEST(StrUtils, NumberBases) {
  struct Case { int32_t value; int digits; int base; const char* text; };
  // Numbers longer than the digit count are not cut. A negative value or base 1 gives an empty
  // text. Digits go on from A in character order, so 31 in base 32 is V and 36 in base 37 is the
  // character after Z.
  for (const Case& c : {Case{255, 4, 16, "00FF"}, Case{0, 3, 32, "000"}, Case{1234567, 2, 10, "1234567"},
                        Case{-5, 4, 10, ""}, Case{31, 1, 32, "V"}, Case{5, 8, 2, "00000101"},
                        Case{36, 1, 37, "["}, Case{7, 3, 1, ""}}) {
    EXPECT_EQ(IntToBase(c.value, c.digits, c.base), c.text) << c.value << " base " << c.base;
  }
  EXPECT_EQ(HexStr(255, 4), "00FF");
  // -1 is printed as an unsigned 32-bit value.
  EXPECT_EQ(HexStr(-1, 1), "FFFFFFFF");
  // At least one digit is always written.
  EXPECT_EQ(HexStr(0, 0), "0");
  EXPECT_EQ(HexStr(0x1a2b, 2), "1A2B");
}

TEST(StrUtils, PosWild) {
  struct Case { const char* pattern; const char* text; int pos; };
  // ? matches any one character. A pattern longer than the text, or an empty one, gives 0. c?
  // fails in abc because nothing follows c.
  for (const Case& c : {Case{"b?d", "abcde", 2}, Case{"xyz", "xy", 0}, Case{"cd", "abcd", 3},
                        Case{"", "abc", 0}, Case{"?", "", 0}, Case{"??", "ab", 1}, Case{"c?", "abc", 0},
                        Case{"x", "abc", 0}}) {
    EXPECT_EQ(PosWild(c.pattern, c.text), c.pos) << c.pattern << " in " << c.text;
  }
  std::string t = "ab*cd*";
  // The text is cut at the first star, at position 3 counting from 1.
  EXPECT_EQ(CutAtStar(t), 3);
  EXPECT_EQ(t, "ab");
  t = "abc";
  // Without a star the text is left as it is and the result is 0.
  EXPECT_EQ(CutAtStar(t), 0);
  EXPECT_EQ(t, "abc");
}

TEST(StrUtils, MatchMask) {
  struct Case { const char* text; const char* mask; bool ignoreCase; bool match; };
  // The mask must cover the whole text. * matches any run, including an empty one, ? matches
  // exactly one character, and a backslash is an ordinary character. The last argument decides
  // whether case is ignored.
  const Case cases[] = {
      {"DATA\\x.txt=C:\\src\\x.txt", "Data\\*", true, true},
      {"DATA\\x.txt=C:\\src\\x.txt", "Data\\*", false, false},
      {"Presetup\\a.lng=x", "PRESETUP\\*", true, true},
      {"abc", "a*c", false, true},
      {"abc", "a?c", false, true},
      {"abc", "*", false, true},
      {"abc", "**", false, true},
      {"abc", "abc", false, true},
      {"abc", "a*b", false, false},
      {"abc", "ab", false, false},
      {"abc", "abcd", false, false},
      {"abc", "?", false, false},
      {"", "*", false, true},
      {"", "", false, true},
      {"", "?", false, false},
      {"", "a", false, false},
      {"abc", "", false, false},
      {"abc", "ab*bc", false, false},
      {"xaby", "*a*y", false, true},
      {"xaby", "x*b?", false, true},
      {"ab", "abc*", false, false},
      {"ab", "ab*", false, true},
      {"ab", "ab**", false, true},
      {"a*c", "a*c", false, true},
      {"readme.txt", "*.TXT", true, true},
      {"readme.txt", "*.TXT", false, false},
      {"a.b.c", "*.c", false, true},
      {"aXbXc", "*X*X*", false, true},
      {"ENU.lng", "*.lng", true, true},
      {"ENU.lngx", "*.lng", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchMask(c.text, c.mask, c.ignoreCase), c.match) << "'" << c.text << "' ~ '" << c.mask << "'";
}

TEST(StrUtils, ChooseVariant) {
  using qvArithm::Variant;
  // true picks the second argument and false the third.
  EXPECT_EQ(std::get<std::string>(qvArithm::ChooseVariant(true, Variant(std::string("A")), Variant())),
            "A");
  EXPECT_EQ(std::get<int64_t>(qvArithm::ChooseVariant(false, Variant(std::string("A")), Variant(int64_t{7}))),
            7);
}

TEST(SysUtils, PathParts) {
  using namespace qvSysUtils;
  EXPECT_EQ(ChangeFileExt("dir/myproject", ".vsk"), "dir/myproject.vsk");
  // Only the extension after the last dot of the name part is replaced. A dot in a folder name, as
  // in a.b/c, is not an extension.
  EXPECT_EQ(ChangeFileExt("setup.ini", ".vsk"), "setup.vsk");
  EXPECT_EQ(ChangeFileExt("a.b/c", ".1"), "a.b/c.1");
  // ExtractFilePath keeps the trailing slash and ExtractFileDir drops it.
  EXPECT_EQ(ExtractFilePath("/a/b/c.txt"), "/a/b/");
  EXPECT_EQ(ExtractFileDir("/a/b/c.txt"), "/a/b");
  EXPECT_EQ(ExtractFileName("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(ExtractFileExt("/a.d/b"), "");
  EXPECT_EQ(ExtractFileExt("x.tar.gz"), ".gz");
  // ., .. and doubled slashes are resolved, a trailing slash is kept, and .. at the root stays at
  // /.
  EXPECT_EQ(ExpandFileName("/a/./b//../c/"), "/a/c/");
  EXPECT_EQ(ExpandFileName("/.."), "/");
  EXPECT_EQ(ExpandFileName("rel"), GetCurrentDir() + "/rel");
  EXPECT_TRUE(SameText("Vask.INI", "vask.ini"));
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  // Trim strips \x1a as well as blanks, tabs, CR and LF at both ends.
  EXPECT_EQ(Trim(std::string("\x1a \tx y\r\n", 8)), "x y");
}

// A long list finds names through its index; every way of changing a line
// must keep the answers those of a search line by line.
TEST(StringList, NameLookupsStayRightAsALongListChanges) {
  TStringList list;
  for (int i = 0; i < 200; ++i) list.Add("Key" + std::to_string(i) + "=" + std::to_string(i));
  // A later line with a name already present is never the answer while the first line stands.
  list.Add("key5=second");  // a later line of the same name is never the answer
  list.Add("no equals sign");
  auto find = [&](const std::string& name) { return list.IndexOfName(name); };
  EXPECT_EQ(find("KEY5"), 5);
  EXPECT_EQ(find("key199"), 199);
  // A line without = has no name for IndexOfName.
  EXPECT_EQ(find("no equals sign"), -1);
  EXPECT_EQ(find("Key200"), -1);

  list.Add("Key200=new");  // appended after the index was made
  EXPECT_EQ(find("key200"), 202);
  list.Set(5, "KEY5=changed value");  // same name: still line 5
  EXPECT_EQ(find("key5"), 5);
  list.Set(5, "Other=x");  // a new name: key5 is now the later line
  EXPECT_EQ(find("key5"), 200);
  EXPECT_EQ(find("other"), 5);
  list.Delete(0);
  EXPECT_EQ(find("other"), 4);
  EXPECT_EQ(find("Key0"), -1);
  list.Insert(0, "Key0=back");
  EXPECT_EQ(find("key1"), 1);
  list[1] = "Renamed=1";  // writable access
  // Writing through operator[] updates the index too.
  EXPECT_EQ(find("key1"), -1);
  EXPECT_EQ(find("renamed"), 1);
  qvStrUtils::SetNameValue(list, "RENAMED", "2");
  EXPECT_EQ(list[1], "RENAMED=2");
  EXPECT_EQ(find("renamed"), 1);
  list.Sort();
  // After Sort the index still points at the line's new place.
  EXPECT_EQ(list[find("renamed")], "RENAMED=2");
  list.Clear();
  EXPECT_EQ(find("renamed"), -1);
}
