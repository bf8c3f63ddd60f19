/*
 * Keeps a tree control and a slideshow in step, using object paths to get from objects to nodes.
 * Events of the tree flow outwards: its selection is written into the shared selection list, keys
 * become application commands, and drops insert or move objects. Change records and the selection
 * or focus of other views flow inwards and are applied to the nodes. FReentry separates the two
 * directions, so that following another view is not published again as a change of this one.
 * SetTreeControl has to supply the tree first; until then most methods return without effect.
 * Nodes may be unbuilt or uninitialised, so lookups either stop at the deepest built node or build
 * what is needed.
 */
#include "browser/catalog/CustomVirtualTreeDataViewUnit.h"

#include "browser/catalog/SlideShowCatalog.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/vcl/StringList.h"
#include "slideshow/ObjectSerials.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectClipboardFormat.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/UpdateList.h"
#include "views/MainApplicationInterfaces.h"

#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <unordered_set>

namespace {

// BeginUpdate/EndUpdate around a scope, also when it throws.
class TTreeUpdate {
public:
  explicit TTreeUpdate(TVirtualTreeData* tree) : FTree(tree) {
    if (FTree) FTree->BeginUpdate();
  }
  ~TTreeUpdate() {
    if (FTree) FTree->EndUpdate();
  }
  TTreeUpdate(const TTreeUpdate&) = delete;
  TTreeUpdate& operator=(const TTreeUpdate&) = delete;

private:
  TVirtualTreeData* FTree;
};

// Sets a flag for a scope.
class TFlagScope {
public:
  // The old value is kept, so a nested scope restores true and does not end the outer scope's
  // protection.
  explicit TFlagScope(bool& flag) : FFlag(flag), FOld(flag) { FFlag = true; }
  ~TFlagScope() { FFlag = FOld; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  bool& FFlag;
  bool FOld;
};

// Null for an object that is no collection, and also for a collection whose child list has not
// been created yet.
TSlideShowObjectList* ChildListOf(TSlideShowObject* obj) {
  if (obj == nullptr) return nullptr;
  IPtr<ICollection> collection;
  if (!Supports(obj, collection)) return nullptr;
  return collection->GetChildList();
}

TOwnedObject<TSlideShowObjectList> NewReferenceList() {
  return TOwnedObject<TSlideShowObjectList>(NewObject<TSlideShowObjectList>(nullptr, false));
}

// Whether data carry one of the adapter's MIME types.
bool AdapterHasData(TCatalogFormatAdapter* adapter, const QMimeData* data) {
  if (adapter == nullptr || data == nullptr) return false;
  for (const QString& type : adapter->MimeTypes())
    if (data->hasFormat(type)) return true;
  return false;
}

// Whether the dragged data name show as the slideshow they come from.
bool DataNameSlideShow(const QMimeData* data, TSlideShow* show) {
  if (data == nullptr || show == nullptr) return false;
  TOwnedObject<TSlideShowPointerDataFormat> format(NewObject<TSlideShowPointerDataFormat>());
  if (!format->GetFromMimeData(data)) return false;
  // A pointer that cannot be resolved counts as foreign, which makes the drop a copy.
  try {
    return format->GetSlideShowPointer(show) == show;
  } catch (const std::exception&) {
    return false;
  }
}

// Keeps node itself in the list. It must run before the nodes below are freed, because it calls
// into the entries to learn their ancestry.
void RemoveDescendants(std::vector<TVirtualTreeDataNode*>& pending, TVirtualTreeDataNode* node) {
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [node](TVirtualTreeDataNode* p) { return p != node && p->IsDescendantOf(node); }),
                pending.end());
}

}  // namespace

TCustomVirtualTreeDataView::TCustomVirtualTreeDataView(QWidget* parent) : TSlideShowTreeControlView(parent) {}

TCustomVirtualTreeDataView::~TCustomVirtualTreeDataView() {
  // The tree may outlive this view for a moment while Qt deletes children;
  // it must not call back into a half-destroyed view.
  if (FTree != nullptr && FTreeAlive) {
    FTree->OnGetDropEffect = nullptr;
    FTree->OnDrop = nullptr;
    FTree->OnChange = nullptr;
    FTree->OnWMSetFocus = nullptr;
    FTree->OnWMKillFocus = nullptr;
    FTree->OnDblClick = nullptr;
    FTree->OnFocusChanged = nullptr;
    FTree->OnKeyDown = nullptr;
    FTree->OnInitChildren = nullptr;
  }
}

// --- paths ---

TVirtualTreeDataNode* TCustomVirtualTreeDataView::FindNodeByPath(const TPath& path) {
  // Walks the nodes already built and creates none. The first path item counts from the first
  // top-level node, each further one from the first child: path 2, 0 is the first child of the
  // third top-level node.
  if (FTree == nullptr || path.Count() == 0) return nullptr;
  TVirtualTreeDataNode* node = FTree->GetFirst();
  for (int level = 0; level < path.Count(); ++level) {
    if (level > 0) node = node->FirstChild;
    const std::int32_t index = path.GetItem(level);
    if (index < 0) return nullptr;
    for (std::int32_t i = 0; i < index && node != nullptr; ++i) node = node->NextSibling;
    if (node == nullptr) return nullptr;
  }
  return node;
}

TVirtualTreeDataNode* TCustomVirtualTreeDataView::FindDeepestNodeByPath(const TPath& path) {
  // The same walk as FindNodeByPath, but it returns the last node reached. If the third top-level
  // node has three children, path 2, 4, 1 ends at that top-level node. Null means that not even
  // the first item matched.
  if (FTree == nullptr || path.Count() == 0) return nullptr;
  TVirtualTreeDataNode* deepest = nullptr;
  TVirtualTreeDataNode* node = FTree->GetFirst();
  for (int level = 0; level < path.Count(); ++level) {
    // deepest is set here, since a failed first level has already returned.
    if (level > 0) node = deepest->FirstChild;
    const std::int32_t index = path.GetItem(level);
    if (index < 0) return deepest;
    for (std::int32_t i = 0; i < index && node != nullptr; ++i) node = node->NextSibling;
    if (node == nullptr) return deepest;
    deepest = node;
  }
  return deepest;
}

// Finds the object's node or the nearest built node standing for it. missing tells how many path
// levels lie below the returned node, and path hands the object's path to the caller. Null means
// that the tree has no node at a level that is built.
TVirtualTreeDataNode* TCustomVirtualTreeDataView::FindNodeForObject(TSlideShowObject* obj, std::int32_t& missing,
                                                                    TPath& path) {
  missing = 0;
  path = TPath();
  if (obj == nullptr || FTree == nullptr) return nullptr;
  path = obj->GetPath();
  const int count = path.Count();
  if (count == 0) return nullptr;
  TVirtualTreeDataNode* node = FTree->GetFirst();
  for (int level = 0; level < count; ++level) {
    const std::int32_t index = path.GetItem(level);
    if (index < 0) return nullptr;
    for (std::int32_t i = 0; i < index && node != nullptr; ++i) node = node->NextSibling;
    if (node == nullptr) return nullptr;
    // A node without built children stands for everything below it.
    if (level + 1 < count && (!node->HasState(nsHasChildren) || node->FirstChild == nullptr)) {
      // For path 1, 3, 0 with the second top-level node unbuilt, the walk stops at level 0 and
      // missing is 3 - 0 - 1 = 2.
      missing = count - level - 1;
      return node;
    }
    if (level + 1 < count) node = node->FirstChild;
  }
  return node;
}

TVirtualTreeDataNode* TCustomVirtualTreeDataView::BuildNodeAtPath(const TPath& path) {
  // Unlike FindNodeByPath this may change the tree, opening collapsed nodes on the way to the
  // path. Callers wrap it in an update.
  TVirtualTreeDataNode* node = FindNodeByPath(path);
  if (node == nullptr) {
    TVirtualTreeDataNode* deepest = FindDeepestNodeByPath(path);
    if (deepest == nullptr) return nullptr;
    // The child count comes from the node's object, so the node is initialised before it is
    // opened.
    if (!deepest->IsInitialized()) FTree->ReinitNode(deepest, false);
    if (!FTree->IsExpanded(deepest)) FTree->SetExpanded(deepest, true);
    if (deepest->FirstChild != nullptr) FTree->ExpandAll(deepest->FirstChild);
    // There is just one attempt; the result stays null if the path is still not built.
    node = FindNodeByPath(path);
  }
  // A node not yet shown (out of view after a new order or a new catalog)
  // learns its object now: whoever focuses or selects it asks for it next.
  if (node != nullptr && !node->IsInitialized()) FTree->ReinitNode(node, false);
  return node;
}

TVirtualTreeDataNode* TCustomVirtualTreeDataView::FindRecordNode(const TUpdateRecord& record) {
  // The path is resolved against the tree as the earlier records left it, so records have to be
  // applied in their order.
  if (record.Path) return FindNodeByPath(*record.Path);
  // Without a path only a living object can be looked for: the address of a
  // freed one may already belong to another.
  TSlideShowObject* obj = record.LiveObject();
  return obj != nullptr ? GetNodeOfObject(obj) : nullptr;
}

// --- the shared selection ---

bool TCustomVirtualTreeDataView::UpdateSelectionList() {
  // Returns true only when the shared list was really changed; callers use that to decide whether
  // to call DoTreeChanged. While FReentry is set the tree is following another view, or the list
  // is being refilled, and nothing is collected.
  TSlideShowObjectList* shared = GetSelection();
  if (FReentry || shared == nullptr || FTree == nullptr) return false;
  std::vector<TSlideShowObject*> collected;
  TVirtualTreeDataNode* focused = FTree->FocusedNode();
  // The focused object comes first if it is selected, the rest follow in tree order: A, B and C
  // selected with the focus on B give B, A, C. With nothing selected, the focused object alone is
  // shared.
  if (FTree->SelectedCount() > 0) {
    TSlideShowObject* focusedObject = nullptr;
    if (focused != nullptr && FTree->IsSelected(focused)) {
      focusedObject = GetNodeObject(focused);
      if (focusedObject != nullptr) collected.push_back(focusedObject);
    }
    for (TVirtualTreeDataNode* n = FTree->GetFirstSelected(); n != nullptr; n = FTree->GetNextSelected(n)) {
      if (n == focused) continue;
      if (TSlideShowObject* obj = GetNodeObject(n)) collected.push_back(obj);
    }
  } else if (focused != nullptr) {
    if (TSlideShowObject* obj = GetNodeObject(focused)) collected.push_back(obj);
  }

  // Order counts in this comparison, so moving the focus between two selected nodes is a change
  // too.
  bool same = shared->GetCount() == static_cast<int>(collected.size());
  for (int i = 0; same && i < shared->GetCount(); ++i)
    same = shared->Items(i) == collected[static_cast<std::size_t>(i)];
  if (same) return false;
  {
    // Only the refill runs under the flag; it is restored before DoSelectionChanged notifies
    // others.
    TFlagScope reentry(FReentry);
    shared->Clear();
    for (TSlideShowObject* obj : collected) shared->Add(obj);
  }
  DoSelectionChanged();
  return true;
}

void TCustomVirtualTreeDataView::DoSelectionChanged() {
  // A tree without the focus refills the shared list silently, unless ShareSelection has asked for
  // the announcement.
  if (FSharing || TreeHasFocus()) TSlideShowTreeControlView::DoSelectionChanged();
}

void TCustomVirtualTreeDataView::ShareSelection() {
  if (GetSlideShow() == nullptr) return;
  // FSharing lets DoSelectionChanged through although the tree may not have the focus.
  TFlagScope sharing(FSharing);
  if (UpdateSelectionList()) DoTreeChanged();
}

bool TCustomVirtualTreeDataView::TreeHasFocus() { return FTree != nullptr && FTree->hasFocus(); }

const QMimeData* TCustomVirtualTreeDataView::GetDropData() { return FTree != nullptr ? FTree->DropData() : nullptr; }

// --- the tree's events ---

void TCustomVirtualTreeDataView::SetTreeControl(TVirtualTreeData* tree) {
  FTree = tree;
  // The destructor checks this before it touches the tree, which may already be gone by then.
  FTreeAlive = tree;
  // The keys belong to the tree control: whoever focuses the view (after a
  // rename, "Alle Markieren", a tab of a page control) focuses the tree.
  setFocusProxy(tree);
  if (tree == nullptr) return;
  // The handlers capture this view, which is why the destructor has to clear them if the tree is
  // still there.
  tree->OnGetDropEffect = [this](TObject* sender, TShiftState shift, TVirtualTreeDataNode* target,
                                 TVirtualTreeDataAttachMode mode, TPoint point, std::uint32_t& effect) {
    TreeGetDropEffect(sender, shift, target, mode, point, effect);
  };
  tree->OnDrop = [this](TObject* sender, TShiftState shift, TVirtualTreeDataNode* target,
                        TVirtualTreeDataAttachMode mode, TPoint point, std::uint32_t& effect) {
    TreeDrop(sender, shift, target, mode, point, effect);
  };
  tree->OnChange = [this](TObject* sender) { TreeChange(sender); };
  tree->OnWMSetFocus = [this](TObject* sender) { TreeSetFocus(sender); };
  tree->OnWMKillFocus = [this](TObject* sender) { TreeKillFocus(sender); };
  tree->OnDblClick = [this](TObject* sender) { TreeDblClick(sender); };
  tree->OnFocusChanged = [this](TObject* sender) { TreeFocusChanged(sender); };
  tree->OnKeyDown = [this](TObject* sender, int& key, TShiftState shift) { TreeKeyDown(sender, key, shift); };
  tree->OnInitChildren = [this](TObject* sender, TVirtualTreeDataNode* node, std::int32_t& childCount) {
    TreeInitChildren(sender, node, childCount);
  };
}

void TCustomVirtualTreeDataView::TreeKillFocus(TObject*) {}

// The tree that gains the focus makes its own selection the shared one.
void TCustomVirtualTreeDataView::TreeSetFocus(TObject*) {
  if (UpdateSelectionList()) DoTreeChanged();
}

void TCustomVirtualTreeDataView::TreeChange(TObject*) {
  // A tree without the focus was changed by program, for example while following another view, and
  // must not overwrite the shared selection.
  if (TreeHasFocus() && UpdateSelectionList()) DoTreeChanged();
}

void TCustomVirtualTreeDataView::TreeFocusChanged(TObject*) { DoFocusChanged(); }

void TCustomVirtualTreeDataView::TreeDblClick(TObject*) {
  if (FTree == nullptr) return;
  TVirtualTreeDataNode* node = FTree->FocusedNode();
  if (node == nullptr) return;
  // A node with children opens or closes; only a node without children executes its object.
  if (node->HasState(nsHasChildren))
    FTree->SetExpanded(node, !FTree->IsExpanded(node));
  else
    DoExecuteObject();
}

void TCustomVirtualTreeDataView::TreeInitChildren(TObject*, TVirtualTreeDataNode* node, std::int32_t& childCount) {
  // The count comes from the object's list, so no child node has to exist yet. Without a child
  // list childCount keeps the value it came with.
  if (TSlideShowObjectList* children = ChildListOf(GetNodeObject(node))) childCount = children->GetCount();
}

// The modifiers are compared as whole sets, so Ctrl+Shift+C does not copy. Delete alone deletes,
// while Shift+Delete cuts.
void TCustomVirtualTreeDataView::TreeKeyDown(TObject*, int& key, TShiftState shift) {
  const TShiftState none;
  const TShiftState ctrl{ssCtrl};
  const TShiftState shiftOnly{ssShift};
  if (key == Qt::Key_Delete && shift == none)
    DeleteCommand();
  else if ((key == Qt::Key_C || key == Qt::Key_Insert) && shift == ctrl)
    CopyCommand();
  else if ((key == Qt::Key_X && shift == ctrl) || (key == Qt::Key_Delete && shift == shiftOnly))
    CutCommand();
  else if ((key == Qt::Key_V && shift == ctrl) || (key == Qt::Key_Insert && shift == shiftOnly))
    PasteCommand();
}

void TCustomVirtualTreeDataView::FrameEnter(TObject* sender) {
  // The shared list is brought up to date before the base handles the entry, so that code run from
  // there already finds this view's selection.
  if (GetSlideShow() != nullptr) UpdateSelectionList();
  TSlideShowTreeControlView::FrameEnter(sender);
}

// The base view already runs FrameEnter whenever the focus enters the view
// or any of its controls from outside.
void TCustomVirtualTreeDataView::focusInEvent(QFocusEvent* event) { TSlideShowTreeControlView::focusInEvent(event); }

// --- commands ---

namespace {

// Empty when there is no application object or it does not offer the commands; the four commands
// below then do nothing.
IPtr<IMainApplicationCommands> MainCommands() {
  IPtr<IMainApplication> app = TryCreateInterface<IMainApplication>();
  if (!app) return {};
  return Query<IMainApplicationCommands>(app);
}

}  // namespace

void TCustomVirtualTreeDataView::DeleteCommand() {
  if (IPtr<IMainApplicationCommands> commands = MainCommands()) commands->DeleteSelection();
}

void TCustomVirtualTreeDataView::CopyCommand() {
  if (IPtr<IMainApplicationCommands> commands = MainCommands()) {
    commands->CopySelection();
    commands->CommandDone();
  }
}

void TCustomVirtualTreeDataView::CutCommand() {
  if (IPtr<IMainApplicationCommands> commands = MainCommands()) {
    commands->CutSelection();
    commands->CommandDone();
  }
}

void TCustomVirtualTreeDataView::PasteCommand() {
  if (IPtr<IMainApplicationCommands> commands = MainCommands()) {
    commands->PasteSelection();
    commands->CommandDone();
  }
}

// --- change records ---

void TCustomVirtualTreeDataView::ObjectChanged(const TUpdateRecord& record) {
  // An object whose node is not built is skipped, as there is nothing on screen to refresh.
  if (TVirtualTreeDataNode* node = FindRecordNode(record)) {
    FTree->ReinitNode(node, false);
    FTree->InvalidateNode(node);
  }
}

void TCustomVirtualTreeDataView::ChangesApplied() {
  // Replays the recorded changes on the tree, one after the other and inside one update. Paths
  // refer to the state between two records, so neither the order nor the step-by-step application
  // may be changed.
  TSlideShow* show = GetSlideShow();
  TUpdateList* changes = show != nullptr ? show->Changes() : nullptr;
  if (changes == nullptr || FTree == nullptr) return;
  TTreeUpdate update(FTree);
  // Parents whose last children may have gone: their has-children bit is
  // brought up to date at the end. A node leaves this list before it or an
  // ancestor is freed.
  std::vector<TVirtualTreeDataNode*> pending;
  for (std::int32_t r = 0; r < changes->Count(); ++r) {
    const TUpdateRecord record = changes->GetChange(r);
    switch (record.Kind) {
      case ckChanged: {
        // Only plain changes sent by this view itself are skipped; insertions, removals and
        // expansions are applied whoever sent them.
        if (record.Sender == static_cast<TObject*>(this)) break;
        if ((record.Code & ccChildList) != 0) {
          if (TVirtualTreeDataNode* node = FindRecordNode(record)) {
            FTree->ReinitNode(node, false);
            FTree->InvalidateNode(node);
          }
        }
        ObjectChanged(record);
        break;
      }
      case ckInserted: {
        TPath path;
        if (record.Path)
          path = *record.Path;
        else if (TSlideShowObject* obj = record.LiveObject())
          path = obj->GetPath();
        const int count = path.Count();
        if (count == 0) break;
        // The new object has no node yet, so the search goes for its predecessor: an insertion at
        // 2, 3 looks for 2, 2. For index 0 the path stays as it is and finds the node that has
        // held the first place until now.
        const std::int32_t last = path.GetItem(count - 1);
        if (last < 0) break;
        if (last > 0) path.SetItem(count - 1, last - 1);
        TVirtualTreeDataNode* node = FindNodeByPath(path);
        if (node == nullptr) {
          // The predecessor is not built. The deepest node on the way is reset instead, after its
          // descendants have left the pending list.
          if (TVirtualTreeDataNode* deepest = FindDeepestNodeByPath(path)) {
            RemoveDescendants(pending, deepest);
            FTree->ResetNode(deepest);
          } else if (FTree->RootNodeCount() < path.GetItem(0) + 1) {
            // No top-level node was found either, as in an empty tree: an object inserted at 0
            // raises the count from 0 to 1.
            FTree->SetRootNodeCount(path.GetItem(0) + 1);
          }
        } else if (last > 0) {
          TVirtualTreeDataNode* reset = node->NextSibling != nullptr ? node->NextSibling : node;
          RemoveDescendants(pending, reset);
          FTree->ResetNode(reset);
          FTree->InsertNode(node, 2);
        } else {
          RemoveDescendants(pending, node);
          FTree->ResetNode(node);
          FTree->InsertNode(node, 1);
        }
        break;
      }
      case ckRemoved: {
        TVirtualTreeDataNode* node = FindRecordNode(record);
        if (node == nullptr) break;
        // The parent must be read before DeleteNode frees the node. The tree's root is not noted,
        // and a parent losing several children is noted once.
        TVirtualTreeDataNode* parent = node->Parent;
        if (parent != nullptr && parent != FTree->RootNode() &&
            std::find(pending.begin(), pending.end(), parent) == pending.end())
          pending.push_back(parent);
        // Removing a child and then its folder shows why this is needed: the first record puts the
        // folder on the pending list, the second frees it, so it has to leave the list before
        // DeleteNode.
        RemoveDescendants(pending, node);
        pending.erase(std::remove(pending.begin(), pending.end(), node), pending.end());
        FTree->DeleteNode(node, true);
        break;
      }
      case ckExpand:
      case ckCollapse: {
        TVirtualTreeDataNode* node = FindRecordNode(record);
        if (node == nullptr) break;
        if (!node->IsInitialized()) FTree->ReinitNode(node, false);
        FTree->SetExpanded(node, record.Kind == ckExpand);
        break;
      }
      default:
        break;
    }
  }
  if (pending.empty()) return;
  // Only nodes still in the tree are touched, whatever freed nodes on the way.
  std::unordered_set<TVirtualTreeDataNode*> alive;
  // Pending pointers are only compared with the nodes found by this walk, so a stale one is
  // dropped without being followed.
  for (TVirtualTreeDataNode* n = FTree->GetFirst(); n != nullptr; n = FTree->GetNext(n)) alive.insert(n);
  for (TVirtualTreeDataNode* node : pending)
    if (alive.count(node) != 0) FTree->ReinitNode(node, false);
}

// --- following other views ---

void TCustomVirtualTreeDataView::TreeChanged(ISlideShowTreeControl* sender) {
  // Replaces this tree's selection with that of the sender. It does nothing for its own
  // notifications, when following is switched off, or when a change is already being processed.
  if (FReentry || sender == nullptr || FTree == nullptr || !FFollowSelection) return;
  if (sender->ViewObject() == static_cast<TObject*>(this)) return;
  // Selecting nodes below may raise the tree's change event; with the flag set UpdateSelectionList
  // returns at once and the selection is not sent back.
  TFlagScope reentry(FReentry);
  TTreeUpdate update(FTree);
  FTree->ClearSelection();
  TOwnedObject<TSlideShowObjectList> objects = NewReferenceList();
  std::unordered_set<TSlideShowObject*> seen;
  // The next object is asked for by the current one, so a sequence that returned to an earlier
  // object would never end. The loop stops at the first object already seen.
  for (TSlideShowObject* obj = sender->GetFirstSelected(); obj != nullptr && seen.insert(obj).second;
       obj = sender->GetNextSelected(obj))
    objects->Add(obj);
  SelectObjects(objects.get(), false);
}

void TCustomVirtualTreeDataView::FocusChanged(ISlideShowTreeControl* sender) {
  if (FReentry || sender == nullptr || FTree == nullptr || !FFollowSelection) return;
  if (sender->ViewObject() == static_cast<TObject*>(this)) return;
  TFlagScope reentry(FReentry);
  // Null when the sender has no focused object; SetFocusedObject then clears the focus here as
  // well.
  TSlideShowObject* obj = sender->GetFocusedObject();
  ScrollToObject(obj);
  SetFocusedObject(obj);
}

// --- queries ---

TSlideShowObject* TCustomVirtualTreeDataView::GetFocusedObject() {
  if (FTree == nullptr || FTree->FocusedNode() == nullptr) return nullptr;
  return GetNodeObject(FTree->FocusedNode());
}

TSlideShowObject* TCustomVirtualTreeDataView::GetFirstSelected() {
  if (FTree == nullptr) return nullptr;
  TVirtualTreeDataNode* node = FTree->GetFirstSelected();
  return node != nullptr ? GetNodeObject(node) : nullptr;
}

// Continues the selection after obj, counting the contents of a collection as selected where its
// nodes are not built. With an unbuilt folder F holding A and B, where A holds A1, and a selected
// C after it, the sequence is F, A, A1, B, C.
TSlideShowObject* TCustomVirtualTreeDataView::GetNextSelected(TSlideShowObject* obj) {
  if (FTree == nullptr || obj == nullptr) return nullptr;
  std::int32_t missing = 0;
  TPath path;
  TVirtualTreeDataNode* node = FindNodeForObject(obj, missing, path);
  if (node == nullptr) return nullptr;
  auto nextSelectedAfter = [this](TVirtualTreeDataNode* n) -> TSlideShowObject* {
    TVirtualTreeDataNode* next = FTree->GetNextSelected(n);
    return next != nullptr ? GetNodeObject(next) : nullptr;
  };
  // The node is obj's own and its children are built or absent, so the tree itself knows what
  // comes next.
  if (missing == 0 && (!node->HasState(nsHasChildren) || node->FirstChild != nullptr)) return nextSelectedAfter(node);

  // obj lies in (or is) a collection whose nodes are not built: walk the
  // object tree until it climbs back to that collection's node.
  TSlideShowObject* built = GetNodeObject(node);
  // Children come before siblings, which gives the same order the nodes would have.
  if (TSlideShowObjectList* children = ChildListOf(obj); children != nullptr && children->GetCount() > 0)
    return children->First();
  for (TSlideShowObject* current = obj; current != nullptr; current = current->GetParentObject()) {
    if (current == built) return nextSelectedAfter(node);
    TSlideShowObjectList* list = current->GetOwnerList();
    if (list == nullptr) break;
    // Past the last sibling the loop relies on Items returning null and climbs to the parent. In
    // the example A1 has no sibling, so its parent A is tried and yields B.
    if (TSlideShowObject* sibling = list->Items(current->GetIndex() + 1)) return sibling;
  }
  return nextSelectedAfter(node);
}

TSlideShowObject* TCustomVirtualTreeDataView::GetLastSelected() {
  if (FTree == nullptr) return nullptr;
  TVirtualTreeDataNode* last = nullptr;
  for (TVirtualTreeDataNode* n = FTree->GetFirstSelected(); n != nullptr; n = FTree->GetNextSelected(n)) last = n;
  return last != nullptr ? GetNodeObject(last) : nullptr;
}

std::int32_t TCustomVirtualTreeDataView::GetSelectedCount() { return FTree != nullptr ? FTree->SelectedCount() : 0; }

// The objects come in tree order, nodes without an object are left out, and the caller owns the
// returned list.
TOwnedObject<TSlideShowObjectList> TCustomVirtualTreeDataView::GetSelectedObjects() {
  TOwnedObject<TSlideShowObjectList> list = NewReferenceList();
  if (FTree == nullptr) return list;
  for (TVirtualTreeDataNode* n = FTree->GetFirstSelected(); n != nullptr; n = FTree->GetNextSelected(n))
    if (TSlideShowObject* obj = GetNodeObject(n)) list->Add(obj);
  return list;
}

TOwnedObject<TSlideShowObjectList> TCustomVirtualTreeDataView::GetSelectionWithChildren() {
  TOwnedObject<TSlideShowObjectList> list = NewReferenceList();
  if (FTree == nullptr) return list;
  for (TVirtualTreeDataNode* n = FTree->GetFirstSelected(); n != nullptr; n = FTree->GetNextSelected(n)) {
    TSlideShowObject* obj = GetNodeObject(n);
    if (obj == nullptr) continue;
    list->Add(obj);
    // The children of an opened node have selection states of their own and are met by the loop if
    // selected. Only a collapsed node stands for its contents, which are added here.
    if (FTree->IsExpanded(n)) continue;
    if (TSlideShowObjectList* children = ChildListOf(obj)) list->AddFlat(children);
  }
  return list;
}

TOwnedObject<TSlideShowObjectList> TCustomVirtualTreeDataView::GetTopSelectedObjects() {
  TOwnedObject<TSlideShowObjectList> list = NewReferenceList();
  if (FTree == nullptr) return list;
  for (TVirtualTreeDataNode* n = FTree->GetFirstSelected(); n != nullptr; n = FTree->GetNextSelected(n)) {
    // With a folder F, its child A and a separate B selected, the result is F and B; A already
    // goes along with F.
    if (FTree->HasSelectedAncestor(n)) continue;
    if (TSlideShowObject* obj = GetNodeObject(n)) list->Add(obj);
  }
  return list;
}

// An object below an unbuilt collection takes the selection state of that collection's node. A
// missing tree or a null object gives no node and therefore false.
bool TCustomVirtualTreeDataView::IsSelected(TSlideShowObject* obj) {
  std::int32_t missing = 0;
  TPath path;
  TVirtualTreeDataNode* node = FindNodeForObject(obj, missing, path);
  return node != nullptr && FTree->IsSelected(node);
}

// --- commands of the tree interface ---

void TCustomVirtualTreeDataView::SelectObject(TSlideShowObject* obj, bool recurse) {
  if (FTree != nullptr && obj != nullptr) {
    TTreeUpdate update(FTree);
    if (TVirtualTreeDataNode* node = BuildNodeAtPath(obj->GetPath())) FTree->SetSelected(node, true);
  }
  // The base call is made in any case, even without a tree or when no node could be built.
  TSlideShowTreeControlView::SelectObject(obj, recurse);
}

// Null clears the focus, whereas an object whose node cannot be built leaves the focus where it
// is.
void TCustomVirtualTreeDataView::SetFocusedObject(TSlideShowObject* obj) {
  if (FTree == nullptr) return;
  if (obj == nullptr) {
    FTree->SetFocusedNode(nullptr);
    return;
  }
  TVirtualTreeDataNode* node = nullptr;
  {
    // The inner block ends this update before the focus is set below.
    TTreeUpdate update(FTree);
    node = BuildNodeAtPath(obj->GetPath());
  }
  if (node != nullptr) FTree->SetFocusedNode(node);
}

TSlideShowObject* TCustomVirtualTreeDataView::ScrollToPath(const TPath* path) {
  if (FTree == nullptr || path == nullptr) return nullptr;
  // Each round opens the deepest node found, so the next search can get further down the path.
  for (;;) {
    if (TVirtualTreeDataNode* node = FindNodeByPath(*path)) {
      FTree->ScrollIntoView(node);
      return GetNodeObject(node);
    }
    TVirtualTreeDataNode* deepest = FindDeepestNodeByPath(*path);
    // If the deepest node is already open and the next level is still missing, the path does not
    // exist. This check and the one for a missing first child keep the loop from running forever.
    if (deepest == nullptr || FTree->IsExpanded(deepest)) return nullptr;
    if (!deepest->IsInitialized()) FTree->ReinitNode(deepest, false);
    FTree->SetExpanded(deepest, true);
    if (deepest->FirstChild == nullptr) return nullptr;
    FTree->ExpandAll(deepest->FirstChild);
  }
}

void TCustomVirtualTreeDataView::UnselectAll() {
  if (FTree != nullptr) FTree->ClearSelection();
}

void TCustomVirtualTreeDataView::InvertSelection() {
  if (FTree != nullptr) FTree->InvertSelection();
}

void TCustomVirtualTreeDataView::SelectAll() {
  if (FTree != nullptr) FTree->SelectAll();
}

// --- drag and drop ---

void TCustomVirtualTreeDataView::TreeGetDropEffect(TObject*, TShiftState shift, TVirtualTreeDataNode*,
                                                   TVirtualTreeDataAttachMode, TPoint, std::uint32_t& effect) {
  // Ctrl forces a copy. Otherwise data from this slideshow are moved and data from elsewhere are
  // copied.
  if (shift.Contains(ssCtrl))
    effect = deCopy;
  else
    effect = DataNameSlideShow(GetDropData(), GetSlideShow()) ? deMove : deCopy;
}

void TCustomVirtualTreeDataView::TreeDrop(TObject*, TShiftState, TVirtualTreeDataNode* targetNode,
                                          TVirtualTreeDataAttachMode attachMode, TPoint, std::uint32_t& effect) {
  // Works out the target list and index first, then tries references, objects, presets and files
  // in that order until one has handled the drop. References are taken only for a move, objects
  // and presets only for a copy, files for either.
  TSlideShow* show = GetSlideShow();
  const QMimeData* data = GetDropData();
  if (show == nullptr || data == nullptr) return;

  // Objects of another document are never taken by reference.
  const bool move = (effect & deMove) != 0 && DataNameSlideShow(data, show);
  // effect is a reference, so the caller also sees that the move has become a copy.
  if (!move && (effect & deMove) != 0) effect = deCopy;

  // Where the drop goes.
  TSlideShowObjectList* list = show->Objects();
  // Without a usable target the drop goes to the end of the slideshow's top-level list, for which
  // -1 stands.
  std::int32_t index = -1;
  TSlideShowObject* target = targetNode != nullptr ? GetNodeObject(targetNode) : nullptr;
  if (target != nullptr && target->GetOwnerList() != nullptr) {
    list = target->GetOwnerList();
    // With a target at index 3, inserting before it gives 3 and inserting after it gives 4.
    index = targetNode->Index + (attachMode != amInsertBefore ? 1 : 0);
    IPtr<ICollection> collection;
    if (attachMode == amAddChildLast && Supports(target, collection)) {
      list = collection->GetChildList();
      if (list == nullptr) {
        // A collection without a child list gets one now. The recorded change lets views refresh
        // the node, as ChangesApplied does for ccChildList.
        list = collection->CreateChildList();
        const TPath path = target->GetPath();
        show->AddChange(nullptr, target, &path, ccChildList, ckChanged);
      }
      index = -1;
    }
  }
  // The handlers may apply change records that free the target's node.
  const TObjectSerial targetSerial = target != nullptr ? target->GetSerial() : NoObjectSerial;

  bool handled = false;
  if (move && AdapterHasData(GetReferenceDropAdapter(), data)) {
    TOwnedObject<TSlideShowObjectRefDataFormat> format(NewObject<TSlideShowObjectRefDataFormat>());
    if (format->GetFromMimeData(data)) {
      TOwnedObject<TSlideShowObjectList> refs;
      try {
        refs = format->GetObjectRefs(show);
      } catch (const std::exception&) {
      }
      if (refs && refs->GetCount() > 0) {
        list->MoveObjects(refs.get(), index, true, true);
        handled = true;
        DoChanged();
      } else {
        // Nothing left to move (forged or gone): the drop ends here.
        handled = true;
      }
    }
  }
  // Data that cannot be read or hold no objects leave handled false, so the formats below still
  // get their turn.
  if (!handled && !move && AdapterHasData(GetObjectDropAdapter(), data)) {
    TOwnedObject<TSlideShowObjectDataFormat> format(NewObject<TSlideShowObjectDataFormat>());
    if (format->GetFromMimeData(data)) {
      TOwnedObject<TSlideShowObjectList> objects;
      try {
        objects = format->GetObjects();
      } catch (const std::exception&) {
      }
      if (objects && objects->GetCount() > 0) {
        list->InsertObjects(objects.get(), index, true, true, true);
        handled = true;
        DoChanged();
      }
    }
  }
  // Tried only when a handler is set. The handler receives list and index and is responsible for
  // the insertion.
  if (!handled && !move && OnGetToolBoxPreset && AdapterHasData(GetPresetDropAdapter(), data)) {
    TOwnedObject<TToolBoxPresetDataFormat> format(NewObject<TToolBoxPresetDataFormat>());
    if (format->GetFromMimeData(data)) {
      TOwnedObject<TToolBoxPreset> preset;
      try {
        preset = format->GetPreset();
      } catch (const std::exception&) {
      }
      if (preset) {
        OnGetToolBoxPreset(AsSlideShowControl(), preset.get(), list, index);
        handled = true;
      }
    }
  }
  if (!handled && OnGetFiles && AdapterHasData(GetFileDropAdapter(), data)) {
    TOwnedObject<TStringList> files(NewObject<TStringList>());
    // Only local files are collected. If the data hold nothing but other addresses, the list stays
    // empty and the drop remains unhandled.
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) files->Add(url.toLocalFile().toStdString());
    if (files->GetCount() > 0) {
      OnGetFiles(AsSlideShowControl(), files.get(), list, index);
      handled = true;
    }
  }

  // Reinitialising a collapsed target lets it pick up its new child count. The node is looked up
  // again from the object, since targetNode may have been freed, and the object is used only after
  // its serial proves it alive.
  if (handled && target != nullptr && (attachMode == amAddChildFirst || attachMode == amAddChildLast) &&
      FTree != nullptr && ObjectSerialAlive(targetSerial)) {
    TVirtualTreeDataNode* node = GetNodeOfObject(target);
    if (node != nullptr && !FTree->IsExpanded(node)) FTree->ReinitNode(node, false);
  }
}

// --- view state ---

HRESULT TCustomVirtualTreeDataView::QueryInterface(const TGUID& iid, void** obj) {
  // The view state interface is answered by the FViewState member, the others by the base class.
  if (iid == IIDOf<IViewState>()) return FViewState.QueryInterface(iid, obj);
  return TSlideShowTreeControlView::QueryInterface(iid, obj);
}

// Without a tree nothing is written, and LoadViewState likewise reads nothing, so the stream
// position stays unchanged in both cases.
void TCustomVirtualTreeDataView::SaveViewState(TOrvStream* stream) {
  if (FTree != nullptr) FTree->SaveState(stream);
}

void TCustomVirtualTreeDataView::LoadViewState(TOrvStream* stream) {
  if (FTree != nullptr) FTree->LoadState(stream);
}
