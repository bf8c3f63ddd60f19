#pragma once
// The program's own owner-drawn tree control.
//
// It keeps a tree of nodes whose content is bound lazily through events (a
// node is created empty and initialised when first needed), draws them into
// the paint box's 32-bit back buffer and scrolls by moving a view rectangle
// over a content area. The control lays out nothing itself: where a node
// lies, which node lies at a point, the content size and the keyboard
// neighbours belong to descendants (the catalog grid). Scroll bars live
// outside; whoever owns them drives the offsets.
//
// View state is kept by node paths (IPath), so it survives a rebuilt tree.
// Main thread only. Nodes may be deleted from inside any event, also while a
// drag runs its nested loop: the control clears every node reference it
// keeps when that node goes.

#include "browser/services/PathInt.h"
#include "framework/Bitmap32Int.h"
#include "framework/ImageListInt.h"
#include "framework/Plugins.h"
#include "framework/ShiftState.h"
#include "framework/vcl/NotifyEvent.h"
#include "framework/vcl/Types.h"
#include "pictures/SystemColors.h"
#include "pictures/ui/WinPntBx32.h"

#include <QPixmap>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

class QDrag;
class QMenu;
class QMimeData;
class QTimer;
class TBitmap32;
class TOrvStream;
class TVirtualTreeData;

// Node state bits.
inline constexpr std::uint8_t nsInitialized = 0x01;
inline constexpr std::uint8_t nsExpanded = 0x04;
inline constexpr std::uint8_t nsHasChildren = 0x08;
inline constexpr std::uint8_t nsSelected = 0x10;
inline constexpr std::uint8_t nsFocused = 0x20;

// What a mouse press hit (GetHitPart) and the state kept from the press.
inline constexpr std::int32_t hpNone = 0;
inline constexpr std::int32_t hpBackground = 1;
inline constexpr std::int32_t hpNode = 2;
// A node that stands for its parent: the parent is selected instead.
inline constexpr std::int32_t hpNodeForParent = 3;
inline constexpr std::int32_t hpButton = 4;
inline constexpr std::int32_t hpParentButton = 5;
inline constexpr std::int32_t hpEditor = 10;

// Where a drop goes relative to the target node.
enum TVirtualTreeDataAttachMode : std::uint8_t {
  amNoWhere = 0,
  amInsertBefore = 1,
  amInsertAfter = 2,
  amAddChildFirst = 3,
  amAddChildLast = 4
};

// Drop effects: the values of Qt's drop actions, plus the scroll bit a drag
// over the control carries.
inline constexpr std::uint32_t deNone = 0;
inline constexpr std::uint32_t deCopy = 1;
inline constexpr std::uint32_t deMove = 2;
inline constexpr std::uint32_t deLink = 4;
inline constexpr std::uint32_t deScroll = 0x80000000u;

enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

// No press point held.
inline constexpr std::int32_t NoPressPoint = -268435455;

// --- nodes ---

class TVirtualTreeDataNode : public TObject {
  BV_CLASS(TVirtualTreeDataNode, TObject)
public:
  TVirtualTreeDataNode() = default;
  // Frees the children first (without a tree).
  ~TVirtualTreeDataNode() override;

  // Position among the siblings; -1 before linking and for the root.
  std::int32_t Index = -1;
  // Children linked; -1 until set.
  std::int32_t ChildCount = -1;
  std::uint8_t States = 0;
  std::int32_t TotalCount = -1;
  std::int32_t VisibleCount = -1;
  TVirtualTreeDataNode* Parent = nullptr;
  TVirtualTreeDataNode* PrevSibling = nullptr;
  TVirtualTreeDataNode* NextSibling = nullptr;
  TVirtualTreeDataNode* FirstChild = nullptr;
  TVirtualTreeDataNode* LastChild = nullptr;

  // Cached CountTotal.
  virtual std::int32_t GetTotalCount();
  // Frees the children from the last to the first, telling the tree (when
  // given) about each before it goes.
  virtual void FreeChildren(TVirtualTreeData* tree);
  // 0 without the has-children bit, else the children and their totals.
  virtual std::int32_t CountTotal();
  // 0 unless it has children and is expanded, else the children and their
  // visible counts.
  virtual std::int32_t CountVisible();
  virtual bool IsInitialized();
  // Forgets both counts here and on every ancestor.
  virtual void InvalidateCounts();
  virtual bool IsDescendantOf(TVirtualTreeDataNode* node);
  // 0 for a top-level node.
  virtual std::int32_t GetLevel();
  // A new path from the top level down to this node.
  virtual void GetPath(IPtr<IPath>& path);
  // Cached CountVisible.
  std::int32_t GetVisibleCount();
  // The shown nodes this node adds after itself: its shown descendants.
  std::int32_t ShownDescendants() { return HasState(nsExpanded) ? GetVisibleCount() : 0; }

  bool HasState(std::uint8_t bits) const { return (States & bits) == bits; }
};

// --- the in-place editor ---

// No editor exists yet; the control only asks for one, starts it, forwards
// the mouse to it while it holds it and drops it on cancel.
struct IVirtualTreeDataNodeEditor : IInterface {
  BV_GUID(IVirtualTreeDataNodeEditor, "{5B0C3E7A-2F1D-4C67-9A0E-8D6B3F1C2E45}")
  virtual void BeginEdit(TVirtualTreeData* tree, TVirtualTreeDataNode* node) = 0;
  // Whether the editor took the press (client coordinates).
  virtual bool MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) = 0;
  virtual void MouseMove(TShiftState shift, std::int32_t x, std::int32_t y) = 0;
  virtual void CancelEdit() = 0;
};

// --- node renderers ---

struct TVirtualTreeDataNodeRendererClass : TPluginClass {
  using TPluginClass::TPluginClass;
  virtual void Render(TVirtualTreeData* tree, TBitmap32* bitmap, const TRect& paintRect, const TRect& nodeRect,
                      TVirtualTreeDataNode* node) const = 0;
};

// Paints one node; the base paints nothing.
class TVirtualTreeDataNodeRenderer : public TPlugin {
public:
  using MetaIntf = TVirtualTreeDataNodeRendererClass;
  template <class T, class M>
  struct MetaImpl : TPlugin::MetaImpl<T, M> {
    void Render(TVirtualTreeData* tree, TBitmap32* bitmap, const TRect& paintRect, const TRect& nodeRect,
                TVirtualTreeDataNode* node) const override {
      T::Render(tree, bitmap, paintRect, nodeRect, node);
    }
  };
  BV_CLASS(TVirtualTreeDataNodeRenderer, TPlugin)
public:
  static void Render(TVirtualTreeData*, TBitmap32*, const TRect&, const TRect&, TVirtualTreeDataNode*) {}
};

// --- the visible-node cache ---

struct TVisibleNodeCacheItem {
  TVirtualTreeDataNode* Node = nullptr;
  // Client coordinates.
  TRect Rect;
  bool Dirty = false;
  bool Painted = false;
};

// The nodes that meet the view, in order, each with its client rectangle.
// Invalidating empties it, so no entry outlives a change of the tree.
class TVisibleNodeCache {
public:
  void Invalidate();
  bool Valid() const { return FValid; }
  void SetValid() { FValid = true; }
  TVisibleNodeCacheItem& Add(TVirtualTreeDataNode* node, const TRect& rect);
  // nil when the node has no entry.
  TVisibleNodeCacheItem* FindItem(TVirtualTreeDataNode* node);
  // False when the node has no entry.
  bool MarkDirty(TVirtualTreeDataNode* node);
  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
  TVisibleNodeCacheItem& Item(std::int32_t index) { return FItems[static_cast<std::size_t>(index)]; }

private:
  std::vector<TVisibleNodeCacheItem> FItems;
  bool FValid = false;
};

// --- the control ---

class TVirtualTreeData : public TWinPaintBox32 {
  BV_CLASS(TVirtualTreeData, TWinPaintBox32)
public:
  using TNodeEvent = std::function<void(TObject* sender, TVirtualTreeDataNode* node)>;
  using TCreateNodeEvent =
      std::function<void(TObject* sender, TVirtualTreeDataNode* parentNode, TVirtualTreeDataNode*& node)>;
  using TInitNodeEvent =
      std::function<void(TObject* sender, TVirtualTreeDataNode* parentNode, TVirtualTreeDataNode* node)>;
  using TInitChildrenEvent =
      std::function<void(TObject* sender, TVirtualTreeDataNode* node, std::int32_t& childCount)>;
  using TAllowEvent = std::function<void(TObject* sender, TVirtualTreeDataNode* node, bool& allowed)>;
  using TCreateEditorEvent = std::function<void(TObject* sender, TVirtualTreeDataNode* node,
                                                IPtr<IVirtualTreeDataNodeEditor>& editor)>;
  using TEditorEvent =
      std::function<void(TObject* sender, TVirtualTreeDataNode* node, IVirtualTreeDataNodeEditor* editor)>;
  using TGetHintEvent = std::function<void(TObject* sender, TVirtualTreeDataNode* node, std::string& hint)>;
  using TDragEvent = std::function<void(TObject* sender, TShiftState shift, TVirtualTreeDataNode* targetNode,
                                        TVirtualTreeDataAttachMode attachMode, TPoint point, std::uint32_t& effect)>;
  // Key: a Qt key code.
  using TKeyEvent = std::function<void(TObject* sender, int& key, TShiftState shift)>;
  // Runs the drag loop of a prepared drag and answers its drop action; the
  // default is QDrag::exec with copy and move.
  using TDragRunner = std::function<Qt::DropAction(QDrag& drag)>;

  explicit TVirtualTreeData(QWidget* owner = nullptr);
  ~TVirtualTreeData() override;

  // --- published properties ---
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  std::int32_t RootNodeCount() const;
  bool InitAllNodes() const { return FInitAllNodes; }
  void SetInitAllNodes(bool value) { FInitAllNodes = value; }
  bool ShowHint() const { return FShowHint; }
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool value);
  const std::string& EmptyText() const { return FEmptyText; }
  void SetEmptyText(const std::string& value);
  QMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu* menu) { FPopupMenu = menu; }

  TCreateNodeEvent OnCreateNode;
  TInitNodeEvent OnInitNode;
  TInitChildrenEvent OnInitChildren;
  TAllowEvent OnExpandNode;
  TAllowEvent OnCollapseNode;
  TNotifyEvent OnFocusChanged;
  TCreateEditorEvent OnCreateEditor;
  TEditorEvent OnEditCancelled;
  TEditorEvent OnEdited;
  TEditorEvent OnEditing;
  TNotifyEvent OnWMSetFocus;
  TNotifyEvent OnWMKillFocus;
  TGetHintEvent OnGetHint;
  TNotifyEvent OnSizeChanged;
  TNotifyEvent OnOffsetXChanged;
  TNotifyEvent OnOffsetYChanged;
  TNotifyEvent OnChange;
  TDragEvent OnDragOver;
  TDragEvent OnDrop;
  TDragEvent OnGetDropEffect;
  TDragEvent OnDragEnter;
  TNotifyEvent OnDragLeave;
  TNotifyEvent OnBeforePoPup;
  TNotifyEvent OnDblClick;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;

  TDragRunner DragRunner;

  // --- offsets and view ---
  virtual std::int32_t GetOffsetX();
  virtual TPoint GetOffset();
  virtual std::int32_t GetOffsetY();
  virtual void SetOffsetX(std::int32_t value);
  virtual void SetOffset(TPoint value);
  virtual void SetOffsetY(std::int32_t value);
  virtual void SetViewRect(const TRect& value);
  const TRect& ViewRect() const { return FViewRect; }

  virtual void SetRootNodeCount(std::int32_t value);
  virtual bool AreAncestorsExpanded(TVirtualTreeDataNode* node);
  virtual bool IsSelected(TVirtualTreeDataNode* node);
  virtual void SetSelected(TVirtualTreeDataNode* node, bool value);
  virtual bool IsExpanded(TVirtualTreeDataNode* node);
  virtual void SetExpanded(TVirtualTreeDataNode* node, bool value);
  virtual std::int32_t GetContentHeight();
  virtual std::int32_t GetContentWidth();
  virtual void SetFocusedNode(TVirtualTreeDataNode* node);
  virtual void SetShowHint(bool value);
  // 0 for the same node, else the order of the paths.
  virtual int CompareNodes(TVirtualTreeDataNode* a, TVirtualTreeDataNode* b);
  virtual void SelectRange(TVirtualTreeDataNode* a, TVirtualTreeDataNode* b, bool clearFirst);
  virtual void ClickNode(TVirtualTreeDataNode* node, std::int32_t part, TShiftState shift);

  // --- notifications (deferred while updating) ---
  virtual void OffsetChanged();
  virtual void ContentSizeChanged();
  virtual void LayoutChanged();
  virtual void ContentHeightChanged();
  virtual void StructureChanged();
  virtual void SelectionChanged();

  // --- drag and drop ---
  // Prepares the drag data and runs the drag; answers the drop action
  // (Qt::IgnoreAction when nothing was dragged). X, Y: content coordinates.
  virtual Qt::DropAction StartDrag(std::int32_t x, std::int32_t y);
  // The drag image: the selected nodes (and their descendants) in view;
  // hotSpot in the image. A null pixmap when none is in view.
  virtual QPixmap CreateDragImage(std::int32_t x, std::int32_t y, QPoint& hotSpot);
  virtual void DoDragOver(TShiftState shift, TPoint point, std::uint32_t& effect);
  virtual void DoDrop(TShiftState shift, TPoint point, std::uint32_t& effect);
  virtual void DoDragEnter(TShiftState shift, TPoint point, std::uint32_t& effect);
  virtual void DoGetDropEffect(TShiftState shift, TPoint point, std::uint32_t& effect);
  virtual void DoDragLeave();
  // The data of the drag over the control; nil outside drag events.
  const QMimeData* DropData() const { return FDropData; }
  TVirtualTreeDataNode* DropNode() const { return FDropNode; }
  TVirtualTreeDataAttachMode AttachMode() const { return FAttachMode; }
  // Client point; rect receives the node's client rectangle.
  virtual TVirtualTreeDataNode* GetNodeAtClientPoint(TPoint point, TRect& rect);

  virtual void Expand(TVirtualTreeDataNode* node);
  virtual void Collapse(TVirtualTreeDataNode* node);
  virtual void GetHint(TVirtualTreeDataNode* node, std::string& text);
  // Positive arguments move the view towards the origin.
  virtual void ScrollBy(std::int32_t dx, std::int32_t dy);
  // Client coordinates of the cursor; the timer's tick asks the cursor.
  virtual void AutoScrollTick();
  void AutoScrollTickAt(TPoint clientPoint);
  virtual const TVirtualTreeDataNodeRendererClass* GetRendererClass(TVirtualTreeDataNode* node);
  virtual IPtr<IVirtualTreeDataNodeEditor> CreateDefaultEditor();
  // The keyboard neighbours; nil in the base.
  virtual TVirtualTreeDataNode* GetNodeAbove(TVirtualTreeDataNode* node);
  virtual TVirtualTreeDataNode* GetNodeBelow(TVirtualTreeDataNode* node);
  virtual TVirtualTreeDataNode* GetNodeLeft(TVirtualTreeDataNode* node);
  virtual TVirtualTreeDataNode* GetNodeRight(TVirtualTreeDataNode* node);
  virtual TVirtualTreeDataNode* GetNodePageUp(TVirtualTreeDataNode* node);
  virtual TVirtualTreeDataNode* GetNodePageDown(TVirtualTreeDataNode* node);
  virtual TVirtualTreeDataNode* GetFirstVisibleNode(TVirtualTreeDataNode* node);
  virtual TVirtualTreeDataNode* GetLastVisibleNode(TVirtualTreeDataNode* node);
  virtual bool IsFocusedNodeOutOfView();
  virtual void ScrollLeftIntoView(TVirtualTreeDataNode* node);
  virtual void ScrollRightIntoView(TVirtualTreeDataNode* node);
  virtual void ScrollTopIntoView(TVirtualTreeDataNode* node);
  virtual void ScrollBottomIntoView(TVirtualTreeDataNode* node);
  virtual void SelectFirstIfNone();
  // A node is about to be freed; nothing here.
  virtual void NodeFreeing(TVirtualTreeDataNode* node);
  virtual void DoInitChildren(TVirtualTreeDataNode* node, std::int32_t& childCount);

  // --- coordinates: client = content minus the offset ---
  std::int32_t ContentToClientX(std::int32_t x) const { return x - FViewRect.Left; }
  std::int32_t ClientToContentX(std::int32_t x) const { return x + FViewRect.Left; }
  std::int32_t ContentToClientY(std::int32_t y) const { return y - FViewRect.Top; }
  std::int32_t ClientToContentY(std::int32_t y) const { return y + FViewRect.Top; }
  TPoint ContentToClientPoint(TPoint p) const { return Point(ContentToClientX(p.X), ContentToClientY(p.Y)); }
  TPoint ClientToContentPoint(TPoint p) const { return Point(ClientToContentX(p.X), ClientToContentY(p.Y)); }
  TRect ContentToClientRect(const TRect& r) const;
  TRect ClientToContentRect(const TRect& r) const;

  // --- navigation (no initialisation unless said) ---
  TVirtualTreeDataNode* RootNode() const { return FRoot; }
  virtual TVirtualTreeDataNode* GetFirst();
  virtual TVirtualTreeDataNode* GetLast();
  virtual TVirtualTreeDataNode* GetTopLevelAncestor(TVirtualTreeDataNode* node);
  // The pre-order successor; nil at the end.
  virtual TVirtualTreeDataNode* GetNext(TVirtualTreeDataNode* node);
  virtual TVirtualTreeDataNode* GetNextSibling(TVirtualTreeDataNode* node);
  virtual TVirtualTreeDataNode* GetFirstChild(TVirtualTreeDataNode* node);
  // GetNext that first builds missing children and initialises the node it
  // answers.
  TVirtualTreeDataNode* GetNextInitialised(TVirtualTreeDataNode* node);

  // --- structure ---
  virtual void AddChild(TVirtualTreeDataNode* parent, TVirtualTreeDataNode* node, bool init);
  virtual void InsertBefore(TVirtualTreeDataNode* node, TVirtualTreeDataNode* before);
  // Mode 1 before Relative, 2 after it; answers the new node (nil otherwise).
  virtual TVirtualTreeDataNode* InsertNode(TVirtualTreeDataNode* relative, std::int32_t mode);
  virtual void DeleteNode(TVirtualTreeDataNode* node, bool freeIt);
  virtual void DeleteChildren(TVirtualTreeDataNode* node, bool freeIt);
  virtual void ReindexSiblings(TVirtualTreeDataNode* node, bool recursive);
  virtual void ReinitNode(TVirtualTreeDataNode* node, bool recursive);
  virtual void ResetNode(TVirtualTreeDataNode* node);
  virtual void Clear();
  virtual void ExpandAll(TVirtualTreeDataNode* node);
  virtual void CollapseAll();
  virtual bool IsVisible(TVirtualTreeDataNode* node);
  virtual void BeginUpdate();
  virtual void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }

  // --- layout, given by descendants ---
  // Content coordinates; empty when the node is not shown.
  virtual TRect GetNodeRect(TVirtualTreeDataNode* node) = 0;
  // Content coordinates.
  virtual TVirtualTreeDataNode* GetNodeAt(std::int32_t x, std::int32_t y) = 0;
  // Left and Top receive the node's top-left (client coordinates when asked),
  // -1 without a node.
  virtual TVirtualTreeDataNode* GetNodeAtPoint(std::int32_t x, std::int32_t y, bool clientCoordinates,
                                               std::int32_t& left, std::int32_t& top) = 0;
  virtual void ScrollIntoView(TVirtualTreeDataNode* node);
  virtual TPoint GetNodeOrigin(TPoint point);

  // --- selection ---
  virtual void ClearSelection();
  virtual void InvertSelection();
  virtual void SelectAll();
  virtual TVirtualTreeDataNode* GetFirstSelected();
  virtual TVirtualTreeDataNode* GetNextSelected(TVirtualTreeDataNode* node);
  virtual bool HasSelectedAncestor(TVirtualTreeDataNode* node);
  std::int32_t SelectedCount() const { return FSelectedCount; }
  TVirtualTreeDataNode* FocusedNode() const { return FFocusedNode; }
  // The context menu being opened was asked for by a mouse press on the
  // empty space, not on a node.
  bool ContextMenuOnBackground() const { return FContextMenuOnBackground; }
  TVirtualTreeDataNode* SelectionAnchor() const { return FAnchor; }
  TVirtualTreeDataNode* TopNode() const { return FTopNode; }
  TVirtualTreeDataNode* PressedNode() const { return FPressedNode; }
  TVirtualTreeDataNode* HintNode() const { return FHintNode; }

  // --- editing ---
  virtual void BeginEdit(TVirtualTreeDataNode* node);
  virtual void CancelEdit();
  TVirtualTreeDataNode* EditNode() const { return FEditNode; }

  // --- painting ---
  virtual void PaintAll();
  virtual void PaintDirty();
  virtual void PaintNode(TBitmap32* bitmap, TVirtualTreeDataNode* node, const TRect& paintRect,
                         const TRect& nodeRect);
  // 1 when only the parent's button applies, 2 when the node's own button was
  // reached, 0 without buttons.
  virtual std::int32_t PaintButtons(TBitmap32* bitmap, TVirtualTreeDataNode* node, const TRect& paintRect,
                                    const TRect& nodeRect);
  // markRect: client coordinates, empty when nothing was drawn.
  virtual void PaintDropMark(TBitmap32* bitmap, TVirtualTreeDataNode* node, TRect& markRect,
                             TVirtualTreeDataAttachMode mode);
  virtual void GetButtonsRect(TVirtualTreeDataNode* node, const TRect& nodeRect, TRect& rect);
  virtual bool InvalidateNode(TVirtualTreeDataNode* node);
  virtual bool InvalidateNodeRect(TVirtualTreeDataNode* node);
  virtual void InvalidateSelected();

  // --- view state ---
  // One sub-chunk: per node (GetNextInitialised order) its path and state
  // byte, then int32 OffsetX and OffsetY.
  virtual void SaveState(TOrvStream* stream);
  // Applies the entries whose paths match the node met at that step; the
  // offsets are the sub-chunk's last 8 bytes. Bad data stops the load.
  virtual void LoadState(TOrvStream* stream);

  // --- input, as the widget's events call it (client coordinates) ---
  void MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y);
  void MouseMove(TShiftState shift, std::int32_t x, std::int32_t y);
  void MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y);
  // notches > 0: wheel up (the view moves up).
  void MouseWheel(std::int32_t notches);
  // A scroll bar's line step: lines < 0 up or left, > 0 down or right.
  void LineScroll(Qt::Orientation orientation, std::int32_t lines);
  void KeyDown(int key, TShiftState shift);
  void KeyUp(int key, TShiftState shift);

  std::int32_t PressHitPart() const { return FHitPart; }
  TPoint PressPoint() const { return FPressPoint; }
  bool SelectionDeferred() const { return FDeferSelection; }
  bool AutoScrollTimerActive() const;
  bool DrawingDragImage() const { return FDrawingDragImage; }
  IBitmap32* ButtonExpandPicture() const { return FButtonExpand.get(); }
  IBitmap32* ButtonCollapsePicture() const { return FButtonCollapse.get(); }
  IBaseImageList* SkinImageList() const { return FSkinImageList.get(); }
  TVisibleNodeCache& VisibleNodeCache() { return FCache; }

protected:
  virtual TVirtualTreeDataNode* CreateNode(TVirtualTreeDataNode* parent);
  // The descendant fills the cache with the nodes meeting the view and marks
  // it valid.
  virtual void BuildVisibleNodeCache() = 0;
  virtual void InitNode(TVirtualTreeDataNode* node);
  virtual void InitChildren(TVirtualTreeDataNode* node);
  virtual void InitNodeRecursive(TVirtualTreeDataNode* node);
  virtual std::int32_t ComputeContentHeight() = 0;
  virtual std::int32_t ComputeContentWidth() = 0;
  virtual std::int32_t GetHitPart(std::int32_t x, std::int32_t y, TVirtualTreeDataNode* node) = 0;
  virtual Qt::CursorShape GetCursorAt(TPoint point, TVirtualTreeDataNode* node);
  // The descendant puts its formats into data.
  virtual void PrepareDragData(QMimeData* data) = 0;
  // After the drag loop; nothing here.
  virtual void ClearDragData();
  virtual TVirtualTreeDataAttachMode GetAttachMode(TVirtualTreeDataNode* node, TPoint point, const TRect& rect) = 0;
  virtual TVirtualTreeDataNode* GetNodeAtViewOrigin(const TRect& viewRect) = 0;
  // Keeps the offset within the new content size; descendants lay out
  // first.
  virtual void Resize();
  // Makes the cache valid when it is not and the control is not updating.
  bool MakeCacheValid();
  // The whole buffer is painted anew at the next paint.
  void RequestRepaint();
  // A node from CreateNode, or a plain node when that gives none.
  TVirtualTreeDataNode* NewNode(TVirtualTreeDataNode* parent);
  void SetCachedContentSize(std::int32_t width, std::int32_t height);

  void DoPaintBuffer() override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

  // Brackets BeginUpdate and EndUpdate around a scope.
  class TUpdateGuard;

private:

  void LinkChild(TVirtualTreeDataNode* parent, TVirtualTreeDataNode* node);
  void ForgetNode(TVirtualTreeDataNode* node);
  void ResetPressState();
  void ApplyViewRect(TRect rect);
  void PaintRegion(const TRect& region);
  void PaintEmptyText(TBitmap32* buffer, const TRect& client);
  void InvalidateDropMark();
  void UpdateDropTarget(TPoint point);
  void RunPendingNotifications();
  void ComputeTopNode();
  void ScrollTo(std::int32_t offsetY);

  TVirtualTreeDataNode* FRoot = nullptr;
  std::int32_t FUpdateCount = 0;
  std::uint8_t FPending = 0;
  bool FRunningPending = false;
  TVirtualTreeDataNode* FFocusedNode = nullptr;
  TVirtualTreeDataNode* FTopNode = nullptr;
  TVirtualTreeDataNode* FPressedNode = nullptr;
  TVirtualTreeDataNode* FEditNode = nullptr;
  TVirtualTreeDataNode* FAnchor = nullptr;
  TVirtualTreeDataNode* FHintNode = nullptr;
  TVirtualTreeDataNode* FDropNode = nullptr;
  std::int32_t FSelectedCount = 0;
  TRect FViewRect;
  TRect FReportedViewRect;
  std::int32_t FContentWidth = -1;
  std::int32_t FContentHeight = -1;
  TVisibleNodeCache FCache;
  TPoint FPressPoint{NoPressPoint, NoPressPoint};
  std::int32_t FHitPart = hpNone;
  bool FDeferSelection = false;
  bool FSuppressContextMenu = false;
  bool FContextMenuOnBackground = false;
  bool FDragTried = false;
  bool FHintValid = false;
  QTimer* FAutoScrollTimer = nullptr;
  TVirtualTreeDataAttachMode FAttachMode = amNoWhere;
  TRect FDropMarkRect;
  const QMimeData* FDropData = nullptr;
  IPtr<IVirtualTreeDataNodeEditor> FEditor;
  IPtr<IBaseImageList> FSkinImageList;
  IPtr<IBitmap32> FButtonExpand;
  IPtr<IBitmap32> FButtonCollapse;
  TColor FColor = clWindow;
  bool FInitAllNodes = false;
  bool FShowHint = true;
  bool FAutoScroll = true;
  std::string FEmptyText;
  QMenu* FPopupMenu = nullptr;
  bool FFullRepaint = true;
  bool FInPaintBuffer = false;
  bool FDrawingDragImage = false;
  std::int32_t FWheelRemainder = 0;
};

// Brackets a multi-step operation; an exception inside still ends the update.
class TVirtualTreeData::TUpdateGuard {
public:
  explicit TUpdateGuard(TVirtualTreeData* tree) : FTree(tree), FExceptions(std::uncaught_exceptions()) {
    FTree->BeginUpdate();
  }
  ~TUpdateGuard() noexcept(false) {
    if (std::uncaught_exceptions() > FExceptions) {
      try {
        FTree->EndUpdate();
      } catch (...) {
      }
    } else {
      FTree->EndUpdate();
    }
  }
  TUpdateGuard(const TUpdateGuard&) = delete;
  TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
  TVirtualTreeData* FTree;
  int FExceptions;
};
