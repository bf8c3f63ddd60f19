#include "views/preview/MoviePlayerControlImp.h"
#include "views/preview/MoviePreviewFrameUnit.h"
#include "views/preview/PicturePreviewFrameUnit.h"
#include "views/preview/PlaySoundFrameUnit.h"
#include "views/preview/SoundPreviewFrameUnit.h"
#include "views/widgets/ScrollerWinPaintBox32.h"

#include "framework/ScratchFactories.h"
#include "framework/TempFolder.h"
#include "framework/vcl/Metafile.h"
#include "framework/vcl/MetafileDrawingSize.h"
#include "framework/vcl/MetafileWriter.h"
#include "framework/ui/FileLbl.h"
#include "pictures/Bitmap32Imp.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "platform/sound/SoundFixtures.h"
#include "slideshow/SoundLists.h"
#include "slideshow/SoundSystem.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "HeldMetafileHelper.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// A picture file of one colour (with its alpha) written by Qt.
std::string WritePreviewPicture(const TTempFolder& folder, const std::string& name, int width, int height,
                                QColor color) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(color);
  const std::string path = folder / name;
  EXPECT_TRUE(image.save(QString::fromStdString(path)));
  return path;
}

// A picture frame whose scroll box measures width x height.
void SizeScrollBox(TPicturePreviewFrame& frame, int width, int height) {
  frame.resize(width, height + frame.FilenameLabel->sizeHint().height());
  frame.layout()->activate();
  ASSERT_EQ(frame.ScrollBox->size(), QSize(width, height));
}

// The frame's picture loads in the background: until it is shown (or its
// failure is).
void LoadPicture(TPicturePreviewFrame& frame) {
  frame.LoadFile();
  WaitForPreviewLoads(std::chrono::seconds(60));
  ASSERT_FALSE(frame.Loading());
}

void SendWheel(QWidget* widget, int delta) {
  QWheelEvent wheel(QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &wheel);
}

void SendPreviewFrameMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// The pictures come through the interface factory's bitmap.
class PicturePreviewFrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    Factories.Factory->RegisterCreator(IIDOf<IBitmap32>(), IPtr<ICreator>(NewObject<TIBitmap32Creator>()).get(),
                                       HInstance());
  }
  TScratchFactories Factories;
};

}  // namespace

// The fit factor leaves 10 pixels and is capped at 1 for the shown factor;
// zooming below the floor keeps the floor; zooming in brings the bars.
TEST_F(PicturePreviewFrameTest, FitsZoomsAndKeepsTheFloor) {
  TTempFolder folder;
  struct TCase {
    int Width, Height;
    double Fit, Shown, AfterZoomOut;
  };
  const std::vector<TCase> cases{
      {100, 100, 2.0, 1.0, 1.0},    // small picture: shown at its own size
      {1000, 500, 0.4, 0.4, 0.4},   // (410 - 10) / 1000 and (210 - 10) / 500
      {1, 1, 200.0, 1.0, 1.0},      // sides below 2 divide by 1
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Width);
    TPicturePreviewFrame frame;
    SizeScrollBox(frame, 410, 210);
    frame.SetFileName(WritePreviewPicture(folder, "p.bmp", c.Width, c.Height, Qt::red));
    LoadPicture(frame);
    ASSERT_NE(frame.Picture(), nullptr);
    EXPECT_DOUBLE_EQ(frame.GetFitZoom(), c.Fit);
    EXPECT_DOUBLE_EQ(frame.GetZoom(), c.Shown);
    frame.SetZoom(0.05);
    EXPECT_DOUBLE_EQ(frame.GetZoom(), c.AfterZoomOut);
    EXPECT_FALSE(frame.ScrollBox->HorzScrollBar->Shown());
    frame.SetZoom(8.0);
    EXPECT_DOUBLE_EQ(frame.GetZoom(), 8.0);
    EXPECT_EQ(frame.ScrollBox->PaintBoxWidth(), std::max(410, c.Width * 8));
    EXPECT_EQ(frame.ScrollBox->HorzScrollBar->Shown(), c.Width * 8 > 411);
  }
}

// Zooming keeps each bar at the same relative place, and a bar that was
// hidden starts in the middle of its new range.
TEST_F(PicturePreviewFrameTest, ZoomKeepsTheRelativeScrollPlace) {
  TTempFolder folder;
  TPicturePreviewFrame frame;
  SizeScrollBox(frame, 410, 210);
  frame.SetFileName(WritePreviewPicture(folder, "p.bmp", 400, 200, Qt::blue));
  LoadPicture(frame);
  frame.SetZoom(2.0);
  TScrollerWinPaintBox32* box = frame.ScrollBox;
  ASSERT_TRUE(box->HorzScrollBar->Shown());
  ASSERT_TRUE(box->VertScrollBar->Shown());
  // Hidden before: the middle.
  EXPECT_EQ(box->HorzPosition(), box->HorzScrollBar->maximum() / 2);
  box->ScrollTo(box->HorzScrollBar->maximum() / 4, 0);
  const int oldMaximum = box->HorzScrollBar->maximum();
  const int oldPosition = box->HorzPosition();
  frame.SetZoom(4.0);
  EXPECT_EQ(box->HorzPosition(), std::lround(box->HorzScrollBar->maximum() * double(oldPosition) / oldMaximum));
  EXPECT_EQ(box->VertPosition(), 0);
}

// What the buffer shows: the picture centred on the window colour, a
// transparent one over the checkerboard, and a message for a broken file.
TEST_F(PicturePreviewFrameTest, PaintsPictureCheckerboardOrMessage) {
  TTempFolder folder;
  {
    TPicturePreviewFrame frame;
    SizeScrollBox(frame, 410, 210);
    frame.SetFileName(WritePreviewPicture(folder, "red.bmp", 100, 100, Qt::red));
    LoadPicture(frame);
    const QImage shown = frame.ScrollBox->grab().toImage();
    EXPECT_EQ(shown.pixelColor(205, 105), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(155, 55), QColor(Qt::red));  // the picture's corner at (155, 55)
    EXPECT_NE(shown.pixelColor(154, 54), QColor(Qt::red));
  }
  {
    TPicturePreviewFrame frame;
    SizeScrollBox(frame, 410, 210);
    // The left half clear, the right half opaque red.
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 0, 0));
    for (int y = 0; y < 100; ++y)
      for (int x = 50; x < 100; ++x) image.setPixelColor(x, y, Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(folder / "half.png")));
    frame.SetFileName(folder / "half.png");
    LoadPicture(frame);
    ASSERT_EQ(frame.Picture()->GetDrawMode(), dmBlend);
    const QImage shown = frame.ScrollBox->grab().toImage();
    // Cells of 8 pixels from the origin, through the clear half.
    EXPECT_EQ(shown.pixelColor(200, 104), QColor(0xBF, 0xBF, 0xBF));
    EXPECT_EQ(shown.pixelColor(192, 104), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(220, 104), QColor(Qt::red));
  }
  // A picture that cannot be shown says so, and why where its load said
  // why: a metafile too costly to draw is no damaged file.
  metafile_writer::TWmfWriter costly(100, 100);
  std::string dib = metafile_writer::Dib24(2, 2, [](int, int) { return metafile_writer::ColorRef(0, 0, 255); });
  std::string huge;
  metafile_writer::PutLE(huge, 30000, 4);
  metafile_writer::PutLE(huge, 30000, 4);
  dib.replace(4, 8, huge);
  costly.StretchDib(0, 0, 100, 100, 30000, 30000, dib);
  const struct {
    const char* Name;
    std::string Bytes;
    std::string Reason;  // "" for any
  } failures[] = {
      {"broken.png", "not a picture", ""},
      {"damaged.wmf", "not a metafile", SMetafileNotDrawn},
      {"costly.wmf", costly.Bytes(), SMetafileTooCostly},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.Name);
    TPicturePreviewFrame frame;
    EXPECT_EQ(frame.StatusText(), "Das Bild wird geladen...");
    frame.SetFileName(folder.Write(failure.Name, failure.Bytes));
    LoadPicture(frame);
    EXPECT_EQ(frame.Picture(), nullptr);
    EXPECT_EQ(frame.StatusText().rfind("Das Bild kann nicht angezeigt werden", 0), 0u) << frame.StatusText();
    if (!failure.Reason.empty()) {
      EXPECT_EQ(frame.StatusText(), PictureCannotShowText(failure.Reason));
      EXPECT_NE(frame.StatusText().find(failure.Reason), std::string::npos) << frame.StatusText();
    }
    EXPECT_DOUBLE_EQ(frame.GetFitZoom(), 0.0);
    EXPECT_EQ(frame.ScrollBox->PaintBoxWidth(), 0);
  }
}

// A picture shown smaller than itself is shrunk once and then copied: a new
// zoom or a new file never shows the old shrunk pixels, and the clear parts
// of a PNG still show the checkerboard.
TEST_F(PicturePreviewFrameTest, ShrunkPictureFollowsZoomAndFile) {
  TTempFolder folder;
  TPicturePreviewFrame frame;
  SizeScrollBox(frame, 410, 210);
  // 1000 x 500: the left half clear, the right half opaque red; fit 0.4.
  QImage image(1000, 500, QImage::Format_ARGB32);
  image.fill(QColor(0, 0, 0, 0));
  for (int y = 0; y < 500; ++y)
    for (int x = 500; x < 1000; ++x) image.setPixelColor(x, y, Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString(folder / "half.png")));
  frame.SetFileName(folder / "half.png");
  LoadPicture(frame);
  ASSERT_DOUBLE_EQ(frame.GetZoom(), 0.4);
  QImage shown = frame.ScrollBox->grab().toImage();
  EXPECT_EQ(shown.pixelColor(300, 100), QColor(Qt::red));
  EXPECT_EQ(shown.pixelColor(16, 16), QColor(0xBF, 0xBF, 0xBF));  // through the clear half
  EXPECT_EQ(shown.pixelColor(24, 16), QColor(Qt::white));

  // 600 x 300 now covers the client: its right part is red to the edge.
  frame.SetZoom(0.6);
  frame.ScrollBox->ScrollTo(frame.ScrollBox->HorzScrollBar->maximum(), 0);
  shown = frame.ScrollBox->grab().toImage();
  EXPECT_EQ(shown.pixelColor(frame.ScrollBox->GetClientRect().Right - 2, 2), QColor(Qt::red));

  frame.SetFileName(WritePreviewPicture(folder, "blue.bmp", 1000, 500, Qt::blue));
  LoadPicture(frame);
  frame.SetZoom(0.6);
  frame.ScrollBox->ScrollTo(frame.ScrollBox->HorzScrollBar->maximum(), 0);
  shown = frame.ScrollBox->grab().toImage();
  EXPECT_EQ(shown.pixelColor(frame.ScrollBox->GetClientRect().Right - 2, 2), QColor(Qt::blue));
}

namespace {

// An orange metafile file of width × height at 96 pixels per inch.
std::string WritePreviewMetafile(const TTempFolder& folder, const std::string& name, int width, int height) {
  const std::uint32_t orange = metafile_writer::ColorRef(240, 120, 0);
  metafile_writer::TWmfWriter wmf(width, height);
  wmf.Pen(orange).Brush(orange).Rectangle(0, 0, width, height).DeleteObjects();
  const std::string path = folder / name;
  std::ofstream(path, std::ios::binary) << wmf.Bytes();
  return path;
}

// The size the frame's metafile drawing has; 0 x 0 without one.
QSize DrawingSizeOf(const TPicturePreviewFrame& frame) {
  IBitmap32* drawing = frame.MetafileDrawing();
  return drawing != nullptr ? QSize(drawing->GetWidth(), drawing->GetHeight()) : QSize(0, 0);
}

}  // namespace

// A metafile shown at another size than its own is drawn again at the size
// shown, once it has come; at its own size, and beyond the largest drawing
// (which a picture claiming more than 16 megapixels is drawn at from the
// start), the picture shows as it was drawn.
TEST_F(PicturePreviewFrameTest, AMetafileIsDrawnAgainAtTheSizeShown) {
  if (MetafileHelperPath().empty()) GTEST_SKIP() << "BRISVUE_METAFILE_HELPER names no brisvue-metafile (CTest sets it)";
  TTempFolder folder;
  const std::string small = WritePreviewMetafile(folder, "small.wmf", 100, 50);
  // 4800 x 3600 is 17.3 megapixels: drawn at the largest drawing's size.
  const std::string large = WritePreviewMetafile(folder, "large.wmf", 4800, 3600);
  int largestWidth = 0, largestHeight = 0;
  MetafileExactSize(4800, 3600, largestWidth, largestHeight);
  struct TCase {
    const char* Name;
    std::string File;
    double Zoom;  // negative: fitted
    bool Drawn;
  };
  const std::vector<TCase> cases{
      {"small at its own size", small, 1.0, false},
      {"small at 300 %", small, 3.0, true},
      {"large fitted", large, -1.0, true},
      {"large at 200 %", large, 2.0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPicturePreviewFrame frame;
    SizeScrollBox(frame, 410, 210);
    frame.SetFileName(c.File);
    LoadPicture(frame);
    ASSERT_NE(frame.Picture(), nullptr);
    if (c.File == large) {
      EXPECT_EQ(frame.Picture()->GetWidth(), largestWidth);
      EXPECT_EQ(frame.Picture()->GetHeight(), largestHeight);
    }
    if (c.Zoom >= 0) frame.SetZoom(c.Zoom);
    WaitForPreviewLoads(std::chrono::seconds(60));
    EXPECT_FALSE(frame.DrawingMetafile());
    const QSize shown(static_cast<int>(std::lround(frame.Picture()->GetWidth() * frame.GetZoom())),
                      static_cast<int>(std::lround(frame.Picture()->GetHeight() * frame.GetZoom())));
    EXPECT_EQ(DrawingSizeOf(frame), c.Drawn ? shown : QSize(0, 0));
    // Orange within two pixels of the shown picture's top and left edges
    // (libwmf leaves a scaled drawing's outer column white), and not beyond.
    const QImage painted = frame.ScrollBox->grab().toImage();
    const QSize inside = shown.boundedTo(painted.size());
    const QRect picture(QPoint((painted.width() - inside.width()) / 2, (painted.height() - inside.height()) / 2),
                        inside);
    EXPECT_EQ(painted.pixelColor(picture.center().x(), picture.top() + 2), QColor(240, 120, 0));
    EXPECT_EQ(painted.pixelColor(picture.left() + 2, picture.center().y()), QColor(240, 120, 0));
    if (picture.left() >= 2) {
      EXPECT_NE(painted.pixelColor(picture.left() - 2, picture.center().y()), QColor(240, 120, 0));
    }
  }
}

// A zoom step keeps the drawing shown, scaled, while the drawing at the new
// size is made (never "Das Bild wird geladen..."); a newer step drops the
// drawing under way, whose helper is killed; a new file drops the drawing.
TEST_F(PicturePreviewFrameTest, AZoomStepKeepsTheDrawingUntilTheNewOneComes) {
  TTempFolder folder;
  THeldMetafileHelper helper(folder.Path());
  if (!helper.IsValid()) GTEST_SKIP() << "BRISVUE_METAFILE_HELPER names no brisvue-metafile (CTest sets it)";
  TPicturePreviewFrame frame;
  SizeScrollBox(frame, 410, 210);
  frame.SetFileName(WritePreviewMetafile(folder, "small.wmf", 100, 50));
  LoadPicture(frame);
  frame.SetZoom(2.0);
  WaitForPreviewLoads(std::chrono::seconds(60));
  ASSERT_EQ(DrawingSizeOf(frame), QSize(200, 100));

  helper.Hold();
  frame.SetZoom(3.0);
  EXPECT_TRUE(frame.DrawingMetafile());
  EXPECT_EQ(DrawingSizeOf(frame), QSize(200, 100));
  const QImage painted = frame.ScrollBox->grab().toImage();
  EXPECT_EQ(painted.pixelColor(painted.width() / 2, painted.height() / 2), QColor(240, 120, 0));
  ASSERT_TRUE(WaitDrainingFor([&] { return helper.Waiting() == 1; }, std::chrono::seconds(60)));
  frame.SetZoom(4.0);
  EXPECT_TRUE(WaitDrainingFor([&] { return helper.Killed() == 1; }, std::chrono::seconds(60)))
      << "the dropped drawing's helper ran on";
  helper.Release();
  WaitForPreviewLoads(std::chrono::seconds(60));
  EXPECT_EQ(DrawingSizeOf(frame), QSize(400, 200));

  frame.SetFileName(WritePreviewPicture(folder, "red.bmp", 100, 50, Qt::red));
  LoadPicture(frame);
  EXPECT_EQ(frame.MetafileDrawing(), nullptr);
}

// A lone notch only opens a 50 ms window; the next notch after it fires.
TEST_F(PicturePreviewFrameTest, WheelGateLetsTheSecondNotchThrough) {
  SetTestClock(1000);
  TPicturePreviewFrame frame;
  std::vector<std::string> fired;
  frame.OnWheelDown = [&](TObject* sender) { fired.push_back(sender == &frame ? "down" : "?"); };
  frame.OnWheelUp = [&](TObject*) { fired.push_back("up"); };
  struct TStep {
    int Advance, Delta;
    std::vector<std::string> Fired;
  };
  const std::vector<TStep> steps{
      {0, -120, {}},                  // opens the window
      {50, -120, {}},                 // still inside it
      {1, 120, {"up"}},               // 51 ms later
      {500, -120, {"up"}},            // a new burst: opens again
      {51, -120, {"up", "down"}},
  };
  for (const TStep& step : steps) {
    AdvanceTestClock(step.Advance);
    SendWheel(frame.ScrollBox, step.Delta);
    EXPECT_EQ(fired, step.Fired);
  }
  ClearTestClock();
}

// Dragging pans by the mouse's way with the sizing cursor while a bar
// shows; without bars nothing moves and the cursor is the default.
TEST_F(PicturePreviewFrameTest, DragPansThePicture) {
  TTempFolder folder;
  TPicturePreviewFrame frame;
  SizeScrollBox(frame, 410, 210);
  frame.SetFileName(WritePreviewPicture(folder, "p.bmp", 400, 200, Qt::green));
  LoadPicture(frame);
  TScrollerWinPaintBox32* box = frame.ScrollBox;
  SendPreviewFrameMouse(box, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton);
  EXPECT_EQ(box->cursor().shape(), Qt::ArrowCursor);
  frame.SetZoom(3.0);
  box->ScrollTo(100, 100);
  SendPreviewFrameMouse(box, QEvent::MouseButtonPress, QPoint(200, 100), Qt::LeftButton);
  SendPreviewFrameMouse(box, QEvent::MouseMove, QPoint(150, 130), Qt::LeftButton);
  EXPECT_EQ(box->cursor().shape(), Qt::SizeAllCursor);
  EXPECT_EQ(box->HorzPosition(), 150);
  EXPECT_EQ(box->VertPosition(), 70);
  SendPreviewFrameMouse(box, QEvent::MouseMove, QPoint(400, 0), Qt::LeftButton);
  EXPECT_EQ(box->HorzPosition(), 0);
  EXPECT_EQ(box->VertPosition(), 200);
}

// Which bars a paint area needs in a 200 x 100 box: one pixel more than the
// client needs none; one bar can make the other needed.
TEST(ScrollerWinPaintBox32Test, BarsFollowThePaintArea) {
  QWidget owner;
  auto* box = new TScrollerWinPaintBox32(&owner);
  box->resize(200, 100);
  struct TCase {
    int Width, Height;
    bool Horz, Vert;
  };
  const std::vector<TCase> cases{
      {201, 100, false, false}, {202, 80, true, false}, {202, 100, true, true},
      {180, 102, false, true},  {190, 102, true, true},   {190, 101, false, false},
      // Wanted beside the vertical bar, but one pixel over the client is no bar.
      {187, 102, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
    box->SetPaintBoxSize(c.Width, c.Height);
    EXPECT_EQ(box->HorzScrollBar->Shown(), c.Horz);
    EXPECT_EQ(box->VertScrollBar->Shown(), c.Vert);
    EXPECT_EQ(box->CornerPanel->isVisibleTo(box), c.Horz && c.Vert);
    const TRect client = box->GetClientRect();
    EXPECT_EQ(client.Width(), c.Vert ? 186 : 200);
    EXPECT_EQ(box->HorzScrollBar->maximum(), std::max(0, c.Width - client.Width()));
  }
  box->SetHorzScrollBarVisible(false);
  box->SetPaintBoxSize(500, 50);
  EXPECT_FALSE(box->HorzScrollBar->Shown());
}

// A scroll moves the buffer's pixels and leaves only the uncovered strip to
// draw; positions are clamped, and an unchanged position does nothing.
TEST(ScrollerWinPaintBox32Test, ScrollMovesPixelsAndMarksTheStrip) {
  QWidget owner;
  owner.resize(200, 100);
  auto* box = new TScrollerWinPaintBox32(&owner);
  box->resize(200, 100);
  int paints = 0;
  box->OnPaintBuffer = [&](TObject*) {
    ++paints;
    box->Buffer()->Clear(0xFF000000);
    box->Buffer()->FillRectS(50, 0, 51, 86, 0xFFFF0000);
    box->ClearDirtyRect();
  };
  box->SetPaintBoxSize(400, 300);
  int scrolls = 0;
  box->OnScroll = [&](TObject*) { ++scrolls; };
  box->grab();
  ASSERT_EQ(paints, 1);
  ASSERT_TRUE(box->BufferValid());
  box->ScrollTo(20, 0);
  EXPECT_EQ(scrolls, 1);
  EXPECT_EQ(box->GetDirtyRect(), Rect(166, 0, 186, 86));
  EXPECT_EQ(box->Buffer()->Pixel(30, 10), 0xFFFF0000u);
  EXPECT_EQ(box->GetPaintRect(), Rect(-20, 0, 380, 300));
  box->ScrollTo(20, 0);
  EXPECT_EQ(scrolls, 1);
  box->ScrollTo(10000, -5);
  EXPECT_EQ(box->HorzPosition(), 400 - 186);
  EXPECT_EQ(box->VertPosition(), 0);
}

// Position and length as minutes and seconds; a sound that reports no
// length shows the position alone and leaves the bar disabled.
TEST(SoundPreviewFrameTest, ShowsPositionAndLength) {
  TTempFolder folder;
  const std::string tone = WriteToneWav(folder, "tone.wav", 8000, 1, 62000);
  ASSERT_NE(AcquireSoundSystem(false, false, 13, 32, "", 8000, false, true), nullptr);
  {
    TSoundPreviewFrame frame;
    frame.SetFileName(tone);
    frame.LoadFile();
    EXPECT_EQ(frame.PositionLabel->text(), "0:00 / 1:02");
    TPlaySoundFrame* player = frame.PlaySoundFrame;
    EXPECT_TRUE(player->PositionScrollBar->isEnabled());
    EXPECT_EQ(player->PositionScrollBar->maximum(), 62000);
    EXPECT_EQ(player->PositionScrollBar->pageStep(), 1240);
    frame.ShowPosition(&frame, -5);
    EXPECT_EQ(frame.PositionLabel->text(), "0:00 / 1:02");
  }
  {
    TSoundPreviewFrame frame;
    frame.SetFileName(folder.Write("silence.wav", "no sound"));
    frame.LoadFile();
    EXPECT_EQ(frame.PositionLabel->text(), "0:00");
    EXPECT_FALSE(frame.PlaySoundFrame->PositionScrollBar->isEnabled());
  }
  ReleaseSoundSystem(false);
}

// Play, pause and stop with the checks and the timer; the timer step shows
// the position the mixer reached; the volume tool tip reads in percent.
TEST(SoundPreviewFrameTest, PlayerFollowsThePlayState) {
  TTempFolder folder;
  const std::string tone = WriteToneWav(folder, "tone.wav", 8000, 1, 3000);
  TSoundSystem* system = AcquireSoundSystem(false, false, 13, 32, "", 8000, false, true);
  ASSERT_NE(system, nullptr);
  {
    TPlaySoundFrame player;
    std::vector<int> positions;
    player.OnPositionChanged = [&](TObject*, std::int32_t position) { positions.push_back(position); };
    player.SetFileName(tone);
    player.PlayAction->trigger();
    EXPECT_TRUE(player.PlayAction->isChecked());
    EXPECT_TRUE(player.Timer->isActive());
    for (int i = 0; i < 10; ++i) system->Update();
    player.TimerTimer();
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_GT(positions.back(), 0);
    EXPECT_EQ(player.PositionScrollBar->value(), positions.back());
    player.PauseAction->trigger();
    EXPECT_TRUE(player.PauseAction->isChecked());
    EXPECT_FALSE(player.PlayAction->isChecked());
    player.PauseAction->trigger();  // resumes
    EXPECT_TRUE(player.PlayAction->isChecked());
    player.StopAction->trigger();
    EXPECT_FALSE(player.Timer->isActive());
    EXPECT_EQ(positions.back(), 0);
    player.VolumeTrackBar->setValue(128);
    EXPECT_EQ(player.VolumeTrackBarToolTip(), "Lautstärke: 50%");
    EXPECT_EQ(player.Sound()->Volume, 128);
  }
  ReleaseSoundSystem(false);
}

// A frame that finds no sound system makes one for its lifetime.
TEST(SoundPreviewFrameTest, AcquiresTheSystemOnlyWhenMissing) {
  ASSERT_FALSE(SoundSystemExists());
  {
    TPlaySoundFrame player;
    EXPECT_TRUE(SoundSystemExists());
    EXPECT_EQ(GetSoundSystemUseCount(), 1);
  }
  EXPECT_FALSE(SoundSystemExists());
}

namespace {

class TStandInMoviePlayer : public TMoviePlayerControl {
public:
  explicit TStandInMoviePlayer(QWidget* parent, std::vector<std::string>& log)
      : TMoviePlayerControl(parent), Log(log) {}
  ~TStandInMoviePlayer() override { Log.push_back("freed"); }
  bool IsPlaying() override { return Playing; }
  void Stop() override {
    Playing = false;
    Log.push_back("stop");
  }
  void SetFileName(const std::string& name) override { Log.push_back("file " + name); }
  void SetAutoStart(bool value) override { Log.push_back(value ? "auto on" : "auto off"); }
  void Open() override {
    Playing = true;
    Log.push_back("open");
  }
  bool Playing = false;
  std::vector<std::string>& Log;
};

}  // namespace

// Loading stops what plays and opens the new file with auto start; the
// frame stops a playing movie before its control goes.
TEST(MoviePreviewFrameTest, LoadsIntoThePlayerAndStopsAtTheEnd) {
  std::vector<std::string> log;
  const TMoviePlayerCreator old =
      SetMoviePlayerCreator([&](QWidget* parent) { return new TStandInMoviePlayer(parent, log); });
  {
    TMoviePreviewFrame frame;
    ASSERT_NE(frame.MediaPlayer, nullptr);
    frame.SetFileName("/a.avi");
    frame.LoadFile();
    frame.SetFileName("/b.avi");
    frame.LoadFile();
  }
  SetMoviePlayerCreator(old);
  EXPECT_EQ(log, (std::vector<std::string>{"auto off", "file /a.avi", "auto on", "open", "stop", "file /b.avi",
                                           "auto on", "open", "stop", "freed"}));
  TMoviePreviewFrame empty;
  EXPECT_EQ(empty.MediaPlayer, nullptr);
  empty.LoadFile();
}

#ifdef BRISVUE_HAVE_MULTIMEDIA

#include <QMediaPlayer>
#include <QToolBar>

#ifdef BRISVUE_TEST_GSTREAMER
#include <gst/gst.h>
#endif

namespace {

// The movie player's tests need no sound device and no sound server: every
// audio sink and audio device provider GStreamer knows gets no rank, so the
// player's automatic audio sink takes GStreamer's own fake sink, which keeps
// the clock, and nothing opens a device (the device libraries, failing on a
// machine without one, leak). False without GStreamer's headers.
bool KeepGStreamerOffTheSoundDevices() {
#ifdef BRISVUE_TEST_GSTREAMER
  gst_init(nullptr, nullptr);
  GList* sinks = gst_element_factory_list_get_elements(
      GST_ELEMENT_FACTORY_TYPE_SINK | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO, GST_RANK_NONE);
  for (GList* sink = sinks; sink != nullptr; sink = sink->next)
    gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(sink->data), GST_RANK_NONE);
  gst_plugin_feature_list_free(sinks);
  GList* providers = gst_device_provider_factory_list_get_device_providers(GST_RANK_NONE);
  for (GList* provider = providers; provider != nullptr; provider = provider->next)
    gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(provider->data), GST_RANK_NONE);
  gst_plugin_feature_list_free(providers);
  return true;
#else
  return false;
#endif
}

#define SKIP_UNLESS_GSTREAMER_OFF_THE_SOUND_DEVICES()                                                  \
  do {                                                                                               \
    if (!KeepGStreamerOffTheSoundDevices())                                                          \
      GTEST_SKIP() << "libgstreamer1.0-dev is missing: the movie tests would reach the sound devices " \
                      "(tools/install-deps.sh)";                                                     \
  } while (false)

// Runs the event loop until the player meets the condition or reports an
// error. The timeout only guards against a hang: each step waits on the
// player's own signals.
bool WaitForMoviePlayer(TMoviePlayerControlImp* player, const std::function<bool()>& done) {
  const bool settled =
      QTest::qWaitFor([&] { return done() || player->Player()->error() != QMediaPlayer::NoError; }, 60000);
  return settled && done() && player->Player()->error() == QMediaPlayer::NoError;
}

}  // namespace

// The registered player plays a small Theora movie through GStreamer: it
// starts on loading, pauses, seeks, plays on, stops at the start, and at the
// end of the movie it stops by itself.
TEST(MoviePlayerControlTest, PlaysPausesSeeksAndStops) {
  SKIP_WITHOUT_SOUND_TOOLS("ffmpeg");
  SKIP_UNLESS_GSTREAMER_OFF_THE_SOUND_DEVICES();
  TTempFolder folder;
  const std::string movie = folder / "movie.ogv";
  ASSERT_TRUE(RunSoundTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-t",
                                      "3", "-c:v", "libtheora", movie}));
  InitializeMoviePlayerControl();
  TMoviePreviewFrame frame;
  FinalizeMoviePlayerControl();
  auto* player = dynamic_cast<TMoviePlayerControlImp*>(frame.MediaPlayer);
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(frame.isAncestorOf(player->ToolBar));
  frame.resize(320, 247);
  frame.show();
  frame.SetFileName(movie);
  frame.LoadFile();
  if (!WaitForMoviePlayer(player, [&] { return player->IsPlaying() && player->GetPosition() > 0; }))
    GTEST_SKIP() << "Qt Multimedia's GStreamer back end cannot play a Theora movie here ("
                 << player->Player()->errorString().toStdString()
                 << "): install the GStreamer plug-ins of tools/install-deps.sh";
  EXPECT_TRUE(player->PlayAction->isChecked());
  EXPECT_TRUE(WaitForMoviePlayer(player, [&] { return player->GetDuration() > 2500; }));
  // The test picture's frames reach the box at their size.
  EXPECT_TRUE(WaitForMoviePlayer(player, [&] { return player->VideoBox->Picture().size() == QSize(64, 48); }));
  EXPECT_TRUE(player->PositionSlider->isEnabled());

  player->Pause();
  ASSERT_TRUE(WaitForMoviePlayer(player, [&] { return player->Player()->playbackState() == QMediaPlayer::PausedState; }));
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_TRUE(player->PauseAction->isChecked());
  EXPECT_FALSE(player->PlayAction->isChecked());
  player->SetPosition(1500);
  EXPECT_TRUE(WaitForMoviePlayer(player, [&] { return std::abs(player->GetPosition() - 1500) <= 100; }))
      << player->GetPosition();
  EXPECT_EQ(player->PositionSlider->value(), player->GetPosition());
  EXPECT_EQ(player->TimeLabel->text().toStdString(), "0:01 / 0:03");

  // Pause again plays on from there.
  player->Pause();
  EXPECT_TRUE(WaitForMoviePlayer(player, [&] { return player->IsPlaying() && player->GetPosition() > 1500; }));
  player->Stop();
  EXPECT_TRUE(WaitForMoviePlayer(player, [&] { return !player->IsPlaying() && player->GetPosition() == 0; }));
  EXPECT_FALSE(player->PlayAction->isChecked());

  // Loop off: from the last second the movie runs out and stops.
  player->Play();
  player->SetPosition(2200);
  EXPECT_TRUE(WaitForMoviePlayer(
      player, [&] { return player->Player()->mediaStatus() == QMediaPlayer::EndOfMedia && !player->IsPlaying(); }));

  // Loading again starts from the beginning; the frame goes while it plays.
  frame.LoadFile();
  EXPECT_TRUE(WaitForMoviePlayer(player, [&] { return player->IsPlaying(); }));
}

// A file the back end cannot read shows the reason in the control row.
TEST(MoviePlayerControlTest, ShowsWhyAFileDoesNotPlay) {
  SKIP_UNLESS_GSTREAMER_OFF_THE_SOUND_DEVICES();
  TTempFolder folder;
  const std::string broken = folder.Write("broken.avi", std::string(4096, 'x'));
  TMoviePlayerControlImp player;
  player.SetFileName(broken);
  player.SetAutoStart(true);
  player.Open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return player.Player()->error() != QMediaPlayer::NoError; }, 60000));
  EXPECT_TRUE(player.TimeLabel->text().startsWith("Der Film kann nicht abgespielt werden: "))
      << player.TimeLabel->text().toStdString();
  EXPECT_FALSE(player.IsPlaying());
}

#endif
