/*
 * Sorts a point into one of five zones cut at the fifths of a view's width and height, and pairs
 * the zone with the preview rectangle to show.
 */
#include "views/docking/DropZone.h"

namespace {

bool Contains(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, TPoint p) {
  return p.X >= left && p.X < right && p.Y >= top && p.Y < bottom;
}

}  // namespace

TDropZoneResult DropZone(std::int32_t width, std::int32_t height, TPoint point) {
  const std::int32_t w = width, h = height;
  // Division rounds down: at width 103 a fifth is 20, so the right zone starts at 80 and takes the
  // 3 pixels over.
  const std::int32_t fifthW = w / 5, fifthH = h / 5;
  TDropZoneResult result;
  auto found = [&result](TAlign side, TRect preview) {
    result.Found = true;
    result.Side = side;
    result.PreviewRect = preview;
    return result;
  };
  // Left and right span the full height, so the corners are theirs.
  if (Contains(0, 0, fifthW, h, point)) return found(alLeft, Rect(0, 0, w / 2, h));
  if (Contains(fifthW, 0, fifthW * 4, fifthH, point)) return found(alTop, Rect(0, 0, w, h / 2));
  if (Contains(fifthW * 4, 0, w, h, point)) return found(alRight, Rect(w / 2, 0, w, h));
  if (Contains(fifthW, fifthH * 4, fifthW * 4, h, point)) return found(alBottom, Rect(0, h / 2, w, h));
  if (Contains(fifthW, fifthH, fifthW * 4, fifthH * 4, point))
    return found(alClient, Rect(fifthW, fifthH, fifthW * 4, fifthH * 4));
  return result;
}
