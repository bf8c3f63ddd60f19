/*
 * Holds a slide show document: a tree of objects, a list of settings, and the records of changes
 * and undo steps. The settings are made from registered classes and plug-ins, and the standard
 * ones are also reached through cached pointers, which ConnectSettings must refresh whenever the
 * list is refilled. Edits arrive at ObjectChanged, which sets the modified flag, records the
 * change and fires OnChange; an update lock holds back the last two. Work on the whole tree goes
 * through the recursive helpers at the top, and the undo methods pass straight to the undo list.
 */
#include "slideshow/SlideShow.h"

#include "framework/GlobalPaths.h"
#include "framework/Localizer.h"
#include "framework/ObjectInterface.h"
#include "framework/Plugins.h"
#include "framework/StringListImp.h"
#include "framework/vcl/ClassRegistry.h"
#include "platform/Random.h"
#include "slideshow/DataContainerImp.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/SlideShowInfoProperties.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SlideShowUndoList.h"
#include "slideshow/ThumbnailProperties.h"

#include <vector>

namespace {

constexpr TResourceString SMontra{"SlideShow.SMontra", "Montra"};

// The standard settings of every document, in the order they are listed and
// stored.
constexpr const char* kStandardSettings[] = {"TSlideShowProperties", "TMusicProperties", "TSlideShowInfoProperties",
                                             "TThumbnailProperties", "TSlideShowLogoProperties"};

// The standard settings of that class in the list; nil when the list has
// none of it.
template <class T>
T* StandardSettings(TPropertiesList* list, const char* name) {
  // The class is checked before the static_cast, so an object of another class found under this
  // name gives nil and not a wrongly typed pointer.
  TProperties* properties = list->FindByClassName(name);
  return properties && properties->InheritsFrom(ClassOf<T>()) ? static_cast<T*>(properties) : nullptr;
}

IPtr<ICollection> CollectionOf(TSlideShowObject* obj) {
  return Query<ICollection>(static_cast<ISlideShowObject*>(obj));
}

// Every object of the tree below list, depth first (an object, then its
// children, then its next sibling).
template <class F>
void ForEachObject(TSlideShowObjectList* list, F&& visit) {
  // The visitor must not add or remove objects in the list being walked: the walk goes by index,
  // so a removal would make it skip the next sibling.
  for (int i = 0; i < list->GetCount(); ++i) {
    TSlideShowObject* obj = list->Items(i);
    visit(obj);
    if (TSlideShowObjectList* children = obj->GetChildList()) ForEachObject(children, visit);
  }
}

// Copies of every object of from into to, the children of collections
// included.
void CopyTree(TSlideShowObjectList* from, TSlideShowObjectList* to) {
  for (int i = 0; i < from->GetCount(); ++i) {
    TSlideShowObject* source = from->Items(i);
    TOwnedObject<TSlideShowObject> copy = source->Clone();
    // The pointer is taken before release empties copy, because the copy's own child list is still
    // to be filled after the list has received it.
    TSlideShowObject* added = copy.get();
    to->Add(copy.release());
    // The children go into a list made by the copy itself; a copy that does not answer ICollection
    // gets none from here.
    if (TSlideShowObjectList* children = source->GetChildList())
      if (IPtr<ICollection> collection = CollectionOf(added)) CopyTree(children, collection->CreateChildList());
  }
}

void RenumberTree(TSlideShowObjectList* list) {
  // The flag is switched on just for this call and then put back, so a list that normally keeps
  // its indexes is numbered too without losing its setting.
  const bool renumber = list->RenumberIndexes;
  list->RenumberIndexes = true;
  list->Renumber(0);
  list->RenumberIndexes = renumber;
  for (int i = 0; i < list->GetCount(); ++i)
    if (TSlideShowObjectList* children = list->Items(i)->GetChildList()) RenumberTree(children);
}

IPtr<IFilename> FilenameOf(TSlideShowObject* obj) {
  return Query<IFilename>(static_cast<ISlideShowObject*>(obj));
}

IPtr<IFilename> FilenameOf(TProperties* properties) { return Query<IFilename>(properties); }

bool ListHolds(IStringList* list, const std::string& name) {
  for (int i = 0; i < list->GetCount(); ++i)
    if (list->Get(i) == name) return true;
  return false;
}

void AddNames(TStringList& names, IStringList* add) {
  if (add == nullptr) return;
  for (int i = 0; i < add->GetCount(); ++i) {
    const std::string name = add->Get(i);
    // Empty names and names already present are left out, so a name keeps the place where it was
    // first met.
    if (!name.empty() && names.IndexOf(name) < 0) names.Add(name);
  }
}

}  // namespace

TSlideShow::TSlideShow()
    : FExtraData(NewObject<TExtraData>()),
      FPropertiesList(NewObject<TPropertiesList>()),
      FChanges(std::make_unique<TUpdateList>()) {
  // Needs FPropertiesList, which the initialiser list has already made.
  CreateSettings();
  FObjects.reset(NewObject<TSlideShowObjectList>(this));
  FLinks.reset(NewObject<TSlideShowObjectLinkList>(this));
  FUndoList.reset(NewObject<TSlideShowUndoList>(this));
}

TSlideShow::~TSlideShow() {
  FExtraData.reset();
  // The change list goes before the objects, so nothing that runs while they are being freed may
  // call AddChange or ObjectChanged, which use it unchecked.
  FChanges->Clear();
  FChanges.reset();
  FLinks.reset();
  FObjects.reset();
  // These point into FPropertiesList and do not own anything, so they are cleared before the list
  // is freed.
  FSlideShowProperties = nullptr;
  FMusicProperties = nullptr;
  FInfoProperties = nullptr;
  FThumbnailProperties = nullptr;
  FLogoProperties = nullptr;
  FPropertiesList.reset();
  FUndoList.reset();
}

void TSlideShow::CreateSettings() {
  const std::string caption = LoadResString(SMontra);
  for (const char* name : kStandardSettings) {
    // A class that is not registered is passed over; its cached pointer then stays nil, which the
    // methods using the settings test for.
    auto* cls = dynamic_cast<const TPropertiesClass*>(GetClass(name));
    if (cls && cls->InheritsFrom(ClassOf<TProperties>())) FPropertiesList->AddNew(ClassType(), cls, caption, true);
  }
  if (PluginRegistry) {
    const TClass* pluginBase = ClassOf<TInterfacedPlugin>();
    for (int i = 0; i < PluginRegistry->GetCount(); ++i) {
      TPluginListItem* item = PluginRegistry->GetItem(i);
      // Checked before GetInstance, so plug-ins of another kind are not asked for an instance and
      // the cast below holds.
      if (!item->PluginClass()->InheritsFrom(pluginBase)) continue;
      // A plug-in whose provider fails contributes nothing; the document is
      // made all the same.
      try {
        auto* plugin = static_cast<TInterfacedPlugin*>(item->GetInstance());
        IPtr<IPropertiesClassProvider> provider = Query<IPropertiesClassProvider>(plugin);
        if (!provider) continue;
        const std::string pluginCaption = provider->GetPropertiesCaption();
        auto* cls = dynamic_cast<const TPropertiesClass*>(provider->GetPropertiesClass());
        if (cls && cls->InheritsFrom(ClassOf<TProperties>()))
          FPropertiesList->AddNew(item->PluginClass(), cls, pluginCaption, true);
      } catch (const std::exception&) {
      }
    }
  }
  ConnectSettings();
}

// Looks the standard settings up again by class name. It has to run after any step that may
// replace the objects in the list, as in CreateSettings and Assign, or the pointers could refer to
// freed settings.
void TSlideShow::ConnectSettings() {
  FSlideShowProperties = StandardSettings<TSlideShowProperties>(FPropertiesList.get(), kStandardSettings[0]);
  FMusicProperties = StandardSettings<TMusicProperties>(FPropertiesList.get(), kStandardSettings[1]);
  FInfoProperties = StandardSettings<TSlideShowInfoProperties>(FPropertiesList.get(), kStandardSettings[2]);
  FThumbnailProperties = StandardSettings<TThumbnailProperties>(FPropertiesList.get(), kStandardSettings[3]);
  FLogoProperties = StandardSettings<TSlideShowLogoProperties>(FPropertiesList.get(), kStandardSettings[4]);
  // The logo and the music resolve their files against this document's
  // folder.
  if (FLogoProperties) FLogoProperties->Document = this;
  if (FMusicProperties) FMusicProperties->Show = this;
}

// --- the document seam ---

void TSlideShow::ObjectChanged(TObject* obj, std::uint16_t code, TObject* extra) {
  // The flag is set even under the update lock. The change itself is then neither recorded nor
  // announced, and EndUpdate does not make up for it.
  SetModified(true);
  if (FUpdateLock > 0) return;
  // A sender of another class is still recorded, but with neither object nor path.
  TSlideShowObject* object =
      obj && obj->InheritsFrom(ClassOf<TSlideShowObject>()) ? static_cast<TSlideShowObject*>(obj) : nullptr;
  const TPath path = object ? object->GetPath() : TPath();
  FChanges->AddChange(extra, object, object ? &path : nullptr, code, ckChanged);
  if (OnChange) OnChange(this);
}

std::int32_t TSlideShow::GetDefaultDuration() {
  return FSlideShowProperties ? FSlideShowProperties->DefaultDuration : StandardDefaultDuration;
}

void TSlideShow::SetDefaultDuration(std::int32_t value) {
  // Without the settings the value is dropped, and GetDefaultDuration goes on giving the standard
  // one.
  if (FSlideShowProperties) FSlideShowProperties->DefaultDuration = value;
}

std::string TSlideShow::ResolveFileName(const std::string& name) {
  // An empty name and one starting with '?' come back unchanged.
  if (name.empty() || name[0] == '?') return name;
  // The leading :: picks the global function; without it the name would refer to this method.
  return ::ResolveFileName(name, FFileName);
}

int TSlideShow::AddChange(TObject* sender, TSlideShowObject* obj, const TPath* path, std::uint16_t code,
                          std::uint8_t kind) {
  return FChanges->AddChange(sender, obj, path, code, kind);
}

void TSlideShow::DeleteChange(int index) { FChanges->Delete(index); }

void TSlideShow::BeginUndoStep(const std::string& caption, std::int32_t kind) { FUndoList->BeginStep(caption, kind); }

void TSlideShow::RecordInUndoStep(TSlideShowObject* obj, bool withChildren) {
  FUndoList->RecordInStep(obj, withChildren);
}

void TSlideShow::RememberUndoPath(TSlideShowObject* obj) { FUndoList->RememberPath(obj); }

void TSlideShow::ForgetUndoPath() { FUndoList->ForgetPath(); }

void TSlideShow::RecordUndoMove(TSlideShowObject* obj) { FUndoList->RecordMove(obj); }

void TSlideShow::EndUndoStep() { FUndoList->EndStep(); }

void TSlideShow::CancelUndoStep() { FUndoList->CancelStep(); }

// --- the tree ---

std::int32_t TSlideShow::CountAll() { return FObjects->CountAll(); }

std::int64_t TSlideShow::GetTotalDuration() {
  std::int64_t total = FObjects->TotalDuration();
  // The closing fade of the music is added on top of the objects' time, and only when there is
  // music.
  if (FMusicProperties && FMusicProperties->HasMusic()) total += FMusicProperties->EndFadeTime;
  return total;
}

void TSlideShow::Assign(TSlideShow* source) {
  // Assigning a document to itself must stop here, since Clear would empty the very list CopyTree
  // reads from.
  if (source == nullptr || source == this) return;
  // Name and flag are written directly, so OnFileNameChanged, OnModify and OnModifiedChanged do
  // not fire for them here.
  FFileName = source->FFileName;
  FModified = source->FModified;
  FPropertiesList->AssignList(source->FPropertiesList.get(), false, false);
  // The list has just been filled from the other document: the cached pointers are looked up
  // again, and logo and music are tied to this document.
  ConnectSettings();
  FObjects->Clear();
  CopyTree(source->FObjects.get(), FObjects.get());
}

// Locks nest: after two calls it takes two EndUpdate calls before OnChange can fire again.
void TSlideShow::BeginUpdate() { ++FUpdateLock; }

void TSlideShow::EndUpdate() {
  // A surplus call is ignored, which keeps the count from going negative. Reaching 0 announces
  // nothing; a caller that wants OnChange calls NotifyChange afterwards.
  if (FUpdateLock > 0) --FUpdateLock;
}

void TSlideShow::ClearChanges() { FChanges->Clear(); }

void TSlideShow::MarkAllChanged(std::uint8_t kind, std::uint16_t code) {
  // The entries go straight into FChanges, which the lock does not affect; it only silences
  // ObjectChanged and NotifyChange meanwhile. OnChange is not fired here.
  BeginUpdate();
  ForEachObject(FObjects.get(), [&](TSlideShowObject* obj) { FChanges->AddChange(this, obj, nullptr, code, kind); });
  EndUpdate();
}

void TSlideShow::Renumber() { RenumberTree(FObjects.get()); }

TSlideShowObject* TSlideShow::GetNextObject(TSlideShowObject* obj) { return FObjects->GetNextObject(obj, true); }

TSlideShowObject* TSlideShow::GetPreviousObject(TSlideShowObject* obj) { return FObjects->GetPreviousObject(obj); }

TOwnedObject<TSlideShow> TSlideShow::CloneDocument() {
  // Made from the run-time class, so a derived document is copied as its own class.
  TOwnedObject<TSlideShow> copy(CreateAs<TSlideShow>(ClassType()));
  copy->Assign(this);
  return copy;
}

void TSlideShow::FreeAllThumbnails() {
  ForEachObject(FObjects.get(), [](TSlideShowObject* obj) {
    if (IPtr<IThumbnail> thumbnail = Query<IThumbnail>(static_cast<ISlideShowObject*>(obj))) thumbnail->FreeThumbnail();
  });
}

TOwnedObject<TSlideShowObjectList> TSlideShow::GetFlatList() {
  TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>(nullptr, false));
  list->AddFlat(FObjects.get());
  return list;
}

bool TSlideShow::ContainsObject(TSlideShowObject* obj) {
  if (obj == nullptr) return false;
  bool found = false;
  // Compares addresses only and does not look inside obj. The walk cannot be stopped, so found
  // keeps its value once it is true.
  ForEachObject(FObjects.get(), [&](TSlideShowObject* each) { found = found || each == obj; });
  return found;
}

std::int32_t TSlideShow::GetObjectStartTime(TSlideShowObject* obj) {
  IPtr<IPlayable> playable = obj ? Query<IPlayable>(static_cast<ISlideShowObject*>(obj)) : nullptr;
  // -1 stands for no start time: obj is nil or cannot be played.
  return playable ? playable->ComputeStartTime() : -1;
}

std::string TSlideShow::GetLogoFileName() { return FLogoProperties ? FLogoProperties->GetFileName() : std::string(); }

void TSlideShow::RemoveInactiveObjects() {
  TSlideShowObject* obj = FObjects->GetNextObject(nullptr, true);
  while (obj) {
    if (obj->GetActive()) {
      obj = FObjects->GetNextObject(obj, true);
      continue;
    }
    // The predecessor is fetched while obj is still in the tree, because afterwards there is no
    // position to continue from. With A, B, C and B inactive, the walk goes back to A and finds C
    // next. With no predecessor it starts again at the first object.
    TSlideShowObject* previous = FObjects->GetPreviousObject(obj);
    obj->GetOwnerList()->Extract(obj, true);
    obj = FObjects->GetNextObject(previous, true);
  }
}

void TSlideShow::ShuffleObjects() { ShuffleLevel(FObjects.get()); }

void TSlideShow::ShuffleLevel(TSlideShowObjectList* list) {
  std::vector<TSlideShowObject*> work;
  // The pointers are copied first, because Move changes the indexes in the list while the loop
  // runs.
  for (int i = 0; i < list->GetCount(); ++i) work.push_back(list->Items(i));
  while (!work.empty()) {
    const auto pick = static_cast<std::size_t>(Random(static_cast<std::int32_t>(work.size())));
    TSlideShowObject* obj = work[pick];
    // Each pick goes to the front, so the result is the picks in reverse: from A, B, C the picks
    // B, C, A give B A C, then C B A, then A C B.
    list->Move(list->IndexOf(obj), 0);
    // Children are shuffled within their own parent and do not change level.
    if (TSlideShowObjectList* children = obj->GetChildList()) ShuffleLevel(children);
    work.erase(work.begin() + static_cast<std::ptrdiff_t>(pick));
  }
}

void TSlideShow::AddExtraData(const TChunkHeader& header, TOrvStream* stream) {
  FExtraData->AddChunk(*stream, header);
}

// --- file names ---

TOwnedObject<TStringList> TSlideShow::GetAllFileNameList() {
  // The order is the document's own name, then the files of the settings, then those of the tree,
  // each name once.
  TOwnedObject<TStringList> names(NewObject<TStringList>());
  if (!FFileName.empty()) names->Add(FFileName);
  for (int i = 0; i < FPropertiesList->GetCount(); ++i)
    if (IPtr<IFilename> file = FilenameOf(FPropertiesList->GetProperties(i)))
      AddNames(*names, file->GetFileNames().get());
  ForEachObject(FObjects.get(), [&](TSlideShowObject* obj) {
    if (IPtr<IFilename> file = FilenameOf(obj)) AddNames(*names, file->GetFileNames().get());
  });
  return names;
}

IPtr<IStringList> TSlideShow::GetAllFileNames() {
  TOwnedObject<TStringList> names = GetAllFileNameList();
  IPtr<IStringList> result(NewObject<TInterfacedStringList>());
  for (int i = 0; i < names->GetCount(); ++i) result->Add(names->Get(i));
  return result;
}

// Replaces the name in the document, its settings and its whole tree, whereas ReplaceFileName
// changes the document's own name only. Holders are asked for their names first, so those that do
// not use oldName are left alone; the comparison is exact, including case.
void TSlideShow::ReplaceFileNameEverywhere(const std::string& oldName, const std::string& newName) {
  if (FFileName == oldName) SetFileName(newName);
  // Settings that refer to files (music, logo) replace their names
  // themselves, like the objects.
  for (int i = 0; i < FPropertiesList->GetCount(); ++i)
    if (IPtr<IFilename> file = FilenameOf(FPropertiesList->GetProperties(i)))
      if (ListHolds(file->GetFileNames().get(), oldName)) file->ReplaceFileName(oldName, newName);
  ForEachObject(FObjects.get(), [&](TSlideShowObject* obj) {
    if (IPtr<IFilename> file = FilenameOf(obj))
      if (ListHolds(file->GetFileNames().get(), oldName)) file->ReplaceFileName(oldName, newName);
  });
}

IPtr<IStringList> TSlideShow::GetFileNames() {
  IPtr<IStringList> names(NewObject<TInterfacedStringList>());
  // Added even when empty, so the list has one entry for a document without a name too.
  names->Add(FFileName);
  return names;
}

void TSlideShow::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  if (FFileName == oldName) SetFileName(newName);
}

// --- state ---

void TSlideShow::SetFileName(const std::string& name) {
  // The event fires even when the name stays the same, and the modified flag is not touched.
  FFileName = name;
  if (OnFileNameChanged) OnFileNameChanged(this);
}

void TSlideShow::SetModified(bool value) {
  // Fires on every call, while OnModifiedChanged fires only when the flag flips: three edits to an
  // unmodified document give three OnModify and one OnModifiedChanged.
  if (OnModify) OnModify(this);
  if (value == FModified) return;
  FModified = value;
  if (OnModifiedChanged) OnModifiedChanged(this);
}

void TSlideShow::NotifyChange() {
  // Only announces; nothing is added to the change list, and under the lock the call is lost, not
  // postponed.
  if (FUpdateLock == 0 && OnChange) OnChange(this);
}

IPtr<IDataContainerObject> TSlideShow::CreateDataContainer() {
  auto* container = NewObject<TDataContainerSlideShowObject>();
  return IPtr<IDataContainerObject>(static_cast<IDataContainerObject*>(container));
}

// --- info texts of the info settings; empty without them ---

std::string TSlideShow::GetInfoText0() { return FInfoProperties ? FInfoProperties->InfoText0 : std::string(); }
std::string TSlideShow::GetInfoText1() { return FInfoProperties ? FInfoProperties->InfoText1 : std::string(); }
std::string TSlideShow::GetInfoText2() { return FInfoProperties ? FInfoProperties->InfoText2 : std::string(); }
std::string TSlideShow::GetInfoText3() { return FInfoProperties ? FInfoProperties->InfoText3 : std::string(); }

void TSlideShow::SetInfoText0(const std::string& value) {
  // Without the info settings the text is dropped. As in the other three setters, the modified
  // flag is left to the caller.
  if (FInfoProperties) FInfoProperties->InfoText0 = value;
}

void TSlideShow::SetInfoText1(const std::string& value) {
  if (FInfoProperties) FInfoProperties->InfoText1 = value;
}

void TSlideShow::SetInfoText2(const std::string& value) {
  if (FInfoProperties) FInfoProperties->InfoText2 = value;
}

void TSlideShow::SetInfoText3(const std::string& value) {
  if (FInfoProperties) FInfoProperties->InfoText3 = value;
}

// --- interfaces ---

IPtr<IInterface> TSlideShow::Clone() {
  TOwnedObject<TSlideShow> copy = CloneDocument();
  // The owner lets go before reference counting takes over, otherwise copy would free the document
  // on return.
  return copy.release()->MakeReferenceCounted();
}

// Hands out the document's own list, not a copy, so changes made through it change the tree.
IPtr<ITreeItemList> TSlideShow::GetItems() { return IPtr<ITreeItemList>(static_cast<ITreeItemList*>(FObjects.get())); }

IPtr<ITreeItemList> TSlideShow::CreateItemList() {
  // A new list that belongs to no document.
  return IPtr<ITreeItemList>::Attach(static_cast<ITreeItemList*>(NewObject<TSlideShowObjectList>(nullptr, true)));
}
