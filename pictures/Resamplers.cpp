/*
 * Stretches a source rectangle onto a destination rectangle and writes the visible part as packed
 * pixels. The nearest resampler looks each pixel up directly; the others only choose a filter and
 * radius per axis and leave the work to ResampleSeparable. That function has BuildContributors
 * turn each axis into lists of source indexes and weights, filters source rows horizontally into a
 * ring of float rows and sums those vertically into the output. The kernel classes supply nothing
 * but weights, and TKernelResampler owns the one it uses. Copying and creation by name go through
 * the class objects.
 */
#include "pictures/Resamplers.h"

#include "pictures/Bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

namespace {

// --- kernels ---

double Sinc(double x) {
  // The quotient would be 0 / 0 here; 1 is its limit.
  if (x == 0) return 1;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

// Half open, so that a source pixel exactly on the border of two destination pixels counts for one
// of them only. Shrinking 3 pixels to 2, pixel 1 lies at +0.5 for the first and at -0.5 for the
// second, and goes to the second.
double Box(double x) { return x >= -0.5 && x < 0.5 ? 1.0 : 0.0; }

double Triangle(double x) {
  x = std::abs(x);
  return x < 1 ? 1 - x : 0;
}

// --- contributors ---

// For each destination index of the visible range, the source pixels that
// make it: a first index and the weights of the following pixels, all inside
// [srcLo, srcHi).
struct TContributors {
  std::vector<std::int32_t> first;
  // At least 1 for each index. Only that many weights of a slot are meant to be read; the rest of
  // its stride is unused.
  std::vector<std::int32_t> count;
  std::vector<float> weights;  // `stride` per destination index
  std::int32_t stride = 0;
};

struct TAxisFilter {
  std::function<double(double)> filter;
  // The distance beyond which the filter is not asked at all, in the filter's own units; widening
  // multiplies it by the scale to get source pixels.
  double radius;
  // Widen the filter by the reduction factor where the picture shrinks.
  bool widen;
};

// Example: a widened tent shrinking 4 pixels to 2 has scale 2 and support 2. Destination pixel 0
// lies at u = 0.5 and takes taps -1 to 2 with weights 0.25, 0.75, 0.75 and 0.25. Tap -1 is added
// to pixel 0, giving 1, 0.75 and 0.25, and division by the sum 2 leaves 0.5, 0.375 and 0.125.
TContributors BuildContributors(std::int32_t srcLo, std::int32_t srcHi, std::int32_t dstLo, std::int32_t dstHi,
                                std::int32_t visLo, std::int32_t visHi, const TAxisFilter& axis) {
  const double scale = static_cast<double>(srcHi - srcLo) / static_cast<double>(dstHi - dstLo);
  const bool shrink = axis.widen && scale > 1;
  const double support = shrink ? axis.radius * scale : axis.radius;
  // The filter is stretched by shrinking its argument, so a tap at the edge of the widened support
  // still lands on the filter's own radius.
  const double argScale = shrink ? 1 / scale : 1;
  const std::int32_t maxIndex = srcHi - 1;
  // The taps of one destination pixel clamp into at most this many pixels.
  const auto stride = static_cast<std::int32_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(2 * support)) + 2, srcHi - srcLo));

  TContributors result;
  const std::size_t n = static_cast<std::size_t>(visHi - visLo);
  result.first.resize(n);
  result.count.resize(n);
  result.weights.assign(n * static_cast<std::size_t>(stride), 0.0f);
  result.stride = stride;
  std::vector<double> window(static_cast<std::size_t>(stride));

  for (std::int32_t d = visLo; d < visHi; ++d) {
    const std::size_t slot = static_cast<std::size_t>(d - visLo);
    // Positions count from dstLo while slots count from visLo. A partly visible rectangle
    // therefore gets the same weights as the full one.
    const double u = srcLo + (static_cast<double>(d - dstLo) + 0.5) * scale - 0.5;
    const auto lo = static_cast<std::int64_t>(std::ceil(u - support));
    const auto hi = static_cast<std::int64_t>(std::floor(u + support));
    const auto first = static_cast<std::int32_t>(std::clamp<std::int64_t>(lo, srcLo, maxIndex));
    const auto last = static_cast<std::int32_t>(std::clamp<std::int64_t>(hi, srcLo, maxIndex));
    std::int32_t count = std::min(last - first + 1, stride);
    std::fill(window.begin(), window.end(), 0.0);
    double sum = 0;
    for (std::int64_t j = lo; j <= hi; ++j) {
      const double w = axis.filter((static_cast<double>(j) - u) * argScale);
      if (w == 0) continue;
      // Taps beyond the edges count as the edge pixel.
      const std::int64_t index = std::clamp<std::int64_t>(j, srcLo, maxIndex) - first;
      // Keeps writes inside the window. A tap dropped here is missing from sum as well, so the
      // remaining weights still add up to 1.
      if (index < 0 || index >= count) continue;
      window[static_cast<std::size_t>(index)] += w;
      sum += w;
    }
    float* weights = result.weights.data() + slot * static_cast<std::size_t>(stride);
    // This also keeps the division by sum further down away from zero.
    if (std::abs(sum) < 1e-9) {
      // No weight at all: take the nearest pixel.
      result.first[slot] = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::llround(u), srcLo, maxIndex));
      result.count[slot] = 1;
      weights[0] = 1.0f;
      continue;
    }
    // Trim zero weights at both ends.
    std::int32_t begin = 0;
    while (begin < count - 1 && window[static_cast<std::size_t>(begin)] == 0) ++begin;
    while (count - 1 > begin && window[static_cast<std::size_t>(count - 1)] == 0) --count;
    // Trimming moves the start along with the weights. At unchanged size the tent's inner taps
    // weigh 0, 1 and 0, which leaves a single pixel. Shorter lists also mean a smaller ring in
    // ResampleSeparable.
    result.first[slot] = first + begin;
    result.count[slot] = count - begin;
    // Dividing by the sum makes each list add up to 1, so an area of one colour keeps its colour
    // whatever the kernel's own total is.
    for (std::int32_t i = begin; i < count; ++i)
      weights[i - begin] = static_cast<float>(window[static_cast<std::size_t>(i)] / sum);
  }
  return result;
}

using TFloat4 = float __attribute__((vector_size(16)));

// Copying with memcpy demands no 16-byte alignment of p, which a cast to the vector type would.
TFloat4 LoadFloat4(const float* p) {
  TFloat4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::uint8_t ClampByte(float v) {
  // Written as a negation so that NaN gives 0 too. Kernels with negative lobes, such as Lanczos,
  // can push sums below 0 or above 255, hence both limits.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<std::uint8_t>(v + 0.5f);
}

// Each visible row is the vertical filter over horizontally filtered source
// rows. Those rows are kept in a ring just large enough for one row's taps:
// the taps move down monotonically, so every source row is filtered once.
void ResampleSeparable(const TBitmap32& src, const TRect& srcRect, const TRect& dstRect, const TRect& visible,
                       TColor32* out, const TAxisFilter& horz, const TAxisFilter& vert) {
  const TContributors cx =
      BuildContributors(srcRect.Left, srcRect.Right, dstRect.Left, dstRect.Right, visible.Left, visible.Right, horz);
  const TContributors cy =
      BuildContributors(srcRect.Top, srcRect.Bottom, dstRect.Top, dstRect.Bottom, visible.Top, visible.Bottom, vert);
  const std::int32_t width = visible.Width(), height = visible.Height();
  const std::size_t rowFloats = static_cast<std::size_t>(width) * 4;

  // A source row sits in slot row % capacity. As no destination row uses more than capacity
  // consecutive rows, its taps never push each other out: with capacity 4, rows 5 to 8 take slots
  // 1, 2, 3 and 0.
  std::int32_t capacity = 1;
  for (std::int32_t count : cy.count) capacity = std::max(capacity, count);
  std::vector<float> ring(static_cast<std::size_t>(capacity) * rowFloats);
  // -1 marks an empty slot; real rows are 0 or more because srcRect lies inside the source.
  std::vector<std::int32_t> ringRow(static_cast<std::size_t>(capacity), -1);

  // The source columns the horizontal taps reach. Each source pixel feeds
  // several destination pixels, so a row's channels are turned into floats
  // once (exactly, as the multiplication would) rather than at every tap.
  std::int32_t spanLo = cx.first[0], spanHi = cx.first[0];
  for (std::size_t x = 0; x < cx.first.size(); ++x) {
    spanLo = std::min(spanLo, cx.first[x]);
    spanHi = std::max(spanHi, cx.first[x] + cx.count[x]);
  }
  std::vector<float> line(static_cast<std::size_t>(spanHi - spanLo) * 4);

  // Returns the filtered row, computing it only when its slot holds another. The pointer is good
  // until a different row takes the slot, so the caller uses it at once.
  auto filteredRow = [&](std::int32_t sy) -> const float* {
    const std::size_t slot = static_cast<std::size_t>(sy % capacity);
    float* target = ring.data() + slot * rowFloats;
    if (ringRow[slot] == sy) return target;
    ringRow[slot] = sy;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(src.ScanLine(sy) + spanLo);
    for (std::size_t i = 0; i < line.size(); ++i) line[i] = bytes[i];
    for (std::int32_t x = 0; x < width; ++x) {
      const std::size_t column = static_cast<std::size_t>(x);
      // The contributors hold absolute source columns, whereas line begins at spanLo.
      const float* p = line.data() + static_cast<std::size_t>(cx.first[column] - spanLo) * 4;
      const float* w = cx.weights.data() + column * static_cast<std::size_t>(cx.stride);
      // The four channels side by side: per channel the same products and
      // sums in the same order as one channel at a time.
      TFloat4 sum = {0, 0, 0, 0};
      for (std::int32_t k = 0; k < cx.count[column]; ++k, p += 4) sum += w[k] * LoadFloat4(p);
      std::memcpy(target + column * 4, &sum, sizeof sum);
    }
    return target;
  };

  // Sums stay in float, unrounded and unclamped, through both passes. Clamping the horizontal
  // result would lose overshoot that the vertical weights may still balance.
  std::vector<float> acc(rowFloats);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::size_t slot = static_cast<std::size_t>(y);
    const float* w = cy.weights.data() + slot * static_cast<std::size_t>(cy.stride);
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (std::int32_t k = 0; k < cy.count[slot]; ++k) {
      const float* row = filteredRow(cy.first[slot] + k);
      const float wk = w[k];
      for (std::size_t i = 0; i < rowFloats; ++i) acc[i] += wk * row[i];
    }
    TColor32* target = out + slot * static_cast<std::size_t>(width);
    for (std::int32_t x = 0; x < width; ++x) {
      const float* c = acc.data() + static_cast<std::size_t>(x) * 4;
      // The floats stand in the pixel's byte order, and Color32 is handed bytes 2, 1, 0 and 3.
      target[x] = Color32(ClampByte(c[2]), ClampByte(c[1]), ClampByte(c[0]), ClampByte(c[3]));
    }
  }
}

// Creates the listed class whose name matches exactly, or gives nullptr. The cast is unchecked, so
// each class in the list must derive from T.
template <class T>
std::unique_ptr<T> CreateByName(const std::string& name, std::initializer_list<const TClass*> classes) {
  for (const TClass* cls : classes)
    if (name == cls->ClassName()) return std::unique_ptr<T>(static_cast<T*>(cls->Create()));
  return nullptr;
}

}  // namespace

// --- kernels ---

void TCustomKernel::Assign(TPersistent* source) {
  // Between objects of exactly the same class there is nothing to copy. Any other source, null
  // included, is left to TPersistent.
  if (source && source->ClassType() == ClassType()) return;
  TPersistent::Assign(source);
}

double TCosineKernel::Filter(double x) const {
  x = std::abs(x);
  return x < 1 ? (std::cos(std::numbers::pi * x) + 1) / 2 : 0;
}

// The pieces meet at distance 1 with 1/6. At distance 0 the weight is only 2/3, so even at
// unchanged size a pixel takes 1/6 from each neighbour along an axis, which softens the picture.
double TSplineKernel::Filter(double x) const {
  x = std::abs(x);
  if (x < 1) return 2.0 / 3.0 - x * x + x * x * x / 2;
  if (x < 2) {
    const double t = 2 - x;
    return t * t * t / 6;
  }
  return 0;
}

// The weight is practically 0 at distances 1 and 2, so at unchanged size the pixels come through
// as they were. In between it turns negative, which sharpens edges and can overshoot.
double TLanczosKernel::Filter(double x) const {
  x = std::abs(x);
  return x < 3 ? Sinc(x) * Sinc(x / 3) : 0;
}

// The weight is 8/9 at distance 0 and 1/18 at distance 1, where both pieces meet. Towards 2 it is
// slightly negative, about -0.035 at 1.5.
double TMitchellKernel::Filter(double x) const {
  constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
  x = std::abs(x);
  const double x2 = x * x, x3 = x2 * x;
  if (x < 1) return ((12 - 9 * B - 6 * C) * x3 + (-18 + 12 * B + 6 * C) * x2 + (6 - 2 * B)) / 6;
  if (x < 2) return ((-B - 6 * C) * x3 + (6 * B + 30 * C) * x2 + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6;
  return 0;
}

// --- resamplers ---

std::unique_ptr<TCustomResampler> TCustomResampler::Clone() const {
  // ClassType gives the object's actual class, so the copy is of the derived kind, and the virtual
  // Assign then brings over that class's settings.
  std::unique_ptr<TCustomResampler> copy(static_cast<TCustomResampler*>(ClassType()->Create()));
  // The cast is needed because Assign takes a non-const source; the overrides here only read it.
  copy->Assign(const_cast<TCustomResampler*>(this));
  return copy;
}

void TCustomResampler::Assign(TPersistent* source) {
  // For resamplers without settings. TKernelResampler overrides this and comes here only with a
  // null source or one of another class.
  if (source && source->ClassType() == ClassType()) return;
  TPersistent::Assign(source);
}

void TNearestResampler::Resample(const TBitmap32& src, const TRect& srcRect, const TRect& dstRect, const TRect& visible,
                                 TColor32* out) const {
  const std::int64_t sw = srcRect.Width(), sh = srcRect.Height(), dw = dstRect.Width(), dh = dstRect.Height();
  // The source pixel under the destination pixel's centre: floor((d + ½) · s / w).
  auto map = [](std::int64_t d, std::int64_t s, std::int64_t w) {
    // Doubling numerator and denominator brings in the half without fractions. As visible lies
    // inside dstRect, d is not negative and the division rounds down. For 3 pixels onto 2, d = 0
    // gives 3 / 4 = 0 and d = 1 gives 9 / 4 = 2; the result always stays below s.
    return static_cast<std::int32_t>((static_cast<__int128>(2 * d + 1) * s) / (2 * static_cast<__int128>(w)));
  };
  // The column mapping is the same for each row, so it is worked out once.
  std::vector<std::int32_t> columns(static_cast<std::size_t>(visible.Width()));
  for (std::int32_t x = visible.Left; x < visible.Right; ++x)
    columns[static_cast<std::size_t>(x - visible.Left)] = srcRect.Left + map(x - dstRect.Left, sw, dw);
  for (std::int32_t y = visible.Top; y < visible.Bottom; ++y) {
    const TColor32* line = src.ScanLine(srcRect.Top + map(y - dstRect.Top, sh, dh));
    for (std::int32_t column : columns) *out++ = line[column];
  }
}

void TDraftResampler::Resample(const TBitmap32& src, const TRect& srcRect, const TRect& dstRect, const TRect& visible,
                               TColor32* out) const {
  // Each axis is decided by itself, as a picture may shrink in width and grow in height. The
  // widened box spans exactly one destination pixel: 4 pixels onto 1 become their plain average.
  // Equal sizes take the tent, which then copies.
  auto axis = [](std::int32_t srcSize, std::int32_t dstSize) {
    return srcSize > dstSize ? TAxisFilter{Box, 0.5, true} : TAxisFilter{Triangle, 1.0, false};
  };
  ResampleSeparable(src, srcRect, dstRect, visible, out, axis(srcRect.Width(), dstRect.Width()),
                    axis(srcRect.Height(), dstRect.Height()));
}

void TLinearResampler::Resample(const TBitmap32& src, const TRect& srcRect, const TRect& dstRect, const TRect& visible,
                                TColor32* out) const {
  const TAxisFilter tent{Triangle, 1.0, true};
  ResampleSeparable(src, srcRect, dstRect, visible, out, tent, tent);
}

// FKernel is never null: it is filled here, SetKernel ignores null, and an unknown class name
// changes nothing. Resample and KernelClassName rely on this and do not test it.
TKernelResampler::TKernelResampler() : FKernel(std::make_unique<TLanczosKernel>()) {}

TKernelResampler::~TKernelResampler() = default;

void TKernelResampler::Resample(const TBitmap32& src, const TRect& srcRect, const TRect& dstRect, const TRect& visible,
                                TColor32* out) const {
  const TCustomKernel* kernel = FKernel.get();
  // The filter borrows the kernel by plain pointer, so the kernel must not be replaced while this
  // call runs.
  const TAxisFilter axis{[kernel](double x) { return kernel->Filter(x); }, kernel->GetWidth(), true};
  ResampleSeparable(src, srcRect, dstRect, visible, out, axis, axis);
}

void TKernelResampler::Assign(TPersistent* source) {
  if (source && source->ClassType() == ClassType()) {
    const auto& other = *static_cast<TKernelResampler*>(source);
    // The source's kernel is recreated, not shared, because each resampler owns its own. The old
    // kernel is replaced only once the copy is complete, so assigning a resampler to itself works
    // as well.
    std::unique_ptr<TCustomKernel> kernel(static_cast<TCustomKernel*>(other.FKernel->ClassType()->Create()));
    kernel->Assign(other.FKernel.get());
    FKernel = std::move(kernel);
    FKernelMode = other.FKernelMode;
    return;
  }
  TCustomResampler::Assign(source);
}

void TKernelResampler::SetKernel(std::unique_ptr<TCustomKernel> kernel) {
  if (kernel) FKernel = std::move(kernel);
}

bool TKernelResampler::SetKernelClassName(const std::string& name) {
  std::unique_ptr<TCustomKernel> kernel = CreateKernelByClassName(name);
  if (!kernel) return false;
  FKernel = std::move(kernel);
  return true;
}

// Only the classes listed here can be created by name; a new resampler class has to be added to
// the list.
std::unique_ptr<TCustomResampler> CreateResamplerByClassName(const std::string& name) {
  return CreateByName<TCustomResampler>(name, {ClassOf<TNearestResampler>(), ClassOf<TDraftResampler>(),
                                               ClassOf<TLinearResampler>(), ClassOf<TKernelResampler>()});
}

// SetKernelClassName depends on this list too, so a kernel missing from it can only be set as an
// object through SetKernel.
std::unique_ptr<TCustomKernel> CreateKernelByClassName(const std::string& name) {
  return CreateByName<TCustomKernel>(name, {ClassOf<TCosineKernel>(), ClassOf<TSplineKernel>(),
                                            ClassOf<TLanczosKernel>(), ClassOf<TMitchellKernel>()});
}
