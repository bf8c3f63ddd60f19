/*
 * Paints the main window's header into a bitmap and works out where its parts lie. PaintMainHeader
 * builds the picture up in layers and returns a layout with the areas it used, which HeaderHitTest
 * then compares with a mouse position. TakeActionBarBackgrounds cuts the piece behind each bar out
 * of the painted buffer, so it has to run after painting, and again when the header or a bar's
 * position changes. The remaining functions are plain arithmetic for menu width, icon spin and
 * banner position and keep no state.
 */
#include "browser/mainwindow/MainHeader.h"

#include "browser/mainwindow/BrowserXPStyleActnCtrls.h"
#include "pictures/Bitmap32.h"
#include "pictures/BitmapTools.h"
#include "pictures/Blend.h"

#include <QPoint>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Shown where the tile is missing, close to the tile's own blue.
constexpr TColor32 kPlainHeaderColor = 0xFF6A96CC;

// Treats a missing and an empty picture alike, so callers need one nil test. The result is
// borrowed: it is valid only while the IPtr's picture lives.
const TBitmap32* Picture(const IPtr<IBitmap32>& picture) {
  TBitmap32* bitmap = picture ? Bitmap32Of(picture.get()) : nullptr;
  return bitmap != nullptr && !bitmap->Empty() ? bitmap : nullptr;
}

void BlendPixel(TBitmap32& buffer, std::int32_t x, std::int32_t y, TColor32 color) {
  if (!buffer.InBounds(x, y)) return;
  BlendMem(color, *buffer.PixelPtr(x, y));
}

// The picture blended over the buffer with its top left at (left, top),
// whatever draw mode the picture was given.
void BlendPicture(TBitmap32& buffer, const TBitmap32& picture, std::int32_t left, std::int32_t top) {
  // Clipped to the buffer first, so the inner loop needs no bounds test. With left = -3, x0 is 0
  // and reading starts at the picture's column 3.
  const std::int32_t x0 = std::max(0, left), y0 = std::max(0, top);
  const std::int32_t x1 = std::min(buffer.Width(), left + picture.Width());
  const std::int32_t y1 = std::min(buffer.Height(), top + picture.Height());
  for (std::int32_t y = y0; y < y1; ++y) {
    const TColor32* source = picture.ScanLine(y - top) + (x0 - left);
    TColor32* target = buffer.ScanLine(y) + x0;
    for (std::int32_t x = x0; x < x1; ++x) BlendMem(*source++, *target++);
  }
}

// Overwrites the buffer, alpha included, rather than blending. The tile must not be empty because
// its size is the divisor: with a tile 4 wide, column 9 shows tile column 1.
void TilePicture(TBitmap32& buffer, const TBitmap32& tile) {
  const std::int32_t width = tile.Width(), height = tile.Height();
  for (std::int32_t y = 0; y < buffer.Height(); ++y) {
    const TColor32* source = tile.ScanLine(y % height);
    TColor32* target = buffer.ScanLine(y);
    for (std::int32_t x = 0; x < buffer.Width(); ++x) target[x] = source[x % width];
  }
}

// Linear sampling with pixel centres on whole coordinates; outside the
// picture is transparent. The colours are weighted by their alpha, so the
// transparent surroundings never darken the picture's edge.
TColor32 SampleLinear(const TBitmap32& picture, double x, double y) {
  // floor rather than a cast, which would round -0.25 to 0 and give the wrong neighbours left of
  // or above the picture. For x = 2.25, columns 2 and 3 weigh 0.75 and 0.25.
  const double fx0 = std::floor(x), fy0 = std::floor(y);
  const double fx = x - fx0, fy = y - fy0;
  const auto x0 = static_cast<std::int32_t>(fx0), y0 = static_cast<std::int32_t>(fy0);
  const struct {
    std::int32_t dx, dy;
    double weight;
  } taps[4] = {{0, 0, (1 - fx) * (1 - fy)}, {1, 0, fx * (1 - fy)}, {0, 1, (1 - fx) * fy}, {1, 1, fx * fy}};
  double alpha = 0, red = 0, green = 0, blue = 0;
  for (const auto& tap : taps) {
    if (tap.weight <= 0 || !picture.InBounds(x0 + tap.dx, y0 + tap.dy)) continue;
    const TColor32 color = picture.Pixel(x0 + tap.dx, y0 + tap.dy);
    const double a = tap.weight * AlphaComponent(color);
    alpha += a;
    red += a * RedComponent(color);
    green += a * GreenComponent(color);
    blue += a * BlueComponent(color);
  }
  // Nothing visible was hit; this also keeps the divisions below from dividing by zero.
  if (alpha <= 0) return 0;
  const auto channel = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  // Dividing by the summed alpha restores the full colour. Halfway between an opaque edge pixel
  // and the outside, alpha becomes 128 while the colour stays that of the edge pixel.
  return Color32(channel(red / alpha), channel(green / alpha), channel(blue / alpha), channel(alpha));
}

// The picture turned clockwise by angle degrees about its own centre, which
// lies at the centre of rect, blended over the buffer.
void DrawRotated(TBitmap32& buffer, const TBitmap32& picture, const TRect& rect, std::int32_t angle) {
  const double radians = angle * std::numbers::pi / 180.0;
  const double cosine = std::cos(radians), sine = std::sin(radians);
  const double centreX = rect.Left + picture.Width() / 2.0, centreY = rect.Top + picture.Height() / 2.0;
  // Half the diagonal, plus one pixel for the soft edge, covers the picture at any angle. A 20 x
  // 20 icon gives about 15.1, so its corners may reach beyond rect.
  const double radius = std::hypot(picture.Width(), picture.Height()) / 2.0 + 1.0;
  const std::int32_t x0 = std::max(0, static_cast<std::int32_t>(std::floor(centreX - radius)));
  const std::int32_t y0 = std::max(0, static_cast<std::int32_t>(std::floor(centreY - radius)));
  const std::int32_t x1 = std::min(buffer.Width(), static_cast<std::int32_t>(std::ceil(centreX + radius)));
  const std::int32_t y1 = std::min(buffer.Height(), static_cast<std::int32_t>(std::ceil(centreY + radius)));
  for (std::int32_t y = y0; y < y1; ++y) {
    for (std::int32_t x = x0; x < x1; ++x) {
      // Back from the screen to the picture: the inverse turn.
      const double ex = x + 0.5 - centreX, ey = y + 0.5 - centreY;
      // The halves convert between pixel centres and the whole coordinates SampleLinear expects.
      // At angle 0 the pixel at rect's top left gives exactly (0, 0), so the icon is drawn
      // unblurred.
      const double sx = cosine * ex + sine * ey + picture.Width() / 2.0 - 0.5;
      const double sy = -sine * ex + cosine * ey + picture.Height() / 2.0 - 0.5;
      const TColor32 color = SampleLinear(picture, sx, sy);
      if (AlphaComponent(color) != 0) BlendPixel(buffer, x, y, color);
    }
  }
}

void BlendColumn(TBitmap32& buffer, std::int32_t x, TColor32 color) {
  if (x < 0 || x >= buffer.Width()) return;
  for (std::int32_t y = 0; y < buffer.Height(); ++y) BlendMem(color, *buffer.PixelPtr(x, y));
}

void BlendRow(TBitmap32& buffer, std::int32_t y, TColor32 color) {
  if (y < 0 || y >= buffer.Height()) return;
  TColor32* row = buffer.ScanLine(y);
  for (std::int32_t x = 0; x < buffer.Width(); ++x) BlendMem(color, row[x]);
}

// Right and Bottom are exclusive, so a rect of no width or height contains no point.
bool Contains(const TRect& rect, TPoint point) {
  return point.X >= rect.Left && point.X < rect.Right && point.Y >= rect.Top && point.Y < rect.Bottom;
}

}  // namespace

THeaderPictures LoadHeaderPictures(TModuleHandle module) {
  THeaderPictures pictures;
  LoadBitmap32FromResource(module, "BGRepeat", "PNG", pictures.BGRepeat, dmOpaque);
  LoadBitmap32FromResource(module, "BGLeft", "PNG", pictures.BGLeft, dmBlend);
  LoadBitmap32FromResource(module, "InfoIcon", "PNG", pictures.InfoIcon, dmBlend);
  LoadBitmap32FromBitmapResource(module, "UpdateIcon", pictures.UpdateIcon);
  return pictures;
}

// The order of the steps is the stacking order, later ones lying on top. A part that is not drawn
// leaves its layout field at the default.
THeaderLayout PaintMainHeader(TBitmap32& buffer, const THeaderPictures& pictures, const THeaderState& state) {
  THeaderLayout layout;
  if (buffer.Empty()) return layout;
  const std::int32_t width = buffer.Width(), height = buffer.Height();

  if (const TBitmap32* tile = Picture(pictures.BGRepeat))
    TilePicture(buffer, *tile);
  else
    buffer.Clear(kPlainHeaderColor);

  if (const TBitmap32* left = Picture(pictures.BGLeft)) {
    BlendPicture(buffer, *left, 0, 0);
    layout.LogoWidth = left->Width();
  }

  const TBitmap32* info = Picture(pictures.InfoIcon);
  // The icon gives way to the banner: it needs the banner to end left of the icon's own left edge.
  if (info != nullptr && state.BannerRight < width - info->Width()) {
    const std::int32_t top = (height - info->Height()) / 2;
    layout.InfoRect = Rect(width - info->Width(), top, width, top + info->Height());
    // Brings any angle into 0 to 359, since % keeps the sign: -90 becomes 270.
    DrawRotated(buffer, *info, layout.InfoRect, ((state.SpinAngle % 360) + 360) % 360);
  }

  // The band starts where the logo ends. A negative menu width counts as 0, leaving just the fade.
  const std::int32_t bandEnd = layout.LogoWidth + std::max(0, state.MenuWidth);
  for (std::int32_t x = std::max(0, layout.LogoWidth); x < std::min(width, bandEnd); ++x)
    BlendColumn(buffer, x, SetAlpha(clWhite32, kMenuBandAlpha));
  const std::int32_t lastFade = kMenuBandFadeColumns - 1;
  for (std::int32_t i = 0; i <= lastFade && bandEnd + i < width; ++i) {
    // Falls in a straight line from the band's full alpha at i = 0, which continues the band
    // without a step, to 0 at the last column.
    const auto alpha = static_cast<std::uint8_t>(std::lround(kMenuBandAlpha * double(lastFade - i) / lastFade));
    BlendColumn(buffer, bandEnd + i, SetAlpha(clWhite32, alpha));
  }

  BlendRow(buffer, height - 1, SetAlpha(clWhite32, 200));
  BlendRow(buffer, height - 2, SetAlpha(clWhite32, 100));

  if (const TBitmap32* update = Picture(pictures.UpdateIcon); update != nullptr && state.UpdateAvailable) {
    // A 16 x 16 icon in an 800 x 60 header covers (782, 32) to (798, 48).
    const std::int32_t right = width - 2, bottom = height - 12;
    layout.UpdateIconRect = Rect(right - update->Width(), bottom - update->Height(), right, bottom);
    BlendPicture(buffer, *update, layout.UpdateIconRect.Left, layout.UpdateIconRect.Top);
  }
  return layout;
}

THeaderHit HeaderHitTest(const THeaderLayout& layout, TPoint point) {
  // Tested first because the update icon is painted last and lies on top where the two overlap.
  if (Contains(layout.UpdateIconRect, point)) return hhUpdate;
  if (Contains(layout.InfoRect, point)) return hhInfo;
  return hhNone;
}

// Scales the width given for 96 pixels per inch: at 144 it is one and a half times as wide,
// rounded to a whole pixel.
std::int32_t ComputeMenuWidth(std::int32_t pixelsPerInch) {
  return static_cast<std::int32_t>(std::lrint(static_cast<double>(pixelsPerInch) * kMenuBandWidth96 / 96.0));
}

// Returns false once the spin may end. A stop request waits until the icon is upright again (355 +
// 5 wraps to 0), which requires the angle to have started at a multiple of 5.
bool SpinStep(std::int32_t& spinAngle, bool stopSpinning) {
  spinAngle = (spinAngle + 5) % 360;
  return !(stopSpinning && spinAngle == 0);
}

TBannerPlacement ComputeBannerPlacement(const TBannerPlacementInput& input) {
  TBannerPlacement placement{0, input.BannerWidth, input.BannerHeight, input.BannerVisible};
  // For a window 1000 wide and a banner 200 wide this is 600, unless the box on the left ends
  // beyond 590 and pushes it further right.
  placement.Left = std::max(input.RecentBoxRight + 10, (input.WindowWidth + input.BannerWidth) / 2);
  // A disabled banner still gets its new Left, but keeps the size and visibility passed in.
  if (!input.BannerEnabled) return placement;
  // Hidden unless more than 10 pixels remain to its right: in that window Left = 790 gives exactly
  // 1000 and hides it.
  if (placement.Left + input.BannerWidth + 10 >= input.WindowWidth) {
    placement.Visible = false;
    return placement;
  }
  if (input.AnimationWidth > 0) placement.Width = input.AnimationWidth;
  if (input.AnimationHeight > 0) placement.Height = input.AnimationHeight;
  placement.Visible = true;
  return placement;
}

std::unique_ptr<TBitmap32> CutActionBarBackground(const TBitmap32& header, const TRect& barRect) {
  if (barRect.Width() <= 0 || barRect.Height() <= 0) return nullptr;
  std::unique_ptr<TBitmap32> cut(NewObject<TBitmap32>());
  cut->SetSize(barRect.Width(), barRect.Height());
  // Only the part of the bar that overlaps the header is copied, and it keeps its place within the
  // cut.
  const std::int32_t x0 = std::max(0, barRect.Left), x1 = std::min(header.Width(), barRect.Right);
  const std::int32_t y0 = std::max(0, barRect.Top), y1 = std::min(header.Height(), barRect.Bottom);
  for (std::int32_t y = y0; y < y1; ++y)
    std::copy(header.ScanLine(y) + x0, header.ScanLine(y) + std::max(x0, x1),
              cut->ScanLine(y - barRect.Top) + (x0 - barRect.Left));
  return cut;
}

void TakeActionBarBackgrounds(const TBitmap32& headerBuffer, const QWidget* header, const QList<QWidget*>& bars) {
  if (header == nullptr) return;
  for (QWidget* bar : bars) {
    // mapTo needs header to be an ancestor of the bar, so bars placed elsewhere are passed over
    // and keep the background they have.
    if (bar == nullptr || !header->isAncestorOf(bar)) continue;
    const QPoint at = bar->mapTo(header, QPoint(0, 0));
    const TRect covered = Rect(at.x(), at.y(), at.x() + bar->width(), at.y() + bar->height());
    const auto cut = CutActionBarBackground(headerBuffer, covered);
    // The style keeps its own copy, so the cut may go at the end of the pass. A bar without width
    // or height yields nil, which removes its background.
    SetActionBarBackground(bar, cut.get());
  }
}
