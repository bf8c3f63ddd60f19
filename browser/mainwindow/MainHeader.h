#pragma once
// The main window's painted header, apart from the window itself: the
// pictures it is made of, the painting into a 32-bit buffer, the busy
// spinner's step, the width of the menu band, the banner's placement and
// the backgrounds the header's action bars take from the painted header.
//
// Everything here is plain computation on the state the window hands in,
// so the window keeps its fields and calls these at its paint, its timer
// tick and its resize. Main thread only (the pictures are not shared).

#include "framework/Bitmap32Int.h"
#include "framework/ModuleInstance.h"
#include "framework/vcl/Types.h"

#include <QList>

#include <cstdint>
#include <memory>

class QWidget;
class TBitmap32;

// The hint over the update icon.
inline constexpr const char* SUpdateAvailableHint = "Es stehen Programm-Updates zum Download bereit.";

// Width of the translucent band behind the menu at 96 pixels per inch.
inline constexpr std::int32_t kMenuBandWidth96 = 470;
// The fade behind the band, in columns, and the band's alpha.
inline constexpr std::int32_t kMenuBandFadeColumns = 301;
inline constexpr std::uint8_t kMenuBandAlpha = 170;

// The header's pictures, loaded once. Any of them may be nil: a missing
// picture is simply not drawn.
struct THeaderPictures {
  IPtr<IBitmap32> BGRepeat;    // tiled over the whole header
  IPtr<IBitmap32> BGLeft;      // at the top left
  IPtr<IBitmap32> InfoIcon;    // at the right, turned by the spinner
  IPtr<IBitmap32> UpdateIcon;  // while updates are available
};

// "BGRepeat", "BGLeft" and "InfoIcon" are PNG raw-data resources of the
// module, drawn blended; "UpdateIcon" is a bitmap resource.
THeaderPictures LoadHeaderPictures(TModuleHandle module);

// What the painting depends on besides the pictures.
struct THeaderState {
  std::int32_t SpinAngle = 0;  // degrees, 0..355
  std::int32_t MenuWidth = 0;  // the band behind the menu
  bool UpdateAvailable = false;
  // Right edge (header coordinates) of the banner, or of the recent-folder
  // box while the banner is disabled: the information picture only shows
  // when this lies left of it.
  std::int32_t BannerRight = 0;
};

// Where the painting put things, for hits and the cursor.
struct THeaderLayout {
  std::int32_t LogoWidth = 0;  // width of the left picture (0 without one)
  TRect InfoRect{};            // the information picture; empty when not drawn
  TRect UpdateIconRect{};      // the update icon; empty when not drawn
};

// Paints the whole buffer: the tile row by row from the top left, the left
// picture, the information picture turned by SpinAngle about its centre at
// the right edge (centred vertically), the white band over MenuWidth columns
// after the left picture with its fade, the two light bottom rows, and the
// update icon 2 pixels from the right and 12 above the bottom. An empty
// buffer is left alone.
THeaderLayout PaintMainHeader(TBitmap32& buffer, const THeaderPictures& pictures, const THeaderState& state);

enum THeaderHit { hhNone, hhInfo, hhUpdate };
// The update icon lies over the information picture where both could be hit.
THeaderHit HeaderHitTest(const THeaderLayout& layout, TPoint point);

// MenuWidth at a screen resolution: 470 pixels at 96 pixels per inch,
// scaled and rounded half to even.
std::int32_t ComputeMenuWidth(std::int32_t pixelsPerInch);

// One tick of the spinner: the angle grows by 5 and wraps at 360. Answers
// whether the timer should go on: false once stopSpinning is set and the
// angle is back at 0, so a stopped picture always ends upright.
bool SpinStep(std::int32_t& spinAngle, bool stopSpinning);

struct TBannerPlacementInput {
  std::int32_t RecentBoxRight = 0;
  std::int32_t WindowWidth = 0;
  std::int32_t BannerWidth = 0;
  std::int32_t BannerHeight = 0;
  bool BannerEnabled = false;
  bool BannerVisible = false;
  // The size of the banner's animation; 0 when it has none yet.
  std::int32_t AnimationWidth = 0;
  std::int32_t AnimationHeight = 0;
};

struct TBannerPlacement {
  std::int32_t Left = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool Visible = false;
};

// The banner's left is the larger of the recent-folder box's right edge +
// 10 and (window width + banner width) div 2. An enabled banner is hidden
// when its right edge + 10 reaches the window's width (so a narrow window
// never lets it overlap the box); otherwise it takes its animation's width
// and height (each only when above 0) and shows. A disabled banner keeps
// its size and visibility.
TBannerPlacement ComputeBannerPlacement(const TBannerPlacementInput& input);

// A copy of the header's area that a bar covers (barRect in header
// coordinates), of the bar's size; where the bar reaches beyond the header
// the copy is transparent. nil for a bar without area.
std::unique_ptr<TBitmap32> CutActionBarBackground(const TBitmap32& header, const TRect& barRect);

// Each bar (a descendant of header) takes the part of the painted header
// that it covers as its background picture. Called when the header's size
// changed, never from inside its paint (setting a background repaints the
// bar, which would paint the header again).
void TakeActionBarBackgrounds(const TBitmap32& headerBuffer, const QWidget* header, const QList<QWidget*>& bars);
