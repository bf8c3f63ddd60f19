#pragma once
// The sound system: one initialised sound output over a library object of
// our sound library (platform/sound), with the two sound lists (background
// music and the sounds of slideshow objects) in a small tree that carries
// their volumes, and a lock that serialises changes to the lists.
//
// The program shares one system, made on first use and counted by its users
// (the main window, the sound previews, the players). The waveform analysis
// asks for an independent offline instance: a further library object of its
// own, mixed only when it calls Update, which neither takes nor disturbs the
// shared system's lock.
//
// Threads: the lists are changed only while an ISoundListLock is held (the
// lock is recursive: a thread holding it may lock again). Update is called
// from the player's events thread without the lock. Making and freeing the
// shared system happens in the main thread; its use count is atomic.

#include "framework/Properties.h"
#include "framework/vcl/Interface.h"
#include "framework/vcl/OwnedObject.h"
#include "platform/sound/SoundLibrary.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class TSoundList;
class TSoundListTree;
class TSoundSystem;

// The binding to one copy of the sound library. The path is kept as the
// system asked for it; nothing is loaded from it: Load makes a new library
// object in the process.
class TFMOD {
public:
  explicit TFMOD(TSoundSystem* owner = nullptr) : Owner(owner) {}
  ~TFMOD() { Unload(); }
  TFMOD(const TFMOD&) = delete;
  TFMOD& operator=(const TFMOD&) = delete;

  // Unloads a loaded library, remembers the path ("fmod.dll" for an empty
  // one) and makes the library object. True.
  bool Load(const std::string& path);
  // Frees the library object (closing its output) when there is one.
  void Unload();
  // The owner's Silent; False without an owner.
  bool IsSilent() const;
  bool IsLoaded() const { return LibraryHandle != nullptr; }
  // The library object; nullptr when none is loaded.
  TSoundLibrary* Library() const { return LibraryHandle.get(); }

  std::unique_ptr<TSoundLibrary> LibraryHandle;
  std::string LibraryPath;
  TSoundSystem* Owner;
};

// The settings of one sound system (not stored).
class TFMODSoundSystemProperties : public TProperties {
  BV_CLASS(TFMODSoundSystemProperties, TProperties)
public:
  TFMODSoundSystemProperties() = default;

  std::int32_t MaxChannels = 32;
  std::int32_t MixRate = 44100;
  bool GlobalFocus = true;
  // A silent system never loads or calls the library; every sound
  // operation does nothing and the system counts as active.
  bool Silent = false;
  // Milliseconds of one mixed buffer; Init reads it from the user's
  // "SoundMixBufferSize" and the library clamps it (ClampSoundBufferMs).
  std::int32_t MixBufferSize = 200;
};

// Holds a sound system's list lock from its creation until Unlock or the
// release of its last reference, whichever comes first.
struct ISoundListLock : IInterface {
  BV_GUID(ISoundListLock, "{9F85CC00-F70B-4213-8B76-292ABF253AEA}")
  // Each raises "nicht mehr gelockt" after Unlock.
  virtual TSoundListTree* GetTree() = 0;
  virtual TSoundList* GetMusicList() = 0;
  virtual TSoundList* GetSoundList() = 0;
  virtual void Unlock() = 0;
};

class TSoundSystem {
public:
  // Default settings, the tree with its two items and lists, an unloaded
  // binding.
  TSoundSystem();
  // Frees the lists and the tree; closes and unloads the library when it
  // was loaded or active and the system is not silent.
  virtual ~TSoundSystem();
  TSoundSystem(const TSoundSystem&) = delete;
  TSoundSystem& operator=(const TSoundSystem&) = delete;

  // Loads the library, picks an output (offline: pull mode only; otherwise,
  // with autoDetect, a playback device, then no sound; else the given type,
  // the other device type, then no sound) and starts it. Nothing when the
  // system is active already. The result is IsActive.
  virtual bool Init(bool offline, bool autoDetect, std::int32_t outputType, const std::string& dllPath);
  // Stops every sound of both lists, then every song and channel.
  virtual void StopAll();
  virtual void PauseAll();
  virtual void ResumeAll();

  // (Library loaded and initialised) or silent.
  bool IsActive() const;
  // Mixes one buffer in pull mode; nothing on a silent system.
  void Update();
  IPtr<ISoundListLock> LockSoundLists();
  TFMOD* GetFMOD() { return FMOD.get(); }

  std::unique_ptr<TFMOD> FMOD;
  TOwnedObject<TFMODSoundSystemProperties> Settings;
  // Held by the tree's second and first item.
  TSoundList* SoundList = nullptr;
  TSoundList* MusicList = nullptr;
  bool Initialised = false;
  // Owned; its two items own the lists.
  TSoundListTree* ListTree = nullptr;
  // Guards both lists; taken by ISoundListLock.
  std::recursive_mutex ListLock;
};

// The shared system's acquire and release. Acquire makes a new shared
// system when none exists (or forced, after a forced release) and counts one
// use; Release drops one and frees the system at 0 (or forced, at any count).
TSoundSystem* CreateSoundSystem(bool silent, bool autoDetect, std::int32_t outputType, std::int32_t maxChannels,
                                const std::string& dllPath, std::int32_t mixRate, bool offline);
TSoundSystem* AcquireSoundSystem(bool silent, bool autoDetect, std::int32_t outputType, std::int32_t maxChannels,
                                 const std::string& dllPath, std::int32_t mixRate, bool forced, bool offline);
void ReleaseSoundSystem(bool forced);
bool SoundSystemExists();
// The shared system; nullptr when none exists.
TSoundSystem* GetSoundSystem();
std::int32_t GetSoundSystemUseCount();
// Without independent: AcquireSoundSystem, the shared system. With it: a new
// system over a library object of its own, freed by ReleaseSoundSystemInstance.
TSoundSystem* CreateSoundSystemInstance(bool silent, bool autoDetect, std::int32_t outputType,
                                        std::int32_t maxChannels, const std::string& dllPath, std::int32_t mixRate,
                                        bool forced, bool offline, bool independent);
// The shared system is released; any other is freed.
void ReleaseSoundSystemInstance(TSoundSystem* system, bool forced);

// The library path the system is given by default: "Data/fmod.dll" below
// the program folder. Kept for what callers pass; nothing is loaded from it.
std::string DefaultSoundLibraryPath();

// Start-up: nothing to make (the shared system comes on first use).
// Shut-down: the shared system is freed whatever its count, so no output
// thread outlives the program.
void InitializeSoundSystem();
void FinalizeSoundSystem();
