/*
 * Draws small pictures through the resamplers of one shared table and compares the pixels that
 * come out. Most checks pass through the same steps: a source bitmap is filled, UseResampler gives
 * that source its resampler, and Draw scales it into a destination. The first tests work with
 * values that can be reckoned by hand, the next ones with rules such as flat colours, source edges
 * and clipping. The last one hashes whole outputs, so that even a change of one colour step shows.
 * Kernels, class names and clones are also tested without drawing.
 */
#include "pictures/Resamplers.h"

#include "pictures/Bitmap32.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Copies the row into a vector, so that a whole row can be compared with a written list of colours
// in one EXPECT_EQ.
std::vector<TColor32> Row(const TBitmap32& bitmap, std::int32_t y) {
  const TColor32* line = bitmap.ScanLine(y);
  return std::vector<TColor32>(line, line + bitmap.Width());
}

// The resamplers the program chooses from, by class and kernel.
struct TResamplerCase {
  const char* resampler;
  // Null for resamplers that take no kernel. UseResampler casts to TKernelResampler wherever this
  // is set, so a kernel may only stand beside that class.
  const char* kernel;
};
// The order counts: tests pick kAll[0], kAll[1] and kAll[2] by index, and the expected hashes of
// the last test follow the same order. A new entry belongs at the end, with a hash of its own.
const TResamplerCase kAll[] = {{"TNearestResampler", nullptr},         {"TDraftResampler", nullptr},
                               {"TLinearResampler", nullptr},          {"TKernelResampler", "TCosineKernel"},
                               {"TKernelResampler", "TSplineKernel"},  {"TKernelResampler", "TLanczosKernel"},
                               {"TKernelResampler", "TMitchellKernel"}};

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves this function only, and
// the calling test goes on.
void UseResampler(TBitmap32& bitmap, const TResamplerCase& c) {
  ASSERT_TRUE(bitmap.SetResamplerClassName(c.resampler));
  if (c.kernel) {
    ASSERT_TRUE(static_cast<TKernelResampler*>(bitmap.Resampler())->SetKernelClassName(c.kernel));
  }
}

std::string Name(const TResamplerCase& c) { return std::string(c.resampler) + (c.kernel ? c.kernel : ""); }

// The pixels come row after row and must number width × height, since they are copied straight
// into the source's bits. The resampler is set on the source, not on the destination. The source
// dies on return; the result is a separate bitmap.
std::unique_ptr<TBitmap32> Stretched(const std::vector<TColor32>& pixels, std::int32_t width, std::int32_t height,
                                     std::int32_t newWidth, std::int32_t newHeight, const TResamplerCase& c) {
  TBitmap32 src;
  src.SetSize(width, height);
  std::copy(pixels.begin(), pixels.end(), src.Bits());
  UseResampler(src, c);
  auto dst = std::make_unique<TBitmap32>();
  dst->SetSize(newWidth, newHeight);
  dst->Draw(dst->BoundsRect(), src.BoundsRect(), &src);
  return dst;
}

TEST(Resamplers, NearestAndLinearOnTwoPixelsToFour) {
  // Black and grey 200. The linear values between them are 0.25 × 200 = 50 (0x32) and 0.75 × 200 =
  // 150 (0x96).
  const std::vector<TColor32> pixels = {0xFF000000, 0xFFC8C8C8};
  EXPECT_EQ(Row(*Stretched(pixels, 2, 1, 4, 1, kAll[0]), 0),
            (std::vector<TColor32>{0xFF000000, 0xFF000000, 0xFFC8C8C8, 0xFFC8C8C8}));
  // Centres at −0.25, 0.25, 0.75, 1.25: the outer two clamp to the edge pixels.
  EXPECT_EQ(Row(*Stretched(pixels, 2, 1, 4, 1, kAll[2]), 0),
            (std::vector<TColor32>{0xFF000000, 0xFF323232, 0xFF969696, 0xFFC8C8C8}));
  // When enlarging, the draft resampler must give the same pixels as the linear one; it differs
  // when shrinking, as the next test shows.
  EXPECT_EQ(Row(*Stretched(pixels, 2, 1, 4, 1, kAll[1]), 0),
            (std::vector<TColor32>{0xFF000000, 0xFF323232, 0xFF969696, 0xFFC8C8C8}));
}

TEST(Resamplers, ShrinkingAveragesWhatLiesUnderAPixel) {
  // The greys are 0, 100, 200 and 255. Draft averages each pair: (0 + 100) / 2 = 50 (0x32) and
  // (200 + 255) / 2 = 227.5, rounded up to 228 (0xE4). Nearest takes the second pixel of each
  // pair, 100 and 255.
  const std::vector<TColor32> pixels = {0xFF000000, 0xFF646464, 0xFFC8C8C8, 0xFFFFFFFF};
  EXPECT_EQ(Row(*Stretched(pixels, 4, 1, 2, 1, kAll[1]), 0), (std::vector<TColor32>{0xFF323232, 0xFFE4E4E4}));
  EXPECT_EQ(Row(*Stretched(pixels, 4, 1, 2, 1, kAll[0]), 0), (std::vector<TColor32>{0xFF646464, 0xFFFFFFFF}));
}

TEST(Resamplers, EveryResamplerKeepsAFlatColour) {
  // Weights that do not add up to exactly one after rounding would shift a channel. The alpha of
  // 0x80 shows that alpha is filtered like the colours and not blended in.
  std::vector<TColor32> pixels(5 * 3, 0x80336699);
  for (const TResamplerCase& c : kAll)
    for (auto [w, h] : {std::pair{13, 7}, {2, 1}, {1, 1}}) {
      const auto result = Stretched(pixels, 5, 3, w, h, c);
      for (std::int32_t y = 0; y < h; ++y)
        for (TColor32 p : Row(*result, y)) ASSERT_EQ(p, 0x80336699u) << Name(c) << " " << w << "x" << h;
    }
}

TEST(Resamplers, NothingOutsideTheSourceRectangleBleedsIn) {
  // Red and blue around a green middle pixel; only the middle is drawn, enlarged.
  TBitmap32 src;
  // The order matters: Clear paints everything red, then the middle and its left neighbour are
  // set. A wide kernel enlarging one pixel ninefold would reach these neighbours unless it stopped
  // at the source rectangle.
  src.SetSize(3, 3);
  src.Clear(0xFFFF0000);
  src.SetPixel(1, 1, 0xFF00FF00);
  src.SetPixel(0, 1, 0xFF0000FF);
  for (const TResamplerCase& c : kAll) {
    UseResampler(src, c);
    TBitmap32 dst;
    dst.SetSize(9, 9);
    dst.Draw(dst.BoundsRect(), Rect(1, 1, 2, 2), &src);
    for (std::int32_t y = 0; y < 9; ++y)
      for (TColor32 p : Row(dst, y)) ASSERT_EQ(p, 0xFF00FF00u) << Name(c);
  }
}

// Run under the address sanitizer: any read beyond a row or column fails.
TEST(Resamplers, TinyPicturesAndHugeFactorsStayInsideTheirRows) {
  // The single rows and columns leave a kernel no neighbours on one axis. From 300 × 1 to 1 × 500
  // the picture shrinks 300 times across and grows 500 times down in the same draw.
  const std::pair<std::int32_t, std::int32_t> sources[] = {{1, 1}, {1, 7}, {7, 1}, {2, 2}, {300, 1}};
  const std::pair<std::int32_t, std::int32_t> targets[] = {{1, 1}, {500, 1}, {1, 500}, {97, 61}, {3, 2}};
  for (const TResamplerCase& c : kAll)
    for (auto [sw, sh] : sources)
      for (auto [tw, th] : targets) {
        std::vector<TColor32> pixels(static_cast<std::size_t>(sw * sh));
        // The odd multiplier keeps the low 24 bits different for each index, so no two pixels
        // share a colour once alpha is set to opaque.
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000 | static_cast<TColor32>(i * 2654435761u);
        const auto result = Stretched(pixels, sw, sh, tw, th, c);
        ASSERT_EQ(result->Width(), tw) << Name(c);
      }
}

TEST(Resamplers, AClippedDestinationGetsTheSamePixelsAsTheWholeOne) {
  TBitmap32 src;
  src.SetSize(7, 5);
  // The largest value, 34 × 0x050A0F = 11228670, stays below 2^24, so the product never reaches
  // the alpha byte.
  for (std::int32_t i = 0; i < 35; ++i) src.Bits()[i] = 0xFF000000 | static_cast<TColor32>(i * 0x050A0F);
  for (const TResamplerCase& c : kAll) {
    UseResampler(src, c);
    TBitmap32 whole;
    whole.SetSize(23, 17);
    whole.Clear(0);
    // The 23 × 17 target begins at -4, -3, so even the whole draw is cut at the left and top.
    // Clipping must not change which source position a pixel is computed from.
    whole.Draw(Rect(-4, -3, 19, 14), src.BoundsRect(), &src);
    TBitmap32 clipped;
    clipped.SetSize(23, 17);
    clipped.Clear(0);
    clipped.SetClipRect(Rect(5, 2, 11, 9));
    clipped.Draw(Rect(-4, -3, 19, 14), src.BoundsRect(), &src);
    for (std::int32_t y = 2; y < 9; ++y)
      for (std::int32_t x = 5; x < 11; ++x) ASSERT_EQ(clipped.Pixel(x, y), whole.Pixel(x, y)) << Name(c);
    // Column 4 lies just left of the clip and must keep the zero from Clear.
    EXPECT_EQ(clipped.Pixel(4, 4), 0u);
  }
}

TEST(Resamplers, KernelValues) {
  EXPECT_DOUBLE_EQ(TCosineKernel().Filter(0), 1.0);
  EXPECT_DOUBLE_EQ(TCosineKernel().Filter(0.5), 0.5);
  EXPECT_DOUBLE_EQ(TCosineKernel().Filter(1), 0.0);
  // Neighbouring weights at whole distances add up to one: 1/6 + 2/3 + 1/6 here, and 1/18 + 8/9 +
  // 1/18 for Mitchell below.
  EXPECT_DOUBLE_EQ(TSplineKernel().Filter(0), 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(TSplineKernel().Filter(1), 1.0 / 6.0);
  EXPECT_DOUBLE_EQ(TLanczosKernel().Filter(0), 1.0);
  // The sine of a rounded pi is not exactly zero, hence the tolerance. At the kernel's edge, 3,
  // the result must be exactly zero.
  EXPECT_NEAR(TLanczosKernel().Filter(1), 0.0, 1e-12);
  EXPECT_EQ(TLanczosKernel().Filter(3), 0.0);
  EXPECT_DOUBLE_EQ(TMitchellKernel().Filter(0), 8.0 / 9.0);
  EXPECT_NEAR(TMitchellKernel().Filter(1), 1.0 / 18.0, 1e-12);
  EXPECT_EQ(TMitchellKernel().Filter(2), 0.0);
  EXPECT_EQ(TLanczosKernel().GetWidth(), 3.0);
}

TEST(Resamplers, ClassesByNameAndCopies) {
  for (const char* name : {"TNearestResampler", "TDraftResampler", "TLinearResampler", "TKernelResampler"}) {
    std::unique_ptr<TCustomResampler> resampler = CreateResamplerByClassName(name);
    ASSERT_TRUE(resampler) << name;
    EXPECT_STREQ(resampler->ClassName(), name);
  }
  // Resamplers and kernels have separate name lists; a name from the other list gives a null
  // pointer.
  EXPECT_FALSE(CreateResamplerByClassName("TCosineKernel"));
  EXPECT_FALSE(CreateKernelByClassName("TNearestResampler"));

  TKernelResampler original;
  EXPECT_EQ(original.KernelClassName(), "TLanczosKernel");
  ASSERT_TRUE(original.SetKernelClassName("TSplineKernel"));
  // A refused name must leave the kernel as it was, which the clone's TSplineKernel confirms
  // below.
  EXPECT_FALSE(original.SetKernelClassName("TNoKernel"));
  original.SetKernelMode(kmDynamic);
  std::unique_ptr<TCustomResampler> copy = original.Clone();
  ASSERT_STREQ(copy->ClassName(), "TKernelResampler");
  auto* kernelCopy = static_cast<TKernelResampler*>(copy.get());
  EXPECT_EQ(kernelCopy->KernelClassName(), "TSplineKernel");
  // The clone has a kernel object of its own, so changing or destroying one resampler leaves the
  // other's kernel alone.
  EXPECT_NE(kernelCopy->Kernel(), original.Kernel());
  EXPECT_EQ(kernelCopy->KernelMode(), kmDynamic);
}

// Pins what every resampler computes: a change that only makes them faster
// must keep every pixel. Noise with smooth parts, shrunk by whole and broken
// factors, enlarged, squeezed along one axis and drawn through a clip.
std::uint64_t OutputHash(const TResamplerCase& c) {
  TBitmap32 src;
  src.SetSize(97, 61);
  for (std::int32_t y = 0; y < 61; ++y)
    for (std::int32_t x = 0; x < 97; ++x) {
      // Unsigned arithmetic wraps in a defined way, so the noise is the same on each run and
      // platform.
      std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
      h ^= h >> 13;
      h *= 0x5bd1e995u;
      // Columns 0 to 9 of every twenty are noise with alpha of at least 128, the other ten a
      // smooth gradient. The gradient peaks at 96 × 2 = 192 and 60 × 4 = 240, so neither byte
      // overflows.
      src.Bits()[y * 97 + x] = (x % 20 < 10) ? (h | 0x80000000u) : Color32(static_cast<std::uint8_t>(x * 2),
                                                                           static_cast<std::uint8_t>(y * 4), 0x40);
    }
  UseResampler(src, c);
  struct {
    TRect dst, clip;
  } const draws[] = {{Rect(0, 0, 24, 15), Rect(0, 0, 300, 300)},      {Rect(0, 0, 13, 8), Rect(0, 0, 300, 300)},
                     {Rect(0, 0, 250, 160), Rect(0, 0, 300, 300)},    {Rect(0, 0, 200, 9), Rect(0, 0, 300, 300)},
                     {Rect(-30, -20, 280, 190), Rect(17, 11, 140, 90)}, {Rect(3, 5, 4, 6), Rect(0, 0, 300, 300)}};
  std::uint64_t hash = 14695981039346656037ull;
  for (const auto& d : draws) {
    TBitmap32 dst;
    dst.SetSize(300, 300);
    dst.Clear(0);
    dst.SetClipRect(d.clip);
    dst.Draw(d.dst, src.BoundsRect(), &src);
    // The hash runs on through all six draws and takes in the untouched pixels too, so a write
    // outside the clip changes it as well. Their order is part of the result.
    for (std::int32_t i = 0; i < 300 * 300; ++i) hash = (hash ^ dst.Bits()[i]) * 1099511628211ull;
  }
  return hash;
}

TEST(Resamplers, EveryResamplerKeepsItsResults) {
  // One value for each entry of kAll, in its order. A mismatch prints the new hash in hexadecimal.
  const std::uint64_t expected[] = {0xfe47b29a439844f4, 0x8adc3ea2ea6e2eaa, 0x7672e5fe4e9a4fa1, 0x8efdb4e926f2a954,
                                    0xc1162d6b725210f8, 0xd9db4427dc04b184, 0x4499f50099e290c6};
  for (std::size_t i = 0; i < std::size(kAll); ++i)
    EXPECT_EQ(OutputHash(kAll[i]), expected[i]) << Name(kAll[i]) << " 0x" << std::hex << OutputHash(kAll[i]);
}

}  // namespace
