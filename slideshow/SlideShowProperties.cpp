/*
 * Chooses the default player and transitions from the plug-in registry, stores and loads the
 * general settings, and works out resamplers and picture load sizes from them. In memory classes
 * are held as class pointers, in the stream as names, so loading resolves each name against what
 * is registered at that moment. Plug-ins therefore have to be registered before settings are
 * constructed or loaded, or their classes are not found.
 */
#include "slideshow/SlideShowProperties.h"

#include "framework/OrvStream.h"
#include "framework/Plugins.h"
#include "framework/vcl/ClassRegistry.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/SlideShowInfoProperties.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowPlayerProperties.h"
#include "slideshow/StandardSlideShowPlayerProperties.h"
#include "slideshow/ThumbnailProperties.h"
#include "slideshow/TransitionPlugin.h"

#include <algorithm>
#include <cmath>

const char* const SlideShowPropertiesMainEditorFrameName = "TSlideShowPropertiesMainEditorFrame";
const char* const SlideShowPropertiesSlideShowPlayerEditorFrameName = "TSlideShowPropertiesSlideShowPlayerEditorFrame";
const char* const SlideShowPropertiesSlideShowEndFrameName = "TSlideShowPropertiesSlideShowEndFrame";
const char* const SlideShowPropertiesTransitionFrameName = "TSlideShowPropertiesTransitionFrame";

namespace {

// The player core registers its base class under this name; the settings
// know players only through it.
constexpr const char* PlayerBaseClassName = "TSlideShowPlayer";

// Resamplers of the quality presets 0 to 4: still, moving, third.
constexpr std::uint8_t PresetResamplers[5][3] = {
    {srMitchell, srMitchell, srMitchell},
    {srMitchell, srNearest, srNearest},
    {srDraft, srNearest, srNearest},
    {srNearest, srNearest, srNearest},
    {srMitchell, srNearest, srDraft},
};
// The first mode beyond the preset table. Comparing against it also keeps the table index in
// range, since QualityMode comes from the stream unchecked: a stored 200 simply selects the custom
// fields. A further preset row needs this number raised with it.
constexpr std::uint8_t CustomQualityMode = 5;

// Looked up anew on each call and not cached, so a player core registered later is still found.
const TClass* PlayerBaseClass() { return GetClass(PlayerBaseClassName); }

// Accepts nil, so the result of a class lookup can be passed in directly.
bool IsTransitionClass(const TClass* cls) { return cls != nullptr && cls->InheritsFrom(ClassOf<TTransitionPlugin>()); }

// The registered player plug-in of that name; nil when there is none.
const TClass* FindPlayerClass(const std::string& name) {
  // The empty name is what saving writes for a missing player class; it gives nil like an unknown
  // name.
  const TClass* base = PlayerBaseClass();
  if (base == nullptr || PluginRegistry == nullptr || name.empty()) return nullptr;
  const TClass* cls = PluginRegistry->FindPluginClass(name);
  return cls != nullptr && cls->InheritsFrom(base) ? cls : nullptr;
}

}  // namespace

// Both defaults are a snapshot of the registry at construction; plug-ins registered afterwards do
// not change an existing object.
TSlideShowProperties::TSlideShowProperties()
    : PlayerClass(DefaultPlayerClass()), Transitions(DefaultExcludedTransitions()) {}

const TClass* TSlideShowProperties::DefaultPlayerClass() {
  const TClass* base = PlayerBaseClass();
  if (base == nullptr || PluginRegistry == nullptr) return nullptr;
  // Registration order decides: with several players registered, the earliest one wins.
  for (int i = 0; i < PluginRegistry->GetCount(); ++i) {
    const TClass* cls = PluginRegistry->GetItem(i)->PluginClass();
    if (cls->InheritsFrom(base)) return cls;
  }
  return nullptr;
}

std::vector<const TClass*> TSlideShowProperties::DefaultExcludedTransitions() {
  std::vector<const TClass*> excluded;
  if (PluginRegistry == nullptr) return excluded;
  for (int i = 0; i < PluginRegistry->GetCount(); ++i) {
    const TClass* cls = PluginRegistry->GetItem(i)->PluginClass();
    // The class test has to come first, as only a transition class may be cast to
    // TTransitionPluginClass.
    if (IsTransitionClass(cls) && !static_cast<const TTransitionPluginClass*>(cls)->InRandomByDefault())
      excluded.push_back(cls);
  }
  return excluded;
}

void TSlideShowProperties::GetEditorFrameClassNames(std::string& names) {
  Inherited::GetEditorFrameClassNames(names);
  for (const char* name : {SlideShowPropertiesMainEditorFrameName, SlideShowPropertiesSlideShowPlayerEditorFrameName,
                           SlideShowPropertiesSlideShowEndFrameName, SlideShowPropertiesTransitionFrameName}) {
    // The separator goes in only between names, so an empty list from the base does not start with
    // a blank line.
    if (!names.empty()) names += "\r\n";
    names += name;
  }
}

// The values are told apart by position alone, so LoadFromOrvStream has to read the sub-chunks and
// their fields in exactly this order.
bool TSlideShowProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    stream->BeginWriteSubChunk();
    stream->WriteInteger(DefaultDuration);
    stream->WriteByte(QualityMode);
    stream->WriteByte(CustomResampler);
    stream->WriteByte(FastResampler);
    stream->WriteByte(EndAction);
    stream->WriteBoolean(EndFlag);
    stream->WriteInteger(AspectX);
    stream->WriteInteger(AspectY);
    stream->EndWriteSubChunk();

    stream->BeginWriteSubChunk();
    stream->WriteBoolean(Shuffle);
    stream->EndWriteSubChunk();

    stream->BeginWriteSubChunk();
    stream->WriteBoolean(NoTransitions);
    // Nil entries are left out of the count just as the loop below leaves them out. Three entries
    // with one nil among them give a count of 2 and two names; counting all three would make the
    // reader take a name too many.
    const auto count = std::count_if(Transitions.begin(), Transitions.end(), [](const TClass* cls) { return cls; });
    stream->WriteInteger(static_cast<std::int32_t>(count));
    for (const TClass* cls : Transitions)
      if (cls) stream->WriteString(cls->ClassName());
    stream->EndWriteSubChunk();

    stream->BeginWriteSubChunk();
    // Having no player is stored as an empty name, which makes loading fall back to the default
    // player.
    stream->WriteString(PlayerClass ? PlayerClass->ClassName() : "");
    stream->EndWriteSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TSlideShowProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    stream->BeginReadSubChunk();
    DefaultDuration = stream->GetInteger();
    QualityMode = stream->GetByte();
    CustomResampler = stream->GetByte();
    FastResampler = stream->GetByte();
    EndAction = stream->GetByte();
    EndFlag = stream->GetBoolean();
    AspectX = stream->GetInteger();
    AspectY = stream->GetInteger();
    stream->EndReadSubChunk();

    stream->BeginReadSubChunk();
    Shuffle = stream->GetBoolean();
    stream->EndReadSubChunk();

    stream->BeginReadSubChunk();
    NoTransitions = stream->GetBoolean();
    const std::int32_t count = stream->GetInteger();
    // A negative count is treated as damage and ends the load with False.
    if (count < 0) throw EOrvError(orvWrongFormat);
    // Every name takes at least its length field.
    stream->CheckRemaining(static_cast<std::int64_t>(count) * 4);
    // Cleared only once the count has passed its checks, so a bad count leaves the former
    // exclusions in place. An error further on leaves the names read up to then.
    Transitions.clear();
    for (std::int32_t i = 0; i < count; ++i) {
      // Names no transition class bears are dropped.
      const TClass* cls = GetClass(stream->GetString());
      if (IsTransitionClass(cls)) Transitions.push_back(cls);
    }
    stream->EndReadSubChunk();

    stream->BeginReadSubChunk();
    // A player that is not registered here is replaced by the default one, and its name is not
    // kept: saving again writes the name of the replacement.
    const TClass* player = FindPlayerClass(stream->GetString());
    PlayerClass = player ? player : DefaultPlayerClass();
    stream->EndReadSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Mode 1, for example, gives srMitchell here and srNearest in GetMotionResampler, both from the
// same table row; mode 5 and above gives the custom field.
std::uint8_t TSlideShowProperties::GetResampler() const {
  return QualityMode < CustomQualityMode ? PresetResamplers[QualityMode][0] : CustomResampler;
}

std::uint8_t TSlideShowProperties::GetMotionResampler() const {
  return QualityMode < CustomQualityMode ? PresetResamplers[QualityMode][1] : CustomMotionResampler;
}

// There is no custom field for the third resampler, so custom modes get srNearest.
std::uint8_t TSlideShowProperties::GetThirdResampler() const {
  return QualityMode < CustomQualityMode ? PresetResamplers[QualityMode][2] : std::uint8_t(srNearest);
}

// Both sides are scaled by the square root of the area ratio, which keeps the proportions. In mode
// 0, a 4000 x 3000 picture for a 1024 x 768 target has 12000000 pixels against 4194304, so the
// factor is about 0.5912 and the result 2364 x 1773.
void TSlideShowProperties::LimitPictureSize(std::int32_t targetWidth, std::int32_t targetHeight, std::int32_t& width,
                                            std::int32_t& height) const {
  if (width <= 0 || height <= 0) return;
  // Widened before multiplying: 50000 x 50000 is 2500000000 and would overflow 32 bits.
  const std::int64_t area = static_cast<std::int64_t>(width) * height;
  const std::int64_t targetArea = static_cast<std::int64_t>(targetWidth) * targetHeight;
  if (area <= targetArea) return;
  float factor = 0;
  switch (SizeLimitMode) {
    case 0:
      // A target above the limit, such as 3840 x 2160 with 8294400 pixels, is taken over as it
      // stands; the picture's own proportions play no part in this case.
      if (targetArea > SlideShowPictureSizeLimit) {
        width = targetWidth;
        height = targetHeight;
        return;
      }
      factor = static_cast<float>(std::sqrt(static_cast<double>(SlideShowPictureSizeLimit) / static_cast<double>(area)));
      break;
    case 1: {
      // A factor of 0 switches the limit off.
      if (SizeLimitFactor == 0) return;
      // With factor 4 and an 800 x 600 target the limit is 16 x 480000 = 7680000 pixels. A 4000 x
      // 3000 picture then gets the factor 0.8 and becomes 3200 x 2400.
      const double f = SizeLimitFactor;
      // Rounded half to even, like the rest of the program's rounding.
      const double limit = std::nearbyint(f * f * static_cast<double>(targetArea));
      factor = static_cast<float>(std::sqrt(limit / static_cast<double>(area)));
      break;
    }
    default:
      return;
  }
  // Pictures are never enlarged. One of 1600 x 1200 can be above the target's area yet below the
  // limit; its factor of about 1.48 is cut to 1 and the size stays.
  factor = std::min(factor, 1.0f);
  // A NaN (a negative limit) fails this test too and changes nothing.
  if (!(factor > 0)) return;
  // Truncated: the fraction is dropped, not rounded.
  width = std::max<std::int32_t>(1, static_cast<std::int32_t>(static_cast<double>(width) * factor));
  // At least 1, as truncating could leave a thin picture without any height: 20000000 x 1 gets a
  // factor of about 0.46, which would give 0.
  height = std::max<std::int32_t>(1, static_cast<std::int32_t>(static_cast<double>(height) * factor));
}

// Makes the classes available to lookups by name. A class added here has to be added to
// UnregisterSlideShowSettingsClasses too.
void RegisterSlideShowSettingsClasses() {
  RegisterClass(ClassOf<TSlideShowProperties>());
  RegisterClass(ClassOf<TMusicProperties>());
  RegisterClass(ClassOf<TSlideShowInfoProperties>());
  RegisterClass(ClassOf<TThumbnailProperties>());
  RegisterClass(ClassOf<TSlideShowLogoProperties>());
  RegisterClass(ClassOf<TSlideShowPlayerProperties>());
  RegisterClass(ClassOf<TStandardSlideShowPlayerProperties>());
}

// Goes through the same classes in the reverse order of their registration.
void UnregisterSlideShowSettingsClasses() {
  UnRegisterClass(ClassOf<TStandardSlideShowPlayerProperties>());
  UnRegisterClass(ClassOf<TSlideShowPlayerProperties>());
  UnRegisterClass(ClassOf<TSlideShowLogoProperties>());
  UnRegisterClass(ClassOf<TThumbnailProperties>());
  UnRegisterClass(ClassOf<TSlideShowInfoProperties>());
  UnRegisterClass(ClassOf<TMusicProperties>());
  UnRegisterClass(ClassOf<TSlideShowProperties>());
}
