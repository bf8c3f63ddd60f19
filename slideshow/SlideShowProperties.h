#pragma once
// The general settings of a slideshow: default duration, picture quality,
// transitions, the player, the end of the show, shuffling and the frame's
// aspect. Every document carries one (see TSlideShow); picture objects ask
// it for their resamplers and for the size up to which they load pictures.

#include "framework/Properties.h"

#include <cstdint>
#include <string>
#include <vector>

// Resampler indexes of the bitmap object (SetBitmap32Resampler).
enum TSlideShowResampler : std::uint8_t {
  srNearest = 0,
  srDraft = 1,
  srLinear = 2,
  srCosine = 3,
  srSpline = 4,
  srLanczos = 5,
  srMitchell = 6
};

// The picture size SizeLimitMode 0 limits to.
inline constexpr std::int64_t SlideShowPictureSizeLimit = 4194304;

class TSlideShowProperties : public TProperties {
  BV_CLASS(TSlideShowProperties, TProperties)
public:
  // The defaults; the player class is the first registered player plug-in,
  // the excluded transitions those that keep out of random choice by default.
  TSlideShowProperties();

  // The base's frame names, then those of the main, player, end-of-show and
  // transition pages.
  void GetEditorFrameClassNames(std::string& names) override;
  // Four sub-chunks after the base's data: the numbers, Shuffle, the
  // excluded transitions, the player class. False after a stream error; a
  // failed read keeps what it had read.
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  // The resamplers of the quality presets (QualityMode 0 to 4); from 5 on
  // the custom ones.
  std::uint8_t GetResampler() const;
  std::uint8_t GetMotionResampler() const;
  std::uint8_t GetThirdResampler() const;
  std::uint8_t GetFastResampler() const { return FastResampler; }

  // The size at which a picture of width x height is loaded for a frame of
  // the target size: unchanged while its area is not above the target's,
  // else scaled down by SizeLimitMode (0: to 4194304 pixels, or to the target
  // size when the target itself is larger; 1: to SizeLimitFactor² times the
  // target area; others: unchanged). Areas are 64-bit; sizes not above 0 stay.
  void LimitPictureSize(std::int32_t targetWidth, std::int32_t targetHeight, std::int32_t& width,
                        std::int32_t& height) const;

  // The first registered plug-in class that derives from the class
  // registered as "TSlideShowPlayer"; nil while there is none.
  static const TClass* DefaultPlayerClass();
  // The registered transition classes that keep out of random choice by
  // default (TTransitionPlugin::InRandomByDefault False).
  static std::vector<const TClass*> DefaultExcludedTransitions();

  const TClass* PlayerClass = nullptr;
  std::int32_t DefaultDuration = 5000;
  std::uint8_t QualityMode = 1;
  std::uint8_t CustomResampler = srDraft;
  // Handed to the player as stored.
  std::uint8_t EndAction = 0;
  bool EndFlag = true;
  // Transition classes a random transition never chooses.
  std::vector<const TClass*> Transitions;
  // Picture and composite objects drop their transitions while preparing.
  bool NoTransitions = false;
  std::uint8_t FastResampler = srNearest;
  // Not stored.
  std::uint8_t CustomMotionResampler = srNearest;
  std::int32_t AspectY = 3;
  // The browser sets both aspect parts to -1 for its own shows: no aspect.
  std::int32_t AspectX = 4;
  // Not stored.
  float SizeLimitFactor = 4.0f;
  // Not stored.
  std::uint8_t SizeLimitMode = 0;
  bool Shuffle = false;
};

// The editor frame classes TSlideShowProperties names.
extern const char* const SlideShowPropertiesMainEditorFrameName;
extern const char* const SlideShowPropertiesSlideShowPlayerEditorFrameName;
extern const char* const SlideShowPropertiesSlideShowEndFrameName;
extern const char* const SlideShowPropertiesTransitionFrameName;

// Registers the four settings classes of every document (general, info,
// thumbnail and logo settings) by name, so that new documents make them;
// and removes them again.
void RegisterSlideShowSettingsClasses();
void UnregisterSlideShowSettingsClasses();
