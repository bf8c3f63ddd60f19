#include "browser/widgets/URL.h"

#include "framework/ui/MessageBoxes.h"

#include <QColor>
#include <QMouseEvent>
#include <QPalette>

TURL::TURL(QWidget* parent) : QLabel(parent) {
  QFont linkFont = font();
  linkFont.setUnderline(true);
  setFont(linkFont);
  QPalette linkPalette = palette();
  linkPalette.setColor(QPalette::WindowText, QColor(0x80, 0, 0));  // maroon
  setPalette(linkPalette);
  setCursor(Qt::PointingHandCursor);
}

void TURL::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // A click is a press and release on the label with the primary button.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  if (!FURL.empty()) OpenUrl(FURL);
}
