#pragma once
// The drop zones of a view: a point in the outer fifth of a view docks the
// dragged view beside it on that side, a point in the centre gathers both as
// tabs.

#include "framework/vcl/Types.h"
#include "views/docking/ViewManagerDockTree.h"

struct TDropZoneResult {
  bool Found = false;
  TAlign Side = alNone;   // alLeft, alTop, alRight, alBottom or alClient
  TRect PreviewRect;      // in the view's client coordinates
};

// The zone of point in a view of the given client size; Found is false when
// the point lies in none (outside the view).
TDropZoneResult DropZone(std::int32_t width, std::int32_t height, TPoint point);
