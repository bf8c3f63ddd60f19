/*
 * Checks slideshow objects as nodes of a document tree: their paths and parents, cloning, change
 * reports, duration scaling, interfaces, storage and icons. Tests on SlideShowObjectTree start
 * from a ready document whose nodes are reached through members such as A, C and d0, and changes
 * made to a node are read back from the record in Doc->ObjectChanges. The tests without that
 * fixture build single objects and hold them in TOwnedObject. The icon tests need a resource
 * prefix and a bitmap creator registered before an icon is asked for, and both registrations are
 * taken back after each test.
 */
#include "slideshow/SlideShowObject.h"

#include "SlideShowTestObjects.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/vcl/MemoryStream.h"
#include "pictures/SharedImageLists.h"
#include "platform/ModuleResources.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A document with the tree  A, C { c0, c1 { d0 } }, B.
// The shared tree, with a collection that has a duration of its own.
class SlideShowObjectTree : public SlideShowTestTree {
protected:
  void SetUp() override {
    SlideShowTestTree::SetUp();
    // The base SetUp has to run first because it makes the tree. The 7000 differs from the 2000 of
    // c0, so a follower's result tells whether it took the sibling's or the parent's duration.
    C->Duration = 7000;
  }
};

// The path string counts from 1 while GetPath counts from 0: d0 is the first child of the second
// child of the second top object, so it reads "2.2.1" as text and {1, 1, 0} as indexes. The level
// is the number of ancestors, 0 at the top.
TEST_F(SlideShowObjectTree, PathsLevelsAndParentsFollowTheTree) {
  EXPECT_EQ(A->GetPathString(), "1");
  EXPECT_EQ(c0->GetPathString(), "2.1");
  EXPECT_EQ(d0->GetPathString(), "2.2.1");
  EXPECT_EQ(B->GetPathString(), "3");
  EXPECT_TRUE(d0->GetPath() == TPath({1, 1, 0}));
  EXPECT_EQ(A->GetLevel(), 0);
  EXPECT_EQ(d0->GetLevel(), 2);
  EXPECT_EQ(d0->GetParentObject(), c1);
  EXPECT_EQ(c1->GetParentObject(), C);
  // A top object has the document but no parent object, so code that climbs the tree ends here
  // with null.
  EXPECT_EQ(C->GetParentObject(), nullptr);
  EXPECT_EQ(d0->GetDocument(), Doc.get());
  EXPECT_EQ(c0->GetNext(), c1);
  EXPECT_EQ(c0->GetPrevious(), nullptr);
  EXPECT_EQ(c1->GetNext(), nullptr);
  EXPECT_TRUE(C->HasChildren());
  EXPECT_FALSE(A->HasChildren());
  // A leaf has no child list at all rather than an empty one, so callers must test for null before
  // they use it.
  EXPECT_EQ(A->GetChildList(), nullptr);
}

TEST_F(SlideShowObjectTree, PathsFollowDeletesAndMoves) {
  // Paths follow the current positions: with the first object gone, C moves from 2 to 1 and takes
  // d0 along, from "2.2.1" to "1.2.1".
  Doc->Objects->Delete(0);  // A
  EXPECT_EQ(C->GetPathString(), "1");
  EXPECT_EQ(d0->GetPathString(), "1.2.1");
  EXPECT_EQ(B->GetPathString(), "2");

  // Swaps c0 and c1. The list that holds d0 is untouched, yet its path changes because the middle
  // number belongs to c1.
  C->GetChildList()->Move(1, 0);
  EXPECT_EQ(c1->GetPathString(), "1.1");
  EXPECT_EQ(c0->GetPathString(), "1.2");
  EXPECT_EQ(d0->GetPathString(), "1.1.1");

  // The top list is now C, B, so this puts B in front and turns the first number of d0 from 1 into
  // 2.
  Doc->Objects->Move(1, 0);
  EXPECT_EQ(d0->GetPathString(), "2.1.1");
  EXPECT_EQ(B->GetPathString(), "1");
}

TEST_F(SlideShowObjectTree, IsChildOfWalksTheAncestors) {
  EXPECT_TRUE(d0->IsChildOf(c1));
  EXPECT_TRUE(d0->IsChildOf(C));
  // The walk starts at the parent, so an object is not its own child.
  EXPECT_FALSE(d0->IsChildOf(d0));
  EXPECT_FALSE(d0->IsChildOf(A));
  EXPECT_FALSE(C->IsChildOf(d0));
  // The walk ends at nil, so nil counts as an ancestor of everything.
  EXPECT_TRUE(d0->IsChildOf(nullptr));
  EXPECT_TRUE(A->IsChildOf(nullptr));
}

TEST_F(SlideShowObjectTree, ACloneLiesInNoListAndHasItsOwnIdentity) {
  A->SetActive(false);
  // The limit is set on the source so that the copy can show a scaling info of its own with the
  // same value, not a shared pointer.
  A->CreateDurationScalingInfo()->MinDuration = 1234;
  TOwnedObject<TSlideShowObject> clone = A->Clone();
  auto* copy = static_cast<TTestObject*>(clone.get());
  EXPECT_EQ(copy->ClassType(), ClassOf<TTestObject>());
  EXPECT_EQ(copy->Name, "A");
  EXPECT_FALSE(copy->GetActive());
  ASSERT_NE(copy->GetDurationScalingInfo(), nullptr);
  EXPECT_NE(copy->GetDurationScalingInfo(), A->GetDurationScalingInfo());
  EXPECT_EQ(copy->GetDurationScalingInfo()->MinDuration, 1234);
  // The copied info has to name the copy as its owner; a pointer carried over from A would tie it
  // to the wrong object.
  EXPECT_EQ(copy->GetDurationScalingInfo()->Owner, copy);
  // The copy lies in no list: no document, no path, no neighbours.
  EXPECT_EQ(copy->GetOwnerList(), nullptr);
  EXPECT_EQ(copy->GetDocument(), nullptr);
  EXPECT_EQ(copy->GetPathString(), "");
  EXPECT_EQ(copy->GetNext(), nullptr);
  EXPECT_EQ(copy->GetPrevious(), nullptr);
  // Neither the serial nor the GUID is copied.
  EXPECT_NE(copy->GetSerial(), A->GetSerial());
  // The GUID identifies one object, so the clone gets a fresh one that is not null instead of a
  // duplicate.
  EXPECT_NE(copy->GetGuid(), A->GetGuid());
  EXPECT_FALSE(copy->GetGuid().IsNull());
}

TEST_F(SlideShowObjectTree, AssignWithChildrenCopiesOneLevel) {
  TOwnedObject<TSlideShowObject> clone = C->CloneWithChildren();
  TSlideShowObjectList* children = clone->GetChildList();
  ASSERT_NE(children, nullptr);
  EXPECT_EQ(NamesOf(children), "c0 c1");
  EXPECT_NE(children->Items(0), c0);
  // The copied children belong to the clone's own list, so their parent is the clone and not C.
  EXPECT_EQ(children->Items(1)->GetParentObject(), clone.get());
  // The children's own children are not copied.
  EXPECT_EQ(children->Items(1)->GetChildList(), nullptr);

  // Without a child list in the source the target's list is emptied.
  TOwnedObject<TTestCollection> target(MakeCollection("T"));
  // One child is put in beforehand so that the count of 0 below can only come from the assignment.
  target->CreateChildList()->Add(MakeNamed("x"));
  TOwnedObject<TTestCollection> empty(MakeCollection("E"));
  target->AssignWithChildren(empty.get());
  // The list object itself stays in place and is merely empty, unlike an object that never had
  // children, whose list is null.
  ASSERT_NE(target->GetChildList(), nullptr);
  EXPECT_EQ(target->GetChildList()->GetCount(), 0);
  // A plain Clone copies no children at all.
  EXPECT_EQ(C->Clone()->GetChildList(), nullptr);
}

// A report carries the object that changed, not the top object it passed through, so d0 arrives as
// itself from two levels down. DoChange hands its code and its extra object on unaltered, while
// SetActive sends ccActive without an extra object, and only when the value really changes.
TEST_F(SlideShowObjectTree, ChangesReachTheDocumentFromEveryLevel) {
  d0->SetActive(false);
  A->SetActive(true);  // unchanged: nothing
  A->DoChange(8, B);
  ASSERT_EQ(Doc->ObjectChanges.size(), 2u);
  EXPECT_EQ(Doc->ObjectChanges[0].Obj, d0);
  EXPECT_EQ(Doc->ObjectChanges[0].Code, ccActive);
  EXPECT_EQ(Doc->ObjectChanges[0].Extra, nullptr);
  EXPECT_EQ(Doc->ObjectChanges[1].Obj, A);
  EXPECT_EQ(Doc->ObjectChanges[1].Code, 8);
  EXPECT_EQ(Doc->ObjectChanges[1].Extra, B);

  // An object in a list outside any document reports to no one.
  TOwnedObject<TSlideShowObjectList> loose(NewObject<TSlideShowObjectList>());
  TTestObject* stray = MakeNamed("stray");
  loose->Add(stray);
  // The list sets no handler while it has no document, so the test is free to install its own.
  EXPECT_FALSE(static_cast<bool>(stray->OnChange));
  int fired = 0;
  stray->OnChange = [&](TObject*, std::uint16_t, TObject*) { ++fired; };
  stray->SetActive(false);
  // The second call repeats the value and must not fire, which is why the count stays at 1.
  stray->SetActive(false);
  EXPECT_EQ(fired, 1);
}

TEST_F(SlideShowObjectTree, ACollectionAddedToTheDocumentWiresItsWholeSubtree) {
  TTestCollection* outside = MakeCollection("X");
  TTestObject* inner = MakeNamed("inner");
  // The child goes in while the collection is still outside the document. Adding the collection
  // later must therefore reach down to objects that are already inside it, or their changes would
  // be lost.
  outside->CreateChildList()->Add(inner);
  EXPECT_EQ(inner->GetDocument(), nullptr);
  Doc->Objects->Add(outside);
  EXPECT_EQ(inner->GetDocument(), Doc.get());
  inner->SetActive(false);
  ASSERT_EQ(Doc->ObjectChanges.size(), 1u);
  EXPECT_EQ(Doc->ObjectChanges[0].Obj, inner);
}

TEST_F(SlideShowObjectTree, FileNamesResolveThroughTheDocument) {
  // A plain name is looked up relative to the document, which d0 finds although it lies two levels
  // down.
  EXPECT_EQ(d0->ResolveFileName("bild.jpg"), "/documents/bild.jpg");
  TOwnedObject<TTestObject> loose(MakeNamed("loose"));
  // Outside a document a name that is nowhere resolves to nothing; a
  // reference into a packed container stays as it is.
  EXPECT_EQ(loose->ResolveFileName("no-such-file-anywhere.jpg"), "");
  EXPECT_EQ(loose->ResolveFileName("?pack?12"), "?pack?12");
}

// Scaling one object's duration.
struct TScaleCase {
  const char* Name;
  std::int32_t Duration;
  double Factor;
  // -1 means no limit, here and for the maximum; it is also the value a new scaling info starts
  // with.
  std::int32_t Min;
  std::int32_t Max;
  bool WithInfo;
  std::int32_t Expected;
  float ExpectedCurveFactor;  // 0: curves not scaled
};

// The product is rounded to the nearest integer with ties going to the even one, then held between
// the limits. The curves get the factor that was really applied: 1000 × 2.0 is 2000, a minimum of
// 3000 lifts it, and the curve factor becomes 3000 / 1000 = 3.0. With a duration of 0 there is no
// such ratio, so the requested factor is passed on. A product beyond 32 bits ends at 2147483647.
TEST(SlideShowObject, ScaleDurationKeepsToTheLimits) {
  const TScaleCase cases[] = {
      {"no info", 1000, 1.5, -1, -1, false, 1500, 0},
      {"ties round to even (2.5)", 1000, 0.0025, -1, -1, false, 2, 0},
      {"ties round to even (3.5)", 1000, 0.0035, -1, -1, false, 4, 0},
      {"within the limits", 1000, 2.0, 500, 5000, true, 2000, 2.0f},
      {"below the minimum", 1000, 2.0, 3000, -1, true, 3000, 3.0f},
      {"above the maximum", 1000, 2.0, -1, 1500, true, 1500, 1.5f},
      {"duration 0 keeps the factor", 0, 2.0, 3000, -1, true, 3000, 2.0f},
      {"duration 0 below the maximum", 0, 2.0, -1, 100, true, 0, 2.0f},
      {"a huge factor stays in range", 1000, 1e300, -1, -1, false, 2147483647, 0},
  };
  for (const TScaleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwnedObject<TTestObject> obj(NewObject<TTestObject>(c.Duration));
    // Only objects with a scaling info have their curves scaled, so the cases without one expect
    // no curve call at all.
    if (c.WithInfo) {
      TDurationScalingInfo* info = obj->CreateDurationScalingInfo();
      info->MinDuration = c.Min;
      info->MaxDuration = c.Max;
    }
    obj->ScaleDuration(c.Factor);
    EXPECT_EQ(obj->Duration, c.Expected);
    if (c.ExpectedCurveFactor == 0) {
      EXPECT_EQ(obj->CurveCalls, 0);
    } else {
      EXPECT_EQ(obj->CurveCalls, 1);
      EXPECT_FLOAT_EQ(obj->CurveFactor, c.ExpectedCurveFactor);
    }
  }
}

TEST_F(SlideShowObjectTree, FollowPreviousTakesTheSiblingsOrTheParentsDuration) {
  // The cast gives the braced list one element type, which the loop needs to deduce it.
  for (TTestObject* obj : {static_cast<TTestObject*>(c1), c0, A})
    obj->CreateDurationScalingInfo()->FollowPrevious = true;
  // The factor is ignored when a duration is taken from a neighbour. The order matters: c1 must be
  // scaled while c0 still has 2000, because the next call gives c0 the 7000 of its parent.
  c1->ScaleDuration(10.0);  // previous sibling c0: 2000
  EXPECT_EQ(c1->Duration, 2000);
  c0->ScaleDuration(10.0);  // first child: the parent C, 7000
  EXPECT_EQ(c0->Duration, 7000);
  // A is the first object at the top, so it has neither a previous sibling nor a parent, and 1000
  // × 3.0 applies as usual.
  A->ScaleDuration(3.0);  // neither: its own scaled duration
  EXPECT_EQ(A->Duration, 3000);
}

// While OwnDuration is false, a scaled value equal to the document's default is not written, so
// the object is not pinned to a duration of its own. 2500 × 2 = 5000 hits the default and leaves
// the field at 2500; 2500 × 3 = 7500 differs from it and goes through the setter.
TEST_F(SlideShowObjectTree, AnObjectFollowingTheDefaultKeepsFollowingIt) {
  A->OwnDuration = false;
  A->Duration = 2500;
  A->ScaleDuration(2.0);  // 5000, the document's default
  EXPECT_EQ(A->SetDurationCalls, 0);
  EXPECT_EQ(A->Duration, 2500);
  A->ScaleDuration(3.0);
  EXPECT_EQ(A->SetDurationCalls, 1);
  EXPECT_EQ(A->Duration, 7500);
  // One with a duration of its own takes the value even when it equals the default.
  B->Duration = 2500;
  B->ScaleDuration(2.0);
  EXPECT_EQ(B->Duration, 5000);
}

TEST(SlideShowObject, DurationScalingInfoBelongsToOneObject) {
  TOwnedObject<TTestObject> obj(MakeNamed("x"));
  EXPECT_EQ(obj->GetDurationScalingInfo(), nullptr);
  TDurationScalingInfo* info = obj->CreateDurationScalingInfo();
  EXPECT_EQ(info->Owner, obj.get());
  EXPECT_EQ(info->MinDuration, -1);
  EXPECT_EQ(info->MaxDuration, -1);
  EXPECT_FALSE(info->FollowPrevious);
  // Setting the info the object already holds must not free it, since the lines below still read
  // and write through the same pointer.
  obj->SetDurationScalingInfo(info);  // the same: nothing happens
  EXPECT_EQ(obj->GetDurationScalingInfo(), info);
  info->ScalePanZoom = true;
  TOwnedObject<TDurationScalingInfo> copy = info->Clone();
  EXPECT_TRUE(copy->ScalePanZoom);
  // A cloned info belongs to no object until it is given to one.
  EXPECT_EQ(copy->Owner, nullptr);
  obj->SetDurationScalingInfo(nullptr);
  EXPECT_EQ(obj->GetDurationScalingInfo(), nullptr);
}

TEST(SlideShowObject, NamesCategoryAndActive) {
  TOwnedObject<TTestObject> named(MakeNamed("n"));
  TOwnedObject<TTestIconObject> unnamed(NewObject<TTestIconObject>());
  EXPECT_EQ(named->GetDisplayName(), "Testobjekt");
  EXPECT_EQ(named->GetLongDisplayName(), "Testobjekt");
  EXPECT_EQ(unnamed->GetDisplayName(), "ohne Namen");
  EXPECT_EQ(named->GetCategory(), "Standard");
  EXPECT_TRUE(named->GetActive());

  // Objects start active, so the first call changes nothing. Of the four calls only true to false
  // and false to true report, which leaves two codes.
  std::vector<std::uint16_t> codes;
  named->OnChange = [&](TObject* sender, std::uint16_t code, TObject*) {
    EXPECT_EQ(sender, named.get());
    codes.push_back(code);
  };
  named->SetActive(true);
  named->SetActive(false);
  named->SetActive(false);
  named->SetActive(true);
  EXPECT_EQ(codes, (std::vector<std::uint16_t>{16, 16}));
}

TEST(SlideShowObject, ClassFunctionsOfTheBaseOpenNoFiles) {
  // The calls go through the class object, so file filter, extensions and caption are available
  // without making an instance.
  const TSlideShowObjectClass* cls = ClassOf<TTestObject>();
  EXPECT_EQ(cls->CreateExtensionList()->GetCount(), 0);
  EXPECT_EQ(cls->GetFileFilter(), "");
  EXPECT_FALSE(cls->SupportsExtension("jpg"));
  EXPECT_EQ(cls->PluginCaption(), "Testobjekt");
}

TEST(SlideShowObject, InterfacesReachTheObject) {
  TOwnedObject<TTestCollection> obj(MakeCollection("c"));
  // The object has several interface bases, so one of them is named to reach IInterface; the
  // queries below all start from this pointer.
  IInterface* self = static_cast<IInterfacedPlugin*>(obj.get());
  IPtr<ISlideShowObject> asObject = Query<ISlideShowObject>(self);
  ASSERT_TRUE(asObject);
  EXPECT_EQ(asObject->GetObject(), obj.get());
  // ICollection starts with the eight methods of ISlideShowObject: they
  // answer for the same object on that path too.
  IPtr<ICollection> asCollection = Query<ICollection>(self);
  ASSERT_TRUE(asCollection);
  EXPECT_EQ(asCollection->GetObject(), obj.get());
  EXPECT_EQ(asCollection->GetDisplayName(), "Testsammlung");
  EXPECT_TRUE(Query<IObjectIdentity>(self));
  EXPECT_TRUE(Query<IActivatable>(self));
  EXPECT_TRUE(Query<IMetaData>(self));
  EXPECT_TRUE(Query<IMetaDataProvider>(self));
  EXPECT_TRUE(Query<IHasOwner>(self));
  // An interface the object does not offer gives an empty pointer, not an error.
  EXPECT_FALSE(Query<IThumbnail>(self));

  IPtr<IActivatable> activatable = Query<IActivatable>(self);
  activatable->SetActive(false);
  EXPECT_FALSE(obj->GetActive());
  const TGUID guid = TGUID::Literal("{01234567-89AB-CDEF-0123-456789ABCDEF}");
  Query<IObjectIdentity>(self)->SetGuid(guid);
  EXPECT_EQ(obj->GetGuid(), guid);
  EXPECT_FALSE(Query<IMetaData>(self)->HasMetaData());

  // As a tree item: its children are made on request; a plain object has none.
  IPtr<ITreeItem> item = Query<ITreeItem>(self);
  // Asking for the children makes nothing. Only GetOrCreateChildren builds the list, and from then
  // on both calls return the same one.
  EXPECT_FALSE(item->GetChildren());
  IPtr<ITreeItemList> children = item->GetOrCreateChildren();
  ASSERT_TRUE(children);
  EXPECT_EQ(item->GetChildren(), children);
  EXPECT_EQ(item->GetImplementingObject(), obj.get());
  TOwnedObject<TTestObject> plain(MakeNamed("p"));
  EXPECT_FALSE(Query<ITreeItem>(static_cast<IInterfacedPlugin*>(plain.get()))->GetOrCreateChildren());
}

TEST(SlideShowObject, TheTreeItemOwnerIsTheOwnerList) {
  TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>());
  TOwnedObject<TTestCollection> obj(MakeCollection("c"));
  IPtr<ITreeItem> item = Query<ITreeItem>(static_cast<IInterfacedPlugin*>(obj.get()));
  item->SetOwner(static_cast<ITreeItemList*>(list.get()));
  EXPECT_EQ(obj->GetOwnerList(), list.get());
  // One object can be reached through different interface pointers, so identity is compared with
  // SameObject and not by address.
  EXPECT_TRUE(SameObject(item->GetOwner().get(), static_cast<ITreeItemList*>(list.get())));
  // Anything that is no object list is no owner.
  TOwnedObject<TTestObject> other(MakeNamed("o"));
  // A wrong owner clears the link instead of leaving the earlier list in place.
  item->SetOwner(static_cast<IInterfacedPlugin*>(other.get()));
  EXPECT_EQ(obj->GetOwnerList(), nullptr);
  EXPECT_FALSE(item->GetOwner());

  obj->CreateChildList()->Add(MakeNamed("x"));
  // Freeing the children empties the list but keeps it, so GetChildList does not go back to null.
  item->FreeChildren();
  ASSERT_NE(obj->GetChildList(), nullptr);
  EXPECT_EQ(obj->GetChildList()->GetCount(), 0);
}

TEST(SlideShowObject, StoredDataComeBack) {
  TOwnedObject<TTestObject> source(MakeNamed("s"));
  source->SetActive(false);
  // A fixed GUID is set so that the target, which has a different one of its own, can match only
  // by reading it.
  source->SetGuid(TGUID::Literal("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  ASSERT_TRUE(source->SaveToStream(memory.get()));
  EXPECT_GT(memory->GetSize(), 0);

  // Writing left the position at the end, so the stream is rewound before it is read.
  memory->SetPosition(0);
  TOwnedObject<TTestObject> target(MakeNamed("t"));
  ASSERT_TRUE(target->LoadFromStream(memory.get()));
  EXPECT_EQ(target->GetGuid(), source->GetGuid());
  EXPECT_FALSE(target->GetActive());
  // The reader has to consume exactly what was written, or data that follows in the same stream
  // would be read from the wrong place.
  EXPECT_EQ(memory->GetPosition(), memory->GetSize());

  // Cut short: reading fails and says so.
  TOwnedObject<TMemoryStream> shortened(NewObject<TMemoryStream>());
  // The load above ended at the end of the stream, so copying has to start from the front again.
  memory->SetPosition(0);
  shortened->CopyFrom(memory.get(), memory->GetSize() - 3);
  shortened->SetPosition(0);
  TOwnedObject<TTestObject> other(MakeNamed("o"));
  EXPECT_FALSE(other->LoadFromStream(shortened.get()));
}

class SlideShowObjectIcons : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModuleResourcePrefix(HInstance(), "brisvueslideshowtest");
    FCreator = IPtr<ICreator>(NewObject<TIBitmap32Creator>());
    GetInterfaceFactory()->RegisterCreator(IIDOf<IBitmap32>(), FCreator.get(), HInstance());
  }
  // Both registrations live outside the fixture and would reach into later tests if they stayed.
  void TearDown() override {
    GetInterfaceFactory()->UnregisterInterface(IIDOf<IBitmap32>());
    UnregisterModuleResourcePrefix(HInstance());
  }
  // Keeps a reference to the creator while the factory is handed only the plain pointer.
  IPtr<ICreator> FCreator;
};

TEST_F(SlideShowObjectIcons, IconsComeFromResourcesNamedAfterTheClass) {
  TOwnedObject<TTestIconObject> withIcon(NewObject<TTestIconObject>());
  TOwnedObject<TBitmap32Imp> icon = withIcon->GetIcon();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->Width(), 20);
  EXPECT_EQ(icon->Height(), 10);
  // No "Big" resource: the big icon falls back to the small one.
  TOwnedObject<TBitmap32Imp> big = withIcon->GetBigIcon();
  ASSERT_TRUE(big);
  EXPECT_EQ(big->Width(), 20);
  IPtr<IBitmap32> bitmap;
  withIcon->GetIconBitmap(bitmap);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetWidth(), 20);
  // The bitmap variant has no fallback to the small icon. It also clears the pointer, which still
  // held the small bitmap from the call before.
  withIcon->GetBigIconBitmap(bitmap);
  EXPECT_FALSE(bitmap);

  TOwnedObject<TTestObject> without(MakeNamed("w"));
  EXPECT_FALSE(without->GetIcon());
  EXPECT_FALSE(without->GetBigIcon());
  without->GetIconBitmap(bitmap);
  EXPECT_FALSE(bitmap);
}

TEST_F(SlideShowObjectIcons, ImageIndexesAreAddedOncePerClass) {
  TCustomImageList* small = GetSmallImageList();
  // The image lists are shared, so earlier tests may have filled them; the expectations count from
  // the present size instead of from 0.
  const int before = small->Count();
  TOwnedObject<TTestIconObject> first(NewObject<TTestIconObject>());
  TOwnedObject<TTestIconObject> second(NewObject<TTestIconObject>());
  const std::int32_t index = first->GetImageIndex();
  EXPECT_EQ(index, before);
  // The index is kept per class: the second object gets the index of the first, and the list grows
  // by one image, not two.
  EXPECT_EQ(second->GetImageIndex(), index);
  EXPECT_EQ(small->Count(), before + 1);
  // The list keeps its own width of 16 although the icon is 20 wide.
  EXPECT_EQ(small->GetWidth(), 16);

  TCustomImageList* large = GetLargeImageList();
  const int largeBefore = large->Count();
  // The class has no big resource, yet it gets an index here, in line with GetBigIcon falling back
  // to the small icon.
  EXPECT_EQ(first->GetBigImageIndex(), largeBefore);
  EXPECT_EQ(second->GetBigImageIndex(), largeBefore);
  EXPECT_EQ(large->Count(), largeBefore + 1);

  // Without an icon there is no index, and nothing is added.
  TOwnedObject<TTestObject> without(MakeNamed("w"));
  EXPECT_EQ(without->GetImageIndex(), -1);
  EXPECT_EQ(without->GetBigImageIndex(), -1);
  EXPECT_EQ(small->Count(), before + 1);
}

}  // namespace
