// The browser's catalog: what it drags and refuses, its keys (through a
// stand-in browser application), focusing, its hint and empty text, and the
// unit that offers it in place of the storyboard view.
#include "browser/catalog/BrowserCatalogViewUnit.h"

#include "browser/application/BrowserMainApplication.h"
#include "browser/catalog/CatalogViewProperties.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "framework/InterfaceImp.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/vcl/ClassRegistry.h"
#include "slideshow/FolderSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowTestObjects.h"
#include "slideshow/ThumbnailProperties.h"

#include <QApplication>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <functional>
#include <vector>

namespace {

// Records what the view asks of the browser application.
class TStandInBrowser : public TInterfaceImp, public IBrowserFolder, public IBrowserFileCommands {
  BV_CLASS(TStandInBrowser, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IBrowserFolder, IBrowserFileCommands)
public:
  TStandInBrowser() = default;
  // A fixed answer that leaves no entry in Calls, so a test that expects an exact list of calls
  // need not allow for it.
  std::string GetLastFolder() override { return "/pictures/"; }
  void SetFolder(const std::string& folder, bool force) override {
    // The forced flag goes into the recorded text, so expecting "folder /pictures/" also checks
    // that the view did not force the change; a forced one would read "folder /pictures/ forced".
    Calls.push_back("folder " + folder + (force ? " forced" : ""));
  }
  void RefreshFolderViews() override {}
  void DeleteSelectedFiles() override {
    Calls.push_back("delete");
    // Runs inside the view's key handling, after the call is recorded, so a test can look at the
    // catalog in the state the delete command would find.
    if (OnDelete) OnDelete();
  }
  void CatalogCommandDone() override { ++Done; }

  std::vector<std::string> Calls;
  int Done = 0;
  std::function<void()> OnDelete;
};

class BrowserCatalogViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    Show.reset(NewObject<TSlideShow>());
    Selection.reset(NewObject<TSlideShowObjectList>(nullptr, false));
    Browser = NewObject<TStandInBrowser>();
    BrowserReference = IPtr<IInterface>(Browser->AsIInterface());
    // The lambda reads Browser through the fixture, so it must not stay installed after the
    // fixture is gone; TearDown takes it out first.
    SetBrowserCatalogApplicationGetter([this]() -> IInterface* { return Browser->AsIInterface(); });
    Window = std::make_unique<QWidget>();
    Window->resize(320, 260);
    View = NewObject<TBrowserCatalogView>(Window.get());
    View->setGeometry(0, 0, 320, 260);
    Window->show();
    // Delivers the pending show and resize events, so that the tests start with a view that is
    // laid out.
    QApplication::processEvents();
  }
  void TearDown() override {
    SetBrowserCatalogApplicationGetter(nullptr);
    Window.reset();
    Selection.reset();
    Show.reset();
    BrowserReference = nullptr;
  }
  TSlideShowCatalog* Catalog() { return View->Catalog; }
  void Connect() { View->SetSlideShow(Show.get(), Selection.get()); }
  // Walks the top-level siblings and gives null when the index is past the end. The node is
  // initialised on the way if it has not been in view yet, so that callers can ask for its object
  // or select it.
  TVirtualTreeDataNode* TopNode(int index) {
    TVirtualTreeDataNode* node = Catalog()->GetFirst();
    for (int i = 0; i < index && node != nullptr; ++i) node = node->NextSibling;
    if (node != nullptr && !node->IsInitialized()) Catalog()->ReinitNode(node, false);
    return node;
  }
  // The cast is unchecked, so cls must be TFolderSlideShowObject or a class derived from it. The
  // path is set before the object joins the list, so whoever sees it there finds it complete.
  TFolderSlideShowObject* AddFolder(const TClass* cls, const std::string& path) {
    auto* folder = static_cast<TFolderSlideShowObject*>(CreateAs<TSlideShowObject>(cls));
    folder->FolderPath = path;
    Show->Objects()->Add(folder);
    return folder;
  }

  TOwnedObject<TSlideShow> Show;
  TOwnedObject<TSlideShowObjectList> Selection;
  // Counted like the application: the view holds it only while it asks.
  TStandInBrowser* Browser = nullptr;
  IPtr<IInterface> BrowserReference;
  std::unique_ptr<QWidget> Window;
  TBrowserCatalogView* View = nullptr;
};

TEST_F(BrowserCatalogViewTest, EmptyFolderTextAndForm) {
  EXPECT_EQ(TBrowserCatalogView::DefaultCaption(), "Katalog");
  const std::string text = Catalog()->EmptyText();
  EXPECT_EQ(text,
            "Dieser Ordner beinhaltet keine Multimedia-Dateien oder Brisvue ist nicht konfiguriert, um diese "
            "anzuzeigen.\n\nWählen Sie einen anderen Ordner aus oder ändern Sie die anzuzeigenden Dateien unter:"
            "\n\n\"Optionen\" -> \"Programm-Einstellungen\" -> \"Dateitypenauswahl\".");
  // The painter breaks lines at "\n" only; a carriage return would show.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_FALSE(Catalog()->AutoScroll());
  EXPECT_EQ(Catalog()->PopupMenu(), nullptr);
  EXPECT_TRUE(static_cast<bool>(Catalog()->OnBeforePoPup));
  // The storyboard's settings still apply.
  EXPECT_EQ(Catalog()->Border(), 15);
}

TEST_F(BrowserCatalogViewTest, DragsObjectsAndFileNamesButTakesNothing) {
  EXPECT_TRUE(Catalog()->DropMimeTypes().isEmpty());
  EXPECT_EQ(View->GetObjectDropAdapter(), nullptr);
  EXPECT_EQ(View->GetReferenceDropAdapter(), nullptr);
  EXPECT_EQ(View->GetFileDropAdapter(), nullptr);
  EXPECT_EQ(View->GetPresetDropAdapter(), nullptr);
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/pictures/a.jpg")});
  EXPECT_FALSE(Catalog()->AcceptsDropData(&files));

  // Walks the slots by number up to AdapterSlotCount, so a slot added to the enumeration is
  // expected to be empty here until it is named as kept.
  for (int slot = TSlideShowCatalog::asObjectDrag; slot < TSlideShowCatalog::AdapterSlotCount; ++slot) {
    const bool kept = slot == TSlideShowCatalog::asObjectDrag || slot == TSlideShowCatalog::asFileDrag;
    EXPECT_EQ(Catalog()->Adapter(TSlideShowCatalog::TAdapterSlot(slot)) != nullptr, kept) << slot;
  }
  EXPECT_TRUE(Catalog()->DragMimeTypes().contains(FileNameMimeType));

  // The storyboard takes the drops the browser refuses.
  TCatalogView* storyboard = NewObject<TCatalogView>(Window.get());
  // The same data as above, which shows that the refusal comes from the browser's view and not
  // from files that no view could take.
  EXPECT_TRUE(storyboard->Catalog->AcceptsDropData(&files));
}

// The folder stands second in the slideshow, behind a picture, and both are selected. Enter must
// therefore go by the order of the selection list, where the focused node leads, and not by the
// order of the slideshow.
TEST_F(BrowserCatalogViewTest, EnterOpensTheFirstSelectedFolderEntry) {
  struct Case {
    const char* name;
    const TClass* cls;
    int key;
  };
  const Case cases[] = {
      {"parent folder entry, Return", ClassOf<TRootFolderSlideShowObject>(), Qt::Key_Return},
      {"sub-folder, keypad Enter", ClassOf<TFolderSlideShowObject>(), Qt::Key_Enter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Browser->Calls.clear();
    // The previous pass ended by detaching the view, so no node refers to the objects dropped
    // here.
    Show->Objects()->Clear();
    Show->Objects()->Add(MakeNamed("a"));
    AddFolder(c.cls, "/pictures/");
    Connect();
    // Selected in the catalog, which keeps the shared list.
    Catalog()->SetSelected(TopNode(1), true);
    Catalog()->SetSelected(TopNode(0), true);
    Catalog()->SetFocusedNode(TopNode(1));
    // Brings the shared list in line with the nodes selected and focused above; the next two
    // checks make sure the case is set up as meant before the key is sent.
    View->UpdateSelectionList();
    ASSERT_EQ(Selection->GetCount(), 2);
    ASSERT_EQ(Selection->Items(0), View->GetNodeObject(TopNode(1))) << "the folder first: it is focused";
    // Called directly and not through a Qt key event, so the result does not depend on which
    // widget has the keyboard focus.
    Catalog()->KeyDown(c.key, TShiftState());
    EXPECT_EQ(Browser->Calls, (std::vector<std::string>{"folder /pictures/"}));
    View->SetSlideShow(nullptr, nullptr);
    Selection->Clear();
  }
}

// With nothing selected the catalog selects its first node itself.
TEST_F(BrowserCatalogViewTest, EnterOnAPictureOpensNoFolderAndOtherKeysDoNothing) {
  TSlideShowObject* picture = MakeNamed("a");
  Show->Objects()->Add(picture);
  AddFolder(ClassOf<TFolderSlideShowObject>(), "/pictures/sub/");
  Connect();
  Catalog()->KeyDown(Qt::Key_Return, TShiftState());
  // Added straight to the shared list, without selecting a node in the catalog. The sub-folder
  // behind the picture must stay closed, although it is the one entry that Enter could open.
  Selection->Add(picture);
  Catalog()->KeyDown(Qt::Key_Return, TShiftState());
  Catalog()->KeyDown(Qt::Key_A, TShiftState());
  // Shift+Insert is a customary key for pasting; here it must not reach the browser application.
  Catalog()->KeyDown(Qt::Key_Insert, TShiftState({ssShift}));
  EXPECT_TRUE(Browser->Calls.empty());
  Catalog()->KeyUp(Qt::Key_Return, TShiftState());
  EXPECT_TRUE(Browser->Calls.empty());
  View->SetSlideShow(nullptr, nullptr);
}

// A key that is a command sees what the user selected: with nothing
// selected (a node focused, as after Ctrl+click), Delete finds nothing
// selected and Enter opens no folder; the key itself selects nothing (what
// the window's step after a command selects is its own).
TEST_F(BrowserCatalogViewTest, CommandKeysActOnNothingWhenNothingIsSelected) {
  AddFolder(ClassOf<TFolderSlideShowObject>(), "/pictures/sub/");
  Show->Objects()->Add(MakeNamed("a"));
  Show->Objects()->Add(MakeNamed("b"));
  Connect();
  Window->activateWindow();
  Catalog()->setFocus();
  // Activating a window takes effect some time later, when the window system answers, so the test
  // waits up to five seconds. It stops here if the focus never comes, because the case is about a
  // catalog that has it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Catalog()->hasFocus(); }, 5000)) << "the catalog never had the focus";
  for (const int key : {int(Qt::Key_Delete), int(Qt::Key_Return)}) {
    SCOPED_TRACE(key == Qt::Key_Delete ? "Delete" : "Return");
    Browser->Calls.clear();
    Catalog()->ClearSelection();
    Catalog()->SetFocusedNode(TopNode(2));
    // Starts at -1 to tell a delete that never came from one that found nothing selected, which
    // gives 0.
    int selectedAtDelete = -1;
    // Set anew in each pass, since it writes to a variable that lives just as long as the pass.
    Browser->OnDelete = [&] { selectedAtDelete = Catalog()->SelectedCount(); };
    Catalog()->KeyDown(key, TShiftState());
    if (key == Qt::Key_Delete) {
      EXPECT_EQ(Browser->Calls, (std::vector<std::string>{"delete"}));
      EXPECT_EQ(selectedAtDelete, 0) << "Delete saw a node the key itself selected";
    } else {
      EXPECT_TRUE(Browser->Calls.empty()) << "Enter acted on a node nobody selected";
    }
    EXPECT_EQ(Catalog()->SelectedCount(), 0) << "the key selected a node nobody chose";
    EXPECT_EQ(Catalog()->FocusedNode(), TopNode(2));
  }
  EXPECT_EQ(Browser->Done, 0) << "Enter on nothing is no command";
  View->SetSlideShow(nullptr, nullptr);
}

TEST_F(BrowserCatalogViewTest, DeleteAsksTheBrowserApplicationAndNothingWithoutOne) {
  Show->Objects()->Add(MakeNamed("a"));
  Connect();
  Catalog()->KeyDown(Qt::Key_Delete, TShiftState());
  Catalog()->KeyDown(Qt::Key_Delete, TShiftState({ssShift}));
  EXPECT_EQ(Browser->Calls, (std::vector<std::string>{"delete", "delete"}));
  // The application can be absent in two ways: no getter at all, or a getter that returns null.
  // The key must do nothing in both, so the count stays at the two deletes from above.
  SetBrowserCatalogApplicationGetter(nullptr);
  Catalog()->KeyDown(Qt::Key_Delete, TShiftState());
  SetBrowserCatalogApplicationGetter([]() -> IInterface* { return nullptr; });
  Catalog()->KeyDown(Qt::Key_Delete, TShiftState());
  EXPECT_EQ(Browser->Calls.size(), 2u);
  View->SetSlideShow(nullptr, nullptr);
}

TEST_F(BrowserCatalogViewTest, FocusingFocusesTheFirstSelectedNode) {
  for (int i = 0; i < 4; ++i) Show->Objects()->Add(MakeNamed("o" + std::to_string(i)));
  Connect();
  // The later node is selected first, so the test tells the first in catalog order, node 1, from
  // the first one chosen, node 3.
  Catalog()->SetSelected(TopNode(3), true);
  Catalog()->SetSelected(TopNode(1), true);
  View->SetFocus();
  EXPECT_EQ(Catalog()->FocusedNode(), TopNode(1));
  // Where no widget of the application has the focus, as when the window was not activated, the
  // check passes. Otherwise the window's focus widget must be the catalog.
  EXPECT_EQ(QApplication::focusWidget() == nullptr || Window->focusWidget() == Catalog(), true);

  // With nothing selected the focus stays where it was: the keys go on
  // from there.
  Catalog()->ClearSelection();
  View->SetFocus();
  EXPECT_EQ(Catalog()->FocusedNode(), TopNode(1));
  // A focused node outside the selection gives way to the first selected.
  Catalog()->SetSelected(TopNode(3), true);
  View->SetFocus();
  EXPECT_EQ(Catalog()->FocusedNode(), TopNode(3));
  View->SetSlideShow(nullptr, nullptr);
}

TEST_F(BrowserCatalogViewTest, HintIsTheNameAlone) {
  // Has a duration on purpose: the storyboard would add it as a second line, 2:05 for 125400 ms,
  // and the browser must leave it out.
  TTestObject* obj = MakeNamed("a", 125400);
  Show->Objects()->Add(obj);
  Connect();
  std::string hint;
  Catalog()->GetHint(TopNode(0), hint);
  EXPECT_EQ(hint, obj->GetDisplayName());
  // Emptied first, so the check holds whether GetHint writes an empty text or leaves the string
  // alone.
  hint.clear();
  Catalog()->GetHint(nullptr, hint);
  EXPECT_EQ(hint, "");
  View->SetSlideShow(nullptr, nullptr);
}

TEST(BrowserCatalogViewUnit, OffersTheBrowserCatalogInPlaceOfTheStoryboardWithOneSettingsEntry) {
  // The test program started the units as the program does.
  ASSERT_NE(PluginRegistry, nullptr);
  EXPECT_TRUE(PluginRegistry->ContainsPlugin(ClassOf<TBrowserCatalogViewPlugin>()));
  EXPECT_FALSE(PluginRegistry->ContainsPlugin(ClassOf<TCatalogViewPlugin>()));

  TProgramProperties* list = ModuleProgramProperties();
  ASSERT_NE(list, nullptr);
  // Compares the exact class, so settings of a derived class would not count as a second entry.
  auto countEntries = [list] {
    int entries = 0;
    for (int i = 0; i < list->GetCount(); ++i)
      if (list->GetProperties(i)->ClassType() == ClassOf<TCatalogViewProperties>()) ++entries;
    return entries;
  };
  EXPECT_EQ(countEntries(), 1);
  TPropertiesListItem* item = list->FindItemByClass(ClassOf<TCatalogViewProperties>());
  ASSERT_NE(item, nullptr);
  // The entry belongs to the storyboard's view class, although the browser's view is the one on
  // offer.
  EXPECT_EQ(item->Owner, ClassOf<TCatalogView>());
  EXPECT_EQ(item->Caption, "Steuerelemente");
  EXPECT_TRUE(item->OwnsProperties);
  // Both must be the same object, or a change made through the list would not reach the code that
  // asks GetCatalogViewProperties.
  EXPECT_EQ(GetCatalogViewProperties(), item->Properties);

  // Started again on a registry of its own: the swap repeats and the entry
  // stays the one.
  TPlugins* programRegistry = PluginRegistry;
  TOwnedObject<TPlugins> own(NewObject<TPlugins>());
  PluginRegistry = own.get();
  // Comes before the browser's unit, so that there is a storyboard entry to take out.
  InitializeCatalogViewUnit();
  EXPECT_TRUE(PluginRegistry->ContainsPlugin(ClassOf<TCatalogViewPlugin>()));
  InitializeBrowserCatalogViewUnit();
  EXPECT_FALSE(PluginRegistry->ContainsPlugin(ClassOf<TCatalogViewPlugin>()));
  EXPECT_TRUE(PluginRegistry->ContainsPlugin(ClassOf<TBrowserCatalogViewPlugin>()));
  EXPECT_EQ(PluginRegistry->GetCount(), 1);
  EXPECT_EQ(countEntries(), 1);
  // Takes out the browser's entry without bringing the storyboard back, hence the count of 0 and
  // not 1.
  FinalizeBrowserCatalogViewUnit();
  EXPECT_EQ(PluginRegistry->GetCount(), 0);
  // Must happen before the end of the scope, where the local registry is destroyed.
  PluginRegistry = programRegistry;
  // The entries of the own registry took the class names with them.
  RegisterClass(ClassOf<TBrowserCatalogViewPlugin>());
}

TEST(BrowserCatalogViewPlugin, ClassFunctions) {
  const TViewPluginClass* cls = ClassOf<TBrowserCatalogViewPlugin>();
  EXPECT_EQ(cls->ViewClass(), ClassOf<TBrowserCatalogView>());
  EXPECT_EQ(cls->PluginCaption(), "Katalog");
  EXPECT_EQ(cls->PluginDescription(), "Brisvues Katalogübersicht");
  EXPECT_EQ(cls->PluginVersion(), (TPluginVersion{"1.0", ""}));
  // Compared with the storyboard's own answer and not with a fixed text, so the two plugins cannot
  // drift apart.
  EXPECT_EQ(cls->PluginCopyright(), ClassOf<TCatalogViewPlugin>()->PluginCopyright());
}

}  // namespace
