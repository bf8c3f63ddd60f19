// The slideshow document: settings, modified flag and events, change
// records, walks and edits of the whole tree, copies, file names and the
// interfaces it answers.
#include "DocumentTestObjects.h"

#include "platform/Random.h"
#include "slideshow/DataContainerImp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// The names of the objects of one level, in order.
std::vector<std::string> StoredNamesOf(TSlideShowObjectList* list) {
  std::vector<std::string> names;
  for (int i = 0; i < list->GetCount(); ++i) names.push_back(static_cast<TListStoreObject*>(list->Items(i))->Name);
  return names;
}

TEST_F(DocumentTest, ANewDocumentHasTheSettingsPlugInsContribute) {
  // The document owns its settings and its object tree, so holding it in TOwnedObject frees the
  // whole of it even when an ASSERT leaves the test early.
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  // No standard settings class is registered in this binary: the plug-in's
  // settings are the only ones, under its caption and with its class as owner.
  ASSERT_EQ(show->PropertiesList()->GetCount(), 1);
  TPropertiesListItem* item = show->PropertiesList()->GetItem(0);
  EXPECT_TRUE(item->Properties->InheritsFrom(ClassOf<TDocTestSettings>()));
  EXPECT_EQ(item->Caption, "Testeinstellungen");
  EXPECT_EQ(item->Owner, ClassOf<TDocTestSettingsProvider>());
  // The plug-in's settings do not count as the standard ones, so the typed accessor answers null.
  // The default duration of 5000 must therefore come from the document without a settings object.
  EXPECT_EQ(show->SlideShowProperties(), nullptr);
  EXPECT_EQ(show->GetDefaultDuration(), 5000);
  EXPECT_EQ(show->Objects()->GetCount(), 0);
  EXPECT_FALSE(show->GetModified());
  EXPECT_EQ(show->UpdateLock(), 0);
  EXPECT_FALSE(show->UndoList()->CanUndo());
}

// Three counters tell the events apart. OnModify reports each call of SetModified,
// OnModifiedChanged only a flip of the flag: setting true twice gives 2 and 1, and setting false
// afterwards is the second flip.
TEST_F(DocumentTest, ModifiedEventsFireAsTheFlagChanges) {
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  int modify = 0, modifiedChanged = 0, fileNameChanged = 0;
  show->OnModify = [&](TObject*) { ++modify; };
  show->OnModifiedChanged = [&](TObject*) { ++modifiedChanged; };
  show->OnFileNameChanged = [&](TObject*) { ++fileNameChanged; };
  show->SetModified(true);
  show->SetModified(true);
  EXPECT_EQ(modify, 2);
  EXPECT_EQ(modifiedChanged, 1);
  show->SetModified(false);
  EXPECT_EQ(modifiedChanged, 2);
  // The interface's setter stores the flag without events.
  IPtr<ISlideShowDocument> document = Query<ISlideShowDocument>(static_cast<ISlideShowDocument*>(show.get()));
  document->SetModifiedFlag(true);
  EXPECT_TRUE(show->GetModified());
  // The third OnModify came from SetModified(false), which reports like the calls with true. Had
  // the interface's setter fired as well, the counters would stand at 4 and 3.
  EXPECT_EQ(modify, 3);
  EXPECT_EQ(modifiedChanged, 2);
  show->SetFileName("/shows/a.qelt");
  EXPECT_EQ(fileNameChanged, 1);
  EXPECT_EQ(document->GetFileName(), "/shows/a.qelt");
}

TEST_F(DocumentTest, ObjectChangesAreRecordedUnlessUpdatesAreLocked) {
  TOwnedObject<TSlideShowObjectList> tree = MakeTree();
  TOwnedObject<TSlideShow> show = MakeDocument(tree.get());
  int changes = 0;
  show->OnChange = [&](TObject*) { ++changes; };
  // A path holds one index for each level, from the top down: 1 is c in the top list, 2 is d among
  // c's children c1, e and d, and 0 is d1 within d.
  TSlideShowObject* d1 = show->Objects()->FindByPath(TPath{1, 2, 0});
  ASSERT_NE(d1, nullptr);

  // The lock holds back the records and OnChange, but not the modified flag. A change made during
  // a long update therefore still marks the document as modified, though nothing tells afterwards
  // which object changed.
  show->BeginUpdate();
  d1->DoChange(8, nullptr);
  EXPECT_TRUE(show->GetModified());
  EXPECT_EQ(show->Changes()->Count(), 0);
  EXPECT_EQ(changes, 0);
  // Even an explicit NotifyChange stays silent while the lock is held, and it is not made up for
  // when the lock goes: the counter is still 0 after EndUpdate.
  show->NotifyChange();
  EXPECT_EQ(changes, 0);
  show->EndUpdate();
  // One EndUpdate more than there were BeginUpdates. The lock count stops at 0; at -1 the next
  // BeginUpdate would only bring it back to 0 and lock nothing.
  show->EndUpdate();
  EXPECT_EQ(show->UpdateLock(), 0);
  EXPECT_EQ(changes, 0);

  // Without a lock the same call leaves one record and fires OnChange once. The sender given here
  // differs from the nullptr above, so the record must come from this call.
  d1->DoChange(8, show.get());
  ASSERT_EQ(show->Changes()->Count(), 1);
  const TUpdateRecord record = show->Changes()->GetChange(0);
  EXPECT_EQ(record.Kind, ckChanged);
  EXPECT_EQ(record.Code, 8);
  EXPECT_EQ(record.Sender, show.get());
  // The record names the changed object by its path in the tree. The path is optional, so the
  // comparison needs a full optional on the other side.
  EXPECT_EQ(record.Path, std::optional<TPath>(TPath{1, 2, 0}));
  EXPECT_EQ(changes, 1);

  // The earlier record has to go first, or the count below would be 9 instead of 8. MarkAllChanged
  // then adds one record for each object of the tree with the document as sender, but leaves
  // OnChange alone: the listener hears of the whole batch only through NotifyChange.
  show->ClearChanges();
  show->MarkAllChanged(ckNew, 32);
  EXPECT_EQ(show->Changes()->Count(), show->CountAll());
  EXPECT_EQ(show->Changes()->GetChange(0).Sender, show.get());
  EXPECT_EQ(show->Changes()->GetChange(0).Kind, ckNew);
  EXPECT_EQ(changes, 1);
  show->NotifyChange();
  EXPECT_EQ(changes, 2);
}

TEST_F(DocumentTest, WalksCountsAndDurationsCoverTheTree) {
  TOwnedObject<TSlideShowObjectList> tree = MakeTree();
  TOwnedObject<TSlideShow> show = MakeDocument(tree.get());
  // a, c[ c1, e[], d[ d1 ] ], -b, f
  EXPECT_EQ(show->CountAll(), 8);
  std::vector<std::string> order;
  // The walk starts with nullptr and ends when nullptr comes back. A parent comes before its
  // children and the children before the parent's next sibling, so c is followed by c1, e, d and
  // d1, and only then by b. The unchecked cast relies on the tree being built from
  // TListStoreObject and classes derived from it.
  for (TSlideShowObject* obj = show->GetNextObject(nullptr); obj; obj = show->GetNextObject(obj))
    order.push_back(static_cast<TListStoreObject*>(obj)->Name);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "c", "c1", "e", "d", "d1", "b", "f"}));
  TOwnedObject<TSlideShowObjectList> flat = show->GetFlatList();
  EXPECT_EQ(StoredNamesOf(flat.get()), order);
  // The flat list only borrows the document's objects. If it owned them, freeing it at the end of
  // the test would free the tree under the document.
  EXPECT_FALSE(flat->GetOwnsObjects());
  EXPECT_EQ(flat->GetOwnerObject(), nullptr);
  // Going back is the exact reverse of the walk: before b comes d1, the last and deepest object
  // under c, and not c, its neighbour in the top list.
  EXPECT_EQ(show->GetPreviousObject(show->Objects()->Items(2)), show->Objects()->FindByPath(TPath{1, 2, 0}));

  // Top level only, inactive objects left out: a 1000 + c 0 + f 0; b (7) is
  // inactive and c1 (2500) a child.
  EXPECT_EQ(show->GetTotalDuration(), 1000);

  EXPECT_TRUE(show->ContainsObject(show->Objects()->FindByPath(TPath{1, 2, 0})));
  // An object that stands in no list is a proper object all the same, so the answer has to come
  // from the tree. A null pointer is answered with false and may be passed.
  TOwnedObject<TListStoreObject> stranger(Stored("x"));
  EXPECT_FALSE(show->ContainsObject(stranger.get()));
  EXPECT_FALSE(show->ContainsObject(nullptr));
}

TEST_F(DocumentTest, RenumberRepairsIndexesEvenWhereListsStoppedNumbering) {
  TOwnedObject<TSlideShowObjectList> tree = MakeTree();
  TOwnedObject<TSlideShow> show = MakeDocument(tree.get());
  TSlideShowObjectList* children = show->Objects()->Items(1)->GetChildList();
  // With numbering switched off, Move changes the order but not the stored indexes. The child that
  // now stands first still carries its index from before the move, which cannot be 0, because 0
  // belonged to the child that was moved away.
  children->RenumberIndexes = false;
  children->Move(0, 2);
  EXPECT_NE(children->Items(0)->GetIndex(), 0);
  // Renumber writes the indexes from 0 upwards in each list, whatever the list's own switch says,
  // and leaves the switch as it was. A list that stopped numbering stays that way afterwards.
  show->Renumber();
  for (int i = 0; i < children->GetCount(); ++i) EXPECT_EQ(children->Items(i)->GetIndex(), i);
  EXPECT_FALSE(children->RenumberIndexes);
}

TEST_F(DocumentTest, RemoveInactiveObjectsWalksOnFromThePrecedingObject) {
  // -a, -b, c[ -c1, c2, -c3[ x ] ], -d
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  TSlideShowObjectList* top = show->Objects();
  // Two inactive objects at the very start are the hard case for the walk. When a goes there is no
  // object before it to go on from, and b must still be reached.
  for (const char* name : {"a", "b"}) {
    top->Add(Stored(name));
    top->Items(top->GetCount() - 1)->SetActive(false);
  }
  TListStoreCollection* c = StoredCollection("c");
  top->Add(c);
  // CreateChildList makes the list and returns it; from then on GetChildList answers the same one.
  // A collection starts without a child list, so the first child has to go through
  // CreateChildList.
  c->CreateChildList()->Add(Stored("c1"));
  c->GetChildList()->Add(Stored("c2"));
  TListStoreCollection* c3 = StoredCollection("c3");
  c->GetChildList()->Add(c3);
  // x itself is active, but it goes with its inactive parent c3. The walk must not step into c3
  // once c3 is removed.
  c3->CreateChildList()->Add(Stored("x"));
  c->GetChildList()->Items(0)->SetActive(false);
  c3->SetActive(false);
  top->Add(Stored("d"));
  // The top list now reads a, b, c, d, so index 3 is d. An inactive object at the end checks that
  // the walk also finishes properly when its last object goes.
  top->Items(3)->SetActive(false);

  show->RemoveInactiveObjects();
  // Only c and c2 are active along with everything above them, so they alone are left.
  EXPECT_EQ(TreeOf(top), "c[c2]");
}

TEST_F(DocumentTest, ShuffleObjectsPermutesEveryLevelWithTheProgramsGenerator) {
  // Builds the same document anew for each call, shuffles it and answers the result as text.
  // Nothing but the seed differs between two calls, so equal seeds must give equal texts.
  auto order = [](std::uint32_t seed) {
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    for (int i = 0; i < 8; ++i) show->Objects()->Add(Stored(std::string(1, char('a' + i))));
    TListStoreCollection* c = StoredCollection("c");
    show->Objects()->Add(c);
    // CreateChildList may be called again: it keeps the list that is already there. Were it to
    // make a new one each time, only "4" would be left instead of all five children.
    for (int i = 0; i < 5; ++i) c->CreateChildList()->Add(Stored(std::to_string(i)));
    // The generator is shared by the whole program, so it is seeded directly before the shuffle.
    // Numbers drawn by anything earlier would otherwise shift the result.
    SetRandSeed(seed);
    show->ShuffleObjects();
    // Shuffling has to leave the stored indexes in step with the new places, as any other change
    // of order does.
    for (int i = 0; i < show->Objects()->GetCount(); ++i) EXPECT_EQ(show->Objects()->Items(i)->GetIndex(), i);
    return TreeOf(show->Objects());
  };
  const std::string first = order(12345);
  EXPECT_EQ(order(12345), first);
  std::set<std::string> seen;
  for (std::uint32_t seed = 1; seed <= 20; ++seed) seen.insert(order(seed));
  // The set keeps each order once. A shuffle that ignored the seed would leave one entry; asking
  // for more than 15 of 20 leaves room for seeds that happen to agree.
  EXPECT_GT(seen.size(), 15u);
  // Every shuffle is a permutation of each level.
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  for (int i = 0; i < 8; ++i) show->Objects()->Add(Stored(std::string(1, char('a' + i))));
  TListStoreCollection* c = StoredCollection("c");
  show->Objects()->Add(c);
  for (int i = 0; i < 5; ++i) c->CreateChildList()->Add(Stored(std::to_string(i)));
  SetRandSeed(777);
  show->ShuffleObjects();
  std::vector<std::string> top = StoredNamesOf(show->Objects());
  std::vector<std::string> children = StoredNamesOf(c->GetChildList());
  // The top level has nine objects, the eight letters and the collection, so "c" stands in it
  // twice. The seed is fixed, and so the check that the order changed cannot fail by chance on
  // some runs.
  EXPECT_NE(top, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "c"}));
  // Sorting takes the order away and leaves the names. If they match, no object was lost or
  // doubled, and none changed level: the digits are still all under the collection and the letters
  // all at the top.
  std::sort(top.begin(), top.end());
  std::sort(children.begin(), children.end());
  EXPECT_EQ(top, (std::vector<std::string>{"a", "b", "c", "c", "d", "e", "f", "g", "h"}));
  EXPECT_EQ(children, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
}

TEST_F(DocumentTest, AssignAndCloneCopyTheWholeTree) {
  TOwnedObject<TSlideShowObjectList> tree = MakeTree();
  TOwnedObject<TSlideShow> show = MakeDocument(tree.get());
  show->SetFileName("/shows/tree.qelt");
  show->SetModified(true);
  // The number is set by hand so that the copy's 42 can only have come from this document and not
  // from newly made settings.
  SettingsOf(show.get())->Number = 42;

  TOwnedObject<TSlideShow> copy = show->CloneDocument();
  EXPECT_EQ(TreeOf(copy->Objects()), TreeOf(show->Objects()));
  // The literal is needed beside the comparison above, which would also hold if both trees were
  // empty.
  EXPECT_EQ(TreeOf(copy->Objects()), "a c[c1 e[] d[d1]] -b f");
  EXPECT_EQ(copy->GetFileName(), "/shows/tree.qelt");
  EXPECT_TRUE(copy->GetModified());
  EXPECT_EQ(SettingsOf(copy.get())->Number, 42);
  // The copies are objects of the copy, and its own.
  TSlideShowObject* d1 = copy->Objects()->FindByPath(TPath{1, 2, 0});
  ASSERT_NE(d1, nullptr);
  EXPECT_EQ(d1->GetSlideShow(), copy.get());
  EXPECT_NE(d1, show->Objects()->FindByPath(TPath{1, 2, 0}));

  // Through ICloneable: a counted copy that goes with its last reference.
  IPtr<IInterface> counted = static_cast<ICloneable*>(show.get())->Clone();
  // Clone answers a bare interface. ISlideShowSelf is the way from there back to the document
  // object, which the checks need for comparing and counting.
  IPtr<ISlideShowSelf> self = Query<ISlideShowSelf>(counted);
  ASSERT_TRUE(self);
  EXPECT_NE(self->GetSlideShowSelf(), show.get());
  EXPECT_EQ(self->GetSlideShowSelf()->CountAll(), 8);
}

TEST_F(DocumentTest, FileNamesAreListedAndReplacedEverywhere) {
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  show->SetFileName("/shows/show.qelt");
  auto file = [](const std::string& name) {
    auto* obj = NewObject<TFileTestObject>();
    obj->File = name;
    return obj;
  };
  TFileTestObject* one = file("/pictures/one.jpg");
  show->Objects()->Add(one);
  TListStoreCollection* c = StoredCollection("c");
  show->Objects()->Add(c);
  TFileTestObject* two = file("/pictures/two.jpg");
  c->CreateChildList()->Add(two);
  c->GetChildList()->Add(file("/pictures/one.jpg"));
  c->GetChildList()->Add(file(""));

  IPtr<IStringList> names = show->GetAllFileNames();
  // Five names are on offer: the document's, one, two, one again and an empty one. The repeated
  // and the empty name are left out, which leaves three, in the order of the walk with the
  // document first.
  ASSERT_EQ(names->GetCount(), 3);
  EXPECT_EQ(names->Get(0), "/shows/show.qelt");
  EXPECT_EQ(names->Get(1), "/pictures/one.jpg");
  EXPECT_EQ(names->Get(2), "/pictures/two.jpg");

  show->ReplaceFileNameEverywhere("/pictures/none.jpg", "/x.jpg");
  // Each test object counts its own replacements, so a sum of 0 shows that a name nobody uses
  // changes nothing.
  EXPECT_EQ(one->Replacements + two->Replacements, 0);
  show->ReplaceFileNameEverywhere("/pictures/one.jpg", "/pictures/uno.jpg");
  EXPECT_EQ(one->File, "/pictures/uno.jpg");
  // The second object with the same name stands one level down at index 1, behind two. It shows
  // that the replacement does not stop at the first match or at the top level.
  EXPECT_EQ(static_cast<TFileTestObject*>(c->GetChildList()->Items(1))->File, "/pictures/uno.jpg");
  EXPECT_EQ(two->File, "/pictures/two.jpg");
  show->ReplaceFileNameEverywhere("/shows/show.qelt", "/shows/renamed.qelt");
  EXPECT_EQ(show->GetFileName(), "/shows/renamed.qelt");

  // A container name is no path on disk and passes through unchanged, although the document has a
  // file name to resolve against. An empty name stays empty instead of turning into the document's
  // folder.
  EXPECT_EQ(show->ResolveFileName("?container?1"), "?container?1");
  EXPECT_EQ(show->ResolveFileName(""), "");
}

TEST_F(DocumentTest, FreeAllThumbnailsReachesEveryLevel) {
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  auto* top = NewObject<TThumbTestObject>();
  top->Thumbnail = "top";
  show->Objects()->Add(top);
  TListStoreCollection* c = StoredCollection("c");
  show->Objects()->Add(c);
  auto* child = NewObject<TThumbTestObject>();
  child->Thumbnail = "child";
  c->CreateChildList()->Add(child);
  // The call goes through the interface, as an outside user of the document would make it. The
  // child inside the collection would keep its thumbnail if only the top list were visited.
  static_cast<ISlideShowDocument*>(show.get())->FreeAllThumbnails();
  EXPECT_TRUE(top->Thumbnail.empty());
  EXPECT_TRUE(child->Thumbnail.empty());
}

TEST_F(DocumentTest, TheDocumentAnswersItsInterfaces) {
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  show->Objects()->Add(Stored("a", 1500));
  // The document can be cast to several interfaces, so one is named here as the common starting
  // point for the queries below.
  IInterface* self = static_cast<ISlideShowDocument*>(show.get());
  IPtr<ISlideShowDocument> document = Query<ISlideShowDocument>(self);
  IPtr<ISlideShowDocument1> older = Query<ISlideShowDocument1>(self);
  ASSERT_TRUE(document && older);
  EXPECT_EQ(older->GetTotalDuration(), 1500);
  EXPECT_EQ(document->GetDefaultDuration(), 5000);
  // Nothing is being played, so the object has no start time, and -1 says so; 0 would be a real
  // time.
  EXPECT_EQ(document->GetObjectStartTime(show->Objects()->Items(0)), -1);
  EXPECT_EQ(Query<ISlideShowSelf>(self)->GetSlideShowSelf(), show.get());
  EXPECT_TRUE(Query<IModified>(self));
  EXPECT_TRUE(Query<IReferencedFiles>(self));
  EXPECT_TRUE(Query<ISlideShowInfo>(self));
  EXPECT_TRUE(Query<IFilename>(self)->IsDocumentFile());

  IPtr<ITree> tree = Query<ITree>(self);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->GetItems()->GetCount(), 1);
  // CreateItemList makes a separate list that does not hold the document's object. It owns what is
  // put into it.
  IPtr<ITreeItemList> made = tree->CreateItemList();
  EXPECT_EQ(made->GetCount(), 0);
  EXPECT_TRUE(made->GetOwnsObjects());

  IPtr<IHasOwner> owned = Query<IHasOwner>(self);
  IPtr<IInterface> owner(static_cast<ITreeItemList*>(show->Objects()));
  owned->SetOwner(owner.get());
  EXPECT_EQ(owned->GetOwner().get(), owner.get());
  // The owner is taken away again before the test ends, so that the document is not torn down
  // while its own object list is set as its owner.
  owned->SetOwner(nullptr);

  // A data container made through the interface goes into a list like any
  // object; its data are cloned with it when they can be.
  IPtr<IDataContainerObject> container = document->CreateDataContainer();
  IPtr<IInterface> cloneable = static_cast<ICloneable*>(show.get())->Clone();
  container->SetData(cloneable.get());
  // The unchecked cast relies on CreateDataContainer making exactly this class. The interface does
  // not offer the list what it needs, which is the object itself.
  auto* object = static_cast<TDataContainerSlideShowObject*>(
      Query<ISlideShowObject>(container)->GetObject());
  show->Objects()->Add(object);
  TOwnedObject<TSlideShowObject> copy = object->Clone();
  IPtr<IInterface> copied = static_cast<TDataContainerSlideShowObject*>(copy.get())->GetData();
  ASSERT_TRUE(copied);
  // The clone holds data of its own, and they are still a document. Sharing the same pointer would
  // let a change in one container show up in the other.
  EXPECT_NE(copied.get(), cloneable.get());
  EXPECT_TRUE(Query<ISlideShowSelf>(copied));
}

TEST_F(DocumentTest, ListsHaveAPlayPositionThatIsNeitherCopiedNorStored) {
  TOwnedObject<TSlideShowObjectList> tree = MakeTree();
  // Any value but 0 will do: the copy's 0 then shows that the position was left behind and not
  // carried over.
  tree->PlayPosition = 3;
  TOwnedObject<TSlideShowObjectList> copy = tree->CloneList();
  EXPECT_EQ(copy->PlayPosition, 0);
}

}  // namespace
