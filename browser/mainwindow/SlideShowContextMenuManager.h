#pragma once
// The right-click menu of slideshow objects: the main window's objects
// popup menu, popped up at the mouse.
//
// Main thread only.

#include "framework/vcl/Object.h"

#include <QPointer>

#include <memory>

class QMenu;
class QWidget;
struct IOldSlideShowMainApplication;

class TSlideShowContextMenuManager : public TObject {
  BV_CLASS(TSlideShowContextMenuManager, TObject)
public:
  // mainApplication made the manager and outlives it.
  explicit TSlideShowContextMenuManager(IOldSlideShowMainApplication* mainApplication);
  ~TSlideShowContextMenuManager() override;

  // When Enabled, Popup.
  virtual void Show();
  // Pops the menu up at the mouse.
  virtual void Popup();
  // Takes the main window's objects popup menu (through the module-wide main
  // application), then Show.
  virtual void ShowForObjects();

  IOldSlideShowMainApplication* GetMainApplication() const { return FMainApplication; }
  // The menu to show: an empty one of our own until the objects popup menu
  // replaces it.
  QMenu* GetPopupMenu() const;
  void SetPopupMenu(QMenu* menu);
  // The menu popped up last while it is open; nil otherwise.
  QMenu* GetShownMenu() const;

  bool Enabled = true;

protected:
  // Pops menu up at the mouse (nothing for a menu without visible items).
  void PopupMenuAtMouse(QMenu* menu);

private:
  IOldSlideShowMainApplication* FMainApplication;
  std::unique_ptr<QMenu> FOwnMenu;
  QPointer<QMenu> FPopupMenu;
  QPointer<QMenu> FShownMenu;
};
