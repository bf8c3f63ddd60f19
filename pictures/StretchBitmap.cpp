/*
 * Resizes a bitmap in two one-dimensional passes, rows first and columns second, weighting source
 * pixels with one of seven kernels. StretchBitmap resamples the source into a work bitmap of new
 * width and old height, and that into the target. For each pass Contributors lists once which
 * source pixels feed each target pixel and how strongly, and ResampleLine applies these lists to
 * every line. Lines go through a per-thread component buffer that must be sized for the longer
 * source side before the first pass.
 */
#include "pictures/StretchBitmap.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr float kMaxRadius = 64.0f;

// Half open, so a point midway between two source pixels counts one of them: at centre 2.5, pixel
// 2 (distance 0.5) is in and pixel 3 (distance -0.5) is out.
float Box(float x) { return (x > -0.5f && x <= 0.5f) ? 1.0f : 0.0f; }

float Triangle(float x) {
  const float d = std::fabs(x);
  return d < 1.0f ? 1.0f - d : 0.0f;
}

float Hermite(float x) {
  const float d = std::fabs(x);
  return d < 1.0f ? (2.0f * d - 3.0f) * d * d + 1.0f : 0.0f;
}

float Bell(float x) {
  const float d = std::fabs(x);
  if (d < 0.5f) return 0.75f - d * d;
  if (d < 1.5f) return (d - 1.5f) * (d - 1.5f) / 2.0f;
  return 0.0f;
}

// Blurs even at an unchanged size, as the weight is 2/3 at the centre and still 1/6 at distance 1.
float Spline(float x) {
  const float d = std::fabs(x);
  if (d < 1.0f) return d * d * d / 2.0f - d * d + 2.0f / 3.0f;
  if (d < 2.0f) return (2.0f - d) * (2.0f - d) * (2.0f - d) / 6.0f;
  return 0.0f;
}

float Sinc(float x) {
  // The limit at 0; the quotient below would be 0 / 0.
  if (x == 0.0f) return 1.0f;
  x *= std::numbers::pi_v<float>;
  return std::sin(x) / x;
}

float Lanczos3(float x) {
  const float d = std::fabs(x);
  return d < 3.0f ? Sinc(d) * Sinc(d / 3.0f) : 0.0f;
}

// Negative in the outer part (about -0.035 at distance 1.5), so a weighted sum can leave 0 to 255.
float Mitchell(float x) {
  const float d = std::fabs(x);
  if (d < 1.0f) return (7.0f * d * d * d - 12.0f * d * d + 16.0f / 3.0f) / 6.0f;
  if (d < 2.0f) return (-7.0f / 3.0f * d * d * d + 12.0f * d * d - 20.0f * d + 32.0f / 3.0f) / 6.0f;
  return 0.0f;
}

struct TFilter {
  float (*Weight)(float);
  // The distance from which Weight gives 0. A smaller radius cuts the kernel off; a larger one
  // only visits positions of weight 0.
  float DefaultRadius;
};

// The position is the public filter index, so the order must stay in step with kMitchellFilter.
constexpr TFilter kFilters[kStretchFilterCount] = {
    {Box, 0.5f}, {Triangle, 1.0f}, {Hermite, 1.0f}, {Bell, 1.5f}, {Spline, 2.0f}, {Lanczos3, 3.0f}, {Mitchell, 2.0f},
};

const TFilter& FilterAt(int filter) {
  if (filter < 0 || filter >= kStretchFilterCount)
    throw EInvalidGraphicOperation("Unbekannter Filter " + std::to_string(filter));
  return kFilters[filter];
}

struct TStretchContributor {
  int Index;
  int Weight;  // × 256
};
using TStretchContributors = std::vector<TStretchContributor>;

// A filter value as an integer weight × 256, rounded to nearest, halves to even.
int IntegerWeight(float value) { return static_cast<int>(std::nearbyint(value)); }

// Indexes outside 0 … size-1 are mirrored at the edges, and then held inside:
// a filter wider than the row would otherwise mirror past the other edge.
int SourceIndex(std::int64_t j, int size) {
  // Pixel 0 is not repeated (-1 becomes 1), but the last pixel is: with size 10, index 10 becomes
  // 9 and 11 becomes 8.
  if (j < 0) j = -j;
  if (j >= size) j = 2 * std::int64_t(size) - 1 - j;
  return static_cast<int>(std::clamp<std::int64_t>(j, 0, size - 1));
}

// The contributors of each target pixel of one pass.
std::vector<TStretchContributors> Contributors(int sourceSize, int targetSize, float scale, const TFilter& filter,
                                        float radius) {
  std::vector<TStretchContributors> lists(static_cast<std::size_t>(targetSize));
  const bool enlarging = scale >= 1.0f;
  // A reduction widens the kernel over the source: radius 2 at scale 0.25 reaches 8 source pixels
  // to each side.
  const float support = enlarging ? radius : radius / scale;
  for (int i = 0; i < targetSize; ++i) {
    TStretchContributors& list = lists[static_cast<std::size_t>(i)];
    const float center = static_cast<float>(i) / scale;
    const auto left = static_cast<std::int64_t>(std::floor(center - support));
    const auto right = static_cast<std::int64_t>(std::ceil(center + support));
    list.reserve(static_cast<std::size_t>(right - left + 1));
    for (std::int64_t j = left; j <= right; ++j) {
      const float distance = center - static_cast<float>(j);
      // When reducing, the distance is brought back to kernel units, and the factor scale offsets
      // the larger number of contributors, keeping the sum near 256.
      const int weight = enlarging ? IntegerWeight(filter.Weight(distance) * 256.0f)
                                   : IntegerWeight(filter.Weight(distance * scale) * scale * 256.0f);
      // Mirroring can list the same source pixel twice; the weights then simply add up in
      // ResampleLine.
      if (weight != 0) list.push_back({SourceIndex(j, sourceSize), weight});
    }
    // Under a strong reduction every weight may round to 0; the pixel then
    // takes its nearest source pixel instead of turning black.
    if (list.empty()) list.push_back({SourceIndex(std::llround(center), sourceSize), 256});
  }
  return lists;
}

// The colour components of the row or column being resampled, per thread.
struct TComponents {
  std::vector<int> Channel[4];

  // Values left from an earlier call do no harm, since ResampleLine fills a line's entries before
  // reading them.
  void Resize(int size, int channels) {
    for (int c = 0; c < channels; ++c) Channel[c].resize(static_cast<std::size_t>(size));
  }
};
thread_local TComponents components;

// One pass over lines (rows or columns) of count pixels each: source pixel k
// of a line is at sourceLine + k × sourceStep, target pixel k at
// targetLine + k × targetStep.
struct TLine {
  const std::uint8_t* Source;
  // In bytes: the channel count along a row, the row pitch down a column.
  std::int64_t SourceStep;
  std::uint8_t* Target;
  std::int64_t TargetStep;
};

void ResampleLine(const TLine& line, int sourceSize, const std::vector<TStretchContributors>& contributors, int channels) {
  for (int k = 0; k < sourceSize; ++k) {
    const std::uint8_t* pixel = line.Source + k * line.SourceStep;
    for (int c = 0; c < channels; ++c) components.Channel[c][static_cast<std::size_t>(k)] = pixel[c];
  }
  for (std::size_t i = 0; i < contributors.size(); ++i) {
    std::uint8_t* pixel = line.Target + static_cast<std::int64_t>(i) * line.TargetStep;
    for (int c = 0; c < channels; ++c) {
      const int* values = components.Channel[c].data();
      int sum = 0;
      int weights = 0;
      for (const TStretchContributor& contributor : contributors[i]) {
        sum += contributor.Weight * values[contributor.Index];
        weights += contributor.Weight;
      }
      // Rounded weights seldom add up to exactly 256: the spline at scale 1 gives 43 + 171 + 43 =
      // 257, so dividing by the real sum keeps flat areas unchanged. A sum of 0 needs negative
      // weights that cancel the positive ones.
      const int value = weights == 0 ? sum / 256 : sum / weights;
      pixel[c] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    }
  }
}

float ScaleOf(int sourceSize, int targetSize) {
  // With a single pixel on either side the formula below would divide by 0 or give scale 0, by
  // which Contributors divides.
  if (sourceSize == 1 || targetSize == 1) return static_cast<float>(targetSize) / static_cast<float>(sourceSize);
  // Puts the first and last pixels of both sizes on each other: from 5 to 9 pixels the scale is 2,
  // and target pixel 8 falls on source pixel 4.
  return static_cast<float>(targetSize - 1) / static_cast<float>(sourceSize - 1);
}

}  // namespace

float StretchFilterWeight(int filter, float x) { return FilterAt(filter).Weight(x); }

float StretchFilterDefaultRadius(int filter) { return FilterAt(filter).DefaultRadius; }

void StretchBitmap(int newWidth, int newHeight, int filter, float radius, TBitmap* bitmap) {
  const TPixelFormat format = bitmap->PixelFormat();
  if (format != pf24bit && format != pf32bit) throw Exception("Bitmap must have 24 or 32 bpp!");
  const TFilter& chosen = FilterAt(filter);
  if (newWidth < 0 || newHeight < 0) throw EInvalidGraphic("Ungültige Bitmap-Größe");
  // Written as a negation so that NaN also takes the default.
  if (!(radius > 0.0f) || !std::isfinite(radius)) radius = chosen.DefaultRadius;
  radius = std::min(radius, kMaxRadius);

  const int channels = format == pf32bit ? 4 : 3;
  const int sourceWidth = bitmap->Width();
  const int sourceHeight = bitmap->Height();

  std::unique_ptr<TBitmap> target(NewObject<TBitmap>());
  target->SetPixelFormat(format);
  target->SetSize(newWidth, newHeight);
  target->SetTransparent(bitmap->Transparent());
  if (bitmap->GetTransparentMode() == tmFixed) target->SetTransparentColor(bitmap->GetTransparentColor());

  // ScaleOf and ScanLine(0) need sizes above 0; with an empty side the target is assigned without
  // resampling.
  if (sourceWidth > 0 && sourceHeight > 0 && newWidth > 0 && newHeight > 0) {
    components.Resize(std::max(sourceWidth, sourceHeight), channels);

    // Across: source → work (new width × old height).
    std::unique_ptr<TBitmap> work(NewObject<TBitmap>());
    work->SetPixelFormat(format);
    work->SetSize(newWidth, sourceHeight);
    const auto across = Contributors(sourceWidth, newWidth, ScaleOf(sourceWidth, newWidth), chosen, radius);
    for (int y = 0; y < sourceHeight; ++y)
      ResampleLine({bitmap->ScanLine(y), channels, work->ScanLine(y), channels}, sourceWidth, across, channels);

    // Down: work → target, column by column through the row pitches.
    const auto down = Contributors(sourceHeight, newHeight, ScaleOf(sourceHeight, newHeight), chosen, radius);
    const std::uint8_t* workTop = work->ScanLine(0);
    std::uint8_t* targetTop = target->ScanLine(0);
    for (int x = 0; x < newWidth; ++x)
      ResampleLine({workTop + x * channels, work->RowPitch(), targetTop + x * channels, target->RowPitch()},
                   sourceHeight, down, channels);
  }
  // The caller's bitmap is replaced only here, so an exception in either pass leaves its picture
  // as it was.
  bitmap->Assign(target.get());
}
