#pragma once
// "Ablage": a collection the user fills by dragging objects from the catalog
// into it. Its objects live in a slideshow document of its own,
// "Repository.qelt" in the application-data folder, read when the view is
// made and written (through the safe writer) when it goes. An embedded
// storyboard view shows them with thumbnails of the size set on the page
// "Ablage - Thumbnails"; a thumbnail thread makes them after every change.
//
// Every 3 seconds a check thread tests whether the files of the selected
// entries still exist. It gets a snapshot (serial and file name of each
// selected entry) made in the main thread and hands back the serials whose
// files are gone; the main thread removes those entries that still exist.
// A file a folder cannot be searched for (no permission, an unreachable
// mount) counts as present: only "no such file" removes an entry.
//
// A repository file that exists but cannot be read is kept as
// "Repository.qelt.bad" (an older one replaced) before the empty repository
// is used; when it cannot be set aside, nothing is saved over it.
//
// Main thread only, apart from the check thread's own work.

#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/Thread.h"
#include "slideshow/ObjectSerials.h"
#include "views/docking/ViewPlugin.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QTimer;
class QToolBar;
class TCatalogView;
class TSlideShow;
class TSlideShowObject;
class TSlideShowObjectList;
class TThumbnailThread;

struct IRepositoryView : IInterface {
  BV_GUID(IRepositoryView, "{721F7AE1-6E0E-49BA-A2EA-B1346F2F98B8}")
  // The catalog takes the thumbnail size of the repository's settings.
  virtual void ApplyThumbnailSize() = 0;
};

// The file the repository lives in.
inline constexpr const char* RepositoryFileName = "Repository.qelt";

// One selected entry as the check thread sees it.
struct TRepositoryEntry {
  TObjectSerial Serial = NoObjectSerial;
  std::string FileName;
};

// Tests the entries' files from the last to the first and hands the serials
// of those that are gone to OnMissing, in the main thread. Changes nothing
// itself.
class TRepositoryThread : public TThread {
public:
  TRepositoryThread(std::vector<TRepositoryEntry> entries,
                    std::function<void(const std::vector<TObjectSerial>& missing)> onMissing);
  ~TRepositoryThread() override;

protected:
  void Execute() override;

private:
  std::vector<TRepositoryEntry> FEntries;
  std::function<void(const std::vector<TObjectSerial>&)> FOnMissing;
};

// True only when the file is certainly gone (no such file or folder).
bool RepositoryFileMissing(const std::string& fileName);

class TRepositoryView : public TView, public IRepositoryView {
  BV_CLASS(TRepositoryView, TView)
  BV_INTERFACES(TView, IRepositoryView)
public:
  static constexpr int CheckIntervalMs = 3000;

  // Reads the repository and shows it.
  explicit TRepositoryView(QWidget* parent);
  // Stops both threads, then saves the repository.
  ~TRepositoryView() override;

  static std::string DefaultCaption();

  // IRepositoryView
  void ApplyThumbnailSize() override;

  // The tool bar's buttons whole over RoomColumns x RoomRows of the
  // catalog's cells.
  static constexpr int RoomColumns = 3, RoomRows = 2;
  QSize sizeHint() const override;

  // The catalog's focused object.
  TSlideShowObject* GetCurrentObject();
  TSlideShow* GetRepository() const { return FSlideShow.get(); }
  TSlideShowObjectList* GetSelection() const { return FSelection.get(); }
  // Set when the view receives the focus; the browser's catalog clears it.
  bool GetFocusFlag() const { return FFocusFlag; }
  void SetFocusFlag(bool value) { FFocusFlag = value; }
  // The file read at the start and written at the end.
  static std::string RepositoryFile(bool createFolder);

  void SelectAllButtonClick();
  void DeleteSelectedObjectsButtonClick();
  void CatalogViewEnter();
  // Enter runs the double-click plug-in, Delete removes the selected
  // entries.
  void CatalogViewCatalogKeyUp(int key);
  void CatalogViewCatalogDblClick();
  // Starts a new check of the selected entries (the one before is stopped).
  void TimerRepositoryChangeCheckTimer();
  void FrameEnter();
  // The catalog changed the repository (a drop): the changes are shown and
  // the thumbnails made anew.
  void ContentChanged();
  // The thumbnail thread's hand-over: takes the last object's thumbnail and
  // names the next object that can have one.
  virtual void NextThumbnailObject(TThumbnailThread* thread, bool succeeded, TSlideShowObject*& next);
  // The right button was released over the catalog: the desktop's menu of
  // the selected entries' files (of one folder), without the program's items.
  virtual void ShowShellContextMenu();

  // Removes the entries that are still in the repository, as the delete
  // command does.
  void RemoveMissingEntries(const std::vector<TObjectSerial>& serials);

  // Ctrl+A with the keys in the catalog is the view's own select-all: the
  // main window's shortcut would select the browser's catalog.
  bool eventFilter(QObject* watched, QEvent* event) override;

  TCatalogView* CatalogView = nullptr;
  QToolBar* ToolBar = nullptr;
  QAction* SelectAllAction = nullptr;
  QAction* DeleteSelectedAction = nullptr;
  QMenu* RepositorySpecificPopupMenu = nullptr;
  QTimer* TimerRepositoryChangeCheck = nullptr;
  TRepositoryThread* CheckThread() const { return FCheckThread.get(); }
  TThumbnailThread* ThumbnailThread() const { return FThumbnailThread.get(); }

private:
  void LoadRepository();
  void StopCheckThread();
  void StopThumbnailThread();
  void RunDoubleClickPlugin();
  // Removes obj (an entry of the repository) from the selection and the
  // repository, with its change record; the caller applies the records.
  void RemoveEntry(TSlideShowObject* obj);
  void ApplyChanges();
  TSlideShowObject* NextWithThumbnail(TSlideShowObject* after);

  TOwnedObject<TSlideShow> FSlideShow;
  TOwnedObject<TSlideShowObjectList> FSelection;
  std::unique_ptr<TThumbnailThread> FThumbnailThread;
  std::unique_ptr<TRepositoryThread> FCheckThread;
  bool FFocusFlag = false;
  // Set when an unreadable file could not be set aside.
  bool FKeepFile = false;
  bool FClosing = false;
};

class TRepositoryViewPlugin : public TViewPlugin {
  BV_CLASS(TRepositoryViewPlugin, TViewPlugin)
public:
  TRepositoryViewPlugin() = default;
  static const TViewClass* ViewClass();
  static std::string PluginDescription();
};

// Registers the plug-in and answers the browser's question for the focused
// repository entry.
void InitializeRepositoryViewUnit();
void FinalizeRepositoryViewUnit();
