// The catalog grid's painting: group frames (skin pieces or shaded
// octagons), the drop mark and the drop shadow.
#include "browser/catalog/CustomCatalog.h"
#include "framework/RectTools.h"

#include "framework/Bitmap32Types.h"
#include "framework/vcl/Colors.h"
#include "pictures/Bitmap32.h"
#include "pictures/BitmapTools.h"
#include "pictures/Blend.h"
#include "pictures/GeometryTools.h"
#include "pictures/Polygon32.h"
#include "pictures/SystemColors.h"

#include <algorithm>
#include <cmath>

namespace {

// Thickness of the frame strips along a cell's sides.
constexpr std::int32_t kStrip = 9;

// The colour fraction of the way from 'from' to 'to' (fraction 0..1).
TColor32 ColorBetween(TColor32 from, TColor32 to, double fraction) {
  // The fraction becomes a weight of 0 to 255, so 0.25 gives 64; weight 0 yields 'from' and 255
  // yields 'to'. Fractions outside 0..1 are clamped to the ends.
  const auto weight = static_cast<std::uint32_t>(std::lround(std::clamp(fraction, 0.0, 1.0) * 255.0));
  return CombineReg(to, from, weight);
}

// Right and bottom edges are exclusive, so two cells that merely share a border do not meet.
bool CatalogCellMeets(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

TFixedPoint FixedAt(std::int32_t x, std::int32_t y) { return TFixedPoint{Fixed(x), Fixed(y)}; }

// Pieces that are corners are drawn unscaled; edges are stretched along.
bool IsCornerPiece(std::int32_t piece) { return piece == 1 || piece == 2 || piece == 4 || piece == 5 || piece >= 9; }

}  // namespace

// paintRect only decides whether the cell is drawn; the two painters here ignore it and draw the
// whole cell. A frame style other than 0 or 1 draws nothing.
void TCustomCatalog::PaintNode(TBitmap32* bitmap, TVirtualTreeDataNode* node, const TRect& paintRect,
                               const TRect& nodeRect) {
  if (bitmap == nullptr || node == nullptr || !CatalogCellMeets(paintRect, nodeRect)) return;
  if (FFrameStyle == 0)
    PaintGroupBackground(bitmap, node, paintRect, nodeRect);
  else if (FFrameStyle == 1)
    PaintGroupFrames(bitmap, node, paintRect, nodeRect);
}

// The octagon cuts 4 px off each corner and ends on the last pixels inside the cell, r - 1 and b -
// 1. An 80 x 60 cell at the origin runs (4,0), (75,0), (79,4), (79,55), (75,59), (4,59), (0,55),
// (0,4).
void TCustomCatalog::PaintGroupBackground(TBitmap32* bitmap, TVirtualTreeDataNode* node, const TRect&,
                                          const TRect& nodeRect) {
  if (bitmap == nullptr || node == nullptr) return;
  const std::int32_t l = nodeRect.Left, t = nodeRect.Top, r = nodeRect.Right, b = nodeRect.Bottom;
  TPolygon32 octagon;
  octagon.Closed = true;
  for (const TFixedPoint& p : {FixedAt(l + 4, t), FixedAt(r - 5, t), FixedAt(r - 1, t + 4), FixedAt(r - 1, b - 5),
                               FixedAt(r - 5, b - 1), FixedAt(l + 4, b - 1), FixedAt(l, b - 5), FixedAt(l, t + 4)})
    octagon.Add(p);
  const TColor32 face = ColorToColor32(clBtnFace);
  if (IsSelected(node)) {
    const TColor32 highlight = ColorToColor32(clHighlight);
    // A selected cell keeps a quarter of the highlight colour while the control lacks the focus,
    // so the selection stays visible.
    octagon.DrawFill(*bitmap, hasFocus() ? highlight : ColorBetween(face, highlight, 0.25));
    EmbossPolygon(bitmap, octagon, 150, 140);
  } else {
    // An opened node is shaded like its children, one level deeper than its own. The cap of 5
    // limits the darkening to 0.70 of the way to black.
    const std::int32_t depth = std::min(5, node->GetLevel() + (IsExpanded(node) ? 1 : 0));
    octagon.DrawFill(*bitmap, ColorBetween(face, clBlack32, 0.14 * depth));
    EmbossPolygon(bitmap, octagon, 150, -40);
  }
}

// Paints one layer per opened group around the cell, outermost first. Each layer covers the middle
// of the one before; at the border an outer layer stays visible wherever the inner piece's mask is
// transparent.
void TCustomCatalog::PaintGroupFrames(TBitmap32* bitmap, TVirtualTreeDataNode* node, const TRect&,
                                      const TRect& nodeRect) {
  if (bitmap == nullptr || node == nullptr || node == RootNode()) return;
  const bool expanded = IsExpanded(node);
  // An opened node counts as a member of its own group, so its cell starts the frame. A collapsed
  // top-level node belongs to no group and is left without a frame.
  const std::int32_t n = node->GetLevel() + (expanded ? 1 : 0);
  if (n <= 0) return;
  // The chain of groups the cell belongs to, innermost first.
  std::vector<TVirtualTreeDataNode*> chain;
  for (TVirtualTreeDataNode* g = expanded ? node : node->Parent; g != nullptr && g != RootNode(); g = g->Parent)
    chain.push_back(g);
  const std::int32_t position = VisibleIndexOf(node);
  if (position < 0) return;
  const std::int32_t shown = GetShownCount();
  // With 4 columns, position 6 lies in column 2 of row 1.
  const std::int32_t column = position % FColumns;
  const std::int32_t row = position / FColumns;
  const bool firstColumn = column == 0;
  const bool lastColumn = column == FColumns - 1;
  const bool firstRow = row == 0;
  const TColor32 background = ColorToColor32(Color());
  const TColor32 highlight = ColorToColor32(clHighlight);
  const std::int32_t l = nodeRect.Left, t = nodeRect.Top, r = nodeRect.Right, b = nodeRect.Bottom;

  const std::int32_t layers = std::min<std::int32_t>(n, static_cast<std::int32_t>(chain.size()));
  for (std::int32_t i = 1; i <= layers; ++i) {
    // The chain is innermost first, so i = 1 picks its last entry, the outermost group. The
    // minimum taken for layers keeps this index inside the chain.
    TVirtualTreeDataNode* group = chain[chain.size() - static_cast<std::size_t>(i)];
    // A group and its shown descendants occupy one run of positions.
    const std::int64_t first = VisibleIndexOf(group);
    // A group at position 5 with 3 shown descendants occupies positions 5 to 8.
    const std::int64_t last = first + group->ShownDescendants();
    // True when the neighbour at p is not part of the group, so a border is due on that side.
    // beyondEdge is needed because positions wrap: position - 1 of a first-column cell is the last
    // cell of the row above, not a neighbour on screen.
    auto outside = [&](bool beyondEdge, std::int64_t p) {
      return beyondEdge || p < 0 || p >= shown || p < first || p > last;
    };
    const std::int64_t cols = FColumns;
    const bool left = outside(firstColumn, position - 1);
    const bool right = outside(lastColumn, position + 1);
    const bool up = outside(firstRow, position - cols);
    // No edge flag is needed downwards, since a position below the last row is already >= shown.
    const bool down = outside(false, position + cols);
    const bool upLeft = outside(firstColumn || firstRow, position - cols - 1);
    const bool upRight = outside(lastColumn || firstRow, position - cols + 1);
    const bool downLeft = outside(firstColumn, position + cols - 1);
    const bool downRight = outside(lastColumn, position + cols + 1);

    // Deeper groups move further towards the highlight colour: layer 3 goes 0.21 of the way, and
    // from layer 12 on the cap of 0.8 holds.
    const TColor32 layer = ColorBetween(background, highlight, std::min(0.8, 0.07 * i));
    bitmap->FillRectS(l + kStrip, t + kStrip, r - kStrip, b - kStrip, layer);

    // The four side strips leave out the 9-px corner squares, because a corner depends on three
    // neighbours and not on one.
    DrawFramePiece(bitmap, up ? 3 : 0, Rect(l + kStrip, t, r - kStrip, t + kStrip), layer);
    DrawFramePiece(bitmap, down ? 6 : 0, Rect(l + kStrip, b - kStrip, r - kStrip, b), layer);
    DrawFramePiece(bitmap, left ? 7 : 0, Rect(l, t + kStrip, l + kStrip, b - kStrip), layer);
    DrawFramePiece(bitmap, right ? 8 : 0, Rect(r - kStrip, t + kStrip, r, b - kStrip), layer);

    // Picks the piece for a corner from its two sides and the diagonal. Both sides open give an
    // outer corner; one open side lets that edge run on through the corner. With both closed, only
    // an open diagonal needs an inner corner. In a 4-column grid with a group at 5 to 10, cell 6
    // has 7 and 10 inside but 11 outside, so its bottom right corner gets piece 12.
    auto corner = [](bool a, bool c, bool diagonal, std::int32_t both, std::int32_t onlyA, std::int32_t onlyC,
                     std::int32_t onlyDiagonal) {
      if (a && c) return both;
      if (a) return onlyA;
      if (c) return onlyC;
      return diagonal ? onlyDiagonal : 0;
    };
    DrawFramePiece(bitmap, corner(up, left, upLeft, 1, 3, 7, 9), Rect(l, t, l + kStrip, t + kStrip), layer);
    DrawFramePiece(bitmap, corner(up, right, upRight, 2, 3, 8, 10), Rect(r - kStrip, t, r, t + kStrip), layer);
    DrawFramePiece(bitmap, corner(left, down, downLeft, 4, 7, 6, 11), Rect(l, b - kStrip, l + kStrip, b), layer);
    DrawFramePiece(bitmap, corner(right, down, downRight, 5, 8, 6, 12), Rect(r - kStrip, b - kStrip, r, b), layer);
  }
}

// Tints the shape given by the piece's mask with the layer colour and then draws the picture over
// it. The place is empty for a side strip when the cell is no larger than two strips, 18 px, in
// that direction.
void TCustomCatalog::DrawFramePiece(TBitmap32* bitmap, std::int32_t piece, const TRect& place, TColor32 layerColor) {
  if (IsEmptyRect(place)) return;
  IBitmap32* pictureIntf = piece >= 1 && piece <= CatalogFramePieceCount
                               ? FFramePieces[static_cast<std::size_t>(piece)].get()
                               : nullptr;
  IBitmap32* maskIntf = pictureIntf != nullptr ? FFrameMasks[static_cast<std::size_t>(piece)].get() : nullptr;
  TBitmap32* picture = pictureIntf != nullptr ? Bitmap32Of(pictureIntf) : nullptr;
  TBitmap32* mask = maskIntf != nullptr ? Bitmap32Of(maskIntf) : nullptr;
  if (picture == nullptr || mask == nullptr || picture->Empty() || mask->Empty()) {
    // Cells of one group join without a seam where no piece is drawn.
    bitmap->FillRectS(place, layerColor);
    return;
  }
  // Corners are drawn unscaled from the cell's corner; edges keep their
  // thickness and are stretched along the side (a corner place taking an
  // edge piece is a short edge).
  auto target = [&](const TBitmap32* source) {
    // The size comes from the source itself, so mask and picture are each aligned to the same cell
    // corner or side even when their sizes differ. A 12-px wide piece 5 starts at place.Right - 12
    // and thus reaches 3 px further into the cell than its place.
    const std::int32_t w = source->Width(), h = source->Height();
    if (IsCornerPiece(piece)) {
      const bool atRight = piece == 2 || piece == 5 || piece == 10 || piece == 12;
      const bool atBottom = piece == 4 || piece == 5 || piece == 11 || piece == 12;
      const std::int32_t x = atRight ? place.Right - w : place.Left;
      const std::int32_t y = atBottom ? place.Bottom - h : place.Top;
      return Rect(x, y, x + w, y + h);
    }
    switch (piece) {
      case 3: return Rect(place.Left, place.Top, place.Right, place.Top + h);
      case 6: return Rect(place.Left, place.Bottom - h, place.Right, place.Bottom);
      case 7: return Rect(place.Left, place.Top, place.Left + w, place.Bottom);
      // Only piece 8 gets here; corners returned above, and piece 0 never passes the picture
      // check.
      default: return Rect(place.Right - w, place.Top, place.Right, place.Bottom);
    }
  };
  TBitmap32 layer;
  layer.SetSize(mask->Width(), mask->Height());
  // The fill must come before the alpha copy, because Clear also writes the alpha channel and
  // would wipe out the mask.
  layer.Clear(layerColor);
  CopyAlphaChannel(mask, &layer);
  layer.SetDrawMode(dmBlend);
  bitmap->Draw(target(&layer), layer.BoundsRect(), &layer);
  bitmap->Draw(target(picture), picture->BoundsRect(), picture);
}

// markRect reports the area that was painted and stays empty when no mark is drawn. The place
// comes from the visible node cache, so a node outside that cache gets no mark.
void TCustomCatalog::PaintDropMark(TBitmap32* bitmap, TVirtualTreeDataNode* node, TRect& markRect,
                                   TVirtualTreeDataAttachMode mode) {
  markRect = TRect{};
  if (bitmap == nullptr || node == nullptr) return;
  const TVisibleNodeCacheItem* item = VisibleNodeCache().FindItem(node);
  if (item == nullptr) return;
  const TRect r = Rect(item->Rect.Left + 4, item->Rect.Top + 4, item->Rect.Right - 4, item->Rect.Bottom - 4);
  const TColor32 red = ColorToColor32(clRed);
  const TColor32 faint = SetAlpha(red, 0x28);
  // Seven steps through faint, opaque and faint red.
  auto step = [&](std::int32_t k) {
    // k = 0 and k = 6 give the faint ends and k = 3 the opaque centre.
    const double t = k / 6.0;
    return t <= 0.5 ? ColorBetween(faint, red, t * 2.0) : ColorBetween(red, faint, (t - 0.5) * 2.0);
  };
  switch (mode) {
    case amInsertBefore:
    case amInsertAfter: {
      // For a cell whose left edge is 10, r.Left is 14 and x is 13: the seven lines cover columns
      // 10 to 16, and markRect runs from 10 to 17 with its right edge exclusive.
      const std::int32_t x = mode == amInsertBefore ? r.Left - 1 : r.Right;
      for (std::int32_t k = 0; k < 7; ++k) bitmap->VertLineTS(x - 3 + k, r.Top, r.Bottom - 1, step(k));
      markRect = Rect(x - 3, r.Top, x + 4, r.Bottom);
      break;
    }
    case amAddChildFirst:
    case amAddChildLast: {
      // The seven outlines shrink by one pixel per step, so the opaque one, k = 3, falls on the
      // border pixels of r, with three fading outlines on either side.
      const TRect outer = Rect(r.Left - 3, r.Top - 3, r.Right + 2, r.Bottom + 2);
      // Outlines through their corner pixels, both corners included.
      for (std::int32_t k = 0; k < 7; ++k)
        bitmap->FrameRectTS(outer.Left + k, outer.Top + k, outer.Right - k + 1, outer.Bottom - k + 1, step(k));
      markRect = Rect(outer.Left, outer.Top, outer.Right + 1, outer.Bottom + 1);
      break;
    }
    default:
      break;
  }
}

void TCustomCatalog::PaintShadow(TBitmap32* bitmap, const TRect& rect) {
  if (bitmap == nullptr || SkinImageList() == nullptr) return;
  // These values index FShadowPieces, so their order must match the order in which the pieces are
  // stored there.
  enum {
    TopLeft, LeftTop, Top, Left, TopRight, RightTop, Right, RightBottom, BottomRight, Bottom, LeftBottom, BottomLeft
  };
  TBitmap32* p[CatalogShadowPieceCount];
  for (std::int32_t i = 0; i < CatalogShadowPieceCount; ++i) {
    IBitmap32* piece = FShadowPieces[static_cast<std::size_t>(i)].get();
    p[i] = piece != nullptr ? Bitmap32Of(piece) : nullptr;
    // One missing piece cancels the whole shadow, because the places of the others are computed
    // from its size.
    if (p[i] == nullptr) return;
  }
  auto w = [&](int i) { return p[i]->Width(); };
  auto h = [&](int i) { return p[i]->Height(); };
  const std::int32_t l = rect.Left, t = rect.Top, r = rect.Right, b = rect.Bottom;
  // The eight end pieces are drawn unscaled. The upper and lower ones start at the outer edge of
  // the side shadow and reach inwards along the rectangle.
  bitmap->Draw(l - w(Left), t - h(TopLeft), p[TopLeft]);
  bitmap->Draw(l - w(Left), t, p[LeftTop]);
  bitmap->Draw(l - w(LeftBottom), b - h(LeftBottom), p[LeftBottom]);
  bitmap->Draw(l - w(LeftBottom), b, p[BottomLeft]);
  bitmap->Draw(r + w(Right) - w(TopRight), t - h(TopRight), p[TopRight]);
  bitmap->Draw(r, t, p[RightTop]);
  bitmap->Draw(r, b - h(RightBottom), p[RightBottom]);
  bitmap->Draw(r + w(Right) - w(BottomRight), b, p[BottomRight]);
  // On a small rectangle the end pieces may already meet or overlap; the target is then empty and
  // nothing is stretched.
  auto stretch = [&](const TRect& target, const TBitmap32* piece) {
    if (!IsEmptyRect(target)) bitmap->Draw(target, piece->BoundsRect(), piece);
  };
  stretch(Rect(l - w(LeftTop), t + h(LeftTop), l, b - h(LeftBottom)), p[Left]);
  stretch(Rect(r, t + h(RightTop), r + w(Right), b - h(RightBottom)), p[Right]);
  // For a rect from 100 to 300 with side pieces 8 wide and top corners 20 wide, the corners cover
  // 92 to 112 and 288 to 308, and the top piece is stretched from 112 to 288.
  stretch(Rect(l - w(Left) + w(TopLeft), t - h(TopLeft), r + w(Right) - w(TopRight), t), p[Top]);
  stretch(Rect(l - w(Left) + w(BottomLeft), b, r + w(Right) - w(BottomRight), b + h(Bottom)), p[Bottom]);
}
