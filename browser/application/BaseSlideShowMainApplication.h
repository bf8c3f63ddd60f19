#pragma once
// The object that owns the main window's current slideshow and keeps every
// view in step with it: it hands each view the slideshow and the one shared
// selection list, wires the views' events to itself and forwards each to all
// views, turns the slideshow's change list into ChangesApplied calls on every
// view, runs the thumbnail threads over the slideshow's objects and takes
// their results back, and forwards selection and scroll requests to the tree
// views.
//
// TSimpleSlideShowMainApplication fills the operations the base leaves open
// with empty ones; the real applications derive from it.
//
// Main thread only. Objects that may be gone by the time a record or a
// thumbnail reaches us are found again by their serial, never by address.

#include "browser/application/OldSlideShowMainApplicationInt.h"
#include "framework/InterfaceImp.h"
#include "framework/vcl/OwnedObject.h"
#include "slideshow/ObjectSerials.h"
#include "views/info/SlideShowControlInterfaces.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TComponent;
class TThumbnailThreadEventHandler;
class TThumbnailThreads;

class TBaseSlideShowMainApplication : public TInterfaceImp, public IOldSlideShowMainApplication {
  BV_CLASS(TBaseSlideShowMainApplication, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IOldSlideShowMainApplication)
public:
  // No slideshow yet: the owner sets the view manager (or fills Views) and
  // calls SetSlideShow(nullptr) for a first, empty one.
  explicit TBaseSlideShowMainApplication(QWidget* mainForm = nullptr);
  ~TBaseSlideShowMainApplication() override;

  // The views of an application without a view manager, in the order they
  // are connected and told; not owned. With a manager its list counts.
  std::vector<TComponent*> Views;
  // The main form's view manager, whose views are connected and told in its
  // list order; not owned.
  void SetViewManager(TViewManager* manager) { FViewManager = manager; }
  // The main form's hint switch, which every connected view follows.
  virtual bool MainFormShowsHints() const { return true; }
  // Fired after every change notice of the slideshow.
  std::function<void(TBaseSlideShowMainApplication* sender)> OnSlideShowChange;

  QWidget* GetMainForm() const { return FMainForm; }
  TSlideShowObjectList* GetSelection() const { return FSelection.get(); }
  TThumbnailThreads* GetThumbnailThreads() const { return FThumbnailThreads.get(); }
  bool IsUpdating() const { return FUpdating; }

  // --- the views' events ---
  virtual void ViewActivated(IInterface* sender);
  virtual void ViewChanged(ISlideShowControl* sender);
  virtual void InsertFiles(ISlideShowControl* sender, TStringList* files, TSlideShowObjectList* list,
                           std::int32_t index) = 0;
  virtual void InsertToolBoxPreset(ISlideShowControl* sender, TToolBoxPreset* preset, TSlideShowObjectList* list,
                                   std::int32_t index) = 0;
  virtual void FocusChanged(ISlideShowTreeControl* sender);
  virtual void TreeChanged(ISlideShowTreeControl* sender);
  virtual void ExecuteObject(TObject* sender) = 0;
  virtual void SelectionChanged(ISlideShowControl* sender);

  // --- the slideshow's events ---
  virtual void SlideShowChanged(TObject* sender);
  virtual void SlideShowModify(TObject*) {}
  virtual void SlideShowFileNameChanged(TObject*) {}
  virtual void SlideShowModifiedChanged(TObject*) {}
  // The undo list changed: the slideshow counts as modified while it was
  // or while there is something to undo.
  virtual void UpdateModified(TObject* sender);
  // Run after focus, selection and change handling.
  virtual void UpdateState() = 0;
  virtual void ViewCreated(TComponent*) {}

  // --- thumbnails ---
  // The thumbnail of a work copy comes back. The object is named by its
  // serial: it may have left the slideshow (or died) meanwhile, and then the
  // thumbnail is dropped.
  virtual void ThumbnailReady(TObjectSerial objectSerial, TSlideShowObject* workCopy);
  // A thread released by StopThumbnailThreads reports: the object it worked
  // on (NoObjectSerial when none), its work copy, whether it made the
  // thumbnail and whether it has finished. Answers the next object.
  virtual void ThumbnailThreadStopped(TObjectSerial currentSerial, TSlideShowObject* workCopy, bool done,
                                      bool finished, TSlideShowObject*& next);
  // The object after last (by serial) that has a thumbnail; the first one
  // when last is none or no longer in the slideshow.
  virtual void GetNextThumbnailObject(TObjectSerial lastSerial, TSlideShowObject*& next);
  virtual TSlideShowObject* FindNextThumbnailObject(TSlideShowObject* obj);
  virtual TSlideShowObject* FindFirstThumbnailObject();

  virtual void SetActiveTreeControl(ISlideShowTreeControl* control);
  // Makes show (a new empty one for nil) the current slideshow; the old one
  // is freed. The application owns show from now on.
  virtual void SetSlideShow(TSlideShow* show);
  virtual void FreeSlideShow();
  virtual void CreateSelectionList();
  virtual void ConnectView(TComponent* view);
  void ViewDestroyed(TComponent* view) override;
  // Gives every view the slideshow and an emptied selection again.
  virtual void ReconnectViews();
  // Hands the change list to every view, then clears it.
  void DispatchChanges() override;
  // Deletes the active tree view's selected objects as one undo step.
  void DeleteSelection() override;
  void CommandDone() override {}
  virtual bool HasSelection();

  // The pool of thumbnail threads.
  virtual void StartThumbnailThreads();
  virtual void StopThumbnailThreads();
  virtual bool ThumbnailThreadsRunning();
  // True when a thumbnail thread is making the thumbnail of the object with
  // this serial.
  virtual bool IsThumbnailObjectInWork(TObjectSerial serial);

  std::int32_t OpenSlideShow(const std::string& fileName) override = 0;
  std::int32_t ReservedQuery() override = 0;
  void ShowFullSize() override = 0;
  void OpenInAssociatedApplication() override = 0;
  void EditPicture() override = 0;
  void RenameFocusedFile() override = 0;
  void SetFocusedAsWallpaper() override = 0;
  void SendSelectionByEMail() override = 0;
  std::int32_t Hook2(std::int32_t value) override = 0;
  std::int32_t ShowProgramOptions(const TClass* pageClass) override = 0;
  // InsertFiles into the slideshow's top level, at the end.
  void AddFiles(TStringList* files) override;
  QMenu* GetObjectsPopupMenu() override = 0;
  void ShowHelp(std::int32_t helpContext, const std::string& keyword, const std::string& helpFile) override = 0;
  virtual void AllThumbnailsDone() {}
  void Hook1() override {}

  // --- the rest of IOldSlideShowMainApplication ---
  TViewManager* GetViewManager() override { return FViewManager; }
  // The manager's view of the plug-in's view class; when there is none, the
  // plug-in makes one (owned by the main form) that is connected and floats
  // centred over the main form, at the size what it shows asks for, on the
  // screen. Nil without a manager or for a class that is no view plug-in.
  TComponent* ShowViewOfClass(const TClass* viewPluginClass) override;
  // ShowViewOfClass for the first registered plug-in derived from baseClass;
  // nil when there is none.
  TComponent* ShowViewOfBaseClass(const TClass* baseClass) override;
  void SelectObject(TSlideShowObject* obj, bool allViews, bool withChildren) override;
  void SelectObjects(TSlideShowObjectList* list, bool allViews, bool withChildren) override;
  bool IsObjectSelected(TSlideShowObject* obj) override;
  void ScrollToObject(TSlideShowObject* obj, bool allViews) override;
  TSlideShowObject* ScrollToPath(const TPath* path, bool allViews) override;
  void UnselectAll(bool allViews) override;
  void SetFocusedObject(TSlideShowObject* obj, bool allViews) override;
  TSlideShowObject* GetFocusedObject() override;
  // After a command that changed the tree views or their objects: obj (when
  // given) alone selected and focused in every tree view and scrolled into
  // view, and the active tree view takes the keyboard focus, so that the
  // keys go on from obj at once.
  void KeepFocusAt(TSlideShowObject* obj);
  // The live object of a serial when it lies in the current slideshow.
  TSlideShowObject* ObjectInSlideShow(TObjectSerial serial) const;
  TSlideShow* GetSlideShow() override { return FSlideShow.get(); }
  IPtr<ISlideShowTreeControl> GetActiveTreeControl() override { return FActiveTreeControl; }
  // The right-click menu manager of the browser's views; nil unless the
  // application made one.
  TFolderSlideShowContextMenuManager* GetFolderContextMenuManager() override {
    return FFolderContextMenuManager.get();
  }

  void BeforeDestruction() override;

protected:
  // The slideshow control and tree control interfaces of the listed views,
  // in list order (a view may leave the list while they are told).
  // The manager's views when there is a manager, else Views.
  std::vector<TComponent*> ViewComponents() const;
  std::vector<IPtr<ISlideShowControl>> ControlViews() const;
  std::vector<IPtr<ISlideShowTreeControl>> TreeViews() const;
  // The trees a forwarder asks: every tree view, or the active one.
  std::vector<IPtr<ISlideShowTreeControl>> ForwardTargets(bool allViews) const;
  // Copies the work copy's thumbnail into obj and reports the change.
  void TakeThumbnail(TSlideShowObject* obj, TSlideShowObject* workCopy);
  // Takes a deleted object out of the selection without touching it.
  void DropFromSelection(TSlideShowObject* obj, TObjectSerial serial);
  void DetachSlideShowEvents(TSlideShow* show);
  // Keeps the manager until the application goes.
  void SetFolderContextMenuManager(TOwnedObject<TFolderSlideShowContextMenuManager> manager);

private:
  QWidget* FMainForm = nullptr;
  TViewManager* FViewManager = nullptr;
  TOwnedObject<TSlideShow> FSlideShow;
  std::unique_ptr<TThumbnailThreads> FThumbnailThreads;
  // Shared with the threads the pool released: they may report after we
  // are gone, and then find it detached.
  std::shared_ptr<TThumbnailThreadEventHandler> FThumbnailEventHandler;
  IPtr<ISlideShowTreeControl> FActiveTreeControl;
  TOwnedObject<TSlideShowObjectList> FSelection;
  bool FUpdating = false;
  TOwnedObject<TFolderSlideShowContextMenuManager> FFolderContextMenuManager;
};

// The base with every open operation empty.
class TSimpleSlideShowMainApplication : public TBaseSlideShowMainApplication {
  BV_CLASS(TSimpleSlideShowMainApplication, TBaseSlideShowMainApplication)
public:
  using TBaseSlideShowMainApplication::TBaseSlideShowMainApplication;

  void InsertFiles(ISlideShowControl*, TStringList*, TSlideShowObjectList*, std::int32_t) override {}
  void InsertToolBoxPreset(ISlideShowControl*, TToolBoxPreset*, TSlideShowObjectList*, std::int32_t) override {}
  void ExecuteObject(TObject*) override {}
  void UpdateState() override {}
  // 2: nothing was opened.
  std::int32_t OpenSlideShow(const std::string&) override { return 2; }
  std::int32_t ReservedQuery() override { return 2; }
  void ShowFullSize() override {}
  void OpenInAssociatedApplication() override {}
  void EditPicture() override {}
  void RenameFocusedFile() override {}
  void SetFocusedAsWallpaper() override {}
  void SendSelectionByEMail() override {}
  std::int32_t Hook2(std::int32_t) override { return 0; }
  std::int32_t ShowProgramOptions(const TClass*) override { return 0; }
  QMenu* GetObjectsPopupMenu() override { return nullptr; }
  void ShowHelp(std::int32_t, const std::string&, const std::string&) override {}
};
