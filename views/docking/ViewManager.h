#pragma once
// Views and the view manager.
//
// A view (TView) is a frame that is docked into the view manager, beside or
// into other views, gathered with others as tabs, or floated in its own small
// window. The manager keeps the list of views, lays the docked ones out with
// its dock tree, saves and loads layouts and does the clean-up that docking
// leaves behind through three posted messages (a view that was closed is
// freed, a tab host left with one tab is dissolved, the layout is redone).
//
// Ownership: a view is a child widget of whatever holds it and is freed only
// with `delete` by the code that frees views (ClearViews, the posted free, a
// sub-view freeing its views, a floating form closing, its owner). A view
// leaves its manager's list first when it is destroyed.
//
// Main thread only.

#include "framework/vcl/Colors.h"
#include "framework/vcl/Component.h"
#include "framework/vcl/Types.h"
#include "views/docking/ViewDockSite.h"
#include "views/docking/ViewManagerDockTree.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class TDockTreeHost;
class TFloatingViewForm;
class TOrvStream;
class TRegistry;
class TStream;
class TView;
class TViewManager;

// The posted messages of the manager (event types MessageEventType(n)).
inline constexpr int WM_VIEW_DISSOLVE = 0x401, WM_VIEW_FREE = 0x402, WM_VIEW_RELAYOUT = 0x403;

// The class reference of a view: class functions plus the virtual constructor.
struct TViewClass : TClass {
  using TClass::TClass;
  // The display name of the view class ("Vorschau", ...).
  virtual std::string DefaultCaption() const = 0;
  // A new view of this class inside parent, which owns it.
  virtual TView* CreateView(QWidget* parent) const = 0;
};

class TView : public QFrame, public TComponent, public TDockTreeClient {
public:
  using MetaIntf = TViewClass;
  template <class T, class M>
  struct MetaImpl : TComponent::MetaImpl<T, M> {
    std::string DefaultCaption() const override { return T::DefaultCaption(); }
    TView* CreateView(QWidget* parent) const override {
      if constexpr (std::is_abstract_v<T>)
        throw EClassError(std::string("Die Klasse ") + T::StaticClassName() + " kann nicht erzeugt werden");
      else
        return NewObject<T>(parent);
    }
  };
  BV_CLASS(TView, TComponent)
public:
  static constexpr int DesignWidth = 288;
  static constexpr int DesignHeight = 208;

  explicit TView(QWidget* parent);
  // Leaves its manager's list first (the delete events fire), then its dock
  // site, then goes.
  ~TView() override;

  static std::string DefaultCaption() { return {}; }
  const TViewClass* ViewClassType() const { return ClassTypeAs<TViewClass>(); }

  TViewManager* GetManager() const { return FManager; }

  bool GetAllowDocking() const { return FAllowDocking; }
  virtual void SetAllowDocking(bool value);
  // The layout reader: the flag only, no side effects.
  void StoreAllowDocking(bool value) { FAllowDocking = value; }

  // Bits ResizeWidthFlag | ResizeHeightFlag of the view itself.
  int OwnResizeFlags() const { return FResizeFlags; }
  // The flags that count: a view in a tab host takes those of the host's
  // join view (recursively).
  int GetResizeFlags() const override;
  // Sets the effective flags (a tabbed view: its join view and every view in
  // that tab host too), then the manager's tree recomputes its shares.
  void SetResizeFlags(int flags);
  // The layout reader: own bits only.
  void StoreResizeFlags(int flags) { FResizeFlags = flags & (ResizeWidthFlag | ResizeHeightFlag); }

  const std::string& Caption() const;
  // Empty means the class's default caption. A change is shown on the tab or
  // in the caption strip.
  virtual void SetCaption(const std::string& value);

  // After a layout was loaded; nothing here.
  virtual void AfterLoad();
  // The view's part of a layout record; false after any error.
  virtual bool SaveToStream(TOrvStream* stream);
  virtual bool LoadFromStream(TOrvStream* stream);
  // The caption a container shows: the class's default caption here.
  std::string GetCaption() const override;
  // After the application handed the view its slideshow; nothing here.
  virtual void AfterConnect();
  // Whether the view shows hints (it follows the main form's switch); a view
  // with hints of its own overrides the setter to pass it on.
  bool GetShowHint() const { return FShowHint; }
  virtual void SetShowHint(bool value) { FShowHint = value; }
  // The default caption is the final class's.
  void AfterConstruction() override;

  // A view that holds other views (a join view) answers true, and the site
  // that holds its views.
  virtual bool IsSubView() const { return false; }
  virtual TViewDockSite* SubViewDockSite() { return nullptr; }

  // TDockTreeClient
  std::string GetName() const override;
  bool IsVisible() const override;
  void SetVisible(bool visible) override;
  TRect GetBounds() const override;
  void SetBounds(const TRect& bounds) override;
  std::int32_t GetUndockedWidth() const override { return UndockWidth; }
  std::int32_t GetUndockedHeight() const override { return UndockHeight; }
  void SetDockOrientation(TDockOrientation orientation) override { FDockOrientation = orientation; }
  std::string GetWindowText() const override;
  bool IsForm() const override { return false; }
  TDockOrientation DockOrientation() const { return FDockOrientation; }

  // The size it takes when floated or inserted.
  std::int32_t UndockWidth = 0, UndockHeight = 0;

  // Docking state.
  bool IsFloating() const { return FloatingForm() != nullptr; }
  TFloatingViewForm* FloatingForm() const;
  // The site it is docked in (manager, join view, page control, floating
  // form); nullptr when none.
  TViewDockSite* HostDockSite() const;
  // Leaves the old host (when it lets go) and docks into target beside
  // dropOn on side. Answers false when the old host refused.
  bool ManualDock(TViewDockSite* target, TView* dropOn, TAlign side);
  // Leaves the old host (when it lets go) into a new floating form at that
  // screen rectangle.
  bool ManualFloat(const TRect& screenRect);
  // The window its floating form belongs to: its manager's; nullptr when it
  // is in no window.
  QWidget* OwnerWindow() const;

  // Designed content.
  QMenu* ViewActionListPopupMenu = nullptr;
  QMenu* DockingMenu = nullptr;
  QAction* ResizeWidthAction = nullptr;
  QAction* ResizeHeightAction = nullptr;

  // Shows the popup menu at a screen position (right click on the caption).
  void ShowPopupMenu(const QPoint& globalPos);
  // A press on the view (its caption, or a part that takes no keys) gives it
  // the keys, as a press on a window does: to its widget that had them
  // last, else to the view itself. Nothing when they are in it already.
  void TakeKeys();
  // The popup's about-to-show: the checks follow the effective flags.
  void UpdateDockingActions();

protected:
  bool event(QEvent* event) override;

private:
  friend class TViewList;
  friend class TViewManager;
  void ResizeWidthActionExecute();
  void ResizeHeightActionExecute();
  void PostFreeToManager();

  TViewManager* FManager = nullptr;
  bool FAllowDocking = true;
  bool FShowHint = true;
  int FResizeFlags = ResizeWidthFlag | ResizeHeightFlag;
  // The class's default caption until one is set (the class is known only
  // after construction).
  mutable std::string FCaption;
  mutable bool FCaptionSet = false;
  bool FCaptionExplicit = false;
  TDockOrientation FDockOrientation = doNoOrient;
  // Set while the view moves between sites: the transient hide of the
  // reparenting is no close.
  int FMoving = 0;
  friend class TViewMoveGuard;
};

// Marks a view as moving between sites for the guard's life: hiding it then
// is not a close. Code that reparents a view uses it.
class TViewMoveGuard {
public:
  explicit TViewMoveGuard(TView* view) : FView(view) {
    if (FView) ++FView->FMoving;
  }
  ~TViewMoveGuard() {
    if (FView) --FView->FMoving;
  }
  TViewMoveGuard(const TViewMoveGuard&) = delete;
  TViewMoveGuard& operator=(const TViewMoveGuard&) = delete;

private:
  QPointer<TView> FView;
};

// Moves view under parent (nullptr: no parent) keeping its own visibility;
// the move is no close.
void ReparentView(TView* view, QWidget* parent);

// The manager's list of views. It does not own them.
class TViewList {
public:
  explicit TViewList(TViewManager* manager) : FManager(manager) {}

  TViewManager* Manager() const { return FManager; }
  std::function<void(TViewList* sender, TView* view)> OnAddView;
  std::function<void(TViewList* sender, TView* view)> OnRemoveView;

  // A view without a component name gets one that no other listed view
  // has, so that a layout can name it.
  int Add(TView* view);
  void Insert(int index, TView* view);
  void Delete(int index);
  // Answers the index the view had, -1 when it was not listed.
  int Remove(TView* view);

  int Count() const { return static_cast<int>(FItems.size()); }
  TView* operator[](int index) const { return Items(index); }
  // nullptr for an index out of range.
  TView* Items(int index) const;
  TView* First() const { return Items(0); }
  TView* Last() const { return Items(Count() - 1); }
  int IndexOf(const TView* view) const;
  bool Contains(const TView* view) const { return IndexOf(view) >= 0; }
  const std::vector<TView*>& ToVector() const { return FItems; }

private:
  friend class TViewManager;
  std::string UniqueName(const TView* view) const;
  TViewManager* FManager;
  std::vector<TView*> FItems;
};

using TOnNeedViewEvent = std::function<void(TViewManager* sender, const std::string& className,
                                            const std::string& componentName, TView*& view)>;
enum TViewManagerBackgroundFillMode { vmbfmSolidColor, vmbfmGradient };

class TViewManager : public QWidget, public TViewDockSite {
public:
  // The least distance the mouse travels before a drag starts.
  static constexpr int DragThreshold = 10;

  explicit TViewManager(QWidget* parent);
  // Clears Manager of every listed view; does not free the views.
  ~TViewManager() override;

  TViewList& Views() { return FViews; }
  const TViewList& Views() const { return FViews; }
  TViewManagerDockTree* DockTree() const;
  TDockTreeHost* DockHost() const { return FHost.get(); }

  bool GetAllowDocking() const { return FAllowDocking; }
  // Passes the switch to the tree (close buttons) and to every view.
  void SetAllowDocking(bool value);

  TOnNeedViewEvent OnNeedView;
  std::function<void(TViewManager*, TView*)> OnDeleteView;
  std::function<void(TViewManager*)> OnDeletedView;
  std::function<void(TViewManager*)> OnViewLoaded;
  // May change the answer of a drag over the manager.
  std::function<void(TViewManager*, TViewDragDock&)> OnDockOver;

  TViewManagerBackgroundFillMode GetBackgroundFillMode() const { return FBackgroundFillMode; }
  void SetBackgroundFillMode(TViewManagerBackgroundFillMode value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor value);
  TColor GetColorTo() const { return FColorTo; }
  void SetColorTo(TColor value);
  // The gradient's band height for a control height (at least 1), and the
  // colour of the band starting at row y (top colour at y = 0).
  static int GradientBandHeight(int height);
  static TColor GradientColor(TColor top, TColor bottom, int y, int height);
  // Paints the background into painter over a width x height area.
  void PaintBackground(QPainter& painter, int width, int height) const;

  // Lays all zones out anew.
  virtual void Relayout();
  virtual void DoDeleteView(TView* view);
  virtual void DoDeletedView();
  // Frees every view: sub-views first, then the rest from last to first.
  virtual void ClearViews();

  // Class name case-insensitive, component name exact.
  TView* FindView(const std::string& className, const std::string& componentName) const;
  TView* FindView(const std::string& className) const;
  // The first view of that class or a descendant.
  TView* FindView(const TClass* viewClass) const;

  // Layouts.
  virtual bool SaveToContainer(TOrvStream* stream);
  virtual bool LoadFromContainer(TOrvStream* stream);
  virtual bool SaveToStream(TStream* stream);
  virtual bool LoadFromStream(TStream* stream);
  virtual bool SaveToFile(const std::string& fileName);
  virtual bool LoadFromFile(const std::string& fileName);
  virtual bool SaveToRegistry(TRegistry* registry, const std::string& valueName);
  virtual bool LoadFromRegistry(TRegistry* registry, const std::string& valueName);
  // Whether the file holds a layout that loads: read and checked whole, the
  // views untouched. False for a missing, damaged or empty layout and for
  // data of another kind.
  bool CheckLayoutFile(const std::string& fileName);
  // Why the last of the layout operations above answered false; empty after
  // one that succeeded.
  const std::string& LastLayoutError() const { return FLastLayoutError; }

  // Adds every child of control that is a view (with recursive, searching
  // the other children too).
  void AddViews(QWidget* control, bool recursive);
  // ClearViews, an empty tree, no pending messages.
  virtual void Clear();
  // Drops every pending WM_VIEW_* message of the manager.
  void FlushMessages();
  // Posts a WM_VIEW_* message carrying view (nullptr for relayout).
  void PostViewMessage(int message, TView* view);
  // Replaces a sub-view left with one view by that view.
  void DissolveSubView(TView* subView);

  // False while a tab is dragged over its own join view (the tab host then
  // refuses to let it go).
  bool UndockFromPageAllowed = true;

  // True while a layout is read (set through TViewManagerLoadingGuard).
  bool IsLoading() const { return FLoading > 0; }

  // TViewDockSite
  QWidget* DockSiteWidget() override { return this; }
  bool IsDockSite() const override { return true; }
  void DockOver(TViewDragDock& drag) override;
  void DockDrop(TViewDragDock& drag) override;
  void DockClient(TView* view, TView* dropOn, TAlign side) override;
  void RemoveDockClient(TView* view) override;
  bool CanUndock(TView* view, TViewDockSite* newTarget) override;
  std::vector<TView*> DockClientViews() const override;
  void ClientVisibilityChanged(TView* view) override;

  // The direct child of the manager under a point of its client area.
  QWidget* DirectChildAt(const QPoint& clientPos) const;

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  friend class TViewList;
  friend class TViewManagerLoadingGuard;
  void FreeListedView(TView* view);

  TViewList FViews;
  std::unique_ptr<TDockTreeHost> FHost;
  bool FAllowDocking = true;
  TViewManagerBackgroundFillMode FBackgroundFillMode = vmbfmSolidColor;
  TColor FColor;
  TColor FColorTo;
  int FLoading = 0;
  std::string FLastLayoutError;
};

// Marks the manager as reading a layout for the guard's life.
class TViewManagerLoadingGuard {
public:
  explicit TViewManagerLoadingGuard(TViewManager* manager) : FManager(manager) { ++FManager->FLoading; }
  ~TViewManagerLoadingGuard() { --FManager->FLoading; }
  TViewManagerLoadingGuard(const TViewManagerLoadingGuard&) = delete;
  TViewManagerLoadingGuard& operator=(const TViewManagerLoadingGuard&) = delete;

private:
  TViewManager* FManager;
};

// The program-wide counter of internal view names: "ViewManagerInternalView"
// followed by the counter.
std::string NextInternalViewName();          // answers the name and raises the counter
void RaiseInternalViewCounter(int atLeast);  // counter = max(counter, atLeast)
int InternalViewCounter();
