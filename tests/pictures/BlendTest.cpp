#include "pictures/Blend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(Blend, Div255RoundsToNearestOverTheWholeRange) {
  for (std::uint32_t v = 0; v <= 255 * 255; ++v)
    ASSERT_EQ(Div255(v), static_cast<std::uint32_t>(std::lround(v / 255.0))) << v;
}

struct TBlendCase {
  const char* name;
  TColor32 (*op)(TColor32, TColor32);
  TColor32 f, b, expected;
};

TEST(Blend, HandComputedResults) {
  const TBlendCase cases[] = {
      // Half red over opaque blue: R = 255·128/255 = 128, B = 255·127/255 = 127, A stays 255.
      {"blend over opaque", BlendReg, 0x80FF0000, 0xFF0000FF, 0xFF80007F},
      // Over transparent black the colour darkens and the alpha becomes 128.
      {"blend over transparent", BlendReg, 0x80FF0000, 0x00000000, 0x80800000},
      {"blend alpha 0 keeps the background", BlendReg, 0x00FF0000, 0x12345678, 0x12345678},
      {"blend alpha 255 takes the colour", BlendReg, 0xFF123456, 0x80ABCDEF, 0xFF123456},
      // Merge: weights 128·255 (F) and 128·127 (B): A = 48896/255 = 192,
      // R = 255·32640/48896 = 170, B = 255·16256/48896 = 85.
      {"merge of two halves", MergeReg, 0x80FF0000, 0x800000FF, 0xC0AA0055},
      {"merge over transparent keeps the colour", MergeReg, 0x80FF0000, 0x00000000, 0x80FF0000},
      {"merge over opaque equals blend", MergeReg, 0x80FF0000, 0xFF0000FF, 0xFF80007F},
  };
  for (const TBlendCase& c : cases) EXPECT_EQ(c.op(c.f, c.b), c.expected) << c.name;
}

TEST(Blend, MasterAlphaScalesTheForegroundAlpha) {
  // Opaque red at master alpha 128 over opaque black: half red.
  EXPECT_EQ(BlendRegEx(0xFFFF0000, 0xFF000000, 128), 0xFF800000u);
  // Alpha 128 at master alpha 128 is alpha 64 over transparent: merge keeps the colour.
  EXPECT_EQ(MergeRegEx(0x80FF0000, 0x00000000, 128), 0x40FF0000u);
  EXPECT_EQ(BlendRegEx(0xFFFF0000, 0xFF00FF00, 0), 0xFF00FF00u);
  EXPECT_EQ(BlendRegEx(0xFFFF0000, 0xFF00FF00, 1000), 0xFFFF0000u);
}

TEST(Blend, CombineWeighsAllFourChannels) {
  EXPECT_EQ(CombineReg(0xFF000000, 0x00FFFFFF, 128), 0x807F7F7Fu);
  EXPECT_EQ(CombineReg(0x11223344, 0x55667788, 255), 0x11223344u);
  EXPECT_EQ(CombineReg(0x11223344, 0x55667788, 0), 0x55667788u);
}

TEST(Blend, LinesApplyTheSameOperationToEveryPixel) {
  const TColor32 src[3] = {0x80FF0000, 0x00FFFFFF, 0xFF00FF00};
  TColor32 blended[3] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
  BlendLineEx(src, blended, 3, 255);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(blended[i], BlendReg(src[i], 0xFF0000FF)) << i;
  TColor32 merged[3] = {0x800000FF, 0x800000FF, 0x800000FF};
  MergeLineEx(src, merged, 3, 100);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(merged[i], MergeRegEx(src[i], 0x800000FF, 100)) << i;
}

TEST(Blend, TheBlendLineAgreesWithThePixelBlendForEveryAlphaAndMaster) {
  // Every source alpha under masters across the range, over backgrounds of
  // every alpha, with colours that vary from pixel to pixel.
  std::vector<TColor32> src, background;
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  for (std::uint32_t a = 0; a < 256; ++a)
    for (std::uint32_t ba : {0u, 1u, 128u, 254u, 255u}) {
      src.push_back(a << 24 | (next() & 0xFFFFFF));
      background.push_back(ba << 24 | (next() & 0xFFFFFF));
    }
  for (std::uint32_t master : {0u, 1u, 2u, 17u, 127u, 128u, 254u, 255u, 256u, 1000u}) {
    std::vector<TColor32> line = background;
    BlendLineEx(src.data(), line.data(), std::int64_t(line.size()), master);
    for (std::size_t i = 0; i < line.size(); ++i) {
      const TColor32 expected = master == 0 ? background[i] : BlendRegEx(src[i], background[i], master);
      ASSERT_EQ(line[i], expected) << "master " << master << ", pixel " << i;
    }
  }
}

}  // namespace
