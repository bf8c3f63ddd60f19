#pragma once
// How a host reaches the views that show the current slideshow.
//
// A host (the main application, the player's storyboard) hands each view the
// slideshow and the one selection list all views share, sets the view's six
// events (and a tree view's two more) to its own handlers, and calls the
// view when the slideshow, the settings, the selection or another view's
// tree changed. Views never call each other: a view fires an event and the
// host forwards it to every view. All calls run in the main thread.
//
// Views are components: their interfaces do not count references.

#include "framework/vcl/Interface.h"
#include "framework/vcl/OwnedObject.h"

#include <cstdint>
#include <functional>

class TObject;
class TPath;
class TSlideShow;
class TSlideShowObject;
class TSlideShowObjectList;
class TStringList;
class TToolBoxPreset;
struct ISlideShowControl;
struct ISlideShowTreeControl;

// The view that fired the event.
using TSlideShowControlEvent = std::function<void(ISlideShowControl* sender)>;
using TSlideShowTreeControlEvent = std::function<void(ISlideShowTreeControl* sender)>;
// Files dropped on the view: the host makes objects for them and inserts
// them into list at insertIndex (-1 appends).
using TSlideShowGetFilesEvent =
    std::function<void(ISlideShowControl* sender, TStringList* files, TSlideShowObjectList* list,
                       std::int32_t insertIndex)>;
// A tool-box preset dropped on the view: the host inserts its objects.
using TSlideShowGetToolBoxPresetEvent =
    std::function<void(ISlideShowControl* sender, TToolBoxPreset* preset, TSlideShowObjectList* list,
                       std::int32_t insertIndex)>;
// An object was executed (double-click or Enter); sender is the view object.
using TSlideShowExecuteObjectEvent = std::function<void(TObject* sender)>;

struct ISlideShowControl : IInterface {
  BV_GUID(ISlideShowControl, "{82715B8F-3BE1-4E73-A42E-0000000001D0}")
  // The slideshow's change list holds new records; the view applies them
  // before the host clears the list. A record of a removed object is only
  // an identity: the object is gone.
  virtual void ChangesApplied() = 0;
  // Settings that affect how objects are shown changed.
  virtual void RefreshView() = 0;
  // The program settings were changed and confirmed.
  virtual void PropertiesChanged() = 0;
  // The node selection of sender's tree changed (never sent to sender).
  virtual void TreeChanged(ISlideShowTreeControl* sender) = 0;
  // The shared selection list changed (sender may be nil, and is told too).
  virtual void SelectionChanged(ISlideShowControl* sender) = 0;
  // Shows slideShow with the shared selection, neither owned; nil for both
  // gives the view an empty slideshow and selection of its own.
  virtual void SetSlideShow(TSlideShow* slideShow, TSlideShowObjectList* selection) = 0;
  // The object behind the interface, for hosts comparing views.
  virtual TObject* ViewObject() = 0;
  virtual void SetOnActivate(TSlideShowTreeControlEvent handler) = 0;
  virtual TSlideShowTreeControlEvent GetOnActivate() = 0;
  virtual void SetOnChanged(TSlideShowControlEvent handler) = 0;
  virtual TSlideShowControlEvent GetOnChanged() = 0;
  virtual TSlideShowControlEvent GetOnSelectionChanged() = 0;
  virtual void SetOnSelectionChanged(TSlideShowControlEvent handler) = 0;
  virtual void SetOnGetFiles(TSlideShowGetFilesEvent handler) = 0;
  virtual TSlideShowGetFilesEvent GetOnGetFiles() = 0;
  virtual void SetOnGetToolBoxPreset(TSlideShowGetToolBoxPresetEvent handler) = 0;
  virtual TSlideShowGetToolBoxPresetEvent GetOnGetToolBoxPreset() = 0;
  virtual TSlideShowExecuteObjectEvent GetOnExecuteObject() = 0;
  virtual void SetOnExecuteObject(TSlideShowExecuteObjectEvent handler) = 0;
};

// A view showing the slideshow's objects as a tree of nodes with a selection
// and a focused node.
struct ISlideShowTreeControl : ISlideShowControl {
  BV_GUID(ISlideShowTreeControl, "{82715B8F-3BE1-4E73-A42E-0000000001D1}")
  virtual TSlideShowObject* GetFirstSelected() = 0;
  virtual TSlideShowObject* GetLastSelected() = 0;
  virtual TSlideShowObject* GetNextSelected(TSlideShowObject* obj) = 0;
  // The lists below are new, own nothing, and belong to the caller.
  // The selected objects plus the children of selected, collapsed collections.
  virtual TOwnedObject<TSlideShowObjectList> GetSelectionWithChildren() = 0;
  // The selected objects none of whose ancestors is selected.
  virtual TOwnedObject<TSlideShowObjectList> GetTopSelectedObjects() = 0;
  // Every selected object in selection order.
  virtual TOwnedObject<TSlideShowObjectList> GetSelectedObjects() = 0;
  virtual bool IsSelected(TSlideShowObject* obj) = 0;
  virtual TSlideShowObject* GetFocusedObject() = 0;
  // Focuses obj's node, expanding its ancestors; nil does nothing.
  virtual void SetFocusedObject(TSlideShowObject* obj) = 0;
  virtual void UnselectAll() = 0;
  virtual void InvertSelection() = 0;
  virtual void SelectAll() = 0;
  virtual std::int32_t GetSelectedCount() = 0;
  // Sender's focused object changed; a following view focuses it too.
  virtual void FocusChanged(ISlideShowTreeControl* sender) = 0;
  // With recurse also the children of collections.
  virtual void SelectObject(TSlideShowObject* obj, bool recurse) = 0;
  virtual void SelectObjects(TSlideShowObjectList* list, bool recurse) = 0;
  virtual void ScrollToObject(TSlideShowObject* obj) = 0;
  // Scrolls the node at path into view and answers its object; nil when
  // there is no such node.
  virtual TSlideShowObject* ScrollToPath(const TPath* path) = 0;
  virtual TSlideShowTreeControlEvent GetOnTreeChanged() = 0;
  virtual void SetOnTreeChanged(TSlideShowTreeControlEvent handler) = 0;
  virtual TSlideShowTreeControlEvent GetOnFocusChanged() = 0;
  virtual void SetOnFocusChanged(TSlideShowTreeControlEvent handler) = 0;
};
