#include "playback/player/BackgroundMusicEvents.h"

#include "playback/player/MusicTimeline.h"
#include "playback/player/SlideShowPlayer.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/SoundLists.h"
#include "slideshow/SoundSystem.h"
#include "slideshow/VolumeFade.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Halves to even.
std::int32_t PlayerRound(double value) { return static_cast<std::int32_t>(std::nearbyint(value)); }

}  // namespace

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
    FadeStart = AskedAt >= 0 && AskedAt <= now ? AskedAt : now;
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
  const std::int64_t elapsed = atOnce ? Duration : FadeElapsed(now, FadeStart, Duration);
  const auto along = [&](std::int32_t from) {
    return FadeVolumeAt(from, TargetVolume, elapsed, Duration, TFadeRounding::HalfToEven);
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


// --- the music scheduler ---

TBackgroundMusicHighPriorityEvent::TBackgroundMusicHighPriorityEvent(TSlideShowPlayer* player)
    : THighPriorityEvent(player), FOwner(player) {
  FreeWhenDone = true;
}

bool TBackgroundMusicHighPriorityEvent::Execute() {
  // The music stands with the show's clock: nothing starts meanwhile.
  if (FOwner && FOwner->MusicHeld) return false;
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
      if (TBackgroundMusicRuntimeData* data = MusicRuntimeOf(list->GetItem(i))) started = data->Sounding || data->Ended;
    if (started) {
      StopAllItems();
      for (int i = 0; i < list->GetCount(); ++i)
        if (TBackgroundMusicRuntimeData* data = MusicRuntimeOf(list->GetItem(i))) data->Ended = false;
    }
  }
  StartDueItems(t - CycleStart);
  FadesAndEnds(t - CycleStart);
  return false;
}

void TBackgroundMusicHighPriorityEvent::BeginCycle() {
  TMusicPlayList* list = FMusic->PlayList.get();
  for (int i = 0; i < list->GetCount(); ++i)
    if (TBackgroundMusicRuntimeData* data = MusicRuntimeOf(list->GetItem(i))) {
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
    TBackgroundMusicRuntimeData* data = MusicRuntimeOf(item);
    if (data == nullptr || data->TimelineStart == -1 || data->TimelineStart > t || data->Ended) continue;
    const std::int64_t end = TimelineEndOf(item);
    // An item of unknown length plays until its sound ends.
    if (end >= 0 && end < t - 1) continue;
    if (std::find(ActiveItems.begin(), ActiveItems.end(), item) == ActiveItems.end()) {
      ActiveItems.push_back(item);
      if (i > list->CurrentIndex) {
        list->CurrentIndex = i;
        // The frame loop's look-ahead opens the item after it ahead of time.
        FOwner->WakeFrameStep();
      }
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
  TBackgroundMusicRuntimeData* data = MusicRuntimeOf(item);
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
    TBackgroundMusicRuntimeData* data = MusicRuntimeOf(item);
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
    if (TBackgroundMusicRuntimeData* data = MusicRuntimeOf(list->GetItem(i))) {
      data->FreeFade();
      data->Sounding = false;
    }
}
