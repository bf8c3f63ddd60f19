// Playable objects: durations that follow the document, start times in
// plain, parallel and untimed collections, staged preparation, the play
// state, events and their actions, copies, and the stored form inside
// documents; the player's high-priority events.
#include "DocumentTestObjects.h"
#include "PlayerTestObjects.h"

#include "framework/ObjectInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A failed save is recorded by the EXPECT but does not end the test, so the bytes come back either
// way.
std::vector<std::uint8_t> Saved(TSlideShow* show) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  EXPECT_TRUE(show->SaveToStream(memory.get()));
  return BytesOf(memory.get());
}

// For undamaged documents: a result other than rsComplete fails the test. The damaged document
// further down is therefore loaded by hand.
TOwnedObject<TSlideShow> Loaded(const std::vector<std::uint8_t>& bytes) {
  TBytes data;
  data.Data = bytes;
  TOwnedObject<TMemoryStream> memory = StreamOf(data);
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  EXPECT_EQ(show->LoadFromStream(memory.get()), rsComplete);
  return show;
}

// The comma depends on the text so far being empty: a and b give "a, b", and no items give "",
// which is what a log without entries is compared with.
std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace

using PlayableSlideShowObjectTest = PlayableTest;

TEST_F(PlayableSlideShowObjectTest, DurationsFollowTheDocumentsDefaultUntilSet) {
  // Outside a document there is no default to follow, so an unset duration reads as 0.
  TOwnedObject<TPlayableStoreObject> loose(Playable("lose"));
  EXPECT_EQ(loose->GetDuration(), 0);
  EXPECT_FALSE(loose->HasOwnDuration());

  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  TPlayableStoreObject* obj = Playable("a");
  show->Objects()->Add(obj);
  // The object has no duration of its own, so the 5000 comes from the document it was just added
  // to.
  EXPECT_EQ(obj->GetDuration(), 5000);
  obj->SetDuration(1200);
  EXPECT_TRUE(obj->HasOwnDuration());
  EXPECT_EQ(obj->GetDuration(), 1200);
  // -1 takes the object's own 1200 away again, and the document's 5000 shows through.
  obj->SetDuration(-1);
  EXPECT_EQ(obj->GetDuration(), 5000);

  // Scaled onto the default, it keeps following the default; the start
  // offset scales with it, rounded half to even.
  obj->SetStartOffset(5);
  // 5000 times 1.0 is still the default, so no own duration is stored, and the offset stays 5.
  obj->ScaleDuration(1.0);
  EXPECT_FALSE(obj->HasOwnDuration());
  // 5000 becomes 2500, which differs from the default and is now the object's own. The offset 2.5
  // lies halfway and goes to the even 2, not to 3.
  obj->ScaleDuration(0.5);
  EXPECT_EQ(obj->GetDuration(), 2500);
  EXPECT_EQ(obj->GetStartOffset(), 2);
}

TEST_F(PlayableSlideShowObjectTest, StartTimesFromThePlaceInTheDocument) {
  // Top: a (5000), b (3000, inactive), c (default 5000), P parallel
  // [p0 offset 700, p1 offset 250, -p2], S plain [s0 1000, s1 2000,
  // U untimed [u0 400, u1, Q parallel [q0 offset 90]]], -I inactive [i0],
  // d.
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  TSlideShowObjectList* top = show->Objects();
  TPlayableStoreObject* a = Playable("a", 5000);
  TPlayableStoreObject* b = Playable("b", 3000);
  b->SetActive(false);
  TPlayableStoreObject* c = Playable("c");
  auto* parallel = Collection<TParallelCollection>("P", 4000);
  auto* plain = Collection<TPlayableCollection>("S", 6000);
  auto* inactive = Collection<TPlayableCollection>("I", 100);
  inactive->SetActive(false);
  TPlayableStoreObject* d = Playable("d", 10);
  // The pointers have different types, so the vector names their common base; a bare braced list
  // would not compile. The order here is the order of play and sets the index of each object.
  for (TSlideShowObject* obj : std::vector<TSlideShowObject*>{a, b, c, parallel, plain, inactive, d}) top->Add(obj);

  TPlayableStoreObject* p0 = Playable("p0", 100);
  p0->SetStartOffset(700);
  TPlayableStoreObject* p1 = Playable("p1", 100);
  p1->SetStartOffset(250);
  TPlayableStoreObject* p2 = Playable("p2", 100);
  p2->SetActive(false);
  // The first access has to be CreateChildList, as GetChildList returns null until a list exists.
  // After that both return the same list.
  parallel->CreateChildList()->Add(p0);
  parallel->GetChildList()->Add(p1);
  parallel->GetChildList()->Add(p2);

  TPlayableStoreObject* s0 = Playable("s0", 1000);
  TPlayableStoreObject* s1 = Playable("s1", 2000);
  // The 400 ms of u0 would put u1 at 17400 in a plain collection, and the offset of q0 would give
  // 17090. The expected 17000 for both shows that neither counts below U.
  auto* untimed = Collection<TUntimedCollection>("U", 500);
  plain->CreateChildList()->Add(s0);
  plain->GetChildList()->Add(s1);
  plain->GetChildList()->Add(untimed);
  TPlayableStoreObject* u0 = Playable("u0", 400);
  TPlayableStoreObject* u1 = Playable("u1", 400);
  auto* nested = Collection<TParallelCollection>("Q", 50);
  untimed->CreateChildList()->Add(u0);
  untimed->GetChildList()->Add(u1);
  untimed->GetChildList()->Add(nested);
  TPlayableStoreObject* q0 = Playable("q0", 10);
  q0->SetStartOffset(90);
  nested->CreateChildList()->Add(q0);
  TPlayableStoreObject* i0 = Playable("i0", 10);
  inactive->CreateChildList()->Add(i0);

  struct Case {
    TPlayableSlideShowObject* obj;
    std::int32_t start;
  };
  const Case cases[] = {
      {a, 0},
      {b, -1},  // inactive itself
      {c, 5000},  // after a; b is inactive
      {parallel, 10000},
      {p0, 10700},  // the collection's start plus its own offset
      {p1, 10250},
      {plain, 14000},
      {s0, 14000},  // one after another inside a plain collection
      {s1, 15000},
      {untimed, 17000},
      {u0, 17000},  // nothing further below an untimed collection
      {u1, 17000},
      {nested, 17000},
      {q0, 17000},  // not even the offset of a parallel collection below it
      {i0, -1},  // below an inactive collection
      {d, 20000},
  };
  for (const Case& test : cases) {
    // The cast holds because each object in the table is a TPlayableStoreObject or derives from
    // it. The name tells which row failed.
    SCOPED_TRACE(static_cast<TPlayableStoreObject*>(test.obj)->Name);
    EXPECT_EQ(test.obj->ComputeStartTime(), test.start);
  }
  // c lies at index 2, after an active 5000 ms and an inactive 3000 ms
  // object.
  EXPECT_EQ(c->GetPath(), (TPath{2}));

  // An object in no document has no start.
  TOwnedObject<TPlayableStoreObject> loose(Playable("lose", 100));
  EXPECT_EQ(loose->ComputeStartTime(), -1);
  TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>());
  list->Add(Playable("x", 100));
  // With an active 100 ms object before it, y would start at 100 if the list belonged to a
  // document. Without one the answer is -1, not a time relative to the list.
  TPlayableStoreObject* second = Playable("y", 100);
  list->Add(second);
  EXPECT_EQ(second->ComputeStartTime(), -1);
}

TEST_F(PlayableSlideShowObjectTest, PreparationRunsTheStagesStepByStep) {
  struct Case {
    const char* what;
    std::int32_t stageCount;
    std::int32_t firstStage;  // -1: Initialize begins at 0 itself
    std::int32_t failKey;
    std::string log;
    bool initialized;
    std::string left;  // keys left in the list
  };
  // The stage count is the number of the last stage, so 1 means stages 0 and 1. Steps run by
  // ascending order, whatever their weight or the sequence they were added in: k2 (order 1) comes
  // before k1 (order 5), and with all stages in one list k3 (order 0) leads.
  const std::vector<Case> cases = {
      {"no staged preparation", -1, -1, -100, "", true, ""},
      {"two stages, steps ordered", 1, -1, -100, "fill 0, s0:k2, s0:k1, fill 1, s1:k3", true, ""},
      {"all stages in one list", 1, isAllStages, -100, "fill -3, s-3:k3, s-3:k2, s-3:k1", true, ""},
      {"a failing step stops", 1, -1, 1, "fill 0, s0:k2, s0:k1", false, "1"},
      {"a failing step in the last stage", 1, -1, 3, "fill 0, s0:k2, s0:k1, fill 1, s1:k3", false, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TOwnedObject<TStagedObject> obj(NewObject<TStagedObject>());
    obj->StageCount = c.stageCount;
    // Key 1 is added first but has the higher order, so a list that merely kept the sequence of
    // adding would be noticed.
    obj->Steps[0] = {{1, 5, 20}, {2, 1, 500}};
    obj->Steps[1] = {{3, 0, 0}};
    obj->FailKey = c.failKey;
    // A new player for each case keeps the log of one case out of the next.
    TRecordingPlayer player;
    EXPECT_FALSE(obj->IsInitialized());
    // Initialize goes on from a stage already begun instead of starting at 0, which is why the log
    // of this case holds "fill -3" and no "fill 0".
    if (c.firstStage != -1) obj->BeginInitializationStage(&player, c.firstStage);
    EXPECT_EQ(obj->Initialize(&player.BackBuffer, &player), c.initialized);
    EXPECT_EQ(Joined(player.Log), c.log);
    EXPECT_EQ(obj->IsInitialized(), c.initialized);
    // A step leaves the list once it has succeeded, while the failing one stays: with key 1
    // failing, k2 is gone and "1" is left. The list itself must still exist here, even for the
    // object without stages.
    std::string left;
    for (int i = 0; i < obj->GetInitializationList()->GetCount(); ++i)
      left += std::to_string(obj->GetInitializationList()->GetItem(i)->Key);
    EXPECT_EQ(left, c.left);
  }
}

TEST_F(PlayableSlideShowObjectTest, ThePlayersWayThroughTheStages) {
  // As the player drives it: begin stage 0, run and remove steps itself,
  // move on while lists come up empty.
  TOwnedObject<TStagedObject> obj(NewObject<TStagedObject>());
  obj->StageCount = 3;
  obj->Steps[2] = {{9, 0, 1}};
  // Without a list the call cannot report the preparation as finished, so the answer is false
  // rather than true.
  EXPECT_FALSE(obj->NextInitializationStage());  // no list yet
  obj->BeginInitializationStage(&Player, 0);
  // The pointer is fetched once and used to the end of this preparation, so the test relies on
  // later stages refilling this same list instead of replacing it.
  TSlideShowObjectInitializationList* list = obj->GetInitializationList();
  EXPECT_EQ(list->GetStage(), 0);
  while (list->GetCount() == 0 && !obj->NextInitializationStage()) obj->BeginInitializationStage(&Player, list->GetStage());
  // Stages 0 and 1 have no steps. NextInitializationStage moves the list on by one and returns
  // false while stages remain, so the loop begins 1 and then 2, where the count of 1 ends it.
  EXPECT_EQ(list->GetStage(), 2);
  ASSERT_EQ(list->GetCount(), 1);
  // Executing a step does not take it off the list. Whoever drives the stages has to remove it, or
  // the list would never come up empty.
  EXPECT_TRUE(obj->ExecuteInitializationStep(&Player.BackBuffer, &Player, 9));
  EXPECT_TRUE(list->RemoveStep(9));
  EXPECT_FALSE(obj->NextInitializationStage());  // stage 3 remains
  // Stage 3 is the last one and has no steps, but it still has to be begun; only the next call
  // passes the end and returns true.
  obj->BeginInitializationStage(&Player, list->GetStage());
  EXPECT_TRUE(obj->NextInitializationStage());
  EXPECT_TRUE(obj->IsInitialized());
  // Done stays done.
  EXPECT_TRUE(obj->NextInitializationStage());
  EXPECT_EQ(list->GetStage(), isDone);
  EXPECT_EQ(Joined(Player.Log), "fill 0, fill 1, fill 2, s2:k9, fill 3");

  // A step that stops the object ends the preparation without crashing.
  TOwnedObject<TStagedObject> stopping(NewObject<TStagedObject>());
  stopping->StageCount = 0;
  stopping->Steps[0] = {{4, 0, 0}, {5, 1, 0}};
  // Step 4 calls StopPlaying, which drops the list while Initialize is still working through it.
  // The step itself returns true, so the false below comes from the lost list, and step 5 must not
  // be looked up in it any more.
  stopping->StopKey = 4;
  // The null player is allowed here because TStagedObject skips its logging without one.
  EXPECT_FALSE(stopping->Initialize(nullptr, nullptr));
  EXPECT_EQ(stopping->GetInitializationList(), nullptr);
}

TEST_F(PlayableSlideShowObjectTest, PlayStatesAndStopping) {
  TOwnedObject<TStagedObject> obj(NewObject<TStagedObject>());
  auto* timer = NewObject<TSlideShowObjectEventTimer>();
  timer->Offset = 300;
  obj->CreateEvents()->Add(timer);
  EXPECT_EQ(obj->GetPlayState(), psIdle);
  obj->MarkStarted();
  EXPECT_EQ(obj->GetPlayState(), psStarted);
  // Being started and playing are separate states: MarkStarted sets the first, and it takes a
  // frame to reach the second.
  EXPECT_EQ(obj->PlayFrame(&Player, false), -1);
  EXPECT_EQ(obj->GetPlayState(), psPlaying);
  EXPECT_FALSE(obj->IsFinished());
  obj->Finish();
  EXPECT_EQ(obj->GetPlayState(), psFinishedByPlayer);
  EXPECT_TRUE(obj->IsFinished());

  // A begun preparation and a fired timer give StopPlaying something to undo.
  obj->BeginInitializationStage(&Player, 0);
  timer->Fired = true;
  obj->StopPlaying();
  EXPECT_EQ(obj->GetPlayState(), psIdle);
  EXPECT_EQ(obj->GetInitializationList(), nullptr);
  // Fired belongs to one run and is reset, so the timer can fire again in the next; Offset is a
  // setting and has to survive.
  EXPECT_FALSE(timer->Fired);
  EXPECT_EQ(timer->Offset, 300);
}

TEST_F(PlayableSlideShowObjectTest, EventsAreFoundByExactClassAndRunTheirActionsInOrder) {
  TOwnedObject<TPlayableStoreObject> obj(Playable("obj"));
  // A pointer that is not null and never dereferenced. It proves that a failed search writes null
  // instead of leaving the caller's old value.
  TSlideShowObjectEvent* found = reinterpret_cast<TSlideShowObjectEvent*>(1);
  EXPECT_FALSE(obj->FindEvent(ClassOf<TSlideShowObjectEventObjectStarted>(), found));
  EXPECT_EQ(found, nullptr);

  TSlideShowObjectEventList* events = obj->CreateEvents();
  // A second call returns the existing list, so callers may use CreateEvents without losing events
  // added earlier.
  EXPECT_EQ(obj->CreateEvents(), events);
  auto* started = NewObject<TSlideShowObjectEventObjectStarted>();
  started->CreateActions()->Add(Action("erst"));
  started->CreateActions()->Add(Action("dann"));
  events->Add(started);
  // The started event derives from this class, yet asking for the base class does not find it.
  EXPECT_FALSE(obj->FindEvent(ClassOf<TSlideShowObjectEvent>(), found));
  EXPECT_TRUE(obj->FindEvent(ClassOf<TSlideShowObjectEventObjectStarted>(), found));
  EXPECT_EQ(found, started);

  obj->RunEventActions(&Player, started);
  EXPECT_EQ(Joined(Player.Log), "erst for obj on TSlideShowObjectEventObjectStarted, "
                                "dann for obj on TSlideShowObjectEventObjectStarted");

  EXPECT_EQ(obj->GetEventClasses(), (TClassList{ClassOf<TSlideShowObjectEventObjectStarted>(),
                                               ClassOf<TSlideShowObjectEventObjectFinished>()}));
  EXPECT_EQ(obj->GetPropertyFrameClassName(), "TSimpleSlideShowObjectPropertyFrame");
}

TEST_F(PlayableSlideShowObjectTest, CopiesCarryTimingStateKeywordsAndEvents) {
  TOwnedObject<TPlayableStoreObject> source(Playable("quelle", 700));
  source->SetStartTime(100);
  source->SetStartOffset(20);
  source->SetPlayerData(3);
  source->SetKeywords("Urlaub, Meer");
  source->MarkStarted();
  source->SetPlayOrder(12);
  auto* finished = NewObject<TSlideShowObjectEventObjectFinished>();
  finished->CreateActions()->Add(Action("x"));
  source->CreateEvents()->Add(finished);

  TOwnedObject<TSlideShowObject> copy = source->Clone();
  // Clone returns the base type; the cast relies on the copy having the class of its source.
  auto* clone = static_cast<TPlayableStoreObject*>(copy.get());
  EXPECT_EQ(clone->GetDuration(), 700);
  EXPECT_EQ(clone->GetStartTime(), 100);
  EXPECT_EQ(clone->GetStartOffset(), 20);
  EXPECT_EQ(clone->GetPlayerData(), 3);
  EXPECT_EQ(clone->GetKeywords(), "Urlaub, Meer");
  EXPECT_EQ(clone->GetPlayState(), psStarted);
  // The play order is the player's number for this object alone.
  EXPECT_EQ(clone->GetPlayOrder(), 0);
  ASSERT_NE(clone->GetEvents(), nullptr);
  ASSERT_EQ(clone->GetEvents()->GetCount(), 1);
  // The event is copied, not shared, and brings its own action list. Sharing it would leave two
  // objects holding one event.
  EXPECT_NE(clone->GetEvents()->GetItem(0), finished);
  EXPECT_EQ(clone->GetEvents()->GetItem(0)->GetActions()->GetCount(), 1);

  // Copied from an object without events, it has none either.
  TOwnedObject<TPlayableStoreObject> bare(Playable("ohne"));
  // The clone holds an event at this point, so the null below shows that Assign removes what the
  // source lacks instead of merging.
  clone->Assign(bare.get());
  EXPECT_EQ(clone->GetEvents(), nullptr);
}

TEST_F(PlayableSlideShowObjectTest, TheInterfacesOfAPlayableObject) {
  TOwnedObject<TPlayableStoreObject> obj(Playable("i", 250));
  // The search starts from IKeywords, not from the class, to show that one interface of the object
  // leads to the others.
  IPtr<IPlayable> playable = Query<IPlayable>(static_cast<IKeywords*>(obj.get()));
  ASSERT_NE(playable, nullptr);
  EXPECT_EQ(playable->GetObject(), obj.get());
  EXPECT_EQ(playable->GetDisplayName(), "Abspielbar");
  // The interface works on the object itself, so the change shows up in obj at once.
  playable->SetStartOffset(40);
  EXPECT_EQ(obj->GetStartOffset(), 40);
  IPtr<IKeywords> keywords = Query<IKeywords>(playable);
  ASSERT_NE(keywords, nullptr);
  keywords->SetKeywords("Berge");
  EXPECT_EQ(obj->GetKeywords(), "Berge");
  IPtr<IObjectPropertyFrame> frame = Query<IObjectPropertyFrame>(playable);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetObject(), obj.get());
  IPtr<ISlideShowObject> base = Query<ISlideShowObject>(playable);
  EXPECT_EQ(base->GetObject(), obj.get());
  // Not visible.
  EXPECT_EQ(Query<IVisible>(playable), nullptr);
}

TEST_F(PlayableSlideShowObjectTest, TheStoredFormRoundTripsInsideDocuments) {
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  TPlayableStoreObject* a = Playable("a", 1500);
  a->SetStartTime(77);
  a->SetStartOffset(-5);
  a->SetKeywords("Stichwort");
  a->SetPlayerData(9);  // not stored
  auto* started = NewObject<TSlideShowObjectEventObjectStarted>();
  started->CreateActions()->Add(Action("los"));
  a->CreateEvents()->Add(started);
  auto* timer = NewObject<TSlideShowObjectEventTimer>();
  // The 2500 is not stored with the event either; the loaded timer stands at -1.
  timer->Offset = 2500;
  a->GetEvents()->Add(timer);
  show->Objects()->Add(a);
  TPlayableStoreObject* b = Playable("b");
  b->CreateEvents();  // empty: written as a count of 0
  show->Objects()->Add(b);

  // Saving changes the document it is called on: the empty event list of b is gone afterwards.
  const std::vector<std::uint8_t> bytes = Saved(show.get());
  TOwnedObject<TSlideShow> read = Loaded(bytes);
  // An assertion, because the items are accessed right below and a short list must end the test
  // first.
  ASSERT_EQ(read->Objects()->GetCount(), 2);
  auto* readA = static_cast<TPlayableStoreObject*>(read->Objects()->Items(0));
  EXPECT_EQ(readA->Name, "a");
  EXPECT_EQ(readA->GetDuration(), 1500);
  EXPECT_EQ(readA->GetStartTime(), 77);
  EXPECT_EQ(readA->GetStartOffset(), -5);
  EXPECT_EQ(readA->GetKeywords(), "Stichwort");
  EXPECT_EQ(readA->GetPlayerData(), 0);
  ASSERT_NE(readA->GetEvents(), nullptr);
  ASSERT_EQ(readA->GetEvents()->GetCount(), 2);
  EXPECT_EQ(readA->GetEvents()->GetItem(0)->GetActions()->GetCount(), 1);
  EXPECT_EQ(static_cast<TSlideShowObjectEventTimer*>(readA->GetEvents()->GetItem(1))->Offset, -1);
  auto* readB = static_cast<TPlayableStoreObject*>(read->Objects()->Items(1));
  EXPECT_FALSE(readB->HasOwnDuration());
  EXPECT_EQ(readB->GetDuration(), 5000);
  EXPECT_EQ(readB->GetEvents(), nullptr);
  // Writing freed b's empty list too.
  EXPECT_EQ(b->GetEvents(), nullptr);
  // Saving what was loaded gives the same bytes, and saving show a second time shows that dropping
  // the empty list left the output unchanged.
  EXPECT_EQ(Saved(read.get()), Saved(show.get()));
}

TEST_F(PlayableSlideShowObjectTest, AnObjectWhoseEventsAreDamagedReadsWhatItCould) {
  // The playable data of an object chunk, with a forged event count.
  TBytes data;
  // 800 is the duration and "kw" the keywords. The count at the end promises 268435456 events, but
  // the data stops there, so even the name that TPlayableStoreObject stores last is absent.
  data.Str("TPlayableStoreObject").Add(BaseData(true)).I32(800).I32(-1).I32(0).Str("kw").I32(0x10000000);
  TBytes chunks;
  chunks.List(1).Chunk(SlideShowObjectChunk, data);
  TBytes document;
  // The header is eight fields of four bytes, 16 bytes here and 16 in the next line. That is the
  // 32 added to the chunk size, and both size fields give the length of the whole document.
  document.Raw({'O', 'R', 'V', 'F'}).I32(std::int32_t(32 + chunks.Data.size())).I32(65538).I32(SlideShowFileType);
  document.I32(2).I32(SlideShowFileVersion).I32(std::int32_t(32 + chunks.Data.size())).I32(0).Add(chunks);
  TOwnedObject<TMemoryStream> memory = StreamOf(document);
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  // The result is left unchecked, as the point is what the document holds afterwards: the object
  // stays, with the fields read before the damage.
  show->LoadFromStream(memory.get());
  ASSERT_EQ(show->Objects()->GetCount(), 1);
  auto* obj = static_cast<TPlayableStoreObject*>(show->Objects()->Items(0));
  EXPECT_EQ(obj->GetDuration(), 800);
  EXPECT_EQ(obj->GetKeywords(), "kw");
  // The count could not be met, so no partly filled event list is left behind.
  EXPECT_EQ(obj->GetEvents(), nullptr);
}

TEST_F(PlayableSlideShowObjectTest, HighPriorityEventsLeaveTheirPlayersListWhenRemovedOrFreed) {
  THighPriorityEventList* list = Player.GetHighPriorityEvents();
  // The test owns this event, while the list merely points to it. It can thus be removed and still
  // be used afterwards.
  TOwnedObject<THighPrioritySlideShowObjectEvent> kept(NewObject<THighPrioritySlideShowObjectEvent>(&Player));
  EXPECT_EQ(kept->Obj, nullptr);
  EXPECT_EQ(kept->Player, &Player);
  EXPECT_FALSE(kept->FreeWhenDone);
  EXPECT_TRUE(kept->Execute());
  auto* freed = NewObject<THighPriorityEvent>(&Player);
  list->Add(kept.get());
  list->Add(freed);
  list->Add(kept.get());  // once only
  EXPECT_EQ(list->Snapshot(), (std::vector<THighPriorityEvent*>{kept.get(), freed}));
  // The event takes itself out of its player's list as it is freed; otherwise the list would keep
  // a dangling pointer.
  freed->Free();
  EXPECT_EQ(list->Snapshot(), (std::vector<THighPriorityEvent*>{kept.get()}));
  // Removing ends the listing, not the life of the event, so the repeated call below still has a
  // valid object.
  kept->Remove();
  EXPECT_EQ(list->Count(), 0u);
  kept->Remove();  // not listed: nothing

  // Without a list, or without a player, there is nothing to leave.
  Player.WithEventList = false;
  kept->Remove();
  TOwnedObject<THighPriorityEvent> orphan(NewObject<THighPriorityEvent>(nullptr));
  orphan->Remove();
}

TEST_F(PlayableSlideShowObjectTest, EventsMayChangeTheListWhileAPassHoldsItsLock) {
  // An event that, run under the list's lock, takes another one out and
  // adds a third: the lock is re-entrant, the pass works on its snapshot.
  struct TChangingEvent : THighPriorityEvent {
    using THighPriorityEvent::THighPriorityEvent;
    // Runs while the loop below holds the lock, in the same thread. With a mutex that is not
    // recursive, Remove would wait for itself.
    bool Execute() override {
      Player->GetHighPriorityEvents()->Remove(Other);
      Player->GetHighPriorityEvents()->Add(Added);
      return false;
    }
    THighPriorityEvent* Other = nullptr;
    THighPriorityEvent* Added = nullptr;
  };
  THighPriorityEventList* list = Player.GetHighPriorityEvents();
  // The events live on the stack and the list holds bare pointers to them. Player belongs to the
  // fixture and outlives them, so each can still leave the list as it is destroyed.
  TChangingEvent changing(&Player);
  THighPriorityEvent other(&Player);
  THighPriorityEvent added(&Player);
  changing.Other = &other;
  changing.Added = &added;
  list->Add(&changing);
  list->Add(&other);
  {
    std::lock_guard<std::recursive_mutex> lock(list->Lock());
    // The snapshot is changing and other. By the time other's turn comes it has been removed, so
    // Contains skips it; added is not in the snapshot and would wait for the next pass.
    for (THighPriorityEvent* event : list->Snapshot())
      if (list->Contains(event)) event->Execute();
  }
  // The false returned by changing has no effect here, since this loop ignores the result, so the
  // event stays listed.
  EXPECT_EQ(list->Snapshot(), (std::vector<THighPriorityEvent*>{&changing, &added}));
}
