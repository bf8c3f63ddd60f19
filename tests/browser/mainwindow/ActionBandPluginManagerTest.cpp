/*
 * The tests build a real main window whose bars and menus contain anchor actions, hand them to
 * TActionBandPluginManager and compare the order of actions that results. They follow the manager
 * from looking up an anchor, through inserting actions behind it, to the actions that mirror a
 * plugin's menu items and must let go of them again. The fixture registers bars, popup menu and
 * anchors first and starts the host services afterwards; the image list it then fetches is shared
 * with the actions, which keep their pictures in it. Teardown therefore runs the other way, window
 * first.
 */
#include "browser/mainwindow/ActionBandPluginManager.h"
#include "browser/services/HostServices.h"

#include "framework/Bitmap32Int.h"
#include "framework/ChangeNotifierImp.h"
#include "framework/ImageListInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/vcl/InterfaceList.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Lists only the widget's own actions, in display order and with their ampersands. Sub-menus are
// not entered, so a heading counts as one text.
QStringList Texts(const QWidget* widget) {
  QStringList texts;
  for (const QAction* action : widget->actions()) texts << action->text();
  return texts;
}

// A menu item answered from public fields, so a test can alter one at will. Setting a field tells
// nobody; listeners learn of it only when Changed() is called.
class TFakeMenuItem : public TInterfaceImp, public IMenuItem {
  BV_CLASS(TFakeMenuItem, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IMenuItem)
public:
  IPtr<IBitmap32> GetPicture() override { return Picture; }
  std::string GetAnchorName() override { return Anchor; }
  std::string GetHint() override { return Hint; }
  std::string GetCaption() override { return Caption; }
  bool GetEnabled() override { return Enabled; }
  bool GetVisible() override { return Visible; }
  void Execute(QWidget* parentWindow) override {
    ++Executed;
    ExecutedWith = parentWindow;
  }
  IPtr<IChangeNotifier> GetChangeNotifier() override { return Notifier; }

  void Changed() { Notifier->Notify(0, AsIInterface()); }

  IPtr<IBitmap32> Picture;
  std::string Anchor = "FileAnchor";
  std::string Hint = "Hinweis";
  std::string Caption = "&Befehl";
  bool Enabled = true;
  bool Visible = true;
  int Executed = 0;
  QWidget* ExecutedWith = nullptr;
  // One notifier for each item, so a notification from a replaced item can be told from one of its
  // successor.
  IPtr<IChangeNotifier> Notifier = MakeRef<TChangeNotifier>();
};

// The 4 by 3 size is the one the icon test later requests as a pixmap, so no scaling can blend the
// colour.
IPtr<IBitmap32> SolidPicture(TColor32 color) {
  IPtr<IBitmap32> bitmap = CreateInterfaceAs<IBitmap32>();
  bitmap->SetSize(4, 3);
  bitmap->Clear(color);
  return bitmap;
}

// A window with the layout the main window uses: a menu bar with sub-menus,
// a tool bar and an object popup menu, each carrying anchors.
class ActionBandPluginManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    Window = std::make_unique<QMainWindow>();
    FileMenu = Window->menuBar()->addMenu("&Datei");
    FileMenu->addAction("&Öffnen");
    // The ampersand is deliberate: lookups use "fileanchor", so they have to ignore the mnemonic
    // mark as well as the case.
    FileAnchor = FileMenu->addAction("&FileAnchor");
    FileMenu->addAction("&Beenden");
    QMenu* extras = Window->menuBar()->addMenu("&Extras");
    QMenu* options = extras->addMenu("Optionen");
    Nested = options->addMenu("Mehr");
    Nested->addAction("Erstens");
    NestedAnchor = Nested->addAction("Deep&Anchor");
    ToolBar = Window->addToolBar("Werkzeuge");
    ToolBar->addAction("Zurück");
    ToolAnchor = ToolBar->addAction("ToolAnchor");
    Popup = new QMenu("ObjectsPopupMenu", Window.get());
    Popup->setObjectName("ObjectsPopupMenu");
    Popup->addAction("Vorschau");
    // The same anchor as in the file menu, so one call to AddAction or AddActionList has two
    // places to fill.
    PopupAnchor = Popup->addAction("FileAnchor");
    Popup->addAction("Löschen");

    Manager = new TActionBandPluginManager(Window.get());
    Manager->AddActionBand(Window->menuBar());
    Manager->AddActionBand(ToolBar);
    Manager->AddPopupMenu(Popup);
    // These are the actions that Loaded() hides; the ordinary entries beside them are not handed
    // over.
    Manager->SetActions({FileAnchor, NestedAnchor, ToolAnchor, PopupAnchor});

    // The program's image list and bitmaps.
    InitializeHostServices();
    Images = TryCreateInterface<IBaseImageList>();
    // A fatal failure here skips the test body, but TearDown still runs, so it must cope with
    // Images being null.
    ASSERT_TRUE(Images);
  }
  void TearDown() override {
    // The window goes before the image list and the services, because actions below it may still
    // have pictures registered there. The reference in Images is dropped before the services end.
    Window.reset();
    Images = nullptr;
    FinalizeHostServices();
  }

  // Every action of the bars and menus, sub-menus included.
  int CountAllActions() const {
    // Walks each root with a stack of widgets still to visit, counting a heading as well as the
    // contents of its menu. The untouched fixture gives 9 for the menu bar, 2 for the tool bar and
    // 3 for the popup, 14 in all. Visited menus are not remembered, so the menus must form a tree
    // without cycles.
    int count = 0;
    for (QWidget* widget : std::vector<QWidget*>{Window->menuBar(), ToolBar, Popup}) {
      std::vector<QWidget*> pending{widget};
      while (!pending.empty()) {
        QWidget* current = pending.back();
        pending.pop_back();
        for (QAction* action : current->actions()) {
          ++count;
          if (action->menu()) pending.push_back(action->menu());
        }
      }
    }
    return count;
  }

  std::unique_ptr<QMainWindow> Window;
  QMenu* FileMenu = nullptr;
  QMenu* Nested = nullptr;
  QToolBar* ToolBar = nullptr;
  QMenu* Popup = nullptr;
  QAction* FileAnchor = nullptr;
  QAction* NestedAnchor = nullptr;
  QAction* ToolAnchor = nullptr;
  QAction* PopupAnchor = nullptr;
  TActionBandPluginManager* Manager = nullptr;
  IPtr<IBaseImageList> Images;
};

TEST_F(ActionBandPluginManagerTest, AnchorsMatchWithoutAmpersandIgnoringCase) {
  // The caption differs from the object name by one word, so this action can be found under the
  // second only through its object name.
  QAction* renamed = FileMenu->addAction("OpensCustomizeMenuAnchor");
  renamed->setObjectName("OptionsCustomizeMenuAnchor");
  struct Case {
    const char* anchor;
    QAction* expected;
  };
  const Case cases[] = {
      {"fileanchor", FileAnchor},
      {"FILEANCHOR", FileAnchor},
      {"FileAnchor", FileAnchor},
      {"deepanchor", NestedAnchor},  // three menus down
      {"OptionsCustomizeMenuAnchor", renamed},  // by object name when the caption differs
      {"File", nullptr},
      {"FileAnchor ", nullptr},
      {"", nullptr},  // would otherwise match separators and unnamed actions
  };
  // The misses "File" and "FileAnchor " show that the whole text has to match: a prefix is not
  // enough and a trailing blank is not trimmed.
  for (const Case& c : cases) {
    TAnchorPlace place = Manager->FindClientItem(c.anchor, Window->menuBar());
    EXPECT_EQ(place.Item, c.expected) << c.anchor;
  }
  TAnchorPlace nested = Manager->FindClientItem("DEEPANCHOR", Window->menuBar());
  // Container is the menu that directly holds the anchor, not the bar where the search began. An
  // insertion needs exactly that menu.
  EXPECT_EQ(nested.Container, Nested);
  EXPECT_EQ(Manager->FindMenuItem("fileanchor", Popup).Item, PopupAnchor);
  // The search stays inside the menu it is given; this anchor exists only in the tool bar.
  EXPECT_FALSE(Manager->FindMenuItem("toolanchor", Popup));
}

TEST_F(ActionBandPluginManagerTest, AListGoesAfterTheAnchorInOrderInEveryBarAndMenu) {
  QAction first("Erste"), second("Zweite"), third("Dritte");
  Manager->AddActionList("fileanchor", {&first, &second, &third});
  // The order matters because inserting each action directly behind the anchor would give
  // "Dritte", "Zweite", "Erste". Each one has to go behind the one before it.
  EXPECT_EQ(Texts(FileMenu), QStringList({"&Öffnen", "&FileAnchor", "Erste", "Zweite", "Dritte", "&Beenden"}));
  EXPECT_EQ(Texts(Popup), QStringList({"Vorschau", "FileAnchor", "Erste", "Zweite", "Dritte", "Löschen"}));
  EXPECT_EQ(Texts(ToolBar), QStringList({"Zurück", "ToolAnchor"})) << "no such anchor in the tool bar";

  // The anchor last in its list, and a second round with the same actions:
  // each action stays once, in order.
  QAction fourth("Vierte");
  for (int round = 0; round < 2; ++round) {
    // The result is the last action of the list. In the second round both actions are already in
    // the bar and must neither double nor swap.
    EXPECT_EQ(Manager->AddActionListToBar(ToolBar, "toolanchor", 0, {&first, &fourth}), &fourth);
    EXPECT_EQ(Texts(ToolBar), QStringList({"Zurück", "ToolAnchor", "Erste", "Vierte"})) << round;
  }
  // An action already right after the anchor stays there.
  EXPECT_EQ(Manager->AddActionToBar(ToolBar, "toolanchor", 0, &first), &first);
  EXPECT_EQ(Texts(ToolBar), QStringList({"Zurück", "ToolAnchor", "Erste", "Vierte"}));
  // A QAction may sit in several widgets at once, so this adds a place and leaves those in the
  // file menu and the popup alone.
  EXPECT_EQ(Manager->AddActionToMenu(Nested, "deepanchor", 0, &third), &third);
  EXPECT_EQ(Texts(Nested), QStringList({"Erstens", "Deep&Anchor", "Dritte"}));
}

TEST_F(ActionBandPluginManagerTest, AnUnknownAnchorAddsNothing) {
  QAction stray("Irgendwas");
  const int before = CountAllActions();
  Manager->AddAction("NoSuchAnchor", &stray);
  Manager->AddActionList("NoSuchAnchor", {&stray});
  EXPECT_EQ(Manager->AddActionToBar(ToolBar, "NoSuchAnchor", 0, &stray), nullptr);
  EXPECT_EQ(Manager->AddActionListToMenu(Popup, "NoSuchAnchor", 0, {&stray}), nullptr);
  EXPECT_EQ(CountAllActions(), before);
  // The count covers only the fixture's bars and menus; this also rules out that the action was
  // attached to some other object.
  EXPECT_TRUE(stray.associatedObjects().isEmpty());
}

TEST_F(ActionBandPluginManagerTest, AMenuHookedIntoItselfIsWalkedOnce) {
  // The menu's own heading becomes one of its entries, which closes a cycle. The failing search is
  // the harder case, since it cannot stop early at a match and has to exhaust every menu.
  Nested->addMenu(Nested);
  EXPECT_FALSE(Manager->FindClientItem("NoSuchAnchor", Window->menuBar()));
  EXPECT_EQ(Manager->FindClientItem("deepanchor", Window->menuBar()).Item, NestedAnchor);
}

TEST_F(ActionBandPluginManagerTest, LoadedHidesTheAnchorsOnly) {
  Manager->Loaded();
  for (QAction* anchor : {FileAnchor, NestedAnchor, ToolAnchor, PopupAnchor}) EXPECT_FALSE(anchor->isVisible());
  EXPECT_TRUE(FileMenu->actions().first()->isVisible());
  // The tool bar was given only a title and no object name, so the title has to serve.
  EXPECT_EQ(TActionBandPluginManager::DisplayName(ToolBar), "Werkzeuge");
  EXPECT_EQ(TActionBandPluginManager::DisplayName(Popup), "ObjectsPopupMenu");
}

TEST_F(ActionBandPluginManagerTest, MenuItemsBecomeActionsThatFollowTheirItem) {
  IPtr<TFakeMenuItem> first = MakeRef<TFakeMenuItem>();
  IPtr<TFakeMenuItem> second = MakeRef<TFakeMenuItem>();
  second->Caption = "Zweiter";
  // Upper case on purpose: an item's anchor name is matched as loosely as one passed in directly.
  second->Anchor = "TOOLANCHOR";
  second->Enabled = false;
  IPtr<IInterfaceList> items = MakeRef<TInterfaceList>();
  items->Add(static_cast<IChangeNotifier*>(MakeRef<TChangeNotifier>().get()));  // not a menu item: skipped
  items->Add(static_cast<IMenuItem*>(first.get()));
  items->Add(static_cast<IMenuItem*>(second.get()));
  QList<QAction*> actionList;
  // Taken after the list has its references, so they are part of the baseline. Whatever the
  // actions add on top must be gone again after ReleaseMenuItems(), while the list is still alive.
  const std::int32_t firstCount = first->GetRefCount();
  const std::int32_t secondCount = second->GetRefCount();

  const QList<TIMenuItemAction*> made = Manager->AddMenuItems(items.get(), &actionList, "Plugins");
  // Three entries went in and two actions come out: the skipped one leaves no null in the result
  // or in actionList.
  ASSERT_EQ(made.size(), 2);
  EXPECT_EQ(actionList, QList<QAction*>({made[0], made[1]}));
  TIMenuItemAction* action = made[0];
  EXPECT_EQ(action->parent(), Manager);
  EXPECT_EQ(action->Category, "Plugins");
  EXPECT_EQ(action->text(), "&Befehl");
  EXPECT_EQ(action->toolTip(), "Hinweis");
  EXPECT_FALSE(made[1]->isEnabled());
  EXPECT_EQ(Texts(FileMenu), QStringList({"&Öffnen", "&FileAnchor", "&Befehl", "&Beenden"}));
  // One item yields one action, shown in both menus that have its anchor.
  EXPECT_EQ(Texts(Popup), QStringList({"Vorschau", "FileAnchor", "&Befehl", "Löschen"}));
  EXPECT_EQ(Texts(ToolBar), QStringList({"Zurück", "ToolAnchor", "Zweiter"}));

  // Changes reach the action at once through the item's notification.
  first->Caption = "Umbenannt";
  first->Visible = false;
  first->Changed();
  EXPECT_EQ(action->text(), "Umbenannt");
  EXPECT_FALSE(action->isVisible());
  second->Enabled = true;
  second->Hint = "Neu";
  second->Changed();
  EXPECT_TRUE(made[1]->isEnabled());
  EXPECT_EQ(made[1]->statusTip(), "Neu");

  // A click runs the item with the manager's window.
  made[1]->trigger();
  EXPECT_EQ(second->Executed, 1);
  EXPECT_EQ(second->ExecutedWith, Window.get());

  // The library's items are let go before it would be unloaded.
  Manager->ReleaseMenuItems();
  // The action outlives its item and stays in the menus, so it has to bear being triggered with
  // nothing bound.
  EXPECT_EQ(action->GetMenuItem(), nullptr);
  EXPECT_EQ(first->GetRefCount(), firstCount);
  EXPECT_EQ(second->GetRefCount(), secondCount);
  action->trigger();
  EXPECT_EQ(first->Executed, 0);
}

TEST_F(ActionBandPluginManagerTest, ReplacingTheItemDropsItsPictureAndSubscription) {
  IPtr<TFakeMenuItem> first = MakeRef<TFakeMenuItem>();
  first->Picture = SolidPicture(0xFF2040C0);
  IPtr<TFakeMenuItem> second = MakeRef<TFakeMenuItem>();
  second->Caption = "Zweiter";
  second->Picture = SolidPicture(0xFF00FF00);
  IPtr<TFakeMenuItem> plain = MakeRef<TFakeMenuItem>();

  auto* action = new TIMenuItemAction(Manager);
  EXPECT_EQ(action->ParentWindow, Window.get());
  EXPECT_TRUE(action->ImageName().empty());
  action->SetMenuItem(first.get());
  const std::string firstName = action->ImageName();
  // rfind with position 0 tests for a prefix. The rest of the name is left open; the test only
  // needs it to differ between pictures.
  EXPECT_EQ(firstName.rfind("MenuItem", 0), 0u);
  EXPECT_GE(Images->IndexOf(firstName), 0);
  ASSERT_FALSE(action->icon().isNull());
  EXPECT_EQ(action->icon().pixmap(4, 3).toImage().pixel(1, 1), 0xFF2040C0u);

  action->SetMenuItem(second.get());
  const std::string secondName = action->ImageName();
  EXPECT_NE(secondName, firstName);
  // The old entry has to leave the shared image list, or each replacement would leave a picture
  // behind.
  EXPECT_EQ(Images->IndexOf(firstName), -1);
  EXPECT_GE(Images->IndexOf(secondName), 0);
  EXPECT_EQ(action->text(), "Zweiter");
  // The old item no longer reaches the action.
  first->Caption = "Alt";
  first->Changed();
  EXPECT_EQ(action->text(), "Zweiter");

  // This item has no picture, so the icon must become null instead of keeping the previous one.
  action->SetMenuItem(plain.get());
  EXPECT_EQ(Images->IndexOf(secondName), -1);
  EXPECT_TRUE(action->icon().isNull());

  // Binding the bound item again keeps it bound.
  action->SetMenuItem(plain.get());
  EXPECT_EQ(action->GetMenuItem(), static_cast<IMenuItem*>(plain.get()));
  // Freeing the action lets go of its item.
  EXPECT_EQ(plain->GetRefCount(), 2);
  delete action;
  EXPECT_EQ(plain->GetRefCount(), 1);
}

}  // namespace
