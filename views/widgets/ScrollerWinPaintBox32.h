#pragma once
// A buffered paint box over a virtual paint area larger than itself, shown
// through two scroll bars of its own. Scrolling moves the pixels already on
// the screen and in the buffer and asks the owner only for the strip that
// came into view.

#include "pictures/ui/WinPntBx32.h"

#include <QScrollBar>

#include <cstdint>

// A scroll bar of the box: a hidden one reports position 0.
class TWinPaintBox32ScrollBar : public QScrollBar {
public:
  TWinPaintBox32ScrollBar(Qt::Orientation orientation, QWidget* parent);

  bool Shown() const { return FShown; }
  void SetShown(bool value);
  std::int32_t Position() const { return FShown ? value() : 0; }

private:
  // Kept apart from Qt's visibility, which also follows the parent's.
  bool FShown = false;
};

class TScrollerWinPaintBox32 : public TWinPaintBox32 {
  BV_CLASS(TScrollerWinPaintBox32, TWinPaintBox32)
public:
  static constexpr std::int32_t BarThickness = 14;

  explicit TScrollerWinPaintBox32(QWidget* owner = nullptr);

  // Decides which bars the area needs and sizes both.
  void SetPaintBoxSize(std::int32_t width, std::int32_t height);
  virtual void SetPaintBoxHeight(std::int32_t value);
  virtual void SetPaintBoxWidth(std::int32_t value);
  std::int32_t PaintBoxWidth() const { return FPaintBoxWidth; }
  std::int32_t PaintBoxHeight() const { return FPaintBoxHeight; }
  virtual void AlignScrollBars();

  // Both positions clamped to their bars' ranges; a bar that is not allowed
  // keeps its position. One scroll paints once.
  void ScrollTo(std::int32_t x, std::int32_t y);
  std::int32_t HorzPosition() const { return HorzScrollBar->Position(); }
  std::int32_t VertPosition() const { return VertScrollBar->Position(); }
  // The paint area at minus the scroll positions.
  TRect GetPaintRect() const;
  // Without the visible bars.
  TRect GetClientRect() const override;

  bool HorzScrollBarVisible() const { return FHorzAllowed; }
  void SetHorzScrollBarVisible(bool value);
  bool VertScrollBarVisible() const { return FVertAllowed; }
  void SetVertScrollBarVisible(bool value);

  TNotifyEvent OnScroll;

  TWinPaintBox32ScrollBar* HorzScrollBar;
  TWinPaintBox32ScrollBar* VertScrollBar;
  QWidget* CornerPanel;

protected:
  void resizeEvent(QResizeEvent* event) override;
  // A bar moved by the user.
  virtual void ScrollBarChange(TWinPaintBox32ScrollBar* bar);

private:
  // Moves the shown pixels by (dx, dy) and marks the uncovered strips dirty.
  void ScrollContent(std::int32_t dx, std::int32_t dy);

  std::int32_t FPaintBoxWidth = 0;
  std::int32_t FPaintBoxHeight = 0;
  std::int32_t FLastHorzPos = 0;
  std::int32_t FLastVertPos = 0;
  bool FHorzAllowed = true;
  bool FVertAllowed = true;
};
