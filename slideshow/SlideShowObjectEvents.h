#pragma once
// What happens to a playable object while a show plays (it started, it
// finished, a timer ran out) and the actions the player then runs; the
// preparation steps an object runs before it plays; the 2-D point helpers of
// the point and rectangle curves.
//
// Events and actions are plug-in classes with optional settings objects, so
// plug-ins add kinds of both; they are stored inside the object's data:
//
//   int32 count, then per entry one sub-chunk: string class name, the
//   entry's own data (WriteEvent / WriteAction).
//
// An event's data are its action list (the same form), then int32 1 and the
// settings' data, or int32 0 without settings; an action's data are the
// settings flag and data alone. Entries of unknown classes, of classes that
// are no event (no action), and entries that store settings for a class
// without settings are skipped; an entry of a class with settings that
// stores none gets the class's defaults. The sub-chunk of each entry
// confines its reader.
//
// Events, actions and steps belong to the main thread.

#include "framework/Bitmap32Types.h"
#include "framework/InterfacedPlugin.h"
#include "framework/OrvStreamWinTypes.h"
#include "framework/Properties.h"
#include "framework/vcl/ObjectList.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/Types.h"

#include <cstdint>
#include <string>
#include <vector>

class TSlideShowObject;
class TSlideShowObjectEventActionList;
class TSlideShowPlayerInterface;

// A list of classes (event classes an object or an action accepts).
using TClassList = std::vector<const TClass*>;

// --- preparation steps ---

// One step of an object's preparation: Key is what the object's
// ExecuteInitializationStep receives, Order sorts the steps, Weight is the
// step's share of the work (its estimated cost in ms).
class TSlideShowObjectInitialization : public TObject {
  BV_CLASS(TSlideShowObjectInitialization, TObject)
public:
  TSlideShowObjectInitialization(std::int32_t key, std::int32_t order, std::int32_t weight)
      : Weight(weight), Order(order), Key(key) {}

  std::int32_t Weight;
  std::int32_t Order;
  std::int32_t Key;
};

// The steps of one preparation stage, kept sorted by Order, then Weight;
// steps equal in both keep the order in which they came.
class TSlideShowObjectInitializationList : public TObjectList {
  BV_CLASS(TSlideShowObjectInitializationList, TObjectList)
public:
  TSlideShowObjectInitializationList() = default;

  // Both take the step and sort again; answer its index.
  int Add(TSlideShowObjectInitialization* step);
  int Insert(int index, TSlideShowObjectInitialization* step);
  // Nil outside the list.
  TSlideShowObjectInitialization* GetItem(int index);
  // Nil for an empty list.
  TSlideShowObjectInitialization* First() { return GetItem(0); }
  TSlideShowObjectInitialization* Last() { return GetItem(GetCount() - 1); }
  // Frees the step; answers its former index, -1 when it is not here.
  int Remove(TSlideShowObjectInitialization* step);
  // Frees the first step of key; False when there is none.
  bool RemoveStep(std::int32_t key);
  std::int64_t TotalWeight();

  // -1 when made, the stage being prepared, -2 when done (-3: all stages at
  // once).
  std::int32_t GetStage() const { return FStage; }
  void SetStage(std::int32_t value) { FStage = value; }

private:
  void SortSteps();
  std::int32_t FStage = -1;
};

// --- events ---

// The class functions of event classes.
struct TSlideShowObjectEventClass : TPluginClass {
  using TPluginClass::TPluginClass;
  // The class of the event's settings; nil when it has none.
  virtual const TPropertiesClass* GetPropertiesClass() const = 0;
  virtual std::string GetCaptionText() const = 0;
};

class TSlideShowObjectEvent : public TInterfacedPlugin {
public:
  using MetaIntf = TSlideShowObjectEventClass;
  template <class T, class M>
  struct MetaImpl : TInterfacedPlugin::MetaImpl<T, M> {
    const TPropertiesClass* GetPropertiesClass() const override { return T::GetPropertiesClass(); }
    std::string GetCaptionText() const override { return T::GetCaptionText(this); }
  };
  BV_CLASS(TSlideShowObjectEvent, TInterfacedPlugin)
public:
  TSlideShowObjectEvent();
  ~TSlideShowObjectEvent() override;

  // Makes the settings of the class's settings class.
  void AfterConstruction() override;

  static const TPropertiesClass* GetPropertiesClass() { return nullptr; }
  // The class's plug-in caption.
  static std::string GetCaptionText(const TPluginClass* cls) { return cls->PluginCaption(); }
  const TSlideShowObjectEventClass* EventClassType() const { return ClassTypeAs<TSlideShowObjectEventClass>(); }

  // Nil when the event has no actions.
  TSlideShowObjectEventActionList* GetActions() const { return FActions.get(); }
  // The action list, made (empty, owning) when missing.
  virtual TSlideShowObjectEventActionList* CreateActions();
  // Nil for a class without settings.
  TProperties* GetProperties() const { return FProperties.get(); }

  // AssignEvent for events; other sources as the plug-in base.
  void Assign(TPersistent* source) override;
  // The source's actions (copies; none when it has none) and settings, then
  // AssignExtra.
  virtual void AssignEvent(TSlideShowObjectEvent* source);
  // What descendants copy besides actions and settings.
  virtual void AssignExtra(TSlideShowObjectEvent* source);

  // The stored form (see the top of this file); False on any error. An
  // empty action list is freed afterwards.
  virtual bool WriteEvent(TOrvStreamWinTypes* stream);
  virtual bool ReadEvent(TOrvStreamWinTypes* stream);

  // Set by ReadEvent when the data held settings the class has none of:
  // the reader then leaves the event out.
  bool StoredSettingsUnfit() const { return FStoredSettingsUnfit; }

protected:
  bool FStoredSettingsUnfit = false;

private:
  TOwnedObject<TSlideShowObjectEventActionList> FActions;
  TOwnedObject<TProperties> FProperties;
};

// Once, when the player started the object.
class TSlideShowObjectEventObjectStarted : public TSlideShowObjectEvent {
  BV_CLASS(TSlideShowObjectEventObjectStarted, TSlideShowObjectEvent)
public:
  TSlideShowObjectEventObjectStarted() = default;
  static std::string PluginCaption();
  static std::string PluginDescription();
};

// Once, when the player finished the object.
class TSlideShowObjectEventObjectFinished : public TSlideShowObjectEvent {
  BV_CLASS(TSlideShowObjectEventObjectFinished, TSlideShowObjectEvent)
public:
  TSlideShowObjectEventObjectFinished() = default;
  static std::string PluginCaption();
  static std::string PluginDescription();
};

// At Offset ms after the object's start. Offset and Fired are copied but not
// stored: a timer event read from a file has Offset -1.
class TSlideShowObjectEventTimer : public TSlideShowObjectEvent {
  BV_CLASS(TSlideShowObjectEventTimer, TSlideShowObjectEvent)
public:
  TSlideShowObjectEventTimer() = default;
  static std::string PluginCaption();

  void AssignExtra(TSlideShowObjectEvent* source) override;

  std::int32_t Offset = -1;
  // Set by the player once the event fired; cleared when the object stops.
  bool Fired = false;
};

// --- actions ---

// The class functions of action classes.
struct TSlideShowObjectEventActionClass : TPluginClass {
  using TPluginClass::TPluginClass;
  virtual const TPropertiesClass* GetPropertiesClass() const = 0;
  virtual std::string GetCaptionText() const = 0;
  // The event classes the action may be attached to (TSlideShowObjectEvent
  // stands for every event).
  virtual TClassList GetEventClasses() const = 0;
};

class TSlideShowObjectEventAction : public TInterfacedPlugin {
public:
  using MetaIntf = TSlideShowObjectEventActionClass;
  template <class T, class M>
  struct MetaImpl : TInterfacedPlugin::MetaImpl<T, M> {
    const TPropertiesClass* GetPropertiesClass() const override { return T::GetPropertiesClass(); }
    std::string GetCaptionText() const override { return T::GetCaptionText(this); }
    TClassList GetEventClasses() const override { return T::GetEventClasses(); }
  };
  BV_CLASS(TSlideShowObjectEventAction, TInterfacedPlugin)
public:
  TSlideShowObjectEventAction();
  ~TSlideShowObjectEventAction() override;

  void AfterConstruction() override;

  static const TPropertiesClass* GetPropertiesClass() { return nullptr; }
  static std::string GetCaptionText(const TPluginClass* cls) { return cls->PluginCaption(); }
  static TClassList GetEventClasses() { return {}; }
  const TSlideShowObjectEventActionClass* ActionClassType() const {
    return ClassTypeAs<TSlideShowObjectEventActionClass>();
  }

  TProperties* GetProperties() const { return FProperties.get(); }

  // The plug-in base's part, and the source's settings into the own ones.
  void Assign(TPersistent* source) override;
  // Does the action's work for the object whose event occurred; nothing in
  // the base.
  virtual void Execute(TSlideShowPlayerInterface* player, TSlideShowObject* obj, TSlideShowObjectEvent* event);

  virtual bool WriteAction(TOrvStreamWinTypes* stream);
  virtual bool ReadAction(TOrvStreamWinTypes* stream);

  // As TSlideShowObjectEvent::StoredSettingsUnfit.
  bool StoredSettingsUnfit() const { return FStoredSettingsUnfit; }

protected:
  bool FStoredSettingsUnfit = false;

private:
  TOwnedObject<TProperties> FProperties;
};

// --- lists ---

// The object lists of events and actions: owning unless made otherwise.
class TSlideShowObjectEventList : public TObjectList {
  BV_CLASS(TSlideShowObjectEventList, TObjectList)
public:
  explicit TSlideShowObjectEventList(bool ownsObjects = true) : TObjectList(ownsObjects) {}

  int Add(TSlideShowObjectEvent* event) { return TObjectList::Add(event); }
  void Insert(int index, TSlideShowObjectEvent* event) { TObjectList::Insert(index, event); }
  int Remove(TSlideShowObjectEvent* event) { return TObjectList::Remove(event); }
  // Nil outside the list.
  TSlideShowObjectEvent* GetItem(int index);
  TSlideShowObjectEvent* First() { return GetItem(0); }
  TSlideShowObjectEvent* Last() { return GetItem(GetCount() - 1); }
  // The first event whose class is exactly eventClass (descendants do not
  // count); nil when none.
  TSlideShowObjectEvent* FindByClass(const TClass* eventClass);

  // Clears; an owning list then holds a copy of each of the source's events,
  // one that owns nothing the same events.
  void Assign(TSlideShowObjectEventList* source);

  // The stored form; False on any error. Reading clears the list first; the
  // entries read before an error stay.
  bool WriteList(TOrvStreamWinTypes* stream);
  bool ReadList(TOrvStreamWinTypes* stream);
};

class TSlideShowObjectEventActionList : public TObjectList {
  BV_CLASS(TSlideShowObjectEventActionList, TObjectList)
public:
  explicit TSlideShowObjectEventActionList(bool ownsObjects = true) : TObjectList(ownsObjects) {}

  int Add(TSlideShowObjectEventAction* action) { return TObjectList::Add(action); }
  void Insert(int index, TSlideShowObjectEventAction* action) { TObjectList::Insert(index, action); }
  int Remove(TSlideShowObjectEventAction* action) { return TObjectList::Remove(action); }
  TSlideShowObjectEventAction* GetItem(int index);
  TSlideShowObjectEventAction* First() { return GetItem(0); }
  TSlideShowObjectEventAction* Last() { return GetItem(GetCount() - 1); }

  void Assign(TSlideShowObjectEventActionList* source);

  bool WriteList(TOrvStreamWinTypes* stream);
  bool ReadList(TOrvStreamWinTypes* stream);
};

// The event classes of this unit with the plug-in registry, in their order
// (and thereby with the class registry by name); unregistered in reverse.
void RegisterSlideShowObjectEventClasses();
void UnregisterSlideShowObjectEventClasses();

// --- 2-D points of the point and rectangle curves ---

inline TPoint MakePoint(std::int32_t x, std::int32_t y) { return TPoint{x, y}; }
// Each coordinate truncated toward zero (and kept inside the int32 range).
TPoint TruncPoint(const TFloatPoint& point);
inline TFloatPoint AddPoints(const TFloatPoint& a, const TFloatPoint& b) { return TFloatPoint{a.X + b.X, a.Y + b.Y}; }
inline TFloatPoint SubtractPoints(const TFloatPoint& a, const TFloatPoint& b) {
  return TFloatPoint{a.X - b.X, a.Y - b.Y};
}
inline TFloatPoint ScalePoint(const TFloatPoint& point, float factor) {
  return TFloatPoint{point.X * factor, point.Y * factor};
}
inline TFloatPoint ToFloatPoint(const TPoint& point) {
  return TFloatPoint{static_cast<float>(point.X), static_cast<float>(point.Y)};
}
