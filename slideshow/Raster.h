#pragma once
// The snap grid of the layout views and editors.
//
// Grid lines are positions normalised to the drawing area (0 the left or top
// edge, 1 the right or bottom edge). BuildLines lays out square cells in
// pixels; editors may instead fill XLines/YLines with lines of their own (the
// positions of other items), ascending, and snap against those.
//
// A value snaps to its nearest line when its distance from that line, as a
// fraction of half the cell it lies in, is at most SnapFactor (and, when
// MaxDistance is not 0, the distance itself is at most MaxDistance).
//
//   TRaster raster;
//   raster.BuildLines(800, 600, false);   // 23 vertical, 17 horizontal lines
//   TPoint snapped;
//   if (raster.SnapPoint(mouse, 800, 600, snapped)) ...

#include "framework/RectTools.h"
#include "framework/Tools.h"
#include "framework/vcl/Object.h"
#include "framework/vcl/Types.h"

#include <cstdint>
#include <span>

class TRaster : public TObject {
  BV_CLASS(TRaster, TObject)
public:
  TRaster() = default;

  // Lays out square cells over a Width × Height pixel area: Divisions cells
  // across the width, or more across the height when the area is tall. Sizes
  // below 1 count as 1. With addHalves the edges and the centre lines (0, 0.5,
  // 1) are added to both lists. Each line is held once.
  virtual void BuildLines(std::int32_t width, std::int32_t height, bool addHalves);
  // BuildLines with a size of 0 first completed from the other size and the
  // aspect (both sizes given: used as they are; an aspect value of 0: the
  // missing size copies the other).
  virtual void BuildLinesForAspect(std::int32_t width, std::int32_t height, long double aspectWidth,
                                   long double aspectHeight, bool addHalves);

  void ClearLines();

  // The snapping rule over one ascending list; ignores SnapEnabled and
  // SnapRange. result is the nearest line when it snaps, else x.
  bool SnapValue(const TExtendedList& lines, long double x, long double& result) const;
  // SnapValue over XLines (YLines) for a value inside SnapRange while
  // snapping is on; otherwise result is the value and the answer false.
  bool SnapXValue(long double x, long double& result) const;
  bool SnapYValue(long double y, long double& result) const;
  // SnapValue's result over XLines, without the checks of SnapXValue.
  long double SnapX(long double x) const;

  // A pixel position a in an area of size pixels (below 1 counts as 1):
  // the snapped pixel position and true, or a and false.
  bool SnapXInt(std::int32_t a, std::int32_t size, std::int32_t& r) const;
  bool SnapYInt(std::int32_t a, std::int32_t size, std::int32_t& r) const;
  // Both axes, each evaluated; true when either snapped.
  bool SnapPoint(TPoint p, std::int32_t width, std::int32_t height, TPoint& r) const;
  // The common offset that snaps a group of points: per axis the most
  // negative move of the points that snapped; (0, 0) and false when none did.
  bool SnapPoints(std::span<const TPoint> points, std::int32_t width, std::int32_t height, TPoint& offset) const;

  bool Visible = false;  // kept for the views; the raster itself ignores it
  std::int32_t Divisions = 24;
  bool SnapEnabled = true;
  long double SnapFactor = 0.5L;
  long double MaxDistance = 0;  // normalised units; 0 = no limit
  TDoubleRect SnapRange{0, 0, 1, 1};
  TExtendedList XLines;  // x positions of the vertical lines, ascending
  TExtendedList YLines;  // y positions of the horizontal lines, ascending
  std::int32_t UsedDivisions = 0;
};
