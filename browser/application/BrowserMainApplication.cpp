#include "browser/application/BrowserMainApplication.h"

#include "browser/catalog/CustomVirtualTreeDataViewUnit.h"
#include "browser/mainwindow/BrowserCommandHooks.h"
#include "browser/mainwindow/FolderSlideShowContextMenuManager.h"
#include "browser/scan/BrowserThread.h"
#include "browser/scan/RegisterBrowserSlideShowObjects.h"
#include "browser/scan/ThumbnailCacheManager.h"
#include "browser/scan/ThumbnailThreads.h"
#include "browser/services/MRUManagerImp.h"
#include "browser/services/MRUManagerInt.h"
#include "framework/FileNameInt.h"
#include "framework/FilenameTools.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/OrvStream.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/StringListInt.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/Component.h"
#include "slideshow/FileObjectSettingsCopy.h"
#include "slideshow/FolderSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/ThumbnailProperties.h"
#include "views/info/ExplorerViewInt.h"
#include "views/info/RepositoryViewUnit.h"
#include "views/settings/FileKindProperties.h"
#include "views/settings/MainPropertiesUnit.h"
#include "views/settings/MontraProperties.h"
#include "views/settings/RecentDirProperties.h"
#include "views/settings/RepositoryThumbnailProperties.h"

#include <QDir>
#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace {

constexpr TResourceString SWallpaperFailed{"BrowserMainApplication.SWallpaperFailed",
                                           "Fehler beim Erstellen des Hintergrundbildes."};

// Generations grow over the program's life: the cache manager, which all
// applications share, ignores calls of older scans.
std::uint64_t lastScanGeneration = 0;

bool ShiftKeyHeld() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
}

// The user's home folder with a trailing "/", as the bytes of $HOME.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return IncludeTrailingBackslash(home && *home ? std::string(home) : QDir::homePath().toStdString());
}

// Runs the body with the list's renumbering off, switching it back on also
// when the body raises.
template <class F>
void WithoutRenumbering(TSlideShowObjectList* list, F body) {
  const bool renumber = list->RenumberIndexes;
  list->RenumberIndexes = false;
  try {
    body();
  } catch (...) {
    list->RenumberIndexes = renumber;
    throw;
  }
  list->RenumberIndexes = renumber;
}

std::string FileNameOf(TSlideShowObject* obj) {
  IPtr<IFilename> file = Query<IFilename>(obj);
  return file ? file->GetFileName() : std::string();
}

// What a rescan finds an object again by: its file, or a folder object's
// folder. A file that went before the rescan (another program, the
// desktop's trash) has no resolved name any more: its stored one still
// names it, and so the place before the rescan still holds it.
std::string PlaceKeyOf(TSlideShowObject* obj) {
  std::string key = FileNameOf(obj);
  if (key.empty())
    if (IPtr<IFilename> file = Query<IFilename>(obj))
      if (const IPtr<IStringList> stored = file->GetStoredFileNames(); stored && stored->GetCount() > 0)
        if (const std::string name = stored->Get(0); std::filesystem::path(name).is_absolute()) key = name;
  if (key.empty() && obj != nullptr && obj->InheritsFrom(ClassOf<TFolderSlideShowObject>()))
    key = static_cast<TFolderSlideShowObject*>(obj)->FolderPath;
  return key;
}

// Whether anything, a dangling link included, still has that name.
bool NameExists(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  return !error && std::filesystem::exists(status);
}

// Adds the catalog's thumbnail settings to the program-wide list under
// "Grundeinstellungen" unless it holds them already; nil without a list.
TThumbnailProperties* RegisterCatalogThumbnailProperties() {
  TProgramProperties* list = ModuleProgramProperties();
  if (list == nullptr) return nullptr;
  if (auto* found = list->FindByClass<TThumbnailProperties>()) return found;
  return static_cast<TThumbnailProperties*>(list->AddNew(
      ClassOf<TThumbnailProperties>(), ClassOf<TThumbnailProperties>(), LoadResString(SGrundeinstellungen), true));
}

// The registered instance; without a program-wide list (nil) an own one
// that holder keeps.
template <class T>
T* KeepSettings(T* registered, TOwnedObject<TProperties>& holder) {
  if (registered != nullptr) return registered;
  T* own = NewObject<T>();
  holder.reset(own);
  return own;
}

// Where the keys go when objects the user held in place went: the first
// object still there after the last of them, else the nearest one before it.
// Held are the objects selected in place, or its focused one when none was.
// again(i) answers what stands for place's i-th object now: an object, nil
// when it went, or nothing when that cannot be told (it then counts neither
// as gone nor as still there). Nothing when none of the held objects went;
// nil when none of the others is still there.
std::optional<TSlideShowObject*> NeighbourOfWhatWent(
    const TBrowserMainApplication::TCatalogPlace& place,
    const std::function<std::optional<TSlideShowObject*>(std::size_t)>& again) {
  const std::set<TObjectSerial> selected(place.Selected.begin(), place.Selected.end());
  const auto held = [&](TObjectSerial serial) {
    return selected.empty() ? serial == place.Focused : selected.count(serial) > 0;
  };
  std::optional<std::size_t> lastGone;
  for (std::size_t i = 0; i < place.Order.size(); ++i)
    if (held(place.Order[i]) && again(i) == std::optional<TSlideShowObject*>(nullptr)) lastGone = i;
  if (!lastGone) return std::nullopt;
  for (std::size_t i = *lastGone + 1; i < place.Order.size(); ++i)
    if (TSlideShowObject* obj = again(i).value_or(nullptr)) return obj;
  for (std::size_t i = *lastGone; i-- > 0;)
    if (TSlideShowObject* obj = again(i).value_or(nullptr)) return obj;
  return nullptr;
}

// The hook that answers the open right-click menu of this application's
// manager.
struct TFolderContextMenuHook {
  TBrowserMainApplication* Owner;
  QMenu* operator()() const {
    TFolderSlideShowContextMenuManager* manager = Owner->GetFolderContextMenuManager();
    return manager ? manager->GetShownMenu() : nullptr;
  }
};

}  // namespace

// --- TBrowserMainApplicationProperties ---

bool TBrowserMainApplicationProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    stream->BeginWriteSubChunk();
    stream->WriteString(LastFolder);
    stream->WriteBoolean(Recursive);
    stream->WriteBoolean(ShowFolders);
    stream->WriteByte(SortMode);
    stream->WriteBoolean(FolderWatch);
    stream->EndWriteSubChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TBrowserMainApplicationProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    // Read everything first: a short or damaged value keeps all fields.
    stream->BeginReadSubChunk();
    std::string lastFolder = stream->GetString();
    const bool recursive = stream->GetBoolean();
    const bool showFolders = stream->GetBoolean();
    const std::uint8_t sortMode = stream->GetByte();
    const bool folderWatch = stream->GetBoolean();
    stream->EndReadSubChunk();
    LastFolder = std::move(lastFolder);
    Recursive = recursive;
    ShowFolders = showFolders;
    SortMode = sortMode;
    FolderWatch = folderWatch;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TBrowserMainApplicationProperties* GetBrowserMainApplicationProperties() {
  TProgramProperties* list = ModuleProgramProperties();
  return list ? list->FindByClass<TBrowserMainApplicationProperties>() : nullptr;
}

void InitializeBrowserMainApplication() {
  RegisterClass(ClassOf<TBrowserMainApplicationProperties>());
  TProgramProperties* list = ModuleProgramProperties();
  if (list == nullptr || list->FindByClass<TBrowserMainApplicationProperties>() != nullptr) return;
  // No caption: the settings have no option page.
  list->AddNew(ClassOf<TBrowserMainApplication>(), ClassOf<TBrowserMainApplicationProperties>(), std::string(), true);
}

void FinalizeBrowserMainApplication() { UnRegisterClass(ClassOf<TBrowserMainApplicationProperties>()); }

// --- TBrowserMainApplication ---

TBrowserMainApplication::TBrowserMainApplication(QWidget* mainForm)
    : TWorkingSlideShowMainApplication(mainForm), ShiftKeyDown(&ShiftKeyHeld) {
  SetThumbnailThreadCount(1);
  FSettings = GetBrowserMainApplicationProperties();
  if (FSettings == nullptr) {
    FOwnSettings.reset(NewObject<TBrowserMainApplicationProperties>());
    FSettings = FOwnSettings.get();
  }
  RegisterSettings();
  CreateThumbnailCacheManager();
  SetFolderContextMenuManager(
      TOwnedObject<TFolderSlideShowContextMenuManager>(NewObject<TFolderSlideShowContextMenuManager>(this)));
  BrowserCommandHooks().FolderContextMenu = TFolderContextMenuHook{this};
}

TBrowserMainApplication::~TBrowserMainApplication() {
  StopScan();
  const auto* hook = BrowserCommandHooks().FolderContextMenu.target<TFolderContextMenuHook>();
  if (hook != nullptr && hook->Owner == this) BrowserCommandHooks().FolderContextMenu = nullptr;
}

void TBrowserMainApplication::BeforeDestruction() {
  StopScan();
  Inherited::BeforeDestruction();
}

void TBrowserMainApplication::RegisterSettings() {
  ThumbnailProperties = KeepSettings(RegisterCatalogThumbnailProperties(), FOwnThumbnailProperties);
  FileKindProperties = KeepSettings(RegisterFileKindProperties(), FOwnFileKindProperties);
  RecentDirProperties = KeepSettings(RegisterRecentDirProperties(), FOwnRecentDirProperties);
  MontraProperties = KeepSettings(RegisterMontraProperties(), FOwnMontraProperties);
  RepositoryThumbnailProperties =
      KeepSettings(RegisterRepositoryThumbnailProperties(), FOwnRepositoryThumbnailProperties);
}

std::string TBrowserMainApplication::GetLastFolder() { return IncludeTrailingBackslash(FSettings->LastFolder); }

void TBrowserMainApplication::SetFolder(const std::string& folderIn, bool force) {
  FirstNewIndex = -1;
  // No folder means the home folder; decided first, so that the home folder
  // shown already is not left half scanned.
  const std::string folder = folderIn.empty() ? HomeFolder() : IncludeTrailingBackslash(folderIn);
  // The first folder after the start is scanned even when it is the one
  // stored as the last.
  if (folder == GetLastFolder() && !force && !FirstOpen) return;

  // A rescan of the folder shown comes back to the files selected now; a
  // new folder starts on its first object.
  TCatalogPlace place;
  if (folder == GetLastFolder() && !FirstOpen) place = TakePlace();

  if (MainWindowHooks.SetStatus) MainWindowHooks.SetStatus(0, 0);
  SetFolderWatchActive(false);
  StopScan();
  SaveThumbnailCache();

  OpenFolder(folder, FSettings->Recursive, FSettings->ShowFolders, force);
  FPendingPlace = std::move(place);
  FPendingPlaceActive = true;
  FPendingPlaceApplied.clear();

  // A folder that is not there (gone since it was listed, or mistyped) is
  // no place to come back to.
  if (FolderExists(folder)) {
    if (RecentDirProperties) RecentDirProperties->AddFolder(folder);
    if (IPtr<IMRUManager> manager = TryCreateInterface<IMRUManager>()) {
      IPtr<IBasicMRUList> recent;
      manager->GetList(BrowserMRUListName(), recent);
      if (recent) recent->Add(folder);
    }
  }

  if (MainWindowHooks.FillRecentFolderBox && RecentDirProperties)
    MainWindowHooks.FillRecentFolderBox(RecentDirProperties->Folders(), GetLastFolder());
  if (MainWindowHooks.UpdateBackForward) MainWindowHooks.UpdateBackForward();

  for (TComponent* view : ViewComponents()) {
    if (IPtr<IExplorerView> explorer = Query<IExplorerView>(view ? view->AsIInterface() : nullptr))
      explorer->ShowCurrentFolder();
  }

  try {
    if (MainWindowHooks.SetFolderWatchFolder) MainWindowHooks.SetFolderWatchFolder(folder, FSettings->Recursive);
  } catch (...) {
    // A folder that cannot be watched keeps the watch on the old one.
  }
  SetFolderWatchActive(true);
}

void TBrowserMainApplication::OpenFolder(const std::string& folder, bool recursive, bool showFolders, bool force) {
  if (GetLastFolder() == IncludeTrailingBackslash(folder) && !force && !FirstOpen) return;
  FSettings->LastFolder = IncludeTrailingBackslash(folder);
  SetSlideShow(nullptr);
  StartScan(folder, recursive, showFolders);
  FirstOpen = false;
}

void TBrowserMainApplication::StartScan(const std::string& folder, bool recursive, bool showFolders) {
  FPendingPlaceActive = false;
  TMainProperties* mainProperties = GetMainProperties();
  if (mainProperties) mainProperties->SetPictureObjectClass(ClassOf<TBPSSO>());
  StopScan();

  auto* thread = new TBrowserThread();
  thread->Folder = folder;
  thread->Recursive = recursive;
  thread->ShowFolders = showFolders;
  thread->SortMode = FSettings->SortMode;
  thread->Generation = FScanGeneration = ++lastScanGeneration;
  if (FileKindProperties) thread->SetMasks(FileKindProperties->GetFileMasks(FileKindProperties->Kinds));
  // The scan makes its objects by a copy of the choices taken here.
  thread->SetFileObjectSettings(CopyMainFileObjectSettings());
  if (TThumbnailCacheManager* cache = GetThumbnailCacheManager()) {
    const TThumbnailCacheSettings settings = CurrentThumbnailCacheSettings();
    cache->SetSettings(settings);
    if (settings.CachingActive) thread->CacheManager = cache;
  }
  thread->OnTotals = [this](TBrowserThread* sender, std::int32_t fileCount, std::int64_t totalSize) {
    ScanTotals(sender, fileCount, totalSize);
  };
  thread->OnBatch = [this](TBrowserThread* sender, const std::string& batchFolder, TSlideShowObjectList* batch) {
    MergeBatch(sender, batchFolder, batch);
  };
  FScanThread = thread;
  thread->Start();
}

void TBrowserMainApplication::StopScan() {
  if (FScanThread == nullptr) return;
  StopThumbnailThreads();
  TBrowserThread* thread = FScanThread;
  FScanThread = nullptr;
  // The thread frees itself when it ends; from here on we never touch it.
  thread->Abandon();
}

void TBrowserMainApplication::ScanTotals(TBrowserThread* sender, std::int32_t fileCount, std::int64_t totalSize) {
  if (sender == nullptr || sender->Generation != FScanGeneration) return;
  if (MainWindowHooks.SetStatus) MainWindowHooks.SetStatus(fileCount, totalSize);
}

void TBrowserMainApplication::MergeBatch(TBrowserThread* sender, const std::string& folder,
                                         TSlideShowObjectList* batch) {
  if (batch == nullptr) return;
  TSlideShow* show = GetSlideShow();
  // A batch of a stopped scan, even of the same folder, would bring its
  // objects twice.
  const bool stale = show == nullptr || (sender != nullptr && sender->Generation != FScanGeneration) ||
                     IncludeTrailingBackslash(folder) != GetLastFolder();
  if (stale) {
    batch->SetOwnsObjects(true);
    return;
  }
  batch->SetOwnsObjects(false);

  TSlideShowObjectList* list = show->Objects();
  const std::uint8_t sortMode = FSettings->SortMode;
  try {
    WithoutRenumbering(list, [&] {
      int position = 0;
      for (int i = 0; i < batch->GetCount(); ++i) {
        TSlideShowObject* obj = batch->Items(i);
        while (position < list->GetCount() && CompareForBrowser(obj, list->Items(position), sortMode) > 0) ++position;
        list->Insert(position, obj);
        if (FirstNewIndex == -1 || FirstNewIndex > position) FirstNewIndex = position;
        ++position;
      }
    });
  } catch (...) {
    list->Renumber(0);
    throw;
  }
  list->Renumber(0);

  for (int i = 0; i < batch->GetCount(); ++i) {
    TSlideShowObject* obj = batch->Items(i);
    const TPath path = obj->GetPath();
    show->AddChange(this, obj, &path, ccStructure, ckInserted);
  }
  DispatchChanges();
  FollowPendingPlace();
}

void TBrowserMainApplication::SaveThumbnailCache() {
  TThumbnailCacheManager* cache = GetThumbnailCacheManager();
  TSlideShow* show = GetSlideShow();
  if (cache == nullptr || show == nullptr) return;
  const TThumbnailCacheSettings settings = CurrentThumbnailCacheSettings();
  if (!settings.CachingActive) return;
  cache->SetSettings(settings);
  cache->SaveCachedThumbnails(show);
}

void TBrowserMainApplication::ClearThumbnailCache() {
  if (TThumbnailCacheManager* cache = GetThumbnailCacheManager()) cache->DeleteCache();
}

void TBrowserMainApplication::ApplyThumbnailSettings() {
  TSlideShow* show = GetSlideShow();
  if (show && show->ThumbnailProperties() && ThumbnailProperties)
    show->ThumbnailProperties()->Assign(ThumbnailProperties);
  for (const IPtr<ISlideShowControl>& view : ControlViews()) view->RefreshView();
  StartThumbnailThreads();
}

void TBrowserMainApplication::UpdateStatusTotals() {
  if (MainWindowHooks.IsFolderWatchActive && MainWindowHooks.IsFolderWatchActive()) return;
  TSlideShow* show = GetSlideShow();
  if (show == nullptr) return;
  // Files, as the scan counts them: folder objects have no file, and the
  // objects made of one file count it once.
  TSlideShowObjectList* list = show->Objects();
  std::set<std::string> files;
  std::int64_t total = 0;
  for (int i = 0; i < list->GetCount(); ++i) {
    const std::string name = FileNameOf(list->Items(i));
    if (name.empty() || !files.insert(name).second) continue;
    // A file that is gone (-1) adds nothing.
    const std::int64_t size = GetFileSizeByFind(name);
    if (size > 0) total += size;
  }
  if (MainWindowHooks.SetStatus) MainWindowHooks.SetStatus(static_cast<std::int32_t>(files.size()), total);
}

void TBrowserMainApplication::RefreshFolderViews() {
  for (TComponent* view : ViewComponents()) {
    if (IPtr<IExplorerView> explorer = Query<IExplorerView>(view ? view->AsIInterface() : nullptr))
      explorer->RefreshTree();
  }
}

void TBrowserMainApplication::SelectAllObjects() {
  TSlideShow* show = GetSlideShow();
  if (show == nullptr) return;
  TSlideShowObjectList* list = show->Objects();
  for (const IPtr<ISlideShowTreeControl>& tree : TreeViews()) {
    for (int i = 0; i < list->GetCount(); ++i) tree->SelectObject(list->Items(i), false);
  }
  if (IPtr<ISlideShowTreeControl> active = GetActiveTreeControl())
    if (auto* view = dynamic_cast<QWidget*>(active->ViewObject())) view->setFocus();
}

void TBrowserMainApplication::SetFolderWatchActive(bool active) {
  if (MainWindowHooks.SetFolderWatchActive) MainWindowHooks.SetFolderWatchActive(active);
}

void TBrowserMainApplication::DeleteSelectedFiles() {
  SetFolderWatchActive(false);
  struct TWatchBack {
    TBrowserMainApplication* App;
    ~TWatchBack() { App->SetFolderWatchActive(true); }
  } watchBack{this};

  IPtr<ISlideShowTreeControl> tree = GetActiveTreeControl();
  if (!tree) return;
  const TCatalogPlace before = TakePlace();
  std::vector<std::string> files;
  std::map<TObjectSerial, std::string> fileOf;
  {
    // The objects the user selected, never the focused one in their place.
    TOwnedObject<TSlideShowObjectList> selected = tree->GetSelectionWithChildren();
    if (!selected) return;
    std::set<std::string> seen;
    for (int i = 0; i < selected->GetCount(); ++i) {
      TSlideShowObject* obj = selected->Items(i);
      if (obj == nullptr) continue;
      const std::string name = FileNameOf(obj);
      if (name.empty()) continue;
      fileOf[obj->GetSerial()] = name;
      if (seen.insert(name).second) files.push_back(name);
    }
  }

  if (!files.empty() && BrowserCommandHooks().DeleteFiles) {
    const bool permanently = ShiftKeyDown && ShiftKeyDown();
    BrowserCommandHooks().DeleteFiles(files, permanently);
  }
  RemoveObjectsOfVanishedFiles(fileOf);
  UpdateStatusTotals();
  // The keys go on from the neighbour of what went.
  KeepFocusAfterRemoval(before);
  if (MainWindowHooks.AfterCommand) MainWindowHooks.AfterCommand();
}

void TBrowserMainApplication::CatalogCommandDone() {
  if (MainWindowHooks.AfterCommand) MainWindowHooks.AfterCommand();
}

TBrowserMainApplication::TCatalogPlace TBrowserMainApplication::TakePlace() {
  TCatalogPlace place;
  TSlideShow* show = GetSlideShow();
  if (show == nullptr) return place;
  TSlideShowObjectList* list = show->Objects();
  for (int i = 0; i < list->GetCount(); ++i) {
    place.Order.push_back(list->Items(i)->GetSerial());
    place.OrderFiles.push_back(PlaceKeyOf(list->Items(i)));
  }
  IPtr<ISlideShowTreeControl> tree = GetActiveTreeControl();
  if (!tree) return place;
  if (TOwnedObject<TSlideShowObjectList> selected = tree->GetSelectedObjects()) {
    for (int i = 0; i < selected->GetCount(); ++i) {
      TSlideShowObject* obj = selected->Items(i);
      if (obj == nullptr) continue;
      place.Selected.push_back(obj->GetSerial());
      if (const std::string name = PlaceKeyOf(obj); !name.empty()) place.SelectedFiles.insert(name);
    }
  }
  if (TSlideShowObject* focused = tree->GetFocusedObject()) {
    place.Focused = focused->GetSerial();
    place.FocusedFile = PlaceKeyOf(focused);
  }
  return place;
}

TSlideShowObject* TBrowserMainApplication::SelectedFocusedObject() {
  IPtr<ISlideShowTreeControl> tree = GetActiveTreeControl();
  if (!tree) return nullptr;
  TSlideShowObject* focused = tree->GetFocusedObject();
  if (focused != nullptr && tree->IsSelected(focused)) return focused;
  return tree->GetFirstSelected();
}

void TBrowserMainApplication::EnsureSelection(ISlideShowTreeControl* given) {
  IPtr<ISlideShowTreeControl> tree = given != nullptr ? IPtr<ISlideShowTreeControl>(given) : GetActiveTreeControl();
  TSlideShow* show = GetSlideShow();
  if (!tree || show == nullptr || show->Objects()->GetCount() == 0 || tree->GetSelectedCount() > 0) return;
  TSlideShowObject* obj = tree->GetFocusedObject();
  if (obj == nullptr) obj = show->Objects()->First();
  SelectObject(obj, true, false);
  SetFocusedObject(obj, true);
  ScrollToObject(obj, true);
  // A tree view not (yet) among the connected ones is told itself.
  if (tree->GetSelectedCount() == 0) {
    tree->SelectObject(obj, false);
    tree->SetFocusedObject(obj);
    tree->ScrollToObject(obj);
  }
  ShareTreeSelection(tree.get());
}

void TBrowserMainApplication::ShareTreeSelection(ISlideShowTreeControl* tree) {
  if (tree == nullptr) return;
  if (auto* view = dynamic_cast<TCustomVirtualTreeDataView*>(tree->ViewObject())) view->ShareSelection();
}

void TBrowserMainApplication::RestorePlace(const TCatalogPlace& before) {
  UnselectAll(true);
  for (TObjectSerial serial : before.Selected)
    if (TSlideShowObject* obj = ObjectInSlideShow(serial)) SelectObject(obj, true, false);
  TSlideShowObject* focused = ObjectInSlideShow(before.Focused);
  if (focused == nullptr)
    if (IPtr<ISlideShowTreeControl> tree = GetActiveTreeControl()) focused = tree->GetFirstSelected();
  if (focused != nullptr) {
    SetFocusedObject(focused, true);
    ScrollToObject(focused, true);
  }
  EnsureSelection();
  ShareTreeSelection(GetActiveTreeControl().get());
}

void TBrowserMainApplication::KeepFocusAfterRemoval(const TCatalogPlace& before) {
  // The objects are the ones of the place: each found by its serial.
  const std::optional<TSlideShowObject*> neighbour = NeighbourOfWhatWent(
      before, [&](std::size_t i) { return std::optional<TSlideShowObject*>(ObjectInSlideShow(before.Order[i])); });
  if (!neighbour) return;
  KeepFocusAt(*neighbour);
  ShareTreeSelection(GetActiveTreeControl().get());
}

void TBrowserMainApplication::RemoveObjectsOfVanishedFiles(const std::map<TObjectSerial, std::string>& fileOf) {
  TSlideShow* show = GetSlideShow();
  if (show == nullptr || fileOf.empty()) return;
  TSlideShowObjectList* list = show->Objects();
  bool removed = false;
  WithoutRenumbering(list, [&] {
    for (int i = list->GetCount() - 1; i >= 0; --i) {
      TSlideShowObject* obj = list->Items(i);
      const auto found = fileOf.find(obj->GetSerial());
      if (found == fileOf.end() || NameExists(found->second)) continue;
      const TPath path = obj->GetPath();
      show->AddChange(this, obj, &path, ccStructure, ckRemoved);
      list->Delete(i);
      removed = true;
    }
  });
  if (!removed) return;
  list->Renumber(0);
  DispatchChanges();
}

// --- overrides ---

void TBrowserMainApplication::SetSlideShow(TSlideShow* show) {
  Inherited::SetSlideShow(show);
  if (TSlideShow* current = GetSlideShow()) {
    if (TSlideShowProperties* properties = current->SlideShowProperties()) {
      properties->AspectX = -1;
      properties->AspectY = -1;
    }
  }
  ApplyThumbnailSettings();
}

void TBrowserMainApplication::ExecuteObject(TObject*) {
  TSlideShowObject* obj = SelectedFocusedObject();
  if (obj == nullptr) return;
  if (obj->InheritsFrom(ClassOf<TFolderSlideShowObject>())) {
    // Copied: the folder change frees the object.
    const std::string folder = static_cast<TFolderSlideShowObject*>(obj)->FolderPath;
    SetFolder(folder, false);
  } else {
    TMainProperties* mainProperties = GetMainProperties();
    TInterfacedPlugin* plugin = mainProperties ? mainProperties->GetDoubleClickPlugin() : nullptr;
    if (plugin && BrowserCommandHooks().RunDoubleClickPlugin) BrowserCommandHooks().RunDoubleClickPlugin(plugin, obj);
  }
  if (MainWindowHooks.AfterCommand) MainWindowHooks.AfterCommand();
}

TSlideShowObject* TBrowserMainApplication::FindFirstThumbnailObject() {
  TSlideShow* show = GetSlideShow();
  if (show == nullptr || show->Objects()->GetCount() == 0) return nullptr;
  TSlideShowObjectList* list = show->Objects();
  const int start = FirstNewIndex < 0 || FirstNewIndex >= list->GetCount() ? 0 : FirstNewIndex;
  TSlideShowObject* first = list->Items(start);
  if (Supports<IThumbnail>(static_cast<ISlideShowObject*>(first))) return first;
  return Inherited::FindNextThumbnailObject(first);
}

TSlideShowObject* TBrowserMainApplication::FindNextThumbnailObject(TSlideShowObject* obj) {
  TSlideShowObject* next = Inherited::FindNextThumbnailObject(obj);
  if (next == nullptr) FirstNewIndex = -1;
  return next;
}

void TBrowserMainApplication::ShowFullSize() {
  TBrowserCommandHooks& hooks = BrowserCommandHooks();
  if (!hooks.ShowOriginalView) return;
  TSlideShowObject* obj = hooks.FocusedRepositoryObject ? hooks.FocusedRepositoryObject() : nullptr;
  if (obj == nullptr) obj = SelectedFocusedObject();
  if (obj) hooks.ShowOriginalView(obj);
}

void TBrowserMainApplication::OpenInAssociatedApplication() {
  if (BrowserCommandHooks().OpenObjectsInAssociatedApplication)
    BrowserCommandHooks().OpenObjectsInAssociatedApplication(GetSlideShow(), GetActiveTreeControl().get());
}

void TBrowserMainApplication::RenameFocusedFile() {
  TSlideShowObject* obj = SelectedFocusedObject();
  if (obj == nullptr || !BrowserCommandHooks().RenameObjectFile) return;
  // The rename changes the folder: one rescan afterwards, not the watch's
  // in the middle of it.
  SetFolderWatchActive(false);
  struct TWatchBack {
    TBrowserMainApplication* App;
    ~TWatchBack() { App->SetFolderWatchActive(true); }
  } watchBack{this};
  const std::string before = FileNameOf(obj);
  BrowserCommandHooks().RenameObjectFile(obj, GetSlideShow());
  // The dialog renamed the objects of the file in place.
  const std::string after = FileNameOf(obj);
  if (after.empty() || after == before || !FSettings->FolderWatch) return;
  // The rescan shows the folder as it is now (a file the renamed one
  // replaced is gone, the order follows the new name); the selection, the
  // renamed file under its new name, stays as it was and in view.
  SetFolder(GetLastFolder(), true);
}

void TBrowserMainApplication::FollowPendingPlace() {
  TSlideShow* show = GetSlideShow();
  IPtr<ISlideShowTreeControl> tree = GetActiveTreeControl();
  if (!FPendingPlaceActive || show == nullptr || !tree) return;
  // The user selected otherwise since the last batch.
  if (!FPendingPlaceApplied.empty()) {
    std::vector<TObjectSerial> now;
    if (TOwnedObject<TSlideShowObjectList> selected = tree->GetSelectedObjects())
      for (int i = 0; i < selected->GetCount(); ++i) now.push_back(selected->Items(i)->GetSerial());
    if (now != FPendingPlaceApplied) {
      FPendingPlaceActive = false;
      return;
    }
  }
  TSlideShowObjectList* list = show->Objects();
  if (list->GetCount() == 0) return;
  std::vector<TSlideShowObject*> found;
  std::map<std::string, TSlideShowObject*> present;
  TSlideShowObject* focused = nullptr;
  for (int i = 0; i < list->GetCount(); ++i) {
    TSlideShowObject* obj = list->Items(i);
    const std::string name = PlaceKeyOf(obj);
    if (!name.empty()) present.emplace(name, obj);
    if (name.empty() || FPendingPlace.SelectedFiles.count(name) == 0) continue;
    found.push_back(obj);
    if (name == FPendingPlace.FocusedFile) focused = obj;
  }
  if (found.empty()) {
    if (TSlideShowObject* stand = PendingPlaceStandIn(present)) found.push_back(stand);
    else found.push_back(list->First());
  }
  if (focused == nullptr) focused = found.front();
  std::vector<TObjectSerial> serials;
  for (TSlideShowObject* obj : found) serials.push_back(obj->GetSerial());
  if (serials != FPendingPlaceApplied || tree->GetFocusedObject() != focused) {
    UnselectAll(true);
    for (TSlideShowObject* obj : found) SelectObject(obj, true, false);
    SetFocusedObject(focused, true);
    // The tree answers in its own order.
    serials.clear();
    if (TOwnedObject<TSlideShowObjectList> selected = tree->GetSelectedObjects())
      for (int i = 0; i < selected->GetCount(); ++i) serials.push_back(selected->Items(i)->GetSerial());
    FPendingPlaceApplied = std::move(serials);
  }
  ScrollToObject(focused, true);
  ShareTreeSelection(tree.get());
}

TSlideShowObject* TBrowserMainApplication::PendingPlaceStandIn(
    const std::map<std::string, TSlideShowObject*>& present) const {
  const auto at = [&](const std::string& key) -> TSlideShowObject* {
    const auto found = present.find(key);
    return found != present.end() ? found->second : nullptr;
  };
  // Nothing was selected: the object the keys were on.
  const bool noneSelected = FPendingPlace.SelectedFiles.empty();
  if (noneSelected && !FPendingPlace.FocusedFile.empty())
    if (TSlideShowObject* obj = at(FPendingPlace.FocusedFile)) return obj;
  // What the user was on is gone: its neighbour. The rescan made new
  // objects: each found by its file; one without a file is not found again.
  const std::vector<std::string>& order = FPendingPlace.OrderFiles;
  return NeighbourOfWhatWent(FPendingPlace, [&](std::size_t i) -> std::optional<TSlideShowObject*> {
           if (i >= order.size() || order[i].empty()) return std::nullopt;
           return at(order[i]);
         }).value_or(nullptr);
}

void TBrowserMainApplication::SetFocusedAsWallpaper() {
  TSlideShowObject* obj = SelectedFocusedObject();
  if (obj == nullptr || !BrowserCommandHooks().SetObjectAsWallpaper) return;
  if (!BrowserCommandHooks().SetObjectAsWallpaper(obj))
    ShowMessageBox(LoadResString(SWallpaperFailed), mtError, MsgDlgButtons(mbOK));
}

void TBrowserMainApplication::SendSelectionByEMail() {
  if (BrowserCommandHooks().SendObjectsByEMail) BrowserCommandHooks().SendObjectsByEMail(GetActiveTreeControl().get());
}

std::int32_t TBrowserMainApplication::ShowProgramOptions(const TClass* pageClass) {
  if (!BrowserCommandHooks().ShowProgramOptionsDialog) return 0;
  if (!BrowserCommandHooks().ShowProgramOptionsDialog(pageClass)) return 0;
  for (const IPtr<ISlideShowControl>& view : ControlViews()) view->PropertiesChanged();
  for (TComponent* view : ViewComponents()) {
    if (IPtr<IRepositoryView> repository = Query<IRepositoryView>(view ? view->AsIInterface() : nullptr))
      repository->ApplyThumbnailSize();
  }
  ApplyThumbnailSettings();
  SetFolder(GetLastFolder(), true);
  return 1;
}

QMenu* TBrowserMainApplication::GetObjectsPopupMenu() {
  return MainWindowHooks.ObjectsPopupMenu ? MainWindowHooks.ObjectsPopupMenu() : nullptr;
}

void TBrowserMainApplication::ShowHelp(std::int32_t helpContext, const std::string& keyword,
                                       const std::string& helpFile) {
  if (MainWindowHooks.ShowHelp) MainWindowHooks.ShowHelp(helpContext, keyword, helpFile);
}
