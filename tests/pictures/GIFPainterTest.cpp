// Drawing TGIFImage frames and animating them with TGIFPainter. Painters run
// on the hand-moved test clock: a test reads the tick a painter waits for,
// moves the clock there and waits (serving the main-thread queue) for the
// next frame, so nothing depends on the machine's speed.

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/Colors.h"
#include "framework/vcl/PixelRows.h"
#include "pictures/GIFCanvas.h"
#include "pictures/GIFImage.h"
#include "pictures/GIFPainter.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "platform/ProcessMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr TColor kRed = RGBToColor(255, 0, 0);
constexpr TColor kGreen = RGBToColor(0, 255, 0);
constexpr TColor kBlue = RGBToColor(0, 0, 255);
constexpr TColor kWhite = RGBToColor(255, 255, 255);
constexpr TColor kBlack = RGBToColor(0, 0, 0);

// Global table of the test images: 0 red, 1 green, 2 blue, 3 white.
const std::vector<TGIFColor> kTable = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

struct TFramePlan {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<std::uint8_t> Pixels;
  int Delay = -1;  // -1: no graphic control extension
  int Disposal = dmNoDisposal;
  int TransparentIndex = -1;
};

std::unique_ptr<TGIFImage> MakeImage(int width, int height, const std::vector<TFramePlan>& frames, int loops = -1) {
  auto image = std::make_unique<TGIFImage>();
  image->Header()->SetWidth(width);
  image->Header()->SetHeight(height);
  for (const TGIFColor& c : kTable) image->GlobalColorMap()->AddColor(c);
  bool first = true;
  for (const TFramePlan& plan : frames) {
    auto* frame = new TGIFSubImage(image.get());
    frame->SetBounds(plan.Left, plan.Top, plan.Width, plan.Height);
    frame->SetData(plan.Pixels);
    if (first && loops >= 0) {
      auto* loop = new TGIFAppExtNSLoop(frame);
      loop->SetLoops(loops);
      frame->Extensions()->Add(loop);
    }
    first = false;
    if (plan.Delay >= 0) {
      auto* gce = new TGIFGraphicControlExtension(frame);
      frame->Extensions()->Add(gce);
      gce->SetDelay(plan.Delay);
      gce->SetDisposal(plan.Disposal);
      if (plan.TransparentIndex >= 0) {
        gce->SetTransparent(true);
        gce->SetTransparentColorIndex(plan.TransparentIndex);
      }
    }
    image->AddFrame(frame);
  }
  return image;
}

// A target bitmap of 32 bits filled with one colour.
std::unique_ptr<TBitmap> MakeTarget(int width, int height, TColor fill) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf32bit);
  bitmap->SetSize(width, height);
  TGIFCanvas canvas(*bitmap);
  canvas.FillRect(canvas.ClipRect(), fill);
  return bitmap;
}

std::vector<TColor> Pixels(const TGIFCanvas& canvas) {
  std::vector<TColor> pixels;
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x) pixels.push_back(canvas.Pixel(x, y));
  return pixels;
}

// What the painter events saw, in order.
struct TEventLog {
  std::vector<std::string> Events;
  std::vector<std::int64_t> PaintTicks;       // clock at each frame-painted event
  std::vector<std::vector<TColor>> Frames;    // the target at each frame-painted event
  bool AllInMainThread = true;
  TGIFPainter* Painter = nullptr;
  TGIFCanvas* Canvas = nullptr;

  void Attach(TGIFImage& image) {
    auto note = [this](const char* name) {
      return [this, name](TObject* sender) {
        AllInMainThread = AllInMainThread && IsMainThread();
        Painter = static_cast<TGIFPainter*>(sender);
        Events.push_back(name);
      };
    };
    image.OnStartPaint = note("start");
    image.OnPaint = note("paint");
    image.OnLoop = note("loop");
    image.OnEndPaint = note("end");
    image.OnAfterPaint = [this](TObject* sender) {
      AllInMainThread = AllInMainThread && IsMainThread();
      Painter = static_cast<TGIFPainter*>(sender);
      Events.push_back("painted");
      PaintTicks.push_back(TickCountMs());
      if (Canvas) Frames.push_back(Pixels(*Canvas));
    };
  }
  int Painted() const { return int(PaintTicks.size()); }
};

class GIFPainterTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetTestClock(1000);
    drawsBefore = TGIFCanvas::DrawsOutsideMainThread();
  }
  void TearDown() override {
    // Painters cut loose from their image while they ran end with the test.
    EndOrphanPainters();
    SetProcessMessagesHook(nullptr);
    ClearTestClock();
    EXPECT_EQ(TGIFCanvas::DrawsOutsideMainThread(), drawsBefore) << "a canvas was drawn outside the main thread";
  }

  // Serves the main-thread queue until the painter waits on the clock (for
  // another tick than `previous`) or has ended; answers the tick it waits
  // for (-1 when it ended).
  static std::int64_t NextWait(TGIFPainter* painter, std::int64_t previous = -1) {
    const bool settled = WaitDrainingFor(
        [&] {
          const std::int64_t due = painter->WaitingUntil();
          return painter->Finished() || (due >= 0 && due != previous);
        },
        std::chrono::seconds(20));
    EXPECT_TRUE(settled) << "the painter neither waits nor ends";
    return painter->Finished() ? -1 : painter->WaitingUntil();
  }

  static void WaitForPainted(const TEventLog& log, int count) {
    EXPECT_TRUE(WaitDrainingFor([&] { return log.Painted() >= count; }, std::chrono::seconds(20)))
        << "frame " << count << " was not painted";
  }

  std::uint64_t drawsBefore = 0;
};

// Jumps the test clock to the tick a synchronous painter waits for, each
// time it serves the message loop between its sleeps.
void JumpClockToPainterWaits(const TEventLog& log) {
  SetProcessMessagesHook([&log] {
    if (log.Painter == nullptr) return;
    const std::int64_t due = log.Painter->WaitingUntil();
    if (due >= 0 && due > TickCountMs()) AdvanceTestClock(due - TickCountMs());
  });
}

}  // namespace

TEST(GIFPainterTimingTest, FrameDelayUnits) {
  struct TCase {
    int Delay;
    bool Synchronous;
    int Units;
  } cases[] = {
      {0, false, 10},  {1, false, 3},       {2, false, 3},       {3, false, 3},     {50, false, 50},
      {0, true, 10},   {2000, false, 2000}, {2000, true, 1000},  {65535, true, 1000},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(GIFFrameDelay(c.Delay, c.Synchronous), c.Units) << c.Delay << (c.Synchronous ? " sync" : " async");
}

TEST(GIFPainterTimingTest, WaitsTwelveMillisecondsPerUnitScaledBySpeed) {
  struct TCase {
    int Units;
    std::int64_t Overdue;
    int Speed;
    std::int64_t Ms;
  } cases[] = {
      {10, 0, 100, 120},  // delay 0 waits the default 10 units
      {10, 0, 200, 60},   // twice the speed, half the wait
      {3, 0, 100, 36},    // delays 1 and 2 wait 3 units
      {3, 0, 200, 18},
      {10, 0, 50, 240},
      {10, 40, 100, 100},  // half of a late frame's lateness is made up
      {1, 0, 300, 4},      // 12 * 100 / 300
      {1, 0, 800, 2},      // 1.5 rounds up
  };
  for (const TCase& c : cases)
    EXPECT_EQ(GIFFrameWaitMs(c.Units, c.Overdue, c.Speed), c.Ms) << c.Units << " units at " << c.Speed << "%";
}

TEST_F(GIFPainterTest, SingleFrameNeverStartsAPainterAndDrawsThroughItsMask) {
  // Index 3 (white) is transparent: those pixels keep the target's black.
  auto image = MakeImage(2, 2, {{0, 0, 2, 2, {0, 3, 3, 2}, 0, dmNoDisposal, 3}});
  TEventLog log;
  log.Attach(*image);
  JumpClockToPainterWaits(log);
  auto target = MakeTarget(2, 2, kBlack);
  TGIFCanvas canvas(*target);
  log.Canvas = &canvas;
  TGIFPainter* slot = reinterpret_cast<TGIFPainter*>(&log);  // must be cleared
  EXPECT_EQ(image->CreatePainter(&slot, canvas, GIFDefaultDrawOptions, canvas.ClipRect()), nullptr);
  EXPECT_EQ(slot, nullptr);
  EXPECT_TRUE(image->Painters().empty());
  // It ran at once, in this thread, and drew its one frame.
  EXPECT_EQ(log.Events, (std::vector<std::string>{"start", "paint", "painted", "end"}));
  EXPECT_EQ(Pixels(canvas), (std::vector<TColor>{kRed, kBlack, kBlack, kBlue}));

  // Draw takes the same road without any painter.
  auto other = MakeTarget(2, 2, kGreen);
  TGIFCanvas otherCanvas(*other);
  log.Events.clear();
  image->Draw(otherCanvas, otherCanvas.ClipRect());
  EXPECT_TRUE(log.Events.empty());
  EXPECT_EQ(Pixels(otherCanvas), (std::vector<TColor>{kRed, kGreen, kGreen, kBlue}));
}

TEST_F(GIFPainterTest, AsynchronousPainterKeepsTheDelaysOnTheClockAndDrawsInTheMainThread) {
  struct TCase {
    int Speed;
    std::int64_t FirstWait;   // after frame 0 (delay 0: 10 units)
    std::int64_t SecondWait;  // after frame 1 (delay 1: 3 units)
  } cases[] = {{100, 120, 36}, {200, 60, 18}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Speed);
    auto image = MakeImage(2, 1,
                           {{0, 0, 2, 1, {0, 0}, 0}, {0, 0, 2, 1, {1, 1}, 1}, {0, 0, 1, 1, {2}, 7}});
    image->SetSpeedPercent(c.Speed);
    TEventLog log;
    log.Attach(*image);
    auto target = MakeTarget(2, 1, kWhite);
    TGIFCanvas canvas(*target);
    log.Canvas = &canvas;
    TGIFPainter* slot = nullptr;
    TGIFPainter* painter = image->CreatePainter(&slot, canvas, GIFDefaultDrawOptions, canvas.ClipRect());
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(slot, painter);
    EXPECT_FALSE(painter->ThreadStarted());  // made suspended
    painter->Start();

    // The first frame comes without a wait.
    WaitForPainted(log, 1);
    const std::int64_t first = NextWait(painter);
    EXPECT_EQ(first - TickCountMs(), c.FirstWait);
    EXPECT_EQ(log.Painted(), 1);
    AdvanceTestClock(first - TickCountMs());
    WaitForPainted(log, 2);
    const std::int64_t second = NextWait(painter);
    EXPECT_EQ(second - TickCountMs(), c.SecondWait);
    AdvanceTestClock(second - TickCountMs());
    WaitForPainted(log, 3);
    // No loop extension: one round, then the painter ends by itself.
    EXPECT_EQ(NextWait(painter), -1);
    EXPECT_EQ(slot, nullptr);

    EXPECT_EQ(log.PaintTicks, (std::vector<std::int64_t>{1000, 1000 + c.FirstWait, 1000 + c.FirstWait + c.SecondWait}));
    EXPECT_EQ(log.Events, (std::vector<std::string>{"start", "paint", "painted", "paint", "painted", "paint",
                                                    "painted", "end"}));
    EXPECT_TRUE(log.AllInMainThread);
    ASSERT_EQ(log.Frames.size(), 3u);
    EXPECT_EQ(log.Frames[0], (std::vector<TColor>{kRed, kRed}));
    EXPECT_EQ(log.Frames[1], (std::vector<TColor>{kGreen, kGreen}));
    EXPECT_EQ(log.Frames[2], (std::vector<TColor>{kBlue, kGreen}));
    image->StopAllPainters();
    EXPECT_TRUE(image->Painters().empty());
    SetTestClock(1000);
  }
}

TEST_F(GIFPainterTest, StopAllPaintersEndsAnEndlessAnimationCleanly) {
  // Loop count 0 loops without end in asynchronous painting.
  auto image = MakeImage(1, 1, {{0, 0, 1, 1, {0}, 5}, {0, 0, 1, 1, {1}, 5}}, 0);
  TEventLog log;
  log.Attach(*image);
  auto target = MakeTarget(1, 1, kWhite);
  TGIFCanvas canvas(*target);
  TGIFPainter* slot = nullptr;
  TGIFPainter* painter = image->CreatePainter(&slot, canvas, GIFDefaultDrawOptions, canvas.ClipRect());
  ASSERT_NE(painter, nullptr);
  painter->Start();
  // Two whole rounds: the loop-start event comes between them.
  for (int frame = 1; frame <= 4; ++frame) {
    WaitForPainted(log, frame);
    const std::int64_t due = NextWait(painter);
    ASSERT_GE(due, 0);
    EXPECT_EQ(due - TickCountMs(), 60);
    AdvanceTestClock(due - TickCountMs());
  }
  WaitForPainted(log, 5);
  EXPECT_EQ(std::count(log.Events.begin(), log.Events.end(), "loop"), 2);

  image->StopAllPainters();
  EXPECT_TRUE(image->Painters().empty());
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(log.Events.back(), "end");
  EXPECT_TRUE(log.AllInMainThread);
}

TEST_F(GIFPainterTest, EndLoopEndsARunningPainterWhichTheImageThenFrees) {
  auto image = MakeImage(1, 1, {{0, 0, 1, 1, {0}, 5}, {0, 0, 1, 1, {1}, 5}}, 0);
  TEventLog log;
  log.Attach(*image);
  auto target = MakeTarget(1, 1, kWhite);
  TGIFCanvas canvas(*target);
  TGIFPainter* painter = image->CreatePainter(nullptr, canvas, GIFDefaultDrawOptions, canvas.ClipRect());
  ASSERT_NE(painter, nullptr);
  painter->Start();
  WaitForPainted(log, 1);
  const std::int64_t due = NextWait(painter);
  ASSERT_GE(due, 0);

  EndLoop();
  // The painter wakes, cannot reach the main thread any more and ends
  // without drawing again.
  AdvanceTestClock(due - TickCountMs());
  EXPECT_TRUE(WaitDrainingFor([&] { return painter->Finished(); }, std::chrono::seconds(20)));
  EXPECT_FALSE(painter->Error());
  EXPECT_EQ(log.Painted(), 1);
  image->StopAllPainters();
  EXPECT_TRUE(image->Painters().empty());
  image.reset();
  InitMainThread();
}

TEST_F(GIFPainterTest, DestroyingTheImageStopsAPainterBlockedInAnEndlessWait) {
  auto image = MakeImage(1, 1, {{0, 0, 1, 1, {0}, 5}, {0, 0, 1, 1, {1}, 5}}, 0);
  image->SetSpeedPercent(0);  // a speed of 0 waits until woken
  auto target = MakeTarget(1, 1, kWhite);
  TGIFCanvas canvas(*target);
  TGIFPainter* painter = image->CreatePainter(nullptr, canvas, GIFDefaultDrawOptions, canvas.ClipRect());
  ASSERT_NE(painter, nullptr);
  painter->Start();
  EXPECT_EQ(NextWait(painter), INT64_MAX);
  image.reset();  // stops and joins; would hang if Stop did not wake it
}

TEST_F(GIFPainterTest, PainterStopsWhenItsTargetHasGone) {
  auto image = MakeImage(1, 1, {{0, 0, 1, 1, {0}, 5}, {0, 0, 1, 1, {1}, 5}}, 0);
  TEventLog log;
  log.Attach(*image);
  auto target = MakeTarget(1, 1, kWhite);
  auto canvas = std::make_unique<TGIFCanvas>(*target);
  const std::uint64_t id = canvas->Id();
  TGIFPainter* painter =
      image->CreatePainter(nullptr, *canvas, GIFDefaultDrawOptions | goValidateCanvas, canvas->ClipRect());
  painter->Start();
  WaitForPainted(log, 1);
  const std::int64_t due = NextWait(painter);
  canvas.reset();
  target.reset();
  EXPECT_FALSE(TGIFCanvas::Exists(id));
  AdvanceTestClock(due - TickCountMs());
  EXPECT_EQ(NextWait(painter, due), -1);
  EXPECT_EQ(log.Painted(), 1);
  image->StopAllPainters();
}

TEST_F(GIFPainterTest, DrawAnimatesTheCachedBitmapAndStopDrawPainterFreesIt) {
  auto image = MakeImage(2, 1, {{0, 0, 2, 1, {0, 0}, 5}, {1, 0, 1, 1, {2}, 5}}, 0);
  TEventLog log;
  log.Attach(*image);
  auto target = MakeTarget(4, 2, kWhite);
  TGIFCanvas canvas(*target);
  // A widget would repaint on every frame-painted event; here the test does.
  image->Draw(canvas, canvas.ClipRect());
  EXPECT_EQ(log.Painted(), 1);  // Draw waited for the first frame
  EXPECT_EQ(Pixels(canvas), std::vector<TColor>(8, kRed));
  ASSERT_NE(image->Bitmap(), nullptr);
  ASSERT_EQ(image->Painters().size(), 1u);
  TGIFPainter* painter = image->Painters().front();
  const std::int64_t due = NextWait(painter);
  AdvanceTestClock(due - TickCountMs());
  WaitForPainted(log, 2);
  image->Draw(canvas, canvas.ClipRect());
  EXPECT_EQ(Pixels(canvas), (std::vector<TColor>{kRed, kRed, kBlue, kBlue, kRed, kRed, kBlue, kBlue}));

  image->StopDrawPainter();
  EXPECT_TRUE(image->Painters().empty());
  EXPECT_TRUE(log.AllInMainThread);
}

TEST_F(GIFPainterTest, DisposalOfFramesWithBufferedDrawing) {
  // Screen 2x1 in a 2x1 target. Frame 0 fills it with red; frame 1 draws
  // green at the left; frame 2 draws blue at the right. Without the
  // transparent option the background colour restores (ExplicitBackground
  // white).
  struct TCase {
    const char* Name;
    int Disposal1;
    std::vector<TColor> Frame2;  // the target when frame 2 is painted
  } cases[] = {
      {"keep", dmNoDisposal, {kGreen, kBlue}},
      {"background", dmBackground, {kWhite, kBlue}},
      {"previous", dmPrevious, {kRed, kBlue}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto image = MakeImage(
        2, 1, {{0, 0, 2, 1, {0, 0}, 5}, {0, 0, 1, 1, {1}, 5, c.Disposal1}, {1, 0, 1, 1, {2}, 5, dmNoDisposal}});
    image->SetExplicitBackground(kWhite);
    TEventLog log;
    log.Attach(*image);
    JumpClockToPainterWaits(log);
    auto target = MakeTarget(2, 1, kBlack);
    TGIFCanvas canvas(*target);
    log.Canvas = &canvas;
    const TGIFDrawOptions options = goAnimate;  // synchronous, opaque
    EXPECT_EQ(image->CreatePainter(nullptr, canvas, options, canvas.ClipRect()), nullptr);
    ASSERT_EQ(log.Frames.size(), 3u);
    EXPECT_EQ(log.Frames[0], (std::vector<TColor>{kRed, kRed}));
    EXPECT_EQ(log.Frames[1], (std::vector<TColor>{kGreen, kRed}));
    EXPECT_EQ(log.Frames[2], c.Frame2);
    // The synchronous painter waited 5 units (60 ms) per frame on the clock
    // and 1 unit before the first.
    EXPECT_EQ(log.PaintTicks, (std::vector<std::int64_t>{1012, 1072, 1132}));
    SetProcessMessagesHook(nullptr);
    SetTestClock(1000);
  }
}

TEST_F(GIFPainterTest, LoopCountZeroPlaysOnceInSynchronousPainting) {
  auto image = MakeImage(1, 1, {{0, 0, 1, 1, {0}, 5}, {0, 0, 1, 1, {1}, 5}}, 0);
  TEventLog log;
  log.Attach(*image);
  JumpClockToPainterWaits(log);
  auto target = MakeTarget(1, 1, kWhite);
  TGIFCanvas canvas(*target);
  image->CreatePainter(nullptr, canvas, GIFDefaultDrawOptions & ~goAsync, canvas.ClipRect());
  EXPECT_EQ(log.Painted(), 2);
  EXPECT_EQ(std::count(log.Events.begin(), log.Events.end(), "loop"), 0);

  // A loop count of 2 plays twice.
  auto twice = MakeImage(1, 1, {{0, 0, 1, 1, {0}, 5}, {0, 0, 1, 1, {1}, 5}}, 2);
  TEventLog twiceLog;
  twiceLog.Attach(*twice);
  JumpClockToPainterWaits(twiceLog);
  twice->CreatePainter(nullptr, canvas, GIFDefaultDrawOptions & ~goAsync, canvas.ClipRect());
  EXPECT_EQ(twiceLog.Painted(), 4);
  EXPECT_EQ(std::count(twiceLog.Events.begin(), twiceLog.Events.end(), "loop"), 1);
}

TEST_F(GIFPainterTest, DrawingStretchesPlacesAndTiles) {
  // A 2x2 frame: red green / blue white.
  auto image = MakeImage(2, 2, {{0, 0, 2, 2, {0, 1, 2, 3}}});
  auto target = MakeTarget(5, 3, kBlack);
  TGIFCanvas canvas(*target);

  image->Draw(canvas, TRect{0, 0, 4, 2});  // stretched 2x horizontally
  EXPECT_EQ(canvas.Pixel(0, 0), kRed);
  EXPECT_EQ(canvas.Pixel(1, 0), kRed);
  EXPECT_EQ(canvas.Pixel(2, 0), kGreen);
  EXPECT_EQ(canvas.Pixel(3, 1), kWhite);
  EXPECT_EQ(canvas.Pixel(4, 0), kBlack);  // outside the rectangle

  image->SetPaintOptions(image->PaintOptions() | goTile);
  image->Draw(canvas, canvas.ClipRect());
  const std::vector<TColor> frame = {kRed, kGreen, kBlue, kWhite};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(canvas.Pixel(x, y), frame[(y % 2) * 2 + x % 2]) << x << "," << y;

  // A frame at (1,1) of a 2x2 screen lands in the lower right quarter.
  auto placed = MakeImage(2, 2, {{1, 1, 1, 1, {2}}});
  auto quarter = MakeTarget(4, 4, kBlack);
  TGIFCanvas quarterCanvas(*quarter);
  placed->Draw(quarterCanvas, quarterCanvas.ClipRect());
  EXPECT_EQ(quarterCanvas.Pixel(1, 1), kBlack);
  EXPECT_EQ(quarterCanvas.Pixel(2, 2), kBlue);
  EXPECT_EQ(quarterCanvas.Pixel(3, 3), kBlue);
  EXPECT_EQ(quarterCanvas.Pixel(3, 1), kBlack);
}

TEST_F(GIFPainterTest, RenderBitmapBuildsAMaskOnlyForTransparentPixels) {
  auto image = MakeImage(3, 1, {{0, 0, 3, 1, {0, 1, 0}, 5, dmNoDisposal, 2}});
  TGIFSubImage* frame = image->Frame(0);
  TBitmap* bitmap = frame->RenderBitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->PixelFormat(), pf8bit);
  EXPECT_EQ(bitmap->GetPixel(1, 0), kGreen);
  // Index 2 is transparent but unused: drawing is opaque, no mask needed.
  auto target = MakeTarget(3, 1, kWhite);
  TGIFCanvas canvas(*target);
  frame->DrawOn(canvas, canvas.ClipRect(), false, false, true);
  EXPECT_EQ(Pixels(canvas), (std::vector<TColor>{kRed, kGreen, kRed}));
}

TEST_F(GIFPainterTest, DitheredFramesUseTheColourCube) {
  // Dithering without the automatic check: red and white are on the cube and
  // stay exact; the transparent pixel is masked and filled with the cube
  // entry nearest its table colour.
  auto image = MakeImage(3, 2, {{0, 0, 3, 2, {0, 3, 1, 2, 0, 3}, 5, dmNoDisposal, 2}});
  image->SetPaintOptions(GIFDefaultDrawOptions & ~goAutoDither);
  TBitmap* bitmap = image->Frame(0)->RenderBitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetPalette()[180], (TRGBQuad{0, 0, 255, 0}));
  EXPECT_EQ(bitmap->ScanLine(0)[0], 180);  // red: 5 * 36
  EXPECT_EQ(bitmap->ScanLine(0)[1], 215);  // white
  EXPECT_EQ(bitmap->ScanLine(0)[2], 30);   // green: 5 * 6
  EXPECT_EQ(bitmap->ScanLine(1)[0], 5);    // transparent blue's cube entry
  auto target = MakeTarget(3, 2, kBlack);
  TGIFCanvas canvas(*target);
  image->Frame(0)->DrawOn(canvas, canvas.ClipRect(), false, false, true);
  EXPECT_EQ(Pixels(canvas), (std::vector<TColor>{kRed, kWhite, kGreen, kBlack, kRed, kWhite}));
}

TEST_F(GIFPainterTest, PalettesOfImageAndFrames) {
  auto image = MakeImage(1, 1, {{0, 0, 1, 1, {1}}});
  TPaletteHandle palette = image->GetPalette();
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->size(), 4u);
  EXPECT_EQ((*palette)[1], (TPaletteEntry{0, 255, 0, 4}));
  EXPECT_EQ(image->Frame(0)->FramePalette(), palette);  // no local table: the image's

  int changes = 0;
  image->OnChange = [&](TObject*) { ++changes; };
  image->SetPalette(palette);  // the same palette changes nothing
  EXPECT_EQ(changes, 0);
  image->SetPalette(MakePaletteHandle({TPaletteEntry{1, 2, 3, 0}}));
  EXPECT_EQ(changes, 1);

  // Neither a global nor a local table: asking for the palette while it is
  // being made fails, and fails again the next time rather than hanging.
  auto bare = std::make_unique<TGIFImage>();
  bare->Header()->SetWidth(1);
  bare->Header()->SetHeight(1);
  auto* frame = new TGIFSubImage(bare.get());
  frame->SetBounds(0, 0, 1, 1);
  bare->AddFrame(frame);
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      bare->GetPalette();
      ADD_FAILURE() << "no exception";
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), "No global or local color table defined");
    }
  }
}

TEST_F(GIFPainterTest, AssignToBitmapGivesTheFirstFrameOnTheScreen) {
  auto image = MakeImage(2, 2, {{1, 0, 1, 2, {0, 1}}, {0, 0, 2, 2, {2, 2, 2, 2}}});
  TBitmap bitmap;
  bitmap.Assign(image.get());
  ASSERT_EQ(bitmap.Width(), 2);
  ASSERT_EQ(bitmap.Height(), 2);
  EXPECT_EQ(bitmap.GetPixel(1, 0), kRed);
  EXPECT_EQ(bitmap.GetPixel(1, 1), kGreen);
  EXPECT_EQ(bitmap.GetPixel(0, 0), kBlack);  // not covered by the first frame

  // A first frame covering the screen is copied with its palette.
  auto whole = MakeImage(2, 1, {{0, 0, 2, 1, {3, 0}}});
  TBitmap copy;
  copy.Assign(whole.get());
  EXPECT_EQ(copy.PixelFormat(), pf8bit);
  EXPECT_EQ(copy.GetPixel(0, 0), kWhite);
  EXPECT_EQ(copy.GetPixel(1, 0), kRed);
}

TEST(GIFCanvasTest, MaskedStretchKeepsTheTargetWhereTheMaskIsSet) {
  TBitmap source;
  source.SetPixelFormat(pf8bit);
  source.SetSize(2, 1);
  source.SetPalette({TRGBQuad{0, 0, 255, 0}, TRGBQuad{255, 0, 0, 0}});
  source.ScanLine(0)[0] = 0;
  source.ScanLine(0)[1] = 1;
  TBitmap mask;
  mask.SetPixelFormat(pf1bit);
  mask.SetSize(2, 1);
  SetPixelIndex(mask.ScanLine(0), 1, 1, 1);
  auto target = MakeTarget(4, 2, kGreen);
  TGIFCanvas canvas(*target);
  canvas.StretchDrawMasked(canvas.ClipRect(), source, mask);
  EXPECT_EQ(Pixels(canvas), (std::vector<TColor>{kRed, kRed, kGreen, kGreen, kRed, kRed, kGreen, kGreen}));

  // Clipping and rectangles beyond the bitmap.
  canvas.SetClipRect(TRect{1, 0, 2, 1});
  canvas.FillRect(TRect{-5, -5, 50, 50}, kWhite);
  canvas.ResetClipRect();
  EXPECT_EQ(canvas.Pixel(0, 0), kRed);
  EXPECT_EQ(canvas.Pixel(1, 0), kWhite);
  EXPECT_EQ(canvas.Pixel(2, 0), kGreen);
  EXPECT_EQ(canvas.Pixel(9, 0), clNone);
}

TEST_F(GIFPainterTest, PaintersCanBeStoppedFromTheirOwnEvents) {
  // An asynchronous painter is blocked in its frame-painted event while the
  // handler stops every painter: waiting for it there would never end.
  auto image = MakeImage(1, 1, {{0, 0, 1, 1, {0}, 5}, {0, 0, 1, 1, {1}, 5}}, 0);
  auto target = MakeTarget(1, 1, kWhite);
  TGIFCanvas canvas(*target);
  int painted = 0;
  bool ended = false;
  image->OnAfterPaint = [&](TObject*) {
    ++painted;
    image->StopAllPainters();
  };
  image->OnEndPaint = [&](TObject*) { ended = true; };
  TGIFPainter* painter = image->CreatePainter(nullptr, canvas, GIFDefaultDrawOptions, canvas.ClipRect());
  ASSERT_NE(painter, nullptr);
  painter->Start();
  EXPECT_TRUE(WaitDrainingFor([&] { return ended; }, std::chrono::seconds(20)));
  EXPECT_EQ(painted, 1);
  EXPECT_TRUE(image->Painters().empty());

  // A synchronous painter whose event destroys the image ends at once and
  // never touches the image again.
  auto doomed = MakeImage(1, 1, {{0, 0, 1, 1, {0}, 5}, {0, 0, 1, 1, {1}, 5}, {0, 0, 1, 1, {2}, 5}});
  TEventLog log;
  log.Attach(*doomed);
  JumpClockToPainterWaits(log);
  TGIFImage* raw = doomed.get();
  raw->OnAfterPaint = [&](TObject* sender) {
    log.Painter = static_cast<TGIFPainter*>(sender);
    log.PaintTicks.push_back(TickCountMs());
    doomed.reset();
  };
  EXPECT_EQ(raw->CreatePainter(nullptr, canvas, GIFDefaultDrawOptions & ~goAsync, canvas.ClipRect()), nullptr);
  EXPECT_EQ(doomed, nullptr);
  EXPECT_EQ(log.Painted(), 1);
  EXPECT_EQ(log.Events.back(), "end");
}

TEST_F(GIFPainterTest, StoppingAPainterThatNeverStartedEndsIt) {
  auto image = MakeImage(1, 1, {{0, 0, 1, 1, {0}, 5}, {0, 0, 1, 1, {1}, 5}});
  TEventLog log;
  log.Attach(*image);
  auto target = MakeTarget(1, 1, kWhite);
  TGIFCanvas canvas(*target);
  TGIFPainter* slot = nullptr;
  TGIFPainter* painter = image->CreatePainter(&slot, canvas, GIFDefaultDrawOptions, canvas.ClipRect());
  ASSERT_EQ(slot, painter);
  painter->Stop();
  EXPECT_TRUE(painter->Finished());
  EXPECT_EQ(slot, nullptr);
  painter->Start();  // too late: it does not run any more
  EXPECT_FALSE(painter->Started());
  EXPECT_TRUE(log.Events.empty());
  image->StopAllPainters();
  EXPECT_TRUE(image->Painters().empty());
  EXPECT_EQ(canvas.Pixel(0, 0), kWhite);
}
