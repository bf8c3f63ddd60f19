#pragma once
// Rectangle arithmetic: an owning list of rectangles, rectangles of doubles
// for positions relative to a reference frame, fitting one rectangle into or
// around another keeping its aspect ratio, and a merger that turns overlapping
// rectangles inside a bounding area into few non-overlapping ones.

#include "framework/vcl/InterfaceList.h"  // EListError
#include "framework/vcl/Object.h"
#include "framework/vcl/Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TRectList : public TObject {
  BV_CLASS(TRectList, TObject)
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  void Clear() { FItems.clear(); }
  // Appends a copy of rect; answers its index.
  int Add(const TRect& rect);
  // Appends every rectangle of list in order (nullptr is ignored), then
  // frees list when freeIt is set.
  void AddList(TRectList* list, bool freeIt);
  // Raise EListError for an index outside the list.
  void GetRect(int index, TRect& rect) const;
  void SetRect(int index, const TRect& rect);
  // The smallest rectangle enclosing every item; all zero for an empty list.
  void GetBounds(TRect& rect) const;

private:
  void CheckIndex(int index) const;
  std::vector<TRect> FItems;
};

// Left, Top, Right, Bottom as doubles, usually relative to a reference
// rectangle (0 = its left or top edge, 1 = its right or bottom edge).
struct TDoubleRect {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;

  bool operator==(const TDoubleRect&) const = default;
};

TDoubleRect DoubleRect(double left, double top, double right, double bottom);
void OffsetDoubleRect(TDoubleRect& r, double dx, double dy);
double DoubleRectWidth(const TDoubleRect& r);   // |Right - Left|
double DoubleRectHeight(const TDoubleRect& r);  // |Bottom - Top|
// True only when width and height are both 0.
bool IsEmptyDoubleRect(const TDoubleRect& r);

// r's edges as fractions of reference's width and height, measured from its
// top-left. A reference of zero width or height gives infinite or NaN values.
void AbsoluteToRelativeRect(const TRect& r, const TRect& reference, TDoubleRect& rel);
// The inverse, truncating toward zero. A non-finite value in rel gives the
// empty rectangle at reference's top-left; edges beyond the int32 range are
// clamped to it.
void RelativeToAbsoluteRect(const TDoubleRect& rel, const TRect& reference, TRect& r);

// True when r has no area (Right <= Left or Bottom <= Top), as Windows' IsRectEmpty.
bool IsEmptyRect(const TRect& r);

// Moves r so its top-left is (x, y), keeping its size.
void MoveRectTo(std::int32_t x, std::int32_t y, TRect& r);
// Moves r so (x, y) is its centre (half sizes rounded toward zero).
void CenterRectAt(TRect& r, std::int32_t x, std::int32_t y);
void CopyRectTo(const TRect& r, TRect& dest);

// The largest rectangle of source's aspect ratio inside target (at least
// 1 x 1), centred or at target's top-left. An empty source gives target.
void FitRectInto(const TRect& source, const TRect& target, bool center, TRect& result);
// The smallest rectangle of source's aspect ratio covering target (at least
// 1 x 1), centred (overhanging equally on both sides) or at target's
// top-left. An empty source has no aspect ratio and gives target.
void FitRectAround(const TRect& source, const TRect& target, bool center, TRect& result);

// Keeps, per horizontal band of the bounds, the sorted spans that added
// rectangles cover. Rows tile the bounds from top to bottom without gaps;
// spans within a row neither overlap nor touch.
class TRectMerger : public TObject {
  BV_CLASS(TRectMerger, TObject)
public:
  struct TSpan {
    std::int32_t Left = 0;
    std::int32_t Right = 0;  // exclusive
    bool operator==(const TSpan&) const = default;
  };
  struct TRow {
    std::int32_t Top = 0;
    std::int32_t Bottom = 0;  // exclusive
    std::vector<TSpan> Spans;
  };

  // Drops all rows and starts over with one empty row covering bounds.
  void Reset(const TRect& bounds);
  // Rectangles are clipped to the bounds; those outside them or empty after
  // clipping are ignored.
  void AddRect(const TRect& rect);
  // AddRect for every item in order; nullptr is ignored.
  void AddRectList(const TRectList* list);
  // Joins adjacent rows with equal spans, so each distinct band is one row.
  void Optimize();
  // Appends to list the covered rectangles (one per span and row) or the
  // uncovered ones (the gaps of each row, zero-width gaps included).
  void GetRects(TRectList& list, bool covered) const;
  // A new list filled by GetRects; the caller frees it.
  TRectList* CreateRectList(bool covered) const;
  // True when there are no rows (after Reset there always is one).
  bool IsEmpty() const { return FRows.empty(); }
  void Clear() { FRows.clear(); }

  const TRect& Bounds() const { return FBounds; }
  const std::vector<TRow>& Rows() const { return FRows; }

private:
  void SplitRow(std::size_t index, std::int32_t y);
  static void AddSpan(TRow& row, std::int32_t left, std::int32_t right);

  TRect FBounds;
  std::vector<TRow> FRows;
};
