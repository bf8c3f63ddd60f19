#include "slideshow/PlayableSlideShowObject.h"

#include "framework/ObjectInterface.h"
#include "slideshow/SlideShowDocumentBase.h"
#include "slideshow/SlideShowObjectList.h"

#include <cmath>
#include <limits>

namespace {

// Nearest integer, ties to even, kept inside the 32-bit range.
std::int32_t RoundToInt32(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::nearbyint(value);
  if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}

std::int32_t ClampToInt32(std::int64_t value) {
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

template <class I>
bool Offers(TSlideShowObject* obj) {
  return Query<I>(static_cast<ISlideShowObject*>(obj)) != nullptr;
}

// How a level of the tree adds to the start time.
enum class TStartMode { Sequence, Parallel, Closed };

}  // namespace

TPlayableSlideShowObject::TPlayableSlideShowObject() = default;

TPlayableSlideShowObject::~TPlayableSlideShowObject() { TPlayableSlideShowObject::StopPlaying(); }

// --- overrides of the object base ---

void TPlayableSlideShowObject::AssignBase(TSlideShowObject* source) {
  Inherited::AssignBase(source);
  if (!source->InheritsFrom(ClassOf<TPlayableSlideShowObject>())) return;
  auto* playable = static_cast<TPlayableSlideShowObject*>(source);
  FStartTime = playable->FStartTime;
  FStartOffset = playable->FStartOffset;
  FDuration = playable->FDuration;
  FPlayerData = playable->FPlayerData;
  FPlayState = playable->FPlayState;
  FKeywords = playable->FKeywords;
  if (TSlideShowObjectEventList* events = playable->FEvents.get()) {
    TOwnedObject<TSlideShowObjectEventList> copy(NewObject<TSlideShowObjectEventList>());
    copy->Assign(events);
    FEvents = std::move(copy);
  } else {
    // A copy carries the source's events, and no stale ones of its own.
    FEvents.reset();
  }
}

std::int32_t TPlayableSlideShowObject::GetDuration() {
  if (FDuration != -1) return FDuration;
  TSlideShowDocumentBase* document = GetDocument();
  return document ? document->GetDefaultDuration() : 0;
}

void TPlayableSlideShowObject::ScaleDuration(double factor) {
  Inherited::ScaleDuration(factor);
  FStartOffset = RoundToInt32(FStartOffset * factor);
}

bool TPlayableSlideShowObject::WriteData(TOrvStreamWinTypes* stream) {
  const bool baseWritten = Inherited::WriteData(stream);
  try {
    stream->WriteInteger(FDuration);
    stream->WriteInteger(FStartTime);
    stream->WriteInteger(FStartOffset);
    stream->WriteString(FKeywords);
    bool eventsWritten;
    if (FEvents) {
      eventsWritten = FEvents->WriteList(stream);
      if (FEvents->GetCount() == 0) FEvents.reset();
    } else {
      stream->WriteInteger(0);
      eventsWritten = true;
    }
    return baseWritten && eventsWritten;
  } catch (...) {
    return false;
  }
}

bool TPlayableSlideShowObject::ReadData(TOrvStreamWinTypes* stream) {
  if (!Inherited::ReadData(stream)) return false;
  try {
    FDuration = stream->GetInteger();
    FStartTime = stream->GetInteger();
    FStartOffset = stream->GetInteger();
    FKeywords = stream->GetString();
    TSlideShowObjectEventList* events = CreateEvents();
    const bool eventsRead = events->ReadList(stream);
    if (events->GetCount() == 0) FEvents.reset();
    return eventsRead;
  } catch (...) {
    return false;
  }
}

// --- preparation ---

void TPlayableSlideShowObject::FillInitializationStage(TSlideShowPlayerInterface*, std::int32_t) {
  if (FInitializationList) FInitializationList->Clear();
}

bool TPlayableSlideShowObject::IsInitialized() {
  return FInitializationList && FInitializationList->GetStage() == isDone;
}

void TPlayableSlideShowObject::BeginInitializationStage(TSlideShowPlayerInterface* target, std::int32_t stage) {
  if (!FInitializationList) FInitializationList.reset(NewObject<TSlideShowObjectInitializationList>());
  if (GetInitializationStageCount() == -1) {
    FInitializationList->SetStage(isDone);
    return;
  }
  FInitializationList->SetStage(stage);
  FillInitializationStage(target, stage);
}

bool TPlayableSlideShowObject::NextInitializationStage() {
  if (!FInitializationList) return false;
  if (GetInitializationStageCount() == -1) return true;
  std::int32_t stage = FInitializationList->GetStage();
  // Done stays done (one more step would start the stages over).
  if (stage == isDone) return true;
  ++stage;
  // From -3 (all stages in one list) this reaches -2 by itself.
  if (stage > GetInitializationStageCount()) stage = isDone;
  FInitializationList->SetStage(stage);
  return stage == isDone;
}

bool TPlayableSlideShowObject::ExecuteInitializationStep(TBitmap32*, TSlideShowPlayerInterface*, std::int32_t) {
  return true;
}

bool TPlayableSlideShowObject::Initialize(TBitmap32* source, TSlideShowPlayerInterface* target) {
  if (!FInitializationList) BeginInitializationStage(target, 0);
  while (FInitializationList && FInitializationList->GetStage() != isDone) {
    while (FInitializationList && FInitializationList->GetCount() > 0) {
      const std::int32_t key = FInitializationList->First()->Key;
      if (!ExecuteInitializationStep(source, target, key)) return false;
      // The step may have stopped the object (no list any more) or freed
      // steps itself: it is looked up again by its key.
      if (FInitializationList) FInitializationList->RemoveStep(key);
    }
    if (!FInitializationList) return false;
    if (!NextInitializationStage()) BeginInitializationStage(target, FInitializationList->GetStage());
  }
  return IsInitialized();
}

// --- playing ---

std::int32_t TPlayableSlideShowObject::PlayFrame(TSlideShowPlayerInterface*, bool) {
  FPlayState = psPlaying;
  return -1;
}

void TPlayableSlideShowObject::StopPlaying() {
  FInitializationList.reset();
  FPlayState = psIdle;
  if (!FEvents) return;
  for (int i = 0; i < FEvents->GetCount(); ++i) {
    TSlideShowObjectEvent* event = FEvents->GetItem(i);
    if (event->InheritsFrom(ClassOf<TSlideShowObjectEventTimer>()))
      static_cast<TSlideShowObjectEventTimer*>(event)->Fired = false;
  }
}

// --- timing ---

std::int32_t TPlayableSlideShowObject::ComputeStartTime() {
  if (!GetActive()) return -1;
  TSlideShowDocumentBase* document = GetDocument();
  if (document == nullptr) return -1;
  const TPath path = GetPath();
  TSlideShowObjectList* list = document->GetObjects();
  std::int64_t sum = 0;
  TStartMode mode = TStartMode::Sequence;
  for (std::int32_t level = 0; level < path.Count(); ++level) {
    const std::int32_t k = path.GetItem(level);
    if (list == nullptr || k < 0 || k >= list->GetCount()) return -1;
    for (std::int32_t i = 0; i <= k; ++i) {
      TSlideShowObject* item = list->Items(i);
      if (!item->GetActive()) continue;
      if (mode == TStartMode::Sequence && i < k) {
        sum += item->GetDuration();
      } else if (mode == TStartMode::Parallel && i == k) {
        if (IPtr<IPlayable> playable = Query<IPlayable>(static_cast<ISlideShowObject*>(item)))
          sum += playable->GetStartOffset();
      }
    }
    if (level == path.Count() - 1) break;
    TSlideShowObject* ancestor = list->Items(k);
    if (!ancestor->GetActive()) return -1;
    if (mode != TStartMode::Closed) {
      if (Offers<IParallelCollection>(ancestor))
        mode = TStartMode::Parallel;
      else if (Offers<IUntimedCollection>(ancestor))
        mode = TStartMode::Closed;
      else
        mode = TStartMode::Sequence;
    }
    list = ancestor->GetChildList();
  }
  return ClampToInt32(sum);
}

// --- events ---

TSlideShowObjectEventList* TPlayableSlideShowObject::CreateEvents() {
  if (!FEvents) FEvents.reset(NewObject<TSlideShowObjectEventList>());
  return FEvents.get();
}

bool TPlayableSlideShowObject::FindEvent(const TClass* eventClass, TSlideShowObjectEvent*& event) {
  event = FEvents ? FEvents->FindByClass(eventClass) : nullptr;
  return event != nullptr;
}

TClassList TPlayableSlideShowObject::GetEventClasses() {
  return {ClassOf<TSlideShowObjectEventObjectStarted>(), ClassOf<TSlideShowObjectEventObjectFinished>()};
}

void TPlayableSlideShowObject::RunEventActions(TSlideShowPlayerInterface* player, TSlideShowObjectEvent* event) {
  if (event == nullptr) return;
  // Re-read the list at each step: an action may change the event's actions.
  for (int i = 0; event->GetActions() && i < event->GetActions()->GetCount(); ++i)
    event->GetActions()->GetItem(i)->Execute(player, this, event);
}

std::string TPlayableSlideShowObject::GetPropertyFrameClassName() { return "TSimpleSlideShowObjectPropertyFrame"; }
