/*
 * Gives a picture object a caption, a sound file and a transition that brings it in. Preparation
 * measures the caption, lets the base scale the picture, draws the caption onto the result and, in
 * stage 11, sets up the transition on the finished bitmap. The caption renderer, the measured
 * extent and the flags of the current run are shared by preparation, playing and the preview, so
 * BuildCaption has to run before a caption can be placed by its extent. The sound is handed to a
 * separate sound object made by BuildParts. Stored data follows the inherited data as three
 * sub-chunks, for transition, caption and sound, read in the order they are written.
 */
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"

#include "framework/FilenameTools.h"
#include "framework/Plugins.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/PictureLimits.h"
#include "slideshow/Benchmark.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowPlayerInterface.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SoundLists.h"
#include "slideshow/SoundSlideShowObject.h"
#include "slideshow/TextSlideShowObject.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// The version that added FadeOutTime.
constexpr std::int32_t kFirstFadeOutTimeVersion = 770;
// The cost of setting up a transition when there is no benchmark; with one it is passed along to
// EstimateCost.
constexpr std::int64_t kTransitionEstimate = 20;

// A rectangle of four zeros counts as empty too; BuildCaption passes one to say that nothing has
// been measured yet.
bool CaptionExtentEmpty(const TFixedRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

// Whole pixels, rounded.
std::int32_t RoundFixedToPixels(TFixed value) {
  // Adds half a pixel and shifts the fraction out, so halves go up: 1.5 (0x18000) becomes 2 and
  // -1.5 becomes -1. The sum is 64 bits wide so that the largest values do not overflow.
  return static_cast<std::int32_t>((std::int64_t(value) + 0x8000) >> 16);
}

TRect CompositeWholeRect(const TBitmap32* bitmap) { return Rect(0, 0, bitmap->Width(), bitmap->Height()); }

// Moves the box by whole pixels. The sums are made in 64 bits and clamped, so a large shift ends
// at the limit instead of wrapping around.
TFixedRect ShiftedCaptionBox(const TFixedRect& box, std::int64_t dx, std::int64_t dy) {
  return {ClampToFixed(box.Left + dx * FixedOne), ClampToFixed(box.Top + dy * FixedOne),
          ClampToFixed(box.Right + dx * FixedOne), ClampToFixed(box.Bottom + dy * FixedOne)};
}

// Adds to the list it was given and returns that same list; an empty sound name leaves it as it
// was.
IPtr<IStringList> WithSoundName(IPtr<IStringList> names, const std::string& sound) {
  if (!sound.empty()) names->Add(sound);
  return names;
}

}  // namespace

// The renderer is created here once and kept for the object's life, so the other methods use it
// without a null test. FTransition may become null later and has to be tested.
TPicTextSoundCompositeSlideShowObject::TPicTextSoundCompositeSlideShowObject()
    : FTransition(NewObject<TRandomTransitionPlugin>()), FCaptionRenderer(NewObject<TVectorText>()) {
  FCaptionRenderer->SetFontName("Arial");
  FCaptionRenderer->SetFontSize(20);
  FCaptionRenderer->SetStyle(vtsOutlined);
}

TPicTextSoundCompositeSlideShowObject::~TPicTextSoundCompositeSlideShowObject() { FreeParts(); }

std::string TPicTextSoundCompositeSlideShowObject::PluginCaption() {
  return ResourceString("PicTextSoundCompositeSlideShowObject.SBildTextSound", "Bild, Text, Sound");
}

std::string TPicTextSoundCompositeSlideShowObject::PluginDescription() {
  return ResourceString("PicTextSoundCompositeSlideShowObject.SBildTextSoundDescription",
                        "Objekt das ein Bild, einen Text und einen Sound vereint");
}

std::string TPicTextSoundCompositeSlideShowObject::GetDefaultCaption() {
  return ResourceString("PicTextSoundCompositeSlideShowObject.SBildbeschriftung", "Bildbeschriftung");
}

void TPicTextSoundCompositeSlideShowObject::AssignBase(TSlideShowObject* source) {
  Inherited::AssignBase(source);
  // A source of another class gives only what the base copies; transition, caption and sound of
  // this object stay as they are.
  if (!source->InheritsFrom(ClassOf<TPicTextSoundCompositeSlideShowObject>())) return;
  auto* other = static_cast<TPicTextSoundCompositeSlideShowObject*>(source);
  // Cloned, because the transition holds the setup of a run and is owned by its object. A source
  // without a transition removes the one here.
  FTransition.reset(other->FTransition ? other->FTransition->Clone() : nullptr);
  FCaption = other->FCaption;
  FCaptionRenderer->GetFont() = other->FCaptionRenderer->GetFont();
  FCaptionRenderer->TextColor = other->FCaptionRenderer->TextColor;
  FCaptionRenderer->EffectColor = other->FCaptionRenderer->EffectColor;
  FCaptionRenderer->Style = other->FCaptionRenderer->Style;
  FCaptionRenderer->Alignment = other->FCaptionRenderer->Alignment;
  FCaptionRenderer->Antialiased = other->FCaptionRenderer->Antialiased;
  FCaptionRenderer->Clear();
  FCaptionPlacement = other->FCaptionPlacement;
  FCaptionRect = other->FCaptionRect;
  FShowCaption = other->FShowCaption;
  // The name and the length are copied as they are. Going through SetSoundFileName would open the
  // sound file again to measure it.
  FSoundFileName = other->FSoundFileName;
  SoundLength = other->SoundLength;
  UseSoundLength = other->UseSoundLength;
  DuckMusic = other->DuckMusic;
  Volume = other->Volume;
  EndMode = other->EndMode;
  FadeOutTime = other->FadeOutTime;
}

// --- stored data ---

bool TPicTextSoundCompositeSlideShowObject::WriteData(TOrvStreamWinTypes* stream) {
  // A failure of the base or of the transition is only remembered: writing goes on, so that all
  // three sub-chunks are still begun and ended in order. An exception ends the writing at once.
  bool result = Inherited::WriteData(stream);
  try {
    stream->BeginWriteSubChunk();
    if (FTransition) {
      // 1 is followed by the class name and the transition's own settings, 0 by nothing.
      // ReadTransition finds the class again by this name.
      stream->WriteInteger(1);
      stream->WriteString(FTransition->ClassName());
      if (!FTransition->WriteData(stream)) result = false;
    } else {
      stream->WriteInteger(0);
    }
    stream->EndWriteSubChunk();

    stream->BeginWriteSubChunk();
    WriteTextRecord(stream, FCaption, *FCaptionRenderer, FCaptionPlacement, FCaptionRect);
    stream->WriteBoolean(FShowCaption);
    stream->EndWriteSubChunk();

    stream->BeginWriteSubChunk();
    stream->WriteString(FSoundFileName);
    stream->WriteInteger(SoundLength);
    stream->WriteBoolean(UseSoundLength);
    stream->WriteBoolean(DuckMusic);
    stream->WriteInteger(Volume);
    stream->WriteByte(EndMode);
    // ReadSound tests the same version, and the two conditions must stay alike, or the reader
    // expects a number that was not written.
    if (stream->GetFileVersion() >= kFirstFadeOutTimeVersion) stream->WriteInteger(FadeOutTime);
    stream->EndWriteSubChunk();
    return result;
  } catch (...) {
    return false;
  }
}

bool TPicTextSoundCompositeSlideShowObject::ReadData(TOrvStreamWinTypes* stream) {
  if (!Inherited::ReadData(stream)) return false;
  try {
    stream->BeginReadSubChunk();
    ReadTransition(stream);
    // ReadTransition can return before the end of its data, as with a class name it does not find.
    // The caption is then read correctly only because each part has its own sub-chunk.
    stream->EndReadSubChunk();
    stream->BeginReadSubChunk();
    ReadCaption(stream);
    stream->EndReadSubChunk();
    stream->BeginReadSubChunk();
    ReadSound(stream);
    stream->EndReadSubChunk();
    return true;
  } catch (...) {
    // The object can be partly changed by then: an error in the caption leaves the new transition
    // in place.
    return false;
  }
}

// The old transition goes first, so a stored 0 or a class name that is not found leaves the object
// without one.
void TPicTextSoundCompositeSlideShowObject::ReadTransition(TOrvStreamWinTypes* stream) {
  FTransition.reset();
  if (stream->GetInteger() == 0) return;
  const std::string name = stream->GetString();
  if (const TClass* cls = FindTransitionClass(name)) {
    FTransition.reset(CreateAs<TTransitionPlugin>(cls));
    // Settings that do not read leave the transition at its defaults.
    if (!FTransition->ReadData(stream)) FTransition.reset(CreateAs<TTransitionPlugin>(cls));
  }
}

void TPicTextSoundCompositeSlideShowObject::ReadCaption(TOrvStreamWinTypes* stream) {
  TStoredTextRecord record = ReadTextRecord(stream);
  TDoubleRect& rect = record.Rect;
  // Four zeros would be a rectangle without area; they are read as 0, 0, 1, 1, the whole area in
  // relative coordinates.
  if (rect.Left == 0 && rect.Top == 0 && rect.Right == 0 && rect.Bottom == 0) rect = TDoubleRect{0, 0, 1, 1};
  // Read into a local before the first field changes, so that an exception while reading leaves
  // the old caption complete.
  const bool showCaption = stream->GetBoolean();
  FCaption = record.Text;
  // A record without a font keeps the one the renderer has.
  if (record.Font) FCaptionRenderer->GetFont() = *record.Font;
  FCaptionRenderer->TextColor = record.TextColor;
  FCaptionRenderer->EffectColor = record.EffectColor;
  FCaptionRenderer->SetStyle(record.Style);
  FCaptionRenderer->SetAlignment(record.Alignment);
  FCaptionRenderer->Antialiased = record.Antialiased;
  FCaptionRenderer->Clear();
  FCaptionPlacement = record.Placement;
  FCaptionRect = rect;
  FShowCaption = showCaption;
}

void TPicTextSoundCompositeSlideShowObject::ReadSound(TOrvStreamWinTypes* stream) {
  FSoundFileName = stream->GetString();
  SoundLength = stream->GetInteger();
  UseSoundLength = stream->GetBoolean();
  DuckMusic = stream->GetBoolean();
  Volume = stream->GetInteger();
  EndMode = stream->GetByte();
  // Older data has no such number, and the field keeps the value it had before.
  if (stream->GetFileVersion() >= kFirstFadeOutTimeVersion) FadeOutTime = stream->GetInteger();
}

// --- duration and files ---

std::int32_t TPicTextSoundCompositeSlideShowObject::GetDuration() {
  const bool sound = HasSoundFile();
  // The sound decides the duration only when that is asked for, the file is there and its length
  // is known (-1 means unknown). Otherwise the base's duration counts.
  std::int64_t duration = UseSoundLength && sound && SoundLength != -1 ? SoundLength : Inherited::GetDuration();
  // Ducking adds its fade time twice: a length of 5000 with a fade time of 1000 gives 7000. The
  // sum is 64 bits wide and clamped on return.
  if (DuckMusic && sound) duration += 2 * std::int64_t(GetDuckFadeTime(GetSlideShow()));
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(duration, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

void TPicTextSoundCompositeSlideShowObject::SetFileName(const std::string& name) {
  // The first picture given to an object brings along a sound of the same name: "a.jpg" looks for
  // "a.wav". This has to happen before the inherited call, which stores the name and so ends the
  // condition. The resolved name only serves the search; the unresolved one is kept.
  if (GetStoredName().empty() && !name.empty()) {
    const std::string wave = StripFileExt(name) + ".wav";
    const std::string resolved = ResolveFileName(wave);
    if (!resolved.empty() && FileExistsNoDir(resolved)) SetSoundFileName(wave);
  }
  Inherited::SetFileName(name);
}

void TPicTextSoundCompositeSlideShowObject::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  // The old name may be the stored or the resolved one. The test for an empty name keeps an object
  // without a sound from matching an empty oldName. The inherited call follows in either case, so
  // one call can replace both the picture's and the sound's name.
  if (!FSoundFileName.empty() && (oldName == FSoundFileName || oldName == GetResolvedSoundFileName()))
    FSoundFileName = newName;
  Inherited::ReplaceFileName(oldName, newName);
}

IPtr<IStringList> TPicTextSoundCompositeSlideShowObject::GetFileNames() {
  if (!HasSoundFile()) return Inherited::GetFileNames();
  const std::string resolved = GetResolvedSoundFileName();
  // A sound that cannot be resolved is listed under its stored name instead of being dropped.
  return WithSoundName(Inherited::GetFileNames(), resolved.empty() ? FSoundFileName : resolved);
}

IPtr<IStringList> TPicTextSoundCompositeSlideShowObject::GetStoredFileNames() {
  return WithSoundName(Inherited::GetStoredFileNames(), FSoundFileName);
}

// --- caption ---

void TPicTextSoundCompositeSlideShowObject::SetCaption(const std::string& value) {
  // This setter and the ones after it return on an equal value, so that CaptionChanged runs only
  // for a real change. Text and rectangle report ccText, the others ccBitmapLayout.
  if (value == FCaption) return;
  FCaption = value;
  CaptionChanged(ccText);
}

void TPicTextSoundCompositeSlideShowObject::SetCaptionFont(const TFont& font) {
  if (font == FCaptionRenderer->GetFont()) return;
  FCaptionRenderer->GetFont() = font;
  CaptionChanged(ccBitmapLayout);
}

void TPicTextSoundCompositeSlideShowObject::SetCaptionTextColor(TColor32 value) {
  if (value == FCaptionRenderer->TextColor) return;
  FCaptionRenderer->TextColor = value;
  CaptionChanged(ccBitmapLayout);
}

void TPicTextSoundCompositeSlideShowObject::SetCaptionEffectColor(TColor32 value) {
  if (value == FCaptionRenderer->EffectColor) return;
  FCaptionRenderer->EffectColor = value;
  CaptionChanged(ccBitmapLayout);
}

void TPicTextSoundCompositeSlideShowObject::SetCaptionStyle(std::uint8_t value) {
  if (value == FCaptionRenderer->Style) return;
  FCaptionRenderer->SetStyle(value);
  CaptionChanged(ccBitmapLayout);
}

void TPicTextSoundCompositeSlideShowObject::SetCaptionAlignment(std::uint8_t value) {
  if (value == FCaptionRenderer->Alignment) return;
  FCaptionRenderer->SetAlignment(value);
  CaptionChanged(ccBitmapLayout);
}

void TPicTextSoundCompositeSlideShowObject::SetCaptionPlacement(std::uint8_t value) {
  if (value == FCaptionPlacement) return;
  FCaptionPlacement = value;
  CaptionChanged(ccBitmapLayout);
}

void TPicTextSoundCompositeSlideShowObject::SetCaptionRect(const TDoubleRect& rel) {
  if (rel.Left == FCaptionRect.Left && rel.Top == FCaptionRect.Top && rel.Right == FCaptionRect.Right &&
      rel.Bottom == FCaptionRect.Bottom)
    return;
  FCaptionRect = rel;
  // The text was laid out for the old rectangle. DrawTo builds the caption again when the layout
  // is no longer valid.
  FCaptionRenderer->InvalidateLayout();
  CaptionChanged(ccText);
}

void TPicTextSoundCompositeSlideShowObject::SetShowCaption(bool value) {
  if (value == FShowCaption) return;
  FShowCaption = value;
  CaptionChanged(ccBitmapLayout);
}

// Called twice for a caption: with an empty extent to get the room for measuring, then with the
// measured extent for the final box. The output rectangle must start at 0, 0, because its height
// is taken as its bottom edge.
void TPicTextSoundCompositeSlideShowObject::ComputeCaptionBox(const TRect& pictureRect, const TRect& outputRect,
                                                              TFixedRect& box, const TFixedRect& extent) {
  // The first four placements are the text objects' own.
  if (FCaptionPlacement != cpBelowPicture) {
    PlaceTextBox(FCaptionPlacement, outputRect, extent, FCaptionRect, box);
    return;
  }
  // Below the picture: a caption taller than the room there ends at the
  // output's bottom edge.
  const TFixed h = PixelsToFixed(outputRect.Height());
  const TFixed left = PixelsToFixed(pictureRect.Left), right = PixelsToFixed(pictureRect.Right);
  const std::int64_t top = std::int64_t(pictureRect.Bottom) * FixedOne;
  // Nothing measured yet: the caption gets the picture's width and the room from the picture's
  // bottom edge to the output's.
  if (CaptionExtentEmpty(extent)) {
    box = {left, ClampToFixed(top), right, h};
    return;
  }
  // In an output 600 high, a picture ending at 560 and a caption 80 high give a bottom of 640 and
  // a shift of 40, so the box runs from 520 to 600 and covers the picture's last 40 rows. The sums
  // stay in 64 bits until they are clamped.
  const std::int64_t bottom = top + (std::int64_t(extent.Bottom) - extent.Top);
  const std::int64_t shift = std::max<std::int64_t>(0, bottom - h);
  box = {left, ClampToFixed(top - shift), right, ClampToFixed(bottom - shift)};
}

double TPicTextSoundCompositeSlideShowObject::GetScaleFactor(std::int32_t width, std::int32_t height) {
  return ReferenceOutputScale(width, height);
}

// Null for an object that is in no show; callers have to test for it.
TSlideShowProperties* TPicTextSoundCompositeSlideShowObject::ShowSettings() {
  TSlideShow* show = GetSlideShow();
  return show != nullptr ? show->SlideShowProperties() : nullptr;
}

// Only the size of pictureRect matters, not its position. It is raised to at least 1 by 1, so that
// an empty picture still has proportions to place.
TRect TPicTextSoundCompositeSlideShowObject::PlacedPicture(const TRect& pictureRect, const TRect& outputRect) {
  return PlaceRect(std::max(1, pictureRect.Width()), std::max(1, pictureRect.Height()), GetLayoutRect(),
                   GetKeepAspect(), GetScaleToLayout(), GetAlignment(),
                   Rect(0, 0, outputRect.Width(), outputRect.Height()));
}

void TPicTextSoundCompositeSlideShowObject::BuildCaption(const TRect& pictureRect, const TRect& outputRect) {
  const TRect output = Rect(0, 0, outputRect.Width(), outputRect.Height());
  // The scale and the replaced text must be set before measuring, since the extent depends on
  // both.
  FCaptionRenderer->SetScale(static_cast<float>(GetScaleFactor(output.Width(), output.Height())));
  FCaptionRenderer->SetText(ReplaceTextVariables(FCaption, static_cast<IText*>(this), GetSlideShow()));
  FCaptionRenderer->InvalidateLayout();
  FCaptionRenderer->LayoutWidth = 0;
  TFixedRect box{0, 0, PixelsToFixed(output.Width()), PixelsToFixed(output.Height())};
  // The empty extent asks for the full room. DrawInRect then only measures, without a target, and
  // the bounds it returns become FCaptionExtent, by which PrepareBitmap and DrawTo place the
  // caption.
  ComputeCaptionBox(PlacedPicture(pictureRect, output), output, box, TFixedRect{});
  TOwnedObject<TRectList> measured = FCaptionRenderer->DrawInRect(box, nullptr, true);
  TRect bounds;
  measured->GetBounds(bounds);
  FCaptionExtent = {PixelsToFixed(bounds.Left), PixelsToFixed(bounds.Top), PixelsToFixed(bounds.Right),
                    PixelsToFixed(bounds.Bottom)};
  // Quality mode 0 and an object without show settings skip the character bitmaps.
  if (TSlideShowProperties* settings = ShowSettings(); settings != nullptr && settings->QualityMode != 0)
    FCaptionRenderer->BuildCharBitmaps();
}

bool TPicTextSoundCompositeSlideShowObject::BuildCaptionFor(const TRect& outputRect) {
  // A hidden caption counts as success, so the result of PrepareOutput then depends on the picture
  // alone.
  if (!CaptionShown()) return true;
  TRect picture;
  // Without a loaded picture its layout rectangle takes its place, so that a caption can still be
  // placed below it.
  if (FBitmap && !FBitmap->Empty())
    picture = CompositeWholeRect(FBitmap.get());
  else
    RelativeToAbsoluteRect(GetLayoutRect(), Rect(0, 0, outputRect.Width(), outputRect.Height()), picture);
  BuildCaption(picture, outputRect);
  return true;
}

// --- transition ---

bool TPicTextSoundCompositeSlideShowObject::SetupTransition(TSlideShowPlayerInterface* context) {
  // No transition is no failure; ExecuteInitializationStep tells the two apart when it sets
  // FTransitionReady.
  if (!FTransition) return true;
  TSlideShowProperties* settings = ShowSettings();
  // The random transition gets a pointer into the show's settings, not a copy. It is set again at
  // every setup and becomes null when there are no settings.
  if (FTransition->InheritsFrom(ClassOf<TRandomTransitionPlugin>()))
    static_cast<TRandomTransitionPlugin*>(FTransition.get())->ShowList = settings ? &settings->Transitions : nullptr;
  // The transition is set up on the finished bitmap, so this step fails if it runs before the
  // picture is loaded and scaled.
  if (!FBitmap || FBitmap->Empty()) return false;
  TRect output;
  if (context != nullptr) output = context->GetOutputRect();
  TDoubleRect current;
  GetCurrentPosition(current);
  const TRect placed = PlaceRect(FBitmap->Width(), FBitmap->Height(), current, GetKeepAspect(), GetScaleToLayout(),
                                 GetAlignment(), output);
  try {
    return FTransition->Setup(placed, FBitmap.get(), settings != nullptr && settings->QualityMode == 0);
  } catch (...) {
    return false;
  }
}

// --- sound and parts ---

void TPicTextSoundCompositeSlideShowObject::SetSoundFileName(const std::string& name) {
  if (name == FSoundFileName) return;
  FSoundFileName = name;
  // The length of the file before would be a wrong one for this file.
  SoundLength = -1;
  // The sound is opened only to ask its length and released right after. If it cannot be opened,
  // the length stays -1 and GetDuration falls back to the object's own duration.
  if (TOwnedObject<TSlideShowSound> sound = CreateSound()) SoundLength = sound->GetLength();
  CaptionChanged(ccBitmapLayout);
}

TOwnedObject<TSlideShowSound> TPicTextSoundCompositeSlideShowObject::CreateSound() {
  const std::string resolved = GetResolvedSoundFileName();
  if (resolved.empty()) return nullptr;
  return OpenProgramSound(resolved);
}

// Null before BuildParts, after FreeParts and without a sound file. GetSound and StartFade then do
// nothing.
TSoundSlideShowObject* TPicTextSoundCompositeSlideShowObject::GetSoundPart() const {
  if (!FParts) return nullptr;
  for (int i = 0; i < FParts->GetCount(); ++i)
    if (TSlideShowObject* part = FParts->Items(i); part->InheritsFrom(ClassOf<TSoundSlideShowObject>()))
      return static_cast<TSoundSlideShowObject*>(part);
  return nullptr;
}

TSlideShowSound* TPicTextSoundCompositeSlideShowObject::GetSound() {
  TSoundSlideShowObject* part = GetSoundPart();
  return part ? part->GetSound() : nullptr;
}

void TPicTextSoundCompositeSlideShowObject::StartFade(TSlideShowPlayerInterface* player, std::int32_t volume,
                                                      std::int32_t duration) {
  if (TSoundSlideShowObject* part = GetSoundPart()) part->StartFade(player, volume, duration);
}

// The list stays owned by this object. Another call frees the earlier parts, so a part's pointer
// must not be kept beyond it. Without a sound file the list is empty, not null.
TSlideShowObjectList* TPicTextSoundCompositeSlideShowObject::BuildParts() {
  FreeParts();
  FParts.reset(NewObject<TSlideShowObjectList>(nullptr, true));
  if (!HasSoundFile()) return FParts.get();
  auto* sound = NewObject<TSoundSlideShowObject>();
  FParts->Add(sound);
  // The part sees the document through the composite's list without being
  // one of its objects.
  sound->SetOwnerList(GetOwnerList());
  sound->FileName = FSoundFileName;
  sound->SoundLength = SoundLength;
  // The composite's full duration, with any time for ducking, so that the part spans the same time
  // as the object.
  const std::int32_t duration = GetDuration();
  sound->SetDuration(duration);
  sound->SetStartTime(GetStartTime());
  // A sound shorter than the object ends by its own length even if the option is off: 3000 in an
  // object of 5000 sets the flag, 8000 leaves it to the option.
  sound->UseSoundLength = UseSoundLength || (SoundLength != -1 && SoundLength < duration);
  sound->DuckMusic = DuckMusic;
  sound->Volume = Volume;
  sound->EndMode = EndMode;
  return FParts.get();
}

void TPicTextSoundCompositeSlideShowObject::FreeParts() { FParts.reset(); }

// --- playing ---

void TPicTextSoundCompositeSlideShowObject::FillInitializationStage(TSlideShowPlayerInterface* target,
                                                                    std::int32_t stage) {
  Inherited::FillInitializationStage(target, stage);
  TSlideShowObjectInitializationList* list = GetInitializationList();
  if (list == nullptr) return;
  // Adds the step when stage 11 is asked for, or all stages while the list has not reached 11.
  if (stage != 11 && !(stage == isAllStages && list->GetStage() < 11)) return;
  // A show without transitions plays this run without one; the object keeps
  // its transition.
  if (TSlideShowProperties* settings = ShowSettings(); settings != nullptr && settings->NoTransitions) return;
  std::int64_t estimate = kTransitionEstimate;
  if (TBenchmark* benchmark = target ? target->GetBenchmark() : nullptr)
    estimate = benchmark->EstimateCost("iTransition", CreateIntegerBenchmarkValue(0), kTransitionEstimate);
  // This step is carried out by ExecuteInitializationStep under key 11.
  list->Add(NewObject<TSlideShowObjectInitialization>(11, 11, ClampCost(estimate)));
}

bool TPicTextSoundCompositeSlideShowObject::ExecuteInitializationStep(TBitmap32* source,
                                                                      TSlideShowPlayerInterface* target,
                                                                      std::int32_t key) {
  if (key != 11) return Inherited::ExecuteInitializationStep(source, target, key);
  CreatePlayState();
  TStopWatch watch;
  const bool ok = SetupTransition(target);
  // Success alone is not enough: without a transition the setup succeeds too, and PlayFrame must
  // then use the base.
  FTransitionReady = ok && FTransition != nullptr;
  if (!ok) SetLoadFailed(true);
  // Only successful setups are recorded, so that a quick failure does not lower the estimate
  // FillInitializationStage asks for under the same name.
  if (ok && target != nullptr && target->GetBenchmark() != nullptr) {
    auto value = CreateIntegerBenchmarkValue(0);
    value->Cost = watch.GetTime();
    target->GetBenchmark()->Record("iTransition", std::move(value));
  }
  return ok;
}

bool TPicTextSoundCompositeSlideShowObject::PrepareBitmap(const TRect& targetRect, std::int32_t resampler, bool skip,
                                                          TOwnedObject<TBitmap32Imp>& bmp) {
  if (!bmp || skip) return true;
  // Both values may come from an earlier preparation that had joined picture and caption, so they
  // go back to the plain picture first.
  FCaptionBlends = false;
  if (FPlayState) FPlayState->CurrentRect = GetLayoutRect();
  const bool caption = CaptionShown();
  const TRect output = Rect(0, 0, targetRect.Width(), targetRect.Height());
  // Taken from the unscaled picture, before the base works on bmp. The caption is placed by this
  // rectangle both here and in the joined bitmap.
  const TRect placed = PlaceRect(bmp->Width(), bmp->Height(), GetLayoutRect(), GetKeepAspect(),
                                 GetScaleToLayout(), GetAlignment(), output);
  if (caption) BuildCaption(placed, output);
  // The picture scaled (and with FillBackground on its background) as any
  // picture; the caption goes onto that.
  if (!Inherited::PrepareBitmap(targetRect, resampler, false, bmp)) return false;
  if (!caption || !bmp) return true;
  TFixedRect box{0, 0, PixelsToFixed(output.Width()), PixelsToFixed(output.Height())};
  ComputeCaptionBox(placed, output, box, FCaptionExtent);
  try {
    // With a filled background the bitmap covers the whole output, so the box fits without
    // shifting.
    if (GetFillBackground()) {
      FCaptionRenderer->DrawInRect(box, bmp.get(), false);
    } else {
      const TRect boxPixels = Rect(RoundFixedToPixels(box.Left), RoundFixedToPixels(box.Top),
                                   RoundFixedToPixels(box.Right), RoundFixedToPixels(box.Bottom));
      // The smallest rectangle around both: a picture at 100, 100 to 500, 400 and a caption box at
      // 100, 400 to 500, 450 give a bitmap of 400 by 350. The picture is drawn at 0, 0 in it and
      // the caption box begins at 0, 300.
      const TRect joined = Rect(std::min(placed.Left, boxPixels.Left), std::min(placed.Top, boxPixels.Top),
                                std::max(placed.Right, boxPixels.Right), std::max(placed.Bottom, boxPixels.Bottom));
      // Tested before the memory is requested, because a caption box far from the picture can make
      // the joined rectangle very large.
      if (!PictureSizeAllowed(joined.Width(), joined.Height())) return false;
      TOwnedObject<TBitmap32Imp> prepared(NewObject<TBitmap32Imp>());
      SetBitmap32Resampler(prepared.get(), resampler);
      prepared->SetSize(joined.Width(), joined.Height());
      prepared->Clear(0);
      // Opaque and at full alpha, so that the picture's pixels are copied unchanged, their alpha
      // included.
      bmp->SetDrawMode(dmOpaque);
      bmp->SetMasterAlpha(255);
      prepared->Draw(placed.Left - joined.Left, placed.Top - joined.Top, bmp.get());
      // Merged, so that the caption's edges keep their coverage as alpha
      // over the transparent bitmap.
      prepared->SetCombineMode(cmMerge);
      FCaptionRenderer->DrawInRect(ShiftedCaptionBox(box, -joined.Left, -joined.Top), prepared.get(), false);
      prepared->SetCombineMode(cmBlend);
      if (FPlayState && output.Width() > 0 && output.Height() > 0) {
        // Each edge half a pixel away from 0: mapping the rectangle back onto
        // the output truncates toward 0, and must land on the same pixels.
        const auto relative = [](std::int32_t pixel, std::int32_t size) {
          // Pixel 100 of 800 is stored as 100.5 / 800; multiplied by 800 again it is about 100.5
          // and truncates to 100. Likewise -20 becomes -20.5 and truncates to -20.
          return (pixel < 0 ? pixel - 0.5 : pixel + 0.5) / size;
        };
        FPlayState->CurrentRect =
            TDoubleRect{relative(joined.Left, output.Width()), relative(joined.Top, output.Height()),
                        relative(joined.Right, output.Width()), relative(joined.Bottom, output.Height())};
      }
      // Around a caption outside the picture the bitmap is transparent: this
      // run draws it blended.
      FCaptionBlends = boxPixels.Left < placed.Left || boxPixels.Top < placed.Top || boxPixels.Right > placed.Right ||
                       boxPixels.Bottom > placed.Bottom;
      // Replaced only when the joined bitmap is finished; an exception before this leaves bmp with
      // the picture the base prepared.
      bmp = std::move(prepared);
    }
  } catch (...) {
    return false;
  }
  // Has to come after FCaptionBlends is set, because GetPlayDrawMode answers by it.
  ApplyDrawMode(bmp.get(), GetPlayDrawMode());
  return true;
}

std::uint8_t TPicTextSoundCompositeSlideShowObject::GetPlayDrawMode() {
  return FCaptionBlends ? bdmBlend : Inherited::GetPlayDrawMode();
}

std::int32_t TPicTextSoundCompositeSlideShowObject::PlayFrame(TSlideShowPlayerInterface* player, bool drawStatic) {
  const std::int64_t time = player->GetShowTime() - GetStartTime();
  const auto transitionTime =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(time, std::numeric_limits<std::int32_t>::min(),
                                                         std::numeric_limits<std::int32_t>::max()));
  // Static drawing, a failed load and a finished transition all go to the base's drawing below.
  if (FTransitionReady && FTransition && !drawStatic && FBitmap && !FBitmap->Empty() && !GetLoadFailed() &&
      !FTransition->IsDone(transitionTime)) {
    // Calls the more distant base directly, passing over the picture classes' PlayFrame, since the
    // transition draws the picture here.
    TPreviewEditorSlideShowObject::PlayFrame(player, drawStatic);
    ClearDirtyRects();
    if (TSlideShowProperties* settings = ShowSettings())
      SetBitmap32Resampler(FBitmap.get(), settings->GetMotionResampler());
    FTransition->SetSourceRect(CompositeWholeRect(FBitmap.get()));
    FTransition->SetAlpha(255);
    const TRect area = FTransition->PrepareFrame(transitionTime, player->GetBackBuffer());
    // If the transition draws nothing, control falls through to the base, so the picture still
    // appears in this frame.
    if (FTransition->Draw(transitionTime, player->GetBackBuffer())) {
      AddDirtyRect(area);
      return -1;
    }
  }
  return Inherited::PlayFrame(player, drawStatic);
}

// Ends the run but keeps the transition object for the next one. FTransitionReady must be cleared,
// because a following run without transitions has no step that would set it again.
void TPicTextSoundCompositeSlideShowObject::StopPlaying() {
  Inherited::StopPlaying();
  if (FTransition) FTransition->Finish();
  FCaptionRenderer->Clear();
  FreePlayState();
  FCaptionBlends = false;
  FTransitionReady = false;
}

// --- IVisible ---

std::int32_t TPicTextSoundCompositeSlideShowObject::DrawTo(TBitmap32* target, bool preview, bool merge) {
  if (target == nullptr) return 0;
  const TRect whole = CompositeWholeRect(target);
  // During a run the bitmap already contains the caption, so it is drawn once at the prepared
  // rectangle and the caption is not drawn again.
  if (!preview && FPlayState) {
    // Where preparation put the picture with its caption.
    DrawAtRect(target, FPlayState->CurrentRect, whole, 255, merge, false);
    return 0;
  }
  Inherited::DrawTo(target, preview, merge);
  if (!preview || !CaptionShown()) return 0;
  // The layout is built on demand, for instance after the caption's rectangle has changed. It also
  // measures the extent used for the box below.
  if (!FCaptionRenderer->LayoutValid) BuildCaptionFor(whole);
  TRect placed;
  GetPlacementRect(whole.Width(), whole.Height(), placed);
  TFixedRect box{0, 0, PixelsToFixed(whole.Width()), PixelsToFixed(whole.Height())};
  ComputeCaptionBox(placed, whole, box, FCaptionExtent);
  FCaptionRenderer->DrawInRect(box, target, false);
  return 0;
}

bool TPicTextSoundCompositeSlideShowObject::PrepareOutput(TBitmap32* target) {
  bool ok = Inherited::PrepareOutput(target);
  // The caption is built first and the picture's result joined afterwards, so that a picture that
  // failed to load does not keep its caption from being built.
  ok = BuildCaptionFor(target != nullptr ? CompositeWholeRect(target) : TRect{}) && ok;
  if (TPreviewEditorBase* editor = GetEditor()) editor->SetPrepared(ok);
  return ok;
}

// Answers with the flag PrepareOutput left in the editor; without an editor the output never
// counts as ready.
bool TPicTextSoundCompositeSlideShowObject::IsOutputReady() {
  TPreviewEditorBase* editor = GetEditor();
  return editor != nullptr && editor->GetPrepared();
}

void TPicTextSoundCompositeSlideShowObject::ReleaseOutput() {
  Inherited::ReleaseOutput();
  FCaptionRenderer->Clear();
}

// Builds only the caption again; the loaded picture stays as it is.
void TPicTextSoundCompositeSlideShowObject::UpdateOutput(TBitmap32* target) {
  BuildCaptionFor(target != nullptr ? CompositeWholeRect(target) : TRect{});
}

TOwnedObject<TPreviewEditorBase> TPicTextSoundCompositeSlideShowObject::CreateEditor() {
  return CreatePreviewEditorByName("TPicTextSoundPreviewEditor");
}

// --- registration ---

void RegisterPicTextSoundCompositeSlideShowObjectClasses() {
  RegisterClass(ClassOf<TPicTextSoundCompositeSlideShowObject>());
  if (PluginRegistry) PluginRegistry->RegisterPlugin(ClassOf<TPicTextSoundCompositeSlideShowObject>());
}

// Takes the class out in the reverse order of registration. Either function also works while there
// is no plug-in registry.
void UnregisterPicTextSoundCompositeSlideShowObjectClasses() {
  if (PluginRegistry) PluginRegistry->UnregisterPlugin(ClassOf<TPicTextSoundCompositeSlideShowObject>());
  UnRegisterClass(ClassOf<TPicTextSoundCompositeSlideShowObject>());
}
