// The grabbers of the docked views: two raised lines, the view's caption in
// a small raised box over them and a close button.
#include "views/docking/ViewManagerDockTree.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace {

// A raised frame over the pixels (x1, y1) - (x2, y2), both corners included:
// highlight on top and left, shadow on bottom and right.
void Frame3D(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& highlight, const QColor& shadow) {
  if (x2 < x1 || y2 < y1) return;
  painter.fillRect(x1, y1, x2 - x1 + 1, 1, highlight);
  painter.fillRect(x1, y1, 1, y2 - y1 + 1, highlight);
  painter.fillRect(x1, y2, x2 - x1 + 1, 1, shadow);
  painter.fillRect(x2, y1, 1, y2 - y1 + 1, shadow);
}

// The close button: a raised 10 x 10 button face with a black cross, drawn
// here rather than by the style, so it looks the same on every platform.
void DrawCloseButton(QPainter& painter, int left, int top, const QPalette& palette) {
  constexpr int size = 10;
  painter.fillRect(left, top, size, size, palette.color(QPalette::Button));
  Frame3D(painter, left, top, left + size - 1, top + size - 1, palette.color(QPalette::Light),
          palette.color(QPalette::Dark));
  for (int i = 0; i < 4; ++i) {
    for (int dx = 0; dx < 2; ++dx) {
      painter.fillRect(left + 3 + i + dx, top + 3 + i, 1, 1, Qt::black);
      painter.fillRect(left + 6 - i + dx, top + 3 + i, 1, 1, Qt::black);
    }
  }
}

}  // namespace

TRect TViewManagerDockTree::GrabberRect(TDockTreeClient* control) const {
  TRect rect = control->GetBounds();
  if (FSite->GrabbersOnLeft()) rect.Left -= GrabberSize;
  else rect.Top -= GrabberSize;
  return rect;
}

void TViewManagerDockTree::PaintSite(QPainter& painter, const QFont& siteFont, const QPalette& palette) const {
  for (TDockTreeClient* client : FSite->GetDockClients()) {
    if (!client->IsVisible() || !FindControlZone(client)) continue;
    PaintDockFrame(painter, client, GrabberRect(client), siteFont, palette);
  }
}

void TViewManagerDockTree::PaintDockFrame(QPainter& painter, TDockTreeClient* control, const TRect& frame,
                                          const QFont& siteFont, const QPalette& palette) const {
  const QColor highlight = palette.color(QPalette::Light);
  const QColor shadow = palette.color(QPalette::Dark);
  const QColor face = palette.color(QPalette::Button);
  constexpr int g = GrabberSize - 2;
  int left = frame.Left, top = frame.Top + 1, right = frame.Right, bottom = frame.Bottom + 1;
  painter.save();
  if (FSite->GrabbersOnLeft()) {
    if (FAllowDocking) DrawCloseButton(painter, left + 1, top + 1, palette);
    Frame3D(painter, left + 3, top + g + 1, left + 5, bottom - 2, highlight, shadow);
    Frame3D(painter, left + 6, top + g + 1, left + 8, bottom - 2, highlight, shadow);
    painter.restore();
    return;
  }
  if (FAllowDocking) {
    right -= 11;
    DrawCloseButton(painter, right, top + 1, palette);
  }
  Frame3D(painter, left + 2, top + 3, right - 3, top + 5, highlight, shadow);
  Frame3D(painter, left + 2, top + 6, right - 3, top + 8, highlight, shadow);
  const std::string caption = control->GetCaption();
  if (!caption.empty()) {
    QFont font = siteFont;
    font.setFamily(QStringLiteral("Arial"));
    // A cell height (ascent + descent) of g, not an em size of g.
    font.setPixelSize(g);
    const int cellHeight = QFontMetrics(font).height();
    if (cellHeight > g) font.setPixelSize(std::max(1, (g * g + cellHeight / 2) / cellHeight));
    painter.setFont(font);
    const QString text = QString::fromStdString(caption);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text);
    const int boxWidth = textWidth + 6;
    const int areaLeft = left, areaRight = right - 3;
    int boxLeft = areaLeft + (areaRight - areaLeft - boxWidth) / 2;
    int boxRight = boxLeft + boxWidth;
    boxLeft = std::max(boxLeft, areaLeft);
    boxRight = std::min(boxRight, areaRight);
    if (boxRight > boxLeft) {
      const int boxBottom = top + g - 1;
      painter.fillRect(boxLeft, top, boxRight - boxLeft, g, face);
      painter.setClipRect(boxLeft, top, boxRight - boxLeft, g);
      painter.setPen(Qt::black);
      painter.drawText(QRect(boxLeft + 3, top, boxRight - boxLeft - 3, g), Qt::AlignLeft | Qt::AlignVCenter, text);
      painter.setClipping(false);
      Frame3D(painter, boxLeft, top, boxRight - 1, boxBottom, highlight, shadow);
      // Where the two lines meet the box's frame, the frame is opened.
      for (const int x : {boxLeft, boxRight - 1})
        for (const int y : {top + 4, top + 7}) painter.fillRect(x, y, 1, 1, face);
    }
  }
  painter.restore();
}
