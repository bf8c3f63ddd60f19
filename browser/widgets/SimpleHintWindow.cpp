/*
 * Places and paints two kinds of hint window. The plain one frames a text; the balloon works out
 * from the screen quadrant of its anchor where it goes and which corner holds its arrow.
 * ActivateHintTimed measures the text, calls the virtual ActivateHint and then starts the closing
 * timer, so both kinds share one timed path. ActivateHint stores the text, and for the balloon the
 * orientation, before the window shows, since painting reads both.
 */
#include "browser/widgets/SimpleHintWindow.h"

#include "framework/vcl/Colors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>

namespace {

QColor ToQColor(TColor color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

QRect ToQRect(const TRect& rect) { return QRect(rect.Left, rect.Top, rect.Width(), rect.Height()); }

QString ToQString(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Every pixel of the line from a to b, both ends included. The arrow is a few
// pixels big: QPainter's polyline leaves out some corners depending on the
// direction a stroke runs, so its pixels are set one by one.
void PlotLine(QPainter& painter, const QColor& color, TPoint a, TPoint b) {
  // Bresenham's line: dy is kept negative, and error tells which axis steps next. On a diagonal
  // from (-2,4) to (-5,7), dx is 3, dy is -3 and error starts at 0, so each round steps both x and
  // y. On a vertical line dx is 0 and only y moves.
  const int dx = std::abs(b.X - a.X), sx = a.X < b.X ? 1 : -1;
  const int dy = -std::abs(b.Y - a.Y), sy = a.Y < b.Y ? 1 : -1;
  int error = dx + dy;
  for (int x = a.X, y = a.Y;;) {
    painter.fillRect(QRect(x, y, 1, 1), color);
    if (x == b.X && y == b.Y) break;
    const int doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x += sx;
    }
    if (doubled <= dx) {
      error += dx;
      y += sy;
    }
  }
}

// A warm yellow.
constexpr TColor kMarginColor = 5493503;

}  // namespace

TSimpleHintWindow::TSimpleHintWindow(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setFont(QToolTip::font());
  // Window and WindowText are the two roles that the plain paintEvent reads, so the tool tip's
  // colours are copied into them.
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QToolTip::palette().color(QPalette::ToolTipBase));
  colours.setColor(QPalette::WindowText, QToolTip::palette().color(QPalette::ToolTipText));
  setPalette(colours);
  setAutoFillBackground(true);
}

// The timer's callback calls close() on this window, so it must not fire once destruction has
// begun.
TSimpleHintWindow::~TSimpleHintWindow() { FCloseTimer.Stop(); }

TRect TSimpleHintWindow::CalcHintRect(std::int32_t maxWidth, const std::string& text) {
  // The height of 0 is only a start: the bounding rectangle grows downwards as the text wraps. The
  // width is kept at 1 or more because ScreenRectAt can return an empty rectangle when there is no
  // screen.
  const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, std::max(maxWidth, 1), 0),
                                                  Qt::AlignLeft | Qt::TextWordWrap, ToQString(text));
  // Room for the frame and a little air around the text.
  return Rect(0, 0, bounds.width() + 6, bounds.height() + 4);
}

void TSimpleHintWindow::ActivateHint(const TRect& rect, const std::string& text) {
  FText = text;
  setGeometry(ToQRect(rect));
  show();
  // A window that is already visible at the same place would not repaint for a new text by itself.
  update();
}

void TSimpleHintWindow::ActivateHintTimed(std::int32_t x, std::int32_t y, const std::string& text,
                                          std::int32_t time) {
  TRect rect = CalcHintRect(ScreenRectAt(Point(x, y)).Width(), text);
  rect = Rect(x, y, x + rect.Width(), y + rect.Height());
  // A virtual call: the plain window takes the whole rectangle, while the balloon uses only its
  // top-left corner as the anchor and measures the text again.
  ActivateHint(rect, text);
  // A time of 0 or less would keep the window up for weeks as an unsigned
  // interval: it closes at once instead.
  FCloseTimer.Start(static_cast<std::uint32_t>(std::max<std::int32_t>(time, 1)));
}

bool TSimpleHintWindow::HasTimer() const { return FCloseTimer.Active(); }

void TSimpleHintWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect client = rect();
  painter.fillRect(client, palette().color(QPalette::Window));
  painter.setPen(palette().color(QPalette::WindowText));
  // A one-pixel outline covers one pixel more than the rectangle's size, so width and height
  // shrink by 1 to keep the right and bottom edges inside the window.
  painter.drawRect(client.adjusted(0, 0, -1, -1));
  // The insets of 3 at each side and 2 above and below use up the 6 and 4 pixels that CalcHintRect
  // adds.
  painter.drawText(client.adjusted(3, 2, -3, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ToQString(FText));
}

// (0,0) (0,6) (-1,6) (-1,0) (-6,0) ...: a small arrow whose tip is the anchor,
// pointing up and to the right.
const std::array<TPoint, 18> TSimpleHintArrowWindow::ArrowPoints = {{
    {0, 0}, {0, 6}, {-1, 6}, {-1, 0}, {-6, 0}, {-6, 1}, {-2, 1}, {-2, 4}, {-5, 7},
    {-6, 7}, {-3, 4}, {-3, 3}, {-6, 6}, {-7, 6}, {-3, 2}, {-4, 2}, {-7, 5}, {-7, 6},
}};

TSimpleHintArrowWindow::TSimpleHintArrowWindow(QWidget* owner)
    : TSimpleHintWindow(owner), ArrowColor(clBlack), MarginColor(kMarginColor), TextColor(clWhite),
      FrameColor(clBlack) {}

void TSimpleHintArrowWindow::ActivateHint(const TRect& rect, const std::string& text) {
  const TPoint anchor = Point(rect.Left, rect.Top);
  const Qt::Alignment alignment = isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft;
  const QRect bounds =
      fontMetrics().boundingRect(QRect(0, 0, TextWidth, 0), alignment | Qt::TextWordWrap, ToQString(text));
  // ExtraWidth is the strip of 14, the frame of 1 at each side and the text inset of 3 at each
  // side: 14 + 2 + 6 = 22. A text 100 pixels wide thus gives a window of 122, and paintEvent has
  // exactly 100 left for it; changing an inset there means changing this sum, or lines wrap
  // differently.
  const std::int32_t width = bounds.width() + ExtraWidth;
  const std::int32_t height = bounds.height() + ExtraHeight;
  // Must be set before the base call shows the window, since the strip, the arrow and the text
  // area all depend on it.
  FOrientation = HintArrowOrientation(anchor, ScreenRectAt(anchor));
  TSimpleHintWindow::ActivateHint(HintArrowWindowRect(anchor, width, height, FOrientation), text);
}

TPoint TSimpleHintArrowWindow::GetArrowAnchor() const {
  // The tip keeps two pixels clear of the strip's edges. Right and Bottom lie one past the last
  // pixel, hence 3 on those sides against 2 on the others.
  const TRect strip = MarginRect();
  switch (FOrientation) {
    case 0: return Point(strip.Right - 3, strip.Top + 2);
    case 1: return Point(strip.Left + 2, strip.Top + 2);
    case 2: return Point(strip.Right - 3, strip.Bottom - 3);
    default: return Point(strip.Left + 2, strip.Bottom - 3);
  }
}

TRect TSimpleHintArrowWindow::MarginRect() const {
  // Inside the one-pixel frame, on the side of the anchor.
  const std::int32_t w = width();
  const std::int32_t h = height();
  // Orientations 1 and 3 mean an anchor in the left half of the screen. The balloon then lies to
  // its right, so the strip runs down the left edge.
  if (FOrientation == 1 || FOrientation == 3) return Rect(1, 1, 1 + MarginWidth, h - 1);
  return Rect(w - 1 - MarginWidth, 1, w - 1, h - 1);
}

void TSimpleHintArrowWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const std::int32_t w = width();
  const std::int32_t h = height();
  const TRect strip = MarginRect();
  const bool stripLeft = FOrientation == 1 || FOrientation == 3;
  const TRect textArea = stripLeft ? Rect(strip.Right, 1, w - 1, h - 1) : Rect(1, 1, strip.Left, h - 1);
  painter.fillRect(ToQRect(strip), ToQColor(MarginColor));
  // TextColor fills the ground behind the text; the letters themselves are drawn in black further
  // down.
  painter.fillRect(ToQRect(textArea), ToQColor(TextColor));
  painter.setPen(QPen(ToQColor(FrameColor), 0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRect(0, 0, w, h).adjusted(0, 0, -1, -1));

  // The arrow of orientation 0, mirrored towards the anchor's corner.
  const int sx = stripLeft ? -1 : 1;
  // Negating an axis mirrors the arrow about its tip: the point (-7, 6) becomes (7, 6) for
  // orientation 1 and (7, -6) for orientation 3.
  const int sy = (FOrientation == 2 || FOrientation == 3) ? -1 : 1;
  const TPoint anchor = GetArrowAnchor();
  for (std::size_t i = 1; i < ArrowPoints.size(); ++i) {
    const TPoint& from = ArrowPoints[i - 1];
    const TPoint& to = ArrowPoints[i];
    PlotLine(painter, ToQColor(ArrowColor), Point(anchor.X + sx * from.X, anchor.Y + sy * from.Y),
             Point(anchor.X + sx * to.X, anchor.Y + sy * to.Y));
  }

  const TRect textRect = Rect(textArea.Left + 3, textArea.Top + 1, textArea.Right - 3, textArea.Bottom - 1);
  painter.setPen(QPen(ToQColor(clBlack), 0));
  const Qt::Alignment alignment = isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft;
  painter.drawText(ToQRect(textRect), alignment | Qt::AlignTop | Qt::TextWordWrap, ToQString(FText));
}

std::uint8_t HintArrowOrientation(TPoint anchor, const TRect& screen) {
  // The sum is done in 64 bits so that adding half the size to the screen's origin cannot
  // overflow. On a screen of 1920 x 1080 at 0, 0 the middle is 960, 540; an anchor exactly there
  // counts as right and lower, which gives 2.
  const std::int64_t middleX = std::int64_t(screen.Left) + screen.Width() / 2;
  const std::int64_t middleY = std::int64_t(screen.Top) + screen.Height() / 2;
  const bool left = anchor.X < middleX;
  const bool upper = anchor.Y < middleY;
  if (upper) return left ? 1 : 0;
  return left ? 3 : 2;
}

TRect HintArrowWindowRect(TPoint anchor, std::int32_t width, std::int32_t height, std::uint8_t orientation) {
  // Further off for the upper-left quadrant, where the mouse pointer hangs
  // down to the right of its tip.
  const std::int32_t gap = orientation == 1 ? 12 : 5;
  std::int32_t left = anchor.X + gap;
  std::int32_t top = anchor.Y + gap;
  // The defaults put the balloon right of and below the anchor; the right and lower quadrants flip
  // one axis each. With the anchor at 1000, 200, a width of 122 and orientation 0, it spans 873 to
  // 995 across and starts at 205 down.
  if (orientation == 0 || orientation == 2) left = anchor.X - width - gap;
  if (orientation == 2 || orientation == 3) top = anchor.Y - height - gap;
  return Rect(left, top, left + width, top + height);
}

TRect ScreenRectAt(TPoint point) {
  QScreen* screen = QGuiApplication::screenAt(QPoint(point.X, point.Y));
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  const QRect geometry = screen->geometry();
  // The right and bottom edges are computed from the size because QRect's right() and bottom()
  // name the last pixel inside, one less than TRect uses.
  return Rect(geometry.left(), geometry.top(), geometry.left() + geometry.width(), geometry.top() + geometry.height());
}
