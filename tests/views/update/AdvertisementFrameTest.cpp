// The banner: reading GIF pictures, playing one once, the rotation through
// the rows, skipping broken rows without retrying for ever, and the click.

#include "views/update/AdvertisementFrameUnit.h"

#include "framework/ModuleInstance.h"
#include "framework/vcl/Graphic.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/GIFImage.h"
#include "platform/ModuleResources.h"
#include "views/widgets/ContainerPaintBox32.h"

#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// --- a small GIF writer for the fixtures ---

struct TGifFrameData {
  std::vector<std::uint8_t> pixels;  // palette indices 0..3, row by row
  // In hundredths of a second, the unit GIF stores; the reader's DelayMs is ten times as large, so
  // 5 becomes 50.
  int delayCentiseconds = 0;
  // A negative value means that no colour is transparent; MakeGif then leaves the transparency
  // flag clear.
  int transparentIndex = -1;
};

// GIF stores words with the low byte first: 5000, which is 0x1388, goes out as 0x88 and then 0x13.
void PutWord(QByteArray& out, int value) {
  out.append(static_cast<char>(value & 0xFF));
  out.append(static_cast<char>((value >> 8) & 0xFF));
}

// Image data with a four-colour table: LZW with a clear code before every
// second pixel, so every code stays three bits wide.
QByteArray EncodePixels(const std::vector<std::uint8_t>& pixels) {
  // With a minimum code size of 2 the codes 0 to 3 are pixels, 4 is clear and 5 is end. Pixels {0,
  // 1} become the codes 4, 0, 1, 5. Clearing so often keeps the decoder's table too small to need
  // a fourth bit.
  std::vector<int> codes;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (i % 2 == 0) codes.push_back(4);
    codes.push_back(pixels[i]);
  }
  codes.push_back(5);
  QByteArray packed;
  unsigned bits = 0;
  int count = 0;
  for (int code : codes) {
    // Codes are packed from the lowest bit upwards. For 4, 0, 1, 5 the first byte is 4 + (1 << 6)
    // = 0x44; one bit is carried over, and the end code makes the last byte 0x0A.
    bits |= static_cast<unsigned>(code) << count;
    count += 3;
    while (count >= 8) {
      packed.append(static_cast<char>(bits & 0xFF));
      bits >>= 8;
      count -= 8;
    }
  }
  // Writes the bits that did not fill a byte; without this the end code could be lost.
  if (count > 0) packed.append(static_cast<char>(bits & 0xFF));
  QByteArray out;
  out.append(char(2));  // minimum code size
  // The length of a data block is a single byte, so longer data is split into blocks of at most
  // 255 bytes. The zero byte after the loop ends the sequence.
  for (int at = 0; at < packed.size(); at += 255) {
    const QByteArray block = packed.mid(at, 255);
    out.append(static_cast<char>(block.size()));
    out.append(block);
  }
  out.append(char(0));
  return out;
}

// Each frame covers the whole canvas, so its pixels must hold width times height indices; nothing
// here checks that.
QByteArray MakeGif(int width, int height, const std::vector<QRgb>& palette, const std::vector<TGifFrameData>& frames) {
  QByteArray out("GIF89a");
  PutWord(out, width);
  PutWord(out, height);
  out.append(static_cast<char>(0x81));  // a global table of four colours
  out.append(char(0));
  out.append(char(0));
  for (int i = 0; i < 4; ++i) {
    // The header promises exactly four colours, so a shorter palette is filled up with black.
    const QRgb c = i < static_cast<int>(palette.size()) ? palette[i] : 0;
    out.append(static_cast<char>(qRed(c)));
    out.append(static_cast<char>(qGreen(c)));
    out.append(static_cast<char>(qBlue(c)));
  }
  for (const TGifFrameData& frame : frames) {
    // The graphic control block, which carries the delay and the transparent index, has to come
    // before the image it applies to. The length is given explicitly because these are raw bytes,
    // not text.
    out.append("\x21\xF9\x04", 3);
    out.append(static_cast<char>(frame.transparentIndex >= 0 ? 0x05 : 0x04));  // keep the frame, transparency
    PutWord(out, frame.delayCentiseconds);
    out.append(static_cast<char>(frame.transparentIndex >= 0 ? frame.transparentIndex : 0));
    out.append(char(0));
    out.append(char(0x2C));
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, width);
    PutWord(out, height);
    // No local colour table and no interlacing: the pixels use the global table and run from top
    // to bottom.
    out.append(char(0));
    out.append(EncodePixels(frame.pixels));
  }
  out.append(char(0x3B));
  return out;
}

constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Green = 0xFF00FF00;
constexpr QRgb Blue = 0xFF0000FF;
constexpr QRgb Yellow = 0xFFFFFF00;

// A still 1 x 1 picture of one colour.
QByteArray StillGif(QRgb colour, int delayCentiseconds = 0) {
  // Only palette entry 0 is used, and the frame's transparentIndex keeps its default of -1, so the
  // picture is opaque.
  return MakeGif(1, 1, {colour}, {{{0}, delayCentiseconds}});
}

TBannerPicture ImageOf(const QByteArray& data) {
  TBannerPicture image;
  image.LoadFromData(data);
  return image;
}

QRgb FirstPixel(const TBannerPicture& image) {
  // 0 is fully transparent and equals none of the four colour constants, so an empty picture
  // cannot pass for a banner.
  return image.Empty() ? 0 : image.Frames()[0].Image.pixel(0, 0);
}

// An animator that plays nothing by itself: End() is its animation ending.
class TFakeAnimator : public TBannerAnimator {
public:
  using TBannerAnimator::TBannerAnimator;
  void SetImage(const TBannerPicture& image) override { Image = image; }
  void Animate() override {
    // An animation started without a picture leaves no trace, so Played lists just the banners
    // that really came up, each by its colour.
    if (!Image.Empty()) Played.push_back(FirstPixel(Image));
  }
  QSize ImageSize() const override { return Image.Size(); }
  // Calls the handler the frame has installed, which lets a test decide when the rotation moves on
  // instead of waiting for a timer.
  void End() { OnStop(); }

  TBannerPicture Image;
  std::vector<QRgb> Played;
};

// A frame with the fake animator, pictures by name from a table, and a
// browser that only notes what it was asked to open.
class AdvertisementFrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Window is the parent widget and deletes the frame, so the raw pointers in this fixture are
    // never deleted by hand. The three hooks below are set before Start, which creates the
    // animator and loads the first banner.
    Frame = new TAdvertisementFrame(&Window);
    Frame->CreateAnimator = [this](QWidget* owner) {
      Animator = new TFakeAnimator(owner);
      return Animator;
    };
    Frame->LoadBanner = [this](const std::string& name, TOwnedObject<TGIFImage>& image) {
      Loaded.push_back(name);
      auto found = Pictures.find(name);
      // A name missing from the table fails the way an absent resource does. "BROKEN" is in the
      // table and so fails one step later, in LoadGIFFromData, which gives the tests both kinds of
      // failure.
      if (found == Pictures.end()) throw EResNotFound("no " + name);
      LoadGIFFromData(found->second, image);
    };
    Frame->OpenLink = [this](const std::string& address) {
      Opened.push_back(address);
      return true;
    };
    Pictures = {{"ONE", StillGif(Red)}, {"TWO", StillGif(Green)}, {"THREE", StillGif(Blue)},
                {"BROKEN", QByteArray("GIF89a\x01\x00")}};
  }

  // Runs queued retries until none is left, or gives up after many rounds.
  void RunQueuedRetries() {
    // The limit of 50 rounds makes an endless retry end in a failed expectation instead of a
    // hanging test.
    for (int round = 0; round < 50 && Frame->RetryPending(); ++round) QApplication::processEvents();
  }

  QWidget Window;
  TAdvertisementFrame* Frame = nullptr;
  TFakeAnimator* Animator = nullptr;
  std::map<std::string, QByteArray> Pictures;
  std::vector<std::string> Loaded;
  std::vector<std::string> Opened;
};

// --- rows ---

struct TSplitCase {
  const char* row;
  TAdvertisementFrame::TEntry expected;
};

TEST(AdvertisementFrameEntries, RowsSplitAtTabs) {
  // Only the first two tabs separate; later ones belong to the hint, so the tail "A\ttitle" stays
  // whole. Missing parts come back empty, and an empty middle part does not shift the hint into
  // the address.
  const TSplitCase cases[] = {
      {"BANNER\thttps://example.org/\tA title", {"BANNER", "https://example.org/", "A title"}},
      {"BANNER\thttps://example.org/", {"BANNER", "https://example.org/", ""}},
      {"BANNER", {"BANNER", "", ""}},
      {"", {"", "", ""}},
      {"BANNER\t\tA title", {"BANNER", "", "A title"}},
      {"BANNER\thttps://example.org/\tA\ttitle", {"BANNER", "https://example.org/", "A\ttitle"}},
      {"\t\t", {"", "", ""}},
  };
  for (const TSplitCase& c : cases) {
    SCOPED_TRACE(c.row);
    const TAdvertisementFrame::TEntry entry = TAdvertisementFrame::SplitEntry(c.row);
    EXPECT_EQ(entry.ResourceName, c.expected.ResourceName);
    EXPECT_EQ(entry.Address, c.expected.Address);
    EXPECT_EQ(entry.Hint, c.expected.Hint);
  }
}

TEST(AdvertisementFrameEntries, OnlyWebAddressesCount) {
  // An address needs http or https in any letter case, then "://" and something after it. A line
  // break makes it invalid even when the beginning is good, and local paths, options and other
  // schemes are refused.
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/product", true},
      {"http://example.org", true},
      {"HTTPS://Example.org", true},
      {"", false},
      {"https://", false},
      {"https:example.org", false},
      {"example.org", false},
      {"file:///usr/bin/xterm", false},
      {"/usr/bin/xterm", false},
      {"-e xterm", false},
      {"javascript:alert(1)", false},
      {"https://example.org/\nsecond", false},
  };
  for (const auto& [address, expected] : cases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(TAdvertisementFrame::IsWebAddress(address), expected);
  }
}

// --- the rotation ---

TEST_F(AdvertisementFrameTest, BannersRunInOrderEachAfterItsAnimationEnds) {
  Frame->Entries = {"ONE\thttps://one.example/\tFirst", "TWO\thttps://two.example/\tSecond",
                    "THREE\thttps://three.example/\tThird"};
  EXPECT_EQ(Frame->GetIndex(), -1);
  // ShowNext does nothing until Start has been called: the index stays -1 and no picture is
  // loaded.
  Frame->ShowNext();
  EXPECT_EQ(Frame->GetIndex(), -1) << "nothing before the start";
  EXPECT_TRUE(Loaded.empty());
  Frame->Start();
  ASSERT_NE(Animator, nullptr);
  EXPECT_EQ(Frame->GetAnimator(), Animator);

  const std::vector<QRgb> order = {Red, Green, Blue, Red, Green};
  const char* hints[] = {"First", "Second", "Third", "First", "Second"};
  // Five steps through three rows include the wrap-around: step 3 has index 3 % 3 = 0 and shows
  // Red with "First" again. End at the foot of each round brings up the banner the next round
  // checks.
  for (std::size_t step = 0; step < order.size(); ++step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(Animator->Played.size(), step + 1) << "one banner at a time, none before the last one ended";
    EXPECT_EQ(Animator->Played.back(), order[step]);
    EXPECT_EQ(Frame->BorderShape->toolTip().toStdString(), hints[step]);
    EXPECT_EQ(Frame->GetIndex(), static_cast<int>(step % 3));
    EXPECT_TRUE(Frame->Showing());
    Animator->End();
  }
  EXPECT_FALSE(Frame->RetryPending());
}

TEST_F(AdvertisementFrameTest, StartPutsTheAnimatorUnderTheShape) {
  Window.resize(400, 100);
  Frame->Entries = {"ONE\thttps://one.example/\tFirst"};
  Window.show();
  Frame->Start();
  ASSERT_NE(Animator, nullptr);
  EXPECT_EQ(Frame->size(), QSize(250, 65));
  EXPECT_EQ(Animator->geometry(), QRect(0, 0, 250, 61));
  EXPECT_TRUE(Animator->isVisible());
  // The shape lies above the animator, so mouse events reach the shape although the picture is
  // visible beneath it.
  EXPECT_EQ(Frame->childAt(100, 30), Frame->BorderShape) << "the shape gets the mouse";
  EXPECT_TRUE(Frame->GetAutoSize());

  Frame->Start();
  const QList<QWidget*> children = Frame->findChildren<QWidget*>();
  EXPECT_EQ(std::count_if(children.begin(), children.end(),
                          [](QWidget* child) { return dynamic_cast<TBannerAnimator*>(child) != nullptr; }),
            1)
      << "a second start makes no second animator";

  // The owner gives the shape the size of the picture; the frame follows.
  Frame->BorderShape->resize(300, 70);
  EXPECT_EQ(Frame->size(), QSize(300, 70));
  Frame->SetAutoSize(false);
  Frame->BorderShape->resize(120, 40);
  EXPECT_EQ(Frame->size(), QSize(300, 70));
  // The frame now encloses its children again: the shape is 120 x 40 and the animator 250 x 61, so
  // the larger extents give 250 x 61.
  Frame->SetAutoSize(true);
  EXPECT_EQ(Frame->size(), QSize(250, 61)) << "the animator keeps its size";
}

TEST_F(AdvertisementFrameTest, BrokenRowsAreSkippedThroughAQueuedRetry) {
  Frame->Entries = {"ONE\thttps://one.example/\tFirst", "MISSING\thttps://two.example/\tSecond",
                    "BROKEN\thttps://three.example/\tThird", "THREE\thttps://four.example/\tFourth"};
  Frame->Start();
  ASSERT_EQ(Animator->Played, std::vector<QRgb>{Red});

  // The next row, MISSING, fails inside this call. The frame does not try the following row at
  // once but queues it, so a run of broken rows does not nest calls.
  Animator->End();
  EXPECT_TRUE(Frame->RetryPending()) << "a broken row is skipped later, from the event loop";
  EXPECT_FALSE(Frame->Showing());
  EXPECT_EQ(Animator->Played.size(), 1u);
  // The queued tries fail on BROKEN at index 2 and succeed with THREE at index 3, so Blue directly
  // follows Red in Played.
  RunQueuedRetries();
  EXPECT_EQ(Animator->Played, (std::vector<QRgb>{Red, Blue}));
  EXPECT_EQ(Frame->GetIndex(), 3);
  EXPECT_EQ(Frame->BorderShape->toolTip().toStdString(), "Fourth");

  Animator->End();
  EXPECT_EQ(Animator->Played, (std::vector<QRgb>{Red, Blue, Red})) << "after the last row the first comes again";
  EXPECT_EQ(Loaded, (std::vector<std::string>{"ONE", "MISSING", "BROKEN", "THREE", "ONE"}));
}

struct TGiveUpCase {
  const char* name;
  std::vector<std::string> entries;
  // Given in sorted order, because the test sorts Loaded before comparing. The frame is reused for
  // all cases, and the check is about each row being tried once, whichever row comes first.
  std::vector<std::string> loaded;
};

TEST_F(AdvertisementFrameTest, ARoundOfFailuresEndsTheRetries) {
  const TGiveUpCase cases[] = {
      {"no rows", {}, {}},
      {"one missing", {"MISSING\thttps://one.example/\tFirst"}, {"MISSING"}},
      {"all broken",
       {"MISSING\thttps://one.example/\tFirst", "BROKEN\thttps://two.example/\tSecond", "\thttps://three.example/\t"},
       {"", "BROKEN", "MISSING"}},
  };
  for (const TGiveUpCase& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded.clear();
    Opened.clear();
    Frame->Entries = c.entries;
    Frame->Start();
    RunQueuedRetries();
    // Further rounds of the event loop after the retries have ended, to catch a late attempt that
    // would add a name to Loaded.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_FALSE(Frame->RetryPending());
    std::sort(Loaded.begin(), Loaded.end());
    EXPECT_EQ(Loaded, c.loaded) << "each row tried once, then no more";
    EXPECT_FALSE(Frame->Showing());
    EXPECT_TRUE(Animator->Played.empty());
    EXPECT_TRUE(Frame->BorderShape->toolTip().isEmpty());
    Frame->Click();
    EXPECT_TRUE(Opened.empty()) << "nothing shown, nothing opened";
  }
}

TEST_F(AdvertisementFrameTest, GivingUpClearsABannerThatWasShown) {
  Frame->Entries = {"ONE\thttps://one.example/\tFirst"};
  Frame->Start();
  ASSERT_TRUE(Frame->Showing());
  // The rows change while ONE is still showing. The frame looks at the new list only when the
  // animation ends, and its single row cannot be loaded.
  Frame->Entries = {"MISSING\thttps://one.example/\tFirst"};
  Animator->End();
  RunQueuedRetries();
  EXPECT_FALSE(Frame->Showing());
  EXPECT_TRUE(Animator->Image.Empty()) << "no stale picture under another row's hint";
  EXPECT_TRUE(Frame->BorderShape->toolTip().isEmpty());

  // The owner can start again once the list is good.
  Frame->Entries = {"TWO\thttps://two.example/\tSecond"};
  // Giving up is not final: a new Start begins the rotation again with the rows as they are now.
  Frame->Start();
  EXPECT_TRUE(Frame->Showing());
  EXPECT_EQ(Animator->Played.back(), Green);
}

// --- the click ---

TEST_F(AdvertisementFrameTest, ClickOpensTheAddressOfTheBannerShown) {
  Window.resize(400, 100);
  Frame->Entries = {"ONE\thttps://one.example/\tFirst", "TWO\thttps://two.example/\tSecond",
                    "THREE\tfile:///usr/bin/xterm\tThird"};
  Window.show();
  Frame->Click();
  EXPECT_TRUE(Opened.empty()) << "nothing before the start";

  Frame->Start();
  QTest::mouseClick(Frame->BorderShape, Qt::LeftButton, {}, QPoint(100, 30));
  EXPECT_EQ(Opened, std::vector<std::string>{"https://one.example/"});
  QTest::mousePress(Frame->BorderShape, Qt::LeftButton, {}, QPoint(100, 30));
  // x = 300 lies beyond the frame's width of 250, so press and release do not make a click.
  QTest::mouseRelease(Frame->BorderShape, Qt::LeftButton, {}, QPoint(300, 30));
  EXPECT_EQ(Opened.size(), 1u) << "let go outside the banner";

  Animator->End();
  // A click on the animator must take the same way as one on the shape and open the address of the
  // current row, now TWO.
  Animator->OnClick();  // a click that reaches the animator
  EXPECT_EQ(Opened, (std::vector<std::string>{"https://one.example/", "https://two.example/"}));

  Animator->End();
  ASSERT_EQ(Frame->GetIndex(), 2);
  // Makes sure that the third banner is really up, so the click below is refused because of its
  // file address and not because nothing is shown.
  ASSERT_TRUE(Frame->Showing());
  QTest::mouseClick(Frame->BorderShape, Qt::LeftButton, {}, QPoint(100, 30));
  EXPECT_EQ(Opened.size(), 2u) << "a row's address that is no web address is not opened";
}

// --- GIF pictures ---

TEST(GIFImage, FramesComeWholeWithTheirTimes) {
  // Frame 2 keeps frame 1 and is see-through at its second pixel.
  const QByteArray gif = MakeGif(2, 1, {Red, Green, Blue, Yellow},
                                 {{{0, 1}, 5}, {{2, 3}, 0, 3}, {{3, 3}, 30}});
  const TBannerPicture image = ImageOf(gif);
  ASSERT_EQ(image.Frames().size(), 3u);
  EXPECT_EQ(image.Size(), QSize(2, 1));
  // Frame 2 is {2, 3} with 3 transparent: its first pixel turns Blue, while the second lets the
  // Green of frame 1 through. Frame 3 has no transparent index, so the same 3 now means Yellow.
  const std::vector<std::vector<QRgb>> pixels = {{Red, Green}, {Blue, Green}, {Yellow, Yellow}};
  const int delays[] = {50, TBannerPicture::kShortDelayMs, 300};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const QImage& frame = image.Frames()[i].Image;
    EXPECT_EQ(frame.format(), QImage::Format_ARGB32);
    EXPECT_EQ(frame.pixel(0, 0), pixels[i][0]);
    EXPECT_EQ(frame.pixel(1, 0), pixels[i][1]);
    EXPECT_EQ(image.Frames()[i].DelayMs, delays[i]);
  }

  // A single frame that is transparent shows what lies behind.
  const TBannerPicture clear = ImageOf(MakeGif(1, 1, {Red}, {{{0}, 10, 0}}));
  // There is no earlier frame to fill the pixel, so it has to stay fully transparent instead of
  // taking the palette's Red.
  EXPECT_EQ(qAlpha(clear.Frames()[0].Image.pixel(0, 0)), 0);
}

TEST(GIFImage, ShortDelaysStandLikeInWebBrowsers) {
  // The border lies at 20 ms: 19 is raised to 100, while 20 and everything longer tested here is
  // kept.
  const std::pair<int, int> cases[] = {{0, 100}, {10, 100}, {19, 100}, {20, 20}, {70, 70}, {5000, 5000}};
  for (const auto& [delay, expected] : cases) EXPECT_EQ(TBannerPicture::FrameDelay(delay), expected) << delay;
}

TEST(GIFImage, BadDataRaisesAndLeavesTheImageEmpty) {
  // Only the width in the screen descriptor is changed; the frame inside still says 1 x 1. The
  // size is therefore refused on the header's word.
  QByteArray huge = StillGif(Red);
  huge[6] = static_cast<char>(0x88);  // width 5000
  huge[7] = static_cast<char>(0x13);
  // In the fourth case the colour table fills bytes 13 to 24, so 19 bytes end within it. The
  // explicit lengths of 8 and 12 keep the zero bytes, at which a plain C string would stop.
  const std::pair<const char*, QByteArray> cases[] = {
      {"nothing", QByteArray()},
      {"header only", QByteArray("GIF89a")},
      {"cut in the screen descriptor", QByteArray("GIF89a\x01\x00", 8)},
      {"cut before the first frame", StillGif(Red).left(19)},
      {"a PNG signature", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\0", 12)},
      {"wider than allowed", huge},
  };
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    // Starts with a good picture, so the checks for emptiness prove that a failed load drops the
    // old contents too.
    TBannerPicture image = ImageOf(StillGif(Green));
    EXPECT_THROW(image.LoadFromData(data), EInvalidGraphic);
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.Size(), QSize(0, 0));
  }
}

// The program's resources hold no banner; the loader still tells a missing
// resource from one that is no GIF picture.
TEST(GIFImage, LoadFromResourceTellsMissingFromUnreadable) {
  // The prefix is registered for the whole module, so the earlier value is kept and put back at
  // the end; an empty one means that the registration is removed.
  const std::string previous = ModuleResourcePrefix(HInstance());
  RegisterModuleResourcePrefix(HInstance(), "brisvue");
  TOwnedObject<TGIFImage> image;
  EXPECT_THROW(LoadGIFFromResource("NOSUCHBANNER", image), EResNotFound);
  EXPECT_THROW(LoadGIFFromResource("", image), EResNotFound);
  // The resource meant here does exist, as the next line shows, but a name containing a path must
  // count as missing.
  EXPECT_THROW(LoadGIFFromResource("../RCDATA/TREEBUTTONEXPAND", image), EResNotFound);
  EXPECT_THROW(LoadGIFFromResource("TreeButtonExpand", image), EInvalidGraphic) << "a PNG picture";
  ASSERT_NE(image, nullptr) << "made before reading";
  EXPECT_TRUE(image->Empty());
  if (previous.empty())
    UnregisterModuleResourcePrefix(HInstance());
  else
    RegisterModuleResourcePrefix(HInstance(), previous);
}

// --- the animator ---

TEST(GIFBannerAnimator, PlaysOnceAndStopsAtTheLastFrame) {
  TGIFBannerAnimator animator;
  int stops = 0;
  // Counts the stop reports. Each animation that runs to its end must give exactly one, and the
  // two early ways out, no picture and a new picture, give none.
  animator.OnStop = [&] { ++stops; };
  animator.Animate();
  EXPECT_FALSE(animator.Animating()) << "nothing to play";
  EXPECT_EQ(animator.FrameIndex(), -1);

  // The delays are 40, 60 and 80 ms, all long enough to be kept, so the remaining time tells which
  // frame's delay is running.
  animator.SetImage(ImageOf(MakeGif(1, 1, {Red, Green, Blue}, {{{0}, 4}, {{1}, 6}, {{2}, 8}})));
  EXPECT_EQ(animator.FrameIndex(), 0);
  EXPECT_FALSE(animator.Animating());
  EXPECT_EQ(animator.ImageSize(), QSize(1, 1));
  animator.Animate();
  EXPECT_TRUE(animator.Animating());
  EXPECT_GT(animator.RemainingFrameTime(), 0);
  EXPECT_LE(animator.RemainingFrameTime(), 40);
  // Called directly in place of the timer. This test runs no event loop, so the timer cannot
  // advance the frames in between.
  animator.AdvanceFrame();
  EXPECT_EQ(animator.FrameIndex(), 1);
  // More than 40 ms can only come from the second frame's own 60; the timer was set anew and did
  // not go on with the first frame's rest.
  EXPECT_GT(animator.RemainingFrameTime(), 40);
  animator.AdvanceFrame();
  EXPECT_EQ(animator.FrameIndex(), 2);
  EXPECT_EQ(stops, 0);
  animator.AdvanceFrame();
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(animator.Animating());
  EXPECT_EQ(animator.FrameIndex(), 2) << "no looping: the last frame stays";
  EXPECT_EQ(animator.RemainingFrameTime(), -1);
  // An advance after the end changes nothing, so a late timer event could not cause a second stop
  // report.
  animator.AdvanceFrame();
  EXPECT_EQ(stops, 1);

  // A new picture stops a running animation without a stop report.
  animator.Animate();
  animator.SetImage(TBannerPicture());
  EXPECT_FALSE(animator.Animating());
  EXPECT_EQ(animator.FrameIndex(), -1);
  EXPECT_EQ(animator.ImageSize(), QSize(0, 0));
  EXPECT_EQ(stops, 1);
}

TEST(GIFBannerAnimator, TheTimerEndsTheAnimation) {
  TGIFBannerAnimator animator;
  int stops = 0;
  animator.OnStop = [&] { ++stops; };
  // 2 hundredths are 20 ms, the shortest delay that is not raised to 100, so the whole animation
  // takes about 40 ms.
  animator.SetImage(ImageOf(MakeGif(1, 1, {Red, Green}, {{{0}, 2}, {{1}, 2}})));
  animator.Animate();
  // The event loop runs here, so the real timer does the work. The 10 seconds are only an upper
  // limit; the wait ends with the first stop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return stops == 1; }, 10000));
  EXPECT_EQ(animator.FrameIndex(), 1);
}

TEST(GIFBannerAnimator, PictureIsStretchedAndSeeThrough) {
  QWidget window;
  window.resize(60, 30);
  auto* animator = new TGIFBannerAnimator(&window);
  // Covers x 10 to 49 and y 5 to 24. The two pixels are stretched to 20 columns each: red up to x
  // 29, see-through from x 30.
  animator->setGeometry(10, 5, 40, 20);
  // Left half red, right half see-through.
  animator->SetImage(ImageOf(MakeGif(2, 1, {Red, Green}, {{{0, 1}, 10, 1}})));
  QImage shot(60, 30, QImage::Format_ARGB32);
  shot.fill(Yellow);
  // DrawChildren alone leaves out the window's own background, so the yellow fill stays wherever
  // the animator paints nothing.
  window.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(shot.pixel(12, 10), Red);
  EXPECT_EQ(shot.pixel(15, 24), Red);
  EXPECT_EQ(shot.pixel(45, 10), Yellow) << "the see-through half shows what lies behind";
  EXPECT_EQ(shot.pixel(48, 23), Yellow);
  EXPECT_EQ(shot.pixel(5, 10), Yellow) << "nothing outside the animator";
}

// --- the frame with its own animator, on the header ---

TEST(AdvertisementFrame, OwnAnimatorRotatesTheBanners) {
  QWidget window;
  auto* frame = new TAdvertisementFrame(&window);
  // Each picture has a single frame of 20 ms. Even a still picture must end its animation, or the
  // rotation would stop at the first banner.
  const std::map<std::string, QByteArray> pictures = {{"ONE", StillGif(Red, 2)}, {"TWO", StillGif(Green, 2)}};
  std::vector<std::string> loaded;
  frame->LoadBanner = [&](const std::string& name, TOwnedObject<TGIFImage>& image) {
    loaded.push_back(name);
    LoadGIFFromData(pictures.at(name), image);
  };
  frame->Entries = {"ONE\thttps://one.example/\tFirst", "TWO\thttps://two.example/\tSecond"};
  frame->Start();
  ASSERT_NE(dynamic_cast<TGIFBannerAnimator*>(frame->GetAnimator()), nullptr);
  // The third load is the first one after the wrap-around, so waiting for it covers a full round.
  // More may follow before the check, which is why only the first three are compared.
  EXPECT_TRUE(QTest::qWaitFor([&] { return loaded.size() >= 3; }, 10000));
  EXPECT_EQ(std::vector<std::string>(loaded.begin(), loaded.begin() + 3),
            (std::vector<std::string>{"ONE", "TWO", "ONE"}));
}

TEST(AdvertisementFrame, TheHeaderShowsAroundAndThroughTheBanner) {
  QWidget window;
  window.resize(400, 73);
  auto* header = new TContainerPaintBox32(&window);
  header->setGeometry(0, 0, 400, 73);
  header->OnPaintBuffer = [header](TObject*) {
    // A colour that occurs in no banner, so each pixel read below tells whether the header or the
    // picture is seen.
    header->Buffer()->Clear(0xFF123456);
    header->ClearDirtyRect();
  };
  auto* frame = new TAdvertisementFrame(header);
  // With its size of 250 x 65 the frame covers x 100 to 349 and y 4 to 68, and the picture ends at
  // y 64. The halves meet at x 225, so x 150 is red and x 300 see-through; y 66 is below the
  // picture.
  frame->move(100, 4);
  frame->LoadBanner = [](const std::string&, TOwnedObject<TGIFImage>& image) {
    // The delay of 500 hundredths, 5 seconds, keeps the animation from ending while the window is
    // shown and grabbed.
    LoadGIFFromData(MakeGif(2, 1, {Red, Green}, {{{0, 1}, 500, 1}}), image);
  };
  frame->Entries = {"ONE\thttps://one.example/\tFirst"};
  frame->Start();
  window.show();
  const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(shot.pixel(50, 30), 0xFF123456u) << "beside the banner";
  EXPECT_EQ(shot.pixel(150, 30), Red) << "the picture's left half";
  EXPECT_EQ(shot.pixel(300, 30), 0xFF123456u) << "through the picture's see-through half";
  EXPECT_EQ(shot.pixel(200, 66), 0xFF123456u) << "inside the border, below the picture";
  EXPECT_EQ(shot.pixel(100, 30), qRgb(0, 0, 0)) << "the border";
}

}  // namespace
