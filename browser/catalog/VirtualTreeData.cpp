// The tree-data control: nodes, structure, selection, update batching,
// scrolling and the saved view state. Painting and input live in
// VirtualTreeDataPaint.cpp and VirtualTreeDataInput.cpp.
#include "browser/catalog/VirtualTreeData.h"
#include "framework/RectTools.h"

#include "browser/services/PathImp.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/ModuleInstance.h"
#include "framework/OrvStream.h"
#include "pictures/BitmapTools.h"

#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>

// --- TVirtualTreeDataNode ---

TVirtualTreeDataNode::~TVirtualTreeDataNode() { FreeChildren(nullptr); }

// A negative TotalCount means "not known". CountTotal asks each child through this getter, so one
// call also fills the caches of the subtrees it visits. The node itself is not counted.
std::int32_t TVirtualTreeDataNode::GetTotalCount() {
  if (TotalCount < 0) TotalCount = CountTotal();
  return TotalCount;
}

// Walks backwards and reads PrevSibling before the delete, since the child is gone afterwards.
// Only the direct children are reported to the tree: each child's destructor frees its own
// children with a null tree. Cached counts of the ancestors are left alone, so they are the
// caller's concern.
void TVirtualTreeDataNode::FreeChildren(TVirtualTreeData* tree) {
  TVirtualTreeDataNode* child = LastChild;
  while (child != nullptr) {
    TVirtualTreeDataNode* previous = child->PrevSibling;
    if (tree != nullptr) tree->NodeFreeing(child);
    delete child;
    child = previous;
  }
  ChildCount = 0;
  FirstChild = nullptr;
  LastChild = nullptr;
}

// Each child adds itself and its own total. For two children, the first with three leaves below
// it, that is (3 + 1) + (0 + 1) = 5.
std::int32_t TVirtualTreeDataNode::CountTotal() {
  if (!HasState(nsHasChildren)) return 0;
  std::int32_t total = 0;
  for (TVirtualTreeDataNode* child = FirstChild; child != nullptr; child = child->NextSibling)
    total += child->GetTotalCount() + 1;
  return total;
}

std::int32_t TVirtualTreeDataNode::CountVisible() {
  if (!HasState(nsHasChildren | nsExpanded)) return 0;
  std::int32_t total = 0;
  for (TVirtualTreeDataNode* child = FirstChild; child != nullptr; child = child->NextSibling)
    total += child->GetVisibleCount() + 1;
  return total;
}

bool TVirtualTreeDataNode::IsInitialized() { return HasState(nsInitialized); }

// An ancestor's counts include this subtree, so the walk goes up through the root. Siblings and
// descendants keep their cached counts, which the change did not touch.
void TVirtualTreeDataNode::InvalidateCounts() {
  for (TVirtualTreeDataNode* node = this; node != nullptr; node = node->Parent) {
    node->TotalCount = -1;
    node->VisibleCount = -1;
  }
}

// A node is not its own descendant; callers that mean the whole subtree also test for equality.
bool TVirtualTreeDataNode::IsDescendantOf(TVirtualTreeDataNode* node) {
  if (node == nullptr) return false;
  for (TVirtualTreeDataNode* p = Parent; p != nullptr; p = p->Parent)
    if (p == node) return true;
  return false;
}

// The hidden root has level -1, a top-level node 0 and its children 1.
std::int32_t TVirtualTreeDataNode::GetLevel() {
  std::int32_t ancestors = 0;
  for (TVirtualTreeDataNode* p = Parent; p != nullptr; p = p->Parent) ++ancestors;
  return ancestors - 1;
}

// Indexes go in at the front while climbing, so the path reads from the top down. The loop stops
// at the node without a parent, which keeps the root's index out. The third child of the first
// top-level node gives 0, 2. The result is only as good as the Index fields, hence ReindexSiblings
// after each insertion or removal in the middle.
void TVirtualTreeDataNode::GetPath(IPtr<IPath>& path) {
  path = NewPath();
  for (TVirtualTreeDataNode* node = this; node->Parent != nullptr; node = node->Parent) path->Insert(0, node->Index);
}

std::int32_t TVirtualTreeDataNode::GetVisibleCount() {
  if (VisibleCount < 0) VisibleCount = CountVisible();
  return VisibleCount;
}

// --- TVisibleNodeCache ---

void TVisibleNodeCache::Invalidate() {
  FItems.clear();
  FValid = false;
}

// The returned reference is to the cache's own entry and dies with the next Invalidate.
TVisibleNodeCacheItem& TVisibleNodeCache::Add(TVirtualTreeDataNode* node, const TRect& rect) {
  FItems.push_back(TVisibleNodeCacheItem{node, rect, false, false});
  return FItems.back();
}

TVisibleNodeCacheItem* TVisibleNodeCache::FindItem(TVirtualTreeDataNode* node) {
  for (TVisibleNodeCacheItem& item : FItems)
    if (item.Node == node) return &item;
  return nullptr;
}

// False tells the caller that the node has no entry, so nothing was marked.
bool TVisibleNodeCache::MarkDirty(TVirtualTreeDataNode* node) {
  TVisibleNodeCacheItem* item = FindItem(node);
  if (item == nullptr) return false;
  item->Dirty = true;
  return true;
}

namespace {

// Bits of FPending, one per kind of change. A change reported while an update is open only sets
// its bit, so a hundred added nodes leave one pnStructure and one call of StructureChanged at the
// end.
constexpr std::uint8_t pnStructure = 1;
constexpr std::uint8_t pnSelection = 2;
constexpr std::uint8_t pnContentSize = 4;
constexpr std::uint8_t pnLayout = 8;
constexpr std::uint8_t pnContentHeight = 16;
constexpr std::uint8_t pnOffset = 32;

// Shared edges count as inside, so a node that exactly fills the view needs no scrolling.
bool Inside(const TRect& inner, const TRect& outer) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

}  // namespace

// --- TVirtualTreeData: life ---

TVirtualTreeData::TVirtualTreeData(QWidget* owner) : TWinPaintBox32(owner) {
  FRoot = NewObject<TVirtualTreeDataNode>();
  FRoot->ChildCount = 0;
  // AreAncestorsExpanded also tests the root, so without nsExpanded here no top-level node would
  // count as visible.
  FRoot->States = nsInitialized | nsExpanded | nsHasChildren;
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAcceptDrops(true);
  FAutoScrollTimer = new QTimer(this);
  // Sets the pace only, ten ticks a second; the timer is not started here.
  FAutoScrollTimer->setInterval(100);
  QObject::connect(FAutoScrollTimer, &QTimer::timeout, this, [this] { AutoScrollTick(); });
  if (IPtr<IInterfaceFactory> factory = GetInterfaceFactory())
    FSkinImageList = Query<IBaseImageList>(factory->FindInterface(IIDOf<IBaseImageList>()).get());
  LoadBitmap32FromResource(HInstance(), "TreeButtonExpand", "PNG", FButtonExpand, dmBlend);
  LoadBitmap32FromResource(HInstance(), "TreeButtonCollapse", "PNG", FButtonCollapse, dmBlend);
}

TVirtualTreeData::~TVirtualTreeData() {
  FAutoScrollTimer->stop();
  FEditor = nullptr;
  FCache.Invalidate();
  // The nodes these point to are about to be freed, so no pointer is left to them while the tree
  // goes down.
  FFocusedNode = FTopNode = FPressedNode = FEditNode = FAnchor = FHintNode = FDropNode = nullptr;
  // The root's destructor frees the whole tree recursively. It passes no tree to FreeChildren, so
  // NodeFreeing is not called for these nodes.
  delete FRoot;
  FRoot = nullptr;
}

// --- properties ---

void TVirtualTreeData::SetColor(TColor value) {
  if (value == FColor) return;
  FColor = value;
  RequestRepaint();
}

std::int32_t TVirtualTreeData::RootNodeCount() const { return std::max(FRoot->ChildCount, 0); }

void TVirtualTreeData::SetShowHint(bool value) {
  FShowHint = value;
  if (!value) setToolTip(QString());
}

void TVirtualTreeData::SetAutoScroll(bool value) {
  FAutoScroll = value;
  if (!value) FAutoScrollTimer->stop();
}

void TVirtualTreeData::SetEmptyText(const std::string& value) {
  if (value == FEmptyText) return;
  FEmptyText = value;
  RequestRepaint();
}

bool TVirtualTreeData::AutoScrollTimerActive() const { return FAutoScrollTimer->isActive(); }

// --- offsets and view ---

std::int32_t TVirtualTreeData::GetOffsetX() { return FViewRect.Left; }
std::int32_t TVirtualTreeData::GetOffsetY() { return FViewRect.Top; }
TPoint TVirtualTreeData::GetOffset() { return Point(FViewRect.Left, FViewRect.Top); }

void TVirtualTreeData::SetOffsetX(std::int32_t value) { SetOffset(Point(value, FViewRect.Top)); }
void TVirtualTreeData::SetOffsetY(std::int32_t value) { SetOffset(Point(FViewRect.Left, value)); }

// Moves the view without changing its size. The value may lie outside the content; ApplyViewRect
// pulls it back.
void TVirtualTreeData::SetOffset(TPoint value) {
  SetViewRect(Rect(value.X, value.Y, value.X + FViewRect.Width(), value.Y + FViewRect.Height()));
}

void TVirtualTreeData::SetViewRect(const TRect& value) {
  if (value == FViewRect) return;
  // The buffer must show the old view before it is shifted.
  if (FFullRepaint || !BufferValid()) PaintAll();
  ApplyViewRect(value);
  OffsetChanged();
}

// Shifts the rectangle into the content and keeps its size. With content 500 high, a view 200 high
// asked for at 400 ends at 600, 100 too far, and becomes 300 to 500.
void TVirtualTreeData::ApplyViewRect(TRect rect) {
  const std::int32_t contentWidth = GetContentWidth();
  const std::int32_t contentHeight = GetContentHeight();
  if (rect.Right >= contentWidth) {
    const std::int32_t excess = rect.Right - contentWidth;
    rect.Left -= excess;
    rect.Right -= excess;
  }
  if (rect.Bottom >= contentHeight) {
    const std::int32_t excess = rect.Bottom - contentHeight;
    rect.Top -= excess;
    rect.Bottom -= excess;
  }
  // The left and top edges are corrected last so that they win when the content is smaller than
  // the view. With content 150 high, a view of 0 to 200 is first moved to -50 to 150 and here back
  // to 0 to 200.
  if (rect.Left < 0) {
    rect.Right -= rect.Left;
    rect.Left = 0;
  }
  if (rect.Top < 0) {
    rect.Bottom -= rect.Top;
    rect.Top = 0;
  }
  FViewRect = rect;
}

// Takes the scroll offset off: with the view's top at 300, content y 320 is client y 20.
// ClientToContentRect is the inverse.
TRect TVirtualTreeData::ContentToClientRect(const TRect& r) const {
  return Rect(r.Left - FViewRect.Left, r.Top - FViewRect.Top, r.Right - FViewRect.Left, r.Bottom - FViewRect.Top);
}

TRect TVirtualTreeData::ClientToContentRect(const TRect& r) const {
  return Rect(r.Left + FViewRect.Left, r.Top + FViewRect.Top, r.Right + FViewRect.Left, r.Bottom + FViewRect.Top);
}

// Computed on first use; -1 marks the value as stale. ContentSizeChanged and ContentHeightChanged
// set that mark, so the cost is paid once per change and not per query.
std::int32_t TVirtualTreeData::GetContentHeight() {
  if (FContentHeight < 0) FContentHeight = ComputeContentHeight();
  return FContentHeight;
}

std::int32_t TVirtualTreeData::GetContentWidth() {
  if (FContentWidth < 0) FContentWidth = ComputeContentWidth();
  return FContentWidth;
}

// A negative value makes the matching getter compute the size again at its next call.
void TVirtualTreeData::SetCachedContentSize(std::int32_t width, std::int32_t height) {
  FContentWidth = width;
  FContentHeight = height;
}

// Positive distances move the content right or down, so the offset shrinks: top 100 with dy 30
// gives 70. The upper limit is the content size less the client size, or 0 when everything fits.
// With content 500, client 200 and top 290, a dy of -50 gives 300, not 340.
void TVirtualTreeData::ScrollBy(std::int32_t dx, std::int32_t dy) {
  if (dx == 0 && dy == 0) return;
  const TRect client = GetClientRect();
  const std::int32_t x =
      std::min(std::max(0, FViewRect.Left - dx), std::max(0, GetContentWidth() - client.Width()));
  const std::int32_t y =
      std::min(std::max(0, FViewRect.Top - dy), std::max(0, GetContentHeight() - client.Height()));
  SetOffset(Point(x, y));
}

// A node that is wholly in view, or has an empty rectangle, causes no scrolling. Otherwise its top
// goes to the top of the view, or as near as the end of the content allows.
void TVirtualTreeData::ScrollIntoView(TVirtualTreeDataNode* node) {
  if (node == nullptr) return;
  const TRect rect = GetNodeRect(node);
  if (IsEmptyRect(rect) || Inside(rect, FViewRect)) return;
  const std::int32_t y = std::max(0, std::min(rect.Top, GetContentHeight() - FViewRect.Height()));
  SetOffsetY(y);
}

void TVirtualTreeData::ScrollTopIntoView(TVirtualTreeDataNode* node) {
  if (node == nullptr) return;
  const TRect rect = GetNodeRect(node);
  if (IsEmptyRect(rect) || Inside(rect, FViewRect)) return;
  SetOffsetY(rect.Top);
}

// Puts the node at the lower edge of the view: a node ending at 700 in a view 200 high gives
// offset 500.
void TVirtualTreeData::ScrollBottomIntoView(TVirtualTreeDataNode* node) {
  if (node == nullptr) return;
  const TRect rect = GetNodeRect(node);
  if (IsEmptyRect(rect) || Inside(rect, FViewRect)) return;
  SetOffsetY(rect.Bottom - FViewRect.Height());
}

void TVirtualTreeData::ScrollLeftIntoView(TVirtualTreeDataNode* node) { ScrollTopIntoView(node); }
void TVirtualTreeData::ScrollRightIntoView(TVirtualTreeDataNode* node) { ScrollBottomIntoView(node); }

// A node that is only partly in view counts as out of view.
bool TVirtualTreeData::IsFocusedNodeOutOfView() {
  if (FFocusedNode == nullptr) return false;
  return !Inside(GetNodeRect(FFocusedNode), FViewRect);
}

void TVirtualTreeData::Resize() {
  RequestRepaint();
  const TRect client = GetClientRect();
  const std::int32_t x = std::max(0, std::min(FViewRect.Left, GetContentWidth() - client.Width()));
  const std::int32_t y = std::max(0, std::min(FViewRect.Top, GetContentHeight() - client.Height()));
  // Written directly because this is where the view takes its width and height from the client
  // area; SetOffset merely carries them along. If the client grows from 200 to 300 at top 280 with
  // content 500 high, the top drops to 200.
  FViewRect = Rect(x, y, x + client.Width(), y + client.Height());
  // The view learns of an offset the new size took away.
  if (x != FReportedViewRect.Left || y != FReportedViewRect.Top) OffsetChanged();
}

void TVirtualTreeData::resizeEvent(QResizeEvent* event) {
  TWinPaintBox32::resizeEvent(event);
  Resize();
}

// --- update batching and notifications ---

void TVirtualTreeData::BeginUpdate() { ++FUpdateCount; }

// A surplus call leaves the counter at 0. Only the outermost call runs what is pending, and
// FRunningPending keeps a handler's own update pair from starting a second run inside the first.
void TVirtualTreeData::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount == 0 && !FRunningPending) RunPendingNotifications();
}

void TVirtualTreeData::RunPendingNotifications() {
  // While this is set, an EndUpdate inside a handler leaves its bits for the next round of the
  // loop below. After four rounds, bits still set stay in FPending until a later EndUpdate, so
  // handlers that keep changing the tree cannot loop forever.
  FRunningPending = true;
  try {
    // A handler may change the tree inside an update of its own; what that
    // leaves pending runs in a further round.
    for (int round = 0; round < 4 && FPending != 0 && FUpdateCount == 0; ++round) {
      if (FPending & pnStructure) {
        // Each bit is cleared before its call. If it were cleared afterwards, the same change
        // reported again by a handler inside its own update would be lost.
        FPending &= ~pnStructure;
        StructureChanged();
      }
      if (FPending & pnSelection) {
        FPending &= ~pnSelection;
        SelectionChanged();
      }
      if (FPending & pnContentSize) {
        FPending &= ~pnContentSize;
        ContentSizeChanged();
      }
      if (FPending & pnLayout) {
        FPending &= ~pnLayout;
        LayoutChanged();
      }
      if (FPending & pnContentHeight) {
        FPending &= ~pnContentHeight;
        ContentHeightChanged();
      }
      if (FPending & pnOffset) {
        FPending &= ~pnOffset;
        OffsetChanged();
      }
    }
  } catch (...) {
    // Left set, the flag would keep later EndUpdate calls from ever running the pending
    // notifications.
    FRunningPending = false;
    throw;
  }
  FRunningPending = false;
}

void TVirtualTreeData::ComputeTopNode() { FTopNode = GetNodeAtViewOrigin(FViewRect); }

void TVirtualTreeData::StructureChanged() {
  if (FUpdateCount > 0) {
    FPending |= pnStructure;
    return;
  }
  if (OnChange) OnChange(this);
  FCache.Invalidate();
  RequestRepaint();
  // ForgetNode and InsertBefore set FTopNode to null when it no longer holds; it is found anew
  // here, after the update has ended.
  if (FTopNode == nullptr) ComputeTopNode();
}

// Shares OnChange with StructureChanged, so a batch that changes both calls the handler once for
// each.
void TVirtualTreeData::SelectionChanged() {
  if (FUpdateCount > 0) {
    FPending |= pnSelection;
    return;
  }
  if (OnChange) OnChange(this);
}

void TVirtualTreeData::ContentSizeChanged() {
  if (FUpdateCount > 0) {
    FPending |= pnContentSize;
    return;
  }
  // Both sizes are reset here, so the waiting layout and height notifications are dropped and
  // OnSizeChanged is not called again for them.
  FPending &= ~(pnLayout | pnContentHeight);
  FContentWidth = -1;
  FContentHeight = -1;
  if (OnSizeChanged) OnSizeChanged(this);
}

// Unlike ContentSizeChanged, this keeps the cached height and resets only the width.
void TVirtualTreeData::LayoutChanged() {
  if (FUpdateCount > 0) {
    FPending |= pnLayout;
    return;
  }
  FContentWidth = -1;
  FCache.Invalidate();
  RequestRepaint();
  if (FTopNode == nullptr) ComputeTopNode();
  if (OnSizeChanged) OnSizeChanged(this);
}

void TVirtualTreeData::ContentHeightChanged() {
  if (FUpdateCount > 0) {
    FPending |= pnContentHeight;
    return;
  }
  FContentHeight = -1;
  if (OnSizeChanged) OnSizeChanged(this);
}

// --- creation and initialisation ---

TVirtualTreeDataNode* TVirtualTreeData::CreateNode(TVirtualTreeDataNode* parent) {
  // The handler returns its node through the reference. It may leave it null; NewNode then
  // supplies a plain node.
  TVirtualTreeDataNode* node = nullptr;
  if (OnCreateNode) OnCreateNode(this, parent, node);
  return node;
}

TVirtualTreeDataNode* TVirtualTreeData::NewNode(TVirtualTreeDataNode* parent) {
  TVirtualTreeDataNode* node = CreateNode(parent);
  if (node == nullptr) {
    // Nobody made a node: a plain one keeps the tree whole.
    node = NewObject<TVirtualTreeDataNode>();
    node->ChildCount = 0;
  }
  return node;
}

// Runs once per node until the bit is cleared again. The bit is set last, so a handler that calls
// InitNode for the same node would enter it again.
void TVirtualTreeData::InitNode(TVirtualTreeDataNode* node) {
  if (node == nullptr || node == FRoot || node->IsInitialized()) return;
  if (OnInitNode) OnInitNode(this, node->Parent, node);
  if (node->HasState(nsExpanded)) {
    // A handler sets nsExpanded as a request. The bit has to go first, because Expand returns at
    // once for an expanded node; Expand then asks OnExpandNode, makes the children and sets the
    // bit only if there are any.
    node->States &= ~nsExpanded;
    Expand(node);
  }
  node->States |= nsInitialized;
}

void TVirtualTreeData::DoInitChildren(TVirtualTreeDataNode* node, std::int32_t& childCount) {
  if (OnInitChildren) OnInitChildren(this, node, childCount);
}

// The handler gets the current count and may change it. A negative result means the count is
// unknown and leaves the children alone. Otherwise the list is trimmed or extended at its end: 5
// with three children present adds two, 2 deletes the last one. Children that stay are not
// initialised again.
void TVirtualTreeData::InitChildren(TVirtualTreeDataNode* node) {
  if (node == nullptr || node == FRoot || !node->HasState(nsHasChildren)) return;
  std::int32_t count = node->ChildCount;
  DoInitChildren(node, count);
  if (count < 0) return;
  TUpdateGuard guard(this);
  if (count == 0) {
    DeleteChildren(node, true);
    // Without this bit the node is no longer asked for children, neither by this method nor by
    // GetNextInitialised.
    node->States &= ~nsHasChildren;
    node->InvalidateCounts();
    return;
  }
  while (node->ChildCount > count && node->LastChild != nullptr) DeleteNode(node->LastChild, true);
  while (std::max(node->ChildCount, 0) < count) AddChild(node, NewNode(node), false);
}

void TVirtualTreeData::InitNodeRecursive(TVirtualTreeDataNode* node) {
  if (node == nullptr) return;
  // InitNode comes first because its handler may set nsHasChildren, without which InitChildren
  // does nothing. For the root both calls return at once, and the loop then covers the whole tree.
  InitNode(node);
  InitChildren(node);
  for (TVirtualTreeDataNode* child = node->FirstChild; child != nullptr; child = child->NextSibling)
    InitNodeRecursive(child);
}

void TVirtualTreeData::ReinitNode(TVirtualTreeDataNode* node, bool recursive) {
  if (node == nullptr || node == FRoot) return;
  // Clearing the bit makes InitNode call the handler again. A node that was expanded also passes
  // through Expand again, so OnExpandNode may refuse it and leave it collapsed. Existing children
  // are kept.
  node->States &= ~nsInitialized;
  InitNode(node);
  if (recursive)
    for (TVirtualTreeDataNode* child = node->FirstChild; child != nullptr; child = child->NextSibling)
      ReinitNode(child, true);
}

// Frees the children and leaves the node to be initialised at its next InitNode; nsHasChildren
// stays as it was.
void TVirtualTreeData::ResetNode(TVirtualTreeDataNode* node) {
  if (node == nullptr || node == FRoot) return;
  if (node->FirstChild != nullptr) DeleteChildren(node, true);
  node->States &= ~nsInitialized;
}

// --- navigation ---

TVirtualTreeDataNode* TVirtualTreeData::GetFirst() { return FRoot->FirstChild; }
TVirtualTreeDataNode* TVirtualTreeData::GetLast() { return FRoot->LastChild; }

// A top-level node is its own answer; the root has none.
TVirtualTreeDataNode* TVirtualTreeData::GetTopLevelAncestor(TVirtualTreeDataNode* node) {
  if (node == nullptr || node == FRoot) return nullptr;
  while (node->Parent != nullptr && node->Parent != FRoot) node = node->Parent;
  return node;
}

// Depth first: the first child, else the next sibling, else the next sibling of the nearest
// ancestor that has one. Expansion plays no part, so nodes in collapsed branches are visited too.
// Given the root, it returns the first top-level node.
TVirtualTreeDataNode* TVirtualTreeData::GetNext(TVirtualTreeDataNode* node) {
  if (node == nullptr) return nullptr;
  if (node->FirstChild != nullptr) return node->FirstChild;
  while (node != nullptr && node != FRoot) {
    if (node->NextSibling != nullptr) return node->NextSibling;
    node = node->Parent;
  }
  return nullptr;
}

TVirtualTreeDataNode* TVirtualTreeData::GetNextSibling(TVirtualTreeDataNode* node) {
  return node != nullptr ? node->NextSibling : nullptr;
}

TVirtualTreeDataNode* TVirtualTreeData::GetFirstChild(TVirtualTreeDataNode* node) {
  return node != nullptr ? node->FirstChild : nullptr;
}

TVirtualTreeDataNode* TVirtualTreeData::GetNextInitialised(TVirtualTreeDataNode* node) {
  if (node == nullptr) return nullptr;
  // The children must exist before GetNext looks for them. A walk with this method therefore
  // creates and initialises the entire tree, collapsed branches included.
  if (node->HasState(nsHasChildren) && node->FirstChild == nullptr) InitChildren(node);
  TVirtualTreeDataNode* next = GetNext(node);
  if (next != nullptr) InitNode(next);
  return next;
}

// Visible means that no ancestor is collapsed; the node may still be scrolled out of the view.
bool TVirtualTreeData::IsVisible(TVirtualTreeDataNode* node) { return AreAncestorsExpanded(node); }

// The node's own state is not looked at. A node without a parent, such as a detached one, passes.
bool TVirtualTreeData::AreAncestorsExpanded(TVirtualTreeDataNode* node) {
  if (node == nullptr) return false;
  for (TVirtualTreeDataNode* p = node->Parent; p != nullptr; p = p->Parent)
    if (!p->HasState(nsExpanded)) return false;
  return true;
}

bool TVirtualTreeData::IsExpanded(TVirtualTreeDataNode* node) {
  return node != nullptr && node->HasState(nsExpanded);
}

bool TVirtualTreeData::IsSelected(TVirtualTreeDataNode* node) {
  return node != nullptr && node->HasState(nsSelected);
}

bool TVirtualTreeData::HasSelectedAncestor(TVirtualTreeDataNode* node) {
  if (node == nullptr) return false;
  for (TVirtualTreeDataNode* p = node->Parent; p != nullptr && p != FRoot; p = p->Parent)
    if (p->HasState(nsSelected)) return true;
  return false;
}

// Orders nodes by their index paths, so it works across branches but needs current Index values.
// Two different arguments must both be non-null.
int TVirtualTreeData::CompareNodes(TVirtualTreeDataNode* a, TVirtualTreeDataNode* b) {
  if (a == b) return 0;
  IPtr<IPath> pathA;
  IPtr<IPath> pathB;
  a->GetPath(pathA);
  b->GetPath(pathB);
  return ComparePaths(pathA.get(), pathB.get());
}

// --- structure ---

void TVirtualTreeData::LinkChild(TVirtualTreeDataNode* parent, TVirtualTreeDataNode* node) {
  // The node must not be linked elsewhere: its old links are overwritten, not undone.
  node->Parent = parent;
  node->PrevSibling = parent->LastChild;
  node->NextSibling = nullptr;
  if (parent->LastChild != nullptr)
    parent->LastChild->NextSibling = node;
  else
    parent->FirstChild = node;
  parent->LastChild = node;
  node->Index = node->PrevSibling != nullptr ? node->PrevSibling->Index + 1 : 0;
  // A negative ChildCount counts as 0, so the first child makes it 1.
  parent->ChildCount = std::max(parent->ChildCount, 0) + 1;
}

void TVirtualTreeData::AddChild(TVirtualTreeDataNode* parent, TVirtualTreeDataNode* node, bool init) {
  if (node == nullptr) return;
  if (parent == nullptr) parent = FRoot;
  TUpdateGuard guard(this);
  // Linked before it is initialised, because the handler is given the node's parent.
  LinkChild(parent, node);
  if (FInitAllNodes)
    InitNodeRecursive(node);
  else if (init)
    InitNode(node);
  parent->InvalidateCounts();
  StructureChanged();
  // A node below a collapsed ancestor takes no room, so the content size stands.
  if (IsVisible(node)) ContentSizeChanged();
}

void TVirtualTreeData::InsertBefore(TVirtualTreeDataNode* node, TVirtualTreeDataNode* before) {
  if (node == nullptr || before == nullptr || before->Parent == nullptr) return;
  TUpdateGuard guard(this);
  TVirtualTreeDataNode* parent = before->Parent;
  node->Parent = parent;
  node->PrevSibling = before->PrevSibling;
  node->NextSibling = before;
  if (before->PrevSibling != nullptr)
    before->PrevSibling->NextSibling = node;
  else
    parent->FirstChild = node;
  before->PrevSibling = node;
  // Siblings before the node keep their indexes. Inserted before index 2, the node becomes 2 and
  // the old one 3.
  ReindexSiblings(node, false);
  // The new node now stands where the top node was, so the top node is left for StructureChanged
  // to find.
  if (FTopNode == before) FTopNode = nullptr;
  parent->ChildCount = std::max(parent->ChildCount, 0) + 1;
  if (FInitAllNodes) InitNode(node);
  parent->InvalidateCounts();
  if (parent->HasState(nsExpanded) && IsVisible(parent)) {
    ContentSizeChanged();
    StructureChanged();
  }
}

// Mode 1 inserts before the relative node and mode 2 after it; another mode gives null, as does
// the root. Inserting after a last sibling is an append.
TVirtualTreeDataNode* TVirtualTreeData::InsertNode(TVirtualTreeDataNode* relative, std::int32_t mode) {
  if (relative == nullptr || relative->Parent == nullptr || (mode != 1 && mode != 2)) return nullptr;
  TVirtualTreeDataNode* parent = relative->Parent;
  TVirtualTreeDataNode* node = NewNode(parent);
  if (mode == 1)
    InsertBefore(node, relative);
  else if (relative->NextSibling != nullptr)
    InsertBefore(node, relative->NextSibling);
  else
    AddChild(parent, node, false);
  return node;
}

void TVirtualTreeData::ForgetNode(TVirtualTreeDataNode* node) {
  // Matches the node and everything below it, since a detached subtree leaves as a whole. It
  // climbs the Parent links, so it must run before the nodes are freed.
  auto gone = [node](TVirtualTreeDataNode* p) { return p != nullptr && (p == node || p->IsDescendantOf(node)); };
  if (gone(FFocusedNode)) {
    // Focus is dropped here without a call of OnFocusChanged, unlike in SetFocusedNode.
    FFocusedNode->States &= ~nsFocused;
    FFocusedNode = nullptr;
  }
  if (gone(FTopNode)) FTopNode = nullptr;
  if (gone(FPressedNode)) FPressedNode = nullptr;
  // The anchor, the drop target and the hint target would otherwise dangle
  // for a later Shift+click, drag move or mouse move.
  if (gone(FAnchor)) FAnchor = nullptr;
  if (gone(FHintNode)) {
    FHintNode = nullptr;
    FHintValid = false;
  }
  if (gone(FDropNode)) {
    InvalidateDropMark();
    FDropNode = nullptr;
    FAttachMode = amNoWhere;
  }
}

// With freeIt the subtree is deleted node by node, so each one is deselected, forgotten and
// reported to NodeFreeing. Without it the node is only detached, its children still attached, and
// the caller has to free it or link it again.
void TVirtualTreeData::DeleteNode(TVirtualTreeDataNode* node, bool freeIt) {
  if (node == nullptr || node == FRoot || node->Parent == nullptr) return;
  TUpdateGuard guard(this);
  if (freeIt) DeleteChildren(node, true);
  ForgetNode(node);
  if (FEditNode != nullptr && (FEditNode == node || FEditNode->IsDescendantOf(node))) CancelEdit();
  // Keeps FSelectedCount right, which is adjusted by one per change and not recounted.
  SetSelected(node, false);
  // No cache entry may outlive its node.
  FCache.Invalidate();
  TVirtualTreeDataNode* parent = node->Parent;
  TVirtualTreeDataNode* next = node->NextSibling;
  if (node->PrevSibling != nullptr)
    node->PrevSibling->NextSibling = next;
  else
    parent->FirstChild = next;
  if (next != nullptr)
    next->PrevSibling = node->PrevSibling;
  else
    parent->LastChild = node->PrevSibling;
  // A null Parent marks the node as detached; a second DeleteNode returns at once for it.
  node->Parent = nullptr;
  node->PrevSibling = nullptr;
  node->NextSibling = nullptr;
  node->Index = -1;
  if (next != nullptr) ReindexSiblings(next, false);
  if (freeIt) {
    NodeFreeing(node);
    delete node;
  }
  parent->ChildCount = std::max(parent->ChildCount - 1, 0);
  parent->InvalidateCounts();
  // The removal changes the content size only if the node was showing.
  if (parent->HasState(nsExpanded) && IsVisible(parent)) {
    ContentSizeChanged();
    StructureChanged();
  }
}

// Deletes from the end, so no later sibling is left to renumber after each step.
void TVirtualTreeData::DeleteChildren(TVirtualTreeDataNode* node, bool freeIt) {
  if (node == nullptr) return;
  TUpdateGuard guard(this);
  while (node->LastChild != nullptr) DeleteNode(node->LastChild, freeIt);
}

// A hook that does nothing here. DeleteNode calls it just before the delete, when the node's links
// are already cleared.
void TVirtualTreeData::NodeFreeing(TVirtualTreeDataNode*) {}

// Renumbers from the given node to the end of its sibling list, trusting the index just before it.
// With recursive set, the child lists below are renumbered from 0.
void TVirtualTreeData::ReindexSiblings(TVirtualTreeDataNode* node, bool recursive) {
  if (node == nullptr) return;
  std::int32_t index = node->PrevSibling != nullptr ? node->PrevSibling->Index + 1 : 0;
  for (TVirtualTreeDataNode* n = node; n != nullptr; n = n->NextSibling) {
    n->Index = index++;
    if (recursive && n->FirstChild != nullptr) ReindexSiblings(n->FirstChild, true);
  }
}

void TVirtualTreeData::Clear() {
  TUpdateGuard guard(this);
  while (FRoot->LastChild != nullptr) DeleteNode(FRoot->LastChild, true);
}

// Negative values count as 0. Surplus nodes go from the end, and missing ones are appended
// uninitialised unless FInitAllNodes is set.
void TVirtualTreeData::SetRootNodeCount(std::int32_t value) {
  value = std::max(value, 0);
  TUpdateGuard guard(this);
  while (FRoot->ChildCount > value && FRoot->LastChild != nullptr) DeleteNode(FRoot->LastChild, true);
  while (FRoot->ChildCount < value) AddChild(FRoot, NewNode(FRoot), false);
}

// --- expansion ---

void TVirtualTreeData::Expand(TVirtualTreeDataNode* node) {
  if (node == nullptr || node == FRoot || IsExpanded(node)) return;
  TUpdateGuard guard(this);
  bool allowed = true;
  if (OnExpandNode) OnExpandNode(this, node, allowed);
  if (!allowed) return;
  // Children are made on demand at the first expansion. If there are still none, the node does not
  // get nsExpanded.
  if (node->FirstChild == nullptr) InitChildren(node);
  if (node->FirstChild != nullptr) {
    for (TVirtualTreeDataNode* child = node->FirstChild; child != nullptr; child = child->NextSibling)
      InvalidateNodeRect(child);
    node->States |= nsExpanded;
    node->InvalidateCounts();
  }
  ContentSizeChanged();
}

void TVirtualTreeData::Collapse(TVirtualTreeDataNode* node) {
  if (node == nullptr || node == FRoot || !IsExpanded(node)) return;
  TUpdateGuard guard(this);
  bool allowed = true;
  if (OnCollapseNode) OnCollapseNode(this, node, allowed);
  if (!allowed) return;
  InvalidateNodeRect(node);
  // The children and their own expanded bits stay, so expanding the node again shows the branch as
  // it was.
  node->States &= ~nsExpanded;
  node->InvalidateCounts();
  ContentSizeChanged();
}

// Adds to Expand and Collapse what they do not do themselves: dropping the cache, repainting the
// node and reporting the structure change.
void TVirtualTreeData::SetExpanded(TVirtualTreeDataNode* node, bool value) {
  if (node == nullptr || node == FRoot || IsExpanded(node) == value) return;
  TUpdateGuard guard(this);
  // Asked before the change, while the old layout still holds.
  const bool onScreen = InvalidateNodeRect(node);
  if (value)
    Expand(node);
  else
    Collapse(node);
  if (onScreen) {
    FCache.Invalidate();
    InvalidateNode(node);
  }
  StructureChanged();
}

// Null stands for all top-level nodes. A given node is expanded together with the siblings after
// it, not just its own branch.
void TVirtualTreeData::ExpandAll(TVirtualTreeDataNode* node) {
  TUpdateGuard guard(this);
  for (TVirtualTreeDataNode* n = node != nullptr ? node : GetFirst(); n != nullptr; n = n->NextSibling) {
    // The has-children bit comes with initialisation.
    InitNode(n);
    if (!n->HasState(nsHasChildren)) continue;
    SetExpanded(n, true);
    if (n->FirstChild != nullptr) ExpandAll(n->FirstChild);
  }
}

// Collapses the top level only; deeper nodes keep their expanded bits.
void TVirtualTreeData::CollapseAll() {
  TUpdateGuard guard(this);
  for (TVirtualTreeDataNode* n = GetLast(); n != nullptr; n = n->PrevSibling) SetExpanded(n, false);
}

// --- selection and focus ---

void TVirtualTreeData::SetSelected(TVirtualTreeDataNode* node, bool value) {
  // The early return for an unchanged state keeps FSelectedCount exact, as each pass below moves
  // it by one.
  if (node == nullptr || node == FRoot || IsSelected(node) == value) return;
  if (value) {
    node->States |= nsSelected;
    // The first node selected becomes the anchor and stays so until the selection is empty. Select
    // A, then B, then deselect A: the anchor is still A.
    if (++FSelectedCount == 1) FAnchor = node;
  } else {
    node->States &= ~nsSelected;
    if (--FSelectedCount <= 0) {
      FSelectedCount = 0;
      FAnchor = nullptr;
    }
  }
  InvalidateNode(node);
  SelectionChanged();
}

TVirtualTreeDataNode* TVirtualTreeData::GetNextSelected(TVirtualTreeDataNode* node) {
  // Saves walking the entire tree when nothing is selected.
  if (FSelectedCount == 0) return nullptr;
  TVirtualTreeDataNode* n = node != nullptr ? GetNext(node) : GetFirst();
  while (n != nullptr && !n->HasState(nsSelected)) n = GetNext(n);
  if (n != nullptr) InitNode(n);
  return n;
}

TVirtualTreeDataNode* TVirtualTreeData::GetFirstSelected() { return GetNextSelected(nullptr); }

void TVirtualTreeData::ClearSelection() {
  TUpdateGuard guard(this);
  TVirtualTreeDataNode* node = GetFirstSelected();
  while (node != nullptr) {
    TVirtualTreeDataNode* next = GetNextSelected(node);
    SetSelected(node, false);
    node = next;
  }
}

// Covers the nodes that exist, also in collapsed branches, but creates no children.
void TVirtualTreeData::SelectAll() {
  TUpdateGuard guard(this);
  for (TVirtualTreeDataNode* node = GetFirst(); node != nullptr; node = GetNext(node)) SetSelected(node, true);
}

void TVirtualTreeData::InvertSelection() {
  TUpdateGuard guard(this);
  for (TVirtualTreeDataNode* node = GetFirst(); node != nullptr; node = GetNext(node))
    SetSelected(node, !IsSelected(node));
}

void TVirtualTreeData::SelectRange(TVirtualTreeDataNode* a, TVirtualTreeDataNode* b, bool clearFirst) {
  if (a == nullptr || b == nullptr) return;
  TUpdateGuard guard(this);
  // The walk below only goes forward, so it must start at the earlier node to meet the other one.
  if (CompareNodes(a, b) > 0) std::swap(a, b);
  // Clearing the selection drops the anchor, and selecting the range sets it to the range's first
  // node. With the anchor at row 7 and a Shift+click on row 3 it would move to 3; restoring it
  // lets the next range start from 7 again.
  TVirtualTreeDataNode* anchor = FAnchor;
  if (clearFirst) ClearSelection();
  for (TVirtualTreeDataNode* node = a; node != nullptr; node = GetNext(node)) {
    SetSelected(node, true);
    if (node == b) break;
  }
  if (clearFirst) FAnchor = anchor;
}

void TVirtualTreeData::SetFocusedNode(TVirtualTreeDataNode* node) {
  if (node == FRoot) node = nullptr;
  if (node == FFocusedNode) return;
  if (TVirtualTreeDataNode* old = FFocusedNode) {
    old->States &= ~nsFocused;
    FFocusedNode = nullptr;
    InvalidateNode(old);
  }
  FFocusedNode = node;
  if (node != nullptr) {
    node->States |= nsFocused;
    InvalidateNode(node);
  }
  // Called at once, even inside an update, and also when the focus is removed.
  if (OnFocusChanged) OnFocusChanged(this);
}

void TVirtualTreeData::ClickNode(TVirtualTreeDataNode* node, std::int32_t part, TShiftState shift) {
  if (node == nullptr || (part != hpNode && part != hpNodeForParent)) return;
  TUpdateGuard guard(this);
  const bool shiftHeld = shift.Contains(ssShift);
  const bool ctrlHeld = shift.Contains(ssCtrl);
  TVirtualTreeDataNode* target = node;
  if (part == hpNode) {
    if (shiftHeld) {
      // Without an anchor (nothing selected) the range starts where the
      // user sees the keys: the focused node.
      if (FAnchor != nullptr)
        SelectRange(FAnchor, node, !ctrlHeld);
      else if (FFocusedNode != nullptr)
        SelectRange(FFocusedNode, node, !ctrlHeld);
      else
        SetSelected(node, !IsSelected(node));
    } else if (ctrlHeld) {
      SetSelected(node, !IsSelected(node));
    } else if (FSelectedCount > 1 || !IsSelected(node)) {
      // Reached by a plain click unless the node is already the only one selected; then nothing
      // changes and no notification is sent.
      ClearSelection();
      SetSelected(node, true);
    }
  } else {
    // A top-level node has no parent to stand for.
    if (node->Parent != nullptr && node->Parent != FRoot) target = node->Parent;
    if (shiftHeld || ctrlHeld) {
      // With Shift or Ctrl the parent is toggled; there is no range selection from this part.
      SetSelected(target, !IsSelected(target));
    } else if (FSelectedCount > 1 || !IsSelected(target)) {
      ClearSelection();
      SetSelected(target, true);
    }
  }
  // Focus moves last because the Shift branch may use the old focused node as the start of its
  // range.
  SetFocusedNode(target);
}

void TVirtualTreeData::SelectFirstIfNone() {
  if (!hasFocus() || FSelectedCount > 0 || GetFirst() == nullptr) return;
  ClickNode(GetFirst(), hpNode, TShiftState());
}

// --- editing ---

IPtr<IVirtualTreeDataNodeEditor> TVirtualTreeData::CreateDefaultEditor() { return nullptr; }

void TVirtualTreeData::BeginEdit(TVirtualTreeDataNode* node) {
  if (node == nullptr || node == FRoot || FEditor) return;
  IPtr<IVirtualTreeDataNodeEditor> editor;
  if (OnCreateEditor) OnCreateEditor(this, node, editor);
  if (!editor) return;
  // Set before the callbacks, so a CancelEdit made from one of them finds the edit it has to end.
  FEditor = editor;
  FEditNode = node;
  if (OnEditing) OnEditing(this, node, editor.get());
  editor->BeginEdit(this, node);
}

void TVirtualTreeData::CancelEdit() {
  if (!FEditor) return;
  // The fields are emptied before the editor is called, so a nested CancelEdit returns at once.
  // The local reference keeps the editor alive until OnEditCancelled has returned.
  IPtr<IVirtualTreeDataNodeEditor> editor = std::move(FEditor);
  TVirtualTreeDataNode* node = FEditNode;
  FEditor = nullptr;
  FEditNode = nullptr;
  editor->CancelEdit();
  if (OnEditCancelled) OnEditCancelled(this, node, editor.get());
}

// --- hints, cursor, renderers ---

void TVirtualTreeData::GetHint(TVirtualTreeDataNode* node, std::string& text) {
  // Without a handler the text is empty and not what the caller passed in.
  text.clear();
  if (OnGetHint) OnGetHint(this, node, text);
}

Qt::CursorShape TVirtualTreeData::GetCursorAt(TPoint, TVirtualTreeDataNode*) { return Qt::ArrowCursor; }

const TVirtualTreeDataNodeRendererClass* TVirtualTreeData::GetRendererClass(TVirtualTreeDataNode*) {
  return ClassOf<TVirtualTreeDataNodeRenderer>();
}

TPoint TVirtualTreeData::GetNodeOrigin(TPoint point) { return point; }

// These answer null whatever the node, so callers must take null as "no such node".
TVirtualTreeDataNode* TVirtualTreeData::GetNodeAbove(TVirtualTreeDataNode*) { return nullptr; }
TVirtualTreeDataNode* TVirtualTreeData::GetNodeBelow(TVirtualTreeDataNode*) { return nullptr; }
TVirtualTreeDataNode* TVirtualTreeData::GetNodeLeft(TVirtualTreeDataNode*) { return nullptr; }
TVirtualTreeDataNode* TVirtualTreeData::GetNodeRight(TVirtualTreeDataNode*) { return nullptr; }
TVirtualTreeDataNode* TVirtualTreeData::GetNodePageUp(TVirtualTreeDataNode*) { return nullptr; }
TVirtualTreeDataNode* TVirtualTreeData::GetNodePageDown(TVirtualTreeDataNode*) { return nullptr; }
TVirtualTreeDataNode* TVirtualTreeData::GetFirstVisibleNode(TVirtualTreeDataNode*) { return nullptr; }
TVirtualTreeDataNode* TVirtualTreeData::GetLastVisibleNode(TVirtualTreeDataNode*) { return nullptr; }

// --- view state ---

void TVirtualTreeData::SaveState(TOrvStream* stream) {
  if (stream == nullptr) return;
  stream->BeginWriteSubChunk();
  TVirtualTreeDataNode* node = GetFirst();
  // The walk initialises only the nodes it moves on to, so the first needs its own call.
  if (node != nullptr) InitNode(node);
  for (; node != nullptr; node = GetNextInitialised(node)) {
    IPtr<IPath> path;
    node->GetPath(path);
    path->SaveToStream(stream);
    stream->WriteByte(node->States);
  }
  stream->WriteInteger(FViewRect.Left);
  stream->WriteInteger(FViewRect.Top);
  stream->EndWriteSubChunk();
}

void TVirtualTreeData::LoadState(TOrvStream* stream) {
  if (stream == nullptr) return;
  std::int64_t end = 0;
  std::int64_t length = 0;
  try {
    length = stream->BeginReadSubChunk();
    end = stream->GetPosition() + length;
  } catch (...) {
    // Without a readable sub-chunk the tree stays as it is.
    return;
  }
  try {
    TUpdateGuard guard(this);
    // The entries carry no count: the walk takes one per node of the tree as
    // it stands and stops where only the offsets (the last 8 bytes) are left
    // or an entry runs into them, so a changed tree never reads offsets as an
    // entry or an entry as offsets.
    IPtr<IPath> saved = NewPath();
    TVirtualTreeDataNode* node = GetFirst();
    if (node != nullptr) InitNode(node);
    while (node != nullptr && end - stream->GetPosition() > 8) {
      if (!saved->LoadFromStream(stream)) break;
      // The path has used up the entry bytes, so no state byte can follow.
      if (stream->GetPosition() >= end - 8) break;
      const std::uint8_t state = stream->GetByte();
      IPtr<IPath> own;
      node->GetPath(own);
      // Tree and entries advance together, one each per round. An entry whose path differs from
      // the node's is read but not applied: with entries 0, 0.0, 1 and nodes 0, 1, the second
      // entry meets node 1 and is passed over.
      if (ComparePaths(saved.get(), own.get()) == 0) {
        // Of the saved byte only the expanded, selected and focused bits are used; the others
        // describe the earlier session's node.
        SetExpanded(node, (state & nsExpanded) != 0);
        SetSelected(node, (state & nsSelected) != 0);
        if (state & nsFocused) SetFocusedNode(node);
      }
      node = GetNextInitialised(node);
    }
    if (length >= 8) {
      // Goes to the offsets directly, wherever the walk above stopped.
      stream->Seek(end - 8);
      const std::int32_t x = stream->GetInteger();
      const std::int32_t y = stream->GetInteger();
      // The update is still open, so the size changes above are only pending. The cached sizes are
      // dropped by hand to clamp against the tree as now expanded. A saved top of 900 with content
      // 600 and client 200 high becomes 400.
      FContentWidth = -1;
      FContentHeight = -1;
      const TRect client = GetClientRect();
      const std::int32_t maxX = std::max(0, GetContentWidth() - client.Width());
      const std::int32_t maxY = std::max(0, GetContentHeight() - client.Height());
      SetOffset(Point(std::clamp(x, 0, maxX), std::clamp(y, 0, maxY)));
    }
  } catch (...) {
    // What was applied stays; a damaged state never stops the caller.
  }
  try {
    // Reached after a damaged state too, so that the sub-chunk opened above is closed; an error
    // from closing it does not reach the caller.
    stream->EndReadSubChunk();
  } catch (...) {
  }
}
