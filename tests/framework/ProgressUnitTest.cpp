/*
 * Tests the progress model without the factory: a TProgress holds a stack of levels, each with its
 * own range, position and captions, and derives an overall fraction, a remaining time and events
 * from them. A change to a level raises the level's own event and, while the level belongs to a
 * progress, the progress's event too; a position change can also pump messages. Time comes from a
 * test clock that the fixture sets to 0, so elapsed times are exact. Levels are counted objects,
 * and several tests follow who holds them last.
 */
#include "framework/ProgressUnit.h"

#include "platform/Clock.h"
#include "platform/ProcessMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::int64_t MinuteMs = 60 * 1000;

int levelsDestroyed = 0;

class TTrackedLevel : public TSingleProgress {
  BV_CLASS(TTrackedLevel, TSingleProgress)
public:
  using TSingleProgress::TSingleProgress;
  ~TTrackedLevel() override { ++levelsDestroyed; }
};

class Progress : public ::testing::Test {
protected:
  void SetUp() override {
    SetTestClock(0);
    levelsDestroyed = 0;
  }
  // The hooks capture local variables of the tests by reference, so none may stay installed after
  // its test has returned.
  void TearDown() override {
    SetProcessMessagesHook(nullptr);
    ClearTestClock();
  }
};

TEST_F(Progress, WithoutLevelsTheFractionIsZeroAndNoTimeIsKnown) {
  TProgress progress;
  EXPECT_EQ(progress.GetOverallFraction(), 0.0);
  EXPECT_EQ(progress.GetRemainingTime(), -1.0);
}

// Worked from the innermost level outwards: its share of its range is added to the position above
// before dividing. For {3, 10} over {50, 100} that is (3 + 0.5) / 10 = 0.35. With three full
// levels the sum would be (3 + 1) / 3, hence the cap at 1.
TEST_F(Progress, OverallFractionWeighsEachLevelAsOneStepOfTheLevelAbove) {
  struct Level {
    std::int32_t position, max;
  };
  struct Case {
    std::vector<Level> levels;
    double expected;
  };
  const std::vector<Case> cases = {
      {{{3, 10}, {50, 100}}, 0.35},
      {{{3, 10}, {150, 100}}, 0.4},     // beyond Max counts as Max
      {{{5, 0}, {3, 10}}, 0.3},         // a level without range is skipped
      {{{3, 3}, {3, 3}, {3, 3}}, 1.0},  // never more than 1
      {{{7, 10}}, 0.7},
  };
  for (const Case& c : cases) {
    TProgress progress;
    for (const Level& l : c.levels) progress.AddLevel(0, l.max, "")->SetPosition(l.position);
    EXPECT_DOUBLE_EQ(progress.GetOverallFraction(), c.expected) << c.levels.size() << " levels";
  }
}

TEST_F(Progress, SettersRaiseTheirEventOnlyOnChange) {
  TSingleProgress* level = NewObject<TSingleProgress>(0, 100, "Cap");
  std::vector<std::string> heard;
  level->OnPositionChanged = [&](TObject* sender) {
    EXPECT_EQ(sender, static_cast<TObject*>(level));
    heard.push_back("position");
  };
  level->OnCaptionChanged = [&](TObject*) { heard.push_back("caption"); };
  level->OnMinMaxChanged = [&](TObject*, std::int32_t arg) { heard.push_back("minmax " + std::to_string(arg)); };

  // Each of these calls sets what is already there, so nothing may be heard. The second argument
  // of SetMin and SetMax is handed on to the event as its arg.
  level->SetPosition(0);
  level->SetCaption("Cap");
  level->SetSubCaption("");
  level->SetMin(0, 1);
  level->SetMax(100, 1);
  level->SetPositionAndSubCaption(0, "");
  EXPECT_TRUE(heard.empty());

  level->SetPosition(5);
  level->SetMin(-1, 7);
  level->SetMax(50, 8);
  level->SetCaption("Neu");
  level->SetPositionAndSubCaption(5, "Bild 1");  // the sub-caption travels with the position
  // Changes the sub-caption and then the position, from 5 to 8, which gives two events in that
  // order. Finish then goes to Max, which is 50 by now.
  level->StepBy("Bild 2", 3);
  level->Finish();
  std::vector<std::string> expected = {"position", "minmax 7", "minmax 8", "caption",
                                       "position", "caption",  "position", "position"};
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(level->GetPosition(), 50);
  EXPECT_EQ(level->GetSubCaption(), "Bild 2");
  level->Free();
}

TEST_F(Progress, PercentOfTheRangeAndZeroForAnEmptyRange) {
  TSingleProgress* level = NewObject<TSingleProgress>(10, 20, "");
  level->SetPosition(15);
  EXPECT_FLOAT_EQ(level->GetPercent(), 50.0f);
  // Leaves Min and Max both at 10 with the position at 15; the percentage must not divide by the
  // empty range.
  level->SetMax(10, 0);
  EXPECT_EQ(level->GetPercent(), 0.0f);
  level->Free();
}

// The remaining time is the elapsed time multiplied by the steps left and divided by the steps
// done. 22.5 minutes at 20 of 100 give 22.5 * 80 / 20 = 90 minutes. Hours run on past 24, as 12
// hours at 10 give 108, and 61.5 seconds are cut to 61, not rounded.
TEST_F(Progress, TextShowsTheRemainingTimeOnceThereIsProgress) {
  struct Case {
    std::int64_t elapsedMs;
    std::int32_t position;
    const char* expected;
  };
  const Case cases[] = {
      {90 * MinuteMs, 0, "Cap Sub"},  // at Min: nothing known yet
      {90 * MinuteMs, 50, "Cap Sub (verbleibende Zeit: 01:30:00)"},
      {45 * MinuteMs / 2, 20, "Cap Sub (verbleibende Zeit: 01:30:00)"},
      {12 * 60 * MinuteMs, 10, "Cap Sub (verbleibende Zeit: 108:00:00)"},
      {61 * 1000 + 500, 50, "Cap Sub (verbleibende Zeit: 00:01:01)"},
      {90 * MinuteMs, 100, "Cap Sub (verbleibende Zeit: 00:00:00)"},
  };
  // Elapsed times are chosen as exact binary fractions of a day, so that the
  // truncation to whole seconds is not at the mercy of rounding.
  for (const Case& c : cases) {
    // The level takes its start time when it is made, so the clock goes back first and is advanced
    // only afterwards.
    SetTestClock(0);
    TSingleProgress* level = NewObject<TSingleProgress>(0, 100, "Cap");
    level->SetSubCaption("Sub");
    level->SetShowRemainingTime(true);
    AdvanceTestClock(c.elapsedMs);
    level->SetPosition(c.position);
    EXPECT_EQ(level->GetText(), c.expected) << c.elapsedMs << " ms at " << c.position;
    level->Free();
  }
}

TEST_F(Progress, RemainingTimeAndItsStart) {
  TSingleProgress* level = NewObject<TSingleProgress>(0, 4, "");
  EXPECT_EQ(level->GetRemainingTime(), -1.0);
  EXPECT_EQ(level->GetText(), "");
  AdvanceTestClock(60 * MinuteMs);
  level->SetPosition(1);
  // The result is in days: one hour for 1 of 4 steps leaves three hours, 3 / 24.
  EXPECT_DOUBLE_EQ(level->GetRemainingTime(), 3.0 / 24);
  EXPECT_EQ(level->GetText(), "") << "the time is shown only on request";
  level->ResetStartTime();
  AdvanceTestClock(20 * MinuteMs);
  // After the reset only the new 20 minutes count, but the position is still measured from Min: 20
  // * 3 / 1 = 60 minutes.
  EXPECT_NEAR(level->GetRemainingTime(), 1.0 / 24, 1e-12);
  level->Free();
}

TEST_F(Progress, LevelChangesReachTheProgressEvents) {
  TProgress progress;
  std::vector<std::string> heard;
  auto listen = [&](const char* name) {
    return [&heard, name](TObject*, TSingleProgress* level) {
      heard.push_back(std::string(name) + ' ' + level->GetCaption());
    };
  };
  progress.OnProgressAdded = listen("added");
  progress.OnProgress = listen("progress");
  progress.OnCaptionChanged = listen("caption");
  progress.OnMinMaxChanged = listen("minmax");
  progress.OnProgressDelete = listen("delete");
  progress.OnProgressDeleted = [&](TObject* sender) {
    EXPECT_EQ(sender, static_cast<TObject*>(&progress));
    heard.push_back("deleted");
  };

  TSingleProgress* outer = progress.AddLevel(0, 10, "Ordner");
  TSingleProgress* inner = progress.AddLevel(0, 100, "Bild");
  EXPECT_EQ(progress.IndexOfLevel(outer), 0);
  EXPECT_EQ(progress.IndexOfLevel(inner), 1);
  inner->StepBy("Zeile", 1);
  outer->SetMax(20, 0);
  // The delete event comes while the level can still be read, as its caption is taken there; the
  // deleted event follows and carries no level. With false the level is not freed but passes to
  // the caller.
  progress.RemoveLevel(inner, false);
  std::vector<std::string> expected = {"added Ordner", "added Bild",    "caption Bild", "progress Bild",
                                       "minmax Ordner", "delete Bild", "deleted"};
  EXPECT_EQ(heard, expected);

  // The removed level is the caller's now and no longer tells the progress anything.
  EXPECT_EQ(progress.IndexOfLevel(inner), -1);
  heard.clear();
  inner->SetPosition(50);
  EXPECT_EQ(inner->GetPercent(), 50.0f);
  EXPECT_TRUE(heard.empty());
  // Although true asks for freeing, a level that is not in the list must stay alive; inner is
  // freed by hand below.
  progress.RemoveLevel(inner, true);  // not here: left alone
  EXPECT_TRUE(heard.empty());
  inner->Free();
}

TEST_F(Progress, LevelsDieWithTheirRemovalOrWithTheProgress) {
  auto* progress = NewObject<TProgress>();
  TSingleProgress* first = progress->AddLevelObject(NewObject<TTrackedLevel>(0, 1, "a"));
  progress->AddLevelObject(NewObject<TTrackedLevel>(0, 1, "b"));
  EXPECT_EQ(progress->AddLevelObject(first), first);
  EXPECT_EQ(progress->GetLevelCount(), 2) << "a level is added once";

  // Takes the pointer by reference and sets it to nullptr, so the caller keeps no address of a
  // freed level.
  progress->RemoveAndFreeLevel(first);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(levelsDestroyed, 1);
  progress->Free();
  EXPECT_EQ(levelsDestroyed, 2);
}

TEST_F(Progress, ALevelStillReferencedOutlivesItsRemovalAndItsProgress) {
  auto* progress = NewObject<TProgress>();
  TSingleProgress* level = progress->AddLevelObject(NewObject<TTrackedLevel>(0, 10, "a"));
  IPtr<ISingleProgress> held(level);
  try {
    level->Free();
    FAIL() << "an owned level freed while referenced";
  } catch (const Exception& e) {
    // The two references are the progress's and held. Freeing the progress gives back the first,
    // and the level lives on with the second.
    EXPECT_EQ(e.Message(), "Interface wird noch referenziert! 2 TTrackedLevel");
  }
  progress->Free();
  EXPECT_EQ(levelsDestroyed, 0);
  held->SetPosition(5);  // no progress to tell any more
  EXPECT_EQ(held->GetText(), "a ");
  held = nullptr;
  EXPECT_EQ(levelsDestroyed, 1);

  progress = NewObject<TProgress>();
  level = progress->AddLevelObject(NewObject<TTrackedLevel>(0, 10, "b"));
  held = level;
  progress->RemoveAndFreeLevel(level);
  // Still 1 from the first half of the test: the removal has only given up the progress's
  // reference.
  EXPECT_EQ(levelsDestroyed, 1);
  EXPECT_EQ(held->GetCaption(), "b");
  held = nullptr;
  EXPECT_EQ(levelsDestroyed, 2);
  progress->Free();
}

TEST_F(Progress, CancelTellsTheListenerFirst) {
  TProgress progress;
  // Starts as true so that a listener that is never called makes the test fail too.
  bool cancelledWhenHeard = true;
  progress.SetOnCancel([&](TObject*) { cancelledWhenHeard = progress.GetCancelled(); });
  progress.Cancel();
  EXPECT_FALSE(cancelledWhenHeard);
  EXPECT_TRUE(progress.GetCancelled());
  progress.SetCancelled(false);
  EXPECT_FALSE(progress.GetCancelled());
}

TEST_F(Progress, MessagesArePumpedAtMostOncePerDelay) {
  int pumps = 0;
  SetProcessMessagesHook([&] { ++pumps; });
  TProgress progress;
  TSingleProgress* level = progress.AddLevel(0, 1000, "");
  int progressEvents = 0;
  progress.OnProgress = [&](TObject*, TSingleProgress*) { ++progressEvents; };

  level->SetPosition(1);
  AdvanceTestClock(501);
  level->SetPosition(2);
  EXPECT_EQ(pumps, 0) << "pumping is off by default";

  progress.SetProcessMessages(true);
  struct Step {
    std::int64_t advanceMs;
    int pumpsAfter;
  };
  // The last pump was at construction (0); more than 500 ms must pass.
  for (Step s : {Step{0, 1}, Step{99, 1}, Step{400, 1}, Step{1, 1}, Step{1, 2}, Step{500, 2}, Step{1, 3}}) {
    AdvanceTestClock(s.advanceMs);
    level->StepBy("", 1);
    EXPECT_EQ(pumps, s.pumpsAfter) << "after " << TickCountMs() << " ms";
  }
  // Two moves before the loop and seven in it: the event comes with every move, pumped or not.
  EXPECT_EQ(progressEvents, 9);
}

TEST_F(Progress, PumpingSurvivesTheTickCounterWrapping) {
  int pumps = 0;
  SetProcessMessagesHook([&] { ++pumps; });
  SetTestClock(0xFFFFFF00);  // 256 ms before the 32-bit count wraps
  TProgress progress;
  progress.SetProcessMessages(true);
  TSingleProgress* level = progress.AddLevel(0, 10, "");
  // The 32-bit count is now 144. Taken as an unsigned difference, 144 - 0xFFFFFF00 is still 400
  // and below the delay; 101 ms more make 501.
  AdvanceTestClock(400);
  level->SetPosition(1);
  EXPECT_EQ(pumps, 0);
  AdvanceTestClock(101);
  level->SetPosition(2);
  EXPECT_EQ(pumps, 1);
}

TEST_F(Progress, PumpingWithoutAHookDoesNothing) {
  TProgress progress;
  progress.SetProcessMessages(true);
  // With no minimum delay the 10 ms below make a pump due, so the move does reach the missing
  // hook.
  progress.SetMinProcessMessagesDelay(0);
  TSingleProgress* level = progress.AddLevel(0, 10, "");
  AdvanceTestClock(10);
  level->SetPosition(1);
  EXPECT_EQ(level->GetPosition(), 1);
}

}  // namespace
