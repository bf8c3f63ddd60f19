#pragma once
// The main application of the folder browser. Its current slideshow is the
// content of the browsed folder: choosing a folder stops the running scan,
// saves the old folder's thumbnails to the cache, starts with a new empty
// slideshow and starts a folder scan, whose batches it merges into the
// slideshow in the scan's sort order. It keeps the browser's own settings,
// registers the browser's settings classes, keeps the main window's folder
// box and status bar up to date through the window's hooks and carries out
// the object commands of the main window. Slideshow documents open as with
// the working application it derives from.
//
// Main thread only. The scan runs in its own thread; its batches arrive
// here through the main-thread queue, each tagged with the scan's
// generation, so a batch of a stopped scan (also of the same folder) is
// never merged.

#include "browser/application/WorkingSlideShowMainApplication.h"
#include "browser/mainwindow/BrowserMainWindowHooks.h"
#include "framework/Properties.h"
#include "framework/vcl/OwnedObject.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class TBrowserThread;
class TFileKindProperties;
class TMontraProperties;
class TRecentDirProperties;
class TRepositoryThumbnailProperties;
class TThumbnailProperties;

struct IBrowserFileCommands : IInterface {
  BV_GUID(IBrowserFileCommands, "{57CB6BD7-B768-4C83-A5F9-E6F27DD47669}")
  // Deletes the files of the active tree view's selected objects (into the
  // trash; for good with Shift held). With nothing selected it does nothing.
  virtual void DeleteSelectedFiles() = 0;
  // A command the catalog carried out itself (a key) is through: the main
  // window's step after every command runs.
  virtual void CatalogCommandDone() = 0;
};

struct IBrowserFolder : IInterface {
  BV_GUID(IBrowserFolder, "{7B2FDA3E-11D5-4D0C-9F26-31ABEAC7D3CD}")
  // The folder shown, with a trailing "/"; empty before the first.
  virtual std::string GetLastFolder() = 0;
  // Makes folder current; the same folder again is scanned only when forced.
  virtual void SetFolder(const std::string& folder, bool force) = 0;
  // Lets every folder-tree view read its folders again.
  virtual void RefreshFolderViews() = 0;
};

// The browser's own settings, one program-wide instance.
//
// Stored after the base's data as one sub-chunk: LastFolder (string), then
// Recursive, ShowFolders, SortMode and FolderWatch as one byte each. A load
// that fails anywhere keeps every field as it was.
class TBrowserMainApplicationProperties : public TProperties {
  BV_CLASS(TBrowserMainApplicationProperties, TProperties)
public:
  TBrowserMainApplicationProperties() = default;

  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  // The catalog's order, 0 to 7 (see CompareForBrowser).
  std::uint8_t SortMode = 0;
  // The folder shown last, with a trailing "/".
  std::string LastFolder;
  // Branch view: the scan takes in every sub-folder.
  bool Recursive = false;
  // Sub-folders show as folder objects (only without branch view).
  bool ShowFolders = false;
  // The main window's folder watch is on.
  bool FolderWatch = true;
};

// The instance in this module's program-wide settings list; nil when there
// is none.
TBrowserMainApplicationProperties* GetBrowserMainApplicationProperties();

class TBrowserMainApplication : public TWorkingSlideShowMainApplication,
                                public IBrowserFolder,
                                public IBrowserFileCommands {
  BV_CLASS(TBrowserMainApplication, TWorkingSlideShowMainApplication)
  BV_INTERFACES(TWorkingSlideShowMainApplication, IBrowserFolder, IBrowserFileCommands)
public:
  // One thumbnail thread; registers the browser's settings classes and
  // makes the thumbnail cache manager. No scan runs yet.
  explicit TBrowserMainApplication(QWidget* mainForm = nullptr);
  ~TBrowserMainApplication() override;
  void BeforeDestruction() override;

  // --- IBrowserFolder, IBrowserFileCommands ---
  std::string GetLastFolder() override;
  void SetFolder(const std::string& folder, bool force) override;
  void RefreshFolderViews() override;
  void DeleteSelectedFiles() override;
  void CatalogCommandDone() override;

  // Makes folder current and scans it, unless it is current already and
  // neither force nor the first opening asks for a scan.
  virtual void OpenFolder(const std::string& folder, bool recursive, bool showFolders, bool force);
  // Stops a running scan and starts one for folder.
  virtual void StartScan(const std::string& folder, bool recursive, bool showFolders);
  // Lets the running scan go (it ends and frees itself); never waits.
  virtual void StopScan();
  // Takes a batch of the scan into the slideshow in sort order; a batch of
  // another scan or folder is freed.
  virtual void MergeBatch(TBrowserThread* sender, const std::string& folder, TSlideShowObjectList* batch);
  // Writes the current slideshow's thumbnails to the cache while caching is on.
  virtual void SaveThumbnailCache();
  // Deletes the central thumbnail cache.
  virtual void ClearThumbnailCache();
  // The slideshow takes the catalog's thumbnail settings, the views show
  // them, and the thumbnail threads start.
  virtual void ApplyThumbnailSettings();
  // The number of objects and the size of their files in the status bar;
  // nothing while the folder watch is on.
  virtual void UpdateStatusTotals();
  // Every tree view selects every object of the top list.
  virtual void SelectAllObjects();

  // Where the active tree view stands: the top list's objects in order, the
  // selected ones and the focused one, by serial and by file (a folder
  // object by its folder), which a rescan's new objects are found by.
  struct TCatalogPlace {
    std::vector<TObjectSerial> Order;
    std::vector<TObjectSerial> Selected;
    TObjectSerial Focused = NoObjectSerial;
    std::vector<std::string> OrderFiles;
    std::set<std::string> SelectedFiles;
    std::string FocusedFile;
  };
  TCatalogPlace TakePlace();
  // The object a command on "the current object" acts on: the focused one
  // when it is selected, else the first selected one; nil when nothing is
  // selected (an object the user did not select is never acted on).
  TSlideShowObject* SelectedFocusedObject();
  // A catalog that holds objects has one selected: with nothing selected, its
  // focused object (else its first) becomes selected and focused. The tree
  // view asked is the one given, else the active one.
  void EnsureSelection(ISlideShowTreeControl* given = nullptr);
  // The same objects as before a change that kept them (a new order, new
  // views) selected again, the focused one focused and in view.
  void RestorePlace(const TCatalogPlace& before);
  // After objects selected in before left the top list: the first object
  // still there after the last of them (else the last one still there before
  // it) alone selected, focused and in view, with the keys. When none of
  // them left, the selection stays.
  void KeepFocusAfterRemoval(const TCatalogPlace& before);

  // --- overrides ---
  void SetSlideShow(TSlideShow* show) override;
  void ExecuteObject(TObject* sender) override;
  TSlideShowObject* FindFirstThumbnailObject() override;
  TSlideShowObject* FindNextThumbnailObject(TSlideShowObject* obj) override;
  void ShowFullSize() override;
  void OpenInAssociatedApplication() override;
  void RenameFocusedFile() override;
  void SetFocusedAsWallpaper() override;
  void SendSelectionByEMail() override;
  std::int32_t ShowProgramOptions(const TClass* pageClass) override;
  QMenu* GetObjectsPopupMenu() override;
  void ShowHelp(std::int32_t helpContext, const std::string& keyword, const std::string& helpFile) override;

  // The browser settings in use: the program-wide ones, or an own instance
  // when the program has no settings list.
  TBrowserMainApplicationProperties* Settings() const { return FSettings; }
  TBrowserThread* GetScanThread() const { return FScanThread; }
  // The generation of the running (or last started) scan.
  std::uint64_t GetScanGeneration() const { return FScanGeneration; }

  // The main window's part; empty hooks do nothing.
  TBrowserMainWindowHooks MainWindowHooks;
  // Whether the Shift key is held; asks the keyboard unless replaced.
  std::function<bool()> ShiftKeyDown;

  // The lowest index at which a batch inserted objects since the last
  // folder change or the last full pass of the thumbnail threads; -1: none.
  std::int32_t FirstNewIndex = -1;
  // Set until the first folder was opened: it is scanned in any case.
  bool FirstOpen = true;
  TThumbnailProperties* ThumbnailProperties = nullptr;
  TFileKindProperties* FileKindProperties = nullptr;
  TRecentDirProperties* RecentDirProperties = nullptr;
  TMontraProperties* MontraProperties = nullptr;
  TRepositoryThumbnailProperties* RepositoryThumbnailProperties = nullptr;

private:
  void RegisterSettings();
  // Takes the scan's totals to the status bar.
  void ScanTotals(TBrowserThread* sender, std::int32_t fileCount, std::int64_t totalSize);
  // The top-level objects among those given (by serial, with their file)
  // whose file is gone leave the slideshow, with removal records.
  void RemoveObjectsOfVanishedFiles(const std::map<TObjectSerial, std::string>& fileOf);
  void SetFolderWatchActive(bool active);
  // While a scan fills the catalog: the files selected before a rescan of
  // the same folder (after a rename, under their new names) are selected
  // again and the focused one focused and in view as they arrive. With
  // nothing selected before, the focused file is; with every one gone
  // (deleted, renamed or filtered out by others), the first file still
  // there after the last one gone, else the one before it. A new folder
  // starts on its first object, which also stands in until one of them
  // arrives; it ends when the user selects otherwise.
  void FollowPendingPlace();
  // What FollowPendingPlace selects when none of the files selected before
  // is there (present: the objects there by file); nil: the first object.
  TSlideShowObject* PendingPlaceStandIn(const std::map<std::string, TSlideShowObject*>& present) const;
  // The views follow a selection the program moved, whoever has the keys.
  static void ShareTreeSelection(ISlideShowTreeControl* tree);

  TBrowserThread* FScanThread = nullptr;
  // What FollowPendingPlace looks for (no files: the first object), whether
  // it is on, and the serials it selected last.
  TCatalogPlace FPendingPlace;
  bool FPendingPlaceActive = false;
  std::vector<TObjectSerial> FPendingPlaceApplied;
  std::uint64_t FScanGeneration = 0;
  TBrowserMainApplicationProperties* FSettings = nullptr;
  // Used only when the program has no settings list to register in.
  TOwnedObject<TBrowserMainApplicationProperties> FOwnSettings;
  TOwnedObject<TProperties> FOwnThumbnailProperties, FOwnFileKindProperties, FOwnRecentDirProperties,
      FOwnMontraProperties, FOwnRepositoryThumbnailProperties;
};

// Registers the settings class by name and adds the program-wide instance
// to the settings list (owned by TBrowserMainApplication, no option page).
void InitializeBrowserMainApplication();
void FinalizeBrowserMainApplication();
