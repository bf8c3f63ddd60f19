/*
 * Plays sound files as timed objects of a slide show and fades volumes while the show runs.
 * Opening an object's sound puts it in the shared sound list or in a list of its own; PlayFrame
 * then compares the elapsed show time with the object's timeline, starts, fades or ends the sound,
 * and answers how long until the next change. Fades are events of the player, stepped by
 * RunHighPriorityEvents until they report that they are done. Such a pass holds the event lock and
 * then takes the sound list lock, so other code must not free an event while it holds the sound
 * list lock.
 */
#include "slideshow/SoundSlideShowObject.h"

#include "framework/FilenameTools.h"
#include "framework/GlobalPaths.h"
#include "framework/Localizer.h"
#include "framework/ObjectInterface.h"
#include "framework/OrvStreamWinTypes.h"
#include "framework/Plugins.h"
#include "framework/StringListImp.h"
#include "framework/vcl/ClassRegistry.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/SoundWaveData.h"
#include "pictures/SystemColors.h"
#include "slideshow/Benchmark.h"
#include "slideshow/FileFilterTools.h"
#include "slideshow/FileKinds.h"
#include "slideshow/HighPriorityEvent.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowPlayerInterface.h"
#include "slideshow/SlideShowThumbnailInfo.h"
#include "slideshow/SoundLists.h"
#include "slideshow/SoundSystem.h"
#include "slideshow/SoundWaveViewer.h"
#include "slideshow/ThumbnailProperties.h"
#include "slideshow/TimeToValue.h"
#include "slideshow/VolumeFade.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

// Fallbacks for a show without music properties (a fade time in ms) and for a start-up without
// measured opening times.
constexpr std::int32_t kDefaultDuckFadeTime = 300;
constexpr std::int32_t kDefaultOpenSoundCost = 200;

IPtr<IStringList> SoundFileNameList(const std::string& name) {
  IPtr<IStringList> names(NewObject<TInterfacedStringList>());
  names->Add(name);
  return names;
}

// Frees an event of the player under the event list's lock, so an events
// pass never runs it half freed.
void FreeFadeEvent(THighPriorityFadeSoundEvent*& event) {
  // The caller's pointer is cleared before the event is freed, so it does not go on pointing at a
  // dead event.
  THighPriorityFadeSoundEvent* old = event;
  event = nullptr;
  if (old == nullptr) return;
  THighPriorityEventList* events = old->Player ? old->Player->GetHighPriorityEvents() : nullptr;
  if (events == nullptr) {
    old->Free();
    return;
  }
  // The lock is recursive, so freeing an event also works on the thread that is running an events
  // pass.
  std::lock_guard<std::recursive_mutex> hold(events->Lock());
  old->Free();
}

// Times of a document are int32 values of any size: sums and differences of
// them are taken in 64 bits and brought back into range.
std::int32_t ClampSoundTime(std::int64_t value) {
  // 2000000000 + 1000000000, for example, comes back as 2147483647 and not as a negative time.
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A player without an event list leaves the event with its creator, which still has to free it;
// such a fade never runs.
void AddFadeEvent(TSlideShowPlayerInterface* player, THighPriorityFadeSoundEvent* event) {
  if (THighPriorityEventList* events = player->GetHighPriorityEvents()) events->Add(event);
}

}  // namespace

// --- THighPriorityFadeSoundEvent ---

bool THighPriorityFadeSoundEvent::Execute() {
  // True tells the events pass that the event is finished. That also covers the cases with nothing
  // left to fade: no player, no sound system or no open sound.
  TSoundSystem* system = Player ? Player->GetSoundSystem() : nullptr;
  if (system == nullptr) return true;
  IPtr<ISoundListLock> lock = system->LockSoundLists();
  TSlideShowSound* sound = nullptr;
  if (Kind == fkObjectSound) {
    // The sound is looked up afresh at each step, under the lock, because the object may have
    // closed or replaced it since the last one.
    IPtr<ISoundObject> soundObject = Obj ? Query<ISoundObject>(static_cast<ISlideShowObject*>(Obj)) : nullptr;
    sound = soundObject ? soundObject->GetSound() : nullptr;
    if (sound == nullptr) return true;
  }
  // A fade of zero or negative length counts as one of 1 ms.
  if (Duration < 1) Duration = 1;
  const std::int64_t now = Player->GetShowTime();
  // Start time and start volume are taken at the first step, not when the event is made. The fade
  // thus begins at the volume in force at that moment, for instance where a replaced fade had got
  // to.
  if (StartTime < 0) {
    StartTime = now;
    switch (Kind) {
      case fkObjectSound: StartVolume = sound->GetPlayingVolume(); break;
      case fkSoundList: StartVolume = lock->GetSoundList()->Volume; break;
      case fkMusicList: StartVolume = lock->GetMusicList()->Volume; break;
      case fkBothLists:
        StartVolume = lock->GetSoundList()->Volume;
        StartMusicVolume = lock->GetMusicList()->Volume;
        break;
      default: StartVolume = TargetList ? GetListItemVolume(TargetList) : 255; break;
    }
  }
  const std::int64_t elapsed = FadeElapsed(now, StartTime, Duration);
  // Both lists of a joint fade share the elapsed time but start from their own volumes, so they
  // reach the target together.
  const auto along = [&](std::int32_t from) {
    return FadeVolumeAt(from, TargetVolume, elapsed, Duration, TFadeRounding::HalfAwayFromZero);
  };
  switch (Kind) {
    case fkObjectSound: sound->SetVolume(along(StartVolume)); break;
    case fkSoundList: lock->GetSoundList()->SetVolume(along(StartVolume)); break;
    case fkMusicList: lock->GetMusicList()->SetVolume(along(StartVolume)); break;
    case fkBothLists:
      lock->GetSoundList()->SetVolume(along(StartVolume));
      lock->GetMusicList()->SetVolume(along(StartMusicVolume));
      break;
    default:
      if (TargetList) SetListItemVolume(TargetList, along(StartVolume));
      break;
  }
  // Tested after the volume has been set, so the last step still brings the volume to its end
  // value.
  return elapsed >= Duration;
}

// Holds the event lock for the whole pass, which makes FreeFadeEvent on another thread wait until
// no event is running. The loop goes over a snapshot because an event may add or free others while
// it executes.
void RunHighPriorityEvents(THighPriorityEventList* events) {
  if (events == nullptr) return;
  std::lock_guard<std::recursive_mutex> hold(events->Lock());
  for (THighPriorityEvent* event : events->Snapshot()) {
    // An event run before may have freed this one.
    if (!events->Contains(event) || !event->Execute()) continue;
    // An event that is not to be freed just leaves the list; whoever created it keeps the pointer
    // and frees it later.
    if (event->FreeWhenDone)
      event->Free();
    else
      events->Remove(event);
  }
}

// --- TPlayerSoundFades ---

THighPriorityFadeSoundEvent* TPlayerSoundFades::Start(std::uint8_t kind, std::int32_t volume,
                                                      std::int32_t duration) {
  // The target is clamped to 0..255 because the volume may come unchecked from the settings of an
  // action.
  auto* event = NewObject<THighPriorityFadeSoundEvent>(FPlayer);
  event->Kind = kind;
  event->TargetVolume = std::clamp(volume, 0, 255);
  event->Duration = duration;
  AddFadeEvent(FPlayer, event);
  return event;
}

void TPlayerSoundFades::FadeSounds(std::int32_t volume, std::int32_t duration) {
  // Two running fades of the same list would overwrite each other's volume at every step, so the
  // old one ends first. The list stays at the volume it had reached, and the new fade starts from
  // there.
  FreeFadeEvent(FSoundFade);
  FSoundFade = Start(fkSoundList, volume, duration);
}

void TPlayerSoundFades::FadeMusic(std::int32_t volume, std::int32_t duration) {
  FreeFadeEvent(FMusicFade);
  FMusicFade = Start(fkMusicList, volume, duration);
}

void TPlayerSoundFades::FadeAll(std::int32_t volume, std::int32_t duration) {
  StopAll();
  // One event fades both lists; it stands for both kinds.
  FSoundFade = Start(fkBothLists, volume, duration);
}

void TPlayerSoundFades::StopAll() {
  FreeFadeEvent(FSoundFade);
  FreeFadeEvent(FMusicFade);
}

// --- TFadeSoundProperties ---

void TFadeSoundProperties::GetEditorFrameClassNames(std::string& names) {
  Inherited::GetEditorFrameClassNames(names);
  // Class names are separated by line breaks, with none in front when the base class has given no
  // names.
  if (!names.empty()) names += "\r\n";
  names += "TSoundFadeEventPropertyEditorFrame";
}

bool TFadeSoundProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    // LoadFromOrvStream reads these fields in the same order and widths; a change here needs its
    // match there, with a version test for older files.
    stream->WriteInteger(Volume);
    stream->WriteInteger(Duration);
    stream->WriteByte(Target);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TFadeSoundProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    // Slide show files before version 772 hold the volume in one byte, and other streams always
    // hold an integer. Reading the wrong width would shift every field after it.
    const bool byteVolume = stream->GetFileType() == SlideShowFileType && stream->GetFileVersion() < 772;
    Volume = byteVolume ? stream->GetByte() : stream->GetInteger();
    Duration = stream->GetInteger();
    Target = stream->GetByte();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// --- TFadeSoundAction ---

std::string TFadeSoundAction::PluginCaption() {
  return ResourceString("SoundSlideShowObject.SSoundEinAusblenden", "Sound ein/ausblenden");
}

std::string TFadeSoundAction::PluginDescription() {
  return ResourceString("SoundSlideShowObject.SBlendetDenSound",
                        "Blendet den Sound über eine einstellbare Dauer auf die Angegebene Lautstärke.");
}

TClassList TFadeSoundAction::GetEventClasses() {
  TClassList classes = Inherited::GetEventClasses();
  classes.push_back(ClassOf<TSlideShowObjectEvent>());
  return classes;
}

void TFadeSoundAction::Execute(TSlideShowPlayerInterface* player, TSlideShowObject* obj, TSlideShowObjectEvent*) {
  TFadeSoundProperties* settings = Settings();
  if (player == nullptr || settings == nullptr) return;
  // The list fades go to the player, which replaces a running fade of the same list. An object's
  // own fade needs an object that implements ISoundObject. The target byte comes unchecked from
  // the file, so other values do nothing.
  switch (settings->Target) {
    case fkSoundList: player->FadeSounds(settings->Volume, settings->Duration); break;
    case fkMusicList: player->FadeMusic(settings->Volume, settings->Duration); break;
    case fkBothLists: player->FadeAll(settings->Volume, settings->Duration); break;
    case fkObjectSound:
      if (obj != nullptr)
        if (IPtr<ISoundObject> sound = Query<ISoundObject>(static_cast<ISlideShowObject*>(obj)))
          sound->StartFade(player, settings->Volume, settings->Duration);
      break;
    default: break;
  }
}

// --- TSoundSlideShowObject ---

TSoundSlideShowObject::TSoundSlideShowObject() = default;

TSoundSlideShowObject::~TSoundSlideShowObject() {
  // The fades go first because their events point at this object, and the sound goes before the
  // curve because it holds a plain pointer to it.
  StopFade();
  StopMusicFade();
  CloseSound();
  VolumeCurve.reset();
}

std::string TSoundSlideShowObject::PluginCaption() { return ResourceString("SoundSlideShowObject.SSound", "Sound"); }

std::string TSoundSlideShowObject::PluginDescription() {
  return ResourceString("SoundSlideShowObject.SEineBeliebigeSound", "Eine beliebige Sound- oder Musikdatei");
}

std::string TSoundSlideShowObject::GetExtensionText() { return GetSoundFileFilter(); }

std::unique_ptr<TStringList> TSoundSlideShowObject::CreateExtensionList() {
  return GetFilterExtensions(GetExtensionText());
}

void TSoundSlideShowObject::AssignBase(TSlideShowObject* source) {
  Inherited::AssignBase(source);
  // A source of another class passes on just what the base class copies.
  if (source == nullptr || !source->InheritsFrom(ClassOf<TSoundSlideShowObject>())) return;
  auto* sound = static_cast<TSoundSlideShowObject*>(source);
  FileName = sound->FileName;
  SoundLength = sound->SoundLength;
  UseSoundLength = sound->UseSoundLength;
  DuckMusic = sound->DuckMusic;
  Volume = sound->Volume;
  EndMode = sound->EndMode;
  FadeOutTime = sound->FadeOutTime;
  StartPosition = sound->StartPosition;
  // The curve is copied, not shared: each object frees its own, and its sound points at it.
  FreeVolumeCurve();
  if (sound->VolumeCurve) CreateVolumeCurve()->Assign(sound->VolumeCurve.get());
  // A thumbnail of the former file must not survive when the source has none, hence the reset.
  if (sound->FThumbnail)
    SoundThumbnail()->Assign(sound->FThumbnail.get());
  else
    FThumbnail.reset();
}

TMusicProperties* TSoundSlideShowObject::Music() {
  TSlideShow* show = GetSlideShow();
  return show ? show->MusicProperties() : nullptr;
}

std::int32_t TSoundSlideShowObject::DuckFadeTime() { return GetDuckFadeTime(GetSlideShow()); }

// FPlayDuration is -1 until OpenSound works out a longer playing time; until then the duration set
// for the object counts.
std::int32_t TSoundSlideShowObject::PlayableDuration() {
  return FPlayDuration >= 0 ? FPlayDuration : Inherited::GetDuration();
}

// The playing time, cut to what the sound has left after StartPosition, plus one duck fade before
// and one after it. With 10000 ms to play, a sound of 8000 ms started at 3000 and ducking with
// fades of 300, that is min(10000, 8000 - 3000) + 2 × 300 = 5600. An unknown length (-1) is
// replaced by the playing time, and a start beyond the end gives 0 instead of a negative time.
std::int32_t TSoundSlideShowObject::GetDuration() {
  const std::int64_t playable = PlayableDuration();
  const std::int64_t a = SoundLength == -1 ? playable : SoundLength;
  const std::int64_t b = UseSoundLength ? a : playable;
  std::int64_t duration = std::min(b, std::max<std::int64_t>(0, a - StartPosition));
  if (DuckMusic) duration += 2 * std::int64_t(DuckFadeTime());
  return ClampSoundTime(duration);
}

std::string TSoundSlideShowObject::GetDisplayName() { return ExtractFileName(FileName); }

std::string TSoundSlideShowObject::GetLongDisplayName() {
  return ResourceString("SoundSlideShowObject.SSoundPrefix", "Sound: ") + GetFileName();
}

bool TSoundSlideShowObject::WriteData(TOrvStreamWinTypes* stream) {
  bool result = Inherited::WriteData(stream);
  try {
    stream->WriteString(FileName);
    stream->WriteInteger(SoundLength);
    stream->WriteBoolean(UseSoundLength);
    stream->WriteBoolean(DuckMusic);
    stream->WriteInteger(Volume);
    stream->WriteByte(EndMode);
    stream->WriteInteger(FadeOutTime);
    stream->WriteInteger(StartPosition);
    // The sub-chunk is written even without a curve; its size of 0 tells ReadData that there is
    // none.
    stream->BeginWriteSubChunk();
    if (VolumeCurve && !VolumeCurve->SaveToStream(stream)) result = false;
    stream->EndWriteSubChunk();
    return result;
  } catch (const std::exception&) {
    return false;
  }
}

bool TSoundSlideShowObject::ReadData(TOrvStreamWinTypes* stream) {
  if (!Inherited::ReadData(stream)) return false;
  try {
    const std::int32_t version = stream->GetFileVersion();
    FileName = stream->GetString();
    SoundLength = stream->GetInteger();
    UseSoundLength = stream->GetBoolean();
    DuckMusic = stream->GetBoolean();
    Volume = stream->GetInteger();
    EndMode = stream->GetByte();
    // FadeOutTime is in files from version 770 on, the start position and the curve from 772 on.
    // With older files the two numbers keep the values they had, while the curve is dropped in any
    // case.
    if (version >= 770) FadeOutTime = stream->GetInteger();
    FreeVolumeCurve();
    if (version >= 772) {
      StartPosition = stream->GetInteger();
      const bool hasCurve = stream->BeginReadSubChunk() > 0;
      // The sub-chunk is closed before a curve that failed to load is reported.
      const bool curveRead = !hasCurve || CreateVolumeCurve()->LoadFromStream(stream);
      stream->EndReadSubChunk();
      if (!curveRead) return false;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TSoundSlideShowObject::FillInitializationStage(TSlideShowPlayerInterface* target, std::int32_t stage) {
  TSlideShowObjectInitializationList* list = GetInitializationList();
  // Read before the inherited call, which may change the list's stage.
  const bool unstaged = list != nullptr && list->GetStage() < 0;
  Inherited::FillInitializationStage(target, stage);
  if (list == nullptr || !(stage == 0 || stage == isAllStages || unstaged)) return;
  // Opening the sound is the step with key 0. Its cost is estimated from the file size and the
  // openings measured earlier, or is 200 where there is no benchmark.
  std::int64_t cost = kDefaultOpenSoundCost;
  if (TBenchmark* benchmark = target ? target->GetBenchmark() : nullptr)
    cost = benchmark->EstimateCost("OpenSound", CreateFileSizeBenchmarkValue(GetFileName()), kDefaultOpenSoundCost);
  list->Add(NewObject<TSlideShowObjectInitialization>(0, 0, ClampCost(cost)));
}

bool TSoundSlideShowObject::ExecuteInitializationStep(TBitmap32* source, TSlideShowPlayerInterface* target,
                                                      std::int32_t key) {
  if (!Inherited::ExecuteInitializationStep(source, target, key)) return false;
  // Other keys belong to the base class. A sound that is already open is kept, since OpenSound
  // would close it and start over.
  if (key != 0 || FSound) return true;
  try {
    TStopWatch watch;
    if (OpenSound())
      if (TBenchmark* benchmark = target ? target->GetBenchmark() : nullptr) {
        // The time taken feeds later cost estimates. Only a successful opening is recorded, as a
        // quick failure would spoil them.
        auto value = CreateFileSizeBenchmarkValue(GetFileName());
        value->Cost = watch.GetTime();
        benchmark->Record("OpenSound", std::move(value));
      }
    // A sound that does not open leaves the object silent for its time.
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TSoundSlideShowObject::StopSound() {
  if (!FSound) return;
  // The events thread sets the sound's volume under the same lock.
  TSoundSystem* system = GetSoundSystem();
  IPtr<ISoundListLock> lock = system ? system->LockSoundLists() : nullptr;
  FSound->Stop();
}

// The answer -1 goes through PlayFrame to the player in place of a waiting time. The sound stops
// before the music gets its volume back, so the two do not sound together at full level.
std::int32_t TSoundSlideShowObject::FinishPlaying() {
  StopSound();
  SetPlayState(psFinishedItself);
  RestoreMusicVolume();
  return -1;
}

void TSoundSlideShowObject::RestoreMusicVolume() {
  // SavedMusicVolume has three states: -1 means the music is not ducked, 0 or more is the list
  // volume to bring back, and -2 means the closing fade is already raising the music. In the last
  // case just the tree item's volume is set.
  if (SavedMusicVolume == -1) return;
  TSoundSystem* system = GetSoundSystem();
  if (system == nullptr) return;
  // Comes before the sound lists are locked. An events pass takes the event lock first and the
  // sound list lock second, so freeing the event inside the sound list lock could block both
  // threads for good.
  StopMusicFade();
  IPtr<ISoundListLock> lock = system->LockSoundLists();
  if (SavedMusicVolume >= 0) lock->GetMusicList()->SetVolume(SavedMusicVolume);
  // The music comes back up even when the player stopped the object before
  // the fade reached full volume.
  SetListItemVolume(lock->GetMusicList(), 255);
  SavedMusicVolume = -1;
}

std::int64_t TSoundSlideShowObject::SoundEnd(std::int64_t duration) {
  // In this mode the fade-out lies inside the duration: with 6000 ms and a fade of 1000 the sound
  // plays at its volume until 5000 and fades during the last second.
  if (!UseSoundLength && EndMode == 0) duration -= FadeOutTime;
  return duration;
}

std::int32_t TSoundSlideShowObject::EndSound(TSlideShowPlayerInterface* player) {
  // Three kinds of answer: -1 when the sound was cut off at once, the fade's length when the
  // fade-out has just begun, and 0 when it was already running. FadeOutStarted keeps later frames
  // from starting the fade again.
  if (UseSoundLength || EndMode != 0) {
    StopSound();
    return -1;
  }
  if (!FadeOutStarted) {
    FadeOutStarted = true;
    StartFade(player, 0, FadeOutTime);
    return FadeOutTime;
  }
  return 0;
}

THighPriorityFadeSoundEvent* TSoundSlideShowObject::NewListItemFade(TSlideShowPlayerInterface* player,
                                                                    std::int32_t target, std::int32_t duration) {
  TSoundSystem* system = GetSoundSystem();
  auto* event = NewObject<THighPriorityFadeSoundEvent>(player);
  event->Obj = this;
  event->Kind = fkListItem;
  // Ducking changes the volume of the tree item that holds the music list, not the list's own
  // volume. The two multiply, so a fade of the music list can run at the same time without either
  // overwriting the other. Without a sound system there is no target, and the event only lets its
  // time pass.
  event->TargetList = system ? system->MusicList : nullptr;
  event->TargetVolume = std::clamp(target, 0, 255);
  event->Duration = duration;
  AddFadeEvent(player, event);
  return event;
}

std::int32_t TSoundSlideShowObject::PlayFrame(TSlideShowPlayerInterface* player, bool drawStatic) {
  const std::int32_t base = Inherited::PlayFrame(player, drawStatic);
  if (!FSound || player == nullptr) return base;
  const std::int64_t elapsed = player->GetShowTime() - GetStartTime();
  // The duration includes both leads. With 5000 ms to play and duck fades of 300 it is 5600: the
  // music goes down until 300, the sound may play until 5300, and the music comes back by 5600. A
  // fade-out of 1000 ms puts soundEnd at 4300.
  const std::int64_t duration = GetDuration();
  const std::int64_t lead = DuckMusic ? DuckFadeTime() : 0;
  const std::int64_t soundEnd = SoundEnd(duration - lead);
  TSoundSystem* system = GetSoundSystem();
  TMusicProperties* music = Music();

  const auto startSound = [&] {
    // Runs at every frame before soundEnd, but Started lets it act once, so a sound that has ended
    // by itself is not begun again.
    if (Started) return;
    // Freed before the sound lists are locked, to keep the order of the two locks.
    if (DuckMusic) StopMusicFade();
    const bool ownList = music && music->OwnSoundLists;
    IPtr<ISoundListLock> lock = system ? system->LockSoundLists() : nullptr;
    if (FSound->IsPlaying()) return;
    FSound->Play();
    // A sound that starts late begins where it would have been by then: 800 ms into the object,
    // with a lead of 300 and a start position of 2000, it begins at 2500.
    FSound->SetPosition(ClampSoundTime(elapsed + StartPosition - lead));
    FSound->SetVolume(DuckMusic && ownList ? 255 : Volume);
    Started = true;
  };

  if (!DuckMusic) {
    if (elapsed < soundEnd) {
      startSound();
      return ClampSoundTime(soundEnd - elapsed);
    }
    // Modes without a fade-out finish at the first frame past soundEnd; with one, the object
    // finishes once the fade has begun and the whole duration is over.
    if (UseSoundLength || EndMode != 0 || (FadeOutStarted && elapsed >= duration)) return FinishPlaying();
    // The first frame past soundEnd starts the fade-out and waits for its length; frames after
    // that wait for what is left of the duration.
    if (!FadeOutStarted) return EndSound(player);
    return ClampSoundTime(duration - elapsed);
  }

  // Ducking: the music goes down over the lead, the sound plays between the
  // two leads, the music comes back up over the last one.
  if (elapsed < lead) {
    // Anything but -1 means the music is already going down. Saving again here would take a second
    // reading and restart the fade at every frame.
    if (SavedMusicVolume != -1) return ClampSoundTime(lead - elapsed);
    if (system) {
      // The inner block gives the lock back before StopMusicFade, which needs the event lock.
      IPtr<ISoundListLock> lock = system->LockSoundLists();
      SavedMusicVolume = lock->GetMusicList()->Volume;
    }
    StopMusicFade();
    // The fade gets the time left in the lead, so it still ends on time when the first frame comes
    // late: at 100 ms of a 300 ms lead it lasts 200. Without music properties the music goes down
    // to 40.
    FMusicFadeEvent = NewListItemFade(player, music ? music->DuckVolume : 40, ClampSoundTime(lead - elapsed));
    return ClampSoundTime(lead - elapsed);
  }
  if (elapsed < duration - lead) {
    if (elapsed < soundEnd) {
      startSound();
      return ClampSoundTime(soundEnd - elapsed);
    }
    const std::int32_t fade = EndSound(player);
    // Just a fade that has begun now gives a waiting time. After a cut-off (-1) or during a
    // running fade (0) the next change is the rise of the music at duration - lead.
    return fade > 0 ? fade : ClampSoundTime(duration - lead - elapsed);
  }
  // Entered once: the -2 set below keeps later frames out and tells RestoreMusicVolume that the
  // list's own volume needs no restoring.
  if (SavedMusicVolume >= 0) {
    StopMusicFade();
    StopSound();
    // The rise gets the time left until the object's end, so a late frame shortens it instead of
    // carrying it past the end.
    FMusicFadeEvent = NewListItemFade(player, 255, ClampSoundTime(duration - elapsed));
    SavedMusicVolume = -2;
    return ClampSoundTime(duration - elapsed);
  }
  if (elapsed >= duration) return FinishPlaying();
  return ClampSoundTime(duration - elapsed);
}

void TSoundSlideShowObject::SeekTo(std::int64_t showTime) {
  Inherited::SeekTo(showTime);
  if (!FSound) return;
  TSoundSystem* system = GetSoundSystem();
  IPtr<ISoundListLock> lock = system ? system->LockSoundLists() : nullptr;
  FSound->SetPosition(ClampSoundTime(showTime + StartPosition - GetStartTime()));
}

void TSoundSlideShowObject::StopPlaying() {
  Inherited::StopPlaying();
  Started = false;
  FadeOutStarted = false;
  StopFade();
  // Has to come while SavedMusicVolume still holds the ducked state, which OpenSound resets to -1.
  RestoreMusicVolume();
  // RestoreMusicVolume returns early when nothing is ducked, so a leftover music fade is freed
  // here in any case.
  StopMusicFade();
  CloseSound();
  // Back to the duration set for the object. The sound is closed as well, so playing again needs
  // another OpenSound.
  FPlayDuration = -1;
}

void TSoundSlideShowObject::SetSoundFile(const std::string& fileName) {
  if (fileName == FileName) return;
  FileName = fileName;
  // Reset before OpenSound, which would otherwise stretch the playing time by the former file's
  // length.
  SoundLength = -1;
  // Opens the sound just to ask for its length. It stays -1, meaning unknown, when the file does
  // not open or is a song, since only streams tell a length.
  if (OpenSound() && FSound) {
    SoundLength = FSound->GetLength();
    CloseSound();
  }
  FPlayDuration = -1;
  DoChange(SoundLength >= 0 ? 42 : 40, nullptr);
}

void TSoundSlideShowObject::StopEvent(THighPriorityFadeSoundEvent*& event) { FreeFadeEvent(event); }

void TSoundSlideShowObject::StopFade() { StopEvent(FFadeEvent); }

void TSoundSlideShowObject::StopMusicFade() { StopEvent(FMusicFadeEvent); }

bool TSoundSlideShowObject::OpenSound() {
  // The fades of an earlier run are ended before its sound is closed and before the sound lists
  // are locked.
  StopMusicFade();
  StopFade();
  CloseSound();
  SavedMusicVolume = -1;
  Started = false;
  FadeOutStarted = false;
  // Cleared first because GetDuration, used below, reads it through PlayableDuration.
  FPlayDuration = -1;
  if (!UseSoundLength && SoundLength >= 0) {
    // Mode 0 adds the fade-out to the set time: 5000 + 1000 gives 6000, and SoundEnd takes the
    // 1000 off again, so the sound keeps its full 5000 before it fades. Mode 2 lets a sound longer
    // than the object play to its end. Neither applies when the length is unknown or
    // UseSoundLength is set.
    if (EndMode == 0)
      FPlayDuration = std::max(0, ClampSoundTime(std::int64_t(Inherited::GetDuration()) + FadeOutTime));
    else if (EndMode == 2)
      FPlayDuration = std::max(GetDuration(), SoundLength);
  }
  TSoundSystem* system = GetSoundSystem();
  if (system == nullptr) return false;
  // The file is opened before the lists are locked, so a slow file does not hold up the thread
  // that steps the fades.
  TOwnedObject<TSlideShowSound> sound = CreateSound();
  if (!sound) return false;
  TMusicProperties* music = Music();
  IPtr<ISoundListLock> lock = system->LockSoundLists();
  if (music && music->OwnSoundLists) {
    // The new item hangs below the item of the shared sound list, so that item's volume also
    // scales this sound. If the shared list has no item, it goes to the top of the tree.
    TSoundListTreeItem* item = lock->GetTree()->AddItem(GetListTreeItem(lock->GetSoundList()));
    OwnList = item->GetList();
    OwnList->Add(sound.get());
  } else {
    lock->GetSoundList()->Add(sound.get());
  }
  FSound = std::move(sound);
  return true;
}

void TSoundSlideShowObject::CloseSound() {
  if (!FSound && OwnList == nullptr) return;
  if (TSoundSystem* system = GetSoundSystem()) {
    IPtr<ISoundListLock> lock = system->LockSoundLists();
    if (OwnList) {
      // The sound leaves the list first, because the list may be destroyed along with its item in
      // the next call.
      if (FSound) OwnList->Remove(FSound.get());
      RemoveListItem(OwnList);
    } else if (FSound) {
      lock->GetSoundList()->Remove(FSound.get());
    }
    // Freed while the lock is held: a fade step finds the sound under the same lock and so cannot
    // be using it now.
    FSound.reset();
  }
  // Does the work when there is no sound system any more, and nothing after the block above.
  FSound.reset();
  OwnList = nullptr;
}

TOwnedObject<TSlideShowSound> TSoundSlideShowObject::CreateSound() {
  TOwnedObject<TSlideShowSound> sound = OpenProgramSound(GetFileName());
  // The sound borrows the curve. The object has to detach it before freeing it, as FreeVolumeCurve
  // does.
  if (sound) sound->VolumeCurve = VolumeCurve.get();
  return sound;
}

void TSoundSlideShowObject::StartFade(TSlideShowPlayerInterface* player, std::int32_t volume,
                                      std::int32_t duration) {
  // A running fade of the object ends even when there is no player to start a new one with.
  StopFade();
  if (player == nullptr) return;
  auto* event = NewObject<THighPriorityFadeSoundEvent>(player);
  event->Obj = this;
  event->Kind = fkObjectSound;
  event->Duration = duration;
  event->TargetVolume = std::clamp(volume, 0, 255);
  FFadeEvent = event;
  AddFadeEvent(player, event);
}

TTimeToIntegerValue* TSoundSlideShowObject::CreateVolumeCurve() {
  if (!VolumeCurve) VolumeCurve.reset(NewObject<TTimeToIntegerValue>());
  // A sound that is already open gets the curve too, so it need not be opened again.
  if (FSound) FSound->VolumeCurve = VolumeCurve.get();
  return VolumeCurve.get();
}

void TSoundSlideShowObject::FreeVolumeCurve() {
  // Detached before the curve is freed, or the sound would read freed memory at its next volume
  // update.
  if (FSound) FSound->VolumeCurve = nullptr;
  VolumeCurve.reset();
}

std::string TSoundSlideShowObject::GetFileName() {
  const std::string resolved = ResolveFileName(FileName);
  // A name that cannot be resolved comes back as stored, so callers still have something to show
  // or to replace.
  return resolved.empty() ? FileName : resolved;
}

IPtr<IStringList> TSoundSlideShowObject::GetFileNames() { return SoundFileNameList(GetFileName()); }

void TSoundSlideShowObject::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  // Both forms are compared because GetFileNames gives out the resolved name and
  // GetStoredFileNames the stored one.
  if (FileName == oldName || GetFileName() == oldName) FileName = newName;
}

IPtr<IStringList> TSoundSlideShowObject::GetStoredFileNames() { return SoundFileNameList(FileName); }

// --- the waveform thumbnail ---

namespace {

// Null for other kinds of thumbnail info, which lack the document's file name and settings used by
// the callers.
TSlideShowThumbnailInfo* AsSlideShowThumbnailInfo(TThumbnailInfo* info) {
  return info != nullptr && info->InheritsFrom(ClassOf<TSlideShowThumbnailInfo>())
             ? static_cast<TSlideShowThumbnailInfo*>(info)
             : nullptr;
}

}  // namespace

TSoundThumbnailHelper* TSoundSlideShowObject::SoundThumbnail() {
  if (!FThumbnail) FThumbnail.reset(NewObject<TSoundThumbnailHelper>());
  return FThumbnail.get();
}

TOwnedObject<TBitmap32Imp> TSoundSlideShowObject::GetThumbnailBitmap(std::int32_t width, std::int32_t height) {
  // Draws only wave data that is already there and does not compute any; null means there is
  // nothing to show yet.
  if (!FThumbnail || FThumbnail->GetWaveData() == nullptr) return nullptr;
  // A missing width or height makes both come from the document's thumbnail settings, not just the
  // missing one.
  if (width <= 0 || height <= 0) {
    TSlideShowThumbnailInfo document(this);
    width = document.Settings()->GetThumbnailWidth();
    height = document.Settings()->GetThumbnailHeight();
  }
  TOwnedObject<TBitmap32Imp> bitmap(NewObject<TBitmap32Imp>());
  bitmap->SetSize(width, height);
  bitmap->Clear(ColorToColor32(clWindow));
  TSoundWaveViewer viewer;
  viewer.WaveData = FThumbnail->GetWaveData();
  viewer.Draw(bitmap.get(), Rect(0, 0, width, height));
  bitmap->DeleteCanvas();
  return bitmap;
}

void TSoundSlideShowObject::GetThumbnailInterface(std::int32_t width, std::int32_t height,
                                                  IPtr<IBitmap32>& bitmap) {
  bitmap = GetBitmap32Interface(GetThumbnailBitmap(width, height).release());
}

void TSoundSlideShowObject::InvalidateThumbnail() {
  // Resets the stamp and keeps the wave data, so the old picture can still be drawn until a new
  // one has been made.
  if (FThumbnail) FThumbnail->ResetStamp();
}

bool TSoundSlideShowObject::MakeThumbnail(TThumbnailInfo* info) {
  TSoundThumbnailHelper* data = SoundThumbnail();
  try {
    // Old data and stamp go before the first step that can fail, so a failure does not leave the
    // former file's waveform behind.
    data->Clear();
    data->ResetStamp();
    TSlideShowThumbnailInfo* slideInfo = AsSlideShowThumbnailInfo(info);
    if (slideInfo == nullptr) return false;
    const std::string resolved = ::ResolveFileName(FileName, slideInfo->DocumentFileName);
    if (resolved.empty()) return false;
    TOwnedObject<TSoundWaveData> wave(NewObject<TSoundWaveData>());
    if (!wave->Compute(resolved, DefaultSoundLibraryPath(), true, -1)) return false;
    data->SetWaveData(wave.release());
    // The stamp is set last, once the wave data is in place. It records the file and the size that
    // IsThumbnailValid compares later.
    data->UpdateStamp(resolved, slideInfo->Settings()->GetThumbnailWidth(),
                      slideInfo->Settings()->GetThumbnailHeight());
    return true;
  } catch (...) {
    data->Clear();
    data->ResetStamp();
    return false;
  }
}

bool TSoundSlideShowObject::IsThumbnailValid(TThumbnailInfo* info) {
  TSlideShowThumbnailInfo* slideInfo = AsSlideShowThumbnailInfo(info);
  if (!FThumbnail || slideInfo == nullptr) return false;
  const std::string resolved = ::ResolveFileName(FileName, slideInfo->DocumentFileName);
  return FThumbnail->IsCurrent(resolved, slideInfo->Settings()->GetThumbnailWidth(),
                               slideInfo->Settings()->GetThumbnailHeight());
}

bool TSoundSlideShowObject::WriteThumbnail(TOrvStream* stream) { return WriteThumbnailSubChunk(stream, FThumbnail.get()); }

bool TSoundSlideShowObject::ReadThumbnail(TOrvStream* stream) {
  // The helper is passed as a function, so it can be created at the moment it is needed instead of
  // up front.
  return ReadThumbnailSubChunk(stream, [this] { return SoundThumbnail(); });
}

// --- TDummySlideShowObject ---

std::string TDummySlideShowObject::PluginCaption() {
  return ResourceString("SoundSlideShowObject.SPlatzhalter", "Platzhalter");
}

std::string TDummySlideShowObject::PluginDescription() {
  return ResourceString("SoundSlideShowObject.SObjektDasNichtsTut",
                        "Objekt, das nichts tut, außer eine bestimmte Zeit aktiv zu sein. Diesem Objekt können aber "
                        "Ereignisse zugewiesen werden.");
}

void TDummySlideShowObject::AssignBase(TSlideShowObject* source) {
  Inherited::AssignBase(source);
  if (source && source->InheritsFrom(ClassOf<TDummySlideShowObject>()))
    Title = static_cast<TDummySlideShowObject*>(source)->Title;
}

std::string TDummySlideShowObject::GetCategory() {
  return ResourceString("SoundSlideShowObject.SZusaetzlich", "Zusätzlich");
}

TOwnedObject<TBitmap32Imp> TDummySlideShowObject::GetIcon() {
  TOwnedObject<TBitmap32Imp> icon = Inherited::GetIcon();
  if (icon) icon->SetDrawMode(dmBlend);
  return icon;
}

std::string TDummySlideShowObject::GetDisplayName() { return Title.empty() ? Inherited::GetDisplayName() : Title; }

bool TDummySlideShowObject::WriteData(TOrvStreamWinTypes* stream) {
  bool result = Inherited::WriteData(stream);
  try {
    stream->BeginWriteSubChunk();
    stream->WriteString(Title);
    stream->EndWriteSubChunk();
    return result;
  } catch (const std::exception&) {
    return false;
  }
}

bool TDummySlideShowObject::ReadData(TOrvStreamWinTypes* stream) {
  if (!Inherited::ReadData(stream)) return false;
  // Files up to version 772 hold no title, so reading the sub-chunk there would eat into the data
  // that follows. The title then stays as it was.
  if (stream->GetFileVersion() <= 772) return true;
  try {
    stream->BeginReadSubChunk();
    Title = stream->GetString();
    stream->EndReadSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::int32_t TDummySlideShowObject::PlayFrame(TSlideShowPlayerInterface* player, bool drawStatic) {
  Inherited::PlayFrame(player, drawStatic);
  // Nothing changes while the object is active, so the whole duration is the waiting time,
  // whatever the base class answers.
  return GetDuration();
}

std::string TDummySlideShowObject::GetDefaultCaption() {
  return ResourceString("SoundSlideShowObject.SPlatzhalterTitel", "Platzhalter-Titel");
}

void TDummySlideShowObject::SetText(const std::string& value) {
  std::string title;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A line break becomes a single space, which keeps the title on one line: "A\r\nB" turns into
    // "A B". The extra step of i skips the second character of the pair; a lone \r or \n is copied
    // as it is.
    if (value.compare(i, 2, "\r\n") == 0) {
      title += ' ';
      ++i;
    } else {
      title += value[i];
    }
  }
  Title = title;
}

// --- TBackgroundMusicSlideShowObject ---

void TBackgroundMusicSlideShowObject::FillInitializationStage(TSlideShowPlayerInterface* target,
                                                              std::int32_t stage) {
  TSlideShowObjectInitializationList* list = GetInitializationList();
  // Read before the inherited call, which may change the stage. Without an item there is nothing
  // to open, and no step is added.
  const bool unstaged = list != nullptr && list->GetStage() < 0;
  Inherited::FillInitializationStage(target, stage);
  if (list == nullptr || Item == nullptr || !(stage == 0 || stage == isAllStages || unstaged)) return;
  const std::string file = Music ? Music->ResolveItemFileName(Item) : Item->FileName;
  std::int64_t cost = kDefaultOpenSoundCost;
  if (TBenchmark* benchmark = target ? target->GetBenchmark() : nullptr)
    cost = benchmark->EstimateCost("OpenSound", CreateFileSizeBenchmarkValue(file), kDefaultOpenSoundCost);
  list->Add(NewObject<TSlideShowObjectInitialization>(0, 0, ClampCost(cost)));
}

bool TBackgroundMusicSlideShowObject::IsInitialized() {
  if (Item == nullptr) return false;
  // The item's sound may arrive from the player's opener thread.
  TMusicPlayList* list = Music ? Music->PlayList.get() : nullptr;
  // The lock covers both the test for a sound and the look at its handle, so the sound cannot be
  // exchanged between the two.
  if (list) list->Lock();
  const bool open = Item->Sound && Item->Sound->HasHandle();
  if (list) list->Unlock();
  return open;
}

bool TBackgroundMusicSlideShowObject::ExecuteInitializationStep(TBitmap32* source,
                                                                TSlideShowPlayerInterface* target, std::int32_t key) {
  if (!Inherited::ExecuteInitializationStep(source, target, key)) return false;
  // Without an item the step fails whatever its key; with one, keys other than 0 have nothing to
  // do here.
  if (key != 0 || Item == nullptr) return Item != nullptr;
  // The opener thread may have been quicker; opening again would be wasted work and would distort
  // the measured time.
  if (IsInitialized()) return true;
  const std::string file = Music ? Music->ResolveItemFileName(Item) : Item->FileName;
  TStopWatch watch;
  Item->OpenSound(file, true);
  // Unlike the sound object, which counts as ready even when its file does not open, music without
  // an open sound makes the step fail.
  if (!IsInitialized()) return false;
  if (TBenchmark* benchmark = target ? target->GetBenchmark() : nullptr) {
    auto value = CreateFileSizeBenchmarkValue(file);
    value->Cost = watch.GetTime();
    benchmark->Record("OpenSound", std::move(value));
  }
  return true;
}

// --- registration ---

std::int32_t GetDuckFadeTime(TSlideShow* show) {
  TMusicProperties* music = show ? show->MusicProperties() : nullptr;
  // A negative fade time from the settings counts as 0, which keeps the leads of PlayFrame from
  // running backwards.
  return std::max(0, music ? music->DuckFadeTime : kDefaultDuckFadeTime);
}

TOwnedObject<TSlideShowSound> OpenProgramSound(const std::string& fileName) {
  TSoundSystem* system = GetSoundSystem();
  if (system == nullptr) return nullptr;
  TOwnedObject<TSlideShowSound> sound(NewObject<TSlideShowSound>());
  // Has to be set before Open: a sound without a binding counts as silent, and Open then fails.
  sound->FMOD = system->GetFMOD();
  if (!sound->Open(fileName, false)) return nullptr;
  return sound;
}

void RegisterSoundSlideShowObjectClasses() {
  RegisterClass(ClassOf<TSoundSlideShowObject>());
  RegisterClass(ClassOf<TDummySlideShowObject>());
  RegisterClass(ClassOf<TFadeSoundAction>());
  RegisterClass(ClassOf<TFadeSoundProperties>());
  // The plug-in registry may be missing; the classes are then still registered by name for loading
  // documents.
  if (PluginRegistry) {
    PluginRegistry->RegisterPlugin(ClassOf<TSoundSlideShowObject>());
    PluginRegistry->RegisterPlugin(ClassOf<TFadeSoundAction>());
    PluginRegistry->RegisterPlugin(ClassOf<TDummySlideShowObject>());
  }
}

void UnregisterSoundSlideShowObjectClasses() {
  // The plug-ins leave before their classes do, the reverse of registration.
  if (PluginRegistry) {
    PluginRegistry->UnregisterPlugin(ClassOf<TDummySlideShowObject>());
    PluginRegistry->UnregisterPlugin(ClassOf<TFadeSoundAction>());
    PluginRegistry->UnregisterPlugin(ClassOf<TSoundSlideShowObject>());
  }
  UnRegisterClass(ClassOf<TFadeSoundProperties>());
  UnRegisterClass(ClassOf<TDummySlideShowObject>());
  UnRegisterClass(ClassOf<TFadeSoundAction>());
  UnRegisterClass(ClassOf<TSoundSlideShowObject>());
}
