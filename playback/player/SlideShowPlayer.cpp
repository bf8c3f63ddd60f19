#include "playback/player/SlideShowPlayer.h"

#include "framework/GlobalPaths.h"
#include "framework/LanguageAccess.h"
#include "framework/ModuleInstance.h"
#include "framework/StringListImp.h"
#include "framework/ui/MessageEvents.h"
#include "framework/vcl/ClassRegistry.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/ui/WinPntBx32.h"
#include "platform/Clock.h"
#include "platform/sound/SoundSource.h"
#include "playback/player/PlayerLogoUnit.h"
#include "playback/player/PlayerWindow.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/PlayableSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowPlayerProperties.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SoundLists.h"
#include "slideshow/SoundSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <map>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>

#include <dlfcn.h>

namespace {

enum TPlayerStartMode { smSequential = 0, smParallel = 1, smClosed = 2 };

IPtr<IPlayable> PlayerPlayableOf(TSlideShowObject* obj) {
  return obj ? Query<IPlayable>(static_cast<ISlideShowObject*>(obj)) : nullptr;
}

template <class I>
bool PlayerOffers(TSlideShowObject* obj) {
  return obj != nullptr && Query<I>(static_cast<ISlideShowObject*>(obj)) != nullptr;
}

// The nearest ancestor that plays its children as one unit; nil when none.
TSlideShowObject* PlayerClosedAncestor(TSlideShowObject* obj) {
  for (TSlideShowObject* parent = obj ? obj->GetParentObject() : nullptr; parent; parent = parent->GetParentObject())
    if (PlayerOffers<IUntimedCollection>(parent)) return parent;
  return nullptr;
}

TSlideShowObject* PlayerTopLevelAncestor(TSlideShowObject* obj) {
  while (obj && obj->GetParentObject()) obj = obj->GetParentObject();
  return obj;
}

bool PlayerListHas(const std::vector<TSlideShowObject*>& list, TSlideShowObject* obj) {
  return std::find(list.begin(), list.end(), obj) != list.end();
}

void PlayerListRemove(std::vector<TSlideShowObject*>& list, TSlideShowObject* obj) {
  list.erase(std::remove(list.begin(), list.end(), obj), list.end());
}

// Halves to even.
std::int32_t PlayerRound(double value) { return static_cast<std::int32_t>(std::nearbyint(value)); }

std::int64_t PlayerEndOf(TSlideShowObject* obj, IPlayable* playable) {
  return std::int64_t(playable->GetStartTime()) + obj->GetDuration();
}

// Holds a play list's own lock.
class TPlayListLock {
public:
  explicit TPlayListLock(TMusicPlayList* list) : FList(list) {
    if (FList) FList->Lock();
  }
  ~TPlayListLock() {
    if (FList) FList->Unlock();
  }
  TPlayListLock(const TPlayListLock&) = delete;
  TPlayListLock& operator=(const TPlayListLock&) = delete;

private:
  TMusicPlayList* FList;
};

// One preparation step chosen for execution.
struct TInitListItem {
  TSlideShowObject* Obj;
  std::int32_t Cost;
  std::int32_t StartTime;
  std::int32_t Key;
};

}  // namespace

// --- stop watches ---

TSlideShowPlayerStopWatch::TSlideShowPlayerStopWatch(TSlideShowPlayer* player) : Player(player) { Start(0); }

std::int64_t TSlideShowPlayerStopWatch::ReadClock() const { return Player ? Player->GetShowTime() : 0; }

TRealTimeSlideShowPlayerStopWatch::TRealTimeSlideShowPlayerStopWatch(TSlideShowPlayer* player)
    : TSlideShowPlayerStopWatch(player) {
  Start(0);
}

std::int64_t TRealTimeSlideShowPlayerStopWatch::ReadClock() const {
  return Player ? Player->GetExactShowTime() : 0;
}

// --- the fade ---

TFadeBackgroundMusicHighPriorityEvent::TFadeBackgroundMusicHighPriorityEvent(TSlideShowPlayer* player)
    : THighPriorityEvent(player), FOwner(player) {}

bool TFadeBackgroundMusicHighPriorityEvent::Execute() {
  TSoundSystem* system = FOwner ? FOwner->GetSoundSystem() : nullptr;
  if (system == nullptr) return true;
  IPtr<ISoundListLock> lock = system->LockSoundLists();
  if (Target == fkObjectSound && Sound == nullptr) return true;
  // A fade without length is at its target on its first run.
  const bool atOnce = Duration < 1;
  Duration = std::max(Duration, 1);
  const std::int64_t now = FOwner->GetMusicTime();
  if (FadeStart < 0) {
    FadeStart = now;
    switch (Target) {
      case fkObjectSound: StartVolume = std::uint8_t(std::clamp(Sound->Volume, 0, 255)); break;
      case fkSoundList: StartVolume = std::uint8_t(std::clamp(lock->GetSoundList()->Volume, 0, 255)); break;
      case fkMusicList: StartMusicVolume = std::uint8_t(std::clamp(lock->GetMusicList()->Volume, 0, 255)); break;
      default:
        StartVolume = std::uint8_t(std::clamp(lock->GetSoundList()->Volume, 0, 255));
        StartMusicVolume = std::uint8_t(std::clamp(lock->GetMusicList()->Volume, 0, 255));
        break;
    }
  }
  const std::int64_t elapsed = atOnce ? Duration : std::clamp<std::int64_t>(now - FadeStart, 0, Duration);
  const auto along = [&](std::int32_t from) {
    return PlayerRound(double((Duration - elapsed) * from + elapsed * TargetVolume) / double(Duration));
  };
  switch (Target) {
    case fkObjectSound: Sound->SetVolume(along(StartVolume)); break;
    case fkSoundList: lock->GetSoundList()->SetVolume(along(StartVolume)); break;
    case fkMusicList: lock->GetMusicList()->SetVolume(along(StartMusicVolume)); break;
    default:
      lock->GetMusicList()->SetVolume(along(StartMusicVolume));
      lock->GetSoundList()->SetVolume(along(StartVolume));
      break;
  }
  return elapsed >= Duration;
}

// --- run-time data of a play-list item ---

TBackgroundMusicRuntimeData::~TBackgroundMusicRuntimeData() { FreeFade(); }

void TBackgroundMusicRuntimeData::FreeFade() {
  TFadeBackgroundMusicHighPriorityEvent* fade = FadeEvent;
  FadeEvent = nullptr;
  FadeInActive = false;
  FadeOutActive = false;
  if (fade == nullptr) return;
  // Under the list's lock, so an events pass never runs it half freed.
  THighPriorityEventList* events = fade->Player ? fade->Player->GetHighPriorityEvents() : nullptr;
  if (events == nullptr) {
    fade->Free();
    return;
  }
  std::lock_guard<std::recursive_mutex> hold(events->Lock());
  fade->Free();
}

namespace {

TBackgroundMusicRuntimeData* RuntimeOf(TMusicPlayListItem* item) {
  TObject* data = item->RuntimeData.get();
  return data && data->InheritsFrom(ClassOf<TBackgroundMusicRuntimeData>())
             ? static_cast<TBackgroundMusicRuntimeData*>(data)
             : nullptr;
}

std::int32_t ClampTimelineTime(std::int64_t t) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(t, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The item's end in the timeline: its start plus its play length, or, for an
// item of unknown length, the end measured in this cycle; -1 while unknown.
std::int64_t TimelineEndOf(TMusicPlayListItem* item) {
  TBackgroundMusicRuntimeData* data = RuntimeOf(item);
  if (data == nullptr || data->TimelineStart < 0) return -1;
  const std::int32_t length = item->GetPlayLength();
  if (length >= 0) return std::int64_t(data->TimelineStart) + length;
  return data->MeasuredEnd;
}

// Places the items one after another, each after the end and the gap of the
// one before and its own delay, as far as the ends are known: the items after
// one whose end is not known yet (a file not opened yet, or a sound of unknown
// length still playing) keep the start -1 until it is.
void LayOutMusicTimeline(TMusicPlayList* list) {
  std::int64_t t = 0;
  for (int i = 0; i < list->GetCount(); ++i) {
    TMusicPlayListItem* item = list->GetItem(i);
    TBackgroundMusicRuntimeData* data = RuntimeOf(item);
    if (data == nullptr) return;
    if (i > 0) {
      TMusicPlayListItem* before = list->GetItem(i - 1);
      const std::int64_t end = TimelineEndOf(before);
      if (end < 0) return;
      t = end + before->Gap;
    }
    // Stored positions may lie far apart: the sums run in 64 bits and the
    // start saturates.
    data->TimelineStart = ClampTimelineTime(t + item->Delay);
  }
}

// Whether the file of a music object's item did not open.
bool MusicOpenFailed(TSlideShowObject* obj) {
  auto* music = static_cast<TBackgroundMusicSlideShowObject*>(obj);
  if (music->Item == nullptr) return true;
  TPlayListLock listLock(music->Music ? music->Music->PlayList.get() : nullptr);
  TBackgroundMusicRuntimeData* data = RuntimeOf(music->Item);
  return data != nullptr && data->OpenState == mosFailed;
}

// The end of the last item, once every end of the cycle is known; else -1.
std::int64_t MusicCycleEnd(TMusicPlayList* list) {
  if (list->GetCount() == 0) return 0;
  return TimelineEndOf(list->GetItem(list->GetCount() - 1));
}

}  // namespace

// --- the music scheduler ---

TBackgroundMusicHighPriorityEvent::TBackgroundMusicHighPriorityEvent(TSlideShowPlayer* player)
    : THighPriorityEvent(player), FOwner(player) {
  FreeWhenDone = true;
}

bool TBackgroundMusicHighPriorityEvent::Execute() {
  FMusic = FOwner ? FOwner->Music() : nullptr;
  TSoundSystem* system = FOwner ? FOwner->GetSoundSystem() : nullptr;
  if (FMusic == nullptr || system == nullptr) return true;
  IPtr<ISoundListLock> lock = system->LockSoundLists();
  TMusicPlayList* list = FMusic->PlayList.get();
  TPlayListLock listLock(list);
  if (!FMusic->HasMusic()) return true;
  LayOutMusicTimeline(list);
  CycleLength = MusicCycleEnd(list);
  // A list of total length 0 has nothing to play.
  if (CycleLength == 0) return true;
  const std::int64_t t = std::max<std::int64_t>(FOwner->GetMusicTime(), 0);
  // Sought back before this cycle (the music follows the show): from the
  // first cycle again.
  if (t < CycleStart) {
    StopAllItems();
    BeginCycle();
    Cycle = 0;
    CycleStart = 0;
    CycleLength = MusicCycleEnd(list);
  }
  // A cycle ends with its last item; the cycles of a list whose lengths are
  // all known have that one length.
  while (CycleLength > 0 && t - CycleStart >= CycleLength) {
    const std::int64_t passed = (t - CycleStart) / CycleLength;
    Cycle += passed;
    CycleStart += passed * CycleLength;
    StopAllItems();
    if (!FMusic->LoopPlayList) return true;
    BeginCycle();
    CycleLength = MusicCycleEnd(list);
    if (CycleLength == 0) return true;
  }
  // A seek reset the play list: everything starts again from the new time.
  if (list->CurrentIndex == -1) {
    bool started = !ActiveItems.empty();
    for (int i = 0; i < list->GetCount() && !started; ++i)
      if (TBackgroundMusicRuntimeData* data = RuntimeOf(list->GetItem(i))) started = data->Sounding || data->Ended;
    if (started) {
      StopAllItems();
      for (int i = 0; i < list->GetCount(); ++i)
        if (TBackgroundMusicRuntimeData* data = RuntimeOf(list->GetItem(i))) data->Ended = false;
    }
  }
  StartDueItems(t - CycleStart);
  FadesAndEnds(t - CycleStart);
  return false;
}

void TBackgroundMusicHighPriorityEvent::BeginCycle() {
  TMusicPlayList* list = FMusic->PlayList.get();
  for (int i = 0; i < list->GetCount(); ++i)
    if (TBackgroundMusicRuntimeData* data = RuntimeOf(list->GetItem(i))) {
      data->TimelineStart = -1;
      data->MeasuredEnd = -1;
      data->Sounding = false;
      data->Ended = false;
    }
  LayOutMusicTimeline(list);
}

void TBackgroundMusicHighPriorityEvent::StartDueItems(std::int64_t t) {
  TMusicPlayList* list = FMusic->PlayList.get();
  for (int i = 0; i < list->GetCount(); ++i) {
    TMusicPlayListItem* item = list->GetItem(i);
    TBackgroundMusicRuntimeData* data = RuntimeOf(item);
    if (data == nullptr || data->TimelineStart == -1 || data->TimelineStart > t || data->Ended) continue;
    const std::int64_t end = TimelineEndOf(item);
    // An item of unknown length plays until its sound ends.
    if (end >= 0 && end < t - 1) continue;
    if (std::find(ActiveItems.begin(), ActiveItems.end(), item) == ActiveItems.end()) {
      ActiveItems.push_back(item);
      if (i > list->CurrentIndex) list->CurrentIndex = i;
    }
    if (data->Sounding || data->OpenState != mosNone) continue;
    if (!item->Sound) {
      const std::string file = FMusic->ResolveItemFileName(item);
      // A server may keep its opener waiting: the item joins once it is open.
      if (IsWebAddress(file)) {
        FOwner->OpenMusicItemInBackground(item);
        continue;
      }
      if (!item->OpenSound(file, true)) {
        item->CloseSound();
        data->OpenState = mosFailed;
        continue;
      }
    }
    // One that joins late starts where it would be by now; one of unknown
    // length at its beginning, as its end is where its sound ends.
    const std::int64_t position =
        end >= 0 ? t + item->StartPosition - data->TimelineStart : std::int64_t(item->StartPosition);
    StartItem(item, position);
  }
}

void TBackgroundMusicHighPriorityEvent::StartItem(TMusicPlayListItem* item, std::int64_t position) {
  TSoundSystem* system = FOwner->GetSoundSystem();
  TBackgroundMusicRuntimeData* data = RuntimeOf(item);
  data->Sounding = true;
  if (!item->Sound || system->MusicList->Add(item->Sound.get()) < 0) return;
  TSlideShowSound* sound = item->Sound.get();
  sound->VolumeCurve = item->VolumeCurve.get();
  sound->StartOffset = static_cast<std::int32_t>(FOwner->GetMusicTime() - position);
  const std::int32_t volume = PlayerRound(double(FMusic->MusicVolume) / 255.0 * item->Volume);
  if (item->FadeIn <= 0) {
    sound->Play();
    sound->SetVolume(volume);
    if (position != 0) sound->SetPosition(static_cast<std::int32_t>(position));
    return;
  }
  data->FreeFade();
  auto* fade = NewObject<TFadeBackgroundMusicHighPriorityEvent>(FOwner);
  fade->Target = fkObjectSound;
  fade->Sound = sound;
  fade->TargetVolume = std::uint8_t(std::clamp(volume, 0, 255));
  fade->Duration = item->FadeIn;
  data->FadeEvent = fade;
  FOwner->HighPriorityEvents.Add(fade);
  data->FadeInActive = true;
  sound->SetVolume(0);
  sound->Play();
  sound->SetVolume(0);
  if (position != 0) sound->SetPosition(static_cast<std::int32_t>(position));
}

void TBackgroundMusicHighPriorityEvent::FadesAndEnds(std::int64_t t) {
  TSoundSystem* system = FOwner->GetSoundSystem();
  for (int i = static_cast<int>(ActiveItems.size()) - 1; i >= 0; --i) {
    TMusicPlayListItem* item = ActiveItems[std::size_t(i)];
    TBackgroundMusicRuntimeData* data = RuntimeOf(item);
    std::int64_t end = TimelineEndOf(item);
    if (data && end < 0) {
      // Of unknown length: the end is where the sound ended by itself, or at
      // once when it did not open.
      if (data->OpenState == mosFailed)
        data->MeasuredEnd = data->TimelineStart;
      else if (data->Sounding && (!item->Sound || !item->Sound->IsPlaying()))
        data->MeasuredEnd = t;
      end = data->MeasuredEnd;
    }
    if (end < 0) continue;
    if (data && item->FadeOut > 0 && t >= end - item->FadeOut) {
      // A fade-out replaces a fade-in still running.
      if (!data->FadeOutActive && data->FadeEvent) data->FreeFade();
      if (data->FadeEvent == nullptr && item->Sound) {
        auto* fade = NewObject<TFadeBackgroundMusicHighPriorityEvent>(FOwner);
        fade->Target = fkObjectSound;
        fade->Sound = item->Sound.get();
        fade->TargetVolume = 0;
        fade->Duration = item->FadeOut;
        data->FadeEvent = fade;
        FOwner->HighPriorityEvents.Add(fade);
        data->FadeOutActive = true;
      }
    }
    if (t >= end) {
      if (data) {
        data->FreeFade();
        data->Sounding = false;
        data->Ended = true;
      }
      if (item->Sound) system->MusicList->Remove(item->Sound.get());
      item->CloseSound();
      ActiveItems.erase(ActiveItems.begin() + i);
    }
  }
}

void TBackgroundMusicHighPriorityEvent::StopAllItems() {
  TSoundSystem* system = FOwner->GetSoundSystem();
  for (int i = static_cast<int>(ActiveItems.size()) - 1; i >= 0; --i) {
    TMusicPlayListItem* item = ActiveItems[std::size_t(i)];
    if (item->Sound) system->MusicList->Remove(item->Sound.get());
    item->CloseSound();
  }
  ActiveItems.clear();
  TMusicPlayList* list = FMusic->PlayList.get();
  for (int i = 0; i < list->GetCount(); ++i)
    if (TBackgroundMusicRuntimeData* data = RuntimeOf(list->GetItem(i))) {
      data->FreeFade();
      data->Sounding = false;
    }
}

// --- the player ---

TSlideShowPlayer::TSlideShowPlayer() : CreatorThread(std::this_thread::get_id()) {}

TSlideShowPlayer::~TSlideShowPlayer() {
  PostedEvents.clear();
  if (OwnsSlideShow && SlideShow) SlideShow->Free();
  SlideShow = nullptr;
  RemoveFonts();
}

void TSlideShowPlayer::AfterConstruction() {
  Inherited::AfterConstruction();
  const TPropertiesClass* cls = PlayerClassType()->GetPropertiesClass();
  TObject* settings = cls ? cls->Create() : nullptr;
  if (settings && settings->InheritsFrom(ClassOf<TSlideShowPlayerProperties>()))
    Properties.reset(static_cast<TSlideShowPlayerProperties*>(settings));
  else {
    if (settings) settings->Free();
    Properties.reset(NewObject<TSlideShowPlayerProperties>());
  }
  MeasureCPU();
}

void TSlideShowPlayer::BeforeDestruction() {
  StopPlayback();
  Inherited::BeforeDestruction();
}

const TPropertiesClass* TSlideShowPlayer::GetPropertiesClass() { return ClassOf<TSlideShowPlayerProperties>(); }

TRect TSlideShowPlayer::GetOutputRect() {
  TBitmap32* buffer = GetBackBuffer();
  return buffer ? buffer->BoundsRect() : TRect{};
}

TBitmap32* TSlideShowPlayer::GetBackBuffer() {
  TWinPaintBox32* box = GetPaintBox();
  return box ? box->Buffer() : nullptr;
}

TSoundSystem* TSlideShowPlayer::GetSoundSystem() { return ::GetSoundSystem(); }

IPtr<IStringList> TSlideShowPlayer::GetFileNames() { return IPtr<IStringList>(NewObject<TInterfacedStringList>()); }

IPtr<IStringList> TSlideShowPlayer::GetStoredFileNames() {
  return IPtr<IStringList>(NewObject<TInterfacedStringList>());
}

bool TSlideShowPlayer::SetProperties(TSlideShowPlayerProperties* source) {
  const TPropertiesClass* cls = PlayerClassType()->GetPropertiesClass();
  if (source == nullptr || cls == nullptr || !source->InheritsFrom(cls)) return false;
  TObject* made = cls->Create();
  Properties.reset(static_cast<TSlideShowPlayerProperties*>(made));
  try {
    Properties->Assign(source);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TSlideShowPlayer::SetPaused(bool paused) {
  if (paused == Paused) return;
  if (paused)
    PauseIfPlaying();
  else
    ResumeIfPaused();
}

void TSlideShowPlayer::EndStep() {
  Stepping = false;
  Pause(true);
}

TMusicProperties* TSlideShowPlayer::Music() { return SlideShow ? SlideShow->MusicProperties() : nullptr; }

bool TSlideShowPlayer::MusicFollowsShow() {
  TMusicProperties* music = Music();
  return music != nullptr && music->MusicClock;
}

std::int64_t TSlideShowPlayer::GetMusicTime() { return MusicFollowsShow() ? GetShowTime() : GetOwnMusicTime(); }

TWinPaintBox32* TSlideShowPlayer::GetPaintBox() { return Window ? Window->PaintBox : nullptr; }

TBitmap32* TSlideShowPlayer::GetBackground() { return Window ? Window->Background.get() : nullptr; }

void TSlideShowPlayer::FlushRect(const TRect& rect) {
  if (TWinPaintBox32* box = GetPaintBox()) box->InvalidateRect(rect);
}

void TSlideShowPlayer::InvalidateOutput() {
  if (TWinPaintBox32* box = GetPaintBox()) box->InvalidateClient();
}

void TSlideShowPlayer::Close() {
  Closing = true;
  PostWindowMessage(WM_CLOSE_MESSAGE, 0, 0);
}

void TSlideShowPlayer::Pause(bool force) {
  if (Paused && !force) return;
  Paused = true;
  PauseShowClock();
  const bool follows = MusicFollowsShow();
  if (TSoundSystem* system = GetSoundSystem()) {
    IPtr<ISoundListLock> lock = system->LockSoundLists();
    if (follows) lock->GetMusicList()->PauseAll(true);
    lock->GetSoundList()->PauseAll(true);
  }
  // Never under the sound-list lock: the events thread stops here and takes
  // that lock itself.
  if (follows) SuspendHighPriorityEvents();
  if (OnStateChange) OnStateChange(this);
}

void TSlideShowPlayer::Resume(bool step) {
  if (!Paused) return;
  const bool follows = MusicFollowsShow();
  if (TSoundSystem* system = GetSoundSystem()) {
    IPtr<ISoundListLock> lock = system->LockSoundLists();
    if (follows) lock->GetMusicList()->PauseAll(false);
    lock->GetSoundList()->PauseAll(false);
  }
  // Outside the lock, unlike the original order: starting the events
  // thread needs no lock, and the thread takes the sound-list lock itself.
  if (follows) ResumeHighPriorityEvents();
  Stepping = step;
  ResumeShowClock();
  if (!step) Paused = false;
  if (OnStateChange) OnStateChange(this);
}

void TSlideShowPlayer::Restart() {
  StopPlayback();
  if (OnRestart) {
    TSlideShow* show = SlideShow;
    OnRestart(this, show);
    if (show != SlideShow) SetSlideShow(show, false);
  }
  StartPlayback(false, nullptr);
  StartClocks(StartTime);
}

void TSlideShowPlayer::MeasureCPU() {
  TSlideShowPlayerStopWatch watch(this);
  volatile float sink = 0;
  for (int i = 1; i <= 1000000; ++i) {
    const float c = float(i);
    const float a = c * (c / float(i));
    const float e = ((a - c) + (a - c) * 7.0f) / 2378.0f;
    sink = a * e;
  }
  (void)sink;
  std::int64_t elapsed = watch.Pause();
  if (elapsed == 0) elapsed = 1;
  auto value = CreateIntegerBenchmarkValue(1000000);
  value->Cost = elapsed;
  Benchmark.Record("CPU", std::move(value));
}

// --- messages and the end ---

bool TSlideShowPlayer::HandleMessage(const TPlayerMessage& message) {
  switch (message.Msg) {
    case WM_KEYDOWN_MESSAGE:
      if (message.WParam == 27 || (message.WParam == 115 && (message.LParam & KeyMessageAltDown) != 0))
        ShowEnded(true);
      return true;
    case PlayerPauseMessage: Pause(false); return true;
    case PlayerResumeMessage: Resume(false); return true;
    case 1027:
    case 1028:
    case 1030:
    case 1031:
    case 1032:
    case 1033: return true;
    case PlayerCloseMessage: Close(); return true;
    case PlayerGoToTimeMessage: GoToTime(message.WParam, message.LParam != 0); return true;
    default: return false;
  }
}

void TSlideShowPlayer::ShowEnded(bool byUser) {
  if (Closing) return;
  TSlideShowProperties* settings = SlideShow ? SlideShow->SlideShowProperties() : nullptr;
  const std::uint8_t action = settings ? settings->EndAction : 1;
  const bool askWhenUser = settings ? settings->EndFlag : true;
  if (byUser && !askWhenUser) {
    Close();
    return;
  }
  if (action == 2 || action == 3) {
    const std::int32_t answer = AskContinue();
    if (answer == 0 || answer == 2)
      Restart();
    else
      Close();
    return;
  }
  if (byUser || action == 1)
    Close();
  else if (action == 0)
    Restart();
}

void TSlideShowPlayer::PostWindowMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
  if (Window) PostMessageEvent(Window, int(message), wParam, lParam);
}

void TSlideShowPlayer::SendWindowMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
  if (Window) SendMessageEvent(Window, int(message), wParam, lParam);
}

void TSlideShowPlayer::PauseIfPlaying() {
  if (!Paused) Pause(false);
}

void TSlideShowPlayer::ResumeIfPaused() {
  if (Paused) Resume(false);
}

void TSlideShowPlayer::StartClocks(std::int64_t t) {
  StartShowClock(t);
  StartMusicClock(t);
  ResumeHighPriorityEvents();
}

// --- the frame ---

void TSlideShowPlayer::IdleStep() {
  const std::int32_t next = FrameStep();
  PrepareObjects(PendingObjects, next);
  LookAhead(false);
}

std::int32_t TSlideShowPlayer::FrameStep() {
  std::int32_t next = 0;
  if (!Paused || Stepping) {
    const std::int64_t now = GetShowTime();
    next = RenderFrame(PlayingObjects);
    if (Stepping && now >= PauseAt) {
      EndStep();
      SetShowClock(PauseAt);
    }
    if (Starting) {
      next = -1;
    } else if (next < 0) {
      // An object answering -1 wants its next frame at once (a transition
      // runs): no time is left for preparing. Only with nothing on screen
      // is the time until the next pending object starts free for
      // preparing it (a large picture would otherwise prepare only once
      // due, stalling its own entry).
      next = PlayingObjects.empty() ? TimeUntilNextPending(now) : 0;
    }
  }
  return next;
}

std::int32_t TSlideShowPlayer::TimeUntilNextPending(std::int64_t now) {
  std::int64_t earliest = -1;
  for (TSlideShowObject* obj : PendingObjects)
    if (IPtr<IPlayable> playable = PlayerPlayableOf(obj))
      if (earliest < 0 || playable->GetStartTime() < earliest) earliest = playable->GetStartTime();
  if (earliest <= now) return 0;
  return static_cast<std::int32_t>(std::min<std::int64_t>(earliest - now, 60000));
}

std::int32_t TSlideShowPlayer::RenderFrame(std::vector<TSlideShowObject*>& list) {
  ProcessHighPriorityEvents();
  std::int32_t result = -2;
  TBitmap32* buffer = GetBackBuffer();
  TBitmap32* background = GetBackground();
  const TRect bounds = buffer ? buffer->BoundsRect() : TRect{};
  if (list.empty()) {
    if (Drawn) {
      Drawn = false;
      if (buffer && background) buffer->Draw(0, 0, background);
      if (buffer) FlushRect(bounds);
    }
    if (!Starting && GetShowTime() > TotalDuration) ShowEnded(false);
    return -1;
  }
  Drawn = true;
  Merger.Reset(bounds);
  Merger.AddRectList(&DirtyRects);
  Merger.Optimize();
  {
    TRectList restore;
    Merger.GetRects(restore, true);
    if (buffer && background)
      for (int i = 0; i < restore.Count(); ++i) {
        TRect r;
        restore.GetRect(i, r);
        buffer->Draw(r.Left, r.Top, r, background);
      }
  }
  DirtyRects.Clear();
  const std::int64_t now = GetShowTime();
  for (std::size_t j = 0; j < list.size();) {
    TSlideShowObject* obj = list[j];
    IPtr<IPlayable> playable = PlayerPlayableOf(obj);
    if (!playable) {
      ++j;
      continue;
    }
    IPtr<IVisible> visible = Query<IVisible>(static_cast<ISlideShowObject*>(obj));
    const bool running = !playable->IsFinished() && PlayerEndOf(obj, playable.get()) >= now;
    if (running) {
      if (TSlideShowObjectEventList* events = playable->GetEvents()) {
        if (playable->GetPlayState() == psStarted) {
          TSlideShowObjectEvent* started = nullptr;
          if (playable->FindEvent(ClassOf<TSlideShowObjectEventObjectStarted>(), started))
            playable->RunEventActions(this, started);
        }
        for (int e = 0; e < events->GetCount(); ++e) {
          TSlideShowObjectEvent* event = events->GetItem(e);
          if (event->InheritsFrom(ClassOf<TSlideShowObjectEventTimer>())) {
            auto* timer = static_cast<TSlideShowObjectEventTimer*>(event);
            if (!timer->Fired && now >= std::int64_t(playable->GetStartTime()) + timer->Offset) {
              playable->RunEventActions(this, timer);
              timer->Fired = true;
            }
            continue;
          }
          for (const auto& posted : PostedEvents)
            if (posted->ClassType() == event->ClassType()) playable->RunEventActions(this, event);
        }
      }
      const std::int32_t delay = playable->PlayFrame(this, false);
      if (delay != -2 && (result == -2 || delay < result)) result = delay;
      if (visible) DirtyRects.AddList(visible->GetDirtyRects(), false);
      ++j;
    } else {
      playable->PlayFrame(this, true);
      if (visible) DirtyRects.AddList(visible->GetDirtyRects(), false);
      TSlideShowObjectEvent* finished = nullptr;
      if (playable->FindEvent(ClassOf<TSlideShowObjectEventObjectFinished>(), finished))
        playable->RunEventActions(this, finished);
      playable->StopPlaying();
      // The finished event may have sought elsewhere and changed the list.
      if (j < list.size() && list[j] == obj) list.erase(list.begin() + std::ptrdiff_t(j));
    }
  }
  PostedEvents.clear();
  Merger.AddRectList(&DirtyRects);
  if (!Merger.IsEmpty()) {
    Merger.Optimize();
    TRectList flush;
    Merger.GetRects(flush, true);
    for (int i = 0; i < flush.Count(); ++i) {
      TRect r;
      flush.GetRect(i, r);
      FlushRect(r);
    }
  }
  if (ShowFrames) {
    ++FrameCount;
    ++FramesSinceMeasure;
    const std::int64_t counter = std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();
    try {
      if (QPainter* canvas = GetPaintBox() ? GetPaintBox()->BufferCanvasOf() : nullptr) {
        const int height = canvas->fontMetrics().height();
        canvas->drawRect(0, 0, 100, height);
        const double seconds = double(counter - LastCounter) / 1e6;
        const QString text =
            seconds == 0 ? QStringLiteral("? fps") : QString::asprintf("%.2f fps", FramesSinceMeasure / seconds);
        canvas->drawText(0, canvas->fontMetrics().ascent(), text);
      }
    } catch (const std::exception&) {
    }
    if (FramesSinceMeasure >= 1) {
      FramesSinceMeasure = 0;
      LastCounter = counter;
    }
  }
  return result == -2 ? -1 : result;
}

// --- taking, starting and stopping a show ---

void TSlideShowPlayer::SetSlideShow(TSlideShow* show, bool copy) {
  // A shuffled show plays a copy, so the caller's document keeps its order.
  if (show && show->SlideShowProperties() && show->SlideShowProperties()->Shuffle) copy = true;
  if (SlideShow && OwnsSlideShow && SlideShow != show) SlideShow->Free();
  SlideShow = nullptr;
  OwnsSlideShow = false;
  if (show == nullptr) return;
  if (copy) {
    auto* own = NewObject<TSlideShow>();
    own->Assign(show);
    SlideShow = own;
    OwnsSlideShow = true;
  } else {
    SlideShow = show;
  }
}

void TSlideShowPlayer::RemoveFonts() {
  for (int id : Fonts) QFontDatabase::removeApplicationFont(id);
  Fonts.clear();
}

void TSlideShowPlayer::LoadFonts() {
  RemoveFonts();
  // Only beside a show with a file name: a show without one would read the
  // working folder.
  if (SlideShow == nullptr || SlideShow->GetFileName().empty()) return;
  const QDir folder(QFileInfo(QString::fromStdString(SlideShow->GetFileName())).absolutePath() +
                    QStringLiteral("/Fonts"));
  if (!folder.exists()) return;
  for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Readable, QDir::Name)) {
    // The font database takes only what it can read as a font.
    const int id = QFontDatabase::addApplicationFont(file.absoluteFilePath());
    if (id >= 0) Fonts.push_back(id);
  }
}

void TSlideShowPlayer::AddClosingFade() {
  TMusicProperties* music = Music();
  if (SlideShow == nullptr || music == nullptr || !music->HasMusic()) return;
  ClosingObject = NewObject<TDummySlideShowObject>();
  ClosingObject->SetDuration(music->EndFadeTime);
  TSlideShowObjectEvent* started = NewObject<TSlideShowObjectEventObjectStarted>();
  ClosingObject->CreateEvents()->Add(started);
  auto* fade = NewObject<TFadeSoundAction>();
  fade->Settings()->Volume = 0;
  fade->Settings()->Duration = ClosingObject->GetDuration();
  fade->Settings()->Target = fkBothLists;
  started->CreateActions()->Add(fade);
  SlideShow->Objects()->Add(ClosingObject);
}

void TSlideShowPlayer::ResetObjects() {
  if (SlideShow == nullptr) return;
  std::function<void(TSlideShowObjectList*)> reset = [&](TSlideShowObjectList* list) {
    list->PlayPosition = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
      TSlideShowObject* obj = list->Items(i);
      if (IPtr<IPlayable> playable = PlayerPlayableOf(obj)) {
        playable->StopPlaying();
        playable->SetPlayOrder(NextUniqueNumber());
      }
      if (TSlideShowObjectList* children = obj->GetChildList()) reset(children);
    }
  };
  reset(SlideShow->Objects());
}

void TSlideShowPlayer::StartPlayback(bool withLogo, TSlideShowObject* fromObject) {
  if (SlideShow == nullptr) return;
  TLogoForm* logo = withLogo ? TPlayerLogoForm::ShowForShow(false, false, SlideShow) : nullptr;
  DirtyRects.Clear();
  if (TBitmap32* buffer = GetBackBuffer()) DirtyRects.Add(buffer->BoundsRect());
  PauseShowClock();
  PauseMusicClock();
  if (SlideShow->SlideShowProperties() && SlideShow->SlideShowProperties()->Shuffle) SlideShow->ShuffleObjects();
  TotalDuration = SlideShow->GetTotalDuration();
  while (!CompositeParts.empty()) DropParts(CompositeParts.back().first);
  PendingObjects.clear();
  PlayingObjects.clear();
  FreeMusicObjects();
  ClearHighPriorityEvents();
  LoadFonts();
  AddClosingFade();
  BuildMusicTimeline();
  ResetObjects();
  AssignStartTimes(SlideShow->Objects(), 0, smSequential);
  Drawn = true;
  std::int64_t t0 = 0;
  if (fromObject) {
    for (TSlideShowObject* obj = fromObject; obj; obj = SlideShow->GetNextObject(obj))
      if (IPtr<IPlayable> playable = PlayerPlayableOf(obj)) {
        t0 = playable->GetStartTime();
        break;
      }
  }
  ClearCursors(false);
  if (t0 != 0) {
    CollectRunningObjects(t0, Cursors);
  }
  Starting = true;
  SetShowClock(t0);
  SetMusicClock(t0);
  LookAhead(Properties->InitialDueOnly);
  PrepareObjects(PendingObjects, -1);
  FrameCount = 0;
  FramesSinceMeasure = 0;
  LastCounter = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count();
  if (t0 != 0) SyncObjectTimes();
  if (logo) {
    logo->WaitUntilElapsed();
    logo->CloseLogo();
    delete logo;
  }
  if (StartPaused) {
    Paused = true;
    NextSlide(true);
  }
  auto* scheduler = NewObject<TBackgroundMusicHighPriorityEvent>(this);
  HighPriorityEvents.Add(scheduler);
  if (TSoundSystem* system = GetSoundSystem()) {
    try {
      IPtr<ISoundListLock> lock = system->LockSoundLists();
      lock->GetSoundList()->SetVolume(255);
      lock->GetMusicList()->SetVolume(255);
    } catch (const std::exception&) {
    }
  }
  InvalidateOutput();
  StartTime = t0;
}

void TSlideShowPlayer::StopPlayback() {
  Resume(false);
  SuspendHighPriorityEvents();
  // No item's file opens any more: the items close below.
  MusicOpener.Stop();
  PauseShowClock();
  PauseMusicClock();
  while (!CompositeParts.empty()) DropParts(CompositeParts.back().first);
  PlayingObjects.clear();
  PendingObjects.clear();
  FreeMusicObjects();
  ClearCursors(false);
  if (SlideShow) {
    if (TMusicProperties* music = Music()) {
      TMusicPlayList* list = music->PlayList.get();
      for (int i = 0; i < list->GetCount(); ++i) {
        TMusicPlayListItem* item = list->GetItem(i);
        item->CloseSound();
        item->RuntimeData.reset();
      }
    }
    std::function<void(TSlideShowObjectList*)> stop = [&](TSlideShowObjectList* objects) {
      for (int i = 0; i < objects->GetCount(); ++i) {
        TSlideShowObject* obj = objects->Items(i);
        if (IPtr<IPlayable> playable = PlayerPlayableOf(obj)) {
          playable->StopPlaying();
          playable->ReleasePlayback();
        }
        if (TSlideShowObjectList* children = obj->GetChildList()) stop(children);
      }
    };
    stop(SlideShow->Objects());
  }
  FreeFadeEvent(SoundFadeEvent);
  FreeFadeEvent(MusicFadeEvent);
  if (ClosingObject) {
    TSlideShowObjectList* top = SlideShow ? SlideShow->Objects() : nullptr;
    if (top && top->IndexOf(ClosingObject) >= 0)
      top->Extract(ClosingObject, true);
    else
      ClosingObject->Free();
    ClosingObject = nullptr;
  }
  if (TSoundSystem* system = GetSoundSystem()) {
    IPtr<ISoundListLock> lock = system->LockSoundLists();
    lock->GetMusicList()->ClearSounds(true);
    lock->GetSoundList()->ClearSounds(true);
  }
  ClearHighPriorityEvents();
}

void TSlideShowPlayer::ClearHighPriorityEvents() {
  std::lock_guard<std::recursive_mutex> hold(HighPriorityEvents.Lock());
  std::vector<THighPriorityEvent*> events = HighPriorityEvents.Snapshot();
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    if (!HighPriorityEvents.Contains(*it)) continue;
    // The fades of run-time data and sound objects are freed by their owner.
    if ((*it)->FreeWhenDone)
      (*it)->Free();
    else
      HighPriorityEvents.Remove(*it);
  }
}

void TSlideShowPlayer::ProcessHighPriorityEvents() {
  if (EventsSuspended) return;
  RunHighPriorityEvents(&HighPriorityEvents);
  if (TSoundSystem* system = GetSoundSystem()) {
    const std::int64_t showTime = GetShowTime();
    const std::int64_t musicTime = GetMusicTime();
    IPtr<ISoundListLock> lock = system->LockSoundLists();
    lock->GetSoundList()->UpdateCurveVolumes(static_cast<std::int32_t>(showTime));
    lock->GetMusicList()->UpdateCurveVolumes(static_cast<std::int32_t>(musicTime));
  }
}

void TSlideShowPlayer::FreeFadeEvent(TFadeBackgroundMusicHighPriorityEvent*& event) {
  TFadeBackgroundMusicHighPriorityEvent* old = event;
  event = nullptr;
  if (old == nullptr) return;
  std::lock_guard<std::recursive_mutex> hold(HighPriorityEvents.Lock());
  old->Free();
}

TFadeBackgroundMusicHighPriorityEvent* TSlideShowPlayer::NewListFade(std::uint8_t target, std::int32_t volume,
                                                                     std::int32_t duration) {
  auto* fade = NewObject<TFadeBackgroundMusicHighPriorityEvent>(this);
  fade->Target = target;
  fade->TargetVolume = std::uint8_t(std::clamp(volume, 0, 255));
  fade->Duration = duration;
  HighPriorityEvents.Add(fade);
  return fade;
}

void TSlideShowPlayer::FadeSounds(std::int32_t volume, std::int32_t duration) {
  FreeFadeEvent(SoundFadeEvent);
  SoundFadeEvent = NewListFade(fkSoundList, volume, duration);
}

void TSlideShowPlayer::FadeMusic(std::int32_t volume, std::int32_t duration) {
  FreeFadeEvent(MusicFadeEvent);
  MusicFadeEvent = NewListFade(fkMusicList, volume, duration);
}

void TSlideShowPlayer::FadeAll(std::int32_t volume, std::int32_t duration) {
  FreeFadeEvent(MusicFadeEvent);
  FreeFadeEvent(SoundFadeEvent);
  SoundFadeEvent = NewListFade(fkBothLists, volume, duration);
}

void TSlideShowPlayer::BuildMusicTimeline() {
  TMusicProperties* music = Music();
  if (music == nullptr) return;
  // Opens of an earlier play give up; their items' data goes below.
  MusicOpener.Stop();
  TMusicPlayList* list = music->PlayList.get();
  TSoundSystem* system = GetSoundSystem();
  IPtr<ISoundListLock> lock = system ? system->LockSoundLists() : nullptr;
  TPlayListLock listLock(list);
  list->ResetCurrent();
  if (music->UsePlayList && lock) lock->GetMusicList()->SetVolume(music->MusicVolume);
  for (int i = 0; i < list->GetCount(); ++i) list->GetItem(i)->RuntimeData.reset(NewObject<TBackgroundMusicRuntimeData>());
  LayOutMusicTimeline(list);
}

void TSlideShowPlayer::OpenMusicItemInBackground(TMusicPlayListItem* item) {
  TMusicProperties* music = Music();
  TBackgroundMusicRuntimeData* data = RuntimeOf(item);
  TSoundSystem* system = GetSoundSystem();
  if (music == nullptr || data == nullptr || data->OpenState != mosNone) return;
  if (system == nullptr) {
    data->OpenState = mosFailed;
    return;
  }
  data->OpenState = mosOpening;
  TMusicPlayList* list = music->PlayList.get();
  MusicOpener.Request(system, music->ResolveItemFileName(item), [system, list, item, data](
                                                                    TOwnedObject<TSlideShowSound>& sound) {
    // The order of the locks: the sound lists, then the play list.
    IPtr<ISoundListLock> lock = system->LockSoundLists();
    TPlayListLock listLock(list);
    // The play stops (and the data goes) only after the opener stopped.
    if (item->RuntimeData.get() != data) return;
    if (!sound) {
      data->OpenState = mosFailed;
      return;
    }
    sound->VolumeCurve = item->VolumeCurve.get();
    if (item->Length < 0) item->Length = sound->GetLength();
    item->Sound = std::move(sound);
    data->OpenState = mosNone;
  });
}

// --- start times, preparation, play order ---

void TSlideShowPlayer::AssignStartTimes(TSlideShowObjectList* list, std::int64_t t, int mode) {
  AssignStartTimesOf(list, t, mode);
}

void TSlideShowPlayer::AssignStartTimesOf(TSlideShowObjectList* list, std::int64_t& t, int mode) {
  for (int i = 0; list && i < list->GetCount(); ++i) {
    TSlideShowObject* obj = list->Items(i);
    if (!obj->GetActive()) continue;
    std::int64_t start = t;
    std::int64_t step = 0;
    if (IPtr<IPlayable> playable = PlayerPlayableOf(obj)) {
      if (mode == smParallel) start = t + playable->GetStartOffset();
      if (mode == smSequential) step = obj->GetDuration();
      playable->SetStartTime(static_cast<std::int32_t>(start));
    }
    TSlideShowObjectList* children = obj->GetChildList();
    if (children && children->GetCount() > 0) {
      int childMode = smSequential;
      if (mode == smClosed || PlayerOffers<IUntimedCollection>(obj))
        childMode = smClosed;
      else if (PlayerOffers<IParallelCollection>(obj))
        childMode = smParallel;
      // The children of an object placed by its offset start where it does.
      std::int64_t childTime = start;
      AssignStartTimesOf(children, childTime, childMode);
    }
    t += step;
  }
}

void TSlideShowPlayer::PrepareObjects(std::vector<TSlideShowObject*>& list, std::int32_t budget) {
  TRealTimeSlideShowPlayerStopWatch watch(this);
  const bool limited = budget != -1;
  if (limited) budget = std::max(budget - 50, 0);
  TBitmap32* buffer = GetBackBuffer();
  bool dueOnly = false;
  std::vector<TInitListItem> work;
  while (!list.empty()) {
    const std::int64_t now = GetShowTime();
    std::int64_t remaining = std::int64_t(budget) - watch.GetTime();
    bool someDue = false;
    int status = 0;
    work.clear();
    // Collect the steps of this round.
    if (!limited || remaining >= 0) {
      for (TSlideShowObject* obj : std::vector<TSlideShowObject*>(list)) {
        IPtr<IPlayable> playable = PlayerPlayableOf(obj);
        if (!playable || playable->IsInitialized()) continue;
        const bool due = playable->GetStartTime() <= now;
        if (dueOnly && limited && !due) continue;
        if (due) someDue = true;
        if (status != 2) status = 1;
        if (playable->GetInitializationList() == nullptr) playable->BeginInitializationStage(this, 0);
        TSlideShowObjectInitializationList* steps = playable->GetInitializationList();
        while (steps && steps->GetCount() == 0 && steps->GetStage() != isDone) {
          if (playable->NextInitializationStage()) break;
          playable->BeginInitializationStage(this, steps->GetStage());
          steps = playable->GetInitializationList();
        }
        if (steps == nullptr || steps->GetStage() == isDone) continue;
        bool exhausted = false;
        for (int s = 0; s < steps->GetCount(); ++s) {
          TSlideShowObjectInitialization* step = steps->GetItem(s);
          if (limited && remaining < step->Weight && !due) {
            status = 2;
            exhausted = true;
            break;
          }
          work.push_back({obj, step->Weight, playable->GetStartTime(), step->Key});
          remaining -= step->Weight;
        }
        if (exhausted) break;
      }
    }
    if (status == 2 && !someDue) dueOnly = true;
    if (status == 2 && !someDue && work.empty()) break;
    // A round that collects nothing ends the preparation: what is left is
    // prepared or waits for its time.
    if (work.empty()) break;
    std::stable_sort(work.begin(), work.end(), [](const TInitListItem& a, const TInitListItem& b) {
      return a.StartTime != b.StartTime ? a.StartTime < b.StartTime : a.Cost < b.Cost;
    });
    int ran = 0;
    for (const TInitListItem& item : work) {
      if (!PlayerListHas(list, item.Obj)) continue;
      IPtr<IPlayable> playable = PlayerPlayableOf(item.Obj);
      if (limited && item.Cost >= budget - watch.GetTime() && item.StartTime > GetShowTime()) break;
      bool ok;
      if (item.Obj->InheritsFrom(ClassOf<TBackgroundMusicSlideShowObject>())) {
        // The events thread reads the items' sounds under these locks.
        TSoundSystem* system = GetSoundSystem();
        IPtr<ISoundListLock> lock = system ? system->LockSoundLists() : nullptr;
        TMusicProperties* music = Music();
        TPlayListLock listLock(music ? music->PlayList.get() : nullptr);
        TMusicPlayListItem* musicItem = static_cast<TBackgroundMusicSlideShowObject*>(item.Obj)->Item;
        TBackgroundMusicRuntimeData* data = musicItem ? RuntimeOf(musicItem) : nullptr;
        if (music && musicItem && !musicItem->Sound && IsWebAddress(music->ResolveItemFileName(musicItem))) {
          // Never waited for here: the object is ready once the file is open.
          OpenMusicItemInBackground(musicItem);
          ok = true;
        } else {
          ok = playable->ExecuteInitializationStep(buffer, this, item.Key);
          if (!ok && data) {
            musicItem->CloseSound();
            data->OpenState = mosFailed;
          }
        }
      } else {
        ok = playable->ExecuteInitializationStep(buffer, this, item.Key);
      }
      ++ran;
      if (ok) {
        if (TSlideShowObjectInitializationList* steps = playable->GetInitializationList()) steps->RemoveStep(item.Key);
      } else {
        // It will not play; the show goes on without it.
        PlayerListRemove(list, item.Obj);
        playable.reset();
        DropMusicObject(item.Obj);
      }
    }
    work.clear();
    if (ran == 0) break;
    if (limited && watch.GetTime() >= budget) break;
  }
}

TSlideShowObject* TSlideShowPlayer::GetNextPlayable(TSlideShowObject* obj) {
  if (SlideShow == nullptr) return nullptr;
  TSlideShowObjectList* list;
  int pos;
  if (obj == nullptr) {
    list = SlideShow->Objects();
    pos = 0;
  } else {
    list = obj->GetOwnerList();
    if (list == nullptr) return nullptr;
    pos = list->IndexOf(obj) + 1;
    TSlideShowObjectList* children = obj->GetChildList();
    if (obj->GetActive() && children && children->GetCount() > 0 && !PlayerOffers<IParallelCollection>(obj)) {
      list->PlayPosition = pos;
      list = children;
      pos = 0;
    }
  }
  while (list) {
    if (pos >= list->GetCount()) {
      TSlideShowObject* owner = list->GetOwnerSlideShowObject();
      if (owner == nullptr || PlayerOffers<IParallelCollection>(owner)) return nullptr;
      list = owner->GetOwnerList();
      if (list == nullptr) return nullptr;
      pos = list->PlayPosition;
      continue;
    }
    TSlideShowObject* item = list->Items(pos);
    if (item->GetActive() && PlayerPlayableOf(item)) {
      list->PlayPosition = pos;
      return item;
    }
    TSlideShowObjectList* children = item->GetChildList();
    if (item->GetActive() && children && children->GetCount() > 0 && !PlayerOffers<IParallelCollection>(item)) {
      list->PlayPosition = pos + 1;
      list = children;
      pos = 0;
      continue;
    }
    ++pos;
  }
  return nullptr;
}

void TSlideShowPlayer::ClearCursors(bool stop) {
  if (stop)
    for (TSlideShowObject* obj : Cursors) StopAndRelease(obj);
  Cursors.clear();
}

void TSlideShowPlayer::StopAndRelease(TSlideShowObject* obj) {
  DropParts(obj);
  if (IPtr<IPlayable> playable = PlayerPlayableOf(obj)) {
    playable->StopPlaying();
    playable->ReleasePlayback();
  }
}

void TSlideShowPlayer::AddParts(TSlideShowObject* composite) {
  IPtr<IComposite> builder = Query<IComposite>(static_cast<ISlideShowObject*>(composite));
  if (!builder) return;
  // Building again frees the parts of an earlier take.
  DropParts(composite);
  IPtr<IPlayable> owner = PlayerPlayableOf(composite);
  std::vector<TSlideShowObject*> taken;
  TSlideShowObjectList* parts = builder->BuildParts();
  for (int i = 0; parts && i < parts->GetCount(); ++i) {
    TSlideShowObject* part = parts->Items(i);
    IPtr<IPlayable> playable = PlayerPlayableOf(part);
    if (!part->GetActive() || !playable) continue;
    // Sorted beside the composite, as its own objects would be.
    if (owner) playable->SetPlayOrder(owner->GetPlayOrder());
    PendingObjects.push_back(part);
    playable->MarkStarted();
    taken.push_back(part);
  }
  CompositeParts.emplace_back(composite, std::move(taken));
}

void TSlideShowPlayer::DropParts(TSlideShowObject* composite) {
  const auto found = std::find_if(CompositeParts.begin(), CompositeParts.end(),
                                  [composite](const auto& entry) { return entry.first == composite; });
  if (found == CompositeParts.end()) return;
  const std::vector<TSlideShowObject*> parts = std::move(found->second);
  CompositeParts.erase(found);
  for (TSlideShowObject* part : parts) {
    PlayerListRemove(PendingObjects, part);
    PlayerListRemove(PlayingObjects, part);
    if (IPtr<IPlayable> playable = PlayerPlayableOf(part)) {
      playable->StopPlaying();
      playable->ReleasePlayback();
    }
  }
}

bool TSlideShowPlayer::IsPart(TSlideShowObject* obj) const {
  for (const auto& entry : CompositeParts)
    if (PlayerListHas(entry.second, obj)) return true;
  return false;
}

void TSlideShowPlayer::SortByPlayOrder(std::vector<TSlideShowObject*>& list) {
  std::stable_sort(list.begin(), list.end(), [](TSlideShowObject* a, TSlideShowObject* b) {
    IPtr<IPlayable> pa = PlayerPlayableOf(a);
    IPtr<IPlayable> pb = PlayerPlayableOf(b);
    const std::int32_t oa = pa ? pa->GetPlayOrder() : 0;
    const std::int32_t ob = pb ? pb->GetPlayOrder() : 0;
    if (oa != ob) return oa < ob;
    return (pa ? pa->GetStartTime() : 0) < (pb ? pb->GetStartTime() : 0);
  });
}

void TSlideShowPlayer::DropMusicObject(TSlideShowObject* obj) {
  const auto found = std::find(MusicObjects.begin(), MusicObjects.end(), obj);
  if (found == MusicObjects.end()) return;
  MusicObjects.erase(found);
  PlayerListRemove(PendingObjects, obj);
  PlayerListRemove(PlayingObjects, obj);
  obj->Free();
}

void TSlideShowPlayer::FreeMusicObjects() {
  while (!MusicObjects.empty()) DropMusicObject(MusicObjects.back());
}

void TSlideShowPlayer::LookAhead(bool dueOnly) {
  if (SlideShow == nullptr) return;
  const std::int64_t now = GetShowTime();
  const std::int64_t horizon = now + Properties->LookAheadTime;
  if (Starting && Cursors.empty())
    if (TSlideShowObject* first = GetNextPlayable(nullptr)) Cursors.push_back(first);
  // 1. The cursors queue what starts soon.
  for (std::size_t c = 0; c < Cursors.size();) {
    TSlideShowObject* obj = Cursors[c];
    while (obj) {
      IPtr<IPlayable> playable = PlayerPlayableOf(obj);
      if (!playable) break;
      const std::int64_t start = playable->GetStartTime();
      if (dueOnly ? start > now : start > horizon) break;
      if (obj->GetActive() && PlayerClosedAncestor(obj) == nullptr && !PlayerListHas(PendingObjects, obj) &&
          !PlayerListHas(PlayingObjects, obj)) {
        PendingObjects.push_back(obj);
        playable->MarkStarted();
        AddParts(obj);
        TSlideShowObjectList* children = obj->GetChildList();
        if (PlayerOffers<IParallelCollection>(obj) && children)
          for (int i = 0; i < children->GetCount(); ++i) {
            TSlideShowObject* child = children->Items(i);
            IPtr<IPlayable> childPlayable = PlayerPlayableOf(child);
            // Children that ended before the show time are passed over.
            if (child->GetActive() && childPlayable && now < PlayerEndOf(child, childPlayable.get()))
              Cursors.push_back(child);
          }
      }
      obj = GetNextPlayable(obj);
      while (obj) {
        IPtr<IPlayable> next = PlayerPlayableOf(obj);
        if (!next || next->GetStartTime() > now || now < PlayerEndOf(obj, next.get())) break;
        obj = GetNextPlayable(obj);
      }
    }
    if (obj == nullptr) {
      Cursors.erase(Cursors.begin() + std::ptrdiff_t(c));
    } else {
      Cursors[c] = obj;
      ++c;
    }
  }
  // 2. Prepared objects whose time has come go on screen.
  int musicRetired = 0;
  for (int i = static_cast<int>(PendingObjects.size()) - 1; i >= 0; --i) {
    TSlideShowObject* obj = PendingObjects[std::size_t(i)];
    IPtr<IPlayable> playable = PlayerPlayableOf(obj);
    if (!playable || playable->GetStartTime() > now) continue;
    // A music object whose file did not open is done as well.
    if (obj->InheritsFrom(ClassOf<TBackgroundMusicSlideShowObject>()) && MusicOpenFailed(obj)) {
      ++musicRetired;
      playable.reset();
      DropMusicObject(obj);
      continue;
    }
    if (!playable->IsInitialized()) continue;
    if (TSlideShowObject* closed = PlayerClosedAncestor(obj)) {
      IPtr<IPlayable> closedPlayable = PlayerPlayableOf(closed);
      if (closedPlayable && closedPlayable->IsInitialized())
        PendingObjects.erase(PendingObjects.begin() + i);
      continue;
    }
    if (obj->InheritsFrom(ClassOf<TBackgroundMusicSlideShowObject>())) {
      ++musicRetired;
      playable.reset();
      DropMusicObject(obj);
      continue;
    }
    PendingObjects.erase(PendingObjects.begin() + i);
    PlayingObjects.push_back(obj);
  }
  // 3. The next music file opens ahead of its time.
  TMusicProperties* music = Music();
  if (musicRetired == 0 && music && music->HasMusic()) {
    TMusicPlayList* list = music->PlayList.get();
    TPlayListLock listLock(list);
    TMusicPlayListItem* queue = nullptr;
    if (list->CurrentIndex < 0) {
      queue = list->GetItem(0);
    } else if (TMusicPlayListItem* current = list->GetItem(list->CurrentIndex)) {
      const std::int64_t end = TimelineEndOf(current);
      if (end >= 0 && now <= end + current->Gap + Properties->LookAheadTime) {
        if (list->CurrentIndex + 1 < list->GetCount())
          queue = list->GetItem(list->CurrentIndex + 1);
        else if (music->LoopPlayList)
          queue = list->GetItem(0);
      }
    }
    // An item whose file is open or opening, or did not open, or that has
    // an object on the way, needs no further one.
    TBackgroundMusicRuntimeData* queued = queue ? RuntimeOf(queue) : nullptr;
    if (queue && !queue->Sound && (queued == nullptr || queued->OpenState == mosNone) &&
        std::none_of(MusicObjects.begin(), MusicObjects.end(), [&](TSlideShowObject* obj) {
          return static_cast<TBackgroundMusicSlideShowObject*>(obj)->Item == queue;
        })) {
      auto* obj = NewObject<TBackgroundMusicSlideShowObject>();
      obj->Item = queue;
      obj->Music = music;
      obj->SetOwnerList(SlideShow->Objects());
      obj->SetStartTime(static_cast<std::int32_t>(now));
      MusicObjects.push_back(obj);
      PendingObjects.push_back(obj);
      obj->MarkStarted();
    }
  }
  SortByPlayOrder(PendingObjects);
  SortByPlayOrder(PlayingObjects);
  Starting = false;
}

// --- seeking ---

void TSlideShowPlayer::CollectRunningObjects(std::int64_t t, std::vector<TSlideShowObject*>& cursors) {
  if (SlideShow == nullptr) return;
  std::function<void(TSlideShowObjectList*)> collect = [&](TSlideShowObjectList* list) {
    const bool parallel = PlayerOffers<IParallelCollection>(list->GetOwnerSlideShowObject());
    for (int i = 0; i < list->GetCount(); ++i) {
      TSlideShowObject* obj = list->Items(i);
      IPtr<IPlayable> playable = PlayerPlayableOf(obj);
      if (!obj->GetActive() || !playable) continue;
      if (!parallel && playable->GetStartTime() > t) continue;
      if (PlayerEndOf(obj, playable.get()) - 1 < t) continue;
      TSlideShowObjectList* children = obj->GetChildList();
      if (children && children->GetCount() > 0 && !PlayerOffers<IParallelCollection>(obj) &&
          !PlayerOffers<IUntimedCollection>(obj))
        collect(children);
      else
        cursors.push_back(obj);
      if (!parallel) return;
    }
  };
  collect(SlideShow->Objects());
  for (TSlideShowObject* obj : cursors) {
    TSlideShowObjectList* list = obj->GetOwnerList();
    if (list) list->PlayPosition = list->IndexOf(obj);
    for (TSlideShowObject* owner = obj->GetParentObject(); owner; owner = owner->GetParentObject())
      if (TSlideShowObjectList* ownerList = owner->GetOwnerList())
        ownerList->PlayPosition = ownerList->IndexOf(owner) + 1;
  }
}

void TSlideShowPlayer::SyncObjectTimes() {
  const std::int64_t now = GetShowTime();
  for (TSlideShowObject* obj : PlayingObjects)
    if (IPtr<IPlayable> playable = PlayerPlayableOf(obj)) playable->SeekTo(now);
}

void TSlideShowPlayer::ResetSounds() {
  const std::int64_t now = GetShowTime();
  const std::int64_t horizon = now + (Properties ? Properties->LookAheadTime : 0);
  for (TSlideShowObject* obj : std::vector<TSlideShowObject*>(PendingObjects)) {
    // A part is gone when its composite was stopped before it.
    if (!PlayerListHas(PendingObjects, obj)) continue;
    PlayerListRemove(PendingObjects, obj);
    if (PlayerListHas(MusicObjects, obj)) {
      DropMusicObject(obj);
      continue;
    }
    IPtr<IPlayable> playable = PlayerPlayableOf(obj);
    if (playable && (playable->GetStartTime() < now || playable->GetStartTime() > horizon)) {
      playable.reset();
      StopAndRelease(obj);
    }
  }
  for (TSlideShowObject* obj : std::vector<TSlideShowObject*>(PlayingObjects)) {
    if (!PlayerListHas(PlayingObjects, obj)) continue;
    IPtr<IPlayable> playable = PlayerPlayableOf(obj);
    if (playable && playable->GetStartTime() <= now && now - 1 < PlayerEndOf(obj, playable.get())) {
      playable->SeekTo(now);
    } else {
      PlayerListRemove(PlayingObjects, obj);
      playable.reset();
      StopAndRelease(obj);
    }
  }
  if (MusicFollowsShow()) {
    TSoundSystem* system = GetSoundSystem();
    IPtr<ISoundListLock> lock = system ? system->LockSoundLists() : nullptr;
    TPlayListLock listLock(Music()->PlayList.get());
    if (lock) lock->GetMusicList()->StopAll();
    Music()->PlayList->ResetCurrent();
  }
}

void TSlideShowPlayer::GoToObject(TSlideShowObject* obj, bool wait) {
  if (IPtr<IPlayable> playable = PlayerPlayableOf(obj)) GoToTime(playable->GetStartTime(), wait);
}

void TSlideShowPlayer::GoToTime(std::int64_t t, bool wait) {
  PauseShowClock();
  ClearCursors(true);
  for (TSlideShowObject* obj : std::vector<TSlideShowObject*>(PlayingObjects))
    if (PlayerListHas(PlayingObjects, obj)) StopAndRelease(obj);
  PlayingObjects.clear();
  CollectRunningObjects(t, Cursors);
  SetShowClock(t);
  ResetSounds();
  LookAhead(false);
  PrepareObjects(PendingObjects, wait ? -1 : 0);
  LookAhead(false);
  SyncObjectTimes();
  // A show paused by the user stays at the time sought; a step resumes it.
  if (!Paused || Stepping) ResumeShowClock();
}

// --- slides ---

bool TSlideShowPlayer::FindSlide(bool forward, std::int64_t r, bool withEntry, TSlideShowObject*& found) {
  found = nullptr;
  std::vector<TSlideShowObject*>& entries = PlayingObjects.empty() ? PendingObjects : PlayingObjects;
  std::int64_t bestStart = 0;
  std::int32_t bestLevel = 0;
  // Looks at obj and (outside closed collections) its descendants.
  std::function<void(TSlideShowObject*, TSlideShowObject*)> consider = [&](TSlideShowObject* obj,
                                                                           TSlideShowObject* entry) {
    if (!obj->GetActive()) return;
    if (IPtr<IPlayable> playable = PlayerPlayableOf(obj)) {
      const std::int64_t start = playable->GetStartTime();
      const bool self = obj == entry && !withEntry;
      if (!self) {
        if (forward && start > r && (found == nullptr || start < bestStart)) {
          found = obj;
          bestStart = start;
        }
        if (!forward && start < r && !PlayerOffers<IParallelCollection>(obj)) {
          const std::int32_t level = obj->GetLevel();
          if (found == nullptr || start > bestStart || (start == bestStart && level < bestLevel)) {
            found = obj;
            bestStart = start;
            bestLevel = level;
          }
        }
      }
    }
    if (PlayerOffers<IUntimedCollection>(obj)) return;
    if (TSlideShowObjectList* children = obj->GetChildList())
      for (int i = 0; i < children->GetCount(); ++i) consider(children->Items(i), entry);
  };
  for (TSlideShowObject* entry : std::vector<TSlideShowObject*>(entries)) {
    if (entry->InheritsFrom(ClassOf<TBackgroundMusicSlideShowObject>()) || IsPart(entry)) continue;
    TSlideShowObject* top = PlayerTopLevelAncestor(entry);
    TSlideShowObject* before = found;
    consider(top, entry);
    if (found != before && found != nullptr) continue;
    // Failing that, the neighbour at the top level.
    TSlideShowObjectList* topList = top->GetOwnerList();
    if (topList == nullptr) continue;
    const int index = topList->IndexOf(top);
    for (int i = forward ? index + 1 : index - 1; i >= 0 && i < topList->GetCount(); i += forward ? 1 : -1) {
      TSlideShowObject* sibling = topList->Items(i);
      if (sibling->GetActive() && PlayerPlayableOf(sibling)) {
        consider(sibling, entry);
        break;
      }
    }
  }
  return found != nullptr;
}

void TSlideShowPlayer::FreezeFrame() {
  TBitmap32* buffer = GetBackBuffer();
  TBitmap32* background = GetBackground();
  if (buffer && background) background->Draw(0, 0, buffer);
}

void TSlideShowPlayer::NextSlide(bool fromStart) {
  const std::int64_t now = GetShowTime();
  TSlideShowObject* slide = nullptr;
  if (!FindSlide(true, fromStart ? now - 1 : now, fromStart, slide)) return;
  IPtr<IPlayable> playable = PlayerPlayableOf(slide);
  std::int64_t following = -1;
  if (Paused) {
    // The slide after the found one, from its start.
    std::vector<TSlideShowObject*> saved = PlayingObjects;
    TSlideShowObject* after = nullptr;
    const std::int64_t start = playable->GetStartTime();
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    std::function<void(TSlideShowObject*)> scan = [&](TSlideShowObject* obj) {
      if (!obj->GetActive()) return;
      if (IPtr<IPlayable> p = PlayerPlayableOf(obj))
        if (obj != slide && p->GetStartTime() > start && p->GetStartTime() < best) {
          best = p->GetStartTime();
          after = obj;
        }
      if (PlayerOffers<IUntimedCollection>(obj)) return;
      if (TSlideShowObjectList* children = obj->GetChildList())
        for (int i = 0; i < children->GetCount(); ++i) scan(children->Items(i));
    };
    TSlideShowObject* top = PlayerTopLevelAncestor(slide);
    scan(top);
    if (after == nullptr && top->GetOwnerList()) {
      TSlideShowObjectList* topList = top->GetOwnerList();
      for (int i = topList->IndexOf(top) + 1; i < topList->GetCount(); ++i) {
        TSlideShowObject* sibling = topList->Items(i);
        if (sibling->GetActive() && PlayerPlayableOf(sibling)) {
          scan(sibling);
          break;
        }
      }
    }
    if (after) following = best;
  }
  FreezeFrame();
  if (!fromStart) GoToObject(slide, false);
  if (Paused) {
    PauseAt = following >= 0 ? following - 1 : PlayerEndOf(slide, playable.get()) - 1;
    if (fromStart)
      Stepping = true;
    else
      Resume(true);
  }
}

void TSlideShowPlayer::PreviousSlide() {
  const std::int64_t now = GetShowTime();
  TSlideShowObject* slide = nullptr;
  if (!FindSlide(false, Paused ? now - 1 : now, false, slide)) return;
  IPtr<IPlayable> playable = PlayerPlayableOf(slide);
  FreezeFrame();
  GoToObject(slide, false);
  if (Paused) {
    PauseAt = PlayerEndOf(slide, playable.get()) - 1;
    Resume(true);
  }
}

// --- playing a show in the window ---

void TSlideShowPlayer::RunWindow(std::int64_t goToTime) {
  struct TStopOnExit {
    TSlideShowPlayer* Player;
    ~TStopOnExit() {
      Player->StopPlayback();
      if (Player->Window) {
        Player->Window->SetMessageHook(nullptr);
        Player->Window->SetIdleStep(nullptr);
        delete Player->Window;
        Player->Window = nullptr;
      }
    }
  } stopOnExit{this};
  Window->SetIdleStep([this] { IdleStep(); });
  Window->SetMessageHook([this](const TPlayerMessage& message) { return HandleMessage(message); });
  if (goToTime >= 0) PostWindowMessage(PlayerGoToTimeMessage, static_cast<std::intptr_t>(goToTime), 0);
  Window->RunModal();
}

void TSlideShowPlayer::PlayFrom(TSlideShow* show, TSlideShowObject* obj, bool copy) {
  Closing = false;
  TPlayerWindowFormClass windowClass = PlayerClassType()->GetWindowClass();
  if (windowClass == nullptr || show == nullptr) return;
  // One player window at a time: the idle handler is the application's.
  if (TPlayerWindowForm::Active() != nullptr) return;
  Window = windowClass();
  TPath path;
  const bool withObject = obj != nullptr;
  if (withObject) path = obj->GetPath();
  try {
    SetSlideShow(show, copy);
    TSlideShowObject* from = withObject ? SlideShow->Objects()->FindByPath(path) : nullptr;
    Window->Init(this, SlideShow, 0, 0, Properties.get());
    StartPlayback(true, from);
  } catch (...) {
    StopPlayback();
    delete Window;
    Window = nullptr;
    throw;
  }
  RunWindow(-1);
}

void TSlideShowPlayer::PlayFromObjectId(TSlideShow* show, const TGUID& id, bool copy) {
  if (show == nullptr) return;
  for (TSlideShowObject* obj = show->GetNextObject(nullptr); obj; obj = show->GetNextObject(obj))
    if (obj->GetGuid() == id) {
      PlayFrom(show, obj, copy);
      return;
    }
}

void TSlideShowPlayer::PlayAt(TSlideShow* show, std::int64_t time, bool copy) {
  Closing = false;
  TPlayerWindowFormClass windowClass = PlayerClassType()->GetWindowClass();
  if (windowClass == nullptr || show == nullptr) return;
  if (TPlayerWindowForm::Active() != nullptr) return;
  Window = windowClass();
  try {
    SetSlideShow(show, copy);
    Window->Init(this, SlideShow, 0, 0, Properties.get());
    StartPlayback(true, nullptr);
  } catch (...) {
    StopPlayback();
    delete Window;
    Window = nullptr;
    throw;
  }
  RunWindow(time);
}

// --- player modules ---

namespace {
// The program's own language: modules are written in it.
constexpr std::int32_t ModulePlayerBaseLanguage = 7;

// The player modules loaded so far, by resolved file name; never unloaded.
std::map<std::string, void*>& LoadedPlayerModules() {
  static std::map<std::string, void*> modules;
  return modules;
}

void* LoadPlayerModule(const std::string& fileName) {
  const std::string resolved =
      !fileName.empty() && fileName.front() != '/' ? ProgramFolder + fileName : fileName;
  auto& modules = LoadedPlayerModules();
  if (auto found = modules.find(resolved); found != modules.end()) return found->second;
  void* handle = ::dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    throw Exception("Package " + fileName + " kann nicht geladen werden.\r\n" + (reason ? reason : ""));
  }
  modules.emplace(resolved, handle);
  if (IPtr<ILanguageAccess> access = GetLanguageAccess())
    if (access->GetCurrentLanguage() != ModulePlayerBaseLanguage)
      access->TranslateModule(ModuleHandleOfLibrary(handle));
  return handle;
}
}  // namespace

TSlideShowPlayer* TDummySlideShowPlayer::LoadPlayer() {
  void* handle = LoadPlayerModule(PlayerFilename());
  void* address = ::dlsym(handle, GetSlideShowPlayerClassExport);
  // dlsym also searches the module's dependencies: only its own export counts.
  if (address == nullptr || ModuleHandleOfAddress(address) != ModuleHandleOfLibrary(handle)) return nullptr;
  const TSlideShowPlayerClass* cls = reinterpret_cast<TGetSlideShowPlayerClassExport>(address)();
  return cls ? CreateAs<TSlideShowPlayer>(cls) : nullptr;
}

TSlideShowPlayer* CreateSlideShowPlayer(TSlideShow* show) {
  const TClass* cls = show && show->SlideShowProperties() ? show->SlideShowProperties()->PlayerClass : nullptr;
  if (cls == nullptr) return nullptr;
  if (!cls->InheritsFrom(ClassOf<TDummySlideShowPlayer>())) return CreateAs<TSlideShowPlayer>(cls);
  TOwnedObject<TDummySlideShowPlayer> dummy(CreateAs<TDummySlideShowPlayer>(cls));
  return dummy->LoadPlayer();
}

void RegisterSlideShowPlayerClasses() { RegisterClass(ClassOf<TSlideShowPlayer>()); }

void UnregisterSlideShowPlayerClasses() { UnRegisterClass(ClassOf<TSlideShowPlayer>()); }
