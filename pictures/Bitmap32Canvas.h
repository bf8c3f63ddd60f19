#pragma once
// Inside the pictures library only: QImages that wrap a bitmap's own pixels.
// Such an image is never copied and never handed out (a copy would detach and
// paint into a private buffer); it lives no longer than the painting.

#include "pictures/Bitmap32.h"

#include <QFont>
#include <QImage>
#include <QPainter>

// A writable image over the pixels. ARGB32 composites correctly onto
// translucent pixels; RGB32 lays colours over them as if they were opaque
// (the blend combine mode), still keeping the alpha of "colour over pixel".
inline QImage WrapBitmap32(TBitmap32& bitmap, QImage::Format format) {
  return QImage(reinterpret_cast<uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
                static_cast<qsizetype>(bitmap.Width()) * 4, format);
}

// A read-only image over the pixels.
inline QImage WrapBitmap32(const TBitmap32& bitmap, QImage::Format format) {
  return QImage(reinterpret_cast<const uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
                static_cast<qsizetype>(bitmap.Width()) * 4, format);
}

struct TBitmap32::TCanvasState {
  explicit TCanvasState(TBitmap32& bitmap) : image(WrapBitmap32(bitmap, QImage::Format_ARGB32)), painter(&image) {}
  QImage image;
  QPainter painter;
};

// The QFont of a bitmap font; antialiased unless told otherwise. Needs a
// running QGuiApplication.
QFont MakeQFont(const TBitmap32Font& font, bool antialias = true);
bool CanDrawText();
