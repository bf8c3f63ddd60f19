// The catalog grid on small offscreen catalogs: layout and margins, shown
// positions with opened groups, hit testing, keyboard neighbours and the keys
// at the edge with nothing selected, drop positions, and the pixels of drop
// marks, group frames, octagons and the drop shadow.
#include "browser/catalog/CustomCatalog.h"

#include "browser/services/HostServices.h"
#include "framework/Bitmap32Types.h"
#include "framework/vcl/Colors.h"
#include "pictures/Bitmap32.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/SystemColors.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

class CustomCatalogTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeHostServices();
    window = std::make_unique<QWidget>();
    window->resize(400, 400);
    catalog = new TCustomCatalog(window.get());
    catalog->SetColor(clWhite);
    // Nodes of the fixtures are given their children by the test: a node
    // with the has-children bit gets childCounts[its top-level index].
    catalog->OnInitChildren = [this](TObject*, TVirtualTreeDataNode* node, std::int32_t& count) {
      count = node->Parent == catalog->RootNode() ? childCounts[static_cast<std::size_t>(node->Index)] : 2;
    };
    window->show();
  }
  void TearDown() override {
    window.reset();
    FinalizeHostServices();
  }

  void Layout(std::int32_t width, std::int32_t height, std::int32_t nodeWidth = 80, std::int32_t nodeHeight = 60) {
    catalog->SetNodeWidth(nodeWidth);
    catalog->SetNodeHeight(nodeHeight);
    catalog->setGeometry(0, 0, width, height);
  }

  // count top-level nodes; children per top-level node as listed.
  void Fill(std::int32_t count, std::vector<std::int32_t> children = {}) {
    childCounts = children;
    childCounts.resize(static_cast<std::size_t>(count), 0);
    catalog->SetRootNodeCount(count);
  }

  TVirtualTreeDataNode* Top(std::int32_t index) {
    TVirtualTreeDataNode* n = catalog->GetFirst();
    while (n != nullptr && index-- > 0) n = n->NextSibling;
    return n;
  }

  void Open(TVirtualTreeDataNode* node) {
    node->States |= nsHasChildren;
    catalog->SetExpanded(node, true);
    ASSERT_TRUE(catalog->IsExpanded(node));
  }

  std::int32_t PositionOf(TVirtualTreeDataNode* node) { return catalog->VisibleIndexOf(node); }

  TColor32 Pixel(std::int32_t x, std::int32_t y) { return catalog->Buffer()->Pixel(x, y); }

  std::unique_ptr<QWidget> window;
  TCustomCatalog* catalog = nullptr;
  std::vector<std::int32_t> childCounts;
};

// --- layout ---

TEST_F(CustomCatalogTest, LaysOutColumnsMarginsAndRowsPerPage) {
  struct Case {
    std::int32_t width, height, nodeWidth, nodeHeight;
    std::int32_t columns, left, right, rowsPerPage;
  };
  const Case cases[] = {
      {250, 100, 80, 60, 3, 5, 5, 1},
      {50, 30, 80, 60, 1, 0, 0, 1},       // narrower than a cell: the content is one cell wide
      {245, 190, 80, 60, 3, 2, 3, 3},     // an odd remainder: the extra pixel goes right
      {0, 0, 80, 60, 1, 0, 0, 1},         // a control of no size still has one cell
      {250, 100, 0, -4, 250, 0, 0, 100},  // sizes below 1 are stored as 1
      {240, 120, 80, 60, 3, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " cells " << c.nodeWidth << "x" << c.nodeHeight);
    Layout(c.width, c.height, c.nodeWidth, c.nodeHeight);
    EXPECT_EQ(catalog->NodeWidth(), std::max(1, c.nodeWidth));
    EXPECT_EQ(catalog->NodeHeight(), std::max(1, c.nodeHeight));
    EXPECT_EQ(catalog->Columns(), c.columns);
    EXPECT_EQ(catalog->LeftMargin(), c.left);
    EXPECT_EQ(catalog->RightMargin(), c.right);
    EXPECT_EQ(catalog->RowsPerPage(), c.rowsPerPage);
    EXPECT_EQ(catalog->GetContentWidth(), std::max(c.width, std::max(1, c.nodeWidth)));
  }
}

TEST_F(CustomCatalogTest, RowsAndContentHeightFollowTheShownCount) {
  Layout(250, 100);
  const std::int32_t counts[][2] = {{0, 0}, {1, 1}, {6, 2}, {7, 3}};
  for (const auto& c : counts) {
    Fill(c[0]);
    EXPECT_EQ(catalog->GetShownCount(), c[0]);
    EXPECT_EQ(catalog->GetRowCount(), c[1]) << c[0] << " nodes";
    EXPECT_EQ(catalog->GetContentHeight(), c[1] * 60) << c[0] << " nodes";
  }
}

TEST_F(CustomCatalogTest, CellsRunLeftToRightAndWrapInsideTheMargins) {
  Layout(250, 100);
  Fill(7);
  EXPECT_EQ(catalog->GetNodeRect(Top(0)), Rect(5, 0, 85, 60));
  EXPECT_EQ(catalog->GetNodeRect(Top(2)), Rect(165, 0, 245, 60));
  EXPECT_EQ(catalog->GetNodeRect(Top(3)), Rect(5, 60, 85, 120));
  EXPECT_EQ(catalog->GetNodeRect(Top(6)), Rect(5, 120, 85, 180));
  // A wider control re-flows the same nodes into more columns.
  catalog->setGeometry(0, 0, 400, 100);
  EXPECT_EQ(catalog->Columns(), 5);
  EXPECT_EQ(catalog->GetNodeRect(Top(6)), Rect(80, 60, 160, 120));
  EXPECT_EQ(catalog->GetContentHeight(), 120);
}

// --- shown positions ---

TEST_F(CustomCatalogTest, AnOpenedGroupShowsItsChildrenInlineAndMovesTheNodesAfterIt) {
  Layout(250, 100);
  Fill(3, {0, 2, 0});
  TVirtualTreeDataNode* third = Top(2);
  EXPECT_EQ(catalog->GetNodeRect(third), Rect(165, 0, 245, 60));
  Open(Top(1));
  TVirtualTreeDataNode* c0 = Top(1)->FirstChild;
  TVirtualTreeDataNode* c1 = Top(1)->LastChild;
  const std::vector<TVirtualTreeDataNode*> order = {Top(0), Top(1), c0, c1, third};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(PositionOf(order[i]), std::int32_t(i));
    EXPECT_EQ(catalog->GetNodeByVisibleIndex(std::int32_t(i)), order[i]) << i;
  }
  EXPECT_EQ(catalog->GetNodeByVisibleIndex(5), nullptr);
  EXPECT_EQ(catalog->GetNodeByVisibleIndex(-1), nullptr);
  EXPECT_EQ(catalog->GetShownCount(), 5);
  // The third node moved by two cells: into the second row.
  EXPECT_EQ(catalog->GetNodeRect(third), Rect(85, 60, 165, 120));
  EXPECT_EQ(catalog->GetNodeAt(100, 70), third);

  // A grandchild group: the search descends twice.
  Open(c1);
  EXPECT_EQ(PositionOf(third), 6);
  EXPECT_EQ(catalog->GetNodeByVisibleIndex(5), c1->LastChild);
  EXPECT_EQ(catalog->GetNodeByVisibleIndex(6), third);

  // Removing and inserting nodes moves what follows.
  catalog->DeleteNode(c0, true);
  EXPECT_EQ(PositionOf(third), 5);
  catalog->InsertNode(Top(0), 1);
  EXPECT_EQ(PositionOf(third), 6);
  EXPECT_EQ(PositionOf(Top(0)), 0);

  catalog->SetExpanded(Top(2), false);  // the opened node is now the third
  EXPECT_EQ(PositionOf(Top(3)), 3);
  EXPECT_TRUE(catalog->GetNodeRect(c1).Right <= catalog->GetNodeRect(c1).Left);  // hidden: no cell
  catalog->Clear();
  EXPECT_EQ(catalog->GetShownCount(), 0);
}

// Nodes an OnCreateNode handler makes of another class keep no cached
// position; the grid still places them.
TEST_F(CustomCatalogTest, NodesOfAnotherClassArePlacedToo) {
  Layout(250, 100);
  int made = 0;
  catalog->OnCreateNode = [&made](TObject*, TVirtualTreeDataNode*, TVirtualTreeDataNode*& node) {
    // Every second node is a plain tree node.
    if (made++ % 2 == 0) node = NewObject<TVirtualTreeDataNode>();
  };
  Fill(4, {0, 3, 0, 0});
  Open(Top(1));
  const std::vector<TVirtualTreeDataNode*> order = {Top(0), Top(1), Top(1)->FirstChild, Top(1)->FirstChild->NextSibling,
                                                    Top(1)->LastChild, Top(2), Top(3)};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(PositionOf(order[i]), std::int32_t(i));
    EXPECT_EQ(catalog->GetNodeByVisibleIndex(std::int32_t(i)), order[i]) << i;
  }
  EXPECT_EQ(catalog->GetNodeRect(Top(3)), Rect(5, 120, 85, 180));
  EXPECT_EQ(catalog->GetShownCount(), 7);
}

// Positions of long runs of fresh nodes are worked out without recursion
// through every earlier sibling.
TEST_F(CustomCatalogTest, ALongCatalogFindsItsLastPositions) {
  Layout(250, 100);
  Fill(20000);
  EXPECT_EQ(PositionOf(Top(19999)), 19999);
  catalog->InsertNode(Top(0), 1);
  EXPECT_EQ(catalog->GetShownCount(), 20001);
  EXPECT_EQ(catalog->GetNodeByVisibleIndex(20000), catalog->GetLast());
}

// --- hit testing ---

TEST_F(CustomCatalogTest, PointsHitCellsButNotTheMarginsOrEmptyCells) {
  Layout(250, 100);
  Fill(7);
  struct Case {
    std::int32_t x, y;
    std::int32_t top;  // top-level index, -1 for no node
    std::int32_t left, cellTop;
  };
  const Case cases[] = {
      {5, 0, 0, 5, 0},
      {84, 59, 0, 5, 0},
      {85, 0, 1, 85, 0},
      {244, 10, 2, 165, 0},
      {245, 10, -1, -1, -1},   // the right margin
      {4, 10, -1, -1, -1},     // the left margin
      {20, 130, 6, 5, 120},
      {100, 130, -1, -1, -1},  // an empty cell of the last row
      {20, -1, -1, -1, -1},    // above the content
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    std::int32_t left = 0, top = 0;
    TVirtualTreeDataNode* node = catalog->GetNodeAtPoint(c.x, c.y, false, left, top);
    EXPECT_EQ(node, c.top < 0 ? nullptr : Top(c.top));
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(top, c.cellTop);
  }
}

TEST_F(CustomCatalogTest, ClientPointsAreTakenFromTheScrolledView) {
  Layout(250, 100);
  Fill(12);  // four rows in a view of one and a bit
  catalog->SetOffsetY(90);
  ASSERT_EQ(catalog->GetOffsetY(), 90);
  std::int32_t left = 0, top = 0;
  EXPECT_EQ(catalog->GetNodeAtPoint(10, 0, true, left, top), Top(3));
  EXPECT_EQ(left, 5);
  EXPECT_EQ(top, -30);
  EXPECT_EQ(catalog->GetNodeAtViewOrigin(catalog->ViewRect()), Top(3));
  EXPECT_EQ(catalog->GetNodeOrigin(Point(10, 20)), Point(14, 24));
  catalog->SetFrameStyle(0);
  EXPECT_EQ(catalog->GetNodeOrigin(Point(10, 20)), Point(10, 20));
}

TEST_F(CustomCatalogTest, TheVisibleNodeCacheHoldsTheRowsMeetingTheView) {
  Layout(250, 100);
  Fill(30);
  catalog->SetOffsetY(90);  // rows 1 to 3 meet the view 90..190
  catalog->PaintAll();
  TVisibleNodeCache& cache = catalog->VisibleNodeCache();
  ASSERT_TRUE(cache.Valid());
  ASSERT_EQ(cache.Count(), 9);
  EXPECT_EQ(cache.Item(0).Node, Top(3));
  EXPECT_EQ(cache.Item(0).Rect, Rect(5, -30, 85, 30));
  EXPECT_EQ(cache.Item(8).Node, Top(11));
  EXPECT_EQ(cache.Item(8).Rect, Rect(165, 90, 245, 150));
  // The nodes in view are bound, those below it not yet.
  EXPECT_TRUE(Top(11)->IsInitialized());
  EXPECT_FALSE(Top(12)->IsInitialized());
}

// --- keyboard neighbours ---

TEST_F(CustomCatalogTest, KeyboardNeighboursStepThroughTheGrid) {
  Layout(250, 120);  // three columns, two rows per page: a page is six cells
  Fill(7);
  using Step = TVirtualTreeDataNode* (TCustomCatalog::*)(TVirtualTreeDataNode*);
  struct Case {
    const char* name;
    Step step;
    std::int32_t from, to;  // -1: no target
  };
  const Case cases[] = {
      {"Up", &TCustomCatalog::GetNodeAbove, 4, 1},
      {"Up", &TCustomCatalog::GetNodeAbove, 2, -1},
      {"Down", &TCustomCatalog::GetNodeBelow, 3, 6},
      {"Down", &TCustomCatalog::GetNodeBelow, 4, -1},
      {"Left", &TCustomCatalog::GetNodeLeft, 3, 2},  // wraps to the row above
      {"Left", &TCustomCatalog::GetNodeLeft, 0, -1},
      {"Right", &TCustomCatalog::GetNodeRight, 2, 3},
      {"Right", &TCustomCatalog::GetNodeRight, 6, -1},  // the last cell
      {"PageUp", &TCustomCatalog::GetNodePageUp, 6, 0},  // exactly one page below the first
      {"PageUp", &TCustomCatalog::GetNodePageUp, 5, -1},
      {"PageDown", &TCustomCatalog::GetNodePageDown, 0, 6},
      {"PageDown", &TCustomCatalog::GetNodePageDown, 1, -1},
      {"Home", &TCustomCatalog::GetFirstVisibleNode, 5, 0},
      {"End", &TCustomCatalog::GetLastVisibleNode, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " from " << c.from);
    EXPECT_EQ((catalog->*c.step)(Top(c.from)), c.to < 0 ? nullptr : Top(c.to));
  }
  // Without a focused node Home and End have nothing to start from.
  EXPECT_EQ(catalog->GetFirstVisibleNode(nullptr), nullptr);
  EXPECT_EQ(catalog->GetLastVisibleNode(nullptr), nullptr);
}

TEST_F(CustomCatalogTest, KeysMoveTheFocusThroughOpenedGroups) {
  Layout(250, 120);
  Fill(3, {0, 2, 0});
  Open(Top(1));
  catalog->ClickNode(Top(1), hpNode, {});
  struct Step {
    int key;
    TVirtualTreeDataNode* expected;
  };
  // Positions: 0 first, 1 the group, 2 and 3 its children, 4 the third node.
  const Step steps[] = {{Qt::Key_Right, Top(1)->FirstChild}, {Qt::Key_Left, Top(1)},
                        {Qt::Key_Down, Top(2)},              {Qt::Key_Up, Top(1)},
                        {Qt::Key_End, Top(2)},               {Qt::Key_Right, Top(2)},  // nothing beyond the last
                        {Qt::Key_Home, Top(0)}};
  for (const Step& step : steps) {
    catalog->KeyDown(step.key, {});
    EXPECT_EQ(catalog->FocusedNode(), step.expected) << step.key;
  }
  EXPECT_EQ(catalog->SelectedCount(), 1);
  EXPECT_TRUE(catalog->IsSelected(Top(0)));
}

// With nothing selected and the focus on the first or the last node, a key
// that leads past the edge selects the focused node where it stands and
// brings it into view (never the first node instead), whatever modifier is
// held; Home and End find that node themselves.
TEST_F(CustomCatalogTest, KeysAtTheEdgeWithNothingSelectedSelectTheFocusedNodeInView) {
  Layout(250, 120);  // three columns, two rows per page
  Fill(13);          // five rows, 300 px: the view is 120 px high
  QApplication::setActiveWindow(window.get());
  catalog->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_TRUE(catalog->hasFocus());
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::int32_t focused;  // the first or the last node, out of view before the key
  };
  const Case cases[] = {
      {"Right", Qt::Key_Right, Qt::NoModifier, 12},
      {"Down", Qt::Key_Down, Qt::NoModifier, 12},
      {"PageDown", Qt::Key_PageDown, Qt::NoModifier, 12},
      {"End", Qt::Key_End, Qt::NoModifier, 12},
      {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier, 12},
      {"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, 12},
      {"Left", Qt::Key_Left, Qt::NoModifier, 0},
      {"Up", Qt::Key_Up, Qt::NoModifier, 0},
      {"PageUp", Qt::Key_PageUp, Qt::NoModifier, 0},
      {"Home", Qt::Key_Home, Qt::NoModifier, 0},
      {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier, 0},
      {"Ctrl+Up", Qt::Key_Up, Qt::ControlModifier, 0},
  };
  const std::int32_t bottom = catalog->GetContentHeight() - catalog->height();
  ASSERT_EQ(bottom, 180);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " on node " << c.focused);
    TVirtualTreeDataNode* focused = Top(c.focused);
    catalog->ClearSelection();
    catalog->SetFocusedNode(focused);
    catalog->SetOffsetY(c.focused == 0 ? bottom : 0);
    QTest::keyClick(catalog, c.key, c.modifiers);
    EXPECT_EQ(catalog->SelectedCount(), 1);
    EXPECT_TRUE(catalog->IsSelected(focused));
    EXPECT_EQ(catalog->FocusedNode(), focused);
    const TRect cell = catalog->ContentToClientRect(catalog->GetNodeRect(focused));
    EXPECT_TRUE(cell.Top >= 0 && cell.Bottom <= catalog->height())
        << "the node lies at " << cell.Top << ".." << cell.Bottom << " of a view " << catalog->height() << " high";
  }
}

// --- hit parts and drop positions ---

TEST_F(CustomCatalogTest, ButtonSquaresGiveTheHitParts) {
  Layout(250, 120);
  Fill(3, {0, 2, 0});
  IBitmap32* button = catalog->ButtonExpandPicture();
  ASSERT_NE(button, nullptr);
  const std::int32_t w = button->GetWidth();
  Open(Top(1));
  TVirtualTreeDataNode* child = Top(1)->FirstChild;
  TVirtualTreeDataNode* leafChild = Top(1)->LastChild;
  child->States |= nsHasChildren;
  auto partAt = [&](TVirtualTreeDataNode* node, std::int32_t dx) {
    const TRect r = catalog->GetNodeRect(node);
    return catalog->GetHitPart(r.Left + 4 + dx, r.Top + 5, node);  // buttons start 4 px in
  };
  EXPECT_EQ(partAt(Top(1), 1), hpButton);          // a top-level group's own button
  EXPECT_EQ(partAt(Top(1), w + 1), hpNode);
  EXPECT_EQ(partAt(Top(0), 1), hpNode);            // a leaf has no button
  EXPECT_EQ(partAt(child, 1), hpParentButton);     // inside a group: the group's button first
  EXPECT_EQ(partAt(child, w + 1), hpButton);       // then its own
  EXPECT_EQ(partAt(leafChild, 1), hpParentButton);
  EXPECT_EQ(partAt(leafChild, w + 1), hpNode);
  EXPECT_EQ(partAt(Top(1), -2), hpNode);
}

TEST_F(CustomCatalogTest, DropPositionsGoByQuartersOfTheCell) {
  Layout(250, 120);
  Fill(2);
  TVirtualTreeDataNode* leaf = Top(0);
  TVirtualTreeDataNode* folder = Top(1);
  folder->States |= nsHasChildren;
  const TRect cell = Rect(5, 0, 85, 60);  // quarter = 20
  struct Case {
    std::int32_t x;
    TVirtualTreeDataAttachMode leaf, folder;
  };
  const Case cases[] = {
      {5, amInsertBefore, amInsertBefore},   {24, amInsertBefore, amInsertBefore},
      {25, amInsertBefore, amAddChildLast},  {44, amInsertBefore, amAddChildLast},
      {45, amInsertAfter, amAddChildLast},   {65, amInsertAfter, amAddChildLast},
      {66, amInsertAfter, amInsertAfter},    {84, amInsertAfter, amInsertAfter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(catalog->GetAttachMode(leaf, Point(c.x, 30), cell), c.leaf);
    EXPECT_EQ(catalog->GetAttachMode(folder, Point(c.x, 30), cell), c.folder);
  }
  EXPECT_EQ(catalog->GetAttachMode(nullptr, Point(30, 30), cell), amNoWhere);
}

// --- painting ---

TEST_F(CustomCatalogTest, DroppingMarksARedBarOrARedFrame) {
  Layout(160, 60);  // two cells of 80 x 60, no margins
  Fill(2);
  Top(1)->States |= nsHasChildren;
  const TColor32 white = ColorToColor32(clWhite);
  const TColor32 red = ColorToColor32(clRed);

  // The left quarter of the first cell: a bar of seven columns around x = 3.
  std::uint32_t effect = deCopy;
  catalog->DoDragOver({}, Point(10, 30), effect);
  ASSERT_EQ(catalog->DropNode(), Top(0));
  ASSERT_EQ(catalog->AttachMode(), amInsertBefore);
  catalog->PaintAll();
  EXPECT_EQ(Pixel(3, 30), red);
  EXPECT_EQ(Pixel(3, 4), red);
  EXPECT_EQ(Pixel(3, 55), red);
  EXPECT_EQ(Pixel(3, 56), white);
  EXPECT_EQ(Pixel(3, 3), white);
  for (std::int32_t x : {0, 1, 2, 4, 5, 6}) {
    const TColor32 p = Pixel(x, 30);
    EXPECT_NE(p, white) << x;
    EXPECT_NE(p, red) << x;
    EXPECT_EQ(GreenComponent(p), BlueComponent(p)) << x;  // a tint of red
    EXPECT_GT(RedComponent(p), GreenComponent(p)) << x;
  }
  EXPECT_LT(GreenComponent(Pixel(2, 30)), GreenComponent(Pixel(1, 30)));  // stronger towards the middle
  EXPECT_EQ(Pixel(7, 30), white);
  EXPECT_EQ(Pixel(40, 30), white);

  // The middle of the folder cell (80..160): nested red outlines.
  catalog->DoDragOver({}, Point(120, 30), effect);
  ASSERT_EQ(catalog->AttachMode(), amAddChildLast);
  catalog->PaintAll();
  EXPECT_EQ(Pixel(3, 30), white);  // the old bar is gone
  // R = (84, 4, 156, 56); the outermost outline (81, 1)-(158, 58), the
  // opaque one three pixels in.
  EXPECT_EQ(Pixel(84, 30), red);
  EXPECT_EQ(Pixel(155, 30), red);
  EXPECT_EQ(Pixel(120, 4), red);
  EXPECT_EQ(Pixel(120, 55), red);
  EXPECT_NE(Pixel(81, 30), white);
  EXPECT_NE(Pixel(158, 30), white);
  EXPECT_NE(Pixel(120, 58), white);
  EXPECT_EQ(Pixel(80, 30), white);
  EXPECT_EQ(Pixel(159, 30), white);
  EXPECT_EQ(Pixel(120, 59), white);
  EXPECT_EQ(Pixel(120, 30), white);  // the cell's inside is left alone

  TRect mark;
  TBitmap32 scratch;
  scratch.SetSize(160, 60);
  catalog->PaintDropMark(&scratch, Top(1), mark, amAddChildLast);
  EXPECT_EQ(mark, Rect(81, 1, 159, 59));
  catalog->PaintDropMark(&scratch, Top(0), mark, amInsertAfter);
  EXPECT_EQ(mark, Rect(73, 4, 80, 56));
  catalog->PaintDropMark(&scratch, Top(0), mark, amNoWhere);
  EXPECT_EQ(mark, TRect{});
}

// Five cells in one row; the second is opened with two children, so cells
// 1 to 3 form one group.
TEST_F(CustomCatalogTest, AnOpenedGroupIsDrawnInsideOneFrame) {
  IBaseImageList* skins = catalog->SkinImageList();
  ASSERT_NE(skins, nullptr);
  for (std::int32_t piece = 1; piece <= CatalogFramePieceCount; ++piece) {
    EXPECT_GE(skins->IndexOf(CatalogFramePieceName(piece)), 0) << piece;
    EXPECT_GE(skins->IndexOf(std::string(CatalogFramePieceName(piece)) + "Mask"), 0) << piece;
  }
  Layout(200, 40, 40, 40);
  Fill(3, {0, 2, 0});
  Open(Top(1));
  catalog->PaintAll();
  const TColor32 white = ColorToColor32(clWhite);
  const TColor32 layer = Pixel(100, 20);
  EXPECT_NE(layer, white);
  // The layer colour runs from the group's first cell to its last without a
  // seam at the cell borders, in the middle row...
  for (std::int32_t x = 40 + 9; x < 160 - 9; ++x) EXPECT_EQ(Pixel(x, 20), layer) << x;
  // ...and the frame along the top continues across the borders.
  for (std::int32_t y = 0; y < 40; ++y) {
    EXPECT_EQ(Pixel(79, y), Pixel(80, y)) << y;
    EXPECT_EQ(Pixel(119, y), Pixel(120, y)) << y;
  }
  EXPECT_NE(Pixel(100, 1), layer);  // a piece at the group's upper side
  EXPECT_NE(Pixel(41, 20), layer);  // and at its left and right ends
  EXPECT_NE(Pixel(158, 20), layer);
  EXPECT_EQ(Pixel(40, 20), white);  // the rounded piece leaves the outermost pixel
  EXPECT_EQ(Pixel(40, 0), white);   // and the corner
  // Cells outside the group get no frame.
  for (std::int32_t x : {0, 20, 39, 160, 180, 199}) EXPECT_EQ(Pixel(x, 20), white) << x;
}

// Three columns: the group of the second node wraps into the next row, so
// its fifth cell has group cells above and to the left but an outside cell
// on the diagonal.
TEST_F(CustomCatalogTest, AWrappedGroupJoinsAcrossRowsAndNotchesItsInnerCorner) {
  Layout(120, 120, 40, 40);
  Fill(3, {0, 4, 0});
  Open(Top(1));  // positions: 0 outside, 1..5 the group, 6 outside
  catalog->PaintAll();
  const TColor32 layer = Pixel(60, 20);
  // Down the middle of cell 1 into cell 4 below it: no border between them.
  for (std::int32_t y = 9; y < 80 - 9; ++y) EXPECT_EQ(Pixel(60, y), layer) << y;
  // The fifth cell's top-left corner is a concave piece (the diagonal is
  // outside): its corner pixel is not plain layer colour, a few pixels in is.
  EXPECT_NE(Pixel(40, 40), layer);
  EXPECT_EQ(Pixel(46, 46), layer);
  // Cell 4 (column 0, row 1) has the group's outside above it.
  EXPECT_NE(Pixel(20, 41), layer);
}

// Without the program's image list there are no skin pictures: groups are
// plain panels of the layer colour and no shadow is drawn.
TEST_F(CustomCatalogTest, WithoutSkinPicturesGroupsArePlainAndShadowsAreLeftOut) {
  FinalizeHostServices();
  auto bare = std::make_unique<TCustomCatalog>(window.get());
  InitializeHostServices();
  ASSERT_EQ(bare->SkinImageList(), nullptr);
  bare->SetColor(clWhite);
  bare->SetNodeWidth(40);
  bare->SetNodeHeight(40);
  bare->setGeometry(0, 0, 120, 40);
  bare->show();
  bare->OnInitChildren = [](TObject*, TVirtualTreeDataNode*, std::int32_t& count) { count = 1; };
  bare->SetRootNodeCount(2);
  bare->GetFirst()->States |= nsHasChildren;
  bare->SetExpanded(bare->GetFirst(), true);
  bare->PaintAll();
  const TColor32 layer = bare->Buffer()->Pixel(20, 20);
  EXPECT_NE(layer, ColorToColor32(clWhite));
  for (std::int32_t x = 0; x < 80; ++x)
    for (std::int32_t y : {0, 20, 39}) EXPECT_EQ(bare->Buffer()->Pixel(x, y), layer) << x << "," << y;
  EXPECT_EQ(bare->Buffer()->Pixel(100, 20), ColorToColor32(clWhite));

  TBitmap32 target;
  target.SetSize(20, 20);
  target.Clear(clWhite32);
  bare->PaintShadow(&target, Rect(5, 5, 15, 15));
  for (std::int32_t y = 0; y < 20; ++y)
    for (std::int32_t x = 0; x < 20; ++x) ASSERT_EQ(target.Pixel(x, y), clWhite32);
}

TEST_F(CustomCatalogTest, ShadedPanelsHaveCutCornersAndDarkenWithDepth) {
  Layout(160, 60);
  Fill(2, {0, 2});
  catalog->SetFrameStyle(0);
  catalog->PaintAll();
  const TColor32 white = ColorToColor32(clWhite);
  const TColor32 face = ColorToColor32(clBtnFace);
  ASSERT_NE(face, white);
  EXPECT_EQ(Pixel(0, 0), white);  // the cut corner
  EXPECT_EQ(Pixel(1, 1), white);
  EXPECT_EQ(Pixel(78, 58), white);
  EXPECT_EQ(Pixel(40, 30), face);  // a top-level leaf: the button face
  EXPECT_EQ(Pixel(10, 30), face);
  Open(Top(1));
  catalog->PaintAll();
  const TColor32 opened = Pixel(120, 30);
  EXPECT_LT(RedComponent(opened), RedComponent(face));  // 14 % towards black
  EXPECT_GT(RedComponent(opened), 0);
}

TEST_F(CustomCatalogTest, TheShadowLiesOnlyOutsideTheRectangle) {
  TBitmap32 target;
  target.SetSize(60, 60);
  const TColor32 back = Color32(200, 220, 240);
  target.Clear(back);
  const TRect r = Rect(15, 15, 45, 40);
  catalog->PaintShadow(&target, r);
  bool darkened = false;
  for (std::int32_t y = 0; y < 60; ++y)
    for (std::int32_t x = 0; x < 60; ++x) {
      const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
      if (inside) {
        ASSERT_EQ(target.Pixel(x, y), back) << x << "," << y;
      } else if (target.Pixel(x, y) != back) {
        darkened = true;
        ASSERT_LE(RedComponent(target.Pixel(x, y)), 200) << x << "," << y;
      }
    }
  EXPECT_TRUE(darkened);
  // Every side gets its shade next to the rectangle, and far away none.
  EXPECT_NE(target.Pixel(30, 14), back);
  EXPECT_NE(target.Pixel(30, 40), back);
  EXPECT_NE(target.Pixel(14, 27), back);
  EXPECT_NE(target.Pixel(45, 27), back);
  EXPECT_EQ(target.Pixel(0, 0), back);
  EXPECT_EQ(target.Pixel(59, 59), back);
}

TEST_F(CustomCatalogTest, AControlOfNoSizeLaysOutAndPaintsNothing) {
  Layout(0, 0);
  Fill(5, {3});
  Open(Top(0));
  EXPECT_EQ(catalog->Columns(), 1);
  EXPECT_EQ(catalog->GetRowCount(), 8);
  std::int32_t left = 0, top = 0;
  EXPECT_EQ(catalog->GetNodeAtPoint(0, 0, true, left, top), Top(0));
  EXPECT_NO_THROW(catalog->PaintAll());
  catalog->RecalcLayout(0, 0);
  EXPECT_EQ(catalog->GetNodeRect(Top(1)), Rect(0, 240, 80, 300));
}

}  // namespace
