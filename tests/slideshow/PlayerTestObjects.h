/*
 * Test objects write what happens to them as short texts into the log of one player, so a test can
 * check calls and their order by comparing strings. Stages and actions receive that player through
 * its interface and cast it back unchecked, so they work with TRecordingPlayer alone; the staged
 * object also accepts null. The fixture registers the classes before each test, because a stored
 * document names the classes of its objects, and takes them out again afterwards. Its helpers
 * return raw objects, which the test has to pass to a list or an owner.
 */
#pragma once
// A recording stand-in for the player, playable and visible object classes
// with staged preparation, collections that play in parallel or untimed,
// and event actions that record what they ran, for the tests of playable
// objects, their events and their preparation.
#include "StoredTestObjects.h"

#include "framework/Properties.h"
#include "framework/vcl/ClassRegistry.h"
#include "pictures/Bitmap32.h"
#include "slideshow/HighPriorityEvent.h"
#include "slideshow/PlayableSlideShowObject.h"
#include "slideshow/SlideShowPlayerInterface.h"
#include "slideshow/SoundSlideShowObject.h"
#include "slideshow/VisibleSlideShowObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The player as objects see it; what it is asked, and what is done with it,
// goes into Log.
class TRecordingPlayer : public TSlideShowPlayerInterface {
public:
  // Returns the plain field, so time stands still until a test changes ShowTime.
  std::int64_t GetShowTime() override { return ShowTime; }
  TRect GetOutputRect() override { return OutputRect; }
  TBitmap32* GetBackBuffer() override { return &BackBuffer; }
  // This and the next two getters return null, so code run with this player has to manage without
  // them.
  TBitmap32* GetStaticLayer() override { return nullptr; }
  TBenchmark* GetBenchmark() override { return nullptr; }
  TSlideShow* GetSlideShow() override { return nullptr; }
  // With WithEventList off the player claims to have no list, although Events still exists and
  // keeps its entries.
  THighPriorityEventList* GetHighPriorityEvents() override { return WithEventList ? &Events : nullptr; }
  TSoundSystem* GetSoundSystem() override { return SoundSystem; }
  // Logged first and then passed on, so a test sees the request as well as its effect: volume 50
  // over 300 logs "FadeSounds 50 300". The other two fades work the same way.
  void FadeSounds(std::int32_t volume, std::int32_t duration) override {
    Log.push_back("FadeSounds " + std::to_string(volume) + " " + std::to_string(duration));
    Fades.FadeSounds(volume, duration);
  }
  void FadeMusic(std::int32_t volume, std::int32_t duration) override {
    Log.push_back("FadeMusic " + std::to_string(volume) + " " + std::to_string(duration));
    Fades.FadeMusic(volume, duration);
  }
  void FadeAll(std::int32_t volume, std::int32_t duration) override {
    Log.push_back("FadeAll " + std::to_string(volume) + " " + std::to_string(duration));
    Fades.FadeAll(volume, duration);
  }
  // One pass of the events thread.
  void RunEvents() { RunHighPriorityEvents(&Events); }

  std::int64_t ShowTime = 0;
  TRect OutputRect{0, 0, 640, 480};
  TBitmap32 BackBuffer;
  // Members are destroyed in reverse order, so this list has to stay declared above Fades, which
  // still uses it while being destroyed.
  THighPriorityEventList Events;
  bool WithEventList = true;
  // Not owned: a test that sets it keeps the sound system alive itself.
  TSoundSystem* SoundSystem = nullptr;
  std::vector<std::string> Log;
  // After the event list, which it empties when it goes.
  TPlayerSoundFades Fades{this};
};

// A playable object with StageCount stages (-1: none). Each stage s gets the
// steps Steps[s] (key, order, weight); stage -3 gets the steps of all
// stages. Executing a step logs "s<stage>:k<key>" in the player's log; the
// key FailKey fails.
class TStagedObject : public TPlayableSlideShowObject {
  BV_CLASS(TStagedObject, TPlayableSlideShowObject)
public:
  TStagedObject() = default;
  static std::string PluginCaption() { return "Gestuft"; }

  struct TStep {
    std::int32_t Key, Order, Weight;
  };

  // The number of the last stage, not how many there are: 1 stands for stages 0 and 1.
  std::int32_t GetInitializationStageCount() override { return StageCount; }
  // Needs the initialization list to exist already, so it has to be reached through
  // BeginInitializationStage. The fill is logged even when the stage has no steps.
  void FillInitializationStage(TSlideShowPlayerInterface* target, std::int32_t stage) override {
    Inherited::FillInitializationStage(target, stage);
    if (auto* player = static_cast<TRecordingPlayer*>(target)) player->Log.push_back("fill " + std::to_string(stage));
    // The map yields stages in ascending order, but that does not decide the run: the list sorts
    // by the order of the steps.
    for (const auto& [s, steps] : Steps) {
      if (stage != s && stage != isAllStages) continue;
      for (const TStep& step : steps)
        GetInitializationList()->Add(NewObject<TSlideShowObjectInitialization>(step.Key, step.Order, step.Weight));
    }
  }
  // The log entry reads the stage from the list, so it has to come before StopPlaying, which drops
  // that list.
  bool ExecuteInitializationStep(TBitmap32* source, TSlideShowPlayerInterface* target, std::int32_t key) override {
    Inherited::ExecuteInitializationStep(source, target, key);
    if (auto* player = static_cast<TRecordingPlayer*>(target))
      player->Log.push_back("s" + std::to_string(GetInitializationList()->GetStage()) + ":k" + std::to_string(key));
    if (key == StopKey) StopPlaying();
    // Stopping is not failing: with StopKey the result is still true unless FailKey names the same
    // key.
    return key != FailKey;
  }

  std::int32_t StageCount = -1;
  std::map<std::int32_t, std::vector<TStep>> Steps;
  // -100 is a key the tests give to no step, so by default nothing fails or stops.
  std::int32_t FailKey = -100;
  std::int32_t StopKey = -100;
};

// A playable object that stores a name after the playable data.
class TPlayableStoreObject : public TPlayableSlideShowObject {
  BV_CLASS(TPlayableStoreObject, TPlayableSlideShowObject)
public:
  TPlayableStoreObject() = default;
  static std::string PluginCaption() { return "Abspielbar"; }

  // The name is written even if the inherited part reports failure; that result is merely passed
  // on.
  bool WriteData(TOrvStreamWinTypes* stream) override {
    const bool result = Inherited::WriteData(stream);
    stream->WriteString(Name);
    return result;
  }
  // Has to mirror WriteData: inherited part first, then the name. An exception while reading the
  // name becomes false, and the fields read before it keep their values.
  bool ReadData(TOrvStreamWinTypes* stream) override {
    if (!Inherited::ReadData(stream)) return false;
    try {
      Name = stream->GetString();
      return true;
    } catch (...) {
      return false;
    }
  }
  // The source may be of another class; the name is then left as it is.
  void AssignBase(TSlideShowObject* source) override {
    Inherited::AssignBase(source);
    if (source->InheritsFrom(ClassOf<TPlayableStoreObject>())) Name = static_cast<TPlayableStoreObject*>(source)->Name;
  }

  std::string Name;
};

// A visible object that stores a name after the visible data.
class TVisibleStoreObject : public TVisibleSlideShowObject {
  BV_CLASS(TVisibleStoreObject, TVisibleSlideShowObject)
public:
  TVisibleStoreObject() = default;
  static std::string PluginCaption() { return "Sichtbar"; }

  bool WriteData(TOrvStreamWinTypes* stream) override {
    const bool result = Inherited::WriteData(stream);
    stream->WriteString(Name);
    return result;
  }
  // The same order as in WriteData, with a name that cannot be read reported as false.
  bool ReadData(TOrvStreamWinTypes* stream) override {
    if (!Inherited::ReadData(stream)) return false;
    try {
      Name = stream->GetString();
      return true;
    } catch (...) {
      return false;
    }
  }

  std::string Name;
};

// Playable collections: plain, parallel (children start together, each at
// its offset) and untimed (nothing further added below it).
class TPlayableCollection : public TPlayableStoreObject, public ICollection {
  BV_CLASS(TPlayableCollection, TPlayableStoreObject)
  BV_INTERFACES(TPlayableStoreObject, ICollection)
  BV_SLIDESHOW_OBJECT_METHODS
public:
  TPlayableCollection() = default;
  // Null until CreateChildList has been called, so a collection without children may have no list
  // at all.
  TSlideShowObjectList* GetChildList() override { return FChildren.get(); }
  TSlideShowObjectList* CreateChildList() override {
    // The list is created with this collection as its argument and just once; a second one would
    // destroy the children already added.
    if (!FChildren) FChildren.reset(NewObject<TSlideShowObjectList>(this));
    return FChildren.get();
  }

private:
  TOwnedObject<TSlideShowObjectList> FChildren;
};

// Differs from its base in the interface it answers to and nothing else. That alone makes the
// children start at the collection's start plus their offsets.
class TParallelCollection : public TPlayableCollection, public IParallelCollection {
  BV_CLASS(TParallelCollection, TPlayableCollection)
  BV_INTERFACES(TPlayableCollection, IParallelCollection)
public:
  TParallelCollection() = default;
};

// Again the interface alone makes the difference: objects below it, at any depth, get its own
// start time.
class TUntimedCollection : public TPlayableCollection, public IUntimedCollection {
  BV_CLASS(TUntimedCollection, TPlayableCollection)
  BV_INTERFACES(TPlayableCollection, IUntimedCollection)
public:
  TUntimedCollection() = default;
};

// Settings of the test events and actions: one number.
class TEventTestSettings : public TProperties {
  BV_CLASS(TEventTestSettings, TProperties)
public:
  TEventTestSettings() = default;
  // The number sits in a sub-chunk of its own; loading has to open and close one in the same way.
  bool SaveToOrvStream(TOrvStream* stream) override {
    stream->BeginWriteSubChunk();
    stream->WriteInteger(Number);
    stream->EndWriteSubChunk();
    return true;
  }
  bool LoadFromOrvStream(TOrvStream* stream) override {
    stream->BeginReadSubChunk();
    Number = stream->GetInteger();
    stream->EndReadSubChunk();
    return true;
  }
  std::int32_t Number = 0;
};

// An event with settings.
class TSettingsTestEvent : public TSlideShowObjectEvent {
  BV_CLASS(TSettingsTestEvent, TSlideShowObjectEvent)
public:
  TSettingsTestEvent() = default;
  static std::string PluginCaption() { return "Testereignis"; }
  static const TPropertiesClass* GetPropertiesClass() { return ClassOf<TEventTestSettings>(); }
  // The cast is valid because GetPropertiesClass names TEventTestSettings as the class of the
  // settings.
  TEventTestSettings* Settings() { return static_cast<TEventTestSettings*>(GetProperties()); }
};

// An action that notes in Log what it ran for, with an optional number of
// settings.
class TRecordingAction : public TSlideShowObjectEventAction {
  BV_CLASS(TRecordingAction, TSlideShowObjectEventAction)
public:
  TRecordingAction() = default;
  static std::string PluginCaption() { return "Aufzeichnen"; }
  static TClassList GetEventClasses() {
    TClassList classes = Inherited::GetEventClasses();
    classes.push_back(ClassOf<TSlideShowObjectEvent>());
    return classes;
  }

  // The object is cast unchecked as well and must be a TPlayableStoreObject. Label "erst" run for
  // "obj" logs "erst for obj on " and the class name of the event.
  void Execute(TSlideShowPlayerInterface* player, TSlideShowObject* obj, TSlideShowObjectEvent* event) override {
    auto* recording = static_cast<TRecordingPlayer*>(player);
    recording->Log.push_back(Label + " for " + static_cast<TPlayableStoreObject*>(obj)->Name + " on " +
                             event->ClassName());
  }
  // Without this a copied action would run with an empty label, and its log entry could not be
  // told apart.
  void Assign(TPersistent* source) override {
    Inherited::Assign(source);
    if (source->InheritsFrom(ClassOf<TRecordingAction>())) Label = static_cast<TRecordingAction*>(source)->Label;
  }
  bool WriteAction(TOrvStreamWinTypes* stream) override {
    const bool result = Inherited::WriteAction(stream);
    stream->WriteString(Label);
    return result;
  }
  // Reads the label after the inherited part, as WriteAction wrote it, and turns an exception into
  // false.
  bool ReadAction(TOrvStreamWinTypes* stream) override {
    if (!Inherited::ReadAction(stream)) return false;
    try {
      Label = stream->GetString();
      return true;
    } catch (...) {
      return false;
    }
  }

  std::string Label;
};

class TSettingsTestAction : public TRecordingAction {
  BV_CLASS(TSettingsTestAction, TRecordingAction)
public:
  TSettingsTestAction() = default;
  static const TPropertiesClass* GetPropertiesClass() { return ClassOf<TEventTestSettings>(); }
  TEventTestSettings* Settings() { return static_cast<TEventTestSettings*>(GetProperties()); }
};

// Registers the event classes of the library (unless the library's start-up
// did) and the test classes by name.
class PlayableTest : public StoredObjectsTest {
protected:
  void SetUp() override {
    StoredObjectsTest::SetUp();
    // Remembers whether this fixture does the registering, so that classes registered elsewhere
    // are neither registered twice nor removed in TearDown.
    FEventClassesOwned = !PluginRegistry->ContainsPlugin(ClassOf<TSlideShowObjectEventObjectStarted>());
    if (FEventClassesOwned) RegisterSlideShowObjectEventClasses();
    for (const TClass* cls : TestClasses()) RegisterClass(cls);
  }
  // Undoes SetUp in reverse, with the base fixture last because the registrations were built on
  // top of it.
  void TearDown() override {
    for (const TClass* cls : TestClasses()) UnRegisterClass(cls);
    if (FEventClassesOwned) UnregisterSlideShowObjectEventClasses();
    StoredObjectsTest::TearDown();
  }
  // Used for registering and unregistering alike, so the two cannot drift apart. A new test class
  // that documents are to load by name belongs in here.
  static std::vector<const TClass*> TestClasses() {
    return {ClassOf<TStagedObject>(),        ClassOf<TPlayableStoreObject>(), ClassOf<TVisibleStoreObject>(),
            ClassOf<TPlayableCollection>(),  ClassOf<TParallelCollection>(),  ClassOf<TUntimedCollection>(),
            ClassOf<TSettingsTestEvent>(),   ClassOf<TRecordingAction>(),     ClassOf<TSettingsTestAction>()};
  }

  // The default -1 leaves the object without a duration of its own, so it follows its document.
  static TPlayableStoreObject* Playable(const std::string& name, std::int32_t duration = -1) {
    auto* obj = NewObject<TPlayableStoreObject>();
    obj->Name = name;
    obj->SetDuration(duration);
    return obj;
  }
  // T needs a Name and SetDuration, as the classes derived from TPlayableStoreObject have.
  template <class T>
  static T* Collection(const std::string& name, std::int32_t duration = -1) {
    auto* obj = NewObject<T>();
    obj->Name = name;
    obj->SetDuration(duration);
    return obj;
  }
  static TRecordingAction* Action(const std::string& label) {
    auto* action = NewObject<TRecordingAction>();
    action->Label = label;
    return action;
  }

  // Each test gets a new fixture and with it a player with an empty log and event list.
  TRecordingPlayer Player;

private:
  bool FEventClassesOwned = false;
};
