/*
 * Implements the events of slideshow objects, the actions and settings an event holds, and the
 * sorted list of initialization steps, including how events are copied and stored. A stored list
 * is a count followed by sub-chunks, each with a class name and the entry's data; reading finds
 * the class by that name, creates an instance and lets it read itself. Event data are an action
 * list and then the settings, so reading an event list runs the action list's reader inside each
 * event. Exceptions during reading and writing end as False in the methods of events, actions and
 * lists. The event classes are registered as plugins separately, and a helper at the end converts
 * float points to whole ones.
 */
#include "slideshow/SlideShowObjectEvents.h"

#include "framework/Localizer.h"
#include "framework/Plugins.h"
#include "framework/vcl/ClassRegistry.h"
#include "slideshow/ChunkReading.h"

#include <cmath>
#include <limits>

namespace {

constexpr TResourceString SObjektGestartet{"SlideShowObjectEvents.SObjektGestartet", "Objekt gestartet"};
constexpr TResourceString SObjektGestartetText{
    "SlideShowObjectEvents.SObjektGestartetText",
    "Das Ereignis tritt einmal auf, wenn das aktuelle Objekt vom Montra-Player gestartet wurde."};
constexpr TResourceString SObjektBeendet{"SlideShowObjectEvents.SObjektBeendet", "Objekt beendet"};
constexpr TResourceString SObjektBeendetText{
    "SlideShowObjectEvents.SObjektBeendetText",
    "Das Ereignis tritt einmal auf, wenn das aktuelle Objekt vom Montra-Player beendet wurde."};
constexpr TResourceString STimer{"SlideShowObjectEvents.STimer", "Timer"};

// The smallest stored entry: the sub-chunk's length and the class name's.
constexpr std::int64_t kMinEntrySize = 8;

// A fresh settings object of cls, or none.
TOwnedObject<TProperties> NewSettings(const TPropertiesClass* cls) {
  if (cls == nullptr) return nullptr;
  return TOwnedObject<TProperties>(CreateAs<TProperties>(cls));
}

// Writes the settings flag and, with settings, their data.
void WriteSettings(TOrvStreamWinTypes* stream, TProperties* settings) {
  if (settings == nullptr) {
    stream->WriteInteger(0);
    return;
  }
  stream->WriteInteger(1);
  // A False from the settings becomes an exception, so WriteEvent and WriteAction handle it in the
  // same catch as a stream error.
  if (!settings->SaveToOrvStream(stream)) throw EOrvError(orvWriteError);
}

// Reads the settings flag and the settings: False when the data hold
// settings a class without settings cannot take. Without stored settings a
// class that has settings gets fresh ones: its code may rely on them.
bool ReadSettings(TOrvStreamWinTypes* stream, const TPropertiesClass* cls, TOwnedObject<TProperties>& settings) {
  // Any flag other than 0 counts as stored settings.
  if (stream->GetInteger() == 0) {
    settings = NewSettings(cls);
    return true;
  }
  if (cls == nullptr) {
    // The stored settings stay unread; ReadEntries passes over them when it ends the sub-chunk.
    // The caller turns this False into FStoredSettingsUnfit.
    settings.reset();
    return false;
  }
  // Loading starts from a new object, so values from an earlier read cannot mix with the stored
  // ones.
  settings = NewSettings(cls);
  if (!settings->LoadFromOrvStream(stream)) throw EOrvError(orvReadError);
  return true;
}

// The entries of a stored list: each sub-chunk is read through a container
// of its own, so an entry that stops early or reads too far changes nothing
// for the entries after it. readEntry gets the class found by name (nil when
// unknown or unfitting) and the entry's data.
template <class ReadEntry>
void ReadEntries(TOrvStreamWinTypes* stream, ReadEntry readEntry) {
  const std::int32_t count = stream->GetInteger();
  if (count < 0) throw EOrvError(orvWrongFormat);
  // Bounds the loop before it starts: a count of 1000 needs at least 8000 bytes still in the
  // stream, so a damaged count fails here at once.
  stream->CheckRemaining(std::int64_t(count) * kMinEntrySize);
  for (std::int32_t i = 0; i < count; ++i) {
    // The position is taken before the length field is read, hence the 4 in end: a sub-chunk
    // starting at 100 with length 20 ends at 124.
    const std::int64_t start = stream->GetPosition();
    const std::int32_t length = stream->BeginReadSubChunk();
    const std::int64_t end = start + 4 + length;
    try {
      const std::string className = stream->GetString();
      // Created after the class name has been read, so the entry sees only its own data, up to
      // end.
      TChunkRest rest(stream, end);
      readEntry(GetClass(className), rest.Stream());
    } catch (...) {
      // The sub-chunk is closed on this path as well. The exception is caught further up, in
      // ReadList, and an enclosing entry may go on using the stream, so begin and end must stay
      // paired.
      stream->EndReadSubChunk();
      throw;
    }
    stream->EndReadSubChunk();
  }
}

template <class TItem, class TList>
void WriteEntries(TOrvStreamWinTypes* stream, TList* list, bool (TItem::*writeEntry)(TOrvStreamWinTypes*)) {
  const int count = list ? list->GetCount() : 0;
  stream->WriteInteger(count);
  for (int i = 0; i < count; ++i) {
    TItem* item = list->GetItem(i);
    stream->BeginWriteSubChunk();
    // The name of the run-time class goes first because ReadEntries needs it to find the class
    // before it can hand over the data.
    stream->WriteString(item->ClassName());
    // As stored lists have always been written: an entry's own result does
    // not stop the list.
    (item->*writeEntry)(stream);
    stream->EndWriteSubChunk();
  }
}

}  // namespace

// --- TSlideShowObjectInitializationList ---

int TSlideShowObjectInitializationList::Add(TSlideShowObjectInitialization* step) {
  // The index from TObjectList::Add is of no use once the list is sorted, so the position is
  // looked up afterwards. A step with Order 1 added to steps with Orders 2 and 3 answers 0.
  TObjectList::Add(step);
  SortSteps();
  return IndexOf(step);
}

// Sorting decides the final place; index only matters among steps equal in both Order and Weight.
// Callers must use the returned position.
int TSlideShowObjectInitializationList::Insert(int index, TSlideShowObjectInitialization* step) {
  TObjectList::Insert(index, step);
  SortSteps();
  return IndexOf(step);
}

TSlideShowObjectInitialization* TSlideShowObjectInitializationList::GetItem(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  return static_cast<TSlideShowObjectInitialization*>(Get(index));
}

int TSlideShowObjectInitializationList::Remove(TSlideShowObjectInitialization* step) {
  return TObjectList::Remove(step);
}

bool TSlideShowObjectInitializationList::RemoveStep(std::int32_t key) {
  for (int i = 0; i < GetCount(); ++i) {
    // Only the first step with this key goes; later ones with the same key stay in the list.
    if (GetItem(i)->Key == key) {
      Delete(i);
      return true;
    }
  }
  return false;
}

// Sums in 64 bits, since the total can leave the 32-bit range: two weights of 1500000000 give
// 3000000000.
std::int64_t TSlideShowObjectInitializationList::TotalWeight() {
  std::int64_t total = 0;
  for (int i = 0; i < GetCount(); ++i) total += GetItem(i)->Weight;
  return total;
}

void TSlideShowObjectInitializationList::SortSteps() {
  // TList::Sort is stable: steps equal in Order and Weight keep their order.
  Sort([](void* a, void* b) {
    const auto* x = static_cast<TSlideShowObjectInitialization*>(a);
    const auto* y = static_cast<TSlideShowObjectInitialization*>(b);
    // Order decides first and Weight only breaks ties: the pairs (1,5), (0,9), (1,2) become (0,9),
    // (1,2), (1,5). Comparing, unlike subtracting, cannot overflow.
    if (x->Order != y->Order) return x->Order < y->Order ? -1 : 1;
    if (x->Weight != y->Weight) return x->Weight < y->Weight ? -1 : 1;
    return 0;
  });
}

// --- TSlideShowObjectEvent ---

TSlideShowObjectEvent::TSlideShowObjectEvent() = default;
TSlideShowObjectEvent::~TSlideShowObjectEvent() = default;

// The settings class follows from the object's run-time class, which a base constructor cannot see
// yet, so the settings are made here.
void TSlideShowObjectEvent::AfterConstruction() {
  Inherited::AfterConstruction();
  FProperties = NewSettings(EventClassType()->GetPropertiesClass());
}

// Creates the list on first use. It stays the event's property, and WriteEvent and ReadEvent
// destroy it when it ends up empty, so the pointer must not be kept across those calls.
TSlideShowObjectEventActionList* TSlideShowObjectEvent::CreateActions() {
  if (!FActions) FActions.reset(NewObject<TSlideShowObjectEventActionList>());
  return FActions.get();
}

void TSlideShowObjectEvent::Assign(TPersistent* source) {
  if (source != nullptr && source->InheritsFrom(ClassOf<TSlideShowObjectEvent>())) {
    if (source != this) AssignEvent(static_cast<TSlideShowObjectEvent*>(source));
    return;
  }
  Inherited::Assign(source);
}

void TSlideShowObjectEvent::AssignEvent(TSlideShowObjectEvent* source) {
  if (TSlideShowObjectEventActionList* actions = source->GetActions()) {
    // The copy is finished before it replaces FActions, so an exception while copying leaves the
    // event with its old actions.
    TOwnedObject<TSlideShowObjectEventActionList> copy(NewObject<TSlideShowObjectEventActionList>());
    copy->Assign(actions);
    FActions = std::move(copy);
  } else {
    FActions.reset();
  }
  // Settings are copied only when both events have them; otherwise this event keeps its own
  // unchanged.
  if (FProperties && source->GetProperties()) FProperties->Assign(source->GetProperties());
  AssignExtra(source);
}

// Hook for event classes with fields of their own, called last by AssignEvent;
// TSlideShowObjectEventTimer uses it.
void TSlideShowObjectEvent::AssignExtra(TSlideShowObjectEvent*) {}

bool TSlideShowObjectEvent::WriteEvent(TOrvStreamWinTypes* stream) {
  bool result = true;
  try {
    // An event without actions still has to write a list, with count 0, because the reader expects
    // one in front of the settings. The list made for this is dropped again below.
    if (!CreateActions()->WriteList(stream)) result = false;
    WriteSettings(stream, FProperties.get());
  } catch (...) {
    result = false;
  }
  if (FActions && FActions->GetCount() == 0) FActions.reset();
  return result;
}

bool TSlideShowObjectEvent::ReadEvent(TOrvStreamWinTypes* stream) {
  bool result = true;
  // Cleared on each read, so an earlier result does not make the list reader discard the event.
  FStoredSettingsUnfit = false;
  try {
    if (!CreateActions()->ReadList(stream)) result = false;
    // The settings are read only after a complete action list; after a failed one the stream no
    // longer stands where they begin.
    if (result && !ReadSettings(stream, EventClassType()->GetPropertiesClass(), FProperties)) {
      FStoredSettingsUnfit = true;
      result = false;
    }
  } catch (...) {
    result = false;
  }
  if (FActions && FActions->GetCount() == 0) FActions.reset();
  return result;
}

// --- the event classes ---

std::string TSlideShowObjectEventObjectStarted::PluginCaption() { return LoadResString(SObjektGestartet); }
std::string TSlideShowObjectEventObjectStarted::PluginDescription() { return LoadResString(SObjektGestartetText); }
std::string TSlideShowObjectEventObjectFinished::PluginCaption() { return LoadResString(SObjektBeendet); }
std::string TSlideShowObjectEventObjectFinished::PluginDescription() { return LoadResString(SObjektBeendetText); }
std::string TSlideShowObjectEventTimer::PluginCaption() { return LoadResString(STimer); }

void TSlideShowObjectEventTimer::AssignExtra(TSlideShowObjectEvent* source) {
  Inherited::AssignExtra(source);
  // Assign accepts an event of any class as source. From one that is not a timer only actions and
  // settings arrive, and Offset and Fired keep their values.
  if (!source->InheritsFrom(ClassOf<TSlideShowObjectEventTimer>())) return;
  const auto* timer = static_cast<TSlideShowObjectEventTimer*>(source);
  Offset = timer->Offset;
  // The state is copied along with the setting, so the copy of a timer that has fired counts as
  // fired too.
  Fired = timer->Fired;
}

// --- TSlideShowObjectEventAction ---

TSlideShowObjectEventAction::TSlideShowObjectEventAction() = default;
TSlideShowObjectEventAction::~TSlideShowObjectEventAction() = default;

void TSlideShowObjectEventAction::AfterConstruction() {
  Inherited::AfterConstruction();
  FProperties = NewSettings(ActionClassType()->GetPropertiesClass());
}

void TSlideShowObjectEventAction::Assign(TPersistent* source) {
  Inherited::Assign(source);
  if (source == nullptr || source == this || !source->InheritsFrom(ClassOf<TSlideShowObjectEventAction>())) return;
  TProperties* settings = static_cast<TSlideShowObjectEventAction*>(source)->GetProperties();
  if (FProperties && settings) FProperties->Assign(settings);
}

void TSlideShowObjectEventAction::Execute(TSlideShowPlayerInterface*, TSlideShowObject*, TSlideShowObjectEvent*) {}

bool TSlideShowObjectEventAction::WriteAction(TOrvStreamWinTypes* stream) {
  try {
    WriteSettings(stream, FProperties.get());
    return true;
  } catch (...) {
    return false;
  }
}

// Has three outcomes: True; False with FStoredSettingsUnfit set, when this class cannot take the
// stored settings; and False without it, when reading failed. The list reader discards the action
// only in the second case.
bool TSlideShowObjectEventAction::ReadAction(TOrvStreamWinTypes* stream) {
  FStoredSettingsUnfit = false;
  try {
    if (ReadSettings(stream, ActionClassType()->GetPropertiesClass(), FProperties)) return true;
    FStoredSettingsUnfit = true;
    return false;
  } catch (...) {
    return false;
  }
}

// --- TSlideShowObjectEventList ---

TSlideShowObjectEvent* TSlideShowObjectEventList::GetItem(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  return static_cast<TSlideShowObjectEvent*>(Get(index));
}

// Compares the exact class, so an event of a derived class is not found. With several of one class
// the first is returned.
TSlideShowObjectEvent* TSlideShowObjectEventList::FindByClass(const TClass* eventClass) {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->ClassType() == eventClass) return GetItem(i);
  return nullptr;
}

void TSlideShowObjectEventList::Assign(TSlideShowObjectEventList* source) {
  // Must come before Clear, which would otherwise empty the source as well.
  if (source == this) return;
  Clear();
  if (source == nullptr) return;
  for (int i = 0; i < source->GetCount(); ++i) {
    TSlideShowObjectEvent* event = source->GetItem(i);
    // A list that does not own its objects shares the source's events; an owning one makes copies,
    // since two owners would free the same event twice.
    if (!GetOwnsObjects()) {
      Add(event);
      continue;
    }
    // Created from the source event's run-time class, so a timer stays a timer. The list takes it
    // over only once Assign has succeeded.
    TOwnedObject<TSlideShowObjectEvent> copy(CreateAs<TSlideShowObjectEvent>(event->ClassType()));
    copy->Assign(event);
    Add(copy.release());
  }
}

bool TSlideShowObjectEventList::WriteList(TOrvStreamWinTypes* stream) {
  try {
    WriteEntries(stream, this, &TSlideShowObjectEvent::WriteEvent);
    return true;
  } catch (...) {
    return false;
  }
}

bool TSlideShowObjectEventList::ReadList(TOrvStreamWinTypes* stream) {
  try {
    // Old entries go first. If reading fails later, the entries read up to then stay in the list
    // although the answer is False.
    Clear();
    ReadEntries(stream, [this](const TClass* cls, TOrvStreamWinTypes* data) {
      // An entry of an unknown or foreign class is skipped without failing the list; ReadEntries
      // continues with the next one.
      if (cls == nullptr || !cls->InheritsFrom(ClassOf<TSlideShowObjectEvent>())) return;
      TOwnedObject<TSlideShowObjectEvent> event(CreateAs<TSlideShowObjectEvent>(cls));
      event->ReadEvent(data);
      // A False from ReadEvent alone does not drop the event: if its data stop early it is kept
      // with what it could read. Only unfit settings remove it.
      if (!event->StoredSettingsUnfit()) Add(event.release());
    });
    return true;
  } catch (...) {
    return false;
  }
}

// --- TSlideShowObjectEventActionList ---

TSlideShowObjectEventAction* TSlideShowObjectEventActionList::GetItem(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  return static_cast<TSlideShowObjectEventAction*>(Get(index));
}

// Follows the same ownership rule as the event list: shared pointers when not owning, copies
// otherwise. AssignEvent relies on the copies to keep two events independent.
void TSlideShowObjectEventActionList::Assign(TSlideShowObjectEventActionList* source) {
  if (source == this) return;
  Clear();
  if (source == nullptr) return;
  for (int i = 0; i < source->GetCount(); ++i) {
    TSlideShowObjectEventAction* action = source->GetItem(i);
    if (!GetOwnsObjects()) {
      Add(action);
      continue;
    }
    TOwnedObject<TSlideShowObjectEventAction> copy(CreateAs<TSlideShowObjectEventAction>(action->ClassType()));
    copy->Assign(action);
    Add(copy.release());
  }
}

bool TSlideShowObjectEventActionList::WriteList(TOrvStreamWinTypes* stream) {
  try {
    WriteEntries(stream, this, &TSlideShowObjectEventAction::WriteAction);
    return true;
  } catch (...) {
    return false;
  }
}

bool TSlideShowObjectEventActionList::ReadList(TOrvStreamWinTypes* stream) {
  try {
    Clear();
    ReadEntries(stream, [this](const TClass* cls, TOrvStreamWinTypes* data) {
      if (cls == nullptr || !cls->InheritsFrom(ClassOf<TSlideShowObjectEventAction>())) return;
      TOwnedObject<TSlideShowObjectEventAction> action(CreateAs<TSlideShowObjectEventAction>(cls));
      action->ReadAction(data);
      // As with events, an action whose settings could not be read completely is kept, and only
      // unfit settings discard it.
      if (!action->StoredSettingsUnfit()) Add(action.release());
    });
    return true;
  } catch (...) {
    return false;
  }
}

// --- registration ---

void RegisterSlideShowObjectEventClasses() {
  // PluginRegistry must exist by now; unlike the counterpart below, this function does not test
  // for it.
  PluginRegistry->RegisterPlugin(ClassOf<TSlideShowObjectEventObjectStarted>());
  PluginRegistry->RegisterPlugin(ClassOf<TSlideShowObjectEventObjectFinished>());
  PluginRegistry->RegisterPlugin(ClassOf<TSlideShowObjectEventTimer>());
}

void UnregisterSlideShowObjectEventClasses() {
  if (PluginRegistry == nullptr) return;
  PluginRegistry->UnregisterPlugin(ClassOf<TSlideShowObjectEventTimer>());
  PluginRegistry->UnregisterPlugin(ClassOf<TSlideShowObjectEventObjectFinished>());
  PluginRegistry->UnregisterPlugin(ClassOf<TSlideShowObjectEventObjectStarted>());
}

// --- points ---

namespace {
// Cuts toward zero and clamps, because converting NaN or an out-of-range float to an integer is
// undefined: 2.9 gives 2, -2.9 gives -2, 1e10 gives 2147483647 and NaN gives 0. The limits are
// compared as double, since float cannot hold 2147483647 exactly.
std::int32_t TruncCoordinate(float value) {
  if (std::isnan(value)) return 0;
  const double whole = std::trunc(static_cast<double>(value));
  if (whole >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (whole <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(whole);
}
}  // namespace

TPoint TruncPoint(const TFloatPoint& point) { return TPoint{TruncCoordinate(point.X), TruncCoordinate(point.Y)}; }
