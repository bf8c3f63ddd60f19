/*
 * Keeps the layout of the views docked in a site as a tree of zones: a leaf holds a view, an inner
 * zone divides its area among its children along one axis. A zone stores just the coordinate where
 * it ends on its parent's axis; its start, size and rectangle are worked out from visible
 * neighbours and ancestors. Inserting, removing, hiding, showing or dragging first changes links
 * and limits, then refreshes the shares, then moves the views. The shares and fixed sizes kept in
 * the zones let a later site resize redistribute the room in proportion. The same tree is written
 * as a flat list of records with levels, and is rebuilt only after the whole record has been read
 * and checked.
 */
#include "views/docking/ViewManagerDockTree.h"

#include "framework/Localizer.h"
#include "framework/vcl/Stream.h"
#include "platform/LittleEndian.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr TResourceString SDockedControlNeedsName{"ViewManagerDockTree.SDockedControlNeedsName",
                                                  "Angedocktes Steuerelement muss einen Namen haben."};

// Zone arithmetic runs in 64 bits and is clamped when stored, so the
// extreme values a layout may hold never overflow.
std::int32_t Clamp32(std::int64_t value) {
  // A value past either end becomes that end: 3000000000 is stored as 2147483647 instead of
  // wrapping to a negative coordinate.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Delphi's Round: to the nearest integer, halves to even.
std::int64_t RoundShare(double value) {
  // NaN and infinities become 0 first, because converting them to an integer is undefined. With
  // the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  if (!std::isfinite(value)) return 0;
  value = std::clamp(value, -2147483648.0, 2147483647.0);
  return static_cast<std::int64_t>(std::nearbyint(value));
}

// The geometry methods come here when a size is asked along an axis the parent does not have.
// SpansSite catches the legitimate case, the child of a top zone without orientation, before they
// get this far.
[[noreturn]] void RaiseNoOrientation() {
  throw EDockTreeError("Dock zone without orientation has no extent");
}

// Right and bottom edges are exclusive, so a point on the border between two adjacent rectangles
// belongs to just one of them.
bool PointIn(const TRect& r, TPoint p) { return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom; }

}  // namespace

// ---------------------------------------------------------------------------
// TDockZone

int TDockZone::ChildCount() const {
  // Hidden children count as well. RemoveZone depends on that: a hidden sibling still needs its
  // parent, so the parent must not be collapsed as if it were empty.
  int count = 0;
  for (const TDockZone* child = ChildZones; child; child = child->NextSibling) ++count;
  return count;
}

TDockZone* TDockZone::LastChild() const {
  TDockZone* child = ChildZones;
  while (child && child->NextSibling) child = child->NextSibling;
  return child;
}

// ---------------------------------------------------------------------------
// Construction and the zone links

void TViewManagerDockTree::TZoneDeleter::operator()(TDockZone* zone) const { FreeZoneTree(zone); }

// Frees the zone and everything below it without touching the links of its surroundings. A zone
// that is still linked must go through Unlink first, or its parent and siblings keep pointers to
// freed memory.
void TViewManagerDockTree::FreeZoneTree(TDockZone* zone) {
  if (!zone) return;
  // Iterative over siblings, recursive over depth (bounded by the records'
  // depth limit and by the number of views).
  TDockZone* child = zone->ChildZones;
  while (child) {
    // The sibling link has to be read before the child that holds it is freed.
    TDockZone* next = child->NextSibling;
    FreeZoneTree(child);
    child = next;
  }
  delete zone;
}

// Clients already in the site are docked one by one, hidden ones being skipped by InsertControl.
// Repeated insertion halves and splits unevenly, so the closing ResetChildren gives the top zone's
// visible children equal parts.
TViewManagerDockTree::TViewManagerDockTree(TDockTreeSite* site) : FSite(site), FTopZone(NewZone()) {
  for (TDockTreeClient* client : FSite->GetDockClients()) InsertControl(client, alLeft, nullptr);
  ResetChildren(FTopZone.get());
}

TViewManagerDockTree::~TViewManagerDockTree() = default;

TDockZone* TViewManagerDockTree::NewZone() { return new TDockZone(this); }

// Closes the gap in the sibling chain and clears the zone's own links, but leaves its children
// attached, so a whole subtree can be moved. The first child has no previous sibling; for it the
// parent's ChildZones must advance instead.
void TViewManagerDockTree::Unlink(TDockZone* zone) {
  if (zone->PrevSibling) zone->PrevSibling->NextSibling = zone->NextSibling;
  else if (zone->ParentZone) zone->ParentZone->ChildZones = zone->NextSibling;
  if (zone->NextSibling) zone->NextSibling->PrevSibling = zone->PrevSibling;
  zone->ParentZone = zone->PrevSibling = zone->NextSibling = nullptr;
}

// The zone must be unlinked beforehand, since its old links are overwritten without repairing the
// neighbours it had. Limits and shares stay as they are; callers set them afterwards.
void TViewManagerDockTree::InsertAfter(TDockZone* zone, TDockZone* after) {
  zone->ParentZone = after->ParentZone;
  zone->PrevSibling = after;
  zone->NextSibling = after->NextSibling;
  if (after->NextSibling) after->NextSibling->PrevSibling = zone;
  after->NextSibling = zone;
}

void TViewManagerDockTree::InsertBefore(TDockZone* zone, TDockZone* before) {
  zone->ParentZone = before->ParentZone;
  zone->NextSibling = before;
  zone->PrevSibling = before->PrevSibling;
  // Inserting before the first child also moves the parent's ChildZones, otherwise the new zone
  // could not be reached from above.
  if (before->PrevSibling) before->PrevSibling->NextSibling = zone;
  else if (before->ParentZone) before->ParentZone->ChildZones = zone;
  before->PrevSibling = zone;
}

void TViewManagerDockTree::AppendChild(TDockZone* parent, TDockZone* zone) {
  if (TDockZone* last = parent->LastChild()) {
    InsertAfter(zone, last);
  } else {
    parent->ChildZones = zone;
    zone->ParentZone = parent;
    zone->PrevSibling = zone->NextSibling = nullptr;
  }
}

// replacement takes old's place among old's siblings; old is left unlinked.
void TViewManagerDockTree::ReplaceZone(TDockZone* old, TDockZone* replacement) {
  // The order matters: Unlink clears old's parent and sibling links, which InsertBefore needs to
  // find the place.
  InsertBefore(replacement, old);
  Unlink(old);
}

// ---------------------------------------------------------------------------
// Geometry

bool TViewManagerDockTree::ZoneVisible(const TDockZone* zone) const {
  // A leaf is as visible as its view, an inner zone is visible as soon as one view below it is. A
  // zone with neither view nor children counts as hidden and so takes no room.
  if (zone->ChildControl) return zone->ChildControl->IsVisible();
  for (const TDockZone* child = zone->ChildZones; child; child = child->NextSibling)
    if (ZoneVisible(child)) return true;
  return false;
}

TDockZone* TViewManagerDockTree::PrevVisible(const TDockZone* zone) const {
  for (TDockZone* prev = zone->PrevSibling; prev; prev = prev->PrevSibling)
    if (ZoneVisible(prev)) return prev;
  return nullptr;
}

TDockZone* TViewManagerDockTree::NextVisible(const TDockZone* zone) const {
  for (TDockZone* next = zone->NextSibling; next; next = next->NextSibling)
    if (ZoneVisible(next)) return next;
  return nullptr;
}

int TViewManagerDockTree::VisibleChildCount(const TDockZone* zone) const {
  int count = 0;
  for (const TDockZone* child = zone->ChildZones; child; child = child->NextSibling)
    if (ZoneVisible(child)) ++count;
  return count;
}

// Tells whether the zone fills the whole site, in which case its stored limit is ignored and the
// site's client rectangle is used. That holds for the top zone and for its only visible child. The
// recursion in ZoneLeft, ZoneTop, ZoneWidth and ZoneHeight ends here, which is why they may use
// the parent without testing it for null.
bool TViewManagerDockTree::SpansSite(const TDockZone* zone) const {
  const TDockZone* top = FTopZone.get();
  if (zone == top) return true;
  if (zone->ParentZone != top) return false;
  // A top zone without orientation holds one child, visible or not.
  if (top->Orientation == doNoOrient) return true;
  if (!ZoneVisible(zone)) return false;
  for (const TDockZone* child = top->ChildZones; child; child = child->NextSibling)
    if (child != zone && ZoneVisible(child)) return false;
  return true;
}

// A zone starts where the previous visible sibling ends, or at the parent's own start if there is
// none. Siblings ending at 100 and 250 therefore cover 0 to 100 and 100 to 250; if the first is
// hidden, the second starts at 0 with no limit changed.
std::int32_t TViewManagerDockTree::LimitBegin(const TDockZone* zone) const {
  const TDockZone* parent = zone->ParentZone;
  if (!parent) return 0;
  if (parent->Orientation == doNoOrient) RaiseNoOrientation();
  if (const TDockZone* prev = PrevVisible(zone)) return prev->ZoneLimit;
  return parent->Orientation == doHorizontal ? ZoneTop(parent) : ZoneLeft(parent);
}

std::int32_t TViewManagerDockTree::ZoneLimitOf(const TDockZone* zone) const {
  // A hidden zone is reported as ending where it starts, so its size is 0 while ZoneLimit keeps
  // the last real value. HideZone reads that stored value directly for this reason.
  if (zone->ParentZone && !ZoneVisible(zone)) return LimitBegin(zone);
  return zone->ZoneLimit;
}

std::int32_t TViewManagerDockTree::LimitSize(const TDockZone* zone) const {
  return Clamp32(std::int64_t(ZoneLimitOf(zone)) - LimitBegin(zone));
}

std::int32_t TViewManagerDockTree::ZoneLeft(const TDockZone* zone) const {
  // Under a doVertical parent the children lie side by side, so the zone's own limits give its
  // left edge and width. Under a doHorizontal parent they are stacked and the horizontal extent is
  // inherited from the parent. ZoneTop, ZoneWidth and ZoneHeight follow the same pattern.
  if (SpansSite(zone)) return FSite->GetAdjustedClientRect().Left;
  const TDockZone* parent = zone->ParentZone;
  if (parent->Orientation == doVertical) return LimitBegin(zone);
  if (parent->Orientation == doNoOrient) RaiseNoOrientation();
  return ZoneLeft(parent);
}

std::int32_t TViewManagerDockTree::ZoneTop(const TDockZone* zone) const {
  if (SpansSite(zone)) return FSite->GetAdjustedClientRect().Top;
  const TDockZone* parent = zone->ParentZone;
  if (parent->Orientation == doHorizontal) return LimitBegin(zone);
  if (parent->Orientation == doNoOrient) RaiseNoOrientation();
  return ZoneTop(parent);
}

std::int32_t TViewManagerDockTree::ZoneWidth(const TDockZone* zone) const {
  if (SpansSite(zone)) return FSite->GetAdjustedClientRect().Width();
  const TDockZone* parent = zone->ParentZone;
  if (parent->Orientation == doVertical) return LimitSize(zone);
  if (parent->Orientation == doNoOrient) RaiseNoOrientation();
  return ZoneWidth(parent);
}

std::int32_t TViewManagerDockTree::ZoneHeight(const TDockZone* zone) const {
  if (SpansSite(zone)) return FSite->GetAdjustedClientRect().Height();
  const TDockZone* parent = zone->ParentZone;
  if (parent->Orientation == doHorizontal) return LimitSize(zone);
  if (parent->Orientation == doNoOrient) RaiseNoOrientation();
  return ZoneHeight(parent);
}

// The full area of the zone, including the grabber and the splitter. ControlBoundsOf gives the
// smaller rectangle left for the view.
TRect TViewManagerDockTree::ZoneRect(const TDockZone* zone) const {
  const std::int64_t left = ZoneLeft(zone);
  const std::int64_t top = ZoneTop(zone);
  return Rect(Clamp32(left), Clamp32(top), Clamp32(left + ZoneWidth(zone)), Clamp32(top + ZoneHeight(zone)));
}

std::int64_t TViewManagerDockTree::ZoneStartAlong(const TDockZone* zone, TDockOrientation axis) const {
  return axis == doHorizontal ? ZoneTop(zone) : ZoneLeft(zone);
}

std::int64_t TViewManagerDockTree::ZoneEndAlong(const TDockZone* zone, TDockOrientation axis) const {
  return axis == doHorizontal ? std::int64_t(ZoneTop(zone)) + ZoneHeight(zone)
                              : std::int64_t(ZoneLeft(zone)) + ZoneWidth(zone);
}

TDockZone* TViewManagerDockTree::FindControlZone(const TDockTreeClient* control) const {
  // A null control must be turned away here: inner zones have a null ChildControl, so the
  // comparison below would match the top zone.
  if (!control || !FTopZone) return nullptr;
  // Pre-order walk without recursion.
  TDockZone* zone = FTopZone.get();
  while (zone) {
    // Children are visited first, then the next sibling; with neither, the walk climbs until an
    // ancestor has a sibling. The top zone has no siblings, so climbing past it yields null and
    // ends the search.
    if (zone->ChildControl == control) return zone;
    if (zone->ChildZones) {
      zone = zone->ChildZones;
      continue;
    }
    while (zone && !zone->NextSibling) zone = zone->ParentZone;
    if (zone) zone = zone->NextSibling;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Shares and fixed sizes

int TViewManagerDockTree::ZoneResizeFlags(const TDockZone* zone) const {
  // The top zone follows the site in both directions whatever its views allow. An inner zone can
  // resize in a direction as soon as one visible view below it can.
  if (zone == FTopZone.get()) return ResizeWidthFlag | ResizeHeightFlag;
  int flags = zone->ChildControl ? (zone->ChildControl->GetResizeFlags() & 3) : 0;
  for (const TDockZone* child = zone->ChildZones; child; child = child->NextSibling)
    if (ZoneVisible(child)) flags |= ZoneResizeFlags(child);
  return flags;
}

// A fixed size of -1 means not measured yet; the current size is then taken and kept. Later
// changes of the limits do not alter it, so whoever resizes a zone on purpose must store the new
// size or set -1 again.
std::int32_t TViewManagerDockTree::ZoneFixedSize(TDockZone* zone) const {
  if (zone->FixedSize == -1 && zone->ParentZone && zone->ParentZone->Orientation != doNoOrient)
    zone->FixedSize = LimitSize(zone);
  return zone->FixedSize;
}

// The room along the parent's axis left for children that resize with it: the parent's extent less
// the fixed sizes of the visible children that do not. With a width of 600 and one fixed child of
// 200 the result is 400. It can be 0 or negative, so callers that divide by it use at least 1.
std::int32_t TViewManagerDockTree::FlexibleExtent(const TDockZone* parent) const {
  if (parent->Orientation == doNoOrient) return 0;
  const bool vertical = parent->Orientation == doVertical;
  std::int64_t extent = vertical ? ZoneWidth(parent) : ZoneHeight(parent);
  if (extent == 0) return 0;
  const int bit = vertical ? ResizeWidthFlag : ResizeHeightFlag;
  for (TDockZone* child = parent->ChildZones; child; child = child->NextSibling)
    if (ZoneVisible(child) && !(ZoneResizeFlags(child) & bit)) extent -= ZoneFixedSize(child);
  return Clamp32(extent);
}

// The zone's part of the parent's flexible width, measured on first use when it is still -1.0. A
// zone 300 wide in a flexible extent of 400 has the share 0.75. Where the parent does not divide
// its width the answer is 1.0 and nothing is stored.
double TViewManagerDockTree::ZoneWidthShare(TDockZone* zone) const {
  if (!zone->ParentZone || zone->ParentZone->Orientation != doVertical) return 1.0;
  if (zone->WidthShare == -1.0)
    zone->WidthShare = double(LimitSize(zone)) / std::max<std::int32_t>(FlexibleExtent(zone->ParentZone), 1);
  return zone->WidthShare;
}

double TViewManagerDockTree::ZoneHeightShare(TDockZone* zone) const {
  if (!zone->ParentZone || zone->ParentZone->Orientation != doHorizontal) return 1.0;
  if (zone->HeightShare == -1.0)
    zone->HeightShare = double(LimitSize(zone)) / std::max<std::int32_t>(FlexibleExtent(zone->ParentZone), 1);
  return zone->HeightShare;
}

// Measures the shares of the visible children from their present limits, so it must run after the
// limits and fixed sizes are final. Hidden children keep their former share. Without this step the
// next Distribute would bring back the proportions from before the change.
void TViewManagerDockTree::RecomputeShares(TDockZone* parent) {
  if (!parent || parent->Orientation == doNoOrient) return;
  const double flexible = std::max<std::int32_t>(FlexibleExtent(parent), 1);
  for (TDockZone* child = parent->ChildZones; child; child = child->NextSibling) {
    if (!ZoneVisible(child)) continue;
    const double share = LimitSize(child) / flexible;
    if (parent->Orientation == doVertical) child->WidthShare = share;
    else child->HeightShare = share;
  }
}

// Visits every zone in the same pre-order walk as FindControlZone, because a change of resize
// flags can alter the flexible extent at several depths.
void TViewManagerDockTree::UpdateShares() {
  if (!FTopZone) return;
  TDockZone* zone = FTopZone.get();
  while (zone) {
    RecomputeShares(zone);
    if (zone->ChildZones) {
      zone = zone->ChildZones;
      continue;
    }
    while (zone && !zone->NextSibling) zone = zone->ParentZone;
    if (zone) zone = zone->NextSibling;
  }
}

void TViewManagerDockTree::ResizeFlagsChanged(const TDockTreeClient* control) {
  // A fixed size read from a layout or taken before the user resized the
  // view would otherwise come back at the next layout.
  for (TDockZone* zone = FindControlZone(control); zone && zone != FTopZone.get(); zone = zone->ParentZone)
    zone->FixedSize = -1;
  // The ancestors were reset along with the view's own zone because their flags are collected from
  // the views below. The shares are measured again at once, and FlexibleExtent measures the
  // missing fixed sizes on the way.
  UpdateShares();
}

// ---------------------------------------------------------------------------
// Zone operations

void TViewManagerDockTree::ExpandZoneLimit(TDockZone* zone, std::int32_t limit) {
  // Children divide the other axis when orientations alternate, so their own limits do not move;
  // the last grandchild is the next one ending at this edge. If a column is widened to 400, the
  // rows inside keep their heights, but the last column of each divided row must end at 400 too.
  zone->ZoneLimit = limit;
  // The zones that end where this one ends end at the new limit too.
  for (TDockZone* child = zone->ChildZones; child; child = child->NextSibling)
    if (child->ChildZones) ExpandZoneLimit(child->LastChild(), limit);
}

// Gives the visible children equal parts. An extent of 100 from 0 with three children yields the
// limits 33, 66 and 100, the last one absorbing the rounding. The children must be handled in
// order, since each LimitBegin reads the limit just stored in its predecessor.
void TViewManagerDockTree::ResetChildren(TDockZone* zone) {
  if (zone->Orientation == doNoOrient) return;
  const int count = VisibleChildCount(zone);
  if (count == 0) return;
  const std::int64_t extent = zone->Orientation == doHorizontal ? ZoneHeight(zone) : ZoneWidth(zone);
  const std::int64_t end = ZoneEndAlong(zone, zone->Orientation);
  TDockZone* lastVisible = nullptr;
  for (TDockZone* child = zone->ChildZones; child; child = child->NextSibling)
    if (ZoneVisible(child)) lastVisible = child;
  for (TDockZone* child = zone->ChildZones; child; child = child->NextSibling) {
    if (!ZoneVisible(child)) continue;
    // The last visible child closes the zone, so a hidden last child leaves
    // no gap.
    child->ZoneLimit = child == lastVisible ? Clamp32(end) : Clamp32(LimitBegin(child) + extent / count);
    SetZoneBounds(child);
  }
}

// Repairs limits that no longer fit after the zone has moved or shrunk. One child out of range is
// enough to share the room equally among its visible siblings. The parent is settled before the
// recursion, because the ranges of deeper zones depend on its limits.
void TViewManagerDockTree::ResetZoneLimits(TDockZone* zone) {
  if (zone->Orientation != doNoOrient) {
    for (TDockZone* child = zone->ChildZones; child; child = child->NextSibling) {
      if (!ZoneVisible(child)) continue;
      // Compared with the zone's end along its own axis: the children's
      // limits are coordinates on that axis.
      const std::int64_t end = ZoneEndAlong(zone, zone->Orientation);
      if (ZoneLimitOf(child) < LimitBegin(child) || ZoneLimitOf(child) > end) ResetChildren(zone);
    }
  }
  for (TDockZone* child = zone->ChildZones; child; child = child->NextSibling) ResetZoneLimits(child);
}

// Turns shares and fixed sizes back into limits after the extent has changed, from the top down. A
// child that resizes gets its share of the flexible extent: with 400 flexible, a share of 0.75 and
// a start of 100 it ends at 400. Other children get their fixed size, and no child passes the
// parent's end.
void TViewManagerDockTree::Distribute(TDockZone* parent) {
  if (parent->Orientation != doNoOrient && VisibleChildCount(parent) > 0) {
    const bool vertical = parent->Orientation == doVertical;
    const std::int64_t flexible = FlexibleExtent(parent);
    const std::int64_t end = ZoneEndAlong(parent, parent->Orientation);
    TDockZone* lastVisible = nullptr;
    for (TDockZone* child = parent->ChildZones; child; child = child->NextSibling)
      if (ZoneVisible(child)) lastVisible = child;
    for (TDockZone* child = parent->ChildZones; child; child = child->NextSibling) {
      if (!ZoneVisible(child)) continue;
      const std::int64_t begin = LimitBegin(child);
      const int bit = vertical ? ResizeWidthFlag : ResizeHeightFlag;
      std::int64_t limit;
      if (ZoneResizeFlags(child) & bit) {
        const double share = vertical ? ZoneWidthShare(child) : ZoneHeightShare(child);
        limit = std::min(begin + RoundShare(share * double(flexible)), end);
      } else {
        limit = std::min(begin + ZoneFixedSize(child), end);
      }
      if (limit < MinZoneLimit) limit = MinZoneLimit;
      // Placed after the other bounds so that it wins: the last visible child ends exactly at the
      // parent's edge, whatever rounding or fixed sizes would have given.
      if (child == lastVisible) limit = end;
      child->ZoneLimit = Clamp32(limit);
      // Called for its side effect: a fixed size still at -1 is measured from the limit just
      // stored.
      ZoneFixedSize(child);
    }
  }
  for (TDockZone* child = parent->ChildZones; child; child = child->NextSibling)
    if (ZoneVisible(child)) Distribute(child);
}

// The rectangle for the view itself: the zone less BorderWidth where a splitter follows and less
// GrabberSize on the side of the grabber. Sizes are cut off at 0, so a zone smaller than its
// decorations gives an empty rectangle rather than an inverted one.
TRect TViewManagerDockTree::ControlBoundsOf(const TDockZone* zone) const {
  std::int64_t left = ZoneLeft(zone), top = ZoneTop(zone);
  std::int64_t width = ZoneWidth(zone), height = ZoneHeight(zone);
  // A zone that ends before the site's right or bottom edge has a splitter
  // there: its own or that of the ancestor whose end it shares.
  const TRect site = FSite->GetAdjustedClientRect();
  if (left + width < site.Right) width -= BorderWidth;
  if (top + height < site.Bottom) height -= BorderWidth;
  if (FSite->GrabbersOnLeft()) {
    left += GrabberSize;
    width -= GrabberSize;
  } else {
    top += GrabberSize;
    height -= GrabberSize;
  }
  width = std::max<std::int64_t>(width, 0);
  height = std::max<std::int64_t>(height, 0);
  return Rect(Clamp32(left), Clamp32(top), Clamp32(left + width), Clamp32(top + height));
}

void TViewManagerDockTree::SetZoneBounds(TDockZone* zone) {
  // During an update the views stay where they are; the outermost EndUpdate then lays out the
  // whole tree once. Hidden views are left alone and get their bounds when ShowZone lays out their
  // parent.
  if (FUpdateCount > 0 || !zone->ChildControl || !ZoneVisible(zone)) return;
  const TRect bounds = ControlBoundsOf(zone);
  zone->ChildControl->SetDockOrientation(zone->ParentZone ? zone->ParentZone->Orientation : doNoOrient);
  zone->ChildControl->SetBounds(bounds);
}

void TViewManagerDockTree::LayoutBelow(TDockZone* zone) {
  if (!zone) return;
  SetZoneBounds(zone);
  for (TDockZone* child = zone->ChildZones; child; child = child->NextSibling) LayoutBelow(child);
}

void TViewManagerDockTree::LayoutAll() { LayoutBelow(FTopZone.get()); }

// Halves the limits along axis below zone (and zone's own), moved into the
// second half when shift is set.
void TViewManagerDockTree::ScaleLimits(TDockZone* zone, TDockOrientation axis, bool shift, std::int64_t extent) {
  for (TDockZone* child = zone->ChildZones; child; child = child->NextSibling) {
    // Only zones that divide along the given axis hold coordinates on it. With an extent of 800 a
    // limit of 400 becomes 200, or 600 when shifted into the second half.
    if (zone->Orientation == axis) child->ZoneLimit = Clamp32(child->ZoneLimit / 2 + (shift ? extent / 2 : 0));
    ScaleLimits(child, axis, shift, extent);
  }
}

// ---------------------------------------------------------------------------
// Insertion and removal

void TViewManagerDockTree::InsertControl(TDockTreeClient* control, TAlign side, TDockTreeClient* dropOn) {
  // A hidden view gets no zone here. When it is shown without one, ClientVisibilityChanged inserts
  // it then.
  if (!control || !control->IsVisible()) return;
  // A reserved zone takes the view as it is: no zone is created and no limit or share changes.
  // SetReplacementZone and LoadFromStream use this to put a view at an exact place in the tree.
  if (FReplacementZone) {
    FReplacementZone->ChildControl = control;
    SetZoneBounds(FReplacementZone);
    return;
  }
  if (TDockZone* existing = FindControlZone(control)) {
    // A view may have only one zone, because FindControlZone stops at the first match. Docking
    // again therefore starts by taking the view out of its old place.
    RemoveZone(existing);
    control->SetDockOrientation(doNoOrient);
  }
  // Read only after RemoveZone, which may have freed the old top zone and put an inner one in its
  // place.
  TDockZone* top = FTopZone.get();
  const TRect site = FSite->GetAdjustedClientRect();
  if (side == alNone || side == alClient) side = alRight;
  const bool stacked = side == alTop || side == alBottom;
  const bool after = side == alBottom || side == alRight;
  TDockZone* zone = NewZone();
  zone->ChildControl = control;

  if (top->ChildZones) {
    TDockZone* sibling = dropOn && dropOn != control ? FindControlZone(dropOn) : nullptr;
    const TDockOrientation wanted = stacked ? doHorizontal : doVertical;
    // With a single child the direction of the top zone is still open, so it takes the one asked
    // for. ZoneLimit of the top zone is the site's extent across its axis and FTopXYLimit the
    // extent along it, so both are set together with the orientation.
    if (!top->ChildZones->NextSibling) {
      top->Orientation = wanted;
      top->ZoneLimit = wanted == doHorizontal ? site.Width() : site.Height();
      FTopXYLimit = wanted == doHorizontal ? site.Height() : site.Width();
    }
    TRect bounds = control->GetBounds();
    if (stacked) {
      // The view's own size along the new axis, held between 0 and MaxInsertSize, becomes the
      // zone's fixed size. The limits set further down are equal parts all the same; the fixed
      // size counts for shares now and, for a view that does not resize, at the next Distribute.
      const std::int32_t height = std::clamp(bounds.Height(), 0, MaxInsertSize);
      bounds.Bottom = bounds.Top + height;
      zone->FixedSize = height;
    } else {
      const std::int32_t width = std::clamp(bounds.Width(), 0, MaxInsertSize);
      bounds.Right = bounds.Left + width;
      zone->FixedSize = width;
    }
    control->SetBounds(bounds);

    TDockZone* receiver;
    if (sibling) {
      TDockZone* parent = sibling->ParentZone;
      // If the neighbour's parent already divides in the wanted direction, the new zone becomes a
      // direct sibling. Nesting another zone of the same orientation would only deepen the tree.
      if (parent->Orientation == wanted) {
        if (after) InsertAfter(zone, sibling);
        else InsertBefore(zone, sibling);
        receiver = parent;
      } else {
        // A new parent with the wanted orientation takes the sibling's place
        // and its size along the old parent's axis.
        TDockZone* newParent = NewZone();
        newParent->Orientation = wanted;
        newParent->ZoneLimit = sibling->ZoneLimit;
        newParent->OldSize = sibling->OldSize;
        newParent->WidthShare = sibling->WidthShare;
        newParent->HeightShare = sibling->HeightShare;
        newParent->FixedSize = sibling->FixedSize;
        // The neighbour now divides a different axis, so its old share and fixed size mean nothing
        // there. They have passed to the new parent, and -1 has them measured afresh.
        sibling->WidthShare = sibling->HeightShare = -1.0;
        sibling->FixedSize = -1;
        ReplaceZone(sibling, newParent);
        AppendChild(newParent, after ? sibling : zone);
        AppendChild(newParent, after ? zone : sibling);
        receiver = newParent;
      }
    } else if (top->Orientation == wanted) {
      if (after) AppendChild(top, zone);
      else InsertBefore(zone, top->ChildZones);
      receiver = top;
    } else {
      // A new top zone holds the old tree and the new zone, each in one half.
      const std::int64_t extent = wanted == doHorizontal ? site.Height() : site.Width();
      // Released rather than reset, as a reset would free the old tree with its views' zones. In a
      // site of 800 by 600, a view docked at the bottom of a side-by-side tree gives the old top
      // the limit 300 and the new zone 600; the new top gets ZoneLimit 800 and FTopXYLimit 600.
      TDockZone* oldTop = FTopZone.release();
      ScaleLimits(oldTop, wanted, !after, extent);
      oldTop->ZoneLimit = Clamp32(after ? extent / 2 : extent);
      zone->ZoneLimit = Clamp32(after ? extent : extent / 2);
      TDockZone* newTop = NewZone();
      FTopZone.reset(newTop);
      newTop->Orientation = wanted;
      newTop->ZoneLimit = FTopXYLimit;
      FTopXYLimit = Clamp32(extent);
      AppendChild(newTop, after ? oldTop : zone);
      AppendChild(newTop, after ? zone : oldTop);
      receiver = newTop;
    }
    // The equal split comes first, then the zones inside are brought back into their smaller
    // ranges. Fixed sizes and shares are taken after both, since they are measured from these
    // limits.
    ResetChildren(receiver);
    ResetZoneLimits(receiver);
    // The zones the new one took room from keep the size they have now: a
    // view that does not resize by itself would otherwise take back its
    // old size at the next layout and leave the new one no room.
    for (TDockZone* child = receiver->ChildZones; child; child = child->NextSibling)
      if (child != zone && ZoneVisible(child)) child->FixedSize = LimitSize(child);
    LayoutAll();
  } else {
    // The first view gets the whole site less the grabber. In a site that sizes itself, an extent
    // of 0 is replaced by the view's undocked size, so that the view does not start with no room.
    TRect bounds = site;
    if (FSite->IsAutoSize()) {
      if (bounds.Width() == 0) bounds.Right = bounds.Left + control->GetUndockedWidth();
      if (bounds.Height() == 0) bounds.Bottom = bounds.Top + control->GetUndockedHeight();
    }
    if (FSite->GrabbersOnLeft()) bounds.Left = std::min(bounds.Left + GrabberSize, bounds.Right);
    else bounds.Top = std::min(bounds.Top + GrabberSize, bounds.Bottom);
    AppendChild(top, zone);
    zone->FixedSize = stacked ? bounds.Height() : bounds.Width();
    control->SetDockOrientation(top->Orientation);
    control->SetBounds(bounds);
  }
  // Comes after the fixed sizes, which determine the flexible extent the shares refer to. For a
  // first view the parent has no orientation and nothing is computed.
  RecomputeShares(zone->ParentZone);
  FSite->RequestRepaint();
}

void TViewManagerDockTree::RemoveControl(TDockTreeClient* control) {
  TDockZone* zone = FindControlZone(control);
  if (!zone) return;
  // A reserved zone is only emptied and keeps its place and size, so that the next InsertControl
  // can fill it. Removing it would close the gap and shift the neighbours.
  if (zone == FReplacementZone) zone->ChildControl = nullptr;
  else RemoveZone(zone);
  control->SetDockOrientation(doNoOrient);
  FSite->RequestRepaint();
}

// Takes zone out of the tree and frees it, closing the room it leaves.
void TViewManagerDockTree::RemoveZone(TDockZone* zone) {
  TDockZone* parent = zone->ParentZone;
  // The top zone has no parent and stays, so the tree keeps a root even when its last view leaves.
  if (!parent) return;
  // A running splitter drag ends with the removal, since the dragged zone may be freed or lose the
  // neighbour it was sized against.
  if (FSizingZone) FSizingZone = nullptr;
  TDockZone* top = FTopZone.get();
  const int count = parent->ChildCount();

  if (count == 1) {
    Unlink(zone);
    FreeZoneTree(zone);
    // Without orientation the empty top zone is back in its initial state, and the next view
    // inserted gets the whole site.
    if (parent == top) parent->Orientation = doNoOrient;
    else RemoveZone(parent);  // an inner zone left empty goes too
    return;
  }

  if (count == 2) {
    // Found before Unlink clears the links that lead to it.
    TDockZone* sibling = zone->PrevSibling ? zone->PrevSibling : zone->NextSibling;
    Unlink(zone);
    FreeZoneTree(zone);
    if (sibling->ChildControl) {
      if (parent == top) {
        // The remaining view has the site to itself, so its zone ends at the site's far edge on
        // the top zone's axis.
        const TRect site = FSite->GetAdjustedClientRect();
        sibling->ZoneLimit = top->Orientation == doHorizontal ? site.Height() : site.Width();
        LayoutBelow(parent);
      } else {
        // The view moves up into the parent's zone instead of its zone replacing the parent.
        // Limit, shares and fixed size of the parent already describe this place on the
        // grandparent's axis and remain valid.
        parent->ChildControl = sibling->ChildControl;
        parent->Orientation = doNoOrient;
        // The reservation has to follow the view, since the zone it points to is freed just below.
        if (FReplacementZone == sibling) FReplacementZone = parent;
        Unlink(sibling);
        FreeZoneTree(sibling);
        LayoutBelow(parent);
      }
    } else if (parent == top) {
      // The inner zone becomes the top zone.
      ExpandZoneLimit(sibling, FTopXYLimit);
      // The axes change roles with the new top zone. In a site of 800 by 600 with a side-by-side
      // top, the sibling has just been given the limit 800, its extent across; the former top's
      // ZoneLimit of 600 becomes the extent along. It is read before the reset frees that zone.
      FTopXYLimit = top->ZoneLimit;
      // Must precede the reset: freeing the old top frees the children still linked to it, which
      // would include the new top.
      Unlink(sibling);
      FTopZone.reset(sibling);
      LayoutAll();
    } else {
      TDockZone* grandParent = parent->ParentZone;
      if (sibling->ChildZones && sibling->Orientation == grandParent->Orientation) {
        // The inner zone's children take the parent's place, in their order.
        while (TDockZone* child = sibling->ChildZones) {
          // The first child is taken each time and put directly before the parent, so the order is
          // kept. The loop ends when the sibling has no child left, and freeing the parent then
          // frees just the two empty zones.
          Unlink(child);
          InsertBefore(child, parent);
        }
        Unlink(parent);
        FreeZoneTree(parent);
      } else {
        // Its orientation does not continue the grandparent's: it takes the
        // parent's place whole.
        sibling->ZoneLimit = parent->ZoneLimit;
        sibling->OldSize = parent->OldSize;
        sibling->WidthShare = parent->WidthShare;
        sibling->HeightShare = parent->HeightShare;
        sibling->FixedSize = parent->FixedSize;
        Unlink(sibling);
        ReplaceZone(parent, sibling);
        FreeZoneTree(parent);
      }
      // Zones have moved under the grandparent, and their shares must now refer to its flexible
      // extent.
      RecomputeShares(grandParent);
      LayoutBelow(grandParent);
    }
    return;
  }

  // With three or more children the parent stays and a neighbour takes the room. From the limits
  // 100, 250 and 400, removing the second zone lets the first end at 250. The limit is read before
  // Unlink, as it may depend on the siblings.
  const std::int32_t limit = ZoneLimitOf(zone);
  TDockZone* prev = zone->PrevSibling;
  TDockZone* next = zone->NextSibling;
  Unlink(zone);
  FreeZoneTree(zone);
  if (prev) {
    ExpandZoneLimit(prev, limit);
    SetZoneBounds(prev);
  } else if (next) {
    // For a first child no limit has to change: the next zone now starts at the parent's start
    // because it has no predecessor.
    SetZoneBounds(next);
  }
  RecomputeShares(parent);
  LayoutBelow(parent);
}

// Reserves the control's zone until the call is repeated with null. A control without a zone
// reserves nothing, and InsertControl then docks in the ordinary way.
void TViewManagerDockTree::SetReplacementZone(TDockTreeClient* control) {
  FReplacementZone = control ? FindControlZone(control) : nullptr;
}

void TViewManagerDockTree::ClearTree() {
  // Both pointers refer to zones the reset is about to free. A new empty top zone follows at once,
  // since other methods use the top zone without testing it.
  FSizingZone = nullptr;
  FReplacementZone = nullptr;
  FTopZone.reset(NewZone());
  FTopXYLimit = 0;
}

// ---------------------------------------------------------------------------
// Hiding and showing

void TViewManagerDockTree::HideZone(TDockZone* zone) {
  TDockZone* parent = zone->ParentZone;
  if (!parent) return;
  // Runs when the view is already hidden, so ZoneLimitOf would answer a size of 0; the stored
  // limit still gives the real one. With limits 100 and 300, hiding the second zone remembers 200
  // and lets the first end at 300.
  zone->OldSize =
      parent->Orientation == doNoOrient ? 0 : Clamp32(std::int64_t(zone->ZoneLimit) - LimitBegin(zone));
  // If this was the last visible child, the parent disappears too and has to remember its own size
  // and give up its room in turn.
  if (VisibleChildCount(parent) == 0) HideZone(parent);
  if (TDockZone* prev = PrevVisible(zone)) ExpandZoneLimit(prev, zone->ZoneLimit);
  RecomputeShares(parent);
  LayoutBelow(parent);
}

void TViewManagerDockTree::ShowZone(TDockZone* zone) {
  TDockZone* parent = zone->ParentZone;
  if (!parent) return;
  // This zone is the parent's only visible child, so the parent itself was hidden until now. It
  // must get its extent back first, because the sizes below are measured within it.
  if (parent != FTopZone.get() && VisibleChildCount(parent) == 1) ShowZone(parent);
  const std::int32_t oldSize = zone->OldSize;
  bool shared = false;
  if (parent->Orientation != doNoOrient && VisibleChildCount(parent) > 1 && oldSize != 0) {
    TDockZone* prev = PrevVisible(zone);
    TDockZone* next = NextVisible(zone);
    // The room comes from the previous zone if there is one, provided at least MinNeighbourSize
    // remains. A neighbour from 0 to 300 and a remembered size of 200 leave the neighbour 100 and
    // give this zone 100 to 300. ResetZoneLimits then pulls in limits inside the neighbour that
    // now lie beyond its end.
    if (prev) {
      if (std::int64_t(LimitSize(prev)) - oldSize >= MinNeighbourSize) {
        prev->ZoneLimit = Clamp32(std::int64_t(prev->ZoneLimit) - oldSize);
        zone->ZoneLimit = Clamp32(std::int64_t(prev->ZoneLimit) + oldSize);
        ResetZoneLimits(prev);
        shared = true;
      }
    } else if (next) {
      // The next zone's size while this one was hidden: it started where
      // this one starts.
      const std::int64_t start = LimitBegin(zone);
      if (ZoneLimitOf(next) - start - oldSize >= MinNeighbourSize) {
        zone->ZoneLimit = Clamp32(start + oldSize);
        ResetZoneLimits(next);
        shared = true;
      }
    }
  }
  // With no remembered size, or no neighbour able to give it, the visible children share the
  // parent equally.
  if (!shared) ResetChildren(parent);
  RecomputeShares(parent);
  LayoutBelow(parent);
}

TDockTreeClient* TViewManagerDockTree::ControlAt(TPoint point, const TDockTreeClient* except) const {
  for (TDockTreeClient* client : FSite->GetDockClients()) {
    // Clients without a zone are passed over, because InsertControl can place a new zone only
    // beside one that exists. The first match in the site's order wins.
    if (client == except || !client->IsVisible() || !FindControlZone(client)) continue;
    if (PointIn(client->GetBounds(), point)) return client;
  }
  return nullptr;
}

// A view with a zone goes back to its remembered place or gives up its room. A visible view
// without one is inserted next to the view under its top left corner, on a side chosen from how
// the two rectangles lie.
void TViewManagerDockTree::ClientVisibilityChanged(TDockTreeClient* control) {
  if (!control) return;
  if (TDockZone* zone = FindControlZone(control)) {
    if (control->IsVisible()) ShowZone(zone);
    else HideZone(zone);
    FSite->RequestRepaint();
    return;
  }
  if (!control->IsVisible()) return;
  const TRect c = control->GetBounds();
  TDockTreeClient* dropOn = ControlAt(Point(c.Left, c.Top), control);
  TAlign side = alRight;
  if (dropOn) {
    const TRect d = dropOn->GetBounds();
    // Beside a neighbour from (0, 0) to (200, 100), a view from (0, 0) to (200, 30) goes on top,
    // one from (0, 0) to (50, 100) to the left and one from (0, 60) to (200, 100) below. Other
    // positions, and a view with no neighbour under it, go to the right.
    if (c.Top <= d.Top && c.Bottom < d.Bottom && c.Right >= d.Right) side = alTop;
    else if (c.Left <= d.Left && c.Right < d.Right && c.Bottom >= d.Bottom) side = alLeft;
    else if (c.Top >= (std::int64_t(d.Top) + d.Bottom) / 2) side = alBottom;
  }
  InsertControl(control, side, dropOn);
}

// ---------------------------------------------------------------------------
// Updates and layout

void TViewManagerDockTree::SetAllowDocking(bool value) {
  FAllowDocking = value;
  FSite->RequestRepaint();
}

void TViewManagerDockTree::BeginUpdate() { ++FUpdateCount; }

void TViewManagerDockTree::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored, so the count stays at 0 or above and
  // layouts are not blocked later.
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) LayoutAll();
}

TRect TViewManagerDockTree::GetControlBounds(TDockTreeClient* control) const {
  const TDockZone* zone = FindControlZone(control);
  // A view without a zone and a hidden one both answer an empty rectangle. Otherwise it is the
  // whole zone with grabber and splitter, larger than the bounds the view itself has.
  if (!zone || !ZoneVisible(zone)) return TRect{};
  return ZoneRect(zone);
}

bool TViewManagerDockTree::HasVisibleClient() const {
  for (TDockTreeClient* client : FSite->GetDockClients())
    if (client->IsVisible()) return true;
  return false;
}

// Fits the tree to the site's current size. The early return comes before FOldRect is stored, so a
// size that arrives while loading or without visible views is still handled by a later call.
// During an update the limits are computed at once and only the moving of the views waits for
// EndUpdate.
void TViewManagerDockTree::ResetBounds(bool force) {
  if (FSite->IsLoading() || !FTopZone || !HasVisibleClient()) return;
  const TRect site = FSite->GetAdjustedClientRect();
  if (!force && site == FOldRect) return;
  FOldRect = site;
  TDockZone* top = FTopZone.get();
  if (top->Orientation == doHorizontal) {
    top->ZoneLimit = site.Width();
    FTopXYLimit = site.Height();
  } else if (top->Orientation == doVertical) {
    top->ZoneLimit = site.Height();
    FTopXYLimit = site.Width();
  }
  Distribute(top);
  FSite->RequestRepaint();
  if (FUpdateCount == 0) LayoutAll();
}

// ---------------------------------------------------------------------------
// Hit testing and the splitter drag

TDockHit TViewManagerDockTree::HitTest(TPoint point) const {
  TDockHit hit;
  for (TDockTreeClient* client : FSite->GetDockClients()) {
    if (!client->IsVisible()) continue;
    TDockZone* zone = FindControlZone(client);
    if (zone && PointIn(client->GetBounds(), point)) {
      hit.Kind = TDockHitKind::Control;
      hit.Zone = zone;
      hit.Control = client;
      return hit;
    }
  }
  const bool onLeft = FSite->GrabbersOnLeft();
  // Breadth along each sibling chain first, so an ancestor's splitter wins
  // over the zones that share its edge.
  std::vector<TDockZone*> chains{FTopZone->ChildZones};
  // Indexed access is required because the loop appends to the vector, which may move its elements
  // and invalidate iterators.
  for (std::size_t i = 0; i < chains.size(); ++i) {
    for (TDockZone* zone = chains[i]; zone; zone = zone->NextSibling) {
      if (!ZoneVisible(zone)) continue;
      if (zone->ChildZones) chains.push_back(zone->ChildZones);
      const TDockZone* parent = zone->ParentZone;
      if (parent->Orientation == doNoOrient && !SpansSite(zone)) continue;
      if (!PointIn(ZoneRect(zone), point)) continue;
      // The splitter is the last BorderWidth pixels before the zone's limit. A zone with no
      // visible zone after it has none, as its end is the parent's end.
      if (parent->Orientation != doNoOrient && NextVisible(zone)) {
        const std::int32_t along = parent->Orientation == doHorizontal ? point.Y : point.X;
        if (along >= std::int64_t(zone->ZoneLimit) - BorderWidth && along < zone->ZoneLimit) {
          hit.Kind = TDockHitKind::Splitter;
          hit.Zone = zone;
          return hit;
        }
      }
      if (!zone->ChildControl) continue;
      const TRect bounds = zone->ChildControl->GetBounds();
      const TRect band = onLeft ? Rect(bounds.Left - GrabberSize, bounds.Top, bounds.Left, bounds.Bottom)
                                : Rect(bounds.Left, bounds.Top - GrabberSize, bounds.Right, bounds.Top);
      if (!PointIn(band, point)) continue;
      // The close button takes the first 15 pixels of a grabber on the left or the last 15 of one
      // on top: with a right edge of 300 it starts at 285. While docking is not allowed that spot
      // answers no hit at all, but the rest of the grabber still counts as the caption.
      const bool close = onLeft ? point.Y < std::int64_t(bounds.Top) + 15 : point.X >= std::int64_t(bounds.Right) - 15;
      if (close && !FAllowDocking) return TDockHit{};
      hit.Kind = close ? TDockHitKind::CloseButton : TDockHitKind::Caption;
      hit.Zone = zone;
      hit.Control = zone->ChildControl;
      return hit;
    }
  }
  return hit;
}

bool TViewManagerDockTree::BeginSplitterDrag(TPoint point) {
  const TDockHit hit = HitTest(point);
  if (hit.Kind != TDockHitKind::Splitter) return false;
  FSizingZone = hit.Zone;
  FSizePos = point;
  // The starting point goes through the same bounds as later moves, so a drag that ends without
  // movement also has a valid position.
  MoveSplitter(point);
  return true;
}

// Returns the point with its coordinate along the axis held between the zone's start and the end
// of the next visible zone, GrabberSize away from each. If the next zone ends at 500, a pointer at
// 600 gives 500 less GrabberSize. No limit changes before EndSplitterDrag.
TPoint TViewManagerDockTree::MoveSplitter(TPoint point) {
  TDockZone* zone = FSizingZone;
  if (!zone) return point;
  const TDockOrientation axis = zone->ParentZone->Orientation;
  const std::int64_t limit = ZoneLimitOf(zone);
  std::int64_t nextLimit;
  if (TDockZone* next = NextVisible(zone)) nextLimit = ZoneLimitOf(next);
  else nextLimit = limit + LimitSize(zone);
  if (zone->Orientation != doNoOrient) {
    // An inner zone may not pass the nearest splitter of the same direction
    // that lies beside its own range.
    const TRect own = ZoneRect(zone);
    TDockZone* other = FTopZone->ChildZones;
    while (other) {
      if (other != zone && other->ParentZone->Orientation == axis &&
          (!other->ChildControl || other->ChildControl->IsVisible())) {
        // Only limits beyond this zone's own can stop the drag. The zone must also overlap it
        // across the axis, as a splitter in another part of the site is not in the way.
        const std::int64_t otherLimit = ZoneLimitOf(other);
        if (otherLimit > limit) {
          const TRect r = ZoneRect(other);
          bool overlaps;
          if (zone->Orientation == doVertical)
            overlaps = std::int64_t(r.Left) <= std::int64_t(own.Right) - 1 && std::int64_t(own.Left) <= std::int64_t(r.Right) - 1;
          else
            overlaps = r.Top <= own.Bottom && own.Top <= r.Bottom;
          if (overlaps) nextLimit = std::min(nextLimit, otherLimit);
        }
      }
      if (other->ChildZones) {
        other = other->ChildZones;
        continue;
      }
      while (other && !other->NextSibling) other = other->ParentZone;
      if (other) other = other->NextSibling;
    }
  }
  std::int64_t position = axis == doHorizontal ? point.Y : point.X;
  position = std::min(position, nextLimit - GrabberSize);
  // Applied after the upper bound, so in a space too small for both the distance from the zone's
  // start wins.
  position = std::max(position, std::int64_t(LimitBegin(zone)) + GrabberSize);
  FSizePos = point;
  if (axis == doHorizontal) FSizePos.Y = Clamp32(position);
  else FSizePos.X = Clamp32(position);
  return FSizePos;
}

TRect TViewManagerDockTree::SplitterDragRect() const {
  if (!FSizingZone) return TRect{};
  const TRect zone = ZoneRect(FSizingZone);
  // The strip is centred on the bounded position and spans the zone across the drag direction.
  const std::int32_t half = BorderWidth / 2;
  if (FSizingZone->ParentZone->Orientation == doHorizontal)
    return Rect(zone.Left, FSizePos.Y - half, zone.Right, FSizePos.Y + half);
  return Rect(FSizePos.X - half, zone.Top, FSizePos.X + half, zone.Bottom);
}

void TViewManagerDockTree::EndSplitterDrag() {
  TDockZone* zone = FSizingZone;
  if (!zone) return;
  FSizingZone = nullptr;
  TDockZone* parent = zone->ParentZone;
  const bool horizontal = parent->Orientation == doHorizontal;
  const std::int64_t position = horizontal ? FSizePos.Y : FSizePos.X;
  // FSizePos is the middle of the splitter while the limit is its far edge, hence half the width
  // is added. From here on the next zone also starts at the new limit.
  zone->ZoneLimit = Clamp32(position + BorderWidth / 2);
  TDockZone* next = NextVisible(zone);
  // Fixed sizes are stored before the flexible extent is computed, since that subtracts them.
  // Otherwise a view that does not resize by itself would return to its old size in the Distribute
  // call below.
  zone->FixedSize = LimitSize(zone);
  if (next) next->FixedSize = LimitSize(next);
  const double flexible = std::max<std::int32_t>(FlexibleExtent(parent), 1);
  for (TDockZone* sized : {zone, next}) {
    if (!sized) continue;
    const double share = LimitSize(sized) / flexible;
    if (horizontal) sized->HeightShare = share;
    else sized->WidthShare = share;
  }
  Distribute(parent);
  LayoutBelow(parent);
  FSite->RequestRepaint();
}

void TViewManagerDockTree::CancelSplitterDrag() { FSizingZone = nullptr; }

// ---------------------------------------------------------------------------
// The drop preview

TRect TViewManagerDockTree::PositionDockRect(TDockTreeClient*, TDockTreeClient* dropOn, TAlign side) const {
  int visible = 0;
  for (TDockTreeClient* client : FSite->GetDockClients())
    if (client->IsVisible()) ++visible;
  auto halve = [side](TRect r) {
    switch (side) {
      case alLeft: r.Right = r.Left + r.Width() / 2; break;
      case alTop: r.Bottom = r.Top + r.Height() / 2; break;
      case alRight: r.Left = r.Left + r.Width() / 2; break;
      case alBottom: r.Top = r.Top + r.Height() / 2; break;
      default: break;
    }
    return r;
  };
  const TDockZone* zone = FindControlZone(dropOn);
  if (zone && zone->ParentZone && zone->ParentZone->Orientation != doNoOrient && visible > 1)
    return halve(dropOn->GetBounds());
  const TRect site = FSite->GetAdjustedClientRect();
  return visible >= 1 ? halve(site) : site;
}

// ---------------------------------------------------------------------------
// The record

namespace {

void AppendName(std::string& out, const std::string& name) {
  AppendLE<std::int32_t>(out, static_cast<std::int32_t>(name.size()));
  out += name;
}

// Writes the zone and then its children, each with its depth, which is enough to rebuild the tree
// without storing links. The field order must match ReadRecord.
void WriteZones(std::string& out, const TDockZone* zone, std::int32_t level) {
  std::string name;
  if (zone->ChildControl) {
    name = zone->ChildControl->GetName();
    // The name is the only key by which LoadFromStream finds the view again, so a docked view
    // without one cannot be recorded.
    if (name.empty()) throw EDockTreeError(LoadResString(SDockedControlNeedsName));
  }
  AppendLE<std::int32_t>(out, level);
  AppendLE<std::uint8_t>(out, zone->Orientation);
  AppendLE<std::int32_t>(out, zone->ZoneLimit);
  AppendName(out, name);
  AppendLE<double>(out, zone->WidthShare);
  AppendLE<double>(out, zone->HeightShare);
  AppendLE<std::int32_t>(out, zone->FixedSize);
  for (const TDockZone* child = zone->ChildZones; child; child = child->NextSibling)
    WriteZones(out, child, level + 1);
}

// Reads from a stream, never past a limit; every failure answers false.
class TRecordReader {
public:
  TRecordReader(TStream* stream, std::int64_t available) : FStream(stream) {
    // A negative available means everything up to the end of the stream. A larger figure than the
    // stream holds is cut down to what is there.
    const std::int64_t rest = std::max<std::int64_t>(stream->GetSize() - stream->GetPosition(), 0);
    FLeft = available < 0 ? rest : std::min(available, rest);
  }
  std::int64_t Left() const { return FLeft; }
  bool Bytes(void* target, std::int64_t count) {
    if (count < 0 || count > FLeft) return false;
    if (count > 0 && FStream->Read(target, count) != count) return false;
    FLeft -= count;
    return true;
  }
  template <class T>
  bool Value(T& value) {
    std::uint8_t bytes[sizeof(T)];
    if (!Bytes(bytes, sizeof(T))) return false;
    value = ReadLE<T>(bytes);
    return true;
  }
  bool Name(std::string& name) {
    std::int32_t length;
    if (!Value(length)) return false;
    name.clear();
    if (length < 1) return true;
    // Tested before the resize, so a damaged length cannot cause a huge allocation. Lengths below
    // 1 stand for an empty name.
    if (length > FLeft) return false;
    name.resize(static_cast<std::size_t>(length));
    return Bytes(name.data(), length);
  }

private:
  TStream* FStream;
  std::int64_t FLeft;
};

struct TZoneRecord {
  std::int32_t Level;
  std::uint8_t Orientation;
  std::int32_t ZoneLimit;
  std::string Name;
  double WidthShare;
  double HeightShare;
  std::int32_t FixedSize;
};

struct TTreeRecord {
  std::vector<std::string> HiddenNames;
  std::int32_t TopXYLimit = 0;
  std::vector<TZoneRecord> Zones;
};

// The size of a zone with an empty name, 33 bytes. ReadRecord has already consumed the 4 bytes of
// the level when it compares, so 29 must remain.
constexpr std::int64_t MinZoneRecordSize = 4 + 1 + 4 + 4 + 8 + 8 + 4;

bool ReadRecord(TRecordReader& in, TTreeRecord& record) {
  std::int32_t version, hiddenCount;
  if (!in.Value(version) || !in.Value(hiddenCount)) return false;
  // Each name takes at least the 4 bytes of its length, so a count above a quarter of the
  // remaining bytes cannot be true and is refused before memory is reserved.
  if (hiddenCount < 0 || hiddenCount > in.Left() / 4) return false;
  record.HiddenNames.resize(static_cast<std::size_t>(hiddenCount));
  for (std::string& name : record.HiddenNames)
    if (!in.Name(name)) return false;
  if (!in.Value(record.TopXYLimit)) return false;
  for (;;) {
    std::int32_t level;
    if (!in.Value(level)) return false;
    // The level -1 closes the list; running out of data before it makes the record invalid.
    if (level == -1) break;
    if (static_cast<int>(record.Zones.size()) >= TViewManagerDockTree::MaxRecordZones) return false;
    if (in.Left() < MinZoneRecordSize - 4) return false;
    TZoneRecord zone{};
    zone.Level = level;
    if (!in.Value(zone.Orientation) || !in.Value(zone.ZoneLimit) || !in.Name(zone.Name) ||
        !in.Value(zone.WidthShare) || !in.Value(zone.HeightShare) || !in.Value(zone.FixedSize))
      return false;
    record.Zones.push_back(std::move(zone));
  }
  return true;
}

// The tree a record describes must be one the zone operations can work on:
// one top zone first, each level at most one deeper than the one before, known
// orientations, finite shares, every control once, controls only in leaves,
// children only under zones with an orientation (the top zone may hold a
// single child without one).
bool CheckRecord(const TTreeRecord& record) {
  const auto& zones = record.Zones;
  if (zones.empty()) return true;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < zones.size(); ++i) {
    const TZoneRecord& zone = zones[i];
    if (zone.Orientation > doVertical) return false;
    if (!std::isfinite(zone.WidthShare) || !std::isfinite(zone.HeightShare)) return false;
    // The levels 0, 1, 2, 1 are accepted. The sequence 0, 2 is refused for its missing parent, and
    // a second 0 because it would be another top zone.
    if (i == 0 ? zone.Level != 0 : (zone.Level < 1 || zone.Level > zones[i - 1].Level + 1)) return false;
    if (zone.Level > TViewManagerDockTree::MaxRecordDepth) return false;
    if (!zone.Name.empty()) {
      if (i == 0) return false;
      if (std::find(names.begin(), names.end(), zone.Name) != names.end()) return false;
      names.push_back(zone.Name);
    }
    int children = 0;
    // The descendants of a record follow it directly until a level as low as its own appears;
    // those exactly one deeper are its children.
    for (std::size_t j = i + 1; j < zones.size() && zones[j].Level > zone.Level; ++j)
      if (zones[j].Level == zone.Level + 1) ++children;
    if (children > 0 && !zone.Name.empty()) return false;
    if (zone.Orientation == doNoOrient && (i == 0 ? children > 1 : children > 0)) return false;
  }
  return true;
}

}  // namespace

void TViewManagerDockTree::SaveToStream(TStream* stream) const {
  // Collected in memory and written in one call, so an exception from WriteZones leaves the stream
  // as it was.
  std::string out;
  AppendLE<std::int32_t>(out, TreeVersion);
  std::vector<std::string> hidden;
  for (TDockTreeClient* client : FSite->GetDockClients()) {
    if (client->IsVisible()) continue;
    std::string name = client->GetName();
    // Hidden clients without a name are left out here, whereas a zone whose view has none makes
    // WriteZones throw.
    if (!name.empty()) hidden.push_back(std::move(name));
  }
  AppendLE<std::int32_t>(out, static_cast<std::int32_t>(hidden.size()));
  for (const std::string& name : hidden) AppendName(out, name);
  AppendLE<std::int32_t>(out, FTopXYLimit);
  if (FTopZone) WriteZones(out, FTopZone.get(), 0);
  AppendLE<std::int32_t>(out, -1);
  stream->WriteBuffer(out.data(), static_cast<std::int64_t>(out.size()));
}

// Frees the zones that hold nothing (no control, no children): zones whose
// view is hidden or could not be docked. They have no extent, so nothing
// moves.
void TViewManagerDockTree::PruneEmptyZones(TDockZone* zone) {
  TDockZone* child = zone->ChildZones;
  while (child) {
    TDockZone* next = child->NextSibling;
    // Children are handled first, so an inner zone that has just lost its last child is freed in
    // the same pass. The zone passed in is kept, which preserves the top zone.
    PruneEmptyZones(child);
    if (!child->ChildControl && !child->ChildZones) {
      Unlink(child);
      FreeZoneTree(child);
    }
    child = next;
  }
}

bool TViewManagerDockTree::LoadFromStream(TStream* stream, std::int64_t available) {
  TTreeRecord record;
  TRecordReader in(stream, available);
  // Nothing in the tree has been touched up to here, so a failed load leaves the present layout in
  // place.
  if (!ReadRecord(in, record) || !CheckRecord(record)) return false;

  // All zones go; an empty top zone stands in until the record's own top
  // zone is read, so a client docked meanwhile finds a tree.
  FSizingZone = nullptr;
  FReplacementZone = nullptr;
  FTopZone.reset(NewZone());
  BeginUpdate();
  // The destructor ends the update on every way out, exceptions included. After a normal run it
  // acts once empty zones are pruned, and unless an outer update is open the views then move
  // straight to their final places.
  struct TEndUpdate {
    TViewManagerDockTree* Tree;
    ~TEndUpdate() { Tree->EndUpdate(); }
  } endUpdate{this};

  for (const std::string& name : record.HiddenNames) {
    TDockTreeClient* client = FSite->FindClient(name);
    if (!client) continue;
    client->SetVisible(false);
    FSite->AdoptClient(client);
    InsertControl(client, alNone, nullptr);
  }

  FTopXYLimit = record.TopXYLimit;
  std::vector<TDockZone*> lastAtLevel;  // the zone linked last at each level
  for (const TZoneRecord& fields : record.Zones) {
    TDockTreeClient* client = nullptr;
    if (!fields.Name.empty()) {
      client = FSite->FindClient(fields.Name);
      if (!client) continue;  // as if the record had not been there
      // The view already has a zone, and a second one would break the rule of one zone per view.
      if (FindControlZone(client)) continue;
    }
    TDockZone* zone = NewZone();
    zone->Orientation = static_cast<TDockOrientation>(fields.Orientation);
    zone->ZoneLimit = fields.ZoneLimit;
    zone->WidthShare = fields.WidthShare;
    zone->HeightShare = fields.HeightShare;
    zone->FixedSize = fields.FixedSize;
    const std::size_t level = static_cast<std::size_t>(fields.Level);
    if (level == 0) {
      FTopZone.reset(zone);
    } else if (level - 1 < lastAtLevel.size()) {
      AppendChild(lastAtLevel[level - 1], zone);
    } else {
      delete zone;  // cannot happen for a checked record: dropped zones are leaves
      continue;
    }
    // Cutting the list to this level drops the deeper zones of the previous branch. For the levels
    // 0, 1, 2, 1, 2 the last zone is thus attached to the second zone of level 1 and not to the
    // first.
    lastAtLevel.resize(level + 1);
    lastAtLevel[level] = zone;
    if (client) {
      // Reserved for the duration of the docking, so InsertControl puts the view into exactly this
      // zone and leaves the recorded limits alone. If the view is hidden, the zone stays empty and
      // is pruned at the end.
      FReplacementZone = zone;
      FSite->AdoptClient(client);
      InsertControl(client, alNone, nullptr);
      FReplacementZone = nullptr;
    }
  }
  PruneEmptyZones(FTopZone.get());
  return true;
}
