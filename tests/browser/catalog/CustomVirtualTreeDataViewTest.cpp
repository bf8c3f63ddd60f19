// The tree-data view base over a slideshow catalog that mirrors the object
// tree one node per object: change records, selection queries into branches
// whose nodes are not built, the shared selection list, following another
// view, the key commands through a fake facade, drops and the view state.
#include "browser/catalog/CustomVirtualTreeDataViewUnit.h"

#include "browser/catalog/SlideShowCatalog.h"
#include "browser/services/HostServices.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/InterfaceImp.h"
#include "framework/ModuleInstance.h"
#include "framework/OrvStream.h"
#include "framework/ui/ClipboardFormatRegistration.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/StringList.h"
#include "slideshow/ObjectSerials.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectClipboardFormat.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/StoredTestObjects.h"
#include "slideshow/UpdateList.h"
#include "views/MainApplicationInterfaces.h"
#include "views/docking/ViewStateInt.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

// A view whose catalog shows the slideshow's object tree one to one: a
// node's object is the object at the node's index in its parent's list.
class TTreeDataTestView : public TCustomVirtualTreeDataView {
  BV_CLASS(TTreeDataTestView, TCustomVirtualTreeDataView)
public:
  // The catalog is made as a Qt child of the view. Its node handler is in place before any node
  // exists, so each node's first initialisation goes through Bind.
  explicit TTreeDataTestView(QWidget* parent) : TCustomVirtualTreeDataView(parent) {
    Catalog = new TSlideShowCatalog(this);
    Catalog->setGeometry(0, 0, 400, 300);
    Catalog->OnInitNode = [this](TObject*, TVirtualTreeDataNode* parentNode, TVirtualTreeDataNode* node) {
      Bind(parentNode, node);
    };
    Catalog->Loaded();
    SetTreeControl(Catalog);
  }

  // Nodes for the slideshow's top level, nothing built below.
  void Rebuild() {
    // Clearing first drops every node together with its expansion and selection, which several
    // tests rely on to start afresh. Setting the count binds no objects here; Bind does that when
    // a node is initialised. Without a slideshow the tree stays empty.
    Catalog->Clear();
    if (GetSlideShow() != nullptr) Catalog->SetRootNodeCount(GetSlideShow()->Objects()->GetCount());
  }

  // Returns null for a null node or a node of another class. An uninitialised node is initialised
  // first, because its Object is only filled in by Bind. Bind in turn asks for the parent's object
  // through this method, so a chain of unbound ancestors is bound from the top down.
  TSlideShowObject* GetNodeObject(TVirtualTreeDataNode* node) override {
    auto* shown = dynamic_cast<TSlideShowCatalogNode*>(node);
    if (shown == nullptr) return nullptr;
    if (!node->IsInitialized()) Catalog->ReinitNode(node, false);
    return shown->Object;
  }
  TVirtualTreeDataNode* GetNodeOfObject(TSlideShowObject* obj) override { return Catalog->FindNodeOfObject(obj); }
  TCatalogFormatAdapter* GetObjectDropAdapter() override {
    return Catalog->Adapter(TSlideShowCatalog::asObjectDrop);
  }
  TCatalogFormatAdapter* GetReferenceDropAdapter() override {
    return Catalog->Adapter(TSlideShowCatalog::asReferenceDrop);
  }
  TCatalogFormatAdapter* GetFileDropAdapter() override { return Catalog->Adapter(TSlideShowCatalog::asFileDrop); }
  TCatalogFormatAdapter* GetPresetDropAdapter() override {
    return Catalog->Adapter(TSlideShowCatalog::asPresetDrop);
  }
  // The call is counted before the base class handles the record, so a test can tell a record that
  // got this far from one that was dropped earlier.
  void ObjectChanged(const TUpdateRecord& record) override {
    ++ObjectChangedCalls;
    TCustomVirtualTreeDataView::ObjectChanged(record);
  }

  TSlideShowCatalog* Catalog = nullptr;
  // Takes the place of the real keyboard focus through TreeHasFocus, so a test can switch the
  // reporting of selection changes on and off without an active window.
  bool Focused = false;
  // Data that GetDropData hands out in place of a real drag; the view does not own it. While it is
  // null the base class answers instead.
  const QMimeData* Drop = nullptr;
  int ObjectChangedCalls = 0;

protected:
  bool TreeHasFocus() override { return Focused; }
  const QMimeData* GetDropData() override { return Drop ? Drop : TCustomVirtualTreeDataView::GetDropData(); }

private:
  // Finds the object for a node: the list is the slideshow's top level under the root node,
  // otherwise the child list of the parent's object. If the parent has no object or no child list,
  // the node is bound to null and counts as a leaf.
  void Bind(TVirtualTreeDataNode* parentNode, TVirtualTreeDataNode* node) {
    auto* shown = dynamic_cast<TSlideShowCatalogNode*>(node);
    if (shown == nullptr || GetSlideShow() == nullptr) return;
    TSlideShowObjectList* list = nullptr;
    if (parentNode == Catalog->RootNode()) {
      list = GetSlideShow()->Objects();
    } else if (TSlideShowObject* parentObject = GetNodeObject(parentNode)) {
      list = parentObject->GetChildList();
    }
    // Relies on node index and object index being the same, so the list must already hold an
    // object at this position when the node is initialised.
    shown->Object = list != nullptr ? list->Items(node->Index) : nullptr;
    TSlideShowObjectList* children = shown->Object != nullptr ? shown->Object->GetChildList() : nullptr;
    // An existing but empty child list counts as no children. The bit is written both ways, so
    // initialising a node again also clears a bit that no longer holds.
    if (children != nullptr && children->GetCount() > 0)
      node->States |= nsHasChildren;
    else
      node->States &= ~nsHasChildren;
  }
};

// The facade the key commands go through; it records its calls.
class TTreeDataFakeFacade : public TInterfaceImp, public IMainApplication, public IMainApplicationCommands {
  BV_CLASS(TTreeDataFakeFacade, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IMainApplication, IMainApplicationCommands)
public:
  TTreeDataFakeFacade() = default;

  IPtr<IMainApplicationServices> GetServices() override { return {}; }
  bool IsAvailable() override { return true; }
  IPtr<IMainApplicationServices> GetServicesIf(bool) override { return {}; }

  std::int32_t GetSelectionCount() override { return 0; }
  IPtr<IInterface> GetFirstSelected() override { return {}; }
  IPtr<IInterface> GetObjectAfter(IInterface*) override { return {}; }
  IPtr<IInterface> GetLastSelected() override { return {}; }
  IPtr<IInterface> GetObjectByIndex(std::int32_t) override { return {}; }
  IPtr<IInterfaceList> GetSelection() override { return {}; }
  bool IsSelected(IInterface*) override { return false; }
  // Each recorded command ends in a blank, so one string shows both which commands ran and in
  // which order: a cut followed by the finishing call reads "cut done ".
  void DeleteSelection() override { Calls += "delete "; }
  void CopySelection() override { Calls += "copy "; }
  void CutSelection() override { Calls += "cut "; }
  void PasteSelection() override { Calls += "paste "; }
  void CommandDone() override { Calls += "done "; }

  std::string Calls;
};

namespace {

namespace fs = std::filesystem;

// The object comes back with no owner. It must be added to an owning list, or deleted by the
// caller as the tests with a "gone" object do.
TListStoreObject* Named(const std::string& name) {
  auto* obj = NewObject<TListStoreObject>();
  obj->Name = name;
  return obj;
}

TListStoreCollection* NamedCollection(const std::string& name) {
  auto* obj = NewObject<TListStoreCollection>();
  obj->Name = name;
  return obj;
}

// Never fails on odd input: a null object gives "nil" and an object of an unrelated class gives
// "?", so a wrong object shows up as text in the failed comparison.
std::string NameOfObject(TSlideShowObject* obj) {
  if (obj == nullptr) return "nil";
  if (obj->InheritsFrom(ClassOf<TListStoreObject>())) return static_cast<TListStoreObject*>(obj)->Name;
  return "?";
}

// A missing list gives "nil" while an empty one gives an empty string, so the two stay
// distinguishable in expectations.
std::string NodeNames(TSlideShowObjectList* list) {
  std::string names;
  if (list == nullptr) return "nil";
  for (int i = 0; i < list->GetCount(); ++i) names += (i > 0 ? " " : "") + NameOfObject(list->Items(i));
  return names;
}

// Undo steps write their files below the temporary folder; each test gets a
// folder of its own. The slideshow:
//   A, C (c0, c1 (d0)), B
class CustomVirtualTreeDataViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    // If the variable was unset, OldTmpDir stays empty, and TearDown takes that as the sign to
    // unset it again rather than restore a value.
    if (const char* old = std::getenv("TMPDIR")) OldTmpDir = old;
    // The temporary path is read before TMPDIR is redirected, so the folder lies below the
    // original one. The process id keeps test processes running side by side apart; tests within
    // one process can reuse the name because TearDown removes the folder.
    TempDir = fs::temp_directory_path() / ("bv-treedataview-" + std::to_string(::getpid()));
    fs::create_directories(TempDir);
    ::setenv("TMPDIR", TempDir.c_str(), 1);
    InitializeHostServices();
    SetProgramClipboardFormatNames();
    RegisterClipboardFormats();
    RegisterClass(ClassOf<TListStoreObject>());
    RegisterClass(ClassOf<TListStoreCollection>());

    Show.reset(NewObject<TSlideShow>());
    // This list only refers to its objects. They belong to Show, so clearing or destroying the
    // selection must leave them alive.
    Selection.reset(NewObject<TSlideShowObjectList>(nullptr, false));
    A = Named("A");
    C = NamedCollection("C");
    c0 = Named("c0");
    c1 = NamedCollection("c1");
    d0 = Named("d0");
    B = Named("B");
    Show->Objects()->Add(A);
    Show->Objects()->Add(C);
    Show->Objects()->Add(B);
    // CreateChildList is called twice on C. The second call has to return the list made by the
    // first, since C must end up with both c0 and c1.
    C->CreateChildList()->Add(c0);
    C->CreateChildList()->Add(c1);
    c1->CreateChildList()->Add(d0);
    // Starts with an empty change list, so the first Dispatch of a test applies only what the test
    // itself did.
    Show->Changes()->Clear();

    Window = std::make_unique<QWidget>();
    Window->resize(800, 400);
    View = NewObject<TTreeDataTestView>(Window.get());
    // The slideshow has to be set before Rebuild, which takes the number of top-level nodes from
    // it.
    View->SetSlideShow(Show.get(), Selection.get());
    View->Rebuild();
  }
  void TearDown() override {
    // The window goes first because it owns the view, and the view refers to both Selection and
    // Show. Selection follows before Show, since it points at objects Show owns.
    Window.reset();
    Selection.reset();
    Show.reset();
    UnRegisterClass(ClassOf<TListStoreCollection>());
    UnRegisterClass(ClassOf<TListStoreObject>());
    FinalizeClipboardFormats();
    FinalizeHostServices();
    if (OldTmpDir.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", OldTmpDir.c_str(), 1);
    std::error_code error;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // turn a passed test into a failed one.
    fs::remove_all(TempDir, error);
  }

  TSlideShowCatalog* Tree() { return View->Catalog; }
  // The node of obj, initialised as painting would have done.
  TVirtualTreeDataNode* Node(TSlideShowObject* obj) {
    // The path is worked out from where the object stands now, so the object must still be in the
    // slideshow. The result is null if a branch on the way down has not been built.
    TVirtualTreeDataNode* node = View->FindNodeByPath(obj->GetPath());
    // Called for its side effect: the has-children bit is only set when the node is bound, and
    // expanding or checking an unbound node would go by a bit that is not there yet.
    if (node != nullptr) View->GetNodeObject(node);
    return node;
  }
  std::string ObjectOf(TVirtualTreeDataNode* node) { return node ? NameOfObject(View->GetNodeObject(node)) : "nil"; }
  // The objects of the built nodes in tree order, children in brackets.
  std::string BuiltTree(TVirtualTreeDataNode* first = nullptr) {
    // Nothing is expanded here. Only nodes that already exist are listed, so a collapsed branch
    // that was never built appears as its name alone: "A C B" at first, "A C (c0 c1) B" after C is
    // expanded.
    std::string text;
    for (TVirtualTreeDataNode* n = first ? first : Tree()->GetFirst(); n != nullptr; n = n->NextSibling) {
      if (!text.empty()) text += ' ';
      text += ObjectOf(n);
      // The check is needed for more than the brackets: a null argument means the start of the
      // whole tree, so recursing into a leaf would begin again at the top without end.
      if (n->FirstChild != nullptr) text += " (" + BuiltTree(n->FirstChild) + ")";
    }
    return text;
  }
  // Adds to the current selection and does not clear it. Each object must already have a built
  // node.
  void Select(std::initializer_list<TSlideShowObject*> objs) {
    for (TSlideShowObject* obj : objs) Tree()->SetSelected(Node(obj), true);
  }
  // Only adds the record; the object tree is left as it is. The path is passed separately because
  // the object may be gone by the time the record is applied, and paths must therefore be taken
  // while it is still in place.
  void AddRecord(TSlideShowObject* obj, const TPath& path, std::uint8_t kind, std::uint16_t code = ccStructure,
                 TObject* sender = nullptr) {
    Show->Changes()->AddChange(sender, obj, &path, code, kind);
  }
  void Dispatch() {
    // The view has to see the records before they are cleared, and they have to be cleared
    // afterwards, or the next Dispatch would apply the same insertions and removals a second time.
    View->ChangesApplied();
    Show->Changes()->Clear();
  }

  fs::path TempDir;
  std::string OldTmpDir;
  TOwnedObject<TSlideShow> Show;
  TOwnedObject<TSlideShowObjectList> Selection;
  std::unique_ptr<QWidget> Window;
  // Owned by Window, so it must not be used or deleted after Window is reset.
  TTreeDataTestView* View = nullptr;
  TListStoreObject* A = nullptr;
  TListStoreCollection* C = nullptr;
  TListStoreObject* c0 = nullptr;
  TListStoreCollection* c1 = nullptr;
  TListStoreObject* d0 = nullptr;
  TListStoreObject* B = nullptr;
};

// --- paths ---

TEST_F(CustomVirtualTreeDataViewTest, PathWalksStopAtTheBuiltTree) {
  EXPECT_EQ(ObjectOf(View->FindNodeByPath(TPath{2})), "B");
  EXPECT_EQ(View->FindNodeByPath(TPath{1, 0}), nullptr) << "C's children are not built";
  // The first step, index 1, leads to C. C has no child nodes yet, so the walk ends there and the
  // deepest node found is C.
  EXPECT_EQ(ObjectOf(View->FindDeepestNodeByPath(TPath{1, 1, 0})), "C");
  EXPECT_EQ(View->FindNodeByPath(TPath{3}), nullptr);
  // There are three top-level nodes, 0 to 2, so not even the first step succeeds and there is no
  // deepest node to return.
  EXPECT_EQ(View->FindDeepestNodeByPath(TPath{3}), nullptr);
  EXPECT_EQ(View->FindNodeByPath(TPath{}), nullptr);

  std::int32_t missing = -1;
  TPath path;
  EXPECT_EQ(ObjectOf(View->FindNodeForObject(d0, missing, path)), "C");
  // The count is the number of path steps without a node. The path {1, 1, 0} has three and C
  // covers the first, which leaves two. Once C is expanded c1 covers two and one is left, and c0,
  // found in full, leaves none.
  EXPECT_EQ(missing, 2);
  EXPECT_EQ(path, (TPath{1, 1, 0}));
  Tree()->SetExpanded(Node(C), true);
  EXPECT_EQ(ObjectOf(View->FindNodeForObject(d0, missing, path)), "c1");
  EXPECT_EQ(missing, 1);
  EXPECT_EQ(ObjectOf(View->FindNodeForObject(c0, missing, path)), "c0");
  EXPECT_EQ(missing, 0);
}

// --- change records ---

TEST_F(CustomVirtualTreeDataViewTest, InsertionsAtZeroOneTwoIntoAnEmptyShowGiveThreeNodes) {
  Show->Objects()->Clear();
  View->Rebuild();
  // Drops whatever emptying the show recorded, so that the three insertions are the only records
  // counted below.
  Show->Changes()->Clear();
  TOwnedObject<TSlideShowObjectList> inserted(NewObject<TSlideShowObjectList>());
  inserted->Add(Named("x"));
  inserted->Add(Named("y"));
  inserted->Add(Named("z"));
  Show->Objects()->InsertObjects(inserted.get(), -1, false, true, true);
  ASSERT_EQ(Show->Changes()->Count(), 3);
  // The paths are {0}, {1} and {2}: each one already takes the insertions before it into account,
  // so the records only fit if they are applied in order.
  for (std::int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Show->Changes()->GetChange(i).Kind, ckInserted);
    EXPECT_EQ(*Show->Changes()->GetChange(i).Path, (TPath{i}));
  }
  Dispatch();
  EXPECT_EQ(Tree()->RootNodeCount(), 3);
  EXPECT_EQ(BuiltTree(), "x y z");
}

TEST_F(CustomVirtualTreeDataViewTest, InsertionsAtTheFrontInTheMiddleAndIntoUnbuiltBranches) {
  // C gets its child nodes and c1 does not, which gives the cases one built and one unbuilt branch
  // to insert into.
  Tree()->SetExpanded(Node(C), true);
  struct Case {
    const char* name;
    TSlideShowObjectList* list;
    int index;
    std::string tree;
  };
  // The cases build on each other, so each expected tree holds the insertions of those before it.
  // Index 2 in "n0 A C B" is the place of C, and so n1 lands between A and C. The insertion into
  // c1 leaves the text as it was, since c1 has no child nodes to show it.
  const Case cases[] = {
      {"front", Show->Objects(), 0, "n0 A C (c0 c1) B"},
      {"middle", Show->Objects(), 2, "n0 A n1 C (c0 c1) B"},
      {"first child of a built branch", C->GetChildList(), 0, "n0 A n1 C (n2 c0 c1) B"},
      {"into c1, whose nodes are not built", c1->GetChildList(), 1, "n0 A n1 C (n2 c0 c1) B"},
      {"end", Show->Objects(), -1, "n0 A n1 C (n2 c0 c1) B n4"},
  };
  int n = 0;
  for (const Case& c : cases) {
    TOwnedObject<TSlideShowObjectList> one(NewObject<TSlideShowObjectList>());
    one->Add(Named("n" + std::to_string(n++)));
    c.list->InsertObjects(one.get(), c.index, false, true, true);
    Dispatch();
    EXPECT_EQ(BuiltTree(), c.tree) << c.name;
  }
  // The reset node builds its children anew: d0 and the new n3.
  Tree()->SetExpanded(Node(c1), true);
  // n3 went in at index 1 of c1's list, after d0. It was never given a node of its own, so it
  // appears only now that the branch is built from the objects.
  EXPECT_EQ(BuiltTree(Node(c1)->FirstChild), "d0 n3");
}

TEST_F(CustomVirtualTreeDataViewTest, ChangedRecordsFromThisViewChangeNothing) {
  struct Case {
    const char* name;
    TObject* sender;
    bool applied;
  };
  const Case cases[] = {{"this view", View, false}, {"nobody", nullptr, true}};
  for (const Case& c : cases) {
    // E is a collection without child list whose node is initialised; then
    // it gains a child list.
    auto* E = NamedCollection("E");
    Show->Objects()->Add(E);
    View->Rebuild();
    // This also binds the node while E has no child list, which fixes the bit at clear. Only the
    // record below can set it later.
    ASSERT_FALSE(Node(E)->HasState(nsHasChildren));
    E->CreateChildList()->Add(Named("e0"));
    // Leaves the record added below as the only one, so the call count of 0 or 1 depends on its
    // sender alone.
    Show->Changes()->Clear();
    View->ObjectChangedCalls = 0;
    AddRecord(E, E->GetPath(), ckChanged, ccChildList, c.sender);
    Dispatch();
    EXPECT_EQ(View->ObjectChangedCalls, c.applied ? 1 : 0) << c.name;
    // The node is looked up directly and not through Node, so nothing binds it here and the bit is
    // the one the dispatch left.
    EXPECT_EQ(View->FindNodeByPath(E->GetPath())->HasState(nsHasChildren), c.applied) << c.name;
    Show->Objects()->Remove(E);
  }
}

TEST_F(CustomVirtualTreeDataViewTest, ParentAndChildDeletedInOneDispatchTouchNoFreedNode) {
  // Everything is built, so the removed child and the removed parent both have nodes that the
  // dispatch has to deal with.
  Tree()->ExpandAll(nullptr);
  ASSERT_EQ(BuiltTree(), "A C (c0 c1 (d0)) B");
  // Both orders: the child before its parent and the parent before its child.
  struct Case {
    const char* name;
    bool childFirst;
  };
  for (const Case& c : {Case{"child first", true}, Case{"parent first", false}}) {
    // Both paths are taken now because the objects are deleted before the records are applied, and
    // a deleted object can no longer be asked where it stood.
    const TPath childPath = d0->GetPath();
    const TPath parentPath = c1->GetPath();
    if (c.childFirst) {
      AddRecord(d0, childPath, ckRemoved);
      AddRecord(c1, parentPath, ckRemoved);
    } else {
      AddRecord(c1, parentPath, ckRemoved);
      AddRecord(d0, childPath, ckRemoved);
    }
    // The objects go before the views hear of it.
    C->GetChildList()->Delete(1);
    // An insertion in the same dispatch walks the pending parents again.
    TOwnedObject<TSlideShowObjectList> one(NewObject<TSlideShowObjectList>());
    one->Add(Named("n"));
    C->GetChildList()->InsertObjects(one.get(), 1, false, true, true);
    Dispatch();
    // c1 stood at index 1 and the new object was inserted at the same index, so n takes its place
    // after c0 and the whole c1 branch is gone.
    EXPECT_EQ(BuiltTree(), "A C (c0 n) B") << c.name;
    C->GetChildList()->Delete(1);
    EXPECT_TRUE(Node(C)->HasState(nsHasChildren)) << c.name;
    // Put c1 (d0) back for the next case.
    c1 = NamedCollection("c1");
    // The old objects were deleted with c1, so the fixture's pointers are set to new ones before
    // the next round reads their paths.
    d0 = Named("d0");
    c1->CreateChildList()->Add(d0);
    C->GetChildList()->Add(c1);
    // The edits since the last dispatch are not sent to the view; their records are dropped and
    // Rebuild takes the nodes from the objects instead.
    Show->Changes()->Clear();
    View->Rebuild();
    Tree()->ExpandAll(nullptr);
  }
}

TEST_F(CustomVirtualTreeDataViewTest, DeletingTheLastChildrenClearsTheParentsChildrenBit) {
  Tree()->ExpandAll(nullptr);
  // The records run from the deepest and last object to the first: d0 at {1, 1, 0}, c1 at {1, 1},
  // c0 at {1, 0}. No removal shifts the path of one that follows.
  AddRecord(d0, d0->GetPath(), ckRemoved);
  AddRecord(c1, c1->GetPath(), ckRemoved);
  AddRecord(c0, c0->GetPath(), ckRemoved);
  // C keeps its child list, now empty, so the parent's bit has to go by the number of children and
  // not by whether a list exists.
  C->GetChildList()->Clear();
  Dispatch();
  EXPECT_EQ(BuiltTree(), "A C B");
  EXPECT_FALSE(Node(C)->HasState(nsHasChildren));
}

TEST_F(CustomVirtualTreeDataViewTest, ExpandCollapseAndIgnoredKinds) {
  struct Case {
    std::uint8_t kind;
    bool expanded;
  };
  // The kinds 1 and 4 come right after an expansion and must leave the branch open. The collapse
  // then shows that the state really can change, and the last case opens the branch again.
  const Case cases[] = {{ckExpand, true}, {1, true}, {4, true}, {ckCollapse, false}, {ckExpand, true}};
  for (const Case& c : cases) {
    AddRecord(C, C->GetPath(), c.kind);
    Dispatch();
    EXPECT_EQ(Tree()->IsExpanded(Node(C)), c.expanded) << int(c.kind);
  }
  EXPECT_EQ(BuiltTree(), "A C (c0 c1) B");
}

TEST_F(CustomVirtualTreeDataViewTest, RecordsWithoutPathFindLivingObjectsOnly) {
  // The record without path can only reach c0 if c0 has a node, and that takes an expanded C.
  Tree()->SetExpanded(Node(C), true);
  // A kind-0 record of a living object without path reaches its node.
  Show->Changes()->AddChange(nullptr, c0, nullptr, 1, ckChanged);
  // One of a freed object finds nothing, whatever its address now holds.
  TListStoreObject* gone = Named("gone");
  // The record is added while the object still lives and the object is freed right after, so at
  // dispatch the record names something that no longer exists.
  Show->Changes()->AddChange(nullptr, gone, nullptr, ccStructure, ckRemoved);
  delete gone;
  View->ObjectChangedCalls = 0;
  Dispatch();
  // One call stands for the record of c0; the removal of the freed object must neither be reported
  // here nor take a node out of the tree below.
  EXPECT_EQ(View->ObjectChangedCalls, 1);
  EXPECT_EQ(BuiltTree(), "A C (c0 c1) B");
}

// --- selection queries ---

TEST_F(CustomVirtualTreeDataViewTest, SelectionQueriesCountTheContentsOfCollapsedCollections) {
  Select({C, B});
  ASSERT_EQ(Node(C)->FirstChild, nullptr);
  std::string walk;
  // The walk passes the last object back to get the next one. It goes through the objects depth
  // first and so enters C's contents although they have no nodes.
  for (TSlideShowObject* obj = View->GetFirstSelected(); obj != nullptr; obj = View->GetNextSelected(obj))
    walk += NameOfObject(obj) + " ";
  EXPECT_EQ(walk, "C c0 c1 d0 B ");
  EXPECT_EQ(NodeNames(View->GetSelectionWithChildren().get()), "C c0 c1 d0 B");
  EXPECT_EQ(NodeNames(View->GetSelectedObjects().get()), "C B");
  EXPECT_EQ(NameOfObject(View->GetLastSelected()), "B");
  // Counts the selected nodes, here C and B, and not the five objects that the walk visits.
  EXPECT_EQ(View->GetSelectedCount(), 2);
  // d0 has no node at all. It counts as selected because it lies inside the selected C, whose
  // branch is not built.
  EXPECT_TRUE(View->IsSelected(d0));
  EXPECT_FALSE(View->IsSelected(A));

  // Expanded: C's children count only when their own nodes are selected.
  Tree()->SetExpanded(Node(C), true);
  // Adds c1 to C and B, which stay selected. c0 now has a node of its own that is not selected and
  // so drops out, while d0 still comes along with the collapsed c1.
  Select({c1});
  walk.clear();
  for (TSlideShowObject* obj = View->GetFirstSelected(); obj != nullptr; obj = View->GetNextSelected(obj))
    walk += NameOfObject(obj) + " ";
  EXPECT_EQ(walk, "C c1 d0 B ");
  EXPECT_EQ(NodeNames(View->GetSelectionWithChildren().get()), "C c1 d0 B");
  // c1 is selected but left out, because C above it is selected too.
  EXPECT_EQ(NodeNames(View->GetTopSelectedObjects().get()), "C B");
  EXPECT_FALSE(View->IsSelected(c0));
  EXPECT_TRUE(View->IsSelected(d0));
}

TEST_F(CustomVirtualTreeDataViewTest, SelectingAndScrollingToObjectsBuildTheirNodes) {
  // Neither C nor c1 has child nodes at this point, so the view has to build both levels before
  // there is a node for d0 to select.
  View->SelectObject(d0, false);
  ASSERT_NE(Node(d0), nullptr);
  EXPECT_TRUE(Tree()->IsSelected(Node(d0)));
  EXPECT_EQ(Tree()->SelectedCount(), 1);
  EXPECT_EQ(NodeNames(View->GetSelectedObjects().get()), "d0");

  View->Rebuild();
  View->SelectObject(C, true);
  EXPECT_EQ(NodeNames(View->GetSelectedObjects().get()), "C c0 c1 d0") << "recursion selects the children";

  View->Rebuild();
  const TPath deep{1, 1, 0};
  EXPECT_EQ(NameOfObject(View->ScrollToPath(&deep)), "d0");
  // C has two children, so index 5 leads to no object and the call must answer null rather than
  // stop at C.
  const TPath none{1, 5};
  EXPECT_EQ(View->ScrollToPath(&none), nullptr);
  EXPECT_EQ(View->ScrollToPath(nullptr), nullptr);

  View->Rebuild();
  View->SetFocusedObject(c1);
  EXPECT_EQ(NameOfObject(View->GetFocusedObject()), "c1");
  View->SetFocusedObject(nullptr);
  EXPECT_EQ(View->GetFocusedObject(), nullptr);
}

// --- the shared selection ---

TEST_F(CustomVirtualTreeDataViewTest, SharedListFollowsTheTreeFocusedObjectFirst) {
  int reports = 0;
  View->OnSelectionChanged = [&](ISlideShowControl*) { ++reports; };
  struct Case {
    const char* name;
    std::vector<TSlideShowObject*> selected;
    TSlideShowObject* focused;
    bool changed;
    std::string list;
  };
  const Case cases[] = {
      {"focused only", {}, B, true, "B"},
      {"the same again", {}, B, false, "B"},
      {"focused selected goes first", {A, B}, B, true, "B A"},
      {"focused not selected", {A, C}, B, true, "A C"},
      {"nothing", {}, nullptr, true, ""},
  };
  // The cases run in order on one shared list: the second expects no change only because the first
  // has already put B there. With A and B selected and the focus on B the list is "B A"; with A
  // and C selected the focused B is not listed at all.
  for (const Case& c : cases) {
    Tree()->ClearSelection();
    for (TSlideShowObject* obj : c.selected) Tree()->SetSelected(Node(obj), true);
    Tree()->SetFocusedNode(c.focused ? Node(c.focused) : nullptr);
    EXPECT_EQ(View->UpdateSelectionList(), c.changed) << c.name;
    EXPECT_EQ(NodeNames(Selection.get()), c.list) << c.name;
  }
  EXPECT_EQ(reports, 0) << "only the view with the focus reports";
  // From here on the view counts as focused, so the next changed list reaches the handler once.
  View->Focused = true;
  Tree()->SetFocusedNode(Node(A));
  EXPECT_TRUE(View->UpdateSelectionList());
  EXPECT_EQ(reports, 1);
}

TEST_F(CustomVirtualTreeDataViewTest, TreeChangesReportOnlyWithTheFocus) {
  int treeChanges = 0;
  View->OnTreeChanged = [&](ISlideShowTreeControl*) { ++treeChanges; };
  Tree()->SetSelected(Node(A), true);
  View->TreeChange(Tree());
  EXPECT_EQ(treeChanges, 0);
  // Without the focus the shared list is not touched either, so a view in the background cannot
  // overwrite the selection of the active one.
  EXPECT_EQ(Selection->GetCount(), 0);
  View->Focused = true;
  View->TreeChange(Tree());
  EXPECT_EQ(treeChanges, 1);
  EXPECT_EQ(NodeNames(Selection.get()), "A");
  View->TreeChange(Tree());
  EXPECT_EQ(treeChanges, 1) << "unchanged list";
}

TEST_F(CustomVirtualTreeDataViewTest, DoubleClickTogglesACollectionAndExecutesALeaf) {
  int executed = 0;
  View->OnExecuteObject = [&](TObject*) { ++executed; };
  // The double click acts on the focused node, so each part of the test sets the focus first.
  Tree()->SetFocusedNode(Node(C));
  View->TreeDblClick(Tree());
  EXPECT_TRUE(Tree()->IsExpanded(Node(C)));
  View->TreeDblClick(Tree());
  EXPECT_FALSE(Tree()->IsExpanded(Node(C)));
  EXPECT_EQ(executed, 0);
  Tree()->SetFocusedNode(Node(B));
  View->TreeDblClick(Tree());
  EXPECT_EQ(executed, 1);
}

// --- following another view ---

TEST_F(CustomVirtualTreeDataViewTest, FollowsTheSelectionAndFocusOfAnotherView) {
  // A second view on the same slideshow and the same shared selection list, but with a catalog and
  // nodes of its own.
  auto* other = NewObject<TTreeDataTestView>(Window.get());
  other->SetSlideShow(Show.get(), Selection.get());
  other->Rebuild();
  auto otherNode = [other](TSlideShowObject* obj) {
    TVirtualTreeDataNode* node = other->FindNodeByPath(obj->GetPath());
    if (node != nullptr) other->GetNodeObject(node);
    return node;
  };
  // c1 needs a node in the other view before it can be selected and focused there. It stays
  // collapsed itself, so its content d0 counts as selected with it.
  other->Catalog->SetExpanded(otherNode(C), true);
  other->Catalog->SetSelected(otherNode(A), true);
  other->Catalog->SetSelected(otherNode(c1), true);
  other->Catalog->SetFocusedNode(otherNode(c1));
  ASSERT_EQ(other->GetSelectedCount(), 2);
  Select({B});

  View->TreeChanged(other);
  View->FocusChanged(other);
  EXPECT_EQ(NodeNames(View->GetSelectedObjects().get()), "B") << "the switch is off";

  View->SetFollowSelection(true);
  View->TreeChanged(View);
  EXPECT_EQ(NodeNames(View->GetSelectedObjects().get()), "B") << "not from itself";
  View->TreeChanged(other);
  // c1's contents count as selected in the other view and are selected here.
  EXPECT_EQ(NodeNames(View->GetSelectedObjects().get()), "A c1 d0");
  View->FocusChanged(other);
  EXPECT_EQ(NameOfObject(View->GetFocusedObject()), "c1");
  EXPECT_EQ(Selection->GetCount(), 0) << "following does not rebuild the shared list";
}

// --- keys ---

class CustomVirtualTreeDataViewKeyTest : public CustomVirtualTreeDataViewTest {
protected:
  void SetUp() override {
    // The base fixture comes first, because the interface factory is used right after it and the
    // host services are started there.
    CustomVirtualTreeDataViewTest::SetUp();
    IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
    ASSERT_TRUE(factory);
    // Keeps the facade that was registered before, if there is one, so that TearDown can put it
    // back.
    Kept = TryCreateInterface<IMainApplication>();
    factory->UnregisterInterface(IIDOf<IMainApplication>());
    Facade = NewObject<TTreeDataFakeFacade>();
    // This reference keeps the fake alive independently of the factory; Facade is a plain pointer
    // and valid only as long as Hold is set.
    Hold = IPtr<IMainApplication>(Facade);
    factory->RegisterSingleton(IIDOf<IMainApplication>(), Hold.get(), HInstance());
  }
  void TearDown() override {
    // The fake is taken out and both references are released before the base class shuts the host
    // services down.
    IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
    factory->UnregisterInterface(IIDOf<IMainApplication>());
    if (Kept) factory->RegisterSingleton(IIDOf<IMainApplication>(), Kept.get(), HInstance());
    Hold.reset();
    Kept.reset();
    CustomVirtualTreeDataViewTest::TearDown();
  }

  IPtr<IMainApplication> Kept;
  IPtr<IMainApplication> Hold;
  TTreeDataFakeFacade* Facade = nullptr;
};

TEST_F(CustomVirtualTreeDataViewKeyTest, KeysNeedTheirExactShiftState) {
  struct Case {
    int key;
    TShiftState shift;
    const char* calls;
  };
  // Delete on its own records no finishing call, while cut, copy and paste are each followed by
  // one. An extra modifier, as in Ctrl+Shift+C or Ctrl+Alt+X, must keep the key from doing
  // anything.
  const Case cases[] = {
      {Qt::Key_Delete, {}, "delete "},
      {Qt::Key_Delete, {ssShift}, "cut done "},
      {Qt::Key_Delete, {ssCtrl}, ""},
      {Qt::Key_C, {ssCtrl}, "copy done "},
      {Qt::Key_C, {ssCtrl, ssShift}, ""},
      {Qt::Key_C, {}, ""},
      {Qt::Key_Insert, {ssCtrl}, "copy done "},
      {Qt::Key_X, {ssCtrl}, "cut done "},
      {Qt::Key_X, {ssCtrl, ssAlt}, ""},
      {Qt::Key_V, {ssCtrl}, "paste done "},
      {Qt::Key_Insert, {ssShift}, "paste done "},
      {Qt::Key_Insert, {}, ""},
  };
  for (const Case& c : cases) {
    Facade->Calls.clear();
    int key = c.key;
    View->TreeKeyDown(Tree(), key, c.shift);
    EXPECT_EQ(Facade->Calls, c.calls) << c.key;
  }
  // Through the tree's own key event as well.
  Facade->Calls.clear();
  // This goes through the catalog's own key handling, so it also shows that SetTreeControl has
  // connected the tree to the view.
  Tree()->KeyDown(Qt::Key_Delete, TShiftState{});
  EXPECT_EQ(Facade->Calls, "delete ");
}

TEST_F(CustomVirtualTreeDataViewKeyTest, WithoutTheFacadeKeysDoNothing) {
  // Only the registration is removed. The fake object lives on through Hold, which is why its
  // record can still be read at the end. TearDown then unregisters the interface a second time.
  GetInterfaceFactory()->UnregisterInterface(IIDOf<IMainApplication>());
  int key = Qt::Key_Delete;
  View->TreeKeyDown(Tree(), key, {});
  View->CopyCommand();
  View->PasteCommand();
  EXPECT_EQ(Facade->Calls, "");
}

// --- drops ---

class CustomVirtualTreeDataViewDropTest : public CustomVirtualTreeDataViewTest {
protected:
  // Data as a catalog drag of objs from show carries them: the objects
  // themselves, references to them and the slideshow they come from.
  void Fill(QMimeData& data, TSlideShow* from, std::initializer_list<TSlideShowObject*> objs) {
    // A list that only refers to the objects, so its end does not delete objects that belong to a
    // slideshow.
    TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>(nullptr, false));
    for (TSlideShowObject* obj : objs) list->Add(obj);
    TOwnedObject<TSlideShowObjectDataFormat> objects(NewObject<TSlideShowObjectDataFormat>());
    ASSERT_TRUE(objects->SetObjects(list.get()));
    ASSERT_TRUE(objects->SetToMimeData(&data));
    TOwnedObject<TSlideShowObjectRefDataFormat> refs(NewObject<TSlideShowObjectRefDataFormat>());
    refs->SetObjectRefs(list.get());
    ASSERT_TRUE(refs->SetToMimeData(&data));
    // With no source given the pointer format is left out of the data, which makes the case of a
    // drag that names no slideshow.
    if (from != nullptr) {
      TOwnedObject<TSlideShowPointerDataFormat> pointer(NewObject<TSlideShowPointerDataFormat>());
      pointer->SetSlideShowPointer(from);
      ASSERT_TRUE(pointer->SetToMimeData(&data));
    }
  }
  std::uint32_t Effect(QMimeData& data, TShiftState shift) {
    View->Drop = &data;
    // Both effects are offered at the start, so the result shows which single one the view decided
    // on.
    std::uint32_t effect = deCopy | deMove;
    View->TreeGetDropEffect(Tree(), shift, nullptr, amNoWhere, TPoint(), effect);
    return effect;
  }
  // A null target stands for a drop beside all cells. The effect is a copy of the caller's value,
  // so a test that wants to see what the view makes of it calls TreeDrop itself.
  void DropOn(QMimeData& data, TSlideShowObject* target, TVirtualTreeDataAttachMode mode, std::uint32_t effect) {
    View->Drop = &data;
    View->TreeDrop(Tree(), TShiftState{}, target ? Node(target) : nullptr, mode, TPoint(), effect);
    // The data belongs to the calling test and ends with it, so the view must not keep pointing at
    // it.
    View->Drop = nullptr;
  }
};

TEST_F(CustomVirtualTreeDataViewDropTest, OnlyDataFromThisSlideShowMove) {
  TOwnedObject<TSlideShow> otherShow(NewObject<TSlideShow>());
  otherShow->Objects()->Add(Named("o"));
  struct Case {
    const char* name;
    TSlideShow* from;
    TShiftState shift;
    std::uint32_t effect;
  };
  // A move needs both the same slideshow and no Ctrl key; each of the other cases breaks one of
  // these conditions and gives a copy.
  const Case cases[] = {
      {"this slideshow", Show.get(), {}, deMove},
      {"this slideshow with Ctrl", Show.get(), {ssCtrl}, deCopy},
      {"another slideshow", otherShow.get(), {}, deCopy},
      {"no slideshow named", nullptr, {}, deCopy},
  };
  for (const Case& c : cases) {
    QMimeData data;
    Fill(data, c.from, {B});
    EXPECT_EQ(Effect(data, c.shift), c.effect) << c.name;
  }
  QMimeData nothing;
  EXPECT_EQ(Effect(nothing, {}), deCopy);
}

TEST_F(CustomVirtualTreeDataViewDropTest, MovesWithinTheSlideShowCopiesFromElsewhere) {
  int changed = 0;
  View->OnChanged = [&](ISlideShowControl*) { ++changed; };
  {
    QMimeData data;
    Fill(data, Show.get(), {B});
    DropOn(data, A, amInsertBefore, deMove);
    EXPECT_EQ(NodeNames(Show->Objects()), "B A C");
    EXPECT_EQ(changed, 1);
    EXPECT_GT(Show->Changes()->Count(), 0);
    // Brings the nodes up to date with the new order before the next drop.
    Dispatch();
  }
  {
    // Another slideshow's objects are copied even when a move is asked for.
    TOwnedObject<TSlideShow> otherShow(NewObject<TSlideShow>());
    TListStoreObject* o = Named("o");
    otherShow->Objects()->Add(o);
    QMimeData data;
    Fill(data, otherShow.get(), {o});
    std::uint32_t effect = deMove;
    View->Drop = &data;
    View->TreeDrop(Tree(), TShiftState{}, nullptr, amNoWhere, TPoint(), effect);
    // The view writes the effect it really carried out back into the variable, so the source can
    // learn that its objects were copied and are not to be removed.
    EXPECT_EQ(effect, deCopy);
    // Without a target node the object goes to the end of the top level.
    EXPECT_EQ(NodeNames(Show->Objects()), "B A C o");
    EXPECT_EQ(NodeNames(otherShow->Objects()), "o");
    EXPECT_EQ(changed, 2);
  }
}

TEST_F(CustomVirtualTreeDataViewDropTest, CtrlOnTheRightQuarterCopiesAfterTheCell) {
  QMimeData data;
  Fill(data, Show.get(), {B});
  const std::uint32_t effect = Effect(data, {ssCtrl});
  ASSERT_EQ(effect, deCopy);
  DropOn(data, A, amInsertAfter, effect);
  EXPECT_EQ(NodeNames(Show->Objects()), "A B C B");
  // Index 1 is the new object, right after A; the original B is still at the end.
  EXPECT_NE(Show->Objects()->Items(1), B) << "a copy";
}

TEST_F(CustomVirtualTreeDataViewDropTest, ReferencesToNoLiveObjectOfThisShowMoveNothing) {
  TOwnedObject<TSlideShow> otherShow(NewObject<TSlideShow>());
  TListStoreObject* foreign = Named("f");
  otherShow->Objects()->Add(foreign);
  TListStoreObject* gone = Named("g");
  QMimeData data;
  {
    TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>(nullptr, false));
    list->Add(foreign);
    list->Add(gone);
    TOwnedObject<TSlideShowObjectRefDataFormat> refs(NewObject<TSlideShowObjectRefDataFormat>());
    refs->SetObjectRefs(list.get());
    ASSERT_TRUE(refs->SetToMimeData(&data));
    TOwnedObject<TSlideShowPointerDataFormat> pointer(NewObject<TSlideShowPointerDataFormat>());
    // The data claims to come from this slideshow, so a move is permitted as such and it is the
    // references alone that must lead nowhere.
    pointer->SetSlideShowPointer(Show.get());
    ASSERT_TRUE(pointer->SetToMimeData(&data));
  }
  // Deleted after the references were written, so the data now names an object that no longer
  // exists.
  delete gone;
  // A damaged reference payload as well.
  QMimeData damaged;
  // The damaged data gets the intact slideshow pointer, so it too passes as coming from this
  // slideshow and only its reference part is broken.
  for (const QString& type : MimeTypesOf(ClassOf<TSlideShowPointerDataFormat>())) damaged.setData(type, data.data(type));
  for (const QString& type : MimeTypesOf(ClassOf<TSlideShowObjectRefDataFormat>()))
    damaged.setData(type, QByteArray("ORVF and then nothing"));
  int changed = 0;
  View->OnChanged = [&](ISlideShowControl*) { ++changed; };
  for (QMimeData* d : {&data, &damaged}) {
    DropOn(*d, A, amInsertBefore, deMove);
    EXPECT_EQ(NodeNames(Show->Objects()), "A C B");
    EXPECT_EQ(NodeNames(otherShow->Objects()), "f");
  }
  EXPECT_EQ(changed, 0);
}

TEST_F(CustomVirtualTreeDataViewDropTest, DropIntoACollectionMakesItsChildListWithARecord) {
  auto* E = NamedCollection("E");
  Show->Objects()->Add(E);
  View->Rebuild();
  Show->Changes()->Clear();
  QMimeData data;
  // The data names no slideshow, so A is copied and stays at the top level.
  Fill(data, nullptr, {A});
  DropOn(data, E, amAddChildLast, deCopy);
  ASSERT_NE(E->GetChildList(), nullptr);
  EXPECT_EQ(NodeNames(E->GetChildList()), "A");
  ASSERT_GT(Show->Changes()->Count(), 0);
  // The record for the new child list has to be the first one, ahead of those for the objects put
  // into it.
  const TUpdateRecord first = Show->Changes()->GetChange(0);
  EXPECT_EQ(first.Kind, ckChanged);
  EXPECT_EQ(first.Code, ccChildList);
  EXPECT_EQ(first.Obj, E);
  EXPECT_EQ(*first.Path, E->GetPath());
  // DropOn bound this node while E had no child list, and no Dispatch follows, so the bit must
  // have been set in the course of the drop.
  EXPECT_TRUE(Node(E)->HasState(nsHasChildren)) << "the collapsed target follows its object";
  // Into an existing child list it appends.
  DropOn(data, C, amAddChildLast, deCopy);
  EXPECT_EQ(NodeNames(C->GetChildList()), "c0 c1 A");
}

TEST_F(CustomVirtualTreeDataViewDropTest, FilesGoToTheHostWithThePlace) {
  std::vector<std::string> files;
  TSlideShowObjectList* list = nullptr;
  // Neither drop below yields -2, so a handler that was never called would show up in the checks.
  std::int32_t index = -2;
  View->OnGetFiles = [&](ISlideShowControl*, TStringList* names, TSlideShowObjectList* into, std::int32_t at) {
    for (int i = 0; i < names->GetCount(); ++i) files.push_back(names->Get(i));
    list = into;
    index = at;
  };
  QMimeData data;
  // The second name contains a blank, which has to arrive as a plain blank in the path and not in
  // its URL form.
  data.setUrls({QUrl::fromLocalFile("/bilder/a.jpg"), QUrl::fromLocalFile("/bilder/b c.png")});
  Tree()->SetExpanded(Node(C), true);
  DropOn(data, c1, amInsertBefore, deCopy);
  EXPECT_EQ(files, (std::vector<std::string>{"/bilder/a.jpg", "/bilder/b c.png"}));
  EXPECT_EQ(list, C->GetChildList());
  // c1 is at index 1 of C's list, and a drop before it gives that same index. The list passed is
  // therefore C's and not c1's own.
  EXPECT_EQ(index, 1);
  DropOn(data, nullptr, amNoWhere, deMove);
  EXPECT_EQ(list, Show->Objects());
  // A drop on no node names the top level and -1, the value that InsertObjects also takes for the
  // end of a list.
  EXPECT_EQ(index, -1);
}

TEST_F(CustomVirtualTreeDataViewDropTest, DropEventsOnTheCatalogReachTheView) {
  Window->show();
  View->resize(400, 300);
  Tree()->setGeometry(0, 0, 400, 300);
  // 80 x 60 cells, five to a row from the left edge: A's cell is (0, 0, 80, 60).
  ASSERT_EQ(Tree()->GetNodeAt(10, 30), Node(A));
  struct Case {
    const char* name;
    QPoint at;
    Qt::KeyboardModifiers keys;
    const char* objects;
  };
  // After the first drop the order is B A C, so C is the third cell and covers x = 160 to 240. Its
  // right quarter starts at 220, and 230 lies in it.
  const Case cases[] = {
      {"left quarter, no keys: B moves before A", QPoint(10, 30), Qt::NoModifier, "B A C"},
      {"right quarter of C with Ctrl: a copy of C after it", QPoint(230, 30), Qt::ControlModifier, "B A C C"},
  };
  for (const Case& c : cases) {
    QMimeData data;
    // The drop point tells the cases apart: the one at x = 10 drags B, the one at x = 230 drags C
    // itself.
    Fill(data, Show.get(), {c.at.x() < 80 ? static_cast<TSlideShowObject*>(B) : C});
    // Both actions are offered, so the move in the first case and the copy in the second are the
    // view's own choice from the keys.
    QDropEvent drop(QPointF(c.at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, c.keys);
    // Qt delivers a drop only to the target a drag entered.
    QDragEnterEvent enter(c.at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, c.keys);
    QApplication::sendEvent(Tree(), &enter);
    QApplication::sendEvent(Tree(), &drop);
    EXPECT_TRUE(drop.isAccepted()) << c.name;
    EXPECT_EQ(NodeNames(Show->Objects()), c.objects) << c.name;
    // Needed before the second case: its point is over C only once the cells follow the new order.
    // In the old order A C B it would lie over B.
    Dispatch();
  }
}

// --- view state ---

TEST_F(CustomVirtualTreeDataViewTest, ViewStateIsTheTreesState) {
  IPtr<IViewState> state = Query<IViewState>(static_cast<TSlideShowControlView*>(View));
  ASSERT_TRUE(state);
  Tree()->SetExpanded(Node(C), true);
  Tree()->SetSelected(Node(c1), true);
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    // The writer lives only in this block, so it is closed before the memory is rewound and read.
    TOwnedObject<TOrvStream> stream(NewObject<TOrvStream>(memory.get(), omEmbedded));
    state->SaveViewState(stream.get());
  }
  // Throws away expansion and selection, so whatever is found after loading must have come from
  // the stream.
  View->Rebuild();
  ASSERT_FALSE(Tree()->IsExpanded(Node(C)));
  memory->SetPosition(0);
  {
    TOwnedObject<TOrvStream> stream(NewObject<TOrvStream>(memory.get(), omEmbeddedRead));
    state->LoadViewState(stream.get());
  }
  EXPECT_TRUE(Tree()->IsExpanded(Node(C)));
  // c1 has a node only when C is expanded, so loading has to restore the expansion before it can
  // restore this selection.
  EXPECT_EQ(NodeNames(View->GetSelectedObjects().get()), "c1");
  // The state interface answers the tree interface of the same view.
  IPtr<ISlideShowTreeControl> tree = Query<ISlideShowTreeControl>(state);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->ViewObject(), static_cast<TObject*>(View));
}

}  // namespace
