// Colour checks on grabs of the X screen, for the screen tests.
#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <cstdlib>

namespace screen_pixels {

// JPEG and the thumbnail's scaling move a solid colour a little.
inline bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 16 && std::abs(qGreen(a) - qGreen(b)) <= 16 &&
         std::abs(qBlue(a) - qBlue(b)) <= 16;
}

// Pixels of the grab inside a widget's area that are near colour.
inline int PixelsNear(const QImage& shot, QWidget* widget, QRgb colour) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const qreal scale = shot.width() / static_cast<qreal>(screen->geometry().width());
  const QRect area =
      QRect((widget->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft()) * scale, widget->size() * scale)
          .intersected(shot.rect());
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) count += Near(shot.pixel(x, y), colour) ? 1 : 0;
  return count;
}

}  // namespace screen_pixels
