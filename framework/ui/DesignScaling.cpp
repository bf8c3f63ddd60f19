/*
 * Converts geometry designed at 96 dots per inch to a widget's screen: one factor comes from the
 * widget's logical resolution, and positions and sizes are multiplied by it and rounded.
 */
#include "framework/ui/DesignScaling.h"

#include <QWidget>

#include <cmath>

namespace {
QRect ScaleRect(const QRect& rect, double factor) {
  return {ScaleDesignLength(rect.x(), factor), ScaleDesignLength(rect.y(), factor),
          ScaleDesignLength(rect.width(), factor), ScaleDesignLength(rect.height(), factor)};
}
}  // namespace

// At 120 dots per inch the factor is 120 / 96 = 1.25, so a design length of 75 becomes 93.75 and
// is rounded to 94.
double DesignScaleFactor(const QWidget* widget) {
  const int dpi = widget->logicalDpiX();
  return dpi > 0 ? static_cast<double>(dpi) / DesignDpi : 1.0;
}

int ScaleDesignLength(int length, double factor) { return static_cast<int>(std::lround(length * factor)); }

// Works on the current geometry, so a second call scales again. The widget's own position is left
// alone.
void ScaleWidgetGeometry(QWidget* widget, double factor) {
  if (factor == 1.0) return;
  // Children first, so a layout that reacts to the outer resize sees them scaled already.
  for (QWidget* child : widget->findChildren<QWidget*>())
    if (!child->isWindow()) child->setGeometry(ScaleRect(child->geometry(), factor));
  widget->resize(ScaleDesignLength(widget->width(), factor), ScaleDesignLength(widget->height(), factor));
}

void ScaleFromDesignDpi(QWidget* widget) { ScaleWidgetGeometry(widget, DesignScaleFactor(widget)); }
