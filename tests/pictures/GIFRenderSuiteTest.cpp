// Every case of the public GIF test suite drawn by a synchronous painter
// into a bitmap: the picture at each frame-painted event against the
// suite's expected pixels, and the time between frames against the
// delays. Where this painter's rules give another result than the suite
// expects, the case is listed below with the reason; a listed case that
// starts to match (or an unlisted one that stops) fails the test.

#include "framework/vcl/Bitmap.h"
#include "pictures/GIFCanvas.h"
#include "pictures/GIFImage.h"
#include "pictures/GIFPainter.h"
#include "platform/Clock.h"
#include "platform/ProcessMessages.h"

#include "GIFTestSuite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

// The canvas as R,G,B,A bytes, the layout of the suite's .rgba files.
std::string Rgba(const TBitmap& bitmap) {
  std::string bytes;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const std::uint8_t* p = row + std::size_t(x) * 4;
      bytes.append({char(p[2]), char(p[1]), char(p[0]), char(p[3])});
    }
  }
  return bytes;
}

// What drawing one suite file gave, compared with the .conf.
std::string Outcome(const std::string& name) {
  const GifTestSuite::TCase c = GifTestSuite::ReadCase(name);
  const std::vector<GifTestSuite::TFrame>& frames = c.Frames;

  TGIFImage image;
  try {
    image.LoadFromFile((GifTestSuite::Folder() / c.Input).string());
  } catch (const std::exception& e) {
    return frames.empty() ? "ok" : std::string("load fails: ") + e.what();
  }
  if (image.GetEmpty()) return frames.empty() ? "ok" : "no frames";

  // Transparent black where nothing is drawn, as the suite shows it. Files
  // the suite rejects are still painted, into a small bitmap (their screen
  // may be huge), to show that painting them works.
  TBitmap target;
  target.SetPixelFormat(pf32bit);
  if (frames.empty())
    target.SetSize(16, 16);
  else
    target.SetSize(image.Width(), image.Height());
  TGIFCanvas canvas(target);

  std::vector<std::string> shown;
  std::vector<std::int64_t> ticks;
  TGIFPainter* painter = nullptr;
  image.OnStartPaint = [&](TObject* sender) { painter = static_cast<TGIFPainter*>(sender); };
  image.OnAfterPaint = [&](TObject*) {
    shown.push_back(Rgba(target));
    ticks.push_back(TickCountMs());
  };
  // One round is enough; the loop count is the reader's business.
  image.OnLoop = [&](TObject* sender) { static_cast<TGIFPainter*>(sender)->Stop(); };
  SetProcessMessagesHook([&] {
    if (painter != nullptr && painter->WaitingUntil() > TickCountMs())
      AdvanceTestClock(painter->WaitingUntil() - TickCountMs());
  });
  try {
    image.CreatePainter(nullptr, canvas, GIFDefaultDrawOptions & ~goAsync, canvas.ClipRect());
  } catch (const std::exception& e) {
    SetProcessMessagesHook(nullptr);
    return std::string("painting fails: ") + e.what();
  }
  SetProcessMessagesHook(nullptr);

  if (frames.empty()) return "loads and paints " + std::to_string(shown.size()) + " frames, the suite rejects it";
  if (shown.size() != frames.size()) {
    // Here every image is a frame of its own; the suite shows the images up
    // to one with a delay as one frame. Compare at those images.
    std::string result = "painted " + std::to_string(shown.size()) + " frames, the suite shows " +
                         std::to_string(frames.size());
    std::vector<std::size_t> delayed;
    for (std::size_t i = 0; i < shown.size() && int(i) < image.Count(); ++i) {
      const TGIFGraphicControlExtension* gce = image.Frame(int(i))->GraphicControlExtension();
      if ((gce && gce->Delay() > 0) || i + 1 == shown.size()) delayed.push_back(i);
    }
    if (delayed.size() != frames.size()) return result;
    for (std::size_t i = 0; i < frames.size(); ++i)
      if (shown[delayed[i]] != GifTestSuite::FramePixels(frames[i]))
        return result + "; frame " + std::to_string(i) + " differs";
    return result + "; the images ending its frames match";
  }
  std::string result;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (shown[i] != GifTestSuite::FramePixels(frames[i])) result += "frame " + std::to_string(i) + " pixels differ; ";
    // The painter shows a delay unit 12 ms long; no delay means 10 units,
    // a short one at least 3.
    if (i + 1 < frames.size()) {
      const int delay = frames[i].Delay < 0 ? 0 : frames[i].Delay;
      const std::int64_t expected = std::int64_t{GIFFrameDelay(delay, true)} * GIFDelayUnitMs;
      if (ticks[i + 1] - ticks[i] != expected)
        result += "frame " + std::to_string(i) + " shown " + std::to_string(ticks[i + 1] - ticks[i]) + " ms; ";
    }
  }
  return result.empty() ? "ok" : result;
}

// Cases where this painter and its reader differ from the suite: the
// outcome they give here, and why.
struct TDifference {
  std::string Outcome;
  std::string Reason;
};
const std::string kEachImageAFrame =
    "every image is a frame of its own, shown with the default delay of 10 units when it has none; the suite "
    "merges images without a delay into the next frame";
const std::string kTolerantReader = "the reader is tolerant and keeps what it could read";
const std::map<std::string, TDifference> kDifferences = {
    {"no-data", {"no frames", "an image without frames draws nothing; the suite shows a transparent pixel"}},
    {"image-zero-width",
     {"load fails: Invalid GIF data",
      "the frame's empty size becomes the screen's; its missing LZW data leave the trailer byte read as the code size"}},
    {"image-zero-height",
     {"load fails: Premature end of data", "the frame's local colour table is cut off by the end of the file"}},
    {"image-zero-size",
     {"load fails: Premature end of data", "the frame's local colour table is cut off by the end of the file"}},
    {"images-combine", {"painted 4 frames, the suite shows 1; the images ending its frames match", kEachImageAFrame}},
    {"images-overlap", {"painted 2 frames, the suite shows 1; the images ending its frames match", kEachImageAFrame}},
    {"high-color", {"painted 4 frames, the suite shows 1; the images ending its frames match", kEachImageAFrame}},
    {"invalid-code",
     {"loads and paints 1 frames, the suite rejects it", kTolerantReader + " (pixels after a bad code keep 0)"}},
    {"invalid-colors",
     {"loads and paints 1 frames, the suite rejects it",
      kTolerantReader + " (indexes beyond the colour table are drawn black)"}},
    {"dispose-restore-previous",
     {"painted 5 frames, the suite shows 4; the images ending its frames match", kEachImageAFrame}},
    {"animation-multi-image",
     {"painted 7 frames, the suite shows 4; the images ending its frames match", kEachImageAFrame}},
    {"animation-multi-image-explicit-zero-delay",
     {"painted 7 frames, the suite shows 4; the images ending its frames match", kEachImageAFrame}},
    {"plain-text",
     {"loads and paints 1 frames, the suite rejects it", "plain text extensions are kept; their text is not drawn"}},
    {"unknown-extension", {"load fails: Unknown extension type", "an extension label nobody registered is an error"}},
};

}  // namespace

TEST(GIFRenderSuiteTest, EveryCaseDrawsTheSuitesPixels) {
  SKIP_WITHOUT_GIF_TEST_SUITE();
  SetTestClock(0);
  int cases = 0;
  for (const std::string& name : GifTestSuite::CaseNames()) {
    ++cases;
    SCOPED_TRACE(name);
    const std::string outcome = Outcome(name);
    const auto known = kDifferences.find(name);
    if (known == kDifferences.end())
      EXPECT_EQ(outcome, "ok");
    else
      EXPECT_EQ(outcome, known->second.Outcome) << "listed as different: " << known->second.Reason;
  }
  ClearTestClock();
  EXPECT_GT(cases, 80);
}
