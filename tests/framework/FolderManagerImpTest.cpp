/*
 * Drives the folder manager with a recording dialog and checks the last and recent folders it
 * keeps for each context name. Storing a dialog makes its context current, which gives
 * SetLastFolder and AddRecentFolders a place to write; preparing a dialog hands the kept folders
 * back to it. The remaining tests cover the text in which contexts are saved and loaded, which has
 * to survive names that contain its own separators.
 */
#include "framework/FolderManagerImp.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using FolderLines = std::vector<std::string>;

// A dialog that records what the manager hands it and reports what a test
// tells it to.
class TFakeFolderDialog : public TInterfaceImp, public IFolderDialog {
  BV_CLASS(TFakeFolderDialog, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IFolderDialog)
public:
  std::string ContextName = "Form.Dialog";
  std::string RecentText, InitialFolder, ReportedRecentText;
  // Stays empty unless a test sets it. Calling an empty std::function throws, hence the check in
  // ReportFolders.
  std::function<void(IFolderHistory*)> Report;

  std::string GetContextName() override { return ContextName; }
  void SetFolders(const std::string& recentText, const std::string& initialFolder) override {
    RecentText = recentText;
    InitialFolder = initialFolder;
  }
  // The text is kept apart from RecentText, so a test can tell what came with storing from what
  // came with preparing.
  void ReportFolders(IFolderHistory* history, const std::string& recentText) override {
    ReportedRecentText = recentText;
    if (Report) Report(history);
  }
};

class FolderManagerTest : public ::testing::Test {
protected:
  IPtr<TFolderManager> manager = IPtr<TFolderManager>(NewObject<TFolderManager>());
  IPtr<TFakeFolderDialog> dialog = IPtr<TFakeFolderDialog>(NewObject<TFakeFolderDialog>());

  // Makes the context current, as a confirmed dialog does.
  TRecentListItem* Store(const std::string& context) {
    // The tests that use this helper set no Report, so the context becomes current without
    // receiving any folders.
    manager->StoreFolderDialog(dialog.get(), context);
    return manager->GetCurrentContext();
  }
};

TEST_F(FolderManagerTest, RecentFoldersGoOnTopOnceIgnoringCase) {
  TRecentListItem* context = Store("Ctx");
  context->RecentFolders = {"b"};
  // "B" equals the stored "b" when case is ignored, so one entry remains, in the new spelling. The
  // added names keep their order.
  manager->AddRecentFolders("A\r\nB");
  EXPECT_EQ(context->RecentFolders, (FolderLines{"A", "B"}));

  manager->AddRecentFolders("C\nD\rA\r\n");  // any line end; a final one adds nothing
  EXPECT_EQ(context->RecentFolders, (FolderLines{"C", "D", "A", "B"}));
}

TEST_F(FolderManagerTest, RecentListKeeps25AndLastFolderOne) {
  TRecentListItem* context = Store("Ctx");
  std::string many;
  // The first name ends up on top, so of the thirty the limit drops /f25 to /f29 from the end.
  for (int i = 0; i < 30; ++i) many += "/f" + std::to_string(i) + "\r\n";
  manager->AddRecentFolders(many);
  ASSERT_EQ(context->RecentFolders.size(), 25u);
  EXPECT_EQ(context->RecentFolders.front(), "/f0");
  EXPECT_EQ(context->RecentFolders.back(), "/f24");

  // Only the first line counts, and a later call replaces the entry instead of adding a second
  // one.
  manager->SetLastFolder("/first\r\n/second");
  EXPECT_EQ(context->LastFolders, (FolderLines{"/first"}));
  manager->SetLastFolder("/third");
  EXPECT_EQ(context->LastFolders, (FolderLines{"/third"}));
}

TEST_F(FolderManagerTest, HistoryWithoutCurrentContextDoesNothing) {
  manager->SetLastFolder("/x");
  manager->AddRecentFolders("/y");
  EXPECT_EQ(manager->GetContextCount(), 0);
}

TEST_F(FolderManagerTest, PrepareStartsInTheLastFolderElseTheDefault) {
  manager->PrepareFolderDialog(dialog.get(), "/default/", "");
  EXPECT_EQ(dialog->InitialFolder, "/default");
  ASSERT_EQ(manager->GetContextCount(), 1);  // named after the dialog and made on first use
  EXPECT_EQ(manager->GetContext("Form.Dialog")->LastFolders, FolderLines{});

  dialog->Report = [](IFolderHistory* history) {
    history->SetLastFolder("/pictures/");
    history->AddRecentFolders("/pictures/a.jpg\r\n/pictures/b.jpg");
  };
  // The context has to be current before the dialog reports, because both history calls write
  // nowhere without one.
  manager->StoreFolderDialog(dialog.get(), "");
  manager->PrepareFolderDialog(dialog.get(), "/default/", "");
  EXPECT_EQ(dialog->InitialFolder, "/pictures");
  EXPECT_EQ(dialog->RecentText, "/pictures/a.jpg\r\n/pictures/b.jpg");
  EXPECT_EQ(dialog->ReportedRecentText, "");  // the list as it was before the report

  manager->PrepareFolderDialog(dialog.get(), "/", "Other");  // the root stays the root
  EXPECT_EQ(dialog->InitialFolder, "/");
  EXPECT_EQ(dialog->RecentText, "");
}

TEST_F(FolderManagerTest, ContextNamesCompareExactly) {
  // Folder names in the recent list ignore case, context names do not. The third call finds the
  // first context again and makes no new one.
  manager->GetContext("Dialog");
  manager->GetContext("dialog");
  manager->GetContext("Dialog");
  EXPECT_EQ(manager->GetContextCount(), 2);
}

TEST_F(FolderManagerTest, SaveAndLoadGiveBackTheSameContexts) {
  // Contains each separator of the saved text, and an ESC followed by "n" that would read as an
  // escaped line feed if ESC itself were not escaped. The literals are split because "e" and "f"
  // would otherwise be read as further hex digits.
  const std::string oddName = std::string("/a\tb\rc\nd\x08") + "e\x1B" + "f\x1Bn";
  TRecentListItem* first = manager->GetContext("First");
  first->LastFolders = {"/last"};
  first->RecentFolders = {"/r1", oddName, "/r3"};
  TRecentListItem* second = manager->GetContext("Sec\tond\x08");
  second->LastFolders = {oddName};
  manager->GetContext("Empty");

  const std::string state = manager->SaveToString();
  // Tabs part the name, the last folders and the recent folders; CR LF parts entries and \x08 ends
  // a context. Inside a name, tab, CR, LF, \x08 and ESC are written as ESC with t, r, n, b or e.
  const std::string firstWritten = std::string("First\t/last\t/r1\r\n") +
                                   "/a\x1B" "tb\x1B" "rc\x1B" "nd\x1B" "be\x1B" "ef\x1B" "en\r\n/r3\x08";
  EXPECT_EQ(state.substr(0, firstWritten.size()), firstWritten);

  IPtr<TFolderManager> loaded(NewObject<TFolderManager>());
  loaded->LoadFromString(state);
  ASSERT_EQ(loaded->GetContextCount(), 3);
  EXPECT_EQ(loaded->GetContext("First")->LastFolders, (FolderLines{"/last"}));
  EXPECT_EQ(loaded->GetContext("First")->RecentFolders, (FolderLines{"/r1", oddName, "/r3"}));
  EXPECT_EQ(loaded->GetContext("Sec\tond\x08")->LastFolders, (FolderLines{oddName}));
  EXPECT_EQ(loaded->GetContext("Empty")->RecentFolders, FolderLines{});
  // GetContext makes a context it does not find, so a name read back wrongly would have raised the
  // count.
  EXPECT_EQ(loaded->GetContextCount(), 3);
  EXPECT_EQ(loaded->SaveToString(), state);
}

TEST_F(FolderManagerTest, StateWrittenWithoutEscapesLoads) {
  // The last context is read although no \x08 closes it. ESC before "z" or at the end forms no
  // known escape.
  manager->LoadFromString("A\t/last\t/r1\r\n/r2\x08" "B\t\t/x\x1Bz\x1B");
  ASSERT_EQ(manager->GetContextCount(), 2);
  EXPECT_EQ(manager->GetContext("A")->LastFolders, (FolderLines{"/last"}));
  EXPECT_EQ(manager->GetContext("A")->RecentFolders, (FolderLines{"/r1", "/r2"}));
  EXPECT_EQ(manager->GetContext("B")->RecentFolders, (FolderLines{"/x\x1Bz\x1B"}));  // lone ESC kept
}

TEST_F(FolderManagerTest, LoadingClearsAndBoundsWhatItReads) {
  Store("Old");
  std::string recent;
  for (int i = 0; i < 40; ++i) recent += "/f" + std::to_string(i) + "\r\n";
  // "/b" is dropped because one last folder is kept, and the recent list stops at 25 of its 41
  // lines. "NoFields" has no tabs and becomes a context with empty lists.
  manager->LoadFromString("Ctx\t/a\r\n/b\t" + recent + "/F0\x08" "NoFields");
  // Loading removes the old contexts, so the current one must be reset too or it would point to
  // one that is gone.
  EXPECT_EQ(manager->GetCurrentContext(), nullptr);
  ASSERT_EQ(manager->GetContextCount(), 2);
  EXPECT_EQ(manager->GetContext("Ctx")->LastFolders, (FolderLines{"/a"}));
  EXPECT_EQ(manager->GetContext("Ctx")->RecentFolders.size(), 25u);
  EXPECT_EQ(manager->GetContext("NoFields")->RecentFolders, FolderLines{});

  manager->LoadFromString("");
  EXPECT_EQ(manager->GetContextCount(), 0);
  EXPECT_EQ(manager->SaveToString(), "");
}

}  // namespace
