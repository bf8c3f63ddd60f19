/*
 * Checks that numbers are written and read low byte first, against byte patterns spelled out by
 * hand. The ten-byte extended format has two pairs of conversions, a plain and a portable one;
 * both are held against the known patterns, and the portable one also against the plain one on
 * edge values. Odd bit patterns come last.
 */
#include "platform/LittleEndian.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(LittleEndian, IntegersAndFloatsHaveTheFileByteOrder) {
  std::vector<std::uint8_t> buf;
  AppendLE<std::uint8_t>(buf, 0xAB);
  AppendLE<std::int16_t>(buf, -2);
  AppendLE<std::uint32_t>(buf, 0x12345678u);
  // In two's complement the lowest byte 08 becomes F8 (inverted plus one), and the others are just
  // inverted: 07 gives F8, 06 gives F9, up to 01, which gives FE.
  AppendLE<std::int64_t>(buf, -0x0102030405060708LL);
  AppendLE<float>(buf, 1.0f);
  AppendLE<double>(buf, -2.5);
  const std::vector<std::uint8_t> expected = {
      0xAB,                                            // uint8
      0xFE, 0xFF,                                      // int16 -2
      0x78, 0x56, 0x34, 0x12,                          // uint32
      0xF8, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE,  // int64
      0x00, 0x00, 0x80, 0x3F,                          // float 1.0
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0,  // double -2.5
  };
  ASSERT_EQ(buf, expected);

  // The offsets below are the sums of the widths appended so far: 1, 2, 4, 8, 4 and 8 bytes give
  // 0, 1, 3, 7, 15 and 19.
  const std::uint8_t* p = buf.data();
  EXPECT_EQ(ReadLE<std::uint8_t>(p), 0xAB);
  EXPECT_EQ(ReadLE<std::int16_t>(p + 1), -2);
  EXPECT_EQ(ReadLE<std::uint32_t>(p + 3), 0x12345678u);
  EXPECT_EQ(ReadLE<std::int64_t>(p + 7), -0x0102030405060708LL);
  EXPECT_EQ(ReadLE<float>(p + 15), 1.0f);
  EXPECT_EQ(ReadLE<double>(p + 19), -2.5);

  std::string text;
  AppendLE<std::int32_t>(text, -1);
  AppendLE<char16_t>(text, u'\u20AC');
  // -1 fills four bytes with FF and U+20AC follows as AC 20, which is why the character is read
  // back at offset 4.
  EXPECT_EQ(text, std::string("\xFF\xFF\xFF\xFF\xAC\x20", 6));
  EXPECT_EQ(ReadLE<char16_t>(text.data() + 4), u'\u20AC');

  std::uint8_t out[4];
  WriteLE<std::int32_t>(out, 0x01020304);
  EXPECT_EQ(out[0], 0x04);
  EXPECT_EQ(out[3], 0x01);
}

struct ExtendedCase {
  long double value;
  std::uint8_t bytes[10];
};

// Bytes 0 to 7 hold the mantissa with its leading one stored, bytes 8 and 9 the exponent plus
// 16383 with the sign on top. So 3.0 = 1.5 * 2 has C0 as its top mantissa byte and the exponent
// 0x4000, stored as 00 40; for -2.0 the sign turns that into 00 C0.
const ExtendedCase kExtendedCases[] = {
    {1.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
    {-2.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}},
    {0.5L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F}},
    {3.0L, {0, 0, 0, 0, 0, 0, 0, 0xC0, 0x00, 0x40}},
    {0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {-0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
    {1.0L / 3.0L, {0xAB, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xFD, 0x3F}},
    {std::numeric_limits<long double>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
    {-std::numeric_limits<long double>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF}},
};

void ExpectBytes(const std::uint8_t* actual, const std::uint8_t* expected, long double value) {
  for (int i = 0; i < 10; ++i) EXPECT_EQ(actual[i], expected[i]) << "byte " << i << " of " << value;
}

TEST(LittleEndian, ExtendedKnownPatterns) {
  // 1/3 is exact only in the 64-bit mantissa; elsewhere long double rounds it.
  const bool x87 = std::numeric_limits<long double>::digits == 64;
  for (const ExtendedCase& c : kExtendedCases) {
    if (!x87 && c.value == 1.0L / 3.0L) continue;
    std::uint8_t native[10];
    std::uint8_t portable[10];
    LongDoubleToExtended(c.value, native);
    LongDoubleToExtendedPortable(c.value, portable);
    ExpectBytes(native, c.bytes, c.value);
    ExpectBytes(portable, c.bytes, c.value);
    EXPECT_EQ(ExtendedToLongDouble(c.bytes), c.value);
    EXPECT_EQ(ExtendedToLongDoublePortable(c.bytes), c.value);
    // 0.0 and -0.0 compare equal, so only the sign bit shows that the minus of a zero survived.
    EXPECT_EQ(std::signbit(ExtendedToLongDoublePortable(c.bytes)), std::signbit(c.value));
  }
}

TEST(LittleEndian, ExtendedPortableMatchesNativeOnEdgeValues) {
  if (std::numeric_limits<long double>::digits != 64) GTEST_SKIP() << "long double is not the x87 format here";
  // denorm_min() and min() / 3 are subnormal: their exponent field is zero and the leading
  // mantissa bit is clear, unlike the normal values in the list.
  const long double values[] = {std::numeric_limits<long double>::max(),
                                std::numeric_limits<long double>::min(),
                                std::numeric_limits<long double>::denorm_min(),
                                std::numeric_limits<long double>::min() / 3,
                                -123456.789L,
                                1e-300L,
                                static_cast<long double>(std::numeric_limits<double>::max())};
  for (long double v : values) {
    std::uint8_t native[10];
    std::uint8_t portable[10];
    LongDoubleToExtended(v, native);
    LongDoubleToExtendedPortable(v, portable);
    ExpectBytes(portable, native, v);
    EXPECT_EQ(ExtendedToLongDoublePortable(native), v);
  }
}

TEST(LittleEndian, ExtendedOddPatternsDoNotCrash) {
  const std::uint8_t nan[10] = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F};
  // The exponent is that of 1.0, but the leading mantissa bit is clear (40 instead of 80). The
  // pseudo infinity likewise lacks the 80 of a real one. The portable reader must turn both into
  // NaN.
  const std::uint8_t unnormal[10] = {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F};
  const std::uint8_t pseudoInfinity[10] = {0, 0, 0, 0, 0, 0, 0, 0x00, 0xFF, 0x7F};
  EXPECT_TRUE(std::isnan(ExtendedToLongDouble(nan)));
  EXPECT_TRUE(std::isnan(ExtendedToLongDoublePortable(nan)));
  EXPECT_TRUE(std::isnan(ExtendedToLongDoublePortable(unnormal)));
  EXPECT_TRUE(std::isnan(ExtendedToLongDoublePortable(pseudoInfinity)));
  std::uint8_t out[10];
  LongDoubleToExtendedPortable(std::numeric_limits<long double>::quiet_NaN(), out);
  EXPECT_TRUE(std::isnan(ExtendedToLongDouble(out)));
}

}  // namespace
