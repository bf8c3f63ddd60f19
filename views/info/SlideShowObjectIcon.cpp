/*
 * Draws the icon onto a transparent ARGB image of the icon's own size; nil, a missing icon or an
 * empty one gives a null image.
 */
#include "views/info/SlideShowObjectIcon.h"

#include "pictures/Bitmap32Imp.h"
#include "slideshow/SlideShowObject.h"

#include <QPainter>

QImage SlideShowObjectIconImage(TSlideShowObject* obj) {
  if (obj == nullptr) return {};
  TOwnedObject<TBitmap32Imp> icon = obj->GetIcon();
  if (!icon || icon->Empty()) return {};
  QImage image(icon->Width(), icon->Height(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  icon->DrawToPainter(painter, 0, 0, true);
  return image;
}
