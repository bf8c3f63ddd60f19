#pragma once
// The look of the main window's menu bar, tool bars and menus, "Browser XP
// Style": a proxy over the application's style that
// - tiles a bar's background picture behind the bar, its tool buttons and
//   its menu-bar items, the tiles lined up from the bar's top left so the
//   picture runs on continuously behind every button, disabled ones too;
// - draws a disabled tool button's glyph faded into that background (the
//   glyph laid over the background twice at alpha 75 of 255, once in colour
//   and once in grey) instead of Qt's embossed glyph;
// - draws the glyph of a disabled menu item or menu-bar item in grey tinted
//   with the menu's background colour at alpha 140 of 255. An item without
//   a picture shows none.
// Enabled items look as the underlying style draws them.
//
// A bar's background picture is set with SetActionBarBackground; the main
// window cuts it from its painted header. Main thread only.

#include "framework/Bitmap32Types.h"

#include <QProxyStyle>

#include <cstdint>
#include <memory>

class QWidget;
class TBitmap32;

// The style's name.
inline constexpr const char* SBrowserXPStyle = "Browser XP Style";

class TBrowserXPStyleActionBars : public QProxyStyle {
public:
  // Over the application's style.
  TBrowserXPStyleActionBars();

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;
};

// The one instance, made on first use (a style needs the application);
// FinalizeBrowserXPStyleActnCtrls frees it, and widgets still using it fall
// back to the application's style.
TBrowserXPStyleActionBars* BrowserXPStyleActionBars();
void InitializeBrowserXPStyleActnCtrls();
void FinalizeBrowserXPStyleActnCtrls();

// Gives the bar (a menu bar, tool bar or menu), its child widgets, the
// menus reachable from its actions and whatever is added to it later the
// style. Nothing for nil.
void ApplyBrowserXPStyle(QWidget* bar);

// The bar's background picture: a copy is kept with the bar; nil or an
// empty picture removes it. Repaints the bar.
void SetActionBarBackground(QWidget* bar, const TBitmap32* picture);
// nil when the bar has none.
const TBitmap32* ActionBarBackground(const QWidget* bar);
// The bar that holds widget (widget itself when it has a background, else
// its nearest ancestor with one); nil when none has.
const QWidget* ActionBarWithBackground(const QWidget* widget);

// --- the pixel work, open for the tests ---

// target is filled with picture tiled so that target's pixel (0, 0) shows
// the picture at (left, top) of the bar: the tiles start at (-left, -top)
// and step by the picture's size. An empty picture leaves target alone.
void TileActionBarBackground(TBitmap32& target, const TBitmap32& picture, std::int32_t left, std::int32_t top);
// A disabled button's glyph: a copy of background (the glyph's size) with
// the glyph blended over it at master alpha 75, then its grey version
// likewise.
std::unique_ptr<TBitmap32> FadedGlyph(const TBitmap32& glyph, const TBitmap32& background);
// A disabled menu item's glyph: every pixel grey, then color laid over it
// at alpha 140 of 255; the glyph's alpha stays, so the picture sits on any
// background of that colour without a square around it.
std::unique_ptr<TBitmap32> TintedGlyph(const TBitmap32& glyph, TColor32 color);
