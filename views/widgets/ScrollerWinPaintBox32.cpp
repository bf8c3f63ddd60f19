/*
 * Shows part of a larger area and keeps the scroll bars, the buffered pixels and the last drawn
 * positions in step. A new area size, a resize or a change of the allowed bars runs through
 * SetPaintBoxSize, which settles the bars first and their ranges after. A scroll, by a bar or by
 * ScrollTo, ends in ScrollContent with the old position minus the new one. FLastHorzPos and
 * FLastVertPos must match the bars afterwards, or the next scroll moves the pixels by a wrong
 * distance.
 */
#include "views/widgets/ScrollerWinPaintBox32.h"

#include "pictures/Bitmap32Imp.h"

#include <QResizeEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdlib>

// --- TWinPaintBox32ScrollBar ---

TWinPaintBox32ScrollBar::TWinPaintBox32ScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
  setSingleStep(10);
  setPageStep(50);
  setRange(0, 0);
  hide();
}

void TWinPaintBox32ScrollBar::SetShown(bool value) {
  FShown = value;
  setVisible(value);
}

// --- TScrollerWinPaintBox32 ---

TScrollerWinPaintBox32::TScrollerWinPaintBox32(QWidget* owner) : TWinPaintBox32(owner) {
  HorzScrollBar = new TWinPaintBox32ScrollBar(Qt::Horizontal, this);
  HorzScrollBar->setObjectName("HorzScrollBar");
  VertScrollBar = new TWinPaintBox32ScrollBar(Qt::Vertical, this);
  VertScrollBar->setObjectName("VertScrollBar");
  CornerPanel = new QWidget(this);
  CornerPanel->setObjectName("CornerPanel");
  CornerPanel->setAutoFillBackground(true);
  CornerPanel->setBackgroundRole(QPalette::Button);
  CornerPanel->hide();
  for (TWinPaintBox32ScrollBar* bar : {HorzScrollBar, VertScrollBar})
    QObject::connect(bar, &QScrollBar::valueChanged, this, [this, bar] { ScrollBarChange(bar); });
}

TRect TScrollerWinPaintBox32::GetClientRect() const {
  TRect r = TWinPaintBox32::GetClientRect();
  if (VertScrollBar->Shown()) r.Right = std::max(r.Left, r.Right - BarThickness);
  if (HorzScrollBar->Shown()) r.Bottom = std::max(r.Top, r.Bottom - BarThickness);
  return r;
}

void TScrollerWinPaintBox32::SetPaintBoxSize(std::int32_t width, std::int32_t height) {
  const TRect full = TWinPaintBox32::GetClientRect();
  // One pixel too many is put up with: at a client height of 100, an area of 101 asks for no bar
  // here and one of 102 does.
  bool wantVert = FVertAllowed && full.Height() + 1 < height;
  bool wantHorz = FHorzAllowed && full.Width() + 1 < width;
  // One bar takes room from the other direction and may make it needed too.
  if (wantVert && !wantHorz)
    wantHorz = FHorzAllowed && full.Width() - BarThickness < width;
  else if (wantHorz && !wantVert)
    wantVert = FVertAllowed && full.Height() - BarThickness < height;
  // Both flags are set before either setter runs, because the width left depends on the vertical
  // bar and the height left on the horizontal one. With 200 by 100 pixels and an area of 195 by
  // 150, the vertical bar leaves 186 columns, so the horizontal one is needed too.
  HorzScrollBar->SetShown(wantHorz);
  VertScrollBar->SetShown(wantVert);
  SetPaintBoxWidth(width);
  SetPaintBoxHeight(height);
}

void TScrollerWinPaintBox32::SetPaintBoxWidth(std::int32_t value) {
  FPaintBoxWidth = value;
  const std::int32_t client = GetClientRect().Width();
  HorzScrollBar->SetShown(FHorzAllowed && client + 1 < value);
  AlignScrollBars();
  // Lowering the maximum can pull the value down with it; unblocked, that would run
  // ScrollBarChange in the middle of the sizing.
  const QSignalBlocker blocker(HorzScrollBar);
  // An area of 195 in 186 columns gives a maximum of 9, where its last column meets the client's
  // right edge.
  HorzScrollBar->setMaximum(std::max(0, value - GetClientRect().Width()));
  HorzScrollBar->setPageStep(50);
  // Takes over a value the new range has cut, or 0 from a hidden bar, so the next scroll is
  // measured from there.
  FLastHorzPos = HorzScrollBar->Position();
}

void TScrollerWinPaintBox32::SetPaintBoxHeight(std::int32_t value) {
  FPaintBoxHeight = value;
  const std::int32_t client = GetClientRect().Height();
  VertScrollBar->SetShown(FVertAllowed && client + 1 < value);
  AlignScrollBars();
  const QSignalBlocker blocker(VertScrollBar);
  VertScrollBar->setMaximum(std::max(0, value - GetClientRect().Height()));
  FLastVertPos = VertScrollBar->Position();
}

void TScrollerWinPaintBox32::AlignScrollBars() {
  const bool horz = HorzScrollBar->Shown();
  const bool vert = VertScrollBar->Shown();
  const int w = width();
  const int h = height();
  if (vert) VertScrollBar->setGeometry(w - BarThickness, 0, BarThickness, h - (horz ? BarThickness : 0));
  if (horz) HorzScrollBar->setGeometry(0, h - BarThickness, w - (vert ? BarThickness : 0), BarThickness);
  CornerPanel->setGeometry(w - BarThickness, h - BarThickness, BarThickness, BarThickness);
  CornerPanel->setVisible(horz && vert);
}

void TScrollerWinPaintBox32::SetHorzScrollBarVisible(bool value) {
  FHorzAllowed = value;
  SetPaintBoxSize(FPaintBoxWidth, FPaintBoxHeight);
}

void TScrollerWinPaintBox32::SetVertScrollBarVisible(bool value) {
  FVertAllowed = value;
  SetPaintBoxSize(FPaintBoxWidth, FPaintBoxHeight);
}

void TScrollerWinPaintBox32::ScrollTo(std::int32_t x, std::int32_t y) {
  const std::int32_t oldX = HorzScrollBar->Position();
  const std::int32_t oldY = VertScrollBar->Position();
  // A hidden bar stands for position 0; a shown one is clamped, so with a maximum of 9 a request
  // for 40 gives 9.
  const std::int32_t newX = FHorzAllowed ? (HorzScrollBar->Shown() ? std::clamp(x, 0, HorzScrollBar->maximum()) : 0) : oldX;
  const std::int32_t newY = FVertAllowed ? (VertScrollBar->Shown() ? std::clamp(y, 0, VertScrollBar->maximum()) : 0) : oldY;
  if (newX == oldX && newY == oldY) return;
  {
    // Both bars move silently, so a diagonal scroll is one ScrollContent and one OnScroll instead
    // of two of each.
    const QSignalBlocker horz(HorzScrollBar);
    const QSignalBlocker vert(VertScrollBar);
    if (HorzScrollBar->Shown()) HorzScrollBar->setValue(newX);
    if (VertScrollBar->Shown()) VertScrollBar->setValue(newY);
    ScrollContent(oldX - newX, oldY - newY);
    FLastHorzPos = newX;
    FLastVertPos = newY;
  }
  if (OnScroll) OnScroll(this);
}

void TScrollerWinPaintBox32::ScrollBarChange(TWinPaintBox32ScrollBar* bar) {
  const std::int32_t position = bar->Position();
  if (bar == HorzScrollBar) {
    ScrollContent(FLastHorzPos - position, 0);
    FLastHorzPos = position;
  } else {
    ScrollContent(0, FLastVertPos - position);
    FLastVertPos = position;
  }
  if (OnScroll) OnScroll(this);
}

void TScrollerWinPaintBox32::ScrollContent(std::int32_t dx, std::int32_t dy) {
  if (dx == 0 && dy == 0) return;
  const TRect client = GetClientRect();
  // Pixels still waiting to be drawn would move away from their dirty mark.
  if (!BufferValid() || std::abs(dx) >= client.Width() || std::abs(dy) >= client.Height()) {
    // A shift by the full client size or more leaves no old pixel to reuse.
    DirtyAll();
    InvalidateClient();
    return;
  }
  // The buffer keeps matching the screen, so a later exposure copies the
  // right pixels; only the strips that came into view are drawn anew.
  Buffer()->Roll(dx, dy, false, 0);
  // Moving right uncovers columns at the left, moving left uncovers them at the right. In 186
  // columns, dx = -30 marks 156 to 185.
  if (dx > 0) AddDirtyRect(Rect(client.Left, client.Top, client.Left + dx, client.Bottom));
  if (dx < 0) AddDirtyRect(Rect(client.Right + dx, client.Top, client.Right, client.Bottom));
  if (dy > 0) AddDirtyRect(Rect(client.Left, client.Top, client.Right, client.Top + dy));
  if (dy < 0) AddDirtyRect(Rect(client.Left, client.Bottom + dy, client.Right, client.Bottom));
  // With a rectangle given, Qt moves only these pixels and leaves child widgets in place; without
  // it the bars and the corner panel would move along.
  scroll(dx, dy, QRect(client.Left, client.Top, client.Width(), client.Height()));
}

TRect TScrollerWinPaintBox32::GetPaintRect() const {
  const std::int32_t x = HorzScrollBar->Position();
  const std::int32_t y = VertScrollBar->Position();
  return Rect(-x, -y, FPaintBoxWidth - x, FPaintBoxHeight - y);
}

void TScrollerWinPaintBox32::resizeEvent(QResizeEvent* event) {
  TWinPaintBox32::resizeEvent(event);
  SetPaintBoxSize(FPaintBoxWidth, FPaintBoxHeight);
}
