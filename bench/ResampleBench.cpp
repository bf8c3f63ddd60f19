// Scales a 4000 × 3000 picture to 1000 × 750 and to 160 × 120 with each of
// the program's resamplers, the way the program draws a bitmap stretched
// (TBitmap32::Draw with the source's resampler), and prints the best time of
// a few runs. In the same run it times `vips resize` with its Lanczos kernel
// on the same picture and prints our Lanczos time over vips's.
//
// Usage: ResampleBench [scratch folder] — the folder receives the picture
// as PNG and in vips's own format; without `vips` on the PATH the
// comparison is skipped.
//
// vips is timed as a process (start-up, mapping its input, writing a .v
// output), net of the time the same command takes on a 4 × 3 picture, so
// the figure is its resizing. vips works with all cores by default; it is
// timed that way and with one thread (VIPS_CONCURRENCY=1), since our
// resamplers use one. `vips resize` first box-shrinks by a whole factor
// while at least twice the reduction is left (its "gap" 2) and runs Lanczos
// on the rest; `--gap 0` makes it filter the whole reduction with Lanczos,
// as ours does, and is timed as well.

#include "pictures/Bitmap32.h"
#include "pictures/Bitmap32Imp.h"
#include "RunProgram.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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

double TimeOurs(TBitmap32& source, std::int32_t index, std::int32_t width, std::int32_t height, int runs,
                TBitmap32& target) {
  SetBitmap32Resampler(&source, index);
  target.SetSize(width, height);
  double best = 1e300;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    target.Draw(target.BoundsRect(), source.BoundsRect(), &source);
    best = std::min(best, MillisecondsSince(start));
  }
  return best;
}

// True when the program ran and succeeded.
bool Run(const std::vector<std::string>& args, bool oneThread) { return RunProgram(args, oneThread) == 0; }

// The best time of a few runs of the command, in milliseconds; negative on failure.
double TimeCommand(const std::vector<std::string>& args, bool oneThread, int runs) {
  double best = 1e300;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    if (!Run(args, oneThread)) return -1;
    best = std::min(best, MillisecondsSince(start));
  }
  return best;
}

bool SavePng(const TBitmap32& bitmap, const std::string& fileName) {
  const QImage image(reinterpret_cast<const uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
                     bitmap.Width() * 4, QImage::Format_ARGB32);
  return image.save(QString::fromStdString(fileName), "PNG", 100);
}

// The mean difference of the colour channels, 0..255; negative when the
// picture cannot be read or has another size.
double MeanDifference(const TBitmap32& ours, const std::string& pngFile) {
  QImage theirs(QString::fromStdString(pngFile));
  if (theirs.isNull() || theirs.width() != ours.Width() || theirs.height() != ours.Height()) return -1;
  theirs = theirs.convertToFormat(QImage::Format_ARGB32);
  double sum = 0;
  for (std::int32_t y = 0; y < ours.Height(); ++y) {
    const TColor32* a = ours.ScanLine(y);
    const auto* b = reinterpret_cast<const TColor32*>(theirs.constScanLine(y));
    for (std::int32_t x = 0; x < ours.Width(); ++x)
      for (int shift = 0; shift < 24; shift += 8)
        sum += std::abs(int((a[x] >> shift) & 0xFF) - int((b[x] >> shift) & 0xFF));
  }
  return sum / (3.0 * ours.Width() * ours.Height());
}

struct TSize2 {
  std::int32_t width, height;
};

void PrintRatio(const char* label, double vips, double ours) {
  if (vips < 0) {
    std::printf("  %-34s failed\n", label);
    return;
  }
  std::printf("  %-34s %9.1f ms   ours/vips %5.2f\n", label, vips, ours / std::max(vips, 0.01));
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::int32_t kWidth = 4000, kHeight = 3000;
  const TSize2 targets[] = {{1000, 750}, {160, 120}};
  const std::string folder =
      argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "brisvue-resample-bench").string();
  std::filesystem::create_directories(folder);

  TBitmap32 picture;
  MakePicture(picture, kWidth, kHeight);
  std::printf("picture %d x %d, one thread, best of several runs\n", kWidth, kHeight);

  // vips's input, written once: the picture and a tiny one for its start-up.
  const bool haveVips = Run({"vips", "--version"}, false);
  const std::string input = folder + "/picture.v", tiny = folder + "/tiny.v";
  bool vipsReady = false;
  if (haveVips) {
    TBitmap32 small;
    MakePicture(small, 4, 3);
    vipsReady = SavePng(picture, folder + "/picture.png") && SavePng(small, folder + "/tiny.png") &&
                Run({"vips", "copy", folder + "/picture.png", input}, false) &&
                Run({"vips", "copy", folder + "/tiny.png", tiny}, false);
  }
  if (!vipsReady) std::printf("(vips not found or failed: no comparison)\n");

  for (const TSize2& size : targets) {
    std::printf("\n%d x %d -> %d x %d\n", kWidth, kHeight, size.width, size.height);
    double lanczos = 0;
    TBitmap32 lanczosResult;
    for (const TResampler& r : kResamplers) {
      TBitmap32 target;
      const int runs = r.index <= sfLinear ? 7 : 3;
      const double ms = TimeOurs(picture, r.index, size.width, size.height, runs, target);
      std::printf("  %-34s %9.2f ms\n", r.name, ms);
      if (r.index == sfLanczos) {
        lanczos = ms;
        lanczosResult.Assign(&target);
      }
    }
    if (!vipsReady) continue;

    const std::string scale = std::to_string(static_cast<double>(size.width) / kWidth);
    const std::string output = folder + "/out.v";
    auto command = [&](const std::string& in, const char* gap) {
      return std::vector<std::string>{"vips", "resize", in, output, scale, "--kernel", "lanczos3", "--gap", gap};
    };
    struct {
      const char* label;
      const char* gap;
      bool oneThread;
    } const variants[] = {{"vips lanczos3, all threads", "2", false},
                          {"vips lanczos3, 1 thread", "2", true},
                          {"vips lanczos3 --gap 0, all threads", "0", false},
                          {"vips lanczos3 --gap 0, 1 thread", "0", true}};
    for (const auto& v : variants) {
      const double whole = TimeCommand(command(input, v.gap), v.oneThread, 5);
      const double startUp = TimeCommand(command(tiny, v.gap), v.oneThread, 5);
      PrintRatio(v.label, whole < 0 || startUp < 0 ? -1 : std::max(whole - startUp, 0.0), lanczos);
    }
    // The same filter should give nearly the same picture.
    const std::string compare = folder + "/compare.png";
    if (Run({"vips", "resize", input, compare, scale, "--kernel", "lanczos3", "--gap", "0"}, false))
      std::printf("  mean |ours - vips --gap 0| per colour channel: %.2f of 255\n",
                  MeanDifference(lanczosResult, compare));
  }
  return 0;
}
