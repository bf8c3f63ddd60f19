// Frames per second of every picture transition: a 1920 × 1080 picture into
// a 1920 × 1080 frame, T stepping through the transition's duration, on one
// core. Beside them a bare cross-fade loop (two 32-bit buffers blended into
// a third at one alpha, plain integer arithmetic) as the yardstick: the
// alpha blend should stay within 2× its time per frame, the others within 3×.
//
// Usage: TransitionBench [frames per transition]

#include "BenchTiming.h"

#include "pictures/Bitmap32.h"
#include "platform/Random.h"
#include "slideshow/PicTransitions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Picture, frame and yardstick buffers share this one size, so the times per frame can be compared
// directly.
constexpr std::int32_t Width = 1920;
constexpr std::int32_t Height = 1080;

// The casts keep the low byte of each coordinate, so the pattern repeats every 256 pixels. At x =
// 300, y = 5 the channels are 44, 5 and 41.
std::unique_ptr<TBitmap32> MakePicture() {
  auto bitmap = std::make_unique<TBitmap32>();
  bitmap->SetSize(Width, Height);
  for (std::int32_t y = 0; y < Height; ++y) {
    TColor32* row = bitmap->ScanLine(y);
    for (std::int32_t x = 0; x < Width; ++x)
      row[x] = Color32(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x ^ y));
  }
  return bitmap;
}

// The yardstick: one cross-fade of two buffers into a third.
__attribute__((noinline)) void BareBlend(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out,
                                         std::size_t count, std::uint32_t alpha) {
  // The two weights add up to 255, so a channel can't overflow its byte. This needs alpha within 0
  // to 255; a larger value would wrap around here.
  const std::uint32_t inv = 255 - alpha;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t x = a[i];
    const std::uint32_t y = b[i];
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      // Adding 127 before the division rounds to the nearest value. With channels 1 and 0 at alpha
      // 128 the sum is 128 + 127 = 255, which gives 1; without it the division would give 0.
      const std::uint32_t c = (((x >> shift) & 0xFF) * alpha + ((y >> shift) & 0xFF) * inv + 127) / 255;
      result |= c << shift;
    }
    out[i] = result;
  }
}

struct TEntry {
  const char* Name;
  // Makes a new object on each call; the caller owns it and has to release it with Free.
  std::function<TTransitionPlugin*()> Create;
};

// T can't be deduced from the arguments, so callers name it. The cast to the base class lets all
// entries share one function type and one table.
template <class T>
TEntry Entry(const char* name) {
  return {name, [] { return static_cast<TTransitionPlugin*>(NewObject<T>()); }};
}

}  // namespace

int main(int argc, char** argv) {
  // At least two frames, because the time step below divides by frames - 1. Text that is no number
  // becomes 0 in atoi and so ends up as 2.
  const int frames = argc > 1 ? std::max(2, std::atoi(argv[1])) : 40;
  auto picture = MakePicture();
  auto frame = std::make_unique<TBitmap32>();
  frame->SetSize(Width, Height);
  // Cleared only once: the frame is shared, so later runs and transitions start with what the
  // earlier ones left in it.
  frame->Clear(Color32(0x20, 0x40, 0x60));
  const TRect target = Rect(0, 0, Width, Height);

  // The bare loop, timed over as many frames as each transition draws.
  std::vector<std::uint32_t> a(std::size_t(Width) * Height), b(a.size()), out(a.size());
  // Both buffers get varied colours with the top byte set to 0xFF.
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = 0xFF000000u | std::uint32_t(i * 2654435761u >> 8);
    b[i] = 0xFF000000u | std::uint32_t(i * 40503u);
  }
  // The returned comparison reads one result pixel, so the blended output is used. Its top byte
  // stays 0xFF when blended, so the comparison is true.
  const TTiming bare = MedianTiming(5, [&] {
    // Alpha rises with the frame number but stops short of 255: with 40 frames it runs 0, 6, 12
    // and so on up to 248.
    for (int f = 0; f < frames; ++f) BareBlend(a.data(), b.data(), out.data(), a.size(), std::uint32_t(f * 255 / frames));
    return out[12345] != 0x12345678u;
  });
  // The timing covers a whole run, so it is divided by the frames to get milliseconds for one.
  const double bareFrame = bare.Cpu / frames;
  std::printf("Transitions, %d x %d picture into a %d x %d frame, %d frames each, one core (CPU ms, median of 5)\n",
              Width, Height, Width, Height, frames);
  std::printf("%-28s %10s %8s %8s\n", "", "ms/frame", "fps", "x bare");
  std::printf("%-28s %10.2f %8.1f %8.2f\n", "bare blend loop", bareFrame, 1000.0 / bareFrame, 1.0);

  const std::vector<TEntry> entries = {
      Entry<TAlphablendingTransitionPlugin>("alpha blend"),
      Entry<TBoxTopLeftToBottomRightTransitionPlugin>("boxes from top left"),
      Entry<TBoxTopRightToBottomLeftTransitionPlugin>("boxes from top right"),
      Entry<TBoxBottomLeftToTopRightTransitionPlugin>("boxes from bottom left"),
      Entry<TBoxBottomRightToTopLeftTransitionPlugin>("boxes from bottom right"),
      Entry<TBoxRandomTransitionPlugin>("boxes random"),
      Entry<TBoxAllSimultaneousTransitionPlugin>("boxes simultaneous"),
      Entry<TBoxCircleGrowTransitionPlugin>("circle growing"),
      Entry<TBoxCircleShrinkTransitionPlugin>("circle shrinking"),
      Entry<TBoxCircleRingTransitionPlugin>("circle rings"),
      Entry<TBoxSmallCirclesTransitionPlugin>("small circles"),
      Entry<TBoxMODEffectTransitionPlugin>("MOD effect"),
      Entry<TBoxRadarTransitionPlugin>("radar"),
      Entry<TBoxSpiralRadarTransitionPlugin>("spiral radar"),
      Entry<TBoxQuarterRadarTransitionPlugin>("quarter radar"),
      Entry<TBoxQuarterSpiralRadarTransitionPlugin>("quarter spiral radar"),
      Entry<TMovePictureTransitionPlugin>("push"),
      Entry<TBlindTransitionPlugin>("blinds"),
      Entry<TStripeTransitionPlugin>("stripes"),
  };
  // Only counted for the closing line; the exit code stays 0 however many are over.
  int slow = 0;
  for (const TEntry& entry : entries) {
    // The deleter calls Free instead of delete, at the end of each round of the loop.
    std::unique_ptr<TTransitionPlugin, void (*)(TTransitionPlugin*)> transition(entry.Create(),
                                                                                [](TTransitionPlugin* t) { t->Free(); });
    // Fixed settings: the defaults, and a fixed direction or order where the
    // default is a random one.
    if (auto* push = dynamic_cast<TMovePictureTransitionPlugin*>(transition.get())) push->Direction = 0;
    if (auto* blind = dynamic_cast<TBlindTransitionPlugin*>(transition.get())) blind->Direction = 0;
    if (auto* stripe = dynamic_cast<TStripeTransitionPlugin*>(transition.get())) stripe->StripeOrder = 0;
    const std::int32_t duration = transition->Duration;
    const TTiming timing = MedianTiming(5, [&] {
      // The same seed before every run, so that transitions drawing on the shared random generator
      // repeat the same choices and the runs stay comparable.
      SetRandSeed(4711);
      // The picture is shared by all runs, so its alpha and draw mode are put back before Setup
      // sees it.
      picture->SetMasterAlpha(255);
      picture->SetDrawMode(dmOpaque);
      // A refused Setup ends the run before any frame is drawn, and without Finish.
      if (!transition->Setup(target, picture.get(), false)) return false;
      for (int f = 0; f < frames; ++f) {
        // Runs from 0 to the full duration inclusive: for a duration of 1000 and 40 frames, f = 1
        // gives 25 and f = 39 gives 1000. The product is formed in 64 bits so that a long duration
        // can't overflow it.
        const std::int32_t t = std::int32_t(std::int64_t(duration) * f / (frames - 1));
        picture->SetMasterAlpha(255);
        // Rectangles and alpha are set anew for each frame, before PrepareFrame and Draw use them.
        transition->SetRect(target);
        transition->SetSourceRect(picture->BoundsRect());
        transition->SetAlpha(255);
        transition->PrepareFrame(t, frame.get());
        transition->Draw(t, frame.get());
      }
      transition->Finish();
      return true;
    });
    // Setup and Finish lie inside the timed run, so their cost is spread over the frames as well.
    const double perFrame = timing.Cpu / frames;
    const double ratio = perFrame / bareFrame;
    // Chosen by the label in the table above: renaming that entry would silently give it the
    // looser limit.
    const double aim = std::string(entry.Name) == "alpha blend" ? 2.0 : 3.0;
    if (ratio > aim) ++slow;
    std::printf("%-28s %10.2f %8.1f %8.2f%s\n", entry.Name, perFrame, 1000.0 / perFrame, ratio,
                ratio > aim ? "  (over the aim)" : "");
  }
  std::printf("%d of %zu transitions over their aim (alpha blend 2x, others 3x the bare loop)\n", slow, entries.size());
  return 0;
}
