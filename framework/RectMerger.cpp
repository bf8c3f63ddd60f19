// TRectMerger of RectTools.h: rows of spans, split where added rectangles
// start and end, so the covered area is always a set of disjoint bands.
#include "framework/RectTools.h"

#include <algorithm>

void TRectMerger::Reset(const TRect& bounds) {
  FRows.clear();
  FBounds = bounds;
  FRows.push_back(TRow{bounds.Top, bounds.Bottom, {}});
}

// Replaces row index by [Top, y) at index and [y, Bottom) after it, both
// with the row's spans.
void TRectMerger::SplitRow(std::size_t index, std::int32_t y) {
  TRow lower = FRows[index];
  lower.Top = y;
  FRows[index].Bottom = y;
  FRows.insert(FRows.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(lower));
}

// Spans that overlap or touch [left, right] are absorbed into it; the rest
// stay, in order.
void TRectMerger::AddSpan(TRow& row, std::int32_t left, std::int32_t right) {
  auto& spans = row.Spans;
  auto first = std::find_if(spans.begin(), spans.end(), [&](const TSpan& s) { return s.Right >= left; });
  auto last = first;
  while (last != spans.end() && last->Left <= right) {
    left = std::min(left, last->Left);
    right = std::max(right, last->Right);
    ++last;
  }
  if (first == last) {
    spans.insert(first, TSpan{left, right});
  } else {
    *first = TSpan{left, right};
    spans.erase(first + 1, last);
  }
}

void TRectMerger::AddRect(const TRect& rect) {
  if (rect.Right < FBounds.Left || rect.Bottom < FBounds.Top || rect.Left >= FBounds.Right ||
      rect.Top >= FBounds.Bottom)
    return;
  const std::int32_t left = std::max(rect.Left, FBounds.Left);
  const std::int32_t top = std::max(rect.Top, FBounds.Top);
  const std::int32_t right = std::min(rect.Right, FBounds.Right);
  const std::int32_t bottom = std::min(rect.Bottom, FBounds.Bottom);
  // An empty or inverted rectangle covers nothing; letting it through would
  // create empty rows, or rows that overlap.
  if (left >= right || top >= bottom) return;

  std::int32_t lower = bottom;
  for (std::size_t i = FRows.size(); i-- > 0;) {
    if (FRows[i].Top >= lower) continue;
    if (lower < FRows[i].Bottom) SplitRow(i, lower);
    if (FRows[i].Top < top) {
      SplitRow(i, top);
      ++i;
    }
    AddSpan(FRows[i], left, right);
    lower = FRows[i].Top;
    if (top >= lower) break;
  }
}

void TRectMerger::AddRectList(const TRectList* list) {
  if (list == nullptr) return;
  TRect r;
  for (int i = 0; i < list->Count(); ++i) {
    list->GetRect(i, r);
    AddRect(r);
  }
}

void TRectMerger::Optimize() {
  if (FRows.empty()) return;
  std::size_t kept = 0;
  for (std::size_t i = 1; i < FRows.size(); ++i) {
    if (FRows[i].Spans == FRows[kept].Spans) {
      FRows[kept].Bottom = FRows[i].Bottom;
    } else if (++kept != i) {
      FRows[kept] = std::move(FRows[i]);
    }
  }
  FRows.resize(kept + 1);
}

void TRectMerger::GetRects(TRectList& list, bool covered) const {
  if (FRows.empty()) {
    if (!covered) list.Add(FBounds);
    return;
  }
  for (const TRow& row : FRows) {
    if (covered) {
      for (const TSpan& s : row.Spans) list.Add(TRect{s.Left, row.Top, s.Right, row.Bottom});
    } else {
      std::int32_t gapLeft = FBounds.Left;
      for (const TSpan& s : row.Spans) {
        list.Add(TRect{gapLeft, row.Top, s.Left, row.Bottom});
        gapLeft = s.Right;
      }
      list.Add(TRect{gapLeft, row.Top, FBounds.Right, row.Bottom});
    }
  }
}

TRectList* TRectMerger::CreateRectList(bool covered) const {
  TRectList* list = NewObject<TRectList>();
  try {
    GetRects(*list, covered);
  } catch (...) {
    list->Free();
    throw;
  }
  return list;
}
