// Scales a 4000 × 3000 picture to 1000 × 750 and to 160 × 120 with each of
// the program's resamplers, the way the program draws a bitmap stretched
// (TBitmap32::Draw with the source's resampler), and prints the median time
// of several runs. In the same run it times libvips's vips_resize with its
// Lanczos 3 kernel, through its library, and prints our Lanczos time over
// vips's.
//
// Both sides are timed alike, in memory: the same 4-byte pixels are the
// input of both (vips reads our bitmap's buffer in place), each run fills
// the same output picture of the target size (vips builds its pipeline
// anew every run, which is part of its cost), and each figure is the median
// of the same number of runs after one untimed run, on the wall clock and
// in CPU time of the process (all threads; steadier on a busy machine).
// vips's operation cache is off, so no run is answered from an earlier one.
// Our resamplers use one thread; vips is timed with one worker thread and
// with as many as this process may use. vips_resize by default first
// shrinks by a whole factor while at least twice the reduction is left (its
// "gap" 2) and filters only the rest with Lanczos; gap 0 makes it filter
// the whole reduction with Lanczos, as ours does: gap 0 with one thread is
// the like-for-like figure.
//
// Usage: ResampleBench (built without libvips, the comparison is skipped)

#ifdef BRISVUE_HAVE_VIPS
#include <vips/vips.h>  // before Qt's headers, whose keyword macros clash with GIO's
#endif

#include "bench/BenchTiming.h"
#include "pictures/Bitmap32.h"
#include "pictures/Bitmap32Imp.h"

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 7;

// Smooth gradients, a zone plate (every frequency up to the pixel pitch, so
// aliasing shows), sharp-edged blocks and hashed noise; the same every run.
void MakePicture(TBitmap32& picture, std::int32_t width, std::int32_t height) {
  picture.SetSize(width, height);
  const double cx = width / 2.0, cy = height / 2.0, k = std::numbers::pi / (2.0 * std::max(width, height));
  for (std::int32_t y = 0; y < height; ++y) {
    TColor32* row = picture.ScanLine(y);
    for (std::int32_t x = 0; x < width; ++x) {
      const double dx = x - cx, dy = y - cy;
      const auto zone = static_cast<std::uint8_t>(127.5 + 127.5 * std::cos(k * (dx * dx + dy * dy)));
      const auto gradient = static_cast<std::uint8_t>((x * 255) / std::max(width - 1, 1));
      std::uint32_t hash = static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
      hash ^= hash >> 15;
      const bool block = ((x / 37) + (y / 23)) % 2 == 0;
      const auto blue = static_cast<std::uint8_t>(block ? 200 + (hash & 31) : 40 + (hash & 63));
      row[x] = Color32(gradient, zone, blue);
    }
  }
}

struct TResampler {
  const char* name;
  std::int32_t index;
};
const TResampler kResamplers[] = {{"nearest", sfNearest}, {"draft", sfDraft},     {"linear", sfLinear},
                                  {"cosine", sfCosine},   {"spline", sfSpline},   {"Lanczos", sfLanczos},
                                  {"Mitchell", sfMitchell}};


struct TSize2 {
  std::int32_t width, height;
};

#ifdef BRISVUE_HAVE_VIPS
// The mean difference of the colour channels, 0..255, between our picture
// and vips's pixels of the same layout.
double MeanDifference(const TBitmap32& ours, const std::uint8_t* theirs) {
  const auto* a = reinterpret_cast<const std::uint8_t*>(ours.Bits());
  const std::size_t pixels = std::size_t(ours.Width()) * ours.Height();
  double sum = 0;
  for (std::size_t i = 0; i < pixels; ++i)
    for (std::size_t channel = 0; channel < 3; ++channel)
      sum += std::abs(int(a[4 * i + channel]) - int(theirs[4 * i + channel]));
  return sum / (3.0 * double(pixels));
}

// The CPUs this process may run on (all of them, unless pinned).
int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(CPU_COUNT(&set), 1);
}

void CompareWithVips(const TBitmap32& picture, const TSize2& size, const TTiming& oursLanczos,
                     const TBitmap32& oursLanczosResult) {
  VipsImage* input =
      vips_image_new_from_memory(picture.Bits(), std::size_t(picture.Width()) * picture.Height() * 4, picture.Width(),
                                 picture.Height(), 4, VIPS_FORMAT_UCHAR);
  if (!input) {
    std::printf("  vips cannot wrap the picture: %s\n", vips_error_buffer());
    vips_error_clear();
    return;
  }
  const double hscale = double(size.width) / picture.Width(), vscale = double(size.height) / picture.Height();
  // vips writes into the same buffer every run, as ours draws into the
  // same bitmap.
  std::vector<std::uint8_t> pixels(std::size_t(size.width) * size.height * 4);
  auto resize = [&](double gap) {
    VipsImage* resized = nullptr;
    if (vips_resize(input, &resized, hscale, "vscale", vscale, "kernel", VIPS_KERNEL_LANCZOS3, "gap", gap, nullptr))
      return false;
    bool written = false;
    if (resized->Xsize == size.width && resized->Ysize == size.height && resized->Bands == 4) {
      VipsImage* output = vips_image_new_from_memory(pixels.data(), pixels.size(), size.width, size.height, 4,
                                                     VIPS_FORMAT_UCHAR);
      written = output && vips_image_write(resized, output) == 0;
      if (output) g_object_unref(output);
    } else {
      vips_error("ResampleBench", "output %d x %d x %d", resized->Xsize, resized->Ysize, resized->Bands);
    }
    g_object_unref(resized);
    return written;
  };
  struct TVariant {
    std::string label;
    double gap;
    int threads;
  };
  std::vector<TVariant> variants;
  const int cores = UsableCores();
  for (const double gap : {2.0, 0.0}) {
    const std::string label = gap > 0 ? "vips lanczos3, gap 2, " : "vips lanczos3, gap 0, ";
    if (cores > 1) variants.push_back({label + std::to_string(cores) + " threads", gap, cores});
    variants.push_back({label + "1 thread", gap, 1});
  }
  bool lastWritten = false;
  for (const TVariant& v : variants) {
    vips_concurrency_set(v.threads);
    std::fill(pixels.begin(), pixels.end(), 0);
    const TTiming vips = MedianTiming(kRuns, [&] { return resize(v.gap); });
    lastWritten = !vips.Failed();
    if (vips.Failed()) {
      std::printf("  %-34s failed: %s\n", v.label.c_str(), vips_error_buffer());
      vips_error_clear();
      continue;
    }
    std::printf("  %-34s %9.2f ms %9.2f ms   ours/vips wall %5.2f, CPU %5.2f\n", v.label.c_str(), vips.Wall,
                vips.Cpu, oursLanczos.Wall / vips.Wall, oursLanczos.Cpu / vips.Cpu);
  }
  // The last variant is the like-for-like one: the same filter should give
  // nearly the same picture.
  if (lastWritten)
    std::printf("  mean |ours - vips gap 0| per colour channel: %.2f of 255\n",
                MeanDifference(oursLanczosResult, pixels.data()));
  g_object_unref(input);
}
#endif

}  // namespace

int main(int, char** argv) {
  constexpr std::int32_t kWidth = 4000, kHeight = 3000;
  const TSize2 targets[] = {{1000, 750}, {160, 120}};
#ifdef BRISVUE_HAVE_VIPS
  if (VIPS_INIT(argv[0]) != 0) {
    std::fprintf(stderr, "vips cannot start: %s\n", vips_error_buffer());
    return 1;
  }
  vips_cache_set_max(0);
#else
  (void)argv;
#endif

  TBitmap32 picture;
  MakePicture(picture, kWidth, kHeight);
  std::printf("picture %d x %d in memory, median of %d runs after one untimed run; ours one thread\n", kWidth,
              kHeight, kRuns);
#ifndef BRISVUE_HAVE_VIPS
  std::printf("(built without libvips (libvips-dev): no comparison)\n");
#endif

  for (const TSize2& size : targets) {
    std::printf("\n%d x %d -> %d x %d%28s%13s\n", kWidth, kHeight, size.width, size.height, "wall", "CPU");
    TTiming lanczos;
    TBitmap32 lanczosResult;
    for (const TResampler& r : kResamplers) {
      SetBitmap32Resampler(&picture, r.index);
      TBitmap32 target;
      target.SetSize(size.width, size.height);
      const TTiming timing = MedianTiming(kRuns, [&] {
        target.Draw(target.BoundsRect(), picture.BoundsRect(), &picture);
        return true;
      });
      std::printf("  %-34s %9.2f ms %9.2f ms\n", r.name, timing.Wall, timing.Cpu);
      if (r.index == sfLanczos) {
        lanczos = timing;
        lanczosResult.Assign(&target);
      }
    }
#ifdef BRISVUE_HAVE_VIPS
    CompareWithVips(picture, size, lanczos, lanczosResult);
#endif
  }
#ifdef BRISVUE_HAVE_VIPS
  vips_shutdown();
#endif
  return 0;
}
