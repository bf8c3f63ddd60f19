#pragma once
// The view manager's dock tree: the docked views laid out as a tree of zones
// split horizontally or vertically, with a caption strip ("grabber") above
// (or left of) every view, splitters between zones and a close button.
//
// The tree is pure geometry: it reaches its dock site and the docked views
// only through TDockTreeSite and TDockTreeClient, so it runs without
// widgets. The view manager implements both with its QWidget views, draws
// the grabbers through PaintSite and feeds mouse positions to HitTest and
// the splitter drag.
//
// Coordinates are the dock site's client coordinates. A zone's ZoneLimit is
// its end (bottom or right edge) along its parent's orientation; for the top
// zone it is its extent across its own orientation, and FTopXYLimit its
// extent along it.
//
// Main thread only.

#include "framework/vcl/Types.h"
#include "platform/Exception.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QFont;
class QPainter;
class QPalette;
class TStream;

// Where a control docks relative to another, as the class library's
// alignment values.
enum TAlign : int { alNone = 0, alTop = 1, alBottom = 2, alLeft = 3, alRight = 4, alClient = 5 };

// A zone's orientation.
enum TDockOrientation : std::uint8_t {
  doNoOrient = 0,
  doHorizontal = 1,  // children stacked top to bottom
  doVertical = 2     // children side by side
};

// Resize-flag bits of a docked control.
inline constexpr int ResizeWidthFlag = 1;
inline constexpr int ResizeHeightFlag = 2;

class EDockTreeError : public Exception {
public:
  using Exception::Exception;
};

// A control docked (or dockable) in the tree's site: a view.
class TDockTreeClient {
public:
  virtual ~TDockTreeClient() = default;
  // The component name ("" when it has none).
  virtual std::string GetName() const = 0;
  // Its own visibility (not that of a parent).
  virtual bool IsVisible() const = 0;
  virtual void SetVisible(bool visible) = 0;
  // Bounds in the dock site's client coordinates.
  virtual TRect GetBounds() const = 0;
  virtual void SetBounds(const TRect& bounds) = 0;
  virtual std::int32_t GetUndockedWidth() const = 0;
  virtual std::int32_t GetUndockedHeight() const = 0;
  // The effective resize flags (ResizeWidthFlag, ResizeHeightFlag).
  virtual int GetResizeFlags() const = 0;
  // The orientation of the zone it lies in, told by the tree.
  virtual void SetDockOrientation(TDockOrientation orientation) = 0;
  // The text the grabber shows: a view's Caption, "" for other controls.
  virtual std::string GetCaption() const = 0;
  // The hint text of its grabber (its own window text).
  virtual std::string GetWindowText() const = 0;
  // Forms are closed by the close button, other controls hidden.
  virtual bool IsForm() const = 0;
};

// The control whose docked clients the tree lays out: the view manager.
class TDockTreeSite {
public:
  virtual ~TDockTreeSite() = default;
  virtual TRect GetAdjustedClientRect() const = 0;
  // The docked clients in docking order, visible or not.
  virtual std::vector<TDockTreeClient*> GetDockClients() const = 0;
  // Whether the site sizes itself to its clients.
  virtual bool IsAutoSize() const = 0;
  // Grabbers left of the views (the site is aligned to the top or bottom of
  // its parent) rather than above them.
  virtual bool GrabbersOnLeft() const = 0;
  virtual void RequestRepaint() = 0;
  // While the site reads a layout, layout requests are ignored.
  virtual bool IsLoading() const = 0;
  // The view of that component name among the site's own views; nullptr when
  // there is none. A layout never names anything else.
  virtual TDockTreeClient* FindClient(const std::string& name) const = 0;
  // Makes client a docked client of the site without laying it out (the
  // tree inserts it itself).
  virtual void AdoptClient(TDockTreeClient* client) = 0;
};

class TViewManagerDockTree;

class TDockZone {
public:
  explicit TDockZone(TViewManagerDockTree* tree) : Tree(tree) {}

  TDockTreeClient* ChildControl = nullptr;
  TDockZone* ChildZones = nullptr;  // first child
  TDockZone* NextSibling = nullptr;
  TDockZone* PrevSibling = nullptr;
  TDockZone* ParentZone = nullptr;
  TViewManagerDockTree* Tree;
  TDockOrientation Orientation = doNoOrient;
  std::int32_t ZoneLimit = 0;  // as stored; see TViewManagerDockTree::ZoneLimitOf
  std::int32_t OldSize = 0;
  double WidthShare = -1.0;
  double HeightShare = -1.0;
  std::int32_t FixedSize = -1;

  int ChildCount() const;
  TDockZone* LastChild() const;
};

enum class TDockHitKind { None, Control, Splitter, Caption, CloseButton };

struct TDockHit {
  TDockHitKind Kind = TDockHitKind::None;
  TDockZone* Zone = nullptr;
  TDockTreeClient* Control = nullptr;
};

class TViewManagerDockTree {
public:
  static constexpr std::int32_t TreeVersion = 0x00040000;
  static constexpr std::int32_t BorderWidth = 8;
  static constexpr std::int32_t GrabberSize = 14;
  // Size limit of a view docked above, below or beside others.
  static constexpr std::int32_t MaxInsertSize = 200;
  static constexpr std::int32_t MinZoneLimit = 50;
  // Border + grabber + 14: the least a neighbour keeps when a hidden view
  // takes its old size back.
  static constexpr std::int32_t MinNeighbourSize = BorderWidth + GrabberSize + 14;
  // What a record may hold (real layouts hold a few dozen zones).
  static constexpr int MaxRecordZones = 1024;
  static constexpr int MaxRecordDepth = 64;

  // Inserts the site's existing clients on the left and shares the room
  // equally among them.
  explicit TViewManagerDockTree(TDockTreeSite* site);
  ~TViewManagerDockTree();
  TViewManagerDockTree(const TViewManagerDockTree&) = delete;
  TViewManagerDockTree& operator=(const TViewManagerDockTree&) = delete;

  TDockTreeSite* Site() const { return FSite; }
  TDockZone* TopZone() const { return FTopZone.get(); }
  std::int32_t TopXYLimit() const { return FTopXYLimit; }

  bool GetAllowDocking() const { return FAllowDocking; }
  // Close buttons appear or disappear: repaints.
  void SetAllowDocking(bool value);

  void BeginUpdate();
  // Ending the last update lays out all zones.
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  // The rectangle of control's zone; empty when it has none.
  TRect GetControlBounds(TDockTreeClient* control) const;
  void InsertControl(TDockTreeClient* control, TAlign side, TDockTreeClient* dropOn);
  void RemoveControl(TDockTreeClient* control);
  // The next inserted control goes into control's zone (none when control
  // is nullptr or has no zone).
  void SetReplacementZone(TDockTreeClient* control);
  TDockZone* ReplacementZone() const { return FReplacementZone; }

  // Lays out the zones for the site's current client rectangle; without
  // force only when that rectangle changed.
  void ResetBounds(bool force);
  void Relayout() { ResetBounds(true); }
  // Drops all zones and starts with an empty top zone.
  void ClearTree();

  // A docked client was shown or hidden: its zone follows; a client without
  // a zone that is shown is inserted beside the docked control under its
  // top-left corner.
  void ClientVisibilityChanged(TDockTreeClient* control);

  // Recomputes the shares of every zone.
  void UpdateShares();
  // A client's resize flags changed: a client that no longer resizes by
  // itself keeps the size it has now. Its zone's fixed size, and those of
  // the zones around it whose flags follow from it, are taken anew; then
  // the shares are recomputed.
  void ResizeFlagsChanged(const TDockTreeClient* control);

  TDockHit HitTest(TPoint point) const;

  // Splitter drag: Begin answers false when point is on no splitter; Move
  // answers the position limited to the room the zone may take; End applies
  // the last position and lays the parent zone out again.
  bool BeginSplitterDrag(TPoint point);
  TPoint MoveSplitter(TPoint point);
  void EndSplitterDrag();
  void CancelSplitterDrag();
  bool IsSizing() const { return FSizingZone != nullptr; }
  // Where the dragged splitter is drawn, in client coordinates.
  TRect SplitterDragRect() const;

  // The preview rectangle of a drop beside dropOn (or onto the site when
  // dropOn is nullptr), in site client coordinates; the caller converts it
  // to the screen.
  TRect PositionDockRect(TDockTreeClient* client, TDockTreeClient* dropOn, TAlign side) const;

  // The dock-tree record (little-endian, byte by byte). Saving raises
  // EDockTreeError for a docked control without a name and then writes
  // nothing.
  void SaveToStream(TStream* stream) const;
  // Reads a record from the stream's position, using at most available bytes
  // (all to the stream's end when negative). The record is checked whole
  // before it is used; a bad one answers false and leaves tree and clients
  // as they were.
  bool LoadFromStream(TStream* stream, std::int64_t available = -1);

  // Grabbers and close buttons of every visible docked control.
  void PaintSite(QPainter& painter, const QFont& siteFont, const QPalette& palette) const;
  // The grabber of one control; rect is its bounds including the grabber
  // room.
  void PaintDockFrame(QPainter& painter, TDockTreeClient* control, const TRect& rect, const QFont& siteFont,
                      const QPalette& palette) const;
  // The rectangle of control's bounds extended by the grabber room.
  TRect GrabberRect(TDockTreeClient* control) const;

  // Zone geometry (the top zone and the only visible child of the top zone
  // span the site's client rectangle). Asking for the start or extent of a
  // zone whose parent has no orientation raises EDockTreeError.
  std::int32_t ZoneLeft(const TDockZone* zone) const;
  std::int32_t ZoneTop(const TDockZone* zone) const;
  std::int32_t ZoneWidth(const TDockZone* zone) const;
  std::int32_t ZoneHeight(const TDockZone* zone) const;
  TRect ZoneRect(const TDockZone* zone) const;
  // The stored limit, or the zone's start while it is hidden.
  std::int32_t ZoneLimitOf(const TDockZone* zone) const;
  std::int32_t LimitBegin(const TDockZone* zone) const;
  std::int32_t LimitSize(const TDockZone* zone) const;
  bool ZoneVisible(const TDockZone* zone) const;
  int ZoneResizeFlags(const TDockZone* zone) const;
  // The parent's extent minus the fixed sizes of its visible children that
  // do not resize in its direction.
  std::int32_t FlexibleExtent(const TDockZone* parent) const;
  double ZoneWidthShare(TDockZone* zone) const;
  double ZoneHeightShare(TDockZone* zone) const;
  std::int32_t ZoneFixedSize(TDockZone* zone) const;
  TDockZone* FindControlZone(const TDockTreeClient* control) const;
  // The bounds a zone gives its control (border and grabber room taken off).
  TRect ControlBoundsOf(const TDockZone* zone) const;

private:
  struct TZoneDeleter {
    void operator()(TDockZone* zone) const;
  };
  using TZonePtr = std::unique_ptr<TDockZone, TZoneDeleter>;

  static void FreeZoneTree(TDockZone* zone);
  TDockZone* NewZone();
  void Unlink(TDockZone* zone);
  void InsertAfter(TDockZone* zone, TDockZone* after);
  void InsertBefore(TDockZone* zone, TDockZone* before);
  void AppendChild(TDockZone* parent, TDockZone* zone);
  void ReplaceZone(TDockZone* old, TDockZone* replacement);

  TDockZone* PrevVisible(const TDockZone* zone) const;
  TDockZone* NextVisible(const TDockZone* zone) const;
  int VisibleChildCount(const TDockZone* zone) const;
  std::int64_t ZoneStartAlong(const TDockZone* zone, TDockOrientation axis) const;
  std::int64_t ZoneEndAlong(const TDockZone* zone, TDockOrientation axis) const;
  bool SpansSite(const TDockZone* zone) const;

  void ExpandZoneLimit(TDockZone* zone, std::int32_t limit);
  void ResetChildren(TDockZone* zone);
  void ResetZoneLimits(TDockZone* zone);
  void RecomputeShares(TDockZone* parent);
  void Distribute(TDockZone* parent);
  void SetZoneBounds(TDockZone* zone);
  void LayoutBelow(TDockZone* zone);
  void LayoutAll();
  void RemoveZone(TDockZone* zone);
  void HideZone(TDockZone* zone);
  void ShowZone(TDockZone* zone);
  void ScaleLimits(TDockZone* zone, TDockOrientation axis, bool shift, std::int64_t extent);
  TDockTreeClient* ControlAt(TPoint point, const TDockTreeClient* except) const;
  bool HasVisibleClient() const;
  void PruneEmptyZones(TDockZone* zone);

  TDockTreeSite* FSite;
  TZonePtr FTopZone;
  std::int32_t FTopXYLimit = 0;
  bool FAllowDocking = true;
  int FUpdateCount = 0;
  TDockZone* FReplacementZone = nullptr;
  TRect FOldRect;
  TDockZone* FSizingZone = nullptr;
  TPoint FSizePos;
};
