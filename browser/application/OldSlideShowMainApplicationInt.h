#pragma once
// The main application's own interface: what the main-application facade
// forwards to, and what the double-click and menu plug-ins reach through it.
// Main thread only.

#include "framework/vcl/Interface.h"
#include "views/info/SlideShowControlInterfaces.h"

#include <cstdint>
#include <string>

class QMenu;
class TClass;
class TComponent;
class TFolderSlideShowContextMenuManager;
class TViewManager;

struct IOldSlideShowMainApplication : IInterface {
  BV_GUID(IOldSlideShowMainApplication, "{82715B8F-3BE1-4E73-A42E-0000000001D3}")
  virtual void ShowFullSize() = 0;
  virtual void OpenInAssociatedApplication() = 0;
  virtual void EditPicture() = 0;
  virtual void RenameFocusedFile() = 0;
  virtual void SetFocusedAsWallpaper() = 0;
  virtual void SendSelectionByEMail() = 0;
  virtual TViewManager* GetViewManager() = 0;
  // The view of a view plug-in class, made and floated when none is shown.
  virtual TComponent* ShowViewOfClass(const TClass* viewPluginClass) = 0;
  // ShowViewOfClass for the first registered plug-in derived from baseClass.
  virtual TComponent* ShowViewOfBaseClass(const TClass* baseClass) = 0;
  virtual void ViewDestroyed(TComponent* view) = 0;
  // 0 when the file was opened.
  virtual std::int32_t OpenSlideShow(const std::string& fileName) = 0;
  virtual std::int32_t ReservedQuery() = 0;
  // With allViews every tree view is asked, else only the active one.
  virtual void SelectObject(TSlideShowObject* obj, bool allViews, bool withChildren) = 0;
  virtual void SelectObjects(TSlideShowObjectList* list, bool allViews, bool withChildren) = 0;
  virtual bool IsObjectSelected(TSlideShowObject* obj) = 0;
  virtual void ScrollToObject(TSlideShowObject* obj, bool allViews) = 0;
  // The first object a view answered; nil when none did.
  virtual TSlideShowObject* ScrollToPath(const TPath* path, bool allViews) = 0;
  virtual void UnselectAll(bool allViews) = 0;
  virtual void SetFocusedObject(TSlideShowObject* obj, bool allViews) = 0;
  virtual TSlideShowObject* GetFocusedObject() = 0;
  virtual TSlideShow* GetSlideShow() = 0;
  virtual std::int32_t Hook2(std::int32_t value) = 0;
  virtual std::int32_t ShowProgramOptions(const TClass* pageClass) = 0;
  virtual void AddFiles(TStringList* files) = 0;
  virtual QMenu* GetObjectsPopupMenu() = 0;
  virtual IPtr<ISlideShowTreeControl> GetActiveTreeControl() = 0;
  virtual void ShowHelp(std::int32_t helpContext, const std::string& keyword, const std::string& helpFile) = 0;
  virtual void DispatchChanges() = 0;
  virtual TFolderSlideShowContextMenuManager* GetFolderContextMenuManager() = 0;
  virtual void DeleteSelection() = 0;
  virtual void CommandDone() = 0;
  virtual void Hook1() = 0;
};
