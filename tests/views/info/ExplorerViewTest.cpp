// The folder tree over fixture folders, with HOME pointed at one of them: its
// top node and branches, folders only and sorted, the hand-over of focused
// folders to a stand-in browser (and the way back without a second
// SetFolder), reading folders again, renaming without replacing (and not
// at all to a name cleared or blanked out in the editor), and drops.
#include "views/info/ExplorerViewUnit.h"

#include "browser/application/BrowserMainApplication.h"
#include "browser/application/MainApplicationLink.h"
#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/mainwindow/ShellMenu.h"
#include "framework/InterfaceImp.h"
#include "framework/ui/MessageBoxes.h"
#include "tests/browser/NeutralMainApplication.h"
#include "tests/browser/ScanFixtures.h"
#include "tests/browser/StartFixture.h"
#include "tests/views/SettingsTestTools.h"

#include <QAction>
#include <QApplication>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using start_fixture::WaitFor;

// Keeps the last folder and tells the tree, as the browser application does.
class TExplorerStandInBrowser : public TInterfaceImp, public IBrowserFolder {
  BV_CLASS(TExplorerStandInBrowser, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IBrowserFolder)
public:
  TExplorerStandInBrowser() = default;
  std::string GetLastFolder() override { return Last; }
  void SetFolder(const std::string& folder, bool) override {
    Calls.push_back(folder);
    Last = folder;
    if (View != nullptr) View->ShowCurrentFolder();
  }
  void RefreshFolderViews() override {}

  std::string Last;
  std::vector<std::string> Calls;
  TExplorerView* View = nullptr;
};

class ExplorerViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    Home = Root / "home";
    for (const char* folder : {"home/Gamma/Sub", "home/Alpha", "home/beta", "home/.hidden/inner", "elsewhere"})
      Root.MakeFolder(folder);
    Root.WriteFile("home/file.txt", "not a folder");
    HomeVariable = std::make_unique<viewstest::TScopedEnvironment>("HOME", Home.c_str());
    Browser = NewObject<TExplorerStandInBrowser>();
    BrowserReference = IPtr<IInterface>(Browser->AsIInterface());
    SetBrowserCatalogApplicationGetter([this]() -> IInterface* { return Browser->AsIInterface(); });
    Window = std::make_unique<QWidget>();
    Window->resize(300, 500);
    View = NewObject<TExplorerView>(Window.get());
    View->setGeometry(0, 0, 300, 500);
    Browser->View = View;
    Window->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    Browser->View = nullptr;
    Window.reset();
    SetBrowserCatalogApplicationGetter(nullptr);
    BrowserReference = nullptr;
    HomeVariable.reset();
  }

  TExplorerTreeModel* Model() { return View->Model(); }
  // The names below a node once the model has read them.
  std::vector<std::string> ChildNames(const QModelIndex& parent, std::size_t count) {
    View->VET->expand(parent);
    EXPECT_TRUE(WaitFor([&] { return Model()->rowCount(parent) == static_cast<int>(count); }))
        << "rows: " << Model()->rowCount(parent);
    std::vector<std::string> names;
    for (int row = 0; row < Model()->rowCount(parent); ++row)
      names.push_back(Model()->index(row, 0, parent).data().toString().toStdString());
    return names;
  }
  std::string HomeFolder(const std::string& relative) { return Home + "/" + relative; }

  TScanFolder Root;
  std::string Home;
  std::unique_ptr<viewstest::TScopedEnvironment> HomeVariable;
  TExplorerStandInBrowser* Browser = nullptr;
  IPtr<IInterface> BrowserReference;
  std::unique_ptr<QWidget> Window;
  TExplorerView* View = nullptr;
};

TEST_F(ExplorerViewTest, OneComputerNodeHoldsTheRootAndTheHomeFolderWithFoldersOnlySortedByName) {
  ASSERT_EQ(Model()->rowCount(), 1);
  const QModelIndex computer = Model()->ComputerIndex();
  EXPECT_EQ(computer.data().toString(), "Computer");
  EXPECT_TRUE(View->VET->isExpanded(computer));
  ASSERT_EQ(Model()->rowCount(computer), 2);
  EXPECT_EQ(Model()->FolderOf(Model()->BranchIndex(0)), "/");
  EXPECT_EQ(Model()->FolderOf(Model()->BranchIndex(1)), Home);
  EXPECT_EQ(Model()->parent(Model()->BranchIndex(1)), computer);

  // No file, no dot folder; case does not split the order.
  const QModelIndex home = Model()->BranchIndex(1);
  EXPECT_EQ(ChildNames(home, 3), (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
  const QModelIndex gamma = Model()->index(2, 0, home);
  EXPECT_EQ(Model()->parent(gamma), home);
  EXPECT_EQ(ChildNames(gamma, 1), (std::vector<std::string>{"Sub"}));

  // A home folder also shows in the root branch, and a folder is found in
  // the home branch.
  const QModelIndex sub = Model()->IndexOfFolder(HomeFolder("Gamma/Sub/"));
  ASSERT_TRUE(sub.isValid());
  EXPECT_EQ(Model()->FolderOf(sub), HomeFolder("Gamma/Sub"));
  EXPECT_EQ(Model()->parent(sub), gamma);
  EXPECT_EQ(Model()->FolderOf(Model()->IndexOfFolder(Root / "elsewhere")), Root / "elsewhere");
  EXPECT_FALSE(Model()->IndexOfFolder(Root / "missing").isValid());
}

TEST_F(ExplorerViewTest, FocusedFoldersGoToTheBrowserOnceAndAFolderSetElsewhereMovesTheTreeWithoutACallBack) {
  // The folder box sets a folder: the tree follows and calls nothing back.
  Browser->SetFolder(HomeFolder("Gamma/Sub"), false);
  EXPECT_EQ(Browser->Calls.size(), 1u);
  EXPECT_EQ(View->FocusedFolder(), HomeFolder("Gamma/Sub"));
  EXPECT_TRUE(View->VET->isExpanded(Model()->IndexOfFolder(HomeFolder("Gamma"))));

  // A click in the tree: one SetFolder; the browser's ShowCurrentFolder
  // during it changes nothing.
  View->VET->setCurrentIndex(Model()->IndexOfFolder(HomeFolder("Alpha")));
  ASSERT_EQ(Browser->Calls.size(), 2u);
  EXPECT_EQ(Browser->Calls.back(), HomeFolder("Alpha"));
  EXPECT_EQ(View->FocusedFolder(), HomeFolder("Alpha"));

  // The computer node is no folder: nothing happens.
  View->VET->setCurrentIndex(Model()->ComputerIndex());
  EXPECT_EQ(Browser->Calls.size(), 2u);
  EXPECT_EQ(View->FocusedFolder(), "");

  // A folder the tree does not know leaves it where it is.
  Browser->Last = (Root / "missing") + "/";
  View->ShowCurrentFolder();
  EXPECT_EQ(View->FocusedFolder(), "");
  EXPECT_EQ(Browser->Calls.size(), 2u);
}

TEST_F(ExplorerViewTest, RefreshTreeReadsTheFoldersAgainAndKeepsExpandedAndFocusedFolders) {
  Browser->SetFolder(HomeFolder("Gamma/Sub"), false);
  View->SetChangeNotifier(false);
  EXPECT_FALSE(View->GetChangeNotifier());
  EXPECT_EQ(ChildNames(Model()->BranchIndex(1), 3).size(), 3u);
  Root.MakeFolder("home/Delta");

  View->RefreshTree();
  EXPECT_EQ(ChildNames(Model()->BranchIndex(1), 4), (std::vector<std::string>{"Alpha", "beta", "Delta", "Gamma"}));
  EXPECT_EQ(View->FocusedFolder(), HomeFolder("Gamma/Sub"));
  EXPECT_TRUE(View->VET->isExpanded(Model()->IndexOfFolder(HomeFolder("Gamma"))));
  EXPECT_EQ(Browser->Calls.size(), 1u);
  // The switch outlives the new model.
  EXPECT_TRUE(View->FileSystemModel()->testOption(QFileSystemModel::DontWatchForChanges));
}

TEST_F(ExplorerViewTest, WithoutWatchingAFolderIsReadAgainWhenItGetsTheFocus) {
  View->SetChangeNotifier(false);
  const QModelIndex alpha = Model()->IndexOfFolder(HomeFolder("Alpha"));
  EXPECT_TRUE(ChildNames(alpha, 0).empty());
  Root.MakeFolder("home/Alpha/New");
  View->VET->setCurrentIndex(Model()->IndexOfFolder(HomeFolder("Alpha")));
  EXPECT_EQ(ChildNames(Model()->IndexOfFolder(HomeFolder("Alpha")), 1), (std::vector<std::string>{"New"}));
}

TEST_F(ExplorerViewTest, RenamingIsOneRenameThatNeverReplaces) {
  Root.MakeFolder("home/empty");
  struct Case {
    const char* from;
    const char* to;
    int error;
  };
  const Case cases[] = {
      {"home/beta", "Alpha", EEXIST},  // a folder with content
      {"home/beta", "empty", EEXIST},  // rename(2) alone would replace an empty one
      {"home/beta", "file.txt", EEXIST},
      {"home/beta", "", EINVAL},
      {"home/beta", "..", EINVAL},
      {"home/beta", "a/b", EINVAL},
      {"home/missing", "other", ENOENT},
      {"home/beta", "Beta2", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RenameFolderNoReplace(Root / c.from, c.to), c.error) << c.from << " " << c.to;
  EXPECT_EQ(RenameFolderNoReplace("/", "x"), EINVAL);
  EXPECT_TRUE(fs::is_directory(HomeFolder("Beta2")));
  EXPECT_TRUE(fs::is_directory(HomeFolder("empty")));
  EXPECT_TRUE(fs::is_directory(HomeFolder("Alpha")));

  // Through the tree's editor; a refused name is reported.
  std::vector<std::string> boxes;
  TMessageBoxHandler old = SetMessageBoxHandler([&](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
    boxes.push_back(text);
    return mrOk;
  });
  const QModelIndex alpha = Model()->IndexOfFolder(HomeFolder("Alpha"));
  EXPECT_TRUE(Model()->flags(alpha) & Qt::ItemIsEditable);
  EXPECT_FALSE(Model()->flags(Model()->BranchIndex(1)) & Qt::ItemIsEditable);
  EXPECT_FALSE(Model()->setData(alpha, "Gamma"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("\"Gamma\""), std::string::npos);
  EXPECT_TRUE(Model()->setData(alpha, "Omega"));
  SetMessageBoxHandler(old);
  EXPECT_TRUE(fs::is_directory(HomeFolder("Omega")));
  EXPECT_FALSE(fs::exists(HomeFolder("Alpha")));
}

// The tree's editor opened with F2, its name cleared or blanked out and
// Enter: the editing ends, the folder keeps its name and nothing is asked or
// reported. The editor then opens again as before.
TEST_F(ExplorerViewTest, ANameClearedOrBlankedOutInTheEditorRenamesNothing) {
  std::vector<std::string> boxes;
  TMessageBoxHandler old = SetMessageBoxHandler([&](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
    boxes.push_back(text);
    return mrOk;
  });
  QTreeView* tree = View->VET;
  const QModelIndex alpha = Model()->IndexOfFolder(HomeFolder("Alpha"));
  tree->setCurrentIndex(alpha);
  struct Case {
    const char* name;
    std::function<void(QLineEdit*)> type;
  };
  const Case cases[] = {
      {"cleared", [](QLineEdit* editor) { QTest::keyClick(editor, Qt::Key_Backspace); }},
      {"blanks", [](QLineEdit* editor) { QTest::keyClicks(editor, "   "); }},
      {"the old name", [](QLineEdit* editor) { QTest::keyClicks(editor, "Alpha"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTest::keyClick(tree, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(tree->indexWidget(alpha));
    ASSERT_NE(editor, nullptr) << "F2 opened no editor";
    // The editor opens with the whole name selected: what is typed replaces it.
    EXPECT_EQ(editor->selectedText(), "Alpha");
    c.type(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(WaitFor([&] { return tree->indexWidget(alpha) == nullptr; })) << "the editing did not end";
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    boxes.clear();
    EXPECT_TRUE(fs::is_directory(HomeFolder("Alpha")));
    EXPECT_EQ(ChildNames(Model()->BranchIndex(1), 3), (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
  }
  SetMessageBoxHandler(old);
}

// A right click on a folder: the desktop's items for that folder alone,
// through the main application's menu manager.
TEST_F(ExplorerViewTest, ARightClickOnAFolderShowsItsDesktopMenu) {
  IPtr<TMenuTestApplication> application = MakeRef<TMenuTestApplication>();
  IPtr<IOldSlideShowMainApplication> savedLink = MainApplicationLinkGlobal();
  MainApplicationLinkGlobal() = IPtr<IOldSlideShowMainApplication>(application.get());
  const TShellLauncher savedLauncher = ShellLauncher();
  std::vector<std::string> shown;
  ShellLauncher().ApplicationsFor = [](const std::string&) { return std::vector<TShellApplication>(); };
  ShellLauncher().ShowItems = [&](const std::vector<std::string>& paths, const std::function<void()>&) {
    shown = paths;
  };

  const QModelIndex home = Model()->BranchIndex(1);
  ASSERT_EQ(ChildNames(home, 3).front(), "Alpha");
  const QModelIndex alpha = Model()->index(0, 0, home);
  emit View->VET->customContextMenuRequested(View->VET->visualRect(alpha).center());
  QMenu* menu = application->Manager->GetShownMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->actions().front()->text().toStdString(), "Öffnen");
  for (QAction* action : menu->actions())
    if (action->text() == "Im Dateimanager anzeigen") action->trigger();
  EXPECT_EQ(shown, std::vector<std::string>{HomeFolder("Alpha")});
  menu->close();

  ShellLauncher() = savedLauncher;
  MainApplicationLinkGlobal() = savedLink;
  application->Manager.reset();
}

TEST_F(ExplorerViewTest, DropsOnAFolderCopyOrMoveTheFiles) {
  Root.WriteFile("elsewhere/one.jpg", TinyJpeg());
  Root.WriteFile("elsewhere/two.jpg", TinyJpeg());
  const QModelIndex alpha = Model()->IndexOfFolder(HomeFolder("Alpha"));
  auto dropped = [&](const char* name) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(Root / (std::string("elsewhere/") + name)))});
    return data;
  };
  auto one = dropped("one.jpg");
  EXPECT_TRUE(Model()->canDropMimeData(one.get(), Qt::CopyAction, -1, 0, alpha));
  // Not onto the computer node, not between two folders.
  EXPECT_FALSE(Model()->canDropMimeData(one.get(), Qt::CopyAction, -1, 0, Model()->ComputerIndex()));
  EXPECT_FALSE(Model()->canDropMimeData(one.get(), Qt::CopyAction, 0, 0, Model()->BranchIndex(1)));
  Model()->dropMimeData(one.get(), Qt::CopyAction, -1, 0, alpha);
  EXPECT_TRUE(fs::exists(HomeFolder("Alpha/one.jpg")));
  EXPECT_TRUE(fs::exists(Root / "elsewhere/one.jpg"));
  auto two = dropped("two.jpg");
  Model()->dropMimeData(two.get(), Qt::MoveAction, -1, 0, alpha);
  EXPECT_TRUE(fs::exists(HomeFolder("Alpha/two.jpg")));
  EXPECT_FALSE(fs::exists(Root / "elsewhere/two.jpg"));
}

}  // namespace
