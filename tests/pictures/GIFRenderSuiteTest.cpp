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

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSuite = fs::path(BRISVUE_CORPORA_DIR) / "gif-test-suite" / "test-suite";

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The .conf file: section -> key -> value ("#" starts a comment line).
using TConf = std::map<std::string, std::map<std::string, std::string>>;

TConf ReadConf(const fs::path& file) {
  TConf conf;
  std::ifstream in(file);
  std::string line, section;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const auto equals = line.find('=');
    if (equals != std::string::npos) conf[section][Trim(line.substr(0, equals))] = Trim(line.substr(equals + 1));
  }
  return conf;
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, ',')) {
    item = Trim(item);
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The canvas as R,G,B,A bytes, the layout of the suite's .rgba files.
std::vector<std::uint8_t> Rgba(const TBitmap& bitmap) {
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const std::uint8_t* p = row + std::size_t(x) * 4;
      bytes.insert(bytes.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  return bytes;
}

// What drawing one suite file gave, compared with the .conf.
std::string Outcome(const std::string& name) {
  const TConf conf = ReadConf(kSuite / (name + ".conf"));
  const auto& config = conf.at("config");
  const std::vector<std::string> frames = SplitList(config.at("frames"));

  TGIFImage image;
  try {
    image.LoadFromFile((kSuite / config.at("input")).string());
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

  std::vector<std::vector<std::uint8_t>> shown;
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
      if (shown[delayed[i]] != ReadBytes(kSuite / conf.at(frames[i]).at("pixels")))
        return result + "; frame " + std::to_string(i) + " differs";
    return result + "; the images ending its frames match";
  }
  std::string result;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto& frame = conf.at(frames[i]);
    if (shown[i] != ReadBytes(kSuite / frame.at("pixels"))) result += "frame " + std::to_string(i) + " pixels differ; ";
    // The painter shows a delay unit 12 ms long; no delay means 10 units,
    // a short one at least 3.
    if (i + 1 < frames.size()) {
      const int delay = frame.count("delay") ? std::stoi(frame.at("delay")) : 0;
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
  if (!fs::exists(kSuite / "TESTS")) GTEST_SKIP() << "the GIF test suite is not at " << kSuite;
  SetTestClock(0);
  std::ifstream list(kSuite / "TESTS");
  std::string name;
  int cases = 0;
  while (std::getline(list, name)) {
    name = Trim(name);
    if (name.empty()) continue;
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
