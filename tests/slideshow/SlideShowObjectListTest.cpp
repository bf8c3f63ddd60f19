/*
 * Exercises a list of slideshow objects: its editing calls, ownership, events, walks through a
 * tree, paths, moves with undo, the tree item interface and scaling to a duration. One group of
 * tests starts from a flat list a, b, c, d. Another uses a small document tree whose document logs
 * undo calls and changes, so that a test can compare those logs with the resulting order. The
 * scaling tests build their own lists. Tests that need a selection use a list created with false,
 * which points at objects that another list owns.
 */
#include "slideshow/SlideShowObjectList.h"

#include "SlideShowTestObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The objects' Index equals their position.
void ExpectNumbered(TSlideShowObjectList* list) {
  for (int i = 0; i < list->GetCount(); ++i) {
    // Adds the index to the message of a failing check, which otherwise would not tell the
    // position.
    SCOPED_TRACE(i);
    // Both checks hold only for a list that owns its objects. A list that owns nothing leaves
    // index and owner as they were, so it must not be passed here.
    EXPECT_EQ(list->Items(i)->GetIndex(), i);
    EXPECT_EQ(list->Items(i)->GetOwnerList(), list);
  }
}

// A list of four objects a, b, c, d that lives while the test runs.
class SlideShowObjectListTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* name : {"a", "b", "c", "d"}) List->Add(MakeNamed(name));
  }
  // The cast is unchecked. It is right here because SetUp fills the list through MakeNamed; an
  // index out of range gives null.
  TTestObject* Named(int index) { return static_cast<TTestObject*>(List->Items(index)); }

  TOwnedObject<TSlideShowObjectList> List{NewObject<TSlideShowObjectList>()};
};

// The steps build on each other, so each expected order depends on all the calls before it.
// Renumbering is checked after every step because each one shifts positions in its own way.
TEST_F(SlideShowObjectListTest, StructuralChangesRenumber) {
  ExpectNumbered(List.get());
  List->Delete(0);
  EXPECT_EQ(NamesOf(List.get()), "b c d");
  ExpectNumbered(List.get());
  List->Insert(1, MakeNamed("x"));
  EXPECT_EQ(NamesOf(List.get()), "b x c d");
  ExpectNumbered(List.get());
  // Takes d from index 3 and puts it at 0, so the other three move up by one.
  List->Move(3, 0);
  EXPECT_EQ(NamesOf(List.get()), "d b x c");
  ExpectNumbered(List.get());
  List->Sort([](TSlideShowObject* a, TSlideShowObject* b) { return NameOf(a).compare(NameOf(b)); });
  EXPECT_EQ(NamesOf(List.get()), "b c d x");
  ExpectNumbered(List.get());
  // Items(1) is read before the removal and is c. The result is the index the object had, not the
  // new count.
  EXPECT_EQ(List->Remove(List->Items(1)), 1);
  EXPECT_EQ(NamesOf(List.get()), "b d x");
  ExpectNumbered(List.get());
  TTestObject* replacement = MakeNamed("r");
  List->ReplaceObject(List->Items(2), replacement);
  EXPECT_EQ(NamesOf(List.get()), "b d r");
  ExpectNumbered(List.get());
}

TEST_F(SlideShowObjectListTest, OnlyAnOwningListFreesAndAdopts) {
  // The serial is taken while the object still lives. After Delete the pointer dangles, so the
  // check can go only by the serial.
  const TObjectSerial serialOfA = Named(0)->GetSerial();
  List->Delete(0);
  EXPECT_FALSE(ObjectSerialAlive(serialOfA));

  // Taken out without freeing: alive, and still pointing at its old list
  // until another list adopts it.
  TTestObject* b = Named(0);
  // The result is the index b had. The second Extract gives -1 because b is no longer in the list,
  // although its owner pointer still names that list.
  EXPECT_EQ(List->Extract(b, false), 0);
  EXPECT_TRUE(ObjectSerialAlive(b->GetSerial()));
  EXPECT_EQ(b->GetOwnerList(), List.get());
  EXPECT_EQ(List->Extract(b, false), -1);
  ExpectNumbered(List.get());

  TOwnedObject<TSlideShowObjectList> other(NewObject<TSlideShowObjectList>());
  other->Add(b);
  EXPECT_EQ(b->GetOwnerList(), other.get());

  // A list that owns nothing leaves its objects' owner and index alone.
  TOwnedObject<TSlideShowObjectList> selection(NewObject<TSlideShowObjectList>(nullptr, false));
  // The list now holds c and d, so Named(1) is d. It sits at 0 in the selection; had the selection
  // renumbered it, its index would be 0 instead of 1.
  selection->Add(Named(1));
  EXPECT_EQ(Named(1)->GetOwnerList(), List.get());
  EXPECT_EQ(Named(1)->GetIndex(), 1);
  // Clearing the selection drops only its pointers, so d stays alive in the owning list.
  selection->Clear();
  EXPECT_EQ(NamesOf(List.get()), "c d");

  TTestObject* d = Named(1);
  // With false, d is taken out but not freed. It must then be handed to another owner, here the
  // other list.
  List->DeleteOwned(1, false);
  EXPECT_TRUE(ObjectSerialAlive(d->GetSerial()));
  other->Add(d);
  EXPECT_EQ(NamesOf(other.get()), "b d");
}

TEST_F(SlideShowObjectListTest, EventsSeeTheObjectAlreadyAdopted) {
  std::vector<std::string> events;
  // The handler reads the object back through Items(index), which works only if the object is
  // already in the list, numbered and adopted when the event comes.
  List->OnAdded = [&](TObject*, int index) {
    TSlideShowObject* obj = List->Items(index);
    events.push_back("added " + NameOf(obj) + " at " + std::to_string(obj->GetIndex()) +
                     (obj->GetOwnerList() == List.get() ? " adopted" : ""));
  };
  // This event comes before the removal, while the index still leads to the object.
  List->OnDeleting = [&](TObject*, int index) { events.push_back("deleting " + NameOf(List->Items(index))); };
  int changes = 0;
  List->OnChange = [&](TObject*) { ++changes; };

  TTestObject* x = MakeNamed("x");
  List->Insert(1, x);
  List->Delete(0);
  // After the insertion the list is a x b c d, and after Delete(0) it is x b c d. Extract reports
  // x as deleting too, although x is not freed.
  List->Extract(x, false);
  EXPECT_EQ(events, (std::vector<std::string>{"added x at 1 adopted", "deleting a", "deleting x"}));
  EXPECT_EQ(changes, 3);
  x->Free();  // taken out without freeing: ours now
}

TEST_F(SlideShowObjectListTest, NoEmptyItems) {
  // A refused null throws and leaves the count at 4.
  EXPECT_THROW(List->Add(static_cast<TSlideShowObject*>(nullptr)), EListError);
  EXPECT_EQ(List->GetCount(), 4);
  // Reading out of range gives null instead of throwing, both below 0 and at the count itself.
  EXPECT_EQ(List->Items(-1), nullptr);
  EXPECT_EQ(List->Items(4), nullptr);
  TOwnedObject<TSlideShowObjectList> empty(NewObject<TSlideShowObjectList>());
  EXPECT_EQ(empty->First(), nullptr);
  EXPECT_EQ(empty->Last(), nullptr);
  EXPECT_EQ(empty->LastDeep(), nullptr);
  EXPECT_EQ(empty->GetNextObject(nullptr, true), nullptr);
  EXPECT_EQ(empty->GetPreviousObject(nullptr), nullptr);
}

TEST_F(SlideShowObjectListTest, AssignCopiesOrSharesTheObjects) {
  TTestCollection* collection = MakeCollection("k");
  collection->CreateChildList()->Add(MakeNamed("child"));
  List->Add(collection);

  // The copy holds new objects, numbered and owned by the copy, but the copy itself has no owner
  // object.
  TOwnedObject<TSlideShowObjectList> copy = List->CloneList();
  EXPECT_EQ(NamesOf(copy.get()), "a b c d k");
  EXPECT_NE(copy->Items(0), List->Items(0));
  EXPECT_EQ(copy->GetOwnerObject(), nullptr);
  ExpectNumbered(copy.get());
  // Each object is copied with Assign: a collection comes without children.
  EXPECT_EQ(copy->Items(4)->GetChildList(), nullptr);

  // A list that owns nothing copies the objects themselves, and its flag
  // goes with them.
  TOwnedObject<TSlideShowObjectList> selection(NewObject<TSlideShowObjectList>(nullptr, false));
  // This list starts out owning. If Assign shared the pointers but left the flag, both this list
  // and the fixture's would own a.
  TOwnedObject<TSlideShowObjectList> view(NewObject<TSlideShowObjectList>());
  selection->Add(List->Items(0));
  view->Assign(selection.get());
  EXPECT_FALSE(view->GetOwnsObjects());
  EXPECT_EQ(view->Items(0), List->Items(0));
  EXPECT_EQ(List->Items(0)->GetOwnerList(), List.get());
}

// A document with the tree  A, C { c0, c1 { d0 } }, B.
using SlideShowObjectListTree = SlideShowTestTree;

TEST_F(SlideShowObjectListTree, WalksForwardAndBackward) {
  std::string forward;
  // Null starts the walk, and each result is passed back in to get the next. An object comes
  // before its children, and after the last child the walk climbs back to the next object above.
  for (TSlideShowObject* obj = Top()->GetNextObject(nullptr, true); obj; obj = Top()->GetNextObject(obj, true))
    forward += NameOf(obj) + " ";
  EXPECT_EQ(forward, "A C c0 c1 d0 B ");
  // Without deep the walk stops at the end of a child list.
  EXPECT_EQ(Top()->GetNextObject(d0, false), nullptr);
  // Without deep the walk still goes on to the next object of the same list.
  EXPECT_EQ(Top()->GetNextObject(c0, false), c1);

  std::string backward;
  // Starts at B itself because a null start would skip it. The result is exactly the forward walk
  // reversed.
  for (TSlideShowObject* obj = B; obj; obj = Top()->GetPreviousObject(obj)) backward += NameOf(obj) + " ";
  EXPECT_EQ(backward, "B d0 c1 c0 C A ");
  // From nil: the object before the deepest last one.
  EXPECT_EQ(Top()->LastDeep(), B);
  EXPECT_EQ(Top()->GetPreviousObject(nullptr), d0);
  // The last object of this list is c1, and its last child is d0, so the search goes down a level.
  EXPECT_EQ(C->GetChildList()->LastDeep(), d0);
  EXPECT_EQ(Top()->GetNextSibling(A), C);
  EXPECT_EQ(Top()->GetNextSibling(B), nullptr);
}

TEST_F(SlideShowObjectListTree, CountsAndDurations) {
  // Three top objects, two children of C and one child of c1 make 6.
  EXPECT_EQ(Top()->CountAll(), 6);
  EXPECT_EQ(Top()->TotalDuration(), 5000);  // A and B; C has 0, children do not count
  // An inactive object drops out of the total: A's 1000 goes and B's 4000 remains.
  A->SetActive(false);
  EXPECT_EQ(Top()->TotalDuration(), 4000);

  TOwnedObject<TSlideShowObjectList> flat(NewObject<TSlideShowObjectList>(nullptr, false));
  // Fills the flat list in the order of the forward walk. As it owns nothing, d0 still belongs to
  // the child list of c1.
  flat->AddFlat(Top());
  EXPECT_EQ(NamesOf(flat.get()), "A C c0 c1 d0 B");
  EXPECT_EQ(d0->GetOwnerList(), c1->GetChildList());
}

TEST_F(SlideShowObjectListTree, FindAndPutAtPaths) {
  // Path steps count from 0: index 1 is C, index 1 in it is c1, index 0 in that is d0.
  EXPECT_EQ(Top()->FindByPath(TPath({1, 1, 0})), d0);
  EXPECT_EQ(Top()->FindByPath(TPath({2})), B);
  EXPECT_EQ(Top()->FindByPath(TPath({3})), nullptr);
  EXPECT_EQ(Top()->FindByPath(TPath({-1})), nullptr);
  EXPECT_EQ(Top()->FindByPath(TPath({0, 0})), nullptr);  // A has no children
  EXPECT_EQ(Top()->FindByPath(TPath({1, 0, 0})), nullptr);  // c0 is no collection
  // An empty path names no object.
  EXPECT_EQ(Top()->FindByPath(TPath()), nullptr);
  TIntegerList indexes;
  indexes.Add(1);
  indexes.Add(1);
  EXPECT_EQ(Top()->FindByIndexList(indexes), c1);

  // Past the end appends; missing child lists are made on the way.
  TTestObject* x = MakeNamed("x");
  // The list of c1 holds only d0, so step 9 puts x at index 1. The result 1 means success and is
  // not a position, as z below gets 1 for index 0.
  EXPECT_EQ(Top()->PutAtPath(x, TPath({1, 1, 9})), 1);
  // The path as text counts from 1, so the indexes 1, 1, 1 read 2.2.2.
  EXPECT_EQ(x->GetPathString(), "2.2.2");
  TTestCollection* empty = MakeCollection("E");
  // The top list is A C B at this point, so E gets index 3, the first step of the next path.
  Top()->Add(empty);
  TTestObject* y = MakeNamed("y");
  EXPECT_EQ(Top()->PutAtPath(y, TPath({3, 0})), 1);
  EXPECT_EQ(y->GetParentObject(), empty);
  TTestObject* z = MakeNamed("z");
  EXPECT_EQ(Top()->PutAtPath(z, TPath({1, 0})), 1);
  EXPECT_EQ(NamesOf(C->GetChildList()), "z c0 c1");
  ExpectNumbered(C->GetChildList());

  // A step through an object that is no collection, or out of range, fails.
  TOwnedObject<TTestObject> stray(MakeNamed("stray"));
  EXPECT_EQ(Top()->PutAtPath(stray.get(), TPath({0, 0})), 0);
  // Only the last step may lie past the end. Here 9 is a step on the way and has no object to go
  // through.
  EXPECT_EQ(Top()->PutAtPath(stray.get(), TPath({9, 0})), 0);
  EXPECT_EQ(Top()->PutAtPath(stray.get(), TPath()), 0);
  EXPECT_EQ(Top()->PutAtPath(stray.get(), TPath({-1})), 0);
  // After a failure the object still has no owner list, so it stays with the caller.
  EXPECT_EQ(stray->GetOwnerList(), nullptr);
}

TEST_F(SlideShowObjectListTree, MovingAnAncestorIntoItsOwnSubtreeLeavesItWhereItIs) {
  TOwnedObject<TSlideShowObjectList> objects(NewObject<TSlideShowObjectList>(nullptr, false));
  objects->Add(C);
  objects->Add(A);
  // C contains c1, so putting it into c1's list would make a loop in the tree. It is left out,
  // while A still moves.
  EXPECT_EQ(c1->GetChildList()->MoveObjects(objects.get(), 0, true, true), 1);
  EXPECT_EQ(NamesOf(Top()), "C B");
  EXPECT_EQ(NamesOf(c1->GetChildList()), "A d0");
  EXPECT_EQ(NamesOf(objects.get()), "A");  // the ancestor is dropped from the objects
  EXPECT_EQ(A->GetPathString(), "1.2.1");
  ExpectNumbered(Top());
  // The text paths count from 1. A is remembered at 1; once it has left, C is 1 and c1 is 1.2, so
  // A arrives at 1.2.1.
  EXPECT_EQ(Doc->UndoCalls, (std::vector<std::string>{"begin 4", "remember 1", "move to 1.2.1", "end"}));
  // ASSERT ends the test here if the count is wrong, since the lines below would read past the end
  // of the vector.
  ASSERT_EQ(Doc->Changes.size(), 2u);
  EXPECT_EQ(Doc->Changes[0].Kind, ckRemoved);
  EXPECT_TRUE(Doc->Changes[0].Path == TPath({0}));
  EXPECT_EQ(Doc->Changes[1].Kind, ckInserted);
  EXPECT_EQ(Doc->Changes[1].Code, ccStructure);
  // This path is taken after the removal: C has moved from index 1 to 0, which gives 0, 1, 0 and
  // not 1, 1, 0.
  EXPECT_TRUE(Doc->Changes[1].Path == TPath({0, 1, 0}));
  // The moved object reports to the document from its new place.
  A->SetActive(false);
  EXPECT_EQ(Doc->ObjectChanges.size(), 1u);
}

TEST_F(SlideShowObjectListTree, MovingWithinAListKeepsTheOrderOfTheObjects) {
  TTestObject* D = MakeNamed("D");
  Top()->Add(D);  // A C B D
  TOwnedObject<TSlideShowObjectList> objects(NewObject<TSlideShowObjectList>(nullptr, false));
  objects->Add(A);
  objects->Add(C);

  // The target index counts positions before the move. A and C leave from in front of D, so they
  // end at 1 and 2, not at 3.
  Top()->MoveObjects(objects.get(), 3, false, false);  // before D
  EXPECT_EQ(NamesOf(Top()), "B A C D");
  ExpectNumbered(Top());
  Top()->MoveObjects(objects.get(), -1, false, false);  // to the end
  EXPECT_EQ(NamesOf(Top()), "B D A C");
  Top()->MoveObjects(objects.get(), 0, false, false);
  EXPECT_EQ(NamesOf(Top()), "A C B D");
  ExpectNumbered(Top());
  EXPECT_TRUE(Doc->UndoCalls.empty());
  // Both flags were false in all three moves, so neither undo nor changes were recorded; the plain
  // Add of D did not record a change either.
  EXPECT_TRUE(Doc->Changes.empty());
}

TEST_F(SlideShowObjectListTree, AMoveToTheSamePlaceRecordsNothing) {
  TOwnedObject<TSlideShowObjectList> objects(NewObject<TSlideShowObjectList>(nullptr, false));
  objects->Add(C);
  // C is at index 1. Taking it out turns target 2 into 1, its old place.
  Top()->MoveObjects(objects.get(), 2, true, true);  // just before B: where it is
  EXPECT_EQ(NamesOf(Top()), "A C B");
  // The undo step is opened and C remembered before the move proves empty; the entry is then
  // forgotten and the step still closed.
  EXPECT_EQ(Doc->UndoCalls, (std::vector<std::string>{"begin 4", "remember 2", "forget", "end"}));
  EXPECT_TRUE(Doc->Changes.empty());

  // In a list of one nothing can move.
  objects->Clear();
  objects->Add(d0);
  c1->GetChildList()->MoveObjects(objects.get(), -1, false, true);
  EXPECT_TRUE(Doc->Changes.empty());
}

TEST_F(SlideShowObjectListTree, ObjectsFromOtherListsArriveInTheirOrder) {
  TOwnedObject<TSlideShowObjectList> objects(NewObject<TSlideShowObjectList>(nullptr, false));
  objects->Add(c0);
  objects->Add(d0);
  // The last flag alone is enough for the document to hear of the changes.
  Top()->MoveObjects(objects.get(), -1, false, true);
  EXPECT_EQ(NamesOf(Top()), "A C B c0 d0");
  EXPECT_EQ(NamesOf(C->GetChildList()), "c1");
  // The emptied child list stays in place with a count of 0.
  EXPECT_EQ(c1->GetChildList()->GetCount(), 0);
  ExpectNumbered(Top());
  ExpectNumbered(C->GetChildList());
  // Handled from the last: d0 leaves 2.2.1 first.
  ASSERT_EQ(Doc->Changes.size(), 4u);
  EXPECT_TRUE(Doc->Changes[0].Path == TPath({1, 1, 0}));
  EXPECT_TRUE(Doc->Changes[1].Path == TPath({3}));
  EXPECT_TRUE(Doc->Changes[2].Path == TPath({1, 0}));
  // Both objects arrive at index 3. d0 is put there first, then c0 goes in front and pushes it to
  // 4, which keeps their order.
  EXPECT_TRUE(Doc->Changes[3].Path == TPath({3}));

  objects->Clear();
  objects->Add(B);
  C->GetChildList()->MoveObjects(objects.get(), 0, false, false);
  EXPECT_EQ(NamesOf(C->GetChildList()), "B c1");
  EXPECT_EQ(B->GetParentObject(), C);
}

TEST_F(SlideShowObjectListTree, InsertObjectsRecordsEachInsertion) {
  TOwnedObject<TSlideShowObjectList> objects(NewObject<TSlideShowObjectList>());
  objects->Add(MakeNamed("x"));
  objects->Add(MakeNamed("y"));
  // The source list owns x and y, so clones go in and no object ends up with two owners.
  EXPECT_EQ(Top()->InsertObjects(objects.get(), 1, true, true, true), 1);
  EXPECT_EQ(NamesOf(Top()), "A x y C B");
  ExpectNumbered(Top());
  EXPECT_EQ(NamesOf(objects.get()), "x y");  // clones were inserted
  EXPECT_NE(Top()->Items(1), objects->Items(0));
  // The new objects stand at indexes 1 and 2, which the undo log writes as 2 and 3.
  EXPECT_EQ(Doc->UndoCalls, (std::vector<std::string>{"begin 2", "record 2", "record 3", "end"}));
  ASSERT_EQ(Doc->Changes.size(), 2u);
  EXPECT_EQ(Doc->Changes[1].Kind, ckInserted);
  EXPECT_TRUE(Doc->Changes[1].Path == TPath({2}));

  // Appending the objects themselves from a list that owns nothing.
  TOwnedObject<TSlideShowObjectList> loose(NewObject<TSlideShowObjectList>(nullptr, false));
  TTestObject* z = MakeNamed("z");
  loose->Add(z);
  Doc->UndoCalls.clear();
  Top()->InsertObjects(loose.get(), -1, false, false, false);
  EXPECT_EQ(Top()->Last(), z);
  EXPECT_TRUE(Doc->UndoCalls.empty());
}

TEST_F(SlideShowObjectListTree, AFailedInsertionStillClosesTheUndoStep) {
  TOwnedObject<TSlideShowObjectList> objects(NewObject<TSlideShowObjectList>());
  objects->Add(MakeNamed("x"));
  // Index 99 is not taken as an append, unlike the last step in PutAtPath. The call throws after
  // the undo step was opened, so the step must be closed on the way out, and the tree keeps its
  // old order.
  EXPECT_THROW(Top()->InsertObjects(objects.get(), 99, true, false, true), EListError);
  EXPECT_EQ(Doc->UndoCalls, (std::vector<std::string>{"begin 2", "end"}));
  EXPECT_EQ(NamesOf(Top()), "A C B");
}

TEST_F(SlideShowObjectListTree, ListsFindTheirDocumentThroughTheirOwners) {
  EXPECT_EQ(Top()->GetDocument(), Doc.get());
  EXPECT_EQ(c1->GetChildList()->GetDocument(), Doc.get());
  EXPECT_EQ(c1->GetChildList()->GetOwnerSlideShowObject(), c1);
  // The top list belongs to the document, which is no slideshow object, hence null.
  EXPECT_EQ(Top()->GetOwnerSlideShowObject(), nullptr);
  TOwnedObject<TSlideShowObjectList> loose(NewObject<TSlideShowObjectList>());
  EXPECT_EQ(loose->GetDocument(), nullptr);
  EXPECT_EQ(loose->GetSlideShow(), nullptr);

  // A list that changes its owner adopts and wires its objects again.
  TTestObject* x = MakeNamed("x");
  loose->Add(x);
  // Without a document above it, the list leaves the change handler of x empty.
  EXPECT_FALSE(static_cast<bool>(x->OnChange));
  loose->SetOwnerObject(C);
  EXPECT_EQ(x->GetDocument(), Doc.get());
  x->SetActive(false);
  // One change arrives as one report, so the handler was wired once.
  EXPECT_EQ(Doc->ObjectChanges.size(), 1u);
  loose->SetOwnerObject(nullptr);
}

TEST_F(SlideShowObjectListTree, TheTreeItemListInterfaceTakesSlideShowObjects) {
  // Goes through the interface from here on, where objects travel as ITreeItem and not as
  // slideshow objects.
  IPtr<ITreeItemList> items(static_cast<ITreeItemList*>(Top()));
  EXPECT_EQ(items->GetCount(), 3);
  IPtr<ITreeItem> second = items->GetItem(1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->GetImplementingObject(), C);
  EXPECT_FALSE(items->GetItem(3));
  EXPECT_EQ(items->IndexOf(second.get()), 1);
  EXPECT_TRUE(second->HasChildren());
  EXPECT_TRUE(SameObject(second->GetChildren().get(), static_cast<ITreeItemList*>(C->GetChildList())));
  EXPECT_TRUE(SameObject(C->GetChildList()->GetOwner().get(), second.get()));
  // Lets go of the interface to C before the list is changed.
  second = nullptr;

  TTestObject* x = MakeNamed("x");
  items->Insert(0, static_cast<ITreeItem*>(x));
  EXPECT_EQ(NamesOf(Top()), "x A C B");
  ExpectNumbered(Top());
  EXPECT_EQ(items->Remove(static_cast<ITreeItem*>(x)), 0);
  EXPECT_EQ(NamesOf(Top()), "A C B");
  EXPECT_TRUE(items->GetOwnsObjects());

  // Items that are no slideshow objects are refused.
  IPtr<ITreeItem> notAnObject;
  EXPECT_EQ(items->IndexOf(notAnObject.get()), -1);
  EXPECT_THROW(items->Add(notAnObject.get()), EListError);
}

// Scaling a list to a total duration.
TEST(SlideShowObjectListScaling, ReachesTheTargetInOnePassWhenNothingLimits) {
  TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>());
  list->Add(MakeNamed("a", 1000));
  list->Add(MakeNamed("b", 2000));
  TTestObject* inactive = MakeNamed("c", 3000);
  inactive->SetActive(false);
  list->Add(inactive);
  // The inactive 3000 does not count, so the total is 3000 and the factor 2: 1000 becomes 2000 and
  // 2000 becomes 4000. One call to SetDuration shows that no second pass ran.
  EXPECT_EQ(list->ScaleToDuration(6000, nullptr, 0.001, 0, 10), 6000);
  EXPECT_EQ(static_cast<TTestObject*>(list->Items(0))->Duration, 2000);
  EXPECT_EQ(static_cast<TTestObject*>(list->Items(1))->Duration, 4000);
  EXPECT_EQ(static_cast<TTestObject*>(list->Items(0))->SetDurationCalls, 1);
}

TEST(SlideShowObjectListScaling, LaterPassesStartFromTheOriginalDurations) {
  TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>());
  TTestObject* limited = MakeNamed("limited", 1000);
  // The limit equals the starting duration, so this object cannot grow and the other one must make
  // up the rest.
  limited->CreateDurationScalingInfo()->MaxDuration = 1000;
  TTestObject* free = MakeNamed("free", 1000);
  list->Add(limited);
  list->Add(free);
  // The first factor is 4000 / 2000 = 2, which gives 1000 + 2000 = 3000. Reaching 4000 would need
  // a factor of 3 for the free object.
  const std::int64_t reached = list->ScaleToDuration(4000, nullptr, 0.0001, 0, 3);
  EXPECT_EQ(reached, list->TotalDuration());
  EXPECT_EQ(limited->Duration, 1000);
  // The factor grows from 2 towards 3 over the passes; had the passes
  // compounded, the free object would lie far beyond the target.
  EXPECT_GT(free->Duration, 2000);
  EXPECT_LE(free->Duration, 3000);
  // More than 3000 can be reached only by a pass after the first.
  EXPECT_GT(reached, 3000);
  EXPECT_LE(reached, 4000);
}

TEST(SlideShowObjectListScaling, ATotalOfZeroStops) {
  TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>());
  TTestObject* zero = MakeNamed("zero", 0);
  list->Add(zero);
  // With a total of 0 no factor can be formed, so the call returns before it sets any duration.
  EXPECT_EQ(list->ScaleToDuration(5000, nullptr, 0.001, 0, 10), 0);
  EXPECT_EQ(zero->SetDurationCalls, 0);

  // Durations that round down to nothing end the passes as well.
  TOwnedObject<TSlideShowObjectList> tiny(NewObject<TSlideShowObjectList>());
  for (int i = 0; i < 3; ++i) tiny->Add(MakeNamed("t", 1));
  // The total is 3 and the target 1, so each duration becomes a third and rounds down to 0. The
  // new total of 0 leaves nothing to scale from.
  EXPECT_EQ(tiny->ScaleToDuration(1, nullptr, 0.001, 0, 100), 0);

  // The reference list gives the total; it may be another list.
  TOwnedObject<TSlideShowObjectList> reference(NewObject<TSlideShowObjectList>());
  TOwnedObject<TSlideShowObjectList> scaled(NewObject<TSlideShowObjectList>());
  scaled->Add(MakeNamed("s", 1000));
  // The reference list is empty, so its total is 0 and scaling stops at once. The result is that
  // 0, not the 1000 of the scaled list.
  EXPECT_EQ(scaled->ScaleToDuration(5000, reference.get(), 0.001, 0, 10), 0);
  EXPECT_EQ(static_cast<TTestObject*>(scaled->Items(0))->Duration, 1000);
}

}  // namespace
