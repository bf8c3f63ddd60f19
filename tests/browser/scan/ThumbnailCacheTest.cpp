/*
 * Tests a thumbnail cache that keeps bitmaps by name, most recently used first, and drops entries
 * from the far end when an addition exceeds the maximum. The fixture reaches one cache object
 * through three interfaces: one for settings, one for adding and fetching bitmaps, one for reading
 * names in order. Tests add and fetch through the helpers, then compare the order of names. A test
 * clock makes the time stamps predictable, and a count of live fake bitmaps shows whether
 * references balance.
 */
#include "browser/scan/ThumbnailCache.h"

#include "framework/FakeBitmap32.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class ThumbnailCacheTest : public ::testing::Test {
public:  // the table's steps drive the fixture
  void SetUp() override {
    // Taken before the cache exists, so TearDown compares against a count without any bitmap of
    // this test.
    liveBefore = TFakeBitmap32::LiveCount();
    SetTestClock(1000);
    cache = NewThumbnailCache();
    ASSERT_TRUE(cache);
    ASSERT_TRUE(Supports(cache.get(), list));
    ASSERT_TRUE(Supports(cache.get(), names));
  }
  void TearDown() override {
    // All three pointers refer to the same cache, so each must let go before the live count is
    // compared.
    names = nullptr;
    list = nullptr;
    cache = nullptr;
    ClearTestClock();
    EXPECT_EQ(TFakeBitmap32::LiveCount(), liveBefore) << "the cache leaked or over-released a bitmap";
  }

  IPtr<IBitmap32> Bitmap() { return IPtr<IBitmap32>(NewObject<TFakeBitmap32>()); }
  // The temporary reference ends with this statement, leaving the cache as the bitmap's holder.
  // Index 0 is expected even when a name is replaced or the maximum is 0. A failed assertion
  // leaves only this helper, not the calling test.
  void AddNew(const std::string& name) { ASSERT_EQ(list->Add(Bitmap().get(), name), 0); }
  void Fetch(const std::string& name) {
    IPtr<IBitmap32> bitmap;
    list->GetBitmapByName(name, bitmap);
    ASSERT_TRUE(bitmap) << name;
  }
  // The names from the most to the least recently used.
  std::vector<std::string> Order() {
    std::vector<std::string> result;
    for (std::int32_t i = 0; i < names->GetCount(); ++i) {
      std::string name;
      names->GetName(i, name);
      result.push_back(name);
    }
    return result;
  }

  int liveBefore = 0;
  IPtr<IThumbnailCache> cache;
  IPtr<IBaseImageList> list;
  IPtr<IImageNames> names;
};

using Strings = std::vector<std::string>;

TEST_F(ThumbnailCacheTest, StartsWithoutLimitAndKeepsTheSpareSetting) {
  EXPECT_EQ(cache->GetMaxCount(), -1);
  EXPECT_EQ(cache->GetSpareSetting(), 59000);
  cache->SetSpareSetting(12);
  EXPECT_EQ(cache->GetSpareSetting(), 12);
  IPtr<IImageList> plain;
  EXPECT_TRUE(Supports(cache.get(), plain)) << "the catalog reaches the images as a plain image list too";
}

// Each case runs its steps on a fresh cache and checks what stays, most recent first.
TEST_F(ThumbnailCacheTest, KeepsTheMostRecentlyUsedImages) {
  struct Case {
    const char* what;
    std::function<void(ThumbnailCacheTest&)> steps;
    Strings expected;
  };
  const std::vector<Case> cases = {
      {"a fetched image survives the next trim",
       [](ThumbnailCacheTest& t) {
         t.cache->SetMaxCount(2);
         t.AddNew("A");
         t.AddNew("B");
         // The order goes from B, A to A, B, so adding C pushes out B rather than A.
         t.Fetch("A");
         t.AddNew("C");
       },
       {"C", "A"}},
      {"a fetch by index also makes the image the most recent",
       [](ThumbnailCacheTest& t) {
         t.cache->SetMaxCount(2);
         t.AddNew("A");
         t.AddNew("B");
         IPtr<IBitmap32> bitmap;
         // Index 0 is the newest entry, B, so index 1 fetches A.
         t.list->GetBitmap(1, bitmap);
         t.AddNew("C");
       },
       {"C", "A"}},
      {"an existing name is replaced and becomes the most recent",
       [](ThumbnailCacheTest& t) {
         t.cache->SetMaxCount(3);
         t.AddNew("A");
         t.AddNew("B");
         t.AddNew("C");
         // Matches "A" despite the case: the order becomes A, C, B, and adding D then drops B.
         t.AddNew("a");
         t.AddNew("D");
       },
       {"D", "A", "C"}},
      {"names ignore letter case on fetch",
       [](ThumbnailCacheTest& t) {
         t.cache->SetMaxCount(2);
         t.AddNew("Bild.JPG");
         t.AddNew("other");
         t.Fetch("bild.jpg");
         t.AddNew("third");
       },
       {"THIRD", "BILD.JPG"}},
      {"a fetch in the middle moves only that image forward",
       [](ThumbnailCacheTest& t) {
         t.AddNew("A");
         t.AddNew("B");
         t.AddNew("C");
         t.AddNew("D");
         t.Fetch("B");
       },
       {"B", "D", "C", "A"}},
      {"a maximum of 0 keeps nothing",
       [](ThumbnailCacheTest& t) {
         t.cache->SetMaxCount(0);
         t.AddNew("A");
       },
       {}},
      {"a negative maximum other than -1 empties the cache instead of looping",
       [](ThumbnailCacheTest& t) {
         // Only -1 means no limit. A count can't fall to -5, so trimming has to end at an empty
         // cache.
         t.cache->SetMaxCount(-5);
         t.AddNew("A");
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cache = NewThumbnailCache();
    // Both pointers still refer to the previous case's cache until they are queried again.
    ASSERT_TRUE(Supports(cache.get(), list));
    ASSERT_TRUE(Supports(cache.get(), names));
    c.steps(*this);
    EXPECT_EQ(Order(), c.expected);
  }
}

TEST_F(ThumbnailCacheTest, WithoutLimitDropsNothing) {
  for (int i = 0; i < 200; ++i) AddNew(std::to_string(i));
  Fetch("0");
  Strings order = Order();
  ASSERT_EQ(order.size(), 200u);
  EXPECT_EQ(order.front(), "0");
  EXPECT_EQ(order[1], "199");
  EXPECT_EQ(order.back(), "1");
}

TEST_F(ThumbnailCacheTest, LoweringTheMaximumTrimsOnlyAtTheNextAddition) {
  cache->SetMaxCount(30);
  for (int i = 0; i < 30; ++i) AddNew("n" + std::to_string(i));
  cache->SetMaxCount(10);
  EXPECT_EQ(names->GetCount(), 30);
  Fetch("n0");  // a fetch is no addition
  EXPECT_EQ(names->GetCount(), 30);
  // 31 entries shrink to 10 in one addition: the new one, the fetched n0, and n29 down to n22.
  AddNew("new");
  Strings expected = {"NEW", "N0", "N29", "N28", "N27", "N26", "N25", "N24", "N23", "N22"};
  EXPECT_EQ(Order(), expected);
}

TEST_F(ThumbnailCacheTest, StampsCreationAndUseWithTheClock) {
  auto* imp = static_cast<TThumbnailCache*>(cache.get());
  AddNew("A");
  AdvanceTestClock(50);
  AddNew("B");
  EXPECT_EQ(imp->GetItemTick(0), 1050);
  EXPECT_EQ(imp->GetItemTick(1), 1000);
  AdvanceTestClock(25);
  Fetch("a");
  EXPECT_EQ(Order(), (Strings{"A", "B"}));
  // The fetch restamps A at 1000 + 50 + 25, while B keeps its 1050.
  EXPECT_EQ(imp->GetItemTick(0), 1075);
  EXPECT_EQ(imp->GetItemTick(1), 1050);
  // A missing name changes nothing.
  IPtr<IBitmap32> none;
  list->GetBitmapByName("missing", none);
  EXPECT_FALSE(none);
  EXPECT_EQ(Order(), (Strings{"A", "B"}));
  // Index 2 lies past the two entries and yields 0.
  EXPECT_EQ(imp->GetItemTick(2), 0);
}

TEST_F(ThumbnailCacheTest, FetchHandsOutTheStoredBitmapAndTrimmingReleasesIt) {
  cache->SetMaxCount(1);
  IPtr<IBitmap32> first = Bitmap();
  list->Add(first.get(), "first");
  IPtr<IBitmap32> fetched;
  list->GetBitmapByName("FIRST", fetched);
  EXPECT_EQ(fetched.get(), first.get());
  // Both test references must go, so that only the cache keeps the bitmap alive.
  fetched = nullptr;
  int live = TFakeBitmap32::LiveCount();
  first = nullptr;
  EXPECT_EQ(TFakeBitmap32::LiveCount(), live) << "the cache still holds it";
  AddNew("second");
  EXPECT_EQ(TFakeBitmap32::LiveCount(), live) << "the trimmed bitmap went, the new one came";
  EXPECT_EQ(Order(), (Strings{"SECOND"}));
}

}  // namespace
