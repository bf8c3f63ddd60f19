/*
 * The tests cover items in menus and tool bars that stand for a separate action. SetItemAction
 * makes the link, after which triggering the item runs the action. Captions do not follow by
 * themselves; SyncActionCaptions copies them when it is called. DetachSubmenuActions walks a bar
 * with its sub-menus and cuts the links of headings only, leaving plain items linked.
 */
#include "browser/mainwindow/ActionManagerTools.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <memory>

#include <gtest/gtest.h>

namespace {

// A menu bar laid out like the window's: headings whose menus stand for
// heading actions, one of them nested.
class ActionManagerToolsTest : public ::testing::Test {
protected:
  void SetUp() override {
    FileMenuAction = new QAction(QString::fromUtf8("Datei"), &Owner);
    SortMenuAction = new QAction(QString::fromUtf8("Sortieren ..."), &Owner);
    Close = new QAction(QString::fromUtf8("Beenden"), &Owner);
    FileMenu = Bar.addMenu(QString::fromUtf8("&Datei"));
    SortMenu = FileMenu->addMenu(QString::fromUtf8("&Sortieren ..."));
    // Added directly, so here the item and the action are one object and no link is needed.
    FileMenu->addAction(Close);
    // Linking leaves the heading's caption alone: it keeps "&Datei" while the action says "Datei",
    // which lets the tests see whether a sync has happened.
    SetItemAction(FileMenu->menuAction(), FileMenuAction);
    SetItemAction(SortMenu->menuAction(), SortMenuAction);
    QObject::connect(FileMenuAction, &QAction::triggered, [this] { ++FileRuns; });
    QObject::connect(SortMenuAction, &QAction::triggered, [this] { ++SortRuns; });
  }

  // Declared before the bar so that it is destroyed after it; the menus are gone before the
  // actions they are linked to.
  QObject Owner;
  QMenuBar Bar;
  QAction* FileMenuAction = nullptr;
  QAction* SortMenuAction = nullptr;
  QAction* Close = nullptr;
  QMenu* FileMenu = nullptr;
  QMenu* SortMenu = nullptr;
  int FileRuns = 0;
  int SortRuns = 0;
};

}  // namespace

TEST_F(ActionManagerToolsTest, RenamingAnActionRenamesItsItemsAtTheNextSync) {
  FileMenuAction->setText(QString::fromUtf8("File"));
  SortMenuAction->setText(QString::fromUtf8("Sort ..."));
  Close->setText(QString::fromUtf8("Exit"));
  EXPECT_EQ(FileMenu->menuAction()->text(), QString::fromUtf8("&Datei"));

  QToolBar tools;
  // An empty bar and a null entry are both accepted in the list and passed over.
  SyncActionCaptions({&Bar, &tools, nullptr});
  EXPECT_EQ(FileMenu->menuAction()->text(), QString::fromUtf8("File"));
  EXPECT_EQ(SortMenu->menuAction()->text(), QString::fromUtf8("Sort ..."));  // nested
  // Index 1, because the heading of the sort menu comes first.
  EXPECT_EQ(FileMenu->actions().at(1)->text(), QString::fromUtf8("Exit"));  // an item that is its action
}

TEST_F(ActionManagerToolsTest, AHeadingNoLongerRunsItsFormerActionAfterDetaching) {
  // A linked item without a sub-menu stands for its action and keeps it.
  QToolBar tools;
  QAction* button = tools.addAction(QString::fromUtf8("Knopf"));
  QAction play(QString::fromUtf8("Abspielen"));
  int plays = 0;
  QObject::connect(&play, &QAction::triggered, [&] { ++plays; });
  SetItemAction(button, &play);

  // Proves that all three links work before detaching, so the unchanged counts afterwards mean
  // something.
  FileMenu->menuAction()->trigger();
  SortMenu->menuAction()->trigger();
  button->trigger();
  EXPECT_EQ(FileRuns, 1);
  EXPECT_EQ(SortRuns, 1);
  EXPECT_EQ(plays, 1);

  DetachSubmenuActions(&Bar);
  DetachSubmenuActions(&tools);
  EXPECT_EQ(ItemAction(FileMenu->menuAction()), nullptr);
  EXPECT_EQ(ItemAction(SortMenu->menuAction()), nullptr);
  EXPECT_EQ(ItemAction(button), &play);
  FileMenu->menuAction()->trigger();
  SortMenu->menuAction()->trigger();
  button->trigger();
  EXPECT_EQ(FileRuns, 1);
  EXPECT_EQ(SortRuns, 1);
  // The button has no sub-menu, so its second click still counts, while both headings stay at 1.
  EXPECT_EQ(plays, 2);
  DetachSubmenuActions(nullptr);
}

TEST_F(ActionManagerToolsTest, LinksEndWithTheirActionAndNeverPointAtThemselves) {
  QAction item(QString::fromUtf8("Eintrag"));
  auto action = std::make_unique<QAction>(QString::fromUtf8("Befehl"));
  SetItemAction(&item, action.get());
  EXPECT_EQ(ItemAction(&item), action.get());
  // The link must not keep a dangling pointer once its action is destroyed; it then reads as null.
  action.reset();
  EXPECT_EQ(ItemAction(&item), nullptr);
  item.trigger();  // nothing to run, nothing to crash

  // An item linked to itself would trigger itself without end, so such a link is refused.
  SetItemAction(&item, &item);
  EXPECT_EQ(ItemAction(&item), nullptr);
  QAction other(QString::fromUtf8("Anders"));
  SetItemAction(&item, &other);
  SetItemAction(&item, FileMenuAction);  // replaces, not adds
  int others = 0;
  QObject::connect(&other, &QAction::triggered, [&] { ++others; });
  item.trigger();
  EXPECT_EQ(others, 0);
  // Only the latest link runs: one trigger gives one run of the file action and none of the
  // replaced one.
  EXPECT_EQ(FileRuns, 1);
  SetItemAction(nullptr, &other);
}

// A menu hooked into two places is walked once, and a menu holding its own
// heading does not loop.
TEST_F(ActionManagerToolsTest, MenusHookedTwiceAreWalkedOnce) {
  FileMenu->addMenu(SortMenu);
  // Closes a cycle from the file menu to the sort menu and back, so a walk without a record of
  // visited menus would not end.
  SortMenu->addAction(FileMenu->menuAction());
  FileMenuAction->setText(QString::fromUtf8("File"));
  // The same bar twice must do no harm either.
  SyncActionCaptions({&Bar, &Bar});
  EXPECT_EQ(FileMenu->menuAction()->text(), QString::fromUtf8("File"));
  DetachSubmenuActions(&Bar);
  EXPECT_EQ(ItemAction(FileMenu->menuAction()), nullptr);
}
