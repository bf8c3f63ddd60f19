// The catalog grid: shown positions, layout, cell geometry, the visible-node
// cache, keyboard neighbours, hit parts and drop positions. The painting is
// in CustomCatalogPaint.cpp.
#include "browser/catalog/CustomCatalog.h"

#include "framework/ModuleInstance.h"
#include "pictures/BitmapTools.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Pieces are counted from 1, so the order here is fixed: piece 3 is the third name,
// "CatalogTop_Inner". LoadSkinPictures builds each mask's name by appending "Mask" to these names.
constexpr const char* kFramePieceNames[CatalogFramePieceCount] = {
    "CatalogTopLeft_Inner",     "CatalogTopRight_Inner",   "CatalogTop_Inner",
    "CatalogBottomLeft_Inner",  "CatalogBottomRight_Inner", "CatalogBottom_Inner",
    "CatalogLeft_Inner",        "CatalogRight_Inner",      "CatalogTopLeft_Outer",
    "CatalogTopRight_Outer",    "CatalogBottomLeft_Outer", "CatalogBottomRight_Outer"};

// Unlike the frame pieces these are counted from 0, and the same number picks the slot in
// FShadowPieces, so names must not be reordered.
constexpr const char* kShadowPieceNames[CatalogShadowPieceCount] = {
    "CatalogShadow_TopLeft",     "CatalogShadow_LeftTop",     "CatalogShadow_Top",
    "CatalogShadow_Left",        "CatalogShadow_TopRight",    "CatalogShadow_RightTop",
    "CatalogShadow_Right",       "CatalogShadow_RightBottom", "CatalogShadow_BottomRight",
    "CatalogShadow_Bottom",      "CatalogShadow_LeftBottom",  "CatalogShadow_BottomLeft"};

TCatalogNode* AsCatalogNode(TVirtualTreeDataNode* node) { return dynamic_cast<TCatalogNode*>(node); }

// Declared ahead because UncachedPosition and PositionOf call each other.
std::int32_t PositionOf(TVirtualTreeDataNode* node);

// A node of another class (an OnCreateNode handler may make one) keeps no
// cache: its position is summed along its earlier siblings, without
// recursion, up to the first one that knows its own.
std::int32_t UncachedPosition(TVirtualTreeDataNode* node) {
  // Adds one for each earlier sibling plus its shown descendants. With two earlier top-level
  // siblings, one collapsed and one showing two children, the sum is 1 + 3 = 4, which is the
  // node's position.
  std::int64_t sum = 0;
  TVirtualTreeDataNode* n = node;
  while (TVirtualTreeDataNode* prev = n->PrevSibling) {
    sum += 1 + prev->ShownDescendants();
    // The sum already counts prev and its shown descendants, so adding prev's own position
    // completes the answer and the walk can stop early.
    if (AsCatalogNode(prev) != nullptr) return static_cast<std::int32_t>(PositionOf(prev) + sum);
    n = prev;
  }
  // Here n is the first sibling. The root counts as -1, so a first top-level node comes out at 0.
  return static_cast<std::int32_t>(PositionOf(n->Parent) + n->Index + 1 + sum);
}

// -1 for nil and the root.
std::int32_t PositionOf(TVirtualTreeDataNode* node) {
  if (node == nullptr || node->Parent == nullptr) return -1;
  if (TCatalogNode* c = AsCatalogNode(node)) return c->GetVisibleIndex();
  return UncachedPosition(node);
}

}  // namespace

const char* CatalogFramePieceName(std::int32_t piece) {
  return piece >= 1 && piece <= CatalogFramePieceCount ? kFramePieceNames[piece - 1] : "";
}

const char* CatalogShadowPieceName(std::int32_t index) {
  return index >= 0 && index < CatalogShadowPieceCount ? kShadowPieceNames[index] : "";
}

// --- TCatalogNode ---

std::int32_t TCatalogNode::ComputeVisibleIndex() {
  // A position follows from the previous sibling's position and shown descendants, or from the
  // parent for a first child: below a parent at 4 the first child is at 5.
  if (Parent == nullptr) return -1;
  if (PrevSibling != nullptr) return PositionOf(PrevSibling) + 1 + PrevSibling->ShownDescendants();
  return PositionOf(Parent) + Index + 1;
}

// Positions are computed on demand and kept; -1 means unknown. A kept value is valid only while
// nothing before the node changes, so structural changes must go through ResetVisibleIndexes.
std::int32_t TCatalogNode::GetVisibleIndex() {
  if (VisibleIndex >= 0) return VisibleIndex;
  if (Parent == nullptr) return -1;
  // Earlier siblings that do not know their position yet are computed first,
  // front to back, so a long row of fresh nodes costs no deep recursion.
  std::vector<TCatalogNode*> pending;
  // Stops at the first sibling that already knows its position or is of another class;
  // ComputeVisibleIndex can start from either.
  for (TVirtualTreeDataNode* p = PrevSibling; p != nullptr; p = p->PrevSibling) {
    TCatalogNode* c = AsCatalogNode(p);
    if (c == nullptr || c->VisibleIndex >= 0) break;
    pending.push_back(c);
  }
  // The vector was filled back to front, so it is read in reverse. Each sibling then finds its
  // predecessor's position ready, and recursion goes only up through the parents.
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) (*it)->VisibleIndex = (*it)->ComputeVisibleIndex();
  VisibleIndex = ComputeVisibleIndex();
  return VisibleIndex;
}

// --- TCustomCatalog: life ---

TCustomCatalog::TCustomCatalog(QWidget* owner) : TVirtualTreeData(owner) {
  // Only the fields are computed here; ApplyLayout would also run the layout hook and send size
  // and repaint notifications.
  LoadSkinPictures();
  ComputeLayoutFields();
}

TCustomCatalog::~TCustomCatalog() = default;

void TCustomCatalog::LoadSkinPictures() {
  IBaseImageList* list = SkinImageList();
  // Without a skin list no picture is loaded and the piece members stay empty.
  if (list == nullptr) return;
  auto load = [list](const std::string& name, IPtr<IBitmap32>& picture) {
    // A picture that could not be loaded is not added to the list, and its member stays empty.
    LoadBitmap32FromResource(HInstance(), name, "PNG", picture, dmBlend);
    if (picture) list->Add(picture.get(), name);
  };
  // Slot 0 of both frame arrays stays unused because pieces are counted from 1.
  for (std::int32_t piece = 1; piece <= CatalogFramePieceCount; ++piece) {
    const std::string name = CatalogFramePieceName(piece);
    load(name, FFramePieces[static_cast<std::size_t>(piece)]);
    load(name + "Mask", FFrameMasks[static_cast<std::size_t>(piece)]);
  }
  for (std::int32_t i = 0; i < CatalogShadowPieceCount; ++i)
    load(CatalogShadowPieceName(i), FShadowPieces[static_cast<std::size_t>(i)]);
}

// --- properties ---

void TCustomCatalog::SetNodeWidth(std::int32_t value) {
  // The width is a divisor in the layout and in hit testing, so it must never reach 0.
  value = std::max(1, value);
  if (value == FNodeWidth) return;
  FNodeWidth = value;
  // Columns and margins follow at once, so cells never reach past the
  // content whatever the caller does next.
  ApplyLayout();
}

void TCustomCatalog::SetNodeHeight(std::int32_t value) {
  value = std::max(1, value);
  if (value == FNodeHeight) return;
  FNodeHeight = value;
  ApplyLayout();
}

void TCustomCatalog::SetFrameStyle(std::int32_t value) {
  if (value == FFrameStyle) return;
  FFrameStyle = value;
  // The style leaves the cell size and columns alone, so dropping the cache and repainting is
  // enough and no layout runs.
  VisibleNodeCache().Invalidate();
  RequestRepaint();
}

// --- shown positions ---

const TClass* TCustomCatalog::GetNodeClass() { return ClassOf<TCatalogNode>(); }

TVirtualTreeDataNode* TCustomCatalog::CreateNode(TVirtualTreeDataNode* parent) {
  // The base gets the first chance to supply a node; the class from GetNodeClass is used only when
  // it returns nil.
  TVirtualTreeDataNode* node = TVirtualTreeData::CreateNode(parent);
  if (node == nullptr) {
    TObject* made = GetNodeClass()->Create();
    node = dynamic_cast<TVirtualTreeDataNode*>(made);
    // A node class that is no tree node falls back to the catalog's own.
    if (node == nullptr) {
      delete made;
      node = NewObject<TCatalogNode>();
    }
  }
  node->ChildCount = 0;
  return node;
}

// A position depends on everything shown before it, so a change at one node spoils those of all
// later nodes while earlier ones stay right. Passing nil does nothing, which covers deleting the
// last top-level node.
void TCustomCatalog::ResetVisibleIndexes(TVirtualTreeDataNode* fromNode) {
  for (TVirtualTreeDataNode* n = fromNode; n != nullptr; n = GetNext(n))
    if (TCatalogNode* c = AsCatalogNode(n)) c->VisibleIndex = -1;
}

std::int32_t TCustomCatalog::VisibleIndexOf(TVirtualTreeDataNode* node) {
  if (node == RootNode()) return -1;
  return PositionOf(node);
}

// Follows last children through expanded nodes to the last shown node; its position plus one is
// the count. Two top-level nodes, the second showing three children, give 4 + 1 = 5.
std::int32_t TCustomCatalog::GetShownCount() {
  TVirtualTreeDataNode* last = RootNode()->LastChild;
  if (last == nullptr) return 0;
  while (IsExpanded(last) && last->LastChild != nullptr) last = last->LastChild;
  return PositionOf(last) + 1;
}

std::int32_t TCustomCatalog::GetRowCount() {
  const std::int32_t count = GetShownCount();
  // Rounds up so that a part-filled last row counts: 7 nodes in 3 columns make 3 rows. FColumns is
  // at least 1.
  return count / FColumns + (count % FColumns != 0 ? 1 : 0);
}

// Searches one level at a time. With A at 0 showing children at 1 and 2, and B at 3, position 2
// stops the top level at B, goes down into A and finds its second child. A position past the end
// gives nil.
TVirtualTreeDataNode* TCustomCatalog::GetNodeByVisibleIndex(std::int32_t position) {
  if (position < 0) return nullptr;
  TVirtualTreeDataNode* level = RootNode();
  while (level != nullptr) {
    TVirtualTreeDataNode* previous = nullptr;
    for (TVirtualTreeDataNode* n = level->FirstChild; n != nullptr; n = n->NextSibling) {
      const std::int32_t p = PositionOf(n);
      if (p == position) return n;
      if (position < p) break;
      previous = n;
    }
    // The position lies among the shown children of the sibling before.
    if (previous == nullptr || !IsExpanded(previous) || previous->FirstChild == nullptr) return nullptr;
    level = previous;
  }
  return nullptr;
}

// --- structure ---

void TCustomCatalog::StructureChanged() {
  TVirtualTreeData::StructureChanged();
  // More or fewer shown nodes can change the number of rows, and with it the height.
  ContentHeightChanged();
}

void TCustomCatalog::AddChild(TVirtualTreeDataNode* parent, TVirtualTreeDataNode* node, bool init) {
  if (node == nullptr) return;
  // The update keeps the notifications until the positions are forgotten.
  TUpdateGuard guard(this);
  TVirtualTreeData::AddChild(parent, node, init);
  ResetVisibleIndexes(node);
}

void TCustomCatalog::InsertBefore(TVirtualTreeDataNode* node, TVirtualTreeDataNode* before) {
  // The target must already stand in the tree; the root, having no parent, is refused as well.
  if (node == nullptr || before == nullptr || before->Parent == nullptr) return;
  TUpdateGuard guard(this);
  TVirtualTreeData::InsertBefore(node, before);
  ResetVisibleIndexes(node);
}

void TCustomCatalog::DeleteNode(TVirtualTreeDataNode* node, bool freeIt) {
  // During Clear the whole tree goes, so forgetting positions after each node would only walk the
  // remaining nodes again and again.
  if (FClearing) {
    TVirtualTreeData::DeleteNode(node, freeIt);
    return;
  }
  if (node == nullptr || node == RootNode() || node->Parent == nullptr) return;
  TUpdateGuard guard(this);
  // Dropped before the deletion, so the cache never holds a pointer to a freed node.
  VisibleNodeCache().Invalidate();
  // Chosen while the node's links are still intact, since the node may be freed next. Both
  // candidates outlive the deletion, and the nodes that move up come after them.
  TVirtualTreeDataNode* from = node->Parent == RootNode() ? node->NextSibling : node->Parent;
  TVirtualTreeData::DeleteNode(node, freeIt);
  ResetVisibleIndexes(from);
}

void TCustomCatalog::Clear() {
  FClearing = true;
  try {
    TVirtualTreeData::Clear();
  } catch (...) {
    // A flag left set would make every later DeleteNode skip its position reset.
    FClearing = false;
    throw;
  }
  FClearing = false;
}

void TCustomCatalog::Expand(TVirtualTreeDataNode* node) {
  if (node == nullptr || node == RootNode()) return;
  TUpdateGuard guard(this);
  TVirtualTreeData::Expand(node);
  // The node itself keeps its position; only its children and what follows them move. Without
  // children nothing moves.
  if (node->FirstChild != nullptr) ResetVisibleIndexes(node->FirstChild);
}

void TCustomCatalog::Collapse(TVirtualTreeDataNode* node) {
  if (node == nullptr || node == RootNode()) return;
  TUpdateGuard guard(this);
  TVirtualTreeData::Collapse(node);
  // Starts at the node and not at its first child, because collapsing may have freed the children.
  ResetVisibleIndexes(node);
}

// --- layout ---

void TCustomCatalog::ComputeLayoutFields() {
  // The cached content size belongs to the old layout and has to be forgotten before new columns
  // are used.
  SetCachedContentSize(-1, -1);
  const TRect client = GetClientRect();
  const std::int32_t contentWidth = std::max(client.Width(), FNodeWidth);
  // A width of 501 with cells of 150 gives 3 columns and 51 pixels left over: 25 go to the left
  // margin and the remaining 26 to the right. A client narrower than one cell still gets one
  // column and no margins.
  FColumns = std::max(1, contentWidth / FNodeWidth);
  // Counts whole rows only, but at least one, so the page keys always have a step.
  FRowsPerPage = std::max(1, std::max(client.Height(), FNodeHeight) / FNodeHeight);
  FLeftMargin = (contentWidth % FNodeWidth) / 2;
  FRightMargin = contentWidth - FColumns * FNodeWidth - FLeftMargin;
  // Every cell may have moved.
  VisibleNodeCache().Invalidate();
}

// The fields come first because the hook and the size notification work from the new columns and
// margins.
void TCustomCatalog::ApplyLayout() {
  ComputeLayoutFields();
  LayoutHook();
  ContentSizeChanged();
  RequestRepaint();
}

// Called by ApplyLayout and Resize after the columns and margins are set and before the content
// size is announced.
void TCustomCatalog::LayoutHook() {}

void TCustomCatalog::RecalcLayout(std::int32_t, std::int32_t) { ApplyLayout(); }

void TCustomCatalog::Resize() {
  // Done before the base's resize, so anything that it triggers already sees the new columns.
  ComputeLayoutFields();
  TVirtualTreeData::Resize();
  LayoutHook();
  ContentSizeChanged();
}

// Must stay the same formula as contentWidth in ComputeLayoutFields, otherwise columns and margins
// would not add up to the content width.
std::int32_t TCustomCatalog::ComputeContentWidth() { return std::max(GetClientRect().Width(), FNodeWidth); }

std::int32_t TCustomCatalog::ComputeContentHeight() {
  // Multiplied in 64 bits and capped, so a very long catalog cannot turn the height negative.
  const std::int64_t height = static_cast<std::int64_t>(GetRowCount()) * FNodeHeight;
  return static_cast<std::int32_t>(std::min<std::int64_t>(height, std::numeric_limits<std::int32_t>::max()));
}

// --- cell geometry ---

TRect TCustomCatalog::GetNodeRect(TVirtualTreeDataNode* node) {
  // Nil, the root, detached nodes and nodes hidden in a collapsed branch have no cell and get an
  // empty rectangle.
  if (node == nullptr || node == RootNode() || node->Parent == nullptr || !IsVisible(node)) return TRect{};
  const std::int32_t p = PositionOf(node);
  if (p < 0) return TRect{};
  // Content coordinates. With 3 columns, cells of 150 by 120 and a left margin of 25, position 7
  // is column 1 of row 2: left 175, top 240.
  const std::int32_t left = FLeftMargin + (p % FColumns) * FNodeWidth;
  const std::int32_t top = (p / FColumns) * FNodeHeight;
  return Rect(left, top, left + FNodeWidth, top + FNodeHeight);
}

TVirtualTreeDataNode* TCustomCatalog::GetNodeAtPoint(std::int32_t x, std::int32_t y, bool clientCoordinates,
                                                     std::int32_t& left, std::int32_t& top) {
  // Both stay -1 whenever no node is hit.
  left = -1;
  top = -1;
  if (clientCoordinates) {
    x = ClientToContentX(x);
    y = ClientToContentY(y);
  }
  x -= FLeftMargin;
  // The margins belong to no cell. The test for negative values is needed because integer division
  // would round a small one to column 0.
  if (x < 0 || x >= GetContentWidth() - FLeftMargin - FRightMargin) return nullptr;
  // Above the content is no cell either (a drag may report such points).
  if (y < 0) return nullptr;
  const std::int32_t column = x / FNodeWidth;
  const std::int32_t row = y / FNodeHeight;
  const std::int64_t position = static_cast<std::int64_t>(row) * FColumns + column;
  // Empty cells after the last node in the final row are no hit.
  if (position >= GetShownCount()) return nullptr;
  TVirtualTreeDataNode* node = GetNodeByVisibleIndex(static_cast<std::int32_t>(position));
  if (node == nullptr) return nullptr;
  left = FLeftMargin + column * FNodeWidth;
  top = row * FNodeHeight;
  // The corner is returned in the same coordinates the point came in.
  if (clientCoordinates) {
    left = ContentToClientX(left);
    top = ContentToClientY(top);
  }
  return node;
}

TVirtualTreeDataNode* TCustomCatalog::GetNodeAt(std::int32_t x, std::int32_t y) {
  std::int32_t left, top;
  return GetNodeAtPoint(x, y, false, left, top);
}

TVirtualTreeDataNode* TCustomCatalog::GetNodeAtViewOrigin(const TRect& viewRect) {
  // The view usually begins inside the left margin, where no cell would be hit, so x is moved to
  // the first column.
  return GetNodeAt(std::min(std::max(viewRect.Left, FLeftMargin), viewRect.Right), viewRect.Top);
}

TPoint TCustomCatalog::GetNodeOrigin(TPoint point) {
  if (FFrameStyle == 1) return Point(point.X + 4, point.Y + 4);
  return point;
}

// --- the visible-node cache ---

void TCustomCatalog::BuildVisibleNodeCache() {
  // Positions are unsettled during an update, and a handler run by InitNode may ask for the cache
  // again while it is being built.
  if (Updating() || FBuildingCache) return;
  FBuildingCache = true;
  try {
    TVisibleNodeCache& cache = VisibleNodeCache();
    // Initialising a node may change the tree (its handler may expand it):
    // the walk starts again then, a bounded number of times.
    for (int attempt = 0; attempt < 4; ++attempt) {
      cache.Invalidate();
      const TRect view = ViewRect();
      TVirtualTreeDataNode* node = GetNodeAtViewOrigin(view);
      // With nothing at the view's origin the cache stays empty and is not marked valid.
      if (node == nullptr) break;
      std::vector<TVirtualTreeDataNode*> fresh;
      while (node != nullptr) {
        const TRect rect = GetNodeRect(node);
        // Nodes come in position order, so their tops never decrease and the first one below the
        // view ends the walk.
        if (rect.Top >= view.Bottom) break;
        cache.Add(node, ContentToClientRect(rect));
        // Only collected here: initialising at once could change the tree under the running walk.
        if (!node->IsInitialized()) fresh.push_back(node);
        // The next shown node in pre-order: collapsed branches are skipped.
        if (IsExpanded(node) && node->FirstChild != nullptr) {
          node = node->FirstChild;
        } else {
          while (node != nullptr && node != RootNode() && node->NextSibling == nullptr) node = node->Parent;
          // Having climbed to the nearest ancestor with a next sibling, the walk goes on there;
          // reaching the root ends it.
          node = node != nullptr && node != RootNode() ? node->NextSibling : nullptr;
        }
      }
      if (fresh.empty()) {
        cache.SetValid();
        break;
      }
      // The handlers may move cells, so the entries are dropped before they run. If the fourth
      // round still meets fresh nodes, the cache stays invalid.
      cache.Invalidate();
      for (TVirtualTreeDataNode* n : fresh) InitNode(n);
    }
  } catch (...) {
    FBuildingCache = false;
    throw;
  }
  FBuildingCache = false;
}

// --- keyboard neighbours ---

namespace {

// Moves by positions in reading order and gives nil outside the grid instead of the nearest node.
// With 3 columns and 8 nodes, going down from 6 aims at 9 and finds nothing; going left from 3
// reaches 2, the end of the row above.
TVirtualTreeDataNode* NodeAtOffset(TCustomCatalog* catalog, TVirtualTreeDataNode* node, std::int64_t delta) {
  if (node == nullptr || node == catalog->RootNode()) return nullptr;
  const std::int64_t target = static_cast<std::int64_t>(catalog->VisibleIndexOf(node)) + delta;
  if (target < 0 || target >= catalog->GetShownCount()) return nullptr;
  return catalog->GetNodeByVisibleIndex(static_cast<std::int32_t>(target));
}

}  // namespace

TVirtualTreeDataNode* TCustomCatalog::GetNodeAbove(TVirtualTreeDataNode* node) {
  return NodeAtOffset(this, node, -static_cast<std::int64_t>(FColumns));
}

TVirtualTreeDataNode* TCustomCatalog::GetNodeBelow(TVirtualTreeDataNode* node) {
  return NodeAtOffset(this, node, FColumns);
}

TVirtualTreeDataNode* TCustomCatalog::GetNodeLeft(TVirtualTreeDataNode* node) { return NodeAtOffset(this, node, -1); }

TVirtualTreeDataNode* TCustomCatalog::GetNodeRight(TVirtualTreeDataNode* node) { return NodeAtOffset(this, node, 1); }

TVirtualTreeDataNode* TCustomCatalog::GetNodePageUp(TVirtualTreeDataNode* node) {
  // A page is whole rows, so the column is kept: 3 rows of 3 columns move 9 positions.
  return NodeAtOffset(this, node, -static_cast<std::int64_t>(FRowsPerPage) * FColumns);
}

TVirtualTreeDataNode* TCustomCatalog::GetNodePageDown(TVirtualTreeDataNode* node) {
  return NodeAtOffset(this, node, static_cast<std::int64_t>(FRowsPerPage) * FColumns);
}

TVirtualTreeDataNode* TCustomCatalog::GetFirstVisibleNode(TVirtualTreeDataNode* node) {
  // The node is only tested for nil; the answer does not depend on which one is passed.
  if (node == nullptr || GetShownCount() == 0) return nullptr;
  return GetNodeByVisibleIndex(0);
}

TVirtualTreeDataNode* TCustomCatalog::GetLastVisibleNode(TVirtualTreeDataNode* node) {
  const std::int32_t count = GetShownCount();
  if (node == nullptr || count == 0) return nullptr;
  return GetNodeByVisibleIndex(count - 1);
}

// --- hit parts and drop positions ---

std::int32_t TCustomCatalog::GetHitPart(std::int32_t x, std::int32_t y, TVirtualTreeDataNode* node) {
  IBitmap32* picture = ButtonExpandPicture();
  // The expand picture's size defines the clickable area, so without it the whole cell counts as
  // the node.
  if (node == nullptr || picture == nullptr) return hpNode;
  TRect buttons;
  // Measured from the cell in content coordinates, so x and y must be content coordinates too.
  GetButtonsRect(node, GetNodeRect(node), buttons);
  const std::int32_t width = picture->GetWidth();
  const std::int32_t height = picture->GetHeight();
  auto inside = [&](std::int32_t left) {
    return x >= left && x < left + width && y >= buttons.Top && y < buttons.Top + height;
  };
  const bool inOpenGroup = node->Parent != RootNode() && node->Parent != nullptr && IsExpanded(node->Parent);
  const bool hasChildren = node->HasState(nsHasChildren);
  // Inside an open group the first slot is the parent's button and the node's own moves one
  // picture width to the right. With Left at 30 and a picture 16 wide, 30 to 45 is the parent's
  // and 46 to 61 the node's. At the top level the first slot is the node's own.
  if (inside(buttons.Left)) {
    if (inOpenGroup) return hpParentButton;
    if (hasChildren) return hpButton;
  } else if (inOpenGroup && hasChildren && inside(buttons.Left + width)) {
    return hpButton;
  }
  return hpNode;
}

TVirtualTreeDataAttachMode TCustomCatalog::GetAttachMode(TVirtualTreeDataNode* node, TPoint point,
                                                         const TRect& rect) {
  if (node == nullptr) return amNoWhere;
  // Only x decides. In a cell from 0 to 100, x below 25 inserts before and above 75 after. Between
  // them a node with children takes the drop as its last child; any other node splits at 50.
  const std::int32_t quarter = rect.Width() / 4;
  if (point.X < rect.Left + quarter) return amInsertBefore;
  if (point.X > rect.Right - quarter) return amInsertAfter;
  if (node->HasState(nsHasChildren)) return amAddChildLast;
  return point.X < rect.Left + rect.Width() / 2 ? amInsertBefore : amInsertAfter;
}

// The catalog itself adds nothing to the drag data.
void TCustomCatalog::PrepareDragData(QMimeData*) {}
