// libFuzzer target: the first frame of a movie (the video picture class).
//
// Input: the bytes of a movie, read through the memory reader and again
// through a stream that holds them after a few bytes of something else.
//
// (a) A load either succeeds or raises EInvalidGraphic, nothing else.
// (b) A successful load holds a 32-bit picture of a size within the limits,
//     Loaded set, a stream length of -1 or a finite one of at least 0.
// (c) A failed load leaves the picture as it was (here: empty, not loaded).
// (d) Both ways of reading give the same picture, to the byte.
//
// FFmpeg itself is not instrumented: coverage sees our code, so this tests
// what we do with whatever FFmpeg hands back. Its messages go to stderr;
// fuzz/run.sh closes that for this target.
//
// The seeds are tiny movies made by the ffmpeg tool:
//   fuzz/VideoFirstFrameSeeds.sh <folder>

#include "fuzz/PicturesFuzzSetUp.h"

#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/PictureLimits.h"
#include "slideshow/SlideshowUnits.h"
#include "slideshow/VideoImageUnit.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr const char* kTarget = "VideoFirstFrameFuzzer";
// A movie is preceded by this many bytes in the stream reading.
constexpr std::int64_t kStreamOffset = 7;

void Check(bool condition, const char* what) {
  if (!condition) FuzzFault(kTarget, what);
}

struct TResult {
  int Width = 0, Height = 0;
  double StreamLength = -1.0;
  std::vector<std::uint8_t> Pixels;
};

// Loads through the given reader and checks (a) to (c).
template <class TLoad>
std::optional<TResult> Load(TLoad load) {
  TVideoImage video;
  video.SetMaxPixels(kFuzzPixelBudget);
  try {
    load(video);
  } catch (const EInvalidGraphic&) {
    Check(video.Empty() && video.Width() == 0 && !video.GetLoaded(), "a failed load changed the picture");
    Check(video.GetStreamLength() == -1.0, "a failed load set a stream length");
    return std::nullopt;
  } catch (...) {
    FuzzFault(kTarget, "a load raised something other than EInvalidGraphic");
  }
  Check(video.GetLoaded(), "a load succeeded without setting Loaded");
  Check(video.Width() > 0 && video.Height() > 0, "a loaded picture is empty");
  Check(PictureSizeAllowed(video.Width(), video.Height()), "a loaded picture is beyond the limits");
  Check(std::int64_t(video.Width()) * video.Height() <= kFuzzPixelBudget, "a loaded picture is beyond its limit");
  Check(video.PixelFormat() == pf32bit, "a loaded picture is not 32 bits");
  const double length = video.GetStreamLength();
  Check(length == -1.0 || (std::isfinite(length) && length >= 0.0), "a stream length is neither -1 nor a length");
  TResult result;
  result.Width = video.Width();
  result.Height = video.Height();
  result.StreamLength = length;
  const std::size_t rowBytes = std::size_t(result.Width) * 4;
  result.Pixels.resize(rowBytes * std::size_t(result.Height));
  for (int y = 0; y < result.Height; ++y)
    std::memcpy(result.Pixels.data() + rowBytes * std::size_t(y), video.ScanLine(y), rowBytes);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpPicturesForFuzzing();
  InitializeSlideshow();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<TResult> fromMemory = Load([&](TVideoImage& video) { video.LoadFromMemory(data, size); });

  TMemoryStream stream;
  const std::vector<std::uint8_t> prefix(std::size_t(kStreamOffset), 0xA5);
  stream.WriteBuffer(prefix.data(), kStreamOffset);
  if (size > 0) stream.WriteBuffer(data, std::int64_t(size));
  const std::optional<TResult> fromStream = Load([&](TVideoImage& video) {
    stream.SetPosition(kStreamOffset);
    video.LoadFromStream(&stream);
  });

  Check(fromMemory.has_value() == fromStream.has_value(), "memory and stream readers disagree on success");
  if (fromMemory) {
    Check(fromMemory->Width == fromStream->Width && fromMemory->Height == fromStream->Height,
          "memory and stream readers disagree on the size");
    Check(fromMemory->Pixels == fromStream->Pixels, "memory and stream readers disagree on the pixels");
    Check(fromMemory->StreamLength == fromStream->StreamLength, "memory and stream readers disagree on the length");
  }
  return 0;
}
