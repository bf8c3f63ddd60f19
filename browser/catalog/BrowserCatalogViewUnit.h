#pragma once
// The browser's "Katalog": the browsed folder as a thumbnail grid.
//
// It is the storyboard view with the browser's behaviour on top: objects
// and file names can be dragged out of it but nothing can be dropped into
// it, Delete deletes the selected files, Enter opens a folder entry (also
// the entry of the folder above) or runs the double-click plug-in chosen in
// the main settings, and the hint is the object's name alone. Its unit
// offers this view in place of the storyboard view.
//
// Main thread only.

#include "browser/catalog/CatalogViewUnit.h"

#include <functional>
#include <string>

class TBrowserCatalogView : public TCatalogView {
  BV_CLASS(TBrowserCatalogView, TCatalogView)
public:
  explicit TBrowserCatalogView(QWidget* parent);
  ~TBrowserCatalogView() override;

  static std::string DefaultCaption();

  // The object's display name; nothing for a node without object.
  void BrowserGetHint(TObject* sender, TVirtualTreeDataNode* node, std::string& hint);
  // Delete: the browser application deletes the selected files. Enter: a
  // selected folder entry opens that folder; any other selected object runs
  // the double-click plug-in; with nothing selected nothing. Other keys do
  // nothing.
  void BrowserKeyDown(TObject* sender, int& key, TShiftState shift);
  void BrowserKeyUp(TObject*, int&, TShiftState) {}
  // The object Enter acts on: the focused one when selected, else the first
  // selected; nil when nothing is selected.
  TSlideShowObject* SelectedObjectForCommand();
  // Before the catalog's context menu would pop up: the main application's
  // right-click menu for the selected objects, the program's items merged on
  // top of the desktop's; with nothing selected the browsed folder's.
  virtual void ShowShellContextMenu(TObject* sender);

  // Focuses the view, then the catalog, whose first selected node becomes
  // the focused node (none when nothing is selected).
  void SetFocus();
  void FrameEnter(TObject* sender) override;
};

// How browser catalog views reach the running browser application: the
// getter answers it (or nil), and the views ask it for IBrowserFolder and
// IBrowserFileCommands. Without a getter, Delete and Enter on a folder do
// nothing.
using TBrowserApplicationGetter = std::function<IInterface*()>;
void SetBrowserCatalogApplicationGetter(TBrowserApplicationGetter getter);
// What the getter answers; nil without a getter. The folder tree reaches the
// browser this way as well.
IInterface* GetBrowserCatalogApplication();

class TBrowserCatalogViewPlugin : public TViewPlugin {
  BV_CLASS(TBrowserCatalogViewPlugin, TViewPlugin)
public:
  TBrowserCatalogViewPlugin() = default;
  static const TViewClass* ViewClass();
  static std::string PluginDescription();
  static std::string PluginCopyright();
};

// Offers this view in place of the storyboard view (the storyboard plug-in
// is unregistered) and makes sure of the one catalog settings entry, which
// both views share. Runs after the catalog view unit's start.
void InitializeBrowserCatalogViewUnit();
void FinalizeBrowserCatalogViewUnit();
