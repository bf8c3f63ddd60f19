// The slideshow tree: its column texts, children read on expanding, the
// check boxes with their undo step and change record, the change list
// applied to the rows, the edit keys, the focus events and drag and drop
// between trees, from files and of presets.
#include "views/info/SlideShowTree.h"

#include "browser/services/HostServices.h"
#include "framework/FileNameInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/InterfaceImp.h"
#include "framework/ModuleInstance.h"
#include "framework/StringListImp.h"
#include "framework/ui/ClipboardFormatRegistration.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/StringList.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectClipboardFormat.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowUndoList.h"
#include "slideshow/StoredTestObjects.h"
#include "slideshow/UpdateList.h"
#include "views/MainApplicationInterfaces.h"
#include "views/SettingsTestTools.h"
#include "views/info/SlideShowTreeControlNodeInfo.h"

#include <QApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

// A named object; its name is its caption.
class TTreeTestObject : public TListStoreObject, public IKeywords {
  BV_CLASS(TTreeTestObject, TListStoreObject)
  BV_INTERFACES(TListStoreObject, IKeywords)
public:
  TTreeTestObject() = default;
  std::string GetDisplayName() override { return Name; }
  std::string GetKeywords() override { return Keywords; }
  void SetKeywords(const std::string& value) override { Keywords = value; }
  // The base part is copied from a source of any class. Keywords is taken over only after the
  // class check, because the cast is valid only for a TTreeTestObject or a class derived from it;
  // with another source it keeps its value.
  void AssignBase(TSlideShowObject* source) override {
    Inherited::AssignBase(source);
    if (source->InheritsFrom(ClassOf<TTreeTestObject>())) Keywords = static_cast<TTreeTestObject*>(source)->Keywords;
  }
  std::string Keywords;
};

// A named collection. It has no child list until CreateChildList is called, so the tests can tell
// an empty collection from one without a list.
class TTreeTestCollection : public TListStoreCollection {
  BV_CLASS(TTreeTestCollection, TListStoreCollection)
public:
  TTreeTestCollection() = default;
  std::string GetDisplayName() override { return Name; }
};

// An object naming a file; the name is found when the file exists.
class TTreeTestFileObject : public TTreeTestObject, public IFilename {
  BV_CLASS(TTreeTestFileObject, TTreeTestObject)
  BV_INTERFACES(TTreeTestObject, IFilename)
public:
  TTreeTestFileObject() = default;
  // The disk is asked on every call, so a file written after the object was made counts as found.
  // A stored name without a file gives an empty result, and so does an empty stored name.
  std::string GetFileName() override { return std::filesystem::exists(Stored) ? Stored : std::string(); }
  void SetFileName(const std::string& name) override { Stored = name; }
  IPtr<IStringList> GetFileNames() override { return GetStoredFileNames(); }
  void ReplaceFileName(const std::string&, const std::string&) override {}
  // Lists the stored name without looking at the disk, so a missing file still has its name here
  // although GetFileName returns nothing for it.
  IPtr<IStringList> GetStoredFileNames() override {
    IPtr<IStringList> list(NewObject<TInterfacedStringList>());
    list->Add(Stored);
    return list;
  }
  std::string GetSortFileName() override { return Stored; }
  void SetStoredFileName(const std::string& name) override { Stored = name; }
  bool IsDocumentFile() override { return true; }
  std::string Stored;
};

// The main application's commands, recorded.
class TTreeFakeCommands : public TInterfaceImp, public IMainApplication, public IMainApplicationCommands {
  BV_CLASS(TTreeFakeCommands, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IMainApplication, IMainApplicationCommands)
public:
  TTreeFakeCommands() = default;
  // The queries answer with empty references, zero or false; what the tests look at is the text
  // gathered in Calls.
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
  // Each command appends its word and a space, so one string shows both the order and the number
  // of calls: a copy followed by CommandDone reads "copy done ".
  void DeleteSelection() override { Calls += "delete "; }
  void CopySelection() override { Calls += "copy "; }
  void CutSelection() override { Calls += "cut "; }
  void PasteSelection() override { Calls += "paste "; }
  void CommandDone() override { Calls += "done "; }
  std::string Calls;
};

namespace {

namespace fs = std::filesystem;

// Returns a bare pointer. The tests put the object into a list and do not delete it themselves.
TTreeTestObject* TreeItem(const std::string& name) {
  auto* obj = NewObject<TTreeTestObject>();
  obj->Name = name;
  return obj;
}

TTreeTestCollection* TreeGroup(const std::string& name) {
  auto* obj = NewObject<TTreeTestCollection>();
  obj->Name = name;
  return obj;
}

// Writes the data, not the rows of a tree: names with spaces between them and the children in
// brackets, found by recursion. An empty child list gives "e[]", a collection without a list just
// "n", and a null list an empty string.
std::string TreeNames(TSlideShowObjectList* list) {
  std::string names;
  for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
    TSlideShowObject* obj = list->Items(i);
    names += (i > 0 ? " " : "") + obj->GetDisplayName();
    if (TSlideShowObjectList* children = obj->GetChildList()) names += "[" + TreeNames(children) + "]";
  }
  return names;
}

// The slideshow (each test its own temporary folder for undo files):
//   a, g[g1, g2, g3], b, e[] (an empty collection), n (a collection without list)
class SlideShowTreeTest : public ::testing::Test {
protected:
  // The process id in the folder name keeps test programs running side by side apart. The path is
  // worked out before TMPDIR is changed, because temp_directory_path reads that variable itself.
  void SetUp() override {
    TempDir = fs::temp_directory_path() / ("bv-slideshowtree-" + std::to_string(::getpid()));
    fs::create_directories(TempDir);
    TmpDir = std::make_unique<viewstest::TScopedEnvironment>("TMPDIR", TempDir.c_str());
    InitializeHostServices();
    SetProgramClipboardFormatNames();
    RegisterClipboardFormats();
    // Base classes come before the classes derived from them; TearDown unregisters the same four
    // in the opposite order.
    for (const TClass* cls : {ClassOf<TListStoreObject>(), ClassOf<TListStoreCollection>(),
                              ClassOf<TTreeTestObject>(), ClassOf<TTreeTestCollection>()})
      RegisterClass(cls);
    Show.reset(NewObject<TSlideShow>());
    A = TreeItem("a");
    G = TreeGroup("g");
    B = TreeItem("b");
    E = TreeGroup("e");
    N = TreeGroup("n");
    // The casts give the braced list a single element type. Without them the pointers have
    // different types and the loop does not compile.
    for (TSlideShowObject* obj : {static_cast<TSlideShowObject*>(A), static_cast<TSlideShowObject*>(G),
                                  static_cast<TSlideShowObject*>(B), static_cast<TSlideShowObject*>(E),
                                  static_cast<TSlideShowObject*>(N)})
      Show->Objects()->Add(obj);
    // CreateChildList is called once per name, yet all three objects end up in one list: later
    // calls return the list that is already there.
    for (const char* name : {"g1", "g2", "g3"}) G->CreateChildList()->Add(TreeItem(name));
    E->CreateChildList();
    // Filling the lists may leave records behind. They are dropped so that a test can count its
    // own, as the drop position test does when it expects exactly one.
    Show->Changes()->Clear();
    Tree = std::make_unique<TSlideShowTree>();
    // The height leaves free space below the few rows, which Empty needs, and the rows have to be
    // laid out for Above, On and Below to find them.
    Tree->resize(900, 400);
    Tree->SetSlideShow(Show.get());
    // Shown: a hidden view reads no children and lays out no rows.
    Tree->show();
  }
  // The trees go first because they point into the slideshows, then the slideshows, and only then
  // the classes, formats and services their objects were made with. The folder is removed last;
  // with the error code a failed removal throws nothing.
  void TearDown() override {
    Tree.reset();
    Other.reset();
    Show.reset();
    for (const TClass* cls : {ClassOf<TTreeTestCollection>(), ClassOf<TTreeTestObject>(),
                              ClassOf<TListStoreCollection>(), ClassOf<TListStoreObject>()})
      UnRegisterClass(cls);
    FinalizeClipboardFormats();
    FinalizeHostServices();
    TmpDir.reset();
    std::error_code ignored;
    fs::remove_all(TempDir, ignored);
  }

  QAbstractItemModel* Model() { return Tree->model(); }
  QModelIndex Node(TSlideShowObject* obj) { return Tree->NodeOf(obj); }
  std::string Text(TSlideShowObject* obj, int column) { return Tree->CellText(Node(obj), column); }
  // The shown rows in tree order; children of expanded nodes in brackets,
  // "+" after a node with unread children.
  std::string Rows(const QModelIndex& parent = QModelIndex()) {
    // Brackets depend on the children having been read, not on the node being open now: a node
    // that was expanded and then collapsed still prints as "g[g1 g2 g3]". The "+" needs
    // hasChildren to be true while rowCount is still 0.
    std::string text;
    for (int row = 0; row < Model()->rowCount(parent); ++row) {
      const QModelIndex node = Model()->index(row, 0, parent);
      TSlideShowObject* obj = Tree->ObjectOfNode(node);
      text += (row > 0 ? " " : "") + (obj ? obj->GetDisplayName() : std::string("nil"));
      if (Model()->rowCount(node) > 0)
        text += "[" + Rows(node) + "]";
      else if (Model()->hasChildren(node))
        text += "+";
    }
    return text;
  }
  // The point of a row's upper margin, middle, or lower margin.
  QPoint Above(TSlideShowObject* obj, TSlideShowTree* tree = nullptr) {
    // One pixel below the row's top edge, in viewport coordinates. The row must not lie under a
    // collapsed parent: visualRect is then an empty rectangle and the point would fall near the
    // top of the view.
    tree = tree ? tree : Tree.get();
    return tree->visualRect(tree->NodeOf(obj)).topLeft() + QPoint(40, 1);
  }
  QPoint On(TSlideShowObject* obj) { return Tree->visualRect(Node(obj)).center(); }
  QPoint Below(TSlideShowObject* obj, TSlideShowTree* tree = nullptr) {
    tree = tree ? tree : Tree.get();
    // The bottom of a QRect is its last pixel inside, so going one up stays in this row's lower
    // margin and does not reach the next row's upper one.
    return tree->visualRect(tree->NodeOf(obj)).bottomLeft() + QPoint(40, -1);
  }
  // Three pixels above the lower edge of the viewport. This is below the last row as long as the
  // rows do not fill the view.
  QPoint Empty() { return QPoint(40, Tree->viewport()->height() - 3); }

  // Replaces the selection by the given objects, then asks the tree for the drag data as a real
  // drag would need it. The caller owns the result, which is null when nothing is selected.
  std::unique_ptr<QMimeData> DragOf(TSlideShowTree* tree, std::initializer_list<TSlideShowObject*> objs) {
    tree->selectionModel()->clearSelection();
    for (TSlideShowObject* obj : objs)
      tree->selectionModel()->select(tree->NodeOf(obj), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return std::unique_ptr<QMimeData>(tree->CreateDragData());
  }

  fs::path TempDir;
  std::unique_ptr<viewstest::TScopedEnvironment> TmpDir;
  TOwnedObject<TSlideShow> Show;
  // Stays null except in the test with two slideshows. As a member it outlives the trees that test
  // declares locally.
  TOwnedObject<TSlideShow> Other;
  std::unique_ptr<TSlideShowTree> Tree;
  // These five borrow objects that sit in the slideshow's list, so they must not be used once Show
  // is released.
  TTreeTestObject* A = nullptr;
  TTreeTestCollection* G = nullptr;
  TTreeTestObject* B = nullptr;
  TTreeTestCollection* E = nullptr;
  TTreeTestCollection* N = nullptr;
};

TEST_F(SlideShowTreeTest, ChildrenAreReadWhenANodeIsFirstExpanded) {
  EXPECT_EQ(Rows(), "a g+ b e n");
  EXPECT_EQ(Model()->columnCount(), stcColumnCount);
  EXPECT_EQ(Model()->headerData(stcFileSize, Qt::Horizontal).toString().toStdString(), "Dateigröße");
  Tree->expand(Node(G));
  EXPECT_EQ(Rows(), "a g[g1 g2 g3] b e n");
  // A collection whose list is empty shows no children; nor one without list.
  Tree->expand(Node(E));
  EXPECT_FALSE(Model()->hasChildren(Node(E)));
  EXPECT_FALSE(Model()->hasChildren(Node(N)));

  // A replacement list gives the roots.
  TOwnedObject<TSlideShowObjectList> roots(NewObject<TSlideShowObjectList>(nullptr, false));
  // The same objects as in the slideshow but in the opposite order, which shows that the rows come
  // from this list. G was open before and still prints "g+": as a new root its children are unread
  // again.
  roots->Add(B);
  roots->Add(G);
  Tree->SetObjectList(roots.get());
  EXPECT_EQ(Rows(), "b g+");
  // The local list ends with this test while the tree lives until TearDown, so the tree has to let
  // go of it here.
  Tree->SetObjectList(nullptr);
  Tree->SetSlideShow(nullptr);
  EXPECT_EQ(Rows(), "");
}

TEST_F(SlideShowTreeTest, ColumnTextsOfObjectsAndFiles) {
  Tree->expand(Node(G));
  TSlideShowObject* third = G->GetChildList()->Items(2);
  // The expected text "first line secondthird" shows both kinds of line break: the "\r\n" pair
  // comes out as one space, the single "\n" as nothing.
  A->Name = "first line\r\nsecond\nthird";
  // Shown as "2.5 s", so the value counts milliseconds.
  A->Duration = 2500;
  const fs::path present = TempDir / "present.jpg";
  // The temporary stream is closed at the end of the statement, so all five bytes are on the disk
  // before the size column is read.
  std::ofstream(present) << "12345";
  auto* found = NewObject<TTreeTestFileObject>();
  found->Name = "found";
  found->Stored = present.string();
  auto* missing = NewObject<TTreeTestFileObject>();
  missing->Name = "missing";
  missing->Stored = (TempDir / "gone.jpg").string();
  auto* unnamed = NewObject<TTreeTestFileObject>();
  unnamed->Name = "unnamed";
  for (TSlideShowObject* obj : {static_cast<TSlideShowObject*>(found), static_cast<TSlideShowObject*>(missing),
                                static_cast<TSlideShowObject*>(unnamed)})
    Show->Objects()->Add(obj);
  Show->SetFileName("/shows/trip.qelt");
  // The objects were added straight to the list, so the tree is given the slideshow again to read
  // its rows. G is expanded once more because g3 has a row only after its parent's children were
  // read.
  Tree->SetSlideShow(Show.get());
  Tree->expand(Node(G));

  // The number before a caption is the place within the object's own parent plus one: g3 at index
  // 2 gives "3.", a at index 0 gives "1.". For a missing file the name column carries the message
  // while size and date stay empty.
  struct Case {
    const char* what;
    TSlideShowObject* obj;
    int column;
    std::string text;
  } cases[] = {
      {"numbered", third, stcObject, "3. g3"},
      {"one line", A, stcObject, "1. first line secondthird"},
      {"duration", A, stcDuration, "2.5 s"},
      {"no file: no size", A, stcFileSize, ""},
      {"no file interface: no name", A, stcFileName, ""},
      {"found size", found, stcFileSize, "5"},
      {"found name", found, stcFileName, present.string()},
      {"missing size", missing, stcFileSize, ""},
      {"missing date", missing, stcFileDate, ""},
      {"missing name", missing, stcFileName, "Datei nicht gefunden: " + (TempDir / "gone.jpg").string()},
      {"no name", unnamed, stcFileName, "Keine Datei angegeben"},
      {"document", A, stcSlideShow, "/shows/trip.qelt"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.obj, c.column), c.text) << c.what;
  // Only checked for being there, since the date depends on when the test runs.
  EXPECT_FALSE(Text(found, stcFileDate).empty());

  // The keywords mark shows only for keywords.
  EXPECT_FALSE(Model()->data(Node(A).sibling(Node(A).row(), stcKeywords), Qt::DecorationRole).isValid());
  // Set without a change record or a reload, so the second query shows that the mark is worked out
  // whenever the model is asked.
  A->Keywords = "sea";
  EXPECT_TRUE(Model()->data(Node(A).sibling(Node(A).row(), stcKeywords), Qt::DecorationRole).isValid());

  Tree->SetNumerize(false);
  EXPECT_EQ(Text(third, stcObject), "g3");
  // The owner's text wins; what it leaves empty the tree fills.
  Tree->OnGetText = [](TSlideShowTree*, const QModelIndex& node, int column, std::string& text) {
    if (column == stcSlideShow && node.row() == 0) text = "given";
  };
  EXPECT_EQ(Text(A, stcSlideShow), "given");
  EXPECT_EQ(Text(B, stcSlideShow), "/shows/trip.qelt");
}

TEST_F(SlideShowTreeTest, ACheckBoxSetsTheEnabledStateAsOneUndoStep) {
  Tree->expand(Node(G));
  TSlideShowObject* g2 = G->GetChildList()->Items(1);
  const QModelIndex g2Node = Node(g2);
  EXPECT_EQ(Model()->data(Node(G), Qt::CheckStateRole).toInt(), Qt::Checked);
  // Without a colour of its own the row is drawn in the view's normal text colour; an invalid
  // value here therefore means "not greyed".
  EXPECT_FALSE(Model()->data(g2Node, Qt::ForegroundRole).isValid());

  // A click on the box reaches the model by this same call, so the test needs no mouse.
  ASSERT_TRUE(Model()->setData(Node(G), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_FALSE(G->GetActive());
  EXPECT_EQ(Model()->data(Node(G), Qt::CheckStateRole).toInt(), Qt::Unchecked);
  // The nodes below are greyed with it.
  EXPECT_TRUE(Model()->data(g2Node, Qt::ForegroundRole).isValid());
  // The object reports its own change too; the tree's record comes last.
  ASSERT_GE(Show->Changes()->Count(), 1);
  // A copy, taken from the end of the list because the number of records before it is left open.
  const TUpdateRecord record = Show->Changes()->GetChange(Show->Changes()->Count() - 1);
  EXPECT_EQ(record.Obj, G);
  EXPECT_EQ(record.Kind, ckChanged);
  EXPECT_EQ(record.Code, ccActive);
  EXPECT_EQ(record.Sender, static_cast<TObject*>(Tree.get()));
  // One toggle makes one step, however many rows below it turn grey.
  ASSERT_EQ(Show->UndoList()->GetStepCount(), 1);

  ASSERT_TRUE(Show->UndoList()->Undo());
  // Looked up by index and not through G, so the test does not depend on Undo keeping the same
  // object.
  TSlideShowObject* restored = Show->Objects()->Items(1);
  EXPECT_TRUE(restored->GetActive());

  // Check boxes the user cannot toggle show the state and change nothing.
  Tree->SetSlideShow(Show.get());
  // The two switches differ: this one leaves the boxes visible and makes setData refuse, while
  // SetEnabledCheckBoxes(false) removes the check state, and with it the box, altogether.
  Tree->SetCheckBoxesToggle(false);
  EXPECT_FALSE(Model()->flags(Node(A)) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(Model()->setData(Node(A), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_TRUE(A->GetActive());
  Tree->SetEnabledCheckBoxes(false);
  EXPECT_FALSE(Model()->data(Node(A), Qt::CheckStateRole).isValid());
}

TEST_F(SlideShowTreeTest, TheChangeListIsAppliedToTheRows) {
  Tree->expand(Node(G));
  // The path is taken from the object's place at the time of the call, so the object must be in
  // its list then: an insertion is recorded after it is made, a removal before.
  const auto record = [this](TSlideShowObject* obj, std::uint8_t kind, std::uint16_t code = ccStructure) {
    const TPath path = obj->GetPath();
    Show->Changes()->AddChange(nullptr, obj, &path, code, kind);
  };
  // Insertions: after a sibling, at the front, into a collection whose
  // children are not read, and into the empty collection.
  TSlideShowObject* x = TreeItem("x");
  Show->Objects()->Insert(1, x);
  TSlideShowObject* y = TreeItem("y");
  G->GetChildList()->Insert(0, y);
  auto* h = TreeGroup("h");
  h->CreateChildList()->Add(TreeItem("h1"));
  Show->Objects()->Add(h);
  TSlideShowObject* e1 = TreeItem("e1");
  E->GetChildList()->Add(e1);
  // Drops whatever the lists recorded by themselves, so that the rows can only come from the four
  // records made by hand below.
  Show->Changes()->Clear();
  for (TSlideShowObject* obj : {x, y, static_cast<TSlideShowObject*>(h), e1}) record(obj, ckInserted);
  Tree->ApplyChanges();
  Show->Changes()->Clear();
  // y appears at once because the children of g had been read. For e and h only the "+" is shown:
  // they have children now, but nobody has opened them.
  EXPECT_EQ(Rows(), "a x g[y g1 g2 g3] b e+ n h+");

  // A removal moves the focus to the neighbour first.
  Tree->setCurrentIndex(Node(x));
  TSlideShowObject* g = G;
  // Recorded while x is still in the list, as its path is needed. ApplyChanges runs after the
  // extraction and has to find the row without the object being in its place.
  record(x, ckRemoved);
  Show->Objects()->Extract(x, true);
  Tree->ApplyChanges();
  Show->Changes()->Clear();
  EXPECT_EQ(Rows(), "a g[y g1 g2 g3] b e+ n h+");
  // x stood between a and g; the focus goes to the one after it.
  EXPECT_EQ(Tree->GetFocusedObject(), g);

  // Expand and collapse records.
  record(G, ckCollapse);
  record(h, ckExpand);
  Tree->ApplyChanges();
  Show->Changes()->Clear();
  EXPECT_FALSE(Tree->isExpanded(Node(G)));
  EXPECT_TRUE(Tree->isExpanded(Node(h)));
  // The expand record also reads the children of h, so "h+" becomes "h[h1]". g is closed but keeps
  // the rows it has read.
  EXPECT_EQ(Rows(), "a g[y g1 g2 g3] b e+ n h[h1]");

  // A changed object is repainted, unless only its thumbnail changed.
  QSignalSpy repaints(Model(), &QAbstractItemModel::dataChanged);
  record(B, ckChanged, 32);
  Tree->ApplyChanges();
  Show->Changes()->Clear();
  EXPECT_EQ(repaints.count(), 0);
  // Object and kind are the same as in the round before, so the one signal that follows is due to
  // the code alone.
  record(B, ckChanged, 8);
  Tree->ApplyChanges();
  Show->Changes()->Clear();
  // Asserted, not just expected, because the next line reads the first entry and must not run on
  // an empty list.
  ASSERT_EQ(repaints.count(), 1);
  EXPECT_EQ(repaints.at(0).at(0).value<QModelIndex>(), Node(B));
}

TEST_F(SlideShowTreeTest, EditKeysGoToTheMainApplicationAndFocusOnlyTellsTheOwner) {
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  ASSERT_TRUE(factory);
  // An application registered earlier is kept here and put back at the end of the key checks, so
  // that later tests in the same process find it again. The reference may be empty.
  IPtr<IMainApplication> kept = TryCreateInterface<IMainApplication>();
  factory->UnregisterInterface(IIDOf<IMainApplication>());
  auto* commands = NewObject<TTreeFakeCommands>();
  // This reference keeps the fake alive for the whole test, even after it is unregistered, so the
  // bare pointer above stays usable.
  IPtr<IMainApplication> hold(commands);
  factory->RegisterSingleton(IIDOf<IMainApplication>(), hold.get(), HInstance());
  // Delete alone is the one command without a following CommandDone. Copy, paste and cut can each
  // be reached by two key combinations, and a plain letter calls nothing.
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    const char* calls;
  } cases[] = {
      {Qt::Key_Delete, Qt::NoModifier, "delete "},   {Qt::Key_C, Qt::ControlModifier, "copy done "},
      {Qt::Key_Insert, Qt::ControlModifier, "copy done "}, {Qt::Key_V, Qt::ControlModifier, "paste done "},
      {Qt::Key_Insert, Qt::ShiftModifier, "paste done "}, {Qt::Key_X, Qt::ControlModifier, "cut done "},
      {Qt::Key_Delete, Qt::ShiftModifier, "cut done "},   {Qt::Key_A, Qt::NoModifier, ""},
  };
  for (const Case& c : cases) {
    commands->Calls.clear();
    // A key click is a press and a release. The exact comparison below also shows that the release
    // does not repeat the command.
    QTest::keyClick(Tree.get(), static_cast<Qt::Key>(c.key), c.mods);
    EXPECT_EQ(commands->Calls, c.calls) << c.key;
  }
  commands->Calls.clear();
  Tree->AllowDeleteKey = false;
  QTest::keyClick(Tree.get(), Qt::Key_Delete);
  EXPECT_EQ(commands->Calls, "");
  factory->UnregisterInterface(IIDOf<IMainApplication>());
  if (kept) factory->RegisterSingleton(IIDOf<IMainApplication>(), kept.get(), HInstance());

  std::string focus;
  Tree->OnWMSetFocus = [&focus](TObject*) { focus += "in "; };
  Tree->OnWMKillFocus = [&focus](TObject*) { focus += "out "; };
  // sendEvent delivers the event before it returns, so the event can live on the stack and the two
  // words arrive in a fixed order.
  QFocusEvent in(QEvent::FocusIn);
  QApplication::sendEvent(Tree.get(), &in);
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(Tree.get(), &out);
  EXPECT_EQ(focus, "in out ");
  // The view's own focus handling did not pick a current row.
  EXPECT_FALSE(Tree->currentIndex().isValid());
}

TEST_F(SlideShowTreeTest, DragDataHoldsTheTopSelectedObjectsInTheFormatsOrder) {
  Tree->expand(Node(G));
  auto* file = NewObject<TTreeTestFileObject>();
  file->Name = "f";
  file->Stored = (TempDir / "f.jpg").string();
  std::ofstream(file->Stored) << "jpg";
  Show->Objects()->Add(file);
  Tree->SetSlideShow(Show.get());
  Tree->expand(Node(G));
  TSlideShowObject* g1 = G->GetChildList()->Items(0);
  // g1 is selected along with its parent. It already travels inside g, so the data must name just
  // g and the file.
  std::unique_ptr<QMimeData> data = DragOf(Tree.get(), {G, g1, file});
  ASSERT_TRUE(data);
  QStringList expected;
  for (const TClass* format :
       {ClassOf<TApplicationHandleDataFormat>(), ClassOf<TSlideShowPointerDataFormat>(),
        ClassOf<TSlideShowObjectRefDataFormat>(), ClassOf<TSlideShowObjectDataFormat>(),
        ClassOf<TSlideShowTreeControlNodeInfoDataFormat>()})
    expected << MimeTypesOf(format).front();
  // Comes last and exists because one dragged object names a file. The whole list is compared as
  // one text, so an extra format or a changed order fails.
  expected << "text/uri-list";
  EXPECT_EQ(data->formats().join(' ').toStdString(), expected.join(' ').toStdString());

  TOwnedObject<TSlideShowObjectRefDataFormat> refs(NewObject<TSlideShowObjectRefDataFormat>());
  ASSERT_TRUE(refs->GetFromMimeData(data.get()));
  // The references are resolved against the slideshow given here. The returned list is a temporary
  // that lives until the end of the statement, long enough for TreeNames.
  EXPECT_EQ(TreeNames(refs->GetObjectRefs(Show.get()).get()), "g[g1 g2 g3] f");
  TOwnedObject<TSlideShowTreeControlNodeInfoDataFormat> infos(NewObject<TSlideShowTreeControlNodeInfoDataFormat>());
  ASSERT_TRUE(infos->GetFromMimeData(data.get()));
  TOwnedObject<TSlideShowTreeControlNodeInfoList> list = infos->GetNodeInfoList(Show.get());
  // Two objects are dragged but just one entry is written, for the expanded collection.
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->Items(0)->Object, G);
  ASSERT_EQ(data->urls().size(), 1);
  EXPECT_EQ(data->urls().front().toLocalFile().toStdString(), file->Stored);

  Tree->selectionModel()->clearSelection();
  // An empty selection gives no data object at all, not one without formats.
  EXPECT_EQ(Tree->CreateDragData(), nullptr);
}

TEST_F(SlideShowTreeTest, DropsInsideOneTreeMoveWithoutCtrlAndCopyWithIt) {
  Tree->expand(Node(G));
  std::unique_ptr<QMimeData> data = DragOf(Tree.get(), {A});
  EXPECT_EQ(Tree->DropEffect(data.get(), Qt::NoModifier), Qt::MoveAction);
  EXPECT_EQ(Tree->DropEffect(data.get(), Qt::ControlModifier), Qt::CopyAction);
  int changed = 0;
  Tree->OnSlideShowChanged = [&changed](TObject*) { ++changed; };

  // Moved below b; the source deletes nothing.
  Qt::DropAction effect = Qt::MoveAction;
  EXPECT_TRUE(Tree->DoDragDrop(data.get(), Below(B), true, effect));
  // The tree has already moved the object itself. A MoveAction handed back would by the usual
  // convention ask the source to remove what it dragged.
  EXPECT_EQ(effect, Qt::IgnoreAction);
  // Below b is index 3 while a is still at 0. Once a is taken out, the place shifts to 2, directly
  // behind b.
  EXPECT_EQ(TreeNames(Show->Objects()), "g[g1 g2 g3] b a e[] n");
  EXPECT_EQ(changed, 1);
  // Reads the rows anew so that the positions asked for below fit the changed list.
  Tree->SetSlideShow(Show.get());
  Tree->expand(Node(G));

  // Copied above g1 with Ctrl.
  data = DragOf(Tree.get(), {A});
  effect = Qt::CopyAction;
  TSlideShowObject* g1 = G->GetChildList()->Items(0);
  EXPECT_TRUE(Tree->DoDragDrop(data.get(), Above(g1), true, effect));
  // The a inside g is a new object; the dragged one stays behind b.
  EXPECT_EQ(TreeNames(Show->Objects()), "g[a g1 g2 g3] b a e[] n");
  EXPECT_EQ(changed, 2);
  Tree->SetSlideShow(Show.get());
  Tree->expand(Node(G));

  // Onto a dragged node: nothing, moved or copied.
  for (Qt::DropAction action : {Qt::MoveAction, Qt::CopyAction}) {
    // Both objects are dragged and the target is one of them. The call still returns true, so the
    // drop counts as handled, and only the effect tells that nothing was done.
    data = DragOf(Tree.get(), {B, A});
    effect = action;
    EXPECT_TRUE(Tree->DoDragDrop(data.get(), On(A), true, effect));
    EXPECT_EQ(effect, Qt::IgnoreAction);
  }
  // A collection moved onto a node below itself stays.
  data = DragOf(Tree.get(), {G});
  effect = Qt::MoveAction;
  // Index 2 is g2 by now, since the copied a is at 0. Carrying out the move would put g into its
  // own child list.
  EXPECT_TRUE(Tree->DoDragDrop(data.get(), On(G->GetChildList()->Items(2)), false, effect));
  EXPECT_EQ(effect, Qt::IgnoreAction);
  EXPECT_EQ(TreeNames(Show->Objects()), "g[a g1 g2 g3] b a e[] n");
  EXPECT_EQ(changed, 2);
}

TEST_F(SlideShowTreeTest, DropPositionsDecideTheTargetListAndIndex) {
  Tree->expand(Node(G));
  TSlideShowObject* g2 = G->GetChildList()->Items(1);
  // A margin gives a place beside the row: g2 is at index 1, so above is 1 and below 2. The middle
  // of the plain object b, at index 2, gives the place after it, 3. A collection gives its own
  // list and empty space the root list, both with -1 in place of an index.
  struct Case {
    const char* what;
    QPoint pos;
    TSlideShowObjectList* list;
    std::int32_t index;
    TSlideShowTreeDropPosition position;
  } cases[] = {
      {"above g2", Above(g2), G->GetChildList(), 1, sdpAbove},
      {"below g2", Below(g2), G->GetChildList(), 2, sdpBelow},
      {"on a plain object", On(B), Show->Objects(), 3, sdpOnNode},
      {"on a collection", On(E), E->GetChildList(), -1, sdpOnNode},
      {"empty space", Empty(), Show->Objects(), -1, sdpEmpty},
  };
  for (const Case& c : cases) {
    // The starting values match none of the expected ones, so a result left unset is noticed.
    TSlideShowObjectList* list = nullptr;
    std::int32_t index = 0;
    QModelIndex target;
    EXPECT_EQ(Tree->DropTargetAt(c.pos, list, index, target), c.position) << c.what;
    EXPECT_EQ(list, c.list) << c.what;
    EXPECT_EQ(index, c.index) << c.what;
  }
  // Onto a collection without a list: the list is made and recorded.
  TSlideShowObjectList* list = nullptr;
  std::int32_t index = 0;
  QModelIndex target;
  // Asking for the target already changes the data here, before anything is dropped.
  EXPECT_EQ(Tree->DropTargetAt(On(N), list, index, target), sdpOnNode);
  ASSERT_NE(N->GetChildList(), nullptr);
  EXPECT_EQ(list, N->GetChildList());
  ASSERT_EQ(Show->Changes()->Count(), 1);
  EXPECT_EQ(Show->Changes()->GetChange(0).Code, ccChildList);
  EXPECT_EQ(Show->Changes()->GetChange(0).Obj, N);
}

TEST_F(SlideShowTreeTest, DropsBetweenTreesFilesAndPresets) {
  // A second tree of the same slideshow: a move that keeps the expanded state.
  TSlideShowTree second;
  second.resize(900, 400);
  second.SetSlideShow(Show.get());
  second.show();
  // Opened in the first tree only. The second can learn of it just through the drag data.
  Tree->expand(Node(G));
  std::unique_ptr<QMimeData> data = DragOf(Tree.get(), {G});
  EXPECT_EQ(second.DropEffect(data.get(), Qt::NoModifier), Qt::MoveAction);
  Qt::DropAction effect = Qt::MoveAction;
  EXPECT_TRUE(second.DoDragDrop(data.get(), Below(B, &second), false, effect));
  // Between two trees the effect comes back unchanged, unlike a move inside one tree.
  EXPECT_EQ(effect, Qt::MoveAction);
  EXPECT_EQ(TreeNames(Show->Objects()), "a b g[g1 g2 g3] e[] n");
  // The move leaves records too, so the list is searched for the expand record, which must name
  // the receiving tree as its sender.
  bool expandRecorded = false;
  for (int i = 0; i < Show->Changes()->Count(); ++i) {
    const TUpdateRecord r = Show->Changes()->GetChange(i);
    expandRecorded |= r.Kind == ckExpand && r.Obj == G && r.Sender == static_cast<TObject*>(&second);
  }
  EXPECT_TRUE(expandRecorded);
  Show->Changes()->Clear();
  Tree->SetSlideShow(Show.get());

  // A tree of another slideshow copies.
  Other.reset(NewObject<TSlideShow>());
  Other->Objects()->Add(TreeItem("o"));
  TSlideShowTree foreign;
  foreign.resize(900, 400);
  foreign.SetSlideShow(Other.get());
  foreign.show();
  data = DragOf(Tree.get(), {A});
  EXPECT_EQ(foreign.DropEffect(data.get(), Qt::NoModifier), Qt::CopyAction);
  effect = Qt::CopyAction;
  EXPECT_TRUE(foreign.DoDragDrop(data.get(), Below(Other->Objects()->Items(0), &foreign), false, effect));
  EXPECT_EQ(TreeNames(Other->Objects()), "o a");
  EXPECT_EQ(TreeNames(Show->Objects()), "a b g[g1 g2 g3] e[] n");

  // Files: only with a handler, with the target list and index.
  QMimeData files;
  // The files need not exist: their names are merely passed on.
  files.setUrls({QUrl::fromLocalFile("/pictures/one.jpg"), QUrl::fromLocalFile("/pictures/two.png")});
  effect = Qt::CopyAction;
  EXPECT_FALSE(Tree->DoDragDrop(&files, On(E), false, effect));
  std::string got;
  Tree->OnGetFiles = [&got](TSlideShowTree*, TStringList* names, TSlideShowObjectList* list, std::int32_t index) {
    got = names->GetText() + "|" + TreeNames(list) + "|" + std::to_string(index);
  };
  EXPECT_TRUE(Tree->DoDragDrop(&files, Above(B), false, effect));
  // The names come as lines, each ended by "\r\n". b is at index 1, so above it is 1. The list is
  // unchanged: adding objects is up to the handler.
  EXPECT_EQ(got, "/pictures/one.jpg\r\n/pictures/two.png\r\n|a b g[g1 g2 g3] e[] n|1");

  // A preset: handed to the handler, freed afterwards.
  TOwnedObject<TToolBoxPreset> preset(NewObject<TToolBoxPreset>());
  TOwnedObject<TToolBoxPresetDataFormat> format(NewObject<TToolBoxPresetDataFormat>());
  ASSERT_TRUE(format->SetPreset(preset.get()));
  QMimeData presetData;
  ASSERT_TRUE(format->SetToMimeData(&presetData));
  bool presetSeen = false;
  // Empty space gives the root list and -1. The handler notes what arrived and does not keep the
  // preset, which does not outlive the drop.
  Tree->OnGetToolBoxPreset = [&presetSeen](TSlideShowTree*, TToolBoxPreset* p, TSlideShowObjectList* list,
                                           std::int32_t index) { presetSeen = p != nullptr && list != nullptr && index == -1; };
  EXPECT_TRUE(Tree->DoDragDrop(&presetData, Empty(), false, effect));
  EXPECT_TRUE(presetSeen);
  // Data in none of the formats is left to the view.
  QMimeData text;
  text.setText("plain");
  EXPECT_FALSE(Tree->DoDragDrop(&text, Empty(), false, effect));
}

}  // namespace
