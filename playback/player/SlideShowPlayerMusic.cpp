// The player's part in the background music and the high-priority events:
// the music settings and clock, the closing fade, the timeline built for each
// play, the items opened in the background, the music objects of the
// look-ahead, the player's own fades of the sound lists, and the events pass.
#include "playback/player/SlideShowPlayer.h"

#include "playback/player/MusicTimeline.h"
#include "playback/player/PlayerObjectQueries.h"
#include "platform/sound/SoundLibrary.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SoundLists.h"
#include "slideshow/SoundSystem.h"

#include <algorithm>
#include <mutex>

// --- the music settings and clock ---

TMusicProperties* TSlideShowPlayer::Music() { return SlideShow ? SlideShow->MusicProperties() : nullptr; }

bool TSlideShowPlayer::MusicFollowsShow() {
  TMusicProperties* music = Music();
  return music != nullptr && music->MusicClock;
}

std::int64_t TSlideShowPlayer::GetMusicTime() { return MusicFollowsShow() ? GetShowTime() : GetOwnMusicTime(); }

// --- the closing fade ---

void TSlideShowPlayer::AddClosingFade() {
  ClosingFadeHeard = false;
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

// The fade's last pass may come up to an events pass before its end, and the
// output mixes ahead by a block: stopped at once, the sound would end at the
// level of the block mixed last, above 0. So at the show's end no event
// changes a volume any more (on a busy machine the fade, begun late, would
// still be on its way down), the lists are put at the fade's 0 and the
// output mixes once more before the show stops or starts again.
void TSlideShowPlayer::HearTheClosingFadesEnd() {
  if (ClosingObject == nullptr || ClosingFadeHeard) return;
  ClosingFadeHeard = true;
  TSoundSystem* system = GetSoundSystem();
  TSoundLibrary* library = system && system->GetFMOD() ? system->GetFMOD()->Library() : nullptr;
  if (library == nullptr) return;
  // Never under the sound-list lock: the events thread takes it.
  SuspendHighPriorityEvents();
  {
    IPtr<ISoundListLock> lock = system->LockSoundLists();
    lock->GetMusicList()->SetVolume(0);
    lock->GetSoundList()->SetVolume(0);
  }
  // Some blocks' time, and a second for an output thread that a busy
  // machine lets wait.
  library->WaitForNextMix(std::max(1000, 4 * library->MixBlockMs()));
}

// --- the high-priority events, the list fades and the timeline ---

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
  if (!EventsSuspended) fade->AskedAt = GetMusicTime();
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
  TBackgroundMusicRuntimeData* data = MusicRuntimeOf(item);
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

// --- the music objects of the look-ahead ---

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
