// The dock tree over a fake site: insertion, removal, hiding and showing,
// distribution, hit tests, the splitter drag and the record.
#include "framework/vcl/MemoryStream.h"
#include "views/docking/ViewManagerDockTree.h"

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The tree's calls end up in plain fields, so a test reads Bounds and Orientation back directly
// after an operation. Visible works in both directions: a test sets it before it notifies the
// tree, and loading a record clears it for hidden views.
struct FakeClient : TDockTreeClient {
  std::string Name;
  bool Visible = true;
  TRect Bounds;
  int Flags = ResizeWidthFlag | ResizeHeightFlag;
  TDockOrientation Orientation = doNoOrient;
  std::string Caption;

  std::string GetName() const override { return Name; }
  bool IsVisible() const override { return Visible; }
  void SetVisible(bool visible) override { Visible = visible; }
  TRect GetBounds() const override { return Bounds; }
  void SetBounds(const TRect& bounds) override { Bounds = bounds; }
  // The undocked size stays 300 by 250 whatever Bounds holds. This is where the 300 pixel width of
  // the auto-sized test comes from.
  std::int32_t GetUndockedWidth() const override { return 300; }
  std::int32_t GetUndockedHeight() const override { return 250; }
  int GetResizeFlags() const override { return Flags; }
  void SetDockOrientation(TDockOrientation orientation) override { Orientation = orientation; }
  std::string GetCaption() const override { return Caption; }
  std::string GetWindowText() const override { return Name; }
  bool IsForm() const override { return false; }
};

// Views owns the clients and Docked only points at them. A test may therefore clear Docked between
// two cases while the old pointers, and those still held by zones, stay valid until the site goes
// away.
struct FakeSite : TDockTreeSite {
  TRect Client = Rect(0, 0, 1000, 600);
  std::vector<FakeClient*> Docked;                  // the dock clients, in order
  std::vector<std::unique_ptr<FakeClient>> Views;   // every view the site knows by name
  bool OnLeft = false;
  bool AutoSize = false;
  int Repaints = 0;

  TRect GetAdjustedClientRect() const override { return Client; }
  // The iterator pair builds a new vector and turns each FakeClient pointer into a base pointer,
  // because a vector of derived pointers does not convert to a vector of base pointers.
  std::vector<TDockTreeClient*> GetDockClients() const override { return {Docked.begin(), Docked.end()}; }
  bool IsAutoSize() const override { return AutoSize; }
  bool GrabbersOnLeft() const override { return OnLeft; }
  void RequestRepaint() override { ++Repaints; }
  bool IsLoading() const override { return false; }
  // The first view with the name wins. Tests that dock the same names again in a loop add further
  // views with equal names, so a lookup by name gives the oldest of them.
  TDockTreeClient* FindClient(const std::string& name) const override {
    for (const auto& view : Views)
      if (view->Name == name) return view.get();
    return nullptr;
  }
  // Adopting a view twice leaves one entry at its first position, so the dock order does not
  // change. The cast holds because the views passed in these tests are FakeClient objects.
  void AdoptClient(TDockTreeClient* client) override {
    auto* fake = static_cast<FakeClient*>(client);
    if (std::find(Docked.begin(), Docked.end(), fake) == Docked.end()) Docked.push_back(fake);
  }

  // Creates a view that the site can find by name but that is not docked yet. The unique_ptr keeps
  // its address fixed while Views grows, so the returned pointer can be kept for the whole test.
  FakeClient* MakeView(const std::string& name, std::int32_t width = 300, std::int32_t height = 250,
                       int flags = ResizeWidthFlag | ResizeHeightFlag) {
    Views.push_back(std::make_unique<FakeClient>());
    FakeClient* view = Views.back().get();
    view->Name = name;
    view->Bounds = Rect(0, 0, width, height);
    view->Flags = flags;
    return view;
  }
};

class DockTreeTest : public ::testing::Test {
protected:
  FakeSite site;
  // Declared after site on purpose: the tree takes the site's address when it is built, and
  // members are destroyed in reverse order, so the site outlives the tree. The site has no clients
  // at this point, so the tree starts empty.
  std::unique_ptr<TViewManagerDockTree> tree = std::make_unique<TViewManagerDockTree>(&site);

  // Creates a view, makes it a client of the site and then inserts it into the tree. A null dropOn
  // means a drop on the site itself; otherwise the view goes beside dropOn on the given side. The
  // width and height become the view's bounds before the insertion, which takes the wanted size
  // from them.
  FakeClient* Dock(const std::string& name, TAlign side, FakeClient* dropOn = nullptr, std::int32_t width = 300,
                   std::int32_t height = 250, int flags = ResizeWidthFlag | ResizeHeightFlag) {
    FakeClient* view = site.MakeView(name, width, height, flags);
    site.AdoptClient(view);
    tree->InsertControl(view, side, dropOn);
    return view;
  }
  TDockZone* ZoneOf(FakeClient* view) const { return tree->FindControlZone(view); }
  // Follows the sibling links from the first child, so the result is in layout order, left to
  // right or top to bottom. Visibility is not checked, so zones of hidden views are included.
  std::vector<TDockZone*> Children(TDockZone* zone) const {
    std::vector<TDockZone*> result;
    for (TDockZone* child = zone->ChildZones; child; child = child->NextSibling) result.push_back(child);
    return result;
  }
  // A limit is the coordinate where a zone ends, not its size. Limits of 300, 600 and 900 describe
  // three zones of 300 pixels each, since a zone begins where the one before it ends.
  std::vector<std::int32_t> Limits(TDockZone* zone) const {
    std::vector<std::int32_t> result;
    for (TDockZone* child : Children(zone)) result.push_back(tree->ZoneLimitOf(child));
    return result;
  }
  // The length is passed explicitly because a record contains zero bytes, which would end a C
  // string early.
  std::string Save() const {
    TMemoryStream stream;
    tree->SaveToStream(&stream);
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.GetSize()));
  }
  // Static, with the tree as a parameter, so that a record can also go into a tree over another
  // site.
  static bool Load(TViewManagerDockTree& target, const std::string& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // Writing leaves the position behind the last byte; without the rewind the load would find
    // nothing to read.
    stream.SetPosition(0);
    return target.LoadFromStream(&stream);
  }
};

// --- Insertion -------------------------------------------------------------

TEST_F(DockTreeTest, TheFirstViewKeepsTheWholeClientAreaBelowOrBesideItsGrabber) {
  for (const bool onLeft : {false, true}) {
    SCOPED_TRACE(onLeft ? "grabbers on the left" : "grabbers on top");
    site.OnLeft = onLeft;
    // Each pass needs an empty tree, otherwise the second view would share the site with the first
    // one instead of being the first again.
    tree->ClearTree();
    FakeClient* view = Dock(onLeft ? "L" : "T", alLeft, nullptr, 350, 120);
    EXPECT_EQ(view->Bounds, onLeft ? Rect(14, 0, 1000, 600) : Rect(0, 14, 1000, 600));
    // GetControlBounds gives the zone with its grabber, the view's own Bounds are what remains.
    // With the grabber on top, 14 pixels come off the height, with it on the left, off the width.
    // The 350 by 120 the view asked for plays no part.
    EXPECT_EQ(tree->GetControlBounds(view), Rect(0, 0, 1000, 600));
    tree->Relayout();
    EXPECT_EQ(view->Bounds, onLeft ? Rect(14, 0, 1000, 600) : Rect(0, 14, 1000, 600));
  }
}

// The client area has a height but no width, so only the width is replaced: 300 from the undocked
// size, while the height stays 600 and loses 14 to the grabber.
TEST_F(DockTreeTest, AnAutoSizedSiteWithoutRoomUsesTheUndockedSize) {
  site.AutoSize = true;
  site.Client = Rect(0, 0, 0, 600);
  FakeClient* view = Dock("A", alLeft);
  EXPECT_EQ(view->Bounds, Rect(0, 14, 300, 600));
}

// The view's height is cut to 200 when it is docked: 350 gives 200, 150 stays 150. Whether the
// relayout uses that number depends on the flags. A view that resizes its height goes by its share
// instead, here half of 600, which is 300.
TEST_F(DockTreeTest, AViewDockedAboveAnotherIsCappedAt200Pixels) {
  struct Case {
    std::int32_t height;
    int flags;
    std::int32_t fixedSize;
    std::int32_t zoneHeight;  // after the relayout
  };
  const Case cases[] = {
      {350, ResizeWidthFlag, 200, 200},                     // fixed height: the capped size
      {150, ResizeWidthFlag, 150, 150},                     // below the cap: its own height
      {350, ResizeWidthFlag | ResizeHeightFlag, 200, 300},  // resizing: its share of the height
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    tree->ClearTree();
    site.Docked.clear();
    FakeClient* below = Dock("Below", alLeft);
    FakeClient* above = Dock("Above", alTop, below, 400, c.height, c.flags);
    EXPECT_EQ(ZoneOf(above)->FixedSize, c.fixedSize);
    // Horizontal means that the dividing line runs across: the children lie one above the other
    // and their limits are y values.
    EXPECT_EQ(tree->TopZone()->Orientation, doHorizontal);
    EXPECT_EQ(Children(tree->TopZone()), (std::vector<TDockZone*>{ZoneOf(above), ZoneOf(below)}));
    tree->Relayout();
    EXPECT_EQ(tree->GetControlBounds(above), Rect(0, 0, 1000, c.zoneHeight));
    EXPECT_EQ(tree->GetControlBounds(below), Rect(0, c.zoneHeight, 1000, 600));
    // The splitter and the grabber come off the view above.
    EXPECT_EQ(above->Bounds, Rect(0, 14, 1000, c.zoneHeight - 8));
    // For a zone height of 200 the upper view ends at 192, the 8 pixel splitter fills 192 to 200,
    // the lower grabber 200 to 214, and the lower view starts at 214.
    EXPECT_EQ(below->Bounds, Rect(0, c.zoneHeight + 14, 1000, 600));
    EXPECT_EQ(above->Orientation, doHorizontal);
  }
}

// The constructor docks one client after the other on the left, so a later one lands before the
// earlier ones and the order turns round to C, B, A. The 900 pixels are split into three equal
// parts.
TEST_F(DockTreeTest, TheConstructorDocksTheSitesViewsOnTheLeftAndSharesTheWidth) {
  FakeSite other;
  other.Client = Rect(0, 0, 900, 300);
  // The views must be clients of the site before the tree is built, because the constructor asks
  // the site for them.
  for (const char* name : {"A", "B", "C"}) other.AdoptClient(other.MakeView(name));
  TViewManagerDockTree fresh(&other);
  std::vector<std::string> order;
  std::vector<std::int32_t> limits;
  for (TDockZone* zone = fresh.TopZone()->ChildZones; zone; zone = zone->NextSibling) {
    order.push_back(zone->ChildControl->GetName());
    limits.push_back(zone->ZoneLimit);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(limits, (std::vector<std::int32_t>{300, 600, 900}));
}

// A drop on the top side needs a horizontal split, but the top zone is vertical. The tree
// therefore puts a new horizontal top zone around the old one. The old zone object survives as the
// second child, and its views keep their side-by-side split in the lower half.
TEST_F(DockTreeTest, ADropOnTheSiteWithTheOtherOrientationHalvesTheOldTree) {
  FakeClient* a = Dock("A", alLeft);
  FakeClient* b = Dock("B", alRight, a);  // top: vertical [A | B]
  TDockZone* oldTop = tree->TopZone();
  FakeClient* c = Dock("C", alTop);       // a new horizontal top: [C / old top]
  TDockZone* top = tree->TopZone();
  EXPECT_NE(top, oldTop);
  EXPECT_EQ(top->Orientation, doHorizontal);
  EXPECT_EQ(Children(top), (std::vector<TDockZone*>{ZoneOf(c), oldTop}));
  EXPECT_EQ(Limits(top), (std::vector<std::int32_t>{300, 600}));
  EXPECT_EQ(tree->GetControlBounds(a), Rect(0, 300, 500, 600));
  EXPECT_EQ(tree->GetControlBounds(b), Rect(500, 300, 1000, 600));
  // The top zone's size is held in two places whose meaning follows its orientation. For a
  // horizontal top zone TopXYLimit is the height, 600, and its own ZoneLimit the width, 1000. For
  // a vertical one the two change places.
  EXPECT_EQ(tree->TopXYLimit(), 600);
  EXPECT_EQ(top->ZoneLimit, 1000);
}

// The first two cases both start at the docked view's corner (0,14) and differ in what they span:
// the full width leads to the top, the full height to the left. In the others the corner lies past
// a middle: 400 is below 307, half way between 14 and 600, and 600 is right of 500.
TEST_F(DockTreeTest, AViewThatBecomesVisibleWithoutAZoneDocksBesideTheViewUnderItsCorner) {
  struct Case {
    TRect bounds;
    TDockOrientation orientation;
    bool first;  // the new view comes before the other one
  };
  const Case cases[] = {
      {Rect(0, 14, 1000, 100), doHorizontal, true},   // top
      {Rect(0, 14, 100, 600), doVertical, true},      // left
      {Rect(10, 400, 500, 500), doHorizontal, false}, // bottom: its top in the lower half
      {Rect(600, 100, 900, 200), doVertical, false},  // right
      {Rect(2000, 50, 2100, 90), doVertical, false},  // under no view: right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bounds.Left * 1000 + c.bounds.Top);
    tree->ClearTree();
    site.Docked.clear();
    FakeClient* docked = Dock("Docked", alLeft);
    FakeClient* shown = site.MakeView("Shown");
    // Invisible while it becomes a client, so that it has no zone when it is shown.
    shown->Visible = false;
    site.AdoptClient(shown);
    shown->Bounds = c.bounds;
    // ClientVisibilityChanged gets only the view and no new state, so the flag must be set before
    // the call.
    shown->Visible = true;
    tree->ClientVisibilityChanged(shown);
    ASSERT_NE(ZoneOf(shown), nullptr);
    EXPECT_EQ(tree->TopZone()->Orientation, c.orientation);
    const auto expected = c.first ? std::vector<TDockZone*>{ZoneOf(shown), ZoneOf(docked)}
                                  : std::vector<TDockZone*>{ZoneOf(docked), ZoneOf(shown)};
    EXPECT_EQ(Children(tree->TopZone()), expected);
  }
}

// --- Distribution ----------------------------------------------------------

TEST_F(DockTreeTest, WideningGivesAllExtraWidthToTheViewThatResizesItsWidth) {
  // The right-hand case needs a drag, since docking and relayout alone do not give the fixed view
  // the 200 pixels the test starts from.
  for (const bool fixedOnLeft : {true, false}) {
    SCOPED_TRACE(fixedOnLeft ? "fixed view on the left" : "fixed view on the right, sized by its splitter");
    tree->ClearTree();
    site.Docked.clear();
    site.Client = Rect(0, 0, 1000, 600);
    FakeClient* resizer = Dock("Resizer", alLeft);
    FakeClient* fixed = Dock("Fixed", fixedOnLeft ? alLeft : alRight, resizer, 200, 250, ResizeHeightFlag);
    tree->Relayout();
    if (!fixedOnLeft) {
      // The splitter covers the last 8 pixels before the limit, so limit minus 4 grabs it in the
      // middle.
      ASSERT_TRUE(tree->BeginSplitterDrag(Point(tree->ZoneLimitOf(ZoneOf(resizer)) - 4, 300)));
      // The limit ends up 4 past the splitter's middle: 796 gives 800, which leaves 1000 - 800 =
      // 200 for the fixed view.
      tree->MoveSplitter(Point(796, 300));
      tree->EndSplitterDrag();
    }
    EXPECT_EQ(tree->GetControlBounds(fixed).Width(), 200);
    EXPECT_EQ(tree->GetControlBounds(resizer).Width(), 800);
    site.Client = Rect(0, 0, 1200, 600);
    // Without force this call does something only because the client rectangle has just changed.
    // All 200 new pixels go to the view with the width flag, 800 to 1000.
    tree->ResetBounds(false);
    EXPECT_EQ(tree->GetControlBounds(fixed).Width(), 200);
    EXPECT_EQ(tree->GetControlBounds(resizer).Width(), 1000);
    EXPECT_EQ(ZoneOf(fixed)->FixedSize, 200);
  }
}

// A view that does not resize by itself keeps the size it has now, not a
// fixed size taken earlier (a layout stored on a larger screen, or the size
// it had before the user resized or docked beside it): a view docked beside
// it gets its room, and no view reaches past the site.
TEST_F(DockTreeTest, AFixedViewKeepsTheSizeItHasNowAndLeavesRoomBesideIt) {
  const auto reset = [&] {
    tree->ClearTree();
    site.Docked.clear();
    site.Client = Rect(0, 0, 1000, 600);
  };
  // Checks the horizontal extent only, as these cases all split the width. The 50 is the smallest
  // limit a relayout gives a zone.
  const auto insideTheSite = [&](FakeClient* view) {
    const TRect bounds = tree->GetControlBounds(view);
    return bounds.Left >= 0 && bounds.Right <= site.Client.Right && bounds.Width() >= 50;
  };
  {
    SCOPED_TRACE("a view docked beside a fixed one whose fixed size came from a wider layout");
    reset();
    FakeClient* left = Dock("Left", alLeft);
    FakeClient* fixed = Dock("Fixed", alRight, left, 300, 250, ResizeHeightFlag);
    tree->Relayout();
    // Stands for a size remembered from a wider site. If the relayout used it, 800 of the 1000
    // pixels would go to this view and the other two would not find room.
    ZoneOf(fixed)->FixedSize = 800;
    FakeClient* added = Dock("Added", alRight, fixed);
    // Taken after the insertion but before the relayout: the width the view has right now is the
    // one that must survive both the relayout and the wider site.
    const std::int32_t fixedWidth = tree->GetControlBounds(fixed).Width();
    tree->Relayout();
    for (FakeClient* view : {left, fixed, added}) EXPECT_TRUE(insideTheSite(view)) << view->Name;
    EXPECT_EQ(tree->GetControlBounds(fixed).Width(), fixedWidth);
    site.Client = Rect(0, 0, 1200, 600);
    tree->ResetBounds(false);
    EXPECT_EQ(tree->GetControlBounds(fixed).Width(), fixedWidth);
    for (FakeClient* view : {left, fixed, added}) EXPECT_TRUE(insideTheSite(view)) << view->Name;
  }
  {
    SCOPED_TRACE("a view that stops resizing its width by itself");
    reset();
    FakeClient* left = Dock("Left", alLeft);
    FakeClient* right = Dock("Right", alRight, left);
    tree->Relayout();
    ZoneOf(right)->FixedSize = 800;
    const std::int32_t width = tree->GetControlBounds(right).Width();
    // The view had half of the 1000 pixels by its share, and the 800 had no effect while it
    // resized its width. Once the flag is gone the fixed size counts, so ResizeFlagsChanged has to
    // replace the 800 with the present 500, otherwise the next relayout would jump to it.
    right->Flags = ResizeHeightFlag;
    tree->ResizeFlagsChanged(right);
    tree->Relayout();
    EXPECT_EQ(tree->GetControlBounds(right).Width(), width);
    site.Client = Rect(0, 0, 1200, 600);
    tree->ResetBounds(false);
    EXPECT_EQ(tree->GetControlBounds(right).Width(), width);
    // The fixed view stays against the right edge: at a site width of 1200 it covers 700 to 1200,
    // and the left view takes the extra 200.
    EXPECT_EQ(tree->GetControlBounds(right).Right, 1200);
  }
  {
    SCOPED_TRACE("a fixed view wider than the site");
    reset();
    FakeClient* fixed = Dock("Fixed", alLeft, nullptr, 300, 250, ResizeHeightFlag);
    FakeClient* other = Dock("Other", alRight, fixed);
    // This time no docking or flag change follows that could refresh the size, so the relayout
    // itself has to keep 1500 within the 1000 pixel site.
    ZoneOf(fixed)->FixedSize = 1500;
    tree->Relayout();
    EXPECT_LE(tree->GetControlBounds(fixed).Right, 1000);
    EXPECT_LE(tree->GetControlBounds(other).Right, 1000);
  }
}

// The computed limits are 0.01 * 1000 = 10, -3.0 * 1000 = -3000 and the fixed 20. Each is lifted
// to 50, and the second view simply starts there and takes the rest.
TEST_F(DockTreeTest, AComputedLimitBelow50IsRaisedTo50) {
  struct Case {
    int flags;
    double share;
    std::int32_t fixedSize;
  };
  const Case cases[] = {
      {ResizeWidthFlag | ResizeHeightFlag, 0.01, -1},  // a tiny share
      {ResizeWidthFlag | ResizeHeightFlag, -3.0, -1},  // a negative one
      {ResizeHeightFlag, 0.5, 20},                     // a small fixed width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.share);
    tree->ClearTree();
    site.Docked.clear();
    FakeClient* first = Dock("First", alLeft, nullptr, 300, 250, c.flags);
    FakeClient* second = Dock("Second", alRight, first);
    ZoneOf(first)->WidthShare = c.share;
    // The -1 in the table means that the size docking gave the zone is left alone; only the last
    // case replaces it.
    if (c.fixedSize >= 0) ZoneOf(first)->FixedSize = c.fixedSize;
    tree->Relayout();
    EXPECT_EQ(ZoneOf(first)->ZoneLimit, 50);
    EXPECT_EQ(tree->GetControlBounds(second), Rect(50, 0, 1000, 600));
  }
}

TEST_F(DockTreeTest, ResetBoundsWithoutForceActsOnlyWhenTheClientRectChanged) {
  FakeClient* a = Dock("A", alLeft);
  Dock("B", alRight, a);
  tree->Relayout();
  // A value no relayout would give, so it shows whether one has run. It survives the call without
  // force, because the client rectangle is the same, and the forced one computes the limit again
  // from the share, 0.5 * 1000 = 500.
  ZoneOf(a)->ZoneLimit = 123;
  tree->ResetBounds(false);
  EXPECT_EQ(ZoneOf(a)->ZoneLimit, 123);
  tree->ResetBounds(true);
  EXPECT_EQ(ZoneOf(a)->ZoneLimit, 500);
}

// BeginUpdate calls are counted. Inserting B changes the zones at once, but the views keep their
// old bounds through the explicit Relayout and the first EndUpdate. The second one brings the
// count to zero and lays out: A gets 500 less the 8 pixel splitter, and B, the last zone, loses
// nothing at its right edge.
TEST_F(DockTreeTest, LayoutWaitsForTheLastEndUpdate) {
  FakeClient* a = Dock("A", alLeft);
  tree->BeginUpdate();
  tree->BeginUpdate();
  FakeClient* b = Dock("B", alRight, a);
  tree->Relayout();
  EXPECT_EQ(a->Bounds, Rect(0, 14, 1000, 600)) << "not laid out while updating";
  tree->EndUpdate();
  EXPECT_EQ(a->Bounds, Rect(0, 14, 1000, 600));
  tree->EndUpdate();
  EXPECT_EQ(a->Bounds, Rect(0, 14, 492, 600));
  EXPECT_EQ(b->Bounds, Rect(500, 14, 1000, 600));
  EXPECT_EQ(b->Orientation, doVertical);
}

// --- Removal ---------------------------------------------------------------

TEST_F(DockTreeTest, ClosingOneOfTwoLeavesTheOtherAloneOverTheWholeSite) {
  // The same rule has to hold for a side-by-side and a stacked pair, and for either one going: the
  // view that stays gets the whole site without a splitter, as if it had been docked alone.
  struct Case {
    TAlign side;
    bool removeFirst;
  };
  const Case cases[] = {{alRight, true}, {alRight, false}, {alBottom, true}, {alBottom, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.side) * 10 + c.removeFirst);
    tree->ClearTree();
    site.Docked.clear();
    FakeClient* first = Dock("First", alLeft);
    FakeClient* second = Dock("Second", c.side, first);
    FakeClient* gone = c.removeFirst ? first : second;
    FakeClient* kept = c.removeFirst ? second : first;
    tree->RemoveControl(gone);
    EXPECT_EQ(ZoneOf(gone), nullptr);
    // The tree tells a removed view that it no longer has an orientation, so it does not keep the
    // one from its last place.
    EXPECT_EQ(gone->Orientation, doNoOrient);
    EXPECT_EQ(Children(tree->TopZone()), std::vector<TDockZone*>{ZoneOf(kept)});
    EXPECT_EQ(kept->Bounds, Rect(0, 14, 1000, 600));
    EXPECT_EQ(tree->GetControlBounds(kept), Rect(0, 0, 1000, 600));
    tree->RemoveControl(kept);
    EXPECT_EQ(tree->TopZone()->ChildZones, nullptr);
    // An empty top zone has to drop its orientation too. The next view is docked on top, and a
    // leftover vertical split would no longer match it.
    EXPECT_EQ(tree->TopZone()->Orientation, doNoOrient);
    // The next view starts an empty tree again.
    FakeClient* next = Dock(c.removeFirst ? "Next1" : "Next2", alTop);
    EXPECT_EQ(next->Bounds, Rect(0, 14, 1000, 600));
  }
}

// Removing a zone moves the limit of the one before it to the removed zone's end. A grows over B's
// room while C keeps both its edges.
TEST_F(DockTreeTest, ClosingTheMiddleOfThreeGivesItsRoomToThePreviousView) {
  FakeClient* a = Dock("A", alLeft);
  FakeClient* b = Dock("B", alRight, a);
  FakeClient* c = Dock("C", alRight, b);
  tree->Relayout();
  const std::int32_t bLimit = tree->ZoneLimitOf(ZoneOf(b));
  tree->RemoveControl(b);
  EXPECT_EQ(tree->ZoneLimitOf(ZoneOf(a)), bLimit);
  const TRect before = tree->GetControlBounds(a);
  tree->Relayout();  // the shares follow, so a relayout keeps the room where it went
  EXPECT_EQ(tree->GetControlBounds(a), before);
  EXPECT_EQ(tree->GetControlBounds(c).Right, 1000);
}

TEST_F(DockTreeTest, RemovingBesideAnInnerZoneSplicesItsChildrenInOrder) {
  // top (vertical): [A | P (horizontal): [B / S (vertical): [C | D]]]
  FakeClient* a = Dock("A", alLeft);
  FakeClient* b = Dock("B", alRight, a);
  FakeClient* c = Dock("C", alBottom, b);
  FakeClient* d = Dock("D", alRight, c);
  TDockZone* top = tree->TopZone();
  ASSERT_EQ(Children(top).size(), 2u);
  // Makes sure that the insertions built the nesting drawn above: C's zone lies in S, and S lies
  // in the zone that holds B.
  ASSERT_EQ(ZoneOf(c)->ParentZone->ParentZone, ZoneOf(b)->ParentZone);
  // Without B the zone P would hold nothing but S, and S is vertical like the top zone. Both
  // levels are therefore dissolved, and C and D become direct children of the top zone in P's old
  // place, after A.
  tree->RemoveControl(b);
  EXPECT_EQ(tree->TopZone(), top);
  EXPECT_EQ(Children(top), (std::vector<TDockZone*>{ZoneOf(a), ZoneOf(c), ZoneOf(d)}));
  EXPECT_EQ(tree->GetControlBounds(c).Left, tree->ZoneLimitOf(ZoneOf(a)));
  EXPECT_EQ(tree->GetControlBounds(d).Right, 1000);
  EXPECT_EQ(tree->GetControlBounds(c).Height(), 600);
}

TEST_F(DockTreeTest, RemovingBesideAnInnerZoneOfTheTopMakesItTheTopZone) {
  // top (horizontal): [A / S (vertical): [B | C]]
  FakeClient* a = Dock("A", alLeft);
  FakeClient* b = Dock("B", alBottom, a);
  FakeClient* c = Dock("C", alRight, b);
  TDockZone* inner = ZoneOf(b)->ParentZone;
  ASSERT_NE(inner, tree->TopZone());
  // The top zone is left with the inner zone as its only child, so that zone takes its place. It
  // now has no parent, its width is held as the top extent of 1000, and its views grow from the
  // lower half to the full height.
  tree->RemoveControl(a);
  EXPECT_EQ(tree->TopZone(), inner);
  EXPECT_EQ(inner->ParentZone, nullptr);
  EXPECT_EQ(inner->Orientation, doVertical);
  EXPECT_EQ(tree->TopXYLimit(), 1000);
  EXPECT_EQ(tree->GetControlBounds(b), Rect(0, 0, 500, 600));
  EXPECT_EQ(tree->GetControlBounds(c), Rect(500, 0, 1000, 600));
  EXPECT_EQ(b->Bounds, Rect(0, 14, 492, 600));
}

TEST_F(DockTreeTest, RemovingFromAnInnerPairLeavesTheParentHoldingTheOtherView) {
  FakeClient* a = Dock("A", alLeft);
  FakeClient* b = Dock("B", alBottom, a);
  FakeClient* c = Dock("C", alRight, b);
  TDockZone* inner = ZoneOf(b)->ParentZone;
  tree->RemoveControl(c);
  // The inner zone takes over the remaining view itself, so B now belongs to another zone object
  // than before. Zone pointers taken before a removal cannot be relied on afterwards; look the
  // zone up again.
  EXPECT_EQ(ZoneOf(b), inner);
  EXPECT_EQ(inner->Orientation, doNoOrient);
  EXPECT_EQ(inner->ChildZones, nullptr);
  EXPECT_EQ(tree->GetControlBounds(b), Rect(0, 300, 1000, 600));
}

// --- Hiding and showing ----------------------------------------------------

TEST_F(DockTreeTest, HidingTheFirstOfThreeAndShowingItAgainFollowsThe36PixelRule) {
  struct Case {
    std::int32_t oldSize;
    std::vector<std::int32_t> limitsAfterShow;
  };
  const Case cases[] = {
      {400, {400, 600, 900}},  // the second keeps 200: the old width comes back
      {564, {564, 600, 900}},  // it keeps exactly 36
      {565, {300, 600, 900}},  // it would keep 35: all three share equally
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oldSize);
    tree->ClearTree();
    site.Docked.clear();
    site.Client = Rect(0, 0, 900, 400);
    FakeClient* a = Dock("A", alLeft);
    FakeClient* b = Dock("B", alRight, a);
    FakeClient* cView = Dock("C", alRight, b);
    // The limits are set by hand so that the widths differ, 400, 200 and 300, and the equal split
    // can be told from the old layout.
    ZoneOf(a)->ZoneLimit = 400;
    ZoneOf(b)->ZoneLimit = 600;
    ZoneOf(cView)->ZoneLimit = 900;

    a->Visible = false;
    tree->ClientVisibilityChanged(a);
    // Hiding stores the size of the zone for later. The zone stays in the tree, but it takes no
    // room and reports an empty rectangle, so B now begins at 0 and keeps its end at 600.
    EXPECT_EQ(ZoneOf(a)->OldSize, 400);
    EXPECT_EQ(tree->GetControlBounds(b), Rect(0, 0, 600, 400));
    EXPECT_EQ(tree->GetControlBounds(a), TRect{});
    tree->Relayout();
    EXPECT_EQ(tree->GetControlBounds(b), Rect(0, 0, 600, 400));

    // Replaces the stored 400 by the size of the case, which tests the border of the rule without
    // building a new layout for each.
    ZoneOf(a)->OldSize = c.oldSize;
    a->Visible = true;
    tree->ClientVisibilityChanged(a);
    EXPECT_EQ(Limits(tree->TopZone()), c.limitsAfterShow);
    EXPECT_EQ(a->Bounds, Rect(0, 14, c.limitsAfterShow[0] - 8, 400));
  }
}

// A zone without a view of its own counts as visible as long as one of its children is. With B and
// C both hidden, A gets the whole site; when C returns, the inner zone takes the lower half again,
// and C fills its full width because B is still hidden.
TEST_F(DockTreeTest, HidingTheLastViewOfAnInnerZoneHidesTheZone) {
  FakeClient* a = Dock("A", alLeft);
  FakeClient* b = Dock("B", alBottom, a);
  FakeClient* c = Dock("C", alRight, b);
  TDockZone* inner = ZoneOf(b)->ParentZone;
  for (FakeClient* view : {b, c}) {
    view->Visible = false;
    tree->ClientVisibilityChanged(view);
  }
  EXPECT_FALSE(tree->ZoneVisible(inner));
  EXPECT_EQ(tree->GetControlBounds(a), Rect(0, 0, 1000, 600));
  c->Visible = true;
  tree->ClientVisibilityChanged(c);
  EXPECT_TRUE(tree->ZoneVisible(inner));
  EXPECT_EQ(tree->GetControlBounds(c), Rect(0, 300, 1000, 600));
}

// --- Hit tests, docking switch and painting --------------------------------

TEST_F(DockTreeTest, HitTestsFindControlsSplittersCaptionsAndCloseButtons) {
  FakeClient* a = Dock("A", alLeft);
  FakeClient* b = Dock("B", alRight, a);
  tree->Relayout();  // A: (0,14)-(492,600), B: (500,14)-(1000,600)
  struct Case {
    TPoint point;
    TDockHitKind kind;
    FakeClient* control;
  };
  // With A ending at 492 and B starting at 500, x = 495 lies in the gap that belongs to the
  // splitter. A y of 5 lies in the 14 pixel grabber, where the close button sits at the right end
  // and the rest is caption.
  const Case cases[] = {
      {Point(100, 100), TDockHitKind::Control, a}, {Point(700, 100), TDockHitKind::Control, b},
      {Point(495, 300), TDockHitKind::Splitter, nullptr}, {Point(100, 5), TDockHitKind::Caption, a},
      {Point(480, 5), TDockHitKind::CloseButton, a}, {Point(990, 5), TDockHitKind::CloseButton, b},
      {Point(1500, 5), TDockHitKind::None, nullptr},
  };
  for (const bool allow : {true, false}) {
    tree->SetAllowDocking(allow);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.point.X * 1000 + c.point.Y);
      const TDockHit hit = tree->HitTest(c.point);
      // While docking is off the place of the button answers None and does not turn into caption.
      // The other kinds stay the same.
      const TDockHitKind expected = !allow && c.kind == TDockHitKind::CloseButton ? TDockHitKind::None : c.kind;
      EXPECT_EQ(hit.Kind, expected);
      // The control is compared only where the hit belongs to one view; a splitter lies between
      // two.
      if (expected != TDockHitKind::None && expected != TDockHitKind::Splitter) {
        EXPECT_EQ(hit.Control, c.control);
      }
    }
  }
}

// With the grabber on the left its length runs downwards, so the button sits at the top and the
// caption below it. A's zone ends at 300, and y = 295 falls into the splitter from 292 to 300.
TEST_F(DockTreeTest, LeftGrabbersPutTheCloseButtonAtTheTop) {
  site.OnLeft = true;
  FakeClient* a = Dock("A", alLeft);
  Dock("B", alBottom, a);
  tree->Relayout();  // A: (14,0)-(1000,292)
  EXPECT_EQ(tree->HitTest(Point(5, 5)).Kind, TDockHitKind::CloseButton);
  EXPECT_EQ(tree->HitTest(Point(5, 100)).Kind, TDockHitKind::Caption);
  EXPECT_EQ(tree->HitTest(Point(300, 295)).Kind, TDockHitKind::Splitter);
}

// Black or nearly so (anti-aliased text); the grabber's own colours are light.
int BlackPixels(const QImage& image, const QRect& area) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(image.pixel(x, y)) < 96) ++count;
  return count;
}

TEST_F(DockTreeTest, CloseButtonsAreDrawnOnlyWhileDockingIsAllowed) {
  FakeClient* a = Dock("A", alLeft);
  a->Caption = "Vorschau";
  QPalette palette;
  palette.setColor(QPalette::Button, QColor(0xD4, 0xD0, 0xC8));
  palette.setColor(QPalette::Light, Qt::white);
  palette.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
  // The single view's grabber runs over the whole width, so the button lies at its right end: x
  // from 989 to 998, y from 2 to 11.
  const QRect closeArea(1000 - 11, 2, 10, 10);
  const QRect captionArea(400, 1, 200, 12);
  for (const bool allow : {true, false}) {
    tree->SetAllowDocking(allow);
    QImage image(1000, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      // The inner block ends the painter before the image is read.
      QPainter painter(&image);
      tree->PaintSite(painter, QFont(), palette);
    }
    EXPECT_EQ(BlackPixels(image, closeArea) > 0, allow);
    EXPECT_GT(BlackPixels(image, captionArea), 0) << "the caption text is drawn either way";
  }
}

// --- Splitter drag ---------------------------------------------------------

TEST_F(DockTreeTest, TheSplitterStaysInsideTheRoomOfItsTwoZones) {
  struct Case {
    std::int32_t to;
    std::int32_t position;  // where the drag is limited to
    std::int32_t limit;     // the left view's limit after the relayout
  };
  const Case cases[] = {
      {5, 14, 50},  // at least 14 past the zone's start; the relayout's floor then lifts it to 50
      {300, 300, 304},
      {995, 986, 990},  // at most 14 before the next limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    tree->ClearTree();
    site.Docked.clear();
    FakeClient* a = Dock("A", alLeft);
    FakeClient* b = Dock("B", alRight, a);
    tree->Relayout();
    // A's limit is 500 and its splitter covers 492 to 500, so the drag starts in the middle.
    ASSERT_TRUE(tree->BeginSplitterDrag(Point(496, 300)));
    EXPECT_TRUE(tree->IsSizing());
    // Only the coordinate across the splitter is limited. The y of 40 comes back unchanged
    // although the drag began at 300.
    EXPECT_EQ(tree->MoveSplitter(Point(c.to, 40)), Point(c.position, 40));
    EXPECT_EQ(tree->SplitterDragRect(), Rect(c.position - 4, 0, c.position + 4, 600));
    tree->EndSplitterDrag();
    EXPECT_FALSE(tree->IsSizing());
    EXPECT_EQ(tree->ZoneLimitOf(ZoneOf(a)), c.limit);
    EXPECT_EQ(tree->GetControlBounds(b), Rect(c.limit, 0, 1000, 600));
    // The drag stores the sizes it was given, before the relayout applies its floor. In the first
    // case A's fixed size is 14 + 4 = 18 and B's 982, although A's limit then becomes 50.
    EXPECT_EQ(ZoneOf(a)->FixedSize, c.position + 4);
    EXPECT_EQ(ZoneOf(b)->FixedSize, 1000 - (c.position + 4));
  }
  EXPECT_FALSE(tree->BeginSplitterDrag(Point(100, 100))) << "a point in a view is no splitter";
}

// The splitter between P and Q could go down to 586 by its own two zones. But Q holds the splitter
// between D and E, whose zone ends at 450, and crossing it would leave D no height, so the drag
// stops 14 before it at 436.
TEST_F(DockTreeTest, AnInnerZonesSplitterStopsBeforeTheNextSplitterBesideIt) {
  // top (horizontal): [P (vertical): [A | B] / Q (vertical): [C | R (horizontal): [D / E]]]
  FakeClient* a = Dock("A", alLeft);
  FakeClient* c = Dock("C", alBottom, a);
  Dock("B", alRight, a);
  FakeClient* d = Dock("D", alRight, c);
  Dock("E", alBottom, d);
  TDockZone* inner = ZoneOf(a)->ParentZone;
  ASSERT_EQ(inner->Orientation, doVertical);
  ASSERT_EQ(tree->ZoneLimitOf(inner), 300);
  // D and E share the lower half: 300 + 300 / 2 = 450.
  ASSERT_EQ(tree->ZoneLimitOf(ZoneOf(d)), 450);
  ASSERT_TRUE(tree->BeginSplitterDrag(Point(100, 296)));
  EXPECT_EQ(tree->MoveSplitter(Point(100, 590)).Y, 450 - 14);
  EXPECT_EQ(tree->MoveSplitter(Point(100, 400)).Y, 400);
  // Only EndSplitterDrag moves the limit. Cancelling after two moves leaves it at 300.
  tree->CancelSplitterDrag();
  EXPECT_FALSE(tree->IsSizing());
  EXPECT_EQ(tree->ZoneLimitOf(inner), 300);
}

// --- Drop preview ----------------------------------------------------------

TEST_F(DockTreeTest, ThePreviewHalvesTheSiteOrTheViewDroppedOn) {
  FakeClient* dragged = site.MakeView("Dragged");
  EXPECT_EQ(tree->PositionDockRect(dragged, nullptr, alLeft), Rect(0, 0, 1000, 600));
  FakeClient* a = Dock("A", alLeft);
  EXPECT_EQ(tree->PositionDockRect(dragged, a, alLeft), Rect(0, 0, 500, 600));
  EXPECT_EQ(tree->PositionDockRect(dragged, nullptr, alBottom), Rect(0, 300, 1000, 600));
  FakeClient* b = Dock("B", alRight, a);
  tree->Relayout();  // B: (500,14)-(1000,600)
  EXPECT_EQ(tree->PositionDockRect(dragged, b, alTop), Rect(500, 14, 1000, 307));
  EXPECT_EQ(tree->PositionDockRect(dragged, b, alRight), Rect(750, 14, 1000, 600));
}

// --- The record ------------------------------------------------------------

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because a plain char may be negative for bytes from 0x80 on and would then give an
  // index outside the digits.
  for (unsigned char byte : bytes) {
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

// Fixes the stored format byte by byte. Numbers are little-endian, so E8030000 is 0x3E8, which is
// 1000. A name is its length followed by its characters. The record has 12 bytes of head, 33 for
// the top zone, 34 for each view with a one-letter name and 4 for the end: 117 in all. A change
// here means that layouts stored earlier may no longer load.
TEST_F(DockTreeTest, TheRecordOfTwoViewsSideBySide) {
  FakeClient* a = Dock("A", alLeft);
  Dock("B", alRight, a);
  const std::string expected =
      "00000400"          // tree version 0x00040000
      "00000000"          // no hidden clients
      "E8030000"          // top extent 1000 (the width of the vertical top zone)
      // top zone: level 0, vertical, limit 600 (its height), no control, shares -1.0, fixed size -1
      "00000000" "02" "58020000" "00000000" "000000000000F0BF" "000000000000F0BF" "FFFFFFFF"
      // A: level 1, no orientation, limit 500, "A", width share 0.5, height share -1.0, fixed size 500
      // (the size B left it, not the whole width it had before)
      "01000000" "00" "F4010000" "0100000041" "000000000000E03F" "000000000000F0BF" "F4010000"
      // B: level 1, limit 1000, "B", width share 0.5, fixed size 200 (capped)
      "01000000" "00" "E8030000" "0100000042" "000000000000E03F" "000000000000F0BF" "C8000000"
      "FFFFFFFF";  // end
  EXPECT_EQ(Hex(Save()), expected);
}

TEST_F(DockTreeTest, SaveLoadSaveGivesTheSameBytes) {
  FakeClient* a = Dock("A", alLeft);
  FakeClient* b = Dock("B", alRight, a);
  FakeClient* c = Dock("C", alBottom, b);
  Dock("D", alTop, nullptr);
  // A client without a zone. It can only reach the record through the list of hidden clients at
  // its head.
  FakeClient* hidden = site.MakeView("Hidden");
  hidden->Visible = false;
  site.AdoptClient(hidden);
  tree->Relayout();
  // D fills the upper half, so the splitter beside A has to be grabbed at a y in the lower half.
  ASSERT_TRUE(tree->BeginSplitterDrag(Point(tree->ZoneLimitOf(ZoneOf(a)) - 4, 400)));
  tree->MoveSplitter(Point(333, 400));
  tree->EndSplitterDrag();
  (void)c;
  const std::string first = Save();

  FakeSite other;
  // The other site knows the views by name but has none docked. The five docked clients after the
  // load prove that loading looks them up and adopts them, the hidden one included.
  for (const char* name : {"A", "B", "C", "D", "Hidden"}) other.MakeView(name);
  TViewManagerDockTree loaded(&other);
  ASSERT_TRUE(Load(loaded, first));
  EXPECT_FALSE(other.FindClient("Hidden")->IsVisible());
  ASSERT_EQ(other.Docked.size(), 5u);
  TMemoryStream again;
  loaded.SaveToStream(&again);
  EXPECT_EQ(Hex(std::string(static_cast<const char*>(again.Memory()), static_cast<std::size_t>(again.GetSize()))),
            Hex(first));
  // The loaded views got the bounds of their zones.
  auto* loadedB = static_cast<FakeClient*>(other.FindClient("B"));
  EXPECT_EQ(loaded.GetControlBounds(loadedB), tree->GetControlBounds(b));
  EXPECT_EQ(loadedB->Bounds, b->Bounds);
}

// Loading finds a view by its name, so a record with an empty one could not be restored. The error
// comes before a single byte reaches the stream, and the exact message is part of the test.
TEST_F(DockTreeTest, SavingAViewWithoutANameRaises) {
  FakeClient* a = Dock("A", alLeft);
  Dock("", alRight, a);
  TMemoryStream stream;
  try {
    tree->SaveToStream(&stream);
    FAIL() << "no error";
  } catch (const EDockTreeError& error) {
    EXPECT_STREQ(error.what(), "Angedocktes Steuerelement muss einen Namen haben.");
  }
  EXPECT_EQ(stream.GetSize(), 0);
}

// The orientation of the parent decides whether the end of the previous sibling is an x or a y
// value. Without it the start of C's zone cannot be computed, and the tree raises instead of
// returning a wrong place. A's path to the top does not pass the changed zone, so its start is
// still found.
TEST_F(DockTreeTest, AZoneStartUnderAParentWithoutOrientationRaises) {
  FakeClient* a = Dock("A", alLeft);
  FakeClient* b = Dock("B", alRight, a);
  FakeClient* c = Dock("C", alBottom, b);
  ZoneOf(c)->ParentZone->Orientation = doNoOrient;  // what no checked record gives
  EXPECT_THROW(tree->ZoneLeft(ZoneOf(c)), EDockTreeError);
  EXPECT_THROW(tree->LimitBegin(ZoneOf(c)), EDockTreeError);
  EXPECT_NO_THROW(tree->ZoneLeft(ZoneOf(a)));
}

// Record building for the hostile cases.
struct RecordWriter {
  std::string bytes;
  RecordWriter& I32(std::int32_t v) {
    bytes.append(reinterpret_cast<const char*>(&v), 4);
    return *this;
  }
  RecordWriter& U8(std::uint8_t v) {
    bytes += static_cast<char>(v);
    return *this;
  }
  RecordWriter& F64(double v) {
    bytes.append(reinterpret_cast<const char*>(&v), 8);
    return *this;
  }
  // The length comes first and nothing ends the text. An empty name, as zones without a view have
  // it, is four zero bytes.
  RecordWriter& Name(const std::string& name) {
    I32(static_cast<std::int32_t>(name.size()));
    bytes += name;
    return *this;
  }
  // Writes the version, the names of the hidden views and a top extent of 1000, the width of the
  // test site.
  RecordWriter& Head(const std::vector<std::string>& hidden = {}) {
    I32(0x40000).I32(static_cast<std::int32_t>(hidden.size()));
    for (const std::string& name : hidden) Name(name);
    return I32(1000);
  }
  // Zones follow each other with the parent before its children, and the level alone tells where
  // one belongs. The shares default to -1.0 and the fixed size is -1, as in the saved top zone.
  RecordWriter& Zone(std::int32_t level, std::uint8_t orientation, std::int32_t limit, const std::string& name,
                     double widthShare = -1.0, double heightShare = -1.0) {
    return I32(level).U8(orientation).I32(limit).Name(name).F64(widthShare).F64(heightShare).I32(-1);
  }
  // The -1 stands where the next zone's level would be, which is why -2 is a bad level and not
  // another end.
  RecordWriter& End() { return I32(-1); }
};

TEST_F(DockTreeTest, HostileRecordsAnswerFalseAndLeaveTheTreeAsItWas) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The counts and lengths near the largest 32-bit value matter most: they must be compared with
  // the bytes that are left before anything is reserved or added up. The level cases follow from
  // one rule: the first zone has level 0, there is just one of these, and a later zone is at most
  // one level deeper than the one before it.
  std::vector<Case> cases = {
      {"level jump", RecordWriter().Head().Zone(0, 2, 600, "").Zone(2, 0, 500, "A").End().bytes},
      {"first level not 0", RecordWriter().Head().Zone(1, 0, 500, "A").End().bytes},
      {"second top zone", RecordWriter().Head().Zone(0, 2, 600, "").Zone(0, 2, 600, "").End().bytes},
      {"negative level", RecordWriter().Head().Zone(0, 2, 600, "").Zone(-2, 0, 1, "A").End().bytes},
      {"orientation 3", RecordWriter().Head().Zone(0, 3, 600, "").End().bytes},
      {"NaN share", RecordWriter().Head().Zone(0, 2, 600, "").Zone(1, 0, 500, "A", nan).End().bytes},
      {"infinite share", RecordWriter().Head().Zone(0, 2, 600, "").Zone(1, 0, 500, "A", -1.0, inf).End().bytes},
      {"huge hidden count", RecordWriter().I32(0x40000).I32(0x7FFFFFFF).Name("A").bytes},
      {"negative hidden count", RecordWriter().I32(0x40000).I32(-5).I32(1000).End().bytes},
      {"name beyond the data", RecordWriter().Head().I32(0).U8(0).I32(1).I32(0x7FFFFFF0).bytes},
      {"no end marker", RecordWriter().Head().Zone(0, 2, 600, "").bytes},
      {"a control in the top zone", RecordWriter().Head().Zone(0, 0, 600, "A").End().bytes},
      {"a control zone with children",
       RecordWriter().Head().Zone(0, 2, 600, "").Zone(1, 1, 500, "A").Zone(2, 0, 1, "B").End().bytes},
      {"children without orientation",
       RecordWriter().Head().Zone(0, 2, 600, "").Zone(1, 0, 500, "").Zone(2, 0, 1, "A").End().bytes},
      {"two children of a top zone without orientation",
       RecordWriter().Head().Zone(0, 0, 600, "").Zone(1, 0, 500, "A").Zone(1, 0, 900, "B").End().bytes},
      {"a view in two zones",
       RecordWriter().Head().Zone(0, 2, 600, "").Zone(1, 0, 500, "A").Zone(1, 0, 900, "A").End().bytes},
  };
  {
    RecordWriter deep;
    deep.Head().Zone(0, 2, 600, "");
    // One level more than the tree accepts. The orientations alternate from level to level, as
    // they do in a tree built by docking.
    for (int level = 1; level <= TViewManagerDockTree::MaxRecordDepth + 1; ++level)
      deep.Zone(level, level % 2 ? 1 : 2, 10, "");
    cases.push_back({"too deep", deep.End().bytes});
  }
  FakeClient* a = Dock("A", alLeft);
  Dock("B", alRight, a);
  const std::string before = Save();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Load(*tree, c.bytes));
    // Loading has to check the whole record before it changes the tree. All cases run against the
    // same tree, so damage done by one would also show in those after it.
    EXPECT_EQ(Save(), before);
  }
  // Every cut of a good record fails the same way.
  for (std::size_t length = 0; length < before.size(); ++length) {
    SCOPED_TRACE(length);
    ASSERT_FALSE(Load(*tree, before.substr(0, length)));
  }
  ASSERT_EQ(Save(), before);
}

// Zones that cannot be filled leave no gap. A ends at 300 and the next zone that remains is B,
// which begins there and ends at 1000, so it also gets the room from 300 to 700 that the two
// dropped zones had.
TEST_F(DockTreeTest, AZoneWhoseViewIsUnknownOrHiddenIsDropped) {
  site.MakeView("A");
  site.MakeView("B");
  site.MakeView("Hidden");
  const std::string record = RecordWriter()
                                 .Head({"Hidden"})
                                 .Zone(0, 2, 600, "")
                                 .Zone(1, 0, 300, "A", 0.3)
                                 .Zone(1, 0, 600, "Unknown", 0.3)
                                 .Zone(1, 0, 700, "Hidden", 0.1)
                                 .Zone(1, 0, 1000, "B", 0.4)
                                 .End()
                                 .bytes;
  ASSERT_TRUE(Load(*tree, record));
  std::vector<std::string> names;
  for (TDockZone* zone : Children(tree->TopZone())) names.push_back(zone->ChildControl->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(site.FindClient("Hidden")->IsVisible());
  auto* b = static_cast<FakeClient*>(site.FindClient("B"));
  EXPECT_EQ(tree->GetControlBounds(b), Rect(300, 0, 1000, 600));
  EXPECT_EQ(b->Orientation, doVertical);
}

// A top zone without orientation is accepted as long as it has a single child. Hiding both views
// makes even the top zone invisible, and showing them in the reverse order, B first, must still
// fill the site from 0 to 1000 without a gap. The split itself is left open, since the record
// gives no shares.
TEST_F(DockTreeTest, AllViewsBelowATopZoneWithoutOrientationCanBeHiddenAndShown) {
  // A top zone without orientation around one inner zone: [A | B].
  FakeClient* a = site.MakeView("A");
  FakeClient* b = site.MakeView("B");
  ASSERT_TRUE(Load(*tree, RecordWriter()
                              .Head()
                              .Zone(0, 0, 600, "")
                              .Zone(1, 2, 600, "")
                              .Zone(2, 0, 400, "A")
                              .Zone(2, 0, 1000, "B")
                              .End()
                              .bytes));
  EXPECT_EQ(tree->GetControlBounds(a), Rect(0, 0, 400, 600));
  for (FakeClient* view : {a, b}) {
    view->Visible = false;
    tree->ClientVisibilityChanged(view);
  }
  EXPECT_FALSE(tree->ZoneVisible(tree->TopZone()));
  for (FakeClient* view : {b, a}) {
    view->Visible = true;
    tree->ClientVisibilityChanged(view);
  }
  tree->Relayout();
  EXPECT_EQ(tree->GetControlBounds(b).Right, 1000);
  EXPECT_EQ(tree->GetControlBounds(a).Left, 0);
  EXPECT_EQ(tree->GetControlBounds(a).Right, tree->GetControlBounds(b).Left);
}

// The second argument says how many bytes from the present position belong to the record. One less
// than its size cuts the end marker and fails, although the stream itself goes on. Four more,
// covering the tail, is fine: reading stops at the end marker.
TEST_F(DockTreeTest, ARecordCanBeReadFromTheMiddleOfAStreamWithinItsBytes) {
  FakeClient* a = Dock("A", alLeft);
  Dock("B", alRight, a);
  const std::string record = Save();
  TMemoryStream stream;
  stream.WriteBuffer("xyz", 3);
  stream.WriteBuffer(record.data(), static_cast<std::int64_t>(record.size()));
  stream.WriteBuffer("tail", 4);
  stream.SetPosition(3);
  EXPECT_FALSE(tree->LoadFromStream(&stream, static_cast<std::int64_t>(record.size()) - 1));
  // The failed load may have moved the position, so it is set again to the start of the record.
  stream.SetPosition(3);
  EXPECT_TRUE(tree->LoadFromStream(&stream, static_cast<std::int64_t>(record.size()) + 4));
  // The load leaves the position right behind the record, 3 + 117 = 120, so that a caller can go
  // on reading the data that follows.
  EXPECT_EQ(stream.GetPosition(), 3 + static_cast<std::int64_t>(record.size()));
  EXPECT_EQ(Save(), record);
}

}  // namespace
