/*
 * Paints a progress bar as two parts that meet at a point computed from the position. RenderImage
 * rebuilds the two gradients if they are stale, finds the split and fills each part from a
 * gradient, a bitmap or a plain colour; paintEvent draws the result. Setters that affect the
 * gradients go through MarkGradients, while position, maximum and style only ask for a repaint.
 * The scaling is done in 64-bit integers, with no floating point.
 */
#include "framework/ui/VantoPrgrBr.h"

#include "pictures/SystemColors.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace {

// numerator / denominator (denominator > 0) rounded to the nearest integer,
// ties to even, exactly.
std::int64_t DivideRoundEven(std::int64_t numerator, std::int64_t denominator) {
  std::int64_t quotient = numerator / denominator;
  std::int64_t remainder = numerator % denominator;
  // C++ division cuts toward zero, so a negative remainder is turned into the floor form first: -7
  // / 2 goes from -3 rest -1 to -4 rest 1.
  if (remainder < 0) {
    quotient -= 1;
    remainder += denominator;
  }
  // On a tie only an odd quotient goes up: 5 / 2 stays 2, 7 / 2 becomes 4, and -7 / 2 stays -4.
  if (2 * remainder > denominator || (2 * remainder == denominator && quotient % 2 != 0)) quotient += 1;
  return quotient;
}

QRgb ToRgb(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// Step 0 gives from and step equal to steps gives to; steps must be above 0. From 0 to 255, step 1
// of 2 is 127.5 and becomes 128.
int Blend(int from, int to, std::int64_t step, std::int64_t steps) {
  return static_cast<int>(DivideRoundEven(from * steps + (to - from) * step, steps));
}

TColor BlendColor(TColor from, TColor to, std::int64_t step, std::int64_t steps) {
  return RGBToColor(static_cast<std::uint8_t>(Blend(GetRValue(from), GetRValue(to), step, steps)),
                    static_cast<std::uint8_t>(Blend(GetGValue(from), GetGValue(to), step, steps)),
                    static_cast<std::uint8_t>(Blend(GetBValue(from), GetBValue(to), step, steps)));
}

// A rectangle along the bar from start to end (exclusive) and across it from
// the border to the far border.
QRect BarRect(int start, int end, int border, int across, TProgressBarDirection direction) {
  // QRect's corners are inclusive, hence the - 1. Equal start and end give a width of 0, an empty
  // rectangle.
  if (direction == pbdHorizontal) return QRect(QPoint(start, border), QPoint(end - 1, across - border - 1));
  return QRect(QPoint(border, start), QPoint(across - border - 1, end - 1));
}

// Copies each pixel to the place it has in the picture, without scaling. Where the picture is
// smaller than rect the background stays, and a null picture draws nothing.
void CopyPart(QPainter& painter, const QRect& rect, const QImage& picture) {
  const QRect part = rect.intersected(picture.rect());
  if (!part.isEmpty()) painter.drawImage(part.topLeft(), picture, part);
}

QImage ToImage(const TBitmap& bitmap) {
  QImage image(bitmap.GetWidth(), bitmap.GetHeight(), QImage::Format_RGB32);
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x) image.setPixel(x, y, ToRgb(bitmap.GetPixel(x, y)));
  return image;
}

}  // namespace

TColor DarkenColor(TColor color, int amount) {
  // Channels stop at 0 instead of wrapping round: 200 less 150 is 50, 60 less 100 is 0.
  const auto darken = [amount](int channel) { return static_cast<std::uint8_t>(std::max(0, channel - amount)); };
  return RGBToColor(darken(GetRValue(color)), darken(GetGValue(color)), darken(GetBValue(color)));
}

// Gives the distance from the near border to the point where the two parts meet. It can lie one
// past the inner length, so the caller has to clamp it.
int ProgressBarSplit(std::int32_t position, std::int32_t max, int length, int border, TProgressBarDirection direction) {
  // At least 1, as it is the divisor below.
  const std::int64_t range = std::max<std::int32_t>(max, 1);
  const std::int64_t done = std::clamp<std::int64_t>(position, 0, range);
  // A vertical bar is measured from the top, so its split moves up as the position grows.
  const std::int64_t part = direction == pbdHorizontal ? done : range - done;
  const std::int64_t inner =
      static_cast<std::int64_t>(std::max(length, 0)) - 2 * static_cast<std::int64_t>(std::max(border, 0)) + 1;
  // Length 100, no border, position 25 of 100: horizontally 25 * 101 / 100 = 25.25 gives 25,
  // vertically 75 * 101 / 100 = 75.75 gives 76.
  const std::int64_t split = DivideRoundEven(part * inner, range);
  // A very large border makes the inner length, and with it the split, fall below the range of
  // int.
  return static_cast<int>(std::clamp<std::int64_t>(split, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QImage ProgressGradient(int width, int height, int border, TProgressBarDirection direction, TColor start,
                        TColor middle, TColor end, TColor background) {
  QImage image(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
  image.fill(ToRgb(background));
  // A zero width or height gives a null image, on which no painter can work.
  if (image.isNull()) return image;
  start = ColorToRGB(start);
  middle = ColorToRGB(middle);
  end = ColorToRGB(end);
  const int length = direction == pbdHorizontal ? width : height;
  const int across = direction == pbdHorizontal ? height : width;
  border = std::max(border, 0);
  // Borders that meet leave no line to draw, only background. Doubling in 64 bits keeps a huge
  // border from overflowing.
  if (2 * static_cast<std::int64_t>(border) >= std::min(length, across)) return image;
  const int lines = length - 2 * border;
  // The first half reaches the middle colour at line half, the second half
  // the end colour at the last line.
  const int half = lines / 2;
  QPainter painter(&image);
  for (int line = 0; line < lines; ++line) {
    TColor color;
    if (line < half)
      color = BlendColor(start, middle, line, half);
    else if (lines - 1 > half)
      color = BlendColor(middle, end, line - half, lines - 1 - half);
    else
      color = middle;
    if (line % 3 == 2) color = DarkenColor(color, 100);
    painter.fillRect(BarRect(border + line, border + line + 1, border, across, direction), QColor(ToRgb(color)));
  }
  return image;
}

TVantoProgressBar::TVantoProgressBar(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted from our own picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TVantoProgressBar::SetPosition(std::int32_t value) {
  // The clamp needs FMax not below 0; SetMax keeps it at 1 or more.
  value = std::clamp(value, 0, FMax);
  if (value == FPosition) return;
  FPosition = value;
  update();
}

void TVantoProgressBar::SetMax(std::int32_t value) {
  value = std::max(value, 1);
  if (value == FMax) return;
  FMax = value;
  // Keeps the position within the new maximum. Raising the maximum later does not bring the old
  // position back.
  FPosition = std::min(FPosition, FMax);
  update();
}

void TVantoProgressBar::SetBitmapFirst(const TBitmap& value) {
  FBitmapFirst.Assign(const_cast<TBitmap*>(&value));
  FPictureFirst = ToImage(FBitmapFirst);
  SetBitmapstyle(pbsBitmap);
  // Needed when the style was pbsBitmap already: SetBitmapstyle then returns early and asks for no
  // repaint.
  update();
}

void TVantoProgressBar::SetBitmapSecond(const TBitmap& value) {
  FBitmapSecond.Assign(const_cast<TBitmap*>(&value));
  FPictureSecond = ToImage(FBitmapSecond);
  SetBitmapstyle(pbsBitmap);
  update();
}

// The gradients do not depend on the style, so they are not marked here.
void TVantoProgressBar::SetBitmapstyle(TProgressBitmapStyle value) {
  if (value == FBitmapstyle) return;
  FBitmapstyle = value;
  update();
}

void TVantoProgressBar::SetDirection(TProgressBarDirection value) {
  if (value == FDirection) return;
  FDirection = value;
  MarkGradients();
}

void TVantoProgressBar::SetColorFirst(TColor value) {
  if (value == FColorFirst) return;
  FColorFirst = value;
  MarkGradients();
}

void TVantoProgressBar::SetColorSecond(TColor value) {
  if (value == FColorSecond) return;
  FColorSecond = value;
  MarkGradients();
}

void TVantoProgressBar::SetColorThird(TColor value) {
  if (value == FColorThird) return;
  FColorThird = value;
  MarkGradients();
}

void TVantoProgressBar::SetColorBackground(TColor value) {
  if (value == FColorBackground) return;
  FColorBackground = value;
  MarkGradients();
}

void TVantoProgressBar::SetBorder(int value) {
  value = std::max(value, 0);
  if (value == FBorder) return;
  FBorder = value;
  MarkGradients();
}

void TVantoProgressBar::SetFromLeftTop(bool value) {
  if (value == FFromLeftTop) return;
  FFromLeftTop = value;
  MarkGradients();
}

// Only sets the flag; the work waits for the next RenderImage. Several colour setters in a row
// thus cost one rebuild.
void TVantoProgressBar::MarkGradients() {
  FGradientsMarked = true;
  update();
}

void TVantoProgressBar::RebuildGradients() {
  // Turning the bar round swaps the end colours, while FColorThird stays in the middle of both
  // gradients.
  const TColor start = FFromLeftTop ? FColorFirst : FColorSecond;
  const TColor end = FFromLeftTop ? FColorSecond : FColorFirst;
  FGradientFirst = ProgressGradient(width(), height(), FBorder, FDirection, start, FColorThird, end, FColorBackground);
  // The second gradient has the same colours, 150 darker per channel. ColorToRGB comes first,
  // since DarkenColor works on plain channel values.
  FGradientSecond = ProgressGradient(width(), height(), FBorder, FDirection, DarkenColor(ColorToRGB(start), 150),
                                     DarkenColor(ColorToRGB(FColorThird), 150), DarkenColor(ColorToRGB(end), 150),
                                     FColorBackground);
  FGradientsMarked = false;
}

QImage TVantoProgressBar::RenderImage() {
  // A hidden widget hears of its new size only when it is shown.
  if (FGradientsMarked || FGradientFirst.size() != size()) RebuildGradients();
  QImage image(std::max(width(), 0), std::max(height(), 0), QImage::Format_RGB32);
  image.fill(ToRgb(FColorBackground));
  if (image.isNull()) return image;

  const int length = FDirection == pbdHorizontal ? width() : height();
  const int across = FDirection == pbdHorizontal ? height() : width();
  const int inner = length - FBorder;
  // Horizontal, at full position, with length 100 and border 2 the split is 97; 2 + 97 = 99 is
  // then cut to 98, where the far border starts.
  const int split = ProgressBarSplit(FPosition, FMax, length, FBorder, FDirection);
  // The rounded split may reach one past the far border.
  const int middle = static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(FBorder) + split, FBorder,
                                                                std::max(FBorder, inner)));
  // Both parts share middle as an exclusive end and a start, so they leave no gap and do not
  // overlap. At either end of the range one of them can be empty.
  const QRect firstPart = BarRect(FBorder, middle, FBorder, across, FDirection);
  const QRect secondPart = BarRect(middle, inner, FBorder, across, FDirection);

  QPainter painter(&image);
  switch (FBitmapstyle) {
    case pbsBitmap:
    case pbsVUMeter: {
      const QImage& first = FBitmapstyle == pbsBitmap ? FPictureFirst : FGradientFirst;
      const QImage& second = FBitmapstyle == pbsBitmap ? FPictureSecond : FGradientSecond;
      // Without FFromLeftTop the two pictures change sides; the split itself stays where it is.
      CopyPart(painter, firstPart, FFromLeftTop ? first : second);
      CopyPart(painter, secondPart, FFromLeftTop ? second : first);
      break;
    }
    // Any other style is drawn in two plain colours, without the third colour or the stripes.
    default: {
      const QColor first(ToRgb(FColorFirst));
      const QColor second(ToRgb(FColorSecond));
      if (!firstPart.isEmpty()) painter.fillRect(firstPart, FFromLeftTop ? first : second);
      if (!secondPart.isEmpty()) painter.fillRect(secondPart, FFromLeftTop ? second : first);
      break;
    }
  }
  return image;
}

void TVantoProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The image has the widget's size and is filled with the background first, so no pixel is left
  // unpainted, as the opaque paint attribute demands.
  painter.drawImage(0, 0, RenderImage());
}

void TVantoProgressBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  MarkGradients();
}
