#include "framework/StringTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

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
  for (const auto& c : cases)
    EXPECT_EQ(GetToken(c.text, c.separator, c.index), c.part) << c.text << " / " << c.separator << " / " << c.index;
  EXPECT_EQ(GetLine("first\r\nsecond\r\n", 1), "second");
  EXPECT_EQ(GetLine("first\r\nsecond\r\n", 2), "");
  EXPECT_EQ(CountTokens("a;b;c", ";"), 3);
  EXPECT_EQ(CountTokens("a--b", "--"), 2);
  EXPECT_EQ(CountTokens("abc", ""), 1);
}

TEST(StringToolsTest, StripControlCharsKeepsUtf8Whole) {
  EXPECT_EQ(StripControlChars("a\tb\x01\r\nc\xC3\xA4"), "abc\xC3\xA4");
}

TEST(StringToolsTest, FormatDurationMs) {
  const struct {
    std::int64_t ms;
    const char* text;
  } cases[] = {
      {61500, "1:01.50 min"}, {120000, "2:00 min"}, {1500, "1.5 s"}, {0, "0.0 s"}, {3599990, "59:59.99 min"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDurationMs(c.ms), c.text) << c.ms;
}

TEST(StringToolsTest, FormatMinSec) {
  EXPECT_EQ(FormatMinSec(61500), "1:01");
  EXPECT_EQ(FormatMinSec(0), "0:00");
  EXPECT_EQ(FormatMinSec(600000), "10:00");
}

TEST(StringToolsTest, FormatByteSizeUsesFixedSeparators) {
  const std::int64_t TiB = std::int64_t(1) << 40;
  const struct {
    std::int64_t size;
    const char* text;
  } cases[] = {
      {0, "0.00 Bytes"},          {1023, "1,023.00 Bytes"},     {1024, "1.00 KB"},
      {1536, "1.50 KB"},          {5 * (1 << 20), "5.00 MB"},   {2 * TiB, "2,048.00 GB"},
      {-5, "-5.00 Bytes"},        {std::numeric_limits<std::int64_t>::max(), "8,589,934,592.00 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatByteSize(c.size), c.text) << c.size;
}

TEST(StringToolsTest, RoundUp) {
  EXPECT_EQ(RoundUp(1.2), 2);
  EXPECT_EQ(RoundUp(2.0), 2);
  EXPECT_EQ(RoundUp(-1.5), -1);
  EXPECT_EQ(RoundUp(1e20), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(RoundUp(-1e20), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(RoundUp(std::nan("")), 0);
}

}  // namespace
