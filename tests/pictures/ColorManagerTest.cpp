/*
 * Checks TColorManager, which converts rows of samples between colour schemes and bit depths and
 * builds the palettes that go with them. Configure copies a TSetup into a manager, then Translate
 * (interleaved samples) or TranslatePlanes (one row per channel) converts one row into a target
 * prefilled with a known byte, so that untouched bytes show up in the comparison. The converter is
 * chosen when a row is translated, not when a setting changes, so an impossible pair raises there,
 * and MessageOf turns that exception into text. The later tests cover palettes, the choice of a
 * pixel format, and all of these together on a TBitmap.
 */
#include "pictures/ColorManager.h"

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/Colors.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Expected values are worked out by hand or by the closed formulas in the
// comments (e.g. CMYK as (255 − C)(255 − K) ÷ 255), never by asking the
// manager. Rows are vectors of exactly their size, so that the address
// sanitizer sees any read or write past them.

namespace {

using Bytes = std::vector<std::uint8_t>;

// The tests write this as a braced list and leave out members from the end: {ssRGB, ssBGR} means 8
// bits on both sides and no flags.
struct TSetup {
  TSampleScheme In = ssRGB;
  TSampleScheme Out = ssBGR;
  int InBits = 8;
  int OutBits = 8;
  TSampleFlags InFlags = 0;
  TSampleFlags OutFlags = 0;
};

// Sets schemes, depths and flags every time, so nothing of them is left from an earlier setup on
// the same manager. Sample counts, gamma and chroma parameters are not touched and carry over.
void Configure(TColorManager& cm, const TSetup& s) {
  cm.SetInputScheme(s.In);
  cm.SetOutputScheme(s.Out);
  cm.SetInputBits(s.InBits);
  cm.SetOutputBits(s.OutBits);
  cm.SetInputFlags(s.InFlags);
  cm.SetOutputFlags(s.OutFlags);
}

// One interleaved row into a target of targetSize bytes filled with fill.
Bytes Translate(TColorManager& cm, const Bytes& source, std::size_t targetSize, std::int64_t count,
                std::uint8_t mask = 0xFF, std::uint8_t fill = 0xEE) {
  // The vector has exactly targetSize bytes. Expected results that contain 0xEE mean "not
  // written", unless a test passes another fill value.
  Bytes target(targetSize, fill);
  cm.TranslateRow(TSampleRow(source), target, count, mask);
  return target;
}

Bytes TranslatePlanes(TColorManager& cm, const std::vector<Bytes>& planes, std::size_t targetSize,
                      std::int64_t count, std::uint8_t mask = 0xFF, std::uint8_t fill = 0xEE) {
  // One row for each plane, in channel order. Planes may differ in length or be too few; the
  // bounds test makes use of both.
  std::vector<TSampleRow> rows(planes.begin(), planes.end());
  Bytes target(targetSize, fill);
  cm.TranslateRow(rows, target, count, mask);
  return target;
}

Bytes Translate(const TSetup& setup, const Bytes& source, std::size_t targetSize, std::int64_t count,
                std::uint8_t mask = 0xFF, std::uint8_t fill = 0xEE) {
  // A new manager for each call, so default gamma and chroma weights apply. Tests that need other
  // values, or state that lasts over several rows, use the overload that takes a manager.
  TColorManager cm;
  Configure(cm, setup);
  return Translate(cm, source, targetSize, count, mask, fill);
}

// Returns the message of the conversion error that the action raises. If nothing is raised, the
// text in brackets comes back and fails the comparison readably; an exception of another type
// passes through and fails the test.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EColorConversionError& e) {
    return e.Message();
  }
  return "(no EColorConversionError)";
}

// The quad stores blue first, so the arguments are turned round here; the reserved fourth byte is
// 0 and takes part in the palette comparisons.
TRGBQuad Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return TRGBQuad{b, g, r, 0}; }
TRGBQuad Grey(std::uint8_t v) { return Rgb(v, v, v); }

// ---------------------------------------------------------------- settings

TEST(ColorManager, SettersRefuseOutOfRangeValuesAndKeepTheOldOnes) {
  TColorManager cm;
  EXPECT_EQ(cm.GetInputBits(), 8);
  EXPECT_EQ(cm.GetOutputSamples(), 3);
  // 0 and 17 are the nearest values outside the accepted range of 1 to 16.
  for (int bits : {0, 17, -1}) {
    EXPECT_EQ(MessageOf([&] { cm.SetInputBits(bits); }), SColorDepthInvalid) << bits;
    EXPECT_EQ(MessageOf([&] { cm.SetOutputBits(bits); }), SColorDepthInvalid) << bits;
  }
  EXPECT_EQ(cm.GetInputBits(), 8);
  EXPECT_EQ(cm.GetOutputBits(), 8);
  cm.SetInputBits(3);  // odd depths are accepted (only 0 and above 16 are not)
  cm.SetInputBits(16);
  cm.SetInputBits(1);
  EXPECT_EQ(cm.GetInputBits(), 1);

  // Likewise 0 and 5 lie just outside the range of 1 to 4 samples.
  for (int samples : {0, 5}) {
    EXPECT_EQ(MessageOf([&] { cm.SetInputSamples(samples); }), SSampleCountInvalid);
    EXPECT_EQ(MessageOf([&] { cm.SetOutputSamples(samples); }), SSampleCountInvalid);
  }
  EXPECT_EQ(cm.GetInputSamples(), 3);
  cm.SetOutputSamples(4);
  EXPECT_EQ(cm.GetOutputSamples(), 4);
}

TEST(ColorManager, ChromaParametersCheckTheSubsamplingBeforeStoringAnything) {
  TColorManager cm;
  EXPECT_EQ(cm.GetYCbCrWeights(), (std::array{0.299f, 0.587f, 0.114f}));
  EXPECT_EQ(cm.GetHorizontalSubsampling(), 1);
  EXPECT_EQ(cm.GetVerticalSubsampling(), 1);

  // These weights are valid. If a refused call stored them before looking at the subsampling, the
  // comparison with the defaults below would fail.
  const float weights[] = {0.5f, 0.25f, 0.25f};
  // Here the vertical factor exceeds the horizontal one, which has a message of its own. The
  // factors 3, 0 and 8 are refused for their value, and 8 × 8 shows that this also holds when both
  // are equal.
  EXPECT_EQ(MessageOf([&] { cm.SetChromaParameters(weights, 2, 4); }), SVerticalSubsamplingTooLarge);
  EXPECT_EQ(MessageOf([&] { cm.SetChromaParameters(weights, 3, 1); }), SSubsamplingInvalid);
  EXPECT_EQ(MessageOf([&] { cm.SetChromaParameters(weights, 4, 0); }), SSubsamplingInvalid);
  EXPECT_EQ(MessageOf([&] { cm.SetChromaParameters(weights, 8, 8); }), SSubsamplingInvalid);
  EXPECT_EQ(cm.GetYCbCrWeights(), (std::array{0.299f, 0.587f, 0.114f}));
  EXPECT_EQ(cm.GetHorizontalSubsampling(), 1);

  cm.SetChromaParameters(weights, 4, 2);
  EXPECT_EQ(cm.GetYCbCrWeights(), (std::array{0.5f, 0.25f, 0.25f}));
  EXPECT_EQ(cm.GetHorizontalSubsampling(), 4);
  EXPECT_EQ(cm.GetVerticalSubsampling(), 2);

  // Only the weights given are replaced.
  const float first[] = {0.2125f};
  cm.SetChromaParameters(first, 1, 1);
  // One weight was passed, so the second and third are still those of the call before.
  EXPECT_EQ(cm.GetYCbCrWeights(), (std::array{0.2125f, 0.25f, 0.25f}));
}

TEST(ColorManager, PairsWithoutAConverterRaiseOnTheFirstRow) {
  struct {
    TSampleScheme in, out;
    int inBits, outBits;
    const char* message;
  } const cases[] = {
      {ssGray, ssRGB, 8, 8, SIndexedConversionUnsupported},
      {ssGrayAlpha, ssBGRA, 8, 8, SIndexedConversionUnsupported},
      {ssIndexed, ssBGR, 8, 8, SIndexedConversionUnsupported},
      {ssRGB, ssGray, 8, 8, SIndexedConversionUnsupported},
      {ssCMYK, ssIndexed, 8, 8, SIndexedConversionUnsupported},
      {ssIndexedAlpha, ssIndexed, 8, 8, SIndexedConversionUnsupported},  // not indexed on the input side
      {ssIndexedAlpha, ssBGR, 8, 8, SNoConversionFound},
      {ssRGB, ssGrayAlpha, 8, 8, SNoConversionFound},  // grey with alpha is no output index scheme
      {ssRGB, ssCMYK, 8, 8, SNoConversionFound},
      {ssITULab, ssBGR, 8, 8, SNoConversionFound},
      {ssLogL, ssBGR, 8, 8, SNoConversionFound},
      {ssLogLuv, ssRGB, 8, 8, SNoConversionFound},
      {ssUnknown, ssUnknown, 8, 8, SNoConversionFound},
      {ssLab, ssLab, 8, 8, SNoConversionFound},
      {ssGray, ssGray, 16, 4, SNoConversionFound},  // 16-bit grey goes to 8 or 16 bits only
      {ssGrayAlpha, ssGray, 4, 4, SNoConversionFound},
  };
  for (const auto& c : cases) {
    TColorManager cm;
    Configure(cm, {c.in, c.out, c.inBits, c.outBits});
    // Eight bytes are enough for one pixel of any scheme here, so that a short row cannot be the
    // reason why nothing is converted.
    const Bytes source(8, 0);
    Bytes target(8, 0xEE);
    // Configure went through without an exception although the pair is impossible: the setters
    // check single values, and the pair is judged when a row arrives.
    EXPECT_EQ(MessageOf([&] { cm.TranslateRow(TSampleRow(source), target, 1, 0xFF); }), c.message)
        << c.in << " -> " << c.out;
    // The converter is still unchosen: the next row raises again.
    EXPECT_EQ(MessageOf([&] { cm.TranslateRow(TSampleRow(source), target, 1, 0xFF); }), c.message);
    // Both attempts raised before writing anything.
    EXPECT_EQ(target, Bytes(8, 0xEE));
  }
}

TEST(ColorManager, AlphaFlagFollowsTheSchemes) {
  TColorManager cm;
  // The alpha flags are deliberately the wrong way round: missing for RGBA input, set for BGR
  // output.
  Configure(cm, {ssRGBA, ssBGR, 8, 8, sfSwapBytes, sfAlpha | sfGamma});
  // The flags are corrected while the converter is chosen, so a row has to be translated before
  // they are read. The sample values do not matter.
  Translate(cm, Bytes(4), 3, 1);
  // The alpha flag has moved to the side whose scheme has alpha; byte swapping and gamma stay as
  // they were set.
  EXPECT_EQ(cm.GetInputFlags(), sfSwapBytes | sfAlpha);
  EXPECT_EQ(cm.GetOutputFlags(), sfGamma);
  Configure(cm, {ssGrayAlpha, ssIndexed, 8, 8, 0, 0});
  Translate(cm, Bytes(2), 1, 1);
  EXPECT_EQ(cm.GetInputFlags(), sfAlpha);
}

// ---------------------------------------------------------------- RGB family

TEST(ColorManager, RgbSchemesKeepOrExchangeRedAndBlue) {
  const Bytes rgb = {10, 20, 30, 40, 50, 60};
  // The alpha values 99 and 98 occur nowhere else in the rows, so an alpha sample taken for a
  // colour would be noticed.
  const Bytes rgba = {10, 20, 30, 99, 40, 50, 60, 98};
  struct {
    TSampleScheme in, out;
    const Bytes& source;
    std::size_t targetSize;
    Bytes expected;
  } const cases[] = {
      {ssRGB, ssBGR, rgb, 6, {30, 20, 10, 60, 50, 40}},
      {ssRGB, ssRGB, rgb, 6, {10, 20, 30, 40, 50, 60}},
      {ssBGR, ssRGB, rgb, 6, {30, 20, 10, 60, 50, 40}},
      {ssBGR, ssBGR, rgb, 6, {10, 20, 30, 40, 50, 60}},
      // Input alpha only: skipped, three bytes out.
      {ssRGBA, ssBGR, rgba, 6, {30, 20, 10, 60, 50, 40}},
      // Output alpha only: four bytes out, the fourth left alone.
      {ssRGB, ssBGRA, rgb, 8, {30, 20, 10, 0xEE, 60, 50, 40, 0xEE}},
      {ssBGR, ssRGBA, rgb, 8, {30, 20, 10, 0xEE, 60, 50, 40, 0xEE}},
      // Both: alpha copied.
      {ssRGBA, ssBGRA, rgba, 8, {30, 20, 10, 99, 60, 50, 40, 98}},
      {ssBGRA, ssBGRA, rgba, 8, {10, 20, 30, 99, 40, 50, 60, 98}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Translate({c.in, c.out}, c.source, c.targetSize, 2), c.expected) << c.in << " -> " << c.out;
}

TEST(ColorManager, PlanarRowsGiveTheSameAsInterleavedOnes) {
  TColorManager cm;
  Configure(cm, {ssRGB, ssBGR});
  // Each plane holds one channel of both pixels: red {10, 40}, green {20, 50}, blue {30, 60}. The
  // expected bytes are those of the interleaved test.
  EXPECT_EQ(TranslatePlanes(cm, {{10, 40}, {20, 50}, {30, 60}}, 6, 2), (Bytes{30, 20, 10, 60, 50, 40}));
  Configure(cm, {ssRGBA, ssBGRA});
  EXPECT_EQ(TranslatePlanes(cm, {{10, 40}, {20, 50}, {30, 60}, {99, 98}}, 8, 2),
            (Bytes{30, 20, 10, 99, 60, 50, 40, 98}));
  // Alpha plane not needed when the output has none.
  Configure(cm, {ssRGBA, ssRGB});
  EXPECT_EQ(TranslatePlanes(cm, {{10, 40}, {20, 50}, {30, 60}}, 6, 2), (Bytes{10, 20, 30, 40, 50, 60}));
}

TEST(ColorManager, MaskSelectsPixelsAndTheSourceAdvancesOnlyForThem) {
  // Five source pixels for the five selected ones of ten (mask 170: 0, 2, 4, 6, 8).
  Bytes source;
  // Source pixel i is (i, i + 10, i + 20), so a channel mix-up and a pixel mix-up give different
  // wrong values.
  for (std::uint8_t i = 1; i <= 5; ++i) source.insert(source.end(), {i, std::uint8_t(i + 10), std::uint8_t(i + 20)});
  Bytes expected(30, 0xEE);
  // Source pixel k lands on target pixel 2k, which starts at byte 6k, with red and blue exchanged.
  // The pixels between keep 0xEE.
  for (int k = 0; k < 5; ++k) {
    const auto i = static_cast<std::uint8_t>(k + 1);
    expected[k * 6 + 0] = static_cast<std::uint8_t>(i + 20);
    expected[k * 6 + 1] = static_cast<std::uint8_t>(i + 10);
    expected[k * 6 + 2] = i;
  }
  EXPECT_EQ(Translate({ssRGB, ssBGR}, source, 30, 10, 170), expected);

  // Mask 8 selects pixel 4 of every eight: pixels 4 and 12 of 13.
  const Bytes two = {1, 2, 3, 4, 5, 6};
  // The highest mask bit stands for pixel 0 and the mask repeats every eight pixels. 0x08 is bit
  // 3, so it selects pixel 7 − 3 = 4 and then pixel 12.
  const Bytes out = Translate({ssRGB, ssRGB}, two, 39, 13, 0x08);
  for (int p = 0; p < 13; ++p) {
    const Bytes pixel(out.begin() + p * 3, out.begin() + p * 3 + 3);
    const Bytes expectedPixel = p == 4 ? Bytes{1, 2, 3} : p == 12 ? Bytes{4, 5, 6} : Bytes(3, 0xEE);
    EXPECT_EQ(pixel, expectedPixel) << p;
  }
  // Mask 0 converts nothing.
  EXPECT_EQ(Translate({ssRGB, ssRGB}, two, 6, 2, 0), Bytes(6, 0xEE));
}

TEST(ColorManager, SixteenBitSamplesAreScaledWithTruncation) {
  // v × 255 ÷ 65535, truncated: 65535 → 255, 32768 → 127 (127.5), 256 → 0 (0.996), 257 → 1.
  const Bytes little = {0xFF, 0xFF, 0x00, 0x80, 0x00, 0x01, 0x01, 0x01};  // 65535, 32768, 256, 257
  const Bytes big = {0xFF, 0xFF, 0x80, 0x00, 0x01, 0x00, 0x01, 0x01};
  // The fourth sample is alpha and is scaled in the same way as the colours.
  EXPECT_EQ(Translate({ssRGBA, ssRGBA, 16, 8}, little, 4, 1), (Bytes{255, 127, 0, 1}));
  // sfSwapBytes makes the manager read the samples high byte first, so the reversed bytes give the
  // same result.
  EXPECT_EQ(Translate({ssRGBA, ssRGBA, 16, 8, sfSwapBytes}, big, 4, 1), (Bytes{255, 127, 0, 1}));
  // Bytes 0, 1 read without sfSwapBytes are 256, with it 1: both give 0.
  EXPECT_EQ(Translate({ssRGB, ssBGR, 16, 8}, {0, 1, 0, 1, 0xFF, 0xFF}, 3, 1), (Bytes{255, 0, 0}));
  EXPECT_EQ(Translate({ssRGB, ssBGR, 16, 8, sfSwapBytes}, {0xFF, 0xFF, 0, 1, 0, 1}, 3, 1), (Bytes{0, 0, 255}));
  // Planar 16-bit.
  TColorManager cm;
  Configure(cm, {ssRGB, ssBGR, 16, 8, sfSwapBytes});
  // 0x8000, 0x0101 and 0xFFFF give 127, 1 and 255; the BGR target holds them in reverse.
  EXPECT_EQ(TranslatePlanes(cm, {{0x80, 0x00}, {0x01, 0x01}, {0xFF, 0xFF}}, 3, 1), (Bytes{255, 1, 127}));
}

// ---------------------------------------------------------------- gamma

// (i / 255)^2 × 255 rounded, for a gamma product of 0.5 (no ties occur).
std::uint8_t Squared(int i) { return static_cast<std::uint8_t>((2 * i * i + 255) / 510); }

TEST(ColorManager, GammaTableValues) {
  TColorManager cm;  // display 2.2, file 1.0
  EXPECT_FLOAT_EQ(cm.GetScreenGamma(), 2.2f);
  EXPECT_FLOAT_EQ(cm.GetSourceGamma(), 1.0f);
  // round((i / 255)^(1 / 2.2) × 255): 20.54, 72.44, 136.03, 186.42, 228.34, 254.54.
  const std::pair<int, int> known[] = {{0, 0},     {1, 21},    {16, 72},   {64, 136},
                                       {128, 186}, {200, 228}, {254, 255}, {255, 255}};
  for (auto [i, v] : known) EXPECT_EQ(cm.GetGammaTable()[i], v) << i;

  // The exponent is 1 ÷ (1.0 × 0.5) = 2, so the whole table can be compared with Squared instead
  // of a few known values.
  cm.ChangeGamma(1.0f, 0.5f);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(cm.GetGammaTable()[i], Squared(i)) << i;

  // Not positive: the file gamma becomes 1, the display gamma 2.2.
  cm.ChangeGamma(0.0f, -3.0f);
  EXPECT_FLOAT_EQ(cm.GetScreenGamma(), 2.2f);
  EXPECT_FLOAT_EQ(cm.GetSourceGamma(), 1.0f);
  // Back to the value from the start of the test, so the table was rebuilt along with the two
  // settings.
  EXPECT_EQ(cm.GetGammaTable()[128], 186);
  // A product of 1 has to leave each value as it is.
  cm.ChangeGamma(1.0f, 1.0f);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(cm.GetGammaTable()[i], i);
}

TEST(ColorManager, GammaCorrectsColourSamplesButNeverAlpha) {
  TColorManager cm;
  cm.ChangeGamma(1.0f, 0.5f);
  Configure(cm, {ssRGBA, ssBGRA, 8, 8, 0, sfGamma});
  // The first and the last sample are both 128. As red it goes through the table and becomes 64;
  // as alpha it stays 128.
  EXPECT_EQ(Translate(cm, {128, 200, 16, 128}, 4, 1), (Bytes{Squared(16), Squared(200), Squared(128), 128}));
  // 16-bit: scaled to 8 bits first (0x8000 → 127), then the table.
  Configure(cm, {ssRGBA, ssRGBA, 16, 8, sfSwapBytes, sfGamma});
  // Red and alpha are again equal, 0x8000: the one becomes Squared(127), the other plain 127.
  EXPECT_EQ(Translate(cm, {0x80, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00}, 4, 1),
            (Bytes{Squared(127), 255, 0, 127}));
  // Grey copy and bit repacking take no gamma.
  Configure(cm, {ssGray, ssGray, 16, 8, sfSwapBytes, sfGamma});
  EXPECT_EQ(Translate(cm, {0x80, 0x00}, 1, 1), (Bytes{127}));
  Configure(cm, {ssGray, ssGray, 8, 8, 0, sfGamma});
  EXPECT_EQ(Translate(cm, {128}, 1, 1), (Bytes{128}));
}

// ---------------------------------------------------------------- palette and grey rows

TEST(ColorManager, BitRepackingRescalesEverySample) {
  // Samples are packed from the high bit down. In the 2 → 4 case 0b00011011 holds 0, 1, 2, 3,
  // which become 0, 5, 10, 15 and are packed as 0x05, 0xAF.
  struct {
    TSampleScheme scheme;
    int inBits, outBits;
    Bytes source;
    std::int64_t count;
    Bytes expected;
  } const cases[] = {
      // 1 → 8: × 255.
      {ssIndexed, 1, 8, {0b10110000}, 4, {255, 0, 255, 255}},
      // 2 → 4: × 15 ÷ 3 (0, 1, 2, 3 → 0, 5, 10, 15).
      {ssGray, 2, 4, {0b00011011}, 4, {0x05, 0xAF}},
      // 4 → 8: × 255 ÷ 15.
      {ssGray, 4, 8, {0xF1, 0x70}, 3, {255, 17, 119}},
      // 8 → 4: × 15 ÷ 255, truncated (128 → 7.53 → 7; 16 → 0.94 → 0).
      {ssIndexed, 8, 4, {255, 128, 16, 17}, 4, {0xF7, 0x01}},
      // 4 → 2: × 3 ÷ 15 (15 → 3, 7 → 1, 10 → 2, 4 → 0).
      {ssIndexed, 4, 2, {0xF7, 0xA4}, 4, {0b11011000}},
      // 8 → 1: 255 → 1, 254 → 0.
      {ssGray, 8, 1, {255, 254, 0, 255}, 4, {0b10010000}},
      // 3 bits, fields across byte borders: 7, 0, 5 → × 255 ÷ 7 → 255, 0, 182.
      {ssGray, 3, 8, {0b11100010, 0b10000000}, 3, {255, 0, 182}},
      // 8 → 12 bits: × 4095 ÷ 255 = × 16.06 (255 → 4095, 1 → 16), packed high bits first.
      {ssIndexed, 8, 12, {255, 1}, 2, {0xFF, 0xF0, 0x10}},
  };
  for (const auto& c : cases) {
    const std::size_t size = c.expected.size();
    // The fill is 0 here because some rows end inside a byte, and the unused bits of that byte are
    // compared too.
    const Bytes out = Translate({c.scheme, ssIndexed, c.inBits, c.outBits}, c.source, size, c.count, 0xFF, 0);
    EXPECT_EQ(out, c.expected) << c.inBits << " -> " << c.outBits;
  }
}

TEST(ColorManager, BitRepackingWritesOnlyTheSelectedFields) {
  // An interlace pass (mask 128: pixels 0 and 8) into a row that holds earlier passes.
  TColorManager cm;
  Configure(cm, {ssIndexed, ssIndexed, 1, 1});
  // The source bits 0 and 1 go to pixels 0 and 8, the highest bits of the two target bytes. With
  // fill 0x7F the first byte stays 0x7F and the second becomes 0xFF; the other seven bits of each
  // are kept.
  EXPECT_EQ(Translate(cm, {0b01000000}, 2, 16, 0x80, 0x7F), (Bytes{0x7F, 0xFF}));
  EXPECT_EQ(Translate(cm, {0b10000000}, 2, 16, 0x80, 0x00), (Bytes{0x80, 0x00}));
  // 4-bit pixels 1, 3 (mask 0x55) between pixels kept from before.
  Configure(cm, {ssIndexed, ssIndexed, 4, 4});
  // Mask 0x55 selects the odd pixels, which are the low halves of the bytes: 9 goes to pixel 1 and
  // 0xC to pixel 3. Running it over fill 0x00 and then 0xFF shows that the high halves are neither
  // cleared nor set.
  EXPECT_EQ(Translate(cm, {0x9C}, 2, 4, 0x55, 0x00), (Bytes{0x09, 0x0C}));
  EXPECT_EQ(Translate(cm, {0x9C}, 2, 4, 0x55, 0xFF), (Bytes{0xF9, 0xFC}));
  // 2 → 4 bits with a mask.
  Configure(cm, {ssGray, ssGray, 2, 4});
  // Mask 0xA0 selects pixels 0 and 2. The samples 3 and 0 become 15 and 0, so the high halves
  // change to 0xF and 0 while the low halves keep the 1 of the fill.
  EXPECT_EQ(Translate(cm, {0b11000000}, 2, 3, 0xA0, 0x11), (Bytes{0xF1, 0x01}));
}

TEST(ColorManager, EqualDepthsWithFullMaskCopyWholeBytes) {
  // ⌈3 × 4 ÷ 8⌉ = 2 bytes: the low half of the second byte comes along, the third stays.
  EXPECT_EQ(Translate({ssIndexed, ssIndexed, 4, 4}, {0x12, 0x34, 0x56}, 3, 3, 0xFF, 0xEE),
            (Bytes{0x12, 0x34, 0xEE}));
  EXPECT_EQ(Translate({ssGray, ssGray, 8, 8}, {1, 2, 3}, 3, 3), (Bytes{1, 2, 3}));
}

TEST(ColorManager, SixteenBitIndexes) {
  struct {
    TSampleScheme scheme;
    int inBits, outBits;
    TSampleFlags flags;
    Bytes source, expected;
  } const cases[] = {
      {ssIndexed, 16, 16, 0, {0x12, 0x34, 0xFF, 0x00}, {0x12, 0x34, 0xFF, 0x00}},
      {ssIndexed, 16, 16, sfSwapBytes, {0x12, 0x34, 0xFF, 0x00}, {0x34, 0x12, 0x00, 0xFF}},
      // 16 → 8: × 255 ÷ 65535 (65535 → 255, 257 → 1, 256 → 0).
      {ssIndexed, 16, 8, 0, {0xFF, 0xFF, 0x01, 0x01, 0x00, 0x01}, {255, 1, 0}},
      // 16 → 4: × 15 ÷ 65535 (32768 → 7.5 → 7, 65535 → 15).
      {ssIndexed, 16, 4, sfSwapBytes, {0x80, 0x00, 0xFF, 0xFF}, {0x7F}},
      // 4 → 16: × 65535 ÷ 15 (1 → 4369), little-endian.
      {ssIndexed, 4, 16, sfSwapBytes, {0xF1}, {0xFF, 0xFF, 0x11, 0x11}},
      // 8 → 16: × 257.
      {ssIndexed, 8, 16, 0, {1, 255}, {0x01, 0x01, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    // The pixel count follows from the source size: four bytes at 16 bits are two pixels, and one
    // byte at 4 bits is two as well.
    const std::int64_t count = static_cast<std::int64_t>(c.source.size() * 8 / c.inBits);
    EXPECT_EQ(Translate({c.scheme, ssIndexed, c.inBits, c.outBits, c.flags}, c.source, c.expected.size(), count),
              c.expected)
        << c.inBits << " -> " << c.outBits;
  }
}

TEST(ColorManager, GreyCopy) {
  // The grey sources go to an indexed target, which takes the same single-sample path. With
  // sfSwapBytes the input is read high byte first, while a 16-bit result is written low byte
  // first, so 0x12, 0x34 comes out as 0x34, 0x12.
  struct {
    TSampleScheme scheme;
    int inBits, outBits;
    TSampleFlags flags;
    Bytes source, expected;
    std::int64_t count;
  } const cases[] = {
      {ssGray, 16, 8, sfSwapBytes, {0xFF, 0xFF, 0x80, 0x00, 0x01, 0x01}, {255, 127, 1}, 3},
      {ssGray, 16, 8, 0, {0x00, 0x80}, {127}, 1},
      {ssGray, 8, 16, 0, {1, 128}, {0x01, 0x01, 0x80, 0x80}, 2},
      {ssGray, 16, 16, sfSwapBytes, {0x12, 0x34}, {0x34, 0x12}, 1},
      // Grey with alpha: the alpha sample is skipped.
      {ssGrayAlpha, 8, 8, 0, {10, 200, 20, 100}, {10, 20}, 2},
      {ssGrayAlpha, 16, 8, sfSwapBytes, {0x80, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}, {127, 255}, 2},
      {ssGrayAlpha, 8, 16, 0, {2, 9}, {0x02, 0x02}, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Translate({c.scheme, ssIndexed, c.inBits, c.outBits, c.flags}, c.source, c.expected.size(), c.count),
              c.expected)
        << c.scheme << " " << c.inBits << " -> " << c.outBits;
}

// ---------------------------------------------------------------- CMYK, Lab, YCbCr

TEST(ColorManager, CmykEightBit) {
  // Ink amounts in, light out: no ink gives white, and full black gives 0 whatever the other inks
  // are. Results are truncated, so 136.8 becomes 136.
  struct {
    std::uint8_t c, m, y, k;
    std::uint8_t r, g, b;
  } const cases[] = {
      {0, 0, 0, 0, 255, 255, 255},
      {0, 0, 0, 255, 0, 0, 0},
      {255, 17, 99, 255, 0, 0, 0},
      {255, 255, 255, 0, 0, 0, 0},
      // (255 − C)(255 − K) ÷ 255: 155 × 225 ÷ 255 = 136.8, 205 × 225 ÷ 255 = 180.9, 225.
      {100, 50, 0, 30, 136, 180, 225},
      // 127 × 127 ÷ 255 = 63.25.
      {128, 128, 128, 128, 63, 63, 63},
  };
  for (const auto& c : cases) {
    const Bytes source = {c.c, c.m, c.y, c.k};
    EXPECT_EQ(Translate({ssCMYK, ssBGR}, source, 3, 1), (Bytes{c.b, c.g, c.r}));
    // The fourth source sample is black ink, not alpha, so the fourth byte of an RGBA target is
    // left alone.
    EXPECT_EQ(Translate({ssCMYK, ssRGBA}, source, 4, 1), (Bytes{c.r, c.g, c.b, 0xEE}));
    TColorManager cm;
    Configure(cm, {ssCMYK, ssBGRA});
    EXPECT_EQ(TranslatePlanes(cm, {{c.c}, {c.m}, {c.y}, {c.k}}, 4, 1), (Bytes{c.b, c.g, c.r, 0xEE}));
  }
}

TEST(ColorManager, CmykSixteenBitComputesInSixtyFourBits) {
  // 255 − ((C + K − C × K ÷ 65535) × 255 ÷ 65535); for C = K = 50000 the
  // product 2.5e9 is beyond 32-bit signed: 38147, 61853, 240 → 15.
  struct {
    // Worked through for 32768 and 32768: the product ÷ 65535 is 16384, the sum less that is
    // 49152, which scales to 191, and 255 − 191 = 64.
    std::uint16_t c, k;
    std::uint8_t v;
  } const cases[] = {
      {0, 0, 255},      {0, 65535, 0},     {65535, 0, 0},       {32768, 32768, 64},
      {50000, 50000, 15}, {40000, 50000, 24}, {1000, 60000, 22},
  };
  for (const auto& c : cases) {
    const auto hi = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
    const auto lo = [](std::uint16_t v) { return static_cast<std::uint8_t>(v); };
    // C in the cyan sample only: red carries the result.
    const Bytes big = {hi(c.c), lo(c.c), 0, 0, 0, 0, hi(c.k), lo(c.k)};
    const Bytes out = Translate({ssCMYK, ssRGB, 16, 8, sfSwapBytes}, big, 3, 1);
    EXPECT_EQ(out[0], c.v) << c.c << " " << c.k;
    // The same ink amount in all three colour samples must give the same value in each channel.
    // Low bytes come first here, as no swap flag is set.
    const Bytes little = {lo(c.c), hi(c.c), lo(c.c), hi(c.c), lo(c.c), hi(c.c), lo(c.k), hi(c.k)};
    EXPECT_EQ(Translate({ssCMYK, ssBGR, 16, 8}, little, 3, 1), (Bytes{c.v, c.v, c.v})) << c.c << " " << c.k;
  }
}

TEST(ColorManager, Lab) {
  // From the formulas in double precision; none of the results lies near a half.
  struct {
    // With sfLabBytes, lightness 0 to 255 stands for 0 to 100, so 20 means 7.84; without it the
    // byte is the lightness itself. With sfLabOffset, a and b are stored plus 128, so 128 is
    // neutral; without it they are signed bytes and 0 is neutral.
    std::uint8_t l, a, b;
    TSampleFlags flags;
    std::uint8_t r, g, bl;
  } const cases[] = {
      {0, 128, 128, sfLabBytes | sfLabOffset, 0, 0, 0},
      {255, 128, 128, sfLabBytes | sfLabOffset, 255, 255, 255},         // 254.745, 255, 255
      {128, 128, 128, sfLabBytes | sfLabOffset, 47, 47, 47},            // 47.34, 47.39, 47.39
      {128, 200, 60, sfLabBytes | sfLabOffset, 106, 12, 211},           // 105.76, 12.46, 211.47
      {180, 90, 170, sfLabBytes | sfLabOffset, 54, 130, 30},            // 54.46, 129.93, 29.87
      {20, 128, 128, sfLabBytes | sfLabOffset, 2, 2, 2},                // L* 7.84: the linear branch
      {50, 0, 0, 0, 47, 47, 47},                                        // 46.92, 46.97, 46.97
      {50, 20, 236, 0, 63, 39, 80},                                     // b* = −20 as a signed byte
      {60, 128, 0, 0, 0, 125, 66},                                      // a* = −128: red −94.7 clamps
      {5, 0, 0, 0, 1, 1, 1},                                            // 1.41: the linear branch
      {7, 0, 0, 0, 2, 2, 2},                                            // 1.974
      {10, 80, 0, 0, 38, 0, 4},                                         // green −8.16 clamps
      {100, 100, 100, sfLabOffset, 67, 255, 255},                       // 66.94, 300.8, 385.9
  };
  for (const auto& c : cases) {
    // Results are rounded to nearest and then clamped to a byte: 129.93 becomes 130 and 300.8
    // becomes 255.
    EXPECT_EQ(Translate({ssLab, ssBGR, 8, 8, c.flags}, {c.l, c.a, c.b}, 3, 1), (Bytes{c.bl, c.g, c.r}))
        << int(c.l) << " " << int(c.a) << " " << int(c.b);
    TColorManager cm;
    Configure(cm, {ssLab, ssRGBA, 8, 8, c.flags});
    // The planar path has to give the same colour, and must not write the fourth byte of the RGBA
    // target.
    EXPECT_EQ(TranslatePlanes(cm, {{c.l}, {c.a}, {c.b}}, 4, 1), (Bytes{c.r, c.g, c.bl, 0xEE}));
  }
  // 16-bit samples are reduced to 8 bits first: 0x8000 → 127, 0xC000 → 191,
  // 0x4000 → 63, and (127, 191, 63) gives 88.86, 17.92, 198.28.
  EXPECT_EQ(Translate({ssLab, ssRGB, 16, 8, sfLabBytes | sfLabOffset}, {0x00, 0x80, 0x00, 0xC0, 0x00, 0x40}, 3, 1),
            (Bytes{89, 18, 198}));
  // The same three samples with their bytes exchanged, now read with the swap flag.
  EXPECT_EQ(Translate({ssLab, ssRGB, 16, 8, sfLabBytes | sfLabOffset | sfSwapBytes},
                      {0x80, 0x00, 0xC0, 0x00, 0x40, 0x00}, 3, 1),
            (Bytes{89, 18, 198}));
}

TEST(ColorManager, YCbCrWithTheDefaultWeights) {
  // Tables from the single-precision weights: red-from-Cr[255] = round(1.402 × 127 = 178.05),
  // green-from-Cr[255] = −round(90.70), green-from-Cb[0] = −round(−44.05),
  // blue-from-Cb[0] = round(−226.82), and so on.
  struct {
    // Traced for (100, 90, 200): Cr lies 72 above 128 and Cb 38 below it. Red is 100 + 101, green
    // 100 − 51 + 13 = 62 and blue 100 − 67 = 33.
    std::uint8_t y, cb, cr;
    std::uint8_t r, g, b;
  } const cases[] = {
      {128, 128, 128, 128, 128, 128}, {128, 128, 255, 255, 37, 128}, {128, 0, 128, 128, 172, 0},
      {100, 90, 200, 201, 62, 33},    {200, 50, 60, 105, 255, 62},   {0, 255, 255, 178, 0, 225},
      {16, 128, 0, 0, 107, 16},
  };
  for (const auto& c : cases) {
    // Sums beyond a byte are clamped: (128, 128, 255) gives red 128 + 178 = 306, stored as 255.
    EXPECT_EQ(Translate({ssYCbCr, ssBGR}, {c.y, c.cb, c.cr}, 3, 1), (Bytes{c.b, c.g, c.r}))
        << int(c.y) << " " << int(c.cb) << " " << int(c.cr);
    TColorManager cm;
    Configure(cm, {ssYCbCr, ssRGB});
    EXPECT_EQ(TranslatePlanes(cm, {{c.y}, {c.cb}, {c.cr}}, 3, 1), (Bytes{c.r, c.g, c.b}));
  }
  // 16-bit samples are scaled to 8 bits first: 0x8080 → 128, 0xFFFF → 255.
  EXPECT_EQ(Translate({ssYCbCr, ssRGB, 16, 8, sfSwapBytes}, {0x80, 0x80, 0x80, 0x80, 0xFF, 0xFF}, 3, 1),
            (Bytes{255, 37, 128}));
}

TEST(ColorManager, YCbCrTablesRoundHalvesToEven) {
  // Weights 0.25, 0.5, 0.25: red-from-Cr = round(1.5 d), green-from-Cr = −round(0.75 d).
  // d = 3: 4.5 → 4 and 2.25 → 2; d = −3: −4.5 → −4; d = 1: 1.5 → 2, 0.75 → 1.
  const float weights[] = {0.25f, 0.5f, 0.25f};
  // The two green parts are rounded one by one. For (100, 130, 130) each is 1.5 and becomes 2, so
  // green is 96; rounding their sum of 3 would give 97.
  struct {
    std::uint8_t y, cb, cr;
    std::uint8_t r, g, b;
  } const cases[] = {
      {100, 128, 131, 104, 98, 100}, {100, 128, 125, 96, 102, 100}, {100, 128, 129, 102, 99, 100},
      {100, 131, 128, 100, 98, 104}, {100, 130, 130, 103, 96, 103},
  };
  for (const auto& c : cases) {
    TColorManager cm;
    // Weights are not part of TSetup, so they are set on the manager directly before the row is
    // translated.
    cm.SetChromaParameters(weights, 1, 1);
    Configure(cm, {ssYCbCr, ssRGB});
    EXPECT_EQ(Translate(cm, {c.y, c.cb, c.cr}, 3, 1), (Bytes{c.r, c.g, c.b}))
        << int(c.y) << " " << int(c.cb) << " " << int(c.cr);
  }
}

TEST(ColorManager, PhotoYccUsesItsOwnChromaZeroes) {
  TColorManager cm;
  Configure(cm, {ssPhotoYCC, ssBGR});
  // Cb 156 and Cr 137 are neutral.
  EXPECT_EQ(Translate(cm, {100, 156, 137}, 3, 1), (Bytes{100, 100, 100}));
  // d(Cr) = −37, d(Cb) = 44: red 100 − 52, green 100 + 26 − 15, blue 100 + 78.
  EXPECT_EQ(Translate(cm, {100, 200, 100}, 3, 1), (Bytes{178, 111, 48}));
  // Changing the weights rebuilds the tables: with Kr 0.25, Kg 0.5 and Cr = 137 + 3: red 100 + round(4.5).
  const float weights[] = {0.25f, 0.5f, 0.25f};
  // The manager has already converted two rows with tables from the default weights, so this call
  // has to make those tables invalid. The subsampling passed along does not affect a single row of
  // pixels.
  cm.SetChromaParameters(weights, 2, 2);
  // 4.5 goes to the even 4, so red is 104; green loses round(2.25) = 2.
  EXPECT_EQ(Translate(cm, {100, 156, 140}, 3, 1), (Bytes{100, 98, 104}));
}

// ---------------------------------------------------------------- depths

TEST(ColorManager, SixteenBitOutputWidensEightBitResults) {
  // 8-bit results × 65535 ÷ 255 (= × 257), little-endian; 16-bit RGB is copied.
  EXPECT_EQ(Translate({ssRGB, ssBGR, 8, 16}, {1, 2, 3}, 6, 1), (Bytes{3, 3, 2, 2, 1, 1}));
  // With 16 bits on both sides the values keep their full precision; only the byte order changes,
  // and alpha comes along.
  EXPECT_EQ(Translate({ssRGBA, ssRGBA, 16, 16, sfSwapBytes}, {0x12, 0x34, 0, 1, 0, 2, 0xAB, 0xCD}, 8, 1),
            (Bytes{0x34, 0x12, 1, 0, 2, 0, 0xCD, 0xAB}));
  EXPECT_EQ(Translate({ssCMYK, ssBGR, 8, 16}, {0, 0, 0, 255}, 6, 1), Bytes(6, 0));
  // 100 × 257 is 0x6464, so both bytes of each sample are 100.
  EXPECT_EQ(Translate({ssYCbCr, ssRGB, 8, 16}, {100, 128, 128}, 6, 1), (Bytes{100, 100, 100, 100, 100, 100}));
}

TEST(ColorManager, ColourConvertersLeaveOtherDepthsUntouched) {
  // A converter exists for these scheme pairs, so no exception is raised; it just does not handle
  // the depth and writes nothing. This differs from the pairs without a converter, which raise.
  struct {
    TSampleScheme in, out;
    int inBits, outBits;
  } const cases[] = {
      {ssRGB, ssBGR, 4, 8}, {ssRGB, ssBGR, 8, 5}, {ssCMYK, ssBGR, 12, 8}, {ssLab, ssBGR, 1, 8},
      {ssYCbCr, ssBGR, 8, 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Translate({c.in, c.out, c.inBits, c.outBits}, Bytes(8, 0x55), 8, 2), Bytes(8, 0xEE))
        << c.in << " " << c.inBits << " -> " << c.outBits;
}

// ---------------------------------------------------------------- bounds and re-selection

TEST(ColorManager, RowsNeverReachPastTheirSizes) {
  // Source for one and a half pixels: only the whole one is converted.
  EXPECT_EQ(Translate({ssRGB, ssBGR}, {1, 2, 3, 4, 5}, 9, 3), (Bytes{3, 2, 1, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
  // Target for two and a third pixels.
  EXPECT_EQ(Translate({ssRGB, ssBGR}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 7, 3), (Bytes{3, 2, 1, 6, 5, 4, 0xEE}));
  // RGBA without alpha out: the last pixel needs its three colour bytes only.
  EXPECT_EQ(Translate({ssRGBA, ssRGB}, {1, 2, 3, 4, 5, 6, 7}, 6, 2), (Bytes{1, 2, 3, 5, 6, 7}));
  // RGB into BGRA: the last pixel's untouched alpha byte need not be there.
  EXPECT_EQ(Translate({ssRGB, ssBGRA}, {1, 2, 3, 4, 5, 6}, 7, 2), (Bytes{3, 2, 1, 0xEE, 6, 5, 4}));
  // A 16-bit source cut inside a sample.
  EXPECT_EQ(Translate({ssGray, ssGray, 16, 8}, {0xFF, 0xFF, 0xFF}, 2, 2), (Bytes{255, 0xEE}));
  // Bit-packed rows: one source byte holds eight 1-bit pixels; two target bytes hold four 4-bit ones.
  EXPECT_EQ(Translate({ssIndexed, ssIndexed, 1, 4}, {0xFF}, 6, 12, 0xFF, 0), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
  // Now the target is the limit: the source holds 16 pixels, but two bytes take only four of 4
  // bits.
  EXPECT_EQ(Translate({ssIndexed, ssIndexed, 1, 4}, {0xFF, 0xFF}, 2, 12, 0xFF, 0), (Bytes{0xFF, 0xFF}));
  // A count of 1000 is far beyond both rows. This line ends at the target's size, the next at the
  // source's.
  EXPECT_EQ(Translate({ssIndexed, ssIndexed, 8, 8}, {1, 2, 3}, 2, 1000), (Bytes{1, 2}));
  EXPECT_EQ(Translate({ssIndexed, ssIndexed, 8, 8}, {1, 2}, 3, 1000), (Bytes{1, 2, 0xEE}));
  // A huge count with small rows.
  EXPECT_EQ(Translate({ssCMYK, ssBGR}, {0, 0, 0, 0}, 3, std::int64_t(1) << 40), (Bytes{255, 255, 255}));
  // A count this large would overflow if it were multiplied by a bigger sample size in 64 bits, so
  // the row sizes have to limit the result.
  EXPECT_EQ(Translate({ssIndexed, ssIndexed, 4, 4}, {0x12}, 1, std::int64_t(1) << 60), (Bytes{0x12}));

  TColorManager cm;
  Configure(cm, {ssRGB, ssBGR});
  // One short plane limits the row; too few planes convert nothing.
  EXPECT_EQ(TranslatePlanes(cm, {{1, 4}, {2, 5}, {3}}, 6, 2), (Bytes{3, 2, 1, 0xEE, 0xEE, 0xEE}));
  // RGB input needs three planes. Too few are not an error; the row is left as it is.
  EXPECT_EQ(TranslatePlanes(cm, {{1, 4}, {2, 5}}, 6, 2), Bytes(6, 0xEE));
  Configure(cm, {ssRGBA, ssBGRA});
  // With alpha in the output the fourth plane is required, unlike in the planar test above, where
  // RGBA goes to RGB and three planes are enough.
  EXPECT_EQ(TranslatePlanes(cm, {{1}, {2}, {3}}, 4, 1), Bytes(4, 0xEE));
  // A mask: the source runs out after its second selected pixel.
  Configure(cm, {ssRGB, ssRGB});
  // Mask 0xA8 selects pixels 0, 2 and 4. The source holds two pixels, so pixel 4 keeps the fill.
  EXPECT_EQ(Translate(cm, {1, 2, 3, 4, 5, 6}, 15, 5, 0xA8),
            (Bytes{1, 2, 3, 0xEE, 0xEE, 0xEE, 4, 5, 6, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
  // No source at all.
  Bytes target(3, 0xEE);
  // An empty list of rows is accepted and writes nothing.
  cm.TranslateRow(std::span<const TSampleRow>(), target, 1, 0xFF);
  EXPECT_EQ(target, Bytes(3, 0xEE));
}

TEST(ColorManager, ChangedSettingsChooseTheConverterAgain) {
  TColorManager cm;
  Configure(cm, {ssRGB, ssBGR});
  EXPECT_EQ(Translate(cm, {1, 2, 3}, 3, 1), (Bytes{3, 2, 1}));
  // The manager already holds a converter for RGB to BGR. Each setter below has to drop the
  // current choice, or the next row would still be converted the old way.
  cm.SetOutputScheme(ssRGB);
  EXPECT_EQ(Translate(cm, {1, 2, 3}, 3, 1), (Bytes{1, 2, 3}));
  cm.SetInputScheme(ssCMYK);
  EXPECT_EQ(Translate(cm, {0, 0, 0, 255}, 3, 1), (Bytes{0, 0, 0}));
  cm.SetInputScheme(ssGray);
  // Grey input against the RGB output set before: a setting in between may form an impossible
  // pair, and it matters only because a row is translated now.
  EXPECT_EQ(MessageOf([&] { Translate(cm, {0}, 1, 1); }), SIndexedConversionUnsupported);
  // After the exception the manager stays usable; a matching output scheme is all it needs.
  cm.SetOutputScheme(ssGray);
  EXPECT_EQ(Translate(cm, {7}, 1, 1), (Bytes{7}));
}

// ---------------------------------------------------------------- palettes

TEST(ColorManager, ColorPaletteLayouts) {
  // The layout numbers used below: 0 is three interleaved bytes, 1 the same with a fourth byte
  // that is skipped, 2 and 3 are planes of bytes. 4 to 7 repeat this with 16-bit samples.
  const std::vector<TRGBQuad> two = {Rgb(10, 20, 30), Rgb(40, 50, 60)};
  const std::vector<TRGBQuad> reversedTwo = {Rgb(30, 20, 10), Rgb(60, 50, 40)};
  TColorManager cm;
  // The temporary Bytes lives until the end of the full expression, so the row stays valid during
  // the call.
  EXPECT_EQ(cm.MakeColorPalette(TSampleRow(Bytes{10, 20, 30, 40, 50, 60}), 0, 2, false), two);
  EXPECT_EQ(cm.MakeColorPalette(TSampleRow(Bytes{10, 20, 30, 40, 50, 60}), 0, 2, true), reversedTwo);
  EXPECT_EQ(cm.MakeColorPalette(TSampleRow(Bytes{10, 20, 30, 99, 40, 50, 60, 99}), 1, 2, false), two);
  EXPECT_EQ(cm.MakeColorPalette(TSampleRow(Bytes{10, 20, 30, 99, 40, 50, 60, 99}), 1, 2, true), reversedTwo);
  const std::vector<Bytes> planes = {{10, 40}, {20, 50}, {30, 60}};
  const std::vector<TSampleRow> planeRows(planes.begin(), planes.end());
  // The reversed flag exchanges red and blue for interleaved data only. For planes the order of
  // the rows decides, so both values of the flag give the same palette.
  for (int layout : {2, 3})
    for (bool reversed : {false, true}) EXPECT_EQ(cm.MakeColorPalette(planeRows, layout, 2, reversed), two);

  // 16-bit values through v × 255 ÷ 65535: 65535 → 255, 32768 → 127, 257 → 1, 0 → 0.
  const std::vector<TRGBQuad> wide = {Rgb(255, 127, 1), Rgb(0, 1, 255)};
  // Two entries, low byte first: 65535, 32768, 257 and then 0, 257, 65535.
  const Bytes little = {0xFF, 0xFF, 0x00, 0x80, 0x01, 0x01, 0x00, 0x00, 0x01, 0x01, 0xFF, 0xFF};
  EXPECT_EQ(cm.MakeColorPalette(TSampleRow(little), 4, 2, false), wide);
  EXPECT_EQ(cm.MakeColorPalette(TSampleRow(little), 4, 2, true),
            (std::vector<TRGBQuad>{Rgb(1, 127, 255), Rgb(255, 1, 0)}));
  // The same two entries with a fourth sample of 9, 9 after each, which must not show up in the
  // result.
  const Bytes little4 = {0xFF, 0xFF, 0x00, 0x80, 0x01, 0x01, 9, 9, 0x00, 0x00, 0x01, 0x01, 0xFF, 0xFF, 9, 9};
  EXPECT_EQ(cm.MakeColorPalette(TSampleRow(little4), 5, 2, false), wide);
  const std::vector<Bytes> widePlanes = {{0xFF, 0xFF, 0, 0}, {0x00, 0x80, 0x01, 0x01}, {0x01, 0x01, 0xFF, 0xFF}};
  EXPECT_EQ(cm.MakeColorPalette(std::vector<TSampleRow>(widePlanes.begin(), widePlanes.end()), 6, 2, false), wide);
  // The swap flag of the input side applies to palette data as well as to rows.
  cm.SetInputFlags(sfSwapBytes);
  const std::vector<Bytes> bigPlanes = {{0xFF, 0xFF, 0, 0}, {0x80, 0x00, 0x01, 0x01}, {0x01, 0x01, 0xFF, 0xFF}};
  EXPECT_EQ(cm.MakeColorPalette(std::vector<TSampleRow>(bigPlanes.begin(), bigPlanes.end()), 7, 2, true), wide);

  // Gamma applies to the components when the output flags ask for it.
  cm.SetInputFlags(0);
  cm.ChangeGamma(1.0f, 0.5f);
  cm.SetOutputFlags(sfGamma);
  EXPECT_EQ(cm.MakeColorPalette(TSampleRow(Bytes{10, 20, 30, 40, 50, 60}), 0, 2, false),
            (std::vector<TRGBQuad>{Rgb(Squared(10), Squared(20), Squared(30)),
                                   Rgb(Squared(40), Squared(50), Squared(60))}));
  // As with rows, a 16-bit component is scaled to 8 bits first and then goes through the gamma
  // table: 32768 → 127 → Squared(127).
  EXPECT_EQ(cm.MakeColorPalette(TSampleRow(little), 4, 1, false),
            (std::vector<TRGBQuad>{Rgb(255, Squared(127), Squared(1))}));

  // 8 and −1 lie just outside the known layouts 0 to 7.
  EXPECT_EQ(MessageOf([&] { cm.MakeColorPalette(TSampleRow(little), 8, 1, false); }), SNoConversionFound);
  EXPECT_EQ(MessageOf([&] { cm.MakeColorPalette(TSampleRow(little), -1, 1, false); }), SNoConversionFound);
}

TEST(ColorManager, ColorPaletteIsBoundedByItsDataAndTo256Entries) {
  TColorManager cm;
  // Three entries asked for, two held: the third is black.
  EXPECT_EQ(cm.MakeColorPalette(TSampleRow(Bytes{10, 20, 30, 40, 50, 60, 70}), 0, 3, false),
            (std::vector<TRGBQuad>{Rgb(10, 20, 30), Rgb(40, 50, 60), Rgb(0, 0, 0)}));
  // The second plane holds one entry only, so just the first entry is complete; the second is
  // black as a whole, not in its green part alone.
  const std::vector<Bytes> planes = {{1, 2}, {3}, {5, 6}};
  EXPECT_EQ(cm.MakeColorPalette(std::vector<TSampleRow>(planes.begin(), planes.end()), 2, 2, false),
            (std::vector<TRGBQuad>{Rgb(1, 3, 5), Rgb(0, 0, 0)}));
  // Too few planes: all black.
  EXPECT_EQ(cm.MakeColorPalette(std::vector<TSampleRow>(planes.begin(), planes.begin() + 2), 2, 2, false),
            (std::vector<TRGBQuad>{Rgb(0, 0, 0), Rgb(0, 0, 0)}));
  // 300 entries held: 256 kept.
  Bytes many(900);
  // Entry n has n in all three components, so entry 255 tells whether the first 256 entries were
  // the ones kept.
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<std::uint8_t>(i / 3);
  const std::vector<TRGBQuad> palette = cm.MakeColorPalette(TSampleRow(many), 0, 300, false);
  // Has to stop the test if the size is wrong, because the next line reads entry 255.
  ASSERT_EQ(palette.size(), 256u);
  EXPECT_EQ(palette[255], Grey(255));
  // Zero and negative counts give an empty palette instead of an error.
  EXPECT_TRUE(cm.MakeColorPalette(TSampleRow(many), 0, 0, false).empty());
  EXPECT_TRUE(cm.MakeColorPalette(TSampleRow(many), 0, -5, false).empty());
}

TEST(ColorManager, ColorPaletteFollowsRescaledIndexes) {
  TColorManager cm;
  // 2-bit indexes widened to 4 bits (× 15 ÷ 3): entry i takes entry i × 3 ÷ 15.
  cm.SetInputBits(2);
  cm.SetOutputBits(4);
  const Bytes four = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
  const std::vector<TRGBQuad> sixteen = cm.MakeColorPalette(TSampleRow(four), 0, 4, false);
  ASSERT_EQ(sixteen.size(), 16u);
  // i × 3 ÷ 15 is i ÷ 5 in whole numbers: entries 0 to 4 take the first colour, 5 to 9 the second,
  // and only entry 15 takes the fourth.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(sixteen[i], Grey(static_cast<std::uint8_t>(1 + i / 5))) << i;
  // The widened indexes 0, 5, 10, 15 meet the file's four entries.
  for (int v = 0; v < 4; ++v) EXPECT_EQ(sixteen[v * 5], Grey(static_cast<std::uint8_t>(v + 1)));

  // 1 bit into 8: entry 255 alone takes entry 1.
  cm.SetInputBits(1);
  cm.SetOutputBits(8);
  // Rescaled 1-bit samples are 0 or 255. The entry for i is i ÷ 255, so 0 to 254 all take the
  // first colour.
  const std::vector<TRGBQuad> wide = cm.MakeColorPalette(TSampleRow(Bytes{0, 0, 0, 255, 255, 255}), 0, 2, false);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(wide[0], Grey(0));
  EXPECT_EQ(wide[254], Grey(0));
  EXPECT_EQ(wide[255], Grey(255));

  // A 16-bit colour map for 8-bit output: entry i takes map entry 257 i, whose
  // red is 257 i × 255 ÷ 65535 = i; the 65536 entries are all available.
  cm.SetInputBits(16);
  // 65536 entries of two bytes each.
  Bytes red(131072), green(131072), blue(131072);
  // Entry j has red j, stored low byte first, so the red of a palette entry tells which map entry
  // it was taken from. Green is the same throughout and blue stays 0.
  for (std::uint32_t j = 0; j < 65536; ++j) {
    red[2 * j] = static_cast<std::uint8_t>(j);
    red[2 * j + 1] = static_cast<std::uint8_t>(j >> 8);
    green[2 * j + 1] = 0x80;  // 32768 → 127
  }
  const std::vector<TSampleRow> map = {red, green, blue};
  // Here the count is far above 256 and must not be cut before the resampling: entry 255 needs map
  // entry 65535.
  const std::vector<TRGBQuad> fromMap = cm.MakeColorPalette(map, 6, 65536, false);
  ASSERT_EQ(fromMap.size(), 256u);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(fromMap[i], Rgb(static_cast<std::uint8_t>(i), 127, 0)) << i;

  // Same depths: no resampling, the entries given.
  cm.SetInputBits(8);
  // Four entries stay four; the palette is not filled up to the 256 that 8 bits could address.
  EXPECT_EQ(cm.MakeColorPalette(TSampleRow(four), 0, 4, false).size(), 4u);
}

TEST(ColorManager, GrayPalette) {
  // The count is 2 to the power of bits × samples, at most 256: 4 × 3 gives 256, and 1 × 2 gives
  // 4. The step is 255 ÷ (count − 1), truncated, so 3 bits give steps of 36 and end at 252, not at
  // 255.
  struct {
    int bits, samples;
    std::size_t count;
    int step;
  } const cases[] = {{1, 1, 2, 255}, {2, 1, 4, 85}, {3, 1, 8, 36}, {4, 1, 16, 17},
                     {8, 1, 256, 1}, {16, 1, 256, 1}, {4, 3, 256, 1}, {1, 2, 4, 85}};
  for (const auto& c : cases) {
    TColorManager cm;
    cm.SetOutputBits(c.bits);
    cm.SetOutputSamples(c.samples);
    const std::vector<TRGBQuad> up = cm.MakeGrayPalette(false), down = cm.MakeGrayPalette(true);
    ASSERT_EQ(up.size(), c.count) << c.bits << "x" << c.samples;
    ASSERT_EQ(down.size(), c.count);
    for (std::size_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(up[i], Grey(static_cast<std::uint8_t>(i * c.step))) << c.bits << ": " << i;
      // The reversed palette is the same list read from the end.
      EXPECT_EQ(down[c.count - 1 - i], up[i]);
    }
  }
  TColorManager cm;
  cm.SetOutputBits(1);
  cm.SetOutputSamples(1);
  EXPECT_EQ(cm.MakeGrayPalette(false), (std::vector<TRGBQuad>{Grey(0), Grey(255)}));
  EXPECT_EQ(cm.MakeGrayPalette(true), (std::vector<TRGBQuad>{Grey(255), Grey(0)}));
  // Gamma: the table at each level (levels 0, 85, 170, 255 with exponent 2).
  cm.ChangeGamma(1.0f, 0.5f);
  cm.SetOutputFlags(sfGamma);
  cm.SetOutputBits(2);
  // 85 squared ÷ 255 is 28.3 and 170 squared ÷ 255 is 113.3. The sample count of 1 is still in
  // force from above.
  EXPECT_EQ(cm.MakeGrayPalette(false), (std::vector<TRGBQuad>{Grey(0), Grey(28), Grey(113), Grey(255)}));
  EXPECT_EQ(cm.MakeGrayPalette(true), (std::vector<TRGBQuad>{Grey(255), Grey(113), Grey(28), Grey(0)}));
}

TEST(ColorManager, PixelFormatForEachSide) {
  // Depths without a bitmap format of their own move to one that can hold the converted samples: 2
  // bits to pf4bit, 16 bits to pf8bit or pf24bit. Combinations with no such match give pfCustom.
  struct {
    int bits, samples;
    TPixelFormat format;
  } const cases[] = {
      {1, 1, pf1bit},   {2, 1, pf4bit},   {3, 1, pf4bit},    {4, 1, pf4bit},   {5, 1, pfCustom},
      {7, 1, pfCustom}, {8, 1, pf8bit},   {12, 1, pf8bit},   {16, 1, pf8bit},  {1, 3, pf15bit},
      {5, 3, pf15bit},  {6, 3, pf24bit},  {8, 3, pf24bit},   {16, 3, pf24bit}, {8, 4, pf32bit},
      {16, 4, pf32bit}, {4, 4, pfCustom}, {8, 2, pfCustom},  {1, 2, pfCustom},
  };
  for (const auto& c : cases) {
    TColorManager cm;
    cm.SetInputBits(c.bits);
    cm.SetInputSamples(c.samples);
    // If PixelFormatFor mixed up the sides, it would find these different values and fail.
    cm.SetOutputBits(c.bits == 1 ? 2 : 1);  // the other side answers differently
    cm.SetOutputSamples(c.samples == 1 ? 2 : 1);
    EXPECT_EQ(cm.PixelFormatFor(TColorSide::Input), c.format) << c.bits << "x" << c.samples;
    // A second manager with only its output side set; its input side keeps the defaults.
    TColorManager out;
    out.SetOutputBits(c.bits);
    out.SetOutputSamples(c.samples);
    EXPECT_EQ(out.PixelFormatFor(TColorSide::Output), c.format) << c.bits << "x" << c.samples;
  }
  TColorManager cm;  // 8 bits, 3 samples on both sides
  EXPECT_EQ(cm.PixelFormatFor(TColorSide::Input), pf24bit);
}

TEST(ColorManager, TwoBitGreyFillsAFourBitBitmap) {
  // The way a reader uses the manager: format and palette from the output
  // side, then rows straight into the scan lines.
  TColorManager cm;
  Configure(cm, {ssGray, ssGray, 2, 4});
  // Configure leaves the sample count at its default of 3, and with 4 bits that would give a grey
  // palette of 256 entries instead of 16.
  cm.SetOutputSamples(1);
  TBitmap bitmap;
  bitmap.SetPixelFormat(cm.PixelFormatFor(TColorSide::Output));
  ASSERT_EQ(bitmap.PixelFormat(), pf4bit);
  bitmap.SetSize(5, 1);
  // 16 entries in steps of 17. The samples 0, 1, 2, 3 are widened to 0, 5, 10, 15, which meet the
  // levels 0, 85, 170 and 255.
  bitmap.SetPalette(cm.MakeGrayPalette(false));
  const Bytes row = {0b00011011, 0b10000000};  // 0, 1, 2, 3, 2
  // The span covers the whole scan line, which may be longer than the pixels need; the count of 5
  // ends the conversion.
  cm.TranslateRow(TSampleRow(row), std::span<std::uint8_t>(bitmap.ScanLine(0), bitmap.RowPitch()), 5, 0xFF);
  const TColor expected[] = {RGBToColor(0, 0, 0), RGBToColor(85, 85, 85), RGBToColor(170, 170, 170),
                             RGBToColor(255, 255, 255), RGBToColor(170, 170, 170)};
  // GetPixel goes through the palette, so this checks the indexes and the palette together.
  for (int x = 0; x < 5; ++x) EXPECT_EQ(bitmap.GetPixel(x, 0), expected[x]) << x;
}

}  // namespace
