/*
 * Checks how a progress display turns the levels of a TProgress into stacked rows of child
 * widgets, each a caption label above a bar. Two tests use a bare display. The others share a
 * fixture whose display logs its events as strings, so one comparison shows which events came, for
 * which level and in what order. SetProgress joins display and component, and a level gets its row
 * whether it was added before or after that call. Controls are found by level through
 * GetProgressInfo, which gives null once the level is removed or the display detached.
 */
#include "framework/ui/ShowProgressUnit.h"

#include "framework/ui/FileLbl.h"
#include "framework/ui/VantoPrgrBr.h"

#include <QFont>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sized in pixels, not points, so that the heights expected below do not depend on the screen's
// resolution.
QFont DisplayFont(int pixels) {
  QFont font("DejaVu Sans");
  font.setPixelSize(pixels);
  return font;
}

// A row is the sum of bar, caption and border, and a hidden part adds nothing. The border stays
// even when both parts are hidden, which leaves 4. In the table the caption takes the font's pixel
// size plus 4: 12 gives 16, 17 gives 21, 9 gives 13.
TEST(ProgressDisplay, LevelHeightCountsTheShownParts) {
  struct TCase {
    bool ShowBar, ShowCaption;
    int BarHeight, Border, FontPixels;
    int Height;
  };
  const TCase cases[] = {
      {true, true, 20, 4, 12, 20 + 16 + 4},
      {false, true, 20, 4, 12, 16 + 4},
      {true, false, 20, 4, 12, 20 + 4},
      {false, false, 20, 4, 12, 4},
      {true, true, 10, 0, 17, 10 + 21},
      {true, true, 0, 2, 9, 13 + 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "bar " << c.ShowBar << " caption " << c.ShowCaption << " font "
                                    << c.FontPixels);
    // A new display for each case, so that no setting carries over from the one before.
    TProgressDisplay display;
    display.setFont(DisplayFont(c.FontPixels));
    display.SetShowProgressBar(c.ShowBar);
    display.SetShowCaption(c.ShowCaption);
    display.SetProgressBarHeight(c.BarHeight);
    display.SetBorder(c.Border);
    EXPECT_EQ(display.GetLevelHeight(), c.Height);
  }
}

// The fixture's rows of 40 rest on two of these defaults, the bar height of 20 and the border of
// 4.
TEST(ProgressDisplay, Defaults) {
  TProgressDisplay display;
  EXPECT_EQ(display.GetProgress(), nullptr);
  EXPECT_TRUE(display.GetShowCaption());
  EXPECT_TRUE(display.GetShowPercent());
  EXPECT_TRUE(display.GetShowProgressBar());
  EXPECT_EQ(display.GetProgressBarHeight(), 20);
  EXPECT_EQ(display.GetBorder(), 4);
  EXPECT_EQ(display.GetColorFirst(), clBlue);
  EXPECT_EQ(display.GetColorSecond(), clAqua);
  EXPECT_EQ(display.GetColorThird(), clWhite);
}

// A display 240 wide with a 12-pixel font: rows of 20 + 16 + 4.
class ProgressDisplayFollows : public ::testing::Test {
protected:
  void SetUp() override {
    // Made on the heap so that a test can destroy the display before the component it follows.
    Display = new TProgressDisplay;
    Display->resize(240, 300);
    Display->setFont(DisplayFont(12));
    Display->OnProgress = [this](TObject* sender, TSingleProgress* level) { Log("progress", sender, level); };
    Display->OnMinMaxChanged = [this](TObject* sender, TSingleProgress* level) { Log("minmax", sender, level); };
    Display->OnCaptionChanged = [this](TObject* sender, TSingleProgress* level) { Log("caption", sender, level); };
    Display->OnProgressAdded = [this](TObject* sender, TSingleProgress* level) { Log("added", sender, level); };
    Display->OnProgressDelete = [this](TObject* sender, TSingleProgress* level) { Log("delete", sender, level); };
    // The last three events name no level, so they are logged without a caption.
    Display->OnProgressDeleted = [this](TObject* sender) { Log("deleted", sender, nullptr); };
    Display->OnProgressFinished = [this](TObject* sender) { Log("finished", sender, nullptr); };
    Display->OnProgressCancel = [this](TObject* sender) { Log("cancel", sender, nullptr); };
  }
  // Runs before the fixture's members are destroyed, so the display goes before Progress does. A
  // test that has deleted the display itself must leave null here, which delete ignores.
  void TearDown() override { delete Display; }

  // An entry reads "what:caption", or just "what" without a level. The caption is read while the
  // event runs, so entries after a renaming carry the new name.
  void Log(const char* what, TObject* sender, TSingleProgress* level) {
    EXPECT_EQ(sender, static_cast<TObject*>(Display));
    Events.push_back(std::string(what) + (level != nullptr ? ":" + level->GetCaption() : std::string()));
  }
  // Null in two cases: the display has no record of the level, or it has one but captions are
  // switched off.
  TFileLabel* Label(TSingleProgress* level) {
    TProgressInfo* info = Display->GetProgressInfo(level);
    return info != nullptr ? info->CaptionLabel : nullptr;
  }
  TVantoProgressBar* Bar(TSingleProgress* level) {
    TProgressInfo* info = Display->GetProgressInfo(level);
    return info != nullptr ? info->Bar : nullptr;
  }
  // Counts direct children only, so widgets inside a label or bar would not add to it. With both
  // parts shown, a level accounts for two.
  int ChildCount() const {
    return static_cast<int>(Display->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size());
  }

  TProgress Progress;
  TProgressDisplay* Display = nullptr;
  std::vector<std::string> Events;
};

TEST_F(ProgressDisplayFollows, AddedLevelsGetALabelAndAVUBarStackedFromTheTop) {
  Display->SetProgress(&Progress);
  TSingleProgress* outer = Progress.AddLevel(0, 10, "Ordner");
  outer->SetPosition(4);
  TSingleProgress* middle = Progress.AddLevel(0, 0, "Bild");
  TSingleProgress* inner = Progress.AddLevel(5, 50, "Zeilen");
  // The position is set before the second level is added, so its event stands between the two
  // additions. The captions in the "added" entries show that a level already has its name when it
  // is announced.
  EXPECT_EQ(Events, (std::vector<std::string>{"added:Ordner", "progress:Ordner", "added:Bild", "added:Zeilen"}));

  const TSingleProgress* levels[] = {outer, middle, inner};
  for (int i = 0; i < 3; ++i) {
    TSingleProgress* level = const_cast<TSingleProgress*>(levels[i]);
    SCOPED_TRACE(level->GetCaption());
    ASSERT_NE(Label(level), nullptr);
    ASSERT_NE(Bar(level), nullptr);
    // Row i starts at 40 * i and its bar 16 below that: the third level has its label at 80 and
    // its bar at 96.
    EXPECT_EQ(Label(level)->geometry(), QRect(0, 40 * i, 240, 16));
    EXPECT_EQ(Bar(level)->geometry(), QRect(0, 40 * i + 16, 240, 20));
    EXPECT_EQ(Label(level)->GetFileName(), level->GetText());
    EXPECT_EQ(Label(level)->font(), Display->font());
    // There is no percent control, although GetShowPercent is true by default.
    EXPECT_EQ(Display->GetProgressInfo(level)->PercentControl, nullptr);
    EXPECT_EQ(Bar(level)->GetBitmapstyle(), pbsVUMeter);
    EXPECT_EQ(Bar(level)->GetColorBackground(), clBlack);
    EXPECT_EQ(Bar(level)->GetColorFirst(), clBlue);
    EXPECT_EQ(Bar(level)->GetColorSecond(), clAqua);
    EXPECT_EQ(Bar(level)->GetColorThird(), clWhite);
  }
  EXPECT_EQ(Bar(outer)->GetPosition(), 4);
  EXPECT_EQ(Bar(outer)->GetMax(), 10);
  // The level's Max is 0, but a bar keeps its own Max at 1 or more.
  EXPECT_EQ(Bar(middle)->GetMax(), 1);
  EXPECT_EQ(Bar(inner)->GetMin(), 5);
  EXPECT_EQ(Bar(inner)->GetMax(), 50);
  EXPECT_EQ(ChildCount(), 6);
}

TEST_F(ProgressDisplayFollows, SwitchesDecideTheControlsAndTheRows) {
  struct TCase {
    bool ShowBar, ShowCaption;
    int RowHeight;
  };
  // Row heights are 16 + 4, 20 + 4 and the bare border of 4. The last is not compared, as that
  // case has no control to measure.
  for (TCase c : {TCase{false, true, 20}, TCase{true, false, 24}, TCase{false, false, 4}}) {
    SCOPED_TRACE(testing::Message() << "bar " << c.ShowBar << " caption " << c.ShowCaption);
    TProgress progress;
    Display->SetShowProgressBar(c.ShowBar);
    Display->SetShowCaption(c.ShowCaption);
    Display->SetProgress(&progress);
    progress.AddLevel(0, 10, "a");
    // Only the second row shows the row height, since the first starts at 0 whatever the height
    // is.
    TSingleProgress* second = progress.AddLevel(0, 10, "b");
    EXPECT_EQ(Label(second) != nullptr, c.ShowCaption);
    EXPECT_EQ(Bar(second) != nullptr, c.ShowBar);
    if (c.ShowCaption) {
      EXPECT_EQ(Label(second)->geometry(), QRect(0, c.RowHeight, 240, 16));
    }
    if (c.ShowBar) {
      // Without a label the bar moves up to the top of its row, here y = 24.
      EXPECT_EQ(Bar(second)->geometry(), QRect(0, c.RowHeight, 240, 20));
    }
    // Detached while progress still exists, because it goes out of scope at the end of each round.
    // The next round then starts without rows.
    Display->SetProgress(nullptr);
  }
}

TEST_F(ProgressDisplayFollows, ProgressCaptionAndRangeReachTheControls) {
  Display->SetProgress(&Progress);
  TSingleProgress* level = Progress.AddLevel(0, 10, "Bilder");
  Events.clear();

  // This call and SetPositionAndSubCaption log only one caption event between them, yet the label
  // must show the new sub caption after each.
  level->StepBy("a.jpg", 3);
  EXPECT_EQ(Bar(level)->GetPosition(), 3);
  EXPECT_EQ(Label(level)->GetFileName(), "Bilder a.jpg");
  level->SetPositionAndSubCaption(5, "b.jpg");
  EXPECT_EQ(Bar(level)->GetPosition(), 5);
  EXPECT_EQ(Label(level)->GetFileName(), "Bilder b.jpg");

  level->SetCaption("Fotos");
  EXPECT_EQ(Label(level)->GetFileName(), "Fotos b.jpg");

  level->SetPosition(30);  // beyond Max: the bar stops at its end
  EXPECT_EQ(Bar(level)->GetPosition(), 10);
  // The level itself kept 30 while its bar stood at 10. Raising Max to 40 therefore brings the bar
  // to 30 without another SetPosition, and only a "minmax" entry is logged.
  level->SetMax(40, 0);
  EXPECT_EQ(Bar(level)->GetMax(), 40);
  EXPECT_EQ(Bar(level)->GetPosition(), 30);
  level->SetMin(2, 0);
  EXPECT_EQ(Bar(level)->GetMin(), 2);

  EXPECT_EQ(Events, (std::vector<std::string>{"caption:Bilder", "progress:Bilder", "progress:Bilder",
                                              "caption:Fotos", "progress:Fotos", "minmax:Fotos", "minmax:Fotos"}));
}

TEST_F(ProgressDisplayFollows, DeletingALevelFreesItsControlsAndMovesTheRestUp) {
  Display->SetProgress(&Progress);
  TSingleProgress* outer = Progress.AddLevel(0, 10, "a");
  TSingleProgress* inner = Progress.AddLevel(0, 10, "b");
  Progress.AddLevel(0, 10, "c");
  Events.clear();

  Progress.RemoveAndFreeLevel(outer);
  // The level can still be asked for its caption in the first event; the second comes without a
  // level.
  EXPECT_EQ(Events, (std::vector<std::string>{"delete:a", "deleted"}));
  EXPECT_EQ(ChildCount(), 4);
  // The second level takes over the first row: label at 0, bar at 16.
  EXPECT_EQ(Label(inner)->geometry(), QRect(0, 0, 240, 16));
  EXPECT_EQ(Bar(inner)->geometry(), QRect(0, 16, 240, 20));

  // False takes the level out without freeing it, so the test can go on using it and has to free
  // it itself.
  Progress.RemoveLevel(inner, false);
  EXPECT_EQ(Display->GetProgressInfo(inner), nullptr);
  EXPECT_EQ(ChildCount(), 2);
  // The level is the caller's again; the display no longer listens to it.
  inner->SetPosition(7);
  inner->Free();
}

TEST_F(ProgressDisplayFollows, FinishedAndCancelAreForwarded) {
  Display->SetProgress(&Progress);
  // Calls the handler that the display has installed in the component, so no level has to run to
  // its end.
  Progress.OnFinished(&Progress);
  Progress.Cancel();
  EXPECT_EQ(Events, (std::vector<std::string>{"finished", "cancel"}));
  EXPECT_TRUE(Progress.GetCancelled());
}

TEST_F(ProgressDisplayFollows, RowsFollowTheDisplaysWidth) {
  Display->SetProgress(&Progress);
  TSingleProgress* level = Progress.AddLevel(0, 10, "a");
  // Qt holds back the resize event of a hidden widget until it is shown. The display must be
  // visible for the new width to reach the rows at once.
  Display->show();
  Display->resize(100, 300);
  EXPECT_EQ(Label(level)->width(), 100);
  EXPECT_EQ(Bar(level)->width(), 100);
}

TEST_F(ProgressDisplayFollows, LongCaptionsAreElidedToTheWidth) {
  // Narrowed before the level exists, so the row is created at 120 and needs no resize event.
  Display->resize(120, 300);
  Display->SetProgress(&Progress);
  TSingleProgress* level = Progress.AddLevel(0, 10, "");
  level->SetSubCaption("/home/anna/bilder/urlaub/2026/sommer/strand.jpg");
  const std::string caption = Label(level)->GetCaption();
  // GetCaption gives the shortened text on show, while GetFileName keeps the full one. The cut
  // falls among the folders, and the file name, ten characters long, stays whole.
  EXPECT_NE(caption, level->GetText());
  EXPECT_NE(caption.find(".../"), std::string::npos) << caption;
  EXPECT_EQ(caption.substr(caption.size() - 10), "strand.jpg");
}

TEST_F(ProgressDisplayFollows, DetachingUnhooksAndFreesTheControls) {
  Display->SetProgress(&Progress);
  TSingleProgress* level = Progress.AddLevel(0, 10, "a");
  Display->SetProgress(nullptr);
  EXPECT_EQ(ChildCount(), 0);
  EXPECT_EQ(Display->GetProgressInfo(level), nullptr);
  EXPECT_FALSE(Progress.OnProgress);
  EXPECT_FALSE(Progress.OnMinMaxChanged);
  EXPECT_FALSE(Progress.OnCaptionChanged);
  EXPECT_FALSE(Progress.OnProgressAdded);
  EXPECT_FALSE(Progress.OnProgressDelete);
  EXPECT_FALSE(Progress.OnProgressDeleted);
  EXPECT_FALSE(Progress.OnFinished);
  EXPECT_FALSE(Progress.OnCancel);
  level->SetPosition(5);
  Progress.Cancel();
  // The level outlives the detaching, so moving it and cancelling would add entries if a handler
  // were still connected.
  EXPECT_TRUE(Events.empty() || Events.back() == "added:a");
}

TEST_F(ProgressDisplayFollows, AComponentOutlivingTheDisplayNoLongerCallsIt) {
  Display->SetProgress(&Progress);
  TSingleProgress* level = Progress.AddLevel(0, 10, "a");
  delete Display;
  // Keeps TearDown from deleting the display a second time.
  Display = nullptr;
  level->SetPosition(5);
  Progress.AddLevel(0, 1, "b");
  Progress.Cancel();
  EXPECT_EQ(Events, (std::vector<std::string>{"added:a"}));
}

TEST_F(ProgressDisplayFollows, AttachingShowsTheLevelsAlreadyThere) {
  TSingleProgress* outer = Progress.AddLevel(0, 10, "a");
  outer->SetPosition(6);
  TSingleProgress* inner = Progress.AddLevel(0, 5, "b");
  Display->SetProgress(&Progress);
  ASSERT_NE(Bar(outer), nullptr);
  // The position was set before the display was attached, so it has to be read from the level and
  // not from an event.
  EXPECT_EQ(Bar(outer)->GetPosition(), 6);
  ASSERT_NE(Bar(inner), nullptr);
  EXPECT_EQ(Bar(inner)->geometry(), QRect(0, 56, 240, 20));
}

// The levels' Data belongs to whoever made them: the display keeps its own.
TEST_F(ProgressDisplayFollows, LeavesTheLevelsDataAlone) {
  Display->SetProgress(&Progress);
  // Only the address matters: finding it unchanged after the row was made, used and removed shows
  // that the display stores nothing of its own there.
  int mine = 0;
  IPtr<ISingleProgress> level = static_cast<IProgress&>(Progress).AddLevel(0, 8, "x", &mine);
  EXPECT_EQ(level->GetData(), &mine);
  level->SetPosition(2);
  // GetProgressInfo takes the object, not the interface, so the level is fetched again by its
  // index.
  TSingleProgress* object = Progress.GetLevel(0);
  ASSERT_NE(Bar(object), nullptr);
  EXPECT_EQ(Bar(object)->GetPosition(), 2);
  static_cast<IProgress&>(Progress).RemoveLevel(level.get());
  EXPECT_EQ(Display->GetProgressInfo(object), nullptr);
  EXPECT_EQ(level->GetData(), &mine);
}

}  // namespace
