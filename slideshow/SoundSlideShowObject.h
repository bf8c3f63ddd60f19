#pragma once
// Sound in a show: the sound object (a sound or music file that plays for its
// time, fades and lowers the background music while it plays), the
// placeholder that only takes time, the object the player makes for each
// background-music item, the fade event that moves a volume on the player's
// high-priority events thread, and the object-event action that starts one.
//
// Run state: what a sound object needs while it plays (its sound, the fades,
// the saved music volume, a play-time duration) is made when it is prepared
// and dropped by StopPlaying; none of it is stored or changes what is stored.
//
// Threads: PlayFrame, the preparation and the stored data belong to the main
// thread. Fade events run on the events thread while it holds the event
// list's lock and, during the run, the sound-list lock; the sound object
// stops and frees its events under the event list's lock (the lock order of
// HighPriorityEvent.h).

#include "framework/FileNameInt.h"
#include "framework/Properties.h"
#include "pictures/ThumbnailHelper.h"
#include "slideshow/PlayableSlideShowObject.h"
#include "slideshow/SlideShowObjectEvents.h"
#include "slideshow/TextInterfaces.h"

#include <cstdint>
#include <string>

class TMusicPlayListItem;
class TMusicProperties;
class TSlideShowSound;
class TSoundList;
class TSoundSystem;
class TTimeToIntegerValue;

// Targets of a fade.
enum TFadeSoundKind : std::uint8_t {
  fkObjectSound = 0,  // the object's own sound
  fkSoundList = 1,    // the list of object sounds
  fkMusicList = 2,    // the music list
  fkBothLists = 3,    // both lists
  fkListItem = 4      // the tree item of TargetList
};

class THighPriorityFadeSoundEvent : public THighPrioritySlideShowObjectEvent {
  BV_CLASS(THighPriorityFadeSoundEvent, THighPrioritySlideShowObjectEvent)
public:
  explicit THighPriorityFadeSoundEvent(TSlideShowPlayerInterface* player) : THighPrioritySlideShowObjectEvent(player) {}

  // Under the player's sound-list lock: the first run takes the start
  // volume(s) and the start time; every run sets the volume on the line
  // from there to TargetVolume at the player's show time. True once Duration
  // has passed; at once for a fade of an object sound without a sound, or
  // when the player has no sound system.
  bool Execute() override;

  // At least 1 when run.
  std::int32_t Duration = -1;
  std::int32_t StartVolume = 0;
  // Kind 3 fades each list from its own volume.
  std::int32_t StartMusicVolume = 0;
  std::int32_t TargetVolume = 0;
  std::int64_t StartTime = -1;
  std::uint8_t Kind = fkBothLists;
  TSoundList* TargetList = nullptr;
};

// The player's fades of the lists: a new fade of a kind replaces the running
// one of that kind, a fade of both lists replaces both. The player that owns
// this outlives the events, which it frees here or when they finish.
class TPlayerSoundFades {
public:
  explicit TPlayerSoundFades(TSlideShowPlayerInterface* player) : FPlayer(player) {}
  ~TPlayerSoundFades() { StopAll(); }
  TPlayerSoundFades(const TPlayerSoundFades&) = delete;
  TPlayerSoundFades& operator=(const TPlayerSoundFades&) = delete;

  void FadeSounds(std::int32_t volume, std::int32_t duration);
  void FadeMusic(std::int32_t volume, std::int32_t duration);
  void FadeAll(std::int32_t volume, std::int32_t duration);
  void StopAll();

private:
  THighPriorityFadeSoundEvent* Start(std::uint8_t kind, std::int32_t volume, std::int32_t duration);
  void Stop(THighPriorityFadeSoundEvent*& event);

  TSlideShowPlayerInterface* FPlayer;
  THighPriorityFadeSoundEvent* FSoundFade = nullptr;
  THighPriorityFadeSoundEvent* FMusicFade = nullptr;
};

// One events pass of a player: under the event list's lock every event runs;
// a finished event leaves the list, and is freed when FreeWhenDone is set
// (else its maker frees it).
void RunHighPriorityEvents(THighPriorityEventList* events);

class TFadeSoundProperties : public TProperties {
  BV_CLASS(TFadeSoundProperties, TProperties)
public:
  TFadeSoundProperties() = default;

  // "TSoundFadeEventPropertyEditorFrame".
  void GetEditorFrameClassNames(std::string& names) override;
  // After the base: Volume as int32 (a byte before version 772), Duration,
  // Target as a byte.
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  std::int32_t Volume = 255;
  std::int32_t Duration = 2000;
  std::uint8_t Target = fkBothLists;
};

class TFadeSoundAction : public TSlideShowObjectEventAction {
  BV_CLASS(TFadeSoundAction, TSlideShowObjectEventAction)
public:
  TFadeSoundAction() = default;
  static std::string PluginCaption();
  static std::string PluginDescription();
  static TPluginVersion PluginVersion() { return {"1.0", ""}; }
  static const TPropertiesClass* GetPropertiesClass() { return ClassOf<TFadeSoundProperties>(); }
  static TClassList GetEventClasses();

  // By Target: the object's own sound (through ISoundObject; nothing for
  // other objects), or the player's fade of the object sounds, the music or
  // both.
  void Execute(TSlideShowPlayerInterface* player, TSlideShowObject* obj, TSlideShowObjectEvent* event) override;
  TFadeSoundProperties* Settings() const { return static_cast<TFadeSoundProperties*>(GetProperties()); }
};

class TSoundSlideShowObject : public TPlayableSlideShowObject,
                              public IFilename,
                              public ISoundObject,
                              public ISoundObject2,
                              public IThumbnail {
  BV_CLASS(TSoundSlideShowObject, TPlayableSlideShowObject)
  BV_INTERFACES(TPlayableSlideShowObject, IFilename, ISoundObject, ISoundObject2, IThumbnail)
public:
  // ISoundObject and ISoundObject2 reach these on further paths.
  TSlideShowObject* GetObject() override { return Inherited::GetObject(); }
  TSlideShow* GetSlideShow() override { return Inherited::GetSlideShow(); }
  TOwnedObject<TBitmap32Imp> GetIcon() override { return Inherited::GetIcon(); }
  TOwnedObject<TBitmap32Imp> GetBigIcon() override { return Inherited::GetBigIcon(); }
  void GetIconBitmap(IPtr<IBitmap32>& bitmap) override { Inherited::GetIconBitmap(bitmap); }
  void GetBigIconBitmap(IPtr<IBitmap32>& bitmap) override { Inherited::GetBigIconBitmap(bitmap); }

  TSoundSlideShowObject();
  // Stops both fades; frees the sound and the curve.
  ~TSoundSlideShowObject() override;

  static std::string PluginCaption();
  static std::string PluginDescription();
  // The sampled, tracker and MIDI formats the sound library plays, as a
  // file-dialog filter, and their extensions.
  static std::string GetExtensionText();
  static std::unique_ptr<TStringList> CreateExtensionList();

  // The stored fields (not the run state); the curve cloned, the thumbnail
  // copied or dropped to match.
  void AssignBase(TSlideShowObject* source) override;
  // a = SoundLength (the playable duration while unknown); b = a with
  // UseSoundLength, else the playable duration; min(b, max(0, a −
  // StartPosition)), plus twice the duck fade time with DuckMusic. While it
  // plays, EndMode 0 and 2 work on a play-time duration instead of the stored
  // one.
  std::int32_t GetDuration() override;
  // The bare file name.
  std::string GetDisplayName() override;
  // "Sound: " and the resolved file name.
  std::string GetLongDisplayName() override;
  bool WriteData(TOrvStreamWinTypes* stream) override;
  bool ReadData(TOrvStreamWinTypes* stream) override;
  std::string GetPropertyFrameClassName() override { return "TSoundSlideShowObjectPropertyFrame"; }

  // --- playing ---
  // One stage with one step (key 0): opening the sound.
  void FillInitializationStage(TSlideShowPlayerInterface* target, std::int32_t stage) override;
  std::int32_t GetInitializationStageCount() override { return 0; }
  bool ExecuteInitializationStep(TBitmap32* source, TSlideShowPlayerInterface* target, std::int32_t key) override;
  std::int32_t PlayFrame(TSlideShowPlayerInterface* player, bool drawStatic) override;
  void SeekTo(std::int64_t showTime) override;
  // The base, then the run state is dropped: fades stopped, sound closed.
  void StopPlaying() override;

  // --- the sound ---
  // A new name forgets the length, learns it by opening the sound once and
  // tells the document (42 with a length, else 40).
  virtual void SetSoundFile(const std::string& fileName) override;
  virtual void StopFade();
  virtual void StopMusicFade();
  // Resets the run state, then opens the sound and adds it (under the
  // sound-list lock) to the shared system's object sounds or, when the music
  // settings ask for own lists, to a list of its own. False when it did not
  // open; without a shared system the object plays silently.
  virtual bool OpenSound();
  virtual void CloseSound();
  TSlideShowSound* GetSound() override { return FSound.get(); }
  TOwnedObject<TSlideShowSound> CreateSound() override;
  void StartFade(TSlideShowPlayerInterface* player, std::int32_t volume, std::int32_t duration) override;
  bool HasFileName() override { return true; }
  virtual TTimeToIntegerValue* CreateVolumeCurve();
  virtual void FreeVolumeCurve();

  // --- IFilename ---
  // Resolved through the document; the stored name when it does not resolve.
  std::string GetFileName() override;
  void SetFileName(const std::string& name) override { SetSoundFile(name); }
  IPtr<IStringList> GetFileNames() override;
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  IPtr<IStringList> GetStoredFileNames() override;
  std::string GetSortFileName() override { return GetFileName(); }
  void SetStoredFileName(const std::string& name) override { SetFileName(name); }
  bool IsDocumentFile() override { return true; }

  // --- ISoundObject2 ---
  std::int32_t GetReserved1() override { return 0; }
  std::int32_t GetReserved2() override { return 0; }

  // --- IThumbnail: the waveform ---
  bool CanHaveThumbnail() override { return true; }
  bool IsStillPicture() override { return true; }
  // Nil without wave data; else a new bitmap of width × height (the size of
  // the document's thumbnail settings when either is 0) showing the whole
  // waveform, without the volume line.
  TOwnedObject<TBitmap32Imp> GetThumbnailBitmap(std::int32_t width, std::int32_t height) override;
  void GetThumbnailInterface(std::int32_t width, std::int32_t height, IPtr<IBitmap32>& bitmap) override;
  void InvalidateThumbnail() override;
  // Analyses the whole file resolved against the info's document and stamps
  // the result for the file and the settings' size; False (and no wave
  // data, no stamp) when the file cannot be analysed.
  bool MakeThumbnail(TThumbnailInfo* info) override;
  bool IsThumbnailValid(TThumbnailInfo* info) override;
  bool HasThumbnail() override { return FThumbnail && FThumbnail->GetLastUsed() != 0; }
  TThumbnailHelper* GetThumbnailData() override { return SoundThumbnail(); }
  bool WriteThumbnail(TOrvStream* stream) override;
  bool ReadThumbnail(TOrvStream* stream) override;
  void FreeThumbnail() override { FThumbnail.reset(); }
  std::uint32_t GetThumbnailLastUsed() override { return SoundThumbnail()->GetLastUsed(); }
  // The analysis opens a sound library object of its own and touches
  // nothing the main thread uses: it runs on the thumbnail threads.
  bool CanMakeThumbnailInThread() override { return true; }
  TSoundThumbnailHelper* SoundThumbnail();

  std::string FileName;
  std::int32_t SoundLength = -1;
  bool UseSoundLength = true;
  bool DuckMusic = true;
  std::int32_t Volume = 255;
  // 0 fade out over FadeOutTime, 1 stop, 2 stop, the time stretched to the
  // sound's length.
  std::uint8_t EndMode = 1;
  std::int32_t FadeOutTime = 1000;
  TOwnedObject<TTimeToIntegerValue> VolumeCurve;
  std::int32_t StartPosition = 0;

  // --- run state ---
  // -1 none saved; -2 the ducking is being undone.
  std::int32_t SavedMusicVolume = -1;
  bool Started = false;
  bool FadeOutStarted = false;
  TSoundList* OwnList = nullptr;

  THighPriorityFadeSoundEvent* GetFadeEvent() const { return FFadeEvent; }
  THighPriorityFadeSoundEvent* GetMusicFadeEvent() const { return FMusicFadeEvent; }

private:
  TMusicProperties* Music();
  // The playable duration, or the play-time one while it plays.
  std::int32_t PlayableDuration();
  std::int32_t DuckFadeTime();
  // Stops the sound under the sound-list lock.
  void StopSound();
  // Stops the sound and marks the object finished.
  std::int32_t FinishPlaying();
  // The time the sound stops or starts fading out, for an end at duration.
  std::int64_t SoundEnd(std::int64_t duration);
  // Past the end of sounding: stop (-1), or start the fade-out once (its
  // time; 0 once it runs).
  std::int32_t EndSound(TSlideShowPlayerInterface* player);
  THighPriorityFadeSoundEvent* NewListItemFade(TSlideShowPlayerInterface* player, std::int32_t target,
                                               std::int32_t duration);
  void StopEvent(THighPriorityFadeSoundEvent*& event);
  void RestoreMusicVolume();

  TOwnedObject<TSlideShowSound> FSound;
  TOwnedObject<TSoundThumbnailHelper> FThumbnail;
  THighPriorityFadeSoundEvent* FFadeEvent = nullptr;
  THighPriorityFadeSoundEvent* FMusicFadeEvent = nullptr;
  // -1: the stored duration counts.
  std::int32_t FPlayDuration = -1;
};

class TDummySlideShowObject : public TPlayableSlideShowObject, public IDefaultCaption, public IText {
  BV_CLASS(TDummySlideShowObject, TPlayableSlideShowObject)
  BV_INTERFACES(TPlayableSlideShowObject, IDefaultCaption, IText)
public:
  TDummySlideShowObject() = default;
  static std::string PluginCaption();
  static std::string PluginDescription();

  void AssignBase(TSlideShowObject* source) override;
  std::string GetCategory() override;
  // The class's icon, drawn blended.
  TOwnedObject<TBitmap32Imp> GetIcon() override;
  // Title, or the base's name without one.
  std::string GetDisplayName() override;
  bool WriteData(TOrvStreamWinTypes* stream) override;
  bool ReadData(TOrvStreamWinTypes* stream) override;
  // The base, then its whole duration as the next due time.
  std::int32_t PlayFrame(TSlideShowPlayerInterface* player, bool drawStatic) override;
  bool IsInitialized() override { return true; }
  std::string GetPropertyFrameClassName() override { return "TPlayableSlideShowObjectPropertyFrame"; }

  std::string GetDefaultCaption() override;
  std::string GetText() override { return Title; }
  // Every CR LF becomes one space.
  void SetText(const std::string& value) override;

  std::string Title;
};

// Made by the player for each background-music item while a show plays.
class TBackgroundMusicSlideShowObject : public TPlayableSlideShowObject {
  BV_CLASS(TBackgroundMusicSlideShowObject, TPlayableSlideShowObject)
public:
  TBackgroundMusicSlideShowObject() = default;

  void FillInitializationStage(TSlideShowPlayerInterface* target, std::int32_t stage) override;
  std::int32_t GetInitializationStageCount() override { return 0; }
  // The item has a sound with a handle.
  bool IsInitialized() override;
  // Opens the item's resolved file.
  bool ExecuteInitializationStep(TBitmap32* source, TSlideShowPlayerInterface* target, std::int32_t key) override;

  // Not owned.
  TMusicPlayListItem* Item = nullptr;
  // Resolves the item's file; nil: taken as stored.
  TMusicProperties* Music = nullptr;
};

// The music settings' DuckFadeTime of show; 300 without a show or settings.
std::int32_t GetDuckFadeTime(TSlideShow* show);
// A sound opened on fileName through the shared sound system; nil when there
// is no shared system or the file does not open.
TOwnedObject<TSlideShowSound> OpenProgramSound(const std::string& fileName);

void RegisterSoundSlideShowObjectClasses();
void UnregisterSoundSlideShowObjectClasses();
