/*
 * Implements the behaviour that slideshow items share: copying, duration scaling, icons, storage,
 * and finding their place in the tree. The owner list pointer and the index are the only record of
 * an object's place, so parent, siblings, path, document and slideshow are worked out from them on
 * each call and are nil or empty without a list. Children are reached by asking the object for
 * ICollection, so the same code serves plain objects and collections. Metadata and scaling info
 * belong to the object but point back at it, and these back links are set and cleared whenever
 * either is replaced. The functions at the end search the plug-in registry for classes by
 * supported interface.
 */
#include "slideshow/SlideShowObject.h"

#include "framework/GlobalPaths.h"
#include "framework/GUIDListImp.h"
#include "framework/Localizer.h"
#include "framework/ModuleInstance.h"
#include "pictures/BitmapTools.h"
#include "pictures/SharedImageLists.h"
#include "pictures/SystemColors.h"
#include "slideshow/SlideShowDocumentBase.h"
#include "slideshow/SlideShowObjectList.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr TResourceString SStandard{"SlideShowObject.SStandard", "Standard"};
constexpr TResourceString SOhneNamen{"SlideShowObject.SOhneNamen", "ohne Namen"};

// Nearest integer, ties to even, kept inside the 32-bit range.
std::int32_t RoundDuration(double value) {
  // NaN fails both range comparisons below, and converting it to an integer would be undefined, so
  // it is answered here.
  if (std::isnan(value)) return 0;
  // The limits are tested before the conversion because casting a double outside the 32-bit range
  // is undefined.
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  // Working from the floor makes negative values follow the same rule: 2.5 has floor 2, which is
  // even, and stays 2; 3.5 goes to 4; -2.5 has floor -3, which is odd, and goes to -2.
  double whole = std::floor(value);
  const double rest = value - whole;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return static_cast<std::int32_t>(whole);
}

// The module whose resources hold the icons of a class: the one its code is in.
TModuleHandle ModuleOfClass(const TClass* cls) { return ModuleHandleOfAddress(cls); }

// Takes ownership of the icon, which is freed on return. The class is entered in keys only when
// the image was added, so after a failure the next request tries again instead of finding a stored
// -1.
std::int32_t ImageIndexIn(TImageIndexList* keys, TCustomImageList* images, const TClass* cls,
                          TOwnedObject<TBitmap32Imp> icon) {
  if (!icon) return -1;
  // The system's window colour is the icons' mask colour.
  const std::int32_t index = AddBitmap32ToImageList(icon.get(), images, true, clWindow);
  if (index >= 0) keys->Add(cls, index);
  return index;
}

}  // namespace

// --- TPath ---

TPath::TPath(std::initializer_list<std::int32_t> indexes) {
  for (std::int32_t index : indexes) Add(index);
}

bool operator==(const TPath& a, const TPath& b) {
  // Comparing the counts first keeps the loop inside both lists and makes a path differ from a
  // longer one that starts with it.
  if (a.Count() != b.Count()) return false;
  for (std::int32_t i = 0; i < a.Count(); ++i)
    if (a.GetItem(i) != b.GetItem(i)) return false;
  return true;
}

// --- TDurationScalingInfo ---

void TDurationScalingInfo::Assign(TPersistent* source) {
  // The base class handles nil and foreign sources by raising EConvertError, so the cast below
  // only sees a matching object.
  if (source == nullptr || !source->InheritsFrom(ClassOf<TDurationScalingInfo>())) {
    TPersistent::Assign(source);
    return;
  }
  const auto* info = static_cast<TDurationScalingInfo*>(source);
  MinDuration = info->MinDuration;
  MaxDuration = info->MaxDuration;
  ScaleTransparency = info->ScaleTransparency;
  ScaleMovementPath = info->ScaleMovementPath;
  ScalePanZoom = info->ScalePanZoom;
  FollowPrevious = info->FollowPrevious;
}

TOwnedObject<TDurationScalingInfo> TDurationScalingInfo::Clone() {
  // Created through the runtime class, so a descendant is cloned as itself. Assign leaves Owner
  // alone, so it stays nil until SetDurationScalingInfo sets it.
  TOwnedObject<TDurationScalingInfo> copy(CreateAs<TDurationScalingInfo>(ClassType()));
  copy->Assign(this);
  return copy;
}

// --- TSlideShowObjectClass ---

bool TSlideShowObjectClass::SupportsExtension(const std::string& ext) const {
  std::unique_ptr<TStringList> extensions = CreateExtensionList();
  return extensions && extensions->IndexOf(ext) >= 0;
}

// --- TSlideShowObject ---

TSlideShowObject::TSlideShowObject()
    : FMetaData(NewObject<TMetaData>()), FObjectGuid(GenerateGUID()) {
  // The object inherits from several interfaces, so the cast names the one through which the
  // metadata refers to it. AssignMetaData uses the same one.
  FMetaData->SetOwner(static_cast<IInterfacedPlugin*>(this));
}

// The members are destroyed after this body, so both back links are cut first; otherwise the info
// and the metadata would still point at a half-destroyed object while they go.
TSlideShowObject::~TSlideShowObject() {
  if (FDurationScalingInfo) FDurationScalingInfo->Owner = nullptr;
  FMetaData->SetOwner(nullptr);
}

std::unique_ptr<TStringList> TSlideShowObject::CreateExtensionList() {
  return std::unique_ptr<TStringList>(NewObject<TStringList>());
}

// Writes FActive directly, so copying does not fire OnChange as SetActive would. The info is
// cloned because each object frees its own; a source without info removes the one held here.
void TSlideShowObject::AssignBase(TSlideShowObject* source) {
  FActive = source->FActive;
  TDurationScalingInfo* info = source->GetDurationScalingInfo();
  SetDurationScalingInfo(info ? info->Clone().release() : nullptr);
}

void TSlideShowObject::AssignMetaData(TSlideShowObject* source) {
  IInterface* self = static_cast<IInterfacedPlugin*>(this);
  // The clone is made before anything is changed, so if it raises an exception this object keeps
  // its old metadata. The old metadata then loses its owner before it is replaced.
  TOwnedObject<TMetaData> copy(source->FMetaData->Clone(self));
  FMetaData->SetOwner(nullptr);
  FMetaData = std::move(copy);
  FMetaData->SetOwner(self);
}

void TSlideShowObject::Assign(TPersistent* source) {
  if (source == nullptr || !source->InheritsFrom(ClassOf<TSlideShowObject>())) {
    TPersistent::Assign(source);
    return;
  }
  auto* object = static_cast<TSlideShowObject*>(source);
  if (object == this) return;
  AssignBase(object);
  AssignMetaData(object);
}

void TSlideShowObject::AssignWithChildren(TSlideShowObject* source) {
  Assign(source);
  IPtr<ICollection> from = Query<ICollection>(static_cast<ISlideShowObject*>(source));
  IPtr<ICollection> to = Query<ICollection>(static_cast<ISlideShowObject*>(this));
  // When either side is not a collection, the copy ends with what Assign took over and existing
  // children stay as they are.
  if (!from || !to) return;
  if (TSlideShowObjectList* children = from->GetChildList()) {
    to->CreateChildList()->Assign(children);
  } else if (TSlideShowObjectList* own = to->GetChildList()) {
    // The source is a collection that has no child list yet, so children already held here are
    // removed to match it.
    own->Clear();
  }
}

TOwnedObject<TSlideShowObject> TSlideShowObject::Clone() {
  TOwnedObject<TSlideShowObject> copy(CreateAs<TSlideShowObject>(ClassType()));
  copy->Assign(this);
  return copy;
}

TOwnedObject<TSlideShowObject> TSlideShowObject::CloneWithChildren() {
  TOwnedObject<TSlideShowObject> copy(CreateAs<TSlideShowObject>(ClassType()));
  copy->AssignWithChildren(this);
  return copy;
}

void TSlideShowObject::SetDurationScalingInfo(TDurationScalingInfo* info) {
  // Handing back the info already held must stop here: going on would free the object that is
  // about to be stored.
  if (info == FDurationScalingInfo.get()) return;
  if (FDurationScalingInfo) FDurationScalingInfo->Owner = nullptr;
  FDurationScalingInfo.reset(info);
  if (info) info->Owner = this;
}

TDurationScalingInfo* TSlideShowObject::CreateDurationScalingInfo() {
  SetDurationScalingInfo(NewObject<TDurationScalingInfo>());
  return FDurationScalingInfo.get();
}

// Settles the new duration, scales the curves, then stores the duration. The old duration is read
// first because the curve factor is derived from it. Example: 4000 with factor 0.5 gives 2000; a
// MinDuration of 3000 raises that to 3000, and the curves get 3000 / 4000 = 0.75 instead of 0.5.
void TSlideShowObject::ScaleDuration(double factor) {
  const std::int32_t oldDuration = GetDuration();
  const double target = oldDuration * factor;
  std::int32_t newDuration = RoundDuration(target);
  if (TDurationScalingInfo* info = FDurationScalingInfo.get()) {
    std::int32_t candidate = newDuration;
    // The previous sibling wins over the parent, which counts only for the first object of a child
    // list. The first object at the top level has neither and keeps the scaled value. The limits
    // below apply to a followed duration too.
    if (info->FollowPrevious && FOwnerList) {
      if (TSlideShowObject* previous = GetPrevious())
        candidate = previous->GetDuration();
      else if (TSlideShowObject* parent = GetParentObject())
        candidate = parent->GetDuration();
    }
    // An object of duration 0 has no ratio to its limit: its curves keep
    // the factor asked for.
    double curveFactor = factor;
    // A negative limit is switched off, while 0 is a real limit. For the maximum, 4000 with factor
    // 2 gives 8000; a MaxDuration of 5000 makes it 5000 and the curve factor 1.25.
    if (info->MinDuration >= 0 && candidate < info->MinDuration) {
      newDuration = info->MinDuration;
      if (oldDuration != 0) curveFactor = double(info->MinDuration) / oldDuration;
    } else if (info->MaxDuration >= 0 && candidate > info->MaxDuration) {
      newDuration = info->MaxDuration;
      if (oldDuration != 0) curveFactor = double(info->MaxDuration) / oldDuration;
    } else {
      newDuration = candidate;
    }
    ScaleCurves(*info, static_cast<float>(curveFactor));
  }
  // Calling SetDuration would tie the object to a fixed value, so it is skipped when the default
  // already gives the result. The curves have been scaled by then.
  if (!HasOwnDuration()) {
    TSlideShowDocumentBase* document = GetDocument();
    if (document && newDuration == document->GetDefaultDuration()) return;
  }
  SetDuration(newDuration);
}

void TSlideShowObject::ScaleCurves(const TDurationScalingInfo&, float) {}

void TSlideShowObject::SetActive(bool value) {
  if (value == FActive) return;
  // Stored before the event, so a handler that asks GetActive sees the new value.
  FActive = value;
  DoChange(ccActive, nullptr);
}

void TSlideShowObject::DoChange(std::uint16_t code, TObject* extra) {
  // Calling an empty std::function throws, so an object without a handler is passed over.
  if (OnChange) OnChange(this, code, extra);
}

std::string TSlideShowObject::GetCategory() { return LoadResString(SStandard); }

std::string TSlideShowObject::GetDisplayName() {
  std::string caption = PluginClassType()->PluginCaption();
  return caption.empty() ? LoadResString(SOhneNamen) : caption;
}

TOwnedObject<TBitmap32Imp> TSlideShowObject::GetIcon() {
  TOwnedObject<TBitmap32Imp> icon(NewObject<TBitmap32Imp>(false));
  // The resource is looked up by runtime class name, so a descendant needs a resource under its
  // own name. A bitmap that loads but is empty counts as no icon.
  if (!icon->LoadFromResourceName(ModuleOfClass(ClassType()), ClassName()) || icon->Empty()) return nullptr;
  return icon;
}

TOwnedObject<TBitmap32Imp> TSlideShowObject::GetBigIcon() {
  TOwnedObject<TBitmap32Imp> icon(NewObject<TBitmap32Imp>(false));
  if (icon->LoadFromResourceName(ModuleOfClass(ClassType()), std::string(ClassName()) + "Big") && !icon->Empty())
    return icon;
  return GetIcon();
}

void TSlideShowObject::GetIconBitmap(IPtr<IBitmap32>& bitmap) {
  LoadBitmap32FromBitmapResource(ModuleOfClass(ClassType()), ClassName(), bitmap);
}

// Unlike GetBigIcon, this does not fall back to the small icon's resource.
void TSlideShowObject::GetBigIconBitmap(IPtr<IBitmap32>& bitmap) {
  LoadBitmap32FromBitmapResource(ModuleOfClass(ClassType()), std::string(ClassName()) + "Big", bitmap);
}

// The index is kept per class, not per object: the first object asked supplies the icon, and later
// objects of that class get the stored index without loading anything.
std::int32_t TSlideShowObject::GetImageIndex() {
  TImageIndexList* keys = GetSmallImageIndexList();
  const std::int32_t known = keys->IndexOfKey(ClassType());
  if (known >= 0) return known;
  return ImageIndexIn(keys, GetSmallImageList(), ClassType(), GetIcon());
}

std::int32_t TSlideShowObject::GetBigImageIndex() {
  TImageIndexList* keys = GetLargeImageIndexList();
  const std::int32_t known = keys->IndexOfKey(ClassType());
  if (known >= 0) return known;
  return ImageIndexIn(keys, GetLargeImageList(), ClassType(), GetBigIcon());
}

// The order is metadata, GUID, active flag, and ReadData depends on it. Failed metadata does not
// stop the writing; the rest still follows and the result tells of the failure. Exceptions become
// False.
bool TSlideShowObject::WriteData(TOrvStreamWinTypes* stream) {
  try {
    const bool metaDataWritten = FMetaData->SaveToStream(stream);
    const std::array<std::uint8_t, 16> guid = FObjectGuid.ToBytes();
    stream->BeginWriteSubChunk();
    stream->WriteBuffer(guid.data(), static_cast<std::int64_t>(guid.size()));
    stream->EndWriteSubChunk();
    stream->WriteBoolean(FActive);
    return metaDataWritten;
  } catch (...) {
    return false;
  }
}

// Each part is read only from the version that introduced it: 775 holds just the active flag, 776
// adds the metadata before it, and 777 the GUID between the two. With older data the object keeps
// the GUID it has. After an error, parts already read stay in the object.
bool TSlideShowObject::ReadData(TOrvStreamWinTypes* stream) {
  try {
    const std::int32_t version = stream->GetFileVersion();
    bool result = true;
    if (version >= 776) result = FMetaData->LoadFromStream(stream);
    if (version >= 777) {
      const std::int32_t length = stream->BeginReadSubChunk();
      // A sub-chunk shorter than a GUID is refused before reading, so the buffer is never filled
      // from the data behind it; the handler below turns this into False. A longer one is accepted
      // and its first 16 bytes are used.
      if (length < 16) throw EOrvError(orvWrongFormat);
      std::array<std::uint8_t, 16> guid{};
      stream->ReadBuffer(guid.data(), static_cast<std::int64_t>(guid.size()));
      stream->EndReadSubChunk();
      FObjectGuid = TGUID::FromBytes(guid.data());
    }
    FActive = stream->GetBoolean();
    return result;
  } catch (...) {
    return false;
  }
}

bool TSlideShowObject::SaveToStream(TStream* stream) {
  try {
    TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(stream, omEmbedded));
    container->SetFileType(SlideShowFileType);
    container->SetFileVersion(SlideShowFileVersion);
    const bool result = WriteData(container.get());
    // Closed inside the try block, so an error while finishing the container also gives False.
    container->Close();
    return result;
  } catch (...) {
    return false;
  }
}

bool TSlideShowObject::LoadFromStream(TStream* stream) {
  try {
    TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(stream, omEmbeddedRead));
    // The container has no header to supply type and version, so they are set here, before
    // ReadData chooses its parts by version. The data is therefore read as the current version.
    container->SetFileType(SlideShowFileType);
    container->SetFileVersion(SlideShowFileVersion);
    return ReadData(container.get());
  } catch (...) {
    return false;
  }
}

// Climbing yields the deepest index first, so the indexes are gathered and then added in reverse.
// The first child of the second top-level object gathers 0, 1 and gets the path 1, 0, shown as
// "2.1" by GetPathString.
TPath TSlideShowObject::GetPath() {
  std::vector<std::int32_t> indexes;
  for (TSlideShowObject* obj = this; obj && obj->FOwnerList; obj = obj->GetParentObject())
    indexes.push_back(obj->FIndex);
  TPath path;
  for (auto index = indexes.rbegin(); index != indexes.rend(); ++index) path.Add(*index);
  return path;
}

std::string TSlideShowObject::GetPathString() {
  const TPath path = GetPath();
  std::string text;
  for (std::int32_t i = 0; i < path.Count(); ++i) {
    if (i > 0) text += '.';
    // Widened to 64 bits so that adding one cannot overflow at the largest index.
    text += std::to_string(std::int64_t(path.GetItem(i)) + 1);
  }
  return text;
}

// Counts a parent even when that parent lies in no list, whereas GetPath stops before it: a child
// of such a collection has level 1 but a path of one index.
std::int32_t TSlideShowObject::GetLevel() {
  std::int32_t level = 0;
  for (TSlideShowObject* parent = GetParentObject(); parent; parent = parent->GetParentObject()) ++level;
  return level;
}

bool TSlideShowObject::IsChildOf(TSlideShowObject* obj) {
  for (TSlideShowObject* parent = GetParentObject(); parent; parent = parent->GetParentObject())
    if (parent == obj) return true;
  // The loop compares real ancestors only, so nil, standing for the top level, is answered here.
  // The object itself is not its own child.
  return obj == nullptr;
}

// For the first object this asks the list for index -1; ScaleDuration counts on nil there to move
// on to the parent.
TSlideShowObject* TSlideShowObject::GetPrevious() {
  return FOwnerList ? FOwnerList->Items(FIndex - 1) : nullptr;
}

TSlideShowObject* TSlideShowObject::GetNext() { return FOwnerList ? FOwnerList->Items(FIndex + 1) : nullptr; }

TSlideShow* TSlideShowObject::GetSlideShow() { return FOwnerList ? FOwnerList->GetSlideShow() : nullptr; }

TSlideShowDocumentBase* TSlideShowObject::GetDocument() {
  return FOwnerList ? FOwnerList->GetDocument() : nullptr;
}

TSlideShowObject* TSlideShowObject::GetParentObject() {
  return FOwnerList ? FOwnerList->GetOwnerSlideShowObject() : nullptr;
}

bool TSlideShowObject::HasChildren() {
  TSlideShowObjectList* children = GetChildList();
  return children && children->GetCount() > 0;
}

// The interface reference ends with this call, but the list belongs to the collection, so the
// plain pointer stays usable as long as the collection keeps the list. Nothing is created here,
// unlike in GetOrCreateChildren.
TSlideShowObjectList* TSlideShowObject::GetChildList() {
  IPtr<ICollection> collection = Query<ICollection>(static_cast<ISlideShowObject*>(this));
  return collection ? collection->GetChildList() : nullptr;
}

std::string TSlideShowObject::ResolveFileName(const std::string& name) {
  if (TSlideShowDocumentBase* document = GetDocument()) return document->ResolveFileName(name);
  // The leading colons reach the free function, which the member of the same name hides.
  return ::ResolveFileName(name, std::string());
}

void TSlideShowObject::LoadMetaData(bool force) { FMetaData->Load(force); }

IPtr<IInterface> TSlideShowObject::GetOwner() {
  if (!FOwnerList) return nullptr;
  return IPtr<IInterface>(static_cast<ITreeItemList*>(FOwnerList));
}

// The list is found through the object behind the interface, with its class checked before the
// cast. Anything else clears the owner list. Only the pointer is stored: this neither adds the
// object to the list nor sets its index.
void TSlideShowObject::SetOwner(IInterface* owner) {
  TSlideShowObjectList* list = nullptr;
  if (IPtr<IImplementingObject> implementing = Query<IImplementingObject>(owner)) {
    TObject* object = implementing->GetImplementingObject();
    if (object && object->InheritsFrom(ClassOf<TSlideShowObjectList>())) list = static_cast<TSlideShowObjectList*>(object);
  }
  SetOwnerList(list);
}

IPtr<ITreeItemList> TSlideShowObject::GetOrCreateChildren() {
  IPtr<ICollection> collection = Query<ICollection>(static_cast<ISlideShowObject*>(this));
  if (!collection) return nullptr;
  return IPtr<ITreeItemList>(static_cast<ITreeItemList*>(collection->CreateChildList()));
}

void TSlideShowObject::FreeChildren() {
  // The list is emptied but stays in place, so pointers to it remain usable.
  if (TSlideShowObjectList* children = GetChildList()) children->Clear();
}

IPtr<ITreeItemList> TSlideShowObject::GetChildren() {
  return IPtr<ITreeItemList>(static_cast<ITreeItemList*>(GetChildList()));
}

bool TSlideShowObject::GetContainer(const TGUID& iid, IPtr<IInterface>& container) {
  return FMetaData->GetContainer(iid, container);
}

std::string TSlideShowObject::GetValue(const std::string& listName, const std::string& tagName) {
  return FMetaData->GetValue(listName, tagName);
}

std::string TSlideShowObject::GetDisplayValue(const std::string& listName, const std::string& tagName) {
  return FMetaData->GetDisplayValue(listName, tagName);
}

// --- plug-in names ---

namespace {

bool PluginInstanceSupports(TPluginListItem* item, const TGUID& iid) {
  auto* plugin = static_cast<TInterfacedPlugin*>(item->GetInstance());
  void* found = nullptr;
  if (plugin == nullptr || plugin->QueryInterface(iid, &found) != S_OK || found == nullptr) return false;
  // QueryInterface added a reference that only served the test, so it is given back at once.
  static_cast<IInterface*>(found)->Release();
  return true;
}

std::string ObjectPluginNames(const TGUID& iid, const TGUID* excluded, const TClass* excludedClass,
                              const std::string& separator, const std::string& quote) {
  std::string names;
  if (PluginRegistry == nullptr) return names;
  TOwnedObject<TPlugins> plugins(PluginRegistry->GetPluginsOfClass(ClassOf<TSlideShowObject>()));
  for (int i = 0; plugins && i < plugins->GetCount(); ++i) {
    TPluginListItem* item = plugins->GetItem(i);
    // Checked before the instance is requested, so an excluded class need not be able to make one.
    if (excludedClass != nullptr && item->PluginClass()->InheritsFrom(excludedClass)) continue;
    try {
      // The excluded interface is tested only after the wanted one was found. The try block covers
      // both, since either test may have to make the instance.
      if (!PluginInstanceSupports(item, iid) || (excluded && PluginInstanceSupports(item, *excluded))) continue;
    } catch (const std::exception&) {
      // A class that cannot make its instance is named nowhere.
      continue;
    }
    // The separator goes in front of every name but the first, so none trails: captions A and B
    // with separator ", " and quote "'" give 'A', 'B'.
    if (!names.empty()) names += separator;
    names += quote + item->PluginClass()->PluginCaption() + quote;
  }
  return names;
}

}  // namespace

std::string GetObjectPluginNames(const TGUID& iid, const std::string& separator, const std::string& quote) {
  return ObjectPluginNames(iid, nullptr, nullptr, separator, quote);
}

std::string GetObjectPluginNamesExcept(const TGUID& iid, const TGUID& excluded, const std::string& separator,
                                       const std::string& quote) {
  return ObjectPluginNames(iid, &excluded, nullptr, separator, quote);
}

// A nil excludedClass leaves nothing out, which makes the result that of GetObjectPluginNames.
std::string GetObjectPluginNamesExceptClass(const TGUID& iid, const TClass* excludedClass,
                                            const std::string& separator, const std::string& quote) {
  return ObjectPluginNames(iid, nullptr, excludedClass, separator, quote);
}
