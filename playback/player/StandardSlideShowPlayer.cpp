#include "playback/player/StandardSlideShowPlayer.h"

#include "framework/ApplicationInfoInt.h"
#include "framework/GlobalPaths.h"
#include "framework/Localizer.h"
#include "framework/StringListImp.h"
#include "framework/vcl/ClassRegistry.h"
#include "platform/Registry.h"
#include "playback/player/AskSlideShowEndFormUnit.h"
#include "playback/player/PlayerModuleLoading.h"
#include "playback/player/StandardSlideShowPlayerWindow.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SoundSystem.h"
#include "slideshow/StandardSlideShowPlayerProperties.h"
#include "views/settings/SoundSystemProperties.h"

#include <QtGlobal>

#include <filesystem>

namespace {
constexpr TResourceString SStandardPlayerCaption{"StandardSlideShowPlayer.SStandardPlayerCaption", "Standard-Player"};

// The player program, the one library of ours it loads (beside it, through
// its run path) and the helper program that converts Windows metafiles for it
// (looked for beside it only); Qt and the system libraries come from the
// machine.
constexpr const char* PlayerProgramName = "brisvue-player";
constexpr const char* PlatformLibraryName = "libbrisvue-platform.so";
constexpr const char* MetafileHelperName = "brisvue-metafile";
constexpr const char* PlayerDataFileName = "player.dat";
constexpr std::int32_t StandardPlayerChannels = 32;

// The frame-rate switch; a missing key or value leaves it off.
bool ReadPlayerShowFrames() {
  try {
    IPtr<IApplicationInfo> info = FindApplicationInfo();
    if (!info) return false;
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(info->GetRegistryKey())) return false;
    return registry.ValueExists("PlayerShowFrames") && registry.ReadBool("PlayerShowFrames");
  } catch (const std::exception&) {
    return false;
  }
}
}  // namespace

TStandardSlideShowPlayer::TStandardSlideShowPlayer() {
  // The player program's window never waits for a file or a drawing.
  ReadsAside = true;
  // Nor does its show's time begin before the first picture is on the screen.
  StartsOnScreen = true;
  ShowFrames = ReadPlayerShowFrames();
  const TSoundSystemProperties* sound = GetSoundSystemProperties();
  const bool autoDetect = sound != nullptr ? sound->AutoDetect : true;
  const std::int32_t outputType = sound != nullptr ? sound->OutputType : SoundOutputMultimedia;
  AcquireSoundSystem(false, autoDetect, outputType, StandardPlayerChannels, DefaultSoundLibraryPath(), 0, false,
                     false);
  FSoundSystemAcquired = true;
}

void TStandardSlideShowPlayer::BeforeDestruction() {
  if (TSoundSystem* system = GetSoundSystem()) system->StopAll();
  Inherited::BeforeDestruction();
}

TStandardSlideShowPlayer::~TStandardSlideShowPlayer() {
  // Playback stopped in BeforeDestruction, which closed the show's sounds.
  if (FSoundSystemAcquired) ReleaseSoundSystem(false);
}

std::string TStandardSlideShowPlayer::PluginCaption() { return LoadResString(SStandardPlayerCaption); }

TPlayerWindowFormClass TStandardSlideShowPlayer::GetWindowClass() {
  return &TStandardSlideShowPlayerWindowForm::CreateForm;
}

const TPropertiesClass* TStandardSlideShowPlayer::GetPropertiesClass() {
  return ClassOf<TStandardSlideShowPlayerProperties>();
}

std::int32_t TStandardSlideShowPlayer::AskContinue() {
  const bool wasPaused = Paused;
  if (!wasPaused) Pause(false);
  std::int32_t answer = 1;
  try {
    answer = TAskSlideShowEndForm::Ask(Window);
  } catch (...) {
    if (!wasPaused) Resume(false);
    throw;
  }
  if (!wasPaused) Resume(false);
  return answer;
}

void TStandardSlideShowPlayer::Play(TSlideShow* show, bool copy) {
  // The player covers the screen at the display's current mode.
  if (Properties && Properties->ChangeDisplayMode && Properties->FullScreen)
    qInfo("Standard-Player: no display-mode change to %dx%d; the show plays at the current mode",
          int(Properties->DisplayWidth), int(Properties->DisplayHeight));
  Inherited::Play(show, copy);
}

IPtr<IStringList> TStandardSlideShowPlayer::GetFileNames() {
  IPtr<IStringList> files = Inherited::GetFileNames();
  files->Add(PlayerProgramName);
  files->Add(PlatformLibraryName);
  files->Add(MetafileHelperName);
  std::error_code error;
  if (std::filesystem::is_regular_file(ProgramFolder + PlayerDataFileName, error)) files->Add(PlayerDataFileName);
  return files;
}

TSlideShowPlayer* CreateSlideShowPlayerOrStandard(TSlideShow* show) {
  const TClass* selected = show && show->SlideShowProperties() ? show->SlideShowProperties()->PlayerClass : nullptr;
  if (selected == nullptr) return NewObject<TStandardSlideShowPlayer>();
  return CreateSlideShowPlayer(show);
}

extern "C" const TSlideShowPlayerClass* GetSlideShowPlayerClass() { return ClassOf<TStandardSlideShowPlayer>(); }

void RegisterStandardSlideShowPlayerClasses() {
  RegisterClass(ClassOf<TDummySlideShowPlayer>());
  RegisterClass(ClassOf<TStandardSlideShowPlayer>());
}

void UnregisterStandardSlideShowPlayerClasses() {
  UnRegisterClass(ClassOf<TStandardSlideShowPlayer>());
  UnRegisterClass(ClassOf<TDummySlideShowPlayer>());
}
