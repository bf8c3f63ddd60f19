/*
 * Hosts one slideshow and keeps its views, the shared selection and the thumbnail threads in step.
 * SetSlideShow takes a slideshow over, hooks its events and connects the views; what a view then
 * reports comes back here and is passed on to the others, with FUpdating cutting off echoes.
 * Changes gather in the slideshow's update list until DispatchChanges cleans the selection, tells
 * the views and empties the list. Thumbnail results are matched by serial number and not by
 * pointer, so one for an object deleted meanwhile is dropped. BeforeDestruction takes the links
 * apart: threads first, then callbacks, selection and slideshow.
 */
#include "browser/application/BaseSlideShowMainApplication.h"

#include "browser/mainwindow/FolderSlideShowContextMenuManager.h"
#include "browser/scan/ThumbnailThreads.h"

#include "framework/Localizer.h"
#include "framework/Plugins.h"
#include "framework/ui/DesignScaling.h"
#include "framework/vcl/Component.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowUndoList.h"
#include "slideshow/UpdateList.h"
#include "views/docking/FloatingViewForm.h"
#include "views/docking/ViewManager.h"
#include "views/docking/ViewPlugin.h"

#include <QScreen>

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace {

constexpr TResourceString SNeueMontra{"BaseSlideShowMainApplication.SNeueMontra", "Neue Montra"};
// Without the dot, which SetSlideShow adds: an unnamed slideshow becomes "Neue Montra.qelt".
constexpr const char* SlideShowExtension = "qelt";
// The change code of a new thumbnail.
constexpr std::uint16_t ThumbnailChangedCode = 32;

// Sets a flag for the lifetime of the guard, and clears it also when an
// exception passes.
class TUpdatingGuard {
public:
  // The destructor sets false and does not restore the former value. A guard nested on the same
  // flag would end the outer one's protection, so the methods here test FUpdating before they make
  // one.
  explicit TUpdatingGuard(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TUpdatingGuard() { FFlag = false; }
  TUpdatingGuard(const TUpdatingGuard&) = delete;
  TUpdatingGuard& operator=(const TUpdatingGuard&) = delete;

private:
  bool& FFlag;
};

// Lets the callers pass a null view on to Query without a check of their own.
IInterface* IdentityOf(TComponent* view) { return view ? view->AsIInterface() : nullptr; }

// Tree order: compares index by index, and an ancestor comes before what lies below it. So {1} <
// {1,0} < {1,2} < {2}.
bool PathLess(const TPath& a, const TPath& b) {
  const std::int32_t common = std::min(a.Count(), b.Count());
  for (std::int32_t i = 0; i < common; ++i) {
    if (a.GetItem(i) != b.GetItem(i)) return a.GetItem(i) < b.GetItem(i);
  }
  return a.Count() < b.Count();
}

// Every object of the tree below list, depth first.
void CollectObjects(TSlideShowObjectList* list, std::unordered_set<const TSlideShowObject*>& out) {
  // Ends the recursion at objects without a child list.
  if (list == nullptr) return;
  for (int i = 0; i < list->GetCount(); ++i) {
    TSlideShowObject* obj = list->Items(i);
    out.insert(obj);
    CollectObjects(obj->GetChildList(), out);
  }
}

}  // namespace

// The callbacks capture this. The event handler is held by a shared_ptr, since a released thread
// may still report to it after this object is gone; BeforeDestruction detaches it for that case.
TBaseSlideShowMainApplication::TBaseSlideShowMainApplication(QWidget* mainForm)
    : FMainForm(mainForm),
      FThumbnailThreads(std::make_unique<TThumbnailThreads>()),
      FThumbnailEventHandler(std::make_shared<TThumbnailThreadEventHandler>()) {
  FThumbnailEventHandler->GetSlideShow = [this] { return FSlideShow.get(); };
  FThumbnailEventHandler->OnThumbnailThreadStopped = [this](TThumbnailThread* thread, bool done,
                                                            TSlideShowObject*& next) {
    ThumbnailThreadStopped(thread->CurrentSerial(), thread->WorkCopy(), done, thread->NoMoreObjects(), next);
  };
  FThumbnailThreads->OnThumbnailReady = [this](TSlideShowObject* obj, TSlideShowObject* workCopy) {
    // Pointers are turned into serials at once. The methods behind look the object up again and so
    // notice when it has been deleted.
    ThumbnailReady(obj ? obj->GetSerial() : NoObjectSerial, workCopy);
  };
  FThumbnailThreads->OnGetNextObject = [this](TSlideShowObject* last, TSlideShowObject*& next) {
    GetNextThumbnailObject(last ? last->GetSerial() : NoObjectSerial, next);
  };
  FThumbnailThreads->StoppedThreadHandler = TThumbnailThreadEventHandler::MakeEvent(FThumbnailEventHandler);
}

TBaseSlideShowMainApplication::~TBaseSlideShowMainApplication() = default;

void TBaseSlideShowMainApplication::SetFolderContextMenuManager(
    TOwnedObject<TFolderSlideShowContextMenuManager> manager) {
  FFolderContextMenuManager = std::move(manager);
}

void TBaseSlideShowMainApplication::BeforeDestruction() {
  Inherited::BeforeDestruction();
  // Released threads that finish later must no longer reach this object.
  FThumbnailEventHandler->Detach();
  // The thread object goes while slideshow and views are still there, so nothing it does while
  // stopping meets a half dismantled host.
  StopThumbnailThreads();
  FThumbnailThreads.reset();
  // Views may outlive us: they must neither call back into a dead host nor
  // show a slideshow freed below.
  for (const IPtr<ISlideShowControl>& view : ControlViews()) {
    view->SetOnActivate(nullptr);
    view->SetOnChanged(nullptr);
    view->SetOnGetFiles(nullptr);
    view->SetOnGetToolBoxPreset(nullptr);
    view->SetOnSelectionChanged(nullptr);
    view->SetOnExecuteObject(nullptr);
    if (IPtr<ISlideShowTreeControl> tree = Query<ISlideShowTreeControl>(view)) {
      tree->SetOnTreeChanged(nullptr);
      tree->SetOnFocusChanged(nullptr);
    }
    if (FSlideShow) view->SetSlideShow(nullptr, nullptr);
  }
  FActiveTreeControl = nullptr;
  // The selection refers to objects of the slideshow, so it goes first. The events are detached
  // before the slideshow is freed, because a change reported during its destruction would call
  // into this object.
  FSelection.reset();
  if (FSlideShow) DetachSlideShowEvents(FSlideShow.get());
  FSlideShow.reset();
}

// --- the views ---

std::vector<TComponent*> TBaseSlideShowMainApplication::ViewComponents() const {
  // Without a view manager the list Views serves instead. In both cases the caller gets a copy, so
  // a view that is added or removed during a loop does not invalidate the iteration.
  if (!FViewManager) return Views;
  const std::vector<TView*>& views = FViewManager->Views().ToVector();
  return std::vector<TComponent*>(views.begin(), views.end());
}

// Asks each view for the interface; views without it are left out, so callers need no null check.
std::vector<IPtr<ISlideShowControl>> TBaseSlideShowMainApplication::ControlViews() const {
  std::vector<IPtr<ISlideShowControl>> result;
  for (TComponent* view : ViewComponents()) {
    if (IPtr<ISlideShowControl> control = Query<ISlideShowControl>(IdentityOf(view))) result.push_back(control);
  }
  return result;
}

std::vector<IPtr<ISlideShowTreeControl>> TBaseSlideShowMainApplication::TreeViews() const {
  std::vector<IPtr<ISlideShowTreeControl>> result;
  for (TComponent* view : ViewComponents()) {
    if (IPtr<ISlideShowTreeControl> tree = Query<ISlideShowTreeControl>(IdentityOf(view))) result.push_back(tree);
  }
  return result;
}

// Decides for the forwarders at the end whom they reach: each tree view, or just the active one.
// With no active one the list is empty and the forwarders do nothing.
std::vector<IPtr<ISlideShowTreeControl>> TBaseSlideShowMainApplication::ForwardTargets(bool allViews) const {
  if (allViews) return TreeViews();
  if (FActiveTreeControl) return {FActiveTreeControl};
  return {};
}

void TBaseSlideShowMainApplication::ViewActivated(IInterface* sender) {
  try {
    if (IPtr<ISlideShowTreeControl> tree = Query<ISlideShowTreeControl>(sender)) SetActiveTreeControl(tree.get());
    UpdateState();
  } catch (...) {
    // A sender that is no tree view leaves the active one as it was.
  }
}

// The sender does not matter, as the update list says what changed and DispatchChanges tells each
// view.
void TBaseSlideShowMainApplication::ViewChanged(ISlideShowControl*) { DispatchChanges(); }

void TBaseSlideShowMainApplication::SelectionChanged(ISlideShowControl* sender) {
  // A view that follows the new selection may report a change itself; without this test the views
  // would call each other in circles.
  if (FUpdating) return;
  TUpdatingGuard guard(FUpdating);
  for (const IPtr<ISlideShowControl>& view : ControlViews()) view->SelectionChanged(sender);
  UpdateState();
}

void TBaseSlideShowMainApplication::FocusChanged(ISlideShowTreeControl* sender) {
  if (FUpdating) return;
  TUpdatingGuard guard(FUpdating);
  // Only the active tree view leads the focus; what the others report is not passed on.
  if (!SameObject(sender, FActiveTreeControl.get())) return;
  for (const IPtr<ISlideShowTreeControl>& view : TreeViews()) {
    if (!SameObject(view.get(), sender)) view->FocusChanged(sender);
  }
}

void TBaseSlideShowMainApplication::TreeChanged(ISlideShowTreeControl* sender) {
  if (FUpdating) return;
  TUpdatingGuard guard(FUpdating);
  // The state follows the active tree view alone, but the other views hear of the change whichever
  // tree it came from.
  if (sender && SameObject(sender, FActiveTreeControl.get())) UpdateState();
  for (const IPtr<ISlideShowControl>& view : ControlViews()) {
    if (!SameObject(view.get(), sender)) view->TreeChanged(sender);
  }
}

void TBaseSlideShowMainApplication::SetActiveTreeControl(ISlideShowTreeControl* control) {
  FActiveTreeControl = IPtr<ISlideShowTreeControl>(control);
}

// Also runs for views that are connected already, as SetSlideShow calls it for each of them; the
// setters then just replace the former callbacks.
void TBaseSlideShowMainApplication::ConnectView(TComponent* view) {
  TView* asView = dynamic_cast<TView*>(view);
  if (asView) asView->SetShowHint(MainFormShowsHints());
  if (IPtr<ISlideShowControl> control = Query<ISlideShowControl>(IdentityOf(view))) {
    control->SetSlideShow(FSlideShow.get(), FSelection.get());
    control->SetOnActivate([this](ISlideShowTreeControl* sender) { ViewActivated(sender); });
    control->SetOnChanged([this](ISlideShowControl* sender) { ViewChanged(sender); });
    control->SetOnGetFiles([this](ISlideShowControl* sender, TStringList* files, TSlideShowObjectList* list,
                                  std::int32_t index) { InsertFiles(sender, files, list, index); });
    control->SetOnGetToolBoxPreset(
        [this](ISlideShowControl* sender, TToolBoxPreset* preset, TSlideShowObjectList* list, std::int32_t index) {
          InsertToolBoxPreset(sender, preset, list, index);
        });
    control->SetOnSelectionChanged([this](ISlideShowControl* sender) { SelectionChanged(sender); });
    control->SetOnExecuteObject([this](TObject* sender) { ExecuteObject(sender); });
    // A new view has missed the earlier events; the null sender makes it take over the shared
    // selection as from no particular view.
    control->SelectionChanged(nullptr);
  }
  if (IPtr<ISlideShowTreeControl> tree = Query<ISlideShowTreeControl>(IdentityOf(view))) {
    tree->SetOnTreeChanged([this](ISlideShowTreeControl* sender) { TreeChanged(sender); });
    tree->SetOnFocusChanged([this](ISlideShowTreeControl* sender) { FocusChanged(sender); });
    // The first tree view to be connected becomes the active one, so the forwarders have a target
    // before the user activates a view.
    if (!FActiveTreeControl) FActiveTreeControl = tree;
  }
  // Comes last, when slideshow, selection and callbacks are in place.
  if (asView) asView->AfterConnect();
}

void TBaseSlideShowMainApplication::ViewDestroyed(TComponent* view) {
  if (!FActiveTreeControl || view == nullptr) return;
  // Compares the objects behind the interfaces. When another view goes, the active one stays as it
  // is.
  if (FActiveTreeControl->ViewObject() != static_cast<TObject*>(view)) return;
  // Cleared before the calls below, so that nothing they set off is forwarded to the dying view.
  FActiveTreeControl = nullptr;
  FocusChanged(nullptr);
  TreeChanged(nullptr);
}

// Hands slideshow and selection to the views again without setting their callbacks anew. The
// selection is emptied first, and the closing call makes the views show that.
void TBaseSlideShowMainApplication::ReconnectViews() {
  if (FSelection) FSelection->Clear();
  for (const IPtr<ISlideShowControl>& view : ControlViews()) view->SetSlideShow(FSlideShow.get(), FSelection.get());
  SelectionChanged(nullptr);
}

// Returns null when the class is no view plugin class or no view can be made. Otherwise the new
// view is scaled, added, connected, sized, placed and only then announced through ViewCreated.
TComponent* TBaseSlideShowMainApplication::ShowViewOfClass(const TClass* viewPluginClass) {
  const auto* pluginClass = dynamic_cast<const TViewPluginClass*>(viewPluginClass);
  if (pluginClass == nullptr || FViewManager == nullptr) return nullptr;
  const TViewClass* viewClass = pluginClass->ViewClass();
  if (viewClass == nullptr) return nullptr;
  // One view per class: an existing one is returned as it is, without being moved or connected
  // again.
  if (TView* existing = FViewManager->FindView(viewClass->ClassName())) return existing;
  TView* view = pluginClass->CreateView(FMainForm != nullptr ? FMainForm : FViewManager);
  if (view == nullptr) return nullptr;
  // Its designed size on this screen, as a layout gives its views.
  ScaleFromDesignDpi(view);
  FViewManager->Views().Add(view);
  ReparentView(view, FViewManager);
  // Connected first: what it then shows tells the size it opens at, grown
  // from the designed one as far as the screen allows.
  ConnectView(view);
  QWidget* owner = FMainForm != nullptr ? FMainForm : FViewManager;
  const QScreen* screen = owner->screen();
  // Without a screen the view's own size serves as the available area.
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(QPoint(0, 0), view->size());
  view->resize(FloatingViewSize(view, available.size()));
  // Floats centred over the main form with that size; C++ division rounds
  // towards zero as the layout expects, also for a view larger than the
  // form. A view floating there already moves the new one a step aside.
  QRect form = FMainForm != nullptr ? FMainForm->frameGeometry() : QRect();
  // Centres by half the difference: a form at 100 with width 1000 and a view of width 400 give 100
  // + 300 = 400. A view of width 1200 gives 100 - 100 = 0.
  QPoint at = CascadedFloatPosition(FViewManager, QPoint(form.left() + (form.width() - view->width()) / 2,
                                                         form.top() + (form.height() - view->height()) / 2));
  // All of it on the screen, the drag strip too.
  at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() + 1 - view->width())));
  // The strip needs room above the view, so the smallest y is the screen's top plus StripHeight.
  // std::clamp requires an upper bound not below the lower one; std::max sees to that when the
  // view is taller than the screen, and the top edge then wins. QRect's bottom is the last row
  // inside, hence the + 1: with bottom 1079 and height 300 the largest y is 780.
  at.setY(std::clamp(at.y(), available.top() + TFloatingViewForm::StripHeight,
                     std::max(available.top() + TFloatingViewForm::StripHeight,
                              available.bottom() + 1 - view->height())));
  view->ManualFloat(Rect(at.x(), at.y(), at.x() + view->width(), at.y() + view->height()));
  ViewCreated(view);
  return view;
}

TComponent* TBaseSlideShowMainApplication::ShowViewOfBaseClass(const TClass* baseClass) {
  if (baseClass == nullptr || PluginRegistry == nullptr) return nullptr;
  // The list is ours to free, which TOwnedObject does on each return.
  TOwnedObject<TPlugins> plugins(PluginRegistry->GetPluginsOfClass(baseClass));
  if (!plugins || plugins->GetCount() == 0) return nullptr;
  // Where several plugins fit, the first in the list is taken.
  TPlugin* plugin = plugins->GetItem(0)->GetInstance();
  return plugin != nullptr ? ShowViewOfClass(plugin->ClassType()) : nullptr;
}

// --- the slideshow ---

void TBaseSlideShowMainApplication::DetachSlideShowEvents(TSlideShow* show) {
  // These handlers capture the host. They must be gone before the slideshow is freed or the host
  // dies; the undo list has an event of its own.
  show->OnChange = nullptr;
  show->OnModify = nullptr;
  show->OnFileNameChanged = nullptr;
  show->OnModifiedChanged = nullptr;
  show->UndoList()->OnChange = nullptr;
}

// Takes ownership of show; null gives a new, empty slideshow. Passing the current one again is
// allowed: it is kept, and events, selection and views are set up afresh.
void TBaseSlideShowMainApplication::SetSlideShow(TSlideShow* show) {
  // The threads work for the old slideshow, so they stop before anything is exchanged.
  StopThumbnailThreads();
  TOwnedObject<TSlideShow> taken(show ? show : NewObject<TSlideShow>());
  // Ours from now on, whatever life it had.
  if (taken->IsReferenceCounted()) taken->MakeOwned();
  // The old slideshow is freed only after the selection is empty and each view has let go of it; a
  // view drawing later would otherwise reach freed objects.
  if (FSlideShow && FSlideShow.get() != taken.get()) {
    if (FSelection) FSelection->Clear();
    for (const IPtr<ISlideShowControl>& view : ControlViews()) view->SetSlideShow(nullptr, nullptr);
    SelectionChanged(nullptr);
    FreeSlideShow();
  }
  // Here taken and FSlideShow hold the same object. Releasing one of them without freeing keeps it
  // from being deleted twice.
  if (FSlideShow.get() == taken.get())
    (void)taken.release();  // the current one stays as it is
  else
    FSlideShow = std::move(taken);

  TSlideShow* current = FSlideShow.get();
  current->OnChange = [this](TObject* sender) { SlideShowChanged(sender); };
  current->OnModify = [this](TObject* sender) { SlideShowModify(sender); };
  current->OnFileNameChanged = [this](TObject* sender) { SlideShowFileNameChanged(sender); };
  current->OnModifiedChanged = [this](TObject* sender) { SlideShowModifiedChanged(sender); };
  current->UndoList()->OnChange = [this](TObject* sender) { UpdateModified(sender); };
  if (current->GetFileName().empty())
    current->SetFileName(LoadResString(SNeueMontra) + "." + SlideShowExtension);

  // Must come before the views are connected, because ConnectView hands them the pointer to the
  // new list.
  CreateSelectionList();
  for (TComponent* view : ViewComponents()) ConnectView(view);

  // The views have just received the whole slideshow, so changes recorded up to now would tell
  // them nothing new.
  current->ClearChanges();
  UpdateModified(current);
  StartThumbnailThreads();
  // Also needed with an empty list: it tells the views once and brings the state up to date.
  DispatchChanges();
}

void TBaseSlideShowMainApplication::FreeSlideShow() {
  if (!FSlideShow) return;
  DetachSlideShowEvents(FSlideShow.get());
  FSlideShow.reset();
}

void TBaseSlideShowMainApplication::CreateSelectionList() {
  FSelection.reset(NewObject<TSlideShowObjectList>(nullptr, false));
}

bool TBaseSlideShowMainApplication::HasSelection() { return FSelection && FSelection->GetCount() > 0; }

void TBaseSlideShowMainApplication::UpdateModified(TObject*) {
  if (!FSlideShow) return;
  // Only ever raises the flag: a slideshow already marked as modified stays so when there is
  // nothing left to undo.
  FSlideShow->SetModified(FSlideShow->GetModified() || FSlideShow->UndoList()->CanUndo());
}

// Only reads the update list, to decide about the threads; emptying it is left to DispatchChanges.
void TBaseSlideShowMainApplication::SlideShowChanged(TObject*) {
  if (ThumbnailThreadsRunning()) {
    TUpdateList* changes = FSlideShow ? FSlideShow->Changes() : nullptr;
    for (std::int32_t i = 0; changes && i < changes->Count(); ++i) {
      const TUpdateRecord record = changes->GetChange(i);
      // A restart is needed when there may be new work, or when the removed object is the one a
      // thread is working on. Removing another object needs none, and one fitting record is
      // enough.
      const bool restart = record.Kind == ckChanged || record.Kind == ckNew || record.Kind == ckInserted ||
                           (record.Kind == ckRemoved && IsThumbnailObjectInWork(record.ObjSerial));
      if (restart) {
        StartThumbnailThreads();
        break;
      }
    }
  } else {
    StartThumbnailThreads();
  }
  if (OnSlideShowChange) OnSlideShowChange(this);
}

void TBaseSlideShowMainApplication::DropFromSelection(TSlideShowObject* obj, TObjectSerial serial) {
  if (!FSelection || obj == nullptr) return;
  // obj may point to freed memory here. Only its address is compared; it is not dereferenced.
  const int index = FSelection->IndexOf(obj);
  if (index < 0) return;
  // The record's address may already belong to another object; an object
  // that lies in the slideshow under that address is that other one.
  if (!ObjectSerialAlive(serial) && FSlideShow) {
    // Costs a walk through the whole tree, but only when the address is in the selection and the
    // serial is dead.
    std::unordered_set<const TSlideShowObject*> live;
    CollectObjects(FSlideShow->Objects(), live);
    if (live.count(obj) != 0) return;
  }
  FSelection->Delete(index);
}

void TBaseSlideShowMainApplication::DispatchChanges() {
  // A call from within a running dispatch returns at once and leaves the list as it is.
  if (FUpdating || !FSlideShow) return;
  {
    TUpdatingGuard guard(FUpdating);
    TUpdateList* changes = FSlideShow->Changes();
    bool restart = false;
    for (std::int32_t i = 0; i < changes->Count(); ++i) {
      const TUpdateRecord record = changes->GetChange(i);
      if (record.Kind == ckNew || record.Kind == ckInserted) restart = true;
      if (record.Kind == ckRemoved) {
        if (IsThumbnailObjectInWork(record.ObjSerial)) restart = true;
        // Happens before the views are told, so that they do not find removed objects in the
        // shared selection.
        DropFromSelection(record.Obj, record.ObjSerial);
      }
    }
    for (const IPtr<ISlideShowControl>& view : ControlViews()) view->ChangesApplied();
    if (restart) StartThumbnailThreads();
  }
  // Tested again because the views' code has run in between. Guard and loop are over by now, so
  // the state is updated with FUpdating cleared.
  if (FSlideShow) FSlideShow->ClearChanges();
  UpdateState();
}

void TBaseSlideShowMainApplication::DeleteSelection() {
  if (!FActiveTreeControl || !FSlideShow) return;
  // Asks the active tree view and not the shared selection.
  TOwnedObject<TSlideShowObjectList> selected = FActiveTreeControl->GetSelectedObjects();
  if (!selected) return;

  // Only objects of this slideshow, each once; an object whose ancestor is
  // selected too goes with that ancestor.
  std::unordered_set<const TSlideShowObject*> chosen;
  for (int i = 0; i < selected->GetCount(); ++i) {
    TSlideShowObject* obj = selected->Items(i);
    if (obj && obj->GetSlideShow() == FSlideShow.get()) chosen.insert(obj);
  }
  struct TDeletion {
    TPath Path;
    TSlideShowObject* Obj;
  };
  std::vector<TDeletion> deletions;
  for (const TSlideShowObject* entry : chosen) {
    auto* obj = const_cast<TSlideShowObject*>(entry);
    bool underSelected = false;
    // Walks up through the parents. With A, its child A1 and B selected, A1 is left out and A and
    // B remain; deleting A frees A1 with it, and a later access to A1 would reach freed memory.
    for (TSlideShowObject* up = obj->GetParentObject(); up && !underSelected; up = up->GetParentObject())
      underSelected = chosen.count(up) != 0;
    if (!underSelected) deletions.push_back({obj->GetPath(), obj});
  }
  // No longer needed, and released before the objects it refers to are deleted.
  selected.reset();
  // Nothing to delete: no empty undo step, no modified flag.
  if (deletions.empty()) return;
  // Deleting from the last in tree order keeps the paths of the objects
  // still to come right.
  std::sort(deletions.begin(), deletions.end(),
            [](const TDeletion& a, const TDeletion& b) { return PathLess(a.Path, b.Path); });

  TSlideShow* show = FSlideShow.get();
  // Each Begin has its End on both ways out, below and in the catch block, so an exception leaves
  // neither an open undo step nor a blocked update.
  show->BeginUpdate();
  show->BeginUndoStep(std::string(), ukDelete);
  try {
    for (auto it = deletions.rbegin(); it != deletions.rend(); ++it) {
      TSlideShowObject* obj = it->Obj;
      TSlideShowObjectList* list = obj->GetOwnerList();
      // Change and undo record are made while the object still exists and has its place in the
      // tree; after the delete both would come too late.
      show->AddChange(nullptr, obj, &it->Path, ccStructure, ckRemoved);
      show->RecordInUndoStep(obj, true);
      const int index = list->IndexOf(obj);
      const bool renumber = list->RenumberIndexes;
      // Numbering waits for the single Renumber at the end, instead of running through the list
      // after each deletion. The list's own setting is put back even when the delete throws.
      list->RenumberIndexes = false;
      try {
        list->Delete(index);
      } catch (...) {
        list->RenumberIndexes = renumber;
        throw;
      }
      list->RenumberIndexes = renumber;
    }
  } catch (...) {
    // What was deleted before the exception stays within the closed undo step, and the numbering
    // is made good before the exception goes on.
    show->EndUndoStep();
    show->EndUpdate();
    show->Renumber();
    throw;
  }
  show->EndUndoStep();
  show->EndUpdate();
  show->Renumber();
  // The views learn of the removal through DispatchChanges, with the shared selection already
  // empty.
  if (FSelection) FSelection->Clear();
  DispatchChanges();
}

void TBaseSlideShowMainApplication::AddFiles(TStringList* files) {
  if (FSlideShow) InsertFiles(nullptr, files, FSlideShow->Objects(), -1);
}

// --- thumbnails ---

void TBaseSlideShowMainApplication::StartThumbnailThreads() {
  // BeforeDestruction resets the pointer, so a late call does nothing.
  if (FThumbnailThreads) FThumbnailThreads->StartThreads();
}

void TBaseSlideShowMainApplication::StopThumbnailThreads() {
  if (FThumbnailThreads) FThumbnailThreads->StopThreads();
}

bool TBaseSlideShowMainApplication::ThumbnailThreadsRunning() {
  return FThumbnailThreads && FThumbnailThreads->Running();
}

bool TBaseSlideShowMainApplication::IsThumbnailObjectInWork(TObjectSerial serial) {
  // A thread without an object carries NoObjectSerial too; without this test an idle thread would
  // count as working on it.
  if (!FThumbnailThreads || serial == NoObjectSerial) return false;
  for (TThumbnailThread* thread : FThumbnailThreads->Threads()) {
    if (thread->CurrentSerial() == serial) return true;
  }
  return false;
}

// Turns a serial into an object, or null when the object is gone, is no slideshow object, or
// belongs to another slideshow than the current one.
TSlideShowObject* TBaseSlideShowMainApplication::ObjectInSlideShow(TObjectSerial serial) const {
  if (!FSlideShow || serial == NoObjectSerial) return nullptr;
  TObject* found = FindObjectBySerial(serial);
  if (found == nullptr || !found->InheritsFrom(ClassOf<TSlideShowObject>())) return nullptr;
  auto* obj = static_cast<TSlideShowObject*>(found);
  return obj->GetSlideShow() == FSlideShow.get() ? obj : nullptr;
}

// Goes on from the object after obj and passes over those without IThumbnail. Null means the end
// is reached; there is no return to the start.
TSlideShowObject* TBaseSlideShowMainApplication::FindNextThumbnailObject(TSlideShowObject* obj) {
  if (!FSlideShow) return nullptr;
  for (TSlideShowObject* next = FSlideShow->GetNextObject(obj); next; next = FSlideShow->GetNextObject(next)) {
    if (Supports<IThumbnail>(static_cast<ISlideShowObject*>(next))) return next;
  }
  return nullptr;
}

TSlideShowObject* TBaseSlideShowMainApplication::FindFirstThumbnailObject() {
  if (!FSlideShow || FSlideShow->Objects()->GetCount() == 0) return nullptr;
  TSlideShowObject* first = FSlideShow->Objects()->First();
  // The first object needs its own test, since FindNextThumbnailObject begins behind the one it is
  // given.
  if (Supports<IThumbnail>(static_cast<ISlideShowObject*>(first))) return first;
  return FindNextThumbnailObject(first);
}

void TBaseSlideShowMainApplication::GetNextThumbnailObject(TObjectSerial lastSerial, TSlideShowObject*& next) {
  // When the last object has been deleted there is no place to go on from, so the search begins
  // again at the first.
  if (TSlideShowObject* last = ObjectInSlideShow(lastSerial))
    next = FindNextThumbnailObject(last);
  else
    next = FindFirstThumbnailObject();
}

// Expects obj from ObjectInSlideShow, which also ensures that FSlideShow is set. The dispatch at
// the end runs view code, so the caller must not use obj afterwards without looking it up again.
void TBaseSlideShowMainApplication::TakeThumbnail(TSlideShowObject* obj, TSlideShowObject* workCopy) {
  if (!CopyThumbnailFromWorkCopy(obj, workCopy)) return;
  const TPath path = obj->GetPath();
  FSlideShow->AddChange(this, obj, &path, ThumbnailChangedCode, ckChanged);
  DispatchChanges();
}

void TBaseSlideShowMainApplication::ThumbnailReady(TObjectSerial objectSerial, TSlideShowObject* workCopy) {
  if (workCopy == nullptr) return;
  if (TSlideShowObject* obj = ObjectInSlideShow(objectSerial)) TakeThumbnail(obj, workCopy);
}

// Stores a finished thumbnail and names the thread's next object through next. When nothing is
// left, next is null and AllThumbnailsDone is called.
void TBaseSlideShowMainApplication::ThumbnailThreadStopped(TObjectSerial currentSerial, TSlideShowObject* workCopy,
                                                           bool done, bool finished, TSlideShowObject*& next) {
  try {
    if (currentSerial != NoObjectSerial) {
      TSlideShowObject* obj = ObjectInSlideShow(currentSerial);
      // The object was deleted while the thread worked on it: its thumbnail is dropped and next
      // stays as the caller set it.
      if (obj == nullptr) return;
      if (done && workCopy) TakeThumbnail(obj, workCopy);
      // The thumbnail's dispatch may have changed the tree: look again.
      obj = ObjectInSlideShow(currentSerial);
      next = obj ? FindNextThumbnailObject(obj) : FindFirstThumbnailObject();
      if (next == nullptr) AllThumbnailsDone();
    } else if (!finished) {
      next = FindFirstThumbnailObject();
      if (next == nullptr) AllThumbnailsDone();
    }
  } catch (...) {
    // A stopped thread's report must not break the main loop.
  }
}

// --- forwarders to the tree views ---

void TBaseSlideShowMainApplication::SelectObject(TSlideShowObject* obj, bool allViews, bool withChildren) {
  for (const IPtr<ISlideShowTreeControl>& tree : ForwardTargets(allViews)) tree->SelectObject(obj, withChildren);
}

void TBaseSlideShowMainApplication::SelectObjects(TSlideShowObjectList* list, bool allViews, bool withChildren) {
  for (const IPtr<ISlideShowTreeControl>& tree : ForwardTargets(allViews)) tree->SelectObjects(list, withChildren);
}

bool TBaseSlideShowMainApplication::IsObjectSelected(TSlideShowObject* obj) {
  return FActiveTreeControl && FActiveTreeControl->IsSelected(obj);
}

void TBaseSlideShowMainApplication::ScrollToObject(TSlideShowObject* obj, bool allViews) {
  for (const IPtr<ISlideShowTreeControl>& tree : ForwardTargets(allViews)) tree->ScrollToObject(obj);
}

TSlideShowObject* TBaseSlideShowMainApplication::ScrollToPath(const TPath* path, bool allViews) {
  TSlideShowObject* result = nullptr;
  for (const IPtr<ISlideShowTreeControl>& tree : ForwardTargets(allViews)) {
    TSlideShowObject* found = tree->ScrollToPath(path);
    // Each view scrolls, but the result comes from the first one that found an object.
    if (result == nullptr) result = found;
  }
  return result;
}

void TBaseSlideShowMainApplication::UnselectAll(bool allViews) {
  for (const IPtr<ISlideShowTreeControl>& tree : ForwardTargets(allViews)) tree->UnselectAll();
}

void TBaseSlideShowMainApplication::SetFocusedObject(TSlideShowObject* obj, bool allViews) {
  for (const IPtr<ISlideShowTreeControl>& tree : ForwardTargets(allViews)) tree->SetFocusedObject(obj);
}

void TBaseSlideShowMainApplication::KeepFocusAt(TSlideShowObject* obj) {
  // Clears each tree view first, so that only obj is selected afterwards. With a null obj just the
  // clearing and the return of the keyboard focus remain.
  UnselectAll(true);
  if (obj != nullptr) {
    SelectObject(obj, true, false);
    SetFocusedObject(obj, true);
    ScrollToObject(obj, true);
  }
  // A tree view shares what it selects while it has the focus: the shared
  // selection follows once it is back there.
  if (FActiveTreeControl)
    if (auto* view = dynamic_cast<QWidget*>(FActiveTreeControl->ViewObject())) view->setFocus();
}

TSlideShowObject* TBaseSlideShowMainApplication::GetFocusedObject() {
  return FActiveTreeControl ? FActiveTreeControl->GetFocusedObject() : nullptr;
}
