// The repository with its file in a temporary data folder: entries that
// survive a restart and get thumbnails, the check that drops selected
// entries whose files vanished (and keeps unselected ones), the delete
// command, an unreadable file kept as ".bad", and the unit's hook.
#include "views/info/RepositoryViewUnit.h"

#include "browser/application/MainApplicationLink.h"
#include "browser/catalog/CatalogViewUnit.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "browser/mainwindow/BrowserCommandHooks.h"
#include "browser/mainwindow/ShellMenu.h"
#include "browser/scan/ThumbnailThreads.h"
#include "framework/FileNameInt.h"
#include "framework/StringListInt.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideShowObjectList.h"
#include "tests/browser/NeutralMainApplication.h"
#include "tests/browser/ScanFixtures.h"
#include "tests/browser/StartFixture.h"
#include "tests/views/SettingsTestTools.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Binary mode lets the tests compare a file byte for byte. A file that cannot be opened gives an
// empty string, because the iterator over an unopened stream starts at its end.
std::string ReadRepositoryBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RepositoryViewTest : public ::testing::Test {
protected:
  // XDG_DATA_HOME has to point into Root before a view opens, because the repository file is
  // looked up below it. The pictures are real JPEGs, which the thumbnails need.
  void SetUp() override {
    DataHome = std::make_unique<viewstest::TScopedEnvironment>("XDG_DATA_HOME", (Root / "share").c_str());
    Root.WriteFile("pictures/red.jpg", JpegOfSize(64, 48));
    Root.WriteFile("pictures/green.jpg", JpegOfSize(48, 64));
    Root.WriteFile("pictures/blue.jpg", JpegOfSize(32, 32));
    Window = std::make_unique<QWidget>();
    Window->resize(400, 300);
  }
  // A test that stops early leaves its view as a child of Window. Resetting Window first destroys
  // that view while the data folder is still the redirected one.
  void TearDown() override {
    Window.reset();
    DataHome.reset();
  }

  // Window is the parent, but the tests delete the view themselves: deleting and opening again is
  // their restart. Deleting a child widget also takes it out of its parent, so Window does not
  // free it a second time.
  TRepositoryView* Open() {
    auto* view = NewObject<TRepositoryView>(Window.get());
    view->setGeometry(0, 0, 400, 300);
    Window->show();
    QApplication::processEvents();
    return view;
  }
  // As a drop does: the objects are inserted and the catalog reports it.
  void Drop(TRepositoryView* view, const std::vector<std::string>& names) {
    TSlideShow* show = view->GetRepository();
    for (const std::string& name : names) {
      auto* picture = NewObject<TPicSlideShowObject>();
      picture->SetFileName(Root / ("pictures/" + name));
      show->Objects()->Add(picture);
      // Asked for after Add, when the picture already has its place in the list.
      const TPath path = picture->GetPath();
      show->AddChange(nullptr, picture, &path, 0, ckInserted);
    }
    // One notice after the loop, so several names reach the view as a single drop.
    view->ContentChanged();
  }
  // Gives the names in list order and without their folder, so expectations do not depend on where
  // Root lies.
  static std::vector<std::string> FileNames(TRepositoryView* view) {
    std::vector<std::string> names;
    TSlideShowObjectList* list = view->GetRepository()->Objects();
    for (int i = 0; i < list->GetCount(); ++i)
      names.push_back(fs::path(Query<IFilename>(static_cast<ISlideShowObject*>(list->Items(i)))
                                   ->GetStoredFileNames()
                                   ->Get(0))
                          .filename());
    return names;
  }
  // An empty list counts as done, so entries must be dropped before waiting on this.
  static bool ThumbnailsDone(TRepositoryView* view) {
    TSlideShowObjectList* list = view->GetRepository()->Objects();
    for (int i = 0; i < list->GetCount(); ++i) {
      IPtr<IThumbnail> thumbnail = Query<IThumbnail>(static_cast<ISlideShowObject*>(list->Items(i)));
      if (!thumbnail || !thumbnail->HasThumbnail()) return false;
    }
    return true;
  }
  // Calls the timer's handler directly instead of waiting for the timer to fire. The tests read
  // the list straight afterwards, so a check thread that was started has to finish first.
  static void Check(TRepositoryView* view) {
    view->TimerRepositoryChangeCheckTimer();
    if (view->CheckThread() != nullptr) view->CheckThread()->WaitFor();
  }
  // The indexes are positions in the repository's list at the time of the call.
  // UpdateSelectionList has to follow, since GetSelection is what the tests and the view's
  // commands work from.
  static void Select(TRepositoryView* view, const std::vector<int>& indexes) {
    TSlideShowObjectList* list = view->GetRepository()->Objects();
    for (int index : indexes) view->CatalogView->SelectObject(list->Items(index), false);
    view->CatalogView->UpdateSelectionList();
  }
  // A function and not a field, because the path can be asked for only after SetUp has redirected
  // the data folder.
  std::string File() const { return TRepositoryView::RepositoryFile(false); }

  // Declared first and so destroyed last: the folder outlives the window and the environment
  // setting.
  TScanFolder Root;
  std::unique_ptr<viewstest::TScopedEnvironment> DataHome;
  std::unique_ptr<QWidget> Window;
};

TEST_F(RepositoryViewTest, EntriesGetThumbnailsAndSurviveARestart) {
  TRepositoryView* view = Open();
  EXPECT_EQ(view->CatalogView->Catalog->RootNodeCount(), 0);
  EXPECT_EQ(view->GetCaption(), "Ablage");
  Drop(view, {"red.jpg", "green.jpg"});
  EXPECT_EQ(view->CatalogView->Catalog->RootNodeCount(), 2);
  ASSERT_NE(view->ThumbnailThread(), nullptr);
  // Thumbnails are made on a thread, so the test polls until both entries have one.
  ASSERT_TRUE(start_fixture::WaitFor([&] { return ThumbnailsDone(view); }));
  delete view;
  ASSERT_TRUE(fs::exists(File()));

  // The new view has nothing but the file to read from, so this proves both the entries and their
  // order were stored.
  view = Open();
  EXPECT_EQ(FileNames(view), (std::vector<std::string>{"red.jpg", "green.jpg"}));
  EXPECT_EQ(view->CatalogView->Catalog->RootNodeCount(), 2);
  delete view;
}

TEST_F(RepositoryViewTest, TheCheckDropsSelectedEntriesWhoseFilesVanishedAndKeepsTheRest) {
  TRepositoryView* view = Open();
  Drop(view, {"red.jpg", "green.jpg", "blue.jpg"});
  // Positions 0 and 2 are red and blue; green stays unselected.
  Select(view, {0, 2});
  ASSERT_EQ(view->GetSelection()->GetCount(), 2);
  // Every file there: nothing changes.
  Check(view);
  EXPECT_EQ(FileNames(view).size(), 3u);

  // red (selected) and green (not selected) go.
  fs::remove(Root / "pictures/red.jpg");
  fs::remove(Root / "pictures/green.jpg");
  Check(view);
  // Of three entries red alone is both selected and gone. Green is gone but unselected, blue is
  // selected but still there, so two entries and a selection of one remain.
  EXPECT_EQ(FileNames(view), (std::vector<std::string>{"green.jpg", "blue.jpg"}));
  EXPECT_EQ(view->CatalogView->Catalog->RootNodeCount(), 2);
  EXPECT_EQ(view->GetSelection()->GetCount(), 1);

  // An entry removed by the user while the check ran is not touched again.
  const TObjectSerial blue = view->GetRepository()->Objects()->Items(1)->GetSerial();
  // Blue is the one entry still selected, so the command takes it and leaves green.
  view->DeleteSelectedObjectsButtonClick();
  EXPECT_EQ(FileNames(view), (std::vector<std::string>{"green.jpg"}));
  // The serial now belongs to no entry. A late result of the check must find nothing to remove,
  // and green must not be taken in its place.
  view->RemoveMissingEntries({blue});
  EXPECT_EQ(FileNames(view), (std::vector<std::string>{"green.jpg"}));
  delete view;
}

TEST_F(RepositoryViewTest, OnlyANameThatIsCertainlyGoneCountsAsMissing) {
  Root.WriteFile("folder/inside.jpg", "x");
  EXPECT_FALSE(RepositoryFileMissing(Root / "folder/inside.jpg"));
  EXPECT_TRUE(RepositoryFileMissing(Root / "folder/gone.jpg"));
  // Here a part of the path is a plain file, which the system reports differently from a name that
  // does not exist. Both count as missing.
  EXPECT_TRUE(RepositoryFileMissing(Root / "folder/inside.jpg/below"));
  EXPECT_TRUE(RepositoryFileMissing(Root / "nowhere/x.jpg"));
}

TEST_F(RepositoryViewTest, AnUnreadableFileIsKeptAsBadAndTheEmptyRepositoryIsUsed) {
  const std::string damaged = "not a repository at all";
  // WriteFile takes names relative to Root, while File() gives the full path.
  const std::string relative = fs::path(File()).lexically_relative(Root.Path()).string();
  Root.WriteFile(relative, damaged);
  // A ".bad" file from an earlier time must give way to the newly damaged one.
  Root.WriteFile(relative + ".bad", "older");
  TRepositoryView* view = Open();
  EXPECT_EQ(view->GetRepository()->Objects()->GetCount(), 0);
  // The damaged file was moved and not copied, so its old name is free for the next save.
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_EQ(ReadRepositoryBytes(File() + ".bad"), damaged);
  Drop(view, {"blue.jpg"});
  delete view;
  // Saving the new repository must leave the kept file alone.
  EXPECT_EQ(ReadRepositoryBytes(File() + ".bad"), damaged);
  view = Open();
  EXPECT_EQ(FileNames(view), (std::vector<std::string>{"blue.jpg"}));
  delete view;
}

TEST_F(RepositoryViewTest, TheFocusedEntryIsAnsweredWhileTheViewHasItsFocusFlag) {
  TRepositoryView* view = Open();
  Drop(view, {"red.jpg"});
  TSlideShowObject* entry = view->GetRepository()->Objects()->Items(0);
  view->CatalogView->SetFocusedObject(entry);
  const auto& hook = BrowserCommandHooks().FocusedRepositoryObject;
  ASSERT_TRUE(hook);
  // A focused object is not enough: the hook answers null until the view is entered, and again
  // once the flag is cleared, although the object stays focused.
  EXPECT_EQ(hook(), nullptr);
  view->CatalogViewEnter();
  EXPECT_EQ(hook(), entry);
  view->SetFocusFlag(false);
  EXPECT_EQ(hook(), nullptr);
  delete view;
}

// A right click: the desktop's items for the selected entries' files, the
// program's items left out.
TEST_F(RepositoryViewTest, ARightClickShowsTheDesktopsItemsForTheSelectedFiles) {
  IPtr<TMenuTestApplication> application = MakeRef<TMenuTestApplication>();
  // This stands for the program's own item. If it were not left out, the menu could begin with it.
  application->ObjectsMenu.addAction("Eins");
  IPtr<IOldSlideShowMainApplication> savedLink = MainApplicationLinkGlobal();
  MainApplicationLinkGlobal() = IPtr<IOldSlideShowMainApplication>(application.get());
  const TShellLauncher savedLauncher = ShellLauncher();
  std::vector<std::string> opened;
  // With no applications offered, the plain open item comes first in the menu.
  ShellLauncher().ApplicationsFor = [](const std::string&) { return std::vector<TShellApplication>(); };
  // The handler records the path instead of starting a program. It refers to the local list, so
  // the saved launcher has to be put back before the test returns.
  ShellLauncher().Open = [&](const std::string& path) {
    opened.push_back(path);
    return true;
  };

  TRepositoryView* view = Open();
  Drop(view, {"red.jpg", "green.jpg"});
  Select(view, {1});
  view->ShowShellContextMenu();
  QMenu* menu = application->Manager->GetShownMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->actions().front()->text().toStdString(), "Öffnen");
  menu->actions().front()->trigger();
  // Position 1 was selected, so green alone is opened.
  EXPECT_EQ(opened, std::vector<std::string>{Root / "pictures/green.jpg"});
  menu->close();
  delete view;

  ShellLauncher() = savedLauncher;
  MainApplicationLinkGlobal() = savedLink;
  application->Manager.reset();
}

}  // namespace
