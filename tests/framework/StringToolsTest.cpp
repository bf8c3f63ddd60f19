/*
 * Checks small text and number helpers: splitting into lines and tokens, stripping control
 * characters, formatting durations and byte sizes, and rounding up. Most tests run a table of
 * inputs and expected texts. Byte sizes take their separators from the caller or from the C
 * library's numeric locale, while durations keep their point whatever the locale. As that locale
 * is shared by the whole process, the tests change it only through a guard object that puts the
 * old one back.
 */
#include "framework/StringTools.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace {

// Everything besides the CR LF pairs adds one line in total, however it is spread: "a\r\n" is one
// pair plus a rest and gives 2, and so does "a\r\nb". A lone CR or LF is such a rest too.
TEST(StringToolsTest, CountLinesCountsCrLfPairsPlusARest) {
  const struct {
    const char* text;
    std::int32_t lines;
  } cases[] = {
      {"", 0}, {"a", 1}, {"\r\n", 1}, {"a\r\n", 2}, {"a\r\nb", 2}, {"\r", 1}, {"\n", 1}, {"\r\n\r\n", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(CountLines(c.text), c.lines) << '"' << c.text << '"';
}

TEST(StringToolsTest, GetTokenAndGetLinePickTheIndexedPart) {
  const struct {
    const char* text;
    const char* separator;
    std::int32_t index;
    const char* part;
  } cases[] = {
      {"a;b;c", ";", 2, "c"},   {"a;b;c", ";", 3, ""},  {"a;b;c", ";", -1, "a"}, {"a;;c", ";", 1, ""},
      {"a--b--c", "--", 1, "b"}, {"abc", "", 0, "abc"}, {"abc", "", 1, ""},       {"", ";", 0, ""},
  };
  // A negative index gives the first part and one past the end gives "". An empty result can
  // therefore also mean an empty part, as between the semicolons of "a;;c". An empty separator
  // never splits, so the whole text is part 0.
  for (const auto& c : cases)
    EXPECT_EQ(GetToken(c.text, c.separator, c.index), c.part) << c.text << " / " << c.separator << " / " << c.index;
  EXPECT_EQ(GetLine("first\r\nsecond\r\n", 1), "second");
  EXPECT_EQ(GetLine("first\r\nsecond\r\n", 2), "");
  EXPECT_EQ(CountTokens("a;b;c", ";"), 3);
  EXPECT_EQ(CountTokens("a--b", "--"), 2);
  EXPECT_EQ(CountTokens("abc", ""), 1);
}

TEST(StringToolsTest, StripControlCharsKeepsUtf8Whole) {
  // The two bytes of the last letter lie above 0x7F and are negative where char is signed; a
  // signed comparison with the space would drop them.
  EXPECT_EQ(StripControlChars("a\tb\x01\r\nc\xC3\xA4"), "abc\xC3\xA4");
}

TEST(StringToolsTest, FormatDurationMs) {
  const struct {
    std::int64_t ms;
    const char* text;
  } cases[] = {
      {61500, "1:01.50 min"}, {120000, "2:00 min"}, {1500, "1.5 s"}, {0, "0.0 s"}, {3599990, "59:59.99 min"},
  };
  // From one minute on the seconds show hundredths only when there are any: 61500 gives 1:01.50,
  // but 120000 gives 2:00. Below a minute one decimal always stays, even for 0.
  for (const auto& c : cases) EXPECT_EQ(FormatDurationMs(c.ms), c.text) << c.ms;
}

TEST(StringToolsTest, FormatMinSec) {
  // The half second is cut off and not rounded up to 1:02.
  EXPECT_EQ(FormatMinSec(61500), "1:01");
  EXPECT_EQ(FormatMinSec(0), "0:00");
  EXPECT_EQ(FormatMinSec(600000), "10:00");
}

// Sets the C library's numeric locale for the life of the object; empty when
// the system does not have the locale.
class TNumericLocale {
public:
  // Asking with a null name only reads the current locale. The answer is copied into a string at
  // once, because the next setlocale call may overwrite the memory it points to.
  explicit TNumericLocale(const char* name) : FSaved(std::setlocale(LC_NUMERIC, nullptr)) {
    // When the name is unknown the locale stays as it was, so the destructor then merely sets the
    // same one again.
    FActive = std::setlocale(LC_NUMERIC, name) != nullptr;
  }
  ~TNumericLocale() { std::setlocale(LC_NUMERIC, FSaved.c_str()); }
  explicit operator bool() const { return FActive; }

private:
  std::string FSaved;
  bool FActive = false;
};

// The first of the usual locales that write "," as the decimal point, when the system has one.
std::unique_ptr<TNumericLocale> CommaLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
    // A guard whose locale is missing ends with its turn of the loop. The one returned has to be
    // kept by the caller for as long as the comma is needed.
    auto locale = std::make_unique<TNumericLocale>(name);
    if (*locale) return locale;
  }
  return nullptr;
}

TEST(StringToolsTest, FormatByteSizeWithTheGivenSeparators) {
  const std::int64_t TiB = std::int64_t(1) << 40;
  // U+202F takes several bytes in UTF-8, so a separator has to be a string and not a single char.
  const TNumberSeparators english{",", "."}, german{".", ","}, french{"\u202F", ","}, none{"", "."};
  const struct {
    std::int64_t size;
    const TNumberSeparators& separators;
    const char* text;
  } cases[] = {
      {0, english, "0.00 Bytes"},
      {1023, english, "1,023.00 Bytes"},
      {1024, english, "1.00 KB"},
      {1536, english, "1.50 KB"},
      {5 * (1 << 20), english, "5.00 MB"},
      {2 * TiB, english, "2,048.00 GB"},
      {-5, english, "-5.00 Bytes"},
      {std::numeric_limits<std::int64_t>::max(), english, "8,589,934,592.00 GB"},
      {1023, german, "1.023,00 Bytes"},
      {1536, german, "1,50 KB"},
      {2 * TiB, german, "2.048,00 GB"},
      {-1536, german, "-1.536,00 Bytes"},  // negative counts are never divided
      {std::numeric_limits<std::int64_t>::max(), german, "8.589.934.592,00 GB"},
      {1023, french, "1\u202F023,00 Bytes"},
      {1023, none, "1023.00 Bytes"},
      {2 * TiB, none, "2048.00 GB"},
  };
  // Units change at 1024 and stop at GB: 2 TiB is 2048 GB. The largest 64-bit value is one byte
  // short of 2^63, and 2^63 / 2^30 is 8589934592, so it rounds to that with .00.
  for (const auto& c : cases) EXPECT_EQ(FormatByteSize(c.size, c.separators), c.text) << c.size;
}

TEST(StringToolsTest, FormatByteSizeTakesTheSeparatorsOfTheNumericLocale) {
  for (const char* name : {"C", "C.UTF-8"}) {
    TNumericLocale locale(name);
    ASSERT_TRUE(locale) << name;
    const TNumberSeparators separators = LocaleNumberSeparators();
    EXPECT_EQ(separators.Thousands, "") << name;
    EXPECT_EQ(separators.Decimal, ".") << name;
    EXPECT_EQ(FormatByteSize(1023), "1023.00 Bytes") << name;
    EXPECT_EQ(FormatByteSize(1536), "1.50 KB") << name;
  }
  // Without such a locale installed this part is passed over and the test still counts as passed.
  if (auto locale = CommaLocale()) {
    const TNumberSeparators separators = LocaleNumberSeparators();
    EXPECT_EQ(separators.Decimal, ",");
    EXPECT_EQ(FormatByteSize(1536), "1,50 KB");
    // The thousands separator differs between the candidate locales, so the expected text is built
    // from what the locale reports.
    EXPECT_EQ(FormatByteSize(1023), "1" + separators.Thousands + "023,00 Bytes");
  }
}

TEST(StringToolsTest, FormatDurationMsKeepsItsPointUnderACommaLocale) {
  auto locale = CommaLocale();
  if (!locale) GTEST_SKIP() << "no locale with a decimal comma is installed (de_DE, fr_FR, nl_NL)";
  EXPECT_EQ(FormatDurationMs(1500), "1.5 s");
  EXPECT_EQ(FormatDurationMs(61500), "1:01.50 min");
  // Separators given by the caller win over the locale in force.
  EXPECT_EQ(FormatByteSize(1536, {",", "."}), "1.50 KB");
}

TEST(StringToolsTest, RoundUp) {
  EXPECT_EQ(RoundUp(1.2), 2);
  EXPECT_EQ(RoundUp(2.0), 2);
  EXPECT_EQ(RoundUp(-1.5), -1);
  // 1e20 is far outside 32 bits, and converting such a double directly is undefined in C++. The
  // result stops at the nearest limit instead, and a NaN, which has no nearest limit, gives 0.
  EXPECT_EQ(RoundUp(1e20), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(RoundUp(-1e20), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(RoundUp(std::nan("")), 0);
}

}  // namespace
