/*
 * Tests of StretchBitmap, which resizes a 24-bit or 32-bit bitmap in place with one of seven
 * filters. Small grey rows are stretched and compared with values worked out by hand. Larger
 * sweeps check properties that hold for any filter, such as a uniform picture staying uniform. The
 * remaining tests cover refused formats, empty sizes, alpha, kept settings and use from several
 * threads.
 */
#include "pictures/StretchBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Positions in the filter table; the radii and weights expected below depend on this order.
constexpr int kBox = 0;
constexpr int kTriangle = 1;
constexpr int kLanczos = 5;

std::unique_ptr<TBitmap> NewBitmap(TPixelFormat format, int width, int height) {
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  bitmap->SetPixelFormat(format);
  bitmap->SetSize(width, height);
  return bitmap;
}

// A 24-bit row of grey values.
std::unique_ptr<TBitmap> GreyRow(const std::vector<int>& values) {
  auto bitmap = NewBitmap(pf24bit, static_cast<int>(values.size()), 1);
  for (std::size_t x = 0; x < values.size(); ++x) {
    // Values must be 0 to 255, as the cast would turn 256 into 0.
    const auto v = static_cast<std::uint8_t>(values[x]);
    bitmap->SetPixel(static_cast<int>(x), 0, RGBToColor(v, v, v));
  }
  return bitmap;
}

// Reads a single channel, which is enough for grey pixels because all three are equal.
std::vector<int> Blues(const TBitmap& bitmap, int y = 0) {
  std::vector<int> values;
  for (int x = 0; x < bitmap.Width(); ++x) values.push_back(GetBValue(bitmap.GetPixel(x, y)));
  return values;
}

std::unique_ptr<TBitmap> Uniform(TPixelFormat format, int width, int height, TColor color) {
  auto bitmap = NewBitmap(format, width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap->SetPixel(x, y, color);
  return bitmap;
}

TEST(StretchBitmapTest, TheFilterTable) {
  const float radii[kStretchFilterCount] = {0.5f, 1.0f, 1.0f, 1.5f, 2.0f, 3.0f, 2.0f};
  for (int filter = 0; filter < kStretchFilterCount; ++filter)
    EXPECT_EQ(StretchFilterDefaultRadius(filter), radii[filter]) << filter;
  EXPECT_EQ(StretchFilterDefaultRadius(kMitchellFilter), 2.0f);
  // At whole distances the weights add up to 16/18 + 2 × 1/18 = 1. As the middle one is less than
  // 1, this filter blurs a little even at scale 1.
  EXPECT_FLOAT_EQ(StretchFilterWeight(kMitchellFilter, 0.0f), 16.0f / 18.0f);
  EXPECT_NEAR(StretchFilterWeight(kMitchellFilter, -1.0f), 1.0f / 18.0f, 1e-6);
  EXPECT_EQ(StretchFilterWeight(kMitchellFilter, 2.0f), 0.0f);
  // The box includes 0.5 but not -0.5, so a point midway between two pixels takes only one of
  // them.
  EXPECT_EQ(StretchFilterWeight(kBox, 0.5f), 1.0f);
  EXPECT_EQ(StretchFilterWeight(kBox, -0.5f), 0.0f);
  // The bell at distance 1 is 0.5 × (1.5 - 1)² = 0.125.
  EXPECT_FLOAT_EQ(StretchFilterWeight(3, 1.0f), 0.125f);             // bell
  EXPECT_FLOAT_EQ(StretchFilterWeight(4, 0.0f), 2.0f / 3.0f);        // B-spline
  EXPECT_NEAR(StretchFilterWeight(kLanczos, 1.5f), -0.1351f, 1e-4);  // sinc(1.5) × sinc(0.5)
  // 7 is one past the last filter.
  EXPECT_THROW(StretchFilterWeight(7, 0.0f), EInvalidGraphicOperation);
}

TEST(StretchBitmapTest, OnlyTwentyFourAndThirtyTwoBitBitmapsAreStretched) {
  for (TPixelFormat format : {pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit}) {
    auto bitmap = NewBitmap(format, 3, 2);
    bitmap->SetPixel(1, 1, clWhite);
    // A try block is used because the message is checked as well as the exception.
    try {
      StretchBitmap(6, 4, kMitchellFilter, 0, bitmap.get());
      ADD_FAILURE() << "format " << format << " was stretched";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Bitmap must have 24 or 32 bpp!");
    }
    // The refusal has to come before any change, so size, format and pixels are still the old
    // ones.
    EXPECT_EQ(bitmap->Width(), 3);
    EXPECT_EQ(bitmap->PixelFormat(), format);
    EXPECT_EQ(bitmap->GetPixel(1, 1), clWhite);
  }
}

// Values worked out by hand from the filter, the scale and the mirrored edges.
TEST(StretchBitmapTest, SmallPicturesAgainstHandComputedValues) {
  // Box, doubled: scale 3, centres 0, 1/3, 2/3, 1: each pixel repeated.
  auto bitmap = GreyRow({10, 200});
  // The scale is (4 - 1) / (2 - 1) = 3. The centre 1/3 is within 0.5 of pixel 0 only and takes 10;
  // 2/3 is within 0.5 of pixel 1 only and takes 200.
  StretchBitmap(4, 1, kBox, 0.5f, bitmap.get());
  EXPECT_EQ(Blues(*bitmap), (std::vector<int>{10, 10, 200, 200}));

  // Triangle, 2 → 3: the middle pixel is (10 × 128 + 21 × 128) div 256.
  bitmap = GreyRow({10, 21});
  // A radius of 0 means the filter's default, here 1. The sum 3968 / 256 is 15.5, and the fraction
  // is cut off.
  StretchBitmap(3, 1, kTriangle, 0, bitmap.get());
  EXPECT_EQ(Blues(*bitmap), (std::vector<int>{10, 15, 21}));

  // Box, 4 → 2: scale 1/3, support 1.5, three weights of 85 each; the index
  // before the row mirrors to 1, the one after it to 3.
  bitmap = GreyRow({30, 60, 90, 120});
  // The sum is divided by the total of the weights, 3 × 85 = 255, which gives exactly 50 and 110.
  // Dividing by 256 would give 49 and 109.
  StretchBitmap(2, 1, kBox, 0, bitmap.get());
  EXPECT_EQ(Blues(*bitmap), (std::vector<int>{(60 + 30 + 60) / 3, (90 + 120 + 120) / 3}));

  // Down a column: the same through the row pitch.
  auto column = NewBitmap(pf24bit, 1, 2);
  column->SetPixel(0, 0, RGBToColor(0, 0, 10));
  column->SetPixel(0, 1, RGBToColor(0, 0, 200));
  StretchBitmap(1, 4, kBox, 0, column.get());
  for (int y = 0; y < 4; ++y) EXPECT_EQ(GetBValue(column->GetPixel(0, y)), y < 2 ? 10 : 200) << y;
}

TEST(StretchBitmapTest, OnePixelWideBecomesEqualColumns) {
  // Scale 10 across; down, scale 1 still blurs the two rows a little (Mitchell does not interpolate).
  auto bitmap = NewBitmap(pf24bit, 1, 2);
  bitmap->SetPixel(0, 0, RGBToColor(12, 34, 56));
  bitmap->SetPixel(0, 1, RGBToColor(200, 100, 50));
  StretchBitmap(10, 2, kMitchellFilter, 0, bitmap.get());
  ASSERT_EQ(bitmap->Width(), 10);
  // There is only one source pixel across, so each column must equal the first, whatever the
  // weights are.
  for (int x = 1; x < 10; ++x) {
    EXPECT_EQ(bitmap->GetPixel(x, 0), bitmap->GetPixel(0, 0)) << x;
    EXPECT_EQ(bitmap->GetPixel(x, 1), bitmap->GetPixel(0, 1)) << x;
  }
  EXPECT_NE(bitmap->GetPixel(0, 0), bitmap->GetPixel(0, 1));

  auto pixel = Uniform(pf24bit, 1, 1, RGBToColor(12, 34, 56));
  StretchBitmap(10, 1, kMitchellFilter, 0, pixel.get());
  for (int x = 0; x < 10; ++x) EXPECT_EQ(pixel->GetPixel(x, 0), RGBToColor(12, 34, 56)) << x;
}

TEST(StretchBitmapTest, OvershootIsClampedNotWrapped) {
  auto bitmap = GreyRow({0, 0, 0, 255, 255, 255});
  // Lanczos has negative weights, so results next to the step from 0 to 255 fall below 0 or rise
  // above 255 before they are clamped.
  StretchBitmap(30, 1, kLanczos, 0, bitmap.get());
  const std::vector<int> values = Blues(*bitmap);
  // The step lies near x = 14.5, since the scale is 29 / 5 = 5.8 and 2.5 × 5.8 = 14.5. A value of
  // -1 that wrapped to 255 in the dark part would fail this limit.
  for (int x = 0; x < 8; ++x) EXPECT_LE(values[x], 40) << x;
  for (int x = 22; x < 30; ++x) EXPECT_GE(values[x], 215) << x;
  EXPECT_NE(std::find(values.begin(), values.end(), 255), values.end());
  EXPECT_NE(std::find(values.begin(), values.end(), 0), values.end());
}

TEST(StretchBitmapTest, AlphaIsResampledAndSettingsAreKept) {
  auto bitmap = NewBitmap(pf32bit, 2, 1);
  // Alpha is the last of the four bytes of a pixel, so bytes 3 and 7 belong to pixels 0 and 1.
  bitmap->ScanLine(0)[3] = 0;
  bitmap->ScanLine(0)[7] = 255;
  bitmap->SetTransparentColor(clFuchsia);
  bitmap->SetTransparent(true);
  StretchBitmap(4, 1, kBox, 0, bitmap.get());
  EXPECT_EQ(bitmap->PixelFormat(), pf32bit);
  const std::uint8_t* row = bitmap->ScanLine(0);
  EXPECT_EQ((std::vector<int>{row[3], row[7], row[11], row[15]}), (std::vector<int>{0, 0, 255, 255}));
  EXPECT_TRUE(bitmap->Transparent());
  EXPECT_EQ(bitmap->GetTransparentColor(), clFuchsia);

  auto plain = Uniform(pf24bit, 2, 2, clRed);
  StretchBitmap(3, 3, kMitchellFilter, 0, plain.get());
  EXPECT_EQ(plain->PixelFormat(), pf24bit);
  // Three pixels take 9 bytes, and rows are padded to a multiple of four, which gives 12.
  EXPECT_EQ(plain->RowPitch(), 12);
}

TEST(StretchBitmapTest, EmptySizes) {
  auto bitmap = Uniform(pf24bit, 3, 3, clRed);
  // A width of 0 is allowed and the height is still set; only negative sizes throw.
  StretchBitmap(0, 5, kMitchellFilter, 0, bitmap.get());
  EXPECT_EQ(bitmap->Width(), 0);
  EXPECT_EQ(bitmap->Height(), 5);
  StretchBitmap(2, 2, kMitchellFilter, 0, bitmap.get());  // from nothing: black
  EXPECT_EQ(bitmap->GetPixel(1, 1), clBlack);
  EXPECT_THROW(StretchBitmap(-1, 2, kMitchellFilter, 0, bitmap.get()), EInvalidGraphic);
  EXPECT_THROW(StretchBitmap(2, 2, 7, 0, bitmap.get()), EInvalidGraphicOperation);
}

// Every filter on extreme shapes and scales, with the widest radius (1e30 is
// cut to 64) and odd ones: a uniform picture stays uniform, and
// AddressSanitizer sees every read stay inside its row or column.
TEST(StretchBitmapTest, AnyShapeAndScaleStaysInsideThePicture) {
  const struct {
    int Width, Height, NewWidth, NewHeight;
  } shapes[] = {
      {1, 1, 1, 1},    {1, 1, 57, 3},   {1, 40, 1, 1}, {40, 1, 1, 1},   {3, 2, 1000, 1},
      {1000, 2, 1, 1}, {2, 1000, 2, 3}, {5, 5, 1, 1},  {2, 2, 120, 90}, {4000, 1, 3, 1},
  };
  // The three channels differ, so that swapping or mixing them would show.
  const TColor color = RGBToColor(90, 160, 230);
  for (int filter = 0; filter < kStretchFilterCount; ++filter)
    for (float radius : {0.0f, 0.1f, 1e30f, INFINITY, NAN, -3.0f})
      for (const auto& s : shapes) {
        SCOPED_TRACE(testing::Message() << "filter " << filter << " radius " << radius << " " << s.Width << "x"
                                        << s.Height << " -> " << s.NewWidth << "x" << s.NewHeight);
        auto bitmap = Uniform(pf32bit, s.Width, s.Height, color);
        StretchBitmap(s.NewWidth, s.NewHeight, filter, radius, bitmap.get());
        ASSERT_EQ(bitmap->Width(), s.NewWidth);
        ASSERT_EQ(bitmap->Height(), s.NewHeight);
        // Checks about seven places along each axis to keep the sweep short. The minimum step of 1
        // matters for sizes below 7, where the division gives 0 and the loop would not end.
        for (int y = 0; y < s.NewHeight; y += std::max(1, s.NewHeight / 7))
          for (int x = 0; x < s.NewWidth; x += std::max(1, s.NewWidth / 7))
            ASSERT_EQ(bitmap->GetPixel(x, y), color) << x << "," << y;
      }
}

TEST(StretchBitmapTest, StrongReductionsKeepTheColour) {
  // At 1/1000 every weight rounds to 0; the pixel takes its nearest source pixel.
  auto bitmap = Uniform(pf24bit, 1000, 1, RGBToColor(100, 100, 100));
  // The largest weight is about 256 / 1000 = 0.256, so the total is 0 and cannot be divided by.
  StretchBitmap(1, 1, kTriangle, 0, bitmap.get());
  EXPECT_EQ(bitmap->GetPixel(0, 0), RGBToColor(100, 100, 100));
}

TEST(StretchBitmapTest, ThreadsStretchTheirOwnBitmaps) {
  auto reference = GreyRow({0, 50, 100, 150, 200, 250, 30});
  // Computed before any thread starts, as the result the threads have to match.
  StretchBitmap(23, 5, kLanczos, 0, reference.get());
  std::vector<std::unique_ptr<TBitmap>> bitmaps;
  for (int i = 0; i < 4; ++i) bitmaps.push_back(GreyRow({0, 50, 100, 150, 200, 250, 30}));
  std::vector<std::thread> threads;
  // The reference is to the element in the vector, which does not grow any more, so it stays valid
  // while the threads run. Each thread uses one bitmap of its own.
  for (auto& bitmap : bitmaps)
    threads.emplace_back([&bitmap] {
      for (int round = 0; round < 20; ++round) {
        auto copy = NewBitmap(pf24bit, 0, 0);
        copy->Assign(bitmap.get());
        StretchBitmap(23, 5, kLanczos, 0, copy.get());
        // Only the last round stores its result; before that, each round has to start from the
        // original seven pixels.
        if (round == 19) bitmap->Assign(copy.get());
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (const auto& bitmap : bitmaps)
    for (int y = 0; y < 5; ++y) EXPECT_EQ(Blues(*bitmap, y), Blues(*reference, y));
}

}  // namespace
