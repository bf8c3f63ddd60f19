// The tree-data control: painting into the back buffer, invalidation and
// scrolling the buffer with the view.
#include "browser/catalog/VirtualTreeData.h"
#include "framework/RectTools.h"

#include "framework/Bitmap32Types.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/SystemColors.h"
#include "platform/StringConv.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace {


// Right and bottom edges lie outside a rectangle, so neighbours that only touch don't meet: one
// ending at 10 and one starting at 10 give false.
bool TreeItemMeets(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// Rectangles that lie apart would give a reversed result, such as Left 20 and Right 10. It is
// replaced by the zero rectangle so that callers get one plain form of empty.
TRect Intersection(const TRect& a, const TRect& b) {
  TRect r = Rect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                 std::min(a.Bottom, b.Bottom));
  return IsEmptyRect(r) ? TRect{} : r;
}

// An empty rectangle adds nothing. Without these tests the zero rectangle CreateDragImage starts
// from would stretch 50, 60, 80, 90 to 0, 0, 80, 90.
TRect Union(const TRect& a, const TRect& b) {
  if (IsEmptyRect(a)) return b;
  if (IsEmptyRect(b)) return a;
  return Rect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
              std::max(a.Bottom, b.Bottom));
}


}  // namespace

// The cache isn't rebuilt while an update is open, so this can return false. Callers must then do
// without the cached rectangles.
bool TVirtualTreeData::MakeCacheValid() {
  if (!FCache.Valid() && FUpdateCount == 0) BuildVisibleNodeCache();
  return FCache.Valid();
}

void TVirtualTreeData::RequestRepaint() {
  FFullRepaint = true;
  DirtyAll();
  // While the buffer is being painted, FFullRepaint and the dirty area are enough; invalidating
  // the window from there would ask for a paint in the middle of one.
  if (!FInPaintBuffer) InvalidateClient();
}

void TVirtualTreeData::DoPaintBuffer() {
  FInPaintBuffer = true;
  try {
    // During an open update PaintAll returns at once, so the buffer keeps its last picture.
    if (FFullRepaint || !MakeCacheValid())
      PaintAll();
    else
      PaintRegion(GetDirtyRect());
  } catch (...) {
    FInPaintBuffer = false;
    throw;
  }
  FInPaintBuffer = false;
  // The dirty area is kept while an update is open or a full repaint is still due; clearing it
  // then would lose what remains to be drawn.
  if (FUpdateCount == 0 && !FFullRepaint) ClearDirtyRect();
}

void TVirtualTreeData::PaintAll() {
  if (FUpdateCount > 0) return;
  TBitmap32* buffer = Buffer();
  MakeCacheValid();
  PaintRegion(GetClientRect());
  FFullRepaint = false;
  // Called outside a paint pass, nobody else shows the new buffer, so the window is invalidated
  // here.
  if (!FInPaintBuffer) {
    ClearDirtyRect();
    InvalidateClient();
  }
  (void)buffer;
}

// Everything of the client area inside region, drawn afresh: background,
// the empty text, the nodes meeting it and the drop mark.
void TVirtualTreeData::PaintRegion(const TRect& region) {
  TBitmap32* buffer = Buffer();
  const TRect client = GetClientRect();
  const TRect area = Intersection(region, client);
  if (IsEmptyRect(area) || buffer->Empty()) return;
  MakeCacheValid();
  const TColor32 background = ColorToColor32(FColor);
  // Nodes often reach beyond the area. The clip keeps them from drawing over pixels outside it,
  // whose background was not refilled. It must be lifted on an exception too, or later drawing
  // would stay confined to this area.
  buffer->SetClipRect(area);
  try {
    buffer->FillRectS(area, background);
    if (RootNodeCount() == 0) PaintEmptyText(buffer, client);
    if (FCache.Valid()) {
      for (std::int32_t i = 0; i < FCache.Count(); ++i) {
        TVisibleNodeCacheItem& item = FCache.Item(i);
        if (!TreeItemMeets(item.Rect, area)) continue;
        // The area, which clips every node, was filled above.
        PaintNode(buffer, item.Node, area, item.Rect);
        item.Painted = true;
        item.Dirty = false;
      }
    }
    if (FDropNode != nullptr) {
      TRect mark;
      PaintDropMark(buffer, FDropNode, mark, FAttachMode);
      // Remembered in content coordinates, so InvalidateDropMark still finds the mark after the
      // view has scrolled.
      FDropMarkRect = IsEmptyRect(mark) ? TRect{} : ClientToContentRect(mark);
      if (!FInPaintBuffer && !IsEmptyRect(mark)) InvalidateRect(mark);
    }
  } catch (...) {
    buffer->ResetClipRect();
    throw;
  }
  buffer->ResetClipRect();
}

void TVirtualTreeData::PaintEmptyText(TBitmap32* buffer, const TRect& client) {
  if (FEmptyText.empty()) return;
  const std::u16string text = Utf8ToUtf16(FEmptyText);
  const TRect inner = Rect(client.Left + 10, client.Top + 10, client.Right - 10, client.Bottom - 10);
  if (IsEmptyRect(inner)) return;
  TRect measured = inner;
  // DT_CALCRECT only measures and draws nothing. Just the height is used: in a client area 300
  // high, a text 40 high starts at 130. The second call gets the full inner width again, so that
  // DT_CENTER centres across the control.
  buffer->Textout(measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER, text);
  const std::int32_t height = measured.Height();
  const std::int32_t top = client.Top + (client.Height() - height) / 2;
  TRect target = Rect(inner.Left, top, inner.Right, top + height);
  const TColor old = buffer->Font().Color;
  buffer->Font().Color = ColorToRGB(clGrayText);
  buffer->Textout(target, DT_WORDBREAK | DT_CENTER, text);
  buffer->Font().Color = old;
}

// Redraws single nodes without touching the rest of the buffer, so each one's own rectangle has to
// be filled with the background first.
void TVirtualTreeData::PaintDirty() {
  if (FUpdateCount > 0 || !FCache.Valid()) return;
  TBitmap32* buffer = Buffer();
  const TRect client = GetClientRect();
  const TColor32 background = ColorToColor32(FColor);
  for (std::int32_t i = 0; i < FCache.Count(); ++i) {
    TVisibleNodeCacheItem& item = FCache.Item(i);
    if (!item.Dirty || !TreeItemMeets(item.Rect, client)) continue;
    buffer->FillRectS(item.Rect, background);
    PaintNode(buffer, item.Node, client, item.Rect);
    item.Painted = true;
    item.Dirty = false;
  }
}

// A node without a renderer class draws nothing and leaves the background showing.
void TVirtualTreeData::PaintNode(TBitmap32* bitmap, TVirtualTreeDataNode* node, const TRect& paintRect,
                                 const TRect& nodeRect) {
  if (const TVirtualTreeDataNodeRendererClass* renderer = GetRendererClass(node))
    renderer->Render(this, bitmap, paintRect, nodeRect, node);
}

// Reserves one button width for a parent that isn't the root and one for having children. With a
// picture of 16 by 16, a nested node with children gets 32 by 16 and a top-level leaf an empty
// rectangle at the origin.
void TVirtualTreeData::GetButtonsRect(TVirtualTreeDataNode* node, const TRect& nodeRect, TRect& rect) {
  const TPoint origin = GetNodeOrigin(Point(nodeRect.Left, nodeRect.Top));
  rect = Rect(origin.X, origin.Y, origin.X, origin.Y);
  if (node == nullptr || !FButtonExpand) return;
  const std::int32_t width = FButtonExpand->GetWidth();
  const std::int32_t height = FButtonExpand->GetHeight();
  if (node->Parent != nullptr && node->Parent != FRoot) {
    rect.Right += width;
    rect.Bottom = rect.Top + height;
  }
  if (node->HasState(nsHasChildren)) {
    rect.Right += width;
    rect.Bottom = rect.Top + height;
  }
}

// Returns 0 for no button, 1 for the parent's button alone and 2 whenever the node has children,
// with or without the parent's button. The result is the same when the buttons lie outside
// paintRect and nothing is drawn. The order, parent first, follows GetButtonsRect.
std::int32_t TVirtualTreeData::PaintButtons(TBitmap32* bitmap, TVirtualTreeDataNode* node, const TRect& paintRect,
                                            const TRect& nodeRect) {
  if (bitmap == nullptr || node == nullptr || !FButtonExpand || !FButtonCollapse) return 0;
  TRect buttons;
  GetButtonsRect(node, nodeRect, buttons);
  const bool draw = TreeItemMeets(buttons, paintRect);
  std::int32_t x = buttons.Left;
  std::int32_t result = 0;
  if (node->Parent != nullptr && node->Parent != FRoot) {
    if (draw) bitmap->Draw(x, buttons.Top, Bitmap32Of(FButtonCollapse.get()));
    x += FButtonCollapse->GetWidth();
    result = 1;
  }
  if (node->HasState(nsHasChildren)) {
    IBitmap32* picture = IsExpanded(node) ? FButtonCollapse.get() : FButtonExpand.get();
    if (draw) bitmap->Draw(x, buttons.Top, Bitmap32Of(picture));
    result = 2;
  }
  return result;
}

void TVirtualTreeData::PaintDropMark(TBitmap32*, TVirtualTreeDataNode*, TRect& markRect, TVirtualTreeDataAttachMode) {
  // The empty rectangle tells PaintRegion that there is no mark to remember or invalidate.
  markRect = TRect{};
}

// Compares the node's rectangle before and after the cache is brought up to date. The old one is
// copied first because a rebuild may replace the item. If it moved or vanished, the parent is
// invalidated as well, and so on upwards until a parent that is the root ends the chain.
bool TVirtualTreeData::InvalidateNode(TVirtualTreeDataNode* node) {
  if (node == nullptr || node == FRoot) return false;
  TRect old;
  bool remembered = false;
  if (node->Parent != FRoot) {
    if (TVisibleNodeCacheItem* item = FCache.FindItem(node)) {
      old = item->Rect;
      remembered = true;
    }
  }
  if (!MakeCacheValid()) {
    RequestRepaint();
    return false;
  }
  TVisibleNodeCacheItem* item = FCache.FindItem(node);
  if (item != nullptr) {
    item->Dirty = true;
    RepaintRect(item->Rect);
  }
  // A node that moved inside its group leaves its parent's painting stale.
  if (remembered && (item == nullptr || item->Rect != old)) InvalidateNode(node->Parent);
  return item != nullptr;
}

// Takes the rectangle from GetNodeRect instead of the cache and marks no item dirty. It returns
// false for a node with an empty rectangle.
bool TVirtualTreeData::InvalidateNodeRect(TVirtualTreeDataNode* node) {
  if (node == nullptr || node == FRoot) return false;
  const TRect rect = GetNodeRect(node);
  if (IsEmptyRect(rect)) return false;
  RepaintRect(ContentToClientRect(rect));
  return true;
}

void TVirtualTreeData::InvalidateSelected() {
  for (TVirtualTreeDataNode* node = GetFirstSelected(); node != nullptr; node = GetNextSelected(node))
    InvalidateNode(node);
}

void TVirtualTreeData::InvalidateDropMark() {
  if (!IsEmptyRect(FDropMarkRect)) RepaintRect(ContentToClientRect(FDropMarkRect));
  FDropMarkRect = TRect{};
}

TVirtualTreeDataNode* TVirtualTreeData::GetNodeAtClientPoint(TPoint point, TRect& rect) {
  rect = TRect{};
  if (!MakeCacheValid()) return nullptr;
  // Goes backwards because PaintRegion draws the items forwards: where rectangles overlap, the
  // later item lies on top and must be found first.
  for (std::int32_t i = FCache.Count() - 1; i >= 0; --i) {
    const TVisibleNodeCacheItem& item = FCache.Item(i);
    if (point.X >= item.Rect.Left && point.X < item.Rect.Right && point.Y >= item.Rect.Top &&
        point.Y < item.Rect.Bottom) {
      rect = item.Rect;
      return item.Node;
    }
  }
  return nullptr;
}

void TVirtualTreeData::OffsetChanged() {
  if (FUpdateCount > 0) {
    // Only noted while an update is open; neither the cache nor the buffer is touched yet.
    FPending |= 32;
    return;
  }
  // Cached rectangles are in client coordinates, so each change of the offset makes them stale.
  FCache.Invalidate();
  ComputeTopNode();
  const std::int32_t dx = FReportedViewRect.Left - FViewRect.Left;
  const std::int32_t dy = FReportedViewRect.Top - FViewRect.Top;
  // Stored before the handlers run, so a handler that scrolls again measures from the new position
  // and not from the old one.
  FReportedViewRect = FViewRect;
  if (dx != 0 && OnOffsetXChanged) OnOffsetXChanged(this);
  if (dy != 0 && OnOffsetYChanged) OnOffsetYChanged(this);
  if (dx == 0 && dy == 0) return;
  const TRect client = GetClientRect();
  // A buffer that is not up to date, or a jump past the whole client area,
  // is painted whole instead of shifted.
  if (FFullRepaint || !BufferValid() || std::abs(dx) >= client.Width() || std::abs(dy) >= client.Height()) {
    RequestRepaint();
    return;
  }
  TBitmap32* buffer = Buffer();
  // Shifts the pixels that are still good and paints only the uncovered strips. If the view's left
  // edge goes from 100 to 130, dx is -30: the picture moves 30 pixels left and the strip 30 wide
  // at the right edge is drawn.
  buffer->Roll(dx, dy, false, 0);
  if (dx > 0) PaintRegion(Rect(client.Left, client.Top, client.Left + dx, client.Bottom));
  if (dx < 0) PaintRegion(Rect(client.Right + dx, client.Top, client.Right, client.Bottom));
  if (dy > 0) PaintRegion(Rect(client.Left, client.Top, client.Right, client.Top + dy));
  if (dy < 0) PaintRegion(Rect(client.Left, client.Bottom + dy, client.Right, client.Bottom));
  ClearDirtyRect();
  InvalidateClient();
}

QPixmap TVirtualTreeData::CreateDragImage(std::int32_t x, std::int32_t y, QPoint& hotSpot) {
  hotSpot = QPoint();
  const TRect client = GetClientRect();
  if (IsEmptyRect(client) || !MakeCacheValid()) return QPixmap();
  TBitmap32Imp image;
  image.SetSize(client.Width(), client.Height());
  image.Clear(ColorToColor32(FColor));
  TRect united;
  // Must be reset on an exception too, or ordinary painting afterwards would still run as if for a
  // drag image.
  FDrawingDragImage = true;
  try {
    for (std::int32_t i = 0; i < FCache.Count(); ++i) {
      TVisibleNodeCacheItem& item = FCache.Item(i);
      if (!TreeItemMeets(item.Rect, client)) continue;
      // Nodes below a selected one are drawn as well, since they belong to the dragged branch even
      // when not selected themselves.
      if (!IsSelected(item.Node) && !HasSelectedAncestor(item.Node)) continue;
      PaintNode(&image, item.Node, client, item.Rect);
      united = Union(united, Intersection(item.Rect, client));
    }
  } catch (...) {
    FDrawingDragImage = false;
    throw;
  }
  FDrawingDragImage = false;
  if (IsEmptyRect(united)) return QPixmap();
  QImage picture(united.Width(), united.Height(), QImage::Format_RGB32);
  for (std::int32_t row = 0; row < united.Height(); ++row) {
    // Copied row by row because each image places its own scan lines. The source starts at
    // united.Left, which cuts the client-sized image down to the drawn nodes.
    const TColor32* source = image.ScanLine(united.Top + row) + united.Left;
    std::copy(source, source + united.Width(), reinterpret_cast<TColor32*>(picture.scanLine(row)));
  }
  // The hot spot is the press point measured from the corner of the cut image, so the picture
  // stays under the pointer where it was gripped. A client point of 120, 80 with the image
  // starting at 100, 70 gives 20, 10.
  const TPoint clientPoint = ContentToClientPoint(Point(x, y));
  hotSpot = QPoint(clientPoint.X - united.Left, clientPoint.Y - united.Top);
  return QPixmap::fromImage(picture);
}
