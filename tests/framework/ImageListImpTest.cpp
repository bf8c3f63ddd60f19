#include "framework/ImageListImp.h"

#include "framework/Bitmap32CopyRoutines.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/vcl/Strings.h"

#include "framework/FakeBitmap32.h"
#include "framework/ScratchFactories.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the hooks in the order they are called.
class TRecordingImageList : public TImageListImp {
  BV_CLASS(TRecordingImageList, TImageListImp)
public:
  std::vector<std::string> Calls;

protected:
  void ItemAdded(std::int32_t Index) override { Calls.push_back("added " + std::to_string(Index)); }
  void ItemDeleting(std::int32_t Index) override {
    std::string name;
    GetName(Index, name);
    Calls.push_back("deleting " + std::to_string(Index) + " " + name);
  }
  void ItemChanged(std::int32_t Index) override { Calls.push_back("changed " + std::to_string(Index)); }
  TImageItem* CreateItem() override {
    Calls.push_back("create");
    return TImageListImp::CreateItem();
  }
};

// What the copy routines were handed.
struct TCopyCall {
  IBitmap32* Source = nullptr;
  IBitmap32* Target = nullptr;
  TColor32 BackColor = 0;
  std::int32_t Width = 0, Height = 0;
  bool KeepAspect = false, Centre = false;
  TDrawMode TargetDrawMode = dmOpaque;
  int Count = 0;
};
TCopyCall lastCopy;

void RecordFlatten(IBitmap32* Source, IBitmap32* Target, TColor32 BackColor) {
  lastCopy = {Source, Target, BackColor, 0, 0, false, false, Target->GetDrawMode(), lastCopy.Count + 1};
}
void RecordStretch(IBitmap32* Source, IBitmap32* Target, TColor32 BackColor, std::int32_t Width,
                   std::int32_t Height, bool KeepAspect, bool Centre) {
  lastCopy = {Source, Target, BackColor, Width, Height, KeepAspect, Centre, Target->GetDrawMode(), lastCopy.Count + 1};
  Target->SetSize(Width, Height);
}

class ImageListTest : public ::testing::Test {
protected:
  void SetUp() override {
    liveBefore = TFakeBitmap32::LiveCount();
    IPtr<ICreator> creator(NewObject<TFakeBitmap32Creator>());
    ASSERT_TRUE(GetInterfaceFactory()->RegisterCreator(IIDOf<IBitmap32>(), creator.get(), HInstance()));
    SetBitmap32CopyRoutines(&RecordFlatten, &RecordStretch);
    lastCopy = {};
  }
  void TearDown() override {
    SetBitmap32CopyRoutines(nullptr, nullptr);
    GetInterfaceFactory()->UnregisterInterface(IIDOf<IBitmap32>());
    list = nullptr;
    plain = nullptr;
    images = nullptr;
    base = nullptr;
    EXPECT_EQ(TFakeBitmap32::LiveCount(), liveBefore) << "the list leaked or over-released a bitmap";
  }

  std::string NameAt(int index) {
    std::string name;
    images->GetName(index, name);
    return name;
  }

  int liveBefore = 0;
  TRecordingImageList* list = NewObject<TRecordingImageList>();
  IPtr<IImageNames> images = Query<IImageNames>(list->AsIInterface());
  IPtr<IBaseImageList> base = Query<IBaseImageList>(list->AsIInterface());
  IImageList* plain = base.get();
};

TEST_F(ImageListTest, AnswersAllThreeInterfacesAsOneObject) {
  IPtr<IImageList> viaTable = Query<IImageList>(images);
  ASSERT_TRUE(viaTable);
  EXPECT_TRUE(SameObject(viaTable.get(), base.get()));
  EXPECT_TRUE(SameObject(images.get(), base.get()));
  // The class reference makes a list of the subclass.
  TImageListImp* made = CreateAs<TImageListImp>(ClassOf<TRecordingImageList>());
  IPtr<IImageList> holder = Query<IImageList>(made->AsIInterface());
  EXPECT_EQ(made->ClassType(), ClassOf<TRecordingImageList>());
}

TEST_F(ImageListTest, SameNameAgainReplacesTheImageAndPutsItFirst) {
  IPtr<IBitmap32> sun = NewFakeBitmap32(), moon = NewFakeBitmap32(), sun2 = NewFakeBitmap32();
  EXPECT_EQ(base->Add(sun.get(), "Sun"), 0);
  EXPECT_EQ(base->Add(moon.get(), "Moon"), 0);
  list->Calls.clear();
  EXPECT_EQ(base->Add(sun2.get(), "sUN"), 0);
  EXPECT_EQ((std::vector<std::string>{"deleting 1 SUN", "create", "added 0"}), list->Calls);
  EXPECT_EQ(images->GetCount(), 2);
  EXPECT_EQ(NameAt(0), "SUN");
  EXPECT_EQ(NameAt(1), "MOON");
  EXPECT_EQ(base->IndexOf("sun"), 0);
  EXPECT_EQ(base->IndexOf("MoOn"), 1);
  EXPECT_EQ(base->IndexOf("Star"), -1);
  IPtr<IBitmap32> found;
  base->GetBitmap(0, found);
  EXPECT_EQ(found.get(), sun2.get());
  sun = nullptr;  // the list gave its reference back when the name was replaced
  EXPECT_EQ(TFakeBitmap32::LiveCount(), liveBefore + 2);
}

// The list may hold the only reference of the image added again.
TEST_F(ImageListTest, ReAddingTheListsOwnImageUnderItsNameKeepsIt) {
  {
    IPtr<IBitmap32> sun = NewFakeBitmap32();
    base->Add(sun.get(), "Sun");
  }
  IPtr<IBitmap32> held;
  base->GetBitmap(0, held);
  IBitmap32* raw = held.get();
  held = nullptr;  // now the list's reference is the only one
  EXPECT_EQ(base->Add(raw, "SUN"), 0);
  base->GetBitmap(0, held);
  ASSERT_EQ(held.get(), raw);
  EXPECT_EQ(held->GetWidth(), 0);  // alive: ASan would report a use after free
}

TEST_F(ImageListTest, NamesFoldBeyondAscii) {
  IPtr<IBitmap32> bitmap = NewFakeBitmap32();
  base->Add(bitmap.get(), "übersicht");
  EXPECT_EQ(NameAt(0), "ÜBERSICHT");
  EXPECT_EQ(base->IndexOf("ÜberSicht"), 0);
  EXPECT_TRUE(base->Remove("ÜBERSICHT"));
  EXPECT_EQ(images->GetCount(), 0);
}

TEST_F(ImageListTest, NilBitmapsAreRefusedButUnnamedOnesUseUpTheirNumber) {
  std::string name = "untouched";
  EXPECT_EQ(base->Add(nullptr, "X"), -1);
  EXPECT_EQ(base->AddUnnamed(nullptr, name), -1);
  EXPECT_EQ(name, "0");
  EXPECT_TRUE(list->Calls.empty());
  EXPECT_EQ(images->GetCount(), 0);

  IPtr<IBitmap32> bitmap = NewFakeBitmap32();
  EXPECT_EQ(base->AddUnnamed(bitmap.get(), name), 0);
  EXPECT_EQ(name, "1");
  EXPECT_EQ(base->IndexOf("1"), 0);
}

TEST_F(ImageListTest, IndexesOutsideTheListChangeNothingAndCallNoHook) {
  IPtr<IBitmap32> bitmap = NewFakeBitmap32();
  base->Add(bitmap.get(), "A");
  list->Calls.clear();
  for (int index : {-1, 1, 1000}) {
    base->Delete(index);
    IPtr<IBitmap32> got = bitmap;
    base->GetBitmap(index, got);
    EXPECT_FALSE(got) << index;
  }
  IPtr<IBitmap32> got = bitmap;
  base->GetBitmapByName("missing", got);
  EXPECT_FALSE(got);
  EXPECT_FALSE(base->Remove("missing"));
  EXPECT_TRUE(list->Calls.empty());
  EXPECT_EQ(images->GetCount(), 1);
  std::string name;
  EXPECT_THROW(images->GetName(1, name), EStringListError);
  EXPECT_THROW(images->GetName(-1, name), EStringListError);
}

TEST_F(ImageListTest, HandingOutAnImageTellsTheSubclass) {
  IPtr<IBitmap32> a = NewFakeBitmap32(), b = NewFakeBitmap32();
  base->Add(a.get(), "A");
  base->Add(b.get(), "B");
  list->Calls.clear();
  IPtr<IBitmap32> got;
  base->GetBitmap(1, got);
  EXPECT_EQ(got.get(), a.get());
  EXPECT_EQ((std::vector<std::string>{"changed 1"}), list->Calls);
  list->Calls.clear();
  base->GetBitmapByName("b", got);
  EXPECT_EQ(got.get(), b.get());
  EXPECT_EQ((std::vector<std::string>{"changed 0", "changed 0"}), list->Calls);
}

TEST_F(ImageListTest, ClearDeletesFromTheLastToTheFirstAndReleasesTheImages) {
  for (const char* name : {"A", "B", "C"}) base->Add(NewFakeBitmap32().get(), name);
  EXPECT_EQ(TFakeBitmap32::LiveCount(), liveBefore + 3);
  list->Calls.clear();
  base->Clear();
  EXPECT_EQ((std::vector<std::string>{"deleting 2 A", "deleting 1 B", "deleting 0 C"}), list->Calls);
  EXPECT_EQ(images->GetCount(), 0);
  EXPECT_EQ(TFakeBitmap32::LiveCount(), liveBefore);

  base->Add(NewFakeBitmap32().get(), "kept until the list goes");
  list = nullptr;
  images = nullptr;
  base = nullptr;
  plain = nullptr;
  EXPECT_EQ(TFakeBitmap32::LiveCount(), liveBefore);
}

TEST_F(ImageListTest, CopiesAreNewBitmapsFilledByThePictureRoutines) {
  IPtr<IBitmap32> image = NewFakeBitmap32(40, 20);
  image->SetDrawMode(dmBlend);
  base->Add(image.get(), "Logo");
  list->Calls.clear();

  IPtr<IBitmap32> copy = image;
  plain->GetFlattenedCopy("nothing", 0xFF112233, copy);
  EXPECT_FALSE(copy);
  EXPECT_EQ(lastCopy.Count, 0);

  plain->GetFlattenedCopy("logo", 0xFF112233, copy);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), image.get());
  EXPECT_EQ(lastCopy.Source, image.get());
  EXPECT_EQ(lastCopy.Target, copy.get());
  EXPECT_EQ(lastCopy.BackColor, 0xFF112233u);

  plain->GetStretchedCopy("LOGO", 16, 12, true, false, 0xFF445566, copy);
  ASSERT_TRUE(copy);
  EXPECT_EQ(lastCopy.Count, 2);
  EXPECT_EQ(lastCopy.Target, copy.get());
  EXPECT_EQ(lastCopy.TargetDrawMode, dmBlend);  // taken over before the routine draws
  EXPECT_EQ(lastCopy.Width, 16);
  EXPECT_EQ(lastCopy.Height, 12);
  EXPECT_TRUE(lastCopy.KeepAspect);
  EXPECT_FALSE(lastCopy.Centre);
  EXPECT_EQ(lastCopy.BackColor, 0xFF445566u);
  EXPECT_EQ(copy->GetWidth(), 16);
  EXPECT_TRUE(list->Calls.empty());
}

TEST_F(ImageListTest, CopiesRaiseWithoutABitmapMakerOrPictureRoutines) {
  base->Add(NewFakeBitmap32(4, 4).get(), "Logo");
  IPtr<IBitmap32> copy = NewFakeBitmap32();
  SetBitmap32CopyRoutines(nullptr, nullptr);
  EXPECT_THROW(plain->GetFlattenedCopy("Logo", 0, copy), Exception);
  EXPECT_FALSE(copy);
  GetInterfaceFactory()->UnregisterInterface(IIDOf<IBitmap32>());
  copy = NewFakeBitmap32();
  EXPECT_THROW(plain->GetStretchedCopy("Logo", 2, 2, false, false, 0, copy), Exception);
  EXPECT_FALSE(copy);
  EXPECT_EQ(images->GetCount(), 1);
}

TEST_F(ImageListTest, TheGlobalPathsFinalizationClearsTheSharedList) {
  base->Add(NewFakeBitmap32().get(), "A");
  {
    // Freeing the plug-in manager empties the factories: the tests after
    // this one keep the binary's own.
    TScratchFactories scratch;
    ASSERT_TRUE(scratch.Factory->RegisterSingleton(IIDOf<IBaseImageList>(), base.get(), HInstance()));
    list->Calls.clear();
    FinalizeGlobalPaths();
  }
  InitializeGlobalPaths();
  EXPECT_EQ((std::vector<std::string>{"deleting 0 A"}), list->Calls);
  EXPECT_EQ(images->GetCount(), 0);
}

}  // namespace
