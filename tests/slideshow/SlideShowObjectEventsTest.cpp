// Object events and actions: their stored form (what is written, what the
// reader makes of unknown, unfitting and damaged entries), copies, lookup by
// class, the registration order; the preparation steps' order; the point
// helpers.
#include "PlayerTestObjects.h"

#include "framework/vcl/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// One stored entry: the sub-chunk with the class name and the data.
TBytes Entry(const std::string& className, const TBytes& data) {
  // The content is the class name, stored as a length and its characters, followed directly by the
  // data. A reader therefore has to find the class before it can make sense of the rest.
  TBytes content;
  content.Str(className).Add(data);
  TBytes entry;
  // The stored length counts its own four bytes: 10 bytes of name and data give a length of 14. A
  // reader can step over a whole entry by this length alone, which the tests with unknown classes
  // depend on.
  entry.I32(std::int32_t(4 + content.Data.size())).Add(content);
  return entry;
}

// Writes through a header-less container and answers the bytes.
template <class Write>
std::vector<std::uint8_t> Written(Write write) {
  // The memory is declared outside the inner block because the container writes into it. The
  // container is closed and destroyed before the bytes are taken, so the result is that of a
  // finished stream.
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbedded));
    // Without a header nothing in the bytes carries the file type and version, so they are set by
    // hand.
    stream->SetFileType(SlideShowFileType);
    stream->SetFileVersion(SlideShowFileVersion);
    // ASSERT_TRUE would not compile here, because it returns without a value and this function
    // answers a vector. A failed write is therefore reported, and the bytes written so far are
    // still compared.
    EXPECT_TRUE(write(stream.get()));
    stream->Close();
  }
  return BytesOf(memory.get());
}

// Reads the bytes through a header-less container.
template <class Read>
bool ReadFrom(const TBytes& bytes, Read read) {
  // The callback only borrows the stream, so the reader has to live until the call has returned.
  TListReader reader(bytes);
  return read(reader.Stream.get());
}

// The names are joined by single spaces in list order, and an empty list gives an empty string.
// One comparison thus checks count, classes and order together.
std::string ClassNames(TSlideShowObjectEventList* list) {
  std::string names;
  for (int i = 0; i < list->GetCount(); ++i) names += std::string(i ? " " : "") + list->GetItem(i)->ClassName();
  return names;
}

// A missing list gives "nil" and an empty one gives "", so a test can tell the two apart. An
// action that is no TRecordingAction shows as "?", since the label may only be read after the
// class check.
std::string Labels(TSlideShowObjectEventActionList* list) {
  if (list == nullptr) return "nil";
  std::string labels;
  for (int i = 0; i < list->GetCount(); ++i) {
    TSlideShowObjectEventAction* action = list->GetItem(i);
    labels += std::string(i ? " " : "");
    labels += action->InheritsFrom(ClassOf<TRecordingAction>()) ? static_cast<TRecordingAction*>(action)->Label : "?";
  }
  return labels;
}

}  // namespace

using SlideShowObjectEventsTest = PlayableTest;

TEST_F(SlideShowObjectEventsTest, AnEventWithoutActionsOrSettingsIsItsNameACountOfNoneAndNoSettings) {
  TOwnedObject<TSlideShowObjectEventList> list(NewObject<TSlideShowObjectEventList>());
  list->Add(NewObject<TSlideShowObjectEventObjectStarted>());
  const std::vector<std::uint8_t> bytes = Written([&](TOrvStreamWinTypes* s) { return list->WriteList(s); });
  // The expected bytes are the event count of 1 and one entry. Its two zeros are the number of
  // actions and the mark for stored settings.
  EXPECT_EQ(bytes, TBytes().I32(1).Add(Entry("TSlideShowObjectEventObjectStarted", TBytes().I32(0).I32(0))).Data);
  // Writing made no action list that stays.
  EXPECT_EQ(list->GetItem(0)->GetActions(), nullptr);

  // The same bytes are read back. A stored action count of 0 has to leave the action list null
  // instead of making an empty one, and a class without a settings class has no properties either.
  TOwnedObject<TSlideShowObjectEventList> read(NewObject<TSlideShowObjectEventList>());
  TBytes data;
  data.Data = bytes;
  EXPECT_TRUE(ReadFrom(data, [&](TOrvStreamWinTypes* s) { return read->ReadList(s); }));
  EXPECT_EQ(ClassNames(read.get()), "TSlideShowObjectEventObjectStarted");
  EXPECT_EQ(read->GetItem(0)->GetActions(), nullptr);
  EXPECT_EQ(read->GetItem(0)->GetProperties(), nullptr);
}

TEST_F(SlideShowObjectEventsTest, EventsWithActionsAndSettingsRoundTrip) {
  TOwnedObject<TSlideShowObjectEventList> list(NewObject<TSlideShowObjectEventList>());
  auto* started = NewObject<TSlideShowObjectEventObjectStarted>();
  // CreateActions is called once for each action. The second call has to answer the list made by
  // the first, or "eins" would be lost and the label check below would fail.
  started->CreateActions()->Add(Action("eins"));
  started->CreateActions()->Add(Action("zwei"));
  list->Add(started);
  auto* withSettings = NewObject<TSettingsTestEvent>();
  // The settings are used without being created first, because they come into being together with
  // the event.
  withSettings->Settings()->Number = 42;
  auto* settingsAction = NewObject<TSettingsTestAction>();
  settingsAction->Label = "drei";
  settingsAction->Settings()->Number = 7;
  withSettings->CreateActions()->Add(settingsAction);
  list->Add(withSettings);
  list->Add(NewObject<TSlideShowObjectEventObjectFinished>());

  TBytes data;
  data.Data = Written([&](TOrvStreamWinTypes* s) { return list->WriteList(s); });
  TOwnedObject<TSlideShowObjectEventList> read(NewObject<TSlideShowObjectEventList>());
  EXPECT_TRUE(ReadFrom(data, [&](TOrvStreamWinTypes* s) { return read->ReadList(s); }));
  EXPECT_EQ(ClassNames(read.get()),
            "TSlideShowObjectEventObjectStarted TSettingsTestEvent TSlideShowObjectEventObjectFinished");
  EXPECT_EQ(Labels(read->GetItem(0)->GetActions()), "eins zwei");
  // The cast relies on the class names compared above: the reader built the object from its stored
  // name, so the second item is a TSettingsTestEvent.
  auto* readSettings = static_cast<TSettingsTestEvent*>(read->GetItem(1));
  EXPECT_EQ(readSettings->Settings()->Number, 42);
  // This check has to be fatal, because the next line takes item 0 of the action list and casts
  // it.
  ASSERT_EQ(Labels(readSettings->GetActions()), "drei");
  EXPECT_EQ(static_cast<TSettingsTestAction*>(readSettings->GetActions()->GetItem(0))->Settings()->Number, 7);
  EXPECT_EQ(read->GetItem(2)->GetActions(), nullptr);

  // Settings classes that stored none keep the defaults of their class.
  TBytes noSettings;
  // An event stores its actions first and its settings mark last, while an action stores the mark
  // first and then its own data. Here the event has one action and mark 0, and the action has mark
  // 0 and the label "ohne".
  noSettings.I32(1).Add(Entry("TSettingsTestEvent", TBytes().I32(1).Add(Entry("TSettingsTestAction",
                                                                              TBytes().I32(0).Str("ohne")))
                                                        .I32(0)));
  TOwnedObject<TSlideShowObjectEventList> defaults(NewObject<TSlideShowObjectEventList>());
  EXPECT_TRUE(ReadFrom(noSettings, [&](TOrvStreamWinTypes* s) { return defaults->ReadList(s); }));
  // The entries are checked fatally before the item is cast. After that the settings object has to
  // exist with Number at 0, although nothing was stored for it.
  ASSERT_EQ(defaults->GetCount(), 1);
  auto* event = static_cast<TSettingsTestEvent*>(defaults->GetItem(0));
  ASSERT_NE(event->Settings(), nullptr);
  EXPECT_EQ(event->Settings()->Number, 0);
  ASSERT_EQ(Labels(event->GetActions()), "ohne");
  EXPECT_NE(static_cast<TSettingsTestAction*>(event->GetActions()->GetItem(0))->Settings(), nullptr);
}

TEST_F(SlideShowObjectEventsTest, UnknownUnfittingAndSettingslessEntriesAreSkippedAndTheRestIsRead) {
  // Actions: a known one, one of an unregistered class, a registered class
  // that is no action, an event where an action belongs, one that stores
  // settings its class has none of, then a known one again.
  TBytes actions;
  // The count covers all six entries, including the four that will be skipped. The reader has to
  // use up one count for each entry it passes over, or it would never reach "nachher".
  actions.I32(6);
  actions.Add(Entry("TRecordingAction", TBytes().I32(0).Str("vorher")));
  // The trailing 99 is data that no known class would explain. It is passed over only because the
  // entry's length says where the next one begins.
  actions.Add(Entry("TNoSuchAction", TBytes().I32(0).Str("x").I32(99)));
  actions.Add(Entry("TListStoreCollection", TBytes().I32(0)));
  actions.Add(Entry("TSlideShowObjectEventObjectStarted", TBytes().I32(0).I32(0)));
  // Mark 1 announces settings, which follow as a block of 8 bytes: four for the length itself and
  // four for the value 5. As the class has no settings, the whole entry is dropped and "falsch"
  // must not turn up among the labels.
  actions.Add(Entry("TRecordingAction", TBytes().I32(1).I32(8).I32(5).Str("falsch")));
  actions.Add(Entry("TRecordingAction", TBytes().I32(0).Str("nachher")));
  // Events: the same kinds of strangers around one event holding those
  // actions; the event after a settingsless one with settings.
  TBytes events;
  events.I32(5);
  events.Add(Entry("TNoSuchEvent", TBytes().I32(0).I32(0)));
  events.Add(Entry("TRecordingAction", TBytes().I32(0)));
  events.Add(Entry("TSlideShowObjectEventObjectFinished", TBytes().Add(actions).I32(0)));
  // This event has no actions but mark 1 and an 8-byte settings block. Its class has no settings,
  // so it is dropped just like the action above, and the timer behind it must still be found.
  events.Add(Entry("TSlideShowObjectEventObjectStarted", TBytes().I32(0).I32(1).I32(8).I32(5)));
  events.Add(Entry("TSlideShowObjectEventTimer", TBytes().I32(0).I32(0)));

  TOwnedObject<TSlideShowObjectEventList> read(NewObject<TSlideShowObjectEventList>());
  // Skipping an entry is no failure, so the reader answers true although only two of the five
  // events are kept.
  EXPECT_TRUE(ReadFrom(events, [&](TOrvStreamWinTypes* s) { return read->ReadList(s); }));
  EXPECT_EQ(ClassNames(read.get()), "TSlideShowObjectEventObjectFinished TSlideShowObjectEventTimer");
  EXPECT_EQ(Labels(read->GetItem(0)->GetActions()), "vorher nachher");
  // The timer's offset is not stored.
  EXPECT_EQ(static_cast<TSlideShowObjectEventTimer*>(read->GetItem(1))->Offset, -1);
}

TEST_F(SlideShowObjectEventsTest, DamagedListsFailWithoutReadingPastTheirData) {
  struct Case {
    const char* what;
    TBytes bytes;
    // The class names still in the list after the failed read; a failure does not clear what was
    // read before it.
    const char* kept;
  };
  // Each case breaks one length or count. In the fourth, the sub-chunk's 12 bytes are its own
  // length, the name's length and one more number, so a name of 1000 characters cannot lie inside
  // it. In the last, three entries are announced and one is there, which counts as a failure here.
  const std::vector<Case> cases = {
      {"a count the bytes cannot hold", TBytes().I32(0x7FFFFFFF).Add(Entry("TSlideShowObjectEventTimer", TBytes())),
       ""},
      {"a negative count", TBytes().I32(-1), ""},
      {"a sub-chunk longer than the data",
       TBytes().I32(2).Add(Entry("TSlideShowObjectEventObjectStarted", TBytes().I32(0).I32(0))).I32(5000).Str("x"),
       "TSlideShowObjectEventObjectStarted"},
      {"a class name longer than its sub-chunk", TBytes().I32(1).I32(12).I32(1000).I32(0), ""},
      {"the data end after the first entry",
       TBytes().I32(3).Add(Entry("TSlideShowObjectEventObjectStarted", TBytes().I32(0).I32(0))),
       "TSlideShowObjectEventObjectStarted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh list for each case, so that the kept entries come from this read alone.
    TOwnedObject<TSlideShowObjectEventList> read(NewObject<TSlideShowObjectEventList>());
    EXPECT_FALSE(ReadFrom(c.bytes, [&](TOrvStreamWinTypes* s) { return read->ReadList(s); }));
    EXPECT_EQ(ClassNames(read.get()), c.kept);
  }
  // An entry whose own data are short is kept as far as it read; the next
  // entry is read from its own sub-chunk.
  TBytes shortEntry;
  shortEntry.I32(2);
  // The event claims three actions and its data end there. The damage stays within the entry, so
  // the list as a whole still reads successfully and both events are kept.
  shortEntry.Add(Entry("TSlideShowObjectEventObjectFinished", TBytes().I32(3)));
  shortEntry.Add(Entry("TSlideShowObjectEventObjectStarted", TBytes().I32(0).I32(0)));
  TOwnedObject<TSlideShowObjectEventList> read(NewObject<TSlideShowObjectEventList>());
  EXPECT_TRUE(ReadFrom(shortEntry, [&](TOrvStreamWinTypes* s) { return read->ReadList(s); }));
  EXPECT_EQ(ClassNames(read.get()), "TSlideShowObjectEventObjectFinished TSlideShowObjectEventObjectStarted");
}

TEST_F(SlideShowObjectEventsTest, CopiesTakeTheSourcesActionsAndSettings) {
  TOwnedObject<TSettingsTestEvent> source(NewObject<TSettingsTestEvent>());
  source->Settings()->Number = 3;
  source->CreateActions()->Add(Action("a"));
  TOwnedObject<TSettingsTestEvent> copy(NewObject<TSettingsTestEvent>());
  // The copy starts with an action of its own to show that Assign replaces the old actions instead
  // of adding to them: "a" is expected, not "alt a".
  copy->CreateActions()->Add(Action("alt"));
  copy->Assign(source.get());
  EXPECT_EQ(Labels(copy->GetActions()), "a");
  // Different pointers mean that the action was duplicated. Both events keep their own list, so a
  // shared action would have two owners.
  EXPECT_NE(copy->GetActions()->GetItem(0), source->GetActions()->GetItem(0));
  EXPECT_EQ(copy->Settings()->Number, 3);
  EXPECT_NE(copy->Settings(), source->Settings());

  // A source without actions frees the copy's.
  TOwnedObject<TSettingsTestEvent> bare(NewObject<TSettingsTestEvent>());
  copy->Assign(bare.get());
  EXPECT_EQ(copy->GetActions(), nullptr);

  // Timers copy their offset and fired flag.
  TOwnedObject<TSlideShowObjectEventTimer> timer(NewObject<TSlideShowObjectEventTimer>());
  timer->Offset = 1500;
  timer->Fired = true;
  TOwnedObject<TSlideShowObjectEventList> list(NewObject<TSlideShowObjectEventList>());
  // The timer's ownership passes to the list with release(). Without it both the holder and the
  // list would delete the same event.
  list->Add(timer.release());
  TOwnedObject<TSlideShowObjectEventList> listCopy(NewObject<TSlideShowObjectEventList>());
  listCopy->Assign(list.get());
  auto* timerCopy = static_cast<TSlideShowObjectEventTimer*>(listCopy->GetItem(0));
  EXPECT_NE(timerCopy, list->GetItem(0));
  EXPECT_EQ(timerCopy->Offset, 1500);
  EXPECT_TRUE(timerCopy->Fired);

  // A list that owns nothing shares the events.
  TOwnedObject<TSlideShowObjectEventList> shared(NewObject<TSlideShowObjectEventList>(false));
  // The shared list holds the same pointers as the owning one, so they are valid only while that
  // list lives. It is declared later and therefore destroyed first.
  shared->Assign(list.get());
  EXPECT_EQ(shared->GetItem(0), list->GetItem(0));
}

TEST_F(SlideShowObjectEventsTest, FindByClassLooksForTheExactClass) {
  TOwnedObject<TSlideShowObjectEventList> list(NewObject<TSlideShowObjectEventList>());
  list->Add(NewObject<TSlideShowObjectEventObjectStarted>());
  list->Add(NewObject<TSlideShowObjectEventObjectFinished>());
  list->Add(NewObject<TSlideShowObjectEventObjectFinished>());
  // The list holds three events, yet looking for their base class finds none, because derived
  // classes do not count as a match.
  EXPECT_EQ(list->FindByClass(ClassOf<TSlideShowObjectEvent>()), nullptr);
  // Two events of this class are in the list, at index 1 and 2, and the first one is answered.
  EXPECT_EQ(list->FindByClass(ClassOf<TSlideShowObjectEventObjectFinished>()), list->GetItem(1));
  EXPECT_EQ(list->FindByClass(ClassOf<TSlideShowObjectEventTimer>()), nullptr);
}

TEST_F(SlideShowObjectEventsTest, ClassFunctionsAndTheRegistrationOrder) {
  EXPECT_EQ(ClassOf<TSlideShowObjectEventObjectStarted>()->GetCaptionText(), "Objekt gestartet");
  EXPECT_EQ(ClassOf<TSlideShowObjectEventObjectFinished>()->PluginDescription(),
            "Das Ereignis tritt einmal auf, wenn das aktuelle Objekt vom Montra-Player beendet wurde.");
  EXPECT_EQ(ClassOf<TSlideShowObjectEventTimer>()->GetCaptionText(), "Timer");
  EXPECT_EQ(ClassOf<TSlideShowObjectEventTimer>()->GetPropertiesClass(), nullptr);
  EXPECT_EQ(ClassOf<TSettingsTestEvent>()->GetPropertiesClass(), ClassOf<TEventTestSettings>());
  // The base action names no event classes. The recording action names the base event class.
  EXPECT_TRUE(ClassOf<TSlideShowObjectEventAction>()->GetEventClasses().empty());
  EXPECT_EQ(ClassOf<TRecordingAction>()->GetEventClasses(), TClassList{ClassOf<TSlideShowObjectEvent>()});
  // Settings are made with the event, of the class's settings class.
  TOwnedObject<TSettingsTestEvent> event(NewObject<TSettingsTestEvent>());
  ASSERT_NE(event->GetProperties(), nullptr);
  EXPECT_TRUE(event->GetProperties()->InheritsFrom(ClassOf<TEventTestSettings>()));

  // The registry's answer is put into an owning holder, so the list of plug-ins is freed at the
  // end of the test.
  TOwnedObject<TPlugins> events(PluginRegistry->GetPluginsOfClass(ClassOf<TSlideShowObjectEvent>()));
  ASSERT_NE(events, nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < events->GetCount(); ++i) names.push_back(events->GetItem(i)->PluginClass()->ClassName());
  // The comparison is exact, so a changed order or a further registered event class fails it.
  // TSettingsTestEvent is not among the plug-ins, although the tests above read it from its stored
  // name.
  EXPECT_EQ(names, (std::vector<std::string>{"TSlideShowObjectEventObjectStarted",
                                             "TSlideShowObjectEventObjectFinished", "TSlideShowObjectEventTimer"}));
  EXPECT_EQ(GetClass("TSlideShowObjectEventTimer"), ClassOf<TSlideShowObjectEventTimer>());
}

TEST(SlideShowObjectInitializationListTest, StepsSortByOrderThenWeightAndKeepTheirOrderOtherwise) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::int32_t>> steps;  // key, order, weight; a fourth value inserts at index
    std::vector<std::int32_t> keys;
  };
  // In the first case step 3 comes first because its order 3 is below 5. Steps 1 and 2 share order
  // 5, so the weights 2 and 1 decide and step 2 goes ahead, which gives 3, 2, 1.
  const Case cases[] = {
      {"order, then weight", {{1, 5, 2}, {2, 5, 1}, {3, 3, 9}}, {3, 2, 1}},
      {"a later step with a smaller order moves to the front", {{1, 1, 1}, {2, 2, 1}, {3, 0, 50}}, {3, 1, 2}},
      {"equal steps keep the order they came in", {{1, 4, 4}, {2, 4, 4}, {3, 4, 4}}, {1, 2, 3}},
      {"an insertion is sorted too", {{1, 1, 1}, {2, 2, 2}, {3, 9, 9, 0}}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TOwnedObject<TSlideShowObjectInitializationList> list(NewObject<TSlideShowObjectInitializationList>());
    for (const auto& s : c.steps) {
      auto* step = NewObject<TSlideShowObjectInitialization>(s[0], s[1], s[2]);
      // The index given to Insert has no lasting effect: step 3 is inserted at 0, but its order 9
      // still puts it behind the orders 1 and 2.
      if (s.size() > 3)
        list->Insert(s[3], step);
      else
        list->Add(step);
    }
    std::vector<std::int32_t> keys;
    for (int i = 0; i < list->GetCount(); ++i) keys.push_back(list->GetItem(i)->Key);
    EXPECT_EQ(keys, c.keys);
  }

  TOwnedObject<TSlideShowObjectInitializationList> list(NewObject<TSlideShowObjectInitializationList>());
  // An empty list answers stage -1 and null for both ends, so callers have to check before using a
  // step.
  EXPECT_EQ(list->GetStage(), -1);
  EXPECT_EQ(list->First(), nullptr);
  EXPECT_EQ(list->Last(), nullptr);
  list->Add(NewObject<TSlideShowObjectInitialization>(7, 1, 200));
  list->Add(NewObject<TSlideShowObjectInitialization>(8, 1, 300));
  list->Add(NewObject<TSlideShowObjectInitialization>(7, 2, 1));
  // 200 + 300 + 1 gives 501; steps with the same key each count.
  EXPECT_EQ(list->TotalWeight(), 501);
  // Two steps have key 7, and only the first in sorted order is removed. Key 8 is then at the
  // front, and the other step with key 7, which has order 2, is still at the end.
  EXPECT_TRUE(list->RemoveStep(7));
  EXPECT_EQ(list->First()->Key, 8);
  EXPECT_EQ(list->Last()->Key, 7);
  EXPECT_FALSE(list->RemoveStep(99));
  // Two steps are left, so index 2 is just past the end and answers null.
  EXPECT_EQ(list->GetItem(2), nullptr);
}

TEST(SlideShowPointsTest, PointsTruncateTowardZeroAndComputeByCoordinate) {
  // Rounding down would turn -2.9 into -3; cutting off the fraction gives -2.
  EXPECT_EQ(TruncPoint(TFloatPoint{2.9f, -2.9f}), (TPoint{2, -2}));
  EXPECT_EQ(TruncPoint(TFloatPoint{-0.5f, 0.5f}), (TPoint{0, 0}));
  // 1e12 does not fit into 32 bits, and a plain conversion of such a value is undefined in C++.
  // The expected result is the nearest limit on each side.
  EXPECT_EQ(TruncPoint(TFloatPoint{1e12f, -1e12f}),
            (TPoint{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}));
  // A coordinate that is not a number becomes 0 and leaves the other one alone.
  EXPECT_EQ(TruncPoint(TFloatPoint{std::nanf(""), 3.0f}), (TPoint{0, 3}));
  EXPECT_EQ(MakePoint(3, -4), (TPoint{3, -4}));
  // The values are halves and whole numbers, which a float holds exactly, so comparing for
  // equality is fine here and below.
  EXPECT_EQ(AddPoints(TFloatPoint{1, 2}, TFloatPoint{0.5f, -4}), (TFloatPoint{1.5f, -2}));
  EXPECT_EQ(SubtractPoints(TFloatPoint{1, 2}, TFloatPoint{0.5f, -4}), (TFloatPoint{0.5f, 6}));
  EXPECT_EQ(ScalePoint(TFloatPoint{1.5f, -2}, 2), (TFloatPoint{3, -4}));
  EXPECT_EQ(ToFloatPoint(TPoint{-7, 9}), (TFloatPoint{-7, 9}));
}
