#pragma once
// Hint windows that close themselves: TSimpleHintWindow shows a text for a
// set time, TSimpleHintArrowWindow is the balloon of the notify hints, with a
// coloured strip and an arrow pointing at its anchor.
//
// Both are frameless tool windows that stay on top and never take the focus.
// The closing time runs on a timer of the timer manager, so it follows the
// program's clock; without a timer manager a Qt timer stands in. Main thread
// only.

#include "browser/services/OneShotTimer.h"
#include "framework/vcl/Types.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <string>

class TSimpleHintWindow : public QWidget {
public:
  // owner frees the window at the latest; nil leaves it without owner.
  explicit TSimpleHintWindow(QWidget* owner = nullptr);
  ~TSimpleHintWindow() override;

  // The rectangle at 0, 0 that the text needs, wrapped at maxWidth pixels.
  virtual TRect CalcHintRect(std::int32_t maxWidth, const std::string& text);
  // Puts the window at rect with the text and shows it without activating it.
  virtual void ActivateHint(const TRect& rect, const std::string& text);
  // Measures the text with the width of the screen at x, y as the limit,
  // shows the window there and closes it after time ms (at least 1).
  void ActivateHintTimed(std::int32_t x, std::int32_t y, const std::string& text, std::int32_t time);

  const std::string& GetHintText() const { return FText; }
  // True while a closing time runs.
  bool HasTimer() const;

protected:
  void paintEvent(QPaintEvent* event) override;

  std::string FText;

private:
  // Closes the window when its time is up.
  TOneShotTimer FCloseTimer{[this] { close(); }};
};

// The balloon. Orientation: the quadrant of the screen its anchor lies in,
// 0 upper right, 1 upper left, 2 lower right, 3 lower left; the balloon lies
// towards the screen's centre from the anchor, its arrow in the corner nearest
// to it.
class TSimpleHintArrowWindow : public TSimpleHintWindow {
public:
  static constexpr std::int32_t TextWidth = 178;
  static constexpr std::int32_t ExtraWidth = 22;
  static constexpr std::int32_t ExtraHeight = 6;
  static constexpr std::int32_t MarginWidth = 14;
  // The arrow of orientation 0, relative to its anchor.
  static const std::array<TPoint, 18> ArrowPoints;

  explicit TSimpleHintArrowWindow(QWidget* owner = nullptr);

  // rect's top-left corner is the anchor; the size comes from the text.
  void ActivateHint(const TRect& rect, const std::string& text) override;

  std::uint8_t GetOrientation() const { return FOrientation; }
  // In window coordinates, inside the strip.
  TPoint GetArrowAnchor() const;
  // The strip, in window coordinates.
  TRect MarginRect() const;

  TColor ArrowColor;
  TColor MarginColor;
  TColor TextColor;
  TColor FrameColor;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::uint8_t FOrientation = 0;
};

// The quadrant of screen that anchor lies in (see TSimpleHintArrowWindow);
// the halves are split at half the screen's width and height.
std::uint8_t HintArrowOrientation(TPoint anchor, const TRect& screen);
// Where a balloon width x height goes for an anchor and an orientation.
TRect HintArrowWindowRect(TPoint anchor, std::int32_t width, std::int32_t height, std::uint8_t orientation);
// The geometry of the screen that holds point, else of the primary screen.
TRect ScreenRectAt(TPoint point);
