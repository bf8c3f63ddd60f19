// The right-click menus of objects: which menu a selection gets (the
// program's items merged over the desktop's, the desktop's alone, the
// program's alone, none), what the items start (through a recording
// launcher, nothing runs) and the views that show them.
#include "browser/NeutralMainApplication.h"

#include "browser/application/MainApplicationLink.h"
#include "browser/mainwindow/BrowserCommandHooks.h"
#include "browser/mainwindow/ShellMenu.h"
#include "framework/ui/MessageBoxes.h"
#include "slideshow/FolderSlideShowObject.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShowObjectList.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The texts of a menu's items, "-" for a separator.
std::vector<std::string> ContextMenuTexts(const QMenu* menu) {
  // Hidden items are left out, so the fixture's "Unsichtbar" must not turn up in an expected list.
  // No menu gives an empty list, the same as a menu without visible items.
  std::vector<std::string> texts;
  if (menu == nullptr) return texts;
  for (QAction* action : menu->actions())
    if (action->isVisible()) texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
  return texts;
}

// Returns the first item with exactly this text, whether visible and enabled or not, and nullptr
// when there is no menu or no match.
QAction* ContextMenuItem(const QMenu* menu, const std::string& text) {
  if (menu != nullptr)
    for (QAction* action : menu->actions())
      if (action->text().toStdString() == text) return action;
  return nullptr;
}

// Builds a small folder tree and an application with its own objects menu, and replaces what would
// reach the desktop (launcher, deletion, message boxes) with functions that write to Started or
// Messages. A test fills Selection, lets the manager show a menu, triggers items and compares the
// two lists.
class FolderSlideShowContextMenuManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Root = fs::path(Dir.path().toStdString());
    fs::create_directories(Root / "pictures" / "sub");
    fs::create_directories(Root / "other");
    for (const fs::path& file : {Root / "pictures" / "a.jpg", Root / "pictures" / "b.png", Root / "other" / "c.jpg"})
      std::ofstream(file) << "not really a picture";
    // A well-formed desktop entry of type Application, which the last test uses as the file that
    // must not be started.
    std::ofstream(Root / "pictures" / "start.desktop") << "[Desktop Entry]\nType=Application\nExec=true\n";

    App = NewObject<TMenuTestApplication>();
    // This reference keeps the application alive. App is a plain pointer to the same object and is
    // valid only until TearDown releases the reference.
    AppReference = IPtr<IOldSlideShowMainApplication>(App);
    // Four entries, the last of them hidden: a menu that takes these over reads "Eins", "-",
    // "Zwei".
    App->ObjectsMenu.addAction("Eins");
    App->ObjectsMenu.addSeparator();
    Zwei = App->ObjectsMenu.addAction("Zwei");
    App->ObjectsMenu.addAction("Unsichtbar")->setVisible(false);
    SavedLink = MainApplicationLinkGlobal();
    MainApplicationLinkGlobal() = AppReference;
    Selection.reset(NewObject<TSlideShowObjectList>(nullptr, true));

    // The launcher is copied whole before its functions are replaced one by one, so a single
    // assignment in TearDown brings all of them back.
    SavedLauncher = ShellLauncher();
    ShellLauncher().Open = [this](const std::string& path) {
      Started.push_back("open " + path);
      return true;
    };
    ShellLauncher().ApplicationsFor = [](const std::string& type) {
      // JPEG files have one application more than other types. A selection of a.jpg and b.png can
      // therefore show whether the menu offers the applications common to all types or the sum of
      // them.
      std::vector<TShellApplication> apps{{"viewer.desktop", "Betrachter"}};
      if (type == "image/jpeg") apps.push_back({"jpegonly.desktop", "Nur JPEG"});
      return apps;
    };
    // The start is recorded before the answer is given, so a start that is made to fail through
    // LaunchSucceeds also appears in Started.
    ShellLauncher().Launch = [this](const std::string& id, const std::vector<std::string>& paths) {
      std::string line = "launch " + id;
      for (const std::string& path : paths) line += " " + path;
      Started.push_back(line);
      return LaunchSucceeds;
    };
    ShellLauncher().ShowItems = [this](const std::vector<std::string>& paths, const std::function<void()>&) {
      std::string line = "show";
      for (const std::string& path : paths) line += " " + path;
      Started.push_back(line);
    };
    SavedDelete = BrowserCommandHooks().DeleteFiles;
    BrowserCommandHooks().DeleteFiles = [this](const std::vector<std::string>& files, bool permanently) {
      // The first word tells the two ways of deleting apart, so a test that expects "trash" fails
      // if the files were to be removed permanently.
      std::string line = permanently ? "delete" : "trash";
      for (const std::string& file : files) line += " " + file;
      Started.push_back(line);
    };
    // Answers at once with mrOk, so no box waits for a user, and keeps the text for the test to
    // compare.
    SavedBox = SetMessageBoxHandler([this](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
      Messages.push_back(text);
      return mrOk;
    });
  }
  void TearDown() override {
    // An open menu is closed first, while the manager, the selection and the application it was
    // shown for still exist.
    if (QMenu* menu = Manager()->GetShownMenu()) menu->close();
    SetMessageBoxHandler(SavedBox);
    BrowserCommandHooks().DeleteFiles = SavedDelete;
    ShellLauncher() = SavedLauncher;
    MainApplicationLinkGlobal() = SavedLink;
    Selection.reset();
    // The manager goes before the application that holds it. From here on Manager() returns
    // nullptr, and after the next line App must not be used any more.
    App->Manager.reset();
    AppReference = nullptr;
    QApplication::processEvents();
  }

  TFolderSlideShowContextMenuManager* Manager() { return App->Manager.get(); }
  std::string Path(const std::string& relative) const { return (Root / relative).string(); }
  // The file need not exist. One test selects a missing picture this way on purpose.
  void SelectFile(const std::string& relative) {
    auto* picture = NewObject<TPicSlideShowObject>();
    picture->SetFileName(Path(relative));
    Selection->Add(picture);
  }
  // The class must be TFolderSlideShowObject or a descendant, because the static_cast does not
  // check it.
  void SelectFolder(const TClass* cls, const std::string& relative) {
    auto* folder = static_cast<TFolderSlideShowObject*>(CreateAs<TSlideShowObject>(cls));
    folder->FolderPath = Path(relative);
    Selection->Add(folder);
  }
  // As the browser's catalog asks.
  void ShowAsCatalog() {
    // Sets all the switches again on each call, so the result does not depend on what an earlier
    // showing left. A test that wants to see whether switches persist calls ShowForObjectsAt
    // directly instead.
    Manager()->ShellMenuEnabled = true;
    Manager()->MergeOwnItems = true;
    Manager()->MenuMode = 0;
    Manager()->FallbackEnabled = true;
    Manager()->FallbackPath = Path("pictures/");
    Manager()->ShowForObjectsAt(Selection.get(), nullptr);
  }
  // Triggers the item of the menu shown at the moment without a mouse click. A missing item fails
  // the test, but the assertion leaves only this helper and the test goes on.
  void Choose(const std::string& text) {
    QAction* item = ContextMenuItem(Manager()->GetShownMenu(), text);
    ASSERT_NE(item, nullptr) << text;
    item->trigger();
  }
  // The desktop's part of a menu: five entries for files, and four for folders, which are not
  // offered the trash.
  std::vector<std::string> SystemItems(bool withTrash) const {
    std::vector<std::string> items{"Öffnen", "Öffnen mit", "-", "Im Dateimanager anzeigen"};
    if (withTrash) items.push_back("In den Papierkorb verschieben");
    return items;
  }

  QTemporaryDir Dir;
  fs::path Root;
  TMenuTestApplication* App = nullptr;
  QAction* Zwei = nullptr;
  IPtr<IOldSlideShowMainApplication> AppReference;
  IPtr<IOldSlideShowMainApplication> SavedLink;
  TOwnedObject<TSlideShowObjectList> Selection;
  TShellLauncher SavedLauncher;
  std::function<void(const std::vector<std::string>&, bool)> SavedDelete;
  TMessageBoxHandler SavedBox;
  std::vector<std::string> Started;
  std::vector<std::string> Messages;
  bool LaunchSucceeds = true;
};

TEST_F(FolderSlideShowContextMenuManagerTest, FilesOfOneFolderGetTheProgramsItemsOverTheDesktops) {
  SelectFile("pictures/a.jpg");
  SelectFile("pictures/b.png");
  ShowAsCatalog();
  QMenu* menu = Manager()->GetShownMenu();
  ASSERT_NE(menu, nullptr);
  // Ten entries in all: the program's heading, its three visible ones, the "System" heading and
  // the five of the desktop. The hidden item is not among them.
  std::vector<std::string> expected{TSlideShowShellContextMenuManager::ProgramHeading(), "Eins", "-", "Zwei", "System"};
  for (const std::string& item : SystemItems(true)) expected.push_back(item);
  EXPECT_EQ(ContextMenuTexts(menu), expected);

  // A merged item is the program's own action; clicking it runs that.
  QSignalSpy zwei(Zwei, &QAction::triggered);
  // A real click at the item's place in the open menu. The spy listens to the application's own
  // QAction, so its count shows that the menu holds that action and not a copy.
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(Zwei).center());
  EXPECT_EQ(zwei.count(), 1);
  // A heading does nothing.
  EXPECT_FALSE(ContextMenuItem(menu, "System")->isEnabled());

  // "Öffnen mit" offers what both types have, and starts it with both files.
  ShowAsCatalog();
  QMenu* openWith = ContextMenuItem(Manager()->GetShownMenu(), "Öffnen mit")->menu();
  // a.jpg would also allow "Nur JPEG", but b.png does not, so one entry remains.
  EXPECT_EQ(ContextMenuTexts(openWith), std::vector<std::string>{"Betrachter"});
  ContextMenuItem(openWith, "Betrachter")->trigger();
  for (const char* item : {"Öffnen", "Im Dateimanager anzeigen", "In den Papierkorb verschieben"}) Choose(item);
  // Opening makes one call per file, while launching, showing and trashing pass both files in a
  // single call. That is why this joined string appears three times below but the "open" lines are
  // separate.
  const std::string files = Path("pictures/a.jpg") + " " + Path("pictures/b.png");
  EXPECT_EQ(Started, (std::vector<std::string>{"launch viewer.desktop " + files, "open " + Path("pictures/a.jpg"),
                                               "open " + Path("pictures/b.png"), "show " + files, "trash " + files}));

  // A program that does not start says so.
  LaunchSucceeds = false;
  ShowAsCatalog();
  ContextMenuItem(ContextMenuItem(Manager()->GetShownMenu(), "Öffnen mit")->menu(), "Betrachter")->trigger();
  // The earlier actions all succeeded without a message, so the failed start accounts for the only
  // one. It must name the application.
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("Betrachter"), std::string::npos);
}

TEST_F(FolderSlideShowContextMenuManagerTest, WhichMenuASelectionGets) {
  const std::string program = TSlideShowShellContextMenuManager::ProgramHeading();
  // One selection and the menu it should get. shownFor is the path the desktop menu should stand
  // for and is used only when such a menu is expected.
  struct Case {
    const char* name;
    std::function<void()> select;
    // Empty: no menu; "own": the objects popup menu itself.
    std::vector<std::string> menu;
    std::string shownFor;
  };
  const std::vector<Case> cases{
      {"files of two folders: the program's menu alone",
       [&] {
         SelectFile("pictures/a.jpg");
         SelectFile("other/c.jpg");
       },
       {"own"},
       ""},
      {"a file that is gone: the program's menu alone", [&] { SelectFile("pictures/gone.jpg"); }, {"own"}, ""},
      {"a sub-folder: its desktop menu without the program's items",
       [&] { SelectFolder(ClassOf<TFolderSlideShowObject>(), "pictures/sub"); }, SystemItems(false),
       Path("pictures/sub")},
      {"the entry of the folder above: its desktop menu",
       [&] { SelectFolder(ClassOf<TRootFolderSlideShowObject>(), "other"); }, SystemItems(false), Path("other")},
      {"the folder above and a sub-folder: nothing",
       [&] {
         SelectFolder(ClassOf<TRootFolderSlideShowObject>(), "other");
         SelectFolder(ClassOf<TFolderSlideShowObject>(), "pictures/sub");
       },
       {},
       ""},
      {"nothing selected: the browsed folder's desktop menu", [] {}, SystemItems(false), Path("pictures/")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both lists are emptied before the selection is made, so no row sees the objects or the
    // recorded calls of the one before.
    Selection->Clear();
    Started.clear();
    c.select();
    ShowAsCatalog();
    QMenu* shown = Manager()->GetShownMenu();
    // Three outcomes: no menu at all, the application's objects menu itself (compared by address,
    // not by its texts), or a desktop menu compared item by item.
    if (c.menu.empty()) {
      EXPECT_EQ(shown, nullptr);
    } else if (c.menu == std::vector<std::string>{"own"}) {
      EXPECT_EQ(shown, &App->ObjectsMenu);
    } else {
      EXPECT_EQ(ContextMenuTexts(shown), c.menu);
      // The texts are alike for every folder, so they do not tell which one the menu is for.
      // Choosing this item records its path, for example "show" followed by the path of
      // pictures/sub.
      Choose("Im Dateimanager anzeigen");
      EXPECT_EQ(Started, std::vector<std::string>{"show " + c.shownFor});
    }
    // Closed before the next row, so that an open menu does not carry over into its showing.
    if (shown != nullptr) shown->close();
    // The switches are the caller's for the next showing too.
    EXPECT_TRUE(Manager()->MergeOwnItems);
    EXPECT_TRUE(Manager()->ShellMenuEnabled);
  }

  // After files of two folders the next showing needs no new switch.
  Selection->Clear();
  SelectFile("pictures/a.jpg");
  SelectFile("other/c.jpg");
  ShowAsCatalog();
  Selection->Clear();
  SelectFile("pictures/a.jpg");
  // Called without ShowAsCatalog, which would set the switches anew. The program's heading in
  // front then proves that falling back to the program's menu alone did not switch merging off.
  Manager()->ShowForObjectsAt(Selection.get(), nullptr);
  EXPECT_EQ(ContextMenuTexts(Manager()->GetShownMenu()).front(), program);
}

TEST_F(FolderSlideShowContextMenuManagerTest, SubmenuModeAndTheDesktopMenuAlone) {
  SelectFile("pictures/a.jpg");
  // The repository's way: the desktop's items alone, nothing for files of
  // two folders.
  Manager()->ShellMenuEnabled = true;
  // Only ShellMenuEnabled is set, so the other switches have the values the manager starts with,
  // and with these no program items and no "System" heading appear.
  Manager()->ShowForObjectsAt(Selection.get(), nullptr);
  EXPECT_EQ(ContextMenuTexts(Manager()->GetShownMenu()), SystemItems(true));
  // The second file lies in another folder. The catalog's switches would give the program's menu
  // here, but without them no menu is shown.
  SelectFile("other/c.jpg");
  Manager()->ShowForObjectsAt(Selection.get(), nullptr);
  EXPECT_EQ(Manager()->GetShownMenu(), nullptr);

  // Mode 3: the program's menu as a submenu named after the program.
  Selection->Clear();
  SelectFile("pictures/a.jpg");
  Manager()->MergeOwnItems = true;
  Manager()->MenuMode = 3;
  Manager()->ShowForObjectsAt(Selection.get(), nullptr);
  QMenu* menu = Manager()->GetShownMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(ContextMenuTexts(menu).front(), TSlideShowShellContextMenuManager::ProgramHeading());
  // The submenu is the application's own objects menu, not a copy, so its actions are the
  // program's.
  EXPECT_EQ(menu->actions().front()->menu(), &App->ObjectsMenu);

  // Disabled: nothing at all.
  menu->close();
  // The selection and the other switches have just produced a menu, so Enabled alone makes the
  // difference.
  Manager()->Enabled = false;
  Manager()->ShowForObjectsAt(Selection.get(), nullptr);
  EXPECT_EQ(Manager()->GetShownMenu(), nullptr);
}

TEST_F(FolderSlideShowContextMenuManagerTest, ProgramFilesAreNeverOpened) {
  // Alone: nothing starts, and the user is told.
  SelectFile("pictures/start.desktop");
  ShowAsCatalog();
  // The item is offered for a program file too. The refusal comes when it is chosen, and the
  // message names the full path.
  Choose("Öffnen");
  EXPECT_TRUE(Started.empty());
  EXPECT_EQ(Messages, std::vector<std::string>{"„" + Path("pictures/start.desktop") + "“ konnte nicht geöffnet werden."});

  // Among other files only the program is left out.
  SelectFile("pictures/a.jpg");
  ShowAsCatalog();
  Choose("Öffnen");
  // Started was still empty after the first part, so this one entry is the picture alone. The
  // message count stays at one: the program is passed over silently when something else could be
  // opened.
  EXPECT_EQ(Started, std::vector<std::string>{"open " + Path("pictures/a.jpg")});
  EXPECT_EQ(Messages.size(), 1u);
}

}  // namespace
