// The tree-data control through a minimal list descendant (one 20-px row per
// shown node, 200 px wide): structure, selection by mouse and keys, update
// batching, scrolling, the view state and drag and drop in-process.
#include "browser/catalog/VirtualTreeData.h"

#include "browser/services/HostServices.h"
#include "browser/services/PathImp.h"
#include "framework/OrvStream.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/Bitmap32Imp.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// The fixture window is 100 px high, so a view holds exactly five rows. The expected scroll
// offsets and the mouse points below are worked out from this height.
constexpr std::int32_t kRow = 20;
constexpr std::int32_t kWidth = 200;
// Source and target trees share this one type; its payload is one digit character per selected
// row, written by PrepareDragData.
constexpr const char* kFormat = "application/x-brisvue-test-rows";

// A row number is nothing but a node's place in Shown(), worked out afresh on each call. No row is
// stored with a node, so inserting, deleting or collapsing cannot leave a stale position behind;
// only the base's visible node cache has to be rebuilt.
class TListTree : public TVirtualTreeData {
public:
  explicit TListTree(QWidget* owner) : TVirtualTreeData(owner) {}

  // Whether PrepareDragData offers the format.
  bool OfferDragData = true;
  // Raised by NodeFreeing once per call, so a test can tell how many nodes a shrinking count
  // released.
  int Freed = 0;

  // Walks the tree in GetNext order and keeps the visible nodes. The children of a collapsed node
  // take no row, so the rows after them move up.
  std::vector<TVirtualTreeDataNode*> Shown() {
    std::vector<TVirtualTreeDataNode*> shown;
    for (TVirtualTreeDataNode* n = GetFirst(); n != nullptr; n = GetNext(n))
      if (IsVisible(n)) shown.push_back(n);
    return shown;
  }
  // Gives -1 for a hidden node and for null, since neither is in the list. Callers that add or
  // subtract 1 must allow for that value.
  std::int32_t RowOf(TVirtualTreeDataNode* node) {
    std::vector<TVirtualTreeDataNode*> shown = Shown();
    auto it = std::find(shown.begin(), shown.end(), node);
    return it == shown.end() ? -1 : static_cast<std::int32_t>(it - shown.begin());
  }
  // An index outside the rows gives null. The neighbour and hit lookups lean on this to end at the
  // first and last row.
  TVirtualTreeDataNode* Row(std::int32_t row) {
    std::vector<TVirtualTreeDataNode*> shown = Shown();
    return row >= 0 && row < static_cast<std::int32_t>(shown.size()) ? shown[static_cast<std::size_t>(row)] : nullptr;
  }

  // The rectangle is in content coordinates, so scrolling does not change it: row 3 is at y 60..80
  // whatever the offset. A node without a row gets a default rectangle.
  TRect GetNodeRect(TVirtualTreeDataNode* node) override {
    const std::int32_t row = RowOf(node);
    if (row < 0) return TRect{};
    return Rect(0, row * kRow, kWidth, row * kRow + kRow);
  }
  TVirtualTreeDataNode* GetNodeAt(std::int32_t x, std::int32_t y) override {
    // The test for a negative y must come before the division, because integer division rounds
    // towards zero: y = -5 would give row 0 instead of no row.
    if (x < 0 || x >= kWidth || y < 0) return nullptr;
    return Row(y / kRow);
  }
  TVirtualTreeDataNode* GetNodeAtPoint(std::int32_t x, std::int32_t y, bool clientCoordinates, std::int32_t& left,
                                       std::int32_t& top) override {
    // The input may be in client coordinates, but left and top are returned in content
    // coordinates. With the view scrolled down by 40, client y 10 becomes content y 50, which is
    // row 2 with top 40.
    if (clientCoordinates) {
      x = ClientToContentX(x);
      y = ClientToContentY(y);
    }
    TVirtualTreeDataNode* node = GetNodeAt(x, y);
    // Set before the lookup result is used, so a miss returns -1 in both and not whatever the
    // caller had there.
    left = top = -1;
    if (node != nullptr) {
      left = 0;
      top = RowOf(node) * kRow;
    }
    return node;
  }
  // Null needs no test of its own here: RowOf gives -1, and Row(-2) is null.
  TVirtualTreeDataNode* GetNodeAbove(TVirtualTreeDataNode* node) override { return Row(RowOf(node) - 1); }
  TVirtualTreeDataNode* GetNodeBelow(TVirtualTreeDataNode* node) override {
    // Null has to be caught first. RowOf would give -1, and -1 + 1 would name the first row as the
    // one below nothing.
    return node == nullptr ? nullptr : Row(RowOf(node) + 1);
  }
  // The node only serves as a null guard; the answer is the first row of the whole list, not of
  // the node's branch.
  TVirtualTreeDataNode* GetFirstVisibleNode(TVirtualTreeDataNode* node) override {
    return node == nullptr ? nullptr : Row(0);
  }
  TVirtualTreeDataNode* GetLastVisibleNode(TVirtualTreeDataNode* node) override {
    // With no rows shown the index is -1, and Row turns that into null.
    return node == nullptr ? nullptr : Row(static_cast<std::int32_t>(Shown().size()) - 1);
  }

  // Every row in a colour of its own, to tell the rows apart in the buffer.
  static TColor32 ColorOfRow(std::int32_t row) { return Color32(10 + 20 * (row % 12), 40, 200 - 10 * (row % 12)); }
  // The colour comes from the row at the time of painting, not from the node. ColorOfRow repeats
  // after 12 rows, so the pixel checks work with trees of 10 rows or fewer.
  void PaintNode(TBitmap32* bitmap, TVirtualTreeDataNode* node, const TRect&, const TRect& nodeRect) override {
    bitmap->FillRectS(nodeRect, ColorOfRow(RowOf(node)));
  }

protected:
  void BuildVisibleNodeCache() override {
    // During an update the structure may be half changed, so the cache is left as it is until a
    // later call outside the update.
    if (Updating()) return;
    VisibleNodeCache().Invalidate();
    std::vector<TVirtualTreeDataNode*> shown = Shown();
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const TRect rect = Rect(0, std::int32_t(i) * kRow, kWidth, std::int32_t(i) * kRow + kRow);
      // Both edges are half open. With the view at 30..130, row 0 (0..20) and row 7 (140..160) are
      // skipped, while row 1 (20..40) and row 6 (120..140) are cut by the edge and still added.
      if (rect.Bottom <= ViewRect().Top || rect.Top >= ViewRect().Bottom) continue;
      // The rows are tested against the view in content coordinates but stored in client
      // coordinates, so an entry fits only the offset it was built for.
      VisibleNodeCache().Add(shown[i], ContentToClientRect(rect));
    }
    // Marked valid last, after every row in view has been added; an empty tree also ends with a
    // valid cache that has no entries.
    VisibleNodeCache().SetValid();
  }
  // Only shown rows count: three top-level rows with three expanded children give 6 * 20 = 120 px.
  std::int32_t ComputeContentHeight() override { return static_cast<std::int32_t>(Shown().size()) * kRow; }
  std::int32_t ComputeContentWidth() override { return kWidth; }
  // The first 10 px of a row with children are its button, the next 10 px
  // stand for the parent.
  std::int32_t GetHitPart(std::int32_t x, std::int32_t, TVirtualTreeDataNode* node) override {
    // On a row without children the first 10 px are not a button and fall through to hpNode.
    if (x < 10 && node->HasState(nsHasChildren)) return hpButton;
    if (x >= 10 && x < 20) return hpNodeForParent;
    return hpNode;
  }
  void PrepareDragData(QMimeData* data) override {
    // The data then stays without any format, which is how a test makes StartDrag give up before
    // it runs a drag.
    if (!OfferDragData) return;
    QByteArray rows;
    // Selected nodes come in tree order, not in the order they were selected, so rows 3 and 1
    // still give "13". One character per row works for rows 0..9 only.
    for (TVirtualTreeDataNode* n = GetFirstSelected(); n != nullptr; n = GetNextSelected(n))
      rows.append(static_cast<char>('0' + RowOf(n)));
    data->setData(kFormat, rows);
  }
  TVirtualTreeDataAttachMode GetAttachMode(TVirtualTreeDataNode*, TPoint point, const TRect& rect) override {
    // A quarter of a 20-px row is 5 px. For row 1 at y 20..40, y 20..24 inserts before, 25..34
    // adds a child and 35..39 inserts after.
    if (point.Y < rect.Top + rect.Height() / 4) return amInsertBefore;
    if (point.Y >= rect.Bottom - rect.Height() / 4) return amInsertAfter;
    return amAddChildLast;
  }
  TVirtualTreeDataNode* GetNodeAtViewOrigin(const TRect& viewRect) override {
    return GetNodeAt(viewRect.Left, viewRect.Top);
  }
  void NodeFreeing(TVirtualTreeDataNode*) override { ++Freed; }
};

// A window with the tree filling 200 × 100 (five rows) of it.
class VirtualTreeDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    window->resize(kWidth, 100);
    // The window is the owner. The fixture holds a plain pointer and frees the tree only through
    // the window in TearDown.
    tree = new TListTree(window.get());
    tree->setGeometry(0, 0, kWidth, 100);
    tree->OnChange = [this](TObject*) { ++changes; };
    // Nodes whose first child count is set through the event: node 1 of the
    // top level has three children, every other node none.
    tree->OnInitNode = [this](TObject*, TVirtualTreeDataNode* parent, TVirtualTreeDataNode* node) {
      // This sets only the flag; the count comes from OnInitChildren once the children are needed.
      // The test for the root as parent stops the growth: without it child (1, 1) would have
      // children too, then (1, 1, 1), and ExpandAll would find no end.
      if (parent == tree->RootNode() && node->Index == 1) node->States |= nsHasChildren;
    };
    tree->OnInitChildren = [](TObject*, TVirtualTreeDataNode*, std::int32_t& count) { count = 3; };
    window->show();
  }
  void TearDown() override { window.reset(); }

  // A widget has the keyboard focus only while its window is active, so the wait comes before the
  // focus check. A failed ASSERT here leaves this helper, not the test that called it.
  void Focus() {
    QApplication::setActiveWindow(window.get());
    tree->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(tree->hasFocus());
  }

  // The rows come in tree order whatever order they were selected in, so tests compare them with a
  // plain ascending list.
  std::vector<std::int32_t> SelectedRows() {
    std::vector<std::int32_t> rows;
    for (TVirtualTreeDataNode* n = tree->GetFirstSelected(); n != nullptr; n = tree->GetNextSelected(n))
      rows.push_back(tree->RowOf(n));
    return rows;
  }
  // The first row listed becomes the selection anchor, because the clearing drops the old one. The
  // focused node is not set here.
  void SelectRows(std::initializer_list<std::int32_t> rows) {
    tree->ClearSelection();
    for (std::int32_t r : rows) tree->SetSelected(tree->Row(r), true);
  }
  // The point is in client coordinates and names the right row only while the view is not
  // scrolled. The default x of 50 lies to the right of both the button and the parent part.
  QPoint RowPoint(std::int32_t row, std::int32_t x = 50) { return QPoint(x, row * kRow + kRow / 2); }
  // Sends the press and the release together, so a selection put off until the release is done as
  // well when this returns.
  void Click(std::int32_t row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(tree, Qt::LeftButton, modifiers, RowPoint(row));
  }
  // The buttons argument tells a drag from hovering: the drag tests pass the left button, the hint
  // test passes none.
  void SendMove(QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent move(QEvent::MouseMove, QPointF(p), tree->mapToGlobal(QPointF(p)), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QApplication::sendEvent(tree, &move);
  }
  // Each number is a child index, starting at the root: {1, 2} is the third child of the second
  // top-level node. It only follows existing links and so builds no children; a path that leads
  // nowhere gives null, an empty one the root.
  TVirtualTreeDataNode* Node(std::initializer_list<std::int32_t> path) {
    TVirtualTreeDataNode* node = tree->RootNode();
    for (std::int32_t index : path) {
      node = node->FirstChild;
      for (std::int32_t i = 0; i < index && node != nullptr; ++i) node = node->NextSibling;
      if (node == nullptr) return nullptr;
    }
    return node;
  }

  std::unique_ptr<QWidget> window;
  TListTree* tree = nullptr;
  int changes = 0;
};

// Lists the indices from the top level down, without an entry for the root, so the third child of
// node 1 gives {1, 2}.
std::vector<std::int32_t> PathValues(TVirtualTreeDataNode* node) {
  IPtr<IPath> path;
  node->GetPath(path);
  std::vector<std::int32_t> values;
  for (int i = 0; i < path->GetCount(); ++i) values.push_back(path->GetItem(i));
  return values;
}

// Copies the stream's whole memory from its start. The current position does not matter and is not
// moved.
std::vector<std::uint8_t> TreeBytesOf(TMemoryStream* memory) {
  const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
  return std::vector<std::uint8_t>(data, data + memory->GetSize());
}

// --- nodes and structure ---

TEST_F(VirtualTreeDataTest, RootNodeCountMakesAndFreesUninitialisedNodes) {
  tree->SetRootNodeCount(5);
  ASSERT_EQ(tree->RootNodeCount(), 5);
  std::int32_t expected = 0;
  // NextSibling keeps the walk on the top level and touches nothing but links, so the nodes are
  // still uninitialised when they are checked.
  for (TVirtualTreeDataNode* n = tree->GetFirst(); n != nullptr; n = n->NextSibling) {
    EXPECT_EQ(n->Index, expected++);
    EXPECT_FALSE(n->IsInitialized());
    EXPECT_EQ(n->GetLevel(), 0);
  }
  tree->SetRootNodeCount(2);
  EXPECT_EQ(tree->RootNodeCount(), 2);
  // Going from 5 to 2 frees the three nodes at the end; the first two keep their indices 0 and 1.
  EXPECT_EQ(tree->Freed, 3);
  EXPECT_EQ(tree->GetLast()->Index, 1);
}

TEST_F(VirtualTreeDataTest, ChildrenAreBuiltOnExpansionAndAddressedByPath) {
  tree->SetRootNodeCount(3);
  TVirtualTreeDataNode* second = Node({1});
  EXPECT_EQ(second->FirstChild, nullptr);  // nothing built before it is needed
  tree->SetExpanded(second, true);         // initialises nothing itself: no has-children bit yet
  EXPECT_FALSE(tree->IsExpanded(second));
  tree->ExpandAll(nullptr);  // initialises on its way
  ASSERT_TRUE(tree->IsExpanded(second));
  ASSERT_EQ(second->ChildCount, 3);
  EXPECT_EQ(PathValues(Node({1, 2})), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(Node({1, 2})->GetLevel(), 1);
  // The node itself is not counted, only its three shown children. The content has 3 + 3 = 6 rows.
  EXPECT_EQ(second->GetVisibleCount(), 3);
  EXPECT_EQ(tree->GetContentHeight(), 6 * kRow);
  EXPECT_EQ(tree->GetNext(Node({1, 2})), Node({2}));
  EXPECT_TRUE(Node({1, 2})->IsDescendantOf(second));
  // 1 means that the first argument comes later in the tree: (2) follows the whole branch of (1).
  EXPECT_EQ(tree->CompareNodes(Node({2}), Node({1, 2})), 1);

  // Deleting a middle child renumbers the ones after it.
  tree->DeleteNode(Node({1, 0}), true);
  EXPECT_EQ(second->ChildCount, 2);
  EXPECT_EQ(Node({1, 0})->Index, 0);
  EXPECT_EQ(Node({1, 1})->Index, 1);
  EXPECT_EQ(second->GetVisibleCount(), 2);

  // Mode 1 puts the new node in front of the given one. It takes index 0 and the two remaining
  // children move to 1 and 2.
  TVirtualTreeDataNode* inserted = tree->InsertNode(Node({1, 0}), 1);
  EXPECT_EQ(inserted, Node({1, 0}));
  EXPECT_EQ(Node({1, 2})->Index, 2);
  // Mode 2 puts it behind the given node. That node was the last of three, so the new one gets
  // index 3 and becomes LastChild.
  TVirtualTreeDataNode* after = tree->InsertNode(Node({1, 2}), 2);
  EXPECT_EQ(after, second->LastChild);
  EXPECT_EQ(after->Index, 3);
}

TEST_F(VirtualTreeDataTest, ButtonsStandForTheParentFirstAndTheNodeSecond) {
  // The program's resources and bitmaps, as the program registers them.
  InitializeHostServices();
  // The fixture's tree was made before the services were started. Its replacement has none of the
  // fixture's event handlers or geometry, so the handlers this test needs are set again.
  delete tree;
  tree = new TListTree(window.get());
  tree->OnInitChildren = [](TObject*, TVirtualTreeDataNode*, std::int32_t& count) { count = 2; };
  IBitmap32* expand = tree->ButtonExpandPicture();
  IBitmap32* collapse = tree->ButtonCollapsePicture();
  ASSERT_NE(expand, nullptr) << "the button pictures come from the program's resources";
  ASSERT_NE(collapse, nullptr);
  const std::int32_t w = expand->GetWidth();
  EXPECT_GT(w, 0);
  tree->SetRootNodeCount(3);
  // Setting this after the root count is in time, because the nodes stay uninitialised until
  // ExpandAll reaches them.
  tree->OnInitNode = [this](TObject*, TVirtualTreeDataNode* parent, TVirtualTreeDataNode* node) {
    if (parent == tree->RootNode() && node->Index == 1) node->States |= nsHasChildren;
    // The parent's parent must be the root, so only second-level nodes qualify. The children of
    // (1, 0) lie one level deeper and get no flag, which ends the expansion there.
    if (parent->Parent == tree->RootNode() && node->Index == 0) node->States |= nsHasChildren;  // (1, 0)
  };
  tree->ExpandAll(nullptr);
  TBitmap32Imp bitmap;
  bitmap.SetSize(kWidth, kRow);
  struct Case {
    std::vector<std::int32_t> Path;
    // 0 means that no button was painted, 1 only the parent's, and 2 that the node has its own.
    // The last case also gives 2, although two buttons stand side by side.
    std::int32_t Result;
    std::int32_t Width;
  };
  const Case cases[] = {
      {{0}, 0, 0},           // top level without children: no button
      {{1}, 2, w},           // its own button only
      {{1, 1}, 1, w},        // its parent's button only
      {{1, 0}, 2, 2 * w},    // the parent's, then its own
  };
  for (const Case& c : cases) {
    TVirtualTreeDataNode* node = tree->RootNode();
    for (std::int32_t index : c.Path) {
      node = node->FirstChild;
      for (std::int32_t i = 0; i < index; ++i) node = node->NextSibling;
    }
    const TRect nodeRect = Rect(0, 0, kWidth, kRow);
    TRect buttons;
    tree->GetButtonsRect(node, nodeRect, buttons);
    EXPECT_EQ(buttons.Width(), c.Width) << c.Path.size();
    EXPECT_EQ(tree->PaintButtons(&bitmap, node, nodeRect, nodeRect), c.Result) << c.Path.size();
  }  delete tree;
  tree = nullptr;
  // The tree is deleted before the services its pictures came from are shut down. Qt takes a
  // deleted child off its parent, so the window does not free it again in TearDown.
  FinalizeHostServices();
}

// --- selection ---

TEST_F(VirtualTreeDataTest, ChangesInsideAnUpdateFireOnChangeOnce) {
  tree->SetRootNodeCount(5);
  // Building the rows may have fired OnChange already, so the count starts again here.
  changes = 0;
  tree->BeginUpdate();
  tree->SetSelected(Node({0}), true);
  tree->SetSelected(Node({2}), true);
  tree->SetSelected(Node({4}), true);
  EXPECT_EQ(changes, 0);
  tree->EndUpdate();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(tree->SelectedCount(), 3);
  // The first node selected sets the anchor; selecting more nodes does not move it.
  EXPECT_EQ(tree->SelectionAnchor(), Node({0}));
  // A click clears, selects and focuses in one update.
  changes = 0;
  Click(3);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(SelectedRows(), (std::vector<std::int32_t>{3}));
  // Unbalanced EndUpdate calls never take the counter below 0.
  tree->EndUpdate();
  tree->EndUpdate();
  EXPECT_FALSE(tree->Updating());
}

TEST_F(VirtualTreeDataTest, SelectRangeIsTheSameInBothDirections) {
  tree->SetRootNodeCount(3);
  tree->ExpandAll(nullptr);
  // The range follows the shown rows and includes both ends: node 0, node 1 and its children (1,
  // 0) and (1, 1) are rows 0 to 3.
  tree->SelectRange(Node({0}), Node({1, 1}), true);
  const std::vector<std::int32_t> forward = SelectedRows();
  tree->ClearSelection();
  tree->SelectRange(Node({1, 1}), Node({0}), true);
  EXPECT_EQ(SelectedRows(), forward);
  EXPECT_EQ(forward, (std::vector<std::int32_t>{0, 1, 2, 3}));
}

TEST_F(VirtualTreeDataTest, ClicksFollowShiftCtrlAndTheAnchor) {
  struct Case {
    const char* Name;
    std::vector<std::int32_t> Before;  // selected in this order (the first is the anchor)
    std::int32_t Row;                  // -1: the background below the rows
    Qt::KeyboardModifiers Keys;
    std::vector<std::int32_t> After;
    std::int32_t Focused;  // -1: none
    Qt::MouseButton Button = Qt::LeftButton;
    std::int32_t FocusedBefore = 0;  // -1: none
  };
  // With {1, 4} selected the anchor is row 1, so Shift on row 3 gives 1..3 and drops row 4. With
  // {4, 0} the anchor is row 4, so Ctrl+Shift on row 2 adds 2..4 and row 0 stays.
  const Case cases[] = {
      {"plain on an unselected row", {1, 3}, 2, Qt::NoModifier, {2}, 2},
      {"ctrl adds", {1}, 3, Qt::ControlModifier, {1, 3}, 3},
      {"shift selects from the anchor", {1, 4}, 3, Qt::ShiftModifier, {1, 2, 3}, 3},
      {"shift upwards from the anchor", {3}, 0, Qt::ShiftModifier, {0, 1, 2, 3}, 0},
      {"ctrl+shift keeps the rest", {4, 0}, 2, Qt::ShiftModifier | Qt::ControlModifier, {0, 2, 3, 4}, 2},
      {"shift without an anchor selects from the focused row", {}, 2, Qt::ShiftModifier, {0, 1, 2}, 2},
      {"shift without an anchor or a focused row toggles only that row", {}, 2, Qt::ShiftModifier, {2}, 2,
       Qt::LeftButton, -1},
      {"background without keys clears", {1, 2}, -1, Qt::NoModifier, {}, -1},
      {"background with ctrl keeps", {1, 2}, -1, Qt::ControlModifier, {1, 2}, -1},
      {"background with shift keeps", {1, 2}, -1, Qt::ShiftModifier, {1, 2}, -1},
      {"background with the right button keeps the selection and the focus", {1, 2}, -1, Qt::NoModifier, {1, 2}, 0,
       Qt::RightButton},
  };
  tree->SetRootNodeCount(5);
  for (const Case& c : cases) {
    // The tree is reused for all the cases. Clearing drops the previous anchor too, which the
    // cases without an anchor depend on.
    tree->ClearSelection();
    for (std::int32_t r : c.Before) tree->SetSelected(tree->Row(r), true);
    tree->SetFocusedNode(c.FocusedBefore < 0 ? nullptr : tree->Row(c.FocusedBefore));
    if (c.Row >= 0) {
      Click(c.Row, c.Keys);
    } else {
      // Four rows end at y 80, so the click at y 90 hits no row. The background cases select only
      // rows 1 and 2, which this shrinking leaves alone.
      tree->SetRootNodeCount(4);  // row 4 becomes background
      QTest::mouseClick(tree, c.Button, c.Keys, RowPoint(4));
      tree->SetRootNodeCount(5);
    }
    EXPECT_EQ(SelectedRows(), c.After) << c.Name;
    EXPECT_EQ(tree->FocusedNode(), c.Focused < 0 ? nullptr : tree->Row(c.Focused)) << c.Name;
  }
}

TEST_F(VirtualTreeDataTest, RowStandingForItsParentSelectsTheParent) {
  tree->SetRootNodeCount(3);
  tree->ExpandAll(nullptr);
  // x 15 lies in the 10..19 part, which stands for the parent, so the click on row 3 selects row
  // 1.
  QTest::mouseClick(tree, Qt::LeftButton, Qt::NoModifier, RowPoint(3, 15));  // child (1, 1)
  EXPECT_EQ(SelectedRows(), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(tree->FocusedNode(), Node({1}));
  // The button part toggles the expansion instead of selecting.
  QTest::mouseClick(tree, Qt::LeftButton, Qt::NoModifier, RowPoint(1, 5));
  EXPECT_FALSE(tree->IsExpanded(Node({1})));
  EXPECT_EQ(tree->Shown().size(), 3u);
}

TEST_F(VirtualTreeDataTest, PressOnASelectedRowDefersTheSelectionToTheRelease) {
  tree->SetRootNodeCount(5);
  SelectRows({0, 1, 2});
  // The row is already selected, so the press may be the start of a drag of all three rows.
  // Reducing the selection at once would lose the other two before the drag could take them.
  QTest::mousePress(tree, Qt::LeftButton, Qt::NoModifier, RowPoint(1));
  EXPECT_TRUE(tree->SelectionDeferred());
  EXPECT_EQ(SelectedRows(), (std::vector<std::int32_t>{0, 1, 2}));
  QTest::mouseRelease(tree, Qt::LeftButton, Qt::NoModifier, RowPoint(1));
  EXPECT_EQ(SelectedRows(), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(tree->PressHitPart(), hpNone);
  // A release that never came does not block the next press.
  QTest::mousePress(tree, Qt::LeftButton, Qt::NoModifier, RowPoint(3));
  // Row 4 is not selected, so this press selects it straight away; the check comes before any
  // release.
  QTest::mousePress(tree, Qt::LeftButton, Qt::NoModifier, RowPoint(4));
  EXPECT_EQ(SelectedRows(), (std::vector<std::int32_t>{4}));
  QTest::mouseRelease(tree, Qt::LeftButton, Qt::NoModifier, RowPoint(4));
}

TEST_F(VirtualTreeDataTest, DragStartsOnlyBeyondFourPixels) {
  struct Case {
    QPoint Offset;
    bool Drags;
  };
  // Distances 4, 4.12, 4.47 (all truncated to 4), then 5 and 5.
  const Case cases[] = {{{4, 0}, false}, {{4, 1}, false}, {{2, 4}, false}, {{3, 4}, true}, {{0, -5}, true}};
  tree->SetRootNodeCount(5);
  for (const Case& c : cases) {
    // Set up anew for each case, because a press that does not become a drag leaves only row 3
    // selected.
    SelectRows({1, 3});
    int drags = 0;
    QByteArray dragged;
    // The runner stands in for the system's drag loop and is called from within SendMove. It
    // copies the data out while the QDrag still exists.
    tree->DragRunner = [&](QDrag& drag) {
      ++drags;
      dragged = drag.mimeData()->data(kFormat);
      return Qt::CopyAction;
    };
    // Pressing a selected row defers the selection, so rows 1 and 3 are both still selected when
    // the move starts the drag.
    QTest::mousePress(tree, Qt::LeftButton, Qt::NoModifier, RowPoint(3));
    SendMove(RowPoint(3) + c.Offset, Qt::LeftButton);
    EXPECT_EQ(drags, c.Drags ? 1 : 0) << c.Offset.x() << "," << c.Offset.y();
    if (c.Drags) {
      EXPECT_EQ(dragged, QByteArray("13"));  // the whole selection goes
      EXPECT_EQ(tree->PressHitPart(), hpNone);  // the drag took the release
    }
    // After a drag the press is already forgotten, so this release must not carry out the deferred
    // selection.
    QTest::mouseRelease(tree, Qt::LeftButton, Qt::NoModifier, RowPoint(3) + c.Offset);
    // Only a press that did not become a drag selects at the release.
    const std::vector<std::int32_t> expected = c.Drags ? std::vector<std::int32_t>{1, 3} : std::vector<std::int32_t>{3};
    EXPECT_EQ(SelectedRows(), expected);
  }
}

TEST_F(VirtualTreeDataTest, NodesDeletedDuringTheDragLoopLeaveNothingBehind) {
  tree->SetRootNodeCount(5);
  SelectRows({1, 3});
  // Change records may delete nodes while the drag's own loop runs.
  tree->DragRunner = [&](QDrag&) {
    // The higher row goes first. Deleting row 1 first would move the old row 3 up to row 2, and
    // the second call would delete a different node.
    tree->DeleteNode(tree->Row(3), true);
    tree->DeleteNode(tree->Row(1), true);
    return Qt::MoveAction;
  };
  QTest::mousePress(tree, Qt::LeftButton, Qt::NoModifier, RowPoint(3));
  // A move of 8 px is beyond the limit, so the runner deletes the pressed node in the middle of
  // the mouse handling. The references to it must be dropped before that handling continues.
  SendMove(RowPoint(3) + QPoint(0, 8), Qt::LeftButton);
  QTest::mouseRelease(tree, Qt::LeftButton, Qt::NoModifier, RowPoint(3) + QPoint(0, 8));
  EXPECT_EQ(tree->RootNodeCount(), 3);
  EXPECT_EQ(tree->PressedNode(), nullptr);
  EXPECT_EQ(tree->FocusedNode(), nullptr);
  EXPECT_EQ(tree->SelectedCount(), 0);
  EXPECT_EQ(tree->SelectionAnchor(), nullptr);
  // The control goes on as before.
  Click(2);
  EXPECT_EQ(SelectedRows(), (std::vector<std::int32_t>{2}));
}

TEST_F(VirtualTreeDataTest, NoDragWithoutTheProgramsData) {
  tree->SetRootNodeCount(3);
  tree->OfferDragData = false;
  int drags = 0;
  tree->DragRunner = [&](QDrag&) {
    ++drags;
    return Qt::CopyAction;
  };
  tree->SetSelected(tree->Row(0), true);
  // Without any format in the data StartDrag returns IgnoreAction and does not call the runner at
  // all.
  EXPECT_EQ(tree->StartDrag(50, 10), Qt::IgnoreAction);
  EXPECT_EQ(drags, 0);
}

TEST_F(VirtualTreeDataTest, DragImageShowsTheSelectedRowsWithTheHotSpotInIt) {
  tree->SetRootNodeCount(5);
  SelectRows({1, 2});
  QPoint hotSpot;
  // Rows 1 and 2 cover y 20..60, so the image is 40 px high. The pointer at y 25 is 5 px below its
  // top, which gives the hot spot (50, 5).
  const QPixmap image = tree->CreateDragImage(50, 25, hotSpot);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(kWidth, 2 * kRow));
  EXPECT_EQ(hotSpot, QPoint(50, 5));
  const QImage pixels = image.toImage();
  // The mask drops the alpha byte, so only the red, green and blue parts are compared.
  EXPECT_EQ(pixels.pixel(0, 0) & 0xFFFFFF, TListTree::ColorOfRow(1) & 0xFFFFFF);
  EXPECT_EQ(pixels.pixel(0, kRow) & 0xFFFFFF, TListTree::ColorOfRow(2) & 0xFFFFFF);
}

TEST_F(VirtualTreeDataTest, ShiftClickAfterDeletingTheAnchorHasNoAnchor) {
  tree->SetRootNodeCount(5);
  Click(0);
  Click(2, Qt::ShiftModifier);
  ASSERT_EQ(tree->SelectionAnchor(), tree->Row(0));
  // The hint target and the drop target on the same node go with it too.
  SendMove(RowPoint(0), Qt::NoButton);
  EXPECT_EQ(tree->HintNode(), tree->Row(0));
  std::uint32_t effect = deCopy;
  // Called directly, without Qt drag events. The point (50, 10) is in the middle of row 0, which
  // makes that node the drop target.
  tree->DoDragOver(TShiftState(), Point(50, 10), effect);
  EXPECT_EQ(tree->DropNode(), tree->Row(0));
  tree->DeleteNode(tree->Row(0), true);
  EXPECT_EQ(tree->SelectionAnchor(), nullptr);
  EXPECT_EQ(tree->HintNode(), nullptr);
  EXPECT_EQ(tree->DropNode(), nullptr);
  // Rows 0 to 2 were selected. With the first one deleted, the other two stay selected and move up
  // to rows 0 and 1.
  EXPECT_EQ(SelectedRows(), (std::vector<std::int32_t>{0, 1}));
  // Without an anchor Shift toggles the clicked row alone.
  Click(3, Qt::ShiftModifier);
  EXPECT_EQ(SelectedRows(), (std::vector<std::int32_t>{0, 1, 3}));
  // Ends the drag that the direct DoDragOver call began, so the tree is not left in the middle of
  // one.
  tree->DoDragLeave();
}

// --- keys ---

TEST_F(VirtualTreeDataTest, KeysMoveTheFocusAndSelection) {
  // Eight rows make 160 px of content against a view of 100, so the largest offset is 60.
  tree->SetRootNodeCount(8);
  Focus();
  std::vector<int> keys;
  tree->OnKeyDown = [&](TObject*, int& key, TShiftState) { keys.push_back(key); };
  // A key that moves nowhere selects nothing, with nothing focused or with
  // a focused row; a key that moves, with nothing focused, starts at the
  // first row.
  QTest::keyClick(tree, Qt::Key_A);
  EXPECT_EQ(SelectedRows(), (std::vector<std::int32_t>{}));
  EXPECT_EQ(tree->FocusedNode(), nullptr);
  tree->SetFocusedNode(tree->Row(5));
  QTest::keyClick(tree, Qt::Key_Control, Qt::ControlModifier);
  QTest::keyClick(tree, Qt::Key_Escape);
  EXPECT_EQ(SelectedRows(), (std::vector<std::int32_t>{}));
  EXPECT_EQ(tree->FocusedNode(), tree->Row(5));
  tree->SetFocusedNode(nullptr);
  QTest::keyClick(tree, Qt::Key_Down);
  EXPECT_EQ(SelectedRows(), (std::vector<std::int32_t>{0}));
  EXPECT_EQ(tree->FocusedNode(), tree->Row(0));
  struct Case {
    Qt::Key Key;
    Qt::KeyboardModifiers Keys;
    std::vector<std::int32_t> Selected;
    std::int32_t Focused;
    std::int32_t OffsetY;
  };
  // The cases form one sequence, each starting from the state the previous one left, so their
  // order matters. End brings row 7 into view at 160 - 100 = 60; going up to row 6 (120..140)
  // still lies within 60..160.
  const Case cases[] = {
      {Qt::Key_Down, Qt::NoModifier, {1}, 1, 0},
      {Qt::Key_Down, Qt::ShiftModifier, {1, 2}, 2, 0},  // from the anchor, row 1
      {Qt::Key_End, Qt::NoModifier, {7}, 7, 60},          // bottom aligned with the view
      {Qt::Key_Up, Qt::NoModifier, {6}, 6, 60},           // still in view: no scroll
      {Qt::Key_Home, Qt::NoModifier, {0}, 0, 0},
      {Qt::Key_Up, Qt::NoModifier, {0}, 0, 0},  // no row above: nothing changes
  };
  for (const Case& c : cases) {
    QTest::keyClick(tree, c.Key, c.Keys);
    EXPECT_EQ(SelectedRows(), c.Selected) << c.Key;
    EXPECT_EQ(tree->FocusedNode(), tree->Row(c.Focused)) << c.Key;
    EXPECT_EQ(tree->GetOffsetY(), c.OffsetY) << c.Key;
  }
  // Every key reaches OnKeyDown, the Shift key of Shift+Down too.
  EXPECT_EQ(keys, (std::vector<int>{Qt::Key_A, Qt::Key_Control, Qt::Key_Escape, Qt::Key_Down, Qt::Key_Down,
                                    Qt::Key_Shift, Qt::Key_Down, Qt::Key_End, Qt::Key_Up, Qt::Key_Home, Qt::Key_Up}));
}

// --- scrolling ---

TEST_F(VirtualTreeDataTest, ScrollByAndTheWheelStayInsideTheContent) {
  struct Case {
    std::int32_t Rows;
    std::int32_t Start;
    std::int32_t Dy;
    std::int32_t Expected;
  };
  // The new offset is the start minus Dy, kept between 0 and the content height less 100, or 0 if
  // the content is lower than the view. From 50, Dy 20 gives 30, and Dy 1000 stops at 0.
  const Case cases[] = {
      {3, 0, -10, 0},       // content lower than the view
      {10, 0, -10, 10},     // down
      {10, 0, -1000, 100},  // 200 of content, 100 of view
      {10, 50, 20, 30},     // up
      {10, 50, 1000, 0},
  };
  for (const Case& c : cases) {
    tree->SetRootNodeCount(c.Rows);
    tree->SetOffsetY(c.Start);
    tree->ScrollBy(0, c.Dy);
    EXPECT_EQ(tree->GetOffsetY(), c.Expected) << c.Rows << " rows, " << c.Dy;
    EXPECT_EQ(tree->GetOffsetX(), 0);
  }
  // One notch is a tenth of the height (10 px); down moves the view down.
  tree->SetRootNodeCount(10);
  tree->SetOffsetY(0);
  // Qt reports 120 units for one notch of a usual wheel, so -240 is two notches down: 2 * 10 = 20
  // px.
  QWheelEvent down(QPointF(50, 50), tree->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -240), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(tree, &down);
  EXPECT_EQ(tree->GetOffsetY(), 20);
  // A positive count scrolls up, from 20 to 10. LineScroll counts the other way: three lines of 10
  // px move the offset from 10 to 40.
  tree->MouseWheel(1);
  EXPECT_EQ(tree->GetOffsetY(), 10);
  tree->LineScroll(Qt::Vertical, 3);
  EXPECT_EQ(tree->GetOffsetY(), 40);
}

TEST_F(VirtualTreeDataTest, ScrollingShiftsTheBufferAndPaintsTheUncoveredStrip) {
  tree->SetRootNodeCount(10);
  int reported = 0;
  tree->OnOffsetYChanged = [&](TObject*) { ++reported; };
  // The buffer must hold a full picture at offset 0 first, since the scroll reuses the part that
  // stays in view.
  tree->PaintAll();
  tree->ScrollBy(0, -30);  // rows 1.5 .. 6.5 in view
  EXPECT_EQ(reported, 1);
  TBitmap32* buffer = tree->Buffer();
  // The column is sampled every 5 px, across both the shifted rows and the 30 px uncovered at the
  // bottom. y 0 shows row 30 / 20 = 1, and y 95 shows row 125 / 20 = 6.
  for (std::int32_t y = 0; y < 100; y += 5) {
    const std::int32_t row = (y + 30) / kRow;
    EXPECT_EQ(buffer->Pixel(100, y), TListTree::ColorOfRow(row)) << "y " << y;
  }
}

TEST_F(VirtualTreeDataTest, EmptyTextIsCentredAndWrapped) {
  tree->SetEmptyText("Keine Bilder in diesem Ordner vorhanden, bitte einen anderen Ordner wählen");
  tree->PaintAll();
  TBitmap32* buffer = tree->Buffer();
  // The corner can serve as the background colour because the text keeps at least 10 px away from
  // the left and right edges.
  const TColor32 background = buffer->Pixel(0, 0);
  // The bounds start inside out, so the first text pixel sets all four. If none is found, bottom
  // stays at -1 and the check below stops the test.
  std::int32_t top = 100, bottom = -1, left = kWidth, right = -1;
  for (std::int32_t y = 0; y < 100; ++y)
    for (std::int32_t x = 0; x < kWidth; ++x)
      if (buffer->Pixel(x, y) != background) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(bottom, 0) << "no text drawn";
  EXPECT_GE(left, 10);
  EXPECT_LT(right, kWidth - 10);
  EXPECT_GT(bottom - top, 15) << "the text is wrapped to more than one line";
  // The middle is taken from the inked pixels, which need not lie evenly within the lines, hence
  // the tolerance of 8 px.
  EXPECT_LE(std::abs((top + bottom) / 2 - 50), 8) << "centred vertically";
}

// --- saved view state ---

TEST_F(VirtualTreeDataTest, ViewStateBytes) {
  // Without the handler node 1 gets no has-children flag, so its state byte shows only the
  // initialised and selected bits.
  tree->OnInitNode = nullptr;
  tree->SetRootNodeCount(2);
  tree->SetSelected(Node({1}), true);
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    // The block ends the writing stream before the memory is compared, so nothing can still be
    // held back in it.
    TOwnedObject<TOrvStream> stream(NewObject<TOrvStream>(memory.get(), omEmbedded));
    tree->SaveState(stream.get());
  }
  // Length, then path (0) and its state (initialised), path (1) and its state
  // (initialised, selected), then offset x and y.
  EXPECT_EQ(TreeBytesOf(memory.get()), (std::vector<std::uint8_t>{30, 0, 0, 0,                                  //
                                                               1,  0, 0, 0, 0, 0, 0, 0, 0x01,               //
                                                               1,  0, 0, 0, 1, 0, 0, 0, 0x11,               //
                                                               0,  0, 0, 0, 0, 0, 0, 0}));
}

class VirtualTreeDataStateTest : public VirtualTreeDataTest {
protected:
  // Three top-level rows and seven more, the second expanded (rows 2..4 its
  // children), some selected, one focused, scrolled by 40.
  TOwnedObject<TMemoryStream> Saved() {
    tree->SetRootNodeCount(10);
    tree->ExpandAll(nullptr);
    tree->SetSelected(Node({1, 1}), true);
    tree->SetSelected(Node({4}), true);
    tree->SetFocusedNode(Node({1, 2}));
    // The 13 shown rows are 260 px high, so an offset of 40 is well below the limit of 160 and is
    // saved as set.
    tree->SetOffsetY(40);
    TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
    TOwnedObject<TOrvStream> stream(NewObject<TOrvStream>(memory.get(), omEmbedded));
    tree->SaveState(stream.get());
    // The writer is closed before the memory is rewound, so whatever it does on closing cannot
    // move the position afterwards.
    stream.reset();
    memory->SetPosition(0);
    return memory;
  }
  void Load(TMemoryStream* memory) {
    // Rewinding here lets one saved stream be loaded several times, as the test on changed trees
    // does.
    memory->SetPosition(0);
    TOwnedObject<TOrvStream> stream(NewObject<TOrvStream>(memory, omEmbeddedRead));
    tree->LoadState(stream.get());
  }
};

TEST_F(VirtualTreeDataStateTest, LoadOnTheSavedTreeRestoresEverything) {
  TOwnedObject<TMemoryStream> memory = Saved();
  // The nodes made after this are new, collapsed and uninitialised, so the expansion and selection
  // found later can only come from the saved state.
  tree->Clear();
  tree->SetRootNodeCount(10);
  tree->SetOffsetY(0);
  EXPECT_EQ(tree->GetOffsetY(), 0);
  Load(memory.get());
  EXPECT_TRUE(tree->IsExpanded(Node({1})));
  // With node 1 expanded its children are rows 2..4, so (1, 1) is row 3 and (4) is row 7.
  EXPECT_EQ(SelectedRows(), (std::vector<std::int32_t>{3, 7}));
  EXPECT_EQ(tree->FocusedNode(), Node({1, 2}));
  EXPECT_EQ(tree->GetOffsetY(), 40);
}

TEST_F(VirtualTreeDataStateTest, LoadOnAChangedTreeLeavesMismatchesAndKeepsTheOffsets) {
  TOwnedObject<TMemoryStream> memory = Saved();
  struct Case {
    std::int32_t Rows;
    bool ChildrenOfSecond;
    std::vector<std::int32_t> Selected;
    std::int32_t OffsetY;
  };
  // Three rows are 60 px, less than the view, so the offset becomes 0. Five rows and three
  // children are 160 px, which allows up to 60, so the saved 40 is kept.
  const Case cases[] = {
      // Without the children the walk meets (2) where (1, 0) was saved: no
      // entry matches after (1); the offset is limited to the 3 rows.
      {3, false, {}, 0},
      // More rows than entries: the walk ends at the offsets, which stay offsets.
      {14, true, {3, 7}, 40},
      // Fewer rows: the walk ends early and the offsets are still found.
      {5, true, {3, 7}, 40},
  };
  for (const Case& c : cases) {
    tree->Clear();
    tree->OnInitNode = [&](TObject*, TVirtualTreeDataNode* parent, TVirtualTreeDataNode* node) {
      if (c.ChildrenOfSecond && parent == tree->RootNode() && node->Index == 1) node->States |= nsHasChildren;
    };
    tree->SetRootNodeCount(c.Rows);
    Load(memory.get());
    EXPECT_EQ(SelectedRows(), c.Selected) << c.Rows;
    EXPECT_EQ(tree->GetOffsetY(), c.OffsetY) << c.Rows;
  }
  // The handler refers to the loop's case by reference. It is taken off because the tree lives on
  // after the loop.
  tree->OnInitNode = nullptr;
}

TEST_F(VirtualTreeDataStateTest, DamagedStateStopsWithoutHarm) {
  TOwnedObject<TMemoryStream> memory = Saved();
  const std::vector<std::uint8_t> good = TreeBytesOf(memory.get());
  // The cuts fall every 3 bytes, so they land inside the length, inside paths and between entries
  // alike. The first ones leave less than a whole length.
  for (std::size_t cut = 0; cut < good.size(); cut += 3) {
    std::vector<std::uint8_t> bytes = good;
    bytes.resize(cut);
    // The whole state is shorter than 256 bytes, so its lowest byte is enough to hold the new
    // length. Now the length agrees with the data, and loading has to notice the missing entries
    // themselves.
    if (cut >= 4) bytes[0] = static_cast<std::uint8_t>(cut);  // a consistent but short length
    TOwnedObject<TMemoryStream> damaged(NewObject<TMemoryStream>());
    if (!bytes.empty()) damaged->WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
    tree->Clear();
    tree->SetRootNodeCount(10);
    Load(damaged.get());
    // Only two nodes were saved as selected. A cut may lose one or both, but it must not select
    // others.
    EXPECT_LE(tree->SelectedCount(), 2) << cut;
  }
}

// --- drop target ---

TEST_F(VirtualTreeDataTest, DropsReachTheTargetWithNodeAndAttachMode) {
  TListTree* target = new TListTree(window.get());
  target->setGeometry(0, 0, kWidth, 100);
  // A child added to a window that is already on screen stays hidden until it is shown itself.
  target->show();
  target->SetRootNodeCount(4);
  struct Seen {
    TVirtualTreeDataNode* Node;
    TVirtualTreeDataAttachMode Mode;
    std::uint32_t Effect;
    QByteArray Data;
  };
  std::vector<Seen> drops;
  int leaves = 0;
  // Only Ctrl decides between copy and move here, which is what each case's expected action rests
  // on.
  target->OnGetDropEffect = [](TObject*, TShiftState shift, TVirtualTreeDataNode*, TVirtualTreeDataAttachMode,
                               TPoint, std::uint32_t& effect) { effect = shift.Contains(ssCtrl) ? deCopy : deMove; };
  target->OnDrop = [&](TObject* sender, TShiftState, TVirtualTreeDataNode* node, TVirtualTreeDataAttachMode mode,
                       TPoint, std::uint32_t& effect) {
    // The data is copied while OnDrop runs, because DropData() is null again once the drop is
    // over.
    drops.push_back({node, mode, effect, static_cast<TVirtualTreeData*>(sender)->DropData()->data(kFormat)});
  };
  target->OnDragLeave = [&](TObject*) { ++leaves; };

  struct Case {
    QPoint At;
    Qt::KeyboardModifiers Keys;
    std::int32_t Row;
    TVirtualTreeDataAttachMode Mode;
    Qt::DropAction Action;
  };
  const Case cases[] = {
      {{50, 21}, Qt::NoModifier, 1, amInsertBefore, Qt::MoveAction},
      {{50, 30}, Qt::ControlModifier, 1, amAddChildLast, Qt::CopyAction},
      {{50, 78}, Qt::NoModifier, 3, amInsertAfter, Qt::MoveAction},
      {{50, 90}, Qt::NoModifier, -1, amNoWhere, Qt::MoveAction},  // below the rows
  };
  QMimeData data;
  data.setData(kFormat, "13");
  for (const Case& c : cases) {
    QDragEnterEvent enter(c.At, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, c.Keys);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(c.At, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, c.Keys);
    QApplication::sendEvent(target, &move);
    // For the point below the rows Row(-1) gives null, so this one check also covers a drop on no
    // node.
    EXPECT_EQ(target->DropNode(), target->Row(c.Row));
    EXPECT_EQ(target->AttachMode(), c.Mode);
    QDropEvent drop(QPointF(c.At), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, c.Keys);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), c.Action);
    ASSERT_FALSE(drops.empty());
    EXPECT_EQ(drops.back().Node, target->Row(c.Row));
    EXPECT_EQ(drops.back().Mode, c.Mode);
    // Scrolling near an edge may add the deScroll bit, so it is masked out. The comparison relies
    // on the copy and move effects having the same numbers as Qt's actions.
    EXPECT_EQ(drops.back().Effect & ~deScroll, std::uint32_t(c.Action));
    EXPECT_EQ(drops.back().Data, QByteArray("13"));
    // The drop forgets its target.
    EXPECT_EQ(target->DropNode(), nullptr);
    EXPECT_EQ(target->DropData(), nullptr);
  }
  EXPECT_EQ(drops.size(), std::size(cases));

  QDragEnterEvent enter(QPoint(50, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  EXPECT_EQ(target->DropNode(), target->Row(0));
  QDragLeaveEvent leave;
  QApplication::sendEvent(target, &leave);
  EXPECT_EQ(target->DropNode(), nullptr);
  // The one leave comes from the event just sent; the four completed drops before it did not fire
  // OnDragLeave.
  EXPECT_EQ(leaves, 1);
}

TEST_F(VirtualTreeDataTest, DragFromOneControlDropsIntoAnother) {
  TListTree* target = new TListTree(window.get());
  target->setGeometry(0, 0, kWidth, 100);
  target->show();
  target->SetRootNodeCount(2);
  QByteArray received;
  target->OnDrop = [&](TObject* sender, TShiftState, TVirtualTreeDataNode*, TVirtualTreeDataAttachMode, TPoint,
                       std::uint32_t&) {
    received = static_cast<TVirtualTreeData*>(sender)->DropData()->data(kFormat);
  };
  tree->SetRootNodeCount(5);
  SelectRows({0, 4});
  // The seam plays the drag loop: entering the target, one move and the drop.
  tree->DragRunner = [&](QDrag& drag) {
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(QPoint(50, 10), actions, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(QPoint(50, 10), actions, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(50, 10), actions, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.dropAction();
  };
  // The target has no OnGetDropEffect handler, so the test only asks that some action was taken,
  // not which one.
  EXPECT_NE(tree->StartDrag(50, 10), Qt::IgnoreAction);
  EXPECT_EQ(received, QByteArray("04"));
}

// --- auto-scroll ---

TEST_F(VirtualTreeDataTest, AutoScrollMovesTowardsTheEdgeThePointerIsBeyond) {
  tree->SetRootNodeCount(20);
  tree->SetOffsetY(100);
  struct Case {
    TPoint At;
    std::int32_t OffsetY;
  };
  // Each case starts from the offset the one before left: 100, then +15, -15 and -30. The step
  // grows as the pointer nears the edge and passes it. The 20 rows allow offsets up to 300, so no
  // step is cut short.
  const Case cases[] = {{{100, 50}, 100}, {{100, 95}, 115}, {{100, 5}, 100}, {{100, -10}, 70}};
  for (const Case& c : cases) {
    tree->AutoScrollTickAt(c.At);
    EXPECT_EQ(tree->GetOffsetY(), c.OffsetY) << c.At.Y;
  }
}

}  // namespace
