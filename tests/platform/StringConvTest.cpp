#include "platform/StringConv.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(StringConv, IsValidUtf8IsStrict) {
  struct Case {
    const char* bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"\xC3\xA4", true},                 // ä
      {"\xE2\x82\xAC", true},             // €
      {"\xF0\x9F\x98\x80", true},         // U+1F600
      {"\xF4\x8F\xBF\xBF", true},         // U+10FFFF
      {"\xC0\x80", false},                // overlong NUL
      {"\xC1\xBF", false},                // overlong
      {"\xE0\x80\x80", false},            // overlong 3-byte
      {"\xF0\x80\x80\x80", false},        // overlong 4-byte
      {"\xED\xA0\x80", false},            // surrogate D800
      {"\xED\xBF\xBF", false},            // surrogate DFFF
      {"\xF4\x90\x80\x80", false},        // U+110000
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      {"\x80", false},                    // stray continuation
      {"\xC3", false},                    // truncated at the end
      {"\xE2\x82", false},
      {"a\xC3(", false},                  // bad continuation
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(StringConv, AnsiToUtf8KeepsUtf8AndDecodesTheWholeRestAsWindows1252) {
  EXPECT_EQ(AnsiToUtf8("Gr\xC3\xBC\xC3\x9F" "e"), "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(AnsiToUtf8("Gr\xFC\xDF" "e"), "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(AnsiToUtf8("\x80 \x9F"), "\xE2\x82\xAC \xC5\xB8");  // € Ÿ
  // One invalid byte makes the whole string Windows-1252, valid-looking pairs included.
  EXPECT_EQ(AnsiToUtf8("\xC3\xA4\xE4"), "\xC3\x83\xC2\xA4\xC3\xA4");
  // The five bytes Windows-1252 leaves undefined become the C1 controls of the same number.
  EXPECT_EQ(AnsiToUtf8("\x81\x8D\x8F\x90\x9D"), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
  EXPECT_EQ(Utf8ToAnsi("\xC3\xA4"), "\xC3\xA4");
}

TEST(StringConv, Windows1252RoundTripsEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = Windows1252ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  std::string back;
  ASSERT_TRUE(Utf8ToWindows1252(utf8, back));
  EXPECT_EQ(back, all);
}

TEST(StringConv, Utf8ToWindows1252ReportsWhatItCannotMap) {
  std::string out;
  EXPECT_TRUE(Utf8ToWindows1252("\xE2\x82\xAC\xC3\xA4", out));
  EXPECT_EQ(out, "\x80\xE4");
  EXPECT_FALSE(Utf8ToWindows1252("a\xCE\xA9z", out));  // Ω
  EXPECT_EQ(out, "a?z");
  EXPECT_FALSE(Utf8ToWindows1252("a\xFFz", out));  // not UTF-8
  EXPECT_EQ(out, "a?z");
}

TEST(StringConv, Utf16RoundTripAndRepairs) {
  const std::string text = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80";
  const std::u16string wide = Utf8ToUtf16(text);
  EXPECT_EQ(wide, (std::u16string{u'a', 0x00E4, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToUtf8(wide), text);
  EXPECT_EQ(Utf8ToUtf16("\xE4"), u"\u00E4");  // invalid UTF-8 is taken as ANSI
  const std::u16string lone{u'x', 0xD800, u'y', 0xDC00};
  EXPECT_EQ(Utf16ToUtf8(lone), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D}), "\xEF\xBF\xBD");  // high surrogate at the end
}

TEST(StringConv, AsciiCaseLeavesOtherBytesAlone) {
  EXPECT_EQ(UpperCase("abc xyz \xC3\xA4 i"), "ABC XYZ \xC3\xA4 I");
  EXPECT_EQ(LowerCase("ABC \xC3\x84 I"), "abc \xC3\x84 i");
  EXPECT_TRUE(SameText("Software\\Vantora", "SOFTWARE\\vantora"));
  EXPECT_FALSE(SameText("\xC3\xA4", "\xC3\x84"));
  EXPECT_FALSE(SameText("abc", "abcd"));
  EXPECT_LT(CompareText("apple", "BANANA"), 0);
  EXPECT_GT(CompareText("_", "a"), 0);  // compared upper-cased: '_' (0x5F) > 'A'
  EXPECT_LT(CompareText("abc", "ABCD"), 0);
  EXPECT_EQ(CompareText("MiXeD", "mixed"), 0);
}

TEST(StringConv, AnsiCaseFoldingTable) {
  struct Case {
    const char* lower;
    const char* upper;
  } pairs[] = {
      {"i", "I"},                                  // never Turkish
      {"\xC3\xA4\xC3\xB6\xC3\xBC", "\xC3\x84\xC3\x96\xC3\x9C"},  // äöü
      {"\xC3\xA0\xC3\xBE", "\xC3\x80\xC3\x9E"},    // à þ
      {"\xC3\xBF", "\xC5\xB8"},                    // ÿ Ÿ
      {"\xC4\x81\xC5\x82\xC5\xBE", "\xC4\x80\xC5\x81\xC5\xBD"},  // ā ł ž
      {"\xCE\xB1\xCF\x89\xCE\xAC", "\xCE\x91\xCE\xA9\xCE\x86"},  // α ω ά
      {"\xD0\xB0\xD1\x8F\xD1\x91\xD2\x91", "\xD0\x90\xD0\xAF\xD0\x81\xD2\x90"},  // а я ё ґ
  };
  for (const Case& c : pairs) {
    EXPECT_EQ(AnsiUpperCase(c.lower), c.upper) << c.lower;
    EXPECT_EQ(AnsiLowerCase(c.upper), c.lower) << c.upper;
    EXPECT_TRUE(AnsiSameText(c.lower, c.upper)) << c.lower;
  }
  struct OneWay {
    const char* in;
    const char* upper;
    const char* lower;
  } others[] = {
      {"\xC3\x9F", "\xC3\x9F", "\xC3\x9F"},        // ß has no single capital
      {"\xC2\xB5", "\xC2\xB5", "\xC2\xB5"},        // µ stays, as in Windows-1252
      {"\xC3\xB7\xC3\x97", "\xC3\xB7\xC3\x97", "\xC3\xB7\xC3\x97"},  // ÷ ×
      {"\xC4\xB1", "I", "\xC4\xB1"},               // dotless ı
      {"\xC4\xB0", "\xC4\xB0", "i"},               // dotted İ
      {"\xCF\x82", "\xCE\xA3", "\xCF\x82"},        // final ς
      {"\xE4\xB8\xAD", "\xE4\xB8\xAD", "\xE4\xB8\xAD"},  // 中 unchanged
  };
  for (const OneWay& c : others) {
    EXPECT_EQ(AnsiUpperCase(c.in), c.upper) << c.in;
    EXPECT_EQ(AnsiLowerCase(c.in), c.lower) << c.in;
  }
}

TEST(StringConv, AnsiCaseDoesNotDependOnTheLocale) {
  // Try a Turkish locale where the machine has one; the answers must not change.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous ? previous : "C";
  std::setlocale(LC_ALL, "tr_TR.UTF-8");
  EXPECT_EQ(AnsiUpperCase("i"), "I");
  EXPECT_EQ(AnsiLowerCase("I"), "i");
  EXPECT_TRUE(AnsiSameText("FILE", "file"));
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(StringConv, AnsiCompareTextFoldsAndOrdersByCodePoint) {
  EXPECT_EQ(AnsiCompareText("\xC3\x84rger", "\xC3\xA4RGER"), 0);
  EXPECT_LT(AnsiCompareText("\xC3\x84" "b", "\xC3\xA4" "c"), 0);
  EXPECT_LT(AnsiCompareText("z", "\xC3\xA4"), 0);  // code point order, not dictionary order
  EXPECT_LT(AnsiCompareText("ab", "AB\xC3\xA4"), 0);
  EXPECT_TRUE(AnsiSameText("\xCF\x83\xCF\x82", "\xCE\xA3\xCE\xA3"));  // σς / ΣΣ
  EXPECT_TRUE(AnsiSameText("\xC4\xB1", "i"));                         // ı / i fold to I
  EXPECT_TRUE(AnsiSameText("\xC4", "\xC3\xA4"));  // Windows-1252 Ä against UTF-8 ä
  EXPECT_FALSE(AnsiSameText("stra\xC3\x9F" "e", "STRASSE"));
  // Invalid UTF-8 comes out as valid UTF-8.
  EXPECT_EQ(AnsiUpperCase("\xE4"), "\xC3\x84");
}

}  // namespace
