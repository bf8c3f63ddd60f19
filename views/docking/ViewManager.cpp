/*
 * Carries a docked view through its life: construction, listing by the manager, moves between dock
 * sites or into a floating window, and the end. Moving means asking the old site, leaving it and
 * entering the new one, all under a move guard so that the hiding involved does not count as
 * closing. Closing a view hides it and queues a message; the manager's event handler frees it
 * later, if it is still listed and still hidden. Layout work is queued the same way, so a burst of
 * docking changes costs one pass. The list and each view's manager pointer change together, and a
 * view must be off the list before its memory goes.
 */
#include "views/docking/ViewManager.h"

#include "framework/ui/MessageBoxes.h"
#include "framework/ui/MessageEvents.h"
#include "pictures/SystemColors.h"
#include "views/docking/DockTreeHost.h"
#include "views/docking/DropZone.h"
#include "views/docking/FloatingViewForm.h"
#include "views/docking/ViewDrop.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Holds the number the next generated name will use, not the last one used.
int GInternalViewCounter = 0;

// A posted WM_VIEW_* message; the view may be gone when it is handled.
class TViewMessageEvent : public QEvent {
public:
  TViewMessageEvent(int message, TView* view) : QEvent(MessageEventType(message)), View(view) {}
  QPointer<TView> View;
};

// The test of b[i] inside the loop stops before reading past a shorter b, and the final test of
// b[n] rejects a longer one: "tview" against "TViewList" matches five characters, then fails on
// 'L'. Only A to Z are folded; bytes above ASCII must match exactly.
bool SameTextAscii(const std::string& a, const char* b) {
  const std::size_t n = a.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (b[i] == '\0') return false;
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
    if (lower(x) != lower(y)) return false;
  }
  return b[n] == '\0';
}

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

}  // namespace

// With the counter at 4 this answers "ViewManagerInternalView4" and leaves 5 for the next call.
std::string NextInternalViewName() {
  std::string name = "ViewManagerInternalView" + std::to_string(GInternalViewCounter);
  ++GInternalViewCounter;
  return name;
}

// Can only move the counter up. After a call with 7 the next name ends in 7 or higher, so a caller
// that has seen number n in use must pass n + 1.
void RaiseInternalViewCounter(int atLeast) { GInternalViewCounter = std::max(GInternalViewCounter, atLeast); }

int InternalViewCounter() { return GInternalViewCounter; }

// The walk starts at the parent, so a view is not its own host, and the nearest site wins: a tab
// finds the site that holds the tabs, not the manager further up. The dynamic_cast is a
// cross-cast, since a site is a second base beside the widget class.
TViewDockSite* FindHostDockSite(const QWidget* view) {
  if (!view) return nullptr;
  for (QWidget* w = view->parentWidget(); w; w = w->parentWidget())
    if (auto* site = dynamic_cast<TViewDockSite*>(w)) return site;
  return nullptr;
}

void ReparentView(TView* view, QWidget* parent) {
  if (!view || view->parentWidget() == parent) return;
  TViewMoveGuard moving(view);
  // Must be read before setParent, which hides the widget; afterwards a shown view could not be
  // told from one that was switched off.
  const bool hidden = view->isHidden();
  view->setParent(parent);
  if (!hidden) view->show();
}

// ---------------------------------------------------------------------------
// TView

TView::TView(QWidget* parent) : QFrame(parent) {
  resize(DesignWidth, DesignHeight);
  // A mouse click alone does not focus the view with this policy; TakeKeys does that explicitly.
  setFocusPolicy(Qt::TabFocus);

  ViewActionListPopupMenu = new QMenu(this);
  ViewActionListPopupMenu->setObjectName("ViewActionListPopupMenu");
  DockingMenu = ViewActionListPopupMenu->addMenu(QString::fromUtf8("Docking"));
  ResizeWidthAction = new QAction(QString::fromUtf8("Breite automatisch anpassen"), this);
  ResizeWidthAction->setObjectName("ResizeWidthAction");
  ResizeHeightAction = new QAction(QString::fromUtf8("Höhe automatisch anpassen"), this);
  ResizeHeightAction->setObjectName("ResizeHeightAction");
  for (QAction* action : {ResizeWidthAction, ResizeHeightAction}) {
    action->setCheckable(true);
    action->setProperty("Category", QString::fromUtf8("Docking"));
    DockingMenu->addAction(action);
  }
  // The check marks are set before the menu shows, so a trigger is a toggle
  // of the flag as it was, not of the action's state.
  QObject::connect(ResizeWidthAction, &QAction::triggered, this, [this] { ResizeWidthActionExecute(); });
  QObject::connect(ResizeHeightAction, &QAction::triggered, this, [this] { ResizeHeightActionExecute(); });
  QObject::connect(ViewActionListPopupMenu, &QMenu::aboutToShow, this, [this] { UpdateDockingActions(); });
}

TView::~TView() {
  // Reached with the view still listed only when it is deleted directly. The derived parts are
  // already destroyed by now, so event handlers see a plain TView; FreeListedView takes the view
  // off the list beforehand to avoid that.
  if (FManager) FManager->Views().Remove(this);
  // Remove leaves the pointer alone when the view was not found in the list. Once it is null,
  // nothing below can post a free message for this dying view.
  FManager = nullptr;
  // Out of the dock site's tree before the tree can reach a half-destroyed
  // client.
  if (TViewDockSite* host = HostDockSite()) {
    TViewMoveGuard moving(this);
    host->RemoveDockClient(this);
  }
}

const std::string& TView::Caption() const {
  // Filled on first use, because the class type is not yet the final one while constructors run.
  // AfterConstruction drops a value cached too early.
  if (!FCaptionSet) {
    FCaption = ViewClassType()->DefaultCaption();
    FCaptionSet = true;
  }
  return FCaption;
}

void TView::SetAllowDocking(bool value) { FAllowDocking = value; }

int TView::GetResizeFlags() const {
  // Recursion ends at the first view that is not a tab of a join view.
  if (TViewDockSite* host = HostDockSite())
    if (TView* join = host->OwnerJoinView(); join && join != this) return join->GetResizeFlags();
  return FResizeFlags;
}

void TView::SetResizeFlags(int flags) {
  // Bits other than the two resize flags are dropped.
  flags &= ResizeWidthFlag | ResizeHeightFlag;
  FResizeFlags = flags;
  if (TViewDockSite* host = HostDockSite()) {
    if (TView* join = host->OwnerJoinView(); join && join != this) {
      // Climbs through nested tab hosts; only the outermost join view, which is not a tab itself,
      // gets as far as telling the dock tree.
      join->SetResizeFlags(flags);
      // Stores the bits directly. Calling SetResizeFlags on the siblings would lead back to the
      // join view and never end.
      for (TView* view : host->DockClientViews()) view->StoreResizeFlags(flags);
      return;  // the join view updated the tree
    }
  }
  if (FManager) FManager->DockTree()->ResizeFlagsChanged(this);
}

void TView::SetCaption(const std::string& value) {
  const std::string text = value.empty() ? ViewClassType()->DefaultCaption() : value;
  // Compares with the effective caption, so setting an empty text on a view that shows its default
  // does nothing.
  if (text == Caption()) return;
  FCaption = text;
  FCaptionSet = true;
  FCaptionExplicit = true;
  if (!parentWidget() || !FManager) return;
  // A host that shows captions itself, such as on a tab, answers true, and then there is no strip
  // to repaint.
  if (TViewDockSite* host = HostDockSite(); host && host->ShowClientCaption(this, text)) return;
  // The caption strip above the view, on the widget that paints it.
  const QRect g = geometry();
  parentWidget()->update(QRect(g.left(), g.top() - TViewManagerDockTree::GrabberSize, g.width(),
                               TViewManagerDockTree::GrabberSize));
}

void TView::AfterConstruction() {
  TComponent::AfterConstruction();
  // A caption asked for while a constructor ran was the base class's.
  if (!FCaptionExplicit) FCaptionSet = false;
}

void TView::AfterLoad() {}

std::string TView::GetCaption() const { return ViewClassType()->DefaultCaption(); }

void TView::AfterConnect() {}

std::string TView::GetName() const { return objectName().toStdString(); }

// Asks for the view's own switch, not for what is on screen: a view inside a hidden parent still
// counts as visible here.
bool TView::IsVisible() const { return !isHidden(); }

void TView::SetVisible(bool visible) { setVisible(visible); }

TRect TView::GetBounds() const {
  const QRect g = geometry();
  // Right and bottom are exclusive, unlike QRect::right(). A view at left 10 with width 100 gives
  // 110, where QRect::right() would give 109. ToQRect reverses this exactly.
  return Rect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
}

void TView::SetBounds(const TRect& bounds) { setGeometry(ToQRect(bounds)); }

std::string TView::GetWindowText() const { return windowTitle().toStdString(); }

TFloatingViewForm* TView::FloatingForm() const { return dynamic_cast<TFloatingViewForm*>(parentWidget()); }

TViewDockSite* TView::HostDockSite() const { return FindHostDockSite(this); }

bool TView::ManualDock(TViewDockSite* target, TView* dropOn, TAlign side) {
  TViewDockSite* old = HostDockSite();
  // Asked before anything changes, so a refusal leaves the view docked where it was.
  if (old && !old->CanUndock(this, target)) return false;
  QPointer<TView> self(this);
  {
    TViewMoveGuard moving(this);
    if (old) old->RemoveDockClient(this);
    // Leaving the old site may have destroyed this view; no member may be touched after that.
    if (!self) return false;
    if (target) {
      target->DockClient(this, dropOn, side);
      return true;
    }
    // The hide happens under the move guard, so event() posts nothing and the one free message
    // comes from the call below. Hiding is still required, because the manager skips the message
    // for a view that is shown.
    hide();
  }
  // Docked to nothing: closed.
  PostFreeToManager();
  return true;
}

QWidget* TView::OwnerWindow() const {
  if (FManager) return FManager->window();
  // Not listed yet (a layout being read floats its views before it lists
  // them): the window of the manager it was placed in; a floating form
  // belongs to the window that owns it.
  QWidget* parent = parentWidget();
  // A floating form is a window itself, so window() on it would answer the form; its parent leads
  // to the owner.
  if (auto* form = dynamic_cast<TFloatingViewForm*>(parent)) parent = form->parentWidget();
  return parent != nullptr ? parent->window() : nullptr;
}

bool TView::ManualFloat(const TRect& screenRect) {
  TViewDockSite* old = HostDockSite();
  if (old && !old->CanUndock(this, nullptr)) return false;
  // Determined before the view leaves its site, because for an unlisted view the answer depends on
  // the current parent.
  QWidget* owner = OwnerWindow();
  QPointer<TView> self(this);
  TViewMoveGuard moving(this);
  if (old) old->RemoveDockClient(this);
  if (!self) return false;
  auto* form = new TFloatingViewForm(owner);
  // Set before docking, so that the new size is already in place when the form takes the view in.
  UndockWidth = screenRect.Width();
  UndockHeight = screenRect.Height();
  form->DockClient(this, nullptr, alNone);
  form->SetViewScreenRect(QRect(screenRect.Left, screenRect.Top, screenRect.Width(), screenRect.Height()));
  form->show();
  return true;
}

void TView::ShowPopupMenu(const QPoint& globalPos) { ViewActionListPopupMenu->popup(globalPos); }

void TView::TakeKeys() {
  const QWidget* focus = QApplication::focusWidget();
  // Focus already inside the view stays put; moving it would take the keys from the widget being
  // used.
  if (focus != nullptr && (focus == this || isAncestorOf(focus))) return;
  // Qt remembers, for every widget, the one below it that had the keys last.
  QWidget* last = focusWidget();
  // The remembered widget may since have been hidden or disabled, for instance on a page not
  // showing; the view itself then takes the focus.
  if (last != nullptr && last != this && isAncestorOf(last) && last->isVisible() && last->isEnabled())
    last->setFocus(Qt::MouseFocusReason);
  else
    setFocus(Qt::MouseFocusReason);
}

void TView::UpdateDockingActions() {
  const int flags = GetResizeFlags();
  // setChecked does not emit triggered, so this refresh cannot run the toggle handlers.
  ResizeWidthAction->setChecked((flags & ResizeWidthFlag) != 0);
  ResizeHeightAction->setChecked((flags & ResizeHeightFlag) != 0);
}

// Toggles the effective flag, which for a tab is that of its join view, and passes the other bit
// through unchanged.
void TView::ResizeWidthActionExecute() { SetResizeFlags(GetResizeFlags() ^ ResizeWidthFlag); }

void TView::ResizeHeightActionExecute() { SetResizeFlags(GetResizeFlags() ^ ResizeHeightFlag); }

void TView::PostFreeToManager() {
  // Posted, not deleted on the spot, because the caller is often the view's own event handler and
  // still runs in the object. A view without a manager is only left hidden.
  if (FManager) FManager->PostViewMessage(WM_VIEW_FREE, this);
}

bool TView::event(QEvent* event) {
  // Its own visibility switched off (not a hidden parent or tab): closed,
  // unless it is only moving to another site.
  const QEvent::Type type = event->type();
  // The ToParent events report the view's own show or hide, even while its parent is hidden. Both
  // go to the site, but only a hide leads to a free.
  if ((type == QEvent::HideToParent || type == QEvent::ShowToParent) && FMoving == 0) {
    if (TViewDockSite* host = HostDockSite()) host->ClientVisibilityChanged(this);
    if (type == QEvent::HideToParent) PostFreeToManager();
  }
  return QFrame::event(event);
}

// ---------------------------------------------------------------------------
// TViewList

int TViewList::Add(TView* view) {
  Insert(Count(), view);
  return Count() - 1;
}

// A layout names each view by its component name; a view made without one
// (opened from the view menu) gets the class name without its "T", followed
// by a number when another listed view has that name already.
std::string TViewList::UniqueName(const TView* view) const {
  // For a class TSample the names tried are "Sample", "Sample2", "Sample3" and so on. The view
  // itself is left out of the comparison, and a class named just "T" keeps its letter.
  std::string base = view->ClassName();
  if (base.size() > 1 && base.front() == 'T') base.erase(0, 1);
  const auto taken = [this, view](const std::string& name) {
    return std::any_of(FItems.begin(), FItems.end(),
                       [&](const TView* other) { return other != view && other->GetName() == name; });
  };
  std::string name = base;
  for (int number = 2; taken(name); ++number) name = base + std::to_string(number);
  return name;
}

void TViewList::Insert(int index, TView* view) {
  if (!view) return;
  // Named before insertion, so the add handler already sees the final name.
  if (view->GetName().empty()) view->setObjectName(QString::fromStdString(UniqueName(view)));
  // Out-of-range positions are pulled in: with three views listed, -5 becomes 0 and 99 becomes 3.
  // Duplicates are not looked for here; AddViews checks before it adds.
  index = std::clamp(index, 0, Count());
  FItems.insert(FItems.begin() + index, view);
  view->FManager = FManager;
  if (FManager) view->SetAllowDocking(FManager->GetAllowDocking());
  if (OnAddView) OnAddView(this, view);
}

void TViewList::Delete(int index) {
  TView* view = Items(index);
  if (!view) return;
  // Both handlers run while the view is still listed and still knows its manager; DoDeletedView at
  // the end runs when it is neither.
  if (FManager) FManager->DoDeleteView(view);
  if (OnRemoveView) OnRemoveView(this, view);
  // The handlers may have changed the list.
  const int at = IndexOf(view);
  if (at >= 0) FItems.erase(FItems.begin() + at);
  // A handler may have put the view into another manager's list; that newer link is kept.
  if (view->FManager == FManager) view->FManager = nullptr;
  if (FManager) FManager->DoDeletedView();
}

int TViewList::Remove(TView* view) {
  const int index = IndexOf(view);
  if (index >= 0) Delete(index);
  return index;
}

TView* TViewList::Items(int index) const {
  // Makes First and Last answer nullptr on an empty list, where Last asks for index -1.
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[static_cast<std::size_t>(index)];
}

int TViewList::IndexOf(const TView* view) const {
  const auto it = std::find(FItems.begin(), FItems.end(), view);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// ---------------------------------------------------------------------------
// TViewManager

TViewManager::TViewManager(QWidget* parent)
    : QWidget(parent), FViews(this), FColor(clBtnFace), FColorTo(clBtnHighlight) {
  setAutoFillBackground(false);
  FHost = std::make_unique<TDockTreeHost>(this, [this] { return this; });
}

TViewManager::~TViewManager() {
  // Child views are destroyed later, by the QWidget base, when the list no longer exists. With the
  // pointer cleared their destructors do not reach back into it.
  for (TView* view : FViews.FItems) view->FManager = nullptr;
  FViews.FItems.clear();
  FHost.reset();
}

TViewManagerDockTree* TViewManager::DockTree() const { return FHost->Tree(); }

void TViewManager::SetAllowDocking(bool value) {
  FAllowDocking = value;
  DockTree()->SetAllowDocking(value);
  // Walks a copy, since SetAllowDocking is virtual and an override that changes the list would
  // otherwise break the iteration.
  for (TView* view : std::vector<TView*>(FViews.FItems)) view->SetAllowDocking(value);
}

void TViewManager::SetBackgroundFillMode(TViewManagerBackgroundFillMode value) {
  if (FBackgroundFillMode == value) return;
  FBackgroundFillMode = value;
  update();
}

void TViewManager::SetColor(TColor value) {
  if (FColor == value) return;
  FColor = value;
  update();
}

void TViewManager::SetColorTo(TColor value) {
  if (FColorTo == value) return;
  FColorTo = value;
  update();
}

// Limits the gradient to roughly 255 steps: a height of 1000 gives bands of 3 rows, while 200
// divides to 0 and is raised to 1.
int TViewManager::GradientBandHeight(int height) { return std::max(1, height / 255); }

TColor TViewManager::GradientColor(TColor top, TColor bottom, int y, int height) {
  // System colours are resolved to real RGB first; their channels could not be mixed otherwise.
  top = ColorToRGB(top);
  bottom = ColorToRGB(bottom);
  // Row 50 of 200 gives t = 0.25, so a channel running from 0 to 255 becomes 64. A height of zero
  // yields the top colour.
  const double t = height > 0 ? static_cast<double>(y) / height : 0.0;
  const double s = 1.0 - t;
  const auto mix = [&](std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(s * a + t * b), 0L, 255L));
  };
  return RGBToColor(mix(GetRValue(top), GetRValue(bottom)), mix(GetGValue(top), GetGValue(bottom)),
                    mix(GetBValue(top), GetBValue(bottom)));
}

void TViewManager::PaintBackground(QPainter& painter, int width, int height) const {
  if (width < 1 || height < 1) return;
  const auto qcolor = [](TColor c) {
    c = ColorToRGB(c);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
  };
  if (FBackgroundFillMode == vmbfmSolidColor) {
    painter.fillRect(QRect(0, 0, width, height), qcolor(FColor));
    return;
  }
  // The last band may reach past the area: at height 1000 it starts at row 999 and is 3 rows high.
  // In paintEvent the widget clips the rest.
  const int band = GradientBandHeight(height);
  for (int y = 0; y < height; y += band)
    painter.fillRect(QRect(0, y, width, band), qcolor(GradientColor(FColor, FColorTo, y, height)));
}

void TViewManager::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintBackground(painter, width(), height());
  // Comes after the background, which would otherwise cover what the host draws.
  FHost->Paint(painter);
}

void TViewManager::Relayout() { DockTree()->Relayout(); }

void TViewManager::DoDeleteView(TView* view) {
  if (OnDeleteView) OnDeleteView(this, view);
}

void TViewManager::DoDeletedView() {
  if (OnDeletedView) OnDeletedView(this);
}

void TViewManager::FreeListedView(TView* view) {
  // The view leaves the list while it is still whole, so the delete events
  // see the real view; then it goes, even when a handler raised.
  QPointer<TView> guard(view);
  std::exception_ptr error;
  try {
    FViews.Remove(view);
  } catch (...) {
    // A handler that raised cut Delete short before the view was erased, so the unlisting is
    // finished by hand. Clearing the manager pointer keeps the destructor from calling Remove and
    // firing the events again.
    error = std::current_exception();
    const int index = FViews.IndexOf(view);
    if (index >= 0) FViews.FItems.erase(FViews.FItems.begin() + index);
    if (guard) guard->FManager = nullptr;
  }
  // Deletes through the QPointer: if a handler already destroyed the view this is a delete of
  // nullptr, which does nothing. The stored exception goes on only afterwards.
  delete guard.data();
  if (error) std::rethrow_exception(error);
}

void TViewManager::ClearViews() {
  // Sub-views first: freeing one frees the views it holds.
  for (;;) {
    // Searched afresh on each pass, because freeing a sub-view can take further entries off the
    // list. The loop ends because FreeListedView unlists its view even when a handler raises.
    const auto it = std::find_if(FViews.FItems.begin(), FViews.FItems.end(),
                                 [](const TView* view) { return view->IsSubView(); });
    if (it == FViews.FItems.end()) break;
    TView* view = *it;
    // Copied now, since the view no longer exists when the error message is built.
    const std::string className = view->ClassName();
    try {
      FreeListedView(view);
    } catch (const std::exception& e) {
      ShowMessageBox("ClearView-Error: \n" + className + " " + e.what(), mtError, MsgDlgButtons(mbOK));
    }
  }
  while (FViews.Count() > 0) {
    TView* view = FViews.Last();
    const std::string className = view->ClassName();
    try {
      FreeListedView(view);
    } catch (const std::exception& e) {
      ShowMessageBox("ClearView-Error: \n" + className + " " + e.what(), mtError, MsgDlgButtons(mbOK));
    }
  }
  DockTree()->ClearTree();
}

TView* TViewManager::FindView(const std::string& className, const std::string& componentName) const {
  for (TView* view : FViews.FItems)
    if (SameTextAscii(className, view->ClassName()) && view->GetName() == componentName) return view;
  return nullptr;
}

TView* TViewManager::FindView(const std::string& className) const {
  for (TView* view : FViews.FItems)
    if (SameTextAscii(className, view->ClassName())) return view;
  return nullptr;
}

TView* TViewManager::FindView(const TClass* viewClass) const {
  if (!viewClass) return nullptr;
  // The first match in list order wins, so a descendant listed earlier is found before an exact
  // match listed later.
  for (TView* view : FViews.FItems)
    if (view->InheritsFrom(viewClass)) return view;
  return nullptr;
}

void TViewManager::AddViews(QWidget* control, bool recursive) {
  if (!control) return;
  for (QObject* child : control->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget) continue;
    if (auto* view = dynamic_cast<TView*>(widget)) {
      // A view's own children are not searched, even with recursive set; only widgets that are not
      // views are descended into.
      if (!FViews.Contains(view)) FViews.Add(view);
    } else if (recursive) {
      AddViews(widget, true);
    }
  }
}

void TViewManager::Clear() {
  ClearViews();
  DockTree()->ClearTree();
  // Has to come last, because undocking views during the clean-up queues new layout requests.
  FlushMessages();
}

void TViewManager::FlushMessages() {
  for (int message : {WM_VIEW_DISSOLVE, WM_VIEW_FREE, WM_VIEW_RELAYOUT})
    QCoreApplication::removePostedEvents(this, MessageEventType(message));
}

void TViewManager::PostViewMessage(int message, TView* view) {
  // Qt takes ownership of a posted event and deletes it, hence the plain new.
  QCoreApplication::postEvent(this, new TViewMessageEvent(message, view));
}

bool TViewManager::event(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == MessageEventType(WM_VIEW_RELAYOUT)) {
    // One layout for any number of requests queued.
    QCoreApplication::removePostedEvents(this, type);
    Relayout();
    return true;
  }
  if (type == MessageEventType(WM_VIEW_FREE)) {
    // The cast relies on PostViewMessage being the source of these event types. The view reads as
    // null if it was destroyed while the message waited.
    TView* view = static_cast<TViewMessageEvent*>(event)->View;
    // Still listed, and still switched off: a view shown again meanwhile (a
    // move between sites) was not closed.
    if (view && FViews.Contains(view) && view->isHidden()) {
      const std::string className = view->ClassName();
      try {
        FreeListedView(view);
      } catch (const std::exception& e) {
        // Reported here because an exception must not travel out through Qt's event loop.
        ShowMessageBox("ClearView-Error: \n" + className + " " + e.what(), mtError, MsgDlgButtons(mbOK));
      }
    }
    return true;
  }
  if (type == MessageEventType(WM_VIEW_DISSOLVE)) {
    TView* view = static_cast<TViewMessageEvent*>(event)->View;
    // Checked again on arrival: the sub-view may have been freed or unlisted since the message was
    // posted.
    if (view && FViews.Contains(view)) DissolveSubView(view);
    return true;
  }
  return QWidget::event(event);
}

QWidget* TViewManager::DirectChildAt(const QPoint& clientPos) const {
  // childAt answers the deepest widget, perhaps a button inside a view; the climb ends at the
  // manager's own child, or at null over bare background.
  QWidget* child = childAt(clientPos);
  while (child && child->parentWidget() != this) child = child->parentWidget();
  return child;
}

void TViewManager::DockOver(TViewDragDock& drag) {
  // Reset on each move of the drag, so a refusal from an earlier position does not stick.
  UndockFromPageAllowed = true;
  drag.Accept = false;
  drag.DropOnControl = nullptr;
  TView* dragged = drag.Control;
  if (FAllowDocking && dragged) {
    const QPoint local = mapFromGlobal(drag.DragPos);
    auto* target = dynamic_cast<TView*>(DirectChildAt(local));
    if (target) {
      const QPoint p = target->mapFrom(this, local);
      const TDropZoneResult zone = DropZone(target->width(), target->height(), Point(p.x(), p.y()));
      // A point outside the drop zones, or over the dragged view itself, offers no docking.
      bool refused = !zone.Found || target == dragged;
      if (zone.Found && zone.Side == alClient && target != dragged && target->IsSubView() &&
          target->SubViewDockSite() && target->SubViewDockSite() == dragged->HostDockSite()) {
        // A tab over its own join view: the tab stays where it is.
        refused = true;
        UndockFromPageAllowed = false;
      }
      if (!refused) {
        drag.Accept = true;
        drag.DropAlign = zone.Side;
        drag.DropOnControl = target;
        drag.DockRect = QRect(target->mapToGlobal(QPoint(zone.PreviewRect.Left, zone.PreviewRect.Top)),
                              QSize(zone.PreviewRect.Width(), zone.PreviewRect.Height()));
      }
    } else if (FHost->Clients().empty() ||
               std::none_of(FHost->Clients().begin(), FHost->Clients().end(),
                            [](const TView* view) { return !view->isHidden(); })) {
      // Nothing docked yet: the whole manager takes the view.
      drag.Accept = true;
      // Also applies when clients exist but all are hidden. DropOnControl stays null, as there is
      // no view to dock beside.
      drag.DropAlign = alClient;
      drag.DockRect = QRect(mapToGlobal(QPoint(0, 0)), size());
    }
  }
  // Called even when docking is switched off or nothing was hit, so the handler has the last word
  // on the answer.
  if (OnDockOver) OnDockOver(this, drag);
  if (!drag.Accept) drag.DockRect = QRect();
}

void TViewManager::DockDrop(TViewDragDock& drag) {
  TView* dragged = drag.Control;
  if (dragged) {
    const QPoint local = mapFromGlobal(drag.DragPos);
    auto* target = dynamic_cast<TView*>(DirectChildAt(local));
    TDropZoneResult zone;
    if (target && target != dragged) {
      const QPoint p = target->mapFrom(this, local);
      // Worked out again from the drop position rather than taken from the last DockOver. Over no
      // other view the zone keeps its default value.
      zone = DropZone(target->width(), target->height(), Point(p.x(), p.y()));
    }
    if (zone.Found && zone.Side == alClient) {
      // A copy is changed, so the caller's drag keeps its own alignment and target.
      TViewDragDock onto = drag;
      onto.DropAlign = alClient;
      onto.DropOnControl = nullptr;
      DropOntoView(target, onto);
    } else if (zone.Found && zone.Side != drag.DropAlign) {
      // The side under the cursor differs from the one recorded in the drag; the fresh target and
      // side win.
      dragged->ManualDock(this, target, zone.Side);
    } else {
      // Falls back on the answer recorded in the drag, including anything an OnDockOver handler
      // changed.
      dragged->ManualDock(this, dynamic_cast<TView*>(drag.DropOnControl.data()), drag.DropAlign);
    }
  }
  PostViewMessage(WM_VIEW_RELAYOUT, nullptr);
}

void TViewManager::DockClient(TView* view, TView* dropOn, TAlign side) {
  if (!view) return;
  FHost->DockView(view, dropOn, side);
  PostViewMessage(WM_VIEW_RELAYOUT, nullptr);
}

void TViewManager::RemoveDockClient(TView* view) {
  // Makes a repeated or mistaken removal harmless: no undocking and no layout request.
  if (!FHost->HasClient(view)) return;
  FHost->UndockView(view);
  PostViewMessage(WM_VIEW_RELAYOUT, nullptr);
}

bool TViewManager::CanUndock(TView*, TViewDockSite*) { return true; }

// Returned by value, so a caller can loop over the result while views dock or leave.
std::vector<TView*> TViewManager::DockClientViews() const { return FHost->Clients(); }

void TViewManager::ClientVisibilityChanged(TView* view) {
  // Skips a view the host still counts as a client but whose parent is already another widget.
  if (!FHost->HasClient(view) || view->parentWidget() != this) return;
  DockTree()->ClientVisibilityChanged(view);
  PostViewMessage(WM_VIEW_RELAYOUT, nullptr);
}
