// The buffered paint box: the dirty rectangle, screen invalidation cut to the
// box, the owner drawing only while dirty, the paint copying only its clip
// rectangle, and the parent's background rendered into the buffer.

#include "pictures/Bitmap32Imp.h"
#include "pictures/ui/WinPntBx32.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Exercises the buffered paint box through two routes: rendering it straight into a QImage, and
// showing it in a window whose pending paints are pushed through at once. A recording subclass
// counts owner draws and collects paint clips, so a test can tell a screen copy from a redraw of
// the buffer. Buffer validity is a state of its own: painting never sets it, so tests call
// ClearDirtyRect before the step they measure. The fixtures do their first show in SetUp. PrintTo
// lets gtest print rectangles as their four edges when a comparison fails.
static void PrintTo(const TRect& r, std::ostream* os) {
  *os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

namespace {

constexpr TColor32 Red32 = Color32(0xFF, 0, 0);
constexpr TColor32 Blue32 = Color32(0, 0, 0xFF);
constexpr TColor32 Green32 = Color32(0, 0x80, 0);
constexpr TColor32 Cyan32 = Color32(0, 0xFF, 0xFF);

// Counts the owner's drawing and notes the clip rectangle of every screen paint.
class TRecordingPaintBox : public TWinPaintBox32 {
public:
  // The handler reads Fill at the moment it draws. A test can therefore change Fill after a paint
  // and tell from the pixels whether the buffer was redrawn or merely copied.
  explicit TRecordingPaintBox(QWidget* owner = nullptr) : TWinPaintBox32(owner) {
    OnPaintBuffer = [this](TObject* sender) {
      EXPECT_EQ(sender, static_cast<TObject*>(this));
      ++DrawCount;
      Buffer()->Clear(Fill);
    };
  }

  TColor32 Fill = Red32;
  int DrawCount = 0;
  std::vector<TRect> PaintClips;

protected:
  // The clip is read while the paint is still running; outside a paint GetPaintClipRect gives the
  // client rectangle instead. One entry is added per paint that reaches the overlay, so an empty
  // list means the box was not painted.
  void DoPaintOverlay(QPainter&) override { PaintClips.push_back(GetPaintClipRect()); }
};

// fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would drop.
QColor ToQColor(TColor32 c) { return QColor::fromRgba(c); }

void SetBackground(QWidget* widget, TColor32 color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, ToQColor(color));
  widget->setPalette(palette);
  // A child widget does not fill its own background unless this is set, so without it the palette
  // colour would not show on the siblings.
  widget->setAutoFillBackground(true);
}

// Paints what the widgets of a shown window have pending, at once: the
// window's update request is what the event loop would deliver later.
void FlushPaints(QWidget& window) {
  // Events already posted by show, resize or update go first. The update request sent afterwards
  // is handled synchronously, so the recorded clips and counts can be checked as soon as this
  // returns.
  QApplication::processEvents();
  QEvent request(QEvent::UpdateRequest);
  QApplication::sendEvent(&window, &request);
}

// QImage::pixel gives an ARGB value, which the tests compare directly with TColor32 constants.
TColor32 PixelOf(const QImage& image, int x, int y) { return image.pixel(x, y); }

// --- the dirty rectangle ---

struct TDirtyCase {
  const char* name;
  std::vector<TRect> added;
  TRect expected;
};

TEST(WinPaintBox32, DirtyRectangleIsTheUnionOfNonEmptyRectangles) {
  // Each edge of the union is the outermost one: (10, 10, 20, 20) with (30, 5, 40, 15) gives left
  // 10, top 5, right 40, bottom 20. In the last case, counting the flat rectangle would have given
  // (0, 5, 50, 20), so an empty rectangle must not serve as the starting value either.
  const TDirtyCase cases[] = {
      {"two apart", {Rect(10, 10, 20, 20), Rect(30, 5, 40, 15)}, Rect(10, 5, 40, 20)},
      {"first taken as it is", {Rect(1, 2, 3, 4)}, Rect(1, 2, 3, 4)},
      {"inside the first", {Rect(0, 0, 50, 50), Rect(10, 10, 20, 20)}, Rect(0, 0, 50, 50)},
      {"no width", {Rect(10, 10, 20, 20), Rect(15, 15, 15, 30)}, Rect(10, 10, 20, 20)},
      {"no height", {Rect(10, 10, 20, 20), Rect(0, 0, 50, 0)}, Rect(10, 10, 20, 20)},
      {"upside down", {Rect(10, 10, 20, 20), Rect(40, 40, 30, 30)}, Rect(10, 10, 20, 20)},
      {"empty on a clean box", {Rect(5, 5, 5, 9)}, Rect(0, 0, 0, 0)},
      {"no height first, then a real one", {Rect(0, 5, 50, 5), Rect(10, 10, 20, 20)}, Rect(10, 10, 20, 20)},
  };
  for (const TDirtyCase& c : cases) {
    SCOPED_TRACE(c.name);
    TWinPaintBox32 box;
    box.resize(100, 100);
    // A new box starts out invalid, so it has to be cleared first, or the invalid state checked at
    // the end would prove nothing.
    box.ClearDirtyRect();
    ASSERT_TRUE(box.BufferValid());
    for (const TRect& r : c.added) box.AddDirtyRect(r);
    EXPECT_EQ(box.GetDirtyRect(), c.expected);
    // This holds for the empty rectangles too: the dirty rectangle can stay (0, 0, 0, 0) while the
    // buffer has become invalid.
    EXPECT_FALSE(box.BufferValid());
  }
}

TEST(WinPaintBox32, ClearDirtyRectAndDirtyAll) {
  QWidget owner;
  auto* box = new TWinPaintBox32(&owner);
  box->setGeometry(0, 0, 80, 60);
  box->setContentsMargins(1, 2, 3, 4);
  EXPECT_FALSE(box->BufferValid()) << "a new buffer holds nothing yet";
  box->AddDirtyRect(Rect(10, 10, 20, 20));
  box->ClearDirtyRect();
  EXPECT_TRUE(box->BufferValid());
  EXPECT_EQ(box->GetDirtyRect(), Rect(0, 0, 0, 0));
  box->DirtyAll();
  EXPECT_FALSE(box->BufferValid());
  // The client rectangle is the size less the margins: right is 80 - 3 = 77 and bottom is 60 - 4 =
  // 56.
  EXPECT_EQ(box->GetDirtyRect(), Rect(1, 2, 77, 56));
}

struct TClientCase {
  const char* name;
  bool withOwner;
  QMargins margins;
  TRect expected;
};

TEST(WinPaintBox32, ClientRectangle) {
  // With margins 2, 3, 4, 5 on a 100 x 60 box, the right edge is 100 - 4 = 96 and the bottom edge
  // 60 - 5 = 55.
  const TClientCase cases[] = {
      {"without owner", false, QMargins(), Rect(0, 0, 100, 60)},
      {"without owner, margins not looked at", false, QMargins(2, 3, 4, 5), Rect(0, 0, 100, 60)},
      {"with owner", true, QMargins(), Rect(0, 0, 100, 60)},
      {"with owner, inside the margins", true, QMargins(2, 3, 4, 5), Rect(2, 3, 96, 55)},
  };
  for (const TClientCase& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget owner;
    TWinPaintBox32* box = c.withOwner ? new TWinPaintBox32(&owner) : new TWinPaintBox32;
    box->setGeometry(0, 0, 100, 60);
    box->setContentsMargins(c.margins);
    EXPECT_EQ(box->GetClientRect(), c.expected);
    EXPECT_EQ(box->GetPaintClipRect(), c.expected) << "outside a paint the clip is the client rectangle";
    // A box with an owner is deleted by that owner at the end of the round; only the ownerless one
    // has to be deleted here.
    if (!c.withOwner) delete box;
  }
}

// --- the screen ---

// A shown window with a 100 x 100 box at its top-left, clean and painted.
class WinPaintBox32Screen : public ::testing::Test {
protected:
  // The first paint must be over before anything is reset, or it would count in the test.
  // ClearDirtyRect is needed as well, since painting leaves the buffer invalid and the next paint
  // would draw again.
  void SetUp() override {
    Window.resize(200, 200);
    Box = new TRecordingPaintBox(&Window);
    Box->setGeometry(0, 0, 100, 100);
    Window.show();
    FlushPaints(Window);
    Box->ClearDirtyRect();
    Box->PaintClips.clear();
    Box->DrawCount = 0;
  }

  QWidget Window;
  // Owned by Window as its child, so it is not deleted here.
  TRecordingPaintBox* Box = nullptr;
};

struct TInvalidateCase {
  const char* name;
  TRect rect;
  std::vector<TRect> painted;
};

TEST_F(WinPaintBox32Screen, InvalidateRectIsCutToTheBox) {
  // Clips are in box coordinates with right and bottom exclusive: (90, 95, 150, 150) is cut to
  // (90, 95, 100, 100). A rectangle with nothing left inside the box must cause no paint at all,
  // not a paint with an empty clip.
  const TInvalidateCase cases[] = {
      {"over the top-left corner", Rect(-5, -5, 10, 10), {Rect(0, 0, 10, 10)}},
      {"right of the box", Rect(120, 0, 130, 10), {}},
      {"over the bottom-right corner", Rect(90, 95, 150, 150), {Rect(90, 95, 100, 100)}},
      {"above and left of the box", Rect(-20, -20, -10, -10), {}},
      {"inside", Rect(20, 30, 40, 50), {Rect(20, 30, 40, 50)}},
      {"empty", Rect(20, 30, 20, 50), {}},
  };
  for (const TInvalidateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Box->PaintClips.clear();
    Box->InvalidateRect(c.rect);
    FlushPaints(Window);
    EXPECT_EQ(Box->PaintClips, c.painted);
    EXPECT_EQ(Box->DrawCount, 0) << "invalidating the screen leaves a clean buffer alone";
    EXPECT_TRUE(Box->BufferValid());
  }
}

TEST_F(WinPaintBox32Screen, RepaintRectDirtiesAndInvalidates) {
  Box->RepaintRect(Rect(-5, 10, 20, 30));
  // The dirty rectangle keeps the -5 it was given; only the screen part is cut to the box, which
  // is why the painted clip starts at 0.
  EXPECT_EQ(Box->GetDirtyRect(), Rect(-5, 10, 20, 30));
  FlushPaints(Window);
  EXPECT_EQ(Box->PaintClips, std::vector<TRect>{Rect(0, 10, 20, 30)});
  EXPECT_EQ(Box->DrawCount, 1);
}

// The first two fields are the arguments of InvalidateParts; the rest is what must be seen after
// the pending paints are flushed.
struct TPartsCase {
  bool screen;
  bool buffer;
  bool validAfter;
  std::vector<TRect> painted;
  int draws;
};

TEST_F(WinPaintBox32Screen, InvalidateParts) {
  // Drawing needs both parts. With the buffer alone, nothing asks for a paint, so the owner is not
  // called yet; with the screen alone, the valid buffer is just copied. In the last case the
  // buffer is still invalid after its draw, because a paint does not validate it.
  const TPartsCase cases[] = {
      {false, false, true, {}, 0},
      {true, false, true, {Rect(0, 0, 100, 100)}, 0},
      {false, true, false, {}, 0},
      {true, true, false, {Rect(0, 0, 100, 100)}, 1},
  };
  for (const TPartsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "screen " << c.screen << ", buffer " << c.buffer);
    // The cases share one box, and those that dirty the buffer leave it invalid for the next
    // round.
    Box->ClearDirtyRect();
    Box->PaintClips.clear();
    Box->DrawCount = 0;
    Box->InvalidateParts(c.screen, c.buffer);
    FlushPaints(Window);
    EXPECT_EQ(Box->BufferValid(), c.validAfter);
    EXPECT_EQ(Box->PaintClips, c.painted);
    EXPECT_EQ(Box->DrawCount, c.draws);
  }
}

TEST(WinPaintBox32, InvalidateRectWithoutOwnerPaintsNothing) {
  TRecordingPaintBox box;
  box.resize(100, 100);
  box.show();
  // Takes the paint caused by show out of the way, so that any clip recorded later could only come
  // from the two invalidating calls.
  FlushPaints(box);
  box.PaintClips.clear();
  box.InvalidateRect(Rect(0, 0, 50, 50));
  box.InvalidateClient();
  FlushPaints(box);
  EXPECT_TRUE(box.PaintClips.empty());
}

// --- painting ---

TEST(WinPaintBox32, PaintCopiesOnlyItsClipRectangle) {
  TRecordingPaintBox box;
  box.resize(100, 100);
  QImage screen(100, 100, QImage::Format_ARGB32);
  screen.fill(Qt::white);
  // The region is given as x, y, width, height, so it reaches to x = 40 and y = 35. render puts
  // the region's top-left corner at the target offset; using (10, 20) for both makes image and box
  // coordinates the same.
  box.render(&screen, QPoint(10, 20), QRegion(10, 20, 30, 15));
  EXPECT_EQ(box.DrawCount, 1);
  EXPECT_EQ(box.PaintClips, std::vector<TRect>{Rect(10, 20, 40, 35)});
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const bool inside = x >= 10 && x < 40 && y >= 20 && y < 35;
      ASSERT_EQ(PixelOf(screen, x, y), inside ? Red32 : clWhite32) << x << ", " << y;
    }
  EXPECT_EQ(box.GetPaintClipRect(), Rect(0, 0, 100, 100)) << "the paint's clip ends with it";
}

TEST(WinPaintBox32, OwnerDrawsOnlyWhileTheBufferIsInvalid) {
  TRecordingPaintBox box;
  box.resize(40, 30);
  QImage screen(40, 30, QImage::Format_ARGB32);
  auto paint = [&] {
    screen.fill(Qt::white);
    box.render(&screen);
  };

  paint();
  EXPECT_EQ(box.DrawCount, 1);
  EXPECT_EQ(box.Buffer()->Width(), 40);
  EXPECT_EQ(box.Buffer()->Height(), 30);
  paint();
  EXPECT_EQ(box.DrawCount, 2) << "painting alone does not make the buffer valid";

  box.ClearDirtyRect();
  // The colour changes without the box being told, so red pixels after the next paint prove that
  // the old buffer was copied.
  box.Fill = Blue32;
  paint();
  EXPECT_EQ(box.DrawCount, 2) << "a clean buffer is copied without the owner";
  EXPECT_EQ(PixelOf(screen, 0, 0), Red32);
  EXPECT_EQ(PixelOf(screen, 39, 29), Red32);

  box.AddDirtyRect(Rect(1, 1, 2, 2));
  paint();
  EXPECT_EQ(box.DrawCount, 3);
  // This pixel lies far outside the dirty rectangle (1, 1, 2, 2), yet it turns blue: the dirty
  // rectangle does not confine the owner's drawing, and the handler clears the whole buffer.
  EXPECT_EQ(PixelOf(screen, 39, 29), Blue32);

  box.ClearDirtyRect();
  box.AddDirtyRect(Rect(3, 3, 3, 3));
  paint();
  EXPECT_EQ(box.DrawCount, 4) << "an empty rectangle still makes the buffer invalid";
}

TEST(WinPaintBox32, ResizingLosesTheBufferSoItBecomesDirty) {
  TRecordingPaintBox box;
  box.resize(40, 30);
  QImage screen(60, 50, QImage::Format_ARGB32);
  box.render(&screen);
  box.ClearDirtyRect();

  // The buffer was just marked valid, so the second draw can only come from the change of size.
  // The pixel checked at (59, 49) lies outside the old 40 x 30 area.
  box.resize(60, 50);
  box.render(&screen);
  EXPECT_EQ(box.DrawCount, 2);
  EXPECT_EQ(box.Buffer()->Width(), 60);
  EXPECT_EQ(box.Buffer()->Height(), 50);
  EXPECT_EQ(PixelOf(screen, 59, 49), Red32);
}

TEST(WinPaintBox32, BufferInterfaceIsTheBuffer) {
  auto* box = new TWinPaintBox32;
  box->resize(20, 10);
  // This reference keeps the bitmap alive once the box has been deleted; the size and the pixel
  // are read again after that.
  IPtr<IBitmap32> held(box->BufferIntf());
  ASSERT_TRUE(held);
  held->Clear(Blue32);
  EXPECT_EQ(box->Buffer()->Pixel(5, 5), Blue32);
  delete box;
  // A holder of the interface outlives the box safely.
  EXPECT_EQ(held->GetWidth(), 20);
  EXPECT_EQ(held->GetPixel(5, 5), Blue32);
}

TEST(WinPaintBox32, BufferCanvasPaintsOnTheBuffer) {
  TWinPaintBox32 box;
  box.resize(20, 10);
  QImage screen(20, 10, QImage::Format_ARGB32);
  box.render(&screen);
  QPainter* first = box.BufferCanvasOf();
  ASSERT_NE(first, nullptr);
  first->fillRect(0, 0, 5, 5, ToQColor(Blue32));
  QPainter* second = box.BufferCanvasOf();
  ASSERT_NE(second, nullptr);
  second->fillRect(15, 5, 5, 5, ToQColor(Red32));
  // Both pixels are read without ending a painter first, so what is drawn on the canvas must
  // already be in the buffer. The first painter is not used again after the second call.
  EXPECT_EQ(box.Buffer()->Pixel(2, 2), Blue32);
  EXPECT_EQ(box.Buffer()->Pixel(17, 7), Red32);

  TWinPaintBox32 none;
  none.resize(0, 0);
  none.render(&screen);
  EXPECT_EQ(none.BufferCanvasOf(), nullptr) << "no area, no canvas";
}

// --- the parent's background ---

// A parent that paints a blue band over the left 60 pixels of its background.
class TBandedParent : public QWidget {
protected:
  // Qt fills the palette background before this runs, so the band lies over it and the rest keeps
  // the background colour.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(0, 0, 60, height(), ToQColor(Blue32));
  }
};

// Parent 200 x 200 (green, blue band below x = 60); siblings below the box:
// red from x = 80 to 100 (takes no focus), cyan from x = 100 to 120 (takes
// the focus), a hidden magenta bar; the box at (40, 40) 100 x 100; a yellow
// sibling above it from x = 130 to 140.
class WinPaintBox32Background : public ::testing::Test {
protected:
  // Creation order is stacking order: a later child lies above an earlier one. The box must
  // therefore be created after the siblings meant to be below it and before the yellow one. The
  // explicit hide keeps the magenta bar hidden when the parent is shown.
  void SetUp() override {
    Parent.resize(200, 200);
    SetBackground(&Parent, Green32);
    auto* red = new QWidget(&Parent);
    red->setGeometry(80, 0, 20, 200);
    SetBackground(red, Red32);
    auto* cyan = new QWidget(&Parent);
    cyan->setGeometry(100, 0, 20, 200);
    cyan->setFocusPolicy(Qt::StrongFocus);
    SetBackground(cyan, Cyan32);
    auto* hidden = new QWidget(&Parent);
    hidden->setGeometry(40, 120, 100, 20);
    SetBackground(hidden, Color32(0xFF, 0, 0xFF));
    hidden->hide();
    Box = new TRecordingPaintBox(&Parent);
    Box->setGeometry(40, 40, 100, 100);
    auto* above = new QWidget(&Parent);
    above->setGeometry(130, 40, 10, 100);
    SetBackground(above, Color32(0xFF, 0xFF, 0));
    Parent.show();
    QApplication::processEvents();
  }

  TBandedParent Parent;
  TRecordingPaintBox* Box = nullptr;
};

struct TBackgroundSample {
  const char* what;
  int x, y;  // in the box
  TColor32 expected;
};

TEST_F(WinPaintBox32Background, ParentAndSiblingsBelowGoIntoTheBuffer) {
  Box->SetParentBackground(true);
  // The owner draws over the background: only its corner mark shows.
  Box->OnPaintBuffer = [this](TObject*) {
    ++Box->DrawCount;
    Box->Buffer()->FillRectS(0, 90, 10, 100, clWhite32);
  };
  Box->DrawCount = 0;
  QImage screen(100, 100, QImage::Format_ARGB32);
  Box->render(&screen);
  ASSERT_EQ(Box->DrawCount, 1);

  // Add 40 to get parent coordinates: x = 50 is 90, inside the red bar (80 to 100), and x = 70 is
  // 110, inside the cyan one. x = 95 is 135, under the yellow bar, but that sibling must stay out
  // of the buffer.
  const TBackgroundSample samples[] = {
      {"parent's band", 5, 5, Blue32},
      {"parent's background", 30, 5, Green32},
      {"sibling below", 50, 5, Red32},
      {"sibling below that takes the focus", 70, 5, Cyan32},
      {"sibling above (Qt paints it over the box)", 95, 5, Green32},
      {"hidden sibling", 30, 85, Green32},
      {"owner's drawing", 5, 95, clWhite32},
  };
  for (const TBackgroundSample& s : samples) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(Box->Buffer()->Pixel(s.x, s.y), s.expected);
    EXPECT_EQ(PixelOf(screen, s.x, s.y), s.expected);
  }
}

TEST_F(WinPaintBox32Background, WithoutParentBackgroundOnlyTheOwnerDraws) {
  QImage screen(100, 100, QImage::Format_ARGB32);
  Box->render(&screen);
  // The parent's band and the cyan sibling would show at these two points if the background were
  // rendered; the owner's fill covers both.
  EXPECT_EQ(Box->Buffer()->Pixel(5, 5), Red32);
  EXPECT_EQ(Box->Buffer()->Pixel(70, 5), Red32);
}

// The colours are those expected where the red and the cyan sibling lie. The red one counts as
// graphic because it takes no focus, the cyan one as windowed because it does.
struct TSiblingKindCase {
  bool graphic;
  bool windowed;
  TColor32 atRed;
  TColor32 atCyan;
};

TEST_F(WinPaintBox32Background, SiblingKindsAndTheEndOfTheWalk) {
  // The red sibling comes first; a kind not wanted ends the walk there.
  const TSiblingKindCase cases[] = {
      {true, true, Red32, Cyan32},
      {true, false, Red32, Green32},
      {false, true, Green32, Green32},
      {false, false, Green32, Green32},
  };
  for (const TSiblingKindCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "graphic " << c.graphic << ", windowed " << c.windowed);
    QImage image(100, 100, QImage::Format_ARGB32);
    // Black is none of the expected colours, so a pixel that was never painted cannot pass.
    image.fill(Qt::black);
    QPainter painter(&image);
    EXPECT_TRUE(PaintParentBackground(Box, &painter, c.graphic, c.windowed));
    painter.end();
    EXPECT_EQ(PixelOf(image, 5, 5), Blue32);
    EXPECT_EQ(PixelOf(image, 50, 5), c.atRed);
    EXPECT_EQ(PixelOf(image, 70, 5), c.atCyan);
    // This is (139, 139) in the parent, where both the hidden magenta bar and the yellow sibling
    // above the box lie. Green shows that neither was painted.
    EXPECT_EQ(PixelOf(image, 99, 99), Green32);
  }
}

TEST_F(WinPaintBox32Background, NothingToPaintWithout) {
  QImage image(10, 10, QImage::Format_ARGB32);
  QPainter painter(&image);
  QWidget orphan;
  EXPECT_FALSE(PaintParentBackground(nullptr, &painter, true, true));
  EXPECT_FALSE(PaintParentBackground(&orphan, &painter, true, true));
  EXPECT_FALSE(PaintParentBackground(Box, nullptr, true, true));
}

// A parent whose own painting shows a picture of its first child, the way a
// mirror or a magnifier would: rendering it renders that child.
class TMirrorParent : public QWidget {
public:
  QWidget* Mirrored = nullptr;
  int Paints = 0;

protected:
  void paintEvent(QPaintEvent*) override {
    ++Paints;
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(Green32));
    // Renders the child from within the parent's own paint, which closes the loop when that child
    // is rendering its parent's background.
    if (Mirrored) Mirrored->render(&painter, QPoint(0, 0));
  }
};

TEST(WinPaintBox32, NeverRendersItselfIntoItsOwnBuffer) {
  TMirrorParent parent;
  parent.resize(100, 100);
  auto* box = new TRecordingPaintBox(&parent);
  box->setGeometry(20, 20, 50, 50);
  box->SetParentBackground(true);
  box->OnPaintBuffer = [box](TObject*) {
    ++box->DrawCount;
    box->Buffer()->FillRectS(40, 40, 50, 50, Cyan32);
  };
  parent.show();
  FlushPaints(parent);
  // Set only after the first paints are done, so the loop first arises in the paint being
  // measured.
  parent.Mirrored = box;
  box->DrawCount = 0;
  parent.Paints = 0;
  box->PaintClips.clear();

  // A screen paint of the box alone: its parent background renders the
  // parent, whose painting renders the box again.
  box->InvalidateParts(true, true);
  FlushPaints(parent);
  EXPECT_EQ(box->DrawCount, 1) << "the copy made inside the parent's painting does not draw again";
  EXPECT_EQ(parent.Paints, 1);
  // The nested rendering must not reach the overlay either: only the outer paint leaves a clip.
  EXPECT_EQ(box->PaintClips.size(), 1u);
  // Cyan is the owner's mark in the corner from 40 to 50, green the parent's fill elsewhere, so
  // the buffer holds both layers in the right order despite the loop.
  EXPECT_EQ(box->Buffer()->Pixel(45, 45), Cyan32);
  EXPECT_EQ(box->Buffer()->Pixel(10, 10), Green32);
}

}  // namespace
