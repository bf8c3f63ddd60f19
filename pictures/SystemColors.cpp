#include "pictures/SystemColors.h"

#include "framework/vcl/Colors.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>

#include <array>
#include <optional>

namespace {

// The classic defaults, by system-colour index.
constexpr std::array<TColor, 31> kDefaults = {
    RGBToColor(200, 200, 200),  // scroll bar
    RGBToColor(58, 110, 165),   // desktop
    RGBToColor(10, 36, 106),    // active caption
    RGBToColor(128, 128, 128),  // inactive caption
    RGBToColor(212, 208, 200),  // menu
    RGBToColor(255, 255, 255),  // window
    RGBToColor(0, 0, 0),        // window frame
    RGBToColor(0, 0, 0),        // menu text
    RGBToColor(0, 0, 0),        // window text
    RGBToColor(255, 255, 255),  // caption text
    RGBToColor(212, 208, 200),  // active border
    RGBToColor(212, 208, 200),  // inactive border
    RGBToColor(128, 128, 128),  // application workspace
    RGBToColor(10, 36, 106),    // highlight
    RGBToColor(255, 255, 255),  // highlight text
    RGBToColor(212, 208, 200),  // button face
    RGBToColor(128, 128, 128),  // button shadow
    RGBToColor(128, 128, 128),  // grey text
    RGBToColor(0, 0, 0),        // button text
    RGBToColor(212, 208, 200),  // inactive caption text
    RGBToColor(255, 255, 255),  // button highlight
    RGBToColor(64, 64, 64),     // 3-D dark shadow
    RGBToColor(212, 208, 200),  // 3-D light
    RGBToColor(0, 0, 0),        // tooltip text
    RGBToColor(255, 255, 225),  // tooltip background
    RGBToColor(181, 181, 181),  // (unused)
    RGBToColor(0, 0, 128),      // hot-tracked item
    RGBToColor(166, 202, 240),  // active caption gradient
    RGBToColor(192, 192, 192),  // inactive caption gradient
    RGBToColor(10, 36, 106),    // menu highlight
    RGBToColor(212, 208, 200),  // menu bar
};

std::optional<QPalette::ColorRole> PaletteRole(std::uint32_t index) {
  switch (index) {
    case 4: case 30: return QPalette::Window;
    case 5: return QPalette::Base;
    case 7: return QPalette::WindowText;
    case 8: return QPalette::Text;
    case 12: return QPalette::Dark;
    case 13: case 29: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 15: return QPalette::Button;
    case 16: return QPalette::Mid;
    case 18: return QPalette::ButtonText;
    case 20: return QPalette::Light;
    case 21: return QPalette::Shadow;
    case 22: return QPalette::Midlight;
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    case 26: return QPalette::Link;
    default: return std::nullopt;
  }
}

}  // namespace

TColor ColorToRGB(TColor color) {
  if (!IsSystemColor(color)) return color;
  const std::uint32_t index = color & 0xFF;
  // The palette belongs to the main thread; other threads get the defaults.
  if (IsMainThread() && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    const QPalette palette = QGuiApplication::palette();
    QColor c;
    if (index == 17)
      c = palette.color(QPalette::Disabled, QPalette::Text);
    else if (const auto role = PaletteRole(index))
      c = palette.color(QPalette::Active, *role);
    if (c.isValid())
      return RGBToColor(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                        static_cast<std::uint8_t>(c.blue()));
  }
  return index < kDefaults.size() ? kDefaults[index] : clBlack;
}

TColor32 ColorToColor32(TColor color) { return WinColorToColor32(ColorToRGB(color)); }
