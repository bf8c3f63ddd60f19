#pragma once
// A copy of the main settings' choices of object classes and tool-box
// presets, taken in the main thread, for work done elsewhere: a worker that
// makes objects for files asks the copy and never the live settings list,
// which the options dialog may change meanwhile.

#include "framework/vcl/Interface.h"
#include "slideshow/MainPropertiesInt.h"

#include <string>

// The values one copy holds.
struct TMainFileObjectChoices {
  const TClass* PictureObjectClass = nullptr;
  const TClass* SoundObjectClass = nullptr;
  const TClass* VideoObjectClass = nullptr;
  std::string PicturePresetFileName;
  std::string SoundPresetFileName;
  std::string VideoPresetFileName;
};

// An object that answers IMainPropertiesFileObjects with fixed values.
IPtr<IMainPropertiesFileObjects> NewMainFileObjectSettings(const TMainFileObjectChoices& choices);
// Main thread: a copy of the first object of the program-wide settings list
// that offers IMainPropertiesFileObjects; nil when none does.
IPtr<IMainPropertiesFileObjects> CopyMainFileObjectSettings();
