// The layout designer's editor base and item editor, through a small test
// editor over a picture object's movement path: the drag state machine and
// its undo step, selection and hit priorities, the mark operations, icons
// and marks on a bitmap, the menu form and an editor dying with its object.
#include "tests/slideshow/TestItemPreviewEditor.h"
#include "tests/views/SettingsTestTools.h"

#include "playback/designer/SlideShowObjectPreviewEditors.h"

#include "browser/services/HostServices.h"
#include "browser/services/TemporaryClipboardImp.h"
#include "browser/widgets/VantoSpinEdit.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/ModuleInstance.h"
#include "framework/StringTools.h"
#include "framework/ui/MessageEvents.h"
#include "playback/designer/PreviewEditorDummyFormUnit.h"
#include "playback/designer/PreviewEditorManualTypeInForm.h"
#include "playback/designer/RotateMovePathFormUnit.h"
#include "playback/designer/ScaleMovementPathFormUnit.h"

#include "framework/vcl/ClassRegistry.h"
#include "pictures/Bitmap32Imp.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/PreviewEditor.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/TextSlideShowObject.h"
#include "slideshow/TimeToValue.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Key i of a path made by MakeEditorPath lies at ((i + 1) · 100, 250) on a
// 1000 × 500 show area.
constexpr std::int32_t kEditorShowWidth = 1000;
// Together with the width of 1000 this makes the pixel arithmetic easy: keys are stored in
// millionths of the area, so one pixel is 1000 units across and 2000 units down.
constexpr std::int32_t kEditorShowHeight = 500;

// Gives the pixel where mark i of a MakeEditorPath path can be pressed. It matches that function's
// keys only: mark 3 is at (400, 250), since 400000 millionths of 1000 pixels is 400 and 500000
// millionths of 500 is 250.
TPoint MarkPixel(std::int32_t i) { return TPoint{(i + 1) * 100, 250}; }

// Replaces the path's keys with one per time, laid out left to right on the middle line. An editor
// that already holds the path is not told, which is why tests that change a path in use call
// RebuildScene or set the path again.
void MakeEditorPath(TTimeToRectValue* path, const std::vector<std::int32_t>& times) {
  path->ClearKeys();
  for (std::size_t i = 0; i < times.size(); ++i) {
    auto* key = NewObject<TTimeRectValue>();
    key->Time = times[i];
    // Millionths of the show width. Past the ninth key this would leave the area, as key 9 lies at
    // 1000000, the right edge; the tests here use at most seven keys.
    key->X = static_cast<std::int32_t>(i + 1) * 100000;
    key->Y = 500000;
    // A tenth of each side, which is 100 by 50 pixels on this area. Giving every key a size of its
    // own lets a test switch a single key to an inherited size and see the difference.
    key->Width = key->Height = 100000;
    path->AddKey(key);
  }
}

// Reads the times in path order, so one comparison checks the number of keys, their order and
// their times together.
std::vector<std::int32_t> KeyTimes(TTimeToValue* path) {
  std::vector<std::int32_t> times;
  for (int i = 0; i < path->GetCount(); ++i) times.push_back(path->GetKey(i)->Time);
  return times;
}

// Builds the mouse data for one point with show and paint box coordinates equal, as if the area
// were drawn unscrolled at the paint box's corner. The shift value is taken as it is, so the
// caller must include the pressed buttons.
TPreviewEditorInfo EditorInfoAt(TPoint p, std::uint32_t shift) {
  TPreviewEditorInfo info;
  info.X = info.PaintBoxX = p.X;
  info.Y = info.PaintBoxY = p.Y;
  info.Shift = shift;
  return info;
}

// Puts a test editor on a picture's movement path with seven marks two seconds apart, and counts
// what the editor reports. The mouse helpers call the editor directly, so no window or event loop
// takes part.
class PreviewEditorTest : public ::testing::Test {
public:
  void SetUp() override {
    Show.reset(NewObject<TSlideShow>());
    Picture = NewObject<TExtPicSlideShowObject>();
    // The show's list holds the picture from here on; the fixture keeps only a plain pointer,
    // which is good for as long as the picture stays in the list.
    Show->Objects()->Add(Picture);
    Path = Picture->GetPosition();
    MakeEditorPath(Path, {0, 2000, 4000, 6000, 8000, 10000, 12000});
    Editor.reset(NewObject<TTestItemPreviewEditor>());
    Editor->SetObject(Picture);
    Editor->SetDisplaySize(kEditorShowWidth, kEditorShowHeight);
    Editor->SetPath(Path);
    Editor->SetOnChange([this](IPreviewEditor*, std::int32_t) { ++Changes; });
    // Begin counts up and end counts down, so zero in TearDown means every update bracket that was
    // opened has been closed again.
    Editor->SetOnBeginUpdate([this](IPreviewEditor*) { ++Updates; });
    Editor->SetOnEndUpdate([this](IPreviewEditor*) { --Updates; });
    Editor->GetChangeNotifier()->Subscribe(TChangeHandler::Of<&PreviewEditorTest::Heard>(this), 0);
  }
  void TearDown() override {
    EXPECT_EQ(Updates, 0);
    // The editor goes before the show, because it points to the picture and the path that the show
    // holds.
    Editor.reset();
    Show.reset();
  }
  void Heard(IInterface*, std::intptr_t code, std::intptr_t) {
    // The code argument carries the address of a notification record. Only its code is copied out,
    // so nothing here depends on the record after the call returns.
    Codes.push_back(reinterpret_cast<const TPreviewEditorNotification*>(code)->Code);
  }

  // Presses with the left button added to whatever the caller passes, so this helper cannot send a
  // press of the right button alone; such a test builds its own info. The result tells whether the
  // editor took the press.
  bool Down(TPoint p, std::uint32_t shift = 0) {
    TPreviewEditorInfo info = EditorInfoAt(p, shift | pesLeft);
    return Editor->MouseDown(info);
  }
  // Unlike Down, this sends the shift value unchanged. A caller that passes its own value must add
  // pesLeft, or the editor sees a move with no left button held.
  void Move(TPoint p, std::uint32_t shift = pesLeft) {
    TPreviewEditorInfo info = EditorInfoAt(p, shift);
    Editor->MouseMove(info);
  }
  // The default has no pesLeft, since the button is already up when the release arrives.
  void Up(TPoint p, std::uint32_t shift = 0) {
    TPreviewEditorInfo info = EditorInfoAt(p, shift);
    Editor->MouseUp(info);
  }
  // Presses and releases in one place. A negative mark clicks at (50, 50), which is empty because
  // the marks lie on the line y = 250 and begin at x = 100.
  void Click(std::int32_t mark, std::uint32_t shift = 0) {
    const TPoint p = mark >= 0 ? MarkPixel(mark) : TPoint{50, 50};
    Down(p, shift);
    Up(p, shift);
  }
  void Select(std::vector<std::int32_t> indexes) {
    // The order of the indexes matters: the first one becomes the current mark. An empty list
    // passes a count of zero, which leaves no mark selected.
    Editor->SetSelection(indexes.data(), static_cast<std::int32_t>(indexes.size()));
  }
  std::int32_t KeyX(int i) { return static_cast<TTimeRectValue*>(Path->GetKey(i))->X; }
  int UndoSteps() { return Show->UndoList()->GetStepCount(); }

  TOwnedObject<TSlideShow> Show;
  TExtPicSlideShowObject* Picture = nullptr;
  TTimeToRectValue* Path = nullptr;
  TOwnedObject<TTestItemPreviewEditor> Editor;
  int Changes = 0;
  int Updates = 0;
  std::vector<std::uint16_t> Codes;
};

// The offset is measured from the press and not added up move by move. From (200, 250) the last
// move ends at (250, 250), so X grows by 50 pixels to 250000 and Y is back at 500000 although the
// first move went 10 pixels down.
TEST_F(PreviewEditorTest, ADragOfAMarkIsOneUndoStepAndUndoRestoresThePath) {
  Click(1);
  Codes.clear();
  // The click above already counted as a commit, so the counter starts again for the drag itself.
  Editor->Commits = 0;
  ASSERT_TRUE(Down(MarkPixel(1)));
  Move(TPoint{230, 260});
  Move(TPoint{250, 250});
  Up(TPoint{250, 250});
  EXPECT_EQ(KeyX(1), 250000);
  EXPECT_EQ(static_cast<TTimeRectValue*>(Path->GetKey(1))->Y, 500000);
  // One notification per mouse move, whereas the edit below is counted once for the whole drag;
  // that is what keeps the drag to a single undo step.
  EXPECT_EQ(Codes, (std::vector<std::uint16_t>{pencPositionChanged, pencPositionChanged}));
  EXPECT_EQ(Editor->Edits, 1);
  EXPECT_EQ(Editor->Commits, 1);
  ASSERT_EQ(UndoSteps(), 1);
  EXPECT_FALSE(Editor->IsDragging());
  // The marks follow the moved key.
  TPreviewEditorInfo info;
  EXPECT_EQ(Editor->GetItemAt(info, 250, 250), 1);

  ASSERT_TRUE(Show->UndoList()->Undo());
  // The object is fetched from the list again after the undo and not read through Picture or Path,
  // so the check does not rely on the old pointers still being the show's objects.
  TExtPicSlideShowObject* restored = static_cast<TExtPicSlideShowObject*>(Show->Objects()->Items(0));
  EXPECT_EQ(static_cast<TTimeRectValue*>(restored->GetPosition()->GetKey(1))->X, 200000);
}

// Each row starts with mark 1 selected at 200000, plays one sequence of mouse events and compares
// the counters. An edit and an undo step arise at the first real move, not at the press, so a
// plain click commits without leaving an undo step.
TEST_F(PreviewEditorTest, DragStateMachine) {
  struct Case {
    const char* Name;
    std::function<void(PreviewEditorTest&)> Run;
    std::int32_t KeyX;
    // DragSteps counts the moves that changed the path. UndoSteps stays at 1 in the cancelled
    // rows, since the step recorded when the drag began remains on the list although the keys are
    // put back.
    int Edits, Steps, Commits, Cancels, UndoSteps;
  };
  const std::vector<Case> cases = {
      {"a click without a move",
       [](PreviewEditorTest& t) {
         t.Down(MarkPixel(1));
         t.Up(MarkPixel(1));
       },
       200000, 0, 0, 1, 0, 0},
      {"the right button during the drag",
       [](PreviewEditorTest& t) {
         // The move to 240 begins the edit; the next one, with the right button also down, ends
         // the drag and returns the key to 200000.
         t.Down(MarkPixel(1));
         t.Move(TPoint{240, 250});
         t.Move(TPoint{260, 250}, pesLeft | pesRight);
         EXPECT_FALSE(t.Editor->IsDragging());
         // The release after a cancelled drag must count as neither a commit nor a second cancel,
         // so the row expects 0 and 1.
         t.Up(TPoint{260, 250}, pesRight);
       },
       200000, 1, 1, 0, 1, 1},
      {"the right button alone",
       [](PreviewEditorTest& t) {
         // Built by hand because Down would add the left button. The press is refused, and the
         // move and release that follow must then change no counter.
         TPreviewEditorInfo info = EditorInfoAt(MarkPixel(1), pesRight);
         EXPECT_FALSE(t.Editor->MouseDown(info));
         EXPECT_FALSE(t.Editor->IsDragging());
         t.Move(TPoint{260, 250}, pesRight);
         t.Up(TPoint{260, 250}, pesRight);
       },
       200000, 0, 0, 0, 0, 0},
      {"the right button pressed away from the mark during the drag",
       [](PreviewEditorTest& t) {
         t.Down(MarkPixel(1));
         t.Move(TPoint{240, 250});
         TPreviewEditorInfo info = EditorInfoAt(TPoint{50, 50}, pesLeft | pesRight);
         // While the left drag runs, a second press is taken even on empty space. It must not be
         // read as a click there, which would clear the selection, so mark 1 is still current
         // afterwards.
         EXPECT_TRUE(t.Editor->MouseDown(info));
         EXPECT_EQ(t.Editor->GetCurrent(), 1);
         t.Move(TPoint{50, 50}, pesLeft | pesRight);
         t.Up(TPoint{50, 50}, pesRight);
       },
       200000, 1, 1, 0, 1, 1},
      {"a press not taken leaves no drag behind",
       [](PreviewEditorTest& t) {
         // Ctrl on empty space keeps the selection and has nothing to drag, so the press is not
         // taken and no starting point may be remembered.
         EXPECT_FALSE(t.Down(TPoint{50, 50}, pesCtrl));
         EXPECT_FALSE(t.Editor->IsDragging());
         // The view sends nothing more for that press; the next one drags from its own place.
         t.Down(MarkPixel(1));
         // Measured from the new press at 200 this is 10 pixels and gives 210000. Measured from
         // the refused press at 50 it would be 160 pixels and give 360000.
         t.Move(TPoint{210, 250});
         t.Up(TPoint{210, 250});
       },
       210000, 1, 1, 1, 0, 1},
      {"a release with the right button",
       [](PreviewEditorTest& t) {
         t.Down(MarkPixel(1));
         t.Move(TPoint{240, 250});
         // A release that reports the right button cancels the drag in place of committing it, so
         // the 40 pixels already moved are taken back.
         t.Up(TPoint{240, 250}, pesRight);
       },
       200000, 1, 1, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The test framework has already run SetUp once and will run TearDown after the last row.
    // Calling them in this order keeps each pair matched and gives every row a new show, editor
    // and undo list.
    TearDown();
    SetUp();
    Click(1);
    // Selecting mark 1 by a click has counted a commit of its own, so all four counters are
    // cleared before the row's events.
    Editor->Edits = Editor->DragSteps = Editor->Commits = Editor->Cancels = 0;
    c.Run(*this);
    EXPECT_EQ(KeyX(1), c.KeyX);
    EXPECT_EQ(Editor->Edits, c.Edits);
    EXPECT_EQ(Editor->DragSteps, c.Steps);
    EXPECT_EQ(Editor->Commits, c.Commits);
    EXPECT_EQ(Editor->Cancels, c.Cancels);
    EXPECT_EQ(UndoSteps(), c.UndoSteps);
    // The marks hold the path's keys again after a cancel.
    TPreviewEditorInfo info;
    // Dividing by 1000 turns millionths into pixels on the 1000 pixel width: 210000 is looked for
    // at x = 210. The mark must be found where its key now lies, whether the drag was kept or
    // cancelled.
    EXPECT_EQ(Editor->GetItemAt(info, c.KeyX / 1000, 250), 1);
  }
}

// Each row is a series of clicks from an empty selection. With Shift the range runs from the
// anchor and not from the last click: after 1 and Shift on 4, Shift on 2 gives 1 and 2. Ctrl
// toggles one mark, and removing the current mark leaves none current even when others stay
// selected.
TEST_F(PreviewEditorTest, SelectionByClicksWithShiftAndCtrl) {
  struct Step {
    std::int32_t Mark;  // -1: empty space
    std::uint32_t Shift;
  };
  struct Case {
    const char* Name;
    std::vector<Step> Clicks;
    std::vector<std::int32_t> Selection;
    std::int32_t Current;
  };
  const std::vector<Case> cases = {
      {"a click", {{1, 0}}, {1}, 1},
      {"Shift from 1 to 4", {{1, pesShift}, {4, pesShift}}, {1, 2, 3, 4}, 4},
      {"then Ctrl+Shift on 6 adds", {{1, pesShift}, {4, pesShift}, {6, pesShift | pesCtrl}}, {1, 2, 3, 4, 5, 6}, 6},
      {"Shift narrows from the anchor", {{1, 0}, {4, pesShift}, {2, pesShift}}, {1, 2}, 2},
      {"Ctrl adds", {{1, 0}, {3, pesCtrl}}, {1, 3}, 3},
      {"Ctrl on the current mark removes it", {{1, 0}, {3, pesCtrl}, {3, pesCtrl}}, {1}, -1},
      {"empty space clears", {{1, 0}, {-1, 0}}, {}, -1},
      {"empty space with Shift keeps", {{1, 0}, {-1, pesShift}}, {1}, 1},
      {"empty space with Ctrl keeps", {{1, 0}, {-1, pesCtrl}}, {1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Editor->ResetSelection();
    // An empty selection after the reset leaves no mark selected or current, so no row can inherit
    // an anchor from the row before it.
    Select({});
    for (const Step& s : c.Clicks) Click(s.Mark, s.Shift);
    EXPECT_EQ(Editor->GetSelectionList(), c.Selection);
    EXPECT_EQ(Editor->GetCurrent(), c.Current);
  }
}

// A Ctrl press that deselects the current mark is still taken, but no mark is left to drag. The
// first move must therefore end the drag as a cancel, with no step and no change to the key.
TEST_F(PreviewEditorTest, CtrlOnTheCurrentMarkLeavesNoneAndItsDragCancelsItself) {
  Click(1);
  EXPECT_TRUE(Down(MarkPixel(1), pesCtrl));
  EXPECT_EQ(Editor->GetCurrent(), -1);
  Move(TPoint{260, 250}, pesLeft | pesCtrl);
  EXPECT_FALSE(Editor->IsDragging());
  EXPECT_EQ(Editor->Cancels, 1);
  EXPECT_EQ(Editor->DragSteps, 0);
  EXPECT_EQ(KeyX(1), 200000);
}

// With grips in one place the winner is chosen in order: the current mark, then a selected one if
// the editor prefers those, and otherwise the later mark, which is 3 here. In the row {0, 2} the
// current mark 0 lies elsewhere, so the selected mark 2 wins.
TEST_F(PreviewEditorTest, TheCurrentAndSelectedMarksWinOverlappingGrips) {
  // Marks 2 and 3 at the same place.
  static_cast<TTimeRectValue*>(Path->GetKey(3))->X = 300000;
  // The key was moved directly, so the scene must be rebuilt before the grips of marks 2 and 3
  // coincide.
  Editor->RebuildScene();
  struct Case {
    std::vector<std::int32_t> Selection;  // the first is current
    bool PreferSelected;
    std::int32_t Winner;
  };
  for (const Case& c : {Case{{}, true, 3}, Case{{2}, true, 2}, Case{{3, 2}, true, 3}, Case{{0, 2}, true, 2},
                        Case{{2}, false, 3}}) {
    Editor->PreferSelected = c.PreferSelected;
    Select(c.Selection);
    TPreviewEditorInfo info;
    IPtr<IGrip> grip;
    std::uint8_t kind = gkNone;
    // The two coordinates are far apart in the argument list: 300 is x and the last argument, 250,
    // is y, with the found grip and its kind returned between them.
    EXPECT_EQ(Editor->HitTestGrips(info, 300, grip, kind, 250), c.Winner) << testing::PrintToString(c.Selection);
    EXPECT_EQ(kind, gkMove);
  }
  TPreviewEditorInfo over = EditorInfoAt(TPoint{303, 247}, 0);
  TPreviewEditorInfo away = EditorInfoAt(TPoint{330, 250}, 0);
  // The point is 3 pixels off the marks in both directions and still hits a grip, while the other
  // one is 30 pixels to the right and misses, so it gets cursor 0.
  EXPECT_EQ(Editor->GetCursor(over), -22);
  EXPECT_EQ(Editor->GetCursor(away), 0);
}

// Adding after a mark that is not the last makes room by moving the later keys. With 0 and 4000
// and mark 0 current, the new key gets 2000 and the old second key goes to 6000, and the picture's
// duration grows with the path.
TEST_F(PreviewEditorTest, AddPointSitsTwoSecondsAfterTheCurrentMark) {
  MakeEditorPath(Path, {0, 4000});
  Editor->RebuildScene();
  Select({0});
  Codes.clear();
  Editor->AddPoint();
  EXPECT_EQ(KeyTimes(Path), (std::vector<std::int32_t>{0, 2000, 6000}));
  EXPECT_EQ(Editor->GetSelectionList(), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(Editor->GetCurrent(), 1);
  // Interpolated between the first mark and the moved second.
  EXPECT_GT(KeyX(1), 100000);
  EXPECT_LT(KeyX(1), 200000);
  EXPECT_EQ(Picture->GetDuration(), 6000);

  // Again after the new current mark; then after the last; the limit stops it.
  Editor->AddPoint();
  // The mark just added is current, so the next one goes to 2000 + 2000 = 4000 and the last key
  // moves from 6000 to 8000.
  EXPECT_EQ(KeyTimes(Path), (std::vector<std::int32_t>{0, 2000, 4000, 8000}));
  Select({3});
  Editor->AddPoint();
  // After the last mark there is nothing to move: the key is appended at 8000 + 2000 and the path
  // alone grows.
  EXPECT_EQ(Path->GetEndTime(), 10000);
  EXPECT_EQ(Picture->GetDuration(), 10000);
  EXPECT_EQ(Codes.back(), pencPathChangedDurationExtended);
  Editor->MaxKeyCount = 5;
  // The path already holds five keys, so the call must leave it as it is.
  Editor->AddPoint();
  EXPECT_EQ(Path->GetCount(), 5);
}

// The deletions follow one another on the same path, so the indexes of each selection refer to
// what the previous deletion left, from seven keys to five, three, two and then one.
TEST_F(PreviewEditorTest, DeletingMarks) {
  // The mark after the last deleted one becomes current, found by its key.
  TTimeValue* after = Path->GetKey(4);
  // The indexes are given in descending order on purpose: the result must not depend on the order
  // in which marks were selected. Marks 1 and 3 are the keys at 2000 and 6000.
  Select({3, 1});
  Editor->DeleteSelectedPoints();
  EXPECT_EQ(KeyTimes(Path), (std::vector<std::int32_t>{0, 4000, 8000, 10000, 12000}));
  // The key at 8000 moves from index 4 to 2 as two keys before it go. Comparing through the key
  // pointer shows that the same key is current, and not merely the same number.
  EXPECT_EQ(Editor->GetCurrent(), Path->IndexOfKey(after));
  EXPECT_EQ(Editor->GetSelectionList(), (std::vector<std::int32_t>{2}));

  // Deleting the last marks makes the nearest unselected one before them current.
  Select({3, 4});
  Editor->DeleteSelectedPoints();
  EXPECT_EQ(Editor->GetCurrent(), 2);

  // A mark inheriting its size takes the deleted one's.
  static_cast<TTimeRectValue*>(Path->GetKey(1))->Width = 300000;
  static_cast<TTimeRectValue*>(Path->GetKey(2))->Width = rsInheritPrevious;
  Select({1});
  Editor->DeleteSelectedPoints();
  // The key after the deleted one has moved up to index 1 and holds the 300000 it used to inherit.
  // Left as an inheriting key it would have shrunk to the 100000 of key 0.
  EXPECT_EQ(static_cast<TTimeRectValue*>(Path->GetKey(1))->Width, 300000);

  // All selected: one mark stays.
  Editor->SelectAll();
  Editor->DeleteSelectedPoints();
  EXPECT_EQ(Path->GetCount(), 1);
  EXPECT_EQ(Editor->LastMarksKept, 1);
  EXPECT_EQ(Editor->GetCurrent(), 0);
}

// ShiftKeyTimes moves a key together with all later ones and refuses a shift that would break the
// order of the times. The rows run on one path, so each starts from the result of the row before
// it.
TEST_F(PreviewEditorTest, RetimingScalingEdgesAndTransforming) {
  MakeEditorPath(Path, {0, 1000, 3000});
  Editor->RebuildScene();
  struct Case {
    std::int32_t Index, Delta;
    std::vector<std::int32_t> Times;
  };
  // Key 2 at 3000 may move neither to 0 nor to 1000, since key 1 is at 1000 and two keys may not
  // meet. Key 0 may not become negative, and index 3 does not exist. The two accepted rows move
  // 1000 and 3000 by 500, and then all three keys by 100.
  for (const Case& c : {Case{2, -3000, {0, 1000, 3000}}, Case{2, -2000, {0, 1000, 3000}}, Case{0, -1, {0, 1000, 3000}},
                        Case{3, 500, {0, 1000, 3000}}, Case{1, 500, {0, 1500, 3500}}, Case{0, 100, {100, 1600, 3600}}}) {
    Editor->ShiftKeyTimes(c.Index, c.Delta);
    EXPECT_EQ(KeyTimes(Path), c.Times) << c.Index << " " << c.Delta;
  }
  Select({1});
  // Setting an absolute time also carries the later keys along: key 1 goes from 1600 to 2000, a
  // shift of 400, so key 2 goes from 3600 to 4000.
  Editor->SetCurrentKeyTime(2000, false);
  EXPECT_EQ(KeyTimes(Path), (std::vector<std::int32_t>{100, 2000, 4000}));
  Codes.clear();
  // All times are scaled, the first included: 100, 2000 and 4000 become 50, 1000 and 2000. One
  // notification stands for the whole change.
  Editor->ScaleTimes(0.5f);
  EXPECT_EQ(KeyTimes(Path), (std::vector<std::int32_t>{50, 1000, 2000}));
  EXPECT_EQ(Codes, (std::vector<std::uint16_t>{pencTimesScaled}));

  Select({0, 2});
  // Only the selected marks 0 and 2 get the new type; mark 1 between them must stay smooth.
  Editor->SetEdgeType(etHard);
  EXPECT_EQ(Path->GetKey(0)->EdgeType, etHard);
  EXPECT_EQ(Path->GetKey(1)->EdgeType, etSmooth);
  EXPECT_EQ(Path->GetKey(2)->EdgeType, etHard);

  TMatrix4x4 half = IdentityMatrix4x4();
  // The matrix is applied about the area's origin and not its centre: key 2 at (300000, 500000)
  // comes to (150000, 250000), exactly half of both values.
  half[0][0] = half[1][1] = 0.5f;
  Editor->TransformPath(half);
  EXPECT_EQ(KeyX(2), 150000);
  EXPECT_EQ(static_cast<TTimeRectValue*>(Path->GetKey(2))->Y, 250000);
}

TEST_F(PreviewEditorTest, MarksAndIconsOnABitmap) {
  // The program's image cache, bitmaps and resources.
  InitializeHostServices();
  TOwnedObject<TBitmap32Imp> target(NewObject<TBitmap32Imp>());
  target->SetSize(kEditorShowWidth, kEditorShowHeight);
  // Counts the pixels that differ from the opaque black background, apart for the inside and the
  // outside of a rectangle. Right and Bottom are not part of the rectangle, and the outside count
  // is set anew by each call.
  auto changedPixels = [&](const TRect& inside, int& outside) {
    int count = 0;
    outside = 0;
    for (int y = 0; y < target->Height(); ++y)
      for (int x = 0; x < target->Width(); ++x)
        if (target->Pixel(x, y) != 0xFF000000u) {
          const bool in = x >= inside.Left && x < inside.Right && y >= inside.Top && y < inside.Bottom;
          (in ? count : outside)++;
        }
    return count;
  };

  // Only the lock, two pixels in from the rectangle's corner.
  target->Clear(0xFF000000);
  const IPtr<IBitmap32> lock = GetPreviewEditorIcon("MoveRectEditorLock");
  ASSERT_TRUE(lock);
  Editor->DrawMarkIcons(target.get(), TRect{10, 20, 200, 200}, {"", "MoveRectEditorLock"});
  int outside = 0;
  EXPECT_GT(changedPixels(TRect{12, 22, 12 + lock->GetWidth(), 22 + lock->GetHeight()}, outside), 0);
  EXPECT_EQ(outside, 0);

  // Every mark draws its icon and time; the current one its focused icon.
  for (const char* name : {"Smooth", "SmoothSelected", "SmoothFocused", "Edge", "EdgeSelected", "EdgeFocused"})
    EXPECT_TRUE(GetPreviewEditorIcon(name)) << name;
  target->Clear(0xFF000000);
  TPreviewEditorInfo info;
  info.ShowTarget = target.get();
  Editor->Paint(info);
  // A small window around mark 1 at (200, 250). The next line does the same for mark 6 at (700,
  // 250), the last one, so both an inner mark and the end of the path are seen to be drawn.
  EXPECT_GT(changedPixels(TRect{195, 244, 206, 256}, outside), 0);
  EXPECT_GT(changedPixels(TRect{695, 244, 706, 256}, outside), 0);

  // A path of one key shows no mark.
  MakeEditorPath(Path, {0});
  Editor->RebuildScene();
  target->Clear(0xFF000000);
  Editor->Paint(info);
  // With an empty rectangle every changed pixel falls to the outside count, so the two checks
  // together say that nothing at all was drawn.
  EXPECT_EQ(changedPixels(TRect{}, outside), 0);
  EXPECT_EQ(outside, 0);
  FinalizeHostServices();
}

// Stands in for the layout designer's context-menu form.
class TFakeEditorMenuForm : public TPreviewEditorDummyForm {
public:
  // Keeps a reference to the test's counter, which must outlive the form. The counter goes up here
  // and down in the destructor, so it shows how many forms exist at the moment.
  explicit TFakeEditorMenuForm(int& alive) : Alive(alive) { ++Alive; }
  ~TFakeEditorMenuForm() override {
    --Alive;
    // Tells the editor that the form is gone, so that it drops its pointer and asks for a new form
    // next time. No callback is set before an editor attaches, hence the check.
    if (Released) Released();
  }
  // Used both to attach an editor and, with a null editor, to let go of it. The callback is
  // replaced in the same call, so the form does not keep the one that leads to the old editor.
  void AttachEditor(TPreviewEditorBase* editor, std::function<void()> released) override {
    Editor = editor;
    Released = std::move(released);
  }
  void PrepareMenu() override { ++Prepared; }
  QMenu* GetMenu() override { return nullptr; }
  // Only notes the request. The test destroys the form itself later, which gives the time between
  // the editor's end and the form's end that the test wants to look at.
  void PostClose() override { Closing = true; }

  int& Alive;
  TPreviewEditorBase* Editor = nullptr;
  std::function<void()> Released;
  int Prepared = 0;
  bool Closing = false;
};

// Listens to an editor that is being destroyed, and asks it for its object from inside the call to
// see whether it can still answer.
struct EditorDestroyWitness {
  void Heard(IInterface* sender, std::intptr_t code, std::intptr_t) {
    ++Calls;
    Code = code;
    // The editor is still whole while its destroy notifier speaks.
    if (const IPtr<IPreviewEditor> editor = Query<IPreviewEditor>(sender)) EditedObject = editor->GetObject();
  }
  int Calls = 0;
  // Starts at a value the test does not expect, so the 0 checked later must have come from a real
  // call.
  std::intptr_t Code = -1;
  TSlideShowObject* EditedObject = nullptr;
};

TEST_F(PreviewEditorTest, TheMenuFormIsMadeOnceAndEditorsDieWithTheirObjects) {
  int alive = 0;
  std::vector<std::unique_ptr<TFakeEditorMenuForm>> forms;
  // The program's creator is set at its start: none for a moment.
  SetPreviewEditorMenuFormCreator(nullptr);
  // Without a creator the editor answers null and must not remember that as its form, since the
  // same editor has to deliver one as soon as a creator is set.
  EXPECT_EQ(Editor->GetMenuForm(), nullptr);
  // The vector owns the forms and the editor gets only a plain pointer. Because the test can
  // destroy a form at any time this way, the release callback is the editor's one sign that its
  // pointer is no longer good.
  SetPreviewEditorMenuFormCreator([&] {
    forms.push_back(std::make_unique<TFakeEditorMenuForm>(alive));
    return forms.back().get();
  });
  TPreviewEditorDummyForm* form = Editor->GetMenuForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Editor->GetMenuForm(), form);
  EXPECT_EQ(forms.back()->Editor, Editor.get());
  Editor->PreparePopupMenu();
  EXPECT_EQ(forms.back()->Prepared, 1);
  // The form destroyed first: the editor makes a new one next time.
  forms.clear();
  EXPECT_NE(Editor->GetMenuForm(), nullptr);
  // Exactly one form was made after the clear, which shows that the call above asked the creator
  // and did not hand back the destroyed form.
  EXPECT_EQ(forms.size(), 1u);

  // An object's editor with its form and notifier subscribers set, destroyed with the object.
  TExtPicSlideShowObject* other = NewObject<TExtPicSlideShowObject>();
  Show->Objects()->Add(other);
  // This editor belongs to its object, unlike the fixture's own, so removing the object from the
  // show is what ends it.
  TPreviewEditorBase* editor = other->GetEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->GetMenuForm(), nullptr);
  // The address is taken now, while the form just made is the last in the vector. The vector holds
  // pointers, so the form stays in place even when the vector grows.
  TFakeEditorMenuForm* otherForm = forms.back().get();
  EditorDestroyWitness witness;
  editor->GetDestroyNotifier()->Subscribe(TChangeHandler::Of<&EditorDestroyWitness::Heard>(&witness), 0);
  editor->GetChangeNotifier()->Subscribe(TChangeHandler::Of<&EditorDestroyWitness::Heard>(&witness), 1);
  Show->Objects()->Remove(other);
  // The witness listens to both notifiers but is called once, with code 0: the destroy notifier
  // speaks and the change notifier stays silent while the editor goes.
  EXPECT_EQ(witness.Calls, 1);
  EXPECT_EQ(witness.Code, 0);
  // Only the addresses are compared. The object is already gone here and must not be used through
  // this pointer.
  EXPECT_EQ(witness.EditedObject, other);
  EXPECT_TRUE(otherForm->Closing);
  // The form was detached before the editor ended, so its destructor has no callback into the dead
  // editor when the forms are cleared below.
  EXPECT_EQ(otherForm->Editor, nullptr);
  // The form closes later; it no longer reaches the dead editor.
  forms.clear();
  EXPECT_EQ(alive, 0);
  // The creator set above refers to this test's own variables and must not stay in place after it.
  // This call sets up the program's form again, which the menu tests below rely on.
  InitializePreviewEditorDummyFormUnit();
}

// --- the movement-rectangle and pan editors of the objects ---

// A rectangle key: centre, size, angle.
struct TRectKeySpec {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  float Angle = 0;
  // Compares every member exactly, the float angle included, so expected angles should be sums
  // that a float holds exactly, such as 15 + 15.
  bool operator==(const TRectKeySpec&) const = default;
};

// Lets the test framework print the keys in a failure message in readable form and not as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const TRectKeySpec& k) {
  return out << "(" << k.X << ", " << k.Y << ", " << k.Width << " x " << k.Height << ", " << k.Angle << "°)";
}

TRectKeySpec SpecOf(const TTimeValue* key) {
  // The cast is not checked, so this may be used only with keys of a rectangle path.
  const auto* rect = static_cast<const TTimeRectValue*>(key);
  return TRectKeySpec{rect->X, rect->Y, rect->Width, rect->Height, rect->Angle};
}

// Sets the keys one second apart without telling any editor. Negative sizes are stored as they
// are; they mark a size that follows another key.
void SetRectKeys(TTimeToRectValue* path, const std::vector<TRectKeySpec>& keys) {
  path->ClearKeys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    auto* key = NewObject<TTimeRectValue>();
    key->Time = static_cast<std::int32_t>(i) * 1000;
    key->X = keys[i].X;
    key->Y = keys[i].Y;
    key->Width = keys[i].Width;
    key->Height = keys[i].Height;
    key->Angle = keys[i].Angle;
    path->AddKey(key);
  }
}

// A picture with a camera pan and the editor it makes by class name, on a
// 1000 x 500 show area.
class RectEditorTest : public ::testing::Test {
public:
  void SetUp() override {
    Show.reset(NewObject<TSlideShow>());
    Picture = NewObject<TExtPicSlideShowObject>();
    Show->Objects()->Add(Picture);
    Path = Picture->GetPosition();
    // A plain pointer, because the editor lives and dies with the picture. It must not be deleted
    // here, nor used once the show is gone.
    Editor = dynamic_cast<TBaseExtBitmapPreviewEditor*>(Picture->GetEditor());
    ASSERT_NE(Editor, nullptr);
    Editor->SetDisplaySize(kEditorShowWidth, kEditorShowHeight);
    Editor->SetOnChange([this](IPreviewEditor*, std::int32_t) { ++Changes; });
    Editor->SetOnBeginUpdate([this](IPreviewEditor*) { ++Updates; });
    Editor->SetOnEndUpdate([this](IPreviewEditor*) { --Updates; });
    Editor->GetChangeNotifier()->Subscribe(TChangeHandler::Of<&RectEditorTest::Heard>(this), 0);
  }
  void TearDown() override {
    EXPECT_EQ(Updates, 0);
    // The fixture stops listening before the show takes the picture and its editor down, so
    // nothing sent during that reaches it. The handler has to name the same method and object as
    // the one subscribed in SetUp.
    Editor->GetChangeNotifier()->Unsubscribe(TChangeHandler::Of<&RectEditorTest::Heard>(this));
    Show.reset();
  }
  void Heard(IInterface*, std::intptr_t code, std::intptr_t) {
    Codes.push_back(reinterpret_cast<const TPreviewEditorNotification*>(code)->Code);
  }
  void Select(std::vector<std::int32_t> indexes) {
    Editor->SetSelection(indexes.data(), static_cast<std::int32_t>(indexes.size()));
  }
  std::vector<TRectKeySpec> Keys(TTimeToRectValue* path) {
    std::vector<TRectKeySpec> keys;
    for (int i = 0; i < path->GetCount(); ++i) keys.push_back(SpecOf(path->GetKey(i)));
    return keys;
  }

  TOwnedObject<TSlideShow> Show;
  TExtPicSlideShowObject* Picture = nullptr;
  TTimeToRectValue* Path = nullptr;
  TBaseExtBitmapPreviewEditor* Editor = nullptr;
  int Changes = 0;
  int Updates = 0;
  std::vector<std::uint16_t> Codes;
};

// The next mark: in the middle at half size without keys; a tenth of the
// area down and right of a single key; else the last step continued in
// tenths until it is a tenth of the area away (at most 101 tries), with the
// last key's size as stored.
TEST_F(RectEditorTest, CreateNextKeyPlacesTheNextMark) {
  // In the third row a step of 10000 has tenths of 1000, so it takes a hundred of them to get
  // 100000 away, to 600000. In the fourth each tenth is 20000 both ways: three reach about 84900
  // and four about 113100, hence 380000. With no step at all the tries run out and the mark stays
  // in place.
  const struct {
    const char* Name;
    std::vector<TRectKeySpec> Keys;
    TRectKeySpec Expected;
  } cases[] = {
      {"no keys", {}, {500000, 500000, 500000, 500000}},
      {"one key", {{300000, 400000, 200000, 100000}}, {400000, 500000, 200000, 100000}},
      {"a short step, ten times", {{490000, 500000, 200000, 100000}, {500000, 500000, -1, -1}},
       {600000, 500000, -1, -1}},
      {"a diagonal step", {{100000, 100000, 50000, 50000}, {300000, 300000, -2, -2}}, {380000, 380000, -2, -2}},
      {"two keys in one place", {{500000, 500000, 50000, 50000}, {500000, 500000, 70000, 60000}},
       {500000, 500000, 70000, 60000}},
  };
  for (const auto& c : cases) {
    SetRectKeys(Path, c.Keys);
    // The key is only made and not added to the path, so the test owns it and frees it at the end
    // of each row.
    const TOwnedObject<TTimeValue> key = Editor->CreateNextKey();
    ASSERT_NE(key.get(), nullptr) << c.Name;
    EXPECT_EQ(SpecOf(key.get()), c.Expected) << c.Name;
  }
}

// Typed-in numbers change every selected key (here 0 and 2, key 0 current)
// within one update bracket and one notification.
TEST_F(RectEditorTest, DirectInputChangesTheSelectedKeys) {
  using Op = std::function<void(TBaseExtBitmapPreviewEditor&)>;
  // Key 1 is not selected and must come through each row unchanged. Its height of 80000 differs
  // from the others, so a size taken over from it can be recognised.
  const std::vector<TRectKeySpec> start{
      {200000, 500000, 100000, 100000}, {500000, 500000, 100000, 80000}, {800000, 500000, 200000, 100000}};
  // For the left edge, key 0 spans 150000 to 250000; moving the left edge by -50000 and keeping
  // the right one gives 100000 to 250000, which is width 150000 about centre 175000. A height of
  // 100000 less 150000 would be negative and is stored as 1.
  const struct {
    const char* Name;
    Op Change;
    std::uint16_t Code;
    TRectKeySpec Key0;
    TRectKeySpec Key2;
  } cases[] = {
      {"X relative", [](auto& e) { e.SetX(10, true); }, pencPositionChanged, {200010, 500000, 100000, 100000},
       {800010, 500000, 200000, 100000}},
      {"Y absolute", [](auto& e) { e.SetY(250000, false); }, pencPositionChanged, {200000, 250000, 100000, 100000},
       {800000, 250000, 200000, 100000}},
      {"left edge relative, right edge kept", [](auto& e) { e.SetLeft(-50000, true); }, pencFrameChanged,
       {175000, 500000, 150000, 100000}, {775000, 500000, 250000, 100000}},
      {"width -1 is not given to key 0", [](auto& e) { e.SetWidth(-1, false); }, pencFrameChanged,
       {200000, 500000, 100000, 100000}, {800000, 500000, -1, 100000}},
      {"height relative stays at least 1", [](auto& e) { e.SetHeight(-150000, true); }, pencFrameChanged,
       {200000, 500000, 100000, 1}, {800000, 500000, 200000, 1}},
      {"angle relative adds up",
       [](auto& e) {
         // Two calls in a row show that a relative angle starts from the stored one: 15 and 15
         // make 30 for both selected keys.
         e.SetAngle(true, 15);
         e.SetAngle(true, 15);
       },
       pencFrameChanged, {200000, 500000, 100000, 100000, 30}, {800000, 500000, 200000, 100000, 30}},
      {"size of the predecessor, not for key 0", [](auto& e) { e.UseSizeOfPredecessor(); }, pencFrameChanged,
       {200000, 500000, 100000, 100000}, {800000, 500000, -1, -1}},
      {"own size from the key it followed",
       [](auto& e) {
         // The key first gives up its own size of 200000 by 100000. When it takes a size of its
         // own again it gets that of key 1, which it was following, and not the one it had before.
         e.UseSizeOfPredecessor();
         e.UseOwnSize();
       },
       pencFrameChanged, {200000, 500000, 100000, 100000}, {800000, 500000, 100000, 80000}},
  };
  for (const auto& c : cases) {
    SetRectKeys(Path, start);
    Select({0, 2});
    Codes.clear();
    c.Change(*Editor);
    EXPECT_EQ(Keys(Path)[0], c.Key0) << c.Name;
    EXPECT_EQ(Keys(Path)[1], start[1]) << c.Name;
    EXPECT_EQ(Keys(Path)[2], c.Key2) << c.Name;
    ASSERT_FALSE(Codes.empty()) << c.Name;
    // Only the last code is compared, because two of the rows make two changes and so may report
    // twice.
    EXPECT_EQ(Codes.back(), c.Code) << c.Name;
    EXPECT_EQ(Updates, 0) << c.Name;
  }
  // Without a current mark nothing changes.
  SetRectKeys(Path, start);
  // An empty selection also means no current mark, so neither the relative nor the absolute setter
  // may fall back on some key.
  Select({});
  Editor->SetX(10, true);
  Editor->SetWidth(5, false);
  EXPECT_EQ(Keys(Path), start);
}

// A resize drag changes only selected keys with a size of their own;
// keys whose size follows another key keep following, and still move.
TEST_F(RectEditorTest, ResizingSkipsKeysWithoutASizeOfTheirOwn) {
  SetRectKeys(Path, {{300000, 500000, 200000, 200000}, {700000, 500000, -2, -2}, {800000, 200000, 100000, -1}});
  Select({0, 1, 2});
  // Plays press, move and release as one drag. The release reuses the info of the move, so it
  // happens at the target point.
  const auto drag = [&](TPoint from, TPoint to) {
    TPreviewEditorInfo info = EditorInfoAt(from, pesLeft);
    ASSERT_TRUE(Editor->MouseDown(info));
    info = EditorInfoAt(to, pesLeft);
    Editor->MouseMove(info);
    Editor->MouseUp(info);
  };
  // Key 0's right grip, 50 pixels to the right.
  drag(TPoint{400, 250}, TPoint{450, 250});
  // The left edge stays at 200 pixels while the right one goes from 400 to 450, so the centre
  // becomes 325 and the width 250. The third key has a width of its own but a height that follows,
  // and it is left alone as a whole.
  EXPECT_EQ(Keys(Path), (std::vector<TRectKeySpec>{
                            {325000, 500000, 250000, 200000}, {700000, 500000, -2, -2}, {800000, 200000, 100000, -1}}));
  // Its move point, 100 pixels to the right: every selected key moves.
  drag(TPoint{325, 250}, TPoint{425, 250});
  // The same selection is moved this time, and all three centres gain 100000, whether or not the
  // key has its own size; the sizes stay as they were.
  EXPECT_EQ(Keys(Path), (std::vector<TRectKeySpec>{
                            {425000, 500000, 250000, 200000}, {800000, 500000, -2, -2}, {900000, 200000, 100000, -1}}));
}

// Deleting every mark keeps one, and the object's movement path starts
// over as one key over the whole area.
// Keys changed behind the editor's back (an undo, another view) move its
// grips all the same, also when a new key sits where the old one was freed.
TEST_F(RectEditorTest, GripsFollowKeysChangedWithoutANotice) {
  SetRectKeys(Path, {{500000, 500000, 400000, 400000}});
  // The frame is 400 by 200 pixels about (500, 250), which puts its top left corner at (300, 150).
  // At 800000 it becomes 800 by 400 pixels and the corner goes to (100, 50).
  TPreviewEditorInfo oldCorner = EditorInfoAt({300, 150}, 0);
  TPreviewEditorInfo newCorner = EditorInfoAt({100, 50}, 0);
  EXPECT_EQ(Editor->GripKindAt(oldCorner), gkTopLeft);
  auto* key = static_cast<TTimeRectValue*>(Path->GetKey(0));
  key->Width = 800000;
  key->Height = 800000;
  // Nothing was rebuilt or reported since the key changed, so the editor has to compare its grips
  // with the path's keys when it is asked.
  EXPECT_EQ(Editor->GripKindAt(newCorner), gkTopLeft);
  EXPECT_NE(Editor->GripKindAt(oldCorner), gkTopLeft);
}

TEST_F(RectEditorTest, DeletingTheLastMarkResetsThePath) {
  SetRectKeys(Path, {{200000, 300000, 100000, 100000}, {600000, 300000, 100000, 100000}});
  // A first key that does not begin at 0 shows that the time is reset along with the place and the
  // size.
  Path->GetKey(0)->Time = 500;
  Editor->SelectAll();
  Editor->DeleteSelectedPoints();
  ASSERT_EQ(Path->GetCount(), 1);
  EXPECT_EQ(Path->GetKey(0)->Time, 0);
  EXPECT_EQ(SpecOf(Path->GetKey(0)), (TRectKeySpec{500000, 500000, 1000000, 1000000}));
  EXPECT_EQ(Editor->GetCurrent(), 0);
}

// A path with a fixed set of marks: adding only reports, deleting does
// nothing, key 0 is the current key.
TEST_F(RectEditorTest, AnEditorThatCannotAddPointsReportsIt) {
  TOwnedObject<TTimeToRectValue> path(NewObject<TTimeToRectValue>());
  SetRectKeys(path.get(), {{200000, 300000, 100000, 100000}, {600000, 300000, 100000, 100000}});
  // Made after the path, so it is destroyed before it at the end of the test and never holds a
  // path that is already gone.
  TOwnedObject<TCantAddPointsMoveRectPreviewEditor> editor(NewObject<TCantAddPointsMoveRectPreviewEditor>());
  editor->SetPath(path.get());
  int reports = 0;
  editor->SetCannotAddPointHandler([&](IPreviewEditor* sender) {
    // Both sides are compared as the IPreviewEditor reached through TPreviewEditorBase, because
    // pointers to different bases of one object can have different addresses.
    EXPECT_EQ(sender, static_cast<IPreviewEditor*>(static_cast<TPreviewEditorBase*>(editor.get())));
    ++reports;
  });
  EXPECT_EQ(editor->GetCurrent(), 0);
  editor->AddPoint();
  editor->SelectAll();
  // Selecting all marks and deleting is the strongest case: not even the reduction to a single
  // mark may happen, and it is not reported either, so the count stays at one from AddPoint.
  editor->DeleteSelectedPoints();
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(path->GetCount(), 2);
  EXPECT_EQ(editor->GetCurrentKey(), path->GetKey(0));
  EXPECT_FALSE(editor->CanAddPoints());
  EXPECT_FALSE(editor->CanDeletePoints());
  EXPECT_TRUE(Editor->CanAddPoints());
}

// Switching to the camera pan: once per change, the pan path's last mark
// current and alone selected; every press is kept; the object is the
// whole area; and back.
TEST_F(RectEditorTest, PanModeEditsThePanPath) {
  SetRectKeys(Path, {{200000, 300000, 100000, 100000}, {600000, 300000, 100000, 100000}});
  TTimeToRectValue* pan = Picture->GetPanZoomPath();
  SetRectKeys(pan, {{500000, 500000, 1000000, 1000000}, {400000, 400000, 500000, 500000},
                    {600000, 600000, 500000, 500000}});
  // All movement marks are selected first, so the single selected pan mark checked below cannot be
  // left over from an untouched selection.
  Editor->SelectAll();
  const IPtr<IMovePanEditor> movePan = Query<IMovePanEditor>(static_cast<TPreviewEditorBase*>(Editor));
  ASSERT_TRUE(movePan);
  EXPECT_FALSE(movePan->QueryPanOption());
  // The point lies outside both movement frames, so the press is refused in movement mode. The
  // same point is used again in pan mode, where it must be taken.
  TPreviewEditorInfo outside = EditorInfoAt(TPoint{990, 490}, pesLeft);
  EXPECT_FALSE(Editor->MouseDown(outside));
  Editor->MouseUp(outside);

  Changes = 0;
  movePan->SetPanning(true);
  // The second call changes nothing and must not be reported, so Changes stays at 1.
  movePan->SetPanning(true);
  EXPECT_EQ(Changes, 1);
  EXPECT_TRUE(movePan->GetPanning());
  EXPECT_EQ(Editor->GetPath(), pan);
  EXPECT_EQ(Editor->GetCurrent(), 2);
  EXPECT_EQ(Editor->GetSelectionList(), std::vector<std::int32_t>{2});
  EXPECT_TRUE(Editor->DrawsObject());
  EXPECT_FALSE(Editor->QueryFrameOption());
  EXPECT_TRUE(Editor->MouseDown(outside));
  Editor->MouseUp(outside);
  TRect r;
  Editor->GetObjectRect(outside, r);
  EXPECT_EQ(r, (TRect{0, 0, kEditorShowWidth, kEditorShowHeight}));

  Changes = 0;
  movePan->SetPanning(false);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Editor->GetPath(), Path);
  EXPECT_EQ(Editor->GetCurrent(), 1);
  EXPECT_FALSE(Editor->DrawsObject());
  Editor->GetObjectRect(outside, r);
  // The rectangle comes from the movement path's first key, although its last key is current:
  // centre (200, 150) and size 100 by 50 pixels.
  EXPECT_EQ(r, (TRect{150, 125, 250, 175}));

  // Deleting the last pan mark gives the picture its whole-picture pan.
  movePan->SetPanning(true);
  Editor->SelectAll();
  Editor->DeleteSelectedPoints();
  ASSERT_EQ(pan->GetCount(), 1);
  EXPECT_EQ(pan->GetKey(0)->Time, 0);
  // The movement path keeps its two keys, so the deletion reached only the path being edited.
  EXPECT_EQ(Path->GetCount(), 2);
}

// In pan mode the show bitmap is veiled white (alpha 100) outside the
// selected frames, overlapping ones included, and only there.
TEST_F(RectEditorTest, PanModeVeilsOutsideTheSelectedFrames) {
  TTimeToRectValue* pan = Picture->GetPanZoomPath();
  // Frames (100..500, 100..300) and (300..700, 200..400) in pixels.
  SetRectKeys(pan, {{300000, 400000, 400000, 400000}, {500000, 600000, 400000, 400000}});
  Editor->SetPanning(true);
  Editor->SelectAll();
  TOwnedObject<TBitmap32Imp> show(NewObject<TBitmap32Imp>());
  show->SetSize(kEditorShowWidth, kEditorShowHeight);
  show->Clear(0xFF000000);
  TPreviewEditorInfo info;
  info.ShowBitmap = show.get();
  // The same bitmap serves as the show picture and as the drawing target, so the veil and what is
  // drawn over it can be read from one place.
  info.ShowTarget = show.get();
  Editor->Paint(info);
  // White at alpha 100 over black gives 255 · 100 / 255 = 100, or 0x64. The range of four either
  // way allows for rounding, and red and blue must be equal because the veil is neutral.
  const auto veiled = [&](std::int32_t x, std::int32_t y) {
    const TColor32 c = show->Pixel(x, y);
    const int red = (c >> 16) & 0xFF;
    return red >= 0x60 && red <= 0x68 && (c & 0xFF) == static_cast<TColor32>(red);
  };
  // The last two points lie within the box around both frames but in neither frame, so a veil cut
  // out by the common box would fail here.
  for (const TPoint p : {TPoint{800, 50}, TPoint{50, 450}, TPoint{600, 150}, TPoint{200, 350}})
    EXPECT_TRUE(veiled(p.X, p.Y)) << p.X << ", " << p.Y;
  // One point in the first frame only, one where the two overlap, and one in the second frame
  // only. The overlap must stay clear and not be veiled through being counted twice.
  for (const TPoint p : {TPoint{130, 130}, TPoint{450, 230}, TPoint{650, 380}})
    EXPECT_EQ(show->Pixel(p.X, p.Y), 0xFF000000u) << p.X << ", " << p.Y;

  // Only the current frame selected: the other one is veiled too.
  const std::int32_t one[] = {1};
  Editor->SetSelection(one, 1);
  show->Clear(0xFF000000);
  Editor->Paint(info);
  EXPECT_TRUE(veiled(130, 130));
  EXPECT_EQ(show->Pixel(650, 380), 0xFF000000u);
  // The movement mode veils nothing.
  Editor->SetPanning(false);
  show->Clear(0xFF000000);
  Editor->Paint(info);
  EXPECT_EQ(show->Pixel(800, 50), 0xFF000000u);
}

// Each object kind makes its editor by class name, with the paths and
// options of its kind.
TEST_F(RectEditorTest, ObjectsMakeTheirEditorsByName) {
  for (const char* name :
       {"TBaseBitmapPreviewEditor", "TBaseExtBitmapPreviewEditor", "TTextPreviewEditor", "TPicTextSoundPreviewEditor"})
    EXPECT_EQ(CreatePreviewEditorByName(name)->ClassType()->ClassName(), std::string(name));

  auto* text = NewObject<TTextSlideShowObject>();
  Show->Objects()->Add(text);
  // Queried through the interface, which is all the following checks need, so they do not depend
  // on the editor's class.
  const IPtr<IRectItemPreviewEditor> textEditor =
      Query<IRectItemPreviewEditor>(static_cast<IPreviewEditor*>(text->GetEditor()));
  ASSERT_TRUE(textEditor);
  EXPECT_TRUE(textEditor->GetSizeFromFirstOnly());
  EXPECT_EQ(textEditor->GetPath(), text->GetMovementPath());
  // A second mark on a text placed at the bottom places it by its path; the
  // new mark takes its size from the first.
  text->SetPlacementMode(tpmBottom);
  ASSERT_EQ(text->GetMovementPath()->GetCount(), 1);
  // The text's own path is edited, so the editor has to change the object's placement mode along
  // with it; otherwise the path would not decide where the text goes.
  textEditor->AddPoint();
  ASSERT_EQ(text->GetMovementPath()->GetCount(), 2);
  EXPECT_EQ(text->GetPlacementMode(), tpmLayoutRect);
  EXPECT_EQ(static_cast<TTimeRectValue*>(text->GetMovementPath()->GetKey(1))->Width, rsInheritPrevious);

  // The composite's picture and caption box as two fixed marks; moving the
  // caption mark moves the caption rectangle.
  auto* composite = NewObject<TPicTextSoundCompositeSlideShowObject>();
  Show->Objects()->Add(composite);
  composite->SetCaptionRect(TDoubleRect{0.25, 0.5, 0.75, 0.75});
  TPreviewEditorBase* editor = composite->GetEditor();
  ASSERT_TRUE(Query<ICantAddPointsEditor>(static_cast<IPreviewEditor*>(editor)));
  const IPtr<IRectItemPreviewEditor> compositeEditor = Query<IRectItemPreviewEditor>(static_cast<IPreviewEditor*>(editor));
  ASSERT_EQ(compositeEditor->GetPath()->GetCount(), 2);
  // The rectangle from 0.25 to 0.75 and 0.5 to 0.75 has its centre at (0.5, 0.625) and the size
  // 0.5 by 0.25, here in millionths.
  EXPECT_EQ(SpecOf(compositeEditor->GetPath()->GetKey(1)), (TRectKeySpec{500000, 625000, 500000, 250000}));
  const std::int32_t caption[] = {1};
  compositeEditor->SetSelection(caption, 1);
  // A tenth of the width to the right: the caption's edges go from 0.25 and 0.75 to 0.35 and 0.85,
  // while the top must not change.
  compositeEditor->SetX(100000, true);
  EXPECT_NEAR(composite->GetCaptionRect().Left, 0.35, 1e-9);
  EXPECT_NEAR(composite->GetCaptionRect().Right, 0.85, 1e-9);
  EXPECT_NEAR(composite->GetCaptionRect().Top, 0.5, 1e-9);
}

}  // namespace

// --- the context menu and the dialogs ---

namespace {

// The test editor as a rectangle editor whose path can be copied: the
// setters act on every selected mark, as the rectangle editors do.
class TTestRectPreviewEditor : public TTestItemPreviewEditor,
                               public IRectItemPreviewEditor,
                               public IMoveablePreviewEditor {
  BV_CLASS(TTestRectPreviewEditor, TTestItemPreviewEditor)
  BV_INTERFACES(TTestItemPreviewEditor, IRectItemPreviewEditor, IMoveablePreviewEditor)
public:
  TTestRectPreviewEditor() = default;

  // This and the following overrides only pass the call on to the test editor. They give each
  // method one implementation for the class, so calls through the rectangle and moveable
  // interfaces reach the same code as calls through the base.
  bool MouseMove(TPreviewEditorInfo& Info) override { return TTestItemPreviewEditor::MouseMove(Info); }
  bool MouseDown(TPreviewEditorInfo& Info) override { return TTestItemPreviewEditor::MouseDown(Info); }
  bool MouseUp(TPreviewEditorInfo& Info) override { return TTestItemPreviewEditor::MouseUp(Info); }
  bool QueryOptionA() override { return TTestItemPreviewEditor::QueryOptionA(); }
  bool QueryOptionB() override { return TTestItemPreviewEditor::QueryOptionB(); }
  std::int16_t GetCursor(TPreviewEditorInfo& Info) override { return TTestItemPreviewEditor::GetCursor(Info); }
  void GetObjectRect(TPreviewEditorInfo& Info, TRect& R) override { TTestItemPreviewEditor::GetObjectRect(Info, R); }
  void GetContentSize(std::int32_t& Width, std::int32_t& Height) override { TTestItemPreviewEditor::GetContentSize(Width, Height); }
  void PaintBeforeObject(TPreviewEditorInfo& Info) override { TTestItemPreviewEditor::PaintBeforeObject(Info); }
  void Paint(TPreviewEditorInfo& Info) override { TTestItemPreviewEditor::Paint(Info); }
  bool DrawsObject() override { return TTestItemPreviewEditor::DrawsObject(); }
  void DrawObject(TPreviewEditorInfo& Info) override { TTestItemPreviewEditor::DrawObject(Info); }
  void SetPrepared(bool Value) override { TTestItemPreviewEditor::SetPrepared(Value); }
  bool GetPrepared() override { return TTestItemPreviewEditor::GetPrepared(); }
  void SetObject(TSlideShowObject* Value) override { TTestItemPreviewEditor::SetObject(Value); }
  TSlideShowObject* GetObject() override { return TTestItemPreviewEditor::GetObject(); }
  void SetDisplaySize(std::int32_t Width, std::int32_t Height) override { TTestItemPreviewEditor::SetDisplaySize(Width, Height); }
  // The menu form's menu, as the moveable editors answer.
  QMenu* GetPopupMenu() override {
    TPreviewEditorDummyForm* form = GetMenuForm();
    // Without a creator for the menu form there is no form, and the answer is null.
    return form != nullptr ? form->GetMenu() : nullptr;
  }
  void PreparePopupMenu() override { TTestItemPreviewEditor::PreparePopupMenu(); }
  IInterface* QueryReserved() override { return TTestItemPreviewEditor::QueryReserved(); }
  void ObjectChanged() override { TTestItemPreviewEditor::ObjectChanged(); }
  void SetOnChange(TPreviewEditorChangeEvent Value) override { TTestItemPreviewEditor::SetOnChange(std::move(Value)); }
  TPreviewEditorChangeEvent GetOnChange() override { return TTestItemPreviewEditor::GetOnChange(); }
  void SetOnBeginUpdate(TPreviewEditorEvent Value) override { TTestItemPreviewEditor::SetOnBeginUpdate(std::move(Value)); }
  TPreviewEditorEvent GetOnBeginUpdate() override { return TTestItemPreviewEditor::GetOnBeginUpdate(); }
  void SetOnEndUpdate(TPreviewEditorEvent Value) override { TTestItemPreviewEditor::SetOnEndUpdate(std::move(Value)); }
  TPreviewEditorEvent GetOnEndUpdate() override { return TTestItemPreviewEditor::GetOnEndUpdate(); }
  void SetCannotAddPointHandler(TPreviewEditorEvent Value) override { TTestItemPreviewEditor::SetCannotAddPointHandler(std::move(Value)); }
  TPreviewEditorEvent GetCannotAddPointHandler() override { return TTestItemPreviewEditor::GetCannotAddPointHandler(); }
  IPtr<IChangeNotifier> GetChangeNotifier() override { return TTestItemPreviewEditor::GetChangeNotifier(); }
  IPtr<IChangeNotifier> GetDestroyNotifier() override { return TTestItemPreviewEditor::GetDestroyNotifier(); }
  void AddPoint() override { TTestItemPreviewEditor::AddPoint(); }
  void DeleteSelectedPoints() override { TTestItemPreviewEditor::DeleteSelectedPoints(); }
  TTimeRectValue* GetCurrentKey() override { return TTestItemPreviewEditor::GetCurrentKey(); }
  void SetEdgeType(std::uint8_t EdgeType) override { TTestItemPreviewEditor::SetEdgeType(EdgeType); }
  void SetCurrentKeyTime(std::int32_t Time, bool Relative) override { TTestItemPreviewEditor::SetCurrentKeyTime(Time, Relative); }
  void SetSelection(const std::int32_t* Indexes, std::int32_t Count) override { TTestItemPreviewEditor::SetSelection(Indexes, Count); }
  void SelectAll() override { TTestItemPreviewEditor::SelectAll(); }
  void ScaleTimes(float Factor) override { TTestItemPreviewEditor::ScaleTimes(Factor); }
  void TransformPath(const TMatrix4x4& Matrix) override { TTestItemPreviewEditor::TransformPath(Matrix); }
  TTimeToRectValue* GetPath() override { return TTestItemPreviewEditor::GetPath(); }
  void SetPath(TTimeToRectValue* P) override { TTestItemPreviewEditor::SetPath(P); }
  void ResetSelection() override { TTestItemPreviewEditor::ResetSelection(); }
  void SetMovementPath(TTimeToRectValue* P) override { TTestItemPreviewEditor::SetMovementPath(P); }


  // The four setters for the centre and size share SetField and differ only in the member they
  // name. The setters for the edges and the angle do nothing here, so a test cannot see an effect
  // through them.
  void SetX(std::int32_t Value, bool Relative) override { SetField(&TTimeRectValue::X, Value, Relative); }
  void SetY(std::int32_t Value, bool Relative) override { SetField(&TTimeRectValue::Y, Value, Relative); }
  void SetLeft(std::int32_t, bool) override {}
  void SetTop(std::int32_t, bool) override {}
  void SetRight(std::int32_t, bool) override {}
  void SetBottom(std::int32_t, bool) override {}
  void SetWidth(std::int32_t Value, bool Relative) override { SetField(&TTimeRectValue::Width, Value, Relative); }
  void SetHeight(std::int32_t Value, bool Relative) override { SetField(&TTimeRectValue::Height, Value, Relative); }
  void SetAngle(bool, float) override {}
  bool QueryFrameOption() override { return true; }
  void UseOwnSize() override {}
  void UseSizeOfPredecessor() override {}
  void SetAspectMode(std::uint8_t) override {}
  bool GetSizeFromFirstOnly() override { return SizeFromFirstOnly; }

  // Only counts the calls, which is enough to see that a menu item reached the editor. No path is
  // copied or pasted.
  void CopyPath() override { ++Copies; }
  void PastePath() override { ++Pastes; }
  bool CanPastePath() override { return CanPaste; }
  // Says yes whatever the path holds. The menu must therefore look at the marks as well, as the
  // row with a single mark expects deleting to be disabled all the same.
  bool CanAddPoints() override { return true; }
  bool CanDeletePoints() override { return true; }
  TPreviewEditorPathEvent GetOnCopyPath() override { return nullptr; }
  void SetOnCopyPath(TPreviewEditorPathEvent) override {}
  TPreviewEditorPathEvent GetOnPastePath() override { return nullptr; }
  void SetOnPastePath(TPreviewEditorPathEvent) override {}
  TPreviewEditorQueryEvent GetOnCanPastePath() override { return nullptr; }
  void SetOnCanPastePath(TPreviewEditorQueryEvent) override {}

  // A change as the editors report one.
  void Changed() { NotifyCode(pencPathChanged); }

  bool SizeFromFirstOnly = false;
  bool CanPaste = false;
  int Copies = 0;
  int Pastes = 0;

private:
  // Writes one member of every selected key, either adding the value or replacing it, with no
  // limits applied. The notification comes once, after the loop, so listeners see all keys
  // changed; it is sent for an empty selection too.
  void SetField(std::int32_t TTimeRectValue::*field, std::int32_t value, bool relative) {
    for (std::int32_t i : GetSelectionList()) {
      auto* key = static_cast<TTimeRectValue*>(Path->GetKey(i));
      key->*field = relative ? key->*field + value : value;
    }
    Changed();
  }
};

// Adds only the interface and leaves CanAddPoints answering yes, so what the menu disables for
// this editor must come from the interface query.
class TTestCantAddRectPreviewEditor : public TTestRectPreviewEditor, public ICantAddPointsEditor {
  BV_CLASS(TTestCantAddRectPreviewEditor, TTestRectPreviewEditor)
  BV_INTERFACES(TTestRectPreviewEditor, ICantAddPointsEditor)
public:
  TTestCantAddRectPreviewEditor() = default;
};

// A modal dialog that is about to open gets answered from the event loop.
template <class Dialog>
void AnswerNextDialog(std::function<void(Dialog*)> answer) {
  // Has to be called before the action that opens the dialog, because that action does not return
  // until the dialog closes. The timer fires inside the dialog's own event loop, and the answer is
  // captured by copy as this function has returned by then.
  QTimer::singleShot(0, [answer] {
    auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // The answer must close the dialog, by OK or Cancel, or the action that opened it would go on
    // waiting.
    answer(dialog);
  });
}

// Adds a rectangle editor on the same picture and path and a clipboard of its own. The base
// fixture's editor stays, and serves as the one that has no rectangle interface.
class PreviewEditorMenuTest : public PreviewEditorTest {
public:
  void SetUp() override {
    PreviewEditorTest::SetUp();
    MakeEditorPath(Path, {0, 2000, 4000});
    Rect.reset(NewObject<TTestRectPreviewEditor>());
    Attach(Rect.get());
    Clipboard = MakeRef<TTemporaryClipboard>();
    // The dialogs look the clipboard up in the factory. A new one for each test keeps a remembered
    // rotation angle from reaching the next test.
    GetInterfaceFactory()->RegisterSingleton(IIDOf<ITemporaryClipboard>(),
                                             static_cast<ITemporaryClipboard*>(Clipboard.get()), HInstance());
  }
  void TearDown() override {
    GetInterfaceFactory()->UnregisterInterface(IIDOf<ITemporaryClipboard>());
    Rect.reset();
    Editor.reset();
    // Menu forms close by a delayed delete, which needs an event loop to run. Sending those events
    // by hand, after both editors have gone, removes the forms before the show is taken down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PreviewEditorTest::TearDown();
  }
  void Attach(TTestRectPreviewEditor* editor) {
    editor->SetObject(Picture);
    editor->SetDisplaySize(kEditorShowWidth, kEditorShowHeight);
    editor->SetPath(Path);
  }
  TPreviewEditorDummyFormImp* FormOf(TPreviewEditorBase* editor) {
    // The cast is not checked and relies on the program's own form creator being in place.
    return static_cast<TPreviewEditorDummyFormImp*>(editor->GetMenuForm());
  }
  TTimeRectValue* Key(int i) { return static_cast<TTimeRectValue*>(Path->GetKey(i)); }
  void SelectMarks(std::vector<std::int32_t> indexes) {
    // Selects in the rectangle editor, while the inherited Select acts on the base fixture's
    // editor. The two have separate selections on one path.
    Rect->SetSelection(indexes.data(), static_cast<std::int32_t>(indexes.size()));
  }

  TOwnedObject<TTestRectPreviewEditor> Rect;
  IPtr<TTemporaryClipboard> Clipboard;
};

}  // namespace

// Which items the menu offers for each kind of editor and mark; the radio
// items show the current mark's size and curve type.
TEST_F(PreviewEditorMenuTest, ItemsAreEnabledForTheEditorAndItsMark) {
  TOwnedObject<TTestCantAddRectPreviewEditor> cannot(NewObject<TTestCantAddRectPreviewEditor>());
  Attach(cannot.get());
  struct Case {
    const char* Name;
    TPreviewEditorBase* EditorOf;
    std::function<void()> Prepare;
    // Delete, curve type, duration, frame size, select all, paste.
    std::array<bool, 6> Enabled;
  };
  const std::function<void()> none = [] {};
  // The rows share one path, and the one with a single mark replaces it, so their order matters.
  // Setting the path to null and back makes the editor take up the changed keys. With both keys at
  // time 0 there is no length to scale, so only the duration item is off there.
  const Case cases[] = {
      {"rectangle, middle mark", Rect.get(), [&] { SelectMarks({1}); }, {true, true, true, true, true, false}},
      {"first mark has no frame choice", Rect.get(), [&] { SelectMarks({0}); }, {true, true, true, false, true, false}},
      {"sizes follow the first", Rect.get(), [&] { SelectMarks({1}); Rect->SizeFromFirstOnly = true; },
       {true, true, true, false, true, false}},
      {"a copied path", Rect.get(), [&] { SelectMarks({1}); Rect->CanPaste = true; }, {true, true, true, true, true, true}},
      {"one mark", Rect.get(), [&] { MakeEditorPath(Path, {0}); Rect->SetPath(nullptr); Rect->SetPath(Path); },
       {false, false, false, false, false, false}},
      {"path of no duration", Rect.get(),
       [&] { MakeEditorPath(Path, {0, 0}); Rect->SetPath(nullptr); Rect->SetPath(Path); SelectMarks({1}); },
       {true, true, false, true, true, false}},
      {"cannot add points", cannot.get(), [&] { const std::int32_t one = 1; cannot->SetSelection(&one, 1); },
       {false, false, false, false, false, false}},
      {"no rectangle editor", Editor.get(), [&] { Select({1}); }, {false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    // The two flags are put back before each row, so only the path carries over from one row to
    // the next.
    Rect->SizeFromFirstOnly = false;
    Rect->CanPaste = false;
    c.Prepare();
    TPreviewEditorDummyFormImp* form = FormOf(c.EditorOf);
    ASSERT_NE(form, nullptr) << c.Name;
    c.EditorOf->PreparePopupMenu();
    const std::array<bool, 6> enabled = {
        form->MoveDeletePointMenuItem->isEnabled(), form->EdgeKindeMenuItem->menuAction()->isEnabled(),
        form->ScalePathLengthMenuItem->isEnabled(), form->MovePointBorderMenuItem->menuAction()->isEnabled(),
        form->MovePointSelectAllMenuItem->isEnabled(), form->InsertPathMenuItem->isEnabled()};
    EXPECT_EQ(enabled, c.Enabled) << c.Name;
    // Adding stays on offer in every row, even for the editor with fixed marks, where choosing it
    // leads to the report and not to a new mark.
    EXPECT_TRUE(form->MoveAddPointMenuItem->isEnabled()) << c.Name;
    EXPECT_FALSE(form->Seitenverhltnis1->menuAction()->isVisible()) << c.Name;
  }

  MakeEditorPath(Path, {0, 2000, 4000});
  Rect->SetPath(nullptr);
  Rect->SetPath(Path);
  SelectMarks({2});
  Key(2)->Width = rsInheritPrevious;
  Key(2)->EdgeType = etHard;
  TPreviewEditorDummyFormImp* form = FormOf(Rect.get());
  // The key was changed directly, without a notice, so the menu has to read the mark's state when
  // it is updated.
  form->UpdatePopupMenu();
  EXPECT_TRUE(form->BorderUseSizeFromPrevMenuItem->isChecked());
  EXPECT_TRUE(form->EdgeTypeHardMenuItem->isChecked());
  form->CopyPathMenuItem->trigger();
  form->MovePointSelectAllMenuItem->trigger();
  EXPECT_EQ(Rect->Copies, 1);
  EXPECT_EQ(Rect->GetSelectionList().size(), 3u);

  // A closed form goes; the editor makes a new one on its next use.
  form->PostClose();
  // PostClose only schedules the deletion; this carries it out. The pointer form must not be used
  // after this line.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  TPreviewEditorDummyFormImp* again = FormOf(Rect.get());
  ASSERT_NE(again, nullptr);
  again->MovePointSelectAllMenuItem->trigger();
  // The new form is tied to the same editor, so its items act on the same marks as those of the
  // old one.
  EXPECT_EQ(again->Editor(), Rect.get());
}

// The path transforms turn and mirror about the centre of the show area;
// "Pfad drehen" with 90 degrees clockwise equals the fixed quarter turn and
// is remembered for the next time.
TEST_F(PreviewEditorMenuTest, TransformsTurnAndMirrorAboutTheCentre) {
  TPreviewEditorDummyFormImp* form = FormOf(Rect.get());
  ASSERT_NE(form, nullptr);
  // Puts one key right of the centre, runs the menu item and returns where the key ends up, so
  // each item starts from the same point.
  const auto pointAfter = [&](QAction* item) {
    MakeEditorPath(Path, {0});
    Key(0)->X = 900000;
    Key(0)->Y = 500000;
    item->trigger();
    return std::pair{Key(0)->X, Key(0)->Y};
  };
  struct Case {
    QAction* Item;
    std::int32_t X, Y;
  };
  // The key is 400000 right of the centre. Turned clockwise it lies 400000 below, at (500000,
  // 900000), in shares of the area and not in pixels, as the area is not square. Mirroring top to
  // bottom leaves it in place because it is on the middle line.
  for (const Case& c : {Case{form->Rotate90ClockwiseMenuItem, 500000, 900000},
                        Case{form->Rotate90UnclockwiseMenuItem, 500000, 100000},
                        Case{form->Rotate180MenuItem, 100000, 500000},
                        Case{form->MirrorHorzMenuItem, 100000, 500000},
                        Case{form->MirrorVertMenuItem, 900000, 500000}}) {
    const auto [x, y] = pointAfter(c.Item);
    // A difference of one millionth is allowed, as the matrix calculates with floating point
    // numbers.
    EXPECT_NEAR(x, c.X, 1) << c.Item->objectName().toStdString();
    EXPECT_NEAR(y, c.Y, 1) << c.Item->objectName().toStdString();
  }
  MakeEditorPath(Path, {0});
  Key(0)->X = 100000;
  Key(0)->Y = 300000;
  form->MirrorHorzMenuItem->trigger();
  EXPECT_EQ(Key(0)->X, 900000);
  EXPECT_EQ(Key(0)->Y, 300000);

  MakeEditorPath(Path, {0, 2000, 4000});
  form->Rotate90ClockwiseMenuItem->trigger();
  std::vector<std::pair<std::int32_t, std::int32_t>> fixed;
  // Keeps the result of the fixed quarter turn as the measure for the dialog. Key 0, for one, goes
  // from (100000, 500000) to (500000, 100000). The path is then built again so that the dialog
  // starts from the same keys.
  for (int i = 0; i < 3; ++i) fixed.emplace_back(Key(i)->X, Key(i)->Y);
  MakeEditorPath(Path, {0, 2000, 4000});
  // The default comes back, so no angle is stored yet and the dialog has to open with its own
  // starting value of 0.
  EXPECT_EQ(Clipboard->GetDouble("MovementPathRotationAngle", -1), -1);
  AnswerNextDialog<TRotateMovePathForm>([](TRotateMovePathForm* dialog) {
    EXPECT_EQ(dialog->Angle(), 0);
    EXPECT_TRUE(dialog->Clockwise());
    dialog->SetAngle(90);
    dialog->OkButton->click();
  });
  form->RotateManualMenuItem->trigger();
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(Key(i)->X, fixed[i].first, 1) << i;
    EXPECT_NEAR(Key(i)->Y, fixed[i].second, 1) << i;
  }
  EXPECT_EQ(Clipboard->GetDouble("MovementPathRotationAngle", 0), 90);
  EXPECT_TRUE(Clipboard->GetBoolean("MovementPathRotationClockwise", false));
  // Reopened: the last entry; cancelled: nothing turns.
  AnswerNextDialog<TRotateMovePathForm>([](TRotateMovePathForm* dialog) {
    EXPECT_EQ(dialog->Angle(), 90);
    EXPECT_TRUE(dialog->Clockwise());
    dialog->CancelButton->click();
  });
  form->RotateManualMenuItem->trigger();
  // Key 0 is still where the first turn left it, so the cancelled dialog did not turn the path a
  // second time.
  EXPECT_NEAR(Key(0)->X, fixed[0].first, 1);
}

// "Dauer anpassen": 200 % doubles every key time, 100 % changes nothing; a
// new duration in seconds gives its factor.
TEST_F(PreviewEditorMenuTest, ScalingThePathLength) {
  TPreviewEditorDummyFormImp* form = FormOf(Rect.get());
  ASSERT_NE(form, nullptr);
  // Runs the dialog once and returns the key times afterwards. It expects to open on a path of 4
  // seconds at 100 percent, so the path must have that length before each call.
  const auto scaleBy = [&](std::function<void(TScaleMovementPathForm*)> enter) {
    AnswerNextDialog<TScaleMovementPathForm>([enter](TScaleMovementPathForm* dialog) {
      EXPECT_EQ(dialog->Factor, 1);
      EXPECT_EQ(static_cast<double>(dialog->DurationEdit->GetValue()), 4);
      EXPECT_EQ(static_cast<double>(dialog->PercentEdit->GetValue()), 100);
      enter(dialog);
      dialog->OkButton->click();
    });
    form->ScalePathLengthMenuItem->trigger();
    return KeyTimes(Path);
  };
  Codes.clear();
  EXPECT_EQ(scaleBy([](TScaleMovementPathForm* d) { d->PercentEdit->SetValue(100); }),
            (std::vector<std::int32_t>{0, 2000, 4000}));
  EXPECT_TRUE(Codes.empty());
  EXPECT_EQ(scaleBy([](TScaleMovementPathForm* d) {
              d->PercentEdit->SetValue(200);
              // The two fields follow each other: 200 percent of 4 seconds shows as 8 before the
              // dialog is even confirmed.
              EXPECT_EQ(static_cast<double>(d->DurationEdit->GetValue()), 8);
            }),
            (std::vector<std::int32_t>{0, 4000, 8000}));
  MakeEditorPath(Path, {0, 2000, 4000});
  EXPECT_EQ(scaleBy([](TScaleMovementPathForm* d) {
              d->DurationEdit->SetValue(2);
              // The new duration over the old one, 2 / 4, gives the factor, and the percent field
              // follows to 50.
              EXPECT_EQ(d->Factor, 0.5);
              EXPECT_EQ(static_cast<double>(d->PercentEdit->GetValue()), 50);
            }),
            (std::vector<std::int32_t>{0, 1000, 2000}));
  double factor = 7;
  // A path without length has no factor to work out. No dialog may open here, as none is being
  // answered and the test would wait; the caller's value must stay untouched.
  EXPECT_FALSE(ExecuteScaleMovementPath(0, factor));
  EXPECT_EQ(factor, 7);
}

// The manual input shows the current mark in thousandths of the show area,
// refreshes once for a burst of notifications, adds relative entries to
// every selected mark and lets go of an editor that is destroyed.
TEST_F(PreviewEditorMenuTest, ManualInputFollowsTheEditor) {
  // GetManualTypeIn makes the dialog if there is none, while FindManualTypeIn only looks for it.
  // That is why the latter can show at the end that the dialog is gone.
  TPreviewEditorManualTypeIn* dialog = GetManualTypeIn();
  ASSERT_EQ(FindManualTypeIn(), dialog);
  SelectMarks({1});
  Key(1)->Width = 250000;
  dialog->SetEditor(Rect.get());
  EXPECT_EQ(static_cast<double>(dialog->XEdit->GetValue()), 200);
  EXPECT_EQ(static_cast<double>(dialog->WidthEdit->GetValue()), 250);
  // Worked out from centre and width: 200 less half of 250 is 75.
  EXPECT_EQ(static_cast<double>(dialog->LeftEdit->GetValue()), 75);
  EXPECT_EQ(static_cast<double>(dialog->TimeEdit->GetValue()), 2);
  ASSERT_EQ(dialog->ItemComboBox->count(), 3);
  EXPECT_EQ(dialog->ItemComboBox->currentIndex(), 1);
  // The list counts marks from 1, so index 2 reads as mark 3. The time uses the decimal sign of
  // the running system, which the test looks up so that it passes under any locale.
  EXPECT_EQ(dialog->ItemComboBox->itemText(2).toStdString(),
            "Marke 3 - 4" + LocaleNumberSeparators().Decimal + "00 s");
  EXPECT_EQ(dialog->SizeModeComboBox->currentIndex(), 0);
  EXPECT_TRUE(dialog->SizeModeComboBox->isEnabled());

  const int before = dialog->RefreshCount();
  for (int i = 0; i < 5; ++i) Rect->Changed();
  // The changes only post a refresh. Delivering that message by hand runs it at a known moment,
  // and five changes must have led to a single one.
  QCoreApplication::sendPostedEvents(dialog, MessageEventType(ManualTypeInRefreshMessage));
  EXPECT_EQ(dialog->RefreshCount(), before + 1);

  SelectMarks({0, 2});
  dialog->RelativeCheck->setChecked(true);
  // Relative entries are amounts to add, so the field begins at 0 and does not show the mark's
  // place.
  EXPECT_EQ(static_cast<double>(dialog->XEdit->GetValue()), 0);
  // Ten thousandths are 10000 units: marks 0 and 2 go from 100000 to 110000 and from 300000 to
  // 310000, while mark 1 is not selected and stays.
  dialog->XEdit->SetValue(10);
  EXPECT_EQ(Key(0)->X, 110000);
  EXPECT_EQ(Key(1)->X, 200000);
  EXPECT_EQ(Key(2)->X, 310000);
  dialog->RelativeCheck->setChecked(false);
  // With relative off the same kind of entry replaces the value, so both selected marks end at the
  // same height, whatever they had before.
  dialog->YEdit->SetValue(100);
  EXPECT_EQ(Key(0)->Y, 100000);
  EXPECT_EQ(Key(2)->Y, 100000);

  // The up-down steps through the marks as the list does.
  dialog->UpdateControls();
  // Mark 0 is current as the first of the selection, and false steps forward to mark 1.
  dialog->ItemUpDownClick(false);
  EXPECT_EQ(Rect->GetCurrent(), 1);
  dialog->ItemUpDownClick(true);
  dialog->ItemUpDownClick(true);
  // Two steps back from mark 1 end at mark 0: the second one stops at the first mark and does not
  // go round to the last.
  EXPECT_EQ(Rect->GetCurrent(), 0);

  // The placement is kept under the program's key at every hiding.
  {
    viewstest::TScopedRegistryFolder registry;
    dialog->show();
    dialog->hide();
    // There may be no application info in a test, and the key is then looked for without the
    // program's prefix.
    const IPtr<IApplicationInfo> info = FindApplicationInfo();
    TRegistry stored;
    stored.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_TRUE(stored.OpenKeyReadOnly((info ? info->GetRegistryKey() : std::string()) + "LayoutDesignerTypeIn") &&
                stored.ValueExists("Geometry"));
  }

  Rect.reset();
  // The dialog lets go while the editor is being destroyed and does not wait for the posted
  // refresh, so nothing that runs before that message can reach the dead editor.
  EXPECT_EQ(dialog->Editor(), nullptr);
  // A refresh with no editor must work too, and it leaves the input fields disabled.
  QCoreApplication::sendPostedEvents(dialog, MessageEventType(ManualTypeInRefreshMessage));
  EXPECT_FALSE(dialog->CenterGroupBox->isEnabled());
  // The dialog is shared by the whole program, so it is removed here and the next user gets a new
  // one without this test's settings.
  delete dialog;
  EXPECT_EQ(FindManualTypeIn(), nullptr);
}
