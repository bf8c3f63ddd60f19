// The storyboard view over real slideshows in an offscreen window: nodes
// built lazily from the object lists, folders freed on collapse, change
// records filtered to what a cell shows, the hint, the scroll bars and the
// size slider; its settings and the helpers it formats and measures with.
#include "browser/catalog/CatalogViewUnit.h"

#include "browser/catalog/CatalogViewProperties.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "framework/GlobalPaths.h"
#include "framework/ProgramPropertiesUnit.h"
#include "pictures/Bitmap32.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowTestObjects.h"
#include "slideshow/ThumbnailProperties.h"
#include "slideshow/UpdateList.h"
#include "views/SettingsTestTools.h"
#include "views/settings/MainPropertiesUnit.h"

#include <QApplication>
#include <QScrollBar>
#include <QSlider>
#include <QWidget>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

// --- the helpers ---

TEST(CatalogViewFormatDuration, MinutesSecondsAndThreeDigitMilliseconds) {
  // Time is cut, not rounded: 999 ms gives "0:00". Minutes do not roll over into hours, so 3600000
  // ms is "60:00". Milliseconds appear when asked for and not zero, padded to three digits: 65004
  // is 65 s and 4 ms, which gives "1:05.004", while 65000 stays "1:05".
  struct Case {
    std::int64_t ms;
    bool withMs;
    const char* text;
  };
  const Case cases[] = {
      {0, true, "0:00"},
      {999, false, "0:00"},
      {65000, false, "1:05"},
      {65000, true, "1:05"},
      {65004, true, "1:05.004"},
      {65400, true, "1:05.400"},
      {65400, false, "1:05"},
      {125400, false, "2:05"},
      {59999, true, "0:59.999"},
      {3600000, false, "60:00"},
      {-1500, true, "-0:01.500"},
      {std::int64_t(INT32_MAX), true, "35791:23.647"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.ms, c.withMs), c.text) << c.ms << " " << c.withMs;
  // The most negative value has no positive counterpart in 64 bits, so a plain negation would
  // overflow. Just the sign is checked here.
  EXPECT_EQ(FormatDuration(INT64_MIN, false).front(), '-');
}

TEST(CatalogViewScrollBars, RangePageMaximumAndSteps) {
  // Range is the content minus the control, at least 0. Page is the control's extent, but at most
  // Range - 1, and Maximum is Range plus Page. For 1000 in 800 that is 200, 199 and 399. The small
  // step is a fifth of the page, 199 / 5 = 39, and the large one the whole page; neither falls
  // below 1, even when there is nothing to scroll and the bar is disabled.
  struct Case {
    std::int32_t content, control;
    TScrollBarSettings expected;
  };
  const Case cases[] = {
      {1000, 800, {200, 199, 399, 39, 199, true}},
      {800, 800, {0, 0, 0, 1, 1, false}},
      {500, 800, {0, 0, 0, 1, 1, false}},
      {801, 800, {1, 0, 1, 1, 1, true}},
      {802, 800, {2, 1, 3, 1, 1, true}},
      {5000, 800, {4200, 800, 5000, 160, 800, true}},
      // A control without extent (not yet laid out).
      {100, 0, {100, 0, 100, 1, 1, true}},
      {0, 0, {0, 0, 0, 1, 1, false}},
      {INT32_MAX, 0, {INT32_MAX, 0, INT32_MAX, 1, 1, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.content) + " in " + std::to_string(c.control));
    const TScrollBarSettings s = ComputeScrollBarSettings(c.content, c.control);
    EXPECT_EQ(s.Range, c.expected.Range);
    EXPECT_EQ(s.Page, c.expected.Page);
    EXPECT_EQ(s.Maximum, c.expected.Maximum);
    EXPECT_EQ(s.SmallChange, c.expected.SmallChange);
    EXPECT_EQ(s.LargeChange, c.expected.LargeChange);
    EXPECT_EQ(s.Enabled, c.expected.Enabled);
  }
}

TEST(CatalogViewScaledThumbnail, SliderCentreIsTheSettingsSize) {
  // The size is extent * position / 50, cut to a whole number: 120 at 8 is 960 / 50 = 19. Below 16
  // it is raised to 16, as for 120 at 7, but not beyond the extent itself, so 10 stays 10 at
  // position 0. A negative extent gives 0, and a doubled INT32_MAX is held at INT32_MAX instead of
  // overflowing.
  struct Case {
    std::int32_t extent, position, scaled;
  };
  // The low end keeps a small picture; never more than the settings' own.
  const Case cases[] = {{120, 0, 16}, {120, 50, 120}, {120, 100, 240}, {120, 25, 60}, {90, 1, 16},
                        {120, 7, 16}, {120, 8, 19},   {10, 0, 10},     {10, 50, 10}, {-5, 50, 0},
                        {120, -3, 16}, {INT32_MAX, 100, INT32_MAX}};
  for (const Case& c : cases)
    EXPECT_EQ(ScaledThumbnailExtent(c.extent, c.position), c.scaled) << c.extent << "@" << c.position;
}

// --- the settings ---

TEST(CatalogViewProperties, TwoBytesAfterTheBaseAndATruncatedReadFails) {
  using namespace viewstest;
  TOwnedObject<TCatalogViewProperties> defaults(NewObject<TCatalogViewProperties>());
  EXPECT_TRUE(defaults->ShowFilenames);
  EXPECT_FALSE(defaults->ShowHints);
  std::string names;
  defaults->GetEditorFrameClassNames(names);
  EXPECT_EQ(names, "TCatalogViewPropertyEditorFrame");

  // Each of the four combinations makes the round trip. The two switches differ in half of them,
  // which would show if they were stored in the wrong order.
  for (const bool filenames : {false, true})
    for (const bool hints : {false, true}) {
      TOwnedObject<TCatalogViewProperties> settings(NewObject<TCatalogViewProperties>());
      settings->ShowFilenames = filenames;
      settings->ShowHints = hints;
      const Bytes stored = StoredForm(settings.get());
      // The stored form is an exact layout, one byte for each switch with the file names first.
      // Changing the order or adding a byte makes settings written before unreadable or wrong.
      EXPECT_EQ(stored, (Bytes{std::uint8_t(filenames), std::uint8_t(hints)}));
      TOwnedObject<TCatalogViewProperties> read(NewObject<TCatalogViewProperties>());
      // Starts from the opposite values, so a load that reports success without setting anything
      // is caught.
      read->ShowFilenames = !filenames;
      read->ShowHints = !hints;
      ASSERT_TRUE(LoadStored(read.get(), stored));
      EXPECT_EQ(read->ShowFilenames, filenames);
      EXPECT_EQ(read->ShowHints, hints);
    }

  TOwnedObject<TCatalogViewProperties> read(NewObject<TCatalogViewProperties>());
  // No byte and one byte are both too short for the two switches, and the load has to say so
  // instead of filling in the rest.
  EXPECT_FALSE(LoadStored(read.get(), {}));
  EXPECT_FALSE(LoadStored(read.get(), {0}));
  // Any byte but 0 reads as on.
  ASSERT_TRUE(LoadStored(read.get(), {2, 0x80}));
  // Neither 2 nor 0x80 has the lowest bit set, so a read that looked at that bit alone would fail
  // here.
  EXPECT_TRUE(read->ShowFilenames);
  EXPECT_TRUE(read->ShowHints);
}

// --- the view ---

class CatalogViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    Show.reset(NewObject<TSlideShow>());
    Selection.reset(NewObject<TSlideShowObjectList>(nullptr, false));
    // A fatal failure in SetUp keeps the test body from running, so the lines below and the tests
    // can rely on the properties being there.
    ASSERT_NE(Show->ThumbnailProperties(), nullptr);
    Show->ThumbnailProperties()->Expert = true;
    // The slider and cell sizes expected further down are worked out from this 100 by 60; change
    // them together.
    Show->ThumbnailProperties()->Width = 100;
    Show->ThumbnailProperties()->Height = 60;
    Window = std::make_unique<QWidget>();
    Window->resize(320, 260);
    View = NewObject<TCatalogView>(Window.get());
    View->setGeometry(0, 0, 320, 260);
    Window->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    // The window takes the view with it, and the view may still point to the selection and the
    // slideshow, so it has to go before them.
    Window.reset();
    Selection.reset();
    Show.reset();
  }

  TTestObject* AddNamed(const std::string& name, std::int32_t duration = 0) {
    TTestObject* obj = MakeNamed(name, duration);
    Show->Objects()->Add(obj);
    return obj;
  }
  TTestCollection* AddCollection(const std::string& name, int children) {
    TTestCollection* obj = MakeCollection(name);
    Show->Objects()->Add(obj);
    // Made even when there are no children, so a collection with an empty list can be told from
    // one that never had a list.
    obj->CreateChildList();
    // CreateChildList is called again for each child and has to hand back the list that is already
    // there, otherwise the earlier children would be lost. The names are the collection's with a
    // number: C0, C1.
    for (int i = 0; i < children; ++i) obj->CreateChildList()->Add(MakeNamed(name + std::to_string(i)));
    return obj;
  }
  void Connect() {
    View->SetSlideShow(Show.get(), Selection.get());
    // Building the slideshow may have left change records. They are dropped so that a test sees
    // just the changes it makes itself.
    Show->Changes()->Clear();
    QApplication::processEvents();
  }
  TSlideShowCatalog* Catalog() { return View->Catalog; }
  // Leaves the node as it is, so that a test can ask whether it was initialised; pass the result
  // through Initialised before asking for its object. Gives null past the end.
  TVirtualTreeDataNode* TopNode(int index) {
    TVirtualTreeDataNode* node = Catalog()->GetFirst();
    for (int i = 0; i < index && node != nullptr; ++i) node = node->NextSibling;
    return node;
  }
  // Does what coming into view would do for a node, and passes null through, so it can be wrapped
  // around TopNode.
  TVirtualTreeDataNode* Initialised(TVirtualTreeDataNode* node) {
    if (node != nullptr && !node->IsInitialized()) Catalog()->ReinitNode(node, false);
    return node;
  }
  // Needs a node that is not null. Each child is initialised before its object is asked for,
  // because children may not have been in view yet.
  std::vector<std::string> ChildNames(TVirtualTreeDataNode* node) {
    std::vector<std::string> names;
    for (TVirtualTreeDataNode* child = node->FirstChild; child != nullptr; child = child->NextSibling)
      names.push_back(NameOf(View->GetNodeObject(Initialised(child))));
    return names;
  }

  TOwnedObject<TSlideShow> Show;
  TOwnedObject<TSlideShowObjectList> Selection;
  std::unique_ptr<QWidget> Window;
  TCatalogView* View = nullptr;
};

TEST_F(CatalogViewTest, FormAndDefaults) {
  EXPECT_EQ(TCatalogView::DefaultCaption(), "Storyboard");
  // The range of 0 to 100 with 50 at rest matches ScaledThumbnailExtent, where 50 gives the size
  // from the settings and 100 twice that size.
  EXPECT_EQ(View->SizeTrackBar->minimum(), 0);
  EXPECT_EQ(View->SizeTrackBar->maximum(), 100);
  EXPECT_EQ(View->SizeTrackBar->value(), 50);
  EXPECT_EQ(View->SizeTrackBar->tickInterval(), 10);
  EXPECT_EQ(View->Panel2->height(), 20);
  EXPECT_EQ(View->Panel3->width(), 18);
  EXPECT_EQ(View->Panel5->width(), 88);
  EXPECT_EQ(Catalog()->Border(), 15);
  EXPECT_TRUE(Catalog()->AutoScroll());
  // Must be off for nodes to wait for their initialisation until they come into view, which the
  // next test relies on.
  EXPECT_FALSE(Catalog()->InitAllNodes());
  EXPECT_EQ(Catalog()->ThumbnailStretchFilter(), sfNearest);
  // Every drop adapter the base view inserts with is there.
  EXPECT_NE(View->GetObjectDropAdapter(), nullptr);
  EXPECT_NE(View->GetReferenceDropAdapter(), nullptr);
  EXPECT_NE(View->GetFileDropAdapter(), nullptr);
  EXPECT_NE(View->GetPresetDropAdapter(), nullptr);
  EXPECT_EQ(View->GetTreeControl(), Catalog());
}

TEST_F(CatalogViewTest, TwelveObjectsGiveTwelveNodesInitialisedOnlyWhenInView) {
  std::vector<TTestObject*> objects;
  for (int i = 0; i < 12; ++i) objects.push_back(AddNamed("o" + std::to_string(i)));
  Connect();
  // The nodes themselves exist at once, one for each object. What waits is their initialisation,
  // which painting brings about for the cells in view.
  ASSERT_EQ(Catalog()->RootNodeCount(), 12);

  Catalog()->PaintAll();
  int initialised = 0;
  for (int i = 0; i < 12; ++i)
    if (TopNode(i)->IsInitialized()) ++initialised;
  // The exact number depends on the cell height, which includes a caption this fixture does not
  // fix, so the test asks for some but not all.
  EXPECT_GT(initialised, 0);
  EXPECT_LT(initialised, 12);
  EXPECT_TRUE(TopNode(0)->IsInitialized());
  EXPECT_FALSE(TopNode(11)->IsInitialized());
  EXPECT_EQ(View->GetNodeObject(TopNode(0)), objects[0]);

  // Scrolled to the end through the vertical bar.
  View->OffsetYScrollBar->setValue(View->OffsetYScrollBar->maximum());
  EXPECT_GT(Catalog()->GetOffsetY(), 0);
  Catalog()->PaintAll();
  EXPECT_TRUE(TopNode(11)->IsInitialized());
  EXPECT_EQ(View->GetNodeObject(TopNode(11)), objects[11]);
  // The way back from object to node has to agree with the way from node to object checked one
  // line above.
  EXPECT_EQ(View->GetNodeOfObject(objects[11]), TopNode(11));

  // The catalog scrolled by itself: the bar follows.
  Catalog()->SetOffsetY(0);
  EXPECT_EQ(View->OffsetYScrollBar->value(), 0);
}

TEST_F(CatalogViewTest, ScrollBarsFollowTheContentAndTheControl) {
  for (int i = 0; i < 12; ++i) AddNamed("o" + std::to_string(i));
  Connect();
  const TRect client = Catalog()->GetClientRect();
  // The expected values come from the helper that has its own test above, so this one checks just
  // that they arrive at the bars.
  const TScrollBarSettings vertical = ComputeScrollBarSettings(Catalog()->GetContentHeight(), client.Height());
  ASSERT_TRUE(vertical.Enabled) << "twelve cells must not fit";
  EXPECT_TRUE(View->OffsetYScrollBar->isEnabled());
  // Qt's maximum is the largest value the bar can take, which is Range. The Maximum of the
  // settings includes the page, so for 1000 in 800 it would be 399 and let the bar run past the
  // end at 200.
  EXPECT_EQ(View->OffsetYScrollBar->maximum(), vertical.Range);
  EXPECT_EQ(View->OffsetYScrollBar->singleStep(), vertical.SmallChange);
  EXPECT_EQ(View->OffsetYScrollBar->pageStep(), vertical.LargeChange);
  // The content is as wide as the control.
  EXPECT_FALSE(View->OffsetXScrollBar->isEnabled());
  EXPECT_EQ(View->OffsetXScrollBar->maximum(), 0);

  // Fewer objects than fit: nothing to scroll.
  TOwnedObject<TSlideShow> small(NewObject<TSlideShow>());
  small->Objects()->Add(MakeNamed("x"));
  View->SetSlideShow(small.get(), Selection.get());
  EXPECT_FALSE(View->OffsetYScrollBar->isEnabled());
  // This slideshow is local and is destroyed at the end of the test, before TearDown removes the
  // view, so the view has to let go of it here.
  View->SetSlideShow(nullptr, nullptr);
}

TEST_F(CatalogViewTest, SliderScalesTheThumbnailSizeOfTheSettings) {
  AddNamed("a");
  Connect();
  // Connecting applied the centre position at once.
  EXPECT_EQ(Catalog()->NodeWidth(), 100 + 30);
  EXPECT_FALSE(Catalog()->CacheSizeTimerActive());
  // The caption's height is measured here and not written down, since it is not fixed by the test.
  // It has to stay the same at all slider positions below.
  const std::int32_t caption = Catalog()->NodeHeight() - (60 + 30);
  struct Case {
    int position;
    std::int32_t width, height;
  };
  // With 100 by 60 from the settings, position 25 gives 50 by 30, and position 0 is raised to 16
  // by 16. The slider already stands at 50, so that case comes last: QSlider signals no change
  // when it is given the value it has.
  const Case cases[] = {{0, 16, 16}, {100, 200, 120}, {25, 50, 30}, {50, 100, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    View->SizeTrackBar->setValue(c.position);
    EXPECT_EQ(Catalog()->NodeWidth(), c.width + 30);
    EXPECT_EQ(Catalog()->NodeHeight(), c.height + 30 + caption);
    // Dragging the slider re-makes the thumbnails a moment later.
    EXPECT_TRUE(Catalog()->CacheSizeTimerActive());
  }
}

TEST_F(CatalogViewTest, TheSmallestSliderPositionStillDrawsTheCells) {
  for (int i = 0; i < 3; ++i) AddNamed("o" + std::to_string(i));
  Connect();
  View->SizeTrackBar->setValue(View->SizeTrackBar->minimum());
  Catalog()->PaintAll();
  const TRect cell = Catalog()->GetNodeRect(TopNode(0));
  // A cell no wider than its two borders would have no room for a picture, and the count below
  // would mean nothing. At the low end it is 16 + 30 = 46 wide.
  ASSERT_GT(cell.Width(), 2 * Catalog()->Border());
  // The empty area below the one row of cells shows the background.
  TBitmap32* buffer = Catalog()->Buffer();
  // The bottom right pixel serves as the sample of the background, so the row of cells must not
  // reach that corner.
  const TColor32 background = buffer->Pixel(buffer->Width() - 1, buffer->Height() - 1);
  int drawn = 0;
  for (std::int32_t y = cell.Top; y < cell.Bottom; ++y)
    for (std::int32_t x = cell.Left; x < cell.Right; ++x) drawn += buffer->Pixel(x, y) != background;
  // At least the outline round the 16-pixel picture (the test objects have
  // no thumbnail) and its shadow; a cell of the border alone draws nothing.
  EXPECT_GT(drawn, 4 * 16) << drawn;
}

TEST_F(CatalogViewTest, PropertiesChangedTakesTheSwitchesAndCentresTheSlider) {
  AddNamed("a");
  Connect();
  TCatalogViewProperties* settings = GetCatalogViewProperties();
  ASSERT_NE(settings, nullptr) << "the unit's entry";
  TMainProperties* main = GetMainProperties();
  ASSERT_NE(main, nullptr);
  // These settings are shared by the whole test program, so they are kept here and put back at the
  // end. The checks in between are EXPECTs, which carry on after a failure and so let the
  // restoring run.
  const bool oldNames = settings->ShowFilenames, oldHints = settings->ShowHints, oldFollow = main->FollowSelection;

  // Position 80 makes the cells 100 * 80 / 50 + 30 = 190 wide, well apart from the 130 of the
  // centre, so the two can be told apart below.
  View->SizeTrackBar->setValue(80);
  const std::int32_t width = Catalog()->NodeWidth();
  settings->ShowFilenames = false;
  settings->ShowHints = true;
  // Turned round instead of set to a fixed value, so the check shows a change whatever the setting
  // was before.
  main->FollowSelection = !oldFollow;
  View->PropertiesChanged();
  EXPECT_FALSE(Catalog()->ShowFilenames());
  EXPECT_TRUE(Catalog()->ShowHint());
  EXPECT_EQ(View->GetFollowSelection(), !oldFollow);
  EXPECT_EQ(View->SizeTrackBar->value(), 50);
  // The slider moved back without its event: the cells stay until a refresh.
  EXPECT_EQ(Catalog()->NodeWidth(), width);
  View->RefreshView();
  EXPECT_EQ(Catalog()->NodeWidth(), 130);

  settings->ShowFilenames = oldNames;
  settings->ShowHints = oldHints;
  main->FollowSelection = oldFollow;
  View->PropertiesChanged();
}

TEST_F(CatalogViewTest, HasChildrenFollowsTheChildList) {
  AddNamed("A");
  AddCollection("C", 2);
  AddCollection("E", 0);
  Show->Objects()->Add(MakeCollection("N"));
  Connect();
  // In order: a plain object, a collection with two children, one with an empty list and one
  // without a list. What counts is having children, not having a list.
  const bool expected[] = {false, true, false, false};
  for (int i = 0; i < 4; ++i) {
    // The flag is decided when the node is initialised, so it cannot be read from a fresh node.
    TVirtualTreeDataNode* node = Initialised(TopNode(i));
    EXPECT_EQ(node->HasState(nsHasChildren), expected[i]) << i;
  }
}

TEST_F(CatalogViewTest, CollapsingFreesChildrenAndExpandingRebuildsThem) {
  AddNamed("A");
  TTestCollection* c = AddCollection("C", 2);
  Connect();
  TVirtualTreeDataNode* node = Initialised(TopNode(1));
  Catalog()->SetExpanded(node, true);
  ASSERT_TRUE(Catalog()->IsExpanded(node));
  EXPECT_EQ(ChildNames(node), (std::vector<std::string>{"C0", "C1"}));

  Catalog()->SetExpanded(node, false);
  EXPECT_EQ(node->FirstChild, nullptr);
  EXPECT_FALSE(Catalog()->IsExpanded(node));

  // Opened again: built from the child list as it is now.
  c->GetChildList()->Add(MakeNamed("C2"));
  // Drops the record of the added child, so that C2 can come just from rebuilding the nodes on
  // expanding and not from a change being applied.
  Show->Changes()->Clear();
  Catalog()->SetExpanded(node, true);
  EXPECT_EQ(ChildNames(node), (std::vector<std::string>{"C0", "C1", "C2"}));
}

TEST_F(CatalogViewTest, OnlyThumbnailAndBitOneChangesReachTheCell) {
  // A code gets through when it contains 32 or 1, so 33 does as well, while 4, 2 and 0 are
  // filtered out. Whether a record got through is read from a side effect: initialising the node
  // again makes it notice a child added in the meantime.
  struct Case {
    std::uint16_t code;
    bool reaches;
  };
  const Case cases[] = {{32, true}, {1, true}, {33, true}, {4, false}, {2, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // A fresh slideshow for each code, because once a record has reached the node its flag is set
    // and would hide the outcome of the next case.
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    TTestCollection* folder = MakeCollection("F");
    show->Objects()->Add(folder);
    // The list is there but empty, so the node starts without the children flag.
    folder->CreateChildList();
    View->SetSlideShow(show.get(), Selection.get());
    TVirtualTreeDataNode* node = Initialised(TopNode(0));
    ASSERT_FALSE(node->HasState(nsHasChildren));
    // The node learns of the new child only when it is initialised again.
    folder->GetChildList()->Add(MakeNamed("f"));
    // Adding the child may have made a record of its own. It is removed so that the one with the
    // code under test is the sole reason for a refresh.
    show->Changes()->Clear();
    const TPath path = folder->GetPath();
    show->Changes()->AddChange(nullptr, folder, &path, c.code, ckChanged);
    View->ChangesApplied();
    EXPECT_EQ(node->HasState(nsHasChildren), c.reaches);
    // Lets go of the slideshow before it is destroyed at the end of this pass.
    View->SetSlideShow(nullptr, nullptr);
  }
}

TEST_F(CatalogViewTest, HintIsTheNameAndTheDurationWithoutMilliseconds) {
  // 125400 ms is 125 s and 400 ms, shown as 2:05; the 400 ms must not appear.
  TTestObject* obj = AddNamed("a", 125400);
  Connect();
  std::string hint;
  Catalog()->GetHint(Initialised(TopNode(0)), hint);
  EXPECT_EQ(hint, obj->GetDisplayName() + "\nDauer: 2:05");
  // A node without object has no hint.
  hint.clear();
  Catalog()->GetHint(nullptr, hint);
  EXPECT_EQ(hint, "");
}

TEST_F(CatalogViewTest, NewSlideShowReplacesTheNodes) {
  for (int i = 0; i < 3; ++i) AddNamed("o" + std::to_string(i));
  Connect();
  EXPECT_EQ(Catalog()->RootNodeCount(), 3);
  TOwnedObject<TSlideShow> other(NewObject<TSlideShow>());
  other->Objects()->Add(MakeNamed("x"));
  View->SetSlideShow(other.get(), Selection.get());
  // The count goes from 3 to 1, not to 4: the old nodes are replaced, not added to.
  EXPECT_EQ(Catalog()->RootNodeCount(), 1);
  EXPECT_EQ(NameOf(View->GetNodeObject(Initialised(TopNode(0)))), "x");
  // Also needed for the clean-up, since the local slideshow is destroyed before TearDown removes
  // the view.
  View->SetSlideShow(nullptr, nullptr);
  EXPECT_EQ(Catalog()->RootNodeCount(), 0);
}

TEST(CatalogViewPlugin, ClassFunctions) {
  const TViewPluginClass* cls = ClassOf<TCatalogViewPlugin>();
  EXPECT_EQ(cls->ViewClass(), ClassOf<TCatalogView>());
  EXPECT_EQ(cls->PluginCaption(), "Storyboard");
  EXPECT_EQ(cls->PluginDescription(), "Storyboardansicht der Montra");
  EXPECT_EQ(cls->PluginVersion(), (TPluginVersion{"1.0", ""}));
  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(cls->PluginCopyright(), info->GetCopyright());
  // Two empty texts would also be equal, so the comparison above is not enough by itself.
  EXPECT_FALSE(cls->PluginCopyright().empty());
}

}  // namespace
