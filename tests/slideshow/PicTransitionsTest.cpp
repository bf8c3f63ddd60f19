/*
 * Checks the picture transitions by working out expected frames independently of the code under
 * test. Small reference functions derive box grids, start times, blinds and stripes from their
 * definitions and put the resulting rectangles into a TFrameModel, whose Diff against the drawn
 * frame has to be an empty string. The shared helpers drive a transition as the picture object
 * does: after Setup, the rectangles are set and PrepareFrame is called before each Draw. Random
 * choices are checked by seeding the common generator twice with the same value, so Setup and the
 * reference draw the same numbers.
 */
#include "TransitionTestTools.h"

#include "platform/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

using namespace transition_test;

namespace {

constexpr double Pi = std::numbers::pi;

// Hands the new object to an owning holder, so it is freed even when an ASSERT leaves the test
// early.
template <class T>
TOwnedObject<T> Make() {
  return TOwnedObject<T>(NewObject<T>());
}

// --- the box grid and start times, from their definitions ---

struct TGrid {
  std::int32_t Columns = 0;
  std::int32_t Rows = 0;
  std::int32_t BoxWidth = 0;
  std::int32_t BoxHeight = 0;
};

// Divides the longer side by the count. 400 x 300 with 20 gives boxes of 20, 20 columns and 15
// rows. A square takes the second branch, and there alone the box grows when a remainder is left;
// in landscape extra columns appear instead. boxCount has to be at least 1.
TGrid GridOf(std::int32_t w, std::int32_t h, std::int32_t boxCount) {
  TGrid g;
  if (h < w) {
    g.BoxWidth = std::max(1, w / boxCount);
    g.BoxHeight = g.BoxWidth;
  } else {
    g.BoxHeight = std::max(1, h / boxCount);
    if (g.BoxHeight * boxCount < h) ++g.BoxHeight;
    g.BoxWidth = g.BoxHeight;
  }
  // Rounding up adds a last column or row for a remainder, which then reaches past the target and
  // is cut when drawn.
  g.Columns = static_cast<std::int32_t>(std::ceil(double(w) / g.BoxWidth));
  g.Rows = static_cast<std::int32_t>(std::ceil(double(h) / g.BoxHeight));
  return g;
}

using TStartTime = std::function<std::int32_t(std::int32_t i, std::int32_t j, std::int32_t R, std::int32_t C, double L)>;

// Distance in boxes from the centre box. R / 2 is an integer division, so 15 rows have their
// centre at row 7, unlike the radar functions, which halve exactly.
double Dist(std::int32_t i, std::int32_t j, std::int32_t R, std::int32_t C) {
  return std::sqrt(std::pow(i - R / 2, 2) + std::pow(j - C / 2, 2));
}

// Angle of a box clockwise from the top, 0 to 2 Pi. a0 is the angle to the horizontal, and each
// quadrant turns it into its part of the circle: upper right 0 to Pi / 2, lower right up to Pi,
// lower left up to 3 Pi / 2, upper left up to 2 Pi.
double RadarA(std::int32_t i, std::int32_t j, std::int32_t R, std::int32_t C) {
  float r = static_cast<float>(std::sqrt(std::pow(i - R / 2.0, 2) + std::pow(j - C / 2.0, 2)));
  // A box exactly on the centre has radius 0; 1 avoids the division by zero and gives a0 = 0.
  if (r == 0) r = 1;
  // Rounding the radius to float can lift the quotient slightly above 1, for which asin has no
  // result.
  double a0 = std::asin(std::min(1.0, std::abs(R / 2.0 - i) / r));
  if (i <= R / 2 && j <= C / 2) return a0 + 3 * Pi / 2;
  if (i <= R / 2 && j > C / 2) return Pi / 2 - a0;
  if (i > R / 2 && j > C / 2) return a0 + Pi / 2;
  return 3 * Pi / 2 - a0;
}

// Like RadarA, but each quadrant starts again at 0 and ends at Pi / 2, so four hands sweep
// clockwise at the same time.
double QuarterQ(std::int32_t i, std::int32_t j, std::int32_t R, std::int32_t C) {
  float r = static_cast<float>(std::sqrt(std::pow(i - R / 2.0, 2) + std::pow(j - C / 2.0, 2)));
  // Any radius below 1 is raised here, while RadarA replaces just an exact 0. The two therefore
  // differ for the boxes next to the centre.
  r = std::max(r, 1.0f);
  double a0 = std::asin(std::min(1.0, std::abs(R / 2.0 - i) / r));
  if ((j > C / 2 && i <= R / 2) || (i > R / 2 && j <= C / 2)) return Pi / 2 - a0;
  return a0;
}

// Rounded distance from the centre as a share of the centre-to-corner distance. With 15 rows, 20
// columns and L = 1000, box (0, 0) is 12.2 away, rounded to 12, and starts at 12 / 12.2 * 1000 =
// 983. The lower limit of 1 covers a grid of a single box.
double Grow(std::int32_t i, std::int32_t j, std::int32_t R, std::int32_t C, double L) {
  double g = std::sqrt(double(R / 2) * (R / 2) + double(C / 2) * (C / 2));
  double d = RoundHalfEven(Dist(i, j, R, C));
  return RoundHalfEven(std::abs(d / std::max(g, 1.0) * L));
}

// One box class with its reference formula. Create returns a new object that the caller has to
// own.
struct TBoxClassCase {
  const char* Name;
  std::function<TBoxTransitionPlugin*()> Create;
  TStartTime Start;  // nil: drawn from the random generator
};

// The table of box classes with their start times. Tests below pick entries 0 (top left) and 5
// (all simultaneous) by position, so new entries belong at the end.
std::vector<TBoxClassCase> BoxClasses() {
  // The sine formulas go below zero; the absolute value folds them back into a valid time. The
  // lambdas capture this helper by value because they outlive the function.
  auto absRound = [](double v) { return std::abs(RoundHalfEven(v)); };
  return {
      {"top left", [] { return NewObject<TBoxTopLeftToBottomRightTransitionPlugin>(); },
       [](auto i, auto j, auto R, auto C, double L) { return int(std::trunc(double(i + j) / (R + C - 1) * L)); }},
      {"top right", [] { return NewObject<TBoxTopRightToBottomLeftTransitionPlugin>(); },
       [](auto i, auto j, auto R, auto C, double L) { return int(std::trunc(double(C + i - j) / (R + C - 1) * L)); }},
      {"bottom left", [] { return NewObject<TBoxBottomLeftToTopRightTransitionPlugin>(); },
       [](auto i, auto j, auto R, auto C, double L) { return int(std::trunc(double(R + j - i) / (R + C - 1) * L)); }},
      {"bottom right", [] { return NewObject<TBoxBottomRightToTopLeftTransitionPlugin>(); },
       [](auto i, auto j, auto R, auto C, double L) {
         // The first box to start, (R - 1, C - 1), does not get 0: with 15 rows, 20 columns and L
         // = 1000 it starts at 1 / 34 * 1000 = 29, while box (0, 0) waits the full 1000.
         return int(std::trunc(double(R + C - 1 - i - j) / (R + C - 1) * L));
       }},
      {"random", [] { return NewObject<TBoxRandomTransitionPlugin>(); }, nullptr},
      {"all simultaneous", [] { return NewObject<TBoxAllSimultaneousTransitionPlugin>(); },
       [](auto, auto, auto, auto, double) { return 0; }},
      {"circle grow", [] { return NewObject<TBoxCircleGrowTransitionPlugin>(); },
       [](auto i, auto j, auto R, auto C, double L) { return int(Grow(i, j, R, C, L)); }},
      {"circle shrink", [] { return NewObject<TBoxCircleShrinkTransitionPlugin>(); },
       [](auto i, auto j, auto R, auto C, double L) { return int(L - Grow(i, j, R, C, L)); }},
      {"circle rings", [] { return NewObject<TBoxCircleRingTransitionPlugin>(); },
       [=](auto i, auto j, auto R, auto C, double L) { return absRound(std::sin(Dist(i, j, R, C) / 10) * L); }},
      {"small circles", [] { return NewObject<TBoxSmallCirclesTransitionPlugin>(); },
       [=](auto i, auto j, auto, auto, double L) { return absRound((std::sin(i / 5.0) + std::sin(j / 5.0)) / 2 * L); }},
      {"MOD effect", [] { return NewObject<TBoxMODEffectTransitionPlugin>(); },
       [=](auto i, auto j, auto R, auto C, double L) {
         // A ring wave minus a ramp that restarts every C rows. Since k is a fifth of C, the ramp
         // stays below 5 and the divisor is 6, which keeps the result within L.
         double s = std::sin(Dist(i, j, R, C) / 10);
         double k = 0.2 * C;
         return absRound((s - (i % C) / k) / (C / k + 1) * L);
       }},
      {"radar", [] { return NewObject<TBoxRadarTransitionPlugin>(); },
       [](auto i, auto j, auto R, auto C, double L) { return RoundHalfEven(RadarA(i, j, R, C) / (2.5 * Pi) * L); }},
      {"spiral radar", [] { return NewObject<TBoxSpiralRadarTransitionPlugin>(); },
       [=](auto i, auto j, auto R, auto C, double L) {
         // The radar angle scaled by a ring wave. The angle's share is at most 0.8, and so is the
         // result's share of L.
         return absRound(RadarA(i, j, R, C) / (2.5 * Pi) * std::sin(Dist(i, j, R, C) / 5) * L);
       }},
      {"quarter radar", [] { return NewObject<TBoxQuarterRadarTransitionPlugin>(); },
       [](auto i, auto j, auto R, auto C, double L) { return RoundHalfEven(QuarterQ(i, j, R, C) / Pi * L); }},
      {"quarter spiral radar", [] { return NewObject<TBoxQuarterSpiralRadarTransitionPlugin>(); },
       [=](auto i, auto j, auto R, auto C, double L) {
         return absRound(QuarterQ(i, j, R, C) / Pi * std::sin(Dist(i, j, R, C) / 5) * L);
       }},
  };
}

// The start times a box class should give, row by row (the random class
// draws them from the generator seeded with seed), each within 0 .. L.
std::vector<std::int32_t> ExpectedStartTimes(const TBoxClassCase& c, const TBoxTransitionPlugin& settings,
                                             const TGrid& g, std::uint32_t seed) {
  // The time over which starts are spread. The box that starts last, at l, still has its whole
  // BoxDuration before the transition ends.
  double l = settings.Duration - settings.BoxDuration;
  std::vector<std::int32_t> starts;
  // Setup has to have run under the same seed. The random class then gets equal numbers, provided
  // that both sides draw once per box, row by row.
  SetRandSeed(seed);
  for (std::int32_t i = 0; i < g.Rows; ++i)
    for (std::int32_t j = 0; j < g.Columns; ++j)
      starts.push_back(c.Start ? c.Start(i, j, g.Rows, g.Columns, l) : Random(static_cast<std::int32_t>(l)));
  // Mirrors the times before they are clamped, so a value outside the range ends up at the
  // opposite limit.
  if (settings.ReverseOrder)
    for (std::int32_t& s : starts) s = static_cast<std::int32_t>(l) - s;
  // The inner max keeps the upper limit at 0 or more when BoxDuration exceeds Duration; std::clamp
  // requires the limits to be in order.
  for (std::int32_t& s : starts) s = std::clamp(s, 0, std::max(0, static_cast<std::int32_t>(l)));
  return starts;
}

// The frame a box transition should leave at time t: every box, one by one.
void ModelBoxes(TFrameModel& model, const TBoxTransitionPlugin& settings, const TGrid& g,
                const std::vector<std::int32_t>& starts, const TRect& rect, std::int32_t t, const TBitmap32& picture) {
  const std::int32_t w = g.BoxWidth;
  const std::int32_t h = g.BoxHeight;
  for (std::int32_t i = 0; i < g.Rows; ++i)
    for (std::int32_t j = 0; j < g.Columns; ++j) {
      // Time since this box started; the start times are stored row by row. There are three
      // states: finished, growing, and not yet begun, where nothing is drawn.
      const std::int32_t d = t - starts[std::size_t(i) * std::size_t(g.Columns) + std::size_t(j)];
      TRect box{j * w, i * h, j * w + w, i * h + h};
      TRect src = box;
      std::int32_t alpha = settings.Alpha;
      if (d >= settings.BoxDuration) {
      } else if (d > 0) {
        // The division is done in float so that roundings on the edge fall the same way as in the
        // transition.
        const double p = static_cast<float>(d) / static_cast<float>(settings.BoxDuration);
        // Pixels taken from a side of a growing box. At p = 0.5 and w = 10 this is 0.5 * 5 - 0.5 =
        // 2, so a box shrunk from both sides shows 6 of its 10 pixels.
        const std::int32_t n = RoundHalfEven((1 - p) * (w / 2) - 0.5);
        // Style 1 opens from the centre, 2 and 3 open along one axis, and 4 to 7 keep the left,
        // top, right or bottom edge and grow away from it. Other values show the whole box at
        // once.
        switch (settings.BoxStyle) {
          case 1: src = TRect{box.Left + n, box.Top + n, box.Right - n, box.Bottom - n}; break;
          case 2: src.Top += n; src.Bottom -= n; break;
          case 3: src.Left += n; src.Right -= n; break;
          case 4: src.Right = src.Left + RoundHalfEven(p * w); break;
          case 5: src.Bottom = src.Top + RoundHalfEven(p * h); break;
          case 6: src.Left = src.Right - RoundHalfEven(p * w); break;
          case 7: src.Top = src.Bottom - RoundHalfEven(p * h); break;
          default: break;
        }
        // Fades while growing, on top of the object's alpha. At p = 0.5 and Alpha = 200 this is
        // 127 * 200 / 255 = 99. A finished box uses Alpha alone.
        if (settings.BoxFade) alpha = std::min(255, RoundHalfEven(p * 255 - 0.5) * settings.Alpha / 255);
      } else {
        continue;
      }
      // Boxes are computed from the picture's corner; the target is the same rectangle moved by
      // the position of rect, so it is drawn without scaling.
      TRect dst{src.Left + rect.Left, src.Top + rect.Top, src.Right + rect.Left, src.Bottom + rect.Top};
      // Cut at the frame's and at the picture's right and bottom edges.
      std::int32_t cut = std::max({0, dst.Right - model.Width, src.Right - picture.Width()});
      dst.Right -= cut;
      src.Right -= cut;
      cut = std::max({0, dst.Bottom - model.Height, src.Bottom - picture.Height()});
      dst.Bottom -= cut;
      src.Bottom -= cut;
      // A box that lies wholly beyond an edge has no width or height left after the cut and is
      // skipped.
      if (dst.Right > dst.Left && dst.Bottom > dst.Top) model.Put(dst, src, static_cast<std::uint32_t>(alpha), picture);
    }
}

// A fixed scene: a 70 × 45 picture whose grids leave cut boxes at the right
// and bottom edges, placed at (5, 4) in an 80 × 52 frame.
struct TTransitionScene {
  std::unique_ptr<TBitmap32> Picture = MakePicture(70, 45);
  std::unique_ptr<TBitmap32> Frame = MakeFrame(80, 52);
  TRect Target = Rect(5, 4, 75, 49);

  // Clears just the frame. The picture's master alpha and draw mode are left to the caller.
  void Reset() { Frame->Clear(FrameColor); }
};

// Runs a box transition through T = 0, D/2 and D and compares every frame.
void CheckBoxFrames(const TBoxClassCase& c, TBoxTransitionPlugin& transition, TTransitionScene& scene, std::uint32_t seed = 77) {
  TGrid g = GridOf(scene.Target.Width(), scene.Target.Height(), transition.BoxCount);
  // Seeded before Setup, because that is where the random class draws its start times.
  // ExpectedStartTimes seeds again with the same value.
  SetRandSeed(seed);
  ASSERT_TRUE(transition.Setup(scene.Target, scene.Picture.get(), false));
  EXPECT_EQ(transition.Columns, g.Columns);
  EXPECT_EQ(transition.Rows, g.Rows);
  EXPECT_EQ(transition.BoxWidth, g.BoxWidth);
  EXPECT_EQ(transition.BoxHeight, g.BoxHeight);
  std::vector<std::int32_t> starts = ExpectedStartTimes(c, transition, g, seed);
  // An ASSERT, since with differing start times the frame comparisons below would just repeat the
  // same failure.
  ASSERT_EQ(transition.StartTimes, starts);
  for (std::int32_t t : {0, transition.Duration / 2, transition.Duration}) {
    SCOPED_TRACE("T = " + std::to_string(t));
    scene.Reset();
    // Set for each frame as the object does it, so a fade of the previous frame cannot carry over.
    scene.Picture->SetMasterAlpha(255);
    transition.SetRect(scene.Target);
    transition.SetSourceRect(scene.Picture->BoundsRect());
    transition.PrepareFrame(t, scene.Frame.get());
    EXPECT_TRUE(transition.Draw(t, scene.Frame.get()));
    // A fading box may use the master alpha while drawing but has to put it back.
    EXPECT_EQ(scene.Picture->MasterAlpha(), 255u);
    TFrameModel model(scene.Frame->Width(), scene.Frame->Height());
    ModelBoxes(model, transition, g, starts, scene.Target, t, *scene.Picture);
    EXPECT_EQ(model.Diff(*scene.Frame), "");
    // Checks the reference as well: even if model and transition agreed, nothing may be drawn at T
    // = 0.
    if (t == 0) {
      EXPECT_EQ(TFrameModel(scene.Frame->Width(), scene.Frame->Height()).Diff(*scene.Frame), "")
          << "a box was drawn at T = 0";
    }
  }
  // Finish gives up the start times; the next run has to call Setup again.
  transition.Finish();
  EXPECT_TRUE(transition.StartTimes.empty());
}

}  // namespace

using PicTransitionsTest = TransitionRegistryTest;

// --- boxes ---

TEST(PicTransitionsBoxTest, GridOfTheWorkedExample) {
  auto picture = MakePicture(400, 300);
  auto transition = Make<TBoxTopLeftToBottomRightTransitionPlugin>();
  transition->Duration = 2000;
  ASSERT_TRUE(transition->Setup(Rect(0, 0, 400, 300), picture.get(), false));
  EXPECT_EQ(transition->Columns, 20);
  EXPECT_EQ(transition->Rows, 15);
  EXPECT_EQ(transition->BoxWidth, 20);
  // With a box duration of 1000, L is 1000 and the last box starts at (14 + 19) / 34 * 1000 =
  // 970.6, cut to 970. The divisor is 15 + 20 - 1.
  EXPECT_EQ(transition->StartTime(14, 19), 970);
  EXPECT_EQ(transition->StartTime(0, 0), 0);

  // Portrait: the rows take the count, and the box grows by one pixel when
  // a remainder is left.
  transition->Finish();
  transition->Setup(Rect(0, 0, 300, 410), picture.get(), false);
  EXPECT_EQ(transition->Rows, 20);
  // 410 / 20 gives 20, which covers just 400 pixels, so the box becomes 21. Across, 300 / 21 =
  // 14.3 needs 15 columns.
  EXPECT_EQ(transition->BoxHeight, 21);
  EXPECT_EQ(transition->Columns, 15);
}

TEST(PicTransitionsBoxTest, EveryBoxClassDrawsItsBoxesAtTheThreeTimes) {
  for (const TBoxClassCase& c : BoxClasses()) {
    SCOPED_TRACE(c.Name);
    TTransitionScene scene;
    TOwnedObject<TBoxTransitionPlugin> transition(c.Create());
    // Coarse enough for boxes cut at both edges and partial boxes at D/2.
    transition->BoxCount = 9;
    // With a third of the time per box, the starts spread over the other two thirds. At D/2 an
    // order that spreads its boxes then shows finished, growing and waiting ones together.
    transition->BoxDuration = transition->Duration / 3;
    CheckBoxFrames(c, *transition, scene);
  }
}

TEST(PicTransitionsBoxTest, DefaultSettingsOfEveryBoxClass) {
  for (const TBoxClassCase& c : BoxClasses()) {
    SCOPED_TRACE(c.Name);
    TTransitionScene scene;
    TOwnedObject<TBoxTransitionPlugin> transition(c.Create());
    // On this 70 pixel wide target the default count of 20 gives boxes of 3 pixels. A default of
    // 130, as the radar has, gives 70 / 130 = 0, which is raised to 1.
    CheckBoxFrames(c, *transition, scene);
  }
}

TEST(PicTransitionsBoxTest, StylesFadeAlphaAndReverseOrder) {
  const TBoxClassCase c = BoxClasses()[0];
  // Goes one past the last shaped style: 8 has no shape and has to draw the whole box, as 0 does.
  for (std::uint8_t style = 0; style <= 8; ++style)
    for (bool fade : {false, true})
      for (bool reverse : {false, true}) {
        SCOPED_TRACE("style " + std::to_string(style) + (fade ? " fade" : "") + (reverse ? " reverse" : ""));
        TTransitionScene scene;
        auto transition = Make<TBoxTopLeftToBottomRightTransitionPlugin>();
        transition->BoxCount = 7;
        transition->BoxStyle = style;
        transition->BoxFade = fade;
        transition->ReverseOrder = reverse;
        // With a Duration of 2000, starts lie between 0 and 800, so at T = 1000 each box is still
        // growing and its shape is visible.
        transition->BoxDuration = 1200;
        // With fading, a second factor below 255 is set, so that the product of both alphas is
        // tested.
        transition->SetAlpha(fade ? 200 : 255);
        // SetAlpha before Setup is kept: the object sets it on every frame.
        CheckBoxFrames(c, *transition, scene);
      }
}

// A box cut at the frame's edge is cut in its source by the same amount.
TEST(PicTransitionsBoxTest, BoxesAreCutAtTheFrameEdge) {
  const TBoxClassCase c = BoxClasses()[5];
  TTransitionScene scene;
  // The target ends at 75 x 49, 15 pixels beyond this frame to the right and 9 below, so the frame
  // cuts the boxes before the picture does.
  scene.Frame = MakeFrame(60, 40);
  auto transition = Make<TBoxAllSimultaneousTransitionPlugin>();
  transition->BoxCount = 6;
  CheckBoxFrames(c, *transition, scene);
}

TEST(PicTransitionsBoxTest, FullSourceSqueezesTheWholeBoxIntoTheShapedTarget) {
  TTransitionScene scene;
  auto transition = Make<TBoxAllSimultaneousTransitionPlugin>();
  transition->BoxCount = 7;  // boxes of 10 pixels
  transition->BoxStyle = 4;  // left edge kept, growing to the right
  transition->BoxFullSource = true;
  transition->BoxDuration = 1000;
  // All boxes start at 0 in this class, so at 500 of 1000 they are half open together.
  transition->Setup(scene.Target, scene.Picture.get(), false);
  transition->Draw(500, scene.Frame.get());
  // Box (0, 0) is 5 pixels wide at p = 0.5 and shows picture columns 0..9.
  const TColor32 left = scene.Frame->Pixel(5, 4);
  const TColor32 right = scene.Frame->Pixel(9, 4);
  EXPECT_LE(RedComponent(left), 1u);
  // The red component serves as the column number here. A value of 8 or more in the fifth pixel
  // means that all ten columns were squeezed in; a box cut to half would show column 4.
  EXPECT_GE(RedComponent(right), 8u);
  EXPECT_EQ(scene.Frame->Pixel(10, 4), FrameColor);
}

TEST(PicTransitionsBoxTest, AllSimultaneousFadeDrawsTheWholePictureAtTheCommonAlpha) {
  TTransitionScene scene;
  auto transition = Make<TBoxAllSimultaneousTransitionPlugin>();
  transition->BoxStyle = 0;
  transition->BoxFade = true;
  transition->BoxDuration = 1000;
  // Duration equal to BoxDuration leaves no time for staggered starts, which suits a class whose
  // boxes open together.
  transition->Duration = 1000;
  transition->Setup(scene.Target, scene.Picture.get(), false);
  transition->Draw(400, scene.Frame.get());
  TFrameModel model(80, 52);
  // 0.4 * 255 - 0.5 = 101.5 rounds to 102. All boxes share this alpha, so the result equals one
  // drawing of the whole picture.
  model.Put(scene.Target, scene.Picture->BoundsRect(), RoundHalfEven(0.4f * 255.0 - 0.5), *scene.Picture);
  EXPECT_EQ(model.Diff(*scene.Frame), "");
}

TEST(PicTransitionsBoxTest, RadarSweepsClockwiseAndEndsAtFourFifths) {
  auto picture = MakePicture(200, 120);
  // The unary plus turns the lambdas into plain function pointers. Two lambdas have different
  // types and could not stand in one list.
  for (auto* create : {+[]() -> TBoxTransitionPlugin* { return NewObject<TBoxRadarTransitionPlugin>(); },
                       +[]() -> TBoxTransitionPlugin* { return NewObject<TBoxQuarterRadarTransitionPlugin>(); }}) {
    TOwnedObject<TBoxTransitionPlugin> radar(create());
    radar->BoxCount = 41;  // odd counts put box centres on the grid's centre lines
    radar->Setup(Rect(0, 0, 200, 120), picture.get(), false);
    const double l = radar->Duration - radar->BoxDuration;
    for (std::int32_t s : radar->StartTimes) {
      EXPECT_GE(s, 0);
      // A full turn of 2 Pi divided by 2.5 Pi is 0.8, the latest radar start. The quarter radar
      // stays below it with at most Pi / 2 divided by Pi, 0.5.
      EXPECT_LE(s, RoundHalfEven(0.8 * l));
    }
  }
  TOwnedObject<TBoxTransitionPlugin> radar(NewObject<TBoxRadarTransitionPlugin>());
  radar->BoxCount = 40;
  radar->Setup(Rect(0, 0, 200, 120), picture.get(), false);
  const std::int32_t hR = radar->Rows / 2;
  const std::int32_t hC = radar->Columns / 2;
  // From the top clockwise: right of the top, right, bottom, left, then the top left.
  EXPECT_LT(radar->StartTime(0, hC + 1), radar->StartTime(hR + 1, radar->Columns - 1));
  EXPECT_LT(radar->StartTime(hR + 1, radar->Columns - 1), radar->StartTime(radar->Rows - 1, hC));
  EXPECT_LT(radar->StartTime(radar->Rows - 1, hC), radar->StartTime(hR, 0));
  // Column hC counts to the left half, so the box straight above the centre comes last, a full
  // turn after its right neighbour.
  EXPECT_LT(radar->StartTime(hR, 0), radar->StartTime(0, hC));
}

// Counts read from a file may be 0 or absurd: the grid stays within its limits.
TEST(PicTransitionsBoxTest, BoxCountIsClampedWhereItIsUsed) {
  auto picture = MakePicture(70, 45);
  struct TCase {
    std::int32_t count;
    // Counts of 0 and below act like 1. 200 and above give 70 / count = 0, raised to boxes of one
    // pixel and so 70 columns.
    std::int32_t columns;
  } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {200, 70}, {100000, 70}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.count);
    auto transition = Make<TBoxTopLeftToBottomRightTransitionPlugin>();
    transition->BoxCount = c.count;
    transition->Setup(Rect(0, 0, 70, 45), picture.get(), false);
    EXPECT_EQ(transition->Columns, c.columns);
    auto frame = MakeFrame(70, 45);
    transition->Draw(transition->Duration, frame.get());
    TFrameModel model(70, 45);
    // Whatever the count was, the last frame has to show the complete picture, with no gap and no
    // box left out.
    model.Put(Rect(0, 0, 70, 45), Rect(0, 0, 70, 45), 255, *picture);
    EXPECT_EQ(model.Diff(*frame), "");
  }
  // The limit belongs to the class and is asked for without an object: 200 for this coarse class,
  // 300 for the fine radar.
  EXPECT_EQ(ClassOf<TBoxTopLeftToBottomRightTransitionPlugin>()->MaxBoxCount(), 200);
  EXPECT_EQ(ClassOf<TBoxRadarTransitionPlugin>()->MaxBoxCount(), 300);
}

TEST(PicTransitionsBoxTest, RandomizeKeepsTheSettingsConsistent) {
  // Randomize draws from the seeded generator, so a failing seed can be repeated.
  for (std::uint32_t seed = 0; seed < 300; ++seed) {
    SetRandSeed(seed);
    auto box = Make<TBoxRandomTransitionPlugin>();
    box->Randomize();
    EXPECT_GE(box->BoxCount, 4);
    EXPECT_LE(box->BoxCount, 13);
    // Style 0 shows the whole box at once. Without a fade it would just pop in, and full source
    // would have nothing to squeeze.
    if (box->BoxStyle == 0) {
      EXPECT_TRUE(box->BoxFade);
      EXPECT_FALSE(box->BoxFullSource);
    }
    if (box->BoxFullSource) {
      EXPECT_LE(box->BoxCount, 8);
    }
    EXPECT_GE(box->BoxDuration, box->Duration / 5);
    // A longer box duration would leave less than no time for the starts.
    EXPECT_LE(box->BoxDuration, box->Duration);

    // The ring class stands for the fine group: many small boxes, no full source, and short box
    // times as soon as a shape is used.
    auto fine = Make<TBoxCircleRingTransitionPlugin>();
    fine->Randomize();
    EXPECT_GE(fine->BoxCount, 60);
    EXPECT_LE(fine->BoxCount, 159);
    if (fine->BoxCount > 130) {
      EXPECT_EQ(fine->BoxStyle, 0);
    }
    EXPECT_FALSE(fine->BoxFullSource);
    if (fine->BoxStyle == 0) {
      EXPECT_TRUE(fine->BoxFade);
    }
    if (fine->BoxStyle != 0) {
      EXPECT_LE(fine->BoxDuration, 300);
    }
    EXPECT_LE(fine->BoxDuration, fine->Duration);
  }
}

TEST(PicTransitionsBoxTest, DefaultsAndStoredForm) {
  auto box = Make<TBoxRandomTransitionPlugin>();
  EXPECT_EQ(box->Duration, 2000);
  EXPECT_EQ(box->BoxDuration, 1000);
  EXPECT_EQ(box->BoxCount, 20);
  EXPECT_EQ(box->BoxStyle, 1);
  EXPECT_FALSE(box->BoxFade);
  auto fine = Make<TBoxRadarTransitionPlugin>();
  EXPECT_EQ(fine->Duration, 3000);
  EXPECT_EQ(fine->BoxDuration, 500);
  EXPECT_EQ(fine->BoxCount, 130);
  EXPECT_EQ(fine->BoxStyle, 0);
  EXPECT_TRUE(fine->BoxFade);

  box->Duration = 1500;
  box->BoxDuration = 600;
  box->BoxCount = 9;
  box->BoxStyle = 6;
  box->BoxFade = true;
  box->BoxFullSource = true;
  box->ReverseOrder = true;
  auto bytes = Written([&](TOrvStream* s) { EXPECT_TRUE(box->WriteData(s)); });
  // After a leading 0 come 1500 (DC 05) and 600 (58 02) with the low byte first, the count 9 in
  // four bytes, the style and one byte for each of the three flags.
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0xDC, 0x05, 0, 0, 0x58, 0x02, 0, 0, 9, 0, 0, 0, 6, 1, 1, 1}));
  auto read = Make<TBoxRandomTransitionPlugin>();
  EXPECT_TRUE(ReadBytes(bytes, 778, [&](TOrvStream* s) { return read->ReadData(s); }));
  // Cloning the object that was read checks reading and copying with one set of expectations.
  auto copy = TOwnedObject<TTransitionPlugin>(read->Clone());
  auto* c = static_cast<TBoxTransitionPlugin*>(copy.get());
  EXPECT_EQ(c->Duration, 1500);
  EXPECT_EQ(c->BoxDuration, 600);
  EXPECT_EQ(c->BoxCount, 9);
  EXPECT_EQ(c->BoxStyle, 6);
  EXPECT_TRUE(c->BoxFade);
  EXPECT_TRUE(c->BoxFullSource);
  EXPECT_TRUE(c->ReverseOrder);
  // Without its last byte the final flag is missing, and the read has to report failure instead of
  // keeping a default.
  bytes.pop_back();
  EXPECT_FALSE(ReadBytes(bytes, 778, [&](TOrvStream* s) { return read->ReadData(s); }));
}

// --- alpha blend ---

TEST(PicTransitionsAlphaTest, FadesInAndStopsShortOfOpaque) {
  struct TCase {
    std::int32_t t;
    std::uint32_t alpha;
  } cases[] = {{0, 0}, {1000, 127}, {2000, 254}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.t);
    TTransitionScene scene;
    auto transition = Make<TAlphablendingTransitionPlugin>();
    transition->Setup(scene.Target, scene.Picture.get(), false);
    // PrepareFrame sets master alpha and draw mode on the picture, before anything is drawn; Draw
    // then uses them. At half the time the alpha is 254 / 2 = 127.
    transition->PrepareFrame(c.t, scene.Frame.get());
    EXPECT_EQ(scene.Picture->MasterAlpha(), c.alpha);
    EXPECT_EQ(scene.Picture->DrawMode(), dmBlend);
    transition->Draw(c.t, scene.Frame.get());
    TFrameModel model(80, 52);
    model.Put(scene.Target, scene.Picture->BoundsRect(), c.alpha, *scene.Picture);
    EXPECT_EQ(model.Diff(*scene.Frame), "");
  }
}

TEST(PicTransitionsAlphaTest, DrawsTheSourcePartWithTheObjectsAlpha) {
  TTransitionScene scene;
  auto transition = Make<TAlphablendingTransitionPlugin>();
  transition->Duration = 0;  // over at once: progress 1, no division
  transition->Setup(Rect(10, 10, 40, 30), scene.Picture.get(), false);
  // Source and target are both 30 x 20, so the part is copied without scaling and can be compared
  // pixel by pixel.
  transition->SetSourceRect(Rect(20, 5, 50, 25));
  transition->SetAlpha(128);
  transition->PrepareFrame(0, scene.Frame.get());
  transition->Draw(0, scene.Frame.get());
  TFrameModel model(80, 52);
  // The object's alpha and the final 254 are multiplied: 128 * 254 / 255 = 127 in integers.
  model.Put(Rect(10, 10, 40, 30), Rect(20, 5, 50, 25), 128u * 254u / 255u, *scene.Picture);
  EXPECT_EQ(model.Diff(*scene.Frame), "");
}

// --- push ---

namespace {

// The picture slides in from the left, top, right or bottom for directions 0 to 3. For direction 0
// at p = 0.5 and a width of 70, the left 35 pixels of the target show the right 35 columns of the
// picture. Both sides use the target's size, so the picture has to be as large.
void ModelPush(TFrameModel& model, std::uint8_t direction, const TRect& rect, double p, std::uint32_t alpha,
               const TBitmap32& picture) {
  TRect dst = rect;
  TRect src = picture.BoundsRect();
  const std::int32_t w = rect.Width();
  const std::int32_t h = rect.Height();
  switch (direction) {
    case 0: dst.Right = dst.Left + RoundHalfEven(p * w); src.Left = src.Right - RoundHalfEven(p * w); break;
    case 1: dst.Bottom = dst.Top + RoundHalfEven(p * h); src.Top = src.Bottom - RoundHalfEven(p * h); break;
    case 2: dst.Left = dst.Right - RoundHalfEven(p * w); src.Right = src.Left + RoundHalfEven(p * w); break;
    case 3: dst.Top = dst.Bottom - RoundHalfEven(p * h); src.Bottom = src.Top + RoundHalfEven(p * h); break;
  }
  model.Put(dst, src, alpha, picture);
}

}  // namespace

TEST(PicTransitionsPushTest, PushesFromEachEdge) {
  for (std::uint8_t direction = 0; direction < 4; ++direction)
    for (bool fade : {false, true})
      for (std::int32_t t : {0, 375, 750}) {
        SCOPED_TRACE("direction " + std::to_string(direction) + (fade ? " fade" : "") + " T " + std::to_string(t));
        TTransitionScene scene;
        auto push = Make<TMovePictureTransitionPlugin>();
        push->Direction = direction;
        push->Fade = fade;
        push->Setup(scene.Target, scene.Picture.get(), false);
        EXPECT_EQ(push->CurrentDirection, direction);
        push->SetSourceRect(scene.Picture->BoundsRect());
        scene.Picture->SetMasterAlpha(255);
        push->PrepareFrame(t, scene.Frame.get());
        // Source and target have the same width here, so the push must not scale.
        EXPECT_FLOAT_EQ(push->RectScaleX, 1.0f);
        push->Draw(t, scene.Frame.get());
        EXPECT_EQ(scene.Picture->MasterAlpha(), 255u);
        const double p = static_cast<float>(t) / 750.0f;
        TFrameModel model(80, 52);
        // The fade cuts off the fraction, int(0.5 * 255) = 127, where the boxes round.
        ModelPush(model, direction, scene.Target, p, fade ? std::min(255, int(p * 255)) : 255, *scene.Picture);
        EXPECT_EQ(model.Diff(*scene.Frame), "");
      }
}

TEST(PicTransitionsPushTest, DirectionFourChoosesAtEverySetupAndStaysStored) {
  auto picture = MakePicture(10, 10);
  auto push = Make<TMovePictureTransitionPlugin>();
  EXPECT_EQ(push->Duration, 750);
  EXPECT_EQ(push->Direction, 4);
  std::set<int> seen;
  for (std::uint32_t seed = 0; seed < 40; ++seed) {
    // Seeded twice with the same value: Setup has to take its direction from one Random(4), which
    // the second draw repeats.
    SetRandSeed(seed);
    push->Setup(Rect(0, 0, 10, 10), picture.get(), false);
    SetRandSeed(seed);
    EXPECT_EQ(push->CurrentDirection, Random(4));
    seen.insert(push->CurrentDirection);
  }
  // All four directions have to occur within the 40 seeds, which shows that the choice is made
  // again at each Setup.
  EXPECT_EQ(seen.size(), 4u);
  push->Fade = true;
  auto bytes = Written([&](TOrvStream* s) { EXPECT_TRUE(push->WriteData(s)); });
  // The duration 750 is EE 02. The direction is stored as 4, not as the one last chosen, so a
  // document read again keeps choosing at random. Fade and squeeze follow.
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0xEE, 0x02, 0, 0, 4, 1, 0}));
  auto read = Make<TMovePictureTransitionPlugin>();
  // A new object already has direction 4, so another value is set first to prove that it is really
  // read.
  read->Direction = 1;
  EXPECT_TRUE(ReadBytes(bytes, 778, [&](TOrvStream* s) { return read->ReadData(s); }));
  EXPECT_EQ(read->Direction, 4);
  EXPECT_TRUE(read->Fade);
  EXPECT_FALSE(read->Squeeze);
}

TEST(PicTransitionsPushTest, SqueezeShowsTheWholeSource) {
  TTransitionScene scene;
  auto push = Make<TMovePictureTransitionPlugin>();
  push->Direction = 0;
  push->Squeeze = true;
  push->Setup(Rect(0, 0, 70, 45), scene.Picture.get(), false);
  push->SetSourceRect(scene.Picture->BoundsRect());
  push->Draw(375, scene.Frame.get());
  // Half the width shows the whole picture: its left column at the left edge.
  EXPECT_LE(RedComponent(scene.Frame->Pixel(0, 0)), 1u);
  // At half time 35 pixels hold all 70 columns, so the last of them shows a column of 60 or more.
  // Without squeezing, the left edge would show column 35 instead of 0.
  EXPECT_GE(RedComponent(scene.Frame->Pixel(34, 0)), 60u);
  EXPECT_EQ(scene.Frame->Pixel(35, 0), FrameColor);
}

// --- blinds ---

namespace {

// Puts the blinds one by one. Directions 0 and 1 open each blind from its left or top edge, 2 and
// 3 from its right or bottom edge. Squeezing shows the blind's whole source strip in the open
// part; otherwise just as much source as is open.
void ModelBlinds(TFrameModel& model, const TBlindTransitionPlugin& blind, const TRect& rect, double p,
                 std::uint32_t alpha, const TBitmap32& picture) {
  const std::int32_t n = blind.BlindCount;
  const std::uint8_t dir = blind.CurrentDirection;
  const bool horizontal = dir == 0 || dir == 2;
  const double e = horizontal ? rect.Width() : rect.Height();
  const double be = horizontal ? picture.Width() : picture.Height();
  // Steps and openings are rounded up, so that no gap stays between blinds at the end. For 70
  // pixels and 5 blinds the step is 14, and at p = 0.3 the opening is 4.2, rounded to 5.
  const std::int32_t g = std::ceil(e / n);
  const std::int32_t s = std::ceil(be / n);
  const std::int32_t v = std::ceil(p * e / n);
  const std::int32_t m = std::ceil(p * be / n);
  for (std::int32_t k = 0; k < n; ++k) {
    std::int32_t d0, d1, s0, s1;
    if (dir == 0 || dir == 1) {
      d0 = (horizontal ? rect.Left : rect.Top) + g * k;
      d1 = d0 + v;
      s0 = s * k;
      s1 = s0 + (blind.Squeeze ? s : m);
    } else {
      d1 = (horizontal ? rect.Left : rect.Top) + g * (k + 1);
      d0 = d1 - v;
      s1 = s * (k + 1);
      s0 = blind.Squeeze ? s * k : s1 - m;
    }
    // Rounding up lets the last blind pass the picture's end. With 4 blinds on 70 pixels the step
    // is 18 and the last one covers 54 to 72, so 2 pixels are cut from source and target alike.
    const std::int32_t cut = std::max(0, s1 - std::int32_t(be));
    s1 -= cut;
    d1 -= cut;
    // Covers closed blinds at p = 0 and blinds that start beyond the picture, as with 45 blinds of
    // 2 pixels on a width of 70.
    if (s1 <= s0 || d1 <= d0) continue;
    TRect dst = rect;
    TRect src = picture.BoundsRect();
    if (horizontal) {
      dst.Left = d0, dst.Right = d1, src.Left = s0, src.Right = s1;
    } else {
      dst.Top = d0, dst.Bottom = d1, src.Top = s0, src.Bottom = s1;
    }
    model.Put(dst, src, alpha, picture);
  }
}

}  // namespace

TEST(PicTransitionsBlindTest, BlindsOpenInEachDirection) {
  for (std::uint8_t direction = 0; direction < 4; ++direction)
    for (std::int32_t count : {5, 4, 45})
      for (std::int32_t t : {0, 300, 500, 1000}) {
        SCOPED_TRACE("direction " + std::to_string(direction) + " count " + std::to_string(count) + " T " +
                     std::to_string(t));
        TTransitionScene scene;
        auto blind = Make<TBlindTransitionPlugin>();
        blind->Direction = direction;
        blind->BlindCount = count;
        // Fades at one of the four times only, so the others compare at full alpha and the last
        // frame can be held against the plain picture.
        blind->Fade = t == 500;
        blind->Setup(scene.Target, scene.Picture.get(), false);
        blind->Draw(t, scene.Frame.get());
        EXPECT_EQ(scene.Picture->MasterAlpha(), 255u);
        const double p = static_cast<float>(t) / 1000.0f;
        TFrameModel model(80, 52);
        ModelBlinds(model, *blind, scene.Target, p, blind->Fade ? std::min(255, int(p * 255)) : 255, *scene.Picture);
        EXPECT_EQ(model.Diff(*scene.Frame), "");
        if (t == 1000) {
          TFrameModel full(80, 52);
          full.Put(scene.Target, scene.Picture->BoundsRect(), 255, *scene.Picture);
          EXPECT_EQ(full.Diff(*scene.Frame), "");
        }
      }
}

TEST(PicTransitionsBlindTest, RandomizeSqueezesFewBlindsAndZeroCountsDraw) {
  for (std::uint32_t seed = 0; seed < 300; ++seed) {
    SetRandSeed(seed);
    auto blind = Make<TBlindTransitionPlugin>();
    blind->Randomize();
    EXPECT_GE(blind->BlindCount, 5);
    EXPECT_LE(blind->BlindCount, 32);
    // Few blinds are wide, and for these Randomize has to choose squeezing.
    if (blind->BlindCount < 8) {
      EXPECT_TRUE(blind->Squeeze);
    }
  }
  TTransitionScene scene;
  auto blind = Make<TBlindTransitionPlugin>();
  blind->Direction = 0;
  // A count of 0 must not divide by zero; at the end the whole picture has to be there.
  blind->BlindCount = 0;
  blind->Setup(scene.Target, scene.Picture.get(), false);
  blind->Draw(1000, scene.Frame.get());
  TFrameModel full(80, 52);
  full.Put(scene.Target, scene.Picture->BoundsRect(), 255, *scene.Picture);
  EXPECT_EQ(full.Diff(*scene.Frame), "");

  // The largest count is drawn without comparing a frame; the call just has to come back.
  blind->BlindCount = 0x7FFFFFFF;
  scene.Reset();
  blind->Draw(1000, scene.Frame.get());
}

TEST(PicTransitionsBlindTest, StoredForm) {
  auto blind = Make<TBlindTransitionPlugin>();
  EXPECT_EQ(blind->Duration, 1000);
  EXPECT_EQ(blind->BlindCount, 10);
  blind->Direction = 2;
  blind->BlindCount = 17;
  blind->Squeeze = true;
  auto bytes = Written([&](TOrvStream* s) { EXPECT_TRUE(blind->WriteData(s)); });
  // 1000 is E8 03, then direction 2, the count 17 in four bytes, fade off and squeeze on.
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0xE8, 0x03, 0, 0, 2, 17, 0, 0, 0, 0, 1}));
  auto read = Make<TBlindTransitionPlugin>();
  EXPECT_TRUE(ReadBytes(bytes, 778, [&](TOrvStream* s) { return read->ReadData(s); }));
  EXPECT_EQ(read->Direction, 2);
  EXPECT_EQ(read->BlindCount, 17);
  EXPECT_TRUE(read->Squeeze);
}

// --- stripes ---

namespace {

// The drawing sequence of n stripes, built as the orders describe it.
std::vector<std::int32_t> StripeSequence(int order, std::int32_t n) {
  // For seven stripes, orders 0 and 1 give 0 2 4 6 5 3 1, orders 2 and 3 give 5 3 1 0 2 4 6, and
  // the alternating orders 4 and 5 give 6 1 4 3 2 5 0.
  std::vector<std::int32_t> evens, oddsDown, seq;
  for (std::int32_t x = 0; x < n; x += 2) evens.push_back(x);
  for (std::int32_t x = n - 1; x >= 1; --x)
    if (x % 2 == 1) oddsDown.push_back(x);
  if (order == 0 || order == 1) {
    seq = evens;
    seq.insert(seq.end(), oddsDown.begin(), oddsDown.end());
  } else if (order == 2 || order == 3) {
    seq = oddsDown;
    seq.insert(seq.end(), evens.begin(), evens.end());
  } else {
    // Odd steps rise and even steps fall from the last even stripe. The term n % 2 finds that
    // stripe: 6 for seven stripes, 4 for six.
    for (std::int32_t s = 0; s < n; ++s) seq.push_back(s % 2 == 1 ? s : n - 2 + n % 2 - s);
  }
  return seq;
}

}  // namespace

TEST(PicTransitionsStripeTest, EverySequenceDrawsEveryStripeOnce) {
  for (int order = 0; order < 6; ++order)
    for (std::int32_t n = 1; n <= 40; ++n) {
      std::vector<std::int32_t> seq = StripeSequence(order, n);
      std::vector<std::int32_t> got;
      for (std::int32_t s = 0; s < n; ++s) got.push_back(TStripeTransitionPlugin::StripeOfStep(std::uint8_t(order), s, n));
      EXPECT_EQ(got, seq) << "order " << order << " n " << n;
      // Sorted, the steps have to be exactly 0 to n - 1. This catches a stripe drawn twice or left
      // out even if both sequences had the same mistake.
      std::sort(got.begin(), got.end());
      for (std::int32_t s = 0; s < n; ++s) ASSERT_EQ(got[std::size_t(s)], s) << "order " << order << " n " << n;
    }
}

TEST(PicTransitionsStripeTest, StripesAppearInTheirOrder) {
  for (std::uint8_t order = 0; order < 6; ++order)
    for (std::int32_t count : {7, 1, 80})
      for (std::int32_t t : {0, 500, 1000}) {
        SCOPED_TRACE("order " + std::to_string(order) + " count " + std::to_string(count) + " T " + std::to_string(t));
        TTransitionScene scene;
        auto stripe = Make<TStripeTransitionPlugin>();
        stripe->StripeOrder = order;
        stripe->StripeCount = count;
        stripe->Setup(scene.Target, scene.Picture.get(), false);
        stripe->Draw(t, scene.Frame.get());
        const double p = static_cast<float>(t) / 1000.0f;
        // Orders 0, 2 and 5 use upright stripes across the width of 70, the others lying stripes
        // across the height of 45.
        const bool vertical = order == 0 || order == 2 || order == 5;
        const std::int32_t e = vertical ? 70 : 45;
        const std::int32_t l = std::int32_t(std::ceil(double(e) / count));
        // The number of stripes follows from the rounded-up size and can be lower than the count:
        // 80 on a width of 70 gives stripes of 1 pixel, hence 70 of them.
        const std::int32_t n = std::int32_t(std::ceil(double(e) / l));
        const std::vector<std::int32_t> seq = StripeSequence(order, n);
        TFrameModel model(80, 52);
        for (std::int32_t s = 0; s < n; ++s) {
          // Orders 2 and 3 run one step behind. With seven stripes at p = 0.5 the limit is 3.5 and
          // four stripes show; for these two it is 2.5 and three show. At p = 0 they show none,
          // the others their first.
          const double limit = (order == 2 || order == 3) ? p * n - 1 : p * n;
          if (s > limit) break;
          const std::int32_t x = seq[std::size_t(s)];
          const std::int32_t end = std::min(l * x + l, e);
          if (end <= l * x) continue;
          if (vertical)
            model.Put(Rect(5 + l * x, 4, 5 + end, 49), Rect(l * x, 0, end, 45), 255, *scene.Picture);
          else
            model.Put(Rect(5, 4 + l * x, 75, 4 + end), Rect(0, l * x, 70, end), 255, *scene.Picture);
        }
        EXPECT_EQ(model.Diff(*scene.Frame), "");
        if (t == 1000) {
          TFrameModel full(80, 52);
          full.Put(scene.Target, scene.Picture->BoundsRect(), 255, *scene.Picture);
          EXPECT_EQ(full.Diff(*scene.Frame), "");
        }
      }
}

TEST(PicTransitionsStripeTest, OneStripeWaitsForTheEndOnlyInTheFarEdgeOrders) {
  for (std::uint8_t order = 0; order < 6; ++order) {
    TTransitionScene scene;
    auto stripe = Make<TStripeTransitionPlugin>();
    stripe->StripeOrder = order;
    stripe->StripeCount = 1;
    stripe->Setup(scene.Target, scene.Picture.get(), false);
    stripe->Draw(999, scene.Frame.get());
    const bool drawn = scene.Frame->Pixel(5, 4) != FrameColor;
    // With a single stripe the limit for orders 2 and 3 is 0.999 - 1, below 0, so nothing shows
    // until p reaches 1. The other orders show it from the start.
    EXPECT_EQ(drawn, !(order == 2 || order == 3)) << "order " << int(order);
    stripe->Draw(1000, scene.Frame.get());
    EXPECT_NE(scene.Frame->Pixel(5, 4), FrameColor) << "order " << int(order);
  }
}

TEST(PicTransitionsStripeTest, RandomOrderAndStoredForm) {
  auto picture = MakePicture(10, 10);
  auto stripe = Make<TStripeTransitionPlugin>();
  EXPECT_EQ(stripe->StripeOrder, 6);
  EXPECT_EQ(stripe->StripeCount, 80);
  SetRandSeed(99);
  stripe->Setup(Rect(0, 0, 10, 10), picture.get(), false);
  SetRandSeed(99);
  // The stored order 6 means a new choice at Setup, repeated here from the same seed. The result
  // is kept in CurrentOrder, apart from StripeOrder.
  EXPECT_EQ(stripe->CurrentOrder, Random(6));

  stripe->StripeCount = 0;  // as a file may hold it
  stripe->Draw(1000, MakeFrame(10, 10).get());

  stripe->StripeOrder = 3;
  stripe->StripeCount = 33;
  stripe->Fade = true;
  auto bytes = Written([&](TOrvStream* s) { EXPECT_TRUE(stripe->WriteData(s)); });
  // 1000 is E8 03, then order 3, the count 33 in four bytes and the fade flag.
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0xE8, 0x03, 0, 0, 3, 33, 0, 0, 0, 1}));
  auto read = Make<TStripeTransitionPlugin>();
  EXPECT_TRUE(ReadBytes(bytes, 778, [&](TOrvStream* s) { return read->ReadData(s); }));
  EXPECT_EQ(read->StripeOrder, 3);
  EXPECT_EQ(read->StripeCount, 33);
  EXPECT_TRUE(read->Fade);
  for (std::uint32_t seed = 0; seed < 100; ++seed) {
    SetRandSeed(seed);
    read->Randomize();
    // Randomize settles on one of the six real orders and does not return the 6 that would choose
    // again.
    EXPECT_LE(read->StripeOrder, 5);
    EXPECT_GE(read->StripeCount, 5);
    EXPECT_LE(read->StripeCount, 100);
  }
}

// --- the first and last frame of every transition ---

namespace {

// What a transition's frame holds at T = 0 (the old picture) or T = Duration
// (the new picture over Rect). Two deliberate exceptions: the alpha blend
// ends at 254 (the object draws itself opaque on the next frame), and the
// stripe orders that start at an edge show their first stripe at T = 0.
TFrameModel EndFrame(TTransitionPlugin& transition, bool atEnd, const TTransitionScene& scene) {
  TFrameModel model(scene.Frame->Width(), scene.Frame->Height());
  const TRect& rect = scene.Target;
  const TBitmap32& picture = *scene.Picture;
  const bool alphaBlend = transition.InheritsFrom(ClassOf<TAlphablendingTransitionPlugin>());
  if (atEnd) {
    model.Put(rect, picture.BoundsRect(), alphaBlend ? 254 : 255, picture);
    return model;
  }
  if (auto* stripe = dynamic_cast<TStripeTransitionPlugin*>(&transition)) {
    const std::uint8_t order = stripe->CurrentOrder;
    if (order == 2 || order == 3) return model;
    // Order 2 is upright too but has already returned above, so 0 and 5 are enough here.
    const bool vertical = order == 0 || order == 5;
    const std::int32_t e = vertical ? rect.Width() : rect.Height();
    const std::int32_t l = std::int32_t(std::ceil(double(e) / std::max(stripe->StripeCount, 1)));
    const std::int32_t n = std::int32_t(std::ceil(double(e) / l));
    // From the start edge the first stripe; alternating, the last even one.
    const std::int32_t x = order <= 1 ? 0 : (n - 1) / 2 * 2;
    const std::int32_t end = std::min(l * x + l, e);
    // At T = 0 a fading stripe has alpha 0 and changes nothing.
    const std::uint32_t alpha = stripe->Fade ? 0 : 255;
    if (vertical)
      model.Put(Rect(rect.Left + l * x, rect.Top, rect.Left + end, rect.Bottom), Rect(l * x, 0, end, picture.Height()),
                alpha, picture);
    else
      model.Put(Rect(rect.Left, rect.Top + l * x, rect.Right, rect.Top + end), Rect(0, l * x, picture.Width(), end),
                alpha, picture);
  }
  return model;
}

// One frame at t, drawn as the picture object does, over a fresh frame.
void DrawFrame(TTransitionPlugin& transition, TTransitionScene& scene, std::int32_t t) {
  scene.Reset();
  // The alpha blend leaves its own master alpha and blending on the picture, so both are set back
  // before each frame.
  scene.Picture->SetMasterAlpha(255);
  scene.Picture->SetDrawMode(dmOpaque);
  transition.SetRect(scene.Target);
  transition.SetSourceRect(scene.Picture->BoundsRect());
  transition.SetAlpha(255);
  transition.PrepareFrame(t, scene.Frame.get());
  transition.Draw(t, scene.Frame.get());
}

// Compares the frames at 0 and at Duration with EndFrame. Setup must have been called, since the
// stripes' CurrentOrder is chosen there.
void CheckBothEnds(TTransitionPlugin& transition, TTransitionScene& scene) {
  for (bool atEnd : {false, true}) {
    const std::int32_t t = atEnd ? transition.Duration : 0;
    SCOPED_TRACE("T = " + std::to_string(t));
    DrawFrame(transition, scene, t);
    EXPECT_EQ(EndFrame(transition, atEnd, scene).Diff(*scene.Frame), "");
  }
}

struct TSettingCase {
  std::string Name;
  std::function<TTransitionPlugin*()> Create;
};

// Every picture transition in each of its directions and orders; boxes
// coarse enough for cut boxes at the edges, forwards and reversed, and
// fading so that a box still growing at the end shows.
std::vector<TSettingCase> EverySetting() {
  std::vector<TSettingCase> cases;
  cases.push_back({"alpha blend", [] { return NewObject<TAlphablendingTransitionPlugin>(); }});
  for (const TBoxClassCase& c : BoxClasses())
    for (std::int32_t count : {9, 20})
      for (bool reverse : {false, true})
        cases.push_back({std::string(c.Name) + " count " + std::to_string(count) + (reverse ? " reversed" : ""),
                         [create = c.Create, count, reverse] {
                           // The factory is copied into the lambda because the table returned by
                           // BoxClasses() is gone once the loop ends.
                           TBoxTransitionPlugin* box = create();
                           box->BoxCount = count;
                           box->ReverseOrder = reverse;
                           if (count == 20) box->BoxFade = true;
                           return box;
                         }});
  for (std::uint8_t direction = 0; direction < 4; ++direction)
    for (bool extras : {false, true}) {
      const std::string suffix = " " + std::to_string(direction) + (extras ? " fade squeeze" : "");
      cases.push_back({"push" + suffix, [=] {
                         auto* push = NewObject<TMovePictureTransitionPlugin>();
                         push->Direction = direction;
                         // Fade and squeeze are switched on together: neither may show in the
                         // first or the last frame.
                         push->Fade = push->Squeeze = extras;
                         return push;
                       }});
      cases.push_back({"blinds" + suffix, [=] {
                         auto* blind = NewObject<TBlindTransitionPlugin>();
                         blind->Direction = direction;
                         blind->Fade = blind->Squeeze = extras;
                         return blind;
                       }});
    }
  for (std::uint8_t order = 0; order < 6; ++order)
    for (std::int32_t count : {80, 7})
      cases.push_back({"stripes " + std::to_string(order) + " count " + std::to_string(count), [=] {
                         auto* stripe = NewObject<TStripeTransitionPlugin>();
                         stripe->StripeOrder = order;
                         stripe->StripeCount = count;
                         stripe->Fade = count == 7;
                         return stripe;
                       }});
  return cases;
}

}  // namespace

TEST_F(PicTransitionsTest, EveryTransitionStartsWithTheOldPictureAndEndsWithTheNew) {
  std::set<const TClass*> covered;
  for (const TSettingCase& c : EverySetting()) {
    SCOPED_TRACE(c.Name);
    TOwnedObject<TTransitionPlugin> transition(c.Create());
    covered.insert(transition->ClassType());
    TTransitionScene scene;
    // The random box class draws in Setup; a fixed seed makes a failure repeatable.
    SetRandSeed(31);
    ASSERT_TRUE(transition->Setup(scene.Target, scene.Picture.get(), false));
    CheckBothEnds(*transition, scene);
    transition->Finish();
  }
  TTransitionPluginList registered(PluginRegistry);
  for (int i = 0; i < registered.Count(); ++i) {
    const TClass* cls = registered.Item(i)->ClassType();
    if (cls != ClassOf<TRandomTransitionPlugin>()) {
      // A transition that is registered but absent from EverySetting fails here, so the table has
      // to grow with the registry. The random transition is left out because it plays one of the
      // others.
      EXPECT_TRUE(covered.count(cls)) << cls->ClassName();
    }
  }
  // The plugins created for the list are released by hand; null means that none is kept.
  registered.FreeAllExcept(nullptr);
}

// Randomize picks 5 to 32 blinds; each count closes at full-HD extents in
// every direction (a strip of each: only the extent along the blinds counts).
TEST(PicTransitionsBlindTest, EveryRandomCountClosesAtFullHD) {
  for (TRect target : {Rect(0, 0, 1920, 2), Rect(0, 0, 2, 1080)})
    for (std::uint8_t direction = 0; direction < 4; ++direction)
      for (std::int32_t count = 5; count <= 32; ++count)
        for (bool squeeze : {false, true}) {
          // A count that does not divide the extent is the interesting case: 1920 / 7 rounds up to
          // 275, seven blinds reach 1925, and the last one has to be cut by 5.
          SCOPED_TRACE(std::to_string(target.Width()) + " x " + std::to_string(target.Height()) + " direction " +
                       std::to_string(direction) + " count " + std::to_string(count) + (squeeze ? " squeeze" : ""));
          TTransitionScene scene;
          // The picture is as large as the target, so source and target steps are equal and the
          // last frame can be compared without scaling.
          scene.Picture = MakePicture(target.Width(), target.Height());
          scene.Frame = MakeFrame(target.Width(), target.Height());
          scene.Target = target;
          auto blind = Make<TBlindTransitionPlugin>();
          blind->Direction = direction;
          blind->BlindCount = count;
          blind->Squeeze = squeeze;
          blind->Setup(target, scene.Picture.get(), false);
          CheckBothEnds(*blind, scene);
        }
}

// Every registered transition, taken through a whole run by the random
// transition with the settings its Randomize picks, starts with the old
// picture, ends with the new one, and leaves the picture's master alpha as
// the object set it on every frame (the alpha blend excepted, which sets it
// itself).
TEST_F(PicTransitionsTest, EveryTransitionRunsThroughTheRandomTransition) {
  std::set<const TClass*> chosen;
  for (std::uint32_t seed = 0; seed < 160; ++seed) {
    SetRandSeed(seed);
    TTransitionScene scene;
    auto random = Make<TRandomTransitionPlugin>();
    // Even and odd seeds run with both values of the last argument.
    random->Setup(scene.Target, scene.Picture.get(), seed % 2 == 0);
    ASSERT_NE(random->Chosen(), nullptr);
    // Belongs to the random transition and is used up to its Finish, not after.
    TTransitionPlugin& transition = *random->Chosen();
    chosen.insert(transition.ClassType());
    SCOPED_TRACE("seed " + std::to_string(seed) + " " + transition.ClassType()->ClassName());
    const bool alphaBlend = transition.InheritsFrom(ClassOf<TAlphablendingTransitionPlugin>());
    std::vector<std::int32_t> times;
    for (std::int32_t t = 0; t < random->Duration; t += 197) times.push_back(t);
    // Added separately because steps of 197 rarely hit the duration exactly, and the last frame is
    // the one to compare.
    times.push_back(random->Duration);
    for (std::int32_t t : times) {
      // Duration itself still belongs to the run: IsDone is false there and true one millisecond
      // later.
      ASSERT_FALSE(random->IsDone(t));
      DrawFrame(*random, scene, t);
      if (!alphaBlend) {
        EXPECT_EQ(scene.Picture->MasterAlpha(), 255u) << "T = " << t;
      }
      if (t == 0 || t == random->Duration) {
        // The frame is drawn through the random transition but judged by the chosen one, whose
        // order and fade decide what the ends look like.
        EXPECT_EQ(EndFrame(transition, t != 0, scene).Diff(*scene.Frame), "") << "T = " << t;
      }
    }
    EXPECT_TRUE(random->IsDone(random->Duration + 1));
    random->Finish();
  }
  // Fifteen box classes plus alpha blend, push, blinds and stripes. The 160 seeds have to reach
  // all of them, so a newly registered transition changes this number.
  EXPECT_EQ(chosen.size(), 19u);
}
