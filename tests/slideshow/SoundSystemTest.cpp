#include "slideshow/SoundSystem.h"

#include "framework/ApplicationInfoInt.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/PropertiesFixtures.h"
#include "framework/SetApplication.h"
#include "platform/Registry.h"
#include "slideshow/SoundLists.h"
#include "platform/sound/SoundFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>

namespace {

// SDL2 asked for a device type gets its dummy driver, which offers none:
// the order of output types ends on "no sound" on any machine.
class TNoSoundDevice {
public:
  TNoSoundDevice() {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    FHadOld = old != nullptr;
    if (FHadOld) FOld = old;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  ~TNoSoundDevice() {
    if (FHadOld)
      setenv("SDL_AUDIODRIVER", FOld.c_str(), 1);
    else
      unsetenv("SDL_AUDIODRIVER");
  }

private:
  bool FHadOld = false;
  std::string FOld;
};

TEST(SoundSystemTest, SharedSystemIsCountedByItsUsers) {
  TNoSoundDevice noDevice;
  ASSERT_FALSE(SoundSystemExists());
  TSoundSystem* first = AcquireSoundSystem(true, false, 0, 32, "", 0, false, false);
  TSoundSystem* second = AcquireSoundSystem(true, false, 0, 32, "", 0, false, false);
  EXPECT_EQ(first, second);
  EXPECT_EQ(GetSoundSystemUseCount(), 2);
  ReleaseSoundSystem(false);
  EXPECT_TRUE(SoundSystemExists());
  ReleaseSoundSystem(false);
  EXPECT_FALSE(SoundSystemExists());
  EXPECT_EQ(GetSoundSystemUseCount(), 0);
  // A release too many leaves the count at 0.
  ReleaseSoundSystem(false);
  EXPECT_EQ(GetSoundSystemUseCount(), 0);

  // A forced release frees at any count; a forced acquire makes a new system.
  AcquireSoundSystem(true, false, 0, 32, "", 0, false, false);
  AcquireSoundSystem(true, false, 0, 32, "", 0, false, false);
  ReleaseSoundSystem(true);
  EXPECT_FALSE(SoundSystemExists());
  EXPECT_EQ(GetSoundSystemUseCount(), 0);
  AcquireSoundSystem(true, false, 0, 32, "", 0, false, false);
  AcquireSoundSystem(true, false, 0, 32, "", 0, true, false);
  EXPECT_EQ(GetSoundSystemUseCount(), 1);
  ReleaseSoundSystemInstance(GetSoundSystem(), false);
  EXPECT_FALSE(SoundSystemExists());

  // An independent instance is a system of its own, freed with its release.
  TSoundSystem* analysis = CreateSoundSystemInstance(false, false, 13, 32, "", 4000, true, true, true);
  ASSERT_NE(analysis, nullptr);
  EXPECT_FALSE(SoundSystemExists());
  EXPECT_TRUE(analysis->IsActive());
  EXPECT_EQ(analysis->GetFMOD()->Library()->FSOUND_GetOutput(), 13);
  EXPECT_EQ(analysis->GetFMOD()->Library()->FSOUND_GetOutputRate(), 4000);
  EXPECT_EQ(analysis->GetFMOD()->Library()->FSOUND_GetMixer(), 6);
  ReleaseSoundSystemInstance(analysis, false);
}

// The output types Init tries: offline only pull mode; without a playback
// device every choice ends on "no sound", and the system is active there.
TEST(SoundSystemTest, InitEndsOnTheFirstOutputThatHasADriver) {
  TNoSoundDevice noDevice;
  struct TCase {
    bool Offline;
    bool AutoDetect;
    std::int32_t OutputType;
    int Expected;
  };
  for (const TCase& test : {TCase{true, true, 2, 13}, TCase{false, true, 1, 0}, TCase{false, false, 1, 0},
                            TCase{false, false, 2, 0}, TCase{false, false, 7, 0}}) {
    SCOPED_TRACE(test.Expected + test.OutputType * 100);
    TSoundSystem system;
    EXPECT_TRUE(system.Init(test.Offline, test.AutoDetect, test.OutputType, ""));
    EXPECT_TRUE(system.IsActive());
    EXPECT_EQ(system.GetFMOD()->Library()->FSOUND_GetOutput(), test.Expected);
    EXPECT_EQ(system.GetFMOD()->LibraryPath, ProgramFolder + "fmod.dll");
    // A second Init does nothing.
    EXPECT_TRUE(system.Init(true, false, 13, "other.dll"));
    EXPECT_EQ(system.GetFMOD()->LibraryPath, ProgramFolder + "fmod.dll");
  }
  TSoundSystem named;
  named.Init(true, false, 13, "sound.dll");
  EXPECT_EQ(named.GetFMOD()->LibraryPath, ProgramFolder + "sound.dll");
  TSoundSystem silent;
  silent.Settings->Silent = true;
  EXPECT_TRUE(silent.IsActive());
  EXPECT_TRUE(silent.Init(false, true, 0, ""));
  EXPECT_FALSE(silent.GetFMOD()->IsLoaded());
}

// "SoundMixBufferSize" from the user's hive becomes the setting; the library
// clamps what it takes.
TEST(SoundSystemTest, MixBufferSizeComesFromTheUsersHive) {
  TNoSoundDevice noDevice;
  TRegistryFolder registryFolder;
  // Another test of this process may have registered it and still need it.
  const bool registeredHere = !FindApplicationInfo();
  if (registeredHere) RegisterApplicationInfo();
  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  ASSERT_TRUE(info);
  {
    TSoundSystem system;
    system.Init(false, false, 0, "");
    EXPECT_EQ(system.Settings->MixBufferSize, 200);
  }
  {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(info->GetRegistryKey(), true));
    registry.WriteInteger("SoundMixBufferSize", 5);
  }
  TSoundSystem system;
  EXPECT_TRUE(system.Init(false, false, 0, ""));
  EXPECT_EQ(system.Settings->MixBufferSize, 5);
  if (registeredHere) GetInterfaceFactory()->UnregisterInterface(IIDOf<IApplicationInfo>());
}

TEST(SoundSystemTest, ListLockIsRecursiveAndFailsAfterUnlock) {
  TSoundSystem system;
  IPtr<ISoundListLock> lock = system.LockSoundLists();
  EXPECT_EQ(lock->GetMusicList(), system.MusicList);
  EXPECT_EQ(lock->GetSoundList(), system.SoundList);
  EXPECT_EQ(lock->GetTree(), system.ListTree);
  // The same thread may lock again.
  IPtr<ISoundListLock> inner = system.LockSoundLists();
  inner = nullptr;
  // Another thread waits until both are gone.
  std::atomic<bool> entered = false;
  std::thread other([&] {
    IPtr<ISoundListLock> theirs = system.LockSoundLists();
    entered = true;
  });
  for (int i = 0; i < 50 && !entered; ++i) std::this_thread::yield();
  EXPECT_FALSE(entered);
  lock->Unlock();
  other.join();
  EXPECT_TRUE(entered);
  try {
    lock->GetMusicList();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "nicht mehr gelockt");
  }
  EXPECT_THROW(lock->GetTree(), Exception);
  lock->Unlock();  // once only: the lock is not left twice
  IPtr<ISoundListLock> again = system.LockSoundLists();
  EXPECT_NE(again->GetSoundList(), nullptr);
}

// The output's thread mixes (SDL2's dummy driver, or pull mode driven by the
// events thread), the events thread calls Update and follows the curves
// under the lock, and the main thread opens, plays, changes and frees sounds
// under the lock: the ThreadSanitizer run (tools/tsan-test.sh) checks it.
TEST(SoundSystemTest, ListsChangeUnderTheLockWhileTheOutputAndTheEventsThreadRun) {
  TNoSoundDevice noDevice;
  TTempFolder folder;
  const std::string tone = WriteToneWav(folder, "tone.wav", 8000, 2, 200);
  for (const bool offline : {false, true}) {
    SCOPED_TRACE(offline);
    TSoundSystem system;
    system.Settings->MixRate = 8000;
    ASSERT_TRUE(system.Init(offline, false, 0, ""));
    EXPECT_EQ(system.GetFMOD()->Library()->FSOUND_GetOutput(), offline ? 13 : 0);
    std::atomic<bool> stop = false;
    std::atomic<int> rounds = 0;
    std::thread events([&] {
      for (std::int32_t t = 0; !stop; t += 50) {
        system.Update();
        IPtr<ISoundListLock> lock = system.LockSoundLists();
        lock->GetMusicList()->UpdateCurveVolumes(t);
        lock->GetSoundList()->UpdateCurveVolumes(t);
        for (int i = 0; i < lock->GetSoundList()->GetCount(); ++i) lock->GetSoundList()->GetSound(i)->IsPlaying();
        ++rounds;
      }
    });
    std::deque<TOwnedObject<TSlideShowSound>> sounds;
    for (int i = 0; i < 60; ++i) {
      IPtr<ISoundListLock> lock = system.LockSoundLists();
      TSoundList* list = i % 2 ? lock->GetSoundList() : lock->GetMusicList();
      TOwnedObject<TSlideShowSound> sound(NewObject<TSlideShowSound>());
      sound->FMOD = system.GetFMOD();
      ASSERT_TRUE(sound->Open(tone, i % 3 == 0));
      list->Add(sound.get());
      sound->Play();
      sound->SetVolume(100 + i);
      list->SetMuted(i % 4 == 0);
      SetListItemVolume(list, 255 - i);
      if (i % 5 == 0) sound->SetPosition(50);
      sounds.push_back(std::move(sound));
      if (sounds.size() > 6) {
        sounds.front()->Owner->Remove(sounds.front().get());
        sounds.pop_front();
      }
      lock = nullptr;
      // Lets the events thread take its turns between ours.
      const int seen = rounds;
      while (rounds == seen) std::this_thread::yield();
    }
    system.StopAll();
    stop = true;
    events.join();
    IPtr<ISoundListLock> lock = system.LockSoundLists();
    sounds.clear();
    EXPECT_EQ(lock->GetSoundList()->GetCount() + lock->GetMusicList()->GetCount(), 0);
  }
}

}  // namespace
