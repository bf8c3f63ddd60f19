/*
 * Creates, starts, controls and frees sound systems, each with a library object and two lists of
 * its own. CreateSoundSystem fills in the settings and then calls Init, which makes the library
 * object, picks an output and starts it; a silent system skips that and still counts as active.
 * AcquireSoundSystem and ReleaseSoundSystem share one system through a global pointer and a use
 * count, while independent instances bypass both. Work on the lists runs under ListLock, which
 * TSoundListLock holds on a caller's behalf.
 */
#include "slideshow/SoundSystem.h"

#include "framework/ApplicationInfoInt.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceImp.h"
#include "platform/Registry.h"
#include "slideshow/SoundLists.h"

#include <vector>

namespace {

TSoundSystem* sharedSoundSystem = nullptr;
std::atomic<std::int32_t> sharedSoundSystemUses = 0;

// Holds the system's list lock from creation until Unlock or the last release.
class TSoundListLock : public TInterfaceImp, public ISoundListLock {
  BV_CLASS(TSoundListLock, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ISoundListLock)
public:
  // Blocks while another thread holds the lock. The same thread must release it, since only its
  // owner may unlock a std::recursive_mutex, and must do so before the system is deleted, because
  // Unlock reaches into it.
  explicit TSoundListLock(TSoundSystem* system) : FSystem(system) {
    FSystem->ListLock.lock();
    FLocked = true;
  }
  ~TSoundListLock() override { Unlock(); }

  TSoundListTree* GetTree() override {
    CheckLocked();
    return FSystem->ListTree;
  }
  TSoundList* GetMusicList() override {
    CheckLocked();
    return FSystem->MusicList;
  }
  TSoundList* GetSoundList() override {
    CheckLocked();
    return FSystem->SoundList;
  }
  void Unlock() override {
    // Lets the destructor run after an explicit Unlock without unlocking the mutex twice.
    if (!FLocked) return;
    FLocked = false;
    FSystem->ListLock.unlock();
  }

private:
  void CheckLocked() const {
    if (!FLocked) throw Exception("nicht mehr gelockt");
  }

  TSoundSystem* FSystem;
  bool FLocked = false;
};

// The output types Init tries, in order.
std::vector<int> OutputTypesToTry(bool offline, bool autoDetect, std::int32_t outputType) {
  if (offline) return {FSOUND_OUTPUT_NOSOUND_NONREALTIME};
  // The order of Windows NT from version 5 on, which is what we answer as.
  if (autoDetect) return {FSOUND_OUTPUT_AUTODETECT, FSOUND_OUTPUT_DSOUND, FSOUND_OUTPUT_WINMM, FSOUND_OUTPUT_NOSOUND};
  if (outputType == FSOUND_OUTPUT_WINMM) return {FSOUND_OUTPUT_WINMM, FSOUND_OUTPUT_DSOUND, FSOUND_OUTPUT_NOSOUND};
  if (outputType == FSOUND_OUTPUT_DSOUND) return {FSOUND_OUTPUT_DSOUND, FSOUND_OUTPUT_WINMM, FSOUND_OUTPUT_NOSOUND};
  // Any other type, FSOUND_OUTPUT_AUTODETECT included, gets no fallback to a device.
  return {FSOUND_OUTPUT_NOSOUND};
}

// The library path Init hands to Load: the program folder's "fmod.dll" for
// none, a bare name in the program folder, a path with a folder unchanged.
std::string SoundLibraryPathFor(const std::string& dllPath) {
  if (dllPath.empty()) return ProgramFolder + "fmod.dll";
  if (dllPath.find('/') == std::string::npos && dllPath.find('\\') == std::string::npos)
    return ProgramFolder + dllPath;
  return dllPath;
}

// The user's "SoundMixBufferSize" (a DWORD under the application's key), the
// given value when there is none.
std::int32_t ReadMixBufferSize(std::int32_t current) {
  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  if (!info) return current;
  try {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(info->GetRegistryKey())) return current;
    // A stored 0 counts as a value: it is returned, and Init then leaves the library's buffer size
    // alone.
    if (!registry.ValueExists("SoundMixBufferSize")) return current;
    return registry.ReadInteger("SoundMixBufferSize");
  } catch (const Exception&) {
    return current;
  }
}

}  // namespace

bool TFMOD::Load(const std::string& path) {
  // Destroys the old object first, so that two never exist side by side in one binding.
  Unload();
  LibraryPath = path.empty() ? "fmod.dll" : path;
  LibraryHandle = std::make_unique<TSoundLibrary>();
  return true;
}

void TFMOD::Unload() { LibraryHandle.reset(); }

bool TFMOD::IsSilent() const { return Owner != nullptr && Owner->Settings->Silent; }

// TFMOD may only store the pointer here: Settings, which IsSilent reads, is declared after FMOD
// and not yet built.
TSoundSystem::TSoundSystem()
    : FMOD(std::make_unique<TFMOD>(this)), Settings(NewObject<TFMODSoundSystemProperties>()) {
  auto* tree = NewObject<TSoundListTree>();
  ListTree = tree;
  MusicList = tree->AddItem(nullptr)->List;
  SoundList = tree->AddItem(nullptr)->List;
}

TSoundSystem::~TSoundSystem() {
  // The tree's items own the lists, so both pointers are cleared before the tree goes.
  SoundList = nullptr;
  MusicList = nullptr;
  // The lists' sounds are their creators'; they stop with the library below.
  try {
    if (ListTree != nullptr) ListTree->Free();
  } catch (...) {
    // A tree still referenced outlives the system.
  }
  ListTree = nullptr;
  // IsLoaded also covers an Init that failed after Load. Silent needs its own test because it
  // makes IsActive true without any library.
  if ((FMOD->IsLoaded() || IsActive()) && !Settings->Silent) {
    if (TSoundLibrary* library = FMOD->Library()) library->FSOUND_Close();
    FMOD->Unload();
  }
}

bool TSoundSystem::IsActive() const {
  return (FMOD->IsLoaded() && Initialised) || Settings->Silent;
}

bool TSoundSystem::Init(bool offline, bool autoDetect, std::int32_t outputType, const std::string& dllPath) {
  if (IsActive()) return true;
  if (!FMOD->Load(SoundLibraryPathFor(dllPath))) return false;
  TSoundLibrary& library = *FMOD->Library();

  bool selected = false;
  // Takes the first type that has a driver and accepts driver 0. Offline stops at its single entry
  // without asking for drivers.
  for (const int type : OutputTypesToTry(offline, autoDetect, outputType)) {
    library.FSOUND_SetOutput(type);
    if (offline || (library.FSOUND_GetNumDrivers() > 0 && library.FSOUND_SetDriver(0))) {
      selected = true;
      break;
    }
  }
  // Reached only when not offline, with FSOUND_OUTPUT_NOSOUND, the last entry of each such list,
  // still set. If this fails too, the system stays inactive and a later Init starts over with a
  // new library object.
  if (!selected) selected = library.FSOUND_SetDriver(-1);
  if (!selected) return false;

  unsigned flags = 0;
  // Offline ignores the user's buffer size and GlobalFocus, so neither affects an analysis.
  if (offline) {
    library.FSOUND_SetBufferSize(1);
    flags = FSOUND_INIT_NONREALTIME;
  } else {
    Settings->MixBufferSize = ReadMixBufferSize(Settings->MixBufferSize);
    // The library clamps it to what the output takes.
    if (Settings->MixBufferSize != 0) library.FSOUND_SetBufferSize(Settings->MixBufferSize);
    flags = Settings->GlobalFocus ? FSOUND_INIT_GLOBALFOCUS : 0;
  }
  library.FSOUND_SetMixer(offline ? 6 : 4);
  library.FSOUND_SetHWND(nullptr);
  if (library.FSOUND_Init(Settings->MixRate, Settings->MaxChannels, flags)) Initialised = true;
  return IsActive();
}

void TSoundSystem::StopAll() {
  {
    // The lock covers only the lists and is released before the library-wide stop.
    std::lock_guard<std::recursive_mutex> lock(ListLock);
    if (MusicList != nullptr) MusicList->StopAll();
    if (SoundList != nullptr) SoundList->StopAll();
  }
  // A silent system is active but has no library object, so without the second test Library()
  // would give nullptr here.
  if (IsActive() && !Settings->Silent) {
    FMOD->Library()->FMUSIC_StopAllSongs();
    FMOD->Library()->FSOUND_StopSound(FSOUND_ALL);
  }
}

void TSoundSystem::PauseAll() {
  // Pausing reaches only sounds in the two lists; unlike StopAll, no library-wide call follows.
  std::lock_guard<std::recursive_mutex> lock(ListLock);
  if (MusicList != nullptr) MusicList->PauseAll(true);
  if (SoundList != nullptr) SoundList->PauseAll(true);
}

void TSoundSystem::ResumeAll() {
  std::lock_guard<std::recursive_mutex> lock(ListLock);
  if (MusicList != nullptr) MusicList->PauseAll(false);
  if (SoundList != nullptr) SoundList->PauseAll(false);
}

void TSoundSystem::Update() {
  if (Settings->Silent) return;
  if (TSoundLibrary* library = FMOD->Library()) library->FSOUND_Update();
}

IPtr<ISoundListLock> TSoundSystem::LockSoundLists() {
  return IPtr<ISoundListLock>(NewObject<TSoundListLock>(this));
}

TSoundSystem* CreateSoundSystem(bool silent, bool autoDetect, std::int32_t outputType, std::int32_t maxChannels,
                                const std::string& dllPath, std::int32_t mixRate, bool offline) {
  auto* system = new TSoundSystem();
  // Settings must be in place before Init, which reads them. Init's result is not passed on: a
  // system whose output failed is returned as well, and IsActive tells the difference.
  system->Settings->Silent = silent;
  system->Settings->MaxChannels = maxChannels;
  if (mixRate != 0) system->Settings->MixRate = mixRate;
  system->Init(offline, autoDetect, outputType, dllPath);
  return system;
}

TSoundSystem* AcquireSoundSystem(bool silent, bool autoDetect, std::int32_t outputType, std::int32_t maxChannels,
                                 const std::string& dllPath, std::int32_t mixRate, bool forced, bool offline) {
  // The arguments matter only when a system is made; otherwise the existing one is returned with
  // its own settings.
  if (sharedSoundSystem == nullptr || forced) {
    // With no shared system the count goes from 0 to -1, is reset to 0, and deleting nullptr does
    // nothing. Either way the new system starts with one use.
    ReleaseSoundSystem(forced);
    sharedSoundSystem = CreateSoundSystem(silent, autoDetect, outputType, maxChannels, dllPath, mixRate, offline);
  }
  ++sharedSoundSystemUses;
  return sharedSoundSystem;
}

void ReleaseSoundSystem(bool forced) {
  // With two users the first release leaves 1 and keeps the system, the second leaves 0 and frees
  // it. A forced release frees it at once, so pointers other users still hold become invalid.
  const std::int32_t left = --sharedSoundSystemUses;
  if (forced || left <= 0) {
    TSoundSystem* system = sharedSoundSystem;
    // Cleared before the delete, so GetSoundSystem no longer hands out the system while its
    // destructor runs.
    sharedSoundSystem = nullptr;
    sharedSoundSystemUses = 0;
    delete system;
  }
}

bool SoundSystemExists() { return sharedSoundSystem != nullptr; }
TSoundSystem* GetSoundSystem() { return sharedSoundSystem; }
std::int32_t GetSoundSystemUseCount() { return sharedSoundSystemUses.load(); }

TSoundSystem* CreateSoundSystemInstance(bool silent, bool autoDetect, std::int32_t outputType,
                                        std::int32_t maxChannels, const std::string& dllPath, std::int32_t mixRate,
                                        bool forced, bool offline, bool independent) {
  if (!independent)
    return AcquireSoundSystem(silent, autoDetect, outputType, maxChannels, dllPath, mixRate, forced, offline);
  // An independent system leaves the shared pointer and count untouched, and forced has no effect
  // on it.
  return CreateSoundSystem(silent, autoDetect, outputType, maxChannels, dllPath, mixRate, offline);
}

void ReleaseSoundSystemInstance(TSoundSystem* system, bool forced) {
  if (system == nullptr) return;
  // The pointer alone decides: any system other than the shared one is deleted directly, whatever
  // forced says.
  if (system == sharedSoundSystem)
    ReleaseSoundSystem(forced);
  else
    delete system;
}

std::string DefaultSoundLibraryPath() { return ProgramFolder + "Data/fmod.dll"; }

void InitializeSoundSystem() {}

void FinalizeSoundSystem() {
  if (sharedSoundSystem != nullptr) ReleaseSoundSystem(true);
  sharedSoundSystemUses = 0;
}
