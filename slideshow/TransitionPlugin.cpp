/*
 * Gives transitions their common state and default behaviour, and builds on that a random
 * transition that hands its drawing to another one. Its Setup creates the registered transitions
 * through TTransitionPluginList, keeps one and passes the later frame calls on to it, so Setup has
 * to come before PrepareFrame, Draw and IsDone. The free functions at the end turn stored class
 * names, and the numbers and names of older files, into classes or new transitions. PluginRegistry
 * is the shared source of the classes and may be null.
 */
#include "slideshow/TransitionPlugin.h"

#include "framework/Localizer.h"
#include "framework/OrvStream.h"
#include "framework/vcl/ClassRegistry.h"
#include "pictures/Bitmap32.h"
#include "slideshow/PicTransitions.h"
#include "platform/Random.h"
#include "platform/StringConv.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr TResourceString SZufaelligeUeberblendung{"TransitionPlugin.SZufaelligeUeberblendung",
                                                   "Zufällige Überblendung"};

// The file versions from which a random transition stores its own list.
constexpr std::int32_t OwnListFileVersion = 774;

}  // namespace

// --- TTransitionPlugin ---

TTransitionPlugin::~TTransitionPlugin() { TTransitionPlugin::Finish(); }

// Copies settings, not the state of a run: Rect, SourceRect, Bitmap, QualityFlag and the ratios
// come from Setup, the setters or ComputeScale, so a clone has to be set up before it draws.
void TTransitionPlugin::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TTransitionPlugin*>(source)) {
    Duration = other->Duration;
    Alpha = other->Alpha;
  }
  Inherited::Assign(source);
}

std::string TTransitionPlugin::PluginCopyright() { return "Copyright © 2026 Vantora"; }

TPluginVersion TTransitionPlugin::PluginVersion() { return {"1.0", ""}; }

const TClass* TTransitionPlugin::GetPropertyFrameClass() { return GetClass("TTransitionPropertyFrame"); }

std::unique_ptr<TStringList> TTransitionPlugin::CreateInfoList() { return std::make_unique<TStringList>(); }

TRect TTransitionPlugin::GetRect() { return Rect; }
void TTransitionPlugin::SetRect(const TRect& r) { Rect = r; }
std::string TTransitionPlugin::GetPropertyFrameClassName() { return {}; }
std::uint8_t TTransitionPlugin::GetAlpha() { return Alpha; }
TRect TTransitionPlugin::GetSourceRect() { return SourceRect; }
void TTransitionPlugin::SetAlpha(std::uint8_t a) { Alpha = a; }
void TTransitionPlugin::SetSourceRect(const TRect& r) { SourceRect = r; }

void TTransitionPlugin::DrawPart(TBitmap32* target, const TRect& dstRect, const TRect& srcRect) {
  if (Bitmap == nullptr || target == nullptr) return;
  Bitmap->DrawTo(target, dstRect, srcRect);
}

// Relates both rectangles to the bitmap size. A 200 x 100 bitmap with a SourceRect of 100 x 50 and
// a Rect of 400 x 100 gives ScaleX and ScaleY 0.5, RectScaleX 2 and RectScaleY 1.
void TTransitionPlugin::ComputeScale() {
  // An empty bitmap gives nothing to divide by: the ratios are 0 then.
  float bw = Bitmap ? static_cast<float>(Bitmap->Width()) : 0.0f;
  float bh = Bitmap ? static_cast<float>(Bitmap->Height()) : 0.0f;
  auto ratio = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
  ScaleX = ratio(static_cast<float>(SourceRect.Width()), bw);
  ScaleY = ratio(static_cast<float>(SourceRect.Height()), bh);
  RectScaleX = ratio(static_cast<float>(Rect.Width()), bw);
  RectScaleY = ratio(static_cast<float>(Rect.Height()), bh);
}

TTransitionPlugin* TTransitionPlugin::Clone() {
  // ClassType is the class of the object itself, so a descendant is cloned as what it is, and the
  // virtual Assign brings its own fields along.
  TTransitionPlugin* copy = CreateAs<TTransitionPlugin>(ClassType());
  try {
    copy->Assign(this);
  } catch (...) {
    copy->Free();
    throw;
  }
  return copy;
}

bool TTransitionPlugin::Setup(const TRect& r, TBitmap32* bitmap, bool qualityFlag) {
  Rect = r;
  // The bitmap is borrowed: the pointer is used in later calls, so the caller has to keep the
  // bitmap alive until the run is over.
  Bitmap = bitmap;
  QualityFlag = qualityFlag;
  return true;
}

// The destructor names this version explicitly because a virtual call made there no longer reaches
// descendants; a descendant's own Finish does not run from it.
void TTransitionPlugin::Finish() {}

TRect TTransitionPlugin::PrepareFrame(std::int32_t, TBitmap32*) {
  ComputeScale();
  return Rect;
}

bool TTransitionPlugin::Draw(std::int32_t, TBitmap32*) { return true; }

// The end time itself still belongs to the transition: with Duration 1000, t = 1000 is not done
// and 1001 is. A frame can thus be drawn at Progress 1.
bool TTransitionPlugin::IsDone(std::int32_t t) { return Duration < t; }

void TTransitionPlugin::Randomize() {}

const TClass* TTransitionPlugin::ResolvePropertyFrameClass() {
  std::string name = GetPropertyFrameClassName();
  if (!name.empty()) return GetClass(name);
  return TransitionClassType()->GetPropertyFrameClass();
}

bool TTransitionPlugin::WriteData(TOrvStream* stream) {
  try {
    stream->WriteBoolean(false);
    stream->WriteInteger(Duration);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool TTransitionPlugin::ReadData(TOrvStream* stream) {
  try {
    stream->GetBoolean();
    Duration = stream->GetInteger();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

void TTransitionPlugin::ApplyAlpha() {
  if (Bitmap == nullptr) return;
  // Both alphas are multiplied on the 0 to 255 scale: 128 with 255 gives 128, 128 with 128 gives
  // 64. The product is stored in the bitmap, so a second call on the same bitmap fades it further.
  std::uint32_t master = Alpha * Bitmap->MasterAlpha() / 255;
  Bitmap->SetMasterAlpha(master);
  if (master != 255) Bitmap->SetDrawMode(dmBlend);
}

float TTransitionPlugin::Progress(std::int32_t t) const {
  // No 0/0: a transition without length is over at once. A time before the
  // start (which the players never hand in) counts as the start.
  if (Duration <= 0) return 1.0f;
  float p = static_cast<float>(t) / static_cast<float>(Duration);
  return std::clamp(p, 0.0f, 1.0f);
}

// --- TRandomTransitionPlugin ---

TRandomTransitionPlugin::~TRandomTransitionPlugin() { FreeChosen(); }

void TRandomTransitionPlugin::FreeChosen() {
  TTransitionPlugin* chosen = FChosen;
  FChosen = nullptr;
  if (chosen) chosen->Free();
}

void TRandomTransitionPlugin::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TRandomTransitionPlugin*>(source)) {
    UseOwnList = other->UseOwnList;
    OwnList = other->OwnList;
  }
  Inherited::Assign(source);
}

std::string TRandomTransitionPlugin::PluginCaption() { return LoadResString(SZufaelligeUeberblendung); }

std::unique_ptr<TStringList> TRandomTransitionPlugin::CreateInfoList() {
  auto joined = std::make_unique<TStringList>();
  TTransitionPluginList list(PluginRegistry);
  try {
    for (int i = 0; i < list.Count(); ++i) {
      TTransitionPlugin* item = list.Item(i);
      // Its own kind is skipped, as this function would otherwise call itself without end.
      if (item->InheritsFrom(ClassOf<TRandomTransitionPlugin>())) continue;
      std::unique_ptr<TStringList> info = item->TransitionClassType()->CreateInfoList();
      if (info) joined->AddStrings(info.get());
    }
  } catch (...) {
    list.FreeAllExcept(nullptr);
    throw;
  }
  list.FreeAllExcept(nullptr);
  return joined;
}

std::string TRandomTransitionPlugin::GetPropertyFrameClassName() { return "TRandomTransitionPropertyFrame"; }

// This accessor and those below reach the chosen transition once Setup has picked one, and this
// object's own fields before that. Setup does not hand over alpha or source rectangle, so values
// set earlier stay in this object.
TRect TRandomTransitionPlugin::GetRect() { return FChosen ? FChosen->GetRect() : Inherited::GetRect(); }

void TRandomTransitionPlugin::SetRect(const TRect& r) {
  if (FChosen)
    FChosen->SetRect(r);
  else
    Inherited::SetRect(r);
}

std::uint8_t TRandomTransitionPlugin::GetAlpha() { return FChosen ? FChosen->GetAlpha() : Inherited::GetAlpha(); }

TRect TRandomTransitionPlugin::GetSourceRect() {
  return FChosen ? FChosen->GetSourceRect() : Inherited::GetSourceRect();
}

void TRandomTransitionPlugin::SetAlpha(std::uint8_t a) {
  if (FChosen)
    FChosen->SetAlpha(a);
  else
    Inherited::SetAlpha(a);
}

void TRandomTransitionPlugin::SetSourceRect(const TRect& r) {
  if (FChosen)
    FChosen->SetSourceRect(r);
  else
    Inherited::SetSourceRect(r);
}

bool TRandomTransitionPlugin::Setup(const TRect& r, TBitmap32* bitmap, bool qualityFlag) {
  FreeChosen();
  {
    TTransitionPluginList list(PluginRegistry);
    TTransitionPlugin* chosen = nullptr;
    try {
      // With UseOwnList the pick is limited to OwnList; without it ShowList holds the classes to
      // leave out. An empty OwnList therefore yields nothing, and so does an empty registry.
      chosen = list.PickRandom(ClassOf<TRandomTransitionPlugin>(), UseOwnList ? &OwnList : ShowList, UseOwnList);
    } catch (...) {
      list.FreeAllExcept(nullptr);
      throw;
    }
    // The chosen one changes owner here: the list frees the rest, and FChosen keeps it until the
    // next Setup or the destructor. With nothing chosen the list is emptied.
    list.FreeAllExcept(chosen);
    FChosen = chosen;
  }
  // Without a choice the base class takes over: its Draw paints nothing and reports success, and
  // the run lasts for Duration.
  if (FChosen == nullptr) return Inherited::Setup(r, bitmap, qualityFlag);
  QualityFlag = qualityFlag;
  FChosen->QualityFlag = qualityFlag;
  // Duration and the random settings have to be in place before the chosen transition's Setup,
  // which may work with them.
  FChosen->Duration = Duration;
  FChosen->Randomize();
  return FChosen->Setup(r, bitmap, qualityFlag);
}

void TRandomTransitionPlugin::Finish() {
  Inherited::Finish();
  if (FChosen) FChosen->Finish();
}

TRect TRandomTransitionPlugin::PrepareFrame(std::int32_t t, TBitmap32* target) {
  return FChosen ? FChosen->PrepareFrame(t, target) : Inherited::PrepareFrame(t, target);
}

bool TRandomTransitionPlugin::Draw(std::int32_t t, TBitmap32* target) {
  return FChosen ? FChosen->Draw(t, target) : Inherited::Draw(t, target);
}

bool TRandomTransitionPlugin::IsDone(std::int32_t t) { return FChosen ? FChosen->IsDone(t) : Inherited::IsDone(t); }

bool TRandomTransitionPlugin::WriteData(TOrvStream* stream) {
  if (!Inherited::WriteData(stream)) return false;
  try {
    stream->BeginWriteSubChunk();
    std::uint8_t useOwn = UseOwnList ? 1 : 0;
    stream->WriteBuffer(&useOwn, 1);
    stream->WriteInteger(static_cast<std::int32_t>(OwnList.size()));
    for (const TClass* cls : OwnList) stream->WriteClass(cls);
    stream->EndWriteSubChunk();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool TRandomTransitionPlugin::ReadData(TOrvStream* stream) {
  if (!Inherited::ReadData(stream)) return false;
  // A record of version 773 ends after the base data, so UseOwnList and OwnList stay untouched.
  if (stream->GetFileVersion() < OwnListFileVersion) return true;
  bool inSubChunk = false;
  try {
    stream->BeginReadSubChunk();
    // Tells the handler whether a sub-chunk is open. It is reset before EndReadSubChunk below, so
    // that a failure in that call is not followed by a second one.
    inSubChunk = true;
    std::uint8_t useOwn = 0;
    stream->ReadBuffer(&useOwn, 1);
    UseOwnList = useOwn != 0;
    OwnList.clear();
    std::int32_t count = stream->GetInteger();
    // Every name takes at least its 4-byte length.
    if (count > 0) stream->CheckRemaining(static_cast<std::int64_t>(count) * 4);
    for (std::int32_t i = 0; i < count; ++i) {
      const TClass* cls = stream->GetClassRef();
      // Only transition classes: an unknown name, or a class of another
      // kind, would be drawn as a transition it is not.
      if (cls && cls->InheritsFrom(ClassOf<TTransitionPlugin>())) OwnList.push_back(cls);
    }
    inSubChunk = false;
    stream->EndReadSubChunk();
    return true;
  } catch (const Exception&) {
    // Leaves the sub-chunk even after an error, so that the stream's nesting stays balanced for
    // the caller. A further error changes nothing: the answer is false already.
    if (inSubChunk) {
      try {
        stream->EndReadSubChunk();
      } catch (const Exception&) {
      }
    }
    return false;
  }
}

// --- TTransitionPluginList ---

TTransitionPluginList::TTransitionPluginList(TPlugins* registry) {
  if (registry == nullptr) return;
  TPlugins* classes = registry->GetPluginsOfClass(ClassOf<TTransitionPlugin>());
  if (classes == nullptr) return;
  try {
    for (int i = 0; i < classes->GetCount(); ++i)
      FItems.push_back(CreateAs<TTransitionPlugin>(classes->GetItem(i)->PluginClass()));
  } catch (...) {
    // The destructor does not run when a constructor throws, so the items made so far have to be
    // freed here, along with the class list fetched for this call.
    classes->Free();
    FreeAllExcept(nullptr);
    throw;
  }
  classes->Free();
}

TTransitionPlugin* TTransitionPluginList::PickRandom(const TClass* excludeClass, const TClassList* classes,
                                                    bool mode) {
  // Draws without putting back until an item is accepted, so at most FItems.size() draws are made.
  // mode true admits just the classes in the list, mode false just those not in it; a null list
  // thus rejects everything in the first case and by itself nothing in the second. The item still
  // belongs to this object until the caller hands it to FreeAllExcept.
  if (FItems.empty()) return nullptr;
  std::vector<int> candidates(FItems.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) candidates[i] = static_cast<int>(i);
  auto listed = [classes](const TClass* cls) {
    return classes && std::find(classes->begin(), classes->end(), cls) != classes->end();
  };
  while (!candidates.empty()) {
    std::int32_t pos = Random(static_cast<std::int32_t>(candidates.size()));
    TTransitionPlugin* item = FItems[static_cast<std::size_t>(candidates[static_cast<std::size_t>(pos)])];
    const TClass* cls = item->ClassType();
    // Descendants of the excluded class count as it: a random transition
    // choosing a random transition would build its list again and again.
    bool rejected = (excludeClass && cls->InheritsFrom(excludeClass)) || (!mode && listed(cls)) ||
                    (mode && !listed(cls));
    if (!rejected) return item;
    // The numbers are positions in FItems, which stays as it is: from {0, 1, 2} with pos 1
    // rejected {0, 2} is left, and a next pos 1 means item 2.
    candidates.erase(candidates.begin() + pos);
  }
  return nullptr;
}

void TTransitionPluginList::FreeAllExcept(TTransitionPlugin* keep) {
  // Runs from the back so that erasing does not shift the items still to come. keep stays in
  // FItems though the caller owns it from then on; null empties the list.
  for (std::size_t i = FItems.size(); i-- > 0;) {
    TTransitionPlugin* item = FItems[i];
    if (item == keep) continue;
    FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
    item->Free();
  }
}

// --- older names ---

namespace {

struct TOldTransitionName {
  std::string_view OldName;
  const TClass* Class;
};

// The names of the older file formats, in the order their files number
// them; names that differ only in direction or size give the same class with
// its defaults.
const std::array<TOldTransitionName, 32>& OldTransitionNames() {
  // The position is the number used in the files: index 4 is "TTPStripeTopTransition". Entries
  // must therefore not be moved, left out or respelled, not even "Spriral", since
  // CreateOldTransition compares the text.
  static const std::array<TOldTransitionName, 32> oldNames{{
      {"", nullptr},
      {"TTPRandomTransition", ClassOf<TRandomTransitionPlugin>()},
      {"TTPBlindTopTransition", ClassOf<TBlindTransitionPlugin>()},
      {"TTPBlindBottomTransition", ClassOf<TBlindTransitionPlugin>()},
      {"TTPStripeTopTransition", ClassOf<TStripeTransitionPlugin>()},
      {"TTPStripeBottomTransition", ClassOf<TStripeTransitionPlugin>()},
      {"TTPBlindLeftTransition", ClassOf<TBlindTransitionPlugin>()},
      {"TTPBlindRightTransition", ClassOf<TBlindTransitionPlugin>()},
      {"TTPMovePictureTopTransition", ClassOf<TMovePictureTransitionPlugin>()},
      {"TTPMovePictureBottomTransition", ClassOf<TMovePictureTransitionPlugin>()},
      {"TTPMovePictureLeftTransition", ClassOf<TMovePictureTransitionPlugin>()},
      {"TTPMovePictureRightTransition", ClassOf<TMovePictureTransitionPlugin>()},
      {"TTPStripeTopBottomTransition", ClassOf<TStripeTransitionPlugin>()},
      {"TTPBoxAllSimultaneousTransition", ClassOf<TBoxAllSimultaneousTransitionPlugin>()},
      {"TTPBoxTopLeftToBottomRightTransition", ClassOf<TBoxTopLeftToBottomRightTransitionPlugin>()},
      {"TTPBoxTopRightToBottomLeftTransition", ClassOf<TBoxTopRightToBottomLeftTransitionPlugin>()},
      {"TTPBoxBottomRightToTopLeftTransition", ClassOf<TBoxBottomRightToTopLeftTransitionPlugin>()},
      {"TTPBoxBottomLeftToTopRightTransition", ClassOf<TBoxBottomLeftToTopRightTransitionPlugin>()},
      {"TTPBoxRandomLargeTransition", ClassOf<TBoxRandomTransitionPlugin>()},
      {"TTPBoxRandomMediumTransition", ClassOf<TBoxRandomTransitionPlugin>()},
      {"TTPBoxRandomSmallTransition", ClassOf<TBoxRandomTransitionPlugin>()},
      {"TTPBoxCircleGrowTransition", ClassOf<TBoxCircleGrowTransitionPlugin>()},
      {"TTPBoxCircleShrinkTransition", ClassOf<TBoxCircleShrinkTransitionPlugin>()},
      {"TTPBoxCircleRingTransition", ClassOf<TBoxCircleRingTransitionPlugin>()},
      {"TTPBoxMODEffektTransition", ClassOf<TBoxMODEffectTransitionPlugin>()},
      {"TTPBoxSmallCirclesTransition", ClassOf<TBoxSmallCirclesTransitionPlugin>()},
      {"TTPBoxRadarTransition", ClassOf<TBoxRadarTransitionPlugin>()},
      {"TTPBoxSpriralRadarTransition", ClassOf<TBoxSpiralRadarTransitionPlugin>()},
      {"TTPBoxQuarterRadarTransition", ClassOf<TBoxQuarterRadarTransitionPlugin>()},
      {"TTPBoxQuarterSpiralRadarTransition", ClassOf<TBoxQuarterSpiralRadarTransitionPlugin>()},
      {"TTPAlphablending", ClassOf<TAlphablendingTransitionPlugin>()},
      {"TTPAlphablendingSmoother", ClassOf<TAlphablendingTransitionPlugin>()},
  }};
  return oldNames;
}

}  // namespace

std::string OldTransitionName(std::int32_t index) {
  const auto& names = OldTransitionNames();
  // A number out of range gives the same empty name as number 0, and CreateOldTransition turns
  // both into null.
  if (index < 0 || index >= static_cast<std::int32_t>(names.size())) return std::string();
  return std::string(names[static_cast<std::size_t>(index)].OldName);
}

TTransitionPlugin* CreateOldTransition(const std::string& name) {
  for (const TOldTransitionName& entry : OldTransitionNames()) {
    if (!SameText(entry.OldName, name)) continue;
    return entry.Class ? CreateAs<TTransitionPlugin>(entry.Class) : nullptr;
  }
  return nullptr;
}

const TClass* FindTransitionClass(const std::string& name) {
  const TClass* cls = PluginRegistry ? PluginRegistry->FindPluginClass(name) : nullptr;
  if (cls == nullptr) cls = GetClass(name);
  // GetClass can find classes of other kinds too, hence the test: a result can be handed to
  // CreateAs<TTransitionPlugin> without another look at its kind.
  if (cls == nullptr || !cls->InheritsFrom(ClassOf<TTransitionPlugin>())) return nullptr;
  return cls;
}

void RegisterTransitionPlugins() {
  // From here on TTransitionPluginList creates a random transition among its items too, which is
  // why Setup and CreateInfoList leave that class out.
  if (PluginRegistry) PluginRegistry->RegisterPlugin(ClassOf<TRandomTransitionPlugin>());
}

void UnregisterTransitionPlugins() {
  if (PluginRegistry) PluginRegistry->UnregisterPlugin(ClassOf<TRandomTransitionPlugin>());
}
