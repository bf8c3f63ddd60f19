/*
 * Checks the colour arithmetic on packed 32-bit colours and the conversions between RGB and HSV.
 * The channel operations are compared with results worked out by hand, including the clamped ones,
 * and must leave alpha alone. The HSV tests go to HSV and back: exactly for the six pure hues,
 * within a small error for a grid over the whole colour cube.
 */
#include "pictures/Color32Tools.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

TEST(Color32Tools, DarkenFloorsEachChannelAndKeepsAlpha) {
  // 16 − 32 stops at 0, 32 − 32 is 0 and 48 − 32 is 16.
  EXPECT_EQ(DarkenColor32(Color32(16, 32, 48, 0x7F), 32), Color32(0, 0, 16, 0x7F));
  EXPECT_EQ(DarkenColor32(0x12345678, 0), 0x12345678u);
  EXPECT_EQ(DarkenColor32(0xFFFFFFFF, 300), 0xFF000000u);
}

TEST(Color32Tools, ChannelCombinesKeepTheAlphaOfA) {
  // Chosen so that the sums and differences pass both ends: 200 + 100 clamps to 255, and 100 − 150
  // clamps to 0.
  const TColor32 a = Color32(200, 100, 10, 0x40), b = Color32(100, 150, 20, 0xFF);
  struct {
    TColor32 (*op)(TColor32, TColor32);
    TColor32 expected;
  } const cases[] = {
      {ColorAdd, Color32(255, 250, 30, 0x40)},
      {ColorSubtract, Color32(100, 0, 0, 0x40)},
      {ColorMultiply, Color32(200 * 100 / 256, 100 * 150 / 256, 10 * 20 / 256, 0x40)},
      {ColorLighten, Color32(200, 150, 20, 0x40)},
      {ColorDarken, Color32(100, 100, 10, 0x40)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.op(a, b), c.expected);
  // The product is divided by 256, not 255, so white times white gives 255 × 255 ÷ 256 = 254 in
  // each channel.
  EXPECT_EQ(ColorMultiply(0xFFFFFFFF, 0xFFFFFFFF), 0xFFFEFEFEu);
}

TEST(Color32Tools, PrimariesAndSecondariesRoundTripExactly) {
  struct {
    // Red is expected as hue 360, not 0. HSVToRGB takes both as red, which the next test shows for
    // 0.
    std::int32_t r, g, b, h;
  } const cases[] = {{255, 0, 0, 360},   {255, 255, 0, 60},  {0, 255, 0, 120},
                     {0, 255, 255, 180}, {0, 0, 255, 240},   {255, 0, 255, 300}};
  for (const auto& c : cases) {
    std::int32_t h, s, v, r, g, b;
    RGBToHSV(c.r, c.g, c.b, h, s, v);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(s, 255);
    EXPECT_EQ(v, 255);
    HSVToRGB(h, s, v, r, g, b);
    EXPECT_EQ(r, c.r) << c.h;
    EXPECT_EQ(g, c.g) << c.h;
    EXPECT_EQ(b, c.b) << c.h;
  }
}

TEST(Color32Tools, HueZeroIsRedAndOnlySaturationOrValueZeroIsGrey) {
  std::int32_t r, g, b;
  HSVToRGB(0, 255, 255, r, g, b);
  EXPECT_EQ((std::array{r, g, b}), (std::array{255, 0, 0}));
  HSVToRGB(0, 0, 90, r, g, b);
  EXPECT_EQ((std::array{r, g, b}), (std::array{90, 90, 90}));
  HSVToRGB(200, 255, 0, r, g, b);
  EXPECT_EQ((std::array{r, g, b}), (std::array{0, 0, 0}));
  // Out of range: hue modulo 360, the others clamped.
  HSVToRGB(-240, 300, 255, r, g, b);
  // −240 modulo 360 is 120, which is green, and saturation 300 is taken as 255.
  EXPECT_EQ((std::array{r, g, b}), (std::array{0, 255, 0}));

  std::int32_t h, s, v;
  RGBToHSV(90, 90, 90, h, s, v);
  EXPECT_EQ((std::array{h, s, v}), (std::array{0, 0, 90}));
}

TEST(Color32Tools, EveryColourSurvivesARoundTripClosely) {
  // Steps of 5 from 0 to 255 give 52 values a channel, so both ends are included.
  for (std::int32_t r = 0; r < 256; r += 5)
    for (std::int32_t g = 0; g < 256; g += 5)
      for (std::int32_t b = 0; b < 256; b += 5) {
        std::int32_t h, s, v, r2, g2, b2;
        RGBToHSV(r, g, b, h, s, v);
        ASSERT_TRUE(h >= 0 && h <= 360 && s >= 0 && s <= 255 && v >= 0 && v <= 255);
        HSVToRGB(h, s, v, r2, g2, b2);
        // Whole degrees of hue lose a little.
        ASSERT_LE(std::abs(r2 - r) + std::abs(g2 - g) + std::abs(b2 - b), 8) << r << "," << g << "," << b;
      }
}

TEST(Color32Tools, GrayKeepsAlpha) {
  EXPECT_EQ(GrayOf(0x80FFFFFF), 0x80FFFFFFu);
  EXPECT_EQ(GrayOf(0xFF000000), 0xFF000000u);
  // Pure red weighs about three tenths: 77 of 255.
  EXPECT_EQ(GrayOf(Color32(255, 0, 0)), Color32(77, 77, 77));
}

}  // namespace
