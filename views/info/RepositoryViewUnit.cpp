/*
 * Keeps a collection of files as a small slide show of its own, read from a file in the
 * application's data folder at construction and written back at destruction, and shows it in an
 * embedded catalog view. Edits are noted in the show's change list and reach the catalog through
 * ApplyChanges, which then empties the list. Two threads work beside it: one makes thumbnails and
 * fetches entry after entry from the view, the other tests on a timer whether the files of the
 * selected entries still exist. Both must have stopped before the show and the selection are
 * freed.
 */
#include "views/info/RepositoryViewUnit.h"

#include "browser/catalog/CatalogViewUnit.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "browser/mainwindow/BrowserCommandHooks.h"
#include "browser/mainwindow/FolderSlideShowContextMenuManager.h"
#include "browser/scan/ThumbnailThreads.h"
#include "framework/FileNameInt.h"
#include "framework/FilenameTools.h"
#include "framework/GlobalPaths.h"
#include "framework/Localizer.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/StringListInt.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/ThumbnailProperties.h"
#include "views/settings/MainPropertiesUnit.h"
#include "views/settings/RepositoryThumbnailProperties.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace {

constexpr TResourceString SAblage{"RepositoryViewUnit.SAblage", "Ablage"};
constexpr TResourceString SAblageDescription{"RepositoryViewUnit.SAblageDescription",
                                             "Eine Sammlung von Dateien aus dem Katalog"};
// Painted word-wrapped and centred: lines are separated by "\n".
constexpr TResourceString SAblageEmpty{
    "RepositoryViewUnit.SAblageEmpty",
    "Die Ablage ist leer.\n\nFüllen Sie die Ablage, indem Sie Dateien aus dem Katalog in die Ablage ziehen."};
constexpr TResourceString SAblageSelectAll{"RepositoryViewUnit.SAblageSelectAll", "Alle Einträge markieren"};
constexpr TResourceString SAblageDeleteSelected{"RepositoryViewUnit.SAblageDeleteSelected",
                                                "Markierte Einträge entfernen"};

// The change code of a new thumbnail.
constexpr std::uint16_t RepositoryThumbnailChanged = 32;

// The live repository views, for the browser's question after the focused
// entry.
std::vector<TRepositoryView*>& RepositoryViews() {
  static std::vector<TRepositoryView*> views;
  return views;
}

TRepositoryThumbnailProperties* RepositoryThumbnails() {
  // Null without a property list or without this entry in it; the callers then leave the show's
  // thumbnail size as it is.
  TProgramProperties* list = ModuleProgramProperties();
  return list != nullptr ? list->FindByClass<TRepositoryThumbnailProperties>() : nullptr;
}

// The stored name of the object's file; empty for objects without one.
std::string RepositoryStoredName(TSlideShowObject* obj) {
  IPtr<IFilename> filename = Query<IFilename>(static_cast<ISlideShowObject*>(obj));
  if (!filename) return {};
  // Only the first name counts. It comes as it was stored, so it can be relative or start with
  // '?'; TimerRepositoryChangeCheckTimer sorts these cases out.
  IPtr<IStringList> names = filename->GetStoredFileNames();
  return names && names->GetCount() > 0 ? names->Get(0) : std::string();
}

bool RepositorySupportsThumbnail(TSlideShowObject* obj) {
  return obj != nullptr && Supports<IThumbnail>(static_cast<ISlideShowObject*>(obj));
}

// The repository's catalog: takes dropped objects and nothing else, and
// gives only objects away.
void ConfigureRepositoryCatalog(TSlideShowCatalog* catalog) {
  // A format not named here keeps the catalog's own default, so one added to the catalog later has
  // to be turned off here as well if the repository is not to use it.
  catalog->RegisterSlideShowObjectRefDragDataFormatAdapter = false;
  catalog->RegisterApplicationHandleDragDataFormatAdapter = false;
  catalog->RegisterSlideShowPointerDragDataFormatAdapter = false;
  catalog->RegisterFilenameDragDataFormatAdapter = false;
  catalog->RegisterSlideShowObjectRefDropDataFormatAdapter = false;
  catalog->RegisterApplicationHandleDropDataFormatAdapter = false;
  catalog->RegisterSlideShowPointerDropDataFormatAdapter = false;
  catalog->RegisterFilenameDropDataFormatAdapter = false;
  catalog->RegisterToolBoxPresetDropDataFormatAdapter = false;
}

}  // namespace

// The embedded catalog view, telling the repository view when the focus
// enters it.
class TRepositoryCatalogView : public TCatalogView {
  BV_CLASS(TRepositoryCatalogView, TCatalogView)
public:
  explicit TRepositoryCatalogView(QWidget* parent) : TCatalogView(parent, &ConfigureRepositoryCatalog) {}
  void FrameEnter(TObject* sender) override {
    TCatalogView::FrameEnter(sender);
    if (OnEnter) OnEnter();
  }
  std::function<void()> OnEnter;
};

// --- the check ---

bool RepositoryFileMissing(const std::string& fileName) {
  // Missing means that the path or a folder in it does not exist (ENOENT), or that a part used as
  // a folder is none (ENOTDIR). Other errors, such as denied access, count as present, so an entry
  // is not dropped because its file cannot be reached at the moment. stat follows links: a link
  // whose target is gone counts as missing.
  struct stat info {};
  if (::stat(fileName.c_str(), &info) == 0) return false;
  return errno == ENOENT || errno == ENOTDIR;
}

TRepositoryThread::TRepositoryThread(std::vector<TRepositoryEntry> entries,
                                     std::function<void(const std::vector<TObjectSerial>& missing)> onMissing)
    : TThread("TRepositoryThread"), FEntries(std::move(entries)), FOnMissing(std::move(onMissing)) {}

TRepositoryThread::~TRepositoryThread() {
  // Execute uses FEntries and FOnMissing, so it must have returned before the members are
  // destroyed.
  Terminate();
  WaitFor();
}

void TRepositoryThread::Execute() {
  std::vector<TObjectSerial> missing;
  // Terminated is asked before each file, so stopping waits for one stat at most. The serials are
  // collected from the last entry to the first.
  for (auto it = FEntries.rbegin(); it != FEntries.rend() && !Terminated(); ++it)
    if (RepositoryFileMissing(it->FileName)) missing.push_back(it->Serial);
  if (missing.empty() || Terminated()) return;
  try {
    // The callback changes the show and the catalog, so it runs in the main thread. Synchronize
    // waits for it, which is why missing can be captured by reference. Terminated is asked again
    // inside, as the thread may have been told to stop while the call was waiting.
    Synchronize([this, &missing] {
      if (!Terminated() && FOnMissing) FOnMissing(missing);
    });
  } catch (...) {
    // The main thread's loop ended: nothing to hand over to.
  }
}

// --- TRepositoryView ---

TRepositoryView::TRepositoryView(QWidget* parent) : TView(parent) {
  setObjectName(QStringLiteral("RepositoryView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  ToolBar = new QToolBar(this);
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  SelectAllAction = new QAction(QString::fromStdString(LoadResString(SAblageSelectAll)), this);
  DeleteSelectedAction = new QAction(QString::fromStdString(LoadResString(SAblageDeleteSelected)), this);
  ToolBar->addAction(SelectAllAction);
  ToolBar->addAction(DeleteSelectedAction);
  ToolBar->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(ToolBar);
  RepositorySpecificPopupMenu = new QMenu(this);
  RepositorySpecificPopupMenu->addAction(SelectAllAction);
  RepositorySpecificPopupMenu->addAction(DeleteSelectedAction);
  connect(SelectAllAction, &QAction::triggered, this, [this] { SelectAllButtonClick(); });
  connect(DeleteSelectedAction, &QAction::triggered, this, [this] { DeleteSelectedObjectsButtonClick(); });

  auto* catalogView = NewObject<TRepositoryCatalogView>(this);
  CatalogView = catalogView;
  CatalogView->setObjectName(QStringLiteral("CatalogView"));
  layout->addWidget(CatalogView, 1);
  TSlideShowCatalog* catalog = CatalogView->Catalog;
  // The catalog gets no menu of its own; OnBeforePoPup below shows the shell menu for the
  // selection instead.
  catalog->SetPopupMenu(nullptr);
  catalog->SetEmptyText(LoadResString(SAblageEmpty));

  // Must come before SetSlideShow and everything else that uses FSlideShow without a test: each
  // way out of LoadRepository leaves a show there, an empty one if need be.
  LoadRepository();
  FSelection.reset(NewObject<TSlideShowObjectList>(nullptr, false));
  CatalogView->SetSlideShow(FSlideShow.get(), FSelection.get());

  CatalogView->SetOnChanged([this](ISlideShowControl*) { ContentChanged(); });
  catalogView->OnEnter = [this] { CatalogViewEnter(); };
  catalog->OnGetHint = [this](TObject*, TVirtualTreeDataNode* node, std::string& hint) {
    // A node without an object leaves the hint unchanged.
    if (TSlideShowObject* obj = CatalogView->GetNodeObject(node)) hint = RepositoryStoredName(obj);
  };
  catalog->OnBeforePoPup = [this](TObject*) { ShowShellContextMenu(); };
  catalog->OnKeyUp = [this](TObject*, int& key, TShiftState) { CatalogViewCatalogKeyUp(key); };
  // The base view's Delete, copy, cut and paste go to the main document;
  // here only the keys above count.
  catalog->OnKeyDown = [](TObject*, int&, TShiftState) {};
  // Select All is caught in eventFilter, before the catalog or a window's shortcut takes the key.
  catalog->installEventFilter(this);
  catalog->OnDblClick = [this](TObject*) { CatalogViewCatalogDblClick(); };
  ApplyThumbnailSize();

  TimerRepositoryChangeCheck = new QTimer(this);
  TimerRepositoryChangeCheck->setInterval(CheckIntervalMs);
  connect(TimerRepositoryChangeCheck, &QTimer::timeout, this, [this] { TimerRepositoryChangeCheckTimer(); });
  TimerRepositoryChangeCheck->start();

  RepositoryViews().push_back(this);
  // Thumbnails of what was stored.
  if (FSlideShow->Objects()->GetCount() > 0) ContentChanged();
}

TRepositoryView::~TRepositoryView() {
  std::erase(RepositoryViews(), this);
  // Set before anything is taken apart: ContentChanged, NextThumbnailObject and
  // RemoveMissingEntries return at once when a late call reaches them.
  FClosing = true;
  TimerRepositoryChangeCheck->stop();
  // From here on no thread calls back, so the handlers, the selection and the show can go in turn.
  StopCheckThread();
  StopThumbnailThread();
  TSlideShowCatalog* catalog = CatalogView->Catalog;
  catalog->OnGetHint = nullptr;
  catalog->OnBeforePoPup = nullptr;
  catalog->OnKeyUp = nullptr;
  catalog->OnKeyDown = nullptr;
  catalog->OnDblClick = nullptr;
  catalog->removeEventFilter(this);
  CatalogView->SetOnChanged(nullptr);
  static_cast<TRepositoryCatalogView*>(CatalogView)->OnEnter = nullptr;
  // The catalog lets go of what is freed below.
  CatalogView->SetSlideShow(nullptr, nullptr);
  FSelection.reset();
  // Saving errors are not reported; a file that could not be set aside is
  // left as it is.
  try {
    // An exception that leaves a destructor ends the program, so a failed save is caught here.
    if (!FKeepFile) FSlideShow->SaveSlideShowToFile(RepositoryFile(true));
  } catch (const std::exception&) {
    // No application information any more: there is no folder to save to.
  }
  FSlideShow.reset();
}

std::string TRepositoryView::DefaultCaption() { return LoadResString(SAblage); }

std::string TRepositoryView::RepositoryFile(bool createFolder) {
  // GetApplicationDataDir can throw, and both callers catch it. Loading passes false because
  // reading needs no new folder; saving passes true so that the folder exists.
  return IncludeTrailingBackslash(GetApplicationDataDir(createFolder)) + RepositoryFileName;
}

void TRepositoryView::LoadRepository() {
  // The empty show comes first, so the early returns below leave a usable repository.
  FSlideShow.reset(NewObject<TSlideShow>());
  std::string file;
  try {
    file = RepositoryFile(false);
  } catch (const std::exception&) {
    // No application information: nothing to read, and nothing is saved.
    FKeepFile = true;
    return;
  }
  struct stat info {};
  // No file yet is the normal first start: the show stays empty, FKeepFile stays unset and the
  // destructor writes the file. lstat looks at a link itself, so a link without a target is not
  // taken for a missing file.
  if (::lstat(file.c_str(), &info) != 0) return;
  if (FSlideShow->LoadFromFile(file) & rsComplete) return;
  // Whatever part was read goes: the repository starts empty, and the file
  // is kept aside so the save at the end cannot destroy it.
  FSlideShow.reset(NewObject<TSlideShow>());
  const std::string bad = file + ".bad";
  // rename replaces an earlier ".bad" file, so one rejected file is kept at a time. If it fails,
  // FKeepFile stops the destructor from overwriting the file still in place.
  if (std::rename(file.c_str(), bad.c_str()) != 0) FKeepFile = true;
}

void TRepositoryView::ApplyThumbnailSize() {
  TRepositoryThumbnailProperties* settings = RepositoryThumbnails();
  TThumbnailProperties* own = FSlideShow->ThumbnailProperties();
  if (settings != nullptr && own != nullptr) {
    own->SetThumbnailWidth(settings->GetThumbnailWidth());
    own->SetThumbnailHeight(settings->GetThumbnailHeight());
  }
  CatalogView->ApplyThumbnailSize(false);
}

QSize TRepositoryView::sizeHint() const {
  const TSlideShowCatalog* catalog = CatalogView->Catalog;
  // With 3 columns of 100, a frame width of 1 and a scroll bar of 16, the frame is 2 * 1 + 16 = 18
  // and the width 318, or the tool bar's width if that is larger. The heights of bar, cells and
  // frame add up.
  const QSize cells(RoomColumns * catalog->NodeWidth(), RoomRows * catalog->NodeHeight());
  // The catalog's frame and a scroll bar beside the cells.
  const int frame = 2 * CatalogView->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const QSize bar = ToolBar->sizeHint();
  return QSize(std::max(bar.width(), cells.width() + frame), bar.height() + cells.height() + frame);
}

TSlideShowObject* TRepositoryView::GetCurrentObject() { return CatalogView->GetFocusedObject(); }

void TRepositoryView::ApplyChanges() {
  // The catalog reads the change list here; clearing it first would leave the catalog with entries
  // that are gone.
  CatalogView->ChangesApplied();
  FSlideShow->ClearChanges();
}

void TRepositoryView::ContentChanged() {
  if (FClosing) return;
  // The old pass ends before sizes and changes are handled, as its next object may just have been
  // removed. The new thread begins again at the first entry.
  StopThumbnailThread();
  if (TRepositoryThumbnailProperties* settings = RepositoryThumbnails()) {
    if (TThumbnailProperties* own = FSlideShow->ThumbnailProperties()) {
      own->SetThumbnailWidth(settings->GetThumbnailWidth());
      own->SetThumbnailHeight(settings->GetThumbnailHeight());
    }
  }
  ApplyChanges();
  FThumbnailThread = std::make_unique<TThumbnailThread>();
  // The handler has to be in place before Start, since the thread gets its objects through it.
  FThumbnailThread->OnNeedObject = [this](TThumbnailThread* thread, bool done, TSlideShowObject*& next) {
    NextThumbnailObject(thread, done, next);
  };
  FThumbnailThread->Start();
}

TSlideShowObject* TRepositoryView::NextWithThumbnail(TSlideShowObject* after) {
  // Null as after means from the beginning. Entries without IThumbnail are passed over, and null
  // comes back at the end of the show.
  TSlideShowObject* next = after != nullptr ? FSlideShow->GetNextObject(after) : FSlideShow->Objects()->First();
  while (next != nullptr && !RepositorySupportsThumbnail(next)) next = FSlideShow->GetNextObject(next);
  return next;
}

void TRepositoryView::NextThumbnailObject(TThumbnailThread* thread, bool succeeded, TSlideShowObject*& next) {
  // Called between two thumbnails to take the finished one and name the next. Null stays when
  // there is nothing more to do or the view is closing.
  next = nullptr;
  if (FClosing || thread == nullptr) return;
  try {
    // A serial means that the thread has worked on an object. Without one this is the first
    // request, and the pass starts at the first suitable entry.
    if (thread->CurrentSerial() != NoObjectSerial) {
      TSlideShowObject* last = thread->CurrentObject();
      // An entry removed meanwhile: the pass starts over.
      if (last == nullptr || !ObjectLiesInSlideShow(FSlideShow.get(), last)) {
        // An object outside the show has no successor in it, so there is no place from which to go
        // on.
        next = NextWithThumbnail(nullptr);
        return;
      }
      // The thread draws on a work copy, and the entry itself changes only here. When drawing or
      // copying fails, the entry keeps what it has and the pass moves on.
      if (succeeded && CopyThumbnailFromWorkCopy(last, thread->WorkCopy())) {
        const TPath path = last->GetPath();
        FSlideShow->AddChange(this, last, &path, RepositoryThumbnailChanged, ckChanged);
        // Applied for each thumbnail, so the pictures appear one by one and not at the end of the
        // pass.
        ApplyChanges();
      }
      next = NextWithThumbnail(last);
    } else if (!thread->NoMoreObjects()) {
      next = NextWithThumbnail(nullptr);
    }
  } catch (...) {
    next = nullptr;
  }
}

void TRepositoryView::StopThumbnailThread() {
  if (!FThumbnailThread) return;
  // Cleared first, so the ending thread asks this view for no further object.
  FThumbnailThread->OnNeedObject = nullptr;
  FThumbnailThread.reset();
}

// Runs the thread's destructor, which waits until Execute has returned; without a thread it does
// nothing.
void TRepositoryView::StopCheckThread() { FCheckThread.reset(); }

void TRepositoryView::RemoveEntry(TSlideShowObject* obj) {
  const int selected = FSelection->IndexOf(obj);
  // obj is still used below, so the selection must not own its objects.
  if (selected >= 0) FSelection->Delete(selected);
  // The path is taken while the entry is still in its list: it finds the entry and goes into the
  // change record, and after Remove it would no longer lead there.
  const TPath path = obj->GetPath();
  TSlideShowObject* entry = FSlideShow->Objects()->FindByPath(path);
  if (entry == nullptr) return;
  // Recorded before the removal, while the entry exists. The callers run ApplyChanges once after
  // their loop, so several removals reach the catalog together.
  FSlideShow->AddChange(this, entry, &path, 0, ckRemoved);
  if (TSlideShowObjectList* owner = entry->GetOwnerList()) owner->Remove(entry);
}

void TRepositoryView::DeleteSelectedObjectsButtonClick() {
  // Goes backwards because RemoveEntry shortens the selection: the indexes still to come stay
  // valid.
  for (int i = FSelection->GetCount() - 1; i >= 0; --i) {
    // Guards against a removal that takes more than one entry out of the selection. If the count
    // falls from 3 to 1 at i = 2, then i = 1 is skipped and i = 0 is handled.
    if (i >= FSelection->GetCount()) continue;
    RemoveEntry(FSelection->Items(i));
  }
  ApplyChanges();
}

void TRepositoryView::SelectAllButtonClick() { CatalogView->SelectAll(); }

void TRepositoryView::RemoveMissingEntries(const std::vector<TObjectSerial>& serials) {
  if (FClosing) return;
  bool removed = false;
  for (TObjectSerial serial : serials) {
    // Time has passed since the check began. The serial finds nothing for an object freed
    // meanwhile, and the second test leaves alone one that lives on outside this repository.
    auto* obj = static_cast<TSlideShowObject*>(FindObjectBySerial(serial));
    if (obj == nullptr || !ObjectLiesInSlideShow(FSlideShow.get(), obj)) continue;
    RemoveEntry(obj);
    removed = true;
  }
  if (removed) ApplyChanges();
}

void TRepositoryView::TimerRepositoryChangeCheckTimer() {
  // A check still running from the last tick is cut off, so there is one check thread at a time.
  StopCheckThread();
  // What the thread tests is taken here: it never reads the selection or
  // the repository.
  std::vector<TRepositoryEntry> entries;
  const std::string base = ExtractFilePath(FSlideShow->GetFileName());
  for (int i = 0; i < FSelection->GetCount(); ++i) {
    TSlideShowObject* obj = FSelection->Items(i);
    std::string name = RepositoryStoredName(obj);
    // Empty names and references into packed files are not files here.
    if (name.empty() || name[0] == '?') continue;
    // A relative name counts from the folder of the repository's file: with "/data/" as base,
    // "pics/a.jpg" is tested as "/data/pics/a.jpg". Without a base the entry is skipped and not
    // taken for missing.
    if (name[0] != '/') {
      if (base.empty()) continue;
      name = IncludeTrailingBackslash(base) + name;
    }
    // The serial stands for the object, so the thread holds no pointer to something that may be
    // freed while it works.
    entries.push_back({obj->GetSerial(), name});
  }
  if (entries.empty()) return;
  FCheckThread = std::make_unique<TRepositoryThread>(
      std::move(entries), [this](const std::vector<TObjectSerial>& missing) { RemoveMissingEntries(missing); });
  FCheckThread->Start();
}

// The browser's FocusedRepositoryObject hook picks the view by this flag.
void TRepositoryView::FrameEnter() { FFocusFlag = true; }

void TRepositoryView::CatalogViewEnter() { FrameEnter(); }

void TRepositoryView::RunDoubleClickPlugin() {
  TSlideShowObject* obj = GetCurrentObject();
  // Without a focused entry the first selected one is used. Nothing happens unless there are an
  // object, a chosen plug-in and a hook to run it.
  if (obj == nullptr && FSelection->GetCount() > 0) obj = FSelection->Items(0);
  TMainProperties* settings = GetMainProperties();
  TInterfacedPlugin* plugin = settings != nullptr ? settings->GetDoubleClickPlugin() : nullptr;
  if (obj != nullptr && plugin != nullptr && BrowserCommandHooks().RunDoubleClickPlugin)
    BrowserCommandHooks().RunDoubleClickPlugin(plugin, obj);
}

void TRepositoryView::CatalogViewCatalogKeyUp(int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter)
    RunDoubleClickPlugin();
  else if (key == Qt::Key_Delete)
    DeleteSelectedObjectsButtonClick();
}

void TRepositoryView::CatalogViewCatalogDblClick() { RunDoubleClickPlugin(); }

bool TRepositoryView::eventFilter(QObject* watched, QEvent* event) {
  const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
  if (watched == CatalogView->Catalog && key && static_cast<QKeyEvent*>(event)->matches(QKeySequence::SelectAll)) {
    // Accepting the override makes the key a key press of the catalog, not
    // a shortcut of a window.
    event->accept();
    // One key stroke arrives here as an override and then as a press; acting on the press alone
    // selects once. Returning true keeps both from the catalog's own handling.
    if (event->type() == QEvent::KeyPress) SelectAllButtonClick();
    return true;
  }
  return TView::eventFilter(watched, event);
}

void TRepositoryView::ShowShellContextMenu() {
  TFolderSlideShowContextMenuManager* manager = MainFolderContextMenuManager();
  if (manager == nullptr) return;
  // The manager is not this view's own and nothing here restores it, so all the settings this menu
  // depends on are set anew before each showing.
  manager->ShellMenuEnabled = true;
  manager->MergeOwnItems = false;
  manager->FallbackEnabled = false;
  manager->FallbackPath.clear();
  manager->ShowForObjectsAt(FSelection.get(), this);
}

// --- the plug-in and the unit ---

const TViewClass* TRepositoryViewPlugin::ViewClass() { return ClassOf<TRepositoryView>(); }

std::string TRepositoryViewPlugin::PluginDescription() { return LoadResString(SAblageDescription); }

void InitializeRepositoryViewUnit() {
  if (PluginRegistry != nullptr) PluginRegistry->RegisterPlugin(ClassOf<TRepositoryViewPlugin>());
  // Set even without a plug-in registry. The first view with its focus flag set answers, with null
  // if it has no focused entry; without such a view the answer is null too.
  BrowserCommandHooks().FocusedRepositoryObject = []() -> TSlideShowObject* {
    for (TRepositoryView* view : RepositoryViews())
      if (view->GetFocusFlag()) return view->GetCurrentObject();
    return nullptr;
  };
}

void FinalizeRepositoryViewUnit() {
  // Callers test for an empty hook, as RunDoubleClickPlugin above does with its own, so clearing
  // it is how the unit withdraws.
  BrowserCommandHooks().FocusedRepositoryObject = nullptr;
  if (PluginRegistry != nullptr) PluginRegistry->UnregisterPlugin(ClassOf<TRepositoryViewPlugin>());
}
