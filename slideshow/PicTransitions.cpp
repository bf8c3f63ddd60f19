/*
 * Draws the ways a picture can come into view over a target bitmap: a plain fade, a grid of boxes,
 * a push, blinds and stripes. Setup fixes what holds for a whole run, such as the box grid with
 * its start times or a direction picked at random, and Draw then works out from the time alone
 * which parts of the picture show. Box classes share one Draw and differ in the start time they
 * give each box; FillStartTimes collects these after the grid is known. Settings go through
 * WriteData and ReadData in matching order, and values out of range are dealt with in Setup and
 * Draw, not on reading.
 */
#include "slideshow/PicTransitions.h"

#include "framework/Localizer.h"
#include "framework/OrvStream.h"
#include "pictures/Bitmap32.h"
#include "platform/Random.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr TResourceString SAlphablending{"PicTransitions.SAlphablending", "Alphablending"};
constexpr TResourceString SBoxTopLeft{"PicTransitions.SBoxTopLeft", "Rechtecke (von links oben)"};
constexpr TResourceString SBoxTopRight{"PicTransitions.SBoxTopRight", "Rechtecke (von rechts oben)"};
constexpr TResourceString SBoxBottomLeft{"PicTransitions.SBoxBottomLeft", "Rechtecke (von links unten)"};
constexpr TResourceString SBoxBottomRight{"PicTransitions.SBoxBottomRight", "Rechtecke (von rechts unten)"};
constexpr TResourceString SBoxRandom{"PicTransitions.SBoxRandom", "Rechtecke (zufällig)"};
constexpr TResourceString SBoxAllSimultaneous{"PicTransitions.SBoxAllSimultaneous", "Rechtecke (gleichzeitig)"};
constexpr TResourceString SCircleGrow{"PicTransitions.SCircleGrow", "Kreis (größer werdend)"};
constexpr TResourceString SCircleShrink{"PicTransitions.SCircleShrink", "Kreis (kleiner werdend)"};
constexpr TResourceString SCircleRing{"PicTransitions.SCircleRing", "Kreisringe"};
constexpr TResourceString SSmallCircles{"PicTransitions.SSmallCircles", "kleine Kreise"};
constexpr TResourceString SMODEffect{"PicTransitions.SMODEffect", "MOD-Effekt"};
constexpr TResourceString SRadar{"PicTransitions.SRadar", "Radar"};
constexpr TResourceString SSpiralRadar{"PicTransitions.SSpiralRadar", "Spiral-Radar"};
constexpr TResourceString SQuarterRadar{"PicTransitions.SQuarterRadar", "Viertel-Radar"};
constexpr TResourceString SQuarterSpiralRadar{"PicTransitions.SQuarterSpiralRadar", "Viertel-Spiral-Radar"};
constexpr TResourceString SSchieben{"PicTransitions.SSchieben", "Schieben"};
constexpr TResourceString SJalousie{"PicTransitions.SJalousie", "Jalousie"};
constexpr TResourceString SStreifen{"PicTransitions.SStreifen", "Streifen"};

constexpr double Pi = std::numbers::pi;

// Settings read from files may hold any number: every conversion to int32
// saturates instead of overflowing.
std::int32_t Saturate(double v) {
  // NaN fails both comparisons below and would reach the cast, whose result is then undefined, so
  // it is sorted out first.
  if (std::isnan(v)) return 0;
  // A double holds both int32 limits exactly, so the comparisons are exact and the cast sees only
  // values that fit. The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
  if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// For sums and products of int32 values worked out in 64 bits: the arithmetic itself cannot
// overflow there, and only the result is limited.
std::int32_t Saturate(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Halves to the even neighbour (the default rounding mode, which nothing here changes).
std::int32_t RoundEven(double v) { return Saturate(std::nearbyint(v)); }
std::int32_t Trunc(double v) { return Saturate(std::trunc(v)); }
std::int32_t Ceil(double v) { return Saturate(std::ceil(v)); }
// Widens before taking the absolute value because the smallest int32 has no positive counterpart;
// it comes out as the largest int32.
std::int32_t AbsRound(double v) { return Saturate(std::abs(static_cast<std::int64_t>(RoundEven(v)))); }

// Turned-over rectangles count as empty too. The edge cuts rely on this, as they can move Right to
// the left of Left.
bool IsEmpty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

// Each edge saturates on its own, so a rectangle pushed against the int32 limits loses size
// instead of wrapping round.
TRect Offset(const TRect& r, std::int32_t dx, std::int32_t dy) {
  return TRect{Saturate(std::int64_t{r.Left} + dx), Saturate(std::int64_t{r.Top} + dy),
               Saturate(std::int64_t{r.Right} + dx), Saturate(std::int64_t{r.Bottom} + dy)};
}

// The master alpha of push, blinds and stripes.
std::uint32_t FadeAlpha(bool fade, float p) {
  // Truncates, so p = 0.5 gives 127 and only p = 1 gives 255. Only the upper end is limited here:
  // p has to be 0 or more, as the result is unsigned.
  return fade ? static_cast<std::uint32_t>(std::min(255, Trunc(static_cast<double>(p) * 255))) : 255u;
}

// Cuts a source reaching past the picture's right (horizontal) or bottom edge,
// and the target by the same amount.
void CutSourceAtPicture(TRect& src, TRect& dst, const TBitmap32* bitmap) {
  // With a picture 100 wide, a source of 90 to 130 is cut by 30 to 90 to 100, and the target's
  // right edge moves in by 30 pixels. A source that starts past the edge, say at 120, ends up with
  // Right below Left, so callers test IsEmpty afterwards.
  if (src.Right > bitmap->Width()) {
    std::int64_t cut = std::int64_t{src.Right} - bitmap->Width();
    src.Right = bitmap->Width();
    dst.Right = Saturate(dst.Right - cut);
  }
  if (src.Bottom > bitmap->Height()) {
    std::int64_t cut = std::int64_t{src.Bottom} - bitmap->Height();
    src.Bottom = bitmap->Height();
    dst.Bottom = Saturate(dst.Bottom - cut);
  }
}

// Distance of box (i, j) from the grid centre (integer halves).
double CentreDistance(std::int32_t i, std::int32_t j, std::int32_t hR, std::int32_t hC) {
  // Callers pass Rows / 2 and Columns / 2 in integer division, so one box is at distance 0: box
  // (4, 5) in a grid of 8 rows and 10 columns.
  double di = i - hR;
  double dj = j - hC;
  return std::sqrt(di * di + dj * dj);
}

// The radar's distance from the true centre, kept in single precision.
float RadarRadius(std::int32_t i, std::int32_t j, std::int32_t rows, std::int32_t columns) {
  // Halves are kept here: 5 rows have their centre at 2.5, between two indices. The distance is
  // therefore 0 only when rows and columns are both even, as for box (2, 3) in a grid of 4 by 6.
  double di = i - rows / 2.0;
  double dj = j - columns / 2.0;
  return static_cast<float>(std::sqrt(di * di + dj * dj));
}

// The angle from the vertical through the centre; the rounding of r to
// single precision can push the quotient past 1, so it is clamped.
double RadarA0(std::int32_t i, std::int32_t rows, float r) {
  // Gives 0 for a box level with the centre and π/2 for one straight above or below it, without
  // telling the sides apart; the callers add the quadrant. r must not be 0, which both callers see
  // to.
  double q = std::abs(rows / 2.0 - i) / static_cast<double>(r);
  return std::asin(std::clamp(q, -1.0, 1.0));
}

// The clockwise sweep angle from the top, 0.5π .. 2.5π.
double RadarAngle(std::int32_t i, std::int32_t j, std::int32_t rows, std::int32_t columns) {
  float r = RadarRadius(i, j, rows, columns);
  // The box right on the centre has no direction. With r = 1 the quotient becomes 0 instead of 0 /
  // 0, and the box falls into the first branch with 3π/2.
  if (r == 0.0f) r = 1.0f;
  double a0 = RadarA0(i, rows, r);
  std::int32_t hR = rows / 2;
  std::int32_t hC = columns / 2;
  // The branches join up clockwise: 0 just right of straight up, π/2 to the right, π straight
  // down, 3π/2 to the left and on to 2π. A box exactly above the centre belongs to this first
  // branch and comes last: box (0, 2) of a 4 by 4 grid has a0 = π/2 and gets 2π.
  if (i <= hR && j <= hC) return a0 + 3 * Pi / 2;
  if (i <= hR) return Pi / 2 - a0;
  if (j > hC) return a0 + Pi / 2;
  return 3 * Pi / 2 - a0;
}

// Gives 0 to π/2 within each quadrant instead of one angle for the full turn, so that four hands
// sweep clockwise at the same time. Holding r at 1 or more keeps the division in RadarA0 defined
// at the centre.
double QuarterRadarAngle(std::int32_t i, std::int32_t j, std::int32_t rows, std::int32_t columns) {
  float r = std::max(RadarRadius(i, j, rows, columns), 1.0f);
  double a0 = RadarA0(i, rows, r);
  std::int32_t hR = rows / 2;
  std::int32_t hC = columns / 2;
  // Top right and bottom left run from the vertical to the horizontal, the other two quadrants
  // from the horizontal to the vertical. Swapping the two results would make the hands turn the
  // other way.
  if ((j > hC && i <= hR) || (i > hR && j <= hC)) return Pi / 2 - a0;
  return a0;
}

// Styles, directions and orders are stored as one byte and are not checked on reading. Numbers
// without a case of their own end in the default branches or range tests of the Draw methods.
std::uint8_t ReadRawByte(TOrvStream* stream) {
  std::uint8_t value = 0;
  stream->ReadBuffer(&value, 1);
  return value;
}

void WriteRawByte(TOrvStream* stream, std::uint8_t value) { stream->WriteBuffer(&value, 1); }

}  // namespace

// --- alpha blend ---

std::string TAlphablendingTransitionPlugin::PluginCaption() { return LoadResString(SAlphablending); }

TRect TAlphablendingTransitionPlugin::PrepareFrame(std::int32_t t, TBitmap32* target) {
  TRect r = Inherited::PrepareFrame(t, target);
  if (Bitmap) {
    // Round(254.5) is 254: the fade never reaches opaque while it runs.
    std::int32_t alpha = std::clamp(RoundEven(static_cast<double>(Progress(t)) * 255 - 0.5), 0, 255);
    // At half the time 127.5 - 0.5 gives an alpha of 127. A partial alpha is paired with dmBlend,
    // as in the box runs.
    Bitmap->SetMasterAlpha(static_cast<std::uint32_t>(alpha));
    if (alpha != 255) Bitmap->SetDrawMode(dmBlend);
  }
  return r;
}

bool TAlphablendingTransitionPlugin::Draw(std::int32_t, TBitmap32* target) {
  if (Bitmap == nullptr || target == nullptr) return true;
  ApplyAlpha();
  // Without a source rectangle the whole bitmap goes to Rect; otherwise just the chosen part does.
  if (IsEmpty(SourceRect))
    Bitmap->DrawTo(target, Rect);
  else
    DrawPart(target, Rect, SourceRect);
  return true;
}

// --- boxes ---

TBoxTransitionPlugin::~TBoxTransitionPlugin() { TBoxTransitionPlugin::Finish(); }

// Copies the settings alone. The grid, the start times and the pending run belong to one run, so
// the copy needs a Setup of its own before it can draw.
void TBoxTransitionPlugin::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TBoxTransitionPlugin*>(source)) {
    BoxDuration = other->BoxDuration;
    BoxCount = other->BoxCount;
    BoxStyle = other->BoxStyle;
    BoxFade = other->BoxFade;
    BoxFullSource = other->BoxFullSource;
    ReverseOrder = other->ReverseOrder;
  }
  Inherited::Assign(source);
}

std::string TBoxTransitionPlugin::GetPropertyFrameClassName() { return "TBoxTransitionPropertyFrame"; }

// The inherited Setup comes first because the grid is worked out from Rect and the saved draw mode
// is read from Bitmap.
bool TBoxTransitionPlugin::Setup(const TRect& r, TBitmap32* bitmap, bool qualityFlag) {
  Inherited::Setup(r, bitmap, qualityFlag);
  // Draw switches the bitmap between blending and this mode, so the mode is noted before the first
  // frame changes it.
  SavedDrawMode = Bitmap ? Bitmap->DrawMode() : dmOpaque;
  PendingValid = false;
  // A count of 0 read from a file would divide by zero; a large one would
  // only make boxes of one pixel.
  std::int32_t count = std::clamp(BoxCount, 1, ClassTypeAs<TBoxTransitionPluginClass>()->MaxBoxCount());
  std::int32_t w = std::max(Rect.Width(), 0);
  std::int32_t h = std::max(Rect.Height(), 0);
  // BoxCount counts along the longer side, and the boxes are square. 800 by 600 with 10 boxes
  // gives boxes of 80 pixels, 10 columns and 8 rows, the last row reaching past the bottom edge.
  // The size is at least 1, which keeps the divisions below defined.
  if (h < w) {
    Columns = count;
    BoxWidth = std::max(1, w / count);
    BoxHeight = BoxWidth;
  } else {
    Rows = count;
    BoxHeight = std::max(1, h / count);
    // Rounds the size up on the tall side: a height of 1005 with 10 boxes gives 101 rather than
    // 100, so 10 rows cover it. The wide side rounds down instead, and 1005 pixels there take 11
    // columns of 100.
    if (std::int64_t{BoxHeight} * count < h) ++BoxHeight;
    BoxWidth = BoxHeight;
  }
  // A remainder adds one more column or row that only partly lies inside Rect; Draw cuts it at the
  // edges.
  Columns = w / BoxWidth + (w % BoxWidth != 0 ? 1 : 0);
  Rows = h / BoxHeight + (h % BoxHeight != 0 ? 1 : 0);
  // One entry for each box, row by row. An empty Rect leaves the list empty, and Draw then returns
  // at once.
  StartTimes.assign(static_cast<std::size_t>(Columns) * static_cast<std::size_t>(Rows), 0);
  return true;
}

// By default a box starts with the run. ReverseOrder turns this 0 into L, the latest start, for
// such a box.
std::int32_t TBoxTransitionPlugin::BoxStartTime(std::int32_t, std::int32_t, double) { return 0; }

void TBoxTransitionPlugin::FillStartTimes() {
  // L is the latest start that still lets a box finish in time: a Duration of 3000 and a
  // BoxDuration of 500 give 2500. It is taken in 64 bits and turns negative when BoxDuration is
  // the longer of the two; all starts then end at 0.
  const std::int64_t l = std::int64_t{Duration} - BoxDuration;
  std::size_t index = 0;
  for (std::int32_t i = 0; i < Rows; ++i)
    for (std::int32_t j = 0; j < Columns; ++j) StartTimes[index++] = BoxStartTime(i, j, static_cast<double>(l));
  // Reversing has to come before the clamp, since L - s can itself leave the range 0 to L.
  if (ReverseOrder) ReverseStartTimes();
  // A box starting before 0 would show at T = 0, one starting after L would
  // still be growing at T = Duration. The circles round their corner
  // distances past the half diagonal, and a file may hold a BoxDuration
  // longer than Duration: keep every start within 0 .. L.
  const std::int32_t latest = Saturate(std::max<std::int64_t>(l, 0));
  for (std::int32_t& s : StartTimes) s = std::clamp(s, 0, latest);
}

void TBoxTransitionPlugin::ReverseStartTimes() {
  std::int64_t l = std::int64_t{Duration} - BoxDuration;
  // Mirrors the order in time: with L = 2500 a box starting at 0 moves to 2500, and one at 2000
  // moves to 500.
  for (std::int32_t& s : StartTimes) s = Saturate(l - s);
}

// Gives the memory of the start times back, and the empty list makes later Draw calls do nothing
// until the next Setup. The destructor calls this again, so it has to bear being run twice.
void TBoxTransitionPlugin::Finish() {
  StartTimes.clear();
  StartTimes.shrink_to_fit();
  PendingValid = false;
  Inherited::Finish();
}

void TBoxTransitionPlugin::DrawPendingRun(TBitmap32* target) {
  if (!PendingValid) return;
  // A fully opaque run is drawn in the mode the bitmap had at Setup; a partial alpha needs
  // blending.
  if (PendingAlpha == 255) {
    Bitmap->SetMasterAlpha(255);
    Bitmap->SetDrawMode(SavedDrawMode);
  } else {
    Bitmap->SetDrawMode(dmBlend);
    Bitmap->SetMasterAlpha(static_cast<std::uint32_t>(PendingAlpha));
  }
  // The run is kept in picture coordinates counted from 0, so it serves as the source as it is and
  // becomes the target by adding the corner of Rect.
  DrawPart(target, Offset(PendingRect, Rect.Left, Rect.Top), PendingRect);
  PendingValid = false;
}

// Goes through the grid row by row and gathers neighbouring whole boxes of equal alpha into one
// run, so that a finished row costs one drawing call instead of one for each box. Growing boxes
// are drawn singly.
bool TBoxTransitionPlugin::Draw(std::int32_t t, TBitmap32* target) {
  if (StartTimes.empty() || Bitmap == nullptr || target == nullptr) return true;
  const std::uint32_t keptAlpha = Bitmap->MasterAlpha();
  const std::int32_t frameW = target->Width();
  const std::int32_t frameH = target->Height();
  const std::int32_t w = BoxWidth;
  const std::int32_t half = w / 2;
  for (std::int32_t row = 0; row < Rows; ++row) {
    PendingValid = false;
    const std::int32_t top = row * BoxHeight;
    for (std::int32_t col = 0; col < Columns; ++col) {
      const std::int32_t left = col * w;
      const TRect box{left, top, left + w, top + BoxHeight};
      // Time since this box started. A BoxDuration of 0 makes the box complete at d = 0, so the
      // division by BoxDuration below is reached only when it is positive.
      const std::int64_t d = std::int64_t{t} - StartTime(row, col);
      TRect src = box;
      std::int32_t alpha = Alpha;
      if (d >= BoxDuration) {
        // complete
      } else if (d > 0) {
        const float p = static_cast<float>(d) / static_cast<float>(BoxDuration);
        const double pd = p;
        // The inset from each side for the styles that open from the middle. For a box of 80 at p
        // = 0.25, 0.75 * 40 - 0.5 is 29.5, which rounds to 30 and leaves 20 pixels; near p = 1 it
        // falls to 0.
        const std::int32_t n = RoundEven((1 - pd) * half - 0.5);
        // Style 1 opens from the centre, 2 and 3 from the middle line up and down or to both
        // sides, and 4 to 7 from the left, top, right and bottom edge. The rest, style 0 included,
        // keep the full box and can change in alpha only.
        switch (BoxStyle) {
          case 1:
            src = TRect{box.Left + n, box.Top + n, box.Right - n, box.Bottom - n};
            break;
          case 2:
            src.Top += n;
            src.Bottom -= n;
            break;
          case 3:
            src.Left += n;
            src.Right -= n;
            break;
          case 4:
            src.Right = src.Left + RoundEven(pd * w);
            break;
          case 5:
            src.Bottom = src.Top + RoundEven(pd * BoxHeight);
            break;
          case 6:
            src.Left = src.Right - RoundEven(pd * w);
            break;
          case 7:
            src.Top = src.Bottom - RoundEven(pd * BoxHeight);
            break;
          default:
            break;
        }
        // The fade is scaled by the transition's own alpha in integers: at p = 0.5 and Alpha 128,
        // 127 * 128 / 255 gives 63.
        if (BoxFade) alpha = std::min(255, RoundEven(pd * 255 - 0.5) * Alpha / 255);
      } else {
        // A box that has not started leaves a gap. The run must end before it, because extending a
        // run only moves its right edge and would cover the gap.
        DrawPendingRun(target);
        continue;
      }
      TRect dst = Offset(src, Rect.Left, Rect.Top);
      // The target is already fixed to the grown part at this point. Taking the whole box as
      // source now makes the picture part scale up with the box instead of being uncovered in
      // place.
      if (BoxFullSource) src = box;
      // Boxes of the last column can reach past the target bitmap. Target and source lose the same
      // number of pixels, so a box drawn one to one keeps its scale.
      if (dst.Right > frameW) {
        std::int64_t cut = std::int64_t{dst.Right} - frameW;
        dst.Right = frameW;
        src.Right = Saturate(src.Right - cut);
      }
      if (dst.Bottom > frameH) {
        std::int64_t cut = std::int64_t{dst.Bottom} - frameH;
        dst.Bottom = frameH;
        src.Bottom = Saturate(src.Bottom - cut);
      }
      // The grid may also reach past the picture: with a width of 805 and boxes of 80, the
      // eleventh box spans 800 to 880 and is cut to 800 to 805.
      CutSourceAtPicture(src, dst, Bitmap);
      // Nothing of it is visible (all boxes further right are cut away too).
      if (IsEmpty(src) || IsEmpty(dst)) continue;
      // Style 0 always fills its box, so a box cut at the right edge may still close a run. Other
      // styles join a run only at full size in source and target; a cut edge box of theirs is
      // drawn singly.
      const bool whole = BoxStyle == 0 || (src.Width() == w && src.Height() == BoxHeight && dst.Width() == w &&
                                           dst.Height() == BoxHeight);
      if (whole) {
        if (PendingValid && PendingAlpha == alpha) {
          // Three complete boxes of 80 become one rectangle from 0 to 240. Top and bottom need no
          // change, as a run stays within one row.
          PendingRect.Right = src.Right;
        } else {
          DrawPendingRun(target);
          PendingRect = src;
          PendingAlpha = alpha;
          PendingValid = true;
        }
      } else {
        // The run goes out first because the next lines change the bitmap's draw mode and alpha,
        // and because this box interrupts it.
        DrawPendingRun(target);
        Bitmap->SetDrawMode(alpha == 255 ? SavedDrawMode : dmBlend);
        Bitmap->SetMasterAlpha(static_cast<std::uint32_t>(alpha));
        Bitmap->DrawTo(target, dst, src);
      }
    }
    // Runs do not carry over into the next row, which resets PendingValid at its start; without
    // this call the end of each row would be lost.
    DrawPendingRun(target);
  }
  // The boxes changed the bitmap's alpha as they went; it gets back the value it had before this
  // frame.
  Bitmap->SetMasterAlpha(keptAlpha);
  return true;
}

void TBoxTransitionPlugin::Randomize() {
  BoxCount = 4 + Random(10);
  BoxStyle = static_cast<std::uint8_t>(Random(8));
  BoxFullSource = Random(2) == 1;
  BoxFade = Random(2) == 1;
  // Style 0 does not change its shape, so without the fade each box would simply pop up. The full
  // source would make no difference to it, as it shows the whole box already.
  if (BoxStyle == 0) {
    BoxFade = true;
    BoxFullSource = false;
  }
  if (BoxFullSource) BoxCount = std::min(BoxCount, 8);
  std::int32_t k = Random(5);
  // The random part covers two fifths of Duration, or four fifths in one case out of five, on top
  // of a fixed fifth. With a Duration of 1000 a box takes 200 to 599, or 200 to 999.
  std::int64_t spread = std::int64_t{Duration} * (k == 1 ? 4 : 2) / 5;
  BoxDuration = Saturate(std::int64_t{Random(Saturate(spread))} + Duration / 5);
  // Keeps L at 0 or above, so that the start times still have a range to spread over.
  BoxDuration = std::min(BoxDuration, Duration);
  ReverseOrder = Random(10) == 1;
}

// The order of the fields is the stored format: ReadData takes them back in exactly this order,
// after the inherited data. An exception becomes False, and what was written before it stays in
// the stream.
bool TBoxTransitionPlugin::WriteData(TOrvStream* stream) {
  if (!Inherited::WriteData(stream)) return false;
  try {
    stream->WriteInteger(BoxDuration);
    stream->WriteInteger(BoxCount);
    WriteRawByte(stream, BoxStyle);
    stream->WriteBoolean(BoxFade);
    stream->WriteBoolean(BoxFullSource);
    stream->WriteBoolean(ReverseOrder);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// Fields are set as they are read, so after a failure those before the fault already hold their
// new values. Setup and FillStartTimes limit the count and the start times later.
bool TBoxTransitionPlugin::ReadData(TOrvStream* stream) {
  if (!Inherited::ReadData(stream)) return false;
  try {
    BoxDuration = stream->GetInteger();
    BoxCount = stream->GetInteger();
    BoxStyle = ReadRawByte(stream);
    BoxFade = stream->GetBoolean();
    BoxFullSource = stream->GetBoolean();
    ReverseOrder = stream->GetBoolean();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// The registered box classes differ only in their start times.
#define BV_BOX_SETUP(Cls)                                                        \
  bool Cls::Setup(const TRect& r, TBitmap32* bitmap, bool qualityFlag) {         \
    bool result = Inherited::Setup(r, bitmap, qualityFlag);                      \
    FillStartTimes();                                                            \
    return result;                                                               \
  }

std::string TBoxTopLeftToBottomRightTransitionPlugin::PluginCaption() { return LoadResString(SBoxTopLeft); }
// The start times are filled after the inherited Setup because they need Rows, Columns and the
// list it has sized.
BV_BOX_SETUP(TBoxTopLeftToBottomRightTransitionPlugin)
std::int32_t TBoxTopLeftToBottomRightTransitionPlugin::BoxStartTime(std::int32_t i, std::int32_t j, double l) {
  // Boxes on one diagonal start together. With 8 rows, 10 columns and L = 2500, the top left box
  // starts at 0 and the bottom right one at 16 / 17 of L, which is 2352.
  return Trunc(static_cast<double>(i + j) / (Rows + Columns - 1) * l);
}

std::string TBoxTopRightToBottomLeftTransitionPlugin::PluginCaption() { return LoadResString(SBoxTopRight); }
BV_BOX_SETUP(TBoxTopRightToBottomLeftTransitionPlugin)
std::int32_t TBoxTopRightToBottomLeftTransitionPlugin::BoxStartTime(std::int32_t i, std::int32_t j, double l) {
  // Counts from the right: in the same grid the top right box gets 10 + 0 - 9 = 1 and starts at
  // 147, while the bottom left one gets 17 of 17 and starts at 2500.
  return Trunc(static_cast<double>(Columns + i - j) / (Rows + Columns - 1) * l);
}

std::string TBoxBottomLeftToTopRightTransitionPlugin::PluginCaption() { return LoadResString(SBoxBottomLeft); }
BV_BOX_SETUP(TBoxBottomLeftToTopRightTransitionPlugin)
std::int32_t TBoxBottomLeftToTopRightTransitionPlugin::BoxStartTime(std::int32_t i, std::int32_t j, double l) {
  // Counts from the bottom: box (7, 0) gets 8 + 0 - 7 = 1 of 17 and comes first, box (0, 9) gets
  // 17 of 17 and comes last.
  return Trunc(static_cast<double>(Rows + j - i) / (Rows + Columns - 1) * l);
}

std::string TBoxBottomRightToTopLeftTransitionPlugin::PluginCaption() { return LoadResString(SBoxBottomRight); }
BV_BOX_SETUP(TBoxBottomRightToTopLeftTransitionPlugin)
std::int32_t TBoxBottomRightToTopLeftTransitionPlugin::BoxStartTime(std::int32_t i, std::int32_t j, double l) {
  // The mirror of its siblings: the first box (bottom right) starts at
  // L / (R + C - 1), the last (top left) at L, so it is complete at T = Duration.
  return Trunc(static_cast<double>(Rows + Columns - 1 - i - j) / (Rows + Columns - 1) * l);
}

std::string TBoxRandomTransitionPlugin::PluginCaption() { return LoadResString(SBoxRandom); }
BV_BOX_SETUP(TBoxRandomTransitionPlugin)
std::int32_t TBoxRandomTransitionPlugin::BoxStartTime(std::int32_t, std::int32_t, double l) {
  // Drawn for each box at Setup and then kept for the run. Drawing it per frame would make boxes
  // come and go.
  return Random(Saturate(l));
}

std::string TBoxAllSimultaneousTransitionPlugin::PluginCaption() { return LoadResString(SBoxAllSimultaneous); }
BV_BOX_SETUP(TBoxAllSimultaneousTransitionPlugin)

// --- fine boxes ---

TFineBoxTransitionPlugin::TFineBoxTransitionPlugin() {
  // Many small boxes: 130 on a width of 1920 gives boxes of 14 pixels in 138 columns. Style 0 with
  // a fade lets whole neighbours share a drawing call when their alpha is equal.
  Duration = 3000;
  BoxDuration = 500;
  BoxCount = 130;
  BoxStyle = 0;
  BoxFade = true;
}

void TFineBoxTransitionPlugin::Randomize() {
  Inherited::Randomize();
  BoxCount = 60 + Random(100);
  // Only the full box and the one growing from its centre are used here, and above 130 boxes only
  // the full one, which can be drawn in runs. The later test turns the fade on for it.
  BoxStyle = Random(2) == 1 ? 0 : 1;
  if (BoxCount > 130) BoxStyle = 0;
  BoxFullSource = false;
  BoxFade = Random(2) == 1;
  if (BoxStyle == 0) BoxFade = true;
  // With a Duration of 3000 a box takes 600 to 1199, or up to 1799 in one case out of five.
  // Growing boxes are then held to 300, which also limits how many of them are drawn singly at a
  // time.
  std::int32_t fifth = Duration / 5;
  if (Random(5) == 1)
    BoxDuration = Saturate(std::int64_t{fifth} + Random(Saturate(std::int64_t{Duration} * 2 / 5)));
  else
    BoxDuration = Saturate(std::int64_t{fifth} + Random(fifth));
  if (BoxStyle != 0) BoxDuration = std::min(BoxDuration, 300);
  BoxDuration = std::min(BoxDuration, Duration);
  ReverseOrder = Random(5) == 1;
}

// Ends with the head of BoxStartTime, so the block written after each use becomes the body of that
// function, with i, j and l as its parameters.
#define BV_FINE_BOX(Cls, Caption)                                             \
  std::string Cls::PluginCaption() { return LoadResString(Caption); }          \
  BV_BOX_SETUP(Cls)                                                            \
  std::int32_t Cls::BoxStartTime(std::int32_t i, std::int32_t j, double l)

BV_FINE_BOX(TBoxCircleGrowTransitionPlugin, SCircleGrow) {
  std::int32_t hR = Rows / 2;
  std::int32_t hC = Columns / 2;
  // The distance from the centre to corner box (0, 0), used to bring distances to about 0 to 1. A
  // grid of one box has g = 0, hence the lower limit of 1 in the division.
  double g = std::sqrt(static_cast<double>(hR) * hR + static_cast<double>(hC) * hC);
  // Rounding to whole boxes gives rings that start together. With 8 rows, 10 columns and L = 2500,
  // corner (0, 0) is 6.4 away, counts as 6 and starts at 2343.
  double d = RoundEven(CentreDistance(i, j, hR, hC));
  return RoundEven(std::abs(d / std::max(g, 1.0) * l));
}

BV_FINE_BOX(TBoxCircleShrinkTransitionPlugin, SCircleShrink) {
  std::int32_t hR = Rows / 2;
  std::int32_t hC = Columns / 2;
  double g = std::sqrt(static_cast<double>(hR) * hR + static_cast<double>(hC) * hC);
  double d = RoundEven(CentreDistance(i, j, hR, hC));
  // The growing circle subtracted from L: the centre box comes last at 2500, and corner (0, 0) of
  // the 8 by 10 grid starts at 157.
  return Saturate(static_cast<std::int64_t>(Trunc(l)) - RoundEven(std::abs(d / std::max(g, 1.0) * l)));
}

BV_FINE_BOX(TBoxCircleRingTransitionPlugin, SCircleRing) {
  // Starts rise from 0 at the centre to L at a distance of about 15.7 boxes and fall to 0 again at
  // about 31.4. The absolute value folds the negative half of the sine, so the rings repeat.
  return AbsRound(std::sin(CentreDistance(i, j, Rows / 2, Columns / 2) / 10) * l);
}

BV_FINE_BOX(TBoxSmallCirclesTransitionPlugin, SSmallCircles) {
  // Two waves, one down the rows and one along the columns, averaged so that the sum stays within
  // L. Each repeats after about 31 boxes, which is what makes several separate spots.
  return AbsRound((std::sin(i / 5.0) + std::sin(j / 5.0)) / 2 * l);
}

BV_FINE_BOX(TBoxMODEffectTransitionPlugin, SMODEffect) {
  double s = std::sin(CentreDistance(i, j, Rows / 2, Columns / 2) / 10);
  double k = 0.2 * Columns;
  // k is a fifth of the columns, so the quotient with the remainder of i runs from 0 to below 5
  // and the divisor is 6. With the sine between -1 and 1 the amount stays within 6 / 6 of L. The
  // remainder makes the pattern start again in grids with more rows than columns.
  return AbsRound((s - (i % Columns) / k) / (Columns / k + 1) * l);
}

BV_FINE_BOX(TBoxRadarTransitionPlugin, SRadar) {
  // The angle reaches at most 2π here, so before any reversal the last box starts at 0.8 of L:
  // 2000 when L is 2500.
  return RoundEven(RadarAngle(i, j, Rows, Columns) / (2.5 * Pi) * l);
}

BV_FINE_BOX(TBoxSpiralRadarTransitionPlugin, SSpiralRadar) {
  // The sine bends the straight radar hand: boxes at the same angle start at different times
  // depending on their distance. It returns to 0 about every 15.7 boxes, and AbsRound folds its
  // negative stretches.
  double ring = std::sin(CentreDistance(i, j, Rows / 2, Columns / 2) / 5);
  return AbsRound(RadarAngle(i, j, Rows, Columns) / (2.5 * Pi) * ring * l);
}

BV_FINE_BOX(TBoxQuarterRadarTransitionPlugin, SQuarterRadar) {
  // Angles end at π/2, so the starts fill the first half of L: up to 1250 when L is 2500.
  return RoundEven(QuarterRadarAngle(i, j, Rows, Columns) / Pi * l);
}

BV_FINE_BOX(TBoxQuarterSpiralRadarTransitionPlugin, SQuarterSpiralRadar) {
  // The ring factor of the spiral radar applied to the four hands; the starts stay within half of
  // L as well.
  double ring = std::sin(CentreDistance(i, j, Rows / 2, Columns / 2) / 5);
  return AbsRound(QuarterRadarAngle(i, j, Rows, Columns) / Pi * ring * l);
}

#undef BV_FINE_BOX
#undef BV_BOX_SETUP

// --- push ---

TMovePictureTransitionPlugin::TMovePictureTransitionPlugin() { Duration = 750; }

void TMovePictureTransitionPlugin::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TMovePictureTransitionPlugin*>(source)) {
    Direction = other->Direction;
    Fade = other->Fade;
    Squeeze = other->Squeeze;
  }
  Inherited::Assign(source);
}

std::string TMovePictureTransitionPlugin::PluginCaption() { return LoadResString(SSchieben); }

std::string TMovePictureTransitionPlugin::GetPropertyFrameClassName() {
  return "TMovePictureTransitionProperyFrame";
}

// Draw works out its target rectangle from Rect itself, so both rectangle scales are set to 1
// after the inherited calculation has run.
void TMovePictureTransitionPlugin::ComputeScale() {
  Inherited::ComputeScale();
  RectScaleX = 1.0f;
  RectScaleY = 1.0f;
}

bool TMovePictureTransitionPlugin::Setup(const TRect& r, TBitmap32* bitmap, bool qualityFlag) {
  // Direction 4 stands for a new pick on each run. The pick goes to CurrentDirection, so the
  // setting remains 4 when it is stored or copied, and it stays the same for all frames of the
  // run.
  CurrentDirection = Direction == 4 ? static_cast<std::uint8_t>(Random(4)) : Direction;
  return Inherited::Setup(r, bitmap, qualityFlag);
}

bool TMovePictureTransitionPlugin::Draw(std::int32_t t, TBitmap32* target) {
  if (Bitmap == nullptr || target == nullptr) return true;
  const double p = Progress(t);
  TRect dst = Rect;
  TRect src = SourceRect;
  const std::int32_t w = Rect.Width();
  const std::int32_t h = Rect.Height();
  const std::int32_t sw = SourceRect.Width();
  const std::int32_t sh = SourceRect.Height();
  switch (CurrentDirection) {
    // The picture slides in from the left: with a width of 800 at p = 0.25 the target is its
    // leftmost 200 pixels and the source the rightmost 200, so the leading edge of the picture
    // travels ahead. Cases 1, 2 and 3 do the same from the top, the right and the bottom.
    case 0:
      dst.Right = Saturate(std::int64_t{dst.Left} + RoundEven(p * w));
      src.Left = Saturate(std::int64_t{src.Right} - RoundEven(p * sw));
      break;
    case 1:
      dst.Bottom = Saturate(std::int64_t{dst.Top} + RoundEven(p * h));
      src.Top = Saturate(std::int64_t{src.Bottom} - RoundEven(p * sh));
      break;
    case 2:
      dst.Left = Saturate(std::int64_t{dst.Right} - RoundEven(p * w));
      src.Right = Saturate(std::int64_t{src.Left} + RoundEven(p * sw));
      break;
    case 3:
      dst.Top = Saturate(std::int64_t{dst.Bottom} - RoundEven(p * h));
      src.Bottom = Saturate(std::int64_t{src.Top} + RoundEven(p * sh));
      break;
    default:
      break;
  }
  // With the whole picture as source, the growing target strip shows it compressed and widening
  // instead of sliding.
  if (Squeeze) src = SourceRect;
  const std::uint32_t kept = Bitmap->MasterAlpha();
  Bitmap->SetMasterAlpha(FadeAlpha(Fade, static_cast<float>(p)));
  ApplyAlpha();
  DrawPart(target, dst, src);
  // The fade is set on the shared bitmap; restoring it lets the next frame start from the same
  // alpha.
  Bitmap->SetMasterAlpha(kept);
  return true;
}

void TMovePictureTransitionPlugin::Randomize() {
  // Picks one of the four fixed directions, so a randomized transition keeps its direction over
  // repeated runs.
  Direction = static_cast<std::uint8_t>(Random(4));
  Fade = Random(5) == 1;
  Squeeze = Random(5) == 1;
}

bool TMovePictureTransitionPlugin::WriteData(TOrvStream* stream) {
  if (!Inherited::WriteData(stream)) return false;
  try {
    WriteRawByte(stream, Direction);
    stream->WriteBoolean(Fade);
    stream->WriteBoolean(Squeeze);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// Reads in the order of WriteData. A failure part way returns False and leaves the fields read so
// far changed.
bool TMovePictureTransitionPlugin::ReadData(TOrvStream* stream) {
  if (!Inherited::ReadData(stream)) return false;
  try {
    Direction = ReadRawByte(stream);
    Fade = stream->GetBoolean();
    Squeeze = stream->GetBoolean();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// --- blinds ---

TBlindTransitionPlugin::TBlindTransitionPlugin() { Duration = 1000; }

void TBlindTransitionPlugin::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TBlindTransitionPlugin*>(source)) {
    Direction = other->Direction;
    Fade = other->Fade;
    Squeeze = other->Squeeze;
    BlindCount = other->BlindCount;
  }
  Inherited::Assign(source);
}

std::string TBlindTransitionPlugin::PluginCaption() { return LoadResString(SJalousie); }

std::string TBlindTransitionPlugin::GetPropertyFrameClassName() { return "TBlindTransitionProperyFrame"; }

void TBlindTransitionPlugin::ComputeScale() {
  Inherited::ComputeScale();
  RectScaleX = 1.0f;
  RectScaleY = 1.0f;
}

bool TBlindTransitionPlugin::Setup(const TRect& r, TBitmap32* bitmap, bool qualityFlag) {
  // A direction of 4 is resolved once per run, as for the push, while the setting itself stays as
  // it is.
  CurrentDirection = Direction == 4 ? static_cast<std::uint8_t>(Random(4)) : Direction;
  return Inherited::Setup(r, bitmap, qualityFlag);
}

bool TBlindTransitionPlugin::Draw(std::int32_t t, TBitmap32* target) {
  if (Bitmap == nullptr || target == nullptr) return true;
  const double p = Progress(t);
  const std::uint32_t kept = Bitmap->MasterAlpha();
  Bitmap->SetMasterAlpha(FadeAlpha(Fade, static_cast<float>(p)));
  ApplyAlpha();
  // A count of 0 read from a file would divide by zero.
  const std::int32_t n = std::max(BlindCount, 1);
  const bool horizontal = CurrentDirection == 0 || CurrentDirection == 2;
  // In directions 2 and 3 each blind opens from its right or bottom edge, in 0 and 1 from its left
  // or top edge.
  const bool fromEnd = CurrentDirection == 2 || CurrentDirection == 3;
  // A direction byte above 3 draws nothing at all; the bitmap's alpha is still restored at the
  // end.
  if (CurrentDirection <= 3) {
    // Along the axis the blinds divide: the extents of Rect and the picture.
    const double e = horizontal ? Rect.Width() : Rect.Height();
    const double be = horizontal ? Bitmap->Width() : Bitmap->Height();
    const std::int64_t start = horizontal ? Rect.Left : Rect.Top;
    // The pitch of the blinds in the target and in the picture. 800 pixels with 6 blinds give 134
    // each, so the last one spans 670 to 804 and is cut at the edge of the picture.
    const std::int64_t g = Ceil(e / n);
    const std::int64_t s = Ceil(be / n);
    // Ceilings in every direction: at the end each blind spans its whole
    // pitch, so the blinds close without rows of the old picture between them.
    const std::int64_t v = Ceil(p * e / n);
    const std::int64_t m = Ceil(p * be / n);
    // Blinds whose source starts past the picture cut to nothing: a count
    // of millions read from a file ends with the picture.
    for (std::int64_t k = 0; k < n && s * k < be; ++k) {
      std::int64_t dLo, dHi, sLo, sHi;
      // Without Squeeze, source and target open by the same share, so each blind uncovers its part
      // in place. With Squeeze the full pitch of the picture is pressed into the open part.
      if (!fromEnd) {
        dLo = start + g * k;
        dHi = dLo + v;
        sLo = s * k;
        sHi = sLo + (Squeeze ? s : m);
      } else {
        dHi = start + g * (k + 1);
        dLo = dHi - v;
        sHi = s * (k + 1);
        sLo = Squeeze ? s * k : sHi - m;
      }
      // Across the blinds both rectangles keep their full extent; only the two edges along the
      // divided axis are replaced below.
      TRect dst = Rect;
      TRect src = Bitmap->BoundsRect();
      if (horizontal) {
        dst.Left = Saturate(dLo);
        dst.Right = Saturate(dHi);
        src.Left = Saturate(sLo);
        src.Right = Saturate(sHi);
      } else {
        dst.Top = Saturate(dLo);
        dst.Bottom = Saturate(dHi);
        src.Top = Saturate(sLo);
        src.Bottom = Saturate(sHi);
      }
      CutSourceAtPicture(src, dst, Bitmap);
      // Catches blinds that are still closed, at p = 0 for instance, as well as those the cut has
      // emptied.
      if (IsEmpty(src) || IsEmpty(dst)) continue;
      DrawPart(target, dst, src);
    }
  }
  Bitmap->SetMasterAlpha(kept);
  return true;
}

void TBlindTransitionPlugin::Randomize() {
  Direction = static_cast<std::uint8_t>(Random(4));
  Fade = Random(5) == 1;
  Squeeze = Random(5) == 1;
  // Three draws add up to 5 to 32 blinds and favour the middle of that range over its ends.
  BlindCount = 5 + Random(10);
  BlindCount += Random(10);
  BlindCount += Random(10);
  // Fewer than 8 blinds are wide, and these always use the squeezed form.
  if (BlindCount < 8) Squeeze = true;
}

bool TBlindTransitionPlugin::WriteData(TOrvStream* stream) {
  if (!Inherited::WriteData(stream)) return false;
  try {
    // The stored order differs from that of the push: the count stands between the direction and
    // the two flags, and ReadData relies on it.
    WriteRawByte(stream, Direction);
    stream->WriteInteger(BlindCount);
    stream->WriteBoolean(Fade);
    stream->WriteBoolean(Squeeze);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool TBlindTransitionPlugin::ReadData(TOrvStream* stream) {
  if (!Inherited::ReadData(stream)) return false;
  try {
    Direction = ReadRawByte(stream);
    BlindCount = stream->GetInteger();
    Fade = stream->GetBoolean();
    Squeeze = stream->GetBoolean();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// --- stripes ---

TStripeTransitionPlugin::TStripeTransitionPlugin() { Duration = 1000; }

void TStripeTransitionPlugin::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TStripeTransitionPlugin*>(source)) {
    StripeOrder = other->StripeOrder;
    Fade = other->Fade;
    StripeCount = other->StripeCount;
  }
  Inherited::Assign(source);
}

std::string TStripeTransitionPlugin::PluginCaption() { return LoadResString(SStreifen); }

std::string TStripeTransitionPlugin::GetPropertyFrameClassName() { return "TStripeTransitionProperyFrame"; }

void TStripeTransitionPlugin::ComputeScale() {
  Inherited::ComputeScale();
  RectScaleX = 1.0f;
  RectScaleY = 1.0f;
}

bool TStripeTransitionPlugin::Setup(const TRect& r, TBitmap32* bitmap, bool qualityFlag) {
  // Order 6 picks one of the six real orders for this run; StripeOrder itself keeps the 6.
  CurrentOrder = StripeOrder == 6 ? static_cast<std::uint8_t>(Random(6)) : StripeOrder;
  return Inherited::Setup(r, bitmap, qualityFlag);
}

// Turns a step in time into the stripe shown at it. For each known order the steps 0 to n - 1
// reach each stripe exactly once; a change that breaks this leaves gaps in the finished picture.
std::int32_t TStripeTransitionPlugin::StripeOfStep(std::uint8_t order, std::int32_t step, std::int32_t n) {
  // The highest odd stripe below n.
  const std::int32_t highestOdd = (n % 2 == 0) ? n - 1 : n - 2;
  switch (order) {
    case 0:
    case 1: {
      // First the even stripes going up, then the odd ones coming back: 7 stripes appear as 0, 2,
      // 4, 6, 5, 3, 1.
      const std::int32_t evens = n / 2 + n % 2;
      return step < evens ? 2 * step : highestOdd - 2 * (step - evens);
    }
    case 2:
    case 3: {
      // The reverse grouping: first the odd stripes going down, then the even ones going up. 7
      // stripes appear as 5, 3, 1, 0, 2, 4, 6.
      const std::int32_t odds = n / 2;
      return step < odds ? highestOdd - 2 * step : 2 * (step - odds);
    }
    case 4:
    case 5:
      // Odd stripes run forwards and even ones backwards in alternate steps: 7 stripes appear as
      // 6, 1, 4, 3, 2, 5, 0.
      return step % 2 == 1 ? step : n - 2 + n % 2 - step;
    default:
      return -1;
  }
}

bool TStripeTransitionPlugin::Draw(std::int32_t t, TBitmap32* target) {
  if (Bitmap == nullptr || target == nullptr) return true;
  const float p = Progress(t);
  const std::uint32_t kept = Bitmap->MasterAlpha();
  Bitmap->SetMasterAlpha(FadeAlpha(Fade, p));
  ApplyAlpha();
  // Orders 0, 2 and 5 divide the width into upright stripes, and 1, 3 and 4 divide the height. The
  // sequence of steps is shared within the pairs 0 and 1, 2 and 3, 4 and 5.
  const bool vertical = CurrentOrder == 0 || CurrentOrder == 2 || CurrentOrder == 5;
  const std::int32_t e = vertical ? Rect.Width() : Rect.Height();
  const std::int32_t be = vertical ? Bitmap->Width() : Bitmap->Height();
  // A count of 0 read from a file would divide by zero.
  const std::int32_t count = std::max(StripeCount, 1);
  // An empty Rect must stop here, as it would give a stripe width of 0 and a division by it. The
  // limit on the order keeps the -1 of StripeOfStep out of the loop.
  if (CurrentOrder <= 5 && e > 0) {
    const std::int64_t l = Ceil(static_cast<double>(e) / count);
    const std::int64_t o = Ceil(static_cast<double>(be) / count);
    // Rounding the width up can need fewer stripes than asked for: 100 pixels with a count of 30
    // give stripes of 4 pixels, of which 25 fill the width. The steps have to be spread over these
    // 25.
    const std::int32_t n = Ceil(static_cast<double>(e) / static_cast<double>(l));
    // Orders 2 and 3 start one step later: their last step comes at P = 1.
    const double reached = static_cast<double>(p) * n - (CurrentOrder == 2 || CurrentOrder == 3 ? 1 : 0);
    const std::int64_t start = vertical ? Rect.Left : Rect.Top;
    // Each frame draws all stripes due so far. With n = 25 at p = 0.5, reached is 12.5 and steps 0
    // to 12 are drawn; orders 2 and 3 get 11.5 and steps 0 to 11.
    for (std::int32_t s = 0; s < n && s <= reached; ++s) {
      const std::int64_t x = StripeOfStep(CurrentOrder, s, n);
      TRect dst = Rect;
      TRect src = Bitmap->BoundsRect();
      if (vertical) {
        dst.Left = Saturate(start + l * x);
        dst.Right = Saturate(start + l * x + l);
        src.Left = Saturate(o * x);
        src.Right = Saturate(o * x + o);
      } else {
        dst.Top = Saturate(start + l * x);
        dst.Bottom = Saturate(start + l * x + l);
        src.Top = Saturate(o * x);
        src.Bottom = Saturate(o * x + o);
      }
      // The last stripe can reach past the edge through the rounding: 100 pixels in stripes of 3
      // end with 99 to 102, which is cut to 99 to 100.
      CutSourceAtPicture(src, dst, Bitmap);
      if (IsEmpty(src) || IsEmpty(dst)) continue;
      DrawPart(target, dst, src);
    }
  }
  Bitmap->SetMasterAlpha(kept);
  return true;
}

void TStripeTransitionPlugin::Randomize() {
  StripeOrder = static_cast<std::uint8_t>(Random(6));
  Fade = Random(5) == 1;
  // Gives 5 to 100 stripes. The order above is one of the six fixed ones, so it does not change
  // from run to run.
  StripeCount = 5 + Random(96);
}

bool TStripeTransitionPlugin::WriteData(TOrvStream* stream) {
  if (!Inherited::WriteData(stream)) return false;
  try {
    WriteRawByte(stream, StripeOrder);
    stream->WriteInteger(StripeCount);
    stream->WriteBoolean(Fade);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// Reads order, count and fade as WriteData put them down. The count may be 0 or negative at this
// point; Draw raises it to at least 1.
bool TStripeTransitionPlugin::ReadData(TOrvStream* stream) {
  if (!Inherited::ReadData(stream)) return false;
  try {
    StripeOrder = ReadRawByte(stream);
    StripeCount = stream->GetInteger();
    Fade = stream->GetBoolean();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// --- registration ---

namespace {

// The one list behind registering and unregistering, so that both cover the same classes; a new
// transition has to be added here to be offered. The shared bases of the box classes are not in
// it. The array is built on the first call and lives until the program ends, so the returned
// pointer stays valid.
const TPluginClass* const* PicTransitionClasses(std::size_t& count) {
  static const TPluginClass* const classes[] = {
      ClassOf<TAlphablendingTransitionPlugin>(),
      ClassOf<TBoxTopLeftToBottomRightTransitionPlugin>(),
      ClassOf<TBoxTopRightToBottomLeftTransitionPlugin>(),
      ClassOf<TBoxBottomLeftToTopRightTransitionPlugin>(),
      ClassOf<TBoxBottomRightToTopLeftTransitionPlugin>(),
      ClassOf<TBoxRandomTransitionPlugin>(),
      ClassOf<TBoxAllSimultaneousTransitionPlugin>(),
      ClassOf<TBoxCircleGrowTransitionPlugin>(),
      ClassOf<TBoxCircleShrinkTransitionPlugin>(),
      ClassOf<TBoxCircleRingTransitionPlugin>(),
      ClassOf<TBoxSmallCirclesTransitionPlugin>(),
      ClassOf<TBoxMODEffectTransitionPlugin>(),
      ClassOf<TBoxRadarTransitionPlugin>(),
      ClassOf<TBoxSpiralRadarTransitionPlugin>(),
      ClassOf<TBoxQuarterRadarTransitionPlugin>(),
      ClassOf<TBoxQuarterSpiralRadarTransitionPlugin>(),
      ClassOf<TMovePictureTransitionPlugin>(),
      ClassOf<TBlindTransitionPlugin>(),
      ClassOf<TStripeTransitionPlugin>(),
  };
  count = std::size(classes);
  return classes;
}

}  // namespace

void RegisterPicTransitions() {
  // Without a registry there is nothing to enter the classes in, and the call does nothing.
  if (PluginRegistry == nullptr) return;
  std::size_t count = 0;
  const TPluginClass* const* classes = PicTransitionClasses(count);
  for (std::size_t i = 0; i < count; ++i) PluginRegistry->RegisterPlugin(classes[i]);
}

void UnregisterPicTransitions() {
  // The registry may already be gone when the program shuts down; there is then nothing left to
  // take out.
  if (PluginRegistry == nullptr) return;
  std::size_t count = 0;
  const TPluginClass* const* classes = PicTransitionClasses(count);
  for (std::size_t i = 0; i < count; ++i) PluginRegistry->UnregisterPlugin(classes[i]);
}
