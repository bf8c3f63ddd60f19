// The column size manager on a plain tree view of three columns, shown
// offscreen without frame or scroll bars, so that the viewport is exactly as
// wide as the tree.

#include "browser/catalog/VirtualTreeColumnSizeManager.h"

#include "framework/OrvStream.h"
#include "framework/ui/MessageEvents.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Widths = std::vector<int>;

// Counts the passes through the virtual ApplyColumns, whether the manager's own message handling
// or a test calls it. The count rises even when the pass leaves the columns alone, so a test
// checks Applied and the widths separately.
class TCountingManager : public TVirtualTreeColumnSizeManager {
public:
  int Applied = 0;
  void ApplyColumns() override {
    ++Applied;
    TVirtualTreeColumnSizeManager::ApplyColumns();
  }
};

// Value is a share of the viewport width for a proportional item and a number of pixels for a
// fixed one. Mode is a plain byte, so a case can also pass a number that no mode has.
struct TItemValues {
  double Value;
  std::int32_t MinWidth;
  std::uint8_t Mode;
};

class ColumnSizeManagerTest : public ::testing::Test {
protected:
  // The model comes first because the header has no sections to size without one. The minimum
  // section size is pinned to 20 since several expected widths depend on it. The fractions in the
  // tests rest on a 400 px viewport, 100 / 400 = 0.25, so a different width ends the test here.
  void SetUp() override {
    tree.setModel(&model);
    tree.setFrameShape(QFrame::NoFrame);
    tree.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree.header()->setMinimumSectionSize(20);
    SetWidths({100, 100, 200});
    tree.resize(400, 200);
    tree.show();
    ASSERT_EQ(tree.viewport()->width(), 400);
  }

  // A section resized here looks to an attached manager just like a user's resize and is recorded
  // in the items if their count matches the columns. Tests that need particular items therefore
  // call SetItems after this.
  void SetWidths(const Widths& widths) {
    for (int i = 0; i < static_cast<int>(widths.size()); ++i) tree.header()->resizeSection(i, widths[i]);
  }
  // The section widths (0 for a hidden one).
  Widths Sections() {
    Widths result;
    for (int i = 0; i < tree.header()->count(); ++i) result.push_back(tree.header()->sectionSize(i));
    return result;
  }
  // Replaces the items without applying them; the columns keep their widths until the next apply.
  // Passing fewer values than there are columns produces the count mismatch one of the tests
  // needs.
  void SetItems(const std::vector<TItemValues>& values) {
    manager.Items()->Clear();
    for (const TItemValues& v : values) {
      TColumnSizeItem* item = manager.Items()->AddItem();
      item->Value = v.Value;
      item->MinWidth = v.MinWidth;
      item->Mode = v.Mode;
    }
  }
  // Resizes the tree and delivers the posted apply messages.
  void ResizeTo(int width) {
    // The visible tree gets its resize event inside this call, but the manager only posts a
    // message in answer, so the columns are still old until Deliver runs. Resizing to the current
    // size sends no event and so applies nothing.
    tree.resize(width, 200);
    Deliver();
  }
  void Deliver() {
    // Sends just the apply messages queued for the fixture's manager, without running an event
    // loop. A second manager in a test needs its own call.
    QCoreApplication::sendPostedEvents(&manager, MessageEventType(TVirtualTreeColumnSizeManager::ApplyMessage));
  }

  // Members are destroyed in reverse order: the manager goes before the tree it watches, and the
  // tree before its model.
  QStandardItemModel model{2, 3};
  QTreeView tree;
  TCountingManager manager;
};

TEST_F(ColumnSizeManagerTest, CapturesProportionsAndTheFiller) {
  // The index is set before the tree because attaching the tree captures the items, and the
  // capture decides there which column becomes the filler.
  manager.SetAutoSizeIndex(2);
  manager.SetVirtualTree(&tree);
  ASSERT_EQ(manager.Items()->GetCount(), 3);
  EXPECT_DOUBLE_EQ(manager.Items()->Items(0)->Value, 0.25);
  EXPECT_DOUBLE_EQ(manager.Items()->Items(2)->Value, 0.5);
  EXPECT_EQ(manager.Items()->Items(1)->Mode, csmProportional);
  EXPECT_EQ(manager.Items()->Items(2)->Mode, csmFiller);
  EXPECT_EQ(manager.Items()->Items(0)->MinWidth, 20) << "the header's minimum section size";
  EXPECT_FALSE(manager.isVisible());

  ResizeTo(800);
  // 0.25 * 800 gives 200 twice, and the filler takes the remaining 800 - 400 = 400.
  EXPECT_EQ(Sections(), (Widths{200, 200, 400}));
}

TEST_F(ColumnSizeManagerTest, KeepsProportionsAcrossResizes) {
  manager.SetVirtualTree(&tree);
  SetWidths({30, 30, 30});
  // The filler's 0.9 must have no effect: its width is what the others leave, not a share.
  SetItems({{0.25, 10, csmProportional}, {0.25, 10, csmProportional}, {0.9, 10, csmFiller}});
  // The tree is already 400 wide, so it has to go to another width first to trigger an apply. 0.25
  // * 401 = 100.25 becomes 100, and the odd pixel goes to the filler: 401 - 200 = 201.
  ResizeTo(401);
  EXPECT_EQ(Sections(), (Widths{100, 100, 201}));
  ResizeTo(400);
  EXPECT_EQ(Sections(), (Widths{100, 100, 200}));
  ResizeTo(800);
  EXPECT_EQ(Sections(), (Widths{200, 200, 400}));
  // Applying resizes sections; that must not be taken for the user's resizing
  // (the filler would keep 400 px as its minimum).
  ResizeTo(400);
  EXPECT_EQ(Sections(), (Widths{100, 100, 200}));
  EXPECT_DOUBLE_EQ(manager.Items()->Items(0)->Value, 0.25);
  EXPECT_EQ(manager.Items()->Items(2)->MinWidth, 10);
}

TEST_F(ColumnSizeManagerTest, ApplyRulesPerMode) {
  struct Case {
    const char* what;
    std::vector<TItemValues> items;
    Widths before;
    Widths expected;
  };
  // Far outside the range of int, even before it is multiplied by the width. Converting such a
  // double to int is undefined, so the clamping has to happen while the value is still a double.
  const double huge = 1e300;
  // The viewport stays 400 wide. In the first case 150 is fixed, 0.25 * 400 = 100, and the filler
  // gets 150. For the small values, 0.01 * 400 = 4 and 3 px both rise to the larger of the two
  // minimums. Two shares of 0.6 take 480, so the filler falls back to its 55 and the columns
  // exceed the viewport. The unknown mode keeps its 120, which leaves 400 - 120 - 100 = 180.
  const std::vector<Case> cases = {
      {"fixed width in pixels",
       {{150, 10, csmFixed}, {0.25, 10, csmProportional}, {0, 10, csmFiller}},
       {50, 50, 50}, {150, 100, 150}},
      {"the header's minimum wins over a small value",
       {{0.01, 5, csmProportional}, {3, 0, csmFixed}, {0, 0, csmFiller}},
       {50, 50, 50}, {20, 20, 360}},
      {"the item's minimum wins over a small value",
       {{0.01, 77, csmProportional}, {3, 66, csmFixed}, {0, 0, csmFiller}},
       {50, 50, 50}, {77, 66, 257}},
      {"the filler keeps its minimum when nothing is left",
       {{0.6, 10, csmProportional}, {0.6, 10, csmProportional}, {0, 55, csmFiller}},
       {50, 50, 50}, {240, 240, 55}},
      {"without a filler nothing fills",
       {{0.1, 10, csmProportional}, {0.1, 10, csmProportional}, {0.1, 10, csmProportional}},
       {50, 50, 50}, {40, 40, 40}},
      {"an unknown mode leaves its column but counts its width",
       {{0.9, 10, 7}, {0.25, 10, csmProportional}, {0, 10, csmFiller}},
       {120, 50, 50}, {120, 100, 180}},
      // (The header itself keeps the filler at its minimum section size.)
      {"a huge value is clamped, not overflowed",
       {{-huge, 10, csmProportional}, {huge, 10, csmFixed}, {0, 10, csmFiller}},
       {50, 50, 50}, {20, tree.header()->maximumSectionSize(), 20}},
  };
  manager.SetVirtualTree(&tree);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The widths go first: setting them rewrites the items left from the previous case, which
    // SetItems then replaces.
    SetWidths(c.before);
    SetItems(c.items);
    manager.ApplyColumns();
    EXPECT_EQ(Sections(), c.expected);
  }
}

TEST_F(ColumnSizeManagerTest, HiddenColumnIsSkippedAndNotSubtracted) {
  manager.SetVirtualTree(&tree);
  SetItems({{0.25, 10, csmProportional}, {0.25, 10, csmProportional}, {0, 10, csmFiller}});
  tree.setColumnHidden(1, true);
  // Going out to 800 and back makes the return to 400 a real resize. There the first column gets
  // 100 and the filler 300, because the hidden column's share is not taken off.
  ResizeTo(800);
  ResizeTo(400);
  EXPECT_TRUE(tree.header()->isSectionHidden(1));
  EXPECT_EQ(tree.header()->sectionSize(0), 100);
  EXPECT_EQ(tree.header()->sectionSize(2), 300);
  // Hiding reports the section at 0 px; its item keeps the proportion.
  EXPECT_DOUBLE_EQ(manager.Items()->Items(1)->Value, 0.25);
  // Shown again, the column has the width it had when it was hidden.
  ResizeTo(800);
  tree.setColumnHidden(1, false);
  EXPECT_EQ(tree.header()->sectionSize(1), 100);
}

TEST_F(ColumnSizeManagerTest, BurstOfResizesIsAppliedOnce) {
  manager.SetVirtualTree(&tree);
  SetItems({{0.25, 10, csmProportional}, {0.25, 10, csmProportional}, {0, 10, csmFiller}});
  // Ten widths from 440 to 800. The apply uses the width at delivery, so only the last one shows
  // in the result.
  for (int i = 1; i <= 10; ++i) tree.resize(400 + 40 * i, 200);
  EXPECT_EQ(manager.Applied, 0) << "applying waits for the posted message";
  Deliver();
  EXPECT_EQ(manager.Applied, 1);
  EXPECT_EQ(Sections(), (Widths{200, 200, 400}));
  Deliver();
  EXPECT_EQ(manager.Applied, 1) << "no message is left over";
}

TEST_F(ColumnSizeManagerTest, CountMismatchLeavesTheColumns) {
  manager.SetVirtualTree(&tree);
  SetItems({{0.25, 10, csmProportional}, {0, 10, csmFiller}});
  SetWidths({50, 60, 70});
  ResizeTo(800);
  // The apply did run; it is the comparison of two items with three columns that leaves the widths
  // alone.
  EXPECT_EQ(manager.Applied, 1);
  EXPECT_EQ(Sections(), (Widths{50, 60, 70}));
  // Nor does a user's resize change the items.
  tree.header()->resizeSection(0, 90);
  EXPECT_DOUBLE_EQ(manager.Items()->Items(0)->Value, 0.25);
}

// What a user's resize stores depends on the item's mode: a fixed item takes the pixels, 60; a
// proportional one takes the share, 200 / 400 = 0.5; the filler takes the share, 120 / 400 = 0.3,
// and also the 120 px as its new minimum.
TEST_F(ColumnSizeManagerTest, UserResizeRecapturesPerMode) {
  manager.SetVirtualTree(&tree);
  SetItems({{40, 10, csmFixed}, {0.25, 10, csmProportional}, {0.5, 10, csmFiller}});
  std::vector<int> reported;
  manager.OnColumnResize = [&](QHeaderView* header, int column) {
    EXPECT_EQ(header, tree.header());
    reported.push_back(column);
  };
  tree.header()->resizeSection(0, 60);
  tree.header()->resizeSection(1, 200);
  tree.header()->resizeSection(2, 120);
  EXPECT_EQ(reported, (std::vector<int>{0, 1, 2}));
  EXPECT_DOUBLE_EQ(manager.Items()->Items(0)->Value, 60);
  EXPECT_DOUBLE_EQ(manager.Items()->Items(1)->Value, 0.5);
  EXPECT_DOUBLE_EQ(manager.Items()->Items(2)->Value, 0.3);
  EXPECT_EQ(manager.Items()->Items(2)->MinWidth, 120);
  ResizeTo(800);
  // The filler gets 800 - 60 - 400 = 340, not 0.3 * 800 = 240, and its new minimum of 120 does not
  // come into play.
  EXPECT_EQ(Sections(), (Widths{60, 400, 340}));
}

TEST_F(ColumnSizeManagerTest, NothingHappensAtWidthZeroAndCaptureWaitsForAWidth) {
  tree.resize(0, 200);
  ASSERT_EQ(tree.viewport()->width(), 0);
  manager.SetAutoSizeIndex(2);
  int resizes = 0;
  manager.OnVirtualTreeResize = [&](QTreeView* sender) {
    EXPECT_EQ(sender, &tree);
    ++resizes;
  };
  // Attaching at width 0 must not divide by it. The capture stays pending, along with the filler
  // index, until a resize brings a usable width.
  manager.SetVirtualTree(&tree);
  EXPECT_EQ(manager.Items()->GetCount(), 0) << "no proportion of 0 px";
  // Both direct calls must do nothing at width 0: no item appears and no section changes.
  manager.ApplyColumns();
  manager.RecaptureColumns();
  EXPECT_EQ(Sections(), (Widths{100, 100, 200}));

  // The late capture reads the widths the columns have now, 100 / 400 = 0.25, so applying it right
  // afterwards reproduces them.
  ResizeTo(400);
  EXPECT_EQ(resizes, 1);
  ASSERT_EQ(manager.Items()->GetCount(), 3);
  EXPECT_DOUBLE_EQ(manager.Items()->Items(0)->Value, 0.25);
  EXPECT_EQ(manager.Items()->Items(2)->Mode, csmFiller);
  EXPECT_EQ(Sections(), (Widths{100, 100, 200}));

  // Back at 0 px the columns stay as they are.
  ResizeTo(0);
  EXPECT_EQ(Sections(), (Widths{100, 100, 200}));
  EXPECT_DOUBLE_EQ(manager.Items()->Items(0)->Value, 0.25);
}

TEST_F(ColumnSizeManagerTest, ReplacingTheTreeLetsTheOldOneGo) {
  manager.SetVirtualTree(&tree);
  QTreeView other;
  QStandardItemModel otherModel(1, 2);
  other.setModel(&otherModel);
  other.resize(300, 100);
  other.show();
  manager.SetVirtualTree(&other);
  // The items are captured anew from the second tree's two columns; the three from the first tree
  // are gone.
  EXPECT_EQ(manager.Items()->GetCount(), 2);
  int columnResizes = 0;
  manager.OnColumnResize = [&](QHeaderView*, int) { ++columnResizes; };
  manager.Applied = 0;
  ResizeTo(700);
  SetWidths({10, 10, 10});
  EXPECT_EQ(manager.Applied, 0) << "the first tree's resizes no longer reach the manager";
  EXPECT_EQ(columnResizes, 0);
  other.header()->resizeSection(0, 33);
  EXPECT_EQ(columnResizes, 1);
  // Detaching has to stop the callbacks at once, so the count stays at 1. It also leaves the
  // manager without a tree before the local one is destroyed at the end of the test, which happens
  // earlier than the fixture's manager.
  manager.SetVirtualTree(nullptr);
  other.header()->resizeSection(0, 44);
  EXPECT_EQ(columnResizes, 1);
}

// The stored form.

Bytes Saved(TColumnSizeList& list) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  list.SaveToStream(memory.get());
  // The bytes are copied into the result because the stream is local to this function.
  const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
  return Bytes(data, data + memory->GetSize());
}

bool Load(TColumnSizeList& list, const Bytes& bytes) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  // An empty vector may have a null data pointer, so nothing is written for it. Writing leaves the
  // position at the end, hence the rewind before loading.
  if (!bytes.empty()) memory->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  memory->SetPosition(0);
  return list.LoadFromStream(memory.get());
}

// Lowest byte first whatever the host's byte order: 0x01020304 gives 4, 3, 2, 1. The cast to
// unsigned keeps the shift well defined for negative numbers.
void PutInt(Bytes& bytes, std::int32_t v) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}
// The bits are taken with memcpy, which avoids reading a double through a pointer of another type.
// 0.25 is 0x3FD0000000000000 and so gives six zeros, 0xD0, 0x3F.
void PutDouble(Bytes& bytes, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}
// Builds one stored item by hand, 8 + 4 + 4 + 1 = 17 bytes without padding, independently of the
// code that saves lists.
Bytes Item(double value, std::int32_t minWidth = 10, std::int32_t spare = 0, std::uint8_t mode = 1) {
  Bytes b;
  PutDouble(b, value);
  PutInt(b, minWidth);
  PutInt(b, spare);
  b.push_back(mode);
  return b;
}
// The count is a separate argument, not the number of items, so that a test can store one that
// disagrees with the bytes after it.
Bytes Join(std::int32_t count, std::vector<Bytes> items) {
  Bytes b;
  PutInt(b, count);
  for (const Bytes& item : items) b.insert(b.end(), item.begin(), item.end());
  return b;
}

TEST(ColumnSizeListTest, StoresSeventeenBytesPerItem) {
  TOwnedObject<TColumnSizeList> list(NewObject<TColumnSizeList>());
  TColumnSizeItem* item = list->AddItem();
  item->Value = 0.25;
  item->MinWidth = 10;
  // Four different bytes, so that a wrong byte order would show in the comparison.
  item->Spare = 0x01020304;
  item->Mode = csmFiller;
  const Bytes expected = {1, 0, 0, 0,                             // count
                          0, 0, 0, 0, 0, 0, 0xD0, 0x3F,           // 0.25
                          10, 0, 0, 0, 4, 3, 2, 1, 2};            // MinWidth, Spare, Mode
  EXPECT_EQ(Saved(*list), expected);

  // Three items, an unknown mode among them, back through a second list.
  list->AddItem()->Mode = 9;
  TColumnSizeItem* third = list->AddItem();
  third->Value = -1234.5;
  third->MinWidth = -7;
  third->Mode = csmFixed;
  const Bytes bytes = Saved(*list);
  ASSERT_EQ(bytes.size(), 4u + 3 * 17);
  TOwnedObject<TColumnSizeList> back(NewObject<TColumnSizeList>());
  // An item already in the list checks that loading replaces the content: the count must be 3
  // afterwards, not 4.
  back->AddItem();
  ASSERT_TRUE(Load(*back, bytes));
  ASSERT_EQ(back->GetCount(), 3);
  EXPECT_EQ(back->Items(0)->Spare, 0x01020304);
  EXPECT_EQ(back->Items(1)->Mode, 9);
  // This item's Value was not set above; 0.25 is what AddItem gave it.
  EXPECT_DOUBLE_EQ(back->Items(1)->Value, 0.25);
  EXPECT_DOUBLE_EQ(back->Items(2)->Value, -1234.5);
  EXPECT_EQ(back->Items(2)->MinWidth, -7);
  // Saving again compares all the fields at once, including those not checked singly.
  EXPECT_EQ(Saved(*back), bytes);
}

TEST(ColumnSizeListTest, RefusesBadInputAndIsLeftEmpty) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Bytes cut = Join(2, {Item(0.5), Item(0.5)});
  cut.pop_back();
  // The cases fail at different depths. Some fail in the count itself; a count of 0x7FFFFFFF times
  // 17 would overflow 32 bits, so the size check must not be fooled by it. In the NaN case the
  // first item is good and the second is not, so an item already read has to be dropped again.
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"no bytes", {}},
      {"a short count", {1, 0}},
      {"a count without items", Join(1, {})},
      {"one item short", Join(2, {Item(0.5)})},
      {"cut in the last item", cut},
      {"a negative count", Join(-1, {Item(0.5)})},
      {"a huge count", Join(0x7FFFFFFF, {Item(0.5), Item(0.5)})},
      {"a NaN value", Join(2, {Item(0.5), Item(nan)})},
      {"an infinite value", Join(1, {Item(-inf)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TOwnedObject<TColumnSizeList> list(NewObject<TColumnSizeList>());
    // With one item present beforehand, a count of 0 shows that a failed load clears the list and
    // does not merely leave it untouched.
    list->AddItem();
    EXPECT_FALSE(Load(*list, c.bytes));
    EXPECT_EQ(list->GetCount(), 0);
  }
  // A count the bytes cannot hold is refused before any item is read.
  const Bytes huge = Join(1000, {Item(0.5), Item(0.5)});
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  memory->WriteBuffer(huge.data(), static_cast<std::int64_t>(huge.size()));
  memory->SetPosition(0);
  TOwnedObject<TColumnSizeList> list(NewObject<TColumnSizeList>());
  EXPECT_FALSE(list->LoadFromStream(memory.get()));
  // 1000 items would need 17000 bytes and only 34 follow. Position 4 is just behind the count, so
  // no item was consumed.
  EXPECT_EQ(memory->GetPosition(), 4);
}

TEST(ColumnSizeListTest, ReadsWithinAContainerAndLeavesTheRest) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TColumnSizeList> list(NewObject<TColumnSizeList>());
    list->AddItem()->Value = 0.75;
    TOwnedObject<TOrvStream> stream(NewObject<TOrvStream>(memory.get(), omCreate));
    stream->BeginWriteChunk(5);
    list->SaveToOrvStream(stream.get());
    // The integer follows the list in the same chunk. It reads back correctly only if loading the
    // list stops exactly after its own last item.
    stream->WriteInteger(4711);
    stream->EndWriteChunk();
    // The writer is closed, and its scope ends, before the same memory is rewound and opened for
    // reading.
    stream->Close();
  }
  memory->SetPosition(0);
  TOwnedObject<TOrvStream> stream(NewObject<TOrvStream>(memory.get(), omRead));
  TChunkHeader header;
  stream->BeginReadChunk(header);
  TOwnedObject<TColumnSizeList> list(NewObject<TColumnSizeList>());
  ASSERT_TRUE(list->LoadFromOrvStream(stream.get()));
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_DOUBLE_EQ(list->Items(0)->Value, 0.75);
  EXPECT_EQ(stream->GetInteger(), 4711);
  // An empty list is a valid list.
  EXPECT_TRUE(Load(*list, Join(0, {})));
  EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(ColumnSizeManagerTest, SavedLayoutAppliesToAFreshManager) {
  manager.SetAutoSizeIndex(2);
  manager.SetVirtualTree(&tree);
  tree.header()->resizeSection(0, 160);  // the user's choice: 0.4
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  manager.SaveToStream(memory.get());

  TCountingManager fresh;
  // No filler index is set here; the filler mode has to come from the stored items.
  fresh.SetVirtualTree(&tree);
  memory->SetPosition(0);
  ASSERT_TRUE(fresh.LoadFromStream(memory.get()));
  tree.resize(800, 200);
  // Deliver serves the fixture's manager only. That one watches the same tree, but its message is
  // not sent here, so the widths below are the fresh manager's work.
  QCoreApplication::sendPostedEvents(&fresh, MessageEventType(TVirtualTreeColumnSizeManager::ApplyMessage));
  EXPECT_EQ(Sections()[0], 320);
  EXPECT_EQ(Sections()[1], 200);
  // 800 - 320 - 200 = 280. Had the filler mode been lost, the captured share of 0.5 would give
  // 400.
  EXPECT_EQ(Sections()[2], 280);
}

TEST_F(ColumnSizeManagerTest, SizesLoadedBeforeTheTreeHasAWidthAreNotCapturedAway) {
  manager.SetAutoSizeIndex(2);
  manager.SetVirtualTree(&tree);
  tree.header()->resizeSection(0, 160);
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  manager.SaveToStream(memory.get());

  // A layout read while the tree is not laid out yet.
  tree.resize(0, 200);
  TCountingManager fresh;
  fresh.SetAutoSizeIndex(2);
  fresh.SetVirtualTree(&tree);
  memory->SetPosition(0);
  // Loading has to cancel the capture left pending by attaching at width 0. Otherwise the resize
  // to 800 would capture the current 160 px as 160 / 800 = 0.2, and the loaded 0.4 would be lost.
  ASSERT_TRUE(fresh.LoadFromStream(memory.get()));
  tree.resize(800, 200);
  QCoreApplication::sendPostedEvents(&fresh, MessageEventType(TVirtualTreeColumnSizeManager::ApplyMessage));
  EXPECT_DOUBLE_EQ(fresh.Items()->Items(0)->Value, 0.4);
  EXPECT_EQ(Sections()[0], 320);
}

}  // namespace
