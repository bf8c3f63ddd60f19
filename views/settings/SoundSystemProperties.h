#pragma once
// The sound output the browser asks the sound system for: whether the system
// picks the best output itself and which output it takes otherwise. The main
// window hands both to the sound system when it first activates.

#include "framework/Properties.h"

#include <cstdint>
#include <string>

// Output types; any other value means no sound.
inline constexpr std::int32_t SoundOutputNone = 0;
inline constexpr std::int32_t SoundOutputMultimedia = 1;
inline constexpr std::int32_t SoundOutputDirectSound = 2;

class TSoundSystemProperties : public TProperties {
  BV_CLASS(TSoundSystemProperties, TProperties)
public:
  TSoundSystemProperties() = default;

  // The base's frame names, then "TSoundSystemPropertyEditorFrame".
  void GetEditorFrameClassNames(std::string& names) override;
  // One sub-chunk: AutoDetect, then OutputType as four raw bytes.
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  bool AutoDetect = true;
  std::int32_t OutputType = SoundOutputMultimedia;
};

extern const char* const SoundSystemPropertyEditorFrameName;  // "TSoundSystemPropertyEditorFrame"

// The unit's instance (made by InitializeSoundSystemProperties, owned by the
// unit); nil outside start-up and shut-down.
TSoundSystemProperties* GetSoundSystemProperties();
// Adds the unit's instance to the program-wide list (not owned by it) under
// "Grundeinstellungen"; once. Queued after initialization by the start-up.
void RegisterSoundSystemProperties();
// Makes the instance and queues RegisterSoundSystemProperties.
void InitializeSoundSystemProperties();
// Takes the instance out of the program-wide list and frees it.
void FinalizeSoundSystemProperties();
