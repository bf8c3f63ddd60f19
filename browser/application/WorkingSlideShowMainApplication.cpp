/*
 * Opens slideshow documents and inserts files as objects into a slideshow, with a busy window,
 * undo steps and change records around the inserting. Opening reads the file into a new slideshow,
 * collects the view states from its extra-data block on the way, makes the slideshow current and
 * only then applies those states. Both insert methods share InsertFileObjects and differ in how
 * they find the target list, the position and the sort order. Older documents are read through the
 * import hook in BrowserCommandHooks, which the Initialize function at the end fills and the
 * Finalize function empties. The busy window and that hook may be absent, and the code then goes
 * on without them.
 */
#include "browser/application/WorkingSlideShowMainApplication.h"

#include "browser/mainwindow/BrowserCommandHooks.h"
#include "framework/ApplicationInfoInt.h"
#include "framework/FilenameTools.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/LanguageAccess.h"
#include "framework/Localizer.h"
#include "framework/OrvStreamWinTypes.h"
#include "framework/WorkProgressInt.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/vcl/StringList.h"
#include "playback/player/SlideShowPlayer.h"
#include "slideshow/ChunkReading.h"
#include "slideshow/FileKinds.h"
#include "slideshow/ImportOldSlideShow.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/docking/ViewStateManager.h"
#include "views/settings/MainPropertiesUnit.h"

#include <QApplication>
#include <QCursor>

#include <cmath>
#include <exception>
#include <functional>
#include <utility>

namespace {

// The chunk of the extra-data block that holds the views' states.
constexpr std::int32_t ViewStateChunk = 1281;

constexpr TResourceString SObjekteEinfuegen{"WorkingSlideShowMainApplication.SObjekteEinfuegen",
                                            "Objekte einfügen... (%d%%)"};
constexpr TResourceString SNeuereVersion{
    "WorkingSlideShowMainApplication.SNeuereVersion",
    "Die Datei \"%s\" wurde mit einer neueren Version der Anwendung erstellt. Evtl. kann sie nicht richtig "
    "geladen werden."};
constexpr TResourceString SNichtUnterstuetzt{
    "WorkingSlideShowMainApplication.SNichtUnterstuetzt",
    "Die Datei \"%s\" enthält Objekte, die von Ihrer Version der Anwendung nicht unterstützt werden. Diese "
    "Objekte wurden ignoriert."};
constexpr TResourceString SMehrErfahren{
    "WorkingSlideShowMainApplication.SMehrErfahren",
    "Möchten Sie mehr über die Vollversion erfahren, die solche Dateien vollständig abspielt?"};

// The settings class of a player class, by its class function.
const TClass* PlayerSettingsClassOf(const TClass* playerClass) {
  // The cast gives nil for a nil class and for one that is no player class, so the importer gets
  // nil instead of a wrong settings class.
  const auto* player = dynamic_cast<const TSlideShowPlayerClass*>(playerClass);
  return player ? player->GetPropertiesClass() : nullptr;
}

bool ImportOldSlideShowForOpener(const std::string& fileName, TSlideShow* show) {
  return ImportOldSlideShowInto(fileName, show, PlayerSettingsClassOf) == OldSlideShowImported;
}

using TImportOldSlideShowHook = bool (*)(const std::string&, TSlideShow*);

// std::function::target gives a pointer only when the stored callable has exactly this
// function-pointer type. A lambda or another kind of callable therefore yields nil, and a plain
// function of the same type is told apart by its address.
bool IsOwnImportHook() {
  const auto* target = BrowserCommandHooks().ImportOldSlideShow.target<TImportOldSlideShowHook>();
  return target != nullptr && *target == &ImportOldSlideShowForOpener;
}

// The progress text: the first "%d" becomes the percentage and "%%" a "%".
// Translations are outside text, so nothing else is taken as a directive.
std::string ProgressText(int percent) {
  const std::string pattern = LoadResString(SObjekteEinfuegen);
  std::string result;
  bool numberDone = false;
  // With 50, "(%d%%)" becomes "(50%)": the "%d" gives the number, the "%%" one sign, and each pair
  // is skipped as a whole by the extra ++i. A second "%d", any other directive and a lone "%" at
  // the end are copied as they stand.
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      if (pattern[i + 1] == '%') {
        result += '%';
        ++i;
        continue;
      }
      if (pattern[i + 1] == 'd' && !numberDone) {
        result += std::to_string(percent);
        numberDone = true;
        ++i;
        continue;
      }
    }
    result += pattern[i];
  }
  return result;
}

// i of count done, rounded to the nearest whole percent.
int Percent(int done, int count) {
  // An empty count gives 0 and avoids the division by zero. Otherwise 1 of 3 gives 33 and 2 of 3
  // gives 67; the factor 100.0 makes the division a floating-point one.
  if (count <= 0) return 0;
  return static_cast<int>(std::lround(100.0 * done / count));
}

// Asked for anew on each call. When no implementation can be made the result is nil, and the three
// functions for the busy window do nothing.
IPtr<IWorkProgress> WorkProgress() { return TryCreateInterface<IWorkProgress>(); }

// The language access decides when there is one; the localizer's own language is the fallback.
std::int32_t CurrentLanguageId() {
  if (IPtr<ILanguageAccess> access = GetLanguageAccess()) return access->GetCurrentLanguage();
  return GetLocalizer().GetCurrentLanguage();
}

}  // namespace

// ---------------------------------------------------------------------------
// The busy window

void ShowWorkProgress(const std::string& text) {
  if (IPtr<IWorkProgress> progress = WorkProgress()) progress->StartWorking(text);
}

void SetWorkProgressText(const std::string& text) {
  if (IPtr<IWorkProgress> progress = WorkProgress()) progress->SetWorkingCaption(text);
}

void HideWorkProgress() {
  if (IPtr<IWorkProgress> progress = WorkProgress()) progress->StopWorking();
}

// Empty without application info, which the caller takes as nothing to open.
std::string MoreObjectsPageUrl() {
  IPtr<IApplicationInfo> info = FindApplicationInfo();
  if (!info) return {};
  std::string url = info->GetHomepageURL();
  // The host alone gets its root path before the query.
  const std::size_t scheme = url.find("://");
  // The search starts behind the "://" so that the scheme's own slashes do not pass for a path.
  if (url.find('/', scheme == std::string::npos ? 0 : scheme + 3) == std::string::npos) url += '/';
  // An address that already has a query is continued with "&", so its own parameters stay intact.
  url += url.find('?') == std::string::npos ? '?' : '&';
  url += "moreobjects=1";
  url += "&app=" + UrlEncodeQueryValue(info->GetProductFolderName());
  url += "&version=" + UrlEncodeQueryValue(info->GetVersion());
  url += "&lang=" + std::to_string(CurrentLanguageId());
  return url;
}

// ---------------------------------------------------------------------------
// TWorkingSlideShowMainApplication

TWorkingSlideShowMainApplication::TWorkingSlideShowMainApplication(QWidget* mainForm)
    : TSimpleSlideShowMainApplication(mainForm), FViewStateManager(std::make_unique<TViewStateManager>()) {}

TWorkingSlideShowMainApplication::~TWorkingSlideShowMainApplication() = default;

// Gives 0 when the file was opened, also by way of the import, and 2 when it could not be read;
// the current slideshow then stays.
std::int32_t TWorkingSlideShowMainApplication::OpenSlideShow(const std::string& fileName) {
  FViewStateManager->SetViewManager(GetViewManager());
  // An earlier opening that ended in an exception can have left states behind, since it did not
  // reach the Clear at the end.
  FViewStateManager->Clear();

  // The document carries its name as the folder lists it.
  std::string name = fileName;
  if (FileExistsNoDir(fileName)) {
    const std::string onDisk = GetFileNameOnDisk(fileName);
    if (!onDisk.empty()) name = ExtractFilePath(fileName) + onDisk;
  }

  std::int32_t flags = 0;
  TOwnedObject<TSlideShow> show =
      ReadSlideShowFile(name, flags, [this](TOrvStreamWinTypes* stream) { ReadExtraChunks(stream); });
  std::int32_t result = 2;
  if (show) {
    TakeOpenedSlideShow(std::move(show), name);
    result = 0;
    ShowSlideShowReadNotices(name, flags);
  }

  // States read from a file that did not open belong to no slideshow: they
  // are dropped, not applied to the views of the one that stays.
  if (result == 0) {
    // The slideshow is already in place here, so a failure with the states leaves the result at 0.
    try {
      ApplyViewStates();
    } catch (const std::exception&) {
      // The views keep the states they have.
    }
  }
  FViewStateManager->Clear();
  return result;
}

void TWorkingSlideShowMainApplication::TakeOpenedSlideShow(TOwnedObject<TSlideShow> show,
                                                           const std::string& fileName) {
  // The name is set before the slideshow becomes current, so whatever reacts to the switch finds
  // it. The modified mark is cleared last, as naming and switching could have set it.
  show->SetFileName(fileName);
  TSlideShow* current = show.release();
  SetSlideShow(current);
  current->SetModified(false);
}

// Tries the current format first and the import of older ones second; nil when neither works.
// flags keeps what the first reading reported, so an imported slideshow comes back without
// rsComplete.
TOwnedObject<TSlideShow> ReadSlideShowFile(const std::string& fileName, std::int32_t& flags,
                                           const std::function<void(TOrvStreamWinTypes*)>& onExtraData) {
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  if (onExtraData)
    show->OnReadExtraData = [&onExtraData](TObject*, TOrvStreamWinTypes* stream) { onExtraData(stream); };
  flags = show->LoadFromFile(fileName);
  // The handler holds onExtraData by reference, which is valid only during this call, so it must
  // not stay on the slideshow that is returned.
  show->OnReadExtraData = nullptr;
  if (flags & rsComplete) return show;
  show.reset();
  if (!(flags & rsOlderFormat)) return show;
  // The import starts with a fresh slideshow, so nothing left from the broken-off reading gets
  // mixed in.
  TOwnedObject<TSlideShow> imported(NewObject<TSlideShow>());
  const auto& import = BrowserCommandHooks().ImportOldSlideShow;
  if (import && import(fileName, imported.get())) return imported;
  return {};
}

void ShowSlideShowReadNotices(const std::string& fileName, std::int32_t flags) {
  // An imported document has no rsComplete and so shows no notice. A complete one can show both,
  // the newer version first.
  if (!(flags & rsComplete)) return;
  if (flags & rsNewerVersion)
    ShowMessageBox(LoadResString(SNeuereVersion, fileName), mtWarning, MsgDlgButtons(mbOK));
  if (flags & rsUnknownClasses) {
    const std::string text = LoadResString(SNichtUnterstuetzt, fileName) + "\n\n" + LoadResString(SMehrErfahren);
    if (ShowMessageBox(text, mtWarning, MsgDlgButtons(mbYes, mbCancel)) != mrYes) return;
    const std::string url = MoreObjectsPageUrl();
    if (!url.empty()) OpenUrl(url);
  }
}

void TWorkingSlideShowMainApplication::ReadExtraChunks(TOrvStreamWinTypes* stream) {
  while (!stream->EndOfStream()) {
    // Taken before TOpenChunk reads the header, because Length counts from the header's first
    // byte: a chunk that starts at 100 with Length 40 ends at 140.
    const std::int64_t start = stream->GetPosition();
    // A damaged header raises: the block cannot be walked any further.
    TOpenChunk chunk(stream);
    if (chunk.Header.Id == ViewStateChunk) {
      // The states see only their chunk, whatever they hold.
      TChunkRest rest(stream, start + chunk.Header.Length);
      FViewStateManager->LoadFromStream(rest.Stream());
    } else {
      stream->DoUnknownChunk(chunk.Header);
    }
    chunk.Close();
  }
}

void TWorkingSlideShowMainApplication::ApplyViewStates() { FViewStateManager->ApplyStates(); }

TOwnedObject<TSlideShowObjectList> TWorkingSlideShowMainApplication::CreateFileObjects(const std::string& fileName) {
  return CreateObjectsForFile(fileName);
}

// inserted counts through a reference, so the caller knows how many objects went in even when an
// exception ends the loop.
void TWorkingSlideShowMainApplication::InsertFileObjects(TStringList* files, TSlideShowObjectList* list,
                                                         std::int32_t index, int& inserted) {
  TSlideShowDocumentBase* document = list->GetDocument();
  // Any position outside the list means the end. With 5 objects, 5 is still a valid position,
  // while 6 and -5 become -1.
  if (index < -1 || index > list->GetCount()) index = -1;
  const int count = files->GetCount();
  for (int i = 0; i < count; ++i) {
    // Shows the share done before this file: with three files 0, 33 and 67.
    SetWorkProgressText(ProgressText(Percent(i, count)));
    TOwnedObject<TSlideShowObjectList> objects = CreateFileObjects(files->Get(i));
    // A file that yields no objects is skipped, and the others still go in.
    if (!objects) continue;
    // Each object leaves the made list before it enters the target, so it
    // has one owner at any moment, whatever fails.
    while (objects->GetCount() > 0) {
      TSlideShowObject* obj = objects->First();
      objects->Extract(obj, false);
      TOwnedObject<TSlideShowObject> held(obj);
      if (index == -1) {
        list->Add(obj);
      } else {
        list->Insert(index, obj);
        // Moving on keeps the objects in file order: from index 2, three objects land at 2, 3 and
        // 4.
        ++index;
      }
      (void)held.release();
      ++inserted;
      // A list without a document takes the objects too, but without change records or undo. The
      // path is read after the insertion, so it is the one the object has in the target list.
      if (document) {
        const TPath path = obj->GetPath();
        document->AddChange(nullptr, obj, &path, ccStructure, ckInserted);
        document->RecordInUndoStep(obj, false);
      }
    }
  }
}

void TWorkingSlideShowMainApplication::EndInsertStep(TSlideShowDocumentBase* document, int inserted) {
  if (document == nullptr) return;
  // Nothing went in: no empty step that would mark the slideshow modified.
  if (inserted > 0)
    document->EndUndoStep();
  else
    document->CancelUndoStep();
}

void TWorkingSlideShowMainApplication::InsertFiles(ISlideShowControl*, TStringList* files, TSlideShowObjectList* list,
                                                   std::int32_t index) {
  if (files == nullptr || list == nullptr) return;
  ShowWorkProgress(ProgressText(0));
  TSlideShowDocumentBase* document = nullptr;
  int inserted = 0;
  try {
    // Sorts the caller's own list in place; without main settings the files keep the order given.
    if (TMainProperties* settings = GetMainProperties()) SortFileList(*files, settings->GetFileSortOrder());
    document = list->GetDocument();
    if (document) document->BeginUndoStep(std::string(), ukInsert);
    InsertFileObjects(files, list, index, inserted);
  } catch (...) {
    // When the sorting failed, document is still nil and no undo step is ended that was not begun.
    EndInsertStep(document, inserted);
    HideWorkProgress();
    // What went in before the failure is in the list: the views hear of it.
    DispatchChanges();
    throw;
  }
  EndInsertStep(document, inserted);
  HideWorkProgress();
  DispatchChanges();
}

void TWorkingSlideShowMainApplication::InsertFilesAt(TStringList* files, bool afterFocused, std::uint8_t sortKind) {
  TSlideShow* show = GetSlideShow();
  if (files == nullptr || show == nullptr) return;
  // An override cursor needs a QApplication; with only a QCoreApplication, or none, the cast gives
  // nil and the cursor is left alone.
  const bool cursor = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
  if (cursor) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  ShowWorkProgress(ProgressText(0));
  bool locked = false;
  bool stepOpen = false;
  int inserted = 0;
  // Runs once on either way out and undoes what was begun, the inner undo step before the update
  // lock. The two flags tell how far the start got, so a failed sort ends neither.
  auto finish = [&] {
    if (stepOpen) EndInsertStep(show, inserted);
    if (locked) show->EndUpdate();
    if (cursor) QApplication::restoreOverrideCursor();
    HideWorkProgress();
    DispatchChanges();
  };
  try {
    SortFileList(*files, sortKind);
    TSlideShowObjectList* target = show->Objects();
    std::int32_t index = -1;
    TSlideShowObject* focused = afterFocused ? GetFocusedObject() : nullptr;
    // The focused object counts only when it belongs to this slideshow and stands in a list. That
    // list can be a nested one; otherwise the files go to the end of the top list.
    if (focused && focused->GetSlideShow() == show && focused->GetOwnerList()) {
      target = focused->GetOwnerList();
      // Right after the focused object, wherever it stands (after the last
      // one is the end).
      const int at = target->IndexOf(focused);
      // Of three objects, a focused one at 0 gives index 1, while one at 2 leaves -1, which
      // appends.
      if (at >= 0 && at + 1 < target->GetCount()) index = at + 1;
    }
    show->BeginUpdate();
    locked = true;
    show->BeginUndoStep(std::string(), ukInsert);
    stepOpen = true;
    InsertFileObjects(files, target, index, inserted);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// Does nothing without a focused object or while no hook for the original view is set.
void TWorkingSlideShowMainApplication::ShowFullSize() {
  TSlideShowObject* obj = GetFocusedObject();
  if (obj == nullptr) return;
  if (const auto& show = BrowserCommandHooks().ShowOriginalView) show(obj);
}

void InitializeWorkingSlideShowMainApplication() {
  TBrowserCommandHooks& hooks = BrowserCommandHooks();
  // Set only when empty, so an importer that was put in earlier stays.
  if (!hooks.ImportOldSlideShow) hooks.ImportOldSlideShow = &ImportOldSlideShowForOpener;
}

void FinalizeWorkingSlideShowMainApplication() {
  // An importer that someone else put in is left in place.
  if (IsOwnImportHook()) BrowserCommandHooks().ImportOldSlideShow = nullptr;
}
