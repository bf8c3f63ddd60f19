/*
 * Lets code that needs an IOldSlideShowMainApplication run in a test without a main window. The
 * first class is the neutral base; the second replaces two of its null answers, the objects menu
 * and the folder menu manager, with objects it owns. That manager is handed the application itself
 * when it is made, so the two live and end together.
 */
#pragma once
// A main application for tests that reach it through its interface: every
// operation does nothing and answers nil, 0 or false. Tests derive from it
// and override what they watch.

#include "browser/application/OldSlideShowMainApplicationInt.h"
#include "browser/mainwindow/FolderSlideShowContextMenuManager.h"
#include "framework/InterfaceImp.h"
#include "framework/vcl/OwnedObject.h"

#include <QMenu>

#include <cstdint>
#include <string>

class TNeutralMainApplication : public TInterfaceImp, public IOldSlideShowMainApplication {
  // A derived class repeats this line with its own direct base, as TMenuTestApplication does
  // below.
  BV_CLASS(TNeutralMainApplication, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IOldSlideShowMainApplication)
public:
  void ShowFullSize() override {}
  void OpenInAssociatedApplication() override {}
  void EditPicture() override {}
  void RenameFocusedFile() override {}
  void SetFocusedAsWallpaper() override {}
  void SendSelectionByEMail() override {}
  // Null here and in the other pointer getters: a test whose code uses the result without checking
  // it must override the getter.
  TViewManager* GetViewManager() override { return nullptr; }
  TComponent* ShowViewOfClass(const TClass*) override { return nullptr; }
  TComponent* ShowViewOfBaseClass(const TClass*) override { return nullptr; }
  void ViewDestroyed(TComponent*) override {}
  std::int32_t OpenSlideShow(const std::string&) override { return 0; }
  std::int32_t ReservedQuery() override { return 0; }
  void SelectObject(TSlideShowObject*, bool, bool) override {}
  void SelectObjects(TSlideShowObjectList*, bool, bool) override {}
  bool IsObjectSelected(TSlideShowObject*) override { return false; }
  void ScrollToObject(TSlideShowObject*, bool) override {}
  TSlideShowObject* ScrollToPath(const TPath*, bool) override { return nullptr; }
  void UnselectAll(bool) override {}
  void SetFocusedObject(TSlideShowObject*, bool) override {}
  TSlideShowObject* GetFocusedObject() override { return nullptr; }
  TSlideShow* GetSlideShow() override { return nullptr; }
  std::int32_t Hook2(std::int32_t) override { return 0; }
  std::int32_t ShowProgramOptions(const TClass*) override { return 0; }
  void AddFiles(TStringList*) override {}
  QMenu* GetObjectsPopupMenu() override { return nullptr; }
  IPtr<ISlideShowTreeControl> GetActiveTreeControl() override { return nullptr; }
  void ShowHelp(std::int32_t, const std::string&, const std::string&) override {}
  void DispatchChanges() override {}
  TFolderSlideShowContextMenuManager* GetFolderContextMenuManager() override { return nullptr; }
  void DeleteSelection() override {}
  void CommandDone() override {}
  void Hook1() override {}
};

// With an objects popup menu and a right-click menu manager of its own, for
// the tests of the right-click menus.
class TMenuTestApplication : public TNeutralMainApplication {
  BV_CLASS(TMenuTestApplication, TNeutralMainApplication)
public:
  // Made in the body, when ObjectsMenu already exists and virtual calls reach this class; until
  // reset() returns, GetFolderContextMenuManager() still answers null.
  TMenuTestApplication() { Manager.reset(NewObject<TFolderSlideShowContextMenuManager>(this)); }
  // The menu is a member: callers must not delete it or keep it beyond the application.
  QMenu* GetObjectsPopupMenu() override { return &ObjectsMenu; }
  TFolderSlideShowContextMenuManager* GetFolderContextMenuManager() override { return Manager.get(); }

  // A QMenu is a widget, so a QApplication must exist before this object is made.
  QMenu ObjectsMenu;
  // Declared after ObjectsMenu and therefore destroyed before it.
  TOwnedObject<TFolderSlideShowContextMenuManager> Manager;
};
