/*
 * Puts a set of small interfaces in front of the running application, so that plug-ins can read
 * the selection, run commands and edit the slideshow. Each call is forwarded to the application
 * given to SetMainApplication, and from there often to its active tree view or its current
 * slideshow, both looked up anew each time. Until an application is linked, the queries answer
 * nil, zero, false or an empty list and the commands do nothing. Objects go out as IInterface
 * identities and come back through interface queries. The global link kept here is separate from
 * the facade's own FMainApplication.
 */
#include "browser/application/BrisvueMainApplication.h"

#include "browser/mainwindow/frmGenericAbout.h"
#include "framework/CustomTreeInt.h"
#include "framework/vcl/CastErrors.h"
#include "framework/vcl/InterfaceList.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/info/SlideShowControlInterfaces.h"

namespace {
// The code of the change record ObjectChanged adds for plug-ins.
constexpr std::uint16_t PluginObjectChangeCode = 9;

// A function-local static is built on the first call, so other static initialisers can use the
// link whatever order the files are initialised in.
IPtr<IOldSlideShowMainApplication>& LinkGlobal() {
  static IPtr<IOldSlideShowMainApplication> link;
  return link;
}

// Nil in gives nil out, so callers can pass a tree's answer on unchecked. The cast names the one
// interface base through which the identity is asked.
IPtr<IInterface> IdentityOf(TSlideShowObject* obj) {
  if (obj == nullptr) return nullptr;
  return Query<IInterface>(static_cast<ISlideShowObject*>(obj));
}
}  // namespace

// Returned by reference: an assignment to it changes the link for every caller.
IPtr<IOldSlideShowMainApplication>& MainApplicationLinkGlobal() { return LinkGlobal(); }

void InitializeBrisvueMainApplication() { MainApplicationLinkGlobal() = nullptr; }

// Clearing here lets go of the application at a chosen moment, not during static destruction at
// program exit.
void FinalizeBrisvueMainApplication() { MainApplicationLinkGlobal() = nullptr; }

// --- TBrisvueMainApplication ---

HRESULT TBrisvueMainApplication::QueryInterface(const TGUID& iid, void** obj) {
  // The older identity of the commands answers with the same table.
  if (iid == IID_IMainApplicationCommandsParent) {
    // The caller receives a counted reference and has to release it, as for any successful
    // QueryInterface.
    AddRef();
    *obj = static_cast<IMainApplicationCommands*>(this);
    return S_OK;
  }
  if (::interface_table::Find<TBrisvueMainApplication, IMainApplication, IMainApplicationLink,
                              IMainApplicationCommands, IMainApplicationDocument, IApplicationHelp,
                              IMainApplicationHooks, IMainApplicationServices, IMainApplicationMarker>(this, iid,
                                                                                                        obj))
    return S_OK;
  // Whatever the table doesn't know is left to the base class to answer or refuse.
  return TSwitchableReference::QueryInterface(iid, obj);
}

IPtr<IMainApplicationServices> TBrisvueMainApplication::GetServices() {
  return IPtr<IMainApplicationServices>(static_cast<IMainApplicationServices*>(this));
}

// The flag withholds the services: true answers nil, false the same as GetServices.
IPtr<IMainApplicationServices> TBrisvueMainApplication::GetServicesIf(bool flag) {
  if (flag) return nullptr;
  return GetServices();
}

void TBrisvueMainApplication::SetMainApplication(IOldSlideShowMainApplication* application) {
  FMainApplication = IPtr<IOldSlideShowMainApplication>(application);
}

// Every command works on the active tree view; without a linked main
// application or an active view the answers are empty.
namespace {
// Folds both empty cases, no application and no active view, into nil, so that callers test a
// single pointer.
IPtr<ISlideShowTreeControl> ActiveTree(IOldSlideShowMainApplication* application) {
  if (application == nullptr) return nullptr;
  return application->GetActiveTreeControl();
}
}  // namespace

std::int32_t TBrisvueMainApplication::GetSelectionCount() {
  IPtr<ISlideShowTreeControl> tree = ActiveTree(FMainApplication.get());
  return tree ? tree->GetSelectedCount() : 0;
}

IPtr<IInterface> TBrisvueMainApplication::GetFirstSelected() {
  IPtr<ISlideShowTreeControl> tree = ActiveTree(FMainApplication.get());
  return tree ? IdentityOf(tree->GetFirstSelected()) : nullptr;
}

// Continues a walk begun with GetFirstSelected: pass the last answer back in until nil comes. The
// item is checked before the view, so one that is no slideshow object throws even when no tree is
// active.
IPtr<IInterface> TBrisvueMainApplication::GetObjectAfter(IInterface* item) {
  IPtr<ISlideShowObject> object = Query<ISlideShowObject>(item);
  if (!object) throw EInvalidCast();
  IPtr<ISlideShowTreeControl> tree = ActiveTree(FMainApplication.get());
  if (!tree) return nullptr;
  return IdentityOf(tree->GetNextSelected(object->GetObject()));
}

IPtr<IInterface> TBrisvueMainApplication::GetLastSelected() {
  IPtr<ISlideShowTreeControl> tree = ActiveTree(FMainApplication.get());
  return tree ? IdentityOf(tree->GetLastSelected()) : nullptr;
}

IPtr<IInterface> TBrisvueMainApplication::GetObjectByIndex(std::int32_t) { return nullptr; }

// The list itself is never nil. It is built from GetSelectionWithChildren, so its length need not
// match GetSelectionCount.
IPtr<IInterfaceList> TBrisvueMainApplication::GetSelection() {
  IPtr<IInterfaceList> result = NewInterfaceList();
  IPtr<ISlideShowTreeControl> tree = ActiveTree(FMainApplication.get());
  if (!tree) return result;
  TOwnedObject<TSlideShowObjectList> selection = tree->GetSelectionWithChildren();
  if (!selection) return result;
  for (int i = 0; i < selection->GetCount(); ++i) {
    if (TSlideShowObject* obj = selection->Items(i)) result->Add(IdentityOf(obj).get());
  }
  return result;
}

// Unlike GetObjectAfter, this answers false for a foreign item and doesn't throw. The dynamic_cast
// turns away tree items that some other class implements.
bool TBrisvueMainApplication::IsSelected(IInterface* item) {
  if (!FMainApplication) return false;
  IPtr<ITreeItem> treeItem = Query<ITreeItem>(item);
  if (!treeItem) return false;
  TSlideShowObject* obj = dynamic_cast<TSlideShowObject*>(treeItem->GetImplementingObject());
  if (obj == nullptr) return false;
  return FMainApplication->IsObjectSelected(obj);
}

void TBrisvueMainApplication::DeleteSelection() {
  if (FMainApplication) FMainApplication->DeleteSelection();
}

void TBrisvueMainApplication::CopySelection() {
  IPtr<ISlideShowTreeControl> tree = ActiveTree(FMainApplication.get());
  if (!tree) return;
  TOwnedObject<TSlideShowObjectList> objects = tree->GetTopSelectedObjects();
  if (objects) objects->CopyToClipboard();
}

void TBrisvueMainApplication::CutSelection() {
  // Without an active tree nothing may be deleted, since CopySelection would have copied nothing.
  if (!ActiveTree(FMainApplication.get())) return;
  // Copying has to come first: after the deletion the selected objects are no longer there to
  // copy.
  CopySelection();
  DeleteSelection();
}

// Pastes behind the last selected object, in the list that holds it. With nothing selected, or
// when that object has no owner list, the paste goes to the end of the slideshow's top level.
void TBrisvueMainApplication::PasteSelection() {
  IPtr<ISlideShowTreeControl> tree = ActiveTree(FMainApplication.get());
  if (!tree) return;
  TSlideShowObject* last = tree->GetLastSelected();
  TSlideShowObjectList* target = last ? last->GetOwnerList() : nullptr;
  if (target != nullptr) {
    // With the last selected object at index 2 the paste starts at 3; behind the final object of a
    // list of five it starts at 5, which appends.
    target->PasteFromClipboard(target->IndexOf(last) + 1, true);
  } else {
    TSlideShow* show = FMainApplication->GetSlideShow();
    if (show == nullptr) return;
    show->Objects()->PasteAppend(true);
  }
  // Hands the changes recorded by the paste to every view; both branches need it.
  FMainApplication->DispatchChanges();
}

void TBrisvueMainApplication::CommandDone() {
  if (FMainApplication) FMainApplication->CommandDone();
}

// --- the document ---

namespace {
TSlideShow* CurrentSlideShow(IOldSlideShowMainApplication* application) {
  return application ? application->GetSlideShow() : nullptr;
}
}  // namespace

IPtr<ITree> TBrisvueMainApplication::GetSlideShowTree() {
  TSlideShow* show = CurrentSlideShow(FMainApplication.get());
  if (show == nullptr) return nullptr;
  // Whoever asks for the tree means to edit it.
  show->SetModifiedFlag(true);
  // The application keeps owning the slideshow and frees it when another is set, so the tree
  // mustn't be used beyond that.
  return IPtr<ITree>(static_cast<ITree*>(show));
}

// Pair each call with EndUpdate while the same slideshow is current: both look it up afresh, so
// after a switch in between EndUpdate would reach a slideshow that was never begun.
void TBrisvueMainApplication::BeginUpdate() {
  if (TSlideShow* show = CurrentSlideShow(FMainApplication.get())) show->BeginUpdate();
}

void TBrisvueMainApplication::EndUpdate() {
  if (TSlideShow* show = CurrentSlideShow(FMainApplication.get())) show->EndUpdate();
}

void TBrisvueMainApplication::NotifyChange() {
  if (TSlideShow* show = CurrentSlideShow(FMainApplication.get())) show->NotifyChange();
}

// Only records the change and doesn't dispatch it, unlike PasteSelection. A nil item or a missing
// slideshow is ignored.
void TBrisvueMainApplication::ObjectChanged(ISlideShowObject* item) {
  TSlideShow* show = CurrentSlideShow(FMainApplication.get());
  if (show == nullptr || item == nullptr) return;
  show->AddChange(nullptr, item->GetObject(), nullptr, PluginObjectChangeCode, ckChanged);
}

// --- help and hooks ---

void TBrisvueMainApplication::ShowHelp(std::int32_t helpContext, const std::string& keyword) {
  if (FMainApplication) FMainApplication->ShowHelp(helpContext, keyword, std::string());
}

// Shares the application's ShowHelp with the method above: here the context is 0 and the file is
// given, there the file name is empty.
void TBrisvueMainApplication::ShowHelpFile(const std::string& keyword, const std::string& helpFile) {
  if (FMainApplication) FMainApplication->ShowHelp(0, keyword, helpFile);
}

// The value is dropped, because the application's Hook1 takes none.
void TBrisvueMainApplication::Hook1(std::int32_t) {
  if (FMainApplication) FMainApplication->Hook1();
}

// The application's Hook2 returns a number, which isn't passed back.
void TBrisvueMainApplication::Hook2(std::int32_t value) {
  if (FMainApplication) FMainApplication->Hook2(value);
}

// --- services ---

IPtr<IMainApplicationMarker> TBrisvueMainApplication::GetMarker() {
  return IPtr<IMainApplicationMarker>(static_cast<IMainApplicationMarker*>(this));
}

IPtr<IInterface> TBrisvueMainApplication::GetService2() {
  // The facade offers nothing under this identity; callers get nil.
  static constexpr TGUID unsupported = TGUID::Literal("{780A9A21-117E-4049-A97C-CF9584F26F8E}");
  IPtr<IInterface> result;
  // The HRESULT is ignored because result alone carries the answer: it starts as nil and stays so
  // when the query finds nothing.
  QueryInterface(unsupported, reinterpret_cast<void**>(result.put()));
  return result;
}

// --- TBrisvueMainInfoDialog ---

void TBrisvueMainInfoDialog::Execute() { ShowAboutDialog(nullptr, std::string(), nullptr, AboutShowCreditsButton); }
