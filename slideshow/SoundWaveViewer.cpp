/*
 * Paints a waveform in layers, each over the one before: background and frame, peaks, centre line,
 * then the volume line with its key markers. The shown time range is first turned into a range of
 * peak indices, which is drawn as a line when peaks are fewer than pixels and as one vertical
 * stroke per column otherwise. Wave and volume line share the same inner area, one pixel inside
 * the frame.
 */
#include "slideshow/SoundWaveViewer.h"

#include "pictures/Bitmap32.h"
#include "pictures/SoundWaveData.h"
#include "pictures/SystemColors.h"
#include "slideshow/TimeToValue.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <vector>

namespace {

// fromRgba keeps the alpha of the colour, which QColor's constructor from a QRgb would ignore.
QColor WaveViewerColor(TColor color) { return QColor::fromRgba(ColorToColor32(color)); }

}  // namespace

void TSoundWaveViewer::Draw(TBitmap32* bitmap, const TRect& rect) const {
  if (bitmap == nullptr || rect.Width() <= 0 || rect.Height() <= 0) return;
  QPainter* painter = bitmap->Canvas();
  if (painter == nullptr) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  const QRect whole(rect.Left, rect.Top, rect.Width(), rect.Height());
  // Cuts off volume keys and markers that fall outside the rectangle.
  painter->setClipRect(whole);

  if (Selected) {
    painter->fillRect(whole, WaveViewerColor(clHighlight));
  } else {
    QLinearGradient background(0, rect.Top, 0, rect.Bottom);
    background.setColorAt(0, WaveViewerColor(clWindow));
    background.setColorAt(1, WaveViewerColor(clBtnFace));
    painter->fillRect(whole, background);
  }
  painter->setBrush(Qt::NoBrush);
  painter->setPen(QPen(WaveViewerColor(clBtnShadow), 0));
  // A one-pixel outline covers one pixel more than the QRect's size each way, hence the -1.
  painter->drawRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));

  const std::int32_t left = rect.Left + 1;
  const std::int32_t top = rect.Top + 1;
  const std::int32_t width = rect.Width() - 2;
  const std::int32_t height = rect.Height() - 2;
  // A rectangle up to 2 pixels wide or high has no inside; the painter's state must still be
  // restored.
  if (width <= 0 || height <= 0) {
    painter->restore();
    return;
  }
  const std::int32_t centre = top + height / 2;
  // With height 48, peak 127 gives 127 * 24 / 128 = 23 rows above the centre. Peak -128 gives 24
  // below, one row past the area, which the clamp pulls back.
  const auto peakY = [&](std::int32_t peak) {
    return std::clamp(centre - peak * (height / 2) / 128, top, top + height - 1);
  };

  // The peaks of the part shown.
  const std::int32_t totalMs = WaveData ? WaveData->GetTotalMs() : 0;
  const std::int32_t count = WaveData ? WaveData->GetCount() : 0;
  const bool part = EndMs > StartMs && StartMs >= 0 && totalMs > 0;
  const std::int32_t fromMs = part ? StartMs : 0;
  const std::int32_t toMs = part ? EndMs : totalMs;
  std::int64_t first = 0;
  std::int64_t last = count;
  if (part) {
    // The product is taken in 64 bits, as milliseconds times peaks can exceed 32. For 2500 to 5000
    // ms of 10000 ms with 2000 peaks, the range is 500 to 1000.
    first = std::clamp<std::int64_t>(std::int64_t(StartMs) * count / totalMs, 0, count);
    last = std::clamp<std::int64_t>(std::int64_t(EndMs) * count / totalMs, first, count);
  }
  const std::int64_t shown = last - first;
  painter->setPen(QPen(WaveViewerColor(Selected ? clHighlightText : clWindowText), 0));
  if (shown > 0 && shown < width) {
    // Fewer peaks than pixels: a line through them.
    QPolygon line;
    for (std::int64_t i = 0; i < shown; ++i) {
      // Spreads the peaks from edge to edge: 5 peaks over width 101 lie at 0, 25, 50, 75 and 100.
      // A single peak would divide by zero.
      const std::int64_t x = shown == 1 ? 0 : i * (width - 1) / (shown - 1);
      line << QPoint(left + static_cast<int>(x), peakY(WaveData->GetPeak(static_cast<std::int32_t>(first + i))));
    }
    if (shown == 1)
      painter->drawPoint(line[0]);
    else
      painter->drawPolyline(line);
  } else if (shown > 0) {
    // More peaks than pixels: each column spans the lowest and the highest
    // peak of its share.
    for (std::int32_t column = 0; column < width; ++column) {
      // Shares adjoin, so no peak is skipped: 1000 peaks over 300 columns give 0 to 3, 3 to 6, 6
      // to 10, each end excluded.
      const std::int64_t from = first + shown * column / width;
      const std::int64_t to = std::max(from + 1, first + shown * (column + 1) / width);
      std::int32_t low = 127;
      std::int32_t high = -128;
      for (std::int64_t i = from; i < to; ++i) {
        const std::int32_t peak = WaveData->GetPeak(static_cast<std::int32_t>(i));
        low = std::min(low, peak);
        high = std::max(high, peak);
      }
      const int x = left + column;
      if (low == high)
        painter->drawPoint(x, peakY(low));
      else
        painter->drawLine(x, peakY(high), x, peakY(low));
    }
  }
  painter->setPen(QPen(QColor(255, 143, 0, 50), 0));
  painter->drawLine(left, centre, left + width - 1, centre);

  // The volume line: keys by time across, by value up from the bottom.
  if (VolumeCurve != nullptr && VolumeCurve->GetCount() > 0 && toMs > fromMs) {
    const std::int32_t bottom = top + height - 1;
    std::vector<QPoint> keys;
    for (int i = 0; i < VolumeCurve->GetCount(); ++i) {
      const auto* key = static_cast<const TTimeIntegerValue*>(VolumeCurve->GetKey(i));
      // For 2000 to 6000 ms and width 401, a key at 3000 ms lies 100 pixels in. Keys outside the
      // range stay in the line, so that it enters and leaves at the right slope.
      const std::int64_t x = left + (std::int64_t(key->Time) - fromMs) * (width - 1) / (toMs - fromMs);
      const std::int32_t value = std::clamp(key->Value, 0, 255);
      keys.emplace_back(static_cast<int>(std::clamp<std::int64_t>(x, -0x100000, 0x100000)),
                        bottom - value * (height - 1) / 255);
    }
    QPolygon line;
    // Before the first key and after the last the volume runs level to the edges.
    line << QPoint(left, keys.front().y());
    for (const QPoint& key : keys) line << key;
    line << QPoint(left + width - 1, keys.back().y());
    painter->setPen(QPen(QColor(255, 143, 0), 0));
    painter->drawPolyline(line);
    for (const QPoint& key : keys) {
      const QRect marker(key.x() - 3, key.y() - 3, 7, 7);
      painter->fillRect(marker, QColor(48, 48, 143, 120));
      painter->setPen(QPen(QColor(255, 255, 255, 200), 0));
      painter->drawRect(marker.adjusted(0, 0, -1, -1));
    }
  }
  painter->restore();
}
